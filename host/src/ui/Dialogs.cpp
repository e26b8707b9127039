// The emulated dialog manager: windows, their items and the messages they send.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "HostEmu.hpp"
#include "UIState.hpp"

namespace HostUI::detail {

// The state is built on the first call, so code that runs during static initialisation still finds
// it ready. The live windows, their creation order, the id counter and the modal depth are all in
// this one instance.
State& S()
{
    static State s;
    return s;
}

std::string Utf8(const GS::UniString& s) { return s.ToUtf8(); }
GS::UniString Uni(const std::string& s) { return GS::UniString::FromUtf8(s); }

void Fail(const std::string& what) { throw std::runtime_error(what); }

// An exact window id wins over a resource id. Because of the second step, a number whose window
// has gone can still match another window with that resource id, so callers that need one
// particular window compare the id of the result with the one they asked for. The pointer is owned
// by the state and dies when the window is destroyed.
Dialog* Find(short idOrResId)
{
    // Zero is what the creating functions return on failure, so passing such a result on to other
    // calls simply finds no window.
    if (idOrResId == 0) return nullptr;
    auto& s = S();
    auto it = s.dialogs.find(idOrResId);
    if (it != s.dialogs.end()) return it->second.get();
    // A resource id names the most recently created live window (or tab page) of that resource.
    for (auto o = s.order.rbegin(); o != s.order.rend(); ++o) {
        auto d = s.dialogs.find(*o);
        if (d != s.dialogs.end() && d->second->resId == idOrResId) return d->second.get();
    }
    return nullptr;
}

// Item numbers start at 1, so item 1 is index 0 and item 0 is refused. A null window is accepted,
// which lets callers pass the result of Find straight in. Do not hold the pointer across an append
// or removal of items.
Item* FindItem(Dialog* d, short item)
{
    if (!d || item < 1 || static_cast<std::size_t>(item) > d->items.size()) return nullptr;
    return &d->items[static_cast<std::size_t>(item - 1)];
}

Item* FindItem(short dialId, short item) { return FindItem(Find(dialId), item); }

// Used by the list functions so that a wrong item type is treated just like a missing item.
Item* FindListItem(short dialId, short item)
{
    Item* it = FindItem(dialId, item);
    if (it && (it->type == DG_ITM_LISTBOX || it->type == DG_ITM_LISTVIEW)) return it;
    return nullptr;
}

// The counter wraps after 29999, so the next id tried is 101. The id is not reserved here: Create
// must register the window before another id is asked for.
static short NewId()
{
    auto& s = S();
    for (;;) {
        short id = s.nextId++;
        if (s.nextId >= 30000) s.nextId = 101;
        // After a wrap, a long-lived window may still hold the number, so ids in use are passed
        // over. The loop ends only when it meets a free one.
        if (!s.dialogs.count(id)) return id;
    }
}

// Turns a resource description into a live item. The item keeps its own copy of the values, so
// later changes to it leave the resource as it was.
static Item FromResource(const ItemResource& r)
{
    Item it;
    it.number = r.number;
    it.type = r.type;
    it.subType = r.subType;
    it.l = r.left;
    it.t = r.top;
    it.r = r.right;
    it.b = r.bottom;
    it.text = Uni(r.text);
    it.group = r.group;
    it.value = r.value;
    it.real = r.realValue;
    it.iconId = r.iconId;
    it.help = r.help;
    for (const auto& p : r.popupItems) {
        it.popup.push_back(Uni(p));
        // The texts and their user data are parallel arrays: the same index must be valid in both,
        // so each entry gets a data slot even though the resource supplies none.
        it.popupData.push_back(0);
    }
    // The selection is 1-based and 0 means nothing is selected, so a popup that comes with entries
    // starts on its first one.
    if (!it.popup.empty()) it.popupSel = 1;
    // The client area starts as large as the whole item; DGTabControlSetClientSize can change it
    // later.
    if (it.type == DG_ITM_TABCONTROL) {
        it.tabClientW = static_cast<short>(r.right - r.left);
        it.tabClientH = static_cast<short>(r.bottom - r.top);
    }
    return it;
}

// Builds and registers a window but sends it nothing. Callers first fill in what is special to
// their kind, such as the guid or the parent, and then send DG_MSG_INIT, so the callback sees a
// complete window. A null result means the resource was not found.
Dialog* Create(short resId, short kind, GSResModule module, DGDialCallBack cb, DGUserData ud)
{
    const DialogResource* res = Resource(resId);
    if (!res) {
        HostEmu::Log("DG: no dialog resource " + std::to_string(resId));
        return nullptr;
    }
    auto d = std::make_unique<Dialog>();
    d->id = NewId();
    d->resId = resId;
    d->kind = kind;
    d->module = module;
    d->callback = cb;
    d->userData = ud;
    d->title = Uni(res->title);
    // The resource size is stored beside the current one, so DGGetDialogClientSize can still
    // report it after the window was resized.
    d->width = d->resW = res->width;
    d->height = d->resH = res->height;
    d->left = 100;
    d->top = 100;
    for (const auto& r : res->items) d->items.push_back(FromResource(r));
    // The plain pointer is taken before ownership moves into the map. Moving the unique_ptr does
    // not move the window, so the pointer stays good.
    Dialog* raw = d.get();
    S().dialogs[raw->id] = std::move(d);
    // New ids go at the end, which is why Find searches this list backwards to meet the newest
    // window first.
    S().order.push_back(raw->id);
    return raw;
}

// Calls the window's callback directly and returns its answer, or 0 when there is no window or no
// callback. The callback may close the window, so id, callback and user data are copied out first
// and d is not touched after the call.
short Send(short dialId, short message, short item, DGMessageData data)
{
    Dialog* d = Find(dialId);
    if (!d) return 0;
    short id = d->id;
    DGDialCallBack cb = d->callback;
    DGUserData ud = d->userData;
    // A tab page has no callback of its own. Its messages go to the parent's callback with the
    // parent's user data, but still carry the page's id, so the callback can tell which page an
    // item number belongs to.
    if (d->kind == DG_KIND_TABPAGE) {
        Dialog* p = Find(d->parent);
        if (!p) return 0;
        cb = p->callback;
        ud = p->userData;
    }
    if (!cb) return 0;
    return cb(message, id, item, ud, data);
}

// Removes a window without sending DG_MSG_CLOSE; Close is the way that tells the callback. The
// lookup uses the exact id and not Find, so a resource id can't remove a window by accident, and a
// second call for the same id does nothing.
void Destroy(short dialId)
{
    auto& s = S();
    auto it = s.dialogs.find(dialId);
    if (it == s.dialogs.end()) return;
    // Tab pages of the window go with it.
    std::vector<short> pages;
    // The page ids are collected now because the items that list them are freed with the window.
    for (const Item& item : it->second->items)
        for (short p : item.pages) pages.push_back(p);
    // The panel is told while its window is still registered.
    if (it->second->panel) it->second->panel->NotifyClosed();
    // Erasing by id rather than by the iterator found above stays valid even if the panel's
    // notification changed the map.
    s.dialogs.erase(dialId);
    s.order.erase(std::remove(s.order.begin(), s.order.end(), dialId), s.order.end());
    // The pages are removed the same silent way, after their parent is out of the map.
    for (short p : pages) Destroy(p);
}

// Tells the callback first and then ends the window. closingItem is sent with DG_MSG_CLOSE and,
// for a modal dialog, also becomes the result.
void Close(short dialId, short closingItem)
{
    Dialog* d = Find(dialId);
    // The closing flag stops recursion: a callback that closes its own window while handling
    // DG_MSG_CLOSE comes back here and returns at once.
    if (!d || d->closing) return;
    short id = d->id;
    d->closing = true;
    Send(id, DG_MSG_CLOSE, closingItem);
    // The callback may have destroyed the window, so d can't be trusted after Send. The id
    // comparison also rejects another window that Find may have matched by resource id.
    Dialog* again = Find(id);
    if (!again || again->id != id) return;
    // DGModalDialog still has to read the result, so a modal dialog is only marked as done and
    // hidden here.
    if (again->kind == DG_KIND_MODAL) {
        again->modalDone = true;
        again->modalResult = closingItem;
        again->visible = false;
        return;  // the modal loop destroys it
    }
    Destroy(id);
}

// Reports a changed item to exactly one receiver: a window with a panel notifies the panel and its
// callback is not called.
void DeliverChange(short dialId, short item)
{
    Dialog* d = Find(dialId);
    if (!d) return;
    if (d->panel) {
        d->panel->NotifyItemChanged(item);
        return;
    }
    Send(d->id, DG_MSG_CHANGE, item);
}

}  // namespace HostUI::detail

