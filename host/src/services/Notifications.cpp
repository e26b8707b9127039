// Element notifications: observers, new-element catchers, user operations delivered as one batch each
// (with the elements' before-states and the transformation readable during the batch), undo and redo
// batches, and the new-element batch after each undoable command of the add-on.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "HostWorld.hpp"
#include "Services.hpp"
#include "world/World.hpp"

using namespace Services;

namespace {

// ---- the batch being prepared or delivered ---------------------------------------------------------

struct BatchState {
    bool capturing = false;  // a user operation runs: record before-states of what it touches
    bool delivering = false; // GetParentElement / GetTranParams are valid
    std::unordered_map<API_Guid, std::shared_ptr<const World::ElementRecord>> before;
    std::vector<API_Guid> order;  // first-touch order
    API_ActTranPars tran;
};

BatchState& B()
{
    static BatchState b;
    return b;
}

// Every delivered notification, kept as its kind and element: an undo of many elements delivers one
// notification per element, and the text is made only when the log is read.
struct LoggedNotification {
    API_ElementDBEventID id;
    API_Guid guid;
};

std::vector<LoggedNotification>& NotificationLog()
{
    static std::vector<LoggedNotification> log;
    return log;
}

// Owners the services set (see Services.hpp).
std::unordered_map<API_Guid, short>& Owners()
{
    static std::unordered_map<API_Guid, short> owners;
    return owners;
}

// While a new-element batch is delivered, its notifications carry the headers the elements had when
// the batch was made. The batch names its elements only; a handler that changes an element still to
// be notified (or to be notified to another handler) has the element's header kept first, here.
struct HeadWatch {
    const std::vector<API_Guid>* pending = nullptr;  // sorted (GuidLess): the batch's elements
    std::unordered_map<API_Guid, API_Elem_Head> kept;  // headers as the batch found them
};

HeadWatch& Watch()
{
    static HeadWatch watch;
    return watch;
}

bool GuidLess(const API_Guid& a, const API_Guid& b);

// Keeps the header of an element of the batch being delivered before its first change.
void KeepHeadBeforeChange(const API_Guid& guid)
{
    HeadWatch& w = Watch();
    if (w.pending == nullptr || w.kept.count(guid) != 0) return;
    if (!std::binary_search(w.pending->begin(), w.pending->end(), guid, GuidLess)) return;
    if (const World::ElementRecord* r = World::Find(guid)) w.kept.emplace(guid, r->elem.header);
}

// The owner is host bookkeeping outside the undo journal.
void WriteOwner(const API_Guid& guid, short owner)
{
    KeepHeadBeforeChange(guid);
    World::SetElementOwner(guid, owner);
}

struct Item {
    APIElementEventHandlerProc* handler;
    API_NotifyElementType notification;
};

std::string Describe(API_ElementDBEventID id, const API_Guid& guid)
{
    if (id == APINotifyElement_BeginEvents) return "begin";
    if (id == APINotifyElement_EndEvents) return "end";
    return std::to_string(static_cast<int>(id)) + " " + APIGuidToString(guid).ToUtf8();
}

void Deliver(APIElementEventHandlerProc* handler, const API_NotifyElementType& n)
{
    NotificationLog().push_back(LoggedNotification{n.notifID, n.elemHead.guid});
    if (HostEmu::IsCallLogging()) Trace("notify " + Describe(n.notifID, n.elemHead.guid));
    CallScope scope;
    World::AddOnCallScope addOnScope;  // the handler's calls are the add-on's own
    handler(&n);
}

// One batch per handler: begin, its notifications in order, end.
void DeliverBatch(const std::vector<Item>& items)
{
    if (items.empty()) return;
    std::vector<APIElementEventHandlerProc*> handlers;
    for (const auto& it : items)
        if (std::find(handlers.begin(), handlers.end(), it.handler) == handlers.end()) handlers.push_back(it.handler);
    bool wasDelivering = B().delivering;
    B().delivering = true;
    for (auto* h : handlers) {
        API_NotifyElementType begin;
        begin.notifID = APINotifyElement_BeginEvents;
        Deliver(h, begin);
        for (const auto& it : items)
            if (it.handler == h) Deliver(h, it.notification);
        API_NotifyElementType end;
        end.notifID = APINotifyElement_EndEvents;
        Deliver(h, end);
    }
    B().delivering = wasDelivering;
}

// The catcher handlers a new element goes to (each handler once).
std::vector<APIElementEventHandlerProc*> CatchersOf(const API_Elem_Head& head)
{
    std::vector<APIElementEventHandlerProc*> out;
    for (const auto& c : TheAddOn().newElementCatchers) {
        if (c.tool.typeID != head.typeID) continue;
        if (c.tool.variationID != 0 && static_cast<Int32>(c.tool.variationID) != head.variationID) continue;
        if (std::find(out.begin(), out.end(), c.handler) == out.end()) out.push_back(c.handler);
    }
    return out;
}

// The elements a command's new-element batches have notified, sorted for look-ups: a guid each and no
// node per element, as a command may make a million.
using Notified = std::vector<API_Guid>;

// Any strict order does: the guid's two halves as numbers.
bool GuidLess(const API_Guid& a, const API_Guid& b)
{
    UInt64 x[2], y[2];
    static_assert(sizeof x == sizeof a, "a guid is two 64-bit halves");
    std::memcpy(x, &a, sizeof x);
    std::memcpy(y, &b, sizeof y);
    return x[0] != y[0] ? x[0] < y[0] : x[1] < y[1];
}

// One new-element notification of a batch: the handler (its place in the batch's handler list) and the
// element (its place in the round's list of created elements). A command may make a million elements:
// the batch keeps eight bytes for each, and the header is read when the notification goes out.
struct NewItem {
    UInt32 handler;
    UInt32 element;
};

// One batch per handler, as DeliverBatch: begin, its notifications in order, end. The headers are the
// ones the elements had when the batch was made (see HeadWatch).
void DeliverNewBatch(const std::vector<APIElementEventHandlerProc*>& handlers, const std::vector<NewItem>& items,
                     const std::vector<API_Guid>& round, const std::vector<API_Guid>& sorted, API_ElementDBEventID kind)
{
    HeadWatch& w = Watch();
    HeadWatch outer;
    std::swap(outer, w);
    w.pending = &sorted;
    bool wasDelivering = B().delivering;
    B().delivering = true;
    for (UInt32 h = 0; h < handlers.size(); ++h) {
        API_NotifyElementType begin;
        begin.notifID = APINotifyElement_BeginEvents;
        Deliver(handlers[h], begin);
        for (const NewItem& it : items) {
            if (it.handler != h) continue;
            const API_Guid& guid = round[it.element];
            API_NotifyElementType n;
            n.notifID = kind;
            auto kept = w.kept.find(guid);
            if (kept != w.kept.end()) {
                n.elemHead = kept->second;
            } else if (const World::ElementRecord* rec = World::Find(guid)) {
                n.elemHead = rec->elem.header;
            }
            Deliver(handlers[h], n);
        }
        API_NotifyElementType end;
        end.notifID = APINotifyElement_EndEvents;
        Deliver(handlers[h], end);
    }
    B().delivering = wasDelivering;
    std::swap(outer, w);
}

// New-element batches for the library-part objects created in the open step (and for those the
// handlers create in turn), each element once. The lists of created elements name each element once.
void DeliverNewElementBatches(const std::vector<API_Guid>& created, Notified& notified,
                              API_ElementDBEventID kind = APINotifyElement_New)
{
    std::vector<API_Guid> later;
    const std::vector<API_Guid>* round = &created;
    std::size_t journalBefore = 0;  // the open step's journal before the round's handlers ran
    for (int r = 0; r < 32; ++r) {
        if (r > 0) {
            if (World::OpenStepJournalLength() == journalBefore) return;  // the handlers made no element
            // Elements the handlers created, taken once the round before has let go of its lists (each
            // is megabytes after an import of a million elements).
            later = World::OpenStepCreated();
            round = &later;
        }
        // The round's elements not notified yet, sorted: found by one walk along both sorted lists, as
        // a look-up of each element in a list of a million would miss the cache at nearly every step.
        // Elements of the round are then looked up in this list only when it is not the whole round.
        std::vector<API_Guid> fresh(round->begin(), round->end());
        std::sort(fresh.begin(), fresh.end(), GuidLess);
        size_t kept = 0;
        auto known = notified.begin();
        for (const API_Guid& g : fresh) {
            while (known != notified.end() && GuidLess(*known, g)) ++known;
            if (known == notified.end() || GuidLess(g, *known)) fresh[kept++] = g;
        }
        fresh.resize(kept);
        fresh.shrink_to_fit();
        std::vector<NewItem> items;
        items.reserve(fresh.size());
        std::vector<APIElementEventHandlerProc*> handlers;
        const bool allFresh = fresh.size() == round->size();
        for (UInt32 i = 0; i < round->size(); ++i) {
            const API_Guid& g = (*round)[i];
            if (!allFresh && !std::binary_search(fresh.begin(), fresh.end(), g, GuidLess)) continue;
            const World::ElementRecord* rec = World::Find(g);
            if (rec == nullptr || rec->elem.header.typeID != API_ObjectID) continue;
            for (auto* h : CatchersOf(rec->elem.header)) {
                auto at = std::find(handlers.begin(), handlers.end(), h);
                if (at == handlers.end()) at = handlers.insert(handlers.end(), h);
                items.push_back({static_cast<UInt32>(at - handlers.begin()), i});
            }
        }
        const std::vector<API_Guid>* sortedFresh = &fresh;
        if (notified.empty()) {
            // The round's list becomes the list of those notified: no second copy of it is held.
            notified.swap(fresh);
            sortedFresh = &notified;
        } else {
            const auto middle = static_cast<std::ptrdiff_t>(notified.size());
            notified.insert(notified.end(), fresh.begin(), fresh.end());
            std::inplace_merge(notified.begin(), notified.begin() + middle, notified.end(), GuidLess);
        }
        if (items.empty()) return;
        journalBefore = World::OpenStepJournalLength();
        DeliverNewBatch(handlers, items, *round, *sortedFresh, kind);
        kind = APINotifyElement_New;  // elements the handlers create are new ones
    }
    HostEmu::Violation("new-element notifications: handlers keep creating elements");
}

// ---- hooks -------------------------------------------------------------------------------------------

void BeforeHook(const World::ModelChange& c)
{
    bool mayGo = c.kind == World::ChangeKind::Delete || c.kind == World::ChangeKind::Undo || c.kind == World::ChangeKind::Redo;
    if (mayGo && Project().teamwork && !IsNullGuid(c.guid) && ElementOwner(c.guid) > 0) NoteReservedElementGoing(c.guid);
    KeepHeadBeforeChange(c.guid);
    BatchState& b = B();
    if (!b.capturing || c.addOnOwn || IsNullGuid(c.guid)) return;
    if (b.before.count(c.guid)) return;
    b.before[c.guid] = World::Snapshot(c.guid);
    b.order.push_back(c.guid);
}

void AfterHook(const World::ModelChange& c)
{
    if (IsNullGuid(c.guid)) return;
    if (c.kind == World::ChangeKind::Create) {
        BatchState& b = B();
        if (b.capturing && !c.addOnOwn && !b.before.count(c.guid)) {
            b.before[c.guid] = nullptr;  // created by the operation
            b.order.push_back(c.guid);
        }
        if (Project().teamwork) {
            Owners()[c.guid] = Project().currentMember;
            WriteOwner(c.guid, Project().currentMember);
        }
        return;
    }
    if (c.kind == World::ChangeKind::Undo || c.kind == World::ChangeKind::Redo) {
        auto it = Owners().find(c.guid);
        if (it != Owners().end()) WriteOwner(c.guid, it->second);
    }
}

void CommandEndHook(const World::StepSummary& summary)
{
    Notified notified;
    DeliverNewElementBatches(summary.created, notified);
}

GSErrCode EditPermission(const API_Guid& guid)
{
    if (!Project().teamwork) return NoError;
    short owner = ElementOwner(guid);
    if (owner == -2) return NoError;  // unknown elements get their own error
    return owner == Project().currentMember ? NoError : APIERR_NOTMINE;
}

struct HookInstaller {
    HookInstaller() { InstallWorldHooks(); }
} g_hookInstaller;

// ---- user operations -------------------------------------------------------------------------------

struct CaptureScope {
    CaptureScope(const API_ActTranPars& tran)
    {
        BatchState& b = B();
        b.before.clear();
        b.order.clear();
        b.tran = tran;
        b.capturing = true;
    }
    ~CaptureScope() { B().capturing = false; }
};

void EndBatchState()
{
    BatchState& b = B();
    b.before.clear();
    b.order.clear();
    b.tran = API_ActTranPars();
    b.delivering = false;
    b.capturing = false;
}

// The notifications of a finished user operation, in the order its elements were first touched.
std::vector<Item> UserItems(API_ElementDBEventID kind)
{
    std::vector<Item> items;
    const BatchState& b = B();
    APIElementEventHandlerProc* observer = TheAddOn().observerHandler;
    for (const API_Guid& g : b.order) {
        const auto& before = b.before.at(g);
        const World::ElementRecord* now = World::Find(g);
        if (before == nullptr) continue;  // created: new-element batches
        if (observer == nullptr || !before->hasObserver) continue;
        API_NotifyElementType n;
        if (now == nullptr) {
            n.notifID = APINotifyElement_Delete;
            n.elemHead = before->elem.header;
        } else {
            n.notifID = kind;
            n.elemHead = now->elem.header;
        }
        items.push_back({observer, n});
    }
    return items;
}

GSErrCode CheckOwnership(const std::vector<API_Guid>& guids)
{
    if (!Project().teamwork) return NoError;
    for (const API_Guid& g : guids) {
        short owner = ElementOwner(g);
        if (owner != -2 && owner != Project().currentMember) {
            HostEmu::Log("user edit refused: " + APIGuidToString(g).ToUtf8() + " is not reserved by the current member");
            return APIERR_NOTMINE;
        }
    }
    return NoError;
}

}  // namespace

