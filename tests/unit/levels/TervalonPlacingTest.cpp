// Placing spot levels by clicks, the snapshot the input commands take, snapping to it, and the heights
// the palettes show while the cursor moves.
#include "LevelsFixture.hpp"

using namespace LevelsTest;

namespace {

double ItemValue(short resId, short item) { return DGGetItemValDouble(HostUI::FindWindow(resId), item); }
bool ItemEnabled(short resId, short item) { return DGIsItemEnabled(HostUI::FindWindow(resId), item); }

API_RubberLineInfo Cursor(double x, double y, double z = 0.0)
{
    API_RubberLineInfo info;
    info.actCoord = API_Coord3D{x, y, z};
    return info;
}

}  // namespace

class Placing : public LevelsFixture {
protected:
    static void TypeHeight(const std::string& text)
    {
        During([text] { HostUI::TypeText(HostUI::FindWindow(LevelPalette::ResourceId), LevelPalette::HeightItem, text); });
    }
    static void AutoHeight(bool on)
    {
        During([on] { HostUI::SetCheck(HostUI::FindWindow(LevelPalette::ResourceId), LevelPalette::AutoHeightItem, on); });
    }
};

TEST_F(Placing, SnapsOnlyWithinTheCoincidenceTolerance)
{
    const API_Guid first = Spot(0, 0, 1);
    Spot(0, 0, 2);
    const API_AttributeIndex hidden = HostWorld::CreateLayer("hidden");
    Spot(4, 4, 3, 0, hidden);
    ASSERT_TRUE(HostWorld::SetLayerFlags(hidden, APILay_Hidden));
    Tervalon::GatherSpotLevelsAndTervaSurfaces(true);
    ASSERT_EQ(Tervalon::spotGuids.GetSize(), 2u);
    EXPECT_EQ(Tervalon::spotGuids[0], first);
    const struct {
        double x, y;
        int index;
    } cases[] = {{0, 0, 0},           {0.000009, -0.000009, 0}, {0.00001, 0, -1}, {0, -0.00001, -1},
                 {-0.000011, 0, -1}, {4, 4, -1}};
    for (const auto& c : cases) EXPECT_EQ(Tervalon::GetSpotPointIndex(c.x, c.y), c.index) << c.x << " " << c.y;
}

// Typed heights, a height taken from a spot level under the click, which then stays in the palette, and
// a spot level placed in the same run that is not snapped to.
TEST_F(Placing, TypedAndSampledHeights)
{
    HostWorld::SetStories(0, {{0.0, "Ground"}, {3.0, "First"}}, 0);
    const API_Guid existing = Spot(10, 0, 9, 1);  // at 12 absolute
    TypeHeight("7");
    Click(20, 0);
    ClickOn(existing);  // autoHeight off: the typed height
    AutoHeight(true);
    ClickOn(existing);  // the spot level's height
    Click(20, 0);       // placed in this run: not snapped, the last sampled height stays
    Click(30, 0);       // over nothing: the last sampled height
    Cancel();
    const std::size_t inputsBefore = HostUI::Inputs().size();
    addOn->PlaceSpotLevels();

    // The first click is asked for as the first point, every later one as the next.
    const std::vector<HostUI::InputRecord>& inputs = HostUI::Inputs();
    ASSERT_EQ(inputs.size(), inputsBefore + 6);
    EXPECT_EQ(inputs[inputsBefore].prompt, "Click the first point; press Esc to finish");
    for (std::size_t i = inputsBefore + 1; i < inputs.size(); ++i)
        EXPECT_EQ(inputs[i].prompt, "Click the next point; press Esc to finish") << i - inputsBefore;

    const std::vector<API_Guid> made = OfKind(Tervalon::SubTypeSpotLevel);
    ASSERT_EQ(made.size(), 6u);
    const double levels[] = {7, 7, 12, 12, 12};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_NEAR(Element(made[i + 1]).object.level, levels[i], 1e-9) << i;
    EXPECT_DOUBLE_EQ(addOn->levelPalette.height, 12.0);
    EXPECT_EQ(HostUI::FindWindow(LevelPalette::ResourceId), 0);
    EXPECT_EQ(HostWorld::UndoStepNames().size(), 6u);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Create Spot Level");
    EXPECT_EQ(Record(made[1]).connectionType, ConnectionData::ConnNone);
    EXPECT_TRUE(HostUI::Alerts().empty());
}

