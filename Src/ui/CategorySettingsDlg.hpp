// The modal category settings dialog (resource 32522).
#pragma once

#include "CDialogBase.hpp"

class CategorySettingsDlg : public CDialogBase {
public:
    static constexpr short ResourceId = 32522;
    CategorySettingsDlg();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
    // Refreshes the teamwork status shown in the dialog (nothing while it is closed).
    void UpdateTWStatus() {}
};
