// Triangulation speed: the host's constrained Delaunay triangulation against the same points, boundary and
// break lines through CGAL directly, side by side (target: the host within 1.3x of bare CGAL at 1M points).
// Also the real survey file (1,311 points with 35 break lines) and the polygon Boolean operations of two
// 10,000-vertex polygons. On a busy machine single runs of the 1M cases vary widely: run with
// --benchmark_repetitions=5 and the table uses the medians.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Geometry/Polygons.hpp"
#include "Geometry/Triangulation.hpp"

namespace {

// ---- input: random points, optional break lines, the add-on's arrays --------------------------------------

struct Workload {
    std::vector<double> x, y, z;                  // the distinct survey points
    std::vector<std::vector<int>> lines;          // break lines as point indices
    std::vector<int> hull;                        // convex hull as point indices, closed (last = first)
    // The add-on's arrays: points (each a group), then every break line again as a group; the closed hull.
    std::vector<double> px, py, pz, hx, hy, hz;
    std::vector<Int16> hf;
    std::vector<Int32> ends;
};

double Cross(double ox, double oy, double ax, double ay, double bx, double by)
{
    return (ax - ox) * (by - oy) - (ay - oy) * (bx - ox);
}

void BuildArrays(Workload& w)
{
    const size_t n = w.x.size();
    w.px = w.x;
    w.py = w.y;
    w.pz = w.z;
    w.ends.clear();
    for (size_t i = 0; i < n; ++i) w.ends.push_back(static_cast<Int32>(i + 1));
    for (const auto& line : w.lines) {
        for (int i : line) {
            w.px.push_back(w.x[i]);
            w.py.push_back(w.y[i]);
            w.pz.push_back(w.z[i]);
        }
        w.ends.push_back(static_cast<Int32>(w.px.size()));
    }
    // Convex hull (monotone chain), closed by repeating its first vertex; flags 33 and -1 on the repeat.
    std::vector<size_t> idx(n);
    for (size_t i = 0; i < n; ++i) idx[i] = i;
    std::sort(idx.begin(), idx.end(), [&](size_t a, size_t b) { return w.x[a] < w.x[b] || (w.x[a] == w.x[b] && w.y[a] < w.y[b]); });
    std::vector<size_t> h(2 * n);
    size_t k = 0;
    for (size_t i = 0; i < n; ++i) {
        while (k >= 2 && Cross(w.x[h[k - 2]], w.y[h[k - 2]], w.x[h[k - 1]], w.y[h[k - 1]], w.x[idx[i]], w.y[idx[i]]) <= 0) --k;
        h[k++] = idx[i];
    }
    for (size_t i = n - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross(w.x[h[k - 2]], w.y[h[k - 2]], w.x[h[k - 1]], w.y[h[k - 1]], w.x[idx[i - 1]], w.y[idx[i - 1]]) <= 0) --k;
        h[k++] = idx[i - 1];
    }
    h.resize(k);  // the last entry repeats the first
    w.hull.assign(h.begin(), h.end());
    w.hx.clear();
    w.hy.clear();
    w.hz.clear();
    w.hf.clear();
    for (size_t i = 0; i < h.size(); ++i) {
        w.hx.push_back(w.x[h[i]]);
        w.hy.push_back(w.y[h[i]]);
        w.hz.push_back(w.z[h[i]]);
        w.hf.push_back(i + 1 == h.size() ? Int16(-1) : Int16(33));
    }
}

