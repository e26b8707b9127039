// Platform signs and conversion of recorded values to this machine's byte order ("mm", little-endian).
#pragma once
#include <cstring>

#include "GS/Types.hpp"

namespace GS {
enum PlatformSign : UInt16 {
    Win_Platform_Sign = 0x5757,     // "WW", little-endian
    Mac_Platform_Sign = 0x4D4D,     // "MM", big-endian
    Mactel_Platform_Sign = 0x6D6D,  // "mm", little-endian
};
constexpr PlatformSign Act_Platform_Sign = Mactel_Platform_Sign;
}  // namespace GS

// Convert a value recorded under `from` into this machine's order (swap only for "MM").
void IVShort(GS::PlatformSign from, Int16* value);
void IVUShort(GS::PlatformSign from, UInt16* value);
void IVLong(GS::PlatformSign from, Int32* value);
void IVULong(GS::PlatformSign from, UInt32* value);
void IVInt64(GS::PlatformSign from, Int64* value);
void IVUInt64(GS::PlatformSign from, UInt64* value);
void IVDouble(GS::PlatformSign from, double* value);
// 8-bit text needs no conversion between the platforms this host knows.
void IVChars(GS::PlatformSign from, char* text, Int32 length);
