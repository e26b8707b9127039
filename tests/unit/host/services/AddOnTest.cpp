// The host services with the stub add-on loaded through dlopen: protocol and registrations, element
// notifications of user edits, new-element batches, the event loop, selection, teamwork, stored data
// across save and reopen, the merge and format handlers and the extension stand-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "HostApi.hpp"
#include "HostEmu.hpp"
#include "HostServices.hpp"
#include "HostUI.hpp"
#include "HostWorld.hpp"

#ifndef TERVALON_STUB_ADDON_PATH
#error "TERVALON_STUB_ADDON_PATH must name the stub add-on (tests/stub_addon.cmake)"
#endif

namespace {

namespace fs = std::filesystem;

std::string Guid(const API_Guid& g) { return APIGuidToString(g).ToUtf8(); }

// Fixture for tests that drive the host through HostServices and read what the add-on did from the
// host's log. The host's state is global, so SetUp puts it back and TearDown unloads the add-on
// again; a test that needs the stub calls LoadStub itself.
class ServicesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old add-on goes first, while its project still exists. The log is emptied at the
        // very end, so lines written during the unloading don't turn up in the new test.
        HostServices::UnloadAddOn();
        HostEmu::ResetProject();
        HostWorld::ResetProject();
        // The process number keeps test programs that run side by side out of each other's folder.
        // Tests within one process use the same path in turn, as TearDown removes it.
        scratch = fs::temp_directory_path() / ("tervalon_services_" + std::to_string(::getpid()));
        fs::create_directories(scratch);
        HostServices::SetPreferencesFile((scratch / "preferences.json").string());
        HostServices::ClearStoredPreferences();
        HostEmu::ClearLog();
    }
    void TearDown() override
    {
        HostServices::UnloadAddOn();
        HostServices::SetPreferencesFile("");
        // With an error_code, a folder that cannot be removed does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(scratch, ec);
    }

    // Loads the stub, starts a new project and drops the log of both, so a test sees what its own
    // steps cause. The ASSERT ends this helper and not the calling test, which goes on after a
    // failed load.
    void LoadStub()
    {
        std::string error;
        ASSERT_TRUE(HostServices::LoadAddOn(TERVALON_STUB_ADDON_PATH, &error)) << error;
        HostServices::NewProject();
        HostEmu::ClearLog();
    }

    // The stub's log lines since the last clear, without the "stub: " prefix.
    static std::vector<std::string> Stub()
    {
        std::vector<std::string> out;
        // Lines from other sources are skipped: "stub: menu end" comes out as "menu end", as the
        // prefix is 6 characters long. Tests can also log with this prefix to mark a moment among
        // the stub's lines.
        for (const auto& line : HostEmu::LogLines())
            if (line.rfind("stub: ", 0) == 0) out.push_back(line.substr(6));
        return out;
    }
    // Counts lines equal to the whole text; a line that merely contains it does not count.
    static int CountStub(const std::string& text)
    {
        // Stub() builds a new vector at each call, so it is kept here: begin and end must come
        // from the same one.
        auto lines = Stub();
        return static_cast<int>(std::count(lines.begin(), lines.end(), text));
    }

    // Creates a hotspot on layer 1 in an undo step of its own and answers its guid. With observe,
    // the observer is attached within the same command, so one undo takes back both. Tests that
    // count undo steps can rely on one step per call.
    static API_Guid CreateHotspot(double x, double y, bool observe)
    {
        API_Guid guid{};
        GSErrCode err = ACAPI_CallUndoableCommand("Create Hotspot", [&]() -> GSErrCode {
            API_Element e;
            e.header.typeID = API_HotspotID;
            e.header.layer = 1;
            e.hotspot.pos = {x, y};
            if (GSErrCode err = ACAPI_Element_Create(&e, nullptr)) return err;
            // The guid is known after the creation, when it stands in the element's header; an
            // error before this leaves the answer zeroed.
            guid = e.header.guid;
            return observe ? ACAPI_Element_AttachObserver(guid, 0) : NoError;
        });
        EXPECT_EQ(err, NoError);
        return guid;
    }

    fs::path scratch;
};

// ---- protocol ---------------------------------------------------------------------------------------

TEST_F(ServicesTest, StubGetsEntryPointsInOrderAndRegistrationsAreRecorded)
{
    std::string error;
    // Loaded directly rather than with LoadStub, which would clear the very lines checked here.
    ASSERT_TRUE(HostServices::LoadAddOn(TERVALON_STUB_ADDON_PATH, &error)) << error;
    EXPECT_EQ(Stub(), (std::vector<std::string>{"CheckEnvironment", "RegisterInterface", "Initialize"}));
    HostServices::AddOnInfo info = HostServices::GetAddOnInfo();
    EXPECT_EQ(info.type, APIAddon_Preload);
    EXPECT_EQ(info.name, "Stub Add-On");

    // The host keeps this record apart from the stub's own log. It shows the calls in order:
    // registrations come before "RegisterInterface 0", handlers and notifications between that
    // line and "Initialize 0". The number behind an entry point is the value it answered.
    std::vector<std::string> log = HostServices::RegistrationLog();
    std::vector<std::string> expected = {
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
        "Initialize 0"};
    EXPECT_EQ(log, expected);
    EXPECT_GE(HostServices::GetAddOnInfo().keepInMemoryCalls, 1);

    // Unloading must call FreeData as the add-on's last entry point; afterwards the host no longer
    // counts it as loaded.
    HostServices::UnloadAddOn();
    EXPECT_EQ(Stub().back(), "FreeData");
    EXPECT_FALSE(HostServices::IsAddOnLoaded());
}

