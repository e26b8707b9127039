// The base of the add-on's windows that answer nothing but their close box: a click on it closes the
// window (answer 2), every other message is left to the host (answer 0). Windows that do more
// override DialogHandler.
#pragma once

#include "foundation/CDialogBase.hpp"

class ClosableWindow : public CDialogBase {
public:
    // A window of the resource; with a guid, that is the palette's guid.
    explicit ClosableWindow(short resourceId, const char* guid = nullptr) : CDialogBase(resourceId)
    {
        if (guid != nullptr) paletteGuid = GS::Guid(guid);
    }

    short DialogHandler(short message, short /*dialId*/, short item, long long /*messageData*/) override
    {
        return message == DG_MSG_CLICK && item == DG_CLOSEBOX ? 2 : 0;
    }
};
