// Pictures: PNG and JPEG decoding into pixel maps (libpng, libjpeg), PNG writing.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "GX/Image.hpp"
#include "HostEmu.hpp"
#include "HostIO.hpp"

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

// Pixel maps larger than this are refused before anything is allocated.
constexpr long long kMaxPixels = 100LL * 1000 * 1000;

bool IsPng(const UInt8* d, std::size_t n)
{
    static const UInt8 sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return n >= 8 && std::memcmp(d, sig, 8) == 0;
}

bool IsJpeg(const UInt8* d, std::size_t n) { return n >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF; }

bool DecodePng(const UInt8* d, std::size_t n, GSPixMap* out, std::string* why)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, d, n)) {
        *why = image.message;
        png_image_free(&image);
        return false;
    }
    // Compressed data shrinks at most about 1032 : 1, and a pixel takes at least one bit: a size the
    // bytes cannot hold is refused before the pixels are allocated.
    const long long w = image.width, h = image.height;
    if (w <= 0 || h <= 0 || w * h > kMaxPixels || h * (1 + (w + 7) / 8) > 1100LL * static_cast<long long>(n) + 4096) {
        *why = "bad image size";
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    out->pixels.assign(static_cast<std::size_t>(PNG_IMAGE_SIZE(image)), 0);
    if (!png_image_finish_read(&image, nullptr, out->pixels.data(), 0, nullptr)) {
        *why = image.message;
        png_image_free(&image);
        return false;
    }
    out->width = static_cast<Int32>(w);
    out->height = static_cast<Int32>(h);
    return true;
}

// libjpeg reports errors by calling error_exit, which must not return: it jumps back to the decoder
// with the message. Data that ends early is an error too (the library would make up the rest).
struct JpegErrors {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void JpegFail(j_common_ptr cinfo)
{
    auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

void JpegMessage(j_common_ptr cinfo, int level)
{
    // The end of the file, or a marker inside the coded data, before every block was read.
    if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER)) JpegFail(cinfo);
}

// Huffman coding spends at least one bit on each 8 x 8 block of a component it codes, and a component is
// subsampled at most 4 x 4 against the picture: no such file holds more than 8 * 64 * 16 pixels per byte.
// Arithmetic coding could hold more, but no picture that is more than a plain area does.
constexpr long long kMaxJpegPixelsPerByte = 8 * 64 * 16;

// Only plain data lives in this function's frame: it is left by a jump when the data are bad.
bool DecodeJpeg(const UInt8* d, std::size_t n, GSPixMap* out, std::string* why)
{
    jpeg_decompress_struct cinfo;
    JpegErrors errors;
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = JpegFail;
    errors.mgr.emit_message = JpegMessage;
    errors.message[0] = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        *why = errors.message;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    // Whole-image buffers (progressive files) are limited as the pixels are.
    cinfo.mem->max_memory_to_use = 8 * kMaxPixels;
    jpeg_mem_src(&cinfo, d, static_cast<unsigned long>(n));
    jpeg_read_header(&cinfo, TRUE);
    const long long w = cinfo.image_width, h = cinfo.image_height;
    if (w <= 0 || h <= 0 || w * h > kMaxPixels || w * h > kMaxJpegPixelsPerByte * static_cast<long long>(n)) {
        jpeg_destroy_decompress(&cinfo);
        *why = "bad image size";
        return false;
    }
    cinfo.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&cinfo);
    // Rows are added as they decode, so that data ending early stops before the whole map is made.
    const std::size_t stride = static_cast<std::size_t>(w) * 4;
    out->pixels.clear();
    while (cinfo.output_scanline < cinfo.output_height) {
        out->pixels.resize(out->pixels.size() + stride);
        JSAMPROW row = out->pixels.data() + out->pixels.size() - stride;
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) JpegFail(reinterpret_cast<j_common_ptr>(&cinfo));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    out->width = static_cast<Int32>(w);
    out->height = static_cast<Int32>(h);
    return true;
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
    const auto* bytes = static_cast<const UInt8*>(data);
    bool decoded = false;
    if (IsPng(bytes, size)) {
        decoded = DecodePng(bytes, size, out, why);
    } else if (IsJpeg(bytes, size)) {
        decoded = DecodeJpeg(bytes, size, out, why);
    } else {
        *why = "unknown format";
    }
    if (!decoded) {
        *out = GSPixMap();
        return false;
    }
    double hr = kDefaultPpi, vr = kDefaultPpi;
    if (!PngResolution(bytes, size, &hr, &vr) && !JpegResolution(bytes, size, &hr, &vr)) hr = vr = kDefaultPpi;
    if (!(hr > 0) || !(vr > 0)) hr = vr = kDefaultPpi;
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