TEST_F(ServicesTest, AnotherHostApplicationStopsAfterCheckEnvironment)
{
    // Under this application the load ends after the first entry point. The log must hold neither
    // the two later ones nor FreeData.
    HostServices::LoadOptions options;
    options.applicationId = 2;
    std::string error;
    EXPECT_FALSE(HostServices::LoadAddOn(TERVALON_STUB_ADDON_PATH, &error, options));
    EXPECT_EQ(Stub(), std::vector<std::string>{"CheckEnvironment"});
    EXPECT_FALSE(HostServices::IsAddOnLoaded());
    // A path that cannot be loaded is another kind of failure: no entry point can run, and the
    // reason is in the error text.
    EXPECT_FALSE(HostServices::LoadAddOn((scratch / "missing.so").string(), &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

// A directly linked add-on goes through the same protocol.
std::vector<std::string> g_linkedCalls;
// The four functions from here on note their call in g_linkedCalls, so the test can compare the
// order in which the host ran them.
API_AddonType LinkedCheck(API_EnvirParams* e)
{
    g_linkedCalls.push_back("check");
    e->addOnInfo.name = "Linked";
    return APIAddon_Normal;
}
GSErrCode LinkedRegister()
{
    g_linkedCalls.push_back("register");
    // Registering is allowed here because the host is inside RegisterInterface; the test below
    // makes a similar call outside it and gets an error.
    return ACAPI_Register_Menu(32500, 32510, 0, 0);
}
GSErrCode LinkedInit()
{
    g_linkedCalls.push_back("init");
    return APIERR_GENERAL;  // a failing Initialize still gets FreeData
}
GSErrCode LinkedFree()
{
    g_linkedCalls.push_back("free");
    return NoError;
}

TEST_F(ServicesTest, LinkedEntryPointsAndFailingInitialize)
{
    HostServices::EntryPoints ep{LinkedCheck, LinkedRegister, LinkedInit, LinkedFree, nullptr};
    // The list is global and would otherwise still hold the calls of an earlier run in the same
    // process.
    g_linkedCalls.clear();
    std::string error;
    // No file is made at this path: the entry points are passed in directly. The load reports
    // failure because Initialize does, yet "free" has to follow, so that an add-on can release
    // what it took before it failed.
    EXPECT_FALSE(HostServices::LoadAddOnEntryPoints(ep, (scratch / "Linked.so").string(), &error));
    EXPECT_EQ(g_linkedCalls, (std::vector<std::string>{"check", "register", "init", "free"}));
    EXPECT_FALSE(HostServices::IsAddOnLoaded());
    // A registration outside RegisterInterface is a misuse.
    HostEmu::SetStrict(false);
    EXPECT_NE(ACAPI_Register_Menu(1, 2, 0, 0), NoError);
    // Strict mode was turned off for one deliberate misuse, so that its error code could be
    // checked. What counts here is whether the variable exists: even the value 0 turns strict mode
    // on again.
    HostEmu::SetStrict(std::getenv("TERVALON_STRICT") != nullptr);
}

// A linked add-on with two menus of the same prompts: the first has a string list of its own, the second
// has none.
constexpr short kMenuWithTexts = 31000, kMenuWithoutTexts = 31002, kMenuPrompts = 31001;
// Both menus share the prompts list and differ in their own number, the number under which the
// host looks for the texts.
GSErrCode MenusRegister()
{
    if (GSErrCode err = ACAPI_Register_Menu(kMenuWithTexts, kMenuPrompts, 0, 0)) return err;
    return ACAPI_Register_Menu(kMenuWithoutTexts, kMenuPrompts, 0, 0);
}
API_AddonType MenusCheck(API_EnvirParams* e)
{
    e->addOnInfo.name = "Menus";
    return APIAddon_Normal;
}
// Serves as both Initialize and FreeData. This add-on sets no texts, so those seen after loading
// come from the string lists alone.
GSErrCode MenusNothing() { return NoError; }

TEST_F(ServicesTest, MenuItemsShowTheTextsOfTheMenusOwnStringListFromTheStart)
{
    // The lists have to exist before the add-on is loaded, as the texts are expected without
    // further calls.
    HostUI::RegisterStringList(kMenuWithTexts, {"Show the first", "Show the second"});
    HostUI::RegisterStringList(kMenuPrompts, {"Prompt of the first", "Prompt of the second"});
    HostServices::EntryPoints ep{MenusCheck, MenusRegister, MenusNothing, MenusNothing, nullptr};
    std::string error;
    ASSERT_TRUE(HostServices::LoadAddOnEntryPoints(ep, (scratch / "Menus.so").string(), &error)) << error;

    EXPECT_EQ(HostServices::MenuItemText(kMenuWithTexts, 1).ToUtf8(), "Show the first");
    EXPECT_EQ(HostServices::MenuItemText(kMenuWithTexts, 2).ToUtf8(), "Show the second");
    // A menu without a list of its own shows an empty text and does not fall back on the prompts.
    // It still has two items, as many as there are prompts.
    EXPECT_EQ(HostServices::MenuItemText(kMenuWithoutTexts, 1).ToUtf8(), "");
    EXPECT_EQ(HostServices::MenuItemCount(kMenuWithoutTexts), 2);
    // The add-on's own text replaces the resource's.
    API_MenuItemRef ref;
    ref.menuResID = kMenuWithTexts;
    // Items count from 1, so this is "Show the second". The last check makes sure that its
    // neighbour kept the text from the list.
    ref.itemIndex = 2;
    GS::UniString text("Hide the second");
    EXPECT_EQ(ACAPI_Interface(APIIo_SetMenuItemTextID, &ref, &text), NoError);
    EXPECT_EQ(HostServices::MenuItemText(kMenuWithTexts, 2).ToUtf8(), "Hide the second");
    EXPECT_EQ(HostServices::MenuItemText(kMenuWithTexts, 1).ToUtf8(), "Show the first");
}

// ---- element notifications -------------------------------------------------------------------------

TEST_F(ServicesTest, UserDragOfTwoObservedElementsIsOneBatchWithBeforeStates)
{
    LoadStub();
    API_Guid a = CreateHotspot(0, 0, true);
    API_Guid b = CreateHotspot(5, 5, true);
    // Moves along with the other two but has no observer, so it must not appear in the log.
    API_Guid unobserved = CreateHotspot(9, 9, false);
    HostEmu::ClearLog();

    ASSERT_EQ(HostServices::UserMove({a, b, unobserved}, 1.0, 2.0), NoError);
    // One batch holds both elements in the order of the selection. An entry has the state before
    // the drag, the state after it and the transformation: 5 + 1 = 6 and 5 + 2 = 7 for the second.
    // Elements notified in separate batches would fail here.
    std::vector<std::string> expected = {"batch begin",
                                         "notify 4 " + Guid(a),
                                         "before 0.000 0.000 now 1.000 2.000",
                                         "tran DRAG 1.000 2.000",
                                         "notify 4 " + Guid(b),
                                         "before 5.000 5.000 now 6.000 7.000",
                                         "tran DRAG 1.000 2.000",
                                         "batch end"};
    EXPECT_EQ(Stub(), expected);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Drag");

    // Outside a batch there is no before-state.
    API_Element e;
    e.header.guid = a;
    // The state before an edit can be asked for while a batch runs; this call comes after its end
    // and must fail.
    EXPECT_NE(ACAPI_Notify_GetParentElement(&e, nullptr, 0, nullptr), NoError);

    // Undo: one batch of undo notifications.
    HostEmu::ClearLog();
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    // The stub logs neither a former state nor a transformation for undo and redo, just the two
    // elements, again in one batch.
    EXPECT_EQ(Stub(), (std::vector<std::string>{"batch begin", "notify 12 " + Guid(a), "notify 12 " + Guid(b), "batch end"}));
    HostEmu::ClearLog();
    ASSERT_EQ(HostServices::UserRedo(), NoError);
    EXPECT_EQ(Stub(), (std::vector<std::string>{"batch begin", "notify 15 " + Guid(a), "notify 15 " + Guid(b), "batch end"}));
}

TEST_F(ServicesTest, DeleteAndItsUndoAreNotified)
{
    LoadStub();
    API_Guid a = CreateHotspot(1, 1, true);
    HostEmu::ClearLog();
    // The deletion reaches the observer once. When it is undone the element comes back with its
    // observer, and the notification has another number than the undo of a drag.
    ASSERT_EQ(HostServices::UserDelete({a}), NoError);
    EXPECT_EQ(Stub(), (std::vector<std::string>{"batch begin", "notify 5 " + Guid(a), "batch end"}));
    HostEmu::ClearLog();
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_EQ(Stub(), (std::vector<std::string>{"batch begin", "notify 13 " + Guid(a), "batch end"}));
    // The notification alone does not prove that the element is back, so the project is asked as
    // well.
    EXPECT_TRUE(HostWorld::Exists(a));
}

TEST_F(ServicesTest, StretchAndSettingsChangeAreOneBatchOfWhatTheyChange)
{
    LoadStub();
    API_Guid a = CreateHotspot(0, 0, true);
    API_Guid b = CreateHotspot(5, 5, true);
    HostEmu::ClearLog();

    // A rectangle around a: b has nothing inside, is left alone and hears nothing.
    ASSERT_EQ(HostServices::UserStretch({a, b}, API_Box{-1, -1, 1, 1}, 1.0, 2.0), NoError);
    // The element lies inside the box from -1 to 1 and is moved as a whole by (1, 2). The other
    // hotspot was passed too, but a batch names just what the stretch changed.
    EXPECT_EQ(Stub(), (std::vector<std::string>{"batch begin", "notify 4 " + Guid(a), "before 0.000 0.000 now 1.000 2.000",
                                                "tran STRE 1.000 2.000", "batch end"}));
    // A triangle around b (its boundary counts as inside).
    HostEmu::ClearLog();
    // The second hotspot sits exactly on the corner (5, 5). The first is at (1, 2) by now, outside
    // the triangle, and stays silent this time. The new position is 5 + 0 and 5 - 1.
    ASSERT_EQ(HostServices::UserStretch({a, b}, std::vector<API_Coord>{{5, 5}, {8, 5}, {5, 8}}, 0.0, -1.0), NoError);
    EXPECT_EQ(Stub(), (std::vector<std::string>{"batch begin", "notify 4 " + Guid(b), "before 5.000 5.000 now 5.000 4.000",
                                                "tran STRE 0.000 -1.000", "batch end"}));
    // Regions that enclose nothing are refused and change nothing.
    HostEmu::ClearLog();
    // Two points span no area, and the box in the next line has its minimum above its maximum.
    // Both are refused as bad parameters before anything is touched.
    EXPECT_EQ(HostServices::UserStretch({a}, std::vector<API_Coord>{{0, 0}, {2, 2}}, 1, 1), APIERR_BADPARS);
    EXPECT_EQ(HostServices::UserStretch({a}, API_Box{2, 2, 0, 0}, 1, 1), APIERR_BADPARS);
    EXPECT_TRUE(Stub().empty());
    // The step on top still comes from the stretch above.
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Stretch");

    // The settings dialog: position and height in one Change notification, without a transformation.
    API_Element e;
    e.header.guid = a;
    // The element is read first so that the fields left alone hold their real values before two of
    // them are changed.
    ASSERT_EQ(ACAPI_Element_Get(&e), NoError);
    e.hotspot.pos = {3.0, 3.0};
    e.hotspot.height = 1.5;
    API_Element mask;
    // The mask tells the host which fields to take from the element. Position and height are set
    // in one mask, so they arrive as one change and one undo step.
    ACAPI_ELEMENT_MASK_SET(mask, API_HotspotType, pos);
    ACAPI_ELEMENT_MASK_SET(mask, API_HotspotType, height);
    HostEmu::ClearLog();
    ASSERT_EQ(HostServices::UserChangeSettings(a, e, mask), NoError);
    EXPECT_EQ(Stub(), (std::vector<std::string>{"batch begin", "notify 3 " + Guid(a), "before 1.000 2.000 now 3.000 3.000",
                                                "batch end"}));
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Settings");
    HostEmu::ClearLog();
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_EQ(Stub(), (std::vector<std::string>{"batch begin", "notify 12 " + Guid(a), "batch end"}));
    ASSERT_EQ(ACAPI_Element_Get(&e), NoError);
    // The position is the one after the first stretch, not the origin: one undo takes back the
    // settings step alone. The height returns to 0 along with it.
    EXPECT_EQ(e.hotspot.pos.x, 1.0);
    EXPECT_EQ(e.hotspot.height, 0.0);
}

TEST_F(ServicesTest, AddOnOwnChangesAreNotNotifiedAndLockedUserEditsAreRefused)
{
    LoadStub();
    API_Guid a = CreateHotspot(0, 0, true);
    HostEmu::ClearLog();
    // The element has an observer, so the silence is due to the change being the add-on's own. A
    // notification here would make an add-on react to its own edits.
    ASSERT_EQ(ACAPI_CallUndoableCommand("Move It", [&]() -> GSErrCode {
                  API_Element e;
                  e.header.guid = a;
                  if (GSErrCode err = ACAPI_Element_Get(&e)) return err;
                  e.hotspot.pos.x = 3.0;
                  API_Element mask;
                  ACAPI_ELEMENT_MASK_SET(mask, API_HotspotType, pos);
                  return ACAPI_Element_Change(&e, &mask, nullptr, 0, true);
              }),
              NoError);
    EXPECT_TRUE(Stub().empty());

    // A locked element refuses the user's move with a code of its own, and a refused edit must not
    // reach the observer.
    ASSERT_EQ(HostWorld::UserLock({a}, true), NoError);
    HostEmu::ClearLog();
    EXPECT_EQ(HostServices::UserMove({a}, 1, 1), APIERR_ELEMLOCKED);
    EXPECT_TRUE(Stub().empty());
}

TEST_F(ServicesTest, NewObjectOfACommandGetsOneNewBatchAfterTheCommand)
{
    std::string error;
    // The library comes before the stub, so its loading leaves no line in the log that the checks
    // below read.
    ASSERT_TRUE(HostWorld::LoadLibrary(TERVALON_SOURCE_DIR "/tests/unit/host/services/data/test_part.json", &error)) << error;
    Int32 libInd = HostWorld::FindLibPart("{5E1A0C3B-2D4F-4A61-9B7E-0C8D2F3A4B5C}");
    // The index is used to create the object, and only a value above 0 stands for a part that was
    // found.
    ASSERT_GT(libInd, 0);
    LoadStub();
    API_Guid created{};
    ASSERT_EQ(ACAPI_CallUndoableCommand("Create Object", [&]() -> GSErrCode {
                  API_Element e;
                  e.header.typeID = API_ObjectID;
                  e.header.variationID = APIVarId_Symb;
                  e.header.layer = 1;
                  e.object.libInd = libInd;
                  e.object.xRatio = e.object.yRatio = 1.0;
                  if (GSErrCode err = ACAPI_Element_Create(&e, nullptr)) return err;
                  created = e.header.guid;
                  // Marks the end of the command's body. It must stand before "batch begin" in the
                  // log, which proves that the host waits for the command to finish before it
                  // reports new elements.
                  HostEmu::Log("stub: body done");
                  return NoError;
              }),
              NoError);
    // Both catchers match ('SYMB' and any variation) and share the handler: one notification.
    EXPECT_EQ(Stub(), (std::vector<std::string>{"body done", "batch begin", "notify 1 " + Guid(created), "batch end"}));
    // The handler attached its observer inside the command's step: a later drag is notified.
    HostEmu::ClearLog();
    // The test attached no observer itself, so this one notification shows that the handler for
    // new elements did.
    ASSERT_EQ(HostServices::UserMove({created}, 1, 0), NoError);
    EXPECT_EQ(CountStub("notify 4 " + Guid(created)), 1);
    std::vector<std::string> steps = HostWorld::UndoStepNames();
    // The size is checked first because the next line goes back two places from the end. "Create
    // Object" directly before "Drag" means that the handler's work added no undo step.
    ASSERT_GE(steps.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(steps.end() - 2, steps.end()), (std::vector<std::string>{"Create Object", "Drag"}));
}

// ---- event loop, menus, selection -------------------------------------------------------------------

TEST_F(ServicesTest, PostedCommandRunsAfterTheMenuHandlerReturned)
{
    LoadStub();
    // The handler posts a command and returns; "GRNE runs" must come after "menu end". A host that
    // ran posted commands at once would swap the two.
    ASSERT_EQ(HostServices::InvokeMenu(32503, 9), NoError);
    EXPECT_EQ(Stub(), (std::vector<std::string>{"menu 32503 9", "posted GRNE 0", "menu end", "GRNE runs"}));
    EXPECT_EQ(HostServices::MenuItemText(32503, 9).ToUtf8(), "Item 9 done");
    // InvokeMenu also runs what the handler posted, so nothing is left waiting when it returns.
    EXPECT_EQ(HostServices::PendingCommandCount(), 0u);
    EXPECT_EQ(HostServices::InvokeMenu(32501, 1), APIERR_BADID);  // no such menu
    HostEmu::ClearLog();
    // Calls the command's handler directly, without a menu and without the queue.
    EXPECT_EQ(HostServices::CallModuleCommand(APIModulCmd_LKRL), NoError);
    EXPECT_EQ(Stub(), std::vector<std::string>{"command runs"});
}

TEST_F(ServicesTest, SelectionNotificationWaitsForTheEventLoop)
{
    LoadStub();
    API_Guid a = CreateHotspot(0, 0, false);
    API_Guid b = CreateHotspot(1, 0, false);
    API_SelectionInfo info;
    GS::Array<API_Neig> neigs;
    // With nothing selected the call answers an error code of its own, but the count is still
    // filled in and can be read.
    EXPECT_EQ(ACAPI_Selection_Get(&info, &neigs, false), APIERR_NOSEL);
    EXPECT_EQ(info.sel_nElem, 0);

    GS::Array<API_Neig> sel;
    API_Neig n{};
    n.neigID = APINeig_Hot;
    n.guid = a;
    sel.Push(n);
    n.guid = b;
    sel.Push(n);
    HostEmu::ClearLog();
    ASSERT_EQ(ACAPI_Element_Select(sel, true), NoError);
    EXPECT_TRUE(Stub().empty());  // queued
    HostServices::DrainEventLoop();
    // Two elements were selected in one call. The result is a single notification, and it names
    // the last of them.
    EXPECT_EQ(Stub(), std::vector<std::string>{"selection 50 " + Guid(b)});

    ASSERT_EQ(HostWorld::UserLock({a}, true), NoError);
    // With the last argument true the list is cut down to what may be edited: the totals still say
    // 2 selected and 1 editable, and the locked element is left out of the list.
    ASSERT_EQ(ACAPI_Selection_Get(&info, &neigs, true), NoError);
    EXPECT_EQ(info.sel_nElem, 2);
    EXPECT_EQ(info.sel_nElemEdit, 1);
    ASSERT_EQ(neigs.GetSize(), 1u);
    EXPECT_EQ(neigs[0].guid, b);

    // A neig whose kind does not fit its element is refused and changes nothing.
    HostEmu::SetStrict(false);
    GS::Array<API_Neig> wrong;
    // The entry still carries the guid of the second hotspot, so the kind for a symbol contradicts
    // the element it points to.
    n.neigID = APINeig_Symb;
    wrong.Push(n);
    EXPECT_NE(ACAPI_Element_Select(wrong, true), NoError);
    HostEmu::SetStrict(std::getenv("TERVALON_STRICT") != nullptr);

    HostEmu::ClearLog();
    // Emptying the selection is reported as well, after the event loop has run, with the null guid
    // in place of an element.
    ASSERT_EQ(ACAPI_Element_DeselectAll(), NoError);
    HostServices::DrainEventLoop();
    EXPECT_EQ(Stub(), std::vector<std::string>{"selection 0 " + Guid(APINULLGuid)});
}

// After each user operation the selection loses the selected elements that are no longer there, however
// they went (deleted by the user or by the add-on, their deletion redone, their creation undone), and
// keeps its order; an element that went and came back before the operation ended stays. One selection
// notification for an operation that changed the selection, none for the others.
TEST_F(ServicesTest, UserOperationsTakeWhatWentOutOfTheSelection)
{
    LoadStub();
    std::vector<API_Guid> h;
    for (int i = 0; i < 6; ++i) h.push_back(CreateHotspot(i, 0, false));
    // Counts how often the host reported a changed selection, whatever element the line names.
    auto notifications = [] {
        int n = 0;
        for (const std::string& line : Stub()) n += line.rfind("selection ", 0) == 0 ? 1 : 0;
        return n;
    };
    // Deletes an element inside a command and ends the command's body with the given answer.
    // NoError keeps the deletion; an error makes the command fail, so that the deletion is rolled
    // back.
    auto deleted = [](const API_Guid& g, GSErrCode answer) {
        return ACAPI_CallUndoableCommand("Delete", [&]() -> GSErrCode {
            GS::Array<API_Guid> list;
            list.Push(g);
            const GSErrCode err = ACAPI_Element_Delete(list);
            return err != NoError ? err : answer;
        });
    };
    // The order is mixed on purpose, so that a selection sorted anew would show. The third hotspot
    // is left out: moving it later is a user operation that does not itself touch the selection.
    ASSERT_EQ(HostServices::UserSelect({h[3], h[0], h[4], h[1], h[5]}), NoError);

    // Deleted by the user; undone, it comes back unselected.
    HostEmu::ClearLog();
    ASSERT_EQ(HostServices::UserDelete({h[0]}), NoError);
    EXPECT_EQ(notifications(), 1);
    HostEmu::ClearLog();
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_EQ(notifications(), 0);
    // The undo brought the element back into the project but not into the selection; the others
    // keep their order.
    EXPECT_EQ(HostServices::Selection(), (std::vector<API_Guid>{h[3], h[4], h[1], h[5]}));

    // Deleted by the add-on: out at the next user operation.
    ASSERT_EQ(deleted(h[4], NoError), NoError);
    HostEmu::ClearLog();
    // The add-on's deletion alone does not tidy the selection. The next user operation does, even
    // though it concerns another element, and this gives the one notification.
    ASSERT_EQ(HostServices::UserMove({h[2]}, 1.0, 0.0), NoError);
    EXPECT_EQ(notifications(), 1);
    // The first undo takes back the move, the second the add-on's deletion. The element exists
    // again, unselected.
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_EQ(HostServices::Selection(), (std::vector<API_Guid>{h[3], h[1], h[5]}));
    // Selected again, its deletion redone.
    ASSERT_EQ(HostServices::UserSelect({h[4]}, true), NoError);
    HostEmu::ClearLog();
    ASSERT_EQ(HostServices::UserRedo(), NoError);
    EXPECT_EQ(notifications(), 1);
    // Puts the element back for the steps that follow; it is not selected again.
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_EQ(HostServices::Selection(), (std::vector<API_Guid>{h[3], h[1], h[5]}));

    // Its creation undone.
    const API_Guid made = CreateHotspot(9, 0, false);
    ASSERT_EQ(HostServices::UserSelect({made}, true), NoError);
    // Undoing the creation removes the element and drops it from the selection; the redo creates
    // it again, and it has to stay out.
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    ASSERT_EQ(HostServices::UserRedo(), NoError);
    EXPECT_EQ(HostServices::Selection(), (std::vector<API_Guid>{h[3], h[1], h[5]}));

    // Deleted in a command whose body failed: rolled back, it stays.
    HostEmu::SetStrict(false);
    // The element is gone for a moment within the failing command, but back before a user
    // operation ends. It keeps its place in the selection, and the move below reports no change.
    EXPECT_NE(deleted(h[1], APIERR_GENERAL), NoError);
    HostEmu::SetStrict(std::getenv("TERVALON_STRICT") != nullptr);
    HostEmu::ClearLog();
    ASSERT_EQ(HostServices::UserMove({h[2]}, 1.0, 0.0), NoError);
    EXPECT_EQ(notifications(), 0);
    EXPECT_EQ(HostServices::Selection(), (std::vector<API_Guid>{h[3], h[1], h[5]}));
}

// Checks the table between element types and selection kinds in both directions, first with pairs
// that lead back to where they started.
TEST_F(ServicesTest, NeigKindTable)
{
    struct Row {
        Int32 type, neig;
    };
    for (Row r : {Row{6, 13}, Row{18, 38}, Row{19, 40}, Row{20, 42}, Row{21, 44}, Row{23, 48}, Row{24, 50}}) {
        EXPECT_EQ(HostServices::NeigIDOfElemType(r.type), r.neig) << r.type;
        API_NeigID neig = r.neig;
        API_ElemTypeID type = 0;
        EXPECT_EQ(ACAPI_Goodies(APIAny_NeigIDToElemTypeID, &neig, &type), NoError);
        EXPECT_EQ(type, r.type);
    }
    // Kinds outnumber types here: 42 and 43 both lead to the polyline, but the way from the type
    // gives 42. Converting a kind to a type and back can therefore change it.
    API_NeigID second = 43;
    API_ElemTypeID type = 0;
    EXPECT_EQ(ACAPI_Goodies(APIAny_NeigIDToElemTypeID, &second, &type), NoError);
    EXPECT_EQ(type, API_PolyLineID);
    API_NeigID unknown = 999;
    EXPECT_NE(ACAPI_Goodies(APIAny_NeigIDToElemTypeID, &unknown, &type), NoError);
    // The variable still held the polyline from the call before, so 0 shows that an unknown kind
    // clears the result in addition to reporting an error.
    EXPECT_EQ(type, 0);
    // Byte-reversed spelling of the code is the same call.
    API_NeigID obj = 13;
    EXPECT_EQ(ACAPI_Goodies(FourCCReversed(APIAny_NeigIDToElemTypeID), &obj, &type), NoError);
    EXPECT_EQ(type, API_ObjectID);
}

// ---- teamwork --------------------------------------------------------------------------------------

TEST_F(ServicesTest, ReservationByAnotherMemberRefusesTheCurrentMembersChange)
{
    LoadStub();
    // Makes member 1 the current one. Elements created from now on belong to this member until
    // they are released or change hands.
    HostServices::SetTeamwork(true, 1);
    HostServices::AddMember(2, "Other Member", "other");
    API_Guid a = CreateHotspot(0, 0, true);
    EXPECT_EQ(HostServices::OwnerOf(a), 1);  // the creator holds it

    GS::Array<API_Guid> list;
    list.Push(a);
    HostEmu::ClearLog();
    ASSERT_EQ(ACAPI_TeamworkControl_ReleaseElements(list), NoError);
    // A release by the add-on is reported through the event loop, so it has to run before the log
    // is read. Changes by another member further down are in the log at once.
    HostServices::DrainEventLoop();
    EXPECT_EQ(Stub(), std::vector<std::string>{"reservation -" + Guid(a)});

    HostEmu::ClearLog();
    HostServices::MemberReserves(2, {a});
    HostServices::MemberReserves(2, {a});  // no change: no notification
    // One line for two calls: the second reservation finds the element already with member 2 and
    // changes nothing.
    EXPECT_EQ(Stub(), std::vector<std::string>{"reservation +" + Guid(a) + "=2"});
    EXPECT_EQ(HostServices::OwnerOf(a), 2);

    GSErrCode userErr = HostServices::UserMove({a}, 1, 0);
    // The move must fail with something other than the codes for locked elements and locked
    // layers, since neither is the cause here.
    EXPECT_NE(userErr, NoError);
    EXPECT_NE(userErr, APIERR_ELEMLOCKED);
    EXPECT_NE(userErr, APIERR_LAYERLOCKED);
    GSErrCode addOnErr = ACAPI_CallUndoableCommand("Change", [&]() -> GSErrCode {
        API_Element e;
        e.header.guid = a;
        ACAPI_Element_Get(&e);
        e.hotspot.pos.x = 7;
        API_Element mask;
        ACAPI_ELEMENT_MASK_SET(mask, API_HotspotType, pos);
        return ACAPI_Element_Change(&e, &mask, nullptr, 0, true);
    });
    // The add-on gets the code that says the element is not its own, while the user's edit above
    // is checked just for being a different kind of refusal.
    EXPECT_EQ(addOnErr, APIERR_NOTMINE);

    GS::HashTable<API_Guid, short> conflicts;
    EXPECT_NE(ACAPI_TeamworkControl_ReserveElements(list, &conflicts), NoError);
    // The failed reservation also tells who stands in the way: the table maps the element to
    // member 2, its holder.
    ASSERT_TRUE(conflicts.ContainsKey(a));
    EXPECT_EQ(conflicts.Get(a), 2);

    // The other member releases; the current member reserves it and may edit again.
    HostServices::MemberReleases(2, {a});
    ASSERT_EQ(ACAPI_TeamworkControl_ReserveElements(list, &conflicts), NoError);
    EXPECT_EQ(HostServices::UserMove({a}, 1, 0), NoError);
    // Undo of the move keeps the current ownership.
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    // Ownership is not part of the undo steps: taking back a move must not hand the element back
    // to an earlier holder.
    EXPECT_EQ(HostServices::OwnerOf(a), 1);
}

TEST_F(ServicesTest, ScriptedReservationRefusalsAndGrant)
{
    LoadStub();
    HostServices::SetTeamwork(true, 1);
    HostServices::AddMember(3, "", "third");
    API_Guid a = CreateHotspot(0, 0, false);
    GS::Array<API_Guid> list;
    list.Push(a);
    ASSERT_EQ(ACAPI_TeamworkControl_ReleaseElements(list), NoError);
    // The next two reservations of this element fail although nobody holds it, and the third goes
    // through. This lets code that tries again be tested without a second member acting.
    HostServices::RefuseReservation(a, 2);
    EXPECT_NE(ACAPI_TeamworkControl_ReserveElements(list), NoError);
    EXPECT_NE(ACAPI_TeamworkControl_ReserveElements(list), NoError);
    EXPECT_EQ(ACAPI_TeamworkControl_ReserveElements(list), NoError);
    // The same for handing over: one refusal, then success, after which member 3 is the owner.
    HostServices::RefuseGrant(1);
    EXPECT_NE(ACAPI_Element_GrantElements(list, 3), NoError);
    EXPECT_EQ(ACAPI_Element_GrantElements(list, 3), NoError);
    EXPECT_EQ(HostServices::OwnerOf(a), 3);
    EXPECT_NE(ACAPI_Element_GrantElements(list, 9), NoError);  // no such member
    HostServices::DrainEventLoop();  // the notifications of the calls above
    HostEmu::ClearLog();
    HostServices::MemberGrants(3, 1, {a});  // handed back to the current member
    EXPECT_EQ(HostServices::OwnerOf(a), 1);
    // The change is in the log without running the event loop, as it comes from another member and
    // not from a call of the add-on.
    EXPECT_EQ(Stub(), std::vector<std::string>{"reservation +" + Guid(a) + "=1"});
}

// Changes of several members that arrive together: one notification of the real changes, whoever made them.
TEST_F(ServicesTest, ChangesOfSeveralMembersComeAsOneNotification)
{
    LoadStub();
    HostServices::SetTeamwork(true, 1);
    HostServices::AddMember(2, "", "second");
    HostServices::AddMember(3, "", "third");
    API_Guid a = CreateHotspot(0, 0, false);  // the creator holds them
    API_Guid b = CreateHotspot(1, 1, false);
    API_Guid c = CreateHotspot(2, 2, false);
    API_Guid d = CreateHotspot(3, 3, false);
    // Owner 0 means that nobody holds the element, so the change further down is a real one for
    // it.
    HostServices::SetOwner(d, 0);
    HostServices::DrainEventLoop();
    HostEmu::ClearLog();
    API_Guid unknown = a;
    // Flipping the lower 16 bits gives a guid that differs from the first element's and belongs to
    // no element of this test.
    unknown.Data1 ^= 0xFFFFu;
    HostServices::MembersChangeOwners({{a, 2}, {b, 1}, {c, 0}, {d, 3}, {unknown, 2}});
    // The first goes from 1 to 2, the third from 1 to nobody and the fourth from nobody to 3. The
    // second already belongs to 1, and the unknown guid is ignored. Reservations are listed before
    // releases, whatever the order of the input.
    EXPECT_EQ(Stub(), std::vector<std::string>{"reservation +" + Guid(a) + "=2 +" + Guid(d) + "=3 -" + Guid(c)});
    EXPECT_EQ(HostServices::OwnerOf(a), 2);
    EXPECT_EQ(HostServices::OwnerOf(b), 1);
    EXPECT_EQ(HostServices::OwnerOf(c), 0);
    EXPECT_EQ(HostServices::OwnerOf(d), 3);
    // An element that does not exist has its own answer, -2, which differs from 0 for one that is
    // free.
    EXPECT_EQ(HostServices::OwnerOf(unknown), -2);
}

TEST_F(ServicesTest, DeletedReservedElementsAreReportedAsDeleted)
{
    LoadStub();
    HostServices::SetTeamwork(true, 1);
    // These hotspots have no observer; the reports below come from their being reserved.
    API_Guid a = CreateHotspot(0, 0, false);  // the creator holds them
    API_Guid b = CreateHotspot(1, 1, false);
    API_Guid c = CreateHotspot(2, 2, false);
    HostServices::DrainEventLoop();
    HostEmu::ClearLog();

    // The user's deletion: one notification with both.
    ASSERT_EQ(HostServices::UserDelete({a, b}), NoError);
    // Kept in a variable because the redo further down has to give exactly the same line.
    const std::vector<std::string> both{"reservation x" + Guid(a) + " x" + Guid(b)};
    EXPECT_EQ(Stub(), both);
    // Undo brings them back (nothing to report); redo deletes them again.
    HostEmu::ClearLog();
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_TRUE(Stub().empty());
    // The log needs no clearing before this: the check above has just found it empty.
    ASSERT_EQ(HostServices::UserRedo(), NoError);
    EXPECT_EQ(Stub(), both);

    // The add-on's own deletion is reported as well; one it rolls back is none.
    GS::Array<API_Guid> list;
    list.Push(c);
    HostEmu::ClearLog();
    // The body deletes the element and then fails, so the deletion is undone and there is nothing
    // to tell, even after the event loop has run.
    ASSERT_NE(ACAPI_CallUndoableCommand("Delete And Fail", [&]() -> GSErrCode {
                  ACAPI_Element_Delete(list);
                  return APIERR_GENERAL;
              }),
              NoError);
    HostServices::DrainEventLoop();
    EXPECT_TRUE(Stub().empty());
    ASSERT_EQ(ACAPI_CallUndoableCommand("Delete", [&]() -> GSErrCode { return ACAPI_Element_Delete(list); }), NoError);
    HostServices::DrainEventLoop();
    EXPECT_EQ(Stub(), std::vector<std::string>{"reservation x" + Guid(c)});

    // Outside teamwork a deletion is no reservation change.
    API_Guid single = CreateHotspot(4, 4, false);
    // The hotspot was created and reserved under teamwork. Once that is switched off, deleting it
    // no longer counts as a change of reservation.
    HostServices::SetTeamwork(false);
    HostEmu::ClearLog();
    ASSERT_EQ(HostServices::UserDelete({single}), NoError);
    HostServices::DrainEventLoop();
    EXPECT_TRUE(Stub().empty());
}

// ---- stored data ------------------------------------------------------------------------------------

TEST_F(ServicesTest, ModuleDataPreferencesAndAddOnObjectsSurviveSaveAndReopen)
{
    LoadStub();
    std::string project = (scratch / "project.tvp").string();
    std::string error;
    // Saving sends the add-on an event, during which the stub stores its data; the 0 at the end of
    // both lines is the result of storing. The data are thus part of the file written by this
    // call.
    ASSERT_TRUE(HostServices::SaveProject(project, &error)) << error;
    EXPECT_EQ(CountStub("event 8"), 1);
    EXPECT_EQ(CountStub("stored module data 0"), 1);
    EXPECT_EQ(CountStub("stored object 0"), 1);

    // A new session: the add-on is loaded again, the preferences come from the host's file.
    HostServices::Quit();
    // The same file is named again after quitting, so the new session has to find in it what the
    // first one stored.
    HostServices::SetPreferencesFile((scratch / "preferences.json").string());
    HostEmu::ResetProject();
    LoadStub();
    Int32 version = 0;
    std::vector<char> bytes;
    ASSERT_TRUE(HostServices::GetStoredPreferences(&version, &bytes));
    EXPECT_EQ(version, 11);
    // Four bytes under version 11 are what the stub left behind in the earlier session; the test
    // itself stored nothing.
    ASSERT_EQ(bytes.size(), 4u);
    GSSize size = 0;
    // Without a buffer the call just reports how many bytes are stored, so a caller can ask for
    // the size before it reads.
    ASSERT_EQ(ACAPI_GetPreferences(&version, &size, nullptr), NoError);
    EXPECT_EQ(size, 4);

    // The add-on is loaded again before the project is opened, so it can report that the data it
    // finds came out of the file.
    ASSERT_TRUE(HostServices::OpenProject(project, &error)) << error;
    EXPECT_EQ(CountStub("module data project content"), 1);
    EXPECT_EQ(CountStub("object project content"), 1);
    auto objects = HostServices::AddOnObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].name, "CATEGORIES");

    // Saving the reopened project again gives the same bytes.
    std::string again = (scratch / "again.tvp").string();
    ASSERT_TRUE(HostServices::SaveProject(again, &error)) << error;
    // Comparing whole files demands that a save writes nothing that varies from one time to the
    // next, such as a time stamp or an unstable order.
    std::ifstream f1(project, std::ios::binary), f2(again, std::ios::binary);
    std::string t1((std::istreambuf_iterator<char>(f1)), {}), t2((std::istreambuf_iterator<char>(f2)), {});
    EXPECT_EQ(t1, t2);
}

TEST_F(ServicesTest, FilesThatCannotBeReadOrWrittenLoseNothing)
{
    // An unreadable preferences file is put aside, not overwritten by the next store.
    const std::filesystem::path prefs = scratch / "broken-preferences.json";
    { std::ofstream(prefs, std::ios::binary) << "{ not json"; }
    HostServices::SetPreferencesFile(prefs.string());
    LoadStub();
    Int32 value = 5;
    // This store is what would overwrite the broken file. Its old content must turn up, unchanged,
    // beside it under the added ending.
    ASSERT_EQ(ACAPI_SetPreferences(1, sizeof value, &value), NoError);
    std::ifstream kept(prefs.string() + ".unreadable", std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(kept)), {}), "{ not json");
    HostServices::SetPreferencesFile("");

    // A project save that cannot replace its target fails, keeps the target and leaves no temporary file.
    const std::filesystem::path target = scratch / "taken";
    // A folder that is not empty stands at the target's path, so a file cannot take its place.
    std::filesystem::create_directories(target / "inside");
    std::string error;
    EXPECT_FALSE(HostServices::SaveProject(target.string(), &error));
    EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));
    // The failed attempt has to clean up after itself, and the successful save below must leave no
    // temporary file either.
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".tmp"));
    const std::string project = (scratch / "saved.tvp").string();
    ASSERT_TRUE(HostServices::SaveProject(project, &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(project + ".tmp"));
}

