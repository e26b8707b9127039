// The volumetrics commands as a user runs them: choosing two surfaces (selected or clicked), drawing the
// boundary, clicking the stamp; what the new surface is linked to and what its table says; the alerts of a
// wrong choice; refusals of the host that leave nothing behind; recalculating the table.
#include "VolumetricsFixture.hpp"
#include "levels/LevelInputs.hpp"

using namespace VolumetricsTest;

namespace {

const PlanRing Site{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const PlanRing Around{{-1, -1}, {11, -1}, {11, 11}, {-1, 11}};
constexpr short BoundaryPrompt = 47;
constexpr short TablePrompt = 48;

class VolumetricsCommands : public VolumetricsFixture {
protected:
    // Existing ground at 1 m and a design at `design` over the 10 m square, on grids that reach past it.
    void Bases(const PlaneZ& design = PlaneZ{2, 0, 0})
    {
        existing = PlanarSurface(PlaneZ{1, 0, 0}, Site, CategoryExisting, 0, 1, -2, -2, 7, 7, 2.0);
        designed = PlanarSurface(design, Site, CategoryNew, 0, 2, -2.5, -2.5, 6, 6, 2.5);
        existingFill = addOn->GetFillGuidForTervaSurface(existing);
        designFill = addOn->GetFillGuidForTervaSurface(designed);
    }
    static std::size_t Count(Tervalon::SubType kind)
    {
        std::size_t n = 0;
        for (const API_Guid& guid : HostWorld::Elements(API_ObjectID)) n += addOn->IsSameLib(guid, kind, true) ? 1 : 0;
        return n;
    }
    static std::string Prompt()
    {
        HostUI::ItemState st;
        return HostUI::GetItemState(HostUI::FindWindow(VolumetricsPalette::ResourceId), VolumetricsPalette::PromptItem, &st) ? st.text : "";
    }

    API_Guid existing{}, designed{}, existingFill{}, designFill{};
};

std::vector<std::string> Table(const char* fill, const char* cut, const char* add, const char* remove, const char* gross,
                               const char* analytic = "100.00 m\xC2\xB2")
{
    return {"Area ID", "", "Horizontal Projected Area", "100.00 m\xC2\xB2", "Analytic Surface", analytic,
            "First Surface Category", "Tervalon Existing", "Second Surface Category", "Tervalon New", "Gross Volume", gross,
            "Fill Volume", fill, "Cut Volume", cut, "Add to site:", add, "Remove from site:", remove};
}

}  // namespace

// The design 1 m above the existing ground over 10 m by 10 m: the new surface on its new fill, linked to
// both bases as the fill is, the bases linked back; the stamp where the user clicked; the table of 100 m²
// and 100 m³ of fill, all in one undo step.
TEST_F(VolumetricsCommands, CreatingLinksTheSurfaceToItsBasesAndFillsTheTable)
{
    Bases();
    HostUI::SetMousePosition(400, 300);
    const std::size_t fills = HostWorld::Elements(API_HatchID).size();
    const API_Guid surface = RunVolumetrics({existing, designed}, Around, {14, 3});
    ASSERT_FALSE(IsNullGuid(surface));
    EXPECT_FALSE(PaletteOpen());
    ASSERT_EQ(HostWorld::Elements(API_HatchID).size(), fills + 1);
    const API_Guid fill = HostWorld::Elements(API_HatchID).back();
    EXPECT_EQ(addOn->GetFillGuidForTervaSurface(surface), fill);
    EXPECT_EQ(FlagOf(surface, existing), LinkVolumeFirstBase);
    EXPECT_EQ(FlagOf(surface, designed), LinkVolumeSecondBase);
    EXPECT_EQ(FlagOf(fill, existing), LinkVolumeFirstBase);
    EXPECT_EQ(FlagOf(fill, designed), LinkVolumeSecondBase);
    EXPECT_EQ(FlagOf(existing, surface), LinkVolumetrics);
    EXPECT_EQ(FlagOf(designed, surface), LinkVolumetrics);
    EXPECT_EQ(FlagOf(surface, fill), LinkSurfaceFill);
    EXPECT_EQ(FlagOf(fill, surface), LinkMemberSurface);

    const API_Element e = Element(surface);
    EXPECT_EQ(Number(surface, "bShowStamp"), 1.0);
    EXPECT_DOUBLE_EQ(Number(surface, "stampX"), 14 - e.object.pos.x);
    EXPECT_DOUBLE_EQ(Number(surface, "stampY"), 3 - e.object.pos.y);
    EXPECT_EQ(Text(surface, "tTitle"), u"Volumetrics");
    EXPECT_EQ(Sheet(surface), Table("100.00 m\xC2\xB3", "0.00 m\xC2\xB3", "100.00 m\xC2\xB3", "---", "100.00 m\xC2\xB3"));
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Create Volumetrics Surface");
}

// Equal fill and cut leave both net cells empty; more cut than fill puts the dashes on the side of adding.
TEST_F(VolumetricsCommands, TheNetCellsFollowTheBalanceOfFillAndCut)
{
    Bases(PlaneZ{-4, 1, 0});  // 5 m below at x = 0 to 5 m above at x = 10
    const API_Guid balanced = RunVolumetrics({existing, designed}, Around, {14, 3});
    EXPECT_EQ(Sheet(balanced), Table("125.00 m\xC2\xB3", "125.00 m\xC2\xB3", "", "", "250.00 m\xC2\xB3", "141.42 m\xC2\xB2"));
}

TEST_F(VolumetricsCommands, MoreCutThanFillIsRemovedFromTheSite)
{
    Bases(PlaneZ{0.5, 0, 0});
    const API_Guid lower = RunVolumetrics({existing, designed}, Around, {14, 3});
    EXPECT_EQ(Sheet(lower), Table("0.00 m\xC2\xB3", "50.00 m\xC2\xB3", "---", "50.00 m\xC2\xB3", "50.00 m\xC2\xB3"));
}

// One surface selected, the other clicked through its fill: the palette asks for the next surface.
TEST_F(VolumetricsCommands, TheSecondSurfaceIsClickedThroughItsFill)
{
    Bases();
    HostServices::UserSelect({existing});
    std::string asked;
    During([&] { asked = Prompt(); });
    Click(5, 5, designFill);
    QueueBoundary(Around);
    Click(14, 3);
    addOn->CreateVolumetricsSurface();
    EXPECT_EQ(asked, LevelInputs::AlertString(46).ToUtf8());
    EXPECT_EQ(Count(Tervalon::SubTypeSurface), 3u);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Create Volumetrics Surface");
}

// Nothing selected: the first click is asked for as the first surface, the second as the next one.
TEST_F(VolumetricsCommands, WithNothingSelectedTheFirstSurfaceIsAskedForFirst)
{
    Bases();
    HostServices::UserDeselectAll();
    const std::size_t before = HostUI::Inputs().size();
    Click(5, 5, existingFill);
    Click(5, 5, designFill);
    QueueBoundary(Around);
    Click(14, 3);
    addOn->CreateVolumetricsSurface();
    const std::vector<HostUI::InputRecord>& inputs = HostUI::Inputs();
    ASSERT_GE(inputs.size(), before + 2);
    EXPECT_EQ(inputs[before].prompt, "Click the first terrain surface or its boundary fill");
    EXPECT_EQ(inputs[before + 1].prompt, LevelInputs::AlertString(46).ToUtf8());
    EXPECT_EQ(Count(Tervalon::SubTypeSurface), 3u);
}

// Choices the command refuses with an alert, making nothing and closing its palette: a fill selected before
// its own surface (the surface counts twice, both of one category), three surfaces, two of one category,
// surfaces that do not overlap.
TEST_F(VolumetricsCommands, WrongChoicesAreRefusedWithAnAlert)
{
    Bases();
    const API_Guid apart = PlanarSurface(PlaneZ{3, 0, 0}, {{30, 0}, {40, 0}, {40, 10}, {30, 10}}, CategoryNew + 1, 0, 5, 28, -2, 7, 7, 2.0);
    const API_Guid sameCategory = PlanarSurface(PlaneZ{3, 0, 0}, Site, CategoryExisting, 0, 6, -2, -2, 7, 7, 2.0);
    struct Case {
        const char* what;
        std::vector<API_Guid> selected;
        short text;
    };
    const Case cases[] = {
        {"a fill before its surface", {existingFill, existing}, 43},
        {"three surfaces", {existing, designed, sameCategory}, 43},
        {"one category", {existing, sameCategory}, 43},
        {"apart", {existing, apart}, 44},
    };
    for (const Case& c : cases) {
        const std::size_t steps = HostWorld::UndoStepNames().size(), surfaces = Count(Tervalon::SubTypeSurface);
        HostServices::UserSelect(c.selected);
        AnswerAlert(-3, LevelInputs::AlertString(c.text).ToUtf8());
        addOn->CreateVolumetricsSurface();
        EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u) << c.what;
        EXPECT_FALSE(PaletteOpen()) << c.what;
        EXPECT_EQ(Count(Tervalon::SubTypeSurface), surfaces) << c.what;
        EXPECT_EQ(HostWorld::UndoStepNames().size(), steps) << c.what;
    }
    // The surface selected before its own fill counts once: the command asks for a second one.
    HostServices::UserSelect({existing, existingFill});
    Cancel();
    addOn->CreateVolumetricsSurface();
    EXPECT_EQ(HostUI::Alerts().back().smallText, LevelInputs::AlertString(44).ToUtf8());  // the one before
}

