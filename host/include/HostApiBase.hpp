// Identities, coordinates and error codes shared by every area of the host programming interface.
#pragma once
#include <cstring>
#include <functional>

#include "GSRoot.hpp"

struct API_Guid {
    UInt32 Data1 = 0;
    UInt16 Data2 = 0;
    UInt16 Data3 = 0;
    UInt8 Data4[8] = {0, 0, 0, 0, 0, 0, 0, 0};

    bool operator==(const API_Guid& o) const
    {
        return Data1 == o.Data1 && Data2 == o.Data2 && Data3 == o.Data3 && std::memcmp(Data4, o.Data4, 8) == 0;
    }
    bool operator!=(const API_Guid& o) const { return !(*this == o); }
    bool operator<(const API_Guid& o) const
    {
        if (Data1 != o.Data1) return Data1 < o.Data1;
        if (Data2 != o.Data2) return Data2 < o.Data2;
        if (Data3 != o.Data3) return Data3 < o.Data3;
        return std::memcmp(Data4, o.Data4, 8) < 0;
    }
};

constexpr API_Guid APINULLGuid{};

inline bool IsNullGuid(const API_Guid& g) { return g == APINULLGuid; }
// Conversions between the two guid types (same bits).
API_Guid GSGuid2APIGuid(const GS::Guid& guid);
GS::Guid APIGuid2GSGuid(const API_Guid& guid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper-case hex) and back.
GS::UniString APIGuidToString(const API_Guid& guid);
API_Guid APIGuidFromString(const char* text);  // null guid when the text is not a guid
// A new guid from the host's seeded generator.
API_Guid APINewGuid();

namespace std {
template <>
struct hash<API_Guid> {
    size_t operator()(const API_Guid& g) const noexcept
    {
        UInt64 a = (UInt64(g.Data1) << 32) | (UInt64(g.Data2) << 16) | g.Data3;
        UInt64 b = 0;
        std::memcpy(&b, g.Data4, 8);
        UInt64 h = a * 0x9E3779B97F4A7C15ull ^ (b + 0x632BE59BD9B4E019ull + (a << 6) + (a >> 2));
        return static_cast<size_t>(h ^ (h >> 29));
    }
};
}  // namespace std

struct API_Coord {
    double x = 0.0;
    double y = 0.0;
};
struct API_Coord3D {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};
struct API_Box {
    double xMin = 0.0, yMin = 0.0, xMax = 0.0, yMax = 0.0;
};
struct API_Box3D {
    double xMin = 0.0, yMin = 0.0, zMin = 0.0, xMax = 0.0, yMax = 0.0, zMax = 0.0;
};
struct API_PolyArc {
    Int32 begIndex = 0;
    Int32 endIndex = 0;
    double arcAngle = 0.0;  // signed, radians
};
static_assert(sizeof(API_Coord) == 16 && sizeof(API_Coord3D) == 24 && sizeof(API_PolyArc) == 16);

// Error codes of the host programming interface (signed 32-bit).
constexpr GSErrCode APIERR_GENERAL = static_cast<GSErrCode>(0x81060001);
constexpr GSErrCode APIERR_MEMFULL = static_cast<GSErrCode>(0x81060002);
constexpr GSErrCode APIERR_BADPARS = static_cast<GSErrCode>(0x81060003);
constexpr GSErrCode APIERR_BADID = static_cast<GSErrCode>(0x81060004);
constexpr GSErrCode APIERR_BADINDEX = static_cast<GSErrCode>(0x81060005);
constexpr GSErrCode APIERR_BADNAME = static_cast<GSErrCode>(0x81060006);
constexpr GSErrCode APIERR_NOTSUPPORTED = static_cast<GSErrCode>(0x81060007);
constexpr GSErrCode APIERR_REFUSEDCMD = static_cast<GSErrCode>(0x81060008);
constexpr GSErrCode APIERR_CANCEL = static_cast<GSErrCode>(0x81060009);
constexpr GSErrCode APIERR_NEEDSUNDOSCOPE = static_cast<GSErrCode>(0x8106000A);
constexpr GSErrCode APIERR_NOTMINE = static_cast<GSErrCode>(0x8106000B);  // teamwork: held by another member
constexpr GSErrCode APIERR_BADDATABASE = static_cast<GSErrCode>(0x8106000C);
constexpr GSErrCode APIERR_NOLIB = static_cast<GSErrCode>(0x8106000D);
constexpr GSErrCode APIERR_ATTREXIST = static_cast<GSErrCode>(0x8106000E);
constexpr GSErrCode APIERR_NOUSERDATA = static_cast<GSErrCode>(0x8106000F);
constexpr GSErrCode APIERR_CANNOTCREATE = static_cast<GSErrCode>(0x81060069);  // fill cannot be created
constexpr GSErrCode APIERR_NOSEL = static_cast<GSErrCode>(0x810600CE);
constexpr GSErrCode APIERR_LAYERLOCKED = static_cast<GSErrCode>(0x810600CF);   // locked or hidden layer
constexpr GSErrCode APIERR_LINKEXIST = static_cast<GSErrCode>(0x810600DE);
constexpr GSErrCode APIERR_LINKNOTEXIST = static_cast<GSErrCode>(0x810600DF);
constexpr GSErrCode APIERR_DELETED = static_cast<GSErrCode>(0x8106012E);       // unknown or deleted element/attribute
constexpr GSErrCode APIERR_ELEMLOCKED = static_cast<GSErrCode>(0x8106012F);    // locked element
constexpr GSErrCode APIERR_FILENOTFOUND = static_cast<GSErrCode>(0x81010100);
