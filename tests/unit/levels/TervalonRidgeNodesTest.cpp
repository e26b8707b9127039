// Spot levels as nodes of 2D lines: new control points of splines and vertices of polylines, and the two
// tests whether a position lies on a line.
#include <algorithm>
#include <cmath>

#include "Geometry/Splines.hpp"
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
// curve there, and the handles of the split spans' ends shrink with them; one within 0.00001 of control
// point 2, and one off the spline, add none.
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
    // The handles into the split spans: a quarter of control point 1's forward one, three quarters of
    // control point 2's backward one, half of its forward one and of control point 3's backward one.
    const double ends[][2] = {{1.0, 1.0}, {1.0, 0.25}, {0.75, 0.5}, {0.5, 1.0}};
    const std::size_t at[] = {0, 1, 3, 5};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_NEAR(dirs[at[k]].lenPrev, ends[k][0], 1e-9) << k;
        EXPECT_NEAR(dirs[at[k]].lenNext, ends[k][1], 1e-9) << k;
        EXPECT_EQ(dirs[at[k]].dirAng, 0.0) << k;
    }
}

// Inserted control points leave the curve where it was: every point of the new spline lies on the old one,
// in the same order along it. Cases: the spline a user draws through (40, 20), (50, 25), (60, 20) with
// nodes 0.09 m from its ends; two nodes in one span of a bent spline; a node on the closing span of a
// closed one.
TEST_F(RidgeNodes, InsertedControlPointsLeaveTheCurveWhereItWas)
{
    // Directions as the user's spline tool gives them: along the neighbours, a third of each chord long.
    auto drawn = [](const std::vector<API_Coord>& p, bool closed) {
        std::vector<API_SplineDir> dirs;
        const std::size_t n = p.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t prev = i > 0 ? i - 1 : (closed ? n - 1 : i), next = i + 1 < n ? i + 1 : (closed ? 0 : i);
            dirs.push_back(API_SplineDir{std::hypot(p[i].x - p[prev].x, p[i].y - p[prev].y) / 3.0,
                                         std::hypot(p[next].x - p[i].x, p[next].y - p[i].y) / 3.0,
                                         std::atan2(p[next].y - p[prev].y, p[next].x - p[prev].x)});
        }
        return dirs;
    };
    struct Case {
        const char* what;
        std::vector<API_Coord> points;
        bool closed;
        std::vector<double> at;  // parameters of the spot levels on the old spline
    } cases[] = {
        {"drawn", {{40, 20}, {50, 25}, {60, 20}}, false, {0.0125, 1.9875}},
        {"two in a span", {{0, 0}, {10, 8}, {20, -3}, {26, 6}}, false, {1.7, 0.4, 1.2, 1.45}},
        {"closing span", {{0, 0}, {12, 1}, {10, 9}, {1, 7}}, true, {3.35, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<API_SplineDir> dirs = drawn(c.points, c.closed);
        const API_Guid spline = Spline(c.points, dirs);
        if (c.closed) CloseSpline(spline);
        const Geometry::BezierSpline old = Geometry::BezierSpline::FromArrays(static_cast<Int32>(c.points.size()), c.points.data(),
                                                                             dirs.data(), c.closed);
        std::vector<API_Guid> spots;
        for (double t : c.at) {
            const Geometry::Coord p = old.GetValue(t);
            spots.push_back(Spot(p.x, p.y, 1));
        }
        Insert(spline, spots);

        const std::vector<API_Coord> points = Vertices(spline);
        const std::vector<API_SplineDir> now = Directions(spline);
        ASSERT_EQ(points.size(), c.points.size() + c.at.size());
        const Geometry::BezierSpline curve = Geometry::BezierSpline::FromArrays(static_cast<Int32>(points.size()), points.data(),
                                                                               now.data(), c.closed);
        // The farthest sample from the old curve, and the samples that go back along it.
        double previous = -1.0, farthest = 0.0;
        int backwards = 0;
        constexpr int Samples = 40;
        for (Int32 span = 0; span < curve.GetSpanCount(); ++span)
            for (int k = 0; k < Samples; ++k) {
                const Geometry::Coord p = curve.GetValue(span + (k + 0.5) / Samples);
                double t = 0.0;
                const Geometry::Coord on = old.GetCloseCoord(p, &t);
                farthest = std::max(farthest, std::hypot(on.x - p.x, on.y - p.y));
                if (!(t > previous)) ++backwards;
                previous = t;
            }
        EXPECT_LT(farthest, 1e-9);
        EXPECT_EQ(backwards, 0);
    }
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
