#include "TabPages.hpp"

#include "CommandPalettes.hpp"
#include "Tervalon.hpp"

TabPageBase::TabPageBase(short resId, bool enable) : CDialogBase(resId), enableOnInit(enable) {}

short TabPageBase::DialogHandler(short message, short /*dialId*/, short item, long long /*messageData*/)
{
    switch (message) {
        case DG_MSG_INIT:
            DGEnableToolTips();
            InitMessage();
            return 0;
        case DG_MSG_CLICK:
        case DG_MSG_CHANGE:
            return ItemHandler(message, item);
        default:
            return 0;
    }
}

void TabPageBase::InitMessage()
{
    if (enableOnInit) EnableControls();
}

short TabPageBase::ItemHandler(short /*message*/, short /*item*/) { return 0; }

// Pages address their items by their page resource id.
SpotLevelTabPage::SpotLevelTabPage() : TabPageBase(ResourceId, true) {}

void SpotLevelTabPage::EnableControls()
{
    SetItemsEnabled(ResourceId, 1, 6, true);
    DGSetItemEnable(ResourceId, 8, true);
    DGSetItemEnable(ResourceId, 10, true);
    DGEnableToolTips();
}

void SpotLevelTabPage::Refresh()
{
    EnableControls();
    IconUpdate();
}

void SpotLevelTabPage::IconUpdate()
{
    if (addOn != nullptr) DGSetItemValLong(ResourceId, 9, addOn->autoFallLineInfo ? 1 : 0);
}

FallLineTabPage::FallLineTabPage() : TabPageBase(ResourceId, true) {}
void FallLineTabPage::EnableControls() { SetItemsEnabled(ResourceId, 1, 2, true); }

RidgeLineTabPage::RidgeLineTabPage() : TabPageBase(ResourceId, false) {}
void RidgeLineTabPage::EnableControls() { SetItemsEnabled(ResourceId, 1, 7, true); }

TervaSurfaceTabPage::TervaSurfaceTabPage() : TabPageBase(ResourceId, true) {}
void TervaSurfaceTabPage::EnableControls() { SetItemsEnabled(ResourceId, 1, 10, true); }

DependencyTabPage::DependencyTabPage() : TabPageBase(ResourceId, true) {}
void DependencyTabPage::EnableControls() { SetItemsEnabled(ResourceId, 1, 3, true); }

FileTabPage::FileTabPage() : TabPageBase(ResourceId, false) {}
void FileTabPage::EnableControls() { SetItemsEnabled(ResourceId, 1, 3, true); }

SettingsTabPage::SettingsTabPage() : TabPageBase(ResourceId, true) {}
void SettingsTabPage::EnableControls() { DGSetItemEnable(ResourceId, 1, true); }

TeamworkTabPage::TeamworkTabPage() : TabPageBase(ResourceId, true) {}
void TeamworkTabPage::EnableControls() { SetItemsEnabled(ResourceId, 1, 4, true); }
