#include "ui/InputPalettes.hpp"

#include "core/Tervalon.hpp"

void InputPalette::PlaceOnOpening(short dialId, short x, short y)
{
    short left = 0, top = 0;
    DGGetDialogClientPosition(dialId, &left, &top);
    if (left == 0 || top == 0) DGSetDialogClientPosition(dialId, x, y);
}

// ---- LevelPalette --------------------------------------------------------------------------------------

LevelPalette::LevelPalette() : InputPalette(ResourceId, "{76300FB1-C9DA-435B-9DA5-5025FD2B9868}") {}

short LevelPalette::DialogHandler(short message, short dialId, short item, long long /*messageData*/)
{
    switch (message) {
        case DG_MSG_INIT:
            PlaceOnOpening(dialId, positionX, positionY);
            DGSetItemValLong(dialId, AutoHeightItem, autoHeight ? 1 : 0);
            DGSetItemValLong(dialId, KeepFocusItem, keepFocus ? 1 : 0);
            Refresh();
            return 0;
        case DG_MSG_CHANGE:
            if (item == HeightItem) height = DGGetItemValDouble(dialId, HeightItem);
            if (item == AutoHeightItem) {
                autoHeight = DGGetItemValLong(dialId, AutoHeightItem) != 0;
                Refresh();
            }
            if (item == KeepFocusItem) keepFocus = DGGetItemValLong(dialId, KeepFocusItem) != 0;
            return 0;
        case DG_MSG_CLICK:
            return item == DG_CLOSEBOX ? 2 : 0;
        case DG_MSG_CLOSE:
            // Closing the height palette ends the running point input.
            ACAPI_Interface(APIIo_CancelInputID);
            return 0;
        default:
            return 0;
    }
}

void LevelPalette::Refresh()
{
    if (GetDialogType() == DialogTypeClosed) return;
    DGSetItemEnable(dialogId, HeightItem, !autoHeight);
    DGSetItemValDouble(dialogId, HeightItem, height);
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
            RefreshLayout();
            SetInputField();
            return 0;
        case DG_MSG_CHANGE:
            if (item == RiseItem || item == FallItem) SetActFall();
            return 0;
        case DG_MSG_CLICK:
            return item == DG_CLOSEBOX ? 2 : 0;
        default:
            return 0;
    }
}

namespace {

Int32 FallInputMode() { return addOn != nullptr ? addOn->slopeInputMode : SlopePercent; }

// The fall (percent) shown in the input mode's unit: percent, per mille, or the run n of rise : n.
void FallIntoFields(short dialId, short riseItem, short fallItem, double fallPercent, int ratioRise)
{
    switch (FallInputMode()) {
        case SlopePercent: DGSetItemValDouble(dialId, fallItem, fallPercent); break;
        case SlopePerMille: DGSetItemValDouble(dialId, fallItem, fallPercent * 10.0); break;
        case SlopeRatio:
            DGSetItemValLong(dialId, riseItem, ratioRise);
            DGSetItemValDouble(dialId, fallItem, ratioRise * 100.0 / fallPercent);
            break;
        default: break;
    }
}

// The fall (percent) read from the fields in the input mode's unit; a ratio also gives its rise.
void FallFromFields(short dialId, short riseItem, short fallItem, double& fallPercent, int& ratioRise)
{
    switch (FallInputMode()) {
        case SlopePercent: fallPercent = DGGetItemValDouble(dialId, fallItem); break;
        case SlopePerMille: fallPercent = DGGetItemValDouble(dialId, fallItem) / 10.0; break;
        case SlopeRatio:
            ratioRise = DGGetItemValLong(dialId, riseItem);
            fallPercent = static_cast<double>(ratioRise) / DGGetItemValDouble(dialId, fallItem) * 100.0;
            break;
        default: break;
    }
}

}  // namespace

