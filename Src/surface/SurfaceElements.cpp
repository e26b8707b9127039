/*
 * Reads surface elements, their links and parameters from the host, and writes parameter arrays
 * into memo blocks in memory; sending a changed memo back is left to the caller. While a ReadScope
 * is open, Read and LinksOf answer repeated guids from one shared state, which the closing of the
 * outermost scope empties. The array writers get a block, fill it and then hand it to the
 * parameter, in that order. Before a block is reused or released, the chain of ParamsBackup
 * objects is asked, so that Restore can put the earlier values back.
 */
#include "surface/SurfaceElements.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"

namespace SurfaceElements {

// The result is remembered per library index, including the -1 of a part that matches no subtype
// or cannot be read, so the host is asked once per index. The match covers only the first
// MainGuidLength characters of the part's own id.
int Kinds::OfIndex(Int32 libInd)
{
    if (libInd < 1) return -1;
    const auto found = known_.find(libInd);
    if (found != known_.end()) return found->second;
    int kind = -1;
    API_LibPart part;
    std::memset(static_cast<void*>(&part), 0, sizeof part);
    part.index = libInd;
    if (ACAPI_LibPart_Get(&part) == NoError) {
        for (int k = 0; k < Tervalon::SubTypeCount; ++k)
            if (part.ownUnID[0] != 0 && std::strncmp(part.ownUnID, Tervalon::subType[k], Tervalon::MainGuidLength) == 0) kind = k;
    }
    known_[libInd] = kind;
    return kind;
}

int Kinds::Of(const API_Element& element)
{
    return element.header.typeID == API_ObjectID ? OfIndex(element.object.libInd) : -1;
}

namespace {

// State shared by nested scopes. A number from `recorded` or `linked` is a position in the vector
// beside it, so each new guid inserted there must be followed by exactly one push_back, or later
// lookups return another element's data.
struct ScopeState {
    int depth = 0;
    unsigned generation = 0;
    GuidIndex recorded;  // numbers into `records`
    std::vector<Record> records;
    GuidIndex linked;  // numbers into `links`
    std::vector<std::vector<std::pair<API_Guid, GSFlags>>> links;
    std::vector<void (*)()> releases;
    Kinds kinds;
};
ScopeState scope;

// On failure the record comes back with `read` still unset. The object fields are filled for
// objects only, because the members of API_Element share their storage and would hold other data
// for another type.
Record ReadFromHost(const API_Guid& guid, Kinds& kinds)
{
    Record r;
    API_Element e;
    e.header.guid = guid;
    if (ACAPI_Element_Get(&e, APIElemMask_FromFloorplan) != NoError) return r;
    r.read = true;
    r.type = e.header.typeID;
    r.story = e.header.floorInd;
    r.layer = e.header.layer;
    if (r.type == API_ObjectID) {
        r.libInd = e.object.libInd;
        r.kind = kinds.OfIndex(r.libInd);
        r.pos = e.object.pos;
        r.level = e.object.level;
    }
    return r;
}

}  // namespace

Record Read(const API_Guid& guid)
{
    // Without a scope nothing is remembered, not even the kinds, so a change made between two
    // calls is seen.
    if (scope.depth == 0) {
        Kinds kinds;
        return ReadFromHost(guid, kinds);
    }
    const auto [number, added] = scope.recorded.Insert(guid);
    if (!added) return scope.records[static_cast<std::size_t>(number)];
    // A failed read is stored too: within this scope the element stays unread even if the host
    // could deliver it later. Likewise, an element edited after its first Read keeps its old
    // record until the outermost scope closes.
    scope.records.push_back(ReadFromHost(guid, scope.kinds));
    scope.records.back().number = number;
    return scope.records.back();
}

// After true the caller owns the memo's handles and must dispose of them; after false they are
// disposed of already. The memo is zeroed first so that disposing never meets uninitialised
// handles.
bool ReadWithParams(const API_Guid& guid, API_Element& element, API_ElementMemo& memo)
{
    element.header.guid = guid;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_Get(&element) == NoError && ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars) == NoError &&
        memo.params != nullptr)
        return true;
    ACAPI_DisposeElemMemoHdls(&memo);
    return false;
}

