// Observers and locks of the add-on's elements.
#include <unordered_set>

#include "FloorPlanScope.hpp"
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

void Tervalon::LockOldElements()
{
    const GS::Array<API_Guid> set = CollectLockSet();
    if (!set.IsEmpty()) ACAPI_Element_Tool(set, APITool_Lock);
}

void Tervalon::UnlockOldElements()
{
    const GS::Array<API_Guid> set = CollectLockSet();
    if (!set.IsEmpty()) ACAPI_Element_Tool(set, APITool_Unlock);
}
