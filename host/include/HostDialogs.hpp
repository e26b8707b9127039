// The host's dialog manager: dialogs, dockable palettes, tab pages, items, pop-ups, lists, alerts,
// number texts, file dialogs and the item objects of system-dialog panels.
//
// One thread, synchronous. Calls on a closed or unknown dialog id are harmless: setters do nothing,
// getters answer 0 / empty. Messages are never sent to closed windows.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "HostApiBase.hpp"
#include "FTM/FileTypeManager.hpp"
#include "GSRoot.hpp"
#include "IO/Location.hpp"

using GSResModule = Int32;
using DGUserData = Int64;
using DGMessageData = Int64;

// The host's own resource module (built-in icons).
constexpr GSResModule DG_HOST_RESMODULE = -4;
constexpr short DG_ICON_TICKED = -3;
constexpr short DG_ICON_UNTICKED = -4;

// ---- messages ---------------------------------------------------------------------------------------
constexpr short DG_MSG_INIT = 1;          // during creation (also to each tab page created)
constexpr short DG_MSG_CLOSEREQUEST = 2;  // a modal dialog is asked to close; answer the closing item
constexpr short DG_MSG_CLOSE = 3;         // the window closes; item = the closing item
constexpr short DG_MSG_CLICK = 4;         // item clicked (DG_CLOSEBOX for the close box)
constexpr short DG_MSG_DOUBLECLICK = 5;
constexpr short DG_MSG_CHANGE = 6;        // the user changed an item's value (never from code)
constexpr short DG_MSG_FOCUS = 7;
constexpr short DG_MSG_GROW = 12;         // the host changed the window's client size
constexpr short DG_MSG_RESIZE = 13;       // first int16 of the message data: 1 for a user resize

constexpr short DG_CLOSEBOX = -1;
constexpr short DG_OK = 1;
constexpr short DG_CANCEL = 2;

// Reference dialog for DGShowModelessDialog: on top.
constexpr short DG_TOP_MODAL = -32768;
constexpr short DG_ALL_ITEMS = 0;

// Callback of every dialog: answers 0, or for a click a non-zero value that closes the window.
using DGDialCallBack = short (*)(short message, short dialId, short item, DGUserData userData,
                                 DGMessageData msgData);

// ---- item types (DGGetItemType) --------------------------------------------------------------------
enum DGItemType : short {
    DG_ITM_NONE = 0,
    DG_ITM_BUTTON = 1,
    DG_ITM_ICONBUTTON = 2,
    DG_ITM_CHECKBOX = 3,
    DG_ITM_RADIOBUTTON = 4,
    DG_ITM_POPUPCONTROL = 5,
    DG_ITM_TABCONTROL = 6,
    DG_ITM_EDITTEXT = 7,
    DG_ITM_POSINTEDIT = 8,
    DG_ITM_REALEDIT = 9,
    DG_ITM_LENGTHEDIT = 10,
    DG_ITM_ANGLEEDIT = 11,
    DG_ITM_STATICTEXT = 12,
    DG_ITM_LISTBOX = 13,
    DG_ITM_LISTVIEW = 14,
    DG_ITM_USERITEM = 15,
    DG_ITM_GROUPBOX = 16,
    DG_ITM_SEPARATOR = 17,
    DG_ITM_TREEVIEW = 18,
    DG_ITM_USERCONTROL = 19,
    DG_ITM_ICON = 20,
    DG_ITM_INTEDIT = 21
};

// User-control item data of a roll-down header (its value: 1 open, 0 closed).
constexpr Int32 DG_UC_ROLLDOWN = 260;
// User-control item data of a pop-up user control.
constexpr Int32 DG_UC_POPUP = 257;

// Dialog kinds (HostUI lists them).
enum DGDialogKind : short { DG_KIND_MODAL = 1, DG_KIND_MODELESS = 2, DG_KIND_PALETTE = 3, DG_KIND_TABPAGE = 4 };

// Client size kinds of DGGetDialogClientSize.
constexpr short DG_CURRENT_SIZE = 0;
constexpr short DG_RESOURCE_SIZE = 2;

// ---- dialogs ----------------------------------------------------------------------------------------
// Runs a modal dialog from resource `resId`; returns the item that closed it.
short DGModalDialog(GSResModule resModule, short resId, GSResModule iconModule, DGDialCallBack callback,
                    DGUserData userData);
