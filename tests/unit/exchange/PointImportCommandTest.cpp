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

}  // namespace
}  // namespace ExchangeTest
