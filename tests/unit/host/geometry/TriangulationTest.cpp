// Constrained Delaunay triangulation: real survey data checked against independent truths in exact
// arithmetic (the triangles tile the boundary, break lines are chains of edges, every other edge is Delaunay,
// a real TIN is reproduced from its edges), and the awkward inputs of survey practice.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Geometry/Triangulation.hpp"
#include "HostEmu.hpp"
#include "SurveyData.hpp"
#include "TriangulationChecks.hpp"

using namespace Geometry;

namespace {

// The triangulation's input as the add-on builds it: the points one group each, then every break line
// again as one group; the convex hull closed by repeating its first vertex (flags 33, -1 on the last).
struct Input {
    std::vector<double> px, py, pz, hx, hy, hz;
    std::vector<Int16> hf;
    std::vector<Int32> ends;

    void AddPoint(double x, double y, double z = 0.0)
    {
        px.push_back(x);
        py.push_back(y);
        pz.push_back(z);
        ends.push_back(static_cast<Int32>(px.size()));
    }
    void AddBreakLine(const std::vector<GeoTest::P2>& line)
    {
        for (const auto& p : line) {
            px.push_back(p.x);
            py.push_back(p.y);
            pz.push_back(0.0);
        }
        ends.push_back(static_cast<Int32>(px.size()));
    }
    void SetHull(const std::vector<GeoTest::P2>& hull)
    {
        hx.clear();
        hy.clear();
        hz.clear();
        hf.clear();
        for (const auto& p : hull) {
            hx.push_back(p.x);
            hy.push_back(p.y);
            hz.push_back(0.0);
            hf.push_back(33);
        }
        if (!hull.empty()) {
            hx.push_back(hull[0].x);
            hy.push_back(hull[0].y);
            hz.push_back(0.0);
            hf.push_back(-1);
        }
    }
    void SetConvexHull(size_t firstPoints)
    {
        std::vector<GeoTest::P2> pts;
        for (size_t i = 0; i < firstPoints; ++i) pts.push_back({px[i], py[i]});
        SetHull(GeoTest::ConvexHull(pts));
    }
    GSErrCode Run(GS::Array<TDTri>& out, std::vector<std::string>* log = nullptr) const
    {
        DelaunayTriangulation dt(hx.data(), hy.data(), hz.data(), hf.data(), static_cast<Int32>(hx.size()), px.data(),
                                 py.data(), pz.data(), static_cast<Int32>(px.size()), ends.data(),
                                 static_cast<Int32>(ends.size()));
        GSErrCode err = dt.TDTriangulate(out);
        if (log != nullptr) *log = dt.GetLog();
        return err;
    }

