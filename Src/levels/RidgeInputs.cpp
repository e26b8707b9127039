#include "levels/RidgeInputs.hpp"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"

namespace RidgeInputs {

namespace {

template <class T>
Int32 HandleCount(T** handle)
{
    return handle == nullptr ? 0 : static_cast<Int32>(BMGetHandleSize(reinterpret_cast<GSHandle>(handle)) / sizeof(T));
}

template <class Result>
Result Read(const API_Guid& line)
{
    FloorPlanScope floorPlan;
    API_Element element;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    Result result;
    if (LevelInputs::ReadElement(line, element) && ACAPI_Element_GetMemo(line, &memo, APIMemoMask_Polygon) == NoError) {
        if constexpr (std::is_same_v<Result, Geometry::BezierSpline>)
            result = SplineOf(element, memo);
        else
            result = PolylineOf(element, memo);
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    return result;
}

}  // namespace

Geometry::BezierSpline SplineOf(const API_Element& element, const API_ElementMemo& memo)
{
    const Int32 count = std::min(HandleCount(memo.coords), HandleCount(memo.bezierDirs));
    if (count < 1) return Geometry::BezierSpline();
    return Geometry::BezierSpline::FromArrays(count, *memo.coords, *memo.bezierDirs, element.spline.closed);
}

Geometry::CustomPolyline2D PolylineOf(const API_Element& element, const API_ElementMemo& memo)
{
    Geometry::CustomPolyline2D polyline;
    const Int32 n = std::min(element.polyLine.poly.nCoords, HandleCount(memo.coords) - 1);
    const Int32 arcs = std::min(element.polyLine.poly.nArcs, HandleCount(memo.parcs));
    if (n >= 1) polyline.Create(*memo.coords, n, arcs > 0 ? *memo.parcs : nullptr, std::max(arcs, 0), Geometry::PolyFlags_ElementPolyline);
    return polyline;
}

Geometry::BezierSpline SplineOf(const API_Guid& spline) { return Read<Geometry::BezierSpline>(spline); }

Geometry::CustomPolyline2D PolylineOf(const API_Guid& polyline) { return Read<Geometry::CustomPolyline2D>(polyline); }

void BesideMouse(short& x, short& y)
{
    const DGMousePosData mouse = DGGetMousePosition();
    x = static_cast<short>(mouse.x + 30);
    y = static_cast<short>(mouse.y + 50);
}

bool ScanSelection(Tervalon& addon, Selection& selection, bool endOnRidge)
{
    FloorPlanScope floorPlan;
    API_Guid freeLine = APINULLGuid;
    for (const API_Neig& neig : Tervalon::SelectedNeigs()) {
        const API_ElemTypeID type = RARUrud::Neig_To_ElemID(neig.neigID);
        if (type == API_LineID || type == API_ArcID) {
            ++selection.pieces;
            continue;
        }
        if (type != API_PolyLineID && type != API_SplineID) continue;
        selection.working = neig.guid;
        GS::Array<API_Guid> targets;
        ACAPI_Element_GetLinks(neig.guid, &targets);
        if (endOnRidge)
            for (const API_Guid& target : targets)
                if (addon.IsSameLib(target, Tervalon::SubTypeRidgeLine, true)) return false;
        if (type == API_PolyLineID) {
            ++selection.pieces;
            if (targets.IsEmpty()) ++selection.freePolylines;
        } else if (targets.IsEmpty()) {
            ++selection.freeSplines;
        }
        if (targets.IsEmpty()) freeLine = neig.guid;
    }
    // The spline and polyline modes work on the free line, whatever else is selected.
    if (freeLine != APINULLGuid) selection.working = freeLine;
    return true;
}

Mode ModeOf(const Selection& s)
{
    if (s.pieces == 0 && s.freePolylines == 0 && s.freeSplines == 0) return Mode::Free;
    if (s.pieces == 0 && s.freePolylines == 0 && s.freeSplines == 1) return Mode::Spline;
    if (s.pieces == 1 && s.freePolylines == 1 && s.freeSplines != 1) return Mode::Polyline;
    if (s.freePolylines < s.pieces && s.pieces > 0 && s.freeSplines != 1) return Mode::Chain;
    return Mode::None;
}

bool TakeClickedLine(const API_Neig& neig, Selection& selection)
{
    if (neig.guid == APINULLGuid) return false;
    FloorPlanScope floorPlan;
    API_Elem_Head header{};
    header.guid = neig.guid;
    if (ACAPI_Element_GetHeader(&header) != NoError) return false;
    if (header.typeID != API_SplineID && header.typeID != API_PolyLineID) return false;
    GS::Array<API_Guid> targets;
    ACAPI_Element_GetLinks(neig.guid, &targets);
    if (!targets.IsEmpty()) return false;
    GS::Array<API_Neig> clicked;
    API_Neig own{};
    own.guid = neig.guid;
    own.neigID = RARUrud::ElemID_To_NeigID(header.typeID);
    clicked.Push(own);
    ACAPI_Element_Select(clicked, true);
    selection = Selection();
    selection.working = neig.guid;
    if (header.typeID == API_SplineID) {
        selection.freeSplines = 1;
    } else {
        selection.pieces = 1;
        selection.freePolylines = 1;
    }
    return true;
}

void OpenPalette(Tervalon& addon)
{
    ContourPalette& palette = addon.contourPalette;
    palette.accepted = false;
    if (palette.GetDialogType() != DialogTypeClosed) return;
    BesideMouse(palette.positionX, palette.positionY);
    palette.MakePaletteDialog(Tervalon::PaletteControlFlags, true, 100, 100, 3, 4, 0, 0);
}

void UpdateRidge(Tervalon& addon, const API_Guid& ridge, bool levelSplines)
{
    TypVektor<API_Guid> changed;
    changed.Append(ridge);
    addon.UpdatePositions(changed, levelSplines, false);
}

TextPlacementOff::TextPlacementOff(Tervalon& addon) : addon_(addon), was_(addon.placeTextInteractively)
{
    addon_.placeTextInteractively = false;
}

TextPlacementOff::~TextPlacementOff() { addon_.placeTextInteractively = was_; }

}  // namespace RidgeInputs