// n random points in a 1 km square; with breakLines, 1% of them lie on short break lines of 10 points, each
// inside its own cell of a coarse grid so that break lines never cross.
const Workload& GetWorkload(int n, bool breakLines)
{
    static std::map<std::pair<int, bool>, Workload> cache;
    auto key = std::make_pair(n, breakLines);
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    Workload& w = cache[key];
    std::mt19937_64 rng(12345);
    std::uniform_real_distribution<double> u(0.0, 1000.0);
    int linePoints = breakLines ? n / 100 : 0;
    int lineCount = linePoints / 10;
    int cells = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(std::max(lineCount, 1)))));
    double cell = 1000.0 / cells;
    for (int l = 0; l < lineCount; ++l) {
        double cx = (l % cells) * cell, cy = (l / cells) * cell;
        std::vector<int> line;
        for (int k = 0; k < 10; ++k) {
            line.push_back(static_cast<int>(w.x.size()));
            // A wavy line across the cell's middle.
            w.x.push_back(cx + cell * (0.05 + 0.09 * k));
            w.y.push_back(cy + cell * (0.5 + 0.2 * std::sin(k + l)));
            w.z.push_back(100.0 + k);
        }
        w.lines.push_back(line);
    }
    while (static_cast<int>(w.x.size()) < n) {
        w.x.push_back(u(rng));
        w.y.push_back(u(rng));
        w.z.push_back(100.0 + 0.01 * u(rng));
    }
    BuildArrays(w);
    return w;
}

// ---- the host's triangulation ------------------------------------------------------------------------------

size_t RunHost(const Workload& w)
{
    Geometry::DelaunayTriangulation dt(w.hx.data(), w.hy.data(), w.hz.data(), w.hf.data(), static_cast<Int32>(w.hx.size()),
                                       w.px.data(), w.py.data(), w.pz.data(), static_cast<Int32>(w.px.size()),
                                       w.ends.data(), static_cast<Int32>(w.ends.size()));
    GS::Array<Geometry::TDTri> tris;
    dt.TDTriangulate(tris);
    return tris.GetSize();
}

// ---- CGAL directly: the same points, the same boundary and break-line segments, the triangles collected -----

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<int, K>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::No_constraint_intersection_requiring_constructions_tag>;

size_t RunBare(const Workload& w)
{
    std::vector<std::pair<K::Point_2, int>> pts;
    pts.reserve(w.x.size());
    for (size_t i = 0; i < w.x.size(); ++i) pts.emplace_back(K::Point_2(w.x[i], w.y[i]), static_cast<int>(i));
    Cdt cdt;
    cdt.insert(pts.begin(), pts.end());
    std::vector<Cdt::Vertex_handle> handle(w.x.size());
    for (auto v = cdt.finite_vertices_begin(); v != cdt.finite_vertices_end(); ++v) handle[v->info()] = v;
    for (size_t k = 0; k + 1 < w.hull.size(); ++k) cdt.insert_constraint(handle[w.hull[k]], handle[w.hull[k + 1]]);
    for (const auto& line : w.lines) {
        for (size_t k = 0; k + 1 < line.size(); ++k) cdt.insert_constraint(handle[line[k]], handle[line[k + 1]]);
    }
    std::vector<std::array<int, 3>> tris;
    tris.reserve(cdt.number_of_faces());
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f)
        tris.push_back({f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()});
    return tris.size();
}

void BM_HostTriangulation(benchmark::State& state)
{
    const Workload& w = GetWorkload(static_cast<int>(state.range(0)), state.range(1) != 0);
    // One untimed run first: whichever side runs first would otherwise pay alone for touching fresh memory.
    size_t n = RunHost(w);
    for (auto _ : state) benchmark::DoNotOptimize(n = RunHost(w));
    state.counters["triangles"] = static_cast<double>(n);
}

void BM_BareCgal(benchmark::State& state)
{
    const Workload& w = GetWorkload(static_cast<int>(state.range(0)), state.range(1) != 0);
    size_t n = RunBare(w);  // untimed, as above
    for (auto _ : state) benchmark::DoNotOptimize(n = RunBare(w));
    state.counters["triangles"] = static_cast<double>(n);
}

// Each size on both sides one right after the other, so that a change in the machine's load while the
// benchmark runs falls on both alike.
void RegisterSideBySide()
{
    for (int brk : {0, 1}) {
        for (int n : {10000, 100000, 1000000}) {
            benchmark::RegisterBenchmark("BM_HostTriangulation", BM_HostTriangulation)->Args({n, brk})->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark("BM_BareCgal", BM_BareCgal)->Args({n, brk})->Unit(benchmark::kMillisecond);
        }
    }
}

// ---- the real survey ----------------------------------------------------------------------------------------