    // Vertex numbers as the triangulation orders them: the points, then the hull vertices.
    int Number(const TDVertexRef& r) const { return r.source == TDSourcePoints ? r.index : static_cast<int>(px.size()) + r.index; }
    std::vector<TriCheck::Pt> Vertices() const
    {
        std::vector<TriCheck::Pt> v;
        for (size_t i = 0; i < px.size(); ++i) v.push_back({px[i], py[i]});
        for (size_t i = 0; i < hx.size(); ++i) v.push_back({hx[i], hy[i]});
        return v;
    }
    std::vector<TriCheck::Tri> Triangles(const GS::Array<TDTri>& tris) const
    {
        std::vector<TriCheck::Tri> t;
        for (const auto& tri : tris) t.push_back({Number(tri[0]), Number(tri[1]), Number(tri[2])});
        return t;
    }
    // The boundary polygon (without its closing repeat).
    std::vector<TriCheck::Pt> HullRing() const
    {
        std::vector<TriCheck::Pt> r;
        for (size_t i = 0; i + 1 < hx.size(); ++i) r.push_back({hx[i], hy[i]});
        return r;
    }
};

std::vector<TriCheck::Pt> Square(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

class SurveyTriangulation : public ::testing::Test {
protected:
    void SetUp() override
    {
        pts = GeoTest::ReadAsc("bezitopo_topo0.asc");
        brk = GeoTest::ReadBrk("bezitopo_topo0.brk");
        ASSERT_EQ(pts.size(), 1311u);
        ASSERT_EQ(brk.size(), 35u);
        std::map<int, size_t> byNumber;
        for (size_t i = 0; i < pts.size(); ++i) byNumber[pts[i].number] = i;
        for (const auto& p : pts) in.AddPoint(p.x, p.y, p.z);
        for (const auto& line : brk) {
            std::vector<GeoTest::P2> l;
            std::vector<size_t> idx;
            for (int n : line) {
                ASSERT_TRUE(byNumber.count(n)) << n;
                l.push_back({pts[byNumber[n]].x, pts[byNumber[n]].y});
                idx.push_back(byNumber[n]);
            }
            in.AddBreakLine(l);
            lines.push_back(idx);
        }
        in.SetConvexHull(pts.size());
    }

    std::vector<GeoTest::SurveyPoint> pts;
    std::vector<std::vector<int>> brk;
    std::vector<std::vector<size_t>> lines;  // break lines as indices of pts
    Input in;
};

}  // namespace

TEST(TriangulationChecks, DecideExactlyAndCatchGapsOverlapsAndBadEdges)
{
    // The unit square split along a diagonal: both diagonals are Delaunay (the corners are cocircular); with
    // the fourth corner moved inside the circle by one unit in the last place only one of them is.
    const double inside = std::nextafter(1.0, 0.0);
    const std::vector<TriCheck::Pt> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<TriCheck::Pt> dented = {{0, 0}, {1, 0}, {1, inside}, {0, 1}};
    const std::vector<TriCheck::Tri> alongAC = {{0, 1, 2}, {0, 2, 3}}, alongBD = {{0, 1, 3}, {1, 2, 3}};
    EXPECT_TRUE(TriCheck::IsDelaunay(square, alongAC, {}));
    EXPECT_TRUE(TriCheck::IsDelaunay(square, alongBD, {}));
    EXPECT_TRUE(TriCheck::IsDelaunay(dented, alongAC, {}));
    EXPECT_FALSE(TriCheck::IsDelaunay(dented, alongBD, {}));
    EXPECT_TRUE(TriCheck::IsDelaunay(dented, alongBD, {TriCheck::MakeEdge(1, 3)}));
    EXPECT_TRUE(TriCheck::Tiles(dented, alongBD, {dented}));
    EXPECT_FALSE(TriCheck::Tiles(square, {{0, 1, 2}}, {square}));                        // a gap
    EXPECT_FALSE(TriCheck::Tiles(square, {{0, 1, 2}, {0, 2, 3}, {0, 1, 3}}, {square}));   // an overlap
    EXPECT_FALSE(TriCheck::Tiles(square, {{0, 2, 1}, {0, 3, 2}}, {square}));              // clockwise
    EXPECT_FALSE(TriCheck::Tiles(dented, alongBD, {square}));                             // short of the region
    EXPECT_FALSE(TriCheck::IsOrdered({{0, 2, 3}, {0, 1, 2}}));
    EXPECT_FALSE(TriCheck::IsOrdered({{1, 2, 0}}));
}

TEST_F(SurveyTriangulation, TilesTheHullKeepsBreakLinesAndIsDelaunayElsewhere)
{
    GS::Array<TDTri> out;
    std::vector<std::string> log;
    ASSERT_EQ(in.Run(out, &log), NoError);
    ASSERT_GT(out.GetSize(), 2000u);
    const auto v = in.Vertices();
    const auto tris = in.Triangles(out);
    EXPECT_TRUE(TriCheck::Tiles(v, tris, {in.HullRing()}));
    EXPECT_TRUE(TriCheck::IsOrdered(tris));

    // Every survey point is a vertex (the file has no duplicates closer than 0.00001 ft).
    std::set<int> used;
    for (const auto& t : tris) used.insert(t.begin(), t.end());
    for (size_t i = 0; i < pts.size(); ++i) EXPECT_TRUE(used.count(static_cast<int>(i))) << i;

    // Every break-line segment is an edge or a chain of collinear edges; every other edge is Delaunay.
    const auto adj = TriCheck::Neighbours(tris);
    std::set<TriCheck::Edge> constrained;
    for (const auto& line : lines) {
        for (size_t k = 0; k + 1 < line.size(); ++k) {
            EXPECT_TRUE(TriCheck::IsChainOfEdges(v, adj, static_cast<int>(line[k]), static_cast<int>(line[k + 1]), &constrained))
                << "break line segment " << pts[line[k]].number << "-" << pts[line[k + 1]].number;
        }
    }
    size_t checked = 0;
    EXPECT_TRUE(TriCheck::IsDelaunay(v, tris, constrained, &checked));
    EXPECT_GT(checked, 3000u);
}

TEST_F(SurveyTriangulation, SameInputSameOutput)
{
    GS::Array<TDTri> a, b;
    ASSERT_EQ(in.Run(a), NoError);
    ASSERT_EQ(in.Run(b), NoError);
    ASSERT_EQ(a.GetSize(), b.GetSize());
    for (GS::UIndex i = 0; i < a.GetSize(); ++i) {
        for (int k = 0; k < 3; ++k) ASSERT_EQ(a[i][k], b[i][k]);
    }
}

TEST_F(SurveyTriangulation, RepeatedPointsCrossingLinesAndStrayPointsKeepItValid)
{
    // The survey as field data often arrives: points measured twice (exact copies, and copies 0.000004 off in x
    // and y), extra break lines drawn straight across the surveyed ones, stray points beyond the boundary.
    Input awk = in;
    const Int32 n = static_cast<Int32>(pts.size());
    for (Int32 i = 0; i < n; i += 10) awk.AddPoint(pts[i].x, pts[i].y, pts[i].z);
    for (Int32 i = 3; i < n; i += 10) awk.AddPoint(pts[i].x + 0.000004, pts[i].y - 0.000004, pts[i].z);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const auto& p : pts) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    for (GeoTest::P2 p : std::vector<GeoTest::P2>{{x0 - 50, y0 - 50}, {x1 + 50, y0}, {x1, y1 + 50}, {x0 - 1, y1 + 1}})
        awk.AddPoint(p.x, p.y);
    std::vector<std::pair<Int32, Int32>> chords;
    for (Int32 k = 0; k < 12; ++k) {
        Int32 i = (k * 97) % n, j = (i + n / 2 + k * 13) % n;
        chords.push_back({i, j});
        awk.AddBreakLine({{pts[i].x, pts[i].y}, {pts[j].x, pts[j].y}});
    }

