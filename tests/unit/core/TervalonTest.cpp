// The add-on's entry points and host callbacks, and the add-on object they create: registrations,
// the palettes registered and toggled from the menus with their texts, the project-event table,
// the tool-settings panel, the add-on-object format handlers, a failing construction.
#include <cstdlib>
#include <new>

#include "CoreFixture.hpp"

using namespace CoreTest;

// ---- a global allocator that can refuse one allocation of a given size ------------------------------
// (malloc and free behind new and delete, so the compiler's pairing check does not apply)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::size_t g_refuseSize = 0;
}

void* operator new(std::size_t n)
{
    if (g_refuseSize != 0 && n == g_refuseSize) {
        g_refuseSize = 0;
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(n != 0 ? n : 1)) return p;
    throw std::bad_alloc();
}
// The non-throwing forms too (std::stable_sort's buffer among their users): memory they give is
// released by the plain delete above, so they allocate as it frees.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return ::operator new(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

const short kPalettes[] = {32465, 32467, 32468, 32469, 32470, 32471, 32472, 32473, 32474, 32475};

std::string MenuText(short menu, short item) { return HostServices::MenuItemText(menu, item).ToUtf8(); }

bool Open(short resId) { return HostUI::FindWindow(resId) != 0; }

}  // namespace

using AddOn = CoreFixture;

TEST_F(AddOn, RegistrationsAndInstallationsInOrder)
{
    LoadAddOn(false);
    const std::vector<std::string> expected = {
        "CheckEnvironment 2",
        "Register_Menu 32500 32510 0 0",
        "Register_Menu 32502 32512 0 0",
        "Register_Menu 32503 32513 0 0",
        "Register_SettingsPanel 32579 20 0 -1 32547 32579 0 1",
        "Register_SettingsPanel 32579 23 0 -1 32547 32579 0 1",
        "Register_SettingsPanel 32579 18 0 -1 32547 32579 0 1",
        "Register_AddOnObjectHandler",
        "Register_BuiltInLibrary",
        "Register_SupportedService GRNE 1",
        "Register_SupportedService CLSE 1",
        "Register_SupportedService CRLE 1",
        "Register_SupportedService LKRL 1",
        "RegisterInterface 0",
        "Install_MenuHandler 32500",
        "Install_MenuHandler 32502",
        "Install_MenuHandler 32503",
        "Notify_CatchProjectEvent -1",
        "Notify_InstallElementObserver",
        "Notify_CatchNewElement 6 SYMB",
        "Notify_CatchSelectionChange",
        "Notify_CatchElementReservationChange",
        "Install_ModulCommandHandler GRNE 1",
        "Install_ModulCommandHandler CLSE 1",
        "Install_ModulCommandHandler CRLE 1",
        "Install_ModulCommandHandler LKRL 1",
        "Install_PanelHandler 32579",
        "Install_AddOnObjectSaveOldFormatHandler",
        "Install_AddOnObjectConvertNewFormatHandler",
        "Notify_CatchNewElement 6 0",
        "Install_ModulDataMergeHandler",
        "Initialize 0",
    };
    EXPECT_EQ(HostServices::RegistrationLog(), expected);
    const auto info = HostServices::GetAddOnInfo();
    EXPECT_EQ(info.type, APIAddon_Preload);
    EXPECT_EQ(info.name, "Tervalon");
    EXPECT_FALSE(info.description.empty());
}

TEST_F(AddOn, TheObjectAfterConstruction)
{
    LoadAddOn(false);
    const auto registered = HostUI::RegisteredPalettes();
    ASSERT_EQ(registered.size(), 10u);
    for (std::size_t i = 0; i < registered.size(); ++i) {
        EXPECT_EQ(registered[i].referenceId, kPalettes[i]);
        EXPECT_EQ(registered[i].controlFlags, 5);
    }
    EXPECT_EQ(registered[0].guid, "{341119F2-0078-41ED-8541-C75FC0D8489A}");
    EXPECT_EQ(registered[9].guid, "{7F877CF8-E01B-44AA-AE0D-90C0D4B46BE2}");
    EXPECT_TRUE(HostUI::Windows().empty());
    EXPECT_TRUE(addOn->migrationPending);
    EXPECT_EQ(addOn->separator, 1);
    EXPECT_EQ(addOn->columnLayout, 1);
    EXPECT_EQ(addOn->category, 1);
    EXPECT_EQ(addOn->unit, 1);
    EXPECT_FALSE(addOn->autoFallLineInfo);
    EXPECT_FALSE(addOn->placeTextInteractively);
    EXPECT_EQ(addOn->slopeInputMode, SlopePercent);
    EXPECT_EQ(addOn->libErrorKind, 0);
    EXPECT_EQ(Tervalon::undoNum, 0);
    EXPECT_EQ(addOn->categories.GetCategoryCount(), 3);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(addOn->defaultPars[k], nullptr);
    ASSERT_NE(addOn->polyLinePanel, nullptr);
    EXPECT_EQ(addOn->GetPanel(32579), addOn->polyLinePanel);
    EXPECT_EQ(addOn->contourPalette.height, 0.0);
    EXPECT_FALSE(addOn->contourPalette.keepFocus);
    EXPECT_FALSE(addOn->levelPalette.autoHeight);
    EXPECT_TRUE(addOn->levelPalette.keepFocus);

    addOn->OpenUndoableSession("x");
    addOn->CloseUndoableSession();
    addOn->CloseUndoableSession();
    EXPECT_EQ(Tervalon::undoNum, 0);
}

