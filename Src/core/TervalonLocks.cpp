// Observers and locks of the add-on's elements.
#include <unordered_set>

#include "FloorPlanScope.hpp"
#include "RARUrud.hpp"
#include "Tervalon.hpp"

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

// Applies the element tool to the whole set at once. In a teamwork project the host lets a member lock and
// unlock only the elements the member holds and refuses a list that has others in it; the member's own
// elements are then done on their own, so one element held by someone else does not leave them all open.
void ApplyElementTool(const GS::Array<API_Guid>& set, API_ToolCmdID tool)
{
    if (set.IsEmpty() || ACAPI_Element_Tool(set, tool) == NoError) return;
    API_ProjectInfo info;
    if (RARUrud::GetProjectInfo(&info, true) != NoError || !info.teamwork) return;
    GS::Array<API_Guid> own;
    for (const API_Guid& guid : set) {
        API_Elem_Head header{};
        header.guid = guid;
        if (ACAPI_Element_GetHeader(&header, APIElemMask_FromFloorplan) == NoError && header.userId == info.userId)
            own.Push(guid);
    }
    if (!own.IsEmpty() && own.GetSize() < set.GetSize()) ACAPI_Element_Tool(own, tool);
}

}  // namespace

void Tervalon::LockOldElements()
{
    ApplyElementTool(CollectLockSet(), APITool_Lock);
}

void Tervalon::UnlockOldElements()
{
    ApplyElementTool(CollectLockSet(), APITool_Unlock);
}
