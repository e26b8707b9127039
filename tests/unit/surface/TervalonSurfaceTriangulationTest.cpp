// Triangulating a surface's members: which elements become points and break lines, how coincident points
// merge, what too few points give, and the two filters of the candidate list.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "SurfaceFixture.hpp"

using namespace SurfaceTest;

namespace {

struct Result {
    TypVektor<Geometry::Triangle3D> triangles;
    TypVektor<API_Coord3D> hull, breakLines;
    TypVektor<API_Guid> ridgeLines;
};

Result Triangulate(const std::vector<API_Guid>& candidates, const std::vector<API_Guid>& excluded = {})
{
    TypVektor<API_Guid> in, out;
    for (const API_Guid& g : candidates) in.Append(g);
    for (const API_Guid& g : excluded) out.Append(g);
    Result r;
    addOn->GetTrianglesFromElems(in, r.triangles, &r.hull, &r.breakLines, r.ridgeLines, out);
    return r;
}

// The distinct vertices of the triangles with their heights.
std::map<std::pair<double, double>, double> Vertices(const Result& r)
{
    std::map<std::pair<double, double>, double> v;
    for (GS::UIndex i = 0; i < r.triangles.GetSize(); ++i)
        for (int k = 0; k < 3; ++k) v[{r.triangles[i][k].x, r.triangles[i][k].y}] = r.triangles[i][k].z;
    return v;
}

class SurfaceTriangulation : public SurfaceFixture {};

}  // namespace

TEST_F(SurfaceTriangulation, CoincidentSpotLevelsLeaveTheLowerOne)
{
    const API_Guid high = Spot(0.00005, 0, 12), low = Spot(0, 0, 10);
    const Result r = Triangulate({high, low, Spot(5, 0, 0), Spot(5, 5, 0)});
    const auto v = Vertices(r);
    ASSERT_EQ(r.triangles.GetSize(), 1u);
    EXPECT_EQ(v.count({0.00005, 0}), 0u);
    EXPECT_EQ(v.at({0, 0}), 10.0);
}

TEST_F(SurfaceTriangulation, TooFewOrCollinearPointsGiveNoTriangle)
{
    Result r = Triangulate({Spot(0, 0, 1), Spot(1, 0, 1)});
    EXPECT_TRUE(r.triangles.IsEmpty());
    EXPECT_TRUE(r.hull.IsEmpty());
    // Three on a line: the hull goes out and back, the host finds no triangle.
    r = Triangulate({Spot(0, 0, 1), Spot(2, 0, 1), Spot(1, 0, 1)});
    EXPECT_TRUE(r.triangles.IsEmpty());
    ASSERT_EQ(r.hull.GetSize(), 5u);
    EXPECT_EQ(r.hull[2].x, 2.0);
    EXPECT_EQ(r.hull[4].x, 0.0);
}

// A ridge line's vertices are both points and break-line vertices, and a spot level lying on a ridge
// segment splits its break line. Rows that are not a number, or lie beyond 1,000,000 m, are never used:
// the ridge line's vertices are computed again from its line first, and stored with the triangulation a
// surface is written with.
TEST_F(SurfaceTriangulation, RidgeLinesGivePointsAndBreakLines)
{
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged rows" : "sound rows");
        const API_Guid ridge = Ridge({{0, 0, 1}, {10, 0, 2}, {10, 10, 3}});
        API_ElementMemo memo{};
        ASSERT_EQ(ACAPI_Element_GetMemo(ridge, &memo, APIMemoMask_AddPars), NoError);
        SetRows(memo.params, "pCoordinates",
                damaged ? std::vector<double>{0, 0, 0, 10, 0, 1, 8e25, 3, 0, std::nan(""), 5, 0, 10, 10, 2} : std::vector<double>{0, 0, 0, 10, 0, 1, 10, 10, 2},
                3);
        ASSERT_EQ(ACAPI_CallUndoableCommand("Rows", [&] { return RARUrud::ForceChangeParameters(ridge, &memo, APIMemoMask_AddPars, false) ? NoError : APIERR_GENERAL; }), NoError);
        ACAPI_DisposeElemMemoHdls(&memo);
        Result r;
        ASSERT_EQ(ACAPI_CallUndoableCommand("Triangulate", [&] {
                      r = Triangulate({ridge, Spot(5, 0, 7), Spot(0, 10, 1)});
                      return NoError;
                  }),
                  NoError);
        // The vertices the ridge line stores now: three rows at the corners of its line.
        Int32 rows = 0;
        const std::vector<double> stored = Values(ridge, "pCoordinates", &rows);
        ASSERT_EQ(rows, 3);
        const double corners[] = {0, 0, 10, 0, 10, 10};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(stored[3 * k], corners[2 * k]) << k;
            EXPECT_EQ(stored[3 * k + 1], corners[2 * k + 1]) << k;
        }
        if (!damaged) {
            EXPECT_EQ(stored[5], 1.0);
        }
        const auto v = Vertices(r);
        EXPECT_EQ(v.size(), 5u);
        EXPECT_EQ(v.at({10, 0}), stored[5] + 1.0);
        EXPECT_EQ(v.at({5, 0}), 7.0);
        ASSERT_EQ(r.ridgeLines.GetSize(), 1u);
        // (0,0)-(10,0) split at the spot level at (5, 0), then (10,0)-(10,10).
        ASSERT_EQ(r.breakLines.GetSize(), 6u);
        EXPECT_EQ(r.breakLines[1].x, 5.0);
        EXPECT_EQ(r.breakLines[2].x, 5.0);
        EXPECT_EQ(r.breakLines[5].y, 10.0);
    }
}

