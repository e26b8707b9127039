// What other areas read of a terrain surface: its triangles in absolute coordinates, its outline, the
// height on a triangle list and the terrain height at a plan point over the surfaces of the input
// snapshot. Stored x and y are relative to the object's position, stored z to its base height (level
// plus story elevation).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Geometry/Sectors.hpp"
#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"
#include "surface/SurfaceElements.hpp"
#include "surface/SurfaceGeometry.hpp"

namespace {

constexpr double Coincidence = 0.00001;
constexpr Int32 TriangleValues = 9;

Int32 Columns(const API_AddParType& p) { return p.dim2 > 0 ? p.dim2 : 1; }

// Value number `k` of an array read as a flat list.
double Flat(const API_AddParType& p, Int64 k)
{
    if (k < 0) return 0.0;
    const Int32 columns = Columns(p);
    return RARUrud::GetDimReal(p, static_cast<Int32>(k / columns), static_cast<Int32>(k % columns));
}

// A closed plan polygon through the (x, y) of the array's rows, moved by the offset; empty when the
// array is missing or holds no valid contour.
Geometry::CustomIrregularPolygon2D RowPolygon(const API_AddParType* p, const API_Coord& offset)
{
    GS::Array<Geometry::Coord> points;
    if (p != nullptr && Columns(*p) >= 2)
        for (Int32 r = 0; r < p->dim1; ++r)
            points.Push(Geometry::Coord(RARUrud::GetDimReal(*p, r, 0) + offset.x, RARUrud::GetDimReal(*p, r, 1) + offset.y));
    return Geometry::CustomIrregularPolygon2D(points);
}

// The hole of one row of "pArrayHolePoints": its x, y pairs up to and including the first later pair
// that repeats the first one (the whole row when none does).
Geometry::CustomIrregularPolygon2D HoleOfRow(const API_AddParType& holes, Int32 row, const API_Coord& offset)
{
    GS::Array<Geometry::Coord> points;
    const Int32 pairs = Columns(holes) / 2;
    for (Int32 k = 0; k < pairs; ++k) {
        const Geometry::Coord c(RARUrud::GetDimReal(holes, row, 2 * k) + offset.x,
                                RARUrud::GetDimReal(holes, row, 2 * k + 1) + offset.y);
        points.Push(c);
        if (k > 0 && std::fabs(c.x - points[0].x) < Coincidence && std::fabs(c.y - points[0].y) < Coincidence) break;
    }
    return Geometry::CustomIrregularPolygon2D(points);
}

// The first value of an array that a coordinate cannot be: not a finite number, or beyond the farthest
// coordinate either way. Each row the block holds (at most the declared rows) is looked at in its first
// `used` columns (0: all of them). A text for the user naming the parameter as `what` and the row (from
// 1); empty when every value is sound or the list has no such array.
std::string BadCoordinate(API_AddParType** params, const char* name, const char* what, Int32 used)
{
    const API_AddParType* p = SurfaceElements::Array(params, name);
    if (p == nullptr || p->dim1 <= 0) return std::string();
    const Int64 columns = Columns(*p);
    const Int64 rows = std::min<Int64>(p->dim1, SurfaceElements::ValueCount(*p) / columns);
    const Int64 width = used > 0 ? std::min<Int64>(used, columns) : columns;
    const double* values = reinterpret_cast<const double*>(*p->value.array);
    for (Int64 r = 0; r < rows; ++r)
        for (Int64 c = 0; c < width; ++c) {
            const double v = values[r * columns + c];
            if (LevelInputs::InTerrainRange(v)) continue;
            std::string value = "a value that is not a finite number";
            if (std::isfinite(v)) {
                char text[64];
                std::snprintf(text, sizeof text, "%g", v);
                value = std::string(text) + ", more than 1,000,000 m,";
            }
            return std::string(what) + " (\"" + name + "\") hold " + value + " in row " + std::to_string(r + 1);
        }
    return std::string();
}

}  // namespace

