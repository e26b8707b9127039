// Point slopes: a spot level where the line that leaves a start spot level along a clicked plan direction,
// at a typed fall, meets a terrain surface. The new spot level depends on its start spot level and on the
// surface it was found on (its LinkParent targets) and is recomputed when either changes.
//
// A positive fall descends from the start spot level towards the clicked point; the hit search takes the
// line as a rise, so it is given the negated fall. The line runs both ways: a hit behind the start counts.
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

constexpr short TitleText = 42;                              // "Tervalon"
constexpr short SelectionText = 70;                          // one spot level on a surface
const char* const SurfaceMissingText =
    "Select the terrain surface or its boundary fill together with the spot level: the slope runs from the spot level to "
    "that surface.";
constexpr short PromptText[3] = {67, 68, 69};                // by fall input mode
constexpr short NoHitText[3] = {71, 72, 73};                 // by fall input mode
constexpr short OnSurfaceText = 74;
constexpr short NotEditableText = 90;
constexpr short MissedText = 99, RemovedText = 100;
constexpr short OkButton = 1;
constexpr int SpotType = 1;
constexpr Int32 ArrowCount = 4;  // the start spot level and three triangle corners
constexpr Int32 ArrowRows = 2;   // x and y
constexpr double Eps = GEOM::Eps;

GS::UniString Text(short index) { return LevelInputs::AlertString(index); }

// The text of the fall input mode (percent, per mille, ratio); empty for another mode.
GS::UniString ByMode(const short (&texts)[3], Int32 mode)
{
    return mode >= SlopePercent && mode <= SlopeRatio ? Text(texts[mode]) : GS::UniString();
}

API_Coord3D AbsolutePoint(const API_Element& spot)
{
    return API_Coord3D{spot.object.pos.x, spot.object.pos.y, LevelInputs::AbsoluteHeight(spot)};
}

// The point slopes being recomputed now: a point slope whose move reaches itself again is left alone.
std::set<API_Guid>& Recomputing()
{
    static std::set<API_Guid> guids;
    return guids;
}

}  // namespace

void Tervalon::CalculatePointSlopeCoordinates(int count, GS::Array<API_Guid>& surfaces, API_Coord3D start, API_Coord reference,
                                              Geometry::Vector2<double> direction, double fall, Geometry::Vector3<double>& hit,
                                              Geometry::Triangle3D& triangle, int& hitCount, API_Guid& surface)
{
    if (count < 1) return;
    // A direction without length gives no line.
    if (std::hypot(direction.x, direction.y) < Eps) return;
    const GEOM::Vector3D p1(start.x, start.y, start.z);
    const double x2 = start.x + direction.x, y2 = start.y + direction.y;
    const GEOM::Vector3D p2(x2, y2, start.z + fall / 100.0 * std::hypot(x2 - reference.x, y2 - reference.y));
    double nearest = 0.0;
    for (int s = 0; s < count && s < static_cast<int>(surfaces.GetSize()); ++s) {
        TypVektor<Geometry::Triangle3D> triangles;
        SlopeSupport::SurfaceTriangles(surfaces[s], triangles);
        for (GS::UIndex i = 0; i < triangles.GetSize(); ++i) {
            const Geometry::Triangle3D& t = triangles[i];
            const GEOM::Vector3D a(t[0].x, t[0].y, t[0].z), b(t[1].x, t[1].y, t[1].z), c(t[2].x, t[2].y, t[2].z);
            // A triangle without area has no plane.
            if ((a - b).Vectorial(b - c).GetLength() < Eps) continue;
            const GEOM::Plane plane(a, b, c);
            GEOM::Vector3D x;
            if (!plane.InterSectionWithLine(p1, p2, x)) continue;
            if (!IsPointInTriangle(x.x, x.y, t)) continue;
            const double distance = std::hypot(x.x - reference.x, x.y - reference.y);
            // Ties keep the earlier hit.
            if (hitCount != 0 && !(distance < nearest)) continue;
            nearest = distance;
            hit = Geometry::Vector3<double>(x.x, x.y, x.z);
            triangle = t;
            surface = surfaces[s];
            ++hitCount;
        }
    }
}

