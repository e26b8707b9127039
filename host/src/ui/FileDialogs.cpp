// File dialogs answered from the queue of file answers, panels and item objects.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "HostEmu.hpp"
#include "IO/Folder.hpp"
#include "UIState.hpp"

using namespace HostUI::detail;

namespace HostUI {
namespace {

// State shared by the save and open dialogs. Answers leave the queue from the front, one for a
// dialog shown while the queue is not empty, and records gains an entry for accepted and cancelled
// dialogs alike.
struct FileState {
    std::vector<FileAnswer> queue;
    std::vector<FileDialogRecord> records;
};

// Built on the first call, so it does not depend on the order of static initialisation. ResetFiles
// assigns a fresh value over this object, so references to the vectors stay valid but their
// elements are gone.
FileState& F()
{
    static FileState s;
    return s;
}

// Takes the next answer for a dialog; nullopt = cancelled (with a misuse report when nothing is queued).
std::optional<FileAnswer> NextFileAnswer(const std::string& what, const std::string& title)
{
    auto& q = F().queue;
    if (q.empty()) {
        std::string msg = "the add-on shows " + what + " \"" + title + "\" but no file answer is queued";
        HostEmu::Violation(msg);
        HostEmu::Warning(msg + "; cancelled");
        return std::nullopt;
    }
    // Copied before the erase, because erasing the front element would leave a reference to it
    // invalid.
    FileAnswer a = q.front();
    q.erase(q.begin());
    // A wrong title is reported but the answer is still used up and applied, so the answers behind
    // it keep their turn.
    if (a.expectTitle && *a.expectTitle != title)
        FailedAnswerCheck("expected a file dialog titled \"" + *a.expectTitle + "\", got \"" + title + "\"");
    return a;
}

// The location an answer picks; none when it cancels or gives no absolute path (a misuse report).
std::optional<IO::Location> AnsweredLocation(const std::optional<FileAnswer>& a)
{
    // An empty path counts as a plain cancel and is not reported; the report below is for a path
    // that has text but gives no location.
    if (!a || a->cancel || a->path.empty()) return std::nullopt;
    IO::Location loc(GS::UniString::FromUtf8(a->path));
    if (loc.IsEmpty()) {
        HostEmu::Violation("file answer \"" + a->path + "\" is not an absolute path");
        return std::nullopt;
    }
    return loc;
}

// Works on the text of the path without touching the disk: "/a/b/c.txt" gives "/a/b", and a bare
// file name gives an empty string.
std::string FolderOf(const std::string& path)
{
    std::filesystem::path p(path);
    return p.parent_path().string();
}

}  // namespace

void QueueFileAnswer(const FileAnswer& answer) { F().queue.push_back(answer); }
std::size_t PendingFileAnswers() { return F().queue.size(); }

namespace detail {
std::vector<std::string> UnusedFileAnswers()
{
    std::vector<std::string> out;
    // The label wins when there is one; without it, a cancel reads "file cancel" and a path such
    // as /a/b.txt reads "file answer /a/b.txt". The queue is left as it is.
    for (const FileAnswer& a : F().queue)
        out.push_back(!a.label.empty() ? a.label : a.cancel ? std::string("file cancel") : "file answer " + a.path);
    return out;
}
}  // namespace detail
// Refers to the live list: the next dialog may reallocate it, so do not hold on to single records
// across a dialog.
const std::vector<FileDialogRecord>& FileDialogs() { return F().records; }

namespace detail {
void ResetFiles() { F() = FileState{}; }
}  // namespace detail

}  // namespace HostUI

// ---- save dialog -------------------------------------------------------------------------------------------

