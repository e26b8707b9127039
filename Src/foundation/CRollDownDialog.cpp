/*
 * Runs a palette of stacked pages, some of which roll open and shut under a header, each page
 * living in its own one-tab control. Pages are registered by resource id; the init message makes
 * Initialize sort them, create their controls and call LayoutPalette. That method arranges the
 * items inside the pages, measures and stacks the pages, and fits the palette to the result. A
 * header change or a resize runs it again. DialogHandler tells palette messages from page messages
 * by dialog id, and SaveData and LoadData carry the open flags and the extra height.
 */
#include "foundation/CRollDownDialog.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Layout sums are done in long and narrowed here, so an oversized value stops at the limit of
// short instead of wrapping to the other sign.
short ClampShort(long v)
{
    return static_cast<short>(std::clamp<long>(v, -32768, 32767));
}

}  // namespace

CRollDownDialog::CRollDownDialog() = default;

// ---- page list -------------------------------------------------------------------------------------

void CRollDownDialog::AddRollPage(short pageResId, const GS::UniString& title, RollPageType type, bool customLayout)
{
    // A page only joins the list here; its header and tab control are created in Initialize, so
    // pages have to be added before the init message.
    RollPageData page;
    page.title = title;
    page.pageResId = pageResId;
    page.pageType = type;
    page.customLayout = customLayout;
    pages.Append(page);
}

int CRollDownDialog::GetPageIndexByResId(short pageResId) const
{
    for (GS::UIndex i = 0; i < pages.GetSize(); ++i)
        if (pages[i].pageResId == pageResId) return static_cast<int>(i);
    return -1;
}

bool CRollDownDialog::IsPageOpen(short pageResId) const
{
    const int i = GetPageIndexByResId(pageResId);
    return i >= 0 && pages[static_cast<GS::UIndex>(i)].open;
}

// Entries are filed by resource id, because the tab page id used by the later lookups does not
// exist until the page is created. An entry for a page that has not been added is dropped.
void CRollDownDialog::AddRollPageItemToGroup(short pageResId, short item, short group, bool removed)
{
    const int i = GetPageIndexByResId(pageResId);
    if (i < 0) return;
    RollPageData::ItemInGroup entry;
    entry.item = item;
    entry.group = group;
    entry.removed = removed;
    pages[static_cast<GS::UIndex>(i)].groups.Append(entry);
}

void CRollDownDialog::AddRollPageItemSizes(short pageResId, short item, double minWidth, double maxWidth)
{
    const int i = GetPageIndexByResId(pageResId);
    if (i < 0) return;
    RollPageData::ItemHSizes entry;
    entry.item = item;
    entry.minWidth = minWidth;
    entry.maxWidth = maxWidth;
    pages[static_cast<GS::UIndex>(i)].itemSizes.Append(entry);
}

// ---- queries ---------------------------------------------------------------------------------------

int CRollDownDialog::GetTabPageIndex(short tabPageId) const
{
    // Pages that have not been created, or were closed, hold 0, so 0 must not match one of them.
    if (tabPageId == 0) return -1;
    for (GS::UIndex i = 0; i < pages.GetSize(); ++i)
        if (pages[i].tabPageId == tabPageId) return static_cast<int>(i);
    return -1;
}

// If an item was added more than once its first entry counts, and 0 means that the item stands
// alone.
short CRollDownDialog::GetGroupID(short tabPageId, short item) const
{
    const int p = GetTabPageIndex(tabPageId);
    if (p < 0) return 0;
    const RollPageData& page = pages[static_cast<GS::UIndex>(p)];
    for (GS::UIndex i = 0; i < page.groups.GetSize(); ++i)
        if (page.groups[i].item == item) return page.groups[i].group;
    return 0;
}

