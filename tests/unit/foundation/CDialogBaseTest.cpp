// CDialogBase: opening and closing modal, modeless and palette windows, the recorded palette state
// and its record, the palette registry with the host's palette-manager messages, and the windows of an
// add-on across a restart of the host.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "DialogsFixture.hpp"
#include "HostServices.hpp"

using namespace DialogsTest;

using DialogBase = DialogsFixture;

TEST_F(DialogBase, ConstructionState)
{
    TestPalette p;
    EXPECT_EQ(p.GetDialogType(), DialogTypeClosed);
    EXPECT_EQ(p.GetDialogID(), TestPaletteRes);
    EXPECT_EQ(p.GetResourceDialogID(), TestPaletteRes);
    EXPECT_EQ(p.GetControlFlags(), 1);
    EXPECT_TRUE(p.AreControlsEnabled());
    EXPECT_FALSE(p.HasSavedGeometry());
    EXPECT_FALSE(p.WasOpen());
    EXPECT_EQ(p.GetHWND(), nullptr);
    EXPECT_FALSE(p.GetPaletteGuid().IsNull());
}

TEST_F(DialogBase, ModalDialogReturnsTheClosingItemAndReadsTypedValues)
{
    TestDialog d;
    short typeInside = -1, nested = -1;
    HostUI::SetModalHandler([&](short id, short resId) {
        EXPECT_EQ(resId, TestDialogRes);
        typeInside = d.GetDialogType();
        nested = d.MakeModalDialog();  // already open: nothing
        HostUI::TypeText(id, 3, "typed");
        HostUI::SetCheck(id, 4, true);
        HostUI::TypeText(id, 5, "2.75");
        HostUI::Click(id, 1);
    });
    EXPECT_EQ(d.MakeModalDialog(), 1);
    EXPECT_EQ(typeInside, DialogTypeModal);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(d.GetDialogType(), DialogTypeClosed);
    EXPECT_EQ(d.GetDialogID(), TestDialogRes);
    EXPECT_EQ(d.text.ToUtf8(), "typed");
    EXPECT_TRUE(d.option);
    EXPECT_DOUBLE_EQ(d.value, 2.75);
    EXPECT_TRUE(HostUI::Windows().empty());

    HostUI::SetModalHandler([&](short id, short) { HostUI::Click(id, 2); });
    EXPECT_EQ(d.MakeModalDialog(), 2);
}

TEST_F(DialogBase, ModalDialogClosedByCode)
{
    TestDialog d;
    HostUI::SetModalHandler([&](short, short) { d.Close(); });
    EXPECT_EQ(d.MakeModalDialog(), DG_CANCEL);
    EXPECT_EQ(d.GetDialogType(), DialogTypeClosed);
    EXPECT_TRUE(HostUI::Windows().empty());
}

TEST_F(DialogBase, ModelessDialogOpensVisibleAndClosesWithItsWindow)
{
    TestDialog d;
    EXPECT_EQ(d.MakeModelessDialog(), 0);
    EXPECT_EQ(d.GetDialogType(), DialogTypeModeless);
    const short live = d.GetDialogID();
    EXPECT_NE(live, TestDialogRes);
    EXPECT_EQ(d.GetResourceDialogID(), TestDialogRes);
    EXPECT_TRUE(Window(live).visible);
    EXPECT_EQ(d.MakeModelessDialog(), 0);  // already open
    EXPECT_EQ(HostUI::Windows().size(), 1u);

    // The user closes it: the object is closed with its window and can be opened again.
    HostUI::Click(live, DG_CLOSEBOX);
    EXPECT_EQ(d.GetDialogType(), DialogTypeClosed);
    EXPECT_EQ(d.GetDialogID(), TestDialogRes);
    EXPECT_EQ(HostUI::FindWindow(TestDialogRes), 0);
    EXPECT_EQ(d.MakeModelessDialog(), 0);
    EXPECT_EQ(d.GetDialogType(), DialogTypeModeless);
    d.Close();
    EXPECT_EQ(HostUI::FindWindow(TestDialogRes), 0);
}

