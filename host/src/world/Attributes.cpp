// Attributes (layers, pens, fills, materials), stories, the location offset, databases and windows,
// the four-character dispatchers, and the reset of the whole world.
#include <algorithm>
#include <cmath>

#include "WorldImpl.hpp"
#include "gs/MemoryInternal.hpp"

using namespace World;
using namespace World::Impl;

namespace {

// Keeps the attributes of the project in one vector per type, where an attribute's index is its
// position, and answers the four-character calls through a table of handlers. The ACAPI_Attribute
// calls check their arguments, then work on the state behind S(); the HostWorld functions change
// the same state for the emulator's own side. Each change of an attribute calls TouchAttr before
// it writes. Dispatch fills the handler table on its first call, then looks up the code and runs
// what it finds. ResetWorld empties the project and builds a new one, with one story and the
// default attributes.
const char* kLayer1Name = "Default Layer";

// Entry 0 of a filled vector is an unused placeholder, so three attributes make a vector of size
// 4. A deleted attribute leaves an empty pointer behind, which every loop or lookup has to expect.
std::vector<std::unique_ptr<AttrRecord>>& AttrVec(API_AttrTypeID type) { return S().attrs[type]; }

// Gives nullptr for an index below 1, past the end or of a deleted attribute alike. Callers that
// must tell these cases apart, such as ACAPI_Attribute_Get, look into the vector themselves.
AttrRecord* FindAttr(API_AttrTypeID type, API_AttributeIndex index)
{
    auto& v = AttrVec(type);
    if (index < 1 || static_cast<size_t>(index) >= v.size()) return nullptr;
    return v[static_cast<size_t>(index)].get();
}

// The length is bounded by the field, so a name that fills it without a closing zero is still read
// correctly.
std::string AttrName(const API_Attr_Head& h) { return std::string(h.name, strnlen(h.name, sizeof h.name)); }

// The attribute calls ask this before they reach AttrVec, so a type outside these five gets an
// error and no vector.
bool IsAttrType(API_AttrTypeID t)
{
    return t == API_PenID || t == API_LayerID || t == API_LinetypeID || t == API_FilltypeID || t == API_MaterialID;
}

// Appends a copy of the attribute and returns its index. Neither the name nor the type is checked
// here; callers do that first.
API_AttributeIndex AddAttr(const API_Attribute& a)
{
    auto& v = AttrVec(a.header.typeID);
    // The placeholder makes the first attribute number 1 and keeps 0 free for SearchAttr to mean
    // "not found".
    if (v.empty()) v.resize(1);
    API_AttributeIndex index = static_cast<API_AttributeIndex>(v.size());
    // Touched under the index it is about to get, while the vector does not hold the record yet.
    TouchAttr(a.header.typeID, index);
    auto rec = std::make_unique<AttrRecord>();
    rec->attr = a;
    rec->attr.header.index = index;
    // A guid that is already set is kept, which ResetAttributes needs for its fixed guids.
    // ACAPI_Attribute_Create clears the guid first to get a new one.
    if (IsNullGuid(rec->attr.header.guid)) rec->attr.header.guid = APINewGuid();
    v.push_back(std::move(rec));
    return index;
}

// Compares whole names byte by byte, so case matters. Deleted entries are skipped, the lowest
// matching index wins, and 0 means none.
API_AttributeIndex SearchAttr(API_AttrTypeID type, const std::string& name)
{
    auto& v = AttrVec(type);
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i] && AttrName(v[i]->attr.header) == name) return static_cast<API_AttributeIndex>(i);
    return 0;
}

// A name longer than the field is cut to one byte less than its size; the zero fill before the
// copy supplies the terminator.
void SetName(API_Attr_Head& h, const std::string& name)
{
    std::memset(h.name, 0, sizeof h.name);
    std::memcpy(h.name, name.data(), std::min(name.size(), sizeof h.name - 1));
}

// ---- database and window goodies -----------------------------------------------------------------

