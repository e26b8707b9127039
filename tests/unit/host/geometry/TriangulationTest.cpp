// Constrained Delaunay triangulation: real survey data checked against independent truths (hull area,
// break lines present as edges, empty circumcircles), and the awkward inputs of survey practice.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <set>

#include "Geometry/Triangulation.hpp"
#include "HostEmu.hpp"
#include "SurveyData.hpp"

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
    GeoTest::P2 At(const TDVertexRef& r) const
    {
        return r.source == TDSourcePoints ? GeoTest::P2{px[r.index], py[r.index]} : GeoTest::P2{hx[r.index], hy[r.index]};
    }
};

using VKey = std::pair<Int32, Int32>;
VKey Key(const TDVertexRef& r) { return {r.source, r.index}; }

long double Orient(const GeoTest::P2& o, const GeoTest::P2& a, const GeoTest::P2& b, const GeoTest::P2& org)
{
    long double ax = (long double)a.x - o.x, ay = (long double)a.y - o.y;
    long double bx = (long double)b.x - o.x, by = (long double)b.y - o.y;
    (void)org;
    return ax * by - ay * bx;
}

// > 0 when d lies strictly inside the circumcircle of the counter-clockwise triangle a, b, c.
long double InCircle(GeoTest::P2 a, GeoTest::P2 b, GeoTest::P2 c, GeoTest::P2 d)
{
    long double adx = (long double)a.x - d.x, ady = (long double)a.y - d.y;
    long double bdx = (long double)b.x - d.x, bdy = (long double)b.y - d.y;
    long double cdx = (long double)c.x - d.x, cdy = (long double)c.y - d.y;
    long double ad = adx * adx + ady * ady, bd = bdx * bdx + bdy * bdy, cd = cdx * cdx + cdy * cdy;
    return adx * (bdy * cd - bd * cdy) - ady * (bdx * cd - bd * cdx) + ad * (bdx * cdy - bdy * cdx);
}

double TriangleArea(const Input& in, const TDTri& t)
{
    GeoTest::P2 a = in.At(t[0]), b = in.At(t[1]), c = in.At(t[2]);
    return static_cast<double>(Orient(a, b, c, a) / 2);
}

// Edges of the triangulation as an adjacency map.
std::map<VKey, std::set<VKey>> Adjacency(const GS::Array<TDTri>& tris)
{
    std::map<VKey, std::set<VKey>> adj;
    for (const auto& t : tris) {
        for (int i = 0; i < 3; ++i) {
            adj[Key(t[i])].insert(Key(t[(i + 1) % 3]));
            adj[Key(t[(i + 1) % 3])].insert(Key(t[i]));
        }
    }
    return adj;
}

// Follows the edges along the straight segment from a towards b and collects them; returns the vertex where
// the chain ends (b when the segment is an edge or a chain of collinear edges).
VKey WalkSegment(const Input& in, std::map<VKey, std::set<VKey>>& adj, VKey a, VKey b,
                 std::set<std::pair<VKey, VKey>>& edges)
{
    GeoTest::P2 pa = in.At({a.first, a.second}), pb = in.At({b.first, b.second});
    double len = std::hypot(pb.x - pa.x, pb.y - pa.y);
    VKey cur = a;
    int guard = 0;
    while (cur != b && guard++ < 100) {
        bool moved = false;
        for (const VKey& nb : adj[cur]) {
            GeoTest::P2 q = in.At({nb.first, nb.second}), c = in.At({cur.first, cur.second});
            double off = std::fabs(static_cast<double>(Orient(pa, pb, q, pa))) / len;
            double along = ((q.x - c.x) * (pb.x - pa.x) + (q.y - c.y) * (pb.y - pa.y)) / len;
            if (off < 1e-6 && along > 1e-9) {
                edges.insert({std::min(cur, nb), std::max(cur, nb)});
                cur = nb;
                moved = true;
                break;
            }
        }
        if (!moved) break;
    }
    return cur;
}

// Checks the empty-circumcircle property across every interior edge not in `constraints`; returns the number
// of edges checked.
size_t CheckDelaunay(const Input& in, const GS::Array<TDTri>& tris, const std::set<std::pair<VKey, VKey>>& constraints)
{
    std::map<std::pair<VKey, VKey>, std::vector<std::pair<size_t, int>>> edgeTris;
    for (size_t ti = 0; ti < tris.GetSize(); ++ti) {
        for (int i = 0; i < 3; ++i) {
            VKey u = Key(tris[ti][i]), v = Key(tris[ti][(i + 1) % 3]);
            edgeTris[{std::min(u, v), std::max(u, v)}].push_back({ti, (i + 2) % 3});
        }
    }
    size_t checked = 0;
    for (const auto& [edge, owners] : edgeTris) {
        EXPECT_LE(owners.size(), 2u);
        if (owners.size() != 2 || constraints.count(edge)) continue;
        const TDTri& t = tris[owners[0].first];
        GeoTest::P2 d = in.At(tris[owners[1].first][owners[1].second]);
        GeoTest::P2 a = in.At(t[0]), b = in.At(t[1]), c = in.At(t[2]);
        long double scale = std::pow(std::max({std::fabs(a.x - d.x), std::fabs(a.y - d.y), std::fabs(b.x - d.x),
                                               std::fabs(b.y - d.y), std::fabs(c.x - d.x), std::fabs(c.y - d.y)}),
                                     4.0);
        EXPECT_LE(InCircle(a, b, c, d), 1e-9L * scale);
        ++checked;
    }
    return checked;
}

