// The category palette (menu 32503 item 8) and the category page of the main palette: the category
// pop-up (item 1) shows the live category model of the add-on object.
#pragma once

#include "foundation/CDialogBase.hpp"
#include "ui/CommandPalettes.hpp"

class CategoryPalette : public CommandPaletteBase {
public:
    static constexpr short ResourceId = 32474;
    static constexpr short PopupItem = 1;
    CategoryPalette();
    void EnableControls() override;
    // Refills pop-up item 1 with the live model's categories in list order and selects the active one.
    void RefreshCategoryPopup();
    // Shows the categories of the list (category indices) in pop-up item 1.
    void SetCategoryPopup(const GS::Array<int>& indices);

protected:
    void InitMessage() override
    {
        RefreshCategoryPopup();
        EnableControls();
    }
};

class CategoryTabPage : public CDialogBase {
public:
    static constexpr short ResourceId = 32442;
    static constexpr short PopupItem = 1;
    CategoryTabPage();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
    // The page's buttons that have a command (as the palette's).
    void EnableControls() override;
    void DisableControls() override {}
    // The same for pop-up item 1 of the main palette's category page (nothing while it is not shown).
    static void RefreshCategoryPopup();
    static void SetCategoryPopup(const GS::Array<int>& indices);
};

// Fills the pop-up of a window with the live model's categories and selects the active ordinal.
void FillCategoryPopup(short dialId, short popupItem);
// Shows a list of category indices in a category pop-up: none, the active category; one, that
// category; several, an appended "varies..." item.
void ShowCategoriesInPopup(short dialId, short popupItem, const GS::Array<int>& indices);
