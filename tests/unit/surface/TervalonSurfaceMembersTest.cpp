// The members of a surface after its creation: added from the selection, released (excluded) with a
// count, and changed in the confirmation palette; each edit rebuilds the surface and what stands on it.
#include "SurfaceFixture.hpp"

using namespace SurfaceTest;

namespace {

class SurfaceMembers : public SurfaceFixture {
protected:
    void SetUp() override
    {
        SurfaceFixture::SetUp();
        for (const API_Coord3D c : {API_Coord3D{0, 0, 1}, API_Coord3D{20, 0, 2}, API_Coord3D{20, 20, 3}, API_Coord3D{0, 20, 2}})
            corners.push_back(Spot(c.x, c.y, c.z));
        fill = Fill({{{-1, -1}, {21, -1}, {21, 21}, {-1, 21}}});
        surface = Create(corners, fill);
        HostServices::DrainEventLoop();
    }
    void TearDown() override
    {
        EXPECT_EQ(HostUI::TakeFailedAnswerChecks(), std::vector<std::string>());
        EXPECT_EQ(HostUI::UnusedAnswers(), std::vector<std::string>());
        SurfaceFixture::TearDown();
    }
    static API_Guid CreateSpline(const std::vector<API_Coord>& points)
    {
        API_Guid guid{};
        EXPECT_EQ(ACAPI_CallUndoableCommand("Spline", [&]() -> GSErrCode {
                      API_Element e;
                      e.header.typeID = API_SplineID;
                      ACAPI_Element_GetDefaults(&e, nullptr);
                      e.header.layer = 1;
                      API_ElementMemo memo{};
                      memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(static_cast<GSSize>(points.size() * sizeof(API_Coord))));
                      memo.bezierDirs = reinterpret_cast<API_SplineDir**>(BMAllocateHandle(static_cast<GSSize>(points.size() * sizeof(API_SplineDir))));
                      for (std::size_t i = 0; i < points.size(); ++i) {
                          (*memo.coords)[i] = points[i];
                          (*memo.bezierDirs)[i] = API_SplineDir{1.0, 1.0, 0.0};
                      }
                      const GSErrCode err = ACAPI_Element_Create(&e, &memo);
                      ACAPI_DisposeElemMemoHdls(&memo);
                      guid = e.header.guid;
                      return err;
                  }),
                  NoError);
        return guid;
    }
    static void Run(const std::vector<API_Guid>& selection, void (Tervalon::*command)())
    {
        HostServices::UserSelect(selection);
        (addOn->*command)();
        HostServices::DrainEventLoop();
    }
    static GSFlags FlagOf(const API_Guid& from, const API_Guid& to)
    {
        GSFlags f = -1;
        return ACAPI_Element_GetLinkFlags(from, to, &f) == NoError ? f : -1;
    }
    static bool Corner(const API_Guid& surface, double x, double y)
    {
        for (const Geometry::Triangle3D& t : Triangles(surface))
            for (int k = 0; k < 3; ++k)
                if (t[k].x == x && t[k].y == y) return true;
        return false;
    }
    static std::size_t LinkCount(const API_Guid& from, const API_Guid& to)
    {
        GS::Array<API_Guid> targets;
        ACAPI_Element_GetLinks(from, &targets);
        std::size_t n = 0;
        for (const API_Guid& t : targets) n += t == to ? 1 : 0;
        return n;
    }
    static bool PaletteOpen() { return HostUI::FindWindow(TervaSurfacePetPalette::ResourceId) != 0; }
    static void Confirm() { HostUI::Click(HostUI::FindWindow(TervaSurfacePetPalette::ResourceId), TervaSurfacePetPalette::ConfirmItem); }
    static void Release(const std::vector<API_Guid>& selection, const std::string& report)
    {
        AnswerAlert(DG_INFORMATION, report);
        Run(selection, &Tervalon::ReleaseFromTervaSurface);
        EXPECT_EQ(HostUI::Alerts().back().smallText, report);
        EXPECT_EQ(HostUI::Alerts().back().title, "Release From TervaSurface");
    }
    static std::vector<std::string> SlopeCalls()
    {
        std::vector<std::string> calls;
        for (const GS::UniString& c : Tervalon::slopeServiceCalls) calls.push_back(c.ToUtf8());
        return calls;
    }
    // The add-on locks its elements when a project is loaded.
    static void LockAll()
    {
        addOn->LockOldElements();
        HostServices::DrainEventLoop();
    }

