// The plan geometry of terrain surfaces: the exact hull and its turns, the merge of coincident points
// (against the neighbour-swapping sort it replaces), the test whether a triangle holds a point, the
// indexes that find points, triangles and keys again, and the grid that places points and segments
// against a polygon.
#include <numeric>
#include <random>

#include "SurfaceFixture.hpp"
#include "surface/SurfaceGeometry.hpp"

using namespace SurfaceTest;
using SurfaceGeometry::MemberPoint;

namespace {

std::vector<CPPoint> Hull(const std::vector<CPPoint>& points) { return convex_hull(points); }

// The sort and merge the O(n log n) merge replaces: passes of neighbour comparisons, a merge compared again
// at the same place, a swap when the left point lies strictly right of its neighbour; until a pass swaps
// nothing or the passes run out.
std::vector<MemberPoint> BubbleMerge(std::vector<MemberPoint> p)
{
    for (std::size_t pass = 1; pass < p.size(); ++pass) {
        bool swapped = false;
        std::size_t k = 0;
        while (k + pass < p.size() && k + 1 < p.size()) {
            MemberPoint& a = p[k];
            MemberPoint& b = p[k + 1];
            if (std::fabs(b.x - a.x) < 0.0001 && std::fabs(b.y - a.y) < 0.0001) {
                p.erase(p.begin() + static_cast<std::ptrdiff_t>(a.z > b.z + 0.00001 ? k : k + 1));
                continue;
            }
            if (a.x > b.x) {
                std::swap(a, b);
                swapped = true;
            }
            ++k;
        }
        if (!swapped) break;
    }
    return p;
}

}  // namespace

