// A project of 100,000 library-part objects: created with parameters and links in one undoable
// command, undone, redone, saved to the project file and opened again. Reports the time of each phase
// and the peak memory as counters.
//
// Unlinking many members: a surface-like element linked both ways with N others unlinks nine in ten of
// them in one command, which is then undone and redone, at N = 10,000 and 100,000. The links are
// indexed when the processor time per unlinked link at 100,000 stays within 2.5 times that at 10,000
// (printed with min, median and max over the repetitions at the end of the run): a search through the
// list makes it about ten times; what an index leaves is the cache misses of a tenfold project.
//
// Every run is checked: the project holds every element and link after the redo and after the project is
// opened again, none after the undo; the unlinking leaves one link in ten, and its undo brings every link
// back. A run that fails these fails the program.
//
// Steps that a check run breaks (TERVALON_BENCH_BREAK, see BenchSupport.hpp): "create" (no element is
// made), "unlink" (no link is removed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <vector>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

#include "BenchSupport.hpp"
#include "HostApi.hpp"
#include "HostEmu.hpp"
#include "HostWorld.hpp"

namespace {

using namespace BenchSupport;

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
                for (Int32 i = 0; i < count && !Broken("create"); ++i) {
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
            return Fail(state, std::to_string(count) + " objects: " + std::to_string(afterUndo) + " after the undo, " +
                                   std::to_string(afterRedo) + " after the redo, " + std::to_string(HostWorld::ElementCount()) + " with " +
                                   std::to_string(HostWorld::LinkCount()) + " links after the project was opened again");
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

// The time per unlinked link of each repetition, by N.
std::map<int, std::vector<double>>& UnlinkTimes()
{
    static std::map<int, std::vector<double>> times;
    return times;
}

// Processor time: on a machine shared with other work the wall time of a run waits for the others.
template <class F>
double CpuSeconds(F f)
{
    timespec t0{}, t1{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
    f();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
    return static_cast<double>(t1.tv_sec - t0.tv_sec) + 1e-9 * static_cast<double>(t1.tv_nsec - t0.tv_nsec);
}

void UnlinkMembers(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    HostEmu::SetStrict(true);
    HostEmu::Seed(7);
    std::string error;
    if (!HostWorld::LoadBuiltInLibrary(&error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    HostWorld::ResetProject();
    const Int32 libInd = HostWorld::FindLibPart(kSpotLevel);
    API_Guid hub{};
    std::vector<API_Guid> members;
    GSErrCode err = ACAPI_CallUndoableCommand("Members", [&]() -> GSErrCode {
        API_Element elem;
        API_ElementMemo memo{};
        elem.header.typeID = API_ObjectID;
        ACAPI_Element_GetDefaults(&elem, &memo);
        ACAPI_DisposeElemMemoHdls(&memo);
        elem.object.libInd = libInd;
        elem.header.layer = 1;
        for (int i = 0; i <= count; ++i) {
            elem.object.pos = API_Coord{(i % 1000) * 1.5, (i / 1000) * 1.5};
            if (GSErrCode e = ACAPI_Element_Create(&elem, nullptr)) return e;
            if (i == 0) hub = elem.header.guid;
            else members.push_back(elem.header.guid);
        }
        for (const API_Guid& m : members) {
            if (GSErrCode e = ACAPI_Element_Link(hub, m, 1)) return e;
            if (GSErrCode e = ACAPI_Element_Link(m, hub, 2)) return e;
        }
        return NoError;
    });
    if (err != NoError) {
        state.SkipWithError("the members were not made");
        return;
    }
    const int unlinked = count - count / 10;
    for (auto _ : state) {
        Int32 left = -1;
        const bool broken = Broken("unlink");
        const double seconds = CpuSeconds([&] {
            err = ACAPI_CallUndoableCommand("Unlink", [&]() -> GSErrCode {
                // In an order of their own, as a dependency walk finds them.
                for (int k = 0; k < count && !broken; ++k) {
                    const int i = static_cast<int>((static_cast<long long>(k) * 7919) % count);
                    if (i % 10 == 0) continue;
                    if (GSErrCode e = ACAPI_Element_Unlink(hub, members[i])) return e;
                    if (GSErrCode e = ACAPI_Element_Unlink(members[i], hub)) return e;
                }
                return NoError;
            });
            left = HostWorld::LinkCount();
            HostWorld::Undo();
            HostWorld::Redo();
            HostWorld::Undo();
        });
        if (err != NoError || left != 2 * (count - unlinked) || HostWorld::LinkCount() != 2 * count)
            return Fail(state, "unlinking " + std::to_string(unlinked) + " of " + std::to_string(count) + " members left " +
                                   std::to_string(left) + " links, " + std::to_string(HostWorld::LinkCount()) + " after its undo");
        UnlinkTimes()[count].push_back(seconds / unlinked);
    }
    state.counters["us_per_unlinked_link"] = UnlinkTimes()[count].back() * 1e6;
    HostWorld::ResetProject();
}

const int kSmall = Scaled(10000, 100), kLarge = Scaled(100000, 1000);

void ReportUnlinkGrowth()
{
    auto small = UnlinkTimes().find(kSmall), large = UnlinkTimes().find(kLarge);
    if (small == UnlinkTimes().end() || large == UnlinkTimes().end()) return;
    std::vector<double> a = small->second, b = large->second;
    const size_t n = std::min(a.size(), b.size());
    std::vector<double> ratios;
    for (size_t i = 0; i < n; ++i) ratios.push_back(b[i] / a[i]);
    if (ratios.empty()) return;
    const Spread r = SpreadOf(ratios);
    Report("unlinking 9 in 10 members (with undo and redo), time per link at %d / at %d: min %.2f median %.2f max %.2f (target "
           "within 2.5: %s)",
           kLarge, kSmall, r.min, r.median, r.max, Verdict(r.median <= 2.5));
}

}  // namespace

BENCHMARK(WorldBulk)->Arg(Scaled(100000, 1000))->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(UnlinkMembers)->Arg(kSmall)->Arg(kLarge)->Iterations(Rounds(5))->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!RunBenchmarks(argc, argv)) return 1;
    ReportUnlinkGrowth();
    return Finish();
}
