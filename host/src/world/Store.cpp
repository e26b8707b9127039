// The element store, links, undo steps with their journal, undo and redo, and the hooks.
//
// Undo design: a step journals, for each element slot (and attribute, tool default) it touches, the
// state before its first change in the step; link changes are journaled as operations with the
// link's number, which places it in its list. Undoing swaps every journaled state with the current one
// and inverts the link operations in reverse order; redoing swaps back and replays them forwards. Element states are held through
// unique pointers with shared immutable memo parts, so a swap is a pointer exchange and a snapshot
// copies no memo data.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "RecordFields.hpp"
#include "WorldImpl.hpp"

namespace World {
namespace Impl {

State* g_state = nullptr;

State& MakeState()
{
    g_state = new State();  // lives until exit
    ResetWorld();
    return *g_state;
}

void TraceCall(const char* entry)
{
    if (HostEmu::IsCallLogging()) HostEmu::LogCall(entry);
}

void TraceCall(const std::string& entry)
{
    if (HostEmu::IsCallLogging()) HostEmu::LogCall(entry);
}

std::string Utf8(const std::u16string& s) { return GS::UniString(s).ToUtf8(); }
std::u16string Utf16(const std::string& s) { return GS::UniString::FromUtf8(s).Std(); }

std::string GuidText(const API_Guid& guid) { return APIGuidToString(guid).ToUtf8(); }
API_Guid GuidFromText(const std::string& text) { return APIGuidFromString(text.c_str()); }

// Walks over many elements mostly ask for them in the order they were made (the element list's order),
// often for one element several times over, and some take turns between two elements (a surface and its
// members one by one). The two slots found last, and while a walk goes on in order the slot after each,
// are tried first by the guid of their record (a record is always stored under its guid, in the slot the
// index names for it), before the index: in a large project the index is read at random places, each a
// miss of the cache, where the records of a walk in order follow each other. A slot after is tried only
// in order, so that look-ups at random places read no record in vain.
ElementRecord* Live(const API_Guid& guid)
{
    State& s = S();
    const size_t count = s.slots.size();
    for (int k = 0; k < 2; ++k) {
        const int at = (s.recentLast + k) & 1;
        State::RecentSlot& recent = s.recent[at];
        if (recent.slot >= count) continue;
        ElementRecord* r = s.slots[recent.slot].get();
        if (r != nullptr && r->elem.header.guid == guid) {
            s.recentLast = at;
            return r;
        }
        if (recent.inOrder && recent.slot + 1 < count) {
            r = s.slots[recent.slot + 1].get();
            if (r != nullptr && r->elem.header.guid == guid) {
                ++recent.slot;
                s.recentLast = at;
                return r;
            }
        }
    }
    const GuidEntry* entry = s.guids.Find(guid);
    if (entry == nullptr || entry->slot < 0) return nullptr;
    const size_t slot = static_cast<size_t>(entry->slot);
    // The walk it goes on with, else the one asked for less lately.
    const int last = s.recentLast, other = last ^ 1;
    const int at = s.recent[last].slot + 1 == slot ? last : other;
    s.recent[at] = State::RecentSlot{slot, s.recent[at].slot + 1 == slot};
    s.recentLast = at;
    return s.slots[slot].get();
}

Int32 SlotOf(const API_Guid& guid)
{
    const GuidEntry* entry = S().guids.Find(guid);
    return entry == nullptr ? -1 : entry->slot;
}

void SetSlot(const API_Guid& guid, UInt32 slot) { S().guids[guid].slot = static_cast<Int32>(slot); }

void Touch(UInt32 slot)
{
    State& s = S();
    if (!s.open) return;
    if (s.journaledIn.size() <= slot) s.journaledIn.resize(static_cast<size_t>(slot) + 1, 0);
    if (s.journaledIn[slot] == s.open->serial) return;
    s.journaledIn[slot] = s.open->serial;
    JournalEntry e;
    e.kind = JournalEntry::Slot;
    e.slot = slot;
    if (s.slots[slot]) {
        e.saved = std::make_unique<ElementRecord>(*s.slots[slot]);
        e.lockBefore = e.saved->elem.header.lockId;
        e.observerBefore = e.saved->hasObserver;
        e.observerFlagsBefore = e.saved->observerFlags;
    }
    s.open->journal.push_back(std::move(e));
}

void TouchDefault(API_ElemTypeID type)
{
    State& s = S();
    if (!s.open) return;
    // tool defaults are journaled like slots, keyed by a negative type so they never meet a slot
    if (!s.open->touchedAttrs.insert({-1000, type}).second) return;
    JournalEntry e;
    e.kind = JournalEntry::DefaultTool;
    e.slot = static_cast<UInt32>(type);
    auto it = s.defaults.find(type);
    if (it != s.defaults.end()) e.saved = std::make_unique<ElementRecord>(it->second);
    s.open->journal.push_back(std::move(e));
}

void TouchAttr(Int32 type, Int32 index)
{
    State& s = S();
    if (!s.open) return;
    if (!s.open->touchedAttrs.insert({type, index}).second) return;
    JournalEntry e;
    e.kind = JournalEntry::Attr;
    e.slot = static_cast<UInt32>(s.open->attrs.size());
    AttrChange change;
    change.type = type;
    change.index = index;
    auto& vec = s.attrs[type];
    if (static_cast<size_t>(index) < vec.size() && vec[index]) change.saved = std::make_unique<AttrRecord>(*vec[index]);
    s.open->attrs.push_back(std::move(change));
    s.open->journal.push_back(std::move(e));
}

API_Guid Insert(std::unique_ptr<ElementRecord> record)
{
    State& s = S();
    API_Guid guid = record->elem.header.guid;
    if (IsNullGuid(guid) || SlotOf(guid) >= 0) {
        do {
            guid = APINewGuid();
        } while (IsNullGuid(guid) || SlotOf(guid) >= 0);
    }
    record->elem.header.guid = guid;
    UInt32 slot = static_cast<UInt32>(s.slots.size());
    s.slots.push_back(nullptr);
    SetSlot(guid, slot);
    Touch(slot);
    s.slots[slot] = std::move(record);
    return guid;
}

RemovalHook& Removal()
{
    static RemovalHook hook;
    return hook;
}

void NoteRemoved(const API_Guid* guid)
{
    if (Removal()) Removal()(guid);
}

void Remove(UInt32 slot)
{
    Touch(slot);
    std::unique_ptr<ElementRecord>& record = S().slots[slot];
    if (!record) return;
    const API_Guid guid = record->elem.header.guid;
    record.reset();
    NoteRemoved(&guid);
}

// ---- links ---------------------------------------------------------------------------------------

namespace {

bool BySeq(const LinkOut& a, const LinkOut& b) { return a.seq < b.seq; }

// Closes the gaps of a list and puts it back in the order of the links' numbers.
void Normalize(LinkList& entry)
{
    if (entry.gaps != 0) {
        entry.out.erase(std::remove_if(entry.out.begin(), entry.out.end(), [](const LinkOut& l) { return !l.Live(); }),
                        entry.out.end());
        entry.gaps = 0;
    }
    if (entry.unsorted) {
        std::sort(entry.out.begin(), entry.out.end(), BySeq);
        entry.unsorted = false;
    }
}

// The entry of the list with the number, gap or link; null when the list has none (it must be sorted).
LinkOut* FindSeq(LinkList& entry, UInt64 seq)
{
    LinkOut key;
    key.seq = seq;
    auto it = std::lower_bound(entry.out.begin(), entry.out.end(), key, BySeq);
    return it != entry.out.end() && it->seq == seq ? &*it : nullptr;
}

// The list of links that start at the element of the entry; null when none do.
LinkList* ListOf(const GuidEntry* entry)
{
    return entry == nullptr || entry->links == 0 ? nullptr : &S().linkLists[entry->links - 1];
}

// 1 + the place of a list for a new use: an empty one whose place `free` holds, or a new one.
template <class List>
UInt32 TakeList(std::vector<List>& lists, std::vector<UInt32>& free)
{
    if (free.empty()) {
        lists.emplace_back();
        return static_cast<UInt32>(lists.size());
    }
    const UInt32 place = free.back();
    free.pop_back();
    return place + 1;
}

// The list of the entry of `owner`, a free one taken (or a new one made) when it has none.
LinkList& ListFor(GuidEntry& entry, const API_Guid& owner)
{
    State& s = S();
    if (entry.links == 0) {
        entry.links = TakeList(s.linkLists, s.freeLinkLists);
        s.linkLists[entry.links - 1].owner = owner;
    }
    return s.linkLists[entry.links - 1];
}

// The i-th link that ends at an element.
LinkIn& InAt(InLinks& in, UInt32 i) { return i == 0 ? in.first : S().inLists[in.more - 1][i - 1]; }

// The entry of a link in the list of its start, from its entry in the list of its end.
LinkOut& OutOf(const LinkIn& link)
{
    LinkList& list = S().linkLists[link.fromList];
    if (link.outPos < list.out.size() && list.out[link.outPos].seq == link.seq) return list.out[link.outPos];
    Normalize(list);  // (the link is live: the compaction keeps it)
    return *FindSeq(list, link.seq);
}

// The link from `from` to `to` in the list of `from`; null when there is none. Found in the shorter of
// the list of `from` and the list of links that end at `to`: a surface lists a million members, each the
// end of a link or two.
LinkOut* FindOut(const API_Guid& from, const API_Guid& to)
{
    State& s = S();
    const GuidEntry* fromEntry = s.guids.Find(from);
    if (fromEntry == nullptr || fromEntry->links == 0) return nullptr;
    InLinks* in = s.in.Find(to);
    if (in == nullptr) return nullptr;
    const UInt32 index = fromEntry->links - 1;
    LinkList& list = s.linkLists[index];
    if (list.LinkCount() <= in->count) {
        for (LinkOut& l : list.out)
            if (l.Live() && l.to == to) return &l;
        return nullptr;
    }
    for (UInt32 i = 0; i < in->count; ++i) {
        const LinkIn& link = InAt(*in, i);
        if (link.fromList == index) return &OutOf(link);
    }
    return nullptr;
}

}  // namespace

// Puts the link with its number into the list of `from`: at the end for a new link, back into its gap
// or appended out of order for one that undo or redo gives back; and into the list of `to`.
static void LinkInsert(const API_Guid& from, const API_Guid& to, GSFlags flag, UInt64 seq)
{
    State& s = S();
    GuidEntry& fromEntry = s.guids[from];
    LinkList& entry = ListFor(fromEntry, from);
    const UInt32 index = fromEntry.links - 1;
    InLinks& in = s.in[to];
    LinkOut link;
    link.to = to;
    link.seq = seq;
    link.flag = flag;
    link.inPos = in.count;
    size_t outPos = entry.out.size();
    if (entry.out.empty() || (!entry.unsorted && entry.out.back().seq < seq)) {
        entry.out.push_back(link);
    } else if (LinkOut* gap = entry.unsorted ? nullptr : FindSeq(entry, seq)) {
        *gap = link;
        --entry.gaps;
        outPos = static_cast<size_t>(gap - entry.out.data());
    } else {
        entry.out.push_back(link);
        entry.unsorted = true;
    }
    const LinkIn back{index, static_cast<UInt32>(outPos), seq};
    if (in.count == 0) {
        in.first = back;
    } else {
        if (in.more == 0) in.more = TakeList(s.inLists, s.freeInLists);
        s.inLists[in.more - 1].push_back(back);
    }
    ++in.count;
    ++s.linkCount;
}

// Removes the link; returns false when there is none. Its number and flag go to *removed.
static bool LinkErase(const API_Guid& from, const API_Guid& to, LinkOut* removed)
{
    State& s = S();
    LinkOut* found = FindOut(from, to);
    if (found == nullptr) return false;
    const LinkOut link = *found;
    if (removed) *removed = link;
    // The list of `from`: the link becomes a gap.
    GuidEntry* owner = s.guids.Find(from);
    LinkList* entry = ListOf(owner);
    found->inPos = LinkOut::kGap;
    ++entry->gaps;
    if (entry->gaps == entry->out.size()) {
        std::vector<LinkOut>().swap(entry->out);
        entry->gaps = 0;
        entry->unsorted = false;
        s.freeLinkLists.push_back(owner->links - 1);
        owner->links = 0;
        if (owner->slot < 0) s.guids.Erase(from);
    } else if (2 * entry->gaps > entry->out.size()) {
        Normalize(*entry);
    }
    // The list of `to`: its last link takes the place of this one.
    InLinks& in = *s.in.Find(to);
    const UInt32 last = in.count - 1;
    if (link.inPos != last) {
        const LinkIn moved = InAt(in, last);
        InAt(in, link.inPos) = moved;
        OutOf(moved).inPos = link.inPos;
    }
    if (last > 0) {
        std::vector<LinkIn>& more = s.inLists[in.more - 1];
        more.pop_back();
        if (more.empty()) {
            std::vector<LinkIn>().swap(more);
            s.freeInLists.push_back(in.more - 1);
            in.more = 0;
        }
    }
    --in.count;
    if (in.count == 0) s.in.Erase(to);
    --s.linkCount;
    return true;
}

GSErrCode AddLink(const API_Guid& from, const API_Guid& to, GSFlags flag)
{
    State& s = S();
    if (FindOut(from, to) != nullptr) return APIERR_LINKEXIST;
    const UInt64 seq = ++s.linkSeq;
    LinkInsert(from, to, flag, seq);
    if (s.open) {
        JournalEntry e;
        e.kind = JournalEntry::LinkAdd;
        e.slot = static_cast<UInt32>(s.open->links.size());
        s.open->links.push_back(LinkChange{from, to, flag, seq});
        s.open->journal.push_back(std::move(e));
    }
    return NoError;
}

GSErrCode RemoveLink(const API_Guid& from, const API_Guid& to)
{
    State& s = S();
    LinkOut removed;
    if (!LinkErase(from, to, &removed)) return APIERR_LINKNOTEXIST;
    if (s.open) {
        JournalEntry e;
        e.kind = JournalEntry::LinkRemove;
        e.slot = static_cast<UInt32>(s.open->links.size());
        s.open->links.push_back(LinkChange{from, to, removed.flag, removed.seq});
        s.open->journal.push_back(std::move(e));
    }
    return NoError;
}

void RemoveAllLinks(const API_Guid& guid)
{
    State& s = S();
    while (true) {
        const std::vector<LinkOut>* links = LinksFrom(guid);
        if (links == nullptr) break;
        API_Guid to = links->back().to;
        RemoveLink(guid, to);
    }
    while (true) {
        InLinks* in = s.in.Find(guid);
        if (in == nullptr || in->count == 0) break;
        const API_Guid from = s.linkLists[InAt(*in, in->count - 1).fromList].owner;
        RemoveLink(from, guid);
    }
}

const std::vector<LinkOut>* LinksFrom(const API_Guid& guid)
{
    LinkList* entry = ListOf(S().guids.Find(guid));
    if (entry == nullptr || entry->LinkCount() == 0) return nullptr;
    Normalize(*entry);
    return &entry->out;
}

const LinkOut* FindLink(const API_Guid& from, const API_Guid& to) { return FindOut(from, to); }

LinkLookup FindLinkFlag(const API_Guid& from, const API_Guid& to, GSFlags* flag)
{
    // An element that starts a few links answers from its own list, found with the element: a caller
    // that lists an element's links and then asks for the flag of each (the walk over dependants) finds
    // them where it has just read.
    constexpr size_t kScanned = 8;
    State& s = S();
    const GuidEntry* entry = s.guids.Find(from);
    // (A list is there while it holds a link: the last link removed gives it up.)
    const LinkList* list = ListOf(entry);
    if (list == nullptr || list->out.size() <= kScanned) {
        if (list != nullptr)
            for (const LinkOut& l : list->out)
                if (l.Live() && l.to == to) {
                    *flag = l.flag;
                    return LinkLookup::Found;
                }
        const bool live = entry != nullptr && entry->slot >= 0 && s.slots[static_cast<size_t>(entry->slot)] != nullptr;
        return live || list != nullptr || s.in.Contains(from) ? LinkLookup::NoLink : LinkLookup::NoElement;
    }
    const LinkOut* link = FindOut(from, to);
    if (link == nullptr) return LinkLookup::NoLink;  // (it starts links: it has links)
    *flag = link->flag;
    return LinkLookup::Found;
}

bool HasLinks(const API_Guid& guid)
{
    const LinkList* entry = ListOf(S().guids.Find(guid));
    return (entry != nullptr && entry->LinkCount() != 0) || S().in.Contains(guid);
}

// ---- hooks ---------------------------------------------------------------------------------------

static void Fire(const ChangeHook& hook, ChangeKind kind, const API_Guid& guid, const API_EditPars* edit)
{
    if (!hook) return;
    ModelChange c;
    c.kind = kind;
    c.guid = guid;
    c.edit = edit;
    c.addOnOwn = S().addOnDepth > 0;
    hook(c);
}

void FireBefore(ChangeKind kind, const API_Guid& guid, const API_EditPars* edit)
{
    Fire(S().before, kind, guid, edit);
}

void FireAfter(ChangeKind kind, const API_Guid& guid, const API_EditPars* edit)
{
    Fire(S().after, kind, guid, edit);
}

// ---- applying a journal ----------------------------------------------------------------------------

// Notes, for each element the step touched, whether the step changed its lock or observer.
static void NoteLockChanges(Step& step)
{
    State& s = S();
    for (JournalEntry& e : step.journal) {
        if (e.kind != JournalEntry::Slot) continue;
        const ElementRecord* cur = s.slots[e.slot].get();
        if (!cur || !e.saved) continue;  // creations and deletions carry their own state
        e.lockInStep = cur->elem.header.lockId != e.lockBefore;
        e.observerInStep = cur->hasObserver != e.observerBefore || cur->observerFlags != e.observerFlagsBefore;
    }
}

static void SwapSlot(JournalEntry& e)
{
    State& s = S();
    if (s.slots[e.slot] && e.saved) {
        const ElementRecord& cur = *s.slots[e.slot];
        e.saved->elem.header.userId = cur.elem.header.userId;  // teamwork ownership is never undone
        if (!e.lockInStep) e.saved->elem.header.lockId = cur.elem.header.lockId;
        if (!e.observerInStep) {
            e.saved->hasObserver = cur.hasObserver;
            e.saved->observerFlags = cur.observerFlags;
        }
    }
    std::unique_ptr<ElementRecord> cur = std::move(s.slots[e.slot]);
    s.slots[e.slot] = std::move(e.saved);
    e.saved = std::move(cur);
    if (e.saved && !s.slots[e.slot]) NoteRemoved(&e.saved->elem.header.guid);
}

static void SwapAttr(AttrChange& e)
{
    auto& vec = S().attrs[e.type];
    if (vec.size() <= static_cast<size_t>(e.index)) vec.resize(e.index + 1);
    std::swap(vec[e.index], e.saved);
}

static void SwapDefault(JournalEntry& e)
{
    State& s = S();
    const auto type = static_cast<API_ElemTypeID>(e.slot);
    auto it = s.defaults.find(type);
    std::unique_ptr<ElementRecord> cur;
    if (it != s.defaults.end()) {
        cur = std::make_unique<ElementRecord>(it->second);
        s.defaults.erase(it);
    }
    if (e.saved) s.defaults.emplace(type, *e.saved);
    e.saved = std::move(cur);
}

static void ApplyBackward(Step& step)
{
    for (size_t i = step.journal.size(); i-- > 0;) {
        JournalEntry& e = step.journal[i];
        switch (e.kind) {
            case JournalEntry::Slot: SwapSlot(e); break;
            case JournalEntry::Attr: SwapAttr(step.attrs[e.slot]); break;
            case JournalEntry::DefaultTool: SwapDefault(e); break;
            case JournalEntry::LinkAdd: LinkErase(step.links[e.slot].from, step.links[e.slot].to, nullptr); break;
            case JournalEntry::LinkRemove: {
                const LinkChange& l = step.links[e.slot];
                LinkInsert(l.from, l.to, l.flag, l.seq);
                break;
            }
        }
    }
}

static void ApplyForward(Step& step)
{
    for (JournalEntry& e : step.journal) {
        switch (e.kind) {
            case JournalEntry::Slot: SwapSlot(e); break;
            case JournalEntry::Attr: SwapAttr(step.attrs[e.slot]); break;
            case JournalEntry::DefaultTool: SwapDefault(e); break;
            case JournalEntry::LinkAdd: {
                const LinkChange& l = step.links[e.slot];
                LinkInsert(l.from, l.to, l.flag, l.seq);
                break;
            }
            case JournalEntry::LinkRemove: LinkErase(step.links[e.slot].from, step.links[e.slot].to, nullptr); break;
        }
    }
}

// Whether the entry made an element that is there now.
static bool MadeLiveElement(const JournalEntry& e)
{
    return e.kind == JournalEntry::Slot && !e.saved && S().slots[e.slot];
}

// How many elements the journal made that are there now: lists of them are sized once, as a list of a
// million guids grown step by step would hold half as much again while it grows.
static std::size_t MadeLiveCount(const std::vector<JournalEntry>& journal)
{
    return static_cast<std::size_t>(std::count_if(journal.begin(), journal.end(), MadeLiveElement));
}

// What a step's journal changed, from the journaled states to the current ones: for an applied step
// that is its own change; right after an undo (the journal then holds the after-states) the undo's.
static StepSummary Summarize(const Step& step, bool /*undone*/)
{
    State& s = S();
    StepSummary sum;
    sum.name = step.name;
    sum.created.reserve(MadeLiveCount(step.journal));
    for (const JournalEntry& e : step.journal) {
        if (e.kind != JournalEntry::Slot) continue;
        const ElementRecord* from = e.saved.get();
        const ElementRecord* to = s.slots[e.slot].get();
        if (!from && to) sum.created.push_back(to->elem.header.guid);
        else if (from && !to) sum.deleted.push_back(from->elem.header.guid);
        else if (from && to) sum.changed.push_back(to->elem.header.guid);
    }
    return sum;
}

// ---- whether a step changed the model -------------------------------------------------------------
//
// A step that leaves every element, parameter, memo, link, user data, lock and attribute as it found it
// is no step of the history. The states are compared as the project keeps them: the element's named
// fields, its memo parts, its parameters by value, its user data. The teamwork owner, the observer and
// the tool defaults are no model data of the step (they change outside steps as well).

static bool SameFields(const API_Element& a, const API_Element& b)
{
    if (a.header.typeID != b.header.typeID || !(a.header.guid == b.header.guid)) return false;
    const FieldTable type = TypeFields(a.header.typeID);
    if (type.count == 0) return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof a) == 0;
    auto same = [&](const FieldDesc& f) {
        const char* pa = reinterpret_cast<const char*>(&a) + f.offset;
        const char* pb = reinterpret_cast<const char*>(&b) + f.offset;
        if (f.kind == FieldKind::Chars) {
            const size_t n = strnlen(pa, static_cast<size_t>(f.count));
            return n == strnlen(pb, static_cast<size_t>(f.count)) && std::memcmp(pa, pb, n) == 0;
        }
        return std::memcmp(pa, pb, FieldSize(f.kind) * static_cast<size_t>(f.count)) == 0;
    };
    for (const FieldDesc& f : HeaderFields())
        if (std::strcmp(f.name, "userId") != 0 && !same(f)) return false;
    for (const FieldDesc& f : type)
        if (!same(f)) return false;
    return true;
}

static bool SameMemo(const MemoParts* a, const MemoParts* b)
{
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    return a->coords == b->coords && a->pends == b->pends && a->parcs == b->parcs && a->vertexIDs == b->vertexIDs &&
           a->edgeIDs == b->edgeIDs && a->bezierDirs == b->bezierDirs && a->meshPolyZ == b->meshPolyZ &&
           a->meshLevelCoords == b->meshLevelCoords && a->meshLevelEnds == b->meshLevelEnds && a->gables == b->gables &&
           a->sectionSegments == b->sectionSegments && a->sectionMainCoords == b->sectionMainCoords &&
           a->sectionDistCoords == b->sectionDistCoords;
}

// Parameters by their layout and values: two lists may hold the same values at other places of their bytes.
static bool SameParams(const ParamList* a, const ParamList* b)
{
    if (a == b) return true;
    if (a == nullptr || b == nullptr || a->heads.size() != b->heads.size()) return false;
    auto bytes = [](const ParamList& l, UInt32 off, UInt32 len) { return std::string_view(l.blob).substr(off, len); };
    // Array values: one block both lists share is the same; other bytes are compared.
    auto same = [](const ValueBlockPtr* x, const ValueBlockPtr* y, const char* u, const char* v, UInt32 len, UInt32 otherLen) {
        if (x != nullptr && y != nullptr && *x == *y) return true;
        return len == otherLen && std::memcmp(u, v, len) == 0;
    };
    for (size_t i = 0; i < a->heads.size(); ++i) {
        const ParamHead& p = a->heads[i];
        const ParamHead& q = b->heads[i];
        if (p.typeID != q.typeID || p.index != q.index || p.typeMod != q.typeMod || p.flags != q.flags ||
            p.reserved16 != q.reserved16 || p.reserved32 != q.reserved32 || p.dim1 != q.dim1 || p.dim2 != q.dim2 ||
            p.nameId != q.nameId || p.descId != q.descId || p.valueDescId != q.valueDescId)
            return false;
        if (p.typeMod == API_ParArray) {
            if (p.hasArray != q.hasArray || p.hasDesc != q.hasDesc) return false;
            if (p.hasArray && !same(a->ArrayBlock(p), b->ArrayBlock(q), a->ArrayBytes(p), b->ArrayBytes(q), p.arrayLen, q.arrayLen))
                return false;
            if (p.hasDesc && !same(a->DescBlock(p), b->DescBlock(q), a->DescBytes(p), b->DescBytes(q), p.descLen, q.descLen))
                return false;
        } else if (p.typeID == APIParT_CString || p.typeID == APIParT_Title) {
            if (bytes(*a, p.textOff, p.textLen * 2) != bytes(*b, q.textOff, q.textLen * 2)) return false;
        } else if (std::memcmp(&p.real, &q.real, sizeof p.real) != 0) {
            return false;
        }
    }
    return true;
}

static bool SameUserData(const UserDataBlock* a, const UserDataBlock* b)
{
    if (a == b) return true;
    if (a == nullptr || b == nullptr) return false;
    return a->version == b->version && a->platformSign == b->platformSign && a->flags == b->flags && a->data == b->data;
}

static bool SameElement(const ElementRecord& a, const ElementRecord& b)
{
    return a.db == b.db && a.carriedCategoryName == b.carriedCategoryName && a.missingLibPart == b.missingLibPart &&
           SameFields(a.elem, b.elem) && SameMemo(a.memo.get(), b.memo.get()) && SameParams(a.params.get(), b.params.get()) &&
           SameUserData(a.userData.get(), b.userData.get());
}

// Whether the open step, as the model now stands, changed anything the history keeps.
static bool StepChangedModel(const Step& step)
{
    State& s = S();
    for (const JournalEntry& e : step.journal) {
        switch (e.kind) {
            case JournalEntry::Slot: {
                const ElementRecord* now = s.slots[e.slot].get();
                const ElementRecord* before = e.saved.get();
                // An element made and deleted again within the step changed nothing.
                if (before == nullptr && now == nullptr) break;
                if (before == nullptr || now == nullptr || !SameElement(*before, *now)) return true;
                break;
            }
            case JournalEntry::LinkAdd: {
                // A link the step made that is still there (links get ever higher numbers).
                const LinkChange& l = step.links[e.slot];
                const LinkOut* now = FindLink(l.from, l.to);
                if (now != nullptr && now->seq == l.seq) return true;
                break;
            }
            case JournalEntry::LinkRemove:
                // A link that was there before the step is gone; removing one the step made undoes that.
                if (step.links[e.slot].seq <= step.linkSeqBefore) return true;
                break;
            case JournalEntry::Attr: {
                const AttrChange& c = step.attrs[e.slot];
                const auto& vec = s.attrs[c.type];
                const AttrRecord* now = static_cast<size_t>(c.index) < vec.size() ? vec[c.index].get() : nullptr;
                const AttrRecord* before = c.saved.get();
                if (before == nullptr && now == nullptr) break;
                if (before == nullptr || now == nullptr ||
                    std::memcmp(static_cast<const void*>(&before->attr), static_cast<const void*>(&now->attr), sizeof before->attr) != 0)
                    return true;
                break;
            }
            case JournalEntry::DefaultTool: break;
        }
    }
    return false;
}

// A dropped step: its slots created by it stay as empty tombstones (never reused).
static void Rollback(Step& step)
{
    NoteLockChanges(step);
    ApplyBackward(step);
}

}  // namespace Impl

