// Cut and fill as a user runs it: two terrain surfaces of 100,000 spot levels each (the existing ground and
// a design in a category of its own) selected, "Volumetrics" pressed in the surface palette, the boundary
// drawn (an octagon well inside both), the table's place clicked. Timed: the whole command, from the press
// until the host has delivered what followed it (the volumetrics surface made over the difference of the
// two triangulations, its cut/fill table written), the first press in a fresh process (the site built in
// it first, nothing else run before), against a bare CGAL Delaunay triangulation of both point sets,
// without constraints, in a fresh process of its own (target: within 12x, the process's peak memory within
// 0.8 GB). The press repeated in the same process (the first undone) is shown beside it. Also shown,
// without a target: the computation alone (the difference surface and its sums on triangle lists made
// beforehand), the first time in a fresh process, against the same CGAL run.
//
// Both terrains are planes (their triangulations are then exact), so the volumes have analytic values: the
// integral of the positive and of the negative part of the difference of the two planes over the octagon.
// After every timed run the table's fill and cut volumes and its projected area (or the sums of the
// computation alone) must equal them to 1e-6 relative, and the command must report nothing, or the
// program fails; so does a CGAL run that did not triangulate every point.
//
// Each round runs each side in a process of its own, which goes first alternating; times are the
// processor time of the process during the step. Printed: min, median and max of the ratios of the pairs,
// with "met" or "missed", and of the times and the peak memory.
//
// Steps that a check run breaks (TERVALON_BENCH_BREAK, see BenchSupport.hpp): "press" (the press does
// nothing), "computation" (nothing is computed), "peer" (CGAL triangulates nothing).
#include <benchmark/benchmark.h>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "BenchSupport.hpp"
#include "Geometry/Polygons.hpp"
#include "Geometry/Triangulation.hpp"
#include "HostServices.hpp"
#include "HostUI.hpp"
#include "HostWorld.hpp"
#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"
#include "surface/VolumetricsGeometry.hpp"