TEST_F(AddOn, UnloadDestroysTheObjectWithItsListsAndRegistrations)
{
    const Int32 handles = HostEmu::LiveHandleCount();
    LoadAddOn(false);
    HostServices::NewProject(true);  // fills the four stored lists
    for (int k = 0; k < 4; ++k) EXPECT_NE(addOn->defaultPars[k], nullptr);
    HostServices::InvokeMenu(32500, 1);
    HostServices::InvokeMenu(32503, 3);
    HostServices::UnloadAddOn();
    EXPECT_EQ(addOn, nullptr);
    EXPECT_TRUE(HostUI::RegisteredPalettes().empty());
    EXPECT_TRUE(HostUI::Windows().empty());
    EXPECT_EQ(HostEmu::LiveHandleCount(), handles);
    // Callbacks without the object: the menu reports an error, the rest do nothing.
    API_MenuParams params;
    params.menuItemRef = {32500, 1};
    EXPECT_EQ(MenuHandler(&params), 1);
    EXPECT_EQ(NotificationHandler(APINotify_New, 0), NoError);
    EXPECT_EQ(PanelCreateProc(32579, nullptr, nullptr, nullptr), NoError);
    GDXUpdateNeeded();
}

TEST_F(AddOn, AnotherHostApplicationIsDeclined)
{
    HostServices::LoadOptions options;
    options.applicationId = 2;
    std::string error;
    EXPECT_FALSE(
        HostServices::LoadAddOnEntryPoints(TestSupport::LinkedEntryPoints(), TERVALON_ADDON_PATH, &error, options));
    EXPECT_EQ(addOn, nullptr);
    API_EnvirParams params;
    params.serverInfo.serverApplication = 2;
    EXPECT_EQ(CheckEnvironment(&params), APIAddon_DontRegister);
}

TEST_F(AddOn, AFailedConstructionStaysInsideTheAddOn)
{
    g_refuseSize = sizeof(Tervalon);
    std::string error;
    EXPECT_FALSE(HostServices::LoadAddOnEntryPoints(TestSupport::LinkedEntryPoints(), TERVALON_ADDON_PATH, &error));
    EXPECT_EQ(g_refuseSize, 0u) << "the object was asked for";
    g_refuseSize = 0;
    EXPECT_EQ(addOn, nullptr);
    EXPECT_TRUE(HostUI::RegisteredPalettes().empty());
    EXPECT_TRUE(HostUI::Windows().empty());
    // A later load works.
    LoadAddOn();
}

TEST_F(AddOn, MenusTogglePalettesAndSetTheirTexts)
{
    LoadAddOn();
    EXPECT_EQ(HostServices::InvokeMenu(32500, 1), NoError);
    EXPECT_TRUE(Open(32465));
    EXPECT_EQ(MenuText(32500, 1), "Hide Tervalon Palette");
    EXPECT_EQ(MenuText(32503, 1), "Show Spot Level Palette");
    const char* names[] = {"Spot Level", "Fall Line", "Ridge Line", "TervaSurface", "Dependency",
                           "File", "Settings", "Category", "Teamwork"};
    for (short k = 1; k <= 9; ++k) {
        HostServices::InvokeMenu(32503, k);
        EXPECT_TRUE(Open(static_cast<short>(32466 + k))) << k;
        EXPECT_EQ(MenuText(32503, k), std::string("Hide ") + names[k - 1] + " Palette");
    }
    for (short k = 1; k <= 9; ++k) {
        HostServices::InvokeMenu(32503, k);
        EXPECT_FALSE(Open(static_cast<short>(32466 + k))) << k;
        EXPECT_EQ(MenuText(32503, k), std::string("Show ") + names[k - 1] + " Palette");
    }
    HostServices::InvokeMenu(32500, 1);
    EXPECT_FALSE(Open(32465));
    EXPECT_EQ(MenuText(32500, 1), "Show Tervalon Palette");

    // Items outside 1..9 and the support page toggle nothing but still set every text.
    HostServices::InvokeMenu(32503, 2);
    HostServices::SendProjectEvent(APINotify_ChangeWindow);  // nothing changes the texts here
    const std::size_t windows = HostUI::Windows().size();
    for (short item : {0, 10}) HostServices::InvokeMenu(32503, item);
    HostServices::InvokeMenu(32502, 1);
    EXPECT_EQ(HostUI::Windows().size(), windows);
    EXPECT_EQ(MenuText(32503, 2), "Hide Fall Line Palette");
    ASSERT_FALSE(HostServices::OpenedURLs().empty());
    EXPECT_NE(HostServices::OpenedURLs().back().find("support"), std::string::npos);
}

