// Preferences and project content through the host: save, close, quit and reopen, with the stored
// defaults and the entries of several teamwork members.
#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "CoreFixture.hpp"

using namespace CoreTest;

using Session = CoreFixture;

TEST_F(Session, PreferencesSurviveAQuitAndANewLoad)
{
    LoadAddOn();
    HostServices::InvokeMenu(32500, 1);
    const short main = HostUI::FindWindow(32465);
    HostUI::Move(main, 240, 130);
    HostServices::InvokeMenu(32500, 1);  // closed by the menu: its place is recorded, it stays "open"
    addOn->lastImportFolder = "/survey/points";
    HostServices::Quit();  // the quit event saves the preferences

    HostUI::Reset();
    LoadAddOn();
    Int32 version = 0;
    std::vector<char> bytes;
    ASSERT_TRUE(HostServices::GetStoredPreferences(&version, &bytes));
    EXPECT_EQ(version, 11);
    EXPECT_EQ(addOn->lastImportFolder.ToUtf8(), "/survey/points");
    EXPECT_TRUE(addOn->rollDownPalette.WasOpen());
    EXPECT_EQ(addOn->rollDownPalette.GetSavedX(), 240);
    // A change of window brings the palette back where it was.
    HostServices::ChangeWindow();
    ASSERT_NE(HostUI::FindWindow(32465), 0);
    for (const auto& w : HostUI::Windows())
        if (w.resId == 32465) {
            EXPECT_EQ(w.left, 240);
            EXPECT_EQ(w.top, 130);
        }
    EXPECT_EQ(HostServices::MenuItemText(32500, 1).ToUtf8(), "Hide Tervalon Palette");
}

TEST_F(Session, ProjectContentSurvivesSaveAndReopenPerMember)
{
    LoadAddOn();
    HostServices::NewProject(true);  // stored defaults from the library
    HostServices::SetTeamwork(true, 2);  // shared: the save files the settings under member 2
    addOn->migrationPending = false;
    addOn->defaultElem[Tervalon::SubTypeSurface].object.level = 4.5;
    addOn->autoFallLineInfo = true;
    addOn->slopeInputMode = SlopeRatio;
    addOn->separator = 3;
    const std::string file = (scratch / "site.tvp").string();
    ASSERT_TRUE(HostServices::SaveProject(file));
    Int32 version = 0;
    std::vector<char> first;
    ASSERT_TRUE(HostServices::GetModulData("", &version, &first));

    // Another session of another member.
    HostServices::Quit();
    LoadAddOn(false);
    ASSERT_TRUE(HostServices::OpenProject(file));
    HostServices::SetTeamwork(true, 3);
    EXPECT_FALSE(addOn->migrationPending);
    EXPECT_DOUBLE_EQ(addOn->defaultElem[Tervalon::SubTypeSurface].object.level, 4.5);
    EXPECT_NE(addOn->defaultPars[Tervalon::SubTypeSurface], nullptr);
    EXPECT_TRUE(addOn->autoFallLineInfo);
    EXPECT_EQ(addOn->slopeInputMode, SlopeRatio);
    EXPECT_EQ(addOn->separator, 3);
    ASSERT_EQ(addOn->userSettings.GetSize(), 1u);
    EXPECT_EQ(addOn->userSettings[0].userId, 2);

    addOn->slopeInputMode = SlopePerMille;
    ASSERT_TRUE(HostServices::SaveProject(file));
    ASSERT_TRUE(HostServices::OpenProject(file));
    ASSERT_EQ(addOn->userSettings.GetSize(), 2u);
    EXPECT_EQ(addOn->userSettings[0].userId, 2);
    EXPECT_EQ(addOn->userSettings[0].slopeInputMode, SlopeRatio);
    EXPECT_EQ(addOn->userSettings[1].userId, 3);
    EXPECT_EQ(addOn->userSettings[1].slopeInputMode, SlopePerMille);
    EXPECT_DOUBLE_EQ(addOn->userSettings[1].defaultElem[Tervalon::SubTypeSurface].object.level, 4.5);
}