bool DGGetSaveFile(const GS::UniString& title, short popupCount, const DGTypePopupItem* popupItems,
                   const IO::Location* startFolder, IO::Location* result, short* selectedPopup)
{
    using namespace HostUI;
    FileDialogRecord rec;
    rec.kind = "save";
    rec.title = title.ToUtf8();
    // The null test sits in the loop condition, so a count without a list adds no filters. An
    // entry with text "Text" and extension "txt" becomes "Text (*.txt)".
    for (short i = 0; i < popupCount && popupItems; ++i)
        rec.filters.push_back(popupItems[i].text.ToUtf8() + " (*." + popupItems[i].extensions.ToUtf8() + ")");
    // Filter positions count from 1, and 0 stands for no filters. An answer has no say in this, so
    // a successful save hands position 1 back when there are filters.
    rec.selectedFilter = popupCount > 0 ? 1 : 0;
    if (startFolder) rec.startFolder = startFolder->ToStdPath();
    HostEmu::Log("save dialog \"" + rec.title + "\"");
    const std::optional<IO::Location> loc = AnsweredLocation(NextFileAnswer("a save dialog", rec.title));
    const bool ok = loc.has_value();
    // The out parameters are written on success alone; after a cancel the caller's location and
    // pop-up position keep their old values.
    if (ok) {
        if (result) *result = *loc;
        rec.result = loc->ToStdPath();
        if (selectedPopup) *selectedPopup = rec.selectedFilter;
    }
    F().records.push_back(rec);
    HostEmu::Log(ok ? "save dialog -> " + rec.result : std::string("save dialog cancelled"));
    return ok;
}

namespace DG {

// ---- panels and item objects -------------------------------------------------------------------------------

Panel::~Panel()
{
    // Item objects may outlive their panel. With the back pointer cleared, ~Item skips
    // UnregisterItem and AllObservers no longer reads the panel's list.
    for (Item* it : items_) it->panel_ = nullptr;
    if (id_ != 0) {
        // The dialog may have been given another panel since; its link is cut only if it still
        // leads to this object.
        if (Dialog* d = Find(id_); d && d->panel == this) d->panel = nullptr;
    }
}

void Panel::Attach(PanelObserver& observer)
{
    // An observer is kept once, so attaching it twice still gives one call per event and a single
    // Detach removes it.
    if (std::find(observers_.begin(), observers_.end(), &observer) == observers_.end()) observers_.push_back(&observer);
}

void Panel::Detach(PanelObserver& observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer), observers_.end());
}

short Panel::GetItemCount() const { return DGGetItemCount(id_); }
void Panel::SetClientSize(short width, short height) { DGSetDialogClientSize(id_, width, height); }

void Panel::NotifyOpened()
{
    // Callbacks may attach or detach observers, which would invalidate a loop over the live list.
    // Such changes count from the next event on, so an observer detached midway is still called in
    // this round and must stay alive until it ends.
    auto copy = observers_;
    for (PanelObserver* o : copy) o->PanelOpened(PanelOpenEvent{});
}

bool Panel::NotifyCloseRequested()
{
    // Every observer is asked even after one has refused, and one that leaves the flag alone
    // agrees. Replies of true, false, true give false.
    bool all = true;
    auto copy = observers_;
    for (PanelObserver* o : copy) {
        bool accepted = true;
        o->PanelCloseRequested(PanelCloseRequestEvent{}, &accepted);
        all = all && accepted;
    }
    return all;
}

void Panel::NotifyClosed()
{
    auto copy = observers_;
    for (PanelObserver* o : copy) o->PanelClosed(PanelCloseEvent{});
}

void Panel::NotifyItemChanged(short item)
{
    // Stops at the first object bound to this item number. Returning straight after the callback
    // also means the loop does not go on over a list the callback may have changed.
    for (Item* it : items_)
        if (it->GetId() == item) {
            it->FireChanged();
            return;
        }
}

void Panel::RegisterItem(Item* item) { items_.push_back(item); }
void Panel::UnregisterItem(Item* item) { items_.erase(std::remove(items_.begin(), items_.end(), item), items_.end()); }

void CompoundItemObserver::AttachToAllItems(Panel& panel)
{
    // Kept on the panel rather than on its items, so item objects created later are covered too;
    // AllObservers joins the two lists when a change fires.
    if (std::find(panel.compoundObservers.begin(), panel.compoundObservers.end(), this) == panel.compoundObservers.end())
        panel.compoundObservers.push_back(this);
}

