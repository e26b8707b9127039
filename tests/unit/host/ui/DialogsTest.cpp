// The emulated dialog manager: messages, item state, modal dialogs, tab pages, palettes, alerts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "HostEmu.hpp"
#include "HostUI.hpp"

namespace {

struct Msg {
    short message, dialId, item;
    DGMessageData data;
};

// The log shared by Recorder and the tests. Creating a window adds its INIT, so tests that count
// later messages clear it after OpenPalette.
std::vector<Msg> g_msgs;
// What Recorder returns for a click. 0 keeps the window open; another value closes it, and that
// value is reported as the result.
short g_clickAnswer = 0;

// Plays the add-on's dialog callback for the palettes, modal dialogs and hidden windows of these
// tests. It logs before it answers, so even the click that closes a window is on record.
short Recorder(short message, short dialId, short item, DGUserData, DGMessageData data)
{
    g_msgs.push_back({message, dialId, item, data});
    return message == DG_MSG_CLICK ? g_clickAnswer : 0;
}

int Count(short message)
{
    int n = 0;
    for (const Msg& m : g_msgs) n += m.message == message;
    return n;
}

// Registers dialog 30001 with seven items and tab page 30002 with copies of its first two. The
// tests address items by literal number, so the list in SetUp is their common map.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostUI::Reset();
        HostEmu::SetStrict(true);
        g_msgs.clear();
        g_clickAnswer = 0;
        HostUI::DialogResource r;
        r.id = 30001;
        r.kind = "palette";
        r.width = 200;
        r.height = 100;
        // The number comes from the count so far, so the order of the add calls fixes the item
        // numbers; an item put in the middle would shift those after it and break the tests that
        // use them.
        auto add = [&](short type, short l, short t, short rr, short b, short group = 0) {
            HostUI::ItemResource it;
            it.number = static_cast<short>(r.items.size() + 1);
            it.type = type;
            it.left = l;
            it.top = t;
            it.right = rr;
            it.bottom = b;
            it.group = group;
            r.items.push_back(it);
        };
        add(DG_ITM_BUTTON, 4, 4, 60, 24);        // 1
        add(DG_ITM_REALEDIT, 64, 4, 120, 24);    // 2
        add(DG_ITM_CHECKBOX, 4, 30, 60, 46);     // 3
        add(DG_ITM_POPUPCONTROL, 4, 50, 100, 70);  // 4
        // Group 1 ties the two radio buttons together; DGSetCheckedRadio and DGGetCheckedRadio
        // take that number.
        add(DG_ITM_RADIOBUTTON, 4, 74, 40, 90, 1);   // 5
        add(DG_ITM_RADIOBUTTON, 44, 74, 80, 90, 1);  // 6
        add(DG_ITM_LISTBOX, 100, 30, 190, 90);   // 7
        HostUI::RegisterDialogResource(r);
        HostUI::DialogResource page;
        page.id = 30002;
        page.kind = "page";
        // The page keeps numbers 1 and 2 from the palette, so a button and a number field are
        // found under the same numbers in both.
        page.items = {r.items[0], r.items[1]};
        HostUI::RegisterDialogResource(page);
    }
    void TearDown() override
    {
        // Some handlers are lambdas that capture locals of a test by reference, so none may stay
        // installed once the test body has ended.
        HostUI::SetModalHandler(nullptr);
        HostUI::Reset();
    }
    short OpenPalette()
    {
        // The start-up test below registers the same guid as its open palette, so the two have to
        // stay equal.
        GS::Guid guid("{11111111-2222-3333-4444-555555555555}");
        short id = DGCreateDockablePalette(1, 30001, 1, Recorder, 7, guid);
        DGShowModelessDialog(id);  // a palette is shown before the user can use it
        return id;
    }
};

TEST_F(Dialogs, PaletteGetsInitDuringCreationAndALiveIdUnlikeItsResourceId)
{
    short id = OpenPalette();
    ASSERT_NE(id, 0);
    EXPECT_NE(id, 30001);
    ASSERT_EQ(g_msgs.size(), 1u);
    EXPECT_EQ(g_msgs[0].message, DG_MSG_INIT);
    EXPECT_EQ(g_msgs[0].dialId, id);
    EXPECT_EQ(HostUI::FindWindow(30001), id);
    EXPECT_EQ(DGCreateDockablePalette(1, 29999, 1, Recorder, 0, GS::Guid()), 0) << "unknown resource";
}

