// The geometry of volumetrics, with no element in it: the difference surface of two triangulated terrains
// over the plan region they share, and the cut and fill volumes and areas of a surface of height
// differences.
//
// The difference surface is the overlay of the two triangulations: both are linear on each of their
// triangles, so their difference is linear on every intersection of a triangle of the one with a triangle
// of the other. Each such cell (a convex polygon), cut to the region, is split along the line where the
// difference is 0 and the parts are triangulated from their first vertex. Every triangle of the result
// then lies on one side of 0, and a sum of prisms over it gives the volumes exactly.
//
// Heights differing from 0 by less than ZeroHeight count as 0 (they decide no side and no split).
#pragma once

#include <cstdint>
#include <vector>

#include "HostApi.hpp"
#include "Geometry/Polygons.hpp"
#include "Geometry/Vectors.hpp"
#include "surface/SurfaceGeometry.hpp"

namespace VolumetricsGeometry {

// A height difference closer to 0 than this counts as 0.
constexpr double ZeroHeight = 0.00001;

// A convex plan polygon, counter-clockwise, with a height at each vertex. A part of a triangle (at most 4
// vertices) cut by the three sides of another triangle and then by a line has at most 4 + 3 + 1 vertices;
// room for more is kept.
struct Convex {
    static constexpr int MaxVertices = 12;
    int n = 0;
    double x[MaxVertices] = {}, y[MaxVertices] = {}, z[MaxVertices] = {};
    void Add(double px, double py, double pz = 0.0)
    {
        if (n < MaxVertices) x[n] = px, y[n] = py, z[n++] = pz;
    }
    // Twice the signed plan area.
    double DoubleArea() const;
};

// A plan region (a polygon with holes and straight edges, as Boolean operations give them) that convex
// polygons are cut to. Away from its edges a grid of its cells decides at once; near them the edges that
// pass through a polygon decide: one edge that crosses it from side to side cuts off a half-plane, more
// go to the host's intersection.
class Region {
public:
    // An empty polygon gives an empty region, in which nothing lies.
    Region(const Geometry::CustomIrregularPolygon2D& polygon, std::size_t expectedQueries);
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;

    bool IsEmpty() const { return polygon_.IsEmpty(); }
    // Where a box lies: wholly inside the region (boundary included), wholly outside, or not known without a
    // closer look (near an edge).
    enum Lying { Outside, Inside, Across };
    Lying Lies(double x0, double y0, double x1, double y1) const;
    const Geometry::CustomIrregularPolygon2D& Polygon() const { return polygon_; }
    // Appends the parts of the convex polygon that lie in the region, each convex and counter-clockwise
    // (heights are not carried: the caller gives them). A polygon wholly inside comes back as it is.
    void Cut(const Convex& convex, std::vector<Convex>& parts) const;
    // Whether the plan of the triangle reaches into the region: some of its area (more than a rounding
    // sliver) lies inside, or, for a triangle without plan area, its centre lies inside (not on an edge).
    // A sliver along the region's boundary, outside it, does not.
    bool Meets(const Geometry::Triangle3D& triangle) const;
    // Where the point lies, decided exactly on the region's edges: 1 inside, 0 on an edge, -1 outside.
    int Side(double x, double y) const;

private:
    struct Edge {
        double ax, ay, bx, by;  // the region lies to the left of a -> b
    };
    Lying LiesInCells(double x0, double y0, double x1, double y1) const;
    int Cell(double v, double origin, int count) const;
    // The edges whose box meets the box, each once.
    void EdgesNear(double x0, double y0, double x1, double y1, std::vector<int>& found) const;
    // Whether the edge passes through the inside of the convex polygon (more than a touch).
    static bool Crosses(const Edge& e, const Convex& c);
    // Whether the point lies inside the convex polygon (more than a touch away from its sides).
    static bool HoldsPoint(double x, double y, const Convex& c);
    void CutByHost(const Convex& convex, std::vector<Convex>& parts) const;

    Geometry::CustomIrregularPolygon2D polygon_;  // oriented: the outer contour counter-clockwise
    bool arcs_ = false;                           // edges that are arcs: the host's tests decide
    SurfaceGeometry::PolygonCells cells_;         // reads polygon_
    std::vector<Edge> edges_;
    // A grid of the edges over the region's box: the edges of cell k are entries start_[k] .. start_[k+1].
    double x0_ = 0.0, y0_ = 0.0, cell_ = 1.0, xMax_ = 0.0;
    int nx_ = 0, ny_ = 0;
    std::vector<int> start_, entries_;
    mutable std::vector<std::uint32_t> seen_;
    mutable std::uint32_t stamp_ = 0;
    // The last box found inside (empty at first).
    mutable Geometry::Box2DData held_{0.0, 0.0, -1.0, -1.0};
};

// The difference surface, second minus first: the cells of the overlay of the two triangle lists that lie
// in the region, split where the difference is 0 and triangulated, counter-clockwise. The heights of the
// lists are taken as they are (both absolute, so that they compare). Triangles without plan area, or with a
// coordinate that is not a number, take no part.
std::vector<Geometry::Triangle3D> Difference(const std::vector<Geometry::Triangle3D>& first,
                                             const std::vector<Geometry::Triangle3D>& second, const Region& region);

// Volumes and areas of a surface of height differences: fill where the difference is above 0, cut where it
// is below.
struct CutFill {
    double fill = 0.0;
    double cut = 0.0;
    double planArea = 0.0;
    double surfaceArea = 0.0;
};

// Adds one triangle: its plan and surface areas; its prism volume to fill when no height is below 0, to
// cut when none is above (a triangle all at 0 adds none); a triangle with heights on both sides is split
// exactly along the line of 0, the part above to fill and the part below to cut.
void Add(CutFill& sums, const Geometry::Triangle3D& triangle);

// The sums over the parts of the triangles that lie in the region; over the whole triangles without one.
// With a boundary, a triangle near the region's edges counts only when it reaches into the boundary too
// (Region::Meets): the region may come of a Boolean operation whose tolerance straightened the boundary
// where a sliver lies against it.
CutFill Sum(const std::vector<Geometry::Triangle3D>& triangles, const Region* region, const Region* boundary = nullptr);
CutFill Sum(const SurfaceGeometry::TriangleRows& triangles, const Region* region, const Region* boundary = nullptr);

}  // namespace VolumetricsGeometry
