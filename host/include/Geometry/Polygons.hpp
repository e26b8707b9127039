// Plan polygons with holes and circular-arc edges, their Boolean operations and position tests, the
// host-array form Polygon2DData, and the triangulation of a single contour.
//
// A polygon has contours; the first is the outer contour, every further one a hole. Each contour keeps
// its vertices in the order given (orientation is kept as created; CustomPolygon2D and the Boolean
// results are oriented: outer counter-clockwise, holes clockwise). Edge i of a contour runs from vertex i
// to vertex i + 1 (the last to the first) and is an arc when its arc angle is not 0.
//
// Tolerances: "on the boundary" means within Eps (0.00001 m) of a contour. Boolean operations work on
// the polygons with arcs replaced by chords that lie at most 0.000001 m from the arcs (at most 4096 chords
// per arc) and enclose exactly the arcs' areas. Input points closer than Eps are one (the first of them in
// the input names it). The operations compute in floating point, input vertices coming back exactly; should
// that fail, they compute once more with snap rounding on a grid of 1e-8 m (input vertices still come back
// exactly). Coordinates beyond +-4e10 m are refused. Pieces thinner than 0.000001 m on average
// (2 * area / perimeter) are dropped as slivers.
//
// The region a polygon covers in a Boolean operation is its outer contour's area minus its holes: a contour
// that crosses or touches itself counts with all its loops, and holes are taken away wherever they lie.
//
// Boolean results are lists of pieces, the connected parts of the result's inside: each an outer contour with
// the holes inside it (an island inside a hole is a piece of its own; parts that meet only at points are
// separate pieces). A hole may touch the outer contour or another hole at single points where the inside
// stays in one piece; no contour touches itself, and none runs straight on through a vertex (unless another
// contour touches it there). Pieces pass CheckValidity, except where a part of one is narrower than Eps (its
// sides then count as touching). Pieces come in decreasing area (outer area minus holes); equal areas (within
// 1e-12 relative) are ordered by their lowest-left vertex (smallest x, then smallest y). Within a piece, the
// outer contour runs counter-clockwise and holes clockwise, each starting at its lowest-left vertex; holes are
// ordered by their lowest-left vertex (holes touching there by their next one). Pieces of zero area (a
// touching edge or point) are not returned. Results have no arcs.
// The union of a list whose polygons only share whole edges (the triangles of a surface, the faces of an
// arrangement) is found by cancelling the shared edges, and checked to be exact; other lists go through the
// general union.
// A failed operation (a coordinate out of range, a failure of the geometry library, memory running out)
// returns an empty list whose GetError() names the error, and writes a line to the host's log; an empty list
// with GetError() == NoError means the result has no area.
#pragma once
#include <vector>

#include "GS/Array.hpp"
#include "Geometry/Arcs.hpp"

namespace Geometry {

// Bits of the creation and copy flags of polygons and polylines (host arrays).
enum PolyFlags : UInt32 {
    PolyFlag_FirstEntryEmpty = 0x01,   // coordinate entry 0 holds no vertex: vertices are entries 1..n
    PolyFlag_ContourEnds = 0x04,       // contour ends: entry 0 = 0, entry k = index of contour k's last vertex
    PolyFlag_Arcs = 0x08,              // arc records are given / wanted
    PolyFlag_ArcIndicesFrom1 = 0x10,   // arc records name vertices by number 1..n (else by position 0..n-1)
    PolyFlag_ClosedByRepeat = 0x20     // a closed contour repeats its first vertex at its end
};
// The host element forms: polygons of fills and meshes (61), polylines (57).
constexpr UInt32 PolyFlags_ElementPolygon = 61;
constexpr UInt32 PolyFlags_ElementPolyline = 57;

// How the boundary counts in position tests, cuts and Boolean operations.
enum BoundaryMode : Int32 {
    BoundaryOutside = 0,   // on the boundary counts as outside
    BoundaryInside = 1,    // on the boundary counts as inside
    BoundaryReported = 2   // on the boundary is answered as PositionOnBoundary
};
// Answers of GetPosition.
enum RelativePosition : Int32 {
    PositionOutside = 0,   // point outside / polygons apart
    PositionInside = 1,    // point inside / polygons overlap (mode 1: also on the boundary / touching)
    PositionOnBoundary = 2 // mode 2 only: the point lies on the boundary / the polygons only touch
};

class CustomMultiIrregularPolygon2D;

class CustomIrregularPolygon2D {
public:
    struct Vertex {
        Coord c;
        double arcAngle = 0.0;  // of the edge from this vertex to the next; 0 = straight
    };

