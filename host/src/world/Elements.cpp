// Element calls of the programming interface: get, memo, create, change, delete, edit, lock, lists,
// defaults, links and user data.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "WorldImpl.hpp"

using namespace World;
using namespace World::Impl;

namespace World::Impl {

// Returns the layer's header flags, or -1 when the index is below 1, past the end of the table or
// on an empty entry. Test for a negative result before testing bits: -1 has all of them set.
Int32 LayerFlags(API_AttributeIndex layer)
{
    auto it = S().attrs.find(API_LayerID);
    if (it == S().attrs.end() || layer < 1 || static_cast<size_t>(layer) >= it->second.size() || !it->second[layer])
        return -1;
    return it->second[layer]->attr.header.flags;
}

// The strict layer test used when an add-on creates an element: the layer must exist and be
// neither hidden nor locked, and each failure has its own error code.
GSErrCode CheckLayerUsable(API_AttributeIndex layer)
{
    if (layer == 0) return APIERR_BADPARS;  // an unfilled default
    Int32 flags = LayerFlags(layer);
    // Must precede the bit test, otherwise the -1 of an unknown layer would match both flags and
    // be reported as a locked layer.
    if (flags < 0) return APIERR_BADINDEX;
    if (flags & (APILay_Hidden | APILay_Locked)) return APIERR_LAYERLOCKED;
    return NoError;
}

// Counts live elements in all databases, not just the current one, by walking the whole slot
// table; empty slots are passed over.
Int32 ElementsOnLayer(API_AttributeIndex layer)
{
    Int32 n = 0;
    for (const auto& slot : S().slots)
        if (slot && slot->elem.header.layer == layer) ++n;
    return n;
}

// Story indices start at firstStory, which may be negative. With firstStory -1 and four stories,
// index -1 gives 0 and 2 gives 3, both accepted, while 3 gives 4 and is refused.
bool IsProjectStory(Int16 index)
{
    const Int32 i = index - S().firstStory;
    return i >= 0 && static_cast<size_t>(i) < S().stories.size();
}

// With the floor plan bit set, the element must belong to the floor plan, whichever database is
// current. Without it, the element must belong to the current database. `out` is optional and is
// written only on success.
GSErrCode CheckReadable(const API_Guid& guid, UInt32 mask, const ElementRecord** out)
{
    const ElementRecord* r = Live(guid);
    if (r == nullptr) return APIERR_DELETED;
    if (mask & APIElemMask_FromFloorplan) {
        if (r->db.typeID != APIWind_FloorPlanID) return APIERR_BADDATABASE;
    } else if (!(r->db == S().curDb)) {
        return APIERR_BADDATABASE;
    }
    if (out) *out = r;
    return NoError;
}

// Runs its tests in a fixed order, which decides the error a caller sees: readable in the current
// database, permission, element lock, then layer. The last two can be switched off separately.
GSErrCode CheckChangeable(const API_Guid& guid, ElementRecord** out, bool checkElementLock, bool checkLayer)
{
    const ElementRecord* r = nullptr;
    if (GSErrCode err = CheckReadable(guid, 0, &r)) return err;
    // The permission callback is consulted only while addOnDepth is above zero, and whatever error
    // it returns is passed on unchanged.
    if (S().permission && S().addOnDepth > 0)
        if (GSErrCode err = S().permission(guid)) return err;
    if (checkElementLock && r->elem.header.lockId > 0) return APIERR_ELEMLOCKED;
    if (checkLayer) {
        Int32 flags = LayerFlags(r->elem.header.layer);
        // An unknown layer (-1) passes because of the `flags > 0` test, so an element whose layer
        // no longer exists can still be changed. CheckLayerUsable is stricter and refuses it.
        if (flags > 0 && (flags & (APILay_Hidden | APILay_Locked))) return APIERR_LAYERLOCKED;
    }
    if (out) *out = const_cast<ElementRecord*>(r);
    return NoError;
}

}  // namespace World::Impl