// Ends a running modal dialog; it returns `result` (DG_CANCEL by default).
void DGAbortModalDialog(short dialId, short result = DG_CANCEL);
// A modeless dialog from a resource (hidden until shown); returns its live id, 0 on failure.
short DGModelessInit(GSResModule resModule, short resId, GSResModule iconModule, DGDialCallBack callback,
                     DGUserData userData, short refDialId = DG_TOP_MODAL);
void DGModelessClose(short dialId);
// A dockable palette; returns its live id (0 = failure). Live ids never equal a resource id.
short DGCreateDockablePalette(GSResModule resModule, short resId, GSResModule iconModule, DGDialCallBack callback,
                              DGUserData userData, const GS::Guid& guid);
void DGBeginProcessEvents(short dialId);
void DGShowModelessDialog(short dialId, short refDialId = DG_TOP_MODAL);
void DGHideModelessDialog(short dialId);
bool DGIsDialogOpen(short dialId);
bool DGIsModelessDialogVisible(short dialId);
bool DGIsPaletteDocked(const GS::Guid& guid);
void DGSetDialogTitle(short dialId, const GS::UniString& title);
GS::UniString DGGetDialogTitle(short dialId);

// Geometry of the client area.
void DGGetDialogClientPosition(short dialId, short* left, short* top);
void DGSetDialogClientPosition(short dialId, short left, short top);
void DGGetDialogClientSize(short dialId, short sizeKind, short* width, short* height);
void DGSetDialogClientSize(short dialId, short width, short height, short fixPoint = 1, bool keepOld = true);
void DGGetDialogClientMinSize(short dialId, short* width, short* height);
void DGSetDialogClientMinSize(short dialId, short width, short height);
void DGGrowDialog(short dialId, short dx, short dy);
void DGEnableGrowBox(short dialId);
void DGDisableGrowBox(short dialId);

// ---- items ------------------------------------------------------------------------------------------
short DGGetItemCount(short dialId);
short DGGetItemType(short dialId, short item);
void DGEnableItem(short dialId, short item);   // item 0: all items
void DGDisableItem(short dialId, short item);  // item 0: all items
void DGSetItemEnable(short dialId, short item, bool enable);
bool DGIsItemEnabled(short dialId, short item);
void DGShowItem(short dialId, short item);
void DGHideItem(short dialId, short item);
void DGSetItemVisible(short dialId, short item, bool visible);
bool DGIsItemVisible(short dialId, short item);
void DGSetItemText(short dialId, short item, const GS::UniString& text);
GS::UniString DGGetItemText(short dialId, short item);
void DGSetItemValLong(short dialId, short item, Int32 value);
Int32 DGGetItemValLong(short dialId, short item);
void DGSetItemValDouble(short dialId, short item, double value);
double DGGetItemValDouble(short dialId, short item);
// Radio groups: the radio buttons of one group share their resource group number.
void DGSetCheckedRadio(short dialId, short groupId, short item);
short DGGetCheckedRadio(short dialId, short groupId);
void DGSetFocus(short dialId, short item);
short DGGetFocus(short dialId);
void DGGetItemRect(short dialId, short item, short* left, short* top, short* right, short* bottom);
void DGMoveGrowItem(short dialId, short item, short hMove, short vMove, short hGrow, short vGrow);
void DGBeginMoveGrowItems(short dialId);
void DGEndMoveGrowItems(short dialId);
void DGSetItemFont(short dialId, short item, short font);
short DGGetItemFont(short dialId, short item);
void DGSetItemStyle(short dialId, short item, short style);
void DGSetItemImage(short dialId, short item, short iconId, GSResModule iconModule);
void DGSetItemHelpIndex(short dialId, short item, short helpIndex);
short DGGetItemHelpIndex(short dialId, short item);
void DGSetItemUserData(short dialId, short item, DGUserData data);
DGUserData DGGetItemUserData(short dialId, short item);
void DGRedrawItem(short dialId, short item);
void DGInvalidateItem(short dialId, short item);
void DGEnableToolTips();
void DGDisableToolTips();

