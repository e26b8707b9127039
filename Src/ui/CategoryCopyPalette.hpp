// The copy-to-category palette (resource 32432).
#pragma once

#include "CDialogBase.hpp"

class CategoryCopyPalette : public CDialogBase {
public:
    static constexpr short ResourceId = 32432;
    CategoryCopyPalette();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
};
