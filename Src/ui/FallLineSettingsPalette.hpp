// The palette of the two selected spot levels (resource 32430): the absolute height of each and the
// fall between them, each of the three editable. One of the three is held (radio buttons 3, 8, 11)
// and stays while the others change. Typing a height elevates that spot level; typing a fall elevates
// one spot level so that the pair has that fall. Each change is one undo step that decouples the
// moved spot levels from their parents, propagates to their dependants and rebuilds the terrain
// surfaces they belong to. The selection hook opens and closes the palette.
#pragma once

#include "HostApi.hpp"
#include "foundation/TypVektor.hpp"
#include "ui/InputPalettes.hpp"

class FallLineSettingsPalette : public InputPalette {
public:
    static constexpr short ResourceId = 32430;
    static constexpr short FirstIconItem = 1;
    static constexpr short FirstHeightItem = 2;
    static constexpr short HoldFirstItem = 3;
    static constexpr short UnitIconItem = 4;
    static constexpr short RiseItem = 5;
    static constexpr short RiseLabelItem = 6;
    static constexpr short FallItem = 7;
    static constexpr short HoldFallItem = 8;
    static constexpr short SecondIconItem = 9;
    static constexpr short SecondHeightItem = 10;
    static constexpr short HoldSecondItem = 11;
    static constexpr short HoldGroup = 1;
    // Icons: the lower and the higher end, a held and a free value, and the fall's unit.
    static constexpr short LowerEndIcon = 32513;
    static constexpr short HigherEndIcon = 32514;
    static constexpr short HeldIcon = 32511;
    static constexpr short FreeIcon = 32512;
    static constexpr short PercentIcon = 32515;
    static constexpr short PerMilleIcon = 32561;
    static constexpr short RatioIcon = 32562;

    FallLineSettingsPalette();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
    // Placement beside the mouse, the first height held, then Refresh.
    void Init(short dialId);
    // Shows both absolute heights, the fall, the icons, the held value's fields disabled and the fall
    // field laid out for the input mode (nothing while closed). A pair that cannot be read (one of them
    // deleted) shows no values: the fields are zeroed and disabled.
    void Refresh();
    // The undo step "Change height" for the first (true) or the second spot level.
    void ChangeHeight(bool first);
    // The undo step "Change fall percent".
    void ChangeFallPercent();

    API_Guid endSpotLevels[2] = {APINULLGuid, APINULLGuid};
    int ratioRise = 1;
    short fallFieldXRatio = 67;
    short fallFieldXPlain = 20;
    // Where the selection hook opens it (beside the mouse).
    short positionX = 0;
    short positionY = 0;

private:
    // The fall the fields hold, in percent, in the add-on's input mode (ratioRise := field 5 in ratio
    // mode); 0 for an unknown mode.
    double TypedFall();
    // Elevates a spot level by `delta` after decoupling it; the host's answer.
    static GSErrCode DecoupleAndElevate(const API_Guid& spot, double delta);
    // Propagates to the dependants of the changed spot levels and rebuilds the surfaces of the moved ones.
    static void FollowChanges(TypVektor<API_Guid>& changed, const GS::Array<API_Guid>& decoupled);

    // The fall the palette shows, in percent (0 for a pair at one plan position or unreadable).
    double shownFall = 0.0;
};
