// The surface confirmation palette: its texts and items by mode, closing without effect, and a
// confirmation that finds its surface gone or its proposal replaced.
#include "../surface/SurfaceFixture.hpp"

using namespace SurfaceTest;

namespace {

class PetPalette : public SurfaceFixture {
protected:
    short Window() const { return HostUI::FindWindow(TervaSurfacePetPalette::ResourceId); }
    HostUI::ItemState Item(short item) const
    {
        HostUI::ItemState state;
        EXPECT_TRUE(HostUI::GetItemState(Window(), item, &state));
        return state;
    }
    std::string Title() const
    {
        for (const HostUI::WindowInfo& w : HostUI::Windows())
            if (w.resId == TervaSurfacePetPalette::ResourceId) return w.title;
        return {};
    }
    // Opens the palette in a mode, as an opening command does.
    void Open(PetPaletteMode mode)
    {
        TervaSurfacePetPalette& p = addOn->petPalette;
        p.mode = mode;
        p.done = false;
        p.MakePaletteDialog(5);
        p.Refresh();
    }
    // Confirms a proposal whose element was deleted while the palette waited: the alert says the text, the
    // palette closes and the step adds nothing to the history.
    void ConfirmSaysAndAddsNoStep(const char* text)
    {
        HostUI::AlertAnswer answer;
        answer.text = text;
        HostUI::QueueAlertAnswer(answer);
        const std::size_t steps = HostWorld::UndoStepNames().size();
        HostUI::Click(Window(), TervaSurfacePetPalette::ConfirmItem);
        EXPECT_EQ(Window(), 0);
        EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
        EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u);
    }
};

}  // namespace

TEST_F(PetPalette, TextsAndItemsFollowTheMode)
{
    struct Case {
        PetPaletteMode mode;
        const char* title;
        bool closeItem, rejectItem;
    };
    const Case cases[] = {
        {PetPaletteCreate, "New TervaSurface", false, false},
        {PetPaletteUpdate, "Update TervaSurface", false, true},
        {PetPaletteChangeLinks, "TervaSurface Links", true, false},
        {PetPaletteUpdate, "Update TervaSurface", false, true},
    };
    // One palette, opened again in each mode while it is open.
    for (const Case& c : cases) {
        Open(c.mode);
        EXPECT_EQ(Title(), c.title);
        EXPECT_EQ(Item(TervaSurfacePetPalette::CloseItem).visible, c.closeItem) << c.title;
        EXPECT_EQ(Item(TervaSurfacePetPalette::RejectAllItem).visible, c.rejectItem) << c.title;
        EXPECT_EQ(Item(TervaSurfacePetPalette::PromptItem).text,
                  *HostUI::ResourceString(Tervalon::AlertStringList, static_cast<short>(86 + c.mode)));
    }
    // Items of another mode do nothing.
    Open(PetPaletteCreate);
    HostServices::UserSelect({Spot(1, 1, 1)});
    const std::size_t steps = HostWorld::UndoStepNames().size();
    addOn->petPalette.DialogHandler(DG_MSG_CLICK, Window(), TervaSurfacePetPalette::CloseItem, 0);
    addOn->petPalette.DialogHandler(DG_MSG_CLICK, Window(), TervaSurfacePetPalette::RejectAllItem, 0);
    EXPECT_NE(Window(), 0);
    EXPECT_EQ(HostServices::Selection().size(), 1u);
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
}

// The close box drops the stored parameters and closes; nothing of the model changes.
TEST_F(PetPalette, ClosingDropsTheProposal)
{
    API_AddParType** params = PartParams(Tervalon::SubTypeSurface);
    TypVektor<API_Guid> none;
    const API_Guid surface = Create({Spot(0, 0, 1), Spot(4, 0, 1), Spot(0, 4, 1)}, Fill({{{0, 0}, {4, 0}, {0, 4}}}));
    addOn->petPalette.StoreReferencesForUpdate(&surface, params, none, nullptr, none);
    ACAPI_DisposeAddParHdl(&params);
    Open(PetPaletteUpdate);
    ASSERT_NE(addOn->petPalette.storedParams, nullptr);
    const std::size_t steps = HostWorld::UndoStepNames().size();
    HostUI::Click(Window(), DG_CLOSEBOX);
    EXPECT_EQ(Window(), 0);
    EXPECT_EQ(addOn->petPalette.storedParams, nullptr);
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
}

