// Triangulation speed and memory: the host's constrained Delaunay triangulation against CGAL used the plainest
// way on the same points, boundary and break lines (target: the host within 1.3x of it in time and in peak
// heap at 1M points, with and without break lines). Both run in this process, alternating, and the table at
// the end gives the medians, the min, median and max of the ratios of the pairs, and "met" or "missed" at
// 1M. Once per row, before its timing, the two sides' triangles are compared as sets (their corners in
// plan): a difference fails the program, and so does a timed run of either side that gives another number
// of triangles.
// Also the real survey file (1,311 points with 35 break lines; every run must give as many triangles as
// CGAL does) and the polygon Boolean operations of two 10,000-vertex polygons (every result's area must lie
// where the two polygons' areas put it: an intersection above 0 and below the smaller, a union from the
// larger to their sum, a difference above 0 and below the first).
//
// Steps that a check run breaks (TERVALON_BENCH_BREAK, see BenchSupport.hpp): "host" (the host's
// triangulation gives nothing), "boolean" (the Boolean operation gives nothing).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>


#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.hpp"
#include "Geometry/Polygons.hpp"
#include "Geometry/Triangulation.hpp"
#include "SurveyData.hpp"

namespace {

using namespace BenchSupport;

constexpr double kTarget = 1.3;  // the host within 1.3x of the reference, in time and in peak heap, at 1M points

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
    if (Broken("host")) return 0;
    Geometry::DelaunayTriangulation dt(w.hx.data(), w.hy.data(), w.hz.data(), w.hf.data(), static_cast<Int32>(w.hx.size()),
                                       w.px.data(), w.py.data(), w.pz.data(), static_cast<Int32>(w.px.size()),
                                       w.ends.data(), static_cast<Int32>(w.ends.size()));
    GS::Array<Geometry::TDTri> tris;
    dt.TDTriangulate(tris);
    return tris.GetSize();
}

// ---- the reference: CGAL used the plainest way ------------------------------------------------------------
// Plain points in one range insert (CGAL sorts a copy of them spatially and inserts with hints), then the
// boundary and the break lines as chains of points. No vertex ids, no triangles collected: this is the least
// work that gives the same constrained triangulation.

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using PlainCdt = CGAL::Constrained_Delaunay_triangulation_2<K, CGAL::Default, CGAL::Exact_predicates_tag>;

struct PlainInput {
    std::vector<K::Point_2> points;
    std::vector<K::Point_2> hull;  // not closed: inserted as a closed chain
    std::vector<std::vector<K::Point_2>> lines;
};

const PlainInput& GetPlainInput(const Workload& w)
{
    static std::map<const Workload*, PlainInput> cache;
    auto it = cache.find(&w);
    if (it != cache.end()) return it->second;
    PlainInput& p = cache[&w];
    for (size_t i = 0; i < w.x.size(); ++i) p.points.emplace_back(w.x[i], w.y[i]);
    for (size_t k = 0; k + 1 < w.hull.size(); ++k) p.hull.emplace_back(w.x[w.hull[k]], w.y[w.hull[k]]);
    for (const auto& line : w.lines) {
        p.lines.emplace_back();
        for (int i : line) p.lines.back().emplace_back(w.x[i], w.y[i]);
    }
    return p;
}

size_t RunPlainCgal(const PlainInput& in)
{
    PlainCdt cdt;
    cdt.insert(in.points.begin(), in.points.end());
    cdt.insert_constraint(in.hull.begin(), in.hull.end(), true);
    for (const auto& line : in.lines) cdt.insert_constraint(line.begin(), line.end());
    return cdt.number_of_faces();
}

// ---- the check: both give the same triangles ----------------------------------------------------------------

// A triangle as its three corners in plan, sorted; a list of them sorted.
using Corner = std::pair<double, double>;
using Corners = std::array<Corner, 3>;