// The options in hand are filed under the member of the project in hand: a single-user project that follows
// a teamwork one files them under no member, and the teamwork member's entry keeps that member's options.
TEST_F(Session, ANewProjectFilesTheOptionsUnderItsOwnMember)
{
    auto modeOf = [](short member) -> std::optional<Int32> {
        for (UInt32 i = 0; i < addOn->userSettings.GetSize(); ++i)
            if (addOn->userSettings[i].userId == member) return addOn->userSettings[i].slopeInputMode;
        return std::nullopt;
    };
    LoadAddOn();
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "new and reset" : "new");
        addOn->slopeInputMode = SlopeRatio;
        OpenTeamworkProject(2);
        ASSERT_EQ(modeOf(2), std::optional<Int32>(SlopeRatio));
        HostServices::NewProject(reset);
        addOn->slopeInputMode = SlopePerMille;
        HostServices::CloseProject();  // the preferences are saved, and the options filed with them
        EXPECT_EQ(modeOf(2), std::optional<Int32>(SlopeRatio));
        EXPECT_EQ(modeOf(0), std::optional<Int32>(SlopePerMille));
    }
}

TEST_F(Session, AProjectWithoutContentReadsThePreferences)
{
    LoadAddOn();
    HostServices::InvokeMenu(32500, 1);
    addOn->lastImportFolder = "/from/preferences";
    addOn->SavePref();
    addOn->lastImportFolder = "/changed";
    addOn->separator = 7;
    // A new project, without content of its own: the open main palette is rebuilt and the project content
    // read, which takes the preferences.
    HostServices::NewProject();
    EXPECT_EQ(addOn->lastImportFolder.ToUtf8(), "/from/preferences");
    EXPECT_EQ(addOn->separator, 7) << "project content members keep their values";
    EXPECT_FALSE(addOn->migrationPending);

    // Broken content in the project: read as absent content, nothing of it taken.
    HostServices::SetModulData("", 1, {'x', 'y', 'z'});
    addOn->separator = 8;
    addOn->LoadData();
    EXPECT_EQ(addOn->separator, 8);
}

// However the main palette opens again (the menu, the palette manager's open message, the reset on a change
// of window), it reads no project content, whether the project holds content of its own or falls back to
// the preferences; its pages keep their open flags.
TEST_F(Session, ReopeningTheMainPaletteNeverReadsTheContent)
{
    LoadAddOn();
    addOn->lastImportFolder = "/from/preferences";
    addOn->SavePref();
    struct Way {
        const char* what;
        std::function<void()> close, open;
    };
    const Way ways[] = {
        {"menu", [] { HostServices::InvokeMenu(32500, 1); }, [] { HostServices::InvokeMenu(32500, 1); }},
        {"palette manager", [] { HostUI::SendPaletteMessage(32465, APIPalMsg_ClosePalette); },
         [] { HostUI::SendPaletteMessage(32465, APIPalMsg_OpenPalette); }},
        {"change of window", [] { HostUI::SendPaletteMessage(32465, APIPalMsg_ClosePalette); },
         [] { HostServices::ChangeWindow(); }},
    };
    for (const bool stored : {false, true}) {
        HostServices::NewProject();
        if (stored) {
            ASSERT_TRUE(HostServices::SaveProject((scratch / "site.tvp").string()));
        }
        HostServices::InvokeMenu(32500, 1);
        if (!addOn->rollDownPalette.IsPageOpen(32437))
            HostUI::ToggleRollDown(HostUI::FindWindow(32465), 5);  // the third page's header
        for (const Way& way : ways) {
            SCOPED_TRACE(std::string(way.what) + (stored ? ", content stored" : ", no content stored"));
            // Settings made since the content was stored (or the preferences read).
            addOn->lastImportFolder = "/in hand";
            addOn->migrationPending = true;
            addOn->autoFallLineInfo = !addOn->autoFallLineInfo;
            const bool autoInfo = addOn->autoFallLineInfo;
            way.close();
            ASSERT_EQ(HostUI::FindWindow(32465), 0);
            way.open();
            ASSERT_NE(HostUI::FindWindow(32465), 0);
            EXPECT_EQ(addOn->lastImportFolder.ToUtf8(), "/in hand");
            EXPECT_TRUE(addOn->migrationPending);
            EXPECT_EQ(addOn->autoFallLineInfo, autoInfo);
            EXPECT_TRUE(addOn->rollDownPalette.IsPageOpen(32437));
            EXPECT_FALSE(addOn->rollDownPalette.IsPageOpen(32435));
        }
        HostServices::InvokeMenu(32500, 1);
    }
}