namespace {

// The types that can be created or have defaults; callers turn a false result into APIERR_BADID.
bool IsKnownType(API_ElemTypeID t)
{
    switch (t) {
        case API_WallID: case API_ColumnID: case API_BeamID: case API_WindowID: case API_DoorID: case API_ObjectID:
        case API_LampID: case API_SlabID: case API_RoofID: case API_MeshID: case API_DimensionID: case API_TextID:
        case API_ZoneID: case API_HatchID: case API_LineID: case API_PolyLineID: case API_ArcID: case API_SplineID:
        case API_HotspotID: case API_CutPlaneID: case API_SkylightID: case API_MorphID: return true;
        default: return false;
    }
}

// Keep in step with LibIndOf: a type listed here but not there yields library index 0, and
// CreateRecord then refuses every such element.
bool IsLibPartType(API_ElemTypeID t)
{
    return t == API_ObjectID || t == API_LampID || t == API_WindowID || t == API_DoorID || t == API_SkylightID ||
           t == API_ZoneID;
}

// Lamps share the object field, and doors and skylights are read through the window field. Zero
// stands for no library part.
API_AttributeIndex LibIndOf(const API_Element& e)
{
    switch (e.header.typeID) {
        case API_ObjectID:
        case API_LampID: return e.object.libInd;
        case API_WindowID:
        case API_DoorID:
        case API_SkylightID: return e.window.openingBase.libInd;
        case API_ZoneID: return e.zone.libInd;
        default: return 0;
    }
}

// The memo parts held in a record's MemoParts. The parameter list is left out because it lives in
// a pointer of its own and is replaced independently.
constexpr UInt64 kGeometryParts = APIMemoMask_Polygon | APIMemoMask_MeshLevel | APIMemoMask_Gables |
                                  APIMemoMask_SectionSegments | APIMemoMask_VertexIDsAndDirs;

// Decides whether a record stores a MemoParts at all. It looks at the present flag and not at the
// size, so an array that is present but empty counts. A blob missing from this list would be
// dropped when it is the only one given.
bool AnyPresent(const MemoParts& m)
{
    for (const Blob* b : {&m.coords, &m.pends, &m.parcs, &m.vertexIDs, &m.edgeIDs, &m.bezierDirs, &m.meshPolyZ,
                          &m.meshLevelCoords, &m.meshLevelEnds, &m.gables, &m.sectionSegments, &m.sectionMainCoords,
                          &m.sectionDistCoords})
        if (b->present) return true;
    return false;
}

// Merges the masked bytes of `src` into `dst`; type, variation, guid, lock, owner and memo flag stay
// (a stored default read back from a stream may carry a variation cut to 16 bits).
void MergeMasked(API_Element& dst, const API_Element& src, const API_Element* mask)
{
    // No mask means no field changes, not that all of them do.
    if (mask == nullptr) return;
    // Saved before the loop because a caller's mask may cover the whole structure, header
    // included.
    API_Elem_Head keep = dst.header;
    const auto* m = reinterpret_cast<const unsigned char*>(mask);
    const auto* s = reinterpret_cast<const unsigned char*>(&src);
    auto* d = reinterpret_cast<unsigned char*>(&dst);
    // The mask works by whole bytes: any non-zero mask byte copies all eight bits. With mask 0x01,
    // source 0x5A and target 0x13, the target becomes 0x5A.
    for (size_t i = 0; i < sizeof(API_Element); ++i)
        if (m[i]) d[i] = s[i];
    dst.header.typeID = keep.typeID;
    dst.header.variationID = keep.variationID;
    dst.header.guid = keep.guid;
    dst.header.lockId = keep.lockId;
    dst.header.userId = keep.userId;
    dst.header.hasMemo = keep.hasMemo;
}

// Gives null both for an element with no library index and for an index that GetLibPart cannot
// resolve; callers treat the two alike.
LibPart* PartFor(const API_Element& e)
{
    API_AttributeIndex ind = LibIndOf(e);
    return ind > 0 ? GetLibPart(ind) : nullptr;
}

// Builds a new record from an interface element and memo (Create, defaults, paste).
GSErrCode BuildRecord(const API_Element& element, const API_ElementMemo* memo, ElementRecord* rec)
{
    // The header is copied as it stands; CreateRecord later overwrites its guid, lock and memo
    // flag.
    rec->elem = element;
    if (memo != nullptr) {
        auto parts = std::make_shared<MemoParts>();
        MemoToParts(*memo, kGeometryParts, parts.get());
        // An empty string means the parts are consistent. The test comes before the parts are
        // attached, so a refused memo never reaches the record.
        if (std::string why = MemoPartsProblem(*parts); !why.empty()) {
            HostEmu::Warning(why);
            return APIERR_BADPARS;
        }
        // A memo without geometry leaves the pointer null, which the hasMemo flag depends on.
        if (AnyPresent(*parts)) rec->memo = parts;
        if (memo->params != nullptr)
            if (GSErrCode err = ParamsFromHandle(memo->params, &rec->params)) return err;
    }
    return NoError;
}

}  // namespace