TEST_F(Placing, StepOrderAndARefusedCreation)
{
    Click(1, 1);
    Click(2, 2);
    Cancel();
    HostWorld::InjectFailure("ACAPI_Element_Create", APIERR_GENERAL);
    HostEmu::ClearCallLog();
    HostEmu::SetCallLogging(true);
    AnswerAlert(-1, "The spot level was not created: the host refused it (error 0x81060001).");
    addOn->PlaceSpotLevels();
    HostEmu::SetCallLogging(false);
    // The refused click makes nothing, leaves no step, says why, and the command goes on.
    EXPECT_EQ(OfKind(Tervalon::SubTypeSpotLevel).size(), 1u);
    EXPECT_EQ(HostWorld::UndoStepNames(), std::vector<std::string>{"Create Spot Level"});
    EXPECT_EQ(HostUI::Alerts().size(), 1u);
    const std::vector<std::string> order = {"ACAPI_Element_Create", "ACAPI_Element_SetUserData", "ACAPI_Goodies RPAS",
                                            "ACAPI_Element_ChangeMemo", "ACAPI_Element_AttachObserver"};
    // After the command, the new spot level's notification: observer, then the script once more.
    EXPECT_EQ(CallsOf(order),
              (std::vector<std::string>{order[0], order[0], order[1], order[2], order[3], order[4], order[4], order[2]}));
}

// The active category's spot-level layer locked: a click makes nothing and leaves no undo step, and the
// user is told which layer is locked. The identifier the click took stays taken: once the layer is
// unlocked the next spot level gets the one after it.
TEST_F(Placing, AClickOnALockedLayerLeavesNoStepAndTellsWhy)
{
    const API_AttributeIndex spots = HostWorld::CreateLayer("Spots");
    ASSERT_TRUE(addOn->categories.AddCategory("Site", spots, 1, 1, 1, 1, 1));
    ASSERT_TRUE(addOn->categories.SetActIndex(addOn->categories.GetCategoryCount()));
    ASSERT_TRUE(HostWorld::SetLayerFlags(spots, APILay_Locked));
    SetStoredIdentifier(u"7");
    Click(1, 1);
    During([spots] { HostWorld::SetLayerFlags(spots, 0); });
    Click(2, 2);
    Cancel();
    AnswerAlert(-1, "The spot level was not created: its layer \"Spots\" is locked. Unlock the layer and try again.");
    addOn->PlaceSpotLevels();

    const std::vector<API_Guid> made = OfKind(Tervalon::SubTypeSpotLevel);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_DOUBLE_EQ(Element(made[0]).object.pos.x, 2.0);
    EXPECT_EQ(Text(made[0], "spot_ID"), u"8");
    EXPECT_EQ(HostWorld::UndoStepNames(), std::vector<std::string>{"Create Spot Level"});
    EXPECT_EQ(HostUI::Alerts().size(), 1u);
    EXPECT_TRUE(HostUI::UnusedAnswers().empty());
}

