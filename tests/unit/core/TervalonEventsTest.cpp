// The element event handler: user edits arrive as notification batches and reach every element tied to
// what changed, in the same undo step; undo batches change nothing; deleted lines and fills take what
// hangs on them; protected edits are reverted.
#include <algorithm>

#include "EngineFixture.hpp"
#include "SurfaceBuilders.hpp"

using namespace CoreTest;

namespace {

class Events : public EngineFixture {
protected:
    // A ridge object on the line through the spot levels, the line observed.
    static API_Guid ObservedRidge(const API_Guid& line, const std::vector<API_Guid>& spots)
    {
        const API_Guid ridge = Ridge(line, spots);
        ACAPI_Element_AttachObserver(line, 0);
        return ridge;
    }
    static void Member(const API_Guid& element, const API_Guid& surface)
    {
        ASSERT_EQ(ACAPI_CallUndoableCommand("Member", [&] { return LinkElements(element, surface, LinkMemberSurface); }), NoError);
    }
    // The user moves polyline vertices (same count or not), as a stretch or a vertex edit does.
    static GSErrCode EditVertices(const API_Guid& line, const std::vector<API_Coord>& points)
    {
        API_Element e = Element(line);
        e.polyLine.poly.nCoords = static_cast<Int32>(points.size());
        API_Element mask;
        ACAPI_ELEMENT_MASK_SET(mask, API_PolyLineType, poly);
        API_ElementMemo memo = PolylineMemo(points);
        const GSErrCode err = HostServices::UserEditShape(line, e, mask, &memo, APIMemoMask_Polygon);
        ACAPI_DisposeElemMemoHdls(&memo);
        return err;
    }
    static std::vector<API_Coord> Vertices(const API_Guid& line)
    {
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetMemo(line, &memo, APIMemoMask_Polygon), NoError);
        std::vector<API_Coord> out;
        const Int32 n = Element(line).polyLine.poly.nCoords;
        for (Int32 k = 1; k <= n; ++k) out.push_back((*memo.coords)[k]);
        ACAPI_DisposeElemMemoHdls(&memo);
        return out;
    }
    static API_Guid Fill(double x0, double y0, double x1, double y1)
    {
        return TestSupport::MakeFill({{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}});
    }
    static API_Guid Surface(const std::vector<API_Guid>& members, const API_Guid& fill)
    {
        const API_Guid surface = TestSupport::MakeSurface(members, fill);
        HostServices::DrainEventLoop();
        return surface;
    }
    // Whether the surface's stored triangles have a corner at (x, y).
    static bool HasCorner(const API_Guid& surface, double x, double y)
    {
        for (const Geometry::Triangle3D& t : TestSupport::SurfaceTriangles(surface))
            for (int k = 0; k < 3; ++k)
                if (std::fabs(t[k].x - x) < 1e-9 && std::fabs(t[k].y - y) < 1e-9) return true;
        return false;
    }
    // A teamwork project of the user (member 1), who holds `mine`, and member 2, who has reserved
    // `theirs`; the alert of a reverted edit is answered with `button`.
    static void AnotherMemberHolds(const API_Guid& mine, const API_Guid& theirs, short button)
    {
        HostServices::SetTeamwork(true, 1);
        HostServices::AddMember(1, "One", "one");
        HostServices::AddMember(2, "Two", "two");
        HostServices::SetOwner(mine, 1);
        HostServices::SetOwner(theirs, 0);
        HostServices::MemberReserves(2, {theirs});
        HostServices::DrainEventLoop();
        HostUI::AlertAnswer answer;
        answer.button = button;
        answer.type = -1;
        HostUI::QueueAlertAnswer(answer);
    }
    static bool SameVertices(const std::vector<API_Coord>& a, const std::vector<API_Coord>& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const API_Coord& p, const API_Coord& q) {
                   return std::fabs(p.x - q.x) < 1e-9 && std::fabs(p.y - q.y) < 1e-9;
               });
    }
};

}  // namespace

