// CDialogResizer: items follow the dialog's growth by their factors, computed from their registered
// geometry; the per-dialog minimum keeps stretching items at least 18 units large.
#include "foundation/CDialogResizer.hpp"
#include "DialogsFixture.hpp"

namespace {

constexpr short ResizeDialog = 31030;

// Position and size rather than edges, so a test can tell a moved item from a stretched one.
struct Geometry {
    short l = 0, t = 0, w = 0, h = 0;
    bool operator==(const Geometry& o) const { return l == o.l && t == o.t && w == o.w && h == o.h; }
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Geometry; without it a failed comparison prints raw bytes.
std::ostream& operator<<(std::ostream& os, const Geometry& g)
{
    return os << "(" << g.l << ", " << g.t << ", " << g.w << " x " << g.h << ")";
}

// Reads the item back from the dialog itself, not from the resizer's records; the edges DG returns
// are turned into a size.
Geometry Live(short dialId, short item)
{
    short l = 0, t = 0, r = 0, b = 0;
    DGGetItemRect(dialId, item, &l, &t, &r, &b);
    return {l, t, static_cast<short>(r - l), static_cast<short>(b - t)};
}

}  // namespace

// Gives each test a fresh 300 x 200 modeless dialog with four items. The expected numbers in the
// tests are worked out from these rectangles, so changing one here shifts the results below.
class Resizer : public DialogsFixture {
protected:
    short dialog = 0;

