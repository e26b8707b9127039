// UInterface: alerts from string lists, menu flags and texts, pop-ups filled from resources, list-box
// tab fields and attribute icons.
#include <cstring>

#include "DialogsFixture.hpp"
#include "HostServices.hpp"
#include "foundation/UInterface.hpp"

using namespace DialogsTest;

namespace {

constexpr short ListDialog = 31031;
// Strings 1, 2, 4 and 5: the third is missing.
constexpr short GappedStringList = 31051;

// Reads the entries from the host's own item state rather than through the DG pop-up calls, so the
// tests see what the dialog holds, independent of those calls.
std::vector<std::string> PopupTexts(short dialId, short item)
{
    HostUI::ItemState st;
    HostUI::GetItemState(dialId, item, &st);
    return st.popupItems;
}

}  // namespace

// Surrounds every test with two registered string lists and an empty queue of alert answers. Tests
// that need a dialog call OpenPopupDialog themselves; the list-box test builds its own.
class Interface : public DialogsFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first and the base tear-down last, so what is registered here sits
        // inside the environment of the base fixture.
        DialogsFixture::SetUp();
        // Strings are addressed from 1: in list 32551, index 3 is "Categories" and index 5 the
        // long sentence.
        HostUI::RegisterStringList(32551, {"OK", "Cancel", "Categories", "Reserve", "The categories are reserved by another member."});
        HostUI::RegisterStringList(32550, {"OK", "b", "c", "Teamwork"});
        // Answers are queued ahead of the alert that takes them, so one left over from an earlier
        // test would be given to the wrong alert.
        HostUI::ClearAlertAnswers();
    }
    void TearDown() override
    {
        // The menu test loads the add-on; the others do not, hence the check. Unloading here
        // rather than in that test also covers an ASSERT that leaves it early.
        if (HostServices::IsAddOnLoaded()) HostServices::UnloadAddOn();
        DialogsFixture::TearDown();
    }
    // A modeless dialog with a pop-up (1) and a static text (2).
    short OpenPopupDialog()
    {
        HostUI::DialogResource res;
        res.id = 31032;
        res.kind = "modeless";
        res.width = 200;
        res.height = 100;
        HostUI::ItemResource popup;
        popup.number = 1;
        popup.type = DG_ITM_POPUPCONTROL;
        popup.right = 100;
        popup.bottom = 20;
        // "two" stands at positions 2 and 4, so a search by text can show which of the equal
        // entries it takes.
        popup.popupItems = {"one", "two", "three", "two"};
        HostUI::ItemResource text;
        text.number = 2;
        text.type = DG_ITM_STATICTEXT;
        text.text = "unchanged";
        text.right = 100;
        text.top = 30;
        text.bottom = 50;
        res.items = {popup, text};
        // The resource must be registered before DGModelessInit, which finds it by the number
        // 31032.
        HostUI::RegisterDialogResource(res);
        return DGModelessInit(ACAPI_GetOwnResModule(), 31032, ACAPI_GetOwnResModule(), nullptr, 0);
    }
};

