// Paths for the spot levels placed along them: chains of lines, arcs and polylines ordered end to end, the
// pseudo polyline that stands for a chain (one coordinate list from 0 with arc records naming positions in
// it), distances measured along polylines, pseudo polylines and splines, places at a distance, and the
// replacement of a chain by one polyline. All in plan.
//
// Segment i of a path runs from coordinate i to i + 1; it is an arc when an arc record begins at i (the
// first such record counts) and the arc is not degenerate (see Geometry/Arcs.hpp), else straight. A point
// lies on an arc within 0.00001 and on a straight segment within a hundredth of its length.
#include <cmath>
#include <cstring>
#include <vector>

#include "Geometry/Arcs.hpp"
#include "Geometry/Splines.hpp"
#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/GEOM.hpp"
#include "levels/LevelInputs.hpp"

namespace {

// One tolerance serves both the joining of element ends and the test for a point on an arc.
constexpr double Eps = GEOM::Eps;

// Counts the whole items a handle has room for, 0 for a null handle. The readers below use it to
// cap the counts stored in elements, so that they do not read past the memory.
template <class T>
Int32 HandleCount(T** handle)
{
    return handle == nullptr ? 0 : static_cast<Int32>(BMGetHandleSize(reinterpret_cast<GSHandle>(handle)) / sizeof(T));
}

// Tests each axis by itself and strictly, so a difference of exactly Eps in x or y already
// separates two points.
bool Coincide(const API_Coord& a, const API_Coord& b) { return std::fabs(a.x - b.x) < Eps && std::fabs(a.y - b.y) < Eps; }

// A path: coordinates from 0, arc records naming positions in them.
struct Path {
    GS::Array<API_Coord> coords;
    // SegmentArc and everything built on it need positions from 0 here. A path built by ChainPath
    // with base 1 holds vertex numbers instead and must not be measured with these functions.
    GS::Array<API_PolyArc> arcs;
};

// The arc of segment s; false for a straight segment.
bool SegmentArc(const Path& path, GS::UIndex s, Geometry::GenArc& arc)
{
    for (const API_PolyArc& a : path.arcs)
        if (a.begIndex == static_cast<Int32>(s)) {
            // Reads coordinate s + 1, so s must be at most the coordinate count minus 2. The first
            // record settles the answer: if its arc is degenerate, the segment is straight and
            // later records are not tried.
            arc = Geometry::GenArc::CreateCircleArc(path.coords[s], path.coords[s + 1], a.arcAngle);
            return !arc.IsDegenerate();
        }
    return false;
}

// An arc's length is its sweep without sign times its radius: a quarter circle of radius 2 gives
// about 3.14 in either direction.
double SegmentLength(const Path& path, GS::UIndex s)
{
    Geometry::GenArc arc;
    if (SegmentArc(path, s, arc)) return std::fabs(arc.GetArcAngle()) * arc.GetMainAxisLength();
    return Geometry::Dist(path.coords[s], path.coords[s + 1]);
}

bool OnSegment(const Path& path, GS::UIndex s, const API_Coord& p)
{
    Geometry::GenArc arc;
    if (SegmentArc(path, s, arc)) return Geometry::ValidGenArcPointEps(arc, p, Eps);
    return Tervalon::IsSectorCoord(Geometry::Sector(path.coords[s], path.coords[s + 1]), p.x, p.y);
}

// Takes the first segment that holds the point, so where a path crosses itself the shorter
// distance wins. On (0,0), (3,0), (3,4) the point (3,2) misses segment 0 and lies 2 into segment
// 1, giving 2 + 3 = 5. The answer is -1 when no segment holds the point, which includes a path of
// fewer than two coordinates.
double DistanceAlong(const Path& path, const API_Coord& p)
{
    const GS::UIndex n = path.coords.GetSize();
    if (n == 0) return -1.0;
    for (GS::UIndex k = 0; k + 1 < n; ++k) {
        if (!OnSegment(path, k, p)) continue;
        double distance = 0.0;
        Geometry::GenArc arc;
        if (SegmentArc(path, k, arc)) {
            // The partial arc has to turn the same way as the whole one; the other direction would
            // measure the rest of the circle.
            const Geometry::ArcDirection turn = arc.GetArcAngle() > 0 ? Geometry::ArcDirection::CounterClockwise
                                                                      : Geometry::ArcDirection::Clockwise;
            const Geometry::GenArc part = Geometry::GenArc::CreateCircleArc(arc.GetOrigo(), path.coords[k], p, turn);
            distance = std::fabs(part.GetArcAngle()) * part.GetMainAxisLength();
        } else {
            distance = Geometry::Dist(path.coords[k], p);
        }
        for (GS::UIndex s = 0; s < k; ++s) distance += SegmentLength(path, s);
        return distance;
    }
    return -1.0;
}

// Adds up segment lengths until the sum passes the distance, then steps back from that segment's
// end by the excess. A negative distance on a straight first segment continues the line backwards:
// -1 on (0,0) to (3,0) gives (-1,0).
API_Coord PlaceAlong(const Path& path, double distance)
{
    const GS::UIndex n = path.coords.GetSize();
    if (n == 0) return API_Coord{0.0, 0.0};
    double sum = 0.0;
    for (GS::UIndex s = 0; s + 1 < n; ++s) {
        const double length = SegmentLength(path, s);
        sum += length;
        // The comparison is strict, so a distance that ends exactly at a joint goes on to the next
        // segment and yields its start, the same point. For distances from 0 up it also passes
        // over segments of zero length, which keeps length above zero in the divisions below.
        if (!(sum > distance)) continue;
        const double over = sum - distance;
        const API_Coord& p = path.coords[s];
        const API_Coord& q = path.coords[s + 1];
        Geometry::GenArc arc;
        if (SegmentArc(path, s, arc)) {
            const Geometry::Coord centre = arc.GetOrigo();
            GEOM::Vector2D v(q.x - centre.x, q.y - centre.y);
            // The vector from the centre to the segment's end is turned back by the excess share
            // of the signed sweep. With radius 2, a sweep of +90 degrees and half the length left
            // over, it turns by -45 degrees.
            v.Rotate(-(over * arc.GetArcAngle() / length));
            return API_Coord{centre.x + v.x, centre.y + v.y};
        }
        // From (0,0) to (10,0) with distance 4 the excess is 6, so x is 10 - 10 * 6 / 10 = 4.
        return API_Coord{q.x - (q.x - p.x) * over / length, q.y - (q.y - p.y) * over / length};
    }
    // Reached when the distance is at least the whole length, or when the path has a single
    // coordinate: the place stays at the last coordinate.
    return path.coords[n - 1];
}

// What the path needs of one chain element.
struct Piece {
    // Keeps this value when the element cannot be read; ChainPath then adds nothing for the piece.
    API_ElemTypeID type = API_ZombieElemID;
    API_Coord begin{}, end{};
    double angle = 0.0;                // an arc element's signed sweep
    GS::Array<API_Coord> vertices;     // a polyline's vertices
    GS::Array<API_PolyArc> arcs;       // a polyline's arc records (vertex numbers from 1)
};

Piece ReadPiece(const API_Guid& guid)
{
    Piece piece;
    API_Element element;
    if (!LevelInputs::ReadElement(guid, element)) return piece;
    piece.type = element.header.typeID;
    switch (piece.type) {
        case API_LineID:
            piece.begin = element.line.begC;
            piece.end = element.line.endC;
            break;
        case API_ArcID: {
            const API_ArcType& a = element.arc;
            // Begin, end and sweep are all taken from this one arc, so that they agree on its
            // direction, reflected arcs included.
            const Geometry::GenArc arc = Geometry::GenArc::CreateCircleArc(a.origC, a.r, a.begAng, a.endAng, a.reflected);
            piece.begin = arc.GetBegC();
            piece.end = arc.GetEndC();
            piece.angle = arc.GetArcAngle();
            break;
        }
        case API_PolyLineID: {
            API_ElementMemo memo;
            std::memset(static_cast<void*>(&memo), 0, sizeof memo);
            if (ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_Polygon) == NoError) {
                // Entry 0 of the host's coordinates is no vertex, hence the minus 1 and the loop
                // from 1. Vertex v lands at vertices[v - 1], while the arc records copied below
                // keep their numbers from 1. A null handle gives -1 and no vertices.
                const Int32 n = std::min(element.polyLine.poly.nCoords, HandleCount(memo.coords) - 1);
                for (Int32 v = 1; v <= n; ++v) piece.vertices.Push((*memo.coords)[v]);
                const Int32 m = std::min(element.polyLine.poly.nArcs, HandleCount(memo.parcs));
                for (Int32 k = 0; k < m; ++k) piece.arcs.Push((*memo.parcs)[k]);
            }
            ACAPI_DisposeElemMemoHdls(&memo);
            if (!piece.vertices.IsEmpty()) {
                piece.begin = piece.vertices[0];
                piece.end = piece.vertices.GetLast();
            }
            break;
        }
        default: break;
    }
    return piece;
}