TEST_F(DialogBase, OpeningAWindowWithoutResourceFails)
{
    struct NoResource : CDialogBase {
        NoResource() : CDialogBase(30999) {}
        short DialogHandler(short, short, short, long long) override { return 0; }
    } w;
    EXPECT_EQ(w.MakePaletteDialog(1), 2);
    EXPECT_EQ(w.GetDialogType(), DialogTypeClosed);
    EXPECT_EQ(w.GetDialogID(), 30999);
    EXPECT_EQ(w.MakeModelessDialog(), 2);
    EXPECT_EQ(w.GetDialogType(), DialogTypeClosed);
    EXPECT_EQ(w.GetDialogID(), 30999);
}

TEST_F(DialogBase, PaletteOpensOnceAndRecordsItsState)
{
    TestPalette p;
    EXPECT_EQ(p.MakePaletteDialog(5, true, 100, 100, 3, 4, 0, 0), 0);
    EXPECT_EQ(p.GetDialogType(), DialogTypePalette);
    EXPECT_EQ(p.GetControlFlags(), 5);
    const short live = p.GetDialogID();
    EXPECT_NE(live, TestPaletteRes);
    EXPECT_EQ(p.GetResourceDialogID(), TestPaletteRes);
    HostUI::WindowInfo w = Window(live);
    EXPECT_TRUE(w.visible);
    EXPECT_EQ(w.guid, PaletteGuidText);
    // Recorded at initialisation: the resource's size where the host put it.
    EXPECT_TRUE(p.WasOpen());
    EXPECT_EQ(p.GetSavedWidth(), 200);
    EXPECT_EQ(p.GetSavedHeight(), 120);
    EXPECT_EQ(p.GetSavedX(), w.left);
    EXPECT_EQ(p.GetSavedY(), w.top);

    EXPECT_EQ(p.MakePaletteDialog(-1), 0);
    EXPECT_EQ(p.GetControlFlags(), 5);  // a negative value keeps the stored flags
    EXPECT_EQ(HostUI::Windows().size(), 1u);
    EXPECT_EQ(p.GetDialogID(), live);
}

TEST_F(DialogBase, ClosedByTheUserStaysClosedClosedByTheHostReopens)
{
    TestPalette p;
    CDialogBase::AddPaletteToCallback(TestPaletteRes, &p);

    // The host closes it (palette-manager close, as at quit): the open flag is kept.
    p.MakePaletteDialog(5);
    HostUI::SendPaletteMessage(TestPaletteRes, APIPalMsg_ClosePalette);
    EXPECT_EQ(p.GetDialogType(), DialogTypeClosed);
    EXPECT_TRUE(p.WasOpen());
    p.ResetDialog(7);
    EXPECT_EQ(p.GetDialogType(), DialogTypePalette);
    EXPECT_EQ(p.GetControlFlags(), 7);

    // Closed by code: the same.
    p.Close();
    EXPECT_TRUE(p.WasOpen());

    // The user clicks the close box: closed for good.
    p.MakePaletteDialog(5);
    HostUI::Click(p.GetDialogID(), DG_CLOSEBOX);
    EXPECT_EQ(p.GetDialogType(), DialogTypeClosed);
    EXPECT_FALSE(p.WasOpen());
    p.ResetDialog(5);
    EXPECT_EQ(p.GetDialogType(), DialogTypeClosed);
    EXPECT_EQ(HostUI::FindWindow(TestPaletteRes), 0);

    // An open palette whose recorded flag is clear is closed by ResetDialog.
    p.MakePaletteDialog(5);
    const std::vector<unsigned char> closedRecord{0x01, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x14, 0x00, 0xF4, 0x01, 0x2C, 0x01};
    ASSERT_TRUE(Read(closedRecord, [&](CDataRecorder& r) { return p.LoadData(r); }));
    p.ResetDialog(5);
    EXPECT_EQ(p.GetDialogType(), DialogTypeClosed);
    EXPECT_EQ(HostUI::FindWindow(TestPaletteRes), 0);
}

TEST_F(DialogBase, ResetDialogReopensOnlyDockablePalettes)
{
    TestDialog d;  // no palette GUID
    EXPECT_EQ(d.MakeModelessDialog(), 0);
    d.Close();
    EXPECT_TRUE(d.WasOpen());
    d.ResetDialog(1);
    EXPECT_EQ(d.GetDialogType(), DialogTypeClosed);
}