TEST_F(ServicesTest, FailedStoresChangeNothing)
{
    LoadStub();
    Int32 first = 1;
    ASSERT_EQ(ACAPI_SetPreferences(3, sizeof first, &first), NoError);
    // The next store fails, one time. The reading afterwards must still give version 3 with the
    // value 1, neither of them touched by the refused call.
    HostServices::FailPreferenceStores(1);
    Int32 second = 2;
    EXPECT_NE(ACAPI_SetPreferences(4, sizeof second, &second), NoError);
    Int32 version = 0;
    // On the way in, size is the room in the buffer; on the way out it is the number of bytes.
    GSSize size = sizeof(Int32);
    Int32 read = 0;
    ASSERT_EQ(ACAPI_GetPreferences(&version, &size, &read), NoError);
    EXPECT_EQ(version, 3);
    EXPECT_EQ(read, 1);
    // A buffer smaller than the stored bytes is refused rather than overrun.
    size = 2;
    EXPECT_NE(ACAPI_GetPreferences(&version, &size, &read), NoError);
    // While this is on, reading succeeds and gives 0 bytes. A caller that looks at the error code
    // alone would take that for real data. It is switched off again below.
    HostServices::SetPreferencesReadEmpty(true);
    ASSERT_EQ(ACAPI_GetPreferences(&version, &size, nullptr), NoError);
    EXPECT_EQ(size, 0);
    HostServices::SetPreferencesReadEmpty(false);

    HostServices::FailModulDataStores(1);
    API_ModulData md;
    md.dataVersion = 1;
    // The handle stays with the test through the failed store and the successful one, and is
    // killed afterwards. The stored data outlive it: reading them gives a second handle of 3
    // bytes, which the test has to kill as well.
    md.dataHdl = BMAllocateHandle(3);
    EXPECT_NE(ACAPI_ModulData_Store(&md), NoError);
    EXPECT_NE(ACAPI_ModulData_Get(nullptr), NoError);
    EXPECT_EQ(ACAPI_ModulData_Store(&md), NoError);
    BMKillHandle(&md.dataHdl);
    API_ModulData back;
    ASSERT_EQ(ACAPI_ModulData_Get(&back), NoError);
    EXPECT_EQ(BMGetHandleSize(back.dataHdl), 3);
    BMKillHandle(&back.dataHdl);
}

