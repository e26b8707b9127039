// A project of 100,000 library-part objects: created with parameters and links in one undoable
// command, undone, redone, saved to the project file and opened again. Reports the time of each phase
// and the peak memory as counters.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "HostApi.hpp"
#include "HostEmu.hpp"
#include "HostWorld.hpp"

namespace {

constexpr const char* kSpotLevel = "{BF672E24-97BF-4233-8241-9ED725B681B3}-{A25D7D0A-B97E-4654-ACF0-1ED8B6595A39}";

double PeakRssMiB()
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0.0;
}

Int32 ParamIndex(API_AddParType** params, const char* name)
{
    Int32 n = BMGetHandleSize(reinterpret_cast<GSHandle>(params)) / static_cast<Int32>(sizeof(API_AddParType));
    for (Int32 i = 0; i < n; ++i)
        if (std::strcmp((*params)[i].name, name) == 0) return i;
    return -1;
}

template <class F>
double Seconds(F f)
{
    auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void WorldBulk(benchmark::State& state)
{
    const Int32 count = static_cast<Int32>(state.range(0));
    HostEmu::SetStrict(true);
    HostEmu::Seed(7);
    std::string error;
    if (!HostWorld::LoadBuiltInLibrary(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const std::string path = "/tmp/tervalon_world_bulk.json";
    for (auto _ : state) {
        HostWorld::ResetProject();
        Int32 libInd = HostWorld::FindLibPart(kSpotLevel);
        double create = Seconds([&] {
            GSErrCode err = ACAPI_CallUndoableCommand("Create Spot Levels", [&]() -> GSErrCode {
                API_Element elem;
                API_ElementMemo memo{};
                elem.header.typeID = API_ObjectID;
                ACAPI_Element_GetDefaults(&elem, &memo);
                ACAPI_DisposeElemMemoHdls(&memo);
                double a, b;
                Int32 n;
                ACAPI_LibPart_GetParams(libInd, &a, &b, &n, &memo.params);
                Int32 iId = ParamIndex(memo.params, "spot_ID");
                Int32 iXYZ = ParamIndex(memo.params, "ParentXYZ");
                Int32 iParents = ParamIndex(memo.params, "nParent");
                elem.object.libInd = libInd;
                elem.header.layer = 1;
                API_Guid prev = APINULLGuid;
                for (Int32 i = 0; i < count; ++i) {
                    elem.object.pos = API_Coord{(i % 1000) * 1.5, (i / 1000) * 1.5};
                    elem.object.level = (i % 97) * 0.01;
                    std::u16string id = GS::UniString::Printf("S%d", i).Std();
                    std::memset((*memo.params)[iId].value.uStr, 0, sizeof((*memo.params)[iId].value.uStr));
                    std::copy(id.begin(), id.end(), (*memo.params)[iId].value.uStr);
                    double* xyz = reinterpret_cast<double*>(*(*memo.params)[iXYZ].value.array);
                    for (int k = 0; k < 6; ++k) xyz[k] = i + k * 0.25;
                    (*memo.params)[iParents].value.real = IsNullGuid(prev) ? 0 : 1;
                    if (GSErrCode e = ACAPI_Element_Create(&elem, &memo)) return e;
                    if (!IsNullGuid(prev)) {
                        if (GSErrCode e = ACAPI_Element_Link(elem.header.guid, prev, 0)) return e;
                        if (GSErrCode e = ACAPI_Element_Link(prev, elem.header.guid, 1)) return e;
                    }
                    prev = elem.header.guid;
                }
                ACAPI_DisposeElemMemoHdls(&memo);
                return NoError;
            });
            if (err != NoError) state.SkipWithError("create failed");
        });
        double undo = Seconds([&] { HostWorld::Undo(); });
        Int32 afterUndo = HostWorld::ElementCount();
        double redo = Seconds([&] { HostWorld::Redo(); });
        Int32 afterRedo = HostWorld::ElementCount();
        std::string msg;
        double save = Seconds([&] {
            if (!HostEmu::SaveProjectFile(path, &msg)) state.SkipWithError(msg.c_str());
        });
        std::ifstream f(path, std::ios::binary | std::ios::ate);
        double fileMiB = static_cast<double>(f.tellg()) / (1024.0 * 1024.0);
        double open = Seconds([&] {
            if (!HostEmu::OpenProjectFile(path, &msg)) state.SkipWithError(msg.c_str());
        });
        if (afterUndo != 0 || afterRedo != count || HostWorld::ElementCount() != count ||
            HostWorld::LinkCount() != 2 * (count - 1))
            state.SkipWithError("unexpected element or link count");
        state.counters["create_s"] = create;
        state.counters["undo_s"] = undo;
        state.counters["redo_s"] = redo;
        state.counters["save_s"] = save;
        state.counters["open_s"] = open;
        state.counters["file_MiB"] = fileMiB;
        state.counters["peak_rss_MiB"] = PeakRssMiB();
        state.counters["elements"] = HostWorld::ElementCount();
        state.counters["links"] = HostWorld::LinkCount();
    }
    HostWorld::ResetProject();
    std::remove(path.c_str());
}

}  // namespace

BENCHMARK(WorldBulk)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_MAIN();
