// CRollDownDialog: building the pages, routing of the pages' messages, the row flow and the stacking
// of the pages (checked against rectangles worked out by hand), and the saved record.
#include "foundation/CRollDownDialog.hpp"
#include "DialogsFixture.hpp"

using namespace DialogsTest;

namespace {

// These ids lie outside the four pages the fixture's palette starts with, so the tests that need
// such a page register it themselves before opening.
constexpr short LayoutPage = 31021;
constexpr short EmptyPage = 31022;
constexpr short ButtonsPage = 31023;

// Client rectangle in dialog units; all four edges take part in the equality that EXPECT_EQ relies
// on.
struct Rect {
    short l, t, r, b;
    bool operator==(const Rect& o) const { return l == o.l && t == o.t && r == o.r && b == o.b; }
};

// Lets a failed EXPECT_EQ print the four edges instead of a raw byte dump. It must stay in the
// same namespace as Rect, because gtest finds it through argument-dependent lookup.
std::ostream& operator<<(std::ostream& os, const Rect& r)
{
    return os << "(" << r.l << ", " << r.t << ", " << r.r << ", " << r.b << ")";
}

// Reads an item's current rectangle from the host. Callers pass the palette's id for headers and
// tab controls, but a page's own id for the controls inside that page.
Rect RectOf(short dialId, short item)
{
    Rect r{};
    DGGetItemRect(dialId, item, &r.l, &r.t, &r.r, &r.b);
    return r;
}

// Little-endian record bytes.
struct Bytes {
    std::vector<unsigned char> b;
    Bytes& I16(int v)
    {
        // The low byte goes first: 300 is 0x012C and becomes 2C 01.
        b.push_back(static_cast<unsigned char>(v & 0xFF));
        b.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
        return *this;
    }
    Bytes& I32(int v)
    {
        // The cast to unsigned keeps the shifts well defined for negative values; -1 becomes four
        // FF bytes, which the negative page count below depends on.
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<unsigned char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF));
        return *this;
    }
    Bytes& Bool(bool v)
    {
        b.push_back(v ? 1 : 0);
        return *this;
    }
};

}  // namespace

// The palette is a fixture member, so gtest constructs it before SetUp resets the host and
// destroys it after TearDown. A test that needs a window therefore opens it itself with
// MakePaletteDialog.
class RollDown : public DialogsFixture {
protected:
    TestRollDown palette;

    // Gives the window's id while the palette is open; after the close box it falls back to the
    // resource id, so fetch it again after reopening.
    short Live() const { return palette.GetDialogID(); }
    // Returns 0 both for a page that is not registered and for a page without a header, such as a
    // fixed or bottom page.
    short Header(short pageResId) const
    {
        const int i = palette.GetPageIndexByResId(pageResId);
        return i < 0 ? 0 : palette.GetPages()[static_cast<GS::UIndex>(i)].headerItem;
    }
    // Item number of the page's tab control in the palette window. This differs from GetTabID,
    // which gives the dialog id of the page itself.
    short Tab(short pageResId) const
    {
        const int i = palette.GetPageIndexByResId(pageResId);
        return i < 0 ? 0 : palette.GetPages()[static_cast<GS::UIndex>(i)].tabItem;
    }
    // Replaces the default pages with the given ones, in the order listed and without custom
    // layout. Call it before MakePaletteDialog, since the header and tab items are created when
    // the palette opens.
    void UsePages(std::initializer_list<std::pair<short, RollPageType>> list)
    {
        palette.ClearPages();
        for (const auto& [res, type] : list) palette.AddRollPage(res, GS::UniString("P"), type, false);
    }
};

// After each setter the other gaps are read as well, so a setter that wrote to the wrong field
// would show up.
TEST_F(RollDown, GapsAtConstructionAndEachSetterStoresItsOwn)
{
    EXPECT_EQ(palette.GetRowGap(), 2);
    EXPECT_EQ(palette.GetLeftGap(), 8);
    EXPECT_EQ(palette.GetElemGap(), 2);
    EXPECT_EQ(palette.GetExtraHeight(), 0);
    palette.SetLeftGap(4);
    EXPECT_EQ(palette.GetLeftGap(), 4);
    EXPECT_EQ(palette.GetRowGap(), 2);
    EXPECT_EQ(palette.GetElemGap(), 2);
    palette.SetElemGap(0);
    EXPECT_EQ(palette.GetElemGap(), 0);
    EXPECT_EQ(palette.GetLeftGap(), 4);
    palette.SetRowGap(4);
    EXPECT_EQ(palette.GetRowGap(), 4);
    EXPECT_EQ(palette.GetElemGap(), 0);
}

