// The rebuild of a terrain surface. The first half gathers the candidate spot levels and ridge lines of
// the surface's story and category, keeps those a preview triangulation inside the boundary fill uses, and
// proposes the ones that are not members yet in the confirmation palette; the second half links what the
// user confirmed, excludes what was rejected, writes triangles, boundary, holes and contour lines, and
// unlinks members that no triangle uses.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"
#include "surface/SurfaceElements.hpp"
#include "surface/SurfaceGeometry.hpp"

namespace {

using SurfaceElements::GuidIndex;
using SurfaceElements::LinksOf;

// The numbers of the triangles whose inside overlaps the polygon's inside by an area above the tolerance
// squared. A triangle that meets the polygon only along an edge or at a corner overlaps nothing (the points
// of a neighbouring surface that shares the fill's edge change nothing inside it), nor does one a hair
// across the edge (the host's intersection takes points closer than the tolerance as one), nor one without
// an inside. A triangle with a corner well inside, away from the polygon's edges, overlaps it; one with
// its edges away from them and outside overlaps it only when it holds the whole polygon; near the edges a
// corner or the centre inside beyond the tolerance settles it, and the host's intersection decides the rest.
std::vector<std::size_t> Overlapping(const std::vector<Geometry::Triangle3D>& triangles, const Geometry::CustomIrregularPolygon2D& polygon)
{
    std::vector<std::size_t> kept;
    if (polygon.IsEmpty()) return kept;
    const Geometry::Box2DData box = polygon.GetBoundBox();
    const double eps = SurfaceGeometry::Coincidence;
    const Geometry::Coord anyVertex = polygon.GetVertex(0, 0).c;
    const SurfaceGeometry::PolygonCells cells(polygon, triangles.size());
    auto within = [&](double x, double y) {
        return polygon.GetPosition(Geometry::Coord(x, y), Geometry::BoundaryReported) == Geometry::PositionInside;
    };
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const Geometry::Triangle3D& t = triangles[i];
        const Geometry::Coord a(t[0].x, t[0].y), b(t[1].x, t[1].y), c(t[2].x, t[2].y);
        const double doubled = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
        if (!(doubled >= eps * eps)) continue;
        using Cells = SurfaceGeometry::PolygonCells;
        if (cells.At(a.x, a.y) == Cells::Inside || cells.At(b.x, b.y) == Cells::Inside || cells.At(c.x, c.y) == Cells::Inside) {
            kept.push_back(i);
            continue;
        }
        if (std::max({a.x, b.x, c.x}) < box.xMin - eps || std::min({a.x, b.x, c.x}) > box.xMax + eps ||
            std::max({a.y, b.y, c.y}) < box.yMin - eps || std::min({a.y, b.y, c.y}) > box.yMax + eps)
            continue;
        const Cells::Lying sides[3] = {cells.Lies(Geometry::Sector(a, b)), cells.Lies(Geometry::Sector(b, c)), cells.Lies(Geometry::Sector(c, a))};
        bool overlaps = false;
        if (sides[0] == sides[1] && sides[1] == sides[2] && sides[0] != Cells::Across) {
            overlaps = sides[0] == Cells::Inside || SurfaceGeometry::TriangleContains(t, anyVertex.x, anyVertex.y);
        } else if (within(a.x, a.y) || within(b.x, b.y) || within(c.x, c.y) || within((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3)) {
            overlaps = true;
        } else {
            Geometry::CustomIrregularPolygon2D plan;
            Tervalon::GetTrianglePolygon(t, plan);
            const Geometry::CustomMultiIrregularPolygon2D common = polygon.Intersect(plan);
            // When the host cannot intersect them, the triangle is kept: a proposal the user can reject
            // rather than a change of the surface left out in silence.
            overlaps = common.GetError() != NoError || common.CalcArea() > eps * eps;
        }
        if (overlaps) kept.push_back(i);
    }
    return kept;
}

// Whether a ridge line that is no member yet, with a vertex at a corner of a kept triangle, adds something
// inside the fill: a vertex at such a corner that is not a member spot level's twin (the same plan position
// and height), or a segment with a piece running through the fill's inside. A ridge line of a neighbouring
// survey tile that ends on the shared edge of the two adds nothing. `at` is the ridge object's position and
// base height.
bool RidgeLineAdds(const API_Guid& ridge, const API_Coord3D& at, const SurfaceGeometry::PointIndex& memberPoints,
                   const SurfaceGeometry::PointIndex& corners, const Geometry::CustomIrregularPolygon2D& fill)
{
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    ACAPI_Element_GetMemo(ridge, &memo, APIMemoMask_AddPars);
    std::vector<API_Coord3D> vertices;
    const bool has = SurfaceElements::RidgeVertices(memo.params, at, vertices);
    ACAPI_DisposeElemMemoHdls(&memo);
    if (!has || vertices.empty()) return true;
    for (const API_Coord3D& v : vertices)
        if (corners.Find(v.x, v.y) >= 0 && memberPoints.Find(v.x, v.y, v.z) < 0) return true;
    for (std::size_t k = 0; k + 1 < vertices.size(); ++k) {
        const Geometry::Sector segment(Geometry::Coord(vertices[k].x, vertices[k].y), Geometry::Coord(vertices[k + 1].x, vertices[k + 1].y));
        for (const Geometry::Sector& piece : fill.CutElem(segment, Geometry::BoundaryOutside))
            if (piece.GetLength() >= SurfaceGeometry::Coincidence) return true;
    }
    return false;
}

// Unlinks the members no stored triangle uses (see Tervalon::UnlinkUnusedSpotLevelsAndRidgeLines); with
// the triangulation just stored, when the caller has it.
void UnlinkUnused(const API_Guid& surface, API_AddParType** params, const TypVektor<API_Guid>& keep,
                  const SurfaceElements::MemberTriangulation* stored)
{
    FloorPlanScope floorPlan;
    SurfaceElements::MemberTriangulation read;
    if (stored == nullptr) {
        API_Element element;
        element.header.guid = surface;
        if (ACAPI_Element_Get(&element) != NoError) return;
        read.triangles = SurfaceElements::StoredTriangles(params, SurfaceElements::StoredOffset(element));
        stored = &read;
    }
    SurfaceElements::MemberVertices vertices(*stored, nullptr);

    // (The host links two elements once: each target comes once.)
    GuidIndex spared(keep.GetSize());
    for (GS::UIndex i = 0; i < keep.GetSize(); ++i) spared.Add(keep[i]);
    for (const auto& [target, flag] : LinksOf(surface)) {
        if (spared.Size() > 0 && spared.Contains(target)) continue;
        const SurfaceElements::Record e = SurfaceElements::Read(target);
        bool used = true;
        if (e.kind == Tervalon::SubTypeSpotLevel && flag != LinkPointSlope && flag != LinkExcludedSpotLevel)
            used = vertices.HoldsSpotLevel(e);
        else if (e.kind == Tervalon::SubTypeRidgeLine && flag != LinkExcludedRidgeLine && flag != LinkRidgeSlope)
            used = vertices.TouchedByRidgeLine(target, e);
        if (used) continue;
        ACAPI_Element_Unlink(surface, target);
        ACAPI_Element_Unlink(target, surface);
    }
    SurfaceElements::ForgetLinks();
}

// A surface without its boundary fill is kept as it is: without the fill no triangle lies inside, and a
// rebuild would let every member go and empty the surface. Told once.
void ReportMissingFill(Tervalon& addon, const API_Guid& surface)
{
    SurfaceElements::ReportOnce(addon, surface, SurfaceElements::LastingFault::MissingFill,
                                SurfaceElements::SurfaceName(surface) +
                                    " has no boundary fill: it keeps its triangles and is not rebuilt. Select it with a fill "
                                    "and create the surface again to give it one.");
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
            // The slopes that lie on the surface are neither members nor candidates.
            case LinkPointSlope:
            case LinkRidgeSlope:
            case LinkExcludedSpotLevel:
            case LinkExcludedRidgeLine: excluded.Append(target); break;
            case LinkSurfaceSpotLevel:
            case LinkSurfaceRidgeLine: members.Append(target); break;
            default: break;
        }
    }
    // A volumetrics surface has a rebuild of its own and proposes nothing.
    if (!IsNullGuid(firstBase) && !IsNullGuid(secondBase)) {
        UpdateVolumetricsSurface(surface, params, firstBase, secondBase, fill);
        return;
    }
    if (!SurfaceElements::IsFill(fill)) {
        ReportMissingFill(*this, surface);
        return;
    }

    // Candidates: the spot levels and ridge lines on visible layers of the surface's own story, and the
    // members wherever they are, of the surface's category. One pass over them, each object and link target
    // read once and known by the number of its record, with what the rebuild learns of it; each category
    // read once.
    GS::Array<API_Guid> objects;
    ACAPI_Element_GetElemList(API_ObjectID, &objects, APIFilt_OnVisLayer | APIFilt_FromFloorplan);
    enum : unsigned char { Out = 1, Linked = 2, Listed = 4, InList = 8, CategoryRead = 16 };
    struct Known {
        unsigned char marks = 0;
        int category = -1;
    };
    std::vector<Known> info;
    info.reserve(links.size() + objects.GetSize());
    auto of = [&](const SurfaceElements::Record& e) -> Known& {
        const std::size_t n = static_cast<std::size_t>(e.number);
        if (n >= info.size()) info.resize(n + 1);
        return info[n];
    };
    auto at = [&](const API_Guid& guid) -> Known& { return of(SurfaceElements::Read(guid)); };
    auto categoryOf = [&](const API_Guid& guid, Known& k) {
        if (!(k.marks & CategoryRead)) {
            k.category = GetCategoryIndexForElement(guid, false);
            k.marks |= CategoryRead;
        }
        return k.category;
    };
    for (const auto& [target, flag] : links) {
        Known& k = at(target);
        k.marks |= Linked;
        if (flag == LinkPointSlope || flag == LinkRidgeSlope || flag == LinkExcludedSpotLevel || flag == LinkExcludedRidgeLine)
            k.marks |= Out;
    }
    // The surface's own category from the list the caller read of it (its stored list, unchanged so far).
    const int category = CategoryIndexOfParams(params);
    TypVektor<API_Guid> candidates;
    auto consider = [&](const API_Guid& guid, Known& k) {
        k.marks |= Listed;
        if (categoryOf(guid, k) == category) candidates.Append(guid);
    };
    for (const API_Guid& guid : objects) {
        const SurfaceElements::Record e = SurfaceElements::Read(guid);
        Known& k = of(e);
        if (k.marks & (Out | Listed)) continue;
        if ((e.kind == SubTypeSpotLevel || e.kind == SubTypeRidgeLine) && e.story == element.header.floorInd) consider(guid, k);
    }
    for (GS::UIndex i = 0; i < members.GetSize(); ++i) {
        Known& k = at(members[i]);
        if (!(k.marks & (Out | Listed))) consider(members[i], k);
    }

    // The candidates a triangulation inside the boundary fill uses.
    SurfaceElements::MemberTriangulation preview;
    SurfaceElements::TriangulateMembers(*this, candidates, excluded, false, preview);
    const Geometry::CustomIrregularPolygon2D boundary =
        IsNullGuid(fill) ? Geometry::CustomIrregularPolygon2D() : SurfaceElements::ElementPolygon(fill);
    const std::vector<std::size_t> inside = Overlapping(preview.triangles, boundary);
    {
        SurfaceElements::MemberVertices used(preview, &inside);
        SurfaceElements::KeepUsedMembers(used, candidates);
    }
    // Of the candidates that are no members yet, those that add nothing inside the fill are left out. (The
    // indexes are made for the first such candidate: a rebuild without one does no work here.)
    {
        SurfaceElements::StoryHeights stories;
        std::unique_ptr<SurfaceGeometry::PointIndex> memberPoints;  // the member spot levels with their heights
        std::unique_ptr<SurfaceGeometry::PointIndex> corners;       // of the kept triangles
        auto height = [&](const SurfaceElements::Record& e) { return e.level + stories.Of(e.story); };
        TypVektor<API_Guid> kept;
        for (GS::UIndex i = 0; i < candidates.GetSize(); ++i) {
            const SurfaceElements::Record e = SurfaceElements::Read(candidates[i]);
            bool adds = true;
            if (!(of(e).marks & Linked) && (e.kind == SubTypeSpotLevel || e.kind == SubTypeRidgeLine)) {
                if (!memberPoints) {
                    memberPoints = std::make_unique<SurfaceGeometry::PointIndex>(true, members.GetSize());
                    for (GS::UIndex m = 0; m < members.GetSize(); ++m) {
                        const SurfaceElements::Record member = SurfaceElements::Read(members[m]);
                        if (member.kind == SubTypeSpotLevel) memberPoints->Add(member.pos.x, member.pos.y, height(member));
                    }
                }
                if (e.kind == SubTypeSpotLevel) {
                    adds = memberPoints->Find(e.pos.x, e.pos.y, height(e)) < 0;
                } else {
                    if (!corners)
                        corners = std::make_unique<SurfaceGeometry::PointIndex>(
                            SurfaceGeometry::PlanVertices(preview.triangles, preview.corners, &inside));
                    adds = RidgeLineAdds(candidates[i], API_Coord3D{e.pos.x, e.pos.y, height(e)}, *memberPoints, *corners, boundary);
                }
            }
            if (adds) kept.Append(candidates[i]);
        }
        candidates = std::move(kept);
    }

    // Members of other categories stay candidates.
    for (GS::UIndex i = 0; i < candidates.GetSize(); ++i) at(candidates[i]).marks |= InList;
    for (const auto& [target, flag] : links) {
        const SurfaceElements::Record e = SurfaceElements::Read(target);
        Known& k = of(e);
        if (flag == LinkSurfaceFill || (k.marks & InList)) continue;
        const int kind = e.kind;
        if (kind != SubTypeSpotLevel && kind != SubTypeRidgeLine) continue;
        if (categoryOf(target, k) == category) continue;
        candidates.Append(target);
        k.marks |= InList;
    }
    auto linked = [&](const API_Guid& guid) { return (at(guid).marks & Linked) != 0; };
    TypVektor<API_Guid> newElements;
    for (GS::UIndex i = 0; i < candidates.GetSize(); ++i)
        if (!linked(candidates[i])) newElements.Append(candidates[i]);

    if (newElements.IsEmpty()) {
        UpdateTervaSurfaceSecondHalf(surface, params, candidates, fill, false, newElements, false);
        return;
    }

    // Proposed: the new elements, selected (a ridge line through its 2D line), in the palette, now or when
    // the questions about other surfaces asked before are answered.
    TypVektor<API_Guid> kept;
    for (GS::UIndex i = 0; i < candidates.GetSize(); ++i)
        if (linked(candidates[i])) kept.Append(candidates[i]);
    candidates = std::move(kept);
    petPalette.AskForUpdate(surface, params, candidates, fill, newElements);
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
    if (fromPalette) petPalette.Close();
    if (!SurfaceElements::IsFill(fill)) {
        ReportMissingFill(*this, surface);
        return;
    }
    if (fromPalette) {
        // Confirmed: the proposed elements the user left selected (a ridge line through its 2D line).
        const TypVektor<API_Guid> selected = SurfaceElements::SelectedMembers();
        GuidIndex chosen(selected.GetSize());
        for (GS::UIndex i = 0; i < selected.GetSize(); ++i) chosen.Add(selected[i]);
        TypVektor<API_Guid> confirmed;
        GuidIndex confirmedIndex;
        for (GS::UIndex i = 0; i < newElements.GetSize(); ++i)
            if (chosen.Contains(newElements[i])) {
                confirmed.Append(newElements[i]);
                confirmedIndex.Add(newElements[i]);
            }
        GuidIndex listed(candidates.GetSize() + confirmed.GetSize());
        for (GS::UIndex i = 0; i < candidates.GetSize(); ++i) listed.Add(candidates[i]);
        for (GS::UIndex i = 0; i < confirmed.GetSize(); ++i) {
            const API_Guid& g = confirmed[i];
            const bool spot = IsSameLib(g, SubTypeSpotLevel, true);
            LinkElements(surface, g, spot ? LinkSurfaceSpotLevel : LinkSurfaceRidgeLine);
            LinkElements(g, surface, LinkMemberSurface);
            keep.Append(g);
            if (listed.Add(g)) candidates.Append(g);
        }
        for (GS::UIndex i = 0; i < newElements.GetSize(); ++i) {
            const API_Guid& g = newElements[i];
            if (confirmedIndex.Contains(g)) continue;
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

    {
        GuidIndex listed(exclusions.GetSize());
        for (GS::UIndex i = 0; i < exclusions.GetSize(); ++i) listed.Add(exclusions[i]);
        for (const auto& [target, flag] : LinksOf(surface))
            if ((flag == LinkPointSlope || flag == LinkRidgeSlope || flag == LinkExcludedSpotLevel || flag == LinkExcludedRidgeLine) &&
                listed.Add(target))
                exclusions.Append(target);
    }

    if (!SurfaceElements::RewriteSurface(*this, element, candidates, params, exclusions, fill, keep)) return;
    if (!fromPalette) return;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    memo.params = params;
    RARUrud::ForceChangeParameters(surface, &memo, APIMemoMask_AddPars, false);
    // The host tells no one of the add-on's own writes: the slopes and volumetrics on the surface follow
    // here (its point slopes among them when asked for).
    if (pointSlopes) FollowTervaSurface(surface);
}

bool SurfaceElements::RewriteSurface(Tervalon& addon, const API_Element& element, const TypVektor<API_Guid>& candidates,
                                     API_AddParType** params, const TypVektor<API_Guid>& exclusions, const API_Guid& fill,
                                     const TypVektor<API_Guid>& keep)
{
    const API_Guid surface = element.header.guid;
    // A rebuild that cannot finish gives the list its values back: the surface keeps its last good state.
    ParamsBackup lastGood(params);
    MemberTriangulation members;
    if (!WriteMembersTriangulation(addon, element, candidates, params, exclusions, members) || members.triangles.empty()) {
        lastGood.Restore();
        ACAPI_WriteReport(SurfaceName(surface) +
                              " was not rebuilt: fewer than three of its points can be used (spot levels and ridge-line "
                              "vertices, not all on one line). It keeps its last triangles.",
                          false);
        return false;
    }

    double start = 0.0, end = 0.0, interval = 0.0;
    ContourSettings(surface, params, start, end, interval);
    // The writers fill the caller's list through a memo of their own.
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    memo.params = params;
    if (!IsNullGuid(fill)) addon.UpdateTervaSurfaceCoordinates(element, memo, fill);
    // The contour lines are cut to the outline, which the host's Boolean operations make: without it they
    // would run past the boundary and over the holes.
    {
        Geometry::CustomIrregularPolygon2D outline;
        if (const GSErrCode error = Outline(params, outline, API_Coord{0.0, 0.0}); error != NoError) {
            lastGood.Restore();
            ACAPI_WriteReport(SurfaceName(surface) + " was not rebuilt: the outline of its boundary cannot be computed (error " +
                                  ErrorText(error) + "). It keeps its last triangles.",
                              false);
            return false;
        }
    }
    API_Elem_Head fillHeader{};
    fillHeader.guid = fill;
    if (!IsNullGuid(fill)) ACAPI_Element_GetHeader(&fillHeader);
    addon.UpdateLevelLines(params, start, end, interval, element.object.level + RARUrud::GetFloorHeight(element.header.floorInd),
                           fillHeader);
    UnlinkUnused(surface, params, keep, &members);
    return true;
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
    UnlinkUnused(surface, params, keep, nullptr);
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
