// What the user does with the host's windows, the palette manager, alerts and the report window.
#include "HostUI.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "HostEmu.hpp"
#include "UIState.hpp"

using namespace HostUI::detail;

namespace HostUI {

namespace {

// One registration, keyed by referenceId: registering the same id again overwrites the entry, so
// an id occurs once in the list. Two entries may still carry the same guid.
struct PaletteEntry {
    Int32 referenceId = 0;
    APIPaletteControlCallBackProc callback = nullptr;
    Int32 controlFlags = 0;
    API_Guid guid;
};

// What the host remembers besides its windows. Reset replaces the whole of it, while ResetAlerts
// and ForgetPalettes clear just their own parts.
struct Records {
    std::vector<PaletteEntry> palettes;
    // Left alone by ForgetPalettes, so the list outlives the registrations it was made from and
    // can be matched against new ones by guid.
    std::vector<API_Guid> openAtQuit;  // registered palettes open when the host last quit
    // Runs parallel to alertLabels: index i in one belongs to index i in the other. Code that
    // adds, removes or clears here must do the same there, or answers get reported under the wrong
    // label.
    std::vector<AlertAnswer> alertQueue;
    std::vector<std::string> alertLabels;  // one per queued answer
    std::vector<AlertRecord> alerts;
    std::vector<std::string> reports;
    std::vector<std::string> failedChecks;
};

Records& Rec()
{
    static Records r;
    return r;
}

// Used in logs and error texts. It shows the resource id, not the window id the actions take: a
// palette with resource id 130 reads "palette 130". Null and unlisted kinds read as a window.
std::string Name(const Dialog* d)
{
    if (!d) return "window";
    const char* kind = d->kind == DG_KIND_MODAL      ? "dialog"
                       : d->kind == DG_KIND_TABPAGE  ? "page"
                       : d->kind == DG_KIND_PALETTE  ? "palette"
                                                     : "window";
    return std::string(kind) + " " + std::to_string(d->resId);
}

// The modal dialog in front: the last one opened that has not closed yet (nullptr when none).
const Dialog* FrontModal()
{
    // Walks back from the newest id and passes over ids whose dialog is gone. Once a nested modal
    // dialog is marked done, the one below it counts as the front again.
    for (auto o = S().order.rbegin(); o != S().order.rend(); ++o) {
        const Dialog* d = Find(*o);
        if (d && d->kind == DG_KIND_MODAL && !d->modalDone) return d;
    }
    return nullptr;
}

// The window a user sees of a dialog or tab page: the page's holding dialog, and so on up.
const Dialog* Shown(const Dialog* d)
{
    // Climbs one holder at a time and stops early at a hidden page, so the caller's visibility
    // test fails there. A visible page in a hidden dialog gives the dialog, which fails the same
    // test. A page without a live holder gives itself. The argument must not be null.
    while (d->kind == DG_KIND_TABPAGE && d->parent != 0) {
        const Dialog* holder = Find(d->parent);
        if (!holder) break;
        if (!d->visible) return d;  // a hidden page
        d = holder;
    }
    return d;
}

// A live window the user can act on; throws when the user could not reach it: it is hidden (or the
// window holding it is), or a modal dialog is open in front of it.
Dialog* UserWindow(short dialId)
{
    Dialog* d = Find(dialId);
    // Fail has to throw: the lines below use d without a further test.
    if (!d) Fail("no open window " + std::to_string(dialId));
    const Dialog* shown = Shown(d);
    if (!shown->visible)
        Fail(Name(d) + (shown == d ? std::string() : " (in " + Name(shown) + ")") + " is hidden: the user cannot reach it");
    // A system dialog's panel (a page of no window of ours) shows in front while its dialog runs.
    const bool systemPanel = shown->kind == DG_KIND_TABPAGE;
    // Compares the window that shows, not d itself, so a page inside the front modal dialog can be
    // used while a page of a window behind it is refused.
    if (const Dialog* front = FrontModal(); front && shown != front && !systemPanel)
        Fail(Name(d) + " cannot be used while " + Name(front) + " is open in front of it");
    return d;
}

// The live window and item a user action aims at; throws when the user could not do it.
Dialog* Target(short dialId, short item, Item** out, bool needEnabled = true)
{
    Dialog* d = UserWindow(dialId);
    // The close box is not an entry in the item list, so out becomes null. Click relies on this to
    // skip its item cases and send the click straight away.
    if (item == DG_CLOSEBOX) {
        if (out) *out = nullptr;
        return d;
    }
    Item* it = FindItem(d, item);
    if (!it) Fail(Name(d) + " has no item " + std::to_string(item));
    if (!it->visible) Fail("item " + std::to_string(item) + " of " + Name(d) + " is hidden");
    if (needEnabled && !it->enabled) Fail("item " + std::to_string(item) + " of " + Name(d) + " is disabled");
    if (out) *out = it;
    return d;
}

}  // namespace

void Reset()
{
    auto& s = S();
    // Close what is open without messages: a fresh host.
    s.dialogs.clear();
    s.order.clear();
    // Window ids start over, so an id kept from before the reset may name a different window
    // afterwards.
    s.nextId = 101;
    s.toolTips = true;
    s.mouse = DGMousePosData{400, 300};
    SetScreenArea(0, 0, 1920, 1080);
    s.modalDepth = 0;
    // Also drops the palettes noted as open at quit, which ResetAlerts and ForgetPalettes leave in
    // place.
    Rec() = Records{};
    ResetInputs();
    ResetFiles();
    ResetRecords();
}

// ---- windows ------------------------------------------------------------------------------------------------

std::vector<WindowInfo> Windows()
{
    // Returns copies in the order of the id list, hidden windows included, so the result stays
    // valid after windows close.
    std::vector<WindowInfo> out;
    for (short id : S().order) {
        Dialog* d = Find(id);
        if (!d) continue;
        WindowInfo w;
        w.id = d->id;
        w.resId = d->resId;
        w.kind = d->kind;
        w.parent = d->parent;
        // A window without a guid leaves this text empty.
        if (!d->guid.IsNull()) w.guid = d->guid.ToUniString().ToUtf8();
        w.visible = d->visible;
        w.docked = d->docked;
        w.left = d->left;
        w.top = d->top;
        w.width = d->width;
        w.height = d->height;
        w.title = d->title.ToUtf8();
        out.push_back(std::move(w));
    }
    return out;
}

short FindWindow(short resId)
{
    // Newest first: if windows 101 and 104 share a resource id, 104 is returned.
    for (auto o = S().order.rbegin(); o != S().order.rend(); ++o) {
        Dialog* d = Find(*o);
        if (d && d->resId == resId) return d->id;
    }
    return 0;
}

short ResolveWindow(short idOrResId)
{
    Dialog* d = Find(idOrResId);
    // Hands back the dialog's own id rather than the argument, so the caller gets the real window
    // id whatever number the lookup matched.
    return d ? d->id : 0;
}

bool GetItemState(short dialId, short item, ItemState* st)
{
    Item* it = FindItem(dialId, item);
    // On failure the caller's state is not touched.
    if (!it || !st) return false;
    *st = ItemState{};
    st->number = it->number;
    st->type = it->type;
    st->enabled = it->enabled;
    st->visible = it->visible;
    // Text and values are read through the same DG calls an add-on can make; most other fields are
    // copied from the item directly.
    st->text = DGGetItemText(dialId, item).ToUtf8();
    st->value = DGGetItemValLong(dialId, item);
    st->realValue = DGGetItemValDouble(dialId, item);
    st->left = it->l;
    st->top = it->t;
    st->right = it->r;
    st->bottom = it->b;
    st->iconId = it->iconId;
    st->iconModule = it->iconModule;
    st->helpIndex = it->helpIndex;
    // Help positions count from 1, so 3 reads help[2]. Zero and negative positions fall back to
    // the first entry, and a position past the end leaves the text empty.
    const std::size_t helpAt = it->helpIndex > 0 ? static_cast<std::size_t>(it->helpIndex - 1) : 0;
    if (helpAt < it->help.size()) st->helpText = it->help[helpAt];
    st->font = it->font;
    for (const auto& p : it->popup) st->popupItems.push_back(p.ToUtf8());
    st->popupSelected = it->popupSel;
    for (const Row& r : it->rows) {
        ItemState::Row row;
        for (const auto& c : r.cells) row.cells.push_back(c.ToUtf8());
        row.selected = r.selected;
        row.r = r.r;
        row.g = r.g;
        row.b = r.b;
        row.icons = r.icons;
        st->rows.push_back(std::move(row));
    }
    return true;
}

bool HasFocus(short dialId, short item)
{
    Dialog* d = Find(dialId);
    return d && d->focus == item;
}

// ---- user actions ---------------------------------------------------------------------------------------------

static void AnswerClick(short id, short answer)
{
    // An answer of 0 keeps the window open; another value closes the window with that value as its
    // result.
    if (answer == 0) return;
    Dialog* d = Find(id);
    // The click handler may have closed the window already. The id is compared as well, because
    // the lookup can return a dialog with a different id, and that one must not be closed.
    if (!d || d->id != id) return;
    Close(id, answer);
}

void Click(short dialId, short item)
{
    Item* it = nullptr;
    Dialog* d = Target(dialId, item, &it);
    // Copied before a message goes out: a handler may close the window, after which d and it must
    // not be used.
    short id = d->id;
    if (it) {
        if (it->type == DG_ITM_USERCONTROL && it->ucData == DG_UC_ROLLDOWN) {
            ToggleRollDown(id, item);
            return;
        }
        if (it->type == DG_ITM_TABCONTROL) Fail("a tab control is changed with \"dialog tab\", not clicked");
        if (it->type == DG_ITM_CHECKBOX) {
            // Flipped before the message, so the handler reads the new state: 0 becomes 1, and a
            // nonzero value becomes 0. A check box gets a change here, not a click.
            it->value = it->value ? 0 : 1;
            DeliverChange(id, item);
            return;
        }
        if (it->type == DG_ITM_RADIOBUTTON) {
            SelectRadio(id, item);
            return;
        }
    }
    // Reached by the remaining item types and by the close box, which has no item object.
    HostEmu::Log("click " + Name(d) + " item " + std::to_string(item));
    short answer = Send(id, DG_MSG_CLICK, item);
    AnswerClick(id, answer);
}

void ClickListRow(short dialId, short item, short row, short x)
{
    Item* it = nullptr;
    Dialog* d = Target(dialId, item, &it);
    if (it->type != DG_ITM_LISTBOX && it->type != DG_ITM_LISTVIEW) Fail("item " + std::to_string(item) + " is not a list");
    // Rows count from 1, so row 3 is rows[2]. The test comes before the first change, so a bad row
    // leaves the list as it was.
    if (row < 1 || static_cast<std::size_t>(row) > it->rows.size())
        Fail("list item " + std::to_string(item) + " has no row " + std::to_string(row));
    short id = d->id;
    // Stored before the message goes out, so they are in place when the click handler runs.
    it->clickedRow = row;
    it->clickedX = x;
    // A single-selection list box (subType 0) and a list view drop their earlier selection;
    // another list box keeps it and adds the clicked row.
    if (it->subType == 0 || it->type == DG_ITM_LISTVIEW)
        for (Row& r : it->rows) r.selected = false;
    it->rows[static_cast<std::size_t>(row - 1)].selected = true;
    HostEmu::Log("click " + Name(d) + " list " + std::to_string(item) + " row " + std::to_string(row));
    short answer = Send(id, DG_MSG_CLICK, item);
    AnswerClick(id, answer);
}

void TypeText(short dialId, short item, const std::string& text)
{
    Item* it = nullptr;
    Dialog* d = Target(dialId, item, &it);
    short id = d->id;
    if (it->type != DG_ITM_EDITTEXT && !IsNumberField(it->type))
        Fail("item " + std::to_string(item) + " of " + Name(d) + " is not an edit field");
    // An empty string means the field took the text. A refusal throws its own type instead of
    // going through Fail, so a caller can tell a rejected value from an action that was not
    // possible.
    if (std::string why = SetFieldText(*it, text); !why.empty())
        throw RefusedValue("item " + std::to_string(item) + " of " + Name(d) + " refuses the text: " + why);
    // Moved after the text is accepted and before the change is delivered, so the handler already
    // finds the focus on this field.
    d->focus = item;
    HostEmu::Log("type " + Name(d) + " item " + std::to_string(item) + " \"" + text + "\"");
    DeliverChange(id, item);
}

void SetCheck(short dialId, short item, bool checked)
{
    Item* it = nullptr;
    Dialog* d = Target(dialId, item, &it);
    if (it->type != DG_ITM_CHECKBOX) Fail("item " + std::to_string(item) + " of " + Name(d) + " is not a check box");
    short id = d->id;
    // Sets the state asked for instead of flipping it. The change is delivered even if the box
    // already had that state.
    it->value = checked ? 1 : 0;
    HostEmu::Log("check " + Name(d) + " item " + std::to_string(item) + (checked ? " on" : " off"));
    DeliverChange(id, item);
}

void SelectRadio(short dialId, short item)
{
    Item* it = nullptr;
    Dialog* d = Target(dialId, item, &it);
    if (it->type != DG_ITM_RADIOBUTTON) Fail("item " + std::to_string(item) + " of " + Name(d) + " is not a radio button");
    short id = d->id;
    // Clears the whole group, this item included, so it has to run before the new value is set.
    // Radio buttons with another group number keep theirs.
    for (Item& o : d->items)
        if (o.type == DG_ITM_RADIOBUTTON && o.group == it->group) o.value = 0;
    it->value = 1;
    HostEmu::Log("radio " + Name(d) + " item " + std::to_string(item));
    DeliverChange(id, item);
}

void SelectPopup(short dialId, short item, short pos)
{
    Item* it = nullptr;
    Dialog* d = Target(dialId, item, &it);
    // User controls are let through because they can carry a pop-up list or a layer list as well.
    if (it->type != DG_ITM_POPUPCONTROL && it->type != DG_ITM_USERCONTROL)
        Fail("item " + std::to_string(item) + " of " + Name(d) + " is not a pop-up");
    if (it->layerControl) {
        // A layer list: its value is the layer index the user picks.
        it->value = pos;
        DeliverChange(d->id, item);
        return;
    }
    // Positions count from 1: a pop-up with 4 entries takes 1 to 4, while 0 and 5 fail. Layer
    // lists have left above and skip this test.
    if (pos < 1 || static_cast<std::size_t>(pos) > it->popup.size())
        Fail("pop-up " + std::to_string(item) + " of " + Name(d) + " has no entry " + std::to_string(pos) + " (it has " +
             std::to_string(it->popup.size()) + ")");
    short id = d->id;
    it->popupSel = pos;
    HostEmu::Log("popup " + Name(d) + " item " + std::to_string(item) + " = " + std::to_string(pos));
    DeliverChange(id, item);
}

void SelectListRows(short dialId, short item, const std::vector<short>& rows)
{
    Item* it = nullptr;
    Dialog* d = Target(dialId, item, &it);
    if (it->type != DG_ITM_LISTBOX && it->type != DG_ITM_LISTVIEW) Fail("item " + std::to_string(item) + " is not a list");
    // The whole request is checked before the selection changes, so a failure leaves the list as
    // it was.
    for (short r : rows)
        if (r < 1 || static_cast<std::size_t>(r) > it->rows.size()) Fail("list has no row " + std::to_string(r));
    if (rows.size() > 1 && it->type == DG_ITM_LISTBOX && it->subType == 0)
        Fail("list item " + std::to_string(item) + " selects one row at a time");
    short id = d->id;
    // Replaces the old selection instead of adding to it; an empty request clears it. The handler
    // gets a change, not a click, and the clicked row is not updated here.
    for (Row& r : it->rows) r.selected = false;
    for (short r : rows) it->rows[static_cast<std::size_t>(r - 1)].selected = true;
    DeliverChange(id, item);
}

void ToggleRollDown(short dialId, short item)
{
    Item* it = nullptr;
    Dialog* d = Target(dialId, item, &it);
    if (it->type != DG_ITM_USERCONTROL || it->ucData != DG_UC_ROLLDOWN)
        Fail("item " + std::to_string(item) + " of " + Name(d) + " is not a roll-down header");
    // The header sends change only; the add-on decides the new state from the current value.
    HostEmu::Log("roll-down " + Name(d) + " item " + std::to_string(item));
    DeliverChange(d->id, item);
}

void SelectTab(short dialId, short item, short tab)
{
    Item* it = nullptr;
    Dialog* d = Target(dialId, item, &it);
    if (it->type != DG_ITM_TABCONTROL) Fail("item " + std::to_string(item) + " is not a tab control");
    // A count below 1 is treated as one tab, so tab 1 is accepted even then. A control with 3 tabs
    // takes 1 to 3.
    if (tab < 1 || tab > std::max<short>(it->tabCount, 1)) Fail("tab control has no tab " + std::to_string(tab));
    // Set before the change is delivered, so the handler can read the new tab.
    it->value = tab;
    DeliverChange(d->id, item);
}

void Resize(short dialId, short width, short height)
{
    Dialog* d = UserWindow(dialId);
    if (!d->growBox) Fail(Name(d) + " cannot be resized (no grow box)");
    short id = d->id;
    // Applied before the messages below, so a handler that measures the window sees the new size.
    DGSetDialogClientSize(id, width, height);
    HostEmu::Log("resize " + Name(d) + " to " + std::to_string(width) + " x " + std::to_string(height));
    // First int16 of the message data = 1: a resize by the user.
    Send(id, DG_MSG_RESIZE, 0, 1);
    Send(id, DG_MSG_GROW, 0, 0);
}

void Move(short dialId, short left, short top)
{
    Dialog* d = UserWindow(dialId);
    // Sets the position directly; no message goes to the window.
    d->left = left;
    d->top = top;
}

void SetDocked(short dialId, bool docked)
{
    Dialog* d = Find(dialId);
    if (!d || d->kind != DG_KIND_PALETTE) Fail("no open palette " + std::to_string(dialId));
    // Called for its checks alone: it throws when the palette is hidden or a modal dialog is in
    // front of it.
    UserWindow(d->id);
    d->docked = docked;
}

void RequestClose(short dialId)
{
    Dialog* d = UserWindow(dialId);
    // Only a modal dialog is asked; other windows close with their close box.
    if (d->kind != DG_KIND_MODAL) Fail(Name(d) + " is not a modal dialog: it closes with its close box");
    short id = d->id;
    // The dialog decides through its answer: 0 refuses and leaves it open, another value becomes
    // its result.
    short answer = Send(id, DG_MSG_CLOSEREQUEST, 0);
    if (answer != 0) Close(id, answer);
}

void SetModalHandler(ModalHandler handler) { S().modalHandler = std::move(handler); }
int ModalDepth() { return S().modalDepth; }

void SetMousePosition(short x, short y) { S().mouse = DGMousePosData{x, y}; }

void SetScreenArea(short left, short top, short right, short bottom)
{
    // Holds edges, not a width and height: a second screen to the right of a 1920 wide one would
    // start at left 1920.
    short* s = S().screen;
    s[0] = left;
    s[1] = top;
    s[2] = right;
    s[3] = bottom;
}

// ---- palette manager --------------------------------------------------------------------------------------------

std::vector<PaletteRegistration> RegisteredPalettes()
{
    std::vector<PaletteRegistration> out;
    for (const auto& p : Rec().palettes)
        out.push_back(PaletteRegistration{p.referenceId, p.controlFlags, APIGuidToString(p.guid).ToUtf8()});
    return out;
}

bool SendPaletteMessage(Int32 referenceId, API_PaletteMessageID message)
{
    for (const auto& p : Rec().palettes) {
        if (p.referenceId != referenceId) continue;
        bool visible = false;
        // Copied out first, and the function returns right after the call, so the callback may
        // unregister its own palette without upsetting the loop.
        APIPaletteControlCallBackProc cb = p.callback;
        HostEmu::Log("palette message " + std::to_string(static_cast<int>(message)) + " to " + std::to_string(referenceId));
        // The callback receives the address of a local flag as an integer and may write its reply
        // there. The address is good for the length of the call; a callback that leaves it alone
        // reports false.
        if (cb) cb(referenceId, message, reinterpret_cast<Int64>(&visible));
        return visible;
    }
    Fail("no palette registered with reference id " + std::to_string(referenceId));
}

void BroadcastPaletteMessage(API_PaletteMessageID message)
{
    // Callbacks may register or unregister palettes, which would invalidate a loop over the live
    // list. A palette registered during the round is not reached until the next one.
    std::vector<PaletteEntry> copy = Rec().palettes;
    for (const auto& p : copy) {
        bool visible = false;
        // A palette unregistered by an earlier callback of this round gets nothing.
        bool still = std::any_of(Rec().palettes.begin(), Rec().palettes.end(),
                                 [&](const PaletteEntry& e) { return e.referenceId == p.referenceId; });
        if (!still) continue;
        HostEmu::Log("palette message " + std::to_string(static_cast<int>(message)) + " to " + std::to_string(p.referenceId));
        if (p.callback) p.callback(p.referenceId, message, reinterpret_cast<Int64>(&visible));
    }
}

void NoteOpenPalettes()
{
    auto& r = Rec();
    r.openAtQuit.clear();
    for (const auto& p : r.palettes) {
        // Without a guid the palette could not be matched to its registration later, since
        // OpenNotedPalettes compares guids and not reference ids.
        if (IsNullGuid(p.guid)) continue;
        const GS::Guid guid = APIGuid2GSGuid(p.guid);
        for (const short id : S().order) {
            const Dialog* d = Find(id);
            // Visibility is not tested: a palette that exists but is hidden counts as open.
            if (d && d->kind == DG_KIND_PALETTE && d->guid == guid) {
                r.openAtQuit.push_back(p.guid);
                // Noted once, even if several windows carry the same guid.
                break;
            }
        }
    }
}

void OpenNotedPalettes()
{
    // Taken out of the shared state before callbacks run, so a second call does not open the same
    // palettes again.
    const std::vector<API_Guid> noted = std::exchange(Rec().openAtQuit, {});
    for (const API_Guid& guid : noted) {
        // The registration of that palette in this session, if the add-on made one.
        const auto& pals = Rec().palettes;
        // Searches from the back, so the later registration wins if two share a guid. A noted
        // palette without a registration is dropped.
        auto entry = std::find_if(pals.rbegin(), pals.rend(), [&](const PaletteEntry& p) { return p.guid == guid; });
        if (entry != pals.rend()) SendPaletteMessage(entry->referenceId, APIPalMsg_OpenPalette);
    }
}

// ---- alerts ---------------------------------------------------------------------------------------------------------

void QueueAlertAnswer(const AlertAnswer& answer, const std::string& label)
{
    Rec().alertQueue.push_back(answer);
    // Keeps the two lists equally long. An answer without a label gets one from its button, such
    // as "alert answer 2".
    Rec().alertLabels.push_back(label.empty() ? "alert answer " + std::to_string(answer.button) : label);
}
std::size_t PendingAlertAnswers() { return Rec().alertQueue.size(); }

std::vector<std::string> UnusedAnswers()
{
    // A copy: reporting the unused alert answers does not remove them from the queue.
    std::vector<std::string> out = Rec().alertLabels;
    for (std::string& input : UnusedInputs()) out.push_back(std::move(input));
    for (std::string& file : UnusedFileAnswers()) out.push_back(std::move(file));
    return out;
}
void ClearAlertAnswers()
{
    Rec().alertQueue.clear();
    Rec().alertLabels.clear();
}
// Hands the list over and leaves it empty, so a failure is returned once.
std::vector<std::string> TakeFailedAnswerChecks() { return std::exchange(Rec().failedChecks, {}); }
const std::vector<AlertRecord>& Alerts() { return Rec().alerts; }
const std::vector<std::string>& Reports() { return Rec().reports; }

namespace detail {
void ResetAlerts()
{
    // Failed checks and palettes are left alone here; they are emptied through
    // TakeFailedAnswerChecks and ForgetPalettes.
    ClearAlertAnswers();
    Rec().alerts.clear();
    Rec().reports.clear();
}
void ForgetPalettes() { Rec().palettes.clear(); }
void FailedAnswerCheck(const std::string& what)
{
    // Kept in a list for TakeFailedAnswerChecks besides being reported at once.
    Rec().failedChecks.push_back(what);
    HostEmu::Violation(what);
}
}  // namespace detail

}  // namespace HostUI

