/*
 * Each palette here pairs a message handler with members that hold its values. On opening, the
 * handler writes the members into the fields; a change message carries a field back into its
 * member, where the command reads it. Field values the palette cannot use are replaced by the
 * member's value, so a refused entry does not reach the command. The helpers above the classes do
 * this exchange for falls and heights, and the fall helpers follow the add-on's current input
 * mode. The methods that write to an open dialog do nothing while the palette is closed, so
 * members may be set before opening.
 */
#include "ui/InputPalettes.hpp"

#include <cmath>

#include "core/Tervalon.hpp"
#include "levels/LevelInputs.hpp"

namespace {

// Asked again at each use, so nothing here remembers the mode in which a field was last written.
// After a change of mode the fields have to be written anew before they are read, or a 25 meant as
// per mille would be taken as 25 percent. Without the add-on object the mode is percent.
Int32 FallInputMode() { return addOn != nullptr ? addOn->slopeInputMode : SlopePercent; }

// A fall of 2.5 percent is shown as 25 per mille, and a typed 25 is divided back to 2.5.
constexpr double PerMillePerPercent = 10.0;
constexpr double Hundred = 100.0;
constexpr short PerMilleUnitList = 32572;
constexpr short PerMilleUnitIndex = 1;

// The run n of rise : n for a fall in percent; 0 for a fall of 0 (no run gives it).
double RunOfRatio(int rise, double fallPercent)
{
    // Rise 1 with a fall of 4 percent gives 1 x 100 / 4 = 25, shown as 1 : 25. A fall of 0 makes
    // the quotient infinite, or not a number if the rise is 0 too; the next line turns both into
    // 0. A negative fall gives a negative run.
    const double run = static_cast<double>(rise) * Hundred / fallPercent;
    return std::isfinite(run) ? run : 0.0;
}

// The fall (percent) shown in the input mode's unit: percent, per mille, or the run n of rise : n.
// Another mode leaves the fields alone.
void FallIntoFields(short dialId, short riseItem, short fallItem, double fallPercent, int ratioRise)
{
    // The member stays in percent and only the shown number is converted, so the same fall can be
    // shown in another mode without loss. Rise 2 and 5 percent put 2 and 40 into the two fields.
    switch (FallInputMode()) {
        case SlopePercent: DGSetItemValDouble(dialId, fallItem, fallPercent); break;
        case SlopePerMille: DGSetItemValDouble(dialId, fallItem, fallPercent * PerMillePerPercent); break;
        case SlopeRatio:
            DGSetItemValLong(dialId, riseItem, ratioRise);
            DGSetItemValDouble(dialId, fallItem, RunOfRatio(ratioRise, fallPercent));
            break;
        default: break;
    }
}

// The fall (percent) read from the fields in the input mode's unit; a ratio also gives its rise. A fall
// that is no number (a run of 0) keeps the previous fall and shows it again. Another mode reads nothing.
void FallFromFields(short dialId, short riseItem, short fallItem, double& fallPercent, int& ratioRise)
{
    // Starts from the previous fall; a mode that reads the fields replaces it, and fallPercent
    // itself changes only after the check below.
    double typed = fallPercent;
    switch (FallInputMode()) {
        case SlopePercent: typed = DGGetItemValDouble(dialId, fallItem); break;
        case SlopePerMille: typed = DGGetItemValDouble(dialId, fallItem) / PerMillePerPercent; break;
        case SlopeRatio:
            // The rise is taken over before the fall is checked, so it stays even when the run is
            // refused. With 5 percent kept, a typed rise of 2 and run of 0 leave ratioRise at 2,
            // and the fields are rewritten as 2 : 40.
            ratioRise = DGGetItemValLong(dialId, riseItem);
            // A typed 1 : 20 gives 1 / 20 x 100 = 5 percent.
            typed = static_cast<double>(ratioRise) / DGGetItemValDouble(dialId, fallItem) * Hundred;
            break;
        // Leaves the function at once, so neither the fall nor the fields are touched in a mode
        // that has no unit here.
        default: return;
    }
    if (std::isfinite(typed))
        fallPercent = typed;
    else
        FallIntoFields(dialId, riseItem, fallItem, fallPercent, ratioRise);
}

// A height typed into the field: taken when it is one a terrain can have; otherwise (no number, or beyond
// 1,000,000 m either way) the height stays and the field shows it again.
void HeightFromField(short dialId, short item, double& height)
{
    // The member changes only in the accepting branch, so a command reading it during the input
    // finds the last accepted height.
    const double typed = DGGetItemValDouble(dialId, item);
    if (LevelInputs::InTerrainRange(typed))
        height = typed;
    else
        DGSetItemValDouble(dialId, item, height);
}

// Asked before ShowModeItems, which would otherwise hide the rise and leave the unit text of the
// mode before.
bool IsKnownMode(Int32 mode) { return mode == SlopePercent || mode == SlopePerMille || mode == SlopeRatio; }

// The rise and its label shown only for a ratio; the unit text "%", the per-mille sign, or none for a
// ratio. `mode` is one of the three.
void ShowModeItems(short dialId, short riseItem, short riseLabelItem, short unitItem, Int32 mode)
{
    const bool ratio = mode == SlopeRatio;
    DGSetItemVisible(dialId, riseItem, ratio);
    DGSetItemVisible(dialId, riseLabelItem, ratio);
    if (mode == SlopePercent) DGSetItemText(dialId, unitItem, "%");
    if (mode == SlopePerMille)
        DGSetItemText(dialId, unitItem, RSGetIndString(PerMilleUnitList, PerMilleUnitIndex, ACAPI_GetOwnResModule()));
    // Clears the unit an earlier mode wrote; without this a "%" would remain beside the run of a
    // ratio.
    if (ratio) DGSetItemText(dialId, unitItem, GS::UniString());
}

}  // namespace

