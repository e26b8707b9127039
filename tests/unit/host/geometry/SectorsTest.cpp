// Segments, lines and planes, angles and arcs.
#include <gtest/gtest.h>

#include <cmath>

#include "Geometry/Arcs.hpp"
#include "Geometry/Sectors.hpp"

using namespace Geometry;

namespace {
// Begin point first, then end point. The direction matters to some tests, because arc crossings
// are expected in order along the segment.
Sector S(double x1, double y1, double x2, double y2) { return Sector(Coord(x1, y1), Coord(x2, y2)); }
}  // namespace

TEST(Values, ExactEqualityAndHostConversions)
{
    Vector3<double> a{1, 2, 3};
    EXPECT_TRUE(a == (Vector3<double>{1, 2, 3}));
    // The neighbouring double above 3.0 already makes the vectors unequal, so this comparison has
    // no tolerance, unlike the geometric predicates tested further down.
    EXPECT_FALSE(a == (Vector3<double>{1, 2, std::nextafter(3.0, 4.0)})) << "the last bit counts";
    Vector3<double> n{NAN, 0, 0};
    EXPECT_FALSE(n == n) << "not a number is never equal";
    Triangle3D t(API_Coord3D{0, 0, 0}, API_Coord3D{1, 0, 0}, API_Coord3D{0, 1, 2});
    Triangle3D u = t;
    EXPECT_TRUE(t == u);
    // Changing one corner of the copy must leave t alone. The difference of 0.0000001 is far below
    // the distances the geometric tests accept as touching, yet equality has to see it.
    u[2].z = 2.0000001;
    EXPECT_FALSE(t == u);
    API_Coord c{3, 4};
    Coord p = c;
    API_Coord back = p;
    EXPECT_EQ(back.y, 4.0);
    EXPECT_EQ((p - Coord(0, 0)).GetLength(), 5.0);
}

TEST(Sectors, XSectorsBoundaryCodes)
{
    // One row per configuration, with the expected answer for each of the four boundary modes. The
    // point is compared only when the closed-closed mode finds a meeting, so rows without one
    // leave it empty.
    struct Case {
        const char* name;
        Sector a, b;
        bool open, first, second, both;  // codes 0, 1, 2, 3
        Coord at;
    } cases[] = {
        {"crossing", S(0, 0, 2, 2), S(0, 2, 2, 0), true, true, true, true, {1, 1}},
        {"shared end", S(0, 0, 1, 0), S(1, 0, 1, 1), false, false, false, true, {1, 0}},
        {"end of b inside a", S(0, 0, 2, 0), S(1, 0, 1, 1), false, false, true, true, {1, 0}},
        {"end of a inside b", S(1, 0, 1, 1), S(0, 0, 2, 0), false, true, false, true, {1, 0}},
        {"apart", S(0, 0, 1, 0), S(0, 1, 1, 1), false, false, false, false, {}},
        {"collinear overlap", S(0, 0, 2, 0), S(1, 0, 3, 0), true, true, true, true, {1, 0}},
        {"collinear touching", S(0, 0, 1, 0), S(1, 0, 2, 0), false, false, false, true, {1, 0}},
        {"collinear apart", S(0, 0, 1, 0), S(1.1, 0, 2, 0), false, false, false, false, {}},
        {"near miss within tolerance", S(0, 0, 1, 0), S(0.5, 0.000005, 0.5, 1), false, false, true, true, {0.5, 0.000005}},
    };
    for (const auto& c : cases) {
        Coord r;
        EXPECT_EQ(XSectors(c.a, c.b, SectorsBothOpen, &r), c.open) << c.name;
        // A mode says whose end points count. With a = (0,0)-(2,0) and b starting at (1,0), the
        // touching end belongs to b, so closing only the first segment gives false and closing
        // only the second gives true.
        EXPECT_EQ(XSectors(c.a, c.b, SectorsFirstClosed, &r), c.first) << c.name;
        EXPECT_EQ(XSectors(c.a, c.b, SectorsSecondClosed, &r), c.second) << c.name;
        // This call has to stay last: r is shared by all four, and the coordinates checked below
        // are meant to be those of the closed-closed mode.
        EXPECT_EQ(XSectors(c.a, c.b, SectorsBothClosed, &r), c.both) << c.name;
        if (c.both) {
            EXPECT_NEAR(r.x, c.at.x, 1e-12) << c.name;
            // The 1e-12 margin is much tighter than the 0.000005 gap in the near-miss row, so that
            // row also shows that b's own end point is returned, not its foot on a.
            EXPECT_NEAR(r.y, c.at.y, 1e-12) << c.name;
        }
    }
}