using namespace HostUI::detail;

// ---- dialogs --------------------------------------------------------------------------------------------

short DGModalDialog(GSResModule resModule, short resId, GSResModule /*iconModule*/, DGDialCallBack callback,
                    DGUserData userData)
{
    // The whole life of a modal dialog happens inside this call: create, initialise, let the
    // scripted handler act as the user, collect the result, destroy. There is no event loop, so
    // the handler has to close the dialog before it returns.
    Dialog* d = Create(resId, DG_KIND_MODAL, resModule, callback, userData);
    if (!d) {
        HostEmu::Violation("DGModalDialog: unknown dialog resource " + std::to_string(resId));
        return 0;
    }
    short id = d->id;
    d->visible = true;
    HostEmu::Log("dialog " + std::to_string(resId) + " opens (modal)");
    auto& s = S();
    ++s.modalDepth;
    // The guard lowers the depth on every way out, including an exception from a callback, the
    // handler or a strict-mode violation. Otherwise the emulator would go on believing that a
    // modal dialog is open.
    struct DepthGuard {
        ~DepthGuard()
        {
            --S().modalDepth;
        }
    } guard;
    HostUI::BroadcastPaletteMessage(APIPalMsg_DisableItems_Begin);
    Send(id, DG_MSG_INIT, 0);
    // The callback may close the dialog while it handles DG_MSG_INIT. In that case modalDone is
    // already set, the handler is skipped and the result is read below.
    Dialog* live = Find(id);
    if (live && live->id == id && !live->modalDone) {
        if (s.modalHandler) {
            s.modalHandler(id, resId);
        }
        // The handler can close or destroy the dialog, so the earlier pointer must be looked up
        // again before use.
        live = Find(id);
        if (live && live->id == id && !live->modalDone) {
            std::string what = "modal dialog " + std::to_string(resId) + " was left open: no scripted action closed it";
            HostEmu::Violation(what);  // throws in strict mode
            HostEmu::Warning(what + "; cancelled");
            // Cancelling through Close still gives the callback its DG_MSG_CLOSE and makes
            // DG_CANCEL the result returned below.
            Close(id, DG_CANCEL);
        }
    }
    // Stays 0 when the window was destroyed outright, because then no stored result is left to
    // read.
    short result = 0;
    live = Find(id);
    if (live && live->id == id) {
        result = live->modalResult;
        // Close left the window alive for this point, so the result must be read before it is
        // destroyed.
        Destroy(id);
    }
    HostUI::BroadcastPaletteMessage(APIPalMsg_DisableItems_End);
    HostEmu::Log("dialog " + std::to_string(resId) + " closed with " + std::to_string(result));
    return result;
}

// The given result passes through Close as the closing item and comes out as the return value of
// DGModalDialog. The dialog disappears only when that function regains control.
void DGAbortModalDialog(short dialId, short result)
{
    Dialog* d = Find(dialId);
    if (!d || d->kind != DG_KIND_MODAL) return;
    Close(d->id, result);
}

short DGModelessInit(GSResModule resModule, short resId, GSResModule /*iconModule*/, DGDialCallBack callback,
                     DGUserData userData, short /*refDialId*/)
{
    Dialog* d = Create(resId, DG_KIND_MODELESS, resModule, callback, userData);
    if (!d) return 0;
    // The id is copied because the callback may close the window during DG_MSG_INIT and leave d
    // dangling. The lookup afterwards turns that case into a return value of 0.
    short id = d->id;
    Send(id, DG_MSG_INIT, 0);
    return Find(id) ? id : 0;
}

void DGModelessClose(short dialId)
{
    Dialog* d = Find(dialId);
    // Modal dialogs end through DGAbortModalDialog and tab pages through DGDestroyTabPage, which
    // also unlinks them from their tab control. Palettes are accepted here.
    if (!d || d->kind == DG_KIND_MODAL || d->kind == DG_KIND_TABPAGE) return;
    Close(d->id, 0);
}

short DGCreateDockablePalette(GSResModule resModule, short resId, GSResModule /*iconModule*/, DGDialCallBack callback,
                              DGUserData userData, const GS::Guid& guid)
{
    Dialog* d = Create(resId, DG_KIND_PALETTE, resModule, callback, userData);
    if (!d) return 0;
    // Set before DG_MSG_INIT, so a callback that asks about the palette by its guid during
    // initialisation finds it.
    d->guid = guid;
    short id = d->id;
    HostEmu::Log("palette " + std::to_string(resId) + " created");
    Send(id, DG_MSG_INIT, 0);
    return Find(id) ? id : 0;
}

void DGBeginProcessEvents(short dialId)
{
    // Only a flag is recorded. Messages don't wait for it, since Send calls the callback at once.
    if (Dialog* d = Find(dialId)) d->processing = true;
}

void DGShowModelessDialog(short dialId, short /*refDialId*/)
{
    if (Dialog* d = Find(dialId)) d->visible = true;
}

void DGHideModelessDialog(short dialId)
{
    if (Dialog* d = Find(dialId)) d->visible = false;
}