TEST_F(RollDown, OpeningBuildsThePagesOnceAndRoutesTheirInitialisation)
{
    // A result of 0 means success; the ids read below exist only once this call has opened the
    // window.
    ASSERT_EQ(palette.MakePaletteDialog(5), 0);
    const short live = Live();
    EXPECT_EQ(live, HostUI::FindWindow(RollDownRes));
    EXPECT_EQ(palette.initCalls, 1);
    EXPECT_EQ(palette.initTabPagesCalls, 1);
    EXPECT_TRUE(palette.WasOpen());

    // Fixed pages first, bottom pages last.
    const auto& pages = palette.GetPages();
    ASSERT_EQ(pages.GetSize(), 4u);
    EXPECT_EQ(pages[0].pageResId, ToolsPage);
    EXPECT_EQ(pages[1].pageResId, LevelsPage);
    EXPECT_EQ(pages[2].pageResId, LinesPage);
    EXPECT_EQ(pages[3].pageResId, StatusPage);

    // Every page's initialisation reached the page handler with its own ids.
    std::vector<short> inits;
    // The recorder also holds other messages, so the initialisation messages are filtered out
    // first and their order is compared afterwards.
    for (const auto& m : palette.pageMessages) {
        if (m.message != DG_MSG_INIT) continue;
        inits.push_back(m.pageResId);
        // The handler, the palette's lookup and the host must agree on the page's id, as messages
        // from a page are routed by it.
        EXPECT_EQ(m.tabPageId, palette.GetTabID(m.pageResId));
        EXPECT_EQ(m.tabPageId, HostUI::FindWindow(m.pageResId));
    }
    EXPECT_EQ(inits, (std::vector<short>{ToolsPage, LevelsPage, LinesPage, StatusPage}));

    // Items: a header for each collapsible page, a tab control for each page; the resource's own
    // item is gone.
    EXPECT_EQ(Header(ToolsPage), 0);
    EXPECT_EQ(Header(StatusPage), 0);
    const HostUI::ItemState header = Item(live, Header(LevelsPage));
    EXPECT_EQ(header.type, DG_ITM_USERCONTROL);
    EXPECT_EQ(header.text, "Levels");
    // The value of a header mirrors the open state: 0 is collapsed, 1 is open.
    EXPECT_EQ(header.value, 0);
    EXPECT_EQ(header.font, CRollDownDialog::HeaderFont);
    EXPECT_EQ(Item(live, Tab(LevelsPage)).type, DG_ITM_TABCONTROL);
    // Two collapsible pages give two headers and four pages give four tab controls, which makes 6.
    EXPECT_EQ(DGGetItemCount(live), 6);
    for (short i = 1; i <= 6; ++i) EXPECT_NE(Item(live, i).type, DG_ITM_STATICTEXT);
}

// A fixed page is put at the front, so C, added later, precedes A. E is added after the bottom
// page D and still lands before it, which leaves C, A, B, E, D.
TEST_F(RollDown, FixedPagesGoFirstInReverseBottomPagesLast)
{
    palette.ClearPages();
    palette.AddRollPage(LevelsPage, GS::UniString("A"), RollPageFixed, false);
    palette.AddRollPage(LinesPage, GS::UniString("B"), RollPageCollapsible, false);
    palette.AddRollPage(ToolsPage, GS::UniString("C"), RollPageFixed, false);
    palette.AddRollPage(StatusPage, GS::UniString("D"), RollPageBottom, false);
    palette.AddRollPage(LayoutPage, GS::UniString("E"), RollPageCollapsible, false);
    palette.MakePaletteDialog(5);
    std::vector<short> order;
    for (GS::UIndex i = 0; i < palette.GetPages().GetSize(); ++i) order.push_back(palette.GetPages()[i].pageResId);
    EXPECT_EQ(order, (std::vector<short>{ToolsPage, LevelsPage, LinesPage, LayoutPage, StatusPage}));
}

