// Internal state of the emulated dialog manager.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HostDialogs.hpp"
#include "HostUI.hpp"

namespace HostUI::detail {

struct Row {
    std::vector<GS::UniString> cells;  // cell 0 = the row text (tab 1)
    std::vector<short> icons;
    bool selected = false;
    UInt16 r = 0, g = 0, b = 0;
    DGUserData data = 0;
};

struct TabField {
    short beg = 0, end = 0, just = 0, trunc = 0;
    bool separator = false, status = true;
};

struct TreeNode {
    Int32 id = 0;
    Int32 parent = 0;
    GS::UniString text;
    DGUserData data = 0;
};

struct Item {
    short number = 0;
    short type = DG_ITM_NONE;
    short subType = 0;
    Int32 ucData = 0;
    short l = 0, t = 0, r = 0, b = 0;
    GS::UniString text;
    Int32 value = 0;
    double real = 0.0;
    bool enabled = true;
    bool visible = true;
    short group = 0;
    short font = 0;
    short style = 0;
    short iconId = 0;
    GSResModule iconModule = 0;
    short helpIndex = 0;
    std::vector<std::string> help;  // help texts by help index, from 1 (the resource's)
    DGUserData userData = 0;
    // pop-ups
    std::vector<GS::UniString> popup;
    std::vector<DGUserData> popupData;
    short popupSel = 0;
    // lists
    std::vector<Row> rows;
    std::vector<TabField> tabs;
    short rowHeight = 16;
    std::map<short, short> headerSizes;
    std::map<short, short> headerMinSizes;  // header item -> minimum size
    std::map<short, short> tabFieldItems;   // tab field (1-based) -> dialog item shown in it
    short clickedRow = 0, clickedX = 0;
    // tree views
    std::vector<TreeNode> tree;
    Int32 nextTreeId = 1;
    // tab controls
    short tabCount = 1;
    short tabClientW = 0, tabClientH = 0;
    std::vector<short> pages;
    bool layerControl = false;
};

struct Dialog {
    short id = 0;
    short resId = 0;
    short kind = 0;
    GSResModule module = 0;
    DGDialCallBack callback = nullptr;
    DGUserData userData = 0;
    GS::Guid guid;
    GS::UniString title;
    short left = 0, top = 0, width = 0, height = 0;
    short resW = 0, resH = 0;
    short minW = 0, minH = 0;
    bool growBox = true;
    bool visible = false;
    bool docked = false;
    bool processing = false;
    std::vector<Item> items;
    short focus = 0;
    short parent = 0;      // tab pages: the dialog holding the tab control
    short parentItem = 0;  // tab pages: the tab control item
    short growType = 0, fixPoint = 0;
    int moveBatch = 0;
    bool closing = false;
    bool modalDone = false;
    short modalResult = 0;
    DG::Panel* panel = nullptr;  // item-object panels (tab pages made by DG::TabPage, system panels)
};

struct State {
    std::map<short, std::unique_ptr<Dialog>> dialogs;
    std::vector<short> order;  // creation order of live ids
    short nextId = 101;
    bool toolTips = true;
    DGMousePosData mouse{400, 300};
    short screen[4] = {0, 0, 1920, 1080};  // left, top, right, bottom
    int modalDepth = 0;
    ModalHandler modalHandler;
};

State& S();
// A live dialog by live id, or by the resource id of a live tab page / window; nullptr when none.
Dialog* Find(short idOrResId);
Item* FindItem(Dialog* d, short item);
Item* FindItem(short dialId, short item);
// A list box or list view item; nullptr for any other item.
Item* FindListItem(short dialId, short item);
// Creates a dialog from its resource. nullptr when the resource is unknown.
Dialog* Create(short resId, short kind, GSResModule module, DGDialCallBack cb, DGUserData ud);
// Sends a message to the dialog's callback (tab pages: the holding dialog's callback with the page's
// id). Returns the answer (0 without a callback or for a closed dialog).
short Send(short dialId, short message, short item, DGMessageData data = 0);
// Closes a live window: close message (item = closing item), then its tab pages, then it goes.
void Close(short dialId, short closingItem);
void Destroy(short dialId);
// Delivers a user change of an item: the change message, or the item objects' observers.
void DeliverChange(short dialId, short item);
// Whether an item is an edit field of numbers (real, length, angle, integer).
bool IsNumberField(short type);
// Sets the text of an edit field as the field reads it ("C" locale: a number field keeps the number,
// an integer field an integer in its range, from 0 for a positive-integer field). "" when done; the
// reason when the text does not fit the field, which then stays as it was.
std::string SetFieldText(Item& item, const std::string& text);
// Throws std::runtime_error with a message naming the window and item.
[[noreturn]] void Fail(const std::string& what);

std::string Utf8(const GS::UniString& s);
GS::UniString Uni(const std::string& s);

// Resources
const DialogResource* Resource(short resId);

// A check of a queued answer (an alert's type or text, a file dialog's title) failed: kept for
// TakeFailedAnswerChecks, and a misuse (it throws in strict mode).
void FailedAnswerCheck(const std::string& what);

// Palette manager internals
void ForgetPalettes();
// Labels of the inputs and file answers still queued.
std::vector<std::string> UnusedInputs();
std::vector<std::string> UnusedFileAnswers();
// Alerts / inputs / files reset
void ResetAlerts();
void ResetInputs();
void ResetFiles();
void ResetRecords();
void RegisterBuiltinInterfaceCalls();

}  // namespace HostUI::detail
