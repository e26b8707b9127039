// Creating terrain surfaces: what a created surface holds, checked against truths of its own (its
// triangles tile the members' hull and, clipped, the boundary less its holes; its points are the members'
// points with their heights; its break lines are chains of edges; its contour lines lie at their level on
// triangles spanning it), on a small site and on a real survey; and the creation command with its
// confirmation.
#include <cctype>
#include <iomanip>
#include <iostream>
#include <random>

#include "SurveyData.hpp"
#include "SurfaceFixture.hpp"
#include "levels/RidgeInputs.hpp"

using namespace SurfaceTest;

namespace {

// The height of a plan point on a triangle's plane (barycentric), when the triangle holds it (within
// the tolerance).
bool PlaneHeight(const Geometry::Triangle3D& t, double x, double y, double* z)
{
    const double d = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y);
    if (std::fabs(d) < 1e-12) return false;
    const double l1 = ((t[1].x - x) * (t[2].y - y) - (t[2].x - x) * (t[1].y - y)) / d;
    const double l2 = ((t[2].x - x) * (t[0].y - y) - (t[0].x - x) * (t[2].y - y)) / d;
    const double l3 = 1.0 - l1 - l2;
    if (l1 < -1e-9 || l2 < -1e-9 || l3 < -1e-9) return false;
    *z = l1 * t[0].z + l2 * t[1].z + l3 * t[2].z;
    return true;
}

struct Member {
    API_Coord3D at;  // absolute
    API_Guid guid;
};

class SurfaceCreation : public SurfaceFixture {
protected:
    // Every invariant of a surface built from the spot levels and ridge lines (absolute vertices) inside
    // the fill's rings (outer first), whose outer ring lies within the members' hull.
    void ExpectInvariants(const API_Guid& surface, const std::vector<API_Coord3D>& spots,
                          const std::vector<std::vector<API_Coord3D>>& ridges, const std::vector<Ring>& fill)
    {
        const std::vector<Geometry::Triangle3D> triangles = Triangles(surface);
        ASSERT_FALSE(triangles.empty());
        std::vector<TriCheck::Pt> points;
        std::vector<TriCheck::Tri> tris;
        AsMesh(triangles, points, tris);

        // The triangles tile the convex hull of the member points, exactly.
        std::vector<TriCheck::Pt> all;
        for (const API_Coord3D& s : spots) all.push_back({s.x, s.y});
        for (const auto& r : ridges)
            for (const API_Coord3D& v : r) all.push_back({v.x, v.y});
        const std::vector<TriCheck::Pt> hull = ConvexHull(all);
        EXPECT_TRUE(TriCheck::Tiles(points, tris, {hull}));

        // Clipped to the boundary less its holes they cover exactly that region.
        double clipped = 0.0;
        for (const Geometry::Triangle3D& t : triangles) {
            const API_Coord3D corners[3] = {t[0], t[1], t[2]};
            clipped += RingArea(ClipToTriangle(fill[0], corners));
            for (std::size_t h = 1; h < fill.size(); ++h) clipped -= RingArea(ClipToTriangle(fill[h], corners));
        }
        double region = RingArea(fill[0]);
        for (std::size_t h = 1; h < fill.size(); ++h) region -= RingArea(fill[h]);
        EXPECT_NEAR(clipped, region, 1e-9 * region);

        // The point and edge tables name each triangle's corners, edge by edge in its own direction.
        {
            const std::vector<double> stored = Values(surface, "pArrayTriangles"), realPoints = Values(surface, "pRealPoints");
            const std::vector<double> realEdges = Values(surface, "pRealEdges"), polyEdges = Values(surface, "pPolyEdge");
            ASSERT_EQ(polyEdges.size(), 3 * triangles.size());
            for (std::size_t t = 0; t < triangles.size(); ++t)
                for (int k = 0; k < 3; ++k) {
                    const int signedEdge = static_cast<int>(polyEdges[3 * t + static_cast<std::size_t>(k)]);
                    const std::size_t edge = static_cast<std::size_t>(std::abs(signedEdge) - 1);
                    const int from = static_cast<int>(realEdges[2 * edge + (signedEdge > 0 ? 0 : 1)]) - 1;
                    for (int c = 0; c < 3; ++c)
                        EXPECT_EQ(realPoints[static_cast<std::size_t>(3 * from + c)], stored[9 * t + static_cast<std::size_t>(3 * k + c)])
                            << "triangle " << t << " corner " << k;
                }
        }

        // Every member point is a vertex, and the surface's height there is the member's height.
        TypVektor<Geometry::Triangle3D> list;
        for (const Geometry::Triangle3D& t : triangles) list.Append(t);
        auto expectVertex = [&](const API_Coord3D& p) {
            bool vertex = false;
            for (const TriCheck::Pt& q : points) vertex = vertex || (q.x == p.x && q.y == p.y);
            EXPECT_TRUE(vertex) << p.x << " " << p.y;
            double z = -1e9;
            EXPECT_TRUE(Tervalon::GetZPointOnTriangles(list, p.x, p.y, &z));
            EXPECT_NEAR(z, p.z, 1e-9) << p.x << " " << p.y;
        };
        for (const API_Coord3D& s : spots) expectVertex(s);
        for (const auto& r : ridges)
            for (const API_Coord3D& v : r) expectVertex(v);

        // Every ridge-line segment is an edge or a chain of edges; every other edge is Delaunay.
        const auto adjacent = TriCheck::Neighbours(tris);
        std::set<TriCheck::Edge> constrained;
        auto numberOf = [&](const API_Coord3D& p) {
            for (std::size_t i = 0; i < points.size(); ++i)
                if (points[i].x == p.x && points[i].y == p.y) return static_cast<int>(i);
            return -1;
        };
        for (const auto& r : ridges)
            for (std::size_t i = 0; i + 1 < r.size(); ++i)
                EXPECT_TRUE(TriCheck::IsChainOfEdges(points, adjacent, numberOf(r[i]), numberOf(r[i + 1]), &constrained))
                    << "ridge segment " << i;
        EXPECT_TRUE(TriCheck::IsDelaunay(points, tris, constrained));

        // The stored break lines are the ridge lines: each flagged edge lies on a ridge-line segment, and
        // the flagged edges cover every segment's length.
        {
            const API_Element s = Element(surface);
            API_ElementMemo memo{};
            ASSERT_EQ(ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars), NoError);
            TypVektor<Geometry::Triangle3D> unused;
            TypVektor<API_Coord3D> flagged;
            Tervalon::GetTrianglesFromTervaSurface(&s, memo.params, unused, &flagged);
            ACAPI_DisposeElemMemoHdls(&memo);
            double ridgeLength = 0.0, flaggedLength = 0.0;
            for (const auto& r : ridges)
                for (std::size_t i = 0; i + 1 < r.size(); ++i) ridgeLength += std::hypot(r[i + 1].x - r[i].x, r[i + 1].y - r[i].y);
            for (GS::UIndex k = 0; k + 1 < flagged.GetSize(); k += 2) {
                const API_Coord3D& p = flagged[k];
                const API_Coord3D& q = flagged[k + 1];
                flaggedLength += std::hypot(q.x - p.x, q.y - p.y);
                bool along = false;
                for (const auto& r : ridges)
                    for (std::size_t i = 0; i + 1 < r.size() && !along; ++i) {
                        const API_Coord3D& a = r[i];
                        const API_Coord3D& b = r[i + 1];
                        const double l = std::hypot(b.x - a.x, b.y - a.y);
                        auto off = [&](const API_Coord3D& c) { return std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / l; };
                        auto at = [&](const API_Coord3D& c) { return ((c.x - a.x) * (b.x - a.x) + (c.y - a.y) * (b.y - a.y)) / (l * l); };
                        along = l > 0 && off(p) < 1e-9 && off(q) < 1e-9 && at(p) > -1e-9 && at(p) < 1 + 1e-9 && at(q) > -1e-9 &&
                                at(q) < 1 + 1e-9;
                    }
                EXPECT_TRUE(along) << "break edge (" << p.x << ", " << p.y << ") - (" << q.x << ", " << q.y << ")";
            }
            EXPECT_NEAR(flaggedLength, ridgeLength, 1e-9 * std::max(ridgeLength, 1.0));
        }

