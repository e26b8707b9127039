// The polyline slope: spot levels at a constant fall along a path (one polyline, one spline, or a chain of
// lines, arcs and polylines). The first click on the path gets the start height, the second the start
// height plus the fall times their distance along the path; then spot levels follow every spacing from the
// first click towards the second, or wherever the user clicks. Optionally the path becomes a ridge line
// through all of them.
//
// A positive fall raises the heights from the first click towards the second (the point slope's fall, by
// contrast, descends towards its click).
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Geometry/Arcs.hpp"
#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/GEOM.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"
#include "slopes/SlopeSupport.hpp"

namespace {

constexpr int SpotType = 1;
// The prompts of the clicks on the path: they say which way a positive fall runs.
constexpr short FirstPointPrompt = 102;
constexpr short NextPointPrompt = 103;
// The most spot levels one automatic placement makes, as the contour levels of a surface are bounded: a
// spacing that is tiny against the path would otherwise make millions of them and run out of memory.
constexpr int MaxAutomaticSpots = 10000;
const char* const NoPathText = "Please select a Polyline, a Spline or a Line/Arc/Polyline sequence!";
const char* const ChainKeptText = "The path could not be replaced by one polyline, so no ridge line was made.";
const char* const RidgeNoun = "ridge line";

enum class PathKind { Spline, Polyline, Chain };

// One run of the command: the path, its geometry and what was placed.
struct Run {
    explicit Run(Tervalon& owner) : addon(owner) {}
    Tervalon& addon;
    PathKind kind = PathKind::Chain;
    API_Guid spline{}, polyline{};
    GS::Array<API_Guid> chain;            // ordered once the pseudo polyline is built
    GS::Array<API_Coord> coords;          // the pseudo polyline of a chain
    GS::Array<API_PolyArc> arcs;
    API_Guid pathElement{};               // the line that becomes a ridge line
    GS::Array<API_Guid> spots;            // placed in this run, in order

