// Reads arbitrary bytes as one member's settings: a refused entry stays as it was, every handle is
// released, and an entry that reads writes and reads back the same.
#include "FuzzSupport.hpp"

#include "core/UserSettings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Fuzz::Quiet();
    const Int32 handles = HostEmu::LiveHandleCount();
    Fuzz::ReadAllOrNothing<UserSettings>(
        std::vector<uint8_t>(data, data + size), size > 0 ? data[0] : 0,
        [](UserSettings& e, CDataRecorder& s) { return e.Load(s); }, [](UserSettings& e, CDataRecorder& s) { return e.Save(s); },
        [](UserSettings& e) {
            UserSettings copied(e);  // deep copies: each disposes its own lists
            copied = UserSettings();
            copied = e;
        });
    Fuzz::Check(HostEmu::LiveHandleCount() == handles);
    return 0;
}