// Either coordinate being 0 is enough: a palette reported at (0, 300) is moved to (x, y), one at
// (12, 300) is left where it is.
void InputPalette::PlaceOnOpening(short dialId, short x, short y)
{
    short left = 0, top = 0;
    DGGetDialogClientPosition(dialId, &left, &top);
    if (left == 0 || top == 0) DGSetDialogClientPosition(dialId, x, y);
}

void InputPalette::KeepClientSize(short dialId)
{
    short width = 0, height = 0;
    DGGetDialogClientSize(dialId, DG_CURRENT_SIZE, &width, &height);
    DGSetDialogClientSize(dialId, width, height);
}

// ---- LevelPalette --------------------------------------------------------------------------------------

LevelPalette::LevelPalette() : InputPalette(ResourceId, "{76300FB1-C9DA-435B-9DA5-5025FD2B9868}") {}

// The answer 2 to a click on the close box is the only nonzero one and lets the palette close;
// every other message is answered with 0 and leaves it open.
short LevelPalette::DialogHandler(short message, short dialId, short item, long long /*messageData*/)
{
    switch (message) {
        case DG_MSG_INIT:
            PlaceOnOpening(dialId, positionX, positionY);
            Refresh();
            return 0;
        case DG_MSG_CHANGE:
            if (item == HeightItem) HeightFromField(dialId, HeightItem, height);
            if (item == AutoHeightItem) {
                autoHeight = DGGetItemValLong(dialId, AutoHeightItem) != 0;
                // A full refresh, because the height field is enabled only while autoHeight is
                // off, and the focus depends on that state in turn.
                Refresh();
            }
            if (item == KeepFocusItem) {
                keepFocus = DGGetItemValLong(dialId, KeepFocusItem) != 0;
                // Ticking the box moves the focus to the height at once; clearing it leaves the
                // focus where it is.
                SetFocusOnHeightInput();
            }
            return 0;
        case DG_MSG_CLICK:
            return item == DG_CLOSEBOX ? 2 : 0;
        case DG_MSG_CLOSE:
            // Closing the height palette ends the running point input.
            ACAPI_Interface(APIIo_CancelInputID);
            return 0;
        case DG_MSG_GROW:
            KeepClientSize(dialId);
            return 0;
        default:
            return 0;
    }
}

void LevelPalette::Refresh()
{
    // A command may change the members before opening; the refresh on DG_MSG_INIT then brings them
    // into the items.
    if (GetDialogType() == DialogTypeClosed) return;
    // Has to come before the focus call at the end, which skips a disabled field: with autoHeight
    // just switched off, the field must be enabled again before it can take the focus.
    DGSetItemEnable(dialogId, HeightItem, !autoHeight);
    DGSetItemValDouble(dialogId, HeightItem, height);
    DGSetItemValLong(dialogId, AutoHeightItem, autoHeight ? 1 : 0);
    DGSetItemEnable(dialogId, KeepFocusItem, true);
    DGSetItemValLong(dialogId, KeepFocusItem, keepFocus ? 1 : 0);
    SetFocusOnHeightInput();
}

