// The element world inside the host: the element store, links, user data, attributes, stories,
// databases, the library, undo steps. This header is the interface for the other host areas
// (services, geometry, ui, io); the add-on sees only the ACAPI_ calls.
//
// Hooks for the services layer (notifications, observers, teamwork):
//  * Before/after hooks (SetChangeHooks) are called around every model change of an element, the
//    add-on's and the user's alike: Before while the old state is still readable (take a snapshot with
//    World::Snapshot), After when the new state is in place. `addOnOwn` tells whose operation it is:
//    true inside any ACAPI_ call (also when an add-on handler runs within a user operation), false for
//    the HostWorld::User* operations, undo and redo.
//  * The command-end hook (SetCommandEndHook) is called when an ACAPI_CallUndoableCommand body
//    returned 0, before its step closes, with what the step created/changed/deleted; model changes
//    made from the hook (new-element notification handlers) join the step.
//  * Host steps (BeginHostStep / EndHostStep) let the services layer run a user operation and the
//    notification batch that follows it in one undo step; handlers' changes are allowed there.
//  * The edit-permission hook (SetEditPermissionHook) is asked before each add-on change of an
//    existing element (teamwork reservations); a non-zero answer refuses the change with that code.
//  * Four-character codes: RegisterFourCC adds a handler to ACAPI_Goodies / _Database / _Environment /
//    _Automate without touching the dispatchers.
//
// Undo: a step restores what it changed: elements with their memos, parameters, user data, observers
// and locks, links (in their list positions), attributes, tool defaults. Locks and observers changed
// outside any step are left as they are by undo and redo; the teamwork owner is never undone. A step
// that changed no element (fields, memo, parameters, user data, lock), link or attribute leaves no step
// in the history, as the user's host does: the history and its redo steps stay as they were.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "HostApiElements.hpp"
#include "HostWorld.hpp"

namespace HostMemory {
struct Region;
}

namespace World {

// ---- stored forms -------------------------------------------------------------------------------
// A byte block that may be absent (a null handle) or present with any size (also 0).
struct Blob {
    bool present = false;
    std::vector<char> bytes;
    bool operator==(const Blob& o) const { return present == o.present && bytes == o.bytes; }
};

// Every memo part but the parameters, as exact handle contents.
struct MemoParts {
    Blob coords, pends, parcs, vertexIDs, edgeIDs, bezierDirs, meshPolyZ, meshLevelCoords, meshLevelEnds,
        gables, sectionSegments, sectionMainCoords, sectionDistCoords;
};

// One parameter in compact form (names and descriptions interned; values in the list's blob).
struct ParamHead {
    API_AddParID typeID = 0;
    Int16 index = 0;
    Int16 typeMod = 0;
    Int16 flags = 0;
    Int16 reserved16 = 0;
    Int32 reserved32 = 0;
    Int32 dim1 = 0;
    Int32 dim2 = 0;
    Int32 nameId = 0;       // interned 8-bit name
    Int32 descId = 0;       // interned UTF-16 description
    Int32 valueDescId = 0;  // interned UTF-16 value description
    Int32 unused0 = 0;      // (no padding: heads compare by their bytes)
    double real = 0.0;      // numeric single value
    UInt32 textOff = 0, textLen = 0;    // single text (UTF-16 units, in blob, no terminator)
    UInt32 arrayOff = 0, arrayLen = 0;  // array value bytes
    UInt32 descOff = 0, descLen = 0;    // array descriptions bytes
    bool hasArray = false;
    bool hasDesc = false;
    // Where the array value and descriptions lie: in the list's blob at arrayOff / descOff, or (kValueApart,
    // kDescApart) in the list's blocks at index arrayOff / descOff.
    Int16 apart = 0;
    Int32 unused2 = 0;

