/*
 * Keeps the category pop-ups of three windows in step with the add-on's category list and turns a
 * pick in one of them into the active category. Filling writes one item per category in list
 * order, so item n stands for position n - 1. Showing a selection moves the selected item and adds
 * or removes the "varies..." entry behind the categories. A pick runs through CategoryItemAction
 * to the window's SetCategoryIndex, which checks the item against the model, activates the
 * category and updates the other windows; after that the selection is filed. A pop-up has to be
 * refilled when the list changes, else the next pick may be dropped as stale.
 */
#include "ui/CategoryPalette.hpp"

#include "core/Tervalon.hpp"

namespace {

const char* const kVaries = "varies...";

// The pop-up's own "varies..." items follow its categories. A category may carry that name too (a
// category file or a pasted element can bring it, though the category dialog refuses it): only an item
// past the model's categories is the pop-up's own.
bool IsVariesItem(short dialId, short popupItem, short pos)
{
    // With three categories, an item 3 named "varies..." is a category and an item 4 with that
    // text is the pop-up's own. The test needs the count the pop-up was filled with, so it holds
    // while pop-up and model agree.
    return pos > addOn->categories.GetCategoryCount() && DGPopUpGetItemText(dialId, popupItem, pos) == GS::UniString(kVaries);
}

void RemoveVariesItems(short dialId, short popupItem)
{
    // Runs from the bottom up, so that a deletion does not shift the positions still to be
    // visited.
    for (short pos = DGPopUpGetItemCount(dialId, popupItem); pos >= 1; --pos)
        if (IsVariesItem(dialId, popupItem, pos)) DGPopUpDeleteItem(dialId, popupItem, pos);
}

// The position of the pop-up's "varies..." item; 0 when it has none.
short VariesItem(short dialId, short popupItem)
{
    for (short pos = DGPopUpGetItemCount(dialId, popupItem); pos >= 1; --pos)
        if (IsVariesItem(dialId, popupItem, pos)) return pos;
    return 0;
}

// The now active category in the pop-ups of the windows other than `chooser`.
void ShowActiveInOtherWindows(CategoryWindow chooser)
{
    // A list of one index sends the other pop-ups through the single-category branch of
    // ShowCategoriesInPopup, which also clears a leftover "varies..." item.
    GS::Array<int> active;
    active.Push(addOn->categories.GetActIndex());
    if (chooser != CategoryWindow::Tools) addOn->toolPalette.SetCategoryPopup(active);
    if (chooser != CategoryWindow::Page) CategoryTabPage::SetCategoryPopup(active);
    if (chooser != CategoryWindow::Palette) addOn->categoryPalette.SetCategoryPopup(active);
}

}  // namespace

void FillCategoryPopup(short dialId, short popupItem)
{
    if (addOn == nullptr || dialId == 0) return;
    // Drawing stays off until the list is complete; a return added between here and
    // DGPopUpEnableDraw would leave the pop-up frozen.
    DGPopUpDisableDraw(dialId, popupItem);
    DGPopUpDeleteItem(dialId, popupItem, DG_POPUP_ALL);
    const SpotLevelCategories& model = addOn->categories;
    for (Int32 i = 0; i < model.GetCategoryCount(); ++i) {
        GS::UniString name;
        Int32 id = 0;
        model.GetCategory(i, name, id);
        // The new item is the last one, so DG_POPUP_BOTTOM in the next call addresses that same
        // item.
        DGPopUpInsertItem(dialId, popupItem, DG_POPUP_BOTTOM);
        DGPopUpSetItemText(dialId, popupItem, DG_POPUP_BOTTOM, name);
    }
    // An empty model leaves a pop-up without items, where there is nothing to select.
    if (model.GetCategoryCount() > 0) DGPopUpSelectItem(dialId, popupItem, static_cast<short>(model.GetActOrdinal()));
    DGPopUpEnableDraw(dialId, popupItem);
    DGRedrawItem(dialId, popupItem);
}

void ShowCategoriesInPopup(short dialId, short popupItem, const GS::Array<int>& indices)
{
    if (addOn == nullptr || dialId == 0) return;
    const SpotLevelCategories& model = addOn->categories;
    if (indices.IsEmpty()) {
        RemoveVariesItems(dialId, popupItem);
        DGPopUpSelectItem(dialId, popupItem, static_cast<short>(model.GetActOrdinal()));
    } else if (indices.GetSize() == 1) {
        // The list holds category indices while the pop-up counts ordinals, hence the conversion.
        // Removing "varies..." afterwards does not move the chosen item, as it lies behind the
        // categories.
        DGPopUpSelectItem(dialId, popupItem, static_cast<short>(model.IndexToOrdinal(indices[0])));
        RemoveVariesItems(dialId, popupItem);
    } else {
        // One "varies..." item however many selections with several categories follow each other.
        short varies = VariesItem(dialId, popupItem);
        if (varies == 0) {
            DGPopUpInsertItem(dialId, popupItem, DG_POPUP_BOTTOM);
            DGPopUpSetItemText(dialId, popupItem, DG_POPUP_BOTTOM, GS::UniString(kVaries));
            // The appended item is the last, so the item count is its position: 6 after five
            // categories.
            varies = DGPopUpGetItemCount(dialId, popupItem);
        }
        DGPopUpSelectItem(dialId, popupItem, varies);
    }
}