TEST_F(AddOn, ClosingPalettesAndTheWindowReset)
{
    LoadAddOn();
    HostServices::InvokeMenu(32503, 1);
    HostServices::InvokeMenu(32503, 2);
    HostServices::InvokeMenu(32500, 1);
    // The user's close box: the palette stays closed at the next reset; its text at once.
    HostUI::Click(HostUI::FindWindow(32467), DG_CLOSEBOX);
    EXPECT_FALSE(Open(32467));
    EXPECT_EQ(MenuText(32503, 1), "Show Spot Level Palette");
    // Closed by the host: its open flag stays and the reset opens it again.
    HostUI::SendPaletteMessage(32468, APIPalMsg_ClosePalette);
    EXPECT_FALSE(Open(32468));
    EXPECT_EQ(MenuText(32503, 2), "Show Fall Line Palette");
    HostServices::ChangeWindow();
    EXPECT_FALSE(Open(32467));
    EXPECT_TRUE(Open(32468));
    EXPECT_TRUE(Open(32465));
    EXPECT_EQ(MenuText(32503, 2), "Hide Fall Line Palette");

    // Quit closes the eight group palettes, not the main palette nor the teamwork palette.
    for (short k : {1, 3, 4, 5, 6, 7, 8, 9}) HostServices::InvokeMenu(32503, k);
    addOn->CloseGroupPalettes();
    for (short k = 1; k <= 8; ++k) EXPECT_FALSE(Open(static_cast<short>(32466 + k))) << k;
    EXPECT_TRUE(Open(32475));
    EXPECT_TRUE(Open(32465));
}

TEST_F(AddOn, ProjectEventsRebuildTheMainPaletteOnlyWhenOpen)
{
    LoadAddOn();
    HostServices::InvokeMenu(32503, 9);
    const short teamworkPalette = HostUI::FindWindow(32475);
    HostUI::ItemState st;
    ASSERT_TRUE(HostUI::GetItemState(teamworkPalette, 1, &st));
    EXPECT_FALSE(st.enabled) << "single-user project";

    // A new project with the main palette closed opens nothing, and still enables the teamwork buttons.
    HostServices::SetTeamwork(true, 1);
    HostServices::SendProjectEvent(APINotify_New);
    EXPECT_FALSE(Open(32465));
    ASSERT_TRUE(HostUI::GetItemState(teamworkPalette, 1, &st));
    EXPECT_TRUE(st.enabled);

    // Open: it is rebuilt, with the teamwork page in a teamwork project.
    HostServices::InvokeMenu(32500, 1);
    HostServices::SendProjectEvent(APINotify_New);
    EXPECT_TRUE(Open(32465));
    EXPECT_NE(HostUI::FindWindow(32443), 0);
    EXPECT_EQ(addOn->rollDownPalette.GetPages().GetSize(), 9u);
    HostServices::SetTeamwork(false);
    HostServices::SendProjectEvent(APINotify_NewAndReset);
    EXPECT_EQ(addOn->rollDownPalette.GetPages().GetSize(), 8u);
    EXPECT_EQ(HostUI::FindWindow(32443), 0);

    // Values outside the table and the library change do nothing.
    const std::size_t windows = HostUI::Windows().size();
    for (Int32 event : {0x10, 0x100, 0x12345, 0x200000})
        EXPECT_EQ(HostServices::SendProjectEvent(event), NoError) << event;
    EXPECT_EQ(HostUI::Windows().size(), windows);
}

// A new project starts from its own content (none: the preferences) whether or not the main palette shows:
// nothing of the project before it, neither a setting made there nor a migration it asked for, carries over.
TEST_F(AddOn, ANewProjectReadsItsContentWithTheMainPaletteClosed)
{
    LoadAddOn();
    addOn->lastImportFolder = "/from/preferences";
    addOn->SavePref();
    const std::string old = (scratch / "old.json").string();
    fs::copy_file(fs::path(TERVALON_SOURCE_DIR) / "tests/scenarios/fixtures/old_site.json", old);
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "new and reset" : "new");
        ASSERT_TRUE(HostServices::OpenProject(old));
        ASSERT_TRUE(addOn->migrationPending);
        addOn->lastImportFolder = "/of the old project";
        ASSERT_FALSE(Open(32465));
        HostServices::NewProject(reset);
        EXPECT_FALSE(addOn->migrationPending);
        EXPECT_EQ(addOn->lastImportFolder.ToUtf8(), "/from/preferences");
    }
}