// Cancelling the pick, the boundary's first point, the boundary or the stamp makes nothing. The palette's
// closing ends the input ("INCA") every time; a cancelled pick and a cancelled stamp end it once before.
TEST_F(VolumetricsCommands, CancellingAnyInputMakesNothing)
{
    Bases();
    const std::size_t steps = HostWorld::UndoStepNames().size();
    HostEmu::SetCallLogging(true);
    const std::size_t endings[4] = {2, 1, 1, 2};
    for (int step = 0; step < 4; ++step) {
        HostServices::UserSelect(step == 0 ? std::vector<API_Guid>{existing} : std::vector<API_Guid>{existing, designed});
        if (step == 2) Click(-1, -1);
        if (step == 3) QueueBoundary(Around);
        Cancel();
        HostEmu::ClearCallLog();
        addOn->CreateVolumetricsSurface();
        EXPECT_EQ(CallsOf({"ACAPI_Interface INCA"}).size(), endings[step]) << step;
        EXPECT_FALSE(PaletteOpen()) << step;
        EXPECT_EQ(HostUI::PendingInputs(), 0u) << step;
        EXPECT_EQ(HostWorld::UndoStepNames().size(), steps) << step;
    }
    HostEmu::SetCallLogging(false);
    EXPECT_EQ(Count(Tervalon::SubTypeSurface), 2u);
}

