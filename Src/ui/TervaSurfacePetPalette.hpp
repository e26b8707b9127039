// The confirmation palette of the surface commands (resource 32466).
#pragma once

#include "ui/ClosableWindow.hpp"

class TervaSurfacePetPalette : public ClosableWindow {
public:
    static constexpr short ResourceId = 32466;
    TervaSurfacePetPalette() : ClosableWindow(ResourceId) {}
};
