// The memory the process holds, measured for benchmarks and tests: what the kernel counts as resident
// (RssAnon + RssFile) plus every page the host's files of large blocks hold, mapped or not.
//
// The kernel's own figures do not tell it: a page of such a file counts in RssShmem once for each mapping
// that maps it, and not at all while none does (a large array the world keeps and nothing reads), though
// the process holds it all the time. So the watch counts those pages by the files themselves (the pages a
// file in memory holds, from fstat) in place of RssShmem: at a sample, the memory held is
//     RssAnon + RssFile + held = (VmRSS - RssShmem) + held,
// each page once. Between samples the kernel's high-water mark of VmRSS (reset at every sample through
// /proc/self/clear_refs) gives the highest VmRSS, so a peak of the process's own memory is caught however
// short it was; the difference held - RssShmem is taken at the samples on either side. It changes at once
// only where the host maps or unmaps such pages or gives them back, and those places take a sample just
// before and start a new interval just after (MappingChange); otherwise it drifts by page faults only,
// so what the watch can be off by is what the process faults in during one sampling period.
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "HostEmu.hpp"
#include "gs/MemoryInternal.hpp"

namespace {

// What /proc/self/status says, in bytes.
struct Status {
    double highWater = 0.0, anon = 0.0, file = 0.0, shmem = 0.0;
};

struct WatchState {
    std::recursive_mutex lock;
    std::vector<int> files;  // the open files of large blocks
    // The watch: the process it runs in (0: none), its thread, its figures.
    pid_t pid = 0;
    long period = 0;  // nanoseconds between samples of the thread (0: no thread)
    pthread_t thread{};
    bool threadRuns = false;
    clockid_t threadClock{};
    int status = -1, clearRefs = -1;
    bool resets = false;  // the kernel's high-water mark can be reset (else each sample reads VmRSS)
    double peak = 0.0;
    double unmapped = 0.0;  // held - RssShmem at the last sample
    int changes = 0;        // the MappingChange scopes open (on the thread that holds the lock)
};

WatchState& Watch()
{
    static WatchState* state = new WatchState;  // lives until exit: the watch's thread may still run then
    return *state;
}

bool ReadStatus(int fd, Status* s)
{
    char text[4096];
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0) return false;
    text[n] = 0;
    auto field = [&](const char* name, double* value) {
        const char* at = std::strstr(text, name);
        if (at == nullptr) return false;
        *value = std::strtod(at + std::strlen(name), nullptr) * 1024.0;
        return true;
    };
    return field("VmHWM:", &s->highWater) && field("RssAnon:", &s->anon) && field("RssFile:", &s->file) &&
           field("RssShmem:", &s->shmem);
}

double HeldBytes(WatchState& w)
{
    double bytes = 0.0;
    for (const int fd : w.files) {
        struct stat st {};
        if (::fstat(fd, &st) == 0) bytes += static_cast<double>(st.st_blocks) * 512.0;
    }
    return bytes;
}

// One sample (the lock held): the interval since the last one peaks at the kernel's high-water mark of
// VmRSS plus the larger unmapped part of its two ends; a new interval starts.
void Sample(WatchState& w)
{
    Status s;
    if (!ReadStatus(w.status, &s)) return;
    const double unmapped = HeldBytes(w) - s.shmem;
    const double resident = w.resets ? s.highWater : s.anon + s.file + s.shmem;
    w.peak = std::max(w.peak, resident + std::max(w.unmapped, unmapped));
    if (w.resets) w.resets = ::pwrite(w.clearRefs, "5", 1, 0) == 1;
    w.unmapped = unmapped;
}

// After the unmapped part jumped (the lock held since the sample before it): the high-water mark still
// holds VmRSS from before the jump, which the sample before counted, so the next interval starts here.
void Restart(WatchState& w)
{
    Status s;
    if (!ReadStatus(w.status, &s)) return;
    if (w.resets) w.resets = ::pwrite(w.clearRefs, "5", 1, 0) == 1;
    w.unmapped = HeldBytes(w) - s.shmem;
    w.peak = std::max(w.peak, s.anon + s.file + s.shmem + w.unmapped);
}

