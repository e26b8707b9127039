// One drag of a spot level whose dependants are a chain (each spot level falls 1 % from the one before)
// or a wide fan (every spot level falls 1 % from the dragged one), of 1,000 and 10,000 dependent spot
// levels: the user's move, its notification batch and the change engine recomputing every dependant.
// The engine is linear when the time per updated spot level at 10,000 stays within 1.5 times that at
// 1,000; the ratio of each shape (medians of the repetitions) is printed after the run, beside the ratio
// of the host calls per updated spot level, which no other load on the machine disturbs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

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

// Seconds per updated spot level of each repetition, and host calls per updated spot level, by shape
// and count.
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

void Drag(benchmark::State& state, Shape shape)
{
    const int count = static_cast<int>(state.range(0));
    std::string error;
    if (!LoadSite(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const API_Guid root = BuildSite(shape, count);
    double seconds = 0.0;
    std::int64_t drags = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const GSErrCode err = HostServices::UserMove({root}, 1.0, 0.0);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++drags;
        if (err != NoError) state.SkipWithError("the drag was refused");
        // Back to where it was, outside the measurement, so every drag changes every dependant; the
        // undone drag leaves the redo list here too, not in the next drag.
        state.PauseTiming();
        HostServices::UserUndo();
        ACAPI_CallUndoableCommand("Forget the redo", [] { return NoError; });
        state.ResumeTiming();
    }
    const double mine = seconds / static_cast<double>(drags) / count;
    perElement[{shape, count}].push_back(mine);
    state.counters["us_per_element"] = mine * 1e6;

    // One more drag with the host's call log on, outside the measurement.
    HostEmu::ClearCallLog();
    HostEmu::SetCallLogging(true);
    HostServices::UserMove({root}, 1.0, 0.0);
    HostEmu::SetCallLogging(false);
    callsPerElement[{shape, count}] = static_cast<double>(HostEmu::CallLog().size()) / count;
    HostEmu::ClearCallLog();
    state.counters["calls_per_element"] = callsPerElement[{shape, count}];
    HostServices::UnloadAddOn();
    HostWorld::ResetProject();
}

void ChainDrag(benchmark::State& state) { Drag(state, Chain); }
void FanDrag(benchmark::State& state) { Drag(state, Fan); }

}  // namespace

BENCHMARK(ChainDrag)->Arg(1000)->Arg(10000)->Repetitions(5)->Unit(benchmark::kMillisecond);
BENCHMARK(FanDrag)->Arg(1000)->Arg(10000)->Repetitions(5)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The repetitions of both sizes take turns, so that a busy spell of the machine falls on both.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    argc = static_cast<int>(args.size());
    argv = args.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [shape, name] : {std::pair<int, const char*>{Chain, "chain"}, {Fan, "fan"}}) {
        const auto small = perElement.find({shape, 1000}), large = perElement.find({shape, 10000});
        if (small == perElement.end() || large == perElement.end()) continue;
        std::printf("%s: time per updated spot level at 10,000 / at 1,000 = %.3f (linear within 1.5); host calls per "
                    "updated spot level %.4f / %.4f\n",
                    name, Median(large->second) / Median(small->second), callsPerElement[{shape, 10000}],
                    callsPerElement[{shape, 1000}]);
    }
    return 0;
}
