// The copy-to-category palette (resource 32432).
#pragma once

#include "ui/ClosableWindow.hpp"

class CategoryCopyPalette : public ClosableWindow {
public:
    static constexpr short ResourceId = 32432;
    CategoryCopyPalette() : ClosableWindow(ResourceId) {}
};