namespace World::Impl {

// Takes the record by value, completes it and inserts it into the current database. Every test
// runs before Insert, so a refusal leaves the world unchanged and fires no event.
GSErrCode CreateRecord(ElementRecord rec, API_Guid* newGuid, bool checkLayer)
{
    API_Element& e = rec.elem;
    if (!IsKnownType(e.header.typeID)) return APIERR_BADID;
    if (S().curDb.typeID == APIWind_3DModelID || S().curDb.typeID == APIWind_LayoutID) return APIERR_BADDATABASE;
    if (checkLayer) {
        if (GSErrCode err = CheckLayerUsable(e.header.layer)) return err;
    } else if (e.header.layer == 0 || LayerFlags(e.header.layer) < 0) {
        // Without checkLayer, a hidden or locked layer is accepted, but the layer must still
        // exist.
        return APIERR_BADPARS;
    }
    if (IsLibPartType(e.header.typeID)) {
        LibPart* part = PartFor(e);
        if (part == nullptr) return APIERR_BADINDEX;
        // An element without parameters of its own takes the pointer to the part's list. This
        // sharing works because ChangeRecord swaps in a new list and does not write into the old
        // one.
        if (!rec.params && part->params) rec.params = part->params;
    }
    // A floor-plan element stands on one of the project's stories (the project file holds no other).
    if (S().curDb.typeID == APIWind_FloorPlanID && !IsProjectStory(e.header.floorInd)) return APIERR_BADINDEX;
    if (HasPolygonMemo(e.header.typeID))
        if (GSErrCode err = ValidateGeometry(e, rec.memo.get())) return err;
    // The caller's header may come from another element, so its identity and lock must not carry
    // over.
    e.header.guid = APINULLGuid;
    e.header.lockId = 0;
    // Computed after the library defaults were filled in, so an element that received only those
    // still reports a memo.
    e.header.hasMemo = rec.memo != nullptr || rec.params != nullptr;
    rec.db = S().curDb;
    // `e` refers into `rec`, which is moved from here; use the returned guid from this point on.
    API_Guid guid = Insert(std::make_unique<ElementRecord>(std::move(rec)));
    if (newGuid) *newGuid = guid;
    FireAfter(ChangeKind::Create, guid);
    return NoError;
}

// Applies a change (fields under `mask`, memo parts under `memoMask`) to a live element; with
// `withDel` false a changed copy is created instead.
GSErrCode ChangeRecord(const API_Guid& guid, const API_Element* element, const API_Element* mask,
                       const API_ElementMemo* memo, UInt64 memoMask, bool withDel, API_Guid* resultGuid,
                       ChangeKind kind)
{
    // The guid must be live, which the interface calls establish with CheckChangeable beforehand.
    // All edits go into the copy `next`, so an error return leaves the stored record as it was.
    const ElementRecord* cur = Live(guid);
    ElementRecord next = *cur;
    if (element) MergeMasked(next.elem, *element, mask);
    // Only a changed layer is tested, so an element already on a missing layer can still have
    // other fields edited. A hidden or locked target layer is accepted here.
    if (next.elem.header.layer != cur->elem.header.layer) {
        if (next.elem.header.layer == 0 || LayerFlags(next.elem.header.layer) < 0) return APIERR_BADINDEX;
    }
    // The story is likewise tested only when it changes, and only for floor plan elements.
    if (next.elem.header.floorInd != cur->elem.header.floorInd && cur->db.typeID == APIWind_FloorPlanID &&
        !IsProjectStory(next.elem.header.floorInd))
        return APIERR_BADINDEX;
    // A memoMask of zero means the memo is ignored, whereas zero in ExportRecord asks for all
    // parts.
    if (memo != nullptr && memoMask != 0) {
        if (memoMask & kGeometryParts) {
            // Starts from a copy of the stored parts, so those outside the mask survive. The
            // stored object itself is not edited because copied records share it.
            auto parts = cur->memo ? std::make_shared<MemoParts>(*cur->memo) : std::make_shared<MemoParts>();
            MemoToParts(*memo, memoMask & kGeometryParts, parts.get());
            if (std::string why = MemoPartsProblem(*parts); !why.empty()) {
                HostEmu::Warning(why);
                return APIERR_BADPARS;
            }
            // When the change leaves no part present, the pointer goes back to null and hasMemo
            // can become false.
            next.memo = AnyPresent(*parts) ? parts : nullptr;
        }
        if (memoMask & APIMemoMask_AddPars) {
            // Large arrays the caller handed back unchanged stay shared with the list they replace.
            ParamListPtr params;
            if (GSErrCode err = ParamsFromHandle(memo->params, &params, cur->params.get())) return err;
            next.params = params;
        }
    }
    // The memo is compared by pointer. Replacing a geometry part makes a new object, so the
    // geometry is validated again even if the bytes are equal. A change to parameters alone skips
    // validation.
    bool geometryTouched = std::memcmp(&next.elem, &cur->elem, sizeof(API_Element)) != 0 || next.memo != cur->memo;
    if (HasPolygonMemo(next.elem.header.typeID) && geometryTouched)
        if (GSErrCode err = ValidateGeometry(next.elem, next.memo.get())) return err;
    // Only a new library index has to resolve; an element whose part is missing can still be
    // changed in other ways.
    if (IsLibPartType(next.elem.header.typeID) && LibIndOf(next.elem) != LibIndOf(cur->elem) && PartFor(next.elem) == nullptr)
        return APIERR_BADINDEX;
    // MergeMasked kept the old flag, so it is derived again from what the record now holds.
    next.elem.header.hasMemo = next.memo != nullptr || next.params != nullptr;
    // The copy starts unlocked and without an observer, but keeps the user data, parameters and
    // database of the original, which is left untouched. Listeners get a Create event, whatever
    // `kind` was passed.
    if (!withDel) {
        next.elem.header.guid = APINULLGuid;
        next.hasObserver = false;
        next.observerFlags = 0;
        API_Guid copy;
        next.elem.header.lockId = 0;
        API_Guid g = Insert(std::make_unique<ElementRecord>(std::move(next)));
        copy = g;
        FireAfter(ChangeKind::Create, copy);
        if (resultGuid) *resultGuid = copy;
        return NoError;
    }
    // Runs while the slot still holds the old record. Touch then precedes the overwrite, as it
    // does at the other slot writes in SetLock and SetUserDataBlock; keep that order.
    FireBefore(kind, guid);
    Int32 slot = SlotOf(guid);
    Touch(static_cast<UInt32>(slot));
    *S().slots[slot] = std::move(next);
    FireAfter(kind, guid);
    if (resultGuid) *resultGuid = guid;
    return NoError;
}

// Guids that are repeated or already gone are skipped without an error. When dropLinksNow is
// false, the links stay readable after the element is gone and its guid is queued in
// pendingLinkDrops.
GSErrCode DeleteRecords(const std::vector<API_Guid>& guids, bool dropLinksNow)
{
    std::unordered_set<API_Guid> done;
    for (const API_Guid& g : guids) {
        // insert reports false for a guid seen before, so the list A, B, A deletes and fires
        // events for A and B once each.
        if (!done.insert(g).second) continue;
        Int32 slot = SlotOf(g);
        if (slot < 0 || !S().slots[slot]) continue;
        FireBefore(ChangeKind::Delete, g);
        Remove(static_cast<UInt32>(slot));
        // Links are dropped or queued before FireAfter, so with dropLinksNow a handler run from
        // there no longer finds them.
        if (dropLinksNow) RemoveAllLinks(g);
        else if (HasLinks(g)) S().pendingLinkDrops.push_back(g);
        FireAfter(ChangeKind::Delete, g);
    }
    return NoError;
}

// Sets or clears the element's own lock without testing layer or permission, which is left to the
// caller. A request for the state it already has returns NoError without an event.
GSErrCode SetLock(const API_Guid& guid, bool lock)
{
    Int32 slot = SlotOf(guid);
    ElementRecord* r = Live(guid);
    if (!r) return APIERR_DELETED;
    Int16 want = lock ? 1 : 0;
    if (r->elem.header.lockId == want) return NoError;
    FireBefore(ChangeKind::Lock, guid);
    Touch(static_cast<UInt32>(slot));
    // The record is reached through its slot again and not through `r`, since handlers and Touch
    // have run in between.
    S().slots[slot]->elem.header.lockId = want;
    FireAfter(ChangeKind::Lock, guid);
    return NoError;
}

}  // namespace World::Impl

