// The input palettes the interactive commands open beside the mouse: height (LevelPalette), fall
// (FallPalette), ridge-line height with a confirm button (ContourPalette), slope along a path
// (SlopeAlongPalette) and the volumetrics prompt (VolumetricsPalette). None is registered with the
// palette manager; the commands open and close them and read their fields, which are the interface:
// the palettes call no command back, they only end the command's waiting input ("INCA") where a
// button or their closing must hand control back to it.
//
// Falls are kept in percent whatever unit the user types them in (the add-on's slopeInputMode):
// percent as typed, per mille / 10, and a ratio rise : run as rise / run x 100. Shown back, a fall f
// is f, f x 10, or the run rise x 100 / f. A typed fall that gives no number (a run of 0) keeps the
// previous fall, shown again; a fall of 0 shows a run of 0.
#pragma once

#include "ui/ClosableWindow.hpp"

// An input palette leaves its items as they are when the host disables and enables the palettes.
class InputPalette : public ClosableWindow {
public:
    using ClosableWindow::ClosableWindow;
    void EnableControls() override {}
    void DisableControls() override {}

protected:
    // On opening: a palette the host has not placed yet (client x or y 0) moves to (x, y), the
    // position the command chose beside the mouse; one the host placed elsewhere stays there.
    static void PlaceOnOpening(short dialId, short x, short y);
    // Message 12 (the host changed the client size): the size the host reports is set again.
    static void KeepClientSize(short dialId);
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

    // Check box 3: the height of the spot level or terrain under the click instead of the typed one.
    bool autoHeight = false;
    // Field 2, in metres; the placement command writes the height it found there while autoHeight is on.
    double height = 0.0;
    // Check box 4: field 2 keeps the keyboard focus during the input.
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
    // The rise n of a ratio n : run, kept between uses.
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
    // Answers 0 to every message: its close box does not close it (the command closes it when its
    // input ends), and it leaves its placement to the host.
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
    // Field 2 := height, check box 4 := keepFocus; the palette is cut off before the checkmark button
    // while contourMode or narrowMode is set, else as wide as its resource; then the focus.
    void Refresh();
    // Focuses field 2 when keepFocus is on, field 2 is enabled and does not have the focus yet.
    void SetFocusOnHeightInput();
    void EnableCheckmarkButton(bool enable);

    double height = 0.0;
    // Set by the checkmark button, which also ends the waiting input.
    bool accepted = false;
    // Set by the contour-line command, cleared by the ridge-line command.
    bool contourMode = false;
    // A second reason to cut the palette off before the checkmark; the ridge-line command clears it.
    bool narrowMode = false;
    bool keepFocus = false;
    // Where the commands would have it; the host places the palette.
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
    // Its close box does nothing: the command closes it when its input ends.
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
    // The fields and the items' states from the values and the progress flags: the start and the
    // placement mode are fixed once the first spot level is placed, the fall once the second is; the
    // spacing is for automatic placement, the finish button for placement by clicks after the second
    // spot level; the fall field moves 50 to the right to make room for the ratio's rise.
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
    // The left edge of field 6 with the ratio's rise shown, and without (as in the resource).
    short fallFieldXRatio = 174;
    short fallFieldXPlain = 124;
    // Set by the polyline-slope command: the path can become a ridge line. Off, check box 10 is
    // cleared and disabled.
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
    // How the command ends (Esc); enabled with the others on opening.
    static constexpr short HintItem = 3;
    VolumetricsPalette();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
    // Enables its items.
    void Refresh();
    // The prompt: text `index` of the add-on's alert and prompt list.
    void UpdateLabel(int index);

    short positionX = 0;
    short positionY = 0;
};