        // Each contour segment at height h lies on a triangle whose heights span h, at height h (read in the
        // surface's own coordinates, as they are stored).
        const API_Element e = Element(surface);
        const double base = e.object.level + RARUrud::GetFloorHeight(e.header.floorInd);
        std::vector<Geometry::Triangle3D> relative = triangles;
        for (Geometry::Triangle3D& t : relative)
            for (int k = 0; k < 3; ++k) t[k] = {t[k].x - e.object.pos.x, t[k].y - e.object.pos.y, t[k].z - base};
        Int32 rows = 0;
        const std::vector<double> lines = Values(surface, "level_line", &rows);
        EXPECT_EQ(Number(surface, "int_level_line"), rows);
        int checked = 0;
        for (Int32 r = 1; r < rows; ++r) {
            if (lines[static_cast<std::size_t>(4 * r + 3)] != 0.0) continue;  // starts a new line
            const double* a = &lines[static_cast<std::size_t>(4 * (r - 1))];
            const double* b = &lines[static_cast<std::size_t>(4 * r)];
            ASSERT_EQ(a[2], b[2]);
            const double h = a[2] - 0.0001;
            for (const double s : {0.25, 0.5, 0.75}) {
                const double x = a[0] + s * (b[0] - a[0]), y = a[1] + s * (b[1] - a[1]);
                bool on = false;
                for (const Geometry::Triangle3D& t : relative) {
                    double z = 0.0;
                    if (!PlaneHeight(t, x, y, &z)) continue;
                    on = std::min({t[0].z, t[1].z, t[2].z}) <= h + 1e-9 && h - 1e-9 <= std::max({t[0].z, t[1].z, t[2].z}) &&
                         std::fabs(z - h) < 1e-7;
                    if (on) break;
                }
                EXPECT_TRUE(on) << "contour row " << r << " at " << h + base;
                ++checked;
            }
        }
        EXPECT_GT(checked, 0);
    }
};

}  // namespace

