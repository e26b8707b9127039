// Rebuilding a surface: candidates of its story and category inside its fill are proposed in the
// confirmation palette, confirmed ones become members, rejected ones are excluded; members no triangle uses
// are let go; the test for a full update and the copy of the arc tolerance to the fill.
#include <cmath>
#include <set>

#include "SurfaceFixture.hpp"
#include "core/TerrainSettings.hpp"
#include "foundation/CDataStorage.hpp"

using namespace SurfaceTest;

namespace {

class SurfaceUpdate : public SurfaceFixture {
protected:
    // Four corner spot levels and a surface on the fill around them.
    void SetUp() override
    {
        SurfaceFixture::SetUp();
        HostWorld::SetStories(0, {{0.0, "Ground"}, {3.0, "First"}}, 0);
        for (const API_Coord c : {API_Coord{0, 0}, API_Coord{10, 0}, API_Coord{10, 10}, API_Coord{0, 10}}) corners.push_back(Spot(c.x, c.y, 1));
        fill = Fill({{{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}});
        surface = Create(corners, fill);
        HostServices::DrainEventLoop();
    }
    void Update()
    {
        ASSERT_EQ(ACAPI_CallUndoableCommand("Update", [&] {
                      addOn->UpdateTervaSurface(surface);
                      return NoError;
                  }),
                  NoError);
    }
    bool PaletteOpen() const { return HostUI::FindWindow(TervaSurfacePetPalette::ResourceId) != 0; }
    void Click(short item) { HostUI::Click(HostUI::FindWindow(TervaSurfacePetPalette::ResourceId), item); }
    GSFlags FlagOf(const API_Guid& from, const API_Guid& to)
    {
        GSFlags f = -1;
        return ACAPI_Element_GetLinkFlags(from, to, &f) == NoError ? f : -1;
    }
    static void SetCategory(const API_Guid& guid, double index)
    {
        API_ElementMemo memo{};
        ASSERT_EQ(ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars), NoError);
        SurfaceElements::SetNumber(memo.params, "iCategory", index);
        ASSERT_EQ(ACAPI_CallUndoableCommand("Category", [&] {
                      return RARUrud::ForceChangeParameters(guid, &memo, APIMemoMask_AddPars, false) ? NoError : APIERR_GENERAL;
                  }),
                  NoError);
        ACAPI_DisposeElemMemoHdls(&memo);
    }

    std::vector<API_Guid> corners;
    API_Guid fill{}, surface{};
};

}  // namespace

TEST_F(SurfaceUpdate, ANewSpotLevelIsProposedAndConfirmed)
{
    Update();
    EXPECT_FALSE(PaletteOpen());  // nothing new
    const API_Guid added = Spot(5, 5, 4);
    HostUI::SetMousePosition(200, 300);
    Update();
    ASSERT_TRUE(PaletteOpen());
    EXPECT_EQ(HostServices::Selection(), (std::vector<API_Guid>{added}));
    EXPECT_EQ(addOn->petPalette.mode, PetPaletteUpdate);
    HostUI::ItemState reject, close;
    HostUI::GetItemState(HostUI::FindWindow(TervaSurfacePetPalette::ResourceId), TervaSurfacePetPalette::RejectAllItem, &reject);
    HostUI::GetItemState(HostUI::FindWindow(TervaSurfacePetPalette::ResourceId), TervaSurfacePetPalette::CloseItem, &close);
    EXPECT_TRUE(reject.visible);
    EXPECT_FALSE(close.visible);
    EXPECT_EQ(Triangles(surface).size(), 2u);  // unchanged until confirmed

    Click(TervaSurfacePetPalette::ConfirmItem);
    EXPECT_FALSE(PaletteOpen());
    EXPECT_EQ(FlagOf(surface, added), LinkSurfaceSpotLevel);
    EXPECT_EQ(FlagOf(added, surface), LinkMemberSurface);
    EXPECT_EQ(Triangles(surface).size(), 4u);
    // One undo step takes the whole confirmation back.
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Update TervaSurface");
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_EQ(FlagOf(surface, added), -1);
    EXPECT_EQ(Triangles(surface).size(), 2u);
}

