/*
 * Reverses the bytes of numbers in place when their platform sign is GS::Mac_Platform_Sign, and
 * leaves values of other signs, null pointers and character data as they are.
 */
#include <utility>

#include "GS/ByteOrder.hpp"

namespace {
template <class T>
void SwapIfBig(GS::PlatformSign from, T* value)
{
    if (value == nullptr || from != GS::Mac_Platform_Sign) return;
    unsigned char* b = reinterpret_cast<unsigned char*>(value);
    // Swaps from both ends towards the middle: 11 22 33 44 becomes 44 33 22 11 in two steps.
    for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
}
}  // namespace

void IVShort(GS::PlatformSign from, Int16* value) { SwapIfBig(from, value); }
void IVUShort(GS::PlatformSign from, UInt16* value) { SwapIfBig(from, value); }
void IVLong(GS::PlatformSign from, Int32* value) { SwapIfBig(from, value); }
void IVULong(GS::PlatformSign from, UInt32* value) { SwapIfBig(from, value); }
void IVInt64(GS::PlatformSign from, Int64* value) { SwapIfBig(from, value); }
void IVUInt64(GS::PlatformSign from, UInt64* value) { SwapIfBig(from, value); }
void IVDouble(GS::PlatformSign from, double* value) { SwapIfBig(from, value); }
void IVChars(GS::PlatformSign, char*, Int32) {}