TEST_F(Dialogs, ChangeComesOnlyFromUserEditsNeverFromCode)
{
    short id = OpenPalette();
    g_msgs.clear();
    DGSetItemValDouble(id, 2, 12.5);
    DGSetItemValLong(id, 3, 1);
    DGSetItemText(id, 2, GS::UniString("7.5"));
    // The popup needs two entries before code can select entry 2 and the user entry 1.
    DGPopUpInsertItem(id, 4, DG_POPUP_BOTTOM);
    DGPopUpInsertItem(id, 4, DG_POPUP_BOTTOM);
    DGPopUpSelectItem(id, 4, 2);
    EXPECT_EQ(Count(DG_MSG_CHANGE), 0);
    EXPECT_DOUBLE_EQ(DGGetItemValDouble(id, 2), 7.5);

    HostUI::TypeText(id, 2, "3.25");
    ASSERT_EQ(Count(DG_MSG_CHANGE), 1);
    EXPECT_EQ(g_msgs.back().item, 2);
    EXPECT_DOUBLE_EQ(DGGetItemValDouble(id, 2), 3.25);
    HostUI::SetCheck(id, 3, false);
    HostUI::SelectPopup(id, 4, 1);
    // Typing, unticking and choosing make one change each: 1 + 1 + 1.
    EXPECT_EQ(Count(DG_MSG_CHANGE), 3);
    EXPECT_EQ(DGPopUpGetSelected(id, 4), 1);
    // A malformed number is refused and changes nothing.
    EXPECT_THROW(HostUI::TypeText(id, 2, "3,25"), std::runtime_error);
    EXPECT_DOUBLE_EQ(DGGetItemValDouble(id, 2), 3.25);
    // Still 3, so the refused text sent no message either.
    EXPECT_EQ(Count(DG_MSG_CHANGE), 3);
}

TEST_F(Dialogs, ANonZeroClickAnswerClosesThePaletteWithThatValue)
{
    short id = OpenPalette();
    HostUI::Click(id, 1);
    EXPECT_TRUE(DGIsDialogOpen(id)) << "answer 0 keeps it open";
    g_clickAnswer = 2;
    HostUI::Click(id, DG_CLOSEBOX);
    EXPECT_FALSE(DGIsDialogOpen(id));
    ASSERT_GE(g_msgs.size(), 2u);
    EXPECT_EQ(g_msgs.back().message, DG_MSG_CLOSE);
    // CLOSE carries the handler's answer as its item, not the item that was clicked.
    EXPECT_EQ(g_msgs.back().item, 2);
    EXPECT_THROW(HostUI::Click(id, 1), std::runtime_error) << "closed windows get no messages";
    DGSetItemText(id, 1, GS::UniString("ignored"));  // harmless on a closed id
}

TEST_F(Dialogs, DisabledOrHiddenItemsCannotBeUsed)
{
    short id = OpenPalette();
    DGDisableItem(id, 1);
    EXPECT_THROW(HostUI::Click(id, 1), std::runtime_error);
    // Item number 0 covers the button as well: the click on item 1 goes through again.
    DGEnableItem(id, 0);
    HostUI::Click(id, 1);
    DGHideItem(id, 2);
    EXPECT_THROW(HostUI::TypeText(id, 2, "1"), std::runtime_error);
    EXPECT_THROW(HostUI::Click(id, 99), std::runtime_error);
}