// A point leaves the hull only when it lies more than 0.00001 inside the line of its neighbours, measured
// as a distance: a dent of 5e-6 between points 10 apart stays (its cross product, 5e-5 m², is large), one
// of 2e-5 between points 0.01 apart goes (its cross product, 2e-7 m², is tiny).
TEST(SurfaceHull, KeepsCollinearPointsAndDropsPointsInsideByMoreThanTheTolerance)
{
    struct Case {
        const char* what;
        std::vector<CPPoint> points;
        std::vector<CPPoint> hull;
    };
    const Case cases[] = {
        {"three on a line go out and back", {{0, 0}, {2, 0}, {1, 0}}, {{0, 0}, {1, 0}, {2, 0}, {1, 0}, {0, 0}}},
        {"a square with a point on an edge and one inside",
         {{0, 0}, {2, 2}, {1, 1}, {2, 0}, {0, 2}, {1, 0}},
         {{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}},
        {"a dent of 5e-6 m stays", {{0, 0}, {10, 0}, {5, 5e-6}, {5, 5}}, {{0, 0}, {5, 5e-6}, {10, 0}, {5, 5}, {0, 0}}},
        {"a dent of 1e-11 m stays", {{0, 0}, {10, 0}, {5, 1e-11}, {10, 10}, {0, 10}},
         {{0, 0}, {5, 1e-11}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}},
        {"a dent of 5e-6 m on the upper side stays", {{0, 0}, {10, 0}, {5, 5 - 5e-6}, {10, 5}, {0, 5}},
         {{0, 0}, {10, 0}, {10, 5}, {5, 5 - 5e-6}, {0, 5}, {0, 0}}},
        {"a dent of 2e-5 m goes", {{0, 0}, {10, 0}, {5, 2e-5}, {5, 5}}, {{0, 0}, {10, 0}, {5, 5}, {0, 0}}},
        {"a dent of 2e-5 m between points 0.01 apart goes", {{0, 0}, {0.01, 0}, {0.005, 2e-5}, {0.005, 5}},
         {{0, 0}, {0.01, 0}, {0.005, 5}, {0, 0}}},
        {"a bump of 1e-9 m stays", {{0, 0}, {4, 0}, {2, -1e-9}, {2, 3}}, {{0, 0}, {2, -1e-9}, {4, 0}, {2, 3}, {0, 0}}},
        {"x apart by less than the tolerance go by exact x",
         {{0, 0}, {0.000004, 3}, {0.000002, -3}, {5, 0}},
         {{0, 0}, {0.000002, -3}, {5, 0}, {0.000004, 3}, {0, 0}}},
        {"points closer than 0.00001 count once", {{0, 0}, {4, 0}, {4.000006, 0.000006}, {2, 3}}, {{0, 0}, {4, 0}, {2, 3}, {0, 0}}},
        {"points met twice inside stay inside",
         {{0, 0}, {4, 0}, {2, 4}, {2, 1}, {2, 1}, {2, 2}, {2, 2.000001}},
         {{0, 0}, {4, 0}, {2, 4}, {0, 0}}},
        {"two points", {{1, 1}, {0, 0}}, {{0, 0}, {1, 1}, {0, 0}}},
        {"one point", {{1, 1}}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<CPPoint> hull = Hull(c.points);
        ASSERT_EQ(hull.size(), c.hull.size()) << c.what;
        for (std::size_t i = 0; i < hull.size(); ++i) {
            EXPECT_EQ(hull[i].x, c.hull[i].x) << c.what << " " << i;
            EXPECT_EQ(hull[i].y, c.hull[i].y) << c.what << " " << i;
        }
    }
    // Points whose x differ by less than 0.00001 go by y.
    EXPECT_TRUE((CPPoint{0.000005, 0}) < (CPPoint{0, 1}));
    EXPECT_FALSE((CPPoint{0, 1}) < (CPPoint{0.000005, 0}));
    // The host's list form: the first n points, the hull's levels kept.
    GS::PagedArray<API_Coord3D, 8u> list;
    for (const API_Coord3D& c : {API_Coord3D{0, 0, 5}, API_Coord3D{1, 0, 6}, API_Coord3D{0, 1, 7}, API_Coord3D{9, 9, 9}}) list.Push(c);
    API_Coord3D out[8];
    ASSERT_EQ(chainHull_2D(list, 3, out), 4);
    EXPECT_EQ(out[1].z, 6.0);
    EXPECT_EQ(out[3].z, 5.0);
}

// Turns decided exactly: the same sign as the exact expansion of the shared checks, on triples so close to
// a line that rounding decides the sign of the plain cross product.
TEST(SurfaceHull, TurnsAreDecidedExactly)
{
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> along(0.0, 1.0), tiny(-1e-13, 1e-13);
    int rounded = 0;
    for (int run = 0; run < 20000; ++run) {
        const CPPoint o{12.5 + along(random), 7.25 + along(random)}, a{1000 * along(random), 1000 * along(random)};
        const double t = along(random) * 2.0;
        const CPPoint b{o.x + t * (a.x - o.x) + tiny(random), o.y + t * (a.y - o.y) + tiny(random)};
        const int exact = TriCheck::Orientation({o.x, o.y}, {a.x, a.y}, {b.x, b.y});
        EXPECT_EQ(Orientation(o, a, b), exact) << run;
        const double c = cross(o, a, b);
        if ((c > 0) - (c < 0) != exact) ++rounded;
    }
    EXPECT_GT(rounded, 0) << "the cases reach where the plain cross product rounds wrong";
    EXPECT_EQ(Orientation({0, 0}, {1, 1}, {2, 2}), 0);
    EXPECT_EQ(Orientation({0, 0}, {1, 0}, {0, 1}), 1);
    EXPECT_EQ(Orientation({0, 0}, {0, 1}, {1, 0}), -1);
}

// Thousands of points whose x lie within 0.00001 of each other (a column surveyed with a shaky hand): the
// hull runs through every corner of the exact convex hull, in order, and nowhere else turns inwards but by
// a dent within 0.00001 of the segment between its neighbours.
TEST(SurfaceHull, FollowsTheExactHullOfAShakyColumn)
{
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> shake(0.0, 0.00003), where(0.0, 100.0);
    std::vector<CPPoint> points;
    std::vector<TriCheck::Pt> plan;
    for (int i = 0; i < 5000; ++i) {
        const double x = i % 2 == 0 ? shake(random) : where(random), y = where(random);
        points.push_back({x, y});
        plan.push_back({x, y});
    }
    const std::vector<CPPoint> hull = Hull(points);
    const std::vector<TriCheck::Pt> exact = ConvexHull(plan);
    ASSERT_GE(hull.size(), 4u);
    std::vector<TriCheck::Pt> corners;
    int dents = 0;
    for (std::size_t i = 0; i + 1 < hull.size(); ++i) {
        const CPPoint& p = hull[(i + hull.size() - 2) % (hull.size() - 1)];
        const CPPoint& q = hull[i];
        const CPPoint& r = hull[i + 1];
        if (std::any_of(exact.begin(), exact.end(), [&](const TriCheck::Pt& c) { return c.x == q.x && c.y == q.y; }))
            corners.push_back({q.x, q.y});
        if (Orientation(p, q, r) >= 0) continue;
        ++dents;
        // Its distance from the segment p-r, which it lies beside.
        const double dx = r.x - p.x, dy = r.y - p.y, along = ((q.x - p.x) * dx + (q.y - p.y) * dy) / (dx * dx + dy * dy);
        ASSERT_GT(along, 0.0) << i;
        ASSERT_LT(along, 1.0) << i;
        EXPECT_LE(std::fabs(cross(p, q, r)) / std::hypot(dx, dy), 0.00001) << i;
    }
    ASSERT_EQ(corners.size(), exact.size());
    const auto start = std::find_if(corners.begin(), corners.end(), [&](const TriCheck::Pt& c) { return c.x == exact[0].x && c.y == exact[0].y; });
    ASSERT_NE(start, corners.end());
    std::rotate(corners.begin(), start, corners.end());
    for (std::size_t i = 0; i < exact.size(); ++i) {
        EXPECT_EQ(corners[i].x, exact[i].x) << i;
        EXPECT_EQ(corners[i].y, exact[i].y) << i;
    }
    EXPECT_GT(dents, 0) << "the column has points a hair inside the line of their neighbours";
}

TEST(SurfaceMerge, KeepsTheLowerOfCoincidentPoints)
{
    struct Case {
        const char* what;
        std::vector<MemberPoint> points;
        std::vector<double> levels;  // of the points kept, in x order
    };
    const Case cases[] = {
        {"0.00005 apart, 12 listed first", {{0.00005, 0, 12}, {0, 0, 10}, {5, 5, 0}}, {10, 0}},
        {"0.00005 apart, 10 listed first", {{0, 0, 10}, {0.00005, 0, 12}, {5, 5, 0}}, {10, 0}},
        {"within 0.00001 of height the earlier stays", {{1, 1, 5.000001}, {1, 1, 5}}, {5.000001}},
        {"beyond it the lower stays", {{1, 1, 5.00002}, {1, 1, 5}}, {5}},
        {"a third point between them keeps them apart", {{0, 0, 1}, {0.00005, 0, 2}, {0.00002, 5, 3}}, {1, 3, 2}},
        {"0.0001 apart is not close", {{0, 0, 1}, {0.0001, 0, 2}}, {1, 2}},
    };
    for (const Case& c : cases) {
        const std::vector<MemberPoint> merged = SurfaceGeometry::SortAndMerge(c.points);
        std::vector<double> levels;
        for (const MemberPoint& p : merged) levels.push_back(p.z);
        EXPECT_EQ(levels, c.levels) << c.what;
    }
}

// Each point merged away is listed with the point that finally stays in its place.
TEST(SurfaceMerge, ListsThePointsMergedAwayWithThePointThatStays)
{
    const std::vector<MemberPoint> points = {{1, 1, 5}, {3, 3, 0}, {1.00003, 1, 4}, {1.00006, 1, 6}, {1.00002, 1.00001, 3}};
    std::vector<std::pair<std::size_t, std::size_t>> merged;
    std::vector<std::size_t> numbers;
    const std::vector<MemberPoint> kept = SurfaceGeometry::SortAndMerge(points, &merged, &numbers);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].z, 3.0);
    EXPECT_EQ(merged, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 4}, {2, 4}, {3, 4}}));
    EXPECT_EQ(numbers, (std::vector<std::size_t>{4, 1}));
}