TEST_F(Session, OpeningTheMainPaletteKeepsTheContentInHand)
{
    LoadAddOn();
    HostServices::NewProject(true);
    const std::string file = (scratch / "site.tvp").string();
    ASSERT_TRUE(HostServices::SaveProject(file));
    // Settings made after the save, and a page the user expanded before closing the palette.
    addOn->defaultElem[Tervalon::SubTypeSurface].object.level = 2.5;
    addOn->autoFallLineInfo = true;
    ASSERT_TRUE(addOn->categories.AddCategory(GS::UniString("Added")));
    HostServices::InvokeMenu(32500, 1);
    const short main = HostUI::FindWindow(32465);
    ASSERT_NE(main, 0);
    HostUI::ToggleRollDown(main, 5);  // the third page's header (a header and a tab control per page)
    ASSERT_TRUE(addOn->rollDownPalette.IsPageOpen(32437));
    HostServices::InvokeMenu(32500, 1);

    // Opened again: nothing of it is lost.
    HostServices::InvokeMenu(32500, 1);
    EXPECT_DOUBLE_EQ(addOn->defaultElem[Tervalon::SubTypeSurface].object.level, 2.5);
    EXPECT_TRUE(addOn->autoFallLineInfo);
    EXPECT_EQ(addOn->categories.GetCategoryCount(), 4);
    EXPECT_TRUE(addOn->rollDownPalette.IsPageOpen(32437));
    EXPECT_FALSE(addOn->rollDownPalette.IsPageOpen(32435));

    // Opening the project again loads its stored content.
    ASSERT_TRUE(HostServices::OpenProject(file));
    EXPECT_FALSE(addOn->autoFallLineInfo);
    EXPECT_EQ(addOn->categories.GetCategoryCount(), 3);
}

// Changes of other members received into the project in hand leave its categories: a damaged record,
// told when the project opened, is not told again and stays kept for the categories the project opened
// with (a category the user added since is written at the next save); with no record the categories in
// hand stay too.
TEST_F(Session, ReceivedChangesKeepTheCategoriesInHand)
{
    LoadAddOn();
    const std::vector<char> damaged = {7, 0, 0, 0, 1, 0, 0, 0};
    GSHandle content = BMAllocateHandle(static_cast<GSSize>(damaged.size()));
    std::memcpy(*content, damaged.data(), damaged.size());
    API_Guid object;
    ASSERT_EQ(ACAPI_AddOnObject_CreateObject(GS::UniString("CATEGORIES"), content, &object), NoError);
    BMKillHandle(&content);
    const auto told = [] {
        return std::count_if(HostUI::Reports().begin(), HostUI::Reports().end(),
                             [](const std::string& line) { return line.find("cannot be read") != std::string::npos; });
    };
    addOn->LoadData(Tervalon::ProjectChange::Opened);
    EXPECT_EQ(told(), 1);
    ASSERT_TRUE(addOn->categories.AddCategory(GS::UniString("Added")));
    HostServices::ReceiveChanges(HostServices::ReceivedChanges{});
    EXPECT_EQ(told(), 1);
    EXPECT_EQ(addOn->categories.GetCategoryCount(), 4);
    addOn->SaveData();
    EXPECT_EQ(HostServices::AddOnObjects()[0].bytes.size(), 204u + 42u) << "the defaults and \"Added\"";

    ASSERT_EQ(ACAPI_AddOnObject_DeleteObject(object), NoError);
    addOn->LoadData(Tervalon::ProjectChange::Received);
    EXPECT_EQ(addOn->categories.GetCategoryCount(), 4);
    addOn->LoadData(Tervalon::ProjectChange::Opened);
    EXPECT_EQ(addOn->categories.GetCategoryCount(), 3);
}

