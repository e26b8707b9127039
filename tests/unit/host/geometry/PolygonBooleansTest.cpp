// Polygon Boolean operations: the case table in tests/data/polygon_booleans.txt (areas worked out by hand), the
// shape every result must have, the area identities on random polygons, and the union of the triangles of real
// surfaces against their triangles' areas and topology.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Geometry/Polygons.hpp"
#include "Geometry/Triangulation.hpp"
#include "HostEmu.hpp"
#include "SurveyData.hpp"

using namespace Geometry;

namespace {

using Vertex = CustomIrregularPolygon2D::Vertex;

std::string Trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

std::vector<std::string> Split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::stringstream ss(s);
    std::string part;
    while (std::getline(ss, part, sep)) parts.push_back(Trim(part));
    if (!s.empty() && s.back() == sep) parts.push_back("");
    return parts;
}

// "x,y x,y@angle ...; x,y ..." (see the data file). A polygon with a coordinate that is not a number is refused
// and stays empty; *refused tells.
CustomIrregularPolygon2D ParsePolygon(const std::string& text, bool* refused)
{
    std::vector<std::vector<Vertex>> contours;
    for (const std::string& c : Split(text, ';')) {
        std::vector<Vertex> contour;
        std::stringstream ss(c);
        std::string tok;
        while (ss >> tok) {
            Vertex v;
            const size_t at = tok.find('@');
            if (at != std::string::npos) v.arcAngle = std::strtod(tok.c_str() + at + 1, nullptr);
            const std::string xy = tok.substr(0, at);
            const size_t comma = xy.find(',');
            v.c.x = std::strtod(xy.substr(0, comma).c_str(), nullptr);
            v.c.y = std::strtod(xy.substr(comma + 1).c_str(), nullptr);
            contour.push_back(v);
        }
        if (!contour.empty()) contours.push_back(contour);
    }
    CustomIrregularPolygon2D p;
    *refused = !contours.empty() && p.SetContours(contours) != NoError;
    return p;
}

double SignedArea(const std::vector<Vertex>& c)
{
    long double a = 0;
    for (size_t i = 0; i < c.size(); ++i) {
        const Coord& p = c[i].c;
        const Coord& q = c[(i + 1) % c.size()].c;
        a += (long double)(p.x - c[0].c.x) * (q.y - c[0].c.y) - (long double)(q.x - c[0].c.x) * (p.y - c[0].c.y);
    }
    return static_cast<double>(a / 2);
}