// A hidden window counts as open too; DGIsModelessDialogVisible also looks at the visible flag.
bool DGIsDialogOpen(short dialId) { return Find(dialId) != nullptr; }

bool DGIsModelessDialogVisible(short dialId)
{
    Dialog* d = Find(dialId);
    return d && d->visible;
}

bool DGIsPaletteDocked(const GS::Guid& guid)
{
    // A null guid names no palette, so it must not match one that happens to have no guid.
    if (guid.IsNull()) return false;
    for (auto& [id, d] : S().dialogs)
        if (d->kind == DG_KIND_PALETTE && d->guid == guid) return d->docked;
    return false;
}

void DGSetDialogTitle(short dialId, const GS::UniString& title)
{
    if (Dialog* d = Find(dialId)) d->title = title;
}

GS::UniString DGGetDialogTitle(short dialId)
{
    Dialog* d = Find(dialId);
    return d ? d->title : GS::UniString();
}

void DGGetDialogClientPosition(short dialId, short* left, short* top)
{
    // Each output pointer may be null, and a missing window yields zeros, so the caller's
    // variables are set either way.
    Dialog* d = Find(dialId);
    if (left) *left = d ? d->left : 0;
    if (top) *top = d ? d->top : 0;
}

void DGSetDialogClientPosition(short dialId, short left, short top)
{
    if (Dialog* d = Find(dialId)) {
        d->left = left;
        d->top = top;
    }
}

void DGGetDialogClientSize(short dialId, short sizeKind, short* width, short* height)
{
    Dialog* d = Find(dialId);
    short w = 0, h = 0;
    if (d) {
        // DG_RESOURCE_SIZE asks for the size the resource defined; other values of sizeKind give
        // the current size.
        if (sizeKind == DG_RESOURCE_SIZE) {
            w = d->resW;
            h = d->resH;
        } else {
            w = d->width;
            h = d->height;
        }
    }
    if (width) *width = w;
    if (height) *height = h;
}

void DGSetDialogClientSize(short dialId, short width, short height, short /*fixPoint*/, bool /*keepOld*/)
{
    Dialog* d = Find(dialId);
    if (!d) return;
    // The minimum wins over the request: with a minimum width of 200, asking for 150 gives 200.
    d->width = std::max<short>(width, d->minW);
    d->height = std::max<short>(height, d->minH);
}

void DGGetDialogClientMinSize(short dialId, short* width, short* height)
{
    Dialog* d = Find(dialId);
    if (width) *width = d ? d->minW : 0;
    if (height) *height = d ? d->minH : 0;
}

void DGSetDialogClientMinSize(short dialId, short width, short height)
{
    if (Dialog* d = Find(dialId)) {
        // A new minimum does not resize the window. It takes effect the next time the size is set.
        d->minW = width;
        d->minH = height;
    }
}

void DGGrowDialog(short dialId, short dx, short dy)
{
    // Growing goes through the setter so that the minimum holds for negative steps as well: a
    // width of 300 with dx -150 and a minimum of 200 ends at 200, not 150.
    if (Dialog* d = Find(dialId)) DGSetDialogClientSize(d->id, d->width + dx, d->height + dy);
}

void DGEnableGrowBox(short dialId)
{
    if (Dialog* d = Find(dialId)) d->growBox = true;
}

void DGDisableGrowBox(short dialId)
{
    if (Dialog* d = Find(dialId)) d->growBox = false;
}

// ---- items ----------------------------------------------------------------------------------------------

short DGGetItemCount(short dialId)
{
    Dialog* d = Find(dialId);
    return d ? static_cast<short>(d->items.size()) : 0;
}

short DGGetItemType(short dialId, short item)
{
    Item* it = FindItem(dialId, item);
    return it ? it->type : static_cast<short>(DG_ITM_NONE);
}

// Shared by the enable and show functions. DG_ALL_ITEMS visits each item in order, another number
// visits that one item, and a missing window or item is silently ignored.
static void ForItems(short dialId, short item, const std::function<void(Item&)>& fn)
{
    Dialog* d = Find(dialId);
    if (!d) return;
    if (item == DG_ALL_ITEMS) {
        for (Item& it : d->items) fn(it);
    } else if (Item* it = FindItem(d, item)) {
        fn(*it);
    }
}

void DGEnableItem(short dialId, short item) { ForItems(dialId, item, [](Item& i) { i.enabled = true; }); }
void DGDisableItem(short dialId, short item) { ForItems(dialId, item, [](Item& i) { i.enabled = false; }); }
void DGSetItemEnable(short dialId, short item, bool enable)
{
    ForItems(dialId, item, [enable](Item& i) { i.enabled = enable; });
}
bool DGIsItemEnabled(short dialId, short item)
{
    Item* it = FindItem(dialId, item);
    return it && it->enabled;
}
void DGShowItem(short dialId, short item) { ForItems(dialId, item, [](Item& i) { i.visible = true; }); }
void DGHideItem(short dialId, short item) { ForItems(dialId, item, [](Item& i) { i.visible = false; }); }
void DGSetItemVisible(short dialId, short item, bool visible)
{
    ForItems(dialId, item, [visible](Item& i) { i.visible = visible; });
}
bool DGIsItemVisible(short dialId, short item)
{
    Item* it = FindItem(dialId, item);
    return it && it->visible;
}

// Decides where a number field keeps its value: these types use the item's real member, while the
// integer edits use value. Getters and setters must agree on this, or they would read a member
// that was never written.
static bool IsRealEdit(short type)
{
    return type == DG_ITM_REALEDIT || type == DG_ITM_LENGTHEDIT || type == DG_ITM_ANGLEEDIT;
}
static bool IsIntEdit(short type) { return type == DG_ITM_POSINTEDIT || type == DG_ITM_INTEDIT; }

namespace HostUI::detail {

bool IsNumberField(short type) { return IsRealEdit(type) || IsIntEdit(type); }

// Sets an item from text as if it had been typed. An empty return value means success; otherwise
// it is the reason, and the item keeps its old content. No change message is sent from here.
std::string SetFieldText(Item& it, const std::string& text)
{
    if (!IsNumberField(it.type)) {
        it.text = Uni(text);
        return {};
    }
    // Spaces and a leading plus are removed because from_chars accepts neither at the start: "
    // +2.5 " becomes "2.5".
    std::string t = text;
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (!t.empty() && t.front() == '+') t.erase(t.begin());
    double v = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), v);
    // The end pointer check refuses trailing characters: "12mm" parses as 12 but stops at the m.
    // The finite check is needed because from_chars also reads "inf" and "nan" as numbers.
    if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(v))
        return "\"" + text + "\" is not a number";
    if (IsRealEdit(it.type)) {
        it.real = v;
        return {};
    }
    // The value was parsed as a double, so "3.0" is accepted as 3 and "3.5" is refused. The range
    // test comes before the cast, which would be undefined for a value that doesn't fit; as it
    // uses the absolute value, -2147483648 is refused too.
    if (v != std::floor(v) || std::fabs(v) > 2147483647.0) return "\"" + text + "\" is not an integer";
    if (it.type == DG_ITM_POSINTEDIT && v < 0) return "\"" + text + "\" is negative";
    it.value = static_cast<Int32>(v);
    return {};
}

}  // namespace HostUI::detail