    std::vector<API_Guid> corners;
    API_Guid fill{}, surface{};
};

// A selection a command refuses, with the text of the alert that says what to select.
struct SelectionCase {
    std::vector<API_Guid> selection;
    const char* text;
};

}  // namespace

// ---- adding members ---------------------------------------------------------------------------------

// Selected spot levels and ridge lines join the surface (2 or 4 and 3) in one undo step, and the surface is
// rebuilt on them; an excluded spot level becomes a member again. A ridge line selected with its
// polyline is linked once.
TEST_F(SurfaceMembers, SelectedSpotLevelsAndRidgeLinesBecomeMembers)
{
    const API_Guid inner = Spot(8, 9, 5);
    const API_Guid excluded = Spot(14, 6, 1.5);
    Link(surface, excluded, LinkExcludedSpotLevel);
    API_Guid line{};
    const API_Guid ridge = Ridge({{4, 15, 2}, {15, 16, 3}}, 1, &line);
    LockAll();
    Run({inner, excluded, ridge, line, surface}, &Tervalon::AddPointsToTervaSurface);
    EXPECT_FALSE(PaletteOpen());
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Add Spot Levels or Ridge Lines to TervaSurface");
    EXPECT_EQ(FlagOf(surface, inner), LinkSurfaceSpotLevel);
    EXPECT_EQ(FlagOf(inner, surface), LinkMemberSurface);
    EXPECT_EQ(FlagOf(surface, excluded), LinkSurfaceSpotLevel);
    EXPECT_EQ(FlagOf(surface, ridge), LinkSurfaceRidgeLine);
    EXPECT_EQ(FlagOf(ridge, surface), LinkMemberSurface);
    EXPECT_EQ(LinkCount(surface, ridge), 1u);
    EXPECT_EQ(LinkCount(ridge, surface), 1u);
    EXPECT_TRUE(Corner(surface, 8, 9));
    EXPECT_TRUE(Corner(surface, 14, 6));
    EXPECT_TRUE(Corner(surface, 4, 15));

    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_EQ(FlagOf(surface, inner), -1);
    EXPECT_EQ(FlagOf(surface, excluded), LinkExcludedSpotLevel);
    EXPECT_FALSE(Corner(surface, 8, 9));
}

// A selected spline stands for the ridge line built on it, as a polyline does: the ridge line joins the
// surface (4, and 3 back).
TEST_F(SurfaceMembers, AddingThroughASplineLinksItsRidgeLine)
{
    const API_Guid spline = CreateSpline({{5, 5}, {10, 6}, {15, 5}});
    const API_Guid onSpline = Ridge({{5, 5, 2}, {15, 5, 3}});
    Link(onSpline, spline, LinkLineGeometry);
    Link(spline, onSpline, LinkChild);
    Run({spline, surface}, &Tervalon::AddPointsToTervaSurface);
    EXPECT_EQ(FlagOf(surface, onSpline), LinkSurfaceRidgeLine);
    EXPECT_EQ(FlagOf(onSpline, surface), LinkMemberSurface);
}

// Through its boundary fill the members join the surface the fill bounds; a volumetrics surface's fill
// stands for that surface only, never for the two surfaces it compares.
TEST_F(SurfaceMembers, AFillStandsForTheSurfaceItBoundsOnly)
{
    const API_Guid spot = Spot(8, 9, 5);
    Run({fill, spot}, &Tervalon::AddPointsToTervaSurface);
    EXPECT_EQ(FlagOf(surface, spot), LinkSurfaceSpotLevel);

    const API_Guid base = Create(corners, Fill({{{-2, -2}, {22, -2}, {22, 22}, {-2, 22}}}));
    const API_Guid volumeFill = Fill({{{0, 0}, {20, 0}, {20, 20}}});
    const API_Guid volumetrics = Create(corners, volumeFill);
    for (const API_Guid& from : {volumetrics, volumeFill}) {
        Link(from, surface, LinkVolumeFirstBase);
        Link(from, base, LinkVolumeSecondBase);
    }
    const API_Guid other = Spot(12, 4, 2);
    Run({volumeFill, other}, &Tervalon::AddPointsToTervaSurface);
    EXPECT_EQ(FlagOf(surface, other), -1);
    EXPECT_EQ(FlagOf(base, other), -1);
    EXPECT_EQ(FlagOf(volumetrics, other), LinkSurfaceSpotLevel);
}

