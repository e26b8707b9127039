// RARUrud: polygon and view utilities. Node lists with arcs replaced by short straight pieces,
// conversions between memo polygons and the host's polygon objects, areas, an inside point, the largest
// of several polygons, and lowering a mesh memo.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Geometry/Arcs.hpp"
#include "Geometry/Sectors.hpp"
#include "foundation/RARUrud.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;
// Value stored for an ordinary node; kStatusSmooth is OR-ed into it as one more bit, so a smooth
// node reads 79.
constexpr short kStatusNode = 15;
constexpr short kStatusSmooth = 64;  // added to 15: on a curve or a smooth continuation
// Stored on the last vertex of each contour in place of kStatusNode. As -1 it has all bits set,
// the smooth bit included, so SmoothingMark leaves a closing node alone even when the next contour
// starts right after it.
constexpr short kStatusClosing = -1;

// Number of whole T records in a handle, taken from its byte size. A null handle counts as 0,
// which lets callers loop over optional memo arrays without a separate test.
template <class T>
Int32 Entries(T** handle)
{
    return handle ? BMGetHandleSize(reinterpret_cast<GSHandle>(handle)) / static_cast<GSSize>(sizeof(T)) : 0;
}

// Takes the handle by reference because BMKillHandle only sees the local copy; clearing the
// caller's variable makes a second Kill on it harmless.
template <class T>
void Kill(T**& handle)
{
    if (handle == nullptr) return;
    GSHandle h = reinterpret_cast<GSHandle>(handle);
    BMKillHandle(&h);
    handle = nullptr;
}

// Resizes to count records. The handle is overwritten only on success, so after a failure the
// caller still holds the old value and can release it.
template <class T>
bool Grow(T**& handle, Int64 count)
{
    GSHandle h = BMReallocHandle(reinterpret_cast<GSHandle>(handle), static_cast<GSSize>(count * static_cast<Int64>(sizeof(T))));
    if (h == nullptr) return false;
    handle = reinterpret_cast<T**>(h);
    return true;
}

// The node list being written: the handles, their capacity and the number of nodes.
struct Nodes {
    double** x = nullptr;
    double** y = nullptr;
    short** status = nullptr;
    Int32** map = nullptr;
    bool withMap = false;
    Int64 mapEntries = 0;  // the map holds at least one entry per vertex
    Int32 capacity = 0;
    Int32 k = 0;
    bool failed = false;

    // Setting the capacity to 0 also switches off the code that looks back at earlier nodes, since
    // it requires k < capacity before calling At.
    void ReleaseAll()
    {
        Kill(x);
        Kill(y);
        Kill(status);
        Kill(map);
        capacity = 0;
    }
    Geometry::Coord At(Int32 i) const { return Geometry::Coord((*x)[i], (*y)[i]); }
};

// Stores one node; grows the handles by 20 entries when the index comes near the capacity. The vertex
// map grows with them. A failed allocation releases everything and stops the list.
void StorePolyPoint(double px, double py, short status, Nodes& n)
{
    if (n.failed) return;
    // Growing while one slot is still free keeps k below the capacity after every store, which
    // SmoothingMark and ApproximateArc test before reading back. With capacity 20, the store at k
    // = 18 fits and the one at k = 19 first grows to 40.
    if (n.k + 2 > n.capacity) {
        const Int32 cap = n.capacity + 20;
        // The map never gets fewer than mapEntries records; otherwise growing the node arrays of a
        // polygon with many vertices could shrink it below the vertex count.
        if (!Grow(n.x, cap) || !Grow(n.y, cap) || !Grow(n.status, cap) || (n.withMap && !Grow(n.map, std::max(static_cast<Int64>(cap) + 1, n.mapEntries)))) {
            n.ReleaseAll();
            n.failed = true;
            return;
        }
        n.capacity = cap;
    }
    (*n.x)[n.k] = px;
    (*n.y)[n.k] = py;
    (*n.status)[n.k] = status;
    ++n.k;
}

// Records k, the 0-based index of the node about to be stored, for a 1-based vertex. It must
// therefore run before the vertex itself is stored.
void MapVertex(Nodes& n, Int32 vertex)
{
    if (n.failed || !n.withMap) return;
    // entry vertex - 1; the map has capacity + 1 entries and vertex - 1 never exceeds the node count.
    if (vertex - 1 >= 0 && vertex - 1 <= Entries(n.map) - 1) (*n.map)[vertex - 1] = n.k;
}

// Corner i of the polygon circumscribing a circle of radius r that touches the x axis at the origin.
void COBendInter(Int32 i, double r, double step, double, double* x, double* y)
{
    // Corner i sits at the angle (i - 1/2) * step, at distance r / cos(step / 2) from the centre
    // (0, r), so side i touches the circle at i * step. With r = 1 and a step of 90 degrees,
    // corners 0 and 1 are (-1, 0) and (1, 0), with the touching point halfway between them.
    const double t = std::tan(step / 2.0);
    const double a = i * step;
    *x = r * (std::sin(a) - std::cos(a) * t);
    *y = r * (1.0 - std::cos(a) - std::sin(a) * t);
}

