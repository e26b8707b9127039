/*
 * Reads ridge lines and surfaces as absolute coordinates and writes slope results back as outline
 * polylines and relative parameter rows. Reading adds an object's position and base height to its
 * stored rows, and writing subtracts the same values, so both directions must keep using
 * LevelInputs::AbsoluteHeight. Element memos are zeroed before the host fills them. The parameter
 * writers change just the list handed to them, so storing it in the element is left to the caller.
 */
#include "slopes/SlopeSupport.hpp"

#include <cmath>
#include <cstring>
#include <vector>

#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/GEOM.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"
#include "surface/SurfaceElements.hpp"

namespace SlopeSupport {

bool SurfaceTriangles(const API_Guid& surface, TypVektor<Geometry::Triangle3D>& triangles)
{
    // Cleared before anything is read, so a failing return leaves no triangles from an earlier
    // call.
    triangles.Clear();
    FloorPlanScope floorPlan;
    API_Element element;
    if (!LevelInputs::ReadElement(surface, element)) return false;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars) != NoError) return false;
    Tervalon::GetTrianglesFromTervaSurface(&element, memo.params, triangles, nullptr);
    ACAPI_DisposeElemMemoHdls(&memo);
    return true;
}

GS::Array<API_Coord3D> RidgeVertices(const API_Element& ridge, const API_ElementMemo& memo)
{
    const API_Coord3D offset{ridge.object.pos.x, ridge.object.pos.y, LevelInputs::AbsoluteHeight(ridge)};
    std::vector<API_Coord3D> vertices;
    SurfaceElements::RidgeVertices(memo.params, offset, vertices);
    GS::Array<API_Coord3D> result;
    for (const API_Coord3D& v : vertices) result.Push(v);
    return result;
}

// Reads the element and its parameters, then hands both to the overload above. The memo starts
// zeroed, so it can be disposed of even when the host filled nothing in.
GS::Array<API_Coord3D> RidgeVertices(const API_Guid& ridge)
{
    FloorPlanScope floorPlan;
    API_Element element;
    if (!LevelInputs::ReadElement(ridge, element)) return {};
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    GS::Array<API_Coord3D> vertices;
    if (ACAPI_Element_GetMemo(ridge, &memo, APIMemoMask_AddPars) == NoError) vertices = RidgeVertices(element, memo);
    ACAPI_DisposeElemMemoHdls(&memo);
    return vertices;
}

API_Coord LocationOffset()
{
    API_Coord offset{0.0, 0.0};
    ACAPI_Database(APIDb_GetOffsetID, &offset);
    return offset;
}

API_Guid LastLinked(const API_Guid& from, LinkFlag flag)
{
    const GS::Array<API_Guid> targets = GetLinkedElements(from, flag);
    // GetLast needs at least one item, so the empty list is answered first.
    return targets.IsEmpty() ? APINULLGuid : targets.GetLast();
}

// Any failure is carried in err to the common end, where the memo is disposed of and the code is
// passed out; the guid stays null unless the host created the element.
API_Guid CreateOutline(const GS::Array<API_Coord3D>& points, bool markClosed, GSErrCode* error)
{
    API_Element element;
    element.header.typeID = API_PolyLineID;
    GSErrCode err = ACAPI_Element_GetDefaults(&element, nullptr);
    const Int32 n = static_cast<Int32>(points.GetSize());
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (err == NoError) {
        element.polyLine.poly.nCoords = n;
        element.polyLine.poly.nSubPolys = 1;
        element.polyLine.poly.nArcs = 0;
        // The host counts polyline vertices from 1, so there is one entry more than there are
        // points: 4 points take 5 entries, with vertices at 1 to 4 and contour ends {0, 4}.
        memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(static_cast<GSSize>((n + 1) * sizeof(API_Coord))));
        memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32)));
        if (memo.coords == nullptr || memo.pends == nullptr) err = APIERR_MEMFULL;
    }
    API_Guid guid = APINULLGuid;
    if (err == NoError) {
        // The n > 0 test comes first because points[0] and points[n - 1] do not exist in an empty
        // list.
        const bool closed = n > 0 && GEOM::IsEqual(points[0].x, points[n - 1].x) && GEOM::IsEqual(points[0].y, points[n - 1].y) &&
                            GEOM::IsEqual(points[0].z, points[n - 1].z);
        (*memo.coords)[0] = markClosed && closed ? API_Coord{0.0, 0.0} : API_Coord{-1.0, 0.0};
        for (Int32 k = 0; k < n; ++k) (*memo.coords)[k + 1] = API_Coord{points[k].x, points[k].y};
        (*memo.pends)[0] = 0;
        (*memo.pends)[1] = n;
        err = ACAPI_Element_Create(&element, &memo);
        if (err == NoError) guid = element.header.guid;
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    if (error != nullptr) *error = err;
    return guid;
}

