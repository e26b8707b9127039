// The buttons shared by a command palette and its page of the main palette: each button calls one
// operation of the add-on object. A button whose command is not in place yet is disabled (a button never
// looks usable and does nothing); it is enabled with the rest once its command is built.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "HostApi.hpp"

class Tervalon;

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

// The question whether to migrate the older elements first (string list 32580); true when the user
// chose to migrate.
bool UserWantsMigration();
// The buttons that make ridge lines, contour lines and surfaces: while older elements may need migration
// the press asks the user and, on yes, migrates them in one undo step "Migrate old elements" instead of
// running the command; otherwise it runs the command.
void MigrationGate(void (Tervalon::*command)());

// A set of item numbers (1 to 63), one bit per item.
constexpr std::uint64_t Items(std::initializer_list<short> items)
{
    std::uint64_t bits = 0;
    for (short item : items) bits |= std::uint64_t{1} << item;
    return bits;
}

// The buttons of a group's window: items 1..lastItem, enabled together, what a click on one does (no
// action: nothing), and the items whose command is in place (`built`).
struct ButtonGroup {
    short lastItem;
    short (*action)(short item);
    std::uint64_t built;
    bool Built(short item) const { return item >= 1 && item <= 63 && ((built >> item) & 1) != 0; }
};

// The commands in place today: placing and interpolating spot levels, their options and default
// settings, placing fall lines, ridge lines and contour lines and putting spot levels on ridge lines,
// creating surfaces, adding, releasing and changing their members, meshes of surfaces and surfaces of
// meshes, the default settings of fall lines, ridge lines and surfaces, showing parents and children,
// decoupling the selected spot levels and ridge lines, the LandXML and point imports and the spot-level
// CSV export (file buttons 1 to 3) and the teamwork reservations. The slopes, the volumetrics commands,
// the settings dialog and the category commands come with their subsystems.
inline constexpr ButtonGroup SpotLevelButtons{10, nullptr, Items({1, 2, 3, 4, 5, 7, 8, 9, 10})};
inline constexpr ButtonGroup FallLineButtons{2, FallLine, Items({1, 2})};
inline constexpr ButtonGroup RidgeLineButtons{7, RidgeLine, Items({1, 2, 3, 7})};
inline constexpr ButtonGroup TervaSurfaceButtons{10, TervaSurface, Items({1, 2, 3, 4, 5, 6, 7, 10})};
inline constexpr ButtonGroup DependencyButtons{3, Dependency, Items({1, 2, 3})};
inline constexpr ButtonGroup FileButtons{3, File, Items({1, 2, 3})};
inline constexpr ButtonGroup SettingsButtons{1, nullptr, Items({})};
inline constexpr ButtonGroup TeamworkButtons{4, Teamwork, Items({1, 2, 3, 4})};
// The category palette and page: the pop-up (choosing files the selection under a category) and the
// copy, duplicate-check, selection and settings buttons.
inline constexpr ButtonGroup CategoryButtons{5, nullptr, Items({})};
// The all-commands palette (48 items; no command of its own is wired to it).
inline constexpr ButtonGroup ToolButtons{48, nullptr, Items({})};
// Windows that enable and handle their items themselves.
inline constexpr ButtonGroup NoButtons{0, nullptr, 0};

// Enables (or, with `enable` false, disables) the group's buttons that have a command; the others are
// disabled in any case.
void EnableButtons(short dialId, const ButtonGroup& group, bool enable);
// Disables the group's buttons that have no command, leaving the others as they are (for windows that
// do not enable their buttons when they open).
void DisableUnbuilt(short dialId, const ButtonGroup& group);

}  // namespace CommandActions
