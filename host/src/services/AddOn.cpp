// The add-on protocol: loading the add-on (dlopen or linked entry points), the entry-point sequence,
// registrations, handler installation and menus.
#include <dlfcn.h>

#include <filesystem>
#include <optional>
#include <string>

#include "HostUI.hpp"
#include "Services.hpp"

using namespace Services;

namespace {

// Logs the message and always answers false, so a caller can report and leave in one statement.
// The error pointer may be null; the log then still gets the text.
bool Fail(std::string* error, const std::string& message)
{
    if (error) *error = message;
    HostEmu::Log("add-on: " + message);
    return false;
}

// Returns the record to its empty state after a refusal, a failure or an unload. The library
// handle must be read before the assignment wipes it. An add-on given as linked entry points has
// no library to close.
void ForgetAddOn()
{
    AddOn& a = TheAddOn();
    if (a.library) dlclose(a.library);
    a = AddOn();
}

// Runs CheckEnvironment, RegisterInterface and Initialize on entry points already stored.
bool RunProtocol(std::string* error, const HostServices::LoadOptions& options)
{
    AddOn& a = TheAddOn();
    // Emptied first, so that the log starts with this load's CheckEnvironment entry.
    RegistrationLog().clear();
    API_EnvirParams envir;
    envir.serverInfo.serverApplication = options.applicationId;
    API_AddonType type;
    {
        // Each call into the add-on in these functions sits in a block of its own, so the scope
        // object is gone before the host records the result or drains events. Keep new calls in
        // the same shape.
        CallScope scope;
        type = a.entry.checkEnvironment(&envir);
    }
    Record("CheckEnvironment " + std::to_string(static_cast<int>(type)));
    a.type = type;
    a.name = envir.addOnInfo.name;
    a.description = envir.addOnInfo.description;
    // At this point loaded is still false, so after a refusal another load can be tried at once.
    if (type == APIAddon_DontRegister) {
        ForgetAddOn();
        return Fail(error, "the add-on declined this host (CheckEnvironment answered 0)");
    }
    // Set before RegisterInterface runs because ACAPI_GetOwnModuleID refuses until it is true.
    // Either failure below takes it back through ForgetAddOn.
    a.loaded = true;
    GSErrCode err;
    {
        CallScope scope;
        // Opens the window in which InRegistration lets the ACAPI_Register_ calls through. It
        // closes as soon as the entry point returns, so the same calls made from Initialize are
        // refused.
        a.inRegisterInterface = true;
        err = a.entry.registerInterface();
        a.inRegisterInterface = false;
    }
    Record("RegisterInterface " + std::to_string(err));
    if (err != NoError) {
        // FreeData is not called here, since Initialize has not run yet.
        ForgetAddOn();
        return Fail(error, "RegisterInterface failed with " + std::to_string(err));
    }
    {
        CallScope scope;
        a.inInitialize = true;
        err = a.entry.initialize();
        a.inInitialize = false;
    }
    Record("Initialize " + std::to_string(err));
    if (err != NoError) {
        // The add-on object may exist: let it clean up.
        {
            CallScope scope;
            a.entry.freeData();
        }
        Record("FreeData");
        // Must follow FreeData: this may close the library that holds its code.
        ForgetAddOn();
        return Fail(error, "Initialize failed with " + std::to_string(err));
    }
    // UnloadAddOn calls FreeData only when this is set. The failure path above has already called
    // it, so it does not run twice.
    a.initialized = true;
    OpenGdxStandIn();
    {
        // Start-up: the palettes that were open when the host last quit open again.
        CallScope scope;
        HostUI::OpenNotedPalettes();
    }
    HostServices::DrainEventLoop();
    return true;
}

// Returns a pointer into the stored list, so that callers can change the entry, or null for an
// unknown ID. IDs are unique because ACAPI_Register_Menu turns duplicates away. Do not keep the
// pointer across another registration or ForgetAddOn.
MenuEntry* FindMenu(short resId)
{
    for (auto& m : TheAddOn().menus)
        if (m.menuResID == resId) return &m;
    return nullptr;
}

// Guards the ACAPI_Register_ calls. A call at the wrong time is reported as a violation under the
// given name, and the caller answers APIERR_REFUSEDCMD before changing anything.
bool InRegistration(const char* what)
{
    if (TheAddOn().inRegisterInterface) return true;
    HostEmu::Violation(std::string(what) + " called outside RegisterInterface");
    return false;
}

}  // namespace