using namespace Impl;

// ---- public reading -----------------------------------------------------------------------------

const ElementRecord* Find(const API_Guid& guid) { return Live(guid); }
bool Exists(const API_Guid& guid) { return Live(guid) != nullptr; }

std::shared_ptr<const ElementRecord> Snapshot(const API_Guid& guid)
{
    const ElementRecord* r = Live(guid);
    if (!r) return nullptr;
    return std::make_shared<ElementRecord>(*r);
}

std::vector<API_Guid> ElementList(API_ElemTypeID typeID)
{
    std::vector<API_Guid> list;
    for (const auto& slot : S().slots)
        if (slot && (typeID == 0 || slot->elem.header.typeID == typeID)) list.push_back(slot->elem.header.guid);
    return list;
}

// ---- hooks and scopes ----------------------------------------------------------------------------

void SetChangeHooks(ChangeHook before, ChangeHook after)
{
    S().before = std::move(before);
    S().after = std::move(after);
}
void SetCommandEndHook(std::function<void(const StepSummary&)> hook) { S().commandEnd = std::move(hook); }
void SetEditPermissionHook(EditPermissionHook hook) { S().permission = std::move(hook); }
void SetRemovalHook(RemovalHook hook) { Removal() = std::move(hook); }

std::size_t OpenStepJournalLength() { return S().open ? S().open->journal.size() : 0; }