// Each step shows its prompt in the palette, which opens beside the mouse.
TEST_F(VolumetricsCommands, ThePaletteShowsEachStepsPromptBesideTheMouse)
{
    Bases();
    HostUI::SetMousePosition(200, 100);
    HostServices::UserSelect({existing, designed});
    std::vector<std::string> asked;
    During([&] { asked.push_back(Prompt()); });
    Click(-1, -1);
    HostUI::InputAction poly;
    poly.kind = HostUI::InputAction::Poly;
    poly.points = {{11, -1, 0}, {11, 11, 0}, {-1, 11, 0}};
    poly.closePoly = true;
    HostUI::QueueInput(poly);
    During([&] { asked.push_back(Prompt()); });
    Click(14, 3);
    addOn->CreateVolumetricsSurface();
    EXPECT_EQ(asked, (std::vector<std::string>{LevelInputs::AlertString(BoundaryPrompt).ToUtf8(),
                                               LevelInputs::AlertString(TablePrompt).ToUtf8()}));
    EXPECT_EQ(addOn->volumetricsPalette.positionX, 230);
    EXPECT_EQ(addOn->volumetricsPalette.positionY, 150);
}

// A boundary the user leaves open is closed by its first point.
TEST_F(VolumetricsCommands, ABoundaryDrawnOpenIsClosed)
{
    Bases();
    HostServices::UserSelect({existing, designed});
    Click(-1, -1);
    HostUI::InputAction open;
    open.kind = HostUI::InputAction::Poly;
    open.points = {{11, -1, 0}, {11, 11, 0}, {-1, 11, 0}};
    open.closePoly = false;
    HostUI::QueueInput(open);
    Click(14, 3);
    addOn->CreateVolumetricsSurface();
    const API_Guid fill = HostWorld::Elements(API_HatchID).back();
    EXPECT_NEAR(SurfaceElements::ElementPolygon(fill).CalcArea(), 144.0, 1e-9);
    EXPECT_EQ(Count(Tervalon::SubTypeSurface), 3u);
}

