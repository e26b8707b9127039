// The palette with the buttons of every command group (resource 32407). No menu item opens it; its
// window record is kept with the preferences.
#pragma once

#include "foundation/CDialogBase.hpp"

class ToolPalette : public CDialogBase {
public:
    static constexpr short ResourceId = 32407;
    ToolPalette();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
    // Its buttons have no command wired yet: all stay disabled (see CommandActions::ToolButtons).
    void EnableControls() override;
    void IconUpdate() {}
    // Shows the categories of the list in the category pop-up (item 38); nothing while closed.
    void SetCategoryPopup(const GS::Array<int>& indices);
    // Refills the category pop-up from the live model; nothing while closed.
    void RefreshCategoryPopup();
    // Takes the user's choice in the category pop-up (see ChooseCategoryInPopup); true when a category
    // became the active one, which the category palette and page then show.
    bool SetCategoryIndex();
    static constexpr short CategoryPopupItem = 38;
    static constexpr short CategoryCopyItem = 46;
};