TEST_F(ServicesTest, BadStoredSectionFailsTheOpenAndKeepsTheOpenProject)
{
    LoadStub();
    std::string project = (scratch / "bad.tvp").string();
    ASSERT_TRUE(HostServices::SaveProject(project));
    // The number of objects serves as the mark by which the test recognises that the open project
    // is still the old one.
    const std::size_t objects = HostServices::AddOnObjects().size();
    ASSERT_GT(objects, 0u);
    std::ifstream in(project);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    in.close();
    std::size_t pos = text.find("\"bytes\"");
    ASSERT_NE(pos, std::string::npos);
    // The key with its quotes is 7 characters long, so the search from pos + 8 starts behind the
    // colon and stops at the quote that opens the value. "6f" would become "zz6f": still a
    // readable file, but with a section that is not hex.
    text.insert(text.find('"', pos + 8) + 1, "zz");  // not hex
    std::ofstream(project, std::ios::binary | std::ios::trunc) << text;
    std::string error;
    HostEmu::ClearLog();
    EXPECT_FALSE(HostServices::OpenProject(project, &error));
    EXPECT_FALSE(error.empty());
    // A refused file must leave the open project as it was, with its objects.
    EXPECT_EQ(HostServices::AddOnObjects().size(), objects);
    // The file is checked whole before the open project closes: the add-on hears nothing.
    EXPECT_TRUE(Stub().empty());
    // Nor when the file cannot be read at all.
    HostEmu::ClearLog();
    EXPECT_FALSE(HostServices::OpenProject((scratch / "missing.tvp").string(), &error));
    EXPECT_TRUE(Stub().empty());
}