void Tervalon::UpdatePointSlopeArrows(const API_Guid& spotLevel, const API_Guid& parent, const Geometry::Triangle3D& triangle)
{
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(spotLevel, &memo, APIMemoMask_AddPars) != NoError) return;
    LevelInputs::SetNumber(memo.params, "nParent", ArrowCount);
    API_Element start;
    if (RARUrud::GetParamIndex("ParentXYZ", memo.params) >= 0 && LevelInputs::ReadElement(parent, start)) {
        const API_Coord offset = SlopeSupport::LocationOffset();
        const double values[ArrowRows * ArrowCount] = {
            start.object.pos.x + offset.x, triangle[0].x + offset.x, triangle[1].x + offset.x, triangle[2].x + offset.x,
            start.object.pos.y + offset.y, triangle[0].y + offset.y, triangle[1].y + offset.y, triangle[2].y + offset.y};
        SlopeSupport::WriteArray(memo.params, "ParentXYZ", ArrowRows, ArrowCount, values);
    }
    RARUrud::ForceChangeParameters(spotLevel, &memo, 0, false);
    ACAPI_DisposeElemMemoHdls(&memo);
}

void Tervalon::CreatePointSlopeToTervasurface()
{
    const GS::UniString title = Text(TitleText);
    API_SelectionInfo info;
    GS::Array<API_Neig> selection = SelectedNeigs(&info);
    if (!UpdateDefaultElem(SubTypeSpotLevel)) return;
    if (!SlopeSupport::SelectionEditable(*this, selection, NotEditableText)) return;
    if (selection.IsEmpty()) {
        DGAlert(DG_INFORMATION, title, GS::UniString(), Text(SelectionText), Text(OkButton));
        return;
    }

    // The start spot level and the surfaces: selected ones, and those the other selected elements (a
    // boundary fill, a member ridge line) are members of.
    FloorPlanScope floorPlan;
    int spotCount = 0;
    API_Element start;
    GS::Array<API_Guid> surfaces;
    for (const API_Neig& neig : selection) {
        if (IsSameLib(neig.guid, SubTypeSpotLevel, true)) {
            ++spotCount;
            LevelInputs::ReadElement(neig.guid, start);
        } else if (IsSameLib(neig.guid, SubTypeSurface, true)) {
            surfaces.Push(neig.guid);
        } else {
            for (const API_Guid& surface : GetLinkedElements(neig.guid, LinkMemberSurface)) surfaces.Push(surface);
        }
    }
    if (spotCount != 1 || surfaces.IsEmpty()) {
        // One spot level alone is the right start: what is missing is the surface to reach.
        const GS::UniString text = spotCount == 1 ? GS::UniString(SurfaceMissingText) : Text(SelectionText);
        DGAlert(DG_ERROR, title, text, GS::UniString(), Text(OkButton));
        return;
    }

    SlopeSupport::OpenBesideMouse(fallPalette, PaletteControlFlags);
    const API_Coord3D from = AbsolutePoint(start);
    API_GetLineType line;
    line.prompt = ByMode(PromptText, slopeInputMode);
    line.startCoord = from;
    if (ACAPI_Interface(APIIo_GetLineID, &line) != NoError) {
        fallPalette.Close();
        return;
    }
    const double fallPercent = fallPalette.fallPercent;
    const Geometry::Vector2<double> direction(line.pos.x - start.object.pos.x, line.pos.y - start.object.pos.y);

    Geometry::Vector3<double> hit(0.0, 0.0, 0.0);
    Geometry::Triangle3D triangle;
    int hits = 0;
    API_Guid surface = APINULLGuid;
    CalculatePointSlopeCoordinates(static_cast<int>(surfaces.GetSize()), surfaces, from, API_Coord{from.x, from.y}, direction,
                                   -fallPercent, hit, triangle, hits, surface);

    if (hits != 0 && GEOM::IsEqual(hit.x, from.x) && GEOM::IsEqual(hit.y, from.y) && GEOM::IsEqual(hit.z, from.z)) {
        DGAlert(DG_INFORMATION, title, GS::UniString(), Text(OnSurfaceText), Text(OkButton));
    } else if (hits != 0) {
        // A spot level the host refuses makes nothing: no link, record or selection of a null guid.
        GSErrCode refusal = NoError;
        const API_Guid startGuid = start.header.guid;
        ACAPI_CallUndoableCommand(GS::UniString("Create Point Slope to TervaSurface"), [&]() -> GSErrCode {
            const API_Guid spot = CreateSpotLevel(hit.x, hit.y, hit.z, SpotType, 0.0, &refusal);
            if (spot == APINULLGuid) return LevelInputs::NothingMade;
            LinkElements(spot, startGuid, LinkParent);
            LinkElements(startGuid, spot, LinkPointSlope);
            LinkElements(spot, surface, LinkParent);
            LinkElements(surface, spot, LinkPointSlope);
            ACAPI_Element_AttachObserver(spot, 0);
            UpdatePointSlopeArrows(spot, startGuid, triangle);
            ConnectionData record;
            record.connectionType = ConnectionData::ConnPointSlope;
            record.pointSlopeFall = fallPercent;
            record.pointSlopeDirection = API_Coord{direction.x, direction.y};
            CDataStorage::SaveToElement(spot, ConnectionData::UserDataVersion, record);
            SlopeSupport::AddToSelection(spot, API_ObjectID);
            return NoError;
        });
        if (refusal != NoError)
            LevelInputs::RefusedCreationAlert(LevelInputs::SpotLevelNoun, defaultElem[SubTypeSpotLevel].header.layer, refusal);
    } else {
        DGAlert(DG_INFORMATION, title, GS::UniString(), ByMode(NoHitText, slopeInputMode), Text(OkButton));
    }
    fallPalette.Close();
}