// A drag reaches the dependants in the same undo step; the undo batch that follows changes nothing of
// its own, the undo restores everything, the redo brings the edit back.
TEST_F(Events, AnEditReachesItsDependantsAndItsUndoIsLeftToTheHost)
{
    const API_Guid a = Spot(0, 0, 10), b = Spot(30, 40, 9);
    Depend(b, ConnectionData::ConnRadialGradient, {a}, 2.0);
    const std::size_t steps = HostWorld::UndoStepNames().size();
    ASSERT_EQ(HostServices::UserMove({a}, 20, 0), NoError);
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps + 1);
    // 10 - 2 % of the distance from (20, 0) to (30, 40).
    EXPECT_NEAR(Level(b), 10.0 - 0.02 * std::hypot(10.0, 40.0), 1e-9);

    const auto writes = CallsDuring("ACAPI_Element_", [&] { ASSERT_EQ(HostServices::UserUndo(), NoError); });
    for (const std::string& call : writes)
        EXPECT_TRUE(call.rfind("ACAPI_Element_Get", 0) == 0) << call;  // reads at most
    EXPECT_NEAR(Level(b), 9.0, 1e-9);
    EXPECT_NEAR(Element(a).object.pos.x, 0.0, 1e-9);
    ASSERT_EQ(HostServices::UserRedo(), NoError);
    EXPECT_NEAR(Level(b), 10.0 - 0.02 * std::hypot(10.0, 40.0), 1e-9);
}

// A pasted spot level and one copied by a drag are observed from then on: their own later edits reach
// what comes to depend on them.
TEST_F(Events, PastedAndCopiedSpotLevelsAreObserved)
{
    const API_Guid s = Spot(0, 0, 10);
    HostWorld::Clipboard* clipboard = HostWorld::UserCopy({s});
    ASSERT_NE(clipboard, nullptr);
    std::vector<API_Guid> pasted, copied;
    ASSERT_EQ(HostServices::UserPaste(*clipboard, 20, 0, false, &pasted), NoError);
    HostWorld::FreeClipboard(clipboard);
    ASSERT_EQ(HostServices::UserDragCopy({s}, 40, 0, 0, &copied), NoError);
    ASSERT_EQ(pasted.size(), 1u);
    ASSERT_EQ(copied.size(), 1u);
    for (const API_Guid& parent : {pasted[0], copied[0]}) {
        SCOPED_TRACE(G(parent));
        const API_Guid child = Spot(Element(parent).object.pos.x + 10, 0, 0);
        Depend(child, ConnectionData::ConnRadialGradient, {parent}, 10.0);
        ASSERT_EQ(HostServices::UserElevate({parent}, 1.0), NoError);
        EXPECT_NEAR(Level(child), 10.0, 1e-9);  // 11 - 10 % of 10 m
    }
}

// A spot level on a vertex of a ridge line's polyline drags the vertex, the ridge line is recomputed and
// the surface of both is rebuilt in the same undo step.
TEST_F(Events, ADraggedSpotLevelTakesItsLineRidgeLineAndSurface)
{
    const API_Guid s1 = Spot(0, 0, 1), s2 = Spot(5, 0, 2), s3 = Spot(10, 0, 3);
    const API_Guid line = CreatePolyline({{0, 0}, {5, 0}, {10, 0}});
    const API_Guid ridge = ObservedRidge(line, {s1, s2, s3});
    Update({s1, s2, s3});
    const API_Guid surface = Surface({s1, s2, s3, ridge, Spot(5, 5, 4), Spot(5, -5, 0)}, Fill(-1, -6, 11, 6));
    ASSERT_TRUE(HasCorner(surface, 5, 0));
    const std::size_t steps = HostWorld::UndoStepNames().size();

    ASSERT_EQ(HostServices::UserMove({s2}, 1, 0), NoError);
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps + 1);
    EXPECT_TRUE(SameVertices(Vertices(line), {{0, 0}, {6, 0}, {10, 0}}));
    EXPECT_NEAR(Number(ridge, "pCoordinates", 1, 0), 6.0, 1e-9);
    EXPECT_NEAR(Number(ridge, "pCoordinates", 1, 2), 2.0, 1e-9);
    EXPECT_TRUE(HasCorner(surface, 6, 0));
    EXPECT_FALSE(HasCorner(surface, 5, 0));
    EXPECT_EQ(HostUI::FindWindow(TervaSurfacePetPalette::ResourceId), 0);  // nothing new to propose
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_TRUE(HasCorner(surface, 5, 0));
}

// A dragged ridge object drags no vertex of its line: its line and spot levels stay, and its vertices,
// derived from them, are the same points seen from its new place.
TEST_F(Events, ADraggedRidgeObjectStaysOnItsLine)
{
    const API_Guid s1 = Spot(0, 0, 1), s2 = Spot(10, 0, 2);
    const API_Guid line = CreatePolyline({{0, 0}, {10, 0}});
    const API_Guid ridge = ObservedRidge(line, {s1, s2});
    Update({s1, s2});
    ASSERT_EQ(HostServices::UserMove({ridge}, 5, 0), NoError);
    EXPECT_TRUE(SameVertices(Vertices(line), {{0, 0}, {10, 0}}));
    EXPECT_NEAR(Element(s1).object.pos.x, 0.0, 1e-9);
    EXPECT_NEAR(Number(ridge, "pCoordinates", 0, 0), -5.0, 1e-9);
    EXPECT_NEAR(Number(ridge, "pCoordinates", 0, 2), 1.0, 1e-9);
    EXPECT_NEAR(Number(ridge, "pCoordinates", 1, 0), 5.0, 1e-9);
    EXPECT_NEAR(Number(ridge, "pCoordinates", 1, 2), 2.0, 1e-9);
}