std::vector<API_Guid> OpenStepCreated()
{
    std::vector<API_Guid> created;
    if (!S().open) return created;
    created.reserve(MadeLiveCount(S().open->journal));
    for (const JournalEntry& e : S().open->journal)
        if (MadeLiveElement(e)) created.push_back(S().slots[e.slot]->elem.header.guid);
    return created;
}

const StepSummary& LastUndoRedoSummary() { return S().lastUndoRedo; }

bool IsAddOnOperation() { return S().addOnDepth > 0; }
AddOnCallScope::AddOnCallScope() { ++S().addOnDepth; }
AddOnCallScope::~AddOnCallScope() { --S().addOnDepth; }

GSErrCode RefuseOutsideStep(const char* call)
{
    HostEmu::Violation(std::string(call) + ": model change outside an undoable command");
    return APIERR_NEEDSUNDOSCOPE;
}

GSErrCode RequireStep(const char* call)
{
    if (S().open) return NoError;
    return RefuseOutsideStep(call);
}

// ---- steps ---------------------------------------------------------------------------------------

static void OpenStep(const std::string& name, bool hostStep)
{
    State& s = S();
    s.open.emplace();
    s.open->name = name;
    s.open->serial = ++s.stepSerial;
    s.open->hostStep = hostStep;
    s.open->linkSeqBefore = s.linkSeq;
}