TEST_F(RollDown, PageMessagesReachThePageHandler)
{
    palette.MakePaletteDialog(5);
    const short levels = palette.GetTabID(LevelsPage);
    const short lines = palette.GetTabID(LinesPage);
    // The click goes to the page's own dialog id, not to the palette's; the palette has to map
    // that id back to the page.
    HostUI::Click(levels, 1);
    HostUI::Click(levels, 1);
    HostUI::TypeText(lines, 2, "12.5");
    EXPECT_EQ(palette.placeClicks, 2);
    EXPECT_DOUBLE_EQ(palette.height, 12.5);
    // Handling a page's message must leave the palette's own type and id untouched.
    EXPECT_EQ(palette.GetDialogType(), DialogTypePalette);
    EXPECT_EQ(palette.GetDialogID(), HostUI::FindWindow(RollDownRes));

    // The palette's own items act on change messages; a click on one is answered with 0.
    EXPECT_EQ(palette.DialogHandler(DG_MSG_CLICK, Live(), Header(LinesPage), 0), 0);
    EXPECT_EQ(palette.DialogHandler(DG_MSG_CLICK, Live(), Tab(LinesPage), 0), 0);
    // A message of a dialog that is no page of the palette gets 0 and reaches no page.
    const std::size_t before = palette.pageMessages.size();
    EXPECT_EQ(palette.DialogHandler(DG_MSG_CLICK, 29999, 1, 0), 0);
    EXPECT_EQ(palette.pageMessages.size(), before);
}

TEST_F(RollDown, HeaderChangeTogglesThePage)
{
    palette.MakePaletteDialog(5);
    const short live = Live();
    const short header = Header(LinesPage);
    short minW = 0, collapsedMin = 0, openMin = 0;
    // The minimum height of the collapsed palette is the yardstick for both checks: opening must
    // raise it and collapsing must bring back exactly the same value.
    DGGetDialogClientMinSize(live, &minW, &collapsedMin);

    HostUI::ToggleRollDown(live, header);
    EXPECT_TRUE(palette.IsPageOpen(LinesPage));
    EXPECT_EQ(Item(live, header).value, 1);
    EXPECT_TRUE(Item(live, Tab(LinesPage)).visible);
    DGGetDialogClientMinSize(live, &minW, &openMin);
    EXPECT_GT(openMin, collapsedMin);

    HostUI::Click(live, header);  // a click on a header is its change
    EXPECT_FALSE(palette.IsPageOpen(LinesPage));
    EXPECT_EQ(Item(live, header).value, 0);
    EXPECT_FALSE(Item(live, Tab(LinesPage)).visible);
    // Second reading into openMin, now taken with the page collapsed again.
    DGGetDialogClientMinSize(live, &minW, &openMin);
    EXPECT_EQ(openMin, collapsedMin);
    EXPECT_EQ(palette.GetDialogType(), DialogTypePalette);
}

// Follows two ways of closing: the close box clears the open flag, while Close leaves it set so
// that the saved record still says the palette was open.
TEST_F(RollDown, CloseBoxClosesForGoodAndForgetsThePages)
{
    palette.MakePaletteDialog(5);
    HostUI::Click(Live(), DG_CLOSEBOX);
    EXPECT_EQ(palette.GetDialogType(), DialogTypeClosed);
    EXPECT_FALSE(palette.WasOpen());
    EXPECT_EQ(palette.GetDialogID(), RollDownRes);
    EXPECT_TRUE(HostUI::Windows().empty());
    // The page list survives the close, but its window ids do not; a stale id could match a window
    // opened later.
    for (GS::UIndex i = 0; i < palette.GetPages().GetSize(); ++i) EXPECT_EQ(palette.GetPages()[i].tabPageId, 0);
    bool closeSeen = false;
    // Here the close message is looked for with both page ids 0, which sets it apart from the
    // messages of the pages.
    for (const auto& m : palette.pageMessages)
        if (m.message == DG_MSG_CLOSE && m.pageResId == 0 && m.tabPageId == 0) closeSeen = true;
    EXPECT_TRUE(closeSeen);

    // Reopened: built afresh with the same page order.
    palette.MakePaletteDialog(5);
    // The second opening runs the initialisation again, and the order must not be reversed a
    // second time for the fixed pages.
    EXPECT_EQ(palette.initCalls, 2);
    EXPECT_EQ(palette.GetPages()[0].pageResId, ToolsPage);
    EXPECT_EQ(palette.GetPages()[3].pageResId, StatusPage);
    EXPECT_NE(palette.GetTabID(LevelsPage), 0);

    // Closed by the host: the open flag stays.
    palette.Close();
    EXPECT_TRUE(palette.WasOpen());
}