ReadScope::ReadScope()
{
    // Only the step from depth 0 to 1 raises the generation, so nested scopes share one number and
    // the next outermost scope gets a new one.
    if (scope.depth++ == 0) ++scope.generation;
}

ReadScope::~ReadScope()
{
    if (--scope.depth == 0) {
        // The registered functions run while the records and links still exist; the shared state
        // is emptied after them.
        for (void (*release)() : scope.releases) release();
        scope.releases.clear();
        scope.recorded = GuidIndex();
        scope.records = std::vector<Record>();
        ForgetLinks();
        scope.kinds = Kinds();
    }
}

bool ReadScope::Open() { return scope.depth > 0; }

unsigned ReadScope::Generation() { return scope.generation; }

// A function registered twice runs once. Outside a scope the call does nothing, as no close would
// follow to run it.
void ReadScope::ReleaseAtClose(void (*release)())
{
    if (scope.depth > 0 && std::find(scope.releases.begin(), scope.releases.end(), release) == scope.releases.end())
        scope.releases.push_back(release);
}

// A height is asked for once per story and then kept, so this object does not see a story moved
// afterwards.
double StoryHeights::Of(short story)
{
    const auto found = known_.find(story);
    if (found != known_.end()) return found->second;
    const double h = RARUrud::GetFloorHeight(story);
    known_[story] = h;
    return h;
}

// Within a scope the first answer stands, an empty or failed one included. Code that changes links
// while a scope is open must call ForgetLinks before it reads them again. A link whose flags
// cannot be read is left out.
std::vector<std::pair<API_Guid, GSFlags>> LinksOf(const API_Guid& from)
{
    if (scope.depth > 0) {
        const int number = scope.linked.Find(from);
        if (number >= 0) return scope.links[static_cast<std::size_t>(number)];
    }
    std::vector<std::pair<API_Guid, GSFlags>> links;
    GS::Array<API_Guid> targets;
    if (ACAPI_Element_GetLinks(from, &targets) == NoError) {
        links.reserve(targets.GetSize());
        for (const API_Guid& to : targets) {
            GSFlags flags = -1;
            if (ACAPI_Element_GetLinkFlags(from, to, &flags) == NoError) links.emplace_back(to, flags);
        }
    }
    if (scope.depth > 0 && scope.linked.Insert(from).second) scope.links.push_back(links);
    return links;
}

void ForgetLinks()
{
    // The index and the lists go together: a number left in one would point past the end of the
    // other.
    scope.linked = GuidIndex();
    scope.links = std::vector<std::vector<std::pair<API_Guid, GSFlags>>>();
}

double Number(API_AddParType** params, const char* name, double otherwise)
{
    const Int32 i = RARUrud::GetParamIndex(name, params);
    // The value is a union: for a string or an array its bytes are no real number, so the fallback
    // is returned.
    if (i < 0 || (*params)[i].typeMod == API_ParArray || (*params)[i].typeID == APIParT_CString) return otherwise;
    return (*params)[i].value.real;
}

void SetNumber(API_AddParType** params, const char* name, double value)
{
    const Int32 i = RARUrud::GetParamIndex(name, params);
    // Writing a real into an array parameter would overwrite its handle and lose the block.
    if (i >= 0 && (*params)[i].typeMod != API_ParArray && (*params)[i].typeID != APIParT_CString) (*params)[i].value.real = value;
}

API_AddParType* Array(API_AddParType** params, const char* name)
{
    const Int32 i = RARUrud::GetParamIndex(name, params);
    if (i < 0 || (*params)[i].typeMod != API_ParArray || (*params)[i].typeID == APIParT_CString) return nullptr;
    return &(*params)[i];
}