// A spot level the surface computes (its point slope, link 11) or a ridge slope on it (10) is not made a
// member: its link stays and the surface does not take its level.
TEST_F(SurfaceMembers, WhatTheSurfaceComputesIsNotMadeAMember)
{
    const API_Guid pointSlope = Spot(8, 9, 5);
    const API_Guid ridgeSlope = Ridge({{4, 15, 2}, {15, 16, 3}});
    Link(surface, pointSlope, LinkPointSlope);
    Link(surface, ridgeSlope, LinkRidgeSlope);
    Tervalon::slopeServiceCalls.Clear();
    Run({surface, pointSlope, ridgeSlope}, &Tervalon::AddPointsToTervaSurface);
    EXPECT_EQ(FlagOf(surface, pointSlope), LinkPointSlope);
    EXPECT_EQ(FlagOf(surface, ridgeSlope), LinkRidgeSlope);
    EXPECT_FALSE(Corner(surface, 8, 9));
    // The rebuilt surface's slopes follow it.
    EXPECT_EQ(SlopeCalls(), (std::vector<std::string>{"UpdatePointSlope " + APIGuidToString(pointSlope).ToUtf8(),
                                                      "UpdateRidgeSlope " + APIGuidToString(ridgeSlope).ToUtf8()}));
}

// In a teamwork project a surface another member holds: the prompt; "Cancel" links nothing; "Reserve"
// asks for the selection's reservation and links nothing either.
TEST_F(SurfaceMembers, AddingToASurfaceAnotherMemberHoldsAsksFirst)
{
    const API_Guid spot = Spot(8, 9, 5);
    AnotherMemberHolds(surface);
    const std::size_t steps = HostWorld::UndoStepNames().size();
    HostEmu::SetCallLogging(true);
    HostEmu::ClearCallLog();
    for (const short button : {2, 1}) {
        HostUI::AlertAnswer answer;
        answer.button = button;
        answer.text = "reserved by another team member";
        HostUI::QueueAlertAnswer(answer);
        Run({spot, surface}, &Tervalon::AddPointsToTervaSurface);
        EXPECT_EQ(FlagOf(surface, spot), -1);
    }
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    EXPECT_EQ(CallsOf({"ACAPI_TeamworkControl_ReserveElements"}).size(), 1u);
    HostServices::SetOwner(surface, 1);
    Run({spot, surface}, &Tervalon::AddPointsToTervaSurface);
    EXPECT_EQ(FlagOf(surface, spot), LinkSurfaceSpotLevel);
}

// Adding with no surface selected, or with nothing to add to it: the alert says what to select, and
// nothing changes (no undo step).
TEST_F(SurfaceMembers, AddingNeedsASurfaceAndSomethingToAdd)
{
    const std::size_t steps = HostWorld::UndoStepNames().size();
    const SelectionCase cases[] = {
        {{}, "Please select a TervaSurface."},
        {{corners[0]}, "Please select a TervaSurface."},
        {{surface}, "Please select the spot levels or ridge lines to add to the TervaSurface."},
        {{fill}, "Please select the spot levels or ridge lines to add to the TervaSurface."},
    };
    for (const SelectionCase& c : cases) {
        const std::size_t alerts = HostUI::Alerts().size();
        AnswerAlert(DG_INFORMATION, c.text);
        Run(c.selection, &Tervalon::AddPointsToTervaSurface);
        ASSERT_EQ(HostUI::Alerts().size(), alerts + 1) << c.text;
        EXPECT_EQ(HostUI::Alerts().back().smallText, c.text);
        EXPECT_EQ(HostWorld::UndoStepNames().size(), steps) << c.text;
    }
}