// Checks one page that holds a case for each flow rule. Together the heights put the limit for
// sharing a row between 10 and 12 units of difference. Item 4 shows that the comparison is with
// the row and not with the neighbour: it is 4 lower than item 3 but 12 lower than the 32-high row,
// and it starts a new one.
TEST_F(RollDown, RowFlowOfAPageWorkedOutByHand)
{
    UsePages({{LayoutPage, RollPageCollapsible}});
    // The last argument marks the item as removed; group 0 means that it belongs to no group.
    palette.AddRollPageItemToGroup(LayoutPage, 7, 0, true);
    // Minimum and maximum width: this item can stretch to the 180 units the row offers, as 300 is
    // above that.
    palette.AddRollPageItemSizes(LayoutPage, 8, 30, 300);
    // Items 9 and 10 share group 1, so they keep the distance of 5 between them instead of taking
    // the element gap of 2.
    palette.AddRollPageItemToGroup(LayoutPage, 9, 1, false);
    palette.AddRollPageItemToGroup(LayoutPage, 10, 1, false);
    // The minimum of 200 is more than the row offers, so the item sticks out past the right edge
    // of the page.
    palette.AddRollPageItemSizes(LayoutPage, 11, 200, 400);
    palette.MakePaletteDialog(5);
    const short page = palette.GetTabID(LayoutPage);
    const short tab = Tab(LayoutPage);
    // The expected tops are all relative to the top of the tab control in the palette.
    const short T = RectOf(Live(), tab).t;

    // Width 190, left gap 8, element gap 2, row gap 2.
    EXPECT_EQ(palette.RearrangeElements(page, tab, 190, false), 174);
    // The casts are needed because T + 2 is an int and braces do not allow narrowing to short. Two
    // positions worked through: item 3 is 24 high in a row of 32 from T + 24, so its top is 24 +
    // (32 - 24) / 2 = 28. Item 5 raises its row's height to 30, so the next row starts at 58 + 30
    // + 2 = 90, although item 5 itself ends at 83.
    const std::vector<Rect> expected{
        {8, short(T + 2), 68, short(T + 22)},      // row 1
        {8, short(T + 24), 48, short(T + 56)},     // 12 taller: a row of its own
        {50, short(T + 28), 100, short(T + 52)},   // 8 lower: joins, centred
        {8, short(T + 58), 68, short(T + 78)},     // 12 lower: new row
        {70, short(T + 53), 110, short(T + 83)},   // 10 taller: joins, centred by integer division
        {8, short(T + 90), 108, short(T + 110)},   // too wide for the row
        {10000, 10000, 10030, 10020},              // removed: parked
        {8, short(T + 112), 188, short(T + 132)},  // stretched to the width less the element gap
        {8, short(T + 134), 38, short(T + 154)},   // a group moves as one block
        {43, short(T + 134), 93, short(T + 154)},
        {8, short(T + 156), 208, short(T + 176)},  // wider than the row: at least its minimum width
    };
    // Item numbers start at 1 and the vector at 0.
    for (short i = 1; i <= 11; ++i) EXPECT_EQ(RectOf(page, i), expected[static_cast<std::size_t>(i - 1)]) << "item " << i;
    EXPECT_FALSE(Item(page, 7).visible);

    // The same flow again (from where the items are now) gives the same rectangles; measuring
    // moves nothing.
    EXPECT_EQ(palette.RearrangeElements(page, tab, 190, true), 174);
    EXPECT_EQ(palette.RearrangeElements(page, tab, 190, false), 174);
    for (short i = 1; i <= 11; ++i) EXPECT_EQ(RectOf(page, i), expected[static_cast<std::size_t>(i - 1)]) << "item " << i;
}

TEST_F(RollDown, GapsAreUsedAsSet)
{
    UsePages({{LevelsPage, RollPageFixed}});
    palette.SetLeftGap(4);
    palette.SetElemGap(0);
    palette.SetRowGap(4);
    palette.MakePaletteDialog(5);
    const short page = palette.GetTabID(LevelsPage);
    const short tab = Tab(LevelsPage);
    const short T = RectOf(Live(), tab).t;
    // Two rows of 20 with gaps of 4 end at T + 48, and one gap comes off: 44.
    EXPECT_EQ(palette.RearrangeElements(page, tab, 190, false), 44);
    EXPECT_EQ(RectOf(page, 1), (Rect{4, short(T + 4), 84, short(T + 24)}));
    // With an element gap of 0 the second button starts exactly where the first ends, at 4 + 80 =
    // 84. The third, 60 wide, would reach 224 and so wraps.
    EXPECT_EQ(RectOf(page, 2), (Rect{84, short(T + 4), 164, short(T + 24)}));
    EXPECT_EQ(RectOf(page, 3), (Rect{4, short(T + 28), 64, short(T + 48)}));
}

