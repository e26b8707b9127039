// Windows of the dialog framework built from the test resources (resources/dialogs/310xx.json), and a
// small add-on session around them. The unit tests use them directly; the test add-on of the dialog
// scenarios (dialogs_addon/dialogs_addon.cc) exports the session's entry points.
//
// Every window writes what it receives into the host log as "dialogs: ..." lines, which the
// scenario scripts read back.
#pragma once

#include <string>
#include <vector>

#include "HostApi.hpp"
#include "foundation/CDialogBase.hpp"
#include "foundation/CRollDownDialog.hpp"

namespace DialogsTest {

constexpr short TestDialogRes = 31001;
constexpr short TestPaletteRes = 31002;
constexpr short RollDownRes = 31010;
constexpr short LevelsPage = 31011;  // collapsible
constexpr short LinesPage = 31012;   // collapsible
constexpr short StatusPage = 31013;  // bottom
constexpr short ToolsPage = 31014;   // fixed
constexpr short StringList = 31050;
constexpr short TestMenu = 31060;

extern const char* const PaletteGuidText;
extern const char* const RollDownGuidText;

void Say(const std::string& text);

struct Message {
    short message = 0;
    short dialogId = 0;
    short item = 0;
};

// A dialog run modal or modeless: OK (item 1) copies the text (3), the check box (4) and the real
// value (5) into the object and closes with 1; Cancel closes with 2.
class TestDialog : public CDialogBase {
public:
    TestDialog();
    short DialogHandler(short message, short dialogId, short item, long long messageData) override;

    std::vector<Message> messages;
    GS::UniString text;
    bool option = false;
    double value = 0.0;
};

// A dockable palette following the palette idiom: its state is recorded at initialisation, at the
// close message (keeping the open flag) and at a click on the close box (closed for good).
class TestPalette : public CDialogBase {
public:
    TestPalette();
    short DialogHandler(short message, short dialogId, short item, long long messageData) override;
    void EnableControls() override;
    void DisableControls() override;

    std::vector<Message> messages;
    double value = 0.0;  // item 2, typed by the user
    bool keep = false;   // item 3
    int applied = 0;     // clicks of item 1
    int enableCalls = 0;
    int disableCalls = 0;
};

// The roll-down palette with a fixed page (Tools), two collapsible pages (Levels, Lines) and a bottom
// page (Status), added in the order Levels, Lines, Tools, Status.
class TestRollDown : public CRollDownDialog {
public:
    struct PageMessage {
        short message = 0;
        short pageResId = 0;
        short tabPageId = 0;
        short item = 0;
    };

    TestRollDown();
    short TabPageHandler(short message, short pageResId, short tabPageId, short item, long long messageData) override;
    void Init() override;
    void InitTabPages() override;
    void GrowTab(short pageResId, short tabPageId) override;

    // Test set-up of the page list.
    void ClearPages() { pages.Clear(); }
    void SetPageOpen(short pageResId, bool open);

    std::vector<PageMessage> pageMessages;
    int initCalls = 0;
    int initTabPagesCalls = 0;
    int placeClicks = 0;     // Levels page, item 1
    double height = 0.0;     // Lines page, item 2
    std::vector<short> grown;  // pages laid out by GrowTab
    bool addPages = true;    // InitTabPages adds the four pages when the list is empty
};

// ---- the add-on session ------------------------------------------------------------------------------
// Menu 31060: 1 runs the test dialog modal, 2 opens or closes the test palette, 3 opens or closes the
// roll-down palette, 4 opens the test dialog modeless, 5 reports the windows' recorded state.
// The palettes' records are read from the preferences at Initialize (open palettes are reopened)
// and written at quit, after the open palettes were closed by the host.
struct Windows {
    TestDialog dialog;
    TestPalette palette;
    TestRollDown rollDown;
};

namespace Session {
API_AddonType CheckEnvironment(API_EnvirParams* envir);
GSErrCode RegisterInterface();
GSErrCode Initialize();
GSErrCode FreeData();
// The windows of the loaded session (nullptr when none).
Windows* Current();
// Writes the palettes' records to the preferences; false when a record or the store failed.
bool SavePreferences();
}  // namespace Session

}  // namespace DialogsTest
