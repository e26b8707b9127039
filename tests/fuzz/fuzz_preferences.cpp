// Reads arbitrary bytes as the add-on's preferences and as the saved records of its windows (a plain
// palette, the tool palette, the main roll-down palette with its pages): a refused record changes
// nothing, and one that reads writes and reads back the same.
#include "FuzzSupport.hpp"

#include "core/Tervalon.hpp"

namespace {

constexpr UInt32 kPrefTag = FourCC("PREF");

template <class Window>
void ReadRecord(const std::vector<uint8_t>& bytes, std::uint8_t sign)
{
    Fuzz::ReadAllOrNothing<Window>(
        bytes, sign, [](Window& w, CDataRecorder& s) { return w.LoadData(s); }, [](Window& w, CDataRecorder& s) { return w.SaveData(s); });
}

std::vector<uint8_t> PreferenceBytes()
{
    return Fuzz::Written([](CDataRecorder& s) { return addOn->SavePreferenceContent(s); }, kPrefTag);
}

void ReadPreferences(std::vector<uint8_t> bytes, std::uint8_t sign)
{
    const std::vector<uint8_t> before = PreferenceBytes();
    CDataRecorder stream;
    Fuzz::Attach(stream, bytes, sign);
    stream.storageTag = kPrefTag;
    if (!addOn->LoadPreferenceContent(stream)) Fuzz::Check(PreferenceBytes() == before);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Fuzz::StartSession();
    Fuzz::Quiet();
    const Int32 handles = HostEmu::LiveHandleCount();
    const std::uint8_t sign = size > 0 ? data[0] : 0;
    const std::vector<uint8_t> bytes(data, data + size);
    ReadRecord<ToolPalette>(bytes, sign);
    ReadRecord<RollDownPalette>(bytes, sign);
    ReadPreferences(bytes, sign);
    Fuzz::Check(HostEmu::LiveHandleCount() == handles);
    return 0;
}