// A vertex added to a ridge line's polyline stays while every spot level still stands on a vertex; an
// edit that leaves one off every vertex is taken back. The ridge line is recomputed either way.
TEST_F(Events, AVertexCountChangeIsKeptOnlyWithEverySpotLevelOnAVertex)
{
    const API_Guid s1 = Spot(0, 0, 1), s2 = Spot(10, 0, 2);
    const API_Guid line = CreatePolyline({{0, 0}, {10, 0}});
    const API_Guid ridge = ObservedRidge(line, {s1, s2});

    ASSERT_EQ(EditVertices(line, {{0, 0}, {5, 5}, {10, 0}}), NoError);
    EXPECT_TRUE(SameVertices(Vertices(line), {{0, 0}, {5, 5}, {10, 0}}));
    EXPECT_EQ(Rows(ridge, "pCoordinates"), 3);
    EXPECT_NEAR(Number(ridge, "pCoordinates", 1, 2), 1.5, 1e-9);

    ASSERT_EQ(EditVertices(line, {{0, 0}, {5, 5}}), NoError);
    EXPECT_TRUE(SameVertices(Vertices(line), {{0, 0}, {5, 5}, {10, 0}}));
    EXPECT_EQ(Element(line).polyLine.poly.nCoords, 3);
    EXPECT_EQ(Rows(ridge, "pCoordinates"), 3);
}

// The spot levels placed along a path point their parent arrows at its ends: an edit that moves the
// path's end from (10, 0) to (12, 3) turns their arrows to [0, 12; 0, 3] and leaves them where they stand.
TEST_F(Events, AnEditedPathTurnsTheArrowsOfItsSpotLevels)
{
    const API_Guid line = CreatePolyline({{0, 0}, {10, 0}});
    ACAPI_Element_AttachObserver(line, 0);
    const API_Guid along = Spot(5, 0, 1);
    Link(line, along, LinkSlopeSpot);

    ASSERT_EQ(EditVertices(line, {{0, 0}, {12, 3}}), NoError);
    EXPECT_DOUBLE_EQ(Number(along, "nParent"), 2.0);
    EXPECT_DOUBLE_EQ(Number(along, "ParentXYZ", 0, 0), 0.0);
    EXPECT_DOUBLE_EQ(Number(along, "ParentXYZ", 0, 1), 12.0);
    EXPECT_DOUBLE_EQ(Number(along, "ParentXYZ", 1, 0), 0.0);
    EXPECT_DOUBLE_EQ(Number(along, "ParentXYZ", 1, 1), 3.0);
    EXPECT_NEAR(Element(along).object.pos.x, 5.0, 1e-9);
    EXPECT_NEAR(Element(along).object.pos.y, 0.0, 1e-9);
}

// A deleted ridge-line polyline takes its ridge object, and the surface it was a member of is rebuilt
// without it; an edited boundary fill rebuilds its surface with the fill's segmentation distance; a
// deleted boundary fill takes its surface.
TEST_F(Events, DeletedLinesAndFillsTakeWhatHangsOnThem)
{
    const API_Guid s1 = Spot(0, 0, 1), s2 = Spot(10, 0, 2);
    const API_Guid line = CreatePolyline({{0, 0}, {5, 3}, {10, 0}});
    const API_Guid ridge = ObservedRidge(line, {s1, s2});
    Update({s1, s2});
    const API_Guid fill = Fill(-1, -6, 11, 6);
    const API_Guid surface = Surface({s1, s2, ridge, Spot(5, -5, 0)}, fill);
    ASSERT_TRUE(HasCorner(surface, 5, 3));
    ASSERT_EQ(HostServices::UserDelete({line}), NoError);
    EXPECT_FALSE(Exists(ridge));
    EXPECT_TRUE(Exists(s1));
    EXPECT_FALSE(HasCorner(surface, 5, 3));
    EXPECT_TRUE(HasCorner(surface, 0, 0));

    // An edited fill rebuilds its surface and gives it the fill's segmentation distance.
    PolyLineData data;
    data.arcSegmentationDistance = 0.5;
    ASSERT_EQ(ACAPI_CallUndoableCommand("Data", [&] { return CDataStorage::SaveToElement(fill, 2, data) ? NoError : APIERR_GENERAL; }),
              NoError);
    const double before = Number(surface, "pArrayPolyPoints", 0, 0);
    ASSERT_EQ(HostServices::UserMove({fill}, 1, 0), NoError);
    EXPECT_DOUBLE_EQ(Number(surface, "pArrayPolyPoints", 0, 0), before + 1);
    EXPECT_DOUBLE_EQ(Number(surface, "arcSegmDist"), 0.5);

    ASSERT_EQ(HostServices::UserDelete({fill}), NoError);
    EXPECT_FALSE(Exists(surface));
}