// Formats with at most four decimals and at least one: 2.5 becomes "2.5000" and then "2.5", and 3
// becomes "3.0". A tiny negative such as -0.00001 rounds to "-0.0", so the sign is dropped. Only
// the shown text is rounded, not the stored number.
static GS::UniString RealText(double v)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    // Trim trailing zeros but keep one decimal.
    std::string s = buf;
    while (s.size() > 1 && s.back() == '0' && s[s.size() - 2] != '.') s.pop_back();
    if (s == "-0.0") s = "0.0";
    return GS::UniString(s.c_str());
}

// Text that a number field can't accept is reported as a violation and leaves its number
// unchanged; other item types take any text.
void DGSetItemText(short dialId, short item, const GS::UniString& text)
{
    Item* it = FindItem(dialId, item);
    if (!it) return;
    // A number field shows the number it holds: the text sets that number, as typing it would.
    if (std::string why = SetFieldText(*it, text.ToUtf8()); !why.empty())
        HostEmu::Violation("DGSetItemText: item " + std::to_string(item) + " of window " + std::to_string(dialId) + ": " + why);
}

// The text is derived from the item's type: number fields format their stored number, popups give
// the selected entry, and the rest return the stored text.
GS::UniString DGGetItemText(short dialId, short item)
{
    Item* it = FindItem(dialId, item);
    if (!it) return GS::UniString();
    if (IsRealEdit(it->type)) return RealText(it->real);
    if (IsIntEdit(it->type)) return GS::UniString(std::to_string(it->value).c_str());
    if (it->type == DG_ITM_POPUPCONTROL || (it->type == DG_ITM_USERCONTROL && it->ucData == DG_UC_POPUP)) {
        // The selection is 1-based, so entry 1 is index 0. A selection of 0 or one outside the
        // list gives an empty string.
        if (it->popupSel >= 1 && static_cast<std::size_t>(it->popupSel) <= it->popup.size())
            return it->popup[static_cast<std::size_t>(it->popupSel - 1)];
        return GS::UniString();
    }
    return it->text;
}

// Stores an integer in whichever member the item type reads back: the real number, the popup
// selection or the plain value. Unlike a user's action it sends no change message.
void DGSetItemValLong(short dialId, short item, Int32 value)
{
    Item* it = FindItem(dialId, item);
    if (!it) return;
    if (IsRealEdit(it->type)) {
        it->real = value;
        return;
    }
    if (it->type == DG_ITM_POPUPCONTROL || (it->type == DG_ITM_USERCONTROL && it->ucData == DG_UC_POPUP)) {
        // For a popup the value is the 1-based entry, and 0 clears the selection. A value beyond
        // the last entry leaves the selection as it was.
        if (value >= 0 && static_cast<std::size_t>(value) <= it->popup.size()) it->popupSel = static_cast<short>(value);
        return;
    }
    // Any non-zero value counts as checked and is stored as 1, so readers see only 0 or 1 for
    // these types.
    if (it->type == DG_ITM_CHECKBOX || it->type == DG_ITM_RADIOBUTTON) value = value ? 1 : 0;
    // Checking a radio button first clears its whole group, itself included, and the final
    // assignment then sets it. Storing 0 skips this, so a group can end up with nothing checked.
    if (it->type == DG_ITM_RADIOBUTTON && value) {
        Dialog* d = Find(dialId);
        for (Item& o : d->items)
            if (o.type == DG_ITM_RADIOBUTTON && o.group == it->group) o.value = 0;
    }
    it->value = value;
}

Int32 DGGetItemValLong(short dialId, short item)
{
    Item* it = FindItem(dialId, item);
    if (!it) return 0;
    // Rounds to the nearest integer with halves away from zero: 2.5 reads as 3 and -2.5 as -3.
    if (IsRealEdit(it->type)) return static_cast<Int32>(std::lround(it->real));
    if (it->type == DG_ITM_POPUPCONTROL || (it->type == DG_ITM_USERCONTROL && it->ucData == DG_UC_POPUP))
        return it->popupSel;
    return it->value;
}

void DGSetItemValDouble(short dialId, short item, double value)
{
    Item* it = FindItem(dialId, item);
    if (!it) return;
    // These types hold integers, so the value is rounded and passed to DGSetItemValLong, which
    // applies the 0 or 1 rule, the clearing of the radio group and the popup range check.
    if (IsIntEdit(it->type) || it->type == DG_ITM_CHECKBOX || it->type == DG_ITM_RADIOBUTTON ||
        it->type == DG_ITM_USERCONTROL) {
        DGSetItemValLong(dialId, item, static_cast<Int32>(std::lround(value)));
        return;
    }
    it->real = value;
}

double DGGetItemValDouble(short dialId, short item)
{
    Item* it = FindItem(dialId, item);
    if (!it) return 0.0;
    // Real fields are returned without rounding; going through the integer getter would lose the
    // fraction.
    if (IsRealEdit(it->type)) return it->real;
    return DGGetItemValLong(dialId, item);
}

void DGSetCheckedRadio(short dialId, short groupId, short item)
{
    Dialog* d = Find(dialId);
    // FindItem accepts a null window, so a missing window is caught by the check below and d is
    // valid in the loop.
    Item* it = FindItem(d, item);
    if (!it || it->type != DG_ITM_RADIOBUTTON) return;
    // The item's own group is cleared along with the one that was passed in. That way only one
    // button of its group stays checked even if the caller gave another group id.
    for (Item& o : d->items)
        if (o.type == DG_ITM_RADIOBUTTON && (o.group == groupId || o.group == it->group)) o.value = 0;
    it->value = 1;
}

// Returns the item number of the first checked button in the group, or 0 when none is checked.
short DGGetCheckedRadio(short dialId, short groupId)
{
    Dialog* d = Find(dialId);
    if (!d) return 0;
    for (const Item& o : d->items)
        if (o.type == DG_ITM_RADIOBUTTON && o.group == groupId && o.value) return o.number;
    return 0;
}

void DGSetFocus(short dialId, short item)
{
    Dialog* d = Find(dialId);
    // Item 0 removes the focus. The number of an item that doesn't exist is ignored and the old
    // focus stays.
    if (d && (item == 0 || FindItem(d, item))) d->focus = item;
}

short DGGetFocus(short dialId)
{
    Dialog* d = Find(dialId);
    return d ? d->focus : 0;
}

