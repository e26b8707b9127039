// The buttons of the command palettes and of the main palette's pages: which are enabled, the spot-level
// windows' option icons, and the question whether to migrate older elements before the ridge-line,
// contour-line and surface commands.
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
        EXPECT_TRUE(HostUI::TakeFailedAnswerChecks().empty());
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
            if (HostUI::GetItemState(HostUI::ResolveWindow(window), item, &st) && st.enabled) on.push_back(item);
        return on;
    }
    static std::vector<short> Range(short first, short last, std::vector<short> without = {})
    {
        std::vector<short> items;
        for (short item = first; item <= last; ++item)
            if (std::find(without.begin(), without.end(), item) == without.end()) items.push_back(item);
        return items;
    }
    static HostUI::ItemState Item(short window, short item)
    {
        HostUI::ItemState st;
        EXPECT_TRUE(HostUI::GetItemState(HostUI::ResolveWindow(window), item, &st)) << window << " item " << item;
        return st;
    }
    // The main palette with every page rolled open.
    static void OpenEveryPage()
    {
        HostServices::InvokeMenu(32500, 1);
        for (short page = 1; page <= 8; ++page)
            if (!addOn->rollDownPalette.IsPageOpen(static_cast<short>(32434 + page)))
                HostUI::ToggleRollDown(HostUI::FindWindow(32465), static_cast<short>(2 * page - 1));
    }
    static void Answer(short button, short type, const std::string& text)
    {
        HostUI::AlertAnswer a;
        a.button = button;
        a.type = type;
        a.text = text;
        HostUI::QueueAlertAnswer(a);
    }
    static void CancelInput()
    {
        HostUI::InputAction cancel;
        cancel.kind = HostUI::InputAction::Cancel;
        HostUI::QueueInput(cancel);
    }
};

TEST_F(PaletteButtons, EveryButtonOfTheCommandPalettesAndTheirPagesIsEnabledInANewProject)
{
    OpenEveryPage();
    for (short k = 1; k <= 9; ++k) HostServices::InvokeMenu(32503, k);
    HostServices::DrainEventLoop();

    struct Case {
        short palette, page, last;
    };
    const Case cases[] = {
        {32467, 32435, 10},  // spot levels (item 7 while the texts show, as in a new project)
        {32468, 32436, 2},   // fall lines
        {32469, 32437, 7},   // ridge lines
        {32470, 32438, 10},  // surfaces
        {32471, 32439, 3},   // dependencies
        {32472, 32440, 3},   // files
        {32473, 32441, 1},   // settings
        {32474, 32442, 5},   // categories
    };
    for (const Case& c : cases) {
        for (short window : {c.palette, c.page}) {
            ASSERT_NE(HostUI::FindWindow(window), 0) << window << " is not open";
            EXPECT_EQ(Enabled(window, c.last), Range(1, c.last)) << "window " << window;
        }
    }
}

// The teamwork palette's four reservation buttons work in teamwork projects only; the teamwork page exists
// there only.
TEST_F(PaletteButtons, TheTeamworkButtonsAreEnabledInATeamworkProjectOnly)
{
    HostServices::InvokeMenu(32503, 9);
    EXPECT_TRUE(Enabled(32475, 4).empty());
    EXPECT_THROW(HostUI::Click(HostUI::FindWindow(32475), 1), std::runtime_error);
    HostServices::SetTeamwork(true, 1);
    HostServices::SendProjectEvent(APINotify_New);
    EXPECT_EQ(Enabled(32475, 4), Range(1, 4));
    OpenEveryPage();
    HostUI::ToggleRollDown(HostUI::FindWindow(32465), 17);
    EXPECT_EQ(Enabled(32443, 4), Range(1, 4));
}

// The texts button shows whether the spot-level texts are shown; the text-placement button shows the
// option and is usable only while there are texts to place; the check box shows the fall-line option. The
// palette and the page alike, and the all-commands palette with its own help order.
TEST_F(PaletteButtons, TheSpotLevelWindowsShowTheirOptions)
{
    OpenEveryPage();
    HostServices::InvokeMenu(32503, 1);
    addOn->toolPalette.MakePaletteDialog(5);
    struct State {
        bool textsShown, placeText;
    };
    for (const State s : {State{true, false}, State{true, true}, State{false, true}, State{false, false}}) {
        SCOPED_TRACE(std::string(s.textsShown ? "texts shown" : "texts hidden") + (s.placeText ? ", placed with a click" : ""));
        if (CommandActions::SpotLevelTextsShown() != s.textsShown) addOn->ShowHideTexts();
        addOn->placeTextInteractively = s.placeText;
        addOn->spotLevelPalette.Refresh();
        addOn->spotLevelTabPage.Refresh();
        addOn->toolPalette.Refresh();
        for (short window : {short{32467}, short{32435}, short{32407}}) {
            const HostUI::ItemState texts = Item(window, 8);
            EXPECT_EQ(texts.iconId, s.textsShown ? 32529 : 32528) << window;
            EXPECT_EQ(texts.helpIndex, s.textsShown ? 2 : 1) << window;
            const HostUI::ItemState place = Item(window, 7);
            EXPECT_EQ(place.enabled, s.textsShown) << window;
            EXPECT_EQ(place.iconId, s.placeText ? 32531 : 32532) << window;
            const short help = window == 32407 ? (s.placeText ? 2 : 1) : (s.placeText ? 1 : 2);
            EXPECT_EQ(place.helpIndex, help) << window;
        }
    }
}

