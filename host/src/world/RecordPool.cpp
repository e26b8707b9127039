// Memory for element records. A project of a million elements holds a million records of some hundred
// bytes, made one after the other and read at random places. One heap allocation each, they are spread
// over the heap's small pages: making them touches a fresh page every few records, and reading them
// misses the address translation nearly every time. Here they are cut from blocks of 32 MiB aligned to
// huge pages (a request only: without huge pages the blocks work as well); a record that goes leaves its
// place for the next one. The blocks go back when no record is left. Under the address sanitizer every
// record is a heap allocation of its own, so that it still sees each use of a record that went.
#include <sys/mman.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "World.hpp"
#include "gs/MemoryInternal.hpp"

namespace World {

namespace {

constexpr bool kPooled = HostMemory::kKeepsReleasedMemory;

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kBlockBytes = std::size_t{32} << 20;
// Places on whole cache lines (the blocks start on huge pages): a record's first line holds what most
// reads check.
constexpr std::size_t kLine = 64;
constexpr std::size_t kPlace = (sizeof(ElementRecord) + kLine - 1) / kLine * kLine;

struct Pool {
    std::vector<char*> blocks;
    char* next = nullptr;  // the first place never used in the last block
    char* end = nullptr;
    void* free = nullptr;  // places of records that went, each holding the next one's address
    std::size_t live = 0;
};

Pool& ThePool()
{
    static Pool* pool = new Pool();  // records may outlive statics
    return *pool;
}

}  // namespace

void* ElementRecord::operator new(std::size_t bytes)
{
    if (!kPooled || bytes != sizeof(ElementRecord)) return ::operator new(bytes);
    Pool& pool = ThePool();
    void* place = pool.free;
    if (place != nullptr) {
        pool.free = *static_cast<void**>(place);
    } else {
        if (pool.next == pool.end) {
            char* block = static_cast<char*>(std::aligned_alloc(kHugePage, kBlockBytes));
            if (block == nullptr) throw std::bad_alloc();
            ::madvise(block, kBlockBytes, MADV_HUGEPAGE);
            pool.blocks.push_back(block);
            pool.next = block;
            pool.end = block + kBlockBytes / kPlace * kPlace;
        }
        place = pool.next;
        pool.next += kPlace;
    }
    ++pool.live;
    return place;
}

void ElementRecord::operator delete(void* record, std::size_t bytes) noexcept
{
    if (record == nullptr) return;
    if (!kPooled || bytes != sizeof(ElementRecord)) {
        ::operator delete(record);
        return;
    }
    Pool& pool = ThePool();
    *static_cast<void**>(record) = pool.free;
    pool.free = record;
    if (--pool.live > 0) return;
    for (char* block : pool.blocks) std::free(block);
    pool.blocks.clear();
    pool.next = pool.end = nullptr;
    pool.free = nullptr;
}

}  // namespace World
