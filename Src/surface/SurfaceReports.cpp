/*
 * Turns surface problems into report window lines, using a set of name and text pairs to drop
 * repeats while a read scope is open.
 */
#include "surface/SurfaceReports.hpp"

#include <set>
#include <utility>

#include "core/Tervalon.hpp"
#include "surface/SurfaceElements.hpp"

namespace SurfaceReports {

namespace {

// The texts written about each surface while the reads of one rebuild are kept.
std::set<std::pair<std::string, std::string>> written;

}  // namespace

std::string SurfaceName(const API_Guid& surface)
{
    API_Elem_Head header{};
    header.guid = surface;
    if (IsNullGuid(surface) || ACAPI_Element_GetHeader(&header) != NoError) return "The new TervaSurface";
    return "TervaSurface " + std::string(APIGuidToString(surface).ToCStr());
}

API_Guid SurfaceOfFill(const API_Guid& fill)
{
    if (IsNullGuid(fill)) return APINULLGuid;
    for (const auto& [target, flag] : SurfaceElements::LinksOf(fill))
        if (flag == LinkMemberSurface) return target;
    return APINULLGuid;
}

void Report(const API_Guid& surface, const std::string& text)
{
    // The name is also the key for repeats, so surfaces not made yet share one key and the same
    // text appears once for them all.
    const std::string name = SurfaceName(surface);
    if (SurfaceElements::ReadScope::Open()) {
        if (!written.emplace(name, text).second) return;
        // Without this, pairs would outlive the scope and silence the same text in the next
        // rebuild.
        SurfaceElements::ReadScope::ReleaseAtClose([] { written.clear(); });
    }
    ACAPI_WriteReport((name + ": " + text).c_str(), false);
}

}  // namespace SurfaceReports
