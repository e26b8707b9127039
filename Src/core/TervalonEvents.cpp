// The element event handler: the host sends the notifications of one user operation as a batch (begin,
// one notification per element and kind, end). During a batch the handler only records; at the batch end
// it propagates, in a fixed order: 2D lines follow moved spot levels, spot levels follow edited 2D lines,
// the dependency engine recomputes every dependant, the terrain surfaces whose members changed are
// rebuilt, their slopes follow, and volumetrics surfaces come last. In a teamwork project it reverts edits
// of add-on objects and of the 2D lines of ridge lines that would have to change elements another member
// holds, and it reverts any swap of an add-on object's library part.
//
// A deleted 2D line or fill only deletes what hangs on it (its ridge objects, its terrain surface); the
// surfaces a deleted ridge object belonged to are rebuilt without it. An edit of a line whose vertex count
// changed is written back only when the line as it was could be read.
#include <cmath>
#include <cstring>

#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"

namespace {

constexpr double Moved = 0.00001;

// One recorded notification.
struct NotifyAndTranPars {
    API_NotifyElementType notification;
    Int32 kind = 0;
    API_ActTranPars tranPars;
    API_Element parentElement;  // all zero when not taken
    API_ElementMemo parentMemo;  // the record's until the batch end releases it
    bool hasParent = false;

    NotifyAndTranPars() { std::memset(static_cast<void*>(&parentMemo), 0, sizeof parentMemo); }
};

struct BatchLists {
    TypVektor<NotifyAndTranPars> notifyElements;
    TypVektor<NotifyAndTranPars> _2DElements;
    TypVektor<API_Guid> tervasurfaceChilds;
    TypVektor<API_Guid> tervasurfaceGuids;

    void Clear()
    {
        notifyElements.Clear();
        _2DElements.Clear();
        tervasurfaceChilds.Clear();
        tervasurfaceGuids.Clear();
    }
};

BatchLists& Lists()
{
    static BatchLists lists;
    return lists;
}

const GS::UniString ChangeUndoneText(
    "We must undo this change due to other elements that are linked to this element, and aren't editable. Please "
    "reserve those elements to proceed with the change.");
const GS::UniString EditUndoneText(
    "We must undo this edit due to other elements that are linked to this element, and aren't editable. Please "
    "reserve those elements to proceed with the edit.");

bool IsElementNotification(API_ElementDBEventID id) { return id != APINotifyElement_BeginEvents && id != APINotifyElement_EndEvents; }

bool IsUndoOrRedo(API_ElementDBEventID id) { return id >= APINotifyElement_Undo_Created && id <= APINotifyElement_Redo_Deleted; }

// The element as it was before the notified operation; false when the host has no earlier state.
bool EarlierElement(const API_Guid& guid, API_Element& element, API_ElementMemo* memo, UInt64 mask = APIMemoMask_All,
                    API_ElementUserData* userData = nullptr)
{
    element = API_Element();
    element.header.guid = guid;
    return ACAPI_Notify_GetParentElement(&element, memo, mask, userData) == NoError;
}

// The kind of an object: by its library part, or for an element the host no longer gives (deleted) or
// whose part was swapped, by the library part it had before the operation. -1 for other objects.
int KindOf(Tervalon& addon, const API_Guid& guid, bool* fromEarlier = nullptr)
{
    if (fromEarlier != nullptr) *fromEarlier = false;
    const int kind = addon.GetSubType(guid, true);
    if (kind >= 0) return kind;
    API_Element earlier;
    if (!EarlierElement(guid, earlier, nullptr)) return -1;
    for (int k = 0; k < Tervalon::SubTypeCount; ++k) {
        const Int32 libInd = Tervalon::SearchLibPart(static_cast<Tervalon::SubType>(k));
        if (libInd > 0 && earlier.object.libInd == libInd) {
            if (fromEarlier != nullptr) *fromEarlier = true;
            return k;
        }
    }
    return -1;
}

// Every link of the element in both directions, with its flag.
struct RecordedLink {
    API_Guid from, to;
    GSFlags flag;
};

GS::Array<RecordedLink> RecordLinks(const API_Guid& guid)
{
    GS::Array<RecordedLink> links;
    GS::Array<API_Guid> targets;
    ACAPI_Element_GetLinks(guid, &targets);
    for (const API_Guid& target : targets) {
        GSFlags flag = -1;
        if (ACAPI_Element_GetLinkFlags(guid, target, &flag) == NoError) links.Push(RecordedLink{guid, target, flag});
        if (ACAPI_Element_GetLinkFlags(target, guid, &flag) == NoError) links.Push(RecordedLink{target, guid, flag});
    }
    return links;
}

void RestoreLinks(const GS::Array<RecordedLink>& links)
{
    for (const RecordedLink& link : links) ACAPI_Element_Link(link.from, link.to, link.flag);
}

template <class T>
Int32 HandleCount(T** handle)
{
    return handle == nullptr ? 0 : static_cast<Int32>(BMGetHandleSize(reinterpret_cast<GSHandle>(handle)) / sizeof(T));
}

}  // namespace