Corners Sorted(Corner a, Corner b, Corner c)
{
    Corners t{a, b, c};
    std::sort(t.begin(), t.end());
    return t;
}

std::vector<Corners> HostTriangles(const Workload& w)
{
    Geometry::DelaunayTriangulation dt(w.hx.data(), w.hy.data(), w.hz.data(), w.hf.data(), static_cast<Int32>(w.hx.size()),
                                       w.px.data(), w.py.data(), w.pz.data(), static_cast<Int32>(w.px.size()),
                                       w.ends.data(), static_cast<Int32>(w.ends.size()));
    GS::Array<Geometry::TDTri> tris;
    dt.TDTriangulate(tris);
    std::vector<Corners> out;
    out.reserve(tris.GetSize());
    for (const Geometry::TDTri& t : tris) {
        Corner c[3];
        for (int k = 0; k < 3; ++k) {
            const API_Coord3D v = dt.GetVertex(t[k]);
            c[k] = Corner{v.x, v.y};
        }
        out.push_back(Sorted(c[0], c[1], c[2]));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<Corners> PlainTriangles(const PlainInput& in)
{
    PlainCdt cdt;
    cdt.insert(in.points.begin(), in.points.end());
    cdt.insert_constraint(in.hull.begin(), in.hull.end(), true);
    for (const auto& line : in.lines) cdt.insert_constraint(line.begin(), line.end());
    std::vector<Corners> out;
    out.reserve(cdt.number_of_faces());
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
        auto corner = [&](int k) { return Corner{f->vertex(k)->point().x(), f->vertex(k)->point().y()}; };
        out.push_back(Sorted(corner(0), corner(1), corner(2)));
    }
    std::sort(out.begin(), out.end());
    return out;
}

// What differs between the two sets of triangles, empty when nothing (the boundary is the convex hull, so
// every finite face of the reference lies inside it).
std::string CompareTriangleSets(const Workload& w, const PlainInput& plain)
{
    const std::vector<Corners> host = HostTriangles(w), cgal = PlainTriangles(plain);
    if (host == cgal) return {};
    std::vector<Corners> onlyHost, onlyCgal;
    std::set_difference(host.begin(), host.end(), cgal.begin(), cgal.end(), std::back_inserter(onlyHost));
    std::set_difference(cgal.begin(), cgal.end(), host.begin(), host.end(), std::back_inserter(onlyCgal));
    return std::to_string(host.size()) + " triangles against " + std::to_string(cgal.size()) + ": " +
           std::to_string(onlyHost.size()) + " only the host's, " + std::to_string(onlyCgal.size()) + " only the reference's";
}

// ---- heap use: every allocation of the process is counted (see the operators at the end of the file) -------

std::atomic<long long> g_liveBytes{0};
std::atomic<long long> g_peakBytes{0};

void CountAlloc(void* p)
{
    if (p == nullptr) return;
    long long now = g_liveBytes.fetch_add(static_cast<long long>(malloc_usable_size(p))) + static_cast<long long>(malloc_usable_size(p));
    long long peak = g_peakBytes.load();
    while (now > peak && !g_peakBytes.compare_exchange_weak(peak, now)) {
    }
}

void CountFree(void* p)
{
    if (p != nullptr) g_liveBytes.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}

struct Sample {
    double ms = 0;       // processor time of this thread (the kernel's share for page faults included)
    double wallMs = 0;
    double peakMiB = 0;  // the most heap held at once during the run, above what was held before it
    double faults = 0;   // pages the run touched first (minor page faults)
};

double MinorFaults()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_minflt);
}