// Near-zero vectors come back unchanged instead of being divided by their length. Dot products
// with them stay close to 0, so coinciding points never pass for a straight continuation.
Geometry::Vector UnitOrSame(const Geometry::Vector& v) { return v.GetLength() > 1e-12 ? v / v.GetLength() : v; }

// Marks the last node as a smooth continuation when the outline goes on almost straight through it.
void SmoothingMark(Nodes& n, const Geometry::Coord& next, bool hasArcs)
{
    // Needs two stored nodes, because the last one is judged by the direction back to its
    // predecessor and on to next. It has to be called before next is stored.
    if (n.failed || !hasArcs || !(1 < n.k && n.k < n.capacity)) return;
    short& s = (*n.status)[n.k - 1];
    if (s & kStatusSmooth) return;
    const Geometry::Coord p = n.At(n.k - 1), q = n.At(n.k - 2);
    const Geometry::Vector u = UnitOrSame(next - p), w = UnitOrSame(q - p);
    // The unit vectors point away from the node, so a straight passage gives -1. The limit -0.98
    // allows a bend of about 11.5 degrees: a 10 degree bend gives -0.985 and is marked, a 15
    // degree bend gives -0.966 and is not.
    if ((q - p).GetLength() > 0.001 && Geometry::Dot(u, w) < -0.98) s = static_cast<short>(s | kStatusSmooth);
}

// Pieces of a full circle of radius r for a sagitta of 0.005.
Int32 CirclePieces(double r)
{
    // The arc cosine is the half angle at which a circumscribed corner would stand 0.005 outside
    // the circle. For r = 1 it is about 0.0998, giving 62 pieces; for r = 0.1 the result is 20 and
    // the lower bound lifts it to 36. The bounds keep the step between 10 and 0.25 degrees.
    const double raw = std::floor(2.0 * kPi / std::acos(r / (r + 0.005)));
    return static_cast<Int32>(std::clamp(raw, 36.0, 1440.0));
}

// Treats both signs alike: 2.5 becomes 3 and -2.5 becomes -3.
double RoundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// Writes the start vertex and the corners of a polygon circumscribed about the arc. vEnd is not
// stored here: GetPolyNodes adds it when it reaches the next vertex, so storing it here as well
// would double the node.
void ApproximateArc(Nodes& n, const Geometry::Coord& vBeg, const Geometry::Coord& vEnd, double angle)
{
    Geometry::Coord p1 = vBeg, p2 = vEnd;
    double alpha = angle;
    // The local frame always runs counter-clockwise from p1. For a non-positive angle the ends are
    // exchanged and the corners are walked backwards later, so the nodes still go from vBeg to
    // vEnd.
    if (alpha <= 0) {
        std::swap(p1, p2);
        alpha = -alpha;
    }
    Geometry::Coord c;
    const bool ok = Geometry::ArcGetOrigo(vBeg, vEnd, angle, &c);
    const double r = Geometry::Dist(c, p1);
    // Without a usable centre the arc degenerates to its start vertex, and the outline goes
    // straight on to the next one.
    if (!ok || r < 1e-5) {
        StorePolyPoint(vBeg.x, vBeg.y, kStatusNode, n);
        return;
    }
    const double theta = Geometry::ArcTan(c.y - p1.y, c.x - p1.x);
    // COBendInter has the start at the origin and the centre straight above it, so the frame is
    // turned until +y points from p1 to the centre. A centre to the left of p1 gives theta = 180
    // degrees and a turn of 90.
    const double turn = theta - kPi / 2.0;  // local frame (centre on the +y axis) to the plan
    const double ct = std::cos(turn), st = std::sin(turn);
    auto place = [&](double lx, double ly) { return Geometry::Coord(p1.x + lx * ct - ly * st, p1.y + lx * st + ly * ct); };
    const Int32 pieces = CirclePieces(r);
    const double step = 2.0 * kPi / pieces;
    const double t0 = angle > 0 ? 0.0 : alpha, t1 = angle > 0 ? alpha : 0.0;

    // the arc's first vertex: a tangent arrival makes it a smooth node
    short first = kStatusNode;
    if (0 < n.k && n.k < n.capacity) {
        const Geometry::Coord prev = n.At(n.k - 1);
        // On a tangent arrival the incoming direction is perpendicular to the radius, so the dot
        // product is near 0; 0.199 allows about 11.5 degrees off the tangent. A previous node
        // within 0.001 gives no dependable direction and is not used.
        if (Geometry::Dist(prev, vBeg) > 0.001 &&
            std::fabs(Geometry::Dot(UnitOrSame(c - vBeg), UnitOrSame(prev - vBeg))) < 0.199)
            first = static_cast<short>(kStatusNode | kStatusSmooth);
    }
    StorePolyPoint(vBeg.x, vBeg.y, first, n);

    // Turns the arc's ends into corner numbers. With 36 pieces and +90 degrees, 0 and 9 become 1
    // and 10, and the loop visits corners 1 to 9, at 5, 15 up to 85 degrees. With -90 degrees, 9
    // and 0 stay as they are and the same nine corners are visited from 9 down to 1. An arc
    // shorter than half a step yields equal numbers and no corner.
    Int32 i0 = static_cast<Int32>(RoundHalfAway(t0 / step));
    Int32 i1 = static_cast<Int32>(RoundHalfAway(t1 / step));
    if (i0 <= i1) {
        ++i0;
        ++i1;
    }
    const Int32 dir = i0 <= i1 ? 1 : -1;
    std::vector<Geometry::Coord> corners;
    for (Int32 i = i0; i != i1; i += dir) {
        double lx = 0, ly = 0;
        COBendInter(i, r, step, 0.0, &lx, &ly);
        corners.push_back(place(lx, ly));
    }
    // These are not normalised; each comparison below has the same radius on both sides, so the
    // factor does not matter.
    const Geometry::Vector toCentreBeg = c - vBeg, toCentreEnd = c - vEnd;
    for (size_t j = 0; j < corners.size(); ++j) {
        const Geometry::Coord& corner = corners[j];
        // Drops the first corner when it would leave the start vertex at a steeper angle to the
        // tangent than the second one does. At -86 degrees with 36 pieces, the first corner is at
        // 85 degrees, almost straight outward from the start, so the outline goes directly to the
        // corner at 75.
        if (j == 0 && corners.size() > 1) {
            const Geometry::Coord& next = corners[1];
            const bool nextOnVertex = Geometry::Dist(next, vBeg) <= 1e-12;
            const bool apart = Geometry::Dist(corner, vBeg) > 1e-12;
            const bool closer = std::fabs(Geometry::Dot(toCentreBeg, UnitOrSame(corner - vBeg))) <=
                                std::fabs(Geometry::Dot(toCentreBeg, UnitOrSame(next - vBeg)));
            if (!(nextOnVertex || (apart && closer))) continue;
        }
        // The same choice at the far end: the last corner is left out if it falls on vEnd, or if
        // going from the last stored node straight to vEnd keeps closer to the tangent there. At
        // +86 degrees the corner at 85 is dropped this way.
        if (j + 1 == corners.size() && !n.failed && n.k > 0) {
            const Geometry::Coord last = n.At(n.k - 1);
            if (Geometry::Dist(last, vEnd) > 1e-12) {
                const bool onVertex = Geometry::Dist(corner, vEnd) <= 1e-12;
                const bool further = std::fabs(Geometry::Dot(toCentreEnd, UnitOrSame(vEnd - last))) <
                                     std::fabs(Geometry::Dot(toCentreEnd, UnitOrSame(vEnd - corner)));
                if (onVertex || further) continue;
            }
        }
        StorePolyPoint(corner.x, corner.y, static_cast<short>(kStatusNode | kStatusSmooth), n);
    }
}

}  // namespace

