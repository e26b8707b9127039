// RARUrud: element edits past locks. The add-on keeps its own elements locked and users may put them on
// locked or hidden layers; these utilities still change, create and delete them by lifting the layer's
// flags and the element's lock for one retry and putting both back afterwards. Beside them: reverting a
// user's edit, reading parameters and normalised defaults, owners, selection with zoom, and the count
// of open undoable sessions.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/RARUrud.hpp"

// Changing or creating an element, its memo or its user data starts with the plain host call;
// after a refusal the present layer is opened through LayerLift, an existing element is unlocked
// through Tool, the call is made once more, and lock and flags go back. Deletion opens both before
// its first call. LayerLift has no destructor that restores, so each operation must reach its own
// Restore. UndoElemChange builds on these operations to bring back the earlier state the host
// hands over. The state kept between calls is undoNum, which here moves by one per opened or
// closed session.
Int32 RARUrud::undoNum = 0;

namespace {

// One mask serves both the test and the clearing, so a layer that is hidden but not locked is
// lifted too, while the other flag bits stay as they are.
constexpr Int32 kLayerFlagsToLift = APILay_Hidden | APILay_Locked;

// ForceChangeMemo and SetUserDataPastLocks retry on these two codes and hand back other errors at
// once. ForceChangeElem and ForceCreateElem do not ask this and go on to the lifting after any
// error.
bool IsLockRefusal(GSErrCode err) { return err == APIERR_LAYERLOCKED || err == APIERR_ELEMLOCKED; }

// A layer whose hidden and locked flags were cleared for one operation; Restore puts the flag word back.
class LayerLift {
public:
    // Reads the layer; clears both flags when either is set. Returns whether anything was cleared.
    bool Lift(API_AttributeIndex layer)
    {
        API_Attribute attr;
        attr.header.typeID = API_LayerID;
        attr.header.index = layer;
        if (ACAPI_Attribute_Get(&attr) != NoError) return false;
        // False also covers a layer that needed no lifting, so callers must not read it as an
        // error; Restore then does nothing.
        if ((attr.header.flags & kLayerFlagsToLift) == 0) return false;
        savedFlags_ = attr.header.flags;
        attr.header.flags &= ~kLayerFlagsToLift;
        if (ACAPI_Attribute_Modify(&attr) != NoError) return false;
        layer_ = layer;
        // Set once the host has accepted the cleared flags, so Restore never writes to a layer
        // that was not changed.
        lifted_ = true;
        return true;
    }
    void Restore()
    {
        if (!lifted_) return;
        // Cleared before the write, so a second Restore does nothing even if this one fails
        // further down.
        lifted_ = false;
        API_Attribute attr;
        attr.header.typeID = API_LayerID;
        attr.header.index = layer_;
        // The layer is read afresh, so the write carries its present settings and replaces just
        // the flag word.
        if (ACAPI_Attribute_Get(&attr) != NoError) return;
        attr.header.flags = savedFlags_;
        ACAPI_Attribute_Modify(&attr);
    }
    bool Lifted() const { return lifted_; }

private:
    API_AttributeIndex layer_ = 0;
    Int32 savedFlags_ = 0;
    bool lifted_ = false;
};

GSErrCode Tool(const API_Guid& guid, API_ToolCmdID command)
{
    GS::Array<API_Guid> guids;
    guids.Push(guid);
    return ACAPI_Element_Tool(guids, command);
}

GSErrCode CurrentHeader(const API_Guid& guid, API_Elem_Head* header)
{
    // Zeroing leaves the guid as the sole key in the header that the host is asked to fill.
    std::memset(static_cast<void*>(header), 0, sizeof *header);
    header->guid = guid;
    return ACAPI_Element_GetHeader(header);
}

void RunScript(const API_Guid& guid)
{
    // The script call takes a header rather than a guid, hence the lookup. An element that cannot
    // be found is skipped silently, and a failing script is not reported to the caller.
    API_Elem_Head head;
    if (CurrentHeader(guid, &head) == NoError) ACAPI_Goodies(APIAny_RunGDLParScriptID, &head);
}

// The memo and memo mask a change passes: a memo without a parameter list never has its (missing)
// list written over the element's.
void MemoArguments(const API_ElementMemo* memo, UInt64 memoMask, const API_ElementMemo** memoOut, UInt64* maskOut)
{
    *memoOut = nullptr;
    *maskOut = 0;
    if (memo == nullptr) return;
    UInt64 mask = memoMask;
    // With parameters and polygon requested but no parameter list, the polygon bit alone remains;
    // with parameters alone the mask drops to 0 and the change runs without any memo.
    if (memo->params == nullptr) mask &= ~APIMemoMask_AddPars;
    if (mask == 0) return;
    *memoOut = memo;
    *maskOut = mask;
}

// Sets the user data block, lifting the element's lock and its layer's flags when they refuse it.
GSErrCode SetUserDataPastLocks(const API_Guid& guid, const API_ElementUserData& userData)
{
    API_Elem_Head head;
    if (GSErrCode err = CurrentHeader(guid, &head)) return err;
    GSErrCode err = ACAPI_Element_SetUserData(&head, &userData);
    if (!IsLockRefusal(err)) return err;
    LayerLift lift;
    lift.Lift(head.layer);
    // True only if this call took the lock off, so an element that was not locked before does not
    // end up locked afterwards.
    const bool unlocked = head.lockId > 0 && Tool(guid, APITool_Unlock) == NoError;
    err = ACAPI_Element_SetUserData(&head, &userData);
    // Relocking comes before Restore, while the layer is still open. Its result is dropped, so the
    // caller gets the error of the user data call.
    if (unlocked) Tool(guid, APITool_Lock);
    lift.Restore();
    return err;
}

API_NeigID NeigOf(API_ElemTypeID typeID)
{
    // Types that have no entry in the table are passed on as APINeig_Symb, so callers never have
    // to handle APINeig_None.
    API_NeigID neig = RARUrud::ElemID_To_NeigID(typeID);
    return neig != APINeig_None ? neig : APINeig_Symb;
}

}  // namespace