TEST_F(AddOn, TempSaveRefreshesTheOpenSpotLevelWindows)
{
    LoadAddOn();
    auto autoInfo = [](short dialId) {
        HostUI::ItemState st;
        EXPECT_TRUE(HostUI::GetItemState(dialId, 9, &st));
        return st.value;
    };
    // The spot-level palette alone: refreshed; the main palette's page does not exist.
    HostServices::InvokeMenu(32503, 1);
    const short palette = HostUI::FindWindow(32467);
    addOn->autoFallLineInfo = true;
    EXPECT_EQ(HostServices::SendProjectEvent(APINotify_TempSave), NoError);
    EXPECT_EQ(autoInfo(palette), 1);
    EXPECT_EQ(HostUI::FindWindow(SpotLevelTabPage::ResourceId), 0);

    // With the main palette open its spot-level page is refreshed too.
    HostServices::InvokeMenu(32500, 1);
    const short page = HostUI::FindWindow(SpotLevelTabPage::ResourceId);
    ASSERT_NE(page, 0);
    addOn->autoFallLineInfo = false;
    EXPECT_EQ(autoInfo(page), 1);
    EXPECT_EQ(HostServices::SendProjectEvent(APINotify_TempSave), NoError);
    EXPECT_EQ(autoInfo(page), 0);
    EXPECT_EQ(autoInfo(palette), 0);
}

TEST_F(AddOn, ToolSettingsPanel)
{
    LoadAddOn();
    EXPECT_TRUE(HostServices::OpenToolSettings(API_PolyLineID));
    EXPECT_NE(addOn->polyLinePanel->GetTabPage(), nullptr);
    HostServices::CloseToolSettings();
    EXPECT_EQ(addOn->polyLinePanel->GetTabPage(), nullptr);
    DG::TabPage* page = nullptr;
    EXPECT_EQ(PanelCreateProc(12345, nullptr, nullptr, &page), NoError);
    EXPECT_EQ(page, nullptr);
    EXPECT_EQ(addOn->GetPanel(12345), nullptr);

    // A tab control the host cannot put a page into: the panel reports the failure, hands back no page
    // and keeps none.
    const DG::TabControl nowhere(0, 0);
    page = nullptr;
    EXPECT_EQ(PanelCreateProc(Tervalon::PanelRefCon, &nowhere, nullptr, &page), 1);
    EXPECT_EQ(page, nullptr);
    EXPECT_EQ(addOn->polyLinePanel->GetTabPage(), nullptr);
}

TEST_F(AddOn, AddOnObjectFormatHandlersCopyEveryObject)
{
    LoadAddOn();
    std::vector<HostServices::AddOnObjectRecord> out;
    for (bool saveOld : {true, false}) {
        EXPECT_EQ(HostServices::CallAddOnObjectFormatHandler(saveOld, 7, {}, &out), NoError);
        EXPECT_TRUE(out.empty());
    }
    HostServices::AddOnObjectRecord a;
    a.guid = APIGuidFromString("{11111111-2222-3333-4444-555555555555}");
    a.hasName = true;
    a.name = "CATEGORIES";
    a.hasData = true;
    a.bytes = {'x', 'y'};
    a.filler = 9;
    HostServices::AddOnObjectRecord b;
    b.guid = APIGuidFromString("{66666666-2222-3333-4444-555555555555}");
    for (bool saveOld : {true, false}) {
        out.clear();
        EXPECT_EQ(HostServices::CallAddOnObjectFormatHandler(saveOld, 3, {a, b}, &out), NoError);
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].guid, a.guid);
        EXPECT_EQ(out[0].name, "CATEGORIES");
        EXPECT_EQ(out[0].bytes, a.bytes);
        EXPECT_EQ(out[0].filler, 9);
        EXPECT_EQ(out[1].guid, b.guid);
        EXPECT_FALSE(out[1].hasName);
        EXPECT_FALSE(out[1].hasData);
    }
    API_AddonObject src;
    GS::UniString name("n");
    src.name = &name;
    BMPtrToHandle("abc", &src.data, 3);
    API_AddonObject copy;
    CopyAPIAddOnObject(copy, src);
    EXPECT_NE(copy.name, src.name);
    EXPECT_NE(copy.data, src.data);
    BMKillHandle(&src.data);
    EXPECT_EQ(BMGetHandleSize(copy.data), 3);
    delete copy.name;
    BMKillHandle(&copy.data);
}