    GS::Array<TDTri> out, again;
    DelaunayTriangulation dt(awk.hx.data(), awk.hy.data(), awk.hz.data(), awk.hf.data(), static_cast<Int32>(awk.hx.size()),
                             awk.px.data(), awk.py.data(), awk.pz.data(), static_cast<Int32>(awk.px.size()),
                             awk.ends.data(), static_cast<Int32>(awk.ends.size()));
    ASSERT_EQ(dt.TDTriangulate(out), NoError);
    ASSERT_EQ(awk.Run(again), NoError);
    const auto v = awk.Vertices();
    const auto tris = awk.Triangles(out);

    // The hull is tiled; every vertex is a survey point named by its first copy (so the strays are never used).
    EXPECT_TRUE(TriCheck::Tiles(v, tris, {awk.HullRing()}));
    std::set<int> used;
    for (const auto& t : tris) used.insert(t.begin(), t.end());
    EXPECT_EQ(used.size(), pts.size());
    EXPECT_LT(*used.rbegin(), n);

    // The surveyed break lines went in first and all stay; each extra line is an edge chain or dropped, and
    // each dropped one is logged.
    const auto adj = TriCheck::Neighbours(tris);
    std::set<TriCheck::Edge> constrained;
    for (const auto& line : lines) {
        for (size_t k = 0; k + 1 < line.size(); ++k)
            EXPECT_TRUE(TriCheck::IsChainOfEdges(v, adj, static_cast<int>(line[k]), static_cast<int>(line[k + 1]), &constrained));
    }
    Int32 kept = 0;
    for (const auto& [i, j] : chords) kept += TriCheck::IsChainOfEdges(v, adj, i, j, &constrained) ? 1 : 0;
    EXPECT_GT(dt.GetDroppedConstraintCount(), 0);
    EXPECT_EQ(kept + dt.GetDroppedConstraintCount(), static_cast<Int32>(chords.size()));
    Int32 droppedLines = 0;
    for (const auto& m : dt.GetLog()) droppedLines += m.find("dropped") != std::string::npos ? 1 : 0;
    EXPECT_EQ(droppedLines, dt.GetDroppedConstraintCount());
    size_t checked = 0;
    EXPECT_TRUE(TriCheck::IsDelaunay(v, tris, constrained, &checked));
    EXPECT_GT(checked, 3000u);