// A library part swapped in the settings of a spot level is swapped back, without an alert, and the spot
// level keeps its links.
TEST_F(Events, ALibraryPartSwapIsUndone)
{
    const API_Guid a = Spot(0, 0, 10), b = Spot(10, 0, 9);
    Depend(b, ConnectionData::ConnRadialGradient, {a}, 10.0);
    API_Element e = Element(b);
    const Int32 spotPart = e.object.libInd;
    e.object.libInd = HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeFallLine]);
    API_Element mask;
    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, libInd);
    ASSERT_EQ(HostServices::UserChangeSettings(b, e, mask), NoError);
    EXPECT_EQ(Element(b).object.libInd, spotPart);
    EXPECT_TRUE(HostUI::Alerts().empty());
    EXPECT_EQ(Targets(b), (std::vector<API_Guid>{a}));
    EXPECT_EQ(Targets(a), (std::vector<API_Guid>{b}));
}

// In a teamwork project, a drag of a spot level whose dependant another member holds is taken back; the
// alert offers to reserve the dependant, and the links stay with their flags.
TEST_F(Events, ATeamworkEditTouchingAnotherMembersElementsIsTakenBack)
{
    const API_Guid a = Spot(0, 0, 10), b = Spot(10, 0, 9);
    Depend(b, ConnectionData::ConnRadialGradient, {a}, 10.0);
    AnotherMemberHolds(a, b, 2);

    // "Reserve" asks for the one element another member holds.
    EXPECT_EQ(CallsDuring("ACAPI_TeamworkControl_ReserveElements",
                          [&] { ASSERT_EQ(HostServices::UserMove({a}, 5, 0), NoError); }),
              (std::vector<std::string>{"ACAPI_TeamworkControl_ReserveElements 1"}));
    EXPECT_NEAR(Element(a).object.pos.x, 0.0, 1e-9);
    EXPECT_NEAR(Level(b), 9.0, 1e-9);
    ASSERT_EQ(HostUI::Alerts().size(), 1u);
    const HostUI::AlertRecord& alert = HostUI::Alerts()[0];
    EXPECT_EQ(alert.title, "Tervalon");
    EXPECT_EQ(alert.largeText, "");
    EXPECT_EQ(alert.smallText,
              "We must undo this edit due to other elements that are linked to this element, and aren't editable. "
              "Please reserve those elements to proceed with the edit.");
    EXPECT_EQ(alert.button1, "");
    EXPECT_EQ(alert.button2, "Reserve");
    EXPECT_EQ(alert.button3, "OK");
    GSFlags flag = -1;
    EXPECT_EQ(ACAPI_Element_GetLinkFlags(a, b, &flag), NoError);
    EXPECT_EQ(flag, LinkChild);
    EXPECT_EQ(ACAPI_Element_GetLinkFlags(b, a, &flag), NoError);
    EXPECT_EQ(flag, LinkParent);
}

// In a teamwork project, a settings change of a spot level whose dependant another member holds is taken
// back whole: the level and the plan position return, and the alert speaks of a change.
TEST_F(Events, ATeamworkSettingsChangeTouchingAnotherMembersElementsIsTakenBack)
{
    const API_Guid a = Spot(0, 0, 10), b = Spot(10, 0, 9);
    Depend(b, ConnectionData::ConnRadialGradient, {a}, 10.0);
    AnotherMemberHolds(a, b, 3);

    API_Element e = Element(a);
    e.object.level = 5.0;
    e.object.pos = API_Coord{3, 4};
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, level);
    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, pos);
    ASSERT_EQ(HostServices::UserChangeSettings(a, e, mask), NoError);
    EXPECT_NEAR(Level(a), 10.0, 1e-9);
    EXPECT_NEAR(Element(a).object.pos.x, 0.0, 1e-9);
    EXPECT_NEAR(Element(a).object.pos.y, 0.0, 1e-9);
    EXPECT_NEAR(Level(b), 9.0, 1e-9);
    ASSERT_EQ(HostUI::Alerts().size(), 1u);
    EXPECT_EQ(HostUI::Alerts()[0].smallText,
              "We must undo this change due to other elements that are linked to this element, and aren't editable. "
              "Please reserve those elements to proceed with the change.");
}