bool LowerLeft(const Coord& a, const Coord& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

// The shape every Boolean result has: valid pieces (those marked narrow are narrower than the tolerance, and
// refused for it) without arcs, outer contours counter-clockwise and holes
// clockwise, each starting at its lowest-left vertex, holes ordered, no vertex where a contour runs straight on
// (within 1e-9 m) unless another contour touches it there, pieces in decreasing area (ties by their lowest-left
// vertex).
void ExpectWellFormed(const CustomMultiIrregularPolygon2D& pieces, const std::vector<bool>& narrow = {})
{
    std::multiset<std::pair<double, double>> touching;
    for (const auto& piece : pieces) {
        for (const auto& contour : piece.GetContours()) {
            for (const auto& v : contour) touching.insert({v.c.x, v.c.y});
        }
    }
    for (UIndex k = 0; k < pieces.GetSize(); ++k) {
        const auto& piece = pieces[k];
        const char* reason = nullptr;
        const GSErrCode validity = piece.CheckValidity(&reason);
        if (k < narrow.size() && narrow[k]) {
            EXPECT_EQ(validity, ErrParam) << "piece " << k << " is narrower than the tolerance";
        } else {
            EXPECT_EQ(validity, NoError) << "piece " << k << ": " << (reason ? reason : "");
        }
        EXPECT_FALSE(piece.HasArcs());
        const auto& contours = piece.GetContours();
        for (size_t c = 0; c < contours.size(); ++c) {
            const auto& contour = contours[c];
            ASSERT_GE(contour.size(), 3u);
            if (c == 0) {
                EXPECT_GT(SignedArea(contour), 0.0) << "outer contour counter-clockwise";
            } else {
                EXPECT_LT(SignedArea(contour), 0.0) << "hole clockwise";
            }
            for (size_t i = 1; i < contour.size(); ++i) {
                EXPECT_TRUE(LowerLeft(contour[0].c, contour[i].c)) << "starts at its lowest-left vertex";
            }
            if (c >= 2) {
                EXPECT_FALSE(LowerLeft(contour[0].c, contours[c - 1][0].c)) << "holes ordered";
            }
            const size_t n = contour.size();
            for (size_t i = 0; i < n; ++i) {
                const Coord& a = contour[(i + n - 1) % n].c;
                const Coord& b = contour[i].c;
                const Coord& d = contour[(i + 1) % n].c;
                if (touching.count({b.x, b.y}) > 1) continue;  // where another contour touches, the vertex stays
                const Vector u = b - a, v = d - b;
                const bool straight = std::fabs(Cross(d - a, u)) <= 1e-9 * (d - a).GetLength() && Dot(u, v) > 0;
                EXPECT_FALSE(straight) << "runs straight on through (" << b.x << ", " << b.y << ") from (" << a.x << ", " << a.y << ") to (" << d.x << ", " << d.y << ")";
            }
        }
        if (k > 0) {
            const double a0 = pieces[k - 1].CalcArea(), a1 = piece.CalcArea();
            if (std::fabs(a0 - a1) > 1e-12 * a0) {
                EXPECT_GT(a0, a1) << "decreasing area";
            } else {
                EXPECT_TRUE(LowerLeft(pieces[k - 1].GetVertex(0, 0).c, piece.GetVertex(0, 0).c)) << "ties by lowest-left vertex";
            }
        }
    }
}

struct Case {
    int line = 0;
    std::string name, op, a, b, pieces, error;
};

std::vector<Case> ReadCases()
{
    std::vector<Case> cases;
    std::ifstream in(GeoTest::TestDataPath("polygon_booleans.txt"));
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (Trim(line).empty() || Trim(line)[0] == '#') continue;
        const auto f = Split(line, '|');
        EXPECT_EQ(f.size(), 6u) << "line " << number;
        if (f.size() != 6) continue;
        cases.push_back({number, f[0], f[1], f[2], f[3], f[4], f[5]});
    }
    return cases;
}

CustomMultiIrregularPolygon2D Apply(const std::string& op, const CustomIrregularPolygon2D& a, const CustomIrregularPolygon2D& b)
{
    if (op == "and") return a.Intersect(b);
    if (op == "or") return a.Unify(b);
    if (op == "minus") return a.Substract(b);
    if (op == "regular") return a.Regularize();
    if (op == "unite") {
        CustomMultiIrregularPolygon2D list;
        list.Push(a);
        list.Push(b);
        return list.Unify();
    }
    ADD_FAILURE() << "unknown operation " << op;
    return {};
}

}  // namespace

