// The duplicate-check palette (resource 32521).
#pragma once

#include "CDialogBase.hpp"

class DuplicationPalette : public CDialogBase {
public:
    static constexpr short ResourceId = 32521;
    DuplicationPalette();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
};