// ---- node list ---------------------------------------------------------------------------------------------

bool RARUrud::GetPolyNodes(const Geometry::Polygon2DData* polygon, double*** x, double*** y, short*** status,
                           Int32* capacity, Int32*** vertexMap, Int32* lastContourEnd)
{
    // The two optional outputs are vertexMap and lastContourEnd. If a required one is null,
    // nothing is written at all.
    if (x == nullptr || y == nullptr || status == nullptr || capacity == nullptr) return false;
    Nodes n;
    n.withMap = vertexMap != nullptr;
    // On entry *capacity is the number of nodes to reserve, with negative values taken as 0; on a
    // successful return it is the number of nodes written.
    n.capacity = std::max(*capacity, 0);
    *x = nullptr;
    *y = nullptr;
    *status = nullptr;
    if (vertexMap) *vertexMap = nullptr;
    // Shared exit for failures past the argument check: the outputs were nulled above, so the
    // caller gets null handles and a capacity of 0, with nothing to free.
    auto fail = [&] {
        n.ReleaseAll();
        *capacity = 0;
        return false;
    };
    n.x = reinterpret_cast<double**>(BMAllocateHandle(n.capacity * 8));
    n.y = reinterpret_cast<double**>(BMAllocateHandle(n.capacity * 8));
    n.status = reinterpret_cast<short**>(BMAllocateHandle(n.capacity * 2));
    if (n.withMap) n.map = reinterpret_cast<Int32**>(BMAllocateHandle(n.capacity * 4 + 4));
    if (n.x == nullptr || n.y == nullptr || n.status == nullptr || (n.withMap && n.map == nullptr)) return fail();
    // Vertices and contour ends are read from index 1, hence one record more than the count is
    // required. The sums are made in 64 bits so that adding 1 cannot overflow.
    if (polygon == nullptr || polygon->nVertices < 1 || polygon->nContours < 1 ||
        static_cast<Int64>(polygon->vertices.GetSize()) < static_cast<Int64>(polygon->nVertices) + 1 ||
        static_cast<Int64>(polygon->contourEnds.GetSize()) < static_cast<Int64>(polygon->nContours) + 1)
        return fail();
    const GS::Array<API_Coord>& v = polygon->vertices;
    const GS::Array<Int32>& e = polygon->contourEnds;
    // The arc records also start at index 1. The smaller of the stated count and the records
    // present is used, so a count that is too high cannot lead past the array.
    const Int32 nArcs = std::min<Int32>(polygon->nArcs, static_cast<Int32>(polygon->arcs.GetSize()) - 1);
    const bool hasArcs = nArcs > 0;
    // Contour ends must rise strictly and stay within the vertices; each contour then has at least
    // its closing vertex, and the index ranges below stay valid.
    for (Int32 c = 1; c <= polygon->nContours; ++c)
        if (e[c] <= e[c - 1] || e[c] > polygon->nVertices) return fail();
    // the vertex map needs room for every vertex
    n.mapEntries = std::max<Int64>(static_cast<Int64>(n.capacity) + 1, polygon->nVertices);
    if (n.withMap && !Grow(n.map, n.mapEntries)) return fail();

    // Contour c owns the vertices e[c - 1] + 1 to e[c]. With ends 0, 5, 10 the inner loop takes
    // vertices 1 to 4, vertex 5 closes the first contour, and the second runs from 6 to 10.
    for (Int32 c = 1; c <= polygon->nContours && !n.failed; ++c) {
        for (Int32 vi = e[c - 1] + 1; vi <= e[c] - 1 && !n.failed; ++vi) {
            SmoothingMark(n, Geometry::Coord(v[vi]), hasArcs);
            MapVertex(n, vi);
            Int32 arc = -1;
            // The first record whose begIndex matches wins; later ones for the same vertex are
            // ignored.
            for (Int32 a = 1; a <= nArcs && arc < 0; ++a)
                if (polygon->arcs[a].begIndex == vi) arc = a;
            if (arc > 0 && vi + 1 <= polygon->nVertices)
                ApproximateArc(n, Geometry::Coord(v[vi]), Geometry::Coord(v[vi + 1]), polygon->arcs[arc].arcAngle);
            else
                StorePolyPoint(v[vi].x, v[vi].y, kStatusNode, n);
        }
        // The closing vertex is handled apart because it takes the closing status and no arc is
        // looked up for it.
        SmoothingMark(n, Geometry::Coord(v[e[c]]), hasArcs);
        MapVertex(n, e[c]);
        StorePolyPoint(v[e[c]].x, v[e[c]].y, kStatusClosing, n);
    }
    if (n.failed || n.k > n.capacity) return fail();
    *x = n.x;
    *y = n.y;
    *status = n.status;
    // Ownership of all handles passes to the caller here. They may hold more records than nodes,
    // so the count in *capacity is the limit to use, not the handle size.
    if (vertexMap) *vertexMap = n.map;
    *capacity = n.k;
    // This is a vertex number of the source polygon, not a node index; the map translates between
    // the two.
    if (lastContourEnd) *lastContourEnd = e[polygon->nContours];
    return true;
}

