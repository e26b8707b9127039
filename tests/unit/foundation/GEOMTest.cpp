/*
 * Checks the geometry and colour classes against values worked out by hand: vectors in two and
 * three dimensions, planes, segments, colour conversion and rectangles. Much of it pins down edge
 * cases, such as division by almost nothing, null vectors, degenerate planes and points exactly on
 * a boundary. Results that involve rounding are compared within a small tolerance, while values
 * that must stay untouched are compared exactly. The tests share no state, so they can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/GEOM.hpp"
#include "foundation/IMGColor.hpp"

using GEOM::Plane;
using GEOM::Vector2D;
using GEOM::Vector3D;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A tolerance of 0 demands exact equality, which the tests use to show that an operation left a
// vector alone.
void ExpectNear3(const Vector3D& v, double x, double y, double z, double tol = 1e-12)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

TEST(GeomVector, Defaults)
{
    // A default vector is the unit vector along x, not the null vector.
    ExpectNear3(Vector3D(), 1, 0, 0, 0);
    EXPECT_EQ(Vector2D().x, 1.0);
    EXPECT_EQ(Vector2D().y, 0.0);
    const Plane p;
    ExpectNear3(p.normal, 1, 0, 0, 0);
    ExpectNear3(p.point, 0, 0, 0, 0);
    EXPECT_FALSE(p.degenerate);
}

TEST(GeomVector, DivisionRules)
{
    Vector3D v(2, 4, 6);
    // The two 3D forms differ: the assignment refuses divisors near 0, while the binary operator
    // refuses 0.0 itself and still divides by 0.000001.
    v /= 0.000001;  // within the tolerance of 0: unchanged
    ExpectNear3(v, 2, 4, 6, 0);
    ExpectNear3(v / 0.000001, 2e6, 4e6, 6e6, 1e-6);
    ExpectNear3(v / 0.0, 2, 4, 6, 0);

    Vector2D w(2, 4);
    w /= 0.000001;  // both plane forms divide
    EXPECT_NEAR(w.x, 2e6, 1e-6);
    EXPECT_NEAR((Vector2D(2, 4) / 0.000001).y, 4e6, 1e-6);
    Vector2D z(2, 4);
    z /= 0.0;
    EXPECT_EQ(z.x, 2.0);
    EXPECT_EQ((Vector2D(2, 4) / 0.0).y, 4.0);
}

TEST(GeomVector, DotCrossAndTolerance)
{
    const Vector3D a(1, 2, 3), b(4, 5, 6);
    // 1 * 4 + 2 * 5 + 3 * 6 = 32.
    EXPECT_DOUBLE_EQ(a * b, 32.0);  // operator* of two vectors is the dot product
    ExpectNear3(a.Vectorial(b), -3, 6, -3);
    // Components may differ by less than 0.00001; here the difference is 0.0000099.
    EXPECT_TRUE(a == Vector3D(1.0000099, 2, 3));
    EXPECT_FALSE(a == Vector3D(1.00001, 2, 3));  // open bound
    EXPECT_TRUE(Vector3D(0.000009, -0.000009, 0).IsNull());

    Vector3D tiny(0.000001, 0, 0);
    // The length is below the tolerance, so the vector stays as it is instead of being divided by
    // almost nothing.
    tiny.Normalize();
    ExpectNear3(tiny, 0.000001, 0, 0, 0);

    // Opposite directions count as parallel. A null vector is not parallel to a real one, but it
    // is to another that is null within the tolerance.
    EXPECT_TRUE(Vector3D(1, 0, 0).IsParallel(Vector3D(-2, 0, 0)));
    EXPECT_FALSE(Vector3D(0, 0, 0).IsParallel(Vector3D(1, 0, 0)));
    EXPECT_TRUE(Vector3D(0, 0, 0).IsParallel(Vector3D(0.000001, 0, 0)));
}

TEST(GeomVector, AnglesNeverNaN)
{
    // Nearly parallel vectors whose normalised dot product rounds past 1.
    const Vector3D a(0.1, 0.2, 0.3);
    const Vector3D b = a * 3.0000000000000004;
    const double angle = a.GetAngle(b);
    EXPECT_FALSE(std::isnan(angle));
    // The tolerance is wide because acos is steep near 1: a dot product short of 1 by 1e-16
    // already gives an angle of about 1.5e-8.
    EXPECT_NEAR(angle, 0.0, 1e-7);
    EXPECT_NEAR(Vector3D(1, 0, 0).GetAngle(Vector3D(-1, 0, 0)), kPi, 1e-12);
    for (int i = 0; i < 1000; ++i) {
        const Vector3D v(0.1 * i + 0.3, 0.7 * i + 0.11, 0.013 * i);
        EXPECT_FALSE(std::isnan(v.GetAngle(v * (1.0 + i * 1e-16))));
        // The reversed vector tests the other end, where rounding could go below -1.
        EXPECT_FALSE(std::isnan(v.GetAngle(-v)));
    }
}

TEST(GeomVector2D, ClockAngleAndQuarters)
{
    EXPECT_NEAR(Vector2D(0, 0).GetClockAngle(), kPi / 2, 1e-15);
    EXPECT_EQ(Vector2D(0, 0).GetQuarter(), 1);
    EXPECT_EQ(Vector2D(1, 0).GetClockAngle(), 0.0);
    // Just below the x axis the angle is almost a full turn, not a small negative number.
    const double a = Vector2D(1, -0.000001).GetClockAngle();
    EXPECT_LT(a, 2 * kPi);
    EXPECT_GT(a, 2 * kPi - 1e-5);
    // A half axis belongs to the quarter that ends there when turning anticlockwise: the positive
    // y axis to 1, the negative x axis to 2. The positive x axis is thus in quarter 4, although
    // its clock angle is 0.
    const struct {
        double x, y;
        int quarter;
    } cases[] = {{0, 5, 1}, {-5, 0, 2}, {0, -5, 3}, {5, 0, 4}, {1, 1, 1}, {-1, 1, 2}, {-1, -1, 3}, {1, -1, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(Vector2D(c.x, c.y).GetQuarter(), c.quarter) << c.x << "," << c.y;
}

TEST(GeomVector2D, RotationsAndSides)
{
    Vector2D v(1, 2);
    // With true the turn is anticlockwise, (x, y) to (-y, x), and with false it goes back. No sine
    // is involved, so the results are exact.
    v.Rotate90(true);
    EXPECT_EQ(v.x, -2.0);
    EXPECT_EQ(v.y, 1.0);
    v.Rotate90(false);
    EXPECT_EQ(v.x, 1.0);
    EXPECT_EQ(v.y, 2.0);
    Vector2D r(1, 0);
    r.Rotate(kPi / 2);
    EXPECT_NEAR(r.x, 0.0, 1e-15);
    EXPECT_NEAR(r.y, 1.0, 1e-15);
    // 1 * 4 - 2 * 3 = -2.
    EXPECT_DOUBLE_EQ(Vector2D(1, 2).vectorial(Vector2D(3, 4)), -2.0);
    const Vector2D a(0, 0), b(10, 0);
    EXPECT_TRUE(Vector2D(5, 1).IsOnTheLeftSideOfLine(a, b));
    EXPECT_FALSE(Vector2D(5, -1).IsOnTheLeftSideOfLine(a, b));
    // A point on the line counts as being on both sides, so the two tests are not opposites of
    // each other.
    EXPECT_TRUE(Vector2D(5, 0).IsOnTheLeftSideOfLine(a, b));
    EXPECT_TRUE(Vector2D(5, 0).IsOnTheRightSideOfLine(a, b));
    EXPECT_TRUE(Vector2D(5, -1).IsOnTheRightSideOfLine(a, b));
}

TEST(GeomVector, Rotate)
{
    Vector3D v(1, 0, 0);
    v.Rotate(kPi / 2, Vector3D(0, 0, 1));
    ExpectNear3(v, 0, 1, 0);

    // The axis (1,1,1) takes the f = 2 frame; the component along the axis is kept and a full
    // third of a turn permutes the unit vectors.
    Vector3D w(1, 0, 0);
    w.Rotate(2 * kPi / 3, Vector3D(1, 1, 1));
    ExpectNear3(w, 0, 1, 0, 1e-12);
    Vector3D u(3, -1, 2);
    const Vector3D axis(1, 1, 1);
    // A rotation keeps the component along its axis and the length; 3, -1, 2 has length sqrt(9 + 1
    // + 4).
    const double along = u * axis;
    u.Rotate(0.7, axis);
    EXPECT_NEAR(u * axis, along, 1e-12);
    EXPECT_NEAR(u.GetLength(), std::sqrt(14.0), 1e-12);
}

TEST(GeomVector, ANormalIsPerpendicular)
{
    const Vector3D cases[] = {Vector3D(1, 2, 3), Vector3D(1, 1, 1), Vector3D(-2, -2, -2), Vector3D(0, 0, 1)};
    for (const Vector3D& v : cases) {
        const Vector3D n = v.GetANormal();
        EXPECT_NEAR(n * v, 0.0, 1e-12);
        // A null vector would pass the dot product check too, so it is ruled out separately.
        EXPECT_FALSE(n.IsNull());
    }
}

TEST(GeomPlane, ThreePoints)
{
    const Plane p(Vector3D(0, 0, 0), Vector3D(1, 0, 0), Vector3D(1, 1, 0));
    EXPECT_FALSE(p.degenerate);
    EXPECT_FALSE(p.IsValid());  // IsValid answers "degenerate"
    // The order of the points decides the sign of the normal, so the sign is left open here.
    EXPECT_NEAR(std::fabs(p.normal.z), 1.0, 1e-15);

    const Plane collinear(Vector3D(0, 0, 0), Vector3D(1, 1, 1), Vector3D(2, 2, 2));
    EXPECT_TRUE(collinear.degenerate);
    EXPECT_TRUE(collinear.IsValid());
    Vector3D p1(7, 7, 7), p2(8, 8, 8);
    // A degenerate plane has no intersection, and both output points must keep what the caller put
    // in.
    EXPECT_FALSE(collinear.InterSectionWithPlane(p, p1, p2));
    ExpectNear3(p1, 7, 7, 7, 0);
    ExpectNear3(p2, 8, 8, 8, 0);
}

TEST(GeomPlane, CoincidentPointsAreDegenerate)
{
    const Vector3D a(1, 2, 3), b(4, 5, 6);
    const Plane cases[] = {Plane(a, a, b), Plane(a, b, b), Plane(a, b, a)};
    for (const Plane& p : cases) {
        EXPECT_TRUE(p.degenerate);
        ExpectNear3(p.normal, 1, 0, 0, 0);  // normal left as it was
    }
    // Starting from another normal shows that Set keeps the existing one rather than going back to
    // the default.
    Plane q(Vector3D(0, 0, 1), Vector3D(0, 0, 0));
    q.Set(a, a, b);
    EXPECT_TRUE(q.degenerate);
    ExpectNear3(q.normal, 0, 0, 1, 0);
}

// Three points that are not in line but so close together that the cross product of their differences
// is shorter than the tolerance: the normal cannot be made a unit vector, so the plane is degenerate and
// keeps its normal. A little larger, the same triangle spans a plane with a unit normal.
TEST(GeomPlane, ATriangleTooSmallToNormaliseIsDegenerate)
{
    struct Case {
        double leg;  // the legs of a right triangle; their cross product is leg * leg
        bool degenerate;
    };
    // 0.003 squared is 0.000009, below the tolerance of 0.00001; 0.004 squared is 0.000016, above
    // it.
    for (const Case& c : {Case{0.003, true}, Case{0.004, false}}) {
        SCOPED_TRACE(c.leg);
        Plane p(Vector3D(0, 0, 1), Vector3D(5, 5, 5));
        p.Set(Vector3D(1, 1, 2), Vector3D(1 + c.leg, 1, 2), Vector3D(1 + c.leg, 1 + c.leg, 2));
        EXPECT_EQ(p.degenerate, c.degenerate);
        // The point is taken over even when the plane turns out degenerate.
        ExpectNear3(p.point, 1, 1, 2, 0);
        if (c.degenerate)
            ExpectNear3(p.normal, 0, 0, 1, 0);
        else
            EXPECT_NEAR(p.normal.GetLength(), 1.0, 1e-12);
    }
}

TEST(GeomPlane, NormalAndPoint)
{
    const Plane p(Vector3D(0, 0, 5), Vector3D(1, 2, 3));
    ExpectNear3(p.normal, 0, 0, 1);
    EXPECT_FALSE(p.degenerate);
    const Plane d(Vector3D(0, 0.000001, 0), Vector3D(1, 2, 3));
    EXPECT_TRUE(d.degenerate);
    // Projecting onto a degenerate plane gives the default vector, whatever the input point.
    ExpectNear3(d.Project(Vector3D(4, 5, 6)), 1, 0, 0, 0);
}

TEST(GeomPlane, PlanesMeet)
{
    const Plane z0(Vector3D(0, 0, 1), Vector3D(0, 0, 0));
    const Plane x0(Vector3D(1, 0, 0), Vector3D(0, 0, 0));
    Vector3D p1, p2;
    ASSERT_TRUE(z0.InterSectionWithPlane(x0, p1, p2));
    ExpectNear3(p1, 0, 0, 0);
    // The second point lies 10 units from the first along the common line, here the y axis.
    EXPECT_NEAR((p2 - p1).GetLength(), 10.0, 1e-12);
    EXPECT_NEAR(std::fabs(p2.y - p1.y), 10.0, 1e-12);
    // The normal is reversed and three times as long, yet the planes are parallel and do not meet.
    const Plane z5(Vector3D(0, 0, -3), Vector3D(1, 1, 5));
    EXPECT_FALSE(z0.InterSectionWithPlane(z5, p1, p2));
}

TEST(GeomPlane, LineAndHeight)
{
    // The three points span the plane z = x, so the height at (3, 7) is 3.
    const Plane tilted(Vector3D(0, 0, 0), Vector3D(1, 0, 1), Vector3D(1, 1, 1));
    Vector3D p;
    ASSERT_TRUE(tilted.InterSectionWithLine(Vector3D(2, 0, -5), Vector3D(2, 0, 5), p));
    ExpectNear3(p, 2, 0, 2);
    EXPECT_NEAR(tilted.GetZCoord(3, 7), 3.0, 1e-12);
    // A line parallel to the plane has no point.
    p = Vector3D(9, 9, 9);
    EXPECT_FALSE(tilted.InterSectionWithLine(Vector3D(0, 0, 1), Vector3D(0, 5, 1), p));
    ExpectNear3(p, 9, 9, 9, 0);
    // A vertical plane answers its own point's height, never inf or NaN.
    const Plane vertical(Vector3D(1, 0, 0), Vector3D(2, 3, 4));
    EXPECT_EQ(vertical.GetZCoord(10, 10), 4.0);
}

TEST(GeomPlane, MoveAndRotate)
{
    Plane p(Vector3D(0, 0, 1), Vector3D(0, 0, 0));
    const Plane moved = p + Vector3D(1, 2, 3);
    ExpectNear3(p.point, 1, 2, 3, 0);  // the plane itself moves
    ExpectNear3(moved.point, 1, 2, 3, 0);
    // A quarter turn about the x axis takes (x, y, z) to (x, -z, y), so the point (1, 2, 3) moves
    // to (1, -3, 2).
    p.Rotate(kPi / 2, Vector3D(0, 0, 0), Vector3D(1, 0, 0));
    ExpectNear3(p.normal, 0, -1, 0);
    ExpectNear3(p.point, 1, -3, 2);
}

TEST(GeomSegment, OnSegment)
{
    const GEOM::Segment3D s(Vector3D(0, 0, 0), Vector3D(10, 0, 0));
    EXPECT_TRUE(s.IsOnSegment(Vector3D(5, 0, 0)));
    // The end points do not count as on the segment, but a segment of zero length does contain its
    // single point.
    EXPECT_FALSE(s.IsOnSegment(Vector3D(0, 0, 0)));
    EXPECT_FALSE(s.IsOnSegment(Vector3D(10, 0, 0)));
    EXPECT_FALSE(s.IsOnSegment(Vector3D(11, 0, 0)));
    EXPECT_FALSE(s.IsOnSegment(Vector3D(5, 1, 0)));
    const GEOM::Segment3D point(Vector3D(1, 1, 1), Vector3D(1, 1, 1));
    EXPECT_TRUE(point.IsOnSegment(Vector3D(1, 1, 1)));
    EXPECT_TRUE(s == GEOM::Segment3D(Vector3D(0.000001, 0, 0), Vector3D(10, 0, 0)));
}

TEST(GeomColor, HslConversions)
{
    // Hue is in degrees, the rest from 0 to 1. For 0.2, 0.4, 0.6 the lightness is (0.6 + 0.2) / 2
    // = 0.4, the saturation 0.4 / 0.8 = 0.5 and the hue 240 - 30 = 210. Greys have hue and
    // saturation 0.
    const struct {
        double r, g, b, hue, sat, light;
    } cases[] = {
        {1, 0, 0, 0, 1, 0.5},      {1, 0, 1, 300, 1, 0.5},   {1, 0, 0.5, 330, 1, 0.5}, {0, 1, 0, 120, 1, 0.5},
        {0, 0, 1, 240, 1, 0.5},    {0.2, 0.4, 0.6, 210, 0.5, 0.4}, {0.9, 0.8, 0.3, 50, 0.75, 0.6},
        {0, 0, 0, 0, 0, 0},        {0.5, 0.5, 0.5, 0, 0, 0.5}, {1, 1, 1, 0, 0, 1},
    };
    for (const auto& c : cases) {
        const IMG::Color color(c.r, c.g, c.b);
        EXPECT_NEAR(color.hue, c.hue, 1e-9) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(color.saturation, c.sat, 1e-9);
        EXPECT_NEAR(color.lightness, c.light, 1e-9);
        // Starting values outside the valid range show that GetRGB sets all three.
        double r = -1, g = -1, b = -1;
        color.GetRGB(r, g, b);
        EXPECT_NEAR(r, c.r, 1e-9);
        EXPECT_NEAR(g, c.g, 1e-9);
        EXPECT_NEAR(b, c.b, 1e-9);
    }
}

}  // namespace

namespace {

// Lists the corners around the outline, starting at (x0, y0).
GEOM::Rectangle Box(double x0, double y0, double x1, double y1)
{
    return GEOM::Rectangle(Vector2D(x0, y0), Vector2D(x1, y0), Vector2D(x1, y1), Vector2D(x0, y1));
}

TEST(GeomRectangle, DistanceCases)
{
    // Touching or crossing gives 0, and one rectangle inside the other gives -1 in either order,
    // so a caller must not take the result for a plain length. The diagonal case runs from (1, 1)
    // to (4, 5): 3 across and 4 up make 5.
    const struct {
        const char* name;
        GEOM::Rectangle a, b;
        double distance;
    } cases[] = {
        {"shared edge", Box(0, 0, 1, 1), Box(1, 0, 2, 1), 0.0},
        {"crossing", Box(0, 0, 2, 2), Box(1, 1, 3, 3), 0.0},
        {"inside", Box(0, 0, 10, 10), Box(2, 2, 3, 3), -1.0},
        {"around", Box(2, 2, 3, 3), Box(0, 0, 10, 10), -1.0},
        {"side by side", Box(0, 0, 1, 1), Box(4, 0, 5, 1), 3.0},
        {"diagonal corners", Box(0, 0, 1, 1), Box(4, 5, 6, 7), 5.0},
        {"corner over an edge", Box(0, 0, 10, 1), Box(4, 3, 6, 5), 2.0},
        {"edge under a corner", Box(4, 3, 6, 5), Box(0, 0, 10, 1), 2.0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.a.GetDistance(c.b), c.distance, 1e-12) << c.name;
    // A rotated square whose corner points at a flat edge.
    const GEOM::Rectangle diamond(Vector2D(5, 3), Vector2D(6, 4), Vector2D(5, 5), Vector2D(4, 4));
    // The lowest corner is (5, 3) and the edge lies at y = 1.
    EXPECT_NEAR(diamond.GetDistance(Box(0, 0, 10, 1)), 2.0, 1e-12);
}

TEST(GeomRectangle, InsideAndIntersection)
{
    // One vertex of the argument inside this rectangle is enough, as the next case with two
    // vertices outside shows.
    EXPECT_TRUE(Box(0, 0, 10, 10).IsInsideAnyVertex(Box(2, 2, 3, 3)));
    EXPECT_TRUE(Box(0, 0, 10, 10).IsInsideAnyVertex(Box(10, 5, 12, 6)));  // on the boundary
    EXPECT_FALSE(Box(0, 0, 10, 10).IsInsideAnyVertex(Box(11, 5, 12, 6)));
    EXPECT_TRUE(Box(0, 0, 1, 1).IsIntersectedWith(Box(1, 1, 2, 2)));  // touching corners
    EXPECT_FALSE(Box(0, 0, 1, 1).IsIntersectedWith(Box(1.1, 0, 2, 1)));
}

}  // namespace
