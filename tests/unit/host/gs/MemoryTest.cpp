// Handles: exact sizes, zero fill, tracking of live handles, the guard byte past the end, the reuse of
// large released blocks and injected allocation failures.
#include <gtest/gtest.h>

#include <cstring>

#include "GSRoot.hpp"
#include "HostEmu.hpp"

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
