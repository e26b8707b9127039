// The copy-to-category palette (resource 32432): opened beside the mouse from the category palette or
// page, it offers the category (pop-up item 2) into which the copy button (item 3) copies the selected
// elements. Choosing in its pop-up changes nothing but the pop-up; the palette keeps nothing between runs.
#pragma once

#include "foundation/CDialogBase.hpp"

class CategoryCopyPalette : public CDialogBase {
public:
    static constexpr short ResourceId = 32432;
    static constexpr short PopupItem = 2;
    static constexpr short CopyItem = 3;
    CategoryCopyPalette();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
    void EnableControls() override {}
    void DisableControls() override {}
    // Refills the pop-up with the live model's categories, the active one selected; nothing while closed.
    void Refresh();

    // Where the palette opens (set before opening).
    short positionX = 0;
    short positionY = 0;
};