// Run-time items.
// Appends an item; returns its number (0 on failure). `data` is the user-control kind for
// DG_ITM_USERCONTROL (DG_UC_ROLLDOWN ...), ignored otherwise.
short DGAppendDialogItem(short dialId, short type, short subType, Int32 data, short left, short top, short width,
                         short height);
// Removes every item numbered `startItem` and above (with its tab pages).
void DGRemoveDialogItems(short dialId, short startItem);
// Tab controls: the client size and the pages created in them.
void DGTabControlSetClientSize(short dialId, short tabItem, short width, short height);
void DGTabControlSetTabCount(short dialId, short tabItem, short count);
// Creates a tab page from resource `resId` in tab `tabIndex` (1-based) of a tab control. The page's
// messages go to the callback of the dialog that holds the tab control, with the page's id. The page
// is sent DG_MSG_INIT. Returns the page's live id (0 on failure). Item calls may also name the page by
// its resource id while it lives.
short DGCreateTabPage(short dialId, short tabItem, short tabIndex, GSResModule resModule, short resId);
void DGDestroyTabPage(short pageId);
void DGSetTabPageGrowType(short pageId, short growType);
void DGSetTabPageFixPoint(short pageId, short fixPoint);

// ---- pop-ups (also user-control pop-ups; positions 1-based) -----------------------------------------
constexpr short DG_POPUP_TOP = 1;
constexpr short DG_POPUP_BOTTOM = -2;
constexpr short DG_POPUP_ALL = -1;
void DGPopUpInsertItem(short dialId, short item, short pos);  // DG_POPUP_BOTTOM appends
void DGPopUpDeleteItem(short dialId, short item, short pos);  // DG_POPUP_ALL deletes all
void DGPopUpSetItemText(short dialId, short item, short pos, const GS::UniString& text);
GS::UniString DGPopUpGetItemText(short dialId, short item, short pos);
void DGPopUpSetItemUserData(short dialId, short item, short pos, DGUserData data);
DGUserData DGPopUpGetItemUserData(short dialId, short item, short pos);
void DGPopUpSelectItem(short dialId, short item, short pos);
short DGPopUpGetSelected(short dialId, short item);  // 0 = none
short DGPopUpGetItemCount(short dialId, short item);
void DGPopUpDisableDraw(short dialId, short item);
void DGPopUpEnableDraw(short dialId, short item);

// ---- lists (list boxes and list views; rows 1-based) ------------------------------------------------
constexpr short DG_LIST_BOTTOM = -2;
constexpr short DG_LIST_ALL = -1;
constexpr short DG_IS_LEFT = 0;
constexpr short DG_IS_CENTER = 1;
constexpr short DG_IS_RIGHT = 2;
constexpr short DG_IS_TRUNCEND = 0x1000;
void DGListDisableDraw(short dialId, short item);
void DGListEnableDraw(short dialId, short item);
short DGListGetItemWidth(short dialId, short item);
void DGListSetItemHeight(short dialId, short item, short rowHeight);
short DGListGetItemHeight(short dialId, short item);
void DGListSetHeaderItemSize(short dialId, short item, short headerItem, short size);
short DGListGetHeaderItemSize(short dialId, short item, short headerItem);
// The smallest size the user may give a header item (0 when never set).
void DGListSetHeaderItemMinSize(short dialId, short item, short headerItem, short size);
short DGListGetHeaderItemMinSize(short dialId, short item, short headerItem);
// A dialog item shown in a tab field of a list (it moves with the field); 0 detaches it.
void DGListSetTabFieldItem(short dialId, short item, short tabIndex, short dialogItem);
short DGListGetTabFieldItem(short dialId, short item, short tabIndex);  // 0 when none
void DGListSetTabFieldCount(short dialId, short item, short count);
short DGListGetTabFieldCount(short dialId, short item);
void DGListSetTabFieldData(short dialId, short item, short tabIndex, short begPos, short endPos, short justFlag,
                           short truncFlag, bool hasSeparator, bool status);
void DGListGetTabFieldData(short dialId, short item, short tabIndex, short* begPos, short* endPos, short* justFlag,
                           short* truncFlag, bool* hasSeparator, bool* status);
