// The 3D vertices of a ridge line recomputed from its polyline and the spot levels on it and written back
// to the ridge line, as the change engine does when a spot level on the line moves (its element and memo
// read, `Tervalon::UpdateRidgeLineCoordinates`, the parameters written), for polylines of 10,000 and
// 100,000 vertices, in two layouts:
// - ends: spot levels on the first and the last vertex only, every other vertex free between them;
// - dense: a spot level on every tenth vertex and on the last.
// Every fiftieth segment is an arc. The recomputation is linear when the time per vertex at 100,000
// stays within 1.5 times that at 10,000.
//
// Both ridge lines stand in one project. In each round the two sizes take turns (one unmeasured warm-up
// update, then the measured ones; ten updates of the small line to one of the large, so that each turn
// computes about as many vertices); each pair of turns gives one ratio of the time per vertex (of the
// medians of their updates), and after the rounds the min, median and max of these ratios are printed
// per layout with "met" or "missed". Each update runs in an undo step that is dropped afterwards, outside
// the timing. Times are the processor time of this thread (the kernel's share included), which the load
// of a shared machine disturbs far less than the wall clock. A ridge line whose rows are not one per vertex and two per arc, or whose heights do not
// fall from the first spot level's to the last one's, fails the program: checked in full once per site,
// and after every timed update its rows written, as many as that, from the first spot level's height to
// the last one's.
//
// Steps that a check run breaks (TERVALON_BENCH_BREAK, see BenchSupport.hpp): "update" (the vertices are
// neither recomputed nor written).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.hpp"
#include "HostApi.hpp"
#include "HostServices.hpp"
#include "HostWorld.hpp"
#include "core/LinkFlag.hpp"
#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"

namespace {

using namespace BenchSupport;

enum Layout { Ends = 0, Dense = 1 };

const int kSmall = Scaled(10000, 200), kLarge = Scaled(100000, 2000);
constexpr int kDenseSpacing = 10;  // vertices from one spot level to the next in the dense layout
constexpr int kArcSpacing = 50;    // segments from one arc to the next
const int kRounds = Rounds(5);     // rounds of each layout
constexpr int kTurnsPerRound = 3;  // turns of each size in a round

// Seconds per vertex of every measured update, by layout and size; the ratio of each pair of turns.
std::map<std::pair<int, int>, std::vector<double>> perVertex;
std::map<int, std::vector<double>> turnRatios;

// A ridge line on a zigzag polyline of `count` vertices, 0.5 m apart in x, with its spot levels (falling
// 1 m per spot level) in the layout; nothing else is computed.
struct Site {
    API_Guid line{}, ridge{};
    int count = 0;
};

Site BuildSite(Layout layout, int count, double y0)
{
    Site site;
    site.count = count;
    const Int32 spotLib = HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeSpotLevel]);
    const Int32 ridgeLib = HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeRidgeLine]);
    ACAPI_CallUndoableCommand("Site", [&]() -> GSErrCode {
        std::vector<API_Coord> points;
        for (int k = 0; k < count; ++k) points.push_back(API_Coord{k * 0.5, y0 + (k % 2) * 0.3});
        std::vector<API_PolyArc> arcs;
        for (Int32 k = 1; k < count; k += kArcSpacing) arcs.push_back(API_PolyArc{k, k + 1, 0.5});

        API_Element line;
        line.header.typeID = API_PolyLineID;
        ACAPI_Element_GetDefaults(&line, nullptr);
        line.header.layer = 1;
        line.polyLine.poly.nCoords = count;
        line.polyLine.poly.nSubPolys = 1;
        line.polyLine.poly.nArcs = static_cast<Int32>(arcs.size());
        API_ElementMemo memo;
        std::memset(static_cast<void*>(&memo), 0, sizeof memo);
        memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(static_cast<GSSize>((count + 1) * sizeof(API_Coord))));
        (*memo.coords)[0] = API_Coord{-1.0, 0.0};
        for (int k = 0; k < count; ++k) (*memo.coords)[k + 1] = points[static_cast<std::size_t>(k)];
        memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32)));
        (*memo.pends)[0] = 0;
        (*memo.pends)[1] = count;
        memo.parcs = reinterpret_cast<API_PolyArc**>(BMAllocateHandle(static_cast<GSSize>(arcs.size() * sizeof(API_PolyArc))));
        for (std::size_t i = 0; i < arcs.size(); ++i) (*memo.parcs)[i] = arcs[i];
        GSErrCode err = ACAPI_Element_Create(&line, &memo);
        ACAPI_DisposeElemMemoHdls(&memo);
        if (err != NoError) return err;
        site.line = line.header.guid;

        API_Element object = NewObject(ridgeLib);
        object.object.pos = points.front();
        if ((err = ACAPI_Element_Create(&object, nullptr)) != NoError) return err;
        site.ridge = object.header.guid;
        ACAPI_Element_Link(site.ridge, site.line, LinkLineGeometry);
        ACAPI_Element_Link(site.line, site.ridge, LinkChild);

        object.object.libInd = spotLib;
        double level = 100.0;
        for (int k = 0; k < count; ++k) {
            const bool spot = k == 0 || k == count - 1 || (layout == Dense && k % kDenseSpacing == 0);
            if (!spot) continue;
            object.object.pos = points[static_cast<std::size_t>(k)];
            object.object.level = level;
            level -= 1.0;
            if ((err = ACAPI_Element_Create(&object, nullptr)) != NoError) return err;
            const API_Guid guid = object.header.guid;
            ACAPI_Element_Link(site.ridge, guid, LinkParent);
            ACAPI_Element_Link(guid, site.ridge, LinkChild);
            ACAPI_Element_Link(site.line, guid, LinkLineGeometry);
            ACAPI_Element_Link(guid, site.line, LinkLineGeometry);
        }
        return NoError;
    });
    HostServices::DrainEventLoop();
    return site;
}