// A proposal whose surface is gone closes the palette unchanged; an update opened while a creation waits
// replaces it, and the confirmation does the update only.
TEST_F(PetPalette, ConfirmationOnTheModelAsItIsNow)
{
    const std::vector<API_Guid> corners = {Spot(0, 0, 1), Spot(10, 0, 1), Spot(10, 10, 1), Spot(0, 10, 1)};
    const API_Guid fill = Fill({{{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}});
    const API_Guid surface = Create(corners, fill);
    const API_Guid added = Spot(5, 5, 3);
    auto update = [&] {
        ASSERT_EQ(ACAPI_CallUndoableCommand("Update", [&] {
                      addOn->UpdateTervaSurface(surface);
                      return NoError;
                  }),
                  NoError);
    };
    // A setting written while the proposal waits (by a command of the add-on: no rebuild follows) stays.
    update();
    ASSERT_NE(Window(), 0);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Material", [&]() -> GSErrCode {
                  API_ElementMemo memo{};
                  ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars);
                  SurfaceElements::SetNumber(memo.params, "mat_mesh", 7);
                  const bool written = RARUrud::ForceChangeParameters(surface, &memo, APIMemoMask_AddPars, false);
                  ACAPI_DisposeElemMemoHdls(&memo);
                  return written ? NoError : APIERR_GENERAL;
              }),
              NoError);
    HostUI::Click(Window(), TervaSurfacePetPalette::ConfirmItem);
    EXPECT_EQ(Number(surface, "mat_mesh"), 7.0);
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    ASSERT_EQ(HostServices::UserUndo(), NoError);

    // The surface deleted while its update waits: the confirmation changes nothing and says why.
    update();
    ASSERT_NE(Window(), 0);
    ASSERT_EQ(HostWorld::UserDelete({surface}), NoError);
    ConfirmSaysAndAddsNoStep("The terrain surface was deleted while the palette waited for an answer: nothing was changed.");
    ASSERT_EQ(HostServices::UserUndo(), NoError);

    HostServices::UserSelect({fill});
    addOn->CreateTervaSurface();
    ASSERT_EQ(addOn->petPalette.mode, PetPaletteCreate);
    update();
    EXPECT_EQ(addOn->petPalette.mode, PetPaletteUpdate);
    EXPECT_EQ(Title(), "Update TervaSurface");
    HostUI::Click(Window(), TervaSurfacePetPalette::ConfirmItem);
    EXPECT_EQ(OfKind(Tervalon::SubTypeSurface).size(), 1u);
    GSFlags flag = -1;
    ACAPI_Element_GetLinkFlags(surface, added, &flag);
    EXPECT_EQ(flag, LinkSurfaceSpotLevel);
}

