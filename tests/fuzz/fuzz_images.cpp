// Decodes arbitrary bytes as a picture (PNG, JPEG): refused, or a pixel map whose pixels fill exactly
// its width and height and are all read here, released afterwards.
#include "FuzzSupport.hpp"

#include "GX/Image.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Fuzz::Quiet();
    GSPixMapHandle map = GX::ImageBase::ConvertToPixMap(data, static_cast<GS::USize>(size));
    GX::ImageBase image(data, static_cast<GS::USize>(size));
    Fuzz::Check((map != nullptr) == image.IsValid());
    if (map == nullptr) return 0;
    const Int32 width = GXGetGSPixMapWidth(map), height = GXGetGSPixMapHeight(map);
    Fuzz::Check(width > 0 && height > 0 && width == image.GetWidth() && height == image.GetHeight());
    Fuzz::Check(map->pixels.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u);
    volatile unsigned sum = 0;
    for (UInt8 p : map->pixels) sum = sum + p;
    Fuzz::Check(GXGetGSPixMapHResolution(map) >= 0.0 && GXGetGSPixMapVResolution(map) >= 0.0);
    GXDeleteGSPixMap(map);
    return 0;
}
