// A terrain surface made through the palette as a user makes one, at 10,000, 100,000 and 1,000,000 spot
// levels: the site's boundary fill selected, "Create TervaSurface" pressed (every spot level on the story is
// proposed and selected), the proposal confirmed in the palette that opens. Timed: the step alone, from the
// press until the host has delivered what followed the confirmation, the first press in a fresh process
// (the site built in it first, nothing else run before), against a bare CGAL constrained Delaunay
// triangulation of the same points in a fresh process of its own (target: within 8x at 100,000 and at
// 1,000,000; the peak memory of the process at 1,000,000 within 1.8 GB). The step repeated in the same
// process (the first surface undone) is shown beside it. The path is linear when the first press's time
// per spot level at 100,000 stays within 1.5 times that at 10,000 (rounds of the two sizes paired).
//
// After every timed step there must be one surface, with every spot level of the site as a member (all of
// them lie inside the fill), and its stored triangles must be as many as a triangulation of the points
// has over their convex hull (2n - 2 - h for n points, h of them corners of the hull); a CGAL run must
// triangulate every point. Anything else fails the program.
//
// Each round runs each side in a process of its own, which goes first alternating; times are the
// processor time of the process during the step. Printed per size: min, median and max of the ratios of
// the pairs, with "met" or "missed", and of the times and the peak memory.
//
// Steps that a check run breaks (TERVALON_BENCH_BREAK, see BenchSupport.hpp): "press" (the press does
// nothing), "confirm" (the proposal is not confirmed), "peer" (CGAL triangulates nothing).
#include <benchmark/benchmark.h>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "BenchSupport.hpp"
#include "HostServices.hpp"
#include "HostUI.hpp"
#include "HostWorld.hpp"
#include "core/LinkFlag.hpp"
#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"

namespace {

using namespace BenchSupport;

const int Small = Scaled(10000, 100), Middle = Scaled(100000, 1000), Large = Scaled(1000000, 10000);
constexpr double Target = 8.0;           // the first press over the bare triangulation, at 100,000 and 1,000,000
constexpr double PeakTarget = 1.8 * GB;  // the peak memory of the process at 1,000,000
constexpr double GrowthTarget = 1.5;     // time per spot level at 100,000 over that at 10,000
constexpr short kMenu = 32503, kSurfacePaletteItem = 4;
constexpr short kSurfacePalette = 32470, kCreateItem = 1;
constexpr short kConfirmPalette = 32466, kConfirmItem = 2;

// Survey-like points: uniform over a square about 1.5 m apart, heights of a smooth landform.
struct Points {
    std::vector<double> x, y;
    double side = 0.0;
};

Points SitePoints(int n)
{
    Points p;
    std::mt19937_64 random(18);
    p.side = std::sqrt(static_cast<double>(n)) * 1.5;
    std::uniform_real_distribution<double> where(0.0, p.side);
    for (int i = 0; i < n; ++i) {
        const double x = where(random), y = where(random);
        p.x.push_back(x), p.y.push_back(y);
    }
    return p;
}

double Height(double x, double y) { return 10.0 * std::sin(x / 50.0) + 5.0 * std::cos(y / 37.0); }

// The corners of the points' convex hull (collinear points left out), by a monotone chain of exact
// orientations.
std::size_t HullCorners(const Points& p)
{
    std::vector<std::size_t> order(p.x.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return p.x[a] < p.x[b] || (p.x[a] == p.x[b] && p.y[a] < p.y[b]); });
    auto turnsLeft = [&](std::size_t o, std::size_t a, std::size_t b) {
        const long double cross = static_cast<long double>(p.x[a] - p.x[o]) * (p.y[b] - p.y[o]) -
                                  static_cast<long double>(p.y[a] - p.y[o]) * (p.x[b] - p.x[o]);
        return cross > 0;
    };
    std::vector<std::size_t> chain(2 * order.size());
    std::size_t k = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        while (k >= 2 && !turnsLeft(chain[k - 2], chain[k - 1], order[i])) --k;
        chain[k++] = order[i];
    }
    for (std::size_t i = order.size() - 1, lower = k + 1; i > 0; --i) {
        while (k >= lower && !turnsLeft(chain[k - 2], chain[k - 1], order[i - 1])) --k;
        chain[k++] = order[i - 1];
    }
    return k - 1;
}

