#include "TabPages.hpp"

#include "CommandActions.hpp"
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

void SpotLevelTabPage::EnableControls() { CommandActions::SpotLevelEnable(ResourceId); }

void SpotLevelTabPage::Refresh()
{
    const bool shown = CommandActions::SpotLevelTextsShown();
    DGSetItemImage(ResourceId, 8, shown ? 32529 : 32528, ACAPI_GetOwnResModule());
    DGSetItemHelpIndex(ResourceId, 8, shown ? 2 : 1);
    EnableControls();
    IconUpdate();
}

void SpotLevelTabPage::IconUpdate() { CommandActions::SpotLevelIcons(ResourceId); }

short SpotLevelTabPage::ItemHandler(short, short item) { return CommandActions::SpotLevel(item, ResourceId, true); }

short FallLineTabPage::ItemHandler(short, short item) { return CommandActions::FallLine(item); }
FallLineTabPage::FallLineTabPage() : TabPageBase(ResourceId, true) {}
void FallLineTabPage::EnableControls() { SetItemsEnabled(ResourceId, 1, 2, true); }

short RidgeLineTabPage::ItemHandler(short, short item) { return CommandActions::RidgeLine(item); }
RidgeLineTabPage::RidgeLineTabPage() : TabPageBase(ResourceId, false) {}
void RidgeLineTabPage::EnableControls() { SetItemsEnabled(ResourceId, 1, 7, true); }

short TervaSurfaceTabPage::ItemHandler(short, short item) { return CommandActions::TervaSurface(item); }
TervaSurfaceTabPage::TervaSurfaceTabPage() : TabPageBase(ResourceId, true) {}
void TervaSurfaceTabPage::EnableControls() { SetItemsEnabled(ResourceId, 1, 10, true); }

short DependencyTabPage::ItemHandler(short, short item) { return CommandActions::Dependency(item); }
DependencyTabPage::DependencyTabPage() : TabPageBase(ResourceId, true) {}
void DependencyTabPage::EnableControls() { SetItemsEnabled(ResourceId, 1, 3, true); }

FileTabPage::FileTabPage() : TabPageBase(ResourceId, false) {}
void FileTabPage::EnableControls() { SetItemsEnabled(ResourceId, 1, 3, true); }

SettingsTabPage::SettingsTabPage() : TabPageBase(ResourceId, true) {}
void SettingsTabPage::EnableControls() { DGSetItemEnable(ResourceId, 1, true); }

short TeamworkTabPage::ItemHandler(short, short item) { return CommandActions::Teamwork(item); }
TeamworkTabPage::TeamworkTabPage() : TabPageBase(ResourceId, true) {}
void TeamworkTabPage::EnableControls() { SetItemsEnabled(ResourceId, 1, 4, true); }
