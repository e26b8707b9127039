// Migration of the add-on's elements made by older versions: ridge lines that stood alone, without a 2D
// polyline, get one through their stored vertices; terrain surfaces without a boundary fill get one from
// their stored boundary and holes; fall lines, ridge lines and surfaces take the levels and version of
// the current library parts. Spot levels are counted and left as they are.
//
// An element already in the current form (a ridge line with its 2D line, a surface with its fill) gets no
// second line or fill, so migrating twice changes nothing more. Vertices that make no polyline (fewer than
// two) or no fill (fewer than three boundary points) make none. New lines and fills go to the story and
// layer of their object.
#include <cmath>
#include <cstring>

#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"

namespace {

constexpr double Coincidence = 0.00001;

struct Table {
    Int32 rows = 0;
    Int32 columns = 0;
    const API_AddParType* parameter = nullptr;
    double At(Int32 r, Int32 c) const { return RARUrud::GetDimReal(*parameter, r, c); }
};

// An array parameter with the rows its value holds; no rows when it is missing or no array.
Table ArrayOf(API_AddParType** params, const char* name)
{
    Table table;
    const Int32 i = RARUrud::GetParamIndex(name, params);
    if (i < 0 || (*params)[i].typeMod != API_ParArray || (*params)[i].value.array == nullptr) return table;
    const API_AddParType& p = (*params)[i];
    table.parameter = &p;
    table.columns = std::max<Int32>(p.dim2, 1);
    const Int32 stored = static_cast<Int32>(BMGetHandleSize(p.value.array) / (static_cast<GSSize>(table.columns) * sizeof(double)));
    table.rows = std::max<Int32>(std::min(p.dim1, stored), 0);
    return table;
}

void SetNumber(API_AddParType** params, const char* name, double value)
{
    const Int32 i = RARUrud::GetParamIndex(name, params);
    if (i >= 0 && (*params)[i].typeMod != API_ParArray) (*params)[i].value.real = value;
}

// The "versionNr" of the kind's loaded library part; false when the part is not loaded.
bool LibraryVersion(Tervalon::SubType kind, double* version)
{
    const Int32 libInd = Tervalon::SearchLibPart(kind);
    if (libInd < 1) return false;
    double a = 0.0, b = 0.0;
    Int32 count = 0;
    API_AddParType** params = nullptr;
    if (ACAPI_LibPart_GetParams(libInd, &a, &b, &count, &params) != NoError) return false;
    const Int32 i = RARUrud::GetParamIndex("versionNr", params);
    *version = i >= 0 && (*params)[i].typeMod != API_ParArray ? (*params)[i].value.real : 0.0;
    ACAPI_DisposeAddParHdl(&params);
    return true;
}

void UpdateLevelParameters(const API_Guid& guid, Tervalon::SubType kind, API_ElementMemo& memo)
{
    SetNumber(memo.params, "ac_toplevel", 1.0);
    if (RARUrud::GetParamIndex("versionNr", memo.params) >= 0) {
        double version = 0.0;
        if (LibraryVersion(kind, &version)) SetNumber(memo.params, "versionNr", version);
    }
    SetNumber(memo.params, "ac_bottomlevel", 2.0);
    RARUrud::ForceChangeParameters(guid, &memo, APIMemoMask_AddPars, false);
}

bool Close(double ax, double ay, double bx, double by) { return std::fabs(ax - bx) < Coincidence && std::fabs(ay - by) < Coincidence; }

// One contour of a fill, closed by repeating its first point; empty when it has fewer than three points.
GS::Array<API_Coord> ClosedContour(GS::Array<API_Coord> points)
{
    if (points.GetSize() >= 2 && Close(points[0].x, points[0].y, points.GetLast().x, points.GetLast().y)) points.Pop();
    if (points.GetSize() < 3) return GS::Array<API_Coord>();
    points.Push(points[0]);
    return points;
}

// The boundary of a surface (its first contour) and its holes, in plan, from its parameters.
GS::Array<GS::Array<API_Coord>> SurfaceContours(const API_Element& surface, API_AddParType** params)
{
    const double x0 = surface.object.pos.x, y0 = surface.object.pos.y;
    GS::Array<GS::Array<API_Coord>> contours;
    const Table boundary = ArrayOf(params, "pArrayPolyPoints");
    GS::Array<API_Coord> outer;
    if (boundary.columns >= 2)
        for (Int32 r = 0; r < boundary.rows; ++r) outer.Push(API_Coord{boundary.At(r, 0) + x0, boundary.At(r, 1) + y0});
    outer = ClosedContour(outer);
    if (outer.IsEmpty()) return contours;
    contours.Push(outer);
    // A hole row runs from its first pair to the first later pair equal to it.
    const Table holes = ArrayOf(params, "pArrayHolePoints");
    for (Int32 r = 0; r < holes.rows; ++r) {
        GS::Array<API_Coord> hole;
        const double fx = holes.At(r, 0), fy = holes.At(r, 1);
        bool closed = false;
        for (Int32 pair = 0; 2 * pair + 1 < holes.columns; ++pair) {
            const double hx = holes.At(r, 2 * pair), hy = holes.At(r, 2 * pair + 1);
            if (pair > 0 && Close(hx, hy, fx, fy)) {
                closed = true;
                break;
            }
            hole.Push(API_Coord{hx + x0, hy + y0});
        }
        if (!closed) continue;
        hole = ClosedContour(hole);
        if (!hole.IsEmpty()) contours.Push(hole);
    }
    return contours;
}

API_Guid CreateFill(const API_Element& surface, const GS::Array<GS::Array<API_Coord>>& contours)
{
    API_Element fill;
    fill.header.typeID = API_HatchID;
    if (ACAPI_Element_GetDefaults(&fill, nullptr) != NoError) return APINULLGuid;
    fill.header.floorInd = surface.header.floorInd;
    fill.header.layer = surface.header.layer;
    Int32 n = 0;
    for (const GS::Array<API_Coord>& contour : contours) n += static_cast<Int32>(contour.GetSize());
    fill.hatch.poly.nCoords = n;
    fill.hatch.poly.nSubPolys = static_cast<Int32>(contours.GetSize());
    fill.hatch.poly.nArcs = 0;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(static_cast<GSSize>((n + 1) * sizeof(API_Coord))));
    memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(static_cast<GSSize>((contours.GetSize() + 1) * sizeof(Int32))));
    API_Guid guid = APINULLGuid;
    if (memo.coords != nullptr && memo.pends != nullptr) {
        (*memo.coords)[0] = API_Coord{-1.0, 0.0};
        (*memo.pends)[0] = 0;
        Int32 k = 1;
        for (GS::UIndex c = 0; c < contours.GetSize(); ++c) {
            for (const API_Coord& p : contours[c]) (*memo.coords)[k++] = p;
            (*memo.pends)[c + 1] = k - 1;
        }
        if (ACAPI_Element_Create(&fill, &memo) == NoError) guid = fill.header.guid;
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    return guid;
}

}  // namespace

