// The fall-line settings palette shows the absolute heights of the selected pair and the fall between
// them in the chosen unit, and turns what the user types there into one undo step that moves the right
// spot level to the right height; values it cannot honour change nothing.
#include <cmath>
#include <limits>

#include "../levels/LevelsFixture.hpp"
#include "SurfaceBuilders.hpp"

using namespace LevelsTest;

namespace {

constexpr short Palette = FallLineSettingsPalette::ResourceId;

class FallLineSettings : public LevelsFixture {
protected:
    void SetUp() override
    {
        LevelsFixture::SetUp();
        addOn->autoFallLineInfo = true;
    }

    // Selects the pair as the user does; the selection hook opens the palette on it.
    void SelectPair(const API_Guid& first, const API_Guid& second)
    {
        ASSERT_EQ(HostServices::UserSelect({first, second}), NoError);
        HostServices::DrainEventLoop();
        ASSERT_NE(HostUI::FindWindow(Palette), 0);
    }
    static void Type(short item, const std::string& text)
    {
        HostUI::TypeText(HostUI::FindWindow(Palette), item, text);
        HostServices::DrainEventLoop();
    }
    static void Hold(short radio)
    {
        HostUI::SelectRadio(HostUI::FindWindow(Palette), radio);
        HostServices::DrainEventLoop();
    }
    static HostUI::ItemState Item(short item)
    {
        HostUI::ItemState state;
        EXPECT_TRUE(HostUI::GetItemState(HostUI::FindWindow(Palette), item, &state)) << item;
        return state;
    }
    static double Level(const API_Guid& spot) { return Element(spot).object.level; }
    static std::vector<std::string> Steps() { return HostWorld::UndoStepNames(); }
};

}  // namespace

TEST_F(FallLineSettings, ShowsTheHeightsAndTheFallOfThePairInEveryUnit)
{
    const API_Guid low = Spot(0, 0, 10), high = Spot(20, 0, 12);
    const struct {
        Int32 mode;
        double fall;
        short unitIcon;
        bool riseShown;
        short fallLeft;
    } cases[] = {
        {SlopePercent, 10.0, 32515, false, 20},
        {SlopePerMille, 100.0, 32561, false, 20},
        {SlopeRatio, 10.0, 32562, true, 67},  // rise 1, run 10
        {7, 10.0, 32515, false, 20},          // an unknown mode shows percent
    };
    for (const auto& c : cases) {
        addOn->slopeInputMode = c.mode;
        SelectPair(low, high);
        EXPECT_DOUBLE_EQ(Item(2).realValue, 10.0) << c.mode;
        EXPECT_DOUBLE_EQ(Item(10).realValue, 12.0) << c.mode;
        EXPECT_DOUBLE_EQ(Item(7).realValue, c.fall) << c.mode;
        EXPECT_EQ(Item(5).visible, c.riseShown) << c.mode;
        EXPECT_EQ(Item(6).visible, c.riseShown) << c.mode;
        if (c.riseShown) {
            EXPECT_EQ(Item(5).value, 1);
        }
        EXPECT_EQ(Item(4).iconId, c.unitIcon) << c.mode;
        EXPECT_EQ(Item(7).left, c.fallLeft) << c.mode;
        // The first spot level is the lower end, the second the higher.
        EXPECT_EQ(Item(1).iconId, 32514) << c.mode;
        EXPECT_EQ(Item(9).iconId, 32513) << c.mode;
        // The first height is held at every opening.
        EXPECT_EQ(Item(3).value, 1) << c.mode;
        EXPECT_EQ(Item(3).iconId, 32511) << c.mode;
        EXPECT_EQ(Item(8).iconId, 32512) << c.mode;
        EXPECT_EQ(Item(11).iconId, 32512) << c.mode;
        EXPECT_FALSE(Item(2).enabled) << c.mode;
        EXPECT_TRUE(Item(7).enabled) << c.mode;
        EXPECT_TRUE(Item(10).enabled) << c.mode;
        ASSERT_EQ(HostServices::UserSelect({}), NoError);
        HostServices::DrainEventLoop();
        EXPECT_EQ(HostUI::FindWindow(Palette), 0);
    }
}

