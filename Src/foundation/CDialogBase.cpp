/*
 * Runs one host dialog per object, as a dockable palette, a modeless or a modal dialog. The
 * opening calls set the type, then pass the object to the host as user data; messages return
 * through BaseHandler, which finds the object, prepares the window on its first initialisation and
 * calls the derived DialogHandler. MarkClosed ends every way of closing and puts the object back
 * into its unopened state. Two static arrays link palette-manager reference ids to objects, and
 * PaletteCallBack searches them to act on the host's requests.
 */
#include "foundation/CDialogBase.hpp"

#include <algorithm>

// Parallel to paletteDialogs: index i in both arrays describes one entry, so additions and
// deletions must be made on both. An id of 0 marks an entry added by MakePaletteDialog, which has
// no reference id registered with the host.
GS::Array<short> CDialogBase::paletteIdentifiers;
GS::Array<CDialogBase*> CDialogBase::paletteDialogs;

// ---- construction --------------------------------------------------------------------------------

CDialogBase::CDialogBase()
{
    // InitCDialogBase leaves the guid alone. While it stays null, ResetDialog does not reopen the
    // object and DialogStateChanged records it as not docked.
    paletteGuid.SetNull();
    InitCDialogBase();
}

CDialogBase::CDialogBase(short resId)
{
    paletteGuid.SetNull();
    InitCDialogBase();
    // Set after InitCDialogBase, which zeroes both ids.
    resourceId = resId;
    dialogId = resId;
}

// Only assigns fields. On an open object it would forget the live window and its registration
// without closing or unregistering them.
void CDialogBase::InitCDialogBase()
{
    dialogId = 0;
    dialogType = DialogTypeClosed;
    resourceId = 0;
    controlsEnabled = true;
    controlFlags = 1;
    hasSavedGeometry = false;
    wasOpen = false;
    docked = false;
    width = 0;
    height = 0;
    posX = 0;
    posY = 0;
    dialogResModule = ACAPI_GetOwnResModule();
    iconResModule = ACAPI_GetOwnResModule();
    liveId = 0;
    awaitingInit = false;
    liveRegistration = 0;
}

CDialogBase::~CDialogBase()
{
    // Both are copied before the type is cleared, because the type decides which closing call the
    // window needs.
    const short id = liveId;
    const DialogType type = dialogType;
    // From here on BaseHandler ignores this object: the close message of the window must not reach
    // the handler of a derived object that no longer exists.
    dialogType = DialogTypeClosed;
    if (type != DialogTypeClosed && id != 0 && DGIsDialogOpen(id)) {
        if (type == DialogTypeModal)
            DGAbortModalDialog(id, DG_CANCEL);
        else
            DGModelessClose(id);
    }
    // BaseHandler has ignored the close message, so the live registration is still to be given up
    // here.
    MarkClosed();
    RemoveFromRegistry();
}

// The modules are used only by the opening calls, so a change takes effect at the next opening.
void CDialogBase::SetResModule(GSResModule dialogModule, GSResModule iconModule)
{
    dialogResModule = dialogModule;
    iconResModule = iconModule != 0 ? iconModule : dialogModule;
}

// ---- opening and closing -------------------------------------------------------------------------

void CDialogBase::RememberResourceId()
{
    // Before the first opening dialogId holds the resource id, and a live id may then overwrite
    // it. With resource 300 and live id 7, dialogId goes 300, 7 and, through MarkClosed, back to
    // 300.
    if (resourceId == 0) resourceId = dialogId;
}

// May run more than once for one closing, for example from BaseHandler and then from Close:
// liveRegistration is zeroed, so the host is asked to unregister it once.
void CDialogBase::MarkClosed()
{
    if (liveRegistration != 0) {
        ACAPI_UnregisterModelessWindow(liveRegistration);
        liveRegistration = 0;
    }
    dialogType = DialogTypeClosed;
    if (resourceId != 0) dialogId = resourceId;
    liveId = 0;
    awaitingInit = false;
}