std::string SurfaceElements::DamagedSurfaceArrays(API_AddParType** params)
{
    for (const std::string& damage : {BadCoordinate(params, "pArrayTriangles", "its stored triangles", TriangleValues),
                                      BadCoordinate(params, "pArrayPolyPoints", "its stored boundary points", 2),
                                      BadCoordinate(params, "pArrayHolePoints", "its stored hole points", 0),
                                      BadCoordinate(params, "pArrayEdgePoints", "its stored hull points", 3),
                                      BadCoordinate(params, "pRealPoints", "its stored points", 0)})
        if (!damage.empty()) return damage;
    // The break-line edges that are read (those flagged) name two of the stored points each.
    const API_AddParType* flags = SurfaceElements::Array(params, "pRidgeEdges");
    const API_AddParType* edges = SurfaceElements::Array(params, "pRealEdges");
    const API_AddParType* points = SurfaceElements::Array(params, "pRealPoints");
    if (flags == nullptr || edges == nullptr || points == nullptr) return std::string();
    const Int64 pointCount = SurfaceElements::ValueCount(*points) / 3;
    for (Int32 k = 0; k < flags->dim1; ++k) {
        if (std::trunc(RARUrud::GetDimReal(*flags, k, 0)) == 0.0) continue;
        for (const Int64 end : {2 * Int64(k), 2 * Int64(k) + 1}) {
            const double n = Flat(*edges, end);
            if (n >= 1.0 && n <= static_cast<double>(pointCount)) continue;
            char text[64];
            std::snprintf(text, sizeof text, "%g", n);
            return std::string("its stored break-line edges (\"pRealEdges\") name point ") + text + " of its " +
                   std::to_string(pointCount) + " stored points in edge " + std::to_string(k + 1);
        }
    }
    return std::string();
}

std::string SurfaceElements::DamagedSurface(const API_Guid& surface)
{
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    std::string damage;
    if (ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars) == NoError && memo.params != nullptr)
        damage = DamagedSurfaceArrays(memo.params);
    ACAPI_DisposeElemMemoHdls(&memo);
    return damage;
}

std::string SurfaceElements::DamagedRidgeVertices(API_AddParType** params)
{
    return BadCoordinate(params, "pCoordinates", "its stored vertices", 3);
}

API_Coord3D SurfaceElements::StoredOffset(const API_Element& surface)
{
    return API_Coord3D{surface.object.pos.x, surface.object.pos.y,
                       surface.object.level + RARUrud::GetFloorHeight(surface.header.floorInd)};
}

SurfaceGeometry::TriangleRows SurfaceElements::StoredTriangleRows(API_AddParType** params, const API_Coord3D& offset)
{
    SurfaceGeometry::TriangleRows rows;
    rows.offset = offset;
    // A row holds x, y, z of three corners; a part that declares fewer columns holds no triangles.
    if (const API_AddParType* p = SurfaceElements::Array(params, "pArrayTriangles"); p != nullptr && Columns(*p) >= TriangleValues) {
        // Rows the value block does not hold are not read.
        const Int64 columns = Columns(*p);
        const Int64 held = SurfaceElements::ValueCount(*p) / columns;
        if (held > 0 && p->dim1 > 0) {
            rows.values = reinterpret_cast<const double*>(*p->value.array);
            rows.count = static_cast<std::size_t>(std::min<Int64>(p->dim1, held));
            rows.columns = static_cast<std::size_t>(columns);
        }
    }
    return rows;
}

std::vector<Geometry::Triangle3D> SurfaceElements::StoredTriangles(API_AddParType** params, const API_Coord3D& offset)
{
    const SurfaceGeometry::TriangleRows rows = StoredTriangleRows(params, offset);
    std::vector<Geometry::Triangle3D> triangles;
    triangles.reserve(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) triangles.push_back(rows[k]);
    return triangles;
}

