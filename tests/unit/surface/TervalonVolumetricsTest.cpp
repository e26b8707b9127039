// The volumetrics surface: the difference of two terrain surfaces in absolute heights, over the area both
// cover inside its boundary, cut where it is 0; its rebuild when a base changes; the small operations it
// is built of.
#include <array>
#include <random>

#include "VolumetricsFixture.hpp"
#include "foundation/GEOM.hpp"

using namespace VolumetricsTest;

namespace {

const PlaneZ Existing{10.0, 0.05, 0.02};
const PlaneZ Design{9.0, 0.2, -0.05};
const PlanRing ExistingFill{{0, 0}, {22, 0}, {22, 15}, {0, 15}};
const PlanRing DesignFill{{1, -1}, {24, -1}, {24, 14}, {1, 14}};
const PlanRing Boundary{{2, 1}, {21, 2}, {20, 13}, {10, 16}, {3, 12}};

class VolumetricsSurface : public VolumetricsFixture {
protected:
    // Rebuilds the surface in a step of its own, as an edit of a member would.
    static void Rebuild(const API_Guid& surface)
    {
        ASSERT_EQ(ACAPI_CallUndoableCommand("Rebuild", [&] {
                      addOn->UpdateTervaSurface(surface);
                      return NoError;
                  }),
                  NoError);
    }

    // The area the volumetrics surface counts: its boundary inside both bases' fills.
    static Geometry::CustomMultiIrregularPolygon2D CommonArea(const PlanRing& a, const PlanRing& b, const PlanRing& boundary)
    {
        Geometry::CustomMultiIrregularPolygon2D result;
        for (const auto& piece : Polygon({a}).Intersect(Polygon({b})))
            for (const auto& part : piece.Intersect(Polygon({boundary}))) result.Push(part);
        return result;
    }
};

}  // namespace

// Existing terrain on the ground story, the design on a story 3 m up (its spot levels store their heights
// less 3 m), the volumetrics surface once on each story: the stored difference is that of the absolute
// heights, every triangle lies on one side of 0, and the table's sums are the analytic cut and fill.
TEST_F(VolumetricsSurface, PlanarBasesOnTwoStoriesGiveTheAnalyticCutAndFill)
{
    const API_Guid existing = PlanarSurface(Existing, ExistingFill, CategoryExisting, 0, 3);
    const API_Guid design = PlanarSurface(Design, DesignFill, CategoryNew, 1, 4, -3.3, -2.7, 11, 8, 2.6);
    const CutFill expected = Analytic(CommonArea(ExistingFill, DesignFill, Boundary), Design - Existing);
    ASSERT_GT(expected.fill, 10.0);
    ASSERT_GT(expected.cut, 10.0);
    for (const Int16 story : {Int16(0), Int16(1)}) {
        HostWorld::SetActiveStory(story);
        const API_Guid volumetrics = RunVolumetrics({existing, design}, Boundary, {30, 5});
        HostWorld::SetActiveStory(0);
        ASSERT_FALSE(IsNullGuid(volumetrics));
        EXPECT_EQ(Element(volumetrics).header.floorInd, story);
        const std::vector<Geometry::Triangle3D> triangles = Triangles(volumetrics);
        ExpectOneSided(triangles);
        const PlaneZ difference = Design - Existing;
        for (const Geometry::Triangle3D& t : triangles)
            for (int k = 0; k < 3; ++k) ASSERT_NEAR(t[k].z, difference.At(t[k].x, t[k].y), 1e-9);
        ExpectSums(Sums(volumetrics), expected, story == 0 ? "on the ground story" : "on the upper story");
    }
}