TEST(PolygonBooleans, CaseTable)
{
    std::setlocale(LC_NUMERIC, "C");
    const std::vector<Case> cases = ReadCases();
    ASSERT_GT(cases.size(), 50u);
    for (const Case& c : cases) {
        SCOPED_TRACE("line " + std::to_string(c.line) + ": " + c.name + " (" + c.op + ")");
        bool refusedA = false, refusedB = false;
        const CustomIrregularPolygon2D a = ParsePolygon(c.a, &refusedA), b = ParsePolygon(c.b, &refusedB);
        EXPECT_EQ(refusedA, c.a.find("nan") != std::string::npos);
        EXPECT_EQ(refusedB, c.b.find("nan") != std::string::npos);
        const size_t logBefore = HostEmu::LogLines().size();
        const CustomMultiIrregularPolygon2D result = Apply(c.op, a, b);

        const GSErrCode expectedError = c.error == "ok" ? NoError : c.error == "ErrParam" ? ErrParam : Error;
        EXPECT_EQ(result.GetError(), expectedError);
        const size_t logLines = HostEmu::LogLines().size() - logBefore;
        if (expectedError != NoError) {
            ASSERT_EQ(logLines, 1u) << "a failure is logged";
            EXPECT_NE(HostEmu::LogLines().back().find("failed (error 0x80000001)"), std::string::npos) << HostEmu::LogLines().back();
        } else {
            EXPECT_EQ(logLines, 0u);
        }

        std::vector<std::pair<double, size_t>> expected;
        std::vector<bool> narrow;  // pieces narrower than the tolerance: CheckValidity counts their sides as touching
        if (c.pieces != "-") {
            std::stringstream ss(c.pieces);
            std::string tok;
            while (ss >> tok) {
                const size_t slash = tok.find('/');
                expected.push_back({std::strtod(tok.substr(0, slash).c_str(), nullptr), std::stoul(tok.substr(slash + 1))});
                narrow.push_back(tok.back() == '!');
            }
        }
        ASSERT_EQ(result.GetSize(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            EXPECT_NEAR(result[static_cast<UIndex>(k)].CalcArea(), expected[k].first, 1e-9 * expected[k].first) << "piece " << k;
            EXPECT_EQ(result[static_cast<UIndex>(k)].GetContourCount(), expected[k].second) << "piece " << k;
        }
        ExpectWellFormed(result, narrow);
    }
}

TEST(PolygonBooleans, InputVerticesComeBackExactly)
{
    // Coordinates that are not on the operations' grid of 1e-8 m.
    const double x0 = 1234567.123456789, y0 = 7654321.987654321;
    CustomIrregularPolygon2D a(GS::Array<Coord>{{x0, y0}, {x0 + 10.000000003, y0}, {x0 + 10.000000003, y0 + 10}, {x0, y0 + 10}});
    CustomIrregularPolygon2D b(GS::Array<Coord>{{x0 + 5, y0 - 1}, {x0 + 15, y0 - 1}, {x0 + 15, y0 + 5}, {x0 + 5, y0 + 5}});
    for (const auto& result : {a.Unify(b), a.Substract(b), a.Intersect(b)}) {
        ASSERT_FALSE(result.IsEmpty());
        std::set<std::pair<double, double>> inputs;
        for (const auto* p : {&a, &b}) {
            for (const auto& v : p->GetContours()[0]) inputs.insert({v.c.x, v.c.y});
        }
        for (const auto& v : result[0].GetContours()[0]) {
            // Every vertex is an input vertex, exactly, or one of the two crossing points of the outlines, on the grid.
            const bool crossing = (std::fabs(v.c.x - (x0 + 5)) < 1e-8 && std::fabs(v.c.y - y0) < 1e-8) ||
                                  (std::fabs(v.c.x - (x0 + 10.000000003)) < 1e-8 && std::fabs(v.c.y - (y0 + 5)) < 1e-8);
            EXPECT_TRUE(crossing || inputs.count({v.c.x, v.c.y})) << v.c.x << ", " << v.c.y;
        }
    }
}

TEST(PolygonBooleans, ArcChordsKeepTheAreaAndStayCloseToTheArc)
{
    // Circles of several radii as four quarter circles; rings (a circle with a concentric circular hole).
    for (double r : {0.001, 0.5, 3.0, 50.0, 2000.0}) {
        SCOPED_TRACE("radius " + std::to_string(r));
        auto round = [](double radius, double turn) {
            std::vector<Vertex> c;
            for (int k = 0; k < 4; ++k) c.push_back({Coord(radius * std::cos(turn * k * Pi / 2), 1 + radius * std::sin(turn * k * Pi / 2)), turn * Pi / 2});
            return c;
        };
        CustomIrregularPolygon2D circle;
        ASSERT_EQ(circle.SetContours({round(r, 1)}), NoError);
        CustomIrregularPolygon2D ring;
        ASSERT_EQ(ring.SetContours({round(r, 1), round(r / 2, -1)}), NoError);
        const auto c = circle.Regularize();
        ASSERT_EQ(c.GetSize(), 1u);
        EXPECT_NEAR(c[0].CalcArea(), Pi * r * r, 1e-9 * Pi * r * r);
        const auto g = ring.Regularize();
        ASSERT_EQ(g.GetSize(), 1u);
        EXPECT_NEAR(g[0].CalcArea(), 0.75 * Pi * r * r, 1e-9 * Pi * r * r);
        ExpectWellFormed(g);
        // The chord points lie within the tolerance of the circle, and so do the chords' middles, up to the
        // chord count limit: beyond it (here at 2000 m) 4096 chords of a quarter circle, each turning t, lie
        // within r t^2 / 6 (about 0.00005 m).
        const double t = Pi / 2 / 4096;
        const double tolerance = std::max(0.000001, r * t * t / 6);
        const auto& pts = c[0].GetContours()[0];
        for (size_t i = 0; i < pts.size(); ++i) {
            const Coord& p = pts[i].c;
            const Coord& q = pts[(i + 1) % pts.size()].c;
            EXPECT_NEAR(std::hypot(p.x, p.y - 1), r, tolerance);
            EXPECT_NEAR(std::hypot((p.x + q.x) / 2, (p.y + q.y) / 2 - 1), r, tolerance);
        }
    }
}

TEST(PolygonBooleans, AreaIdentitiesOnRandomPolygons)
{
    // Star-shaped polygons (simple by construction) around random centres, half of them with a hole, half of the
    // pairs on a coarse grid so that edges overlap and vertices coincide. area(A or B) + area(A and B) =
    // area(A) + area(B), area(A less B) = area(A) - area(A and B), and A less B and A and B tile A.
    std::mt19937_64 rng(20240614);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    auto star = [&](double cx, double cy, double rMin, double rMax, int n, bool grid, bool clockwise) {
        std::vector<Vertex> c;
        for (int i = 0; i < n; ++i) {
            const double a = TwoPi * (i + 0.5 * u(rng)) / n * (clockwise ? -1 : 1);
            const double r = rMin + (rMax - rMin) * u(rng);
            Coord p(cx + r * std::cos(a), cy + r * std::sin(a));
            if (grid) p = Coord(std::round(p.x), std::round(p.y));
            if (c.empty() || !(c.back().c == p)) c.push_back({p, 0.0});
        }
        return c;
    };
    int checked = 0;
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        const bool grid = trial % 2 == 1;
        auto make = [&](double cx, double cy) {
            std::vector<std::vector<Vertex>> contours{star(cx, cy, 4, 10, 5 + static_cast<int>(u(rng) * 20), grid, false)};
            if (u(rng) < 0.5) contours.push_back(star(cx, cy, 1, 3.5, 3 + static_cast<int>(u(rng) * 6), grid, true));
            CustomIrregularPolygon2D p;
            if (p.SetContours(contours) != NoError || p.CheckValidity() != NoError) p.Clear();
            return p;
        };
        const CustomIrregularPolygon2D a = make(10 * u(rng), 10 * u(rng)), b = make(10 * u(rng), 10 * u(rng));
        if (a.IsEmpty() || b.IsEmpty()) continue;
        const double areaA = a.CalcArea(), areaB = b.CalcArea();
        const auto both = a.Intersect(b), either = a.Unify(b), aOnly = a.Substract(b), bOnly = b.Substract(a);
        for (const auto* r : {&both, &either, &aOnly, &bOnly}) {
            EXPECT_EQ(r->GetError(), NoError);
            ExpectWellFormed(*r);
        }
        const double scale = areaA + areaB;
        EXPECT_NEAR(either.CalcArea() + both.CalcArea(), areaA + areaB, 1e-9 * scale);
        EXPECT_NEAR(aOnly.CalcArea(), areaA - both.CalcArea(), 1e-9 * scale);
        EXPECT_NEAR(bOnly.CalcArea(), areaB - both.CalcArea(), 1e-9 * scale);
        CustomMultiIrregularPolygon2D parts = aOnly;
        for (const auto& p : both) parts.Push(p);
        const auto whole = parts.Unify();
        EXPECT_NEAR(whole.CalcArea(), areaA, 1e-9 * scale);
        ++checked;
    }
    EXPECT_GT(checked, 200);
}

