// Chains of lines and arcs: the pieces of the selected lines, arcs and polyline segments, ordered into one
// chain that runs through every piece (the direction of the first piece of the first selected element),
// and the conversions between such chains, host polylines and the Geometry library's polylines.
//
// An arc too flat or too small to build (see Geometry/Arcs.hpp) is a straight piece. Of several arc
// records of one polyline segment the first counts.
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "Geometry/Arcs.hpp"
#include "Geometry/Polylines.hpp"
#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"

namespace {

// Counts the whole entries a memo handle has room for, from its byte size. A null handle counts as
// 0, so loops bounded by this skip a part the memo does not carry.
template <class T>
Int32 HandleCount(T** handle)
{
    return handle == nullptr ? 0 : static_cast<Int32>(BMGetHandleSize(reinterpret_cast<GSHandle>(handle)) / sizeof(T));
}

bool Coincide(const API_Coord& a, const API_Coord& b) { return LevelInputs::SamePlanPosition(a, b); }

// The same piece run from its other end. The arc angle must change sign with the swap, otherwise
// the arc would bulge to the other side of its chord; radius, kind and guid do not depend on the
// direction.
Tervalon::SectorElem Reversed(Tervalon::SectorElem piece)
{
    std::swap(piece.begin, piece.end);
    piece.arcAngle = -piece.arcAngle;
    return piece;
}

// The angle of the first arc record of the segment from vertex i to vertex i + 1; 0 when there is none.
double SegmentAngle(const API_ElementMemo& memo, Int32 nArcs, Int32 i)
{
    // The record's arc count is capped by what the handle holds, so a memo without arcs gives 0
    // and every segment is straight.
    const Int32 n = std::min(nArcs, HandleCount(memo.parcs));
    for (Int32 k = 0; k < n; ++k) {
        const API_PolyArc& arc = (*memo.parcs)[k];
        if (arc.begIndex == i && arc.endIndex == i + 1) return arc.arcAngle;
    }
    return 0.0;
}

// The pieces of a polyline's segments, in vertex order.
void AppendPolylinePieces(const API_Guid& guid, GS::Array<Tervalon::SectorElem>& pieces)
{
    API_Element element;
    if (!LevelInputs::ReadElement(guid, element)) return;
    API_ElementMemo memo;
    // Zeroed handles let HandleCount and the disposal below work on a memo that was filled only
    // partly or not at all.
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_Polygon) == NoError) {
        // Host coordinates start at entry 1, so one entry is taken off the handle's count: 5
        // entries are 4 vertices, and the loop makes 3 pieces from them.
        const Int32 n = std::min(element.polyLine.poly.nCoords, HandleCount(memo.coords) - 1);
        for (Int32 i = 1; i + 1 <= n; ++i) {
            API_Coord a = (*memo.coords)[i], b = (*memo.coords)[i + 1];
            Tervalon::SectorElem piece = Tervalon::CreateArc(a, b, SegmentAngle(memo, element.polyLine.poly.nArcs, i));
            // The overload that builds from coordinates knows no element, so the guid is added
            // here.
            piece.guid = guid;
            pieces.Push(piece);
        }
    }
    ACAPI_DisposeElemMemoHdls(&memo);
}

}  // namespace

Tervalon::SectorElem Tervalon::CreateLine(const API_Neig& neig)
{
    API_Element element;
    LevelInputs::ReadElement(neig.guid, element);
    SectorElem piece = CreateLine(element.line.begC, element.line.endC);
    piece.guid = neig.guid;
    return piece;
}

Tervalon::SectorElem Tervalon::CreateArc(const API_Neig& neig)
{
    API_Element element;
    LevelInputs::ReadElement(neig.guid, element);
    const API_ArcType& a = element.arc;
    const Geometry::GenArc arc = Geometry::GenArc::CreateCircleArc(a.origC, a.r, a.begAng, a.endAng, a.reflected);
    SectorElem piece;
    piece.begin = arc.GetBegC();
    piece.end = arc.GetEndC();
    piece.guid = neig.guid;
    // A degenerate arc leaves with its ends and guid only; angle, radius and kind keep their
    // defaults, which makes it a straight piece.
    if (arc.IsDegenerate()) return piece;
    piece.arcAngle = arc.GetArcAngle();
    piece.radius = arc.GetMainAxisLength();
    piece.kind = 2;
    return piece;
}