// The pseudo polyline of an ordered chain (arc records from `base`: 0 for positions, 1 for vertex numbers).
Path ChainPath(const GS::Array<API_Guid>& chain, const GS::Array<bool>& flags, Int32 base)
{
    // The flags read one by one (an array of bools hands out no references to its items).
    std::vector<bool> reversed;
    for (const bool flag : flags) reversed.push_back(flag);
    Path path;
    // Records an arc over the last two coordinates, so the segment's end must be pushed before the
    // call. With 3 coordinates in the path it names 1 and 2 for base 0, or 2 and 3 for base 1.
    auto arc = [&](double angle) {
        const Int32 count = static_cast<Int32>(path.coords.GetSize());
        path.arcs.Push(API_PolyArc{count - 2 + base, count - 1 + base, angle});
    };
    for (GS::UIndex i = 0; i < chain.GetSize(); ++i) {
        const Piece piece = ReadPiece(chain[i]);
        // An element without a flag counts as running forward.
        const bool back = i < reversed.size() && reversed[i];
        if (piece.type == API_LineID || piece.type == API_ArcID) {
            // Only element 0 adds the end it starts from. Later elements start where the path
            // already stops, so adding theirs would double the joint; this relies on the order and
            // flags made by SortLineArcPolylineChain.
            if (i == 0) path.coords.Push(back ? piece.end : piece.begin);
            path.coords.Push(back ? piece.begin : piece.end);
            // Walked from its end, an arc turns the other way, so its sweep changes sign.
            if (piece.type == API_ArcID && path.coords.GetSize() >= 2) arc(back ? -piece.angle : piece.angle);
        } else if (piece.type == API_PolyLineID && !piece.vertices.IsEmpty()) {
            const Int32 n = static_cast<Int32>(piece.vertices.GetSize());
            if (!back) {
                if (i == 0) path.coords.Push(piece.vertices[0]);
                // Vertex v closes the segment from v - 1, so the record to carry over is the one
                // that ends at v.
                for (Int32 v = 2; v <= n; ++v) {
                    path.coords.Push(piece.vertices[v - 1]);
                    for (const API_PolyArc& a : piece.arcs)
                        if (a.endIndex == v) arc(a.arcAngle);
                }
            } else {
                if (i == 0) path.coords.Push(piece.vertices[n - 1]);
                // Going backwards, the step to vertex v covers the segment that began at v, so
                // records are matched by begIndex. With 3 vertices and a record (2, 3, 0.5) in the
                // first element, the path starts with vertices 3 and 2 and, for base 0, gets the
                // record (0, 1, -0.5).
                for (Int32 v = n - 1; v >= 1; --v) {
                    path.coords.Push(piece.vertices[v - 1]);
                    for (const API_PolyArc& a : piece.arcs)
                        if (a.begIndex == v) arc(-a.arcAngle);
                }
            }
        }
    }
    return path;
}

