// The modal settings dialog (resource 32520).
#pragma once

#include "ui/ClosableWindow.hpp"

class SettingsDlg : public ClosableWindow {
public:
    static constexpr short ResourceId = 32520;
    SettingsDlg() : ClosableWindow(ResourceId) {}
};