// Pressed on one window, the text-placement button changes the icon on the other spot-level window and on
// the all-commands palette; the fall-line check box on the page ticks the palette's.
TEST_F(PaletteButtons, AnOptionChangedOnOneWindowShowsOnTheOthers)
{
    OpenEveryPage();
    HostServices::InvokeMenu(32503, 1);
    addOn->toolPalette.MakePaletteDialog(5);
    const bool before = addOn->placeTextInteractively;
    HostUI::Click(HostUI::FindWindow(32467), 7);
    EXPECT_EQ(addOn->placeTextInteractively, !before);
    const short icon = !before ? 32531 : 32532;
    for (short window : {short{32467}, short{32435}, short{32407}}) EXPECT_EQ(Item(window, 7).iconId, icon) << window;
    HostUI::Click(HostUI::FindWindow(32407), 7);
    EXPECT_EQ(addOn->placeTextInteractively, before);
    for (short window : {short{32467}, short{32435}, short{32407}}) EXPECT_EQ(Item(window, 7).iconId, before ? 32531 : 32532) << window;

    HostUI::SetCheck(HostUI::FindWindow(32435), 9, !addOn->autoFallLineInfo);
    EXPECT_EQ(Item(32467, 9).value, addOn->autoFallLineInfo ? 1 : 0);
    HostUI::SetCheck(HostUI::FindWindow(32467), 9, !addOn->autoFallLineInfo);
    EXPECT_EQ(Item(32435, 9).value, addOn->autoFallLineInfo ? 1 : 0);
}

// While older elements may need migration, every button that makes ridge lines, contour lines or surfaces
// asks first: "Later" changes nothing and the next press asks again; "Update" migrates instead of running
// the command; the press after that runs the command. A new project has nothing to migrate, so the
// migration leaves no undo step here.
TEST_F(PaletteButtons, TheMigrationComesBeforeTheRidgeLineContourLineAndSurfaceCommands)
{
    EXPECT_FALSE(addOn->migrationPending);
    OpenEveryPage();
    HostServices::InvokeMenu(32503, 3);
    HostServices::InvokeMenu(32503, 4);
    addOn->toolPalette.MakePaletteDialog(5);
    struct Case {
        short window, item;
    };
    const Case cases[] = {{32469, 1}, {32437, 2}, {32470, 1}, {32438, 1}, {32407, 17}, {32407, 21}, {32407, 24}};
    const std::size_t steps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("window " + std::to_string(c.window) + " item " + std::to_string(c.item));
        addOn->migrationPending = true;
        const std::size_t alerts = HostUI::Alerts().size();
        Answer(2, DG_ERROR, "older version");
        HostUI::Click(HostUI::ResolveWindow(c.window), c.item);
        EXPECT_TRUE(addOn->migrationPending);
        EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
        ASSERT_EQ(HostUI::Alerts().size(), alerts + 1);
        const HostUI::AlertRecord& asked = HostUI::Alerts().back();
        EXPECT_EQ(asked.type, DG_ERROR);
        EXPECT_EQ(asked.title, "Tervalon - Update");
        EXPECT_EQ(asked.largeText, "Elements made by an older version of Tervalon were found. Update them now?");
        EXPECT_EQ(asked.smallText, "");
        EXPECT_EQ(asked.button1, "Update");
        EXPECT_EQ(asked.button2, "Later");
        EXPECT_EQ(asked.button3, "");

        Answer(1, DG_ERROR, "older version");
        Answer(1, DG_INFORMATION, "0 Tervalon elements migrated.");
        const std::size_t inputs = HostUI::Inputs().size();
        HostUI::Click(HostUI::ResolveWindow(c.window), c.item);
        EXPECT_FALSE(addOn->migrationPending);
        EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
        EXPECT_EQ(HostUI::Inputs().size(), inputs) << "the command did not run";

        // Nothing asks now: the command runs (and its input is cancelled here).
        CancelInput();
        HostUI::Click(HostUI::ResolveWindow(c.window), c.item);
        EXPECT_EQ(HostUI::Inputs().size(), inputs + 1);
        EXPECT_EQ(HostUI::Alerts().size(), alerts + 3);
        HostUI::ClearInputs();
    }
}

}  // namespace
