// Basic integer types, error codes and limits of the host platform.
#pragma once
#include <cstdint>
#include <cstddef>

using Int8 = std::int8_t;
using UInt8 = std::uint8_t;
using Int16 = std::int16_t;
using UInt16 = std::uint16_t;
using Int32 = std::int32_t;
using UInt32 = std::uint32_t;
using Int64 = std::int64_t;
using UInt64 = std::uint64_t;
using GSErrCode = Int32;
using GSSize = Int32;
using GSHandle = char**;
using GSPtr = char*;
using GSConstPtr = const char*;
using GSType = UInt32;
using GSCharCode = Int32;

constexpr GSErrCode NoError = 0;
constexpr GSErrCode ErrParam = static_cast<GSErrCode>(0x80000001);
constexpr GSErrCode ErrMemoryFull = static_cast<GSErrCode>(0x80000002);
constexpr GSErrCode ErrNilPtr = static_cast<GSErrCode>(0x80000003);
constexpr GSErrCode ErrIO = static_cast<GSErrCode>(0x80000004);
constexpr GSErrCode Error = static_cast<GSErrCode>(0x80000005);

// Character codes of 8-bit text. Codes 0 and 3 are UTF-8 on this platform, like 99.
constexpr GSCharCode CC_Default = 0;
constexpr GSCharCode CC_System = 3;
constexpr GSCharCode CC_UTF8 = 99;

namespace GS {
using USize = UInt32;
using UIndex = UInt32;
constexpr USize MaxUSize = 0xFFFFFFFFu;
constexpr UIndex MaxUIndex = 0xFFFFFFFFu;
using ErrCode = GSErrCode;
}  // namespace GS

// Four-character codes: 'ABCD' as a 32-bit constant, first character in the high byte.
constexpr UInt32 FourCC(const char (&s)[5])
{
    return (UInt32(UInt8(s[0])) << 24) | (UInt32(UInt8(s[1])) << 16) | (UInt32(UInt8(s[2])) << 8) | UInt32(UInt8(s[3]));
}
