// The palette of the two selected spot levels (resource 32430): their heights and the fall between
// them. The selection hook opens and closes it.
#pragma once

#include "HostApi.hpp"
#include "ui/InputPalettes.hpp"

class FallLineSettingsPalette : public InputPalette {
public:
    static constexpr short ResourceId = 32430;
    FallLineSettingsPalette() : InputPalette(ResourceId, "{8F507E85-9FC8-42B6-97EF-E3DED467D417}") {}
    short DialogHandler(short message, short dialId, short item, long long messageData) override
    {
        if (message == DG_MSG_INIT) PlaceOnOpening(dialId, positionX, positionY);
        return InputPalette::DialogHandler(message, dialId, item, messageData);
    }
    // Shows the end heights and the fall of the pair (nothing while closed).
    void Refresh() {}

    API_Guid endSpotLevels[2];
    int ratioRise = 1;
    short fallFieldXRatio = 67;
    short fallFieldXPlain = 20;
    short positionX = 0;
    short positionY = 0;
};
