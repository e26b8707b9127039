// Connected ridge slopes: two or more selected ridge slopes whose ridge lines meet end to end are ordered
// into one chain (ridge lines that run the other way reversed, their side with them), and their foot lines
// are computed again so that at every joint both slopes share one ray, the line where their two slope
// planes meet. The connection itself is not stored: a later recomputation of one slope treats it alone.
#include <cmath>
#include <cstring>

#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/GEOM.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"
#include "slopes/SlopeSupport.hpp"

namespace {

constexpr short TooFewText = 54;  // at least two slopes (on one surface)
constexpr short NotEditableText = 55;
constexpr short SameParentText = 98;
constexpr short OkButton = 1;
const char* const MissingParentsText = "We couldn't find each of the parent ridges!";

GS::UniString Text(short index) { return LevelInputs::AlertString(index); }

void Alert(short type, const GS::UniString& text) { DGAlert(type, GS::UniString(), GS::UniString(), text, Text(OkButton)); }

bool SamePoint(const API_Coord3D& a, const API_Coord3D& b)
{
    return GEOM::IsEqual(a.x, b.x) && GEOM::IsEqual(a.y, b.y) && GEOM::IsEqual(a.z, b.z);
}

Tervalon::RidgeSlopeParent Reversed(const Tervalon::RidgeSlopeParent& r)
{
    Tervalon::RidgeSlopeParent copy = r;
    copy.parentCoords.Clear();
    for (GS::UIndex i = r.parentCoords.GetSize(); i > 0; --i) copy.parentCoords.Push(r.parentCoords[i - 1]);
    copy.side = !r.side;
    copy.reversed = true;
    return copy;
}

GEOM::Vector3D Unit(GEOM::Vector3D v)
{
    v.Normalize();
    return v;
}

}  // namespace

GS::Array<Tervalon::RidgeSlopeParent> Tervalon::SortParentRidgesByConnections(const GS::Array<RidgeSlopeParent>& records)
{
    GS::Array<RidgeSlopeParent> chain;
    if (records.IsEmpty()) return chain;
    std::vector<bool> placed(records.GetSize(), false);
    chain.Push(records[0]);
    placed[0] = true;
    bool added = true;
    while (added) {
        added = false;
        const API_Coord3D chainStart = chain[0].parentCoords[0];
        const API_Coord3D chainEnd = chain.GetLast().parentCoords.GetLast();
        for (GS::UIndex k = 1; k < records.GetSize() && !added; ++k) {
            if (placed[k]) continue;
            const RidgeSlopeParent& r = records[k];
            const API_Coord3D first = r.parentCoords[0], last = r.parentCoords.GetLast();
            if (SamePoint(chainEnd, first))
                chain.Push(r);
            else if (SamePoint(chainStart, last))
                chain.Insert(0, r);
            else if (SamePoint(chainStart, first))
                chain.Insert(0, Reversed(r));
            else if (SamePoint(chainEnd, last))
                chain.Push(Reversed(r));
            else
                continue;
            placed[k] = true;
            added = true;
        }
    }
    return chain;
}

void Tervalon::CalculateConncetedRidgeSlopeCoords(GS::Array<RidgeSlopeParent>& chain, const API_Guid& surface)
{
    TypVektor<Geometry::Triangle3D> triangles;
    SlopeSupport::SurfaceTriangles(surface, triangles);
    for (GS::UIndex k = 0; k < chain.GetSize(); ++k) {
        RidgeSlopeParent& r = chain[k];
        r.vectors.Clear();
        const GS::Array<API_Coord3D>& c = r.parentCoords;
        if (c.GetSize() < 2) continue;
        auto fall = [&](GS::UIndex j, double angle) { return GetRidgeSlopeVector(c[j], c[j + 1], angle, r.side, false, true); };
        auto normal = [&](GS::UIndex j) { return Unit(GetRidgeSlopeVector(c[j], c[j + 1], r.angle, r.side, true, true)); };
        for (GS::UIndex j = 0; j + 1 < c.GetSize(); ++j) {
            if (j > 0) {
                const GEOM::Vector3D d = SlopePlaneIntersection(normal(j - 1), normal(j), c[j]);
                r.vectors.Push(d.IsNull() ? fall(j, r.angle) : d);
            } else if (k == 0) {
                r.vectors.Push(fall(0, r.angle));
            } else {
                // The joint with the record before: both slope planes about the segments' real directions,
                // the earlier one on this record's side.
                RidgeSlopeParent& p = chain[k - 1];
                const GS::Array<API_Coord3D>& pc = p.parentCoords;
                double pAngle = p.angle;
                double kAngle = r.angle;
                const GEOM::Vector3D np = Unit(GetRidgeSlopeVector(pc[pc.GetSize() - 2], pc.GetLast(), pAngle, r.side, true, false));
                const GEOM::Vector3D nk = Unit(GetRidgeSlopeVector(c[0], c[1], kAngle, r.side, true, false));
                GEOM::Vector3D d = SlopePlaneIntersection(np, nk, c[0]);
                // Collinear ridge lines: planes of one inclination are parallel, planes of two meet along
                // the ridge line itself, which never reaches the terrain. Either way the joint falls at the
                // mean of the two angles.
                const GEOM::Vector3D along(c[1].x - c[0].x, c[1].y - c[0].y, c[1].z - c[0].z);
                if (d.IsNull() || d.IsParallel(along)) d = fall(0, (p.angle + r.angle) * 0.5);
                r.vectors.Push(d);
                p.vectors.Push(d);
            }
        }
        if (k + 1 == chain.GetSize()) r.vectors.Push(fall(c.GetSize() - 2, r.angle));
    }
    for (RidgeSlopeParent& r : chain) {
        r.slopeCoords.Clear();
        IntersectVectorsWithSurface(r.vectors, r.parentCoords, API_Coord{0.0, 0.0}, triangles, r.slopeCoords, r.angle);
    }
}