    ASSERT_EQ(again.GetSize(), out.GetSize());
    for (GS::UIndex i = 0; i < out.GetSize(); ++i) {
        for (int k = 0; k < 3; ++k) ASSERT_EQ(again[i][k], out[i][k]);
    }
}

TEST(Triangulation, ARealTinIsReproducedFromItsEdges)
{
    // Each TIN of a real LandXML file (its points, and every edge of its faces as a break line of two points):
    // every face comes back as a triangle, nothing is dropped, and the triangles added between the TIN and the
    // convex hull are Delaunay.
    std::map<std::string, size_t> faceCounts;
    for (const GeoTest::TinSurface& surface : GeoTest::ReadLandXmlTins("lutra_Example_Clean.xml").surfaces) {
        const std::string& name = surface.name;
        Input in;
        std::map<std::string, int> number;  // point id in the file -> point number
        for (const GeoTest::TinPoint& p : surface.points) {
            number[p.id] = static_cast<int>(in.px.size());
            in.AddPoint(p.easting, p.northing);
        }
        const size_t pointCount = in.px.size();
        std::vector<std::array<int, 3>> faces;
        std::set<TriCheck::Edge> edges;
        for (const GeoTest::TinFace& f : surface.faces) {
            std::array<int, 3> face;
            for (int k = 0; k < 3; ++k) face[static_cast<size_t>(k)] = number.at(f.ids[static_cast<size_t>(k)]);
            faces.push_back(face);
            for (int k = 0; k < 3; ++k) edges.insert(TriCheck::MakeEdge(face[k], face[(k + 1) % 3]));
        }
        for (const auto& [a, b] : edges) in.AddBreakLine({{in.px[a], in.py[a]}, {in.px[b], in.py[b]}});
        in.SetConvexHull(pointCount);
        faceCounts[name] = faces.size();

        GS::Array<TDTri> out;
        std::vector<std::string> log;
        ASSERT_EQ(in.Run(out, &log), NoError) << name;
        for (const auto& line : log) EXPECT_EQ(line.find("dropped"), std::string::npos) << name << ": " << line;
        const auto v = in.Vertices();
        const auto tris = in.Triangles(out);
        EXPECT_TRUE(TriCheck::Tiles(v, tris, {in.HullRing()})) << name;
        std::set<std::array<int, 3>> got;
        for (auto t : tris) {
            std::sort(t.begin(), t.end());
            got.insert(t);
        }
        for (auto f : faces) {
            std::sort(f.begin(), f.end());
            EXPECT_TRUE(got.count(f)) << name << ": face " << f[0] << " " << f[1] << " " << f[2];
        }
        EXPECT_TRUE(TriCheck::IsDelaunay(v, tris, edges)) << name;
    }
    EXPECT_EQ(faceCounts, (std::map<std::string, size_t>{{"A", 45}, {"B", 138}, {"C", 243}}));
}

TEST(Triangulation, LargeInputsAreTiledAndOrdered)
{
    // 20,000 random points: vertex numbers beyond a few thousand, and point 0 at the centre of a ring of 200
    // points, so that one vertex starts far more triangles than usual. With and without a boundary given,
    // and with the points given in reverse so that the numbering runs against the positions.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(0.0, 1000.0);
    std::vector<GeoTest::P2> pts = {{500, 500}};
    for (int k = 0; k < 200; ++k) pts.push_back({500 + 3 * std::cos(k * Geometry::TwoPi / 200), 500 + 3 * std::sin(k * Geometry::TwoPi / 200)});
    while (pts.size() < 20000) {
        GeoTest::P2 p{u(rng), u(rng)};
        if (std::hypot(p.x - 500, p.y - 500) > 4) pts.push_back(p);
    }
    std::vector<TriCheck::Pt> hull;
    for (const auto& p : GeoTest::ConvexHull(pts)) hull.push_back({p.x, p.y});
    for (int variant = 0; variant < 3; ++variant) {
        Input in;
        for (size_t i = 0; i < pts.size(); ++i) {
            const auto& p = variant == 2 ? pts[pts.size() - 1 - i] : pts[i];
            in.AddPoint(p.x, p.y);
        }
        if (variant != 1) in.SetConvexHull(pts.size());
        GS::Array<TDTri> out;
        ASSERT_EQ(in.Run(out), NoError) << variant;
        // Euler: 2n - 2 - h triangles for n points with h of them on the convex hull.
        EXPECT_EQ(out.GetSize(), 2 * pts.size() - 2 - hull.size()) << variant;
        const auto v = in.Vertices();
        const auto tris = in.Triangles(out);
        EXPECT_TRUE(TriCheck::Tiles(v, tris, {hull})) << variant;
        EXPECT_TRUE(TriCheck::IsDelaunay(v, tris, {})) << variant;
        EXPECT_TRUE(TriCheck::IsOrdered(tris)) << variant;
    }
}