namespace {

using namespace BenchSupport;

const int Points = Scaled(100000, 1000);  // spot levels of each surface
constexpr double Side = 1000.0;
constexpr double Target = 12.0;         // the first press over the bare triangulations
constexpr double PeakTarget = 0.8 * GB;  // the peak memory of the process of the first press
constexpr double Tolerance = 1e-6;  // relative, of the volumes and the area
const int RoundCount = Rounds(3);
constexpr short SurfacePalette = 32470, VolumetricsItem = 8;
constexpr short DesignCategory = 2;

// The existing ground and the design: planes, the design's difference to the ground 0 along a line
// through the octagon (the design above the ground east of it: fill there, cut west of it).
double Ground(double x, double y) { return 100.0 + 0.002 * x + 0.001 * y; }
double Difference(double x, double y) { return 0.004 * (x - 500.0) + 0.001 * (y - 500.0) + 0.3; }
double Design(double x, double y) { return Ground(x, y) + Difference(x, y); }

// The boundary the user draws: an octagon around the middle of the square.
std::vector<API_Coord> Octagon()
{
    std::vector<API_Coord> points;
    for (int k = 0; k < 8; ++k) {
        const double a = (k + 0.5) * 3.14159265358979323846 / 4;
        points.push_back(API_Coord{Side / 2 + 430.0 * std::cos(a), Side / 2 + 430.0 * std::sin(a)});
    }
    return points;
}

// ---- the analytic volumes --------------------------------------------------------------------------------

// The part of the convex polygon where sign * Difference >= 0.
std::vector<API_Coord> Clip(const std::vector<API_Coord>& polygon, double sign)
{
    std::vector<API_Coord> out;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const API_Coord& a = polygon[i];
        const API_Coord& b = polygon[(i + 1) % polygon.size()];
        const double da = sign * Difference(a.x, a.y), db = sign * Difference(b.x, b.y);
        if (da >= 0.0) out.push_back(a);
        if ((da >= 0.0) != (db >= 0.0)) {
            const double t = da / (da - db);
            out.push_back(API_Coord{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    }
    return out;
}

// Area and centroid of a simple polygon.
void AreaAndCentroid(const std::vector<API_Coord>& p, double* area, API_Coord* centroid)
{
    double a = 0.0, cx = 0.0, cy = 0.0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const API_Coord& u = p[i];
        const API_Coord& v = p[(i + 1) % p.size()];
        const double cross = u.x * v.y - v.x * u.y;
        a += cross;
        cx += (u.x + v.x) * cross;
        cy += (u.y + v.y) * cross;
    }
    *area = a / 2.0;
    *centroid = a == 0.0 ? API_Coord{0.0, 0.0} : API_Coord{cx / (3.0 * a), cy / (3.0 * a)};
}

struct Volumes {
    double fill = 0.0, cut = 0.0, area = 0.0;
};

// The integral of a linear function over a polygon is its area times the function at the centroid.
Volumes AnalyticVolumes()
{
    Volumes v;
    API_Coord c{};
    AreaAndCentroid(Octagon(), &v.area, &c);
    double a = 0.0;
    AreaAndCentroid(Clip(Octagon(), 1.0), &a, &c);
    v.fill = a * Difference(c.x, c.y);
    AreaAndCentroid(Clip(Octagon(), -1.0), &a, &c);
    v.cut = -a * Difference(c.x, c.y);
    return v;
}

// ---- the project -------------------------------------------------------------------------------------------

struct Terrain {
    std::vector<double> x, y;
    API_Guid surface{};
};
Terrain existing, design;

// Random points over the square with its corners (the design's square a little inside the ground's).
void MakePoints(Terrain& t, unsigned seed, double margin)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> where(margin, Side - margin);
    for (const double cx : {margin, Side - margin})
        for (const double cy : {margin, Side - margin}) t.x.push_back(cx), t.y.push_back(cy);
    while (static_cast<int>(t.x.size()) < Points) t.x.push_back(where(random)), t.y.push_back(where(random));
}

// The spot levels of a terrain (in the category given), a fill around them and the surface on it.
GSErrCode MakeSurface(Terrain& t, double (*height)(double, double), double margin, short category)
{
    const Int32 spotLib = HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeSpotLevel]);
    API_Element e = NewObject(spotLib);
    // The part's own parameters, with the category.
    API_ElementMemo defaults;
    std::memset(static_cast<void*>(&defaults), 0, sizeof defaults);
    double a = 1.0, b = 1.0;
    Int32 count = 0;
    if (GSErrCode err = ACAPI_LibPart_GetParams(spotLib, &a, &b, &count, &defaults.params)) return err;
    const Int32 i = RARUrud::GetParamIndex("iCategory", defaults.params);
    if (i >= 0) (*defaults.params)[i].value.real = category;
    TypVektor<API_Guid> members, none;
    for (std::size_t k = 0; k < t.x.size(); ++k) {
        e.object.pos = {t.x[k], t.y[k]};
        e.object.level = height(t.x[k], t.y[k]);
        if (GSErrCode err = ACAPI_Element_Create(&e, &defaults)) return err;
        members.Append(e.header.guid);
    }
    ACAPI_DisposeElemMemoHdls(&defaults);
    API_ElementMemo memo{};
    API_Guid fill{};
    GSErrCode err = CreateSquareFill(margin - 1.0, Side - margin + 1.0, &fill, &memo);
    if (err == NoError) {
        addOn->CreateTervaSurface(members, &fill, memo.coords, memo.parcs, memo.pends, none, &t.surface);
        if (IsNullGuid(t.surface)) err = APIERR_GENERAL;
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    if (err == NoError) addOn->SetCategoryForElement(t.surface, category, true);
    return err;
}

bool MakeProject(std::string* error)
{
    if (!LoadAddOnWithExtension("/tmp/tervalon_bench_volumetrics_prefs.json", error)) return false;
    HostServices::NewProject();
    HostServices::DrainEventLoop();
    MakePoints(existing, 21, 0.0);
    MakePoints(design, 22, 5.0);
    const GSErrCode err = ACAPI_CallUndoableCommand("Site", [&]() -> GSErrCode {
        addOn->UpdateDefaultElem(Tervalon::SubTypeSurface);
        if (GSErrCode e = MakeSurface(existing, Ground, 0.0, 1)) return e;
        return MakeSurface(design, Design, 5.0, DesignCategory);
    });
    HostServices::DrainEventLoop();
    if (err != NoError) {
        *error = "the two terrains could not be made";
        return false;
    }
    HostServices::InvokeMenu(32503, 4);
    HostServices::DrainEventLoop();
    if (HostUI::FindWindow(SurfacePalette) == 0) {
        *error = "the surface palette does not open";
        return false;
    }
    return true;
}

// ---- the command ------------------------------------------------------------------------------------------

// The volumetrics surfaces of the project (those that show a stamp).
std::vector<API_Guid> VolumetricsSurfaces()
{
    std::vector<API_Guid> found;
    GS::Array<API_Guid> objects;
    ACAPI_Element_GetElemList(API_ObjectID, &objects);
    for (const API_Guid& g : objects) {
        if (g == existing.surface || g == design.surface || !addOn->IsSameLib(g, Tervalon::SubTypeSurface, true)) continue;
        found.push_back(g);
    }
    return found;
}