bool CRollDownDialog::IsItemRemoved(short tabPageId, short item) const
{
    const int p = GetTabPageIndex(tabPageId);
    if (p < 0) return false;
    const RollPageData& page = pages[static_cast<GS::UIndex>(p)];
    for (GS::UIndex i = 0; i < page.groups.GetSize(); ++i)
        if (page.groups[i].item == item) return page.groups[i].removed;
    return false;
}

int CRollDownDialog::GetHSizeIndex(short tabPageId, short item) const
{
    const int p = GetTabPageIndex(tabPageId);
    if (p < 0) return -1;
    const RollPageData& page = pages[static_cast<GS::UIndex>(p)];
    for (GS::UIndex i = 0; i < page.itemSizes.GetSize(); ++i)
        if (page.itemSizes[i].item == item) return static_cast<int>(i);
    return -1;
}

short CRollDownDialog::GetTabID(short pageResId) const
{
    const int i = GetPageIndexByResId(pageResId);
    return i < 0 ? 0 : pages[static_cast<GS::UIndex>(i)].tabPageId;
}

// With useWidth the right edge is the left edge plus the item's registered maximum, so that the
// row layout reserves room for the widest the item may become: left 20 and a maxWidth of 150 give
// right 170 even while the item is 90 wide.
void CRollDownDialog::GetItemRect(short tabPageId, short item, short* left, short* top, short* right, short* bottom,
                                  bool useWidth) const
{
    short l = 0, t = 0, r = 0, b = 0;
    DGGetItemRect(tabPageId, item, &l, &t, &r, &b);
    if (useWidth) {
        const int s = GetHSizeIndex(tabPageId, item);
        if (s >= 0) {
            const RollPageData& page = pages[static_cast<GS::UIndex>(GetTabPageIndex(tabPageId))];
            r = ClampShort(l + static_cast<long>(page.itemSizes[static_cast<GS::UIndex>(s)].maxWidth));
        }
    }
    if (left) *left = l;
    if (top) *top = t;
    if (right) *right = r;
    if (bottom) *bottom = b;
}

// The bounding box covers the item and the members of its group wherever they are on the page,
// leaving out removed members because a parked one would stretch it. RearrangeElements moves only
// consecutive item numbers as one block, so box and block agree when a group is numbered without
// gaps.
void CRollDownDialog::GetGroupRect(short tabPageId, short item, short* left, short* top, short* right,
                                   short* bottom) const
{
    short l = 0, t = 0, r = 0, b = 0;
    GetItemRect(tabPageId, item, &l, &t, &r, &b, true);
    const short group = GetGroupID(tabPageId, item);
    const int p = GetTabPageIndex(tabPageId);
    if (group != 0 && p >= 0) {
        const RollPageData& page = pages[static_cast<GS::UIndex>(p)];
        for (GS::UIndex i = 0; i < page.groups.GetSize(); ++i) {
            const RollPageData::ItemInGroup& g = page.groups[i];
            if (g.group != group || g.item == item || g.removed) continue;
            short gl = 0, gt = 0, gr = 0, gb = 0;
            GetItemRect(tabPageId, g.item, &gl, &gt, &gr, &gb, true);
            l = std::min(l, gl);
            t = std::min(t, gt);
            r = std::max(r, gr);
            b = std::max(b, gb);
        }
    }
    if (left) *left = l;
    if (top) *top = t;
    if (right) *right = r;
    if (bottom) *bottom = b;
}

// ---- layout ----------------------------------------------------------------------------------------

short CRollDownDialog::ClientWidth() const
{
    short w = 0, h = 0;
    DGGetDialogClientSize(dialogId, DG_CURRENT_SIZE, &w, &h);
    // RearrangeElements takes a width of 0 as a request for the tab control's own width; the
    // fallback keeps the result positive.
    return w > 0 ? w : 10;
}

bool CRollDownDialog::IsDocked() const
{
    return !paletteGuid.IsNull() && DGIsPaletteDocked(paletteGuid);
}