// The same ground stored on two stories (10 on the ground story, 7 on the story at 3 m) differs by nothing.
TEST_F(VolumetricsSurface, TheSameGroundOnTwoStoriesDiffersByNothing)
{
    const API_Guid lower = PlanarSurface(PlaneZ{10, 0, 0}, ExistingFill, CategoryExisting, 0);
    const API_Guid upper = PlanarSurface(PlaneZ{10, 0, 0}, ExistingFill, CategoryNew, 1, 9);
    EXPECT_NEAR(Values(upper, "pArrayTriangles")[2], 7.0, 1e-12);  // stored less the story's 3 m
    const API_Guid volumetrics = RunVolumetrics({lower, upper}, Boundary, {30, 5});
    ASSERT_FALSE(IsNullGuid(volumetrics));
    for (const Geometry::Triangle3D& t : Triangles(volumetrics))
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(t[k].z, 0.0, 1e-9);
    const CutFill sums = Sums(volumetrics);
    EXPECT_EQ(sums.fill, 0.0);
    EXPECT_EQ(sums.cut, 0.0);
    EXPECT_NEAR(sums.planArea, Polygon({Boundary}).Intersect(Polygon({ExistingFill})).CalcArea(), Exact);
}

// The outline of the common area is the volumetrics surface's hull, its first vertex repeated, with the
// difference at each vertex; its contour lines are those of the difference.
TEST_F(VolumetricsSurface, TheCommonAreaIsItsHullAndTheDifferenceHasContourLines)
{
    const API_Guid existing = PlanarSurface(Existing, ExistingFill, CategoryExisting);
    const API_Guid design = PlanarSurface(Design, DesignFill, CategoryNew, 0, 5);
    const API_Guid volumetrics = RunVolumetrics({existing, design}, Boundary, {30, 5});
    ASSERT_FALSE(IsNullGuid(volumetrics));
    Int32 rows = 0;
    const std::vector<double> hull = Values(volumetrics, "pArrayEdgePoints", &rows);
    ASSERT_EQ(rows, 5);  // the rectangle both fills share, closed
    const API_Element e = Element(volumetrics);
    const PlaneZ difference = Design - Existing;
    double area = 0;
    for (Int32 r = 0; r < rows; ++r) {
        const double x = hull[3 * r] + e.object.pos.x, y = hull[3 * r + 1] + e.object.pos.y;
        EXPECT_NEAR(hull[3 * r + 2], difference.At(x, y), 1e-9);
        if (r + 1 < rows) area += x * (hull[3 * r + 4] + e.object.pos.y) - (hull[3 * r + 3] + e.object.pos.x) * y;
    }
    EXPECT_NEAR(std::fabs(area) / 2, 21.0 * 14.0, 1e-9);
    EXPECT_EQ(hull[0], hull[3 * (rows - 1)]);
    EXPECT_GT(Values(volumetrics, "level_line").size(), 0u);
}

