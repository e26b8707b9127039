#include "ui/PolyLineTabPage.hpp"

PolyLineTabPage::PolyLineTabPage(Int32 refCon) : TBUI::APIToolUIPanel(refCon) {}

PolyLineTabPage::~PolyLineTabPage() { DestroyPage(); }

bool PolyLineTabPage::CreatePage(const DG::TabControl& tabControl, TBUI::IAPIToolUIData* data, DG::TabPage** tabPage)
{
    DestroyPage();
    toolData = data;
    tabPage_ = new DG::TabPage(tabControl, 1, ACAPI_GetOwnResModule(), PageId);
    // A page the host could not create is no page: nothing is kept or handed back.
    if (!tabPage_->IsValid()) DestroyPage();
    if (tabPage != nullptr) *tabPage = tabPage_;
    return tabPage_ != nullptr;
}

void PolyLineTabPage::DestroyPage()
{
    toolData = nullptr;
    delete tabPage_;
    tabPage_ = nullptr;
}
