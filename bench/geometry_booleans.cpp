// Polygon Boolean speed: the union of the triangles of a triangulation (the outline step of the volumetrics),
// for the triangulations of 1,000 and of 100,000 random points, and for the real survey surface (1,311 points
// with 35 break lines, 2,603 triangles). Prints the time per triangle at 100,000 points over that at 1,000
// (target: within 2) from the medians; run with --benchmark_repetitions=5 on a busy machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.hpp"
#include "Geometry/Polygons.hpp"
#include "Geometry/Triangulation.hpp"
#include "SurveyData.hpp"

namespace {

using Geometry::Coord;
using Geometry::CustomIrregularPolygon2D;
using Geometry::CustomMultiIrregularPolygon2D;

// The triangles of the host's triangulation of the points (region: their convex hull), with the break lines
// given as groups of point indices.
CustomMultiIrregularPolygon2D Triangles(const std::vector<double>& x, const std::vector<double>& y,
                                        const std::vector<std::vector<int>>& lines)
{
    std::vector<double> px = x, py = y, pz(x.size(), 0.0);
    std::vector<Int32> ends;
    for (size_t i = 0; i < x.size(); ++i) ends.push_back(static_cast<Int32>(i + 1));
    for (const auto& line : lines) {
        for (int i : line) {
            px.push_back(x[i]);
            py.push_back(y[i]);
            pz.push_back(0.0);
        }
        ends.push_back(static_cast<Int32>(px.size()));
    }
    Geometry::DelaunayTriangulation dt(nullptr, nullptr, nullptr, nullptr, 0, px.data(), py.data(), pz.data(),
                                       static_cast<Int32>(px.size()), ends.data(), static_cast<Int32>(ends.size()));
    GS::Array<Geometry::TDTri> tris;
    dt.TDTriangulate(tris);
    CustomMultiIrregularPolygon2D out;
    for (const auto& t : tris) {
        Geometry::Coord3D a = dt.GetVertex(t[0]), b = dt.GetVertex(t[1]), c = dt.GetVertex(t[2]);
        out.Push(CustomIrregularPolygon2D(Coord(a.x, a.y), Coord(b.x, b.y), Coord(c.x, c.y)));
    }
    return out;
}

const CustomMultiIrregularPolygon2D& RandomTriangles(int n)
{
    static std::map<int, CustomMultiIrregularPolygon2D> cache;
    auto it = cache.find(n);
    if (it != cache.end()) return it->second;
    std::mt19937_64 rng(4242);
    std::uniform_real_distribution<double> u(0.0, 1000.0);
    std::vector<double> x, y;
    for (int i = 0; i < n; ++i) {
        x.push_back(u(rng));
        y.push_back(u(rng));
    }
    return cache[n] = Triangles(x, y, {});
}

const CustomMultiIrregularPolygon2D& SurveyTriangles()
{
    static CustomMultiIrregularPolygon2D tris;
    static bool read = false;
    if (read) return tris;
    read = true;
    const GeoTest::IndexedSurvey survey = GeoTest::ReadIndexedSurvey("bezitopo_topo0.asc", "bezitopo_topo0.brk");
    std::vector<double> x, y;
    for (const GeoTest::SurveyPoint& p : survey.points) {
        x.push_back(p.x);
        y.push_back(p.y);
    }
    const std::vector<std::vector<int>>& lines = survey.lines;
    tris = Triangles(x, y, lines);
    return tris;
}

void Unite(benchmark::State& state, const CustomMultiIrregularPolygon2D& tris)
{
    size_t pieces = 0;
    double area = 0.0;
    for (auto _ : state) {
        CustomMultiIrregularPolygon2D u = tris.Unify();
        pieces = u.GetSize();
        area = u.CalcArea();
        benchmark::DoNotOptimize(area);
    }
    state.counters["triangles"] = static_cast<double>(tris.GetSize());
    state.counters["pieces"] = static_cast<double>(pieces);
}

void BM_UnionOfRandomTriangulation(benchmark::State& state)
{
    const CustomMultiIrregularPolygon2D& tris = RandomTriangles(static_cast<int>(state.range(0)));
    Unite(state, tris);
}
BENCHMARK(BM_UnionOfRandomTriangulation)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_UnionOfSurveySurface(benchmark::State& state)
{
    const CustomMultiIrregularPolygon2D& tris = SurveyTriangles();
    if (tris.IsEmpty()) {
        state.SkipWithError("survey file not found");
        return;
    }
    Unite(state, tris);
}
BENCHMARK(BM_UnionOfSurveySurface)->Unit(benchmark::kMillisecond);

// Collects the time per triangle of each run (the median with repetitions) and prints the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            const std::string key = r.run_name.function_name + "/" + r.run_name.args;
            auto c = r.counters.find("triangles");
            if (c == r.counters.end() || !(c->second.value > 0.0)) continue;
            const double perTriangle = r.GetAdjustedRealTime() / c->second.value;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                perTriangle_[key] = perTriangle;
            else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !perTriangle_.count(key))
                perTriangle_[key] = perTriangle;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatio() const
    {
        auto small = perTriangle_.find("BM_UnionOfRandomTriangulation/1000");
        auto large = perTriangle_.find("BM_UnionOfRandomTriangulation/100000");
        if (small == perTriangle_.end() || large == perTriangle_.end()) return;
        std::printf("\nunion of triangles, time per triangle: 100,000 points / 1,000 points = %.2f (target: within 2)\n",
                    large->second / small->second);
    }

private:
    std::map<std::string, double> perTriangle_;
};

}  // namespace

int main(int argc, char** argv)
{
    BenchSupport::KeepHeapWarm();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio();
    benchmark::Shutdown();
    return 0;
}