TEST_F(RollDown, EmptyPageMeasuresMinusTheRowGap)
{
    UsePages({{EmptyPage, RollPageFixed}});
    palette.MakePaletteDialog(5);
    const short page = palette.GetTabID(EmptyPage);
    // No row is placed, so just the subtracted gap remains: 0 - 2 = -2. Code that uses the result
    // has to allow for a negative height.
    EXPECT_EQ(palette.RearrangeElements(page, Tab(EmptyPage), 190, true), -2);
    palette.SetRowGap(5);
    // The new gap counts at once without reopening, and a width of 0 is accepted.
    EXPECT_EQ(palette.RearrangeElements(page, Tab(EmptyPage), 0, true), -5);
}

// Takes one palette through open, collapsed, resized, reopened and docked. The steps build on each
// other, above all on the spare height that the resize leaves behind, so their order matters.
TEST_F(RollDown, PagesStackAndTheBottomPageSitsAtTheBottomEdge)
{
    UsePages({{LayoutPage, RollPageCollapsible}, {StatusPage, RollPageBottom}});
    palette.AddRollPageItemToGroup(LayoutPage, 7, 0, true);
    palette.AddRollPageItemSizes(LayoutPage, 8, 30, 300);
    palette.AddRollPageItemToGroup(LayoutPage, 9, 1, false);
    palette.AddRollPageItemToGroup(LayoutPage, 10, 1, false);
    palette.AddRollPageItemSizes(LayoutPage, 11, 200, 400);
    // Set before the palette exists, so the first layout already shows the page open.
    palette.SetPageOpen(LayoutPage, true);
    palette.MakePaletteDialog(5);
    const short live = Live();
    const short header = Header(LayoutPage);

    // Open page of content height 176 under a 16-high header; the status page is 18 high.
    EXPECT_EQ(RectOf(live, header), (Rect{0, 0, 190, 16}));
    // The tab control is one row gap higher than the measured 174: 16 + 174 + 2 = 192.
    EXPECT_EQ(RectOf(live, Tab(LayoutPage)), (Rect{0, 16, 190, 192}));
    EXPECT_EQ(RectOf(live, Tab(StatusPage)), (Rect{0, 196, 190, 214}));
    HostUI::WindowInfo w = Window(live);
    EXPECT_EQ(w.width, 190);
    // The bottom page ends at the window's lower edge, and without spare height that is also the
    // minimum height.
    EXPECT_EQ(w.height, 214);
    short minW = 0, minH = 0;
    DGGetDialogClientMinSize(live, &minW, &minH);
    EXPECT_EQ(minW, 100);
    EXPECT_EQ(minH, 214);

    // Collapsed: the header and a hidden tab control one row gap high.
    HostUI::ToggleRollDown(live, header);
    EXPECT_EQ(RectOf(live, Tab(LayoutPage)), (Rect{0, 16, 190, 18}));
    EXPECT_FALSE(Item(live, Tab(LayoutPage)).visible);
    EXPECT_EQ(RectOf(live, Tab(StatusPage)), (Rect{0, 20, 190, 38}));
    EXPECT_EQ(Window(live).height, 38);
    DGGetDialogClientMinSize(live, &minW, &minH);
    EXPECT_EQ(minH, 38);

    // The user makes the floating palette taller: the spare height is kept.
    HostUI::Resize(live, 190, 100);
    // The spare height is what exceeds the content: 100 - 38 = 62.
    EXPECT_EQ(palette.GetExtraHeight(), 62);
    // The 18-high bottom page moves with the lower edge, so its top is 100 - 18 = 82.
    EXPECT_EQ(RectOf(live, Tab(StatusPage)), (Rect{0, 82, 190, 100}));
    EXPECT_EQ(Window(live).height, 100);

    // Opened again: content plus the spare height.
    HostUI::ToggleRollDown(live, header);
    // 214 for the open content plus the spare 62 gives 276.
    EXPECT_EQ(Window(live).height, 276);
    EXPECT_EQ(RectOf(live, Tab(StatusPage)), (Rect{0, 258, 190, 276}));

    // Docked: the palette keeps the host's height and the bottom page follows it.
    HostUI::SetDocked(live, true);
    // When docked the height comes from outside. The size is set first and the layout is then
    // asked to work within it, which puts the bottom page at 300 - 18 = 282.
    DGSetDialogClientSize(live, 190, 300);
    palette.LayoutPalette(false);
    EXPECT_EQ(Window(live).height, 300);
    EXPECT_EQ(RectOf(live, Tab(StatusPage)), (Rect{0, 282, 190, 300}));
}

