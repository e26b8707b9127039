// Cut and fill of two terrain surfaces of 100,000 points each against a bare CGAL Delaunay triangulation of
// 100,000 points (target: within 5x). The cut and fill is what the volumetrics surface and its table cost:
// the difference surface of the two triangulations over their common area (an octagon inside the first
// surface's square), split where the difference is 0, and the table's sums over it. The two triangulations
// are made beforehand by the host, as the two surfaces store them.
//
// Both sides alternate in one run, a warm-up each first; the medians of the thread's processor time and
// the median of the ratios of the runs taken side by side are printed at the end with the target.
#include <benchmark/benchmark.h>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <vector>

#include "Geometry/Polygons.hpp"
#include "Geometry/Triangulation.hpp"
#include "surface/VolumetricsGeometry.hpp"

namespace {

constexpr int Points = 100000;
constexpr double Side = 1000.0;
constexpr double Target = 5.0;

struct Terrain {
    std::vector<double> x, y, z;
    std::vector<Geometry::Triangle3D> triangles;
};

// Random points over the square with its corners, heights of a smooth landform (the design's a shifted
// one, so that it lies above the existing ground in some places and below it in others), triangulated by
// the host.
Terrain MakeTerrain(unsigned seed, double shift)
{
    Terrain t;
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> where(0.0, Side);
    auto add = [&](double x, double y) {
        t.x.push_back(x), t.y.push_back(y);
        t.z.push_back(100.0 + 10.0 * std::sin((x + shift) / 80.0) + 6.0 * std::cos((y - shift) / 55.0) + 0.002 * x);
    };
    for (const double cx : {0.0, Side})
        for (const double cy : {0.0, Side}) add(cx, cy);
    while (static_cast<int>(t.x.size()) < Points) add(where(random), where(random));
    Geometry::DelaunayTriangulation dt(nullptr, nullptr, nullptr, nullptr, 0, t.x.data(), t.y.data(), t.z.data(),
                                       static_cast<Int32>(t.x.size()), nullptr, 0);
    GS::Array<Geometry::TDTri> tris;
    dt.TDTriangulate(tris);
    for (const Geometry::TDTri& tri : tris) {
        API_Coord3D v[3];
        for (int k = 0; k < 3; ++k) v[k] = dt.GetVertex(tri[k]);
        t.triangles.emplace_back(v[0], v[1], v[2]);
    }
    return t;
}

const Terrain& Existing()
{
    static const Terrain t = MakeTerrain(21, 0.0);
    return t;
}
const Terrain& Design()
{
    static const Terrain t = MakeTerrain(22, 30.0);
    return t;
}

// The design's boundary: an octagon well inside the square.
const Geometry::CustomIrregularPolygon2D& CommonArea()
{
    static const Geometry::CustomIrregularPolygon2D octagon = [] {
        GS::Array<Geometry::Coord> points;
        for (int k = 0; k < 8; ++k) {
            const double a = (k + 0.5) * 3.14159265358979323846 / 4;
            points.Push(Geometry::Coord(Side / 2 + 430.0 * std::cos(a), Side / 2 + 430.0 * std::sin(a)));
        }
        return Geometry::CustomIrregularPolygon2D(points);
    }();
    return octagon;
}

struct Result {
    std::size_t triangles = 0;
    VolumetricsGeometry::CutFill sums;
};

Result CutAndFill()
{
    const VolumetricsGeometry::Region region(CommonArea(), Existing().triangles.size());
    const std::vector<Geometry::Triangle3D> difference =
        VolumetricsGeometry::Difference(Existing().triangles, Design().triangles, region);
    return Result{difference.size(), VolumetricsGeometry::Sum(difference, &region)};
}

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Delaunay = CGAL::Delaunay_triangulation_2<K>;

std::size_t BareCgal()
{
    static const std::vector<K::Point_2> points = [] {
        std::vector<K::Point_2> p;
        for (std::size_t i = 0; i < Existing().x.size(); ++i) p.emplace_back(Existing().x[i], Existing().y[i]);
        return p;
    }();
    Delaunay dt;
    dt.insert(points.begin(), points.end());
    return dt.number_of_faces();
}

double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

template <class F>
double Time(F run)
{
    const double start = ThreadCpuMs();
    run();
    return ThreadCpuMs() - start;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

struct Summary {
    double ms = 0, cgalMs = 0, ratio = 0;
    Result result;
    std::size_t faces = 0;
    int runs = 0;
};
Summary summary;

void BM_CutAndFillAgainstBareCgal(benchmark::State& state)
{
    const int runs = static_cast<int>(state.range(0));
    Existing(), Design();  // made before any timing
    std::vector<double> ours, cgal, ratios;
    for (auto _ : state) {
        summary.result = CutAndFill();
        summary.faces = BareCgal();
        for (int r = 0; r < runs; ++r) {
            double a = 0, b = 0;
            if (r % 2 == 0) {
                a = Time([] { summary.result = CutAndFill(); });
                b = Time([] { summary.faces = BareCgal(); });
            } else {
                b = Time([] { summary.faces = BareCgal(); });
                a = Time([] { summary.result = CutAndFill(); });
            }
            ours.push_back(a), cgal.push_back(b), ratios.push_back(a / b);
        }
        state.SetIterationTime(Median(ours) / 1000.0);
    }
    summary.ms = Median(ours), summary.cgalMs = Median(cgal), summary.ratio = Median(ratios), summary.runs = runs;
    state.counters["cut_fill_ms"] = summary.ms;
    state.counters["cgal_ms"] = summary.cgalMs;
    state.counters["ratio"] = summary.ratio;
    state.counters["triangles"] = static_cast<double>(summary.result.triangles);
}
BENCHMARK(BM_CutAndFillAgainstBareCgal)->Arg(9)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (summary.runs > 0) {
        const VolumetricsGeometry::CutFill& s = summary.result.sums;
        std::printf("\nCut and fill of two surfaces of %d points (%zu triangles of difference; fill %.2f m3, cut %.2f m3, "
                    "plan area %.2f m2)\n",
                    Points, summary.result.triangles, s.fill, s.cut, s.planArea);
        std::printf("%-28s %12s %12s %8s %8s %s\n", "medians of alternating runs", "cut/fill [ms]", "CGAL [ms]", "ratio", "target", "met");
        std::printf("%-28s %12.1f %12.1f %8.2f %8.1f %s\n", "", summary.ms, summary.cgalMs, summary.ratio, Target,
                    summary.ratio <= Target ? "yes" : "no");
    }
    benchmark::Shutdown();
    return 0;
}
