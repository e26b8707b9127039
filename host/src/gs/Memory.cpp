// Tracked memory handles and pointer blocks with guard bytes.
#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "GS/Memory.hpp"
#include "HostEmu.hpp"
#include "gs/MemoryInternal.hpp"
#include "world/FlatMap.hpp"

namespace {

constexpr size_t kGuard = 16;
constexpr unsigned char kGuardByte = 0xA5;
constexpr unsigned char kGuardBytes[kGuard] = {kGuardByte, kGuardByte, kGuardByte, kGuardByte, kGuardByte, kGuardByte,
                                               kGuardByte, kGuardByte, kGuardByte, kGuardByte, kGuardByte, kGuardByte,
                                               kGuardByte, kGuardByte, kGuardByte, kGuardByte};

struct Block {
    GSSize size = 0;
};

// Blocks of 1 KiB to 1 MiB released lately, kept for the next request of the same size: a caller that reads a
// parameter list or another large record once per element gets the block it just gave back, still in
// the cache, instead of splitting and merging the general heap for every element.
struct SpareBlock {
    char* block = nullptr;
    GSSize size = 0;
};
constexpr GSSize kSpareMin = 1024, kSpareMax = static_cast<GSSize>(HostMemory::kLargeAbove);
constexpr int kSpareCount = 4;

// Blocks above the spares' sizes lie in regions of the host's shared memory: one file in memory whose
// ranges the host maps. Such a region can be mapped again copy-on-write, so that the host keeps a large
// array the add-on hands over, and hands a stored one back, without copying it: a parameter list's
// array of hundreds of megabytes is then neither copied in when an element is made nor out when it is
// read, and the add-on's handle still holds bytes of its own (its writes go to pages of its own). A
// region nothing maps any more is kept (up to a bound) for the next request it holds with little to
// spare, so that a large array read and released once per rebuild of a surface comes back in memory the
// process already touched; a new region is known to read zero without clearing it. Large arrays are
// written front to back right after they are made: small pages are cleared by the system just before the
// writer fills them, in the cache, where clearing a huge page at its first touch runs 2 MiB ahead of the
// writer and out of the cache, which made the first cut and fill a third slower; so the regions are of
// small pages. Under the address sanitizer no region is kept: a use of a released block then meets no
// mapping, which it reports.
constexpr size_t kPage = 4096;
constexpr size_t kKeptBytes = HostMemory::kKeepsReleasedMemory ? size_t(256) << 20 : 0;
constexpr size_t kKeptCount = 32;

}  // namespace

namespace HostMemory {

struct Region {
    int fd = -1;
    off_t offset = 0;
    size_t capacity = 0;   // the bytes of the file's range, whole pages
    size_t size = 0;       // the value bytes (of a handle: its size; its guard follows)
    Int32 refs = 0;        // the stored values and handles that hold it
    char* home = nullptr;  // the region's own mapping (shared, writable), or null
    bool writer = false;   // `home` is the block of the one handle that writes it
};

}  // namespace HostMemory