// A site of 24 spot levels on a shaken grid and a ridge line across it, with a fill whose outer ring runs
// through the corner spot levels and which has a hole; the ground floor stands at 1.5, so heights are
// absolute.
TEST_F(SurfaceCreation, ASiteKeepsEveryInvariant)
{
    HostWorld::SetStories(0, {{1.5, "Ground"}}, 0);
    std::mt19937 random(18);
    std::uniform_real_distribution<double> shake(-0.6, 0.6), level(0.0, 3.0);
    std::vector<API_Coord3D> spots;
    std::vector<API_Guid> members;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            if (i == 2 && j == 2) continue;
            const bool corner = (i == 0 || i == 4) && (j == 0 || j == 4);
            const API_Coord3D p{i * 5.0 + (corner ? 0.0 : shake(random)), j * 5.0 + (corner ? 0.0 : shake(random)), 1.5 + level(random)};
            spots.push_back(p);
            members.push_back(Spot(p.x, p.y, p.z - 1.5));
        }
    const std::vector<API_Coord3D> ridge = {{1.0, 11.0, 2.0}, {10.0, 13.0, 4.5}, {19.0, 9.0, 3.0}};
    members.push_back(Ridge(ridge));
    const std::vector<Ring> fill = {{{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {{12, 3}, {16, 3}, {16, 6}, {12, 6}}};
    const API_Guid surface = Create(members, Fill(fill));
    ASSERT_FALSE(IsNullGuid(surface));
    HostServices::DrainEventLoop();
    ExpectInvariants(surface, spots, {ridge}, fill);
}

// A ridge line as the ridge-line command makes it, on a polyline with an arc through four spot levels
// (its vertices the arc's chord points with heights between the spot levels', on the ground floor at 1.5):
// the surface takes every vertex with the object's height and every segment as a break line.
TEST_F(SurfaceCreation, ARidgeLineOfTheCommandIsABreakLine)
{
    HostWorld::SetStories(0, {{1.5, "Ground"}}, 0);
    std::vector<API_Coord3D> spots;
    std::vector<API_Guid> members;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            if ((i == 1 || i == 2) && j >= 1 && j <= 3) continue;  // room for the ridge line
            const API_Coord3D p{i * 5.0, j * 5.0, 1.5 + 0.3 * i + 0.2 * j};
            spots.push_back(p);
            members.push_back(Spot(p.x, p.y, p.z - 1.5));
        }
    const std::vector<API_Coord> nodes = {{4, 6}, {9, 6}, {13, 10}, {13, 16}};
    const double levels[] = {2.0, 3.5, 3.0, 4.5};
    GS::Array<API_Guid> onLine;
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        onLine.Push(Spot(nodes[k].x, nodes[k].y, levels[k]));
        spots.push_back(API_Coord3D{nodes[k].x, nodes[k].y, 1.5 + levels[k]});
        members.push_back(onLine.GetLast());
    }
    API_Guid line = CreatePolyline(nodes, 1, {API_PolyArc{2, 3, 1.0}});
    API_Guid ridge{};
    ASSERT_EQ(ACAPI_CallUndoableCommand("Ridge", [&]() -> GSErrCode {
                  ridge = addOn->CreateRidgeLineOnElement(line, false, M_PI, false);
                  addOn->MakeRidgeLineConnections(onLine, line, ridge, false);
                  RidgeInputs::UpdateRidge(*addOn, ridge, false);
                  return IsNullGuid(ridge) ? APIERR_GENERAL : NoError;
              }),
              NoError);
    members.push_back(ridge);

    // The ridge object's vertices, absolute.
    const API_Element r = Element(ridge);
    std::vector<API_Coord3D> vertices;
    {
        API_ElementMemo memo{};
        ASSERT_EQ(ACAPI_Element_GetMemo(ridge, &memo, APIMemoMask_AddPars), NoError);
        const API_AddParType* rows = SurfaceElements::Array(memo.params, "pCoordinates");
        ASSERT_NE(rows, nullptr);
        for (Int32 k = 0; k < rows->dim1; ++k)
            vertices.push_back(API_Coord3D{r.object.pos.x + RARUrud::GetDimReal(*rows, k, 0), r.object.pos.y + RARUrud::GetDimReal(*rows, k, 1),
                                           r.object.level + 1.5 + RARUrud::GetDimReal(*rows, k, 2)});
        ACAPI_DisposeElemMemoHdls(&memo);
    }
    ASSERT_GT(vertices.size(), 10u);  // the arc in chords
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        bool node = false;
        for (const API_Coord3D& v : vertices)
            node = node || (std::fabs(v.x - nodes[k].x) < 1e-9 && std::fabs(v.y - nodes[k].y) < 1e-9 && std::fabs(v.z - 1.5 - levels[k]) < 1e-9);
        ASSERT_TRUE(node) << k;
    }

    const std::vector<Ring> fill = {{{0, 0}, {20, 0}, {20, 20}, {0, 20}}, {{16, 2}, {19, 2}, {19, 4}, {16, 4}}};
    const API_Guid surface = Create(members, Fill(fill));
    ASSERT_FALSE(IsNullGuid(surface));
    HostServices::DrainEventLoop();
    ExpectInvariants(surface, spots, {vertices}, fill);
}

