// Internal interface of the CGAL-based translation units (no CGAL types here, so that only the files
// under geometry/cgal pay for CGAL's headers).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

namespace Geometry::Internal {

struct CdtInput {
    // Candidate vertices; id = position. Non-finite entries must not be passed as used vertices.
    std::vector<double> x, y;
    std::vector<bool> use;  // whether the vertex takes part
    // Boundary polygon as segments between vertex ids (in order); empty: the region is the convex hull.
    std::vector<std::array<int, 2>> hullSegments;
    bool hullGiven = false;
    // Break-line segments between vertex ids, in insertion order.
    std::vector<std::array<int, 2>> constraints;
    // Vertices closer than this merge into the one with the smaller id.
    double mergeDistance = 0.00001;
};

struct CdtOutput {
    std::vector<std::array<int, 3>> triangles;  // vertex ids, counter-clockwise, smallest id first, sorted
    std::vector<int> rep;                        // id -> id of the vertex it merged into (itself when kept)
    std::vector<int> droppedHullSegments;        // positions in hullSegments
    std::vector<int> droppedConstraints;         // positions in constraints
};

// Runs the constrained Delaunay triangulation. May throw std::bad_alloc.
void RunConstrainedDelaunay(const CdtInput& in, CdtOutput& out);

}  // namespace Geometry::Internal