TEST_F(ServicesTest, MergeAndFormatHandlers)
{
    LoadStub();
    std::vector<char> base{'b'}, toMerge{'m', 'm'}, dest;
    bool written = false;
    EXPECT_EQ(HostServices::CallMergeHandler(11, "", &base, &toMerge, &dest, &written), NoError);
    // The answer NoError does not mean that something was merged. With version 3, and with another
    // name, the handler succeeds without writing, and the flag is the one sign of it. A caller has
    // to keep its own data then.
    EXPECT_TRUE(written);
    EXPECT_EQ(dest, toMerge);
    EXPECT_EQ(HostServices::CallMergeHandler(3, "", &base, &toMerge, &dest, &written), NoError);
    EXPECT_FALSE(written);
    EXPECT_EQ(HostServices::CallMergeHandler(12, "other", &base, &toMerge, &dest, &written), NoError);
    EXPECT_FALSE(written);

    // The first record has a name, data and a filler; the second has nothing but its guid. Both
    // have to come out as they went in.
    std::vector<HostServices::AddOnObjectRecord> in(2), out;
    in[0].guid = APINewGuid();
    in[0].hasName = true;
    in[0].name = "CATEGORIES";
    in[0].hasData = true;
    in[0].bytes = {'x', 'y'};
    in[0].filler = 7;
    in[1].guid = APINewGuid();
    EXPECT_EQ(HostServices::CallAddOnObjectFormatHandler(true, 1, in, &out), NoError);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].guid, in[0].guid);
    EXPECT_EQ(out[0].name, "CATEGORIES");
    EXPECT_EQ(out[0].bytes, in[0].bytes);
    EXPECT_EQ(out[0].filler, 7);
    // A record without a name or data must stay so, and not come back with an empty name or empty
    // data marked as present.
    EXPECT_FALSE(out[1].hasName);
    EXPECT_FALSE(out[1].hasData);
    EXPECT_EQ(HostServices::CallAddOnObjectFormatHandler(false, 1, {}, &out), NoError);
    // The vector still held two records from the call before, so an empty input has to clear it.
    EXPECT_TRUE(out.empty());
}

