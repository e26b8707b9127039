// Reads arbitrary bytes as the host's project file: a refused file changes nothing in the open project
// (nor loads a library); one that opens saves as text that opens to the same project.
#include "FuzzSupport.hpp"

#include "HostApi.hpp"

namespace {

bool Open(const std::string& path)
{
    HostEmu::ProjectInstaller install = HostEmu::ReadProjectFile(path);
    return install && install(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Fuzz::Quiet();
    // The open project: a new one, the same before every input.
    HostEmu::ResetProject();
    const std::string before = HostEmu::ProjectFileText();
    const std::string path = Fuzz::Scratch(data, size, "project.json");
    if (!Open(path)) {
        Fuzz::Check(HostEmu::ProjectFileText() == before);
        return 0;
    }
    const std::string opened = HostEmu::ProjectFileText();
    const std::string again = Fuzz::Scratch(reinterpret_cast<const uint8_t*>(opened.data()), opened.size(), "again.json");
    HostEmu::ResetProject();
    Fuzz::Check(Open(again));
    Fuzz::Check(HostEmu::ProjectFileText() == opened);
    return 0;
}
