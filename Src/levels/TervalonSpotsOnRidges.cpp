// Spot levels put on existing ridge lines. Selected spot levels that lie on the selected ridge line's 2D
// line become its vertices or control points in one undo step, and the count is reported. Without such a
// selection the user clicks: a click on a spot level that lies on a ridge line's 2D line puts it on that
// line (on every such line, one undo step each); a click on a ridge line's 2D line makes a new spot level
// there at the palette height and puts it on the line.
//
// Only 2D lines that carry a ridge object take spot levels: a polyline of the user's own or a path stays
// as it is. A spot level is tested at its own position. In a teamwork project the line and its ridge
// object must be the current member's; otherwise the user may reserve them and nothing is added.
#include <cmath>
#include <cstring>

#include "Geometry/Polylines.hpp"
#include "Geometry/Splines.hpp"
#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"
#include "levels/RidgeInputs.hpp"

namespace {

constexpr short ClickPrompt = 75;
constexpr short SecondRidgeText = 76;
constexpr short NoneAddedText = 77;
constexpr short OneAddedText = 78;
constexpr short SomeAddedText = 79;
constexpr short NotReservedText = 80;
constexpr short OkButton = 1;
constexpr short CancelButton = 2;
constexpr short TitleText = 42;  // "Tervalon"
const char* const ReserveButton = "Reserve";

// The owner check of a teamwork project: true when the line and its ridge object may be changed by the
// current member. Otherwise the user is asked whether to reserve `toReserve` (the ridge object and the
// line when empty), and false.
bool MayChange(Tervalon& addon, const API_Guid& line, const API_Guid& ridge, GS::Array<API_Guid> toReserve,
               const GS::UniString& title, short secondButton)
{
    addon.UpdateTeamWorkData();
    if (!addon.projectInfo.teamwork) return true;
    bool own = true;
    for (const API_Guid* guid : {&line, &ridge}) {
        API_Elem_Head header{};
        header.guid = *guid;
        if (*guid != APINULLGuid && ACAPI_Element_GetHeader(&header) == NoError && header.userId != addon.projectInfo.userId)
            own = false;
    }
    if (own) return true;
    if (toReserve.IsEmpty()) {
        toReserve.Push(ridge);
        toReserve.Push(line);
    }
    const short answer = DGAlert(DG_ERROR, title, LevelInputs::AlertString(NotReservedText), GS::UniString(),
                                 GS::UniString(ReserveButton), LevelInputs::AlertString(secondButton));
    if (answer == 1) ACAPI_TeamworkControl_ReserveElements(toReserve);
    return false;
}

bool OnLine(Tervalon& addon, const API_Guid& line, API_ElemTypeID type, const API_Coord& position)
{
    if (type == API_SplineID) return addon.IsSplineCoord(line, position);
    if (type == API_PolyLineID) return addon.IsPolylineCoord(line, position);
    return false;
}

// The spot levels put on the line, tied to it and its ridge object, and the ridge object recomputed.
void PutOnLine(Tervalon& addon, API_Guid line, API_Guid ridge, GS::Array<API_Guid>& spots, bool textOff)
{
    if (textOff) {
        RidgeInputs::TextPlacementOff off(addon);
        addon.AddSpotLevelCoordsToRidgeLine2DAsNodes(line, spots);
    } else {
        addon.AddSpotLevelCoordsToRidgeLine2DAsNodes(line, spots);
    }
    addon.MakeRidgeLineConnections(spots, line, ridge, false);
    RidgeInputs::UpdateRidge(addon, ridge, false);
}

struct RidgeLines {
    GS::Array<API_Guid> lines;  // polylines first, then splines
    GS::Array<API_ElemTypeID> types;
};

// The 2D lines of ridge lines on visible layers.
RidgeLines VisibleRidgeLines(Tervalon& addon)
{
    RidgeLines found;
    for (API_ElemTypeID type : {API_PolyLineID, API_SplineID}) {
        GS::Array<API_Guid> guids;
        ACAPI_Element_GetElemList(type, &guids, APIFilt_OnVisLayer);
        for (const API_Guid& guid : guids)
            if (addon.GetRidge3DGuidForRidge2D(guid) != APINULLGuid) {
                found.lines.Push(guid);
                found.types.Push(type);
            }
    }
    return found;
}

}  // namespace

