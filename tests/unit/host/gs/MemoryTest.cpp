// Handles: exact sizes, zero fill, tracking of live handles, the guard byte past the end, the reuse of
// large released blocks and injected allocation failures.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "GSRoot.hpp"
#include "HostEmu.hpp"
#include "../../../../host/src/gs/MemoryInternal.hpp"

namespace {

struct StrictOn {
    bool was = HostEmu::IsStrict();
    StrictOn() { HostEmu::SetStrict(true); }
    ~StrictOn() { HostEmu::SetStrict(was); }
};

TEST(Memory, HandlesAreExactZeroFilledAndTracked)
{
    StrictOn strict;
    Int32 live = HostEmu::LiveHandleCount();
    GSHandle h = BMAllocateHandle(48);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(BMGetHandleSize(h), 48);
    for (int i = 0; i < 48; ++i) EXPECT_EQ((*h)[i], 0);
    (*h)[0] = 7;
    h = BMReallocHandle(h, 96);
    EXPECT_EQ(BMGetHandleSize(h), 96);
    EXPECT_EQ((*h)[0], 7);
    EXPECT_EQ((*h)[95], 0);
    GSHandle copy = nullptr;
    ASSERT_EQ(BMHandleToHandle(h, &copy), NoError);
    EXPECT_EQ(BMGetHandleSize(copy), 96);
    EXPECT_EQ(HostEmu::LiveHandleCount(), live + 2);
    GSHandle alias = h;
    BMKillHandle(&h);
    EXPECT_EQ(h, nullptr);
    EXPECT_THROW(BMKillHandle(&alias), HostEmu::StrictViolation);  // released twice
    BMKillHandle(&copy);
    EXPECT_EQ(HostEmu::LiveHandleCount(), live);
}

TEST(Memory, WritePastTheEndIsCaught)
{
    StrictOn strict;
    GSHandle h = BMAllocateHandle(16);
    (*h)[16] = 1;  // one byte too far, into the guard
    EXPECT_THROW(BMGetHandleSize(h), HostEmu::StrictViolation);
    (*h)[16] = static_cast<char>(0xA5);
    BMKillHandle(&h);
}

TEST(Memory, ALargeReleasedBlockServesTheNextRequestZeroFilledAndGuarded)
{
    StrictOn strict;
    const GSSize size = 30000;
    GSHandle a = BMAllocateHandle(size);
    std::memset(*a, 0x5C, static_cast<size_t>(size));
    const char* block = *a;
    BMKillHandle(&a);
    GSHandle b = BMAllocateHandle(size);
    EXPECT_EQ(*b, block);
    for (GSSize i = 0; i < size; ++i) ASSERT_EQ((*b)[i], 0) << i;
    (*b)[size] = 1;
    EXPECT_THROW(BMGetHandleSize(b), HostEmu::StrictViolation);
    (*b)[size] = static_cast<char>(0xA5);
    BMKillHandle(&b);
}

// Above a mebibyte a released block serves a later request of up to a quarter less, zero-filled and
// guarded at the request's end; a request much smaller gets a block of its own. (The address sanitizer
// sees every release: there nothing is kept.)
TEST(Memory, AVeryLargeReleasedBlockServesARequestOfAboutItsSize)
{
    StrictOn strict;
    const GSSize size = 3 << 20, smaller = size - 1000;
    GSHandle a = BMAllocateHandle(size);
    std::memset(*a, 0x5C, static_cast<size_t>(size));
    const char* block = *a;
    BMKillHandle(&a);
    GSHandle small = BMAllocateHandle(size / 2);
    GSHandle b = BMAllocateHandle(smaller);
    EXPECT_NE(*small, block);
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(*b, block);
#endif
    EXPECT_EQ(BMGetHandleSize(b), smaller);
    for (GSSize i = 0; i < smaller; ++i) ASSERT_EQ((*b)[i], 0) << i;
    (*b)[smaller] = 1;
    EXPECT_THROW(BMGetHandleSize(b), HostEmu::StrictViolation);
    (*b)[smaller] = static_cast<char>(0xA5);
    BMKillHandle(&b);
    BMKillHandle(&small);
}

// A large handle's bytes taken over by the host, and handles viewing them: each reads the bytes it was
// made with until it writes, and what one writes neither the stored bytes nor another handle see. A view
// nothing wrote hands back the region it views; one written to hands back a new region with its bytes.
TEST(Memory, LargeBlocksAreSharedCopyOnWrite)
{
    StrictOn strict;
    const Int32 live = HostEmu::LiveHandleCount();
    const GSSize size = (3 << 20) + 100;
    GSHandle written = BMAllocateHandle(size);
    std::memset(*written, 'A', static_cast<size_t>(size));
    char* const address = *written;
    HostMemory::Region* stored = HostMemory::TakeRegion(written);
    if (stored == nullptr) {  // no shared memory (the address sanitizer's build): values are copied
        BMKillHandle(&written);
        GTEST_SKIP() << "large blocks are heap blocks here";
    }
    EXPECT_EQ(*written, address);
    EXPECT_EQ(HostMemory::RegionSize(stored), static_cast<size_t>(size));
    auto holds = [size](const char* bytes, char c) {
        for (GSSize i = 0; i < size; i += 4093)
            if (bytes[i] != c) return false;
        return bytes[size - 1] == c;
    };
    EXPECT_TRUE(holds(*written, 'A'));
    std::memset(*written, 'B', static_cast<size_t>(size));  // the caller goes on writing its handle
    EXPECT_TRUE(holds(HostMemory::RegionBytes(stored), 'A'));

    GSHandle read = HostMemory::ViewHandle(stored);
    GSHandle other = HostMemory::ViewHandle(stored);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(BMGetHandleSize(read), size);
    EXPECT_TRUE(holds(*read, 'A'));
    HostMemory::Region* same = HostMemory::TakeRegion(other);  // nothing written: the stored region
    EXPECT_EQ(same, stored);
    (*read)[4096 * 5] = 'C';
    EXPECT_EQ(HostMemory::RegionBytes(stored)[4096 * 5], 'A');
    EXPECT_EQ((*other)[4096 * 5], 'A');
    HostMemory::Region* own = HostMemory::TakeRegion(read);  // written: a region with its bytes
    ASSERT_NE(own, nullptr);
    EXPECT_NE(own, stored);
    EXPECT_EQ(HostMemory::RegionBytes(own)[4096 * 5], 'C');
    EXPECT_EQ(HostMemory::RegionBytes(own)[0], 'A');
    EXPECT_EQ((*read)[4096 * 5], 'C');

    (*read)[size] = 1;  // a view's end is guarded as any handle's
    EXPECT_THROW(BMGetHandleSize(read), HostEmu::StrictViolation);
    (*read)[size] = static_cast<char>(0xA5);
    for (GSHandle* h : {&written, &read, &other}) BMKillHandle(h);
    for (HostMemory::Region* r : {stored, same, own}) HostMemory::ReleaseRegion(r);
    EXPECT_EQ(HostEmu::LiveHandleCount(), live);
}

// Parent and child after a fork each write their handles, make new large blocks and let go of old ones,
// the child while the parent still works and the other way round: neither sees a byte the other wrote, and
// each one's stored bytes stay as they were.
TEST(Memory, AForkedChildAndItsParentChangeNoLargeBlockOfTheOther)
{
    const GSSize size = 2 << 20;
    auto fill = [size](char* bytes, char c) { std::memset(bytes, c, static_cast<size_t>(size)); };
    auto holds = [size](const char* bytes, char c) {
        for (GSSize i = 0; i < size; i += 4096)
            if (bytes[i] != c) return false;
        return true;
    };
    // Works on the blocks made before the fork, as either process may: writes the handle, makes blocks,
    // lets go of the stored bytes `gone` and checks that `kept` still holds 'S'.
    auto work = [&](GSHandle handle, char own, HostMemory::Region* gone, HostMemory::Region* kept) {
        fill(*handle, own);
        if (gone != nullptr) HostMemory::ReleaseRegion(gone);
        std::vector<GSHandle> made;
        for (int i = 0; i < 3; ++i) {
            made.push_back(BMAllocateHandle(size));
            fill(*made.back(), own);
        }
        char* bytes = nullptr;
        HostMemory::Region* region = HostMemory::NewRegion(static_cast<size_t>(size), &bytes);
        if (region != nullptr) fill(bytes, own);
        const bool intact = kept == nullptr || holds(HostMemory::RegionBytes(kept), 'S');
        for (GSHandle& h : made) BMKillHandle(&h);
        if (region != nullptr) HostMemory::ReleaseRegion(region);
        return intact && holds(*handle, own);
    };
    GSHandle handle = BMAllocateHandle(size);
    fill(*handle, 'P');
    HostMemory::Region* stored[2] = {};
    for (HostMemory::Region*& r : stored) {
        char* bytes = nullptr;
        r = HostMemory::NewRegion(static_cast<size_t>(size), &bytes);
        if (r != nullptr) fill(bytes, 'S');
    }
    int turn[2];
    ASSERT_EQ(pipe(turn), 0);
    const pid_t child = fork();
    if (child == 0) {  // lets go of the first stored region, keeps the second, then reads after the parent
        bool ok = work(handle, 'c', stored[0], stored[1]);
        char go = 0;
        ok = ok && read(turn[0], &go, 1) == 1;
        ok = ok && holds(*handle, 'c') && (stored[1] == nullptr || holds(HostMemory::RegionBytes(stored[1]), 'S'));
        _exit(ok ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    // The parent the other way round, while the child is still there.
    EXPECT_TRUE(work(handle, 'p', stored[1], stored[0]));
    ASSERT_EQ(write(turn[1], "g", 1), 1);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child saw bytes of the parent";
    EXPECT_TRUE(holds(*handle, 'p'));
    if (stored[0] != nullptr) {
        EXPECT_TRUE(holds(HostMemory::RegionBytes(stored[0]), 'S'));
        HostMemory::ReleaseRegion(stored[0]);
    }
    close(turn[0]);
    close(turn[1]);
    BMKillHandle(&handle);
    // The file from before the fork went with its last block: one file of shared memory is left open.
    int files = 0;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (std::filesystem::read_symlink(fd.path(), ec).string().find("tervalon-host-blocks") != std::string::npos) ++files;
    }
    EXPECT_LE(files, 1);
}

TEST(Memory, AllocationCanBeMadeToFail)
{
    HostEmu::FailAllocationAfter(2);
    GSHandle a = BMAllocateHandle(8);
    GSHandle b = BMAllocateHandle(8);
    EXPECT_EQ(BMError(), ErrMemoryFull);
    GSHandle c = BMAllocateHandle(8);
    EXPECT_NE(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_NE(c, nullptr);
    BMKillHandle(&a);
    BMKillHandle(&c);
}

}  // namespace