// The recomputation itself; Tervalon::UpdatePointSlope records the call and comes here.
void RecomputePointSlope(Tervalon& addon, const API_Guid& spot)
{
    if (Recomputing().count(spot) != 0) return;
    FloorPlanScope floorPlan;
    API_Element element;
    if (!LevelInputs::ReadElement(spot, element)) return;
    ConnectionData record;
    if (!CDataStorage::LoadFromElement(spot, record, APIElemMask_FromFloorplan) ||
        record.connectionType != ConnectionData::ConnPointSlope)
        return;
    // The start spot level and the surface are the point slope's parents, whatever else it links to.
    API_Guid startGuid = APINULLGuid;
    GS::Array<API_Guid> surface;
    for (const API_Guid& parent : GetLinkedElements(spot, LinkParent)) {
        if (addon.IsSameLib(parent, Tervalon::SubTypeSpotLevel, true)) startGuid = parent;
        if (addon.IsSameLib(parent, Tervalon::SubTypeSurface, true)) surface = GS::Array<API_Guid>{parent};
    }
    API_Element start;
    if (surface.IsEmpty() || !LevelInputs::ReadElement(startGuid, start)) return;

    const API_Coord3D from = AbsolutePoint(start);
    Geometry::Vector3<double> hit(0.0, 0.0, 0.0);
    Geometry::Triangle3D triangle;
    int hits = 0;
    API_Guid found = APINULLGuid;
    addon.CalculatePointSlopeCoordinates(1, surface, from, API_Coord{from.x, from.y},
                                         Geometry::Vector2<double>(record.pointSlopeDirection.x, record.pointSlopeDirection.y),
                                         -record.pointSlopeFall, hit, triangle, hits, found);
    if (hits == 0) {
        // The spot level is kept by the add-on: it goes past its lock, and the user is told only when it went.
        if (RARUrud::ForceDeleteElem(element.header))
            DGAlert(DG_WARNING, GS::UniString("Tervalon"), Text(MissedText), Text(RemovedText), Text(OkButton));
        return;
    }
    element.object.pos = API_Coord{hit.x, hit.y};
    element.object.level = hit.z - RARUrud::GetFloorHeight(element.header.floorInd);
    API_Element mask;
    ACAPI_ELEMENT_MASK_SETFULL(mask);
    if (!RARUrud::ForceChangeElem(&element, &mask, nullptr, 0)) return;
    addon.UpdatePointSlopeArrows(spot, startGuid, triangle);

    // What depends on the point slope follows it: the host tells no one of the add-on's own move.
    Recomputing().insert(spot);
    TypVektor<API_Guid> moved;
    moved.Append(spot);
    addon.UpdatePositions(moved, false, true);
    Recomputing().erase(spot);
}