// ---- interface calls ----------------------------------------------------------------------------

GSErrCode ACAPI_Element_Get(API_Element* element, UInt32 mask)
{
    // The guid in the caller's header is the input. The rest of the structure is overwritten only
    // on success.
    AddOnCallScope scope;
    TraceCall("ACAPI_Element_Get");
    if (element == nullptr) return APIERR_BADPARS;
    const ElementRecord* r = nullptr;
    if (GSErrCode err = CheckReadable(element->header.guid, mask, &r)) return err;
    *element = r->elem;
    return NoError;
}

// Looks the element up by the guid in the header, then replaces that header whole, under the same
// database rule as ACAPI_Element_Get.
GSErrCode ACAPI_Element_GetHeader(API_Elem_Head* header, UInt32 mask)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Element_GetHeader");
    if (header == nullptr) return APIERR_BADPARS;
    const ElementRecord* r = nullptr;
    if (GSErrCode err = CheckReadable(header->guid, mask, &r)) return err;
    *header = r->elem.header;
    return NoError;
}

GSErrCode World::ExportRecord(const ElementRecord& r, API_Element* element, API_ElementMemo* memo, UInt64 mask,
                              API_ElementUserData* userData)
{
    // Each output is optional, and a null one is skipped. The element is written first, so it may
    // already be filled when a later allocation fails.
    if (element) *element = r.elem;
    if (memo) {
        // Zeroed first so that the disposal below can run on a memo that was only partly filled.
        std::memset(static_cast<void*>(memo), 0, sizeof(*memo));
        if (mask == 0) mask = APIMemoMask_All;
        // The polygon parts only when some are asked for: a read of the parameter list alone then
        // touches no more of the record than its first cache line.
        constexpr UInt64 kPartMasks = APIMemoMask_Polygon | APIMemoMask_Gables | APIMemoMask_MeshLevel |
                                      APIMemoMask_SectionSegments | APIMemoMask_VertexIDsAndDirs;
        bool ok = (mask & kPartMasks) == 0 || PartsToMemo(r.memo.get(), mask, memo);
        // An empty parameter list yields a null params pointer, not an empty array. With a
        // non-empty list, null can therefore only mean failed allocation.
        if (ok && (mask & APIMemoMask_AddPars) && r.params && !r.params->heads.empty()) {
            memo->params = ParamsToHandle(r.params.get());
            ok = memo->params != nullptr;
        }
        if (!ok) {
            ACAPI_DisposeElemMemoHdls(memo);
            return APIERR_MEMFULL;
        }
    }
    if (userData) {
        std::memset(static_cast<void*>(userData), 0, sizeof(*userData));
        // A record without user data leaves the output all zero; a caller that must tell the
        // difference has to test before calling.
        if (r.userData) {
            userData->dataVersion = r.userData->version;
            userData->platformSign = r.userData->platformSign;
            userData->flags = r.userData->flags;
            // Data that is present but zero bytes long still gets a handle, so it reads back
            // differently from absent data.
            if (r.userData->data.present) {
                userData->dataHdl = BMAllocateHandle(static_cast<GSSize>(r.userData->data.bytes.size()));
                if (userData->dataHdl == nullptr) {
                    // The memo was complete by now. It is freed so that a failed call leaves the
                    // caller with no handles to release.
                    if (memo) ACAPI_DisposeElemMemoHdls(memo);
                    return APIERR_MEMFULL;
                }
                if (!r.userData->data.bytes.empty())
                    std::memcpy(*userData->dataHdl, r.userData->data.bytes.data(), r.userData->data.bytes.size());
            }
        }
    }
    return NoError;
}

GSErrCode ACAPI_Element_GetMemo(const API_Guid& guid, API_ElementMemo* memo, UInt64 mask)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Element_GetMemo");
    if (memo == nullptr) return APIERR_BADPARS;
    // Done before the lookup, so the caller can dispose of the memo even after an error.
    std::memset(static_cast<void*>(memo), 0, sizeof(*memo));
    const ElementRecord* r = nullptr;
    // The mask here selects memo parts and holds no database choice, so the element must be in the
    // current database.
    if (GSErrCode err = CheckReadable(guid, 0, &r)) return err;
    return ExportRecord(*r, nullptr, memo, mask, nullptr);
}

GSErrCode ACAPI_Element_Create(API_Element* element, API_ElementMemo* memo)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Element_Create");
    if (element == nullptr) return APIERR_BADPARS;
    if (GSErrCode err = RequireStep("ACAPI_Element_Create")) return err;
    if (GSErrCode err = TakeInjectedFailure("ACAPI_Element_Create", element->header.typeID)) return err;
    // Built in a local record, so a bad memo is refused before anything is inserted.
    ElementRecord rec;
    if (GSErrCode err = BuildRecord(*element, memo, &rec)) return err;
    API_Guid guid;
    if (GSErrCode err = CreateRecord(std::move(rec), &guid, true)) return err;
    // Only these three header fields are written back. hasMemo is read from the stored record
    // because CreateRecord may have added the library part's parameters.
    element->header.guid = guid;
    element->header.lockId = 0;
    element->header.hasMemo = Live(guid)->elem.header.hasMemo;
    return NoError;
}

