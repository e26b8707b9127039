// The foot line of a ridge slope, checked against hand computations on planar terrains: slope vectors,
// rays against the terrain, crossing rays, loops, bend points between feet and the foot line of a ridge
// object on a story.
#include <cmath>

#include "SlopesFixture.hpp"

using namespace SlopesTest;

namespace {

const double kTheta = 0.3;

void ExpectVector(const GEOM::Vector3D& v, double x, double y, double z, const char* what)
{
    EXPECT_NEAR(v.x, x, kTol) << what;
    EXPECT_NEAR(v.y, y, kTol) << what;
    EXPECT_NEAR(v.z, z, kTol) << what;
}

class RidgeSlopeGeometry : public SlopesFixture {
protected:
    // The foot line of a ridge through the absolute points on the surface.
    std::vector<API_Coord3D> FootLine(const API_Guid& surface, const API_Guid& ridge, double fallPercent, int side,
                                      API_Coord3D* first = nullptr, API_Coord3D* last = nullptr)
    {
        API_Element e = Element(ridge);
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetMemo(ridge, &memo, APIMemoMask_AddPars), NoError);
        GS::Array<API_Coord3D> line;
        int count = -1;
        API_Coord3D f{-1, -1, -1}, l{-1, -1, -1};
        addOn->CalculateRidgeSlopeCoordinates(surface, RARUrud::GetParamIndex("pCoordinates", memo.params), e, memo,
                                              std::atan(fallPercent / 100.0), side, line, count, f, l);
        ACAPI_DisposeElemMemoHdls(&memo);
        EXPECT_EQ(count, static_cast<int>(line.GetSize()));
        if (first != nullptr) *first = f;
        if (last != nullptr) *last = l;
        return Std(line);
    }
};

}  // namespace

// For the axis (1, 0, 0) seen along the plan axis: side 1 (left) falls along (0, -cos, sin) as a line, side 2
// along (0, cos, sin), and the normal of side 1's plane is (0, -sin, -cos); lengths are the plan length.
TEST_F(RidgeSlopeGeometry, SlopeVectorsOfAnAxisAlongX)
{
    const API_Coord3D a{0, 0, 10}, b{1, 0, 10};
    double theta = kTheta;
    ExpectVector(Tervalon::GetRidgeSlopeVector(a, b, theta, true, false, true), 0, -std::cos(kTheta), std::sin(kTheta), "side 1 fall");
    ExpectVector(Tervalon::GetRidgeSlopeVector(a, b, theta, false, false, true), 0, std::cos(kTheta), std::sin(kTheta), "side 2 fall");
    ExpectVector(Tervalon::GetRidgeSlopeVector(a, b, theta, true, true, true), 0, -std::sin(kTheta), -std::cos(kTheta), "side 1 normal");
    const API_Coord3D far{4, 0, 13};
    ExpectVector(Tervalon::GetRidgeSlopeVector(a, far, theta, false, false, true), 0, 4 * std::cos(kTheta), 4 * std::sin(kTheta), "plan length");
}

// Two planes through a point meet along -10 x the unit of nA x nB; parallel planes and a normal too short
// to give a plane meet in nothing.
TEST_F(RidgeSlopeGeometry, SlopePlanesMeetAlongTheirCommonLine)
{
    const API_Coord3D p{3, 4, 5};
    ExpectVector(Tervalon::SlopePlaneIntersection(GEOM::Vector3D(0, 0, 2), GEOM::Vector3D(0, 3, 0), p), 10, 0, 0, "x");
    EXPECT_TRUE(Tervalon::SlopePlaneIntersection(GEOM::Vector3D(0, 0, 1), GEOM::Vector3D(0, 0, -2), p).IsNull());
    EXPECT_TRUE(Tervalon::SlopePlaneIntersection(GEOM::Vector3D(0, 0, 0.000001), GEOM::Vector3D(0, 1, 0), p).IsNull());
}