// The points of a real survey as spot levels, its break lines as ridge lines, inside the points' convex
// hull. The independent computation: a triangulation of n points that uses every point and bounds their
// convex hull has 2n - 2 - b triangles (b the points on the hull's boundary) and the hull's area; the
// hull and b come from exact predicates in the test, the tiling is checked exactly.
TEST_F(SurfaceCreation, ARealSurveyAgreesWithItsHull)
{
    std::map<int, API_Coord3D> byNumber;
    std::vector<API_Coord3D> spots;
    for (const GeoTest::SurveyPoint& p : GeoTest::ReadAsc("bezitopo_topo0.asc")) {
        byNumber[p.number] = API_Coord3D{p.x, p.y, p.z};
        spots.push_back(byNumber[p.number]);
    }
    ASSERT_EQ(spots.size(), 1311u);
    std::vector<API_Guid> members;
    ASSERT_EQ(ACAPI_CallUndoableCommand("Survey", [&]() -> GSErrCode {
                  for (const API_Coord3D& p : spots) {
                      API_Element e;
                      e.header.typeID = API_ObjectID;
                      ACAPI_Element_GetDefaults(&e, nullptr);
                      e.header.layer = 1;
                      e.object.libInd = HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeSpotLevel]);
                      e.object.pos = {p.x, p.y};
                      e.object.level = p.z;
                      if (GSErrCode err = ACAPI_Element_Create(&e, nullptr)) return err;
                      members.push_back(e.header.guid);
                  }
                  return NoError;
              }),
              NoError);
    std::vector<std::vector<API_Coord3D>> ridges;
    for (const std::vector<int>& numbers : GeoTest::ReadBrk("bezitopo_topo0.brk")) {
        std::vector<API_Coord3D> vertices;
        for (const int n : numbers) vertices.push_back(byNumber.at(n));
        ridges.push_back(vertices);
        members.push_back(Ridge(vertices));
    }
    ASSERT_EQ(ridges.size(), 35u);

    std::vector<TriCheck::Pt> all;
    for (const API_Coord3D& s : spots) all.push_back({s.x, s.y});
    const std::vector<TriCheck::Pt> hull = ConvexHull(all);
    Ring ring;
    for (const TriCheck::Pt& p : hull) ring.push_back({p.x, p.y});
    const API_Guid surface = Create(members, Fill({ring}));
    ASSERT_FALSE(IsNullGuid(surface));
    HostServices::DrainEventLoop();

    int onBoundary = 0;
    for (const TriCheck::Pt& p : all)
        for (std::size_t k = 0; k < hull.size(); ++k) {
            const TriCheck::Pt& a = hull[k];
            const TriCheck::Pt& b = hull[(k + 1) % hull.size()];
            if (TriCheck::Orientation(a, b, p) == 0 && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) &&
                std::min(a.y, b.y) <= p.y && p.y <= std::max(a.y, b.y) && !(p.x == b.x && p.y == b.y)) {
                ++onBoundary;
                break;
            }
        }
    const std::vector<Geometry::Triangle3D> triangles = Triangles(surface);
    EXPECT_EQ(triangles.size(), 2u * spots.size() - 2u - static_cast<std::size_t>(onBoundary));
    double area = 0.0;
    for (const Geometry::Triangle3D& t : triangles)
        area += ((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y)) / 2.0;
    EXPECT_NEAR(area, RingArea(ring), 1e-9 * RingArea(ring));
    ExpectInvariants(surface, spots, ridges, {ring});
    std::cout << "survey: " << spots.size() << " points, " << onBoundary << " on the hull, " << triangles.size()
              << " triangles, area " << std::setprecision(12) << area << "\n";
}

namespace {

class SurfaceCommand : public SurfaceFixture {
protected:
    void SetUp() override
    {
        SurfaceFixture::SetUp();
        for (const API_Coord c : {API_Coord{0, 0}, API_Coord{10, 0}, API_Coord{10, 10}, API_Coord{0, 10}, API_Coord{5, 5}})
            spots.push_back(Spot(c.x, c.y, c.x / 10 + 1));
        HostServices::DrainEventLoop();
    }
    void Confirm() { HostUI::Click(HostUI::FindWindow(TervaSurfacePetPalette::ResourceId), TervaSurfacePetPalette::ConfirmItem); }
    static GSFlags FlagOf(const API_Guid& from, const API_Guid& to)
    {
        GSFlags f = -1;
        return ACAPI_Element_GetLinkFlags(from, to, &f) == NoError ? f : -1;
    }
    static std::vector<API_Guid> Surfaces() { return OfKind(Tervalon::SubTypeSurface); }
    static std::vector<API_Guid> Fills() { return HostWorld::Elements(API_HatchID); }
    static API_Guid LinkedFill(const API_Guid& surface) { return addOn->GetFillGuidForTervaSurface(surface); }

