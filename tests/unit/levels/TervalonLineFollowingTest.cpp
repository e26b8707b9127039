// Spot levels and their 2D lines following each other, and the arrows of spot levels along a path.
#include "RidgeFixture.hpp"

using namespace LevelsTest;

namespace {

class LineFollowing : public RidgeFixture {
protected:
    static void ExpectVertices(const API_Guid& line, const std::vector<API_Coord>& expected)
    {
        const std::vector<API_Coord> actual = Vertices(line);
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << "vertex " << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << "vertex " << i;
        }
    }
    static void ExpectAt(const API_Guid& spot, double x, double y)
    {
        const API_Element e = Element(spot);
        EXPECT_NEAR(e.object.pos.x, x, 1e-9);
        EXPECT_NEAR(e.object.pos.y, y, 1e-9);
    }
};

}  // namespace

// A spot level on the shared vertex of two lines moves by (1, 0): both lines move that vertex, the other
// vertices stay; both ends of a closed line on it move. The lines are locked on a locked layer, as the
// add-on keeps them.
TEST_F(LineFollowing, ASpotLevelDragsTheVerticesOnIt)
{
    const API_AttributeIndex locked = HostWorld::CreateLayer("Lines");
    const API_Guid s = Spot(5, 5, 1);
    const API_Guid a = CreatePolyline({{0, 0}, {5, 5}, {10, 0}}, locked);
    const API_Guid b = CreatePolyline({{5, 5}, {5, 10}}, locked);
    const API_Guid closed = CreatePolyline({{5, 5}, {9, 9}, {5, 9}, {5, 5}}, locked);
    Ridge(a, {s});
    Ridge(b, {s});
    Ridge(closed, {s});
    HostWorld::UserLock({a, b, closed}, true);
    HostWorld::SetLayerFlags(locked, APILay_Locked);

    API_Guid spot = s;
    API_Coord from{5, 5}, to{6, 5};
    TypVektor<API_Guid> changed;
    ASSERT_EQ(ACAPI_CallUndoableCommand("Follow", [&] {
                  addOn->UpdateRidgeLinesForSpotLevel(spot, from, to, changed);
                  return NoError;
              }),
              NoError);
    ExpectVertices(a, {{0, 0}, {6, 5}, {10, 0}});
    ExpectVertices(b, {{6, 5}, {5, 10}});
    ExpectVertices(closed, {{6, 5}, {9, 9}, {5, 9}, {6, 5}});
    EXPECT_EQ(HostWorld::GetLayerFlags(locked), APILay_Locked);
    EXPECT_GT(Element(a).header.lockId, 0);
}

// A polyline edit moving vertex 3 drags only the spot level on its old place, with one drag from the old
// to the new vertex, and its other line follows; the spot levels on vertices 2 and 3 are both listed. A
// spot level on both ends of a closed line that moved is dragged once.
TEST_F(LineFollowing, AnEditedLineDragsTheSpotLevelsOnItsMovedVertices)
{
    const API_Guid s2 = Spot(3, 0, 1), s3 = Spot(4, 0, 2), other = Spot(4, 5, 0);
    const API_Guid line = CreatePolyline({{0, 0}, {3, 0}, {4, 0}});
    const API_Guid second = CreatePolyline({{4, 0}, {4, 5}});
    Ridge(line, {s2, s3});
    Ridge(second, {s3, other});

    API_ElementMemo before{}, after{};
    ASSERT_EQ(ACAPI_Element_GetMemo(line, &before, APIMemoMask_Polygon), NoError);
    ASSERT_EQ(ACAPI_Element_GetMemo(line, &after, APIMemoMask_Polygon), NoError);
    (*after.coords)[3] = API_Coord{4, 2};
    API_Guid l = line;
    TypVektor<API_Guid> affected;
    HostEmu::ClearCallLog();
    HostEmu::SetCallLogging(true);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Follow", [&] {
                  addOn->UpdateSpotLevelsForRidgeLine(true, l, &before, &after, affected);
                  return NoError;
              }),
              NoError);
    HostEmu::SetCallLogging(false);
    ACAPI_DisposeElemMemoHdls(&before);
    ACAPI_DisposeElemMemoHdls(&after);
    ExpectAt(s3, 4, 2);
    ExpectAt(s2, 3, 0);
    ExpectVertices(second, {{4, 2}, {4, 5}});
    EXPECT_EQ(CallsOf({"ACAPI_Element_Edit"}), (std::vector<std::string>{"ACAPI_Element_Edit"}));
    ASSERT_EQ(affected.GetSize(), 2u);
    EXPECT_EQ(affected[0], s2);
    EXPECT_EQ(affected[1], s3);

    // Both ends of a closed line at (10, 10) move by (1, 1): its spot level goes by (1, 1), not twice.
    const API_Guid corner = Spot(10, 10, 0);
    const API_Guid ring = CreatePolyline({{10, 10}, {14, 10}, {14, 14}, {10, 10}});
    Ridge(ring, {corner});
    ASSERT_EQ(ACAPI_Element_GetMemo(ring, &before, APIMemoMask_Polygon), NoError);
    ASSERT_EQ(ACAPI_Element_GetMemo(ring, &after, APIMemoMask_Polygon), NoError);
    (*after.coords)[1] = (*after.coords)[4] = API_Coord{11, 11};
    l = ring;
    ASSERT_EQ(ACAPI_CallUndoableCommand("Follow", [&] {
                  addOn->UpdateSpotLevelsForRidgeLine(true, l, &before, &after, affected);
                  return NoError;
              }),
              NoError);
    ACAPI_DisposeElemMemoHdls(&before);
    ACAPI_DisposeElemMemoHdls(&after);
    ExpectAt(corner, 11, 11);
}