// First checks windows that are hidden, then the order of windows while modal dialogs are stacked.
// Both modal dialogs run the same handler, which tells them apart by ModalDepth.
TEST_F(Dialogs, UserActionsReachOnlyShownWindowsAndTheModalDialogInFront)
{
    short palette = OpenPalette();
    short tab = DGAppendDialogItem(palette, DG_ITM_TABCONTROL, 1, 0, 999, 999, 100, 22);
    short page = DGCreateTabPage(palette, tab, 1, 1, 30002);
    short hidden = DGModelessInit(1, 30001, 1, Recorder, 0);  // made, never shown
    ASSERT_NE(page, 0);
    ASSERT_NE(hidden, 0);
    // Every kind of user action on a window the user cannot reach is refused, and delivers nothing.
    auto refusedEverywhere = [&](short id, const char* why) {
        // Starting from an empty log lets the last check prove that no action reached the
        // callback.
        g_msgs.clear();
        const std::vector<std::function<void()>> actions = {
            [&] { HostUI::Click(id, 1); },           [&] { HostUI::Click(id, DG_CLOSEBOX); },
            [&] { HostUI::TypeText(id, 2, "1"); },   [&] { HostUI::Resize(id, 300, 150); },
            [&] { HostUI::Move(id, 5, 5); },
        };
        for (std::size_t i = 0; i < actions.size(); ++i) {
            try {
                actions[i]();
                ADD_FAILURE() << why << ": action " << i << " was not refused";
            } catch (const std::runtime_error& e) {
                // The reason in the text matters: a refusal for some other cause, such as a
                // missing item, must not pass.
                EXPECT_NE(std::string(e.what()).find(why), std::string::npos) << e.what();
            }
        }
        EXPECT_TRUE(g_msgs.empty()) << why;
    };
    refusedEverywhere(hidden, "is hidden");
    DGHideModelessDialog(palette);
    refusedEverywhere(page, "is hidden");  // a page hides with its window
    DGShowModelessDialog(palette);
    // Shown again, the palette gives its page back to the user; a refusal would throw and fail the
    // test.
    HostUI::Click(page, 1);

    // While a modal dialog is open, only it (and its pages) take the user's actions; a second modal
    // dialog opened from it takes them until it closes.
    std::vector<std::string> log;
    // The handler plays the user. At depth 1 it tries the palette, clicks on its own tab page and
    // opens the second dialog; that one, at depth 2, tries the palette and the outer dialog. This
    // leaves three refusals in the log: one from the outer run and two from the inner.
    HostUI::SetModalHandler([&](short dialId, short) {
        const bool outer = HostUI::ModalDepth() == 1;
        try {
            HostUI::Click(palette, 1);
            log.push_back("palette clicked");
        } catch (const std::runtime_error& e) {
            log.push_back(e.what());
        }
        if (outer) {
            short modalTab = DGAppendDialogItem(dialId, DG_ITM_TABCONTROL, 1, 0, 999, 999, 100, 22);
            // The answer is still 0 here, so this click is delivered through the page without
            // closing the dialog.
            HostUI::Click(DGCreateTabPage(dialId, modalTab, 1, 1, 30002), 1);
            DGModalDialog(1, 30001, 1, Recorder, 0);
        } else {
            short outerId = HostUI::Windows().front().id;  // any window but this one
            for (const auto& w : HostUI::Windows())
                if (w.kind == DG_KIND_MODAL && w.id != dialId) outerId = w.id;
            try {
                HostUI::Click(outerId, 1);
                log.push_back("outer dialog clicked");
            } catch (const std::runtime_error& e) {
                log.push_back(e.what());
            }
        }
        // The answer is nonzero just for the closing click. Left at 1, it would make the test's
        // final click on the palette close that window as well.
        g_clickAnswer = 1;
        HostUI::Click(dialId, 1);
        g_clickAnswer = 0;
    });
    EXPECT_EQ(DGModalDialog(1, 30001, 1, Recorder, 0), 1);
    ASSERT_EQ(log.size(), 3u);
    // The windows come from resource 30001, registered as a palette; the text names a window by
    // how it was opened, so the modal ones read as dialogs.
    EXPECT_EQ(log[0], "palette 30001 cannot be used while dialog 30001 is open in front of it");
    EXPECT_EQ(log[1], "palette 30001 cannot be used while dialog 30001 is open in front of it");
    EXPECT_EQ(log[2], "dialog 30001 cannot be used while dialog 30001 is open in front of it");
    HostUI::Click(palette, 1);  // the modal dialogs have closed
}

TEST_F(Dialogs, TextSetOnANumberFieldIsTheValueReadBack)
{
    short id = OpenPalette();
    // A copied resource gets an eighth item: the number field turned into an integer field.
    // Registered under its own id, it leaves 30001 as it is.
    HostUI::DialogResource r = *HostUI::FindDialogResource(30001);
    r.id = 30003;
    HostUI::ItemResource integer = r.items[1];
    integer.number = 8;
    integer.type = DG_ITM_INTEDIT;
    r.items.push_back(integer);
    HostUI::RegisterDialogResource(r);
    // This window is not shown: reading and setting from code work on a hidden window, unlike user
    // actions.
    short other = DGModelessInit(1, 30003, 1, Recorder, 0);
    DGSetItemText(id, 2, GS::UniString("2.5"));
    EXPECT_DOUBLE_EQ(DGGetItemValDouble(id, 2), 2.5);
    EXPECT_EQ(DGGetItemText(id, 2).ToUtf8(), "2.5");
    DGSetItemText(other, 8, GS::UniString("-12"));
    EXPECT_EQ(DGGetItemValLong(other, 8), -12);
    EXPECT_EQ(DGGetItemText(other, 8).ToUtf8(), "-12");
    // A text that is no number of the field's kind is a misuse; the value stays.
    for (const char* bad : {"abc", "1.5", "nan", ""}) {
        // "1.5" is a number but no integer, and the empty text is refused too rather than read as
        // 0.
        EXPECT_THROW(DGSetItemText(other, 8, GS::UniString(bad)), HostEmu::StrictViolation) << bad;
        EXPECT_EQ(DGGetItemValLong(other, 8), -12) << bad;
    }
    EXPECT_THROW(DGSetItemText(id, 2, GS::UniString("2,5")), HostEmu::StrictViolation);
    EXPECT_DOUBLE_EQ(DGGetItemValDouble(id, 2), 2.5);
}