// Counts from the size of the block, not from dim1 and dim2, which may promise more than is there:
// 240 bytes give 30 values.
Int64 ValueCount(const API_AddParType& p)
{
    return p.value.array != nullptr ? BMGetHandleSize(p.value.array) / static_cast<Int64>(sizeof(double)) : 0;
}

namespace {

// A block for `cells` values of the array: its own when that has the size already (and no backup holds
// its values), else a new one.
GSHandle Block(const API_AddParType& p, std::size_t cells)
{
    GSSize bytes = 0;
    if (!RARUrud::HandleBytes(cells, sizeof(double), &bytes)) return nullptr;  // more than a handle holds
    // The size must match exactly because ValueCount derives the number of values from it: ten
    // values reuse an 80-byte block, twelve get a new one of 96. A block under a backup is not
    // reused, since the backup copied the handle and not the values.
    if (p.value.array != nullptr && BMGetHandleSize(p.value.array) == bytes && !ParamsBackup::Holds(p, p.value.array))
        return p.value.array;
    return BMAllocateHandle(bytes);
}

// The array takes the block (giving up the one it had, to a backup that holds its values or released).
void Keep(API_AddParType& p, GSHandle block)
{
    // A block filled in place is already the parameter's own; going on would release it and then
    // store the dead handle.
    if (block == p.value.array) return;
    if (p.value.array != nullptr && !ParamsBackup::TakeGivenUp(p, p.value.array)) BMKillHandle(&p.value.array);
    p.value.array = block;
}

}  // namespace

bool WriteRows(API_AddParType& p, const std::vector<double>& values, Int32 perRow)
{
    if (perRow < 1) return false;
    const std::size_t width = static_cast<std::size_t>(perRow);
    // The division drops an incomplete last row: ten values at three per row give three rows, and
    // the tenth is not written.
    return WriteRowsBy(p, values.size() / width, perRow, [&](std::size_t r, double* row) {
        std::memcpy(row, values.data() + r * width, width * sizeof(double));
    });
}

// Hands out the place to write `count` values before the parameter knows the block. The caller
// fills it and then calls KeepFlat, otherwise a newly allocated block belongs to no one. A null
// result leaves the parameter as it was.
double* FlatBlock(API_AddParType& p, std::size_t count, GSHandle* block)
{
    // No value still holds one row's worth of zeros, as every array of the host does.
    const std::size_t columns = static_cast<std::size_t>(p.dim2 > 0 ? p.dim2 : 1);
    *block = Block(p, count > 0 ? count : columns);
    if (*block == nullptr) return nullptr;
    double* values = reinterpret_cast<double*>(**block);
    if (count == 0) std::memset(values, 0, columns * sizeof(double));
    return values;
}

void KeepFlat(API_AddParType& p, GSHandle block, std::size_t count)
{
    Keep(p, block);
    // Twelve values in three columns give dim1 4. With no values dim1 is 0, although the block
    // holds one row of zeros.
    p.dim1 = static_cast<Int32>(count / static_cast<std::size_t>(p.dim2 > 0 ? p.dim2 : 1));
}

void WriteFlat(API_AddParType& p, const std::vector<double>& values)
{
    // As RARUrud::SetParamArray with the declared columns: the values in order, the rows they fill.
    GSHandle block = nullptr;
    double* target = FlatBlock(p, values.size(), &block);
    if (target == nullptr) return;
    if (!values.empty()) std::memcpy(target, values.data(), values.size() * sizeof(double));
    KeepFlat(p, block, values.size());
}

GSHandle ArrayBlock(const API_AddParType& p, std::size_t cells) { return Block(p, cells); }

void KeepBlock(API_AddParType& p, GSHandle block) { Keep(p, block); }