void CompoundItemObserver::DetachFromAllItems(Panel& panel)
{
    panel.compoundObservers.erase(std::remove(panel.compoundObservers.begin(), panel.compoundObservers.end(), this),
                                  panel.compoundObservers.end());
}

Item::Item(Panel& panel, short item) : panel_(&panel), item_(item) { panel.RegisterItem(this); }

Item::~Item()
{
    // Null when the panel was destroyed first; there is then no list left to leave.
    if (panel_) panel_->UnregisterItem(this);
}

void Item::Attach(ItemObserver& observer)
{
    if (std::find(observers_.begin(), observers_.end(), &observer) == observers_.end()) observers_.push_back(&observer);
}

void Item::Detach(ItemObserver& observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), &observer), observers_.end());
}

std::vector<ItemObserver*> Item::AllObservers() const
{
    // Starts from a copy, so callbacks may attach and detach while the caller loops over the
    // result. The item's own observers come first, and one attached both to the item and to the
    // panel appears once.
    std::vector<ItemObserver*> all = observers_;
    if (panel_)
        for (ItemObserver* o : panel_->compoundObservers)
            if (std::find(all.begin(), all.end(), o) == all.end()) all.push_back(o);
    return all;
}

// An item class that does not override this drops the change silently.
void Item::FireChanged() {}

void PopUp::FireChanged()
{
    PopUpChangeEvent ev{this};
    // The list mixes observers of different kinds; the cast picks those that handle pop-ups and
    // passes over the rest.
    for (ItemObserver* o : AllObservers())
        if (auto* p = dynamic_cast<PopUpObserver*>(o)) p->PopUpChanged(ev);
}

void TextEdit::FireChanged()
{
    TextEditChangeEvent ev{this};
    for (ItemObserver* o : AllObservers())
        if (auto* p = dynamic_cast<TextEditBaseObserver*>(o)) p->TextEditChanged(ev);
}

void RealEdit::FireChanged()
{
    RealEditChangeEvent ev{this};
    for (ItemObserver* o : AllObservers())
        if (auto* p = dynamic_cast<RealEditObserver*>(o)) p->RealEditChanged(ev);
}

TabPage::TabPage(const TabControl& control, short tabIndex, GSResModule resModule, short resId)
{
    id_ = DGCreateTabPage(control.GetDialogId(), control.GetItem(), tabIndex, resModule, resId);
    if (Dialog* d = Find(id_)) d->panel = this;
}

TabPage::~TabPage()
{
    if (id_ != 0) {
        if (Dialog* d = Find(id_); d && d->panel == this) {
            // The link is cut before the page goes, so nothing that runs during the destroy call
            // can reach this half-destroyed object through it.
            d->panel = nullptr;
            DGDestroyTabPage(id_);
        }
    }
    // With the id at 0, the base destructor that runs next skips its own lookup.
    id_ = 0;
}

SystemDialogPanel::SystemDialogPanel(SystemDialog& dialog, GSResModule resModule, short resId)
    : dialog_(&dialog), resId_(resId)
{
    Dialog* d = Create(resId, DG_KIND_TABPAGE, resModule, nullptr, 0);
    if (d) {
        d->panel = this;
        // Hidden until FileDialog::Invoke shows it; user actions on a hidden page are refused.
        d->visible = false;
        id_ = d->id;
    }
    // Runs even when no page could be created, so Invoke has to test what Find returns for a
    // panel.
    dialog.AddPanel(this);
}

SystemDialogPanel::~SystemDialogPanel()
{
    // Taken off the dialog's list first, so that a later Invoke does not call a destroyed panel.
    if (dialog_) dialog_->RemovePanel(this);
    if (id_ != 0) {
        if (Dialog* d = Find(id_); d && d->panel == this) {
            d->panel = nullptr;
            Destroy(id_);
        }
    }
    id_ = 0;
}

SystemDialog::~SystemDialog() = default;

void SystemDialog::RemovePanel(SystemDialogPanel* panel)
{
    panels_.erase(std::remove(panels_.begin(), panels_.end(), panel), panels_.end());
}

// ---- open dialog ---------------------------------------------------------------------------------------

FileDialog::FileDialog(Type type) : type_(type) {}
FileDialog::~FileDialog() = default;

