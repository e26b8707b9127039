// The ridge-line command. What the selection holds decides the mode:
// - nothing (or only other elements): free points clicked one after the other, each on an existing spot
//   level or making a new one; a click on the last point again, or a cancel, ends the input, and a new
//   polyline through the points carries the ridge line. A first click on a free spline or polyline
//   continues in the spline or polyline mode instead;
// - one free spline: spot levels clicked on the spline (at the closest spline point) become its nodes;
// - one free polyline: spot levels clicked on its edges become its vertices; the palette's checkmark
//   builds the ridge line, a cancel without it builds nothing;
// - lines, arcs and polyline segments that join into one chain: spot levels clicked on the chain's
//   joints and ends, and a new polyline along the chain carries the ridge line.
// A click where a spot level stands already takes that one: one spot level per position, however often
// it is clicked. A selected polyline or spline that carries a ridge line already ends the command. Each
// click is one undo step, and so is the building of the ridge line. The ridge line needs two free points
// or at least one spot level on its line; the add-on's interactive text placement is as it was afterwards.
#include <cmath>
#include <cstring>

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

constexpr short FreePrompt = 81;
constexpr short PolylinePrompt = 82;
constexpr short SplinePrompt = 83;
constexpr short OldPrompt = 28;
constexpr short HiddenRidgeLayerText = 27;
constexpr short SpotUndoName = 3;
constexpr double Pi = 3.141592653589793;
const char* const RidgeUndoName = "Create Ridge Line";

void AddOnce(GS::Array<API_Guid>& list, const API_Guid& guid)
{
    if (guid != APINULLGuid && !list.Contains(guid)) list.Push(guid);
}

bool ClickPoint(const GS::UniString& prompt, API_GetPointType& click, RubberLineInfoProc rubber)
{
    return LevelInputs::PointInput(prompt, click, rubber);
}

// A spot level of a free input: independent (an empty dependency record), its script run, observed, and
// added to the input snapshot so that later clicks snap onto it. Null when it cannot be made.
API_Guid CreateFreeSpotLevel(Tervalon& addon, double x, double y, double z)
{
    const API_Guid spot = addon.CreateSpotLevel(x, y, z, 1, 0.0);
    if (spot == APINULLGuid) return spot;
    ConnectionData record;
    CDataStorage::SaveToElement(spot, ConnectionData::UserDataVersion, record);
    API_Elem_Head header{};
    header.guid = spot;
    ACAPI_Element_GetHeader(&header);
    ACAPI_Goodies(APIAny_RunGDLParScriptID, &header);
    ACAPI_Element_AttachObserver(spot, 0);
    API_Element created;
    if (LevelInputs::ReadElement(spot, created)) {
        Tervalon::spotGuids.Append(spot);
        Tervalon::spotLevels.Append(API_Coord3D{created.object.pos.x, created.object.pos.y, LevelInputs::AbsoluteHeight(created)});
    }
    return spot;
}

// A spot level made by a click of the spline, polyline or chain mode, in an undo step of its own, and
// added to the project's spot levels so that a later click there takes it.
API_Guid ClickedSpotLevel(Tervalon& addon, const API_Coord& at, GS::Array<API_Element>& project)
{
    API_Guid guid = APINULLGuid;
    ACAPI_CallUndoableCommand(LevelInputs::UndoName(SpotUndoName), [&]() -> GSErrCode {
        guid = addon.CreateSpotLevel(at.x, at.y, addon.contourPalette.height, 1, 0.0);
        return guid != APINULLGuid ? NoError : RidgeInputs::NothingMade;
    });
    API_Element created;
    if (guid != APINULLGuid && LevelInputs::ReadElement(guid, created)) project.Push(created);
    return guid;
}