namespace HostServices {

bool LoadAddOn(const std::string& path, std::string* error, const LoadOptions& options)
{
    if (TheAddOn().loaded) return Fail(error, "an add-on is already loaded");
    // RTLD_NOW resolves the library's symbols here, so an unresolved function fails the load
    // instead of a later call. RTLD_LOCAL keeps its symbols out of the lookup for libraries loaded
    // afterwards.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) {
        // dlerror clears its message when read, so it is called once and kept; it can also answer
        // null.
        const char* msg = dlerror();
        return Fail(error, "cannot open " + path + ": " + (msg ? msg : "unknown error"));
    }
    EntryPoints ep;
    ep.checkEnvironment = reinterpret_cast<CheckEnvironmentProc*>(dlsym(lib, "CheckEnvironment"));
    ep.registerInterface = reinterpret_cast<RegisterInterfaceProc*>(dlsym(lib, "RegisterInterface"));
    ep.initialize = reinterpret_cast<InitializeProc*>(dlsym(lib, "Initialize"));
    ep.freeData = reinterpret_cast<FreeDataProc*>(dlsym(lib, "FreeData"));
    // Optional, and so absent from the check below. CallGDXUpdateNeeded answers false when it is
    // null.
    ep.gdxUpdateNeeded = reinterpret_cast<GDXUpdateNeededProc*>(dlsym(lib, "GDXUpdateNeeded"));
    // Names the first missing entry point in the order of the protocol: a library without
    // Initialize and FreeData is reported for Initialize.
    const char* missing = !ep.checkEnvironment    ? "CheckEnvironment"
                          : !ep.registerInterface ? "RegisterInterface"
                          : !ep.initialize        ? "Initialize"
                          : !ep.freeData          ? "FreeData"
                                                  : nullptr;
    if (missing) {
        // Closed directly because the handle is not yet stored where ForgetAddOn would find it.
        dlclose(lib);
        return Fail(error, path + " does not export " + missing);
    }
    AddOn& a = TheAddOn();
    a = AddOn();
    a.library = lib;
    a.entry = ep;
    // Made absolute so that a later change of working directory does not matter. Loaded from /w,
    // "./build/../a.so" becomes "/w/a.so"; this works on the text alone and does not resolve
    // symbolic links.
    a.path = std::filesystem::absolute(path).lexically_normal().string();
    a.ownLocation = a.path;
    return RunProtocol(error, options);
}

// The same protocol for entry points linked into the host. No library handle is stored, so
// ForgetAddOn has nothing to close.
bool LoadAddOnEntryPoints(const EntryPoints& entryPoints, const std::string& location, std::string* error,
                          const LoadOptions& options)
{
    if (TheAddOn().loaded) return Fail(error, "an add-on is already loaded");
    if (!entryPoints.checkEnvironment || !entryPoints.registerInterface || !entryPoints.initialize ||
        !entryPoints.freeData)
        return Fail(error, "an entry point is missing");
    AddOn& a = TheAddOn();
    a = AddOn();
    a.entry = entryPoints;
    // An empty location stays empty instead of being turned into a path.
    a.path = location.empty() ? std::string() : std::filesystem::absolute(location).lexically_normal().string();
    a.ownLocation = a.path;
    return RunProtocol(error, options);
}

bool IsAddOnLoaded() { return TheAddOn().loaded; }

// Does nothing when no add-on is loaded. FreeData comes first, while the code and the record still
// exist; then the queued work is dropped, and the library is closed last.
void UnloadAddOn()
{
    AddOn& a = TheAddOn();
    if (!a.loaded) return;
    CloseToolSettings();
    if (a.initialized) {
        {
            CallScope scope;
            a.entry.freeData();
        }
        Record("FreeData");
    }
    CloseGdxStandIn();
    // Commands posted to an add-on that is gone are dropped.
    for (auto& c : PostedCommands())
        if (c.params) BMKillHandle(&c.params);
    // Cleared only after the loop has killed the parameter handles, which could not be reached
    // once the entries are gone.
    PostedCommands().clear();
    PendingSelectionNotifications().clear();
    PendingNotifications().clear();
    ForgetAddOn();
}