DatabaseRef DatabaseOfWindow(API_DatabaseTypeID type, const API_Guid& guid)
{
    DatabaseRef d;
    d.typeID = type;
    // For the floor plan the guid is dropped, so references to it are alike whatever the caller
    // left in that argument.
    d.guid = type == APIWind_FloorPlanID ? APINULLGuid : guid;
    return d;
}

// The handlers share this signature of four untyped pointers so that one table can hold them. Each
// casts the parameters it uses and must agree with the caller on their types.
GSErrCode GetOffset(void* par1, void*, void*, void*)
{
    auto* c = static_cast<API_Coord*>(par1);
    if (!c) return APIERR_BADPARS;
    *c = S().offset;
    return NoError;
}

GSErrCode GetCurrentDatabase(void* par1, void*, void*, void*)
{
    auto* d = static_cast<API_DatabaseInfo*>(par1);
    if (!d) return APIERR_BADPARS;
    // Cleared first, so the fields not set below read as zero and not as what the caller had in
    // them.
    std::memset(static_cast<void*>(d), 0, sizeof *d);
    d->typeID = S().curDb.typeID;
    d->databaseUnId = S().curDb.guid;
    return NoError;
}

// Section, elevation and interior elevation windows need the guid of a live cut plane. The other
// accepted types pass without a look at the guid, and unknown types are refused.
bool ValidDatabase(API_DatabaseTypeID type, const API_Guid& guid)
{
    switch (type) {
        case APIWind_FloorPlanID: return true;
        case APIWind_SectionID:
        case APIWind_ElevationID:
        case APIWind_InteriorElevationID: {
            const ElementRecord* r = Live(guid);
            return r && r->elem.header.typeID == API_CutPlaneID;
        }
        case APIWind_3DModelID:
        case APIWind_DetailID:
        case APIWind_LayoutID: return true;
        default: return false;
    }
}

// Switches the database only; the current window stays. The check comes before the assignment, so
// a refused switch leaves the old database current.
GSErrCode ChangeCurrentDatabase(void* par1, void*, void*, void*)
{
    auto* d = static_cast<const API_DatabaseInfo*>(par1);
    if (!d) return APIERR_BADPARS;
    if (!ValidDatabase(d->typeID, d->databaseUnId)) return APIERR_BADDATABASE;
    S().curDb = DatabaseOfWindow(d->typeID, d->databaseUnId);
    return NoError;
}

GSErrCode GetCurrentWindow(void* par1, void*, void*, void*)
{
    auto* w = static_cast<API_WindowInfo*>(par1);
    if (!w) return APIERR_BADPARS;
    *w = S().curWin;
    return NoError;
}

// Unlike ChangeCurrentDatabase this moves both: the window is stored as given and the current
// database follows it, so calls after it work on what the window shows.
GSErrCode ChangeWindow(void* par1, void*, void*, void*)
{
    auto* w = static_cast<const API_WindowInfo*>(par1);
    if (!w) return APIERR_BADPARS;
    if (!ValidDatabase(w->typeID, w->databaseUnId)) return APIERR_BADDATABASE;
    S().curWin = *w;
    S().curDb = DatabaseOfWindow(w->typeID, w->databaseUnId);
    return NoError;
}

