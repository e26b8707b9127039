// The modal settings dialog (resource 32520): the unit in which falls are typed and shown, as radio
// buttons 5 (percent), 6 (per mille) and 7 (ratio 1 : n); OK (1) stores the choice, Cancel (2) keeps
// the unit. Tervalon::SettingsChange runs it.
#pragma once

#include "foundation/CDialogBase.hpp"

class SettingsDlg : public CDialogBase {
public:
    static constexpr short ResourceId = 32520;
    static constexpr short OkItem = 1;
    static constexpr short CancelItem = 2;
    static constexpr short PercentItem = 5;
    static constexpr short PerMilleItem = 6;
    static constexpr short RatioItem = 7;
    static constexpr short UnitGroup = 1;

    SettingsDlg();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
    void EnableControls() override {}
    void DisableControls() override {}
    // Selects the radio of the add-on's unit.
    void Init() { SetInputRadio(); }
    void SetInputRadio();
    // The unit of the selected radio becomes the add-on's; none selected leaves it.
    void Store();
};