TEST_F(Interface, AlertBoxTakesItsTextsFromTheStringList)
{
    const GSResModule own = ACAPI_GetOwnResModule();
    // One alert to raise: the type, the string list, the indices of title and large text, and the
    // texts these must turn into.
    struct Case {
        short type;
        int list, title, large;
        const char* wantTitle;
        const char* wantLarge;
    };
    // List 32550 has four strings, so index 96 finds nothing and the large text comes out empty
    // instead of failing the alert.
    const Case cases[] = {
        {-1, 32551, 3, 5, "Categories", "The categories are reserved by another member."},
        {-2, 32550, 4, 96, "Teamwork", ""},  // a missing string stays empty
        {-3, 32551, 1, 2, "OK", "Cancel"},
    };
    for (const Case& c : cases) {
        // The first field is the button the alert will report as pressed, which is why AlertBox
        // returns 1 here and 3 in the three-button case below.
        HostUI::QueueAlertAnswer({1, c.type, std::nullopt});
        // After the list come the indices of title, large text, small text and buttons 1 to 3. An
        // index of -1 leaves its text empty: here button 1 takes string 1, "OK", while the small
        // text and the other two buttons stay blank.
        EXPECT_EQ(UInterface::AlertBox(c.type, c.list, c.title, c.large, -1, 1, -1, -1, own, 0), 1);
        const HostUI::AlertRecord& a = HostUI::Alerts().back();
        EXPECT_EQ(a.type, c.type);
        EXPECT_EQ(a.title, c.wantTitle);
        EXPECT_EQ(a.largeText, c.wantLarge);
        EXPECT_EQ(a.smallText, "");
        EXPECT_EQ(a.button1, "OK");
        EXPECT_EQ(a.button2, "");
        EXPECT_EQ(a.button3, "");
    }

    // Every index -1: an alert with empty texts that still closes with button 1.
    HostUI::QueueAlertAnswer({1, -1, std::nullopt});
    EXPECT_EQ(UInterface::AlertBox(-1, 32551, -1, -1, -1, -1, -1, -1, own, 0), 1);
    const HostUI::AlertRecord& a = HostUI::Alerts().back();
    // The six texts joined are empty only if each one is, so a single comparison covers them.
    EXPECT_EQ(a.title + a.largeText + a.smallText + a.button1 + a.button2 + a.button3, "");

    // Three buttons: the answer is the button pressed.
    HostUI::QueueAlertAnswer({3, std::nullopt, std::nullopt});
    // With the indices 3, 5, 4, 1, 2, 3 the small text is string 4, "Reserve", and button 3 is
    // string 3, "Categories"; one string may serve twice, as title and as button.
    EXPECT_EQ(UInterface::AlertBox(-2, 32551, 3, 5, 4, 1, 2, 3, own, 0), 3);
    EXPECT_EQ(HostUI::Alerts().back().smallText, "Reserve");
    EXPECT_EQ(HostUI::Alerts().back().button3, "Categories");
}

TEST_F(Interface, FillPopUpStopsAtTheFirstMissingString)
{
    const short d = OpenPopupDialog();
    // The limit of 20 is larger than the list: filling ends after string 8 because there is no
    // ninth. The four entries from the dialog resource are gone afterwards, so a fill replaces and
    // does not append.
    UInterface::FillPopUpFromResource(d, 1, StringList, 20, ACAPI_GetOwnResModule());
    const auto texts = PopupTexts(d, 1);
    ASSERT_EQ(texts.size(), 8u);
    EXPECT_EQ(texts.front(), "OK");
    EXPECT_EQ(texts.back(), "Something went wrong");
    // Each entry carries the index of its string as user data, counted from 1 like the pop-up
    // items, so a caller can get back to the string from the selection.
    for (short i = 1; i <= 8; ++i) EXPECT_EQ(DGPopUpGetItemUserData(d, 1, i), i);

    // Here the limit ends the fill, not the list: 2 of the 8 strings are taken, and the eight
    // entries of the previous fill are dropped.
    UInterface::FillPopUpFromResource(d, 1, StringList, 2, ACAPI_GetOwnResModule());
    EXPECT_EQ(PopupTexts(d, 1), (std::vector<std::string>{"OK", "Cancel"}));
    // A list with a gap: the strings after the missing one are not taken.
    UInterface::FillPopUpFromResource(d, 1, GappedStringList, 5, ACAPI_GetOwnResModule());
    EXPECT_EQ(PopupTexts(d, 1), (std::vector<std::string>{"North", "East"}));
    // A list that does not exist behaves like one whose first string is missing: the pop-up ends
    // up empty and does not keep its old entries.
    UInterface::FillPopUpFromResource(d, 1, 30998, 5, ACAPI_GetOwnResModule());  // no such list
    EXPECT_TRUE(PopupTexts(d, 1).empty());
}

TEST_F(Interface, SelectPopupTextSelectsTheFirstMatchOnly)
{
    const short d = OpenPopupDialog();
    // Selecting item 3 first gives the failed search something to preserve: it must return false
    // and leave the selection at 3.
    DGPopUpSelectItem(d, 1, 3);
    EXPECT_FALSE(UInterface::SelectPopupText(d, 1, GS::UniString("four")));
    EXPECT_EQ(DGPopUpGetSelected(d, 1), 3);
    // The search begins at the top and not at the current selection: from item 3 it still goes to
    // the "two" at 2, not to the one at 4.
    EXPECT_TRUE(UInterface::SelectPopupText(d, 1, "two"));
    EXPECT_EQ(DGPopUpGetSelected(d, 1), 2);
    // The cast makes this a call with a null C string, which matches no entry and gives false.
    EXPECT_FALSE(UInterface::SelectPopupText(d, 1, static_cast<const char*>(nullptr)));
    EXPECT_TRUE(UInterface::SelectUCPopupText(d, 1, GS::UniString("one")));
    EXPECT_EQ(DGPopUpGetSelected(d, 1), 1);
}