TEST_F(FallLineSettings, TheFallFieldMakesRoomForTheRiseOnceAndNoShownItemsOverlap)
{
    const API_Guid a = Spot(0, 0, 10), b = Spot(20, 0, 12);
    SelectPair(a, b);
    // Every mode in turn, twice: the fall field moves 47 only when it stands elsewhere.
    for (Int32 mode : {SlopeRatio, SlopeRatio, SlopePercent, SlopePercent, SlopeRatio, SlopePerMille}) {
        addOn->slopeInputMode = mode;
        addOn->fallLineSettingsPalette.Refresh();
        const HostUI::ItemState fall = Item(7);
        EXPECT_EQ(fall.left, mode == SlopeRatio ? 67 : 20) << mode;
        EXPECT_EQ(fall.right, 90) << mode;
        for (short other : {5, 6}) {
            const HostUI::ItemState o = Item(other);
            if (!o.visible) continue;
            EXPECT_TRUE(o.right <= fall.left || o.left >= fall.right) << "item " << other << " overlaps the fall field";
        }
    }
}

TEST_F(FallLineSettings, TypedValuesMoveTheRightSpotLevelInOneStep)
{
    const struct {
        const char* what;
        double firstLevel, secondLevel;
        short held;
        short typedItem;
        const char* typed;
        const char* step;
        double firstAfter, secondAfter;
    } cases[] = {
        {"first held, 5 %", 10, 12, 3, 7, "5", "Change fall percent", 10, 11},
        {"second held, 5 %", 10, 12, 11, 7, "5", "Change fall percent", 11, 12},
        {"fall held, first 11", 10, 12, 8, 2, "11", "Change height", 11, 13},
        {"both at 10, first held, 5 %", 10, 10, 3, 7, "5", "Change fall percent", 10, 9},
        {"first held, second 15", 10, 12, 3, 10, "15", "Change height", 10, 15},
    };
    for (const auto& c : cases) {
        const API_Guid first = Spot(0, 0, c.firstLevel), second = Spot(20, 0, c.secondLevel);
        SelectPair(first, second);
        Hold(c.held);
        const std::vector<std::string> before = Steps();
        Type(c.typedItem, c.typed);
        EXPECT_NEAR(Level(first), c.firstAfter, 1e-9) << c.what;
        EXPECT_NEAR(Level(second), c.secondAfter, 1e-9) << c.what;
        std::vector<std::string> expected = before;
        expected.push_back(c.step);
        EXPECT_EQ(Steps(), expected) << c.what;
        // The palette shows the pair as it now is.
        EXPECT_DOUBLE_EQ(Item(2).realValue, c.firstAfter) << c.what;
        EXPECT_DOUBLE_EQ(Item(10).realValue, c.secondAfter) << c.what;
        EXPECT_NEAR(Item(7).realValue, std::fabs(c.secondAfter - c.firstAfter) / 20 * 100, 1e-9) << c.what;
        // One undo takes the whole change back.
        ASSERT_EQ(HostServices::UserUndo(), NoError);
        HostServices::DrainEventLoop();
        EXPECT_DOUBLE_EQ(Level(first), c.firstLevel) << c.what;
        EXPECT_DOUBLE_EQ(Level(second), c.secondLevel) << c.what;
        EXPECT_DOUBLE_EQ(Item(2).realValue, c.firstLevel) << c.what;
        ASSERT_EQ(HostServices::UserSelect({}), NoError);
        HostServices::DrainEventLoop();
    }
}

TEST_F(FallLineSettings, HeightsAreAbsoluteAcrossStories)
{
    HostWorld::SetStories(0, {{0.0, "Ground"}, {3.0, "First"}});
    const API_Guid ground = Spot(0, 0, 10), upper = Spot(20, 0, 9, 1);  // absolute 12 on the story at 3.00
    SelectPair(ground, upper);
    EXPECT_DOUBLE_EQ(Item(10).realValue, 12.0);
    EXPECT_DOUBLE_EQ(Item(7).realValue, 10.0);
    Type(7, "5");
    EXPECT_NEAR(Level(upper), 8.0, 1e-9);  // absolute 11.00
}

