// A terrain surface made through the palette as a user makes one, at 10,000 and 100,000 spot levels: the
// site's boundary fill selected, "Create TervaSurface" pressed (every spot level on the story is proposed
// and selected), the proposal confirmed in the palette that opens. The path is linear when the time per
// spot level at 100,000 stays within 1.5 times that at 10,000.
//
// In each round the two sizes take turns, each in a new project with its site made first (not timed): one
// unmeasured surface made to warm the caches and to check the result (every spot level a member of the
// surface), then the measured ones, each undone outside the timing. Each pair of turns gives the ratio of
// the medians of their times per spot level. Printed: per size the min, median and max of the time and of
// the time per spot level, and the min, median and max of the ratios with "met" or "missed". Times are the
// processor time of this thread (the kernel's share included), which the load of a shared machine
// disturbs far less than the wall clock. A surface that leaves a spot level out fails the program. The
// heap is kept warm (freed memory stays with the process), as in the other benchmarks of the add-on.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "BenchSupport.hpp"
#include "HostServices.hpp"
#include "HostUI.hpp"
#include "HostWorld.hpp"
#include "core/LinkFlag.hpp"
#include "core/Tervalon.hpp"

namespace {

using namespace BenchSupport;

constexpr int kSmall = 10000, kLarge = 100000;
constexpr int kRounds = 5;
constexpr int kMeasuredPerTurn = 2;  // measured surfaces in a turn, after one unmeasured
constexpr double kTarget = 1.5;
constexpr short kMenu = 32503, kSurfacePaletteItem = 4;
constexpr short kSurfacePalette = 32470, kCreateItem = 1;
constexpr short kConfirmPalette = 32466, kConfirmItem = 2;

struct Site {
    API_Guid fill{};
    std::vector<API_Guid> spots;
};

// A new project with `n` survey-like spot levels (uniform over a square about 1.5 m apart, heights of a
// smooth landform) and a fill around them, and the surface palette open.
bool MakeSite(int n, Site* site, std::string* error)
{
    HostServices::NewProject(true);
    HostServices::DrainEventLoop();
    site->spots.clear();
    const Int32 spotLib = HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeSpotLevel]);
    std::mt19937_64 random(18);
    const double side = std::sqrt(static_cast<double>(n)) * 1.5;
    std::uniform_real_distribution<double> where(0.0, side);
    const GSErrCode err = ACAPI_CallUndoableCommand("Site", [&]() -> GSErrCode {
        API_Element e = NewObject(spotLib);
        for (int i = 0; i < n; ++i) {
            const double x = where(random), y = where(random);
            e.object.pos = {x, y};
            e.object.level = 10.0 * std::sin(x / 50.0) + 5.0 * std::cos(y / 37.0);
            if (GSErrCode err = ACAPI_Element_Create(&e, nullptr)) return err;
            site->spots.push_back(e.header.guid);
        }
        API_ElementMemo memo{};
        const GSErrCode made = CreateSquareFill(-1.0, side + 1.0, &site->fill, &memo);
        ACAPI_DisposeElemMemoHdls(&memo);
        return made;
    });
    HostServices::DrainEventLoop();
    if (err != NoError) {
        *error = "the site could not be made";
        return false;
    }
    if (HostUI::FindWindow(kSurfacePalette) == 0) HostServices::InvokeMenu(kMenu, kSurfacePaletteItem);
    HostServices::DrainEventLoop();
    if (HostUI::FindWindow(kSurfacePalette) == 0) {
        *error = "the surface palette does not open";
        return false;
    }
    return true;
}

// The user's path: the fill selected, "Create TervaSurface", the proposal confirmed. Its seconds.
double MakeSurface(const Site& site)
{
    const double start = ThreadSeconds();
    HostServices::UserSelect({site.fill});
    HostUI::Click(kSurfacePalette, kCreateItem);
    HostServices::DrainEventLoop();
    if (HostUI::FindWindow(kConfirmPalette) != 0) {
        HostUI::Click(kConfirmPalette, kConfirmItem);
        HostServices::DrainEventLoop();
    }
    return ThreadSeconds() - start;
}

