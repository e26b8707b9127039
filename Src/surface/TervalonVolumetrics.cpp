// The volumetrics surface: a terrain surface whose triangles are the height difference of two other
// surfaces, its first and second base (second minus first), over the plan area both cover. Heights compare
// as absolute heights, each base's level and story elevation added to what it stores; the surface writer
// stores the difference relative to the volumetrics surface's own base height, like any surface.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Geometry/Sectors.hpp"
#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/GEOM.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"
#include "surface/SurfaceElements.hpp"
#include "surface/SurfaceGeometry.hpp"
#include "surface/SurfaceReports.hpp"
#include "surface/Volumetrics.hpp"
#include "surface/VolumetricsGeometry.hpp"

namespace {

constexpr short ButtonText = 1;
constexpr short PiecesText = 41;
constexpr short PiecesTitle = 42;

// A base surface as the difference reads it: its outline and its triangles, both absolute.
struct Base {
    Geometry::CustomIrregularPolygon2D outline;
    std::vector<Geometry::Triangle3D> triangles;
};

bool ReadBase(const API_Guid& guid, Base& base)
{
    API_Element element;
    element.header.guid = guid;
    if (ACAPI_Element_Get(&element) != NoError || element.header.typeID != API_ObjectID) return false;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars) != NoError || memo.params == nullptr) {
        ACAPI_DisposeElemMemoHdls(&memo);
        return false;
    }
    Tervalon::GetTervaSurfacePolygon(memo.params, base.outline, element.object.pos);
    base.triangles = SurfaceElements::StoredTriangles(memo.params, SurfaceElements::StoredOffset(element));
    ACAPI_DisposeElemMemoHdls(&memo);
    return true;
}

bool SameCorner(const API_Coord3D& a, const API_Coord3D& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The corners of the triangles numbered so that exact repeats (equal x, y and z) share a number. The
// triangles come in the order of their places (the difference visits its cells row by row), so the corners
// are looked for in a grid of plan cells, about one corner to a cell: a search touches a few rows of the
// grid, near each other in memory, instead of a whole table. A fan of one cell shares its first vertex
// and a side with the triangle before; a corner met in the triangle before is known without a search.
std::vector<int> CornerNumbers(const std::vector<Geometry::Triangle3D>& triangles, const std::vector<API_Coord3D>& outline)
{
    std::vector<int> numbers(3 * triangles.size());
    if (triangles.empty()) return numbers;
    // The grid covers the outline the triangles were cut to (a corner a hair outside it falls into a cell
    // at the border), or the triangles' own box without one.
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    bool any = false;
    auto take = [&](const API_Coord3D& c) {
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return;
        if (!any) x0 = x1 = c.x, y0 = y1 = c.y, any = true;
        x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
    };
    for (const API_Coord3D& c : outline) take(c);
    if (!any)
        for (const Geometry::Triangle3D& t : triangles)
            for (int k = 0; k < 3; ++k) take(t[k]);
    const double w = std::max(x1 - x0, 1e-9), h = std::max(y1 - y0, 1e-9);
    const double cell = std::max(std::sqrt(w * h / static_cast<double>(triangles.size())), 1e-9);
    const std::size_t nx = static_cast<std::size_t>(std::clamp(w / cell, 1.0, 8192.0)) + 1;
    const std::size_t ny = static_cast<std::size_t>(std::clamp(h / cell, 1.0, 8192.0)) + 1;
    const double sx = static_cast<double>(nx) / w, sy = static_cast<double>(ny) / h;
    auto place = [](double v, std::size_t count) {
        // (A coordinate that is not finite lands in an outer cell: it is still compared exactly.)
        if (!(v >= 0.0)) return std::size_t{0};
        return v < static_cast<double>(count - 1) ? static_cast<std::size_t>(v) : count - 1;
    };
    // The chain of a cell runs through the numbers of its corners, newest first.
    std::vector<int> head(nx * ny, -1), next;
    std::vector<API_Coord3D> corners;
    next.reserve(triangles.size());
    corners.reserve(triangles.size());
    auto numberOf = [&](const API_Coord3D& c) {
        int& chain = head[place((c.y - y0) * sy, ny) * nx + place((c.x - x0) * sx, nx)];
        for (int e = chain; e >= 0; e = next[static_cast<std::size_t>(e)])
            if (SameCorner(corners[static_cast<std::size_t>(e)], c)) return e;
        const int added = static_cast<int>(corners.size());
        corners.push_back(c);
        next.push_back(chain);
        chain = added;
        return added;
    };
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const Geometry::Triangle3D& t = triangles[i];
        int* out = &numbers[3 * i];
        if (i == 0) {
            for (int k = 0; k < 3; ++k) out[k] = numberOf(t[k]);
            continue;
        }
        const Geometry::Triangle3D& before = triangles[i - 1];
        const int* known = out - 3;
        if (SameCorner(t[0], before[0]) && SameCorner(t[1], before[2])) {
            out[0] = known[0], out[1] = known[2], out[2] = numberOf(t[2]);
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            out[k] = -1;
            for (int l = 0; l < 3 && out[k] < 0; ++l)
                if (SameCorner(before[l], t[k])) out[k] = known[l];
            if (out[k] < 0) out[k] = numberOf(t[k]);
        }
    }
    return numbers;
}

}  // namespace