TEST_F(FallLineSettings, AFallInTheRatioUnitIsTypedAsRiseAndRun)
{
    addOn->slopeInputMode = SlopeRatio;
    const API_Guid first = Spot(0, 0, 10), second = Spot(20, 0, 12);
    SelectPair(first, second);
    EXPECT_DOUBLE_EQ(Item(7).realValue, 10.0);
    Type(7, "40");  // 1 : 40 is 2.5 %
    EXPECT_NEAR(Level(second), 10.5, 1e-9);
    Type(5, "2");  // 2 : 40 is 5 %
    EXPECT_NEAR(Level(second), 11.0, 1e-9);
    EXPECT_EQ(addOn->fallLineSettingsPalette.ratioRise, 2);
}

// Values the palette cannot honour leave the project and the undo history as they were, and the palette
// shows the pair again.
TEST_F(FallLineSettings, AZeroRunANonFiniteResultOrAHeightNoTerrainHasChangesNothing)
{
    // 2000 m apart, 0.1 % between them; the third pair starts far down. Heights beyond 1,000,000 m either
    // way, typed or reached by a typed fall, are no terrain's.
    const struct {
        Int32 mode;
        double firstLevel;
        short held;
        short item;
        const char* typed;
    } cases[] = {
        {SlopeRatio, 10, 3, 7, "0"},                // a run of 0: an infinite fall
        {SlopePercent, 10, 3, 7, "1e308"},          // the second end would go past every number
        {SlopePercent, -1e308, 11, 2, "1.7e308"},   // the first end would move by more than every number
        {SlopePercent, 10, 11, 2, "1e308"},         // second held, the first typed far up
        {SlopePercent, 10, 3, 10, "-1000000.5"},    // first held, the second typed just too far down
        {SlopePercent, 10, 8, 2, "999999"},         // fall held: the second end would follow 2 m higher
        {SlopePercent, 10, 3, 7, "60000"},          // first held: the second end would go 1,200,000 m up
    };
    for (const auto& c : cases) {
        addOn->slopeInputMode = c.mode;
        const API_Guid first = Spot(0, 0, c.firstLevel), second = Spot(2000, 0, 12);
        SelectPair(first, second);
        Hold(c.held);
        const HostUI::ItemState shown = Item(7);
        const std::vector<std::string> before = Steps();
        Type(c.item, c.typed);
        EXPECT_EQ(Steps(), before) << c.typed;
        EXPECT_DOUBLE_EQ(Level(first), c.firstLevel) << c.typed;
        EXPECT_DOUBLE_EQ(Level(second), 12.0) << c.typed;
        EXPECT_DOUBLE_EQ(Item(2).realValue, c.firstLevel) << c.typed;
        EXPECT_DOUBLE_EQ(Item(7).realValue, shown.realValue) << c.typed;
        ASSERT_EQ(HostServices::UserSelect({}), NoError);
        HostServices::DrainEventLoop();
    }
}

TEST_F(FallLineSettings, APairAtOnePlanPositionShowsNoFallAndTakesNoTypedFall)
{
    for (Int32 mode : {SlopePercent, SlopeRatio}) {
        addOn->slopeInputMode = mode;
        const API_Guid first = Spot(5, 5, 10), second = Spot(5.000004, 5, 12);
        SelectPair(first, second);
        EXPECT_DOUBLE_EQ(Item(7).realValue, 0.0) << mode;
        EXPECT_TRUE(std::isfinite(Item(7).realValue)) << mode;
        // A typed fall has no direction to go: nothing changes.
        const std::vector<std::string> before = Steps();
        Type(7, "5");
        EXPECT_EQ(Steps(), before) << mode;
        EXPECT_DOUBLE_EQ(Level(second), 12.0) << mode;
        // With the fall held (0 shown), a typed height takes the other end along at that fall.
        Hold(8);
        Type(2, "11");
        EXPECT_DOUBLE_EQ(Level(first), 11.0) << mode;
        EXPECT_DOUBLE_EQ(Level(second), 11.0) << mode;
        ASSERT_EQ(HostServices::UserSelect({}), NoError);
        HostServices::DrainEventLoop();
    }
}

