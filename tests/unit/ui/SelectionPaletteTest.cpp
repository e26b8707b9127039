// The selection palette selects the add-on's objects by kind and by category: the categories of the
// ticked rows (by their index, whatever their position), the ticked kinds, ridge lines with their 2D
// lines, elements on hidden layers included.
#include <algorithm>
#include <vector>

#include "../core/CoreFixture.hpp"

using namespace CoreTest;

namespace {

constexpr short Palette = SelectionPalette::ResourceId;

class SelectionByKind : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        LoadAddOn();
        HostServices::DrainEventLoop();
    }
    // An add-on object of the kind in the category (index), at (x, 0).
    API_Guid Object(int kind, int index, double x, API_AttributeIndex layer = 1)
    {
        const API_Guid guid = CreateObject(Tervalon::subType[kind], x, 0, layer);
        EXPECT_EQ(HostWorld::UserSetParameter(guid, "iCategory", index), NoError);
        return guid;
    }
    static void Open()
    {
        addOn->OpenSelectionPalette();
        ASSERT_NE(HostUI::FindWindow(Palette), 0);
    }
    static short Window() { return HostUI::FindWindow(Palette); }
    static void Check(short item, bool on) { HostUI::SetCheck(Window(), item, on); }
    static void Press(short item)
    {
        HostUI::Click(Window(), item);
        HostServices::DrainEventLoop();
    }
    // A click on the category row's tick (x 10) or name (x 100).
    static void ClickRow(short row, short x = 10) { HostUI::ClickListRow(Window(), SelectionPalette::CategoryListItem, row, x); }
    static HostUI::ItemState Item(short item)
    {
        HostUI::ItemState state;
        EXPECT_TRUE(HostUI::GetItemState(Window(), item, &state)) << item;
        return state;
    }
    static std::vector<API_Guid> Selection()
    {
        std::vector<API_Guid> guids;
        for (const API_Neig& neig : Tervalon::SelectedNeigs()) guids.push_back(neig.guid);
        return guids;
    }
};

}  // namespace

TEST_F(SelectionByKind, AllKindsSelectEveryKindARidgeLineAfterItsLineAndNoFill)
{
    const API_Guid spot = Object(Tervalon::SubTypeSpotLevel, 2, 0);
    const API_Guid fall = Object(Tervalon::SubTypeFallLine, 2, 1);
    const API_Guid ridge = Object(Tervalon::SubTypeRidgeLine, 2, 2);
    const API_Guid surface = Object(Tervalon::SubTypeSurface, 2, 3);
    const API_Guid line = CreatePolyline({{0, 0}, {5, 0}});
    const API_Guid fill = CreatePolyline({{0, 5}, {5, 5}});
    Link(ridge, line, LinkLineGeometry);
    Link(surface, fill, LinkSurfaceFill);
    const API_Guid wall = CreateObject(Tervalon::OptionLibPartGuid, 9, 0);
    Open();
    Check(SelectionPalette::AllKindsItem, true);
    for (short item = 3; item <= 6; ++item) EXPECT_FALSE(Item(item).enabled) << item;
    Check(SelectionPalette::AllCategoriesItem, true);
    Press(SelectionPalette::SelectItem);
    EXPECT_EQ(Selection(), (std::vector<API_Guid>{spot, fall, line, ridge, surface}));
    (void)wall;
    // All kinds cleared and only ridge lines ticked.
    Check(SelectionPalette::AllKindsItem, false);
    for (short item = 3; item <= 6; ++item) EXPECT_TRUE(Item(item).enabled) << item;
    Check(SelectionPalette::RidgeLinesItem, true);
    Press(SelectionPalette::SelectItem);
    EXPECT_EQ(Selection(), (std::vector<API_Guid>{line, ridge}));
}