TEST_F(DialogBase, SavedRecordBytes)
{
    TestPalette p;
    CDialogBase::AddPaletteToCallback(TestPaletteRes, &p);
    p.MakePaletteDialog(5);
    HostUI::Move(p.GetDialogID(), 10, 20);
    HostUI::Resize(p.GetDialogID(), 300, 500);
    HostUI::SendPaletteMessage(TestPaletteRes, APIPalMsg_ClosePalette);
    const auto bytes = Record([&](CDataRecorder& r) { return p.SaveData(r); });
    const std::vector<unsigned char> expected{0x01, 0x00, 0x01, 0x00, 0x0A, 0x00, 0x14, 0x00, 0xF4, 0x01, 0x2C, 0x01};
    EXPECT_EQ(bytes, expected);
}

TEST_F(DialogBase, LoadedGeometryIsAppliedWhenThePaletteOpens)
{
    const std::vector<unsigned char> record{0x01, 0x00, 0x01, 0x01, 0x0A, 0x00, 0x14, 0x00, 0xF4, 0x01, 0x2C, 0x01};
    TestPalette p;
    ASSERT_TRUE(Read(record, [&](CDataRecorder& r) { return p.LoadData(r); }));
    EXPECT_TRUE(p.HasSavedGeometry());
    EXPECT_TRUE(p.WasOpen());
    EXPECT_TRUE(p.WasDocked());

    p.MakePaletteDialog(5);
    HostUI::WindowInfo w = Window(p.GetDialogID());
    EXPECT_EQ(w.left, 10);
    EXPECT_EQ(w.top, 20);
    EXPECT_EQ(w.width, 300);
    EXPECT_EQ(w.height, 500);
    // The state recorded at initialisation is the restored one: saving now keeps it.
    EXPECT_EQ(p.GetSavedX(), 10);
    EXPECT_EQ(p.GetSavedY(), 20);
    EXPECT_EQ(p.GetSavedWidth(), 300);
    EXPECT_EQ(p.GetSavedHeight(), 500);
    const auto again = Record([&](CDataRecorder& r) { return p.SaveData(r); });
    EXPECT_EQ(again[2], 1);  // open
    EXPECT_EQ(again[3], 0);  // the host has it floating
    EXPECT_EQ(std::vector<unsigned char>(again.begin() + 4, again.end()),
              std::vector<unsigned char>(record.begin() + 4, record.end()));

    // Without a record the palette opens where the host puts it, at the resource's size.
    TestPalette fresh;
    p.Close();
    fresh.MakePaletteDialog(5);
    w = Window(fresh.GetDialogID());
    EXPECT_EQ(w.width, 200);
    EXPECT_EQ(w.height, 120);
    EXPECT_EQ(w.left, 100);
}

