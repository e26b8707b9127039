// What the harnesses share: the check that stops a run, streams over the input, the bytes a record
// writes, a scratch file for readers that take a file, and an add-on session inside the harness.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "HostEmu.hpp"
#include "HostServices.hpp"
#include "HostUI.hpp"
#include "HostWorld.hpp"
#include "LinkedAddOn.hpp"
#include "foundation/CDataRecorder.hpp"

namespace Fuzz {

// A broken promise of the code under test: the fuzzer reports the input, and where it broke.
inline void Check(bool condition, int line = __builtin_LINE(), const char* file = __builtin_FILE())
{
    if (condition) return;
    std::fprintf(stderr, "check failed: %s:%d\n", file, line);
    std::abort();
}

// A memory stream over the bytes, in the byte order of one of the three platform signs.
inline void Attach(CDataRecorder& stream, std::vector<uint8_t>& bytes, std::uint8_t signSelector = 0)
{
    const GS::PlatformSign signs[3] = {GS::Mactel_Platform_Sign, GS::Win_Platform_Sign, GS::Mac_Platform_Sign};
    stream.SetRecordType(RecMemoryBinary);
    stream.SetSwap(signs[signSelector % 3]);
    stream.SetDataStream(bytes.empty() ? nullptr : bytes.data(), static_cast<UInt32>(bytes.size()));
}

// What a writer writes: a counting pass, then memory of the counted size. Empty when it fails.
template <class F>
std::vector<uint8_t> Written(F write, UInt32 storageTag = 0)
{
    CDataRecorder counter;
    counter.SetRecordType(RecCountBinary);
    counter.storageTag = storageTag;
    if (!write(counter)) return {};
    std::vector<uint8_t> bytes(counter.GetSize());
    CDataRecorder stream;
    stream.storageTag = storageTag;
    Attach(stream, bytes);
    Check(write(stream));
    return bytes;
}

// Reads the bytes (in the byte order the sign selects) into a new record: a refused read leaves what the
// record writes as it was; an accepted one passes `accepted`, and what it writes reads back into
// another new record that writes the same.
template <class Record, class Read, class Write, class Accepted>
void ReadAllOrNothing(std::vector<uint8_t> bytes, std::uint8_t sign, Read read, Write write, Accepted accepted)
{
    auto bytesOf = [&](Record& r) { return Written([&](CDataRecorder& s) { return write(r, s); }); };
    Record record;
    const std::vector<uint8_t> before = bytesOf(record);
    CDataRecorder stream;
    Attach(stream, bytes, sign);
    if (!read(record, stream)) {
        Check(bytesOf(record) == before);
        return;
    }
    accepted(record);
    std::vector<uint8_t> written = bytesOf(record);
    Check(!written.empty());
    const std::vector<uint8_t> copy = written;
    Record again;
    CDataRecorder back;
    Attach(back, written);
    Check(read(again, back));
    Check(bytesOf(again) == copy);
}

template <class Record, class Read, class Write>
void ReadAllOrNothing(std::vector<uint8_t> bytes, std::uint8_t sign, Read read, Write write)
{
    ReadAllOrNothing<Record>(std::move(bytes), sign, read, write, [](Record&) {});
}

// A file of this process holding the bytes (the same path on every call with that name).
inline std::string Scratch(const uint8_t* data, std::size_t size, const std::string& name)
{
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("tervalon_fuzz_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    const std::string path = (dir / name).string();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

// An exploratory host (misuses are warnings, alerts answered with their first button) whose log and
// alert records stay small between inputs.
inline void Quiet()
{
    HostEmu::SetStrict(false);
    HostEmu::ClearLog();
    HostUI::ClearAlertAnswers();
}

// The add-on loaded through its entry points (linked into the harness) into a new project, once per
// process; the extension stand-in is hidden, its names go nowhere.
inline void StartSession()
{
    static const bool started = [] {
        Quiet();
        HostWorld::LoadBuiltInLibrary(nullptr);
        HostServices::SetPreferencesFile("");
        HostServices::SetGdxStandInPresent(false);
        std::string error;
        if (!HostServices::LoadAddOnEntryPoints(TestSupport::LinkedEntryPoints(), TERVALON_ADDON_PATH, &error)) {
            std::fprintf(stderr, "the add-on does not load: %s\n", error.c_str());
            std::abort();
        }
        HostServices::NewProject();
        HostServices::DrainEventLoop();
        return true;
    }();
    (void)started;
}

}  // namespace Fuzz
