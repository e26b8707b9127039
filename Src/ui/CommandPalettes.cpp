#include "ui/CommandPalettes.hpp"

#include "foundation/RARUrud.hpp"
#include "core/Tervalon.hpp"

using CommandActions::EnableButtons;

// ---- CommandPaletteBase ----------------------------------------------------------------------------

CommandPaletteBase::CommandPaletteBase(short resId, const char* guid, short item)
    : CDialogBase(resId), menuItem(item), buttons(CommandActions::ButtonsOf(resId))
{
    paletteGuid = GS::Guid(guid);
}

short CommandPaletteBase::DialogHandler(short message, short dialId, short item, long long /*messageData*/)
{
    switch (message) {
        case DG_MSG_INIT:
            DialogStateChanged(dialId, true, false);
            // However the palette opened (the menu, a reset, the host at start-up), its menu item now
            // offers to hide it, as the close message makes it offer to show it.
            Tervalon::SetMenuItemText(Tervalon::PaletteMenu, menuItem, static_cast<short>(2 * menuItem + 2));
            DGEnableToolTips();
            InitMessage();
            return 0;
        case DG_MSG_CLOSE:
            // Closed by the host or the menu: the recorded open flag survives for the next reset.
            DialogStateChanged(dialId, false, true);
            Tervalon::SetMenuItemText(Tervalon::PaletteMenu, menuItem, static_cast<short>(2 * menuItem + 1));
            return 0;
        case DG_MSG_CLICK:
        case DG_MSG_CHANGE:
            if (item == DG_CLOSEBOX) {
                // Closed by the user: stays closed at the next reset.
                DialogStateChanged(dialId, false, false);
                return 2;
            }
            // As on the main palette's pages: a command waiting for input ends before another starts, so
            // that no two interactive commands ever wait at once. An option the waiting command reads is
            // switched without ending it.
            if (CommandActions::EndsInput(buttons, item)) ACAPI_Interface(APIIo_CancelInputID);
            return ItemHandler(message, item);
        default:
            return 0;
    }
}

void CommandPaletteBase::EnableControls() { EnableButtons(dialogId, buttons, true); }

short CommandPaletteBase::ItemHandler(short /*message*/, short item)
{
    return CommandActions::Run(buttons, item, {dialogId, CommandActions::Window::Palette});
}

// ---- the palettes ----------------------------------------------------------------------------------

SpotLevelPalette::SpotLevelPalette()
    : CommandPaletteBase(ResourceId, "{D96DD746-CB2E-4064-8508-9AB1B6A9B116}", 1)
{
}

void SpotLevelPalette::EnableControls() { CommandActions::SpotLevelEnable(dialogId); }

void SpotLevelPalette::Refresh() { CommandActions::SpotLevelRefresh(dialogId); }

void SpotLevelPalette::IconUpdate() { CommandActions::SpotLevelIcons(dialogId); }

FallLinePalette::FallLinePalette()
    : CommandPaletteBase(ResourceId, "{3E9A36E4-513C-499A-B847-EC9A7A8EE5A4}", 2)
{
}

void FallLinePalette::EnableControls()
{
    CommandPaletteBase::EnableControls();
    DGEnableToolTips();
}

RidgeLinePalette::RidgeLinePalette()
    : CommandPaletteBase(ResourceId, "{83F91404-B446-461E-9A2B-F65BC03F6C78}", 3)
{
}

TervaSurfacePalette::TervaSurfacePalette()
    : CommandPaletteBase(ResourceId, "{811999E3-35C4-4F89-ACAD-BBF24E65EF2C}", 4)
{
}

DependencyPalette::DependencyPalette()
    : CommandPaletteBase(ResourceId, "{4F6C3736-F708-4F22-A8D2-A4A97C9D9469}", 5)
{
}

FilePalette::FilePalette()
    : CommandPaletteBase(ResourceId, "{36D7415B-620B-462D-A2DC-0F9283DF4034}", 6)
{
}

SettingsPalette::SettingsPalette()
    : CommandPaletteBase(ResourceId, "{9C259A1B-27E3-4946-88A5-5A05F0F8783D}", 7)
{
}

TeamworkPalette::TeamworkPalette()
    : CommandPaletteBase(ResourceId, "{7F877CF8-E01B-44AA-AE0D-90C0D4B46BE2}", 9)
{
}

void TeamworkPalette::EnableControls()
{
    API_ProjectInfo info;
    const bool teamwork = RARUrud::GetProjectInfo(&info, true) == NoError && info.teamwork;
    EnableButtons(dialogId, CommandActions::TeamworkButtons, teamwork);
}