// ---- teamwork --------------------------------------------------------------------------------------------------

bool Tervalon::ActionNeedsToBeUndone(const API_Guid& guid, GS::PagedArray<API_Guid, 8u>& list)
{
    GS::Array<API_Guid> tied;
    GatherAllAffectedElements(guid, tied);
    for (const API_Guid& element : tied) {
        API_Elem_Head header{};
        header.guid = element;
        if (ACAPI_Element_GetHeader(&header, APIElemMask_FromFloorplan) != NoError) continue;
        if (header.userId != 0 && header.userId != projectInfo.userId) list.Push(element);
    }
    return list.GetSize() > 0;
}

// ---- the handler ---------------------------------------------------------------------------------------------

namespace {

// A: a new or copied add-on object is observed; a new one runs its script and is filed in its category.
void NewObject(Tervalon& addon, const API_NotifyElementType& n)
{
    if (addon.GetSubType(n.elemHead.guid, true) < 0) return;
    ACAPI_Element_AttachObserver(n.elemHead.guid, 0);
    if (n.notifID != APINotifyElement_New) return;
    API_Elem_Head header = n.elemHead;
    ACAPI_Goodies(APIAny_RunGDLParScriptID, &header);
    addon.FileNewElementInCategory(n.elemHead.guid);
}

// The alert of a reverted edit; "Reserve" reserves the elements another member held.
void AskToReserve(const GS::UniString& text, const GS::PagedArray<API_Guid, 8u>& held)
{
    const short answer = DGAlert(DG_ERROR, GS::UniString("Tervalon"), GS::UniString(), text, GS::UniString(),
                                 GS::UniString("Reserve"), GS::UniString("OK"));
    if (answer != 2) return;
    GS::Array<API_Guid> toReserve;
    for (GS::UIndex i = 0; i < held.GetSize(); ++i) toReserve.Push(held[i]);
    ACAPI_TeamworkControl_ReserveElements(toReserve);
}

// C: the edit is reverted when elements tied to the element are held by another member. True when the
// notification ends here.
bool TeamworkProtection(Tervalon& addon, const API_NotifyElementType& n, int kind)
{
    if (!addon.projectInfo.teamwork) return false;
    GS::PagedArray<API_Guid, 8u> held;
    if (!addon.ActionNeedsToBeUndone(n.elemHead.guid, held)) return false;
    if (kind < 0) return true;

    const API_Guid guid = n.elemHead.guid;
    API_Element earlier;
    API_ElementMemo earlierMemo;
    std::memset(static_cast<void*>(&earlierMemo), 0, sizeof earlierMemo);
    const bool hasEarlier = EarlierElement(guid, earlier, &earlierMemo);
    const GS::Array<RecordedLink> links = RecordLinks(guid);
    const GS::UniString* text = nullptr;
    if (n.notifID == APINotifyElement_Change) {
        if (hasEarlier) {
            API_Element back;
            back.header.guid = guid;
            back.object.level = earlier.object.level;
            back.object.pos = earlier.object.pos;
            API_Element mask;
            ACAPI_ELEMENT_MASK_CLEAR(mask);
            ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, level);
            ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, pos);
            RARUrud::ForceChangeElem(&back, &mask, nullptr, 0);
        }
        text = &ChangeUndoneText;
    } else if (n.notifID == APINotifyElement_Edit) {
        API_ActTranPars tran;
        ACAPI_Notify_GetTranParams(&tran);
        RARUrud::UndoElemChange(&n, &tran);
        text = &EditUndoneText;
    }
    if (text != nullptr) AskToReserve(*text, held);
    RestoreLinks(links);
    ACAPI_DisposeElemMemoHdls(&earlierMemo);
    return true;
}

