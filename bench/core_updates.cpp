// One drag of a spot level whose dependants are a chain (each spot level falls 1 % from the one before)
// or a wide fan (every spot level falls 1 % from the dragged one), of 1,000 and 10,000 dependent spot
// levels: the user's move, its notification batch and the change engine recomputing every dependant.
// The engine is linear when the time per updated spot level at 10,000 stays within 1.5 times that at
// 1,000.
//
// Each measured operation updates 10,000 spot levels: ten drags of the site of 1,000, one drag of the
// site of 10,000 (each drag is undone outside the measurement, so every drag changes every dependant,
// which a logged drag checks first). In each round the two sites stand in two processes of their own,
// forked from this one so that neither works in a heap the other left behind, and they take turns:
// in each turn a site does one operation to warm its caches up again and then the measured ones, so
// that a busy spell of the machine falls on both sizes alike. Each pair of turns next to each other
// gives one ratio of the time per updated spot level (of the medians of their operations); after the
// rounds the median of these ratios is printed for each shape, beside the ratio of the host calls per
// updated spot level, which no other load on the machine disturbs. Every drag is checked: it must be
// accepted and change the last dependant's level; one that does not fails the program.
//
// Steps that a check run breaks (TERVALON_BENCH_BREAK, see BenchSupport.hpp): "drag" (the drag does
// nothing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.hpp"
#include "HostApi.hpp"
#include "HostEmu.hpp"
#include "HostServices.hpp"
#include "HostWorld.hpp"
#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"

namespace {

using namespace BenchSupport;

enum Shape { Chain = 0, Fan = 1 };

const int kSmall = Scaled(1000, 10), kLarge = Scaled(10000, 100);
const int kUpdatedPerOperation = kLarge;     // spot levels updated in one measured operation
const int kRounds = Rounds(7);               // rounds of each shape
constexpr int kTurnsPerRound = 3;            // turns of each size in a round
constexpr int kMeasuredPerTurn = 2;          // measured operations in a turn, after one unmeasured

// Seconds per updated spot level of every measured operation, and host calls per updated spot level,
// by shape and count; the ratio of each pair of turns, by shape.
std::map<std::pair<int, int>, std::vector<double>> perElement;
std::map<std::pair<int, int>, double> callsPerElement;
std::map<int, std::vector<double>> turnRatios;

// The dragged spot level and `count` dependants, each falling 1 % radially from its parent; the last
// dependant in *last.
API_Guid BuildSite(Shape shape, int count, API_Guid* last)
{
    API_Guid root{};
    const Int32 libInd = HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeSpotLevel]);
    ACAPI_CallUndoableCommand("Site", [&]() -> GSErrCode {
        API_Element e = NewObject(libInd);
        e.object.level = 100.0;
        if (GSErrCode err = ACAPI_Element_Create(&e, nullptr)) return err;
        root = e.header.guid;
        API_Guid parent = root;
        ConnectionData record;
        record.connectionType = ConnectionData::ConnRadialGradient;
        record.gradient = 1.0;
        for (int i = 1; i <= count; ++i) {
            e.object.pos = API_Coord{(i % 100) * 2.0, (i / 100) * 2.0 + 1.0};
            e.object.level = 0.0;
            if (GSErrCode err = ACAPI_Element_Create(&e, nullptr)) return err;
            const API_Guid spot = e.header.guid;
            CDataStorage::SaveToElement(e.header, ConnectionData::UserDataVersion, record);
            ACAPI_Element_Link(spot, parent, LinkParent);
            ACAPI_Element_Link(parent, spot, LinkChild);
            if (shape == Chain) parent = spot;
            *last = spot;
        }
        return NoError;
    });
    HostServices::DrainEventLoop();
    return root;
}

// Back to where it was, so that the next drag changes every dependant again. The undone drag waits in
// the redo list until the next drag drops it, as it does for a user who undoes and drags again.
void Undo() { HostServices::UserUndo(); }

// ---- one site in a process of its own -----------------------------------------------------------

// What a site process reports once its site stands: also the host calls per updated spot level of its
// logged drag.
struct Ready : SiteReady {
    double callsPerElement = 0.0;
};

using Site = SiteProcess<kMeasuredPerTurn, Ready>;