template <class F>
Sample Measure(F run, size_t& result)
{
    // Each run starts from the same state: freed memory handed back to the system, so that both sides pay for
    // the fresh pages they touch.
    malloc_trim(0);
    const long long base = g_liveBytes.load();
    g_peakBytes.store(base);
    const double f0 = MinorFaults();
    const double c0 = BenchSupport::ThreadMilliseconds();
    auto t0 = std::chrono::steady_clock::now();
    result = run();
    auto t1 = std::chrono::steady_clock::now();
    Sample s;
    s.ms = BenchSupport::ThreadMilliseconds() - c0;
    s.wallMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
    s.faults = MinorFaults() - f0;
    s.peakMiB = static_cast<double>(g_peakBytes.load() - base) / (1024.0 * 1024.0);
    return s;
}

std::string RowName(const Workload& w) { return std::to_string(w.x.size()) + " points" + (w.lines.empty() ? "" : " with break lines"); }

// The host and the reference alternate on the same input, a warm-up run each first; the medians of the
// timed runs count. Time is the thread's processor time, which other work on a shared machine disturbs far
// less than the wall clock (both are reported); a ratio is the median of the ratios of the runs taken side
// by side, so that a change in the machine's load between pairs cancels out. The benchmark's own time is the
// host's median.
void BM_HostVsPlainCgal(benchmark::State& state)
{
    const Workload& w = GetWorkload(static_cast<int>(state.range(0)), state.range(1) != 0);
    const PlainInput& plain = GetPlainInput(w);
    const int runs = static_cast<int>(state.range(2));
    std::vector<double> hostMs, plainMs, hostWall, plainWall, hostMiB, plainMiB, ratio, wallRatio, hostFaults, plainFaults, memoryRatio;
    size_t hostTris = 0, plainFaces = 0;
    // Once per run, before the timing: the same triangles on both sides.
    const std::string fault = CompareTriangleSets(w, plain);
    if (!fault.empty()) return Fail(state, RowName(w) + ": " + fault);
    const size_t expected = PlainTriangles(plain).size();
    // Every timed run must give them all.
    auto check = [&](size_t host, size_t cgal) {
        if (host == expected && cgal == expected) return true;
        Fail(state, RowName(w) + ": a timed run gave " + std::to_string(host) + " triangles, CGAL " + std::to_string(cgal) + ", of " +
                        std::to_string(expected));
        return false;
    };
    for (auto _ : state) {
        Measure([&] { return RunHost(w); }, hostTris);
        Measure([&] { return RunPlainCgal(plain); }, plainFaces);
        if (!check(hostTris, plainFaces)) return;
        for (int r = 0; r < runs; ++r) {
            // Each side goes first in every other pair: neither always follows the other's frees.
            Sample h, c;
            if (r % 2 == 0) {
                h = Measure([&] { return RunHost(w); }, hostTris);
                c = Measure([&] { return RunPlainCgal(plain); }, plainFaces);
            } else {
                c = Measure([&] { return RunPlainCgal(plain); }, plainFaces);
                h = Measure([&] { return RunHost(w); }, hostTris);
            }
            if (!check(hostTris, plainFaces)) return;
            hostMs.push_back(h.ms);
            hostWall.push_back(h.wallMs);
            hostMiB.push_back(h.peakMiB);
            plainMs.push_back(c.ms);
            plainWall.push_back(c.wallMs);
            plainMiB.push_back(c.peakMiB);
            hostFaults.push_back(h.faults);
            plainFaults.push_back(c.faults);
            ratio.push_back(h.ms / c.ms);
            wallRatio.push_back(h.wallMs / c.wallMs);
            memoryRatio.push_back(h.peakMiB / c.peakMiB);
        }
        state.SetIterationTime(Median(hostMs) / 1000.0);
    }
    const double hMs = Median(hostMs), cMs = Median(plainMs), hMiB = Median(hostMiB), cMiB = Median(plainMiB);
    state.counters["host_ms"] = hMs;
    state.counters["cgal_ms"] = cMs;
    state.counters["time_ratio"] = Median(ratio);
    state.counters["time_ratio_min"] = *std::min_element(ratio.begin(), ratio.end());
    state.counters["time_ratio_max"] = *std::max_element(ratio.begin(), ratio.end());
    state.counters["memory_ratio_min"] = *std::min_element(memoryRatio.begin(), memoryRatio.end());
    state.counters["memory_ratio_max"] = *std::max_element(memoryRatio.begin(), memoryRatio.end());
    state.counters["wall_ratio"] = Median(wallRatio);
    state.counters["host_MiB"] = hMiB;
    state.counters["cgal_MiB"] = cMiB;
    state.counters["memory_ratio"] = hMiB / cMiB;
    state.counters["host_faults"] = Median(hostFaults);
    state.counters["cgal_faults"] = Median(plainFaults);
    state.counters["triangles"] = static_cast<double>(hostTris);
    state.counters["cgal_faces"] = static_cast<double>(plainFaces);
}

