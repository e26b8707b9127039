// A small add-on for the host-services tests, loaded with dlopen like the real one. It registers and
// installs everything the real add-on does and writes what it receives into the host log as
// "stub: ..." lines, which the tests read back. Its menu 32503 item 2 ticks itself, item 3 requests
// the "CATEGORIES" add-on object from the member holding it, items 4 and 5 leak memory.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "HostApi.hpp"
#include "HostEmu.hpp"
#include "IO/Folder.hpp"
#include "IO/Location.hpp"

namespace {

// Raised by Initialize and lowered by FreeData. While it is down the menu handler answers 1,
// element events are ignored and GDXUpdateNeeded stops after its log line.
bool g_initialized = false;

void Say(const std::string& text) { HostEmu::Log("stub: " + text); }

std::string GuidText(const API_Guid& g) { return APIGuidToString(g).ToUtf8(); }

GSErrCode MenuHandler(const API_MenuParams* params)
{
    // Asks the host to keep the add-on loaded between calls, so that statics such as g_initialized
    // and the kept handles do not vanish.
    ACAPI_KeepInMemory(true);
    if (!g_initialized) return 1;
    short menu = params->menuItemRef.menuResID;
    short item = params->menuItemRef.itemIndex;
    Say("menu " + std::to_string(menu) + " " + std::to_string(item));
    // Post the hand-over command to ourselves: it must run after this handler returned.
    if (menu == 32503 && item == 9) {
        API_ModulID mdid;
        ACAPI_GetOwnModuleID(&mdid);
        // The command comes back through CommandGRNE, so the log shows "posted GRNE", then "menu
        // end", and "GRNE runs" after them.
        GSErrCode err = ACAPI_Command_CallFromEventLoop(&mdid, FourCC("GRNE"), 1, nullptr, true, nullptr);
        Say("posted GRNE " + std::to_string(err));
    }
    API_MenuItemRef ref;
    ref.menuResID = menu;
    ref.itemIndex = item;
    // Item 2 ticks or unticks itself; item 3 asks the team member holding the "CATEGORIES" object for it.
    if (menu == 32503 && item == 2) {
        GSFlags flags = 0;
        ACAPI_Interface(APIIo_GetMenuItemFlagsID, &ref, &flags);
        // The XOR flips the tick and leaves the other flag bits as read: an unticked item is
        // ticked by one use and unticked by the next.
        flags ^= API_MenuItemChecked;
        ACAPI_Interface(APIIo_SetMenuItemFlagsID, &ref, &flags);
    }
    // Items 4 and 5 misuse memory: a handle kept past FreeData, and one written past its end as well.
    if (menu == 32503 && (item == 4 || item == 5)) {
        // Static, so each use of item 4 or 5 adds one more handle to those of earlier calls, and
        // FreeData leaves them allocated. For item 5 the 4-byte handle takes a 5-byte fill, one
        // byte too many.
        static std::vector<GSHandle> kept;
        kept.push_back(BMAllocateHandle(4));
        if (item == 5) std::memset(*kept.back(), 0, 5);
    }
    if (menu == 32503 && item == 3) {
        API_Guid guid;
        GSErrCode err = ACAPI_AddOnObject_GetObjectGuidFromName("CATEGORIES", &guid);
        if (err == NoError) err = ACAPI_AddOnObject_RequestObjects(GS::Array<API_Guid>{guid}, "May I have the categories?");
        char code[16];
        // The cast makes a negative error print as its 32-bit pattern; NoError gives 0x00000000.
        // Ten characters and the terminator fit the 16 bytes.
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(err));
        Say(std::string("requested ") + code);
    }
    GS::UniString text = GS::UniString::FromUtf8("Item " + std::to_string(item) + " done");
    ACAPI_Interface(APIIo_SetMenuItemTextID, &ref, &text);
    Say("menu end");
    return NoError;
}