void Tervalon::AddSpotLevelToRidgeLine()
{
    if (!UpdateDefaultElem(SubTypeSpotLevel) || !UpdateDefaultElem(SubTypeRidgeLine)) return;
    FloorPlanScope floorPlan;
    int spotCount = 0;
    bool ridgeOrLine = false;
    for (const API_Neig& neig : SelectedNeigs()) {
        const API_ElemTypeID type = RARUrud::Neig_To_ElemID(neig.neigID);
        if (type == API_ObjectID) {
            if (IsSameLib(neig.guid, SubTypeSpotLevel, true))
                ++spotCount;
            else if (IsSameLib(neig.guid, SubTypeRidgeLine, true))
                ridgeOrLine = true;
        } else if (type == API_PolyLineID || type == API_SplineID) {
            GS::Array<API_Guid> targets;
            ACAPI_Element_GetLinks(neig.guid, &targets);
            if (!targets.IsEmpty()) ridgeOrLine = true;
        }
    }
    if (spotCount > 0 && ridgeOrLine) {
        AddSelectedSpotLevelsToRidgeLine();
        return;
    }

    const RidgeLines candidates = VisibleRidgeLines(*this);
    RidgeInputs::OpenPalette(*this);
    API_GetPointType click;
    API_NeigFilter filter;
    const Int32 filterMode = 1;
    ACAPI_Interface(APIIo_InitNeigFilterID, &filter, const_cast<Int32*>(&filterMode));
    for (API_NeigID id : {APINeig_PolyLine, APINeig_PolyLineOn, APINeig_Spline, APINeig_SplineOn})
        ACAPI_Interface(APIIo_SetNeigFilterID, &filter, &id);
    const GS::UniString prompt = LevelInputs::AlertString(ClickPrompt);
    const GS::UniString title = LevelInputs::AlertString(TitleText);
    API_Guid current = APINULLGuid;
    API_ElemTypeID currentType = API_ZombieElemID;
    for (;;) {
        click = API_GetPointType();
        click.prompt = prompt;
        click.changeFilter = true;
        click.changeCursor = true;
        if (ACAPI_Interface(APIIo_GetPointID, &click, reinterpret_cast<void*>(&Tervalon::RidgeLineInput)) != NoError) break;
        if (contourPalette.accepted) break;
        const API_Guid hit = click.neig.guid;

        if (hit != APINULLGuid && IsSameLib(hit, SubTypeSpotLevel, true)) {
            API_Element spot;
            if (!LevelInputs::ReadElement(hit, spot)) continue;
            for (GS::UIndex k = 0; k < candidates.lines.GetSize(); ++k) {
                API_Guid line = candidates.lines[k];
                GSFlags flags = 0;
                if (ACAPI_Element_GetLinkFlags(hit, line, &flags) != APIERR_LINKNOTEXIST) continue;
                if (!OnLine(*this, line, candidates.types[k], spot.object.pos)) continue;
                API_Guid ridge = GetRidge3DGuidForRidge2D(line);
                if (!MayChange(*this, line, ridge, {}, title, OkButton)) continue;
                ACAPI_CallUndoableCommand("Add Spot Level to Ridge Line", [&]() -> GSErrCode {
                    GS::Array<API_Guid> spots;
                    spots.Push(hit);
                    PutOnLine(*this, line, ridge, spots, true);
                    return NoError;
                });
            }
            continue;
        }

        API_Elem_Head header{};
        header.guid = hit;
        if (hit != APINULLGuid && ACAPI_Element_GetHeader(&header) == NoError &&
            (header.typeID == API_PolyLineID || header.typeID == API_SplineID)) {
            current = hit;
            currentType = header.typeID;
        } else {
            continue;  // only a click on a line adds a spot level
        }
        API_Guid ridge = GetRidge3DGuidForRidge2D(current);
        if (ridge == APINULLGuid) continue;
        GS::Array<API_Coord> taken;
        for (const API_Guid& on : GetLinkedElements(current, LinkLineGeometry)) {
            API_Element e;
            if (LevelInputs::ReadElement(on, e)) taken.Push(e.object.pos);
        }
        if (!MayChange(*this, current, ridge, {}, title, OkButton)) continue;
        API_Coord at{click.pos.x, click.pos.y};
        bool free = true;
        for (const API_Coord& p : taken)
            if (LevelInputs::SamePlanPosition(p, at)) free = false;
        if (!free) continue;
        if (currentType == API_PolyLineID) {
            if (!IsPolylineCoord(current, at)) continue;
        } else {
            double t = 0.0;
            at = RidgeInputs::SplineOf(current).GetCloseCoord(Geometry::Coord(at.x, at.y), &t);
        }
        // A spot level the host refuses makes nothing: its step is dropped, the user is told why, and the
        // command goes on.
        GSErrCode refusal = NoError;
        ACAPI_CallUndoableCommand("Add Spot Levels to Ridge Line", [&]() -> GSErrCode {
            const API_Guid spot = CreateSpotLevel(at.x, at.y, contourPalette.height, 1, 0.0, &refusal);
            if (spot == APINULLGuid) return LevelInputs::NothingMade;
            GS::Array<API_Guid> spots;
            spots.Push(spot);
            PutOnLine(*this, current, ridge, spots, true);
            return NoError;
        });
        if (refusal != NoError)
            LevelInputs::RefusedCreationAlert(LevelInputs::SpotLevelNoun, defaultElem[SubTypeSpotLevel].header.layer, refusal);
    }
    contourPalette.Close();
}