// The quit event is sent and the queue drained while the add-on's handlers are still installed.
// The unload comes last.
void Quit()
{
    if (!TheAddOn().loaded) return;
    Services::SendProjectEvent(APINotify_Quit, 0);
    DrainEventLoop();
    // Noted before the unload; RunProtocol opens these palettes again after the next successful
    // Initialize.
    HostUI::NoteOpenPalettes();
    UnloadAddOn();
}

AddOnInfo GetAddOnInfo()
{
    const AddOn& a = TheAddOn();
    AddOnInfo info;
    info.type = a.type;
    info.name = a.name.ToUtf8();
    info.description = a.description.ToUtf8();
    info.path = a.path;
    info.moduleId = a.moduleId;
    info.keepInMemoryCalls = a.keepInMemoryCalls;
    return info;
}

// The qualified name is needed: unqualified, this function would call itself. The caller gets a
// copy.
std::vector<std::string> RegistrationLog() { return Services::RegistrationLog(); }

// True means that the entry point was called; false that no add-on is loaded or that it does not
// export one.
bool CallGDXUpdateNeeded()
{
    AddOn& a = TheAddOn();
    if (!a.loaded || !a.entry.gdxUpdateNeeded) return false;
    {
        CallScope scope;
        a.entry.gdxUpdateNeeded();
    }
    DrainEventLoop();
    return true;
}

// Answers APIERR_BADID both for an unregistered menu and for one whose handler was never
// installed.
GSErrCode InvokeMenu(short menuResID, short itemIndex)
{
    MenuEntry* m = FindMenu(menuResID);
    if (m == nullptr || m->handler == nullptr) return APIERR_BADID;
    API_MenuParams params;
    params.menuItemRef.menuResID = menuResID;
    params.menuItemRef.itemIndex = itemIndex;
    GSErrCode err;
    {
        CallScope scope;
        err = m->handler(&params);
    }
    // Runs after the handler's scope has ended; err still holds the handler's own answer.
    DrainEventLoop();
    return err;
}

GS::UniString MenuItemText(short menuResID, short itemIndex)
{
    MenuEntry* m = FindMenu(menuResID);
    if (m == nullptr) return GS::UniString();
    // Looked up with find, so that asking for an unknown item does not add an empty one.
    auto it = m->itemTexts.find(itemIndex);
    return it == m->itemTexts.end() ? GS::UniString() : it->second;
}

GSFlags MenuItemFlags(short menuResID, short itemIndex)
{
    MenuEntry* m = FindMenu(menuResID);
    if (m == nullptr) return 0;
    auto it = m->itemFlags.find(itemIndex);
    return it == m->itemFlags.end() ? 0 : it->second;
}

bool IsMenuRegistered(short menuResID) { return FindMenu(menuResID) != nullptr; }

// Counts the strings numbered from 1 without a gap, in the prompt list first and then in the
// menu's own list; the first list that has any decides. With prompt list 0 and own strings 1 to 3,
// string 4 is missing and the answer is 3.
int MenuItemCount(short menuResID)
{
    const MenuEntry* m = FindMenu(menuResID);
    if (m == nullptr) return 0;
    for (short list : {m->promptResID, m->menuResID}) {
        if (list == 0) continue;
        int n = 0;
        while (n < 32767 && HostUI::ResourceString(list, static_cast<short>(n + 1))) ++n;
        if (n > 0) return n;
    }
    return 0;
}

}  // namespace HostServices

// =================================================================================================
// ACAPI calls
// =================================================================================================

GSErrCode ACAPI_KeepInMemory(bool keepIt)
{
    // Only counted, whichever value is passed; GetAddOnInfo reports the count.
    ++TheAddOn().keepInMemoryCalls;
    Trace(keepIt ? "ACAPI_KeepInMemory true" : "ACAPI_KeepInMemory false");
    return NoError;
}

GSErrCode ACAPI_GetOwnModuleID(API_ModulID* mdid)
{
    if (mdid == nullptr) return APIERR_BADPARS;
    // Refused during CheckEnvironment, as loaded is set only after it; available from
    // RegisterInterface on.
    if (!TheAddOn().loaded) return APIERR_GENERAL;
    *mdid = TheAddOn().moduleId;
    return NoError;
}

