/*
 * Checks that a surface command makes before it edits, and the rebuild that ends it. Each check
 * that fails shows its own alert, so the caller only has to stop: HeldOrAsk stops it with false,
 * TellWaiting and TellQuestionOpen with true. Link flags come from SurfaceElements::LinksOf and
 * the waiting state from the add-on's petPalette; nothing is stored here between calls.
 */
#include "surface/SurfaceEdits.hpp"

#include "levels/LevelInputs.hpp"
#include "surface/SurfaceElements.hpp"
#include "surface/SurfaceReports.hpp"

namespace SurfaceEdits {

namespace {

const char* const ReserveButton = "Reserve";
const char* const CancelButton = "Cancel";

}  // namespace

bool IsSurface(Tervalon& addon, const API_Guid& guid) { return !IsNullGuid(guid) && addon.IsSameLib(guid, Tervalon::SubTypeSurface, true); }

bool IsVolumetrics(const API_Guid& surface)
{
    // The flags are gathered over the whole link list because its order is not relied on; one base
    // alone does not make a volumetrics surface.
    bool first = false, second = false;
    for (const auto& [target, flag] : SurfaceElements::LinksOf(surface)) {
        first = first || flag == LinkVolumeFirstBase;
        second = second || flag == LinkVolumeSecondBase;
    }
    return first && second;
}

API_Guid SurfaceOfFill(Tervalon& addon, const API_Guid& fill)
{
    const API_Guid surface = SurfaceReports::SurfaceOfFill(fill);
    return IsSurface(addon, surface) ? surface : APINULLGuid;
}

bool HeldOrAsk(Tervalon& addon, const GS::Array<API_Guid>& held, short text, const GS::Array<API_Guid>& toReserve)
{
    addon.UpdateTeamWorkData();
    if (!addon.projectInfo.teamwork) return true;
    bool all = true;
    for (const API_Guid& guid : held) {
        API_Elem_Head header{};
        header.guid = guid;
        // An element whose header cannot be read does not count as held by someone else, so it
        // does not stop the command.
        if (ACAPI_Element_GetHeader(&header, APIElemMask_FromFloorplan) == NoError && header.userId != addon.projectInfo.userId)
            all = false;
    }
    if (all) return true;
    if (DGAlert(DG_ERROR, GS::UniString(), GS::UniString(), LevelInputs::AlertString(text), GS::UniString(ReserveButton),
                GS::UniString(CancelButton)) == 1)
        ACAPI_TeamworkControl_ReserveElements(toReserve);
    return false;
}

GS::Array<API_Guid> SelectedGuids()
{
    GS::Array<API_Guid> guids;
    for (const API_Neig& neig : Tervalon::SelectedNeigs()) guids.Push(neig.guid);
    return guids;
}

void SelectionAlert(const char* text) { LevelInputs::InformationAlert(text); }

bool TellWaiting(Tervalon& addon, const GS::Array<API_Guid>& surfaces)
{
    for (const API_Guid& surface : surfaces) {
        // The surface itself takes precedence over its bases; once waiting is set, the remaining
        // links cannot replace it.
        API_Guid waiting = addon.petPalette.Waits(surface) ? surface : APINULLGuid;
        for (const auto& [target, flag] : SurfaceElements::LinksOf(surface))
            if (IsNullGuid(waiting) && (flag == LinkVolumeFirstBase || flag == LinkVolumeSecondBase) && addon.petPalette.Waits(target))
                waiting = target;
        if (IsNullGuid(waiting)) continue;
        LevelInputs::InformationAlert(SurfaceElements::SurfaceName(waiting) +
                                      " waits for an answer in the update palette. Answer it there, then run the command again.");
        return true;
    }
    return false;
}

bool TellQuestionOpen(Tervalon& addon)
{
    const API_Guid asked = addon.petPalette.AskedAbout();
    return !IsNullGuid(asked) && TellWaiting(addon, GS::Array<API_Guid>{asked});
}

void RebuildAndFollow(Tervalon& addon, const GS::Array<API_Guid>& surfaces)
{
    // One volumetrics array goes into all the rebuilds, so the dependants are updated only after
    // the listed surfaces are done.
    GS::Array<API_Guid> rebuilt, volumetrics;
    for (const API_Guid& surface : surfaces) {
        if (rebuilt.Contains(surface)) continue;
        rebuilt.Push(surface);
        addon.RebuildTervaSurface(surface, &volumetrics);
    }
    // With surfaces A, V, A and V built on A, the second A is skipped above and V is not updated
    // again here.
    for (const API_Guid& v : volumetrics)
        if (!rebuilt.Contains(v)) addon.UpdateTervaSurface(v);
}

}  // namespace SurfaceEdits