    bool operator==(const ParamHead& o) const;
};
static_assert(sizeof(ParamHead) == 80, "a parameter head has no padding");

// The heads of a parameter list. Lists whose heads are equal may share one copy (Share): the objects
// of one library part mostly differ in their values only, and a project holds many of them. Reading
// never copies; writing makes the heads the list's own first.
class ParamHeads {
public:
    ParamHeads() = default;
    ParamHeads(const ParamHeads& o) : shared_(o.shared_) { o.own_ = false; }
    ParamHeads(ParamHeads&& o) noexcept : shared_(std::move(o.shared_)), own_(o.own_) { o.own_ = false; }
    ParamHeads& operator=(const ParamHeads& o)
    {
        shared_ = o.shared_;
        own_ = false;
        o.own_ = false;
        return *this;
    }
    ParamHeads& operator=(ParamHeads&& o) noexcept
    {
        shared_ = std::move(o.shared_);
        own_ = o.own_;
        o.own_ = false;
        return *this;
    }

    size_t size() const { return shared_ ? shared_->size() : 0; }
    bool empty() const { return size() == 0; }
    const ParamHead& operator[](size_t i) const { return (*shared_)[i]; }
    const ParamHead& back() const { return shared_->back(); }
    std::vector<ParamHead>::const_iterator begin() const { return View().begin(); }
    std::vector<ParamHead>::const_iterator end() const { return View().end(); }

    ParamHead& operator[](size_t i) { return Own()[i]; }
    ParamHead& back() { return Own().back(); }
    void push_back(const ParamHead& head) { Own().push_back(head); }
    void reserve(size_t n) { Own().reserve(n); }
    ParamHeads& operator=(std::vector<ParamHead> heads);

    // The shared copy these heads are (null while they are the list's own, to be written): it never
    // changes, so a reader may keep what it derived from it while it holds the copy.
    std::shared_ptr<const std::vector<ParamHead>> SharedCopy() const { return own_ ? nullptr : shared_; }
    // The same without taking a share of it: for comparing it with a copy the reader holds.
    const std::vector<ParamHead>* SharedAddress() const { return own_ ? nullptr : shared_.get(); }

    // Takes the one copy of heads equal to these (or to `heads`) that lists already share, or makes
    // these that copy.
    void Share();
    void Share(const std::vector<ParamHead>& heads);

private:
    const std::vector<ParamHead>& View() const;
    std::vector<ParamHead>& Own();

    std::shared_ptr<std::vector<ParamHead>> shared_;
    // shared_ is this list's alone, not offered for sharing nor copied: writable in place.
    mutable bool own_ = false;
};

constexpr Int16 kValueApart = 1, kDescApart = 2;

// The bytes of a large array value (or its descriptions), held apart from a list's other values and never
// changed once made: the versions of a list that keep the value (a list and its next version, the undo
// history, the list a parameter-script run makes) hold one copy of it. From a mebibyte on it is a region of
// the host's shared memory, taken from the handle it came in without a copy and handed out again as a
// copy-on-write view.
class ValueBlock {
public:
    // A block of `size` bytes for the caller to fill (Fill) before it shares it; null when out of memory.
    static std::shared_ptr<ValueBlock> Make(size_t size);
    // The bytes of a large handle, taken without copying them where the host's shared memory allows (the
    // handle keeps its bytes); null when it does not (the caller copies).
    static std::shared_ptr<const ValueBlock> Take(GSHandle handle);
    ValueBlock(const ValueBlock&) = delete;
    ValueBlock& operator=(const ValueBlock&) = delete;
    ~ValueBlock();

