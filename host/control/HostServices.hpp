// Emulator control of the host services (not part of the add-on programming interface): loading the
// add-on, the host's own project actions with their events, user edits delivered as notification
// batches, selection, teamwork members and their reservations, menus, module commands, the event
// loop, preferences, the extension stand-in and the tool-settings panels. Used by tervalon-host and
// the tests.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "HostApiServices.hpp"
#include "HostWorld.hpp"

namespace HostServices {

// =================================================================================================
// Add-on loading and protocol
// =================================================================================================

struct EntryPoints {
    CheckEnvironmentProc* checkEnvironment = nullptr;
    RegisterInterfaceProc* registerInterface = nullptr;
    InitializeProc* initialize = nullptr;
    FreeDataProc* freeData = nullptr;
    GDXUpdateNeededProc* gdxUpdateNeeded = nullptr;  // optional
};

struct LoadOptions {
    Int32 applicationId = APIAppl_HostApplicationID;  // what CheckEnvironment is told
};

// Opens the add-on's shared library (dlopen RTLD_NOW), looks up its entry points and runs the
// protocol: CheckEnvironment, RegisterInterface, Initialize. False with a message when the library
// or an entry point is missing, the add-on declines the host (CheckEnvironment 0: nothing further is
// called, the library is closed) or RegisterInterface/Initialize fail.
bool LoadAddOn(const std::string& path, std::string* error = nullptr, const LoadOptions& options = {});
// The same protocol with entry points linked into the caller. `location` is the add-on's file
// location as ACAPI_GetOwnLocation reports it.
bool LoadAddOnEntryPoints(const EntryPoints& entryPoints, const std::string& location, std::string* error = nullptr,
                          const LoadOptions& options = {});
bool IsAddOnLoaded();
// Calls FreeData (when Initialize had succeeded), drops every registration and installed callback and
// closes the library. No-op without an add-on.
void UnloadAddOn();
// Quits the session the way the host does on exit: the quit event, then FreeData and unload.
void Quit();

struct AddOnInfo {
    API_AddonType type = APIAddon_DontRegister;
    std::string name, description;  // UTF-8, as CheckEnvironment filled them
    std::string path;
    API_ModulID moduleId;
    int keepInMemoryCalls = 0;
};
AddOnInfo GetAddOnInfo();

// Every registration and installation the add-on made, in order, e.g.
// "Register_Menu 32500 32510 0 0", "Install_ModulCommandHandler GRNE 1".
std::vector<std::string> RegistrationLog();

// Appends an entry to the registration log (for registrations implemented by other host areas, such
// as ACAPI_Register_BuiltInLibrary).
void RecordRegistration(const std::string& entry);

// Calls the add-on's GDXUpdateNeeded export (as its extension does); false when there is none.
bool CallGDXUpdateNeeded();

// =================================================================================================
// The extension stand-in beside the add-on
// =================================================================================================

// The path where the add-on looks for its extension: the add-on file's folder, "Tervalon.gdx",
// "Contents", "MacOS", "Tervalon".
std::string GdxStandInPath();
// true when the host holds the stand-in loaded (it does so from LoadAddOn on while the file exists).
bool IsGdxStandInLoaded();
// The category name the add-on last published for `id`; false when none.
bool GdxCategoryName(Int32 id, GS::UniString* name);
// Every published name by id, in id order.
std::vector<std::pair<Int32, std::string>> GdxCategoryNames();
// Hides the stand-in from the add-on: the add-on's own location then answers a folder without the
// extension (its loads fail silently). `present` true restores it.
void SetGdxStandInPresent(bool present);

// =================================================================================================
// Preferences (per add-on, kept between sessions)
// =================================================================================================

// The host's preferences file (JSON). Empty path: preferences live in memory only (they still survive
// an unload and reload of the add-on within the process). Reads the file when it exists.
void SetPreferencesFile(const std::string& path);
// Injectable store failure: the next `count` ACAPI_SetPreferences calls fail (-1 = always, 0 = off).
void FailPreferenceStores(int count);
// Injectable fault: ACAPI_GetPreferences reports size 0 although preferences are stored.
void SetPreferencesReadEmpty(bool on);
// The stored preferences of the loaded add-on: false when none.
bool GetStoredPreferences(Int32* version, std::vector<char>* bytes);
void ClearStoredPreferences();

// =================================================================================================
// Project actions of the host (each sends its project event)
// =================================================================================================

// A new project (APINotify_New, or APINotify_NewAndReset with `reset`).
void NewProject(bool reset = false);
// Opens a project file: the current project is closed (APINotify_Close), the file read, then
// APINotify_Open. False with a message when the file cannot be read (the project is then empty).
bool OpenProject(const std::string& path, std::string* error = nullptr);
// APINotify_PreSave, then writes the project file (module data and add-on objects as they stand after
// the event).
bool SaveProject(const std::string& path, std::string* error = nullptr);
// Automatic save: APINotify_TempSave.
void TempSave();
// APINotify_Close, then an empty project.
void CloseProject();
// The user brings a window to the front: every registered palette gets hide-begins (2), the window
// and its database become current (HostWorld::SetCurrentWindow), the add-on gets
// APINotify_ChangeWindow, then the palettes still registered get hide-ends (3).
void SwitchWindow(API_DatabaseTypeID type, const API_Guid& cutPlane = APINULLGuid);
// The same for a switch to another window of the kind in front (window type and database stay).
void ChangeWindow();
// The user loads library parts (HostWorld::LoadLibrary / LoadBuiltInLibrary); APINotify_ChangeLibrary
// follows when parts were added. False with a message on bad data.
bool LoadLibrary(const std::string& path, std::string* error = nullptr);
bool LoadBuiltInLibrary(std::string* error = nullptr);
// APINotify_ChangeLibrary alone.
void ChangeLibrary();
// Any event value with its parameter (also values the add-on does not know).
GSErrCode SendProjectEvent(Int32 eventId, Int32 param = 0);

// Teamwork receive: the module data and add-on objects other members sent replace the project's
// (module data both sides changed go through the add-on's merge handler), then
// APINotify_ChangeProjectDB.
struct ReceivedModulData {
    std::string name;  // UTF-8
    Int32 dataVersion = 1;
    UInt16 platformSign = API_PlatformSign_mm;
    std::vector<char> bytes;
    bool merge = false;  // both sides changed it: call the merge handler
    Int32 mergeCommand = APIMDSetMerge_TW;
};
struct ReceivedAddOnObject {
    API_Guid guid;
    std::string name;
    std::vector<char> bytes;
    short owner = 0;
};
struct ReceivedChanges {
    std::vector<ReceivedModulData> modulData;
    bool replaceAddOnObjects = false;
    std::vector<ReceivedAddOnObject> addOnObjects;
};
void ReceiveChanges(const ReceivedChanges& changes);

// Calls the merge handler directly: returns its result, and the destination record's bytes.
GSErrCode CallMergeHandler(Int32 mergeCommand, const std::string& modulName, const std::vector<char>* base,
                           const std::vector<char>* toMerge, std::vector<char>* destination, bool* destinationWritten);

// The add-on-object format handlers: save in an older format (`saveOld` true) or convert an older
// project's objects. Returns the handler's result; `out` receives the output list (the host releases
// it). APIERR_GENERAL when no handler is installed.
struct AddOnObjectRecord {
    API_Guid guid;
    bool hasName = false;
    std::string name;
    bool hasData = false;
    std::vector<char> bytes;
    Int32 filler = 0;
};
GSErrCode CallAddOnObjectFormatHandler(bool saveOld, API_FTypeID fileType, const std::vector<AddOnObjectRecord>& in,
                                       std::vector<AddOnObjectRecord>* out);

// =================================================================================================
// Stored project data (inspection and set-up)
// =================================================================================================

bool GetModulData(const std::string& name, Int32* version, std::vector<char>* bytes);
void SetModulData(const std::string& name, Int32 version, const std::vector<char>& bytes);
void FailModulDataStores(int count);  // injectable store failure (-1 always, 0 off)

struct AddOnObjectInfo {
    API_Guid guid;
    std::string name;
    std::vector<char> bytes;
    bool hasContent = false;
    short owner = 0;
};
std::vector<AddOnObjectInfo> AddOnObjects();

// =================================================================================================
// Menus
// =================================================================================================

// Invokes a menu item as the user would; the handler's result (APIERR_BADID when no handler).
GSErrCode InvokeMenu(short menuResID, short itemIndex);
// What the add-on set with "SMIT" / "SMIF"; empty text / 0 when nothing was set.
GS::UniString MenuItemText(short menuResID, short itemIndex);
GSFlags MenuItemFlags(short menuResID, short itemIndex);
bool IsMenuRegistered(short menuResID);
// The number of items of a registered menu as the user sees it: one per string of its prompt list, or,
// for a menu registered without prompts, one per string of its own string list; 0 for a menu the add-on
// did not register.
int MenuItemCount(short menuResID);

// =================================================================================================
// Module commands and the event loop
// =================================================================================================

// Calls a module command of the add-on at once, as another add-on would.
GSErrCode CallModuleCommand(GSType cmd, Int32 version = 1, bool silent = true);
// Runs the event loop until nothing is pending: notification batches, then selection callbacks, then
// posted module commands, repeated until all queues are empty. Returns the number of items run.
// `limit` guards against a command that posts itself forever (0 = no limit).
int DrainEventLoop(int limit = 10000);
std::size_t PendingCommandCount();
// Commands run from the event loop so far ("GRNE", ...), in order.
std::vector<std::string> RunCommandLog();

// =================================================================================================
// Teamwork
// =================================================================================================

// Makes the project a teamwork project (or a single-user one) with `currentMember` as the user.
void SetTeamwork(bool teamwork, short currentMember = 1);
bool IsTeamwork();
short CurrentMember();
void SetCurrentMember(short member);
void AddMember(short id, const std::string& fullName, const std::string& loginName);
void SetOnline(bool online);

// Scripted answers of the other members / the server to the current member's requests: the next
// `count` reservation (or release, or grant) attempts of the element fail (-1: always).
void RefuseReservation(const API_Guid& guid, int count = -1);
void RefuseRelease(const API_Guid& guid, int count = -1);
void RefuseGrant(int count = -1);

// Ownership changes by the host (another member's actions, or the current member's from the host's
// interface). Each sends the add-on one reservation-change notification listing only the elements
// whose owner really changed.
void MemberReserves(short member, const std::vector<API_Guid>& guids);
void MemberReleases(short member, const std::vector<API_Guid>& guids);
// A member hands the elements it holds to another member (the current member included).
void MemberGrants(short from, short to, const std::vector<API_Guid>& guids);
// Reservation changes of several members that reach the host together (as received from the server):
// each element gets its new owner (0: released), and the real changes go out as one notification.
void MembersChangeOwners(const std::vector<std::pair<API_Guid, short>>& owners);
// Deleting elements somebody holds (the user's deletion, the add-on's, an undo or redo that takes them
// away) reports them in the `deleted` set of one reservation-change notification at the next turn of
// the event loop; elements that are back by then are left out.

void SetOwner(const API_Guid& guid, short owner);  // set-up: no notification
short OwnerOf(const API_Guid& guid);              // element or add-on object; -2 unknown

// Requests the add-on made with ACAPI_AddOnObject_RequestObjects ("guid message" entries).
std::vector<std::string> ObjectRequests();

// =================================================================================================
// User edits with notification batches
// =================================================================================================

// Each user operation is one undo step holding the operation and the add-on's reactions: the plain
// model operation of the element world runs (locks refuse it; in teamwork so do elements the current
// member does not hold), then one batch goes to the element observer: begin, one notification per
// observed element touched (Edit for moves, rotations, mirrors, elevations and shape edits, Change for
// settings and parameters, Delete for deletions), end. During the batch the handler reads each
// element's state before the operation (ACAPI_Notify_GetParentElement) and the transformation
// (ACAPI_Notify_GetTranParams); its own changes join the step. Library-part objects the operation
// (a paste) or the handler created get a new-element batch afterwards. Then the event loop drains.
GSErrCode UserMove(const std::vector<API_Guid>& guids, double dx, double dy, double dz = 0.0);
GSErrCode UserElevate(const std::vector<API_Guid>& guids, double dz);
GSErrCode UserRotate(const std::vector<API_Guid>& guids, double originX, double originY, double angle);
GSErrCode UserMirror(const std::vector<API_Guid>& guids, double ax, double ay, double bx, double by);
// A region stretch (see HostWorld::UserStretch): only the elements it changes are notified.
GSErrCode UserStretch(const std::vector<API_Guid>& guids, const API_Box& region, double dx, double dy);
GSErrCode UserStretch(const std::vector<API_Guid>& guids, const std::vector<API_Coord>& region, double dx, double dy);
// A settings-dialog change (position, level, angle, library part, parameters through the memo): Change.
GSErrCode UserChangeSettings(const API_Guid& guid, const API_Element& element, const API_Element& mask,
                             const API_ElementMemo* memo = nullptr, UInt64 memoMask = 0);
// A shape edit (stretch, vertex added/removed/moved, fill edit): the masked fields and memo parts
// change and the element gets an Edit notification with the given transformation kind.
GSErrCode UserEditShape(const API_Guid& guid, const API_Element& element, const API_Element& mask,
                        const API_ElementMemo* memo, UInt64 memoMask, GSType tranKind = APIEdit_Stretch);
GSErrCode UserSetParameter(const API_Guid& guid, const char* name, double value);
GSErrCode UserSetParameter(const API_Guid& guid, const char* name, const std::u16string& value);
GSErrCode UserDelete(const std::vector<API_Guid>& guids);
GSErrCode UserPaste(const HostWorld::Clipboard& clipboard, double dx, double dy, bool fromOtherProject,
                    std::vector<API_Guid>* created = nullptr);
// A drag with the copy modifier (see HostWorld::UserDragCopy). The originals do not change and get no
// notification; each library-part object copy goes to the new-element handlers as a Copy, in one batch
// after the operation, with the drag readable through ACAPI_Notify_GetTranParams.
GSErrCode UserDragCopy(const std::vector<API_Guid>& guids, double dx, double dy, double dz = 0.0,
                       std::vector<API_Guid>* created = nullptr);
// Undo and redo of the last step, then one batch of undo (11 undone creation, 12 undone change,
// 13 undone deletion) or redo notifications (14, 15, 16) for the observed elements. The batch runs with
// no step open: a handler's model changes are refused, and so is an undoable command of its own.
GSErrCode UserUndo();
GSErrCode UserRedo();
// Any plain model operation as a user operation (see above).
GSErrCode RunUserOperation(const std::string& stepName, API_ElementDBEventID kind, const API_ActTranPars& tran,
                           const std::vector<API_Guid>& guids, const std::function<GSErrCode()>& operation);

// Every element notification delivered, in order: "begin", "end", or "<kind> <guid>".
std::vector<std::string> Notifications();
void ClearNotifications();

// =================================================================================================
// Selection
// =================================================================================================

// The user selects elements (replacing the selection unless `add`); one selection notification.
GSErrCode UserSelect(const std::vector<API_Guid>& guids, bool add = false);
void UserDeselectAll();
std::vector<API_Guid> Selection();
// Injectable failure of the next `count` ACAPI_Selection_Get calls with `error` (-1 always).
void FailSelectionGet(GSErrCode error, int count = 1);

// Element type <-> selection kind of the host ("NTOE").
Int32 NeigIDOfElemType(Int32 typeID);
Int32 ElemTypeOfNeigID(Int32 neigID);

// =================================================================================================
// Tool-settings panels
// =================================================================================================

// The user opens the settings dialog of a tool (element type 20, 23 or 18): the create callback of
// every panel registered for the type is called; false when none was created.
bool OpenToolSettings(Int32 elemType);
// Closes it: the destroy callbacks.
void CloseToolSettings();
bool IsToolSettingsOpen();
// The live id of the host's settings dialog (0 when closed); the add-on's page is a tab page in it.
short ToolSettingsDialogId();

// =================================================================================================
// Records of this area
// =================================================================================================

// URLs handed to the desktop opener (recorded by the headless host, never run through a shell).
std::vector<std::string> OpenedURLs();
void OpenURL(const std::string& url);

// Records of "RBLD", "ZOOM", "TWSC", "ESPC", "OBJS" and other record-only calls, in order.
std::vector<std::string> RecordedCalls();

// "GPRF" kind 1: the project's reference levels.
void SetReferenceLevels(double level1, double level2);
// "GSPF": the folder of a special-folder number (default: "special/<number>" in the scratch root of
// HostIO, which the headless host puts in its work folder).
void SetSpecialFolder(Int32 number, const std::string& path);
// "GEIS": the ID text of an element (empty by default).
void SetElementIDText(const API_Guid& guid, const std::string& text);
// "GTLL": the next `count` calls are refused (-1 always, 0 off).
void RefuseTextLineLength(int count);

// "OBJS": scripted answers of the object settings dialog, used in order. `edit` may change the element
// copy and replace the parameter list (a handle it leaves to the caller).
struct ObjectSettingsAnswer {
    bool ok = true;
    std::function<void(API_Element& element, API_AddParType**& params)> edit;
};
// `label`: what the answer is called when it is left unused.
void QueueObjectSettingsAnswer(const ObjectSettingsAnswer& answer, const std::string& label = {});
// "ESPC": an optional follow-up action (e.g. a settings change) run when the dialog is "closed". Like
// "OBJS", the dialog without a queued answer is a misuse (strict runs fail; otherwise it closes).
void QueueSelectionSettingsAnswer(std::function<void()> action, const std::string& label = {});
// Queued "OBJS" and "ESPC" answers no dialog has used yet: their number, and their labels.
std::size_t PendingSettingsAnswers();
std::vector<std::string> UnusedSettingsAnswers();

// Model-view options of the option library part: a parameter's value; false when the set or the
// parameter is missing.
bool GetModelViewOption(const std::string& name, double* value);
void ResetModelViewOptions();

}  // namespace HostServices
