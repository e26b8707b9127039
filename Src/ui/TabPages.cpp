/*
 * Routes the host's messages for the palette pages to the add-on's commands. TabPageBase does the
 * shared work: it holds the button group of its resource, enables the group on initialisation if
 * asked to, and hands clicks and changes to CommandActions. The derived pages supply a resource id
 * and the enabling flag; the spot level page also replaces the enabling.
 */
#include "ui/TabPages.hpp"

#include "core/Tervalon.hpp"

TabPageBase::TabPageBase(short resId, bool enable)
    : CDialogBase(resId), enableOnInit(enable), buttons(CommandActions::ButtonsOf(resId))
{
}

// Clicks and value changes take the same path through ItemHandler, so a derived page can replace
// either virtual step without repeating this switch.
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
    // The ridge-line and file pages are enabled by the main palette once all pages exist.
    if (enableOnInit) EnableControls();
}

// Pages address their items by their page resource id.
void TabPageBase::EnableControls()
{
    CommandActions::EnableButtons(GetResourceDialogID(), buttons, true);
}

short TabPageBase::ItemHandler(short /*message*/, short item)
{
    return CommandActions::Run(buttons, item, {GetResourceDialogID(), CommandActions::Window::Page});
}

SpotLevelTabPage::SpotLevelTabPage() : TabPageBase(ResourceId, true) {}

// Replaces the plain group enabling, so a call through the base class also ends in the spot level
// page's own rule.
void SpotLevelTabPage::EnableControls() { CommandActions::SpotLevelEnable(ResourceId); }

void SpotLevelTabPage::Refresh() { CommandActions::SpotLevelRefresh(ResourceId); }

void SpotLevelTabPage::IconUpdate() { CommandActions::SpotLevelIcons(ResourceId); }


FallLineTabPage::FallLineTabPage() : TabPageBase(ResourceId, true) {}

RidgeLineTabPage::RidgeLineTabPage() : TabPageBase(ResourceId, false) {}

TervaSurfaceTabPage::TervaSurfaceTabPage() : TabPageBase(ResourceId, true) {}

DependencyTabPage::DependencyTabPage() : TabPageBase(ResourceId, true) {}

FileTabPage::FileTabPage() : TabPageBase(ResourceId, false) {}

SettingsTabPage::SettingsTabPage() : TabPageBase(ResourceId, true) {}

TeamworkTabPage::TeamworkTabPage() : TabPageBase(ResourceId, true) {}
