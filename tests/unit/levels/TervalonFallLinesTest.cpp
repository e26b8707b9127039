// Fall lines between two spot levels: direction, fall, level, links and the pairs that are refused.
#include "LevelsFixture.hpp"

using namespace LevelsTest;

namespace {

using LinkList = std::vector<std::pair<API_Guid, GSFlags>>;

}  // namespace

class FallLines : public LevelsFixture {
protected:
    API_Guid OnlyFallLine()
    {
        const std::vector<API_Guid> lines = OfKind(Tervalon::SubTypeFallLine);
        EXPECT_EQ(lines.size(), 1u);
        return lines.empty() ? APINULLGuid : lines[0];
    }
};

TEST_F(FallLines, FromTheHigherToTheLowerWhicheverIsPickedFirst)
{
    const API_AttributeIndex falls = HostWorld::CreateLayer("falls");
    ASSERT_TRUE(addOn->categories.AddCategory("Site", 1, falls, 1, 1, 1, 1));
    ASSERT_TRUE(addOn->categories.SetActIndex(addOn->categories.GetCategoryCount()));
    const API_Guid a = Spot(10, 5, 10), b = Spot(30, 5, 9);
    for (const bool aFirst : {true, false}) {
        ClickOn(aFirst ? a : b);
        ClickOn(aFirst ? b : a);
        Cancel();
        addOn->PlaceFallLine();
        const API_Guid line = OnlyFallLine();
        const API_Element e = Element(line);
        EXPECT_DOUBLE_EQ(e.object.pos.x, 10.0);
        EXPECT_DOUBLE_EQ(e.object.pos.y, 5.0);
        EXPECT_DOUBLE_EQ(e.object.level, 10.0);
        EXPECT_EQ(e.header.layer, falls);
        EXPECT_DOUBLE_EQ(Number(line, "startX"), 0.0);
        EXPECT_DOUBLE_EQ(Number(line, "startY"), 0.0);
        EXPECT_DOUBLE_EQ(Number(line, "endX"), 20.0);
        EXPECT_DOUBLE_EQ(Number(line, "endY"), 0.0);
        EXPECT_DOUBLE_EQ(Number(line, "fallpercentage"), 5.0);
        EXPECT_DOUBLE_EQ(Number(line, "iCategory"), addOn->categories.GetActIndex());
        EXPECT_EQ(Record(line).connectionType, ConnectionData::ConnFallLine);
        const API_Guid first = aFirst ? a : b, second = aFirst ? b : a;
        EXPECT_EQ(Links(line), (LinkList{{first, LinkParent}, {second, LinkParent}}));
        EXPECT_EQ(Links(first), (LinkList{{line, LinkChild}}));
        EXPECT_EQ(HostWorld::UndoStepNames().back(), "Place Fall Line");
        ASSERT_EQ(HostWorld::Undo(), NoError);
    }
}

// The active category's fall-line layer locked: a pair makes no fall line, leaves no undo step and no
// link, and the user is told which layer is locked; the command goes on with the next pair.
TEST_F(FallLines, APairOnALockedLayerLeavesNoStepAndTellsWhy)
{
    const API_AttributeIndex falls = HostWorld::CreateLayer("Falls");
    ASSERT_TRUE(addOn->categories.AddCategory("Site", 1, falls, 1, 1, 1, 1));
    ASSERT_TRUE(addOn->categories.SetActIndex(addOn->categories.GetCategoryCount()));
    ASSERT_TRUE(HostWorld::SetLayerFlags(falls, APILay_Locked));
    const API_Guid a = Spot(10, 5, 10), b = Spot(30, 5, 9);
    const std::size_t steps = HostWorld::UndoStepNames().size();
    ClickOn(a);
    ClickOn(b);
    ClickOn(b);
    Cancel();
    AnswerAlert(-1, "The fall line was not created: its layer \"Falls\" is locked. Unlock the layer and try again.");
    addOn->PlaceFallLine();

    EXPECT_TRUE(OfKind(Tervalon::SubTypeFallLine).empty());
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    EXPECT_TRUE(Links(a).empty());
    EXPECT_TRUE(Links(b).empty());
    EXPECT_EQ(HostUI::Alerts().size(), 1u);
    EXPECT_TRUE(HostUI::UnusedAnswers().empty());
    EXPECT_EQ(HostUI::Inputs().size(), 4u) << "the command goes on after the refused pair";
}

