// What the benchmarks of the add-on share: the heap kept warm, the clocks they time with, the min, median
// and max of their runs, the summary lines printed after the run, the add-on loaded into the emulated
// host, the elements their sites are made of, and sites standing in processes of their own that take
// turns with each other.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "HostApi.hpp"
#include "HostEmu.hpp"
#include "HostServices.hpp"
#include "HostUI.hpp"
#include "HostWorld.hpp"
#include "../../tests/support/LinkedAddOn.hpp"

namespace BenchSupport {

// ---- the heap and the clocks ---------------------------------------------------------------------------

// The heap kept warm: freed memory stays with the process instead of going back to the system, as in a
// long-running host, so that a large run does not pay for fresh pages that a small one reuses.
inline void KeepHeapWarm()
{
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

// Processor time of this thread (the kernel's share included, its page faults among them), which the load
// of a shared machine disturbs far less than the wall clock.
inline double ThreadSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The same in milliseconds.
inline double ThreadMilliseconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) * 1e-6;
}

// The wall-clock seconds `f` takes.
template <class F>
double WallSeconds(F f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// ---- the runs and the summary --------------------------------------------------------------------------

struct Spread {
    double min = 0.0, median = 0.0, max = 0.0;
};

// The least, the median (of an even count, the mean of the two in the middle) and the largest value;
// zeros when there are none.
inline Spread SpreadOf(std::vector<double> values)
{
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const std::size_t m = values.size();
    return Spread{values.front(), m % 2 == 1 ? values[m / 2] : (values[m / 2 - 1] + values[m / 2]) / 2.0, values.back()};
}

inline double Median(const std::vector<double>& values) { return SpreadOf(values).median; }

// How a figure stands against its target.
inline const char* Verdict(bool met) { return met ? "met" : "missed"; }

// The lines printed at the end of the run.
inline std::vector<std::string>& Summary()
{
    static std::vector<std::string> lines;
    return lines;
}

// One line of the summary, formatted as printf formats it.
template <class... A>
void Report(const char* format, A... args)
{
    char line[500];
    std::snprintf(line, sizeof line, format, args...);
    Summary().push_back(line);
}

inline void PrintSummary()
{
    for (const std::string& line : Summary()) std::printf("%s\n", line.c_str());
}

// ---- the benchmark library -----------------------------------------------------------------------------

// A benchmark of `iterations` iterations that time themselves (SetIterationTime), shown in milliseconds.
template <class F>
benchmark::internal::Benchmark* RegisterManuallyTimed(const std::string& name, F fn, int iterations)
{
    return benchmark::RegisterBenchmark(name.c_str(), fn)->Iterations(iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// Runs the benchmarks the command line picks; false when it holds an argument the library does not know.
inline bool RunBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}

// ---- the add-on in the emulated host -------------------------------------------------------------------

// The add-on, through its linked entry points, loaded afresh into a new project of a strict host (every
// call the add-on makes is checked), with everything a run before left behind dropped.
inline bool LoadAddOnStrict(std::string* error)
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

// The add-on loaded as a user's host loads it, with its preferences in `preferences`: from where the build
// puts it, with its extension beside it as an installation has it (the extension names the categories
// new elements are filed in). No project is opened.
inline bool LoadAddOnWithExtension(const char* preferences, std::string* error)
{
    HostEmu::SetStrict(false);
    HostEmu::Seed(7);
    HostServices::SetPreferencesFile(preferences);
    if (!HostWorld::LoadBuiltInLibrary(error)) return false;
    if (!HostServices::LoadAddOnEntryPoints(TestSupport::LinkedEntryPoints(), TERVALON_ADDON_PATH, error)) return false;
    if (!HostServices::IsGdxStandInLoaded()) {
        *error = "the add-on's extension is not beside it";
        return false;
    }
    return true;
}

// An object of the library part `libInd` with the host's defaults, on the first layer.
inline API_Element NewObject(Int32 libInd)
{
    API_Element e;
    e.header.typeID = API_ObjectID;
    ACAPI_Element_GetDefaults(&e, nullptr);
    e.header.layer = 1;
    e.object.libInd = libInd;
    return e;
}

// A square fill from (lo, lo) to (hi, hi) on the first layer, made inside the caller's undoable command.
// Its boundary stays in `memo` (empty before), for a surface made on the fill; the caller disposes of it.
inline GSErrCode CreateSquareFill(double lo, double hi, API_Guid* fill, API_ElementMemo* memo)
{
    API_Element f;
    f.header.typeID = API_HatchID;
    ACAPI_Element_GetDefaults(&f, nullptr);
    f.header.layer = 1;
    f.hatch.poly.nCoords = 5;
    f.hatch.poly.nSubPolys = 1;
    memo->coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(6 * sizeof(API_Coord)));
    const API_Coord c[6] = {{0, 0}, {lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}, {lo, lo}};
    for (int i = 0; i < 6; ++i) (*memo->coords)[i] = c[i];
    memo->pends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32)));
    (*memo->pends)[0] = 0;
    (*memo->pends)[1] = 5;
    const GSErrCode err = ACAPI_Element_Create(&f, memo);
    *fill = f.header.guid;
    return err;
}

// ---- a site in a process of its own --------------------------------------------------------------------
//
// Two sites of different sizes stand in two processes forked from the benchmark's, so that neither works
// in a heap the other left behind, and take turns: for each command byte the benchmark writes, a site does
// one operation to warm its caches up again and then the measured ones, and answers their seconds. A busy
// spell of the machine then falls on both sizes alike.

// What a site process reports once its site stands: what went wrong, empty when nothing. A benchmark that
// reports more derives its own.
struct SiteReady {
    char error[120] = {};

    void SetError(const std::string& text) { std::snprintf(error, sizeof error, "%s", text.c_str()); }
};