// A ray prefers the hit on its slope's side: below the ridge point for a falling slope, above it for a rising
// one, even when the other lies nearer; with no slope (theta 0) nothing is on its side and the nearest in
// plan wins, above the ridge or below; with no matching hit, the nearest in plan wins, even behind the ridge.
TEST_F(RidgeSlopeGeometry, ARayTakesTheHitOnTheSlopesSide)
{
    const API_Coord3D a{0, 0, 10}, b{0, 1, 9};  // falls towards +y: z = 0 at y = 10, z = h at y = 10 - h
    API_Coord3D hit{};
    struct Case {
        double angle;
        double high;  // the terrain for y < 0
        API_Coord3D hit;
    } cases[] = {
        {0.5, 15, {0, 10, 0}},     // the hit below, though the one above is nearer
        {-0.5, 25, {0, -15, 25}},  // the hit above, though the one below is nearer
        {0.0, 15, {0, -5, 15}},    // the nearer, above
        {0.0, 25, {0, 10, 0}},     // the nearer, below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " " << c.high);
        // Two flat terrains over different halves: z = 0 for y > 0, z = high for y < 0.
        const auto triangles = List({Geometry::Triangle3D({-50, 0, 0}, {50, 0, 0}, {0, 50, 0}),
                                     Geometry::Triangle3D({-50, 0, c.high}, {0, -50, c.high}, {50, 0, c.high})});
        ASSERT_TRUE(Tervalon::IntersectSectorWithTervasurfaceTriangles(triangles, a, b, hit, c.angle));
        ExpectPoint(hit, c.hit, "hit");
    }
    // Only the terrain above: the falling slope takes it all the same.
    const auto above = List({Geometry::Triangle3D({-50, 0, 20}, {0, -50, 20}, {50, 0, 20})});
    ASSERT_TRUE(Tervalon::IntersectSectorWithTervasurfaceTriangles(above, a, b, hit, 0.5));
    ExpectPoint(hit, API_Coord3D{0, -10, 20});
    // A ray without direction meets nothing.
    EXPECT_FALSE(Tervalon::IntersectSectorWithTervasurfaceTriangles(above, a, a, hit, 0.5));
    EXPECT_FALSE(Tervalon::IntersectSectorWithTervasurfaceTriangles(TypVektor<Geometry::Triangle3D>(), a, b, hit, 0.5));
}

// A point between the feet sees them at pi and passes the lens; a point behind a foot sees both in one
// direction (2 pi) and fails; a point beside the feet passes while the angle is wider than 126 degrees.
TEST_F(RidgeSlopeGeometry, TheLensBetweenTwoFeet)
{
    const Geometry::Sector s(Geometry::Coord(0, 0), Geometry::Coord(10, 0));
    EXPECT_TRUE(Tervalon::PassesAngleTest(s, 5, 0));
    EXPECT_FALSE(Tervalon::PassesAngleTest(s, 12, 0));
    EXPECT_FALSE(Tervalon::PassesAngleTest(s, -2, 0));
    // 2 atan(5 / 2.4) = 128.8 degrees, 2 atan(5 / 2.6) = 125.1 degrees, on either side of the feet.
    for (const double side : {1.0, -1.0}) {
        EXPECT_TRUE(Tervalon::PassesAngleTest(s, 5, 2.4 * side)) << side;
        EXPECT_FALSE(Tervalon::PassesAngleTest(s, 5, 2.6 * side)) << side;
    }
    EXPECT_TRUE(Tervalon::IsSectorCoord(s, 5, 0.09));
    EXPECT_FALSE(Tervalon::IsSectorCoord(s, 5, 0.11));
}

// Ridge (0, 0, 10) -> (10, 0, 10) at 100 % over terrain z = 0: side 1 (left) reaches the terrain 10 m to
// the left of both ends, side 2 10 m to the right.
TEST_F(RidgeSlopeGeometry, AStraightRidgeOnAPlaneGivesTwoFeet)
{
    const API_Guid surface = Terrain(LargeTriangle());
    const API_Guid ridge = Ridge({{0, 0, 10}, {10, 0, 10}});
    API_Coord3D first, last;
    ExpectPoints(FootLine(surface, ridge, 100, 1, &first, &last), {{0, 10, 0}, {10, 10, 0}});
    ExpectPoint(first, {0, 0, 10});
    ExpectPoint(last, {10, 0, 10});
    ExpectPoints(FootLine(surface, ridge, 100, 2), {{0, -10, 0}, {10, -10, 0}});
    // 50 % reaches twice as far.
    ExpectPoints(FootLine(surface, ridge, 50, 2), {{0, -20, 0}, {10, -20, 0}});
}