// The user's command: the two surfaces selected, the press, the boundary drawn, the table's place clicked.
// Broken, the press does nothing.
void RunCommand()
{
    if (Broken("press")) return;
    HostServices::UserSelect({existing.surface, design.surface});
    const std::vector<API_Coord> octagon = Octagon();
    HostUI::InputAction start;
    start.kind = HostUI::InputAction::Click;
    start.pos = API_Coord3D{octagon[0].x, octagon[0].y, 0.0};
    HostUI::QueueInput(start);
    HostUI::InputAction boundary;
    boundary.kind = HostUI::InputAction::Poly;
    boundary.closePoly = true;
    for (std::size_t k = 1; k < octagon.size(); ++k) boundary.points.push_back(API_Coord3D{octagon[k].x, octagon[k].y, 0.0});
    HostUI::QueueInput(boundary);
    HostUI::InputAction stamp;
    stamp.kind = HostUI::InputAction::Click;
    stamp.pos = API_Coord3D{Side + 100.0, Side / 2, 0.0};
    HostUI::QueueInput(stamp);
    HostUI::Click(SurfacePalette, VolumetricsItem);
    HostServices::DrainEventLoop();
}

// The number a cell of the table shows ("123.45 m³"); NaN when the row is missing.
double TableValue(const API_Guid& surface, const char* row)
{
    double value = std::nan("");
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars) != NoError) return value;
    const Int32 i = RARUrud::GetParamIndex("tSheet", memo.params);
    if (i >= 0) {
        GS::PagedArray<GS::UniString, 8u> cells;
        RARUrud::GetParamArray((*memo.params)[i], cells);
        for (GS::UIndex k = 0; k + 1 < cells.GetSize(); k += 2)
            if (cells[k] == GS::UniString(row)) value = std::strtod(cells[k + 1].ToUtf8().c_str(), nullptr);
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    return value;
}

// What is wrong with the figures against the analytic volumes, empty when nothing.
std::string AgainstTruth(double fill, double cut, double area)
{
    const Volumes truth = AnalyticVolumes();
    std::string wrong;
    for (const auto& [row, got, expected] : {std::tuple<const char*, double, double>{"Fill Volume", fill, truth.fill},
                                             {"Cut Volume", cut, truth.cut},
                                             {"Horizontal Projected Area", area, truth.area}}) {
        if (std::fabs(got - expected) <= Tolerance * expected) continue;
        char line[200];
        std::snprintf(line, sizeof line, "%s%s %.6f, analytic %.6f", wrong.empty() ? "" : "; ", row, got, expected);
        wrong += line;
    }
    return wrong;
}

// What is wrong with the volumetrics surface the command made, empty when nothing: the command must
// report nothing (the two planes leave nothing out, and every contour level is drawn), one volumetrics
// surface must stand, and its table must hold the analytic volumes.
std::string CheckTable(std::size_t reportsBefore)
{
    if (HostUI::Reports().size() > reportsBefore) return "the command reported: " + HostUI::Reports().back();
    const std::vector<API_Guid> made = VolumetricsSurfaces();
    if (made.size() != 1) return std::to_string(made.size()) + " volumetrics surfaces stand instead of one";
    return AgainstTruth(TableValue(made[0], "Fill Volume"), TableValue(made[0], "Cut Volume"),
                        TableValue(made[0], "Horizontal Projected Area"));
}

// The process of the command: the site built, the first press timed and checked, then undone and pressed
// again.
void CommandProcess(FreshRun& run)
{
    std::string error;
    if (!MakeProject(&error)) return run.SetError(error);
    std::size_t reports = HostUI::Reports().size();
    run.first = TimedAndChecked(RunCommand, [&] { return CheckTable(reports); }, &error, &run.peakBytes);
    if (!error.empty()) return run.SetError("the first press: " + error);
    HostServices::UserUndo();
    if (!VolumetricsSurfaces().empty()) return run.SetError("the undo left the volumetrics surface");
    reports = HostUI::Reports().size();
    run.repeat = TimedAndChecked(RunCommand, [&] { return CheckTable(reports); }, &error);
    if (!error.empty()) run.SetError("the warm repeat: " + error);
}

// ---- the computation alone and CGAL ------------------------------------------------------------------

std::vector<Geometry::Triangle3D> Triangles(const Terrain& t, double (*height)(double, double))
{
    std::vector<double> z;
    for (std::size_t k = 0; k < t.x.size(); ++k) z.push_back(height(t.x[k], t.y[k]));
    Geometry::DelaunayTriangulation dt(nullptr, nullptr, nullptr, nullptr, 0, t.x.data(), t.y.data(), z.data(),
                                       static_cast<Int32>(t.x.size()), nullptr, 0);
    GS::Array<Geometry::TDTri> tris;
    dt.TDTriangulate(tris);
    std::vector<Geometry::Triangle3D> out;
    for (const Geometry::TDTri& tri : tris) {
        API_Coord3D v[3];
        for (int k = 0; k < 3; ++k) v[k] = dt.GetVertex(tri[k]);
        out.emplace_back(v[0], v[1], v[2]);
    }
    return out;
}