// False means there is no such array; true with no vertices means the array has no usable row.
// Skipped rows leave no gap, so a position in `vertices` need not be the row number.
bool RidgeVertices(API_AddParType** params, const API_Coord3D& offset, std::vector<API_Coord3D>& vertices)
{
    vertices.clear();
    const API_AddParType* rows = Array(params, "pCoordinates");
    if (rows == nullptr) return false;
    const Int32 columns = rows->dim2 > 0 ? rows->dim2 : 1;
    if (columns < 3) return true;
    // Rows the value block does not hold are not read.
    const Int64 held = ValueCount(*rows) / columns;
    // With dim1 10, three columns and a block of 24 values, held is 8 and eight rows are read.
    const Int32 n = static_cast<Int32>(std::min<Int64>(rows->dim1, held));
    for (Int32 r = 0; r < n; ++r) {
        const double x = RARUrud::GetDimReal(*rows, r, 0), y = RARUrud::GetDimReal(*rows, r, 1), z = RARUrud::GetDimReal(*rows, r, 2);
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || x > 7e25) continue;
        vertices.push_back(API_Coord3D{x + offset.x, y + offset.y, z + offset.z});
    }
    return true;
}

bool RidgeTouches(const API_Guid& ridge, const API_Coord& position, const SurfaceGeometry::PointIndex& points)
{
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    ACAPI_Element_GetMemo(ridge, &memo, APIMemoMask_AddPars);
    bool touches = false;
    if (const API_AddParType* rows = Array(memo.params, "pCoordinates"))
        for (Int32 r = 0; r < rows->dim1 && !touches; ++r)
            touches = points.Find(RARUrud::GetDimReal(*rows, r, 0) + position.x, RARUrud::GetDimReal(*rows, r, 1) + position.y) >= 0;
    ACAPI_DisposeElemMemoHdls(&memo);
    return touches;
}

TypVektor<API_Guid> ToList(const GS::Array<API_Guid>& guids)
{
    TypVektor<API_Guid> list;
    for (const API_Guid& g : guids) list.Append(g);
    return list;
}

void ContourSettings(const API_Guid& surface, API_AddParType** params, double& start, double& end, double& interval)
{
    TerrainSettings older;
    // Settings stored on the surface win as a whole: when they load, none of the three parameters
    // is read.
    if (!IsNullGuid(surface) && CDataStorage::LoadFromElement(surface, older, APIUserDataMask_FromFloorPlan)) {
        start = older.contourStart;
        end = older.contourEnd;
        interval = older.contourInterval;
        return;
    }
    start = Number(params, "pLevelStart", 0.0);
    end = Number(params, "pLevelEnd", 1000000.0);
    interval = Number(params, "pLevelDist", 1.0);
}

Geometry::CustomIrregularPolygon2D ElementPolygon(const API_Guid& element)
{
    Geometry::CustomIrregularPolygon2D polygon;
    API_Element e;
    e.header.guid = element;
    if (ACAPI_Element_Get(&e, APIElemMask_FromFloorplan) != NoError) return polygon;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(element, &memo, APIMemoMask_Polygon) == NoError && memo.coords != nullptr && memo.pends != nullptr) {
        // Whatever is not a slab is read as a fill, so callers must pass one of these two types.
        const API_Polygon& poly = e.header.typeID == API_SlabID ? e.slab.poly : e.hatch.poly;
        // The host leaves the first entry of coords and pends unused, hence the minus one: five
        // stored coordinates are four points. The arcs have no such entry.
        const Int32 coords = static_cast<Int32>(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.coords)) / sizeof(API_Coord)) - 1;
        const Int32 ends = static_cast<Int32>(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.pends)) / sizeof(Int32)) - 1;
        const Int32 arcs = memo.parcs != nullptr ? static_cast<Int32>(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.parcs)) / sizeof(API_PolyArc)) : 0;
        // Each count is limited to what its block holds, so Create is not told to read past the
        // end when the element header promises more.
        polygon.Create(*memo.coords, std::min(poly.nCoords, coords), arcs > 0 ? *memo.parcs : nullptr, std::min(poly.nArcs, arcs),
                       *memo.pends, std::min(poly.nSubPolys, ends), Geometry::PolyFlags_ElementPolygon);
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    return polygon;
}