// Shifts the arc records from vertex numbers to positions: a record for vertices 2 and 3 becomes 1
// and 2, matching the coordinate list from 0.
Path PolylinePath(const API_Guid& polyline)
{
    const Piece piece = ReadPiece(polyline);
    Path path;
    path.coords = piece.vertices;
    for (const API_PolyArc& a : piece.arcs) path.arcs.Push(API_PolyArc{a.begIndex - 1, a.endIndex - 1, a.arcAngle});
    return path;
}

}  // namespace

// Grows a chain at both ends from chain[0], which keeps its own direction. With A from (0,0) to
// (1,0), B from (2,0) to (1,0) and C from (0,0) to (0,1), B is appended reversed and C is put in
// front reversed, giving C, A, B with flags true, false, true. The flags are appended to
// `reversed`, so it must come in empty to match the chain by index.
void Tervalon::SortLineArcPolylineChain(GS::Array<API_Guid>& chain, GS::Array<bool>& reversed)
{
    if (chain.IsEmpty()) return;
    FloorPlanScope floorPlan;
    std::vector<Piece> pieces;
    for (const API_Guid& guid : chain) pieces.push_back(ReadPiece(guid));
    std::vector<bool> placed(chain.GetSize(), false);
    GS::Array<API_Guid> ordered{chain[0]};
    GS::Array<bool> flags{false};
    placed[0] = true;
    API_Coord start = pieces[0].begin, end = pieces[0].end;
    // Every match moves an end of the chain, so an element passed over earlier may fit now and the
    // search starts again from 0. It terminates because each restart has placed one more element.
    for (GS::UIndex i = 0; i < chain.GetSize();) {
        if (placed[i]) {
            ++i;
            continue;
        }
        const API_Coord b = pieces[i].begin, e = pieces[i].end;
        bool match = true;
        // The order of the tests decides when both ends fit, as with the element that closes a
        // loop: appending it forward comes first.
        if (Coincide(b, end)) {
            ordered.Push(chain[i]);
            flags.Push(false);
            end = e;
        } else if (Coincide(e, start)) {
            ordered.Insert(0, chain[i]);
            flags.Insert(0, false);
            start = b;
        } else if (Coincide(b, start)) {
            ordered.Insert(0, chain[i]);
            flags.Insert(0, true);
            start = e;
        } else if (Coincide(e, end)) {
            ordered.Push(chain[i]);
            flags.Push(true);
            end = b;
        } else {
            match = false;
        }
        if (match) {
            placed[i] = true;
            i = 0;
        } else {
            ++i;
        }
    }
    // Elements that met neither end are missing from `ordered`, so they drop out of the caller's
    // chain here.
    chain = ordered;
    for (const bool flag : flags) reversed.Push(flag);
}