// C for 2D lines: an edit of a line whose ridge objects or spot levels another member holds is reverted
// as an object's is, so the line and its spot levels do not come apart. True when the notification ends
// here.
bool LineProtection(Tervalon& addon, const API_NotifyElementType& n)
{
    if (n.notifID != APINotifyElement_Edit && n.notifID != APINotifyElement_Change) return false;
    addon.UpdateTeamWorkData();
    if (!addon.projectInfo.teamwork) return false;
    const API_Guid guid = n.elemHead.guid;
    GS::PagedArray<API_Guid, 8u> held;
    addon.ActionNeedsToBeUndone(guid, held);
    for (const API_Guid& spot : GetLinkedElements(guid, LinkLineGeometry)) addon.ActionNeedsToBeUndone(spot, held);
    for (const API_Guid& spot : GetLinkedElements(guid, LinkSlopeSpot)) addon.ActionNeedsToBeUndone(spot, held);
    if (held.GetSize() == 0) return false;

    const GS::Array<RecordedLink> links = RecordLinks(guid);
    API_ActTranPars tran;
    ACAPI_Notify_GetTranParams(&tran);
    const API_EditCmdID kind = tran.typeID;
    const bool inverseEdit = n.notifID == APINotifyElement_Edit &&
                             (kind == APIEdit_Drag || kind == APIEdit_Elevate || kind == APIEdit_Mirror || kind == APIEdit_Rotate);
    if (inverseEdit) {
        RARUrud::UndoElemChange(&n, &tran);
    } else {
        API_Element earlier;
        API_ElementMemo earlierMemo;
        std::memset(static_cast<void*>(&earlierMemo), 0, sizeof earlierMemo);
        if (EarlierElement(guid, earlier, &earlierMemo)) {
            API_Element mask;
            ACAPI_ELEMENT_MASK_SETFULL(mask);
            RARUrud::ForceChangeElem(&earlier, &mask, &earlierMemo, APIMemoMask_Polygon);
        }
        ACAPI_DisposeElemMemoHdls(&earlierMemo);
    }
    AskToReserve(n.notifID == APINotifyElement_Edit ? EditUndoneText : ChangeUndoneText, held);
    RestoreLinks(links);
    return true;
}

// D: a change of an add-on object's library part is undone; true when it was.
bool LibraryPartProtection(const API_NotifyElementType& n)
{
    if (n.notifID != APINotifyElement_Change) return false;
    API_Element earlier, current;
    if (!EarlierElement(n.elemHead.guid, earlier, nullptr)) return false;
    current.header.guid = n.elemHead.guid;
    if (ACAPI_Element_Get(&current, APIElemMask_FromFloorplan) != NoError) return false;
    if (earlier.object.libInd == current.object.libInd) return false;
    const GS::Array<RecordedLink> links = RecordLinks(n.elemHead.guid);
    API_ActTranPars tran;
    ACAPI_Notify_GetTranParams(&tran);
    RARUrud::UndoElemChange(&n, &tran);
    RestoreLinks(links);
    return true;
}

// E: a spot level, ridge line or fall line is recorded for the batch end.
void RecordObject(const API_NotifyElementType& n, int kind)
{
    BatchLists& lists = Lists();
    NotifyAndTranPars record;
    record.notification = n;
    record.kind = kind;
    ACAPI_Notify_GetTranParams(&record.tranPars);
    if (kind == Tervalon::SubTypeSpotLevel || kind == Tervalon::SubTypeRidgeLine) lists.tervasurfaceChilds.Append(n.elemHead.guid);
    // A spot level drags the vertices of its lines; a ridge object, derived from its line, drags nothing.
    if (kind == Tervalon::SubTypeSpotLevel && !GetLinkedElements(n.elemHead.guid, LinkLineGeometry).IsEmpty())
        record.hasParent = EarlierElement(n.elemHead.guid, record.parentElement, &record.parentMemo);
    lists.notifyElements.Append(record);
}

