// A terrain surface of 100,000 spot levels: its rebuild (the whole update: candidates, preview, members,
// triangles, points and edges, boundary, contour lines, unused members) and its contour lines at 100
// levels, each against a bare CGAL constrained Delaunay triangulation of the same points, with the ratios
// of the medians printed at the end (targets: the rebuild within 3x, the contour lines within 1x).
// Unless the command line says otherwise, each benchmark runs 7 repetitions and the repetitions of the
// three are interleaved in random order, so a machine whose load changes slows all three alike.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../tests/support/LinkedAddOn.hpp"
#include "HostEmu.hpp"
#include "HostServices.hpp"
#include "HostUI.hpp"
#include "HostWorld.hpp"
#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"

namespace {

struct Site {
    std::vector<double> x, y, z;
    API_Guid surface{};
    double low = 0.0, high = 0.0;
};

// Survey-like points: uniform over a square about 1.5 m apart, heights from a smooth landform.
Site& TheSite(int n)
{
    static std::map<int, Site> sites;
    Site& s = sites[n];
    if (!s.x.empty()) return s;
    std::mt19937_64 random(18);
    const double side = std::sqrt(static_cast<double>(n)) * 1.5;
    std::uniform_real_distribution<double> where(0.0, side);
    s.low = 1e300, s.high = -1e300;
    for (int i = 0; i < n; ++i) {
        const double x = where(random), y = where(random);
        const double z = 10.0 * std::sin(x / 50.0) + 5.0 * std::cos(y / 37.0) + 0.01 * (i % 7);
        s.x.push_back(x), s.y.push_back(y), s.z.push_back(z);
        s.low = std::min(s.low, z), s.high = std::max(s.high, z);
    }
    return s;
}

// The add-on in a new project with the site's spot levels, a fill around them and the surface on it.
bool Prepare(Site& s, std::string* error)
{
    if (!IsNullGuid(s.surface)) return true;
    HostEmu::SetStrict(false);
    HostEmu::Seed(7);
    HostServices::SetPreferencesFile("/tmp/tervalon_bench_surface_prefs.json");
    if (!HostWorld::LoadBuiltInLibrary(error)) return false;
    // Where the build puts the add-on, with its extension beside it as an installation has it: the
    // extension names the categories the new spot levels are filed in.
    if (!HostServices::LoadAddOnEntryPoints(TestSupport::LinkedEntryPoints(), TERVALON_ADDON_PATH, error)) return false;
    if (!HostServices::IsGdxStandInLoaded()) {
        *error = "the add-on's extension is not beside it";
        return false;
    }
    HostServices::NewProject();
    HostServices::DrainEventLoop();
    const Int32 categories = addOn->categories.GetCategoryCount();
    const Int32 spotLib = HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeSpotLevel]);
    TypVektor<API_Guid> members, none;
    API_Guid fill{};
    GSErrCode err = ACAPI_CallUndoableCommand("Site", [&]() -> GSErrCode {
        API_Element e;
        e.header.typeID = API_ObjectID;
        ACAPI_Element_GetDefaults(&e, nullptr);
        e.header.layer = 1;
        e.object.libInd = spotLib;
        for (std::size_t i = 0; i < s.x.size(); ++i) {
            e.object.pos = {s.x[i], s.y[i]};
            e.object.level = s.z[i];
            if (GSErrCode err = ACAPI_Element_Create(&e, nullptr)) return err;
            members.Append(e.header.guid);
        }
        const double side = std::sqrt(static_cast<double>(s.x.size())) * 1.5;
        API_Element f;
        f.header.typeID = API_HatchID;
        ACAPI_Element_GetDefaults(&f, nullptr);
        f.header.layer = 1;
        f.hatch.poly.nCoords = 5;
        f.hatch.poly.nSubPolys = 1;
        API_ElementMemo memo{};
        memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(6 * sizeof(API_Coord)));
        // The site's boundary around every surveyed point.
        const API_Coord c[6] = {{0, 0}, {-1, -1}, {side + 1, -1}, {side + 1, side + 1}, {-1, side + 1}, {-1, -1}};
        for (int i = 0; i < 6; ++i) (*memo.coords)[i] = c[i];
        memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32)));
        (*memo.pends)[0] = 0;
        (*memo.pends)[1] = 5;
        err = ACAPI_Element_Create(&f, &memo);
        fill = f.header.guid;
        if (err == NoError) {
            addOn->UpdateDefaultElem(Tervalon::SubTypeSurface);
            addOn->CreateTervaSurface(members, &fill, memo.coords, memo.parcs, memo.pends, none, &s.surface);
        }
        ACAPI_DisposeElemMemoHdls(&memo);
        return err;
    });
    HostServices::DrainEventLoop();
    if (err != NoError || IsNullGuid(s.surface)) {
        *error = "the site could not be made";
        return false;
    }
    // The members stay in the one category they were made in; a category each would change what is timed.
    if (addOn->categories.GetCategoryCount() != categories) {
        *error = "the spot levels were filed in categories of their own";
        return false;
    }
    return true;
}