// The same ridge on a story at elevation 4, its level 6, over the same terrain: the same absolute feet.
TEST_F(RidgeSlopeGeometry, ARidgeOnAStoryGivesTheSameFeet)
{
    HostWorld::SetStories(0, {{0.0, ""}, {4.0, ""}});
    const API_Guid surface = Terrain(LargeTriangle());
    const API_Guid ridge = Ridge({{0, 0, 10}, {10, 0, 10}}, 1, nullptr, 1);
    ASSERT_NEAR(Element(ridge).object.level, 6.0, kTol);
    API_Coord3D first;
    ExpectPoints(FootLine(surface, ridge, 100, 1, &first), {{0, 10, 0}, {10, 10, 0}});
    ExpectPoint(first, {0, 0, 10});
}

// A ridge with fewer than two vertices has no foot line: none found, and the ends are not read.
TEST_F(RidgeSlopeGeometry, ARidgeWithoutTwoVerticesHasNoFootLine)
{
    const API_Guid surface = Terrain(LargeTriangle());
    for (const std::vector<double>& rows : {std::vector<double>{}, std::vector<double>{0, 0, 10}}) {
        API_AddParType** params = PartParams(Tervalon::SubTypeRidgeLine);
        SetRows(params, "pCoordinates", rows, 3);
        const API_Guid ridge = Place(Tervalon::SubTypeRidgeLine, {0, 0}, 0.0, params);
        API_Coord3D first, last;
        EXPECT_TRUE(FootLine(surface, ridge, 100, 1, &first, &last).empty());
        ExpectPoint(first, {-1, -1, -1}, "untouched");
        ExpectPoint(last, {-1, -1, -1}, "untouched");
    }
}

// A vertex at its predecessor's plan position (a vertical step) gives no segment to fall from: it is left
// out, and the foot line is that of the ridge without it. At the start the lower vertex, the first, stays.
TEST_F(RidgeSlopeGeometry, AVerticalStepOfTheRidgeIsLeftOut)
{
    const API_Guid surface = Terrain(LargeTriangle());
    const API_Guid stepped = Ridge({{0, 0, 10}, {5, 0, 10}, {5, 0, 10}, {10, 0, 10}});
    ExpectPoints(FootLine(surface, stepped, 100, 2), {{0, -10, 0}, {5, -10, 0}, {10, -10, 0}});
    const API_Guid atStart = Ridge({{0, 0, 10}, {0, 0, 12}, {10, 0, 12}});
    ExpectPoints(FootLine(surface, atStart, 100, 2), {{0, -10, 0}, {10, -12, 0}});
}

// Closed, the ridge's first vertex takes the ray where the last and the first segment meet, and the last
// vertex the same ray: the foot line closes on itself. The square's corners fall diagonally outwards.
TEST_F(RidgeSlopeGeometry, AClosedRidgeGivesAClosedFootLine)
{
    const API_Guid surface = Terrain(LargeTriangle());
    // Counter-clockwise: the outside is on the right, side 2.
    const API_Guid ridge = Ridge({{0, 0, 10}, {10, 0, 10}, {10, 10, 10}, {0, 10, 10}, {0, 0, 10}});
    ExpectPoints(FootLine(surface, ridge, 100, 2),
                 {{-10, -10, 0}, {20, -10, 0}, {20, 20, 0}, {-10, 20, 0}, {-10, -10, 0}});
    // The last vertex 2 m above the first: the last ray is still the first one, from the first vertex.
    const API_Guid rising = Ridge({{0, 0, 10}, {10, 0, 10}, {10, 10, 10}, {0, 10, 10}, {0, 0, 12}});
    ExpectPoints(FootLine(surface, rising, 100, 2),
                 {{-10, -10, 0}, {20, -10, 0}, {20, 20, 0}, {-10, 20, 0}, {-10, -10, 0}});
}

