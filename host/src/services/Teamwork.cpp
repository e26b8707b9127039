// Teamwork: members, element and add-on object ownership, reservation requests of the current member
// with the scripted answers of the server, other members' actions, and the reservation-change
// notification (only real ownership changes).
#include <map>
#include <memory>
#include <unordered_set>

#include "Services.hpp"
#include "world/World.hpp"

using namespace Services;

namespace {

// The scripted side of the server, shared through T() by the ACAPI calls that consult it and the
// HostServices controls that set it. It holds no ownership: owners and members belong to the
// project's data, so resetting this state doesn't release anything.
struct TeamworkState {
    bool online = true;
    std::map<API_Guid, int> refuseReserve;  // remaining refusals (-1 always)
    std::map<API_Guid, int> refuseRelease;
    // One counter for grants as a whole, not per element: a positive value is the number of grants
    // still to be refused, a negative one refuses until changed.
    int refuseGrant = 0;
    // What ACAPI_AddOnObject_RequestObjects recorded, one entry per object: the guid, a space and
    // the message.
    std::vector<std::string> requests;
};

TeamworkState& T()
{
    static TeamworkState t;
    return t;
}

// Uses up one refusal for the guid. With a count of 2 the first call leaves 1, the second reaches
// 0 and erases the entry, and the third finds none and returns false. A count of -1 isn't
// decremented and so refuses every time.
bool TakeRefusal(std::map<API_Guid, int>& table, const API_Guid& guid)
{
    auto it = table.find(guid);
    if (it == table.end()) return false;
    if (it->second > 0 && --it->second == 0) table.erase(it);
    return true;
}

// The owner of an element or add-on object; -2 when neither exists.
short OwnerOfAny(const API_Guid& guid)
{
    short owner = ElementOwner(guid);
    // -2 from ElementOwner means that there is no such element; only then are the add-on objects
    // searched.
    if (owner != -2) return owner;
    if (StoredAddOnObject* o = FindAddOnObject(guid)) return o->owner;
    return -2;
}

// Sets the owner without any check of who held it before and without a notification; callers
// compare owners themselves and pass the change to a ChangeSet. An unknown guid has no effect.
void SetOwnerOfAny(const API_Guid& guid, short owner)
{
    if (World::Exists(guid)) SetElementOwner(guid, owner);
    else if (StoredAddOnObject* o = FindAddOnObject(guid)) o->owner = owner;
}

// NoError when the project is a teamwork project and the server can be reached.
GSErrCode ServerReachable()
{
    // Tested first, so a project without teamwork gets APIERR_NOTSUPPORTED whatever the online
    // flag says.
    if (!Project().teamwork) return APIERR_NOTSUPPORTED;
    if (!T().online) return APIERR_REFUSEDCMD;
    return NoError;
}

// Keeps the two kinds apart: a call for elements treats an add-on object's guid as unknown, and
// the other way round, even though OwnerOfAny would find both.
bool ExistsAny(const API_Guid& guid, bool object)
{
    return object ? FindAddOnObject(guid) != nullptr : World::Exists(guid);
}

// Collects the real changes of one request and sends them as one notification.
struct ChangeSet {
    GS::HashTable<API_Guid, short> reserved;
    GS::HashSet<API_Guid> released;
    void Take(const API_Guid& guid, short oldOwner, short newOwner)
    {
        // A step that leaves the owner as it was isn't a change and must not reach the add-on's
        // handler.
        if (oldOwner == newOwner) return;
        // Owner 0 means held by nobody and counts as released. Everything else goes to the
        // reserved table with its new owner, including a direct handover such as 1 to 2, which
        // isn't reported as a release as well.
        if (newOwner == 0) released.Add(guid);
        else reserved.Put(guid, newOwner);
    }
    void Send()
    {
        if (reserved.IsEmpty() && released.IsEmpty()) return;
        // The deleted set is empty here because deletions take their own way, through
        // NoteReservedElementGoing.
        NotifyReservationChanges(reserved, released, GS::HashSet<API_Guid>());
    }
};

// Handles each guid on its own and reserves what it can, so an error doesn't mean that nothing
// happened. With current member 1 and owners 0, 2 and 1, the first becomes 1, the second is
// entered in conflicts as 2 and the third stays; the result is APIERR_REFUSEDCMD and the first is
// still notified.
GSErrCode Reserve(const GS::Array<API_Guid>& guids, GS::HashTable<API_Guid, short>* conflicts, bool objects)
{
    // Cleared before the server check, so a call that fails there doesn't leave conflicts of an
    // earlier one behind.
    if (conflicts) conflicts->Clear();
    if (GSErrCode err = ServerReachable(); err != NoError) return err;
    const ProjectData& p = Project();
    ChangeSet changes;
    bool complete = true;
    for (const API_Guid& g : guids) {
        if (!ExistsAny(g, objects)) {
            complete = false;
            continue;
        }
        short owner = OwnerOfAny(g);
        // Already ours: counts as success, and because it comes before TakeRefusal it doesn't use
        // up a scripted refusal.
        if (owner == p.currentMember) continue;
        if (owner != 0) {
            if (conflicts) conflicts->Put(g, owner);
            complete = false;
            continue;
        }
        // Reached only for free items. A refusal by the server makes the result incomplete but
        // isn't listed in conflicts, as there is no other owner to name.
        if (TakeRefusal(T().refuseReserve, g)) {
            complete = false;
            continue;
        }
        SetOwnerOfAny(g, p.currentMember);
        changes.Take(g, owner, p.currentMember);
    }
    // Sent after the loop, so all changes of one request arrive as one notification, even when
    // part of the request was refused.
    changes.Send();
    return complete ? NoError : APIERR_REFUSEDCMD;
}

// The counterpart of Reserve, with the same partial success: what can be released is, and an
// unknown guid or a scripted refusal turns the result into APIERR_REFUSEDCMD.
GSErrCode Release(const GS::Array<API_Guid>& guids, bool objects)
{
    if (GSErrCode err = ServerReachable(); err != NoError) return err;
    const ProjectData& p = Project();
    ChangeSet changes;
    bool complete = true;
    for (const API_Guid& g : guids) {
        if (!ExistsAny(g, objects)) {
            complete = false;
            continue;
        }
        short owner = OwnerOfAny(g);
        // An item held by nobody or by another member is skipped without making the result
        // incomplete, and without using up a refusal.
        if (owner != p.currentMember) continue;  // nothing of ours to release
        if (TakeRefusal(T().refuseRelease, g)) {
            complete = false;
            continue;
        }
        SetOwnerOfAny(g, 0);
        changes.Take(g, owner, 0);
    }
    changes.Send();
    return complete ? NoError : APIERR_REFUSEDCMD;
}

}  // namespace

