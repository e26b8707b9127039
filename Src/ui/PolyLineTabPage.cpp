/*
 * Carries an arc segmentation distance and, for fills, an angle limit between a tool's default
 * user data and the fields of a settings page. CreatePage loads the record into `data` and builds
 * the controls; opening the panel shows that copy, and a field edit runs StoreData, which reads
 * the record again, changes the shown values and writes it back. The angle is held in radians and
 * shown in degrees. DestroyPage undoes CreatePage and runs on failure, before a rebuild and at
 * destruction.
 */
#include "ui/PolyLineTabPage.hpp"

#include <cmath>

namespace {

constexpr double DegreesToRadians = 0.017453292519943295;
constexpr double RadiansToDegrees = 57.29577951308232;

}  // namespace

PolyLineTabPage::PolyLineTabPage(Int32 refCon) : TBUI::APIToolUIPanel(refCon) {}

PolyLineTabPage::~PolyLineTabPage() { DestroyPage(); }

bool PolyLineTabPage::ReadToolRecord(PolyLineData& record) const
{
    if (toolData == nullptr) return false;
    API_ElementUserData block{};
    if (!toolData->GetUserData(&block)) return false;
    const bool read = record.LoadFromUserData(&block);
    // The handle that came with the block is released here whether or not the record loaded, and
    // only after LoadFromUserData has read it.
    if (block.dataHdl != nullptr) BMKillHandle(&block.dataHdl);
    return read;
}

bool PolyLineTabPage::CreatePage(const DG::TabControl& tabControl, TBUI::IAPIToolUIData* tool, DG::TabPage** tabPage)
{
    // An earlier page goes first, while toolData still names the tool data it observes; after the
    // assignment below, the detach would reach the wrong one.
    DestroyPage();
    data.Reset();
    toolData = tool;
    ReadToolRecord(data);

    tabPage_ = new DG::TabPage(tabControl, 1, ACAPI_GetOwnResModule(), PageId);
    // A page the host could not create is no page: nothing is kept or handed back.
    if (!tabPage_->IsValid()) {
        DestroyPage();
        if (tabPage != nullptr) *tabPage = nullptr;
        return false;
    }
    if (tabPage != nullptr) *tabPage = tabPage_;

    toolType = toolData != nullptr ? toolData->GetElemType() : API_ZombieElemID;
    isFill = toolType == API_HatchID;
    lengthEdit = new DG::LengthEdit(*tabPage_, DistanceItem);
    if (isFill) {
        angleEdit = new DG::AngleEdit(*tabPage_, AngleItem);
    } else {
        DGHideItem(tabPage_->GetId(), AngleItem);
        DGHideItem(tabPage_->GetId(), AngleLabelItem);
    }
    pageId = tabPage_->GetId();
    tabPage_->Attach(static_cast<DG::PanelObserver&>(*this));
    AttachToAllItems(*tabPage_);
    if (toolData != nullptr) toolData->AttachObserver(this);
    return true;
}

void PolyLineTabPage::DestroyPage()
{
    if (toolData != nullptr) toolData->DetachObserver(this);
    toolData = nullptr;
    if (tabPage_ != nullptr) {
        DetachFromAllItems(*tabPage_);
        tabPage_->Detach(static_cast<DG::PanelObserver&>(*this));
    }
    // The edit controls are built on tabPage_, so they go before it. Clearing each pointer lets a
    // repeated call, such as the destructor's, pass without effect.
    delete lengthEdit;
    lengthEdit = nullptr;
    delete angleEdit;
    angleEdit = nullptr;
    delete tabPage_;
    tabPage_ = nullptr;
    pageId = 0;
}

void PolyLineTabPage::RealEditChanged(const DG::RealEditChangeEvent& /*event*/) { StoreData(); }

void PolyLineTabPage::PanelOpened(const DG::PanelOpenEvent& /*event*/) { RefreshTabPage(); }

void PolyLineTabPage::StoreData()
{
    if (toolData == nullptr || lengthEdit == nullptr) return;
    // The stored record first: what this page does not show keeps its value.
    ReadToolRecord(data);
    const double distance = lengthEdit->GetValue();
    const bool usable = std::isfinite(distance) && distance >= MinimumDistance;
    // A stored distance that is no length (an older record's negative "no chords") stays as it is while
    // the angle changes; a new one is refused.
    if (!usable && distance != data.arcSegmentationDistance) {
        lengthEdit->SetValue(data.arcSegmentationDistance);
        return;
    }
    // With -1 both stored and shown, this is skipped and -1 is written back beside the new angle.
    if (usable) data.arcSegmentationDistance = distance;
    // 45 degrees in the field is stored as about 0.785.
    if (isFill && angleEdit != nullptr) data.angleLimit = angleEdit->GetValue() * DegreesToRadians;
    API_ElementUserData block{};
    if (!data.SaveToUserData(&block)) return;
    toolData->SetUserData(block);
    BMKillHandle(&block.dataHdl);
}

void PolyLineTabPage::RefreshTabPage()
{
    if (lengthEdit != nullptr) lengthEdit->SetValue(data.arcSegmentationDistance);
    if (isFill && angleEdit != nullptr) angleEdit->SetValue(data.angleLimit * RadiansToDegrees);
}
