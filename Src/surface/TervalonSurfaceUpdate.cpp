// The rebuild of a terrain surface. The first half gathers the candidate spot levels and ridge lines of
// the surface's story and category, keeps those a preview triangulation inside the boundary fill uses, and
// proposes the ones that are not members yet in the confirmation palette; the second half links what the
// user confirmed, excludes what was rejected, writes triangles, boundary, holes and contour lines, and
// unlinks members that no triangle uses.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"
#include "surface/SurfaceElements.hpp"
#include "surface/SurfaceGeometry.hpp"

namespace {

using SurfaceElements::LinksOf;

bool Contains(const TypVektor<API_Guid>& list, const API_Guid& guid)
{
    for (GS::UIndex i = 0; i < list.GetSize(); ++i)
        if (list[i] == guid) return true;
    return false;
}

// The triangles the polygon overlaps (boundary included): a corner on or in the polygon settles it, a
// box away from the polygon's box rules it out, the host's test decides the rest.
TypVektor<Geometry::Triangle3D> Overlapping(const TypVektor<Geometry::Triangle3D>& triangles,
                                            const Geometry::CustomIrregularPolygon2D& polygon)
{
    TypVektor<Geometry::Triangle3D> kept;
    if (polygon.IsEmpty()) return kept;
    const Geometry::Box2DData box = polygon.GetBoundBox();
    const double eps = SurfaceGeometry::Coincidence;
    // Corners are shared by several triangles: each is placed once.
    struct Hash {
        std::size_t operator()(const std::pair<double, double>& p) const
        {
            return std::hash<double>()(p.first) * 0x9E3779B97F4A7C15ull ^ std::hash<double>()(p.second);
        }
    };
    std::unordered_map<std::pair<double, double>, bool, Hash> inside;
    inside.reserve(triangles.GetSize());
    auto cornerInside = [&](const API_Coord3D& c) {
        const auto [at, added] = inside.try_emplace({c.x, c.y}, false);
        if (added) at->second = polygon.GetPosition(Geometry::Coord(c.x, c.y), Geometry::BoundaryInside) != Geometry::PositionOutside;
        return at->second;
    };
    for (GS::UIndex i = 0; i < triangles.GetSize(); ++i) {
        const Geometry::Triangle3D& t = triangles[i];
        bool overlaps = false;
        for (int k = 0; k < 3 && !overlaps; ++k) overlaps = cornerInside(t[k]);
        if (!overlaps) {
            if (std::max({t[0].x, t[1].x, t[2].x}) < box.xMin - eps || std::min({t[0].x, t[1].x, t[2].x}) > box.xMax + eps ||
                std::max({t[0].y, t[1].y, t[2].y}) < box.yMin - eps || std::min({t[0].y, t[1].y, t[2].y}) > box.yMax + eps)
                continue;
            Geometry::CustomIrregularPolygon2D plan;
            Tervalon::GetTrianglePolygon(t, plan);
            overlaps = polygon.GetPosition(plan, Geometry::BoundaryInside) != Geometry::PositionOutside;
        }
        if (overlaps) kept.Append(t);
    }
    return kept;
}

}  // namespace

void Tervalon::UpdateTervaSurface(const API_Guid& surface)
{
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars) != NoError || memo.params == nullptr) {
        ACAPI_DisposeElemMemoHdls(&memo);
        return;
    }
    UpdateTervaSurface(surface, memo.params);
    RARUrud::ForceChangeParameters(surface, &memo, APIMemoMask_AddPars, false);
    ACAPI_DisposeElemMemoHdls(&memo);
}