namespace Services {

void ResetTeamworkState()
{
    T().refuseReserve.clear();
    T().refuseRelease.clear();
    T().refuseGrant = 0;
    T().online = true;
    T().requests.clear();
}

// Runs at delivery time. The trace entry is written even if no handler is installed, with + for
// reserved (and the owner after =), - for released and x for deleted.
static void CallReservationHandler(const GS::HashTable<API_Guid, short>& reserved, const GS::HashSet<API_Guid>& released,
                                   const GS::HashSet<API_Guid>& deleted)
{
    std::string entry = "reservation change:";
    for (const auto& kv : reserved) entry += " +" + APIGuidToString(kv.first).ToUtf8() + "=" + std::to_string(kv.second);
    for (const auto& g : released) entry += " -" + APIGuidToString(g).ToUtf8();
    for (const auto& g : deleted) entry += " x" + APIGuidToString(g).ToUtf8();
    Trace(entry);
    // Looked up now and not when the change was queued, so a handler installed or removed in
    // between is taken into account.
    APIReservationChangeHandlerProc* handler = TheAddOn().reservationHandler;
    if (handler == nullptr || !TheAddOn().initialized) return;
    CallScope scope;
    World::AddOnCallScope addOnScope;
    handler(reserved, released, deleted);
}

// Doesn't call the handler but queues the call. The sets are captured by value, because the
// caller's ChangeSet is gone by the time the queue is worked off.
void NotifyReservationChanges(const GS::HashTable<API_Guid, short>& reserved, const GS::HashSet<API_Guid>& released,
                              const GS::HashSet<API_Guid>& deleted)
{
    if (reserved.IsEmpty() && released.IsEmpty() && deleted.IsEmpty()) return;
    PendingNotifications().push_back(
        [reserved, released, deleted] { CallReservationHandler(reserved, released, deleted); });
}

// Reserved elements noted as going, waiting in the event loop for their delivery. The queued delivery
// holds the only strong reference: when the queue is dropped (a new project, an unload) the batch goes
// with it.
struct GoingReserved {
    // Guids in the order they were first noted; the set beside it only keeps out duplicates.
    std::vector<API_Guid> order;
    std::unordered_set<API_Guid> seen;
};

static std::weak_ptr<GoingReserved>& QueuedGoing()
{
    static std::weak_ptr<GoingReserved> queued;
    return queued;
}

void NoteReservedElementGoing(const API_Guid& guid)
{
    // Comes back empty if no batch was ever queued, if the last one has been delivered or if the
    // queue was dropped; in each case a new batch is started.
    std::shared_ptr<GoingReserved> batch = QueuedGoing().lock();
    if (!batch) {
        batch = std::make_shared<GoingReserved>();
        QueuedGoing() = batch;
        // Delivered with what was noted until then; elements that are there again (a rolled-back step,
        // an undo in between) were not deleted after all.
        PendingNotifications().push_back([batch] {
            // Done before the handler runs: this lambda still holds the batch, so an element noted
            // from inside the handler would otherwise join a list that has already been read.
            QueuedGoing().reset();
            GS::HashSet<API_Guid> deleted;
            for (const API_Guid& g : batch->order)
                if (!World::Exists(g)) deleted.Add(g);
            if (!deleted.IsEmpty()) CallReservationHandler({}, {}, deleted);
        });
    }
    // Applies to a new and a waiting batch alike. Noting A, B and A again gives one queued
    // delivery with A and B.
    if (batch->seen.insert(guid).second) batch->order.push_back(guid);
}

}  // namespace Services

