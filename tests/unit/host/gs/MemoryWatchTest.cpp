// The memory watch: the peak of what the process holds counts every page of the host's large blocks once,
// whether a mapping shows it or not, and the process's own memory at its highest.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "GSRoot.hpp"
#include "HostEmu.hpp"
#include "../../../../host/src/gs/MemoryInternal.hpp"

namespace {

constexpr double MB = 1024.0 * 1024.0;
constexpr GSSize Block = 64 << 20;

// Reads every byte (as a reader of an array does), so that every page of the block is mapped, with a
// sample after each mebibyte as the watch's thread takes them while a reader goes: between two samples
// the watch cannot tell the pages a reader maps from the process's own, so it takes them as both.
void ReadAll(const char* bytes, size_t size)
{
    unsigned sum = 0;
    for (size_t i = 0; i < size; ++i) {
        sum += static_cast<unsigned char>(bytes[i]);
        if ((i + 1) % (1 << 20) == 0) HostEmu::PeakMemoryBytes();
    }
    [[maybe_unused]] static volatile unsigned sink;
    sink = sum;
}

// A region of `Block` bytes written through a handle and taken over by the host, the handle gone: its
// pages are held and nothing maps them. Null where large blocks are heap blocks.
HostMemory::Region* StoredBlock(char fill)
{
    GSHandle h = BMAllocateHandle(Block);
    std::memset(*h, fill, static_cast<size_t>(Block));
    HostMemory::Region* region = HostMemory::TakeRegion(h);
    BMKillHandle(&h);
    return region;
}

// Runs `body` in a child process, which writes what went wrong (empty: nothing) to the pipe; the watch
// then starts with the child, nothing before it counted but what the child holds.
template <class Body>
std::string InChild(Body body)
{
    int fds[2];
    if (pipe(fds) != 0) return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string wrong = body();
        const bool sent = write(fds[1], wrong.data(), wrong.size()) == static_cast<ssize_t>(wrong.size());
        _exit(sent ? 0 : 1);
    }
    close(fds[1]);
    std::string wrong;
    char text[512];
    for (ssize_t n; (n = read(fds[0], text, sizeof text)) > 0;) wrong.append(text, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) wrong += " (the child did not end well)";
    return wrong;
}

std::string Figure(const char* what, double bytes, const char* against, double other)
{
    char line[200];
    std::snprintf(line, sizeof line, "%s %.1f MB, %s %.1f MB; ", what, bytes / MB, against, other / MB);
    return line;
}

// The host's block written and then unmapped still counts (the kernel's high-water mark no longer sees
// it); a block read through two mappings counts once; a mapping of a stored block that goes leaves no
// count behind of what it showed.
TEST(MemoryWatch, CountsEveryHeldPageOnceMappedOrNot)
{
    const std::string wrong = InChild([]() -> std::string {
        // Without a thread the samples fall where the host unmaps and where the test reads the peak, so that
        // every figure is exact.
        HostEmu::StartMemoryWatch(0);
        const double start = HostEmu::PeakMemoryBytes(), heldBefore = HostEmu::HeldLargeBlockBytes();
        if (!(start > 0.0)) return "no peak at the start";
        HostMemory::Region* first = StoredBlock('a');
        if (first == nullptr) return "";  // large blocks are heap blocks here: the kernel counts them
        std::string out;
        const double held = HostEmu::HeldLargeBlockBytes() - heldBefore;
        if (held < Block) out += Figure("held after the handle went", held, "written", Block);

        // Read through a view that then goes: the pages it showed are still held, once.
        GSHandle view = HostMemory::ViewHandle(first);
        ReadAll(*view, static_cast<size_t>(Block));
        BMKillHandle(&view);
        const double afterView = HostEmu::PeakMemoryBytes();
        if (afterView > start + Block + 4 * MB) out += Figure("peak after a view of the block went", afterView - start, "held", Block);

        // A spike of the process's own memory on top of the block nothing maps.
        {
            void* own = mmap(nullptr, static_cast<size_t>(Block), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (own == MAP_FAILED) return "no memory for the spike";
            std::memset(own, 1, static_cast<size_t>(Block));
            munmap(own, static_cast<size_t>(Block));
        }
        const double spike = HostEmu::PeakMemoryBytes();
        if (spike < start + 2 * Block - 4 * MB) out += Figure("peak with the spike", spike - start, "at least", 2 * Block);

        // The same block mapped twice, every page of both read: still one block.
        GSHandle again = HostMemory::ViewHandle(first);
        const char* home = HostMemory::RegionBytes(first);
        ReadAll(*again, static_cast<size_t>(Block));
        ReadAll(home, static_cast<size_t>(Block));
        const double twice = HostEmu::PeakMemoryBytes();
        if (twice > spike + 4 * MB) out += Figure("peak with the block mapped twice", twice - start, "before", spike - start);
        BMKillHandle(&again);
        HostMemory::ReleaseRegion(first);
        HostMemory::ReleaseKeptBlocks();
        const double left = HostEmu::HeldLargeBlockBytes() - heldBefore;
        if (left > 0.0) out += Figure("held after the block went", left, "expected", 0.0);
        return out;
    });
    EXPECT_EQ(wrong, "");
}

// With its thread the watch samples on its own while a reader maps a stored block page by page: what it
// takes twice stays within what the reader maps in a few samples' time, far below the block.
TEST(MemoryWatch, ItsThreadSamplesWhileAReaderMapsAStoredBlock)
{
    const std::string wrong = InChild([]() -> std::string {
        HostEmu::StartMemoryWatch();
        const double start = HostEmu::PeakMemoryBytes();
        HostMemory::Region* stored = StoredBlock('b');
        if (stored == nullptr) return "";
        GSHandle view = HostMemory::ViewHandle(stored);
        unsigned sum = 0;
        for (GSSize i = 0; i < Block; ++i) sum += static_cast<unsigned char>((*view)[i]);
        [[maybe_unused]] static volatile unsigned sink;
        sink = sum;
        const double peak = HostEmu::PeakMemoryBytes();
        std::string out;
        if (peak > start + 1.5 * Block) out += Figure("peak while a view was read", peak - start, "held", Block);
        if (!(HostEmu::MemoryWatchSeconds() > 0.0)) out += "the watch's thread took no time; ";
        BMKillHandle(&view);
        HostMemory::ReleaseRegion(stored);
        return out;
    });
    EXPECT_EQ(wrong, "");
}

}  // namespace