TEST_F(Interface, ItemTextsAndReportsFromResources)
{
    const short d = OpenPopupDialog();
    // A missing string leaves the item's text as it was, unlike a pop-up fill, which clears the
    // old entries.
    UInterface::SetItemText(d, 2, StringList, 99, ACAPI_GetOwnResModule());
    EXPECT_EQ(Item(d, 2).text, "unchanged");
    UInterface::SetItemText(d, 2, StringList, 3, ACAPI_GetOwnResModule());
    EXPECT_EQ(Item(d, 2).text, "Dialog framework");

    // Without a string there is nothing to report, so no empty report is made either.
    UInterface::ResMessage(StringList, 99, ACAPI_GetOwnResModule());
    EXPECT_TRUE(HostUI::Reports().empty());
    // The text in the queued answer is part of string 8, "Something went wrong", the message
    // reported next.
    HostUI::QueueAlertAnswer({1, std::nullopt, std::string("went wrong")});
    UInterface::ResMessage(StringList, 8, ACAPI_GetOwnResModule());
    ASSERT_EQ(HostUI::Reports().size(), 1u);
    EXPECT_EQ(HostUI::Reports()[0], "Something went wrong");
    EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u);  // the report was shown
}

TEST_F(Interface, MenuFlagsAndTexts)
{
    HostServices::EntryPoints entry;
    // The entry points are functions linked into this test program and are handed over as
    // pointers. Loading comes before the menu calls below, which address the add-on's menu.
    entry.checkEnvironment = &Session::CheckEnvironment;
    entry.registerInterface = &Session::RegisterInterface;
    entry.initialize = &Session::Initialize;
    entry.freeData = &Session::FreeData;
    std::string error;
    ASSERT_TRUE(HostServices::LoadAddOnEntryPoints(entry, "/tmp/DialogsTest.bundle", &error)) << error;

    // Checked and disabled are separate bits, and each call changes its own and keeps the other:
    // the flags go from checked to checked and disabled, then to disabled alone, then to 0.
    EXPECT_EQ(UInterface::CheckMenuI(TestMenu, 2, true), NoError);
    EXPECT_EQ(HostServices::MenuItemFlags(TestMenu, 2), UInterface::MenuFlagChecked);
    EXPECT_EQ(UInterface::DisableMenuItem(TestMenu, 2, true), NoError);
    EXPECT_EQ(HostServices::MenuItemFlags(TestMenu, 2), UInterface::MenuFlagChecked | UInterface::MenuFlagDisabled);
    EXPECT_EQ(UInterface::CheckMenuI(TestMenu, 2, false), NoError);
    EXPECT_EQ(HostServices::MenuItemFlags(TestMenu, 2), UInterface::MenuFlagDisabled);
    EXPECT_EQ(UInterface::DisableMenuItem(TestMenu, 2, false), NoError);
    EXPECT_EQ(HostServices::MenuItemFlags(TestMenu, 2), 0);

    EXPECT_NE(UInterface::CheckMenuI(30997, 1, true), NoError);  // no such menu: nothing written
    EXPECT_EQ(HostServices::MenuItemFlags(30997, 1), 0);

    EXPECT_EQ(UInterface::SetMenuText(TestMenu, 3, "Hide roll-down"), NoError);
    EXPECT_EQ(HostServices::MenuItemText(TestMenu, 3).ToUtf8(), "Hide roll-down");
}