// Every triangle starts at its lowest vertex number (points first, hull vertices after them) and the
// triangles are ordered by their sorted vertex numbers, strictly.
void ExpectOrdered(const Input& in, const GS::Array<TDTri>& tris)
{
    auto num = [&](const TDVertexRef& r) { return r.source == TDSourcePoints ? r.index : Int32(in.px.size()) + r.index; };
    std::array<Int32, 3> prev = {-1, -1, -1};
    for (GS::UIndex i = 0; i < tris.GetSize(); ++i) {
        std::array<Int32, 3> s = {num(tris[i][0]), num(tris[i][1]), num(tris[i][2])};
        ASSERT_LT(s[0], s[1]) << i;
        ASSERT_LT(s[0], s[2]) << i;
        std::sort(s.begin(), s.end());
        ASSERT_LT(prev, s) << i;
        prev = s;
    }
}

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

TEST_F(SurveyTriangulation, TilesTheHullKeepsBreakLinesAndIsDelaunayElsewhere)
{
    GS::Array<TDTri> tris;
    std::vector<std::string> log;
    ASSERT_EQ(in.Run(tris, &log), NoError);
    ASSERT_GT(tris.GetSize(), 2000u);

    // Every triangle counter-clockwise with positive area; the areas add up to the hull's area.
    std::vector<GeoTest::P2> all;
    for (const auto& p : pts) all.push_back({p.x, p.y});
    const double hullArea = GeoTest::PolygonArea(GeoTest::ConvexHull(all));
    long double sum = 0;
    for (const auto& t : tris) {
        double a = TriangleArea(in, t);
        ASSERT_GT(a, 0.0);
        sum += a;
    }
    EXPECT_NEAR(static_cast<double>(sum) / hullArea, 1.0, 1e-9);

    // Every survey point is a vertex (the file has no duplicates closer than 0.00001 ft).
    std::set<VKey> used;
    for (const auto& t : tris) {
        for (int i = 0; i < 3; ++i) used.insert(Key(t[i]));
    }
    for (size_t i = 0; i < pts.size(); ++i) EXPECT_TRUE(used.count({TDSourcePoints, static_cast<Int32>(i)})) << i;

    // Every break-line segment is an edge or a chain of collinear edges.
    auto adj = Adjacency(tris);
    std::set<std::pair<VKey, VKey>> constraintEdges;
    for (const auto& line : lines) {
        for (size_t k = 0; k + 1 < line.size(); ++k) {
            VKey a{TDSourcePoints, static_cast<Int32>(line[k])}, b{TDSourcePoints, static_cast<Int32>(line[k + 1])};
            EXPECT_EQ(WalkSegment(in, adj, a, b, constraintEdges), b) << "break line segment " << pts[line[k]].number << "-" << pts[line[k + 1]].number;
        }
    }

    // Empty circumcircles across every edge that is not part of a break line.
    EXPECT_GT(CheckDelaunay(in, tris, constraintEdges), 3000u);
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
    ExpectOrdered(in, a);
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
    const Int32 firstStray = static_cast<Int32>(awk.px.size());
    for (GeoTest::P2 p : std::vector<GeoTest::P2>{{x0 - 50, y0 - 50}, {x1 + 50, y0}, {x1, y1 + 50}, {x0 - 1, y1 + 1}})
        awk.AddPoint(p.x, p.y);
    const Int32 strays = 4;
    std::vector<std::pair<Int32, Int32>> chords;
    for (Int32 k = 0; k < 12; ++k) {
        Int32 i = (k * 97) % n, j = (i + n / 2 + k * 13) % n;
        chords.push_back({i, j});
        awk.AddBreakLine({{pts[i].x, pts[i].y}, {pts[j].x, pts[j].y}});
    }

    GS::Array<TDTri> tris, again;
    std::vector<std::string> log;
    DelaunayTriangulation dt(awk.hx.data(), awk.hy.data(), awk.hz.data(), awk.hf.data(), static_cast<Int32>(awk.hx.size()),
                             awk.px.data(), awk.py.data(), awk.pz.data(), static_cast<Int32>(awk.px.size()),
                             awk.ends.data(), static_cast<Int32>(awk.ends.size()));
    ASSERT_EQ(dt.TDTriangulate(tris), NoError);
    ASSERT_EQ(awk.Run(again), NoError);

    // The hull is tiled; every vertex is a survey point named by its first copy; the strays are never used.
    std::vector<GeoTest::P2> all;
    for (const auto& p : pts) all.push_back({p.x, p.y});
    const double hullArea = GeoTest::PolygonArea(GeoTest::ConvexHull(all));
    long double sum = 0;
    std::set<Int32> used;
    for (const auto& t : tris) {
        double a = TriangleArea(awk, t);
        EXPECT_GT(a, 0.0);
        sum += a;
        for (int k = 0; k < 3; ++k) {
            ASSERT_EQ(t[k].source, TDSourcePoints);
            EXPECT_LT(t[k].index, n);
            EXPECT_FALSE(t[k].index >= firstStray && t[k].index < firstStray + strays);
            used.insert(t[k].index);
        }
    }
    EXPECT_NEAR(static_cast<double>(sum) / hullArea, 1.0, 1e-9);
    EXPECT_EQ(used.size(), pts.size());

    // The surveyed break lines went in first and all stay; each extra line is an edge chain or dropped.
    auto adj = Adjacency(tris);
    std::set<std::pair<VKey, VKey>> constraintEdges;
    for (const auto& line : lines) {
        for (size_t k = 0; k + 1 < line.size(); ++k) {
            VKey a{TDSourcePoints, static_cast<Int32>(line[k])}, b{TDSourcePoints, static_cast<Int32>(line[k + 1])};
            EXPECT_EQ(WalkSegment(awk, adj, a, b, constraintEdges), b);
        }
    }
    Int32 kept = 0;
    for (const auto& [i, j] : chords) {
        VKey b{TDSourcePoints, j};
        if (WalkSegment(awk, adj, {TDSourcePoints, i}, b, constraintEdges) == b) ++kept;
    }
    EXPECT_GT(dt.GetDroppedConstraintCount(), 0);
    EXPECT_EQ(kept + dt.GetDroppedConstraintCount(), static_cast<Int32>(chords.size()));
    Int32 droppedLines = 0;
    for (const auto& m : dt.GetLog()) droppedLines += m.find("dropped") != std::string::npos ? 1 : 0;
    EXPECT_EQ(droppedLines, dt.GetDroppedConstraintCount());
    EXPECT_GT(CheckDelaunay(awk, tris, constraintEdges), 3000u);

    ASSERT_EQ(again.GetSize(), tris.GetSize());
    for (GS::UIndex i = 0; i < tris.GetSize(); ++i) {
        for (int k = 0; k < 3; ++k) ASSERT_EQ(again[i][k], tris[i][k]);
    }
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
    const double hullArea = GeoTest::PolygonArea(GeoTest::ConvexHull(pts));
    for (int variant = 0; variant < 3; ++variant) {
        Input in;
        for (size_t i = 0; i < pts.size(); ++i) {
            const auto& p = variant == 2 ? pts[pts.size() - 1 - i] : pts[i];
            in.AddPoint(p.x, p.y);
        }
        if (variant != 1) in.SetConvexHull(pts.size());
        GS::Array<TDTri> tris;
        ASSERT_EQ(in.Run(tris), NoError) << variant;
        // Euler: 2n - 2 - h triangles for n points with h of them on the convex hull.
        EXPECT_EQ(tris.GetSize(), 2 * pts.size() - 2 - (GeoTest::ConvexHull(pts).size())) << variant;
        long double sum = 0;
        for (const auto& t : tris) sum += TriangleArea(in, t);
        EXPECT_NEAR(static_cast<double>(sum) / hullArea, 1.0, 1e-9) << variant;
        ExpectOrdered(in, tris);
    }
}