bool IsFill(const API_Guid& element)
{
    if (IsNullGuid(element)) return false;
    API_Elem_Head header{};
    header.guid = element;
    return ACAPI_Element_GetHeader(&header, APIElemMask_FromFloorplan) == NoError && header.typeID == API_HatchID;
}

namespace {
// Head of the chain of live backups, innermost first; each reaches the next through outer_. Block
// and Keep find the backups through it without being passed one.
ParamsBackup* newestBackup = nullptr;
}

ParamsBackup::ParamsBackup(API_AddParType** params) : params_(params), outer_(newestBackup)
{
    if (params == nullptr) return;
    const std::size_t entries = static_cast<std::size_t>(BMGetHandleSize(reinterpret_cast<GSHandle>(params))) / sizeof(API_AddParType);
    // This copies the entries with their array handles, not the values behind them. The backup
    // therefore works only as long as the recorded blocks stay unchanged and alive, which Block
    // and Keep see to.
    records_.assign(*params, *params + entries);
    newestBackup = this;
}

ParamsBackup::~ParamsBackup()
{
    // Backups must end in the reverse order of their creation, as nested locals do. Stepping
    // outward first makes TakeGivenUp below search only the outer ones.
    if (newestBackup == this) newestBackup = outer_;
    // A block an outer backup holds the values of goes to it; the others are released.
    for (auto& [entry, block] : givenUp_)
        if (!(outer_ != nullptr && newestBackup == outer_ && TakeGivenUp((*params_)[entry], block))) BMKillHandle(&block);
}

std::ptrdiff_t ParamsBackup::EntryOf(const API_AddParType& p) const
{
    if (params_ == nullptr || records_.empty()) return -1;
    const std::ptrdiff_t entry = &p - *params_;
    return entry >= 0 && static_cast<std::size_t>(entry) < records_.size() ? entry : -1;
}

// Entry and handle must both match. Once a parameter has received a new block, that one is in no
// record and may be reused or released, until a further backup records it.
bool ParamsBackup::Holds(const API_AddParType& p, GSHandle block)
{
    if (block == nullptr) return false;
    for (const ParamsBackup* b = newestBackup; b != nullptr; b = b->outer_) {
        const std::ptrdiff_t entry = b->EntryOf(p);
        if (entry >= 0 && b->records_[static_cast<std::size_t>(entry)].value.array == block) return true;
    }
    return false;
}

// True means the backup now owns the block and the caller must not release it; false leaves it
// with the caller.
bool ParamsBackup::TakeGivenUp(const API_AddParType& p, GSHandle block)
{
    // The newest backup that holds the block's values keeps it (an outer one gets it back from there
    // when that one restores).
    for (ParamsBackup* b = newestBackup; b != nullptr; b = b->outer_) {
        const std::ptrdiff_t entry = b->EntryOf(p);
        if (entry >= 0 && b->records_[static_cast<std::size_t>(entry)].value.array == block) {
            b->givenUp_.emplace_back(static_cast<std::size_t>(entry), block);
            return true;
        }
    }
    return false;
}

void ParamsBackup::Restore()
{
    if (params_ == nullptr || records_.empty()) return;
    // The writers change values, never the list itself: entry by entry the records go back, an array
    // that was given a new block with the block it had (the new one goes).
    const std::size_t entries = std::min(records_.size(), static_cast<std::size_t>(BMGetHandleSize(reinterpret_cast<GSHandle>(params_))) /
                                                              sizeof(API_AddParType));
    std::vector<std::pair<std::size_t, GSHandle>> kept;
    for (auto& [entry, block] : givenUp_) {
        // An entry the list no longer has cannot take its block back, so the block stays with the
        // backup.
        if (entry >= entries) {
            kept.emplace_back(entry, block);
            continue;
        }
        API_AddParType& p = (*params_)[entry];
        // The block written since the backup is released only if no backup recorded it; one made
        // in between may still need it for its own Restore.
        if (p.value.array != nullptr && p.value.array != block && !Holds(p, p.value.array)) BMKillHandle(&p.value.array);
        p.value.array = block;
    }
    // Blocks that are back in the parameters must leave givenUp_, or the destructor would release
    // them while in use.
    givenUp_ = std::move(kept);
    // This comes last and brings back the plain values and dimensions too. The records stay, so
    // Restore can be called again after further writes.
    for (std::size_t i = 0; i < entries; ++i) (*params_)[i] = records_[i];
}

