// The category commands of the add-on object: the selection filed under the category chosen in a pop-up.
#include "CategoryFixture.hpp"

using namespace CategoryWindowsTest;

namespace {

class SelectionCategory : public CategoryWindows {
protected:
    // A fourth category with its own layers; its index.
    int LayeredCategory(const char* name)
    {
        for (int s = 0; s < 6; ++s) slots[s] = Layer(std::string(name) + " " + std::to_string(s));
        EXPECT_TRUE(addOn->categories.AddCategory(GS::UniString(name), slots[0], slots[1], slots[2], slots[3],
                                                  slots[4], slots[5]));
        return addOn->categories.GetIndexByName(GS::UniString(name));
    }
    API_AttributeIndex slots[6] = {};
};

}  // namespace

// Two spot levels and the fall line between them, chosen into a category from the palette: one undo step
// files all three (index and layer); undo and redo take it back and forth. The active category is the
// chosen one afterwards.
TEST_F(SelectionCategory, ChoosingFilesTheSelectionInOneStep)
{
    const int index = LayeredCategory("Target");
    const short palette = OpenCategoryPalette();
    const API_Guid a = Filed(kSpotLevelPart, 1, 0);
    const API_Guid b = Filed(kSpotLevelPart, 2, 1);
    const API_Guid fall = Filed(kFallLinePart, 1, 2);
    const API_Guid other = Filed(kSpotLevelPart, 3, 3);
    ASSERT_EQ(HostServices::UserSelect({a, b, fall}), NoError);
    HostServices::DrainEventLoop();
    const std::size_t steps = HostWorld::UndoStepNames().size();

    HostUI::SelectPopup(palette, 1, 4);
    EXPECT_EQ(addOn->categories.GetActIndex(), index);
    ASSERT_EQ(HostWorld::UndoStepNames().size(), steps + 1);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Change category for selection");
    auto check = [&](int spots, API_AttributeIndex spotLayer, API_AttributeIndex fallLayer) {
        EXPECT_EQ(Category(a), spots);
        EXPECT_EQ(Category(b), spots);
        EXPECT_EQ(Category(fall), spots);
        EXPECT_EQ(LayerOf(a), spotLayer);
        EXPECT_EQ(LayerOf(b), spotLayer);
        EXPECT_EQ(LayerOf(fall), fallLayer);
        EXPECT_EQ(Category(other), 3);
        EXPECT_EQ(LayerOf(other), 1);
    };
    check(index, slots[0], slots[1]);
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_EQ(Category(a), 1);
    EXPECT_EQ(Category(b), 2);
    EXPECT_EQ(LayerOf(a), 1);
    EXPECT_EQ(LayerOf(fall), 1);
    ASSERT_EQ(HostServices::UserRedo(), NoError);
    check(index, slots[0], slots[1]);
}

// A ridge line reached through its polyline and a surface reached through its boundary fill move with
// their 2D line and fill; a contour line goes to the contour slot.
TEST_F(SelectionCategory, LinesAndFillsStandForTheirElements)
{
    const int index = LayeredCategory("Target");
    const API_Guid ridge = Filed(kRidgeLinePart, 1, 0);
    const API_Guid ridgeLine = CreatePolyline();
    const API_Guid contour = Filed(kRidgeLinePart, 1, 1);
    const API_Guid contourLine = CreatePolyline();
    const API_Guid surface = Filed(kSurfacePart, 1, 2);
    const API_Guid fill = CreateFill();
    for (const auto& [object, line] : {std::pair{ridge, ridgeLine}, std::pair{contour, contourLine}}) {
        Link(object, line, LinkLineGeometry);
        Link(line, object, LinkChild);
    }
    MakeContourLine(contour);
    Link(surface, fill, LinkSurfaceFill);
    Link(fill, surface, LinkMemberSurface);
    ASSERT_EQ(HostServices::UserSelect({ridgeLine, contourLine, fill}), NoError);
    HostServices::DrainEventLoop();

    HostUI::SelectPopup(OpenCategoryPalette(), 1, 4);
    const struct {
        API_Guid element;
        API_AttributeIndex layer;
    } cases[] = {{ridge, slots[2]},   {ridgeLine, slots[2]}, {contour, slots[3]},
                 {contourLine, slots[3]}, {surface, slots[4]},   {fill, slots[4]}};
    for (const auto& c : cases) EXPECT_EQ(LayerOf(c.element), c.layer);
    EXPECT_EQ(Category(ridge), index);
    EXPECT_EQ(Category(contour), index);
    EXPECT_EQ(Category(surface), index);
}

