// The confirmation palette of the surface commands (resource 32466).
#pragma once

#include "CDialogBase.hpp"

class TervaSurfacePetPalette : public CDialogBase {
public:
    static constexpr short ResourceId = 32466;
    TervaSurfacePetPalette();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
};