TEST(Triangulation, DuplicatePointFileDoesNotBreak)
{
    auto pts = GeoTest::ReadAsc("bezitopo_samepnts.asc");
    ASSERT_EQ(pts.size(), 8u);
    Input in;
    for (const auto& p : pts) in.AddPoint(p.x, p.y, p.z);
    in.SetConvexHull(pts.size());
    GS::Array<TDTri> tris;
    ASSERT_EQ(in.Run(tris), NoError);
    // Points 1 and 8 share (0, 0): seven distinct points, a hexagon around its centre: six triangles.
    EXPECT_EQ(tris.GetSize(), 6u);
    double sum = 0;
    for (const auto& t : tris) sum += TriangleArea(in, t);
    std::vector<GeoTest::P2> all;
    for (const auto& p : pts) all.push_back({p.x, p.y});
    EXPECT_NEAR(sum, GeoTest::PolygonArea(GeoTest::ConvexHull(all)), 1e-9);
    for (const auto& t : tris) {
        for (int k = 0; k < 3; ++k) EXPECT_NE(t[k].index, 7) << "the later copy of (0, 0) is never named";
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
    GS::Array<TDTri> tris;
    ASSERT_EQ(in.Run(tris), NoError);
    EXPECT_EQ(tris.GetSize(), 2u * 19u * 19u);
    double sum = 0;
    for (const auto& t : tris) sum += TriangleArea(in, t);
    EXPECT_NEAR(sum, 9.5 * 9.5, 1e-9);
    // The hull corners coincide with grid points: the triangles name the points, not the hull copies.
    for (const auto& t : tris) {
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
    GS::Array<TDTri> tris;
    std::vector<std::string> log;
    ASSERT_EQ(in.Run(tris, &log), NoError);
    auto adj = Adjacency(tris);
    EXPECT_TRUE((adj[{TDSourcePoints, 1}].count({TDSourcePoints, 3}))) << "first break line is an edge";
    EXPECT_FALSE((adj[{TDSourcePoints, 0}].count({TDSourcePoints, 2}))) << "second cannot be";
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("dropped"), std::string::npos);
    EXPECT_FALSE(HostEmu::LogLines().empty());
    double sum = 0;
    for (const auto& t : tris) sum += TriangleArea(in, t);
    EXPECT_NEAR(sum, 100.0, 1e-9);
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
    GS::Array<TDTri> tris;
    std::vector<std::string> log;
    ASSERT_EQ(in.Run(tris, &log), NoError);
    auto adj = Adjacency(tris);
    auto joined = [&](Int32 a, Int32 b) { return adj[{TDSourcePoints, a}].count({TDSourcePoints, b}) > 0; };
    EXPECT_TRUE(joined(4, 5));
    EXPECT_TRUE(joined(6, 7));
    EXPECT_FALSE(joined(5, 6));
    EXPECT_FALSE(joined(8, 9));
    EXPECT_FALSE(joined(10, 11));
    EXPECT_TRUE(joined(12, 13)) << "the earlier line stays whole";
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().find("break line 15, segment from point 16 to 17"), std::string::npos) << log.back();
    double sum = 0;
    for (const auto& t : tris) sum += TriangleArea(in, t);
    EXPECT_NEAR(sum, 100.0, 1e-9);
}