// F: a terrain surface keeps its user data; a change that needs it rebuilds the surface.
void RecordSurface(Tervalon& addon, const API_NotifyElementType& n)
{
    const API_Guid guid = n.elemHead.guid;
    API_Element current, earlier;
    current.header.guid = guid;
    API_ElementMemo currentMemo, earlierMemo;
    std::memset(static_cast<void*>(&currentMemo), 0, sizeof currentMemo);
    std::memset(static_cast<void*>(&earlierMemo), 0, sizeof earlierMemo);
    API_ElementUserData userData{};
    if (ACAPI_Element_Get(&current, APIElemMask_FromFloorplan) == NoError &&
        ACAPI_Element_GetMemo(guid, &currentMemo, APIMemoMask_All) == NoError &&
        EarlierElement(guid, earlier, &earlierMemo, APIMemoMask_All, &userData)) {
        if (userData.dataHdl != nullptr) ACAPI_Element_SetUserData(&current.header, &userData);
        if (addon.TervaSurfaceNeedsFullUpdate(earlier, current, earlierMemo, currentMemo)) Lists().tervasurfaceChilds.Append(guid);
        addon.TransferArcSegmentationDistanceFromTSToFill(guid);
    }
    ACAPI_DisposeElemMemoHdls(&currentMemo);
    ACAPI_DisposeElemMemoHdls(&earlierMemo);
    if (userData.dataHdl != nullptr) BMKillHandle(&userData.dataHdl);
}

// G: a fill, polyline or spline is recorded for the batch end.
void Record2DElement(Tervalon& addon, const API_NotifyElementType& n)
{
    BatchLists& lists = Lists();
    NotifyAndTranPars record;
    record.notification = n;
    ACAPI_Notify_GetTranParams(&record.tranPars);
    record.hasParent = EarlierElement(n.elemHead.guid, record.parentElement, &record.parentMemo);
    GS::Array<API_Guid> targets;
    ACAPI_Element_GetLinks(n.elemHead.guid, &targets);
    for (const API_Guid& target : targets) {
        GSFlags flag = -1;
        ACAPI_Element_GetLinkFlags(n.elemHead.guid, target, &flag);
        if (flag == LinkLineGeometry || addon.IsSameLib(target, Tervalon::SubTypeRidgeLine, true)) {
            lists.tervasurfaceChilds.Append(target);
            break;
        }
    }
    lists._2DElements.Append(record);
}

// Whether the spot level's position is a vertex of the line's coordinates.
bool OnAVertex(const API_Coord& position, const API_ElementMemo& memo, Int32 first)
{
    const Int32 count = HandleCount(memo.coords);
    for (Int32 k = first; k < count; ++k) {
        const API_Coord& c = (*memo.coords)[k];
        if (std::fabs(c.x - position.x) < Moved && std::fabs(c.y - position.y) < Moved) return true;
    }
    return false;
}