    CustomIrregularPolygon2D() = default;
    // One contour through the points (a closing repeat of the first point is allowed). Input that is not a
    // valid contour (fewer than 3 distinct points, non-finite coordinates) gives an empty polygon.
    explicit CustomIrregularPolygon2D(const GS::Array<Coord>& points);
    explicit CustomIrregularPolygon2D(const GS::Array<API_Coord>& points);
    CustomIrregularPolygon2D(const Coord* points, UIndex count);
    // The triangle through three points (no flags): empty when they are not three distinct points.
    CustomIrregularPolygon2D(const Coord& a, const Coord& b, const Coord& c);

    // Replaces the content from host arrays. nVertices counts the real vertices (closing repeats included,
    // entry 0 not included); they are numbered 1..nVertices. With PolyFlag_FirstEntryEmpty they are
    // coords[1..nVertices] (so numbers are coordinate indices), else coords[0..nVertices-1]. Contour ends
    // (PolyFlag_ContourEnds) are contourEnds[0..nContours]: entry 0 = 0, entry k = the number of contour k's
    // last vertex, the last one = nVertices; without them all vertices form one contour. Arc records
    // (PolyFlag_Arcs) name the begin and end vertex of an edge (end = begin + 1, both in one contour) by number
    // (PolyFlag_ArcIndicesFrom1) or by 0-based position; a record with |angle| < Eps is straight, the first
    // record of an edge counts.
    // With PolyFlag_ClosedByRepeat each contour's last vertex must repeat its first (within Eps); without
    // it a repeat is allowed and dropped. Each contour needs 3 distinct vertices; consecutive duplicates
    // (within Eps) are merged.
    // Returns NoError, or ErrParam with the polygon unchanged (and *reason set when given).
    GSErrCode Create(const API_Coord* coords, Int32 nVertices, const API_PolyArc* arcs, Int32 nArcs,
                     const Int32* contourEnds, Int32 nContours, UInt32 flags, const char** reason = nullptr);
    // Replaces the content by contours of vertices (as stored; same checks as Create).
    GSErrCode SetContours(const std::vector<std::vector<Vertex>>& contours, const char** reason = nullptr);

    void Clear() { contours_.clear(); }
    bool IsEmpty() const { return contours_.empty(); }
    UIndex GetContourCount() const { return static_cast<UIndex>(contours_.size()); }
    // Vertices of one contour, without a closing repeat.
    UIndex GetVertexCount(UIndex contour) const { return static_cast<UIndex>(contours_[contour].size()); }
    // All vertices of all contours, without closing repeats.
    UIndex GetVertexCount() const;
    const Vertex& GetVertex(UIndex contour, UIndex index) const { return contours_[contour][index]; }
    const std::vector<std::vector<Vertex>>& GetContours() const { return contours_; }
    // The vertices of one contour, with the first repeated at the end when closed is true.
    GS::Array<Coord> GetContourCoords(UIndex contour, bool closed = true) const;
    bool HasArcs() const;

    Box2DData GetBoundBox() const;  // arcs included; all 0 when empty
    // Sum of the signed areas of all contours as stored (counter-clockwise positive), arcs included.
    double CalcSignedArea() const;
    // Outer contour's area minus the holes' areas (orientation ignored).
    double CalcArea() const;
    double CalcPerimeter() const;

    // Drops every contour but the first.
    void RemoveHoles();
    // Orients the contours: outer counter-clockwise, holes clockwise.
    void Orient();

