// Pictures: PNG and JPEG decoding into pixel maps, PNG writing.
#include <png.h>

#include <cstdio>
#include <cstring>

#include "GX/Image.hpp"
#include "HostEmu.hpp"
#include "HostIO.hpp"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STBI_FAILURE_USERMSG
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

constexpr double kDefaultPpi = 72.0;

UInt32 BE32(const UInt8* p) { return (UInt32(p[0]) << 24) | (UInt32(p[1]) << 16) | (UInt32(p[2]) << 8) | UInt32(p[3]); }

// Pixels per inch from a PNG's pHYs chunk (unit 1 = metre); false when absent.
bool PngResolution(const UInt8* d, std::size_t n, double* h, double* v)
{
    static const UInt8 sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (n < 8 || std::memcmp(d, sig, 8) != 0) return false;
    std::size_t pos = 8;
    while (pos + 8 <= n) {
        UInt32 len = BE32(d + pos);
        const UInt8* type = d + pos + 4;
        if (len > n - pos - 8) return false;
        if (std::memcmp(type, "pHYs", 4) == 0 && len >= 9) {
            const UInt8* c = d + pos + 8;
            UInt32 x = BE32(c), y = BE32(c + 4);
            if (c[8] != 1) return false;  // aspect ratio only
            *h = x * 0.0254;
            *v = y * 0.0254;
            return true;
        }
        if (std::memcmp(type, "IDAT", 4) == 0 || std::memcmp(type, "IEND", 4) == 0) return false;
        if (len > n) return false;
        pos += 12 + static_cast<std::size_t>(len);
    }
    return false;
}

// Pixels per inch from a JPEG's JFIF header (units 1 = inch, 2 = cm); false when absent.
bool JpegResolution(const UInt8* d, std::size_t n, double* h, double* v)
{
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8) return false;
    std::size_t pos = 2;
    while (pos + 4 <= n && d[pos] == 0xFF) {
        UInt8 marker = d[pos + 1];
        std::size_t len = (std::size_t(d[pos + 2]) << 8) | d[pos + 3];
        if (len < 2 || pos + 2 + len > n) return false;
        if (marker == 0xE0 && len >= 16 && std::memcmp(d + pos + 4, "JFIF\0", 5) == 0) {
            const UInt8* c = d + pos + 4 + 5 + 2;
            UInt8 units = c[0];
            double x = (c[1] << 8) | c[2], y = (c[3] << 8) | c[4];
            if (units == 1) {
                *h = x;
                *v = y;
                return true;
            }
            if (units == 2) {
                *h = x * 2.54;
                *v = y * 2.54;
                return true;
            }
            return false;
        }
        if (marker == 0xDA) return false;
        pos += 2 + len;
    }
    return false;
}

bool Decode(const void* data, GS::USize size, GSPixMap* out, std::string* why)
{
    if (!data || size == 0) {
        *why = "no data";
        return false;
    }
    if (HostIO::FaultFires(HostIO::Fault::ImageDecode)) {
        *why = "undecodable (injected)";
        return false;
    }
    if (size > static_cast<GS::USize>(INT32_MAX)) {
        *why = "too large";
        return false;
    }
    const auto* bytes = static_cast<const stbi_uc*>(data);
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(bytes, static_cast<int>(size), &w, &h, &comp)) {
        *why = stbi_failure_reason() ? stbi_failure_reason() : "unknown format";
        return false;
    }
    // Refuse absurd dimensions before allocating.
    if (w <= 0 || h <= 0 || static_cast<long long>(w) * h > 100LL * 1000 * 1000) {
        *why = "bad image size";
        return false;
    }
    stbi_uc* px = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &comp, 4);
    if (!px) {
        *why = stbi_failure_reason() ? stbi_failure_reason() : "cannot decode";
        return false;
    }
    out->width = w;
    out->height = h;
    out->pixels.assign(px, px + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(px);
    double hr = kDefaultPpi, vr = kDefaultPpi;
    if (!PngResolution(bytes, size, &hr, &vr) && !JpegResolution(bytes, size, &hr, &vr)) hr = vr = kDefaultPpi;
    if (hr <= 0 || vr <= 0) hr = vr = kDefaultPpi;
    if (HostIO::FaultFires(HostIO::Fault::ImageZeroResolution)) hr = vr = 0.0;
    out->hResolution = hr;
    out->vResolution = vr;
    return true;
}

}  // namespace

