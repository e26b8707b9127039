// The settings dialog chooses the unit of every fall the add-on shows; after OK the project content is
// saved, the category names are published again and every open window that shows a fall shows it in
// the new unit at once.
#include <functional>

#include "../levels/LevelsFixture.hpp"

using namespace LevelsTest;

namespace {

class SettingsDialog : public LevelsFixture {
protected:
    void TearDown() override
    {
        HostUI::SetModalHandler(nullptr);
        LevelsFixture::TearDown();
    }
    // Runs the settings command with the user's actions inside the dialog.
    static void RunSettings(std::function<void(short dialId)> user)
    {
        HostUI::SetModalHandler([user](short dialId, short resId) {
            EXPECT_EQ(resId, SettingsDlg::ResourceId);
            user(dialId);
        });
        addOn->SettingsChange();
        HostUI::SetModalHandler(nullptr);
    }
    static bool Logged(const std::string& prefix)
    {
        for (const std::string& call : HostEmu::CallLog())
            if (call.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

}  // namespace

TEST_F(SettingsDialog, ShowsTheCurrentUnitAndStoresTheChosenOneOnOk)
{
    const struct {
        Int32 before;
        short shown;
        short chosen;
        short button;
        Int32 after;
    } cases[] = {
        {SlopePercent, 5, 6, 1, SlopePerMille},
        {SlopePerMille, 6, 7, 1, SlopeRatio},
        {SlopeRatio, 7, 5, 1, SlopePercent},
        {SlopePercent, 5, 7, 2, SlopePercent},  // Cancel keeps the unit
        {SlopePerMille, 6, 5, 0, SlopePerMille},  // so does closing it otherwise (Esc)
    };
    for (const auto& c : cases) {
        addOn->slopeInputMode = c.before;
        short shown = 0;
        RunSettings([&](short dialId) {
            shown = DGGetCheckedRadio(dialId, SettingsDlg::UnitGroup);
            HostUI::SelectRadio(dialId, c.chosen);
            if (c.button != 0)
                HostUI::Click(dialId, c.button);
            else
                HostUI::RequestClose(dialId);
        });
        EXPECT_EQ(shown, c.shown) << c.before;
        EXPECT_EQ(addOn->slopeInputMode, c.after) << c.before << " -> " << c.chosen;
    }
}

TEST_F(SettingsDialog, OkWithNoRadioSelectedKeepsTheUnit)
{
    addOn->slopeInputMode = SlopeRatio;
    RunSettings([](short dialId) {
        DGSetItemValLong(dialId, SettingsDlg::RatioItem, 0);
        HostUI::Click(dialId, SettingsDlg::OkItem);
    });
    EXPECT_EQ(addOn->slopeInputMode, SlopeRatio);
}

TEST_F(SettingsDialog, OnlyOkSavesTheProjectContentAndPublishesTheCategoryNames)
{
    // A category the extension still names is gone from the model (nothing published it yet).
    GS::UniString name;
    Int32 goneId = 0;
    addOn->categories.GetCategory(0, name, goneId);
    ASSERT_TRUE(HostServices::GdxCategoryName(goneId, &name));
    addOn->categories.DeleteCategory(0);
    HostEmu::ClearCallLog();
    HostEmu::SetCallLogging(true);
    RunSettings([](short dialId) { HostUI::Click(dialId, SettingsDlg::CancelItem); });
    EXPECT_FALSE(Logged("ACAPI_ModulData_Store"));
    EXPECT_TRUE(HostServices::GdxCategoryName(goneId, &name));
    RunSettings([](short dialId) { HostUI::Click(dialId, SettingsDlg::OkItem); });
    HostEmu::SetCallLogging(false);
    EXPECT_TRUE(Logged("ACAPI_ModulData_Store"));
    EXPECT_FALSE(HostServices::GdxCategoryName(goneId, &name));
}

// After OK, an open fall palette and fall-line settings palette show the fall in the new unit, so that a
// value typed there next is read in the unit the user sees.
TEST_F(SettingsDialog, OpenFallWindowsFollowTheNewUnitAtOnce)
{
    addOn->slopeInputMode = SlopePercent;
    addOn->autoFallLineInfo = true;
    const API_Guid a = Spot(0, 0, 10), b = Spot(20, 0, 12);
    ASSERT_EQ(HostServices::UserSelect({a, b}), NoError);
    HostServices::DrainEventLoop();
    const short fallLine = HostUI::FindWindow(FallLineSettingsPalette::ResourceId);
    ASSERT_NE(fallLine, 0);
    addOn->fallPalette.fallPercent = 5.0;
    addOn->fallPalette.MakePaletteDialog(5);
    const short fall = HostUI::FindWindow(FallPalette::ResourceId);
    ASSERT_NE(fall, 0);

    RunSettings([](short dialId) {
        HostUI::SelectRadio(dialId, SettingsDlg::RatioItem);
        HostUI::Click(dialId, SettingsDlg::OkItem);
    });
    HostUI::ItemState state;
    ASSERT_TRUE(HostUI::GetItemState(fallLine, FallLineSettingsPalette::FallItem, &state));
    EXPECT_DOUBLE_EQ(state.realValue, 10.0);  // 1 : 10
    EXPECT_EQ(state.left, 67);
    ASSERT_TRUE(HostUI::GetItemState(fallLine, FallLineSettingsPalette::RiseItem, &state));
    EXPECT_TRUE(state.visible);
    ASSERT_TRUE(HostUI::GetItemState(fall, FallPalette::FallItem, &state));
    EXPECT_DOUBLE_EQ(state.realValue, 20.0);  // 1 : 20
    ASSERT_TRUE(HostUI::GetItemState(fall, FallPalette::RiseItem, &state));
    EXPECT_TRUE(state.visible);

    // A run typed now is read as a run: 1 : 40 is 2.5 %, the second spot level at 10.50.
    HostUI::TypeText(fallLine, FallLineSettingsPalette::FallItem, "40");
    HostServices::DrainEventLoop();
    EXPECT_NEAR(Element(b).object.level, 10.5, 1e-9);
    HostUI::TypeText(fall, FallPalette::FallItem, "40");
    EXPECT_DOUBLE_EQ(addOn->fallPalette.fallPercent, 2.5);
}

TEST_F(SettingsDialog, TheSettingsButtonsOpenIt)
{
    HostServices::InvokeMenu(32503, 7);
    const short palette = HostUI::FindWindow(SettingsPalette::ResourceId);
    ASSERT_NE(palette, 0);
    int opened = 0;
    HostUI::SetModalHandler([&](short dialId, short resId) {
        EXPECT_EQ(resId, SettingsDlg::ResourceId);
        ++opened;
        HostUI::Click(dialId, SettingsDlg::CancelItem);
    });
    HostUI::Click(palette, 1);
    EXPECT_EQ(opened, 1);
}