void RegisterSideBySide()
{
    for (int brk : {0, 1}) {
        for (int n : {Scaled(10000, 1000), Scaled(100000, 2000), Scaled(1000000, 10000)}) {
            const int runs = Rounds(n >= 1000000 ? 9 : 15);
            benchmark::RegisterBenchmark("BM_HostVsPlainCgal", BM_HostVsPlainCgal)
                ->Args({n, brk, runs})
                ->Iterations(1)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        }
    }
}

// ---- the real survey ----------------------------------------------------------------------------------------

void BM_SurveyFile(benchmark::State& state)
{
    static Workload w;
    if (w.x.empty()) {
        const GeoTest::IndexedSurvey survey = GeoTest::ReadIndexedSurvey("bezitopo_topo0.asc", "bezitopo_topo0.brk");
        for (const GeoTest::SurveyPoint& p : survey.points) {
            w.x.push_back(p.x);
            w.y.push_back(p.y);
            w.z.push_back(p.z);
        }
        w.lines = survey.lines;
        BuildArrays(w);
    }
    if (w.x.empty()) return Fail(state, "survey file not found");
    static const size_t expected = PlainTriangles(GetPlainInput(w)).size();
    size_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(n = RunHost(w));
        if (n != expected)
            return Fail(state, "the survey file: " + std::to_string(n) + " triangles, CGAL " + std::to_string(expected));
    }
    state.counters["triangles"] = static_cast<double>(n);
}
BENCHMARK(BM_SurveyFile)->Unit(benchmark::kMicrosecond);

// ---- polygon Booleans ---------------------------------------------------------------------------------------

// A star of n vertices about (cx, 0), its radii random between 80 and 100.
std::vector<Geometry::Coord> Star(int n, double cx, double seedShift)
{
    std::vector<Geometry::Coord> pts;
    std::mt19937_64 rng(static_cast<unsigned long long>(777 + seedShift));
    std::uniform_real_distribution<double> r(80.0, 100.0);
    for (int i = 0; i < n; ++i) {
        double a = Geometry::TwoPi * i / n;
        double rad = r(rng);
        pts.emplace_back(cx + rad * std::cos(a), rad * std::sin(a));
    }
    return pts;
}

// The area of a simple polygon from its corners.
double AreaOf(const std::vector<Geometry::Coord>& p)
{
    double twice = 0.0;
    for (size_t i = 0; i < p.size(); ++i) twice += p[i].x * p[(i + 1) % p.size()].y - p[(i + 1) % p.size()].x * p[i].y;
    return std::fabs(twice) / 2.0;
}