// Dependants of the candidates are triangulated unless excluded or on a hidden layer; a candidate listed
// twice counts once.
TEST_F(SurfaceTriangulation, DependantsJoinUnlessExcludedOrHidden)
{
    const API_Guid a = Spot(0, 0, 1), child = Spot(4, 0, 2), grandchild = Spot(0, 4, 3), excludedChild = Spot(4, 4, 4);
    const API_AttributeIndex hidden = HostWorld::CreateLayer("hidden");
    const API_Guid hiddenChild = Spot(2, 6, 5, 0, hidden);
    HostWorld::SetLayerFlags(hidden, APILay_Hidden);
    Link(a, child, LinkChild);
    Link(child, grandchild, LinkChild);
    Link(a, excludedChild, LinkContourSibling);
    Link(a, hiddenChild, LinkChild);
    const Result r = Triangulate({a, a, Spot(-4, 0, 0)}, {excludedChild});
    const auto v = Vertices(r);
    EXPECT_EQ(v.size(), 4u);
    EXPECT_EQ(v.count({4, 0}), 1u);
    EXPECT_EQ(v.count({0, 4}), 1u);
    EXPECT_EQ(v.count({4, 4}), 0u);
    EXPECT_EQ(v.count({2, 6}), 0u);
}

TEST_F(SurfaceTriangulation, FiltersKeepTheUsedAndTheirCategory)
{
    const API_Guid ridge = Ridge({{0, 0, 1}, {4, 0, 1}});
    const API_Guid used = Spot(0, 4, 1), unused = Spot(9, 9, 1);
    TypVektor<Geometry::Triangle3D> triangles;
    triangles.Append(Geometry::Triangle3D({0, 0, 1}, {4, 0, 1}, {0, 4, 1}));
    TypVektor<API_Guid> list;
    for (const API_Guid& g : {ridge, unused, used, used}) list.Append(g);
    addOn->FilterUnusedSpotLevelsAndRidgeLinesAccordingToTriangulation(triangles, list, nullptr);
    ASSERT_EQ(list.GetSize(), 2u);
    EXPECT_EQ(list[0], used);  // spot levels before ridge lines
    EXPECT_EQ(list[1], ridge);

    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(used, &memo, APIMemoMask_AddPars), NoError);
    SurfaceElements::SetNumber(memo.params, "iCategory", 2);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Category", [&] { return RARUrud::ForceChangeParameters(used, &memo, APIMemoMask_AddPars, false) ? NoError : APIERR_GENERAL; }), NoError);
    ACAPI_DisposeElemMemoHdls(&memo);
    addOn->FilterElemListAccordingToCategory(list, 1);
    ASSERT_EQ(list.GetSize(), 1u);
    EXPECT_EQ(list[0], ridge);
}

namespace {

// Spot levels at absolute points (on story 0), made in one step.
std::vector<API_Guid> SpotsAt(const std::vector<API_Coord3D>& points)
{
    std::vector<API_Guid> guids;
    guids.reserve(points.size());
    const Int32 spotLib = HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeSpotLevel]);
    EXPECT_EQ(ACAPI_CallUndoableCommand("Spots", [&]() -> GSErrCode {
                  API_Element e;
                  e.header.typeID = API_ObjectID;
                  ACAPI_Element_GetDefaults(&e, nullptr);
                  e.header.layer = 1;
                  e.object.libInd = spotLib;
                  for (const API_Coord3D& p : points) {
                      e.object.pos = {p.x, p.y};
                      e.object.level = p.z;
                      if (const GSErrCode err = ACAPI_Element_Create(&e, nullptr)) return err;
                      guids.push_back(e.header.guid);
                  }
                  return NoError;
              }),
              NoError);
    return guids;
}