// ---- programming interface: palette manager, alerts, reports ------------------------------------------------------

GSErrCode ACAPI_RegisterModelessWindow(Int32 referenceID, APIPaletteControlCallBackProc callBackProc,
                                       Int32 controlFlags, const API_Guid& paletteGuid)
{
    // Refused before the list is touched, so an earlier registration under this id survives a bad
    // call.
    if (!callBackProc) return APIERR_BADPARS;
    auto& pals = HostUI::Rec().palettes;
    // A known id is updated in place and keeps its position, which decides the order of
    // broadcasts.
    for (auto& p : pals) {
        if (p.referenceId == referenceID) {
            p.callback = callBackProc;
            p.controlFlags = controlFlags;
            p.guid = paletteGuid;
            return NoError;
        }
    }
    pals.push_back(HostUI::PaletteEntry{referenceID, callBackProc, controlFlags, paletteGuid});
    HostEmu::LogCall("ACAPI_RegisterModelessWindow " + std::to_string(referenceID) + " " + std::to_string(controlFlags));
    return NoError;
}

GSErrCode ACAPI_UnregisterModelessWindow(Int32 referenceID)
{
    auto& pals = HostUI::Rec().palettes;
    auto it = std::find_if(pals.begin(), pals.end(), [&](const auto& p) { return p.referenceId == referenceID; });
    // An id that was not registered, or was removed before, gives an error and changes nothing.
    // The palette's window is not closed here.
    if (it == pals.end()) return APIERR_BADID;
    pals.erase(it);
    HostEmu::LogCall("ACAPI_UnregisterModelessWindow " + std::to_string(referenceID));
    return NoError;
}

