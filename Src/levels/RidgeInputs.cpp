/*
 * Turns the user's selection and clicks into the input of a ridge: which line to work on, in which
 * mode, and through which spot levels. ScanSelection or TakeClickedLine fills a Selection, and
 * ModeOf derives the mode from its counts alone. Clicked points wait in PendingSpots, where
 * Refresh brings them in line with the floor plan and Make turns them into spot levels through the
 * callback it is given. The remaining functions read line geometry from host memos, open the
 * palette and place the labels of new spot levels.
 */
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

// Counts what the handle really holds, filler entries included, so that counts stored in an
// element can be checked against it; a null handle counts as 0.
template <class T>
Int32 HandleCount(T** handle)
{
    return handle == nullptr ? 0 : static_cast<Int32>(BMGetHandleSize(reinterpret_cast<GSHandle>(handle)) / sizeof(T));
}

// Reads element and memo and passes them to the matching overload; when either read fails the
// result stays as default-constructed.
template <class Result>
Result Read(const API_Guid& line)
{
    FloorPlanScope floorPlan;
    API_Element element;
    API_ElementMemo memo;
    // Must precede the reads: the memo is disposed below even when ReadElement fails and nothing
    // was fetched into it.
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    Result result;
    if (LevelInputs::ReadElement(line, element) && ACAPI_Element_GetMemo(line, &memo, APIMemoMask_Polygon) == NoError) {
        // The two overloads return different types, so the branch has to be chosen at compile time
        // for each instance to compile.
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
    // The shorter array sets the count, so neither is read past its end.
    const Int32 count = std::min(HandleCount(memo.coords), HandleCount(memo.bezierDirs));
    if (count < 1) return Geometry::BezierSpline();
    return Geometry::BezierSpline::FromArrays(count, *memo.coords, *memo.bezierDirs, element.spline.closed);
}

Geometry::CustomPolyline2D PolylineOf(const API_Element& element, const API_ElementMemo& memo)
{
    Geometry::CustomPolyline2D polyline;
    // One entry is the filler at index 0: a handle of 5 entries allows at most 4 vertices. A null
    // handle gives -1 here, and the polyline stays empty.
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

// Adds to the counts the caller passes in. Lines, arcs and polylines count as pieces, while a
// spline counts only when it has no links. A false answer comes at once, on the first polyline or
// spline linked to a ridge line when endOnRidge is set, and leaves the selection partly filled.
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
        // Provisional: the last polyline or spline wins here, and a free one replaces it after the
        // loop.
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
        // Free means without any link; of several free lines the last one selected is kept.
        if (targets.IsEmpty()) freeLine = neig.guid;
    }
    // The spline and polyline modes work on the free line, whatever else is selected.
    if (freeLine != APINULLGuid) selection.working = freeLine;
    return true;
}

// The counts decide. A line with a free polyline gives 2 pieces, 1 of them free, hence Chain; two
// free polylines give 2 and 2, hence None. A linked spline adds nothing to the counts, so alone it
// gives Free, although the selection's working line still names it.
Mode ModeOf(const Selection& s)
{
    if (s.pieces == 0 && s.freePolylines == 0 && s.freeSplines == 0) return Mode::Free;
    if (s.pieces == 0 && s.freePolylines == 0 && s.freeSplines == 1) return Mode::Spline;
    if (s.pieces == 1 && s.freePolylines == 1 && s.freeSplines != 1) return Mode::Polyline;
    if (s.freePolylines < s.pieces && s.pieces > 0 && s.freeSplines != 1) return Mode::Chain;
    return Mode::None;
}

// The host's selection and the caller's record change only after all checks have passed, so a
// refused click leaves both as they were.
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
    // Starts from a fresh record, so the counts set below make ModeOf answer Spline or Polyline
    // whatever was selected before.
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
    // Cleared even when the palette is already open, so an earlier acceptance cannot carry over;
    // the position is set only when it is opened anew.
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

Int32 PendingSpots::IndexAt(const API_Coord& position) const
{
    for (GS::UIndex i = 0; i < points_.GetSize(); ++i)
        if (LevelInputs::SamePlanPosition(API_Coord{points_[i].at.x, points_[i].at.y}, position)) return static_cast<Int32>(i);
    return -1;
}

// Works on copies and replaces the list at the end. Points that stand for an existing spot level
// take its present position, or drop out when it cannot be read; points without a guid keep
// theirs. True means that something moved or was dropped.
bool PendingSpots::Refresh()
{
    bool changed = false;
    GS::Array<PendingSpot> kept;
    for (PendingSpot point : points_) {
        if (point.guid != APINULLGuid) {
            API_Element spot;
            if (!LevelInputs::ReadElement(point.guid, spot)) {
                changed = true;
                continue;
            }
            const API_Coord3D now{spot.object.pos.x, spot.object.pos.y, LevelInputs::AbsoluteHeight(spot)};
            // Compared exactly, without the plan tolerance, so even the smallest shift or a pure
            // height change is reported.
            if (now.x != point.at.x || now.y != point.at.y || now.z != point.at.z) changed = true;
            point.at = now;
        }
        // Only direct neighbours are merged, and the earlier one stays. A path that returns to its
        // first point after others keeps both entries.
        if (!kept.IsEmpty()) {
            const API_Coord3D& before = kept.GetLast().at;
            if (LevelInputs::SamePlanPosition(API_Coord{before.x, before.y}, API_Coord{point.at.x, point.at.y})) {
                changed = true;
                continue;
            }
        }
        kept.Push(point);
    }
    points_ = kept;
    return changed;
}

