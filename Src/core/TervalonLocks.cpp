// Observers and locks of the add-on's elements.
#include <unordered_set>

#include "core/FloorPlanScope.hpp"
#include "foundation/RARUrud.hpp"
#include "core/Tervalon.hpp"

void Tervalon::UpdateObserverAttach()
{
    FloorPlanScope floorPlan;
    GS::Array<API_Guid> objects;
    ACAPI_Element_GetElemList(API_ObjectID, &objects, APIFilt_None);
    for (const API_Guid& guid : objects) {
        if (!IsSameLib(guid, SubTypeSpotLevel, true)) continue;
        API_Elem_Head header{};
        header.guid = guid;
        if (ACAPI_Element_GetHeader(&header) != NoError) continue;
        ACAPI_Element_AttachObserver(header.guid, 0);
    }
}

GS::Array<API_Guid> Tervalon::CollectLockSet()
{
    GS::Array<API_Guid> objects;
    ACAPI_Element_GetElemList(API_ObjectID, &objects, APIFilt_OnVisLayer | APIFilt_FromFloorplan);
    GS::Array<API_Guid> set;
    std::unordered_set<API_Guid> listed;
    for (const API_Guid& guid : objects) {
        if (GetSubType(guid, true) < 0) continue;
        if (listed.insert(guid).second) set.Push(guid);
    }
    // The closure over links of any flag: appended entries are walked too.
    for (GS::UIndex i = 0; i < set.GetSize(); ++i) {
        GS::Array<API_Guid> targets;
        ACAPI_Element_GetLinks(set[i], &targets);
        for (const API_Guid& t : targets)
            if (listed.insert(t).second) set.Push(t);
    }
    return set;
}

namespace {

// Applies the element tool to the whole set at once. The host refuses the whole list when one element in it
// cannot be done: one it cannot read, or, in a teamwork project, one the member does not hold (a member
// locks and unlocks only the elements the member holds). The elements that can be done are then done on
// their own, so one such element does not leave all the others open.
void ApplyElementTool(const GS::Array<API_Guid>& set, API_ToolCmdID tool)
{
    if (set.IsEmpty() || ACAPI_Element_Tool(set, tool) == NoError) return;
    API_ProjectInfo info;
    const bool teamwork = RARUrud::GetProjectInfo(&info, true) == NoError && info.teamwork;
    GS::Array<API_Guid> doable;
    for (const API_Guid& guid : set) {
        API_Elem_Head header{};
        header.guid = guid;
        if (ACAPI_Element_GetHeader(&header, APIElemMask_FromFloorplan) != NoError) continue;
        if (teamwork && header.userId != info.userId) continue;
        doable.Push(guid);
    }
    if (!doable.IsEmpty() && doable.GetSize() < set.GetSize()) ACAPI_Element_Tool(doable, tool);
}

}  // namespace

void Tervalon::LockOldElements()
{
    // The elements live in the floor plan, whatever window is in front.
    FloorPlanScope floorPlan;
    ApplyElementTool(CollectLockSet(), APITool_Lock);
}

void Tervalon::UnlockOldElements()
{
    FloorPlanScope floorPlan;
    ApplyElementTool(CollectLockSet(), APITool_Unlock);
}