// Moves all `size` bytes through `io` (read or write), which may move fewer at a time.
template <class Io, class Byte>
bool Whole(Io io, int fd, Byte* bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = io(fd, bytes, size);
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}
inline bool WriteAll(int fd, const void* data, std::size_t size) { return Whole(write, fd, static_cast<const char*>(data), size); }
inline bool ReadAll(int fd, void* data, std::size_t size) { return Whole(read, fd, static_cast<char*>(data), size); }

// The site process's side, once its site stands or failed: reports `ready` (and ends when it holds an
// error), then for each byte it reads does one turn of `Measured` + 1 operations and answers the seconds
// of all but the first, until its command pipe closes. `operation` returns the seconds of one operation,
// negative when it failed.
template <int Measured, class Ready, class Operation>
[[noreturn]] void ServeTurns(const Ready& ready, int commands, int answers, Operation operation)
{
    if (!WriteAll(answers, &ready, sizeof ready) || ready.error[0] != 0) _exit(1);
    char command = 0;
    while (ReadAll(commands, &command, 1)) {
        double turn[Measured + 1] = {};
        for (double& seconds : turn) seconds = operation();
        if (!WriteAll(answers, turn + 1, sizeof turn - sizeof turn[0])) _exit(1);
    }
    _exit(0);
}

// The benchmark's side of one site process.
template <int Measured, class Ready = SiteReady>
class SiteProcess {
public:
    Ready ready;

    SiteProcess() = default;
    SiteProcess(const SiteProcess&) = delete;
    SiteProcess& operator=(const SiteProcess&) = delete;

    // Forks the site process, which runs `site(commands, answers)` (ServeTurns at its end), and waits for
    // its Ready; false when it did not start or its site failed.
    template <class Site>
    bool Start(Site site)
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0) return false;
        if (pipe(fromChild) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return false;
        }
        pid_ = fork();
        if (pid_ == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            site(toChild[0], fromChild[1]);
            _exit(1);
        }
        close(toChild[0]);
        close(fromChild[1]);
        commands_ = toChild[1];
        answers_ = fromChild[0];
        return pid_ > 0 && ReadAll(answers_, &ready, sizeof ready) && ready.error[0] == 0;
    }

    // One turn: the seconds of its measured operations, each over the `units` one operation handles, in
    // *perUnit, and their sum added to *total; false when one failed.
    bool Turn(int units, std::vector<double>* perUnit, double* total)
    {
        const char command = 'g';
        double seconds[Measured];
        if (!WriteAll(commands_, &command, 1) || !ReadAll(answers_, seconds, sizeof seconds)) return false;
        for (const double s : seconds) {
            if (s < 0.0) return false;
            perUnit->push_back(s / units);
            *total += s;
        }
        return true;
    }

    ~SiteProcess()
    {
        if (commands_ >= 0) close(commands_);
        if (answers_ >= 0) close(answers_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }

private:
    pid_t pid_ = -1;
    int commands_ = -1, answers_ = -1;
};

// What kept the small and the large site from starting: the error either reported, or that a process did
// not start.
template <int Measured, class Ready>
const char* StartError(const SiteProcess<Measured, Ready>& small, const SiteProcess<Measured, Ready>& large)
{
    return small.ready.error[0] != 0 ? small.ready.error : large.ready.error[0] != 0 ? large.ready.error : "a site process did not start";
}

// The turns of one round of a small and a large site: the times per unit of every measured operation of
// each size, and the ratio of each pair of turns next to each other (of the medians of their operations).
struct PairedTurns {
    std::vector<double> small, large, ratios;

    void Add(const std::vector<double>& smallTurn, const std::vector<double>& largeTurn)
    {
        ratios.push_back(Median(largeTurn) / Median(smallTurn));
        small.insert(small.end(), smallTurn.begin(), smallTurn.end());
        large.insert(large.end(), largeTurn.begin(), largeTurn.end());
    }

    // The round's runs kept with those of the rounds before.
    void KeepIn(std::vector<double>* allSmall, std::vector<double>* allLarge, std::vector<double>* allRatios) const
    {
        allSmall->insert(allSmall->end(), small.begin(), small.end());
        allLarge->insert(allLarge->end(), large.begin(), large.end());
        allRatios->insert(allRatios->end(), ratios.begin(), ratios.end());
    }

    // The round's medians as the benchmark's counters: the time per unit of each size (times `scale`) and
    // the ratio.
    void Count(benchmark::State& state, const char* smallCounter, const char* largeCounter, double scale) const
    {
        state.counters[smallCounter] = Median(small) * scale;
        state.counters[largeCounter] = Median(large) * scale;
        state.counters["ratio"] = Median(ratios);
    }
};

// One round: a pair of turns for each iteration of `state` (which size goes first alternates), the
// measured seconds of both its time. False, with the benchmark skipped with `failure`, when a turn failed.
template <int Measured, class Ready>
bool TakeTurns(benchmark::State& state, SiteProcess<Measured, Ready>& small, SiteProcess<Measured, Ready>& large, int units,
               const char* failure, PairedTurns* round)
{
    bool smallFirst = true;
    for (auto _ : state) {
        double seconds = 0.0;
        std::vector<double> smallTurn, largeTurn;
        const bool done = smallFirst ? small.Turn(units, &smallTurn, &seconds) && large.Turn(units, &largeTurn, &seconds)
                                     : large.Turn(units, &largeTurn, &seconds) && small.Turn(units, &smallTurn, &seconds);
        if (!done) {
            state.SkipWithError(failure);
            return false;
        }
        state.SetIterationTime(seconds);
        smallFirst = !smallFirst;
        round->Add(smallTurn, largeTurn);
    }
    return true;
}

}  // namespace BenchSupport
