// The modal category settings dialog (resource 32522).
#pragma once

#include "ui/ClosableWindow.hpp"

class CategorySettingsDlg : public ClosableWindow {
public:
    static constexpr short ResourceId = 32522;
    CategorySettingsDlg() : ClosableWindow(ResourceId) {}
    // Refreshes the teamwork status shown in the dialog (nothing while it is closed).
    void UpdateTWStatus() {}
};