TEST(Triangulation, DuplicatePointFileDoesNotBreak)
{
    auto pts = GeoTest::ReadAsc("bezitopo_samepnts.asc");
    ASSERT_EQ(pts.size(), 8u);
    Input in;
    for (const auto& p : pts) in.AddPoint(p.x, p.y, p.z);
    in.SetConvexHull(pts.size());
    GS::Array<TDTri> out;
    ASSERT_EQ(in.Run(out), NoError);
    // Points 1 and 8 share (0, 0): seven distinct points, a hexagon around its centre: six triangles.
    EXPECT_EQ(out.GetSize(), 6u);
    const auto tris = in.Triangles(out);
    EXPECT_TRUE(TriCheck::Tiles(in.Vertices(), tris, {in.HullRing()}));
    for (const auto& t : tris) {
        for (int k = 0; k < 3; ++k) EXPECT_NE(t[k], 7) << "the later copy of (0, 0) is never named";
    }
}

TEST(Triangulation, DegenerateInputGivesNoTriangle)
{
    struct Case {
        const char* name;
        std::vector<GeoTest::P2> points;
    } cases[] = {
        {"nothing", {}},
        {"two points", {{0, 0}, {1, 1}}},
        {"collinear", {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {1.5, 1.5}}},
        {"same point", {{5, 5}, {5, 5}, {5.000001, 5}}},
        {"collinear with near duplicates", {{0, 0}, {1, 0}, {1.000004, 0.000003}, {2, 0}}},
    };
    for (const auto& c : cases) {
        Input in;
        for (const auto& p : c.points) in.AddPoint(p.x, p.y);
        in.SetConvexHull(c.points.size());
        GS::Array<TDTri> tris;
        EXPECT_EQ(in.Run(tris), NoError) << c.name;
        EXPECT_EQ(tris.GetSize(), 0u) << c.name;
        // Also with the add-on's collinear hull: all points, there and back.
        Input back = in;
        std::vector<GeoTest::P2> h = c.points;
        for (auto it = c.points.rbegin(); it != c.points.rend(); ++it) h.push_back(*it);
        back.SetHull(h);
        EXPECT_EQ(back.Run(tris), NoError) << c.name;
        EXPECT_EQ(tris.GetSize(), 0u) << c.name;
    }
}

TEST(Triangulation, GridIsTiledWithoutGaps)
{
    // A 20 x 20 grid: every 4 points cocircular. 19 x 19 squares, two triangles each.
    Input in;
    for (int i = 0; i < 20; ++i) {
        for (int j = 0; j < 20; ++j) in.AddPoint(i * 0.5, j * 0.5);
    }
    in.SetHull({{0, 0}, {9.5, 0}, {9.5, 9.5}, {0, 9.5}});
    GS::Array<TDTri> out;
    ASSERT_EQ(in.Run(out), NoError);
    EXPECT_EQ(out.GetSize(), 2u * 19u * 19u);
    const auto v = in.Vertices();
    const auto tris = in.Triangles(out);
    EXPECT_TRUE(TriCheck::Tiles(v, tris, {Square(0, 0, 9.5, 9.5)}));
    EXPECT_TRUE(TriCheck::IsDelaunay(v, tris, {}));
    // The hull corners coincide with grid points: the triangles name the points, not the hull copies.
    for (const auto& t : out) {
        for (int k = 0; k < 3; ++k) EXPECT_EQ(t[k].source, TDSourcePoints);
    }
}