// Rejecting everything excludes the proposals one way; a spot level left unselected at confirmation is
// excluded too. Neither is proposed again.
TEST_F(SurfaceUpdate, RejectedElementsAreExcluded)
{
    const API_Guid spot = Spot(5, 5, 4), other = Spot(3, 7, 2);
    API_Guid line{};
    const API_Guid ridge = Ridge({{2, 2, 1}, {8, 3, 2}}, 1, &line);
    Update();
    ASSERT_TRUE(PaletteOpen());
    // The ridge line is proposed through its 2D line.
    const std::vector<API_Guid> selection = HostServices::Selection();
    EXPECT_NE(std::find(selection.begin(), selection.end(), line), selection.end());
    EXPECT_EQ(std::find(selection.begin(), selection.end(), ridge), selection.end());
    HostServices::UserSelect({other, line});
    Click(TervaSurfacePetPalette::ConfirmItem);
    EXPECT_EQ(FlagOf(surface, spot), LinkExcludedSpotLevel);
    EXPECT_EQ(FlagOf(spot, surface), -1);
    EXPECT_EQ(FlagOf(surface, other), LinkSurfaceSpotLevel);
    EXPECT_EQ(FlagOf(surface, ridge), LinkSurfaceRidgeLine);
    EXPECT_EQ(FlagOf(ridge, surface), LinkMemberSurface);

    const API_Guid late = Spot(6, 2, 3);
    Update();
    ASSERT_TRUE(PaletteOpen());
    EXPECT_EQ(HostServices::Selection(), (std::vector<API_Guid>{late}));
    Click(TervaSurfacePetPalette::RejectAllItem);
    EXPECT_EQ(FlagOf(surface, late), LinkExcludedSpotLevel);
    Update();
    EXPECT_FALSE(PaletteOpen());
    for (const Geometry::Triangle3D& t : Triangles(surface))
        for (int k = 0; k < 3; ++k) EXPECT_FALSE(t[k].x == 6 && t[k].y == 2);
}

// Closing the palette changes nothing; the next update proposes the same again.
TEST_F(SurfaceUpdate, ClosingThePaletteChangesNothing)
{
    const API_Guid spot = Spot(5, 5, 4);
    Update();
    ASSERT_TRUE(PaletteOpen());
    const std::size_t steps = HostWorld::UndoStepNames().size();
    Click(DG_CLOSEBOX);
    EXPECT_FALSE(PaletteOpen());
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    EXPECT_EQ(FlagOf(surface, spot), -1);
    EXPECT_EQ(HostServices::Selection(), (std::vector<API_Guid>{spot}));
    Update();
    EXPECT_TRUE(PaletteOpen());
}

// Spot levels of another story, on a hidden layer or in another category are never proposed; a member
// of another category stays a member.
TEST_F(SurfaceUpdate, OnlyTheSurfacesOwnCandidatesAreProposed)
{
    const API_AttributeIndex hidden = HostWorld::CreateLayer("hidden");
    Spot(5, 5, 4, 1);
    Spot(4, 4, 4, 0, hidden);
    HostWorld::SetLayerFlags(hidden, APILay_Hidden);
    const API_Guid otherCategory = Spot(6, 6, 4);
    SetCategory(otherCategory, 2);
    SetCategory(corners[0], 2);
    Update();
    EXPECT_FALSE(PaletteOpen());
    EXPECT_EQ(FlagOf(surface, corners[0]), LinkSurfaceSpotLevel);
    EXPECT_EQ(Triangles(surface).size(), 2u);
}

