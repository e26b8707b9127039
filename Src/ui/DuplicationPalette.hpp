// The duplicate-check palette (resource 32521).
#pragma once

#include "ui/ClosableWindow.hpp"

class DuplicationPalette : public ClosableWindow {
public:
    static constexpr short ResourceId = 32521;
    DuplicationPalette() : ClosableWindow(ResourceId, "{50C5745A-A0E5-4A53-9F77-5E5B1B489E17}") {}
};