// What is wrong with the surface just made, empty when nothing: there must be one, with every spot level
// of the site as a member (all of them lie inside the fill).
std::string CheckSurface(const Site& site)
{
    GS::Array<API_Guid> objects;
    ACAPI_Element_GetElemList(API_ObjectID, &objects);
    std::vector<API_Guid> surfaces;
    for (const API_Guid& g : objects)
        if (addOn->IsSameLib(g, Tervalon::SubTypeSurface, true)) surfaces.push_back(g);
    if (surfaces.size() != 1) return std::to_string(surfaces.size()) + " surfaces were made instead of one";
    GS::Array<API_Guid> targets;
    ACAPI_Element_GetLinks(surfaces[0], &targets);
    std::unordered_set<API_Guid> member;
    for (const API_Guid& t : targets) {
        GSFlags flag = -1;
        if (ACAPI_Element_GetLinkFlags(surfaces[0], t, &flag) == NoError && flag == LinkSurfaceSpotLevel) member.insert(t);
    }
    std::size_t missing = 0;
    for (const API_Guid& s : site.spots)
        if (!member.count(s)) ++missing;
    if (missing > 0 || member.size() != site.spots.size())
        return std::to_string(member.size()) + " members, " + std::to_string(missing) + " of " + std::to_string(site.spots.size()) +
               " spot levels left out";
    return {};
}

// Seconds per spot level of the measured surfaces of one turn (an unmeasured one first, checked); a fault
// of the surface in *fault.
std::vector<double> Turn(int n, std::string* fault)
{
    Site site;
    std::vector<double> perPoint;
    if (!MakeSite(n, &site, fault)) return perPoint;
    for (int k = 0; k <= kMeasuredPerTurn; ++k) {
        const double seconds = MakeSurface(site);
        if (k == 0) *fault = CheckSurface(site);
        HostServices::UserUndo();
        if (!fault->empty()) return {};
        if (k > 0) perPoint.push_back(seconds / n);
    }
    return perPoint;
}

std::map<int, std::vector<double>> perPoint;  // by size, every measured surface
std::vector<double> ratios;                   // one per round
std::string failure;

void Round(benchmark::State& state)
{
    const bool smallFirst = state.range(0) % 2 == 1;
    for (auto _ : state) {
        std::vector<double> turns[2];
        for (int t = 0; t < 2; ++t) {
            const int n = (t == 0) == smallFirst ? kSmall : kLarge;
            std::string fault;
            turns[n == kLarge] = Turn(n, &fault);
            if (!fault.empty()) {
                failure = "at " + std::to_string(n) + " spot levels: " + fault;
                return state.SkipWithError(failure.c_str());
            }
        }
        double seconds = 0.0;
        for (double s : turns[0]) seconds += s * kSmall;
        for (double s : turns[1]) seconds += s * kLarge;
        state.SetIterationTime(seconds);
        ratios.push_back(Median(turns[1]) / Median(turns[0]));
        perPoint[kSmall].insert(perPoint[kSmall].end(), turns[0].begin(), turns[0].end());
        perPoint[kLarge].insert(perPoint[kLarge].end(), turns[1].begin(), turns[1].end());
        state.counters["us_per_point_10000"] = Median(turns[0]) * 1e6;
        state.counters["us_per_point_100000"] = Median(turns[1]) * 1e6;
        state.counters["ratio"] = ratios.back();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    KeepHeapWarm();
    std::string error;
    if (!LoadAddOnWithExtension("/tmp/tervalon_bench_palette_prefs.json", &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (int round = 1; round <= kRounds; ++round)
        RegisterManuallyTimed("PalettePath/round:" + std::to_string(round), Round, 1)->Arg(round);
    if (!RunBenchmarks(argc, argv)) return 1;
    HostServices::UnloadAddOn();
    if (!failure.empty()) {
        std::printf("FAILED %s\n", failure.c_str());
        return 1;
    }
    if (ratios.empty()) return 0;
    std::printf("\nSurface through the palette (fill selected, create, confirm; processor time; min-median-max of %zu rounds)\n", ratios.size());
    std::printf("%10s %28s %28s\n", "points", "whole path [ms]", "per point [us]");
    for (const int n : {kSmall, kLarge}) {
        std::vector<double> ms;
        for (double s : perPoint[n]) ms.push_back(s * n * 1e3);
        const Spread t = SpreadOf(ms), u = SpreadOf(perPoint[n]);
        std::printf("%10d %8.1f %9.1f %9.1f %8.2f %9.2f %9.2f\n", n, t.min, t.median, t.max, u.min * 1e6, u.median * 1e6, u.max * 1e6);
    }
    const Spread r = SpreadOf(ratios);
    std::printf("time per point at 100,000 over 10,000, paired: %.2f-%.2f-%.2f (target %.1f) %s\n", r.min, r.median, r.max, kTarget,
                Verdict(r.median <= kTarget));
    return 0;
}