// Whatever the host refuses in the step (the fill, the surface, a link), the user is told and the step is
// dropped whole: no fill, no surface, no link, no undo step.
TEST_F(VolumetricsCommands, ARefusalInTheStepLeavesNothing)
{
    Bases();
    struct Case {
        const char* call;
        API_ElemTypeID type;
        short text;
    };
    const Case cases[] = {
        {"ACAPI_Element_Create", API_HatchID, 49},
        {"ACAPI_Element_Create", API_ObjectID, 95},
        {"ACAPI_Element_Link", 0, 95},
    };
    for (const Case& c : cases) {
        const std::size_t steps = HostWorld::UndoStepNames().size(), fills = HostWorld::Elements(API_HatchID).size();
        HostWorld::InjectFailure(c.call, APIERR_GENERAL, 1, c.type);
        AnswerAlert(-1, LevelInputs::AlertString(c.text).ToUtf8());
        const API_Guid surface = RunVolumetrics({existing, designed}, Around, {14, 3});
        HostWorld::ClearInjectedFailures();
        EXPECT_TRUE(IsNullGuid(surface)) << c.call;
        EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u) << c.call;
        EXPECT_FALSE(PaletteOpen()) << c.call;
        EXPECT_EQ(HostWorld::Elements(API_HatchID).size(), fills) << c.call;
        EXPECT_EQ(HostWorld::UndoStepNames().size(), steps) << c.call;
        for (const auto& [target, flag] : SurfaceElements::LinksOf(existing)) EXPECT_NE(flag, LinkVolumetrics) << c.call;
    }
}

// "Recalculate Volumetrics" writes the table again from the stored triangles, also on a locked surface (as
// the add-on's elements are after a project load) and when the surface is selected through its fill; a
// wrong selection is told.
TEST_F(VolumetricsCommands, RecalculatingWritesTheTableAgain)
{
    Bases();
    const API_Guid surface = RunVolumetrics({existing, designed}, Around, {14, 3});
    const API_Guid fill = addOn->GetFillGuidForTervaSurface(surface);
    const API_Guid spot = MemberNear(designed, 5, 5);
    ASSERT_EQ(HostServices::UserElevate({spot}, 1.0), NoError);
    const std::vector<std::string> stale = Sheet(surface);
    ASSERT_EQ(HostWorld::UserLock({surface, fill}, true), NoError);
    HostServices::UserSelect({fill});
    addOn->RecalculateVolumetrics();
    EXPECT_NE(Sheet(surface), stale);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Recalculate Volumetrics");

    struct Case {
        std::vector<API_Guid> selected;
        const char* text;
    };
    const Case cases[] = {
        {{}, "Please select a TervaSurface or its boundary fill!"},
        {{spot}, "No TervaSurface was found!"},
        {{surface, existing}, "Please select only one TervaSurface or boundary fill!"},
        {{existingFill, designFill}, "Please select only one TervaSurface or boundary fill!"},
    };
    for (const Case& c : cases) {
        if (c.selected.empty())
            HostServices::UserDeselectAll();
        else
            HostServices::UserSelect(c.selected);
        AnswerAlert(-3, c.text);
        addOn->RecalculateVolumetrics();
        EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u) << c.text;
    }
}