void DGGetItemRect(short dialId, short item, short* left, short* top, short* right, short* bottom)
{
    Item* it = FindItem(dialId, item);
    if (left) *left = it ? it->l : 0;
    if (top) *top = it ? it->t : 0;
    if (right) *right = it ? it->r : 0;
    if (bottom) *bottom = it ? it->b : 0;
}

// Moving shifts all four edges, while growing changes only the right and bottom ones.
void DGMoveGrowItem(short dialId, short item, short hMove, short vMove, short hGrow, short vGrow)
{
    Item* it = FindItem(dialId, item);
    if (!it) return;
    it->l = static_cast<short>(it->l + hMove);
    it->t = static_cast<short>(it->t + vMove);
    // The left edge is already updated and limits the right one, so the width can't become
    // negative. With l 10, r 50, hMove 5 and hGrow -60, l becomes 15 and r becomes 15 rather than
    // -5.
    it->r = static_cast<short>(std::max<int>(it->l, it->r + hMove + hGrow));
    it->b = static_cast<short>(std::max<int>(it->t, it->b + vMove + vGrow));
}

// Begin and end calls may be nested, so they are counted. Moves made in between take effect at
// once and are not held back.
void DGBeginMoveGrowItems(short dialId)
{
    if (Dialog* d = Find(dialId)) ++d->moveBatch;
}

void DGEndMoveGrowItems(short dialId)
{
    // An end call without a matching begin is ignored, so the counter doesn't fall below zero.
    if (Dialog* d = Find(dialId); d && d->moveBatch > 0) --d->moveBatch;
}

void DGSetItemFont(short dialId, short item, short font)
{
    if (Item* it = FindItem(dialId, item)) it->font = font;
}
short DGGetItemFont(short dialId, short item)
{
    Item* it = FindItem(dialId, item);
    return it ? it->font : 0;
}
void DGSetItemStyle(short dialId, short item, short style)
{
    if (Item* it = FindItem(dialId, item)) it->style = style;
}
void DGSetItemImage(short dialId, short item, short iconId, GSResModule iconModule)
{
    if (Item* it = FindItem(dialId, item)) {
        it->iconId = iconId;
        it->iconModule = iconModule;
    }
}
void DGSetItemHelpIndex(short dialId, short item, short helpIndex)
{
    if (Item* it = FindItem(dialId, item)) it->helpIndex = helpIndex;
}
short DGGetItemHelpIndex(short dialId, short item)
{
    Item* it = FindItem(dialId, item);
    return it ? it->helpIndex : 0;
}
void DGSetItemUserData(short dialId, short item, DGUserData data)
{
    if (Item* it = FindItem(dialId, item)) it->userData = data;
}
DGUserData DGGetItemUserData(short dialId, short item)
{
    Item* it = FindItem(dialId, item);
    return it ? it->userData : 0;
}
// The emulator draws nothing, so redraw requests need no work.
void DGRedrawItem(short, short) {}
void DGInvalidateItem(short, short) {}
void DGEnableToolTips() { S().toolTips = true; }
void DGDisableToolTips() { S().toolTips = false; }

// ---- run-time items and tab pages --------------------------------------------------------------------

short DGAppendDialogItem(short dialId, short type, short subType, Int32 data, short left, short top, short width,
                         short height)
{
    Dialog* d = Find(dialId);
    if (!d) return 0;
    Item it;
    // New items go at the end, so the number is the new count: in a window with 12 items the new
    // one is 13, and existing numbers don't change.
    it.number = static_cast<short>(d->items.size() + 1);
    it.type = type;
    it.subType = subType;
    // The data argument is kept only for user controls. With DG_UC_POPUP the text and value
    // functions then treat the control as a popup.
    it.ucData = type == DG_ITM_USERCONTROL ? data : 0;
    it.l = left;
    it.t = top;
    it.r = static_cast<short>(left + width);
    it.b = static_cast<short>(top + height);
    if (type == DG_ITM_TABCONTROL) {
        it.tabClientW = width;
        it.tabClientH = height;
    }
    d->items.push_back(std::move(it));
    return static_cast<short>(d->items.size());
}

// Removes startItem and everything after it. Only the tail goes, so the remaining items keep their
// numbers; a start of 1 empties the window.
void DGRemoveDialogItems(short dialId, short startItem)
{
    Dialog* d = Find(dialId);
    if (!d || startItem < 1) return;
    short id = d->id;
    std::vector<short> pages;
    while (d->items.size() >= static_cast<std::size_t>(startItem)) {
        // The tab pages are noted before the item that lists them is freed.
        for (short p : d->items.back().pages) pages.push_back(p);
        d->items.pop_back();
    }
    // The focus must not stay on an item that no longer exists.
    if (d->focus >= startItem) d->focus = 0;
    // The pages are closed after the items are gone. Close sends DG_MSG_CLOSE to the parent's
    // callback, which may change or destroy the window, so d must not be used from here on.
    for (short p : pages) {
        Close(p, 0);
        // Normally finds nothing, because Close has already removed the page. It matters when
        // Close returned early for a page that was in the middle of closing.
        Destroy(p);
    }
    (void)id;
}

void DGTabControlSetClientSize(short dialId, short tabItem, short width, short height)
{
    Item* it = FindItem(dialId, tabItem);
    if (!it || it->type != DG_ITM_TABCONTROL) return;
    it->tabClientW = width;
    it->tabClientH = height;
}

void DGTabControlSetTabCount(short dialId, short tabItem, short count)
{
    Item* it = FindItem(dialId, tabItem);
    // The count creates no pages; it is the upper limit that DGCreateTabPage checks a tab index
    // against.
    if (it && it->type == DG_ITM_TABCONTROL && count >= 0) it->tabCount = count;
}

short DGCreateTabPage(short dialId, short tabItem, short tabIndex, GSResModule resModule, short resId)
{
    Dialog* parent = Find(dialId);
    Item* tc = FindItem(parent, tabItem);
    // A tab count below 1 is treated as 1, so the first page can be created before the count has
    // been set.
    if (!tc || tc->type != DG_ITM_TABCONTROL || tabIndex < 1 || tabIndex > std::max<short>(tc->tabCount, 1)) return 0;
    short parentId = parent->id;
    // No callback is given on purpose: Send passes a page's messages on to the callback of its
    // parent.
    Dialog* page = Create(resId, DG_KIND_TABPAGE, resModule, nullptr, 0);
    if (!page) return 0;
    page->parent = parentId;
    page->parentItem = tabItem;
    page->visible = true;
    short pageId = page->id;
    // The page is linked to its tab control before DG_MSG_INIT is sent. If the callback destroys
    // the parent, Destroy then finds the page in this list and removes it as well.
    FindItem(Find(parentId), tabItem)->pages.push_back(pageId);
    Send(pageId, DG_MSG_INIT, 0);
    // Returns 0 when the page did not survive its own initialisation.
    return Find(pageId) ? pageId : 0;
}