// ---- releasing members --------------------------------------------------------------------------------

// The report counts every pair whose exclusion link the host took, a pair without a link before included,
// and is shown when nothing was released.
TEST_F(SurfaceMembers, ReleaseCountsThePairsItExcluded)
{
    const API_Guid second = Create(corners, Fill({{{-2, -2}, {22, -2}, {22, 22}, {-2, 22}}}));
    const API_Guid spot = Spot(8, 9, 5);
    API_Guid line{};
    const API_Guid ridge = Ridge({{4, 15, 2}, {15, 16, 3}}, 1, &line);
    for (const API_Guid& s : {surface, second}) {
        Link(s, spot, LinkSurfaceSpotLevel);
        Link(spot, s, LinkMemberSurface);
        Link(s, ridge, LinkSurfaceRidgeLine);
        Link(ridge, s, LinkMemberSurface);
    }
    Release({corners[0], spot, line, surface, second}, "6 elements removed from 2 TervaSurfaces.");
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Release from TervaSurface");
    for (const API_Guid& s : {surface, second}) {
        EXPECT_EQ(FlagOf(s, spot), LinkExcludedSpotLevel);
        EXPECT_EQ(FlagOf(s, ridge), LinkExcludedRidgeLine);
        EXPECT_EQ(FlagOf(s, corners[0]), LinkExcludedSpotLevel);
        // The element's own link to the surface stays; the rebuild leaves the element out.
        EXPECT_EQ(FlagOf(spot, s), LinkMemberSurface);
        EXPECT_FALSE(Corner(s, 0, 0));
    }

    Release({}, "0 elements removed from 0 TervaSurfaces.");

    const API_Guid stranger = Spot(40, 40, 1);
    Release({stranger, surface}, "1 element removed from 1 TervaSurface.");
    EXPECT_EQ(FlagOf(surface, stranger), LinkExcludedSpotLevel);
}

// A spline stands for no ridge line in a release (a polyline does); the fill stands for its surface. After
// a load the add-on's elements are locked: the release works all the same, without a reservation prompt.
TEST_F(SurfaceMembers, ReleaseThroughPolylinesAndFillsOfALoadedProject)
{
    API_Guid polyline{};
    const API_Guid onPolyline = Ridge({{4, 15, 2}, {15, 16, 3}}, 1, &polyline);
    const API_Guid spline = CreateSpline({{5, 5}, {10, 6}, {15, 5}});
    const API_Guid onSpline = Ridge({{5, 5, 2}, {15, 5, 3}});
    Link(onSpline, spline, LinkLineGeometry);
    Link(spline, onSpline, LinkChild);
    for (const API_Guid& r : {onPolyline, onSpline}) {
        Link(surface, r, LinkSurfaceRidgeLine);
        Link(r, surface, LinkMemberSurface);
    }
    LockAll();
    ASSERT_TRUE(Element(surface).header.lockId > 0);
    Release({polyline, spline, fill}, "1 element removed from 1 TervaSurface.");
    EXPECT_EQ(FlagOf(surface, onPolyline), LinkExcludedRidgeLine);
    EXPECT_EQ(FlagOf(surface, onSpline), LinkSurfaceRidgeLine);
}

// A spot level the surface computes (its point slope) is not released: its link stays. The rebuilt
// surface's slopes follow it.
TEST_F(SurfaceMembers, ReleaseLeavesWhatTheSurfaceComputes)
{
    const API_Guid pointSlope = Spot(8, 9, 5);
    Link(surface, pointSlope, LinkPointSlope);
    Tervalon::slopeServiceCalls.Clear();
    Release({pointSlope, corners[0], surface}, "1 element removed from 1 TervaSurface.");
    EXPECT_EQ(FlagOf(surface, pointSlope), LinkPointSlope);
    EXPECT_EQ(SlopeCalls(), (std::vector<std::string>{"UpdatePointSlope " + APIGuidToString(pointSlope).ToUtf8()}));
}