    std::vector<API_Guid> spots;
};

}  // namespace

// With nothing selected the user draws the boundary; the spot levels a triangulation inside it uses are
// proposed; the confirmation makes a fill of the drawing and the surface at its first vertex.
TEST_F(SurfaceCommand, DrawnBoundary)
{
    const API_Guid outside = Spot(30, 30, 1);  // outside, but a corner of triangles that reach into it
    const std::vector<API_Coord> drawn = {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}};
    Draw(drawn);
    HostUI::SetMousePosition(100, 100);
    addOn->CreateTervaSurface();
    ASSERT_NE(HostUI::FindWindow(TervaSurfacePetPalette::ResourceId), 0);
    EXPECT_EQ(addOn->petPalette.mode, PetPaletteCreate);
    std::vector<API_Guid> proposed = HostServices::Selection();
    for (const API_Guid& s : spots) EXPECT_NE(std::find(proposed.begin(), proposed.end(), s), proposed.end());
    HostUI::WindowInfo info;
    for (const HostUI::WindowInfo& w : HostUI::Windows())
        if (w.resId == TervaSurfacePetPalette::ResourceId) info = w;
    EXPECT_EQ(info.left, 130);
    EXPECT_EQ(info.top, 150);
    EXPECT_EQ(info.title, "New TervaSurface");

    EXPECT_NE(std::find(proposed.begin(), proposed.end(), outside), proposed.end());
    HostServices::UserSelect(spots);
    Confirm();
    ASSERT_EQ(Surfaces().size(), 1u);
    const API_Guid surface = Surfaces()[0];
    EXPECT_EQ(FlagOf(surface, outside), LinkExcludedSpotLevel);
    ASSERT_EQ(Fills().size(), 1u);
    EXPECT_EQ(LinkedFill(surface), Fills()[0]);
    EXPECT_EQ(FlagOf(Fills()[0], surface), LinkMemberSurface);
    for (const API_Guid& s : spots) {
        EXPECT_EQ(FlagOf(surface, s), LinkSurfaceSpotLevel);
        EXPECT_EQ(FlagOf(s, surface), LinkMemberSurface);
    }
    const API_Element e = Element(surface);
    EXPECT_EQ(e.object.pos.x, -1.0);
    EXPECT_EQ(e.object.pos.y, -1.0);
    EXPECT_EQ(e.object.level, 0.0);
    struct Pinned {
        const char* name;
        double value;
    };
    for (const Pinned& p : {Pinned{"iCategory", 1}, Pinned{"bCalc", 1}, Pinned{"structure3D", 1}, Pinned{"arcSegmDist", 0.01},
                            Pinned{"pLevelStart", 0}, Pinned{"pLevelEnd", 1000000}, Pinned{"pLevelDist", 1}})
        EXPECT_EQ(Number(surface, p.name), p.value) << p.name;
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Create TervaSurface");
}