// ---- conversions ---------------------------------------------------------------------------------------------------

namespace {

GSErrCode PolygonOfMemo(const API_ElementMemo& memo, Geometry::CustomIrregularPolygon2D& polygon)
{
    // Coordinates and contour ends carry an extra record at index 0, so their counts are one less
    // than the handle's entries; arcs start at 0 and count in full. A closed square has 6
    // coordinate records for 5 points, and ends 0 and 5 for one contour.
    const Int32 coords = Entries(memo.coords);
    if (coords < 1) return APIERR_BADPARS;
    const Int32 ends = Entries(memo.pends);
    return polygon.Create(*memo.coords, coords - 1, memo.parcs ? *memo.parcs : nullptr, Entries(memo.parcs),
                          ends > 0 ? *memo.pends : nullptr, std::max(ends - 1, 0), Geometry::PolyFlags_ElementPolygon);
}

template <class T>
bool Replace(T**& handle, const T* source, Int32 count, Int32 first = 0)
{
    // The new handle is allocated before the old one is released, so a failed allocation leaves
    // the memo's array as it was. Records below first are not copied.
    GSHandle h = BMAllocateHandle(count * static_cast<GSSize>(sizeof(T)));
    if (h == nullptr) return false;
    Kill(handle);
    handle = reinterpret_cast<T**>(h);
    for (Int32 i = first; i < count; ++i) (*handle)[i] = source[i];
    return true;
}

GSErrCode WritePolygon(const Geometry::CustomIrregularPolygon2D& polygon, API_ElementMemo* memo, API_Polygon* counts)
{
    GS::Array<API_Coord> coords;
    GS::Array<Int32> ends;
    GS::Array<API_PolyArc> arcs;
    polygon.CopyPolygonData(coords, ends, arcs, Geometry::PolyFlags_ElementPolygon);
    // Counts are filled before the memo is touched, and with a null memo they are the only result.
    if (counts != nullptr) {
        counts->nCoords = static_cast<Int32>(coords.GetSize()) - 1;
        counts->nSubPolys = static_cast<Int32>(ends.GetSize()) - 1;
        counts->nArcs = static_cast<Int32>(arcs.GetSize());
    }
    if (memo == nullptr) return NoError;
    // Coordinates are copied from index 1, since record 0 is not a point; arcs and contour ends
    // are copied from 0.
    if (!Replace(memo->parcs, arcs.GetContent(), static_cast<Int32>(arcs.GetSize())) ||
        !Replace(memo->pends, ends.GetContent(), static_cast<Int32>(ends.GetSize())) ||
        !Replace(memo->coords, coords.GetContent(), static_cast<Int32>(coords.GetSize()), 1))
        return APIERR_MEMFULL;
    return NoError;
}

}  // namespace

