// The palette with the buttons of every command group and the category commands (resource 32407). No menu
// item or palette registration opens it, and every reset of the palettes closes it; its window record is
// kept with the preferences. While it is open its buttons start the same commands as the command palettes.
#pragma once

#include "foundation/CDialogBase.hpp"

class ToolPalette : public CDialogBase {
public:
    static constexpr short ResourceId = 32407;
    static constexpr short PlaceTextItem = 7;
    static constexpr short ShowTextsItem = 8;
    static constexpr short CategoryPopupItem = 38;
    static constexpr short CategoryCopyItem = 46;

    ToolPalette();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
    // Enables its command buttons (the hole button stays disabled, the text-placement button only while the
    // spot-level texts show) and leaves its separators alone.
    void EnableControls() override;
    // Disables every item but the text-placement button.
    void DisableControls() override;
    // The texts button's icon, the category pop-up, the buttons and the text-placement icon; nothing while
    // closed.
    void Refresh();
    // The text-placement button's icon and help by the option; nothing while closed.
    void IconUpdate();
    // Shows the categories of the list in the category pop-up (item 38); nothing while closed.
    void SetCategoryPopup(const GS::Array<int>& indices);
    // Whether the category pop-up shows (the palette is open).
    bool ShowsCategoryPopup() const { return GetDialogType() != DialogTypeClosed; }
    // Refills the category pop-up from the live model; nothing while closed.
    void RefreshCategoryPopup();
    // Takes the user's choice in the category pop-up (see ChooseCategoryInPopup); true when a category
    // became the active one, which the category palette and page then show.
    bool SetCategoryIndex();
};