void FileDialog::AddFilters(FTM::GroupID group)
{
    // A direct child group becomes a single filter, followed by one filter for each type of the
    // group itself. This order sets the 1-based filter positions.
    for (FTM::GroupID g : FTM::FileTypeManager::GetGroupChildGroups(group)) AddFilterGroup(g);
    for (FTM::TypeID t : FTM::FileTypeManager::GetGroupTypes(group)) AddFilter(t);
}

GS::UniString FileDialog::GetFilterText(GS::UIndex index) const
{
    if (index < 1 || index > filters_.size()) return GS::UniString();
    const Filter& f = filters_[index - 1];
    std::vector<FTM::TypeID> types;
    GS::UniString name;
    if (f.group) {
        name = FTM::FileTypeManager::GetGroupName(f.id);
        types = FTM::FileTypeManager::GetGroupTypes(f.id);
    } else {
        types.push_back(f.id);
        if (const FTM::FileType* t = FTM::FileTypeManager::GetType(f.id)) name = t->description;
    }
    std::string ext;
    for (FTM::TypeID t : types) {
        const FTM::FileType* ft = FTM::FileTypeManager::GetType(t);
        // A type the manager does not know is left out, and one without an extension matches
        // everything: extensions "txt" and "" give "*.txt;*.*".
        if (!ft) continue;
        if (!ext.empty()) ext += ";";
        ext += "*." + (ft->extension.empty() ? std::string("*") : ft->extension);
    }
    return name + (" (" + ext + ")").c_str();
}

bool FileDialog::Invoke()
{
    using namespace HostUI;
    FileDialogRecord rec;
    rec.kind = type_ == Save ? "save" : "open";
    rec.title = title_.ToUtf8();
    for (GS::UIndex i = 1; i <= filters_.size(); ++i) rec.filters.push_back(GetFilterText(i).ToUtf8());
    rec.selectedFilter = static_cast<short>(selectedFilter_);
    rec.startFolder = folder_.ToStdPath();
    for (SystemDialogPanel* p : panels_) rec.panels.push_back(p->GetResourceId());
    HostEmu::Log("open dialog \"" + rec.title + "\"");
    // Cleared up front, so a cancelled run does not leave the selection of an earlier one behind.
    selected_ = IO::Location();

    // The panels open with the dialog.
    for (SystemDialogPanel* p : panels_) {
        // Shown and notified before the answer is taken, because its panelActions may act on the
        // panels, and a hidden page cannot be used.
        if (Dialog* d = Find(p->GetId())) d->visible = true;
        p->NotifyOpened();
    }
    auto a = NextFileAnswer("an open dialog", rec.title);
    // Runs before the answer's path is looked at, so a cancelling answer can still work the
    // panels.
    if (a && a->panelActions)
        for (SystemDialogPanel* p : panels_) a->panelActions(p->GetId());
    const std::optional<IO::Location> loc = AnsweredLocation(a);
    bool ok = loc.has_value();
    if (ok) {
        // Panels may refuse to close the dialog.
        for (SystemDialogPanel* p : panels_)
            if (!p->NotifyCloseRequested()) ok = false;
        // One refusal turns the whole dialog into a cancel: the answer is used up, and folder_ and
        // selected_ are not updated.
        if (ok) {
            selected_ = *loc;
            // A folder named by the answer wins over the one cut from the path. It stays in
            // folder_, so the next Invoke starts from it.
            std::string folder = a->folder.empty() ? FolderOf(loc->ToStdPath()) : a->folder;
            folder_ = IO::Location(GS::UniString::FromUtf8(folder));
            rec.result = loc->ToStdPath();
        }
    }
    // Runs after a cancel as well. Observers hear of the closing while the page is still visible,
    // since hiding comes second.
    for (SystemDialogPanel* p : panels_) {
        p->NotifyClosed();
        if (Dialog* d = Find(p->GetId())) d->visible = false;
    }
    F().records.push_back(rec);
    HostEmu::Log(ok ? "open dialog -> " + rec.result : std::string("open dialog cancelled"));
    return ok;
}

}  // namespace DG