void DGListInsertItem(short dialId, short item, short listItem);  // DG_LIST_BOTTOM appends
void DGListDeleteItem(short dialId, short item, short listItem);  // DG_LIST_ALL deletes all
short DGListGetItemCount(short dialId, short item);
void DGListSetItemText(short dialId, short item, short listItem, const GS::UniString& text);
GS::UniString DGListGetItemText(short dialId, short item, short listItem);
void DGListSetTabItemText(short dialId, short item, short listItem, short tabIndex, const GS::UniString& text);
GS::UniString DGListGetTabItemText(short dialId, short item, short listItem, short tabIndex);
void DGListSetTabItemIcon(short dialId, short item, short listItem, short tabIndex, short iconId,
                          GSResModule iconModule);
void DGListSetItemUserData(short dialId, short item, short listItem, DGUserData data);
DGUserData DGListGetItemUserData(short dialId, short item, short listItem);
void DGListSelectItem(short dialId, short item, short listItem);
void DGListDeselectItem(short dialId, short item, short listItem);
// The first selected row at or after `startItem` (0 = from the start); 0 when none.
short DGListGetSelected(short dialId, short item, short startItem);
short DGListGetSelCount(short dialId, short item);
// Fills up to maxCount selected rows; returns how many rows are selected.
short DGListGetSelItems(short dialId, short item, short* selItems, short maxCount);
// Row colour, components 0..65535 (50000 ×3 grey, 0 ×3 black).
void DGListSetItemColor(short dialId, short item, short listItem, UInt16 red, UInt16 green, UInt16 blue);
void DGListRedraw(short dialId, short item);
// The row and x position of the last click in a list (set before its click message).
short DGListGetClickedRow(short dialId, short item, short* x);

// ---- tree views ---------------------------------------------------------------------------------------
constexpr short DG_TVG_ROOT = 0;
constexpr short DG_TVG_CHILD = 1;
constexpr short DG_TVG_NEXT = 2;
constexpr short DG_TVI_ROOT = 0;
// Inserts a node under `parent` at the end; returns its id.
Int32 DGTreeViewInsertItem(short dialId, short item, Int32 parent, const GS::UniString& text, DGUserData data);
// The first child (DG_TVG_CHILD) or next sibling (DG_TVG_NEXT) of a node; 0 when none.
Int32 DGTreeViewGetItem(short dialId, short item, Int32 tvItem, short which);
DGUserData DGTreeViewGetItemUserData(short dialId, short item, Int32 tvItem);

// ---- alerts -------------------------------------------------------------------------------------------
constexpr short DG_ERROR = -1;
constexpr short DG_WARNING = -2;
constexpr short DG_INFORMATION = -3;
// Shows an alert; returns the button pressed (1..3). With every button text empty the host still offers
// button 1.
short DGAlert(short alertType, const GS::UniString& title, const GS::UniString& largeText,
              const GS::UniString& smallText, const GS::UniString& button1 = GS::UniString(),
              const GS::UniString& button2 = GS::UniString(), const GS::UniString& button3 = GS::UniString());

// ---- number texts ("C" locale) --------------------------------------------------------------------------
// Formats 8 and 9: plain decimal.
GS::UniString DGLongToString(Int32 value, short format);
// Format 6: fixed with 3 decimals; other formats: shortest round-trip text.
GS::UniString DGDoubleToString(double value, short format);

// ---- mouse --------------------------------------------------------------------------------------------
struct DGMousePosData {
    short x = 0;
    short y = 0;
};
DGMousePosData DGGetMousePosition();
// The part of the screen that windows may cover (the desktop without the system's bars), in screen
// pixels; right and bottom lie just outside it.
void DGGetScreenArea(short* left, short* top, short* right, short* bottom);

// ---- save-file dialog -----------------------------------------------------------------------------------
struct DGTypePopupItem {
    GS::UniString text;
    GS::UniString extensions;  // e.g. "csv"
    UInt32 macType = 0;        // e.g. 'CSV '
};
// Asks for a file to save. Returns true with the chosen location, false when cancelled.
bool DGGetSaveFile(const GS::UniString& title, short popupCount, const DGTypePopupItem* popupItems,
                   const IO::Location* startFolder, IO::Location* result, short* selectedPopup = nullptr);