// A volumetrics surface on the story at 3 m over the square (0,0)-(10,10) where the design lies 0.5 + 0.2 x
// above the existing ground: its contour lines at differences 1 and 2 run along x = 2.5 and x = 7.5 over the
// whole square, each row at its level less the surface's own level and the story's 3 m (lifted by 0.0001),
// when the surface is made and again when it is rebuilt.
TEST_F(VolumetricsSurface, TheContourLinesOfASurfaceOnAStoryLieAtItsDifferences)
{
    const Ring square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    auto surfaceOf = [&](short category, const PlaneZ& plane) {
        EXPECT_TRUE(addOn->categories.SetActIndex(category));
        std::vector<API_Guid> corners;
        for (const API_Coord& c : square) corners.push_back(Spot(c.x, c.y, plane.At(c.x, c.y)));
        return Create(corners, Fill({square}));
    };
    const API_Guid existing = surfaceOf(CategoryExisting, PlaneZ{1, 0, 0});
    const API_Guid design = surfaceOf(CategoryNew, PlaneZ{1.5, 0.2, 0});
    HostWorld::SetActiveStory(1);
    const API_Guid volumetrics = RunVolumetrics({existing, design}, {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}, {14, 3});
    HostWorld::SetActiveStory(0);
    ASSERT_FALSE(IsNullGuid(volumetrics));
    const API_Element e = Element(volumetrics);
    ASSERT_EQ(e.header.floorInd, 1);
    const double base = e.object.level + UpperStoryLevel;
    auto expectContours = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::vector<double> rows = Values(volumetrics, "level_line");
        ASSERT_GT(rows.size(), 0u);
        ASSERT_EQ(rows.size() % 4, 0u);
        // Per contour (1, then 2): its x and the lowest and highest y its rows reach.
        const double xOf[2] = {2.5, 7.5};
        double yLow[2] = {1e300, 1e300}, yHigh[2] = {-1e300, -1e300};
        for (std::size_t r = 0; r < rows.size(); r += 4) {
            const double x = rows[r] + e.object.pos.x, y = rows[r + 1] + e.object.pos.y, z = rows[r + 2];
            const int k = z < 1.5 - base ? 0 : 1;
            EXPECT_NEAR(z, k + 1 - base + 0.0001, 1e-9) << "row " << r / 4;
            EXPECT_NEAR(x, xOf[k], 1e-9) << "row " << r / 4;
            yLow[k] = std::min(yLow[k], y), yHigh[k] = std::max(yHigh[k], y);
        }
        for (int k = 0; k < 2; ++k) {
            EXPECT_NEAR(yLow[k], 0.0, 1e-9) << "contour " << k + 1;
            EXPECT_NEAR(yHigh[k], 10.0, 1e-9) << "contour " << k + 1;
        }
    };
    expectContours("made");
    ASSERT_EQ(ACAPI_CallUndoableCommand("Rebuild", [&] {
                  addOn->UpdateTervaSurface(volumetrics);
                  return NoError;
              }),
              NoError);
    expectContours("rebuilt");
}

// Base fills that share two separate areas: the user is told at the creation and at every rebuild, and only
// the larger area (on the right) carries triangles.
TEST_F(VolumetricsSurface, ACommonAreaInTwoPiecesIsAnnouncedAndTheLargerPieceIsUsed)
{
    const PlanRing u{{0, 0}, {20, 0}, {20, 10}, {14, 10}, {14, 3}, {6, 3}, {6, 10}, {0, 10}};
    const PlanRing bar{{2, 5}, {19, 5}, {19, 8}, {2, 8}};
    const API_Guid existing = PlanarSurface(PlaneZ{1, 0, 0}, u, CategoryExisting);
    const API_Guid design = PlanarSurface(PlaneZ{2, 0, 0}, bar, CategoryNew, 0, 2);
    AnswerAlert(-2, "several pieces");
    const API_Guid volumetrics = RunVolumetrics({existing, design}, {{-1, -1}, {21, -1}, {21, 11}, {-1, 11}}, {30, 5});
    ASSERT_FALSE(IsNullGuid(volumetrics));
    EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u);
    const std::vector<Geometry::Triangle3D> triangles = Triangles(volumetrics);
    ASSERT_FALSE(triangles.empty());
    for (const Geometry::Triangle3D& t : triangles)
        for (int k = 0; k < 3; ++k) ASSERT_GE(t[k].x, 14.0 - 1e-9);
    EXPECT_NEAR(Sums(volumetrics).fill, 15.0, Exact);

    AnswerAlert(-2, "several pieces");
    Rebuild(volumetrics);
    EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u);
}