TEST_F(ServicesTest, ReceivedChangesReplaceStoredDataBeforeTheEvent)
{
    LoadStub();
    HostServices::SetModulData("", 1, {'o', 'l', 'd'});
    HostServices::ReceivedChanges changes;
    HostServices::ReceivedModulData md;
    md.bytes = {'n', 'e', 'w'};
    // Sends the received data through the add-on's merge handler, which the log shows as the first
    // line.
    md.merge = true;
    changes.modulData.push_back(md);
    HostServices::ReceiveChanges(changes);
    // The order matters: by the time the event arrives the merge is done, so an add-on that reads
    // its data in the event finds the new ones.
    EXPECT_EQ(Stub(), (std::vector<std::string>{"merge 11 \"\"", "event 65536"}));
    std::vector<char> bytes;
    ASSERT_TRUE(HostServices::GetModulData("", nullptr, &bytes));
    EXPECT_EQ(bytes, (std::vector<char>{'n', 'e', 'w'}));
}

// A palette that logs each palette-manager message with the window in front when it came.
GSErrCode LoggingPalette(Int32 ref, API_PaletteMessageID msg, Int64)
{
    // The line carries the stub's prefix, so Stub() returns it in sequence with the add-on's own
    // lines. The window is asked for at the moment of the message, which shows on which side of
    // the switch it came.
    HostEmu::Log("stub: palette " + std::to_string(ref) + " " + std::to_string(static_cast<int>(msg)) + " in window " +
                 std::to_string(HostWorld::CurrentWindowType()));
    return NoError;
}