namespace {

using HostMemory::Region;

// A block above the spares' sizes: the region it maps (null: a heap block) and whether it is a
// copy-on-write view of it (else the region's home, written by its handle).
struct LargeBlock {
    Region* region = nullptr;
    bool view = false;
};

// Master pointers of released handles, kept (up to a bound) for the next handles: a read of a parameter
// list allocates and releases a few handles, each with its master pointer. Under the address sanitizer
// each is allocated and released, so that it still sees a use of a released handle.
constexpr size_t kSpareMasters = HostMemory::kKeepsReleasedMemory ? 1024 : 0;

// The live handles by master pointer: one array, no node per handle, as the add-on allocates and
// releases a handle for nearly every read.
using HandleTable = World::Impl::FlatMap<char**, Block, std::hash<char**>>;

struct MemoryState {
    HandleTable handles;
    std::unordered_map<char*, Block> ptrs;
    Int32 failCountdown = 0;
    GSErrCode lastError = NoError;
    SpareBlock spares[kSpareCount];
    int spareCount = 0;
    // Blocks above the spares' sizes by address; the regions nothing holds, kept for reuse (oldest first).
    std::unordered_map<char*, LargeBlock> large;
    std::vector<Region*> kept;
    size_t keptBytes = 0;
    std::vector<char**> spareMasters;
    // The shared memory: its file (-1: not made yet), the end of its ranges given out, whether it could
    // not be made (large blocks then come from the heap); the page map, which tells written pages of a view.
    int fd = -1;
    off_t end = 0;
    bool noRegions = false;
    // The regions on each file: files from before a fork stay open while regions lie on them.
    std::unordered_map<int, size_t> regionsOnFile;
    int pagemap = -2;  // -2: not opened yet; -1: not readable
};

MemoryState& State()
{
    static MemoryState* state = new MemoryState;  // lives until exit; handles may outlive statics
    return *state;
}

bool ShouldFail()
{
    MemoryState& s = State();
    if (s.failCountdown > 0 && --s.failCountdown == 0) {
        s.lastError = ErrMemoryFull;
        return true;
    }
    s.lastError = NoError;
    return false;
}

// The file of the shared memory, made on first use; -1 when there is none.
int SharedFile()
{
    MemoryState& s = State();
    if (s.fd >= 0 || s.noRegions) return s.fd;
    HostMemory::EnsureForkHandlers();
    // Sized once far beyond any use: a file in memory holds pages only where they are written. (Where
    // files may not grow that far, sizing it would end the process: large blocks then come from the heap.)
    rlimit fileSize{};
    if (::getrlimit(RLIMIT_FSIZE, &fileSize) != 0 || fileSize.rlim_cur != RLIM_INFINITY) {
        s.noRegions = true;
        return -1;
    }
    s.fd = ::memfd_create("tervalon-host-blocks", MFD_CLOEXEC);
    if (s.fd >= 0 && ::ftruncate(s.fd, off_t(1) << 42) != 0) {
        ::close(s.fd);
        s.fd = -1;
    }
    if (s.fd >= 0) HostMemory::KeepFile(s.fd);
    if (s.fd < 0) s.noRegions = true;
    s.end = 0;
    return s.fd;
}

char* MapRegion(const Region& r, bool shared)
{
    void* p = ::mmap(nullptr, r.capacity, PROT_READ | PROT_WRITE, shared ? MAP_SHARED : MAP_PRIVATE, r.fd, r.offset);
    return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
}

// Whether a region was made before the process last forked: the other process may still read it (it
// shares the file), so neither writes, reuses or clears it; its file is closed with the last region on it.
bool Inherited(const Region* r) { return r->fd != State().fd; }

// Gives a region's pages back to the system and forgets it.
void FreeRegion(Region* r)
{
    MemoryState& s = State();
    const HostMemory::MappingChange change;
    if (r->home != nullptr) ::munmap(r->home, r->capacity);
    if (!Inherited(r)) ::fallocate(r->fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, r->offset, static_cast<off_t>(r->capacity));
    const auto on = s.regionsOnFile.find(r->fd);
    if (on != s.regionsOnFile.end() && --on->second == 0 && r->fd != s.fd) {
        HostMemory::CloseFile(r->fd);
        s.regionsOnFile.erase(on);
    }
    delete r;
}

// A region of at least `bytes` with its home mapped, held once: a kept one that holds them with little
// to spare (its bytes as they were left), else a new one, whose bytes are zero (*zeroed). Null when
// there is no shared memory or no memory left.
Region* MakeRegion(size_t bytes, bool* zeroed)
{
    MemoryState& s = State();
    if (SharedFile() < 0) return nullptr;
    size_t best = s.kept.size();
    for (size_t i = 0; i < s.kept.size(); ++i) {
        const size_t capacity = s.kept[i]->capacity;
        if (capacity >= bytes && capacity - bytes <= bytes / 4 && (best == s.kept.size() || capacity < s.kept[best]->capacity)) best = i;
    }
    Region* r = nullptr;
    if (best < s.kept.size()) {
        r = s.kept[best];
        s.keptBytes -= r->capacity;
        s.kept.erase(s.kept.begin() + static_cast<std::ptrdiff_t>(best));
        *zeroed = false;
    } else {
        r = new Region();
        r->fd = s.fd;
        ++s.regionsOnFile[s.fd];
        r->offset = s.end;
        r->capacity = (bytes + kPage - 1) / kPage * kPage;
        s.end += static_cast<off_t>(r->capacity);
        *zeroed = true;
    }
    if (r->home == nullptr) r->home = MapRegion(*r, true);
    if (r->home == nullptr) {
        FreeRegion(r);
        return nullptr;
    }
    r->refs = 1;
    return r;
}

// Lets go of one hold on a region: the last one keeps it while the kept regions stay within their bounds
// (the oldest go first), or gives it back.
void Unref(Region* r)
{
    if (--r->refs > 0) return;
    MemoryState& s = State();
    r->writer = false;
    if (Inherited(r) || r->capacity > kKeptBytes) {
        FreeRegion(r);
        return;
    }
    while (!s.kept.empty() && (s.kept.size() >= kKeptCount || s.keptBytes + r->capacity > kKeptBytes)) {
        s.keptBytes -= s.kept.front()->capacity;
        FreeRegion(s.kept.front());
        s.kept.erase(s.kept.begin());
    }
    s.kept.push_back(r);
    s.keptBytes += r->capacity;
}

// Whether a copy-on-write view of `capacity` bytes at `p` holds pages of its own (written since it was
// made): the page map tells a page of the view's own from one of the region's without reading either.
// Where the page map cannot be read, its bytes are compared with the region's.
bool ViewWritten(const char* p, size_t capacity, Region* r)
{
    MemoryState& s = State();
    if (s.pagemap == -2) s.pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    const size_t pages = capacity / kPage;
    if (s.pagemap >= 0) {
        constexpr UInt64 kPresent = UInt64(1) << 63, kSwapped = UInt64(1) << 62, kFileOrShared = UInt64(1) << 61;
        UInt64 entries[512];
        const off_t first = static_cast<off_t>(reinterpret_cast<uintptr_t>(p) / kPage * sizeof(UInt64));
        bool readable = true;
        for (size_t done = 0; done < pages && readable;) {
            const size_t n = std::min<size_t>(pages - done, 512);
            const ssize_t got = ::pread(s.pagemap, entries, n * sizeof(UInt64), first + static_cast<off_t>(done * sizeof(UInt64)));
            if (got != static_cast<ssize_t>(n * sizeof(UInt64))) {
                readable = false;
                break;
            }
            for (size_t i = 0; i < n; ++i)
                if ((entries[i] & (kPresent | kSwapped)) != 0 && (entries[i] & kFileOrShared) == 0) return true;
            done += n;
        }
        if (readable) return false;
    }
    const char* bytes = HostMemory::RegionBytes(r);
    return bytes == nullptr || std::memcmp(p, bytes, capacity) != 0;
}

// A large block of at least `bytes` (guard included), written by the caller's handle: a region's home,
// or a heap block when there is no shared memory. *zeroed: its bytes are zero.
char* LargeAlloc(size_t bytes, bool* zeroed)
{
    MemoryState& s = State();
    *zeroed = false;
    if (Region* r = MakeRegion(bytes, zeroed)) {
        r->writer = true;
        s.large[r->home] = LargeBlock{r, false};
        return r->home;
    }
    if (!s.noRegions) return nullptr;  // the shared memory is there, but no memory is left
    char* p = static_cast<char*>(std::malloc(bytes));
    if (p != nullptr) s.large[p] = LargeBlock{};
    return p;
}

// Gives a large block back.
void LargeFree(char* p)
{
    MemoryState& s = State();
    const auto at = s.large.find(p);
    if (at == s.large.end()) return;
    const LargeBlock block = at->second;
    s.large.erase(at);
    if (block.region == nullptr) {
        std::free(p);
    } else if (block.view) {
        const HostMemory::MappingChange change;
        ::munmap(p, block.region->capacity);
        Unref(block.region);
    } else {
        Unref(block.region);  // the home mapping stays with the region
    }
}

}  // namespace