// The ridge object on the line with the spot levels as its nodes, tied together and computed.
GSErrCode BuildOnLine(Tervalon& addon, API_Guid line, GS::Array<API_Guid>& spots, bool insertNodes)
{
    if (line == APINULLGuid || spots.IsEmpty()) return RidgeInputs::NothingMade;
    RidgeInputs::TextPlacementOff textOff(addon);
    API_Guid ridge = addon.CreateRidgeLineOnElement(line, false, Pi, false);
    if (ridge == APINULLGuid) return RidgeInputs::NothingMade;
    if (insertNodes) addon.AddSpotLevelCoordsToRidgeLine2DAsNodes(line, spots);
    addon.MakeRidgeLineConnections(spots, line, ridge, false);
    RidgeInputs::UpdateRidge(addon, ridge, false);
    addon.RemoveRidgeParentLines(ridge);
    return NoError;
}

// Free mode: the points clicked, from the first click on.
void FreeInput(Tervalon& addon, API_GetPointType click)
{
    ContourPalette& palette = addon.contourPalette;
    Tervalon::ridgePoints.Clear();
    palette.narrowMode = false;
    palette.Refresh();
    GS::Array<API_Guid> spots;
    const GS::UniString prompt = LevelInputs::AlertString(FreePrompt);
    for (;;) {
        API_Guid spot = APINULLGuid;
        const int i = Tervalon::GetSpotPointIndex(click.pos.x, click.pos.y);
        if (i >= 0) spot = Tervalon::spotGuids[static_cast<GS::UIndex>(i)];
        if (click.neig.guid != APINULLGuid && LevelInputs::IsSpotLevel(click.neig.guid)) spot = click.neig.guid;
        if (!Tervalon::ridgePoints.IsEmpty()) {
            const API_Coord3D& last = Tervalon::ridgePoints.GetLast();
            if (LevelInputs::SamePlanPosition(API_Coord{click.pos.x, click.pos.y}, API_Coord{last.x, last.y})) break;
        }
        ACAPI_CallUndoableCommand(RidgeUndoName, [&]() -> GSErrCode {
            if (spot == APINULLGuid) spot = CreateFreeSpotLevel(addon, click.pos.x, click.pos.y, palette.height);
            if (spot == APINULLGuid) return RidgeInputs::NothingMade;
            API_Element element;
            if (!LevelInputs::ReadElement(spot, element)) return NoError;
            Tervalon::ridgePoints.Append(API_Coord3D{element.object.pos.x, element.object.pos.y, LevelInputs::AbsoluteHeight(element)});
            AddOnce(spots, spot);
            return NoError;
        });
        if (palette.keepFocus) palette.SetFocusOnHeightInput();
        if (!ClickPoint(prompt, click, &Tervalon::RidgeRubberLine)) break;
    }
    // A ridge line needs two points.
    if (Tervalon::ridgePoints.GetSize() < 2) return;
    ACAPI_CallUndoableCommand(RidgeUndoName, [&]() -> GSErrCode {
        RidgeInputs::TextPlacementOff textOff(addon);
        GS::Array<API_Coord> vertices;
        for (GS::UIndex k = 0; k < Tervalon::ridgePoints.GetSize(); ++k)
            vertices.Push(API_Coord{Tervalon::ridgePoints[k].x, Tervalon::ridgePoints[k].y});
        const API_AttributeIndex layer =
            addon.categories.GetLayerByGDLIndex(addon.categories.GetActIndex(), Tervalon::SubTypeRidgeLine);
        const API_Guid line = LevelInputs::CreatePolyline(vertices, GS::Array<API_PolyArc>(), layer);
        if (line == APINULLGuid) return RidgeInputs::NothingMade;
        PolyLineData data;
        data.Reset();
        CDataStorage::SaveToElement(line, PolyLineData::UserDataVersion, data);
        return BuildOnLine(addon, line, spots, false);
    });
}

