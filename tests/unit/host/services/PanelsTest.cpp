// A tool-settings panel of a directly linked add-on: the host opens the polyline settings with the
// add-on's page in its tab control, the user types a value, the panel writes the tool default's user
// data, and closing the settings destroys the page.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "HostApi.hpp"
#include "HostEmu.hpp"
#include "HostServices.hpp"
#include "HostUI.hpp"
#include "HostWorld.hpp"

namespace {

// One object is both the panel and the observer of its data, its page and its edit field.
// CreatePage attaches it to the three, so their events come back to the same instance that holds
// the page, and DestroyPage takes the page apart again.
class DistancePanel : public TBUI::APIToolUIPanel,
                      public TBUI::IAPIToolUIDataObserver,
                      public DG::PanelObserver,
                      public DG::RealEditObserver {
public:
    DistancePanel() : TBUI::APIToolUIPanel(32579) {}

    bool CreatePage(const DG::TabControl& tabControl, TBUI::IAPIToolUIData* data, DG::TabPage** tabPage) override
    {
        data_ = data;
        type_ = data->GetElemType();
        tabPage_ = new DG::TabPage(tabControl, 1, ACAPI_GetOwnResModule(), 32579);
        *tabPage = tabPage_;
        edit_ = std::make_unique<DG::LengthEdit>(*tabPage_, 2);
        edit_->Attach(*this);
        tabPage_->Attach(*this);
        data_->AttachObserver(this);
        return true;
    }
    void DestroyPage() override
    {
        if (data_) data_->DetachObserver(this);
        // The edit was constructed on the page, so it goes first; deleting the page before it
        // would leave the edit bound to a dead page.
        edit_.reset();
        delete tabPage_;
        tabPage_ = nullptr;
        data_ = nullptr;
        ++destroyed;
    }
    void PanelOpened(const DG::PanelOpenEvent&) override
    {
        ++opened;
        // Starting from 0.01 means a stored 0.05 can have come from nothing but the typed text.
        edit_->SetValue(0.01);
    }
    void RealEditChanged(const DG::RealEditChangeEvent&) override
    {
        double v = edit_->GetValue();
        API_ElementUserData ud{};
        ud.dataVersion = 2;
        ud.platformSign = API_PlatformSign_mm;
        ud.flags = 12;
        // The panel owns this handle: it holds the raw bytes of the double for the call to
        // SetUserData and is freed right after it.
        ud.dataHdl = BMAllocateHandle(sizeof v);
        std::memcpy(*ud.dataHdl, &v, sizeof v);
        data_->SetUserData(ud);
        BMKillHandle(&ud.dataHdl);
    }

    TBUI::IAPIToolUIData* data_ = nullptr;
    API_ElemTypeID type_ = 0;
    std::unique_ptr<DG::LengthEdit> edit_;
    int opened = 0;
    int destroyed = 0;
};

// The handlers are plain functions without an object argument, so they find the panel here. It
// lives from Init to Free.
DistancePanel* g_panel = nullptr;

// A foreign reference id or a missing panel is answered with NoError and leaves *page as the
// caller set it; a failed CreatePage turns into 1.
GSErrCode PanelCreate(Int32 refCon, const DG::TabControl* tc, TBUI::IAPIToolUIData* data, DG::TabPage** page)
{
    if (refCon != 32579 || g_panel == nullptr) return NoError;
    return g_panel->CreatePage(*tc, data, page) ? NoError : 1;
}

GSErrCode PanelDestroy(Int32 refCon, DG::TabPage*)
{
    if (refCon == 32579 && g_panel) g_panel->DestroyPage();
    return NoError;
}

API_AddonType Check(API_EnvirParams*) { return APIAddon_Preload; }
GSErrCode Register()
{
    for (API_ElemTypeID type : {API_PolyLineID, API_SplineID, API_HatchID})
        ACAPI_Register_SettingsPanel(32579, type, 0, -1, 32547, 32579, 0, true);
    return NoError;
}
GSErrCode Init()
{
    g_panel = new DistancePanel();
    return ACAPI_Install_PanelHandler(32579, PanelCreate, PanelDestroy);
}
GSErrCode Free()
{
    delete g_panel;
    g_panel = nullptr;
    return NoError;
}

TEST(ToolSettingsPanel, TypedValueReachesTheToolDefault)
{
    HostServices::UnloadAddOn();
    HostEmu::ResetProject();
    HostWorld::ResetProject();
    HostServices::EntryPoints ep{Check, Register, Init, Free, nullptr};
    std::string error;
    ASSERT_TRUE(HostServices::LoadAddOnEntryPoints(ep, "/tmp/PanelAddOn.so", &error)) << error;

    ASSERT_TRUE(HostServices::OpenToolSettings(API_PolyLineID));
    EXPECT_EQ(g_panel->type_, API_PolyLineID);
    EXPECT_EQ(g_panel->opened, 1);
    short page = HostUI::FindWindow(32579);
    ASSERT_NE(page, 0);

    HostUI::TypeText(page, 2, "0.05");
    API_ElementUserData ud{};
    ASSERT_EQ(HostWorld::GetToolDefaultUserData(API_PolyLineID, &ud), NoError);
    ASSERT_NE(ud.dataHdl, nullptr);
    double stored = 0;
    // The size is checked before the copy, so a handle of another length fails the test instead of
    // being read past its end.
    ASSERT_EQ(BMGetHandleSize(ud.dataHdl), static_cast<GSSize>(sizeof stored));
    std::memcpy(&stored, *ud.dataHdl, sizeof stored);
    EXPECT_DOUBLE_EQ(stored, 0.05);
    EXPECT_EQ(ud.flags, 12u);
    BMKillHandle(&ud.dataHdl);

    HostServices::CloseToolSettings();
    // Closing destroys the page, not the panel object, which is why its counter can still be read
    // here; Free clears the pointer at unload.
    EXPECT_EQ(g_panel->destroyed, 1);
    EXPECT_EQ(HostUI::FindWindow(32579), 0);
    EXPECT_FALSE(HostServices::IsToolSettingsOpen());
    HostServices::UnloadAddOn();
    EXPECT_EQ(g_panel, nullptr);
}

}  // namespace