GSErrCode ACAPI_Element_Change(API_Element* element, const API_Element* mask, const API_ElementMemo* memo,
                               UInt64 memoMask, bool withDel)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Element_Change");
    if (element == nullptr) return APIERR_BADPARS;
    if (GSErrCode err = RequireStep("ACAPI_Element_Change")) return err;
    if (GSErrCode err = TakeInjectedFailure("ACAPI_Element_Change", element->header.typeID)) return err;
    ElementRecord* r = nullptr;
    if (GSErrCode err = CheckChangeable(element->header.guid, &r)) return err;
    API_Guid result;
    if (GSErrCode err = ChangeRecord(element->header.guid, element, mask, memo, memoMask, withDel, &result,
                                     ChangeKind::Change))
        return err;
    // With withDel false this is the guid of the new copy, so a second call with the same element
    // addresses the copy and not the original.
    element->header.guid = result;
    return NoError;
}

GSErrCode ACAPI_Element_ChangeMemo(const API_Guid& guid, UInt64 memoMask, const API_ElementMemo* memo)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Element_ChangeMemo");
    if (GSErrCode err = RequireStep("ACAPI_Element_ChangeMemo")) return err;
    if (GSErrCode err = TakeInjectedFailure("ACAPI_Element_ChangeMemo")) return err;
    if (memo == nullptr) return APIERR_BADPARS;
    if (GSErrCode err = CheckChangeable(guid, nullptr)) return err;
    // With no element and no mask, the fields stay as they are and only the memo parts under
    // memoMask are replaced.
    return ChangeRecord(guid, nullptr, nullptr, memo, memoMask, true, nullptr, ChangeKind::Change);
}

GSErrCode ACAPI_Element_Delete(const GS::Array<API_Guid>& guids)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Element_Delete");
    if (GSErrCode err = RequireStep("ACAPI_Element_Delete")) return err;
    if (GSErrCode err = TakeInjectedFailure("ACAPI_Element_Delete")) return err;
    // The whole list is tested before the first removal, so one refused element means none is
    // deleted. A repeated guid passes here and is skipped in DeleteRecords.
    for (const API_Guid& g : guids)
        if (GSErrCode err = CheckChangeable(g, nullptr)) return err;
    return DeleteRecords(guids.Std(), true);
}

GSErrCode ACAPI_Element_Edit(GS::Array<API_Neig>* items, const API_EditPars& pars)
{
    AddOnCallScope scope;
    if (items == nullptr) return APIERR_BADPARS;
    // The result replaces the caller's command code from here on; zero means it was not recognised
    // and is refused below.
    API_EditCmdID kind = NormalizeEditKind(pars.typeID);
    if (HostEmu::IsCallLogging()) TraceCall("ACAPI_Element_Edit " + FourCCText(kind));
    if (GSErrCode err = RequireStep("ACAPI_Element_Edit")) return err;
    if (kind == 0) return APIERR_BADPARS;
    std::vector<API_Guid> guids;
    for (const API_Neig& n : *items) {
        // Both lock tests are switched off for this check, leaving readability and permission. No
        // edit starts until every item has passed.
        if (GSErrCode err = CheckChangeable(n.guid, nullptr, false, false)) return err;
        guids.push_back(n.guid);
    }
    API_EditPars p = pars;
    p.typeID = kind;
    std::vector<API_Guid> copies;
    if (GSErrCode err = EditRecords(guids, p, &copies)) return err;
    // Copies are matched to items by position, so the caller's list ends up naming the new
    // elements. With withDelete set, the items keep their guids.
    if (!pars.withDelete)
        for (size_t i = 0; i < copies.size() && i < items->GetSize(); ++i) (*items)[static_cast<UInt32>(i)].guid = copies[i];
    return NoError;
}

GSErrCode ACAPI_Element_Tool(const GS::Array<API_Guid>& guids, API_ToolCmdID code, void*)
{
    AddOnCallScope scope;
    UInt32 c = code;
    // The code is accepted in either byte order, and the swap is tried only when the given value
    // is not recognised. For example, 0x41424344 would be tried again as 0x44434241.
    if (c != APITool_Lock && c != APITool_Unlock) {
        UInt32 swapped = __builtin_bswap32(c);
        if (swapped == APITool_Lock || swapped == APITool_Unlock) c = swapped;
    }
    if (HostEmu::IsCallLogging()) TraceCall("ACAPI_Element_Tool " + FourCCText(c));
    if (c != APITool_Lock && c != APITool_Unlock) {
        HostEmu::Violation("ACAPI_Element_Tool: unknown command " + FourCCText(code));
        return APIERR_BADPARS;
    }
    // Locks are deliberately not tested here, or Unlock could not reach a locked element. Nothing
    // is locked or unlocked until the entire list has passed.
    for (const API_Guid& g : guids) {
        const ElementRecord* r = nullptr;
        if (GSErrCode err = CheckReadable(g, 0, &r)) return err;
        if (S().permission)
            if (GSErrCode err = S().permission(g)) return err;
    }
    for (const API_Guid& g : guids) SetLock(g, c == APITool_Lock);
    return NoError;
}