static void CloseStep(bool keep)
{
    State& s = S();
    if (!s.open) return;
    if (keep) {
        DropPendingLinks();
        Step step = std::move(*s.open);
        s.open.reset();
        if (!StepChangedModel(step)) {
            // Nothing to undo: the history (the redo steps included) stays as it was. What the step did
            // besides (observers, tool defaults) stays done, as such changes outside a step do.
            HostEmu::Log("undo step left out, nothing changed: " + step.name);
            return;
        }
        NoteLockChanges(step);
        step.touchedAttrs.clear();
        s.history.resize(s.undoPos);
        s.history.push_back(std::move(step));
        s.undoPos = s.history.size();
        HostEmu::Log("undo step: " + s.history.back().name);
    } else {
        Step step = std::move(*s.open);
        s.open.reset();
        s.pendingLinkDrops.clear();
        Rollback(step);
    }
}

bool BeginHostStep(const std::string& name)
{
    if (S().open) return false;
    OpenStep(name, true);
    return true;
}

void EndHostStep(bool keep) { CloseStep(keep); }

bool StepOpen() { return S().open.has_value(); }

void SetUndoRedoBatch(bool delivering) { S().undoRedoBatch = delivering; }

void DropPendingLinks()
{
    State& s = S();
    std::vector<API_Guid> pending;
    pending.swap(s.pendingLinkDrops);
    for (const API_Guid& g : pending)
        if (!Live(g)) RemoveAllLinks(g);
}