GS::UniString SurfaceName(const API_Guid& surface) { return GS::UniString("The terrain surface ") + APIGuidToString(surface); }

GS::UniString ErrorText(GSErrCode error)
{
    char text[16];
    // The unsigned cast shows a negative code by its bits, so -1 becomes 0xFFFFFFFF; ten
    // characters and the terminator fit in the buffer.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(error));
    return GS::UniString(text);
}

void ReportOnce(Tervalon& addon, const API_Guid& surface, LastingFault fault, const GS::UniString& line)
{
    // The pair of fault and surface is the key, so a second kind of fault on the same surface is
    // still reported. The set lives in the add-on and outlasts this call.
    if (addon.reportedSurfaceFaults.insert({static_cast<int>(fault), surface}).second) ACAPI_WriteReport(line, false);
}

// Spot levels are selected themselves; any other proposed element is represented by the lines
// linked to it as its geometry. The old selection is dropped even when nothing new can be
// selected.
void SelectProposed(const TypVektor<API_Guid>& proposed)
{
    ACAPI_Element_DeselectAll();
    GS::Array<API_Neig> selection;
    auto add = [&selection](const API_Guid& guid, API_ElemTypeID type) {
        API_Neig neig{};
        neig.neigID = RARUrud::ElemID_To_NeigID(type);
        neig.guid = guid;
        selection.Push(neig);
    };
    for (GS::UIndex i = 0; i < proposed.GetSize(); ++i) {
        const Record e = Read(proposed[i]);
        if (e.kind == Tervalon::SubTypeSpotLevel) {
            add(proposed[i], e.type);
            continue;
        }
        for (const API_Guid& line : GetLinkedElements(proposed[i], LinkLineGeometry)) {
            API_Elem_Head header{};
            header.guid = line;
            if (ACAPI_Element_GetHeader(&header, APIElemMask_FromFloorplan) == NoError) add(line, header.typeID);
        }
    }
    if (!selection.IsEmpty()) ACAPI_Element_Select(selection, true);
}

// A selected polyline or spline stands for the ridge-line objects it links to, so the result holds
// those objects and not the line. If two selected lines lead to the same ridge, it is taken once.
TypVektor<API_Guid> SelectedMembers()
{
    TypVektor<API_Guid> selected;
    // Each once, in the order first met: the index answers "met before" in constant time.
    const GS::Array<API_Neig> neigs = Tervalon::SelectedNeigs();
    GuidIndex met(neigs.GetSize());
    auto take = [&](const API_Guid& guid) {
        if (met.Add(guid)) selected.Append(guid);
    };
    for (const API_Neig& neig : neigs) {
        const API_ElemTypeID type = RARUrud::Neig_To_ElemID(neig.neigID);
        if (type == API_PolyLineID || type == API_SplineID) {
            GS::Array<API_Guid> targets;
            ACAPI_Element_GetLinks(neig.guid, &targets);
            for (const API_Guid& t : targets)
                if (Read(t).kind == Tervalon::SubTypeRidgeLine) take(t);
        } else if (type == API_ObjectID && Read(neig.guid).kind == Tervalon::SubTypeSpotLevel) {
            take(neig.guid);
        }
    }
    return selected;
}

}  // namespace SurfaceElements