// Takes only the guid from the head in par1; type and geometry come from the stored record. par2
// receives the box.
GSErrCode CalcBounds(void* par1, void* par2, void*, void*)
{
    auto* head = static_cast<const API_Elem_Head*>(par1);
    auto* box = static_cast<API_Box3D*>(par2);
    if (!head || !box) return APIERR_BADPARS;
    const ElementRecord* r = nullptr;
    if (GSErrCode err = CheckReadable(head->guid, 0, &r)) return err;
    const API_Element& e = r->elem;
    // Element levels are relative to their story, so the story's level is added to every z. A slab
    // at -0.2 on a story at 3.0 gives 2.8.
    double story = HostWorld::GetStoryLevel(e.header.floorInd);
    switch (e.header.typeID) {
        case API_ObjectID:
        case API_LampID: {
            // the rotated A x B footprint at the position, one unit high above the level
            double c = std::cos(e.object.angle), s = std::sin(e.object.angle);
            // Corners in the object's own axes, turned and shifted in the loop. With xRatio 2,
            // yRatio 1 and a quarter turn they land at (0,0), (0,2), (-1,2) and (-1,0) from the
            // position, so x spans -1 to 0 and y spans 0 to 2.
            double xs[4] = {0, e.object.xRatio, e.object.xRatio, 0}, ys[4] = {0, 0, e.object.yRatio, e.object.yRatio};
            // Start values far outside the coordinates in use, so the first corner replaces all
            // four.
            box->xMin = box->yMin = 1e300;
            box->xMax = box->yMax = -1e300;
            for (int i = 0; i < 4; ++i) {
                double x = e.object.pos.x + xs[i] * c - ys[i] * s, y = e.object.pos.y + xs[i] * s + ys[i] * c;
                box->xMin = std::min(box->xMin, x);
                box->xMax = std::max(box->xMax, x);
                box->yMin = std::min(box->yMin, y);
                box->yMax = std::max(box->yMax, y);
            }
            box->zMin = story + e.object.level;
            box->zMax = box->zMin + 1.0;
            return NoError;
        }
        case API_HatchID:
        case API_SlabID:
        case API_MeshID: {
            // The outline of these types is kept in the memo, not in the element, so without
            // coordinates there is nothing to measure.
            if (!r->memo || !r->memo->coords.present) return APIERR_GENERAL;
            const Blob& b = r->memo->coords;
            size_t n = b.bytes.size() / sizeof(API_Coord);
            // Entry 0 is no vertex, so at least two entries are needed for one real point.
            if (n < 2) return APIERR_GENERAL;
            box->xMin = box->yMin = 1e300;
            box->xMax = box->yMax = -1e300;
            // Starts at 1, because entry 0 would otherwise stretch the box towards a point that is
            // not part of the outline.
            for (size_t i = 1; i < n; ++i) {
                API_Coord c;
                // The coordinates are kept as raw bytes, so each one is copied out and not read
                // through a cast pointer.
                std::memcpy(&c, b.bytes.data() + i * sizeof c, sizeof c);
                box->xMin = std::min(box->xMin, c.x);
                box->xMax = std::max(box->xMax, c.x);
                box->yMin = std::min(box->yMin, c.y);
                box->yMax = std::max(box->yMax, c.y);
            }
            // A hatch has no level of its own and lies on its story. The box of all three types is
            // flat, with zMin equal to zMax.
            double level = e.header.typeID == API_MeshID ? e.mesh.level : e.header.typeID == API_SlabID ? e.slab.level : 0.0;
            box->zMin = box->zMax = story + level;
            return NoError;
        }
        default: return APIERR_GENERAL;  // 2D drawing elements have no 3D model
    }
}

// Fills the info and allocates a handle with one entry per story. The handle is not kept here, so
// releasing it is up to the caller.
GSErrCode GetStorySettings(void* par1, void*, void*, void*)
{
    auto* info = static_cast<API_StoryInfo*>(par1);
    if (!info) return APIERR_BADPARS;
    std::memset(static_cast<void*>(info), 0, sizeof *info);
    const State& s = S();
    info->firstStory = s.firstStory;
    // With the first story at -1 and three stories, the last one is -1 + 3 - 1 = 1.
    info->lastStory = static_cast<Int16>(s.firstStory + static_cast<Int16>(s.stories.size()) - 1);
    info->actStory = s.actStory;
    info->skipNullFloor = s.numberFromOne;
    GSHandle h = BMAllocateHandle(static_cast<GSSize>(s.stories.size() * sizeof(API_StoryType)));
    // A null handle counts as out of memory only when there are stories to store.
    if (!h && !s.stories.empty()) return APIERR_MEMFULL;
    auto** stories = reinterpret_cast<API_StoryType**>(h);
    for (size_t i = 0; i < s.stories.size(); ++i) {
        API_StoryType& st = (*stories)[i];
        // Stories are held without their index; it follows from the position, counted from
        // firstStory.
        st.index = static_cast<Int16>(s.firstStory + static_cast<Int16>(i));
        st.level = s.stories[i].level;
        std::copy_n(s.stories[i].name.data(), std::min<size_t>(s.stories[i].name.size(), 255), st.uName);
    }
    info->data = stories;
    return NoError;
}

