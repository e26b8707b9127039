// What the benchmarks of the add-on share: the clocks they time with and the peak memory, the min, median
// and max of their runs, the failures that fail the program and the summary lines printed when nothing
// failed, the steps a check run breaks on purpose, the sizes and rounds a quick run scales down, the add-on
// loaded into the emulated host, the elements their sites are made of, sites standing in processes of
// their own that take turns with each other, and steps timed the first time in a fresh process, paired
// round by round with a peer in a fresh process of its own.
//
// A benchmark is a check: a timed run whose result is wrong, or that did nothing, fails the program. It then
// prints "FAILED: <what>" for each such run and a last line that says it failed, no figure with "met" or
// "missed", and exits with 1.
//
// The environment of a run:
//   TERVALON_BENCH_BREAK=<step>[#<n>]  breaks a step on purpose (every run of it, or only its n-th run in
//                                      its process): the step then does nothing or fails, as each benchmark
//                                      names its steps, so that a run shows its checks catch it;
//   TERVALON_BENCH_SCALE=<d>           divides the benchmark's sizes by d (a quick run);
//   TERVALON_BENCH_ROUNDS=<n>          sets the number of rounds (or runs) of each measurement.
#pragma once

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "HostApi.hpp"
#include "HostEmu.hpp"
#include "HostServices.hpp"
#include "HostUI.hpp"
#include "HostWorld.hpp"
#include "../../tests/support/LinkedAddOn.hpp"

namespace BenchSupport {

// ---- the clocks and the memory --------------------------------------------------------------------------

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

// Processor time of the whole process, every thread of it (the kernel's share included), but the thread of
// the memory watch (PeakBytes), which measures and does none of the work.
inline double ProcessSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9 - HostEmu::MemoryWatchSeconds();
}

// The most memory this process has held at once so far, in bytes; 0 when unknown. It counts the
// process's own memory and that of mapped files (RssAnon + RssFile) and every page of the host's shared
// memory of large arrays once, mapped or not: VmHWM counts such a page once per mapping that maps it and not
// at all while none does (a large array the host keeps and nothing reads). Read from the host's memory
// watch, which the first call starts unless the process started it before (InFreshProcess does as it
// begins); a process forked from another starts its own count.
inline double PeakBytes() { return HostEmu::PeakMemoryBytes(); }

constexpr double GB = 1e9;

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
    char line[1000];
    std::snprintf(line, sizeof line, format, args...);
    Summary().push_back(line);
}

// What failed in this run: a timed run whose result was wrong, that did nothing, or that could not run.
inline std::vector<std::string>& Failures()
{
    static std::vector<std::string> failures;
    return failures;
}

// Records a failure (once, however often it is told).
inline void Fail(const std::string& what)
{
    std::vector<std::string>& f = Failures();
    if (std::find(f.begin(), f.end(), what) == f.end()) f.push_back(what);
}

inline bool Failed() { return !Failures().empty(); }

// Records a failure and ends the benchmark's run with it.
inline void Fail(benchmark::State& state, const std::string& what)
{
    Fail(what);
    state.SkipWithError(what.c_str());
}

// The end of the program: the summary lines when nothing failed; otherwise each failure and a last line
// saying the run failed, and no figure (a figure of a run that failed means nothing). The exit code.
inline int Finish()
{
    if (!Failed()) {
        for (const std::string& line : Summary()) std::printf("%s\n", line.c_str());
        return 0;
    }
    for (const std::string& what : Failures()) std::printf("FAILED: %s\n", what.c_str());
    std::printf("The benchmark failed: %zu of its runs failed or did nothing; none of its figures counts.\n", Failures().size());
    return 1;
}

// ---- steps broken on purpose, quick runs -----------------------------------------------------------------

// Whether this run of `step` is to be broken (TERVALON_BENCH_BREAK names it: "step" every run of it,
// "step#n" only its n-th run in this process). Each call counts as a run of the step.
inline bool Broken(const char* step)
{
    static std::map<std::string, int> runs;
    const int run = ++runs[step];
    const char* wanted = std::getenv("TERVALON_BENCH_BREAK");
    if (wanted == nullptr || *wanted == 0) return false;
    const std::string text = wanted;
    const std::size_t hash = text.find('#');
    if (text.substr(0, hash) != step) return false;
    return hash == std::string::npos || std::atoi(text.c_str() + hash + 1) == run;
}

