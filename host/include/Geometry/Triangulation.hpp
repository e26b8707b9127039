// Constrained Delaunay triangulation of survey points with break lines, limited to a boundary.
//
// Input
//   boundary (hull): vertices x, y, z with a flag each and their count. The vertices form one closed
//     polygon; a last vertex that repeats the first (the host's flag -1 marks it) is the closing repeat.
//     The flags only mark boundary vertices; their values do not change the result. With a hull count of 0
//     the region is the convex hull of all points.
//   points: x, y, z and their count.
//   groups: group ends (each one past the last point of its group, non-decreasing, at most the point count)
//     and their count. A group of two or more points is a break line: each pair of consecutive points is a
//     constrained edge. Groups of one point and empty groups add no constraint; points after the last group
//     end are free points.
//
// Behaviour
//   - Points closer than Eps (0.00001 m) in plan are one vertex (the first of them in the order points,
//     then hull vertices, names it); GetMergedPoints() lists the others. Points with a non-finite
//     coordinate are left out.
//   - The boundary edges are inserted first, then the break lines in group order. A constraint passing
//     exactly through another vertex is split there. No vertex is ever added, so earlier constraints win:
//     when a constraint segment crosses an already inserted one, its stretches from either end up to the
//     nearest crossing stay constrained when vertices on the segment bound them; the rest is dropped and the
//     segment is reported in GetLog() and GetDroppedConstraints(). A boundary edge that crosses an earlier
//     boundary edge is dropped and reported the same way. Zero-length segments are ignored.
//   - Only triangles inside the boundary polygon (even-odd rule over its edges) are returned; points outside
//     it are not used.
//   - Fewer than 3 distinct points, or all of them on one line: no triangle (not an error).
//   - Every triangle has positive area and runs counter-clockwise; it starts at its vertex with the lowest
//     vertex number (points are numbered 0..pointCount-1, hull vertices after them). Triangles are ordered
//     by their three vertex numbers, sorted ascending, compared lexicographically.
//   - Exact predicates throughout, so grids (collinear and cocircular points) are safe; the same input
//     gives the same output.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "GS/Array.hpp"
#include "Geometry/Vectors.hpp"

namespace Geometry {

// Source of a triangle vertex: the point arrays, or the boundary (hull) arrays.
enum TDSource : Int32 {
    TDSourceHull = 0,
    TDSourcePoints = 1
};

struct TDVertexRef {
    Int32 source = TDSourcePoints;  // TDSourcePoints or TDSourceHull
    Int32 index = 0;                // 0-based index into that source's arrays
    bool operator==(const TDVertexRef& o) const { return source == o.source && index == o.index; }
};

// A boundary edge or break-line segment dropped (wholly or in part) because it crosses an earlier one: the
// boundary edge from hull vertex `from` to the next hull vertex (the last one to the first), or the
// break-line segment from point `from` to point `from + 1`.
struct TDDroppedEdge {
    bool boundary = false;
    Int32 from = 0;
};

// An input point that is no vertex of its own: equal to, or closer than Eps to, the point that names the
// vertex it became.
struct TDMergedPoint {
    TDVertexRef merged;
    TDVertexRef kept;
};

struct TDTri {
    TDVertexRef vertices[3];
    TDVertexRef& operator[](int i) { return vertices[i]; }
    const TDVertexRef& operator[](int i) const { return vertices[i]; }
};

class DelaunayTriangulation {
public:
    DelaunayTriangulation(const double* hullX, const double* hullY, const double* hullZ, const Int16* hullFlags,
                          Int32 hullCount, const double* pointX, const double* pointY, const double* pointZ,
                          Int32 pointCount, const Int32* groupEnds, Int32 groupCount);
    ~DelaunayTriangulation();
    DelaunayTriangulation(const DelaunayTriangulation&) = delete;
    DelaunayTriangulation& operator=(const DelaunayTriangulation&) = delete;

    // Runs the triangulation and replaces result by its triangles. Returns NoError (also when no triangle
    // results), ErrParam for inconsistent arguments (negative counts, missing arrays for a non-zero count,
    // group ends decreasing or beyond the point count; result is then emptied), ErrMemoryFull when memory ran
    // out.
    GSErrCode TDTriangulate(GS::Array<TDTri>& result);

    // Messages of the last run: dropped constraint segments, merged points, ignored points.
    const std::vector<std::string>& GetLog() const { return log_; }
    // Number of boundary edges and break-line segments dropped (wholly or in part) in the last run because
    // they crossed an earlier one.
    Int32 GetDroppedConstraintCount() const { return static_cast<Int32>(dropped_.size()); }
    // Those edges: the boundary edges first, in boundary order, then the break-line segments in group order.
    const std::vector<TDDroppedEdge>& GetDroppedConstraints() const { return dropped_; }
    // The input points of the last run that are no vertex of their own, in the order points, then hull
    // vertices.
    const std::vector<TDMergedPoint>& GetMergedPoints() const { return merged_; }

    // The vertex that a reference names.
    Coord3D GetVertex(const TDVertexRef& ref) const;

private:
    // The one copy of the input: the points, then the boundary vertices.
    std::vector<Coord3D> vertices_;
    Int32 pointCount_ = 0;
    // Break-line segments: group number and first point (the segment runs to the next point).
    std::vector<std::array<Int32, 2>> segments_;
    bool badArgs_ = false;
    std::vector<std::string> log_;
    std::vector<TDDroppedEdge> dropped_;
    std::vector<TDMergedPoint> merged_;
};

}  // namespace Geometry