TEST_F(Dialogs, RadioGroupsKeepOneChecked)
{
    short id = OpenPalette();
    DGSetCheckedRadio(id, 1, 5);
    EXPECT_EQ(DGGetCheckedRadio(id, 1), 5);
    HostUI::SelectRadio(id, 6);
    EXPECT_EQ(DGGetCheckedRadio(id, 1), 6);
    EXPECT_EQ(DGGetItemValLong(id, 5), 0);
}

TEST_F(Dialogs, ListsSelectAndReportTheClickedRow)
{
    short id = OpenPalette();
    for (int i = 0; i < 3; ++i) DGListInsertItem(id, 7, DG_LIST_BOTTOM);
    DGListSetTabFieldCount(id, 7, 2);
    DGListSetTabFieldData(id, 7, 2, 25, 90, DG_IS_LEFT, DG_IS_TRUNCEND, false, true);
    DGListSetTabItemText(id, 7, 2, 2, GS::UniString("second"));
    DGListSetItemColor(id, 7, 2, 50000, 50000, 50000);
    short b, e, j, t;
    bool sep, st;
    DGListGetTabFieldData(id, 7, 2, &b, &e, &j, &t, &sep, &st);
    EXPECT_EQ(b, 25);
    EXPECT_EQ(e, 90);
    EXPECT_EQ(t, DG_IS_TRUNCEND);
    HostUI::ClickListRow(id, 7, 2, 10);
    short x = 0;
    EXPECT_EQ(DGListGetClickedRow(id, 7, &x), 2);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(DGListGetSelected(id, 7, 0), 2);
    // The last argument is where the search starts: from 0 it finds row 2, from 3 nothing is left
    // and the answer is 0.
    EXPECT_EQ(DGListGetSelected(id, 7, 3), 0);
    EXPECT_EQ(DGListGetTabItemText(id, 7, 2, 2).ToUtf8(), "second");
    // Removing row 1 moves the rest up, so "second" is now read from row 1 and two rows remain.
    DGListDeleteItem(id, 7, 1);
    EXPECT_EQ(DGListGetItemCount(id, 7), 2);
    EXPECT_EQ(DGListGetTabItemText(id, 7, 1, 2).ToUtf8(), "second");
}

TEST_F(Dialogs, SelectedRowsOfSingleAndMultipleSelectionLists)
{
    short id = OpenPalette();
    const short multi = DGAppendDialogItem(id, DG_ITM_LISTBOX, 1, 0, 100, 92, 90, 6);  // subtype 1: several rows
    for (short list : {short(7), multi})
        for (int i = 0; i < 4; ++i) DGListInsertItem(id, list, DG_LIST_BOTTOM);
    auto selected = [&](short list) {
        short rows[8] = {};
        short n = DGListGetSelItems(id, list, rows, 8);
        EXPECT_EQ(n, DGListGetSelCount(id, list));
        // The count may exceed the buffer, so the copy is limited to the eight slots that exist.
        return std::vector<short>(rows, rows + std::min<short>(n, 8));
    };
    // The user's selection of several rows reaches the handler as one change.
    g_msgs.clear();
    HostUI::SelectListRows(id, multi, {1, 3});
    EXPECT_EQ(Count(DG_MSG_CHANGE), 1);
    EXPECT_EQ(selected(multi), (std::vector<short>{1, 3}));
    // From code: selecting adds to a multiple selection and replaces a single one.
    DGListSelectItem(id, multi, 4);
    // {1, 3} gains 4 and loses 1, which leaves {3, 4}.
    DGListDeselectItem(id, multi, 1);
    EXPECT_EQ(selected(multi), (std::vector<short>{3, 4}));
    DGListSelectItem(id, 7, 1);
    DGListSelectItem(id, 7, 3);
    EXPECT_EQ(selected(7), std::vector<short>{3});
    // A short buffer gets what fits; the count is the whole selection.
    short one[1] = {};
    // Returns 2 with one slot filled, so a caller can compare the count with its buffer; a null
    // buffer of size 0 just asks for the count.
    EXPECT_EQ(DGListGetSelItems(id, multi, one, 1), 2);
    EXPECT_EQ(one[0], 3);
    EXPECT_EQ(DGListGetSelItems(id, multi, nullptr, 0), 2);
    // A single-selection list cannot hold two selected rows, not even from the user.
    EXPECT_THROW(HostUI::SelectListRows(id, 7, {1, 2}), std::runtime_error);
    // The refused selection is dropped whole: row 3, chosen from code, stays selected.
    EXPECT_EQ(selected(7), std::vector<short>{3});
    DGListDeselectItem(id, multi, DG_LIST_ALL);
    EXPECT_TRUE(selected(multi).empty());
}