namespace {

// The plan triangles of a TIN of lutra_Example_Clean.xml: x the easting, y the northing; faces marked i="1"
// (invisible) left out.
std::vector<std::array<Coord, 3>> ReadTin(const std::string& surface)
{
    std::ifstream in(GeoTest::TestDataPath("lutra_Example_Clean.xml"));
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const size_t begin = text.find("<Surface name=\"" + surface + "\"");
    const size_t end = text.find("</Surface>", begin);
    EXPECT_NE(begin, std::string::npos);
    const std::string s = text.substr(begin, end - begin);
    std::map<int, Coord> points;
    for (size_t at = s.find("<P id=\""); at != std::string::npos; at = s.find("<P id=\"", at + 1)) {
        const int id = std::atoi(s.c_str() + at + 7);
        std::stringstream v(s.substr(s.find('>', at) + 1));
        double north = 0, east = 0;
        v >> north >> east;
        points[id] = Coord(east, north);
    }
    std::vector<std::array<Coord, 3>> tris;
    for (size_t at = s.find("<F"); at != std::string::npos; at = s.find("<F", at + 1)) {
        if (s[at + 2] != '>' && s[at + 2] != ' ') continue;  // <Faces>
        const size_t close = s.find('>', at);
        if (s.substr(at, close - at).find("i=\"1\"") != std::string::npos) continue;
        std::stringstream v(s.substr(close + 1));
        int i = 0, j = 0, k = 0;
        v >> i >> j >> k;
        tris.push_back({points.at(i), points.at(j), points.at(k)});
    }
    return tris;
}

// Independent truths about a set of triangles that meet edge to edge: the number of its edge-connected parts, and
// the number of holes the parts have (per part 1 - (V - E + F): a hole touching the outline or another hole at
// a vertex is a hole of its own).
struct Topology {
    size_t parts = 0;
    long holes = 0;
};

Topology TopologyOf(const std::vector<std::array<Coord, 3>>& tris)
{
    using P = std::pair<double, double>;
    std::map<P, int> ids;
    auto id = [&](const Coord& c) { return ids.emplace(P(c.x, c.y), static_cast<int>(ids.size())).first->second; };
    std::vector<std::array<int, 3>> faces;
    for (const auto& t : tris) faces.push_back({id(t[0]), id(t[1]), id(t[2])});
    std::vector<int> parent(faces.size());
    std::iota(parent.begin(), parent.end(), 0);
    std::function<int(int)> root = [&](int i) { return parent[i] == i ? i : parent[i] = root(parent[i]); };
    std::map<std::pair<int, int>, std::vector<int>> edgeFaces;
    for (size_t f = 0; f < faces.size(); ++f) {
        for (int k = 0; k < 3; ++k) {
            int a = faces[f][k], b = faces[f][(k + 1) % 3];
            edgeFaces[{std::min(a, b), std::max(a, b)}].push_back(static_cast<int>(f));
        }
    }
    for (const auto& [e, fs] : edgeFaces) {
        for (size_t i = 1; i < fs.size(); ++i) parent[root(fs[i])] = root(fs[0]);
    }
    // Per part: vertices, edges, faces.
    std::map<int, long> chi;
    std::map<int, std::set<int>> partVertices;
    std::map<int, std::set<std::pair<int, int>>> partEdges;
    for (size_t f = 0; f < faces.size(); ++f) {
        const int p = root(static_cast<int>(f));
        chi[p] += 1;
        for (int k = 0; k < 3; ++k) {
            partVertices[p].insert(faces[f][k]);
            int a = faces[f][k], b = faces[f][(k + 1) % 3];
            partEdges[p].insert({std::min(a, b), std::max(a, b)});
        }
    }
    Topology t;
    for (auto& [p, f] : chi) {
        const long euler = static_cast<long>(partVertices[p].size()) - static_cast<long>(partEdges[p].size()) + f;
        t.holes += 1 - euler;
        ++t.parts;
    }
    return t;
}

double TriangleArea(const std::array<Coord, 3>& t)
{
    return std::fabs(static_cast<double>((long double)(t[1].x - t[0].x) * (t[2].y - t[0].y) -
                                         (long double)(t[2].x - t[0].x) * (t[1].y - t[0].y))) / 2;
}

void ExpectUnionOfTriangles(const std::vector<std::array<Coord, 3>>& tris, size_t parts, long holes)
{
    CustomMultiIrregularPolygon2D list;
    long double sum = 0;
    for (const auto& t : tris) {
        list.Push(CustomIrregularPolygon2D(t[0], t[1], t[2]));
        sum += TriangleArea(t);
    }
    const auto united = list.Unify();
    ASSERT_EQ(united.GetError(), NoError);
    ExpectWellFormed(united);
    EXPECT_EQ(united.GetSize(), parts);
    long resultHoles = 0;
    for (const auto& p : united) resultHoles += static_cast<long>(p.GetContourCount()) - 1;
    EXPECT_EQ(resultHoles, holes);
    EXPECT_NEAR(united.CalcArea(), static_cast<double>(sum), 1e-9 * static_cast<double>(sum));
}

}  // namespace

