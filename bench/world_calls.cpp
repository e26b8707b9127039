// The host's side of the calls an import makes for each spot level, at survey scale (a project of 10,000
// spot levels, the heap kept warm as in a long-running host):
//   - reading a spot level's whole parameter list (ACAPI_Element_GetMemo of its 18 records, 28.8 KB, and
//     their release) against a bare copy of as many bytes, paired round by round;
//   - writing it back (ACAPI_Element_ChangeMemo of the list);
//   - running its parameter script ("RPAS", which writes the category name);
//   - attaching an observer.
// Each reports processor time per call; the read prints min, median and max of its ratio to the bare copy
// over the rounds at the end of the run, with "met" or "missed" against the target (within 2x).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "BenchSupport.hpp"
#include "HostApi.hpp"
#include "HostEmu.hpp"
#include "HostWorld.hpp"

namespace {

constexpr const char* kSpotLevel = "{BF672E24-97BF-4233-8241-9ED725B681B3}-{A25D7D0A-B97E-4654-ACF0-1ED8B6595A39}";
constexpr int kSpotLevels = 10000;
constexpr double kReadTarget = 2.0;  // a read within twice a bare copy of its bytes

double CpuNow()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// A project of spot levels with the library's parameters and category names to publish.
const std::vector<API_Guid>& SpotLevels()
{
    static std::vector<API_Guid> guids;
    if (!guids.empty()) return guids;
    HostEmu::SetStrict(true);
    HostEmu::Seed(7);
    std::string error;
    if (!HostWorld::LoadBuiltInLibrary(&error)) return guids;
    HostWorld::ResetProject();
    HostWorld::SetCategoryName(0, u"Survey");
    HostWorld::SetCategoryName(1, u"Checked survey");
    const Int32 libInd = HostWorld::FindLibPart(kSpotLevel);
    ACAPI_CallUndoableCommand("Spot levels", [&]() -> GSErrCode {
        API_Element elem;
        API_ElementMemo memo{};
        elem.header.typeID = API_ObjectID;
        ACAPI_Element_GetDefaults(&elem, &memo);
        ACAPI_DisposeElemMemoHdls(&memo);
        double a = 0, b = 0;
        Int32 n = 0;
        ACAPI_LibPart_GetParams(libInd, &a, &b, &n, &memo.params);
        elem.object.libInd = libInd;
        elem.header.layer = 1;
        for (int i = 0; i < kSpotLevels; ++i) {
            elem.object.pos = API_Coord{(i % 100) * 1.5, (i / 100) * 1.5};
            if (GSErrCode e = ACAPI_Element_Create(&elem, &memo)) return e;
            guids.push_back(elem.header.guid);
        }
        ACAPI_DisposeElemMemoHdls(&memo);
        return NoError;
    });
    return guids;
}

Int32 ParamIndex(API_AddParType** params, const char* name)
{
    const Int32 n = BMGetHandleSize(reinterpret_cast<GSHandle>(params)) / static_cast<Int32>(sizeof(API_AddParType));
    for (Int32 i = 0; i < n; ++i)
        if (std::strcmp((*params)[i].name, name) == 0) return i;
    return -1;
}

std::vector<double>& ReadRatios()
{
    static std::vector<double> ratios;
    return ratios;
}

// Rounds of reading every spot level's list, each paired with a bare copy of as many bytes.
void ReadWholeList(benchmark::State& state)
{
    const std::vector<API_Guid>& guids = SpotLevels();
    if (guids.empty()) {
        state.SkipWithError("no project");
        return;
    }
    API_ElementMemo probe{};
    ACAPI_Element_GetMemo(guids[0], &probe, APIMemoMask_AddPars);
    const size_t bytes = static_cast<size_t>(BMGetHandleSize(reinterpret_cast<GSHandle>(probe.params)));
    ACAPI_DisposeElemMemoHdls(&probe);
    // Source and target half a page apart, so that the copy never stalls on addresses that alias.
    constexpr size_t kPage = 4096;
    std::vector<char> buffer(2 * bytes + 3 * kPage, 1);
    char* source = buffer.data() + (kPage - reinterpret_cast<uintptr_t>(buffer.data()) % kPage);
    char* target = source + (bytes + kPage - 1) / kPage * kPage + kPage / 2;
    for (auto _ : state) {
        double t0 = CpuNow();
        for (const API_Guid& g : guids) {
            API_ElementMemo memo{};
            ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars);
            benchmark::DoNotOptimize(memo.params);
            ACAPI_DisposeElemMemoHdls(&memo);
        }
        const double read = CpuNow() - t0;
        t0 = CpuNow();
        for (size_t i = 0; i < guids.size(); ++i) {
            source[i % bytes] = static_cast<char>(i);
            std::memcpy(target, source, bytes);
            benchmark::DoNotOptimize(target);
            benchmark::ClobberMemory();
        }
        const double copy = CpuNow() - t0;
        ReadRatios().push_back(read / copy);
        state.SetIterationTime(read);
        state.counters["us_per_read"] = read * 1e6 / static_cast<double>(guids.size());
        state.counters["us_per_bare_copy"] = copy * 1e6 / static_cast<double>(guids.size());
    }
    state.counters["list_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(ReadWholeList)->Iterations(9)->UseManualTime()->Unit(benchmark::kMillisecond);

// Writing each list back with one level changed, in one undoable command per round.
void WriteWholeList(benchmark::State& state)
{
    const std::vector<API_Guid>& guids = SpotLevels();
    if (guids.empty()) {
        state.SkipWithError("no project");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        ++round;
        const double t0 = CpuNow();
        ACAPI_CallUndoableCommand("Write", [&]() -> GSErrCode {
            for (const API_Guid& g : guids) {
                API_ElementMemo memo{};
                if (GSErrCode e = ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars)) return e;
                const Int32 i = ParamIndex(memo.params, "nParent");
                if (i >= 0) (*memo.params)[i].value.real = round % 2;
                GSErrCode e = ACAPI_Element_ChangeMemo(g, APIMemoMask_AddPars, &memo);
                ACAPI_DisposeElemMemoHdls(&memo);
                if (e) return e;
            }
            return NoError;
        });
        const double seconds = CpuNow() - t0;
        state.SetIterationTime(seconds);
        state.counters["us_per_read_and_write"] = seconds * 1e6 / static_cast<double>(guids.size());
    }
    HostWorld::Undo();  // the next benchmark finds the lists as made
}
BENCHMARK(WriteWholeList)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// The parameter script of each spot level, its category switched between two published names each round
// so that every run writes the name.
void RunParameterScript(benchmark::State& state)
{
    const std::vector<API_Guid>& guids = SpotLevels();
    if (guids.empty()) {
        state.SkipWithError("no project");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        ++round;
        HostWorld::SetCategoryName(0, round % 2 ? u"Survey" : u"Survey (checked)");
        const double t0 = CpuNow();
        ACAPI_CallUndoableCommand("Scripts", [&]() -> GSErrCode {
            for (const API_Guid& g : guids) {
                API_Elem_Head head{};
                head.guid = g;
                if (GSErrCode e = ACAPI_Goodies(APIAny_RunGDLParScriptID, &head)) return e;
            }
            return NoError;
        });
        const double seconds = CpuNow() - t0;
        state.SetIterationTime(seconds);
        state.counters["us_per_call"] = seconds * 1e6 / static_cast<double>(guids.size());
    }
}
BENCHMARK(RunParameterScript)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void AttachObserver(benchmark::State& state)
{
    const std::vector<API_Guid>& guids = SpotLevels();
    if (guids.empty()) {
        state.SkipWithError("no project");
        return;
    }
    int round = 0;
    for (auto _ : state) {
        ++round;
        const double t0 = CpuNow();
        for (const API_Guid& g : guids) ACAPI_Element_AttachObserver(g, round);  // other flags: a change each time
        const double seconds = CpuNow() - t0;
        state.SetIterationTime(seconds);
        state.counters["us_per_call"] = seconds * 1e6 / static_cast<double>(guids.size());
    }
}
BENCHMARK(AttachObserver)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void PrintReadRatio()
{
    std::vector<double> r = ReadRatios();
    if (r.empty()) return;
    std::sort(r.begin(), r.end());
    const double median = r[r.size() / 2];
    std::printf("reading a whole parameter list / a bare copy of its bytes: min %.2f median %.2f max %.2f "
                "(target within %.1f: %s)\n",
                r.front(), median, r.back(), kReadTarget, median <= kReadTarget ? "met" : "missed");
}

}  // namespace

int main(int argc, char** argv)
{
    // The heap kept warm for both sides of the ratio.
    BenchSupport::KeepHeapWarm();
    if (!BenchSupport::RunBenchmarks(argc, argv)) return 1;
    PrintReadRatio();
    HostWorld::ResetProject();
    return 0;
}
