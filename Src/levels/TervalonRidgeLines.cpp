// The ridge-line command. What the selection holds decides the mode:
// - nothing (or only other elements): free points clicked one after the other, each on an existing spot
//   level or a new one; a click on the last point again, or a cancel, ends the input, and a new polyline
//   through the points carries the ridge line. A first click on a free spline or polyline continues in
//   the spline or polyline mode instead;
// - one free spline: spot levels clicked on the spline (at the closest spline point) become its nodes;
// - one free polyline: spot levels clicked on its edges become its vertices; the palette's checkmark
//   builds the ridge line, a cancel without it builds nothing (the new spot levels clicked are made);
// - lines, arcs and polyline segments that join into one chain: spot levels clicked on the chain's
//   joints and ends, and a new polyline along the chain carries the ridge line.
// A click where a spot level stands already takes that one: one spot level per position, however often
// it is clicked. A selected polyline or spline that carries a ridge line already ends the command.
//
// The points clicked are held until the input ends; then everything the command makes (the new spot
// levels, the polyline, the ridge object and their ties) is one undo step "Create Ridge Line". An undo
// the user runs while the input waits leaves no trace in the command: a point whose spot level it
// removed is dropped from the points. The ridge line needs two free points (with fewer the user is told
// and nothing is made) or at least one spot level on its line; the add-on's interactive text placement
// is as it was afterwards.
#include <cmath>
#include <cstring>
#include <functional>

#include "Geometry/Polylines.hpp"
#include "Geometry/Splines.hpp"
#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"
#include "levels/RidgeInputs.hpp"

using RidgeInputs::Mode;

