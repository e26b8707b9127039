// Ridge slopes: a line object of the ridge-line part whose vertices are the foot line of the slope hung
// from a ridge line onto a terrain surface, drawn in plan by its own outline polyline, with arrows from the
// ridge's ends to the corners of the terrain triangles under the foot line's ends. It depends on its ridge
// line (LinkParent) and its surface (LinkSlopeSurface) and is recomputed when either changes; every
// recomputation replaces the outline by a new polyline.
//
// The add-on keeps the slope and its outline locked: they are written past their locks.
#include <cmath>
#include <cstring>
#include <set>

#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/GEOM.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"
#include "slopes/SlopeRecompute.hpp"
#include "slopes/SlopeSupport.hpp"

namespace {

constexpr short SelectionText = 50;            // one surface and one ridge line
constexpr short PromptText[3] = {51, 52, 53};  // by fall input mode
constexpr short NotEditableText = 90;
constexpr short NoFootText = 92;
constexpr short OkButton = 1;
constexpr Int32 ArrowCount = 4;  // the ridge end and three triangle corners
constexpr Int32 ArrowRows = 3;   // x, y and z
constexpr double DefaultAngle = GEOM::Pi / 2.0;
const char* const SlopeNoun = "ridge slope";

GS::UniString Text(short index) { return LevelInputs::AlertString(index); }

// The side of the ridge a click lies on: 2 when it lies right of the first segment (in vertex order) that it
// projects onto, else 1; 0 when it projects onto none. A segment without length in plan has no sides (every
// click projects onto its one point): it is passed over, as the slope's rays pass over it.
int SideOfClick(const GS::Array<API_Coord3D>& vertices, const API_Coord& click)
{
    for (GS::UIndex i = 0; i + 1 < vertices.GetSize(); ++i) {
        if (std::fabs(vertices[i].x - vertices[i + 1].x) < GEOM::Eps && std::fabs(vertices[i].y - vertices[i + 1].y) < GEOM::Eps) continue;
        const Geometry::Sector segment(Geometry::Coord(vertices[i].x, vertices[i].y), Geometry::Coord(vertices[i + 1].x, vertices[i + 1].y));
        const Geometry::Coord projection = Geometry::CoordProjSector(click, segment);
        if (!Tervalon::IsSectorCoord(segment, projection.x, projection.y)) continue;
        const GEOM::Vector2D off(click.x - projection.x, click.y - projection.y);
        const GEOM::Vector2D along(segment.c2.x - segment.c1.x, segment.c2.y - segment.c1.y);
        return off.vectorial(along) > 0.0 ? 2 : 1;
    }
    return 0;
}

// The arrow array of one end: the ridge end and the triangle's corners, x and y plus the location offset.
void EndArrows(API_AddParType** params, const char* count, const char* array, const API_Coord3D& end,
               const Geometry::Triangle3D& triangle, const API_Coord& offset)
{
    LevelInputs::SetNumber(params, count, ArrowCount);
    const double values[ArrowRows * ArrowCount] = {
        end.x + offset.x, triangle[0].x + offset.x, triangle[1].x + offset.x, triangle[2].x + offset.x,
        end.y + offset.y, triangle[0].y + offset.y, triangle[1].y + offset.y, triangle[2].y + offset.y,
        end.z,            triangle[0].z,            triangle[1].z,            triangle[2].z};
    SlopeSupport::WriteArray(params, array, ArrowRows, ArrowCount, values);
}

// Rewrites the slope's "pCoordinates" from the foot line, with the parameter script run.
bool WriteFootLine(const API_Guid& slope, const GS::Array<API_Coord3D>& points)
{
    API_Element element;
    if (!LevelInputs::ReadElement(slope, element)) return false;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(slope, &memo, APIMemoMask_AddPars) != NoError) return false;
    const bool ok = SlopeSupport::WriteRelativeRows(memo.params, element, points) &&
                    RARUrud::ForceChangeParameters(slope, &memo, APIMemoMask_AddPars, true);
    ACAPI_DisposeElemMemoHdls(&memo);
    return ok;
}

// The first triangle of the list under the plan point; null when none is.
const Geometry::Triangle3D* FirstUnder(const TypVektor<Geometry::Triangle3D>& under)
{
    return under.GetSize() > 0 ? &under[0] : nullptr;
}

