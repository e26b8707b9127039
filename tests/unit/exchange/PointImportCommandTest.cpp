#include <cstring>
#include <fstream>
#include <string>

#include "AddOnFixture.hpp"
#include "exchange/PointImport.hpp"

namespace ExchangeTest {
namespace {

class PointImportCommandTest : public AddOnTest {};

TEST_F(PointImportCommandTest, ACategoryPositionTheListNoLongerHasGivesTheActiveCategory)
{
    // Three categories with ids 0, 2 and 5 in this order; the one of id 2 (index 3, second in the list) is
    // active.
    ASSERT_TRUE(HostServices::OpenProject(std::string(TERVALON_SOURCE_DIR) + "/tests/scenarios/fixtures/categories_site.json"));
    HostServices::DrainEventLoop();
    addOn->category = 5;  // chosen while the list was longer

    const std::string path = (scratch / "points.txt").string();
    std::ofstream(path, std::ios::binary) << "1;2;3\n";
    HostUI::FileAnswer answer;
    answer.path = path;
    short shown = 0;
    answer.panelActions = [&](short panel) {
        HostUI::ItemState state;
        if (HostUI::GetItemState(panel, 7, &state)) shown = state.popupSelected;
    };
    HostUI::QueueFileAnswer(answer);
    HostUI::QueueAlertAnswer({1, DG_INFORMATION, "1 spot level was made"});
    addOn->LoadXYZ();
    HostServices::DrainEventLoop();
    EXPECT_TRUE(HostUI::UnusedAnswers().empty());

    EXPECT_EQ(shown, 2);
    EXPECT_EQ(addOn->category, 2);
    GS::Array<API_Guid> objects;
    ACAPI_Element_GetElemList(API_ObjectID, &objects);
    ASSERT_EQ(objects.GetSize(), 1u);
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    ASSERT_EQ(ACAPI_Element_GetMemo(objects[0], &memo, APIMemoMask_AddPars), NoError);
    const Int32 i = RARUrud::GetParamIndex("iCategory", memo.params);
    ASSERT_GE(i, 0);
    EXPECT_EQ((*memo.params)[i].value.real, 3.0);
    ACAPI_DisposeElemMemoHdls(&memo);
}

// Five points imported with the second category ("Tervalon New", index 2) chosen on the panel: every
// spot level is filed under it and no category is added, whether or not the extension that publishes
// the category names is installed beside the add-on.
TEST_F(PointImportCommandTest, EveryPointKeepsTheChosenCategoryWithOrWithoutTheExtension)
{
    constexpr short CategoryPopup = 7;
    constexpr short SecondCategory = 2;
    for (const bool extension : {true, false}) {
        SCOPED_TRACE(extension ? "with the extension" : "without the extension");
        HostServices::SetGdxStandInPresent(extension);
        HostServices::NewProject(true);
        HostServices::DrainEventLoop();
        ASSERT_EQ(HostServices::IsGdxStandInLoaded(), extension);
        ASSERT_EQ(addOn->categories.GetCategoryCount(), 3);

        const std::string path = (scratch / "five.txt").string();
        std::ofstream(path, std::ios::binary) << "0;0;1\n10;0;2\n10;10;3\n0;10;4\n5;5;5\n";
        HostUI::FileAnswer answer;
        answer.path = path;
        answer.panelActions = [](short panel) { HostUI::SelectPopup(panel, CategoryPopup, SecondCategory); };
        HostUI::QueueFileAnswer(answer);
        HostUI::QueueAlertAnswer({1, DG_INFORMATION, "5 spot levels were made"});
        addOn->LoadXYZ();
        HostServices::DrainEventLoop();
        EXPECT_TRUE(HostUI::UnusedAnswers().empty());

        GS::Array<API_Guid> objects;
        ACAPI_Element_GetElemList(API_ObjectID, &objects);
        ASSERT_EQ(objects.GetSize(), 5u);
        for (const API_Guid& spot : objects) EXPECT_EQ(addOn->GetCategoryIndexForElement(spot), 2);
        EXPECT_EQ(addOn->categories.GetCategoryCount(), 3) << "no category is added";
    }
    HostServices::SetGdxStandInPresent(true);
}

}  // namespace
}  // namespace ExchangeTest
