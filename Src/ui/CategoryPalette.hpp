// The category palette (menu 32503 item 8) and the category page of the main palette: the category
// pop-up (item 1) shows the live category model of the add-on object and the category of the selection;
// choosing in it makes that category the active one and files the selected elements under it. Items 2
// to 5 start the category commands (copy to a category, duplicate check, selection by category, category
// settings). The all-commands palette keeps the same pop-up on its item 38.
//
// A pop-up lists the categories in list order, so its item number is the category's ordinal; after a
// selection with several categories it ends in one more item, "varies...", which is never a category.
#pragma once

#include "foundation/CDialogBase.hpp"
#include "ui/CommandPalettes.hpp"

// The three windows that carry a category pop-up that files the selection.
enum class CategoryWindow { Palette, Page, Tools };

class CategoryPalette : public CommandPaletteBase {
public:
    static constexpr short ResourceId = 32474;
    static constexpr short PopupItem = 1;
    CategoryPalette();
    void EnableControls() override;
    // Refills pop-up item 1 with the live model's categories in list order and selects the active one
    // (nothing while the palette is closed).
    void RefreshCategoryPopup();
    // Shows the categories of the list (category indices) in pop-up item 1.
    void SetCategoryPopup(const GS::Array<int>& indices);
    // Whether pop-up item 1 shows (the palette is open).
    bool ShowsCategoryPopup() const { return GetDialogType() != DialogTypeClosed; }
    // Takes the user's choice in pop-up item 1 (see ChooseCategoryInPopup); true when a category became
    // the active one, which the other two pop-ups then show.
    bool SetCategoryIndex();

protected:
    void InitMessage() override
    {
        RefreshCategoryPopup();
        EnableControls();
    }
    short ItemHandler(short message, short item) override;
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
    // Whether the page, and with it pop-up item 1, is shown.
    static bool ShowsCategoryPopup();
    static bool SetCategoryIndex();
};

// What a click or change on item 1 to 5 of a category window does: item 1 takes the choice in the
// window's pop-up and, when a category was chosen, files the selection under it; 2 opens the copy
// palette; 5 runs the category settings dialog. Answers 0.
short CategoryItemAction(CategoryWindow window, short item);

// Fills the pop-up of a window with the live model's categories and selects the active ordinal.
void FillCategoryPopup(short dialId, short popupItem);
// Shows a list of category indices in a category pop-up: none, the active category; one, that
// category (the last ordinal for an index the model lacks); several, the one "varies..." item at the
// end of the pop-up, appended when the pop-up has none yet.
void ShowCategoriesInPopup(short dialId, short popupItem, const GS::Array<int>& indices);
// The ordinal of the category chosen in a category pop-up; 0 for nothing chosen or "varies...". A choice
// the live model does not hold at that ordinal (a pop-up filled before the model changed) refills the
// pop-up and gives 0.
Int32 ChosenOrdinal(short dialId, short popupItem);
// The user's choice in a category pop-up (ChosenOrdinal) becomes the active category; false, changing
// nothing, when no category was chosen.
bool ChooseCategoryInPopup(short dialId, short popupItem);