// Ends a page without sending DG_MSG_CLOSE.
void DGDestroyTabPage(short pageId)
{
    Dialog* d = Find(pageId);
    if (!d || d->kind != DG_KIND_TABPAGE) return;
    short id = d->id;
    // The id has to leave the tab control's list because Destroy doesn't do that. Ids are reused
    // after a wrap, so a leftover entry could later make the parent's destruction take an
    // unrelated window with it.
    if (Item* tc = FindItem(d->parent, d->parentItem))
        tc->pages.erase(std::remove(tc->pages.begin(), tc->pages.end(), id), tc->pages.end());
    Destroy(id);
}

void DGSetTabPageGrowType(short pageId, short growType)
{
    if (Dialog* d = Find(pageId)) d->growType = growType;
}

void DGSetTabPageFixPoint(short pageId, short fixPoint)
{
    if (Dialog* d = Find(pageId)) d->fixPoint = fixPoint;
}

// ---- pop-ups --------------------------------------------------------------------------------------------

static Item* PopUp(short dialId, short item)
{
    Item* it = FindItem(dialId, item);
    if (!it) return nullptr;
    // Every user control is accepted here, whatever its ucData, while the text and value functions
    // also require DG_UC_POPUP.
    if (it->type == DG_ITM_POPUPCONTROL || it->type == DG_ITM_USERCONTROL) return it;
    return nullptr;
}

// Turns a 1-based position or DG_POPUP_BOTTOM into an index. A null item gives false, so callers
// can pass the result of PopUp unchecked. The index is written only on success and must not be
// read otherwise.
static bool PopPos(Item* it, short pos, std::size_t* index)
{
    if (!it) return false;
    if (pos == DG_POPUP_BOTTOM) {
        // Without this check, an empty list would make the size minus one wrap round to a huge
        // index.
        if (it->popup.empty()) return false;
        *index = it->popup.size() - 1;
        return true;
    }
    if (pos < 1 || static_cast<std::size_t>(pos) > it->popup.size()) return false;
    *index = static_cast<std::size_t>(pos - 1);
    return true;
}

void DGPopUpInsertItem(short dialId, short item, short pos)
{
    Item* it = PopUp(dialId, item);
    if (!it) return;
    std::size_t at = it->popup.size();
    if (pos != DG_POPUP_BOTTOM) {
        // One past the last entry is allowed and appends: with 3 entries, positions 1 to 4 are
        // valid.
        if (pos < 1 || static_cast<std::size_t>(pos) > it->popup.size() + 1) return;
        at = static_cast<std::size_t>(pos - 1);
    }
    it->popup.insert(it->popup.begin() + static_cast<std::ptrdiff_t>(at), GS::UniString());
    // The user data must grow at the same index as the texts, or later entries would be paired
    // with the wrong data.
    it->popupData.insert(it->popupData.begin() + static_cast<std::ptrdiff_t>(at), 0);
    // With nothing selected, entry 1 becomes selected. Otherwise the selection moves along with
    // its entry: with entry 2 selected, inserting at position 2 makes it 3, while inserting at
    // position 3 leaves it at 2.
    if (it->popupSel == 0) it->popupSel = 1;
    else if (static_cast<std::size_t>(it->popupSel) > at) ++it->popupSel;
}

void DGPopUpDeleteItem(short dialId, short item, short pos)
{
    Item* it = PopUp(dialId, item);
    if (!it) return;
    if (pos == DG_POPUP_ALL) {
        it->popup.clear();
        it->popupData.clear();
        it->popupSel = 0;
        return;
    }
    std::size_t i;
    if (!PopPos(it, pos, &i)) return;
    it->popup.erase(it->popup.begin() + static_cast<std::ptrdiff_t>(i));
    it->popupData.erase(it->popupData.begin() + static_cast<std::ptrdiff_t>(i));
    // Keeps the selection on the same entry where possible: with entry 2 of 3 selected, deleting
    // entry 1 makes it 1. Deleting the selected entry selects the one that follows, or the new
    // last one if it was at the end. When the list becomes empty, the selection becomes 0.
    if (static_cast<std::size_t>(it->popupSel) > it->popup.size()) it->popupSel = static_cast<short>(it->popup.size());
    else if (static_cast<std::size_t>(it->popupSel) > i + 1) --it->popupSel;
}

void DGPopUpSetItemText(short dialId, short item, short pos, const GS::UniString& text)
{
    Item* it = PopUp(dialId, item);
    std::size_t i;
    if (PopPos(it, pos, &i)) it->popup[i] = text;
}

GS::UniString DGPopUpGetItemText(short dialId, short item, short pos)
{
    Item* it = PopUp(dialId, item);
    std::size_t i;
    return PopPos(it, pos, &i) ? it->popup[i] : GS::UniString();
}

void DGPopUpSetItemUserData(short dialId, short item, short pos, DGUserData data)
{
    Item* it = PopUp(dialId, item);
    std::size_t i;
    if (PopPos(it, pos, &i)) it->popupData[i] = data;
}

DGUserData DGPopUpGetItemUserData(short dialId, short item, short pos)
{
    Item* it = PopUp(dialId, item);
    std::size_t i;
    return PopPos(it, pos, &i) ? it->popupData[i] : 0;
}

void DGPopUpSelectItem(short dialId, short item, short pos)
{
    Item* it = PopUp(dialId, item);
    std::size_t i;
    // The index is turned back into the 1-based form that popupSel uses. An invalid position
    // leaves the old selection in place.
    if (PopPos(it, pos, &i)) it->popupSel = static_cast<short>(i + 1);
}

short DGPopUpGetSelected(short dialId, short item)
{
    Item* it = PopUp(dialId, item);
    return it ? it->popupSel : 0;
}

short DGPopUpGetItemCount(short dialId, short item)
{
    Item* it = PopUp(dialId, item);
    return it ? static_cast<short>(it->popup.size()) : 0;
}

void DGPopUpDisableDraw(short, short) {}
void DGPopUpEnableDraw(short, short) {}

// ---- lists ----------------------------------------------------------------------------------------------

static Row* ListRow(Item* it, short row)
{
    // Rows are numbered from 1 like items, and a null list is accepted so that lookups can be
    // chained.
    if (!it || row < 1 || static_cast<std::size_t>(row) > it->rows.size()) return nullptr;
    return &it->rows[static_cast<std::size_t>(row - 1)];
}

void DGListDisableDraw(short, short) {}
void DGListEnableDraw(short, short) {}

short DGListGetItemWidth(short dialId, short item)
{
    Item* it = FindListItem(dialId, item);
    // The width is that of the item's rectangle, with nothing taken off for borders or a scroll
    // bar.
    return it ? static_cast<short>(it->r - it->l) : 0;
}

void DGListSetItemHeight(short dialId, short item, short rowHeight)
{
    if (Item* it = FindListItem(dialId, item)) it->rowHeight = rowHeight;
}