// The site process: builds the site, checks one logged drag, reports Ready, then takes its turns (an
// operation's seconds negative for a refused drag) until its command pipe closes.
[[noreturn]] void SiteMain(Shape shape, int count, int commands, int answers)
{
    Ready ready;
    std::string error;
    API_Guid root{}, last{};
    if (LoadAddOnStrict(&error)) {
        root = BuildSite(shape, count, &last);
        HostEmu::ClearCallLog();
        HostEmu::SetCallLogging(true);
        const GSErrCode logged = HostServices::UserMove({root}, 1.0, 0.0);
        HostEmu::SetCallLogging(false);
        const std::vector<std::string>& log = HostEmu::CallLog();
        const auto elevations = std::count(log.begin(), log.end(), std::string("ACAPI_Element_Edit ELEV"));
        ready.callsPerElement = static_cast<double>(log.size()) / count;
        HostEmu::ClearCallLog();
        Undo();
        if (logged != NoError || elevations != count) error = "the drag did not update every dependant";
    }
    ready.SetError(error);
    // The level of the last dependant, as stored.
    auto lastLevel = [&] {
        API_Element e{};
        e.header.guid = last;
        return ACAPI_Element_Get(&e) == NoError ? e.object.level : std::nan("");
    };
    ServeTurns<kMeasuredPerTurn>(ready, commands, answers, [&] {
        double seconds = 0.0;
        for (int d = 0; d < kUpdatedPerOperation / count; ++d) {
            GSErrCode err = NoError;
            const double before = lastLevel();
            const std::size_t steps = HostWorld::UndoStepNames().size();
            const bool broken = Broken("drag");
            seconds += WallSeconds([&] {
                if (!broken) err = HostServices::UserMove({root}, 1.0, 0.0);
            });
            const double after = lastLevel();
            // Only a drag's own step is undone: a drag that left none must not undo the site.
            const bool stepped = HostWorld::UndoStepNames().size() > steps;
            if (stepped) Undo();
            if (err != NoError || !stepped || !(std::isfinite(before) && std::isfinite(after) && after != before)) seconds = -1.0e9;
        }
        return seconds;
    });
}

// One round of a shape: both sites, taking turns (which size goes first alternates).
void Round(benchmark::State& state, Shape shape)
{
    Site small, large;
    if (!small.Start([&](int commands, int answers) { SiteMain(shape, kSmall, commands, answers); }) ||
        !large.Start([&](int commands, int answers) { SiteMain(shape, kLarge, commands, answers); })) {
        state.SkipWithError(StartError(small, large));
        return;
    }
    PairedTurns turns;
    if (!TakeTurns(state, small, large, kUpdatedPerOperation, "a drag was refused or changed no dependant", &turns)) return;
    turns.KeepIn(&perElement[{shape, kSmall}], &perElement[{shape, kLarge}], &turnRatios[shape]);
    callsPerElement[{shape, kSmall}] = small.ready.callsPerElement;
    callsPerElement[{shape, kLarge}] = large.ready.callsPerElement;
    turns.Count(state, "us_per_element_1000", "us_per_element_10000", 1e6);
}

}  // namespace

int main(int argc, char** argv)
{
    // Round after round, each shape in turn.
    for (int round = 1; round <= kRounds; ++round)
        for (const auto& [shape, name] : {std::pair<Shape, const char*>{Chain, "ChainDrag"}, {Fan, "FanDrag"}})
            RegisterManuallyTimed(std::string(name) + "/round:" + std::to_string(round),
                                  [shape = shape](benchmark::State& state) { Round(state, shape); }, kTurnsPerRound);
    if (!RunBenchmarks(argc, argv)) return 1;
    for (const auto& [shape, name] : {std::pair<int, const char*>{Chain, "chain"}, {Fan, "fan"}}) {
        const auto ratios = turnRatios.find(shape);
        if (ratios == turnRatios.end() || ratios->second.empty()) continue;
        const double ratio = Median(ratios->second);
        Report("%s: time per updated spot level at %d / at %d = %.3f (linear within 1.5: %s; median of %zu pairs of turns; %.2f / "
               "%.2f us); host calls per updated spot level %.4f / %.4f",
               name, kLarge, kSmall, ratio, Verdict(ratio <= 1.5), ratios->second.size(), Median(perElement[{shape, kLarge}]) * 1e6,
               Median(perElement[{shape, kSmall}]) * 1e6, callsPerElement[{shape, kLarge}], callsPerElement[{shape, kSmall}]);
    }
    return Finish();
}