// A positive whole number from the environment; `otherwise` when unset or not one.
inline int FromEnvironment(const char* name, int otherwise)
{
    const char* text = std::getenv(name);
    const int value = text == nullptr ? 0 : std::atoi(text);
    return value > 0 ? value : otherwise;
}

// A size of the benchmark, divided for a quick run (TERVALON_BENCH_SCALE), never below `least`.
inline int Scaled(int size, int least = 1) { return std::max(least, size / FromEnvironment("TERVALON_BENCH_SCALE", 1)); }

// The rounds (or runs) of a measurement: `rounds`, or what TERVALON_BENCH_ROUNDS says.
inline int Rounds(int rounds) { return FromEnvironment("TERVALON_BENCH_ROUNDS", rounds); }

// ---- the benchmark library -----------------------------------------------------------------------------

// A benchmark of `iterations` iterations that time themselves (SetIterationTime), shown in milliseconds.
template <class F>
benchmark::internal::Benchmark* RegisterManuallyTimed(const std::string& name, F fn, int iterations)
{
    return benchmark::RegisterBenchmark(name.c_str(), fn)->Iterations(iterations)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// The console's table, with every run the library reports as failed (SkipWithError) kept as a failure of
// the program. Benchmarks with a table of their own derive from it.
class CheckedReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (!r.error_occurred) continue;
            const std::vector<std::string>& known = Failures();
            if (std::find(known.begin(), known.end(), r.error_message) == known.end()) Fail(r.benchmark_name() + ": " + r.error_message);
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Runs the benchmarks the command line picks through `reporter`; false when the command line holds an
// argument the library does not know.
inline bool RunBenchmarks(int argc, char** argv, CheckedReporter& reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}

inline bool RunBenchmarks(int argc, char** argv)
{
    CheckedReporter reporter;
    return RunBenchmarks(argc, argv, reporter);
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
// negative when it failed; a failure of the first, unmeasured one is answered as a failure too.
template <int Measured, class Ready, class Operation>
[[noreturn]] void ServeTurns(const Ready& ready, int commands, int answers, Operation operation)
{
    if (!WriteAll(answers, &ready, sizeof ready) || ready.error[0] != 0) _exit(1);
    char command = 0;
    while (ReadAll(commands, &command, 1)) {
        double turn[Measured + 1] = {};
        for (double& seconds : turn) seconds = operation();
        if (turn[0] < 0.0) turn[1] = turn[0];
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

// ---- a step timed the first time in a fresh process -----------------------------------------------------
//
// What a user runs: a program started afresh, its site made (loaded or built, not timed), and the step
// pressed once. Each round runs the step in a process of its own forked from the benchmark's (which holds
// nothing large, so the new process starts with a heap of its own), and the peer it is held against in
// another; which of the two goes first alternates from round to round, so that a busy spell of a shared
// machine falls on both alike. Times are the processor time of the whole process during the step.

// What a fresh process reports: the seconds of the step the first time and of its warm repeat (negative
// when not run), the peak memory of the process after the first time, and what went wrong (empty when
// nothing).
struct FreshRun {
    char error[300] = {};
    double first = -1.0, repeat = -1.0;
    double peakBytes = 0.0;

    void SetError(const std::string& text) { std::snprintf(error, sizeof error, "%s", text.c_str()); }
    bool Ok() const { return error[0] == 0; }
};

// Runs `body(FreshRun&)` in a process forked from this one and returns what it reported. A process that
// ended without reporting (killed, out of memory, an exception) reports that as its error.
template <class Body>
FreshRun InFreshProcess(Body body)
{
    FreshRun run;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        run.SetError("no pipe to a new process");
        return run;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        HostEmu::StartMemoryWatch();
        FreshRun child;
        try {
            body(child);
        } catch (const std::exception& e) {
            child.SetError(std::string("the process threw: ") + e.what());
        }
        std::fflush(nullptr);
        _exit(WriteAll(pipeFds[1], &child, sizeof child) ? 0 : 1);
    }
    close(pipeFds[1]);
    const bool reported = pid > 0 && ReadAll(pipeFds[0], &run, sizeof run);
    close(pipeFds[0]);
    int status = 0;
    if (pid > 0) waitpid(pid, &status, 0);
    if (pid <= 0)
        run.SetError("no new process");
    else if (WIFSIGNALED(status))
        run.SetError("the process was ended by signal " + std::to_string(WTERMSIG(status)) + (reported ? std::string(" after: ") + run.error : ""));
    else if (!reported)
        run.SetError("the process ended without reporting (exit code " + std::to_string(WEXITSTATUS(status)) + ")");
    return run;
}

// The step of a process: its processor seconds, or negative with *error set when it failed or did nothing
// (`check` says what is wrong with its result, empty when nothing). With `peakBytes` the peak memory of the
// process right after the step, before the check reads anything.
template <class Step, class Check>
double TimedAndChecked(Step step, Check check, std::string* error, double* peakBytes = nullptr)
{
    const double start = ProcessSeconds();
    step();
    const double seconds = ProcessSeconds() - start;
    if (peakBytes != nullptr) *peakBytes = PeakBytes();
    *error = check();
    return error->empty() ? seconds : -1.0;
}

// The rounds of a step against its peer, each side in fresh processes.
struct FirstPresses {
    std::vector<double> first, repeat, peer, ratio, repeatRatio, peak, peerPeak;

    // `rounds` rounds of `step` (a body for InFreshProcess that sets first, repeat and peakBytes) and
    // `peerStep` (one that sets first and peakBytes); false, with the failure recorded, when a process failed.
    template <class Step, class Peer>
    bool Run(const std::string& what, int rounds, Step step, Peer peerStep)
    {
        for (int r = 0; r < rounds; ++r) {
            FreshRun ours, theirs;
            if (r % 2 == 0) {
                ours = InFreshProcess(step);
                if (ours.Ok()) theirs = InFreshProcess(peerStep);
            } else {
                theirs = InFreshProcess(peerStep);
                if (theirs.Ok()) ours = InFreshProcess(step);
            }
            const FreshRun& failed = !ours.Ok() ? ours : theirs;
            if (!failed.Ok() || !(ours.first > 0.0) || !(theirs.first > 0.0)) {
                Fail(what + ", round " + std::to_string(r + 1) + ": " + (failed.Ok() ? "a run timed nothing" : failed.error));
                return false;
            }
            first.push_back(ours.first);
            peer.push_back(theirs.first);
            ratio.push_back(ours.first / theirs.first);
            peak.push_back(ours.peakBytes);
            peerPeak.push_back(theirs.peakBytes);
            if (ours.repeat > 0.0) {
                repeat.push_back(ours.repeat);
                repeatRatio.push_back(ours.repeat / theirs.first);
            }
        }
        return true;
    }

    // The summary's lines: the ratio of the first press to its peer (min-median-max of the pairs) against
    // `target` with "met" or "missed", the peak memory of the step's process (against `peakTarget` bytes
    // when it is positive), and the times, the warm repeat's beside the first.
    void Report(const std::string& what, const std::string& peerName, double target, double peakTarget) const
    {
        if (ratio.empty()) return;
        const Spread r = SpreadOf(ratio), f = SpreadOf(first), p = SpreadOf(peer), m = SpreadOf(peak), pm = SpreadOf(peerPeak);
        std::string memory = "peak of its process " + Figures(m, 1.0 / GB, "%.2f") + " GB";
        if (peakTarget > 0.0) memory += std::string(" (target ") + Figure(peakTarget / GB, "%.1f") + " GB: " + Verdict(m.max <= peakTarget) + ")";
        BenchSupport::Report("%s, the first press in a fresh process / %s, paired: %s (target %s: %s); %s",
                             what.c_str(), peerName.c_str(), Figures(r, 1.0, "%.2f").c_str(), Figure(target, "%.1fx").c_str(),
                             Verdict(r.median <= target), memory.c_str());
        std::string warm = "no warm repeat";
        if (!repeat.empty())
            warm = "the warm repeat in the same process " + Figures(SpreadOf(repeat), 1.0, "%.3f") + " s (" +
                   Figures(SpreadOf(repeatRatio), 1.0, "%.2f") + " times the peer)";
        BenchSupport::Report("    processor time over %zu rounds: first press %s s, %s; %s %s s (peak %s GB)", ratio.size(),
                             Figures(f, 1.0, "%.3f").c_str(), warm.c_str(), peerName.c_str(), Figures(p, 1.0, "%.3f").c_str(),
                             Figures(pm, 1.0 / GB, "%.2f").c_str());
    }

    static std::string Figure(double value, const char* format)
    {
        char text[40];
        std::snprintf(text, sizeof text, format, value);
        return text;
    }

    // min-median-max, each times `scale`.
    static std::string Figures(const Spread& s, double scale, const char* format)
    {
        return Figure(s.min * scale, format) + "-" + Figure(s.median * scale, format) + "-" + Figure(s.max * scale, format);
    }
};

}  // namespace BenchSupport