// Returns matches in slot order and replaces whatever the array held. A typeID of zero accepts all
// types.
GSErrCode ACAPI_Element_GetElemList(API_ElemTypeID typeID, GS::Array<API_Guid>* guids, API_ElemFilterFlags filter)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Element_GetElemList");
    if (guids == nullptr) return APIERR_BADPARS;
    guids->Clear();
    for (const auto& slot : S().slots) {
        if (!slot) continue;
        const ElementRecord& r = *slot;
        if (typeID != 0 && r.elem.header.typeID != typeID) continue;
        // The same database rule as CheckReadable, so guids listed with this flag can be read with
        // the floor plan mask.
        if (filter & APIFilt_FromFloorplan) {
            if (r.db.typeID != APIWind_FloorPlanID) continue;
        } else if (!(r.db == S().curDb)) {
            continue;
        }
        if (filter & APIFilt_OnVisLayer) {
            // Elements on an unknown layer count as not visible; those on a locked but shown layer
            // are kept.
            Int32 flags = LayerFlags(r.elem.header.layer);
            if (flags < 0 || (flags & APILay_Hidden)) continue;
        }
        guids->Push(r.elem.header.guid);
    }
    return NoError;
}

// ---- links --------------------------------------------------------------------------------------

GSErrCode ACAPI_Element_Link(const API_Guid& from, const API_Guid& to, GSFlags flags)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Element_Link");
    if (GSErrCode err = RequireStep("ACAPI_Element_Link")) return err;
    if (GSErrCode err = TakeInjectedFailure("ACAPI_Element_Link")) return err;
    // Both ends only have to be live. No database is compared, so elements of different databases
    // can be linked.
    if (!Live(from) || !Live(to)) return APIERR_DELETED;
    if (from == to) return APIERR_BADPARS;
    return AddLink(from, to, flags);
}

GSErrCode ACAPI_Element_Unlink(const API_Guid& from, const API_Guid& to)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Element_Unlink");
    if (GSErrCode err = RequireStep("ACAPI_Element_Unlink")) return err;
    // An element is known while it lives, or while a user deletion's links are still readable.
    if ((!Live(from) && !HasLinks(from)) || (!Live(to) && !HasLinks(to))) return APIERR_DELETED;
    return RemoveLink(from, to);
}

GSErrCode ACAPI_Element_GetLinks(const API_Guid& from, GS::Array<API_Guid>* to)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Element_GetLinks");
    if (to == nullptr) return APIERR_BADPARS;
    to->Clear();
    // A live element without links is a success with an empty list. The error is for a guid that
    // is neither live nor still has links.
    if (!Live(from) && !HasLinks(from)) return APIERR_DELETED;
    if (const std::vector<LinkOut>* links = LinksFrom(from))
        for (const LinkOut& l : *links) to->Push(l.to);
    return NoError;
}

GSErrCode ACAPI_Element_GetLinkFlags(const API_Guid& from, const API_Guid& to, GSFlags* flags)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Element_GetLinkFlags");
    if (flags == nullptr) return APIERR_BADPARS;
    // FindLinkFlag tells a missing link from a missing element, and the two get different error
    // codes.
    switch (FindLinkFlag(from, to, flags)) {
        case LinkLookup::Found: return NoError;
        case LinkLookup::NoLink: return APIERR_LINKNOTEXIST;
        case LinkLookup::NoElement: break;
    }
    return APIERR_DELETED;
}

// ---- user data ----------------------------------------------------------------------------------

GSErrCode ACAPI_Element_GetUserData(const API_Guid& guid, API_ElementUserData* userData, UInt32 mask)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Element_GetUserData");
    if (userData == nullptr) return APIERR_BADPARS;
    std::memset(static_cast<void*>(userData), 0, sizeof(*userData));
    const ElementRecord* r = nullptr;
    // Just the floor plan bit is passed on. CheckReadable tests it as APIElemMask_FromFloorplan,
    // so the two constants have to share the same bit.
    if (GSErrCode err = CheckReadable(guid, mask & APIUserDataMask_FromFloorPlan, &r)) return err;
    // Reported as an error because ExportRecord would return success with a zeroed structure.
    if (!r->userData) return APIERR_NOUSERDATA;
    return ExportRecord(*r, nullptr, nullptr, 0, userData);
}

GSErrCode ACAPI_Element_GetUserData(API_Elem_Head* header, API_ElementUserData* userData, UInt32 mask)
{
    // No scope or trace of its own: the overload it calls does both, so the call is logged once.
    if (header == nullptr) return APIERR_BADPARS;
    return ACAPI_Element_GetUserData(header->guid, userData, mask);
}

// Stores the pointer itself, so several elements can share one block; a null block leaves the
// element without user data. With checkLocks false, the element only has to be live, and its
// database, permission and locks are ignored.
GSErrCode World::SetUserDataBlock(const API_Guid& guid, std::shared_ptr<const UserDataBlock> block, bool checkLocks)
{
    if (GSErrCode err = RequireStep("ACAPI_Element_SetUserData")) return err;
    if (checkLocks) {
        if (GSErrCode err = CheckChangeable(guid, nullptr)) return err;
    } else if (!Live(guid)) {
        return APIERR_DELETED;
    }
    FireBefore(ChangeKind::UserData, guid);
    // The slot is looked up after FireBefore, once its handlers have run.
    Int32 slot = SlotOf(guid);
    Touch(static_cast<UInt32>(slot));
    S().slots[slot]->userData = std::move(block);
    FireAfter(ChangeKind::UserData, guid);
    return NoError;
}