// After a fork, parent and child share the file: a region either writes, reuses or clears could change
// what the other reads. In both, each handle that writes its region's home becomes a copy-on-write view
// of it (same address, same bytes), the kept regions go (their pages stay for the other), and later
// regions lie in a file of the process's own; the regions from before are only read, and released
// without clearing (Inherited). A child that runs another program closes the files on the way.

void HostMemory::AfterFork(bool child)
{
    MemoryState& s = State();
    const MappingChange change;
    for (auto& [p, block] : s.large) {
        Region* r = block.region;
        if (r == nullptr || block.view) continue;
        if (::mmap(p, r->capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, r->fd, r->offset) == MAP_FAILED) continue;
        block.view = true;
        r->writer = false;
        r->home = nullptr;
    }
    const int before = s.fd;
    s.fd = -1;
    s.noRegions = false;
    if (before >= 0 && s.regionsOnFile[before] == 0) {  // (else the last region on it closes it)
        s.regionsOnFile.erase(before);
        CloseFile(before);
    }
    for (Region* r : s.kept) FreeRegion(r);
    s.kept.clear();
    s.keptBytes = 0;
    if (child && s.pagemap >= 0) {  // (it reads the parent's page map)
        ::close(s.pagemap);
        s.pagemap = -2;
    }
}