TEST_F(ServicesTest, WindowSwitchesHidePalettesAroundTheEventAndNewLibraryPartsAreAnnounced)
{
    LoadStub();
    ASSERT_EQ(ACAPI_RegisterModelessWindow(31990, LoggingPalette, 5, APINULLGuid), NoError);
    HostServices::SwitchWindow(APIWind_3DModelID);
    // The first message arrives while the old window, 1, is in front, then comes the event, and
    // the second message arrives with the new window, 4. A switch made too early or too late would
    // change a window number.
    EXPECT_EQ(Stub(), (std::vector<std::string>{"palette 31990 2 in window 1", "event 524288", "palette 31990 3 in window 4"}));
    // The current database has to follow the window.
    EXPECT_EQ(HostWorld::CurrentDatabaseType(), APIWind_3DModelID);
    // Another window of the kind in front: the same messages, the window stays.
    HostEmu::ClearLog();
    HostServices::ChangeWindow();
    EXPECT_EQ(Stub(), (std::vector<std::string>{"palette 31990 2 in window 4", "event 524288", "palette 31990 3 in window 4"}));
    // Taken out before the last switch, so the palette is no longer called and no lines of its own
    // mix with the checks below.
    ASSERT_EQ(ACAPI_UnregisterModelessWindow(31990), NoError);
    HostServices::SwitchWindow(APIWind_FloorPlanID);

    // Library parts the user loads: the library-change event, only when parts came in (a part of its
    // own, which no other test loads).
    const std::string part = (scratch / "window_test_part.json").string();
    std::ofstream(part) << R"({"name": "Window Test Part", "mainGuid": "{2B7C0D1E-3F4A-4B5C-8D6E-7F8091A2B3C4}",
        "revisionGuid": "{3C8D1E2F-4A5B-4C6D-9E7F-8091A2B3C4D5}", "type": "object", "placeable": true,
        "parameters": [{"name": "A", "type": "length", "value": 1.0}]})";
    HostEmu::ClearLog();
    std::string error;
    ASSERT_TRUE(HostServices::LoadLibrary(part, &error)) << error;
    EXPECT_EQ(Stub(), std::vector<std::string>{"event 2097152"});
    HostEmu::ClearLog();
    // The same file again: the load succeeds, but no part is new, so there is no event. A path
    // that does not exist fails and is just as silent.
    ASSERT_TRUE(HostServices::LoadLibrary(part, &error)) << error;
    EXPECT_FALSE(HostServices::LoadLibrary(part + ".missing", &error));
    EXPECT_TRUE(Stub().empty());
}