// A selected fill is the boundary: nothing is drawn. Candidates deselected before the confirmation are
// excluded; a ridge line counts as confirmed only through its 2D line.
TEST_F(SurfaceCommand, SelectedFillAndExclusions)
{
    API_Guid line{};
    const API_Guid ridge = Ridge({{2, 2, 1}, {8, 3, 2}}, 1, &line);
    const API_Guid fill = Fill({{{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}});
    HostServices::UserSelect({fill});
    const std::size_t inputs = HostUI::Inputs().size();
    addOn->CreateTervaSurface();
    EXPECT_EQ(HostUI::Inputs().size(), inputs);
    ASSERT_NE(HostUI::FindWindow(TervaSurfacePetPalette::ResourceId), 0);
    HostServices::UserSelect({spots[0], spots[1], spots[2], spots[3], ridge});
    Confirm();
    ASSERT_EQ(Surfaces().size(), 1u);
    const API_Guid surface = Surfaces()[0];
    EXPECT_EQ(LinkedFill(surface), fill);
    EXPECT_EQ(Fills().size(), 1u);
    EXPECT_EQ(FlagOf(surface, spots[4]), LinkExcludedSpotLevel);
    EXPECT_EQ(FlagOf(spots[4], surface), -1);
    EXPECT_EQ(FlagOf(surface, ridge), LinkExcludedRidgeLine);
    EXPECT_EQ(Triangles(surface).size(), 2u);
}

// Members chosen in the selection are taken as they are (no preview); a selected surface is made again
// in place on its own fill; two selected surfaces are neither of them made again.
TEST_F(SurfaceCommand, SelectedMembersAndSurfacesMadeAgain)
{
    const API_Guid fill = Fill({{{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}});
    HostServices::UserSelect({spots[0], spots[1], spots[2], fill});
    addOn->CreateTervaSurface();
    EXPECT_EQ(HostServices::Selection(), (std::vector<API_Guid>{spots[0], spots[1], spots[2], fill}));
    EXPECT_EQ(addOn->petPalette.elementList.GetSize(), 3u);
    Confirm();
    ASSERT_EQ(Surfaces().size(), 1u);
    const API_Guid surface = Surfaces()[0];
    EXPECT_EQ(Triangles(surface).size(), 1u);

    // Re-created from its members and the spot levels selected with it, on its own fill.
    Link(surface, spots[3], LinkSurfaceSpotLevel);
    HostServices::UserSelect({surface, spots[4]});
    addOn->CreateTervaSurface();
    HostServices::UserSelect({spots[0], spots[1], spots[2], spots[3], spots[4]});
    Confirm();
    ASSERT_EQ(Surfaces().size(), 1u);
    EXPECT_EQ(Triangles(surface).size(), 4u);
    int fillLinks = 0;
    for (const auto& [target, flag] : SurfaceElements::LinksOf(surface)) fillLinks += flag == LinkSurfaceFill ? 1 : 0;
    EXPECT_EQ(fillLinks, 1);

    const API_Guid second = Create({spots[0], spots[1], spots[2]}, Fill({{{0, 0}, {10, 0}, {10, 10}}}));
    HostServices::UserSelect({surface, second, fill});
    addOn->CreateTervaSurface();
    EXPECT_TRUE(IsNullGuid(addOn->petPalette.surfaceGuid));
}

// A selected slab gives its polygon to a new boundary fill.
TEST_F(SurfaceCommand, SlabBoundary)
{
    API_Guid slab{};
    ASSERT_EQ(ACAPI_CallUndoableCommand("Slab", [&]() -> GSErrCode {
                  API_Element e;
                  e.header.typeID = API_SlabID;
                  ACAPI_Element_GetDefaults(&e, nullptr);
                  e.header.layer = 1;
                  e.slab.poly.nCoords = 5;
                  e.slab.poly.nSubPolys = 1;
                  API_ElementMemo memo{};
                  memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(6 * sizeof(API_Coord)));
                  const API_Coord c[6] = {{0, 0}, {-1, -1}, {11, -1}, {11, 11}, {-1, 11}, {-1, -1}};
                  for (int i = 0; i < 6; ++i) (*memo.coords)[i] = c[i];
                  memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32)));
                  (*memo.pends)[0] = 0;
                  (*memo.pends)[1] = 5;
                  const GSErrCode err = ACAPI_Element_Create(&e, &memo);
                  ACAPI_DisposeElemMemoHdls(&memo);
                  slab = e.header.guid;
                  return err;
              }),
              NoError);
    HostServices::UserSelect({slab});
    addOn->CreateTervaSurface();
    ASSERT_EQ(HostServices::Selection().size(), 5u);
    Confirm();
    ASSERT_EQ(Surfaces().size(), 1u);
    ASSERT_EQ(Fills().size(), 1u);
    EXPECT_EQ(LinkedFill(Surfaces()[0]), Fills()[0]);
    EXPECT_EQ(Values(Surfaces()[0], "pArrayPolyPoints"), (std::vector<double>{0, 0, 12, 0, 12, 12, 0, 12, 0, 0}));
}

