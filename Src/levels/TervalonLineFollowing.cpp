// Spot levels and the 2D lines they stand on follow each other: a moved spot level drags the vertices
// of its lines (every vertex at its old place, so both ends of a closed line), a line whose vertices
// moved drags the spot levels that stood on them, once per line even when a spot level stands on two
// moved vertices, and the spot levels placed along a path point their parent arrows at its ends.
//
// The lines are kept locked by the add-on, so their polygons change past the locks.
#include <cmath>
#include <cstring>

#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"

namespace {

template <class T>
Int32 HandleCount(T** handle)
{
    return handle == nullptr ? 0 : static_cast<Int32>(BMGetHandleSize(reinterpret_cast<GSHandle>(handle)) / sizeof(T));
}

// The first coordinate entry that carries a vertex: 1 for element polygons, 0 for splines.
Int32 FirstVertexEntry(API_ElemTypeID type) { return type == API_PolyLineID ? 1 : 0; }

bool ReadPosition(const API_Guid& guid, API_Coord& position)
{
    API_Element element;
    if (!LevelInputs::ReadElement(guid, element)) return false;
    position = element.object.pos;
    return true;
}

// Writes the polygon parts of the memo (coordinates, arcs, spline directions) and nothing else.
bool ChangePolygon(const API_Guid& line, const API_ElementMemo& memo)
{
    API_Element element;
    element.header.guid = line;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    return RARUrud::ForceChangeElem(&element, &mask, &memo, APIMemoMask_Polygon);
}

}  // namespace

void Tervalon::UpdateRidgeLinesForSpotLevel(API_Guid& spot, API_Coord& from, API_Coord& to, TypVektor<API_Guid>& /*changed*/)
{
    FloorPlanScope floorPlan;
    for (const API_Guid& line : GetLinkedElements(spot, LinkLineGeometry)) {
        API_Element element;
        if (!LevelInputs::ReadElement(line, element)) continue;
        API_ElementMemo memo;
        std::memset(static_cast<void*>(&memo), 0, sizeof memo);
        if (ACAPI_Element_GetMemo(line, &memo, APIMemoMask_Polygon) != NoError) continue;
        bool moved = false;
        const Int32 count = HandleCount(memo.coords);
        for (Int32 k = FirstVertexEntry(element.header.typeID); k < count; ++k) {
            API_Coord& c = (*memo.coords)[k];
            if (!LevelInputs::SamePlanPosition(c, from)) continue;
            c = to;
            moved = true;
        }
        if (moved) ChangePolygon(line, memo);
        ACAPI_DisposeElemMemoHdls(&memo);
    }
}

void Tervalon::UpdateSpotLevelsForRidgeLine(bool isPolyline, API_Guid& line, API_ElementMemo* before, API_ElementMemo* after,
                                            TypVektor<API_Guid>& affected)
{
    if (before == nullptr || after == nullptr) return;
    FloorPlanScope floorPlan;
    const Int32 count = std::min(HandleCount(before->coords), HandleCount(after->coords));
    GS::Array<Int32> moved;
    for (Int32 k = isPolyline ? 1 : 0; k < count; ++k)
        if (!LevelInputs::SamePlanPosition((*after->coords)[k], (*before->coords)[k])) moved.Push(k);

    GS::Array<API_Guid> targets;
    ACAPI_Element_GetLinks(line, &targets);
    for (const API_Guid& target : targets) {
        GSFlags flags = -1;
        if (ACAPI_Element_GetLinkFlags(line, target, &flags) != NoError) continue;
        if (flags != LinkLineGeometry && flags != LinkSlopeSpot) continue;
        API_Coord position;
        if (!ReadPosition(target, position)) continue;
        affected.AppendOnce(target);
        for (Int32 k : moved) {
            API_Coord from = (*before->coords)[k];
            API_Coord to = (*after->coords)[k];
            if (!LevelInputs::SamePlanPosition(position, from)) continue;
            LevelInputs::MoveObject(target, APIEdit_Drag, API_Coord3D{from.x, from.y, 0.0}, API_Coord3D{to.x, to.y, 0.0});
            API_Guid spot = target;
            UpdateRidgeLinesForSpotLevel(spot, from, to, affected);
            break;  // one drag puts it on the new vertex; a second match would move it twice
        }
    }
}