    // Position of a point (tolerance Eps for the boundary).
    RelativePosition GetPosition(const Coord& p, Int32 boundaryMode = BoundaryInside) const;
    // Position of another polygon: PositionInside when the two overlap (mode 1: or touch), PositionOnBoundary
    // when they only touch (mode 2), else PositionOutside.
    RelativePosition GetPosition(const CustomIrregularPolygon2D& other, Int32 boundaryMode = BoundaryInside) const;

    // Boolean operations (see the file comment for the order of pieces). The boundary mode is accepted for
    // every value; results are always the closed regions, without pieces of zero area.
    CustomMultiIrregularPolygon2D Intersect(const CustomIrregularPolygon2D& other, Int32 boundaryMode = BoundaryInside) const;
    CustomMultiIrregularPolygon2D Substract(const CustomIrregularPolygon2D& other, Int32 boundaryMode = BoundaryInside) const;
    CustomMultiIrregularPolygon2D Unify(const CustomIrregularPolygon2D& other, Int32 boundaryMode = BoundaryInside) const;
    // The region the polygon covers (see the file comment) as valid pieces: self-crossings resolved, every loop
    // of a contour counted, holes taken away wherever they lie.
    CustomMultiIrregularPolygon2D Regularize() const;

    // The pieces of the segment that lie inside the polygon (boundary inside in mode 1 and 2, outside in
    // mode 0), ordered along the segment from its start; pieces shorter than Eps are dropped.
    GS::Array<Sector> CutElem(const Sector& s, Int32 boundaryMode = BoundaryInside) const;
    // The stretches of the infinite line through p with direction dir that lie inside the polygon
    // (boundary inside), ordered along dir. Empty for a zero direction.
    GS::Array<Sector> CutLine(const Coord& p, const Vector& dir) const;

    // Host arrays of the polygon (flags as for Create; PolyFlags_ElementPolygon gives: coordinates with an
    // entry 0 of (0, 0), each contour closed by repeating its first vertex, contour ends with entry 0 = 0,
    // arc records with 1-based indices). Arrays not asked for by the flags are left empty.
    void CopyPolygonData(GS::Array<API_Coord>& coords, GS::Array<Int32>& contourEnds, GS::Array<API_PolyArc>& arcs,
                         UInt32 flags = PolyFlags_ElementPolygon) const;

    // Checks the rules of a valid element polygon: every contour simple (it neither crosses nor touches itself,
    // within Eps), contours apart from each other except for single touching points at a vertex of one of them,
    // every hole inside the outer contour and outside the other holes, the inside in one piece (contours that
    // touch each other around a part of the inside cut it off). Arcs are checked as their chords.
    GSErrCode CheckValidity(const char** reason = nullptr) const;

    bool operator==(const CustomIrregularPolygon2D& o) const;

private:
    std::vector<std::vector<Vertex>> contours_;
};

// An oriented polygon: outer contour counter-clockwise, holes clockwise.
class CustomPolygon2D : public CustomIrregularPolygon2D {
public:
    CustomPolygon2D() = default;
    explicit CustomPolygon2D(const CustomIrregularPolygon2D& poly) : CustomIrregularPolygon2D(poly) { Orient(); }
};

// A list of polygons (the result of Boolean operations, the faces of a builder, ...).
class CustomMultiIrregularPolygon2D : public GS::Array<CustomIrregularPolygon2D> {
public:
    using GS::Array<CustomIrregularPolygon2D>::Array;
    // Union of all polygons of the list, pieces ordered as Boolean results.
    CustomMultiIrregularPolygon2D Unify(Int32 boundaryMode = BoundaryInside) const;
    // Sum of the pieces' areas (CalcArea).
    double CalcArea() const;

