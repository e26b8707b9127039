// Internal interface of the CGAL-based translation units (no CGAL types here, so that only the files
// under geometry/cgal pay for CGAL's headers).
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "Geometry/Vectors.hpp"

namespace Geometry::Internal {

struct CdtInput {
    // Candidate vertices; id = position. Either points and count (a vertex with a non-finite x or y takes no
    // part), or, when points is null, x and y with use telling which take part (those must be finite).
    const Coord3D* points = nullptr;
    int count = 0;
    std::vector<double> x, y;
    std::vector<bool> use;
    // Boundary polygon as segments between vertex ids (in order); empty: the region is the convex hull.
    std::vector<std::array<int, 2>> hullSegments;
    bool hullGiven = false;
    // Break-line segments between vertex ids, in insertion order.
    std::vector<std::array<int, 2>> constraints;
    // Vertices closer than this merge into the one with the smaller id.
    double mergeDistance = 0.00001;
    // Whether the triangles come ordered (see CdtOutput); otherwise in no particular order, each still starting
    // at its smallest id, for a caller that orders them itself (PutInOrder).
    bool ordered = true;
};

struct CdtOutput {
    // Vertex ids, counter-clockwise, smallest id first; ordered by their sorted id triples. A vertex that
    // several candidates share is named by the smallest of their ids.
    std::vector<std::array<int, 3>> triangles;
    int usedCount = 0;                    // candidates with finite coordinates
    int vertexCount = 0;                  // vertices they gave (fewer when some merged)
    std::vector<int> droppedHullSegments; // positions in hullSegments
    std::vector<int> droppedConstraints;  // positions in constraints
};

// Runs the constrained Delaunay triangulation. May throw std::bad_alloc.
void RunConstrainedDelaunay(const CdtInput& in, CdtOutput& out);

}  // namespace Geometry::Internal