// The layer that must be visible is the active category's spot-level layer, not the stored default's.
TEST_F(Placing, HiddenLayerOfTheActiveCategory)
{
    const API_AttributeIndex spots = HostWorld::CreateLayer("spots");
    const API_AttributeIndex stale = HostWorld::CreateLayer("stale", APILay_Hidden);
    ASSERT_TRUE(addOn->categories.AddCategory("Site", spots, 1, 1, 1, 1, 1));
    ASSERT_TRUE(addOn->categories.SetActIndex(addOn->categories.GetCategoryCount()));
    addOn->UpdateDefaultElem(Tervalon::SubTypeSpotLevel);
    addOn->defaultElem[Tervalon::SubTypeSpotLevel].header.layer = stale;
    Click(1, 1);
    Cancel();
    addOn->PlaceSpotLevels();
    ASSERT_EQ(OfKind(Tervalon::SubTypeSpotLevel).size(), 1u);
    EXPECT_EQ(Element(OfKind(Tervalon::SubTypeSpotLevel)[0]).header.layer, spots);

    ASSERT_TRUE(HostWorld::SetLayerFlags(spots, APILay_Hidden));
    AnswerAlert(-1, "The layer of the default spot level is hidden");
    addOn->PlaceSpotLevels();
    EXPECT_EQ(HostUI::Alerts().size(), 1u);
    EXPECT_EQ(HostUI::Inputs().size(), 2u);
    EXPECT_EQ(HostUI::FindWindow(LevelPalette::ResourceId), 0);
}

TEST_F(Placing, ClosingTheHeightPaletteEndsTheCommand)
{
    During([] { HostUI::Click(HostUI::FindWindow(LevelPalette::ResourceId), DG_CLOSEBOX); });
    addOn->PlaceSpotLevels();
    EXPECT_TRUE(OfKind(Tervalon::SubTypeSpotLevel).empty());
    EXPECT_EQ(HostUI::FindWindow(LevelPalette::ResourceId), 0);
    EXPECT_EQ(HostWorld::UndoStepNames().size(), 0u);
}

// While the cursor stands on a spot level the height field shows its height, disabled; leaving it
// shows the typed height again, once. The typed height itself never changes.
TEST_F(Placing, HeightShownUnderTheCursor)
{
    HostWorld::SetStories(0, {{0.0, "Ground"}, {3.0, "First"}}, 0);
    Spot(10, 0, 2.5, 1);
    Tervalon::GatherSpotLevelsAndTervaSurfaces(false);
    LevelPalette& level = addOn->levelPalette;
    level.height = 4.0;
    level.MakePaletteDialog(5);

    API_RubberLineInfo on = Cursor(10, 0, 0.7), off = Cursor(11, 0, 0.7);
    EXPECT_DOUBLE_EQ(Tervalon::UpdateZLevel(&on), 5.5);
    EXPECT_DOUBLE_EQ(ItemValue(LevelPalette::ResourceId, 2), 5.5);
    EXPECT_FALSE(ItemEnabled(LevelPalette::ResourceId, 2));
    EXPECT_DOUBLE_EQ(Tervalon::UpdateZLevel(&off), 0.7);
    EXPECT_DOUBLE_EQ(ItemValue(LevelPalette::ResourceId, 2), 4.0);
    EXPECT_TRUE(ItemEnabled(LevelPalette::ResourceId, 2));
    // Off again: the field is not written.
    DGSetItemValDouble(HostUI::FindWindow(LevelPalette::ResourceId), 2, 9.0);
    Tervalon::UpdateZLevel(&off);
    EXPECT_DOUBLE_EQ(ItemValue(LevelPalette::ResourceId, 2), 9.0);
    EXPECT_DOUBLE_EQ(level.height, 4.0);
    level.Close();

    // The contour palette's display of the ridge-line inputs.
    ContourPalette& contour = addOn->contourPalette;
    contour.height = 1.25;
    contour.MakePaletteDialog(5);
    EXPECT_DOUBLE_EQ(Tervalon::UpdateContourPaletteZLevel(&on), 5.5);
    EXPECT_DOUBLE_EQ(ItemValue(ContourPalette::ResourceId, 2), 5.5);
    EXPECT_FALSE(ItemEnabled(ContourPalette::ResourceId, 2));
    EXPECT_DOUBLE_EQ(Tervalon::UpdateContourPaletteZLevel(&off), 0.7);
    EXPECT_DOUBLE_EQ(ItemValue(ContourPalette::ResourceId, 2), 1.25);
    EXPECT_TRUE(ItemEnabled(ContourPalette::ResourceId, 2));
    EXPECT_DOUBLE_EQ(contour.height, 1.25);
}