// In a teamwork project the surfaces another member holds are left out of the choice.
TEST_F(VolumetricsCommands, InTeamworkAnotherMembersSurfaceIsLeftOut)
{
    Bases();
    HostServices::SetTeamwork(true, 1);
    for (const API_Guid& guid : HostWorld::Elements()) HostServices::SetOwner(guid, 1);
    HostServices::SetOwner(designed, 2);
    HostServices::UserSelect({existing, designed});
    std::string asked;
    During([&] { asked = Prompt(); });
    Cancel();
    addOn->CreateVolumetricsSurface();
    EXPECT_EQ(asked, LevelInputs::AlertString(46).ToUtf8());
}

// In a teamwork project a surface another member holds is named when its table is to be recalculated;
// nothing is written and no step is left. Held by the member, it is recalculated.
TEST_F(VolumetricsCommands, RecalculatingASurfaceAnotherMemberHoldsNamesIt)
{
    Bases();
    const API_Guid surface = RunVolumetrics({existing, designed}, Around, {14, 3});
    const API_Guid fill = addOn->GetFillGuidForTervaSurface(surface);
    ASSERT_EQ(HostServices::UserElevate({MemberNear(designed, 5, 5)}, 1.0), NoError);
    const std::vector<std::string> stale = Sheet(surface);
    AnotherMemberHolds(surface);
    const std::size_t steps = HostWorld::UndoStepNames().size();
    const std::string named = "The terrain surface " + APIGuidToString(surface).ToUtf8() + " is reserved by another team member";
    for (const API_Guid& selected : {surface, fill}) {
        HostServices::UserSelect({selected});
        HostUI::AlertAnswer answer;
        answer.button = 1;
        answer.text = named;
        HostUI::QueueAlertAnswer(answer);
        addOn->RecalculateVolumetrics();
        EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u);
        EXPECT_EQ(Sheet(surface), stale);
        EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    }
    EXPECT_EQ(HostUI::TakeFailedAnswerChecks(), std::vector<std::string>());

    HostServices::SetOwner(surface, 1);
    HostServices::UserSelect({surface});
    addOn->RecalculateVolumetrics();
    EXPECT_NE(Sheet(surface), stale);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Recalculate Volumetrics");
}

