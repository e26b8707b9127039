// A terrain surface of 100,000 spot levels: its rebuild (the whole update: candidates, preview, members,
// triangles, points and edges, boundary, contour lines, unused members) against a bare CGAL constrained
// Delaunay triangulation of the same points, with the ratio of the medians printed at the end (target:
// within 4x). Unless the command line says otherwise, each benchmark runs 7 repetitions and the
// repetitions are interleaved in random order, so a machine whose load changes slows them alike.
//
// Each rebuild has something to do: before it, outside the timing, the contour interval stored in the
// surface is moved by a thousandth (in a step of its own, as a script of the surface would, without the
// update a user's change starts), so the rebuild draws every contour line anew. After each timed rebuild
// the surface is checked: the rebuild left a step, every contour line lies at a level of the new
// interval, every spot level of the site is still a member and lies at a vertex of the stored triangles
// (the site's own coordinates, not the add-on's, are the truth); then the rebuild and the interval are
// undone. A rebuild that fails these fails the program.
//
// The contour interval changed as a user changes it: the surface's settings, "pLevelDist" set to another
// value (about 100 levels over the site), which runs the full update of the surface with its contour
// lines, in runs paired with a bare CGAL triangulation right before each (each change undone outside the
// timing). Both are timed in processor time of this thread (the kernel's share included), which the load
// of a shared machine disturbs far less than the wall clock. Printed: min, median and max of the change,
// of CGAL and of their ratio (target: within 4x, the rebuild's, since the change is a full update). A
// change whose contour lines are not at the levels of the new interval fails the program.
//
// The growth of the rebuild: surfaces of 10,000 and 100,000 spot levels (and of 1,000,000 with
// --with_million, which takes minutes and a few GB), each rebuilt in runs paired with a bare CGAL
// triangulation of its points right before it, timed in processor time of this thread, as the interval
// change is. Printed: per size the min, median and max of the rebuild, of its time per point and of its
// ratio to the CGAL run of its pair; the spread of the median times per point across the sizes (target:
// within 1.5x) and the ratio at 100,000 (target: within 4x), each "met" or "missed". Every CGAL run must
// triangulate every point.
//
// Steps that a check run breaks (TERVALON_BENCH_BREAK, see BenchSupport.hpp): "rebuild" (the rebuild does
// nothing), "interval" (the user's change of the interval does nothing), "cgal" (CGAL triangulates
// nothing).
#include <benchmark/benchmark.h>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.hpp"
#include "HostServices.hpp"
#include "HostWorld.hpp"
#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"