// A spot level another member holds cannot be elevated: the step that would move it is dropped whole, so
// the other end, when it was to follow, stays too, and neither is decoupled.
TEST_F(FallLineSettings, AnElevationTheHostRefusesDropsTheWholeStep)
{
    const struct {
        const char* what;
        bool firstHeld;  // which spot level another member holds
        short held;
        short typedItem;
        const char* typed;
    } cases[] = {
        {"a fall typed, the second held by another", false, 3, 7, "5"},
        {"the second height typed, the second held by another", false, 3, 10, "15"},
        {"the fall held, the first height typed, the second held by another", false, 8, 2, "11"},
        {"the fall held, the first height typed, the first held by another", true, 8, 2, "11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HostServices::SetTeamwork(false);
        const API_Guid parent = Spot(0, 20, 10);
        const API_Guid first = Spot(0, 0, 10), second = Spot(20, 0, 12);
        const API_Guid refused = c.firstHeld ? first : second;
        const API_Guid free = c.firstHeld ? second : first;
        // The refused spot level depends on a parent; the change would decouple it.
        ConnectionData record;
        record.connectionType = ConnectionData::ConnRadialGradient;
        ASSERT_EQ(ACAPI_CallUndoableCommand("Tie", [&]() -> GSErrCode {
                      CDataStorage::SaveToElement(refused, ConnectionData::UserDataVersion, record);
                      ACAPI_Element_Link(refused, parent, LinkParent);
                      return ACAPI_Element_Link(parent, refused, LinkChild);
                  }),
                  NoError);
        HostServices::SetTeamwork(true, 1);
        HostServices::SetOwner(free, 1);
        HostServices::SetOwner(parent, 1);
        HostServices::SetOwner(refused, 2);  // another member holds it
        SelectPair(first, second);
        Hold(c.held);
        const std::vector<std::string> before = Steps();
        Type(c.typedItem, c.typed);
        EXPECT_EQ(Steps(), before);
        EXPECT_DOUBLE_EQ(Level(first), 10.0);
        EXPECT_DOUBLE_EQ(Level(second), 12.0);
        // Not decoupled either: the refused step took everything back.
        EXPECT_EQ(Record(refused).connectionType, ConnectionData::ConnRadialGradient);
        GSFlags flag = -1;
        EXPECT_EQ(ACAPI_Element_GetLinkFlags(refused, parent, &flag), NoError);
        ASSERT_EQ(HostServices::UserSelect({}), NoError);
        HostServices::DrainEventLoop();
    }
}

TEST_F(FallLineSettings, AGoneSpotLevelEmptiesThePaletteAndTakesNoChange)
{
    const API_Guid first = Spot(0, 0, 10), second = Spot(20, 0, 12);
    SelectPair(first, second);
    // The second spot level goes while the palette shows the pair (received changes delete it, say).
    ASSERT_EQ(ACAPI_CallUndoableCommand("Delete", [&]() -> GSErrCode {
                  GS::Array<API_Guid> gone{second};
                  return ACAPI_Element_Delete(gone);
              }),
              NoError);
    FallLineSettingsPalette& palette = addOn->fallLineSettingsPalette;
    palette.Refresh();
    for (short item : {2, 5, 7, 10}) EXPECT_FALSE(Item(item).enabled) << item;
    EXPECT_DOUBLE_EQ(Item(2).realValue, 0.0);
    const std::vector<std::string> before = Steps();
    palette.ChangeHeight(true);
    palette.ChangeHeight(false);
    palette.ChangeFallPercent();
    EXPECT_EQ(Steps(), before);
    EXPECT_DOUBLE_EQ(Level(first), 10.0);
}

TEST_F(FallLineSettings, AMovedSpotLevelIsDecoupledAndItsDependantsFollowInTheSameStep)
{
    const API_Guid a = Spot(0, 0, 10), b = Spot(20, 0, 12), parent = Spot(40, 0, 14);
    // b depends on a parent; d lies on the line through a and b (a level rule).
    ConnectionData tie;
    tie.connectionType = ConnectionData::ConnRadialGradient;
    ASSERT_EQ(ACAPI_CallUndoableCommand("Tie", [&]() -> GSErrCode {
                  CDataStorage::SaveToElement(b, ConnectionData::UserDataVersion, tie);
                  ACAPI_Element_Link(b, parent, LinkParent);
                  return ACAPI_Element_Link(parent, b, LinkChild);
              }),
              NoError);
    ASSERT_EQ(HostServices::UserSelect({a, b}), NoError);
    HostServices::DrainEventLoop();
    Click(30, 0);
    Cancel();
    addOn->InterpolationPoints(2);
    const std::vector<API_Guid> spots = OfKind(Tervalon::SubTypeSpotLevel);
    ASSERT_EQ(spots.size(), 4u);
    const API_Guid d = spots.back();
    ASSERT_NEAR(Level(d), 13.0, 1e-9);

    SelectPair(a, b);
    const std::vector<std::string> before = Steps();
    Type(7, "5");  // b to 11.00
    EXPECT_NEAR(Level(b), 11.0, 1e-9);
    EXPECT_EQ(Record(b).connectionType, ConnectionData::ConnNone);
    GSFlags flag = -1;
    EXPECT_NE(ACAPI_Element_GetLinkFlags(b, parent, &flag), NoError);
    EXPECT_NE(ACAPI_Element_GetLinkFlags(parent, b, &flag), NoError);
    EXPECT_NEAR(Level(d), 11.5, 1e-9);  // 30 m along a line rising 1 m in 20 m from 10
    EXPECT_EQ(Steps().size(), before.size() + 1);

    // One undo: the level, the dependant and the tie to the parent.
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    HostServices::DrainEventLoop();
    EXPECT_DOUBLE_EQ(Level(b), 12.0);
    EXPECT_NEAR(Level(d), 13.0, 1e-9);
    EXPECT_EQ(Record(b).connectionType, ConnectionData::ConnRadialGradient);
    EXPECT_EQ(ACAPI_Element_GetLinkFlags(b, parent, &flag), NoError);
}

TEST_F(FallLineSettings, TheSurfacesOfTheMovedSpotLevelsAreRebuiltInTheSameStep)
{
    const API_Guid a = Spot(0, 0, 10), b = Spot(20, 0, 12), c = Spot(0, 20, 10);
    const API_Guid fill = TestSupport::MakeFill({{{-1, -1}, {21, -1}, {21, 21}, {-1, 21}}});
    const API_Guid surface = TestSupport::MakeSurface({a, b, c}, fill);
    ASSERT_FALSE(IsNullGuid(surface));
    auto heightAtB = [&]() {
        double z = std::numeric_limits<double>::quiet_NaN();
        for (const Geometry::Triangle3D& t : TestSupport::SurfaceTriangles(surface))
            for (const API_Coord3D& v : t.vertices)
                if (std::fabs(v.x - 20) < 1e-6 && std::fabs(v.y) < 1e-6) z = v.z;
        return z;
    };
    ASSERT_NEAR(heightAtB(), 12.0, 1e-9);
    SelectPair(a, b);
    Type(7, "5");  // b to 11.00
    EXPECT_NEAR(heightAtB(), 11.0, 1e-9);
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    HostServices::DrainEventLoop();
    EXPECT_NEAR(heightAtB(), 12.0, 1e-9);
    // Redo brings the change back whole.
    ASSERT_EQ(HostServices::UserRedo(), NoError);
    HostServices::DrainEventLoop();
    EXPECT_NEAR(Level(b), 11.0, 1e-9);
    EXPECT_NEAR(heightAtB(), 11.0, 1e-9);
}
