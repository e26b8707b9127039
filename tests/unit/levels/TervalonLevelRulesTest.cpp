// The level rules of dependent spot levels and the commands that create them by clicks.
#include <cmath>
#include <functional>
#include <limits>

#include "LevelsFixture.hpp"

using namespace LevelsTest;

namespace {

// Checks the heights of dependent spot levels from two sides. The first two tests hand parents
// built in memory, listed in RuleCase rows, straight to Tervalon::CalculateLevel. The others place
// spot levels through the fixture, queue clicks, typed falls and a cancel, run a command of addOn,
// and then look at the elements, links, records, alerts and undo steps it left. The input has to
// be queued before the command is called, because the command takes it while it runs. The rule
// works in absolute heights, whereas a placed spot level stores its level relative to its story.
API_Element Parent(double x, double y, double level, short story = 0)
{
    API_Element e;
    // The type tells which member of the element holds the data, so it has to agree with the
    // object fields filled below.
    e.header.typeID = API_ObjectID;
    // The story counts towards the height: level 7 on a story at 3 stands for 10.
    e.header.floorInd = story;
    e.object.pos = {x, y};
    e.object.level = level;
    return e;
}

using Type = ConnectionData::ConnectionType;

// One row for CalculateLevel, shared by the table of heights and the table of refusals.
struct RuleCase {
    const char* what;
    Type type;
    std::vector<API_Element> parents;
    // x and y hold the direction of a constant gradient and z the fall in percent, positive when
    // the ground drops away from the parent. Left empty, the rule receives a null pointer.
    std::optional<API_Coord3D> values;
    // The plan position whose height is asked for.
    double x, y;
    // The expected absolute height. The table of refusals fills it with 0 and does not read it.
    double level;
};

}  // namespace

class LevelRules : public LevelsFixture {};

// Heights computed by hand from the rules (absolute heights throughout).
TEST_F(LevelRules, HeightsByRule)
{
    // Story 1 stands at 3, so a parent there with level 7 equals one on the ground floor with
    // level 10.
    HostWorld::SetStories(0, {{0.0, "Ground"}, {3.0, "First"}}, 0);
    const API_Element a = Parent(0, 0, 10), b = Parent(10, 0, 12);
    // Two points: the height follows the position along A to B, so (5, 3) gives 10 + 2 * 5 / 10 =
    // 11 and the offset of 3 has no effect; beyond the ends the line goes on. Three points: the
    // plane is 0.1x + 0.2y, 1.5 at (5, 5). Radial: (30, 40) is 50 away, and 2 percent of that is
    // 1. Constant: the direction (6, 8) counts by its unit vector, so (3, 4) lies 5 along it and
    // drops 0.25.
    const RuleCase cases[] = {
        {"two points across the line", ConnectionData::ConnTwoPoints, {a, b}, {}, 5, 3, 11.0},
        {"two points beyond B", ConnectionData::ConnTwoPoints, {a, b}, {}, 15, 0, 13.0},
        {"two points before A", ConnectionData::ConnTwoPoints, {a, b}, {}, -5, 0, 9.0},
        {"two points, A on the first floor", ConnectionData::ConnTwoPoints, {Parent(0, 0, 7, 1), b}, {}, 5, 0, 11.0},
        {"three points", ConnectionData::ConnThreePoints, {Parent(0, 0, 0), Parent(10, 0, 1), Parent(0, 10, 2)}, {}, 5, 5, 1.5},
        {"radial falling", ConnectionData::ConnRadialGradient, {Parent(0, 0, 100)}, API_Coord3D{0, 0, 2}, 30, 40, 99.0},
        {"radial rising", ConnectionData::ConnRadialGradient, {Parent(0, 0, 100)}, API_Coord3D{0, 0, -2}, 30, 40, 101.0},
        {"constant east", ConnectionData::ConnConstGradient, {Parent(0, 0, 20)}, API_Coord3D{1, 0, 5}, 10, 0, 19.5},
        {"constant north", ConnectionData::ConnConstGradient, {Parent(0, 0, 20)}, API_Coord3D{1, 0, 5}, 0, 10, 20.0},
        {"constant west", ConnectionData::ConnConstGradient, {Parent(0, 0, 20)}, API_Coord3D{1, 0, 5}, -10, 0, 20.5},
        {"constant, long direction", ConnectionData::ConnConstGradient, {Parent(0, 0, 20)}, API_Coord3D{6, 8, 5}, 3, 4, 19.75},
        {"contour spot", ConnectionData::ConnContourSpot, {Parent(4, 4, 7, 1)}, {}, 50, -20, 10.0},
    };
    for (const RuleCase& c : cases) {
        GS::Array<API_Element> parents;
        for (const API_Element& p : c.parents) parents.Push(p);
        // CalculateLevel takes a pointer to the values and the row is const, so it gets a copy;
        // the pointer is passed on below just for rows that have values.
        API_Coord3D values = c.values.value_or(API_Coord3D{});
        double level = -1.0;
        // An assertion rather than an expectation: after a refusal the level would still be -1 and
        // comparing it would say nothing.
        ASSERT_TRUE(Tervalon::CalculateLevel(c.x, c.y, &level, c.type, parents, c.values ? &values : nullptr)) << c.what;
        EXPECT_NEAR(level, c.level, 1e-9) << c.what;
    }
}