TEST_F(RollDown, ButtonsCountARowGapBelowThemWhenPagesAreMeasured)
{
    // Fixed pages, shown in reverse: the buttons page (a text and a button, both 20 high, in one
    // row) measures 22 + 2 = 24; the tools page (icon buttons 24 high) 26 without an extra gap.
    UsePages({{ToolsPage, RollPageFixed}, {ButtonsPage, RollPageFixed}});
    palette.MakePaletteDialog(5);
    const short live = Live();
    // The buttons page was listed last but comes first. Its height is the gap of 2, the row of 20
    // and another 2 below the button.
    EXPECT_EQ(RectOf(live, Tab(ButtonsPage)), (Rect{0, 0, 190, 24}));
    // It starts one row gap below the previous page, at 24 + 2, and is 2 + 24 high.
    EXPECT_EQ(RectOf(live, Tab(ToolsPage)), (Rect{0, 26, 190, 52}));
    EXPECT_EQ(Window(live).height, 56);
    short minW = 0, minH = 0;
    DGGetDialogClientMinSize(live, &minW, &minH);
    EXPECT_EQ(minH, 56);
}

TEST_F(RollDown, PagesAreLaidOutNarrowWhenThePaletteWidthReadsZero)
{
    UsePages({{LevelsPage, RollPageFixed}});
    palette.MakePaletteDialog(5);
    const short live = Live();
    const short page = palette.GetTabID(LevelsPage);
    const short T = RectOf(live, Tab(LevelsPage)).t;
    // Makes sure the narrow layout below really changes something.
    ASSERT_EQ(RectOf(page, 2).t, RectOf(page, 1).t);  // the two buttons share the first row at 190

    // Width 10, not the tab control's width: every item (80, 80 and 60 wide) has a row of its own.
    short minW = 0, minH = 0;
    DGGetDialogClientMinSize(live, &minW, &minH);
    // The minimum width is lowered before the size is set so that it cannot hold the width above
    // 0; the assertion after it confirms that the width reads 0.
    DGSetDialogClientMinSize(live, 0, minH);
    DGSetDialogClientSize(live, 0, Window(live).height);
    ASSERT_EQ(Window(live).width, 0);
    palette.LayoutTabPages();
    // The item keeps its 80 units although the row is narrower; a narrow page causes wrapping, not
    // shrinking.
    EXPECT_EQ(RectOf(page, 1), (Rect{8, short(T + 2), 88, short(T + 22)}));
    EXPECT_EQ(RectOf(page, 2), (Rect{8, short(T + 24), 88, short(T + 44)}));
    EXPECT_EQ(RectOf(page, 3), (Rect{8, short(T + 46), 68, short(T + 66)}));
}

TEST_F(RollDown, BottomPageIsPushedDownOnlyWhenTheStackWouldOverlapIt)
{
    // Two bottom pages: the palette's height leaves room for the last one only, so the taller
    // first one is pushed down to the end of the stack.
    UsePages({{LayoutPage, RollPageCollapsible}, {LevelsPage, RollPageBottom}, {StatusPage, RollPageBottom}});
    palette.MakePaletteDialog(5);
    const short live = Live();
    EXPECT_EQ(Window(live).height, 38);
    // The page is 44 high, two rows of 20 with a gap of 2 above each, which does not fit in a
    // height of 38. It therefore starts at 18, where the collapsed page ends, and overlaps the
    // status page.
    EXPECT_EQ(RectOf(live, Tab(LevelsPage)), (Rect{0, 18, 190, 62}));
    EXPECT_EQ(RectOf(live, Tab(StatusPage)), (Rect{0, 20, 190, 38}));
}

TEST_F(RollDown, CustomLayoutPagesAreLaidOutByTheDerivedClass)
{
    palette.ClearPages();
    palette.AddRollPage(LevelsPage, GS::UniString("A"), RollPageFixed, true);
    palette.AddRollPage(LinesPage, GS::UniString("B"), RollPageFixed, false);
    palette.MakePaletteDialog(5);
    // Without this check the loop below would pass on an empty list.
    ASSERT_FALSE(palette.grown.empty());
    // The second page was added with the custom layout flag off, so its id must not turn up here.
    for (short res : palette.grown) EXPECT_EQ(res, LevelsPage);
}

