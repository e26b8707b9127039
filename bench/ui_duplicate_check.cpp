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
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "HostApi.hpp"
#include "HostEmu.hpp"
#include "HostServices.hpp"
#include "HostUI.hpp"
#include "HostWorld.hpp"
#include "core/Tervalon.hpp"
#include "../tests/support/LinkedAddOn.hpp"

namespace {

constexpr int kSmall = 10000, kLarge = 100000;
constexpr int kSearchedPerOperation = 100000;  // spot levels searched in one measured operation
constexpr int kRounds = 3;
constexpr int kTurnsPerRound = 3;    // turns of each size in a round
constexpr int kMeasuredPerTurn = 2;  // measured operations in a turn, after one unmeasured
constexpr double kTarget = 1.5;      // time per spot level at 100,000 over that at 10,000

// Seconds per spot level of every measured operation, by size; the ratio of each pair of turns.
std::map<int, std::vector<double>> perSpotLevel;
std::vector<double> turnRatios;
bool faulty = false;

struct Spread {
    double min = 0.0, median = 0.0, max = 0.0;
};

Spread SpreadOf(std::vector<double> values)
{
    if (values.empty()) return {};
    std::sort(values.begin(), values.end());
    const std::size_t m = values.size();
    return Spread{values.front(), m % 2 == 1 ? values[m / 2] : (values[m / 2 - 1] + values[m / 2]) / 2.0, values.back()};
}

double Median(const std::vector<double>& values) { return SpreadOf(values).median; }

bool LoadProject(std::string* error)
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
        API_Element e;
        e.header.typeID = API_ObjectID;
        ACAPI_Element_GetDefaults(&e, nullptr);
        e.header.layer = 1;
        e.object.libInd = libInd;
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
double Search(const std::vector<API_Guid>& expected)
{
    const GS::Array<int> none;
    GS::Array<Tervalon::Duplicate> found;
    const auto start = std::chrono::steady_clock::now();
    addOn->FindDuplications(none, none, false, true, true, found);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (found.GetSize() != expected.size()) return -1.0;
    for (GS::UIndex k = 0; k < found.GetSize(); ++k)
        if (!(found[k].guid == expected[k])) return -1.0;
    return seconds;
}

// ---- one site in a process of its own -----------------------------------------------------------

// What a site process reports once its site stands.
struct Ready {
    char error[120] = {};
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
bool WriteAll(int fd, const void* data, std::size_t size) { return Whole(write, fd, static_cast<const char*>(data), size); }
bool ReadAll(int fd, void* data, std::size_t size) { return Whole(read, fd, static_cast<char*>(data), size); }

// The site process: builds the site, opens the palette, checks one search, reports Ready, then for each
// byte it reads does one turn and answers the seconds of its measured operations (negative for a search
// whose result was wrong), until its command pipe closes.
[[noreturn]] void SiteProcess(int count, int commands, int answers)
{
    Ready ready;
    std::string error;
    std::vector<API_Guid> second;
    if (LoadProject(&error) && BuildSite(count, &second, &error)) {
        addOn->DuplicationCheck();
        if (HostUI::FindWindow(DuplicationPalette::ResourceId) == 0)
            error = "the duplicate-check palette did not open";
        else if (Search(second) < 0.0)
            error = "the search did not list exactly the second import";
    }
    std::snprintf(ready.error, sizeof ready.error, "%s", error.c_str());
    if (!WriteAll(answers, &ready, sizeof ready) || !error.empty()) _exit(1);
    char command = 0;
    while (ReadAll(commands, &command, 1)) {
        double turn[kMeasuredPerTurn + 1] = {};
        for (double& seconds : turn)
            for (int s = 0; s < kSearchedPerOperation / count; ++s) {
                const double one = Search(second);
                seconds = one < 0.0 || seconds < 0.0 ? -1.0 : seconds + one;
            }
        if (!WriteAll(answers, turn + 1, sizeof turn - sizeof turn[0])) _exit(1);
    }
    _exit(0);
}

struct Site {
    pid_t pid = -1;
    int commands = -1, answers = -1;
    Ready ready;

