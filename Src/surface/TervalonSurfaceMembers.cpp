// The members of a terrain surface after its creation: selected spot levels and ridge lines are added to
// the selected surfaces. Each edit rebuilds the surfaces it touched, and what stands on them follows.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"
#include "surface/SurfaceEdits.hpp"
#include "surface/SurfaceElements.hpp"

namespace {

constexpr short SurfaceNotHeldText = 91;
const char* const AddStep = "Add Spot Levels or Ridge Lines to TervaSurface";

using SurfaceElements::GuidIndex;

// The spot levels, ridge lines and surfaces the selection names, each once, in selection order. A
// polyline stands for the ridge lines built on it (a spline too, unless `splines` is false); a fill for
// the surface it bounds.
struct SurfaceSelection {
    GS::Array<API_Guid> selected;
    TypVektor<API_Guid> surfaces;
    // Spot levels and ridge lines in selection order, in one list, and which of them are spot levels.
    TypVektor<API_Guid> elements;
    GuidIndex spotLevels;
};

SurfaceSelection ReadSelection(Tervalon& addon, bool splines)
{
    FloorPlanScope floorPlan;
    SurfaceSelection s;
    GuidIndex listed;
    auto add = [&](const API_Guid& element, bool spotLevel) {
        if (!listed.Add(element)) return;
        s.elements.Append(element);
        if (spotLevel) s.spotLevels.Add(element);
    };
    for (const API_Neig& neig : Tervalon::SelectedNeigs()) {
        s.selected.Push(neig.guid);
        const API_ElemTypeID type = RARUrud::Neig_To_ElemID(neig.neigID);
        if (type == API_ObjectID) {
            switch (addon.GetSubType(neig.guid, false)) {
                case Tervalon::SubTypeSpotLevel: add(neig.guid, true); break;
                case Tervalon::SubTypeRidgeLine: add(neig.guid, false); break;
                case Tervalon::SubTypeSurface: s.surfaces.AppendOnce(neig.guid); break;
                default: break;
            }
        } else if (type == API_PolyLineID || (splines && type == API_SplineID)) {
            for (const auto& [target, flag] : SurfaceElements::LinksOf(neig.guid))
                if (addon.IsSameLib(target, Tervalon::SubTypeRidgeLine, false)) add(target, false);
        } else if (type == API_HatchID) {
            const API_Guid surface = SurfaceEdits::SurfaceOfFill(addon, neig.guid);
            if (!IsNullGuid(surface)) s.surfaces.AppendOnce(surface);
        }
    }
    return s;
}

GS::Array<API_Guid> ToArray(const TypVektor<API_Guid>& list)
{
    GS::Array<API_Guid> array;
    for (GS::UIndex i = 0; i < list.GetSize(); ++i) array.Push(list[i]);
    return array;
}

// The flag of the surface's link to the element, -1 when it has none.
GSFlags FlagOf(const API_Guid& surface, const API_Guid& element)
{
    GSFlags flag = -1;
    return ACAPI_Element_GetLinkFlags(surface, element, &flag) == NoError ? flag : -1;
}

// A spot level or ridge line the surface links as a point slope (11) or a ridge slope on it (10): the
// surface computes it, so it never becomes a member nor is released.
bool ComputedBySurface(const API_Guid& surface, const API_Guid& element)
{
    const GSFlags flag = FlagOf(surface, element);
    return flag == LinkPointSlope || flag == LinkRidgeSlope;
}

// Makes the element a member of the surface: surface -> element (2 for a spot level, 4 for a ridge line,
// replacing an exclusion) and element -> surface (3).
void LinkMember(const API_Guid& surface, const API_Guid& element, bool spotLevel)
{
    LinkElements(surface, element, spotLevel ? LinkSurfaceSpotLevel : LinkSurfaceRidgeLine);
    LinkElements(element, surface, LinkMemberSurface);
}

}  // namespace

void Tervalon::AddPointsToTervaSurface()
{
    const SurfaceSelection s = ReadSelection(*this, true);
    if (s.surfaces.IsEmpty()) return;
    const GS::Array<API_Guid> surfaces = ToArray(s.surfaces);
    if (!SurfaceEdits::HeldOrAsk(*this, surfaces, SurfaceNotHeldText, s.selected)) return;

    ACAPI_CallUndoableCommand(AddStep, [&]() -> GSErrCode {
        FloorPlanScope floorPlan;
        for (const API_Guid& surface : surfaces)
            for (const bool spotLevels : {true, false})
                for (GS::UIndex i = 0; i < s.elements.GetSize(); ++i) {
                    const API_Guid& element = s.elements[i];
                    if (s.spotLevels.Contains(element) == spotLevels && !ComputedBySurface(surface, element))
                        LinkMember(surface, element, spotLevels);
                }
        SurfaceEdits::RebuildAndFollow(*this, surfaces);
        return NoError;
    });
}
