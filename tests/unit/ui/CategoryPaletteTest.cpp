// The category pop-ups of the category palette, the category page and the all-commands palette: what
// they show of the model and of the selection, and what choosing in them does.
#include <cstring>

#include "CategoryFixture.hpp"
#include "foundation/RARUrud.hpp"

#include "HostIO.hpp"

using namespace CategoryWindowsTest;

namespace {

const std::vector<std::string> kDefaults = {"Tervalon Existing", "Tervalon New", "Tervalon Demolished"};

}  // namespace

using CategoryPopups = CategoryWindows;

// Selections with several categories, one after the other, leave one "varies..." item, selected; choosing
// it changes nothing; a selection of one category takes it away.
TEST_F(CategoryPopups, SeveralCategoriesShowOneVariesItem)
{
    const short palette = OpenCategoryPalette();
    const API_Guid a = Filed(kSpotLevelPart, 1, 0);
    const API_Guid b = Filed(kSpotLevelPart, 2, 1);
    const API_Guid c = Filed(kFallLinePart, 3, 2);
    ASSERT_EQ(HostServices::UserSelect({a, b}), NoError);
    HostServices::DrainEventLoop();
    ASSERT_EQ(HostServices::UserSelect({b, c}), NoError);
    HostServices::DrainEventLoop();
    std::vector<std::string> expected = kDefaults;
    expected.push_back("varies...");
    EXPECT_EQ(PopupItems(palette, 1), expected);
    EXPECT_EQ(PopupSelected(palette, 1), 4);

    const std::size_t steps = HostWorld::UndoStepNames().size();
    HostUI::SelectPopup(palette, 1, 4);
    EXPECT_EQ(addOn->categories.GetActIndex(), 1);
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    EXPECT_EQ(Category(b), 2);
    EXPECT_EQ(Category(c), 3);

    ASSERT_EQ(HostServices::UserSelect({c}), NoError);
    HostServices::DrainEventLoop();
    EXPECT_EQ(PopupItems(palette, 1), kDefaults);
    EXPECT_EQ(PopupSelected(palette, 1), 3);
}

// A category named "varies..." (a category file or a pasted element can bring the name, though the
// category dialog refuses it) is a category like any other: a selection of one category leaves its item
// in the pop-up, and choosing it makes it active and files the selection; only the item the pop-up adds
// after its categories stands for a selection of several.
TEST_F(CategoryPopups, ACategoryNamedVariesIsTheCategoryAndNotThePopupsOwnItem)
{
    ASSERT_TRUE(addOn->categories.AddCategory(GS::UniString("varies...")));  // id 3, index 4
    const short palette = OpenCategoryPalette();
    const API_Guid a = Filed(kSpotLevelPart, 1, 0);
    const API_Guid b = Filed(kSpotLevelPart, 2, 1);
    std::vector<std::string> categories = kDefaults;
    categories.push_back("varies...");

    ASSERT_EQ(HostServices::UserSelect({a, b}), NoError);
    HostServices::DrainEventLoop();
    std::vector<std::string> withOwn = categories;
    withOwn.push_back("varies...");
    EXPECT_EQ(PopupItems(palette, 1), withOwn);
    EXPECT_EQ(PopupSelected(palette, 1), 5);
    // The pop-up's own item: nothing is chosen or filed.
    HostUI::SelectPopup(palette, 1, 5);
    EXPECT_EQ(addOn->categories.GetActIndex(), 1);
    EXPECT_EQ(Category(a), 1);
    EXPECT_EQ(Category(b), 2);

    ASSERT_EQ(HostServices::UserSelect({a}), NoError);
    HostServices::DrainEventLoop();
    EXPECT_EQ(PopupItems(palette, 1), categories);
    EXPECT_EQ(PopupSelected(palette, 1), 1);
    // The category: chosen and filed at the first choice.
    HostUI::SelectPopup(palette, 1, 4);
    HostServices::DrainEventLoop();
    EXPECT_EQ(addOn->categories.GetActIndex(), 4);
    EXPECT_EQ(Category(a), 4);
    EXPECT_EQ(PopupItems(palette, 1), categories);
}