TEST_F(Interface, AttributeIcons)
{
    API_Attribute pen;
    pen.header.typeID = API_PenID;
    // Components from 0 to 1 become bytes by rounding: 0.5 * 255 = 127.5 gives the 128 expected
    // below.
    pen.pen.rgb = API_RGBColor{1.0, 0.5, 0.0};
    // The colour structure starts with alpha, while a pixel in memory ends with it: {0, 250, 251,
    // 252} is read back as 250, 251, 252, 0.
    const GX_ARGBColor light{0, 250, 251, 252};
    const GX_ARGBColor dark{0, 10, 11, 12};
    GSPixMapHandle pm = UInterface::CreateAttributeIcon(&pen, 6, 4, 1, &light, &dark);
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(GXGetGSPixMapWidth(pm), 6);
    EXPECT_EQ(GXGetGSPixMapHeight(pm), 4);
    EXPECT_DOUBLE_EQ(GXGetGSPixMapHResolution(pm), 72.0);
    auto px = [&](int x, int y) {
        // Four bytes per pixel and rows without padding: pixel (2, 2) of the 6 wide icon starts at
        // (2 * 6 + 2) * 4 = 56.
        const std::size_t at = (static_cast<std::size_t>(y) * 6 + static_cast<std::size_t>(x)) * 4;
        return std::vector<int>{pm->pixels[at], pm->pixels[at + 1], pm->pixels[at + 2], pm->pixels[at + 3]};
    };
    EXPECT_EQ(px(2, 2), (std::vector<int>{255, 128, 0, 0}));  // the pen's colour, alpha 0
    EXPECT_EQ(px(2, 0), (std::vector<int>{10, 11, 12, 0}));   // top edge dark
    EXPECT_EQ(px(0, 2), (std::vector<int>{10, 11, 12, 0}));   // left edge dark
    EXPECT_EQ(px(5, 2), (std::vector<int>{250, 251, 252, 0}));  // right edge light
    EXPECT_EQ(px(2, 3), (std::vector<int>{250, 251, 252, 0}));  // bottom edge light
    // The test owns each icon it gets and must delete it before pm is used for the next one.
    GXDeleteGSPixMap(pm);

    // A fill: its pattern tiled, set bits black, clear bits white.
    API_Attribute fill;
    fill.header.typeID = API_FilltypeID;
    // One byte per row, the highest bit leftmost: 0x80 sets x = 0 of row 0, 0x01 sets x = 7 of row
    // 1, and 0xFF fills row 2.
    const UInt8 pattern[8] = {0x80, 0x01, 0xFF, 0, 0, 0, 0, 0};
    std::memcpy(fill.filltype.bitPattern, pattern, 8);
    pm = UInterface::CreateAttributeIcon(&fill, 10, 3, 0, nullptr, nullptr);
    ASSERT_NE(pm, nullptr);
    // Looks at the first byte of the pixel only, which is enough to tell black from white.
    auto grey = [&](int x, int y) { return pm->pixels[(static_cast<std::size_t>(y) * 10 + static_cast<std::size_t>(x)) * 4]; };
    EXPECT_EQ(grey(0, 0), 0);
    EXPECT_EQ(grey(1, 0), 255);
    EXPECT_EQ(grey(8, 0), 0);  // tiled every 8 pixels
    EXPECT_EQ(grey(7, 1), 0);
    EXPECT_EQ(grey(6, 1), 255);
    EXPECT_EQ(grey(4, 2), 0);
    GXDeleteGSPixMap(pm);

    // The empty icon.
    API_Attribute layer;
    layer.header.typeID = API_LayerID;
    // No icon, and so nothing to delete, for a layer, for a null attribute, and for an edge
    // requested with one of its two colours missing.
    EXPECT_EQ(UInterface::CreateAttributeIcon(&layer, 16, 16, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(UInterface::CreateAttributeIcon(nullptr, 16, 16, 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(UInterface::CreateAttributeIcon(&pen, 16, 16, 1, &light, nullptr), nullptr);

    // By type and index: a 16 x 16 icon framed in the colour whose four components are 0.
    HostEmu::ResetProject();
    // This overload takes the attribute from the project, so the project is reset first to have
    // material 1 in a known state.
    pm = UInterface::CreateAttributeIcon(API_MaterialID, 1);
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(GXGetGSPixMapWidth(pm), 16);
    EXPECT_EQ(pm->pixels[(8 * 16 + 8) * 4], 204);
    EXPECT_EQ(pm->pixels[0], 0);
    // Byte (15 * 16 + 15) * 4 + 3 = 1023 is the alpha of the last pixel and the last byte of the
    // icon.
    EXPECT_EQ(pm->pixels[(15 * 16 + 15) * 4 + 3], 0);
    GXDeleteGSPixMap(pm);
    EXPECT_EQ(UInterface::CreateAttributeIcon(API_MaterialID, 999), nullptr);
}

TEST_F(Interface, ListTabFields)
{
    HostUI::DialogResource res;
    res.id = ListDialog;
    res.kind = "modeless";
    res.width = 300;
    res.height = 200;
    HostUI::ItemResource list;
    list.number = 1;
    list.type = DG_ITM_LISTBOX;
    list.left = 0;
    list.top = 0;
    list.right = 200;
    list.bottom = 150;
    // The edit text and the pop-up start as copies of the list item and shrink to 10 x 10, so the
    // sizes checked later can only come from the tab fields.
    HostUI::ItemResource edit = list;
    edit.number = 2;
    edit.type = DG_ITM_EDITTEXT;
    edit.right = 10;
    edit.bottom = 10;
    HostUI::ItemResource pop = edit;
    pop.number = 3;
    pop.type = DG_ITM_POPUPCONTROL;
    res.items = {list, edit, pop};
    HostUI::RegisterDialogResource(res);
    const short d = DGModelessInit(ACAPI_GetOwnResModule(), ListDialog, ACAPI_GetOwnResModule(), nullptr, 0);
    ASSERT_NE(d, 0);
    DGListSetItemHeight(d, 1, 20);
    DGListSetTabFieldCount(d, 1, 3);
    DGListSetTabFieldData(d, 1, 1, 0, 80, DG_IS_LEFT, 0, false, true);
    DGListSetTabFieldData(d, 1, 2, 80, 150, DG_IS_LEFT, 0, false, true);
    // Field 3 ends at 260, which is 60 beyond the list's width of 200, to give the update
    // something to correct.
    DGListSetTabFieldData(d, 1, 3, 150, 260, DG_IS_LEFT, 0, false, true);
    // Ties dialog items 2 and 3 to the fields of the same number; from then on their size follows
    // the field and the row height.
    DGListSetTabFieldItem(d, 1, 2, 2);
    DGListSetTabFieldItem(d, 1, 3, 3);

    UInterface::UpdateOnTabItems(d, 1, 2);
    short beg = 0, end = 0;
    DGListGetTabFieldData(d, 1, 3, &beg, &end, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(end, 200);  // pulled back to the list's width
    DGListGetTabFieldData(d, 1, 2, &beg, &end, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(end, 150);
    EXPECT_EQ(Item(d, 2).right - Item(d, 2).left, 68);  // 150 - 80 - 2
    // The row height of 20 less 2, the same margin as in the widths.
    EXPECT_EQ(Item(d, 2).bottom - Item(d, 2).top, 18);
    EXPECT_EQ(Item(d, 3).right - Item(d, 3).left, 48);  // 200 - 150 - 2

    // Header layout from the last field to the first, keeping each at least its minimum size.
    DGListSetHeaderItemMinSize(d, 1, 3, 70);
    DGListSetHeaderItemMinSize(d, 1, 2, 30);
    // Field 3 spans 150 to 200, only 50 wide; its minimum of 70 moves its start to 130. Field 2
    // then has to end at 130 and keeps its start, as 50 is above its minimum of 30. Field 1 stays
    // at 0 to 80.
    UInterface::UpdateHeaderSizes(d, 1);
    DGListGetTabFieldData(d, 1, 3, &beg, &end, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(beg, 130);
    EXPECT_EQ(end, 200);
    DGListGetTabFieldData(d, 1, 2, &beg, &end, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(beg, 80);
    EXPECT_EQ(end, 130);
    DGListGetTabFieldData(d, 1, 1, &beg, &end, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(beg, 0);
    EXPECT_EQ(end, 80);

    UInterface::HideOnTabs(d, 1);
    // A field item of 0 means that no dialog item is tied to the field any more.
    EXPECT_EQ(DGListGetTabFieldItem(d, 1, 2), 0);
    EXPECT_EQ(DGListGetTabFieldItem(d, 1, 3), 0);
}
