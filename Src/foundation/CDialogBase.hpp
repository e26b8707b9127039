// CDialogBase: the base of every window of the add-on (modal dialogs, modeless dialogs, dockable
// palettes and the pages of the roll-down palette). One object is bound to one host dialog: it opens
// the dialog from its resource, receives every dialog message through one static callback
// (BaseHandler) and hands it to its DialogHandler, remembers a palette's position, size, docking and
// open state across sessions, and keeps the palette registry that connects the host's
// palette-manager messages (hide, show, disable, enable, open, close, visibility query) to the
// palette objects.
//
// Life cycle of the registry: entries are added by AddPaletteToCallback and by the first
// MakePaletteDialog of an unregistered palette, and removed when their object is destroyed (a
// reference id is unregistered from the palette manager when its last entry goes) or by
// UnregisterPalettes. The registry therefore never holds a pointer to a destroyed object.
//
// Saved geometry: once LoadData has read a record, or the window's geometry has been recorded while
// it was open, the stored client position and size are applied to the window while it initialises,
// before the derived handler sees the initialisation message, so that the handler lays itself out
// against the restored size and records it. A window therefore reopens where it was closed, fitted
// to the screen as it is then: no larger than the screen area and wholly on it.
#pragma once

#include "HostApi.hpp"
#include "foundation/CDataRecorder.hpp"
#include "GSRoot.hpp"

enum DialogType : UInt16 {
    DialogTypeClosed = 0,
    DialogTypeModal = 1,
    DialogTypeModeless = 2,
    DialogTypePalette = 3
};

class CDialogBase {
public:
    // Results of the opening calls.
    static constexpr short ResultDone = 0;
    static constexpr short ResultFailed = 2;
    // Version of the saved palette record.
    static constexpr short RecordVersion = 1;

    CDialogBase();
    explicit CDialogBase(short resourceId);
    // Closes the window when it is open (its close message no longer reaches the handler: the
    // derived object is already gone) and removes the object's registry entries.
    virtual ~CDialogBase();

    CDialogBase(const CDialogBase&) = delete;
    CDialogBase& operator=(const CDialogBase&) = delete;

    // ---- opening and closing (results: 0 done, 2 failed) -----------------------------------------
    // Opens the object as a dockable palette. Only the first argument is used: a non-negative value
    // replaces the stored control flags. Already open: nothing, 0.
    virtual short MakePaletteDialog(int controlFlags, bool = true, short = 100, short = 100, short = 3, short = 4,
                                    short = 0, short = 0);
    // Runs the object as a modal dialog; the item that ended it, or 0 when the object is already open.
    short MakeModalDialog();
    // Opens and shows the object as a modeless dialog; 0, or 2 when the host cannot create it.
    short MakeModelessDialog();
    // Closes the host window when it is open; the object is closed afterwards in any case.
    void Close();
    // Marks the object closed without touching the host window.
    void DialogClosed();

    // ---- state -----------------------------------------------------------------------------------
    short GetDialogID() const { return dialogId; }
    DialogType GetDialogType() const { return dialogType; }
    // The resource id, also while the window is open.
    short GetResourceDialogID() const { return resourceId != 0 ? resourceId : dialogId; }
    // No native window handle is exposed.
    void* GetHWND() const { return nullptr; }
    void SetControlFlags(int flags) { controlFlags = flags; }
    int GetControlFlags() const { return controlFlags; }
    // An icon module of 0 means the dialog module.
    void SetResModule(GSResModule dialogModule, GSResModule iconModule);

    bool HasSavedGeometry() const { return hasSavedGeometry; }
    bool WasOpen() const { return wasOpen; }
    bool WasDocked() const { return docked; }
    short GetSavedX() const { return posX; }
    short GetSavedY() const { return posY; }
    short GetSavedWidth() const { return width; }
    short GetSavedHeight() const { return height; }
    bool AreControlsEnabled() const { return controlsEnabled; }
    const GS::Guid& GetPaletteGuid() const { return paletteGuid; }

    virtual void EnableControls();
    virtual void DisableControls();
    void EnableAllControl(bool enable);

    // Records the client position and size of dialog `id` (applied at the next opening), the open
    // flag (unless keepOpenState) and whether the host has the palette docked. A closed object
    // records nothing.
    void DialogStateChanged(short id, bool open, bool keepOpenState);

    // Writes the palette record: version 1, wasOpen, docked, x, y, height, width. False when a write
    // failed.
    virtual bool SaveData(CDataRecorder& stream);
    // Reads the palette record and marks the geometry as saved. False, changing nothing, when the
    // record cannot be read completely.
    virtual bool LoadData(CDataRecorder& stream);
    // Reopens a closed dockable palette that was open, closes an open one that was not.
    virtual void ResetDialog(int controlFlags);

    // The message handler of the derived window.
    virtual short DialogHandler(short message, short dialogId, short item, long long messageData) = 0;

    // ---- host callbacks --------------------------------------------------------------------------
    // The dialog callback of every window opened by this class; the user data is the object.
    static short BaseHandler(short message, short dialogId, short item, DGUserData userData,
                             DGMessageData messageData);
    // The palette-manager callback of every palette; always 0.
    static GSErrCode PaletteCallBack(Int32 referenceId, API_PaletteMessageID message, Int64 param);

    // ---- registry --------------------------------------------------------------------------------
    // Registers the palette with the host palette manager under the reference id and appends the
    // pair to the registry.
    static void AddPaletteToCallback(short referenceId, CDialogBase* palette);
    // The first registered palette whose resource id equals the argument; nullptr when none.
    static CDialogBase* GetPaletteDialog(short resourceId);
    // Unregisters every reference id from the host and empties the registry.
    static void UnregisterPalettes();
    static const GS::Array<short>& GetPaletteIdentifiers() { return paletteIdentifiers; }
    static const GS::Array<CDialogBase*>& GetPaletteDialogs() { return paletteDialogs; }

protected:
    // The head every palette record starts with.
    struct RecordHead {
        short version = 0;
        bool open = false;
        bool docked = false;
        short x = 0;
        short y = 0;
        short height = 0;
        short width = 0;
    };
    // Writes the head of the record with the given version and this object's state.
    bool SaveRecordHead(CDataRecorder& stream, short version) const;
    static bool LoadRecordHead(CDataRecorder& stream, RecordHead& head);
    // Takes the head's state and marks the geometry as saved.
    void ApplyRecordHead(const RecordHead& head);

    void InitCDialogBase();
    // The live host id of the object's own window while it is open (also for modal dialogs), else 0.
    short GetLiveDialogID() const { return liveId; }

    bool hasSavedGeometry;
    bool wasOpen;
    bool docked;
    short width;
    short height;
    short posX;
    short posY;
    short dialogId;
    DialogType dialogType;
    bool controlsEnabled;
    GS::Guid paletteGuid;
    short resourceId;
    int controlFlags;
    GSResModule dialogResModule;
    GSResModule iconResModule;

    static GS::Array<short> paletteIdentifiers;
    static GS::Array<CDialogBase*> paletteDialogs;

private:
    // Remembers the resource id on the first opening.
    void RememberResourceId();
    // Closed again: type 0, the resource id back in dialogId, no live window.
    void MarkClosed();
    void RemoveFromRegistry();
    static bool IsRegistered(const CDialogBase* palette);

    // The live id of the own window (0 while closed).
    short liveId = 0;
    // The own window's initialisation message has not arrived yet.
    bool awaitingInit = false;
    // The live id this palette registered with the palette manager itself (no registry entry).
    short liveRegistration = 0;
};