// A save writes the same bytes to two places, the unnamed module data and the "CATEGORIES" object,
// and an open reads both back into the log, so a test can compare what was saved with what
// returns.
GSErrCode ProjectEventHandler(API_NotifyEventID id, Int32 /*param*/)
{
    ACAPI_KeepInMemory(true);
    Say("event " + std::to_string(static_cast<Int32>(id)));
    if (id == APINotify_PreSave) {
        // Project content into module data and the "CATEGORIES" object.
        std::string content = "project content";
        // Sized to the 15 characters without a terminating zero. Readers must therefore take the
        // length from BMGetHandleSize, as the open branch does.
        GSHandle h = BMAllocateHandle(static_cast<GSSize>(content.size()));
        std::memcpy(*h, content.data(), content.size());
        API_ModulData md;
        md.dataVersion = 1;
        md.platformSign = API_PlatformSign_mm;
        md.dataHdl = h;
        GSErrCode err = ACAPI_ModulData_Store(&md, GS::UniString());
        Say("stored module data " + std::to_string(err));
        API_Guid guid;
        // Modifying an existing object keeps a second save from creating another one under the
        // same name.
        if (ACAPI_AddOnObject_GetObjectGuidFromName("CATEGORIES", &guid) == NoError)
            err = ACAPI_AddOnObject_ModifyObject(guid, nullptr, h);
        else
            err = ACAPI_AddOnObject_CreateObject("CATEGORIES", h, &guid);
        Say("stored object " + std::to_string(err));
        // One handle serves both stores, so it may be freed here and no earlier.
        BMKillHandle(&h);
        Int32 prefs = 0x11223344;
        ACAPI_SetPreferences(11, sizeof prefs, &prefs);
    }
    if (id == APINotify_Open) {
        API_ModulData md;
        if (ACAPI_ModulData_Get(&md, GS::UniString()) == NoError) {
            Say("module data " + std::string(*md.dataHdl, BMGetHandleSize(md.dataHdl)));
            BMKillHandle(&md.dataHdl);
        } else {
            Say("no module data");
        }
        API_Guid guid;
        GSHandle content = nullptr;
        // All three conditions count: the name may be unknown, the read may fail, or it may
        // succeed without content. In these cases nothing is logged, unlike for module data, whose
        // absence gets a line.
        if (ACAPI_AddOnObject_GetObjectGuidFromName("CATEGORIES", &guid) == NoError &&
            ACAPI_AddOnObject_GetObjectContent(guid, nullptr, &content) == NoError && content != nullptr) {
            Say("object " + std::string(*content, BMGetHandleSize(content)));
            BMKillHandle(&content);
        }
    }
    return NoError;
}

GSErrCode ElementEventHandler(const API_NotifyElementType* n)
{
    if (!g_initialized) return NoError;
    if (n->notifID == APINotifyElement_BeginEvents || n->notifID == APINotifyElement_EndEvents) {
        Say(n->notifID == APINotifyElement_BeginEvents ? "batch begin" : "batch end");
        return NoError;
    }
    Say("notify " + std::to_string(static_cast<Int32>(n->notifID)) + " " + GuidText(n->elemHead.guid));
    if (n->notifID == APINotifyElement_Edit || n->notifID == APINotifyElement_Change) {
        API_Element before;
        before.header.guid = n->elemHead.guid;
        GSErrCode err = ACAPI_Notify_GetParentElement(&before, nullptr, 0, nullptr);
        API_Element now;
        now.header.guid = n->elemHead.guid;
        ACAPI_Element_Get(&now);
        // The coordinates sit in the hotspot member, which is valid for hotspots alone. Another
        // element type thus lands in the else branch even without an error and logs "before error
        // 0".
        if (err == NoError && before.header.typeID == API_HotspotID) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "before %.3f %.3f now %.3f %.3f", before.hotspot.pos.x, before.hotspot.pos.y,
                          now.hotspot.pos.x, now.hotspot.pos.y);
            Say(buf);
        } else {
            Say("before error " + std::to_string(err));
        }
        API_ActTranPars tran;
        if (ACAPI_Notify_GetTranParams(&tran) == NoError && tran.typeID != 0) {
            char buf[120];
            // The type is a four-character code with its first letter in the top byte, so
            // 0x44726167 prints as Drag.
            std::snprintf(buf, sizeof buf, "tran %c%c%c%c %.3f %.3f", char(tran.typeID >> 24), char(tran.typeID >> 16),
                          char(tran.typeID >> 8), char(tran.typeID), tran.theDisp_x, tran.theDisp_y);
            Say(buf);
        }
    }
    // Attaching the observer to a new element is what makes its later edits arrive here.
    if (n->notifID == APINotifyElement_New) ACAPI_Element_AttachObserver(n->elemHead.guid, 0);
    return NoError;
}