short CDialogBase::MakePaletteDialog(int flags, bool, short, short, short, short, short, short)
{
    if (dialogType != DialogTypeClosed) return ResultDone;
    // The type must be set before the host call, since BaseHandler drops messages for a closed
    // object and the initialisation message would be lost.
    dialogType = DialogTypePalette;
    RememberResourceId();
    if (flags >= 0) controlFlags = flags;
    if (resourceId != 0) {
        awaitingInit = true;
        const short id = DGCreateDockablePalette(dialogResModule, resourceId, iconResModule, BaseHandler,
                                                 reinterpret_cast<DGUserData>(this), paletteGuid);
        awaitingInit = false;
        dialogId = id;
        liveId = id;
    }
    // Entered after the create call on purpose: BaseHandler registers the live id itself only
    // while the registry is empty, and an earlier entry would prevent that. The entry is kept even
    // when the opening failed.
    if (!IsRegistered(this)) {
        paletteIdentifiers.Push(0);
        paletteDialogs.Push(this);
    }
    // A zero id means that nothing was created. A changed type means that the window was closed
    // while it initialised; MarkClosed then also clears the ids assigned just above.
    if (dialogId != 0 && dialogType == DialogTypePalette) {
        DGBeginProcessEvents(dialogId);
        DGShowModelessDialog(dialogId, DG_TOP_MODAL);
        return ResultDone;
    }
    MarkClosed();
    return ResultFailed;
}

short CDialogBase::MakeModelessDialog()
{
    if (dialogType != DialogTypeClosed) return ResultDone;
    dialogType = DialogTypeModeless;
    RememberResourceId();
    awaitingInit = true;
    const short id = DGModelessInit(dialogResModule, GetResourceDialogID(), iconResModule, BaseHandler,
                                    reinterpret_cast<DGUserData>(this));
    awaitingInit = false;
    // A non-zero id is not enough: the handler may have closed the window during initialisation,
    // which resets the type.
    if (id == 0 || dialogType != DialogTypeModeless) {
        MarkClosed();
        return ResultFailed;
    }
    // Assigned only now, so during initialisation GetDialogID still gives the resource id, while
    // liveId, set by BaseHandler, already holds the live one.
    dialogId = id;
    liveId = id;
    DGBeginProcessEvents(id);
    DGShowModelessDialog(id, DG_TOP_MODAL);
    return ResultDone;
}

short CDialogBase::MakeModalDialog()
{
    if (dialogType != DialogTypeClosed) return ResultDone;
    dialogType = DialogTypeModal;
    RememberResourceId();
    awaitingInit = true;
    // Returns when the dialog has ended. dialogId keeps the resource id throughout; the live id is
    // found only in liveId.
    const short result = DGModalDialog(dialogResModule, GetResourceDialogID(), iconResModule, BaseHandler,
                                       reinterpret_cast<DGUserData>(this));
    MarkClosed();
    return result;
}

void CDialogBase::Close()
{
    if (dialogType != DialogTypeClosed && liveId != 0 && DGIsDialogOpen(liveId)) {
        // Copied because the close message can reach BaseHandler during the call, and its
        // MarkClosed zeroes liveId.
        const short id = liveId;
        if (dialogType == DialogTypeModal)
            DGAbortModalDialog(id, DG_CANCEL);
        else
            DGModelessClose(id);
    }
    MarkClosed();
}

void CDialogBase::DialogClosed() { MarkClosed(); }

// ---- state ---------------------------------------------------------------------------------------

void CDialogBase::EnableControls()
{
    // The flag makes repeated calls harmless, but they do not nest: one enable undoes two
    // disables.
    if (!controlsEnabled) {
        DGEnableItem(dialogId, DG_ALL_ITEMS);
        controlsEnabled = true;
    }
}

void CDialogBase::DisableControls()
{
    if (controlsEnabled) {
        DGDisableItem(dialogId, DG_ALL_ITEMS);
        controlsEnabled = false;
    }
}