// In a teamwork project, the release of a surface another member holds asks for the reservation first.
TEST_F(SurfaceMembers, ReleasingFromASurfaceAnotherMemberHoldsAsksFirst)
{
    AnotherMemberHolds(surface);
    HostUI::AlertAnswer cancel;
    cancel.button = 2;
    cancel.text = "reserved by other team members";
    HostUI::QueueAlertAnswer(cancel);
    Run({corners[0], surface}, &Tervalon::ReleaseFromTervaSurface);
    EXPECT_EQ(FlagOf(surface, corners[0]), LinkSurfaceSpotLevel);
    EXPECT_EQ(HostUI::Alerts().size(), 1u);
}

// ---- changing members ---------------------------------------------------------------------------------

// The change of members selects the members (spot levels, ridge lines through their 2D lines) and opens
// the palette in its change mode beside the mouse; a deselected member is excluded, a newly selected spot
// level becomes a member, and the surface is rebuilt, all in one undo step. After a load (locked elements)
// it finds the surface all the same.
TEST_F(SurfaceMembers, TheChangeOfMembersLinksAndExcludesWhatTheUserChose)
{
    API_Guid line{};
    const API_Guid ridge = Ridge({{4, 15, 2}, {15, 16, 3}}, 1, &line);
    Link(surface, ridge, LinkSurfaceRidgeLine);
    Link(ridge, surface, LinkMemberSurface);
    const API_Guid newcomer = Spot(8, 9, 5);
    LockAll();
    HostUI::SetMousePosition(100, 200);
    Run({surface}, &Tervalon::ChangeLinksForTervaSurface);
    ASSERT_TRUE(PaletteOpen());
    EXPECT_EQ(addOn->petPalette.mode, PetPaletteChangeLinks);
    HostUI::ItemState close, reject;
    HostUI::GetItemState(HostUI::FindWindow(TervaSurfacePetPalette::ResourceId), TervaSurfacePetPalette::CloseItem, &close);
    HostUI::GetItemState(HostUI::FindWindow(TervaSurfacePetPalette::ResourceId), TervaSurfacePetPalette::RejectAllItem, &reject);
    EXPECT_TRUE(close.visible);
    EXPECT_FALSE(reject.visible);
    std::vector<API_Guid> expected = corners;
    expected.push_back(line);
    EXPECT_EQ(HostServices::Selection(), expected);

    // The ridge line's polyline and a corner left out, the newcomer taken in.
    HostServices::UserSelect({corners[1], corners[2], corners[3], newcomer});
    const std::size_t steps = HostWorld::UndoStepNames().size();
    Confirm();
    EXPECT_FALSE(PaletteOpen());
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps + 1);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Change links for TervaSurface");
    EXPECT_EQ(FlagOf(surface, ridge), LinkExcludedRidgeLine);
    EXPECT_EQ(FlagOf(surface, corners[0]), LinkExcludedSpotLevel);
    EXPECT_EQ(FlagOf(surface, newcomer), LinkSurfaceSpotLevel);
    EXPECT_EQ(FlagOf(newcomer, surface), LinkMemberSurface);
    EXPECT_TRUE(Corner(surface, 8, 9));
    EXPECT_FALSE(Corner(surface, 0, 0));
    EXPECT_FALSE(Corner(surface, 4, 15));
    EXPECT_TRUE(Element(surface).header.lockId > 0);

    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_EQ(FlagOf(surface, ridge), LinkSurfaceRidgeLine);
    EXPECT_EQ(FlagOf(surface, newcomer), -1);
    EXPECT_TRUE(Corner(surface, 0, 0));
}