Int32 GXGetGSPixMapWidth(GSPixMapHandle p) { return p ? p->width : 0; }
Int32 GXGetGSPixMapHeight(GSPixMapHandle p) { return p ? p->height : 0; }
double GXGetGSPixMapHResolution(GSPixMapHandle p) { return p ? p->hResolution : 0.0; }
double GXGetGSPixMapVResolution(GSPixMapHandle p) { return p ? p->vResolution : 0.0; }

GSPixMapHandle GXCreateGSPixMap(Int32 width, Int32 height, Int32 pixelType)
{
    if (width <= 0 || height <= 0 || pixelType != GSPixMapType32 || static_cast<long long>(width) * height > 100LL * 1000 * 1000)
        return nullptr;
    auto* p = new GSPixMap;
    p->width = width;
    p->height = height;
    p->pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    return p;
}

void GXDeleteGSPixMap(GSPixMapHandle p) { delete p; }

namespace GX {

ImageBase::ImageBase(const void* data, GS::USize size)
{
    std::string why;
    valid_ = Decode(data, size, &pix_, &why);
    if (!valid_) HostEmu::Log("picture cannot be decoded: " + why);
}

ImageBase::ImageBase(GSPixMapHandle pixMap)
{
    if (pixMap && pixMap->width > 0 && pixMap->height > 0 &&
        pixMap->pixels.size() == static_cast<std::size_t>(pixMap->width) * pixMap->height * 4) {
        pix_ = *pixMap;
        valid_ = true;
    }
}

GSPixMapHandle ImageBase::ConvertToPixMap(Int32 pixelType) const
{
    if (!valid_ || pixelType != GSPixMapType32) return nullptr;
    return new GSPixMap(pix_);
}

GSPixMapHandle ImageBase::ConvertToPixMap(const void* data, GS::USize size, Int32 pixelType)
{
    ImageBase img(data, size);
    return img.ConvertToPixMap(pixelType);
}

GSErrCode ImageBase::WriteToFile(const IO::Location& location, FTM::TypeID fileType) const
{
    if (!valid_ || location.IsEmpty()) return ErrParam;
    if (fileType == FTM::UnknownType || fileType != FTM::FileTypeManager::SearchForMime("image/png")) return ErrParam;
    if (HostIO::FaultFires(HostIO::Fault::ImageWrite)) {
        HostEmu::Log("picture cannot be written (injected): " + location.ToStdPath());
        return ErrIO;
    }
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = static_cast<png_uint_32>(pix_.width);
    img.height = static_cast<png_uint_32>(pix_.height);
    img.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    if (!png_image_write_to_memory(&img, nullptr, &size, 0, pix_.pixels.data(), 0, nullptr)) {
        png_image_free(&img);
        return ErrIO;
    }
    std::vector<UInt8> buf(size);
    if (!png_image_write_to_memory(&img, buf.data(), &size, 0, pix_.pixels.data(), 0, nullptr)) {
        png_image_free(&img);
        return ErrIO;
    }
    png_image_free(&img);
    std::FILE* f = std::fopen(location.ToStdPath().c_str(), "wb");
    if (!f) return ErrIO;
    bool ok = std::fwrite(buf.data(), 1, size, f) == size;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::remove(location.ToStdPath().c_str());
        return ErrIO;
    }
    return NoError;
}

GSErrCode ImageBase::WriteFile(GSPixMapHandle pixMap, const IO::Location& location, FTM::TypeID fileType)
{
    ImageBase img(pixMap);
    if (!img.IsValid()) return ErrParam;
    return img.WriteToFile(location, fileType);
}

}  // namespace GX
