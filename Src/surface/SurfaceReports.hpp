// What a rebuild of a terrain surface tells the user in the report window: the surface named, each text
// once per rebuild.
#pragma once

#include <string>

#include "HostApi.hpp"

namespace SurfaceReports {

// "TervaSurface {guid}" for a surface of the project; "The new TervaSurface" for one not made yet (a null
// guid, or one the project does not hold).
std::string SurfaceName(const API_Guid& surface);

// The surface whose boundary the fill is (the target of the fill's member link); null when none.
API_Guid SurfaceOfFill(const API_Guid& fill);

// Writes "<surface name>: <text>" to the report window. While element reads are kept (one rebuild), a text
// already written about the surface is not written again.
void Report(const API_Guid& surface, const std::string& text);

}  // namespace SurfaceReports