// =================================================================================================
// ACAPI calls
// =================================================================================================

bool ACAPI_TeamworkControl_IsOnline() { return Project().teamwork && T().online; }

GSErrCode ACAPI_TeamworkControl_ReserveElements(const GS::Array<API_Guid>& elements,
                                                GS::HashTable<API_Guid, short>* conflicts)
{
    if (HostEmu::IsCallLogging()) Trace("ACAPI_TeamworkControl_ReserveElements " + std::to_string(elements.GetSize()));
    return Reserve(elements, conflicts, false);
}

GSErrCode ACAPI_TeamworkControl_ReleaseElements(const GS::Array<API_Guid>& elements)
{
    if (HostEmu::IsCallLogging()) Trace("ACAPI_TeamworkControl_ReleaseElements " + std::to_string(elements.GetSize()));
    return Release(elements, false);
}

// Hands over what the current member holds and skips the rest without an error, so NoError doesn't
// prove that every element changed hands. Add-on objects aren't covered, as only ElementOwner is
// asked.
GSErrCode ACAPI_Element_GrantElements(const GS::Array<API_Guid>& elements, short toUserId)
{
    if (HostEmu::IsCallLogging()) Trace("ACAPI_Element_GrantElements " + std::to_string(elements.GetSize()) + " " + std::to_string(toUserId));
    if (GSErrCode err = ServerReachable(); err != NoError) return err;
    const ProjectData& p = Project();
    bool known = false;
    for (const auto& m : p.members)
        if (m.id == toUserId) known = true;
    // The target must be a listed member other than the current one. This comes before the refusal
    // counter, so a bad target doesn't use up a refusal.
    if (!known || toUserId == p.currentMember) return APIERR_BADPARS;
    if (T().refuseGrant != 0) {
        // A refusal applies to the whole call, and no element is changed. Negative values are left
        // as they are and go on refusing.
        if (T().refuseGrant > 0) --T().refuseGrant;
        return APIERR_REFUSEDCMD;
    }
    ChangeSet changes;
    for (const API_Guid& g : elements) {
        short owner = ElementOwner(g);
        if (owner != p.currentMember) continue;  // only what the current member holds is handed over
        SetElementOwner(g, toUserId);
        changes.Take(g, owner, toUserId);
    }
    changes.Send();
    return NoError;
}

GSErrCode ACAPI_AddOnObject_ReserveObjects(const GS::Array<API_Guid>& objects, GS::HashTable<API_Guid, short>* conflicts)
{
    if (HostEmu::IsCallLogging()) Trace("ACAPI_AddOnObject_ReserveObjects " + std::to_string(objects.GetSize()));
    return Reserve(objects, conflicts, true);
}

GSErrCode ACAPI_AddOnObject_ReleaseObjects(const GS::Array<API_Guid>& objects)
{
    if (HostEmu::IsCallLogging()) Trace("ACAPI_AddOnObject_ReleaseObjects " + std::to_string(objects.GetSize()));
    return Release(objects, true);
}

GSErrCode ACAPI_AddOnObject_RequestObjects(const GS::Array<API_Guid>& objects, const GS::UniString& requestMessage)
{
    if (HostEmu::IsCallLogging()) Trace("ACAPI_AddOnObject_RequestObjects " + std::to_string(objects.GetSize()));
    // A request goes through the server, as reservations do.
    if (GSErrCode err = ServerReachable(); err != NoError) return err;
    for (const API_Guid& g : objects) {
        // Stops at the first unknown object but keeps what was recorded before it: for a known A,
        // an unknown X and a known B, only the request for A is stored.
        if (FindAddOnObject(g) == nullptr) return APIERR_BADID;
        T().requests.push_back(APIGuidToString(g).ToUtf8() + " " + requestMessage.ToUtf8());
    }
    return NoError;
}

