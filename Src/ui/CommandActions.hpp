// The buttons shared by a command palette and its page of the main palette: each button calls one
// operation of the add-on object. A button whose command is not in place yet is disabled (a button never
// looks usable and does nothing); it is enabled with the rest once its command is built.
#pragma once

#include <span>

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

// The buttons that make ridge lines, contour lines and surfaces: while older elements may need migration
// the press asks the user and, on yes, migrates them in one undo step "Migrate old elements" instead of
// running the command; otherwise it runs the command.
void MigrationGate(void (Tervalon::*command)());
// The question whether to migrate the older elements first (string list 32580); true when the user
// chose to migrate.
bool UserWantsMigration();

// Where a button was pressed: the id its window's items are addressed by (a palette's live id, a page's
// resource id) and whether the window is the main palette's page (whose twin is the command palette)
// rather than the palette.
struct Press {
    short dialId;
    bool onPage;
};

// A button with a command: its item, the operation it calls (as the controls map of the script language
// names it) and the call, which runs only while the add-on object exists.
struct Button {
    short item;
    const char* command;
    void (*run)(const Press& press);
};

// The buttons of a group's windows: items 1..lastItem, of which those listed have a command (in place
// today); the others stay disabled, so that no button looks usable and does nothing.
struct ButtonGroup {
    short lastItem;
    std::span<const Button> buttons;
    const Button* Find(short item) const;
    bool Built(short item) const { return Find(item) != nullptr; }
};

// The groups: spot levels (placing and interpolating, point slopes, their options and default settings),
// fall lines, ridge lines (ridge and contour lines, spot levels put on ridge lines, polyline slopes, ridge
// slopes and their connection, default settings), surfaces (creating, adding, releasing and changing
// members, meshes of surfaces and surfaces of meshes, volumetrics surfaces and their tables, default
// settings), dependencies (parent lines, decoupling), files (the LandXML and point
// imports, the spot-level export), settings (the settings dialog), teamwork (reservations), categories
// (filing and copying the selection into a category, the duplicate check, the selection by kind and
// category, the category settings) and the all-commands palette.
extern const ButtonGroup SpotLevelButtons;
extern const ButtonGroup FallLineButtons;
extern const ButtonGroup RidgeLineButtons;
extern const ButtonGroup TervaSurfaceButtons;
extern const ButtonGroup DependencyButtons;
extern const ButtonGroup FileButtons;
extern const ButtonGroup SettingsButtons;
extern const ButtonGroup TeamworkButtons;
extern const ButtonGroup CategoryButtons;
extern const ButtonGroup ToolButtons;
// Windows that enable and handle their items themselves.
extern const ButtonGroup NoButtons;

// The windows that show a group: the command palette, its page of the main palette (0 for none), the
// group; in the order of menu 32503, then the all-commands palette.
struct GroupWindows {
    short palette;
    short page;
    const ButtonGroup& group;
};
std::span<const GroupWindows> ButtonWindows();
// The group a window shows (palette or page); NoButtons for any other window.
const ButtonGroup& ButtonsOf(short resourceId);

// A press of the group's button: runs its command (nothing for an item without one); 0, the answer that
// keeps the window open.
short Run(const ButtonGroup& group, short item, const Press& press);

// Enables (or, with `enable` false, disables) the group's buttons that have a command; the others are
// disabled in any case.
void EnableButtons(short dialId, const ButtonGroup& group, bool enable);
// Disables the group's buttons that have no command, leaving the others as they are (for windows that
// do not enable their buttons when they open).
void DisableUnbuilt(short dialId, const ButtonGroup& group);

}  // namespace CommandActions
