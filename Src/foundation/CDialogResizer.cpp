/*
 * Gives each registered item its share of a dialog's growth and moves it there through the host.
 * SetDialogId has to come first, because registering an item uses the recorded designed size to
 * derive the dialog's minimum. AdjustItems then works out each target from the stored start
 * geometry and sends the host the difference to where the item stands now. The two lists are
 * linked by dialog id: one holds geometry and factors, the other the minimums that limit how far a
 * shrink is followed.
 */
#include "foundation/CDialogResizer.hpp"

#include <algorithm>
#include <cmath>

namespace {

// A computed amount, truncated toward zero and kept in the 16-bit range of item coordinates.
short Trunc16(double v)
{
    const double t = std::trunc(v);
    // The negated test also catches NaN, for which the comparison is false, so it ends at -32768
    // instead of reaching a cast that is undefined for it.
    if (!(t >= -32768.0)) return -32768;
    if (t > 32767.0) return 32767;
    return static_cast<short>(t);
}

// The dialog size at which an item growing by factor g would shrink to the minimum item size.
short MinimumFor(short orig, short itemSize, double g)
{
    if (g == 0.0) return 0;
    // A 100 wide item with factor 0.5 in a 400 wide dialog can lose 82 before it reaches 18, which
    // takes a loss of 164 in the dialog, so the minimum is 236. An item already at 18 or less
    // gives a shrink of 0 and pins the minimum to the designed size.
    const double shrink = itemSize - std::min<short>(itemSize, CDialogResizer::MinItemSize);
    return Trunc16(orig - shrink / g);
}

}  // namespace

CDialogResizer::CDialogResizer() = default;

CDialogResizer::~CDialogResizer()
{
    items.Clear();
    dialogs.Clear();
}

void CDialogResizer::Initialize() { items.Clear(); }

void CDialogResizer::SetDialogId(short dialogId, bool track)
{
    resizerDialogId = dialogId;
    trackSize = track;
    if (track) {
        DGGetDialogClientSize(dialogId, DG_RESOURCE_SIZE, &origWidth, &origHeight);
    } else {
        origWidth = 0;
        origHeight = 0;
    }
}

// The rectangle the item has at this moment becomes its base for later adjustments, so register it
// before anything has moved it.
void CDialogResizer::AddAdjustableItem(short dialogId, short item, double hMove, double vMove, double hGrow,
                                       double vGrow, bool noMove)
{
    short l = 0, t = 0, r = 0, b = 0;
    DGGetItemRect(dialogId, item, &l, &t, &r, &b);
    TItemAdjustSpec spec;
    spec.dialogId = dialogId;
    spec.item = item;
    spec.initLeft = spec.left = l;
    spec.initTop = spec.top = t;
    spec.initWidth = spec.width = static_cast<short>(r - l);
    spec.initHeight = spec.height = static_cast<short>(b - t);
    spec.hMove = hMove;
    spec.vMove = vMove;
    spec.hGrow = hGrow;
    spec.vGrow = vGrow;
    spec.noMove = noMove;
    if (!items.Append(spec)) return;

    const short minW = MinimumFor(origWidth, spec.initWidth, hGrow);
    const short minH = MinimumFor(origHeight, spec.initHeight, vGrow);
    int d = GetDialogDataIndex(dialogId);
    if (d < 0) {
        TDialogData data;
        data.dialogId = dialogId;
        if (!dialogs.Append(data)) return;
        d = static_cast<int>(dialogs.GetSize()) - 1;
    }
    TDialogData& data = dialogs[static_cast<GS::UIndex>(d)];
    // The most demanding item sets the dialog's minimum. Both fields start at 0, so a negative
    // result leaves them unchanged.
    data.minWidth = std::max(data.minWidth, minW);
    data.minHeight = std::max(data.minHeight, minH);
}

void CDialogResizer::AddMoveableItem(short item, bool horizontal, bool vertical)
{
    AddAdjustableItem(resizerDialogId, item, horizontal ? 1.0 : 0.0, vertical ? 1.0 : 0.0, 0.0, 0.0, false);
}

void CDialogResizer::AddASizeableItem(short item, bool horizontal, bool vertical)
{
    AddAdjustableItem(resizerDialogId, item, 0.0, 0.0, horizontal ? 1.0 : 0.0, vertical ? 1.0 : 0.0, false);
}