// H: the batch end.
void PropagateBatch(Tervalon& addon)
{
    BatchLists& lists = Lists();

    // 1. The elements live in the floor plan.
    API_WindowInfo window{};
    const bool windowRead = ACAPI_Database(APIDb_GetCurrentWindowID, &window) == NoError;
    const bool floorPlanInFront = !windowRead || window.typeID == APIWind_FloorPlanID;
    if (!floorPlanInFront) {
        if (window.typeID == APIWind_SectionID || window.typeID == APIWind_ElevationID ||
            window.typeID == APIWind_InteriorElevationID) {
            API_WindowInfo floorPlan{};
            floorPlan.typeID = APIWind_FloorPlanID;
            ACAPI_Automate(APIDo_ChangeWindowID, &floorPlan);
        } else {
            API_DatabaseInfo floorPlan{};
            floorPlan.typeID = APIWind_FloorPlanID;
            ACAPI_Database(APIDb_ChangeCurrentDatabaseID, &floorPlan);
        }
    }

    // 2. Moved spot levels drag the vertices of their 2D lines.
    TypVektor<API_Guid> changed;
    for (GS::UIndex i = 0; i < lists.notifyElements.GetSize(); ++i) changed.Append(lists.notifyElements[i].notification.elemHead.guid);
    for (GS::UIndex i = 0; i < lists.notifyElements.GetSize(); ++i) {
        NotifyAndTranPars& record = lists.notifyElements[i];
        if (!record.hasParent) continue;
        API_Element current;
        current.header.guid = record.notification.elemHead.guid;
        if (ACAPI_Element_Get(&current, APIElemMask_FromFloorplan) != NoError) continue;
        API_Coord from = record.parentElement.object.pos;
        API_Coord to = current.object.pos;
        if (!(std::fabs(to.x - from.x) >= Moved || std::fabs(to.y - from.y) >= Moved)) continue;
        API_Guid spot = current.header.guid;
        addon.UpdateRidgeLinesForSpotLevel(spot, from, to, changed);
    }

    // 3. Edited 2D lines and fills.
    for (GS::UIndex i = 0; i < lists._2DElements.GetSize(); ++i) {
        NotifyAndTranPars& record = lists._2DElements[i];
        API_Guid guid = record.notification.elemHead.guid;
        const API_ElemTypeID type = record.notification.elemHead.typeID;
        if (record.notification.notifID == APINotifyElement_Delete) {
            GS::Array<API_Guid> targets;
            ACAPI_Element_GetLinks(guid, &targets);
            for (const API_Guid& target : targets) {
                GSFlags flag = -1;
                ACAPI_Element_GetLinkFlags(guid, target, &flag);
                const bool owned = flag == LinkChild || (type == API_HatchID && flag == LinkMemberSurface);
                if (!owned) continue;
                // The surfaces the deleted element belonged to are rebuilt without it.
                if (flag == LinkChild)
                    for (const API_Guid& surface : GetLinkedElements(target, LinkMemberSurface)) lists.tervasurfaceGuids.AppendOnce(surface);
                API_Elem_Head header{};
                header.guid = target;
                if (ACAPI_Element_GetHeader(&header, APIElemMask_FromFloorplan) == NoError) RARUrud::ForceDeleteElem(header);
            }
            continue;
        }
        if (type == API_HatchID) {
            // Every surface the fill bounds is rebuilt on it, its parameters written without the
            // parameter script (as every rebuild writes them), and its slopes follow.
            for (const API_Guid& surface : GetLinkedElements(guid, LinkMemberSurface)) {
                API_ElementMemo memo;
                std::memset(static_cast<void*>(&memo), 0, sizeof memo);
                if (ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars) != NoError) continue;
                addon.UpdateTervaSurface(surface, memo.params);
                PolyLineData data;
                CDataStorage::LoadFromElement(guid, data, APIElemMask_FromFloorplan);
                const Int32 at = RARUrud::GetParamIndex("arcSegmDist", memo.params);
                if (at >= 0 && (*memo.params)[at].typeMod != API_ParArray) (*memo.params)[at].value.real = data.arcSegmentationDistance;
                RARUrud::ForceChangeParameters(surface, &memo, APIMemoMask_AddPars, false);
                ACAPI_DisposeElemMemoHdls(&memo);
                addon.FollowTervaSurface(surface);
            }
            continue;
        }
        API_ElementMemo current;
        std::memset(static_cast<void*>(&current), 0, sizeof current);
        if (ACAPI_Element_GetMemo(guid, &current, APIMemoMask_Polygon) != NoError) continue;
        const bool isPolyline = type == API_PolyLineID;
        if (record.hasParent && HandleCount(current.coords) == HandleCount(record.parentMemo.coords)) {
            addon.UpdateSpotLevelsForRidgeLine(isPolyline, guid, &record.parentMemo, &current, changed);
        } else {
            // A spot level left off every vertex takes the line back to what it was.
            for (const API_Guid& spot : GetLinkedElements(guid, LinkLineGeometry)) {
                API_Element element;
                element.header.guid = spot;
                if (ACAPI_Element_Get(&element, APIElemMask_FromFloorplan) != NoError) continue;
                if (HandleCount(current.coords) > 0 && OnAVertex(element.object.pos, current, isPolyline ? 1 : 0)) continue;
                if (record.hasParent) {
                    API_Element mask;
                    ACAPI_ELEMENT_MASK_SETFULL(mask);
                    API_Element earlier = record.parentElement;
                    RARUrud::ForceChangeElem(&earlier, &mask, &record.parentMemo, APIMemoMask_Polygon);
                }
                break;
            }
            for (const API_Guid& target : GetLinkedElements(guid, LinkChild)) {
                if (!addon.IsSameLib(target, Tervalon::SubTypeRidgeLine, true)) continue;
                API_Element ridge;
                ridge.header.guid = target;
                API_ElementMemo memo;
                std::memset(static_cast<void*>(&memo), 0, sizeof memo);
                if (ACAPI_Element_Get(&ridge, APIElemMask_FromFloorplan) == NoError &&
                    ACAPI_Element_GetMemo(target, &memo, APIMemoMask_AddPars) == NoError) {
                    addon.UpdateRidgeLineCoordinates(ridge, memo, guid, false);
                    RARUrud::ForceChangeParameters(target, &memo, APIMemoMask_AddPars, false);
                }
                ACAPI_DisposeElemMemoHdls(&memo);
            }
        }
        ACAPI_DisposeElemMemoHdls(&current);
        const GS::Array<API_Guid> slopeSpots = GetLinkedElements(guid, LinkSlopeSpot);
        if (!slopeSpots.IsEmpty()) addon.UpdateParentArrowsToLineEnds(slopeSpots, guid);
    }

    // 4. Every dependant.
    addon.UpdatePositions(changed, false, false);

    // 5.
    if (addon.fallLineSettingsPalette.GetDialogType() != DialogTypeClosed) addon.fallLineSettingsPalette.Refresh();

    // 6. The surfaces of the changed elements and their dependants.
    if (!lists.tervasurfaceChilds.IsEmpty()) {
        FloorPlanScope floorPlan;
        Tervalon::DependencyList affected;
        for (GS::UIndex i = 0; i < lists.tervasurfaceChilds.GetSize(); ++i) {
            const API_Guid child = lists.tervasurfaceChilds[i];
            if (affected.Contains(child)) continue;
            affected.Append(child, 0);
            addon.AddChildsOnce(child, 0, affected);
        }
        // The walk read every collected element's links, element by element in list order.
        for (const Tervalon::DependencyList::Link& link : affected.links) {
            const API_Guid element = affected.elements[link.from];
            if (link.flag == LinkVolumeSecondBase && addon.IsSameLib(element, Tervalon::SubTypeSurface, true))
                lists.tervasurfaceGuids.AppendOnce(element);
            else if (link.flag == LinkMemberSurface)
                lists.tervasurfaceGuids.AppendOnce(link.to);
        }
    }

    // 7. Rebuilt surfaces, their slopes, and last the volumetrics surfaces built on them.
    GS::Array<API_Guid> volumetrics;
    for (GS::UIndex i = 0; i < lists.tervasurfaceGuids.GetSize(); ++i) {
        const API_Guid surface = lists.tervasurfaceGuids[i];
        API_Elem_Head header{};
        header.guid = surface;
        if (ACAPI_Element_GetHeader(&header, APIElemMask_FromFloorplan) == APIERR_DELETED) continue;
        addon.RebuildTervaSurface(surface, &volumetrics);
    }
    for (const API_Guid& surface : volumetrics) addon.UpdateTervaSurface(surface);

    // 8. The records' memos.
    for (GS::UIndex i = 0; i < lists.notifyElements.GetSize(); ++i) ACAPI_DisposeElemMemoHdls(&lists.notifyElements[i].parentMemo);
    for (GS::UIndex i = 0; i < lists._2DElements.GetSize(); ++i) ACAPI_DisposeElemMemoHdls(&lists._2DElements[i].parentMemo);

    // 9.
    if (!floorPlanInFront) ACAPI_Automate(APIDo_ChangeWindowID, &window);
}

}  // namespace