void LevelPalette::SetFocusOnHeightInput()
{
    if (GetDialogType() == DialogTypeClosed) return;
    if (keepFocus && DGIsItemEnabled(dialogId, HeightItem)) DGSetFocus(dialogId, HeightItem);
}

// ---- FallPalette ---------------------------------------------------------------------------------------

// Closing the fall palette does not end a running input.
FallPalette::FallPalette() : InputPalette(ResourceId, "{944E4412-2599-43E8-99E1-9DC2AA30252C}")
{
    posX = 100;
    posY = 100;
}

short FallPalette::DialogHandler(short message, short dialId, short item, long long /*messageData*/)
{
    switch (message) {
        case DG_MSG_INIT:
            PlaceOnOpening(dialId, positionX, positionY);
            // Layout and value depend on the same input mode. If the mode changes while the
            // palette is open, both calls are needed, or a value of 2.5 in percent would stand
            // beside the per-mille sign.
            RefreshLayout();
            SetInputField();
            return 0;
        case DG_MSG_CHANGE:
            // A change in either field reads the whole fall again, since in ratio mode rise and
            // run only mean something together.
            if (item == RiseItem || item == FallItem) SetActFall();
            return 0;
        case DG_MSG_CLICK:
            return item == DG_CLOSEBOX ? 2 : 0;
        case DG_MSG_GROW:
            KeepClientSize(dialId);
            return 0;
        default:
            return 0;
    }
}

void FallPalette::RefreshLayout()
{
    if (GetDialogType() == DialogTypeClosed) return;
    const Int32 mode = FallInputMode();
    // Besides protecting ShowModeItems, this keeps the caption right: the choice below calls
    // whatever is neither percent nor per mille a ratio.
    if (!IsKnownMode(mode)) return;
    ShowModeItems(dialogId, RiseItem, RiseLabelItem, UnitItem, mode);
    const char* caption = mode == SlopePercent ? "Fall percentage" : mode == SlopePerMille ? "Fall permille" : "Fall ratio";
    DGSetItemText(dialogId, CaptionItem, caption);
}

void FallPalette::SetInputField()
{
    if (GetDialogType() != DialogTypeClosed) FallIntoFields(dialogId, RiseItem, FallItem, fallPercent, ratioRise);
}

void FallPalette::SetActFall()
{
    if (GetDialogType() != DialogTypeClosed) FallFromFields(dialogId, RiseItem, FallItem, fallPercent, ratioRise);
}

// ---- ContourPalette ------------------------------------------------------------------------------------

ContourPalette::ContourPalette() : InputPalette(ResourceId, "{F854BDF5-A00D-45F8-8A80-912DE96D50F3}") {}

short ContourPalette::DialogHandler(short message, short dialId, short item, long long /*messageData*/)
{
    switch (message) {
        case DG_MSG_INIT:
            Refresh();
            return 0;
        case DG_MSG_CHANGE:
            if (item == HeightItem) HeightFromField(dialId, HeightItem, height);
            if (item == KeepFocusItem) {
                keepFocus = DGGetItemValLong(dialId, KeepFocusItem) != 0;
                SetFocusOnHeightInput();
            }
            return 0;
        case DG_MSG_CLICK:
            if (item == CheckmarkItem) {
                // The waiting input ends: the command sees the acceptance.
                accepted = true;
                // Sent after accepted is set, so the command finds the flag when its cancelled
                // input returns. Nothing in this class clears the flag; the command has to do so
                // before it waits for another acceptance.
                ACAPI_Interface(APIIo_CancelInputID);
            }
            return 0;
        default:
            return 0;
    }
}

void ContourPalette::Refresh()
{
    if (GetDialogType() == DialogTypeClosed) return;
    DGSetItemValDouble(dialogId, HeightItem, height);
    DGSetItemValLong(dialogId, KeepFocusItem, keepFocus ? 1 : 0);
    // Cut off before the checkmark, or as laid out in the resource; the height is the resource's.
    short clientWidth = 0, clientHeight = 0;
    // Starts from the resource's size and not the current one, so a palette cut off earlier
    // regains its full width once both flags are off.
    DGGetDialogClientSize(dialogId, DG_RESOURCE_SIZE, &clientWidth, &clientHeight);
    if (contourMode || narrowMode) {
        short top = 0, right = 0, bottom = 0;
        // The item's left edge goes into clientWidth and replaces the resource's width. With a
        // checkmark starting at x = 150 the client area becomes 150 wide and the button lies just
        // outside it.
        DGGetItemRect(dialogId, CheckmarkItem, &clientWidth, &top, &right, &bottom);
    }
    DGSetDialogClientSize(dialogId, clientWidth, clientHeight);
    SetFocusOnHeightInput();
}

