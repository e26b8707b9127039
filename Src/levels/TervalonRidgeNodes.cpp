// Spot levels as nodes of 2D lines: the positions of spot levels that lie on a ridge line's polyline or
// spline become new vertices or control points, so that the ridge line passes through them; and the two
// tests whether a position lies on such a line.
//
// A position on an existing vertex or control point adds none. On a closed spline the positions on the
// closing span come after the last control point. The 2D lines of ridge lines are kept locked by the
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

// The direction record of a control point inserted at t: the lengths of the backward and forward handles
// there, the direction of the forward one.
API_SplineDir DirectionAt(const Geometry::BezierSpline& spline, double t)
{
    const Geometry::Vector back = spline.GetTangent(t, false);
    const Geometry::Vector forward = spline.GetTangent(t, true);
    API_SplineDir dir{};
    dir.lenPrev = std::hypot(back.x, back.y);
    dir.lenNext = std::hypot(forward.x, forward.y);
    dir.dirAng = GEOM::Vector2D(forward.x, forward.y).GetClockAngle();
    return dir;
}

struct Node {
    double t;
    API_Coord position;
};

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
    std::size_t next = 0;
    for (Int32 i = 0; i < count; ++i) {
        while (next < nodes.size() && nodes[next].t < i) {
            points.push_back(nodes[next].position);
            dirs.push_back(DirectionAt(spline, nodes[next].t));
            ++next;
        }
        points.push_back((*memo.coords)[i]);
        dirs.push_back((*memo.bezierDirs)[i]);
    }
    // The closing span of a closed spline follows the last control point.
    for (; next < nodes.size(); ++next) {
        points.push_back(nodes[next].position);
        dirs.push_back(DirectionAt(spline, nodes[next].t));
    }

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