    char* Fill() { return fill_; }
    const char* Data() const;  // null when out of memory
    size_t Size() const { return size_; }
    // A new handle with the bytes (copy-on-write where they are a region); null when out of memory.
    GSHandle ToHandle() const;
    bool SameRegion(const ValueBlock& other) const { return region_ != nullptr && region_ == other.region_; }

private:
    ValueBlock() = default;
    char* bytes_ = nullptr;  // heap bytes, or null for a region
    char* fill_ = nullptr;
    HostMemory::Region* region_ = nullptr;
    size_t size_ = 0;
};
using ValueBlockPtr = std::shared_ptr<const ValueBlock>;

// From this size on an array value or its descriptions lie in a block apart.
constexpr size_t kApartBytes = size_t(64) << 10;

// The values a list holds apart, by their places: most lists hold none, and then this is one null pointer
// (a project holds a list per element).
class ValueBlocks {
public:
    ValueBlocks() = default;
    ValueBlocks(const ValueBlocks& o) : list_(o.list_ ? std::make_unique<std::vector<ValueBlockPtr>>(*o.list_) : nullptr) {}
    ValueBlocks& operator=(const ValueBlocks& o)
    {
        if (this != &o) list_ = o.list_ ? std::make_unique<std::vector<ValueBlockPtr>>(*o.list_) : nullptr;
        return *this;
    }
    ValueBlocks(ValueBlocks&&) noexcept = default;
    ValueBlocks& operator=(ValueBlocks&&) noexcept = default;

    size_t size() const { return list_ ? list_->size() : 0; }
    const ValueBlockPtr& operator[](size_t i) const { return (*list_)[i]; }
    ValueBlockPtr& operator[](size_t i) { return (*list_)[i]; }
    void push_back(ValueBlockPtr block)
    {
        if (!list_) list_ = std::make_unique<std::vector<ValueBlockPtr>>();
        list_->push_back(std::move(block));
    }

private:
    std::unique_ptr<std::vector<ValueBlockPtr>> list_;
};

struct ParamList {
    ParamHeads heads;
    std::string blob;
    ValueBlocks blocks;  // the values held apart (ParamHead::apart)

    // The bytes of a parameter's array value / descriptions (the parameter one of this list's heads).
    const char* ArrayBytes(const ParamHead& p) const
    {
        return (p.apart & kValueApart) != 0 ? blocks[p.arrayOff]->Data() : blob.data() + p.arrayOff;
    }
    const char* DescBytes(const ParamHead& p) const
    {
        return (p.apart & kDescApart) != 0 ? blocks[p.descOff]->Data() : blob.data() + p.descOff;
    }
    // The block a parameter's array value / descriptions lie in; null when they lie in the blob.
    const ValueBlockPtr* ArrayBlock(const ParamHead& p) const { return (p.apart & kValueApart) != 0 ? &blocks[p.arrayOff] : nullptr; }
    const ValueBlockPtr* DescBlock(const ParamHead& p) const { return (p.apart & kDescApart) != 0 ? &blocks[p.descOff] : nullptr; }