double PlanArea(const Geometry::Triangle3D& t)
{
    return ((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x)) / 2.0;
}

}  // namespace

// Random spot levels in their thousands, many of them closer than 0.00001 in x to another: every one is a
// vertex of the surface (the hull no longer wraps into a spike that leaves most of them outside).
TEST_F(SurfaceTriangulation, EveryOfManyRandomSpotLevelsIsAVertex)
{
    constexpr int Count = 150000;
    std::mt19937_64 random(20221);
    const double side = std::sqrt(static_cast<double>(Count)) * 1.5;
    // (the surface stands at the fill's first corner, the origin: its stored coordinates are the points')
    std::uniform_real_distribution<double> where(1.0, side + 1.0);
    std::vector<API_Coord3D> points;
    for (int i = 0; i < Count; ++i) {
        const double x = where(random), y = where(random);
        points.push_back({x, y, 10.0 * std::sin(x / 50.0) + 5.0 * std::cos(y / 37.0)});
    }
    const std::vector<API_Guid> spots = SpotsAt(points);
    const API_Guid surface = Create(spots, Fill({{{0, 0}, {side + 2, 0}, {side + 2, side + 2}, {0, side + 2}}}));
    std::vector<std::pair<double, double>> vertices;
    for (const Geometry::Triangle3D& t : Triangles(surface))
        for (int k = 0; k < 3; ++k) vertices.emplace_back(t[k].x, t[k].y);
    std::sort(vertices.begin(), vertices.end());
    vertices.erase(std::unique(vertices.begin(), vertices.end()), vertices.end());
    std::size_t missing = 0;
    for (const API_Coord3D& p : points) missing += std::binary_search(vertices.begin(), vertices.end(), std::make_pair(p.x, p.y)) ? 0 : 1;
    EXPECT_EQ(missing, 0u);
    EXPECT_EQ(vertices.size(), points.size());
}

// A point inside the edge from (0, 0) to (10, 0) of the fill (0, 0), (10, 0), (5, 5): half a micrometre
// inside, it stays a corner of the hull (2 triangles, leaving out the 2.5e-6 m² between it and the edge,
// and no sliver along the edge); 20 micrometres inside, it leaves the hull (3 triangles covering all 25 m²).
TEST_F(SurfaceTriangulation, APointInsideAnEdgeLeavesTheHullOnlyBeyondTheTolerance)
{
    struct Case {
        double inside;
        std::size_t triangles;
        double area;
    };
    for (const Case c : {Case{5e-7, 2, 25 - 2.5e-6}, Case{2e-5, 3, 25}}) {
        const std::vector<API_Guid> spots = SpotsAt({{0, 0, 1}, {10, 0, 2}, {5, c.inside, 3}, {5, 5, 4}});
        const std::vector<Geometry::Triangle3D> triangles = Triangles(Create(spots, Fill({{{0, 0}, {10, 0}, {5, 5}}})));
        ASSERT_EQ(triangles.size(), c.triangles) << c.inside;
        double area = 0.0;
        for (const Geometry::Triangle3D& t : triangles) area += std::fabs(PlanArea(t));
        EXPECT_NEAR(area, c.area, 1e-12) << c.inside;
    }
}

// 201 spot levels 0.1 m apart on an arc of radius 200 m that bows into the site (its middle 0.025 mm
// inside the line of its neighbours), with three more above it: the arc lies inside the hull, which runs
// along its chord; 204 points with 5 on the hull give 2 x 204 - 5 - 2 = 401 triangles, and the fill
// between the arc and its chord is covered.
TEST_F(SurfaceTriangulation, AnArcBowingIntoTheSiteLeavesTheHull)
{
    std::vector<API_Coord3D> points;
    for (int i = -100; i <= 100; ++i) {
        const double angle = i * 0.0005;
        points.push_back({200.0 * std::sin(angle), 200.0 * std::cos(angle) - 200.0, 1.0 + 0.01 * i});
    }
    points.push_back({-10, 10, 3});
    points.push_back({10, 10, 4});
    points.push_back({0, 20, 5});
    const Ring fill = {{points[0].x, points[0].y}, {points[200].x, points[200].y}, {10, 10}, {0, 20}, {-10, 10}};
    const std::vector<Geometry::Triangle3D> triangles = Triangles(Create(SpotsAt(points), Fill({fill})));
    EXPECT_EQ(triangles.size(), 401u);
    double covered = 0.0;
    for (const Geometry::Triangle3D& t : triangles) {
        API_Coord3D corners[3] = {t[0], t[1], t[2]};
        if (PlanArea(t) < 0) std::swap(corners[1], corners[2]);
        covered += RingArea(ClipToTriangle(fill, corners));
    }
    EXPECT_NEAR(covered, RingArea(fill), 1e-6);
}

