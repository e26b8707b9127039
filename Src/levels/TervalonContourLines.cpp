// The contour-line command: a ridge line at one constant level, typed in the height palette. Its 2D line is
// a polyline drawn on the spot (after a first click on empty space), the selected free spline or free
// polyline (or one clicked first), or a new polyline along a chain of selected lines, arcs and polylines.
// A spot level at the height stands on each end of the line (one only on a closed line); the spot levels
// are contour siblings of each other, the ridge object is a contour line on the active category's contour
// layer, and so is a new polyline. The whole contour line is one undo step "Create Contour Line"; the
// add-on's interactive text placement is as it was afterwards.
#include <cstring>
#include <functional>

#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"
#include "levels/RidgeInputs.hpp"

using RidgeInputs::Mode;

namespace {

constexpr short FirstPointPrompt = 81;
constexpr short DrawPrompt = 25;
constexpr short ConfirmPrompt = 26;
constexpr double Pi = 3.141592653589793;
const char* const ContourUndoName = "Create Contour Line";

template <class T>
Int32 HandleCount(T** handle)
{
    return handle == nullptr ? 0 : static_cast<Int32>(BMGetHandleSize(reinterpret_cast<GSHandle>(handle)) / sizeof(T));
}

// The ends of a line that get spot levels: a polyline's first and last vertex, a spline's first and last
// control point; one end only when the line is closed. Empty when the line cannot be read.
GS::Array<API_Coord> EndsOf(const API_Guid& line)
{
    GS::Array<API_Coord> ends;
    API_Element element;
    if (!LevelInputs::ReadElement(line, element)) return ends;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(line, &memo, APIMemoMask_Polygon) == NoError) {
        const Int32 count = HandleCount(memo.coords);
        if (element.header.typeID == API_SplineID && count >= 1) {
            ends.Push((*memo.coords)[0]);
            if (!element.spline.closed && count >= 2) ends.Push((*memo.coords)[count - 1]);
        } else if (element.header.typeID == API_PolyLineID) {
            const Int32 last = std::min(element.polyLine.poly.nCoords, count - 1);
            if (last >= 1) {
                ends.Push((*memo.coords)[1]);
                if (!LevelInputs::SamePlanPosition((*memo.coords)[1], (*memo.coords)[last])) ends.Push((*memo.coords)[last]);
            }
        }
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    return ends;
}

API_AttributeIndex ContourLayer(Tervalon& addon)
{
    return addon.categories.GetContourLayerByGDLIndex(addon.categories.GetActIndex());
}

// An element of the contour line that the host refused to create: what it is, the layer it was to go
// on, and the host's answer (NoError while nothing was refused).
struct Refusal {
    const char* what = LevelInputs::ContourLineNoun;
    API_AttributeIndex layer = 0;
    GSErrCode err = NoError;
};

// The contour line on the 2D line: spot levels at the palette height on its ends, the ridge object made a
// contour line on the contour layer, the ties between them, the vertices computed at one level. A part
// the host refuses makes the whole step nothing, and `refusal` tells which and why.
GSErrCode BuildContour(Tervalon& addon, API_Guid line, Refusal& refusal)
{
    if (line == APINULLGuid) return LevelInputs::NothingMade;
    RidgeInputs::TextPlacementOff textOff(addon);
    const GS::Array<API_Coord> ends = EndsOf(line);
    if (ends.IsEmpty()) return LevelInputs::NothingMade;
    GS::Array<API_Guid> spots;
    for (const API_Coord& end : ends) {
        const API_Guid spot = addon.CreateSpotLevel(end.x, end.y, addon.contourPalette.height, 1, 0.0, &refusal.err);
        if (spot == APINULLGuid) {
            refusal.what = LevelInputs::SpotLevelNoun;
            refusal.layer = addon.defaultElem[Tervalon::SubTypeSpotLevel].header.layer;
            return LevelInputs::NothingMade;
        }
        ConnectionData record;
        record.connectionType = ConnectionData::ConnContourSpot;
        CDataStorage::SaveToElement(spot, ConnectionData::UserDataVersion, record);
        spots.Push(spot);
    }
    API_Guid ridge = addon.CreateRidgeLineOnElement(line, false, Pi, false, &refusal.err);
    if (ridge == APINULLGuid) {
        // The ridge object is made on the ridge-line layer and moved to the contour layer afterwards.
        refusal.layer = addon.categories.GetLayerByGDLIndex(addon.categories.GetActIndex(), Tervalon::SubTypeRidgeLine);
        return LevelInputs::NothingMade;
    }
    ConnectionData record;
    if (CDataStorage::LoadFromElement(ridge, record)) {
        record.connectionType = ConnectionData::ConnContourLine;
        CDataStorage::SaveToElement(ridge, ConnectionData::UserDataVersion, record);
    }
    addon.SetLayerForElement(ridge, addon.categories.GetContourLayerByGDLIndex(addon.categories.GetActIndex()));
    addon.MakeRidgeLineConnections(spots, line, ridge, true);
    RidgeInputs::UpdateRidge(addon, ridge, true);
    addon.RemoveRidgeParentLines(ridge);
    return NoError;
}

// The one undo step of a contour line on the 2D line `makeLine` gives (a new polyline on the contour
// layer, or the user's own line): nothing stays when the host refuses a part, and the user is told why.
void ContourStep(Tervalon& addon, const std::function<API_Guid(GSErrCode*)>& makeLine)
{
    Refusal refusal;
    ACAPI_CallUndoableCommand(ContourUndoName, [&]() -> GSErrCode {
        const API_Guid line = makeLine(&refusal.err);
        if (line == APINULLGuid) {
            refusal.layer = ContourLayer(addon);
            return LevelInputs::NothingMade;
        }
        return BuildContour(addon, line, refusal);
    });
    if (refusal.err != NoError) LevelInputs::RefusedCreationAlert(refusal.what, refusal.layer, refusal.err);
}

// The point that confirms the spline, polyline or chain mode: a click, or the palette's checkmark.
bool Confirmed(Tervalon& addon, const GS::UniString& prompt)
{
    API_GetPointType click;
    Tervalon::SetCursor(click, APICursor_XPoint);
    click.prompt = prompt;
    const bool clicked = ACAPI_Interface(APIIo_GetPointID, &click, nullptr) == NoError;
    return clicked || addon.contourPalette.accepted;
}

}  // namespace