namespace {

// A block of `size` bytes and its guard; zero-filled unless the caller writes every byte itself.
char* RawAlloc(GSSize size, bool clear = true)
{
    MemoryState& s = State();
    char* p = nullptr;
    if (size > kSpareMax) {
        bool zeroed = false;
        p = LargeAlloc(static_cast<size_t>(size) + kGuard, &zeroed);
        if (zeroed) clear = false;
    } else {
        for (int i = s.spareCount; i-- > 0;)
            if (s.spares[i].size == size) {
                p = s.spares[i].block;
                s.spares[i] = s.spares[--s.spareCount];
                break;
            }
        if (p == nullptr) p = static_cast<char*>(std::malloc(static_cast<size_t>(size) + kGuard));
    }
    if (p == nullptr) return nullptr;
    if (clear) std::memset(p, 0, static_cast<size_t>(size));
    std::memcpy(p + size, kGuardBytes, kGuard);
    return p;
}

bool GuardIntact(const char* p, GSSize size) { return std::memcmp(p + size, kGuardBytes, kGuard) == 0; }

// Gives a block back: a large one is kept as a spare (the oldest spare goes), others are freed.
void RawFree(char* p, GSSize size)
{
    MemoryState& s = State();
    if (size > kSpareMax) {
        LargeFree(p);
        return;
    }
    if (size < kSpareMin) {
        std::free(p);
        return;
    }
    if (s.spareCount == kSpareCount) {
        std::free(s.spares[0].block);
        for (int i = 1; i < kSpareCount; ++i) s.spares[i - 1] = s.spares[i];
        --s.spareCount;
    }
    s.spares[s.spareCount++] = SpareBlock{p, size};
}

void CheckGuard(const char* p, GSSize size, const char* what)
{
    if (p != nullptr && !GuardIntact(p, size)) {
        std::ostringstream msg;
        msg << what << ": write past the end of a block of " << size << " bytes";
        HostEmu::Violation(msg.str());
    }
}

// A handle of `size` bytes whose block (with its guard) is `block`.
GSHandle NewHandle(char* block, GSSize size)
{
    MemoryState& s = State();
    char** master = nullptr;
    if (!s.spareMasters.empty()) {
        master = s.spareMasters.back();
        s.spareMasters.pop_back();
        *master = block;
    } else {
        master = new char*(block);
    }
    s.handles[master] = Block{size};
    return master;
}

GSHandle AllocateHandle(GSSize size, bool clear)
{
    if (size < 0) {
        State().lastError = ErrParam;
        return nullptr;
    }
    if (ShouldFail()) return nullptr;
    char* block = RawAlloc(size, clear);
    if (block == nullptr) {
        State().lastError = ErrMemoryFull;
        return nullptr;
    }
    return NewHandle(block, size);
}

}  // namespace

GSHandle BMAllocateHandle(GSSize size, Int32, Int32) { return AllocateHandle(size, true); }

GSHandle HostMemory::AllocateUncleared(GSSize size) { return AllocateHandle(size, false); }

void HostMemory::ReleaseKeptBlocks()
{
    MemoryState& s = State();
    for (Region* r : s.kept) FreeRegion(r);
    s.kept.clear();
    s.keptBytes = 0;
}

const char* HostMemory::RegionBytes(Region* region)
{
    if (region->home == nullptr) region->home = MapRegion(*region, true);
    return region->home;
}

size_t HostMemory::RegionSize(const Region* region) { return region->size; }

void HostMemory::RetainRegion(Region* region) { ++region->refs; }

void HostMemory::ReleaseRegion(Region* region) { Unref(region); }

HostMemory::Region* HostMemory::NewRegion(size_t size, char** fill)
{
    bool zeroed = false;
    Region* r = MakeRegion(size + kGuard, &zeroed);
    if (r == nullptr) return nullptr;
    r->size = size;
    std::memcpy(r->home + size, kGuardBytes, kGuard);  // as a handle's: views of the region are handles
    *fill = r->home;
    return r;
}

