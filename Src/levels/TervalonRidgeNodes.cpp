// Spot levels as nodes of 2D lines: the positions of spot levels that lie on a ridge line's polyline or
// spline become new vertices or control points, so that the ridge line passes through them; and the two
// tests whether a position lies on such a line.
//
// A position on an existing vertex or control point adds none. A control point inserted into a spline
// leaves the curve where it was: the span is split at the point's parameter, and the handles of the
// span's ends shrink with it. On a closed spline the positions on the closing span come after the last
// control point. The 2D lines of ridge lines are kept locked by the
// add-on: they are written past the locks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Geometry/Polylines.hpp"
#include "Geometry/Splines.hpp"
#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/GEOM.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"
#include "levels/RidgeInputs.hpp"

namespace {

constexpr double Coincidence = 0.00001;

template <class T>
Int32 HandleCount(T** handle)
{
    return handle == nullptr ? 0 : static_cast<Int32>(BMGetHandleSize(reinterpret_cast<GSHandle>(handle)) / sizeof(T));
}

// The spline point nearest to the position coincides with it.
bool OnSpline(const Geometry::BezierSpline& spline, const API_Coord& p, double* t = nullptr)
{
    double param = 0.0;
    const Geometry::Coord near = spline.GetCloseCoord(Geometry::Coord(p.x, p.y), &param);
    if (t != nullptr) *t = param;
    return std::fabs(near.x - p.x) < Coincidence && std::fabs(near.y - p.y) < Coincidence;
}

bool ReadLine(const API_Guid& line, API_Element& element, API_ElementMemo& memo)
{
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    return LevelInputs::ReadElement(line, element) && ACAPI_Element_GetMemo(line, &memo, APIMemoMask_All) == NoError;
}

struct Node {
    double t;
    API_Coord position;
};

// The control points and directions of the spline with the nodes (sorted by t) inserted, the curve left
// where it was: each span that takes nodes is split at their parameters as de Casteljau splits a cubic.
// With u_0 = 0 < u_1 <= ... <= u_k < u_(k+1) = 1 the fractions of the span's nodes and B' the span's
// derivative, the node at u_j gets the handles (u_j - u_(j-1)) |B'(u_j)| / 3 back and
// (u_(j+1) - u_j) |B'(u_j)| / 3 forward along B'(u_j); the span's own ends keep their directions, their
// handles into the span shortened to u_1 and 1 - u_k of what they were.
void Split(const Geometry::BezierSpline& spline, const API_Coord* coords, const API_SplineDir* original, Int32 count,
           const std::vector<Node>& nodes, std::vector<API_Coord>& points, std::vector<API_SplineDir>& dirs)
{
    std::vector<API_SplineDir> ends(original, original + count);
    // The nodes of each span, as indices into `nodes`.
    const Int32 spans = spline.GetSpanCount();
    std::vector<std::vector<std::size_t>> inSpan(static_cast<std::size_t>(std::max(spans, Int32{0})));
    for (std::size_t k = 0; k < nodes.size(); ++k) {
        const Int32 span = static_cast<Int32>(std::floor(nodes[k].t));
        if (span >= 0 && span < spans) inSpan[static_cast<std::size_t>(span)].push_back(k);
    }
    std::vector<API_SplineDir> nodeDirs(nodes.size());
    for (Int32 i = 0; i < spans; ++i) {
        const std::vector<std::size_t>& list = inSpan[static_cast<std::size_t>(i)];
        if (list.empty()) continue;
        auto fraction = [&](std::size_t j) { return j == 0 ? 0.0 : j > list.size() ? 1.0 : nodes[list[j - 1]].t - i; };
        for (std::size_t j = 1; j <= list.size(); ++j) {
            const Geometry::Vector d = spline.GetDerivative(nodes[list[j - 1]].t);
            const double speed = std::hypot(d.x, d.y) / 3.0;
            API_SplineDir& dir = nodeDirs[list[j - 1]];
            dir.lenPrev = (fraction(j) - fraction(j - 1)) * speed;
            dir.lenNext = (fraction(j + 1) - fraction(j)) * speed;
            dir.dirAng = GEOM::Vector2D(d.x, d.y).GetClockAngle();
        }
        ends[static_cast<std::size_t>(i)].lenNext *= fraction(1);
        ends[static_cast<std::size_t>((i + 1) % count)].lenPrev *= 1.0 - fraction(list.size());
    }

    std::size_t next = 0;
    for (Int32 i = 0; i < count; ++i) {
        while (next < nodes.size() && nodes[next].t < i) {
            points.push_back(nodes[next].position);
            dirs.push_back(nodeDirs[next]);
            ++next;
        }
        points.push_back(coords[i]);
        dirs.push_back(ends[static_cast<std::size_t>(i)]);
    }
    // The closing span of a closed spline follows the last control point.
    for (; next < nodes.size(); ++next) {
        points.push_back(nodes[next].position);
        dirs.push_back(nodeDirs[next]);
    }
}

void InsertIntoSpline(const API_Guid& line, API_Element& element, API_ElementMemo& memo,
                      const GS::Array<API_Coord>& positions)
{
    const Geometry::BezierSpline spline = RidgeInputs::SplineOf(element, memo);
    const Int32 count = std::min(HandleCount(memo.coords), HandleCount(memo.bezierDirs));
    if (!spline.IsValid() || count < 2) return;
    std::vector<Node> nodes;
    for (const API_Coord& p : positions) {
        double t = 0.0;
        if (!OnSpline(spline, p, &t)) continue;
        // On a control point already: nothing to insert.
        if (std::fabs(t - std::round(t)) < Coincidence) continue;
        nodes.push_back(Node{t, p});
    }
    if (nodes.empty()) return;
    std::stable_sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.t < b.t; });

    std::vector<API_Coord> points;
    std::vector<API_SplineDir> dirs;
    Split(spline, *memo.coords, *memo.bezierDirs, count, nodes, points, dirs);

    API_ElementMemo changed;
    std::memset(static_cast<void*>(&changed), 0, sizeof changed);
    changed.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(static_cast<GSSize>(points.size() * sizeof(API_Coord))));
    changed.bezierDirs = reinterpret_cast<API_SplineDir**>(BMAllocateHandle(static_cast<GSSize>(dirs.size() * sizeof(API_SplineDir))));
    if (changed.coords != nullptr && changed.bezierDirs != nullptr) {
        std::copy(points.begin(), points.end(), *changed.coords);
        std::copy(dirs.begin(), dirs.end(), *changed.bezierDirs);
        API_Element mask;
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        API_Element current = element;
        current.header.guid = line;
        RARUrud::ForceChangeElem(&current, &mask, &changed, APIMemoMask_Polygon);
    }
    ACAPI_DisposeElemMemoHdls(&changed);
}

}  // namespace

