// Internal interface of the CGAL-based translation units (no CGAL types here, so that only the files
// under geometry/cgal pay for CGAL's headers).
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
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

// Triangles as triples of vertex ids, in storage that a run may have used for something else before (its
// sorted points): the memory is touched once for both.
class TriangleList {
public:
    using Triangle = std::array<int, 3>;

    TriangleList() = default;
    // Storage for `capacity` triangles, or more bytes when asked.
    TriangleList(std::size_t capacity, std::size_t minBytes = 0)
        : storage_(new std::byte[std::max(capacity * sizeof(Triangle), minBytes)]), capacity_(capacity)
    {
    }
    std::byte* Bytes() { return storage_.get(); }
    // Creates triangle i (below the capacity); the list then holds the triangles created below `count`.
    void Set(std::size_t i, const Triangle& t) { ::new (static_cast<void*>(Bytes() + i * sizeof(Triangle))) Triangle(t); }
    void SetSize(std::size_t count) { size_ = std::min(count, capacity_); }

    const Triangle* data() const { return std::launder(reinterpret_cast<const Triangle*>(storage_.get())); }
    const Triangle* begin() const { return data(); }
    const Triangle* end() const { return data() + size_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    std::unique_ptr<std::byte[]> storage_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

struct CdtOutput {
    // Vertex ids, counter-clockwise, smallest id first; ordered by their sorted id triples. A vertex that
    // several candidates share is named by the smallest of their ids.
    TriangleList triangles;
    int usedCount = 0;                    // candidates with finite coordinates
    int vertexCount = 0;                  // vertices they gave (fewer when some merged)
    std::vector<int> droppedHullSegments; // positions in hullSegments
    std::vector<int> droppedConstraints;  // positions in constraints
    // Candidates that are no vertex of their own (equal to, or merged with, a vertex named by a smaller id):
    // (id, the id naming its vertex), by id.
    std::vector<std::array<int, 2>> merged;
};

// Runs the constrained Delaunay triangulation. May throw std::bad_alloc.
void RunConstrainedDelaunay(const CdtInput& in, CdtOutput& out);

}  // namespace Geometry::Internal