// ---- forced operations -----------------------------------------------------------------------------

bool RARUrud::ForceChangeElem(API_Element* element, const API_Element* mask, const API_ElementMemo* memo,
                              UInt64 memoMask)
{
    // Succeeds when either the direct change or the one retry does. The memo mask is trimmed once
    // and used for both attempts.
    if (element == nullptr) return false;
    const API_ElementMemo* memoArg = nullptr;
    UInt64 maskArg = 0;
    MemoArguments(memo, memoMask, &memoArg, &maskArg);
    if (ACAPI_Element_Change(element, mask, memoArg, maskArg, true) == NoError) return true;

    API_Elem_Head head;
    // The header comes from the host because the caller's element may already hold a new layer,
    // while the refusal depends on the layer the element is on now.
    if (CurrentHeader(element->header.guid, &head) != NoError) return false;
    LayerLift lift;
    lift.Lift(head.layer);
    const bool unlocked = head.lockId > 0 && Tool(head.guid, APITool_Unlock) == NoError;
    bool result = false;
    // Without a lifted layer or a released lock the second attempt would meet the same conditions
    // as the first, so it is left out.
    if (lift.Lifted() || unlocked) result = ACAPI_Element_Change(element, mask, memoArg, maskArg, true) == NoError;
    if (unlocked) Tool(head.guid, APITool_Lock);
    lift.Restore();
    return result;
}

bool RARUrud::ForceChangeMemo(const API_Guid& guid, const API_ElementMemo* memo, UInt64 memoMask, bool runScript,
                              bool* layerLifted)
{
    // Memo and mask go through as given, without the trimming of MemoArguments, so the mask must
    // name only parts the memo really holds.
    GSErrCode err = ACAPI_Element_ChangeMemo(guid, memoMask, memo);
    if (err == NoError) {
        if (runScript) RunScript(guid);
        return true;
    }
    if (!IsLockRefusal(err)) return false;

    API_Elem_Head head;
    if (CurrentHeader(guid, &head) != NoError) return false;
    LayerLift lift;
    // The flag is set to true but never to false, so the caller has to initialise it. It reports
    // the lifting, even if the retry then fails.
    if (lift.Lift(head.layer) && layerLifted != nullptr) *layerLifted = true;
    const bool unlocked = head.lockId > 0 && Tool(guid, APITool_Unlock) == NoError;
    const bool result = ACAPI_Element_ChangeMemo(guid, memoMask, memo) == NoError;
    // The script runs before the lock and the layer flags return, so it works on an element that
    // is still open to changes.
    if (result && runScript) RunScript(guid);
    if (unlocked) Tool(guid, APITool_Lock);
    lift.Restore();
    return result;
}