void Tervalon::UpdateRidgeSlopeArrows(const API_Guid& slope, const API_Guid& parentRidge, const API_Guid& surface, bool reversed)
{
    TypVektor<Geometry::Triangle3D> triangles;
    SlopeSupport::SurfaceTriangles(surface, triangles);
    const GS::Array<API_Coord3D> feet = SlopeSupport::RidgeVertices(slope);
    const GS::Array<API_Coord3D> ridge = SlopeSupport::RidgeVertices(parentRidge);
    if (feet.IsEmpty() || ridge.IsEmpty()) return;
    API_Coord3D start = ridge[0], end = ridge.GetLast();
    if (reversed) std::swap(start, end);
    const TypVektor<Geometry::Triangle3D> atStart = GetTrianglesForOneSpotLevel(triangles, feet[0].x, feet[0].y);
    const TypVektor<Geometry::Triangle3D> atEnd = GetTrianglesForOneSpotLevel(triangles, feet.GetLast().x, feet.GetLast().y);
    UpdateRidgeSlopeArrows(slope, atStart.GetSize() > 0 ? &atStart[0] : nullptr, atEnd.GetSize() > 0 ? &atEnd[0] : nullptr,
                           &start, &end);
}

void Tervalon::ConnectRidgeSlopes()
{
    FloorPlanScope floorPlan;
    const GS::Array<API_Neig> selection = SelectedNeigs();
    if (!SlopeSupport::SelectionEditable(*this, selection, NotEditableText)) return;

    GS::Array<API_Guid> slopes;
    for (const API_Neig& neig : selection) {
        GS::Array<API_Guid> candidates;
        if (RARUrud::Neig_To_ElemID(neig.neigID) == API_PolyLineID)
            ACAPI_Element_GetLinks(neig.guid, &candidates);
        else
            candidates.Push(neig.guid);
        for (const API_Guid& guid : candidates)
            if (!slopes.Contains(guid) && IsSameLib(guid, SubTypeRidgeLine, true)) slopes.Push(guid);
    }
    if (slopes.GetSize() < 2) {
        Alert(DG_ERROR, Text(TooFewText));
        return;
    }

    // Each slope with its ridge line and its own surface; the slopes must share one surface.
    GS::Array<RidgeSlopeParent> records;
    GS::Array<API_Guid> parents;
    API_Guid surface = APINULLGuid;
    bool missingParent = false;
    for (const API_Guid& slope : slopes) {
        API_Guid parent = APINULLGuid;
        for (const API_Guid& target : GetLinkedElements(slope, LinkParent))
            if (IsSameLib(target, SubTypeRidgeLine, true)) parent = target;
        if (!IsNullGuid(parent) && parents.Contains(parent)) {
            Alert(DG_ERROR, Text(SameParentText));
            return;
        }
        const API_Guid own = SlopeSupport::LastLinked(slope, LinkSlopeSurface);
        if (IsNullGuid(own) || (!IsNullGuid(surface) && own != surface)) {
            Alert(DG_ERROR, Text(TooFewText));
            return;
        }
        surface = own;
        // A slope without its ridge line stays as it is.
        if (IsNullGuid(parent)) {
            missingParent = true;
            continue;
        }
        parents.Push(parent);
        RidgeSlopeParent record;
        ConnectionData connection;
        if (CDataStorage::LoadFromElement(slope, connection, APIElemMask_FromFloorplan)) {
            record.angle = connection.slopeAngle;
            record.side = connection.slopeSide;
        }
        record.ridgeSlope = slope;
        record.parentRidge = parent;
        record.parentCoords = SlopeSupport::RidgeVertices(parent);
        API_Element ridge;
        if (LevelInputs::ReadElement(parent, ridge)) {
            record.posX = ridge.object.pos.x;
            record.posY = ridge.object.pos.y;
        }
        // A ridge line without a segment cannot join the chain.
        if (record.parentCoords.GetSize() >= 2) records.Push(record);
    }
    if (missingParent) Alert(DG_WARNING, GS::UniString(MissingParentsText));
    if (records.GetSize() < 2) {
        Alert(DG_ERROR, Text(TooFewText));
        return;
    }

    GS::Array<RidgeSlopeParent> chain = SortParentRidgesByConnections(records);
    CalculateConncetedRidgeSlopeCoords(chain, surface);
    ACAPI_CallUndoableCommand(GS::UniString("Connect Ridge Slopes"), [&]() -> GSErrCode {
        // A slope whose foot line comes out without two points stays as it is.
        for (const RidgeSlopeParent& r : chain)
            if (UpdateRidgeSlopeCoordinates(r.ridgeSlope, r.slopeCoords))
                UpdateRidgeSlopeArrows(r.ridgeSlope, r.parentRidge, surface, r.reversed);
        return NoError;
    });
}
