/*
 * Ties the item numbers of the add-on's button windows to the commands they start. Each group has
 * a table of rows with an item number, a description, a function and in some rows an option flag,
 * and kButtonWindows joins the groups to the resource numbers of their palettes and pages.
 * ButtonsOf finds the group of a window; Run finds the row of an item and calls its function with
 * the Press, which tells the dialog and the kind of window. Commands that change a shared setting
 * then redraw other windows that show it. The rows use the global addOn unchecked, so they rely on
 * the test in Run.
 */
#include "ui/CommandActions.hpp"

#include <cmath>

#include "core/ConnectionData.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"
#include "core/Tervalon.hpp"
#include "ui/CategoryPalette.hpp"
#include "ui/CommandPalettes.hpp"
#include "ui/TabPages.hpp"
#include "ui/ToolPalette.hpp"

namespace CommandActions {

namespace {

constexpr short kTextsHiddenIcon = 32528;
constexpr short kTextsShownIcon = 32529;
constexpr short kPlaceTextIcon = 32531;
constexpr short kFixedTextIcon = 32532;
const char* const SelectDependantsText = "Please select spot levels or ridge lines that have parents.";

// A tab id of 0 means that the main palette does not show the page. Callers must have made sure
// that addOn exists.
bool PageShown(short pageResId) { return addOn->rollDownPalette.GetTabID(pageResId) != 0; }

// The spot-level page, while the main palette shows it.
void RefreshSpotLevelPage(bool icons)
{
    if (!PageShown(SpotLevelTabPage::ResourceId)) return;
    // The toggles of items 7 and 9 ask for the icons only; ShowHideTexts asks for the full
    // Refresh, because text visibility also decides whether item 7 is enabled.
    if (icons)
        addOn->spotLevelTabPage.IconUpdate();
    else
        addOn->spotLevelTabPage.Refresh();
}

// The spot-level palette, while it is open.
void RefreshSpotLevelPalette(bool icons)
{
    if (addOn->spotLevelPalette.GetDialogType() == DialogTypeClosed) return;
    if (icons)
        addOn->spotLevelPalette.IconUpdate();
    else
        addOn->spotLevelPalette.Refresh();
}

// The twin of the spot-level palette is its page and the other way round; pressed on the all-commands
// palette, both are shown again.
void RefreshTwin(Window pressedOn, bool icons)
{
    if (pressedOn != Window::Page) RefreshSpotLevelPage(icons);
    if (pressedOn != Window::Palette) RefreshSpotLevelPalette(icons);
}

}  // namespace

void EnableButtons(short dialId, const ButtonGroup& group, bool enable)
{
    // Goes through every number up to lastItem without consulting the table, so separators are
    // switched too. An item that has to stay disabled must be switched off after this call.
    for (short item = 1; item <= group.lastItem; ++item) DGSetItemEnable(dialId, item, enable);
}

// Asks the host for the model view options, looks for the set that belongs to the add-on's option
// library part and reads its bShowText parameter. Without such a set or parameter the texts count
// as hidden.
bool SpotLevelTextsShown()
{
    GS::Array<API_GDLModelViewOptions>* sets = nullptr;
    bool shown = false;
    if (ACAPI_Environment(APIEnv_GetGDLModelViewOptionsID, &sets) == NoError && sets != nullptr) {
        const GS::UniString part(Tervalon::OptionLibPartGuid);
        for (const API_GDLModelViewOptions& set : *sets) {
            if (APIGuidToString(set.mainGuid) != part || set.params == nullptr) continue;
            const Int32 i = RARUrud::GetParamIndex("bShowText", set.params);
            // The parameter is a real number and its fraction is cut off: 1.0 means shown, while
            // 0.5 becomes 0 and means hidden.
            if (i >= 0) shown = std::trunc((*set.params)[i].value.real) != 0.0;
            // The first matching set decides. Leaving by break rather than return matters, as the
            // sets still have to be freed below.
            break;
        }
    }
    if (sets != nullptr) ACAPI_FreeGDLModelViewOptionsPtr(&sets);
    return shown;
}

void SpotLevelEnable(short dialId)
{
    // Item 7 is missing because its state depends on the texts, and item 9, the check box, is not
    // touched here.
    for (short item : {1, 2, 3, 4, 5, 6, 8, 10}) DGSetItemEnable(dialId, item, true);
    // Where the texts are hidden there is no text to place.
    DGSetItemEnable(dialId, 7, SpotLevelTextsShown());
    DGEnableToolTips();
}

void ShowTextsIcon(short dialId)
{
    // Asked of the host each time rather than kept in a flag, so the icon and its help text follow
    // the view options wherever they were changed.
    const bool shown = SpotLevelTextsShown();
    DGSetItemImage(dialId, 8, shown ? kTextsShownIcon : kTextsHiddenIcon, ACAPI_GetOwnResModule());
    DGSetItemHelpIndex(dialId, 8, shown ? 2 : 1);
}

void SpotLevelRefresh(short dialId)
{
    ShowTextsIcon(dialId);
    SpotLevelEnable(dialId);
    SpotLevelIcons(dialId);
}

// Draws just what depends on the two flags in addOn: the icon and help text of item 7 and the
// check box of item 9. It needs no host query for the view options and leaves item 8 alone, which
// makes it enough after a toggle.
void SpotLevelIcons(short dialId)
{
    if (addOn == nullptr) return;
    const GSResModule own = ACAPI_GetOwnResModule();
    const bool interactive = addOn->placeTextInteractively;
    DGSetItemImage(dialId, 7, interactive ? kPlaceTextIcon : kFixedTextIcon, own);
    DGSetItemHelpIndex(dialId, 7, interactive ? 1 : 2);
    // Writes the flag into the check box; TakeFallLineInfo is the way back, from the box to the
    // flag.
    DGSetItemValLong(dialId, 9, addOn->autoFallLineInfo ? 1 : 0);
}

bool UserWantsMigration()
{
    const GSResModule own = ACAPI_GetOwnResModule();
    constexpr short MigrationStrings = 32580;
    // DGAlert answers with the number of the button pressed. Only 1, the first button, is consent;
    // any other answer leaves the old elements as they are.
    return DGAlert(DG_ERROR, RSGetIndString(MigrationStrings, 4, own), RSGetIndString(MigrationStrings, 1, own),
                   GS::UniString(), RSGetIndString(MigrationStrings, 2, own), RSGetIndString(MigrationStrings, 3, own)) == 1;
}

// Lets a command run directly once no migration is pending. While one is pending, a press asks the
// user and, on consent, runs the migration alone; the command itself runs on a later press, when
// the flag is down.
void MigrationGate(void (Tervalon::*command)())
{
    if (addOn == nullptr) return;
    if (!addOn->migrationPending) {
        (addOn->*command)();
        return;
    }
    // A refusal leaves migrationPending set, so the next press on such a button asks again.
    if (!UserWantsMigration()) return;
    // The whole migration sits in one undoable command, so it forms a single undo step for the
    // user.
    ACAPI_CallUndoableCommand("Migrate old elements", [&]() -> GSErrCode {
        addOn->MigrateAllOldElements();
        addOn->migrationPending = false;
        return NoError;
    });
}

namespace {

// Runs one of the add-on's own module commands from the host's event loop, after the button's handler.
void PostOwnCommand(GSType command)
{
    API_ModulID self;
    ACAPI_GetOwnModuleID(&self);
    // Returns before the command has run, so a caller must not go on as if its result were there.
    ACAPI_Command_CallFromEventLoop(&self, command, 1, nullptr, true, nullptr);
}

// The settings of the ridge lines on the selected 2D lines, else those of the stored default.
void RidgeLineSettings(const Press&)
{
    // The answer of the selecting call picks the route: true posts the settings command, false
    // opens the stored default. SurfaceSettings follows the same pattern for fills.
    if (addOn->SelectRidgeLineForPolylineOrSpline())
        PostOwnCommand(APIModulCmd_CRLE);
    else
        addOn->ChangeDefault(Tervalon::SubTypeRidgeLine);
}

// The settings of the surfaces of the selected fills, else those of the stored default.
void SurfaceSettings(const Press&)
{
    if (addOn->SelectTervaSurfaceForFill())
        PostOwnCommand(APIModulCmd_CLSE);
    else
        addOn->ChangeDefault(Tervalon::SubTypeSurface);
}

void TogglePlaceText(const Press& press)
{
    addOn->placeTextInteractively = !addOn->placeTextInteractively;
    // RefreshTwin skips the window that was pressed, so that window is redrawn here. The
    // all-commands palette numbers its items differently and has no check box on item 9, hence its
    // own IconUpdate instead.
    if (press.window != Window::Tools) SpotLevelIcons(press.dialId);
    addOn->toolPalette.IconUpdate();
    RefreshTwin(press.window, true);
}

void ShowHideTexts(const Press& press)
{
    // Has to come before the redraws, which read the visibility anew and would otherwise show the
    // old state.
    addOn->ShowHideTexts();
    switch (press.window) {
        case Window::Tools: addOn->toolPalette.Refresh(); break;
        case Window::Page: addOn->spotLevelTabPage.Refresh(); break;
        case Window::Palette: addOn->spotLevelPalette.Refresh(); break;
    }
    RefreshTwin(press.window, false);
}

void TakeFallLineInfo(const Press& press)
{
    // Takes the value the box shows instead of flipping the flag, so the two cannot drift apart.
    addOn->autoFallLineInfo = DGGetItemValLong(press.dialId, 9) != 0;
    RefreshTwin(press.window, true);
}

// Whether the spot level or ridge line has parents to be decoupled from: a dependency record of a kind,
// or a parent or contour-sibling link.
bool HasParents(const API_Guid& guid)
{
    ConnectionData record;
    // An element whose record cannot be loaded counts as having no parents, and its links are not
    // looked at.
    if (!CDataStorage::LoadFromElement(guid, record, APIElemMask_FromFloorplan)) return false;
    // A record of any kind settles the question; the links are searched only when the record names
    // none.
    if (record.connectionType != ConnectionData::ConnNone) return true;
    GS::Array<API_Guid> targets;
    ACAPI_Element_GetLinks(guid, &targets);
    for (const API_Guid& target : targets) {
        GSFlags flag = -1;
        // An element may have links of other kinds as well, so each one is asked for its flag and
        // just these two kinds count.
        if (ACAPI_Element_GetLinkFlags(guid, target, &flag) == NoError && (flag == LinkParent || flag == LinkContourSibling))
            return true;
    }
    return false;
}

// Whether the selection holds a spot level or a ridge line (itself or through its 2D line) that has
// parents: what the decoupling commands take.
bool SelectionHasDependants()
{
    // Stops at the first element that qualifies. Objects count when they are spot levels or ridge
    // lines, polylines and splines through the ridge lines they are linked to, and anything else
    // is passed over.
    for (const API_Neig& neig : Tervalon::SelectedNeigs()) {
        const API_ElemTypeID type = RARUrud::Neig_To_ElemID(neig.neigID);
        if (type == API_ObjectID) {
            if ((addOn->IsSameLib(neig.guid, Tervalon::SubTypeSpotLevel, true) ||
                 addOn->IsSameLib(neig.guid, Tervalon::SubTypeRidgeLine, true)) &&
                HasParents(neig.guid))
                return true;
        } else if (type == API_PolyLineID || type == API_SplineID) {
            // A 2D line can be linked to several elements, so each target is tested for being a
            // ridge line before its parents are looked for.
            GS::Array<API_Guid> targets;
            ACAPI_Element_GetLinks(neig.guid, &targets);
            for (const API_Guid& target : targets)
                if (addOn->IsSameLib(target, Tervalon::SubTypeRidgeLine, true) && HasParents(target)) return true;
        }
    }
    return false;
}

// Decoupling with nothing to decouple tells the user what to select and changes nothing.
void Decouple()
{
    if (!SelectionHasDependants()) {
        DGAlert(DG_INFORMATION, GS::UniString(), GS::UniString(), GS::UniString(SelectDependantsText), GS::UniString("OK"));
        return;
    }
    // One dependant in the selection is enough to start both commands, the spot levels first and
    // the ridge lines after them.
    addOn->DecouplingSpotLevels();
    addOn->DecouplingChildRidges();
}

// The category windows handle their items themselves (CategoryItemAction); a press routed here does the same.
CategoryWindow CategoryWindowOf(const Press& press)
{
    switch (press.window) {
        case Window::Page: return CategoryWindow::Page;
        case Window::Tools: return CategoryWindow::Tools;
        case Window::Palette: break;
    }
    // Reached by the palette's break, so that the function ends with a value on every path.
    return CategoryWindow::Palette;
}

// The numbers passed on are those of the category windows, 1 for the pop-up and 2 for copying. The
// all-commands palette has these items under other numbers, and its rows use the same two
// functions to translate them.
void ChooseCategory(const Press& press) { CategoryItemAction(CategoryWindowOf(press), 1); }
void CopyToCategory(const Press& press) { CategoryItemAction(CategoryWindowOf(press), 2); }

// An item number may stand once in a table, as Find stops at the first match, and must not exceed
// the group's lastItem, or EnableButtons misses it. The closing true marks a row as an option,
// which EndsInput reports; here these are items 7 to 9.
const Button kSpotLevel[] = {
    {1, "Tervalon::PlaceSpotLevels", [](const Press&) { addOn->PlaceSpotLevels(); }},
    {2, "Tervalon::InterpolationPoints(2)", [](const Press&) { addOn->InterpolationPoints(2); }},
    {3, "Tervalon::InterpolationPoints(3)", [](const Press&) { addOn->InterpolationPoints(3); }},
    {4, "Tervalon::GradientInterpolation", [](const Press&) { addOn->GradientInterpolation(); }},
    {5, "Tervalon::ConstGradInterpolation", [](const Press&) { addOn->ConstGradInterpolation(); }},
    {6, "Tervalon::CreatePointSlopeToTervasurface", [](const Press&) { addOn->CreatePointSlopeToTervasurface(); }},
    {7, "toggles placeTextInteractively", TogglePlaceText, true},
    {8, "Tervalon::ShowHideTexts", ShowHideTexts, true},
    {9, "sets autoFallLineInfo from the check box", TakeFallLineInfo, true},
    {10, "Tervalon::ChangeDefault(SubTypeSpotLevel)", [](const Press&) { addOn->ChangeDefault(Tervalon::SubTypeSpotLevel); }},
};

const Button kFallLine[] = {
    {1, "Tervalon::PlaceFallLine", [](const Press&) { addOn->PlaceFallLine(); }},
    {2, "Tervalon::ChangeDefault(SubTypeFallLine)", [](const Press&) { addOn->ChangeDefault(Tervalon::SubTypeFallLine); }},
};

// Items 1 and 2 go through MigrationGate and so wait until old elements have been dealt with; the
// other rows start at once.
const Button kRidgeLine[] = {
    {1, "Tervalon::CreateRidgeLine (after the migration question)", [](const Press&) { MigrationGate(&Tervalon::CreateRidgeLine); }},
    {2, "Tervalon::CreateContourLine (after the migration question)", [](const Press&) { MigrationGate(&Tervalon::CreateContourLine); }},
    {3, "Tervalon::AddSpotLevelToRidgeLine", [](const Press&) { addOn->AddSpotLevelToRidgeLine(); }},
    {4, "Tervalon::CreatePolylineSlope", [](const Press&) { addOn->CreatePolylineSlope(); }},
    {5, "Tervalon::CreateRidgeSlope", [](const Press&) { addOn->CreateRidgeSlope(); }},
    {6, "Tervalon::ConnectRidgeSlopes", [](const Press&) { addOn->ConnectRidgeSlopes(); }},
    {7, "posts CRLE for the ridge lines of the selected 2D lines (Tervalon::SelectRidgeLineForPolylineOrSpline), else Tervalon::ChangeDefault(SubTypeRidgeLine)", RidgeLineSettings},
};

// Only item 1 is held back by the migration question. Items 6 and 7 share one method and differ in
// its argument alone.
const Button kTervaSurface[] = {
    {1, "Tervalon::CreateTervaSurface (after the migration question)", [](const Press&) { MigrationGate(&Tervalon::CreateTervaSurface); }},
    {2, "Tervalon::AddPointsToTervaSurface", [](const Press&) { addOn->AddPointsToTervaSurface(); }},
    {3, "Tervalon::ReleaseFromTervaSurface", [](const Press&) { addOn->ReleaseFromTervaSurface(); }},
    {4, "Tervalon::ChangeLinksForTervaSurface", [](const Press&) { addOn->ChangeLinksForTervaSurface(); }},
    {5, "Tervalon::CreateMeshFromTervaSurface", [](const Press&) { addOn->CreateMeshFromTervaSurface(); }},
    {6, "Tervalon::CreateSpotLevelsFromSelectedMeshes(false)", [](const Press&) { addOn->CreateSpotLevelsFromSelectedMeshes(false); }},
    {7, "Tervalon::CreateSpotLevelsFromSelectedMeshes(true)", [](const Press&) { addOn->CreateSpotLevelsFromSelectedMeshes(true); }},
    {8, "Tervalon::CreateVolumetricsSurface", [](const Press&) { addOn->CreateVolumetricsSurface(); }},
    {9, "Tervalon::RecalculateVolumetrics", [](const Press&) { addOn->RecalculateVolumetrics(); }},
    {10, "posts CLSE for the surfaces of the selected fills (Tervalon::SelectTervaSurfaceForFill), else Tervalon::ChangeDefault(SubTypeSurface)", SurfaceSettings},
};

// Items 1 and 2 call one method with opposite arguments; item 3 first checks the selection in
// Decouple.
const Button kDependency[] = {
    {1, "Tervalon::ShowParent(true)", [](const Press&) { addOn->ShowParent(true); }},
    {2, "Tervalon::ShowParent(false)", [](const Press&) { addOn->ShowParent(false); }},
    {3, "Tervalon::DecouplingSpotLevels, then Tervalon::DecouplingChildRidges", [](const Press&) { Decouple(); }},
};

const Button kFile[] = {
    {1, "Tervalon::LoadLandXML", [](const Press&) { addOn->LoadLandXML(); }},
    {2, "Tervalon::LoadXYZ", [](const Press&) { addOn->LoadXYZ(); }},
    {3, "Tervalon::SaveCVS", [](const Press&) { addOn->SaveCVS(); }},
};

const Button kSettings[] = {
    {1, "Tervalon::SettingsChange", [](const Press&) { addOn->SettingsChange(); }},
};

const Button kTeamwork[] = {
    {1, "Tervalon::ReserveSelectedTervalonElement", [](const Press&) { addOn->ReserveSelectedTervalonElement(); }},
    {2, "Tervalon::ReserveAllTervalonElements", [](const Press&) { addOn->ReserveAllTervalonElements(); }},
    {3, "Tervalon::ReleaseSelectedTervalonElement", [](const Press&) { addOn->ReleaseSelectedTervalonElement(); }},
    {4, "Tervalon::ReleaseAllTervalonElements", [](const Press&) { addOn->ReleaseAllTervalonElements(); }},
};

// Items 1 and 2 pass through CategoryItemAction, while 3 to 5 call the same methods that it calls
// for these numbers. A change to one of those three commands has to be made in both places.
const Button kCategory[] = {
    {1, "Tervalon::ChangeCategoryForSelection (the category chosen in the pop-up)", ChooseCategory},
    {2, "Tervalon::ShowCategoryCopyPalette", CopyToCategory},
    {3, "Tervalon::DuplicationCheck", [](const Press&) { addOn->DuplicationCheck(); }},
    {4, "Tervalon::OpenSelectionPalette", [](const Press&) { addOn->OpenSelectionPalette(); }},
    {5, "Tervalon::CategorySettingsChange", [](const Press&) { addOn->CategorySettingsChange(); }},
};

// The all-commands palette: the buttons of every group and the category commands, its own numbering.
const Button kTool[] = {
    {1, "Tervalon::PlaceSpotLevels", [](const Press&) { addOn->PlaceSpotLevels(); }},
    {2, "Tervalon::InterpolationPoints(2)", [](const Press&) { addOn->InterpolationPoints(2); }},
    {3, "Tervalon::InterpolationPoints(3)", [](const Press&) { addOn->InterpolationPoints(3); }},
    {4, "Tervalon::GradientInterpolation", [](const Press&) { addOn->GradientInterpolation(); }},
    {5, "Tervalon::ConstGradInterpolation", [](const Press&) { addOn->ConstGradInterpolation(); }},
    {6, "Tervalon::ChangeDefault(SubTypeSpotLevel)", [](const Press&) { addOn->ChangeDefault(Tervalon::SubTypeSpotLevel); }},
    {7, "toggles placeTextInteractively", TogglePlaceText, true},
    {8, "Tervalon::ShowHideTexts", ShowHideTexts, true},
    {10, "Tervalon::PlaceFallLine", [](const Press&) { addOn->PlaceFallLine(); }},
    {11, "Tervalon::ChangeDefault(SubTypeFallLine)", [](const Press&) { addOn->ChangeDefault(Tervalon::SubTypeFallLine); }},
    {13, "Tervalon::ShowParent(true)", [](const Press&) { addOn->ShowParent(true); }},
    {14, "Tervalon::ShowParent(false)", [](const Press&) { addOn->ShowParent(false); }},
    {15, "Tervalon::DecouplingSpotLevels, then Tervalon::DecouplingChildRidges", [](const Press&) { Decouple(); }},
    {17, "Tervalon::CreateRidgeLine (after the migration question)", [](const Press&) { MigrationGate(&Tervalon::CreateRidgeLine); }},
    {18, "Tervalon::ChangeDefault(SubTypeRidgeLine)", [](const Press&) { addOn->ChangeDefault(Tervalon::SubTypeRidgeLine); }},
    {21, "Tervalon::CreateContourLine (after the migration question)", [](const Press&) { MigrationGate(&Tervalon::CreateContourLine); }},
    {22, "Tervalon::AddSpotLevelToRidgeLine", [](const Press&) { addOn->AddSpotLevelToRidgeLine(); }},
    {24, "Tervalon::CreateTervaSurface (after the migration question)", [](const Press&) { MigrationGate(&Tervalon::CreateTervaSurface); }},
    {25, "Tervalon::CreateTervaSurfaceHole (the button is always disabled)", [](const Press&) { addOn->CreateTervaSurfaceHole(); }},
    {26, "Tervalon::AddPointsToTervaSurface", [](const Press&) { addOn->AddPointsToTervaSurface(); }},
    {27, "Tervalon::ChangeDefault(SubTypeSurface)", [](const Press&) { addOn->ChangeDefault(Tervalon::SubTypeSurface); }},
    {28, "Tervalon::CreateMeshFromTervaSurface", [](const Press&) { addOn->CreateMeshFromTervaSurface(); }},
    {29, "Tervalon::CreateSpotLevelsFromSelectedMeshes(false)", [](const Press&) { addOn->CreateSpotLevelsFromSelectedMeshes(false); }},
    {30, "Tervalon::CreateSpotLevelsFromSelectedMeshes(true)", [](const Press&) { addOn->CreateSpotLevelsFromSelectedMeshes(true); }},
    {32, "Tervalon::LoadLandXML", [](const Press&) { addOn->LoadLandXML(); }},
    {33, "Tervalon::LoadXYZ", [](const Press&) { addOn->LoadXYZ(); }},
    {34, "Tervalon::SaveCVS", [](const Press&) { addOn->SaveCVS(); }},
    {36, "Tervalon::SettingsChange, then shows the palette again", [](const Press&) {
         addOn->SettingsChange();
         // Comes second, so that the palette is redrawn with the settings the call before has
         // left.
         addOn->toolPalette.Refresh();
     }},
    {ToolPalette::CategoryPopupItem, "Tervalon::ChangeCategoryForSelection (the category chosen in the pop-up)", ChooseCategory},
    {39, "Tervalon::CreatePointSlopeToTervasurface", [](const Press&) { addOn->CreatePointSlopeToTervasurface(); }},
    {40, "Tervalon::CreateRidgeSlope", [](const Press&) { addOn->CreateRidgeSlope(); }},
    {41, "Tervalon::ConnectRidgeSlopes", [](const Press&) { addOn->ConnectRidgeSlopes(); }},
    {42, "Tervalon::ReleaseFromTervaSurface", [](const Press&) { addOn->ReleaseFromTervaSurface(); }},
    {43, "Tervalon::ChangeLinksForTervaSurface", [](const Press&) { addOn->ChangeLinksForTervaSurface(); }},
    {44, "Tervalon::CreateVolumetricsSurface", [](const Press&) { addOn->CreateVolumetricsSurface(); }},
    {45, "Tervalon::RecalculateVolumetrics", [](const Press&) { addOn->RecalculateVolumetrics(); }},
    {ToolPalette::CategoryCopyItem, "Tervalon::ShowCategoryCopyPalette", CopyToCategory},
    {47, "Tervalon::DuplicationCheck", [](const Press&) { addOn->DuplicationCheck(); }},
    {48, "Tervalon::OpenSelectionPalette", [](const Press&) { addOn->OpenSelectionPalette(); }},
};

}  // namespace

// The number is the highest item number of the window, not the count of rows. The two agree where
// the numbering has no gaps, but not for the all-commands palette, whose 48 includes separators.
const ButtonGroup SpotLevelButtons{10, kSpotLevel};
const ButtonGroup FallLineButtons{2, kFallLine};
const ButtonGroup RidgeLineButtons{7, kRidgeLine};
const ButtonGroup TervaSurfaceButtons{10, kTervaSurface};
const ButtonGroup DependencyButtons{3, kDependency};
const ButtonGroup FileButtons{3, kFile};
const ButtonGroup SettingsButtons{1, kSettings};
const ButtonGroup TeamworkButtons{4, kTeamwork};
// The category palette and page: the pop-up (choosing files the selection under a category) and the
// copy, duplicate-check, selection and settings buttons.
const ButtonGroup CategoryButtons{5, kCategory};
// The all-commands palette (48 items, some of them separators without a command).
const ButtonGroup ToolButtons{48, kTool};
// Stands in for windows without buttons: with lastItem 0 EnableButtons does nothing, and with no
// rows Find gives null, so Run does nothing either.
const ButtonGroup NoButtons{0, {}};

// The pointer leads into the group's static table and is not the caller's to free. Null is an
// ordinary answer, for instance for item 9 of the all-commands palette, which has no row.
const Button* ButtonGroup::Find(short item) const
{
    for (const Button& button : buttons)
        if (button.item == item) return &button;
    return nullptr;
}

namespace {

// Has to stay below the groups it names, since objects of one source file are initialised in the
// order in which they are written. The all-commands palette has no page of its own, so its page
// number is 0.
const GroupWindows kButtonWindows[] = {
    {SpotLevelPalette::ResourceId, SpotLevelTabPage::ResourceId, SpotLevelButtons},
    {FallLinePalette::ResourceId, FallLineTabPage::ResourceId, FallLineButtons},
    {RidgeLinePalette::ResourceId, RidgeLineTabPage::ResourceId, RidgeLineButtons},
    {TervaSurfacePalette::ResourceId, TervaSurfaceTabPage::ResourceId, TervaSurfaceButtons},
    {DependencyPalette::ResourceId, DependencyTabPage::ResourceId, DependencyButtons},
    {FilePalette::ResourceId, FileTabPage::ResourceId, FileButtons},
    {SettingsPalette::ResourceId, SettingsTabPage::ResourceId, SettingsButtons},
    {CategoryPalette::ResourceId, CategoryTabPage::ResourceId, CategoryButtons},
    {TeamworkPalette::ResourceId, TeamworkTabPage::ResourceId, TeamworkButtons},
    {ToolPalette::ResourceId, 0, ToolButtons},
};

}  // namespace

std::span<const GroupWindows> ButtonWindows() { return kButtonWindows; }

const ButtonGroup& ButtonsOf(short resourceId)
{
    for (const GroupWindows& windows : kButtonWindows)
        if (resourceId != 0 && (windows.palette == resourceId || windows.page == resourceId)) return windows.group;
    return NoButtons;
}

short Run(const ButtonGroup& group, short item, const Press& press)
{
    if (addOn == nullptr) return 0;
    // A number without a row, such as a separator or the close box, is passed over in silence.
    if (const Button* button = group.Find(item)) button->run(press);
    return 0;
}

bool EndsInput(const ButtonGroup& group, short item)
{
    const Button* button = group.Find(item);
    // For the spot-level buttons, item 1 gives true and the option on item 7 gives false; a number
    // without a row gives true as well.
    return button == nullptr || !button->option;
}

}  // namespace CommandActions