GSErrCode ACAPI_Register_Menu(short menuStrResID, short promptStrResID, APIMenuCodeID menuPosCode, GSFlags menuFlags)
{
    if (!InRegistration("ACAPI_Register_Menu")) return APIERR_REFUSEDCMD;
    if (FindMenu(menuStrResID)) return APIERR_BADID;
    MenuEntry m;
    m.menuResID = menuStrResID;
    m.promptResID = promptStrResID;
    m.posCode = menuPosCode;
    m.flags = menuFlags;
    // The menu shows its items' texts from the start: string k of the menu's own string list is the text
    // of item k, until the add-on sets another ("SMIT").
    for (short k = 1; k < 32767; ++k) {
        std::optional<std::string> text = HostUI::ResourceString(menuStrResID, k);
        // The first missing number ends the list: with strings 1, 2 and 4, only items 1 and 2 get
        // a text. The loop bound keeps k from overflowing a short.
        if (!text) break;
        m.itemTexts[k] = GS::UniString::FromUtf8(*text);
    }
    TheAddOn().menus.push_back(m);
    Record("Register_Menu " + std::to_string(menuStrResID) + " " + std::to_string(promptStrResID) + " " +
           std::to_string(menuPosCode) + " " + std::to_string(menuFlags));
    return NoError;
}

GSErrCode ACAPI_Register_SettingsPanel(Int32 refCon, Int32 elemTypeID, Int32 variationID, short iconId, short stringId,
                                       short pageId, Int32 growType, bool visibleByDefault)
{
    if (!InRegistration("ACAPI_Register_SettingsPanel")) return APIERR_REFUSEDCMD;
    // Filled by position, so the arguments must follow the order of the fields in
    // PanelRegistration. Swapping two fields of the same type would still compile and mix up their
    // values.
    PanelRegistration p{refCon, elemTypeID, variationID, iconId, stringId, pageId, growType, visibleByDefault};
    TheAddOn().panels.push_back(p);
    Record("Register_SettingsPanel " + std::to_string(refCon) + " " + std::to_string(elemTypeID) + " " +
           std::to_string(variationID) + " " + std::to_string(iconId) + " " + std::to_string(stringId) + " " +
           std::to_string(pageId) + " " + std::to_string(growType) + " " + (visibleByDefault ? "1" : "0"));
    return NoError;
}

GSErrCode ACAPI_Register_AddOnObjectHandler()
{
    if (!InRegistration("ACAPI_Register_AddOnObjectHandler")) return APIERR_REFUSEDCMD;
    // This flag is what lets the two ACAPI_Install_AddOnObject calls below succeed.
    TheAddOn().addOnObjectHandler = true;
    Record("Register_AddOnObjectHandler");
    return NoError;
}

GSErrCode ACAPI_Register_SupportedService(GSType cmdID, Int32 cmdVersion)
{
    if (!InRegistration("ACAPI_Register_SupportedService")) return APIERR_REFUSEDCMD;
    TheAddOn().services.emplace_back(cmdID, cmdVersion);
    Record("Register_SupportedService " + CodeText(cmdID) + " " + std::to_string(cmdVersion));
    return NoError;
}

// Needs an earlier ACAPI_Register_Menu but is not tied to RegisterInterface, so Initialize may
// call it. The attempt is recorded before the checks, so refused ones appear in the log too.
GSErrCode ACAPI_Install_MenuHandler(short menuStrResID, APIMenuCommandProc* handlerProc)
{
    MenuEntry* m = FindMenu(menuStrResID);
    Record("Install_MenuHandler " + std::to_string(menuStrResID));
    if (m == nullptr) return APIERR_BADID;  // not registered
    if (handlerProc == nullptr) return APIERR_BADPARS;
    m->handler = handlerProc;
    return NoError;
}

GSErrCode ACAPI_Install_ModulCommandHandler(GSType cmdID, Int32 cmdVersion, APIModulCommandProc* handlerProc)
{
    AddOn& a = TheAddOn();
    Record("Install_ModulCommandHandler " + CodeText(cmdID) + " " + std::to_string(cmdVersion));
    bool registered = false;
    // ID and version must both match: with only version 1 registered, a handler for version 2 gets
    // APIERR_BADID.
    for (const auto& s : a.services)
        if (s.first == cmdID && s.second == cmdVersion) registered = true;
    if (!registered) return APIERR_BADID;
    if (handlerProc == nullptr) return APIERR_BADPARS;
    a.commandHandlers[{cmdID, cmdVersion}] = handlerProc;
    return NoError;
}