// Arrows of a slope from its foot line's ends on the surface's triangles.
void ArrowsOnTriangles(Tervalon& addon, const API_Guid& slope, const TypVektor<Geometry::Triangle3D>& triangles,
                       const GS::Array<API_Coord3D>& feet, const API_Coord3D& start, const API_Coord3D& end)
{
    const TypVektor<Geometry::Triangle3D> atStart = Tervalon::GetTrianglesForOneSpotLevel(triangles, feet[0].x, feet[0].y);
    const TypVektor<Geometry::Triangle3D> atEnd = Tervalon::GetTrianglesForOneSpotLevel(triangles, feet.GetLast().x, feet.GetLast().y);
    addon.UpdateRidgeSlopeArrows(slope, FirstUnder(atStart), FirstUnder(atEnd), &start, &end);
}

// Ties a new outline to its slope: slope -> outline (LinkLineGeometry), outline -> slope (LinkChild).
void TieOutline(const API_Guid& slope, const API_Guid& outline)
{
    ACAPI_Element_AttachObserver(outline, 0);
    LinkElements(slope, outline, LinkLineGeometry);
    LinkElements(outline, slope, LinkChild);
}

// Deletes a polyline past its lock; true when it went (or there was none).
bool DeletePolyline(const API_Guid& polyline)
{
    API_Elem_Head header{};
    header.guid = polyline;
    if (IsNullGuid(polyline) || ACAPI_Element_GetHeader(&header) != NoError || header.typeID != API_PolyLineID) return true;
    return RARUrud::ForceDeleteElem(header);
}

// The slope's outline: the last of its LinkLineGeometry targets that is a polyline.
API_Guid CurrentOutline(const API_Guid& slope)
{
    API_Guid outline = APINULLGuid;
    for (const API_Guid& target : GetLinkedElements(slope, LinkLineGeometry)) {
        API_Elem_Head header{};
        header.guid = target;
        if (ACAPI_Element_GetHeader(&header) == NoError && header.typeID == API_PolyLineID) outline = target;
    }
    return outline;
}

// A new outline through the feet in place of the slope's current one; false, with the current one kept,
// when the host refuses the new one or the deletion of the old one.
bool ReplaceOutline(const API_Guid& slope, const GS::Array<API_Coord3D>& feet, bool markClosed)
{
    const API_Guid old = CurrentOutline(slope);
    const API_Guid outline = SlopeSupport::CreateOutline(feet, markClosed);
    if (IsNullGuid(outline)) return false;
    if (!DeletePolyline(old)) {
        DeletePolyline(outline);
        return false;
    }
    TieOutline(slope, outline);
    return true;
}

// The ridge slopes being recomputed now: a slope whose recomputation reaches itself again is left alone.
std::set<API_Guid>& Recomputing()
{
    static std::set<API_Guid> guids;
    return guids;
}

}  // namespace

TypVektor<Geometry::Triangle3D> Tervalon::GetTrianglesForOneSpotLevel(const TypVektor<Geometry::Triangle3D>& triangles, double x,
                                                                    double y)
{
    TypVektor<Geometry::Triangle3D> under;
    for (GS::UIndex i = 0; i < triangles.GetSize(); ++i)
        if (IsPointInTriangle(x, y, triangles[i])) under.Append(triangles[i]);
    return under;
}

void Tervalon::UpdateRidgeSlopeArrows(const API_Guid& slope, const Geometry::Triangle3D* startTriangle,
                                      const Geometry::Triangle3D* endTriangle, const API_Coord3D* start, const API_Coord3D* end)
{
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(slope, &memo, APIMemoMask_AddPars) != NoError) return;
    const API_Coord offset = SlopeSupport::LocationOffset();
    // An end without a triangle under it keeps its arrows.
    if (startTriangle != nullptr && start != nullptr)
        EndArrows(memo.params, "nStartParent", "startPointParentXY", *start, *startTriangle, offset);
    if (endTriangle != nullptr && end != nullptr) EndArrows(memo.params, "nEndParent", "endPointParentXY", *end, *endTriangle, offset);
    RARUrud::ForceChangeParameters(slope, &memo, 0, false);
    ACAPI_DisposeElemMemoHdls(&memo);
}

