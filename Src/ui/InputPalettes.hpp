// The input palettes the interactive commands open beside the mouse: height (LevelPalette), fall
// (FallPalette), ridge-line height with a confirm button (ContourPalette), slope along a path
// (SlopeAlongPalette) and the volumetrics prompt (VolumetricsPalette). None is registered with the
// palette manager; the commands open and close them and read their fields.
#pragma once

#include "ui/ClosableWindow.hpp"

// An input palette closes with its close box and leaves its items as they are when the host disables
// and enables the palettes.
class InputPalette : public ClosableWindow {
public:
    using ClosableWindow::ClosableWindow;
    void EnableControls() override {}
    void DisableControls() override {}

protected:
    // On opening: a palette the host has not placed yet (client x or y 0) moves to (x, y), the
    // position the command chose beside the mouse.
    static void PlaceOnOpening(short dialId, short x, short y);
};

class LevelPalette : public InputPalette {
public:
    static constexpr short ResourceId = 32420;
    static constexpr short HeightItem = 2;
    static constexpr short AutoHeightItem = 3;
    static constexpr short KeepFocusItem = 4;
    LevelPalette();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
    void Refresh();
    void SetFocusOnHeightInput();

    bool autoHeight = false;
    double height = 0.0;
    bool keepFocus = true;
    // Where the commands open it (set before opening).
    short positionX = 0;
    short positionY = 0;
};

class FallPalette : public InputPalette {
public:
    static constexpr short ResourceId = 32410;
    static constexpr short CaptionItem = 2;
    static constexpr short RiseItem = 3;
    static constexpr short RiseLabelItem = 4;
    static constexpr short FallItem = 5;
    static constexpr short UnitItem = 6;
    FallPalette();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
    // Caption, unit and the rise fields after the add-on's fall input mode.
    void RefreshLayout();
    // fallPercent into the fields, in the input mode's unit.
    void SetInputField();
    // The fields into fallPercent (and ratioRise).
    void SetActFall();

    double fallPercent = 0.0;
    int ratioRise = 1;
    short positionX = 100;
    short positionY = 100;
};

class ContourPalette : public InputPalette {
public:
    static constexpr short ResourceId = 32427;
    static constexpr short HeightItem = 2;
    static constexpr short CheckmarkItem = 3;
    static constexpr short KeepFocusItem = 4;
    ContourPalette();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
    void Refresh();
    void SetFocusOnHeightInput();
    void EnableCheckmarkButton(bool enable);

    double height = 0.0;
    bool accepted = false;
    bool contourMode = false;
    bool narrowMode = false;
    bool keepFocus = false;
    short positionX = 0;
    short positionY = 0;
};

class SlopeAlongPalette : public InputPalette {
public:
    static constexpr short ResourceId = 32426;
    static constexpr short StartLabelItem = 1;
    static constexpr short StartHeightItem = 2;
    static constexpr short FallLabelItem = 3;
    static constexpr short RiseItem = 4;
    static constexpr short RiseLabelItem = 5;
    static constexpr short FallItem = 6;
    static constexpr short UnitItem = 7;
    static constexpr short SpacingLabelItem = 8;
    static constexpr short SpacingItem = 9;
    static constexpr short RidgeLineItem = 10;
    static constexpr short FinishItem = 11;
    static constexpr short AutomaticItem = 12;
    static constexpr short ByClicksItem = 13;
    SlopeAlongPalette();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
    // The fields and the items' states from the values and the progress flags.
    void Refresh();
    // fallPercent into the fall fields, in the input mode's unit.
    void SetInputField();
    // The fall fields into fallPercent (and ratioRise).
    void SetActFall();

    double startHeight = 0.0;
    double fallPercent = 0.0;
    double spacing = 1.0;
    bool firstSpotPlaced = false;
    bool secondSpotPlaced = false;
    bool finished = false;
    bool createRidgeLine = false;
    bool automatic = true;
    int ratioRise = 1;
    short fallFieldXRatio = 174;
    short fallFieldXPlain = 124;
    bool ridgeLineAllowed = false;
    short positionX = 0;
    short positionY = 0;
};

// The prompt of the volumetrics command at each step of its input. Closing it ends the running input.
class VolumetricsPalette : public InputPalette {
public:
    static constexpr short ResourceId = 32431;
    static constexpr short PromptItem = 1;
    static constexpr short HelpItem = 2;
    static constexpr short LastItem = 3;
    VolumetricsPalette();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
    // Enables its items.
    void Refresh();
    // The prompt: text `index` of the add-on's alert and prompt list.
    void UpdateLabel(int index);

    short positionX = 0;
    short positionY = 0;
};
