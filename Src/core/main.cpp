// The add-on's entry points and the host callbacks. Every callback is a thin free function that
// forwards to the one add-on object through `addOn` and does nothing when there is none.
#include <exception>
#include <new>

#include "core/Tervalon.hpp"

// C linkage keeps the function names unmangled, and default visibility exports them even from a
// build that hides its symbols, so the host can look the entry points up by name.
#define TERVALON_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The same three menus that RegisterInterface registers. Initialize gives each of them
// MenuHandler, so a further menu has to be added in both places.
constexpr short kMenus[] = {Tervalon::MainMenu, Tervalon::SupportMenu, Tervalon::PaletteMenu};

}  // namespace

// =================================================================================================
// Entry points
// =================================================================================================

TERVALON_EXPORT API_AddonType CheckEnvironment(API_EnvirParams* envirParams)
{
    // The null test has to come first because the second operand reads through the pointer. A
    // different host application gets the same refusal, and the name and description are then left
    // unfilled.
    if (envirParams == nullptr || envirParams->serverInfo.serverApplication != APIAppl_HostApplicationID)
        return APIAddon_DontRegister;
    const GSResModule own = ACAPI_GetOwnResModule();
    envirParams->addOnInfo.name = RSGetIndString(Tervalon::NameStringList, 1, own);
    envirParams->addOnInfo.description = RSGetIndString(Tervalon::NameStringList, 2, own);
    return APIAddon_Preload;
}

TERVALON_EXPORT GSErrCode RegisterInterface()
{
    ACAPI_Register_Menu(Tervalon::MainMenu, Tervalon::MainMenuPrompt, MenuCode_UserDef, 0);
    ACAPI_Register_Menu(Tervalon::SupportMenu, Tervalon::SupportMenuPrompt, MenuCode_UserDef, 0);
    const GSErrCode result = ACAPI_Register_Menu(Tervalon::PaletteMenu, Tervalon::PaletteMenuPrompt, MenuCode_UserDef, 0);
    // The three element types share one reference constant, so PanelCreateProc and
    // PanelDestroyProc serve the panel for all of them and cannot tell from refCon which type is
    // meant.
    for (API_ElemTypeID type : {API_PolyLineID, API_SplineID, API_HatchID})
        ACAPI_Register_SettingsPanel(Tervalon::PanelRefCon, type, 0, -1, Tervalon::PanelTitleString, Tervalon::PanelRefCon,
                                     0, true);
    ACAPI_Register_AddOnObjectHandler();
    ACAPI_Register_BuiltInLibrary();
    // Each command is announced here with version 1, and Initialize installs its handler under the
    // same code and version. The two lists have to stay in step for a command to reach its
    // handler.
    for (GSType code : {APIModulCmd_GRNE, APIModulCmd_CLSE, APIModulCmd_CRLE, APIModulCmd_LKRL})
        ACAPI_Register_SupportedService(code, 1);
    return result;
}

TERVALON_EXPORT GSErrCode Initialize()
{
    // The add-on object and the addOn pointer live in this module's memory and the host holds the
    // addresses of its callbacks, so the module has to stay loaded between calls.
    ACAPI_KeepInMemory(true);
    // The object is built before `addOn` knows it; a failure stays inside the add-on.
    try {
        addOn = new Tervalon();
    } catch (const std::bad_alloc&) {
        // Either failure returns before any handler is installed, and the null pointer makes the
        // exported functions that test addOn do nothing.
        addOn = nullptr;
        return APIERR_MEMFULL;
    } catch (...) {
        addOn = nullptr;
        return APIERR_GENERAL;
    }
    // Preferences are read before the first handler is installed, so no callback meets an object
    // that has yet to load them.
    addOn->LoadPref();

    for (short menu : kMenus) ACAPI_Install_MenuHandler(menu, MenuHandler);
    ACAPI_Notify_CatchProjectEvent(APINotify_AllEvents, NotificationHandler);
    ACAPI_Notify_InstallElementObserver(ElementEventHandler);
    API_ToolBoxItem symbols;
    symbols.typeID = API_ObjectID;
    symbols.variationID = APIVarId_Symbol;
    ACAPI_Notify_CatchNewElement(&symbols, ElementEventHandler);
    ACAPI_Notify_CatchSelectionChange(SelectionChangeHandler);
    ACAPI_Notify_CatchElementReservationChange(ReservationChangeHandler);
    ACAPI_Install_ModulCommandHandler(APIModulCmd_GRNE, 1, GrantElements);
    ACAPI_Install_ModulCommandHandler(APIModulCmd_CLSE, 1, ChangeTervaSurfaceSettings);
    ACAPI_Install_ModulCommandHandler(APIModulCmd_CRLE, 1, ChangeRidgeLineSettings);
    ACAPI_Install_ModulCommandHandler(APIModulCmd_LKRL, 1, LockRidgeLine);
    ACAPI_Install_PanelHandler(Tervalon::PanelRefCon, PanelCreateProc, PanelDestroyProc);
    ACAPI_Install_AddOnObjectSaveOldFormatHandler(APIAddonObjectSaveOldFormatHandler);
    ACAPI_Install_AddOnObjectConvertNewFormatHandler(APIAddonObjectConvertNewFormatHandler);
    API_ToolBoxItem objects;
    objects.typeID = API_ObjectID;
    objects.variationID = 0;
    // The object type is watched twice, above for the symbol variation and here for variation 0.
    // Both lead to the same ElementEventHandler.
    ACAPI_Notify_CatchNewElement(&objects, ElementEventHandler);
    return ACAPI_Install_ModulDataMergeHandler(ModulDataMergeHandlerProc);
}

