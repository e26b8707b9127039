// The windows of an add-on across a restart of the host: a test dialog, a dockable palette and the
// roll-down palette are opened, clicked, typed into, collapsed and expanded, docked, moved, resized and
// closed; their records go into the preferences file at quit, and the next session reopens the
// palettes that were open at their saved place and size with their pages as they were.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "DialogsFixture.hpp"
#include "HostServices.hpp"

using namespace DialogsTest;

class Session : public DialogsFixture {
protected:
    std::string prefs;

    void SetUp() override
    {
        DialogsFixture::SetUp();
        prefs = (std::filesystem::temp_directory_path() /
                 ("tervalon_dialogs_prefs_" + std::to_string(::getpid()) + ".json"))
                    .string();
        std::filesystem::remove(prefs);
        HostServices::SetPreferencesFile(prefs);
    }
    void TearDown() override
    {
        if (HostServices::IsAddOnLoaded()) HostServices::UnloadAddOn();
        HostServices::SetPreferencesFile("");
        std::filesystem::remove(prefs);
        DialogsFixture::TearDown();
    }

    void Start()
    {
        HostServices::EntryPoints entry;
        entry.checkEnvironment = &DialogsTest::Session::CheckEnvironment;
        entry.registerInterface = &DialogsTest::Session::RegisterInterface;
        entry.initialize = &DialogsTest::Session::Initialize;
        entry.freeData = &DialogsTest::Session::FreeData;
        std::string error;
        ASSERT_TRUE(HostServices::LoadAddOnEntryPoints(entry, "/tmp/DialogsTest.bundle", &error)) << error;
    }

    // A new process: the host forgets its windows and reads the preferences file again.
    void Restart()
    {
        HostServices::Quit();
        HostUI::Reset();
        HostServices::SetPreferencesFile(prefs);
        Start();
    }

    static Windows& W()
    {
        Windows* w = DialogsTest::Session::Current();
        EXPECT_NE(w, nullptr);
        return *w;
    }

    static short HeaderOf(const TestRollDown& r, short pageResId)
    {
        const int i = r.GetPageIndexByResId(pageResId);
        return i < 0 ? 0 : r.GetPages()[static_cast<GS::UIndex>(i)].headerItem;
    }
};

TEST_F(Session, WindowsKeepTheirStateAcrossARestart)
{
    Start();

    // The test dialog: typed into and confirmed.
    HostUI::SetModalHandler([](short id, short) {
        HostUI::TypeText(id, 3, "site");
        HostUI::TypeText(id, 5, "0.25");
        HostUI::Click(id, 1);
    });
    EXPECT_EQ(HostServices::InvokeMenu(TestMenu, 1), NoError);
    EXPECT_EQ(W().dialog.text.ToUtf8(), "site");
    EXPECT_DOUBLE_EQ(W().dialog.value, 0.25);

    // The palette: typed into, clicked, moved, resized, docked.
    HostServices::InvokeMenu(TestMenu, 2);
    const short pal = W().palette.GetDialogID();
    ASSERT_EQ(W().palette.GetDialogType(), DialogTypePalette);
    HostUI::TypeText(pal, 2, "3.5");
    HostUI::Click(pal, 1);
    EXPECT_EQ(W().palette.applied, 1);
    EXPECT_DOUBLE_EQ(W().palette.value, 3.5);
    HostUI::Move(pal, 25, 35);
    HostUI::Resize(pal, 260, 140);
    HostUI::SetDocked(pal, true);

    // The roll-down palette: a page expanded, one expanded and collapsed again, a page button
    // clicked, moved and made taller.
    HostServices::InvokeMenu(TestMenu, 3);
    TestRollDown& roll = W().rollDown;
    const short rd = roll.GetDialogID();
    ASSERT_EQ(roll.GetDialogType(), DialogTypePalette);
    HostUI::ToggleRollDown(rd, HeaderOf(roll, LinesPage));
    HostUI::ToggleRollDown(rd, HeaderOf(roll, LevelsPage));
    HostUI::ToggleRollDown(rd, HeaderOf(roll, LevelsPage));
    HostUI::Click(roll.GetTabID(LevelsPage), 1);
    EXPECT_EQ(roll.placeClicks, 1);
    HostUI::Move(rd, 400, 50);
    short w = 0, contentHeight = 0;
    DGGetDialogClientSize(rd, DG_CURRENT_SIZE, &w, &contentHeight);
    HostUI::Resize(rd, 210, static_cast<short>(contentHeight + 30));

    Restart();
    Int32 version = 0;
    std::vector<char> stored;
    ASSERT_TRUE(HostServices::GetStoredPreferences(&version, &stored));
    EXPECT_EQ(version, 1);
    ASSERT_GE(stored.size(), 4u);
    EXPECT_EQ(stored[2], 1);  // the palette was open
    EXPECT_EQ(stored[3], 1);  // and docked

    // Both palettes were open at quit: they are open again where they were.
    ASSERT_EQ(W().palette.GetDialogType(), DialogTypePalette);
    HostUI::WindowInfo pw = Window(W().palette.GetDialogID());
    EXPECT_EQ(pw.left, 25);
    EXPECT_EQ(pw.top, 35);
    EXPECT_EQ(pw.width, 260);
    EXPECT_EQ(pw.height, 140);
    // Docking is the host's: the reopened palette records what the host did with it.
    EXPECT_FALSE(W().palette.WasDocked());

    TestRollDown& again = W().rollDown;
    ASSERT_EQ(again.GetDialogType(), DialogTypePalette);
    HostUI::WindowInfo rw = Window(again.GetDialogID());
    EXPECT_EQ(rw.left, 400);
    EXPECT_EQ(rw.top, 50);
    EXPECT_EQ(rw.width, 210);
    EXPECT_EQ(rw.height, contentHeight + 30);
    EXPECT_EQ(again.GetExtraHeight(), 30);
    EXPECT_TRUE(again.IsPageOpen(LinesPage));
    EXPECT_FALSE(again.IsPageOpen(LevelsPage));
    EXPECT_EQ(Item(again.GetDialogID(), HeaderOf(again, LinesPage)).value, 1);
    EXPECT_EQ(Item(again.GetDialogID(), HeaderOf(again, LevelsPage)).value, 0);

    // Registered with the palette manager by the new session.
    EXPECT_EQ(RegisteredIds(), (std::vector<Int32>{TestPaletteRes, RollDownRes}));

    // The user closes the roll-down palette: it stays closed in the next session.
    HostUI::Click(again.GetDialogID(), DG_CLOSEBOX);
    Restart();
    EXPECT_EQ(W().rollDown.GetDialogType(), DialogTypeClosed);
    EXPECT_EQ(HostUI::FindWindow(RollDownRes), 0);
    EXPECT_EQ(W().palette.GetDialogType(), DialogTypePalette);
}