// Rays that only touch count as crossing: an interior ray whose foot lies on another ray, or on whose
// inside another ray's foot lies, is dropped. The plan segments of the rays run from foot to ridge.
TEST_F(RidgeSlopeGeometry, RaysThatTouchAtAnEndAreDropped)
{
    const auto plane = List(LargeTriangle());
    // Rays from (0,0) to (0,-10) and from (20,0) to (20,-10); the middle one from (10,0) ends on the first ray
    // at (0,-5), or runs through the first ray's foot (0,-10) on to (-5,-15).
    const struct {
        const char* what;
        GEOM::Vector3D middle;
    } cases[] = {
        {"its foot on the first ray", GEOM::Vector3D(-10, -5, -10)},
        {"the first ray's foot on it", GEOM::Vector3D(-15, -15, -10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const GS::Array<GEOM::Vector3D> rays{GEOM::Vector3D(0, -1, -1), c.middle, GEOM::Vector3D(0, -1, -1)};
        const GS::Array<API_Coord3D> origins{{0, 0, 10}, {10, 0, 10}, {20, 0, 10}};
        GS::Array<API_Coord3D> line;
        Tervalon::IntersectVectorsWithSurface(rays, origins, API_Coord{0, 0}, plane, line, 0.7);
        ExpectPoints(Std(line), {{0, -10, 0}, {20, -10, 0}});
    }
}

// At a concave bend the rays of the inside corner cross: the interior ray that crosses another is dropped,
// the first and the last stay.
TEST_F(RidgeSlopeGeometry, CrossingRaysAreDropped)
{
    const auto plane = List(LargeTriangle());
    // Rays from (0,0) to (0,-10), from (10,0) to (-5,-10) (crossing the first), from (20,0) to (20,-10).
    const GS::Array<GEOM::Vector3D> rays{GEOM::Vector3D(0, -1, -1), GEOM::Vector3D(-1.5, -1, -1), GEOM::Vector3D(0, -1, -1)};
    const GS::Array<API_Coord3D> origins{{0, 0, 10}, {10, 0, 10}, {20, 0, 10}};
    GS::Array<API_Coord3D> line;
    Tervalon::IntersectVectorsWithSurface(rays, origins, API_Coord{0, 0}, plane, line, 0.7);
    ExpectPoints(Std(line), {{0, -10, 0}, {20, -10, 0}});
    // Moved by an offset in plan, the origins give the feet moved as well.
    line.Clear();
    Tervalon::IntersectVectorsWithSurface(rays, origins, API_Coord{1, 2}, plane, line, 0.7);
    ExpectPoints(Std(line), {{1, -8, 0}, {21, -8, 0}});
}

// Rays are dropped one after the other against those still kept: the second ray crosses the first and
// goes; the third crosses only the second, which has gone, and stays.
TEST_F(RidgeSlopeGeometry, ARayCrossingOnlyADroppedRayStays)
{
    const auto plane = List(LargeTriangle());
    // Feet (0, -10), (-5, -10), (2, -4) and (30, -10): the second ray crosses the first at (0, -6.67) and
    // the third at (7, -2); the third ray ends before it would reach the first.
    const GS::Array<GEOM::Vector3D> rays{GEOM::Vector3D(0, -1, -1), GEOM::Vector3D(-1.5, -1, -1), GEOM::Vector3D(-2.5, -1, -1),
                                         GEOM::Vector3D(0, -1, -1)};
    const GS::Array<API_Coord3D> origins{{0, 0, 10}, {10, 0, 10}, {12, 0, 4}, {30, 0, 10}};
    GS::Array<API_Coord3D> line;
    Tervalon::IntersectVectorsWithSurface(rays, origins, API_Coord{0, 0}, plane, line, 0.7);
    ExpectPoints(Std(line), {{0, -10, 0}, {2, -4, 0}, {30, -10, 0}});
}

// A foot line that runs back over itself is cut at the loop: the points of the loop go, also when the
// segment that closes the loop is the line's last.
TEST_F(RidgeSlopeGeometry, LoopsOfTheFootLineAreCut)
{
    const struct {
        const char* what;
        std::vector<API_Coord3D> feet, kept, keptOrigins;
    } loops[] = {
        {"a segment after the loop",
         {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {5, -5, 0}, {20, -5, 0}},
         {{0, 0, 0}, {5, -5, 0}, {20, -5, 0}},
         {{0, 9, 0}, {3, 9, 0}, {4, 9, 0}}},
        {"closed by the last segment", {{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {5, -5, 0}}, {{0, 0, 0}, {5, -5, 0}}, {{0, 9, 0}, {3, 9, 0}}},
    };
    for (const auto& loop : loops) {
        SCOPED_TRACE(loop.what);
        GS::Array<API_Coord3D> feet, origins;
        for (std::size_t i = 0; i < loop.feet.size(); ++i) {
            feet.Push(loop.feet[i]);
            origins.Push(API_Coord3D{double(i), 9, 0});
        }
        const int n = static_cast<int>(loop.feet.size());
        GS::Array<Geometry::Point2<double>> crossings;
        ASSERT_TRUE(Tervalon::LineCrossesItself(feet, n, crossings));
        ASSERT_EQ(crossings.GetSize(), 1u);
        EXPECT_NEAR(crossings[0].x, 7.5, kTol);
        EXPECT_NEAR(crossings[0].y, 0.0, kTol);
        int count = n;
        GS::Array<API_Coord3D> outFeet, outOrigins;
        Tervalon::CutLoops(feet, count, crossings, outOrigins, outFeet, origins);
        EXPECT_EQ(count, static_cast<int>(loop.kept.size()));
        ExpectPoints(Std(outFeet), loop.kept);
        ExpectPoints(Std(outOrigins), loop.keptOrigins);
    }
    GS::Array<API_Coord3D> feet{{0, 0, 0}, {10, 0, 0}, {10, 5, 0}, {5, -5, 0}, {20, -5, 0}};
    GS::Array<API_Coord3D> origins{{0, 9, 0}, {1, 9, 0}, {2, 9, 0}, {3, 9, 0}, {4, 9, 0}};
    GS::Array<Geometry::Point2<double>> crossings;
    // Neighbouring segments share their end and do not count as crossing.
    EXPECT_FALSE(Tervalon::LineCrossesItself(GS::Array<API_Coord3D>{{0, 0, 0}, {10, 0, 0}, {10, 5, 0}}, 3, crossings));
    // A crossing that lies on one segment only cuts nothing.
    int count = 5;
    GS::Array<API_Coord3D> outFeet, outOrigins;
    Tervalon::CutLoops(feet, count, GS::Array<Geometry::Point2<double>>{Geometry::Point2<double>(2, 0)}, outOrigins, outFeet, origins);
    EXPECT_EQ(count, 5);
}

// Between two feet on a terrain folded along x = 5 (flat at 2 for x < 5, rising 1:1 beyond), the plane
// through the ridge vertex and the feet, y + z = 12, cuts the fold at (5, 10): that bend point is inserted
// at the terrain's height there. The cuts at the diagonals of the two halves lie behind the feet and stay
// out. With a terrain vertex at the bend point the plane meets two edges of a triangle at that corner,
// which counts once: the triangle still gives its piece of the cut.
TEST_F(RidgeSlopeGeometry, AFoldOfTheTerrainBetweenTwoFeetIsFollowed)
{
    const std::vector<Geometry::Triangle3D> alongAnEdge = {
        Geometry::Triangle3D({-20, -20, 2}, {5, -20, 2}, {5, 20, 2}), Geometry::Triangle3D({-20, -20, 2}, {5, 20, 2}, {-20, 20, 2}),
        Geometry::Triangle3D({5, -20, 2}, {30, -20, 27}, {30, 20, 27}), Geometry::Triangle3D({5, -20, 2}, {30, 20, 27}, {5, 20, 2})};
    const std::vector<Geometry::Triangle3D> withAVertexThere = {
        Geometry::Triangle3D({-20, -20, 2}, {5, -20, 2}, {5, 10, 2}),   Geometry::Triangle3D({-20, -20, 2}, {5, 10, 2}, {-20, 20, 2}),
        Geometry::Triangle3D({-20, 20, 2}, {5, 10, 2}, {5, 20, 2}),     Geometry::Triangle3D({5, -20, 2}, {30, -20, 27}, {30, 20, 27}),
        Geometry::Triangle3D({5, -20, 2}, {30, 20, 27}, {5, 10, 2}),    Geometry::Triangle3D({5, 10, 2}, {30, 20, 27}, {5, 20, 2})};
    const GS::Array<API_Coord3D> ridge{{0, 0, 12}, {10, 0, 12}};
    const double theta = std::atan(1.0);
    const GS::Array<GEOM::Vector3D> rays = Tervalon::RidgeSlopeRays(ridge, theta, true);
    for (const auto& fold : {alongAnEdge, withAVertexThere}) {
        SCOPED_TRACE(fold.size());
        GS::Array<API_Coord3D> line;
        Tervalon::IntersectVectorsWithSurface(rays, ridge, API_Coord{0, 0}, List(fold), line, theta);
        ExpectPoints(Std(line), {{0, 10, 2}, {5, 10, 2}, {10, 5, 7}});
    }
}

// The walks along the pieces of the cut between the feet (0, 0) and (10, 0). Forward the pieces are
// searched in their order, from the piece that holds the first foot; at a dead end the walk starts again
// from that piece, the pieces searched in reverse order, and only what it collects then counts. A walk that
// never reaches the second foot ends: forward with what it collected, backward with nothing.
TEST_F(RidgeSlopeGeometry, TheWalksAlongTheCut)
{
    using S = Geometry::Sector;
    auto piece = [](double x1, double y1, double x2, double y2) { return S(Geometry::Coord(x1, y1), Geometry::Coord(x2, y2)); };
    const S start = piece(-1, 0, 2, 0);   // holds the first foot
    const S dead = piece(-1, 0, 1, 1);    // a branch that leads nowhere
    const S loop[] = {piece(2, 0, 4, 1), piece(4, 1, 4, -1), piece(4, -1, 2, 0)};
    struct Case {
        const char* what;
        GS::Array<S> pieces;
        bool followed;
        std::vector<API_Coord3D> points;
    } cases[] = {
        {"back from a dead end", {start, dead, piece(2, 0, 6, 1), piece(6, 1, 14, -1)}, true, {{2, 0, 0}, {6, 1, 0}}},
        {"round a loop forward", {start, loop[0], loop[1], loop[2]}, true, {{2, 0, 0}, {4, 1, 0}, {4, -1, 0}}},
        {"round a loop backward", {start, dead, loop[0], loop[1], loop[2]}, false, {}},
        // The cutting plane runs along a terrain edge, whose two triangles give the piece (2,0)-(3,1) twice,
        // once each way: the walk goes on from the second copy, never back onto the start piece.
        {"along a terrain edge",
         {start, piece(6, 1, 10, 0), piece(2, 0, 3, 1), piece(3, 1, 2, 0), piece(3, 1, 6, 1)},
         true,
         {{2, 0, 0}, {3, 1, 0}, {6, 1, 0}}},
        // The start piece ends 0.05 before the second foot, within 1/100 of its length (0.11): it reaches the
        // second foot, and its end is no bend point. 0.2 before the foot (beyond 0.108) its end is one.
        {"the start piece within 1/100 of its length of the second foot", {piece(-1, 0, 9.95, 0), piece(9.95, 0, 10.5, 0)}, false, {}},
        {"the start piece beyond 1/100 of its length from the second foot",
         {piece(-1, 0, 9.8, 0), piece(9.8, 0, 10.5, 0)},
         true,
         {{9.8, 0, 0}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        GS::Array<API_Coord3D> points;
        EXPECT_EQ(Tervalon::FindImportantPointsInLineChain({0, 0, 0}, {10, 0, 0}, c.pieces, points), c.followed);
        ExpectPoints(Std(points), c.points);
    }
}

// On a plane cut into two triangles, the edge between them crosses the foot segment: its crossing comes
// back as a bend point on the line between the feet.
TEST_F(RidgeSlopeGeometry, ATriangleEdgeBetweenTheFeetGivesACollinearBendPoint)
{
    const auto plane = List({Geometry::Triangle3D({-20, -20, 0}, {4, -20, 0}, {4, 20, 0}),
                             Geometry::Triangle3D({4, -20, 0}, {30, -20, 0}, {4, 20, 0})});
    const GS::Array<API_Coord3D> ridge{{0, 0, 10}, {10, 0, 10}};
    const double theta = std::atan(1.0);
    GS::Array<API_Coord3D> line;
    Tervalon::IntersectVectorsWithSurface(Tervalon::RidgeSlopeRays(ridge, theta, false), ridge, API_Coord{0, 0}, plane, line, theta);
    ExpectPoints(Std(line), {{0, -10, 0}, {4, -10, 0}, {10, -10, 0}});
}