TEST(Triangulation, CrossingBreakLinesKeepTheFirst)
{
    // Square with both diagonals as break lines: the first diagonal stays, the second is dropped.
    Input in;
    in.AddPoint(0, 0);
    in.AddPoint(10, 0);
    in.AddPoint(10, 10);
    in.AddPoint(0, 10);
    in.AddPoint(2, 7);  // breaks the symmetry so that the unconstrained result would differ
    in.AddBreakLine({{10, 0}, {0, 10}});
    in.AddBreakLine({{0, 0}, {10, 10}});
    in.SetConvexHull(5);
    HostEmu::ClearLog();
    GS::Array<TDTri> out;
    std::vector<std::string> log;
    ASSERT_EQ(in.Run(out, &log), NoError);
    const auto tris = in.Triangles(out);
    auto adj = TriCheck::Neighbours(tris);
    EXPECT_TRUE(adj[1].count(3)) << "first break line is an edge";
    EXPECT_FALSE(adj[0].count(2)) << "second cannot be";
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("dropped"), std::string::npos);
    EXPECT_FALSE(HostEmu::LogLines().empty());
    EXPECT_TRUE(TriCheck::Tiles(in.Vertices(), tris, {Square(0, 0, 10, 10)}));
}

TEST(Triangulation, ACrossingBreakLineKeepsItsStretchesUpToTheCrossing)
{
    // The earlier break line x = 6 crosses the later one along y = 5, which passes through (4, 5) and (8, 5):
    // its pieces (0, 5)-(4, 5) and (8, 5)-(10, 5) stay edges although the Delaunay edges (2, 4.7)-(2, 5.3) and
    // (9, 4.8)-(9, 5.2) would cross them; the piece across x = 6 is dropped.
    Input in;
    for (auto p : std::vector<GeoTest::P2>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}, {4, 5}, {8, 5}, {10, 5}, {2, 4.7},
                                           {2, 5.3}, {9, 4.8}, {9, 5.2}, {6, 0}, {6, 10}})
        in.AddPoint(p.x, p.y);
    in.AddBreakLine({{6, 0}, {6, 10}});
    in.AddBreakLine({{0, 5}, {10, 5}});
    in.SetConvexHull(14);
    GS::Array<TDTri> out;
    std::vector<std::string> log;
    ASSERT_EQ(in.Run(out, &log), NoError);
    const auto tris = in.Triangles(out);
    auto adj = TriCheck::Neighbours(tris);
    auto joined = [&](int a, int b) { return adj[a].count(b) > 0; };
    EXPECT_TRUE(joined(4, 5));
    EXPECT_TRUE(joined(6, 7));
    EXPECT_FALSE(joined(5, 6));
    EXPECT_FALSE(joined(8, 9));
    EXPECT_FALSE(joined(10, 11));
    EXPECT_TRUE(joined(12, 13)) << "the earlier line stays whole";
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("break line 15, segment from point 16 to 17"), std::string::npos) << log.back();
    EXPECT_TRUE(TriCheck::Tiles(in.Vertices(), tris, {Square(0, 0, 10, 10)}));
}

// Edges dropped because they cross an earlier one are counted and listed, boundary edges as well as break
// lines: a boundary drawn as a bow tie (0, 0), (10, 10), (10, 0), (0, 10) loses its edge from (10, 0) to
// (0, 10), and a break line along that edge, which crosses the boundary's first edge, is dropped too.
TEST(Triangulation, DroppedBoundaryEdgesAndBreakLinesAreCountedAndListed)
{
    Input in;
    for (auto p : std::vector<GeoTest::P2>{{0, 0}, {10, 0}, {10, 10}, {0, 10}}) in.AddPoint(p.x, p.y);
    in.AddBreakLine({{10, 0}, {0, 10}});
    in.SetHull({{0, 0}, {10, 10}, {10, 0}, {0, 10}});
    DelaunayTriangulation dt(in.hx.data(), in.hy.data(), in.hz.data(), in.hf.data(), static_cast<Int32>(in.hx.size()), in.px.data(),
                             in.py.data(), in.pz.data(), static_cast<Int32>(in.px.size()), in.ends.data(),
                             static_cast<Int32>(in.ends.size()));
    GS::Array<TDTri> out;
    ASSERT_EQ(dt.TDTriangulate(out), NoError);
    ASSERT_EQ(dt.GetDroppedConstraintCount(), 2);
    const auto& dropped = dt.GetDroppedConstraints();
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_TRUE(dropped[0].boundary);
    EXPECT_EQ(dropped[0].from, 2);
    EXPECT_FALSE(dropped[1].boundary);
    EXPECT_EQ(dropped[1].from, 4);
}