TEST_F(Dialogs, TreeViewItemsByFirstChildAndNextSibling)
{
    short id = OpenPalette();
    const short tree = DGAppendDialogItem(id, DG_ITM_TREEVIEW, 0, 0, 4, 92, 90, 6);
    Int32 a = DGTreeViewInsertItem(id, tree, DG_TVI_ROOT, GS::UniString("a"), 10);
    Int32 b = DGTreeViewInsertItem(id, tree, DG_TVI_ROOT, GS::UniString("b"), 20);
    Int32 a1 = DGTreeViewInsertItem(id, tree, a, GS::UniString("a1"), 11);
    Int32 a2 = DGTreeViewInsertItem(id, tree, a, GS::UniString("a2"), 12);
    // 0 is the value of a failed insert, so four nonzero ids are needed before the links are
    // followed.
    ASSERT_TRUE(a && b && a1 && a2);
    struct Step {
        Int32 from;
        short which;
        Int32 to;
    };
    // The tree is a with children a1 and a2, followed by b. ROOT gives the first top item, CHILD
    // the first child and NEXT the following sibling; 0 ends a row, as after b and after a2, and
    // marks b as childless.
    for (Step s : {Step{0, DG_TVG_ROOT, a}, Step{a, DG_TVG_NEXT, b}, Step{b, DG_TVG_NEXT, 0}, Step{a, DG_TVG_CHILD, a1},
                   Step{a1, DG_TVG_NEXT, a2}, Step{a2, DG_TVG_NEXT, 0}, Step{b, DG_TVG_CHILD, 0}})
        EXPECT_EQ(DGTreeViewGetItem(id, tree, s.from, s.which), s.to) << s.from << " " << s.which;
    EXPECT_EQ(DGTreeViewGetItemUserData(id, tree, a2), 12);
    EXPECT_EQ(DGTreeViewGetItemUserData(id, tree, b), 20);
    EXPECT_EQ(DGTreeViewGetItemUserData(id, tree, 999), 0);
    // Only a tree view holds items.
    EXPECT_EQ(DGTreeViewInsertItem(id, 7, DG_TVI_ROOT, GS::UniString("x"), 1), 0);
    EXPECT_EQ(DGTreeViewGetItem(id, 7, 0, DG_TVG_ROOT), 0);
}

TEST_F(Dialogs, MousePositionIsTheScriptedOneAndAFreshHostsAtStart)
{
    EXPECT_EQ(DGGetMousePosition().x, 400);
    EXPECT_EQ(DGGetMousePosition().y, 300);
    HostUI::SetMousePosition(-20, 700);
    EXPECT_EQ(DGGetMousePosition().x, -20);
    EXPECT_EQ(DGGetMousePosition().y, 700);
    HostUI::Reset();
    EXPECT_EQ(DGGetMousePosition().x, 400);
}

TEST_F(Dialogs, ModalDialogRunsItsScriptAndReturnsTheClosingItem)
{
    int inits = 0;
    // DGModalDialog returns once the dialog has closed, so the script is what ends it. INIT has
    // been delivered when it runs, as the count taken inside shows.
    HostUI::SetModalHandler([&](short dialId, short resId) {
        EXPECT_EQ(resId, 30001);
        inits = Count(DG_MSG_INIT);
        g_clickAnswer = 1;
        HostUI::Click(dialId, 1);
    });
    short result = DGModalDialog(1, 30001, 1, Recorder, 0);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(g_msgs.back().message, DG_MSG_CLOSE);
    EXPECT_EQ(g_msgs.back().item, 1);
    EXPECT_EQ(HostUI::FindWindow(30001), 0);
}

TEST_F(Dialogs, ModalDialogLeftOpenIsAMisuseInStrictModeAndCancelledOtherwise)
{
    // No handler is installed, so nothing closes the dialog and strict mode throws; with strict
    // off the same call ends in DG_CANCEL.
    EXPECT_THROW(DGModalDialog(1, 30001, 1, Recorder, 0), HostEmu::StrictViolation);
    HostUI::Reset();
    HostEmu::SetStrict(false);
    EXPECT_EQ(DGModalDialog(1, 30001, 1, Recorder, 0), DG_CANCEL);
    HostEmu::SetStrict(true);
}

