// The buttons of the command palettes, of the main palette's pages and of the all-commands palette: a
// button is enabled only when its command is in place, so that no button looks usable and does nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "HostEmu.hpp"
#include "HostServices.hpp"
#include "HostUI.hpp"
#include "HostWorld.hpp"
#include "LinkedAddOn.hpp"
#include "core/Tervalon.hpp"

namespace {

class PaletteButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostEmu::SetStrict(true);
        HostUI::Reset();
        HostWorld::ResetProject();
        std::string error;
        ASSERT_TRUE(HostWorld::LoadBuiltInLibrary(&error)) << error;
        HostServices::SetPreferencesFile("");
        HostServices::ClearStoredPreferences();
        ASSERT_TRUE(HostServices::LoadAddOnEntryPoints(TestSupport::LinkedEntryPoints(), TERVALON_ADDON_PATH, &error)) << error;
        HostServices::NewProject();
        HostServices::DrainEventLoop();
    }
    void TearDown() override
    {
        HostServices::UnloadAddOn();
        HostWorld::ResetProject();
        HostUI::Reset();
    }
    // The enabled items among 1..last of a window.
    static std::vector<short> Enabled(short window, short last)
    {
        std::vector<short> on;
        HostUI::ItemState st;
        for (short item = 1; item <= last; ++item)
            if (HostUI::GetItemState(window, item, &st) && st.enabled) on.push_back(item);
        return on;
    }
};

TEST_F(PaletteButtons, OnlyButtonsWithACommandAreEnabled)
{
    // Every command palette, the main palette with every page rolled open, and the all-commands palette
    // (which no menu opens).
    HostServices::InvokeMenu(32500, 1);
    for (short k = 1; k <= 9; ++k) HostServices::InvokeMenu(32503, k);
    for (short page = 1; page <= 8; ++page)
        if (HostUI::FindWindow(static_cast<short>(32434 + page)) == 0) HostUI::ToggleRollDown(32465, static_cast<short>(2 * page - 1));
    addOn->toolPalette.MakePaletteDialog(5);
    HostServices::DrainEventLoop();

    struct Case {
        short window;
        short last;
        std::vector<short> enabled;
    };
    const Case cases[] = {
        // Spot levels: placing and interpolating, the point slope (6), the options (7 while texts show, 8, 9)
        // and the default's settings (10).
        {32467, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {32435, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        // Fall lines: placing and the default's settings. Ridge lines: ridge and contour lines, spot levels
        // put on ridge lines, the slopes along paths and of ridge lines with their connection, the default's
        // settings. Surfaces: all ten (creating, members, meshes, volumetrics, the default's settings).
        {32468, 2, {1, 2}},
        {32436, 2, {1, 2}},
        {32469, 7, {1, 2, 3, 4, 5, 6, 7}},
        {32437, 7, {1, 2, 3, 4, 5, 6, 7}},
        {32470, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {32438, 10, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        // Dependencies: show and hide the parent lines, decouple the selection.
        {32471, 3, {1, 2, 3}},
        {32439, 3, {1, 2, 3}},
        // Files: the imports and the spot-level export. Settings: the settings dialog. Categories: the
        // pop-up, the copy to a category, the duplicate check, the selection by kind and category and the
        // category settings.
        {32472, 3, {1, 2, 3}},
        {32440, 3, {1, 2, 3}},
        {32473, 1, {1}},
        {32441, 1, {1}},
        {32474, 5, {1, 2, 3, 4, 5}},
        {32442, 5, {1, 2, 3, 4, 5}},
        // Teamwork: its four commands, in a teamwork project only.
        {32475, 4, {}},
        // The all-commands palette: its category pop-up and copy button.
        {32407, 48, {38, 46}},
    };
    for (const Case& c : cases) {
        ASSERT_NE(HostUI::FindWindow(c.window), 0) << c.window << " is not open";
        EXPECT_EQ(Enabled(c.window, c.last), c.enabled) << "window " << c.window;
    }
    HostServices::SetTeamwork(true, 1);
    HostServices::SendProjectEvent(APINotify_New);
    EXPECT_EQ(Enabled(32475, 4), (std::vector<short>{1, 2, 3, 4}));
    // A disabled button cannot be pressed.
    EXPECT_THROW(HostUI::Click(HostUI::FindWindow(32407), 1), std::runtime_error);
}

// While older elements may need migration, the ridge-line and contour-line buttons ask first: "Later"
// changes nothing and the next press asks again; "Update" migrates in one undo step instead of running the
// command; the press after that runs the command. A new project has nothing to migrate.
TEST_F(PaletteButtons, TheMigrationComesBeforeTheRidgeLineCommands)
{
    EXPECT_FALSE(addOn->migrationPending);
    HostServices::InvokeMenu(32503, 3);
    addOn->migrationPending = true;
    const short palette = HostUI::FindWindow(32469);
    auto answer = [](short button, short type, const std::string& text) {
        HostUI::AlertAnswer a;
        a.button = button;
        a.type = type;
        a.text = text;
        HostUI::QueueAlertAnswer(a);
    };
    answer(2, DG_ERROR, "older version");
    HostUI::Click(palette, 2);
    EXPECT_TRUE(addOn->migrationPending);
    EXPECT_TRUE(HostWorld::UndoStepNames().empty());

    answer(1, DG_ERROR, "older version");
    answer(1, DG_INFORMATION, "0 Tervalon elements migrated.");
    HostUI::Click(palette, 1);
    EXPECT_FALSE(addOn->migrationPending);
    EXPECT_EQ(HostWorld::UndoStepNames(), std::vector<std::string>{"Migrate old elements"});
    EXPECT_TRUE(HostUI::Inputs().empty());

    HostUI::InputAction cancel;
    cancel.kind = HostUI::InputAction::Cancel;
    HostUI::QueueInput(cancel);
    HostUI::Click(palette, 1);
    EXPECT_EQ(HostUI::Inputs().size(), 1u);
    EXPECT_EQ(HostUI::Alerts().size(), 3u);
    EXPECT_TRUE(HostUI::TakeFailedAnswerChecks().empty());
}

}  // namespace