short DGListGetItemHeight(short dialId, short item)
{
    Item* it = FindListItem(dialId, item);
    return it ? it->rowHeight : 0;
}

void DGListSetHeaderItemSize(short dialId, short item, short headerItem, short size)
{
    // Sizes are stored by header number and can be set in any order. A header that was never set
    // reads back as 0.
    if (Item* it = FindListItem(dialId, item)) it->headerSizes[headerItem] = size;
}

short DGListGetHeaderItemSize(short dialId, short item, short headerItem)
{
    Item* it = FindListItem(dialId, item);
    if (!it) return 0;
    auto f = it->headerSizes.find(headerItem);
    return f == it->headerSizes.end() ? 0 : f->second;
}

void DGListSetTabFieldCount(short dialId, short item, short count)
{
    Item* it = FindListItem(dialId, item);
    if (!it || count < 0) return;
    // Fields that remain keep their settings, added ones start with default values and surplus
    // ones are dropped.
    it->tabs.resize(static_cast<std::size_t>(count));
}

short DGListGetTabFieldCount(short dialId, short item)
{
    Item* it = FindListItem(dialId, item);
    return it ? static_cast<short>(it->tabs.size()) : 0;
}

void DGListSetTabFieldData(short dialId, short item, short tabIndex, short begPos, short endPos, short justFlag,
                           short truncFlag, bool hasSeparator, bool status)
{
    Item* it = FindListItem(dialId, item);
    // The field must already exist, so DGListSetTabFieldCount has to be called first; otherwise
    // the data is ignored.
    if (!it || tabIndex < 1 || static_cast<std::size_t>(tabIndex) > it->tabs.size()) return;
    it->tabs[static_cast<std::size_t>(tabIndex - 1)] = TabField{begPos, endPos, justFlag, truncFlag, hasSeparator, status};
}

void DGListGetTabFieldData(short dialId, short item, short tabIndex, short* begPos, short* endPos, short* justFlag,
                           short* truncFlag, bool* hasSeparator, bool* status)
{
    Item* it = FindListItem(dialId, item);
    // For an unknown field the outputs get the default values with status false, so the caller can
    // tell that nothing was found.
    TabField f;
    if (it && tabIndex >= 1 && static_cast<std::size_t>(tabIndex) <= it->tabs.size())
        f = it->tabs[static_cast<std::size_t>(tabIndex - 1)];
    else
        f.status = false;
    if (begPos) *begPos = f.beg;
    if (endPos) *endPos = f.end;
    if (justFlag) *justFlag = f.just;
    if (truncFlag) *truncFlag = f.trunc;
    if (hasSeparator) *hasSeparator = f.separator;
    if (status) *status = f.status;
}

void DGListInsertItem(short dialId, short item, short listItem)
{
    Item* it = FindListItem(dialId, item);
    if (!it) return;
    std::size_t at = it->rows.size();
    if (listItem != DG_LIST_BOTTOM) {
        // One past the last row is valid and appends, as in DGPopUpInsertItem.
        if (listItem < 1 || static_cast<std::size_t>(listItem) > it->rows.size() + 1) return;
        at = static_cast<std::size_t>(listItem - 1);
    }
    // No selection needs adjusting here, unlike in a popup: each row carries its own selected
    // flag, which moves with it.
    it->rows.insert(it->rows.begin() + static_cast<std::ptrdiff_t>(at), Row{});
}

void DGListDeleteItem(short dialId, short item, short listItem)
{
    Item* it = FindListItem(dialId, item);
    if (!it) return;
    if (listItem == DG_LIST_ALL) {
        it->rows.clear();
        return;
    }
    // DG_LIST_BOTTOM is replaced by the number of the last row. On an empty list it stays as it is
    // and ListRow refuses it.
    if (listItem == DG_LIST_BOTTOM && !it->rows.empty()) listItem = static_cast<short>(it->rows.size());
    if (ListRow(it, listItem)) it->rows.erase(it->rows.begin() + (listItem - 1));
}

short DGListGetItemCount(short dialId, short item)
{
    Item* it = FindListItem(dialId, item);
    return it ? static_cast<short>(it->rows.size()) : 0;
}

// Common row lookup for the functions below. It accepts DG_LIST_BOTTOM for the last row and
// returns null for a wrong item type or a missing row. Inserting or deleting rows can invalidate
// the pointer.
static Row* RowOf(short dialId, short item, short listItem)
{
    Item* it = FindListItem(dialId, item);
    if (it && listItem == DG_LIST_BOTTOM && !it->rows.empty()) listItem = static_cast<short>(it->rows.size());
    return ListRow(it, listItem);
}

void DGListSetItemText(short dialId, short item, short listItem, const GS::UniString& text)
{
    // The text of a row is the text of its first column, so both ways of access share one cell.
    DGListSetTabItemText(dialId, item, listItem, 1, text);
}

GS::UniString DGListGetItemText(short dialId, short item, short listItem)
{
    return DGListGetTabItemText(dialId, item, listItem, 1);
}

void DGListSetTabItemText(short dialId, short item, short listItem, short tabIndex, const GS::UniString& text)
{
    Row* r = RowOf(dialId, item, listItem);
    // Cells are created as needed and don't depend on the number of tab fields, so this limit is
    // what bounds the growth of a row.
    if (!r || tabIndex < 1 || tabIndex > 256) return;
    // Writing column 3 of a row with one cell creates column 2 as well, with empty text.
    if (r->cells.size() < static_cast<std::size_t>(tabIndex)) r->cells.resize(static_cast<std::size_t>(tabIndex));
    r->cells[static_cast<std::size_t>(tabIndex - 1)] = text;
}

GS::UniString DGListGetTabItemText(short dialId, short item, short listItem, short tabIndex)
{
    Row* r = RowOf(dialId, item, listItem);
    if (!r || tabIndex < 1 || static_cast<std::size_t>(tabIndex) > r->cells.size()) return GS::UniString();
    return r->cells[static_cast<std::size_t>(tabIndex - 1)];
}

void DGListSetTabItemIcon(short dialId, short item, short listItem, short tabIndex, short iconId,
                          GSResModule /*iconModule*/)
{
    Row* r = RowOf(dialId, item, listItem);
    if (!r || tabIndex < 1 || tabIndex > 256) return;
    // Icons have their own array, so a column may have an icon without a text or the other way
    // round.
    if (r->icons.size() < static_cast<std::size_t>(tabIndex)) r->icons.resize(static_cast<std::size_t>(tabIndex));
    r->icons[static_cast<std::size_t>(tabIndex - 1)] = iconId;
}

void DGListSetItemUserData(short dialId, short item, short listItem, DGUserData data)
{
    if (Row* r = RowOf(dialId, item, listItem)) r->data = data;
}

DGUserData DGListGetItemUserData(short dialId, short item, short listItem)
{
    Row* r = RowOf(dialId, item, listItem);
    return r ? r->data : 0;
}

