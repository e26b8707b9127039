// Tool-settings panels: the host's settings dialog of a tool with the add-on's pages inside.
#include <algorithm>

#include "HostUI.hpp"
#include "HostWorld.hpp"
#include "Services.hpp"

using namespace Services;

namespace {

// The host's own settings dialog: a modeless window holding one tab control (item 1).
constexpr short kToolSettingsResId = 30100;

// Gives the add-on's pages access to the default user data of one tool. It keeps no copy of its
// own: reads and writes go straight to HostWorld.
class ToolData : public TBUI::IAPIToolUIData {
public:
    explicit ToolData(API_ElemTypeID type) : type_(type) {}
    API_ElemTypeID GetElemType() const override { return type_; }
    bool GetUserData(API_ElementUserData* userData) const override
    {
        // False covers three cases: no output struct, a failed lookup, and a tool whose defaults
        // carry no data handle.
        if (userData == nullptr) return false;
        *userData = API_ElementUserData();
        if (HostWorld::GetToolDefaultUserData(type_, userData) != NoError) return false;
        return userData->dataHdl != nullptr;
    }
    bool SetUserData(const API_ElementUserData& userData) override
    {
        if (HostWorld::SetToolDefaultUserData(type_, &userData) != NoError) return false;
        TBUI::APIElemDefaultFieldMask mask;
        // Iterates over a copy because an observer may attach or detach from inside its
        // notification, which would invalidate iterators into observers_.
        std::vector<TBUI::IAPIToolUIDataObserver*> copy = observers_;
        for (auto* o : copy) o->APIElementChanged(mask);
        return true;
    }
    void AttachObserver(TBUI::IAPIToolUIDataObserver* observer) override
    {
        // Null and repeated observers are ignored, so ObserverCount counts distinct observers and
        // one detach is enough to undo several attaches.
        if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
            observers_.push_back(observer);
    }
    void DetachObserver(TBUI::IAPIToolUIDataObserver* observer) override
    {
        observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
    }
    std::size_t ObserverCount() const { return observers_.size(); }

private:
    API_ElemTypeID type_;
    std::vector<TBUI::IAPIToolUIDataObserver*> observers_;
};

// Pairs a page with the refCon that finds its handler again, since the add-on's own destroy
// callback has to take the page back.
struct OpenPanel {
    Int32 refCon = 0;
    DG::TabPage* page = nullptr;
};

// State of the single settings dialog; dialId 0 means closed. Pages receive raw pointers to data
// and tabControl, so both must outlive them.
struct PanelState {
    short dialId = 0;
    std::unique_ptr<ToolData> data;
    std::unique_ptr<DG::TabControl> tabControl;
    std::vector<OpenPanel> panels;
};

PanelState& P()
{
    static PanelState s;
    return s;
}

short HostDialogCallback(short, short, short, DGUserData, DGMessageData) { return 0; }

void EnsureResource()
{
    // The resource stays registered after the dialog closes, so later openings reuse it.
    if (HostUI::FindDialogResource(kToolSettingsResId)) return;
    HostUI::DialogResource r;
    r.id = kToolSettingsResId;
    r.kind = "modeless";
    r.title = "Tool Settings";
    r.width = 500;
    r.height = 400;
    HostUI::ItemResource tab;
    // Must match the item number passed to DG::TabControl in OpenToolSettings.
    tab.number = 1;
    tab.type = DG_ITM_TABCONTROL;
    // Leaves a margin of 10 on each side: 500 - 10 = 490 and 400 - 10 = 390.
    tab.left = 10;
    tab.top = 10;
    tab.right = 490;
    tab.bottom = 390;
    r.items.push_back(tab);
    HostUI::RegisterDialogResource(r);
}

}  // namespace

namespace HostServices {

bool OpenToolSettings(Int32 elemType)
{
    // There is room for one dialog only, so an open one is torn down before its state is
    // overwritten.
    CloseToolSettings();
    const AddOn& a = TheAddOn();
    std::vector<PanelRegistration> regs;
    for (const auto& r : a.panels)
        if (r.elemType == elemType && a.panelHandlers.count(r.refCon)) regs.push_back(r);
    EnsureResource();
    PanelState& s = P();
    s.dialId = DGModelessInit(DG_HOST_RESMODULE, kToolSettingsResId, DG_HOST_RESMODULE, HostDialogCallback, 0);
    if (s.dialId == 0) {
        HostEmu::Log("tool settings dialog could not be opened");
        return false;
    }
    DGShowModelessDialog(s.dialId);
    s.data = std::make_unique<ToolData>(elemType);
    s.tabControl = std::make_unique<DG::TabControl>(s.dialId, 1);
    for (const auto& r : regs) {
        auto it = a.panelHandlers.find(r.refCon);
        DG::TabPage* page = nullptr;
        GSErrCode err;
        {
            // Queued work waits while the call depth is above 0, so none of it runs in the middle
            // of the add-on's create.
            CallScope scope;
            err = it->second.create(r.refCon, s.tabControl.get(), s.data.get(), &page);
        }
        if (HostEmu::IsCallLogging()) Trace("panel create " + std::to_string(r.refCon) + " " + std::to_string(elemType) + " -> " + std::to_string(err));
        // One failing panel does not stop the others; it is not recorded, so closing skips it.
        if (err != NoError || page == nullptr) continue;
        s.panels.push_back({r.refCon, page});
        CallScope scope;
        page->NotifyOpened();
    }
    DrainEventLoop();
    // False can also mean an open dialog without pages, which still needs CloseToolSettings.
    return !s.panels.empty();
}

void CloseToolSettings()
{
    PanelState& s = P();
    if (s.dialId == 0) return;
    const AddOn& a = TheAddOn();
    for (const auto& p : s.panels) {
        auto it = a.panelHandlers.find(p.refCon);
        if (it == a.panelHandlers.end()) continue;
        {
            CallScope scope;
            // The page hears of the closing first, while it still exists.
            p.page->NotifyClosed();
            it->second.destroy(p.refCon, p.page);
        }
        if (HostEmu::IsCallLogging()) Trace("panel destroy " + std::to_string(p.refCon));
    }
    s.panels.clear();
    // Checked after every destroy call, when pages should have detached, and before data is freed,
    // which would leave an observer with a dangling pointer.
    if (s.data && s.data->ObserverCount() != 0) HostEmu::Violation("tool settings closed: a panel is still observing the tool data");
    DGModelessClose(s.dialId);
    s.dialId = 0;
    s.tabControl.reset();
    s.data.reset();
}

bool IsToolSettingsOpen() { return P().dialId != 0; }

short ToolSettingsDialogId() { return P().dialId; }

}  // namespace HostServices
