#include "DuplicationPalette.hpp"

DuplicationPalette::DuplicationPalette() : CDialogBase(ResourceId) { paletteGuid = GS::Guid("{50C5745A-A0E5-4A53-9F77-5E5B1B489E17}"); }

short DuplicationPalette::DialogHandler(short message, short /*dialId*/, short item, long long /*messageData*/)
{
    if (message == DG_MSG_CLICK && item == DG_CLOSEBOX) return 2;
    return 0;
}