// Points equal to, or closer than 0.00001 to, an earlier point are listed with the point that names their
// vertex.
TEST(Triangulation, MergedPointsAreListedWithThePointNamingTheirVertex)
{
    Input in;
    for (auto p : std::vector<GeoTest::P2>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}, {5.000006, 5.000006}, {10, 0}})
        in.AddPoint(p.x, p.y);
    in.SetHull({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    DelaunayTriangulation dt(in.hx.data(), in.hy.data(), in.hz.data(), in.hf.data(), static_cast<Int32>(in.hx.size()), in.px.data(),
                             in.py.data(), in.pz.data(), static_cast<Int32>(in.px.size()), in.ends.data(),
                             static_cast<Int32>(in.ends.size()));
    GS::Array<TDTri> out;
    ASSERT_EQ(dt.TDTriangulate(out), NoError);
    std::vector<std::array<int, 4>> merged;
    for (const TDMergedPoint& m : dt.GetMergedPoints()) merged.push_back({m.merged.source, m.merged.index, m.kept.source, m.kept.index});
    // Points 5 and 6, then the hull's five vertices (the last one the closing repeat) on points 0 to 3.
    const std::vector<std::array<int, 4>> expected = {{TDSourcePoints, 5, TDSourcePoints, 4}, {TDSourcePoints, 6, TDSourcePoints, 1},
                                                      {TDSourceHull, 0, TDSourcePoints, 0},   {TDSourceHull, 1, TDSourcePoints, 1},
                                                      {TDSourceHull, 2, TDSourcePoints, 2},   {TDSourceHull, 3, TDSourcePoints, 3},
                                                      {TDSourceHull, 4, TDSourcePoints, 0}};
    EXPECT_EQ(merged, expected);
}

TEST(Triangulation, BreakLineThroughAPointIsSplitThere)
{
    // The break line from (0, 5) to (10, 5) passes exactly through (4, 5).
    Input in;
    for (auto p : std::vector<GeoTest::P2>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}, {10, 5}, {4, 5}, {4, 5.3}, {6, 4.7}})
        in.AddPoint(p.x, p.y);
    in.AddBreakLine({{0, 5}, {10, 5}});
    in.SetConvexHull(9);
    GS::Array<TDTri> out;
    ASSERT_EQ(in.Run(out), NoError);
    auto adj = TriCheck::Neighbours(in.Triangles(out));
    EXPECT_TRUE(adj[4].count(6));
    EXPECT_TRUE(adj[6].count(5));
}

