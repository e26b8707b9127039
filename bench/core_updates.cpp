// One drag of a spot level whose dependants are a chain (each spot level falls 1 % from the one before)
// or a wide fan (every spot level falls 1 % from the dragged one), of 1,000 and 10,000 dependent spot
// levels: the user's move, its notification batch and the change engine recomputing every dependant.
// The engine is linear when the time per updated spot level at 10,000 stays within 1.5 times that at
// 1,000.
//
// Each measured operation updates 10,000 spot levels: ten drags of the site of 1,000, one drag of the
// site of 10,000 (each drag is undone outside the measurement, so every drag changes every dependant,
// which the logged drag of each run checks). The runs of both sizes take turns, round after round, so
// that a busy spell of the machine falls on both; each run builds its site in a process of its own
// and takes the median of its operations. After the rounds the ratio of the medians of the runs is
// printed for each shape, beside the ratio of the host calls per updated spot level, which no other
// load on the machine disturbs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "HostApi.hpp"
#include "HostEmu.hpp"
#include "HostServices.hpp"
#include "HostUI.hpp"
#include "HostWorld.hpp"
#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "../tests/support/LinkedAddOn.hpp"


namespace {

enum Shape { Chain = 0, Fan = 1 };

constexpr int kSmall = 1000, kLarge = 10000;
constexpr int kUpdatedPerOperation = 10000;  // spot levels updated in one measured operation
constexpr int kRounds = 7;                   // runs of each shape and size
constexpr int kOperationsPerRun = 3;

// Seconds per updated spot level of each run (the median of its operations), and host calls per
// updated spot level, by shape and count.
std::map<std::pair<int, int>, std::vector<double>> perElement;
std::map<std::pair<int, int>, double> callsPerElement;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

bool LoadSite(std::string* error)
{
    HostServices::UnloadAddOn();
    HostUI::Reset();
    HostEmu::ResetProject();
    HostWorld::ResetProject();
    HostServices::ClearNotifications();
    HostEmu::ClearLog();
    HostEmu::SetStrict(true);
    HostEmu::Seed(7);
    if (!HostWorld::LoadBuiltInLibrary(error)) return false;
    if (!HostServices::LoadAddOnEntryPoints(TestSupport::LinkedEntryPoints(), TERVALON_ADDON_PATH, error)) return false;
    HostServices::NewProject();
    HostServices::DrainEventLoop();
    return true;
}

// The dragged spot level and `count` dependants, each falling 1 % radially from its parent.
API_Guid BuildSite(Shape shape, int count)
{
    API_Guid root{};
    const Int32 libInd = HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeSpotLevel]);
    ACAPI_CallUndoableCommand("Site", [&]() -> GSErrCode {
        API_Element e;
        e.header.typeID = API_ObjectID;
        ACAPI_Element_GetDefaults(&e, nullptr);
        e.header.layer = 1;
        e.object.libInd = libInd;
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
        }
        return NoError;
    });
    HostServices::DrainEventLoop();
    return root;
}

// Back to where it was, so that the next drag changes every dependant again; the undone drag leaves
// the redo list here too, not in the next drag.
void Undo()
{
    HostServices::UserUndo();
    ACAPI_CallUndoableCommand("Forget the redo", [] { return NoError; });
}

// What one run measured, from the process that ran it.
struct RunResult {
    char error[120] = {};
    double callsPerElement = 0.0;
    double operationSeconds[kOperationsPerRun] = {};
};

// Builds the site and measures its operations (see the file comment).
RunResult Measure(Shape shape, int count)
{
    RunResult result;
    auto fail = [&result](const std::string& why) {
        std::snprintf(result.error, sizeof result.error, "%s", why.c_str());
        return result;
    };
    std::string error;
    if (!LoadSite(&error)) return fail(error);
    const API_Guid root = BuildSite(shape, count);

    // One drag with the host's call log on: its host calls, and one elevation of every dependant.
    HostEmu::ClearCallLog();
    HostEmu::SetCallLogging(true);
    const GSErrCode logged = HostServices::UserMove({root}, 1.0, 0.0);
    HostEmu::SetCallLogging(false);
    const std::vector<std::string>& log = HostEmu::CallLog();
    const auto elevations = std::count(log.begin(), log.end(), std::string("ACAPI_Element_Edit ELEV"));
    result.callsPerElement = static_cast<double>(log.size()) / count;
    HostEmu::ClearCallLog();
    Undo();
    if (logged != NoError || elevations != count) return fail("the drag did not update every dependant");

    const int drags = kUpdatedPerOperation / count;
    for (double& seconds : result.operationSeconds)
        for (int d = 0; d < drags; ++d) {
            const auto start = std::chrono::steady_clock::now();
            const GSErrCode err = HostServices::UserMove({root}, 1.0, 0.0);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            Undo();
            if (err != NoError) return fail("the drag was refused");
        }
    return result;
}

// Each run in a process of its own, forked from this one, so that no run works in the heap an earlier
// run of the other size left behind.
void Drag(benchmark::State& state, Shape shape, int count)
{
    int channel[2];
    if (pipe(channel) != 0) {
        state.SkipWithError("no pipe");
        return;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const RunResult result = Measure(shape, count);
        const bool written = write(channel[1], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
        _exit(written ? 0 : 1);
    }
    close(channel[1]);
    RunResult result;
    std::size_t got = 0;
    while (child > 0 && got < sizeof result) {
        const ssize_t n = read(channel[0], reinterpret_cast<char*>(&result) + got, sizeof result - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(channel[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    if (child < 0 || got != sizeof result || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        state.SkipWithError("the run did not finish");
        return;
    }
    if (result.error[0] != 0) {
        state.SkipWithError(result.error);
        return;
    }

    std::vector<double> operations;
    for (auto _ : state) {
        const double seconds = result.operationSeconds[operations.size()];
        state.SetIterationTime(seconds);
        operations.push_back(seconds / kUpdatedPerOperation);
    }
    const double mine = Median(operations);
    perElement[{shape, count}].push_back(mine);
    callsPerElement[{shape, count}] = result.callsPerElement;
    state.counters["us_per_element"] = mine * 1e6;
    state.counters["calls_per_element"] = result.callsPerElement;
}

}  // namespace

int main(int argc, char** argv)
{
    // Round after round, each shape at both sizes in turn.
    for (int round = 1; round <= kRounds; ++round)
        for (const auto& [shape, name] : {std::pair<Shape, const char*>{Chain, "ChainDrag"}, {Fan, "FanDrag"}})
            for (const int count : {kSmall, kLarge})
                benchmark::RegisterBenchmark((std::string(name) + "/" + std::to_string(count) + "/round:" + std::to_string(round)).c_str(),
                                             [shape = shape, count](benchmark::State& state) { Drag(state, shape, count); })
                    ->Iterations(kOperationsPerRun)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [shape, name] : {std::pair<int, const char*>{Chain, "chain"}, {Fan, "fan"}}) {
        const auto small = perElement.find({shape, kSmall}), large = perElement.find({shape, kLarge});
        if (small == perElement.end() || large == perElement.end()) continue;
        std::printf("%s: time per updated spot level at 10,000 / at 1,000 = %.3f (linear within 1.5; medians of %zu and "
                    "%zu runs); host calls per updated spot level %.4f / %.4f\n",
                    name, Median(large->second) / Median(small->second), large->second.size(), small->second.size(),
                    callsPerElement[{shape, kLarge}], callsPerElement[{shape, kSmall}]);
    }
    return 0;
}