// A spot level of the design moved by the user: the design is rebuilt and the volumetrics surface after
// it; the table keeps its values until it is recalculated.
TEST_F(VolumetricsSurface, AMovedSpotLevelOfABaseRebuildsTheDifferenceButNotTheTable)
{
    const API_Guid existing = PlanarSurface(PlaneZ{1, 0, 0}, ExistingFill, CategoryExisting);
    const API_Guid design = PlanarSurface(PlaneZ{2, 0, 0}, ExistingFill, CategoryNew, 0, 2);
    const API_Guid volumetrics = RunVolumetrics({existing, design}, Boundary, {30, 5});
    ASSERT_FALSE(IsNullGuid(volumetrics));
    const std::vector<double> before = Values(volumetrics, "pArrayTriangles");
    const std::vector<std::string> table = Sheet(volumetrics);
    const double fill = Sums(volumetrics).fill;

    // The design's spot level nearest (10, 8) goes up by 2 m.
    const API_Guid spot = MemberNear(design, 10, 8);
    ASSERT_EQ(HostServices::UserElevate({spot}, 2.0), NoError);
    EXPECT_NE(Values(volumetrics, "pArrayTriangles"), before);
    EXPECT_GT(Sums(volumetrics).fill, fill + 1.0);
    EXPECT_EQ(Sheet(volumetrics), table);
}

// Members added to a base or released from it rebuild the volumetrics surface on it in the same step: a
// spot level added in the middle of the design's square makes the difference's two triangles four (the
// existing ground's diagonal runs through it), released it leaves two again.
TEST_F(VolumetricsSurface, MembersAddedToOrReleasedFromABaseRebuildTheDifference)
{
    const Ring square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    auto surfaceAt = [&](short category, double z) {
        EXPECT_TRUE(addOn->categories.SetActIndex(category));
        std::vector<API_Guid> corners;
        for (const API_Coord& c : square) corners.push_back(Spot(c.x, c.y, z));
        return Create(corners, Fill({square}));
    };
    const API_Guid existing = surfaceAt(CategoryExisting, 1);
    const API_Guid design = surfaceAt(CategoryNew, 2);
    const API_Guid volumetrics = RunVolumetrics({existing, design}, {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}, {14, 3});
    ASSERT_FALSE(IsNullGuid(volumetrics));
    ASSERT_EQ(Triangles(volumetrics).size(), 2u);

    const API_Guid middle = Spot(5, 5, 4);
    HostServices::UserSelect({middle, design});
    addOn->AddPointsToTervaSurface();
    HostServices::DrainEventLoop();
    ASSERT_EQ(Triangles(design).size(), 4u);
    EXPECT_EQ(Triangles(volumetrics).size(), 4u);

    AnswerAlert(DG_INFORMATION, "1 element removed from 1 TervaSurface.");
    HostServices::UserSelect({middle, design});
    addOn->ReleaseFromTervaSurface();
    HostServices::DrainEventLoop();
    ASSERT_EQ(Triangles(design).size(), 2u);
    EXPECT_EQ(Triangles(volumetrics).size(), 2u);
    EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u);
}

// Rebuilt again and again, the volumetrics surface stores the same triangles: its parameter list is
// filled in place and stays the caller's.
TEST_F(VolumetricsSurface, RebuildsStoreTheSameDifference)
{
    const API_Guid existing = PlanarSurface(Existing, ExistingFill, CategoryExisting);
    const API_Guid design = PlanarSurface(Design, DesignFill, CategoryNew, 0, 5);
    const API_Guid volumetrics = RunVolumetrics({existing, design}, Boundary, {30, 5});
    const std::vector<double> first = Values(volumetrics, "pArrayTriangles");
    for (int i = 0; i < 3; ++i) Rebuild(volumetrics);
    EXPECT_EQ(Values(volumetrics, "pArrayTriangles"), first);
    EXPECT_EQ(Values(volumetrics, "pArrayPolyPoints").size(), 2u * 6u);  // the boundary, closed
}