    bool Start(int count)
    {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0) return false;
        if (pipe(fromChild) != 0) {
            close(toChild[0]);
            close(toChild[1]);
            return false;
        }
        pid = fork();
        if (pid == 0) {
            close(toChild[1]);
            close(fromChild[0]);
            SiteProcess(count, toChild[0], fromChild[1]);
        }
        close(toChild[0]);
        close(fromChild[1]);
        commands = toChild[1];
        answers = fromChild[0];
        return pid > 0 && ReadAll(answers, &ready, sizeof ready) && ready.error[0] == 0;
    }
    // Seconds per spot level of the measured operations of one turn; false when one failed.
    bool Turn(std::vector<double>* perElement, double* total)
    {
        const char command = 'g';
        double seconds[kMeasuredPerTurn];
        if (!WriteAll(commands, &command, 1) || !ReadAll(answers, seconds, sizeof seconds)) return false;
        for (const double s : seconds) {
            if (s < 0.0) return false;
            perElement->push_back(s / kSearchedPerOperation);
            *total += s;
        }
        return true;
    }
    ~Site()
    {
        if (commands >= 0) close(commands);
        if (answers >= 0) close(answers);
        if (pid > 0) waitpid(pid, nullptr, 0);
    }
};

// One round: both sites, taking turns (which size goes first alternates).
void Round(benchmark::State& state)
{
    Site small, large;
    if (!small.Start(kSmall) || !large.Start(kLarge)) {
        faulty = true;
        state.SkipWithError(small.ready.error[0] != 0   ? small.ready.error
                            : large.ready.error[0] != 0 ? large.ready.error
                                                        : "a site process did not start");
        return;
    }
    std::vector<double> smallOps, largeOps, ratios;
    bool smallFirst = true;
    for (auto _ : state) {
        double seconds = 0.0;
        std::vector<double> smallTurn, largeTurn;
        const bool done = smallFirst ? small.Turn(&smallTurn, &seconds) && large.Turn(&largeTurn, &seconds)
                                     : large.Turn(&largeTurn, &seconds) && small.Turn(&smallTurn, &seconds);
        if (!done) {
            faulty = true;
            state.SkipWithError("a search did not list exactly the second import");
            return;
        }
        state.SetIterationTime(seconds);
        smallFirst = !smallFirst;
        ratios.push_back(Median(largeTurn) / Median(smallTurn));
        smallOps.insert(smallOps.end(), smallTurn.begin(), smallTurn.end());
        largeOps.insert(largeOps.end(), largeTurn.begin(), largeTurn.end());
    }
    perSpotLevel[kSmall].insert(perSpotLevel[kSmall].end(), smallOps.begin(), smallOps.end());
    perSpotLevel[kLarge].insert(perSpotLevel[kLarge].end(), largeOps.begin(), largeOps.end());
    turnRatios.insert(turnRatios.end(), ratios.begin(), ratios.end());
    state.counters["us_per_spot_level_10000"] = Median(smallOps) * 1e6;
    state.counters["us_per_spot_level_100000"] = Median(largeOps) * 1e6;
    state.counters["ratio"] = Median(ratios);
}

}  // namespace

int main(int argc, char** argv)
{
    for (int round = 1; round <= kRounds; ++round)
        benchmark::RegisterBenchmark(("DuplicateCheck/round:" + std::to_string(round)).c_str(), Round)
            ->Iterations(kTurnsPerRound)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!turnRatios.empty()) {
        std::printf("\nDuplicate check of a survey imported twice (paired turns; min-median-max)\n");
        std::printf("%12s %8s %30s\n", "spot levels", "searches", "per spot level [us]");
        for (const auto& [n, times] : perSpotLevel) {
            const Spread t = SpreadOf(times);
            std::printf("%12d %8zu %9.2f %9.2f %9.2f\n", n, times.size(), t.min * 1e6, t.median * 1e6, t.max * 1e6);
        }
        const Spread r = SpreadOf(turnRatios);
        std::printf("time per spot level at 100,000 / at 10,000: %.3f %.3f %.3f over %zu pairs of turns (target: median "
                    "within %.1f) %s\n",
                    r.min, r.median, r.max, turnRatios.size(), kTarget, r.median <= kTarget ? "met" : "missed");
    }
    if (faulty) std::printf("FAILED: a site could not be searched, or a search listed other elements than the second import\n");
    return faulty ? 1 : 0;
}