// No rule, too few parents, missing values and parents that span no plane: false, the level untouched.
TEST_F(LevelRules, NoAnswerWithoutAPlane)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Positions closer than 0.00001 count as one, which the rows with 0.000009 between parents and
    // a direction of length 0.000005 probe from below. Parents on one plan line are refused
    // although their heights 1, 2 and 7 differ, since the plane across that line stays
    // undetermined.
    const RuleCase cases[] = {
        {"no parents", ConnectionData::ConnTwoPoints, {}, {}, 0, 0, 0},
        {"fall line", ConnectionData::ConnFallLine, {Parent(0, 0, 1), Parent(5, 0, 2)}, {}, 0, 0, 0},
        {"ridge line", ConnectionData::ConnRidgeLine, {Parent(0, 0, 1)}, {}, 0, 0, 0},
        {"contour line", ConnectionData::ConnContourLine, {Parent(0, 0, 1)}, {}, 0, 0, 0},
        {"point slope", ConnectionData::ConnPointSlope, {Parent(0, 0, 1)}, {}, 0, 0, 0},
        {"independent", ConnectionData::ConnNone, {Parent(0, 0, 1)}, {}, 0, 0, 0},
        {"two points, one parent", ConnectionData::ConnTwoPoints, {Parent(0, 0, 1)}, {}, 1, 1, 0},
        {"three points, two parents", ConnectionData::ConnThreePoints, {Parent(0, 0, 1), Parent(5, 0, 2)}, {}, 1, 1, 0},
        {"two points at one position", ConnectionData::ConnTwoPoints, {Parent(3, 3, 1), Parent(3, 3, 5)}, {}, 1, 1, 0},
        {"two points 0.000009 apart", ConnectionData::ConnTwoPoints, {Parent(3, 3, 1), Parent(3.000009, 3, 5)}, {}, 1, 1, 0},
        {"three on a line", ConnectionData::ConnThreePoints, {Parent(0, 0, 1), Parent(5, 5, 2), Parent(10, 10, 7)}, {}, 1, 1, 0},
        {"three, two coinciding", ConnectionData::ConnThreePoints, {Parent(0, 0, 1), Parent(0, 0, 2), Parent(10, 0, 7)}, {}, 1, 1, 0},
        {"constant without direction", ConnectionData::ConnConstGradient, {Parent(0, 0, 1)}, API_Coord3D{0, 0, 5}, 1, 1, 0},
        {"constant, direction too short", ConnectionData::ConnConstGradient, {Parent(0, 0, 1)}, API_Coord3D{0.000005, 0, 5}, 1, 1, 0},
        {"constant without values", ConnectionData::ConnConstGradient, {Parent(0, 0, 1)}, {}, 1, 1, 0},
        {"radial without values", ConnectionData::ConnRadialGradient, {Parent(0, 0, 1)}, {}, 1, 1, 0},
        {"radial, infinite fall", ConnectionData::ConnRadialGradient, {Parent(0, 0, 1)}, API_Coord3D{0, 0, inf}, 1, 1, 0},
        {"constant, fall not a number", ConnectionData::ConnConstGradient, {Parent(0, 0, 1)}, API_Coord3D{1, 0, nan}, 1, 1, 0},
    };
    for (const RuleCase& c : cases) {
        GS::Array<API_Element> parents;
        for (const API_Element& p : c.parents) parents.Push(p);
        API_Coord3D values = c.values.value_or(API_Coord3D{});
        // A marker that no row expects as a height; the exact comparison below shows that a
        // refusal does not write to the output.
        double level = 42.0;
        EXPECT_FALSE(Tervalon::CalculateLevel(c.x, c.y, &level, c.type, parents, c.values ? &values : nullptr)) << c.what;
        EXPECT_EQ(level, 42.0) << c.what;
    }
}