void FallPalette::RefreshLayout()
{
    if (GetDialogType() == DialogTypeClosed) return;
    const Int32 mode = FallInputMode();
    if (mode != SlopePercent && mode != SlopePerMille && mode != SlopeRatio) return;
    const bool ratio = mode == SlopeRatio;
    DGSetItemVisible(dialogId, RiseItem, ratio);
    DGSetItemVisible(dialogId, RiseLabelItem, ratio);
    switch (mode) {
        case SlopePercent:
            DGSetItemText(dialogId, CaptionItem, "Fall percentage");
            DGSetItemText(dialogId, UnitItem, "%");
            break;
        case SlopePerMille:
            DGSetItemText(dialogId, CaptionItem, "Fall permille");
            DGSetItemText(dialogId, UnitItem, RSGetIndString(32572, 1, ACAPI_GetOwnResModule()));
            break;
        default:
            DGSetItemText(dialogId, CaptionItem, "Fall ratio");
            DGSetItemText(dialogId, UnitItem, GS::UniString());
            break;
    }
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
            PlaceOnOpening(dialId, positionX, positionY);
            DGSetItemValLong(dialId, KeepFocusItem, keepFocus ? 1 : 0);
            Refresh();
            return 0;
        case DG_MSG_CHANGE:
            if (item == HeightItem) height = DGGetItemValDouble(dialId, HeightItem);
            if (item == KeepFocusItem) {
                keepFocus = DGGetItemValLong(dialId, KeepFocusItem) != 0;
                SetFocusOnHeightInput();
            }
            return 0;
        case DG_MSG_CLICK:
            if (item == CheckmarkItem) {
                accepted = true;
                ACAPI_Interface(APIIo_CancelInputID);
                return 0;
            }
            return item == DG_CLOSEBOX ? 2 : 0;
        default:
            return 0;
    }
}

void ContourPalette::Refresh()
{
    if (GetDialogType() == DialogTypeClosed) return;
    DGSetItemValDouble(dialogId, HeightItem, height);
    short w = 0, h = 0;
    DGGetDialogClientSize(dialogId, DG_CURRENT_SIZE, &w, &h);
    short width = w;
    if (contourMode || narrowMode) {
        short left = 0, top = 0, right = 0, bottom = 0;
        DGGetItemRect(dialogId, CheckmarkItem, &left, &top, &right, &bottom);
        width = left;
    } else {
        short rw = 0, rh = 0;
        DGGetDialogClientSize(dialogId, DG_RESOURCE_SIZE, &rw, &rh);
        if (rw > 0) width = rw;
    }
    if (width > 0 && width != w) DGSetDialogClientSize(dialogId, width, h, 1, true);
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
                ACAPI_Interface(APIIo_CancelInputID);
                return 0;
            }
            return item == DG_CLOSEBOX ? 2 : 0;
        case DG_MSG_CHANGE:
            switch (item) {
                case StartHeightItem: startHeight = DGGetItemValDouble(dialId, StartHeightItem); break;
                case RiseItem:
                case FallItem: SetActFall(); break;
                case SpacingItem: spacing = DGGetItemValDouble(dialId, SpacingItem); break;
                case RidgeLineItem:
                    createRidgeLine = !createRidgeLine;
                    Refresh();
                    break;
                case AutomaticItem:
                case ByClicksItem:
                    automatic = item == AutomaticItem;
                    Refresh();
                    break;
                default: break;
            }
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
    for (short item : {StartLabelItem, StartHeightItem, FallLabelItem, FallItem, SpacingLabelItem, SpacingItem, RidgeLineItem,
                       FinishItem, AutomaticItem, ByClicksItem})
        DGSetItemVisible(d, item, true);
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
    if (mode == SlopePercent || mode == SlopePerMille || mode == SlopeRatio) {
        const bool ratio = mode == SlopeRatio;
        DGSetItemVisible(d, RiseItem, ratio);
        DGSetItemVisible(d, RiseLabelItem, ratio);
        if (mode == SlopePercent) DGSetItemText(d, UnitItem, "%");
        if (mode == SlopePerMille) DGSetItemText(d, UnitItem, RSGetIndString(32572, 1, ACAPI_GetOwnResModule()));
        if (ratio) DGSetItemText(d, UnitItem, GS::UniString());
        // The fall field makes room for the rise in ratio input, once per change of mode.
        constexpr short Shift = 50;
        short left = 0, top = 0, right = 0, bottom = 0;
        DGGetItemRect(d, FallItem, &left, &top, &right, &bottom);
        if (!ratio && left != fallFieldXPlain) DGMoveGrowItem(d, FallItem, -Shift, 0, Shift, 0);
        if (ratio && left != fallFieldXRatio) DGMoveGrowItem(d, FallItem, Shift, 0, -Shift, 0);
    }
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
    for (short item = PromptItem; item <= LastItem; ++item) DGSetItemEnable(dialogId, item, true);
}

void VolumetricsPalette::UpdateLabel(int index)
{
    if (GetDialogType() == DialogTypeClosed) return;
    GS::UniString text;
    ACAPI_Resource_GetLocStr(&text, Tervalon::AlertStringList, static_cast<short>(index), ACAPI_GetOwnResModule());
    DGSetItemText(dialogId, PromptItem, text);
}
