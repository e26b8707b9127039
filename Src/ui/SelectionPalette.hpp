// The palette of selection by kind and category (resource 32433).
#pragma once

#include "ui/ClosableWindow.hpp"

class SelectionPalette : public ClosableWindow {
public:
    static constexpr short ResourceId = 32433;
    SelectionPalette() : ClosableWindow(ResourceId) {}
};
