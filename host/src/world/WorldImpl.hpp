// Private state of the element world (only the world's own sources include this).
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "HostEmu.hpp"
#include "HostWorld.hpp"
#include "FlatMap.hpp"
#include "World.hpp"

namespace World::Impl {

struct GuidPair {
    API_Guid from, to;
    bool operator==(const GuidPair& o) const { return from == o.from && to == o.to; }
};
struct GuidPairHash {
    size_t operator()(const GuidPair& p) const noexcept
    {
        std::hash<API_Guid> h;
        return h(p.from) * 31u ^ (h(p.to) + 0x9E3779B97F4A7C15ull);
    }
};

// A link in the list of the element it starts at. Each link gets a number when it is made, larger
// than every number before it; the list runs in the order of these numbers, and undo and redo give a
// link back its number, so that it returns to its place whatever else the list holds by then.
struct LinkOut {
    static constexpr UInt32 kGap = 0xFFFFFFFFu;
    API_Guid to;
    UInt64 seq = 0;
    GSFlags flag = 0;
    // Where the link stands in the list of links that end at `to`; kGap: the link was removed, a gap
    // that the next compaction closes.
    UInt32 inPos = kGap;
    bool Live() const { return inPos != kGap; }
};

// The links that start at one element, in their order, and the element.
//
// Removing a link marks it as a gap, found by its number in the ordered list (no search, no moving the
// rest); the gaps are closed when they outnumber the links, or before the list is read. A link given
// back out of order (undo after the gaps were closed) is appended and the list sorted before its next
// use, so that undoing the removal of K links of a list of n costs O(K + n log n), not O(K n).
struct LinkList {
    API_Guid owner{};
    UInt32 gaps = 0;  // entries of `out` that are removed links
    bool unsorted = false;  // `out` is not in the order of the links' numbers
    std::vector<LinkOut> out;
    size_t LinkCount() const { return out.size() - gaps; }
};

// What the world keeps under a guid: the slot of the element stored with it, and where the links that
// start at it are listed. One entry, so that reading an element and its links finds both at once; a
// small one (most elements start no link), so that the index of a large project stays compact.
struct GuidEntry {
    Int32 slot = -1;  // -1: no element was ever stored with the guid
    UInt32 links = 0;  // 1 + the place of the element's list in State::linkLists; 0: none
};

// A link in the list of links that end at an element: the place of its start's list in
// State::linkLists, where it stood in that list when it was put there (until that list is compacted or
// sorted: then it is found by its number), and its number.
struct LinkIn {
    UInt32 fromList = 0;
    UInt32 outPos = 0;
    UInt64 seq = 0;
};

// The links that end at one element, in no order. Most elements are the end of one link at most: the
// first lies in place, the others in a list of their own. A link is found by its two ends in the shorter
// of the list of its start and this one, so that no table of all links is needed.
struct InLinks {
    LinkIn first;
    UInt32 count = 0;
    UInt32 more = 0;  // 1 + the place of the list of the others in State::inLists; 0: none
};

struct AttrRecord {
    API_Attribute attr;
};

// A link made or removed in a step.
struct LinkChange {
    API_Guid from{}, to{};
    GSFlags flag = 0;
    UInt64 seq = 0;  // the link's number (its place in the list of `from`)
};

// An attribute changed in a step, with its state before (null: it did not exist).
struct AttrChange {
    Int32 type = 0, index = 0;
    std::unique_ptr<AttrRecord> saved;
};

// One change of a step. A step that makes a million elements has a million of these: an entry is small,
// and the rarer link and attribute changes are kept in lists of the step, the entry naming their place.
struct JournalEntry {
    enum Kind : UInt8 { Slot, LinkAdd, LinkRemove, Attr, DefaultTool };
    Kind kind = Slot;
    // Slot: whether the step itself changed the element's lock / observer. Locks and observers may
    // change outside any step; undo and redo leave such changes alone and restore only the step's own.
    bool lockInStep = true;
    bool observerInStep = true;
    // Slot: the saved state's lock and observer, so that closing the step need not read it again.
    bool observerBefore = false;
    Int16 lockBefore = 0;
    // Slot: the element's slot. DefaultTool: the element type. LinkAdd, LinkRemove: the place of the
    // change in the step's `links`; Attr: in its `attrs`.
    UInt32 slot = 0;
    Int32 observerFlagsBefore = 0;
    std::unique_ptr<ElementRecord> saved;  // Slot / DefaultTool (state to swap in)
};
static_assert(sizeof(JournalEntry) <= 24, "a journal entry stays small");

struct Step {
    std::string name;
    UInt32 serial = 0;  // marks the slots journaled in this step (State::journaledIn)
    std::vector<JournalEntry> journal;
    std::vector<LinkChange> links;
    std::vector<AttrChange> attrs;
    std::set<std::pair<Int32, Int32>> touchedAttrs;
    bool hostStep = false;
    UInt64 linkSeqBefore = 0;  // the number of the last link made before the step opened
};

struct LibPart {
    Int32 index = 0;
    std::string unid;          // "{main}-{revision}"
    std::u16string docName;
    API_LibTypeID type = APILib_ObjectID;
    std::string filePath;
    ParamListPtr params;
    double a = 1.0, b = 1.0;
    std::string script;        // parameter-script stand-in ("" = none)
    bool unloaded = false;
    bool refuseParams = false;
    bool placeable = true;
    bool builtIn = false;
};

struct Injection {
    std::string call;
    GSErrCode code = 0;
    Int32 count = 0;
    API_ElemTypeID elemType = 0;
};

struct Editing {
    bool open = false;
    API_Guid guid{};
    Int32 libInd = 0;
    API_ElemTypeID typeID = 0;
    ParamListPtr params;
};

struct StoryRec {
    double level = 0.0;
    std::u16string name;
};

// The handlers of the four-character calls by dispatcher and code: looked up on every such call.
struct FourCCKeyHash {
    size_t operator()(const std::pair<int, UInt32>& key) const noexcept
    {
        const UInt64 k = static_cast<UInt64>(static_cast<UInt32>(key.first)) << 32 | key.second;
        return static_cast<size_t>((k * 0x9E3779B97F4A7C15ull) >> 17);
    }
};
using FourCCTable = std::unordered_map<std::pair<int, UInt32>, FourCCHandler, FourCCKeyHash>;

struct State {
    // elements
    std::vector<std::unique_ptr<ElementRecord>> slots;
    // The slots of the two elements looked up last (Live), each with whether it is the slot after the
    // one found before it; recent[recentLast] the later.
    struct RecentSlot {
        size_t slot = SIZE_MAX;
        bool inOrder = false;
    };
    RecentSlot recent[2];
    int recentLast = 0;
    // slots and links by guid
    FlatMap<API_Guid, GuidEntry, std::hash<API_Guid>> guids;
    std::vector<LinkList> linkLists;  // the lists of GuidEntry::links; empty ones are free for reuse
    std::vector<UInt32> freeLinkLists;  // places of the empty lists
    // the other ends of links: by end element, the links that end there
    FlatMap<API_Guid, InLinks, std::hash<API_Guid>> in;
    std::vector<std::vector<LinkIn>> inLists;  // the lists of InLinks::more; empty ones are free for reuse
    std::vector<UInt32> freeInLists;          // places of the empty lists
    size_t linkCount = 0;
    UInt64 linkSeq = 0;  // the number of the last link made
    std::vector<API_Guid> pendingLinkDrops;  // user-deleted elements whose links go at step end
    // attributes: per type, index 1..n (slot 0 unused); null = deleted
    std::map<Int32, std::vector<std::unique_ptr<AttrRecord>>> attrs;
    // stories, offset, databases, windows
    Int16 firstStory = 0;
    std::vector<StoryRec> stories;
    Int16 actStory = 0;
    bool numberFromOne = false;
    API_Coord offset{};
    DatabaseRef curDb;
    API_WindowInfo curWin{};
    // library
    std::vector<LibPart> lib;  // index i+1
    bool builtInLoaded = false;
    std::map<Int32, std::u16string> categoryNames;
    Editing editing;
    // tool defaults by element type
    std::map<API_ElemTypeID, ElementRecord> defaults;
    // steps
    std::optional<Step> open;
    UInt32 stepSerial = 0;               // the last serial given to a step
    std::vector<UInt32> journaledIn;     // by slot: serial of the step that last journaled it
    Int32 nested = 0;
    std::vector<Step> history;
    size_t undoPos = 0;
    StepSummary lastUndoRedo;
    bool undoRedoBatch = false;  // the notifications of an undo or redo are being delivered
    // hooks
    ChangeHook before, after;
    std::function<void(const StepSummary&)> commandEnd;
    EditPermissionHook permission;
    FourCCTable fourcc;
    // 3D models given to elements; the model of the last 3D query
    std::unordered_map<API_Guid, std::shared_ptr<const HostWorld::Model3D>> models;
    std::shared_ptr<const HostWorld::Model3D> model3D;
    // misc
    std::vector<Injection> injections;
    Int32 addOnDepth = 0;
};

// The world's state, made (an empty project with the host library) on first use. Inline: every call
// of the interface asks for it several times.
extern State* g_state;
State& MakeState();
inline State& S() { return g_state != nullptr ? *g_state : MakeState(); }

// ---- element store primitives (journaled) --------------------------------------------------------
ElementRecord* Live(const API_Guid& guid);  // null when not live
Int32 SlotOf(const API_Guid& guid);         // -1 when never stored
void SetSlot(const API_Guid& guid, UInt32 slot);
void Touch(UInt32 slot);                    // journal the slot's state once per step
API_Guid Insert(std::unique_ptr<ElementRecord> record);  // new slot; assigns a guid when null
void Remove(UInt32 slot);
// Tells the removal hook that the element of `guid` is gone (null: every element).
void NoteRemoved(const API_Guid* guid);
void TouchDefault(API_ElemTypeID type);
void TouchAttr(Int32 type, Int32 index);
// links
GSErrCode AddLink(const API_Guid& from, const API_Guid& to, GSFlags flag);
GSErrCode RemoveLink(const API_Guid& from, const API_Guid& to);
void RemoveAllLinks(const API_Guid& guid);  // both directions
bool HasLinks(const API_Guid& guid);
// The links that start at the element, in their order, without gaps; null when none start there.
const std::vector<LinkOut>* LinksFrom(const API_Guid& guid);
// The link from `from` to `to` in the list of `from` (valid until the links change); null when there is none.
const LinkOut* FindLink(const API_Guid& from, const API_Guid& to);
// The flag of the link from `from` to `to`: Found (the flag in *flag), NoLink, or NoElement when `from`
// is neither a live element nor an element with links.
enum class LinkLookup { Found, NoLink, NoElement };
LinkLookup FindLinkFlag(const API_Guid& from, const API_Guid& to, GSFlags* flag);
// hooks
void FireBefore(ChangeKind kind, const API_Guid& guid, const API_EditPars* edit = nullptr);
void FireAfter(ChangeKind kind, const API_Guid& guid, const API_EditPars* edit = nullptr);

// ---- checks ----------------------------------------------------------------------------------------
// Existence and database of an element for a read; 0 when readable.
GSErrCode CheckReadable(const API_Guid& guid, UInt32 mask, const ElementRecord** out);
// The refusals of a plain change (existence, database, teamwork, element lock, layer locked/hidden).
GSErrCode CheckChangeable(const API_Guid& guid, ElementRecord** out, bool checkElementLock = true,
                          bool checkLayer = true);
GSErrCode CheckLayerUsable(API_AttributeIndex layer);  // for Create: exists, not locked/hidden, not 0
Int32 LayerFlags(API_AttributeIndex layer);           // -1 when missing
bool IsProjectStory(Int16 index);                     // one of the project's stories
Int32 ElementsOnLayer(API_AttributeIndex layer);      // live elements on the layer

// ---- element operations (checks done by the caller unless stated) --------------------------------
// Creates an element from a record (type, layer, library part, geometry checked here).
GSErrCode CreateRecord(ElementRecord rec, API_Guid* newGuid, bool checkLayer);
GSErrCode ChangeRecord(const API_Guid& guid, const API_Element* element, const API_Element* mask,
                       const API_ElementMemo* memo, UInt64 memoMask, bool withDel, API_Guid* resultGuid,
                       ChangeKind kind);
GSErrCode DeleteRecords(const std::vector<API_Guid>& guids, bool dropLinksNow);
GSErrCode SetLock(const API_Guid& guid, bool lock);
// Moves (withDelete) or copies the elements by the edit; copies' guids go to `copies`.
GSErrCode EditRecords(const std::vector<API_Guid>& guids, const API_EditPars& pars, std::vector<API_Guid>* copies);
// The edit kind in its canonical byte order ('VELE' -> 'ELEV'); 0 for kinds Edit does not perform.
API_EditCmdID NormalizeEditKind(API_EditCmdID kind);
std::string FourCCText(UInt32 code);

// ---- memo conversions ------------------------------------------------------------------------------
// Copies the memo parts chosen by `mask` out of `memo` into `parts` (a null handle = absent part).
void MemoToParts(const API_ElementMemo& memo, UInt64 mask, MemoParts* parts);
// Why parts cannot be kept (a part that is no whole number of its records); empty when they can.
std::string MemoPartsProblem(const MemoParts& parts);
bool PartsToMemo(const MemoParts* parts, UInt64 mask, API_ElementMemo* memo);  // false: out of memory
// Checks a polygon-bearing element's record against its memo (Create and polygon Change).
GSErrCode ValidateGeometry(const API_Element& elem, const MemoParts* parts);
bool HasPolygonMemo(API_ElemTypeID type);

// ---- library ---------------------------------------------------------------------------------------
LibPart* GetLibPart(Int32 libInd);  // null when missing or unloaded
LibPart* PartOf(const ElementRecord& record);  // the element's loaded library part; null when none
void EnsureHostLibrary();
// Runs the part's parameter-script stand-in on a list; returns the new list (same when nothing).
ParamListPtr RunScript(const LibPart& part, const ParamListPtr& params, bool keepCarriedName);
ParamListPtr SetParamValue(const ParamListPtr& params, Int32 index, const double* real, const char16_t* text,
                           Int32 ind1, Int32 ind2, GSErrCode* err);
void ResetDefaults();
void RegisterLibraryGoodies();

// ---- misc ------------------------------------------------------------------------------------------
void ResetWorld();
void ResetAttributes();
std::string GuidText(const API_Guid& guid);
API_Guid GuidFromText(const std::string& text);  // null on bad text
std::string Utf8(const std::u16string& s);
std::u16string Utf16(const std::string& s);
// Logs a call when the call log is on. A caller that builds the entry text asks IsCallLogging first.
void TraceCall(const char* entry);
void TraceCall(const std::string& entry);

}  // namespace World::Impl