// The process of the computation alone: the two triangle lists made, then the difference and its sums
// timed and checked twice.
void ComputationProcess(FreshRun& run)
{
    MakePoints(existing, 21, 0.0);
    MakePoints(design, 22, 5.0);
    const std::vector<Geometry::Triangle3D> first = Triangles(existing, Ground), second = Triangles(design, Design);
    GS::Array<Geometry::Coord> corners;
    for (const API_Coord& c : Octagon()) corners.Push(Geometry::Coord(c.x, c.y));
    const Geometry::CustomIrregularPolygon2D octagon(corners);
    VolumetricsGeometry::CutFill sums;
    auto compute = [&] {
        sums = {};
        if (Broken("computation")) return;
        const VolumetricsGeometry::Region region(octagon, first.size());
        sums = VolumetricsGeometry::Sum(VolumetricsGeometry::Difference(first, second, region), &region);
    };
    auto check = [&] { return AgainstTruth(sums.fill, sums.cut, sums.planArea); };
    std::string error;
    run.first = TimedAndChecked(compute, check, &error, &run.peakBytes);
    if (!error.empty()) return run.SetError("the first computation: " + error);
    run.repeat = TimedAndChecked(compute, check, &error);
    if (!error.empty()) run.SetError("the repeated computation: " + error);
}

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Delaunay = CGAL::Delaunay_triangulation_2<K>;

// The peer's process: both point sets made, then each triangulated on its own, without constraints.
void CgalProcess(FreshRun& run)
{
    MakePoints(existing, 21, 0.0);
    MakePoints(design, 22, 5.0);
    std::vector<K::Point_2> points[2];
    for (const Terrain* t : {&existing, &design})
        for (std::size_t i = 0; i < t->x.size(); ++i) points[t == &design].emplace_back(t->x[i], t->y[i]);
    std::size_t vertices[2] = {0, 0};
    std::string error;
    run.first = TimedAndChecked(
        [&] {
            for (int k = 0; k < 2; ++k) {
                Delaunay dt;
                if (!Broken("peer")) dt.insert(points[k].begin(), points[k].end());
                vertices[k] = dt.number_of_vertices();
            }
        },
        [&] {
            return vertices[0] == points[0].size() && vertices[1] == points[1].size() ? std::string()
                                                                                      : "CGAL did not triangulate every point";
        },
        &error, &run.peakBytes);
    if (!error.empty()) run.SetError(error);
}

// ---- the paired rounds -------------------------------------------------------------------------------------

const char* const Peer = "a bare CGAL Delaunay triangulation of both point sets without constraints";
FirstPresses command, computation;

void BM_VolumetricsCommand(benchmark::State& state)
{
    for (auto _ : state) {
        if (!command.Run("the volumetrics command", RoundCount, CommandProcess, CgalProcess)) return state.SkipWithError(Failures().back().c_str());
        state.SetIterationTime(Median(command.first));
    }
    state.counters["ratio"] = Median(command.ratio);
    state.counters["peak_GB"] = Median(command.peak) / GB;
}

void BM_ComputationAlone(benchmark::State& state)
{
    for (auto _ : state) {
        if (!computation.Run("the computation alone", RoundCount, ComputationProcess, CgalProcess))
            return state.SkipWithError(Failures().back().c_str());
        state.SetIterationTime(Median(computation.first));
    }
    state.counters["ratio"] = Median(computation.ratio);
}

BENCHMARK(BM_VolumetricsCommand)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputationAlone)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!RunBenchmarks(argc, argv)) return 1;
    const Volumes truth = AnalyticVolumes();
    Report("\nCut and fill of two surfaces of %d spot levels over an octagon of %.2f m2 (fill %.2f m3, cut %.2f m3, as the "
           "analytic values within %.0e after every timed run)",
           Points, truth.area, truth.fill, truth.cut, Tolerance);
    command.Report("the whole command", Peer, Target, PeakTarget);
    if (!computation.ratio.empty()) {
        const Spread r = SpreadOf(computation.ratio), f = SpreadOf(computation.first), w = SpreadOf(computation.repeat);
        Report("the computation alone, the first time in a fresh process / the same peer: %.2f-%.2f-%.2f (no target); %.3f-%.3f-%.3f s, "
               "repeated %.3f-%.3f-%.3f s",
               r.min, r.median, r.max, f.min, f.median, f.max, w.min, w.median, w.max);
    }
    return Finish();
}