void Tervalon::AddSpotLevelCoordsToRidgeLine2DAsNodes(const API_Guid& line, const GS::Array<API_Guid>& spots)
{
    FloorPlanScope floorPlan;
    API_Element element;
    API_ElementMemo memo;
    if (!ReadLine(line, element, memo)) {
        ACAPI_DisposeElemMemoHdls(&memo);
        return;
    }
    GS::Array<API_Coord> positions;
    for (const API_Guid& spot : spots) {
        API_Element s;
        if (LevelInputs::ReadElement(spot, s)) positions.Push(s.object.pos);
    }
    if (element.header.typeID == API_SplineID) {
        InsertIntoSpline(line, element, memo, positions);
    } else if (element.header.typeID == API_PolyLineID) {
        Geometry::CustomPolyline2D polyline = RidgeInputs::PolylineOf(element, memo);
        for (const API_Coord& p : positions) {
            GS::Array<GS::UIndex> edges;
            if (!polyline.IsCoordOnEdge(Geometry::Coord(p.x, p.y), &edges) || edges.IsEmpty()) continue;
            polyline = polyline.InsertVertexOnPolyline(Geometry::Coord(p.x, p.y), edges[0]);
        }
        API_ElementMemo changed;
        std::memset(static_cast<void*>(&changed), 0, sizeof changed);
        ConvertGeometryPolylineToAPI_Polyline(polyline, element, changed);
        ACAPI_DisposeElemMemoHdls(&changed);
    }
    ACAPI_DisposeElemMemoHdls(&memo);
}

bool Tervalon::IsPolylineCoord(const API_Guid& line, const API_Coord& position)
{
    return RidgeInputs::PolylineOf(line).IsCoordOnEdge(Geometry::Coord(position.x, position.y));
}

bool Tervalon::IsSplineCoord(const API_Guid& line, const API_Coord& position)
{
    const Geometry::BezierSpline spline = RidgeInputs::SplineOf(line);
    return spline.GetPointCount() > 0 && OnSpline(spline, position);
}
