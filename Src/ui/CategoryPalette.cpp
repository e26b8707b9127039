#include "ui/CategoryPalette.hpp"

#include "core/Tervalon.hpp"

void FillCategoryPopup(short dialId, short popupItem)
{
    if (addOn == nullptr || dialId == 0) return;
    DGPopUpDeleteItem(dialId, popupItem, DG_POPUP_ALL);
    const SpotLevelCategories& model = addOn->categories;
    for (Int32 i = 0; i < model.GetCategoryCount(); ++i) {
        GS::UniString name;
        Int32 id = 0;
        model.GetCategory(i, name, id);
        DGPopUpInsertItem(dialId, popupItem, DG_POPUP_BOTTOM);
        DGPopUpSetItemText(dialId, popupItem, DG_POPUP_BOTTOM, name);
    }
    if (model.GetCategoryCount() > 0) DGPopUpSelectItem(dialId, popupItem, static_cast<short>(model.GetActOrdinal()));
    DGRedrawItem(dialId, popupItem);
}

namespace {

const char* const kVaries = "varies...";

void RemoveVariesItems(short dialId, short popupItem)
{
    const GS::UniString varies(kVaries);
    for (short pos = DGPopUpGetItemCount(dialId, popupItem); pos >= 1; --pos)
        if (DGPopUpGetItemText(dialId, popupItem, pos) == varies) DGPopUpDeleteItem(dialId, popupItem, pos);
}

}  // namespace

void ShowCategoriesInPopup(short dialId, short popupItem, const GS::Array<int>& indices)
{
    if (addOn == nullptr || dialId == 0) return;
    const SpotLevelCategories& model = addOn->categories;
    if (indices.IsEmpty()) {
        RemoveVariesItems(dialId, popupItem);
        DGPopUpSelectItem(dialId, popupItem, static_cast<short>(model.GetActOrdinal()));
    } else if (indices.GetSize() == 1) {
        DGPopUpSelectItem(dialId, popupItem, static_cast<short>(model.IndexToOrdinal(indices[0])));
        RemoveVariesItems(dialId, popupItem);
    } else {
        DGPopUpInsertItem(dialId, popupItem, DG_POPUP_BOTTOM);
        DGPopUpSetItemText(dialId, popupItem, DG_POPUP_BOTTOM, GS::UniString(kVaries));
        DGPopUpSelectItem(dialId, popupItem, DGPopUpGetItemCount(dialId, popupItem));
    }
}

CategoryPalette::CategoryPalette()
    : CommandPaletteBase(ResourceId, "{B3DE9132-8894-4D51-9591-A6B8D6FB6615}", 8, CommandActions::CategoryButtons)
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

CategoryTabPage::CategoryTabPage() : CDialogBase(ResourceId) {}

short CategoryTabPage::DialogHandler(short message, short /*dialId*/, short item, long long /*messageData*/)
{
    if (message == DG_MSG_INIT) {
        DGEnableToolTips();
        RefreshCategoryPopup();
        EnableControls();
    }
    if (message == DG_MSG_CLICK || message == DG_MSG_CHANGE) CommandActions::Category(item);
    return 0;
}

void CategoryTabPage::EnableControls() { CommandActions::EnableButtons(ResourceId, CommandActions::CategoryButtons, true); }

void CategoryTabPage::RefreshCategoryPopup()
{
    if (addOn == nullptr) return;
    // The page lives in the main palette's window; while it is not shown there is nothing to fill.
    if (addOn->rollDownPalette.GetTabID(ResourceId) == 0) return;
    FillCategoryPopup(ResourceId, PopupItem);
}

void CategoryTabPage::SetCategoryPopup(const GS::Array<int>& indices)
{
    if (addOn == nullptr || addOn->rollDownPalette.GetTabID(ResourceId) == 0) return;
    ShowCategoriesInPopup(ResourceId, PopupItem, indices);
}