bool RARUrud::ForceChangeParameters(const API_Guid& guid, const API_ElementMemo* memo, UInt64 memoMask,
                                    bool runScript, bool* layerLifted)
{
    // Adds the parameter bit for the caller. Nothing removes it again on this path, so the memo
    // must carry a parameter list.
    return ForceChangeMemo(guid, memo, memoMask | APIMemoMask_AddPars, runScript, layerLifted);
}

bool RARUrud::ForceCreateElem(API_Element* element, API_ElementMemo* memo, bool runScript)
{
    if (element == nullptr) return false;
    if (ACAPI_Element_Create(element, memo) == NoError) {
        if (runScript) ACAPI_Goodies(APIAny_RunGDLParScriptID, &element->header);
        return true;
    }
    // No element exists yet, so there is no lock to release; only the layer named in the caller's
    // header can be opened. The second attempt is made even if nothing was lifted.
    LayerLift lift;
    lift.Lift(element->header.layer);
    const bool result = ACAPI_Element_Create(element, memo) == NoError;
    if (result && runScript) ACAPI_Goodies(APIAny_RunGDLParScriptID, &element->header);
    lift.Restore();
    return result;
}

bool RARUrud::ForceDeleteElem(const API_Elem_Head& header)
{
    // The element's own header as it stands now decides layer and lock (a caller's copy may be old).
    API_Elem_Head head;
    // If the element cannot be read, the caller's header stands in, so that the deletion is still
    // attempted.
    if (CurrentHeader(header.guid, &head) != NoError) head = header;
    LayerLift lift;
    lift.Lift(head.layer);
    const bool unlocked = head.lockId > 0 && Tool(head.guid, APITool_Unlock) == NoError;
    GS::Array<API_Guid> guids;
    guids.Push(head.guid);
    const bool result = ACAPI_Element_Delete(guids) == NoError;
    // The lock is put back only after a failed deletion, since otherwise there is no element left
    // to lock.
    if (!result && unlocked) Tool(head.guid, APITool_Lock);
    lift.Restore();
    return result;
}

GSErrCode RARUrud::SetElemLayer(const API_Guid& guid, API_AttributeIndex layer)
{
    // Makes a plain change without lifting anything, so a lock refusal reaches the caller as an
    // error. The mask limits the write to the layer field, although the whole record was read.
    API_Element element;
    element.header.guid = guid;
    if (GSErrCode err = ACAPI_Element_Get(&element)) return err;
    element.header.layer = layer;
    API_Element mask;
    ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
    return ACAPI_Element_Change(&element, &mask, nullptr, 0, true);
}

GSErrCode RARUrud::ElementTool(const API_Elem_Head& header, API_ToolCmdID command)
{
    return Tool(header.guid, command);
}

GSErrCode RARUrud::ElementTool(const API_Guid& guid, API_ToolCmdID command) { return Tool(guid, command); }

// ---- reverting a user's edit ------------------------------------------------------------------------------