TEST(Triangulation, NearDuplicatesMergeAndPointsOutsideTheBoundaryAreLeftOut)
{
    Input in;
    in.AddPoint(0, 0);
    in.AddPoint(10, 0);
    in.AddPoint(10, 10);
    in.AddPoint(0, 10);
    in.AddPoint(5, 5);
    in.AddPoint(5.000006, 5.000006);  // closer than 0.00001: merges into point 4
    in.AddPoint(7, 7);
    in.AddPoint(7.00002, 7);          // 0.00002 apart: stays
    in.AddPoint(20, 5);               // outside the boundary square
    in.SetHull({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    GS::Array<TDTri> out;
    ASSERT_EQ(in.Run(out), NoError);
    const auto tris = in.Triangles(out);
    std::set<int> used;
    for (const auto& t : tris) used.insert(t.begin(), t.end());
    EXPECT_EQ(used, (std::set<int>{0, 1, 2, 3, 4, 6, 7}));
    EXPECT_TRUE(TriCheck::Tiles(in.Vertices(), tris, {in.HullRing()}));

    // A pair on a line with two more points and one point off it, which the triangulation may meet before or
    // after the line: the pair still merges.
    Input line;
    for (auto p : std::vector<GeoTest::P2>{{0, 0}, {1, 0}, {1.000004, 0}, {2, 0}, {1, 5}}) line.AddPoint(p.x, p.y);
    line.SetConvexHull(5);
    ASSERT_EQ(line.Run(out), NoError);
    EXPECT_EQ(out.GetSize(), 2u);
    used.clear();
    for (const auto& t : line.Triangles(out)) used.insert(t.begin(), t.end());
    EXPECT_EQ(used, (std::set<int>{0, 1, 3, 4}));
}

TEST(Triangulation, NonConvexBoundaryLimitsTheTriangles)
{
    // An L-shaped boundary: the notch [5,10]x[5,10] stays empty.
    Input in;
    for (int i = 0; i <= 10; ++i) {
        for (int j = 0; j <= 10; ++j) in.AddPoint(i + 0.1 * (j % 3), j + 0.05 * (i % 2));
    }
    in.SetHull({{0, 0}, {10.2, 0}, {10.2, 5}, {5, 5}, {5, 10.2}, {0, 10.2}});
    GS::Array<TDTri> out;
    ASSERT_EQ(in.Run(out), NoError);
    EXPECT_TRUE(TriCheck::Tiles(in.Vertices(), in.Triangles(out), {in.HullRing()}));
}

TEST(Triangulation, BadArgumentsAreRefused)
{
    double x[3] = {0, 1, 0}, y[3] = {0, 0, 1};
    Int32 badEnds[2] = {2, 1};
    GS::Array<TDTri> tris;
    tris.Push(TDTri{});
    DelaunayTriangulation decreasing(nullptr, nullptr, nullptr, nullptr, 0, x, y, nullptr, 3, badEnds, 2);
    EXPECT_EQ(decreasing.TDTriangulate(tris), ErrParam);
    EXPECT_TRUE(tris.IsEmpty());
    Int32 beyond[1] = {4};
    DelaunayTriangulation tooFar(nullptr, nullptr, nullptr, nullptr, 0, x, y, nullptr, 3, beyond, 1);
    EXPECT_EQ(tooFar.TDTriangulate(tris), ErrParam);
    DelaunayTriangulation missing(nullptr, nullptr, nullptr, nullptr, 3, x, y, nullptr, 3, nullptr, 0);
    EXPECT_EQ(missing.TDTriangulate(tris), ErrParam);
    // Without a boundary the region is the convex hull; a non-finite point is left out.
    double nx[4] = {0, 1, 0, NAN}, ny[4] = {0, 0, 1, 5};
    DelaunayTriangulation plain(nullptr, nullptr, nullptr, nullptr, 0, nx, ny, nullptr, 4, nullptr, 0);
    EXPECT_EQ(plain.TDTriangulate(tris), NoError);
    EXPECT_EQ(tris.GetSize(), 1u);
}

TEST(Triangulation, ExtremeRowsAndTightClustersDoNotBreakIt)
{
    // A row the add-on failed to filter (x = 8e25) among ordinary points, and a not-a-number row.
    Input in;
    for (auto p : std::vector<GeoTest::P2>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}, {8e25, 3}, {NAN, 1}}) in.AddPoint(p.x, p.y);
    in.AddBreakLine({{0, 0}, {8e25, 3}, {10, 10}});
    in.SetConvexHull(6);
    GS::Array<TDTri> tris;
    ASSERT_EQ(in.Run(tris), NoError);
    EXPECT_GT(tris.GetSize(), 0u);
    for (const auto& t : tris) {
        for (int k = 0; k < 3; ++k) EXPECT_NE(t[k].index, 6) << "the not-a-number point is never used";
    }
    // Fifty points within 0.000004 of each other are one vertex: no triangle.
    Input cluster;
    for (int i = 0; i < 50; ++i) cluster.AddPoint(100 + 0.000004 * std::sin(i), 200 + 0.000004 * std::cos(i * 1.7));
    cluster.SetConvexHull(50);
    ASSERT_EQ(cluster.Run(tris), NoError);
    EXPECT_EQ(tris.GetSize(), 0u);
}
