// Ridge-line objects and their ties: the ridge object that stands on a 2D polyline or spline, the links
// between ridge object, 2D line and the spot levels on the line, and the straight ridge line between two
// spot levels with a 2D polyline of its own.
//
// A ridge object goes to the active category's ridge-line layer; its 3D vertices come from the dependency
// engine, except for the straight two-point ridge line, which writes its own two rows.
#include <cstring>

#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"

namespace {

// The first vertex of a polyline (entry 1) or spline (entry 0); false for another type or no vertex.
bool FirstVertex(const API_Element& line, const API_ElementMemo& memo, API_Coord& first)
{
    const GSSize count = memo.coords == nullptr ? 0 : BMGetHandleSize(reinterpret_cast<GSHandle>(memo.coords)) / sizeof(API_Coord);
    if (line.header.typeID == API_PolyLineID && count >= 2) {
        first = (*memo.coords)[1];
        return true;
    }
    if (line.header.typeID == API_SplineID && count >= 1) {
        first = (*memo.coords)[0];
        return true;
    }
    return false;
}

void StoreRidgeRecord(const API_Guid& ridge, bool setAngle, double angle, bool side)
{
    ConnectionData record;
    record.connectionType = ConnectionData::ConnRidgeLine;
    if (setAngle) {
        record.slopeAngle = angle;
        record.slopeSide = side;
    }
    CDataStorage::SaveToElement(ridge, ConnectionData::UserDataVersion, record);
}

void RunScript(const API_Guid& guid)
{
    API_Elem_Head header{};
    header.guid = guid;
    if (ACAPI_Element_GetHeader(&header) == NoError) ACAPI_Goodies(APIAny_RunGDLParScriptID, &header);
}

}  // namespace

API_Guid Tervalon::CreateRidgeLineOnElement(API_Guid& line, bool setAngle, double angle, bool side, GSErrCode* error)
{
    GSErrCode ignored = NoError;
    GSErrCode& result = error != nullptr ? *error : ignored;
    result = APIERR_BADPARS;
    if (!UpdateDefaultElem(SubTypeRidgeLine)) return APINULLGuid;
    FloorPlanScope floorPlan;
    API_Element lineElement;
    if (!LevelInputs::ReadElement(line, lineElement)) return APINULLGuid;
    API_ElementMemo lineMemo;
    std::memset(static_cast<void*>(&lineMemo), 0, sizeof lineMemo);
    API_Coord first{0.0, 0.0};
    const bool readable = ACAPI_Element_GetMemo(line, &lineMemo, APIMemoMask_Polygon) == NoError &&
                          FirstVertex(lineElement, lineMemo, first);
    ACAPI_DisposeElemMemoHdls(&lineMemo);
    // Only a readable polyline or spline carries a ridge object.
    if (!readable) return APINULLGuid;

    API_Element& element = defaultElem[SubTypeRidgeLine];
    element.object.pos = first;
    element.header.floorInd = lineElement.header.floorInd;
    element.object.level = 0.0;
    element.header.layer = categories.GetLayerByGDLIndex(categories.GetActIndex(), SubTypeRidgeLine);

    API_ElementMemo memo = LevelInputs::MemoWithParameters(defaultPars[SubTypeRidgeLine]);
    LevelInputs::SetNumber(memo.params, "iCategory", categories.GetActIndex());
    API_Element created = element;
    result = ACAPI_Element_Create(&created, &memo);
    ACAPI_DisposeElemMemoHdls(&memo);
    if (result != NoError) return APINULLGuid;
    const API_Guid ridge = created.header.guid;
    StoreRidgeRecord(ridge, setAngle, angle, side);
    RunScript(ridge);
    return ridge;
}

void Tervalon::MakeRidgeLineConnections(GS::Array<API_Guid>& spots, API_Guid& line, API_Guid& ridge, bool siblings)
{
    ACAPI_Element_AttachObserver(line, 0);
    ACAPI_Element_AttachObserver(ridge, 0);
    for (const API_Guid& spot : spots) ACAPI_Element_AttachObserver(spot, 0);
    // A pair already linked keeps its link, whatever its flag.
    if (siblings)
        for (GS::UIndex k = 0; k < spots.GetSize(); ++k)
            for (GS::UIndex j = 0; j < spots.GetSize(); ++j)
                if (spots[k] != spots[j]) ACAPI_Element_Link(spots[k], spots[j], LinkContourSibling);
    ACAPI_Element_Link(ridge, line, LinkLineGeometry);
    ACAPI_Element_Link(line, ridge, LinkChild);
    for (const API_Guid& spot : spots) {
        ACAPI_Element_Link(line, spot, LinkLineGeometry);
        ACAPI_Element_Link(spot, line, LinkLineGeometry);
        ACAPI_Element_Link(ridge, spot, LinkParent);
        ACAPI_Element_Link(spot, ridge, LinkChild);
    }
}

