/*
 * Runs a palette of command buttons with a category pop-up and keeps that pop-up in step with the
 * other category views. The handler passes the two category items to the shared category action.
 * SetCategoryIndex takes the choice from the pop-up and shows the resulting active category in the
 * category page and palette. The pop-up methods return early while the palette is closed, so
 * callers need not check first.
 */
#include "ui/ToolPalette.hpp"

#include "ui/CategoryPalette.hpp"
#include "ui/CommandActions.hpp"
#include "core/Tervalon.hpp"

ToolPalette::ToolPalette() : CDialogBase(ResourceId) { paletteGuid = GS::Guid("{30184AE2-49B1-45E3-90B3-A41D4BA9BBBF}"); }

short ToolPalette::DialogHandler(short message, short dialId, short item, long long /*messageData*/)
{
    switch (message) {
        case DG_MSG_INIT:
            RefreshCategoryPopup();
            DialogStateChanged(dialId, true, false);
            EnableControls();
            return 0;
        case DG_MSG_CLOSE:
            DialogStateChanged(dialId, false, true);
            return 0;
        case DG_MSG_CLICK:
        case DG_MSG_CHANGE:
            // The close box is tested before the category items and returns 2, while the other
            // messages handled here without a category action return 0.
            if (item == DG_CLOSEBOX) {
                DialogStateChanged(dialId, false, false);
                return 2;
            }
            // The category items do what items 1 and 2 of the category palette do.
            if (item == CategoryPopupItem) return CategoryItemAction(CategoryWindow::Tools, 1);
            if (item == CategoryCopyItem) return CategoryItemAction(CategoryWindow::Tools, 2);
            return 0;
        default:
            return 0;
    }
}

void ToolPalette::EnableControls() { CommandActions::EnableButtons(dialogId, CommandActions::ToolButtons, true); }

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
    // The test for a closed palette comes first, so the pop-up is read only while it exists. A
    // choice that fails leaves the other two views as they were.
    if (GetDialogType() == DialogTypeClosed || !ChooseCategoryInPopup(dialogId, CategoryPopupItem)) return false;
    GS::Array<int> active;
    // The index is read back after the choice, so both views show what the model now holds as
    // active.
    active.Push(addOn->categories.GetActIndex());
    CategoryTabPage::SetCategoryPopup(active);
    addOn->categoryPalette.SetCategoryPopup(active);
    return true;
}