// Goes through the irregular polygon, then adds the bounding box and the orientation when the
// status bits show that the conversion did not set them. The first error ends the chain and is
// returned.
GSErrCode RARUrud::ConvertMemoToPolygon2D(const API_ElementMemo& memo, Geometry::Polygon2DData& polygon)
{
    Geometry::CustomIrregularPolygon2D poly;
    if (GSErrCode err = PolygonOfMemo(memo, poly)) return err;
    if (GSErrCode err = Geometry::ConvertPolygon2DToPolygon2DData(polygon, poly)) return err;
    if ((polygon.status & Geometry::Polygon2DData_BoundBoxComputed) == 0)
        if (GSErrCode err = Geometry::GetPolygon2DDataBoundBox(polygon)) return err;
    if ((polygon.status & Geometry::Polygon2DData_Oriented) == 0) return Geometry::OrientPolygon2DData(polygon);
    return NoError;
}

// Unlike the other overload, it stops at the created polygon and does no extra bounding box or
// orientation step.
GSErrCode RARUrud::ConvertMemoToPolygon2D(const API_ElementMemo& memo, Geometry::CustomIrregularPolygon2D& polygon)
{
    return PolygonOfMemo(memo, polygon);
}

GSErrCode RARUrud::ConvertPolygon2DToMemoPolygon(const Geometry::CustomPolygon2D& polygon, API_ElementMemo& memo,
                                                 API_Polygon* counts)
{
    return WritePolygon(polygon, &memo, counts);
}

GSErrCode RARUrud::ConvertPolygon2DToMemoPolygon(const Geometry::CustomIrregularPolygon2D& polygon, API_ElementMemo* memo,
                                                 API_Polygon* counts)
{
    return WritePolygon(polygon, memo, counts);
}

// ---- measures ----------------------------------------------------------------------------------------------------------

void RARUrud::GetIrregularPolygonInsidePoint(const Geometry::CustomIrregularPolygon2D& polygon, double& x, double& y)
{
    // Tries up to three points: the centre of the bounding box, the middle of the first piece of a
    // horizontal cut through it, then the middle of the first piece of a vertical cut through
    // that. If the conversion fails, the box centre is returned, so the result can be outside the
    // polygon.
    const Geometry::Box2DData box = polygon.GetBoundBox();
    Geometry::Coord p((box.xMin + box.xMax) * 0.5, (box.yMin + box.yMax) * 0.5);
    Geometry::Polygon2DData data;
    if (Geometry::ConvertPolygon2DToPolygon2DData(data, polygon) == NoError &&
        Geometry::CutElemInternal(data, p, Geometry::BoundaryOutside) != Geometry::PositionInside) {
        // In a U shape the box centre lies in the gap. If the first piece of the cut runs from x =
        // 0 to x = 3, the candidate moves to x = 1.5 at the same height.
        GS::Array<Geometry::Sector> across = Geometry::CutElemInternal(data, p, Geometry::Vector(1.0, 0.0));
        if (!across.IsEmpty()) {
            p = Geometry::MidPoint(across[0].c1, across[0].c2);
            if (Geometry::CutElemInternal(data, p, Geometry::BoundaryOutside) != Geometry::PositionInside) {
                GS::Array<Geometry::Sector> down = Geometry::CutElemInternal(data, p, Geometry::Vector(0.0, 1.0));
                if (!down.IsEmpty()) p = Geometry::MidPoint(down[0].c1, down[0].c2);
            }
        }
    }
    x = p.x;
    y = p.y;
}

// Returns -1 for an empty list. The comparison is strict and starts from 0, so the first of equal
// areas wins, and index 0 is returned when no area is positive: areas 4, 9, 9 give 1.
Int32 RARUrud::GetLargestPolygonIndex(const Geometry::CustomMultiIrregularPolygon2D& polygons)
{
    if (polygons.IsEmpty()) return -1;
    Int32 best = 0;
    double bestArea = 0.0;
    for (UInt32 i = 0; i < polygons.GetSize(); ++i) {
        const double a = polygons[i].CalcSignedArea();
        if (a > bestArea) {
            bestArea = a;
            best = static_cast<Int32>(i);
        }
    }
    return best;
}