short DGAlert(short alertType, const GS::UniString& title, const GS::UniString& largeText,
              const GS::UniString& smallText, const GS::UniString& button1, const GS::UniString& button2,
              const GS::UniString& button3)
{
    using namespace HostUI;
    AlertRecord rec;
    rec.type = alertType;
    rec.title = title.ToUtf8();
    rec.largeText = largeText.ToUtf8();
    rec.smallText = smallText.ToUtf8();
    rec.button1 = button1.ToUtf8();
    rec.button2 = button2.ToUtf8();
    rec.button3 = button3.ToUtf8();
    // Buttons offered: button 1 always (the host names it when the add-on does not); 2 and 3 when they
    // have a text.
    const bool offered[] = {true, !rec.button2.empty(), !rec.button3.empty()};
    std::string desc = "alert " + std::to_string(alertType) + " \"" + rec.title + "\": \"" + rec.largeText + "\"";
    if (!rec.smallText.empty()) desc += " \"" + rec.smallText + "\"";
    // Empty buttons are left out of the text but keep their numbers: "Save", "" and "Cancel" read
    // [Save|Cancel], yet Cancel is still button 3.
    desc += " [" + rec.button1 + (rec.button2.empty() ? "" : "|" + rec.button2) +
            (rec.button3.empty() ? "" : "|" + rec.button3) + "]";
    auto& q = Rec().alertQueue;
    short answer = 1;
    // With nothing queued the alert does not stall: button 1 is pressed, and the alert is recorded
    // and reported as unexpected.
    if (q.empty()) {
        rec.answer = 1;
        Rec().alerts.push_back(rec);
        HostEmu::Log(desc + " -> 1 (no answer queued)");
        HostEmu::Violation("unexpected " + desc + ": no alert answer queued");
        HostEmu::Warning("no alert answer queued; button 1 pressed");
        return 1;
    }
    AlertAnswer a = q.front();
    // Read before both front elements are erased; the label is needed further down if the button
    // turns out not to exist.
    const std::string label = Rec().alertLabels.front();
    q.erase(q.begin());
    Rec().alertLabels.erase(Rec().alertLabels.begin());
    answer = a.button;
    // The record keeps the queued number even if the alert lacks that button. With 3 queued and
    // two buttons shown, the record says 3 while the caller gets 1.
    rec.answer = answer;
    Rec().alerts.push_back(rec);
    HostEmu::Log(desc + " -> " + std::to_string(answer));
    // A failed expectation is noted without stopping the alert, so the text and button checks
    // still run and the caller still gets an answer.
    if (a.type && *a.type != alertType) FailedAnswerCheck("expected an alert of type " + std::to_string(*a.type) + ", got " + desc);
    if (a.text) {
        const std::string& t = *a.text;
        // A case-sensitive search for part of the title, the large text or the small text; button
        // texts are not looked at.
        bool found = rec.title.find(t) != std::string::npos || rec.largeText.find(t) != std::string::npos ||
                     rec.smallText.find(t) != std::string::npos;
        if (!found) FailedAnswerCheck("expected an alert mentioning \"" + t + "\", got " + desc);
    }
    // A user cannot press a button the alert does not show.
    if (answer < 1 || answer > 3 || !offered[answer - 1]) {
        // The range test above comes first, so the lookup with answer - 1 stays inside the three
        // entries. The label tells which queued answer was at fault.
        FailedAnswerCheck(label + ": the alert shows no button " + std::to_string(answer) + ": " + desc);
        answer = 1;
    }
    return answer;
}

GSErrCode ACAPI_WriteReport(const GS::UniString& text, bool withDial)
{
    std::string t = text.ToUtf8();
    // Stored before the alert below is shown, so the report comes ahead of it in the log.
    HostUI::Rec().reports.push_back(t);
    HostEmu::Log("report: " + t);
    // Goes through the normal alert path, so it uses up a queued alert answer, or is reported as
    // unexpected when there is none.
    if (withDial) DGAlert(DG_INFORMATION, GS::UniString(), text, GS::UniString(), GS::UniString("OK"));
    return NoError;
}

GSErrCode ACAPI_WriteReport(const char* text, bool withDial)
{
    // Tested here because the conversion below needs a real string; a null pointer leaves no
    // report behind.
    if (!text) return APIERR_BADPARS;
    return ACAPI_WriteReport(GS::UniString::FromUtf8(text), withDial);
}
