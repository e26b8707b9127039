// The members of a terrain surface after its creation: selected spot levels and ridge lines are added to
// the selected surfaces or released from them (excluded, so that no rebuild proposes them again), and the
// change of members selects a surface's members, lets the user change the selection and confirm it in
// the confirmation palette. Each edit rebuilds the surfaces it touched, and what stands on them follows.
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

constexpr short SelectionNotHeldText = 90;
constexpr short SurfaceNotHeldText = 91;
constexpr short PlainDecimal = 8;
const char* const AddStep = "Add Spot Levels or Ridge Lines to TervaSurface";
const char* const ReleaseStep = "Release from TervaSurface";
const char* const ReleaseTitle = "Release From TervaSurface";
const char* const OneSurfaceText = "Please only select one TervaSurface.";
const char* const SelectMembersText = "Please select the spot levels or ridge lines to add to the TervaSurface.";

void InformationAlert(const GS::UniString& title, const GS::UniString& text)
{
    DGAlert(DG_INFORMATION, title, GS::UniString(), text, GS::UniString("OK"));
}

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

// Excludes the element from the surface: the surface's link to it becomes 12 (spot level) or 13 (ridge
// line); the element's link to the surface stays. The host's answer.
GSErrCode Exclude(const API_Guid& surface, const API_Guid& element, bool spotLevel)
{
    ACAPI_Element_Unlink(surface, element);
    return ACAPI_Element_Link(surface, element, spotLevel ? LinkExcludedSpotLevel : LinkExcludedRidgeLine);
}

// "<n> element(s) removed from <m> TervaSurface(s)."
GS::UniString ReleaseText(Int32 released, Int32 surfaces)
{
    GS::UniString text = DGLongToString(released, PlainDecimal);
    text += released == 1 ? " element" : " elements";
    text += " removed from ";
    text += DGLongToString(surfaces, PlainDecimal);
    text += surfaces == 1 ? " TervaSurface" : " TervaSurfaces";
    text += ".";
    return text;
}

}  // namespace

void Tervalon::AddPointsToTervaSurface()
{
    const SurfaceSelection s = ReadSelection(*this, true);
    // Nothing to add, or nothing to add to: the user is told what to select.
    if (s.surfaces.IsEmpty()) {
        SurfaceEdits::SelectionAlert(SurfaceEdits::SelectSurfaceText);
        return;
    }
    if (s.elements.IsEmpty()) {
        SurfaceEdits::SelectionAlert(SelectMembersText);
        return;
    }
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

void Tervalon::ReleaseFromTervaSurface()
{
    const SurfaceSelection s = ReadSelection(*this, false);
    const GS::Array<API_Guid> surfaces = ToArray(s.surfaces);
    if (!SurfaceEdits::HeldOrAsk(*this, surfaces, SelectionNotHeldText, s.selected)) return;

    Int32 released = 0;
    if (!s.elements.IsEmpty() && !surfaces.IsEmpty()) {
        ACAPI_CallUndoableCommand(ReleaseStep, [&]() -> GSErrCode {
            FloorPlanScope floorPlan;
            for (GS::UIndex i = 0; i < s.elements.GetSize(); ++i) {
                const API_Guid& element = s.elements[i];
                const bool spotLevel = s.spotLevels.Contains(element);
                for (const API_Guid& surface : surfaces)
                    if (!ComputedBySurface(surface, element) && Exclude(surface, element, spotLevel) == NoError) ++released;
            }
            SurfaceEdits::RebuildAndFollow(*this, surfaces);
            return NoError;
        });
    }
    InformationAlert(ReleaseTitle, ReleaseText(released, static_cast<Int32>(surfaces.GetSize())));
}

void Tervalon::ChangeLinksForTervaSurface()
{
    if (SurfaceEdits::TellQuestionOpen(*this)) return;
    GS::Array<API_Guid> selected;
    API_Guid surface = APINULLGuid, fill = APINULLGuid;
    {
        FloorPlanScope floorPlan;
        GS::Array<API_Guid> surfaces;
        // The fills selected with the surface each bounds, in selection order.
        std::vector<std::pair<API_Guid, API_Guid>> fills;
        // A selected surface counts each time it comes, a fill's surface only when it is not counted yet:
        // a fill selected before its own surface counts two, as the volumetrics commands count them.
        for (const API_Neig& neig : SelectedNeigs()) {
            selected.Push(neig.guid);
            const API_ElemTypeID type = RARUrud::Neig_To_ElemID(neig.neigID);
            if (type == API_ObjectID && SurfaceEdits::IsSurface(*this, neig.guid)) {
                surfaces.Push(neig.guid);
            } else if (type == API_HatchID) {
                const API_Guid bounded = SurfaceEdits::SurfaceOfFill(*this, neig.guid);
                if (IsNullGuid(bounded)) continue;
                fills.emplace_back(neig.guid, bounded);
                if (!surfaces.Contains(bounded)) surfaces.Push(bounded);
            }
            if (surfaces.GetSize() >= 2) {
                InformationAlert(GS::UniString(), OneSurfaceText);
                return;
            }
        }
        // A volumetrics surface compares two others: it has no members to change.
        if (surfaces.IsEmpty() || SurfaceEdits::IsVolumetrics(surfaces[0])) {
            SurfaceEdits::SelectionAlert(SurfaceEdits::SelectSurfaceText);
            return;
        }
        surface = surfaces[0];
        // Only a fill that bounds this surface is its boundary.
        for (const auto& [f, bounded] : fills)
            if (bounded == surface) fill = f;
    }
    // Its question would take the place of the update's, whose answer would then never come.
    if (SurfaceEdits::TellWaiting(*this, GS::Array<API_Guid>{surface})) return;
    if (!SurfaceEdits::HeldOrAsk(*this, GS::Array<API_Guid>{surface}, SelectionNotHeldText, selected)) return;

    TypVektor<API_Guid> members;
    {
        FloorPlanScope floorPlan;
        GuidIndex collected;
        for (const auto& [target, flag] : SurfaceElements::LinksOf(surface)) {
            if (collected.Contains(target)) continue;
            const int kind = GetSubType(target, false);
            if (kind == SubTypeRidgeLine || (kind == SubTypeSpotLevel && flag != LinkExcludedSpotLevel)) {
                collected.Add(target);
                members.Append(target);
            }
        }
        // Selected: the spot levels, and the ridge lines through their 2D lines.
        SurfaceElements::SelectProposed(members);
    }

    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars);
    const DGMousePosData mouse = DGGetMousePosition();
    petPalette.positionX = static_cast<short>(mouse.x + 30);
    petPalette.positionY = static_cast<short>(mouse.y + 50);
    petPalette.done = false;
    petPalette.mode = PetPaletteChangeLinks;
    petPalette.StoreReferencesForUpdate(&surface, memo.params, members, &fill, members);
    ACAPI_DisposeElemMemoHdls(&memo);
    petPalette.MakePaletteDialog(PaletteControlFlags);
    petPalette.Refresh();
}