TEST(PolygonBooleans, UnionOfTheSurveySurfaceIsItsConvexHull)
{
    // bezitopo_topo0: 1,311 points and 35 break lines, triangulated by the host; the region is the convex hull.
    const auto pts = GeoTest::ReadAsc("bezitopo_topo0.asc");
    const auto brk = GeoTest::ReadBrk("bezitopo_topo0.brk");
    std::map<int, size_t> byNumber;
    std::vector<double> x, y, z;
    std::vector<Int32> ends;
    for (const auto& p : pts) {
        byNumber[p.number] = x.size();
        x.push_back(p.x);
        y.push_back(p.y);
        z.push_back(p.z);
        ends.push_back(static_cast<Int32>(x.size()));
    }
    for (const auto& line : brk) {
        for (int n : line) {
            const auto& p = pts[byNumber.at(n)];
            x.push_back(p.x);
            y.push_back(p.y);
            z.push_back(p.z);
        }
        ends.push_back(static_cast<Int32>(x.size()));
    }
    DelaunayTriangulation dt(nullptr, nullptr, nullptr, nullptr, 0, x.data(), y.data(), z.data(), static_cast<Int32>(x.size()),
                             ends.data(), static_cast<Int32>(ends.size()));
    GS::Array<TDTri> result;
    ASSERT_EQ(dt.TDTriangulate(result), NoError);
    std::vector<std::array<Coord, 3>> tris;
    for (const auto& t : result) {
        std::array<Coord, 3> tri;
        for (int k = 0; k < 3; ++k) tri[k] = Coord(dt.GetVertex(t[k]).x, dt.GetVertex(t[k]).y);
        tris.push_back(tri);
    }
    EXPECT_EQ(tris.size(), 2603u);
    ExpectUnionOfTriangles(tris, 1, 0);

    // The outline is the hull: its corners exactly, none of the points along its sides.
    CustomMultiIrregularPolygon2D list;
    for (const auto& t : tris) list.Push(CustomIrregularPolygon2D(t[0], t[1], t[2]));
    const auto united = list.Unify();
    ASSERT_EQ(united.GetSize(), 1u);
    std::vector<GeoTest::P2> all;
    for (const auto& p : pts) all.push_back({p.x, p.y});
    const auto hull = GeoTest::ConvexHull(all);
    std::set<std::pair<double, double>> corners;
    for (const auto& h : hull) corners.insert({h.x, h.y});
    std::set<std::pair<double, double>> outline;
    for (const auto& v : united[0].GetContours()[0]) outline.insert({v.c.x, v.c.y});
    EXPECT_EQ(outline, corners);
    EXPECT_NEAR(united[0].CalcArea(), GeoTest::PolygonArea(hull), 1e-9 * GeoTest::PolygonArea(hull));
}