void DGListSelectItem(short dialId, short item, short listItem)
{
    Item* it = FindListItem(dialId, item);
    Row* r = RowOf(dialId, item, listItem);
    // A row can be found only in a valid list, so it is not null after this check.
    if (!r) return;
    // In single selection the other rows are cleared first. List views and list boxes with another
    // subtype keep the rows already selected.
    if (it->type == DG_ITM_LISTBOX && it->subType == 0)  // single selection
        for (Row& o : it->rows) o.selected = false;
    r->selected = true;
}

void DGListDeselectItem(short dialId, short item, short listItem)
{
    Item* it = FindListItem(dialId, item);
    if (!it) return;
    // Both DG_LIST_ALL and 0 clear the whole selection.
    if (listItem == DG_LIST_ALL || listItem == 0) {
        for (Row& o : it->rows) o.selected = false;
        return;
    }
    if (Row* r = RowOf(dialId, item, listItem)) r->selected = false;
}

// Finds the first selected row at or after startItem, so a caller walks through a multiple
// selection by passing the last result plus 1 until 0 comes back. With rows 2 and 5 selected,
// starting at 3 gives 5. A start below 1 counts as 1.
short DGListGetSelected(short dialId, short item, short startItem)
{
    Item* it = FindListItem(dialId, item);
    if (!it) return 0;
    for (std::size_t i = static_cast<std::size_t>(std::max<short>(startItem, 1) - 1); i < it->rows.size(); ++i)
        if (it->rows[i].selected) return static_cast<short>(i + 1);
    return 0;
}

short DGListGetSelCount(short dialId, short item)
{
    Item* it = FindListItem(dialId, item);
    if (!it) return 0;
    return static_cast<short>(std::count_if(it->rows.begin(), it->rows.end(), [](const Row& r) { return r.selected; }));
}

short DGListGetSelItems(short dialId, short item, short* selItems, short maxCount)
{
    Item* it = FindListItem(dialId, item);
    if (!it) return 0;
    short n = 0;
    for (std::size_t i = 0; i < it->rows.size(); ++i) {
        if (!it->rows[i].selected) continue;
        // Only the first maxCount row numbers are stored, but counting goes on. The return value
        // is the full number of selected rows, so a caller can pass null first to learn how large
        // an array it needs.
        if (selItems && n < maxCount) selItems[n] = static_cast<short>(i + 1);
        ++n;
    }
    return n;
}

void DGListSetItemColor(short dialId, short item, short listItem, UInt16 red, UInt16 green, UInt16 blue)
{
    if (Row* r = RowOf(dialId, item, listItem)) {
        r->r = red;
        r->g = green;
        r->b = blue;
    }
}

void DGListRedraw(short, short) {}

short DGListGetClickedRow(short dialId, short item, short* x)
{
    Item* it = FindListItem(dialId, item);
    if (x) *x = it ? it->clickedX : 0;
    return it ? it->clickedRow : 0;
}

// ---- tree views ---------------------------------------------------------------------------------------

Int32 DGTreeViewInsertItem(short dialId, short item, Int32 parent, const GS::UniString& text, DGUserData data)
{
    // The tree is a flat list in which nodes name their parent by id. Siblings are therefore
    // ordered by insertion, and the parent id is stored without checking that it exists.
    Item* it = FindItem(dialId, item);
    if (!it || it->type != DG_ITM_TREEVIEW) return 0;
    TreeNode n;
    n.id = it->nextTreeId++;
    n.parent = parent;
    n.text = text;
    n.data = data;
    it->tree.push_back(n);
    return n.id;
}

Int32 DGTreeViewGetItem(short dialId, short item, Int32 tvItem, short which)
{
    Item* it = FindItem(dialId, item);
    if (!it || it->type != DG_ITM_TREEVIEW) return 0;
    // Both cases look for the first node under a given parent. DG_TVG_ROOT searches the top level
    // and ignores tvItem, while DG_TVG_CHILD uses tvItem as the parent.
    if (which == DG_TVG_CHILD || which == DG_TVG_ROOT) {
        Int32 parent = which == DG_TVG_ROOT ? DG_TVI_ROOT : tvItem;
        for (const TreeNode& n : it->tree)
            if (n.parent == parent) return n.id;
        return 0;
    }
    if (which == DG_TVG_NEXT) {
        // The next sibling is the next later node with the same parent. With node 1 at the top,
        // node 2 under it and node 3 at the top, the one after 1 is 3. A result of 0 means there
        // is none.
        auto self = std::find_if(it->tree.begin(), it->tree.end(), [&](const TreeNode& n) { return n.id == tvItem; });
        if (self == it->tree.end()) return 0;
        for (auto n = self + 1; n != it->tree.end(); ++n)
            if (n->parent == self->parent) return n->id;
    }
    return 0;
}

DGUserData DGTreeViewGetItemUserData(short dialId, short item, Int32 tvItem)
{
    Item* it = FindItem(dialId, item);
    if (!it) return 0;
    for (const TreeNode& n : it->tree)
        if (n.id == tvItem) return n.data;
    return 0;
}

// ---- number texts ------------------------------------------------------------------------------------------

GS::UniString DGLongToString(Int32 value, short /*format*/)
{
    return GS::UniString(std::to_string(value).c_str());
}

GS::UniString DGDoubleToString(double value, short format)
{
    char buf[64];
    // This format gives exactly three decimals. A value such as -0.0004 would print as "-0.000",
    // so the minus sign is removed.
    if (format == 6) {
        std::snprintf(buf, sizeof buf, "%.3f", value);
        if (std::string(buf) == "-0.000") std::snprintf(buf, sizeof buf, "0.000");
    } else {
        // Serves as the fallback when the loop finds no match: NaN never compares equal to itself,
        // so its text comes from here.
        std::snprintf(buf, sizeof buf, "%.17g", value);
        // shortest text that reads back the same
        for (int p = 1; p <= 17; ++p) {
            char t[64];
            std::snprintf(t, sizeof t, "%.*g", p, value);
            // Tries one more digit each time until the text reads back as the same double: 0.125
            // fails as "0.1" and "0.12" and stops at "0.125". Seventeen significant digits are
            // enough for any finite double.
            if (std::strtod(t, nullptr) == value) {
                std::snprintf(buf, sizeof buf, "%s", t);
                break;
            }
        }
    }
    return GS::UniString(buf);
}

// ---- mouse ------------------------------------------------------------------------------------------------

DGMousePosData DGGetMousePosition() { return S().mouse; }

void DGGetScreenArea(short* left, short* top, short* right, short* bottom)
{
    // The array holds left, top, right and bottom in that order, and each output pointer may be
    // null.
    const short* s = S().screen;
    if (left) *left = s[0];
    if (top) *top = s[1];
    if (right) *right = s[2];
    if (bottom) *bottom = s[3];
}