// The surface (and a fill drawn for it) goes to the active category's surface layer: that is the layer
// the command tests and the alert names. The stored default surface's own layer plays no part.
TEST_F(SurfaceCommand, AHiddenSurfaceLayerIsRefused)
{
    const API_AttributeIndex layer = addOn->categories.GetLayerByGDLIndex(addOn->categories.GetActIndex(), Tervalon::SubTypeSurface);
    const API_AttributeIndex other = HostWorld::CreateLayer("Default surface layer");
    ASSERT_NE(layer, other);
    ASSERT_TRUE(addOn->UpdateDefaultElem(Tervalon::SubTypeSurface));
    addOn->defaultElem[Tervalon::SubTypeSurface].header.layer = other;
    HostWorld::SetLayerFlags(other, APILay_Hidden);
    HostServices::UserSelect({Fill({{{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}})});
    addOn->CreateTervaSurface();
    EXPECT_TRUE(HostUI::Alerts().empty());
    EXPECT_NE(HostUI::FindWindow(TervaSurfacePetPalette::ResourceId), 0);
    Confirm();
    ASSERT_EQ(Surfaces().size(), 1u);
    EXPECT_EQ(Element(Surfaces()[0]).header.layer, layer);

    HostWorld::SetLayerFlags(other, 0);
    HostWorld::SetLayerFlags(layer, APILay_Hidden);
    AnswerAlert(-1, "active category");
    addOn->CreateTervaSurface();
    EXPECT_EQ(HostUI::FindWindow(TervaSurfacePetPalette::ResourceId), 0);
    ASSERT_EQ(HostUI::Alerts().size(), 1u);
    EXPECT_EQ(HostUI::Alerts()[0].smallText, "Layer: " + SpotLevelCategories::GetLayerNameById(layer).ToUtf8());
    EXPECT_EQ(HostUI::TakeFailedAnswerChecks(), std::vector<std::string>());
}

// A surface needs three usable points: from two spot levels, or three on one line, none is made. The
// confirmation shows an alert and leaves the project as it was (no surface, no fill drawn for it, no link,
// no undo step).
TEST_F(SurfaceCommand, FewerThanThreeUsablePointsMakeNoSurface)
{
    const API_Guid onLine = Spot(5, 0, 1);
    const API_Guid fill = Fill({{{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}});
    struct Case {
        const char* what;
        std::vector<API_Guid> members;
        bool drawn;
    };
    const Case cases[] = {{"two spot levels in a fill", {spots[0], spots[1]}, false},
                          {"two spot levels in a drawn boundary", {spots[0], spots[1]}, true},
                          {"three on one line", {spots[0], onLine, spots[1]}, false}};
    for (const Case& c : cases) {
        HostUI::ClearAlertAnswers();
        const std::size_t steps = HostWorld::UndoStepNames().size(), fills = Fills().size(), alerts = HostUI::Alerts().size();
        std::vector<API_Guid> selection = c.members;
        if (c.drawn)
            Draw({{-1, -1}, {11, -1}, {11, 11}, {-1, 11}});
        else
            selection.push_back(fill);
        HostServices::UserSelect(selection);
        addOn->CreateTervaSurface();
        ASSERT_NE(HostUI::FindWindow(TervaSurfacePetPalette::ResourceId), 0) << c.what;
        AnswerAlert(-1, "at least three points");
        Confirm();
        EXPECT_TRUE(Surfaces().empty()) << c.what;
        EXPECT_EQ(Fills().size(), fills) << c.what;
        EXPECT_EQ(HostWorld::UndoStepNames().size(), steps) << c.what;
        for (const API_Guid& m : c.members) EXPECT_TRUE(SurfaceElements::LinksOf(m).empty()) << c.what;
        EXPECT_TRUE(SurfaceElements::LinksOf(fill).empty()) << c.what;
        EXPECT_EQ(HostUI::Alerts().size(), alerts + 1) << c.what;
        EXPECT_EQ(HostUI::TakeFailedAnswerChecks(), std::vector<std::string>()) << c.what;
    }
}

// The confirmation makes members of the candidates the user left selected and nothing else: a spot level
// selected beside them that was never a candidate (here one on another story) stays out, neither member
// nor excluded.
TEST_F(SurfaceCommand, TheConfirmationTakesOnlyTheCandidates)
{
    HostWorld::SetStories(0, {{0.0, "Ground"}, {3.0, "First"}}, 0);
    const API_Guid upper = Spot(3, 7, 1, 1);
    HostServices::UserSelect({Fill({{{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}})});
    addOn->CreateTervaSurface();
    ASSERT_NE(HostUI::FindWindow(TervaSurfacePetPalette::ResourceId), 0);
    std::vector<API_Guid> selection = spots;
    selection.push_back(upper);
    HostServices::UserSelect(selection);
    Confirm();
    ASSERT_EQ(Surfaces().size(), 1u);
    const API_Guid surface = Surfaces()[0];
    for (const API_Guid& s : spots) EXPECT_EQ(FlagOf(surface, s), LinkSurfaceSpotLevel);
    EXPECT_EQ(FlagOf(surface, upper), -1);
    EXPECT_EQ(FlagOf(upper, surface), -1);
    EXPECT_EQ(Triangles(surface).size(), 4u);
}

// The confirmation takes the proposal's triangulation while the members read as they did; anything
// between the two that changes what they read (a member moved, raised or deleted, a ridge line's vertices
// changed, the story raised, an undo, a redo) has them triangulated again. Either way the surface is the
// one a proposal made afresh at the confirmation gives.
struct BetweenProposalAndConfirmation {
    const char* what;
    bool before;   // an edit made and undone before the proposal
    int between;   // what happens between the proposal and the confirmation
};

class ConfirmedTriangulation : public SurfaceCommand, public ::testing::WithParamInterface<BetweenProposalAndConfirmation> {};

TEST_P(ConfirmedTriangulation, IsTheMembersAsTheyAreAtTheConfirmation)
{
    std::vector<API_Guid> grid;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) grid.push_back(Spot(12 + 3 * i + 0.1 * j, 3 * j + 0.2 * i, 1 + 0.1 * (i * j % 7)));
    const API_Guid ridge = Ridge({{13, 1, 2}, {20, 8, 3}});
    const API_Guid fill = Fill({{{-1, -1}, {30, -1}, {30, 30}, {-1, 30}}});
    const API_Guid moved = grid[12];
    if (GetParam().before) {
        ASSERT_EQ(HostServices::UserMove({moved}, 0.8, 0.3), NoError);
        if (GetParam().between == 7) {
            ASSERT_EQ(HostServices::UserUndo(), NoError);
        }
    }
    auto propose = [&] {
        HostServices::UserSelect({fill});
        addOn->CreateTervaSurface();
        ASSERT_NE(HostUI::FindWindow(TervaSurfacePetPalette::ResourceId), 0);
    };
    propose();
    const unsigned long runs = SurfaceElements::HostTriangulations();
    switch (GetParam().between) {
        case 1: ASSERT_EQ(HostServices::UserMove({moved}, 0.8, 0.3), NoError); break;
        case 2: ASSERT_EQ(HostServices::UserElevate({moved}, 0.7), NoError); break;
        case 3: ASSERT_EQ(HostServices::UserDelete({grid[3]}), NoError); break;
        case 4: {
            // Its vertices given in its settings.
            API_ElementMemo memo{};
            ASSERT_EQ(ACAPI_Element_GetMemo(ridge, &memo, APIMemoMask_AddPars), NoError);
            SetRows(memo.params, "pCoordinates", {0, 0, 0, 7, 7.5, 1.5}, 3);
            API_Element mask;
            ACAPI_ELEMENT_MASK_CLEAR(mask);
            ASSERT_EQ(HostServices::UserChangeSettings(ridge, Element(ridge), mask, &memo, APIMemoMask_AddPars), NoError);
            ACAPI_DisposeElemMemoHdls(&memo);
            break;
        }
        case 5: HostWorld::SetStories(0, {{0.4, "Ground"}}, 0); break;
        case 6: ASSERT_EQ(HostServices::UserUndo(), NoError); break;
        case 7: ASSERT_EQ(HostServices::UserRedo(), NoError); break;
        default: break;
    }
    Confirm();
    ASSERT_EQ(Surfaces().size(), 1u);
    const std::vector<Geometry::Triangle3D> confirmed = Triangles(Surfaces()[0]);
    EXPECT_EQ(SurfaceElements::HostTriangulations() == runs, GetParam().between == 0);

    // The same surface made afresh from the members as they are now.
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    ASSERT_TRUE(Surfaces().empty());
    SurfaceElements::DropKeptTriangulation();
    propose();
    Confirm();
    ASSERT_EQ(Surfaces().size(), 1u);
    const std::vector<Geometry::Triangle3D> afresh = Triangles(Surfaces()[0]);
    ASSERT_EQ(confirmed.size(), afresh.size());
    ASSERT_GT(afresh.size(), 30u);
    for (std::size_t t = 0; t < afresh.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(confirmed[t][k].x, afresh[t][k].x) << t;
            EXPECT_EQ(confirmed[t][k].y, afresh[t][k].y) << t;
            EXPECT_EQ(confirmed[t][k].z, afresh[t][k].z) << t;
        }
}

INSTANTIATE_TEST_SUITE_P(SurfaceCommand, ConfirmedTriangulation,
                         ::testing::Values(BetweenProposalAndConfirmation{"nothing", false, 0},
                                           BetweenProposalAndConfirmation{"a member moved", false, 1},
                                           BetweenProposalAndConfirmation{"a member raised", false, 2},
                                           BetweenProposalAndConfirmation{"a member deleted", false, 3},
                                           BetweenProposalAndConfirmation{"a ridge line's vertices changed", false, 4},
                                           BetweenProposalAndConfirmation{"the story raised", false, 5},
                                           BetweenProposalAndConfirmation{"an earlier move undone", true, 6},
                                           BetweenProposalAndConfirmation{"an undone move redone", true, 7}),
                         [](const ::testing::TestParamInfo<BetweenProposalAndConfirmation>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c != 0; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// A boundary whose outline the host's Boolean operations cannot make (a vertex beyond their range): the
// surface is not made; the report window names the boundary fill with the host's error, and an alert
// says nothing was created.
TEST_F(SurfaceCommand, AnOutlineThatCannotBeMadeMakesNoSurface)
{
    const API_Guid fill = Fill({{{-1, -1}, {5e10, -1}, {11, 11}, {-1, 11}}});
    HostServices::UserSelect({spots[0], spots[1], spots[2], fill});
    addOn->CreateTervaSurface();
    const std::size_t steps = HostWorld::UndoStepNames().size(), reports = HostUI::Reports().size();
    AnswerAlert(-1, "could not be created");
    Confirm();
    EXPECT_TRUE(Surfaces().empty());
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    EXPECT_TRUE(SurfaceElements::LinksOf(fill).empty());
    ASSERT_EQ(HostUI::Reports().size(), reports + 1);
    const std::string& line = HostUI::Reports().back();
    EXPECT_NE(line.find(APIGuidToString(fill).ToUtf8()), std::string::npos) << line;
    EXPECT_NE(line.find("0x80000001"), std::string::npos) << line;  // ErrParam
    EXPECT_EQ(HostUI::TakeFailedAnswerChecks(), std::vector<std::string>());
}