API_Guid Tervalon::CreateRidgeLineBetweenSpotLevels(const API_Guid& a, const API_Guid& b)
{
    FloorPlanScope floorPlan;
    API_Element spotA, spotB;
    if (!LevelInputs::ReadElement(a, spotA) || !LevelInputs::ReadElement(b, spotB)) return APINULLGuid;
    if (!UpdateDefaultElem(SubTypeRidgeLine)) return APINULLGuid;
    const double zA = LevelInputs::AbsoluteHeight(spotA);
    const double zB = LevelInputs::AbsoluteHeight(spotB);
    const API_AttributeIndex layer = categories.GetLayerByGDLIndex(categories.GetActIndex(), SubTypeRidgeLine);

    API_Element& element = defaultElem[SubTypeRidgeLine];
    element.object.pos = spotA.object.pos;
    element.header.floorInd = spotA.header.floorInd;
    element.object.level = zA - RARUrud::GetFloorHeight(spotA.header.floorInd);
    element.header.layer = layer;

    API_ElementMemo memo = LevelInputs::MemoWithParameters(defaultPars[SubTypeRidgeLine]);
    const Int32 rows = RARUrud::GetParamIndex("pCoordinates", memo.params);
    if (rows >= 0 && (*memo.params)[rows].typeMod == API_ParArray) {
        GS::PagedArray<double, 8u> values;
        for (double v : {0.0, 0.0, 0.0, spotB.object.pos.x - spotA.object.pos.x, spotB.object.pos.y - spotA.object.pos.y, zB - zA})
            values.Push(v);
        RARUrud::SetParamArray((*memo.params)[rows], values, 3, 0);
    }
    LevelInputs::SetNumber(memo.params, "iCategory", categories.GetActIndex());
    API_Element created = element;
    const GSErrCode err = ACAPI_Element_Create(&created, &memo);
    ACAPI_DisposeElemMemoHdls(&memo);
    if (err != NoError) return APINULLGuid;
    API_Guid ridge = created.header.guid;
    StoreRidgeRecord(ridge, false, 0.0, false);
    RunScript(ridge);

    GS::Array<API_Coord> vertices;
    vertices.Push(spotA.object.pos);
    vertices.Push(spotB.object.pos);
    API_Guid line = LevelInputs::CreatePolyline(vertices, GS::Array<API_PolyArc>(), layer, &spotA.header.floorInd);
    GS::Array<API_Guid> spots;
    spots.Push(a);
    spots.Push(b);
    if (line != APINULLGuid) MakeRidgeLineConnections(spots, line, ridge, false);
    UpdateRidgeLineSlopeAngles(ridge, nullptr);

    // The ridge lines that already end on A or B cut their ends against the new one; the new one joins
    // every surface both spot levels belong to.
    GS::Array<API_Guid> surfacesOfA, surfaces;
    for (const API_Guid* spot : {&a, &b}) {
        GS::Array<API_Guid> targets;
        ACAPI_Element_GetLinks(*spot, &targets);
        for (API_Guid target : targets) {
            GSFlags flag = -1;
            if (ACAPI_Element_GetLinkFlags(*spot, target, &flag) != NoError) continue;
            if (flag == LinkChild && target != ridge && IsSameLib(target, SubTypeRidgeLine, true)) {
                UpdateRidgeLineSlopeAngles(target, nullptr);
            } else if (flag == LinkMemberSurface) {
                if (spot == &a)
                    surfacesOfA.Push(target);
                else if (surfacesOfA.Contains(target) && !surfaces.Contains(target))
                    surfaces.Push(target);
            }
        }
    }
    for (const API_Guid& surface : surfaces) {
        ACAPI_Element_Link(ridge, surface, LinkMemberSurface);
        ACAPI_Element_Link(surface, ridge, LinkSurfaceRidgeLine);
        // Rebuilt as an edit of a member rebuilds it: its slopes and volumetrics follow.
        RebuildTervaSurface(surface);
    }
    ACAPI_Element_AttachObserver(ridge, 0);
    return ridge;
}
