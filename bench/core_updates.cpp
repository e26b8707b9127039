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
// updated spot level, which no other load on the machine disturbs.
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
constexpr int kRounds = 7;                   // rounds of each shape
constexpr int kTurnsPerRound = 3;            // turns of each size in a round
constexpr int kMeasuredPerTurn = 2;          // measured operations in a turn, after one unmeasured

// Seconds per updated spot level of every measured operation, and host calls per updated spot level,
// by shape and count; the ratio of each pair of turns, by shape.
std::map<std::pair<int, int>, std::vector<double>> perElement;
std::map<std::pair<int, int>, double> callsPerElement;
std::map<int, std::vector<double>> turnRatios;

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

// Back to where it was, so that the next drag changes every dependant again. The undone drag waits in
// the redo list until the next drag drops it, as it does for a user who undoes and drags again.
void Undo() { HostServices::UserUndo(); }

// ---- one site in a process of its own -----------------------------------------------------------

// What a site process reports once its site stands.
struct Ready {
    char error[120] = {};
    double callsPerElement = 0.0;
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

// The site process: builds the site, checks one logged drag, reports Ready, then for each byte it
// reads does one turn and answers the seconds of its measured operations (negative for a refused
// drag), until its command pipe closes.
[[noreturn]] void SiteProcess(Shape shape, int count, int commands, int answers)
{
    Ready ready;
    std::string error;
    API_Guid root{};
    if (LoadSite(&error)) {
        root = BuildSite(shape, count);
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
    std::snprintf(ready.error, sizeof ready.error, "%s", error.c_str());
    if (!WriteAll(answers, &ready, sizeof ready) || !error.empty()) _exit(1);
    char command = 0;
    while (ReadAll(commands, &command, 1)) {
        double turn[kMeasuredPerTurn + 1] = {};
        for (double& seconds : turn)
            for (int d = 0; d < kUpdatedPerOperation / count; ++d) {
                const auto start = std::chrono::steady_clock::now();
                const GSErrCode err = HostServices::UserMove({root}, 1.0, 0.0);
                seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                Undo();
                if (err != NoError) seconds = -1.0e9;
            }
        if (!WriteAll(answers, turn + 1, sizeof turn - sizeof turn[0])) _exit(1);
    }
    _exit(0);
}

struct Site {
    pid_t pid = -1;
    int commands = -1, answers = -1;
    Ready ready;

    bool Start(Shape shape, int count)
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
            SiteProcess(shape, count, toChild[0], fromChild[1]);
        }
        close(toChild[0]);
        close(fromChild[1]);
        commands = toChild[1];
        answers = fromChild[0];
        return pid > 0 && ReadAll(answers, &ready, sizeof ready) && ready.error[0] == 0;
    }
    // Seconds of the measured operations of one turn; false when one failed.
    bool Turn(std::vector<double>* perElement, double* total)
    {
        const char command = 'g';
        double seconds[kMeasuredPerTurn];
        if (!WriteAll(commands, &command, 1) || !ReadAll(answers, seconds, sizeof seconds)) return false;
        for (const double s : seconds) {
            if (s < 0.0) return false;
            perElement->push_back(s / kUpdatedPerOperation);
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

// One round of a shape: both sites, taking turns (which size goes first alternates).
void Round(benchmark::State& state, Shape shape)
{
    Site small, large;
    if (!small.Start(shape, kSmall) || !large.Start(shape, kLarge)) {
        state.SkipWithError(small.ready.error[0] != 0 ? small.ready.error
                            : large.ready.error[0] != 0 ? large.ready.error
                                                        : "a site process did not start");
        return;
    }
    std::vector<double> smallOps, largeOps;
    std::vector<double> ratios;
    bool smallFirst = true;
    for (auto _ : state) {
        double seconds = 0.0;
        std::vector<double> smallTurn, largeTurn;
        const bool done = smallFirst ? small.Turn(&smallTurn, &seconds) && large.Turn(&largeTurn, &seconds)
                                     : large.Turn(&largeTurn, &seconds) && small.Turn(&smallTurn, &seconds);
        if (!done) {
            state.SkipWithError("a drag was refused");
            return;
        }
        state.SetIterationTime(seconds);
        smallFirst = !smallFirst;
        ratios.push_back(Median(largeTurn) / Median(smallTurn));
        smallOps.insert(smallOps.end(), smallTurn.begin(), smallTurn.end());
        largeOps.insert(largeOps.end(), largeTurn.begin(), largeTurn.end());
    }
    auto& smallAll = perElement[{shape, kSmall}];
    auto& largeAll = perElement[{shape, kLarge}];
    smallAll.insert(smallAll.end(), smallOps.begin(), smallOps.end());
    largeAll.insert(largeAll.end(), largeOps.begin(), largeOps.end());
    turnRatios[shape].insert(turnRatios[shape].end(), ratios.begin(), ratios.end());
    callsPerElement[{shape, kSmall}] = small.ready.callsPerElement;
    callsPerElement[{shape, kLarge}] = large.ready.callsPerElement;
    state.counters["us_per_element_1000"] = Median(smallOps) * 1e6;
    state.counters["us_per_element_10000"] = Median(largeOps) * 1e6;
    state.counters["ratio"] = Median(ratios);
}

}  // namespace

int main(int argc, char** argv)
{
    // Round after round, each shape in turn.
    for (int round = 1; round <= kRounds; ++round)
        for (const auto& [shape, name] : {std::pair<Shape, const char*>{Chain, "ChainDrag"}, {Fan, "FanDrag"}})
            benchmark::RegisterBenchmark((std::string(name) + "/round:" + std::to_string(round)).c_str(),
                                         [shape = shape](benchmark::State& state) { Round(state, shape); })
                ->Iterations(kTurnsPerRound)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [shape, name] : {std::pair<int, const char*>{Chain, "chain"}, {Fan, "fan"}}) {
        const auto ratios = turnRatios.find(shape);
        if (ratios == turnRatios.end() || ratios->second.empty()) continue;
        std::printf("%s: time per updated spot level at 10,000 / at 1,000 = %.3f (linear within 1.5; median of %zu "
                    "pairs of turns; %.2f / %.2f us); host calls per updated spot level %.4f / %.4f\n",
                    name, Median(ratios->second), ratios->second.size(), Median(perElement[{shape, kLarge}]) * 1e6,
                    Median(perElement[{shape, kSmall}]) * 1e6, callsPerElement[{shape, kLarge}],
                    callsPerElement[{shape, kSmall}]);
    }
    return 0;
}