void Tervalon::UpdateTervaSurface(const API_Guid& surface, API_AddParType** params)
{
    FloorPlanScope floorPlan;
    // Until the proposal or the second half, no element moves: each is read once.
    SurfaceElements::ReadScope reads;
    API_Element element;
    element.header.guid = surface;
    if (ACAPI_Element_Get(&element) != NoError) return;

    API_Guid fill = APINULLGuid, firstBase = APINULLGuid, secondBase = APINULLGuid;
    TypVektor<API_Guid> excluded, members;
    const auto links = LinksOf(surface);
    for (const auto& [target, flag] : links) {
        switch (flag) {
            case LinkSurfaceFill:
                if (IsNullGuid(fill)) fill = target;
                break;
            case LinkVolumeFirstBase: firstBase = target; break;
            case LinkVolumeSecondBase: secondBase = target; break;
            case LinkPointSlope:
            case LinkExcludedSpotLevel:
            case LinkExcludedRidgeLine: excluded.Append(target); break;
            case LinkSurfaceSpotLevel:
            case LinkSurfaceRidgeLine: members.Append(target); break;
            default: break;
        }
    }
    // A volumetrics surface has a rebuild of its own, which is not in place: it stays as it is.
    if (!IsNullGuid(firstBase) && !IsNullGuid(secondBase)) return;

    // Candidates: the spot levels and ridge lines on visible layers of the surface's own story, and the
    // members wherever they are.
    std::unordered_set<API_Guid> out;
    for (GS::UIndex i = 0; i < excluded.GetSize(); ++i) out.insert(excluded[i]);
    TypVektor<API_Guid> candidates;
    std::unordered_set<API_Guid> listed;
    {
        GS::Array<API_Guid> objects;
        ACAPI_Element_GetElemList(API_ObjectID, &objects, APIFilt_OnVisLayer | APIFilt_FromFloorplan);
        for (const API_Guid& guid : objects) {
            if (out.count(guid) != 0) continue;
            const SurfaceElements::Record e = SurfaceElements::Read(guid);
            if ((e.kind == SubTypeSpotLevel || e.kind == SubTypeRidgeLine) && e.story == element.header.floorInd &&
                listed.insert(guid).second)
                candidates.Append(guid);
        }
        for (GS::UIndex i = 0; i < members.GetSize(); ++i)
            if (out.count(members[i]) == 0 && listed.insert(members[i]).second) candidates.Append(members[i]);
    }
    const int category = GetCategoryIndexForElement(surface);
    FilterElemListAccordingToCategory(candidates, category);

    // The candidates a triangulation inside the boundary fill uses.
    TypVektor<Geometry::Triangle3D> preview;
    TypVektor<API_Coord3D> hull, breakLines;
    TypVektor<API_Guid> ridgeLines;
    GetTrianglesFromElems(candidates, preview, &hull, &breakLines, ridgeLines, excluded);
    const Geometry::CustomIrregularPolygon2D boundary =
        IsNullGuid(fill) ? Geometry::CustomIrregularPolygon2D() : SurfaceElements::ElementPolygon(fill);
    const TypVektor<Geometry::Triangle3D> inside = Overlapping(preview, boundary);
    FilterUnusedSpotLevelsAndRidgeLinesAccordingToTriangulation(inside, candidates, nullptr);

    // Members of other categories stay candidates.
    std::unordered_set<API_Guid> linked;
    {
        std::unordered_set<API_Guid> inList;
        for (GS::UIndex i = 0; i < candidates.GetSize(); ++i) inList.insert(candidates[i]);
        for (const auto& [target, flag] : links) {
            linked.insert(target);
            if (flag == LinkSurfaceFill || inList.count(target) != 0) continue;
            const int kind = SurfaceElements::Read(target).kind;
            if (kind != SubTypeSpotLevel && kind != SubTypeRidgeLine) continue;
            if (GetCategoryIndexForElement(target) == category) continue;
            candidates.Append(target);
            inList.insert(target);
        }
    }
    TypVektor<API_Guid> newElements;
    for (GS::UIndex i = 0; i < candidates.GetSize(); ++i)
        if (linked.count(candidates[i]) == 0) newElements.Append(candidates[i]);

    if (newElements.IsEmpty()) {
        UpdateTervaSurfaceSecondHalf(surface, params, candidates, fill, false, newElements, false);
        return;
    }

    // Proposed: the new elements, selected (a ridge line through its 2D line), in the palette.
    TypVektor<API_Guid> kept;
    for (GS::UIndex i = 0; i < candidates.GetSize(); ++i)
        if (linked.count(candidates[i]) != 0) kept.Append(candidates[i]);
    candidates = std::move(kept);
    SurfaceElements::SelectProposed(*this, newElements);
    const DGMousePosData mouse = DGGetMousePosition();
    petPalette.positionX = static_cast<short>(mouse.x + 30);
    petPalette.positionY = static_cast<short>(mouse.y + 50);
    petPalette.done = false;
    petPalette.mode = PetPaletteUpdate;
    petPalette.StoreReferencesForUpdate(&surface, params, candidates, &fill, newElements);
    petPalette.MakePaletteDialog(PaletteControlFlags);
    petPalette.Refresh();
}