TEST_F(SelectionByKind, ARowStandsForTheCategoryItShowsNotForItsPosition)
{
    // A category in the middle of the list goes: the third row now shows the category of index 4.
    addOn->categories.AddCategory(GS::UniString("Fourth"));
    addOn->categories.DeleteCategory(1);
    GS::UniString name;
    Int32 id = 0;
    addOn->categories.GetCategory(2, name, id);
    ASSERT_EQ(id + 1, 4);
    const API_Guid third = Object(Tervalon::SubTypeSpotLevel, 3, 0);
    const API_Guid fourth = Object(Tervalon::SubTypeSpotLevel, 4, 1);
    Open();
    EXPECT_EQ(Item(SelectionPalette::CategoryListItem).rows.size(), 3u);
    Check(SelectionPalette::SpotLevelsItem, true);
    ClickRow(3);
    EXPECT_EQ(Item(SelectionPalette::CategoryListItem).rows[2].icons[0], DG_ICON_TICKED);
    Press(SelectionPalette::SelectItem);
    EXPECT_EQ(Selection(), (std::vector<API_Guid>{fourth}));
    (void)third;
}

TEST_F(SelectionByKind, OnlyAClickOnTheTickToggles)
{
    Open();
    const short list = SelectionPalette::CategoryListItem;
    ClickRow(2, 100);  // the name
    EXPECT_EQ(Item(list).rows[1].icons[0], DG_ICON_UNTICKED);
    ClickRow(2, 25);  // the tick field's last pixel
    EXPECT_EQ(Item(list).rows[1].icons[0], DG_ICON_TICKED);
    ClickRow(2, 0);
    EXPECT_EQ(Item(list).rows[1].icons[0], DG_ICON_UNTICKED);
    // While all categories count, the rows are grey and take no tick.
    Check(SelectionPalette::AllCategoriesItem, true);
    EXPECT_EQ(Item(list).rows[0].r, 50000);
    EXPECT_EQ(Item(list).rows[2].b, 50000);
    ClickRow(1);
    EXPECT_EQ(Item(list).rows[0].icons[0], DG_ICON_UNTICKED);
    Check(SelectionPalette::AllCategoriesItem, false);
    EXPECT_EQ(Item(list).rows[0].r, 0);
}

TEST_F(SelectionByKind, SelectAddAndRemove)
{
    const API_Guid a = Object(Tervalon::SubTypeSpotLevel, 1, 0);
    const API_Guid b = Object(Tervalon::SubTypeSpotLevel, 2, 1);
    const API_Guid fall = Object(Tervalon::SubTypeFallLine, 2, 2);
    Open();
    Check(SelectionPalette::SpotLevelsItem, true);
    ClickRow(1);
    Press(SelectionPalette::SelectItem);
    EXPECT_EQ(Selection(), (std::vector<API_Guid>{a}));
    // Add: the fall lines of category 2 join.
    Check(SelectionPalette::SpotLevelsItem, false);
    Check(SelectionPalette::FallLinesItem, true);
    ClickRow(1);
    ClickRow(2);
    Press(SelectionPalette::AddItem);
    EXPECT_EQ(Selection(), (std::vector<API_Guid>{a, fall}));
    // Remove: spot levels of both categories leave; b was not selected.
    Check(SelectionPalette::FallLinesItem, false);
    Check(SelectionPalette::SpotLevelsItem, true);
    ClickRow(1);
    Press(SelectionPalette::RemoveItem);
    EXPECT_EQ(Selection(), (std::vector<API_Guid>{fall}));
    (void)b;
}

// With no category or no kind ticked nothing can match: each button leaves the selection as it is and
// says what to tick.
TEST_F(SelectionByKind, NothingTickedLeavesTheSelectionAndSaysWhatToTick)
{
    const API_Guid a = Object(Tervalon::SubTypeSpotLevel, 1, 0);
    ASSERT_EQ(HostServices::UserSelect({a}), NoError);
    Open();
    const struct {
        bool kindTicked, categoryTicked;
        const char* told;
    } states[] = {
        {true, false, "No category is ticked. Tick the categories to select from, or All categories."},
        {false, true, "No kind of element is ticked. Tick the kinds to select, or All kinds."},
        {false, false, "No category is ticked."},
    };
    for (const auto& state : states) {
        Check(SelectionPalette::SpotLevelsItem, state.kindTicked);
        if (Item(SelectionPalette::CategoryListItem).rows[0].icons[0] == DG_ICON_TICKED) ClickRow(1);
        if (state.categoryTicked) ClickRow(1);
        for (const short button : {SelectionPalette::SelectItem, SelectionPalette::AddItem, SelectionPalette::RemoveItem}) {
            HostUI::AlertAnswer told;
            told.type = DG_INFORMATION;
            told.text = state.told;
            HostUI::QueueAlertAnswer(told);
            Press(button);
            EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u) << state.told << " button " << button;
            EXPECT_EQ(Selection(), std::vector<API_Guid>{a}) << state.told << " button " << button;
        }
    }
}

