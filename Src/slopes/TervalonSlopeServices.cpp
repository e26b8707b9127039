// What the other areas call of the slopes: the slope-arrow counts of ridge-line objects, and the point-
// and ridge-slope updates. Each update records its call (name and element) in Tervalon::slopeServiceCalls,
// so that the order in which the change engine and the surface rebuild call them can be checked.
#include <cstring>

#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"
#include "slopes/SlopeRecompute.hpp"

GS::Array<GS::UniString> Tervalon::slopeServiceCalls;

namespace {

void Record(const char* call, const API_Guid& element)
{
    GS::UniString line(call);
    line += " ";
    line += APIGuidToString(element);
    Tervalon::slopeServiceCalls.Push(line);
}

}  // namespace

void Tervalon::RemoveRidgeParentLines(const API_Guid& line)
{
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(line, &memo, APIMemoMask_AddPars) != NoError) return;
    for (const char* name : {"nStartParent", "nEndParent"}) {
        const Int32 i = RARUrud::GetParamIndex(name, memo.params);
        if (i >= 0 && (*memo.params)[i].typeMod != API_ParArray) (*memo.params)[i].value.real = 0.0;
    }
    RARUrud::ForceChangeParameters(line, &memo, APIMemoMask_AddPars, false);
    ACAPI_DisposeElemMemoHdls(&memo);
}

void Tervalon::UpdatePointSlope(const API_Guid& spot)
{
    Record("UpdatePointSlope", spot);
    RecomputePointSlope(*this, spot);
}

void Tervalon::UpdateRidgeSlope(const API_Guid& slope)
{
    Record("UpdateRidgeSlope", slope);
    RecomputeRidgeSlope(*this, slope);
}