namespace {

using RidgeInputs::PendingSpot;
using RidgeInputs::PendingSpots;

constexpr short FreePrompt = 81;
constexpr short PolylinePrompt = 82;
constexpr short SplinePrompt = 83;
constexpr short ChainPrompt = 24;
constexpr short OldPrompt = 28;
constexpr short HiddenRidgeLayerText = 27;
constexpr short SpotUndoName = 3;
constexpr double Pi = 3.141592653589793;
const char* const RidgeUndoName = "Create Ridge Line";
const char* const RefusedReport = "No ridge line was made: the host refused to create its elements.";
const char* const LineRemovedReport = "No ridge line was made: its line was removed while the points were clicked.";
const char* const OnePointText = "A ridge line needs at least two points. Nothing was created.";

bool ClickPoint(const GS::UniString& prompt, API_GetPointType& click, RubberLineInfoProc rubber)
{
    return LevelInputs::PointInput(prompt, click, rubber);
}

API_Coord PlanOf(const API_Coord3D& point) { return API_Coord{point.x, point.y}; }

// The point of a spot level that stands, at its present position and absolute height.
PendingSpot StandingPoint(const API_Element& spot)
{
    PendingSpot point;
    point.guid = spot.header.guid;
    point.at = API_Coord3D{spot.object.pos.x, spot.object.pos.y, LevelInputs::AbsoluteHeight(spot)};
    return point;
}

// Adds the spot level as a point unless it is one already.
void AddStanding(PendingSpots& points, const API_Guid& spot)
{
    for (GS::UIndex i = 0; i < points.GetSize(); ++i)
        if (points[i].guid == spot) return;
    API_Element element;
    if (LevelInputs::ReadElement(spot, element)) points.Add(StandingPoint(element));
}

// A new point at the palette height, its text placed by the user when the add-on asks for that.
PendingSpot NewPoint(Tervalon& addon, const API_Coord& at)
{
    PendingSpot point;
    point.at = API_Coord3D{at.x, at.y, addon.contourPalette.height};
    RidgeInputs::PlaceLabel(addon, point);
    return point;
}

// The rubber lines of the free input follow the points.
void ShowPoints(const PendingSpots& points)
{
    Tervalon::ridgePoints.Clear();
    for (GS::UIndex i = 0; i < points.GetSize(); ++i) Tervalon::ridgePoints.Append(points[i].at);
}

// A new point of the free input joins the input snapshot without a spot level yet, so that the height
// palette shows its height under the cursor; its spot level takes that entry when it is made.
void AddToSnapshot(const API_Coord3D& at)
{
    Tervalon::spotGuids.Append(APINULLGuid);
    Tervalon::spotLevels.Append(at);
}
void TakeIntoSnapshot(const API_Guid& spot, const API_Coord3D& at)
{
    for (GS::UIndex i = 0; i < Tervalon::spotGuids.GetSize(); ++i) {
        if (Tervalon::spotGuids[i] != APINULLGuid || !LevelInputs::SamePlanPosition(PlanOf(Tervalon::spotLevels[i]), PlanOf(at)))
            continue;
        Tervalon::spotGuids[i] = spot;
        Tervalon::spotLevels[i] = at;
        return;
    }
    Tervalon::spotGuids.Append(spot);
    Tervalon::spotLevels.Append(at);
}
// When the input has ended: the entries of points that were not made leave the snapshot.
void DropUnmadeFromSnapshot()
{
    TypVektor<API_Guid> guids;
    TypVektor<API_Coord3D> levels;
    for (GS::UIndex i = 0; i < Tervalon::spotGuids.GetSize() && i < Tervalon::spotLevels.GetSize(); ++i) {
        if (Tervalon::spotGuids[i] == APINULLGuid) continue;
        guids.Append(Tervalon::spotGuids[i]);
        levels.Append(Tervalon::spotLevels[i]);
    }
    Tervalon::spotGuids = guids;
    Tervalon::spotLevels = levels;
}

// A spot level of a free input: independent (an empty dependency record), its script run, observed, and
// in the input snapshot so that later clicks snap onto it. Null when it cannot be made.
API_Guid CreateFreeSpotLevel(Tervalon& addon, const PendingSpot& point)
{
    const API_Guid spot = RidgeInputs::MakeSpotLevel(addon, point);
    if (spot == APINULLGuid) return spot;
    ConnectionData record;
    CDataStorage::SaveToElement(spot, ConnectionData::UserDataVersion, record);
    API_Elem_Head header{};
    header.guid = spot;
    ACAPI_Element_GetHeader(&header);
    ACAPI_Goodies(APIAny_RunGDLParScriptID, &header);
    ACAPI_Element_AttachObserver(spot, 0);
    API_Element created;
    if (LevelInputs::ReadElement(spot, created)) TakeIntoSnapshot(spot, StandingPoint(created).at);
    return spot;
}

// The ridge object on the line with the spot levels as its nodes, tied together and computed.
GSErrCode BuildOnLine(Tervalon& addon, API_Guid line, GS::Array<API_Guid>& spots, bool insertNodes)
{
    if (line == APINULLGuid || spots.IsEmpty()) return LevelInputs::NothingMade;
    RidgeInputs::TextPlacementOff textOff(addon);
    API_Guid ridge = addon.CreateRidgeLineOnElement(line, false, Pi, false);
    if (ridge == APINULLGuid) return LevelInputs::NothingMade;
    if (insertNodes) addon.AddSpotLevelCoordsToRidgeLine2DAsNodes(line, spots);
    addon.MakeRidgeLineConnections(spots, line, ridge, false);
    RidgeInputs::UpdateRidge(addon, ridge, false);
    addon.RemoveRidgeParentLines(ridge);
    return NoError;
}

// The one undo step of a mode on a line: the new spot levels made, then the ridge line built by `build`
// on them; nothing stays when a part is refused, and the user is told.
void BuildStep(Tervalon& addon, const PendingSpots& points, const std::function<GSErrCode(GS::Array<API_Guid>&)>& build)
{
    if (points.IsEmpty()) return;
    const GSErrCode err = ACAPI_CallUndoableCommand(RidgeUndoName, [&]() -> GSErrCode {
        GS::Array<API_Guid> spots;
        if (!points.Make([&](const PendingSpot& p) { return RidgeInputs::MakeSpotLevel(addon, p); }, spots))
            return LevelInputs::NothingMade;
        return build(spots);
    });
    if (err != NoError) ACAPI_WriteReport(RefusedReport, false);
}

// The click of the free input as a point: the spot level clicked or standing there (from the input
// snapshot), a point of this input there, or a new point.
PendingSpot FreePoint(Tervalon& addon, const API_GetPointType& click, const PendingSpots& points)
{
    const API_Coord at{click.pos.x, click.pos.y};
    API_Guid spot = APINULLGuid;
    const int i = Tervalon::GetSpotPointIndex(at.x, at.y);
    if (i >= 0) spot = Tervalon::spotGuids[static_cast<GS::UIndex>(i)];
    if (click.neig.guid != APINULLGuid && LevelInputs::IsSpotLevel(click.neig.guid)) spot = click.neig.guid;
    // A spot level counts where it stands now: an undo may have removed it or put it elsewhere.
    API_Element element;
    if (spot != APINULLGuid && LevelInputs::ReadElement(spot, element) &&
        (spot == click.neig.guid || LevelInputs::SamePlanPosition(element.object.pos, at)))
        return StandingPoint(element);
    const Int32 k = points.IndexAt(at);
    if (k >= 0) return points[static_cast<GS::UIndex>(k)];
    PendingSpot point = NewPoint(addon, at);
    AddToSnapshot(point.at);
    return point;
}

// Free mode: the points clicked, from the first click on.
void FreeInput(Tervalon& addon, API_GetPointType click)
{
    ContourPalette& palette = addon.contourPalette;
    palette.narrowMode = false;
    palette.Refresh();
    PendingSpots points;
    ShowPoints(points);
    const GS::UniString prompt = LevelInputs::AlertString(FreePrompt);
    for (;;) {
        // A click on the last point again finishes the input.
        if (!points.IsEmpty() && LevelInputs::SamePlanPosition(API_Coord{click.pos.x, click.pos.y}, PlanOf(points.GetLast().at)))
            break;
        points.Add(FreePoint(addon, click, points));
        ShowPoints(points);
        if (palette.keepFocus) palette.SetFocusOnHeightInput();
        const bool clicked = ClickPoint(prompt, click, &Tervalon::RidgeRubberLine);
        if (points.Refresh()) ShowPoints(points);
        if (!clicked) break;
    }
    // A ridge line needs two points: with fewer nothing is made, the spot level of a lone click neither.
    if (points.GetSize() < 2) {
        DropUnmadeFromSnapshot();
        LevelInputs::ErrorAlert(GS::UniString(OnePointText));
        return;
    }
    const GSErrCode err = ACAPI_CallUndoableCommand(RidgeUndoName, [&]() -> GSErrCode {
        GS::Array<API_Guid> spots;
        const auto create = [&](const PendingSpot& p) { return CreateFreeSpotLevel(addon, p); };
        if (!points.Make(create, spots)) return LevelInputs::NothingMade;
        RidgeInputs::TextPlacementOff textOff(addon);
        GS::Array<API_Coord> vertices;
        for (GS::UIndex k = 0; k < points.GetSize(); ++k) vertices.Push(PlanOf(points[k].at));
        const API_AttributeIndex layer =
            addon.categories.GetLayerByGDLIndex(addon.categories.GetActIndex(), Tervalon::SubTypeRidgeLine);
        const API_Guid line = LevelInputs::CreatePolyline(vertices, GS::Array<API_PolyArc>(), layer);
        if (line == APINULLGuid) return LevelInputs::NothingMade;
        PolyLineData data;
        data.Reset();
        CDataStorage::SaveToElement(line, PolyLineData::UserDataVersion, data);
        return BuildOnLine(addon, line, spots, false);
    });
    DropUnmadeFromSnapshot();
    if (err != NoError) ACAPI_WriteReport(RefusedReport, false);
}

// After each input of a mode on a line: the points follow an undo the user ran meanwhile, and the
// checkmark is enabled while there is a point. False when the undo removed the line itself.
bool FollowUndo(Tervalon& addon, PendingSpots& points, const API_Guid& line)
{
    points.Refresh();
    addon.contourPalette.EnableCheckmarkButton(!points.IsEmpty());
    if (RidgeInputs::Exists(line)) return true;
    ACAPI_WriteReport(LineRemovedReport, false);
    return false;
}

void SplineMode(Tervalon& addon, const API_Guid& spline, const GS::Array<API_Element>& project)
{
    ContourPalette& palette = addon.contourPalette;
    RidgeInputs::OpenPalette(addon);
    palette.EnableCheckmarkButton(false);
    const GS::UniString prompt = LevelInputs::AlertString(SplinePrompt);
    PendingSpots points;
    API_GetPointType click;
    for (;;) {
        const bool clicked = ClickPoint(prompt, click, &Tervalon::RidgeLineInput);
        if (!FollowUndo(addon, points, spline)) return;
        if (!clicked || palette.accepted) break;
        // The spline as it is now: an undo may have changed it.
        const Geometry::BezierSpline curve = RidgeInputs::SplineOf(spline);
        const API_Coord at{click.pos.x, click.pos.y};
        double t = 0.0;
        const API_Coord closest = curve.GetCloseCoord(Geometry::Coord(at.x, at.y), &t);
        // A spot level or a point of this input counts only when it stands on the spline: at the click,
        // or at the spline point closest to it.
        API_Guid existing = RidgeInputs::StandingSpotLevelAt(project, at);
        Int32 taken = existing == APINULLGuid ? points.IndexAt(at) : -1;
        if ((existing != APINULLGuid || taken >= 0) && !addon.IsSplineCoord(spline, at)) {
            existing = APINULLGuid;
            taken = -1;
        }
        if (existing == APINULLGuid && taken < 0) {
            existing = RidgeInputs::StandingSpotLevelAt(project, closest);
            if (existing == APINULLGuid) taken = points.IndexAt(closest);
        }
        if (existing != APINULLGuid) {
            AddStanding(points, existing);
        } else if (taken < 0) {
            points.Add(NewPoint(addon, closest));
            palette.SetFocusOnHeightInput();
        }
        palette.EnableCheckmarkButton(!points.IsEmpty());
    }
    BuildStep(addon, points, [&](GS::Array<API_Guid>& spots) { return BuildOnLine(addon, spline, spots, true); });
}

void PolylineMode(Tervalon& addon, const API_Guid& polyline, const GS::Array<API_Element>& project)
{
    ContourPalette& palette = addon.contourPalette;
    RidgeInputs::OpenPalette(addon);
    palette.EnableCheckmarkButton(false);
    const GS::UniString prompt = LevelInputs::AlertString(PolylinePrompt);
    PendingSpots points;
    for (;;) {
        API_GetPointType click;
        const bool clicked = ClickPoint(prompt, click, &Tervalon::RidgeLineInput);
        if (!FollowUndo(addon, points, polyline)) return;
        if (palette.accepted) break;
        if (!clicked) {
            // No ridge line; the new spot levels clicked are made all the same.
            ACAPI_CallUndoableCommand(LevelInputs::UndoName(SpotUndoName), [&]() -> GSErrCode {
                bool made = false;
                GS::Array<API_Guid> spots;
                const auto create = [&](const PendingSpot& p) {
                    made = true;
                    return RidgeInputs::MakeSpotLevel(addon, p);
                };
                return points.Make(create, spots) && made ? NoError : LevelInputs::NothingMade;
            });
            return;
        }
        const API_Coord at{click.pos.x, click.pos.y};
        // The polyline as it is now: an undo may have changed it.
        const Geometry::CustomPolyline2D path = RidgeInputs::PolylineOf(polyline);
        if (!path.IsCoordOnEdge(Geometry::Coord(at.x, at.y)) || points.IndexAt(at) >= 0) continue;
        const API_Guid existing = RidgeInputs::StandingSpotLevelAt(project, at);
        if (existing != APINULLGuid) {
            AddStanding(points, existing);
        } else {
            points.Add(NewPoint(addon, at));
            palette.SetFocusOnHeightInput();
        }
        palette.EnableCheckmarkButton(!points.IsEmpty());
    }
    BuildStep(addon, points, [&](GS::Array<API_Guid>& spots) { return BuildOnLine(addon, polyline, spots, true); });
}

void ChainMode(Tervalon& addon, const GS::Array<API_Element>& project)
{
    ContourPalette& palette = addon.contourPalette;
    RidgeInputs::OpenPalette(addon);
    addon.CreateSectorElemArray();
    if (!addon.SortSectorElemArray2()) return;
    const GS::Array<Tervalon::SectorElem> chain = addon.sectorElems;
    const GS::UniString prompt = LevelInputs::AlertString(ChainPrompt);
    PendingSpots points;
    API_GetPointType click;
    for (;;) {
        const bool clicked = ClickPoint(prompt, click, nullptr);
        points.Refresh();
        if (!clicked || palette.accepted) break;
        const API_Coord at{click.pos.x, click.pos.y};
        bool onJoint = false;
        for (const Tervalon::SectorElem& piece : chain)
            if (LevelInputs::SamePlanPosition(piece.begin, at) || LevelInputs::SamePlanPosition(piece.end, at)) onJoint = true;
        // One spot level per position: an existing one there is taken.
        if (onJoint && points.IndexAt(at) < 0) {
            const API_Guid existing = RidgeInputs::StandingSpotLevelAt(project, at);
            if (existing != APINULLGuid)
                AddStanding(points, existing);
            else
                points.Add(NewPoint(addon, at));
        }
        palette.SetFocusOnHeightInput();
    }
    BuildStep(addon, points, [&](GS::Array<API_Guid>& spots) {
        const API_AttributeIndex layer =
            addon.categories.GetLayerByGDLIndex(addon.categories.GetActIndex(), Tervalon::SubTypeRidgeLine);
        return BuildOnLine(addon, Tervalon::CreatePolylineOfChain(chain, layer), spots, false);
    });
}

}  // namespace

