// Spot levels as nodes of 2D lines: new control points of splines and vertices of polylines, and the two
// tests whether a position lies on a line.
#include <cmath>

#include "RidgeFixture.hpp"

using namespace LevelsTest;

namespace {

constexpr double kPi = 3.141592653589793;

class RidgeNodes : public RidgeFixture {
protected:
    static void Insert(const API_Guid& line, const std::vector<API_Guid>& spots)
    {
        GS::Array<API_Guid> list;
        for (const API_Guid& s : spots) list.Push(s);
        ASSERT_EQ(ACAPI_CallUndoableCommand("Nodes", [&]() -> GSErrCode {
                      addOn->AddSpotLevelCoordsToRidgeLine2DAsNodes(line, list);
                      return NoError;
                  }),
                  NoError);
    }
    static std::vector<API_SplineDir> Directions(const API_Guid& spline)
    {
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetMemo(spline, &memo, APIMemoMask_Polygon), NoError);
        const std::size_t n = static_cast<std::size_t>(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.bezierDirs)) / sizeof(API_SplineDir));
        std::vector<API_SplineDir> dirs(*memo.bezierDirs, *memo.bezierDirs + n);
        ACAPI_DisposeElemMemoHdls(&memo);
        return dirs;
    }
    // The straight spline (0, 0), (3, 0), (6, 0), (9, 0) whose handles are 1 long along x: its point at t is
    // (3t, 0), and the handles at t are 1 - u forwards and u backwards (u the fraction of t).
    static API_Guid StraightSpline()
    {
        const API_SplineDir along{1.0, 1.0, 0.0};
        return Spline({{0, 0}, {3, 0}, {6, 0}, {9, 0}}, {along, along, along, along});
    }
};

}  // namespace

// Spot levels at t 2.5 and 1.25 come between the control points in t order, with the handles of the
// curve there; one within 0.00001 of control point 2, and one off the spline, add none.
TEST_F(RidgeNodes, SplineControlPointsInCurveOrder)
{
    const API_Guid spline = StraightSpline();
    Insert(spline, {Spot(7.5, 0, 1), Spot(3.75, 0, 1), Spot(6.00002, 0, 1), Spot(5, 1, 1)});
    const std::vector<API_Coord> points = Vertices(spline);
    ASSERT_EQ(points.size(), 6u);
    const double xs[] = {0, 3, 3.75, 6, 7.5, 9};
    for (std::size_t i = 0; i < points.size(); ++i) ExpectAt(points[i], xs[i], 0);
    const std::vector<API_SplineDir> dirs = Directions(spline);
    EXPECT_NEAR(dirs[2].lenNext, 0.75, 1e-9);
    EXPECT_NEAR(dirs[2].lenPrev, 0.25, 1e-9);
    EXPECT_NEAR(dirs[4].lenNext, 0.5, 1e-9);
    EXPECT_NEAR(dirs[4].lenPrev, 0.5, 1e-9);
    EXPECT_NEAR(dirs[2].dirAng, 0.0, 1e-12);
    EXPECT_EQ(dirs[3].lenNext, 1.0);  // an existing control point keeps its handles
}

// On a closed spline the spot levels of the closing span follow the last control point.
TEST_F(RidgeNodes, TheClosingSpanOfAClosedSpline)
{
    // The closing span from (0, 3) down to (0, 0) is straight: its point at t = 3.5 is (0, 1.5).
    const API_SplineDir down{1.0, 1.0, -kPi / 2};
    const API_SplineDir east{1.0, 1.0, 0.0};
    const API_Guid spline = Spline({{0, 0}, {3, 0}, {3, 3}, {0, 3}}, {down, east, east, down});
    CloseSpline(spline);
    Insert(spline, {Spot(0, 1.5, 1)});
    const std::vector<API_Coord> points = Vertices(spline);
    ASSERT_EQ(points.size(), 5u);
    ExpectAt(points[3], 0, 3);
    ExpectAt(points[4], 0, 1.5);
}

TEST_F(RidgeNodes, PositionsOnALine)
{
    const API_Guid spline = StraightSpline();
    EXPECT_TRUE(addOn->IsSplineCoord(spline, API_Coord{6, 0}));
    EXPECT_TRUE(addOn->IsSplineCoord(spline, API_Coord{4.2, 0.000009}));
    EXPECT_FALSE(addOn->IsSplineCoord(spline, API_Coord{4.2, 0.00002}));
    EXPECT_FALSE(addOn->IsSplineCoord(spline, API_Coord{9.00002, 0}));
    const API_Guid polyline = ArcPolyline({{0, 0}, {10, 0}, {0, 10}}, {API_PolyArc{2, 3, kPi / 2}});
    EXPECT_TRUE(addOn->IsPolylineCoord(polyline, API_Coord{4, 0}));
    EXPECT_TRUE(addOn->IsPolylineCoord(polyline, API_Coord{10 * std::cos(kPi / 4), 10 * std::sin(kPi / 4)}));
    EXPECT_FALSE(addOn->IsPolylineCoord(polyline, API_Coord{5, 5}));
    EXPECT_FALSE(addOn->IsPolylineCoord(spline, API_Coord{6, 0}));
}

// Polyline vertices in list order: one on a straight edge, one splitting an arc into two arcs whose
// angles add up, none for a spot level on a vertex or off the line. The line is the locked 2D line of a
// ridge line on a locked layer.
TEST_F(RidgeNodes, PolylineVerticesPastTheLocks)
{
    const API_AttributeIndex layer = HostWorld::CreateLayer("ridges");
    const API_Guid polyline = CreatePolyline({{0, 0}, {10, 0}, {0, 10}}, layer, {API_PolyArc{2, 3, kPi / 2}});
    ASSERT_EQ(HostWorld::UserLock({polyline}, true), NoError);
    ASSERT_TRUE(HostWorld::SetLayerFlags(layer, APILay_Locked));
    const double c = 10 * std::cos(kPi / 6), s = 10 * std::sin(kPi / 6);
    Insert(polyline, {Spot(c, s, 1), Spot(4, 0, 1), Spot(10, 0, 1), Spot(5, 5, 1)});
    const std::vector<API_Coord> points = Vertices(polyline);
    ASSERT_EQ(points.size(), 5u);
    ExpectAt(points[1], 4, 0);
    ExpectAt(points[2], 10, 0);
    ExpectAt(points[3], c, s);
    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(polyline, &memo, APIMemoMask_Polygon), NoError);
    ASSERT_EQ(Element(polyline).polyLine.poly.nArcs, 2);
    EXPECT_EQ((*memo.parcs)[0].begIndex, 3);
    EXPECT_NEAR((*memo.parcs)[0].arcAngle, kPi / 6, 1e-9);
    EXPECT_EQ((*memo.parcs)[1].begIndex, 4);
    EXPECT_NEAR((*memo.parcs)[1].arcAngle, kPi / 3, 1e-9);
    ACAPI_DisposeElemMemoHdls(&memo);
    EXPECT_EQ(HostWorld::GetLayerFlags(layer), APILay_Locked);
}