TEST(PolygonBooleans, UnionOfTinFacesKeepsPartsAndHoles)
{
    // The visible faces of the three TINs of lutra_Example_Clean.xml: the parts and holes their edges and
    // vertices say, and the plan areas the file states. (The invisible faces of C lie along its border: leaving
    // them out bends the outline but opens no hole.) Then the same with every fifth face that has no edge on the
    // outline (and is not a sliver) left out as well, which opens holes, some of them touching each other or the
    // outline at a vertex.
    const std::map<std::string, double> stated = {{"A", 782.534993295878}, {"B", 276.288603169264}, {"C", 106.922785151175}};
    long holesOpened = 0;
    for (const auto& [name, area] : stated) {
        SCOPED_TRACE("surface " + name);
        const auto tris = ReadTin(name);
        const Topology topo = TopologyOf(tris);
        ExpectUnionOfTriangles(tris, topo.parts, topo.holes);
        CustomMultiIrregularPolygon2D list;
        for (const auto& t : tris) list.Push(CustomIrregularPolygon2D(t[0], t[1], t[2]));
        EXPECT_NEAR(list.Unify().CalcArea(), area, 1e-8 * area);

        std::map<std::pair<std::pair<double, double>, std::pair<double, double>>, int> edgeUse;
        auto key = [](const Coord& a, const Coord& b) {
            auto p = std::make_pair(a.x, a.y), q = std::make_pair(b.x, b.y);
            return std::make_pair(std::min(p, q), std::max(p, q));
        };
        for (const auto& t : tris) {
            for (int k = 0; k < 3; ++k) ++edgeUse[key(t[k], t[(k + 1) % 3])];
        }
        std::vector<std::array<Coord, 3>> holed;
        int inner = 0;
        for (const auto& t : tris) {
            const bool innerFace = edgeUse[key(t[0], t[1])] == 2 && edgeUse[key(t[1], t[2])] == 2 && edgeUse[key(t[2], t[0])] == 2;
            // Only faces well above the tolerance (C holds slivers thinner than it).
            double longest = 0;
            for (int k = 0; k < 3; ++k) longest = std::max(longest, Dist(t[k], t[(k + 1) % 3]));
            const bool wide = 2 * TriangleArea(t) / longest > 0.01;
            if (innerFace && wide && inner++ % 5 == 0) continue;
            holed.push_back(t);
        }
        const Topology holedTopo = TopologyOf(holed);
        EXPECT_GT(holedTopo.holes, 0);
        holesOpened += holedTopo.holes;
        ExpectUnionOfTriangles(holed, holedTopo.parts, holedTopo.holes);
    }
    EXPECT_GT(holesOpened, 10);
}

