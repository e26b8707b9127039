// Plan geometry of the terrain surface: plan points with a level and their order, the convex hull of
// the triangulated points, the merge of points that coincide in plan, the test whether a triangle holds
// a plan point, and two indexes that keep the surface's searches near linear: points found again within
// the coincidence tolerance, and the triangles around a plan point.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "HostApi.hpp"
#include "Geometry/Vectors.hpp"
#include "foundation/TypVektor.hpp"

// A plan point with a level. Order: a precedes b when a.x < b.x - 0.00001, or when their x differ by
// less than 0.00001 and a.y < b.y - 0.00001.
struct CPPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    bool operator<(const CPPoint& b) const;
};

// (a - o) x (b - o) in plan.
double cross(const CPPoint& o, const CPPoint& a, const CPPoint& b);

// The convex hull by the monotone chain with a tolerance: a point is dropped only on a turn to the right
// by more than 0.00001, so collinear points and turns within the tolerance stay. The hull is closed by
// repeating its first point; points that coincide in plan count once; fewer than two distinct points give
// an empty hull.
std::vector<CPPoint> convex_hull(std::vector<CPPoint> points);

// The hull of the first n points of the list into `hull` (room for 2n points); the number of hull points.
int chainHull_2D(const GS::PagedArray<API_Coord3D, 8u>& points, int n, API_Coord3D* hull);

namespace SurfaceGeometry {

constexpr double Coincidence = 0.00001;
// Points closer than this in x and in y are one point of the triangulation.
constexpr double MergeWindow = 0.0001;

// A point to triangulate: its position (absolute) and the spot level it comes from (null for a vertex of
// a ridge line).
struct MemberPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    API_Guid guid{};
};

// Sorts the points by x and merges neighbours closer than MergeWindow in x and in y (open bounds), the
// lower one staying (the earlier listed one within 0.00001 of height). Equal x keep their list order; a
// point is compared with the last point kept only, so two close points with a third between them in x stay
// apart. O(n log n).
std::vector<MemberPoint> SortAndMerge(const std::vector<MemberPoint>& points);

// Whether the triangle holds the plan point: not for a triangle of (doubled) plan area below 1e-10; else
// when the point lies inside every edge line or less than 0.00001 beyond it, or when the host's position
// test puts it on or inside the triangle's polygon.
bool TriangleHolds(const Geometry::Triangle3D& triangle, double x, double y);

// Plan points (with a level, or not) found again within the coincidence tolerance: every point of the
// index closer than 0.00001 on each axis (open bounds) to a query. Points keep their number (the order in
// which they were added).
class PointIndex {
public:
    explicit PointIndex(bool withLevel, std::size_t expected = 0);
    // Adds a point; its number.
    int Add(double x, double y, double z = 0.0);
    // The lowest-numbered point equal to the query; -1 when none.
    int Find(double x, double y, double z = 0.0) const;
    // Every point equal to the query, in number order.
    std::vector<int> FindAll(double x, double y, double z = 0.0) const;
    int Size() const { return static_cast<int>(points_.size()); }

private:
    // Plan cells far wider than the tolerance: a query looks into its own cell, and into a neighbour only
    // when it lies within the tolerance of the border between them. The cells' first points are found
    // through an open-addressed table.
    static uint64_t KeyOf(int64_t i, int64_t j);
    bool Equal(int i, double x, double y, double z) const;
    template <class F>
    void Visit(double x, double y, double z, F f) const;
    // The slot of the cell: its own, or the empty one where it would go.
    std::size_t Slot(uint64_t key) const;
    void Grow();

    bool withLevel_;
    std::vector<API_Coord3D> points_;
    std::vector<int> next_;  // the next point of the same cell (-1: none), newest first
    std::vector<uint64_t> keys_;
    std::vector<int> heads_;  // -1: an empty slot
    std::size_t cells_ = 0;
};

// The distinct plan positions of the triangles' corners.
PointIndex PlanVertices(const TypVektor<Geometry::Triangle3D>& triangles);

// The triangles of a list around plan points: the first triangle in list order that holds a point
// (TriangleHolds), found among the few whose box lies near it.
class TriangleIndex {
public:
    explicit TriangleIndex(const TypVektor<Geometry::Triangle3D>& triangles);
    // The number of the first triangle that holds the point; -1 when none.
    int Find(double x, double y) const;
    // The height at the point on the first triangle that holds it (the vertical line through the point cut
    // with the triangle's plane); false when no triangle holds it or that triangle stands vertical.
    bool Height(double x, double y, double* z) const;

private:
    const TypVektor<Geometry::Triangle3D>& triangles_;
    double x0_ = 0.0, y0_ = 0.0, cell_ = 1.0;
    int nx_ = 0, ny_ = 0;
    std::vector<int> start_;  // per cell, the first entry of its triangles in members_
    std::vector<int> members_;
};

// The height on the triangle's plane at the plan point (the host's line-plane cut); false for a vertical
// triangle.
bool HeightOnTriangle(const Geometry::Triangle3D& triangle, double x, double y, double* z);

}  // namespace SurfaceGeometry