// The dispatcher belongs to the key along with the code, so the same code may mean different
// things in two dispatchers.
struct BuiltinFourCC {
    Dispatcher d;
    UInt32 code;
    GSErrCode (*fn)(void*, void*, void*, void*);
};

// A row here is enough to have a call answered, as EnsureBuiltins goes through the whole table.
const BuiltinFourCC kBuiltins[] = {
    {Dispatcher::Database, APIDb_GetOffsetID, GetOffset},
    {Dispatcher::Database, APIDb_GetCurrentDatabaseID, GetCurrentDatabase},
    {Dispatcher::Database, APIDb_ChangeCurrentDatabaseID, ChangeCurrentDatabase},
    {Dispatcher::Database, APIDb_GetCurrentWindowID, GetCurrentWindow},
    {Dispatcher::Database, APIDb_CalcBoundsID, CalcBounds},
    {Dispatcher::Environment, APIEnv_GetStorySettingsID, GetStorySettings},
    {Dispatcher::Automate, APIDo_ChangeWindowID, ChangeWindow},
};

// Adds the built-in handlers behind those already registered: a handler that somebody registered
// before the first call keeps its code. The flag makes this happen once per process, so it is not
// repeated after a project reset.
void EnsureBuiltins()
{
    static bool done = false;
    if (done) return;
    done = true;
    auto& table = S().fourcc;
    for (const BuiltinFourCC& b : kBuiltins)
        if (!table.count({static_cast<int>(b.d), b.code})) RegisterFourCC(b.d, b.code, b.fn);
    // the parameter goodies (registered only where nobody registered a handler of the same code)
    FourCCTable mine;
    // The real table is set aside, so RegisterLibraryGoodies fills an empty one and cannot replace
    // an entry made earlier. After the second swap `mine` holds the library handlers, and only
    // those with a free code are taken over.
    std::swap(mine, table);
    RegisterLibraryGoodies();
    std::swap(mine, table);
    for (auto& [key, fn] : mine)
        if (!table.count(key)) table[key] = fn;
}

// Common path of the four dispatchers: look up the handler, log the call, apply an injected
// failure, then run the handler and return its answer.
GSErrCode Dispatch(Dispatcher d, const char* what, UInt32 code, void* p1, void* p2, void* p3, void* p4)
{
    AddOnCallScope scope;
    EnsureBuiltins();
    auto& table = S().fourcc;
    auto it = table.find({static_cast<int>(d), code});
    // Second try with the bytes reversed, for callers that wrote the code in the other byte order:
    // 0x61626364 is then also found under 0x64636261.
    if (it == table.end()) it = table.find({static_cast<int>(d), __builtin_bswap32(code)});
    if (it == table.end()) {
        // Logged before the violation is raised, so the log shows which call it belongs to.
        if (HostEmu::IsCallLogging()) TraceCall(std::string(what) + " " + FourCCText(code));
        HostEmu::Violation(std::string(what) + ": unknown code " + FourCCText(code));
        return APIERR_BADPARS;
    }
    // The call's name only for the call log and injected failures.
    if (HostEmu::IsCallLogging() || !S().injections.empty()) {
        // Uses the code of the table entry, not the one passed in, so a call with reversed bytes
        // is logged under the same name and matches the same injected failure.
        const std::string call = std::string(what) + " " + FourCCText(it->first.second);
        TraceCall(call);
        // An injected failure returns before the handler runs, so the call changes nothing.
        if (GSErrCode err = TakeInjectedFailure(call.c_str())) return err;
    }
    return it->second(p1, p2, p3, p4);
}

}  // namespace

