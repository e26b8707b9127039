// The pages of the main roll-down palette. A page is created by the palette inside its own window; it
// addresses its items with its page resource id, and its messages reach DialogHandler through
// RollDownPalette::TabPageHandler. The category page is declared in CategoryPalette.hpp.
#pragma once

#include "CDialogBase.hpp"

class TabPageBase : public CDialogBase {
public:
    TabPageBase(short resourceId, bool enableOnInit);
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
    void DisableControls() override {}

protected:
    virtual short ItemHandler(short message, short item);
    virtual void InitMessage();

private:
    bool enableOnInit;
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
    short ItemHandler(short message, short item) override;
};

class FallLineTabPage : public TabPageBase {
public:
    static constexpr short ResourceId = 32436;
    FallLineTabPage();
    void EnableControls() override;

protected:
    short ItemHandler(short message, short item) override;
};

class RidgeLineTabPage : public TabPageBase {
public:
    static constexpr short ResourceId = 32437;
    RidgeLineTabPage();
    void EnableControls() override;

protected:
    short ItemHandler(short message, short item) override;
};

class TervaSurfaceTabPage : public TabPageBase {
public:
    static constexpr short ResourceId = 32438;
    TervaSurfaceTabPage();
    void EnableControls() override;

protected:
    short ItemHandler(short message, short item) override;
};

class DependencyTabPage : public TabPageBase {
public:
    static constexpr short ResourceId = 32439;
    DependencyTabPage();
    void EnableControls() override;

protected:
    short ItemHandler(short message, short item) override;
};

class FileTabPage : public TabPageBase {
public:
    static constexpr short ResourceId = 32440;
    FileTabPage();
    void EnableControls() override;
};

class SettingsTabPage : public TabPageBase {
public:
    static constexpr short ResourceId = 32441;
    SettingsTabPage();
    void EnableControls() override;
};

class TeamworkTabPage : public TabPageBase {
public:
    static constexpr short ResourceId = 32443;
    TeamworkTabPage();
    void EnableControls() override;

protected:
    short ItemHandler(short message, short item) override;
};
