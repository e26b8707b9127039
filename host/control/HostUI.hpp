// Emulator control of the host's user interface (not part of the add-on programming interface):
// what a user does with dialogs, palettes, alerts, inputs and file dialogs, and what the host shows.
// Used by tervalon-host and the tests.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "HostApiInterface.hpp"

namespace HostUI {

// Forgets every window, queue and record (a fresh host). Resource tables stay loaded.
void Reset();

// ---- resources ---------------------------------------------------------------------------------------
// Resources are read from the folder given here (default: the project's resources folder):
// strings/<id>.json and dialogs/<id>.json. Tests may register synthetic layouts and strings.
void SetResourceFolder(const std::string& folder);
struct ItemResource {
    short number = 0;
    short type = DG_ITM_NONE;
    short subType = 0;
    short left = 0, top = 0, right = 0, bottom = 0;
    std::string text;  // UTF-8
    short group = 0;   // radio group
    Int32 value = 0;
    double realValue = 0.0;
    std::vector<std::string> popupItems;
    short iconId = 0;
    // Help texts (tool tips) by help index, from 1; an item shows the one of its help index, the first
    // while it has none.
    std::vector<std::string> help;
};
struct DialogResource {
    short id = 0;
    std::string kind;  // "modal", "palette", "modeless", "page", "panel"
    std::string title;
    short width = 0, height = 0;
    std::vector<ItemResource> items;
};
void RegisterDialogResource(const DialogResource& resource);
void RegisterStringList(short listId, const std::vector<std::string>& strings);
// nullptr when unknown. Loads the file on first use.
const DialogResource* FindDialogResource(short resId);
// Every dialog resource id and string list id found in the resource folder.
std::vector<short> DialogResourceIds();
std::vector<short> StringListIds();
// The name of an item type as resource files write it ("button", "check", "real", ...); "type N" for
// a type without one.
std::string ItemTypeName(short type);
// String `index` of list `listId`, UTF-8; nullopt when missing.
std::optional<std::string> ResourceString(short listId, short index);

// ---- windows -----------------------------------------------------------------------------------------
struct WindowInfo {
    short id = 0;     // live id
    short resId = 0;  // resource id
    short kind = 0;   // DGDialogKind
    short parent = 0; // holding dialog of a tab page
    std::string guid; // palettes
    bool visible = false;
    bool docked = false;
    short left = 0, top = 0, width = 0, height = 0;
    std::string title;
};
// Open windows in creation order (tab pages included).
std::vector<WindowInfo> Windows();
// The live id of the open window (or tab page) made from resource `resId`, 0 when none. The
// resource id of an open window also works wherever a live id is asked for.
short FindWindow(short resId);
// Live id from a live id or a resource id (0 when neither is open).
short ResolveWindow(short idOrResId);

struct ItemState {
    short number = 0;
    short type = 0;
    bool enabled = true;
    bool visible = true;
    std::string text;
    Int32 value = 0;
    double realValue = 0.0;
    short left = 0, top = 0, right = 0, bottom = 0;
    short iconId = 0;
    GSResModule iconModule = 0;
    short helpIndex = 0;
    std::string helpText;  // the help text (tool tip) the item shows at its help index; "" for none
    short font = 0;
    std::vector<std::string> popupItems;
    short popupSelected = 0;
    struct Row {
        std::vector<std::string> cells;  // tab texts (or the item text when no tabs)
        bool selected = false;
        UInt16 r = 0, g = 0, b = 0;
        std::vector<short> icons;
    };
    std::vector<Row> rows;
};
// false when the window or item does not exist.
bool GetItemState(short dialId, short item, ItemState* state);
bool HasFocus(short dialId, short item);

// ---- user actions (each delivers the messages a real dialog would) -------------------------------------
// Every action below is refused (std::runtime_error) as a user could not do it: on a window that is
// closed or hidden (a tab page counts with the window holding it), and on any window other than the
// modal dialog in front while one is open (the panels of a system file dialog, which shows in front,
// excepted).
// Clicks an item (DG_CLOSEBOX = the close box). A non-zero answer closes the window with that value.
// Throws std::runtime_error for a missing, hidden or disabled item.
void Click(short dialId, short item);
// Clicks a list row at horizontal position x (the click message follows).
void ClickListRow(short dialId, short item, short row, short x = 0);
// Types text into an edit field (text, integer, real, length, angle: the text is parsed "C" locale),
// then the change message. A number field refuses a text that is no number of its kind (not a number,
// not an integer, negative in a field of positive integers): it throws RefusedValue, keeps its value
// and sends no message.
class RefusedValue : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
void TypeText(short dialId, short item, const std::string& text);
// Sets a check box, then change. Selects a radio button, then change. Selects a pop-up entry, then change.
void SetCheck(short dialId, short item, bool checked);
void SelectRadio(short dialId, short item);
void SelectPopup(short dialId, short item, short pos);
// Selects list rows, then change (a single-selection list box, subtype 0, takes one row).
void SelectListRows(short dialId, short item, const std::vector<short>& rows);
// Toggles a roll-down header (the value flips: only the change message follows).
void ToggleRollDown(short dialId, short item);
// Selects a tab of a tab control (change only).
void SelectTab(short dialId, short item, short tab);
// The user resizes a window: resize (13, data 1), then 12.
void Resize(short dialId, short width, short height);
void Move(short dialId, short left, short top);
// Docks or undocks a palette.
void SetDocked(short dialId, bool docked);
// Asks a modal dialog to close (close request message 2; the answer closes it).
void RequestClose(short dialId);

// ---- palette manager ----------------------------------------------------------------------------------
struct PaletteRegistration {
    Int32 referenceId = 0;
    Int32 controlFlags = 0;
    std::string guid;
};
std::vector<PaletteRegistration> RegisteredPalettes();
// Sends a palette-manager message to the registered callback of `referenceId` (7 returns the
// answer). Throws when the reference id is not registered.
bool SendPaletteMessage(Int32 referenceId, API_PaletteMessageID message);
// Sends a message to every registered palette (4/5 around a modal dialog, 2/3 around a window switch).
void BroadcastPaletteMessage(API_PaletteMessageID message);
// The host keeps its palettes between sessions: as it quits it notes which registered palettes are
// open (by their GUID), and at the next start-up, once the add-on has registered its palettes, it
// sends message 6 (open) to each of those. Palettes without a GUID are not kept.
void NoteOpenPalettes();
void OpenNotedPalettes();

// ---- modal dialogs ------------------------------------------------------------------------------------
// Called while a modal dialog runs (after its init), with its live and resource id. The handler
// performs the user's actions (clicks that close it). When it returns and the dialog is still open,
// or when there is no handler, the dialog is a misuse in strict mode, and is cancelled (item 2) with
// a warning otherwise.
using ModalHandler = std::function<void(short dialId, short resId)>;
void SetModalHandler(ModalHandler handler);
int ModalDepth();

// ---- alerts -------------------------------------------------------------------------------------------
struct AlertAnswer {
    short button = 1;
    std::optional<short> type;        // expected type (−1, −2, −3)
    std::optional<std::string> text;  // expected to be contained in the title or a text
};
// `label`: what the answer is called when it is left unused.
void QueueAlertAnswer(const AlertAnswer& answer, const std::string& label = {});
std::size_t PendingAlertAnswers();
// The queued answers nothing has used yet: alert answers, inputs and file answers, in that order, each
// by its label (or a description when it has none).
std::vector<std::string> UnusedAnswers();
void ClearAlertAnswers();
// The checks of queued answers (an alert's expected type or text, a file dialog's expected title) that
// failed since the last call, as messages; emptied by the call. In strict mode a failed check is also a
// misuse (it throws).
std::vector<std::string> TakeFailedAnswerChecks();
struct AlertRecord {
    short type = 0;
    std::string title, largeText, smallText, button1, button2, button3;
    short answer = 0;
};
const std::vector<AlertRecord>& Alerts();
// Lines written to the report window.
const std::vector<std::string>& Reports();

// ---- user input ---------------------------------------------------------------------------------------
enum class InputKind { Point, Line, Poly };
struct InputAction {
    enum Kind {
        Click,   // a click at pos; element: named guid (or null for none); autoHit: ask the hit test
        Move,    // the cursor moves to pos: the rubber-line callback runs
        Cancel,  // the user cancels the input
        Action,  // a user action while the input waits (palette clicks, typed values ...)
        Poly     // one whole polygon/polyline input: `points` after the start coordinate
    } kind = Click;
    std::vector<API_Coord3D> points;
    // Arc edges of a Poly: arcs[i] is the signed angle (radians) of the edge that ends at points[i]
    // (from the start coordinate for i = 0), 0 for a straight edge; arcs[points.size()] is the edge
    // that closes a polygon. Empty: every edge is straight.
    std::vector<double> arcs;
    bool closePoly = false;  // the user closed the polygon (polygon verb) or left it open (polyline verb)
    API_Coord3D pos;
    bool hasZ = false;
    API_Guid element = APINULLGuid;
    Int32 neigId = 0;
    bool autoHit = false;
    std::function<void()> action;
    std::string label;  // for messages, and what the action is called when it is left unused
};
void QueueInput(const InputAction& action);
std::size_t PendingInputs();
void ClearInputs();
// The hit test that finds the element under a click (installed by the element world): returns the
// element's guid and neig id, or false.
using HitTest = std::function<bool(const API_Coord3D& pos, API_Guid* guid, Int32* neigId)>;
void SetHitTest(HitTest hitTest);
// Neig id for a named element (when the click names one), from the element world.
using NeigOfElement = std::function<Int32(const API_Guid& guid)>;
void SetNeigOfElement(NeigOfElement fn);
bool IsInputRunning();
struct InputRecord {
    std::string kind;    // "IPOI", "ILIN", "IPOL"
    std::string prompt;  // UTF-8
    bool cancelled = false;
};
const std::vector<InputRecord>& Inputs();
const std::vector<API_RubberLineType>& RubberLines();
// The mouse position DGGetMousePosition answers.
void SetMousePosition(short x, short y);
// The screen area DGGetScreenArea answers (a fresh host: 0, 0, 1920, 1080).
void SetScreenArea(short left, short top, short right, short bottom);

// ---- file dialogs -------------------------------------------------------------------------------------
struct FileAnswer {
    bool cancel = false;
    std::string path;    // the chosen file
    std::string folder;  // the current folder afterwards (default: the file's folder)
    // Panel actions to perform while the dialog is shown (pop-up selections, typed texts).
    std::function<void(short panelId)> panelActions;
    std::optional<std::string> expectTitle;
    std::string label;  // what the answer is called when it is left unused
};
void QueueFileAnswer(const FileAnswer& answer);
std::size_t PendingFileAnswers();
struct FileDialogRecord {
    std::string kind;  // "open", "save"
    std::string title;
    std::vector<std::string> filters;
    short selectedFilter = 0;
    std::string startFolder;
    std::string result;  // empty when cancelled
    std::vector<short> panels;
};
const std::vector<FileDialogRecord>& FileDialogs();

// ---- process window and other records -----------------------------------------------------------------
const std::vector<std::string>& ProcessWindowLog();

// ---- interface calls of other areas ---------------------------------------------------------------------
using InterfaceCall = std::function<GSErrCode(void* par1, void* par2, void* par3)>;
// Adds (or replaces) the handler of a four-character ACAPI_Interface code.
void RegisterInterfaceCall(API_InterfaceID code, InterfaceCall handler);

// Layer user controls ("SUCC"): the items turned into layer lists.
bool IsLayerControl(short dialId, short item);

}  // namespace HostUI