void Tervalon::CreateRidgeLine()
{
    if (!UpdateDefaultElem(SubTypeSpotLevel) || !UpdateDefaultElem(SubTypeRidgeLine)) return;
    contourPalette.contourMode = false;
    contourPalette.narrowMode = false;
    contourPalette.Refresh();

    RidgeInputs::Selection selection;
    if (!RidgeInputs::ScanSelection(*this, selection, true)) return;
    GatherSpotLevelsAndTervaSurfaces(false);

    Mode mode = RidgeInputs::ModeOf(selection);
    if (mode == Mode::Free) {
        RidgeInputs::OpenPalette(*this);
        API_GetPointType click;
        if (!ClickPoint(LevelInputs::AlertString(FreePrompt), click, &Tervalon::RidgeLineInput)) {
            // The checkmark before any point asks for a line of none: the user is told, as for one point.
            if (contourPalette.accepted) LevelInputs::ErrorAlert(GS::UniString(OnePointText));
            mode = Mode::None;
        } else if (RidgeInputs::TakeClickedLine(click.neig, selection)) {
            mode = RidgeInputs::ModeOf(selection);
        } else {
            FreeInput(*this, click);
            mode = Mode::None;
        }
    }
    if (mode == Mode::Spline || mode == Mode::Polyline || mode == Mode::Chain) {
        const GS::Array<API_Element> project = LevelInputs::AllSpotLevels();
        if (mode == Mode::Spline)
            SplineMode(*this, selection.working, project);
        else if (mode == Mode::Polyline)
            PolylineMode(*this, selection.working, project);
        else
            ChainMode(*this, project);
    }
    contourPalette.Close();
}

