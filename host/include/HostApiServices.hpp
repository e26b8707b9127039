// Host services as the add-on sees them: the add-on protocol (entry points, registration and handler
// installation), project events, element notifications and observers, the selection, teamwork,
// module data, preferences, add-on objects, module commands and the event loop, menus, tool-settings
// panels, model-view options and the four-character calls of these families.
//
// Conventions: one thread, synchronous callbacks; every call returns an error code (0 = success)
// unless it says otherwise. Four-character codes are named constants built with FourCC ('ABCD' with
// the first character in the high byte); a code spelled in the other byte order names the same call.
#pragma once
#include "HostApiBase.hpp"
#include "HostApiElements.hpp"
#include "GSRoot.hpp"
#include "TBUI/APIToolUIPanel.hpp"

namespace IO {
class Location;
}

// =================================================================================================
// Four-character codes of this family
// =================================================================================================

// Byte-reversed spelling of a code ("VELE" for 'ELEV').
constexpr UInt32 FourCCReversed(UInt32 code)
{
    return ((code & 0xFFu) << 24) | ((code & 0xFF00u) << 8) | ((code & 0xFF0000u) >> 8) | (code >> 24);
}

// Module commands the add-on offers.
constexpr GSType APIModulCmd_GRNE = FourCC("GRNE");  // teamwork hand-over
constexpr GSType APIModulCmd_CLSE = FourCC("CLSE");  // surface default settings
constexpr GSType APIModulCmd_CRLE = FourCC("CRLE");  // ridge-line default settings
constexpr GSType APIModulCmd_LKRL = FourCC("LKRL");  // lock the selected ridge lines

// Environment calls (ACAPI_Environment).
constexpr GSType APIEnv_ProjectID = FourCC("PROJ");           // API_ProjectInfo*
constexpr GSType APIEnv_ProjectSharingID = FourCC("SHAR");    // API_SharingInfo*
constexpr GSType APIEnv_GetPreferencesID = FourCC("GPRF");    // API_RefLevelsPrefs* (kind 1), const Int32* kind
constexpr GSType APIEnv_GetSpecFolderID = FourCC("GSPF");     // const Int32* folder number, IO::Location* (out)
constexpr GSType APIEnv_GetGDLModelViewOptionsID = FourCC("GDOP");     // GS::Array<API_GDLModelViewOptions>** (new array, caller releases)
constexpr GSType APIEnv_ChangeGDLModelViewOptionsID = FourCC("CDOP");  // const GS::Array<API_GDLModelViewOptions>*
constexpr GSType APIEnv_ConvertUnitValueID = FourCC("GCUV");  // const Int32* kind, const double* value, GS::UniString* text
// "GCUV" kinds: a value in the working unit as "value unit" text ("12.35 m²").
constexpr Int32 APIUnit_Area = 12;
constexpr Int32 APIUnit_Volume = 13;

// Goodies calls (ACAPI_Goodies) of this family.
constexpr GSType APIAny_NeigIDToElemTypeID = FourCC("NTOE");  // const API_NeigID*, API_ElemTypeID*
constexpr GSType APIAny_GetTextLineLengthID = FourCC("GTLL"); // API_TextLinePars*, double* length

// Automation calls (ACAPI_Automate) of this family.
constexpr GSType APIDo_ZoomID = FourCC("ZOOM");     // const API_Box* (nullptr = fit)
constexpr GSType APIDo_RebuildID = FourCC("RBLD");  // no parameters

// Interface calls (ACAPI_Interface) of this family.
constexpr GSType APIIo_SetMenuItemTextID = FourCC("SMIT");   // const API_MenuItemRef*, const GS::UniString*
constexpr GSType APIIo_GetMenuItemFlagsID = FourCC("GMIF");  // const API_MenuItemRef*, GSFlags*
constexpr GSType APIIo_SetMenuItemFlagsID = FourCC("SMIF");  // const API_MenuItemRef*, const GSFlags*
constexpr GSType APIIo_ObjectSettingsID = FourCC("OBJS");    // API_ObjectSettingsPars*
constexpr GSType APIIo_EditSelectionSettingsID = FourCC("ESPC");  // const Int32* command (797)
constexpr GSType APIIo_TeamworkSyncID = FourCC("TWSC");      // const bool*, const bool*