TEST_F(Dialogs, NestedModalDialogs)
{
    std::vector<short> order;
    HostUI::SetModalHandler([&](short dialId, short) {
        // The outer run notes 1, the inner one 2 and then closes with answer 2, which the outer
        // notes as the result: {1, 2, 2}.
        order.push_back(static_cast<short>(HostUI::ModalDepth()));
        if (HostUI::ModalDepth() == 1) {
            short inner = DGModalDialog(1, 30001, 1, Recorder, 0);
            order.push_back(inner);
        }
        g_clickAnswer = 2;
        HostUI::Click(dialId, 1);
    });
    EXPECT_EQ(DGModalDialog(1, 30001, 1, Recorder, 0), 2);
    EXPECT_EQ(order, (std::vector<short>{1, 2, 2}));
}

TEST_F(Dialogs, TabPagesGetInitWithTheirOwnIdAndAnswerToTheirResourceId)
{
    short id = OpenPalette();
    short tab = DGAppendDialogItem(id, DG_ITM_TABCONTROL, 1, 0, 999, 999, 100, 22);
    // The palette has seven items, so the appended one is number 8.
    ASSERT_EQ(tab, 8);
    g_msgs.clear();
    short page = DGCreateTabPage(id, tab, 1, 1, 30002);
    ASSERT_NE(page, 0);
    ASSERT_EQ(g_msgs.size(), 1u);
    EXPECT_EQ(g_msgs[0].message, DG_MSG_INIT);
    EXPECT_EQ(g_msgs[0].dialId, page) << "pages report through the palette's callback with their own id";
    DGSetItemValDouble(30002, 2, 4.5);  // the page's resource id reaches the live page
    EXPECT_DOUBLE_EQ(DGGetItemValDouble(page, 2), 4.5);
    HostUI::TypeText(page, 2, "1");
    EXPECT_EQ(g_msgs.back().message, DG_MSG_CHANGE);
    EXPECT_EQ(g_msgs.back().dialId, page);
    DGRemoveDialogItems(id, 1);
    EXPECT_EQ(DGGetItemCount(id), 0);
    EXPECT_FALSE(DGIsDialogOpen(page)) << "removing the tab control removes its page";
}

TEST_F(Dialogs, UserResizeSendsResizeThenGrow)
{
    short id = OpenPalette();
    g_msgs.clear();
    HostUI::Resize(id, 300, 150);
    ASSERT_EQ(g_msgs.size(), 2u);
    EXPECT_EQ(g_msgs[0].message, DG_MSG_RESIZE);
    EXPECT_EQ(static_cast<short>(g_msgs[0].data & 0xFFFF), 1);
    EXPECT_EQ(g_msgs[1].message, DG_MSG_GROW);
    short w, h;
    DGGetDialogClientSize(id, DG_CURRENT_SIZE, &w, &h);
    EXPECT_EQ(w, 300);
    // The size from the resource is kept apart from the current one and does not follow the
    // resize.
    DGGetDialogClientSize(id, DG_RESOURCE_SIZE, &w, &h);
    EXPECT_EQ(w, 200);
    DGSetDialogClientMinSize(id, 190, 120);
    // 100 by 100 is below the minimum on both sides, so 190 by 120 results.
    DGSetDialogClientSize(id, 100, 100);
    DGGetDialogClientSize(id, DG_CURRENT_SIZE, &w, &h);
    EXPECT_EQ(w, 190);
    EXPECT_EQ(h, 120);
}

// ---- palette manager ------------------------------------------------------------------------------------

std::vector<std::pair<Int32, int>> g_pal;
GSErrCode PalCallback(Int32 ref, API_PaletteMessageID msg, Int64 param)
{
    g_pal.push_back({ref, msg});
    // For this message param carries the address of a bool to fill in; writing true is what lets
    // SendPaletteMessage return true.
    if (msg == APIPalMsg_IsPaletteVisible) *reinterpret_cast<bool*>(param) = true;
    return NoError;
}

