#include "CategorySettingsDlg.hpp"

CategorySettingsDlg::CategorySettingsDlg() : CDialogBase(ResourceId) {}

short CategorySettingsDlg::DialogHandler(short message, short /*dialId*/, short item, long long /*messageData*/)
{
    if (message == DG_MSG_CLICK && item == DG_CLOSEBOX) return 2;
    return 0;
}