// A rebuild proposes what changes the surface inside its fill: an element whose preview triangle reaches
// into the fill or holds it whole, not one whose triangles meet the fill only along its edge or a hair
// across it, nor a spot level standing where a member stands at its height, nor a ridge line that only ends
// at such a place. (A spot level at a member's position at another height, or a ridge line running across
// the fill, is.)
TEST_F(SurfaceUpdate, OnlyWhatReachesIntoTheFillIsProposed)
{
    using Ring = std::vector<API_Coord>;
    const Ring exact{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Ring hair{{0, 0}, {10.000004, 0}, {10.000004, 10}, {0, 10}};
    const Ring around{{-1, -1}, {11, -1}, {11, 11}, {-1, 11}};
    const Ring small{{0.5, 6.5}, {1.5, 6.5}, {1.5, 7.5}, {0.5, 7.5}};
    struct Case {
        const char* what;
        Ring fill;
        std::vector<API_Coord3D> candidate;  // one point: a spot level; more: a ridge line through them
        bool proposed;
    };
    const Case cases[] = {
        {"a spot level whose triangles meet the fill along its edge", exact, {{15, 5, 2}}, false},
        {"a spot level whose triangle lies a hair across the fill's edge", hair, {{15, 5, 2}}, false},
        {"a spot level outside whose triangle reaches into the fill", around, {{15, 5, 2}}, true},
        {"a spot level whose triangle holds the whole fill", small, {{3, 9, 2}}, true},
        {"a spot level at a corner's position and height", exact, {{10, 10, 1}}, false},
        {"a spot level at a corner's position at another height", exact, {{10, 10, 3}}, true},
        {"a ridge line from a corner's place outwards", exact, {{10, 10, 1}, {20, 15, 2}}, false},
        {"a ridge line across the fill between corners' places", exact, {{10, 0, 1}, {0, 10, 1}}, true},
    };
    auto remove = [](const std::vector<API_Guid>& elements) {
        ASSERT_EQ(ACAPI_CallUndoableCommand("Delete", [&] { return ACAPI_Element_Delete(GS::Array<API_Guid>(elements)); }), NoError);
    };
    // Each case alone in the project.
    std::vector<API_Guid> fixture = corners;
    fixture.insert(fixture.end(), {surface, fill});
    remove(fixture);
    for (const Case& c : cases) {
        const std::vector<API_Guid> before = HostWorld::Elements();
        std::vector<API_Guid> own;
        for (const API_Coord co : {API_Coord{0, 0}, API_Coord{10, 0}, API_Coord{10, 10}, API_Coord{0, 10}}) own.push_back(Spot(co.x, co.y, 1));
        surface = Create(own, Fill({c.fill}));
        const std::size_t triangles = Triangles(surface).size();
        if (c.candidate.size() == 1)
            Spot(c.candidate[0].x, c.candidate[0].y, c.candidate[0].z);
        else
            Ridge(c.candidate);
        Update();
        EXPECT_EQ(PaletteOpen(), c.proposed) << c.what;
        if (PaletteOpen()) {
            EXPECT_FALSE(HostServices::Selection().empty()) << c.what;
            Click(DG_CLOSEBOX);
        } else {
            EXPECT_EQ(Triangles(surface).size(), triangles) << c.what;
        }
        std::vector<API_Guid> made;
        for (const API_Guid& g : HostWorld::Elements())
            if (std::find(before.begin(), before.end(), g) == before.end()) made.push_back(g);
        remove(made);
    }
}

// A rebuild while another story is active keeps the members of the surface's own story.
TEST_F(SurfaceUpdate, AnotherActiveStoryKeepsTheMembers)
{
    HostWorld::SetStories(0, {{0.0, "Ground"}, {3.0, "First"}}, 1);
    Update();
    EXPECT_FALSE(PaletteOpen());
    for (const API_Guid& c : corners) EXPECT_EQ(FlagOf(surface, c), LinkSurfaceSpotLevel);
    EXPECT_EQ(Triangles(surface).size(), 2u);
}

// A member that no triangle touches any more (here one merged into a lower corner) is let go in both
// directions. A ridge slope lying on the surface is no member: it keeps its links, so that it follows the
// surface's rebuilds.
TEST_F(SurfaceUpdate, UnusedMembersAreLetGo)
{
    const API_Guid far = Spot(-0.00003, 0, 5);
    Link(surface, far, LinkSurfaceSpotLevel);
    Link(far, surface, LinkMemberSurface);
    const API_Guid slope = Ridge({{2, 2, 1}, {8, 3, 2}}, 1, nullptr, 1);
    Link(surface, slope, LinkRidgeSlope);
    Link(slope, surface, LinkSlopeSurface);
    Update();
    EXPECT_EQ(FlagOf(surface, far), -1);
    EXPECT_EQ(FlagOf(far, surface), -1);
    EXPECT_EQ(FlagOf(surface, slope), LinkRidgeSlope);
    EXPECT_EQ(FlagOf(slope, surface), LinkSlopeSurface);
    EXPECT_EQ(FlagOf(surface, corners[1]), LinkSurfaceSpotLevel);
}

// A member whose point merged into a corner's at the same plan position is no corner itself, yet it lies
// at one: it stays a member, and one within 0.00001 of a corner too (the position decides, not the point
// the triangulation kept).
TEST_F(SurfaceUpdate, MembersAtACornersPositionStayMembers)
{
    const API_Guid same = Spot(10, 0, 5);
    const API_Guid near = Spot(10, 10.000004, 6);
    for (const API_Guid& member : {same, near}) {
        Link(surface, member, LinkSurfaceSpotLevel);
        Link(member, surface, LinkMemberSurface);
    }
    Update();
    EXPECT_FALSE(PaletteOpen());
    for (const API_Guid& member : {same, near}) {
        EXPECT_EQ(FlagOf(surface, member), LinkSurfaceSpotLevel);
        EXPECT_EQ(FlagOf(member, surface), LinkMemberSurface);
    }
    EXPECT_EQ(Triangles(surface).size(), 2u);
}

// Members on a hidden layer (spot levels linked with 2, ridge lines with 4) stay candidates: the layer
// hides them from the plan, not from the surface.
TEST_F(SurfaceUpdate, MembersOnHiddenLayersStayCandidates)
{
    const API_AttributeIndex hidden = HostWorld::CreateLayer("hidden");
    const API_Guid spot = Spot(5, 5, 4, 0, hidden);
    const API_Guid ridge = Ridge({{2, 7, 1}, {8, 8, 2}}, hidden);
    std::vector<API_Guid> members = corners;
    members.insert(members.end(), {spot, ridge});
    const API_Guid own = Create(members, fill);
    const std::size_t triangles = Triangles(own).size();
    ASSERT_GT(triangles, 2u);
    HostWorld::SetLayerFlags(hidden, APILay_Hidden);
    surface = own;
    Update();
    EXPECT_FALSE(PaletteOpen());
    EXPECT_EQ(FlagOf(own, spot), LinkSurfaceSpotLevel);
    EXPECT_EQ(FlagOf(own, ridge), LinkSurfaceRidgeLine);
    EXPECT_EQ(Triangles(own).size(), triangles);
}

// The confirmation links the proposals the user left selected, and nothing else: a spot level selected
// beside them that was never proposed (here one of another category) is neither linked nor excluded.
TEST_F(SurfaceUpdate, TheConfirmationTakesOnlyWhatWasProposed)
{
    const API_Guid proposed = Spot(5, 5, 4);
    const API_Guid other = Spot(6, 3, 2);
    SetCategory(other, 2);
    Update();
    ASSERT_TRUE(PaletteOpen());
    ASSERT_EQ(HostServices::Selection(), (std::vector<API_Guid>{proposed}));
    HostServices::UserSelect({proposed, other});
    Click(TervaSurfacePetPalette::ConfirmItem);
    EXPECT_EQ(FlagOf(surface, proposed), LinkSurfaceSpotLevel);
    EXPECT_EQ(FlagOf(surface, other), -1);
    EXPECT_EQ(FlagOf(other, surface), -1);
    EXPECT_EQ(Triangles(surface).size(), 4u);
}

// The palette of an update opens 30 pixels right of and 50 below the mouse, as the creation's does.
TEST_F(SurfaceUpdate, TheUpdatePaletteOpensBesideTheMouse)
{
    Spot(5, 5, 4);
    HostUI::SetMousePosition(200, 300);
    Update();
    ASSERT_TRUE(PaletteOpen());
    HostUI::WindowInfo info;
    for (const HostUI::WindowInfo& w : HostUI::Windows())
        if (w.resId == TervaSurfacePetPalette::ResourceId) info = w;
    EXPECT_EQ(info.left, 230);
    EXPECT_EQ(info.top, 350);
    EXPECT_EQ(info.title, "Update TervaSurface");
}

// A surface whose boundary fill is gone (here unlinked as a damaged file leaves it) is kept as it is:
// without its fill no triangle lies inside it, and a rebuild would let every member go. It is reported
// once, at the first rebuild that meets it.
TEST_F(SurfaceUpdate, ASurfaceWithoutItsFillIsKeptAndReportedOnce)
{
    const std::vector<double> triangles = Values(surface, "pArrayTriangles"), boundary = Values(surface, "pArrayPolyPoints");
    const std::vector<double> contours = Values(surface, "level_line");
    Spot(5, 5, 4);  // a candidate inside the fill that was
    ASSERT_EQ(ACAPI_CallUndoableCommand("Unlink", [&] {
                  ACAPI_Element_Unlink(surface, fill);
                  ACAPI_Element_Unlink(fill, surface);
                  return NoError;
              }),
              NoError);
    const std::size_t reports = HostUI::Reports().size();
    Update();
    Update();
    EXPECT_FALSE(PaletteOpen());
    EXPECT_EQ(Values(surface, "pArrayTriangles"), triangles);
    EXPECT_EQ(Values(surface, "pArrayPolyPoints"), boundary);
    EXPECT_EQ(Values(surface, "level_line"), contours);
    for (const API_Guid& c : corners) {
        EXPECT_EQ(FlagOf(surface, c), LinkSurfaceSpotLevel);
        EXPECT_EQ(FlagOf(c, surface), LinkMemberSurface);
    }
    ASSERT_EQ(HostUI::Reports().size(), reports + 1);
    EXPECT_NE(HostUI::Reports().back().find(APIGuidToString(surface).ToUtf8()), std::string::npos);
    EXPECT_NE(HostUI::Reports().back().find("has no boundary fill"), std::string::npos);

    // A fill that is deleted behind the surface's back is missing the same way.
    const API_Guid second = Create(corners, Fill({{{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}}));
    const std::vector<double> secondTriangles = Values(second, "pArrayTriangles");
    ASSERT_EQ(ACAPI_CallUndoableCommand("Delete", [&] {
                  API_Elem_Head header = Header(addOn->GetFillGuidForTervaSurface(second));
                  return ACAPI_Element_Delete({header.guid});
              }),
              NoError);
    surface = second;
    Update();
    EXPECT_EQ(Values(second, "pArrayTriangles"), secondTriangles);
    EXPECT_EQ(FlagOf(second, corners[0]), LinkSurfaceSpotLevel);
    ASSERT_EQ(HostUI::Reports().size(), reports + 2);
    EXPECT_NE(HostUI::Reports().back().find(APIGuidToString(second).ToUtf8()), std::string::npos);
}

// A rebuild that would leave fewer than three usable points (two members, or three on one line) keeps
// the last triangles, boundary and members, and says so in the report window.
TEST_F(SurfaceUpdate, ARebuildWithFewerThanThreeUsablePointsKeepsTheLastTriangles)
{
    struct Case {
        const char* what;
        std::vector<API_Coord> spots;
    };
    // Alone in the project: no other spot level is proposed.
    std::vector<API_Guid> fixture = corners;
    fixture.insert(fixture.end(), {surface, fill});
    ASSERT_EQ(ACAPI_CallUndoableCommand("Delete", [&] { return ACAPI_Element_Delete(GS::Array<API_Guid>(fixture)); }), NoError);
    const Case cases[] = {{"two spot levels", {{100, 0}, {110, 0}}}, {"three on one line", {{100, 0}, {105, 0}, {110, 0}}}};
    for (const Case& c : cases) {
        std::vector<API_Guid> members;
        for (const API_Coord& p : c.spots) members.push_back(Spot(p.x, p.y, 1));
        // Made of four corners, then left with the members of the case alone.
        std::vector<API_Guid> all = members;
        const API_Guid far1 = Spot(110, 10, 2), far2 = Spot(100, 10, 2);
        all.insert(all.end(), {far1, far2});
        surface = Create(all, Fill({{{99, -1}, {111, -1}, {111, 11}, {99, 11}}}));
        const std::vector<double> triangles = Values(surface, "pArrayTriangles");
        ASSERT_FALSE(triangles.empty()) << c.what;
        ASSERT_EQ(ACAPI_CallUndoableCommand("Delete", [&] { return ACAPI_Element_Delete({far1, far2}); }), NoError);
        const std::size_t reports = HostUI::Reports().size();
        Update();
        EXPECT_FALSE(PaletteOpen()) << c.what;
        EXPECT_EQ(Values(surface, "pArrayTriangles"), triangles) << c.what;
        for (const API_Guid& m : members) EXPECT_EQ(FlagOf(surface, m), LinkSurfaceSpotLevel) << c.what;
        ASSERT_EQ(HostUI::Reports().size(), reports + 1) << c.what;
        EXPECT_NE(HostUI::Reports().back().find(APIGuidToString(surface).ToUtf8()), std::string::npos) << c.what;
        EXPECT_NE(HostUI::Reports().back().find("fewer than three"), std::string::npos) << c.what;
        // The surface stands alone in the next case.
        ASSERT_EQ(ACAPI_CallUndoableCommand("Delete", [&] {
                      std::vector<API_Guid> gone = members;
                      gone.push_back(surface);
                      return ACAPI_Element_Delete(GS::Array<API_Guid>(gone));
                  }),
                  NoError);
    }
}

// A rebuild whose outline the host's Boolean operations cannot make (a boundary vertex beyond their
// range) keeps the surface as it was and names it in the report window with the host's error.
TEST_F(SurfaceUpdate, AFailedOutlineKeepsTheLastStateAndIsReported)
{
    const std::vector<double> triangles = Values(surface, "pArrayTriangles"), boundary = Values(surface, "pArrayPolyPoints");
    const API_Guid far = Fill({{{-1, -1}, {5e10, -1}, {11, 11}, {-1, 11}}});
    ASSERT_EQ(ACAPI_CallUndoableCommand("Relink", [&] {
                  ACAPI_Element_Unlink(surface, fill);
                  ACAPI_Element_Unlink(fill, surface);
                  LinkElements(surface, far, LinkSurfaceFill);
                  return LinkElements(far, surface, LinkMemberSurface);
              }),
              NoError);
    const std::size_t reports = HostUI::Reports().size();
    Update();
    EXPECT_EQ(Values(surface, "pArrayTriangles"), triangles);
    EXPECT_EQ(Values(surface, "pArrayPolyPoints"), boundary);
    ASSERT_EQ(HostUI::Reports().size(), reports + 1);
    const std::string& line = HostUI::Reports().back();
    EXPECT_NE(line.find(APIGuidToString(surface).ToUtf8()), std::string::npos) << line;
    EXPECT_NE(line.find("outline"), std::string::npos) << line;
    EXPECT_NE(line.find("0x80000001"), std::string::npos) << line;  // ErrParam
}

// A volumetrics surface (linked to two base surfaces) is not rebuilt as a terrain surface.
TEST_F(SurfaceUpdate, VolumetricsSurfacesAreLeftAlone)
{
    const API_Guid other = Create(corners, Fill({{{-1, -1}, {11, -1}, {11, 11}}}));
    Link(surface, other, LinkVolumeFirstBase);
    Link(surface, corners[0], LinkVolumeSecondBase);
    Spot(5, 5, 4);
    const std::vector<double> before = Values(surface, "pArrayTriangles");
    Update();
    EXPECT_FALSE(PaletteOpen());
    EXPECT_EQ(Values(surface, "pArrayTriangles"), before);
}

TEST_F(SurfaceUpdate, FullUpdateFollowsPositionAngleMirrorAndContourSettings)
{
    API_Element before = Element(surface);
    API_ElementMemo beforeMemo{}, afterMemo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(surface, &beforeMemo, APIMemoMask_AddPars), NoError);
    ASSERT_EQ(ACAPI_Element_GetMemo(surface, &afterMemo, APIMemoMask_AddPars), NoError);
    struct Case {
        const char* what;
        std::function<void(API_Element&, API_ElementMemo&)> change;
        bool full;
    };
    const Case cases[] = {
        {"nothing", [](API_Element&, API_ElementMemo&) {}, false},
        {"x", [](API_Element& e, API_ElementMemo&) { e.object.pos.x += 1e-9; }, true},
        {"y", [](API_Element& e, API_ElementMemo&) { e.object.pos.y -= 1; }, true},
        {"angle", [](API_Element& e, API_ElementMemo&) { e.object.angle = 0.1; }, true},
        {"angle not a number", [](API_Element& e, API_ElementMemo&) { e.object.angle = std::nan(""); }, true},
        {"mirror", [](API_Element& e, API_ElementMemo&) { e.object.reflected = true; }, true},
        {"contour interval", [](API_Element&, API_ElementMemo& m) { SurfaceElements::SetNumber(m.params, "pLevelDist", 0.5); }, true},
        {"contour start", [](API_Element&, API_ElementMemo& m) { SurfaceElements::SetNumber(m.params, "pLevelStart", 2); }, true},
        {"mesh material", [](API_Element&, API_ElementMemo& m) { SurfaceElements::SetNumber(m.params, "mat_mesh", 7); }, false},
        {"triangle rows", [](API_Element&, API_ElementMemo& m) { SurfaceElements::Array(m.params, "pArrayTriangles")->dim1 = 1; }, true},
    };
    for (const Case& c : cases) {
        API_Element after = before;
        API_ElementMemo copy{};
        RARUrud::BMAddParHandleToAddParHandle(afterMemo.params, &copy.params);
        c.change(after, copy);
        EXPECT_EQ(addOn->TervaSurfaceNeedsFullUpdate(before, after, beforeMemo, copy), c.full) << c.what;
        ACAPI_DisposeElemMemoHdls(&copy);
    }
    ACAPI_DisposeElemMemoHdls(&beforeMemo);
    ACAPI_DisposeElemMemoHdls(&afterMemo);
}

// The surface's arc tolerance goes to its fill's record, past the fill's lock; a missing or unusable one
// does not.
TEST_F(SurfaceUpdate, ArcToleranceGoesToTheFill)
{
    auto distance = [&] {
        PolyLineData record;
        record.arcSegmentationDistance = -7;
        CDataStorage::LoadFromElement(fill, record);
        return record.arcSegmentationDistance;
    };
    auto transfer = [&](double value) {
        API_ElementMemo memo{};
        ASSERT_EQ(ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars), NoError);
        SurfaceElements::SetNumber(memo.params, "arcSegmDist", value);
        ASSERT_EQ(ACAPI_CallUndoableCommand("Transfer", [&] {
                      RARUrud::ForceChangeParameters(surface, &memo, APIMemoMask_AddPars, false);
                      addOn->TransferArcSegmentationDistanceFromTSToFill(surface);
                      return NoError;
                  }),
                  NoError);
        ACAPI_DisposeElemMemoHdls(&memo);
    };
    ASSERT_EQ(HostWorld::UserLock({fill}, true), NoError);
    transfer(0.05);
    EXPECT_EQ(distance(), 0.05);
    for (const double bad : {0.0, -1.0, std::nan("")}) {
        transfer(bad);
        EXPECT_EQ(distance(), 0.05) << bad;
    }
}

