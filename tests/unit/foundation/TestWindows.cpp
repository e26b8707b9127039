/*
 * Implements the test windows and the add-on session that runs them inside the host. Initialize
 * creates the windows, registers the two palettes, loads their saved records and then resets them;
 * menu commands open, close or report them, and the quit event closes them and saves the records.
 * The session functions share one set of windows, which exists from Initialize to FreeData. The
 * handlers write what happens to the log through Say, and the records must be read in the order in
 * which they were written.
 */
#include "TestWindows.hpp"

#include <cstdio>
#include <memory>

#include "foundation/CDataRecorder.hpp"
#include "HostEmu.hpp"

namespace DialogsTest {

const char* const PaletteGuidText = "{6C1F5A0E-3B2D-4E8F-9A71-0D4C2B6E8F13}";
const char* const RollDownGuidText = "{A4E9C2D7-51B8-4F06-8C3A-7E2D9B1F4A65}";

void Say(const std::string& text) { HostEmu::Log("dialogs: " + text); }

namespace {

// The %g format drops trailing zeroes, so 2.5 is logged as "2.5", where std::to_string would give
// "2.500000".
std::string Num(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

// ---- TestDialog ---------------------------------------------------------------------------------------

TestDialog::TestDialog() : CDialogBase(TestDialogRes) {}

short TestDialog::DialogHandler(short message, short dialId, short item, long long)
{
    // Recorded before the switch, so messages that the handler ignores are kept as well.
    messages.push_back({message, dialId, item});
    switch (message) {
        case DG_MSG_INIT:
            DialogStateChanged(dialId, true, false);
            return 0;
        case DG_MSG_CLICK:
            if (item == 1) {
                // The items are read while the dialog still exists; the members keep the values
                // after it has closed.
                text = DGGetItemText(dialId, 3);
                option = DGGetItemValLong(dialId, 4) != 0;
                value = DGGetItemValDouble(dialId, 5);
                Say("dialog ok text=" + text.ToUtf8() + " option=" + std::to_string(option) + " value=" + Num(value));
                return 1;
            }
            if (item == 2 || item == DG_CLOSEBOX) {
                // The two flags tell a cancel (false, false) from the close message below (false,
                // true), which keeps the open flag.
                DialogStateChanged(dialId, false, false);
                Say("dialog cancel");
                return 2;
            }
            return 0;
        case DG_MSG_CLOSE:
            DialogStateChanged(dialId, false, true);
            return 0;
        default:
            return 0;
    }
}

// ---- TestPalette --------------------------------------------------------------------------------------

TestPalette::TestPalette() : CDialogBase(TestPaletteRes) { paletteGuid = GS::Guid(PaletteGuidText); }

short TestPalette::DialogHandler(short message, short dialId, short item, long long)
{
    messages.push_back({message, dialId, item});
    switch (message) {
        case DG_MSG_INIT:
            // The items are filled from the members, and DG_MSG_CHANGE writes edits back, so the
            // values last when the palette is closed and opened again.
            DGSetItemValDouble(dialId, 2, value);
            DGSetItemValLong(dialId, 3, keep ? 1 : 0);
            DialogStateChanged(dialId, true, false);
            Say("palette init");
            return 0;
        case DG_MSG_CLOSE:
            // Keeps the open flag, so a palette closed by the host at quit comes back in the next
            // session.
            DialogStateChanged(dialId, false, true);
            Say("palette closed");
            return 0;
        case DG_MSG_CLICK:
            if (item == DG_CLOSEBOX) {
                // The user closed the palette for good: the open flag is dropped and it does not
                // reopen.
                DialogStateChanged(dialId, false, false);
                return 2;
            }
            if (item == 1) {
                ++applied;
                // Logs the member, not the item, so it shows the value taken over by the last
                // change message.
                Say("palette apply " + Num(value));
            }
            return 0;
        case DG_MSG_CHANGE:
            if (item == 2) value = DGGetItemValDouble(dialId, 2);
            if (item == 3) keep = DGGetItemValLong(dialId, 3) != 0;
            Say("palette change " + std::to_string(item));
            return 0;
        default:
            return 0;
    }
}

void TestPalette::EnableControls()
{
    // Counts the call and still passes it on, so the base class behaviour stays in place.
    ++enableCalls;
    CDialogBase::EnableControls();
}

void TestPalette::DisableControls()
{
    ++disableCalls;
    CDialogBase::DisableControls();
}

// ---- TestRollDown -------------------------------------------------------------------------------------

TestRollDown::TestRollDown()
{
    dialogId = RollDownRes;
    paletteGuid = GS::Guid(RollDownGuidText);
    // The page list exists from the start, so that saved open flags apply to it.
    InitTabPages();
    // The constructor's own call is not counted; tests see only the calls that come later.
    initTabPagesCalls = 0;
}

void TestRollDown::InitTabPages()
{
    ++initTabPagesCalls;
    // A filled list is left alone. Adding the pages again would double them, and the open flags
    // already set belong to the existing entries.
    if (!addPages || pages.GetSize() != 0) return;
    AddRollPage(LevelsPage, GS::UniString("Levels"), RollPageCollapsible, false);
    AddRollPage(LinesPage, GS::UniString("Lines"), RollPageCollapsible, false);
    AddRollPage(ToolsPage, GS::UniString("Tools"), RollPageFixed, false);
    AddRollPage(StatusPage, GS::UniString("Status"), RollPageBottom, false);
}

void TestRollDown::SetPageOpen(short pageResId, bool open)
{
    // Changes only the flag in the list and lays nothing out; an unknown page number has no
    // effect.
    for (GS::UIndex i = 0; i < pages.GetSize(); ++i)
        if (pages[i].pageResId == pageResId) pages[i].open = open;
}

void TestRollDown::Init()
{
    ++initCalls;
    Say("rolldown init");
}

void TestRollDown::GrowTab(short pageResId, short)
{
    grown.push_back(pageResId);
}

short TestRollDown::TabPageHandler(short message, short pageResId, short tabPageId, short item, long long)
{
    pageMessages.push_back({message, pageResId, tabPageId, item});
    // Item numbers repeat from page to page, so an item is identified only together with its page
    // resource.
    if (message == DG_MSG_CLICK && pageResId == LevelsPage && item == 1) {
        ++placeClicks;
        Say("rolldown place " + std::to_string(placeClicks));
    }
    if (message == DG_MSG_CHANGE && pageResId == LinesPage && item == 2) {
        // The item is read through the id of the tab page, not through the page's resource number.
        height = DGGetItemValDouble(tabPageId, 2);
        Say("rolldown height " + Num(height));
    }
    // Only the close message with page number 0 is logged; those that carry a page number are just
    // recorded.
    if (message == DG_MSG_CLOSE && pageResId == 0) Say("rolldown closed");
    return 0;
}

// ---- the session --------------------------------------------------------------------------------------

namespace Session {
namespace {

// Null before Initialize and after FreeData, so code called from the host checks it first.
std::unique_ptr<Windows> g_windows;

void ReportState()
{
    if (!g_windows) return;
    const TestPalette& p = g_windows->palette;
    const TestRollDown& r = g_windows->rollDown;
    Say("state palette type=" + std::to_string(p.GetDialogType()) + " wasOpen=" + std::to_string(p.WasOpen()) +
        " docked=" + std::to_string(p.WasDocked()) + " at " + std::to_string(p.GetSavedX()) + "," +
        std::to_string(p.GetSavedY()) + " size " + std::to_string(p.GetSavedWidth()) + "x" +
        std::to_string(p.GetSavedHeight()));
    // Lists each page with its open flag: Levels open and Lines closed begin as " 31011+ 31012-".
    std::string open;
    for (GS::UIndex i = 0; i < r.GetPages().GetSize(); ++i)
    {
        open += ' ';
        open += std::to_string(r.GetPages()[i].pageResId);
        open += r.GetPages()[i].open ? '+' : '-';
    }
    Say("state rolldown type=" + std::to_string(r.GetDialogType()) + " wasOpen=" + std::to_string(r.WasOpen()) +
        " at " + std::to_string(r.GetSavedX()) + "," + std::to_string(r.GetSavedY()) + " size " +
        std::to_string(r.GetSavedWidth()) + "x" + std::to_string(r.GetSavedHeight()) + " extra " +
        std::to_string(r.GetExtraHeight()) + " pages" + open);
}

void Toggle(CDialogBase& window)
{
    // The current dialog type decides, so the same menu command opens a closed window and closes
    // an open one.
    if (window.GetDialogType() == DialogTypeClosed) {
        const short r = window.MakePaletteDialog(5, true, 100, 100, 3, 4, 0, 0);
        Say("open " + std::to_string(window.GetResourceDialogID()) + " -> " + std::to_string(r));
    } else {
        window.Close();
        Say("close " + std::to_string(window.GetResourceDialogID()));
    }
}

GSErrCode MenuHandler(const API_MenuParams* params)
{
    if (!g_windows || params == nullptr) return APIERR_GENERAL;
    switch (params->menuItemRef.itemIndex) {
        case 1: {
            const short r = g_windows->dialog.MakeModalDialog();
            Say("modal result " + std::to_string(r));
            break;
        }
        case 2: Toggle(g_windows->palette); break;
        case 3: Toggle(g_windows->rollDown); break;
        case 4: {
            const short r = g_windows->dialog.MakeModelessDialog();
            Say("modeless result " + std::to_string(r));
            break;
        }
        case 5: ReportState(); break;
        default: return APIERR_BADID;
    }
    return NoError;
}

GSErrCode ProjectEvent(API_NotifyEventID id, Int32)
{
    if (id == APINotify_Quit && g_windows) {
        // The host closes its palettes at quit: they keep their open flag and reopen next time.
        g_windows->palette.Close();
        g_windows->rollDown.Close();
        // Comes after both closes, because the palette records its state at the close message.
        // Saving earlier would store an older state. A failure shows only in the log, as the event
        // still returns NoError.
        Say(SavePreferences() ? "preferences saved" : "preferences not saved");
    }
    return NoError;
}

}  // namespace

// The session keeps ownership; the pointer is void after FreeData.
Windows* Current() { return g_windows.get(); }

bool SavePreferences()
{
    if (!g_windows) return false;
    // Used for both passes below, so the counted size matches the bytes written. The palette comes
    // first, then the roll-down, as Initialize reads them.
    auto write = [](CDataRecorder& rec) {
        return g_windows->palette.SaveData(rec) && g_windows->rollDown.SaveData(rec);
    };
    CDataRecorder counter;
    // The first pass only counts, which gives the exact buffer size for the second.
    counter.SetRecordType(RecCountBinary);
    counter.SetPosition(0);
    if (!write(counter)) return false;
    const UInt32 size = counter.GetSize();
    std::vector<char> bytes(size);
    CDataRecorder rec;
    rec.SetRecordType(RecMemoryBinary);
    rec.SetDataStream(bytes.data(), size);
    if (!write(rec)) return false;
    return ACAPI_SetPreferences(1, static_cast<GSSize>(size), bytes.data()) == NoError;
}

API_AddonType CheckEnvironment(API_EnvirParams* envir)
{
    if (envir != nullptr) {
        envir->addOnInfo.name = GS::UniString("Dialog framework test");
        envir->addOnInfo.description = GS::UniString("Windows of the dialog framework");
    }
    // Preloading brings the add-on in at host start, so open palettes can return without a menu
    // command.
    return APIAddon_Preload;
}

GSErrCode RegisterInterface() { return ACAPI_Register_Menu(TestMenu, 0, MenuCode_UserDef, 0); }

GSErrCode Initialize()
{
    // The windows must exist before their addresses are registered, and must stay in place while
    // the registration is in use.
    g_windows = std::make_unique<Windows>();
    CDialogBase::AddPaletteToCallback(TestPaletteRes, &g_windows->palette);
    CDialogBase::AddPaletteToCallback(RollDownRes, &g_windows->rollDown);
    ACAPI_Install_MenuHandler(TestMenu, MenuHandler);
    ACAPI_Notify_CatchProjectEvent(APINotify_Quit, ProjectEvent);

    Int32 version = 0;
    GSSize size = 0;
    // The call without a buffer asks only for the size; 0 means that there is nothing to load.
    if (ACAPI_GetPreferences(&version, &size, nullptr) == NoError && size > 0) {
        std::vector<char> bytes(static_cast<std::size_t>(size));
        if (ACAPI_GetPreferences(&version, &size, bytes.data()) == NoError) {
            CDataRecorder rec;
            rec.SetRecordType(RecMemoryBinary);
            rec.SetDataStream(bytes.data(), static_cast<UInt32>(bytes.size()));
            // A failed palette record ends the reading, since the roll-down record follows it in
            // the same stream. Start-up goes on either way.
            const bool ok = g_windows->palette.LoadData(rec) && g_windows->rollDown.LoadData(rec);
            Say(ok ? "preferences read" : "preferences unreadable");
        }
    }
    // Comes after loading, because the loaded records tell whether a palette is to be reopened.
    g_windows->palette.ResetDialog(5);
    g_windows->rollDown.ResetDialog(5);
    return NoError;
}

GSErrCode FreeData()
{
    g_windows.reset();
    return NoError;
}

}  // namespace Session
}  // namespace DialogsTest