void BM_PolygonBoolean(benchmark::State& state)
{
    static const std::vector<Geometry::Coord> pa = Star(10000, 0.0, 0), pb = Star(10000, 60.0, 1);
    static const double areaA = AreaOf(pa), areaB = AreaOf(pb);
    static const Geometry::CustomIrregularPolygon2D a(pa.data(), static_cast<GS::UIndex>(pa.size())),
        b(pb.data(), static_cast<GS::UIndex>(pb.size()));
    // Where the result's area must lie.
    const double low = state.range(0) == 0 ? 0.0 : state.range(0) == 1 ? std::max(areaA, areaB) : 0.0;
    const double high = state.range(0) == 0 ? std::min(areaA, areaB) : state.range(0) == 1 ? areaA + areaB : areaA;
    double area = 0;
    for (auto _ : state) {
        if (Broken("boolean")) {
            area = 0.0;
        } else {
            switch (state.range(0)) {
                case 0: area = a.Intersect(b).CalcArea(); break;
                case 1: area = a.Unify(b).CalcArea(); break;
                default: area = a.Substract(b).CalcArea(); break;
            }
        }
        benchmark::DoNotOptimize(area);
        if (!(area > low && area < high)) {
            char what[200];
            std::snprintf(what, sizeof what, "a Boolean operation of two stars gave %.6f m2, outside (%.6f, %.6f)", area, low, high);
            return Fail(state, what);
        }
    }
    state.SetLabel(state.range(0) == 0 ? "intersect" : state.range(0) == 1 ? "union" : "difference");
    state.counters["area"] = area;
}
BENCHMARK(BM_PolygonBoolean)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// ---- the side-by-side table -----------------------------------------------------------------------------------

class RatioReporter : public CheckedReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_name.function_name == "BM_HostVsPlainCgal" && r.run_type == Run::RT_Iteration) rows_.push_back(r);
        }
        CheckedReporter::ReportRuns(runs);
    }
    void PrintRatios() const
    {
        if (rows_.empty()) return;
        std::printf("\nHost triangulation against plain CGAL (medians of alternating runs; ratios min-median-max of the "
                    "pairs; the same triangles on both sides, checked once per row)\n");
        std::printf("%-22s %11s %11s %20s %8s %11s %11s %20s %14s\n", "points/break lines", "host [ms]", "CGAL [ms]", "time",
                    "(wall)", "host [MiB]", "CGAL [MiB]", "memory", "fresh pages");
        for (const Run& r : rows_) {
            auto c = [&](const char* name) {
                auto it = r.counters.find(name);
                return it == r.counters.end() ? 0.0 : static_cast<double>(it->second);
            };
            std::printf("%-22s %11.1f %11.1f %6.3f-%6.3f-%6.3f %8.3f %11.1f %11.1f %6.3f-%6.3f-%6.3f %7.0f/%-6.0f", r.run_name.args.c_str(),
                        c("host_ms"), c("cgal_ms"), c("time_ratio_min"), c("time_ratio"), c("time_ratio_max"), c("wall_ratio"),
                        c("host_MiB"), c("cgal_MiB"), c("memory_ratio_min"), c("memory_ratio"), c("memory_ratio_max"),
                        c("host_faults"), c("cgal_faults"));
            // The targets hold at 1,000,000 points.
            if (r.run_name.args.rfind(std::to_string(Scaled(1000000, 10000)) + "/", 0) == 0)
                std::printf("  time %s, memory %s (target %.1f)", c("time_ratio") <= kTarget ? "met" : "missed",
                            c("memory_ratio") <= kTarget ? "met" : "missed", kTarget);
            std::printf("\n");
        }
    }

private:
    std::vector<Run> rows_;
};

}  // namespace

int main(int argc, char** argv)
{
    RegisterSideBySide();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    // A table of a run that failed holds no figure that counts.
    if (!Failed()) reporter.PrintRatios();
    return Finish();
}

// Every allocation through new and delete is counted, CGAL's containers and the standard library's included.
// They are kept out of line so that the compiler does not pair an inlined free() with a new expression.
__attribute__((noinline)) void* operator new(std::size_t n)
{
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    CountAlloc(p);
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
__attribute__((noinline)) void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    void* p = std::malloc(n == 0 ? 1 : n);
    CountAlloc(p);
    return p;
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
__attribute__((noinline)) void operator delete(void* p) noexcept
{
    CountFree(p);
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
