// The palette of selection by kind and category (resource 32433).
#pragma once

#include "CDialogBase.hpp"

class SelectionPalette : public CDialogBase {
public:
    static constexpr short ResourceId = 32433;
    SelectionPalette();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
};