GSErrCode ACAPI_Element_SetUserData(API_Elem_Head* header, const API_ElementUserData* userData)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Element_SetUserData");
    if (header == nullptr || userData == nullptr) return APIERR_BADPARS;
    // A null handle is valid and means a block without data; only a non-null one has to be live.
    if (userData->dataHdl != nullptr && !BMIsHandleLive(userData->dataHdl)) {
        HostEmu::Violation("ACAPI_Element_SetUserData: data is not a live handle");
        return APIERR_BADPARS;
    }
    // Blocks are immutable: elements given the same block one after the other (an import writes one
    // record on each of its elements) share one copy of it.
    static std::shared_ptr<const UserDataBlock> last;
    const char* bytes = userData->dataHdl != nullptr ? *userData->dataHdl : nullptr;
    const size_t size = userData->dataHdl != nullptr ? static_cast<size_t>(BMGetHandleSize(userData->dataHdl)) : 0;
    // The present flag is compared as well as the size, so no handle and an empty handle remain
    // distinct. memcmp is skipped at size zero, where `bytes` may be null.
    const bool same = last != nullptr && last->version == userData->dataVersion &&
                      last->platformSign == userData->platformSign && last->flags == userData->flags &&
                      last->data.present == (userData->dataHdl != nullptr) && last->data.bytes.size() == size &&
                      (size == 0 || std::memcmp(last->data.bytes.data(), bytes, size) == 0);
    // Only the latest block is remembered: contents A, A, B, A build three blocks, with the first
    // two elements sharing one. A new block replaces the pointer, not the contents, so earlier
    // elements keep theirs.
    if (!same) {
        auto block = std::make_shared<UserDataBlock>();
        block->version = userData->dataVersion;
        block->platformSign = userData->platformSign;
        block->flags = userData->flags;
        if (userData->dataHdl != nullptr) {
            block->data.present = true;
            block->data.bytes.assign(bytes, bytes + size);
        }
        last = std::move(block);
    }
    // `last` has already been updated, so a retry with the same data after a refusal reuses the
    // block.
    return SetUserDataBlock(header->guid, last, true);
}

// ---- defaults -----------------------------------------------------------------------------------

GSErrCode ACAPI_Element_GetDefaults(API_Element* element, API_ElementMemo* memo)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Element_GetDefaults");
    if (element == nullptr) return APIERR_BADPARS;
    if (memo) std::memset(static_cast<void*>(memo), 0, sizeof(*memo));
    API_ElemTypeID type = element->header.typeID;
    if (!IsKnownType(type)) return APIERR_BADID;
    EnsureHostLibrary();
    auto it = S().defaults.find(type);
    // The defaults are filled on first need. A type still absent after ResetDefaults has none and
    // is reported as a bad type.
    if (it == S().defaults.end()) {
        ResetDefaults();
        it = S().defaults.find(type);
        if (it == S().defaults.end()) return APIERR_BADID;
    }
    const ElementRecord& r = it->second;
    if (GSErrCode err = ExportRecord(r, element, memo, APIMemoMask_All, nullptr)) return err;
    // Makes the result ready to pass to Create: it has no identity and stands on the active story,
    // not on the one stored with the default.
    element->header.typeID = type;
    element->header.guid = APINULLGuid;
    element->header.floorInd = S().actStory;
    return NoError;
}

GSErrCode ACAPI_Element_ChangeDefaults(API_Element* element, API_ElementMemo* memo, const API_Element* mask)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Element_ChangeDefaults");
    if (element == nullptr) return APIERR_BADPARS;
    API_ElemTypeID type = element->header.typeID;
    if (!IsKnownType(type)) return APIERR_BADID;
    auto it = S().defaults.find(type);
    if (it == S().defaults.end()) {
        ResetDefaults();
        it = S().defaults.find(type);
        if (it == S().defaults.end()) return APIERR_BADID;
    }
    // Works on a copy, and the stored default is replaced only at the end, so an error return
    // leaves it unchanged.
    ElementRecord next = it->second;
    // With a null mask no field changes, but a memo that is passed along is still applied.
    MergeMasked(next.elem, *element, mask);
    if (memo != nullptr) {
        // only the parts the caller handed over replace the stored ones
        MemoParts given;
        MemoToParts(*memo, kGeometryParts, &given);
        if (std::string why = MemoPartsProblem(given); !why.empty()) {
            HostEmu::Warning(why);
            return APIERR_BADPARS;
        }
        if (AnyPresent(given)) next.memo = std::make_shared<MemoParts>(given);
        if (memo->params != nullptr) {
            ParamListPtr params;
            if (GSErrCode err = ParamsFromHandle(memo->params, &params, next.params.get())) return err;
            next.params = params;
        }
    }
    // As in ChangeRecord, only a changed library index has to resolve.
    if (IsLibPartType(type) && LibIndOf(next.elem) != LibIndOf(it->second.elem) && PartFor(next.elem) == nullptr)
        return APIERR_BADINDEX;
    TouchDefault(type);
    S().defaults[type] = std::move(next);
    return NoError;
}

// ---- drawing primitives and the 3D model -----------------------------------------------------------