// ---- the step -----------------------------------------------------------------------------------------------

struct Site {
    API_Guid fill{};
    std::vector<API_Guid> spots;
    std::size_t triangles = 0;  // as many as the points' triangulation has
};

// The add-on in a new project with the points as spot levels and a fill around them, and the surface
// palette open.
bool MakeSite(const Points& points, Site* site, std::string* error)
{
    if (!LoadAddOnWithExtension("/tmp/tervalon_bench_palette_prefs.json", error)) return false;
    HostServices::NewProject(true);
    HostServices::DrainEventLoop();
    const Int32 spotLib = HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeSpotLevel]);
    const GSErrCode err = ACAPI_CallUndoableCommand("Site", [&]() -> GSErrCode {
        API_Element e = NewObject(spotLib);
        for (std::size_t i = 0; i < points.x.size(); ++i) {
            e.object.pos = {points.x[i], points.y[i]};
            e.object.level = Height(points.x[i], points.y[i]);
            if (GSErrCode err = ACAPI_Element_Create(&e, nullptr)) return err;
            site->spots.push_back(e.header.guid);
        }
        API_ElementMemo memo{};
        const GSErrCode made = CreateSquareFill(-1.0, points.side + 1.0, &site->fill, &memo);
        ACAPI_DisposeElemMemoHdls(&memo);
        return made;
    });
    HostServices::DrainEventLoop();
    if (err != NoError) {
        *error = "the site could not be made";
        return false;
    }
    site->triangles = 2 * points.x.size() - 2 - HullCorners(points);
    if (HostUI::FindWindow(kSurfacePalette) == 0) HostServices::InvokeMenu(kMenu, kSurfacePaletteItem);
    HostServices::DrainEventLoop();
    if (HostUI::FindWindow(kSurfacePalette) == 0) {
        *error = "the surface palette does not open";
        return false;
    }
    return true;
}

// The user's path: the fill selected, "Create TervaSurface", the proposal confirmed. Broken, the press or
// the confirmation does nothing.
void MakeSurface(const Site& site)
{
    if (Broken("press")) return;
    HostServices::UserSelect({site.fill});
    HostUI::Click(kSurfacePalette, kCreateItem);
    HostServices::DrainEventLoop();
    if (HostUI::FindWindow(kConfirmPalette) != 0 && !Broken("confirm")) {
        HostUI::Click(kConfirmPalette, kConfirmItem);
        HostServices::DrainEventLoop();
    }
}

// The terrain surfaces of the project.
std::vector<API_Guid> Surfaces()
{
    GS::Array<API_Guid> objects;
    ACAPI_Element_GetElemList(API_ObjectID, &objects);
    std::vector<API_Guid> surfaces;
    for (const API_Guid& g : objects)
        if (addOn->IsSameLib(g, Tervalon::SubTypeSurface, true)) surfaces.push_back(g);
    return surfaces;
}

// The rows of the surface's stored triangles; -1 when they cannot be read.
long StoredTriangles(const API_Guid& surface)
{
    API_ElementMemo memo{};
    if (ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars) != NoError) return -1;
    const Int32 i = RARUrud::GetParamIndex("pArrayTriangles", memo.params);
    const long rows = i < 0 || (*memo.params)[i].value.array == nullptr ? -1 : (*memo.params)[i].dim1;
    ACAPI_DisposeElemMemoHdls(&memo);
    return rows;
}

// What is wrong with the surface just made, empty when nothing: there must be one, with every spot level
// of the site as a member, and its triangles those of the points' triangulation.
std::string CheckSurface(const Site& site)
{
    const std::vector<API_Guid> surfaces = Surfaces();
    if (surfaces.size() != 1) return std::to_string(surfaces.size()) + " surfaces stand instead of one";
    GS::Array<API_Guid> targets;
    ACAPI_Element_GetLinks(surfaces[0], &targets);
    std::unordered_set<API_Guid> member;
    for (const API_Guid& t : targets) {
        GSFlags flag = -1;
        if (ACAPI_Element_GetLinkFlags(surfaces[0], t, &flag) == NoError && flag == LinkSurfaceSpotLevel) member.insert(t);
    }
    std::size_t missing = 0;
    for (const API_Guid& s : site.spots)
        if (!member.count(s)) ++missing;
    if (missing > 0 || member.size() != site.spots.size())
        return std::to_string(member.size()) + " members, " + std::to_string(missing) + " of " + std::to_string(site.spots.size()) +
               " spot levels left out";
    const long rows = StoredTriangles(surfaces[0]);
    if (rows != static_cast<long>(site.triangles))
        return std::to_string(rows) + " triangles stored, " + std::to_string(site.triangles) + " in the triangulation of the points";
    return {};
}