TERVALON_EXPORT GSErrCode FreeData()
{
    // Deleting a null pointer is harmless, so this also works after a failed Initialize. Clearing
    // addOn afterwards keeps the null tests in the callbacks valid.
    delete addOn;
    addOn = nullptr;
    return NoError;
}

TERVALON_EXPORT void GDXUpdateNeeded()
{
    if (addOn != nullptr) addOn->UpdateGDX();
}

// =================================================================================================
// Callbacks
// =================================================================================================

GSErrCode MenuHandler(const API_MenuParams* menuParams)
{
    ACAPI_KeepInMemory(true);
    if (addOn == nullptr) return 1;
    addOn->MenuHandler(menuParams);
    return NoError;
}

namespace {

// The flag picks the test for the tab page: with true it is refreshed whenever the roll-down
// palette is open, with false only when that palette reports a non-zero tab id for it. The spot
// level palette is refreshed in both cases if it is open. The caller must have checked addOn,
// since it is used here without a test.
void RefreshSpotLevelWindows(bool pageWhenPaletteOpen)
{
    if (addOn->spotLevelPalette.GetDialogType() != DialogTypeClosed) addOn->spotLevelPalette.Refresh();
    const bool pageShown = pageWhenPaletteOpen ? addOn->rollDownPalette.GetDialogType() != DialogTypeClosed
                                               : addOn->rollDownPalette.GetTabID(SpotLevelTabPage::ResourceId) != 0;
    if (pageShown) addOn->spotLevelTabPage.Refresh();
}

// Swallows any exception, so that the cases for a new project still go on to rebuild the main
// palette when the update throws.
void UpdateGDXGuarded()
{
    try {
        addOn->UpdateGDX();
    } catch (...) {
    }
}

}  // namespace

GSErrCode NotificationHandler(API_NotifyEventID notifID, Int32 /*param*/)
{
    ACAPI_KeepInMemory(true);
    if (addOn == nullptr) return NoError;
    // The project's member information (teamwork flag, own member id) is read again whenever the project in
    // hand changes and before it is saved: the members' settings are filed under it.
    switch (static_cast<Int32>(notifID)) {
        case APINotify_New:
            // The new project's content is read whether or not the main palette shows: nothing of the last
            // project (its identifier counter, options, a pending migration) carries over into it.
            addOn->UpdateTeamWorkData();
            addOn->LoadData(Tervalon::ProjectChange::Created);
            UpdateGDXGuarded();
            addOn->RebuildMainPalette();
            break;
        case APINotify_NewAndReset:
            addOn->UpdateTeamWorkData();
            // Reset is the one step that APINotify_New lacks. It comes before LoadData so that it
            // cannot undo what the load brings in.
            addOn->Reset();
            addOn->LoadData(Tervalon::ProjectChange::Created);
            UpdateGDXGuarded();
            addOn->RebuildMainPalette();
            break;
        case APINotify_Open:
            // Init reads the opened project's content.
            addOn->UpdateTeamWorkData();
            addOn->Init();
            addOn->UpdateGDX();
            addOn->RebuildMainPalette();
            break;
        case APINotify_PreSave:
            addOn->UpdateTeamWorkData();
            addOn->SaveData();
            break;
        case APINotify_Close:
            addOn->SavePref();
            break;
        case APINotify_Quit:
            // Preferences are written on quit as well as on close, which also keeps changes made
            // after the last project was closed.
            addOn->SavePref();
            addOn->CloseGroupPalettes();
            break;
        case APINotify_TempSave:
            RefreshSpotLevelWindows(true);
            break;
        case APINotify_ChangeProjectDB:
            // The load is marked Received rather than Created, and the category popups are
            // refreshed where a new project has its main palette rebuilt.
            addOn->LoadData(Tervalon::ProjectChange::Received);
            addOn->UpdateGDX();
            addOn->RefreshCategoryPopups();
            break;
        case APINotify_ChangeWindow:
            // Both steps share one try block: if ResetDialogs throws, the spot level windows are
            // not refreshed, and the host still gets NoError.
            try {
                addOn->ResetDialogs();
                RefreshSpotLevelWindows(false);
            } catch (...) {
            }
            break;
        case APINotify_ChangeLibrary:
            addOn->ReloadLibrary();
            break;
        default:
            break;
    }
    return NoError;
}

