// Polylines with arc edges, and the Bezier spline model checked against independent computations
// (dense polylines, de Casteljau splitting).
#include <gtest/gtest.h>

#include <cmath>

#include "HostApiElements.hpp"
#include "Geometry/Polylines.hpp"
#include "Geometry/Splines.hpp"

using namespace Geometry;

namespace {

// The host's polyline memo: entry 0 empty, an arc on edge 2 (a half circle bulging to the right).
CustomPolyline2D Sample()
{
    API_Coord c[] = {{-1, 0}, {0, 0}, {2, 0}, {2, 2}, {4, 2}};
    API_PolyArc a[] = {{2, 3, Pi}};
    CustomPolyline2D p;
    EXPECT_EQ(p.Create(c, 4, a, 1, PolyFlags_ElementPolyline), NoError);
    return p;
}

struct TestDir {
    double lenPrev, lenNext, dirAng;
};

}  // namespace

TEST(Polyline, PointsOnEdges)
{
    CustomPolyline2D p = Sample();
    ASSERT_EQ(p.GetEdgeCount(), 3u);
    EXPECT_NEAR(p.GetLength(), 2 + Pi + 2, 1e-12);
    struct Case {
        Coord pt;
        GS::Array<UIndex> edges;
    } cases[] = {
        {{1, 0}, {1}},
        {{2, 0}, {1, 2}},  // a vertex: both neighbouring edges
        {{3, 1}, {2}},     // the arc's outermost point
        {{3.000009, 1}, {2}},
        {{1, 1}, {}},      // the chord's midpoint is not on the arc
        {{3, 2}, {3}},
        {{4.00002, 2}, {}},
    };
    for (const auto& c : cases) {
        GS::Array<UIndex> edges;
        EXPECT_EQ(p.IsCoordOnEdge(c.pt, &edges), !c.edges.IsEmpty()) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(edges, c.edges) << c.pt.x << "," << c.pt.y;
    }
}

TEST(Polyline, InsertVertexSplitsEdgesAndNeverDuplicates)
{
    CustomPolyline2D p = Sample();
    bool inserted = false;
    CustomPolyline2D q = p.InsertVertexOnPolyline(Coord(3, 1), 2, &inserted);
    ASSERT_TRUE(inserted);
    ASSERT_EQ(q.GetVertexCount(), 5u);
    EXPECT_EQ(q.GetVertex(3), Coord(3, 1));
    EXPECT_NEAR(q.GetArcAngle(2), Pi / 2, 1e-12);
    EXPECT_NEAR(q.GetArcAngle(3), Pi / 2, 1e-12);
    EXPECT_NEAR(q.GetArcAngle(2) + q.GetArcAngle(3), Pi, 1e-15);
    EXPECT_NEAR(q.GetLength(), p.GetLength(), 1e-12) << "the curve is unchanged";
    // Both new arcs keep the old centre.
    EXPECT_NEAR(q.GetEdgeArc(2).GetOrigo().x, 2.0, 1e-12);
    EXPECT_NEAR(q.GetEdgeArc(3).GetOrigo().y, 1.0, 1e-12);

    CustomPolyline2D r = q.InsertVertexOnPolyline(Coord(0.5, 0), 1, &inserted);
    ASSERT_TRUE(inserted);
    EXPECT_EQ(r.GetVertex(2), Coord(0.5, 0));
    EXPECT_EQ(r.GetArcAngle(1), 0.0);
    EXPECT_EQ(r.GetArcAngle(3), q.GetArcAngle(2)) << "later arcs move along";

    // At an existing vertex (within 0.00001) nothing is inserted.
    CustomPolyline2D same = q.InsertVertexOnPolyline(Coord(2.000004, 0), 1, &inserted);
    EXPECT_FALSE(inserted);
    EXPECT_EQ(same.GetVertexCount(), q.GetVertexCount());
    same = q.InsertVertexOnPolyline(Coord(1, 0), 9, &inserted);
    EXPECT_FALSE(inserted);

    // Export in the host's form: entry 0 empty, arcs 1-based, contour ends {0, n}.
    GS::Array<API_Coord> c;
    GS::Array<API_PolyArc> a;
    GS::Array<Int32> e;
    q.CopyPolylineData(c, a, e);
    ASSERT_EQ(c.GetSize(), 6u);
    EXPECT_EQ(c[3].x, 3.0);
    ASSERT_EQ(a.GetSize(), 2u);
    EXPECT_EQ(a[0].begIndex, 2);
    EXPECT_EQ(a[1].endIndex, 4);
    EXPECT_EQ(e, (GS::Array<Int32>{0, 5}));
    // A pseudo polyline: 0-based records.
    API_Coord pc[] = {{0, 0}, {2, 0}, {2, 2}};
    API_PolyArc pa[] = {{0, 1, Pi / 2}};
    CustomPolyline2D pseudo;
    ASSERT_EQ(pseudo.Create(pc, 3, pa, 1, PolyFlag_Arcs), NoError);
    EXPECT_NEAR(pseudo.GetArcAngle(1), Pi / 2, 0.0);
    API_PolyArc bad[] = {{1, 3, 1.0}};
    EXPECT_EQ(pseudo.Create(pc, 3, bad, 1, PolyFlag_Arcs), ErrParam);
    EXPECT_NEAR(pseudo.GetArcAngle(1), Pi / 2, 0.0) << "unchanged";
}