HostMemory::Region* HostMemory::TakeRegion(GSHandle handle)
{
    MemoryState& s = State();
    const Block* b = handle != nullptr ? s.handles.Find(handle) : nullptr;
    if (b == nullptr) return nullptr;
    char* p = *handle;
    const auto at = s.large.find(p);
    if (at == s.large.end() || at->second.region == nullptr) return nullptr;
    LargeBlock& block = at->second;
    Region* r = block.region;
    const size_t size = static_cast<size_t>(b->size);
    if (!block.view) {
        // The handle wrote the region: it becomes a copy-on-write view of it, at its address.
        const MappingChange change;
        if (::mmap(p, r->capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, r->fd, r->offset) == MAP_FAILED) return nullptr;
        block.view = true;
        r->writer = false;
        r->home = nullptr;
        r->size = size;
        ++r->refs;
        return r;
    }
    if (r->size == size && !ViewWritten(p, r->capacity, r)) {
        ++r->refs;
        return r;
    }
    // A view written to: its bytes go to a region of their own (of the view's size of mapping), which the
    // handle then views, so that its pages of its own go.
    bool zeroed = false;
    Region* own = MakeRegion(r->capacity, &zeroed);
    if (own == nullptr) return nullptr;
    if (own->capacity != r->capacity) {  // a kept region a little larger: the view keeps its mapping's size
        Unref(own);
        return nullptr;
    }
    std::memcpy(own->home, p, size + kGuard);
    own->size = size;
    const MappingChange change;
    if (::mmap(p, own->capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, own->fd, own->offset) == MAP_FAILED) {
        Unref(own);
        return nullptr;
    }
    block.region = own;
    Unref(r);
    ++own->refs;  // the handle's view and the caller's hold
    return own;
}

GSHandle HostMemory::ViewHandle(Region* region)
{
    if (ShouldFail()) return nullptr;
    char* p = MapRegion(*region, false);
    if (p == nullptr) {
        State().lastError = ErrMemoryFull;
        return nullptr;
    }
    ++region->refs;
    State().large[p] = LargeBlock{region, true};
    return NewHandle(p, static_cast<GSSize>(region->size));
}

GSHandle HostMemory::AllocateCopy(const void* bytes, GSSize size)
{
    GSHandle h = AllocateHandle(size, false);
    if (h != nullptr && size > 0) std::memcpy(*h, bytes, static_cast<size_t>(size));
    return h;
}

GSHandle BMhAll(GSSize size) { return BMAllocateHandle(size); }
GSHandle BMhAllClear(GSSize size) { return BMAllocateHandle(size); }

bool BMIsHandleLive(GSHandle handle) { return handle != nullptr && State().handles.Contains(handle); }

GSSize HostMemory::LiveSize(GSHandle handle)
{
    if (handle == nullptr) return -1;
    const Block* b = State().handles.Find(handle);
    if (b == nullptr) return -1;
    CheckGuard(*handle, b->size, "BMGetHandleSize");
    return b->size;
}

static Block* FindHandle(GSHandle handle, const char* call)
{
    if (handle == nullptr) return nullptr;
    Block* b = State().handles.Find(handle);
    if (b == nullptr) HostEmu::Violation(std::string(call) + ": not a live handle (released twice or never allocated)");
    return b;
}

GSErrCode BMhSetSize(GSHandle handle, GSSize newSize)
{
    Block* b = FindHandle(handle, "BMhSetSize");
    if (b == nullptr || newSize < 0) return ErrParam;
    CheckGuard(*handle, b->size, "BMhSetSize");
    if (ShouldFail()) return ErrMemoryFull;
    char* fresh = RawAlloc(newSize, false);
    if (fresh == nullptr) return ErrMemoryFull;
    const GSSize kept = std::min(newSize, b->size);
    std::memcpy(fresh, *handle, static_cast<size_t>(kept));
    std::memset(fresh + kept, 0, static_cast<size_t>(newSize - kept));
    RawFree(*handle, b->size);
    *handle = fresh;
    b->size = newSize;
    return NoError;
}

GSHandle BMReallocHandle(GSHandle handle, GSSize newSize, Int32, Int32)
{
    if (handle == nullptr) return BMAllocateHandle(newSize);
    return BMhSetSize(handle, newSize) == NoError ? handle : nullptr;
}

GSSize BMGetHandleSize(GSHandle handle)
{
    Block* b = FindHandle(handle, "BMGetHandleSize");
    if (b == nullptr) return 0;
    CheckGuard(*handle, b->size, "BMGetHandleSize");
    return b->size;
}
GSSize BMhGetSize(GSHandle handle) { return BMGetHandleSize(handle); }