GSErrCode ACAPI_Goodies(API_GoodiesID code, void* par1, void* par2, void* par3, void* par4)
{
    // Only the goodies pass a fourth parameter on; the other three dispatchers hand their handlers
    // nullptr for it.
    return Dispatch(Dispatcher::Goodies, "ACAPI_Goodies", code, par1, par2, par3, par4);
}
GSErrCode ACAPI_Database(API_DatabaseID code, void* par1, void* par2, void* par3)
{
    return Dispatch(Dispatcher::Database, "ACAPI_Database", code, par1, par2, par3, nullptr);
}
GSErrCode ACAPI_Environment(API_EnvironmentID code, void* par1, void* par2, void* par3)
{
    return Dispatch(Dispatcher::Environment, "ACAPI_Environment", code, par1, par2, par3, nullptr);
}
GSErrCode ACAPI_Automate(API_AutomateID code, void* par1, void* par2, void* par3)
{
    return Dispatch(Dispatcher::Automate, "ACAPI_Automate", code, par1, par2, par3, nullptr);
}

// ---- attributes ---------------------------------------------------------------------------------

GSErrCode ACAPI_Attribute_Get(API_Attribute* attribute)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Attribute_Get");
    if (!attribute) return APIERR_BADPARS;
    API_AttrTypeID type = attribute->header.typeID;
    API_AttributeIndex index = attribute->header.index;
    if (!IsAttrType(type)) return APIERR_BADID;
    auto& v = AttrVec(type);
    // An index never given out and one whose attribute was deleted get different errors. With
    // three attributes, index 4 is APIERR_BADINDEX, while index 2 after its deletion is
    // APIERR_DELETED.
    if (index < 1 || static_cast<size_t>(index) >= v.size()) return APIERR_BADINDEX;
    if (!v[static_cast<size_t>(index)]) return APIERR_DELETED;
    *attribute = v[static_cast<size_t>(index)]->attr;
    return NoError;
}

// The result is the highest index, not the number of live attributes: three created and one
// deleted still give 3. A caller that loops from 1 to the count must expect APIERR_DELETED in
// between.
GSErrCode ACAPI_Attribute_GetNum(API_AttrTypeID typeID, API_AttributeIndex* count)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Attribute_GetNum");
    if (!count || !IsAttrType(typeID)) return APIERR_BADPARS;
    auto& v = AttrVec(typeID);
    *count = v.empty() ? 0 : static_cast<API_AttributeIndex>(v.size() - 1);
    return NoError;
}

GSErrCode ACAPI_Attribute_Create(API_Attribute* attribute, void*)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Attribute_Create");
    if (!attribute || !IsAttrType(attribute->header.typeID)) return APIERR_BADPARS;
    // Asked before anything is changed, so a refusal leaves the attributes as they were.
    if (GSErrCode err = RequireStep("ACAPI_Attribute_Create")) return err;
    std::string name = AttrName(attribute->header);
    if (name.empty() || !GS::IsValidUtf8(name)) return APIERR_BADNAME;
    if (SearchAttr(attribute->header.typeID, name) != 0) return APIERR_ATTREXIST;
    // An attribute read with ACAPI_Attribute_Get and created again under a new name still carries
    // the old guid. Clearing it makes AddAttr give a new one.
    attribute->header.guid = APINULLGuid;
    attribute->header.index = AddAttr(*attribute);
    // AddAttr worked on a copy, so the new guid has to be read back for the caller.
    attribute->header.guid = FindAttr(attribute->header.typeID, attribute->header.index)->attr.header.guid;
    return NoError;
}