// With nothing of the add-on selected, choosing only makes the category active: no undo step.
TEST_F(SelectionCategory, NothingSelectedOnlySetsTheActiveCategory)
{
    const API_Guid line = CreatePolyline();  // a polyline without a ridge line is nothing of the add-on's
    ASSERT_EQ(HostServices::UserSelect({line}), NoError);
    HostServices::DrainEventLoop();
    const std::size_t steps = HostWorld::UndoStepNames().size();
    HostUI::SelectPopup(OpenCategoryPage(), 1, 3);
    EXPECT_EQ(addOn->categories.GetActIndex(), 3);
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
}

// After a category in the middle of the list is deleted, the third item is the third category: the page
// shows it and the selected spot level carries its index (id + 1, no longer 3).
TEST_F(SelectionCategory, TheOrdinalNamesTheCategoryAfterADeletionInTheMiddle)
{
    ASSERT_TRUE(addOn->categories.AddCategory(GS::UniString("Fourth")));
    addOn->categories.DeleteCategory(1);
    addOn->RefreshCategoryPopups();
    const short palette = OpenCategoryPalette();
    const short page = OpenCategoryPage();
    const API_Guid spot = Filed(kSpotLevelPart, 1);
    ASSERT_EQ(HostServices::UserSelect({spot}), NoError);
    HostServices::DrainEventLoop();
    HostUI::SelectPopup(palette, 1, 3);
    EXPECT_EQ(Category(spot), 4);
    EXPECT_EQ(addOn->categories.GetActIndex(), 4);
    EXPECT_EQ(PopupSelected(page, 1), 3);
    EXPECT_EQ(PopupItems(page, 1)[2], "Fourth");
}

// With a section in front the selection is filed on the floor plan and the section comes back; with
// another window in front only the database is switched for the time of the command. Both happen also
// with nothing selected.
TEST_F(SelectionCategory, OtherWindowsGiveWayToTheFloorPlan)
{
    const API_Guid spot = Filed(kSpotLevelPart, 1);
    const short palette = OpenCategoryPalette();
    API_Guid cut = APINULLGuid;
    Command("Cut plane", [&] {
        API_Element plane;
        plane.header.typeID = API_CutPlaneID;
        plane.header.layer = 1;
        ASSERT_EQ(ACAPI_Element_Create(&plane, nullptr), NoError);
        cut = plane.header.guid;
    });
    HostEmu::SetCallLogging(true);
    struct Case {
        API_DatabaseTypeID window;
        bool selected;
        const char* switchCall;
    };
    for (const Case& c : {Case{APIWind_SectionID, true, "ACAPI_Automate CHWD"}, Case{APIWind_ElevationID, false, "ACAPI_Automate CHWD"},
                          Case{APIWind_DetailID, true, "ACAPI_Database CDAT"}}) {
        HostWorld::SetCurrentWindow(c.window, c.window == APIWind_DetailID ? APINULLGuid : cut);
        if (c.selected) {
            ASSERT_EQ(HostServices::UserSelect({spot}), NoError);
        } else {
            HostServices::UserDeselectAll();
        }
        HostServices::DrainEventLoop();
        HostEmu::ClearCallLog();
        HostUI::SelectPopup(palette, 1, c.selected ? 2 : 3);
        EXPECT_EQ(HostWorld::CurrentWindowType(), c.window);
        EXPECT_EQ(HostWorld::CurrentDatabaseType(), c.window);
        int switches = 0;
        for (const std::string& call : HostEmu::CallLog()) switches += call.rfind(c.switchCall, 0) == 0 ? 1 : 0;
        EXPECT_GE(switches, 1) << c.window;
        HostWorld::SetCurrentWindow(APIWind_FloorPlanID);
        EXPECT_EQ(Category(spot), c.selected ? 2 : 1) << c.window;
        SetNumber(spot, "iCategory", 1);
    }
    HostEmu::SetCallLogging(false);
}