double RARUrud::GetPolygonArea(PolyCalc mode, Int32, API_Coord** coords, Int32 contourCount, Int32** contourEnds,
                               Int32 arcCount, API_PolyArc** arcs)
{
    if (coords == nullptr || contourEnds == nullptr || contourCount < 1) return 0.0;
    const Int32 nCoords = Entries(coords);
    const Int32 nEnds = Entries(contourEnds);
    // Arcs counted without their records: the contour has no arcs.
    const Int32 nArcs = arcs != nullptr ? std::min(arcCount, Entries(arcs)) : 0;
    // The contour ends begin with a leading record, so n records describe n - 1 contours; the
    // count is tested again below because this can bring it to 0.
    contourCount = std::min(contourCount, nEnds - 1);
    // Sums the signed trapezoids between each edge and the y axis, then drops the sign, so the
    // contour's direction does not matter. The unit square gives 0 + 1 + 0 + 0 = 1.
    auto contourArea = [&](Int32 c) {
        const Int32 from = (*contourEnds)[c - 1], to = (*contourEnds)[c];
        double sum = 0.0;
        // The contour's first point is from + 1, so its first edge ends at from + 2.
        for (Int32 j = from + 2; j <= to && j < nCoords; ++j) {
            const API_Coord& p = (*coords)[j - 1];
            const API_Coord& q = (*coords)[j];
            sum += (q.x + p.x) * (q.y - p.y) / 2.0;
            for (Int32 a = 0; a < nArcs; ++a) {
                const API_PolyArc& arc = (*arcs)[a];
                if (arc.begIndex + 1 != j) continue;
                Geometry::Coord centre;
                if (Geometry::ArcGetOrigo(p, q, arc.arcAngle, &centre)) {
                    const double r = Geometry::Dist(centre, Geometry::Coord(q));
                    // Adds the circular segment between chord and arc. The term changes sign with
                    // the angle, so it follows the sign of the trapezoid sum: a half circle of
                    // radius 1 adds 1.571 for a positive angle and takes away 1.571 for a negative
                    // one. If no centre is found, the edge counts as its chord.
                    sum += r * r * (arc.arcAngle - std::sin(arc.arcAngle)) / 2.0;
                }
                break;
            }
        }
        return std::fabs(sum);
    };
    if (contourCount < 1) return 0.0;
    switch (mode) {
        case PolyCalcOuter: return contourArea(1);
        // As each contour area is absolute, holes are subtracted whichever way they are drawn: an
        // outer area of 10 with holes of 2 and 1 gives 7 here and 3 for PolyCalcHoles.
        case PolyCalcNet: {
            double area = contourArea(1);
            for (Int32 c = 2; c <= contourCount; ++c) area -= contourArea(c);
            return area;
        }
        case PolyCalcHoles: {
            double area = 0.0;
            for (Int32 c = 2; c <= contourCount; ++c) area += contourArea(c);
            return area;
        }
        default: return 0.0;
    }
}

// A positive dz lowers the mesh. The outline heights start at index 1 and the level points at 0;
// an absent array counts as empty and is skipped.
void RARUrud::DecreaseCoordinates(API_ElementMemo* memo, double dz)
{
    if (memo == nullptr) return;
    const Int32 heights = Entries(memo->meshPolyZ);
    for (Int32 i = 1; i < heights; ++i) (*memo->meshPolyZ)[i] -= dz;
    const Int32 levels = Entries(memo->meshLevelCoords);
    for (Int32 i = 0; i < levels; ++i) (*memo->meshLevelCoords)[i].c.z -= dz;
}

// ---- drawing primitives -------------------------------------------------------------------------------------------------

Geometry::CustomMultiIrregularPolygon2D* RARUrud::actPolygons = nullptr;

// The callback takes no argument for its target list, so the list is passed through the static
// actPolygons. Two calls must not overlap on different threads; a nested one works because the
// previous pointer is put back.
GSErrCode RARUrud::GetElemPolgons(const API_Guid& guid, Geometry::CustomMultiIrregularPolygon2D& polygons)
{
    API_Elem_Head head{};
    head.guid = guid;
    // The list is reachable from the callback only for the time of the call: a primitive arriving
    // later must not write into a list its owner may already have let go.
    Geometry::CustomMultiIrregularPolygon2D* const previous = actPolygons;
    actPolygons = &polygons;
    const GSErrCode err = ACAPI_Element_ShapePrims(head, GetPolygonsShapePrims);
    actPolygons = previous;
    return err;
}

// Collects the polygon primitives, reading coordinates from par1, contour ends from par2 and arcs
// from par3. The begin primitive empties the list, so earlier content does not survive. A polygon
// that cannot be created is passed over and the walk goes on.
GSErrCode RARUrud::GetPolygonsShapePrims(const API_PrimElement* prim, const void* par1, const void* par2,
                                         const void* par3)
{
    if (actPolygons == nullptr || prim == nullptr) return NoError;
    if (prim->header.typeID == API_PrimCtrlBeginID) {
        actPolygons->Clear();
    } else if (prim->header.typeID == API_PrimPolyID && par1 != nullptr) {
        Geometry::CustomIrregularPolygon2D poly;
        if (poly.Create(static_cast<const API_Coord*>(par1), prim->poly.nCoords, static_cast<const API_PolyArc*>(par3),
                        par3 != nullptr ? prim->poly.nArcs : 0, static_cast<const Int32*>(par2),
                        par2 != nullptr ? prim->poly.nSubPolys : 0, Geometry::PolyFlags_ElementPolygon) == NoError)
            actPolygons->Push(poly);
    }
    return NoError;
}

// ---- section and elevation views ----------------------------------------------------------------------------------------