void CRollDownDialog::Initialize()
{
    InitTabPages();

    // Each page is examined once: fixed pages go to the front (several end up in reverse order),
    // bottom pages to the end.
    std::vector<RollPageData> examined;
    for (GS::UIndex i = 0; i < pages.GetSize(); ++i) examined.push_back(pages[i]);
    std::vector<std::size_t> list(examined.size());
    for (std::size_t i = 0; i < list.size(); ++i) list[i] = i;
    // The walk runs over the unchanged copy while the index list is reordered. Pages added as
    // fixed A, bottom B, collapsible C, fixed D end up as D, A, C, B.
    for (std::size_t k = 0; k < examined.size(); ++k) {
        const RollPageType type = examined[k].pageType;
        if (type != RollPageFixed && type != RollPageBottom) continue;
        list.erase(std::find(list.begin(), list.end(), k));
        if (type == RollPageFixed)
            list.insert(list.begin(), k);
        else
            list.push_back(k);
    }
    pages.Clear();
    for (std::size_t k : list) {
        RollPageData page = examined[k];
        // The ids of an earlier creation are void once the items are rebuilt; title, open flag,
        // groups and sizes travel with the copy.
        page.tabPageId = 0;
        page.headerItem = 0;
        page.tabItem = 0;
        pages.Append(page);
    }

    // The pages' items replace everything the palette's resource holds. The grow box stays: the user
    // may make a floating palette taller than its content (extraHeight).
    const short own = dialogId;
    DGRemoveDialogItems(own, 1);

    const GSResModule module = ACAPI_GetOwnResModule();
    for (GS::UIndex i = 0; i < pages.GetSize(); ++i) {
        if (pages[i].pageType == RollPageCollapsible) {
            // The header is appended before its tab control and so comes before it in item order,
            // which RedrawAfterItem relies on to reach what lies below. The 999 coordinates are
            // provisional until LayoutPalette places the item.
            const short header = DGAppendDialogItem(own, HeaderItemType, 0, HeaderItemData, 999, 999, 100, 16);
            DGShowItem(own, header);
            DGSetItemText(own, header, pages[i].title);
            DGSetItemStyle(own, header, HeaderStyle);
            DGSetItemValLong(own, header, pages[i].open ? 1 : 0);
            DGSetItemFont(own, header, HeaderFont);
            pages[i].headerItem = header;
        }
        const short tab = DGAppendDialogItem(own, DG_ITM_TABCONTROL, 1, 0, 999, 999, 100, 22);
        DGTabControlSetClientSize(own, tab, 1000, 1000);
        DGTabControlSetTabCount(own, tab, 1);
        pages[i].tabItem = tab;
        // Set around this one call so that DialogHandler can assign an init message arriving
        // during it to page i. The reset to -1 keeps an unknown id from being taken for this page
        // later.
        creatingPage = static_cast<int>(i);
        const short pageId = DGCreateTabPage(own, tab, 1, module, pages[i].pageResId);
        creatingPage = -1;
        pages[i].tabPageId = pageId;
        DGShowItem(own, tab);
        DGSetTabPageGrowType(pageId, 3);
        DGSetTabPageFixPoint(pageId, 1);
    }

    LayoutPalette(false);
}

void CRollDownDialog::LayoutTabPages()
{
    const short w = ClientWidth();
    for (GS::UIndex i = 0; i < pages.GetSize(); ++i) {
        const RollPageData& page = pages[i];
        if (page.customLayout)
            GrowTab(page.pageResId, page.tabPageId);
        else
            RearrangeElements(page.tabPageId, page.tabItem, w, false);
    }
}