// Shares controlsEnabled with EnableControls and DisableControls but calls the host directly, so
// overrides of those two do not run.
void CDialogBase::EnableAllControl(bool enable)
{
    if (controlsEnabled == enable) return;
    if (enable)
        DGEnableItem(dialogId, DG_ALL_ITEMS);
    else
        DGDisableItem(dialogId, DG_ALL_ITEMS);
    controlsEnabled = enable;
}

void CDialogBase::DialogStateChanged(short id, bool open, bool keepOpenState)
{
    if (dialogType == DialogTypeClosed) return;
    // A window that is not there has no geometry to record (it would read as 0 x 0 at 0, 0).
    if (DGIsDialogOpen(id)) {
        short x = 0, y = 0, w = 0, h = 0;
        DGGetDialogClientPosition(id, &x, &y);
        DGGetDialogClientSize(id, DG_CURRENT_SIZE, &w, &h);
        posX = x;
        posY = y;
        width = w;
        height = h;
        // What was recorded is where the window opens next time, in this session as in the next.
        if (w > 0 && h > 0) hasSavedGeometry = true;
    }
    // The open flag and the docking are recorded even when the host no longer has the window.
    if (!keepOpenState) wasOpen = open;
    docked = !paletteGuid.IsNull() && DGIsPaletteDocked(paletteGuid);
}

// The order is the stored format, height before width, and must match LoadRecordHead. Writing
// stops at the first failure, which can leave part of a head in the stream.
bool CDialogBase::SaveRecordHead(CDataRecorder& stream, short version) const
{
    bool ok = stream << version;
    ok = ok && (stream << wasOpen);
    ok = ok && (stream << docked);
    ok = ok && (stream << posX);
    ok = ok && (stream << posY);
    ok = ok && (stream << height);
    ok = ok && (stream << width);
    return ok;
}

bool CDialogBase::LoadRecordHead(CDataRecorder& stream, RecordHead& head)
{
    return (stream >> head.version) && (stream >> head.open) && (stream >> head.docked) && (stream >> head.x) &&
           (stream >> head.y) && (stream >> head.height) && (stream >> head.width);
}

void CDialogBase::ApplyRecordHead(const RecordHead& head)
{
    wasOpen = head.open;
    docked = head.docked;
    posX = head.x;
    posY = head.y;
    height = head.height;
    width = head.width;
    hasSavedGeometry = true;
}

bool CDialogBase::SaveData(CDataRecorder& stream)
{
    return SaveRecordHead(stream, RecordVersion);
}

bool CDialogBase::LoadData(CDataRecorder& stream)
{
    // Read into a temporary first: a stream that ends after x must not leave a new x beside an old
    // y.
    RecordHead head;
    if (!LoadRecordHead(stream, head))
        return false;
    ApplyRecordHead(head);
    return true;
}

// Brings the window in line with wasOpen, so a stored record has to be loaded before this call to
// have an effect.
void CDialogBase::ResetDialog(int flags)
{
    if (wasOpen) {
        if (dialogType == DialogTypeClosed && !paletteGuid.IsNull()) MakePaletteDialog(flags, true, 100, 100, 3, 4, 0, 0);
    } else if (dialogType != DialogTypeClosed) {
        Close();
    }
}

// ---- host callbacks ------------------------------------------------------------------------------

