// The selection: ordered, with the neig kind of each element; editable flags; the selection-change
// notification, queued until the current callback or command has returned.
#include <algorithm>
#include <unordered_set>
#include <vector>

#include "HostWorld.hpp"
#include "Services.hpp"
#include "world/FlatMap.hpp"
#include "world/World.hpp"

using namespace Services;

namespace {

struct SelectionState {
    std::vector<API_Neig> items;  // selection order
    // The guids of items, for the test "selected?": one array, no node per element, as a proposal may
    // select a million elements.
    World::Impl::FlatMap<API_Guid, bool, std::hash<API_Guid>> members;
    // Selected elements that stopped being there since the selection was last pruned (they may have come
    // back since), and whether every element went at once.
    std::vector<API_Guid> gone;
    bool allGone = false;
    GSErrCode failError = NoError;
    int failCount = 0;
};

SelectionState& Sel()
{
    static SelectionState s;
    return s;
}

bool IsSelected(const API_Guid& guid) { return Sel().members.Contains(guid); }

void Add(const API_Neig& neig)
{
    bool& member = Sel().members[neig.guid];
    if (member) return;
    member = true;
    Sel().items.push_back(neig);
}

// Takes the elements of `guids` out of the selection, keeping the order of the rest.
void RemoveAll(const std::unordered_set<API_Guid>& guids)
{
    if (guids.empty()) return;
    auto& items = Sel().items;
    items.erase(std::remove_if(items.begin(), items.end(), [&](const API_Neig& n) { return guids.count(n.guid) != 0; }),
                items.end());
    for (const API_Guid& g : guids) Sel().members.Erase(g);
}

void Clear()
{
    Sel().items.clear();
    Sel().members.Clear();
    Sel().gone.clear();
    Sel().allGone = false;
}

// Follows the world's removals: a selected element that goes is noted for the next pruning.
void NoteGone(const API_Guid* guid)
{
    if (guid == nullptr)
        Sel().allGone = true;
    else if (IsSelected(*guid))
        Sel().gone.push_back(*guid);
}

struct RemovalFollower {
    RemovalFollower() { World::SetRemovalHook(NoteGone); }
} removalFollower;

bool IsEditable(const World::ElementRecord& r)
{
    if (r.elem.header.lockId > 0) return false;
    Int32 flags = HostWorld::GetLayerFlags(r.elem.header.layer);
    if (flags >= 0 && (flags & APILay_Locked)) return false;
    return IsOwnedByCurrentMember(r.elem.header.userId);
}

// A neig fits its element when the host gives that kind to elements of its type.
bool Fits(const API_Neig& neig, const World::ElementRecord& r)
{
    return HostServices::ElemTypeOfNeigID(neig.neigID) == r.elem.header.typeID;
}

}  // namespace

namespace Services {

void QueueSelectionNotification()
{
    API_Neig last{};
    if (!Sel().items.empty()) last = Sel().items.back();
    PendingSelectionNotifications().push_back(last);
}

// Used after user operations: deleted elements leave the selection (one notification when it changed).
// Only the selected elements that went since the last pruning are looked at, so an operation costs what
// it removed, not the size of the selection.
void PruneSelection()
{
    SelectionState& sel = Sel();
    std::unordered_set<API_Guid> dropped;
    if (sel.allGone) {
        for (const API_Neig& n : sel.items)
            if (!World::Exists(n.guid)) dropped.insert(n.guid);
    } else {
        for (const API_Guid& g : sel.gone)
            if (IsSelected(g) && !World::Exists(g)) dropped.insert(g);
    }
    sel.gone.clear();
    sel.allGone = false;
    RemoveAll(dropped);
    if (!dropped.empty()) QueueSelectionNotification();
}

void ResetSelectionState()
{
    Clear();
    Sel().failCount = 0;
}

}  // namespace Services

// =================================================================================================
// ACAPI calls
// =================================================================================================

GSErrCode ACAPI_Selection_Get(API_SelectionInfo* selectionInfo, GS::Array<API_Neig>* selNeigs, bool onlyEditable)
{
    if (HostEmu::IsCallLogging()) Trace(std::string("ACAPI_Selection_Get") + (onlyEditable ? " editable" : " all"));
    if (selectionInfo == nullptr) return APIERR_BADPARS;
    *selectionInfo = API_SelectionInfo();
    if (selNeigs) selNeigs->Clear();
    if (Sel().failCount != 0) {
        if (Sel().failCount > 0) --Sel().failCount;
        return Sel().failError;
    }
    Int32 total = 0, editable = 0;
    for (const API_Neig& n : Sel().items) {
        const World::ElementRecord* r = World::Find(n.guid);
        if (r == nullptr) continue;
        ++total;
        bool ok = IsEditable(*r);
        if (ok) ++editable;
        if (selNeigs && (!onlyEditable || ok)) selNeigs->Push(n);
    }
    if (total == 0) return APIERR_NOSEL;
    selectionInfo->typeID = API_SelElems;
    selectionInfo->sel_nElem = total;
    selectionInfo->sel_nElemEdit = editable;
    return NoError;
}

GSErrCode ACAPI_Element_Select(const GS::Array<API_Neig>& selNeigs, bool add)
{
    if (HostEmu::IsCallLogging()) Trace(std::string("ACAPI_Element_Select ") + (add ? "add " : "remove ") + std::to_string(selNeigs.GetSize()));
    // Every item is checked first: a bad one changes nothing.
    for (const API_Neig& n : selNeigs) {
        const World::ElementRecord* r = World::Find(n.guid);
        if (r == nullptr) {
            if (add) return APIERR_DELETED;
            continue;  // removing what is gone anyway
        }
        if (add && !Fits(n, *r)) {
            HostEmu::Violation("ACAPI_Element_Select: neig kind " + std::to_string(n.neigID) + " does not fit element type " +
                               std::to_string(r->elem.header.typeID));
            return APIERR_BADPARS;
        }
    }
    if (add) {
        for (const API_Neig& n : selNeigs) Add(n);
    } else {
        std::unordered_set<API_Guid> removed;
        for (const API_Neig& n : selNeigs)
            if (IsSelected(n.guid)) removed.insert(n.guid);
        RemoveAll(removed);
    }
    QueueSelectionNotification();
    return NoError;
}

GSErrCode ACAPI_Element_DeselectAll()
{
    Trace("ACAPI_Element_DeselectAll");
    Clear();
    QueueSelectionNotification();
    return NoError;
}

// =================================================================================================
// Emulator control
// =================================================================================================

namespace HostServices {

GSErrCode UserSelect(const std::vector<API_Guid>& guids, bool add)
{
    std::vector<API_Neig> neigs;
    for (const API_Guid& g : guids) {
        const World::ElementRecord* r = World::Find(g);
        if (r == nullptr) return APIERR_DELETED;
        API_Neig n{};
        n.neigID = NeigIDOfElemType(r->elem.header.typeID);
        n.guid = g;
        neigs.push_back(n);
    }
    if (!add) Clear();
    for (const API_Neig& n : neigs) Add(n);
    QueueSelectionNotification();
    DrainEventLoop();
    return NoError;
}

void UserDeselectAll()
{
    Clear();
    QueueSelectionNotification();
    DrainEventLoop();
}

std::vector<API_Guid> Selection()
{
    std::vector<API_Guid> out;
    for (const API_Neig& n : Sel().items)
        if (World::Exists(n.guid)) out.push_back(n.guid);
    return out;
}

void FailSelectionGet(GSErrCode error, int count)
{
    Sel().failError = error;
    Sel().failCount = count;
}

}  // namespace HostServices