// Flows the page's items from left to right into rows, in item number order, and returns the
// height of the rows without the last gap. With measureOnly the same arithmetic runs but nothing
// is moved, resized or hidden.
short CRollDownDialog::RearrangeElements(short tabPageId, short tabItem, short availWidth, bool measureOnly)
{
    short tl = 0, tt = 0, tr = 0, tb = 0;
    DGGetItemRect(dialogId, tabItem, &tl, &tt, &tr, &tb);
    const long W = availWidth != 0 ? availWidth : tr - tl;
    const long T = tt;
    const short count = DGGetItemCount(tabPageId);
    const long gapRow = rowGap;
    // This equals what the sum at the end gives when there are no rows.
    if (count <= 0) return ClampShort(-gapRow);

    long x = leftGap;
    long rowTop = 0;
    long rowHeight = 0;

    auto park = [&](short item) {
        if (measureOnly) return;
        short l = 0, t = 0, r = 0, b = 0;
        DGGetItemRect(tabPageId, item, &l, &t, &r, &b);
        // The move is relative, so an item that is already parked moves by 0 when the page is laid
        // out again.
        DGMoveGrowItem(tabPageId, item, ClampShort(ParkPosition - l), ClampShort(ParkPosition - t), 0, 0);
        DGHideItem(tabPageId, item);
    };

    short i = 1;
    while (i <= count) {
        if (IsItemRemoved(tabPageId, i)) {
            park(i);
            ++i;
            continue;
        }
        short gl = 0, gt = 0, gr = 0, gb = 0;
        GetGroupRect(tabPageId, i, &gl, &gt, &gr, &gb);
        const long h = gb - gt + gapRow;
        const long w = gr - gl;
        // A block opens a new row when it would pass the right limit or when its height, gap
        // included, differs from the row's by more than 10. In a row of 20, a block of 26 stays
        // and one of 34 starts a new row. As rowHeight begins at 0, a first block higher than 10
        // takes this path too, with rowTop still 0.
        if (x + w > W || std::labs(h - rowHeight) > 10) {
            rowTop += rowHeight;
            x = leftGap;
            rowHeight = h;
        }

        // The item and the items right after it with the same group number move as one block; the
        // block's top is centred in the row.
        const short group = GetGroupID(tabPageId, i);
        const long dx = x - gl;
        // With a row height of 26, a gap of 4 and a block 16 high, 6 units are left over and the
        // block sits 3 lower. T is the top of the tab control, which MeasurePage subtracts again.
        const long top = T + rowTop + gapRow + (rowHeight - gapRow - (gb - gt)) / 2;
        const long dy = top - gt;
        short last = i;
        for (short k = i; k <= count; ++k) {
            // An ungrouped item ends its block at once. A removed member inside a run is parked
            // but does not end the run.
            if (k != i && (group == 0 || GetGroupID(tabPageId, k) != group)) break;
            last = k;
            if (k != i && IsItemRemoved(tabPageId, k)) {
                park(k);
                continue;
            }
            if (!measureOnly) DGMoveGrowItem(tabPageId, k, ClampShort(dx), ClampShort(dy), 0, 0);

            const int s = GetHSizeIndex(tabPageId, k);
            if (s >= 0 && !measureOnly) {
                const RollPageData& page = pages[static_cast<GS::UIndex>(GetTabPageIndex(tabPageId))];
                const RollPageData::ItemHSizes& sz = page.itemSizes[static_cast<GS::UIndex>(s)];
                short l = 0, t = 0, r = 0, b = 0;
                // The rectangle is read again after the move, because the room to the right
                // depends on where the left edge has landed.
                DGGetItemRect(tabPageId, k, &l, &t, &r, &b);
                const long current = r - l;
                // The item fills the row up to elemGap before the limit, but no further than
                // maxWidth. With W 300, elemGap 10 and left 50 the room is 240; a maxWidth of 200
                // lowers the target to 200, so an item now 150 wide grows by 50. The minimum width
                // comes into play only if the present width exceeds W - elemGap.
                double target = static_cast<double>(W - elemGap - l);
                target = std::min(target, sz.maxWidth);
                if (current > W - elemGap) target = std::max(target, sz.minWidth);
                const long grow = static_cast<long>(std::trunc(target)) - current;
                if (grow != 0) DGMoveGrowItem(tabPageId, k, 0, 0, ClampShort(grow), 0);
            }
        }

        x += w + elemGap;
        rowHeight = std::max(rowHeight, h);
        i = static_cast<short>(last + 1);
    }
    return ClampShort(rowTop + rowHeight - gapRow);
}