namespace {

// Applies a stored client position and size, fitted to the screen as it is now (the record may come
// from another screen, or be damaged): the size no larger than the screen area, nor smaller than the
// window allows, and the window wholly on the screen area.
void RestoreGeometry(short dialId, const CDialogBase& window)
{
    // With a screen area of 1920 x 1080 at 0, 0, a saved 400 x 1200 window at 3000, -50 is reduced
    // to 400 x 1080 and, if the host accepts that size, placed at 1520, 0.
    short left = 0, top = 0, right = 0, bottom = 0;
    DGGetScreenArea(&left, &top, &right, &bottom);
    const int areaWidth = std::max(right - left, 1);
    const int areaHeight = std::max(bottom - top, 1);
    DGSetDialogClientSize(dialId, static_cast<short>(std::min<int>(window.GetSavedWidth(), areaWidth)),
                          static_cast<short>(std::min<int>(window.GetSavedHeight(), areaHeight)), 1, true);
    // The size is read back because the host may have chosen another one, and the position must
    // fit the real size.
    short width = 0, height = 0;
    DGGetDialogClientSize(dialId, DG_CURRENT_SIZE, &width, &height);
    // std::clamp needs a lower bound not above the upper one. For a window wider than the area,
    // right - width falls below left, so the inner max puts the window at the left edge.
    const int x = std::clamp<int>(window.GetSavedX(), left, std::max<int>(left, right - width));
    const int y = std::clamp<int>(window.GetSavedY(), top, std::max<int>(top, bottom - height));
    DGSetDialogClientPosition(dialId, static_cast<short>(x), static_cast<short>(y));
}

}  // namespace

short CDialogBase::BaseHandler(short message, short dialId, short item, DGUserData userData,
                               DGMessageData messageData)
{
    auto* obj = reinterpret_cast<CDialogBase*>(userData);
    if (obj == nullptr || obj->dialogType == DialogTypeClosed) return 0;

    // Messages of tab pages come through the callback of the window that holds them; only the
    // first initialisation after an opening call is the window's own.
    if (message == DG_MSG_INIT && obj->awaitingInit) {
        // Cleared at once, so that later initialisation messages from tab pages do not replace
        // liveId.
        obj->awaitingInit = false;
        obj->liveId = dialId;
        if (obj->dialogType == DialogTypePalette) {
            // A palette's handler thus finds the live id in dialogId before the create call has
            // returned.
            obj->dialogId = dialId;
            if (paletteIdentifiers.IsEmpty() && obj->liveRegistration == 0 &&
                ACAPI_RegisterModelessWindow(dialId, PaletteCallBack, obj->controlFlags,
                                             GSGuid2APIGuid(obj->paletteGuid)) == NoError)
                obj->liveRegistration = dialId;
        }
        // The stored geometry is applied before the handler runs, so that the handler lays the window
        // out against it and records it. A record without a size (written before the window was ever
        // open) holds no geometry.
        if (obj->hasSavedGeometry && obj->width > 0 && obj->height > 0) RestoreGeometry(dialId, *obj);
    }

    // Decided before the handler runs, because a handler that calls Close zeroes liveId. The
    // object is read again after its own close message, so the handler must not destroy it there.
    const bool ownClose = message == DG_MSG_CLOSE && obj->liveId != 0 && dialId == obj->liveId;
    const short result = obj->DialogHandler(message, dialId, item, messageData);

    // Modal dialogs are left out: MakeModalDialog marks them closed once the host call returns.
    if (ownClose && (obj->dialogType == DialogTypePalette || obj->dialogType == DialogTypeModeless)) obj->MarkClosed();
    return result;
}