// Keeps one guid per point in made, but each guid once in spots. For an existing A, a new P, then
// A and P again, made is A, P, A, P, the callback runs once, and an empty spots ends as A, P. The
// pending points themselves keep their null guids. On the first failure it returns false, with the
// earlier guids already in spots.
bool PendingSpots::Make(const std::function<API_Guid(const PendingSpot&)>& make, GS::Array<API_Guid>& spots) const
{
    GS::Array<API_Guid> made;  // the spot level of each point
    for (GS::UIndex i = 0; i < points_.GetSize(); ++i) {
        const PendingSpot& point = points_[i];
        API_Guid guid = point.guid;
        if (guid == APINULLGuid) {
            // A new point clicked twice is one spot level.
            for (GS::UIndex k = 0; k < i && guid == APINULLGuid; ++k)
                if (points_[k].guid == APINULLGuid &&
                    LevelInputs::SamePlanPosition(API_Coord{points_[k].at.x, points_[k].at.y}, API_Coord{point.at.x, point.at.y}))
                    guid = made[k];
            if (guid == APINULLGuid) guid = make(point);
            if (guid == APINULLGuid) return false;
        }
        made.Push(guid);
        if (!spots.Contains(guid)) spots.Push(guid);
    }
    return true;
}

void PlaceLabel(Tervalon& addon, PendingSpot& point)
{
    if (!addon.placeTextInteractively) return;
    // Set before the input starts, so the position is in place whenever the drawing callback runs.
    Tervalon::spotLevelCoord = point.at;
    API_GetPointType label;
    Tervalon::SetCursor(label, APICursor_XPoint);
    if (ACAPI_Interface(APIIo_GetPointID, &label, reinterpret_cast<void*>(&Tervalon::DrawSpotLevel)) != NoError) return;
    point.hasLabel = true;
    // Stored as an offset from the point: a click at (12, 5) for a point at (10, 4) gives (2, 1).
    // Cancelling leaves the point's label data untouched.
    point.label = API_Coord{label.pos.x - point.at.x, label.pos.y - point.at.y};
}

API_Guid MakeSpotLevel(Tervalon& addon, const PendingSpot& point)
{
    API_Guid spot = APINULLGuid;
    {
        // The text was placed when the point was clicked.
        TextPlacementOff textOff(addon);
        spot = addon.CreateSpotLevel(point.at.x, point.at.y, point.at.z, 1, 0.0);
    }
    if (spot == APINULLGuid || !point.hasLabel) return spot;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    // A failed read costs only the label offset; the new spot level is returned all the same.
    if (ACAPI_Element_GetMemo(spot, &memo, APIMemoMask_AddPars) == NoError) {
        LevelInputs::SetNumber(memo.params, "X_text_out", point.label.x);
        LevelInputs::SetNumber(memo.params, "Y_text_out", point.label.y);
        RARUrud::ForceChangeParameters(spot, &memo, APIMemoMask_AddPars, false);
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    return spot;
}

// The list may be older than the floor plan. It serves as a quick filter, and a match counts only
// if a fresh read still finds the element there; otherwise the search goes on with the next one.
API_Guid StandingSpotLevelAt(const GS::Array<API_Element>& spotLevels, const API_Coord& position)
{
    for (const API_Element& listed : spotLevels) {
        if (!LevelInputs::SamePlanPosition(listed.object.pos, position)) continue;
        API_Element spot;
        if (LevelInputs::ReadElement(listed.header.guid, spot) && LevelInputs::SamePlanPosition(spot.object.pos, position))
            return spot.header.guid;
    }
    return APINULLGuid;
}

bool Exists(const API_Guid& guid)
{
    if (guid == APINULLGuid) return false;
    FloorPlanScope floorPlan;
    API_Elem_Head header{};
    header.guid = guid;
    return ACAPI_Element_GetHeader(&header) == NoError;
}

TextPlacementOff::TextPlacementOff(Tervalon& addon) : addon_(addon), was_(addon.placeTextInteractively)
{
    addon_.placeTextInteractively = false;
}

// Puts back the saved value instead of true, so nested instances work: the inner one restores
// false, the outer one the original setting. It runs on every way out of the scope.
TextPlacementOff::~TextPlacementOff() { addon_.placeTextInteractively = was_; }

}  // namespace RidgeInputs