// =================================================================================================
// Emulator control
// =================================================================================================

namespace HostServices {

// Turning teamwork off sets the current member to 0 but leaves the member list and the owners of
// elements and objects as they are.
void SetTeamwork(bool teamwork, short currentMember)
{
    ProjectData& p = Project();
    p.teamwork = teamwork;
    p.currentMember = teamwork ? currentMember : 0;
    if (teamwork) {
        bool known = false;
        for (const auto& m : p.members)
            if (m.id == currentMember) known = true;
        // The current member must be in the list, so that others can hand elements to it once
        // someone else is current. The names stay blank until AddMember fills them in.
        if (!known) p.members.push_back({currentMember, GS::UniString(), GS::UniString()});
    }
}

bool IsTeamwork() { return Project().teamwork; }
short CurrentMember() { return Project().currentMember; }

void SetCurrentMember(short member)
{
    if (Project().teamwork) SetTeamwork(true, member);
}

// Ids stay unique in the list: a known id has its names replaced, and only a new one is appended.
void AddMember(short id, const std::string& fullName, const std::string& loginName)
{
    for (auto& m : Project().members) {
        if (m.id == id) {
            m.fullName = GS::UniString::FromUtf8(fullName);
            m.loginName = GS::UniString::FromUtf8(loginName);
            return;
        }
    }
    Project().members.push_back({id, GS::UniString::FromUtf8(fullName), GS::UniString::FromUtf8(loginName)});
}

// Affects the requests of the current member. The Member functions below don't ask
// ServerReachable, so other members can still act while this is false.
void SetOnline(bool online) { T().online = online; }

void RefuseReservation(const API_Guid& guid, int count)
{
    // Zero has to erase the entry: TakeRefusal would take a stored 0 as a refusal that is never
    // used up.
    if (count == 0) T().refuseReserve.erase(guid);
    else T().refuseReserve[guid] = count;
}

void RefuseRelease(const API_Guid& guid, int count)
{
    if (count == 0) T().refuseRelease.erase(guid);
    else T().refuseRelease[guid] = count;
}

void RefuseGrant(int count) { T().refuseGrant = count; }

// Another member takes free items. The scripted refusals play no part, and the event loop is
// drained before returning, unlike in the ACAPI calls, which leave the notification in the queue.
void MemberReserves(short member, const std::vector<API_Guid>& guids)
{
    ChangeSet changes;
    for (const API_Guid& g : guids) {
        short owner = OwnerOfAny(g);
        if (owner != 0) continue;  // held by someone (or unknown): the request has no effect
        SetOwnerOfAny(g, member);
        changes.Take(g, owner, member);
    }
    changes.Send();
    DrainEventLoop();
}

void MemberReleases(short member, const std::vector<API_Guid>& guids)
{
    ChangeSet changes;
    for (const API_Guid& g : guids) {
        short owner = OwnerOfAny(g);
        // Also skips unknown guids, whose owner is reported as -2.
        if (owner != member) continue;
        SetOwnerOfAny(g, 0);
        changes.Take(g, owner, 0);
    }
    changes.Send();
    DrainEventLoop();
}

void MemberGrants(short from, short to, const std::vector<API_Guid>& guids)
{
    ChangeSet changes;
    for (const API_Guid& g : guids) {
        short owner = OwnerOfAny(g);
        // A grant to oneself is left out, as it would change nothing.
        if (owner != from || from == to) continue;
        SetOwnerOfAny(g, to);
        changes.Take(g, owner, to);
    }
    changes.Send();
    DrainEventLoop();
}

// Sets owners regardless of who holds the items now, and sends the changes together. An owner of 0
// releases, so one call can report both: for A from 0 to 2 and B from 2 to 0, A arrives as
// reserved by 2 and B as released.
void MembersChangeOwners(const std::vector<std::pair<API_Guid, short>>& owners)
{
    ChangeSet changes;
    for (const auto& [g, member] : owners) {
        short owner = OwnerOfAny(g);
        if (owner == -2) continue;  // unknown
        SetOwnerOfAny(g, member);
        changes.Take(g, owner, member);
    }
    changes.Send();
    DrainEventLoop();
}

// Changes the owner silently: no notification is queued, so the add-on's handler doesn't hear of
// it.
void SetOwner(const API_Guid& guid, short owner) { SetOwnerOfAny(guid, owner); }

short OwnerOf(const API_Guid& guid) { return OwnerOfAny(guid); }

std::vector<std::string> ObjectRequests() { return T().requests; }

}  // namespace HostServices
