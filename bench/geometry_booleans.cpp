// Polygon Boolean speed: the union of the triangles of a triangulation (the outline step of the volumetrics),
// for the triangulations of 1,000 and of 100,000 random points, and for the real survey surface (1,311 points
// with 35 break lines, 2,603 triangles). Prints the time per triangle at 100,000 points over that at 1,000
// (target: within 2) from the medians; run with --benchmark_repetitions=5 on a busy machine. Every union is
// checked: one piece whose area is the sum of the triangles' areas (they tile the points' hull); a union
// that is not fails the program.
//
// Steps that a check run breaks (TERVALON_BENCH_BREAK, see BenchSupport.hpp): "union" (nothing is united).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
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

using namespace BenchSupport;
using Geometry::Coord;
using Geometry::CustomIrregularPolygon2D;
using Geometry::CustomMultiIrregularPolygon2D;

// Triangles to unite, and the sum of their areas (each from its corners).
struct Tiles {
    CustomMultiIrregularPolygon2D triangles;
    double area = 0.0;
};

// The triangles of the host's triangulation of the points (region: their convex hull), with the break lines
// given as groups of point indices.
Tiles Triangles(const std::vector<double>& x, const std::vector<double>& y, const std::vector<std::vector<int>>& lines)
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
    Tiles out;
    for (const auto& t : tris) {
        Geometry::Coord3D a = dt.GetVertex(t[0]), b = dt.GetVertex(t[1]), c = dt.GetVertex(t[2]);
        out.triangles.Push(CustomIrregularPolygon2D(Coord(a.x, a.y), Coord(b.x, b.y), Coord(c.x, c.y)));
        out.area += std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2.0;
    }
    return out;
}

const Tiles& RandomTriangles(int n)
{
    static std::map<int, Tiles> cache;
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

const Tiles& SurveyTriangles()
{
    static Tiles tris;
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

void Unite(benchmark::State& state, const Tiles& tiles)
{
    size_t pieces = 0;
    double area = 0.0;
    for (auto _ : state) {
        CustomMultiIrregularPolygon2D u;
        if (!Broken("union")) u = tiles.triangles.Unify();
        pieces = u.GetSize();
        area = u.CalcArea();
        benchmark::DoNotOptimize(area);
        if (pieces != 1 || !(std::fabs(area - tiles.area) <= 1e-9 * tiles.area)) {
            char what[200];
            std::snprintf(what, sizeof what, "the union of %u triangles: %zu pieces of %.6f m2, the triangles %.6f m2",
                          static_cast<unsigned>(tiles.triangles.GetSize()), pieces, area, tiles.area);
            return Fail(state, what);
        }
    }
    state.counters["triangles"] = static_cast<double>(tiles.triangles.GetSize());
    state.counters["pieces"] = static_cast<double>(pieces);
}

void BM_UnionOfRandomTriangulation(benchmark::State& state)
{
    const Tiles& tris = RandomTriangles(static_cast<int>(state.range(0)));
    Unite(state, tris);
}
BENCHMARK(BM_UnionOfRandomTriangulation)->Arg(1000)->Arg(Scaled(100000, 2000))->Unit(benchmark::kMillisecond);

void BM_UnionOfSurveySurface(benchmark::State& state)
{
    const Tiles& tris = SurveyTriangles();
    if (tris.triangles.IsEmpty()) return Fail(state, "survey file not found");
    Unite(state, tris);
}
BENCHMARK(BM_UnionOfSurveySurface)->Unit(benchmark::kMillisecond);

// Collects the time per triangle of each run (the median with repetitions) and prints the ratio.
class RatioReporter : public CheckedReporter {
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
        CheckedReporter::ReportRuns(runs);
    }
    void PrintRatio() const
    {
        auto small = perTriangle_.find("BM_UnionOfRandomTriangulation/1000");
        auto large = perTriangle_.find("BM_UnionOfRandomTriangulation/" + std::to_string(Scaled(100000, 2000)));
        if (small == perTriangle_.end() || large == perTriangle_.end()) return;
        const double ratio = large->second / small->second;
        Report("\nunion of triangles, time per triangle: %d points / 1,000 points = %.2f (target: within 2: %s)", Scaled(100000, 2000),
               ratio, Verdict(ratio <= 2.0));
    }

private:
    std::map<std::string, double> perTriangle_;
};

}  // namespace

int main(int argc, char** argv)
{
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio();
    return Finish();
}