GSErrCode SetObserver(const API_Guid& guid, bool attached, Int32 flags)
{
    ElementRecord* r = Live(guid);
    if (!r) return APIERR_DELETED;
    if (r->hasObserver == attached && r->observerFlags == flags) return NoError;
    FireBefore(ChangeKind::Observer, guid);
    Touch(static_cast<UInt32>(SlotOf(guid)));
    r = Live(guid);
    r->hasObserver = attached;
    r->observerFlags = attached ? flags : 0;
    FireAfter(ChangeKind::Observer, guid);
    return NoError;
}

GSErrCode SetElementOwner(const API_Guid& guid, Int16 userId)
{
    ElementRecord* r = Live(guid);
    if (!r) return APIERR_DELETED;
    r->elem.header.userId = userId;
    return NoError;
}

GSErrCode ReplaceRecord(const API_Guid& guid, const ElementRecord& record)
{
    if (GSErrCode err = RequireStep("ReplaceRecord")) return err;
    Int32 slot = SlotOf(guid);
    if (slot < 0) return APIERR_DELETED;
    FireBefore(ChangeKind::Change, guid);
    Touch(static_cast<UInt32>(slot));
    auto rec = std::make_unique<ElementRecord>(record);
    rec->elem.header.guid = guid;
    S().slots[slot] = std::move(rec);
    FireAfter(ChangeKind::Change, guid);
    return NoError;
}