TEST_F(RollDown, LookupsOfUnknownPagesAndItems)
{
    palette.AddRollPageItemToGroup(30000, 1, 1, false);  // no such page: nothing
    palette.AddRollPageItemSizes(30000, 1, 1, 2);
    EXPECT_EQ(palette.GetPageIndexByResId(30000), -1);
    EXPECT_EQ(palette.GetTabID(LevelsPage), 0);  // closed
    // Closed pages answer with a tab page id of 0 as well, yet a search for 0 must not match one
    // of them.
    EXPECT_EQ(palette.GetTabPageIndex(0), -1);
    // Groups and sizes are registered by the page's resource id while it is closed, but looked up
    // below by the live page id.
    palette.AddRollPageItemToGroup(LevelsPage, 2, 3, false);
    palette.AddRollPageItemSizes(LevelsPage, 3, 10, 50);
    palette.MakePaletteDialog(5);
    const short page = palette.GetTabID(LevelsPage);
    EXPECT_GE(palette.GetTabPageIndex(page), 0);
    EXPECT_EQ(palette.GetGroupID(page, 2), 3);
    EXPECT_EQ(palette.GetGroupID(page, 1), 0);
    EXPECT_FALSE(palette.IsItemRemoved(page, 2));
    // The result is a position in the list of sizes, so 0 is a hit and -1 means that the item has
    // no entry.
    EXPECT_EQ(palette.GetHSizeIndex(page, 3), 0);
    EXPECT_EQ(palette.GetHSizeIndex(page, 1), -1);
    EXPECT_EQ(palette.GetGroupID(29999, 2), 0);
    DGMoveGrowItem(page, 3, 0, 0, -20, 0);  // 30 wide now
    short l = 0, t = 0, r = 0, b = 0;
    // With true the rectangle takes the item's maximum width of 50 rather than its present 30;
    // with false it is the rectangle as it stands.
    palette.GetItemRect(page, 3, &l, &t, &r, &b, true);
    EXPECT_EQ(r - l, 50);
    palette.GetItemRect(page, 3, &l, &t, &r, &b, false);
    EXPECT_EQ(r - l, 30);
}

TEST_F(RollDown, SavedRecordBytes)
{
    palette.MakePaletteDialog(5);
    HostUI::ToggleRollDown(Live(), Header(LinesPage));
    HostUI::Move(Live(), 30, 40);
    // Read before closing, because the window is gone afterwards.
    const short h = Window(Live()).height;
    palette.Close();  // the host closes it: state recorded, still open for the next session
    const auto bytes = Record([&](CDataRecorder& r) { return palette.SaveData(r); });
    Bytes expected;
    // Layout: version, open flag, docked flag, left, top, height, width, spare height and page
    // count, then an id and an open flag for each page. Height comes before width. With four pages
    // this makes 18 + 4 * 3 = 30 bytes.
    expected.I16(101).Bool(true).Bool(false).I16(30).I16(40).I16(h).I16(190).I16(0).I32(4);
    expected.I16(ToolsPage).Bool(false).I16(LevelsPage).Bool(false).I16(LinesPage).Bool(true);
    expected.I16(StatusPage).Bool(false);
    EXPECT_EQ(bytes, expected.b);
}

// The three records are loaded into the same palette one after another, so whatever an older
// version does not hold must keep the value of the load before it.
TEST_F(RollDown, RecordVersionsRestoreWhatTheyHold)
{
    // Version 101: everything.
    Bytes v101;
    v101.I16(101).Bool(true).Bool(false).I16(30).I16(40).I16(250).I16(210).I16(33).I32(3);
    // The unknown page stands in the middle on purpose: its three bytes must still be consumed, or
    // the entry for the levels page after it would be misread.
    v101.I16(LinesPage).Bool(true).I16(30000).Bool(true).I16(LevelsPage).Bool(true);
    ASSERT_TRUE(Read(v101.b, [&](CDataRecorder& r) { return palette.LoadData(r); }));
    EXPECT_TRUE(palette.HasSavedGeometry());
    EXPECT_EQ(palette.GetExtraHeight(), 33);
    EXPECT_TRUE(palette.IsPageOpen(LinesPage));
    EXPECT_TRUE(palette.IsPageOpen(LevelsPage));
    EXPECT_EQ(palette.GetPageIndexByResId(30000), -1);  // unknown pages are skipped

    // Version 100: the page flags, not the spare height.
    Bytes v100;
    v100.I16(100).Bool(true).Bool(false).I16(1).I16(2).I16(3).I16(4).I32(1).I16(LinesPage).Bool(false);
    ASSERT_TRUE(Read(v100.b, [&](CDataRecorder& r) { return palette.LoadData(r); }));
    EXPECT_EQ(palette.GetExtraHeight(), 33);
    EXPECT_FALSE(palette.IsPageOpen(LinesPage));
    EXPECT_TRUE(palette.IsPageOpen(LevelsPage));  // pages without a stored flag keep theirs
    EXPECT_EQ(palette.GetSavedX(), 1);
    EXPECT_EQ(palette.GetSavedWidth(), 4);

    // Version 1 (the plain palette record): the geometry only.
    Bytes v1;
    // This record ends after the width, 12 bytes in all, with no page count to read.
    v1.I16(1).Bool(false).Bool(true).I16(5).I16(6).I16(7).I16(8);
    ASSERT_TRUE(Read(v1.b, [&](CDataRecorder& r) { return palette.LoadData(r); }));
    EXPECT_EQ(palette.GetSavedX(), 5);
    EXPECT_EQ(palette.GetSavedHeight(), 7);
    EXPECT_FALSE(palette.WasOpen());
    EXPECT_TRUE(palette.WasDocked());
    EXPECT_EQ(palette.GetExtraHeight(), 33);
    EXPECT_TRUE(palette.IsPageOpen(LevelsPage));
}