// The segment from `vertex` to the vertex after it, counted from 1: with 4 vertices the handle has
// 5 entries and 1 to 3 are accepted. Another number gives a default piece that carries only the
// guid, an unreadable element a default piece without it.
Tervalon::SectorElem Tervalon::GetPolyLineElem(const API_Neig& neig, int vertex)
{
    SectorElem piece;
    API_Element element;
    if (!LevelInputs::ReadElement(neig.guid, element)) return piece;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(neig.guid, &memo, APIMemoMask_Polygon) == NoError && vertex >= 1 &&
        vertex + 1 < HandleCount(memo.coords)) {
        API_Coord a = (*memo.coords)[vertex], b = (*memo.coords)[vertex + 1];
        piece = CreateArc(a, b, SegmentAngle(memo, element.polyLine.poly.nArcs, vertex));
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    // Set last, because the assignment from CreateArc replaces the whole piece.
    piece.guid = neig.guid;
    return piece;
}

Tervalon::SectorElem Tervalon::CreateLine(const API_Coord& begin, const API_Coord& end)
{
    SectorElem piece;
    piece.begin = begin;
    piece.end = end;
    return piece;
}

Tervalon::SectorElem Tervalon::CreateArc(const API_Coord& begin, const API_Coord& end, double angle)
{
    SectorElem piece = CreateLine(begin, end);
    const Geometry::GenArc arc = Geometry::GenArc::CreateCircleArc(begin, end, angle);
    if (arc.IsDegenerate()) return piece;
    piece.arcAngle = angle;
    piece.radius = arc.GetMainAxisLength();
    piece.kind = 2;
    return piece;
}

// Fills sectorElems in selection order, which matters because SortSectorElemArray2 takes the
// chain's direction from entry 0. The array is cleared first, so an early return leaves it empty
// and the sort then answers false.
void Tervalon::CreateSectorElemArray()
{
    sectorElems.Clear();
    const GS::Array<API_Neig> selection = SelectedNeigs();
    if (!UpdateDefaultElem(SubTypeSpotLevel) || selection.IsEmpty()) return;
    FloorPlanScope floorPlan;
    for (const API_Neig& neig : selection) {
        switch (RARUrud::Neig_To_ElemID(neig.neigID)) {
            case API_LineID: sectorElems.Push(CreateLine(neig)); break;
            case API_ArcID: sectorElems.Push(CreateArc(neig)); break;
            case API_PolyLineID: AppendPolylinePieces(neig.guid, sectorElems); break;
            default: break;
        }
    }
}

// Chains the pieces greedily from entry 0, and sectorElems is replaced only when every piece found
// a place. With pieces 1-2, 3-2 and 0-1, the front takes 0-1, then the back takes 3-2 reversed,
// giving 0-1-2-3. Where several pieces meet at the open end the lowest index wins and no choice is
// taken back, so a branching selection can fail.
bool Tervalon::SortSectorElemArray2()
{
    const GS::UIndex n = sectorElems.GetSize();
    if (n == 0) return false;
    // A piece that ends where it begins would fit both ways round and leave the open end in place,
    // so it has no direction to chain by.
    for (const SectorElem& piece : sectorElems)
        if (Coincide(piece.begin, piece.end)) return false;

    std::vector<bool> used(n, false);
    // Entry 0 is placed as it is and never reversed. In a closed ring the front scan collects all
    // the other pieces, so entry 0 ends up last and the chain starts at its end point.
    used[0] = true;
    GS::Array<SectorElem> chain;
    chain.Push(sectorElems[0]);
    // Grow at the front, then at the back; each scan restarts after a piece joined.
    for (bool front : {true, false}) {
        bool joined = true;
        while (joined) {
            joined = false;
            const API_Coord at = front ? chain[0].begin : chain.GetLast().end;
            for (GS::UIndex k = 1; k < n && !joined; ++k) {
                if (used[k]) continue;
                const SectorElem& piece = sectorElems[k];
                // Where both ends would join, the reversed piece is taken.
                const bool reversed = front ? Coincide(piece.begin, at) : Coincide(piece.end, at);
                const bool asItIs = front ? Coincide(piece.end, at) : Coincide(piece.begin, at);
                if (!reversed && !asItIs) continue;
                const SectorElem joining = reversed ? Reversed(piece) : piece;
                if (front)
                    chain.Insert(0, joining);
                else
                    chain.Push(joining);
                used[k] = true;
                joined = true;
            }
        }
    }
    if (chain.GetSize() != n) return false;
    sectorElems = chain;
    return true;
}

