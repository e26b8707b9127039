// A host mesh from a terrain surface: the mesh's outline is the surface's outline (the hull of its
// triangles cut by the boundary, less the holes) with the surface's height at each outline vertex, and
// every vertex of the stored triangulation becomes a level point of the mesh (the ends of each break-line
// edge a two-point level line), so that the host's own mesh takes the terrain's shape. The surface is
// only read.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"
#include "surface/SurfaceEdits.hpp"
#include "surface/SurfaceElements.hpp"
#include "surface/SurfaceGeometry.hpp"

namespace {

const char* const StepName = "Create Mesh from TervaSurface";

template <class T>
T** NewHandle(std::size_t count)
{
    return reinterpret_cast<T**>(BMAllocateHandle(static_cast<GSSize>(std::max<std::size_t>(count, 1) * sizeof(T))));
}

// The height of the surface at an outline vertex: on the first stored triangle that holds it, else (a
// vertex no triangle holds, where the boundary runs past the triangles) the height of the nearest stored
// vertex in plan, so that the mesh follows the terrain there instead of dropping to zero.
double OutlineHeight(const SurfaceGeometry::TriangleIndex& triangles, const std::vector<API_Coord3D>& vertices, double x, double y)
{
    double z = 0.0;
    if (triangles.Height(x, y, &z)) return z;
    double best = std::numeric_limits<double>::infinity();
    for (const API_Coord3D& v : vertices) {
        const double d = (v.x - x) * (v.x - x) + (v.y - y) * (v.y - y);
        if (d < best) {
            best = d;
            z = v.z;
        }
    }
    return z;
}

// Makes the mesh of one surface; a line in the report window when it makes none.
bool ExportSurface(const API_Guid& surface)
{
    auto notMade = [&surface](const GS::UniString& why) {
        ACAPI_WriteReport(SurfaceElements::SurfaceName(surface) + ": no mesh was made, " + why, false);
        return false;
    };
    API_Element element;
    element.header.guid = surface;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_Get(&element) != NoError || ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars) != NoError) {
        ACAPI_DisposeElemMemoHdls(&memo);
        return notMade("the surface cannot be read.");
    }
    // A surface whose stored arrays cannot be read makes no mesh of what is left of them.
    if (const std::string damage = SurfaceElements::DamagedSurfaceArrays(memo.params); !damage.empty()) {
        ACAPI_DisposeElemMemoHdls(&memo);
        return notMade(GS::UniString("it is damaged: ") + damage.c_str() + "; a change of one of its members has it computed again.");
    }
    // A fresh outline for every surface: a surface without one must not take the one before.
    Geometry::CustomIrregularPolygon2D outline;
    const GSErrCode outlineError = SurfaceElements::Outline(memo.params, outline, element.object.pos);
    TypVektor<Geometry::Triangle3D> triangleList;
    TypVektor<API_Coord3D> ridgePoints;
    Tervalon::GetTrianglesFromTervaSurface(&element, memo.params, triangleList, &ridgePoints);
    const double material = SurfaceElements::Number(memo.params, "mat_mesh", std::nan(""));
    ACAPI_DisposeElemMemoHdls(&memo);
    if (outlineError != NoError)
        return notMade(GS::UniString("the outline of its boundary cannot be computed (error ") + SurfaceElements::ErrorText(outlineError) + ").");
    if (outline.IsEmpty()) return notMade("the surface stores no outline.");

    // The distinct triangle vertices in order of first use; the ends of break-line edges leave this list
    // for level lines of their own.
    std::vector<API_Coord3D> vertices;
    SurfaceGeometry::PointIndex distinct(true, triangleList.GetSize() + 3);
    for (GS::UIndex t = 0; t < triangleList.GetSize(); ++t)
        for (int k = 0; k < 3; ++k) {
            const API_Coord3D& v = triangleList[t][k];
            if (distinct.Find(v.x, v.y, v.z) >= 0) continue;
            distinct.Add(v.x, v.y, v.z);
            vertices.push_back(v);
        }
    std::vector<bool> onRidge(vertices.size(), false);
    for (GS::UIndex i = 0; i < ridgePoints.GetSize(); ++i)
        for (const int n : distinct.FindAll(ridgePoints[i].x, ridgePoints[i].y, ridgePoints[i].z))
            if (!onRidge[static_cast<std::size_t>(n)]) {
                onRidge[static_cast<std::size_t>(n)] = true;
                break;
            }
    std::vector<API_Coord3D> levelPoints;
    for (std::size_t i = 0; i < vertices.size(); ++i)
        if (!onRidge[i]) levelPoints.push_back(vertices[i]);
    const std::size_t single = levelPoints.size();
    for (GS::UIndex i = 0; i < ridgePoints.GetSize(); ++i) levelPoints.push_back(ridgePoints[i]);
    const std::size_t ridgeCount = ridgePoints.GetSize();

    GS::Array<API_Coord> coords;
    GS::Array<Int32> ends;
    GS::Array<API_PolyArc> arcs;
    outline.CopyPolygonData(coords, ends, arcs, Geometry::PolyFlags_ElementPolygon);
    const Int32 n = static_cast<Int32>(coords.GetSize()) - 1;
    const Int32 contours = static_cast<Int32>(ends.GetSize()) - 1;
    const SurfaceGeometry::TriangleIndex triangles(triangleList);
    std::vector<double> heights(static_cast<std::size_t>(n) + 1, 0.0);
    for (Int32 i = 1; i <= n; ++i) heights[static_cast<std::size_t>(i)] = OutlineHeight(triangles, vertices, coords[i].x, coords[i].y);

    // The mesh's base lies 1 below its lowest point; every height is stored relative to it.
    double lowest = std::numeric_limits<double>::infinity();
    for (Int32 i = 1; i <= n; ++i) lowest = std::min(lowest, heights[static_cast<std::size_t>(i)]);
    for (const API_Coord3D& p : levelPoints) lowest = std::min(lowest, p.z);
    const double base = std::isfinite(lowest) ? lowest - 1.0 : -1.0;

    API_Element mesh;
    mesh.header.typeID = API_MeshID;
    API_ElementMemo defaults;
    std::memset(static_cast<void*>(&defaults), 0, sizeof defaults);
    if (ACAPI_Element_GetDefaults(&mesh, &defaults) != NoError) {
        ACAPI_DisposeElemMemoHdls(&defaults);
        return notMade("the host gives no mesh defaults.");
    }
    ACAPI_DisposeElemMemoHdls(&defaults);
    mesh.mesh.poly.nCoords = n;
    mesh.mesh.poly.nSubPolys = contours;
    mesh.mesh.poly.nArcs = 0;
    mesh.mesh.levelLines.nCoords = static_cast<Int32>(levelPoints.size());
    mesh.mesh.levelLines.nSubLines = static_cast<Int32>(single + ridgeCount / 2);
    if (std::isfinite(material)) mesh.mesh.mat = static_cast<API_AttributeIndex>(std::trunc(material));
    mesh.mesh.level = base - RARUrud::GetFloorHeight(mesh.header.floorInd);
    mesh.mesh.skirtLevel = 0.0;

    API_ElementMemo out;
    std::memset(static_cast<void*>(&out), 0, sizeof out);
    out.coords = NewHandle<API_Coord>(coords.GetSize());
    out.pends = NewHandle<Int32>(ends.GetSize());
    out.meshPolyZ = NewHandle<double>(heights.size());
    out.meshLevelCoords = NewHandle<API_MeshLevelCoord>(levelPoints.size());
    out.meshLevelEnds = NewHandle<Int32>(single + ridgeCount / 2);
    bool made = false;
    if (out.coords != nullptr && out.pends != nullptr && out.meshPolyZ != nullptr && out.meshLevelCoords != nullptr &&
        out.meshLevelEnds != nullptr) {
        for (GS::UIndex i = 0; i < coords.GetSize(); ++i) (*out.coords)[i] = coords[i];
        for (GS::UIndex i = 0; i < ends.GetSize(); ++i) (*out.pends)[i] = ends[i];
        (*out.meshPolyZ)[0] = 0.0;
        for (Int32 i = 1; i <= n; ++i) (*out.meshPolyZ)[i] = heights[static_cast<std::size_t>(i)] - base;
        for (std::size_t k = 0; k < levelPoints.size(); ++k) {
            API_MeshLevelCoord& c = (*out.meshLevelCoords)[k];
            c.c = API_Coord3D{levelPoints[k].x, levelPoints[k].y, levelPoints[k].z - base};
            // A single vertex is a level line of its own; ridge points pair up into two-point lines.
            if (k < single) {
                c.vertexID = n + static_cast<Int32>(k) + 1;
                (*out.meshLevelEnds)[k] = static_cast<Int32>(k) + 1;
            } else {
                const Int32 m = static_cast<Int32>(k - single) + 1;
                c.vertexID = static_cast<Int32>(single) + n + m;
                if (m % 2 == 0) (*out.meshLevelEnds)[single + static_cast<std::size_t>(m / 2) - 1] = static_cast<Int32>(single) + m;
            }
        }
        made = ACAPI_Element_Create(&mesh, &out) == NoError;
    }
    ACAPI_DisposeElemMemoHdls(&out);
    return made || notMade("the host refused the mesh.");
}

}  // namespace