namespace Services {

short ElementOwner(const API_Guid& guid)
{
    const World::ElementRecord* r = World::Find(guid);
    if (r == nullptr) return -2;
    return r->elem.header.userId;
}

void SetElementOwner(const API_Guid& guid, short owner)
{
    Owners()[guid] = owner;
    WriteOwner(guid, owner);
}

void InstallWorldHooks()
{
    World::SetChangeHooks(BeforeHook, AfterHook);
    World::SetCommandEndHook(CommandEndHook);
    World::SetEditPermissionHook(EditPermission);
}

void ResetNotificationState()
{
    EndBatchState();
    Owners().clear();
}

}  // namespace Services

// =================================================================================================
// ACAPI calls
// =================================================================================================

GSErrCode ACAPI_Element_AttachObserver(const API_Guid& guid, GSFlags notifyFlags)
{
    World::AddOnCallScope scope;
    if (HostEmu::IsCallLogging()) Trace("ACAPI_Element_AttachObserver " + APIGuidToString(guid).ToUtf8());
    if (!World::Exists(guid)) return APIERR_DELETED;
    return World::SetObserver(guid, true, notifyFlags);
}

GSErrCode ACAPI_Element_DetachObserver(const API_Guid& guid)
{
    World::AddOnCallScope scope;
    if (HostEmu::IsCallLogging()) Trace("ACAPI_Element_DetachObserver " + APIGuidToString(guid).ToUtf8());
    if (!World::Exists(guid)) return APIERR_DELETED;
    return World::SetObserver(guid, false, 0);
}