TEST(Triangulation, BreakLineThroughAPointIsSplitThere)
{
    // The break line from (0, 5) to (10, 5) passes exactly through (4, 5).
    Input in;
    for (auto p : std::vector<GeoTest::P2>{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 5}, {10, 5}, {4, 5}, {4, 5.3}, {6, 4.7}})
        in.AddPoint(p.x, p.y);
    in.AddBreakLine({{0, 5}, {10, 5}});
    in.SetConvexHull(9);
    GS::Array<TDTri> tris;
    ASSERT_EQ(in.Run(tris), NoError);
    auto adj = Adjacency(tris);
    EXPECT_TRUE((adj[{TDSourcePoints, 4}].count({TDSourcePoints, 6})));
    EXPECT_TRUE((adj[{TDSourcePoints, 6}].count({TDSourcePoints, 5})));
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
    GS::Array<TDTri> tris;
    ASSERT_EQ(in.Run(tris), NoError);
    std::set<Int32> used;
    double sum = 0;
    for (const auto& t : tris) {
        sum += TriangleArea(in, t);
        for (int k = 0; k < 3; ++k) {
            if (t[k].source == TDSourcePoints) used.insert(t[k].index);
        }
    }
    EXPECT_EQ(used, (std::set<Int32>{0, 1, 2, 3, 4, 6, 7}));
    EXPECT_NEAR(sum, 100.0, 1e-9);
}

TEST(Triangulation, NonConvexBoundaryLimitsTheTriangles)
{
    // An L-shaped boundary: the notch [5,10]x[5,10] stays empty.
    Input in;
    for (int i = 0; i <= 10; ++i) {
        for (int j = 0; j <= 10; ++j) in.AddPoint(i + 0.1 * (j % 3), j + 0.05 * (i % 2));
    }
    in.SetHull({{0, 0}, {10.2, 0}, {10.2, 5}, {5, 5}, {5, 10.2}, {0, 10.2}});
    GS::Array<TDTri> tris;
    ASSERT_EQ(in.Run(tris), NoError);
    double sum = 0;
    for (const auto& t : tris) sum += TriangleArea(in, t);
    EXPECT_NEAR(sum, 10.2 * 10.2 - 5.2 * 5.2, 1e-9);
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