    ParamList() = default;
    ParamList(const ParamList&) = default;
    ParamList(ParamList&&) = default;
    ParamList& operator=(const ParamList&) = default;
    ParamList& operator=(ParamList&&) = default;
    ~ParamList();  // a large value block is kept for the next large list (NewParamList)
};
using ParamListPtr = std::shared_ptr<const ParamList>;

const std::string& InternedName(Int32 id);
Int32 InternParamName(const std::string& name);
Int32 InternParamText(const std::u16string& text);
const std::u16string& InternedText(Int32 id);

// A new list whose value block has room for `bytes` without growing. A large block of a list that goes is
// kept for the next large list instead of going back to the heap: a surface rewritten again and again (its
// old list dropped from the history as the new one is written) then writes into memory the process
// already touched, where the heap, whose small allocations split any large free block, would hand out
// fresh pages for every rewrite.
std::shared_ptr<ParamList> NewParamList(size_t bytes);
// Forgets the kept blocks (a project closed).
void ReleaseKeptParamBlocks();
// Sets the array value (`desc` false) or the descriptions of `p`, one of the list's heads, to `len` bytes:
// appended to the blob, or from kApartBytes on in a block of their own (a block p already held is
// replaced). False when out of memory.
bool PutArrayBytes(ParamList& list, ParamHead& p, bool desc, const char* bytes, size_t len);
// The same with a block that other lists hold (no copy).
void PutArrayBlock(ParamList& list, ParamHead& p, bool desc, ValueBlockPtr block);

// Handle <-> compact conversions. FromHandle checks every record (sizes of array handles against
// their dimensions are not required to match; a handle that is not a whole number of records fails).
// A large array that holds the same bytes as `base` (the list the new one replaces) holds at the same
// record takes base's block instead of a copy of its own.
GSErrCode ParamsFromHandle(API_AddParType** handle, ParamListPtr* out, const ParamList* base = nullptr);
// Why the host cannot keep a list as it is (unknown type or modifier, an array value block that does
// not hold max(dim1, 1) x max(dim2, 1) cells); empty when it can. ParamsFromHandle refuses such lists.
std::string ParamListProblem(const ParamList& list);
API_AddParType** ParamsToHandle(const ParamList* list);  // nullptr for an empty or absent list, or out of memory
// Parameter access on a compact list (by exact, case-sensitive name); -1 when missing.
Int32 FindParam(const ParamList& list, const char* name);
double ParamReal(const ParamList& list, Int32 index);
std::u16string ParamText(const ParamList& list, Int32 index);

struct UserDataBlock {
    Int16 version = 0;
    UInt16 platformSign = 0;
    UInt32 flags = 0;
    Blob data;
};

struct DatabaseRef {
    API_DatabaseTypeID typeID = APIWind_FloorPlanID;
    API_Guid guid{};
    bool operator==(const DatabaseRef& o) const { return typeID == o.typeID && guid == o.guid; }
};

// The whole state of one element. Copies are cheap (shared, immutable memo parts).
struct ElementRecord {
    // First, beside the element's header: every read checks the database, most want only the header,
    // and closing an undo step compares headers and observers. The parameter list is there too, so that
    // reading it (the most frequent memo read) finds the database and the list in the record's first
    // cache line (the record pool places records on whole cache lines).
    DatabaseRef db;
    bool hasObserver = false;          // kept for the services layer (restored by undo, saved)
    bool carriedCategoryName = false;  // pasted from another project: next script run keeps the name
    Int32 observerFlags = 0;
    ParamListPtr params;  // null: no parameter list
    API_Element elem;
    std::shared_ptr<const MemoParts> memo;         // null: no polygon memo
    std::shared_ptr<const UserDataBlock> userData; // null: no block
    // The library part the project file named for the element when no loaded library has it: the
    // element stands without a part (index 0) and is saved with the reference it came with.
    std::string missingLibPart;