TEST_F(SelectionByKind, ElementsOnHiddenLayersAreSelectedToo)
{
    const API_AttributeIndex layer = HostWorld::CreateLayer("later hidden");
    const API_Guid shown = Object(Tervalon::SubTypeSpotLevel, 1, 0);
    const API_Guid onHidden = Object(Tervalon::SubTypeSpotLevel, 1, 1, layer);
    ASSERT_TRUE(HostWorld::SetLayerFlags(layer, APILay_Hidden));
    Open();
    Check(SelectionPalette::SpotLevelsItem, true);
    Check(SelectionPalette::AllCategoriesItem, true);
    Press(SelectionPalette::SelectItem);
    EXPECT_EQ(Selection(), (std::vector<API_Guid>{shown, onHidden}));
}

// The kinds and categories are read from the floor plan also while another window is in front.
TEST_F(SelectionByKind, TheSearchReadsTheFloorPlanWhateverWindowIsInFront)
{
    const API_Guid a = Object(Tervalon::SubTypeSpotLevel, 2, 0);
    Open();
    Check(SelectionPalette::SpotLevelsItem, true);
    ClickRow(2);
    HostWorld::SetCurrentWindow(APIWind_LayoutID);
    Press(SelectionPalette::SelectItem);
    EXPECT_EQ(Selection(), std::vector<API_Guid>{a});
    API_DatabaseInfo current{};
    ASSERT_EQ(ACAPI_Database(APIDb_GetCurrentDatabaseID, &current), NoError);
    EXPECT_EQ(current.typeID, APIWind_LayoutID);
}

TEST_F(SelectionByKind, TicksLastWhileTheCategoryCountStays)
{
    Open();
    ClickRow(2);
    Press(SelectionPalette::CloseItem);
    EXPECT_EQ(Window(), 0);
    Open();
    EXPECT_EQ(Item(SelectionPalette::CategoryListItem).rows[1].icons[0], DG_ICON_TICKED);
    Press(SelectionPalette::CloseItem);
    // A category added: every tick goes.
    addOn->categories.AddCategory(GS::UniString("More"));
    Open();
    const HostUI::ItemState list = Item(SelectionPalette::CategoryListItem);
    ASSERT_EQ(list.rows.size(), 4u);
    for (const auto& row : list.rows) EXPECT_EQ(row.icons[0], DG_ICON_UNTICKED);
    EXPECT_EQ(list.rows[3].cells[1], "More");
}

// The category palette opens the selection palette and the duplicate check, each 30 to the right of and
// 50 below the mouse.
TEST_F(SelectionByKind, TheCategoryPaletteOpensItAndTheDuplicateCheckBesideTheMouse)
{
    HostServices::InvokeMenu(32503, 8);
    const short categories = HostUI::FindWindow(CategoryPalette::ResourceId);
    ASSERT_NE(categories, 0);
    const struct {
        short item;
        short resId;
        short mouseX, mouseY;
    } cases[] = {
        {4, Palette, 100, 200},
        {3, DuplicationPalette::ResourceId, 340, 120},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resId);
        HostUI::SetMousePosition(c.mouseX, c.mouseY);
        HostUI::Click(categories, c.item);
        ASSERT_NE(HostUI::FindWindow(c.resId), 0);
        const std::vector<HostUI::WindowInfo> windows = HostUI::Windows();
        const auto window = std::find_if(windows.begin(), windows.end(), [&](const HostUI::WindowInfo& w) { return w.resId == c.resId; });
        ASSERT_NE(window, windows.end());
        EXPECT_EQ(window->left, c.mouseX + 30);
        EXPECT_EQ(window->top, c.mouseY + 50);
    }
}