API_Guid RARUrud::UndoElemChange(const API_NotifyElementType* notification, const API_ActTranPars* tran)
{
    // Returns the guid to go on with: the same one after a change or edit, a new one once a
    // deleted element has been created again, and null without a notification. A failed revert
    // also returns the old guid, so the caller cannot tell it from success.
    if (notification == nullptr) return APINULLGuid;
    const API_Guid guid = notification->elemHead.guid;
    const Int32 kind = notification->notifID;
    if (kind != APINotifyElement_Change && kind != APINotifyElement_Edit && kind != APINotifyElement_Delete) return guid;

    API_Element old;
    old.header.guid = guid;
    API_ElementMemo memo{};
    API_ElementUserData userData{};
    // A deleted element is created again from its whole memo; a change restores its parameters and,
    // for polygon elements, its polygon.
    const UInt64 readMask = kind == APINotifyElement_Delete ? APIMemoMask_All : (APIMemoMask_AddPars | APIMemoMask_Polygon);
    // Memo and user data are released on failure too, since either may have been filled before the
    // call gave up.
    if (ACAPI_Notify_GetParentElement(&old, &memo, readMask, &userData) != NoError) {
        ACAPI_DisposeElemMemoHdls(&memo);
        if (userData.dataHdl != nullptr) BMKillHandle(&userData.dataHdl);
        return guid;
    }
    // A version number without a data block still counts as user data and is written back.
    const bool hasUserData = userData.dataHdl != nullptr || userData.dataVersion != 0;

    API_ActTranPars t;
    if (kind == APINotifyElement_Edit) {
        // The caller's transformation wins over a query to the host. When neither is available,
        // the type 0 matches no branch below and the element stays as edited.
        if (tran != nullptr) t = *tran;
        else if (ACAPI_Notify_GetTranParams(&t) != NoError) t.typeID = 0;
    }
    API_EditCmdID editKind = t.typeID;
    // Brings a code that arrives in reversed form back to the host's constant, so that the
    // comparisons below need to know one form.
    for (API_EditCmdID k : {APIEdit_Drag, APIEdit_Elevate, APIEdit_Mirror, APIEdit_Rotate, APIEdit_Stretch,
                            APIEdit_VertStretch, APIEdit_General})
        if (FourCCReversed(editKind) == k) editKind = k;

    API_Guid result = guid;
    // Changes, general edits and stretches are reverted by writing the old record back; drag,
    // elevate, mirror and rotate are reverted by performing the opposite edit.
    const bool restoreRecord = kind == APINotifyElement_Change ||
                               (kind == APINotifyElement_Edit && (editKind == APIEdit_General || editKind == APIEdit_Stretch ||
                                                                   editKind == APIEdit_VertStretch));
    if (restoreRecord) {
        API_Elem_Head current;
        if (CurrentHeader(guid, &current) == NoError) {
            // The present header replaces the old one before the full mask is applied, so what it
            // holds, such as the layer, stays as it is now and the rest of the record goes back.
            old.header = current;
            API_Element mask;
            ACAPI_ELEMENT_MASK_SETFULL(mask);
            UInt64 memoMask = APIMemoMask_AddPars;
            if (memo.coords != nullptr) memoMask |= APIMemoMask_Polygon;
            if (ForceChangeElem(&old, &mask, &memo, memoMask) && hasUserData) SetUserDataPastLocks(guid, userData);
        }
    } else if (kind == APINotifyElement_Edit &&
               (editKind == APIEdit_Drag || editKind == APIEdit_Elevate || editKind == APIEdit_Mirror ||
                editKind == APIEdit_Rotate)) {
        API_EditPars edit{};
        edit.typeID = editKind;
        // The edit moves the element itself; without this flag the original would stay and a copy
        // would appear.
        edit.withDelete = true;
        switch (editKind) {
            // A drag by (2, -1, 0) is answered with one by (-2, 1, 0).
            case APIEdit_Drag: edit.endC = API_Coord3D{-t.theDisp_x, -t.theDisp_y, -t.theDispZ}; break;
            case APIEdit_Elevate: edit.endC = API_Coord3D{0.0, 0.0, -t.theDispZ}; break;
            case APIEdit_Mirror:
                // Mirroring is its own inverse, so the same axis is used again. Pointing the
                // vector the other way still describes the same line.
                edit.begC = API_Coord3D{t.theOrigo_x, t.theOrigo_y, 0.0};
                edit.endC = API_Coord3D{t.theOrigo_x - t.theAxeVect_x, t.theOrigo_y - t.theAxeVect_y, 0.0};
                break;
            default:  // rotation
                // The angle is given by two points around the origin, and the negated sine turns
                // it round. After a quarter turn (cosine 0, sine 1) about (0, 0) the points are
                // (1, 0) and (0, -1), a quarter turn back.
                edit.origC = API_Coord{t.theOrigo_x, t.theOrigo_y};
                edit.begC = API_Coord3D{t.theOrigo_x + 1.0, t.theOrigo_y, 0.0};
                edit.endC = API_Coord3D{t.theOrigo_x + t.theCosA, t.theOrigo_y - t.theSinA, 0.0};
                break;
        }
        API_Elem_Head current;
        API_ElemTypeID typeID = old.header.typeID;
        if (CurrentHeader(guid, &current) == NoError) typeID = current.typeID;
        GS::Array<API_Neig> items;
        API_Neig neig{};
        neig.neigID = NeigOf(typeID);
        neig.guid = guid;
        items.Push(neig);
        ACAPI_Element_Edit(&items, edit);
    } else if (kind == APINotifyElement_Delete) {
        // The deleted guid is not reused; the header receives the new element's guid, which is
        // then returned.
        old.header.guid = APINULLGuid;
        if (ForceCreateElem(&old, &memo, false)) {
            result = old.header.guid;
            // The new guid has no observer of its own yet, so one is attached for later
            // notifications.
            ACAPI_Element_AttachObserver(result, 0);
            if (hasUserData) SetUserDataPastLocks(result, userData);
        }
    }

    // Freed last, because the change, the creation and the user data call above still read from
    // both.
    if (userData.dataHdl != nullptr) BMKillHandle(&userData.dataHdl);
    ACAPI_DisposeElemMemoHdls(&memo);
    return result;
}