GSErrCode ACAPI_Notify_GetParentElement(API_Element* element, API_ElementMemo* memo, UInt64 mask,
                                        API_ElementUserData* userData)
{
    Trace("ACAPI_Notify_GetParentElement");
    if (element == nullptr) return APIERR_BADPARS;
    const BatchState& b = B();
    if (!b.delivering) return APIERR_REFUSEDCMD;  // only during a notification
    auto it = b.before.find(element->header.guid);
    if (it == b.before.end() || it->second == nullptr) return APIERR_BADID;
    return World::ExportRecord(*it->second, element, memo, mask, userData);
}

GSErrCode ACAPI_Notify_GetTranParams(API_ActTranPars* actTranPars)
{
    Trace("ACAPI_Notify_GetTranParams");
    if (actTranPars == nullptr) return APIERR_BADPARS;
    if (!B().delivering) return APIERR_REFUSEDCMD;
    *actTranPars = B().tran;
    return NoError;
}

// =================================================================================================
// Emulator control: user operations with their batches
// =================================================================================================

namespace HostServices {

GSErrCode RunUserOperation(const std::string& stepName, API_ElementDBEventID kind, const API_ActTranPars& tran,
                           const std::vector<API_Guid>& guids, const std::function<GSErrCode()>& operation)
{
    if (GSErrCode err = CheckOwnership(guids)) return err;
    if (!World::BeginHostStep(stepName)) {
        HostEmu::Violation("user operation \"" + stepName + "\" while an undo step is open");
        return APIERR_REFUSEDCMD;
    }
    GSErrCode err;
    try {
        CaptureScope capture(tran);
        err = operation();
    } catch (...) {
        World::EndHostStep(false);
        EndBatchState();
        throw;
    }
    if (err != NoError) {
        World::EndHostStep(false);
        EndBatchState();
        return err;
    }
    try {
        DeliverBatch(UserItems(kind));
        // Objects the operation created (paste), then those the handlers created.
        std::vector<API_Guid> created;
        for (const API_Guid& g : B().order)
            if (B().before.at(g) == nullptr) created.push_back(g);
        Notified notified;
        DeliverNewElementBatches(created, notified, kind == APINotifyElement_Copy ? APINotifyElement_Copy : APINotifyElement_New);
        DeliverNewElementBatches(World::OpenStepCreated(), notified);
    } catch (...) {
        EndBatchState();
        World::EndHostStep(true);
        throw;
    }
    EndBatchState();
    World::EndHostStep(true);  // links of deleted elements go now
    PruneSelection();
    DrainEventLoop();
    return NoError;
}

GSErrCode UserMove(const std::vector<API_Guid>& guids, double dx, double dy, double dz)
{
    API_ActTranPars tran;
    bool vertical = dx == 0.0 && dy == 0.0 && dz != 0.0;
    tran.typeID = vertical ? APIEdit_Elevate : APIEdit_Drag;
    tran.theDisp_x = dx;
    tran.theDisp_y = dy;
    tran.theDispZ = dz;
    return RunUserOperation(vertical ? "Elevate" : "Drag", APINotifyElement_Edit, tran, guids,
                            [&] { return HostWorld::UserMove(guids, dx, dy, dz); });
}

GSErrCode UserElevate(const std::vector<API_Guid>& guids, double dz)
{
    API_ActTranPars tran;
    tran.typeID = APIEdit_Elevate;
    tran.theDispZ = dz;
    return RunUserOperation("Elevate", APINotifyElement_Edit, tran, guids,
                            [&] { return HostWorld::UserElevate(guids, dz); });
}

GSErrCode UserRotate(const std::vector<API_Guid>& guids, double originX, double originY, double angle)
{
    API_ActTranPars tran;
    tran.typeID = APIEdit_Rotate;
    tran.theOrigo_x = originX;
    tran.theOrigo_y = originY;
    tran.theCosA = std::cos(angle);
    tran.theSinA = std::sin(angle);
    return RunUserOperation("Rotate", APINotifyElement_Edit, tran, guids,
                            [&] { return HostWorld::UserRotate(guids, originX, originY, angle); });
}

GSErrCode UserMirror(const std::vector<API_Guid>& guids, double ax, double ay, double bx, double by)
{
    API_ActTranPars tran;
    tran.typeID = APIEdit_Mirror;
    tran.theOrigo_x = ax;
    tran.theOrigo_y = ay;
    double len = std::hypot(bx - ax, by - ay);
    if (len > 0.0) {
        tran.theAxeVect_x = (bx - ax) / len;
        tran.theAxeVect_y = (by - ay) / len;
    }
    return RunUserOperation("Mirror", APINotifyElement_Edit, tran, guids,
                            [&] { return HostWorld::UserMirror(guids, ax, ay, bx, by); });
}

static API_ActTranPars StretchTran(double dx, double dy)
{
    API_ActTranPars tran;
    tran.typeID = APIEdit_Stretch;
    tran.theDisp_x = dx;
    tran.theDisp_y = dy;
    return tran;
}

GSErrCode UserStretch(const std::vector<API_Guid>& guids, const API_Box& region, double dx, double dy)
{
    return RunUserOperation("Stretch", APINotifyElement_Edit, StretchTran(dx, dy), guids,
                            [&] { return HostWorld::UserStretch(guids, region, dx, dy); });
}

GSErrCode UserStretch(const std::vector<API_Guid>& guids, const std::vector<API_Coord>& region, double dx, double dy)
{
    return RunUserOperation("Stretch", APINotifyElement_Edit, StretchTran(dx, dy), guids,
                            [&] { return HostWorld::UserStretch(guids, region, dx, dy); });
}

GSErrCode UserChangeSettings(const API_Guid& guid, const API_Element& element, const API_Element& mask,
                             const API_ElementMemo* memo, UInt64 memoMask)
{
    return RunUserOperation("Settings", APINotifyElement_Change, API_ActTranPars(), {guid},
                            [&] { return HostWorld::UserChangeSettings(guid, element, mask, memo, memoMask); });
}

GSErrCode UserEditShape(const API_Guid& guid, const API_Element& element, const API_Element& mask,
                        const API_ElementMemo* memo, UInt64 memoMask, GSType tranKind)
{
    API_ActTranPars tran;
    tran.typeID = tranKind;
    return RunUserOperation("Edit", APINotifyElement_Edit, tran, {guid},
                            [&] { return HostWorld::UserChangeSettings(guid, element, mask, memo, memoMask); });
}

GSErrCode UserSetParameter(const API_Guid& guid, const char* name, double value)
{
    std::string n = name ? name : "";
    return RunUserOperation("Settings", APINotifyElement_Change, API_ActTranPars(), {guid},
                            [&] { return HostWorld::UserSetParameter(guid, n.c_str(), value); });
}

GSErrCode UserSetParameter(const API_Guid& guid, const char* name, const std::u16string& value)
{
    std::string n = name ? name : "";
    return RunUserOperation("Settings", APINotifyElement_Change, API_ActTranPars(), {guid},
                            [&] { return HostWorld::UserSetParameter(guid, n.c_str(), value); });
}

GSErrCode UserDelete(const std::vector<API_Guid>& guids)
{
    return RunUserOperation("Delete", APINotifyElement_Delete, API_ActTranPars(), guids,
                            [&] { return HostWorld::UserDelete(guids); });
}

GSErrCode UserPaste(const HostWorld::Clipboard& clipboard, double dx, double dy, bool fromOtherProject,
                    std::vector<API_Guid>* created)
{
    API_ActTranPars tran;
    tran.typeID = APIEdit_Drag;
    tran.theDisp_x = dx;
    tran.theDisp_y = dy;
    return RunUserOperation("Paste", APINotifyElement_New, tran, {},
                            [&] { return HostWorld::UserPaste(clipboard, dx, dy, fromOtherProject, created); });
}

GSErrCode UserDragCopy(const std::vector<API_Guid>& guids, double dx, double dy, double dz, std::vector<API_Guid>* created)
{
    API_ActTranPars tran;
    bool vertical = dx == 0.0 && dy == 0.0 && dz != 0.0;
    tran.typeID = vertical ? APIEdit_Elevate : APIEdit_Drag;
    tran.theDisp_x = dx;
    tran.theDisp_y = dy;
    tran.theDispZ = dz;
    // No ownership check: copying leaves the originals as they are, and the copies are the user's own.
    return RunUserOperation("Drag Copy", APINotifyElement_Copy, tran, {},
                            [&] { return HostWorld::UserDragCopy(guids, dx, dy, dz, created); });
}

static GSErrCode UndoRedo(bool undo)
{
    if (World::StepOpen()) {
        HostEmu::Violation(undo ? "undo while an undo step is open" : "redo while an undo step is open");
        return APIERR_REFUSEDCMD;
    }
    GSErrCode err;
    {
        CaptureScope capture{API_ActTranPars()};
        err = undo ? HostWorld::Undo() : HostWorld::Redo();
    }
    if (err != NoError) {
        EndBatchState();
        return err;
    }
    const World::StepSummary& sum = World::LastUndoRedoSummary();
    APIElementEventHandlerProc* observer = TheAddOn().observerHandler;
    std::vector<Item> items;
    auto observed = [&](const API_Guid& g) {
        auto it = B().before.find(g);
        if (it != B().before.end() && it->second && it->second->hasObserver) return true;
        const World::ElementRecord* r = World::Find(g);
        return r != nullptr && r->hasObserver;
    };
    auto add = [&](const std::vector<API_Guid>& guids, API_ElementDBEventID kind) {
        for (const API_Guid& g : guids) {
            if (observer == nullptr || !observed(g)) continue;
            API_NotifyElementType n;
            n.notifID = kind;
            if (const World::ElementRecord* r = World::Find(g)) n.elemHead = r->elem.header;
            else if (auto it = B().before.find(g); it != B().before.end() && it->second) n.elemHead = it->second->elem.header;
            else n.elemHead.guid = g;
            items.push_back({observer, n});
        }
    };
    // Undo: what the step created is removed (undone creation), what it deleted comes back.
    add(sum.deleted, undo ? APINotifyElement_Undo_Created : APINotifyElement_Redo_Deleted);
    add(sum.changed, undo ? APINotifyElement_Undo_Modified : APINotifyElement_Redo_Modified);
    add(sum.created, undo ? APINotifyElement_Undo_Deleted : APINotifyElement_Redo_Created);
    {
        struct UndoRedoBatch {
            UndoRedoBatch() { World::SetUndoRedoBatch(true); }
            ~UndoRedoBatch() { World::SetUndoRedoBatch(false); }
        } batch;
        DeliverBatch(items);
    }
    EndBatchState();
    PruneSelection();
    DrainEventLoop();
    return NoError;
}

GSErrCode UserUndo() { return UndoRedo(true); }
GSErrCode UserRedo() { return UndoRedo(false); }

std::vector<std::string> Notifications()
{
    std::vector<std::string> texts;
    texts.reserve(NotificationLog().size());
    for (const LoggedNotification& n : NotificationLog()) texts.push_back(Describe(n.id, n.guid));
    return texts;
}
void ClearNotifications() { NotificationLog().clear(); }

}  // namespace HostServices