TEST(Sectors, XSectorsEpsForTheFaceBuilder)
{
    Coord p1, p2;
    // Collinear overlap: no crossing of its own, the end points lying on the other, both when asked.
    EXPECT_EQ(XSectorsEps(S(0, 0, 10, 0), S(5, 0, 15, 0), 1, Eps, Eps, &p1, &p2), 2);
    // The first segment's end lying on the second comes first, then the second segment's end lying
    // on the first. Exact comparison works because the end points come back unchanged.
    EXPECT_EQ(p1, Coord(10, 0));
    EXPECT_EQ(p2, Coord(5, 0));
    // The same overlap counts as 1 here because p1 is given without a second output. The count is
    // limited this way only when there is a first output; with a null first pointer the full count
    // of 2 is expected, as the next test checks.
    EXPECT_EQ(XSectorsEps(S(0, 0, 10, 0), S(5, 0, 15, 0), 1, Eps, Eps, &p1), 1);
    // Identical edges: their two ends.
    EXPECT_EQ(XSectorsEps(S(0, 0, 1, 0), S(1, 0, 0, 0), 1, Eps, Eps, &p1, &p2), 2);
    // T-junction and shared end.
    EXPECT_EQ(XSectorsEps(S(0, 0, 2, 0), S(1, 0, 1, 5), 1, Eps, Eps, &p1), 1);
    EXPECT_EQ(p1, Coord(1, 0));
    EXPECT_EQ(XSectorsEps(S(0, 0, 2, 0), S(2, 0, 3, 3), 1, Eps, Eps, &p1), 1);
    EXPECT_EQ(p1, Coord(2, 0));
    EXPECT_EQ(XSectorsEps(S(0, 0, 2, 0), S(2, 0, 3, 3), 0, Eps, Eps, &p1), 0) << "open ends";
    // End points 0.000005 apart touch; 0.00002 apart do not.
    EXPECT_EQ(XSectorsEps(S(0, 0, 1, 0), S(1.000005, 0, 2, 1), 1, Eps, Eps, &p1), 1);
    EXPECT_EQ(XSectorsEps(S(0, 0, 1, 0), S(1.00002, 0, 2, 1), 1, Eps, Eps, &p1), 0);
    // A proper crossing.
    EXPECT_EQ(XSectorsEps(S(0, 0, 4, 4), S(0, 4, 4, 0), 1, Eps, Eps, &p1), 1);
    // A proper crossing is calculated, so it gets a margin, whereas the end points above are
    // compared exactly.
    EXPECT_NEAR(p1.x, 2.0, 1e-12);
}

TEST(Sectors, XSectorsEpsWithoutAResultStillAnswers)
{
    struct Case {
        const char* name;
        Sector a, b;
        Int32 mode;
        Int32 points;
    } cases[] = {
        {"crossing", S(0, 0, 4, 4), S(0, 4, 4, 0), 1, 1},
        {"crossing, open ends", S(0, 0, 4, 4), S(0, 4, 4, 0), 0, 1},
        {"shared end", S(0, 0, 2, 0), S(2, 0, 3, 3), 1, 1},
        {"shared end, open ends", S(0, 0, 2, 0), S(2, 0, 3, 3), 0, 0},
        {"collinear overlap", S(0, 0, 10, 0), S(5, 0, 15, 0), 1, 2},
        {"apart", S(0, 0, 1, 0), S(1.00002, 0, 2, 1), 1, 0},
        {"parallel", S(0, 0, 1, 0), S(0, 1, 1, 1), 1, 0},
    };
    for (const auto& c : cases) {
        Coord p1, p2;
        // A null first output turns the call into a pure count, and the answer must be the same
        // whichever outputs are passed. The collinear overlap is the telling row: it must still
        // give 2 with no place to store either point.
        EXPECT_EQ(XSectorsEps(c.a, c.b, c.mode, Eps, Eps, nullptr), c.points) << c.name;
        EXPECT_EQ(XSectorsEps(c.a, c.b, c.mode, Eps, Eps, nullptr, &p2), c.points) << c.name;
        EXPECT_EQ(XSectorsEps(c.a, c.b, c.mode, Eps, Eps, &p1, &p2), c.points) << c.name;
    }
}