// Replaces the whole attribute at its index with the caller's, except for the guid.
GSErrCode ACAPI_Attribute_Modify(API_Attribute* attribute, void*)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Attribute_Modify");
    if (!attribute || !IsAttrType(attribute->header.typeID)) return APIERR_BADPARS;
    if (GSErrCode err = RequireStep("ACAPI_Attribute_Modify")) return err;
    API_AttrTypeID type = attribute->header.typeID;
    API_AttributeIndex index = attribute->header.index;
    auto& v = AttrVec(type);
    if (index < 1 || static_cast<size_t>(index) >= v.size()) return APIERR_BADINDEX;
    if (!v[static_cast<size_t>(index)]) return APIERR_DELETED;
    std::string name = AttrName(attribute->header);
    if (name.empty() || !GS::IsValidUtf8(name)) return APIERR_BADNAME;
    API_AttributeIndex other = SearchAttr(type, name);
    // Finding the name at the attribute's own index is fine, since it only means that the name was
    // not changed. Any other index is a duplicate.
    if (other != 0 && other != index) return APIERR_ATTREXIST;
    TouchAttr(type, index);
    // The guid stays with the index: it is saved before the overwrite and put back, whatever the
    // caller's header holds.
    API_Guid guid = v[static_cast<size_t>(index)]->attr.header.guid;
    v[static_cast<size_t>(index)]->attr = *attribute;
    v[static_cast<size_t>(index)]->attr.header.guid = guid;
    return NoError;
}

// Looks up by type and name and writes only the index; the other header fields stay as the caller
// set them.
GSErrCode ACAPI_Attribute_Search(API_Attr_Head* header)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Attribute_Search");
    if (!header || !IsAttrType(header->typeID)) return APIERR_BADPARS;
    API_AttributeIndex index = SearchAttr(header->typeID, AttrName(*header));
    if (index == 0) return APIERR_BADNAME;
    header->index = index;
    return NoError;
}

GSErrCode ACAPI_Attribute_Delete(const API_Attr_Head& header)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Attribute_Delete");
    if (!IsAttrType(header.typeID)) return APIERR_BADPARS;
    if (GSErrCode err = RequireStep("ACAPI_Attribute_Delete")) return err;
    // An index out of range and an attribute already deleted get the same answer here, unlike in
    // ACAPI_Attribute_Get.
    if (!FindAttr(header.typeID, header.index)) return APIERR_DELETED;
    // Layer 1 has to stay, as UserPaste puts elements there when their own layer does not exist.
    if (header.typeID == API_LayerID && header.index == 1) return APIERR_REFUSEDCMD;
    // Elements stand on their layer: the project would not open again with them on a missing one.
    if (header.typeID == API_LayerID && ElementsOnLayer(header.index) > 0) return APIERR_REFUSEDCMD;
    TouchAttr(header.typeID, header.index);
    // The pointer is emptied but the entry stays. Erasing it would shift the later indexes, and
    // elements refer to their layer by index.
    AttrVec(header.typeID)[static_cast<size_t>(header.index)].reset();
    return NoError;
}

// ---- reset --------------------------------------------------------------------------------------