// ---- item objects and system dialogs --------------------------------------------------------------------
namespace DG {

class Icon {
public:
    Icon() = default;
    Icon(GSResModule module, short id) : module_(module), id_(id) {}
    GSResModule GetModule() const { return module_; }
    short GetResourceId() const { return id_; }
    bool IsEmpty() const { return id_ == 0 && module_ == 0; }

private:
    GSResModule module_ = 0;
    short id_ = 0;
};

class Panel;
class Item;

class ItemObserver {
public:
    virtual ~ItemObserver() = default;
};
class CompoundItemObserver : public virtual ItemObserver {
public:
    // Observes every item of a panel.
    void AttachToAllItems(Panel& panel);
    void DetachFromAllItems(Panel& panel);
};

struct ItemChangeEvent {
    Item* source = nullptr;
};
using PopUpChangeEvent = ItemChangeEvent;
using TextEditChangeEvent = ItemChangeEvent;
using RealEditChangeEvent = ItemChangeEvent;

class PopUpObserver : public virtual ItemObserver {
public:
    virtual void PopUpChanged(const PopUpChangeEvent&) {}
};
class TextEditBaseObserver : public virtual ItemObserver {
public:
    virtual void TextEditChanged(const TextEditChangeEvent&) {}
};
class RealEditObserver : public virtual ItemObserver {
public:
    virtual void RealEditChanged(const RealEditChangeEvent&) {}
};

struct PanelOpenEvent {};
struct PanelCloseRequestEvent {};
struct PanelCloseEvent {};

class PanelObserver {
public:
    virtual ~PanelObserver() = default;
    virtual void PanelOpened(const PanelOpenEvent&) {}
    virtual void PanelCloseRequested(const PanelCloseRequestEvent&, bool* accepted) { *accepted = true; }
    virtual void PanelClosed(const PanelCloseEvent&) {}
};

// A panel is a live dialog (a tab page or a system-dialog panel) whose items are objects.
class Panel {
public:
    virtual ~Panel();
    short GetId() const { return id_; }
    bool IsValid() const { return id_ != 0; }
    void Attach(PanelObserver& observer);
    void Detach(PanelObserver& observer);
    short GetItemCount() const;
    void SetClientSize(short width, short height);

    // Internal: the dialog manager delivers events here.
    void NotifyOpened();
    bool NotifyCloseRequested();
    void NotifyClosed();
    void NotifyItemChanged(short item);
    void RegisterItem(Item* item);
    void UnregisterItem(Item* item);
    std::vector<ItemObserver*> compoundObservers;

protected:
    Panel() = default;
    short id_ = 0;
    std::vector<PanelObserver*> observers_;
    std::vector<Item*> items_;
};

class Item {
public:
    Item(Panel& panel, short item);
    virtual ~Item();
    Panel& GetPanel() const { return *panel_; }
    short GetId() const { return item_; }
    void Enable() { DGEnableItem(panel_->GetId(), item_); }
    void Disable() { DGDisableItem(panel_->GetId(), item_); }
    void SetStatus(bool enable) { DGSetItemEnable(panel_->GetId(), item_, enable); }
    void Show() { DGShowItem(panel_->GetId(), item_); }
    void Hide() { DGHideItem(panel_->GetId(), item_); }
    void SetVisibility(bool v) { DGSetItemVisible(panel_->GetId(), item_, v); }
    bool IsVisible() const { return DGIsItemVisible(panel_->GetId(), item_); }
    bool IsEnabled() const { return DGIsItemEnabled(panel_->GetId(), item_); }
    void Attach(ItemObserver& observer);
    void Detach(ItemObserver& observer);