bool Tervalon::UpdateRidgeSlopeCoordinates(const API_Guid& slope, const GS::Array<API_Coord3D>& points)
{
    if (points.GetSize() < 2 || !ReplaceOutline(slope, points, false)) return false;
    return WriteFootLine(slope, points);
}

void Tervalon::CreateRidgeSlope()
{
    // The surface and the ridge line of the selection, each at most once.
    FloorPlanScope floorPlan;
    const GS::Array<API_Neig> selection = SelectedNeigs();
    GS::Array<API_Guid> surfaces, ridges;
    auto addOnce = [](GS::Array<API_Guid>& list, const API_Guid& guid) {
        if (!list.Contains(guid)) list.Push(guid);
    };
    for (const API_Neig& neig : selection) {
        switch (RARUrud::Neig_To_ElemID(neig.neigID)) {
            case API_HatchID: {
                const GS::Array<API_Guid> surface = GetLinkedElements(neig.guid, LinkMemberSurface);
                if (!surface.IsEmpty()) addOnce(surfaces, surface[0]);
                break;
            }
            case API_PolyLineID:
            case API_SplineID: {
                GS::Array<API_Guid> targets;
                ACAPI_Element_GetLinks(neig.guid, &targets);
                for (const API_Guid& target : targets)
                    if (IsSameLib(target, SubTypeRidgeLine, true)) addOnce(ridges, target);
                break;
            }
            default:
                if (IsSameLib(neig.guid, SubTypeSurface, true)) addOnce(surfaces, neig.guid);
                if (IsSameLib(neig.guid, SubTypeRidgeLine, true)) addOnce(ridges, neig.guid);
                break;
        }
    }
    if (surfaces.GetSize() != 1 || ridges.GetSize() != 1) {
        DGAlert(DG_ERROR, GS::UniString(), GS::UniString(), Text(SelectionText), Text(OkButton));
        return;
    }
    if (!SlopeSupport::SelectionEditable(*this, selection, NotEditableText)) return;
    const API_Guid surface = surfaces[0];
    const API_Guid ridge = ridges[0];

    SlopeSupport::OpenBesideMouse(fallPalette, PaletteControlFlags);
    API_Element ridgeElement;
    API_ElementMemo ridgeMemo;
    std::memset(static_cast<void*>(&ridgeMemo), 0, sizeof ridgeMemo);
    LevelInputs::ReadElement(ridge, ridgeElement);
    ACAPI_Element_GetMemo(ridge, &ridgeMemo, APIMemoMask_AddPars);
    const Int32 index = RARUrud::GetParamIndex("pCoordinates", ridgeMemo.params);
    const GS::Array<API_Coord3D> vertices = SlopeSupport::RidgeVertices(ridgeElement, ridgeMemo);

    // A click beside every segment is asked for again.
    int side = 0;
    while (side == 0) {
        API_GetPointType click;
        const GS::UniString prompt = slopeInputMode >= SlopePercent && slopeInputMode <= SlopeRatio
                                         ? Text(PromptText[slopeInputMode])
                                         : GS::UniString();
        if (!LevelInputs::PointInput(prompt, click)) {
            fallPalette.Close();
            ACAPI_DisposeElemMemoHdls(&ridgeMemo);
            return;
        }
        side = SideOfClick(vertices, API_Coord{click.pos.x, click.pos.y});
    }
    fallPalette.Close();
    const double angle = std::atan(fallPalette.fallPercent / 100.0);

    GS::Array<API_Coord3D> feet;
    int count = 0;
    API_Coord3D first{}, last{};
    CalculateRidgeSlopeCoordinates(surface, index, ridgeElement, ridgeMemo, angle, side, feet, count, first, last);
    ACAPI_DisposeElemMemoHdls(&ridgeMemo);
    // A foot line needs two points.
    if (feet.GetSize() < 2) {
        DGAlert(DG_INFORMATION, GS::UniString(), GS::UniString(), Text(NoFootText), Text(OkButton));
        return;
    }
    TypVektor<Geometry::Triangle3D> triangles;
    SlopeSupport::SurfaceTriangles(surface, triangles);

    // An outline or slope the host refuses makes nothing: no link or parameter of a null guid.
    GSErrCode refusal = NoError;
    API_AttributeIndex refusedLayer = 0;
    ACAPI_CallUndoableCommand(GS::UniString("Create Ridge Slope"), [&]() -> GSErrCode {
        const API_Guid outline = SlopeSupport::CreateOutline(feet, true, &refusal);
        if (IsNullGuid(outline)) {
            API_Element defaults;
            defaults.header.typeID = API_PolyLineID;
            ACAPI_Element_GetDefaults(&defaults, nullptr);
            refusedLayer = defaults.header.layer;
            return LevelInputs::NothingMade;
        }
        API_Guid line = outline;
        const API_Guid slope = CreateRidgeLineOnElement(line, true, angle, side == 1, &refusal);
        if (IsNullGuid(slope)) {
            if (refusal == NoError) refusal = APIERR_REFUSEDCMD;
            refusedLayer = categories.GetLayerByGDLIndex(categories.GetActIndex(), SubTypeRidgeLine);
            return LevelInputs::NothingMade;
        }
        ACAPI_Element_AttachObserver(outline, 0);
        ACAPI_Element_AttachObserver(slope, 0);
        LinkElements(slope, ridge, LinkParent);
        LinkElements(ridge, slope, LinkRidgeSlope);
        LinkElements(slope, outline, LinkLineGeometry);
        LinkElements(outline, slope, LinkChild);
        LinkElements(slope, surface, LinkSlopeSurface);
        LinkElements(surface, slope, LinkRidgeSlope);
        WriteFootLine(slope, feet);
        ArrowsOnTriangles(*this, slope, triangles, feet, first, last);
        return NoError;
    });
    if (refusal != NoError) LevelInputs::RefusedCreationAlert(SlopeNoun, refusedLayer, refusal);
}