// Database calls (ACAPI_Database) of this family.
constexpr GSType APIDb_GetElementInfoStringID = FourCC("GEIS");  // const API_Guid*, GS::UniString*

// Object variation of library-part objects ('SYMB').
constexpr GSType APIVarId_Symbol = FourCC("SYMB");

// Menu item flags ("GMIF"/"SMIF").
constexpr GSFlags API_MenuItemDisabled = 0x0001;
constexpr GSFlags API_MenuItemChecked = 0x0002;

// =================================================================================================
// Add-on protocol
// =================================================================================================

enum API_AddonType : Int32 {
    APIAddon_DontRegister = 0,  // not for this host: nothing further is called
    APIAddon_Normal = 1,        // loaded on demand
    APIAddon_Preload = 2,       // loaded at start-up and kept
    APIAddon_Unknown = 3
};

// The host application the add-on runs in.
constexpr Int32 APIAppl_HostApplicationID = 1;

struct API_ServerApplicationInfo {
    Int32 serverApplication = APIAppl_HostApplicationID;
    Int32 mainVersion = 23;
    Int32 releaseVersion = 0;
    Int32 buildNum = 3000;
};

struct API_AddOnInfo {
    GS::UniString name;
    GS::UniString description;
};

struct API_EnvirParams {
    API_ServerApplicationInfo serverInfo;
    API_AddOnInfo addOnInfo;
};

// Identity of an add-on module (posting module commands).
struct API_ModulID {
    UInt32 developerID = 0;
    UInt32 localID = 0;
    bool operator==(const API_ModulID& o) const { return developerID == o.developerID && localID == o.localID; }
};

// The entry points the host looks up in the add-on's shared library (C linkage).
extern "C" {
typedef API_AddonType CheckEnvironmentProc(API_EnvirParams* envirParams);
typedef GSErrCode RegisterInterfaceProc();
typedef GSErrCode InitializeProc();
typedef GSErrCode FreeDataProc();
typedef void GDXUpdateNeededProc();
}

// Asks the host to keep the add-on loaded (recorded only: the emulated host never unloads early).
GSErrCode ACAPI_KeepInMemory(bool keepIt);
// The add-on file's own location (the folder beside it holds the add-on's GDL extension).
GSErrCode ACAPI_GetOwnLocation(IO::Location* ownFileLoc);
// The add-on's own module identity, for posting commands to itself.
GSErrCode ACAPI_GetOwnModuleID(API_ModulID* mdid);

// ---- registration (inside RegisterInterface) -----------------------------------------------------

using APIMenuCodeID = Int32;
constexpr APIMenuCodeID MenuCode_UserDef = 0;

GSErrCode ACAPI_Register_Menu(short menuStrResID, short promptStrResID, APIMenuCodeID menuPosCode, GSFlags menuFlags);

// Tool-settings panels: the add-on adds a tab page to the settings dialog of a host tool.
GSErrCode ACAPI_Register_SettingsPanel(Int32 refCon, Int32 elemTypeID, Int32 variationID, short iconId,
                                       short stringId, short pageId, Int32 growType = 0, bool visibleByDefault = true);
GSErrCode ACAPI_Register_AddOnObjectHandler();
// ACAPI_Register_BuiltInLibrary: see HostApiElements.hpp.
GSErrCode ACAPI_Register_SupportedService(GSType cmdID, Int32 cmdVersion);

// ---- menus --------------------------------------------------------------------------------------

struct API_MenuItemRef {
    short menuResID = 0;
    short itemIndex = 0;  // 1-based
};

struct API_MenuParams {
    API_MenuItemRef menuItemRef;
};

typedef GSErrCode APIMenuCommandProc(const API_MenuParams* menuParams);
GSErrCode ACAPI_Install_MenuHandler(short menuStrResID, APIMenuCommandProc* handlerProc);

// =================================================================================================
// Project events
// =================================================================================================

