// The host's own way to the tracked memory: handles whose every byte the host writes at once, so that
// they need not be zero-filled first. What the add-on allocates is always zero-filled.
#pragma once
#include "GS/Types.hpp"

namespace HostMemory {

// Whether the host may keep memory that was released for later requests. Under the address sanitizer it
// never does, so that the sanitizer still sees every use of memory after its release.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kKeepsReleasedMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kKeepsReleasedMemory = false;
#else
constexpr bool kKeepsReleasedMemory = true;
#endif
#else
constexpr bool kKeepsReleasedMemory = true;
#endif

// A tracked handle of `size` bytes with undefined contents (the caller writes every byte); null when
// out of memory (BMError tells).
GSHandle AllocateUncleared(GSSize size);
// A tracked handle holding a copy of `size` bytes at `bytes`.
GSHandle AllocateCopy(const void* bytes, GSSize size);
// The size of a live handle (its guard checked as BMGetHandleSize does); -1 when the handle is null or
// not live, which is no violation: BMIsHandleLive and BMGetHandleSize in one look-up.
GSSize LiveSize(GSHandle handle);
// Gives the large blocks kept for reuse back to the heap (a project closed).
void ReleaseKeptBlocks();

}  // namespace HostMemory