void Tervalon::UpdateTervaSurfaceSecondHalf(const API_Guid& surface, API_AddParType** params, TypVektor<API_Guid>& candidates,
                                            API_Guid fill, bool fromPalette, const TypVektor<API_Guid>& newElements,
                                            bool pointSlopes)
{
    FloorPlanScope floorPlan;
    API_Element element;
    element.header.guid = surface;
    if (ACAPI_Element_Get(&element) != NoError) return;

    TypVektor<API_Guid> exclusions, keep;
    if (fromPalette) {
        petPalette.Close();
        // Confirmed: the proposed elements the user left selected (a ridge line through its 2D line).
        const TypVektor<API_Guid> selected = SurfaceElements::SelectedMembers(*this);
        TypVektor<API_Guid> confirmed;
        for (GS::UIndex i = 0; i < newElements.GetSize(); ++i)
            if (Contains(selected, newElements[i])) confirmed.Append(newElements[i]);
        for (GS::UIndex i = 0; i < confirmed.GetSize(); ++i) {
            const API_Guid& g = confirmed[i];
            const bool spot = IsSameLib(g, SubTypeSpotLevel, true);
            LinkElements(surface, g, spot ? LinkSurfaceSpotLevel : LinkSurfaceRidgeLine);
            LinkElements(g, surface, LinkMemberSurface);
            keep.Append(g);
            candidates.AppendOnce(g);
        }
        for (GS::UIndex i = 0; i < newElements.GetSize(); ++i) {
            const API_Guid& g = newElements[i];
            if (Contains(confirmed, g)) continue;
            if (IsSameLib(g, SubTypeSpotLevel, true))
                LinkElements(surface, g, LinkExcludedSpotLevel);
            else if (IsSameLib(g, SubTypeRidgeLine, true))
                LinkElements(surface, g, LinkExcludedRidgeLine);
            else
                continue;
            exclusions.Append(g);
        }
        SurfaceElements::ForgetLinks();
    }

    for (const auto& [target, flag] : LinksOf(surface))
        if (flag == LinkPointSlope || flag == LinkExcludedSpotLevel || flag == LinkExcludedRidgeLine) exclusions.AppendOnce(target);

    UpdateTrianglesPolyInTervaSurface(element, candidates, params, exclusions);

    double start = 0.0, end = 0.0, interval = 0.0;
    SurfaceElements::ContourSettings(surface, params, start, end, interval);
    // The writers fill the caller's list through a memo of their own.
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    memo.params = params;
    if (!IsNullGuid(fill)) UpdateTervaSurfaceCoordinates(element, memo, fill);
    API_Elem_Head fillHeader{};
    fillHeader.guid = fill;
    if (!IsNullGuid(fill)) ACAPI_Element_GetHeader(&fillHeader);
    UpdateLevelLines(params, start, end, interval, element.object.level + RARUrud::GetFloorHeight(element.header.floorInd),
                     fillHeader);
    UnlinkUnusedSpotLevelsAndRidgeLines(surface, params, keep);

    if (!fromPalette) return;
    RARUrud::ForceChangeParameters(surface, &memo, APIMemoMask_AddPars, false);
    // The host tells no one of the add-on's own writes: the slopes and volumetrics on the surface follow
    // here (its point slopes among them when asked for).
    if (pointSlopes) FollowTervaSurface(surface);
}