// LoadData has to read the whole record before it stores a value; otherwise a record that fails
// late would leave the palette half changed.
TEST_F(RollDown, BadPageCountIsRefusedAndChangesNothing)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
    };
    auto head = [](int n) {
        Bytes b;
        // Every field differs from its default, so a value stored too early is caught by the
        // checks below.
        b.I16(101).Bool(true).Bool(true).I16(9).I16(9).I16(9).I16(9).I16(77).I32(n);
        return b;
    };
    std::vector<Case> cases;
    cases.push_back({"negative count", head(-1).I16(LinesPage).Bool(true).b});
    // Three pages need 9 bytes and only 6 follow.
    cases.push_back({"count beyond the data", head(3).I16(LinesPage).Bool(true).I16(LevelsPage).Bool(true).b});
    // The count must not be used to reserve memory or multiplied unchecked before it is compared
    // with the data left.
    cases.push_back({"huge count", head(0x7FFFFFFF).I16(LinesPage).Bool(true).b});
    cases.push_back({"cut inside a page", [&] {
                         // auto makes a copy here, which matters because the Bytes object it comes
                         // from is a temporary that ends with this statement.
                         auto b = head(1).I16(LinesPage).b;
                         return b;
                     }()});
    cases.push_back({"cut before the count", [] {
                         Bytes b;
                         b.I16(101).Bool(true).Bool(true).I16(9).I16(9).I16(9).I16(9).I16(77);
                         return b.b;
                     }()});
    for (const Case& c : cases) {
        // A new palette for each case, so that one case cannot hide what another left behind.
        TestRollDown p;
        EXPECT_FALSE(Read(c.bytes, [&](CDataRecorder& r) { return p.LoadData(r); })) << c.what;
        EXPECT_FALSE(p.HasSavedGeometry()) << c.what;
        EXPECT_FALSE(p.WasOpen()) << c.what;
        EXPECT_EQ(p.GetExtraHeight(), 0) << c.what;
        EXPECT_EQ(p.GetSavedX(), 0) << c.what;
        EXPECT_FALSE(p.IsPageOpen(LinesPage)) << c.what;
    }
}

TEST_F(RollDown, ReopensAtTheSavedPlaceWithItsPagesAndSpareHeight)
{
    palette.MakePaletteDialog(5);
    HostUI::ToggleRollDown(Live(), Header(LevelsPage));
    HostUI::Move(Live(), 30, 40);
    // Taken after the page was opened and before the resize, so the 25 added next is exactly the
    // spare height.
    const short contentHeight = Window(Live()).height;
    HostUI::Resize(Live(), 230, contentHeight + 25);
    palette.Close();
    const auto bytes = Record([&](CDataRecorder& r) { return palette.SaveData(r); });

    // A second object gets its state from the bytes alone, as in a new session.
    TestRollDown next;
    ASSERT_TRUE(Read(bytes, [&](CDataRecorder& r) { return next.LoadData(r); }));
    EXPECT_EQ(next.GetExtraHeight(), 25);
    next.MakePaletteDialog(5);
    HostUI::WindowInfo w = Window(next.GetDialogID());
    EXPECT_EQ(w.left, 30);
    EXPECT_EQ(w.top, 40);
    EXPECT_EQ(w.width, 230);
    EXPECT_EQ(w.height, contentHeight + 25);
    EXPECT_TRUE(next.IsPageOpen(LevelsPage));
    const int i = next.GetPageIndexByResId(LevelsPage);
    EXPECT_EQ(Item(next.GetDialogID(), next.GetPages()[static_cast<GS::UIndex>(i)].headerItem).value, 1);
    // The pages are laid out for the restored width.
    const short tab = next.GetPages()[static_cast<GS::UIndex>(i)].tabItem;
    // The tab control spans the full client width, so its right edge shows which width the layout
    // used.
    EXPECT_EQ(RectOf(next.GetDialogID(), tab).r, 230);
}