void Tervalon::ChangeLinksForTervaSurface(const API_Guid& surface, TypVektor<API_Guid>& members, API_AddParType** params,
                                          API_Guid fill)
{
    petPalette.Close();
    FloorPlanScope floorPlan;
    API_Element element;
    element.header.guid = surface;
    if (ACAPI_Element_Get(&element) != NoError) return;

    // What the user chose: the selected spot levels and the ridge lines of the selected 2D lines.
    const TypVektor<API_Guid> chosen = SurfaceElements::SelectedMembers();
    GuidIndex inList(members.GetSize()), inChoice(chosen.GetSize());
    for (GS::UIndex i = 0; i < members.GetSize(); ++i) inList.Add(members[i]);
    for (GS::UIndex i = 0; i < chosen.GetSize(); ++i) inChoice.Add(chosen[i]);
    TypVektor<API_Guid> added, removed, kept;
    for (GS::UIndex i = 0; i < chosen.GetSize(); ++i)
        if (!inList.Contains(chosen[i])) added.Append(chosen[i]);
    // What the surface computes (its point and ridge slopes) stays as it is, chosen or not.
    for (GS::UIndex i = 0; i < members.GetSize(); ++i)
        (inChoice.Contains(members[i]) || ComputedBySurface(surface, members[i]) ? kept : removed).Append(members[i]);

    for (GS::UIndex i = 0; i < added.GetSize(); ++i) {
        LinkMember(surface, added[i], IsSameLib(added[i], SubTypeSpotLevel, false));
        kept.Append(added[i]);
    }
    for (GS::UIndex i = 0; i < removed.GetSize(); ++i) Exclude(surface, removed[i], IsSameLib(removed[i], SubTypeSpotLevel, false));
    members = std::move(kept);
    // Too few members for a triangulation: the links are changed, the geometry stays as it was.
    if (members.GetSize() < 3) return;

    // Left out: what the user removed and everything the surface excludes or computes (its point slopes),
    // members of the list among them.
    TypVektor<API_Guid> exclusions = removed;
    GuidIndex out(removed.GetSize());
    for (GS::UIndex i = 0; i < removed.GetSize(); ++i) out.Add(removed[i]);
    for (const auto& [target, flag] : SurfaceElements::LinksOf(surface))
        if ((flag == LinkPointSlope || flag == LinkExcludedSpotLevel || flag == LinkExcludedRidgeLine) && out.Add(target))
            exclusions.Append(target);

    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars) != NoError) return;
    // The writers fill the caller's list; the memo's own list goes back before the memo is disposed.
    API_AddParType** own = std::exchange(memo.params, params);
    const bool rebuilt = SurfaceElements::RewriteSurface(*this, element, members, params, exclusions,
                                                         SurfaceElements::IsFill(fill) ? fill : APINULLGuid, added);
    if (rebuilt) RARUrud::ForceChangeParameters(surface, &memo, APIMemoMask_AddPars, false);
    memo.params = own;
    ACAPI_DisposeElemMemoHdls(&memo);
    if (rebuilt) FollowTervaSurface(surface);
}
