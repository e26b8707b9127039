// The main palette: its first opening, its stored record, its minimum width, the end of a running input
// before a button's command, and that opening it again never reads the project content, so that nothing
// the user did since the content was stored is lost.
#include <functional>
#include <string>
#include <vector>

#include "../levels/LevelsFixture.hpp"

namespace {

using namespace LevelsTest;

constexpr short kMain = RollDownPalette::ResourceId;
// The header item of the k-th page (a header and a tab control per page).
constexpr short HeaderOf(short page) { return static_cast<short>(2 * page - 1); }

class MainPalette : public LevelsFixture {
protected:
    static HostUI::WindowInfo Window(short resId)
    {
        for (const HostUI::WindowInfo& w : HostUI::Windows())
            if (w.resId == resId) return w;
        ADD_FAILURE() << resId << " is not open";
        return {};
    }
    static HostUI::ItemState Item(short window, short item)
    {
        HostUI::ItemState state;
        EXPECT_TRUE(HostUI::GetItemState(HostUI::ResolveWindow(window), item, &state)) << window << " item " << item;
        return state;
    }
    // Closes the main palette with the menu and opens it again.
    static void ReopenWithTheMenu()
    {
        HostServices::InvokeMenu(Tervalon::MainMenu, 1);
        ASSERT_EQ(HostUI::FindWindow(kMain), 0);
        HostServices::InvokeMenu(Tervalon::MainMenu, 1);
        ASSERT_NE(HostUI::FindWindow(kMain), 0);
    }
    // Saves the project, so that it holds content of its own that a reload would go back to.
    void SaveProject()
    {
        std::string error;
        ASSERT_TRUE(HostServices::SaveProject((scratch / "site.tvp").string(), &error)) << error;
    }
    // A spot level placed with the spot-level palette's first button and one click.
    API_Guid PlaceOne(double x, double y)
    {
        const std::size_t before = OfKind(Tervalon::SubTypeSpotLevel).size();
        Click(x, y);
        Cancel();
        HostUI::Click(HostUI::FindWindow(SpotLevelPalette::ResourceId), 1);
        const std::vector<API_Guid> made = OfKind(Tervalon::SubTypeSpotLevel);
        EXPECT_EQ(made.size(), before + 1);
        return made.empty() ? API_Guid{} : made.back();
    }
};

TEST_F(MainPalette, OpensFirst300WideAtTheTopLeftWithEightCollapsedPages)
{
    HostServices::InvokeMenu(Tervalon::MainMenu, 1);
    const HostUI::WindowInfo w = Window(kMain);
    EXPECT_EQ(w.width, 300);
    EXPECT_EQ(w.left, 0);
    EXPECT_EQ(w.top, 0);
    EXPECT_EQ(addOn->rollDownPalette.GetLeftGap(), 4);
    EXPECT_EQ(addOn->rollDownPalette.GetElemGap(), 0);
    EXPECT_EQ(addOn->rollDownPalette.GetRowGap(), 4);
    const TypVektor<RollPageData>& pages = addOn->rollDownPalette.GetPages();
    ASSERT_EQ(pages.GetSize(), 8u);
    for (short k = 1; k <= 8; ++k) {
        const RollPageData& page = pages[static_cast<GS::UIndex>(k - 1)];
        EXPECT_EQ(page.pageResId, 32434 + k);
        EXPECT_FALSE(page.open) << k;
        EXPECT_EQ(page.title.ToUtf8(), HostUI::ResourceString(Tervalon::PageTitleStringList, k).value_or("?"));
        EXPECT_EQ(Item(kMain, HeaderOf(k)).value, 0) << "collapsed header " << k;
    }

    // A teamwork project adds the teamwork page, titled by the ninth string.
    HostServices::SetTeamwork(true, 1);
    HostServices::SendProjectEvent(APINotify_New);
    ASSERT_EQ(addOn->rollDownPalette.GetPages().GetSize(), 9u);
    EXPECT_EQ(addOn->rollDownPalette.GetPages()[8].pageResId, RollDownPalette::TeamworkPage);
    EXPECT_EQ(addOn->rollDownPalette.GetPages()[8].title.ToUtf8(), HostUI::ResourceString(Tervalon::PageTitleStringList, 9).value_or("?"));
    EXPECT_NE(HostUI::FindWindow(RollDownPalette::TeamworkPage), 0);
}

// The main menu's first item offers to hide the palette while it is open and to show it once it has
// closed, whether the menu, the user's close box or the host closed it.
TEST_F(MainPalette, TheMenuOffersToShowItAgainHoweverItClosed)
{
    auto menuText = [] { return HostServices::MenuItemText(Tervalon::MainMenu, 1).ToUtf8(); };
    const struct {
        const char* how;
        std::function<void()> close;
    } closings[] = {
        {"the menu", [] { HostServices::InvokeMenu(Tervalon::MainMenu, 1); }},
        {"the close box", [] { HostUI::Click(HostUI::FindWindow(kMain), DG_CLOSEBOX); }},
        {"the host", [] { HostUI::SendPaletteMessage(kMain, APIPalMsg_ClosePalette); }},
    };
    for (const auto& c : closings) {
        SCOPED_TRACE(c.how);
        HostServices::InvokeMenu(Tervalon::MainMenu, 1);
        ASSERT_NE(HostUI::FindWindow(kMain), 0);
        EXPECT_EQ(menuText(), "Hide Tervalon Palette");
        c.close();
        ASSERT_EQ(HostUI::FindWindow(kMain), 0);
        EXPECT_EQ(menuText(), "Show Tervalon Palette");
    }
}

// Version 101: 18 bytes of head and extra height, the page count, three bytes per page.
TEST_F(MainPalette, ItsRecordHoldsEveryPageOfTheProject)
{
    auto record = [] { return Write([](CDataRecorder& s) { return addOn->rollDownPalette.SaveData(s); }); };
    HostServices::InvokeMenu(Tervalon::MainMenu, 1);
    const std::vector<unsigned char> single = record();
    EXPECT_EQ(single.size(), 42u);
    HostServices::SetTeamwork(true, 1);
    HostServices::SendProjectEvent(APINotify_New);
    EXPECT_EQ(record().size(), 45u);

    // The teamwork page's flag read in a single-user project opens nothing; the third page's opens it.
    Bytes stored;
    stored.I16(101).Bool(false).Bool(false).I16(10).I16(20).I16(300).I16(250).I16(0).I32(2);
    stored.I16(RollDownPalette::TeamworkPage).Bool(true).I16(32437).Bool(true);
    HostServices::SetTeamwork(false);
    HostServices::SendProjectEvent(APINotify_New);
    ASSERT_TRUE(Read(stored.b, [](CDataRecorder& s) { return addOn->rollDownPalette.LoadData(s); }));
    ASSERT_EQ(addOn->rollDownPalette.GetPages().GetSize(), 8u);
    for (short id = 32435; id <= 32442; ++id) EXPECT_EQ(addOn->rollDownPalette.IsPageOpen(id), id == 32437) << id;
}

TEST_F(MainPalette, IsNeverNarrowerThan190)
{
    Bytes stored;
    stored.I16(101).Bool(false).Bool(false).I16(10).I16(20).I16(300).I16(150).I16(0).I32(0);
    ASSERT_TRUE(Read(stored.b, [](CDataRecorder& s) { return addOn->rollDownPalette.LoadData(s); }));
    HostServices::InvokeMenu(Tervalon::MainMenu, 1);
    EXPECT_EQ(Window(kMain).width, RollDownPalette::MinimumWidth);
    HostUI::Resize(HostUI::FindWindow(kMain), 150, 300);
    EXPECT_EQ(Window(kMain).width, RollDownPalette::MinimumWidth);
}

// A button pressed while a command waits for a point ends that input first, on the main palette's page as
// on the stand-alone palette: the waiting command places nothing more, and the pressed one runs.
TEST_F(MainPalette, AButtonEndsTheRunningInputBeforeItsCommand)
{
    HostServices::InvokeMenu(Tervalon::MainMenu, 1);
    HostUI::ToggleRollDown(HostUI::FindWindow(kMain), HeaderOf(5));
    HostServices::InvokeMenu(Tervalon::PaletteMenu, 1);
    HostServices::InvokeMenu(Tervalon::PaletteMenu, 5);
    struct Case {
        const char* what;
        short window;
        short item;
        bool parentsShown;
    };
    const Case cases[] = {
        {"the dependency page's show-parent button", DependencyTabPage::ResourceId, 1, true},
        {"the dependency palette's hide-parent button", DependencyPalette::ResourceId, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostEmu::ClearCallLog();
        HostEmu::SetCallLogging(true);
        During([&] { HostUI::Click(HostUI::FindWindow(c.window), c.item); });
        Click(5, 5);  // never reached: the input has ended
        HostUI::Click(HostUI::FindWindow(SpotLevelPalette::ResourceId), 1);
        HostEmu::SetCallLogging(false);
        EXPECT_TRUE(HostUI::Inputs().back().cancelled);
        EXPECT_TRUE(OfKind(Tervalon::SubTypeSpotLevel).empty());
        EXPECT_EQ(HostUI::PendingInputs(), 1u);
        HostUI::ClearInputs();
        double shown = -1;
        ASSERT_TRUE(HostServices::GetModelViewOption("bShowParent", &shown));
        EXPECT_EQ(shown != 0, c.parentsShown);
        // The input is ended before the button's command touches anything.
        const std::vector<std::string>& calls = HostEmu::CallLog();
        const auto cancel = std::find(calls.begin(), calls.end(), "ACAPI_Interface INCA");
        ASSERT_NE(cancel, calls.end());
        EXPECT_EQ(std::find_if(calls.begin(), cancel, [](const std::string& call) { return call.find("SMVO") != std::string::npos; }),
                  cancel);
    }
}

// ---- opening the palette again loses nothing ---------------------------------------------------------------

// The spot-level identifier counter lives in the stored spot-level default: the spot level placed after the
// palette was opened again takes the next identifier, never one already placed.
TEST_F(MainPalette, OpeningItAgainKeepsTheSpotLevelIdentifierCounter)
{
    HostServices::InvokeMenu(Tervalon::MainMenu, 1);
    HostServices::InvokeMenu(Tervalon::PaletteMenu, 1);
    SetStoredIdentifier(u"7");
    SaveProject();
    const API_Guid first = PlaceOne(0, 0);
    ReopenWithTheMenu();
    const API_Guid second = PlaceOne(10, 0);
    EXPECT_EQ(Text(first, "spot_ID"), u"7");
    EXPECT_EQ(Text(second, "spot_ID"), u"8");
}

// The options the spot-level buttons toggle and a default changed through its settings button stay as the
// user left them.
TEST_F(MainPalette, OpeningItAgainKeepsTheOptionsAndTheDefaults)
{
    HostServices::InvokeMenu(Tervalon::MainMenu, 1);
    HostServices::InvokeMenu(Tervalon::PaletteMenu, 1);
    HostServices::InvokeMenu(Tervalon::PaletteMenu, 2);
    SaveProject();
    const bool placeText = addOn->placeTextInteractively;
    const short spots = HostUI::FindWindow(SpotLevelPalette::ResourceId);
    HostUI::Click(spots, 7);
    HostUI::SetCheck(spots, 9, !addOn->autoFallLineInfo);
    const bool autoInfo = addOn->autoFallLineInfo;
    HostServices::ObjectSettingsAnswer answer;
    answer.edit = [](API_Element& element, API_AddParType**&) { element.object.level = 2.5; };
    HostServices::QueueObjectSettingsAnswer(answer);
    HostUI::Click(HostUI::FindWindow(FallLinePalette::ResourceId), 2);
    ASSERT_DOUBLE_EQ(addOn->defaultElem[Tervalon::SubTypeFallLine].object.level, 2.5);

    ReopenWithTheMenu();
    EXPECT_EQ(addOn->placeTextInteractively, !placeText);
    EXPECT_EQ(addOn->autoFallLineInfo, autoInfo);
    EXPECT_DOUBLE_EQ(addOn->defaultElem[Tervalon::SubTypeFallLine].object.level, 2.5);
    EXPECT_EQ(Item(spots, 9).value, autoInfo ? 1 : 0);
}

// A migration the user confirmed and has not saved yet is not offered again, and nothing is converted twice.
TEST_F(MainPalette, OpeningItAgainDoesNotOfferAConfirmedMigrationAgain)
{
    const std::string file = (scratch / "old.json").string();
    fs::copy_file(fs::path(TERVALON_SOURCE_DIR) / "tests/scenarios/fixtures/old_site.json", file);
    ASSERT_TRUE(HostServices::OpenProject(file));
    ASSERT_TRUE(addOn->migrationPending);
    HostServices::InvokeMenu(Tervalon::MainMenu, 1);
    HostServices::InvokeMenu(Tervalon::PaletteMenu, 3);
    HostUI::AlertAnswer yes;
    yes.button = 1;
    yes.type = DG_ERROR;
    HostUI::QueueAlertAnswer(yes);
    AnswerAlert(DG_INFORMATION, "5 Tervalon elements migrated.");
    HostUI::Click(HostUI::FindWindow(RidgeLinePalette::ResourceId), 1);
    ASSERT_EQ(HostWorld::Elements(API_PolyLineID).size(), 1u);

    ReopenWithTheMenu();
    Cancel();
    HostUI::Click(HostUI::FindWindow(RidgeLinePalette::ResourceId), 1);
    EXPECT_EQ(HostUI::Alerts().size(), 2u) << "no second question";
    EXPECT_EQ(HostUI::Inputs().size(), 1u) << "the ridge-line input ran";
    EXPECT_EQ(HostWorld::UndoStepNames(), std::vector<std::string>{"Migrate old elements"});
    EXPECT_EQ(HostWorld::Elements(API_PolyLineID).size(), 1u);
    EXPECT_EQ(HostWorld::Elements(API_HatchID).size(), 1u);
}

// In a project with content of its own the pages' open flags live only in the palette: they stay as the user
// rolled the pages, however the palette is opened again.
TEST_F(MainPalette, OpeningItAgainKeepsThePagesRolledOpen)
{
    SaveProject();
    HostServices::InvokeMenu(Tervalon::MainMenu, 1);
    HostUI::ToggleRollDown(HostUI::FindWindow(kMain), HeaderOf(4));
    HostUI::ToggleRollDown(HostUI::FindWindow(kMain), HeaderOf(8));
    const std::vector<std::function<void()>> reopenings = {
        [] { ReopenWithTheMenu(); },
        [] {
            HostUI::SendPaletteMessage(kMain, APIPalMsg_ClosePalette);
            HostUI::SendPaletteMessage(kMain, APIPalMsg_OpenPalette);
        },
        [] {
            HostUI::SendPaletteMessage(kMain, APIPalMsg_ClosePalette);
            HostServices::ChangeWindow();
        },
    };
    for (const auto& reopen : reopenings) {
        reopen();
        ASSERT_NE(HostUI::FindWindow(kMain), 0);
        for (short k = 1; k <= 8; ++k) {
            const bool open = k == 4 || k == 8;
            EXPECT_EQ(addOn->rollDownPalette.IsPageOpen(static_cast<short>(32434 + k)), open) << k;
            EXPECT_EQ(Item(kMain, HeaderOf(k)).value, open ? 1 : 0) << k;
        }
    }
}

}  // namespace
