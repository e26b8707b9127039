// Constrained Delaunay triangulation of survey points: argument checks, vertex numbering, break lines and
// the mapping of the result back to the caller's arrays. The triangulation itself runs on CGAL
// (geometry/cgal/CgalTriangulation.cpp).
#include "Geometry/Triangulation.hpp"

#include <cmath>
#include <new>
#include <string>

#include "HostEmu.hpp"
#include "geometry/cgal/CgalBridge.hpp"

namespace Geometry {

namespace {

template <class T>
std::vector<T> CopyArray(const T* p, Int32 n)
{
    if (p == nullptr || n <= 0) return {};
    return std::vector<T>(p, p + n);
}

}  // namespace

DelaunayTriangulation::DelaunayTriangulation(const double* hullX, const double* hullY, const double* hullZ,
                                             const Int16* hullFlags, Int32 hullCount, const double* pointX,
                                             const double* pointY, const double* pointZ, Int32 pointCount,
                                             const Int32* groupEnds, Int32 groupCount)
{
    if (hullCount < 0 || pointCount < 0 || groupCount < 0) badArgs_ = true;
    if (hullCount > 0 && (hullX == nullptr || hullY == nullptr)) badArgs_ = true;
    if (pointCount > 0 && (pointX == nullptr || pointY == nullptr)) badArgs_ = true;
    if (groupCount > 0 && groupEnds == nullptr) badArgs_ = true;
    if (badArgs_) return;
    hx_ = CopyArray(hullX, hullCount);
    hy_ = CopyArray(hullY, hullCount);
    hz_ = hullZ != nullptr ? CopyArray(hullZ, hullCount) : std::vector<double>(static_cast<size_t>(hullCount), 0.0);
    hullFlags_ = hullFlags != nullptr ? CopyArray(hullFlags, hullCount) : std::vector<Int16>(static_cast<size_t>(hullCount), 0);
    px_ = CopyArray(pointX, pointCount);
    py_ = CopyArray(pointY, pointCount);
    pz_ = pointZ != nullptr ? CopyArray(pointZ, pointCount) : std::vector<double>(static_cast<size_t>(pointCount), 0.0);
    groupEnds_ = CopyArray(groupEnds, groupCount);
    Int32 prev = 0;
    for (Int32 e : groupEnds_) {
        if (e < prev || e > pointCount) badArgs_ = true;
        prev = e;
    }
}

DelaunayTriangulation::~DelaunayTriangulation() = default;

Coord3D DelaunayTriangulation::GetVertex(const TDVertexRef& ref) const
{
    if (ref.source == TDSourcePoints) {
        if (ref.index >= 0 && static_cast<size_t>(ref.index) < px_.size())
            return {px_[ref.index], py_[ref.index], pz_[ref.index]};
    } else if (ref.index >= 0 && static_cast<size_t>(ref.index) < hx_.size()) {
        return {hx_[ref.index], hy_[ref.index], hz_[ref.index]};
    }
    return {};
}

GSErrCode DelaunayTriangulation::TDTriangulate(GS::Array<TDTri>& result)
{
    result.Clear();
    log_.clear();
    droppedConstraints_ = 0;
    if (badArgs_) {
        log_.push_back("triangulation refused: inconsistent counts, arrays or group ends");
        return ErrParam;
    }
    try {
        const Int32 np = static_cast<Int32>(px_.size());
        const Int32 nh = static_cast<Int32>(hx_.size());
        Internal::CdtInput in;
        in.x.reserve(static_cast<size_t>(np + nh));
        in.y.reserve(static_cast<size_t>(np + nh));
        in.use.reserve(static_cast<size_t>(np + nh));
        Int32 ignored = 0;
        auto add = [&](double x, double y) {
            bool ok = std::isfinite(x) && std::isfinite(y);
            if (!ok) ++ignored;
            in.x.push_back(ok ? x : 0.0);
            in.y.push_back(ok ? y : 0.0);
            in.use.push_back(ok);
        };
        for (Int32 i = 0; i < np; ++i) add(px_[i], py_[i]);
        for (Int32 i = 0; i < nh; ++i) add(hx_[i], hy_[i]);
        in.mergeDistance = Eps;

        // Boundary: the usable hull vertices in order, closed (a closing repeat merges away).
        in.hullGiven = nh > 0;
        std::vector<int> hull;
        for (Int32 i = 0; i < nh; ++i) {
            if (in.use[np + i]) hull.push_back(np + i);
        }
        if (hull.size() >= 2) {
            for (size_t k = 0; k + 1 < hull.size(); ++k) in.hullSegments.push_back({hull[k], hull[k + 1]});
            in.hullSegments.push_back({hull.back(), hull.front()});
        }
        // Break lines: consecutive points of groups of two or more.
        std::vector<std::array<Int32, 2>> segGroup;  // group number and first point of each constraint
        Int32 begin = 0;
        for (size_t g = 0; g < groupEnds_.size(); ++g) {
            Int32 end = groupEnds_[g];
            for (Int32 i = begin; i + 1 < end; ++i) {
                in.constraints.push_back({i, i + 1});
                segGroup.push_back({static_cast<Int32>(g), i});
            }
            begin = end;
        }

        Internal::CdtOutput out;
        Internal::RunConstrainedDelaunay(in, out);

        if (ignored > 0) log_.push_back(std::to_string(ignored) + " point(s) with a non-finite coordinate left out");
        Int32 merged = 0;
        for (Int32 i = 0; i < np + nh; ++i) {
            if (in.use[i] && out.rep[i] != i) ++merged;
        }
        if (merged > 0) log_.push_back(std::to_string(merged) + " point(s) merged with a point closer than 0.00001");
        for (int k : out.droppedHullSegments) {
            log_.push_back("boundary edge " + std::to_string(k) + " crosses an earlier boundary edge: dropped");
        }
        for (int k : out.droppedConstraints) {
            log_.push_back("break line " + std::to_string(segGroup[k][0]) + ", segment from point " +
                           std::to_string(segGroup[k][1]) + " to " + std::to_string(segGroup[k][1] + 1) +
                           ", crosses an earlier constraint: dropped where it crosses");
        }
        droppedConstraints_ = static_cast<Int32>(out.droppedConstraints.size());
        if (droppedConstraints_ > 0 || !out.droppedHullSegments.empty()) {
            HostEmu::Log("Triangulation: " + std::to_string(droppedConstraints_) +
                         " crossing break-line segment(s) and " + std::to_string(out.droppedHullSegments.size()) +
                         " crossing boundary edge(s) dropped");
        }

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
        result.SetSize(static_cast<GS::USize>(out.triangles.size()));
        TDTri* dst = result.GetContent();
        for (const auto& t : out.triangles) {
            for (int k = 0; k < 3; ++k) dst->vertices[k] = ref(t[k]);
            ++dst;
        }
    } catch (const std::bad_alloc&) {
        result.Clear();
        log_.push_back("triangulation ran out of memory");
        return ErrMemoryFull;
    }
    return NoError;
}

}  // namespace Geometry