enum API_NotifyEventID : Int32 {
    APINotify_New = 0x00000001,
    APINotify_NewAndReset = 0x00000002,
    APINotify_Open = 0x00000004,
    APINotify_PreSave = 0x00000008,
    APINotify_Close = 0x00000020,
    APINotify_Quit = 0x00000040,
    APINotify_TempSave = 0x00000080,
    APINotify_ChangeProjectDB = 0x00010000,  // teamwork changes received
    APINotify_ChangeWindow = 0x00080000,
    APINotify_ChangeLibrary = 0x00200000,
    APINotify_AllEvents = -1
};

typedef GSErrCode APIProjectEventHandlerProc(API_NotifyEventID notifID, Int32 param);
// `eventTypes` is a mask of API_NotifyEventID values (-1: all); a null handler removes the catcher.
GSErrCode ACAPI_Notify_CatchProjectEvent(GSFlags eventTypes, APIProjectEventHandlerProc* handlerProc);

// =================================================================================================
// Element notifications and observers
// =================================================================================================

enum API_ElementDBEventID : Int32 {
    APINotifyElement_BeginEvents = -1,
    APINotifyElement_EndEvents = -2,
    APINotifyElement_New = 1,
    APINotifyElement_Copy = 2,
    APINotifyElement_Change = 3,  // settings dialog: parameters, level, position, library part
    APINotifyElement_Edit = 4,    // move, stretch, rotate, mirror, elevate
    APINotifyElement_Delete = 5,
    APINotifyElement_Undo_Created = 11,
    APINotifyElement_Undo_Modified = 12,
    APINotifyElement_Undo_Deleted = 13,
    APINotifyElement_Redo_Created = 14,
    APINotifyElement_Redo_Modified = 15,
    APINotifyElement_Redo_Deleted = 16
};

struct API_NotifyElementType {
    API_ElementDBEventID notifID = APINotifyElement_BeginEvents;
    API_Elem_Head elemHead{};  // zero for batch begin and end
};

typedef GSErrCode APIElementEventHandlerProc(const API_NotifyElementType* elemType);

// Installs the one handler of observed elements' change, edit and delete notifications.
GSErrCode ACAPI_Notify_InstallElementObserver(APIElementEventHandlerProc* handlerProc);
// Observes one element (flags reserved: 0). Observers are part of the element (undo, project file).
GSErrCode ACAPI_Element_AttachObserver(const API_Guid& guid, GSFlags notifyFlags = 0);
GSErrCode ACAPI_Element_DetachObserver(const API_Guid& guid);

// A catcher of new elements of one tool: element type and variation (0 = any variation).
struct API_ToolBoxItem {
    API_ElemTypeID typeID = 0;
    GSType variationID = 0;
};
// A null handler removes the catcher of that tool.
GSErrCode ACAPI_Notify_CatchNewElement(const API_ToolBoxItem* elemType, APIElementEventHandlerProc* handlerProc);

// The transformation of the current user operation (valid during a notification batch).
struct API_ActTranPars {
    API_EditCmdID typeID = 0;  // APIEdit_Drag, _Elevate, _Mirror, _Rotate, _Stretch, _VertStretch, _General; 0 none
    double theDisp_x = 0.0, theDisp_y = 0.0;  // plan displacement
    double theAxeVect_x = 0.0, theAxeVect_y = 0.0;  // mirror axis direction
    double theOrigo_x = 0.0, theOrigo_y = 0.0;  // origin of the axis or rotation
    double theCosA = 1.0, theSinA = 0.0;  // rotation
    double theDispZ = 0.0;  // vertical displacement
};

// During a notification of the current batch: the element as it was before the operation, its memo
// (parts by `mask`, handles owned by the caller) and its user data (handle owned by the caller).
// Any of the three pointers may be null. The element's guid must be filled in `element->header`.
GSErrCode ACAPI_Notify_GetParentElement(API_Element* element, API_ElementMemo* memo, UInt64 mask,
                                        API_ElementUserData* userData);
GSErrCode ACAPI_Notify_GetTranParams(API_ActTranPars* actTranPars);

// =================================================================================================
// Selection
// =================================================================================================