// A surface whose update waits for the user's answer in the confirmation palette still has its old
// triangles: no command uses it (nor a volumetrics surface built on it) to compare, recalculate or export
// them, nor opens the palette for its members in place of the question. Each names it and changes nothing;
// once the question is answered they work again.
TEST_F(VolumetricsCommands, ASurfaceWaitingForAnAnswerIsNamedAndLeftAsItIs)
{
    Bases();
    const API_Guid surface = RunVolumetrics({existing, designed}, Around, {14, 3});
    // A spot level of the existing ground's category inside its fill: the ground's update proposes it.
    const API_Guid proposal = Spot(5.1, 5.2, 4);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Update", [&] {
                  addOn->UpdateTervaSurface(existing);
                  return NoError;
              }),
              NoError);
    const short question = HostUI::FindWindow(TervaSurfacePetPalette::ResourceId);
    ASSERT_NE(question, 0);
    ASSERT_EQ(HostServices::UserElevate({MemberNear(designed, 5, 5)}, 1.0), NoError);
    const std::vector<std::string> stale = Sheet(surface);
    const std::size_t steps = HostWorld::UndoStepNames().size(), surfaces = Count(Tervalon::SubTypeSurface);
    const std::size_t meshes = HostWorld::Elements(API_MeshID).size();
    const std::string named = "The terrain surface " + APIGuidToString(existing).ToUtf8() +
                              " waits for an answer in the update palette. Answer it there, then run the command again.";
    struct Case {
        const char* what;
        std::vector<API_Guid> selected;
        void (Tervalon::*press)();
    };
    const Case cases[] = {
        {"recalculating the surface", {existing}, &Tervalon::RecalculateVolumetrics},
        {"recalculating a volumetrics surface on it", {surface}, &Tervalon::RecalculateVolumetrics},
        {"comparing it", {existing, designed}, &Tervalon::CreateVolumetricsSurface},
        {"a mesh of it", {existingFill}, &Tervalon::CreateMeshFromTervaSurface},
        {"changing its members", {existing}, static_cast<void (Tervalon::*)()>(&Tervalon::ChangeLinksForTervaSurface)},
    };
    for (const Case& c : cases) {
        HostServices::UserSelect(c.selected);
        AnswerAlert(-3, named);
        (addOn->*c.press)();
        EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u) << c.what;
        EXPECT_FALSE(PaletteOpen()) << c.what;
        EXPECT_EQ(HostUI::FindWindow(TervaSurfacePetPalette::ResourceId), question) << c.what;
        EXPECT_EQ(addOn->petPalette.mode, PetPaletteUpdate) << c.what;
        EXPECT_EQ(Sheet(surface), stale) << c.what;
        EXPECT_EQ(Count(Tervalon::SubTypeSurface), surfaces) << c.what;
        EXPECT_EQ(HostWorld::Elements(API_MeshID).size(), meshes) << c.what;
        EXPECT_EQ(HostWorld::UndoStepNames().size(), steps) << c.what;
    }
    EXPECT_EQ(HostUI::TakeFailedAnswerChecks(), std::vector<std::string>());

    // Answered, the ground takes its new spot level; the table is written again.
    HostServices::UserSelect({proposal});
    HostUI::Click(question, TervaSurfacePetPalette::ConfirmItem);
    EXPECT_EQ(FlagOf(existing, proposal), LinkSurfaceSpotLevel);
    HostServices::UserSelect({surface});
    addOn->RecalculateVolumetrics();
    EXPECT_NE(Sheet(surface), stale);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Recalculate Volumetrics");
}

// Closing the palette while the command waits for a point ends the command: nothing is made.
TEST_F(VolumetricsCommands, ClosingThePaletteEndsTheCommand)
{
    Bases();
    const std::size_t steps = HostWorld::UndoStepNames().size();
    HostServices::UserSelect({existing, designed});
    During([] { HostUI::Click(HostUI::FindWindow(VolumetricsPalette::ResourceId), DG_CLOSEBOX); });
    addOn->CreateVolumetricsSurface();
    EXPECT_FALSE(PaletteOpen());
    EXPECT_EQ(HostUI::PendingInputs(), 0u);
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    EXPECT_EQ(Count(Tervalon::SubTypeSurface), 2u);
}

// The table names the categories of the last first-base and second-base targets of the surface's links.
TEST_F(VolumetricsCommands, TheTableNamesTheLastLinkedBases)
{
    Bases();
    const API_Guid surface = RunVolumetrics({existing, designed}, Around, {14, 3});
    const API_Guid other = PlanarSurface(PlaneZ{3, 0, 0}, Site, CategoryNew + 1, 0, 7, -2, -2, 7, 7, 2.0);
    Link(surface, other, LinkVolumeSecondBase);
    HostServices::UserSelect({surface});
    addOn->RecalculateVolumetrics();
    const std::vector<std::string> cells = Sheet(surface);
    ASSERT_EQ(cells.size(), 20u);
    EXPECT_EQ(cells[7], "Tervalon Existing");
    EXPECT_EQ(cells[9], "Tervalon Demolished");
}