TEST(PolygonBooleans, OverlappingTrianglesAreUnitedTheGeneralWay)
{
    // A fan of triangles that overlap (not a coverage): from the centre to every second of 12 points on the unit
    // circle. Its outline runs from each point to where two chords cross (at cos 30 / cos 15 from the centre) and
    // on: 24 triangles of area sin 15 * cos 30 / cos 15 / 2.
    CustomMultiIrregularPolygon2D fan;
    for (int i = 0; i < 12; ++i) {
        const double a = TwoPi * i / 12, b = TwoPi * (i + 2) / 12;
        fan.Push(CustomIrregularPolygon2D(Coord(0, 0), Coord(std::cos(a), std::sin(a)), Coord(std::cos(b), std::sin(b))));
    }
    const auto u = fan.Unify();
    ASSERT_EQ(u.GetSize(), 1u);
    EXPECT_EQ(u[0].GetVertexCount(), 24u);
    // The crossing points are rounded to the grid of 1e-8.
    EXPECT_NEAR(u.CalcArea(), 12 * std::cos(Pi / 6) * std::tan(Pi / 12), 2e-8);
    ExpectWellFormed(u);

    CustomMultiIrregularPolygon2D grid;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            grid.Push(CustomIrregularPolygon2D(Coord(i, j), Coord(i + 1, j), Coord(i + 1, j + 1)));
            grid.Push(CustomIrregularPolygon2D(Coord(i, j), Coord(i + 1, j + 1), Coord(i, j + 1)));
        }
    }
    grid.Push(CustomIrregularPolygon2D(Coord(1, 1), Coord(2, 1), Coord(2, 2)));  // doubled
    grid.Push(CustomIrregularPolygon2D(Coord(0.5, 0.5), Coord(0.6, 0.5), Coord(0.5, 0.6)));  // inside another
    const auto g = grid.Unify();
    ASSERT_EQ(g.GetSize(), 1u);
    EXPECT_EQ(g[0].GetContourCount(), 1u);
    EXPECT_NEAR(g.CalcArea(), 9.0, 1e-12);
    ExpectWellFormed(g);
}