namespace {

// The first two main coordinates of the segment the window shows (an interior elevation shows the
// segment its window numbers; every other window the first); false when the memo does not hold them.
bool ShownSegment(const API_Element& element, const API_ElementMemo& memo, const API_WindowInfo* window,
                  API_Coord* q0, API_Coord* q1)
{
    // The main coordinates of all segments lie one after another, so the counts of the earlier
    // segments are added to find the start. With counts 2 and 3 and window index 2, start is 5,
    // and at least 7 coordinates must be present.
    Int64 start = 0;
    if (window != nullptr && window->typeID == APIWind_InteriorElevationID && memo.sectionSegments != nullptr) {
        const Int32 segments = std::min(element.cutPlane.nSegments, Entries(memo.sectionSegments));
        const Int32 shown = std::min(window->index, segments);
        for (Int32 i = 0; i < shown; ++i) start += std::max((*memo.sectionSegments)[i].nMainCoord, 0);
    }
    if (start + 2 > Entries(memo.sectionSegmentMainCoords)) return false;
    *q0 = (*memo.sectionSegmentMainCoords)[start];
    *q1 = (*memo.sectionSegmentMainCoords)[start + 1];
    return true;
}

// The sign of the cross product tells the side. For a line from (0, 0) to (10, 0) and a marker at
// (5, 3) it is 30, so the marker is on the left. A marker on the line, or a missing one, gives
// false.
bool MarkerLeftOf(const API_ElementMemo& memo, const API_Coord& q0, const API_Coord& q1)
{
    if (Entries(memo.sectionSegmentDistCoords) < 2) return false;
    const API_Coord& m = (*memo.sectionSegmentDistCoords)[1];
    return (q1.x - q0.x) * (m.y - q0.y) - (q1.y - q0.y) * (m.x - q0.x) > 0.0;
}

}  // namespace

// False means either that the marker is not on the left or that the data was not there; the caller
// cannot tell the two apart.
bool RARUrud::IsSectionLeftDir(const API_Element* element, const API_ElementMemo* memo, const API_WindowInfo* window)
{
    if (element == nullptr || memo == nullptr) return false;
    API_Coord q0, q1;
    if (!ShownSegment(*element, *memo, window, &q0, &q1)) return false;
    return MarkerLeftOf(*memo, q0, q1);
}