GSErrCode ACAPI_Install_PanelHandler(Int32 refCon, APIPanelCreateProc* handlerCreateProc,
                                     APIPanelDestroyProc* handlerDestroyProc)
{
    AddOn& a = TheAddOn();
    Record("Install_PanelHandler " + std::to_string(refCon));
    bool registered = false;
    for (const auto& p : a.panels)
        if (p.refCon == refCon) registered = true;
    if (!registered) return APIERR_BADID;
    // The two procedures are accepted only as a pair. Installing again for the same refCon
    // replaces both.
    if (handlerCreateProc == nullptr || handlerDestroyProc == nullptr) return APIERR_BADPARS;
    a.panelHandlers[refCon] = {handlerCreateProc, handlerDestroyProc};
    return NoError;
}

GSErrCode ACAPI_Install_AddOnObjectSaveOldFormatHandler(APIAddonObjectSaveOldFormatHandlerProc* handlerProc)
{
    Record("Install_AddOnObjectSaveOldFormatHandler");
    if (!TheAddOn().addOnObjectHandler) return APIERR_REFUSEDCMD;
    // A null handler is stored as it is and so takes the place of an earlier one.
    TheAddOn().saveOldFormatHandler = handlerProc;
    return NoError;
}

GSErrCode ACAPI_Install_AddOnObjectConvertNewFormatHandler(APIAddonObjectConvertNewFormatHandlerProc* handlerProc)
{
    Record("Install_AddOnObjectConvertNewFormatHandler");
    if (!TheAddOn().addOnObjectHandler) return APIERR_REFUSEDCMD;
    TheAddOn().convertNewFormatHandler = handlerProc;
    return NoError;
}

GSErrCode ACAPI_Install_ModulDataMergeHandler(APIModulDataMergeHandlerProc* mergeHandlerProc)
{
    Record("Install_ModulDataMergeHandler");
    TheAddOn().mergeHandler = mergeHandlerProc;
    return NoError;
}

GSErrCode ACAPI_Notify_CatchProjectEvent(GSFlags eventTypes, APIProjectEventHandlerProc* handlerProc)
{
    Record("Notify_CatchProjectEvent " + std::to_string(eventTypes));
    AddOn& a = TheAddOn();
    // A null handler also clears the mask, so the two never disagree about whether events are
    // wanted.
    a.projectEventMask = handlerProc ? eventTypes : 0;
    a.projectEventHandler = handlerProc;
    return NoError;
}

GSErrCode ACAPI_Notify_InstallElementObserver(APIElementEventHandlerProc* handlerProc)
{
    Record("Notify_InstallElementObserver");
    TheAddOn().observerHandler = handlerProc;
    return NoError;
}

// Keeps at most one handler for each pair of type and variation. A second call for the same tool
// replaces the handler, and a null one removes the entry.
GSErrCode ACAPI_Notify_CatchNewElement(const API_ToolBoxItem* elemType, APIElementEventHandlerProc* handlerProc)
{
    if (elemType == nullptr) return APIERR_BADPARS;
    Record("Notify_CatchNewElement " + std::to_string(elemType->typeID) + " " +
           (elemType->variationID ? CodeText(elemType->variationID) : std::string("0")));
    auto& catchers = TheAddOn().newElementCatchers;
    for (auto it = catchers.begin(); it != catchers.end(); ++it) {
        if (it->tool.typeID == elemType->typeID && it->tool.variationID == elemType->variationID) {
            if (handlerProc) it->handler = handlerProc;
            else catchers.erase(it);
            // Leaving at once matters after the erase, which makes the iterator unusable for
            // another step of the loop.
            return NoError;
        }
    }
    // A null handler for a tool that has no entry changes nothing and still answers NoError.
    if (handlerProc) catchers.push_back({*elemType, handlerProc});
    return NoError;
}

GSErrCode ACAPI_Notify_CatchSelectionChange(APISelectionHandlerProc* handlerProc)
{
    Record("Notify_CatchSelectionChange");
    TheAddOn().selectionHandler = handlerProc;
    return NoError;
}

GSErrCode ACAPI_Notify_CatchElementReservationChange(APIReservationChangeHandlerProc* handlerProc)
{
    Record("Notify_CatchElementReservationChange");
    TheAddOn().reservationHandler = handlerProc;
    return NoError;
}

void HostServices::RecordRegistration(const std::string& entry) { Services::Record(entry); }