void Tervalon::UpdateParentArrowsToLineEnds(GS::Array<API_Guid> spots, API_Guid path)
{
    FloorPlanScope floorPlan;
    API_Element element;
    if (!LevelInputs::ReadElement(path, element)) return;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(path, &memo, APIMemoMask_Polygon) != NoError) return;
    API_Coord offset{0.0, 0.0};
    ACAPI_Database(APIDb_GetOffsetID, &offset);

    // Only polylines and splines have ends; any other path leaves the arrows as they are.
    API_Coord start{}, end{};
    bool ends = false;
    const Int32 count = HandleCount(memo.coords);
    if (element.header.typeID == API_SplineID && count >= 1) {
        start = (*memo.coords)[0];
        end = (*memo.coords)[count - 1];
        ends = true;
    } else if (element.header.typeID == API_PolyLineID) {
        const Int32 last = std::min(element.polyLine.poly.nCoords, count - 1);
        if (last >= 1) {
            start = (*memo.coords)[1];
            end = (*memo.coords)[last];
            ends = true;
        }
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    if (!ends) return;
    start.x += offset.x;
    start.y += offset.y;
    end.x += offset.x;
    end.y += offset.y;
    for (const API_Guid& spot : spots) UpdateParentArrowsToLineEnds(spot, start, end);
}

void Tervalon::UpdateParentArrowsToLineEnds(API_Guid element, API_Coord& start, API_Coord& end)
{
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(element, &memo, APIMemoMask_AddPars) != NoError) return;
    LevelInputs::SetNumber(memo.params, "nParent", 2.0);
    const Int32 i = RARUrud::GetParamIndex("ParentXYZ", memo.params);
    if (i >= 0 && (*memo.params)[i].typeMod == API_ParArray) {
        GS::PagedArray<double, 8u> values;
        for (double v : {start.x, end.x, start.y, end.y}) values.Push(v);
        RARUrud::SetParamArray((*memo.params)[i], values, 2, 0);
    }
    RARUrud::ForceChangeParameters(element, &memo, APIMemoMask_AddPars, false);
    ACAPI_DisposeElemMemoHdls(&memo);
}

void Tervalon::Link2DLineToSlopeSpots(GS::Array<API_Guid> spots, API_Guid path)
{
    for (const API_Guid& spot : spots) LinkElements(path, spot, LinkSlopeSpot);
}

API_Guid Tervalon::GetRidge3DGuidForRidge2D(API_Guid line)
{
    GS::Array<API_Guid> targets;
    ACAPI_Element_GetLinks(line, &targets);
    for (const API_Guid& target : targets)
        if (IsSameLib(target, SubTypeRidgeLine, true)) return target;
    return APINULLGuid;
}

void Tervalon::CreateHelperRidgeLine(API_Coord3D* p1, API_Coord3D* p2)
{
    if (p1 == nullptr || p2 == nullptr) return;
    FloorPlanScope floorPlan;
    // Reaching beyond both points by a multiple of their distance, the more the closer they are.
    const double dx = p1->x - p2->x, dy = p1->y - p2->y, dz = p1->z - p2->z;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const double f = length < 0.1 ? 200.0 : length < 2.0 ? 50.0 : length < 10.0 ? 10.0 : 2.0;
    const API_Coord3D start{p2->x - f * dx, p2->y - f * dy, p2->z - f * dz};
    const API_Coord3D end{p1->x + f * dx, p1->y + f * dy, p1->z + f * dz};

    API_Element defaults;
    defaults.header.typeID = API_PolyLineID;
    if (ACAPI_Element_GetDefaults(&defaults, nullptr) != NoError) return;
    GS::Array<API_Coord> vertices;
    vertices.Push(API_Coord{start.x, start.y});
    vertices.Push(API_Coord{end.x, end.y});
    API_Guid line = LevelInputs::CreatePolyline(vertices, GS::Array<API_PolyArc>(), defaults.header.layer);
    if (line == APINULLGuid) return;
    API_Guid ridge = CreateRidgeLineOnElement(line, false, 3.141592653589793, false);
    if (ridge == APINULLGuid) return;
    ACAPI_Element_AttachObserver(line, 0);
    ACAPI_Element_AttachObserver(ridge, 0);
    ACAPI_Element_Link(ridge, line, LinkLineGeometry);
    ACAPI_Element_Link(line, ridge, LinkChild);

    API_Element element;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (LevelInputs::ReadElement(ridge, element) && ACAPI_Element_GetMemo(ridge, &memo, APIMemoMask_AddPars) == NoError) {
        const Int32 i = RARUrud::GetParamIndex("pCoordinates", memo.params);
        if (i >= 0 && (*memo.params)[i].typeMod == API_ParArray) {
            const double x = element.object.pos.x, y = element.object.pos.y, z = LevelInputs::AbsoluteHeight(element);
            GS::PagedArray<double, 8u> values;
            for (double v : {start.x - x, start.y - y, start.z - z, end.x - x, end.y - y, end.z - z}) values.Push(v);
            RARUrud::SetParamArray((*memo.params)[i], values, 3, 0);
            RARUrud::ForceChangeParameters(ridge, &memo, APIMemoMask_AddPars, true);
        }
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    RemoveRidgeParentLines(ridge);
}

Int32 Tervalon::GetTriangleCount(API_AddParType** params)
{
    const Int32 i = RARUrud::GetParamIndex("pArrayTriangles", params);
    return i < 0 ? -1 : (*params)[i].dim1;
}