// Works only while a section, elevation or interior elevation is current. In other cases, and when
// a query fails, the outputs keep their values, so the caller should set them beforehand.
void RARUrud::TransformCoordinateToProjectedView(double x, double y, double z, double* horizontal, double* vertical)
{
    API_DatabaseInfo current;
    std::memset(static_cast<void*>(&current), 0, sizeof current);
    if (ACAPI_Database(APIDb_GetCurrentDatabaseID, &current) != NoError) return;
    if (current.typeID != APIWind_SectionID && current.typeID != APIWind_ElevationID &&
        current.typeID != APIWind_InteriorElevationID)
        return;
    if (IsNullGuid(current.databaseUnId)) return;
    API_WindowInfo window{};
    // Without window information an empty record is used, which makes ShownSegment take the first
    // segment.
    if (ACAPI_Database(APIDb_GetCurrentWindowID, &window) != NoError) window = API_WindowInfo{};

    API_DatabaseInfo plan;
    std::memset(static_cast<void*>(&plan), 0, sizeof plan);
    plan.typeID = APIWind_FloorPlanID;
    // The cut plane element is read with the floor plan as the current database. After this switch
    // there must be no early return, because the end of the function frees the memo and restores
    // the database.
    if (ACAPI_Database(APIDb_ChangeCurrentDatabaseID, &plan) != NoError) return;
    API_Element element;
    element.header.guid = current.databaseUnId;
    API_ElementMemo memo{};
    if (ACAPI_Element_Get(&element) == NoError && element.header.typeID == API_CutPlaneID &&
        ACAPI_Element_GetMemo(element.header.guid, &memo, APIMemoMask_SectionSegments) == NoError) {
        API_Coord q0, q1;
        if (ShownSegment(element, memo, &window, &q0, &q1)) {
            const bool left = MarkerLeftOf(memo, q0, q1);
            const Geometry::Sector line{Geometry::Coord(q0.x, q0.y), Geometry::Coord(q1.x, q1.y)};
            // Horizontal zero is the projection of the plan's origin onto the section line, and h
            // is the distance from there to the projected point.
            const Geometry::Coord p0 = Geometry::CoordProjSector(Geometry::Coord(0.0, 0.0), line);
            const Geometry::Coord p1 = Geometry::CoordProjSector(Geometry::Coord(x, y), line);
            double h = Geometry::Dist(p0, p1);
            const double along = Geometry::Dot(UnitOrSame(p1 - p0), UnitOrSame(line.c2 - line.c1));
            // Distance has no sign, so it is set from the direction along the line and the
            // marker's side. On the line from (0, 0) to (10, 0), the point (4, 7) gives 4 with the
            // marker on the left and -4 otherwise.
            if ((along < -1e-5 && left) || (along > 1e-5 && !left)) h = -h;
            if (horizontal != nullptr) *horizontal = h;
            if (vertical != nullptr) *vertical = z;
        }
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    ACAPI_Database(APIDb_ChangeCurrentDatabaseID, &current);
}

// ---- volume of the 3D model ---------------------------------------------------------------------------------------------

namespace {

using Point3 = Geometry::Vector3<double>;

bool Component(Int32 type, Int32 index, API_Component3D* out)
{
    *out = API_Component3D();
    out->header.typeID = type;
    out->header.index = index;
    return ACAPI_3D_GetComponent(out) == NoError;
}

bool Vertex(Int32 index, Point3* p)
{
    API_Component3D c;
    if (!Component(API_VertID, index, &c)) return false;
    *p = Point3(c.vert.x, c.vert.y, c.vert.z);
    return true;
}

// Six times the signed volume of the tetrahedron formed by the origin and the three points.
// Exchanging two of the points changes the sign.
double Det(const Point3& a, const Point3& b, const Point3& c) { return Geometry::Dot(a, Geometry::Cross(b, c)); }

// The polygon's vertices in walking order: the start of each of its edges.
std::vector<Point3> WalkVertices(const API_3DPgon& pgon)
{
    std::vector<Point3> out;
    for (Int32 e = pgon.fpedg; e <= pgon.lpedg; ++e) {
        API_Component3D pedg, edge;
        // A zero entry names no edge and is skipped. A negative one means the edge is walked
        // backwards, so its start is vert2: -7 takes vert2 of edge 7.
        if (!Component(API_PedgID, e, &pedg) || pedg.pedg.pedg == 0) continue;
        if (!Component(API_EdgeID, std::abs(pedg.pedg.pedg), &edge)) continue;
        Point3 p;
        if (Vertex(pedg.pedg.pedg > 0 ? edge.edge.vert1 : edge.edge.vert2, &p)) out.push_back(p);
    }
    return out;
}

}  // namespace

// Adds up signed tetrahedra between the origin and every triangle of the faces; for a closed body
// the parts outside cancel, wherever the origin lies. For a unit cube with a corner at the origin,
// the three faces through it add 0 and the other three 1/3 each. Returns 0 if the element has no
// 3D information.
double RARUrud::Get3DVolume(const API_Elem_Head& header)
{
    // 1/6 as the single-precision value it has always been summed with.
    constexpr double kSixth = 0.1666666716337204;
    API_ElemInfo3D info{};
    if (ACAPI_Element_Get3DInfo(header, &info) != NoError) return 0.0;
    double sum = 0.0;
    for (Int32 b = info.fbody; b <= info.lbody; ++b) {
        API_Component3D body;
        if (!Component(API_BodyID, b, &body)) continue;
        for (Int32 p = body.body.fpgon; p <= body.body.lpgon; ++p) {
            API_Component3D pgon;
            if (!Component(API_PgonID, p, &pgon) || (pgon.pgon.status & 1) != 0) continue;
            Point3 normal(0.0, 0.0, 0.0);
            API_Component3D vect;
            // The sign of ivect tells whether the stored vector is used as it is or reversed, so
            // the index itself is taken without its sign.
            if (pgon.pgon.ivect != 0 && Component(API_VectID, std::abs(pgon.pgon.ivect), &vect))
                normal = Point3(vect.vect.x, vect.vect.y, vect.vect.z) * (pgon.pgon.ivect < 0 ? -1.0 : 1.0);

            Int32** parts = nullptr;
            if (ACAPI_3D_DecomposePgon(p, &parts) != NoError || parts == nullptr) {
                // The polygon as it is, fanned from its first vertex.
                const std::vector<Point3> v = WalkVertices(pgon.pgon);
                for (size_t k = 2; k < v.size(); ++k) sum += Det(v[0], v[k - 1], v[k]) * kSixth;
                continue;
            }
            // Each convex part fanned; a triangle turned against the polygon's normal is taken the other way.
            const Int32 entries = Entries(parts);
            // The list holds the number of parts, then for each part its vertex count and vertex
            // indices. In 2, 3, 11, 12, 13, 4, 13, 14, 15, 16 the first part is read from index 1
            // and the second from index 5.
            Int32 at = 1;
            const Int32 count = entries > 0 ? (*parts)[0] : 0;
            for (Int32 part = 0; part < count && at < entries; ++part) {
                const Int32 n = (*parts)[at++];
                // A count reaching past the end of the list stops the reading of this polygon; the
                // triangles already added stay in the sum.
                if (n < 0 || n > entries - at) break;
                std::vector<Point3> v;
                for (Int32 k = 0; k < n; ++k) {
                    Point3 q;
                    if (Vertex((*parts)[at + k], &q)) v.push_back(q);
                }
                at += n;
                for (size_t k = 2; k < v.size(); ++k) {
                    Point3 a = v[0], b = v[k - 1], c = v[k];
                    Point3 tn = Geometry::Cross(b - a, c - a);
                    const double len = tn.GetLength();
                    // A triangle without area keeps a zero normal instead of being divided by 0;
                    // its determinant is 0, so it adds nothing either way.
                    if (len > 0.0) tn = tn * (1.0 / len);
                    // Both normals have unit length when set, so a triangle of a flat polygon
                    // either matches within the tolerance or points the opposite way. Exchanging b
                    // and c then flips the sign of its share.
                    if (std::fabs(tn.x - normal.x) > 1e-5 || std::fabs(tn.y - normal.y) > 1e-5 ||
                        std::fabs(tn.z - normal.z) > 1e-5)
                        std::swap(b, c);
                    sum += Det(a, b, c) * kSixth;
                }
            }
            // The decomposition handle belongs to this loop and is freed for each polygon.
            GSHandle h = reinterpret_cast<GSHandle>(parts);
            BMKillHandle(&h);
        }
    }
    // Faces that all point inward give a negative sum of the same size. The sign is removed only
    // after all bodies are added.
    return std::fabs(sum);
}