enum API_SelTypeID : Int32 {
    API_SelEmpty = 0,
    API_SelElems = 1,
    API_MarqueePoly = 2,
    API_MarqueeHorBox = 3,
    API_MarqueeRotBox = 4
};

struct API_SelectionInfo {
    API_SelTypeID typeID = API_SelEmpty;
    Int32 sel_nElem = 0;      // selected elements
    Int32 sel_nElemEdit = 0;  // of them editable
    // Marquee polygon: a handle of API_Coord (entry 0 unused), owned by the caller (may be null).
    API_Coord** marquee_coords = nullptr;
    Int32 marquee_nCoords = 0;
};

// Selection in selection order. With `onlyEditable` the elements that may not be edited (locked,
// on a locked layer, held by another teamwork member) are left out but still counted in sel_nElem.
// Nothing selected: APIERR_NOSEL with empty results.
GSErrCode ACAPI_Selection_Get(API_SelectionInfo* selectionInfo, GS::Array<API_Neig>* selNeigs, bool onlyEditable);
// Adds (true) or removes (false) elements; a neig whose kind does not fit its element is refused.
GSErrCode ACAPI_Element_Select(const GS::Array<API_Neig>& selNeigs, bool add);
GSErrCode ACAPI_Element_DeselectAll();

// Called after each change of the selection with the neig of the last selected element (null guid
// when nothing is selected).
typedef GSErrCode APISelectionHandlerProc(const API_Neig* selElemNeig);
GSErrCode ACAPI_Notify_CatchSelectionChange(APISelectionHandlerProc* handlerProc);

// =================================================================================================
// Teamwork
// =================================================================================================

struct API_ProjectInfo {
    bool untitled = true;
    bool teamwork = false;
    short userId = 0;               // the current member (teamwork)
    IO::Location* location = nullptr;       // project file; owned by the caller (may be null)
    IO::Location* location_team = nullptr;  // teamwork project; owned by the caller (may be null)
    GS::UniString* projectPath = nullptr;   // owned by the caller (may be null)
    GS::UniString* projectName = nullptr;   // owned by the caller (may be null)
};

struct API_UserInfo {
    short userId = 0;
    GS::UniChar fullName[64]{};   // zero-terminated UTF-16
    GS::UniChar loginName[64]{};  // zero-terminated UTF-16
    bool connected = true;
};

struct API_SharingInfo {
    Int32 nUsers = 0;
    API_UserInfo** userInfo = nullptr;  // handle of nUsers records, owned by the caller
};

// true while the current member is connected to the teamwork server.
bool ACAPI_TeamworkControl_IsOnline();
// Reserves the elements for the current member. Conflicts (elements another member holds) are
// reported with their owners. Result: 0 when every element is now the current member's, else an
// error (partial reservations stay).
GSErrCode ACAPI_TeamworkControl_ReserveElements(const GS::Array<API_Guid>& elements,
                                                GS::HashTable<API_Guid, short>* conflicts = nullptr);
GSErrCode ACAPI_TeamworkControl_ReleaseElements(const GS::Array<API_Guid>& elements);
// Hands the current member's elements to another member.
GSErrCode ACAPI_Element_GrantElements(const GS::Array<API_Guid>& elements, short toUserId);

typedef GSErrCode APIReservationChangeHandlerProc(const GS::HashTable<API_Guid, short>& reserved,
                                                  const GS::HashSet<API_Guid>& released,
                                                  const GS::HashSet<API_Guid>& deleted);
GSErrCode ACAPI_Notify_CatchElementReservationChange(APIReservationChangeHandlerProc* handlerProc);

// =================================================================================================
// Module data
// =================================================================================================

constexpr UInt16 API_PlatformSign_mm = 0x6D6D;  // "mm"

struct API_ModulData {
    Int32 dataVersion = 0;
    UInt16 platformSign = API_PlatformSign_mm;
    GSHandle dataHdl = nullptr;
};