// The spot levels along a path point their arrows at its two ends, in absolute plan coordinates: a spline
// from (0, 0) to (10, 0) with the location offset (100, 200) gives [100, 110; 200, 200]. A path with no
// ends of its own (a line) changes nothing.
TEST_F(LineFollowing, ArrowsPointAtThePathEnds)
{
    HostWorld::SetLocationOffset(100, 200);
    const API_Guid spline = Spline({{0, 0}, {5, 2}, {10, 0}}, {{0, 2, 0}, {2, 2, 0}, {2, 0, 0}});
    const API_Guid a = Spot(5, 2, 0), b = Spot(7, 1, 0);
    HostEmu::ClearCallLog();
    HostEmu::SetCallLogging(true);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Arrows", [&] {
                  addOn->UpdateParentArrowsToLineEnds(GS::Array<API_Guid>{a, b}, spline);
                  return NoError;
              }),
              NoError);
    HostEmu::SetCallLogging(false);
    EXPECT_TRUE(CallsOf({"ACAPI_Goodies RPAS"}).empty());
    for (const API_Guid& s : {a, b}) {
        EXPECT_DOUBLE_EQ(Number(s, "nParent"), 2.0);
        EXPECT_DOUBLE_EQ(Number(s, "ParentXYZ", 0, 0), 100.0);
        EXPECT_DOUBLE_EQ(Number(s, "ParentXYZ", 0, 1), 110.0);
        EXPECT_DOUBLE_EQ(Number(s, "ParentXYZ", 1, 0), 200.0);
        EXPECT_DOUBLE_EQ(Number(s, "ParentXYZ", 1, 1), 200.0);
    }

    API_Guid line{};
    ASSERT_EQ(ACAPI_CallUndoableCommand("Line", [&]() -> GSErrCode {
                  API_Element e;
                  e.header.typeID = API_LineID;
                  e.header.layer = 1;
                  e.line.endC = API_Coord{3, 0};
                  const GSErrCode err = ACAPI_Element_Create(&e, nullptr);
                  line = e.header.guid;
                  return err;
              }),
              NoError);
    const API_Guid c = Spot(1, 0, 0);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Arrows", [&] {
                  addOn->UpdateParentArrowsToLineEnds(GS::Array<API_Guid>{c}, line);
                  return NoError;
              }),
              NoError);
    EXPECT_DOUBLE_EQ(Number(c, "nParent"), 0.0);

    // The ridge object of a 2D line, and the triangle count of a surface's parameters.
    const API_Guid polyline = CreatePolyline({{0, 0}, {1, 0}});
    EXPECT_EQ(addOn->GetRidge3DGuidForRidge2D(polyline), APINULLGuid);
    const API_Guid ridge = Ridge(polyline, {});
    EXPECT_EQ(addOn->GetRidge3DGuidForRidge2D(polyline), ridge);
    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(ridge, &memo, APIMemoMask_AddPars), NoError);
    EXPECT_EQ(Tervalon::GetTriangleCount(memo.params), -1);
    ACAPI_DisposeElemMemoHdls(&memo);
}

// The helper ridge line through (0, 0, 0) and (1, 0, 1), 1.414 apart: 50 times that distance beyond each
// point, so its polyline runs from (51, 0) to (-50, 0) and its heights from 51 to -50. It is tied to its
// polyline and to no spot level.
TEST_F(LineFollowing, AHelperRidgeLine)
{
    API_Coord3D p1{0, 0, 0}, p2{1, 0, 1};
    ASSERT_EQ(ACAPI_CallUndoableCommand("Helper", [&]() -> GSErrCode {
                  addOn->CreateHelperRidgeLine(&p1, &p2);
                  return NoError;
              }),
              NoError);
    const std::vector<API_Guid> lines = HostWorld::Elements(API_PolyLineID);
    ASSERT_EQ(lines.size(), 1u);
    ExpectVertices(lines[0], {{51, 0}, {-50, 0}});
    const API_Guid ridge = RidgeOn(lines[0]);
    ASSERT_NE(ridge, APINULLGuid);
    ExpectAt(ridge, 51, 0);
    const std::vector<Row> rows = Stored(ridge);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (Row{0, 0, 51}));
    EXPECT_EQ(rows[1], (Row{-101, 0, -50}));
    EXPECT_EQ(Links(ridge), (std::vector<std::pair<API_Guid, GSFlags>>{{lines[0], LinkLineGeometry}}));
    EXPECT_EQ(Links(lines[0]), (std::vector<std::pair<API_Guid, GSFlags>>{{ridge, LinkChild}}));
}
