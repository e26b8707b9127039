// GS::Guid: a 128-bit identifier, parsed from and written as braced text.
#pragma once
#include <cstring>

#include "GS/UniString.hpp"

namespace GS {

class Guid {
public:
    Guid() = default;
    // Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces optional, hex in either case);
    // leaves the null guid on anything else.
    explicit Guid(const char* text) { FromString(text); }
    explicit Guid(const UniString& text) { FromString(text.ToUtf8().c_str()); }
    bool FromString(const char* text);
    UniString ToUniString() const;  // braced, upper case
    bool IsNull() const;
    void SetNull() { std::memset(bytes, 0, sizeof bytes); }
    bool operator==(const Guid& o) const { return std::memcmp(bytes, o.bytes, 16) == 0; }
    bool operator!=(const Guid& o) const { return !(*this == o); }
    bool operator<(const Guid& o) const { return std::memcmp(bytes, o.bytes, 16) < 0; }
    static Guid Generate();  // from the host's seeded generator

    // Big-endian field order of the text: bytes 0-3 first group, 4-5, 6-7, 8-9, 10-15.
    UInt8 bytes[16] = {};
};

extern const Guid NULLGuid;

}  // namespace GS