// The heights of the rows ("pCoordinates", relative to the ridge line) of a ridge line's parameters.
std::vector<double> Heights(API_AddParType** params)
{
    std::vector<double> z;
    const Int32 count = params == nullptr ? 0 : static_cast<Int32>(BMGetHandleSize(reinterpret_cast<GSHandle>(params)) / sizeof(API_AddParType));
    for (Int32 i = 0; i < count; ++i) {
        const API_AddParType& p = (*params)[i];
        if (std::strcmp(p.name, "pCoordinates") != 0 || p.value.array == nullptr) continue;
        const double* cells = reinterpret_cast<const double*>(*p.value.array);
        for (Int32 r = 0; r < p.dim1; ++r) z.push_back(cells[3 * r + 2]);
    }
    return z;
}

// The heights of the ridge line's rows, as stored.
std::vector<double> StoredHeights(const Site& site)
{
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(site.ridge, &memo, APIMemoMask_AddPars) != NoError) return {};
    std::vector<double> z = Heights(memo.params);
    ACAPI_DisposeElemMemoHdls(&memo);
    return z;
}

// One update of the ridge line as the change engine makes it: the ridge line and its memo read, its
// vertices recomputed, its parameters written back. Inside an undo step of its own, dropped afterwards
// outside the timing; with `keep` the step stays and the rows written are in *heights. The heights of
// the rows it wrote in *written (none when it wrote nothing). Broken, it does nothing.
void Update(const Site& site, double* seconds, bool keep = false, std::vector<double>* heights = nullptr,
            std::vector<double>* written = nullptr)
{
    ACAPI_CallUndoableCommand("Update", [&]() -> GSErrCode {
        const bool broken = Broken("update");
        const double start = ThreadSeconds();
        API_Element ridge;
        ridge.header.guid = site.ridge;
        ACAPI_Element_Get(&ridge);
        API_ElementMemo memo;
        std::memset(static_cast<void*>(&memo), 0, sizeof memo);
        ACAPI_Element_GetMemo(site.ridge, &memo, APIMemoMask_All);
        if (!broken) addOn->UpdateRidgeLineCoordinates(ridge, memo, site.line, false);
        const bool done = !broken && RARUrud::ForceChangeParameters(site.ridge, &memo, APIMemoMask_AddPars, false);
        *seconds = ThreadSeconds() - start;
        if (written != nullptr) *written = done ? Heights(memo.params) : std::vector<double>();
        ACAPI_DisposeElemMemoHdls(&memo);
        if (keep && heights != nullptr && done) *heights = StoredHeights(site);
        return keep ? NoError : APIERR_CANCEL;
    });
}

// The rows an update must give: one per vertex and two per arc (radius 0.57 m at 0.01 m sagitta).
std::size_t ExpectedRows(const Site& site) { return static_cast<std::size_t>(site.count + 2 * ((site.count - 2) / kArcSpacing + 1)); }

// The spot levels of the site's ridge line.
int SpotLevels(const Site& site, Layout layout) { return layout == Dense ? (site.count - 1) / kDenseSpacing + 2 : 2; }