// The page height is the lowest item bottom relative to the tab control's top, so the items must
// be arranged before this runs. Buttons get an extra rowGap beneath them, and a page without items
// measures 0.
short CRollDownDialog::MeasurePage(const RollPageData& page) const
{
    short tl = 0, tt = 0, tr = 0, tb = 0;
    DGGetItemRect(dialogId, page.tabItem, &tl, &tt, &tr, &tb);
    const short count = DGGetItemCount(page.tabPageId);
    long p = 0;
    for (short i = 1; i <= count; ++i) {
        short l = 0, t = 0, r = 0, b = 0;
        DGGetItemRect(page.tabPageId, i, &l, &t, &r, &b);
        long v = b;
        if (DGGetItemType(page.tabPageId, i) == DG_ITM_BUTTON) v += rowGap;
        v -= tt;
        // Far-off items are left out so that one of them does not dictate the page height.
        if (v >= IgnoredMeasure) continue;
        p = std::max(p, v);
    }
    return ClampShort(p);
}

void CRollDownDialog::LayoutPalette(bool fromResize)
{
    // The order of the steps matters: items are arranged first, since the page heights are read
    // from their positions, and the bottom page is placed last, since it needs the final palette
    // height.
    const short own = dialogId;
    LayoutTabPages();
    short W = 0, H0 = 0;
    DGGetDialogClientSize(own, DG_CURRENT_SIZE, &W, &H0);
    const long gapRow = rowGap;

    // Turns an absolute rectangle into the relative amounts the host call takes, so repeating a
    // layout with the same target moves nothing.
    auto place = [own](short item, long left, long top, long w, long h) {
        short l = 0, t = 0, r = 0, b = 0;
        DGGetItemRect(own, item, &l, &t, &r, &b);
        DGMoveGrowItem(own, item, ClampShort(left - l), ClampShort(top - t), ClampShort(w - (r - l)),
                       ClampShort(h - (b - t)));
    };

    long y = 0;
    long B = 0;
    for (GS::UIndex i = 0; i < pages.GetSize(); ++i) {
        const RollPageData& page = pages[i];
        const long p = MeasurePage(page);
        switch (page.pageType) {
            case RollPageCollapsible: {
                short l = 0, t = 0, r = 0, b = 0;
                DGGetItemRect(own, page.headerItem, &l, &t, &r, &b);
                place(page.headerItem, 0, y, W, b - t);
                y += b - t;
                if (page.open) {
                    DGShowItem(own, page.tabItem);
                    place(page.tabItem, 0, y, W, p);
                    DGSetDialogClientSize(page.tabPageId, W, ClampShort(p));
                    y += p;
                } else {
                    // The page's height is not added to the stack while it is closed. With a
                    // header of 16, a page of 100 and a gap of 4, the open page takes 120 and the
                    // closed one 20.
                    DGHideItem(own, page.tabItem);
                    place(page.tabItem, 0, y, W, gapRow);
                }
                y += gapRow;
                break;
            }
            case RollPageFixed:
                place(page.tabItem, 0, y, W, p);
                DGSetDialogClientSize(page.tabPageId, ClampShort(W - elemGap), ClampShort(p));
                y += p + gapRow;
                break;
            case RollPageBottom:
                // Only the height is noted here; the position depends on the palette height, which
                // is not settled until the stack is complete.
                B = p;
                break;
        }
    }

    // Only a resize changes extraHeight; other layouts reuse it, so opening a page lengthens a
    // floating palette and keeps the spare room. With y 200, B 50 and a gap of 4 the content needs
    // 254, so a height of 300 gives 46, and a height below 254 gives 0.
    if (fromResize) extraHeight = ClampShort(std::max<long>(0, H0 - y - B - gapRow));
    const long C = y + B + gapRow;

    for (GS::UIndex i = 0; i < pages.GetSize(); ++i) {
        const RollPageData& page = pages[i];
        short l = 0, t = 0, r = 0, b = 0;
        DGGetItemRect(own, page.tabItem, &l, &t, &r, &b);
        DGTabControlSetClientSize(own, page.tabItem, ClampShort(r - l), ClampShort(b - t));
        DGSetDialogClientSize(page.tabPageId, ClampShort(r - l), ClampShort(b - t));
        if (page.pageType == RollPageBottom) DGInvalidateItem(own, page.tabItem);
    }

    short minW = 0, minH = 0;
    DGGetDialogClientMinSize(own, &minW, &minH);
    // The minimum height follows the content and so rises and falls as pages open and close. A
    // minimum width that is already set is kept, with 100 used when there is none.
    DGSetDialogClientMinSize(own, minW > 0 ? minW : 100, ClampShort(C));

    const bool isDocked = IsDocked();
    // A docked palette keeps its present height: the bottom page is aligned to it and the resize
    // at the end is skipped. A floating one is given its content plus extraHeight.
    const long H = isDocked ? H0 : C + extraHeight;
    short W2 = 0, H2 = 0;
    DGGetDialogClientSize(own, DG_CURRENT_SIZE, &W2, &H2);
    W = W2;

    for (GS::UIndex i = 0; i < pages.GetSize(); ++i) {
        const RollPageData& page = pages[i];
        if (page.pageType != RollPageBottom) continue;
        const long p = MeasurePage(page);
        // The page's laid-out height p decides where it sits: its bottom on the bottom edge, unless
        // that would put its top above the stacked pages.
        const long top = std::max(H - p, y);
        place(page.tabItem, 0, top, W, p);
        DGSetDialogClientSize(page.tabPageId, ClampShort(W - elemGap), ClampShort(p));
    }

    if (!isDocked) DGSetDialogClientSize(own, W, ClampShort(C + extraHeight));
}