GSErrCode CDialogBase::PaletteCallBack(Int32 referenceId, API_PaletteMessageID message, Int64 param)
{
    // The registered entry of the reference id and the window it stands for.
    CDialogBase* entry = nullptr;
    for (GS::UIndex i = 0; i < paletteIdentifiers.GetSize(); ++i) {
        if (paletteIdentifiers[i] == referenceId) {
            entry = paletteDialogs[i];
            break;
        }
    }
    short target = 0;
    if (entry != nullptr) {
        // A closed palette has no window: its dialogId is only its resource id.
        target = entry->dialogType != DialogTypeClosed ? entry->liveId : 0;
    } else if (referenceId >= -32768 && referenceId <= 32767) {
        // Without an entry the reference id is taken as a live dialog id, which is what
        // BaseHandler registers. The range check stops a larger value from wrapping in the cast:
        // 65546 would become 10.
        target = static_cast<short>(referenceId);
    }

    // The palette object of that resource.
    CDialogBase* palette = nullptr;
    // Compared by resource id, not by the registry's reference id; the result serves only the
    // disable and enable messages.
    for (CDialogBase* p : paletteDialogs) {
        if (p != nullptr && p->GetResourceDialogID() == referenceId) {
            palette = p;
            break;
        }
    }

    switch (message) {
        case APIPalMsg_ClosePalette:
            if (target != 0 && DGIsDialogOpen(target)) DGModelessClose(target);
            break;
        case APIPalMsg_HidePalette_Begin:
            if (target != 0) DGHideModelessDialog(target);
            break;
        case APIPalMsg_HidePalette_End:
            if (target != 0) DGShowModelessDialog(target, DG_TOP_MODAL);
            break;
        case APIPalMsg_DisableItems_Begin:
            if (palette != nullptr && palette->dialogType != DialogTypeClosed) palette->DisableControls();
            break;
        case APIPalMsg_DisableItems_End:
            if (palette != nullptr && palette->dialogType != DialogTypeClosed) palette->EnableControls();
            break;
        case APIPalMsg_OpenPalette:
            if (entry != nullptr) entry->MakePaletteDialog(1, true, 100, 100, 3, 4, 0, 0);
            break;
        case APIPalMsg_IsPaletteVisible:
            // param carries the address of the bool that receives the answer; 0 means there is
            // nowhere to write it.
            if (param != 0)
                *reinterpret_cast<bool*>(param) = target != 0 && DGIsModelessDialogVisible(target);
            break;
        default:
            break;
    }
    return NoError;
}

// ---- registry ------------------------------------------------------------------------------------

bool CDialogBase::IsRegistered(const CDialogBase* palette)
{
    for (const CDialogBase* p : paletteDialogs)
        if (p == palette) return true;
    return false;
}

void CDialogBase::AddPaletteToCallback(short referenceId, CDialogBase* palette)
{
    if (palette == nullptr) return;
    // The control flags and guid are handed over here, so they must be set before this call.
    ACAPI_RegisterModelessWindow(referenceId, PaletteCallBack, palette->controlFlags,
                                 GSGuid2APIGuid(palette->paletteGuid));
    paletteIdentifiers.Push(referenceId);
    paletteDialogs.Push(palette);
}

CDialogBase* CDialogBase::GetPaletteDialog(short resId)
{
    for (CDialogBase* p : paletteDialogs)
        if (p != nullptr && p->GetResourceDialogID() == resId) return p;
    return nullptr;
}

void CDialogBase::RemoveFromRegistry()
{
    // Runs backwards so that a deletion does not shift entries still to be visited; an object may
    // have several.
    for (GS::UIndex i = paletteDialogs.GetSize(); i-- > 0;) {
        if (paletteDialogs[i] != this) continue;
        const short ref = paletteIdentifiers[i];
        paletteDialogs.Delete(i);
        paletteIdentifiers.Delete(i);
        // The palette manager keeps a reference id as long as another entry still answers for it.
        if (ref != 0 && !paletteIdentifiers.Contains(ref)) ACAPI_UnregisterModelessWindow(ref);
    }
}

void CDialogBase::UnregisterPalettes()
{
    // Several entries can share a reference id, and this list keeps it from being unregistered
    // twice.
    GS::Array<short> done;
    for (short ref : paletteIdentifiers) {
        if (ref == 0 || done.Contains(ref)) continue;
        ACAPI_UnregisterModelessWindow(ref);
        done.Push(ref);
    }
    // Live registrations are not in paletteIdentifiers and need their own pass. Zeroing them keeps
    // a later MarkClosed from unregistering again; the windows themselves stay open.
    for (CDialogBase* p : paletteDialogs) {
        if (p != nullptr && p->liveRegistration != 0) {
            ACAPI_UnregisterModelessWindow(p->liveRegistration);
            p->liveRegistration = 0;
        }
    }
    paletteIdentifiers.Clear();
    paletteDialogs.Clear();
}
