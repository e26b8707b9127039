// The selection commands of the settings buttons: boundary fills stand for their terrain surfaces,
// polylines and splines for the ridge lines built on them. Both read every selected element (the 2D
// elements the add-on ties to its objects are locked, so none of them counts as editable).
#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"

namespace {

// The target of the element's first link with the flag; null when there is none.
API_Guid FirstLinked(const API_Guid& from, LinkFlag flag)
{
    GS::Array<API_Guid> targets;
    ACAPI_Element_GetLinks(from, &targets);
    for (const API_Guid& to : targets) {
        GSFlags found = -1;
        if (ACAPI_Element_GetLinkFlags(from, to, &found) == NoError && found == flag) return to;
    }
    return APINULLGuid;
}

API_Neig ObjectNeig(const API_Guid& guid)
{
    API_Neig neig{};
    neig.neigID = RARUrud::ElemID_To_NeigID(API_ObjectID);
    neig.guid = guid;
    return neig;
}

bool Listed(const GS::Array<API_Neig>& neigs, const API_Guid& guid)
{
    for (const API_Neig& neig : neigs)
        if (neig.guid == guid) return true;
    return false;
}

}  // namespace

bool Tervalon::SelectTervaSurfaceForFill()
{
    const GS::Array<API_Neig> selected = SelectedNeigs();
    if (selected.IsEmpty()) return false;
    FloorPlanScope floorPlan;
    GS::Array<API_Neig> fills, surfaces;
    for (const API_Neig& neig : selected) {
        if (RARUrud::Neig_To_ElemID(neig.neigID) != API_HatchID) continue;
        fills.Push(neig);
        const API_Guid surface = FirstLinked(neig.guid, LinkMemberSurface);
        if (!IsNullGuid(surface) && !Listed(surfaces, surface)) surfaces.Push(ObjectNeig(surface));
    }
    if (surfaces.IsEmpty()) return false;
    ACAPI_Element_Select(fills, false);
    ACAPI_Element_Select(surfaces, true);
    return true;
}

bool Tervalon::SelectRidgeLineForPolylineOrSpline()
{
    const GS::Array<API_Neig> selected = SelectedNeigs();
    FloorPlanScope floorPlan;
    GS::Array<API_Neig> lines, ridgeLines;
    GS::Array<API_Guid> toUnlock;
    for (const API_Neig& neig : selected) {
        const API_ElemTypeID type = RARUrud::Neig_To_ElemID(neig.neigID);
        if (type != API_PolyLineID && type != API_SplineID) continue;
        lines.Push(neig);
        const API_Guid ridge = FirstLinked(neig.guid, LinkChild);
        if (IsNullGuid(ridge)) continue;
        ridgeLines.Push(ObjectNeig(ridge));
        toUnlock.Push(ridge);
    }
    unlockedForSettings = toUnlock;
    const bool found = !ridgeLines.IsEmpty();
    if (found) {
        ACAPI_Element_Select(lines, false);
        ACAPI_Element_Select(ridgeLines, true);
    }
    // The ridge lines' settings are edited next, which their lock would refuse; they are locked again
    // when the settings close. A lock changes no model data: no undo step, which would undo nothing.
    if (!toUnlock.IsEmpty()) ACAPI_Element_Tool(toUnlock, APITool_Unlock);
    return found;
}

GS::Array<API_Guid> Tervalon::UnlockForSettings(SubType kind, const GS::Array<API_Guid>& selected)
{
    GS::Array<API_Guid> relock, unlock;
    if (kind == SubTypeRidgeLine) relock = unlockedForSettings;
    unlockedForSettings.Clear();
    for (const API_Guid& guid : selected) {
        API_Elem_Head header{};
        header.guid = guid;
        if (ACAPI_Element_GetHeader(&header, APIElemMask_FromFloorplan) != NoError || header.lockId == 0) continue;
        unlock.Push(guid);
        if (!relock.Contains(guid)) relock.Push(guid);
    }
    // Locks change no model data: no undo step of their own.
    if (!unlock.IsEmpty()) ACAPI_Element_Tool(unlock, APITool_Unlock);
    return relock;
}

void Tervalon::RelockAfterSettings(const GS::Array<API_Guid>& relock)
{
    GS::Array<API_Guid> living;
    for (const API_Guid& guid : relock) {
        API_Elem_Head header{};
        header.guid = guid;
        if (ACAPI_Element_GetHeader(&header, APIElemMask_FromFloorplan) == NoError) living.Push(guid);
    }
    if (!living.IsEmpty()) ACAPI_Element_Tool(living, APITool_Lock);
}