GSErrCode SelectionHandler(const API_Neig* neig)
{
    Say("selection " + std::to_string(neig->neigID) + " " + GuidText(neig->guid));
    return NoError;
}

// One call gives one line, with + for reserved elements and their number, - for released and x for
// deleted ones; empty sets leave the bare word "reservation".
GSErrCode ReservationHandler(const GS::HashTable<API_Guid, short>& reserved, const GS::HashSet<API_Guid>& released,
                             const GS::HashSet<API_Guid>& deleted)
{
    std::string line = "reservation";
    for (const auto& kv : reserved) line += " +" + GuidText(kv.first) + "=" + std::to_string(kv.second);
    for (const auto& g : released) line += " -" + GuidText(g);
    for (const auto& g : deleted) line += " x" + GuidText(g);
    Say(line);
    return NoError;
}

GSErrCode CommandGRNE(GSHandle, GSPtr, bool)
{
    Say("GRNE runs");
    return NoError;
}

// Shared by three command codes, so its log line does not say which one was called.
GSErrCode CommandOther(GSHandle, GSPtr, bool)
{
    Say("command runs");
    return NoError;
}

GSErrCode PanelCreate(Int32 refCon, const DG::TabControl*, TBUI::IAPIToolUIData* data, DG::TabPage** page)
{
    Say("panel create " + std::to_string(refCon) + " type " + std::to_string(data ? data->GetElemType() : -1));
    *page = nullptr;
    return 1;  // no page
}

GSErrCode PanelDestroy(Int32 refCon, DG::TabPage*)
{
    Say("panel destroy " + std::to_string(refCon));
    return NoError;
}

// Serves both conversions, to the old format and to the new. Name and data are duplicated, so no
// output object shares them with its input; a null name or null data is not copied.
GSErrCode CopyObjects(API_FTypeID, const GS::Array<API_AddonObject>& in, GS::Array<API_AddonObject>& out)
{
    for (const auto& o : in) {
        API_AddonObject c;
        c.id = o.id;
        c.name = o.name ? new GS::UniString(*o.name) : nullptr;
        if (o.data) BMHandleToHandle(o.data, &c.data);
        c.filler = o.filler;
        out.Push(c);
    }
    return NoError;
}

// Accepts the unnamed module data, the one ProjectEventHandler stores, under commands 11 and 12.
// The result is a copy of the incoming data; the existing data is not looked at. In other cases
// dest stays untouched.
GSErrCode MergeHandler(API_MDSetCmd cmd, const GS::UniString& name, const API_ModulData*, const API_ModulData* toMerge,
                       API_ModulData* dest)
{
    Say("merge " + std::to_string(static_cast<Int32>(cmd)) + " \"" + name.ToUtf8() + "\"");
    if ((cmd != 11 && cmd != 12) || !name.IsEmpty()) return NoError;
    dest->dataVersion = 1;
    dest->platformSign = API_PlatformSign_mm;
    BMHandleToHandle(toMerge->dataHdl, &dest->dataHdl);
    return NoError;
}

}  // namespace

// Plain C linkage and default visibility let the loader find the entry point by name. A host with
// another application id is turned away before the add-on info is filled in.
extern "C" __attribute__((visibility("default"))) API_AddonType CheckEnvironment(API_EnvirParams* envir)
{
    Say("CheckEnvironment");
    if (envir->serverInfo.serverApplication != APIAppl_HostApplicationID) return APIAddon_DontRegister;
    envir->addOnInfo.name = "Stub Add-On";
    envir->addOnInfo.description = "Exercises the add-on protocol";
    return APIAddon_Preload;
}

// Menus, panel and command codes declared here reappear in Initialize, which installs their
// handlers under the same numbers; change both together.
extern "C" __attribute__((visibility("default"))) GSErrCode RegisterInterface()
{
    Say("RegisterInterface");
    ACAPI_Register_Menu(32500, 32510, MenuCode_UserDef, 0);
    ACAPI_Register_Menu(32502, 32512, MenuCode_UserDef, 0);
    GSErrCode err = ACAPI_Register_Menu(32503, 32513, MenuCode_UserDef, 0);
    for (API_ElemTypeID type : {API_PolyLineID, API_SplineID, API_HatchID})
        ACAPI_Register_SettingsPanel(32579, type, 0, -1, 32547, 32579, 0, true);
    ACAPI_Register_AddOnObjectHandler();
    ACAPI_Register_BuiltInLibrary();
    for (GSType code : {APIModulCmd_GRNE, APIModulCmd_CLSE, APIModulCmd_CRLE, APIModulCmd_LKRL})
        ACAPI_Register_SupportedService(code, 1);
    return err;
}

