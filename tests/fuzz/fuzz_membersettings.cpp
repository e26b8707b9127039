// Reads arbitrary bytes as one member's settings: a refused entry stays as it was, every handle is
// released, and an entry that reads writes and reads back the same.
#include "FuzzSupport.hpp"

#include "core/UserSettings.hpp"

namespace {

std::vector<uint8_t> Bytes(UserSettings& entry)
{
    return Fuzz::Written([&](CDataRecorder& s) { return entry.Save(s); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Fuzz::Quiet();
    const Int32 handles = HostEmu::LiveHandleCount();
    {
        std::vector<uint8_t> bytes(data, data + size);
        UserSettings entry;
        entry.userId = 7;
        const std::vector<uint8_t> before = Bytes(entry);
        CDataRecorder stream;
        Fuzz::Attach(stream, bytes, size > 0 ? data[0] : 0);
        if (!entry.Load(stream)) {
            Fuzz::Check(Bytes(entry) == before);
        } else {
            std::vector<uint8_t> written = Bytes(entry);
            Fuzz::Check(!written.empty());
            UserSettings again;
            const std::vector<uint8_t> copy = written;
            CDataRecorder back;
            Fuzz::Attach(back, written);
            Fuzz::Check(again.Load(back));
            Fuzz::Check(Bytes(again) == copy);
            UserSettings copied(again);  // deep copies: each disposes its own lists
            copied = entry;
        }
    }
    Fuzz::Check(HostEmu::LiveHandleCount() == handles);
    return 0;
}