void RARUrud::TranToEdit(const API_ActTranPars& tran, API_EditPars& edit)
{
    // Builds the edit that repeats a transformation, where UndoElemChange builds its opposite. A
    // kind without a case below, such as elevate, leaves typeID at 0, which the caller has to
    // check.
    std::memset(static_cast<void*>(&edit), 0, sizeof edit);
    edit.withDelete = true;
    API_EditCmdID kind = tran.typeID;
    if (FourCCReversed(kind) == APIEdit_Drag || FourCCReversed(kind) == APIEdit_Mirror ||
        FourCCReversed(kind) == APIEdit_Rotate || FourCCReversed(kind) == APIEdit_Stretch)
        kind = FourCCReversed(kind);
    switch (kind) {
        case APIEdit_Drag:
            edit.typeID = kind;
            edit.endC = API_Coord3D{tran.theDisp_x, tran.theDisp_y, tran.theDispZ};
            break;
        case APIEdit_Mirror:
            edit.typeID = kind;
            edit.begC = API_Coord3D{tran.theOrigo_x, tran.theOrigo_y, 0.0};
            edit.endC = API_Coord3D{tran.theOrigo_x + tran.theAxeVect_x, tran.theOrigo_y + tran.theAxeVect_y, 0.0};
            break;
        case APIEdit_Rotate:
            edit.typeID = kind;
            edit.origC = API_Coord{tran.theOrigo_x, tran.theOrigo_y};
            // The start point lies one unit to the right of the origin, the end point at the
            // turned position. About (2, 3) with cosine 0 and sine 1, the points are (3, 3) and
            // (2, 4), a quarter turn forward.
            edit.begC = API_Coord3D{tran.theOrigo_x + 1.0, tran.theOrigo_y, 0.0};
            edit.endC = API_Coord3D{tran.theOrigo_x + tran.theCosA, tran.theOrigo_y + tran.theSinA, 0.0};
            break;
        case APIEdit_Stretch:
            edit.typeID = kind;
            // A stretch is passed on in plan only; a vertical displacement is dropped.
            edit.endC = API_Coord3D{tran.theDisp_x, tran.theDisp_y, 0.0};
            break;
        default: break;
    }
}

// ---- reading ---------------------------------------------------------------------------------------------------

bool RARUrud::GetParameters(const API_Guid& guid, API_AddParType*** params)
{
    // True means the list came from the host's parameter session. On the second path the result is
    // false even when a list is delivered, so callers should look at the pointer itself.
    if (params == nullptr) return false;
    *params = nullptr;
    API_ParamOwnerType owner{};
    owner.guid = guid;
    if (ACAPI_Goodies(APIAny_OpenParametersID, &owner) == NoError) {
        API_GetParamsType got{};
        const GSErrCode err = ACAPI_Goodies(APIAny_GetActParametersID, &got);
        // Closed before the error is checked, so that the opened session ends on both outcomes.
        ACAPI_Goodies(APIAny_CloseParametersID);
        if (err == NoError) {
            *params = got.params;
            return true;
        }
    }
    // Run before the memo is read, so that the list reflects what the script sets.
    RunScript(guid);
    API_ElementMemo memo{};
    if (ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars) == NoError) {
        *params = memo.params;
        // Detaching the list keeps the disposal below from freeing it; from here on it belongs to
        // the caller.
        memo.params = nullptr;
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    return false;
}