void Tervalon::MigrateAllOldElements()
{
    UnlockOldElements();
    FloorPlanScope floorPlan;
    GS::Array<API_Guid> objects;
    ACAPI_Element_GetElemList(API_ObjectID, &objects, APIFilt_FromFloorplan);
    Int32 count = 0;
    for (API_Guid guid : objects) {
        const int kind = GetSubType(guid, true);
        if (kind < 0) continue;
        ++count;
        if (kind == SubTypeSpotLevel) continue;
        API_Element element;
        API_ElementMemo memo;
        std::memset(static_cast<void*>(&memo), 0, sizeof memo);
        if (!LevelInputs::ReadElement(guid, element) || ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_All) != NoError) {
            ACAPI_DisposeElemMemoHdls(&memo);
            continue;
        }
        UpdateLevelParameters(guid, static_cast<SubType>(kind), memo);

        if (kind == SubTypeRidgeLine && GetLinkedElements(guid, LinkLineGeometry).IsEmpty()) {
            const Table rows = ArrayOf(memo.params, "pCoordinates");
            GS::Array<API_Coord> vertices;
            if (rows.columns >= 2)
                for (Int32 r = 0; r < rows.rows; ++r)
                    vertices.Push(API_Coord{rows.At(r, 0) + element.object.pos.x, rows.At(r, 1) + element.object.pos.y});
            API_Guid line = vertices.GetSize() >= 2
                                ? LevelInputs::CreatePolyline(vertices, GS::Array<API_PolyArc>(), element.header.layer,
                                                              &element.header.floorInd)
                                : APINULLGuid;
            if (line != APINULLGuid) {
                GS::Array<API_Guid> targets, spots;
                ACAPI_Element_GetLinks(guid, &targets);
                for (const API_Guid& target : targets)
                    if (IsSameLib(target, SubTypeSpotLevel, true)) spots.Push(target);
                MakeRidgeLineConnections(spots, line, guid, false);
                RemoveRidgeParentLines(guid);
                ACAPI_Element_AttachObserver(line, 0);
            }
        } else if (kind == SubTypeSurface && GetLinkedElements(guid, LinkSurfaceFill).IsEmpty()) {
            const GS::Array<GS::Array<API_Coord>> contours = SurfaceContours(element, memo.params);
            const API_Guid fill = contours.IsEmpty() ? APINULLGuid : CreateFill(element, contours);
            if (fill != APINULLGuid) {
                ACAPI_Element_Link(guid, fill, LinkSurfaceFill);
                ACAPI_Element_Link(fill, guid, LinkMemberSurface);
                ACAPI_Element_AttachObserver(fill, 0);
                // Rebuilt on its new fill as an edit rebuilds it: its slopes and volumetrics follow.
                RebuildTervaSurface(guid);
            }
        }
        ACAPI_DisposeElemMemoHdls(&memo);
    }
    const GS::UniString text = count == 1 ? GS::UniString("1 Tervalon element migrated.")
                                          : DGLongToString(count, 8) + " Tervalon elements migrated.";
    DGAlert(DG_INFORMATION, "Tervalon", GS::UniString(), text, "OK");
}