TEST(Spline, StraightSpansAreUniform)
{
    // Handles along the chord at a third of its length: each span is a straight, uniformly run segment.
    Coord pts[] = {{0, 0}, {3, 4}, {9, 4}};
    double a0 = std::atan2(4, 3);
    TestDir dirs[] = {{0, 5.0 / 3, a0}, {5.0 / 3, 2.0, a0}, {2.0, 0, 0}};
    // (The middle point's direction serves both spans only if they are parallel; give each span its own spline.)
    BezierSpline s1 = BezierSpline::FromArrays(2, pts, dirs, false);
    EXPECT_NEAR(s1.GetTotalLength(), 5.0, 1e-12);
    Coord m = s1.GetValue(0.5);
    EXPECT_NEAR(m.x, 1.5, 1e-12);
    EXPECT_NEAR(m.y, 2.0, 1e-12);
    EXPECT_NEAR(SplineLen(2, pts, dirs, false, 0.25, 0.75), 2.5, 1e-12);
    EXPECT_NEAR(Spline_ax(2, pts, dirs, 0.0, 1.25, false), 0.25, 1e-12);
    EXPECT_NEAR(Spline_ax(2, pts, dirs, 0.0, 99.0, false), 1.0, 0.0) << "an open spline stops at its end";
    double t = -1;
    Coord c = GetSplineCloseCoord(2, pts, dirs, false, Coord(3, 0), &t);
    // Foot of the perpendicular from (3, 0) onto the line through (0,0) and (3,4): (27/25, 36/25).
    EXPECT_NEAR(c.x, 27.0 / 25, 1e-9);
    EXPECT_NEAR(t, (27.0 / 25) / 3.0, 1e-9);
}

class CurvedSpline : public ::testing::Test {
protected:
    // Four control points of a wavy open curve, and the closed version of the same points.
    Coord pts[4] = {{0, 0}, {4, 3}, {8, -1}, {12, 2}};
    TestDir dirs[4] = {{1, 2, 0.9}, {1.5, 1.5, 0.1}, {2, 1, -0.3}, {1.5, 0, 1.0}};

    BezierSpline Open() const { return BezierSpline::FromArrays(4, pts, dirs, false); }
    BezierSpline Closed() const { return BezierSpline::FromArrays(4, pts, dirs, true); }

    // Length by a dense polyline: an independent reference.
    static double DenseLength(const BezierSpline& s, double t0, double t1)
    {
        const int n = 200000;
        double len = 0;
        Coord prev = s.GetValue(t0);
        for (int k = 1; k <= n; ++k) {
            Coord p = s.GetValue(t0 + (t1 - t0) * k / n);
            len += Dist(prev, p);
            prev = p;
        }
        return len;
    }
};

TEST_F(CurvedSpline, LengthMatchesADensePolylineAndInvertsToTheParameter)
{
    for (const BezierSpline& s : {Open(), Closed()}) {
        EXPECT_NEAR(s.GetTotalLength(), DenseLength(s, 0, s.GetMaxParam()), 1e-6);
        EXPECT_NEAR(s.GetLength(0.3, 2.7), DenseLength(s, 0.3, 2.7), 1e-6);
        for (double t : {0.0, 0.4, 1.0, 1.77, 2.999}) {
            double len = s.GetLength(0.0, t);
            EXPECT_NEAR(s.GetParamAtLength(0.0, len), t, 1e-9) << t;
            EXPECT_NEAR(s.GetParamAtLength(t, -len), 0.0, 1e-9) << t;
        }
    }
    // A closed spline goes round: one whole turn plus a bit from the start.
    BezierSpline c = Closed();
    double a = c.GetLength(0.0, 0.5);
    EXPECT_NEAR(c.GetParamAtLength(0.0, c.GetTotalLength() + a), 0.5, 1e-9);
    double tb = c.GetParamAtLength(0.0, -a);  // backwards past the start
    EXPECT_NEAR(c.GetLength(tb, c.GetMaxParam()), a, 1e-9);
}

