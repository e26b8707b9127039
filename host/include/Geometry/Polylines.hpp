// Plan polylines with straight and circular-arc edges.
//
// Vertices and edges are numbered from 1, as in the host's polyline memos: edge k runs from vertex k to
// vertex k + 1 and is an arc when its arc angle is not 0.
#pragma once
#include <vector>

#include "GS/Array.hpp"
#include "Geometry/Polygons.hpp"

namespace Geometry {

class CustomPolyline2D {
public:
    CustomPolyline2D() = default;
    // From points (straight edges).
    explicit CustomPolyline2D(const GS::Array<Coord>& points);

    // Replaces the content from host arrays. nVertices counts the vertices (entry 0 not included). With
    // PolyFlag_FirstEntryEmpty they are coords[1..nVertices], else coords[0..nVertices-1]. Arc records
    // (PolyFlag_Arcs) name the begin and end vertex of an edge (end = begin + 1) by coordinate index
    // (PolyFlag_ArcIndicesFrom1) or by 0-based position; the first record of an edge counts, records with
    // |angle| < Eps are straight. PolyFlag_ClosedByRepeat and PolyFlag_ContourEnds change nothing here.
    // Vertices are kept as given (also duplicates). ErrParam (polyline unchanged) for a non-finite
    // coordinate, a negative count, an arc record naming a vertex outside the polyline or an edge other
    // than (k, k + 1), or an angle of 2*pi or more.
    GSErrCode Create(const API_Coord* coords, Int32 nVertices, const API_PolyArc* arcs, Int32 nArcs, UInt32 flags,
                     const char** reason = nullptr);

    bool IsEmpty() const { return vertices_.empty(); }
    UIndex GetVertexCount() const { return static_cast<UIndex>(vertices_.size()); }
    UIndex GetEdgeCount() const { return vertices_.size() > 1 ? static_cast<UIndex>(vertices_.size() - 1) : 0; }
    // Vertex 1..GetVertexCount().
    const Coord& GetVertex(UIndex index) const { return vertices_[index - 1]; }
    // Arc angle of edge 1..GetEdgeCount() (0 for a straight edge).
    double GetArcAngle(UIndex edge) const { return arcAngles_[edge - 1]; }
    // Arc of an arc edge (degenerate for a straight one).
    GenArc GetEdgeArc(UIndex edge) const;
    double GetEdgeLength(UIndex edge) const;
    double GetLength() const;

    // Whether p lies on an edge: a straight edge when p is at most eps from it (ends included), an arc edge
    // when p is at most eps from its circle within its sweep (ends included). The numbers of all edges
    // concerned are appended to *edges in ascending order (at a vertex, both adjacent edges).
    bool IsCoordOnEdge(const Coord& p, GS::Array<UIndex>* edges = nullptr, double eps = Eps) const;

    // The polyline with a vertex at p splitting edge `edge`. An arc edge splits into two arcs whose angles sum
    // to the original: the first sweeps from the edge's begin to the direction of p around its centre. When p
    // coincides (within Eps) with a vertex, or edge is not an edge, nothing is inserted: the copy is returned
    // unchanged and *inserted is false.
    CustomPolyline2D InsertVertexOnPolyline(const Coord& p, UIndex edge, bool* inserted = nullptr) const;

    // Host arrays (flags as for Create; PolyFlags_ElementPolyline / PolyFlags_ElementPolygon give: coordinates
    // with an entry 0 of (0, 0), arc records with 1-based indices, contour ends {0, n}). Arrays not asked for by
    // the flags are left empty.
    void CopyPolylineData(GS::Array<API_Coord>& coords, GS::Array<API_PolyArc>& arcs, GS::Array<Int32>& contourEnds,
                          UInt32 flags = PolyFlags_ElementPolygon) const;

private:
    std::vector<Coord> vertices_;
    std::vector<double> arcAngles_;  // one per edge
};

}  // namespace Geometry