void Volumetrics::DifferenceSurface(const API_Guid& first, const API_Guid& second, std::vector<Geometry::Triangle3D>& triangles,
                                    std::vector<API_Coord3D>* outline)
{
    triangles.clear();
    if (outline != nullptr) outline->clear();
    FloorPlanScope floorPlan;
    Base lower, upper;
    if (!ReadBase(first, lower) || !ReadBase(second, upper)) return;
    if (lower.outline.IsEmpty() || upper.outline.IsEmpty()) return;
    const Geometry::CustomMultiIrregularPolygon2D common = lower.outline.Intersect(upper.outline, Geometry::BoundaryInside);
    if (common.IsEmpty()) return;
    if (common.GetSize() > 1)
        DGAlert(DG_WARNING, LevelInputs::AlertString(PiecesTitle), GS::UniString(), LevelInputs::AlertString(PiecesText),
                LevelInputs::AlertString(ButtonText));
    // Pieces come largest first.
    const VolumetricsGeometry::Region region(common[0], lower.triangles.size());
    triangles = VolumetricsGeometry::Difference(lower.triangles, upper.triangles, region);
    if (outline == nullptr || triangles.empty()) return;

    const SurfaceGeometry::TriangleIndex lowerIndex(std::move(lower.triangles)), upperIndex(std::move(upper.triangles));
    const GS::Array<Geometry::Coord> contour = region.Polygon().GetContourCoords(0, true);
    for (const Geometry::Coord& c : contour) {
        // A vertex on no triangle of a base (lost to rounding at the very edge) takes the difference 0.
        double zLower = 0.0, zUpper = 0.0;
        const bool both = lowerIndex.Height(c.x, c.y, &zLower) && upperIndex.Height(c.x, c.y, &zUpper);
        outline->push_back(API_Coord3D{c.x, c.y, both ? zUpper - zLower : 0.0});
    }
}

void Volumetrics::TriangulateDifference(const API_Guid& first, const API_Guid& second, SurfaceElements::MemberTriangulation& result)
{
    std::vector<API_Coord3D> outline;
    DifferenceSurface(first, second, result.triangles, &outline);
    result.corners = CornerNumbers(result.triangles, outline);
    for (const API_Coord3D& c : outline) result.hull.Append(c);
}

VolumetricsGeometry::CutFill Volumetrics::SurfaceSums(const API_Element& surface, API_AddParType** params)
{
    const SurfaceGeometry::TriangleRows triangles = SurfaceElements::StoredTriangleRows(params, SurfaceElements::StoredOffset(surface));
    Geometry::CustomIrregularPolygon2D outline;
    Tervalon::GetTervaSurfacePolygon(params, outline, surface.object.pos);
    const VolumetricsGeometry::Region region(outline, triangles.size());
    const VolumetricsGeometry::Region boundary(SurfaceElements::StoredBoundary(params, surface.object.pos), triangles.size());
    auto r = VolumetricsGeometry::Sum(triangles, &region, &boundary);
    return r;
}

void Tervalon::GetTrianglesFromTervaSurfaces(const API_Guid& first, const API_Guid& second, TypVektor<Geometry::Triangle3D>& triangles,
                                             TypVektor<API_Coord3D>* outline, TypVektor<API_Coord3D>* /*unused*/,
                                             TypVektor<API_Guid>* /*unused*/)
{
    std::vector<Geometry::Triangle3D> difference;
    std::vector<API_Coord3D> contour;
    Volumetrics::DifferenceSurface(first, second, difference, outline != nullptr ? &contour : nullptr);
    triangles.Clear();
    for (const Geometry::Triangle3D& t : difference) triangles.Append(t);
    if (outline == nullptr) return;
    outline->Clear();
    for (const API_Coord3D& c : contour) outline->Append(c);
}