Int32 ChosenOrdinal(short dialId, short popupItem)
{
    if (addOn == nullptr || dialId == 0) return 0;
    const short chosen = DGPopUpGetSelected(dialId, popupItem);
    // Nothing is selected, for example in a pop-up without items; going on would ask the model for
    // position -1.
    if (chosen == 0) return 0;
    if (IsVariesItem(dialId, popupItem, chosen)) return 0;
    const GS::UniString text = DGPopUpGetItemText(dialId, popupItem, chosen);
    const SpotLevelCategories& model = addOn->categories;
    GS::UniString name;
    Int32 id = 0;
    // The pop-up must show the model as it is: a stale item would stand for another category than the one
    // the user saw, or for none.
    if (model.GetCategory(chosen - 1, name, id) < 0 || name != text) {
        // If item 3 reads "Roads" while position 2 of the model is now "Paths", the pick is
        // dropped. Refilling shows the current names and selects the active category again, so the
        // user can choose anew.
        FillCategoryPopup(dialId, popupItem);
        return 0;
    }
    return chosen;
}

bool ChooseCategoryInPopup(short dialId, short popupItem)
{
    const Int32 ordinal = ChosenOrdinal(dialId, popupItem);
    // An ordinal above 0 also proves that addOn exists, since ChosenOrdinal answers 0 without it.
    // SetActIndex gets the ordinal counted from 1, not a category index as ShowCategoriesInPopup
    // takes.
    return ordinal > 0 && addOn->categories.SetActIndex(ordinal);
}

short CategoryItemAction(CategoryWindow window, short item)
{
    if (addOn == nullptr) return 0;
    switch (item) {
        case 1: {
            bool chosen = false;
            switch (window) {
                case CategoryWindow::Palette: chosen = addOn->categoryPalette.SetCategoryIndex(); break;
                case CategoryWindow::Page: chosen = CategoryTabPage::SetCategoryIndex(); break;
                case CategoryWindow::Tools: chosen = addOn->toolPalette.SetCategoryIndex(); break;
            }
            // Comes after SetCategoryIndex, because the new category has to be active before the
            // selection is filed under it. A "varies..." or stale pick gives false and leaves the
            // selected elements alone.
            if (chosen) addOn->ChangeCategoryForSelection();
            break;
        }
        case 2: addOn->ShowCategoryCopyPalette(); break;
        case 3: addOn->DuplicationCheck(); break;
        case 4: addOn->OpenSelectionPalette(); break;
        case 5: addOn->CategorySettingsChange(); break;
        default: break;
    }
    return 0;
}

// ---- the palette ------------------------------------------------------------------------------------------

CategoryPalette::CategoryPalette()
    : CommandPaletteBase(ResourceId, "{B3DE9132-8894-4D51-9591-A6B8D6FB6615}", 8)
{
}

void CategoryPalette::EnableControls() { CommandActions::EnableButtons(dialogId, CommandActions::CategoryButtons, true); }

void CategoryPalette::RefreshCategoryPopup()
{
    if (GetDialogType() == DialogTypeClosed) return;
    FillCategoryPopup(dialogId, PopupItem);
}

void CategoryPalette::SetCategoryPopup(const GS::Array<int>& indices)
{
    if (GetDialogType() == DialogTypeClosed) return;
    ShowCategoriesInPopup(dialogId, PopupItem, indices);
}

bool CategoryPalette::SetCategoryIndex()
{
    // The closed test comes first, so the pop-up is read only while the palette is open. On false
    // the other windows keep what they show.
    if (GetDialogType() == DialogTypeClosed || !ChooseCategoryInPopup(dialogId, PopupItem)) return false;
    ShowActiveInOtherWindows(CategoryWindow::Palette);
    return true;
}

short CategoryPalette::ItemHandler(short /*message*/, short item) { return CategoryItemAction(CategoryWindow::Palette, item); }

// ---- the page ---------------------------------------------------------------------------------------------

CategoryTabPage::CategoryTabPage() : CDialogBase(ResourceId) {}

short CategoryTabPage::DialogHandler(short message, short /*dialId*/, short item, long long /*messageData*/)
{
    switch (message) {
        case DG_MSG_INIT:
            DGEnableToolTips();
            RefreshCategoryPopup();
            EnableControls();
            return 0;
        // Button clicks and pop-up changes share one route; the item number alone decides what
        // happens.
        case DG_MSG_CLICK:
        case DG_MSG_CHANGE:
            return CategoryItemAction(CategoryWindow::Page, item);
        default:
            return 0;
    }
}

void CategoryTabPage::EnableControls() { CommandActions::EnableButtons(ResourceId, CommandActions::CategoryButtons, true); }

namespace {

// The page lives in the main palette's window; while it is not shown there is nothing to fill.
bool PageShown() { return addOn != nullptr && addOn->rollDownPalette.GetTabID(CategoryTabPage::ResourceId) != 0; }

}  // namespace

void CategoryTabPage::RefreshCategoryPopup()
{
    // The page's items are addressed by its resource number, which is why these static methods
    // need no page object.
    if (PageShown()) FillCategoryPopup(ResourceId, PopupItem);
}

void CategoryTabPage::SetCategoryPopup(const GS::Array<int>& indices)
{
    if (PageShown()) ShowCategoriesInPopup(ResourceId, PopupItem, indices);
}

bool CategoryTabPage::ShowsCategoryPopup() { return PageShown(); }

bool CategoryTabPage::SetCategoryIndex()
{
    if (!PageShown() || !ChooseCategoryInPopup(ResourceId, PopupItem)) return false;
    ShowActiveInOtherWindows(CategoryWindow::Page);
    return true;
}