void* Run(void*)
{
    WatchState& w = Watch();
    const pid_t pid = ::getpid();
    timespec next{};
    ::clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        next.tv_nsec += w.period;
        if (next.tv_nsec >= 1000000000) next.tv_nsec -= 1000000000, ++next.tv_sec;
        ::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        std::lock_guard<std::recursive_mutex> hold(w.lock);
        if (w.pid != pid) return nullptr;
        Sample(w);
    }
}

// Whether the watch runs in this process; starts it when `start` asks, sampling every `period` ms.
bool Running(WatchState& w, bool start, int period = 1)
{
    if (w.pid == ::getpid()) return true;
    if (!start) return false;
    HostMemory::EnsureForkHandlers();
    if (w.status < 0) w.status = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (w.clearRefs < 0) w.clearRefs = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (w.status < 0) return false;
    w.resets = w.clearRefs >= 0;
    w.peak = 0.0;
    w.unmapped = 0.0;
    w.pid = ::getpid();
    Status s;
    if (ReadStatus(w.status, &s)) w.unmapped = HeldBytes(w) - s.shmem;
    Sample(w);  // what the process held before the watch started is counted as the kernel saw it
    w.period = std::max(period, 0) * 1000000L;
    w.threadRuns = false;
    if (w.period == 0) return true;
    if (::pthread_create(&w.thread, nullptr, Run, nullptr) != 0) {
        w.pid = 0;
        return false;
    }
    w.threadRuns = true;
    ::pthread_detach(w.thread);
    if (::pthread_getcpuclockid(w.thread, &w.threadClock) != 0) w.threadClock = clockid_t{};
    return true;
}

std::atomic<bool> watching{false};

}  // namespace

void HostMemory::KeepFile(int fd)
{
    WatchState& w = Watch();
    std::lock_guard<std::recursive_mutex> hold(w.lock);
    w.files.push_back(fd);
}

void HostMemory::CloseFile(int fd)
{
    WatchState& w = Watch();
    std::lock_guard<std::recursive_mutex> hold(w.lock);
    w.files.erase(std::remove(w.files.begin(), w.files.end(), fd), w.files.end());
    ::close(fd);
}

HostMemory::MappingChange::MappingChange() : watched_(watching.load(std::memory_order_relaxed))
{
    if (!watched_) return;
    WatchState& w = Watch();
    w.lock.lock();
    // (A change within a change is part of it: one sample before the outer one, one restart after it.)
    if (w.changes++ == 0 && Running(w, false)) Sample(w);
}

HostMemory::MappingChange::~MappingChange()
{
    if (!watched_) return;
    WatchState& w = Watch();
    if (--w.changes == 0 && Running(w, false)) Restart(w);
    w.lock.unlock();
}

void HostMemory::EnsureForkHandlers()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // The watch's lock is held across the fork, so that the child finds it free and the files' list
        // whole; the child has no watch thread (it starts its own when asked).
        ::pthread_atfork([] { Watch().lock.lock(); },
                         [] {
                             Watch().lock.unlock();
                             HostMemory::AfterFork(false);
                         },
                         [] {
                             // (The child's thread has another id than the one that took the lock, which a
                             // recursive lock checks: it starts free instead.)
                             new (&Watch().lock) std::recursive_mutex();
                             HostMemory::AfterFork(true);
                         });
    });
}

double HostEmu::HeldLargeBlockBytes()
{
    WatchState& w = Watch();
    std::lock_guard<std::recursive_mutex> hold(w.lock);
    return HeldBytes(w);
}

void HostEmu::StartMemoryWatch(int periodMilliseconds)
{
    WatchState& w = Watch();
    std::lock_guard<std::recursive_mutex> hold(w.lock);
    if (Running(w, true, periodMilliseconds)) watching.store(true);
}

double HostEmu::PeakMemoryBytes()
{
    WatchState& w = Watch();
    std::lock_guard<std::recursive_mutex> hold(w.lock);
    if (!Running(w, true)) return 0.0;
    watching.store(true);
    Sample(w);
    return w.peak;
}

double HostEmu::MemoryWatchSeconds()
{
    WatchState& w = Watch();
    std::lock_guard<std::recursive_mutex> hold(w.lock);
    if (w.pid != ::getpid() || !w.threadRuns) return 0.0;
    timespec ts{};
    if (::clock_gettime(w.threadClock, &ts) != 0) return 0.0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}