// Heights are absolute: a spot level on the first floor (at 3) with level 7 stands at 10; the fall line
// on the active story carries the higher height less that story's elevation.
TEST_F(FallLines, SpotLevelsOnDifferentStories)
{
    HostWorld::SetStories(0, {{0.0, "Ground"}, {3.0, "First"}, {6.0, "Second"}}, 2);
    const API_Guid upper = Spot(0, 0, 7, 1), lower = Spot(0, 20, 9, 0);
    ClickOn(lower);
    ClickOn(upper);
    Cancel();
    addOn->PlaceFallLine();
    const API_Guid line = OnlyFallLine();
    const API_Element e = Element(line);
    EXPECT_DOUBLE_EQ(e.object.pos.y, 0.0);
    EXPECT_EQ(e.header.floorInd, 2);
    EXPECT_DOUBLE_EQ(e.object.level, 4.0);
    EXPECT_DOUBLE_EQ(Number(line, "endY"), 20.0);
    EXPECT_DOUBLE_EQ(Number(line, "fallpercentage"), 5.0);
}

TEST_F(FallLines, EqualHeightsStartAtTheFirstPick)
{
    const API_Guid a = Spot(0, 0, 3), b = Spot(0, 8, 3);
    ClickOn(b);
    ClickOn(a);
    Cancel();
    addOn->PlaceFallLine();
    const API_Guid line = OnlyFallLine();
    EXPECT_DOUBLE_EQ(Element(line).object.pos.y, 8.0);
    EXPECT_DOUBLE_EQ(Number(line, "fallpercentage"), 0.0);
}

// The same spot level picked twice, or one at the same plan position, is asked for again; a selected
// pair at one position is not used. Each time the user is told why.
TEST_F(FallLines, ASecondPickOnTheFirstPositionIsAskedAgain)
{
    const API_Guid a = Spot(0, 0, 10), twin = Spot(0, 0, 12), b = Spot(10, 0, 9);
    ASSERT_EQ(HostServices::UserSelect({a, twin}), NoError);
    for (int told = 0; told < 3; ++told) AnswerAlert(-1, "The two spot levels lie at one plan position");
    ClickOn(a);
    ClickOn(a);
    ClickOn(twin);
    ClickOn(b);
    Cancel();
    addOn->PlaceFallLine();
    EXPECT_EQ(HostUI::Inputs().size(), 5u);
    const API_Guid line = OnlyFallLine();
    EXPECT_EQ(Links(line), (LinkList{{a, LinkParent}, {b, LinkParent}}));
    EXPECT_DOUBLE_EQ(Number(line, "fallpercentage"), 10.0);
}

// The first two selected spot levels make the first fall line; a click over a spot level's position
// picks it whatever element the click hit; a click on nothing ends the command.
TEST_F(FallLines, SelectedPairAndSnappedClicks)
{
    const API_Guid a = Spot(0, 0, 10), b = Spot(10, 0, 9), c = Spot(0, 10, 8), d = Spot(10, 10, 7);
    const API_Guid wall = [] {
        API_Guid guid{};
        ACAPI_CallUndoableCommand("Wall", [&]() -> GSErrCode {
            API_Element e;
            e.header.typeID = API_WallID;
            ACAPI_Element_GetDefaults(&e, nullptr);
            e.wall.begC = {10, 10};
            e.wall.endC = {12, 10};
            const GSErrCode err = ACAPI_Element_Create(&e, nullptr);
            guid = e.header.guid;
            return err;
        });
        return guid;
    }();
    ASSERT_EQ(HostServices::UserSelect({a, b, c}), NoError);
    ClickOn(c);
    Click(10, 10, wall);
    Click(20, 20);
    addOn->PlaceFallLine();
    const std::vector<API_Guid> lines = OfKind(Tervalon::SubTypeFallLine);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(Links(lines[0]), (LinkList{{a, LinkParent}, {b, LinkParent}}));
    EXPECT_EQ(Links(lines[1]), (LinkList{{c, LinkParent}, {d, LinkParent}}));
}

TEST_F(FallLines, HiddenFallLineLayerOfTheActiveCategory)
{
    const API_AttributeIndex falls = HostWorld::CreateLayer("falls", APILay_Hidden);
    ASSERT_TRUE(addOn->categories.AddCategory("Site", 1, falls, 1, 1, 1, 1));
    ASSERT_TRUE(addOn->categories.SetActIndex(addOn->categories.GetCategoryCount()));
    AnswerAlert(-1, "The layer of the default fall line is hidden");
    addOn->PlaceFallLine();
    EXPECT_EQ(HostUI::Alerts().size(), 1u);
    EXPECT_TRUE(HostUI::Inputs().empty());
}