void CRollDownDialog::RedrawAfterItem(short item)
{
    const short count = DGGetItemCount(dialogId);
    // The test i > item ends the loop if the short counter wraps to a negative number, which would
    // otherwise still satisfy i <= count.
    for (short i = static_cast<short>(item + 1); i <= count && i > item; ++i) DGRedrawItem(dialogId, i);
}

// ---- messages ---------------------------------------------------------------------------------------

short CRollDownDialog::DialogHandler(short message, short dialId, short item, long long messageData)
{
    const short own = GetLiveDialogID();
    if (dialId != own) {
        // A page's message. A page's initialisation arrives while the host creates it, before its id
        // is known: it belongs to the page being created.
        int p = GetTabPageIndex(dialId);
        if (p < 0 && message == DG_MSG_INIT && creatingPage >= 0) {
            pages[static_cast<GS::UIndex>(creatingPage)].tabPageId = dialId;
            p = creatingPage;
        }
        if (p < 0) return 0;
        const short pageResId = pages[static_cast<GS::UIndex>(p)].pageResId;
        return TabPageHandler(message, pageResId, dialId, item, messageData);
    }

    switch (message) {
        case DG_MSG_INIT:
            // Initialize runs before Init, so that Init finds the pages created and laid out.
            Initialize();
            Init();
            DialogStateChanged(dialId, true, false);
            return 0;
        case DG_MSG_CLOSE: {
            DialogStateChanged(dialId, false, true);
            // The close is passed on with page and dialog number 0, and its answer becomes the
            // palette's. The tab page ids are zeroed only afterwards, so they can still be looked
            // up during the call; from then on such lookups find no page.
            const short result = TabPageHandler(DG_MSG_CLOSE, 0, 0, item, messageData);
            for (GS::UIndex i = 0; i < pages.GetSize(); ++i) pages[i].tabPageId = 0;
            return result;
        }
        case DG_MSG_CLICK:
            if (item == DG_CLOSEBOX) {
                DialogStateChanged(dialId, false, false);
                return -1;
            }
            // The palette's own items are headers and tab controls; they act on change messages. A
            // non-zero answer would close the palette.
            return 0;
        case DG_MSG_CHANGE:
            for (GS::UIndex i = 0; i < pages.GetSize(); ++i) {
                RollPageData& page = pages[i];
                if (page.pageType != RollPageCollapsible || page.headerItem == 0 || page.headerItem != item) continue;
                // The page takes the opposite of the header's value: 0 stands for closed, so the
                // page opens. The value is then written back, so that header and page agree at the
                // next change.
                page.open = DGGetItemValLong(dialId, item) == 0;
                DGSetItemValLong(dialId, item, page.open ? 1 : 0);
                LayoutPalette(false);
                RedrawAfterItem(item);
                return 0;
            }
            return 0;
        case DG_MSG_RESIZE:
            // Only the low 16 bits of the message data are examined; a resize message with another
            // value there leaves the layout alone.
            if (static_cast<short>(messageData & 0xFFFF) == 1) LayoutPalette(true);
            return 0;
        default:
            return 0;
    }
}