TEST(Sectors, PointsProjectionsAndPlanes)
{
    Sector s = S(0, 0, 10, 0);
    // The tolerance is 10 / 100 = 0.1, so a point 0.099 off the segment is on it and one 0.101 off
    // is not.
    EXPECT_TRUE(IsSectorPointIntersect(s, Coord(5, 0.099), s.GetLength() / 100));
    EXPECT_FALSE(IsSectorPointIntersect(s, Coord(5, 0.101), s.GetLength() / 100));
    EXPECT_TRUE(IsSectorPointIntersect(s, Coord(10.05, 0), 0.1)) << "ends included";
    // Without a third argument the tolerance is 0.00001, and a distance of exactly that much still
    // counts.
    EXPECT_TRUE(IsSectorPointIntersect(s, Coord(0, 0.00001)));
    EXPECT_FALSE(IsSectorPointIntersect(s, Coord(0, 0.000011)));
    EXPECT_EQ(CoordProjSector(Coord(3, 7), s), Coord(3, 0));
    EXPECT_EQ(CoordProjSector(Coord(-3, 7), s), Coord(-3, 0)) << "the line, not the segment";

    // The vertical line through (1, 1) meets the plane z = x + 2y at z = 3.
    Triangle3D t(API_Coord3D{0, 0, 0}, API_Coord3D{4, 0, 4}, API_Coord3D{0, 4, 8});
    // This segment ends at z = 1 but the expected hit is at z = 3, so its two points only define
    // an infinite line.
    Sector3D vertical{{1, 1, 0}, {1, 1, 1}};
    Coord3D hit;
    ASSERT_TRUE(XSectorPlane(vertical, t, &hit));
    EXPECT_NEAR(hit.z, 3.0, 1e-12);
    Triangle3D wall(API_Coord3D{0, 0, 0}, API_Coord3D{4, 0, 0}, API_Coord3D{0, 0, 4});
    // The wall lies in the plane y = 0 and the line runs parallel to it at y = 1, so there is no
    // point to return.
    EXPECT_FALSE(XSectorPlane(vertical, wall, &hit));
    Triangle3D flat(API_Coord3D{0, 0, 0}, API_Coord3D{1, 1, 0}, API_Coord3D{2, 2, 0});
    EXPECT_FALSE(XSectorPlane(vertical, flat, &hit)) << "a degenerate triangle has no plane";

    EXPECT_TRUE(IsLineCoord3D({0, 0, 0}, {2, 2, 2}, {1, 1, 1.000009}));
    // (3,3,3) is exactly on the infinite line but past the end (2,2,2). Despite its name, the
    // function tests the bounded segment.
    EXPECT_FALSE(IsLineCoord3D({0, 0, 0}, {2, 2, 2}, {3, 3, 3}));

    // The axis has length 2 while the result keeps length 1, so the axis gives only a direction
    // and need not be normalised by the caller.
    Coord3D r = TMRotateVect({1, 0, 0}, {0, 0, 2}, Pi / 2);
    EXPECT_NEAR(r.x, 0.0, 1e-15);
    EXPECT_NEAR(r.y, 1.0, 1e-15);
    r = TMRotateVect({0, 0, 1}, {1, 0, 0}, Pi / 2);  // right hand about x: z turns to -y
    EXPECT_NEAR(r.y, -1.0, 1e-15);

    EXPECT_NEAR(NormFi02Pi(-0.1), TwoPi - 0.1, 1e-15);
    // Angles just short of a full turn snap to 0, so rounding noise around the zero direction does
    // not come out as nearly 2 Pi. Not-a-number also becomes 0 instead of spreading.
    EXPECT_EQ(NormFi02Pi(TwoPi - 1e-8), 0.0);
    EXPECT_NEAR(NormFi02Pi(7.0), 7.0 - TwoPi, 1e-15);
    EXPECT_EQ(NormFi02Pi(NAN), 0.0);
    // The arguments are y, then x, and the result lies in the 0 to 2 Pi range: straight down is
    // 1.5 Pi, where std::atan2 would give -Pi / 2.
    EXPECT_NEAR(ArcTan(-1, 0), 1.5 * Pi, 1e-15);
    EXPECT_EQ(ArcTan(0, 0), 0.0);
}