void BM_SurfaceRebuild(benchmark::State& state)
{
    Site& s = TheSite(static_cast<int>(state.range(0)));
    std::string error;
    if (!Prepare(s, &error)) return state.SkipWithError(error.c_str());
    for (auto _ : state) {
        ACAPI_CallUndoableCommand("Rebuild", [&]() -> GSErrCode {
            addOn->UpdateTervaSurface(s.surface);
            return NoError;
        });
        state.PauseTiming();
        HostServices::UserUndo();  // the history keeps no copies of the surface's arrays
        state.ResumeTiming();
    }
}

void BM_SurfaceContours(benchmark::State& state)
{
    Site& s = TheSite(static_cast<int>(state.range(0)));
    std::string error;
    if (!Prepare(s, &error)) return state.SkipWithError(error.c_str());
    API_ElementMemo memo{};
    ACAPI_Element_GetMemo(s.surface, &memo, APIMemoMask_AddPars);
    const double interval = (s.high - s.low) / 100.0;
    Int32 rows = 0;
    for (auto _ : state) {
        addOn->UpdateLevelLines(memo.params, s.low, s.high, interval, 0.0, API_Elem_Head{});
        const Int32 i = RARUrud::GetParamIndex("int_level_line", memo.params);
        rows = static_cast<Int32>((*memo.params)[i].value.real);
    }
    state.counters["rows"] = rows;
    ACAPI_DisposeElemMemoHdls(&memo);
}

void BM_BareCgal(benchmark::State& state)
{
    using K = CGAL::Exact_predicates_inexact_constructions_kernel;
    using CDT = CGAL::Constrained_Delaunay_triangulation_2<K>;
    const Site& s = TheSite(static_cast<int>(state.range(0)));
    std::vector<K::Point_2> points;
    for (std::size_t i = 0; i < s.x.size(); ++i) points.emplace_back(s.x[i], s.y[i]);
    std::size_t faces = 0;
    for (auto _ : state) {
        CDT cdt;
        cdt.insert(points.begin(), points.end());
        benchmark::DoNotOptimize(faces = cdt.number_of_faces());
    }
    state.counters["triangles"] = static_cast<double>(faces);
}

BENCHMARK(BM_BareCgal)->Arg(100000)->Unit(benchmark::kMillisecond)->DisplayAggregatesOnly();
// (one rebuild a repetition: each is undone outside the timing)
BENCHMARK(BM_SurfaceRebuild)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1)->DisplayAggregatesOnly();
BENCHMARK(BM_SurfaceContours)->Arg(100000)->Unit(benchmark::kMillisecond)->DisplayAggregatesOnly();

// The console table, then the medians of the repetitions (a single run's time without repetitions) and
// their ratios to CGAL's.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            const std::string key = r.run_name.function_name;
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times_[key] = Time{r.GetAdjustedRealTime(), r.repetitions};
            else if (r.run_type == Run::RT_Iteration && r.iterations > 0 && !times_.count(key))
                times_[key] = Time{r.GetAdjustedRealTime(), 1};
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void PrintRatios() const
    {
        auto cgal = times_.find("BM_BareCgal");
        if (cgal == times_.end()) return;
        std::printf("\n%-24s %14s %12s %8s %8s %12s\n", "100,000 spot levels", "median [ms]", "CGAL [ms]", "ratio", "target",
                    "repetitions");
        for (const auto& [name, target] : {std::pair<const char*, double>{"BM_SurfaceRebuild", 3.0}, {"BM_SurfaceContours", 1.0}}) {
            auto t = times_.find(name);
            if (t == times_.end()) continue;
            std::printf("%-24s %14.1f %12.1f %8.2f %8.1f %12lld\n", name + 3, t->second.ms, cgal->second.ms, t->second.ms / cgal->second.ms,
                        target, static_cast<long long>(t->second.repetitions));
        }
    }

private:
    struct Time {
        double ms = 0.0;
        int64_t repetitions = 0;
    };
    std::map<std::string, Time> times_;
};

// The command line with the defaults of this benchmark for what it leaves out: 7 repetitions, interleaved.
std::vector<char*> WithDefaults(int argc, char** argv)
{
    static std::string repetitions = "--benchmark_repetitions=7", interleaving = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    auto given = [&](const char* flag) {
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
        return false;
    };
    if (!given("--benchmark_repetitions")) args.push_back(repetitions.data());
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleaving.data());
    args.push_back(nullptr);
    return args;
}

}  // namespace

int main(int argc, char** argv)
{
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    std::vector<char*> args = WithDefaults(argc, argv);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    HostServices::UnloadAddOn();
    benchmark::Shutdown();
    return 0;
}