GSErrCode RARUrud::GetDefaultElement(API_Element* element, API_ElementMemo* memo)
{
    if (element == nullptr) return APIERR_BADPARS;
    if (GSErrCode err = ACAPI_Element_GetDefaults(element, memo)) return err;
    // Objects alone are normalised: placement left over from the user's default settings, such as
    // rotation, mirroring or scaling, would otherwise pass into new elements.
    if (element->header.typeID == API_ObjectID) {
        API_ObjectType& o = element->object;
        o.angle = 0.0;
        o.level = 0.0;
        o.xRatio = 1.0;
        o.yRatio = 1.0;
        o.pos = API_Coord{0.0, 0.0};
        o.reflected = false;
        o.useXYFixSize = false;
        o.useXYRatio = false;
        o.fixPoint = 0;
        o.lockedToStory = false;
    }
    return NoError;
}

GSErrCode RARUrud::GetElementOwner(API_ElemTypeID typeID, const API_Guid& guid, API_Guid* owner)
{
    if (owner == nullptr) return APIERR_BADPARS;
    *owner = APINULLGuid;
    // Type 0 means the caller does not know the type, which costs one extra header read.
    if (typeID == 0) {
        API_Elem_Head head{};
        head.guid = guid;
        if (GSErrCode err = ACAPI_Element_GetHeader(&head, APIElemMask_FromFloorplan)) return err;
        typeID = head.typeID;
    }
    // For other types the answer is success with a null owner, so NoError alone does not mean an
    // owner was found.
    if (typeID != API_WindowID && typeID != API_DoorID && typeID != API_ObjectID && typeID != API_LampID &&
        typeID != API_TextID && typeID != API_SkylightID)
        return NoError;
    API_Element element;
    element.header.guid = guid;
    if (GSErrCode err = ACAPI_Element_Get(&element, APIElemMask_FromFloorplan)) return err;
    // The type just read decides which union member is used, not the caller's argument, which
    // could be wrong.
    switch (element.header.typeID) {
        case API_WindowID:
        case API_DoorID:
        case API_SkylightID: *owner = element.window.owner; break;
        case API_ObjectID:
        case API_LampID: *owner = element.object.owner; break;
        case API_TextID: *owner = element.text.owner; break;
        default: break;
    }
    return NoError;
}

// ---- selection and undo sessions ---------------------------------------------------------------------------------

void RARUrud::SelectAndZoom(TypVektor<API_Guid> guids, bool zoom)
{
    GS::Array<API_Neig> items;
    GS::Array<API_Elem_Head> heads;
    for (UInt32 i = 0; i < guids.GetSize(); ++i) {
        API_Elem_Head head;
        // Guids that no longer name an element are passed over, and the rest are still selected.
        if (CurrentHeader(guids[i], &head) != NoError) continue;
        API_Neig neig{};
        neig.neigID = NeigOf(head.typeID);
        neig.guid = guids[i];
        items.Push(neig);
        heads.Push(head);
    }
    // Checked before deselecting, so a list without a valid element leaves the user's selection
    // untouched.
    if (items.IsEmpty()) return;
    ACAPI_Element_DeselectAll();
    ACAPI_Element_Select(items, true);
    if (!zoom) return;

    API_Box rect;
    bool any = false;
    for (const API_Elem_Head& head : heads) {
        API_Box3D box;
        if (ACAPI_Database(APIDb_CalcBoundsID, const_cast<API_Elem_Head*>(&head), &box) != NoError) continue;
        // The first box seeds the rectangle, since starting from zeros would pull the project
        // origin into the view.
        if (!any) {
            rect = API_Box{box.xMin, box.yMin, box.xMax, box.yMax};
            any = true;
        } else {
            rect.xMin = std::min(rect.xMin, box.xMin);
            rect.yMin = std::min(rect.yMin, box.yMin);
            rect.xMax = std::max(rect.xMax, box.xMax);
            rect.yMax = std::max(rect.yMax, box.yMax);
        }
    }
    if (!any) return;
    // Adds a margin of 5 percent per side: x from 10 to 30 gives dx = 1 and a view from 9 to 31.
    const double dx = 0.05 * (rect.xMax - rect.xMin), dy = 0.05 * (rect.yMax - rect.yMin);
    rect.xMin -= dx;
    rect.xMax += dx;
    rect.yMin -= dy;
    rect.yMax += dy;
    ACAPI_Automate(APIDo_ZoomID, &rect);
}

// Counts the session and ignores the name; no host undo call is made here.
void RARUrud::OpenUndoableSession(const char*) { ++undoNum; }

void RARUrud::CloseUndoableSession()
{
    // A close without a matching open leaves the count at 0 instead of making it negative.
    if (undoNum > 0) --undoNum;
}
