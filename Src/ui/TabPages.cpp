#include "ui/TabPages.hpp"

#include "core/Tervalon.hpp"

TabPageBase::TabPageBase(short resId, bool enable, const CommandActions::ButtonGroup& group)
    : CDialogBase(resId), enableOnInit(enable), buttons(group)
{
}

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
    else CommandActions::DisableUnbuilt(GetResourceDialogID(), buttons);
}

// Pages address their items by their page resource id.
void TabPageBase::EnableControls()
{
    CommandActions::EnableButtons(GetResourceDialogID(), buttons, true);
}

short TabPageBase::ItemHandler(short /*message*/, short item)
{
    return buttons.action != nullptr ? buttons.action(item) : 0;
}

SpotLevelTabPage::SpotLevelTabPage() : TabPageBase(ResourceId, true, CommandActions::SpotLevelButtons) {}

void SpotLevelTabPage::EnableControls() { CommandActions::SpotLevelEnable(ResourceId); }

void SpotLevelTabPage::Refresh() { CommandActions::SpotLevelRefresh(ResourceId); }

void SpotLevelTabPage::IconUpdate() { CommandActions::SpotLevelIcons(ResourceId); }

short SpotLevelTabPage::ItemHandler(short, short item) { return CommandActions::SpotLevel(item, ResourceId, true); }

FallLineTabPage::FallLineTabPage() : TabPageBase(ResourceId, true, CommandActions::FallLineButtons) {}

RidgeLineTabPage::RidgeLineTabPage() : TabPageBase(ResourceId, false, CommandActions::RidgeLineButtons) {}

TervaSurfaceTabPage::TervaSurfaceTabPage() : TabPageBase(ResourceId, true, CommandActions::TervaSurfaceButtons) {}

DependencyTabPage::DependencyTabPage() : TabPageBase(ResourceId, true, CommandActions::DependencyButtons) {}

FileTabPage::FileTabPage() : TabPageBase(ResourceId, false, CommandActions::FileButtons) {}

SettingsTabPage::SettingsTabPage() : TabPageBase(ResourceId, true, CommandActions::SettingsButtons) {}

TeamworkTabPage::TeamworkTabPage() : TabPageBase(ResourceId, true, CommandActions::TeamworkButtons) {}