// Elements the user deletes while the palette waits: a creation whose boundary fill is gone, or a
// re-creation whose surface is gone (on a fill that stays), makes nothing and says so; a deleted candidate
// of a creation and a deleted proposal of an update are left out, the rest is confirmed as if they had
// never been proposed, and nothing is reported.
TEST_F(PetPalette, ElementsDeletedSinceTheProposalAreLeftOut)
{
    const std::vector<API_Guid> corners = {Spot(0, 0, 1), Spot(10, 0, 1), Spot(10, 10, 1), Spot(0, 10, 1)};
    const API_Guid fill = Fill({{{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}});
    const std::size_t reports = HostUI::Reports().size(), alerts = HostUI::Alerts().size();

    // A creation whose boundary fill goes before the confirmation makes nothing and says why.
    HostServices::UserSelect({fill});
    addOn->CreateTervaSurface();
    ASSERT_EQ(addOn->petPalette.mode, PetPaletteCreate);
    ASSERT_EQ(HostWorld::UserDelete({fill}), NoError);
    ConfirmSaysAndAddsNoStep("The boundary fill was deleted while the palette waited for an answer: no terrain surface was created.");
    EXPECT_TRUE(OfKind(Tervalon::SubTypeSurface).empty());
    ASSERT_EQ(HostServices::UserUndo(), NoError);

    // A creation proposes the four corners; the fourth goes before the confirmation: one triangle of three.
    HostServices::UserSelect({fill});
    addOn->CreateTervaSurface();
    ASSERT_EQ(addOn->petPalette.mode, PetPaletteCreate);
    ASSERT_NE(Window(), 0);
    ASSERT_EQ(HostWorld::UserDelete({corners[3]}), NoError);
    HostUI::Click(Window(), TervaSurfacePetPalette::ConfirmItem);
    const std::vector<API_Guid> surfaces = OfKind(Tervalon::SubTypeSurface);
    ASSERT_EQ(surfaces.size(), 1u);
    const API_Guid surface = surfaces[0];
    EXPECT_EQ(Triangles(surface).size(), 1u);
    std::vector<API_Guid> members;
    for (const auto& [target, flag] : SurfaceElements::LinksOf(surface))
        if (flag == LinkSurfaceSpotLevel) members.push_back(target);
    EXPECT_EQ(members, (std::vector<API_Guid>{corners[0], corners[1], corners[2]}));

    // An update proposes a spot level inside the fill; it goes before the confirmation: the surface keeps
    // its triangle and links nothing more.
    const API_Guid added = Spot(6, 3, 4);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Update", [&] {
                  addOn->UpdateTervaSurface(surface);
                  return NoError;
              }),
              NoError);
    ASSERT_EQ(addOn->petPalette.mode, PetPaletteUpdate);
    ASSERT_NE(Window(), 0);
    ASSERT_EQ(HostWorld::UserDelete({added}), NoError);
    const std::size_t links = SurfaceElements::LinksOf(surface).size();
    HostUI::Click(Window(), TervaSurfacePetPalette::ConfirmItem);
    EXPECT_EQ(Window(), 0);
    EXPECT_EQ(Triangles(surface).size(), 1u);
    EXPECT_EQ(SurfaceElements::LinksOf(surface).size(), links);
    EXPECT_EQ(HostUI::Reports().size(), reports);

    // A re-creation of the surface on another fill, the surface deleted before the confirmation, makes
    // nothing and says why.
    const API_Guid another = Fill({{{-2, -2}, {12, -2}, {12, 12}, {-2, 12}}});
    HostServices::UserSelect({surface, another});
    addOn->CreateTervaSurface();
    ASSERT_EQ(addOn->petPalette.mode, PetPaletteCreate);
    ASSERT_NE(Window(), 0);
    ASSERT_EQ(HostWorld::UserDelete({surface}), NoError);
    ConfirmSaysAndAddsNoStep("The terrain surface to make again was deleted while the palette waited for an answer: nothing was created.");
    EXPECT_TRUE(OfKind(Tervalon::SubTypeSurface).empty());
    // No confirmation tells of a surface or boundary fill that could not be made: nothing was tried.
    for (std::size_t i = alerts; i < HostUI::Alerts().size(); ++i) {
        const HostUI::AlertRecord& a = HostUI::Alerts()[i];
        EXPECT_EQ((a.largeText + a.smallText).find("could not be created"), std::string::npos) << a.largeText << a.smallText;
    }
}

// A creation or a change of links pressed while the palette asks about a surface's update would take the
// palette over and drop the question: each says that the surface waits for an answer and changes nothing;
// the question stays, and its answer goes to its surface.
TEST_F(PetPalette, ACreationOrChangeOfLinksLeavesAnOpenQuestionAsItIs)
{
    const API_Guid fill = Fill({{{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}});
    const API_Guid surface = Create({Spot(0, 0, 1), Spot(10, 0, 1), Spot(10, 10, 1), Spot(0, 10, 1)}, fill);
    const API_Guid other = Create({Spot(20, 0, 1), Spot(30, 0, 1), Spot(20, 10, 1)}, Fill({{{19, -1}, {31, -1}, {19, 11}}}));
    const API_Guid freeFill = Fill({{{40, 0}, {50, 0}, {50, 10}}});
    Spot(41, 1, 2), Spot(49, 1, 2), Spot(49, 9, 2);
    const API_Guid added = Spot(5, 5, 3);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Update", [&] {
                  addOn->UpdateTervaSurface(surface);
                  return NoError;
              }),
              NoError);
    ASSERT_EQ(addOn->petPalette.mode, PetPaletteUpdate);
    const std::string waits = "waits for an answer in the update palette";
    const std::size_t steps = HostWorld::UndoStepNames().size();
    for (const API_Guid& selected : {freeFill, other}) {
        HostUI::QueueAlertAnswer({1, std::nullopt, waits});
        HostServices::UserSelect({selected});
        if (selected == freeFill)
            addOn->CreateTervaSurface();
        else
            addOn->ChangeLinksForTervaSurface();
        EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u);
        EXPECT_EQ(addOn->petPalette.mode, PetPaletteUpdate);
        EXPECT_EQ(addOn->petPalette.surfaceGuid, surface);
        EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    }
    EXPECT_EQ(OfKind(Tervalon::SubTypeSurface).size(), 2u);
    HostServices::UserSelect({added});
    HostUI::Click(Window(), TervaSurfacePetPalette::ConfirmItem);
    GSFlags flag = -1;
    EXPECT_EQ(ACAPI_Element_GetLinkFlags(surface, added, &flag), NoError);
    EXPECT_EQ(flag, LinkSurfaceSpotLevel);
    EXPECT_EQ(Triangles(surface).size(), 4u);
}