GSErrCode ACAPI_Element_ShapePrims(const API_Elem_Head& elemHead, ShapePrimsProc* shapePrimsProc)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Element_ShapePrims");
    if (shapePrimsProc == nullptr) return APIERR_BADPARS;
    const ElementRecord* r = nullptr;
    if (GSErrCode err = CheckReadable(elemHead.guid, 0, &r)) return err;
    // copies, so a callback that changes the model does not pull the data away
    std::shared_ptr<const MemoParts> memo = r->memo;
    API_Element e = r->elem;
    API_PrimElement ctrl;
    ctrl.header.typeID = API_PrimCtrlBeginID;
    // The callback first gets a begin marker with no data. A non-zero result at this point ends
    // the call and is returned to the caller.
    if (GSErrCode err = shapePrimsProc(&ctrl, nullptr, nullptr, nullptr)) return err;
    const API_Polygon* poly = nullptr;
    // Only these four types yield a polygon; for others the begin marker is all the callback sees,
    // and the call still succeeds.
    switch (e.header.typeID) {
        case API_HatchID: poly = &e.hatch.poly; break;
        case API_SlabID: poly = &e.slab.poly; break;
        case API_MeshID: poly = &e.mesh.poly; break;
        case API_ZoneID: poly = &e.zone.poly; break;
        default: break;
    }
    // Coordinates and contour ends are both required, while arcs are optional and passed as null
    // when absent.
    if (poly == nullptr || !memo || !memo->coords.present || !memo->pends.present) return NoError;
    API_PrimElement prim;
    prim.poly.head.typeID = API_PrimPolyID;
    prim.poly.nCoords = poly->nCoords;
    prim.poly.nSubPolys = poly->nSubPolys;
    prim.poly.nArcs = poly->nArcs;
    return shapePrimsProc(&prim, memo->coords.bytes.data(), memo->pends.bytes.data(),
                          memo->parcs.present ? memo->parcs.bytes.data() : nullptr);
}

GSErrCode ACAPI_Element_Get3DInfo(const API_Elem_Head& elemHead, API_ElemInfo3D* info3D)
{
    AddOnCallScope scope;
    TraceCall("ACAPI_Element_Get3DInfo");
    if (info3D) *info3D = API_ElemInfo3D{};
    if (GSErrCode err = CheckReadable(elemHead.guid, 0, nullptr)) return err;
    auto it = S().models.find(elemHead.guid);
    // A readable element has no model until SetElement3DModel gives it one, and the previously
    // selected model then stays selected.
    if (it == S().models.end()) return APIERR_GENERAL;
    // Selects the model that ACAPI_3D_GetComponent and ACAPI_3D_DecomposePgon read, so this call
    // has to come before them. It takes effect even when info3D is null.
    S().model3D = it->second;
    if (info3D) {
        // Body numbers start at 1, so a model with three bodies reports 1 to 3. Models without
        // bodies are not stored, so the range is never empty.
        info3D->fbody = 1;
        info3D->lbody = static_cast<Int32>(it->second->bodies.size());
    }
    return NoError;
}

namespace {

// Copies an entry by its one-based index. In a list of three, index 3 reads list[2], while 0 and 4
// return false and leave `out` alone.
template <class T>
bool Pick(const std::vector<T>& list, Int32 index, T* out)
{
    if (index < 1 || static_cast<size_t>(index) > list.size()) return false;
    *out = list[static_cast<size_t>(index) - 1];
    return true;
}

}  // namespace

GSErrCode ACAPI_3D_GetComponent(API_Component3D* component)
{
    TraceCall("ACAPI_3D_GetComponent");
    if (component == nullptr) return APIERR_BADPARS;
    // The local pointer keeps the model alive for the duration of the call. None is selected until
    // ACAPI_Element_Get3DInfo has succeeded.
    const std::shared_ptr<const HostWorld::Model3D> model = S().model3D;
    if (!model) return APIERR_GENERAL;
    // The caller's header is the request: typeID chooses the list and index the entry in it.
    const Int32 i = component->header.index;
    bool ok = false;
    switch (component->header.typeID) {
        case API_BodyID: ok = Pick(model->bodies, i, &component->body); break;
        case API_PgonID: ok = Pick(model->pgons, i, &component->pgon); break;
        case API_PedgID: ok = Pick(model->pedgs, i, &component->pedg); break;
        case API_EdgeID: ok = Pick(model->edges, i, &component->edge); break;
        case API_VertID: ok = Pick(model->verts, i, &component->vert); break;
        case API_VectID: ok = Pick(model->vects, i, &component->vect); break;
        default: return APIERR_BADPARS;
    }
    return ok ? NoError : APIERR_BADINDEX;
}

GSErrCode ACAPI_3D_DecomposePgon(Int32 ipgon, Int32*** cpoly)
{
    TraceCall("ACAPI_3D_DecomposePgon");
    if (cpoly == nullptr) return APIERR_BADPARS;
    *cpoly = nullptr;
    const std::shared_ptr<const HostWorld::Model3D> model = S().model3D;
    if (!model) return APIERR_GENERAL;
    auto it = model->convexParts.find(ipgon);
    if (it == model->convexParts.end()) return APIERR_GENERAL;
    // Flattens the parts into one array: the number of parts, then for each its length and its
    // values. Parts {1,2,3} and {3,4,5,1} become 2, 3,1,2,3, 4,3,4,5,1, which is ten integers or
    // 40 bytes.
    std::vector<Int32> flat{static_cast<Int32>(it->second.size())};
    for (const std::vector<Int32>& part : it->second) {
        flat.push_back(static_cast<Int32>(part.size()));
        flat.insert(flat.end(), part.begin(), part.end());
    }
    GSHandle h = BMAllocateHandle(static_cast<GSSize>(flat.size() * sizeof(Int32)));
    // `cpoly` was set to null above, so it holds no stale pointer after any of the error returns
    // that follow.
    if (h == nullptr) return APIERR_MEMFULL;
    std::memcpy(*h, flat.data(), flat.size() * sizeof(Int32));
    *cpoly = reinterpret_cast<Int32**>(h);
    return NoError;
}

namespace HostWorld {

// A model without bodies removes the element's entry. Otherwise a fresh copy replaces it, and a
// model already selected through S().model3D stays as it was until the next
// ACAPI_Element_Get3DInfo.
void SetElement3DModel(const API_Guid& guid, const Model3D& model)
{
    if (model.bodies.empty()) {
        S().models.erase(guid);
        return;
    }
    S().models[guid] = std::make_shared<const Model3D>(model);
}

}  // namespace HostWorld