void Tervalon::RidgeLineInput(const API_RubberLineInfo* info) { UpdateContourPaletteZLevel(info); }

void Tervalon::RidgeRubberLine(const API_RubberLineInfo* info)
{
    const double z = UpdateZLevel(info);
    const GS::UIndex n = ridgePoints.GetSize();
    for (GS::UIndex i = 1; i < n; ++i) {
        const API_RubberLineType line{ridgePoints[i - 1], ridgePoints[i], 2};
        ACAPI_Interface(APIIo_DrawRubberLineID, const_cast<API_RubberLineType*>(&line));
    }
    if (n == 0) return;
    const API_RubberLineType toCursor{ridgePoints[n - 1], API_Coord3D{info->actCoord.x, info->actCoord.y, z}, 2};
    ACAPI_Interface(APIIo_DrawRubberLineID, const_cast<API_RubberLineType*>(&toCursor));
}

void Tervalon::CreateRidgeLineOld()
{
    if (!UpdateDefaultElem(SubTypeSpotLevel) || !UpdateDefaultElem(SubTypeRidgeLine)) return;
    if (IsLayerHidden(static_cast<short>(defaultElem[SubTypeRidgeLine].header.layer))) {
        LevelInputs::LayerHiddenAlert(HiddenRidgeLayerText);
        return;
    }
    GatherSpotLevelsAndTervaSurfaces(false);
    RidgeInputs::BesideMouse(levelPalette.positionX, levelPalette.positionY);
    levelPalette.MakePaletteDialog(PaletteControlFlags);
    const GS::UniString prompt = LevelInputs::AlertString(OldPrompt);
    ridgePoints.Clear();
    API_Guid previous = APINULLGuid;
    API_GetPointType click;
    while (ClickPoint(prompt, click, &Tervalon::RidgeRubberLine)) {
        if (!ridgePoints.IsEmpty()) {
            const API_Coord3D& last = ridgePoints.GetLast();
            if (LevelInputs::SamePlanPosition(API_Coord{click.pos.x, click.pos.y}, API_Coord{last.x, last.y})) break;
        }
        ACAPI_CallUndoableCommand(GS::UniString(), [&]() -> GSErrCode {
            API_Guid spot = APINULLGuid;
            const int i = GetSpotPointIndex(click.pos.x, click.pos.y);
            if (i >= 0) spot = spotGuids[static_cast<GS::UIndex>(i)];
            if (spot == APINULLGuid) {
                double z = levelPalette.height;
                if (levelPalette.autoHeight) GetTervaSurfaceZ(click.pos.x, click.pos.y, &z);
                PendingSpot point;
                point.at = API_Coord3D{click.pos.x, click.pos.y, z};
                RidgeInputs::PlaceLabel(*this, point);
                spot = CreateFreeSpotLevel(*this, point);
                if (spot == APINULLGuid) return LevelInputs::NothingMade;
            }
            API_Element element;
            if (!LevelInputs::ReadElement(spot, element)) return NoError;
            ridgePoints.Append(API_Coord3D{element.object.pos.x, element.object.pos.y, LevelInputs::AbsoluteHeight(element)});
            if (previous != APINULLGuid) CreateRidgeLineBetweenSpotLevels(spot, previous);
            previous = spot;
            return NoError;
        });
    }
    levelPalette.Close();
}