    // A project holds a record per element and the history more: records made with new come from large
    // blocks of memory, in huge pages where the system gives them (RecordPool.cpp).
    static void* operator new(std::size_t bytes);
    static void operator delete(void* record, std::size_t bytes) noexcept;
};

// ---- reading ------------------------------------------------------------------------------------
const ElementRecord* Find(const API_Guid& guid);  // live elements only
bool Exists(const API_Guid& guid);
// A copy of the element's current state (null when not live): the before-state for notifications.
std::shared_ptr<const ElementRecord> Snapshot(const API_Guid& guid);
// Hands a stored state out as the interface's records (handles allocated for the caller; memo mask as
// ACAPI_Element_GetMemo; any output may be null).
GSErrCode ExportRecord(const ElementRecord& record, API_Element* element, API_ElementMemo* memo, UInt64 memoMask,
                       API_ElementUserData* userData);
std::vector<API_Guid> ElementList(API_ElemTypeID typeID = 0);  // live, creation order, all databases
std::string LibPartUnId(const ElementRecord& record);          // "" for non library-part elements

// ---- model changes (all journaled into the open step; fail outside one) ------------------------------
// These are the operations behind the ACAPI_ calls and the user operations. They check existence,
// database, locks and the permission hook as the ACAPI_ call would (user operations: see HostWorld).
GSErrCode SetObserver(const API_Guid& guid, bool attached, Int32 flags);
GSErrCode SetUserDataBlock(const API_Guid& guid, std::shared_ptr<const UserDataBlock> block, bool checkLocks);
// Sets the teamwork owner member id of an element (0 = nobody). Not an undoable change: undo and redo
// keep the current owner.
GSErrCode SetElementOwner(const API_Guid& guid, Int16 userId);
// Replaces a record wholesale (used by the services layer to revert; journaled, no lock checks).
GSErrCode ReplaceRecord(const API_Guid& guid, const ElementRecord& record);

// ---- hooks --------------------------------------------------------------------------------------
enum class ChangeKind { Create, Change, Edit, Delete, UserData, Lock, Observer, Undo, Redo };
struct ModelChange {
    ChangeKind kind = ChangeKind::Change;
    API_Guid guid{};
    const API_EditPars* edit = nullptr;  // Edit: the transformation
    bool addOnOwn = false;
};
using ChangeHook = std::function<void(const ModelChange&)>;
void SetChangeHooks(ChangeHook before, ChangeHook after);

struct StepSummary {
    std::string name;
    std::vector<API_Guid> created;  // in creation order
    std::vector<API_Guid> changed;  // first-change order (not created, not deleted)
    std::vector<API_Guid> deleted;
};
void SetCommandEndHook(std::function<void(const StepSummary&)> hook);
// What the open step created so far, in creation order (empty when none is open).
std::vector<API_Guid> OpenStepCreated();
// How many entries the open step's journal holds (0 when none is open). It grows whenever the step makes
// an element, so an unchanged length means that no element was made in between.
std::size_t OpenStepJournalLength();
// What the last Undo/Redo changed (for the batch that follows).
const StepSummary& LastUndoRedoSummary();

// True inside an ACAPI_ call (also nested in a user operation): the add-on's own operation.
bool IsAddOnOperation();
struct AddOnCallScope {  // entry points of the programming interface hold one
    AddOnCallScope();
    ~AddOnCallScope();
};

// Host steps: a user operation and its notification batch as one undo step. Begin fails (false) when
// a step is already open. End(keep = false) rolls the step back and drops it. Links of elements the
// user deleted in the step stay readable until DropPendingLinks (End calls it too).
bool BeginHostStep(const std::string& name);
void EndHostStep(bool keep = true);
void DropPendingLinks();
bool StepOpen();

// While the notifications of an undo or redo are delivered the history stays as it is: no step is open,
// so the handlers' model changes are refused, and so is an undoable command of theirs.
void SetUndoRedoBatch(bool delivering);

using EditPermissionHook = std::function<GSErrCode(const API_Guid&)>;
void SetEditPermissionHook(EditPermissionHook hook);

// The removal hook is called whenever an element stops being there (deleted, its creation undone or
// rolled back, its deletion redone) with its guid, and once with null when the whole world is emptied.
// Lists of guids that must not keep elements that are gone (the selection) follow it instead of testing
// every guid they hold.
using RemovalHook = std::function<void(const API_Guid* guid)>;
void SetRemovalHook(RemovalHook hook);

// ---- four-character dispatchers ----------------------------------------------------------------
enum class Dispatcher { Goodies, Database, Environment, Automate };
using FourCCHandler = std::function<GSErrCode(void* par1, void* par2, void* par3, void* par4)>;
// Adds (or replaces) the handler of `code`; the other byte order of the code answers too.
void RegisterFourCC(Dispatcher dispatcher, UInt32 code, FourCCHandler handler);

// ---- misc --------------------------------------------------------------------------------------
// The injected failure for `call` if one is pending (0 otherwise); counts it down.
GSErrCode TakeInjectedFailure(const char* call, API_ElemTypeID elemType = 0);
// Reports a model change outside an undo step (strict: throws) and returns the refusal code.
GSErrCode RefuseOutsideStep(const char* call);
// Requires an open step for a model change; 0 when allowed.
GSErrCode RequireStep(const char* call);

}  // namespace World
