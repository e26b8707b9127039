#include "TervaSurfacePetPalette.hpp"

TervaSurfacePetPalette::TervaSurfacePetPalette() : CDialogBase(ResourceId) {}

short TervaSurfacePetPalette::DialogHandler(short message, short /*dialId*/, short item, long long /*messageData*/)
{
    if (message == DG_MSG_CLICK && item == DG_CLOSEBOX) return 2;
    return 0;
}