    // NoError, or the error of the Boolean operation that made the list (the list is then empty).
    GSErrCode GetError() const { return error_; }
    void SetError(GSErrCode error) { error_ = error; }

private:
    GSErrCode error_ = NoError;
};

CustomMultiIrregularPolygon2D Unify(const CustomMultiIrregularPolygon2D& polygons, Int32 boundaryMode = BoundaryInside);

// ---- Polygon2DData: the polygon as host arrays --------------------------------------------------------

enum Polygon2DDataStatus : UInt32 {
    Polygon2DData_BoundBoxComputed = 0x01,
    Polygon2DData_Oriented = 0x02
};

struct Polygon2DData {
    UInt32 status = 0;            // Polygon2DDataStatus bits
    Box2DData boundBox;           // valid with Polygon2DData_BoundBoxComputed
    Int32 nVertices = 0;          // vertices 1..nVertices (closing repeats included)
    Int32 nArcs = 0;              // arcs 1..nArcs
    Int32 nContours = 0;          // contour ends 1..nContours
    GS::Array<API_Coord> vertices;   // entry 0 unused
    GS::Array<API_PolyArc> arcs;     // entry 0 unused; begin/end name vertices 1..nVertices
    GS::Array<Int32> contourEnds;    // entry 0 = 0; entry k = index of contour k's last vertex
};

// Polygon data of a polygon (each contour closed by repeating its first vertex). Status 0.
GSErrCode ConvertPolygon2DToPolygon2DData(Polygon2DData& data, const CustomIrregularPolygon2D& poly);
// The polygon of polygon data; ErrParam (polygon unchanged) for inconsistent data.
GSErrCode ConvertPolygon2DDataToPolygon2D(CustomIrregularPolygon2D& poly, const Polygon2DData& data);
// Computes the bounding box (arcs included) and sets Polygon2DData_BoundBoxComputed; ErrParam for
// inconsistent data or a polygon without vertices.
GSErrCode GetPolygon2DDataBoundBox(Polygon2DData& data);
// Orients the contours (first counter-clockwise, others clockwise; arc angles follow) and sets
// Polygon2DData_Oriented; ErrParam for inconsistent data.
GSErrCode OrientPolygon2DData(Polygon2DData& data);
// Splits the polygon into valid simple pieces (ordered as Boolean results) appended to result, each with
// its bounding box computed and oriented. ErrParam for inconsistent data; the error of the Boolean operation
// when it failed (nothing appended).
//   keepArcs: when the polygon is already valid, it is returned as it is, arcs kept; otherwise (or when
//             keepArcs is false) the pieces are rebuilt from the chord approximation.
//   holeHandling: 0 or 2 = holes stay with the pieces that contain them, 1 = holes are dropped.
GSErrCode RegularizePolygon2DData(const Polygon2DData& data, bool keepArcs, Int32 holeHandling,
                                  GS::Array<Polygon2DData>& result);
// Sum of the signed areas of the contours (counter-clockwise positive), arcs included.
double CalcSignedArea(const Polygon2DData& data);
double CalcSignedArea(const CustomIrregularPolygon2D& poly);
// Empties the data.
void FreePolygon2DData(Polygon2DData& data);

// Boundary test of a point against polygon data (the "intersection detector"): the position of p.
RelativePosition CutElemInternal(const Polygon2DData& data, const Coord& p, Int32 boundaryMode = BoundaryInside);
// The stretches of the infinite line through p with direction dir inside the polygon (boundary inside),
// ordered along dir.
GS::Array<Sector> CutElemInternal(const Polygon2DData& data, const Coord& p, const Vector& dir);

// Triangulation of one simple contour given as n points with the closing one repeated (n >= 4): triangles
// covering the contour exactly, counter-clockwise, using the contour's vertices only, in a fixed order.
// A contour without a closing repeat is accepted too. Degenerate contours (zero area) give no triangle.
// ErrParam for fewer than 3 distinct points or non-finite coordinates.
GSErrCode CXPoly2Triangles(const Coord* points, Int32 n, GS::Array<Triangle2D>& triangles);
GSErrCode CXPoly2Triangles(const GS::Array<Coord>& points, GS::Array<Triangle2D>& triangles);

}  // namespace Geometry
