// Plan polylines with straight and arc edges.
#include "Geometry/Polylines.hpp"

#include <algorithm>
#include <cmath>

namespace Geometry {

// Edges made here are all straight. The class numbers edges from 1: edge n runs from vertices_[n -
// 1] to vertices_[n], and its sweep is arcAngles_[n - 1], where exactly 0.0 means a straight edge.
CustomPolyline2D::CustomPolyline2D(const GS::Array<Coord>& points)
{
    for (const Coord& c : points) vertices_.push_back(c);
    // One angle per edge, so one fewer than the vertices. The size test keeps the unsigned
    // subtraction from wrapping when there are no vertices.
    arcAngles_.assign(vertices_.size() > 1 ? vertices_.size() - 1 : 0, 0.0);
}

// Everything is built in local vectors and swapped in at the end, so a failed call leaves the
// polyline as it was. The reason text is a string literal the caller need not free, and it is not
// touched on success.
GSErrCode CustomPolyline2D::Create(const API_Coord* coords, Int32 nVertices, const API_PolyArc* arcs, Int32 nArcs,
                                  UInt32 flags, const char** reason)
{
    auto fail = [reason](const char* text) {
        if (reason != nullptr) *reason = text;
        return ErrParam;
    };
    if (nVertices < 0) return fail("negative vertex count");
    if (nVertices > 0 && coords == nullptr) return fail("no coordinates");
    // With a placeholder in front, vertices are read from coords[1] to coords[nVertices];
    // nVertices does not count the placeholder, so the array needs one entry more.
    const Int32 base = (flags & PolyFlag_FirstEntryEmpty) != 0 ? 1 : 0;
    std::vector<Coord> v;
    v.reserve(static_cast<size_t>(nVertices));
    for (Int32 i = 0; i < nVertices; ++i) {
        Coord c = coords[base + i];
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return fail("a coordinate is not a finite number");
        v.push_back(c);
    }
    std::vector<double> angles(v.size() > 1 ? v.size() - 1 : 0, 0.0);
    std::vector<bool> set(angles.size(), false);
    if ((flags & PolyFlag_Arcs) != 0 && arcs != nullptr && nArcs > 0) {
        // Brings both index styles to vertex numbers from 1: a zero-based record 0 to 1 becomes b
        // = 1, e = 2 and sets angles[0].
        const Int32 shift = (flags & PolyFlag_ArcIndicesFrom1) != 0 ? 0 : 1;
        for (Int32 i = 0; i < nArcs; ++i) {
            Int32 b = arcs[i].begIndex + shift, e = arcs[i].endIndex + shift;
            double a = arcs[i].arcAngle;
            if (!std::isfinite(a) || std::fabs(a) >= TwoPi) return fail("arc angle out of range");
            // Only neighbouring vertices in rising order form an edge. With 3 vertices, 2 to 3
            // passes and 3 to 4 fails. This also keeps b - 1 inside angles and set below.
            if (b < 1 || e != b + 1 || e > nVertices) return fail("arc record names no edge");
            // The first record for an edge wins, even if its angle was too small to store; later
            // ones are still checked for validity.
            if (set[b - 1]) continue;
            set[b - 1] = true;
            if (std::fabs(a) >= Eps) angles[b - 1] = a;
        }
    }
    vertices_.swap(v);
    arcAngles_.swap(angles);
    return NoError;
}

GenArc CustomPolyline2D::GetEdgeArc(UIndex edge) const
{
    if (edge < 1 || edge > GetEdgeCount()) return GenArc();
    return GenArc::CreateCircleArc(vertices_[edge - 1], vertices_[edge], arcAngles_[edge - 1]);
}

double CustomPolyline2D::GetEdgeLength(UIndex edge) const
{
    if (edge < 1 || edge > GetEdgeCount()) return 0.0;
    // An arc that comes out degenerate is measured as its chord, the same fallback that
    // IsCoordOnEdge uses.
    if (arcAngles_[edge - 1] != 0.0) {
        GenArc arc = GetEdgeArc(edge);
        if (!arc.IsDegenerate()) return arc.GetArcLength();
    }
    return Dist(vertices_[edge - 1], vertices_[edge]);
}

double CustomPolyline2D::GetLength() const
{
    double len = 0.0;
    for (UIndex e = 1; e <= GetEdgeCount(); ++e) len += GetEdgeLength(e);
    return len;
}

// All edges are tested without an early exit, because a point at a shared vertex can lie on two of
// them. Matching edge numbers are appended to edges, which is not cleared first.
bool CustomPolyline2D::IsCoordOnEdge(const Coord& p, GS::Array<UIndex>* edges, double eps) const
{
    bool found = false;
    for (UIndex e = 1; e <= GetEdgeCount(); ++e) {
        bool on;
        GenArc arc = arcAngles_[e - 1] != 0.0 ? GetEdgeArc(e) : GenArc();
        if (arcAngles_[e - 1] != 0.0 && !arc.IsDegenerate())
            on = ValidGenArcPointEps(arc, p, eps);
        else
            on = IsSectorPointIntersect(Sector(vertices_[e - 1], vertices_[e]), p, eps);
        if (on) {
            found = true;
            if (edges != nullptr) edges->Push(e);
        }
    }
    return found;
}

// Works on a copy and leaves this polyline alone; a refused insertion returns the copy unchanged
// with *inserted false. Whether p lies on the edge is not tested, so the caller must choose a
// matching edge.
CustomPolyline2D CustomPolyline2D::InsertVertexOnPolyline(const Coord& p, UIndex edge, bool* inserted) const
{
    if (inserted != nullptr) *inserted = false;
    CustomPolyline2D result = *this;
    if (edge < 1 || edge > GetEdgeCount() || !std::isfinite(p.x) || !std::isfinite(p.y)) return result;
    for (const Coord& v : vertices_) {
        if (Dist(v, p) < Eps) return result;  // never a duplicate vertex
    }
    double first = 0.0, second = 0.0;
    const double angle = arcAngles_[edge - 1];
    if (angle != 0.0) {
        GenArc arc = GetEdgeArc(edge);
        if (!arc.IsDegenerate()) {
            const Coord& o = arc.GetOrigo();
            // An angle past the sweep goes to the nearer end of the arc. For a sweep of 1.0, rel =
            // 1.1 becomes 1.0, while rel = 6.2 is only about 0.08 short of a full turn and becomes
            // 0.0.
            double rel = CalcAngleRelToGenArcBeg(arc, ArcTan(p.y - o.y, p.x - o.x));
            // Keep the split inside the sweep, so that the two angles add up to the original.
            if (std::fabs(rel) > std::fabs(angle)) rel = std::fabs(rel) - std::fabs(angle) < TwoPi - std::fabs(rel) ? angle : 0.0;
            first = rel;
            second = angle - rel;
            // Tiny remainders become exactly 0.0, since the other methods recognise a straight
            // edge by that value.
            if (std::fabs(first) < Eps) first = 0.0;
            if (std::fabs(second) < Eps) second = 0.0;
        }
    }
    // Being counted from 1, edge is also the index of the edge's end vertex, so p lands between
    // its two ends. Splitting edge 2 of A, B, C gives A, B, p, C with angles a1, first, second.
    result.vertices_.insert(result.vertices_.begin() + edge, p);
    result.arcAngles_[edge - 1] = first;
    result.arcAngles_.insert(result.arcAngles_.begin() + edge, second);
    if (inserted != nullptr) *inserted = true;
    return result;
}

void CustomPolyline2D::CopyPolylineData(GS::Array<API_Coord>& coords, GS::Array<API_PolyArc>& arcs,
                                        GS::Array<Int32>& contourEnds, UInt32 flags) const
{
    coords.Clear();
    arcs.Clear();
    contourEnds.Clear();
    const bool dummy = (flags & PolyFlag_FirstEntryEmpty) != 0;
    // The inverse of the shift in Create. If the second edge is curved, i = 1 gives the record 1
    // to 2 zero-based, or 2 to 3 counted from 1.
    const Int32 shift = (flags & PolyFlag_ArcIndicesFrom1) != 0 ? 1 : 0;
    if (dummy) coords.Push(API_Coord{0.0, 0.0});
    for (const Coord& c : vertices_) coords.Push(c);
    if ((flags & PolyFlag_Arcs) != 0) {
        for (size_t i = 0; i < arcAngles_.size(); ++i) {
            if (arcAngles_[i] == 0.0) continue;
            Int32 b = static_cast<Int32>(i) + shift;
            arcs.Push(API_PolyArc{b, b + 1, arcAngles_[i]});
        }
    }
    if ((flags & PolyFlag_ContourEnds) != 0) {
        // The single contour is written as a leading 0 and the vertex count, without the
        // placeholder: 0, 3 for three vertices.
        contourEnds.Push(0);
        contourEnds.Push(static_cast<Int32>(vertices_.size()));
    }
}

}  // namespace Geometry