// After a confirmation the point slopes and ridge slopes lying on the surface follow it: the host tells
// no one of the add-on's own writes.
TEST_F(SurfaceUpdate, SlopesFollowAConfirmation)
{
    const API_Guid pointSlope = Spot(30, 30, 1);
    const API_Guid ridgeSlope = Ridge({{40, 40, 1}, {45, 40, 1}});
    Link(surface, pointSlope, LinkPointSlope);
    Link(surface, ridgeSlope, LinkRidgeSlope);
    Spot(5, 5, 4);
    Update();
    ASSERT_TRUE(PaletteOpen());
    Tervalon::slopeServiceCalls.Clear();
    Click(TervaSurfacePetPalette::ConfirmItem);
    std::vector<std::string> calls;
    for (const GS::UniString& c : Tervalon::slopeServiceCalls) calls.push_back(c.ToUtf8());
    EXPECT_EQ(calls, (std::vector<std::string>{"UpdatePointSlope " + APIGuidToString(pointSlope).ToUtf8(),
                                               "UpdateRidgeSlope " + APIGuidToString(ridgeSlope).ToUtf8()}));
}

// A user's edit of a boundary fill rebuilds every surface the fill bounds, in the same undo step.
TEST_F(SurfaceUpdate, AnEditedFillRebuildsEverySurfaceItBounds)
{
    const API_Guid second = Create(corners, fill);
    const double first = Values(surface, "pArrayPolyPoints")[0], other = Values(second, "pArrayPolyPoints")[0];
    const std::size_t steps = HostWorld::UndoStepNames().size();
    ASSERT_EQ(HostServices::UserMove({fill}, 0.5, 0), NoError);
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps + 1);
    EXPECT_DOUBLE_EQ(Values(surface, "pArrayPolyPoints")[0], first + 0.5);
    EXPECT_DOUBLE_EQ(Values(second, "pArrayPolyPoints")[0], other + 0.5);
}

