// Internal state of the host services: the loaded add-on with its registrations and installed
// callbacks, the project's stored data (module data, add-on objects, teamwork), the selection, and
// the event-loop queues. One instance; everything runs on one thread.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "HostApi.hpp"
#include "HostEmu.hpp"
#include "HostServices.hpp"

namespace Services {

// Appends one entry to the host-call log when it is recording.
void Trace(const std::string& entry);
void Trace(const char* entry);  // builds no text while the call log is off
std::string CodeText(GSType code);  // 'ABCD' -> "ABCD"

struct MenuEntry {
    short menuResID = 0;
    short promptResID = 0;
    APIMenuCodeID posCode = 0;
    GSFlags flags = 0;
    APIMenuCommandProc* handler = nullptr;
    std::map<short, GS::UniString> itemTexts;
    std::map<short, GSFlags> itemFlags;
};

struct PanelRegistration {
    Int32 refCon = 0;
    Int32 elemType = 0;
    Int32 variation = 0;
    short iconId = 0;
    short stringId = 0;
    short pageId = 0;
    Int32 growType = 0;
    bool visible = true;
};

struct PanelHandlers {
    APIPanelCreateProc* create = nullptr;
    APIPanelDestroyProc* destroy = nullptr;
};

struct NewElementCatcher {
    API_ToolBoxItem tool;
    APIElementEventHandlerProc* handler = nullptr;
};

// The add-on: protocol state, registrations and installed callbacks.
struct AddOn {
    bool loaded = false;        // entry points known (library opened or linked)
    bool initialized = false;   // Initialize succeeded and FreeData not yet called
    void* library = nullptr;    // dlopen handle (null for directly linked entry points)
    std::string path;           // the add-on file
    std::string ownLocation;    // what ACAPI_GetOwnLocation answers (normally `path`)
    HostServices::EntryPoints entry;
    API_AddonType type = APIAddon_DontRegister;
    GS::UniString name, description;
    API_ModulID moduleId{0x54455256u, 1u};
    bool inRegisterInterface = false;
    bool inInitialize = false;
    int keepInMemoryCalls = 0;

    std::vector<MenuEntry> menus;
    std::vector<PanelRegistration> panels;
    std::map<Int32, PanelHandlers> panelHandlers;
    bool addOnObjectHandler = false;
    bool builtInLibrary = false;
    std::vector<std::pair<GSType, Int32>> services;
    std::map<std::pair<GSType, Int32>, APIModulCommandProc*> commandHandlers;

    GSFlags projectEventMask = 0;
    APIProjectEventHandlerProc* projectEventHandler = nullptr;
    APIElementEventHandlerProc* observerHandler = nullptr;
    std::vector<NewElementCatcher> newElementCatchers;
    APISelectionHandlerProc* selectionHandler = nullptr;
    APIReservationChangeHandlerProc* reservationHandler = nullptr;
    APIModulDataMergeHandlerProc* mergeHandler = nullptr;
    APIAddonObjectSaveOldFormatHandlerProc* saveOldFormatHandler = nullptr;
    APIAddonObjectConvertNewFormatHandlerProc* convertNewFormatHandler = nullptr;
};

AddOn& TheAddOn();
// Every registration and installation in order ("Register_Menu 32500 32510 0 0", ...).
std::vector<std::string>& RegistrationLog();
void Record(const std::string& entry);

// ---- stored data of the project -------------------------------------------------------------------

struct StoredModulData {
    Int32 dataVersion = 0;
    UInt16 platformSign = 0;
    std::vector<char> bytes;
    bool hasHandle = false;  // stored with a handle (a null handle is stored as "no handle")
};

struct StoredAddOnObject {
    API_Guid guid;
    GS::UniString name;
    std::vector<char> bytes;
    bool hasContent = false;
    bool unique = false;
    short owner = 0;  // teamwork member holding it, 0 nobody
};

struct Member {
    short id = 0;
    GS::UniString fullName;
    GS::UniString loginName;
};

struct ProjectData {
    std::map<std::u16string, StoredModulData> modulData;  // by name
    std::vector<StoredAddOnObject> addOnObjects;          // creation order
    bool teamwork = false;
    short currentMember = 0;
    std::vector<Member> members;
    bool untitled = true;
    std::string projectPath;  // the file last opened or saved
};

ProjectData& Project();
StoredAddOnObject* FindAddOnObject(const API_Guid& guid);

// ---- handles ----------------------------------------------------------------------------------------

std::vector<char> HandleBytes(GSHandle handle);
GSHandle BytesToHandle(const std::vector<char>& bytes);  // null when the allocation fails
std::string ToHex(const std::vector<char>& bytes);
bool FromHex(const std::string& text, std::vector<char>* bytes);

// ---- callbacks and the event loop -------------------------------------------------------------------

// Depth of host-to-add-on calls in progress (callbacks, commands, notifications). Queued work runs
// only when the depth is 0.
int CallDepth();
struct CallScope {
    CallScope();
    ~CallScope();
    CallScope(const CallScope&) = delete;
    CallScope& operator=(const CallScope&) = delete;
};

struct PostedCommand {
    API_ModulID mdid;
    GSType cmd = 0;
    Int32 version = 0;
    GSHandle params = nullptr;
    bool silent = true;
    APICommandCallBackProc* callback = nullptr;
};
std::deque<PostedCommand>& PostedCommands();

// Selection notifications waiting for the event loop (the neig of the last selected element).
std::deque<API_Neig>& PendingSelectionNotifications();
void QueueSelectionNotification();

// Notifications waiting for the event loop (element batches, reservation changes), each one call.
std::deque<std::function<void()>>& PendingNotifications();

// Runs the module command handler of the add-on; an error when it has none.
GSErrCode RunModuleCommand(const API_ModulID& mdid, GSType cmd, Int32 version, GSHandle params, GSPtr result,
                           bool silent);

// Sends a project event to the installed handler when its mask covers it.
GSErrCode SendProjectEvent(Int32 eventId, Int32 param);

// Teamwork: may the current member edit the element (always true outside teamwork)?
bool IsOwnedByCurrentMember(short owner);

// Queues a reservation-change notification (only when something changed).
void NotifyReservationChanges(const GS::HashTable<API_Guid, short>& reserved, const GS::HashSet<API_Guid>& released,
                              const GS::HashSet<API_Guid>& deleted);
// A reserved element is about to go (deleted, or taken away by undo or redo): when it is still gone
// at the next turn of the event loop, it is reported in the `deleted` set of a reservation change.
void NoteReservedElementGoing(const API_Guid& guid);

// Keeps the extension stand-in beside the add-on loaded by the host.
void OpenGdxStandIn();
void CloseGdxStandIn();

// Resets the project-bound parts of the services (selection, queues, batch state).
void ResetProjectState();

// Element owners (teamwork). The owner lives in the element header; the services keep the owners they
// set so that undo and redo (which restore whole records) do not bring back an earlier owner.
short ElementOwner(const API_Guid& guid);  // -2 when the element does not exist
void SetElementOwner(const API_Guid& guid, short owner);
// Hooks into the element world (installed once).
void InstallWorldHooks();

// Deleted elements leave the selection (one selection notification when it changed).
void PruneSelection();
void ResetSelectionState();
void ResetNotificationState();
void ResetTeamworkState();

}  // namespace Services