// Stores a copy of the data under the name (the caller keeps its handle).
GSErrCode ACAPI_ModulData_Store(const API_ModulData* info, const GS::UniString& modulName = GS::UniString());
// Gives a new handle (owned by the caller); an error when nothing is stored under the name. With a
// null `info` it only tells whether the data exist.
GSErrCode ACAPI_ModulData_Get(API_ModulData* info, const GS::UniString& modulName = GS::UniString());
GSErrCode ACAPI_ModulData_Delete(const GS::UniString& modulName = GS::UniString());
GSErrCode ACAPI_ModulData_GetList(GS::Array<GS::UniString>* modulNameList);

// Merge of module data in a teamwork receive.
enum API_MDSetCmd : Int32 {
    APIMDSetMerge_TW = 11,
    APIMDSetMerge_TWOwn = 12,
    APIMDSetMerge_Other = 1
};
typedef GSErrCode APIModulDataMergeHandlerProc(API_MDSetCmd mergeCommand, const GS::UniString& modulName,
                                               const API_ModulData* originalInfo, const API_ModulData* toMergeInfo,
                                               API_ModulData* destInfo);
GSErrCode ACAPI_Install_ModulDataMergeHandler(APIModulDataMergeHandlerProc* mergeHandlerProc);

// =================================================================================================
// Preferences (per add-on, kept between sessions)
// =================================================================================================

GSErrCode ACAPI_SetPreferences(Int32 version, GSSize nByte, const void* data);
// With a null `data` only the version and size are given (size 0 when nothing is stored).
GSErrCode ACAPI_GetPreferences(Int32* version, GSSize* nByte, void* data);

// "GPRF": preferences of the project by kind. Kind 1: reference levels.
struct API_RefLevelsPrefs {
    char reserved[16]{};
    double refLevel1 = 0.0;  // byte 16
    double refLevel2 = 0.0;  // byte 24
    GS::UniChar refLevel1Name[32]{};
    GS::UniChar refLevel2Name[32]{};
};
constexpr Int32 APIPrefs_ReferenceLevelsID = 1;

// =================================================================================================
// Add-on objects
// =================================================================================================

struct API_AddonObject {
    API_Guid id;
    GS::UniString* name = nullptr;  // owned by the holder of the record
    GSHandle data = nullptr;        // owned by the holder of the record
    Int32 filler = 0;
};

// Creates a named object (content may be null: an empty object); the host keeps a copy of the content.
GSErrCode ACAPI_AddOnObject_CreateObject(const GS::UniString& objectName, GSHandle content, API_Guid* objectGuid);
GSErrCode ACAPI_AddOnObject_CreateUniqueObject(const GS::UniString& objectName, GSHandle content, API_Guid* objectGuid);
GSErrCode ACAPI_AddOnObject_DeleteObject(const API_Guid& objectGuid);
// Replaces the content (and the name when `newName` is not null).
GSErrCode ACAPI_AddOnObject_ModifyObject(const API_Guid& objectGuid, const GS::UniString* newName, GSHandle newContent);
// The name (when `name` is not null) and a new content handle owned by the caller (null when empty).
GSErrCode ACAPI_AddOnObject_GetObjectContent(const API_Guid& objectGuid, GS::UniString* name, GSHandle* content);
// The first object of that name; an error and the null guid when there is none.
GSErrCode ACAPI_AddOnObject_GetObjectGuidFromName(const GS::UniString& objectName, API_Guid* objectGuid);
GSErrCode ACAPI_AddOnObject_GetUniqueObjectGuidFromName(const GS::UniString& objectName, API_Guid* objectGuid);
GSErrCode ACAPI_AddOnObject_GetObjectList(GS::Array<API_Guid>* objects);
bool ACAPI_AddOnObject_ExistsObject(const API_Guid& objectGuid);
// Owner: 0 nobody, > 0 a member, -1 not a teamwork project, -2 no such object.
GSErrCode ACAPI_AddOnObject_GetTeamworkOwnerId(const API_Guid& objectGuid, short* ownerId);
GSErrCode ACAPI_AddOnObject_ReserveObjects(const GS::Array<API_Guid>& objects,
                                           GS::HashTable<API_Guid, short>* conflicts = nullptr);
GSErrCode ACAPI_AddOnObject_ReleaseObjects(const GS::Array<API_Guid>& objects);
GSErrCode ACAPI_AddOnObject_RequestObjects(const GS::Array<API_Guid>& objects, const GS::UniString& requestMessage);