TEST_F(Session, PaletteMessagesAfterFreeDataReachNothing)
{
    Start();
    HostServices::InvokeMenu(TestMenu, 2);
    HostServices::InvokeMenu(TestMenu, 3);
    ASSERT_EQ(RegisteredIds(), (std::vector<Int32>{TestPaletteRes, RollDownRes}));

    // The add-on's objects are gone with FreeData, and with them their windows and registrations.
    HostServices::UnloadAddOn();
    EXPECT_TRUE(HostUI::Windows().empty());
    EXPECT_TRUE(RegisteredIds().empty());
    EXPECT_TRUE(CDialogBase::GetPaletteDialogs().IsEmpty());
    EXPECT_THROW(HostUI::SendPaletteMessage(RollDownRes, APIPalMsg_OpenPalette), std::runtime_error);
    HostUI::BroadcastPaletteMessage(APIPalMsg_DisableItems_Begin);
    HostUI::BroadcastPaletteMessage(APIPalMsg_DisableItems_End);
    EXPECT_TRUE(HostUI::Windows().empty());
}

TEST_F(Session, UnreadablePreferencesChangeNothing)
{
    Start();
    HostServices::InvokeMenu(TestMenu, 2);
    HostUI::Move(W().palette.GetDialogID(), 25, 35);
    Restart();
    ASSERT_EQ(W().palette.GetDialogType(), DialogTypePalette);

    // A record cut inside the roll-down palette's part: the palette's own record is whole and is
    // used; the roll-down palette starts as constructed.
    std::vector<char> bytes;
    Int32 version = 0;
    ASSERT_TRUE(HostServices::GetStoredPreferences(&version, &bytes));
    bytes.resize(bytes.size() - 3);
    ASSERT_EQ(ACAPI_SetPreferences(1, static_cast<GSSize>(bytes.size()), bytes.data()), NoError);
    HostServices::UnloadAddOn();
    HostUI::Reset();
    Start();
    EXPECT_EQ(W().palette.GetDialogType(), DialogTypePalette);
    EXPECT_EQ(Window(W().palette.GetDialogID()).left, 25);
    EXPECT_EQ(W().rollDown.GetDialogType(), DialogTypeClosed);
    EXPECT_FALSE(W().rollDown.HasSavedGeometry());
    bool logged = false;
    for (const auto& l : HostEmu::LogLines()) logged = logged || l == "dialogs: preferences unreadable";
    EXPECT_TRUE(logged);
}