void CDialogResizer::GetGrow(short* dx, short* dy) const
{
    short gx = 0, gy = 0;
    if (trackSize) {
        short w = 0, h = 0;
        DGGetDialogClientSize(resizerDialogId, DG_CURRENT_SIZE, &w, &h);
        gx = static_cast<short>(w - origWidth);
        gy = static_cast<short>(h - origHeight);
    }
    if (dx) *dx = gx;
    if (dy) *dy = gy;
}

void CDialogResizer::AdjustItems(bool inBatch, short* dx, short* dy)
{
    short growX = 0, growY = 0;
    if (dx != nullptr && dy != nullptr) {
        growX = *dx;
        growY = *dy;
    } else {
        GetGrow(&growX, &growY);
    }
    if (!inBatch) DGBeginMoveGrowItems(resizerDialogId);
    for (GS::UIndex i = 0; i < items.GetSize(); ++i) {
        TItemAdjustSpec& spec = items[i];
        double gx = growX;
        double gy = growY;
        const int d = GetDialogDataIndex(spec.dialogId);
        if (d >= 0) {
            const TDialogData& data = dialogs[static_cast<GS::UIndex>(d)];
            // The growth is limited, not the item size, so moving items stop together with
            // stretching ones. With a designed width of 400 and a minimum of 236, a growth of -200
            // counts as -164.
            if (origHeight + gy < data.minHeight) gy = data.minHeight - origHeight;
            if (origWidth + gx < data.minWidth) gx = data.minWidth - origWidth;
        }
        short l = 0, t = 0, r = 0, b = 0;
        DGGetItemRect(spec.dialogId, spec.item, &l, &t, &r, &b);
        // These are differences against the present rectangle. An item first 100 wide with factor
        // 0.5 and a growth of 50 is due to be 125 wide; if it is 110 now, w is 15.
        const short w = Trunc16(gx * spec.hGrow + spec.initWidth - r + l);
        const short v = Trunc16(gy * spec.vGrow + spec.initHeight - b + t);
        const short a = Trunc16(spec.hMove * gx + spec.initLeft - l);
        const short c = Trunc16(spec.vMove * gy + spec.initTop - t);
        const int newWidth = r - l + w;
        const int newHeight = b - t + v;
        // A skipped item keeps its place in the dialog and the geometry stored in an earlier
        // round.
        if (keepVisible && (newWidth <= 1 || newHeight <= 1)) continue;
        spec.left = static_cast<short>(l + a);
        spec.top = static_cast<short>(t + c);
        spec.width = static_cast<short>(newWidth);
        spec.height = static_cast<short>(newHeight);
        if (!spec.noMove) DGMoveGrowItem(spec.dialogId, spec.item, a, c, w, v);
    }
    if (!inBatch) DGEndMoveGrowItems(resizerDialogId);
}

int CDialogResizer::GetDialogDataIndex(short dialogId) const
{
    for (GS::UIndex i = 0; i < dialogs.GetSize(); ++i)
        if (dialogs[i].dialogId == dialogId) return static_cast<int>(i);
    return -1;
}

int CDialogResizer::GetItemIndex(short dialogId, short item) const
{
    for (GS::UIndex i = 0; i < items.GetSize(); ++i)
        if (items[i].dialogId == dialogId && items[i].item == item) return static_cast<int>(i);
    return -1;
}

// Reports what was stored at registration or by AdjustItems without asking the host, so for a
// noMove item this is the place it would have been given.
void CDialogResizer::GetItemGeometry(short dialogId, short item, short* left, short* top, short* width,
                                     short* height) const
{
    const int i = GetItemIndex(dialogId, item);
    if (i < 0) return;
    const TItemAdjustSpec& spec = items[static_cast<GS::UIndex>(i)];
    if (left) *left = spec.left;
    if (top) *top = spec.top;
    if (width) *width = spec.width;
    if (height) *height = spec.height;
}

void CDialogResizer::GetItemOrigGeometry(short item, short* left, short* top, short* width, short* height) const
{
    for (GS::UIndex i = 0; i < items.GetSize(); ++i) {
        const TItemAdjustSpec& spec = items[i];
        if (spec.item != item) continue;
        if (left) *left = spec.initLeft;
        if (top) *top = spec.initTop;
        if (width) *width = spec.initWidth;
        if (height) *height = spec.initHeight;
        return;
    }
}
