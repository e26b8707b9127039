// Opens arbitrary bytes as a project with the add-on loaded, then rebuilds every terrain surface the
// project holds, as the first edit of one of its members does, and confirms what the rebuild proposes.
// Whatever a file holds, the rebuild ends; a refused file changes nothing in the open project; what
// the rebuilds leave saves as a project file that opens again.
#include "FuzzSupport.hpp"

#include "HostApi.hpp"
#include "core/Tervalon.hpp"
#include "ui/TervaSurfacePetPalette.hpp"

namespace {

std::vector<API_Guid> Surfaces()
{
    std::vector<API_Guid> surfaces;
    GS::Array<API_Guid> objects;
    if (ACAPI_Element_GetElemList(API_ObjectID, &objects) != NoError) return surfaces;
    for (const API_Guid& guid : objects)
        if (addOn->GetSubType(guid, true) == Tervalon::SubTypeSurface) surfaces.push_back(guid);
    return surfaces;
}

void Rebuild(const API_Guid& surface)
{
    ACAPI_CallUndoableCommand("Rebuild", [&]() -> GSErrCode {
        addOn->UpdateTervaSurface(surface);
        return NoError;
    });
    HostServices::DrainEventLoop();
    // New candidates are proposed in the confirmation palette: the user confirms them.
    if (const auto palette = HostUI::FindWindow(TervaSurfacePetPalette::ResourceId)) {
        HostUI::Click(palette, TervaSurfacePetPalette::ConfirmItem);
        HostServices::DrainEventLoop();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Fuzz::StartSession();
    Fuzz::Quiet();
    HostServices::NewProject(true);
    const std::string before = HostEmu::ProjectFileText();
    const std::string path = Fuzz::Scratch(data, size, "project.json");
    if (!HostServices::OpenProject(path)) {
        Fuzz::Check(HostEmu::ProjectFileText() == before);
        return 0;
    }
    for (const API_Guid& surface : Surfaces()) Rebuild(surface);
    const std::string rebuilt = HostEmu::ProjectFileText();
    const std::string again = Fuzz::Scratch(reinterpret_cast<const uint8_t*>(rebuilt.data()), rebuilt.size(), "rebuilt.json");
    Fuzz::Check(HostEmu::ReadProjectFile(again) != nullptr);
    return 0;
}