// Spot levels at 84 on the corners A (0, 0), B (10, 0), C (10, 10), D (0, 10) of a square and M at 88
// 1e-11 north of the middle of its south side, on the boundary A-M-B-C-D, contours every metre: M stays on
// the surface's hull, so no sliver lies between it and the line A-B. Along the boundary A-M-B the terrain
// rises from 84 to 88 and falls back: no contour runs along it, except where the terrain is at its level
// (checked at each piece's middle). The table's analytic surface is the terrain's 117.88 m² (by hand: the
// triangles A-M-D, M-B-C and M-C-D, sqrt(4100) / 2 twice and sqrt(11600) / 2), not 137.88 m² with the
// sliver A-M-B standing 4 m high over its 10 m.
TEST_F(VolumetricsCommands, ABoundaryPointAHairInsideTheHullLeavesNoSliver)
{
    const std::vector<API_Guid> spots = {Spot(0, 0, 84), Spot(5, 1e-11, 88), Spot(10, 0, 84), Spot(10, 10, 84), Spot(0, 10, 84)};
    const API_Guid surface = Create(spots, Fill({{{0, 0}, {5, 1e-11}, {10, 0}, {10, 10}, {0, 10}}}));
    ASSERT_FALSE(IsNullGuid(surface));
    const API_Element e = Element(surface);
    const double base = e.object.level + RARUrud::GetFloorHeight(e.header.floorInd);
    Int32 count = 0;
    const std::vector<double> rows = Values(surface, "level_line", &count);
    ASSERT_GT(count, 0);
    int alongTheSouth = 0;
    for (std::size_t r = 4; r + 3 < rows.size(); r += 4) {
        if (rows[r + 3] == 1.0) continue;  // a new polyline starts
        const double ax = rows[r - 4] + e.object.pos.x, ay = rows[r - 3] + e.object.pos.y;
        const double bx = rows[r] + e.object.pos.x, by = rows[r + 1] + e.object.pos.y;
        if (std::fabs(ay) > 1e-6 || std::fabs(by) > 1e-6) continue;
        ++alongTheSouth;
        const double x = (ax + bx) / 2, level = rows[r + 2] - 0.0001 + base;
        EXPECT_NEAR(84 + 4 * std::min(x, 10 - x) / 5, level, 1e-6) << ax << " " << bx;
    }
    EXPECT_EQ(alongTheSouth, 0);
    HostServices::UserSelect({surface});
    addOn->RecalculateVolumetrics();
    const std::vector<std::string> sheet = Sheet(surface);
    ASSERT_GE(sheet.size(), 6u);
    EXPECT_EQ(sheet[4], "Analytic Surface");
    EXPECT_EQ(sheet[5], "117.88 m\xC2\xB2");
}

// A spot level placed far beyond any terrain (not typed: through its settings) gives its surface heights no
// table can sum: "Recalculate Volumetrics" names the surface and the height and writes no table, where it
// wrote "inf m²" and areas of 0.
TEST_F(VolumetricsCommands, HeightsNoTerrainHasGiveNoTable)
{
    for (const double height : {1e300, 1e308}) {
        SCOPED_TRACE(height);
        const std::vector<API_Guid> spots = {Spot(0, 0, 0), Spot(20, 0, 0), Spot(20, 20, 0), Spot(0, 20, 0), Spot(10, 10, height)};
        const API_Guid surface = Create(spots, Fill({{{0, 0}, {20, 0}, {20, 20}, {0, 20}}}));
        ASSERT_FALSE(IsNullGuid(surface));
        const std::vector<std::string> sheet = Sheet(surface);
        const std::vector<std::string> steps = HostWorld::UndoStepNames();
        HostServices::UserSelect({surface});
        char text[32];
        std::snprintf(text, sizeof text, "%g", height);
        AnswerAlert(-3, "hold " + std::string(text) + ", more than 1,000,000 m,");
        addOn->RecalculateVolumetrics();
        EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u);
        EXPECT_EQ(Sheet(surface), sheet);
        EXPECT_EQ(HostWorld::UndoStepNames(), steps);
    }
}
