// The geometry of volumetrics checked against exact values: two planes over jittered grids, whose
// difference is a plane with known cut and fill over any polygon (Green's theorem on the polygon cut at
// the zero line); single triangles whose split is worked out by hand; the region's cut of convex polygons
// against the host's own intersection.
#include "VolumetricsChecks.hpp"

namespace {

using namespace VolumetricsChecks;
using VolumetricsGeometry::Region;

CutFill Table(const std::vector<std::vector<double>>& rows)
{
    CutFill sums;
    for (const auto& r : rows) VolumetricsGeometry::Add(sums, Geometry::Triangle3D({r[0], r[1], r[2]}, {r[3], r[4], r[5]}, {r[6], r[7], r[8]}));
    return sums;
}

const Geometry::CustomIrregularPolygon2D& LShapeWithHole()
{
    static const Geometry::CustomIrregularPolygon2D polygon =
        Polygon({{{0.5, 0.5}, {18.5, 0.5}, {18.5, 6.2}, {9.3, 6.2}, {9.3, 11.5}, {0.5, 11.5}},
                 {{3.1, 3.3}, {3.1, 5.9}, {6.4, 5.9}, {6.4, 3.3}}});
    return polygon;
}

}  // namespace

// Two planes over jittered grids of different spacing: the zero line runs through many triangles of both
// (mixed triangles), the region is concave with a hole. Cut, fill and both areas are the analytic ones.
TEST(VolumetricsDifference, PlanesOverJitteredGridsGiveTheAnalyticCutAndFill)
{
    const PlaneZ lower{10.0, 0.05, 0.02}, upper{8.0, 0.25, 0.1};
    const PlaneZ difference = upper - lower;
    const std::vector<Geometry::Triangle3D> first = JitteredGrid(-1, -1, 22, 15, 1.0, 0.2, 7, lower);
    const std::vector<Geometry::Triangle3D> second = JitteredGrid(-1.3, -0.8, 16, 11, 1.37, 0.27, 11, upper);
    const Region region(LShapeWithHole(), first.size());
    const std::vector<Geometry::Triangle3D> result = VolumetricsGeometry::Difference(first, second, region);
    ASSERT_GT(result.size(), first.size());
    ExpectOneSided(result);
    for (const Geometry::Triangle3D& t : result)
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(t[k].z, difference.At(t[k].x, t[k].y), 1e-9);

    const CutFill expected = Analytic(LShapeWithHole(), difference);
    ASSERT_GT(expected.fill, 1.0);
    ASSERT_GT(expected.cut, 1.0);
    ExpectSums(VolumetricsGeometry::Sum(result, nullptr), expected, "the difference surface");
    // Counted again inside the region (the triangles lie in it already), and inside a triangle across the
    // region's hole and its inner corner: there the analytic values are those of the host's intersection.
    ExpectSums(VolumetricsGeometry::Sum(result, &region), expected, "inside its own region");
    const Geometry::CustomIrregularPolygon2D across = Polygon({{{2, 1}, {15, 2}, {8, 10}}});
    const Region part(across, result.size());
    const CutFill inside = Analytic(across.Intersect(LShapeWithHole()), difference);
    ExpectSums(VolumetricsGeometry::Sum(result, &part), inside, "inside a triangle across it");
}

// The same two grids with the planes swapped: fill and cut change places.
TEST(VolumetricsDifference, SwappedBasesSwapCutAndFill)
{
    const PlaneZ a{1.0, 0.1, -0.05}, b{0.0, 0.0, 0.1};
    const std::vector<Geometry::Triangle3D> one = JitteredGrid(-1, -1, 22, 15, 1.0, 0.2, 3, a);
    const std::vector<Geometry::Triangle3D> other = JitteredGrid(-1, -1, 22, 15, 1.0, 0.2, 4, b);
    const Region region(LShapeWithHole(), one.size());
    const CutFill forward = VolumetricsGeometry::Sum(VolumetricsGeometry::Difference(one, other, region), nullptr);
    const CutFill backward = VolumetricsGeometry::Sum(VolumetricsGeometry::Difference(other, one, region), nullptr);
    EXPECT_NEAR(forward.fill, backward.cut, Exact);
    EXPECT_NEAR(forward.cut, backward.fill, Exact);
    ExpectSums(forward, Analytic(LShapeWithHole(), b - a), "second minus first");
}