void ContourPalette::SetFocusOnHeightInput()
{
    if (GetDialogType() == DialogTypeClosed) return;
    if (keepFocus && DGIsItemEnabled(dialogId, HeightItem) && DGGetFocus(dialogId) != HeightItem)
        DGSetFocus(dialogId, HeightItem);
}

void ContourPalette::EnableCheckmarkButton(bool enable)
{
    // A call while closed is lost, since no member keeps the state; the command has to call again
    // after opening. Refresh does not touch the button's enabled state, so a setting made here
    // outlasts it.
    if (GetDialogType() == DialogTypeClosed) return;
    DGSetItemEnable(dialogId, CheckmarkItem, enable);
}

// ---- SlopeAlongPalette, VolumetricsPalette -------------------------------------------------------------

SlopeAlongPalette::SlopeAlongPalette() : InputPalette(ResourceId, "{8DFA8360-1CF5-466A-94B2-6604F3E927F6}") {}

short SlopeAlongPalette::DialogHandler(short message, short dialId, short item, long long /*messageData*/)
{
    switch (message) {
        case DG_MSG_INIT:
            PlaceOnOpening(dialId, positionX, positionY);
            Refresh();
            SetInputField();
            return 0;
        case DG_MSG_CLICK:
            if (item == FinishItem) {
                // The waiting input ends: the command sees the finish.
                finished = true;
                // Comes after the flag for the same reason as in ContourPalette: a command whose
                // input was cancelled tells a finish from an Esc by finished.
                ACAPI_Interface(APIIo_CancelInputID);
            }
            return 0;
        case DG_MSG_CHANGE:
            switch (item) {
                case StartHeightItem: HeightFromField(dialId, StartHeightItem, startHeight); break;
                case RiseItem:
                case FallItem: SetActFall(); break;
                case SpacingItem: {
                    // A spacing of 0 or below places nothing: the field keeps the spacing it had.
                    const double typed = DGGetItemValDouble(dialId, SpacingItem);
                    // The comparison is already false for a value that is no number; isfinite adds
                    // the refusal of infinity.
                    if (typed > 0.0 && std::isfinite(typed))
                        spacing = typed;
                    else
                        DGSetItemValDouble(dialId, SpacingItem, spacing);
                    break;
                }
                case RidgeLineItem:
                    // The member is flipped without reading the box, and Refresh then sets the box
                    // from it. The two therefore have to agree before the click, which holds as
                    // long as a change of the member is followed by Refresh.
                    createRidgeLine = !createRidgeLine;
                    Refresh();
                    break;
                case AutomaticItem:
                case ByClicksItem:
                    // The item itself tells the mode; Refresh then marks exactly one of the two
                    // buttons and enables either the spacing or, after the second spot level, the
                    // finish button.
                    automatic = item == AutomaticItem;
                    Refresh();
                    break;
                default: break;
            }
            return 0;
        case DG_MSG_GROW:
            KeepClientSize(dialId);
            return 0;
        default:
            return 0;
    }
}