namespace {

void SetIdentifier(const API_Guid& spot, const std::u16string& identifier)
{
    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(spot, &memo, APIMemoMask_AddPars), NoError);
    const Int32 i = RARUrud::GetParamIndex("spot_ID", memo.params);
    ASSERT_GE(i, 0);
    std::fill(std::begin((*memo.params)[i].value.uStr), std::end((*memo.params)[i].value.uStr), u'\0');
    std::copy(identifier.begin(), identifier.end(), (*memo.params)[i].value.uStr);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Identifier", [&] {
                  return RARUrud::ForceChangeParameters(spot, &memo, APIMemoMask_AddPars, false) ? NoError : APIERR_GENERAL;
              }),
              NoError);
    ACAPI_DisposeElemMemoHdls(&memo);
}

std::vector<std::string> ReportsSince(std::size_t mark)
{
    const std::vector<std::string>& all = HostUI::Reports();
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end());
}

std::string GuidText(const API_Guid& guid) { return std::string(APIGuidToString(guid).ToCStr()); }

}  // namespace

// Two ridge lines that cross, and spot levels at one plan position with other heights: the later ridge
// line's segment is left out where it crosses, and a spot level merges into the one that names the point
// (the lower of neighbours in x order; else the first). The report window names each, where, and the
// height the surface uses, once per rebuild.
TEST_F(SurfaceTriangulation, WhatTheTriangulationLeavesOutIsReported)
{
    const API_Guid first = Ridge({{0, 0, 1}, {10, 10, 5}});
    const API_Guid second = Ridge({{10, 0, 2}, {0, 10, 3}});
    const API_Guid low = Spot(3, 8, 10), high = Spot(3, 8, 12);
    SetIdentifier(low, u"LOW");
    SetIdentifier(high, u"HIGH");
    // Two more at one position with a third between them in x order: the host merges them.
    const API_Guid bottom = Spot(4, 2, 1), between = Spot(4, 6, 2), top = Spot(4, 2, 7);
    SetIdentifier(bottom, u"P1");
    SetIdentifier(top, u"P3");
    const std::string column = "spot level \"P3\" at (4.000, 2.000) with the height 7.000 lies at one plan position with spot level "
                               "\"P1\" (height 1.000): the surface uses the height 1.000 of spot level \"P1\".";
    const std::string merged = "spot level \"HIGH\" at (3.000, 8.000) with the height 12.000 lies at one plan position with spot level "
                               "\"LOW\" (height 10.000): the surface uses the height 10.000 of spot level \"LOW\".";
    const std::string crossing = "ridge line " + GuidText(second) + ": its segment from (10.000, 0.000) to (0.000, 10.000) crosses ridge line " +
                                 GuidText(first) + " at (5.000, 5.000) (its own height there 2.500) and is left out of the surface where it "
                                 "crosses; the surface follows ridge line " + GuidText(first) + " there, at the height 3.000.";

    std::size_t mark = HostUI::Reports().size();
    const API_Guid surface = Create({first, second, high, low, bottom, between, top}, Fill({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}));
    const std::string created = "The new TervaSurface: ";
    EXPECT_EQ(ReportsSince(mark), (std::vector<std::string>{created + merged, created + column, created + crossing}));

    mark = HostUI::Reports().size();
    ASSERT_EQ(ACAPI_CallUndoableCommand("Rebuild", [&] {
                  addOn->UpdateTervaSurface(surface);
                  return NoError;
              }),
              NoError);
    const std::string name = "TervaSurface " + GuidText(surface) + ": ";
    EXPECT_EQ(ReportsSince(mark), (std::vector<std::string>{name + merged, name + column, name + crossing}));
    // The surface keeps the lower height at the spot levels' position.
    for (const Geometry::Triangle3D& t : Triangles(surface)) {
        for (int k = 0; k < 3; ++k) {
            if (t[k].x == 3.0 && t[k].y == 8.0) {
                EXPECT_EQ(t[k].z, 10.0);
            }
        }
    }
}