void RegisterFourCC(Dispatcher dispatcher, UInt32 code, FourCCHandler handler)
{
    S().fourcc[{static_cast<int>(dispatcher), code}] = std::move(handler);
}

GSErrCode TakeInjectedFailure(const char* call, API_ElemTypeID elemType)
{
    auto& inj = S().injections;
    for (size_t i = 0; i < inj.size(); ++i) {
        Injection& j = inj[i];
        if (j.call != call) continue;
        if (j.elemType != 0 && j.elemType != elemType) continue;
        GSErrCode code = j.code;
        if (--j.count <= 0) inj.erase(inj.begin() + static_cast<std::ptrdiff_t>(i));
        return code;
    }
    return NoError;
}

}  // namespace World

// ---- undoable commands, undo, redo ----------------------------------------------------------------

using namespace World;
using namespace World::Impl;

GSErrCode ACAPI_CallUndoableCommand(const GS::UniString& undoString, const std::function<GSErrCode()>& command)
{
    AddOnCallScope scope;
    if (HostEmu::IsCallLogging()) TraceCall("ACAPI_CallUndoableCommand " + undoString.ToUtf8());
    State& s = S();
    if (!command) return APIERR_BADPARS;
    if (s.open) {
        HostEmu::Warning("nested undoable command \"" + undoString.ToUtf8() + "\" runs inside \"" + s.open->name + "\"");
        ++s.nested;
        GSErrCode err;
        try {
            err = command();
        } catch (...) {
            --s.nested;
            throw;
        }
        --s.nested;
        return err;
    }
    if (s.undoRedoBatch) {
        HostEmu::Violation("undoable command \"" + undoString.ToUtf8() + "\" while undo or redo notifications are delivered");
        return APIERR_REFUSEDCMD;
    }
    OpenStep(undoString.ToUtf8(), false);
    GSErrCode err = NoError;
    try {
        err = command();
        if (err == NoError && s.commandEnd) {
            StepSummary sum = Summarize(*s.open, false);
            s.commandEnd(sum);
        }
    } catch (...) {
        CloseStep(false);
        throw;
    }
    if (err != NoError) {
        HostEmu::Log("undo step dropped: " + undoString.ToUtf8());
        CloseStep(false);
    } else {
        CloseStep(true);
    }
    return err;
}

