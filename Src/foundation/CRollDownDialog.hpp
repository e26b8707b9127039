// CRollDownDialog: a dockable palette made of stacked pages. Each page is a host tab page (its own
// dialog resource) shown in a one-tab tab control; a collapsible page has a roll-down header above
// it that opens and closes it. The palette builds the header and tab-control items at run time from
// the page list the derived class supplies (InitTabPages), flows each page's items into rows that
// fit the palette's width, stacks the pages from the top, anchors bottom pages at the bottom edge,
// sets the palette's minimum height to its content and keeps which pages are open across sessions.
//
// Messages: the palette's own messages and those of its pages arrive through the one callback of
// the palette. They are routed by dialog id first: only the palette's own initialisation builds the
// pages; every message of a page (its initialisation included) goes to TabPageHandler.
//
// Saved record (SaveData/LoadData), version 101: int16 101, bool wasOpen, bool docked, int16 x, y,
// height, width, int16 extraHeight, int32 n, then n times int16 pageResId and bool open. Versions 1
// (the plain palette record), 100 (no extraHeight) and 101 are read.
#pragma once

#include "foundation/CDialogBase.hpp"
#include "foundation/TypVektor.hpp"

enum RollPageType : Int32 {
    RollPageFixed = 0,        // always shown, stacked first, no header
    RollPageCollapsible = 1,  // a header above the page; the page shows when open
    RollPageBottom = 2        // anchored at the bottom of the palette, no header
};

class RollPageData {
public:
    // An item of the page that moves with its group or is hidden.
    struct ItemInGroup {
        short item = 0;
        short group = 0;  // 0: no group
        bool removed = false;
        bool operator==(const ItemInGroup& o) const
        {
            return item == o.item && group == o.group && removed == o.removed;
        }
    };
    // An item of the page that stretches horizontally.
    struct ItemHSizes {
        short item = 0;
        short reserved = 0;
        double minWidth = 0.0;
        double maxWidth = 0.0;
        bool operator==(const ItemHSizes& o) const
        {
            return item == o.item && reserved == o.reserved && minWidth == o.minWidth && maxWidth == o.maxWidth;
        }
    };

    RollPageData() = default;
    RollPageData(const RollPageData&) = default;
    RollPageData& operator=(const RollPageData&) = default;

    GS::UniString title;
    short pageResId = 0;
    short tabPageId = 0;  // live id of the tab page while the palette is open
    RollPageType pageType = RollPageCollapsible;
    short headerItem = 0;
    short tabItem = 0;
    bool customLayout = false;  // the derived class lays the page out (GrowTab)
    bool open = false;
    TypVektor<ItemInGroup> groups;
    TypVektor<ItemHSizes> itemSizes;
};

class CRollDownDialog : public CDialogBase {
public:
    static constexpr short RecordVersion = 101;
    // Item kinds built at run time.
    static constexpr short HeaderItemType = DG_ITM_USERCONTROL;
    static constexpr Int32 HeaderItemData = DG_UC_ROLLDOWN;
    static constexpr short HeaderStyle = 129;
    static constexpr short HeaderFont = 16;
    // Removed items are parked here, outside every page.
    static constexpr short ParkPosition = 10000;
    // Measured bottoms at or beyond this distance below the tab control do not count.
    static constexpr short IgnoredMeasure = 900;

    CRollDownDialog();
    ~CRollDownDialog() override = default;

    // ---- set-up ----------------------------------------------------------------------------------
    void SetRowGap(short gap) { rowGap = static_cast<UInt16>(gap); }
    void SetLeftGap(short gap) { leftGap = static_cast<UInt16>(gap); }
    void SetElemGap(short gap) { elemGap = static_cast<UInt16>(gap); }
    short GetRowGap() const { return static_cast<short>(rowGap); }
    short GetLeftGap() const { return static_cast<short>(leftGap); }
    short GetElemGap() const { return static_cast<short>(elemGap); }
    short GetExtraHeight() const { return extraHeight; }
    void SetSize(short w, short h)
    {
        sizeWidth = w;
        sizeHeight = h;
    }
    void SetPosition(short left, short top)
    {
        posLeft = left;
        posTop = top;
    }

    // Appends a page (closed, no live ids).
    void AddRollPage(short pageResId, const GS::UniString& title, RollPageType type, bool customLayout);
    // Append to the page with that resource id; nothing when there is none.
    void AddRollPageItemToGroup(short pageResId, short item, short group, bool removed);
    void AddRollPageItemSizes(short pageResId, short item, double minWidth, double maxWidth);

    const TypVektor<RollPageData>& GetPages() const { return pages; }

    // ---- queries ---------------------------------------------------------------------------------
    // By live tab page id.
    int GetTabPageIndex(short tabPageId) const;
    short GetGroupID(short tabPageId, short item) const;
    bool IsItemRemoved(short tabPageId, short item) const;
    int GetHSizeIndex(short tabPageId, short item) const;
    // By resource id: the live tab page id, 0 when closed or unknown.
    short GetTabID(short pageResId) const;
    // Index of the page with that resource id, -1 when none.
    int GetPageIndexByResId(short pageResId) const;
    // Whether the page of that resource id is rolled open (false when unknown).
    bool IsPageOpen(short pageResId) const;

    // The item's rectangle; with useWidth and a size entry, right = left + maxWidth.
    void GetItemRect(short tabPageId, short item, short* left, short* top, short* right, short* bottom,
                     bool useWidth) const;
    // The item's rectangle (with useWidth) united with those of the other listed items of its group
    // that are not removed.
    void GetGroupRect(short tabPageId, short item, short* left, short* top, short* right, short* bottom) const;

    // ---- layout ----------------------------------------------------------------------------------
    void Initialize();
    void LayoutPalette(bool fromResize);
    void LayoutTabPages();
    // Flows the page's items into rows; the height used (-rowGap for a page without items).
    short RearrangeElements(short tabPageId, short tabItem, short width, bool measureOnly);
    void RedrawAfterItem(short item);

    // ---- handlers and persistence ------------------------------------------------------------------
    short DialogHandler(short message, short dialogId, short item, long long messageData) override;
    bool SaveData(CDataRecorder& stream) override;
    bool LoadData(CDataRecorder& stream) override;

    // Handles the messages of the pages' items (page 0: the palette closes).
    virtual short TabPageHandler(short message, short pageResId, short tabPageId, short item,
                                 long long messageData) = 0;
    // Called once the palette's items exist.
    virtual void Init() = 0;
    // Fills the page list with AddRollPage; nothing by default.
    virtual void InitTabPages() {}
    // Lays out a page whose customLayout is set.
    virtual void GrowTab(short pageResId, short tabPageId) = 0;

protected:
    // Content height of a page: the lowest item bottom (buttons plus rowGap) below the tab control's
    // top, bottoms 900 or more below it ignored.
    short MeasurePage(const RollPageData& page) const;
    // The palette's client width, 10 when it cannot be read.
    short ClientWidth() const;
    bool IsDocked() const;

    short sizeHeight = 0;
    short sizeWidth = 0;
    short posLeft = 0;
    short posTop = 0;
    UInt16 rowGap = 2;
    UInt16 leftGap = 8;
    UInt16 elemGap = 2;
    short extraHeight = 0;
    TypVektor<RollPageData> pages;

private:
    // Index of the page whose tab page is being created (its initialisation arrives before the host
    // returns the page's id), -1 otherwise.
    int creatingPage = -1;
};