TEST_F(CurvedSpline, NearestPointIsNearestAndExactAtControlPoints)
{
    BezierSpline s = Open();
    for (int i = 0; i < 4; ++i) {
        double t = -1;
        Coord c = s.GetCloseCoord(pts[i], &t);
        EXPECT_EQ(t, static_cast<double>(i));
        EXPECT_EQ(c, pts[i]);
    }
    for (Coord q : {Coord(5, 5), Coord(2, -3), Coord(10, 0.5), Coord(-3, 1), Coord(6, 1)}) {
        double t = -1;
        Coord c = s.GetCloseCoord(q, &t);
        double best = 1e300;
        for (int k = 0; k <= 300000; ++k) best = std::min(best, Dist(s.GetValue(3.0 * k / 300000), q));
        EXPECT_LE(Dist(c, q), best + 1e-9);
        EXPECT_NEAR(Dist(s.GetValue(t), c), 0.0, 1e-12);
    }
}

TEST_F(CurvedSpline, InsertingAtTheTangentsKeepsTheCurve)
{
    // Splitting span 1 at t = 1.4 with the handles from GetSplineTan (and the neighbours' handles scaled as
    // de Casteljau says) reproduces the same curve.
    const double t = 1.4, u = 0.4;
    Vector back = GetSplineTan(4, pts, dirs, false, t, 0);
    Vector fwd = GetSplineTan(4, pts, dirs, false, t, 1);
    Coord at = GetSplineVal(4, pts, dirs, false, t);
    Vector d = Open().GetDerivative(t);
    EXPECT_NEAR(back.GetLength(), u * d.GetLength() / 3, 1e-12);
    EXPECT_NEAR(fwd.GetLength(), (1 - u) * d.GetLength() / 3, 1e-12);
    EXPECT_NEAR(std::fabs(Cross(fwd, d)), 0.0, 1e-12);
    Coord np[5] = {pts[0], pts[1], at, pts[2], pts[3]};
    TestDir nd[5] = {dirs[0], dirs[1], {back.GetLength(), fwd.GetLength(), std::atan2(fwd.y, fwd.x)}, dirs[2], dirs[3]};
    nd[1].lenNext *= u;
    nd[3].lenPrev *= 1 - u;
    BezierSpline before = Open();
    BezierSpline after = BezierSpline::FromArrays(5, np, nd, false);
    for (int k = 0; k <= 100; ++k) {
        double s = 0.01 * k;  // along the old span 1
        Coord old = before.GetValue(1.0 + s);
        Coord now = s <= u ? after.GetValue(1.0 + s / u) : after.GetValue(2.0 + (s - u) / (1 - u));
        EXPECT_NEAR(Dist(old, now), 0.0, 1e-12) << s;
    }
}

TEST_F(CurvedSpline, DivisionKeepsChordsWithinTheTolerance)
{
    for (const BezierSpline& s : {Open(), Closed()}) {
        for (double tol : {0.5, 0.01, 0.0001}) {
            GS::Array<double> ts = s.Divide(tol);
            ASSERT_FALSE(ts.IsEmpty());
            EXPECT_EQ(ts.GetLast(), s.GetMaxParam());
            for (int i = 1; i <= s.GetSpanCount(); ++i) EXPECT_TRUE(ts.Contains(static_cast<double>(i))) << i;
            double prev = 0.0;
            for (double t : ts) {
                ASSERT_GT(t, prev);
                // Dense check of the chord's deviation.
                Coord a = s.GetValue(prev), b = s.GetValue(t);
                for (int k = 1; k < 50; ++k) {
                    Coord p = s.GetValue(prev + (t - prev) * k / 50);
                    Vector dd = b - a;
                    double l2 = dd.GetLengthSqr();
                    double w = l2 > 0 ? std::clamp(Dot(p - a, dd) / l2, 0.0, 1.0) : 0.0;
                    EXPECT_LE(Dist(a + dd * w, p), tol * (1 + 1e-9));
                }
                prev = t;
            }
        }
    }
    EXPECT_TRUE(DivSplineDiff(0.0, 4, pts, dirs, false).IsEmpty());
    EXPECT_TRUE(DivSplineDiff(-1.0, 4, pts, dirs, false).IsEmpty());
    // An invalid spline answers quietly.
    EXPECT_EQ(SplineLen(1, pts, dirs, false, 0.0, 1.0), 0.0);
}

TEST(Spline, HostMemoArraysWork)
{
    // The element memo's own records: control points as API_Coord, directions as API_SplineDir.
    API_Coord c[3] = {{0, 0}, {10, 0}, {10, 10}};
    API_SplineDir d[3] = {{0, 3, 0}, {3, 3, Pi / 4}, {3, 0, Pi / 2}};
    double t = -1;
    Coord p = GetSplineCloseCoord(3, c, d, false, Coord(10, 0), &t);
    EXPECT_EQ(t, 1.0);
    EXPECT_EQ(p, Coord(10, 0));
    double len = SplineLen(3, c, d, false, 0.0, 2.0);
    EXPECT_GE(len, 20.0) << "never shorter than the chords through its control points";
    EXPECT_NEAR(Spline_ax(3, c, d, 0.0, len, false), 2.0, 1e-9);
    Coord end = GetSplineVal(3, c, d, false, 2.0);
    EXPECT_EQ(end, Coord(10, 10));
}