// The process of the step: the site built, the first press timed and checked, then undone and made again.
void StepProcess(int n, FreshRun& run)
{
    Site site;
    std::string error;
    if (!MakeSite(SitePoints(n), &site, &error)) return run.SetError(error);
    run.first = TimedAndChecked([&] { MakeSurface(site); }, [&] { return CheckSurface(site); }, &error, &run.peakBytes);
    if (!error.empty()) return run.SetError("the first press: " + error);
    HostServices::UserUndo();
    if (!Surfaces().empty()) return run.SetError("the undo left the surface");
    run.repeat = TimedAndChecked([&] { MakeSurface(site); }, [&] { return CheckSurface(site); }, &error);
    if (!error.empty()) run.SetError("the warm repeat: " + error);
}

// ---- the peer ----------------------------------------------------------------------------------------------

using Cdt = CGAL::Constrained_Delaunay_triangulation_2<CGAL::Exact_predicates_inexact_constructions_kernel>;

void CgalProcess(int n, FreshRun& run)
{
    const Points p = SitePoints(n);
    std::vector<Cdt::Point> points;
    points.reserve(p.x.size());
    for (std::size_t i = 0; i < p.x.size(); ++i) points.emplace_back(p.x[i], p.y[i]);
    std::size_t vertices = 0;
    std::string error;
    run.first = TimedAndChecked(
        [&] {
            Cdt cdt;
            if (!Broken("peer")) cdt.insert(points.begin(), points.end());
            vertices = cdt.number_of_vertices();
        },
        [&] { return vertices == points.size() ? std::string() : "CGAL did not triangulate every point"; }, &error, &run.peakBytes);
    if (!error.empty()) run.SetError(error);
}

// ---- the rounds ------------------------------------------------------------------------------------------

std::map<int, FirstPresses> bySize;

void PalettePath(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    FirstPresses& presses = bySize[n];
    for (auto _ : state) {
        if (!presses.Run("the surface through the palette at " + std::to_string(n) + " spot levels", Rounds(n >= 1000000 ? 3 : 5),
                         [n](FreshRun& run) { StepProcess(n, run); }, [n](FreshRun& run) { CgalProcess(n, run); }))
            return state.SkipWithError(Failures().back().c_str());
        state.SetIterationTime(Median(presses.first));
    }
    state.counters["ratio"] = Median(presses.ratio);
    state.counters["peak_GB"] = Median(presses.peak) / GB;
}

}  // namespace

int main(int argc, char** argv)
{
    for (const int n : {Small, Middle, Large}) RegisterManuallyTimed("PalettePath", PalettePath, 1)->Arg(n);
    if (!RunBenchmarks(argc, argv)) return 1;
    Report("\nSurface through the palette (fill selected, create, confirm; processor time of the step)");
    for (const int n : {Middle, Large})
        bySize[n].Report("at " + std::to_string(n) + " spot levels", "a bare CGAL constrained Delaunay triangulation of the same points",
                         Target, n == Large ? PeakTarget : 0.0);
    const FirstPresses &small = bySize[Small], &middle = bySize[Middle];
    std::vector<double> growth;
    for (std::size_t r = 0; r < std::min(small.first.size(), middle.first.size()); ++r)
        growth.push_back(middle.first[r] / Middle / (small.first[r] / Small));
    if (!growth.empty()) {
        const Spread g = SpreadOf(growth);
        Report("time per spot level of the first press at %d over %d, rounds paired: %.2f-%.2f-%.2f (target %.1f: %s)", Middle, Small,
               g.min, g.median, g.max, GrowthTarget, Verdict(g.median <= GrowthTarget));
    }
    return Finish();
}