void SplineMode(Tervalon& addon, const API_Guid& spline, GS::Array<API_Element> project)
{
    ContourPalette& palette = addon.contourPalette;
    RidgeInputs::OpenPalette(addon);
    palette.EnableCheckmarkButton(false);
    const Geometry::BezierSpline curve = RidgeInputs::SplineOf(spline);
    const GS::UniString prompt = LevelInputs::AlertString(SplinePrompt);
    GS::Array<API_Guid> spots;
    API_GetPointType click;
    while (ClickPoint(prompt, click, &Tervalon::RidgeLineInput) && !palette.accepted) {
        const API_Coord at{click.pos.x, click.pos.y};
        double t = 0.0;
        const API_Coord closest = curve.GetCloseCoord(Geometry::Coord(at.x, at.y), &t);
        // An existing spot level counts only when it stands on the spline: at the click, or at the spline
        // point closest to it.
        API_Guid existing = LevelInputs::SpotLevelAt(project, at);
        if (existing != APINULLGuid && !addon.IsSplineCoord(spline, at)) existing = APINULLGuid;
        if (existing == APINULLGuid) existing = LevelInputs::SpotLevelAt(project, closest);
        if (existing != APINULLGuid) {
            AddOnce(spots, existing);
        } else {
            AddOnce(spots, ClickedSpotLevel(addon, closest, project));
            palette.SetFocusOnHeightInput();
        }
        if (!spots.IsEmpty()) palette.EnableCheckmarkButton(true);
    }
    ACAPI_CallUndoableCommand(RidgeUndoName, [&]() -> GSErrCode { return BuildOnLine(addon, spline, spots, true); });
}

void PolylineMode(Tervalon& addon, const API_Guid& polyline, GS::Array<API_Element> project)
{
    ContourPalette& palette = addon.contourPalette;
    RidgeInputs::OpenPalette(addon);
    palette.EnableCheckmarkButton(false);
    const Geometry::CustomPolyline2D path = RidgeInputs::PolylineOf(polyline);
    const GS::UniString prompt = LevelInputs::AlertString(PolylinePrompt);
    GS::Array<API_Guid> spots;
    for (;;) {
        API_GetPointType click;
        if (!ClickPoint(prompt, click, &Tervalon::RidgeLineInput)) {
            if (!palette.accepted) return;  // no ridge line; the spot levels made stay
            break;
        }
        if (palette.accepted) break;
        const API_Coord at{click.pos.x, click.pos.y};
        if (!path.IsCoordOnEdge(Geometry::Coord(at.x, at.y))) continue;
        const API_Guid existing = LevelInputs::SpotLevelAt(project, at);
        if (existing != APINULLGuid) {
            AddOnce(spots, existing);
        } else {
            AddOnce(spots, ClickedSpotLevel(addon, at, project));
            palette.SetFocusOnHeightInput();
        }
        if (!spots.IsEmpty()) palette.EnableCheckmarkButton(true);
    }
    ACAPI_CallUndoableCommand(RidgeUndoName, [&]() -> GSErrCode { return BuildOnLine(addon, polyline, spots, true); });
}

void ChainMode(Tervalon& addon, GS::Array<API_Element> project)
{
    ContourPalette& palette = addon.contourPalette;
    RidgeInputs::OpenPalette(addon);
    addon.CreateSectorElemArray();
    if (!addon.SortSectorElemArray2()) return;
    const GS::Array<Tervalon::SectorElem> chain = addon.sectorElems;
    GS::Array<API_Guid> spots;
    API_GetPointType click;
    while (ClickPoint(GS::UniString(), click, nullptr) && !palette.accepted) {
        const API_Coord at{click.pos.x, click.pos.y};
        bool onJoint = false;
        for (const Tervalon::SectorElem& piece : chain)
            if (LevelInputs::SamePlanPosition(piece.begin, at) || LevelInputs::SamePlanPosition(piece.end, at)) onJoint = true;
        if (onJoint) {
            // One spot level per position: an existing one there is taken.
            API_Guid spot = LevelInputs::SpotLevelAt(project, at);
            if (spot == APINULLGuid) spot = ClickedSpotLevel(addon, at, project);
            AddOnce(spots, spot);
        }
        palette.SetFocusOnHeightInput();
    }
    ACAPI_CallUndoableCommand(RidgeUndoName, [&]() -> GSErrCode {
        if (spots.IsEmpty()) return RidgeInputs::NothingMade;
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
                spot = CreateFreeSpotLevel(*this, click.pos.x, click.pos.y, z);
                if (spot == APINULLGuid) return RidgeInputs::NothingMade;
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