void Tervalon::UpdateVolumetricsSurface(const API_Guid& surface, API_AddParType** params, const API_Guid& first,
                                        const API_Guid& second, const API_Guid& fill)
{
    FloorPlanScope floorPlan;
    API_Element element;
    element.header.guid = surface;
    if (ACAPI_Element_Get(&element) != NoError) return;
    // Without two surfaces to compare there is no difference to store: the last one stays.
    if (!IsSameLib(first, SubTypeSurface, false) || !IsSameLib(second, SubTypeSurface, false)) {
        SurfaceReports::Report(surface, "its two base surfaces are not both terrain surfaces; it keeps its last triangles.");
        return;
    }
    // Nor from a base whose stored arrays cannot be read: the difference would leave its damaged part out.
    for (const API_Guid& base : {first, second}) {
        const std::string damage = SurfaceElements::DamagedSurface(base);
        if (damage.empty()) continue;
        SurfaceReports::Report(surface, "its base " + SurfaceReports::SurfaceName(base) + " is damaged: " + damage +
                                            "; it keeps its last triangles until a change of one of the base's members has them computed again.");
        return;
    }
    TypVektor<API_Guid> bases;
    bases.Append(first);
    bases.Append(second);
    UpdateTrianglesPolyInTervaSurface(element, bases, params, TypVektor<API_Guid>());

    double start = 0.0, end = 0.0, interval = 0.0;
    SurfaceElements::ContourSettings(surface, params, start, end, interval);
    // The writers fill the caller's list through a memo that does not own it (and is not disposed).
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    memo.params = params;
    if (!IsNullGuid(fill)) UpdateTervaSurfaceCoordinates(element, memo, fill);
    API_Elem_Head fillHeader{};
    fillHeader.guid = fill;
    if (!IsNullGuid(fill)) ACAPI_Element_GetHeader(&fillHeader);
    UpdateLevelLines(params, start, end, interval, element.object.level + RARUrud::GetFloorHeight(element.header.floorInd),
                     fillHeader);
}

void Tervalon::GetTrianglePolygon(const Geometry::Triangle3D* triangle, Geometry::CustomIrregularPolygon2D& polygon,
                                  const API_Coord& offset)
{
    const Geometry::Triangle3D& t = *triangle;
    polygon = Geometry::CustomIrregularPolygon2D(Geometry::Coord(t[0].x + offset.x, t[0].y + offset.y),
                                                 Geometry::Coord(t[1].x + offset.x, t[1].y + offset.y),
                                                 Geometry::Coord(t[2].x + offset.x, t[2].y + offset.y));
}

double Tervalon::CalculateZDifferenceBetweenTwoTervaSurfaces(const TypVektor<Geometry::Triangle3D>& first,
                                                             TypVektor<Geometry::Triangle3D> second, double x, double y)
{
    double lower = 0.0, upper = 0.0;
    if (!GetZPointOnTriangles(first, x, y, &lower) || !GetZPointOnTriangles(second, x, y, &upper)) return 0.0;
    return upper - lower;
}

bool Tervalon::TriangleSideCrossesZeroPlane(Geometry::Vector3<double>* a, Geometry::Vector3<double>* b, GEOM::Vector3D& crossing,
                                            Geometry::Triangle3D* triangle)
{
    // The plane z = 0, through three points of it (its normal points down).
    const GEOM::Plane zero(GEOM::Vector3D(1, 1, 0), GEOM::Vector3D(1, -1, 0), GEOM::Vector3D(-1, -1, 0));
    GEOM::Vector3D hit;
    if (!zero.InterSectionWithLine(GEOM::Vector3D(a->x, a->y, a->z), GEOM::Vector3D(b->x, b->y, b->z), hit)) return false;
    Geometry::CustomIrregularPolygon2D plan;
    GetTrianglePolygon(*triangle, plan);
    if (plan.GetPosition(Geometry::Coord(hit.x, hit.y), Geometry::BoundaryInside) == Geometry::PositionOutside) return false;
    crossing = hit;
    return true;
}

bool Tervalon::LineCrossesZeroPlane(Geometry::Vector3<double>* a, Geometry::Vector3<double>* b, Geometry::Vector3<double>& crossing)
{
    const double rise = b->z - a->z;
    if (!(std::fabs(rise) >= VolumetricsGeometry::ZeroHeight)) return false;
    const double t = -a->z / rise;
    const Geometry::Coord3D point(a->x + t * (b->x - a->x), a->y + t * (b->y - a->y), 0.0);
    if (!Geometry::IsLineCoord3D(*a, *b, point)) return false;
    crossing = point;
    return true;
}
