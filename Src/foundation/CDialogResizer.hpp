// CDialogResizer: moves and stretches the items of a resizable dialog when its client size changes.
// Each registered item follows a share of the dialog's growth: a move factor and a grow factor per
// direction. Every adjustment is computed from the geometry the item had when it was registered and
// the total growth, so repeated resizing never accumulates rounding. Per dialog, the resizer also
// derives a minimum client size below which a stretching item would become smaller than 18 units;
// below it the items are laid out as at the minimum.
//
// Without size tracking the designed size is 0 x 0, so the minimum clamp also turns an explicit
// negative growth into 0.
#pragma once

#include "HostApi.hpp"
#include "foundation/TypVektor.hpp"

class CDialogResizer {
public:
    // One registered item.
    struct TItemAdjustSpec {
        short dialogId = 0;
        short item = 0;
        short initLeft = 0, initTop = 0, initWidth = 0, initHeight = 0;
        short left = 0, top = 0, width = 0, height = 0;
        double hMove = 0.0, vMove = 0.0, hGrow = 0.0, vGrow = 0.0;
        bool noMove = false;  // the geometry is computed but the item is not moved
        bool operator==(const TItemAdjustSpec& o) const { return dialogId == o.dialogId && item == o.item; }
    };
    // The minimum client size of one dialog.
    struct TDialogData {
        short dialogId = 0;
        short minWidth = 0;
        short minHeight = 0;
        bool operator==(const TDialogData& o) const { return dialogId == o.dialogId; }
    };

    // Items that stretch are kept at least this large.
    static constexpr short MinItemSize = 18;

    CDialogResizer();
    ~CDialogResizer();

    // Clears the item list (the per-dialog minimums stay).
    void Initialize();
    // The dialog that AddMoveableItem and AddASizeableItem register for; with trackSize its designed
    // client size is recorded, otherwise 0 x 0.
    void SetDialogId(short dialogId, bool trackSize);
    void SetKeepVisible(bool on) { keepVisible = on; }

    void AddAdjustableItem(short dialogId, short item, double hMove, double vMove, double hGrow, double vGrow,
                           bool noMove);
    void AddMoveableItem(short item, bool horizontal, bool vertical);
    void AddASizeableItem(short item, bool horizontal, bool vertical);

    // The growth since the design: with size tracking the current client size minus the designed one.
    void GetGrow(short* dx, short* dy) const;
    // Applies a growth to every item: *dx, *dy when both are given, else GetGrow. Unless inBatch the
    // moves are bracketed by the host's begin and end of a batch of item moves.
    void AdjustItems(bool inBatch, short* dx = nullptr, short* dy = nullptr);

    int GetDialogDataIndex(short dialogId) const;
    int GetItemIndex(short dialogId, short item) const;
    // Null outputs are skipped; nothing is written when the item is not registered.
    void GetItemGeometry(short dialogId, short item, short* left, short* top, short* width, short* height) const;
    // The initial geometry of the first registered item with that number, in any dialog.
    void GetItemOrigGeometry(short item, short* left, short* top, short* width, short* height) const;

    short GetOrigWidth() const { return origWidth; }
    short GetOrigHeight() const { return origHeight; }
    const TypVektor<TDialogData>& GetDialogs() const { return dialogs; }

private:
    short origWidth = 0;
    short origHeight = 0;
    TypVektor<TItemAdjustSpec> items;
    TypVektor<TDialogData> dialogs;
    short resizerDialogId = 0;
    bool trackSize = false;
    bool keepVisible = true;
};