// On input where every close pair stands apart from the other points, the merge gives what the
// neighbour-swapping sort gives, point for point.
TEST(SurfaceMerge, AgreesWithTheNeighbourSort)
{
    std::mt19937 random(7);
    for (int run = 0; run < 200; ++run) {
        std::vector<MemberPoint> points;
        const int n = 2 + static_cast<int>(random() % 40);
        std::vector<double> xs;
        for (int i = 0; i < n; ++i) xs.push_back(static_cast<double>(i) * 0.01 + (random() % 100) * 1e-5);
        std::shuffle(xs.begin(), xs.end(), random);
        for (int i = 0; i < n; ++i) {
            const double y = static_cast<double>(random() % 50) * 0.1, z = static_cast<double>(random() % 7);
            API_Guid g{};
            g.Data1 = static_cast<UInt32>(points.size() + 1);
            points.push_back({xs[static_cast<std::size_t>(i)], y, z, g});
            switch (random() % 4) {
                case 0: points.push_back({xs[static_cast<std::size_t>(i)], y, z + (random() % 3) * 0.000004, g}); break;
                case 1: points.push_back({xs[static_cast<std::size_t>(i)] + 0.00004, y - 0.00003, static_cast<double>(random() % 7), g}); break;
                default: break;
            }
        }
        std::shuffle(points.begin(), points.end(), random);
        for (std::size_t i = 0; i < points.size(); ++i) points[i].guid.Data1 = static_cast<UInt32>(i);
        const std::vector<MemberPoint> fast = SurfaceGeometry::SortAndMerge(points), slow = BubbleMerge(points);
        ASSERT_EQ(fast.size(), slow.size()) << run;
        for (std::size_t i = 0; i < fast.size(); ++i) {
            EXPECT_EQ(fast[i].guid, slow[i].guid) << run << " " << i;
            EXPECT_EQ(fast[i].z, slow[i].z) << run << " " << i;
        }
    }
}