TEST_F(LevelRules, TooManySelectedSpotLevels)
{
    const API_Guid s1 = Spot(0, 0, 1), s2 = Spot(5, 0, 2), s3 = Spot(0, 5, 3), s4 = Spot(5, 5, 4);
    ASSERT_EQ(HostServices::UserSelect({s1, s2, s3}), NoError);
    AnswerAlert(-2, "Select two spot levels at most");
    addOn->InterpolationPoints(2);
    // The fourth spot level joins the three already selected, which takes the selection over the
    // limit of the three-point command as well.
    ASSERT_EQ(HostServices::UserSelect({s4}, true), NoError);
    AnswerAlert(-2, "Select three spot levels at most");
    addOn->InterpolationPoints(3);
    EXPECT_EQ(HostUI::Alerts().size(), 2u);
    EXPECT_TRUE(HostUI::Inputs().empty());
    // The four are the ones placed above, so neither call made a new one.
    EXPECT_EQ(OfKind(Tervalon::SubTypeSpotLevel).size(), 4u);
}

// One spot level selected: only the second parent is clicked. The selected one clicked again, or one at
// its plan position, is asked for again; then each click makes a spot level on the line through both.
TEST_F(LevelRules, TwoPointsAsksAgainForAParentWithoutAPlane)
{
    // The active story is the one at 6, so the new spot levels store the rule's height less 6.
    HostWorld::SetStories(0, {{0.0, "Ground"}, {6.0, "Second"}}, 1);
    const API_Guid a = Spot(0, 0, 10), b = Spot(10, 0, 12), under = Spot(0, 0, 3);
    ASSERT_EQ(HostServices::UserSelect({a}), NoError);
    ClickOn(a);
    ClickOn(under);
    ClickOn(b);
    Click(5, 3);
    Click(15, 0);
    Cancel();
    // Placing the parents above also creates elements, so the log is emptied right before the
    // command and stopped right after it.
    HostEmu::ClearCallLog();
    HostEmu::SetCallLogging(true);
    addOn->InterpolationPoints(2);
    HostEmu::SetCallLogging(false);

    const auto& inputs = HostUI::Inputs();
    // Three clicks for the second parent (a, under, b), two for the new points and the cancel that
    // ends the command.
    ASSERT_EQ(inputs.size(), 6u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(inputs[static_cast<std::size_t>(i)].prompt, "Click the second parent spot level");
    const std::vector<API_Guid> made = OfKind(Tervalon::SubTypeSpotLevel);
    // Three parents placed by the test and two new ones; the indexes 3 and 4 rely on the list
    // being in order of creation.
    ASSERT_EQ(made.size(), 5u);
    const API_Guid first = made[3], second = made[4];
    // On the second floor (at 6): the levels are the rule's heights less 6.
    EXPECT_NEAR(Element(first).object.level, 11.0 - 6.0, 1e-9);
    // (15, 0) lies 5 beyond b on a line that rises 2 over 10, so the height is 13 and the stored
    // level 7.
    EXPECT_NEAR(Element(second).object.level, 13.0 - 6.0, 1e-9);
    EXPECT_EQ(Record(first).connectionType, ConnectionData::ConnTwoPoints);
    EXPECT_EQ(Links(first), (std::vector<std::pair<API_Guid, GSFlags>>{{a, LinkParent}, {b, LinkParent}}));
    EXPECT_EQ(Links(a), (std::vector<std::pair<API_Guid, GSFlags>>{{first, LinkChild}, {second, LinkChild}}));
    EXPECT_DOUBLE_EQ(Number(first, "nParent"), 2.0);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Create Dependent Spot Level");
    // Per click: creation, record, links, parent arrows, script, observer; then the new element's
    // notification: observer and script once more.
    const std::vector<std::string> order = {"ACAPI_Element_Create", "ACAPI_Element_SetUserData", "ACAPI_Element_Link",
                                            "ACAPI_Element_ChangeMemo", "ACAPI_Goodies RPAS", "ACAPI_Element_AttachObserver"};
    // Four link calls per click: two parents, each linked in both directions, as the parent and
    // child links checked above show.
    const std::vector<std::string> oneClick = {order[0], order[1], order[2], order[2], order[2], order[2],
                                               order[3], order[4], order[5], order[5], order[4]};
    // Two points were clicked, so the whole sequence has to appear twice, without calls of the two
    // clicks mixing.
    std::vector<std::string> both = oneClick;
    both.insert(both.end(), oneClick.begin(), oneClick.end());
    EXPECT_EQ(CallsOf(order), both);
}

// Selected parents on one line, or two at one plan position (for two points, and for three, where no
// clicked third could give them a plane), end the command before any input.
TEST_F(LevelRules, SelectedParentsWithoutAPlaneMakeNothing)
{
    // The plan positions of a, b and c lie on the diagonal, and twin shares the position of a at
    // another height.
    const API_Guid a = Spot(0, 0, 1), b = Spot(5, 5, 2), c = Spot(10, 10, 7), twin = Spot(0, 0, 4);
    const struct {
        const char* what;
        std::vector<API_Guid> selection;
        int parentCount;
    } cases[] = {
        {"three on a line", {a, b, c}, 3},
        {"two at one position, two points", {a, twin}, 2},
        {"two at one position, three points", {a, twin}, 3},
    };
    for (const auto& k : cases) {
        ASSERT_EQ(HostServices::UserSelect(k.selection), NoError);
        addOn->InterpolationPoints(k.parentCount);
        // No click or cancel is queued here: the command has to give up on the selection alone.
        EXPECT_TRUE(HostUI::Inputs().empty()) << k.what;
        EXPECT_EQ(OfKind(Tervalon::SubTypeSpotLevel).size(), 4u) << k.what;
    }
}

// The layer that must be visible is the spot-level layer of the active category, whatever layer the
// stored default spot level kept from before.
TEST_F(LevelRules, HiddenLayerOfTheActiveCategory)
{
    const API_AttributeIndex spots = HostWorld::CreateLayer("spots");
    const API_AttributeIndex stale = HostWorld::CreateLayer("stale", APILay_Hidden);
    ASSERT_TRUE(addOn->categories.AddCategory("Site", spots, 1, 1, 1, 1, 1));
    // A category just added is the last one, so its index equals the count.
    ASSERT_TRUE(addOn->categories.SetActIndex(addOn->categories.GetCategoryCount()));
    const std::function<void()> commands[] = {[] { addOn->InterpolationPoints(2); }, [] { addOn->InterpolationPoints(3); },
                                              [] { addOn->GradientInterpolation(); }, [] { addOn->ConstGradInterpolation(); }};
    for (const auto& command : commands) {
        // The default is brought up to date first and then given the hidden layer. A command that
        // judged by this stored layer would alert instead of asking for input.
        addOn->UpdateDefaultElem(Tervalon::SubTypeSpotLevel);
        addOn->defaultElem[Tervalon::SubTypeSpotLevel].header.layer = stale;
        // Nothing is selected, so each command asks for a parent first, and this cancel answers
        // that prompt.
        Cancel();
        command();
    }
    // Each command asked for its first spot level; none alerted.
    EXPECT_EQ(HostUI::Inputs().size(), 4u);
    EXPECT_TRUE(HostUI::Alerts().empty());

    // Now the layer of the active category itself is hidden, and the same commands have to alert
    // before they ask for anything.
    ASSERT_TRUE(HostWorld::SetLayerFlags(spots, APILay_Hidden));
    for (const auto& command : commands) {
        AnswerAlert(-1, "The layer of the default spot level is hidden");
        command();
    }
    // The inputs add up over the whole test; the count is still the 4 of the first round.
    EXPECT_EQ(HostUI::Inputs().size(), 4u);
    EXPECT_EQ(HostUI::Alerts().size(), 4u);
}

// The active category's spot-level layer locked: a click of each command makes nothing, leaves no undo
// step and no link, and the user is told which layer is locked.
TEST_F(LevelRules, EveryCommandOnALockedLayerLeavesNoStepAndTellsWhy)
{
    const API_Guid a = Spot(0, 0, 10), b = Spot(10, 0, 12), c = Spot(0, 10, 14);
    const API_AttributeIndex spots = HostWorld::CreateLayer("Spots");
    ASSERT_TRUE(addOn->categories.AddCategory("Site", spots, 1, 1, 1, 1, 1));
    ASSERT_TRUE(addOn->categories.SetActIndex(addOn->categories.GetCategoryCount()));
    ASSERT_TRUE(HostWorld::SetLayerFlags(spots, APILay_Locked));
    // Taken after the parents and layers are set up, so any further step would come from a
    // command.
    const std::size_t steps = HostWorld::UndoStepNames().size();
    struct Case {
        const char* what;
        std::vector<API_Guid> selected;
        std::vector<API_Coord> clicks;  // after the parents: the line's end of a constant gradient, the points
        std::function<void()> command;
    };
    // The constant gradient needs two clicks: (2, 0) ends the direction line drawn from the
    // parent, and (10, 0) is the point to be made. The other commands have all their parents
    // selected, so their single click is the point.
    const Case cases[] = {
        {"two points", {a, b}, {{5, 3}}, [] { addOn->InterpolationPoints(2); }},
        {"three points", {a, b, c}, {{2, 2}}, [] { addOn->InterpolationPoints(3); }},
        {"radial gradient", {a}, {{30, 40}}, [] { addOn->GradientInterpolation(); }},
        {"constant gradient", {a}, {{2, 0}, {10, 0}}, [] { addOn->ConstGradInterpolation(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(HostServices::UserSelect(k.selected), NoError);
        for (const API_Coord& at : k.clicks) Click(at.x, at.y);
        // The command goes on after a refused point, so it needs a cancel to end.
        Cancel();
        // Alerts pile up over the cases, so each one is measured against the count before it.
        const std::size_t alerts = HostUI::Alerts().size();
        AnswerAlert(-1, "The spot level was not created: its layer \"Spots\" is locked. Unlock the layer and try again.");
        k.command();
        EXPECT_EQ(HostUI::Alerts().size(), alerts + 1);
        EXPECT_TRUE(HostUI::UnusedAnswers().empty());
        EXPECT_EQ(OfKind(Tervalon::SubTypeSpotLevel).size(), 3u);
        EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
        // A link to a spot level that was never made would show up on one of the parents.
        for (const API_Guid& parent : {a, b, c}) EXPECT_TRUE(Links(parent).empty());
    }
}

// A direction is drawn from the parent while the fall is typed; a line that ends on the parent is
// drawn again.
TEST_F(LevelRules, ConstantGradientAlongADrawnDirection)
{
    const API_Guid a = Spot(0, 0, 20);
    ASSERT_EQ(HostServices::UserSelect({a}), NoError);
    // The palette exists while the command runs, so the text is typed during an input instead of
    // before the call.
    During([] { HostUI::TypeText(HostUI::FindWindow(FallPalette::ResourceId), FallPalette::FallItem, "5"); });
    // This click ends the direction line on the parent itself, which gives no direction; the next
    // click draws it again.
    Click(0, 0);
    Click(2, 0);
    Click(10, 0);
    Click(0, 10);
    Cancel();
    addOn->ConstGradInterpolation();

    EXPECT_EQ(HostUI::FindWindow(FallPalette::ResourceId), 0);
    const std::vector<API_Guid> made = OfKind(Tervalon::SubTypeSpotLevel);
    ASSERT_EQ(made.size(), 3u);
    // 10 along the direction at 5 percent drops 0.5 from 20. The next point, (0, 10), lies square
    // to the direction and keeps the parent's height.
    EXPECT_NEAR(Element(made[1]).object.level, 19.5, 1e-9);
    EXPECT_NEAR(Element(made[2]).object.level, 20.0, 1e-9);
    const ConnectionData record = Record(made[1]);
    EXPECT_EQ(record.connectionType, ConnectionData::ConnConstGradient);
    // The record keeps the direction as drawn, with length 2, not scaled to a unit vector.
    EXPECT_DOUBLE_EQ(record.direction.x, 2.0);
    EXPECT_DOUBLE_EQ(record.direction.y, 0.0);
    EXPECT_DOUBLE_EQ(record.gradient, 5.0);
}

// The fall typed between clicks applies from the next click; the script runs before the parent arrows.
TEST_F(LevelRules, RadialGradientFromTheFallPalette)
{
    const API_Guid a = Spot(0, 0, 100);
    // With nothing selected, the first click has to supply the parent.
    ClickOn(a);
    During([] { HostUI::TypeText(HostUI::FindWindow(FallPalette::ResourceId), FallPalette::FallItem, "2"); });
    Click(30, 40);
    // Queued between the two points, so the first one keeps the fall of 2 and the second gets -2.
    During([] { HostUI::TypeText(HostUI::FindWindow(FallPalette::ResourceId), FallPalette::FallItem, "-2"); });
    Click(-30, -40);
    Cancel();
    HostEmu::ClearCallLog();
    HostEmu::SetCallLogging(true);
    addOn->GradientInterpolation();
    HostEmu::SetCallLogging(false);

    EXPECT_EQ(HostUI::Inputs().front().prompt, "Click the parent spot level");
    EXPECT_EQ(HostUI::FindWindow(FallPalette::ResourceId), 0);
    const std::vector<API_Guid> made = OfKind(Tervalon::SubTypeSpotLevel);
    ASSERT_EQ(made.size(), 3u);
    EXPECT_NEAR(Element(made[1]).object.level, 99.0, 1e-9);
    // The point (-30, -40) is also 50 away; the negative fall turns the drop of 1 into a rise.
    EXPECT_NEAR(Element(made[2]).object.level, 101.0, 1e-9);
    EXPECT_EQ(Record(made[1]).connectionType, ConnectionData::ConnRadialGradient);
    // Each record stores the fall in force at its own click, so the later change does not reach
    // back to the first point.
    EXPECT_DOUBLE_EQ(Record(made[2]).gradient, -2.0);
    const std::vector<std::string> order = {"ACAPI_Goodies RPAS", "ACAPI_Element_ChangeMemo", "ACAPI_Element_AttachObserver"};
    // Each click, then the new element's notification (observer, script).
    EXPECT_EQ(CallsOf(order), (std::vector<std::string>{order[0], order[1], order[2], order[2], order[0], order[0], order[1],
                                                        order[2], order[2], order[0]}));
}