namespace World::Impl {

// Gives layers, pens, fills and materials one attribute each, at index 1 because the vectors were
// just cleared. The guids are fixed, so these attributes have the same identity after every reset.
void ResetAttributes()
{
    S().attrs.clear();
    API_Attribute layer;
    layer.header.typeID = API_LayerID;
    SetName(layer.header, kLayer1Name);
    layer.header.guid = GuidFromText("{00000000-0000-0000-0000-000000000001}");
    AddAttr(layer);
    API_Attribute pen;
    pen.header.typeID = API_PenID;
    SetName(pen.header, "Pen 1");
    pen.header.guid = GuidFromText("{00000000-0000-0000-0000-000000000002}");
    pen.pen.width = 0.00025;
    AddAttr(pen);
    API_Attribute fill;
    fill.header.typeID = API_FilltypeID;
    SetName(fill.header, "Solid");
    fill.header.guid = GuidFromText("{00000000-0000-0000-0000-000000000003}");
    AddAttr(fill);
    API_Attribute mat;
    mat.header.typeID = API_MaterialID;
    SetName(mat.header, "Generic");
    mat.header.guid = GuidFromText("{00000000-0000-0000-0000-000000000004}");
    mat.material.surfaceRGB = API_RGBColor{0.8, 0.8, 0.8};
    mat.material.ambientPc = 100;
    mat.material.diffusePc = 100;
    AddAttr(mat);
}

// Order matters here: the elements and their lists go first, then the memory kept for them, and
// only then are the defaults of the new project built.
void ResetWorld()
{
    State& s = S();
    s.slots.clear();
    NoteRemoved(nullptr);
    s.journaledIn.clear();
    s.guids.Clear();
    s.linkLists.clear();
    s.freeLinkLists.clear();
    s.in.Clear();
    s.inLists.clear();
    s.freeInLists.clear();
    s.linkCount = 0;
    s.pendingLinkDrops.clear();
    s.models.clear();
    s.model3D.reset();
    s.open.reset();
    s.history.clear();
    s.undoPos = 0;
    s.lastUndoRedo = StepSummary{};
    s.editing = Editing{};
    ReleaseKeptParamBlocks();  // after the lists of the project went (they keep their blocks first)
    HostMemory::ReleaseKeptBlocks();
    // By now the open step and the history are gone, so the TouchAttr calls made while adding the
    // attributes meet no step of the old project.
    ResetAttributes();
    s.firstStory = 0;
    // There is at least one story at any time. Here it has index 0, which matches firstStory and
    // actStory.
    s.stories.assign(1, StoryRec{0.0, u"Ground Floor"});
    s.actStory = 0;
    s.numberFromOne = false;
    s.offset = API_Coord{};
    s.curDb = DatabaseRef{};
    s.curWin = API_WindowInfo{};
    s.curWin.typeID = APIWind_FloorPlanID;
    ResetDefaults();
}

}  // namespace World::Impl

// ---- emulator control -----------------------------------------------------------------------------

