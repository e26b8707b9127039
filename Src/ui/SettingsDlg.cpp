#include "ui/SettingsDlg.hpp"

#include "core/Tervalon.hpp"

SettingsDlg::SettingsDlg() : CDialogBase(ResourceId) {}

short SettingsDlg::DialogHandler(short message, short dialId, short item, long long /*messageData*/)
{
    if (message == DG_MSG_INIT) {
        Init();
        return 0;
    }
    if (dialId != GetLiveDialogID()) return 0;
    switch (message) {
        case DG_MSG_CLICK: return item == OkItem || item == CancelItem ? item : 0;
        // Asked to close otherwise (Esc): as Cancel.
        case DG_MSG_CLOSEREQUEST: return CancelItem;
        case DG_MSG_CLOSE:
            if (item == OkItem) Store();
            return 0;
        default: return 0;
    }
}

void SettingsDlg::SetInputRadio()
{
    const short id = GetLiveDialogID();
    if (addOn == nullptr || id == 0) return;
    short radio = PercentItem;
    if (addOn->slopeInputMode == SlopeRatio) radio = RatioItem;
    if (addOn->slopeInputMode == SlopePerMille) radio = PerMilleItem;
    DGSetCheckedRadio(id, UnitGroup, radio);
}

void SettingsDlg::Store()
{
    const short id = GetLiveDialogID();
    if (addOn == nullptr || id == 0) return;
    switch (DGGetCheckedRadio(id, UnitGroup)) {
        case PercentItem: addOn->slopeInputMode = SlopePercent; break;
        case PerMilleItem: addOn->slopeInputMode = SlopePerMille; break;
        case RatioItem: addOn->slopeInputMode = SlopeRatio; break;
        default: break;
    }
}

void Tervalon::SettingsChange()
{
    if (settingsDlg.MakeModalDialog() != SettingsDlg::OkItem) return;
    SaveData();
    UpdateGDX();
    // Every open window that shows a fall shows it in the new unit at once, so that what the user types
    // there next is read in the unit shown.
    fallLineSettingsPalette.Refresh();
    if (fallPalette.GetDialogType() != DialogTypeClosed) {
        fallPalette.RefreshLayout();
        fallPalette.SetInputField();
    }
    if (slopeAlongPalette.GetDialogType() != DialogTypeClosed) slopeAlongPalette.Refresh();
}