namespace {

using namespace BenchSupport;

struct Site {
    std::vector<double> x, y, z;
    API_Guid surface{};
    double low = 0.0, high = 0.0;
    double interval = 0.0;  // of the contour lines, as the surface was made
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

// The add-on in a new project with the site's spot levels, a fill around them and the surface on it. One
// site's project is open at a time: another site's is made again when its turn comes.
bool Prepare(Site& s, std::string* error)
{
    static Site* open = nullptr;
    if (open == &s && !IsNullGuid(s.surface)) return true;
    static bool loaded = false;
    if (!loaded) {
        if (!LoadAddOnWithExtension("/tmp/tervalon_bench_surface_prefs.json", error)) return false;
        loaded = true;
    }
    if (open != nullptr) open->surface = APINULLGuid;  // its project goes
    open = &s;
    HostServices::NewProject();
    HostServices::DrainEventLoop();
    const Int32 categories = addOn->categories.GetCategoryCount();
    const Int32 spotLib = HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeSpotLevel]);
    TypVektor<API_Guid> members, none;
    API_Guid fill{};
    GSErrCode err = ACAPI_CallUndoableCommand("Site", [&]() -> GSErrCode {
        API_Element e = NewObject(spotLib);
        for (std::size_t i = 0; i < s.x.size(); ++i) {
            e.object.pos = {s.x[i], s.y[i]};
            e.object.level = s.z[i];
            if (GSErrCode err = ACAPI_Element_Create(&e, nullptr)) return err;
            members.Append(e.header.guid);
        }
        // The site's boundary around every surveyed point.
        const double side = std::sqrt(static_cast<double>(s.x.size())) * 1.5;
        API_ElementMemo memo{};
        err = CreateSquareFill(-1.0, side + 1.0, &fill, &memo);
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
    API_ElementMemo memo{};
    if (ACAPI_Element_GetMemo(s.surface, &memo, APIMemoMask_AddPars) == NoError) {
        const Int32 i = RARUrud::GetParamIndex("pLevelDist", memo.params);
        s.interval = i < 0 ? 0.0 : (*memo.params)[i].value.real;
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    if (!(s.interval > 0.0)) {
        *error = "the surface holds no contour interval";
        return false;
    }
    return true;
}

// ---- a rebuild, checked --------------------------------------------------------------------------------

double Number(API_AddParType** params, const char* name)
{
    const Int32 i = RARUrud::GetParamIndex(name, params);
    return i < 0 ? std::nan("") : (*params)[i].value.real;
}

// What is wrong with the contour lines of the surface after its interval became `interval`, empty when
// nothing: the interval stored, rows written, every row (x, y, z + 0.0001, flag) at a level start + k
// interval of the stored start.
std::string CheckContours(const Site& s, double interval)
{
    API_ElementMemo memo{};
    if (ACAPI_Element_GetMemo(s.surface, &memo, APIMemoMask_AddPars) != NoError) return "the surface cannot be read";
    std::string fault;
    const double stored = Number(memo.params, "pLevelDist"), start = Number(memo.params, "pLevelStart");
    const Int32 i = RARUrud::GetParamIndex("level_line", memo.params);
    const Int32 rows = static_cast<Int32>(Number(memo.params, "int_level_line"));
    if (!(stored == interval)) {
        fault = "the interval stored is " + std::to_string(stored);
    } else if (i < 0 || rows < 2 || (*memo.params)[i].dim1 < rows || (*memo.params)[i].value.array == nullptr) {
        fault = "no contour lines were written";
    } else {
        const double* cells = reinterpret_cast<const double*>(*(*memo.params)[i].value.array);
        Int32 off = 0;
        for (Int32 r = 0; r < rows; ++r) {
            const double k = (cells[4 * r + 2] - 0.0001 - start) / interval;
            if (std::fabs(k - std::round(k)) > 1e-6) ++off;
        }
        if (off > 0) fault = std::to_string(off) + " of " + std::to_string(rows) + " contour rows are at no level of the interval";
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    return fault;
}

// What is wrong with the rebuilt surface of the site, empty when nothing: every spot level of the site
// must still be a member and lie at a vertex of the stored triangles (the site's own coordinates, not the
// add-on's, are the truth).
std::string CheckEveryMemberIsAVertex(const Site& s)
{
    GS::Array<API_Guid> targets;
    ACAPI_Element_GetLinks(s.surface, &targets);
    std::size_t members = 0;
    for (const API_Guid& t : targets) {
        GSFlags flag = -1;
        if (ACAPI_Element_GetLinkFlags(s.surface, t, &flag) == NoError && flag == LinkSurfaceSpotLevel) ++members;
    }
    if (members != s.x.size())
        return std::to_string(members) + " of " + std::to_string(s.x.size()) + " spot levels are members after the rebuild";
    API_Element element{};
    element.header.guid = s.surface;
    API_ElementMemo memo{};
    if (ACAPI_Element_Get(&element) != NoError || ACAPI_Element_GetMemo(s.surface, &memo, APIMemoMask_AddPars) != NoError)
        return "the surface cannot be read";
    std::vector<std::pair<double, double>> vertices;
    const Int32 i = RARUrud::GetParamIndex("pArrayTriangles", memo.params);
    if (i >= 0 && (*memo.params)[i].value.array != nullptr) {
        const API_AddParType& rows = (*memo.params)[i];
        const Int32 columns = rows.dim2 > 0 ? rows.dim2 : 1;
        const double* v = reinterpret_cast<const double*>(*rows.value.array);
        for (Int32 r = 0; r < rows.dim1 && columns >= 9; ++r)
            for (int k = 0; k < 3; ++k)
                vertices.emplace_back(v[r * columns + 3 * k] + element.object.pos.x, v[r * columns + 3 * k + 1] + element.object.pos.y);
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    std::sort(vertices.begin(), vertices.end());
    constexpr double tolerance = 1e-6;
    std::size_t missing = 0;
    for (std::size_t p = 0; p < s.x.size(); ++p) {
        auto v = std::lower_bound(vertices.begin(), vertices.end(), std::make_pair(s.x[p] - tolerance, -1e300));
        bool found = false;
        for (; v != vertices.end() && v->first <= s.x[p] + tolerance && !found; ++v) found = std::fabs(v->second - s.y[p]) <= tolerance;
        if (!found) ++missing;
    }
    if (missing > 0) return std::to_string(missing) + " of " + std::to_string(s.x.size()) + " spot levels are no vertex of the surface";
    return {};
}

using Cdt = CGAL::Constrained_Delaunay_triangulation_2<CGAL::Exact_predicates_inexact_constructions_kernel>;

// A bare CGAL triangulation of the points; its milliseconds, negative when it left a point out.
double CgalMilliseconds(const std::vector<Cdt::Point>& points)
{
    const double start = ThreadMilliseconds();
    Cdt cdt;
    if (!Broken("cgal")) cdt.insert(points.begin(), points.end());
    benchmark::DoNotOptimize(cdt.number_of_faces());
    const double ms = ThreadMilliseconds() - start;
    return cdt.number_of_vertices() == points.size() ? ms : -1.0;
}

std::vector<Cdt::Point> CgalPoints(const Site& s)
{
    std::vector<Cdt::Point> points;
    points.reserve(s.x.size());
    for (std::size_t i = 0; i < s.x.size(); ++i) points.emplace_back(s.x[i], s.y[i]);
    return points;
}

// Undoes the last step when it is named `name`; false when it is not (a command that changed nothing left
// no step: undoing then would undo the site itself).
bool UndoStep(const char* name)
{
    const std::vector<std::string> steps = HostWorld::UndoStepNames();
    if (steps.empty() || steps.back() != name) return false;
    HostServices::UserUndo();
    return true;
}

// The surface's stored contour interval set to `interval`, in a step of its own, with no update run.
bool StoreInterval(const Site& s, double interval)
{
    const GSErrCode err = ACAPI_CallUndoableCommand("Interval", [&]() -> GSErrCode {
        API_ElementMemo memo{};
        if (GSErrCode e = ACAPI_Element_GetMemo(s.surface, &memo, APIMemoMask_AddPars)) return e;
        const Int32 i = RARUrud::GetParamIndex("pLevelDist", memo.params);
        if (i >= 0) (*memo.params)[i].value.real = interval;
        const bool written = i >= 0 && RARUrud::ForceChangeParameters(s.surface, &memo, APIMemoMask_AddPars, false);
        ACAPI_DisposeElemMemoHdls(&memo);
        return written ? NoError : APIERR_GENERAL;
    });
    return err == NoError;
}

// The `turn`-th rebuild of the site's surface, its interval moved by a thousandth first (up and down in
// turn); its milliseconds, with what is wrong with the surface after it in *fault (empty when nothing).
// Both steps are undone after the check.
double CheckedRebuild(const Site& s, int turn, std::string* fault)
{
    const double interval = s.interval * (turn % 2 == 0 ? 1.001 : 0.999);
    if (!StoreInterval(s, interval)) {
        *fault = "the interval could not be stored";
        return 0.0;
    }
    const double start = ThreadMilliseconds();
    ACAPI_CallUndoableCommand("Rebuild", [&]() -> GSErrCode {
        if (!Broken("rebuild")) addOn->UpdateTervaSurface(s.surface);
        return NoError;
    });
    const double ms = ThreadMilliseconds() - start;
    const std::vector<std::string> steps = HostWorld::UndoStepNames();
    *fault = steps.empty() || steps.back() != "Rebuild" ? "the rebuild changed nothing" : CheckContours(s, interval);
    if (fault->empty()) *fault = CheckEveryMemberIsAVertex(s);
    UndoStep("Rebuild");
    UndoStep("Interval");
    return ms;
}

void BM_SurfaceRebuild(benchmark::State& state)
{
    Site& s = TheSite(static_cast<int>(state.range(0)));
    std::string error;
    if (!Prepare(s, &error)) return Fail(state, error);
    int turn = 0;
    for (auto _ : state) {
        std::string fault;
        const double ms = CheckedRebuild(s, ++turn, &fault);
        if (!fault.empty()) return Fail(state, "the rebuild at " + std::to_string(s.x.size()) + " spot levels: " + fault);
        state.SetIterationTime(ms / 1000.0);
    }
}

void BM_BareCgal(benchmark::State& state)
{
    const std::vector<Cdt::Point> points = CgalPoints(TheSite(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        const double ms = CgalMilliseconds(points);
        if (ms < 0.0) return Fail(state, "CGAL left points out");
        state.SetIterationTime(ms / 1000.0);
    }
}

// ---- growth ----------------------------------------------------------------------------------------------

constexpr double GrowthTarget = 1.5;      // the largest median time per point over the smallest
constexpr double RebuildRatioTarget = 4.0;  // the rebuild over bare CGAL at 100,000 spot levels
const int RatioSize = Scaled(100000, 2000);

// The paired runs of each size: the rebuild's milliseconds and those of the CGAL run before it.
struct Pair {
    double rebuild = 0.0, cgal = 0.0;
};
std::map<int, std::vector<Pair>> growthRuns;

// Paired runs at one size: a bare CGAL triangulation of the site's points, then the rebuild, each checked
// (the rebuild undone outside the timing, so the history keeps no copies of the surface's arrays). A first
// pair warms up; it is not counted.
void BM_RebuildGrowth(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    Site& s = TheSite(n);
    std::string error;
    if (!Prepare(s, &error)) return Fail(state, error);
    const std::vector<Cdt::Point> points = CgalPoints(s);
    int turn = 0;
    // A CGAL run and a checked rebuild; false, with the failure recorded, when either failed.
    auto paired = [&](Pair* pair) {
        std::string fault;
        pair->cgal = CgalMilliseconds(points);
        pair->rebuild = CheckedRebuild(s, ++turn, &fault);
        if (pair->cgal < 0.0) fault = "CGAL left points out";
        if (!fault.empty()) Fail(state, "the rebuild at " + std::to_string(n) + " spot levels: " + fault);
        return fault.empty();
    };
    Pair warmUp;
    if (!paired(&warmUp)) return;
    std::vector<Pair>& runs = growthRuns[n];
    for (auto _ : state) {
        Pair pair;
        if (!paired(&pair)) return;
        state.SetIterationTime(pair.rebuild / 1000.0);
        runs.push_back(pair);
    }
    if (runs.empty()) return;
    state.counters["us_per_point"] = benchmark::Counter(1000.0 * runs.back().rebuild / n);
}

// The growth table.
void ReportGrowth(bool million)
{
    if (growthRuns.empty()) return;
    Report("\nRebuild growth (paired with bare CGAL, processor time; min-median-max)");
    Report("%10s %6s %28s %28s %22s", "points", "runs", "rebuild [ms]", "per point [us]", "ratio to CGAL");
    double lowest = 0.0, highest = 0.0, ratioAtTarget = -1.0;
    for (const auto& [n, runs] : growthRuns) {
        if (runs.empty()) continue;
        std::vector<double> ms, perPoint, ratio;
        for (const Pair& p : runs) {
            ms.push_back(p.rebuild);
            perPoint.push_back(1000.0 * p.rebuild / n);
            ratio.push_back(p.rebuild / p.cgal);
        }
        const Spread t = SpreadOf(ms), u = SpreadOf(perPoint), r = SpreadOf(ratio);
        Report("%10d %6zu %8.1f %9.1f %9.1f %8.2f %9.2f %9.2f %6.2f %7.2f %7.2f", n, runs.size(), t.min, t.median, t.max, u.min, u.median,
               u.max, r.min, r.median, r.max);
        lowest = lowest == 0.0 ? u.median : std::min(lowest, u.median);
        highest = std::max(highest, u.median);
        if (n == RatioSize) ratioAtTarget = r.median;
    }
    if (growthRuns.size() >= 2) {
        const double growth = highest / lowest;
        Report("time per point, largest median over smallest: %.2f (target %.1f) %s%s", growth, GrowthTarget, Verdict(growth <= GrowthTarget),
               million ? "" : " (without 1,000,000: run with --with_million)");
    }
    if (ratioAtTarget >= 0.0)
        Report("rebuild over bare CGAL at %d, median of the pairs: %.2f (target %.1f) %s", RatioSize, ratioAtTarget, RebuildRatioTarget,
               Verdict(ratioAtTarget <= RebuildRatioTarget));
}

BENCHMARK(BM_BareCgal)->Arg(RatioSize)->Unit(benchmark::kMillisecond)->UseManualTime()->DisplayAggregatesOnly();
// (one rebuild a repetition: each is undone outside the timing)
BENCHMARK(BM_SurfaceRebuild)->Arg(RatioSize)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->DisplayAggregatesOnly();

// ---- the contour interval changed in the surface's settings ----------------------------------------------

std::vector<Pair> intervalRuns;

// The user's change of the interval, undone afterwards outside the timing; its milliseconds, with what is
// wrong with the contour lines after it in *fault. Broken, the change does nothing.
double IntervalChangeMilliseconds(const Site& s, double interval, std::string* fault)
{
    const bool broken = Broken("interval");
    const double start = ThreadMilliseconds();
    if (!broken) HostServices::UserSetParameter(s.surface, "pLevelDist", interval);
    const double ms = ThreadMilliseconds() - start;
    *fault = CheckContours(s, interval);
    if (fault->empty()) HostServices::UserUndo();
    return ms;
}

void BM_IntervalChange(benchmark::State& state)
{
    Site& s = TheSite(static_cast<int>(state.range(0)));
    std::string error;
    if (!Prepare(s, &error)) return Fail(state, error);
    const std::vector<Cdt::Point> points = CgalPoints(s);
    // About 100 levels over the site, two such intervals taking turns; a first pair warms up. Every change
    // is checked.
    const double intervals[2] = {(s.high - s.low) / 100.0, (s.high - s.low) / 90.0};
    std::string fault;
    CgalMilliseconds(points);
    IntervalChangeMilliseconds(s, intervals[0], &fault);
    if (!fault.empty()) return Fail(state, "the contour interval changed in the settings: " + fault);
    int turn = 0;
    for (auto _ : state) {
        Pair pair;
        pair.cgal = CgalMilliseconds(points);
        pair.rebuild = IntervalChangeMilliseconds(s, intervals[++turn % 2], &fault);
        if (pair.cgal < 0.0) fault = "CGAL left points out";
        if (!fault.empty()) return Fail(state, "the contour interval changed in the settings: " + fault);
        state.SetIterationTime(pair.rebuild / 1000.0);
        intervalRuns.push_back(pair);
    }
}

void ReportIntervalChange()
{
    if (intervalRuns.empty()) return;
    std::vector<double> ms, cgal, ratio;
    for (const Pair& p : intervalRuns) ms.push_back(p.rebuild), cgal.push_back(p.cgal), ratio.push_back(p.rebuild / p.cgal);
    const Spread t = SpreadOf(ms), c = SpreadOf(cgal), r = SpreadOf(ratio);
    Report("\nContour interval changed in the surface's settings at %d (the full update; paired with bare CGAL, processor time, "
           "min-median-max of %zu pairs)",
           RatioSize, intervalRuns.size());
    Report("change %.1f-%.1f-%.1f ms, CGAL %.1f-%.1f-%.1f ms, ratio %.2f-%.2f-%.2f (target %.1f) %s", t.min, t.median, t.max, c.min,
           c.median, c.max, r.min, r.median, r.max, RebuildRatioTarget, Verdict(r.median <= RebuildRatioTarget));
}

// The console table, then the medians of the repetitions (a single run's time without repetitions) and
// their ratios to CGAL's.
class RatioReporter : public CheckedReporter {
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
        CheckedReporter::ReportRuns(runs);
    }
    void ReportRatios() const
    {
        auto cgal = times_.find("BM_BareCgal");
        if (cgal == times_.end()) return;
        Report("\n%-24s %14s %12s %8s %8s %12s", (std::to_string(RatioSize) + " spot levels").c_str(), "median [ms]", "CGAL [ms]", "ratio",
               "target", "repetitions");
        for (const auto& [name, target] : {std::pair<const char*, double>{"BM_SurfaceRebuild", RebuildRatioTarget}}) {
            auto t = times_.find(name);
            if (t == times_.end()) continue;
            const double ratio = t->second.ms / cgal->second.ms;
            Report("%-24s %14.1f %12.1f %8.2f %8.1f %12lld %s", name + 3, t->second.ms, cgal->second.ms, ratio, target,
                   static_cast<long long>(t->second.repetitions), Verdict(ratio <= target));
        }
    }

private:
    struct Time {
        double ms = 0.0;
        int64_t repetitions = 0;
    };
    std::map<std::string, Time> times_;
};

// The command line with the defaults of this benchmark for what it leaves out: 7 repetitions, interleaved
// (the growth benchmark repeats within its own runs). --with_million is taken out and told.
std::vector<char*> WithDefaults(int argc, char** argv, bool* million)
{
    static std::string repetitions = "--benchmark_repetitions=7", interleaving = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--with_million") == 0)
            *million = true;
        else
            args.push_back(argv[i]);
    }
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
    bool million = false;
    std::vector<char*> args = WithDefaults(argc, argv, &million);
    // The sizes of the growth, each with its own paired runs (a size's project is made when its turn comes).
    for (const int n : {Scaled(10000, 200), RatioSize, Scaled(1000000, 20000)}) {
        if (n > RatioSize && !million) continue;
        benchmark::RegisterBenchmark("BM_RebuildGrowth", BM_RebuildGrowth)
            ->Arg(n)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(Rounds(n > RatioSize ? 3 : 7))
            ->Repetitions(1);
    }
    benchmark::RegisterBenchmark("BM_IntervalChange", BM_IntervalChange)
        ->Arg(RatioSize)
        ->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(Rounds(7))
        ->Repetitions(1);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.ReportRatios();
    ReportIntervalChange();
    ReportGrowth(million);
    HostServices::UnloadAddOn();
    return Finish();
}