TEST_F(Dialogs, PaletteManagerDeliversMessagesOneToSeven)
{
    g_pal.clear();
    EXPECT_EQ(ACAPI_RegisterModelessWindow(32467, PalCallback, 5, APINULLGuid), NoError);
    EXPECT_TRUE(HostUI::SendPaletteMessage(32467, APIPalMsg_IsPaletteVisible));
    HostUI::SendPaletteMessage(32467, APIPalMsg_DisableItems_Begin);
    ASSERT_EQ(g_pal.size(), 2u);
    EXPECT_EQ(g_pal[1].second, 4);
    // A modal dialog of the add-on disables and re-enables the palettes around it.
    g_pal.clear();
    HostUI::SetModalHandler([](short d, short) {
        g_clickAnswer = 1;
        HostUI::Click(d, 1);
    });
    DGModalDialog(1, 30001, 1, Recorder, 0);
    ASSERT_EQ(g_pal.size(), 2u);
    // 4 goes out before the dialog and 5 after it, so the callback sees them as a pair.
    EXPECT_EQ(g_pal[0].second, 4);
    EXPECT_EQ(g_pal[1].second, 5);
    EXPECT_EQ(ACAPI_UnregisterModelessWindow(32467), NoError);
    EXPECT_THROW(HostUI::SendPaletteMessage(32467, APIPalMsg_ClosePalette), std::runtime_error);
    EXPECT_TRUE(HostUI::RegisteredPalettes().empty());
}

// The host reopens at start-up the palettes open when it quit: by GUID, whatever reference id the add-on
// registers them with in the new session; a closed one, one without a GUID and one the new session does not
// register get nothing, and the note is used once.
TEST_F(Dialogs, PalettesOpenAtQuitGetTheOpenMessageAtTheNextStartUp)
{
    // Three cases by guid: open has a window and is registered again, closed has a registration
    // but no window, gone has a window but is not registered in the second session.
    const API_Guid open = GSGuid2APIGuid(GS::Guid("{11111111-2222-3333-4444-555555555555}"));
    const API_Guid closed = GSGuid2APIGuid(GS::Guid("{66666666-2222-3333-4444-555555555555}"));
    const API_Guid gone = GSGuid2APIGuid(GS::Guid("{77777777-2222-3333-4444-555555555555}"));
    ASSERT_NE(OpenPalette(), 0);
    ASSERT_NE(DGCreateDockablePalette(1, 30001, 1, Recorder, 8, GS::Guid("{77777777-2222-3333-4444-555555555555}")), 0);
    ASSERT_NE(DGCreateDockablePalette(1, 30001, 1, Recorder, 9, GS::Guid()), 0);
    ACAPI_RegisterModelessWindow(101, PalCallback, 5, open);
    ACAPI_RegisterModelessWindow(32466, PalCallback, 5, closed);
    ACAPI_RegisterModelessWindow(103, PalCallback, 5, gone);
    ACAPI_RegisterModelessWindow(104, PalCallback, 5, APINULLGuid);
    // The note has to be taken while the windows and registrations still exist, hence before the
    // unregistering.
    HostUI::NoteOpenPalettes();
    for (Int32 ref : {101, 32466, 103, 104}) ACAPI_UnregisterModelessWindow(ref);

    // The next session: the add-on registers its palettes anew.
    g_pal.clear();
    ACAPI_RegisterModelessWindow(32466, PalCallback, 5, closed);
    // The open palette comes back under 32465 instead of 101, which shows that the guid decides.
    ACAPI_RegisterModelessWindow(32465, PalCallback, 5, open);
    ACAPI_RegisterModelessWindow(201, PalCallback, 5, APINULLGuid);
    HostUI::OpenNotedPalettes();
    ASSERT_EQ(g_pal.size(), 1u);
    EXPECT_EQ(g_pal[0].first, 32465);
    EXPECT_EQ(g_pal[0].second, APIPalMsg_OpenPalette);
    HostUI::OpenNotedPalettes();
    EXPECT_EQ(g_pal.size(), 1u) << "one start-up, one round";
}

// ---- alerts -------------------------------------------------------------------------------------------------