void Tervalon::AddSelectedSpotLevelsToRidgeLine()
{
    FloorPlanScope floorPlan;
    const GS::Array<API_Neig> selection = SelectedNeigs();
    const GS::UniString title = LevelInputs::AlertString(TitleText);
    GS::Array<API_Guid> spots, linked, selected;
    API_Guid line = APINULLGuid, ridge = APINULLGuid;
    API_ElemTypeID lineType = API_ZombieElemID;
    for (const API_Neig& neig : selection) {
        selected.Push(neig.guid);
        const API_ElemTypeID type = RARUrud::Neig_To_ElemID(neig.neigID);
        if (type == API_ObjectID && IsSameLib(neig.guid, SubTypeSpotLevel, true)) {
            spots.Push(neig.guid);
            continue;
        }
        if (type != API_PolyLineID && type != API_SplineID) continue;
        GS::Array<API_Guid> targets;
        ACAPI_Element_GetLinks(neig.guid, &targets);
        if (targets.IsEmpty()) continue;
        // Only the 2D line of a ridge line takes spot levels.
        const API_Guid own = GetRidge3DGuidForRidge2D(neig.guid);
        if (own == APINULLGuid) continue;
        line = neig.guid;
        lineType = type;
        for (const API_Guid& target : targets) {
            if (IsSameLib(target, SubTypeRidgeLine, true)) {
                if (ridge != APINULLGuid && ridge != target) {
                    DGAlert(DG_ERROR, title, LevelInputs::AlertString(SecondRidgeText), GS::UniString(), LevelInputs::AlertString(OkButton));
                    return;
                }
                ridge = target;
            } else if (IsSameLib(target, SubTypeSpotLevel, true)) {
                linked.Push(target);
            }
        }
    }
    if (line == APINULLGuid) return;
    if (!MayChange(*this, line, ridge, selected, GS::UniString(), CancelButton)) return;

    GS::Array<API_Guid> toAdd;
    for (const API_Guid& spot : spots) {
        API_Element element;
        if (!LevelInputs::ReadElement(spot, element)) continue;
        if (!linked.Contains(spot) && !toAdd.Contains(spot) && OnLine(*this, line, lineType, element.object.pos)) toAdd.Push(spot);
    }
    ACAPI_CallUndoableCommand("Add selected Spot Levels to Ridge Line", [&]() -> GSErrCode {
        PutOnLine(*this, line, ridge, toAdd, false);
        return NoError;
    });
    const UInt32 n = toAdd.GetSize();
    GS::UniString text;
    if (n == 0)
        text = LevelInputs::AlertString(NoneAddedText);
    else if (n == 1)
        text = LevelInputs::AlertString(OneAddedText);
    else
        text = DGLongToString(static_cast<Int32>(n), 8) + LevelInputs::AlertString(SomeAddedText);
    DGAlert(DG_INFORMATION, title, text, GS::UniString(), LevelInputs::AlertString(OkButton));
}