// Two identical bases: every difference is 0, nothing is cut or filled, the plan area is the region's.
TEST(VolumetricsDifference, IdenticalBasesDifferByNothing)
{
    const std::vector<Geometry::Triangle3D> base = JitteredGrid(-1, -1, 22, 15, 1.0, 0.2, 5, PlaneZ{3, 0.2, 0.1});
    const Region region(LShapeWithHole(), base.size());
    const std::vector<Geometry::Triangle3D> result = VolumetricsGeometry::Difference(base, base, region);
    for (const Geometry::Triangle3D& t : result)
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(t[k].z, 0.0, 1e-12);
    const CutFill sums = VolumetricsGeometry::Sum(result, nullptr);
    EXPECT_EQ(sums.fill, 0.0);
    EXPECT_EQ(sums.cut, 0.0);
    EXPECT_NEAR(sums.planArea, LShapeWithHole().CalcArea(), Exact);
}

// A triangle of a base whose difference is 0 at one vertex and has both signs at the others is split from
// that vertex to the opposite side: half its area is fill, half is cut, a third of a unit each.
TEST(VolumetricsDifference, ATriangleWithAVertexOnTheZeroLineIsSplitFromThatVertex)
{
    const std::vector<Geometry::Triangle3D> flat = {Geometry::Triangle3D({0, 0, 5}, {2, 0, 5}, {0, 2, 5})};
    const std::vector<Geometry::Triangle3D> tilted = {Geometry::Triangle3D({0, 0, 5}, {2, 0, 6}, {0, 2, 4})};
    const Region region(Polygon({{{0, 0}, {2, 0}, {0, 2}}}), 1);
    const std::vector<Geometry::Triangle3D> result = VolumetricsGeometry::Difference(flat, tilted, region);
    ASSERT_EQ(result.size(), 2u);
    ExpectOneSided(result);
    const CutFill sums = VolumetricsGeometry::Sum(result, nullptr);
    EXPECT_NEAR(sums.fill, 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(sums.cut, 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(sums.planArea, 2.0, 1e-12);
}

// Bases that only touch, or a region that misses them, give nothing.
TEST(VolumetricsDifference, NoCommonAreaGivesNoTriangle)
{
    const std::vector<Geometry::Triangle3D> a = {Geometry::Triangle3D({0, 0, 0}, {2, 0, 0}, {0, 2, 0})};
    const std::vector<Geometry::Triangle3D> touching = {Geometry::Triangle3D({2, 0, 1}, {4, 0, 1}, {2, 2, 1})};
    const Region region(Polygon({{{-1, -1}, {5, -1}, {5, 3}, {-1, 3}}}), 1);
    EXPECT_TRUE(VolumetricsGeometry::Difference(a, touching, region).empty());
    const Region away(Polygon({{{10, 10}, {12, 10}, {12, 12}}}), 1);
    EXPECT_TRUE(VolumetricsGeometry::Difference(a, a, away).empty());
    const Region empty(Geometry::CustomIrregularPolygon2D(), 1);
    EXPECT_TRUE(VolumetricsGeometry::Difference(a, a, empty).empty());
}

// The table's rule for single triangles (heights are differences), worked out by hand.
TEST(VolumetricsCutFill, TrianglesAreClassifiedWithTheToleranceAndSplitExactly)
{
    struct Case {
        const char* what;
        std::vector<std::vector<double>> rows;
        double fill, cut, plan;
    };
    const Case cases[] = {
        {"1 m of fill over 10 m by 10 m", {{0, 0, 1, 10, 0, 1, 10, 10, 1}, {0, 0, 1, 10, 10, 1, 0, 10, 1}}, 100, 0, 100},
        {"both signs, split along the zero line: fill 5/6, cut 1/6", {{0, 0, 1, 2, 0, -1, 0, 2, 1}}, 5.0 / 6, 1.0 / 6, 2},
        {"-1e-12 counts as 0: all fill", {{0, 0, -1e-12, 1, 0, 2, 0, 1, 2}}, 2.0 / 3, 0, 0.5},
        {"all within the tolerance: no volume", {{0, 0, 9e-6, 1, 0, -9e-6, 0, 1, 0}}, 0, 0, 0.5},
        {"a vertex at 0, one above, one below", {{0, 0, 0, 2, 0, 1, 0, 2, -1}}, 1.0 / 3, 1.0 / 3, 2},
        {"all below: cut", {{0, 0, -3, 3, 0, -3, 0, 3, -3}}, 0, 13.5, 4.5},
        {"clockwise counts the same", {{0, 0, 1, 0, 2, 1, 2, 0, -1}}, 5.0 / 6, 1.0 / 6, 2},
    };
    for (const Case& c : cases) {
        const CutFill sums = Table(c.rows);
        EXPECT_NEAR(sums.fill, c.fill, 1e-12) << c.what;
        EXPECT_NEAR(sums.cut, c.cut, 1e-12) << c.what;
        EXPECT_NEAR(sums.planArea, c.plan, 1e-12) << c.what;
    }
}

// The surface area is that of the triangles in space: a triangle rising 3 over 4 is 5/4 of its plan area.
TEST(VolumetricsCutFill, TheSurfaceAreaIsTheAreaInSpace)
{
    const CutFill sums = Table({{0, 0, 0, 4, 0, 3, 0, 4, 0}});
    EXPECT_NEAR(sums.planArea, 8.0, 1e-12);
    EXPECT_NEAR(sums.surfaceArea, 10.0, 1e-12);
}

// The region's cut of convex polygons: the parts cover exactly what the host's intersection covers, in
// all of its cases (inside, outside, across one edge, across a corner, around a hole).
TEST(VolumetricsRegion, PartsCoverWhatTheHostsIntersectionCovers)
{
    const Geometry::CustomIrregularPolygon2D& polygon = LShapeWithHole();
    const Region region(polygon, 64);
    const std::vector<PlanRing> probes = {
        {{1, 1}, {2, 1}, {1, 2}},                      // inside
        {{20, 20}, {21, 20}, {20, 21}},                // outside
        {{17, 1}, {20, 1}, {17, 3}},                   // across one edge
        {{8, 5}, {11, 5}, {11, 8}, {8, 8}},            // around the inner corner
        {{2, 2}, {8, 2}, {8, 7}, {2, 7}},              // around the hole
        {{0.5, 0.5}, {3, 0.5}, {0.5, 3}},              // on two edges, inside
        {{3.1, 3.3}, {6.4, 3.3}, {6.4, 5.9}},          // on the hole's edges, inside it
        {{-5, -5}, {30, -5}, {30, 30}, {-5, 30}},      // around all of it
    };
    for (const PlanRing& r : probes) {
        VolumetricsGeometry::Convex c;
        for (const Geometry::Coord& p : r) c.Add(p.x, p.y);
        std::vector<VolumetricsGeometry::Convex> parts;
        region.Cut(c, parts);
        double area = 0;
        for (const VolumetricsGeometry::Convex& part : parts) {
            EXPECT_GT(part.DoubleArea(), 0.0);
            area += part.DoubleArea() / 2;
        }
        GS::Array<Geometry::Coord> points;
        for (const Geometry::Coord& p : r) points.Push(p);
        const double expected = Geometry::CustomIrregularPolygon2D(points).Intersect(polygon).CalcArea();
        EXPECT_NEAR(area, expected, 1e-9) << r[0].x << " " << r[0].y;
    }
}

// Spot levels A (0, 0), B (10, 0), C (10, 10), D (0, 10) at 84 and M (5, e) at 88 on the boundary
// A-M-B-C-D: the terrain A-M-D, M-B-C, M-C-D covers 117.88 m² in space (by hand: |(5, 0, 4) x (0, 10, 0)| / 2
// twice and |(5, 10, -4) x (-5, 10, -4)| / 2, that is sqrt(4100) + sqrt(11600) / 2), 100 m² in plan, and
// holds 100 * 256 / 3 m³ above 0 (its mean height 256 / 3 over each half). A sliver A-M-B outside the
// boundary (standing 4 high over its 10 m) adds nothing: not when its plan area is too small to cut
// (e = 1e-11), nor when it is cut and lies wholly outside (e = 1e-8), nor when the region is the boundary
// straightened by a Boolean operation's tolerance (A-B-C-D, the sliver inside it) and the boundary as
// stored is given beside it.
TEST(VolumetricsCutFill, ASliverOutsideTheBoundaryAddsNothing)
{
    struct Case {
        double e;
        bool straightened;
    };
    for (const Case c : {Case{1e-11, false}, Case{1e-8, false}, Case{1e-11, true}}) {
        const API_Coord3D a{0, 0, 84}, m{5, c.e, 88}, b{10, 0, 84}, cc{10, 10, 84}, d{0, 10, 84};
        const std::vector<Geometry::Triangle3D> triangles = {Geometry::Triangle3D(a, m, b), Geometry::Triangle3D(a, m, d),
                                                             Geometry::Triangle3D(m, b, cc), Geometry::Triangle3D(m, cc, d)};
        const PlanRing boundary{{0, 0}, {5, c.e}, {10, 0}, {10, 10}, {0, 10}};
        const Region stored(Polygon({boundary}), triangles.size());
        const Region square(Polygon({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}), triangles.size());
        const CutFill sums = c.straightened ? VolumetricsGeometry::Sum(triangles, &square, &stored) : VolumetricsGeometry::Sum(triangles, &stored);
        EXPECT_NEAR(sums.surfaceArea, std::sqrt(4100.0) + std::sqrt(11600.0) / 2, 1e-6) << c.e << " " << c.straightened;
        EXPECT_NEAR(sums.planArea, 100.0, 1e-6) << c.e;
        EXPECT_NEAR(sums.fill, 100.0 * 256.0 / 3.0, 1e-5) << c.e;
        EXPECT_EQ(sums.cut, 0.0) << c.e;
    }
}