// Bumpy bases whose difference crosses 0 again and again: the point and edge tables of the volumetrics
// surface name each triangle's corners, edge by edge in its own direction (a table point lies within the
// merge tolerance of the corner it stands for), and no two table points lie within it of each other.
TEST_F(VolumetricsSurface, ThePointAndEdgeTablesNameEveryCornerOfTheDifference)
{
    auto bumpy = [](double c, double x0, int n, double step, unsigned seed, short category) {
        EXPECT_TRUE(addOn->categories.SetActIndex(category));
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> jitter(-0.3 * step, 0.3 * step), bump(-0.4, 0.4);
        std::vector<API_Guid> spots;
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                const bool edge = i == 0 || j == 0 || i == n || j == n;
                const double x = x0 + i * step + (edge ? 0.0 : jitter(random)), y = x0 + j * step + (edge ? 0.0 : jitter(random));
                spots.push_back(Spot(x, y, c + 0.3 * std::sin(x) * std::cos(y) + bump(random)));
            }
        const double far = x0 + n * step;
        const API_Guid surface = Create(spots, Fill({{{x0, x0}, {far, x0}, {far, far}, {x0, far}}}));
        HostServices::DrainEventLoop();
        return surface;
    };
    const API_Guid existing = bumpy(10.0, 0.0, 12, 2.0, 3, CategoryExisting);
    const API_Guid design = bumpy(10.1, 1.0, 11, 2.0, 4, CategoryNew);
    const API_Guid volumetrics = RunVolumetrics({existing, design}, {{2, 2}, {22, 3}, {21, 21}, {3, 20}}, {30, 5});
    ASSERT_FALSE(IsNullGuid(volumetrics));
    const std::vector<double> stored = Values(volumetrics, "pArrayTriangles"), points = Values(volumetrics, "pRealPoints");
    const std::vector<double> edges = Values(volumetrics, "pRealEdges"), polyEdges = Values(volumetrics, "pPolyEdge");
    const std::size_t n = stored.size() / 9;
    ASSERT_GT(n, 500u);
    ASSERT_EQ(polyEdges.size(), 3 * n);
    std::size_t split = 0;
    for (std::size_t t = 0; t < n; ++t) {
        bool zero = false;
        for (int k = 0; k < 3; ++k) {
            zero = zero || stored[9 * t + 3 * static_cast<std::size_t>(k) + 2] == 0.0;
            const int signedEdge = static_cast<int>(polyEdges[3 * t + static_cast<std::size_t>(k)]);
            ASSERT_GE(std::abs(signedEdge), 1);
            const std::size_t edge = static_cast<std::size_t>(std::abs(signedEdge) - 1);
            ASSERT_LT(2 * edge + 1, edges.size());
            const int from = static_cast<int>(edges[2 * edge + (signedEdge > 0 ? 0 : 1)]) - 1;
            const int to = static_cast<int>(edges[2 * edge + (signedEdge > 0 ? 1 : 0)]) - 1;
            const std::size_t next = 9 * t + 3 * static_cast<std::size_t>((k + 1) % 3);
            for (int c = 0; c < 3; ++c) {
                ASSERT_NEAR(points[3 * static_cast<std::size_t>(from) + static_cast<std::size_t>(c)],
                            stored[9 * t + 3 * static_cast<std::size_t>(k) + static_cast<std::size_t>(c)], 0.00001)
                    << "triangle " << t << " corner " << k;
                ASSERT_NEAR(points[3 * static_cast<std::size_t>(to) + static_cast<std::size_t>(c)], stored[next + static_cast<std::size_t>(c)],
                            0.00001)
                    << "triangle " << t << " corner " << (k + 1) % 3;
            }
        }
        split += zero ? 1 : 0;
    }
    EXPECT_GT(split, 50u);  // the difference is cut at 0 many times
    // Distinct table points, checked on a sorted copy (neighbours in x within the tolerance).
    std::vector<std::array<double, 3>> sorted;
    for (std::size_t i = 0; i + 2 < points.size(); i += 3) sorted.push_back({points[i], points[i + 1], points[i + 2]});
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        for (std::size_t j = i + 1; j < sorted.size() && sorted[j][0] - sorted[i][0] < 0.00001; ++j)
            EXPECT_FALSE(std::fabs(sorted[j][1] - sorted[i][1]) < 0.00001 && std::fabs(sorted[j][2] - sorted[i][2]) < 0.00001)
                << sorted[i][0] << " " << sorted[i][1];
}