TEST_F(Dialogs, AlertsAreAnsweredFromTheQueueAndCheckedAgainstExpectations)
{
    // An answer holds the button to press and two optional conditions, an alert type and a text;
    // std::nullopt leaves a condition out.
    HostUI::QueueAlertAnswer({2, DG_WARNING, std::string("Reserve")});
    EXPECT_EQ(DGAlert(DG_WARNING, GS::UniString("Title"), GS::UniString("Reserve them?"), GS::UniString(),
                      GS::UniString("Reserve"), GS::UniString("Cancel")),
              2);
    ASSERT_EQ(HostUI::Alerts().size(), 1u);
    EXPECT_EQ(HostUI::Alerts()[0].answer, 2);
    // Wrong type, and a button that the alert does not offer.
    HostUI::QueueAlertAnswer({1, DG_ERROR, std::nullopt});
    EXPECT_THROW(DGAlert(DG_WARNING, GS::UniString("t"), GS::UniString("x"), GS::UniString()), HostEmu::StrictViolation);
    HostUI::QueueAlertAnswer({3, std::nullopt, std::nullopt});
    EXPECT_THROW(DGAlert(DG_ERROR, GS::UniString("t"), GS::UniString("x"), GS::UniString(), GS::UniString("OK")),
                 HostEmu::StrictViolation);
    // A button without a text is not shown, even when a later one is: the answer is refused in any mode.
    HostEmu::SetStrict(false);
    // Empties the record of failed checks first, so the one counted below belongs to the next
    // alert.
    HostUI::TakeFailedAnswerChecks();
    // Button 2 has an empty text between Yes and No. The answer is refused and recorded, and the
    // alert returns 1 instead.
    HostUI::QueueAlertAnswer({2, std::nullopt, std::nullopt}, "alert answer 2 (t.tvs:4)");
    EXPECT_EQ(DGAlert(DG_WARNING, GS::UniString("t"), GS::UniString("x"), GS::UniString(), GS::UniString("Yes"),
                      GS::UniString(), GS::UniString("No")),
              1);
    auto failed = HostUI::TakeFailedAnswerChecks();
    ASSERT_EQ(failed.size(), 1u);
    // rfind with position 0 tests for a prefix, so the text may go on after it.
    EXPECT_EQ(failed[0].rfind("alert answer 2 (t.tvs:4): the alert shows no button 2", 0), 0u) << failed[0];
    HostEmu::SetStrict(true);
}

TEST_F(Dialogs, AnswersLeftUnusedAreListedByTheirLabels)
{
    HostUI::QueueAlertAnswer({1, std::nullopt, std::nullopt}, "alert answer 1 (a.tvs:1)");
    HostUI::QueueAlertAnswer({2, std::nullopt, std::nullopt});
    HostUI::InputAction click;
    click.label = "input click 1 2 (a.tvs:3)";
    HostUI::QueueInput(click);
    HostUI::InputAction cancel;
    cancel.kind = HostUI::InputAction::Cancel;
    HostUI::QueueInput(cancel);
    HostUI::FileAnswer file;
    file.path = "/w/out.csv";
    HostUI::QueueFileAnswer(file);
    // Entries with a label are listed by it; those without one get a text built from their kind
    // and value, such as "input cancel".
    EXPECT_EQ(HostUI::UnusedAnswers(), (std::vector<std::string>{"alert answer 1 (a.tvs:1)", "alert answer 2",
                                                                  "input click 1 2 (a.tvs:3)", "input cancel",
                                                                  "file answer /w/out.csv"}));
    HostUI::QueueAlertAnswer({1, std::nullopt, std::nullopt}, "");
    // Answers are used in the order they were queued, so this alert takes the first one and not
    // the one just added.
    EXPECT_EQ(DGAlert(DG_ERROR, GS::UniString("t"), GS::UniString("x"), GS::UniString()), 1);
    EXPECT_EQ(HostUI::UnusedAnswers().front(), "alert answer 2") << "the used answer leaves the list with its label";
}

TEST_F(Dialogs, EmptyAlertQueueFailsATestRunAndPressesButtonOneOtherwise)
{
    EXPECT_THROW(DGAlert(DG_ERROR, GS::UniString("t"), GS::UniString("x"), GS::UniString()), HostEmu::StrictViolation);
    HostEmu::SetStrict(false);
    // With every button text empty the host still offers button 1.
    EXPECT_EQ(DGAlert(DG_ERROR, GS::UniString(), GS::UniString(), GS::UniString()), 1);
    HostEmu::SetStrict(true);
}

// ---- numbers ------------------------------------------------------------------------------------------------

TEST(NumberTexts, FormatsArePinned)
{
    struct Case {
        double v;
        const char* text;
    };
    // Format 6 gives three decimals with rounding: 1234.5678 becomes 1234.568, and -0.0004 rounds
    // to zero and loses its minus sign.
    for (Case c : {Case{1.5, "1.500"}, Case{-0.0004, "0.000"}, Case{1234.5678, "1234.568"}, Case{-2.0, "-2.000"}})
        EXPECT_EQ(DGDoubleToString(c.v, 6).ToUtf8(), c.text) << c.v;
    EXPECT_EQ(DGLongToString(-42, 8).ToUtf8(), "-42");
    EXPECT_EQ(DGLongToString(1000000, 9).ToUtf8(), "1000000");
}

}  // namespace