namespace HostWorld {

GSErrCode Undo()
{
    State& s = S();
    if (s.open) {
        HostEmu::Violation("Undo while an undo step is open");
        return APIERR_REFUSEDCMD;
    }
    if (s.undoPos == 0) return APIERR_REFUSEDCMD;
    Step& step = s.history[s.undoPos - 1];
    for (const JournalEntry& e : step.journal)
        if (e.kind == JournalEntry::Slot && s.slots[e.slot]) FireBefore(ChangeKind::Undo, s.slots[e.slot]->elem.header.guid);
    ApplyBackward(step);
    --s.undoPos;
    s.lastUndoRedo = Summarize(step, true);
    HostEmu::Log("undo: " + step.name);
    for (const JournalEntry& e : step.journal)
        if (e.kind == JournalEntry::Slot && s.slots[e.slot]) FireAfter(ChangeKind::Undo, s.slots[e.slot]->elem.header.guid);
    return NoError;
}

GSErrCode Redo()
{
    State& s = S();
    if (s.open) {
        HostEmu::Violation("Redo while an undo step is open");
        return APIERR_REFUSEDCMD;
    }
    if (s.undoPos >= s.history.size()) return APIERR_REFUSEDCMD;
    Step& step = s.history[s.undoPos];
    for (const JournalEntry& e : step.journal)
        if (e.kind == JournalEntry::Slot && s.slots[e.slot]) FireBefore(ChangeKind::Redo, s.slots[e.slot]->elem.header.guid);
    ApplyForward(step);
    ++s.undoPos;
    s.lastUndoRedo = Summarize(step, false);
    HostEmu::Log("redo: " + step.name);
    for (const JournalEntry& e : step.journal)
        if (e.kind == JournalEntry::Slot && s.slots[e.slot]) FireAfter(ChangeKind::Redo, s.slots[e.slot]->elem.header.guid);
    return NoError;
}

std::vector<std::string> UndoStepNames()
{
    std::vector<std::string> names;
    for (size_t i = 0; i < S().undoPos; ++i) names.push_back(S().history[i].name);
    return names;
}

std::vector<std::string> RedoStepNames()
{
    std::vector<std::string> names;
    for (size_t i = S().undoPos; i < S().history.size(); ++i) names.push_back(S().history[i].name);
    return names;
}

bool InUndoStep() { return S().open.has_value(); }

Int32 ElementCount(API_ElemTypeID typeID)
{
    Int32 n = 0;
    for (const auto& slot : S().slots)
        if (slot && (typeID == 0 || slot->elem.header.typeID == typeID)) ++n;
    return n;
}

Int32 ElementCountOnLayer(API_AttributeIndex layer) { return World::Impl::ElementsOnLayer(layer); }

Int32 ElementCountOnStory(Int16 index)
{
    Int32 n = 0;
    for (const auto& slot : S().slots)
        if (slot && slot->db.typeID == APIWind_FloorPlanID && slot->elem.header.floorInd == index) ++n;
    return n;
}

std::vector<API_Guid> Elements(API_ElemTypeID typeID) { return World::ElementList(typeID); }
bool Exists(const API_Guid& guid) { return Live(guid) != nullptr; }
Int32 LinkCount() { return static_cast<Int32>(S().linkCount); }

void InjectFailure(const std::string& call, GSErrCode code, Int32 count, API_ElemTypeID elemType)
{
    S().injections.push_back(Injection{call, code, count, elemType});
}
void ClearInjectedFailures() { S().injections.clear(); }

}  // namespace HostWorld