// Reorders the caller's chain as a side effect. The arc records name positions from 0, the form
// that the pseudo polyline methods below expect.
void Tervalon::CreatePseudoPolylineFromLineArcPolylineChain(GS::Array<API_Guid>& chain, GS::Array<API_Coord>& coords,
                                                            GS::Array<API_PolyArc>& arcs)
{
    GS::Array<bool> reversed;
    SortLineArcPolylineChain(chain, reversed);
    FloorPlanScope floorPlan;
    const Path path = ChainPath(chain, reversed, 0);
    coords = path.coords;
    arcs = path.arcs;
}

bool Tervalon::IsPseudoPolylineCoord(const GS::Array<API_Coord>& coords, const GS::Array<API_PolyArc>& arcs, const API_Coord& point)
{
    GS::Array<API_PolyArc> numbered;
    // The polyline class is told by its flag that arc indices start from 1, so the positions are
    // raised by one: (1, 2) becomes (2, 3).
    for (const API_PolyArc& a : arcs) numbered.Push(API_PolyArc{a.begIndex + 1, a.endIndex + 1, a.arcAngle});
    Geometry::CustomPolyline2D polyline;
    const UInt32 flags = Geometry::PolyFlag_Arcs | Geometry::PolyFlag_ArcIndicesFrom1;
    // An empty array has no item 0 to take the address of, so a null pointer goes with the count
    // 0.
    if (polyline.Create(coords.IsEmpty() ? nullptr : &coords[0], static_cast<Int32>(coords.GetSize()),
                        numbered.IsEmpty() ? nullptr : &numbered[0], static_cast<Int32>(numbered.GetSize()), flags) != NoError)
        return false;
    return polyline.IsCoordOnEdge(point);
}

double Tervalon::CalculateDistanceAlongPolyline(const API_Coord& point, const API_Guid& polyline)
{
    FloorPlanScope floorPlan;
    return DistanceAlong(PolylinePath(polyline), point);
}

// The arc records must name positions from 0, since they go into the path unchanged; -1 means that
// the point is not on it.
double Tervalon::CalculateDistanceAlongPseudoPolyline(const API_Coord& point, const GS::Array<API_Coord>& coords,
                                                      const GS::Array<API_PolyArc>& arcs)
{
    return DistanceAlong(Path{coords, arcs}, point);
}