void Tervalon::CreateContourLine()
{
    contourPalette.contourMode = true;
    contourPalette.Refresh();
    if (!UpdateDefaultElem(SubTypeSpotLevel) || !UpdateDefaultElem(SubTypeRidgeLine)) return;

    RidgeInputs::Selection selection;
    RidgeInputs::ScanSelection(*this, selection, false);
    Mode mode = RidgeInputs::ModeOf(selection);
    const GS::UniString prompt = LevelInputs::AlertString(ConfirmPrompt);
    if (mode == Mode::Free) {
        RidgeInputs::OpenPalette(*this);
        API_GetPointType click;
        if (!LevelInputs::PointInput(LevelInputs::AlertString(FirstPointPrompt), click)) {
            mode = Mode::None;
        } else if (RidgeInputs::TakeClickedLine(click.neig, selection)) {
            mode = RidgeInputs::ModeOf(selection);
        } else {
            mode = Mode::None;
            API_GetPolyType input;
            input.prompt = LevelInputs::AlertString(DrawPrompt);
            input.startCoord = click.pos;
            input.method = APIPolyGetMethod_Polyline;
            input.arcsAllowed = true;
            if (ACAPI_Interface(APIIo_GetPolyID, &input, nullptr) == NoError) {
                ContourStep(*this, [&](GSErrCode* error) {
                    GS::Array<API_Coord> vertices;
                    GS::Array<API_PolyArc> arcs;
                    for (Int32 k = 1; k <= input.nCoords && k < HandleCount(input.coords); ++k) vertices.Push((*input.coords)[k]);
                    for (Int32 k = 0; k < input.nArcs && k < HandleCount(input.parcs); ++k) arcs.Push((*input.parcs)[k]);
                    return LevelInputs::CreatePolyline(vertices, arcs, ContourLayer(*this), nullptr, error);
                });
            }
            BMKillHandle(reinterpret_cast<GSHandle*>(&input.coords));
            BMKillHandle(reinterpret_cast<GSHandle*>(&input.parcs));
            BMKillHandle(reinterpret_cast<GSHandle*>(&input.pends));
            BMKillHandle(reinterpret_cast<GSHandle*>(&input.zCoords));
        }
    }
    if (mode == Mode::Spline || mode == Mode::Polyline) {
        RidgeInputs::OpenPalette(*this);
        if (Confirmed(*this, prompt)) ContourStep(*this, [&](GSErrCode*) { return selection.working; });
    } else if (mode == Mode::Chain) {
        RidgeInputs::OpenPalette(*this);
        CreateSectorElemArray();
        if (SortSectorElemArray2() && Confirmed(*this, prompt))
            ContourStep(*this, [&](GSErrCode* error) { return CreatePolylineOfChain(sectorElems, ContourLayer(*this), error); });
    }
    contourPalette.Close();
}
