// The host's side of the calls an import makes for each spot level, at survey scale (a project of 10,000
// spot levels):
//   - reading a spot level's whole parameter list (ACAPI_Element_GetMemo of its 18 records, 28.8 KB, and
//     their release) against a bare copy of as many bytes, paired round by round;
//   - writing it back (ACAPI_Element_ChangeMemo of the list);
//   - running its parameter script ("RPAS", which writes the category name);
//   - attaching an observer.
// Each reports processor time per call; the read prints min, median and max of its ratio to the bare copy
// over the rounds at the end of the run, with "met" or "missed" against the target (within 2x).
//
// Every round is checked: each read answers the whole list; each write is accepted and, read back after
// the round, holds the value written; each script run is accepted and leaves the category name published
// that round; each observer is attached. A round that fails these fails the program.
//
// Steps that a check run breaks (TERVALON_BENCH_BREAK, see BenchSupport.hpp): "read", "write", "script"
// and "observe" (the call is not made).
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

using namespace BenchSupport;

constexpr const char* kSpotLevel = "{BF672E24-97BF-4233-8241-9ED725B681B3}-{A25D7D0A-B97E-4654-ACF0-1ED8B6595A39}";
const int kSpotLevels = Scaled(10000, 100);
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

// How many of the elements' parameter lists hold a parameter `name` for which `holds` is true.
template <class Holds>
std::size_t Holding(const std::vector<API_Guid>& guids, const char* name, Holds holds)
{
    std::size_t count = 0;
    for (const API_Guid& g : guids) {
        API_ElementMemo memo{};
        if (ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars) == NoError) {
            const Int32 i = ParamIndex(memo.params, name);
            if (i >= 0 && holds((*memo.params)[i])) ++count;
        }
        ACAPI_DisposeElemMemoHdls(&memo);
    }
    return count;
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
        std::size_t whole = 0;  // reads that answered the whole list
        const bool broken = Broken("read");
        double t0 = CpuNow();
        for (const API_Guid& g : guids) {
            API_ElementMemo memo{};
            if (!broken && ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars) == NoError && memo.params != nullptr &&
                static_cast<size_t>(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.params))) == bytes)
                ++whole;
            benchmark::DoNotOptimize(memo.params);
            ACAPI_DisposeElemMemoHdls(&memo);
        }
        const double read = CpuNow() - t0;
        if (whole != guids.size())
            return Fail(state, "reading parameter lists: " + std::to_string(whole) + " of " + std::to_string(guids.size()) + " whole");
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
        const bool broken = Broken("write");
        const double t0 = CpuNow();
        const GSErrCode err = ACAPI_CallUndoableCommand("Write", [&]() -> GSErrCode {
            for (const API_Guid& g : guids) {
                API_ElementMemo memo{};
                if (GSErrCode e = ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars)) return e;
                const Int32 i = ParamIndex(memo.params, "nParent");
                if (i >= 0) (*memo.params)[i].value.real = round % 2;
                GSErrCode e = broken ? NoError : ACAPI_Element_ChangeMemo(g, APIMemoMask_AddPars, &memo);
                ACAPI_DisposeElemMemoHdls(&memo);
                if (e) return e;
            }
            return NoError;
        });
        const double seconds = CpuNow() - t0;
        const std::size_t written = Holding(guids, "nParent", [&](const API_AddParType& p) { return p.value.real == round % 2; });
        if (err != NoError || written != guids.size())
            return Fail(state, "writing parameter lists: " + std::to_string(written) + " of " + std::to_string(guids.size()) + " hold the value written");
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
        const std::u16string name = round % 2 ? u"Survey" : u"Survey (checked)";
        HostWorld::SetCategoryName(0, name);
        const bool broken = Broken("script");
        const double t0 = CpuNow();
        const GSErrCode err = ACAPI_CallUndoableCommand("Scripts", [&]() -> GSErrCode {
            for (const API_Guid& g : guids) {
                API_Elem_Head head{};
                head.guid = g;
                if (GSErrCode e = broken ? NoError : ACAPI_Goodies(APIAny_RunGDLParScriptID, &head)) return e;
            }
            return NoError;
        });
        const double seconds = CpuNow() - t0;
        const std::size_t named = Holding(guids, "categoryName", [&](const API_AddParType& p) { return std::u16string(p.value.uStr) == name; });
        if (err != NoError || named != guids.size())
            return Fail(state, "running parameter scripts: " + std::to_string(named) + " of " + std::to_string(guids.size()) +
                                   " hold the category name published");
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
        std::size_t attached = 0;
        const bool broken = Broken("observe");
        const double t0 = CpuNow();
        for (const API_Guid& g : guids)  // other flags: a change each time
            if (!broken && ACAPI_Element_AttachObserver(g, round) == NoError) ++attached;
        const double seconds = CpuNow() - t0;
        if (attached != guids.size())
            return Fail(state, "attaching observers: " + std::to_string(attached) + " of " + std::to_string(guids.size()) + " attached");
        state.SetIterationTime(seconds);
        state.counters["us_per_call"] = seconds * 1e6 / static_cast<double>(guids.size());
    }
}
BENCHMARK(AttachObserver)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void ReportReadRatio()
{
    if (ReadRatios().empty()) return;
    const Spread r = SpreadOf(ReadRatios());
    Report("reading a whole parameter list / a bare copy of its bytes: min %.2f median %.2f max %.2f (target within %.1f: %s)", r.min,
           r.median, r.max, kReadTarget, Verdict(r.median <= kReadTarget));
}

}  // namespace

int main(int argc, char** argv)
{
    if (!RunBenchmarks(argc, argv)) return 1;
    ReportReadRatio();
    HostWorld::ResetProject();
    return Finish();
}