// A surface linked to two "bases" of which one is no surface keeps its last triangles and says why.
TEST_F(VolumetricsSurface, BasesThatAreNotBothSurfacesLeaveTheLastTriangles)
{
    const API_Guid existing = PlanarSurface(PlaneZ{1, 0, 0}, ExistingFill, CategoryExisting);
    const API_Guid design = PlanarSurface(PlaneZ{2, 0, 0}, ExistingFill, CategoryNew, 0, 2);
    const API_Guid volumetrics = RunVolumetrics({existing, design}, Boundary, {30, 5});
    const std::vector<double> before = Values(volumetrics, "pArrayTriangles");
    const API_Guid spot = Spot(3, 3, 1);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Relink", [&] {
                  ACAPI_Element_Unlink(volumetrics, design);
                  return LinkElements(volumetrics, spot, LinkVolumeSecondBase);
              }),
              NoError);
    Rebuild(volumetrics);
    EXPECT_EQ(Values(volumetrics, "pArrayTriangles"), before);
    ASSERT_FALSE(HostUI::Reports().empty());
    EXPECT_NE(HostUI::Reports().back().find("not both terrain surfaces"), std::string::npos);
}

// A base whose stored triangles hold a value that is no number is compared with nothing: the rebuild of
// the volumetrics surface keeps its last triangles and the report window names the base, and the command
// that makes a volumetrics surface names it and makes none.
TEST_F(VolumetricsSurface, ADamagedBaseIsNamedAndComparedWithNothing)
{
    const API_Guid existing = PlanarSurface(PlaneZ{1, 0, 0}, ExistingFill, CategoryExisting);
    const API_Guid design = PlanarSurface(PlaneZ{2, 0, 0}, ExistingFill, CategoryNew, 0, 2);
    const API_Guid volumetrics = RunVolumetrics({existing, design}, Boundary, {30, 5});
    const std::vector<double> before = Values(volumetrics, "pArrayTriangles");
    ChangeParams(design, [](API_AddParType** params) {
        reinterpret_cast<double*>(*SurfaceElements::Array(params, "pArrayTriangles")->value.array)[9 + 4] = std::nan("");
    });
    const std::string damage = "is damaged: its stored triangles (\"pArrayTriangles\") hold a value that is not a finite number in row 2";
    Rebuild(volumetrics);
    EXPECT_EQ(Values(volumetrics, "pArrayTriangles"), before);
    ASSERT_FALSE(HostUI::Reports().empty());
    EXPECT_EQ(HostUI::Reports().back(), "TervaSurface " + APIGuidToString(volumetrics).ToUtf8() + ": its base TervaSurface " +
                                            APIGuidToString(design).ToUtf8() + " " + damage +
                                            "; it keeps its last triangles until a change of one of the base's members has them computed again.");

    const std::vector<API_Guid> elements = HostWorld::Elements();
    const std::vector<std::string> steps = HostWorld::UndoStepNames();
    HostServices::UserSelect({existing, design});
    HostUI::QueueAlertAnswer({1, DG_INFORMATION, std::string()});
    addOn->CreateVolumetricsSurface();
    HostServices::DrainEventLoop();
    ASSERT_FALSE(HostUI::Alerts().empty());
    EXPECT_EQ(HostUI::Alerts().back().smallText, "The terrain surface " + APIGuidToString(design).ToUtf8() + " " + damage +
                                                     ". No volumetrics surface was made; a change of one of its members has it computed again.");
    EXPECT_FALSE(PaletteOpen());
    EXPECT_EQ(HostWorld::Elements(), elements);
    EXPECT_EQ(HostWorld::UndoStepNames(), steps);
}