    bool OnPath(const API_GetPointType& click) const
    {
        const API_Coord p{click.pos.x, click.pos.y};
        switch (kind) {
            case PathKind::Spline: return addon.IsSplineCoord(spline, p);
            case PathKind::Polyline: return addon.IsPolylineCoord(polyline, p);
            default: return Tervalon::IsPseudoPolylineCoord(coords, arcs, p) || chain.Contains(click.neig.guid);
        }
    }
    double Distance(const API_Coord& p) const
    {
        switch (kind) {
            case PathKind::Spline: return addon.CalculateDistanceAlongSpline(p, spline);
            case PathKind::Polyline: return addon.CalculateDistanceAlongPolyline(p, polyline);
            default: return Tervalon::CalculateDistanceAlongPseudoPolyline(p, coords, arcs);
        }
    }
    API_Coord Place(double distance) const
    {
        return kind == PathKind::Polyline ? addon.FindPlaceAlongPolyline(polyline, distance)
                                          : Tervalon::FindPlaceAlongPseudoPolyline(coords, arcs, distance);
    }
};

// A click on the path (or on the path element fixed for the ridge line) with its distance along the path;
// false when the user ends the input. A click off the path, or one the path gives no distance to, is asked
// for again.
bool ClickOnPath(const Run& run, API_Coord& at, double& distance, short promptText = NextPointPrompt)
{
    for (;;) {
        API_GetPointType click;
        if (!LevelInputs::PointInput(LevelInputs::AlertString(promptText), click, Tervalon::SpotLevelInput)) return false;
        const bool onPathElement = !IsNullGuid(run.pathElement) && click.neig.guid == run.pathElement;
        if (!run.OnPath(click) && !onPathElement) continue;
        at = API_Coord{click.pos.x, click.pos.y};
        distance = run.Distance(at);
        if (distance >= 0.0) return true;
    }
}

// A spot level at the plan point with the absolute height, appended to the run's spot levels; the host's
// refusal otherwise.
GSErrCode PlaceSpot(Run& run, const API_Coord& at, double height)
{
    GSErrCode refusal = NoError;
    const API_Guid spot = run.addon.CreateSpotLevel(at.x, at.y, height, SpotType, 0.0, &refusal);
    if (IsNullGuid(spot)) return refusal != NoError ? refusal : APIERR_REFUSEDCMD;
    run.spots.Push(spot);
    return NoError;
}

void TellRefusal(Tervalon& addon, GSErrCode refusal)
{
    LevelInputs::RefusedCreationAlert(LevelInputs::SpotLevelNoun, addon.defaultElem[Tervalon::SubTypeSpotLevel].header.layer, refusal);
}

// One spot level in its own undo step "Place Spot Level"; false when the host refused it (the user is told).
// `placed`, when given, is the progress flag the spot level sets; the palette shows the progress at once.
bool PlaceSpotStep(Run& run, const API_Coord& at, double height, bool* placed = nullptr)
{
    GSErrCode refusal = NoError;
    ACAPI_CallUndoableCommand(GS::UniString("Place Spot Level"), [&]() -> GSErrCode {
        refusal = PlaceSpot(run, at, height);
        return refusal == NoError ? NoError : LevelInputs::NothingMade;
    });
    if (refusal != NoError) TellRefusal(run.addon, refusal);
    if (placed != nullptr) *placed = refusal == NoError;
    run.addon.slopeAlongPalette.Refresh();
    return refusal == NoError;
}

// The path element for the ridge line: the spline, the polyline, or the polyline that replaces the chain
// (its own undo step), added to the selection. Null when the chain could not be replaced (the user is told).
API_Guid FixPathElement(Run& run)
{
    if (run.kind == PathKind::Spline) return run.spline;
    if (run.kind == PathKind::Polyline) return run.polyline;
    GS::Array<API_Guid> chain = run.chain;
    const API_Guid polyline = run.addon.CreatePolylineFromLineArcPolylineChain(chain);
    if (IsNullGuid(polyline)) {
        DGAlert(DG_WARNING, GS::UniString("Tervalon"), GS::UniString(), GS::UniString(ChainKeptText), GS::UniString("OK"));
        return APINULLGuid;
    }
    SlopeSupport::AddToSelection(polyline, API_PolyLineID);
    return polyline;
}

// The path element becomes a ridge line through the run's spot levels. Inside an undo step; the host's
// refusal of the ridge object.
GSErrCode RidgeLineStep(Run& run)
{
    Tervalon& addon = run.addon;
    API_Guid path = run.pathElement;
    if (IsNullGuid(path)) return NoError;
    addon.AddSpotLevelCoordsToRidgeLine2DAsNodes(path, run.spots);
    addon.placeTextInteractively = false;
    GSErrCode refusal = NoError;
    API_Guid ridge = addon.CreateRidgeLineOnElement(path, false, GEOM::Pi, false, &refusal);
    if (IsNullGuid(ridge)) return refusal != NoError ? refusal : APIERR_REFUSEDCMD;
    addon.UpdateParentArrowsToLineEnds(run.spots, path);
    // The path keeps this link to each spot level: the ridge-line links below find the pair linked and
    // leave it, and the change engine follows it to drag the spot levels with the path's vertices.
    for (const API_Guid& spot : run.spots) ACAPI_Element_Link(path, spot, LinkSlopeSpot);
    addon.MakeRidgeLineConnections(run.spots, path, ridge, false);
    TypVektor<API_Guid> changed;
    changed.Append(ridge);
    addon.UpdatePositions(changed, false, false);
    addon.RemoveRidgeParentLines(ridge);
    return NoError;
}

void TellRidgeRefusal(Tervalon& addon, GSErrCode refusal)
{
    LevelInputs::RefusedCreationAlert(RidgeNoun, addon.categories.GetLayerByGDLIndex(addon.categories.GetActIndex(), Tervalon::SubTypeRidgeLine),
                                      refusal);
}

// Reads the selection into the run's path; false (the alert shown) when it holds none.
bool ReadPath(Run& run, SlopeAlongPalette& palette)
{
    Tervalon& addon = run.addon;
    palette.ridgeLineAllowed = true;
    const GS::Array<API_Neig> selection = Tervalon::SelectedNeigs();
    addon.UpdateTeamWorkData();
    GS::Array<API_Guid> splines, polylines;
    for (const API_Neig& neig : selection) {
        API_Element element;
        if (!LevelInputs::ReadElement(neig.guid, element)) continue;
        // Another member's element is left out, and the path cannot become a ridge line.
        if (addon.projectInfo.teamwork && element.header.userId != addon.projectInfo.userId) {
            palette.ridgeLineAllowed = false;
            continue;
        }
        GS::Array<API_Guid> links;
        ACAPI_Element_GetLinks(neig.guid, &links);
        switch (element.header.typeID) {
            case API_LineID: run.chain.Push(neig.guid); break;
            case API_ArcID: {
                // A whole circle is no piece of a path.
                const API_ArcType& a = element.arc;
                if (!Geometry::GenArc::CreateCircleArc(a.origC, a.r, a.begAng, a.endAng, a.reflected).IsWholeCircle())
                    run.chain.Push(neig.guid);
                break;
            }
            case API_PolyLineID:
                polylines.Push(neig.guid);
                run.chain.Push(neig.guid);
                if (!links.IsEmpty()) palette.ridgeLineAllowed = false;
                break;
            case API_SplineID:
                splines.Push(neig.guid);
                if (!links.IsEmpty()) palette.ridgeLineAllowed = false;
                break;
            default: break;
        }
    }
    if (splines.GetSize() == 1) {
        run.kind = PathKind::Spline;
        run.spline = splines[0];
    } else if (run.chain.GetSize() == 1 && polylines.GetSize() == 1) {
        run.kind = PathKind::Polyline;
        run.polyline = polylines[0];
    } else if (run.chain.IsEmpty()) {
        DGAlert(DG_INFORMATION, GS::UniString("Tervalon"), GS::UniString(), GS::UniString(NoPathText), GS::UniString("OK"));
        return false;
    } else {
        run.kind = PathKind::Chain;
        addon.CreatePseudoPolylineFromLineArcPolylineChain(run.chain, run.coords, run.arcs);
    }
    return true;
}

// Number of spacings between the clicks, each a place for an automatic spot level: none for a spacing that
// is not positive; it may be too many to place (see TooManyPlaces) or not finite.
double Spacings(double delta, double spacing)
{
    if (!(spacing > 0.0)) return 0.0;
    return std::floor(std::fabs(delta) / spacing);
}

bool TooManyPlaces(double spacings) { return !(spacings <= static_cast<double>(MaxAutomaticSpots)); }

// Number of automatic spot levels between the clicks: none for a spacing that is not positive or that
// would place more than the cap.
int AutomaticCount(double delta, double spacing)
{
    const double count = Spacings(delta, spacing);
    return TooManyPlaces(count) ? 0 : static_cast<int>(count);
}

// The user is told that the spacing would place too many spot levels, with their count.
void TellTooManyPlaces(double spacing, double spacings)
{
    char count[64];
    if (!std::isfinite(spacings))
        std::snprintf(count, sizeof count, "countless");
    else if (spacings < 1e15)
        std::snprintf(count, sizeof count, "%.0f", spacings);
    else
        std::snprintf(count, sizeof count, "%g", spacings);
    char text[256];
    std::snprintf(text, sizeof text,
                  "A spacing of %g m would place %s spot levels between the two clicks, more than the %d one placement may "
                  "make. No further spot level was placed: choose a larger spacing.",
                  spacing, count, MaxAutomaticSpots);
    DGAlert(DG_ERROR, GS::UniString("Tervalon"), GS::UniString(), GS::UniString(text), GS::UniString("OK"));
}

// The places every spacing from the first click towards the second, each with its number of spacings from
// the first; a place on the second spot level is left out (that spot level stands there already).
GS::Array<API_Coord> AutomaticPlaces(Run& run, double d1, double delta, double spacing, const API_Coord& second,
                                     GS::Array<int>& steps)
{
    GS::Array<API_Coord> places;
    const int count = AutomaticCount(delta, spacing);
    if (count <= 0) return places;
    if (run.kind == PathKind::Spline) {
        FloorPlanScope floorPlan;
        API_Element element;
        API_ElementMemo memo;
        std::memset(static_cast<void*>(&memo), 0, sizeof memo);
        if (LevelInputs::ReadElement(run.spline, element) && ACAPI_Element_GetMemo(run.spline, &memo, APIMemoMask_Polygon) == NoError) {
            const Int32 n = memo.coords == nullptr ? 0 : BMGetHandleSize(reinterpret_cast<GSHandle>(memo.coords)) / sizeof(API_Coord);
            Tervalon::CalculateSpotsAlongSpline(element, memo, places, d1, spacing, count, n, delta < 0.0);
        }
        ACAPI_DisposeElemMemoHdls(&memo);
    } else {
        for (int k = 1; k <= count; ++k) places.Push(run.Place(delta < 0.0 ? d1 - k * spacing : d1 + k * spacing));
    }
    GS::Array<API_Coord> kept;
    for (GS::UIndex k = 0; k < places.GetSize(); ++k) {
        const API_Coord& p = places[k];
        if (std::fabs(p.x - second.x) < GEOM::Eps && std::fabs(p.y - second.y) < GEOM::Eps) continue;
        kept.Push(p);
        steps.Push(static_cast<int>(k) + 1);
    }
    return kept;
}

}  // namespace