// A surface of an older project carries a TerrainSettings record: its contour start, interval and end
// replace the surface's own. The corners on y = 10 raised to 11 make the plane z = 1 + y; start 1.5,
// interval 4 and end 10 give the levels 1.5, 5.5 and 9.5 (13.5 lies beyond the end), each along
// y = level - 1; the surface's own settings (0, 1, 1000000) would give the eleven levels 1 to 11.
TEST_F(SurfaceUpdate, AnOlderTerrainSettingsRecordDrivesTheContours)
{
    TerrainSettings older;
    older.contourStart = 1.5;
    older.contourInterval = 4.0;
    older.contourEnd = 10.0;
    ASSERT_EQ(ACAPI_CallUndoableCommand("Older record", [&]() -> GSErrCode {
                  for (const API_Guid& corner : {corners[2], corners[3]}) {
                      API_Element e = Element(corner);
                      e.object.level = 11.0;
                      API_Element mask;
                      ACAPI_ELEMENT_MASK_CLEAR(mask);
                      ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, level);
                      if (!RARUrud::ForceChangeElem(&e, &mask, nullptr, 0)) return APIERR_GENERAL;
                  }
                  return CDataStorage::SaveToElement(surface, 1, older) ? NoError : APIERR_GENERAL;
              }),
              NoError);
    Update();

    // Rows are relative to the surface's position, 0.0001 higher than their level.
    const double y0 = Element(surface).object.pos.y;
    Int32 rows = 0;
    const std::vector<double> lines = Values(surface, "level_line", &rows);
    ASSERT_EQ(lines.size(), 4u * static_cast<std::size_t>(rows));
    std::set<double> levels;
    for (Int32 r = 0; r < rows; ++r) {
        const double level = lines[4 * r + 2] - 0.0001;
        EXPECT_NEAR(y0 + lines[4 * r + 1], level - 1.0, 1e-9) << "row " << r;
        levels.insert(std::round(level * 1000.0) / 1000.0);
    }
    EXPECT_EQ(levels, (std::set<double>{1.5, 5.5, 9.5}));
}