GSErrCode Tervalon::ElementEventHandler(const API_NotifyElementType* elemType)
{
    if (elemType == nullptr) return NoError;
    const API_NotifyElementType& n = *elemType;
    if (n.notifID == APINotifyElement_BeginEvents) Lists().Clear();
    if (IsUndoOrRedo(n.notifID)) return NoError;

    if (n.elemHead.typeID == API_ObjectID && IsElementNotification(n.notifID)) {
        if (n.notifID == APINotifyElement_New || n.notifID == APINotifyElement_Copy) {
            NewObject(*this, n);
        } else {
            UpdateTeamWorkData();
            if (projectInfo.teamwork && n.elemHead.userId != 0 && n.elemHead.userId != projectInfo.userId) return NoError;
            const int kind = KindOf(*this, n.elemHead.guid);
            if (TeamworkProtection(*this, n, kind)) return NoError;
            if (kind >= 0 && !LibraryPartProtection(n)) {
                if (kind == SubTypeSurface)
                    RecordSurface(*this, n);
                else
                    RecordObject(n, kind);
            }
        }
    } else if ((n.elemHead.typeID == API_HatchID || n.elemHead.typeID == API_PolyLineID || n.elemHead.typeID == API_SplineID) &&
               IsElementNotification(n.notifID)) {
        if (n.elemHead.typeID != API_HatchID && LineProtection(*this, n)) return NoError;
        Record2DElement(*this, n);
    }
    ACAPI_KeepInMemory(true);
    if (n.notifID == APINotifyElement_EndEvents) PropagateBatch(*this);
    return NoError;
}