void SlopeAlongPalette::Refresh()
{
    if (GetDialogType() == DialogTypeClosed) return;
    const short d = dialogId;
    DGSetItemValDouble(d, StartHeightItem, startHeight);
    DGSetItemValDouble(d, SpacingItem, spacing);
    SetInputField();
    // The rise and its label are missing from this list on purpose: their visibility belongs to
    // the input mode and is set by ShowModeItems below.
    for (short item : {StartLabelItem, StartHeightItem, FallLabelItem, FallItem, SpacingLabelItem, SpacingItem, RidgeLineItem,
                       FinishItem, AutomaticItem, ByClicksItem})
        DGSetItemVisible(d, item, true);
    // Enabled for now; the last block of this method takes it back when no ridge line is allowed,
    // so that block has to stay behind this line and behind the one that writes the box.
    DGSetItemEnable(d, RidgeLineItem, true);
    // The start and the placement mode are fixed by the first spot level, the fall by the second.
    for (short item : {AutomaticItem, ByClicksItem, StartLabelItem, StartHeightItem}) DGSetItemEnable(d, item, !firstSpotPlaced);
    for (short item : {FallLabelItem, FallItem}) DGSetItemEnable(d, item, !secondSpotPlaced);
    DGSetItemEnable(d, SpacingLabelItem, automatic);
    DGSetItemEnable(d, SpacingItem, automatic);
    DGSetItemEnable(d, FinishItem, !automatic && secondSpotPlaced);
    DGSetItemValLong(d, AutomaticItem, automatic ? 1 : 0);
    DGSetItemValLong(d, ByClicksItem, automatic ? 0 : 1);
    DGSetItemValLong(d, RidgeLineItem, createRidgeLine ? 1 : 0);

    const Int32 mode = FallInputMode();
    if (IsKnownMode(mode)) {
        ShowModeItems(d, RiseItem, RiseLabelItem, UnitItem, mode);
        const bool ratio = mode == SlopeRatio;
        // The fall field makes room for the rise in ratio input, once per change of mode.
        constexpr short Shift = 50;
        short left = 0, top = 0, right = 0, bottom = 0;
        DGGetItemRect(d, FallItem, &left, &top, &right, &bottom);
        // Changing to ratio finds the left edge at 124, not 174, and moves it by 50 while the
        // width shrinks by 50, so the right edge stays. The next Refresh finds 174 and does
        // nothing; leaving ratio reverses the step. The two stored edges must differ by Shift and
        // match the resource, or each Refresh would move the field again.
        if (!ratio && left != fallFieldXPlain) DGMoveGrowItem(d, FallItem, -Shift, 0, Shift, 0);
        if (ratio && left != fallFieldXRatio) DGMoveGrowItem(d, FallItem, Shift, 0, -Shift, 0);
    }
    // Also clears the member, not just the box, so the command cannot find a ridge line requested
    // that the path does not permit.
    if (!ridgeLineAllowed) {
        DGSetItemEnable(d, RidgeLineItem, false);
        createRidgeLine = false;
        DGSetItemValLong(d, RidgeLineItem, 0);
    }
}

void SlopeAlongPalette::SetInputField()
{
    if (GetDialogType() != DialogTypeClosed) FallIntoFields(dialogId, RiseItem, FallItem, fallPercent, ratioRise);
}

void SlopeAlongPalette::SetActFall()
{
    if (GetDialogType() != DialogTypeClosed) FallFromFields(dialogId, RiseItem, FallItem, fallPercent, ratioRise);
}

VolumetricsPalette::VolumetricsPalette() : InputPalette(ResourceId, "{8EF6001D-41A6-4F60-AA7B-FC547373A747}") {}

short VolumetricsPalette::DialogHandler(short message, short dialId, short item, long long /*messageData*/)
{
    switch (message) {
        case DG_MSG_INIT:
            PlaceOnOpening(dialId, positionX, positionY);
            Refresh();
            return 0;
        case DG_MSG_CLOSE:
            // Closing the palette ends the command's running input.
            ACAPI_Interface(APIIo_CancelInputID);
            return 0;
        case DG_MSG_CLICK:
            if (item == HelpItem && addOn != nullptr) addOn->OpenTervalonTutorials();
            // A click on the help item ends here with 0, so the palette stays open and the
            // command's input goes on; only the close box gets further.
            if (item != DG_CLOSEBOX) return 0;
            DialogStateChanged(dialId, false, false);
            return 2;
        default:
            return 0;
    }
}

void VolumetricsPalette::Refresh()
{
    if (GetDialogType() == DialogTypeClosed) return;
    // Relies on the prompt, help and hint items having consecutive numbers, 1 to 3; an item added
    // outside that range needs its own call.
    for (short item = PromptItem; item <= HintItem; ++item) DGSetItemEnable(dialogId, item, true);
}

void VolumetricsPalette::UpdateLabel(int index)
{
    // The text is not kept while closed, and Refresh writes no prompt, so the command has to call
    // this after opening.
    if (GetDialogType() == DialogTypeClosed) return;
    GS::UniString text;
    ACAPI_Resource_GetLocStr(&text, Tervalon::AlertStringList, static_cast<short>(index), ACAPI_GetOwnResModule());
    DGSetItemText(dialogId, PromptItem, text);
}