// The members the user adds are linked in the order of the selection, each once: a ridge line where the
// first of its 2D lines stands in it.
TEST_F(SurfaceMembers, AddedMembersAreLinkedInTheOrderOfTheSelection)
{
    API_Guid line{};
    const API_Guid ridge = Ridge({{4, 15, 2}, {15, 16, 3}}, 1, &line);
    const API_Guid other = CreatePolyline({{4, 15}, {15, 16}}, 1);
    Link(other, ridge, LinkChild);
    const API_Guid a = Spot(8, 9, 5), b = Spot(2, 8, 4);
    Run({surface}, &Tervalon::ChangeLinksForTervaSurface);
    ASSERT_TRUE(PaletteOpen());
    HostServices::UserSelect({corners[0], corners[1], corners[2], corners[3], b, line, a, other});
    Confirm();
    std::vector<API_Guid> added;
    for (const auto& [target, flag] : SurfaceElements::LinksOf(surface))
        if (target == a || target == b || target == ridge) added.push_back(target);
    EXPECT_EQ(added, (std::vector<API_Guid>{b, ridge, a}));
}

// An excluded spot level is not proposed; an excluded ridge line and a point slope are, and confirmed as
// they are they stay out of the triangles with their links unchanged, at this and at the next rebuild.
TEST_F(SurfaceMembers, ExcludedElementsConfirmedUnchangedStayOut)
{
    const API_Guid excludedSpot = Spot(14, 6, 1.5);
    Link(surface, excludedSpot, LinkExcludedSpotLevel);
    API_Guid line{};
    const API_Guid excludedRidge = Ridge({{4, 15, 2}, {15, 16, 3}}, 1, &line);
    Link(surface, excludedRidge, LinkExcludedRidgeLine);
    const API_Guid pointSlope = Spot(8, 9, 5);
    Link(surface, pointSlope, LinkPointSlope);
    Run({surface}, &Tervalon::ChangeLinksForTervaSurface);
    std::vector<API_Guid> expected = corners;
    expected.push_back(line);
    expected.push_back(pointSlope);
    std::vector<API_Guid> selection = HostServices::Selection();
    std::sort(selection.begin(), selection.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(selection, expected);
    Confirm();
    EXPECT_EQ(FlagOf(surface, excludedRidge), LinkExcludedRidgeLine);
    EXPECT_EQ(FlagOf(surface, pointSlope), LinkPointSlope);
    EXPECT_EQ(FlagOf(surface, excludedSpot), LinkExcludedSpotLevel);
    for (const auto& [x, y] : {std::pair{4.0, 15.0}, std::pair{8.0, 9.0}, std::pair{14.0, 6.0}}) EXPECT_FALSE(Corner(surface, x, y));
    EXPECT_EQ(Triangles(surface).size(), 2u);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Update", [&] {
                  addOn->UpdateTervaSurface(surface);
                  return NoError;
              }),
              NoError);
    EXPECT_FALSE(PaletteOpen());
    EXPECT_EQ(Triangles(surface).size(), 2u);

    // The point slope left out of the selection stays the surface's point slope.
    Run({surface}, &Tervalon::ChangeLinksForTervaSurface);
    HostServices::UserSelect(corners);
    Confirm();
    EXPECT_EQ(FlagOf(surface, pointSlope), LinkPointSlope);
    EXPECT_EQ(FlagOf(surface, excludedRidge), LinkExcludedRidgeLine);
}

// The boundary and holes are rewritten only from a fill that bounds the surface; another fill selected with
// it is not taken for its boundary. With the fill selected they are rewritten from it.
TEST_F(SurfaceMembers, OnlyTheSurfacesOwnFillRewritesItsBoundary)
{
    const API_Guid stray = Fill({{{2, 2}, {6, 2}, {6, 6}}});
    const std::vector<double> boundary = Values(surface, "pArrayPolyPoints");
    Run({surface, stray}, &Tervalon::ChangeLinksForTervaSurface);
    EXPECT_TRUE(IsNullGuid(addOn->petPalette.boundaryGuid));
    Confirm();
    EXPECT_EQ(Values(surface, "pArrayPolyPoints"), boundary);

    // The fill edited behind the surface's back (no rebuild), then the change of members with the fill.
    ASSERT_EQ(ACAPI_CallUndoableCommand("Edit", [&] {
                  API_ElementMemo memo{};
                  ACAPI_Element_GetMemo(fill, &memo, APIMemoMask_Polygon);
                  (*memo.coords)[3] = API_Coord{25, 21};
                  API_Element e = Element(fill);
                  API_Element mask;
                  ACAPI_ELEMENT_MASK_CLEAR(mask);
                  const bool ok = RARUrud::ForceChangeElem(&e, &mask, &memo, APIMemoMask_Polygon);
                  ACAPI_DisposeElemMemoHdls(&memo);
                  return ok ? NoError : APIERR_GENERAL;
              }),
              NoError);
    Run({fill}, &Tervalon::ChangeLinksForTervaSurface);
    EXPECT_EQ(addOn->petPalette.boundaryGuid, fill);
    Confirm();
    const API_Coord at = Element(surface).object.pos;
    EXPECT_EQ(Values(surface, "pArrayPolyPoints")[4], 25 - at.x);
}