TEST(Arcs, ThreeFormsOfConstruction)
{
    // (b) begin, end and signed angle.
    GenArc ccw = GenArc::CreateCircleArc(Coord(1, 0), Coord(0, 1), Pi / 2);
    ASSERT_FALSE(ccw.IsDegenerate());
    EXPECT_NEAR(ccw.GetOrigo().x, 0.0, 1e-15);
    EXPECT_NEAR(ccw.GetOrigo().y, 0.0, 1e-15);
    EXPECT_NEAR(ccw.GetMainAxisLength(), 1.0, 1e-15);
    EXPECT_EQ(ccw.GetArcAngle(), Pi / 2);
    // With the same ends, the sign of the angle decides on which side of the chord the centre
    // lies: (0,0) for +Pi / 2, (1,1) for -Pi / 2. Sweeping +1.5 Pi also uses (1,1), going the long
    // way round.
    GenArc cw = GenArc::CreateCircleArc(Coord(1, 0), Coord(0, 1), -Pi / 2);
    EXPECT_NEAR(cw.GetOrigo().x, 1.0, 1e-15);
    EXPECT_NEAR(cw.GetOrigo().y, 1.0, 1e-15);
    GenArc big = GenArc::CreateCircleArc(Coord(1, 0), Coord(0, 1), 1.5 * Pi);
    EXPECT_NEAR(big.GetOrigo().x, 1.0, 1e-15);
    EXPECT_NEAR(big.GetArcLength(), 1.5 * Pi, 1e-14);
    // Degenerate arcs answer so, with finite values.
    for (GenArc d : {GenArc::CreateCircleArc(Coord(0, 0), Coord(1, 0), 0.0),
                     GenArc::CreateCircleArc(Coord(0, 0), Coord(1, 0), 0.000009),
                     GenArc::CreateCircleArc(Coord(1, 1), Coord(1, 1), 1.0),
                     GenArc::CreateCircleArc(Coord(0, 0), 0.000001, 0.0, 1.0)}) {
        EXPECT_TRUE(d.IsDegenerate());
        EXPECT_TRUE(std::isfinite(d.GetMainAxisLength()));
        EXPECT_TRUE(std::isfinite(d.GetOrigo().x) && std::isfinite(d.GetOrigo().y));
        // The angle reads as exactly 0 even where 0.000009 or 1.0 was passed in, so a caller can
        // treat such an arc as straight.
        EXPECT_EQ(d.GetArcAngle(), 0.0);
    }
    Coord o;
    EXPECT_FALSE(ArcGetOrigo(Coord(0, 0), Coord(2, 0), 0.0, &o));
    // The output is written even when the result is false: a flat arc yields the chord's midpoint.
    // The half circle below has its centre at the midpoint too, so only the return value tells the
    // two apart.
    EXPECT_EQ(o, Coord(1, 0));
    EXPECT_TRUE(ArcGetOrigo(Coord(-1, 0), Coord(1, 0), Pi, &o));
    EXPECT_NEAR(o.x, 0.0, 1e-15);
    EXPECT_NEAR(o.y, 0.0, 1e-15);

    // (a) centre, radius, angles, reflected.
    GenArc a = GenArc::CreateCircleArc(Coord(0, 0), 2.0, 0.0, Pi / 2, false);
    EXPECT_NEAR(a.GetArcAngle(), Pi / 2, 1e-15);
    EXPECT_NEAR(a.GetEndC().y, 2.0, 1e-15);
    GenArc ar = GenArc::CreateCircleArc(Coord(0, 0), 2.0, 0.0, Pi / 2, true);
    // Reflecting reverses the direction, so the sweep is the rest of the turn with a negative
    // sign: Pi / 2 - 2 Pi = -1.5 Pi.
    EXPECT_NEAR(ar.GetArcAngle(), -1.5 * Pi, 1e-15);
    // In this form equal begin and end angles mean a full turn, whereas coincident end points in
    // form (b) give a degenerate arc.
    EXPECT_TRUE(GenArc::CreateCircleArc(Coord(0, 0), 2.0, 1.0, 1.0).IsWholeCircle());

    // (c) centre, begin, end, direction.
    GenArc c1 = GenArc::CreateCircleArc(Coord(0, 0), Coord(3, 0), Coord(0, 5), ArcDirection::CounterClockwise);
    EXPECT_NEAR(c1.GetArcAngle(), Pi / 2, 1e-15);
    // The begin point alone sets the radius, 3. The end point at distance 5 only supplies the
    // direction in which the arc stops.
    EXPECT_NEAR(c1.GetMainAxisLength(), 3.0, 1e-15);
    GenArc c2 = GenArc::CreateCircleArc(Coord(0, 0), Coord(3, 0), Coord(0, 5), ArcDirection::Clockwise);
    EXPECT_NEAR(c2.GetArcAngle(), -1.5 * Pi, 1e-15);
    GenArc c3 = GenArc::CreateCircleArc(Coord(0, 0), Coord(3, 0), Coord(3, -0.000001), ArcDirection::CounterClockwise);
    EXPECT_EQ(c3.GetArcAngle(), 0.0) << "an end just behind the begin sweeps nothing, not a whole turn";
    EXPECT_EQ(c3.GetArcLength(), 0.0);
}