TEST_F(DialogBase, RestoredGeometryIsFittedToTheScreen)
{
    struct Case {
        const char* what;
        short area[4];               // screen area: left, top, right, bottom
        short x, y, width, height;  // the record
        short expected[4];          // left, top, width, height of the opened palette
    };
    const Case cases[] = {
        {"on the screen", {0, 0, 1920, 1080}, 10, 20, 300, 500, {10, 20, 300, 500}},
        {"beyond the right and bottom edges", {0, 0, 1920, 1080}, 5000, 1000, 300, 500, {1620, 580, 300, 500}},
        {"before the left and top edges", {0, 0, 1920, 1080}, -400, -50, 300, 500, {0, 0, 300, 500}},
        {"larger than the screen", {0, 0, 1920, 1080}, 0, 0, 32767, 32767, {0, 0, 1920, 1080}},
        {"from a larger screen onto a smaller area", {100, 40, 1380, 800}, 1500, 20, 300, 500, {1080, 40, 300, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostUI::SetScreenArea(c.area[0], c.area[1], c.area[2], c.area[3]);
        std::vector<unsigned char> record{0x01, 0x00, 0x01, 0x00};
        for (short v : {c.x, c.y, c.height, c.width}) {
            record.push_back(static_cast<unsigned char>(v & 0xFF));
            record.push_back(static_cast<unsigned char>((v >> 8) & 0xFF));
        }
        TestPalette p;
        ASSERT_TRUE(Read(record, [&](CDataRecorder& r) { return p.LoadData(r); }));
        p.MakePaletteDialog(5);
        const HostUI::WindowInfo w = Window(p.GetDialogID());
        EXPECT_EQ(w.left, c.expected[0]);
        EXPECT_EQ(w.top, c.expected[1]);
        EXPECT_EQ(w.width, c.expected[2]);
        EXPECT_EQ(w.height, c.expected[3]);
        p.Close();
    }
}

TEST_F(DialogBase, PaletteReopensWhereItWasClosed)
{
    TestPalette p;
    p.MakePaletteDialog(5);
    HostUI::Move(p.GetDialogID(), 40, 50);
    HostUI::Resize(p.GetDialogID(), 220, 130);
    p.Close();
    EXPECT_TRUE(p.HasSavedGeometry());
    p.MakePaletteDialog(5);
    HostUI::WindowInfo w = Window(p.GetDialogID());
    EXPECT_EQ(w.left, 40);
    EXPECT_EQ(w.top, 50);
    EXPECT_EQ(w.width, 220);
    EXPECT_EQ(w.height, 130);
}

TEST_F(DialogBase, RecordWithoutSizeIsNotApplied)
{
    // Written by a palette that was never open: no geometry to restore.
    TestPalette never;
    const auto bytes = Record([&](CDataRecorder& r) { return never.SaveData(r); });
    TestPalette p;
    ASSERT_TRUE(Read(bytes, [&](CDataRecorder& r) { return p.LoadData(r); }));
    p.MakePaletteDialog(5);
    HostUI::WindowInfo w = Window(p.GetDialogID());
    EXPECT_EQ(w.width, 200);
    EXPECT_EQ(w.height, 120);
}

TEST_F(DialogBase, TruncatedRecordIsRefusedAndChangesNothing)
{
    const std::vector<unsigned char> record{0x01, 0x00, 0x01, 0x00, 0x0A, 0x00, 0x14, 0x00, 0xF4, 0x01, 0x2C, 0x01};
    for (std::size_t n = 0; n < record.size(); ++n) {
        TestPalette p;
        std::vector<unsigned char> cut(record.begin(), record.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(Read(cut, [&](CDataRecorder& r) { return p.LoadData(r); })) << n << " bytes";
        EXPECT_FALSE(p.HasSavedGeometry());
        EXPECT_FALSE(p.WasOpen());
        EXPECT_EQ(p.GetSavedX(), 0);
        EXPECT_EQ(p.GetSavedWidth(), 0);
    }
}

TEST_F(DialogBase, PaletteManagerMessagesReachTheRegisteredPalette)
{
    TestPalette p;
    CDialogBase::AddPaletteToCallback(TestPaletteRes, &p);
    EXPECT_EQ(RegisteredIds(), std::vector<Int32>{TestPaletteRes});
    EXPECT_EQ(HostUI::RegisteredPalettes()[0].controlFlags, 1);
    EXPECT_EQ(HostUI::RegisteredPalettes()[0].guid, PaletteGuidText);
    EXPECT_EQ(CDialogBase::GetPaletteDialog(TestPaletteRes), &p);

    // Closed: not visible, and disabling calls nothing.
    EXPECT_FALSE(HostUI::SendPaletteMessage(TestPaletteRes, APIPalMsg_IsPaletteVisible));
    HostUI::SendPaletteMessage(TestPaletteRes, APIPalMsg_DisableItems_Begin);
    HostUI::SendPaletteMessage(TestPaletteRes, APIPalMsg_HidePalette_Begin);
    EXPECT_EQ(p.disableCalls, 0);

    // Open: with control flags 1; a second open message changes nothing.
    p.SetControlFlags(9);
    HostUI::SendPaletteMessage(TestPaletteRes, APIPalMsg_OpenPalette);
    ASSERT_EQ(p.GetDialogType(), DialogTypePalette);
    EXPECT_EQ(p.GetControlFlags(), 1);
    const short live = p.GetDialogID();
    HostUI::SendPaletteMessage(TestPaletteRes, APIPalMsg_OpenPalette);
    EXPECT_EQ(p.GetDialogID(), live);
    EXPECT_EQ(HostUI::Windows().size(), 1u);
    EXPECT_EQ(p.GetResourceDialogID(), TestPaletteRes);
    EXPECT_EQ(CDialogBase::GetPaletteDialog(TestPaletteRes), &p);

    EXPECT_TRUE(HostUI::SendPaletteMessage(TestPaletteRes, APIPalMsg_IsPaletteVisible));
    HostUI::SendPaletteMessage(TestPaletteRes, APIPalMsg_HidePalette_Begin);
    EXPECT_FALSE(Window(live).visible);
    EXPECT_FALSE(HostUI::SendPaletteMessage(TestPaletteRes, APIPalMsg_IsPaletteVisible));
    HostUI::SendPaletteMessage(TestPaletteRes, APIPalMsg_HidePalette_End);
    EXPECT_TRUE(Window(live).visible);

    HostUI::SendPaletteMessage(TestPaletteRes, APIPalMsg_DisableItems_Begin);
    EXPECT_EQ(p.disableCalls, 1);
    EXPECT_FALSE(p.AreControlsEnabled());
    EXPECT_FALSE(Item(live, 1).enabled);
    HostUI::SendPaletteMessage(TestPaletteRes, APIPalMsg_DisableItems_End);
    EXPECT_EQ(p.enableCalls, 1);
    EXPECT_TRUE(Item(live, 1).enabled);

    HostUI::SendPaletteMessage(TestPaletteRes, APIPalMsg_ClosePalette);
    EXPECT_EQ(p.GetDialogType(), DialogTypeClosed);
    EXPECT_EQ(HostUI::FindWindow(TestPaletteRes), 0);
    EXPECT_TRUE(p.WasOpen());
    EXPECT_FALSE(HostUI::SendPaletteMessage(TestPaletteRes, APIPalMsg_IsPaletteVisible));
}

TEST_F(DialogBase, ModalDialogOfTheHostDisablesOpenPalettes)
{
    TestPalette p;
    CDialogBase::AddPaletteToCallback(TestPaletteRes, &p);
    p.MakePaletteDialog(5);
    const short live = p.GetDialogID();
    TestDialog d;
    bool enabledDuring = true;
    HostUI::SetModalHandler([&](short id, short) {
        enabledDuring = Item(live, 2).enabled;
        HostUI::Click(id, 1);
    });
    d.MakeModalDialog();
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(Item(live, 2).enabled);
    EXPECT_TRUE(p.AreControlsEnabled());
}

TEST_F(DialogBase, UnregisteredPaletteAnswersUnderItsLiveId)
{
    // Opened without registration while the registry is empty: the palette registers its live id
    // itself, and messages act on that window directly.
    TestPalette p;
    p.MakePaletteDialog(5);
    const short live = p.GetDialogID();
    EXPECT_EQ(RegisteredIds(), std::vector<Int32>{live});
    EXPECT_EQ(HostUI::RegisteredPalettes()[0].controlFlags, 5);
    HostUI::SendPaletteMessage(live, APIPalMsg_HidePalette_Begin);
    EXPECT_FALSE(Window(live).visible);
    EXPECT_FALSE(HostUI::SendPaletteMessage(live, APIPalMsg_IsPaletteVisible));
    HostUI::SendPaletteMessage(live, APIPalMsg_HidePalette_End);
    EXPECT_TRUE(HostUI::SendPaletteMessage(live, APIPalMsg_IsPaletteVisible));
    HostUI::SendPaletteMessage(live, APIPalMsg_DisableItems_Begin);  // no palette of that resource
    EXPECT_EQ(p.disableCalls, 0);
    HostUI::SendPaletteMessage(live, APIPalMsg_OpenPalette);  // not in the registry: nothing
    EXPECT_EQ(HostUI::Windows().size(), 1u);
    HostUI::SendPaletteMessage(live, APIPalMsg_ClosePalette);
    EXPECT_EQ(p.GetDialogType(), DialogTypeClosed);
    EXPECT_TRUE(p.WasOpen());
    // The live id goes with the window.
    EXPECT_TRUE(RegisteredIds().empty());
    // The palette stayed in the registry (identifier 0) and is found by its resource id.
    EXPECT_EQ(CDialogBase::GetPaletteDialog(TestPaletteRes), &p);
    ASSERT_EQ(CDialogBase::GetPaletteIdentifiers().GetSize(), 1u);
    EXPECT_EQ(CDialogBase::GetPaletteIdentifiers()[0], 0);
}

TEST_F(DialogBase, DestroyedPalettesLeaveTheRegistryAndReceiveNothing)
{
    auto first = std::make_unique<TestPalette>();
    auto second = std::make_unique<TestPalette>();
    CDialogBase::AddPaletteToCallback(TestPaletteRes, first.get());
    CDialogBase::AddPaletteToCallback(TestPaletteRes, second.get());
    first->MakePaletteDialog(5);
    const short live = first->GetDialogID();

    // Destroying the open palette closes its window without calling the destroyed handler.
    first.reset();
    EXPECT_EQ(HostUI::ResolveWindow(live), 0);
    EXPECT_EQ(CDialogBase::GetPaletteDialogs().GetSize(), 1u);
    EXPECT_EQ(CDialogBase::GetPaletteDialog(TestPaletteRes), second.get());
    // The reference id stays registered while another entry answers for it.
    EXPECT_EQ(RegisteredIds(), std::vector<Int32>{TestPaletteRes});
    HostUI::SendPaletteMessage(TestPaletteRes, APIPalMsg_OpenPalette);
    EXPECT_EQ(second->GetDialogType(), DialogTypePalette);
    HostUI::BroadcastPaletteMessage(APIPalMsg_DisableItems_Begin);
    EXPECT_EQ(second->disableCalls, 1);

    second.reset();
    EXPECT_TRUE(RegisteredIds().empty());
    EXPECT_EQ(CDialogBase::GetPaletteDialog(TestPaletteRes), nullptr);
    EXPECT_TRUE(CDialogBase::GetPaletteDialogs().IsEmpty());
    EXPECT_THROW(HostUI::SendPaletteMessage(TestPaletteRes, APIPalMsg_IsPaletteVisible), std::runtime_error);
    HostUI::BroadcastPaletteMessage(APIPalMsg_DisableItems_End);  // nobody left
    EXPECT_TRUE(HostUI::Windows().empty());
}

TEST_F(DialogBase, UnregisterPalettesEmptiesTheRegistry)
{
    TestPalette a, b;
    CDialogBase::AddPaletteToCallback(TestPaletteRes, &a);
    CDialogBase::AddPaletteToCallback(31003, &b);
    CDialogBase::AddPaletteToCallback(TestPaletteRes, &b);
    EXPECT_EQ(RegisteredIds().size(), 2u);
    CDialogBase::UnregisterPalettes();
    EXPECT_TRUE(RegisteredIds().empty());
    EXPECT_TRUE(CDialogBase::GetPaletteIdentifiers().IsEmpty());
    EXPECT_TRUE(CDialogBase::GetPaletteDialogs().IsEmpty());
    EXPECT_EQ(CDialogBase::GetPaletteDialog(TestPaletteRes), nullptr);
}

TEST_F(DialogBase, MessagesForClosedOrMissingObjectsAreIgnored)
{
    EXPECT_EQ(CDialogBase::BaseHandler(DG_MSG_CLICK, 101, 1, 0, 0), 0);
    TestPalette p;
    EXPECT_EQ(CDialogBase::BaseHandler(DG_MSG_CLICK, 101, DG_CLOSEBOX, reinterpret_cast<DGUserData>(&p), 0), 0);
    EXPECT_TRUE(p.messages.empty());
}

TEST_F(DialogBase, EnableAllControlSwitchesOnlyOnChange)
{
    TestPalette p;
    p.MakePaletteDialog(5);
    const short live = p.GetDialogID();
    p.EnableAllControl(true);  // already enabled: nothing
    EXPECT_TRUE(Item(live, 3).enabled);
    p.EnableAllControl(false);
    EXPECT_FALSE(p.AreControlsEnabled());
    EXPECT_FALSE(Item(live, 3).enabled);
    p.DisableControls();
    EXPECT_EQ(p.disableCalls, 1);
    p.EnableControls();
    EXPECT_TRUE(Item(live, 3).enabled);
    EXPECT_TRUE(p.AreControlsEnabled());
}

TEST_F(DialogBase, PaletteHandlerReceivesUserEdits)
{
    TestPalette p;
    p.MakePaletteDialog(5);
    const short live = p.GetDialogID();
    HostUI::TypeText(live, 2, "4.5");
    HostUI::SetCheck(live, 3, true);
    HostUI::Click(live, 1);
    EXPECT_DOUBLE_EQ(p.value, 4.5);
    EXPECT_TRUE(p.keep);
    EXPECT_EQ(p.applied, 1);
    EXPECT_EQ(p.GetDialogType(), DialogTypePalette);  // a click answered with 0 keeps it open
    for (const Message& m : p.messages) EXPECT_EQ(m.dialogId, live);
}

// The windows of an add-on across a restart of the host: a test dialog, a dockable palette and the
// roll-down palette are opened, clicked, typed into, collapsed and expanded, docked, moved, resized and
// closed; their records go into the preferences file at quit, and the next session reopens the
// palettes that were open at their saved place and size with their pages as they were.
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
