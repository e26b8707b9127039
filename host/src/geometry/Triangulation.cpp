// Constrained Delaunay triangulation of survey points: argument checks, vertex numbering, break lines and
// the mapping of the result back to the caller's arrays. The triangulation itself runs on CGAL
// (geometry/cgal/CgalTriangulation.cpp).
#include "Geometry/Triangulation.hpp"

#include <cmath>
#include <new>
#include <string>

#include "HostEmu.hpp"
#include "geometry/cgal/CgalBridge.hpp"
#include "geometry/cgal/TriangleOrder.hpp"

namespace Geometry {

// Copies the caller's points, boundary and groups into one numbered vertex list plus break-line
// segments, triangulates them, and turns the resulting ids back into source and index pairs. Bad
// arguments found during construction are remembered in badArgs_ and reported by TDTriangulate,
// which clears its earlier results first and so can be run again. Points take ids from 0 and
// boundary vertices follow from pointCount_; GetVertex and the id translation after a run both
// rest on that split.
DelaunayTriangulation::DelaunayTriangulation(const double* hullX, const double* hullY, const double* hullZ,
                                             const Int16* /*hullFlags*/, Int32 hullCount, const double* pointX,
                                             const double* pointY, const double* pointZ, Int32 pointCount,
                                             const Int32* groupEnds, Int32 groupCount)
{
    if (hullCount < 0 || pointCount < 0 || groupCount < 0) badArgs_ = true;
    if (hullCount > 0 && (hullX == nullptr || hullY == nullptr)) badArgs_ = true;
    if (pointCount > 0 && (pointX == nullptr || pointY == nullptr)) badArgs_ = true;
    if (groupCount > 0 && groupEnds == nullptr) badArgs_ = true;
    if (badArgs_) return;
    // Break lines: consecutive points of groups of two or more.
    Int32 begin = 0;
    // Each entry of groupEnds is one past the last point of its group, so the ends may not
    // decrease. With ends 3, 4, 7 the segments start at points 0, 1, 4 and 5; the single point of
    // group 1 gives none. Points after the last end stay in as loose vertices.
    for (Int32 g = 0; g < groupCount; ++g) {
        const Int32 end = groupEnds[g];
        if (end < begin || end > pointCount) {
            badArgs_ = true;
            segments_.clear();
            return;
        }
        for (Int32 i = begin; i + 1 < end; ++i) segments_.push_back({g, i});
        begin = end;
    }
    pointCount_ = pointCount;
    vertices_.reserve(static_cast<size_t>(pointCount) + static_cast<size_t>(hullCount));
    // Points must go in before the boundary: when vertices merge the smaller id names the result,
    // so a boundary vertex lying on a point is reported as that point, with the point's z.
    for (Int32 i = 0; i < pointCount; ++i) vertices_.push_back({pointX[i], pointY[i], pointZ != nullptr ? pointZ[i] : 0.0});
    for (Int32 i = 0; i < hullCount; ++i) vertices_.push_back({hullX[i], hullY[i], hullZ != nullptr ? hullZ[i] : 0.0});
}

DelaunayTriangulation::~DelaunayTriangulation() = default;

Coord3D DelaunayTriangulation::GetVertex(const TDVertexRef& ref) const
{
    const Int32 hullCount = static_cast<Int32>(vertices_.size()) - pointCount_;
    if (ref.source == TDSourcePoints) {
        if (ref.index >= 0 && ref.index < pointCount_) return vertices_[ref.index];
    } else if (ref.index >= 0 && ref.index < hullCount) {
        return vertices_[pointCount_ + ref.index];
    }
    // An index out of range gives a default coordinate, not an error.
    return {};
}

GSErrCode DelaunayTriangulation::TDTriangulate(GS::Array<TDTri>& result)
{
    result.Clear();
    log_.clear();
    dropped_.clear();
    merged_.clear();
    if (badArgs_) {
        log_.push_back("triangulation refused: inconsistent counts, arrays or group ends");
        return ErrParam;
    }
    try {
        const Int32 np = pointCount_;
        const Int32 n = static_cast<Int32>(vertices_.size());
        // Only x and y decide; a non-finite z does not exclude a vertex.
        auto usable = [&](Int32 id) { return std::isfinite(vertices_[id].x) && std::isfinite(vertices_[id].y); };
        Internal::CdtInput in;
        in.points = vertices_.data();
        in.count = n;
        in.mergeDistance = Eps;
        in.ordered = false;  // ordered below, straight into the result

        // Boundary: the usable hull vertices in order, closed (a closing repeat merges away).
        in.hullGiven = n > np;
        std::vector<int> hull;
        for (Int32 i = np; i < n; ++i) {
            if (usable(i)) hull.push_back(i);
        }
        if (hull.size() >= 2) {
            for (size_t k = 0; k + 1 < hull.size(); ++k) in.hullSegments.push_back({hull[k], hull[k + 1]});
            in.hullSegments.push_back({hull.back(), hull.front()});
        }
        in.constraints.reserve(segments_.size());
        // One constraint per segment in the same order, so a position in droppedConstraints also
        // indexes segments_.
        for (const auto& seg : segments_) in.constraints.push_back({seg[1], seg[1] + 1});

        Internal::CdtOutput out;
        Internal::RunConstrainedDelaunay(in, out);

        if (out.usedCount < n) log_.push_back(std::to_string(n - out.usedCount) + " point(s) with a non-finite coordinate left out");
        // Exact duplicates count here too, since they give no vertex of their own.
        const Int32 merged = out.usedCount - out.vertexCount;
        if (merged > 0) log_.push_back(std::to_string(merged) + " point(s) merged with a point closer than 0.00001");
        for (int k : out.droppedHullSegments) {
            log_.push_back("boundary edge " + std::to_string(k) + " crosses an earlier boundary edge: dropped");
            // Skipped vertices shift the edge positions, so the record takes the edge's start
            // vertex in the caller's numbering. With np 10 and boundary vertex 1 non-finite, edge
            // 1 runs from id 12 to 13 and is recorded as 2.
            dropped_.push_back(TDDroppedEdge{true, in.hullSegments[static_cast<size_t>(k)][0] - np});
        }
        for (int k : out.droppedConstraints) {
            log_.push_back("break line " + std::to_string(segments_[k][0]) + ", segment from point " +
                           std::to_string(segments_[k][1]) + " to " + std::to_string(segments_[k][1] + 1) +
                           ", crosses an earlier constraint: dropped where it crosses");
            dropped_.push_back(TDDroppedEdge{false, segments_[k][1]});
        }
        if (!dropped_.empty()) {
            HostEmu::Log("Triangulation: " + std::to_string(out.droppedConstraints.size()) +
                         " crossing break-line segment(s) and " + std::to_string(out.droppedHullSegments.size()) +
                         " crossing boundary edge(s) dropped");
        }

        // Reverses the numbering: with np 10, id 9 is point 9 and id 12 is boundary vertex 2.
        auto ref = [np](int id) {
            TDVertexRef r;
            if (id < np) {
                r.source = TDSourcePoints;
                r.index = id;
            } else {
                r.source = TDSourceHull;
                r.index = id - np;
            }
            return r;
        };
        merged_.reserve(out.merged.size());
        for (const auto& [id, name] : out.merged) merged_.push_back(TDMergedPoint{ref(id), ref(name)});
        // The result's own storage holds the triangles while they are put in order.
        static_assert(sizeof(TDTri) >= sizeof(std::array<int, 3>));
        std::vector<TDTri>& dst = result.Std();
        dst.resize(out.triangles.size());
        Internal::PutInOrder(out.triangles.data(), out.triangles.size(), n, reinterpret_cast<std::byte*>(dst.data()),
                             [&](std::size_t p, const std::array<int, 3>& t) {
                                 dst[p] = TDTri{{ref(t[0]), ref(t[1]), ref(t[2])}};
                             });
    } catch (const std::bad_alloc&) {
        // Lists filled before the failure are emptied so that no partial result is left; log lines
        // already written stay.
        result.Clear();
        dropped_.clear();
        merged_.clear();
        log_.push_back("triangulation ran out of memory");
        return ErrMemoryFull;
    }
    // Dropped edges do not make the call fail, and neither does input with fewer than three
    // distinct points or all on one line, which leaves the result empty.
    return NoError;
}

}  // namespace Geometry
