/*
 * Fills the category pop-up when the dialog opens and turns a click on the copy button into a copy
 * of the selection to the chosen category.
 */
#include "ui/CategoryCopyPalette.hpp"

#include "core/Tervalon.hpp"
#include "ui/CategoryPalette.hpp"

CategoryCopyPalette::CategoryCopyPalette() : CDialogBase(ResourceId) {}

short CategoryCopyPalette::DialogHandler(short message, short dialId, short item, long long /*messageData*/)
{
    switch (message) {
        case DG_MSG_INIT:
            DGSetDialogClientPosition(dialId, positionX, positionY);
            Refresh();
            return 0;
        case DG_MSG_CLICK:
            if (item == DG_CLOSEBOX) {
                DialogStateChanged(dialId, false, false);
                return 2;
            }
            if (item == CopyItem && addOn != nullptr) {
                // Input under way in the host is cancelled first, even if no category proves to be
                // chosen.
                ACAPI_Interface(APIIo_CancelInputID);
                const Int32 ordinal = ChosenOrdinal(dialId, PopupItem);
                // An ordinal of 0 or less copies nothing.
                if (ordinal > 0) addOn->CopySelectionToCategory(ordinal);
            }
            return 0;
        default:
            return 0;
    }
}

void CategoryCopyPalette::Refresh()
{
    if (GetDialogType() == DialogTypeClosed) return;
    FillCategoryPopup(dialogId, PopupItem);
}