void Tervalon::GetTrianglesFromTervaSurface(const API_Element* element, API_AddParType** params,
                                            TypVektor<Geometry::Triangle3D>& triangles, TypVektor<API_Coord3D>* ridgePoints)
{
    triangles.Clear();
    const API_Coord3D offset = element != nullptr ? SurfaceElements::StoredOffset(*element) : API_Coord3D{};
    auto vertex = [&offset](double x, double y, double z) { return API_Coord3D{x + offset.x, y + offset.y, z + offset.z}; };
    for (const Geometry::Triangle3D& t : SurfaceElements::StoredTriangles(params, offset)) triangles.Append(t);

    if (ridgePoints == nullptr) return;
    ridgePoints->Clear();
    const API_AddParType* flags = SurfaceElements::Array(params, "pRidgeEdges");
    const API_AddParType* edges = SurfaceElements::Array(params, "pRealEdges");
    const API_AddParType* points = SurfaceElements::Array(params, "pRealPoints");
    if (flags == nullptr || edges == nullptr || points == nullptr) return;
    const Int64 pointCount = SurfaceElements::ValueCount(*points) / 3;
    for (Int32 k = 0; k < flags->dim1; ++k) {
        if (std::trunc(RARUrud::GetDimReal(*flags, k, 0)) == 0.0) continue;
        const Int64 a = static_cast<Int64>(std::trunc(Flat(*edges, 2 * Int64(k))));
        const Int64 b = static_cast<Int64>(std::trunc(Flat(*edges, 2 * Int64(k) + 1)));
        // An edge naming a point the list does not hold is left out.
        if (a < 1 || b < 1 || a > pointCount || b > pointCount) continue;
        for (const Int64 n : {a, b})
            ridgePoints->Append(vertex(Flat(*points, 3 * n - 3), Flat(*points, 3 * n - 2), Flat(*points, 3 * n - 1)));
    }
}

GSErrCode SurfaceElements::Outline(API_AddParType** params, Geometry::CustomIrregularPolygon2D& outline, const API_Coord& offset)
{
    if (RARUrud::GetParamIndex("pArraySectPoints", params) < 0) return NoError;
    const Geometry::CustomIrregularPolygon2D hull = RowPolygon(SurfaceElements::Array(params, "pArrayEdgePoints"), offset);
    Geometry::CustomIrregularPolygon2D boundary = RowPolygon(SurfaceElements::Array(params, "pArrayPolyPoints"), offset);

    const API_AddParType* holes = SurfaceElements::Array(params, "pArrayHolePoints");
    if (holes != nullptr && holes->dim1 >= 1 && Columns(*holes) >= 5) {
        for (Int32 r = 0; r < holes->dim1; ++r) {
            const Geometry::CustomIrregularPolygon2D hole = HoleOfRow(*holes, r, offset);
            if (hole.IsEmpty()) continue;
            const Geometry::CustomMultiIrregularPolygon2D rest = boundary.Substract(hole, Geometry::BoundaryInside);
            if (rest.GetError() != NoError) return rest.GetError();
            if (!rest.IsEmpty()) boundary = rest[0];
        }
    }

    const Geometry::CustomMultiIrregularPolygon2D common = hull.Intersect(boundary, Geometry::BoundaryInside);
    if (common.GetError() != NoError) return common.GetError();
    if (!common.IsEmpty()) outline = common[0];
    return NoError;
}

Geometry::CustomIrregularPolygon2D SurfaceElements::StoredBoundary(API_AddParType** params, const API_Coord& offset)
{
    return RowPolygon(SurfaceElements::Array(params, "pArrayPolyPoints"), offset);
}

Geometry::CustomIrregularPolygon2D SurfaceElements::StoredFill(API_AddParType** params, const API_Coord& offset)
{
    Geometry::CustomIrregularPolygon2D fill = StoredBoundary(params, offset);
    const API_AddParType* holes = SurfaceElements::Array(params, "pArrayHolePoints");
    if (fill.IsEmpty() || holes == nullptr || Columns(*holes) < 5) return fill;
    std::vector<std::vector<Geometry::CustomIrregularPolygon2D::Vertex>> contours = fill.GetContours();
    for (Int32 r = 0; r < holes->dim1; ++r) {
        const Geometry::CustomIrregularPolygon2D hole = HoleOfRow(*holes, r, offset);
        if (!hole.IsEmpty()) contours.push_back(hole.GetContours()[0]);
    }
    // (Each contour was made a valid one already.)
    fill.SetContours(contours);
    return fill;
}

void Tervalon::GetTervaSurfacePolygon(API_AddParType** params, Geometry::CustomIrregularPolygon2D& outline,
                                      const API_Coord& offset)
{
    // A failed operation leaves the outline as it was; the callers that can name the surface report it.
    SurfaceElements::Outline(params, outline, offset);
}