namespace HostWorld {

void ResetProject() { ResetWorld(); }

// Returns 0, which is no valid index, when the name is empty or taken. It asks for no open step,
// in contrast to ACAPI_Attribute_Create.
API_AttributeIndex CreateLayer(const std::string& name, Int32 flags)
{
    if (name.empty() || SearchAttr(API_LayerID, name) != 0) return 0;
    API_Attribute a;
    a.header.typeID = API_LayerID;
    a.header.flags = flags;
    SetName(a.header, name);
    return AddAttr(a);
}

// Replaces all flags of the layer. To change one bit, read the others with GetLayerFlags first.
bool SetLayerFlags(API_AttributeIndex layer, Int32 flags)
{
    AttrRecord* r = FindAttr(API_LayerID, layer);
    if (!r) return false;
    TouchAttr(API_LayerID, layer);
    r->attr.header.flags = flags;
    return true;
}

Int32 GetLayerFlags(API_AttributeIndex layer) { return LayerFlags(layer); }

bool DeleteLayer(API_AttributeIndex layer)
{
    // The same refusals as in ACAPI_Attribute_Delete, folded into one false: layer 1, an unknown
    // layer, and a layer that still has elements.
    if (layer == 1 || !FindAttr(API_LayerID, layer) || ElementsOnLayer(layer) > 0) return false;
    TouchAttr(API_LayerID, layer);
    AttrVec(API_LayerID)[static_cast<size_t>(layer)].reset();
    return true;
}

API_AttributeIndex CreatePen(const API_RGBColor& rgb)
{
    API_Attribute a;
    a.header.typeID = API_PenID;
    // The size before adding is the index the pen will get, so the first pen created after a reset
    // is "Pen 2".
    SetName(a.header, "Pen " + std::to_string(AttrVec(API_PenID).size()));
    a.pen.rgb = rgb;
    return AddAttr(a);
}

// The stories are taken in ascending order, and `first` is the index of the first entry.
void SetStories(Int16 first, const std::vector<Story>& stories, Int16 active, bool numberFromOne)
{
    State& s = S();
    s.firstStory = first;
    s.stories.clear();
    for (const Story& st : stories) s.stories.push_back(StoryRec{st.level, Utf16(st.name)});
    // An empty list would put the last story below the first, and the clamp in SetActiveStory
    // needs a valid range.
    if (s.stories.empty()) s.stories.push_back(StoryRec{0.0, u"Ground Floor"});
    s.numberFromOne = numberFromOne;
    // Comes last because the clamp reads the new first story and the new number of stories.
    SetActiveStory(active);
}

// An index outside the stories is moved to the nearest one. With stories -1 to 1, asking for 5
// activates 1.
void SetActiveStory(Int16 index)
{
    State& s = S();
    Int16 last = static_cast<Int16>(s.firstStory + static_cast<Int16>(s.stories.size()) - 1);
    s.actStory = std::clamp(index, s.firstStory, last);
}

// With the first story at -1, index 0 reads entry 1. An index without a story gives level 0.0, so
// CalcBounds then measures from zero.
double GetStoryLevel(Int16 index)
{
    const State& s = S();
    Int32 i = index - s.firstStory;
    if (i < 0 || static_cast<size_t>(i) >= s.stories.size()) return 0.0;
    return s.stories[static_cast<size_t>(i)].level;
}

void SetLocationOffset(double x, double y) { S().offset = API_Coord{x, y}; }

// Sets window and database together, as ChangeWindow does, but takes type and cut plane without
// the check of ValidDatabase.
void SetCurrentWindow(API_DatabaseTypeID type, const API_Guid& cutPlane)
{
    S().curWin.typeID = type;
    S().curWin.index = 0;
    S().curWin.databaseUnId = type == APIWind_FloorPlanID ? APINULLGuid : cutPlane;
    S().curDb = DatabaseOfWindow(type, cutPlane);
}

// Leaves the window alone, so afterwards the database may differ from the one the window shows.
void SetCurrentDatabase(API_DatabaseTypeID type, const API_Guid& cutPlane) { S().curDb = DatabaseOfWindow(type, cutPlane); }
API_DatabaseTypeID CurrentDatabaseType() { return S().curDb.typeID; }
API_DatabaseTypeID CurrentWindowType() { return S().curWin.typeID; }

// The output is cleared before the lookup, so it is zeroed even when the answer is APIERR_BADID or
// APIERR_NOUSERDATA.
GSErrCode GetToolDefaultUserData(API_ElemTypeID typeID, API_ElementUserData* userData)
{
    if (!userData) return APIERR_BADPARS;
    std::memset(static_cast<void*>(userData), 0, sizeof *userData);
    auto it = S().defaults.find(typeID);
    if (it == S().defaults.end()) return APIERR_BADID;
    if (!it->second.userData) return APIERR_NOUSERDATA;
    return ExportRecord(it->second, nullptr, nullptr, 0, userData);
}

// A null userData removes the data of the tool default; otherwise a new block replaces the old
// one.
GSErrCode SetToolDefaultUserData(API_ElemTypeID typeID, const API_ElementUserData* userData)
{
    auto it = S().defaults.find(typeID);
    if (it == S().defaults.end()) return APIERR_BADID;
    TouchDefault(typeID);
    if (!userData) {
        it->second.userData = nullptr;
        return NoError;
    }
    // A new block is built and the old one is not edited, so anything that still shares the old
    // block keeps its content.
    auto block = std::make_shared<UserDataBlock>();
    block->version = userData->dataVersion;
    block->platformSign = userData->platformSign;
    block->flags = userData->flags;
    if (userData->dataHdl) {
        // A dead handle is refused before the new block is assigned, so the default keeps its
        // former data.
        if (!BMIsHandleLive(userData->dataHdl)) return APIERR_BADPARS;
        block->data.present = true;
        // The bytes are copied, so the handle stays the caller's.
        block->data.bytes.assign(*userData->dataHdl, *userData->dataHdl + BMGetHandleSize(userData->dataHdl));
    }
    it->second.userData = block;
    return NoError;
}

}  // namespace HostWorld