// Writes the polyline into the existing element that `element` names. The handles allocated here
// are not released on any path, so the memo stays the caller's to dispose of, also after an error.
GSErrCode Tervalon::ConvertGeometryPolylineToAPI_Polyline(Geometry::CustomPolyline2D& polyline, API_Element& element,
                                                          API_ElementMemo& memo)
{
    GS::Array<API_Coord> coords;
    GS::Array<API_PolyArc> arcs;
    GS::Array<Int32> ends;
    polyline.CopyPolylineData(coords, arcs, ends, Geometry::PolyFlags_ElementPolygon);
    const Int32 n = static_cast<Int32>(polyline.GetVertexCount());
    const Int32 m = static_cast<Int32>(arcs.GetSize());
    element.polyLine.poly.nCoords = n;
    element.polyLine.poly.nArcs = m;
    element.polyLine.poly.nSubPolys = 1;

    // One entry more than the vertices, since entry 0 is a placeholder.
    memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(static_cast<GSSize>((n + 1) * sizeof(API_Coord))));
    memo.parcs = reinterpret_cast<API_PolyArc**>(BMAllocateHandle(static_cast<GSSize>(m * sizeof(API_PolyArc))));
    memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32)));
    memo.vertexIDs = reinterpret_cast<UInt32**>(BMAllocateHandle(static_cast<GSSize>((n + 1) * sizeof(UInt32))));
    memo.edgeIDs = reinterpret_cast<UInt32**>(BMAllocateHandle(static_cast<GSSize>((n + 1) * sizeof(UInt32))));
    if (memo.coords == nullptr || memo.parcs == nullptr || memo.pends == nullptr || memo.vertexIDs == nullptr ||
        memo.edgeIDs == nullptr)
        return APIERR_MEMFULL;
    (*memo.coords)[0] = API_Coord{-1.0, 0.0};
    (*memo.vertexIDs)[0] = static_cast<UInt32>(n);
    (*memo.edgeIDs)[0] = 0;
    // With 4 vertices the vertex IDs become 4, 1, 2, 3, 4 and the edge IDs 0, 1, 2, 3, 1, entry 0
    // included.
    for (Int32 i = 1; i <= n; ++i) {
        (*memo.coords)[i] = coords[static_cast<GS::UIndex>(i)];
        (*memo.vertexIDs)[i] = static_cast<UInt32>(i);
        (*memo.edgeIDs)[i] = i == n ? 1u : static_cast<UInt32>(i);
    }
    for (Int32 k = 0; k < m; ++k) (*memo.parcs)[k] = arcs[static_cast<GS::UIndex>(k)];
    (*memo.pends)[0] = 0;
    (*memo.pends)[1] = n;

    // The 2D lines of ridge lines are kept locked: the polygon is written past the locks.
    API_Element mask;
    ACAPI_ELEMENT_MASK_SETFULL(mask);
    const GSErrCode err = ACAPI_Element_Change(&element, &mask, &memo, APIMemoMask_Polygon, true);
    // The forced change is tried only after the plain one failed; when it fails too, the caller
    // gets the plain change's error.
    if (err == NoError || !RARUrud::ForceChangeElem(&element, &mask, &memo, APIMemoMask_Polygon)) return err;
    return NoError;
}

// Takes the layer from the polyline defaults, and gives a null guid when they cannot be read.
API_Guid Tervalon::CreatePolylineFromBackupSectorElemArray(GS::Array<SectorElem> chain)
{
    API_Element defaults;
    defaults.header.typeID = API_PolyLineID;
    if (ACAPI_Element_GetDefaults(&defaults, nullptr) != NoError) return APINULLGuid;
    return CreatePolylineOfChain(chain, defaults.header.layer);
}

// Expects an ordered chain, since each piece gives only its begin and the last one also its end: 3
// pieces make 4 vertices. An inner end is not compared with the next begin, so a gap would go
// unnoticed.
API_Guid Tervalon::CreatePolylineOfChain(const GS::Array<SectorElem>& chain, API_AttributeIndex layer, GSErrCode* error)
{
    GS::Array<API_Coord> vertices;
    GS::Array<API_PolyArc> arcs;
    for (GS::UIndex k = 0; k < chain.GetSize(); ++k) {
        vertices.Push(chain[k].begin);
        if (chain[k].kind == 2) {
            // Arc records count vertices from 1 while k counts from 0: an arc at k = 1 runs from
            // vertex 2 to vertex 3.
            const Int32 begin = static_cast<Int32>(k) + 1;
            arcs.Push(API_PolyArc{begin, begin + 1, chain[k].arcAngle});
        }
    }
    if (!chain.IsEmpty()) vertices.Push(chain.GetLast().end);
    return LevelInputs::CreatePolyline(vertices, arcs, layer, nullptr, error);
}
