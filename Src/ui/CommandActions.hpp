// The buttons shared by a command palette and its page of the main palette: each button calls one
// operation of the add-on object. Buttons whose commands are not in place yet do nothing; in the groups
// that name their built commands, the others stay disabled.
#pragma once

#include "HostApi.hpp"

namespace CommandActions {

// Whether the spot-level texts are shown (model-view option "bShowText" of the option library part;
// false when the part or the parameter is missing).
bool SpotLevelTextsShown();

// The spot-level window's state, on window `dialId`.
void SpotLevelEnable(short dialId);
void SpotLevelIcons(short dialId);
// The texts button's icon and help after the texts option, then SpotLevelEnable and SpotLevelIcons.
void SpotLevelRefresh(short dialId);

// The actions of each group's items; 0.
short SpotLevel(short item, short dialId, bool onPage);
short FallLine(short item);
short RidgeLine(short item);
short TervaSurface(short item);
short Dependency(short item);
short File(short item);
short Teamwork(short item);

// The buttons of a group's window: items 1..lastItem, enabled together, and what a click on one does
// (no action: nothing). `built` has bit i set for each item i whose command is in place; the others are
// kept disabled.
struct ButtonGroup {
    short lastItem;
    short (*action)(short item);
    UInt32 built = ~0u;
};

inline constexpr ButtonGroup FallLineButtons{2, FallLine};
inline constexpr ButtonGroup RidgeLineButtons{7, RidgeLine};
inline constexpr ButtonGroup TervaSurfaceButtons{10, TervaSurface};
inline constexpr ButtonGroup DependencyButtons{3, Dependency};
// Files: 1 LandXML import, 2 point import, 3 spot-level CSV export (the only one in place).
inline constexpr ButtonGroup FileButtons{3, File, 1u << 3};
inline constexpr ButtonGroup SettingsButtons{1, nullptr};
inline constexpr ButtonGroup TeamworkButtons{4, Teamwork};
// Windows that enable and handle their items themselves.
inline constexpr ButtonGroup NoButtons{0, nullptr};

// Sets items first..last of a window enabled or disabled.
void SetItemsEnabled(short dialId, short first, short last, bool enable);
// Enables the group's built buttons and disables the others; with `onlyDisable` the built ones are left
// as they are.
void EnableButtons(short dialId, const ButtonGroup& group, bool onlyDisable = false);

}  // namespace CommandActions