// Measures to the spline's closest place, so a point beside the spline still gets a distance,
// where the polyline versions answer -1. Here -1 means that the spline could not be read or has no
// control points.
double Tervalon::CalculateDistanceAlongSpline(const API_Coord& point, const API_Guid& spline)
{
    FloorPlanScope floorPlan;
    API_Element element;
    if (!LevelInputs::ReadElement(spline, element)) return -1.0;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    double distance = -1.0;
    if (ACAPI_Element_GetMemo(spline, &memo, APIMemoMask_Polygon) == NoError) {
        // Each control point is used together with its direction entry, so the smaller of the two
        // counts is the limit.
        const Int32 n = std::min(HandleCount(memo.coords), HandleCount(memo.bezierDirs));
        // A point at the first control point gets 0 without a search; on a closed spline that same
        // place is also the end.
        if (n > 0 && Coincide((*memo.coords)[0], point)) {
            distance = 0.0;
        } else if (n > 0) {
            double t = 0.0;
            Geometry::GetSplineCloseCoord(n, *memo.coords, *memo.bezierDirs, element.spline.closed, point, &t);
            distance = Geometry::SplineLen(n, *memo.coords, *memo.bezierDirs, element.spline.closed, 0.0, t);
        }
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    return distance;
}

API_Coord Tervalon::FindPlaceAlongPolyline(const API_Guid& polyline, double distance)
{
    FloorPlanScope floorPlan;
    return PlaceAlong(PolylinePath(polyline), distance);
}

// Limits are those of PlaceAlong: an empty path gives (0, 0), and a distance past the end gives
// the last coordinate.
API_Coord Tervalon::FindPlaceAlongPseudoPolyline(const GS::Array<API_Coord>& coords, const GS::Array<API_PolyArc>& arcs,
                                                 double distance)
{
    return PlaceAlong(Path{coords, arcs}, distance);
}

// Appends to `places` without clearing it. The first place lies one step away from the start, not
// on it: start 0, step 2 and count 3 give 2, 4 and 6, and reversed from start 10 they give 8, 6
// and 4.
void Tervalon::CalculateSpotsAlongSpline(const API_Element& spline, const API_ElementMemo& memo, GS::Array<API_Coord>& places,
                                         double start, double step, int count, int controlPointCount, bool reversed)
{
    // The caller's count is capped by what both handles hold; a null handle makes it 0, and
    // nothing is added.
    const Int32 n = std::min({controlPointCount, HandleCount(memo.coords), HandleCount(memo.bezierDirs)});
    if (count < 1 || n < 1) return;
    if (reversed) step = -step;
    double s = start;
    for (int k = 1; k <= count; ++k) {
        s += step;
        // The length s is first turned into a spline parameter, because equal steps in the
        // parameter would not give equal distances along the curve.
        const double t = Geometry::Spline_ax(n, *memo.coords, *memo.bezierDirs, 0.0, s, spline.spline.closed);
        places.Push(Geometry::GetSplineVal(n, *memo.coords, *memo.bezierDirs, spline.spline.closed, t));
    }
}

API_Guid Tervalon::CreatePolylineFromLineArcPolylineChain(GS::Array<API_Guid>& chain)
{
    GS::Array<bool> reversed;
    SortLineArcPolylineChain(chain, reversed);
    FloorPlanScope floorPlan;
    // Base 1 because the records go into a real polyline, whose arcs name vertex numbers.
    const Path path = ChainPath(chain, reversed, 1);
    API_Element defaults;
    defaults.header.typeID = API_PolyLineID;
    if (ACAPI_Element_GetDefaults(&defaults, nullptr) != NoError) return APINULLGuid;
    // The chain goes only when its polyline is made, and stays whole when one of its elements cannot go.
    API_Guid polyline = APINULLGuid;
    const GSErrCode err = ACAPI_CallUndoableCommand(GS::UniString("Create Polyline"), [&]() -> GSErrCode {
        polyline = LevelInputs::CreatePolyline(path.coords, path.arcs, defaults.header.layer);
        if (IsNullGuid(polyline)) return APIERR_REFUSEDCMD;
        // After the sorting, `chain` holds just the elements that joined, so selected elements
        // that did not connect are not deleted. An error returned from here makes the host undo
        // the whole command, the new polyline included.
        for (const API_Guid& element : chain)
            if (const GSErrCode deleted = ACAPI_Element_Delete(GS::Array<API_Guid>{element})) return deleted;
        return NoError;
    });
    // The guid was set inside the command and would name an undone polyline after a failed
    // deletion, so the command's result decides what is returned.
    return err == NoError ? polyline : APINULLGuid;
}
