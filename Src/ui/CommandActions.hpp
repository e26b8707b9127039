// The buttons of the command palettes, of their pages of the main palette and of the all-commands palette:
// one table per group of what each button does (the operation of the add-on object it calls), which the
// windows run and enable from.
#pragma once

#include <span>

#include "HostApi.hpp"

class Tervalon;

namespace CommandActions {

// Whether the spot-level texts are shown (model-view option "bShowText" of the option library part;
// false when the part or the parameter is missing).
bool SpotLevelTextsShown();

// The spot-level window's state, on window `dialId`: its buttons enabled (the texts-placement button only
// while the texts are shown), its option icons, and both after the texts button's icon.
void SpotLevelEnable(short dialId);
void SpotLevelIcons(short dialId);
void SpotLevelRefresh(short dialId);
// The texts button (item 8) of a spot-level window or of the all-commands palette: icon and help by
// whether the texts are shown.
void ShowTextsIcon(short dialId);

// The buttons that make ridge lines, contour lines and surfaces: while older elements may need migration
// the press asks the user and, on yes, migrates them in one undo step "Migrate old elements" instead of
// running the command; otherwise it runs the command.
void MigrationGate(void (Tervalon::*command)());
// The question whether to migrate the older elements first (string list 32580); true when the user
// chose to migrate.
bool UserWantsMigration();

// The window a button was pressed on: a command palette, its page of the main palette (each the other's
// twin), or the all-commands palette.
enum class Window { Palette, Page, Tools };

// Where a button was pressed: the id its window's items are addressed by (a palette's live id, a page's
// resource id) and the kind of window.
struct Press {
    short dialId;
    Window window;
};

// A button: its item, the operation it calls (as the controls map of the script language names it), the
// call, which runs only while the add-on object exists, and whether it only switches an option that the
// command waiting for input reads (pressed on a stand-alone palette, such a button leaves that input
// running; every other button ends it first).
struct Button {
    short item;
    const char* command;
    void (*run)(const Press& press);
    bool option = false;
};

// The buttons of a group's windows: items 1..lastItem, the listed ones with their command.
struct ButtonGroup {
    short lastItem;
    std::span<const Button> buttons;
    const Button* Find(short item) const;
};

// The groups: spot levels (placing and interpolating, point slopes, their options and default settings),
// fall lines, ridge lines (ridge and contour lines, spot levels put on ridge lines, polyline slopes, ridge
// slopes and their connection, settings), surfaces (creating, adding, releasing and changing members,
// meshes of surfaces and surfaces of meshes, volumetrics surfaces and their tables, settings), dependencies
// (parent lines, decoupling), files (the LandXML and point imports, the spot-level export), settings (the
// settings dialog), teamwork (reservations), categories (filing and copying the selection into a category,
// the duplicate check, the selection by kind and category, the category settings) and the all-commands
// palette (all of these).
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
// Whether a press of the item on a stand-alone palette ends a running input first: every item but an
// option.
bool EndsInput(const ButtonGroup& group, short item);

// Enables (or, with `enable` false, disables) the group's items 1..lastItem.
void EnableButtons(short dialId, const ButtonGroup& group, bool enable);

}  // namespace CommandActions