// Updates of several surfaces that need an answer are asked about one at a time, in the order they asked:
// a question waiting its turn changes neither the palette nor the selection, asked again it keeps its turn
// with the newer proposals, and the next opens when the one before is answered or closed. Each answer goes
// to the surface it was asked about only.
TEST_F(PetPalette, QuestionsAboutSeveralSurfacesWaitTheirTurn)
{
    // Three squares apart, each with a new spot level inside its fill (the fills end at the corners: the
    // squares' points are no proposals of each other).
    std::vector<API_Guid> surfaces, inside;
    for (const double x : {0.0, 100.0, 200.0}) {
        const API_Guid fill = Fill({{{x, 0}, {x + 10, 0}, {x + 10, 10}, {x, 10}}});
        surfaces.push_back(Create({Spot(x, 0, 1), Spot(x + 10, 0, 1), Spot(x + 10, 10, 1), Spot(x, 10, 1)}, fill));
        inside.push_back(Spot(x + 5, 5, 3));
    }
    const API_Guid a = surfaces[0], b = surfaces[1], c = surfaces[2];
    auto update = [&](const API_Guid& surface) {
        ASSERT_EQ(ACAPI_CallUndoableCommand("Update", [&] {
                      addOn->UpdateTervaSurface(surface);
                      return NoError;
                  }),
                  NoError);
    };
    auto flag = [](const API_Guid& from, const API_Guid& to) {
        GSFlags f = -1;
        return ACAPI_Element_GetLinkFlags(from, to, &f) == NoError ? f : -1;
    };
    TervaSurfacePetPalette& palette = addOn->petPalette;

    update(a);
    update(b);
    update(c);
    ASSERT_NE(Window(), 0);
    EXPECT_EQ(palette.surfaceGuid, a);
    EXPECT_EQ(HostServices::Selection(), (std::vector<API_Guid>{inside[0]}));
    for (const API_Guid& s : surfaces) EXPECT_TRUE(palette.Waits(s));
    // Asked again, the second keeps its turn, before the third, with what it proposes now.
    const API_Guid later = Spot(106, 4, 2);
    update(b);
    EXPECT_EQ(palette.surfaceGuid, a);
    EXPECT_EQ(HostServices::Selection(), (std::vector<API_Guid>{inside[0]}));

    // Closed: the first is left as it was; the second is asked.
    HostUI::Click(Window(), DG_CLOSEBOX);
    ASSERT_NE(Window(), 0);
    EXPECT_FALSE(palette.Waits(a));
    EXPECT_EQ(palette.surfaceGuid, b);
    EXPECT_EQ(palette.mode, PetPaletteUpdate);
    EXPECT_EQ(Title(), "Update TervaSurface");
    EXPECT_EQ(HostServices::Selection(), (std::vector<API_Guid>{inside[1], later}));
    EXPECT_EQ(flag(a, inside[0]), -1);
    EXPECT_EQ(Triangles(a).size(), 2u);

    // Confirmed: the second takes both, and nothing else does; the third is asked.
    HostUI::Click(Window(), TervaSurfacePetPalette::ConfirmItem);
    EXPECT_EQ(flag(b, inside[1]), LinkSurfaceSpotLevel);
    EXPECT_EQ(flag(b, later), LinkSurfaceSpotLevel);
    EXPECT_EQ(Triangles(b).size(), 6u);
    for (const API_Guid& s : {a, c})
        for (const API_Guid& p : {inside[1], later}) EXPECT_EQ(flag(s, p), -1);
    ASSERT_NE(Window(), 0);
    EXPECT_EQ(palette.surfaceGuid, c);
    EXPECT_EQ(HostServices::Selection(), (std::vector<API_Guid>{inside[2]}));

    // Rejected: the third excludes its own proposal; no question is left.
    HostUI::Click(Window(), TervaSurfacePetPalette::RejectAllItem);
    EXPECT_EQ(Window(), 0);
    EXPECT_EQ(flag(c, inside[2]), LinkExcludedSpotLevel);
    EXPECT_EQ(Triangles(c).size(), 2u);
    for (const API_Guid& s : surfaces) EXPECT_FALSE(palette.Waits(s));
    EXPECT_EQ(flag(a, inside[0]), -1);
}