namespace {

// A damaged project of the project-file fuzz corpus.
std::string CorpusProject(const std::string& name) { return std::string(TERVALON_SOURCE_DIR) + "/tests/fuzz/corpus/surfacerebuild/" + name + ".json"; }

std::vector<char> StoredContent()
{
    Int32 version = 0;
    std::vector<char> bytes;
    EXPECT_TRUE(HostServices::GetModulData("", &version, &bytes));
    return bytes;
}

// Report lines since `from` that hold the text.
std::vector<std::string> ReportsWith(const std::string& text, std::size_t from = 0)
{
    std::vector<std::string> lines;
    for (std::size_t i = from; i < HostUI::Reports().size(); ++i)
        if (HostUI::Reports()[i].find(text) != std::string::npos) lines.push_back(HostUI::Reports()[i]);
    return lines;
}

}  // namespace

// Project content that no longer reads (cut short, or one bit of its record's marker flipped) is reported
// when the project opens; the settings in hand stay, and saves keep the stored record byte for byte until a
// setting changes, when the settings in hand are written and read back.
TEST_F(Session, DamagedProjectContentIsReportedAndKeptUntilASettingChanges)
{
    LoadAddOn();
    for (const std::string seed : {"moduledata-cut-short", "moduledata-flipped-bit"}) {
        SCOPED_TRACE(seed);
        const std::size_t before = HostUI::Reports().size();
        const bool option = addOn->autoFallLineInfo;
        ASSERT_TRUE(HostServices::OpenProject(CorpusProject(seed)));
        EXPECT_EQ(ReportsWith("cannot be read", before),
                  std::vector<std::string>{"The Tervalon settings stored in project \"" + seed +
                                           "\" (default elements, import options, options, members' settings) cannot be read: "
                                           "the settings in hand stay, and the stored ones are kept as they are until the "
                                           "settings are changed."});
        EXPECT_EQ(addOn->autoFallLineInfo, option);
        const std::vector<char> stored = StoredContent();
        const std::string file = (scratch / "saved.tvp").string();
        ASSERT_TRUE(HostServices::SaveProject(file));
        ASSERT_TRUE(HostServices::SaveProject(file));
        EXPECT_EQ(StoredContent(), stored);

        addOn->autoFallLineInfo = !option;
        ASSERT_TRUE(HostServices::SaveProject(file));
        EXPECT_NE(StoredContent(), stored);
        const std::size_t reopened = HostUI::Reports().size();
        addOn->autoFallLineInfo = option;
        ASSERT_TRUE(HostServices::OpenProject(file));
        EXPECT_EQ(addOn->autoFallLineInfo, !option);
        EXPECT_TRUE(ReportsWith("cannot be read", reopened).empty());
        addOn->autoFallLineInfo = option;
    }
}

// Dependants whose stored rule number is none of the known ones (-1, 10, 99) are named when the project
// opens, each once; the same dependants with their rules intact are not.
TEST_F(Session, UnknownDependencyRulesAreReportedByNameWhenTheProjectOpens)
{
    LoadAddOn();
    const std::string told = "depends on its parents by a rule the add-on does not know";
    ASSERT_TRUE(HostServices::OpenProject(CorpusProject("moduledata-flipped-bit")));
    EXPECT_TRUE(ReportsWith(told).empty());
    const std::size_t before = HostUI::Reports().size();
    ASSERT_TRUE(HostServices::OpenProject(CorpusProject("rule-unknown")));
    const std::string rest = "): it keeps its stored values and does not follow its parents.";
    EXPECT_EQ(ReportsWith(told, before),
              (std::vector<std::string>{"Spot level {6B74596E-D95E-4919-8542-10CD506F1106} " + told + " (number 99" + rest,
                                        "Spot level {C737A690-87A9-4DF9-A310-F05814486D61} " + told + " (number -1" + rest,
                                        "Fall line {A8CB7A92-CE5D-4004-91CB-0CF6CADC1494} " + told + " (number 10" + rest}));
}