// Each point becomes one row of three values. With the object at (10, 4) and base height 3, the
// point (12, 5, 3.5) is written as 2, 1, 0.5.
bool WriteRelativeRows(API_AddParType** params, const API_Element& object, const GS::Array<API_Coord3D>& points)
{
    const Int32 i = RARUrud::GetParamIndex("pCoordinates", params);
    if (i < 0 || (*params)[i].typeMod != API_ParArray) return false;
    const double base = LevelInputs::AbsoluteHeight(object);
    GS::PagedArray<double, 8u> values;
    for (const API_Coord3D& p : points) {
        values.Push(p.x - object.object.pos.x);
        values.Push(p.y - object.object.pos.y);
        values.Push(p.z - base);
    }
    constexpr Int32 Columns = 3;
    RARUrud::SetParamArray((*params)[i], values, Columns, 0);
    return true;
}

// The caller must supply at least rows * columns values; 2 rows of 3 columns read values[0] to
// values[5], the second row starting at values[3].
void WriteArray(API_AddParType** params, const char* name, Int32 rows, Int32 columns, const double* values)
{
    const Int32 i = RARUrud::GetParamIndex(name, params);
    if (i < 0 || (*params)[i].typeMod != API_ParArray) return;
    GS::PagedArray<double, 8u> list;
    for (Int32 k = 0; k < rows * columns; ++k) list.Push(values[k]);
    RARUrud::SetParamArray((*params)[i], list, columns, 0);
}

void AddToSelection(const API_Guid& guid, API_ElemTypeID type)
{
    API_Neig neig{};
    neig.neigID = RARUrud::ElemID_To_NeigID(type);
    neig.guid = guid;
    ACAPI_Element_Select(GS::Array<API_Neig>{neig}, true);
}

// Compares counts, not guids: with 3 elements selected and 2 of them editable, the alert appears.
// The answer is false even after "Reserve", so the calling command stops and has to be started
// again.
bool SelectionEditable(Tervalon& addon, const GS::Array<API_Neig>& selection, short textIndex)
{
    addon.UpdateTeamWorkData();
    if (!addon.projectInfo.teamwork) return true;
    API_SelectionInfo info;
    GS::Array<API_Neig> editable;
    ACAPI_Selection_Get(&info, &editable, true);
    // The host allocates the marquee coordinates along with the selection info, and the caller has
    // to free them.
    BMKillHandle(reinterpret_cast<GSHandle*>(&info.marquee_coords));
    if (editable.GetSize() >= selection.GetSize()) return true;
    constexpr short ReserveAnswer = 1;
    const short answer = DGAlert(DG_ERROR, GS::UniString(), GS::UniString(), LevelInputs::AlertString(textIndex),
                                 GS::UniString("Reserve"), GS::UniString("Cancel"));
    if (answer == ReserveAnswer) {
        GS::Array<API_Guid> guids;
        for (const API_Neig& neig : selection) guids.Push(neig.guid);
        ACAPI_TeamworkControl_ReserveElements(guids);
    }
    return false;
}

}  // namespace SlopeSupport
