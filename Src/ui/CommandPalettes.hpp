// The dockable command palettes of menu 32503 (spot levels, fall lines, ridge lines, terrain
// surfaces, dependencies, files, settings, teamwork; the category palette has its own header). Each
// is registered with the host's palette manager under its resource id by the add-on object, opens
// and closes from the menu, keeps its menu text right when it closes and enables its buttons.
#pragma once

#include "foundation/CDialogBase.hpp"
#include "ui/CommandActions.hpp"

// What every command palette does with its window messages: initialisation records the open state
// and enables the buttons, the close message keeps the open flag and shows the "show" menu text, the
// close box clears the open flag (answer 2). The palette's buttons are those of its group.
class CommandPaletteBase : public CDialogBase {
public:
    // The palette of the resource shows that resource's group of buttons (CommandActions::ButtonsOf).
    CommandPaletteBase(short resourceId, const char* guid, short menuItem);
    // The item of menu 32503 that shows and hides this palette.
    short GetMenuItem() const { return menuItem; }
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
    // Enables the group's buttons.
    void EnableControls() override;
    void DisableControls() override {}

protected:
    // Runs the group's command of the button; 0.
    virtual short ItemHandler(short message, short item);
    // Runs on the initialisation message (EnableControls unless a window does more).
    virtual void InitMessage() { EnableControls(); }

private:
    short menuItem;
    const CommandActions::ButtonGroup& buttons;
};

class SpotLevelPalette : public CommandPaletteBase {
public:
    static constexpr short ResourceId = 32467;
    SpotLevelPalette();
    void EnableControls() override;
    void Refresh();
    void IconUpdate();

protected:
    void InitMessage() override { Refresh(); }
};

class FallLinePalette : public CommandPaletteBase {
public:
    static constexpr short ResourceId = 32468;
    FallLinePalette();
    // The buttons and the tool tips.
    void EnableControls() override;
};

class RidgeLinePalette : public CommandPaletteBase {
public:
    static constexpr short ResourceId = 32469;
    RidgeLinePalette();
};

class TervaSurfacePalette : public CommandPaletteBase {
public:
    static constexpr short ResourceId = 32470;
    TervaSurfacePalette();
};

class DependencyPalette : public CommandPaletteBase {
public:
    static constexpr short ResourceId = 32471;
    DependencyPalette();
};

class FilePalette : public CommandPaletteBase {
public:
    static constexpr short ResourceId = 32472;
    FilePalette();
};

class SettingsPalette : public CommandPaletteBase {
public:
    static constexpr short ResourceId = 32473;
    SettingsPalette();
};

class TeamworkPalette : public CommandPaletteBase {
public:
    static constexpr short ResourceId = 32475;
    TeamworkPalette();
    // Enables the four buttons in a teamwork project, disables them otherwise. Works whether the
    // palette is open or not (the host ignores calls on a closed window).
    void EnableControls() override;
};