    void SetUp() override
    {
        DialogsFixture::SetUp();
        HostUI::DialogResource res;
        res.id = ResizeDialog;
        res.kind = "modeless";
        res.title = "Resizer";
        res.width = 300;
        res.height = 200;
        // Takes edges, not sizes: right 150 with left 50 makes an item 100 wide.
        auto item = [&](short n, short type, short l, short t, short r, short b) {
            HostUI::ItemResource i;
            i.number = n;
            i.type = type;
            i.left = l;
            i.top = t;
            i.right = r;
            i.bottom = b;
            res.items.push_back(i);
        };
        item(1, DG_ITM_EDITTEXT, 50, 50, 150, 70);   // 100 x 20
        item(2, DG_ITM_BUTTON, 10, 100, 60, 120);    // 50 x 20
        item(3, DG_ITM_SEPARATOR, 10, 150, 290, 151);  // 280 x 1
        item(4, DG_ITM_LISTBOX, 160, 10, 290, 140);  // 130 x 130
        HostUI::RegisterDialogResource(res);
        dialog = DGModelessInit(ACAPI_GetOwnResModule(), ResizeDialog, ACAPI_GetOwnResModule(), nullptr, 0);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // dialog id of 0.
        ASSERT_NE(dialog, 0);
        DGShowModelessDialog(dialog);  // the user resizes a window that shows
    }
};

TEST_F(Resizer, ItemsFollowTheGrowthByTheirFactors)
{
    CDialogResizer r;
    r.SetDialogId(dialog, true);
    EXPECT_EQ(r.GetOrigWidth(), 300);
    EXPECT_EQ(r.GetOrigHeight(), 200);
    r.AddASizeableItem(1, true, false);
    r.AddMoveableItem(2, false, true);
    // The factors are move x, move y, grow width, grow height. With a growth of 40 x 30, left
    // becomes 160 + 20, width 130 + 20 and height 130 + 30.
    r.AddAdjustableItem(dialog, 4, 0.5, 0.0, 0.5, 1.0, false);

    HostUI::Resize(dialog, 340, 230);
    short dx = 0, dy = 0;
    r.GetGrow(&dx, &dy);
    EXPECT_EQ(dx, 40);
    EXPECT_EQ(dy, 30);
    r.AdjustItems(false);
    EXPECT_EQ(Live(dialog, 1), (Geometry{50, 50, 140, 20}));   // 40 wider
    EXPECT_EQ(Live(dialog, 2), (Geometry{10, 130, 50, 20}));   // 30 lower
    EXPECT_EQ(Live(dialog, 4), (Geometry{180, 10, 150, 160}));  // half the width as move and as growth
    Geometry g;
    r.GetItemGeometry(dialog, 1, &g.l, &g.t, &g.w, &g.h);
    EXPECT_EQ(g, (Geometry{50, 50, 140, 20}));

    // The same growth again changes nothing; going back restores the design.
    r.AdjustItems(false);
    EXPECT_EQ(Live(dialog, 1), (Geometry{50, 50, 140, 20}));
    EXPECT_EQ(Live(dialog, 4), (Geometry{180, 10, 150, 160}));
    short zero = 0;
    // Amounts passed by pointer replace the measured growth: the window is still 340 x 230 here,
    // yet the items return to their registered places.
    r.AdjustItems(false, &zero, &zero);
    EXPECT_EQ(Live(dialog, 1), (Geometry{50, 50, 100, 20}));
    EXPECT_EQ(Live(dialog, 2), (Geometry{10, 100, 50, 20}));
    EXPECT_EQ(Live(dialog, 4), (Geometry{160, 10, 130, 130}));
}

TEST_F(Resizer, MinimumSizeKeepsStretchingItemsAt18)
{
    CDialogResizer r;
    r.SetDialogId(dialog, true);
    r.AddASizeableItem(1, true, false);  // 100 wide in a dialog designed 300 wide
    ASSERT_EQ(r.GetDialogs().GetSize(), 1u);
    // The item can lose 100 - 18 = 82 units at factor 1, so the dialog may shrink to 300 - 82 =
    // 218.
    EXPECT_EQ(r.GetDialogs()[0].minWidth, 218);
    // A grow factor of 0 sets no minimum in that direction.
    EXPECT_EQ(r.GetDialogs()[0].minHeight, 0);
    r.AddAdjustableItem(dialog, 4, 0, 0, 0.5, 2.0, false);  // 130 x 130
    // The dialog keeps the largest minimum any of its items asks for.
    EXPECT_EQ(r.GetDialogs()[0].minWidth, 218);              // 300 - 112 / 0.5 = 76 is smaller
    EXPECT_EQ(r.GetDialogs()[0].minHeight, 144);             // 200 - 112 / 2

    // The real growth is -100, but the minimum of 218 limits it to -82 for the whole dialog; item
    // 4 would otherwise end at 130 - 50 = 80.
    HostUI::Resize(dialog, 200, 200);
    r.AdjustItems(false);
    EXPECT_EQ(Live(dialog, 1), (Geometry{50, 50, 18, 20}));  // laid out as at 218
    EXPECT_EQ(Live(dialog, 4).w, 89);                        // 130 - 82 * 0.5, truncated toward zero
}

TEST_F(Resizer, AmountsAreTruncatedTowardZero)
{
    CDialogResizer r;
    r.SetDialogId(dialog, true);
    r.AddAdjustableItem(dialog, 2, 0.5, 0.5, 0.0, 0.0, false);
    // The negative amount tells truncation from rounding down, which would turn -1.5 into -2 and
    // put the item at 8.
    short dx = -3, dy = 3;
    r.AdjustItems(true, &dx, &dy);
    EXPECT_EQ(Live(dialog, 2), (Geometry{9, 101, 50, 20}));  // -1.5 -> -1, 1.5 -> 1
}

TEST_F(Resizer, KeepVisibleLeavesItemsThatWouldVanish)
{
    // A separator 1 unit high never counts as visible: while keepVisible is on it is not moved.
    CDialogResizer r;
    r.SetDialogId(dialog, true);
    r.AddMoveableItem(3, false, true);
    // An item that shrinks as the dialog grows.
    r.AddAdjustableItem(dialog, 1, 0, 0, -1.0, 0, false);
    // With a width factor of -1, a growth of 100 takes away exactly the 100 units item 1 has.
    short dx = 100, dy = 10;
    r.AdjustItems(false, &dx, &dy);
    EXPECT_EQ(Live(dialog, 3), (Geometry{10, 150, 280, 1}));
    EXPECT_EQ(Live(dialog, 1), (Geometry{50, 50, 100, 20}));
    Geometry g;
    r.GetItemGeometry(dialog, 1, &g.l, &g.t, &g.w, &g.h);
    // The recorded geometry stays at the old values too, so it still agrees with the dialog.
    EXPECT_EQ(g, (Geometry{50, 50, 100, 20}));

    // Keeping items visible is on in a new resizer; once it is off, the same amounts are applied
    // in full.
    r.SetKeepVisible(false);
    r.AdjustItems(false, &dx, &dy);
    EXPECT_EQ(Live(dialog, 3), (Geometry{10, 160, 280, 1}));
    EXPECT_EQ(Live(dialog, 1).w, 0);
}

TEST_F(Resizer, NoMoveComputesWithoutMoving)
{
    CDialogResizer r;
    r.SetDialogId(dialog, true);
    // The last argument keeps the resizer from moving the item in the dialog. The new place is
    // only recorded, so the caller has to read it with GetItemGeometry.
    r.AddAdjustableItem(dialog, 2, 1, 1, 0, 0, true);
    short dx = 20, dy = 10;
    r.AdjustItems(false, &dx, &dy);
    EXPECT_EQ(Live(dialog, 2), (Geometry{10, 100, 50, 20}));
    Geometry g;
    r.GetItemGeometry(dialog, 2, &g.l, &g.t, &g.w, &g.h);
    EXPECT_EQ(g, (Geometry{30, 110, 50, 20}));
}

TEST_F(Resizer, WithoutSizeTrackingTheMinimumClampTurnsShrinkingIntoNothing)
{
    CDialogResizer r;
    // Without tracking, the original size stays 0, and so does the minimum.
    r.SetDialogId(dialog, false);
    EXPECT_EQ(r.GetOrigWidth(), 0);
    r.AddMoveableItem(2, true, true);
    short g1 = 0, g2 = 0;
    HostUI::Resize(dialog, 400, 300);
    r.GetGrow(&g1, &g2);
    EXPECT_EQ(g1, 0);  // nothing is measured
    EXPECT_EQ(g2, 0);
    short dx = -5, dy = 7;
    r.AdjustItems(false, &dx, &dy);
    // A width of 0 - 5 would fall below the minimum of 0, so dx is clamped to 0 and left stays 10;
    // dy is positive and passes, giving 100 + 7.
    EXPECT_EQ(Live(dialog, 2), (Geometry{10, 107, 50, 20}));
}

TEST_F(Resizer, GeometryLookups)
{
    CDialogResizer r;
    r.SetDialogId(dialog, true);
    r.AddMoveableItem(2, true, false);
    EXPECT_EQ(r.GetItemIndex(dialog, 2), 0);
    EXPECT_EQ(r.GetItemIndex(dialog, 1), -1);
    EXPECT_EQ(r.GetDialogDataIndex(dialog), 0);
    EXPECT_EQ(r.GetDialogDataIndex(12345), -1);

    // No item here has a coordinate of -1, so an overwritten field would show.
    Geometry g{-1, -1, -1, -1};
    r.GetItemGeometry(dialog, 1, &g.l, &g.t, &g.w, &g.h);  // not registered: untouched
    EXPECT_EQ(g, (Geometry{-1, -1, -1, -1}));
    // Each output pointer may be null on its own; only the values asked for are written.
    r.GetItemGeometry(dialog, 2, nullptr, &g.t, nullptr, nullptr);
    EXPECT_EQ(g.t, 100);
    EXPECT_EQ(g.l, -1);

    short dx = 15, dy = 0;
    r.AdjustItems(false, &dx, &dy);
    Geometry o;
    r.GetItemOrigGeometry(2, &o.l, &o.t, &o.w, &o.h);
    // The registered left of 10 is returned, although the adjustment has just moved the item to
    // 25.
    EXPECT_EQ(o, (Geometry{10, 100, 50, 20}));

    // Initialize drops the registered items but keeps the dialog entries, so item lookups fail
    // afterwards while the dialog is still found.
    r.Initialize();
    EXPECT_EQ(r.GetItemIndex(dialog, 2), -1);
    EXPECT_EQ(r.GetDialogDataIndex(dialog), 0);  // the minimums stay
}
