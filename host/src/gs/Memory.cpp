// Tracked memory handles and pointer blocks with guard bytes.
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
constexpr GSSize kSpareMin = 1024, kSpareMax = 1 << 20;
constexpr int kSpareCount = 4;

// Blocks above the spares' sizes released lately, kept (up to a bound) for the next request they hold
// with little to spare: a large array read, copied and released once per rebuild of a surface then comes
// back in memory the process already touched. Given back to the heap, such a block is split by the small
// allocations that follow, and the next large request takes fresh pages, each first touched at a price.
// A block is handed out for a request at most a quarter smaller than it holds. Under the address
// sanitizer nothing is kept, so that it still sees every use of a released block.
struct KeptBlock {
    char* block = nullptr;
    size_t capacity = 0;  // the bytes allocated, guard included
};
constexpr size_t kKeptBytes = HostMemory::kKeepsReleasedMemory ? size_t(256) << 20 : 0;
constexpr size_t kKeptCount = 32;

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
    // Blocks above the spares' sizes: the live ones by address with the bytes they hold, the kept ones.
    std::unordered_map<char*, size_t> largeCapacity;
    std::vector<KeptBlock> kept;
    size_t keptBytes = 0;
    std::vector<char**> spareMasters;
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

// A large block of at least `bytes` (guard included): a kept one that holds them with little to spare,
// else a new one.
char* LargeAlloc(size_t bytes)
{
    MemoryState& s = State();
    size_t best = s.kept.size();
    for (size_t i = 0; i < s.kept.size(); ++i) {
        const size_t capacity = s.kept[i].capacity;
        if (capacity >= bytes && capacity - bytes <= bytes / 4 && (best == s.kept.size() || capacity < s.kept[best].capacity)) best = i;
    }
    char* p = nullptr;
    size_t capacity = bytes;
    if (best < s.kept.size()) {
        p = s.kept[best].block;
        capacity = s.kept[best].capacity;
        s.keptBytes -= capacity;
        s.kept.erase(s.kept.begin() + static_cast<std::ptrdiff_t>(best));
    } else {
        p = static_cast<char*>(std::malloc(bytes));
        if (p == nullptr) return nullptr;
    }
    s.largeCapacity[p] = capacity;
    return p;
}

// Gives a large block back: kept while the kept ones stay within their bounds (the oldest go first).
void LargeFree(char* p)
{
    MemoryState& s = State();
    const auto at = s.largeCapacity.find(p);
    const size_t capacity = at != s.largeCapacity.end() ? at->second : 0;
    if (at != s.largeCapacity.end()) s.largeCapacity.erase(at);
    if (capacity == 0 || capacity > kKeptBytes) {
        std::free(p);
        return;
    }
    while (!s.kept.empty() && (s.kept.size() >= kKeptCount || s.keptBytes + capacity > kKeptBytes)) {
        std::free(s.kept.front().block);
        s.keptBytes -= s.kept.front().capacity;
        s.kept.erase(s.kept.begin());
    }
    s.kept.push_back(KeptBlock{p, capacity});
    s.keptBytes += capacity;
}

// A block of `size` bytes and its guard; zero-filled unless the caller writes every byte itself.
char* RawAlloc(GSSize size, bool clear = true)
{
    MemoryState& s = State();
    char* p = nullptr;
    if (size > kSpareMax) {
        p = LargeAlloc(static_cast<size_t>(size) + kGuard);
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

}  // namespace

GSHandle BMAllocateHandle(GSSize size, Int32, Int32) { return AllocateHandle(size, true); }

GSHandle HostMemory::AllocateUncleared(GSSize size) { return AllocateHandle(size, false); }

void HostMemory::ReleaseKeptBlocks()
{
    MemoryState& s = State();
    for (const KeptBlock& k : s.kept) std::free(k.block);
    s.kept.clear();
    s.keptBytes = 0;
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