    // Internal: sends the change event to the item's and the panel's compound observers.
    virtual void FireChanged();

protected:
    friend class Panel;
    Panel* panel_;
    short item_;
    std::vector<ItemObserver*> observers_;
    std::vector<ItemObserver*> AllObservers() const;
};

class PopUp : public Item {
public:
    using Item::Item;
    short GetSelectedItem() const { return DGPopUpGetSelected(panel_->GetId(), item_); }
    void SelectItem(short pos) { DGPopUpSelectItem(panel_->GetId(), item_, pos); }
    short GetItemCount() const { return DGPopUpGetItemCount(panel_->GetId(), item_); }
    void AppendItem() { DGPopUpInsertItem(panel_->GetId(), item_, DG_POPUP_BOTTOM); }
    void SetItemText(short pos, const GS::UniString& t) { DGPopUpSetItemText(panel_->GetId(), item_, pos, t); }
    GS::UniString GetItemText(short pos) const { return DGPopUpGetItemText(panel_->GetId(), item_, pos); }
    void DeleteItem(short pos) { DGPopUpDeleteItem(panel_->GetId(), item_, pos); }
    void FireChanged() override;
};

class TextEdit : public Item {
public:
    using Item::Item;
    GS::UniString GetText() const { return DGGetItemText(panel_->GetId(), item_); }
    void SetText(const GS::UniString& t) { DGSetItemText(panel_->GetId(), item_, t); }
    void FireChanged() override;
};

class RealEdit : public Item {
public:
    using Item::Item;
    double GetValue() const { return DGGetItemValDouble(panel_->GetId(), item_); }
    void SetValue(double v) { DGSetItemValDouble(panel_->GetId(), item_, v); }
    void FireChanged() override;
};
class LengthEdit : public RealEdit {
public:
    using RealEdit::RealEdit;
};
class AngleEdit : public RealEdit {
public:
    using RealEdit::RealEdit;
};

// A tab page created from a resource inside a tab control item of a live dialog.
class TabControl {
public:
    TabControl(short dialId, short item) : dialId_(dialId), item_(item) {}
    short GetDialogId() const { return dialId_; }
    short GetItem() const { return item_; }

private:
    short dialId_;
    short item_;
};

class TabPage : public Panel {
public:
    TabPage(const TabControl& control, short tabIndex, GSResModule resModule, short resId);
    ~TabPage() override;
};

class SystemDialog;

// A panel of the add-on inside a system dialog (e.g. the open-file dialog).
class SystemDialogPanel : public Panel {
public:
    SystemDialogPanel(SystemDialog& dialog, GSResModule resModule, short resId);
    ~SystemDialogPanel() override;
    short GetResourceId() const { return resId_; }

private:
    SystemDialog* dialog_;
    short resId_;
};

class SystemDialog {
public:
    virtual ~SystemDialog();
    // Internal: panels attach themselves.
    void AddPanel(SystemDialogPanel* panel) { panels_.push_back(panel); }
    void RemovePanel(SystemDialogPanel* panel);
    const std::vector<SystemDialogPanel*>& GetPanels() const { return panels_; }

protected:
    std::vector<SystemDialogPanel*> panels_;
};

class FileDialog : public SystemDialog {
public:
    enum Type { OpenFile = 0, OpenMultiFile = 1, OpenFolder = 2, Save = 3 };
    explicit FileDialog(Type type);
    ~FileDialog() override;

    void SetTitle(const GS::UniString& title) { title_ = title; }
    const GS::UniString& GetTitle() const { return title_; }
    void EnablePreview(bool on = true) { preview_ = on; }
    // Filters are file types or groups; AddFilters adds every child of a group as a filter.
    void AddFilter(FTM::TypeID type) { filters_.push_back({false, type}); }
    void AddFilterGroup(FTM::GroupID group) { filters_.push_back({true, group}); }
    void AddFilters(FTM::GroupID group);
    GS::USize GetFilterCount() const { return static_cast<GS::USize>(filters_.size()); }
    // 1-based, as the dialog shows them.
    void SelectFilter(GS::UIndex index) { selectedFilter_ = index; }
    GS::UIndex GetSelectedFilter() const { return selectedFilter_; }
    // A text for each filter ("Comma separated values (*.csv)").
    GS::UniString GetFilterText(GS::UIndex index) const;
    void SetFolder(const IO::Location& folder) { folder_ = folder; }
    const IO::Location& GetFolder() const { return folder_; }
    void SetFileName(const GS::UniString& name) { fileName_ = name; }

    // Shows the dialog; true when the user chose a file.
    bool Invoke();
    const IO::Location& GetSelectedFile(GS::UIndex index = 0) const { (void)index; return selected_; }
    GS::USize GetSelectionCount() const { return selected_.IsEmpty() ? 0 : 1; }

    Type GetType() const { return type_; }
    bool HasPreview() const { return preview_; }

private:
    struct Filter {
        bool group;
        Int32 id;
    };
    Type type_;
    GS::UniString title_;
    GS::UniString fileName_;
    bool preview_ = false;
    std::vector<Filter> filters_;
    GS::UIndex selectedFilter_ = 1;
    IO::Location folder_;
    IO::Location selected_;
};

}  // namespace DG