// A pop-up that still shows categories the model no longer has (the model changed behind it) is refilled
// when the user chooses in it, and nothing is filed.
TEST_F(CategoryPopups, AStaleChoiceRefillsThePopupAndChangesNothing)
{
    const short palette = OpenCategoryPalette();
    const API_Guid spot = Filed(kSpotLevelPart, 1);
    ASSERT_EQ(HostServices::UserSelect({spot}), NoError);
    HostServices::DrainEventLoop();
    struct Case {
        const char* what;
        short choice;
        std::vector<std::string> shownAfter;
    };
    const Case cases[] = {
        {"a category renamed", 2, {"Tervalon Existing", "Renamed", "Tervalon Demolished"}},
        {"a category deleted", 3, {"Tervalon Existing", "Tervalon New"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        addOn->categories = SpotLevelCategories();
        addOn->RefreshCategoryPopups();
        // The model changes without telling the pop-ups.
        if (c.shownAfter.size() == 3)
            addOn->categories.names[1] = GS::UniString("Renamed");
        else
            addOn->categories.DeleteCategory(2);
        const std::size_t steps = HostWorld::UndoStepNames().size();
        HostUI::SelectPopup(palette, 1, c.choice);
        EXPECT_EQ(addOn->categories.GetActIndex(), 1);
        EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
        EXPECT_EQ(Category(spot), 1);
        EXPECT_EQ(PopupItems(palette, 1), c.shownAfter);
        EXPECT_EQ(PopupSelected(palette, 1), 1);
    }
}

// Opening another project refills every category pop-up that shows, so that none lists the categories of
// the project before.
TEST_F(CategoryPopups, AnOpenedProjectsCategoriesReachEveryPopup)
{
    const short palette = OpenCategoryPalette();
    const short page = OpenCategoryPage();
    addOn->toolPalette.MakePaletteDialog(5);
    ASSERT_NE(page, 0);
    ASSERT_EQ(PopupItems(palette, 1), kDefaults);
    const std::string site = std::string(TERVALON_SOURCE_DIR) + "/tests/scenarios/fixtures/categories_site.json";
    ASSERT_TRUE(HostServices::OpenProject(site));
    HostServices::DrainEventLoop();
    const std::vector<std::string> opened = ModelNames();
    ASSERT_EQ(opened, (std::vector<std::string>{"Tervalon Existing", "Böschung \"Süd\"; 2", "日本庭園"}));
    EXPECT_EQ(PopupItems(CategoryPalette::ResourceId, 1), opened);
    EXPECT_EQ(PopupItems(CategoryTabPage::ResourceId, 1), opened);
    EXPECT_EQ(PopupItems(ToolPalette::ResourceId, ToolPalette::CategoryPopupItem), opened);
    EXPECT_EQ(PopupSelected(CategoryPalette::ResourceId, 1), 2);
}

// Choosing in one window's pop-up shows the chosen category in the other two; the chooser's own pop-up
// keeps what the user set.
TEST_F(CategoryPopups, AChoiceShowsInTheOtherPopups)
{
    const short palette = OpenCategoryPalette();
    const short page = OpenCategoryPage();
    addOn->toolPalette.MakePaletteDialog(5);
    const short tools = HostUI::FindWindow(ToolPalette::ResourceId);
    struct Case {
        short window, item, choice;
    };
    for (const Case& c : {Case{palette, 1, 2}, Case{page, 1, 3}, Case{tools, ToolPalette::CategoryPopupItem, 1}}) {
        HostUI::SelectPopup(c.window, c.item, c.choice);
        EXPECT_EQ(addOn->categories.GetActOrdinal(), c.choice);
        EXPECT_EQ(PopupSelected(palette, 1), c.choice);
        EXPECT_EQ(PopupSelected(page, 1), c.choice);
        EXPECT_EQ(PopupSelected(tools, ToolPalette::CategoryPopupItem), c.choice);
    }
    EXPECT_TRUE(HostWorld::UndoStepNames().empty()) << "nothing selected: no step";
}

// An element that names no category (no "iCategory" in its parameters, as elements of older versions)
// adds nothing to what the pop-ups show of the selection: beside a spot level it leaves that spot level's
// category, alone it leaves the active category, and never a "varies..." item.
TEST_F(CategoryPopups, AnElementWithoutACategoryShowsNone)
{
    const short palette = OpenCategoryPalette();
    const short page = OpenCategoryPage();
    const API_Guid spot = Filed(kSpotLevelPart, 2, 0);
    const API_Guid fall = Filed(kFallLinePart, 3, 1);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Older element", [&]() -> GSErrCode {
                  API_ElementMemo memo{};
                  GSErrCode err = ACAPI_Element_GetMemo(fall, &memo, APIMemoMask_AddPars);
                  const Int32 i = RARUrud::GetParamIndex("iCategory", memo.params);
                  if (err == NoError && i >= 0) {
                      std::strcpy((*memo.params)[i].name, "iOther");
                      err = ACAPI_Element_ChangeMemo(fall, APIMemoMask_AddPars, &memo);
                  }
                  ACAPI_DisposeElemMemoHdls(&memo);
                  return err;
              }),
              NoError);
    ASSERT_EQ(addOn->GetCategoryIndexForElement(fall), -1);
    ASSERT_EQ(addOn->categories.GetActOrdinal(), 1);
    struct Case {
        const char* what;
        std::vector<API_Guid> selected;
        short shown;
    };
    const Case cases[] = {
        {"beside a spot level", {fall, spot}, 2},
        {"alone", {fall}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(HostServices::UserSelect(c.selected), NoError);
        HostServices::DrainEventLoop();
        for (short window : {palette, page}) {
            EXPECT_EQ(PopupItems(window, 1), kDefaults);
            EXPECT_EQ(PopupSelected(window, 1), c.shown);
        }
    }
}

// The pop-ups tell one category or that the categories vary: a selection is read for them only while one
// shows, and only until a second category turns up (a proposal selects every spot level of a site, each
// read with its parameters).
TEST_F(CategoryPopups, ASelectionIsReadOnlyAsFarAsThePopupsShowIt)
{
    std::vector<API_Guid> spots;  // the second in category 2, the others in category 1
    for (int i = 0; i < 12; ++i) spots.push_back(Filed(kSpotLevelPart, i == 1 ? 2 : 1, i));
    const std::vector<API_Guid> sameCategory(spots.begin() + 2, spots.end());
    auto listsRead = [](const std::vector<API_Guid>& selection) {
        HostServices::UserSelect({});
        HostServices::DrainEventLoop();
        HostEmu::ClearCallLog();
        HostEmu::SetCallLogging(true);
        EXPECT_EQ(HostServices::UserSelect(selection), NoError);
        HostServices::DrainEventLoop();
        HostEmu::SetCallLogging(false);
        int reads = 0;
        for (const std::string& call : HostEmu::CallLog()) reads += call.rfind("ACAPI_Element_GetMemo", 0) == 0 ? 1 : 0;
        return reads;
    };
    EXPECT_EQ(listsRead(spots), 0);
    const short palette = OpenCategoryPalette();
    EXPECT_EQ(listsRead(spots), 2);
    EXPECT_EQ(PopupSelected(palette, 1), 4);  // "varies..."
    EXPECT_EQ(listsRead(sameCategory), static_cast<int>(sameCategory.size()));
    EXPECT_EQ(PopupSelected(palette, 1), 1);
}