// ---- persistence --------------------------------------------------------------------------------------

bool CRollDownDialog::SaveData(CDataRecorder& stream)
{
    // The order of writing is the record format that LoadData reads back: head, extraHeight, page
    // count, then a resource id and an open flag per page. After a failed write the remaining ones
    // are skipped.
    bool ok = SaveRecordHead(stream, RecordVersion);
    ok = ok && (stream << extraHeight);
    ok = ok && (stream << static_cast<int>(pages.GetSize()));
    for (GS::UIndex i = 0; ok && i < pages.GetSize(); ++i) {
        ok = ok && (stream << pages[i].pageResId);
        ok = ok && (stream << pages[i].open);
    }
    return ok;
}

bool CRollDownDialog::LoadData(CDataRecorder& stream)
{
    RecordHead head;
    if (!LoadRecordHead(stream, head)) return false;
    short extra = extraHeight;
    // Records of version 99 or lower have nothing read after the head, version 100 adds the page
    // flags, and from 101 on extraHeight stands before them. An older record leaves the present
    // extraHeight in force.
    if (head.version > 100 && !(stream >> extra)) return false;
    std::vector<std::pair<short, bool>> flags;
    if (head.version > 99) {
        int n = 0;
        if (!(stream >> n)) return false;
        // Each page takes 3 bytes: a count the data cannot hold is a bad record.
        if (n < 0 || static_cast<UInt64>(n) * 3u > static_cast<UInt64>(stream.GetBytesLeft())) return false;
        // The cap limits only the memory reserved in advance; a longer list still grows entry by
        // entry.
        flags.reserve(static_cast<std::size_t>(std::min(n, 4096)));
        for (int i = 0; i < n; ++i) {
            short resId = 0;
            bool pageOpen = false;
            if (!(stream >> resId) || !(stream >> pageOpen)) return false;
            flags.emplace_back(resId, pageOpen);
        }
    }

    // Members are changed only from here on, so a read that fails above leaves extraHeight and the
    // open flags as they were. Flags are matched by resource id because Initialize may reorder the
    // pages, and an id without a page is ignored. Nothing is laid out here; the tab controls
    // follow the flags at the next LayoutPalette.
    ApplyRecordHead(head);
    extraHeight = extra;
    for (const auto& [resId, pageOpen] : flags)
        for (GS::UIndex i = 0; i < pages.GetSize(); ++i)
            if (pages[i].pageResId == resId) pages[i].open = pageOpen;
    return true;
}
