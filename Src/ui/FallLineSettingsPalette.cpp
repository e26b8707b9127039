#include "FallLineSettingsPalette.hpp"

FallLineSettingsPalette::FallLineSettingsPalette() : CDialogBase(ResourceId)
{
    paletteGuid = GS::Guid("{8F507E85-9FC8-42B6-97EF-E3DED467D417}");
}

short FallLineSettingsPalette::DialogHandler(short message, short /*dialId*/, short item, long long /*messageData*/)
{
    if (message == DG_MSG_CLICK && item == DG_CLOSEBOX) return 2;
    return 0;
}
