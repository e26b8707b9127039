// The modal settings dialog (resource 32520).
#pragma once

#include "CDialogBase.hpp"

class SettingsDlg : public CDialogBase {
public:
    static constexpr short ResourceId = 32520;
    SettingsDlg();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
};