TEST(Arcs, PointsAnglesAndIntersections)
{
    GenArc upper = GenArc::CreateCircleArc(Coord(1, 0), Coord(-1, 0), Pi);  // the upper half of the unit circle
    EXPECT_TRUE(ValidGenArcPointEps(upper, Coord(0, 1), Eps));
    EXPECT_TRUE(ValidGenArcPointEps(upper, Coord(0, 1.000009), Eps));
    EXPECT_FALSE(ValidGenArcPointEps(upper, Coord(0, 1.00002), Eps));
    EXPECT_FALSE(ValidGenArcPointEps(upper, Coord(0, -1), Eps));
    EXPECT_TRUE(ValidGenArcPointEps(upper, Coord(1, -0.000005), Eps)) << "ends included";

    EXPECT_NEAR(CalcAngleRelToGenArcBeg(upper, Pi / 2), Pi / 2, 1e-15);
    GenArc lowerCw = GenArc::CreateCircleArc(Coord(1, 0), Coord(-1, 0), -Pi);
    // The relative angle takes the sign of the arc's direction: 1.5 Pi is a quarter turn clockwise
    // from the begin at angle 0, hence -Pi / 2 and not +1.5 Pi.
    EXPECT_NEAR(CalcAngleRelToGenArcBeg(lowerCw, 1.5 * Pi), -Pi / 2, 1e-15);

    Coord r[2];
    ASSERT_EQ(XGenArcSectorEps(upper, S(2, 0.5, -2, 0.5), Eps, r), 2);
    // At y = 0.5 the unit circle has x = ±sqrt(1 - 0.25). The segment runs from x = 2 to x = -2,
    // so the positive root comes first.
    EXPECT_NEAR(r[0].x, std::sqrt(0.75), 1e-15) << "ordered along the segment";
    EXPECT_NEAR(r[1].x, -std::sqrt(0.75), 1e-15);
    ASSERT_EQ(XGenArcSectorEps(upper, S(-2, 1, 2, 1), Eps, r), 1) << "tangent";
    EXPECT_NEAR(r[0].x, 0.0, 1e-12);
    EXPECT_EQ(XGenArcSectorEps(upper, S(-2, -0.5, 2, -0.5), Eps, r), 0) << "meets the circle off the arc";
    EXPECT_EQ(XGenArcSectorEps(upper, S(-2, 0, 2, 0), Eps, r), 2) << "through both ends";

    GenArc other = GenArc::CreateCircleArc(Coord(2, 0), Coord(0, 0), Pi);  // upper half of the circle at (1, 0)
    // The two full circles meet at (0.5, ±sqrt(0.75)), but both arcs are upper halves, so only the
    // upper point remains.
    ASSERT_EQ(XGenArcs(upper, other, r), 1);
    EXPECT_NEAR(r[0].x, 0.5, 1e-15);
    EXPECT_NEAR(r[0].y, std::sqrt(0.75), 1e-15);
    GenArc same = GenArc::CreateCircleArc(Coord(0, 1), Coord(-1, 0), Pi / 2);
    // These arcs overlap along a quarter circle, so a result of 0 does not mean that they are
    // apart.
    EXPECT_EQ(XGenArcs(upper, same, r), 0) << "arcs of one circle: the caller compares ends";

    API_PolyArc arcs[] = {{3, 4, 1.0}, {1, 2, -1.0}, {3, 4, 2.0}};
    // The result is a position in the array, matched on begIndex only. Of the two records
    // beginning at 3 the first wins, and 2 is not found although it is the endIndex of a record.
    EXPECT_EQ(FindArc(arcs, 3, 3), 0);
    EXPECT_EQ(FindArc(arcs, 3, 1), 1);
    EXPECT_EQ(FindArc(arcs, 3, 2), -1);
    GenArc circle;
    EXPECT_TRUE(SetGenArcCircle(circle, upper));
    EXPECT_TRUE(circle.IsWholeCircle());
    // The same point was rejected on the upper half above; on the full circle made from that arc
    // it is accepted.
    EXPECT_TRUE(ValidGenArcPointEps(circle, Coord(0, -1), Eps));
}