// A confirmation that leaves fewer than three members changes the links and keeps the geometry.
TEST_F(SurfaceMembers, FewerThanThreeMembersKeepTheGeometry)
{
    const std::vector<double> triangles = Values(surface, "pArrayTriangles");
    Run({surface}, &Tervalon::ChangeLinksForTervaSurface);
    HostServices::UserSelect({corners[0], corners[1]});
    Confirm();
    EXPECT_EQ(FlagOf(surface, corners[2]), LinkExcludedSpotLevel);
    EXPECT_EQ(Values(surface, "pArrayTriangles"), triangles);
}

// The palette does not open without exactly one ordinary surface: the alerts say what to select. A
// selected surface counts each time it comes, a fill's surface only when not counted yet: a fill selected
// before its own surface counts two, the surface selected before its fill once.
TEST_F(SurfaceMembers, TheChangeOfMembersNeedsOneOrdinarySurface)
{
    const API_Guid second = Create(corners, Fill({{{-2, -2}, {22, -2}, {22, 22}, {-2, 22}}}));
    const API_Guid base = Create(corners, Fill({{{-3, -3}, {23, -3}, {23, 23}, {-3, 23}}}));
    const API_Guid volumetrics = Create(corners, Fill({{{0, 0}, {20, 0}, {20, 20}}}));
    Link(volumetrics, surface, LinkVolumeFirstBase);
    Link(volumetrics, base, LinkVolumeSecondBase);
    const SelectionCase cases[] = {
        {{}, "Please select a TervaSurface."},
        {{corners[0]}, "Please select a TervaSurface."},
        {{surface, second}, "Please only select one TervaSurface."},
        {{surface, Element(second).header.guid == second ? addOn->GetFillGuidForTervaSurface(second) : second},
         "Please only select one TervaSurface."},
        {{volumetrics}, "Please select a TervaSurface."},
        {{fill, surface}, "Please only select one TervaSurface."},
    };
    for (const SelectionCase& c : cases) {
        AnswerAlert(DG_INFORMATION, c.text);
        Run(c.selection, &Tervalon::ChangeLinksForTervaSurface);
        EXPECT_FALSE(PaletteOpen());
        EXPECT_EQ(HostUI::Alerts().back().smallText, c.text);
    }
    const std::size_t alerts = HostUI::Alerts().size();
    Run({surface, fill}, &Tervalon::ChangeLinksForTervaSurface);
    EXPECT_TRUE(PaletteOpen());
    EXPECT_EQ(addOn->petPalette.boundaryGuid, fill);
    EXPECT_EQ(HostUI::Alerts().size(), alerts);
}

// After a confirmation the slopes on the surface follow it; a ridge slope on the surface left out of the
// selection keeps its link (the surface computes it: it is not excluded).
TEST_F(SurfaceMembers, SlopesFollowTheChangeOfMembers)
{
    const API_Guid ridgeSlope = Ridge({{5, 5, 1}, {10, 6, 1}});
    Link(surface, ridgeSlope, LinkRidgeSlope);
    Run({surface}, &Tervalon::ChangeLinksForTervaSurface);
    HostServices::UserSelect(corners);
    Tervalon::slopeServiceCalls.Clear();
    Confirm();
    EXPECT_EQ(FlagOf(surface, ridgeSlope), LinkRidgeSlope);
    EXPECT_EQ(SlopeCalls(), (std::vector<std::string>{"UpdateRidgeSlope " + APIGuidToString(ridgeSlope).ToUtf8()}));
}