void BM_SurveyFile(benchmark::State& state)
{
    static Workload w;
    if (w.x.empty()) {
        std::ifstream in(std::string(TERVALON_TESTDATA_DIR) + "/bezitopo_topo0.asc");
        std::map<int, int> byNumber;
        std::string line;
        while (std::getline(in, line)) {
            std::stringstream ss(line);
            std::string f[4];
            for (auto& s : f) std::getline(ss, s, ',');
            if (f[0].empty()) continue;
            byNumber[std::stoi(f[0])] = static_cast<int>(w.x.size());
            w.y.push_back(std::stod(f[1]));
            w.x.push_back(std::stod(f[2]));
            w.z.push_back(std::stod(f[3]));
        }
        std::ifstream brk(std::string(TERVALON_TESTDATA_DIR) + "/bezitopo_topo0.brk");
        while (std::getline(brk, line)) {
            std::vector<int> l;
            std::stringstream ss(line);
            std::string tok;
            while (std::getline(ss, tok, '-')) {
                if (!tok.empty() && byNumber.count(std::stoi(tok))) l.push_back(byNumber[std::stoi(tok)]);
            }
            if (l.size() >= 2) w.lines.push_back(l);
        }
        BuildArrays(w);
    }
    if (w.x.empty()) {
        state.SkipWithError("survey file not found");
        return;
    }
    size_t n = 0;
    for (auto _ : state) benchmark::DoNotOptimize(n = RunHost(w));
    state.counters["triangles"] = static_cast<double>(n);
}
BENCHMARK(BM_SurveyFile)->Unit(benchmark::kMicrosecond);

// ---- polygon Booleans ---------------------------------------------------------------------------------------

Geometry::CustomIrregularPolygon2D Star(int n, double cx, double seedShift)
{
    GS::Array<Geometry::Coord> pts;
    std::mt19937_64 rng(static_cast<unsigned long long>(777 + seedShift));
    std::uniform_real_distribution<double> r(80.0, 100.0);
    for (int i = 0; i < n; ++i) {
        double a = Geometry::TwoPi * i / n;
        double rad = r(rng);
        pts.Push(Geometry::Coord(cx + rad * std::cos(a), rad * std::sin(a)));
    }
    return Geometry::CustomIrregularPolygon2D(pts);
}

void BM_PolygonBoolean(benchmark::State& state)
{
    static Geometry::CustomIrregularPolygon2D a = Star(10000, 0.0, 0), b = Star(10000, 60.0, 1);
    double area = 0;
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0: area = a.Intersect(b).CalcArea(); break;
            case 1: area = a.Unify(b).CalcArea(); break;
            default: area = a.Substract(b).CalcArea(); break;
        }
        benchmark::DoNotOptimize(area);
    }
    state.SetLabel(state.range(0) == 0 ? "intersect" : state.range(0) == 1 ? "union" : "difference");
    state.counters["area"] = area;
}
BENCHMARK(BM_PolygonBoolean)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// ---- the side-by-side table -----------------------------------------------------------------------------------

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        // With repetitions the median counts, otherwise the single run.
        for (const Run& r : runs) {
            const std::string key = r.run_name.function_name + "/" + r.run_name.args;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times_[key] = r.GetAdjustedRealTime();
            else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !times_.count(key))
                times_[key] = r.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const
    {
        std::printf("\n%-10s %-12s %14s %14s %8s\n", "points", "break lines", "host [ms]", "CGAL [ms]", "ratio");
        for (int brk : {0, 1}) {
            for (int n : {10000, 100000, 1000000}) {
                char args[32];
                std::snprintf(args, sizeof args, "/%d/%d", n, brk);
                auto h = times_.find(std::string("BM_HostTriangulation") + args);
                auto c = times_.find(std::string("BM_BareCgal") + args);
                if (h == times_.end() || c == times_.end()) continue;
                std::printf("%-10d %-12s %14.2f %14.2f %8.3f\n", n, brk ? "1%" : "none", h->second, c->second,
                            h->second / c->second);
            }
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv)
{
    // Keep freed memory in the process: otherwise whichever benchmark runs first pays for fresh pages (the
    // allocator's thresholds adapt while the run goes on) and the comparison depends on the order.
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RegisterSideBySide();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