void Tervalon::CreateMeshFromTervaSurface()
{
    // Each surface once, whether it is selected itself or through its boundary fill.
    GS::Array<API_Guid> surfaces;
    {
        FloorPlanScope floorPlan;
        for (const API_Neig& neig : SelectedNeigs()) {
            const API_ElemTypeID type = RARUrud::Neig_To_ElemID(neig.neigID);
            API_Guid surface = APINULLGuid;
            if (type == API_ObjectID && SurfaceEdits::IsSurface(*this, neig.guid)) surface = neig.guid;
            if (type == API_HatchID) surface = SurfaceEdits::SurfaceOfFill(*this, neig.guid);
            if (!IsNullGuid(surface) && !surfaces.Contains(surface)) surfaces.Push(surface);
        }
    }
    if (surfaces.IsEmpty()) {
        SurfaceEdits::SelectionAlert(SurfaceEdits::SelectSurfaceText);
        return;
    }
    if (SurfaceEdits::TellWaiting(*this, surfaces)) return;
    ACAPI_CallUndoableCommand(StepName, [&]() -> GSErrCode {
        FloorPlanScope floorPlan;
        bool any = false;
        for (const API_Guid& surface : surfaces) any = ExportSurface(surface) || any;
        // No mesh made: no step either.
        return any ? NoError : APIERR_CANCEL;
    });
}