// ---- extension stand-in and panels -----------------------------------------------------------------------

TEST_F(ServicesTest, ExtensionStandInKeepsNamesWhileTheHostHoldsIt)
{
    LoadStub();
    if (!fs::exists(HostServices::GdxStandInPath())) GTEST_SKIP() << "extension stand-in not built";
    EXPECT_TRUE(HostServices::IsGdxStandInLoaded());
    ASSERT_TRUE(HostServices::CallGDXUpdateNeeded());
    EXPECT_EQ(CountStub("published"), 1);
    GS::UniString name;
    ASSERT_TRUE(HostServices::GdxCategoryName(1, &name));
    EXPECT_EQ(name.ToUtf8(), "Paths");
    EXPECT_EQ(HostServices::GdxCategoryNames().size(), 2u);

    HostServices::SetGdxStandInPresent(false);
    HostEmu::ClearLog();
    ASSERT_TRUE(HostServices::CallGDXUpdateNeeded());
    EXPECT_EQ(Stub(), (std::vector<std::string>{"GDXUpdateNeeded", "no extension"}));
    EXPECT_FALSE(HostServices::GdxCategoryName(1, &name));
    // The setting belongs to the host and not to this test, so it is put back.
    HostServices::SetGdxStandInPresent(true);
}

TEST_F(ServicesTest, ToolSettingsPanelCallbacks)
{
    LoadStub();
    EXPECT_FALSE(HostServices::OpenToolSettings(API_PolyLineID));  // the stub makes no page
    // The dialog reports failure because no page came about, and the log proves that the panel's
    // handler was asked for one.
    EXPECT_EQ(Stub(), std::vector<std::string>{"panel create 32579 type 20"});
    HostServices::CloseToolSettings();
    HostEmu::ClearLog();
    // The stub registered its panel for three element types, and the line is not among them, so
    // its handler must not be called.
    EXPECT_FALSE(HostServices::OpenToolSettings(API_LineID));  // no panel for lines
    EXPECT_TRUE(Stub().empty());
    HostServices::CloseToolSettings();
}

}  // namespace
