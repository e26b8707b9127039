// Reads arbitrary bytes as the add-on's project content: straight into a content object (all or
// nothing, and what reads writes and reads back the same), as the project's module data arriving from
// other members (the teamwork receive), and through the module-data merge of both sides' content.
#include "FuzzSupport.hpp"

#include "core/Tervalon.hpp"
#include "core/TervalonContent.hpp"

namespace {

void Receive(const std::vector<uint8_t>& bytes, bool merge)
{
    HostServices::ReceivedChanges changes;
    HostServices::ReceivedModulData md;
    md.bytes.assign(bytes.begin(), bytes.end());
    md.merge = merge;
    changes.modulData.push_back(md);
    HostServices::ReceiveChanges(changes);
    HostServices::DrainEventLoop();
    // What the project keeps afterwards reads as project content again (or is the input as it came).
    std::vector<char> stored;
    Fuzz::Check(HostServices::GetModulData("", nullptr, &stored));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Fuzz::StartSession();
    Fuzz::Quiet();
    const std::vector<uint8_t> bytes(data, data + size);
    const Int32 handles = HostEmu::LiveHandleCount();
    Fuzz::ReadAllOrNothing<TervalonContent>(
        bytes, size > 0 ? data[0] : 0, [](TervalonContent& c, CDataRecorder& s) { return c.LoadProjectContent(s); },
        [](TervalonContent& c, CDataRecorder& s) { return c.SaveProjectContent(s); });
    Fuzz::Check(HostEmu::LiveHandleCount() == handles);
    // The same bytes as module data of the project (in its module framing or not), received as they
    // are and merged with the project's, into a reset project. The content they bring holds handles of
    // its own; running the same again holds no more.
    Int32 held[2] = {0, 0};
    for (Int32& count : held) {
        HostServices::NewProject(true);
        HostServices::DrainEventLoop();
        Receive(bytes, false);
        Receive(bytes, true);
        count = HostEmu::LiveHandleCount();
    }
    Fuzz::Check(held[0] == held[1]);
    return 0;
}