// The small operations: the zero plane through (1, 1, 0), (1, -1, 0), (-1, -1, 0) and the crossings of a
// triangle's side with it (only on the side, never for a side within 0.00001 of level), the crossing of
// a segment, the difference of two triangle lists at a point, a triangle's plan moved by an offset. The
// cases at the tolerances cross zero in the middle of the side or segment, so that only the tolerance
// decides: a side rising 1e-6 rad (within 0.00001 of level) or a segment whose ends differ by 8e-6 has no
// crossing; a side rising 2e-5 rad or ends 1.2e-5 apart cross at the middle.
TEST(VolumetricsOperations, CrossingsOfZeroDifferencesAndPlanTriangles)
{
    const GEOM::Plane zero(GEOM::Vector3D(1, 1, 0), GEOM::Vector3D(1, -1, 0), GEOM::Vector3D(-1, -1, 0));
    EXPECT_NEAR(zero.normal.z, -1.0, 1e-15);

    Geometry::Triangle3D t({0, 0, 1}, {2, 0, -1}, {0, 2, 1});
    struct Side {
        const char* what;
        Geometry::Vector3<double> a, b;
        bool crosses;
        double x;
    };
    const Side sides[] = {
        {"across the side AB", {0, 0, 1}, {2, 0, -1}, true, 1.0},
        {"level within the angle, across zero", {0, 0, 1e-6}, {2, 0, -1e-6}, false, 0},
        {"rising just past the angle, across zero", {0, 0, 2e-5}, {2, 0, -2e-5}, true, 1.0},
        {"the line meets zero beyond the triangle", {0, 2, 1}, {0, 0, 2}, false, 0},
        {"at a vertex", {0, 0, 0}, {2, 0, 1}, true, 0.0},
    };
    for (const Side& s : sides) {
        Geometry::Vector3<double> a = s.a, b = s.b;
        GEOM::Vector3D crossing(7, 7, 7);
        EXPECT_EQ(Tervalon::TriangleSideCrossesZeroPlane(&a, &b, crossing, &t), s.crosses) << s.what;
        if (s.crosses) {
            EXPECT_NEAR(crossing.x, s.x, 1e-12) << s.what;
        }
    }

    struct Segment {
        Geometry::Vector3<double> a, b;
        bool crosses;
        double x;
    };
    const Segment segments[] = {{{0, 0, -1}, {4, 0, 3}, true, 1.0},
                                {{0, 0, 4e-6}, {1, 0, -4e-6}, false, 0},
                                {{0, 0, 6e-6}, {1, 0, -6e-6}, true, 0.5},
                                {{0, 0, 1}, {1, 0, 2}, false, 0}};
    for (const Segment& s : segments) {
        Geometry::Vector3<double> a = s.a, b = s.b, crossing;
        EXPECT_EQ(Tervalon::LineCrossesZeroPlane(&a, &b, crossing), s.crosses);
        if (s.crosses) {
            EXPECT_NEAR(crossing.x, s.x, 1e-12);
            EXPECT_EQ(crossing.z, 0.0);
        }
    }

    TypVektor<Geometry::Triangle3D> lower, upper;
    lower.Append(Geometry::Triangle3D({0, 0, 1}, {4, 0, 1}, {0, 4, 1}));
    upper.Append(Geometry::Triangle3D({0, 0, 3}, {4, 0, 7}, {0, 4, 3}));
    EXPECT_NEAR(Tervalon::CalculateZDifferenceBetweenTwoTervaSurfaces(lower, upper, 1, 1), 3.0, 1e-12);
    EXPECT_EQ(Tervalon::CalculateZDifferenceBetweenTwoTervaSurfaces(lower, upper, 5, 5), 0.0);

    Geometry::CustomIrregularPolygon2D plan;
    Tervalon::GetTrianglePolygon(&t, plan, API_Coord{10, 20});
    EXPECT_EQ(plan.GetPosition(Geometry::Coord(10.5, 20.5)), Geometry::PositionInside);
    EXPECT_EQ(plan.GetPosition(Geometry::Coord(0.5, 0.5)), Geometry::PositionOutside);
}