void RecomputeRidgeSlope(Tervalon& addon, const API_Guid& slope)
{
    if (Recomputing().count(slope) != 0) return;
    FloorPlanScope floorPlan;
    API_Guid ridge = APINULLGuid;
    for (const API_Guid& parent : GetLinkedElements(slope, LinkParent))
        if (addon.IsSameLib(parent, Tervalon::SubTypeRidgeLine, true)) ridge = parent;
    const API_Guid surface = SlopeSupport::LastLinked(slope, LinkSlopeSurface);
    // Without its ridge line or its surface a slope is left as it is.
    if (IsNullGuid(ridge) || IsNullGuid(surface)) return;

    double angle = DefaultAngle;
    int side = 1;
    ConnectionData record;
    if (CDataStorage::LoadFromElement(slope, record, APIElemMask_FromFloorplan)) {
        angle = record.slopeAngle;
        side = record.slopeSide ? 1 : 2;
    }
    API_Element ridgeElement;
    if (!LevelInputs::ReadElement(ridge, ridgeElement)) return;
    API_ElementMemo ridgeMemo;
    std::memset(static_cast<void*>(&ridgeMemo), 0, sizeof ridgeMemo);
    ACAPI_Element_GetMemo(ridge, &ridgeMemo, APIMemoMask_AddPars);
    GS::Array<API_Coord3D> feet;
    int count = 0;
    API_Coord3D first{}, last{};
    addon.CalculateRidgeSlopeCoordinates(surface, RARUrud::GetParamIndex("pCoordinates", ridgeMemo.params), ridgeElement, ridgeMemo,
                                         angle, side, feet, count, first, last);
    ACAPI_DisposeElemMemoHdls(&ridgeMemo);
    // A slope whose foot line is lost keeps its last one and its outline.
    if (feet.GetSize() < 2) return;

    TypVektor<Geometry::Triangle3D> triangles;
    SlopeSupport::SurfaceTriangles(surface, triangles);
    WriteFootLine(slope, feet);
    ArrowsOnTriangles(addon, slope, triangles, feet, first, last);
    ReplaceOutline(slope, feet, true);

    // Slopes hung from this slope follow it: the host tells no one of the add-on's own writes.
    Recomputing().insert(slope);
    for (const API_Guid& child : GetLinkedElements(slope, LinkRidgeSlope)) addon.UpdateRidgeSlope(child);
    Recomputing().erase(slope);
}
