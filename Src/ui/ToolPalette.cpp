#include "ui/ToolPalette.hpp"

#include "ui/CategoryPalette.hpp"
#include "ui/CommandActions.hpp"
#include "core/Tervalon.hpp"

namespace {

constexpr short kPlaceTextIcon = 32531;
constexpr short kFixedTextIcon = 32532;
// The hole button: a command of its own that no palette offers, so it stays disabled.
constexpr short kHoleItem = 25;
// The items without a command (separators): their state is left as it is.
constexpr short kNoCommand[] = {9, 12, 16, 23, 31, 35, 37};

bool HasNoCommand(short item)
{
    for (short none : kNoCommand)
        if (none == item) return true;
    return false;
}

}  // namespace

ToolPalette::ToolPalette() : CDialogBase(ResourceId) { paletteGuid = GS::Guid("{30184AE2-49B1-45E3-90B3-A41D4BA9BBBF}"); }

short ToolPalette::DialogHandler(short message, short dialId, short item, long long /*messageData*/)
{
    switch (message) {
        case DG_MSG_INIT:
            Refresh();
            DialogStateChanged(dialId, true, false);
            DGEnableToolTips();
            return 0;
        case DG_MSG_CLOSE:
            DialogStateChanged(dialId, false, true);
            return 0;
        case DG_MSG_CLICK:
        case DG_MSG_CHANGE:
            if (item == DG_CLOSEBOX) {
                DialogStateChanged(dialId, false, false);
                return 2;
            }
            // As on the command palettes: a waiting input ends before another command starts.
            if (CommandActions::EndsInput(CommandActions::ToolButtons, item)) ACAPI_Interface(APIIo_CancelInputID);
            return CommandActions::Run(CommandActions::ToolButtons, item, {dialId, CommandActions::Window::Tools});
        default:
            return 0;
    }
}

void ToolPalette::EnableControls()
{
    for (short item = 1; item <= CommandActions::ToolButtons.lastItem; ++item) {
        if (HasNoCommand(item) || item == PlaceTextItem) continue;
        DGSetItemEnable(dialogId, item, item != kHoleItem);
    }
    DGSetItemEnable(dialogId, PlaceTextItem, CommandActions::SpotLevelTextsShown());
    DGEnableToolTips();
    controlsEnabled = true;
}

void ToolPalette::DisableControls()
{
    for (short item = 1; item <= CommandActions::ToolButtons.lastItem; ++item) DGSetItemEnable(dialogId, item, item == PlaceTextItem);
    controlsEnabled = false;
}

void ToolPalette::Refresh()
{
    if (GetDialogType() == DialogTypeClosed) return;
    CommandActions::ShowTextsIcon(dialogId);
    RefreshCategoryPopup();
    EnableControls();
    IconUpdate();
}

void ToolPalette::IconUpdate()
{
    if (GetDialogType() == DialogTypeClosed || addOn == nullptr) return;
    const bool interactive = addOn->placeTextInteractively;
    DGSetItemImage(dialogId, PlaceTextItem, interactive ? kPlaceTextIcon : kFixedTextIcon, ACAPI_GetOwnResModule());
    // The help texts of this button are in the other order than on the spot-level windows.
    DGSetItemHelpIndex(dialogId, PlaceTextItem, interactive ? 2 : 1);
}

void ToolPalette::SetCategoryPopup(const GS::Array<int>& indices)
{
    if (GetDialogType() == DialogTypeClosed) return;
    ShowCategoriesInPopup(dialogId, CategoryPopupItem, indices);
}

void ToolPalette::RefreshCategoryPopup()
{
    if (GetDialogType() == DialogTypeClosed) return;
    FillCategoryPopup(dialogId, CategoryPopupItem);
}

bool ToolPalette::SetCategoryIndex()
{
    if (GetDialogType() == DialogTypeClosed || !ChooseCategoryInPopup(dialogId, CategoryPopupItem)) return false;
    GS::Array<int> active;
    active.Push(addOn->categories.GetActIndex());
    CategoryTabPage::SetCategoryPopup(active);
    addOn->categoryPalette.SetCategoryPopup(active);
    return true;
}

