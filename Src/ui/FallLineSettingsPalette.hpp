// The palette of the two selected spot levels (resource 32430): their heights and the fall between
// them. The selection hook opens and closes it.
#pragma once

#include "ACAPinc.h"
#include "CDialogBase.hpp"

class FallLineSettingsPalette : public CDialogBase {
public:
    static constexpr short ResourceId = 32430;
    FallLineSettingsPalette();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
    void EnableControls() override {}
    void DisableControls() override {}
    // Shows the end heights and the fall of the pair (nothing while closed).
    void Refresh() {}

    API_Guid endSpotLevels[2];
    int ratioRise = 1;
    short fallFieldXRatio = 67;
    short fallFieldXPlain = 20;
    short positionX = 0;
    short positionY = 0;
};