// Format handlers called when the project is saved in an older format or an older one is opened.
using API_FTypeID = Int32;
typedef GSErrCode APIAddonObjectSaveOldFormatHandlerProc(API_FTypeID planFileType,
                                                         const GS::Array<API_AddonObject>& currentFormatAddOnObjectArray,
                                                         GS::Array<API_AddonObject>& oldFormatAddOnObjectArray);
typedef GSErrCode APIAddonObjectConvertNewFormatHandlerProc(API_FTypeID planFileType,
                                                            const GS::Array<API_AddonObject>& oldFormatAddOnObjectArray,
                                                            GS::Array<API_AddonObject>& currentFormatAddOnObjectArray);
GSErrCode ACAPI_Install_AddOnObjectSaveOldFormatHandler(APIAddonObjectSaveOldFormatHandlerProc* handlerProc);
GSErrCode ACAPI_Install_AddOnObjectConvertNewFormatHandler(APIAddonObjectConvertNewFormatHandlerProc* handlerProc);

// =================================================================================================
// Module commands and the event loop
// =================================================================================================

typedef GSErrCode APIModulCommandProc(GSHandle params, GSPtr resultData, bool silentMode);
GSErrCode ACAPI_Install_ModulCommandHandler(GSType cmdID, Int32 cmdVersion, APIModulCommandProc* handlerProc);

typedef void APICommandCallBackProc(GSHandle* params, GSErrCode returnCode);
// Queues the command; it runs on the next turn of the host's event loop, after the current callback,
// command or notification has returned. The host takes over `params` (may be null).
GSErrCode ACAPI_Command_CallFromEventLoop(const API_ModulID* mdid, GSType cmdID, Int32 cmdVersion, GSHandle params,
                                          bool silentMode, APICommandCallBackProc* callbackProc);
// Runs a module command of an add-on at once (as another add-on would).
GSErrCode ACAPI_Command_Call(const API_ModulID* mdid, GSType cmdID, Int32 cmdVersion, GSHandle params,
                             GSPtr resultData, bool silentMode);

// =================================================================================================
// Tool-settings panels
// =================================================================================================

// The create callback gets the host's tab control and the tool data and answers the created page
// (0 success, 1 failure); the destroy callback gets the page back.
typedef GSErrCode APIPanelCreateProc(Int32 refCon, const DG::TabControl* tabControl, TBUI::IAPIToolUIData* data,
                                     DG::TabPage** tabPage);
typedef GSErrCode APIPanelDestroyProc(Int32 refCon, DG::TabPage* tabPage);
GSErrCode ACAPI_Install_PanelHandler(Int32 refCon, APIPanelCreateProc* handlerCreateProc,
                                     APIPanelDestroyProc* handlerDestroyProc);

// =================================================================================================
// Model-view options ("GDOP" / "CDOP")
// =================================================================================================

struct API_GDLModelViewOptions {
    API_Guid mainGuid;               // main guid of the library part the set belongs to
    API_AddParType** params = nullptr;  // the set's parameter list
};

// Releases an array read with "GDOP" (its parameter lists included) and sets the pointer to null.
void ACAPI_FreeGDLModelViewOptionsPtr(GS::Array<API_GDLModelViewOptions>** options);

// =================================================================================================
// Four-character call records of this family
// =================================================================================================

// "GTLL": the length of one line of text.
struct API_TextLinePars {
    short font = 0;
    double size = 0.0;   // text size
    short face = 0;      // style bits
    double slant = 0.0;  // pi/2 = upright
    double angle = 0.0;
    const char* lineStr = nullptr;  // UTF-8
    Int32 lineLen = 0;              // bytes; 0 = up to the terminating zero
    Int32 index = 0;
};

// "OBJS": the host's object settings dialog on an element copy and its parameter list.
struct API_ObjectSettingsPars {
    API_Element* elem = nullptr;
    API_Element* mask = nullptr;        // fields marked in the mask (variation, libInd) are fixed
    API_AddParType** addPars = nullptr; // in: the list (stays the caller's); after OK: a new list, also the caller's
    bool okPressed = false;
};
