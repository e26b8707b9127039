/*
 * Parses, prints and generates 16-byte guids and converts them to and from API_Guid. The bytes
 * stand in text order, the first byte being the first two hex digits, and the conversions keep
 * that order. New guids draw on HostEmu's generator, so its seed and the guids held from opened
 * project files decide the result.
 */
#include <cctype>
#include <cstdio>

#include "HostApiBase.hpp"
#include "HostEmu.hpp"

namespace GS {

const Guid NULLGuid;

namespace {
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool Guid::FromString(const char* text)
{
    // Cleared first, so text that fails to parse leaves a null guid.
    SetNull();
    if (text == nullptr) return false;
    std::string s(text);
    // Braces are optional, but only as a pair: 38 characters shrink to 36.
    if (s.size() == 38 && s.front() == '{' && s.back() == '}') s = s.substr(1, 36);
    if (s.size() != 36 || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
    UInt8 out[16];
    int n = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) continue;
        // Each group has an even number of digits, so a pair never spans a dash or runs past the
        // end; "7F" gives 7 * 16 + 15 = 127.
        int hi = HexValue(s[i]), lo = HexValue(s[i + 1]);
        if (hi < 0 || lo < 0) return false;
        out[n++] = static_cast<UInt8>(hi * 16 + lo);
        ++i;
    }
    std::memcpy(bytes, out, 16);
    return true;
}

UniString Guid::ToUniString() const
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return UniString(buf);
}

bool Guid::IsNull() const { return *this == NULLGuid; }

Guid Guid::Generate()
{
    Guid g;
    // Draws again when an opened project file already names the guid, as a repeated seed can bring
    // back the same values.
    do {
        UInt64 a = HostEmu::NextRandom(), b = HostEmu::NextRandom();
        std::memcpy(g.bytes, &a, 8);
        std::memcpy(g.bytes + 8, &b, 8);
        g.bytes[6] = static_cast<UInt8>((g.bytes[6] & 0x0F) | 0x40);  // version 4 layout
        // Keeps the low six bits and sets the top two to 10, so 0xFF becomes 0xBF.
        g.bytes[8] = static_cast<UInt8>((g.bytes[8] & 0x3F) | 0x80);
    } while (g.IsNull() || HostEmu::IsHeldGuid(g.bytes));
    return g;
}

}  // namespace GS

API_Guid GSGuid2APIGuid(const GS::Guid& g)
{
    API_Guid a;
    // Shifts make the result independent of the machine's byte order: 01 02 03 04 gives
    // 0x01020304.
    a.Data1 = (UInt32(g.bytes[0]) << 24) | (UInt32(g.bytes[1]) << 16) | (UInt32(g.bytes[2]) << 8) | g.bytes[3];
    a.Data2 = static_cast<UInt16>((g.bytes[4] << 8) | g.bytes[5]);
    a.Data3 = static_cast<UInt16>((g.bytes[6] << 8) | g.bytes[7]);
    std::memcpy(a.Data4, g.bytes + 8, 8);
    return a;
}

GS::Guid APIGuid2GSGuid(const API_Guid& a)
{
    GS::Guid g;
    g.bytes[0] = static_cast<UInt8>(a.Data1 >> 24);
    g.bytes[1] = static_cast<UInt8>(a.Data1 >> 16);
    g.bytes[2] = static_cast<UInt8>(a.Data1 >> 8);
    g.bytes[3] = static_cast<UInt8>(a.Data1);
    g.bytes[4] = static_cast<UInt8>(a.Data2 >> 8);
    g.bytes[5] = static_cast<UInt8>(a.Data2);
    g.bytes[6] = static_cast<UInt8>(a.Data3 >> 8);
    g.bytes[7] = static_cast<UInt8>(a.Data3);
    std::memcpy(g.bytes + 8, a.Data4, 8);
    return g;
}

GS::UniString APIGuidToString(const API_Guid& guid) { return APIGuid2GSGuid(guid).ToUniString(); }

API_Guid APIGuidFromString(const char* text) { return GSGuid2APIGuid(GS::Guid(text)); }

API_Guid APINewGuid() { return GSGuid2APIGuid(GS::Guid::Generate()); }
