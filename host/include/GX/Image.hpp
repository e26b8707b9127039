// Images: decoding PNG and JPEG data into pixel maps and writing pixel maps as PNG files.
#pragma once
#include <vector>

#include "FTM/FileTypeManager.hpp"
#include "GSRoot.hpp"
#include "IO/Location.hpp"

// A pixel map: 32-bit pixels, 4 bytes per pixel in the order R, G, B, A, rows top to bottom.
struct GSPixMap {
    Int32 width = 0;
    Int32 height = 0;
    double hResolution = 72.0;  // pixels per inch
    double vResolution = 72.0;
    std::vector<UInt8> pixels;  // width * height * 4
};
using GSPixMapHandle = GSPixMap*;

// Pixel type 4: 32-bit RGBA.
constexpr Int32 GSPixMapType32 = 4;

Int32 GXGetGSPixMapWidth(GSPixMapHandle pixMap);
Int32 GXGetGSPixMapHeight(GSPixMapHandle pixMap);
double GXGetGSPixMapHResolution(GSPixMapHandle pixMap);
double GXGetGSPixMapVResolution(GSPixMapHandle pixMap);
GSPixMapHandle GXCreateGSPixMap(Int32 width, Int32 height, Int32 pixelType = GSPixMapType32);
void GXDeleteGSPixMap(GSPixMapHandle pixMap);

namespace GX {

class ImageBase {
public:
    ImageBase() = default;
    // An image from encoded bytes (PNG or JPEG, detected from the data). IsValid() false when the
    // bytes cannot be decoded.
    ImageBase(const void* data, GS::USize size);
    explicit ImageBase(GSPixMapHandle pixMap);

    bool IsValid() const { return valid_; }
    Int32 GetWidth() const { return pix_.width; }
    Int32 GetHeight() const { return pix_.height; }

    // A new pixel map of the image in the given pixel type (4); nullptr when the image is not valid.
    // The caller releases it with GXDeleteGSPixMap.
    GSPixMapHandle ConvertToPixMap(Int32 pixelType = GSPixMapType32) const;
    // One-step form: decode the bytes (type detected from the data) into a new pixel map.
    static GSPixMapHandle ConvertToPixMap(const void* data, GS::USize size, Int32 pixelType = GSPixMapType32);

    // Writes the image to a file in the format of `fileType` (the type SearchForMime("image/png")
    // gives); other types answer ErrParam.
    GSErrCode WriteToFile(const IO::Location& location, FTM::TypeID fileType) const;
    static GSErrCode WriteFile(GSPixMapHandle pixMap, const IO::Location& location, FTM::TypeID fileType);

private:
    GSPixMap pix_;
    bool valid_ = false;
};

}  // namespace GX
