// Surface updates that other areas already call. Until the surface area builds them, each records
// its call (name and surface) in Tervalon::surfaceServiceCalls and changes nothing.
#include "core/Tervalon.hpp"

GS::Array<GS::UniString> Tervalon::surfaceServiceCalls;

namespace {

void Record(const char* call, const API_Guid& surface)
{
    GS::UniString line(call);
    line += " ";
    line += APIGuidToString(surface);
    Tervalon::surfaceServiceCalls.Push(line);
}

}  // namespace

void Tervalon::UpdateTervaSurface(const API_Guid& surface) { Record("UpdateTervaSurface", surface); }

void Tervalon::UpdateTervaSurface(const API_Guid& surface, API_AddParType** /*params*/)
{
    Record("UpdateTervaSurface(params)", surface);
}

// Without the surface area nothing can tell a small change from a large one: every change asks for the
// full update.
bool Tervalon::TervaSurfaceNeedsFullUpdate(const API_Element& /*before*/, const API_Element& current,
                                           const API_ElementMemo& /*beforeMemo*/, const API_ElementMemo& /*currentMemo*/)
{
    Record("TervaSurfaceNeedsFullUpdate", current.header.guid);
    return true;
}

void Tervalon::TransferArcSegmentationDistanceFromTSToFill(const API_Guid& surface)
{
    Record("TransferArcSegmentationDistanceFromTSToFill", surface);
}
