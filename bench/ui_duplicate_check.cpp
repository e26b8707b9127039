// The duplicate check over every spot level of a site whose survey was imported twice: 10,000 and
// 100,000 spot levels, each surveyed point standing twice, so that every element of the second import
// repeats one of the first (the case that made the check take minutes). The search is close to linear
// when the time per spot level at 100,000 stays within 1.5 times that at 10,000.
//
// Each measured operation searches 100,000 spot levels: ten searches of the site of 10,000, one search
// of the site of 100,000, with the duplicate-check palette open as the user has it (its status line
// follows the search). In each round the two sites stand in two processes of their own, forked from
// this one so that neither works in a heap the other left behind, and they take turns: in each turn a
// site does one operation to warm its caches up again and then the measured ones, so that a busy spell
// of the machine falls on both sizes alike. Each pair of turns next to each other gives one ratio of the
// time per spot level (of the medians of their operations). Printed after the rounds: per size the min,
// median and max of the time per spot level, and the min, median and max of the ratios with "met" or
// "missed" against the target. Every search is checked: it must list exactly the elements of the
// second import, in their order; a search that does not fails the program.
//
// Steps that a check run breaks (TERVALON_BENCH_BREAK, see BenchSupport.hpp): "search" (the search finds
// nothing).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.hpp"
#include "HostApi.hpp"
#include "HostServices.hpp"
#include "HostUI.hpp"
#include "HostWorld.hpp"
#include "core/Tervalon.hpp"

namespace {

using namespace BenchSupport;

const int kSmall = Scaled(10000, 100), kLarge = Scaled(100000, 1000);
const int kSearchedPerOperation = kLarge;  // spot levels searched in one measured operation
const int kRounds = Rounds(3);
constexpr int kTurnsPerRound = 3;    // turns of each size in a round
constexpr int kMeasuredPerTurn = 2;  // measured operations in a turn, after one unmeasured
constexpr double kTarget = 1.5;      // time per spot level at 100,000 over that at 10,000

// Seconds per spot level of every measured operation, by size; the ratio of each pair of turns.
std::map<int, std::vector<double>> perSpotLevel;
std::vector<double> turnRatios;

// A survey of count / 2 points (uniform over a square about 1.5 m apart, heights from a smooth landform)
// imported twice: the spot levels of the first import, then those of the second in the same order. The
// guids of the second import, which the check must list.
bool BuildSite(int count, std::vector<API_Guid>* second, std::string* error)
{
    const int points = count / 2;
    std::mt19937_64 random(31);
    const double side = std::sqrt(static_cast<double>(points)) * 1.5;
    std::uniform_real_distribution<double> where(0.0, side);
    std::vector<API_Coord3D> survey;
    for (int i = 0; i < points; ++i) {
        const double x = where(random), y = where(random);
        survey.push_back(API_Coord3D{x, y, 10.0 * std::sin(x / 50.0) + 5.0 * std::cos(y / 37.0)});
    }
    const Int32 libInd = HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeSpotLevel]);
    const GSErrCode err = ACAPI_CallUndoableCommand("Import twice", [&]() -> GSErrCode {
        API_Element e = NewObject(libInd);
        for (int import = 0; import < 2; ++import)
            for (const API_Coord3D& p : survey) {
                e.object.pos = API_Coord{p.x, p.y};
                e.object.level = p.z;
                if (GSErrCode err = ACAPI_Element_Create(&e, nullptr)) return err;
                if (import == 1) second->push_back(e.header.guid);
            }
        return NoError;
    });
    HostServices::DrainEventLoop();
    if (err != NoError) *error = "the site could not be made";
    return err == NoError;
}

// One search over the whole floor plan; its seconds, negative when it did not list exactly `expected`.
// Broken, it finds nothing.
double Search(const std::vector<API_Guid>& expected)
{
    const GS::Array<int> none;
    GS::Array<Tervalon::Duplicate> found;
    const bool broken = Broken("search");
    const double seconds = WallSeconds([&] {
        if (!broken) addOn->FindDuplications(none, none, false, true, true, found);
    });
    if (found.GetSize() != expected.size()) return -1.0;
    for (GS::UIndex k = 0; k < found.GetSize(); ++k)
        if (!(found[k].guid == expected[k])) return -1.0;
    return seconds;
}

// ---- one site in a process of its own -----------------------------------------------------------

using Site = SiteProcess<kMeasuredPerTurn>;

// The site process: builds the site, opens the palette, checks one search, reports Ready, then takes its
// turns (an operation's seconds negative for a search whose result was wrong) until its command pipe
// closes.
[[noreturn]] void SiteMain(int count, int commands, int answers)
{
    SiteReady ready;
    std::string error;
    std::vector<API_Guid> second;
    if (LoadAddOnStrict(&error) && BuildSite(count, &second, &error)) {
        addOn->DuplicationCheck();
        if (HostUI::FindWindow(DuplicationPalette::ResourceId) == 0)
            error = "the duplicate-check palette did not open";
        else if (Search(second) < 0.0)
            error = "the search did not list exactly the second import";
    }
    ready.SetError(error);
    ServeTurns<kMeasuredPerTurn>(ready, commands, answers, [&] {
        double seconds = 0.0;
        for (int s = 0; s < kSearchedPerOperation / count; ++s) {
            const double one = Search(second);
            seconds = one < 0.0 || seconds < 0.0 ? -1.0 : seconds + one;
        }
        return seconds;
    });
}

// One round: both sites, taking turns (which size goes first alternates).
void Round(benchmark::State& state)
{
    Site small, large;
    if (!small.Start([](int commands, int answers) { SiteMain(kSmall, commands, answers); }) ||
        !large.Start([](int commands, int answers) { SiteMain(kLarge, commands, answers); }))
        return Fail(state, StartError(small, large));
    PairedTurns turns;
    if (!TakeTurns(state, small, large, kSearchedPerOperation, "a search did not list exactly the second import", &turns)) return;
    turns.KeepIn(&perSpotLevel[kSmall], &perSpotLevel[kLarge], &turnRatios);
    turns.Count(state, "us_per_spot_level_10000", "us_per_spot_level_100000", 1e6);
}

}  // namespace

int main(int argc, char** argv)
{
    for (int round = 1; round <= kRounds; ++round)
        RegisterManuallyTimed("DuplicateCheck/round:" + std::to_string(round), Round, kTurnsPerRound);
    if (!RunBenchmarks(argc, argv)) return 1;
    if (!turnRatios.empty()) {
        Report("\nDuplicate check of a survey imported twice (paired turns; min-median-max)");
        Report("%12s %8s %30s", "spot levels", "searches", "per spot level [us]");
        for (const auto& [n, times] : perSpotLevel) {
            const Spread t = SpreadOf(times);
            Report("%12d %8zu %9.2f %9.2f %9.2f", n, times.size(), t.min * 1e6, t.median * 1e6, t.max * 1e6);
        }
        const Spread r = SpreadOf(turnRatios);
        Report("time per spot level at %d / at %d: %.3f %.3f %.3f over %zu pairs of turns (target: median within %.1f) %s", kLarge,
               kSmall, r.min, r.median, r.max, turnRatios.size(), kTarget, Verdict(r.median <= kTarget));
    }
    return Finish();
}