// Whatever window is in front, the batch end works in the floor plan and leaves that window in front: a
// section, elevation or interior elevation gives way to the floor-plan window and comes back; any other
// window keeps the front and only the floor-plan database is made current; the floor plan needs nothing.
TEST_F(Events, TheFloorPlanIsUsedWhateverWindowIsInFront)
{
    struct Case {
        API_DatabaseTypeID window;
        std::vector<std::string> switches;
    };
    const std::vector<Case> cases = {
        {APIWind_FloorPlanID, {}},
        {APIWind_SectionID, {"ACAPI_Automate CHWD", "ACAPI_Automate CHWD"}},
        {APIWind_ElevationID, {"ACAPI_Automate CHWD", "ACAPI_Automate CHWD"}},
        {APIWind_InteriorElevationID, {"ACAPI_Automate CHWD", "ACAPI_Automate CHWD"}},
        {APIWind_3DModelID, {"ACAPI_Database CDAT", "ACAPI_Automate CHWD"}},
    };
    const API_Guid a = Spot(0, 0, 10), b = Spot(10, 0, 9);
    Depend(b, ConnectionData::ConnRadialGradient, {a}, 10.0);
    API_Guid cut{};
    ASSERT_EQ(ACAPI_CallUndoableCommand("Cut", [&]() -> GSErrCode {
                  API_Element c;
                  c.header.typeID = API_CutPlaneID;
                  c.header.layer = 1;
                  const GSErrCode err = ACAPI_Element_Create(&c, nullptr);
                  cut = c.header.guid;
                  return err;
              }),
              NoError);
    double level = 10.0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.window);
        const bool cutView = k.window == APIWind_SectionID || k.window == APIWind_ElevationID ||
                             k.window == APIWind_InteriorElevationID;
        HostWorld::SetCurrentWindow(k.window, cutView ? cut : APINULLGuid);
        const auto calls = CallsDuring("ACAPI_", [&] { ASSERT_EQ(HostServices::UserElevate({a}, 1.0), NoError); });
        // The switches of the batch end, which reads the window first.
        std::vector<std::string> switches;
        for (auto call = std::find(calls.begin(), calls.end(), "ACAPI_Database GWIN"); call != calls.end(); ++call)
            if (*call == "ACAPI_Automate CHWD" || *call == "ACAPI_Database CDAT") switches.push_back(*call);
        EXPECT_EQ(switches, k.switches);
        EXPECT_EQ(HostWorld::CurrentWindowType(), k.window);
        EXPECT_EQ(HostWorld::CurrentDatabaseType(), k.window);
        level += 1.0;
        EXPECT_NEAR(Level(b), level - 1.0, 1e-9);
        HostWorld::SetCurrentWindow(APIWind_FloorPlanID);
    }
}

// In a teamwork project, an edit of a ridge line's polyline whose spot levels another member holds is
// taken back, as an edit of the spot level itself would be: the line and its spot levels stay together.
TEST_F(Events, ATeamworkEditOfALineWithAnotherMembersSpotLevelsIsTakenBack)
{
    const API_Guid s1 = Spot(0, 0, 1), s2 = Spot(10, 0, 2);
    const API_Guid line = CreatePolyline({{0, 0}, {10, 0}});
    const API_Guid ridge = ObservedRidge(line, {s1, s2});
    HostServices::SetTeamwork(true, 1);
    HostServices::AddMember(1, "One", "one");
    HostServices::AddMember(2, "Two", "two");
    for (const API_Guid& g : {s1, line, ridge}) HostServices::SetOwner(g, 1);
    HostServices::SetOwner(s2, 2);
    HostUI::AlertAnswer answer;
    answer.button = 3;
    answer.text = "We must undo this edit";
    HostUI::QueueAlertAnswer(answer);

    ASSERT_EQ(EditVertices(line, {{0, 0}, {12, 3}}), NoError);
    EXPECT_TRUE(SameVertices(Vertices(line), {{0, 0}, {10, 0}}));
    EXPECT_NEAR(Element(s2).object.pos.x, 10.0, 1e-9);
    EXPECT_EQ(HostUI::Alerts().size(), 1u);
    EXPECT_EQ(Targets(line), (std::vector<API_Guid>{ridge, s1, s2}));
}