// What is wrong with the heights of a ridge line's rows, empty when nothing: as many as ExpectedRows, from
// the first spot level's height to the last one's, 1 m per spot level between them; with `whole` also
// falling all along.
std::string CheckHeights(const Site& site, Layout layout, const std::vector<double>& z, bool whole)
{
    const std::size_t expected = ExpectedRows(site);
    if (z.size() != expected)
        return std::to_string(z.size()) + " rows for " + std::to_string(site.count) + " vertices (" + std::to_string(expected) + " expected)";
    if (std::fabs(z.front() - z.back() - (SpotLevels(site, layout) - 1)) > 1e-9) return "the ends are not at the heights of their spot levels";
    for (std::size_t r = 1; whole && r < z.size(); ++r)
        if (z[r] > z[r - 1] + 1e-9) return "the heights rise at row " + std::to_string(r);
    return {};
}

// What is wrong with the ridge line's rows after an update, as stored, empty when nothing.
std::string CheckRows(const Site& site, Layout layout)
{
    double unused = 0.0;
    std::vector<double> z;
    Update(site, &unused, true, &z);
    HostServices::UserUndo();
    return CheckHeights(site, layout, z, true);
}

// Seconds per vertex of the measured updates of one turn (after one unmeasured); what was wrong with the
// rows an update wrote in *fault.
std::vector<double> Turn(const Site& site, Layout layout, int updates, std::string* fault)
{
    std::vector<double> times;
    for (int u = 0; u <= updates; ++u) {
        double seconds = 0.0;
        std::vector<double> written;
        Update(site, &seconds, false, nullptr, &written);
        if (const std::string wrong = CheckHeights(site, layout, written, false); !wrong.empty()) {
            *fault = std::to_string(site.count) + " vertices, a timed update: " + wrong;
            return {};
        }
        if (u > 0) times.push_back(seconds / site.count);
    }
    return times;
}

void Round(benchmark::State& state, Layout layout)
{
    std::string error;
    if (!LoadAddOnStrict(&error)) return Fail(state, error);
    const Site small = BuildSite(layout, kSmall, 0.0);
    const Site large = BuildSite(layout, kLarge, 10.0);
    for (const Site* site : {&small, &large}) {
        const std::string fault = CheckRows(*site, layout);
        if (!fault.empty()) return Fail(state, std::to_string(site->count) + " vertices: " + fault);
    }
    PairedTurns turns;
    bool smallFirst = true;
    for (auto _ : state) {
        std::vector<double> smallTurn, largeTurn;
        std::string fault;
        if (smallFirst) {
            smallTurn = Turn(small, layout, kLarge / kSmall, &fault);
            if (fault.empty()) largeTurn = Turn(large, layout, 1, &fault);
        } else {
            largeTurn = Turn(large, layout, 1, &fault);
            if (fault.empty()) smallTurn = Turn(small, layout, kLarge / kSmall, &fault);
        }
        if (!fault.empty()) return Fail(state, fault);
        smallFirst = !smallFirst;
        double seconds = 0.0;
        for (double s : smallTurn) seconds += s * kSmall;
        for (double s : largeTurn) seconds += s * kLarge;
        state.SetIterationTime(seconds);
        turns.Add(smallTurn, largeTurn);
    }
    turns.KeepIn(&perVertex[{layout, kSmall}], &perVertex[{layout, kLarge}], &turnRatios[layout]);
    turns.Count(state, "ns_per_vertex_10000", "ns_per_vertex_100000", 1e9);
    HostServices::UnloadAddOn();
}

}  // namespace

int main(int argc, char** argv)
{
    for (int round = 1; round <= kRounds; ++round)
        for (const auto& [layout, name] : {std::pair<Layout, const char*>{Ends, "Ends"}, {Dense, "Dense"}})
            RegisterManuallyTimed(std::string("RidgeVertices/") + name + "/round:" + std::to_string(round),
                                  [layout = layout](benchmark::State& state) { Round(state, layout); }, kTurnsPerRound);
    if (!RunBenchmarks(argc, argv)) return 1;
    for (const auto& [layout, name] : {std::pair<int, const char*>{Ends, "ends"}, {Dense, "dense"}}) {
        const auto ratios = turnRatios.find(layout);
        if (ratios == turnRatios.end() || ratios->second.empty()) continue;
        const Spread r = SpreadOf(ratios->second);
        Report("%s: time per vertex at %d / at %d, paired: %.3f-%.3f-%.3f (target 1.5: %s; %zu pairs of turns); "
               "medians %.1f / %.1f ns per vertex",
               name, kLarge, kSmall, r.min, r.median, r.max, Verdict(r.median <= 1.5), ratios->second.size(),
               Median(perVertex[{layout, kLarge}]) * 1e9, Median(perVertex[{layout, kSmall}]) * 1e9);
    }
    return Finish();
}