class SurfaceTriangleTests : public SurfaceFixture {};

TEST_F(SurfaceTriangleTests, ATriangleHoldsItsInsideAndBorderOnly)
{
    const Geometry::Triangle3D unit({0, 0, 0}, {1, 0, 1}, {0, 1, 0});
    const Geometry::Triangle3D small({0, 0, 0}, {0.01, 0, 0}, {0, 0.01, 0});
    const Geometry::Triangle3D flat({0, 0, 0}, {1, 1, 0}, {2, 2, 0});
    struct Case {
        const Geometry::Triangle3D* triangle;
        double x, y;
        bool holds;
    };
    const Case cases[] = {
        {&unit, 0.25, 0.25, true},  {&unit, 0.5, 0, true},    {&unit, 0.5, -0.000009, true}, {&unit, 0.5, -0.00003, false},
        {&unit, 2, 0, false},       {&unit, -1, 0, false},    {&small, 0.2, 0.2, false},     {&small, 0.001, 0.001, true},
        {&flat, 1, 1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(SurfaceGeometry::TriangleHolds(*c.triangle, c.x, c.y), c.holds) << c.x << " " << c.y;

    // The first triangle in the list that holds the point gives the height: a point on the line of the
    // first one's edge, beyond it, lies on the second only.
    TypVektor<Geometry::Triangle3D> list;
    list.Append(Geometry::Triangle3D({0, 0, 0}, {1, 0, 1}, {0, 1, 0}));
    list.Append(Geometry::Triangle3D({1, 0, 1}, {3, 0, 1}, {2, 1, 1}));
    double z = 0.0;
    ASSERT_TRUE(Tervalon::GetZPointOnTriangles(list, 2, 0, &z));
    EXPECT_EQ(z, 1.0);
}

TEST_F(SurfaceTriangleTests, IndexesFindWhatASearchOfTheListFinds)
{
    SurfaceGeometry::PointIndex points(true);
    points.Add(0, 0, 0);
    points.Add(0.000005, 0, 0);
    points.Add(0, 0, 1);
    EXPECT_EQ(points.Find(0.0000099, 0, 0), 0);
    EXPECT_EQ(points.Find(0.00001, 0.000009, 0), 1);
    EXPECT_EQ(points.Find(0.000016, 0, 0), -1);
    EXPECT_EQ(points.FindAll(0.000002, 0, 0.000001), (std::vector<int>{0, 1}));
    EXPECT_EQ(points.Find(0, 0, 0.99999), 2);

    // A shaken grid's triangles, looked up at random points: the same triangle as a search of the list.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> shake(-0.3, 0.3), where(-1, 11);
    TypVektor<Geometry::Triangle3D> triangles;
    auto p = [&](int i, int j) { return API_Coord3D{i + shake(random), j + shake(random), double(i + j)}; };
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j) {
            const API_Coord3D a = p(i, j), b = p(i + 1, j), c = p(i, j + 1);
            triangles.Append(Geometry::Triangle3D(a, b, c));
            triangles.Append(Geometry::Triangle3D(b, p(i + 1, j + 1), c));
        }
    const SurfaceGeometry::TriangleIndex index(triangles);
    // The same triangles read in place from rows of ten values, 0.5 below, the offset lifting them back.
    std::vector<double> values;
    for (GS::UIndex t = 0; t < triangles.GetSize(); ++t) {
        for (int c = 0; c < 3; ++c) values.insert(values.end(), {triangles[t][c].x, triangles[t][c].y, triangles[t][c].z - 0.5});
        values.push_back(-1.0);
    }
    SurfaceGeometry::TriangleRows rows;
    rows.values = values.data(), rows.count = triangles.GetSize(), rows.columns = 10, rows.offset = API_Coord3D{0.0, 0.0, 0.5};
    const SurfaceGeometry::TriangleIndex inPlace(rows);
    ASSERT_EQ(inPlace.Size(), triangles.GetSize());
    for (int k = 0; k < 2000; ++k) {
        const double x = where(random), y = where(random);
        int first = -1;
        for (GS::UIndex t = 0; t < triangles.GetSize() && first < 0; ++t)
            if (SurfaceGeometry::TriangleContains(triangles[t], x, y)) first = static_cast<int>(t);
        for (GS::UIndex t = 0; t < triangles.GetSize() && first < 0; ++t)
            if (SurfaceGeometry::TriangleHolds(triangles[t], x, y)) first = static_cast<int>(t);
        EXPECT_EQ(index.Find(x, y), first) << x << " " << y;
        EXPECT_EQ(inPlace.Find(x, y), first) << x << " " << y;
        double z = 0.0, zInPlace = 0.0;
        EXPECT_EQ(index.Height(x, y, &z), inPlace.Height(x, y, &zInPlace));
        EXPECT_NEAR(z, zInPlace, 1e-12);
    }
}

// A sliver listed first, steep across its long edge (z = 2 - 1000 y below y = 0), and the triangle beside
// it (z = 2 + y above): a point inside the triangle 4e-6 past the sliver's edge, where the sliver holds it
// within the tolerance, takes the triangle's height, not the sliver's plane carried past its edge (1.996
// there). A point inside the sliver takes the sliver's height; one that neither contains takes the first
// that holds it. Both lookups answer alike, the index through its list and through its cells.
TEST_F(SurfaceTriangleTests, ALookupTakesATriangleThatContainsThePointBeforeOneThatHoldsIt)
{
    TypVektor<Geometry::Triangle3D> list;
    list.Append(Geometry::Triangle3D({0, 0, 2}, {10, 0, 2}, {5, -1e-3, 3}));
    list.Append(Geometry::Triangle3D({0, 0, 2}, {10, 0, 2}, {5, 5, 7}));
    const SurfaceGeometry::TriangleIndex index(list);
    struct Case {
        double x, y, z;
    };
    const Case cases[] = {{5, 4e-6, 2.000004}, {5, -5e-4, 2.5}, {5, -1.003e-3, 3.003}};
    for (int round = 0; round < 8; ++round)  // (past the index's first searches, which go through the list)
        for (const Case& c : cases) {
            double z = 0.0;
            ASSERT_TRUE(Tervalon::GetZPointOnTriangles(list, c.x, c.y, &z)) << c.y;
            EXPECT_NEAR(z, c.z, 1e-9) << c.y;
            ASSERT_TRUE(index.Height(c.x, c.y, &z)) << c.y;
            EXPECT_NEAR(z, c.z, 1e-9) << c.y;
        }
}

// The grid of a polygon answers as the host's own tests do, away from the boundary and on it: a hole, a
// slit narrower than the tolerance's reach, a corridor one cell wide, points on the edges.
TEST_F(SurfaceTriangleTests, PolygonCellsAnswerAsTheHostDoes)
{
    using Cells = SurfaceGeometry::PolygonCells;
    std::vector<std::vector<Geometry::CustomIrregularPolygon2D::Vertex>> contours(2);
    for (const Geometry::Coord c : {Geometry::Coord(0, 0), Geometry::Coord(10, 0), Geometry::Coord(10, 10), Geometry::Coord(6.00001, 10),
                                    Geometry::Coord(6.00001, 2), Geometry::Coord(5.99999, 2), Geometry::Coord(5.99999, 10),
                                    Geometry::Coord(4.3, 10), Geometry::Coord(4.3, 1), Geometry::Coord(3.7, 1), Geometry::Coord(3.7, 10),
                                    Geometry::Coord(0, 10)})
        contours[0].push_back({c, 0.0});
    for (const Geometry::Coord c : {Geometry::Coord(1, 3), Geometry::Coord(1, 7), Geometry::Coord(3, 7), Geometry::Coord(3, 3)})
        contours[1].push_back({c, 0.0});
    Geometry::CustomIrregularPolygon2D polygon;
    ASSERT_EQ(polygon.SetContours(contours), NoError);
    const Cells cells(polygon, 400);

    std::mt19937 random(5);
    std::uniform_real_distribution<double> where(-0.5, 10.5), step(-0.8, 0.8), unit(0, 1);
    auto onEdge = [&] {  // a point on an edge of either contour
        const auto& contour = contours[random() % 2];
        const std::size_t k = random() % contour.size();
        const Geometry::Coord& a = contour[k].c;
        const Geometry::Coord& b = contour[(k + 1) % contour.size()].c;
        const double t = unit(random);
        return Geometry::Coord(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y));
    };
    int decided = 0;
    for (int k = 0; k < 4000; ++k) {
        const Geometry::Coord p = k % 4 == 0 ? onEdge() : Geometry::Coord(where(random), where(random));
        EXPECT_EQ(cells.Holds(p.x, p.y), polygon.GetPosition(p, Geometry::BoundaryInside) != Geometry::PositionOutside) << p.x << " " << p.y;
        const Geometry::Sector s(p, Geometry::Coord(p.x + step(random), p.y + step(random)));
        const Cells::Lying lies = cells.Lies(s);
        if (lies == Cells::Across) continue;
        ++decided;
        const GS::Array<Geometry::Sector> pieces = polygon.CutElem(s, Geometry::BoundaryInside);
        if (lies == Cells::Outside) {
            EXPECT_TRUE(pieces.IsEmpty()) << p.x << " " << p.y;
        } else {
            ASSERT_EQ(pieces.GetSize(), 1u) << p.x << " " << p.y;
            EXPECT_TRUE(pieces[0].c1 == s.c1 && pieces[0].c2 == s.c2) << p.x << " " << p.y;
        }
    }
    EXPECT_GT(decided, 1000);  // the grid decides many segments itself

    // Triangles meet the polygon as the host's position test of the two polygons says: small and large
    // ones, ones with a corner on an edge or within the tolerance of one, slivers whose corners lie closer
    // together than the host keeps apart.
    std::uniform_real_distribution<double> size(-1.0, 1.0), tiny(-3e-5, 3e-5);
    int met = 0, apart = 0;
    for (int k = 0; k < 6000; ++k) {
        const Geometry::Coord p = k % 3 == 0 ? onEdge() : Geometry::Coord(where(random), where(random));
        const double scale = k % 5 == 0 ? 1e-4 : k % 5 == 1 ? 3.0 : 0.5;
        Geometry::Triangle3D t(API_Coord3D{p.x, p.y, 0.0}, API_Coord3D{p.x + scale * size(random), p.y + scale * size(random), 0.0},
                               API_Coord3D{p.x + scale * size(random), p.y + scale * size(random), 0.0});
        if (k % 7 == 0) t[2] = API_Coord3D{t[1].x + tiny(random), t[1].y + tiny(random), 0.0};
        const Geometry::CustomIrregularPolygon2D plan(Geometry::Coord(t[0].x, t[0].y), Geometry::Coord(t[1].x, t[1].y),
                                                      Geometry::Coord(t[2].x, t[2].y));
        const bool host = polygon.GetPosition(plan, Geometry::BoundaryInside) != Geometry::PositionOutside;
        EXPECT_EQ(SurfaceGeometry::TriangleMeetsPolygon(polygon, cells, t), host) << k << ": " << p.x << " " << p.y;
        (host ? met : apart) += 1;
    }
    EXPECT_GT(met, 1000);
    EXPECT_GT(apart, 500);
}