GSErrCode ElementEventHandler(const API_NotifyElementType* elemType)
{
    if (addOn == nullptr) return NoError;
    return addOn->ElementEventHandler(elemType);
}

GSErrCode SelectionChangeHandler(const API_Neig* selElemNeig)
{
    if (addOn == nullptr) return NoError;
    addOn->ScanSelection(selElemNeig);
    addOn->DetectSelectedCategory();
    return NoError;
}

// The parameter handle is ignored. The command code alone decides what happens: APIModulCmd_CLSE
// leads here with the surface subtype, APIModulCmd_CRLE to the next handler with the ridge line
// subtype.
GSErrCode ChangeTervaSurfaceSettings(GSHandle /*params*/, GSPtr /*resultData*/, bool /*silentMode*/)
{
    if (addOn != nullptr) addOn->ChangeDefault(Tervalon::SubTypeSurface);
    return NoError;
}

GSErrCode ChangeRidgeLineSettings(GSHandle /*params*/, GSPtr /*resultData*/, bool /*silentMode*/)
{
    if (addOn != nullptr) addOn->ChangeDefault(Tervalon::SubTypeRidgeLine);
    return NoError;
}

GSErrCode LockRidgeLine(GSHandle /*params*/, GSPtr /*resultData*/, bool /*silentMode*/)
{
    if (addOn != nullptr) addOn->LockSelectedRidgeLines();
    return NoError;
}

GSErrCode PanelCreateProc(Int32 refCon, const DG::TabControl* tabControl, TBUI::IAPIToolUIData* data,
                          DG::TabPage** tabPage)
{
    if (addOn == nullptr) return NoError;
    PolyLineTabPage* panel = addOn->GetPanel(static_cast<short>(refCon));
    // A panel that is not ours is no error: the host gets NoError and tabPage stays as it was.
    // Only a CreatePage that returns false is reported, as 1.
    if (panel == nullptr || refCon != Tervalon::PanelRefCon || tabControl == nullptr) return NoError;
    return panel->CreatePage(*tabControl, data, tabPage) ? NoError : 1;
}

GSErrCode PanelDestroyProc(Int32 refCon, DG::TabPage* /*tabPage*/)
{
    if (addOn == nullptr || refCon != Tervalon::PanelRefCon) return NoError;
    if (PolyLineTabPage* panel = addOn->GetPanel(static_cast<short>(refCon))) panel->DestroyPage();
    return NoError;
}

// Makes a copy that shares neither the name nor the data handle with the source; a null name or
// handle stays null. The destination is overwritten without freeing what it held, so pass a fresh
// one. Whoever receives it owns the new string and handle.
void CopyAPIAddOnObject(API_AddonObject& destination, const API_AddonObject& source)
{
    destination = API_AddonObject();
    destination.id = source.id;
    if (source.name != nullptr) destination.name = new GS::UniString(*source.name);
    if (source.data != nullptr) BMHandleToHandle(source.data, &destination.data);
    destination.filler = source.filler;
}

namespace {

// Appends to output in input order and keeps what is already there: three objects added to an
// empty array give three entries. The pushed entry carries the pointers made by
// CopyAPIAddOnObject, so they must not be freed here.
GSErrCode CopyAddOnObjects(const GS::Array<API_AddonObject>& input, GS::Array<API_AddonObject>& output)
{
    for (const API_AddonObject& object : input) {
        API_AddonObject copy;
        CopyAPIAddOnObject(copy, object);
        output.Push(copy);
    }
    return NoError;
}

}  // namespace

// Saving to an old format and converting from one both copy the objects unchanged. A change to the
// stored data layout would need real conversions here and in the handler below.
GSErrCode APIAddonObjectSaveOldFormatHandler(API_FTypeID /*planFileType*/, const GS::Array<API_AddonObject>& current,
                                             GS::Array<API_AddonObject>& oldFormat)
{
    return CopyAddOnObjects(current, oldFormat);
}

GSErrCode APIAddonObjectConvertNewFormatHandler(API_FTypeID /*planFileType*/, const GS::Array<API_AddonObject>& oldFormat,
                                                GS::Array<API_AddonObject>& current)
{
    return CopyAddOnObjects(oldFormat, current);
}

GSErrCode ModulDataMergeHandlerProc(API_MDSetCmd mergeCommand, const GS::UniString& modulName,
                                    const API_ModulData* originalInfo, const API_ModulData* toMergeInfo,
                                    API_ModulData* destInfo)
{
    // Without an add-on object the merge returns NoError and leaves destInfo untouched.
    if (addOn == nullptr) return NoError;
    return addOn->ModulDataMergeHandler(mergeCommand, modulName, originalInfo, toMergeInfo, destInfo);
}