void BMKillHandle(GSHandle* handle)
{
    if (handle == nullptr || *handle == nullptr) return;
    if (Block* b = FindHandle(*handle, "BMKillHandle")) {
        const GSSize size = b->size;
        CheckGuard(**handle, size, "BMKillHandle");
        RawFree(**handle, size);
        MemoryState& s = State();
        s.handles.Erase(*handle);
        if (s.spareMasters.size() < kSpareMasters) s.spareMasters.push_back(*handle);
        else delete *handle;
    }
    *handle = nullptr;
}
void BMhKill(GSHandle* handle) { BMKillHandle(handle); }

GSErrCode BMHandleToHandle(GSHandle source, GSHandle* target)
{
    if (target == nullptr) return ErrParam;
    *target = nullptr;
    Block* b = FindHandle(source, "BMHandleToHandle");
    if (b == nullptr) return ErrParam;
    GSHandle copy = HostMemory::AllocateCopy(*source, b->size);
    if (copy == nullptr) return ErrMemoryFull;
    *target = copy;
    return NoError;
}

GSErrCode BMPtrToHandle(GSConstPtr source, GSHandle* target, GSSize size)
{
    if (target == nullptr || size < 0 || (source == nullptr && size > 0)) return ErrParam;
    *target = HostMemory::AllocateCopy(source, size);
    return *target == nullptr ? ErrMemoryFull : NoError;
}

GSErrCode BMHandleAndHandle(GSHandle source, GSHandle target)
{
    Block* bs = FindHandle(source, "BMHandleAndHandle");
    Block* bt = FindHandle(target, "BMHandleAndHandle");
    if (bs == nullptr || bt == nullptr) return ErrParam;
    GSSize old = bt->size, add = bs->size;
    GSErrCode err = BMhSetSize(target, old + add);
    if (err != NoError) return err;
    std::memcpy(*target + old, *source, static_cast<size_t>(add));
    return NoError;
}

GSPtr BMAllocatePtr(GSSize size, Int32, Int32)
{
    if (size < 0) return nullptr;
    if (ShouldFail()) return nullptr;
    char* p = RawAlloc(size);
    if (p == nullptr) return nullptr;
    State().ptrs.emplace(p, Block{size});
    return p;
}
GSPtr BMpAll(GSSize size) { return BMAllocatePtr(size); }
GSPtr BMpAllClear(GSSize size) { return BMAllocatePtr(size); }

GSSize BMGetPtrSize(GSPtr ptr)
{
    auto it = State().ptrs.find(ptr);
    if (it == State().ptrs.end()) {
        HostEmu::Violation("BMGetPtrSize: not a live pointer block");
        return 0;
    }
    return it->second.size;
}

void BMKillPtr(GSPtr* ptr)
{
    if (ptr == nullptr || *ptr == nullptr) return;
    auto it = State().ptrs.find(*ptr);
    if (it == State().ptrs.end()) {
        HostEmu::Violation("BMKillPtr: not a live pointer block (released twice or never allocated)");
    } else {
        CheckGuard(*ptr, it->second.size, "BMKillPtr");
        RawFree(*ptr, it->second.size);
        State().ptrs.erase(it);
    }
    *ptr = nullptr;
}
void BMpKill(GSPtr* ptr) { BMKillPtr(ptr); }

GSErrCode BMError() { return State().lastError; }

namespace HostEmu {
Int32 LiveHandleCount() { return static_cast<Int32>(State().handles.Size()); }
Int32 LivePtrCount() { return static_cast<Int32>(State().ptrs.size()); }
void FailAllocationAfter(Int32 countdown) { State().failCountdown = countdown < 0 ? 0 : countdown; }
bool CheckAllBlocks()
{
    bool intact = true;
    State().handles.ForEach([&](char** h, const Block& b) {
        if (intact && !GuardIntact(*h, b.size)) {
            Violation("write past the end of a handle of " + std::to_string(b.size) + " bytes");
            intact = false;
        }
    });
    if (!intact) return false;
    for (auto& [p, b] : State().ptrs)
        if (!GuardIntact(p, b.size)) {
            Violation("write past the end of a pointer block of " + std::to_string(b.size) + " bytes");
            return false;
        }
    return true;
}
}  // namespace HostEmu