bool Tervalon::GetZPointOnTriangles(const TypVektor<Geometry::Triangle3D>& triangles, double x, double y, double* z)
{
    // The first triangle that contains the point exactly decides, else the first that holds it within the
    // tolerance (a sliver beside the point would answer with its plane carried past its edge); a vertical
    // one gives no height.
    const Geometry::Triangle3D* near = nullptr;
    for (GS::UIndex i = 0; i < triangles.GetSize(); ++i) {
        if (SurfaceGeometry::TriangleContains(triangles[i], x, y)) return SurfaceGeometry::HeightOnTriangle(triangles[i], x, y, z);
        if (near == nullptr && SurfaceGeometry::TriangleHolds(triangles[i], x, y)) near = &triangles[i];
    }
    return near != nullptr && SurfaceGeometry::HeightOnTriangle(*near, x, y, z);
}

bool Tervalon::IsPointInTriangle(double x, double y, const Geometry::Triangle3D& triangle)
{
    Geometry::CustomIrregularPolygon2D polygon;
    GetTrianglePolygon(triangle, polygon);
    return polygon.GetPosition(Geometry::Coord(x, y), Geometry::BoundaryInside) != Geometry::PositionOutside;
}

void Tervalon::GetTrianglePolygon(const Geometry::Triangle3D& triangle, Geometry::CustomIrregularPolygon2D& polygon)
{
    polygon = Geometry::CustomIrregularPolygon2D(Geometry::Coord(triangle[0].x, triangle[0].y),
                                                 Geometry::Coord(triangle[1].x, triangle[1].y),
                                                 Geometry::Coord(triangle[2].x, triangle[2].y));
}

bool Tervalon::GetTervaSurfaceZ(double x, double y, double* z)
{
    API_Coord location;
    ACAPI_Database(APIDb_GetOffsetID, &location);
    bool found = false;
    double highest = 0.0;
    const GS::UIndex n = std::min(tervaGuids.GetSize(), tervaSurfacesTriangles.GetSize());
    for (GS::UIndex i = 0; i < n; ++i) {
        API_Element surface;
        surface.header.guid = tervaGuids[i];
        if (ACAPI_Element_Get(&surface, APIElemMask_FromFloorplan) != NoError) continue;
        if (IsLayerHidden(surface.header.layer)) continue;
        // A volumetrics surface holds height differences, not terrain.
        bool first = false, second = false;
        for (const auto& [target, flag] : SurfaceElements::LinksOf(surface.header.guid)) {
            first = first || flag == LinkVolumeFirstBase;
            second = second || flag == LinkVolumeSecondBase;
        }
        if (first && second) continue;
        API_ElementMemo memo;
        std::memset(static_cast<void*>(&memo), 0, sizeof memo);
        if (ACAPI_Element_GetMemo(surface.header.guid, &memo, APIMemoMask_AddPars) != NoError) continue;
        Geometry::CustomIrregularPolygon2D outline;
        const GSErrCode error = SurfaceElements::Outline(memo.params, outline, surface.object.pos);
        ACAPI_DisposeElemMemoHdls(&memo);
        // The lookup runs at every move of the cursor: a surface whose outline cannot be made is told of
        // once and gives no height.
        if (error != NoError && addOn != nullptr)
            SurfaceElements::ReportOnce(*addOn, surface.header.guid, SurfaceElements::LastingFault::Outline,
                                        SurfaceElements::SurfaceName(surface.header.guid) + ": the outline of its boundary cannot be computed (error " +
                                            SurfaceElements::ErrorText(error) + "); its heights are not used.");
        if (error != NoError || outline.IsEmpty()) continue;

        const API_Coord pos = surface.object.pos;
        const Geometry::Coord tests[3] = {Geometry::Coord(x, y), Geometry::Coord(x - pos.x, y - pos.y),
                                          Geometry::Coord(x - pos.x + location.x, y - pos.y + location.y)};
        const bool qualifies = std::any_of(std::begin(tests), std::end(tests), [&outline](const Geometry::Coord& p) {
            return outline.GetPosition(p, Geometry::BoundaryInside) != Geometry::PositionOutside;
        });
        if (!qualifies) continue;
        // Only heights actually found count: a surface that holds no triangle under the point adds nothing.
        double height = 0.0;
        if (!GetZPointOnTriangles(tervaSurfacesTriangles[i], x, y, &height)) continue;
        highest = found ? std::max(highest, height) : height;
        found = true;
    }
    if (found) *z = highest;
    return found;
}