void Tervalon::CreatePolylineSlope()
{
    if (!UpdateDefaultElem(SubTypeSpotLevel) || !UpdateDefaultElem(SubTypeRidgeLine)) return;
    FloorPlanScope floorPlan;
    SlopeAlongPalette& palette = slopeAlongPalette;
    Run run(*this);
    if (!ReadPath(run, palette)) return;

    palette.firstSpotPlaced = palette.secondSpotPlaced = palette.finished = false;
    SlopeSupport::OpenBesideMouse(palette, PaletteControlFlags);
    GatherSpotLevelsAndTervaSurfaces(false);

    // The first click gets the start height, the second the fall along the path from it.
    API_Coord first{}, second{};
    double d1 = 0.0, d2 = 0.0;
    while (!palette.firstSpotPlaced) {
        if (!ClickOnPath(run, first, d1, FirstPointPrompt)) {
            palette.Close();
            return;
        }
        PlaceSpotStep(run, first, palette.startHeight, &palette.firstSpotPlaced);
    }
    while (!palette.secondSpotPlaced) {
        if (!ClickOnPath(run, second, d2)) {
            palette.Close();
            return;
        }
        PlaceSpotStep(run, second, palette.startHeight + palette.fallPercent / 100.0 * std::fabs(d2 - d1), &palette.secondSpotPlaced);
    }
    const double delta = d2 - d1;
    // Too many places for the spacing: nothing further is made (the path stays as it is).
    if (palette.automatic && TooManyPlaces(Spacings(delta, palette.spacing))) {
        TellTooManyPlaces(palette.spacing, Spacings(delta, palette.spacing));
        palette.Close();
        return;
    }
    if (palette.createRidgeLine) run.pathElement = FixPathElement(run);

    if (palette.automatic) {
        const double spacing = palette.spacing;
        GS::Array<int> steps;
        const GS::Array<API_Coord> places = AutomaticPlaces(run, d1, delta, spacing, second, steps);
        GSErrCode refusal = NoError, ridgeRefusal = NoError;
        const bool withRidge = palette.createRidgeLine;
        ACAPI_CallUndoableCommand(GS::UniString("Place Spot Levels (with or without Ridge Line)"), [&]() -> GSErrCode {
            for (GS::UIndex k = 0; k < places.GetSize(); ++k) {
                const double s = steps[k] * spacing;
                if ((refusal = PlaceSpot(run, places[k], palette.startHeight + s * palette.fallPercent / 100.0)) != NoError)
                    return refusal;
            }
            // A ridge object the host refuses leaves the spot levels placed.
            if (withRidge) ridgeRefusal = RidgeLineStep(run);
            return NoError;
        });
        if (refusal != NoError) TellRefusal(*this, refusal);
        if (ridgeRefusal != NoError) TellRidgeRefusal(*this, ridgeRefusal);
        palette.Close();
        return;
    }

    for (;;) {
        API_Coord at{};
        double d = 0.0;
        const bool clicked = !palette.finished && ClickOnPath(run, at, d);
        if (clicked) {
            const double s = delta >= 0.0 ? d - d1 : d1 - d;
            PlaceSpotStep(run, at, palette.startHeight + palette.fallPercent / 100.0 * s);
        }
        if (clicked && !palette.finished) continue;
        if (palette.finished && palette.createRidgeLine) {
            // A ridge line asked for after the second click fixes its path element now.
            if (IsNullGuid(run.pathElement)) run.pathElement = FixPathElement(run);
            GSErrCode ridgeRefusal = NoError;
            if (!IsNullGuid(run.pathElement))
                ACAPI_CallUndoableCommand(GS::UniString("Create Ridge Line"), [&]() -> GSErrCode {
                    ridgeRefusal = RidgeLineStep(run);
                    return ridgeRefusal == NoError ? NoError : LevelInputs::NothingMade;
                });
            if (ridgeRefusal != NoError) TellRidgeRefusal(*this, ridgeRefusal);
        }
        palette.Close();
        return;
    }
}
