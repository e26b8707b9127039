// The host's own way to the tracked memory: handles whose every byte the host writes at once, so that
// they need not be zero-filled first. What the add-on allocates is always zero-filled.
#pragma once
#include <cstddef>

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
// Regions of the host's shared memory: the bytes of a large array the world keeps, which handles can map
// copy-on-write. A handle of a mebibyte and more is such a region (its own until it is handed over), so
// that the world takes its bytes without copying them and hands them back out the same way; the handle
// keeps its address and its bytes, and what either writes later is its own. Counted: each holder lets go
// with ReleaseRegion. Null where there is no shared memory (under the address sanitizer large blocks are
// heap blocks): the caller copies.
struct Region;
// Handles and values of more bytes than this are large blocks (regions where there is shared memory).
constexpr size_t kLargeAbove = size_t(1) << 20;
// A new region of `size` bytes held once, for the caller to fill at *fill before it shares it; null
// when there is no shared memory or no memory left.
Region* NewRegion(size_t size, char** fill);
// The region of a large handle's bytes, held once more for the caller: the handle's own (it then becomes
// a copy-on-write view of it), the region the handle views when none of its pages was written since, or
// a new region with a copy of the bytes of a view written to. Null for a handle that is not a large
// block of the shared memory (the caller copies its bytes).
Region* TakeRegion(GSHandle handle);
// A new handle of the region's size viewing it copy-on-write (its pages are read from the region until
// written); null when out of memory (BMError tells).
GSHandle ViewHandle(Region* region);
// The region's bytes (mapped on first use; never to be written once shared); null when out of memory.
const char* RegionBytes(Region* region);
size_t RegionSize(const Region* region);
void RetainRegion(Region* region);
void ReleaseRegion(Region* region);
// Gives the regions kept for reuse back to the system (a project closed).
void ReleaseKeptBlocks();

// ---- the memory watch (HostEmu::PeakMemoryBytes) ----
// A file of large blocks opened / closed: the watch counts the pages each open one holds, mapped or not.
// CloseFile closes it, so that no sample reads a number the system has given to another file.
void KeepFile(int fd);
void CloseFile(int fd);
// Around every place where pages of those files stop being mapped (an unmapping, a mapping put over them)
// or go back to the system: while the watch runs, it samples just before and starts its next interval
// just after, so that the kernel's high-water mark from before the change is never added to the pages the
// change left unmapped. Changes within one are part of it.
class MappingChange {
public:
    MappingChange();
    ~MappingChange();
    MappingChange(const MappingChange&) = delete;
    MappingChange& operator=(const MappingChange&) = delete;

private:
    bool watched_;
};
// Installs the handlers of a fork once: the watch's lock is taken across it, then AfterFork runs in
// both processes.
void EnsureForkHandlers();
// What a fork leaves each process to do with the large blocks (Memory.cpp).
void AfterFork(bool child);

}  // namespace HostMemory