void Tervalon::FollowTervaSurface(const API_Guid& surface, GS::Array<API_Guid>* volumetrics)
{
    GS::Array<API_Guid> own;
    for (const auto& [target, flag] : LinksOf(surface)) {
        if (flag == LinkPointSlope) UpdatePointSlope(target);
        if (flag == LinkRidgeSlope) UpdateRidgeSlope(target);
        if (flag == LinkVolumetrics) {
            GS::Array<API_Guid>& list = volumetrics != nullptr ? *volumetrics : own;
            if (!list.Contains(target)) list.Push(target);
        }
    }
    for (const API_Guid& v : own) UpdateTervaSurface(v);
}

void Tervalon::RebuildTervaSurface(const API_Guid& surface, GS::Array<API_Guid>* volumetrics)
{
    UpdateTervaSurface(surface);
    FollowTervaSurface(surface, volumetrics);
}

void Tervalon::UnlinkUnusedSpotLevelsAndRidgeLines(const API_Guid& surface, API_AddParType** params,
                                                   const TypVektor<API_Guid>& keep)
{
    FloorPlanScope floorPlan;
    API_Element element;
    element.header.guid = surface;
    if (ACAPI_Element_Get(&element) != NoError) return;
    TypVektor<Geometry::Triangle3D> triangles;
    GetTrianglesFromTervaSurface(&element, params, triangles, nullptr);
    const SurfaceGeometry::PointIndex vertices = SurfaceGeometry::PlanVertices(triangles);

    std::unordered_set<API_Guid> spared;
    for (GS::UIndex i = 0; i < keep.GetSize(); ++i) spared.insert(keep[i]);
    for (const auto& [target, flag] : LinksOf(surface)) {
        if (!spared.insert(target).second) continue;  // kept, or looked at already
        const SurfaceElements::Record e = SurfaceElements::Read(target);
        bool used = true;
        if (e.kind == SubTypeSpotLevel && flag != LinkPointSlope && flag != LinkExcludedSpotLevel)
            used = vertices.Find(e.pos.x, e.pos.y) >= 0;
        else if (e.kind == SubTypeRidgeLine && flag != LinkExcludedRidgeLine)
            used = SurfaceElements::RidgeTouches(target, e.pos, vertices);
        if (used) continue;
        ACAPI_Element_Unlink(surface, target);
        ACAPI_Element_Unlink(target, surface);
    }
    SurfaceElements::ForgetLinks();
}

bool Tervalon::TervaSurfaceNeedsFullUpdate(const API_Element& before, const API_Element& current,
                                           const API_ElementMemo& beforeMemo, const API_ElementMemo& currentMemo)
{
    // A value that is not a number differs from everything.
    auto differs = [](double a, double b) { return !(a == b); };
    if (differs(before.object.pos.x, current.object.pos.x) || differs(before.object.pos.y, current.object.pos.y) ||
        differs(before.object.angle, current.object.angle) || before.object.reflected != current.object.reflected)
        return true;
    for (const char* name : {"pLevelStart", "pLevelEnd", "pLevelDist"})
        if (differs(SurfaceElements::Number(beforeMemo.params, name, 0.0), SurfaceElements::Number(currentMemo.params, name, 0.0)))
            return true;
    return GetTriangleCount(beforeMemo.params) != GetTriangleCount(currentMemo.params);
}

void Tervalon::TransferArcSegmentationDistanceFromTSToFill(const API_Guid& surface)
{
    const API_Guid fill = GetFillGuidForTervaSurface(surface);
    if (IsNullGuid(fill)) return;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars);
    const double d = SurfaceElements::Number(memo.params, "arcSegmDist", std::nan(""));
    ACAPI_DisposeElemMemoHdls(&memo);
    // A missing or unusable distance is not carried to the fill, whose arcs it would break.
    if (!(d > 0.0) || !std::isfinite(d)) return;
    PolyLineData record;
    CDataStorage::LoadFromElement(fill, record);
    record.arcSegmentationDistance = d;
    CDataStorage::SaveToElement(fill, PolyLineData::UserDataVersion, record);
}
