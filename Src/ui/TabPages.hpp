// The pages of the main roll-down palette. A page is created by the palette inside its own window; it
// addresses its items with its page resource id, and its messages reach DialogHandler through
// RollDownPalette::TabPageHandler. The category page is declared in CategoryPalette.hpp.
#pragma once

#include "foundation/CDialogBase.hpp"
#include "ui/CommandActions.hpp"

// A page of one button group: its buttons are enabled together (on the initialisation message too,
// when enableOnInit) and a click runs the group's action.
class TabPageBase : public CDialogBase {
public:
    // The page of the resource shows that resource's group of buttons (CommandActions::ButtonsOf).
    TabPageBase(short resourceId, bool enableOnInit);
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
    // Enables the group's buttons.
    void EnableControls() override;
    void DisableControls() override {}

protected:
    // Runs the group's command of the button; 0.
    virtual short ItemHandler(short message, short item);
    virtual void InitMessage();

private:
    bool enableOnInit;
    const CommandActions::ButtonGroup& buttons;
};

class SpotLevelTabPage : public TabPageBase {
public:
    static constexpr short ResourceId = 32435;
    SpotLevelTabPage();
    void EnableControls() override;
    void Refresh();
    void IconUpdate();

protected:
    void InitMessage() override { Refresh(); }
};

class FallLineTabPage : public TabPageBase {
public:
    static constexpr short ResourceId = 32436;
    FallLineTabPage();
};

class RidgeLineTabPage : public TabPageBase {
public:
    static constexpr short ResourceId = 32437;
    RidgeLineTabPage();
};

class TervaSurfaceTabPage : public TabPageBase {
public:
    static constexpr short ResourceId = 32438;
    TervaSurfaceTabPage();
};

class DependencyTabPage : public TabPageBase {
public:
    static constexpr short ResourceId = 32439;
    DependencyTabPage();
};

class FileTabPage : public TabPageBase {
public:
    static constexpr short ResourceId = 32440;
    FileTabPage();
};

class SettingsTabPage : public TabPageBase {
public:
    static constexpr short ResourceId = 32441;
    SettingsTabPage();
};

class TeamworkTabPage : public TabPageBase {
public:
    static constexpr short ResourceId = 32443;
    TeamworkTabPage();
};