// Keys keep the number of their first adding, whichever order they are looked for in.
TEST_F(SurfaceTriangleTests, FlatIndexNumbersKeysInTheOrderAdded)
{
    std::mt19937_64 random(9);
    std::vector<API_Guid> guids(3000);
    for (API_Guid& g : guids) {
        const uint64_t a = random(), b = random();
        g.Data1 = static_cast<UInt32>(a), g.Data2 = static_cast<UInt16>(a >> 32), g.Data3 = static_cast<UInt16>(a >> 48);
        for (int k = 0; k < 8; ++k) g.Data4[k] = static_cast<UInt8>(b >> (8 * k));
    }
    SurfaceElements::GuidIndex index;
    for (std::size_t i = 0; i < guids.size(); ++i) EXPECT_EQ(index.Insert(guids[i]), std::make_pair(static_cast<int>(i), true));
    std::vector<std::size_t> order(guids.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    for (int pass = 0; pass < 2; ++pass) {
        for (const std::size_t i : order) {
            EXPECT_EQ(index.Find(guids[i]), static_cast<int>(i));
            EXPECT_EQ(index.Insert(guids[i]), std::make_pair(static_cast<int>(i), false));
        }
        std::shuffle(order.begin(), order.end(), random);
    }
    API_Guid unknown = guids[0];
    unknown.Data1 ^= 1;
    EXPECT_EQ(index.Find(unknown), -1);
    EXPECT_EQ(index.Size(), 3000);
}