extern "C" __attribute__((visibility("default"))) GSErrCode Initialize()
{
    Say("Initialize");
    IO::Location documents;
    if (IO::FileSystem::GetSpecialLocation(IO::FileSystem::UserDocuments, &documents) == NoError)
        HostEmu::Log("stub start-up: documents at " + documents.ToStdPath());  // not among the protocol's "stub:" lines
    ACAPI_KeepInMemory(true);
    // Set before the handlers go in, so one that is called during installation already finds the
    // add-on ready.
    g_initialized = true;
    for (short menu : {32500, 32502, 32503}) ACAPI_Install_MenuHandler(menu, MenuHandler);
    ACAPI_Notify_CatchProjectEvent(APINotify_AllEvents, ProjectEventHandler);
    ACAPI_Notify_InstallElementObserver(ElementEventHandler);
    API_ToolBoxItem symb;
    symb.typeID = API_ObjectID;
    symb.variationID = APIVarId_Symbol;
    ACAPI_Notify_CatchNewElement(&symb, ElementEventHandler);
    ACAPI_Notify_CatchSelectionChange(SelectionHandler);
    ACAPI_Notify_CatchElementReservationChange(ReservationHandler);
    ACAPI_Install_ModulCommandHandler(FourCC("GRNE"), 1, CommandGRNE);
    ACAPI_Install_ModulCommandHandler(FourCC("CLSE"), 1, CommandOther);
    ACAPI_Install_ModulCommandHandler(FourCC("CRLE"), 1, CommandOther);
    ACAPI_Install_ModulCommandHandler(FourCC("LKRL"), 1, CommandOther);
    ACAPI_Install_PanelHandler(32579, PanelCreate, PanelDestroy);
    ACAPI_Install_AddOnObjectSaveOldFormatHandler(CopyObjects);
    ACAPI_Install_AddOnObjectConvertNewFormatHandler(CopyObjects);
    API_ToolBoxItem any;
    any.typeID = API_ObjectID;
    any.variationID = 0;
    ACAPI_Notify_CatchNewElement(&any, ElementEventHandler);
    return ACAPI_Install_ModulDataMergeHandler(MergeHandler);
}

extern "C" __attribute__((visibility("default"))) GSErrCode FreeData()
{
    Say("FreeData");
    g_initialized = false;
    return NoError;
}

// Publishes two category names through the extension beside the add-on, as the real add-on does.
extern "C" __attribute__((visibility("default"))) void GDXUpdateNeeded()
{
    Say("GDXUpdateNeeded");
    if (!g_initialized) return;
    IO::Location loc;
    if (ACAPI_GetOwnLocation(&loc) != NoError) return;
    // Replaces the last part of the add-on's own path: /a/stub.so leads to a file four parts below
    // /a.
    loc.DeleteLastLocalName();
    loc.AppendToLocal(IO::Name("Tervalon.gdx"));
    loc.AppendToLocal(IO::Name("Contents"));
    loc.AppendToLocal(IO::Name("MacOS"));
    loc.AppendToLocal(IO::Name("Tervalon"));
    // RTLD_NOW resolves the symbols at load time, so one that cannot be resolved shows as null
    // here and not during a later call.
    void* lib = dlopen(loc.ToStdPath().c_str(), RTLD_NOW);
    if (lib == nullptr) {
        Say("no extension");
        return;
    }
    auto* clear = reinterpret_cast<void (*)()>(dlsym(lib, "ClearCategoryNames"));
    // dlsym checks no signature, so this cast has to match the function the extension exports.
    auto* set = reinterpret_cast<void (*)(Int32, const GS::UniString&)>(dlsym(lib, "SetCategoryName"));
    // Clearing comes before setting so that names from an earlier call do not linger.
    if (clear) clear();
    if (set) {
        set(0, GS::UniString("Ground"));
        set(1, GS::UniString("Paths"));
    }
    // Closing drops the reference taken above; the names outlive it if the library is also held
    // open elsewhere.
    dlclose(lib);
    Say("published");
}
