// Plan polygons with holes and arcs: creation from host arrays, areas, position tests, segment cuts,
// host-array export, validity, the Polygon2DData functions and the triangulation of one contour.
// (Boolean operations: PolygonBooleans.cpp.)
#include <algorithm>
#include <array>
#include <cmath>
#include <new>

#include "Geometry/Polygons.hpp"
#include "geometry/PolygonInternal.hpp"
#include "geometry/cgal/CgalBridge.hpp"

namespace Geometry {

using Vertex = CustomIrregularPolygon2D::Vertex;
using Contour = std::vector<Vertex>;

namespace Internal {

// The edge belongs to its begin vertex, and the modulo lets the last vertex's edge run back to
// vertex 0. The contour must not be empty and i must be below its size.
GenArc EdgeArc(const Contour& contour, size_t i)
{
    const Vertex& a = contour[i];
    const Vertex& b = contour[(i + 1) % contour.size()];
    return GenArc::CreateCircleArc(a.c, b.c, a.arcAngle);
}

namespace {

// The inner points of the chords that replace an arc. With n chords of the sweep step t, the inner points lie
// at x times the radius, x solving (n - 2) x^2 + 2 x = n t / sin t: the fan of the chords around the centre then
// has exactly the sector's area, so the chord polygon keeps the arc polygon's area. The points lie outside the
// arc by about r t^2 / 12 (r t^2 / 6 for two chords), the chords' middles inside by about r t^2 / 24: the step
// t = sqrt(6 d / r) keeps both within the tolerance d.
void AppendChordPoints(const GenArc& arc, std::vector<Coord>& pts)
{
    const double r = arc.GetMainAxisLength();
    const double sweep = arc.GetArcAngle();
    // The Pi / 4 limit matters for tiny radii, where the square root grows without bound: it keeps
    // t well below Pi, so sin(t) stays positive in the division further down.
    const double step = std::min(std::sqrt(6.0 * ChordSagitta / r), Pi / 4.0);
    // At least two chords are needed to have an inner point that can be moved. With r = 1 the step
    // is about 0.00245, so a quarter circle gets 642 chords; a half circle reaches the limit of
    // 4096 at a radius of about 10.2.
    const int n = static_cast<int>(std::clamp(std::ceil(std::fabs(sweep) / step), 2.0, double(MaxChordsPerArc)));
    const double t = std::fabs(sweep) / n;
    const double k = n * t / std::sin(t);
    // This is the positive root of the quadratic above, written without a division by n - 2 so
    // that it also holds for n = 2. For a quarter circle in two chords t = Pi / 4, k = 2.2214 and
    // x = 1.1107; the two triangles then have 0.7854 r^2 together, which is the sector's area.
    const double x = k / (1.0 + std::sqrt(1.0 + (n - 2) * k));
    const Coord& o = arc.GetOrigo();
    // The arc's end points are left out: they are contour vertices, which ApproximateContour adds
    // itself and which must not be moved off the contour.
    for (int j = 1; j < n; ++j) {
        // The signed sweep is used here, unlike in t, so that clockwise arcs are walked in their
        // own direction.
        const Coord p = arc.GetPointAtAngle(sweep * j / n);
        pts.push_back(Coord(o.x + (p.x - o.x) * x, o.y + (p.y - o.y) * x));
    }
}

}  // namespace

std::vector<Coord> ApproximateContour(const Contour& contour)
{
    std::vector<Coord> pts;
    pts.reserve(contour.size());
    for (size_t i = 0; i < contour.size(); ++i) {
        // Each turn adds the begin vertex and the inner points of its edge; the end vertex comes
        // with the next turn. No point is doubled this way, but ring indices no longer match
        // vertex indices once an arc has been replaced.
        pts.push_back(contour[i].c);
        if (contour[i].arcAngle == 0.0) continue;
        GenArc arc = EdgeArc(contour, i);
        if (!arc.IsDegenerate()) AppendChordPoints(arc, pts);
    }
    return pts;
}

double ContourSignedArea(const Contour& contour)
{
    // Two vertices are enough to go on, since two arcs between them can enclose an area although
    // the shoelace part is zero.
    if (contour.size() < 2) return 0.0;
    // Shoelace relative to the first vertex (keeps precision far from the origin), plus circular segments.
    const Coord o = contour[0].c;
    long double sum = 0.0L;
    for (size_t i = 0; i < contour.size(); ++i) {
        const Coord& a = contour[i].c;
        const Coord& b = contour[(i + 1) % contour.size()].c;
        long double ax = a.x - o.x, ay = a.y - o.y, bx = b.x - o.x, by = b.y - o.y;
        sum += ax * by - bx * ay;
    }
    double area = static_cast<double>(sum / 2.0L);
    for (size_t i = 0; i < contour.size(); ++i) {
        if (contour[i].arcAngle == 0.0) continue;
        GenArc arc = EdgeArc(contour, i);
        if (arc.IsDegenerate()) continue;
        double r = arc.GetMainAxisLength();
        double al = arc.GetArcAngle();
        // The formula is odd in the angle, so a counter-clockwise arc adds its segment and a
        // clockwise one takes it away. It also holds beyond a half turn: for r = 1 and al = Pi it
        // gives 1.5708, the half disc, and for al = 1.5 Pi it gives 2.856, three quarters of the
        // disc plus the triangle of 0.5.
        area += r * r * (al - std::sin(al)) / 2.0;
    }
    return area;
}

void ReverseContour(Contour& contour)
{
    if (contour.size() < 2) return;
    const size_t n = contour.size();
    Contour rev(n);
    // The edge from i to i + 1 becomes the edge from i + 1 to i.
    for (size_t k = 0; k < n; ++k) {
        // Vertex 0 stays first. With n = 4 and k = 1, src is 3 and prev is 2: the new edge from v3
        // to v2 takes the negated angle that was stored at v2.
        size_t src = (n - k) % n;  // vertex order: v0, v(n-1), ..., v1
        rev[k].c = contour[src].c;
        size_t prev = (src + n - 1) % n;  // the edge that now leaves src went from prev to src
        rev[k].arcAngle = -contour[prev].arcAngle;
        // Negating the 0.0 of a straight edge gives -0.0. The comparison matches both zeros, so
        // straight edges end up with plain 0.0.
        if (rev[k].arcAngle == -0.0) rev[k].arcAngle = 0.0;
    }
    contour.swap(rev);
}

void StartAtLowestLeft(Contour& contour)
{
    if (contour.empty()) return;
    size_t best = 0;
    for (size_t i = 1; i < contour.size(); ++i) {
        const Coord& c = contour[i].c;
        const Coord& b = contour[best].c;
        // The comparison is strict, so of several vertices at the same lowest-left place the first
        // one wins.
        if (c.x < b.x || (c.x == b.x && c.y < b.y)) best = i;
    }
    // Whole vertices move, each with the angle of its outgoing edge, so the shape and the
    // direction stay the same.
    std::rotate(contour.begin(), contour.begin() + static_cast<long>(best), contour.end());
}

namespace {

// Widens the box by the points where the arc's circle reaches farthest along the axes, as far as
// they lie on the arc. The arc's end points are not handled here, because ContourBox has already
// taken them in as vertices.
void AddArcExtremes(Box2DData& box, const GenArc& arc)
{
    const Coord& o = arc.GetOrigo();
    double r = arc.GetMainAxisLength();
    const Coord extremes[4] = {{o.x + r, o.y}, {o.x, o.y + r}, {o.x - r, o.y}, {o.x, o.y - r}};
    for (const Coord& e : extremes) {
        // An axis point belongs to the arc when its angle from the arc's begin does not exceed the
        // sweep. Magnitudes are compared, as the sweep of a clockwise arc is negative.
        double rel = std::fabs(CalcAngleRelToGenArcBeg(arc, ArcTan(e.y - o.y, e.x - o.x)));
        if (arc.IsWholeCircle() || rel <= std::fabs(arc.GetArcAngle())) {
            box.xMin = std::min(box.xMin, e.x);
            box.yMin = std::min(box.yMin, e.y);
            box.xMax = std::max(box.xMax, e.x);
            box.yMax = std::max(box.yMax, e.y);
        }
    }
}

}  // namespace

bool CleanContour(Contour& c)
{
    Contour out;
    out.reserve(c.size());
    for (const Vertex& v : c) {
        // The distance is taken to the last kept vertex, not to the previous input vertex. A chain
        // of vertices 0.6 Eps apart on a line therefore loses every second one instead of
        // collapsing into a single point.
        if (!out.empty() && Dist(out.back().c, v.c) < Eps) {
            // The zero-length edge from out.back() to v goes; v's outgoing edge leaves from out.back().
            out.back().arcAngle = v.arcAngle;
            continue;
        }
        out.push_back(v);
    }
    while (out.size() > 1 && Dist(out.back().c, out.front().c) < Eps) out.pop_back();
    // The cleaned list is stored before the size check, so the contour has changed even when the
    // result is false. Create and SetContours pass in copies and are not affected by this.
    c.swap(out);
    return c.size() >= 3;
}

Box2DData ContourBox(const Contour& contour)
{
    Box2DData box;
    if (contour.empty()) return box;
    // The box starts from a real vertex so that the default values of Box2DData do not take part
    // in the minimum and maximum. An empty contour returns the default box.
    box.xMin = box.xMax = contour[0].c.x;
    box.yMin = box.yMax = contour[0].c.y;
    for (size_t i = 0; i < contour.size(); ++i) {
        const Coord& c = contour[i].c;
        box.xMin = std::min(box.xMin, c.x);
        box.yMin = std::min(box.yMin, c.y);
        box.xMax = std::max(box.xMax, c.x);
        box.yMax = std::max(box.yMax, c.y);
        if (contour[i].arcAngle != 0.0) {
            GenArc arc = EdgeArc(contour, i);
            if (!arc.IsDegenerate()) AddArcExtremes(box, arc);
        }
    }
    return box;
}

}  // namespace Internal

namespace {

// Gives the caller an error code to return in one statement. The pointer is stored, not the text,
// so the text must outlive the call; the callers here pass string literals.
GSErrCode Fail(const char** reason, const char* text)
{
    if (reason != nullptr) *reason = text;
    return ErrParam;
}

bool Finite(const Coord& c) { return std::isfinite(c.x) && std::isfinite(c.y); }

// One straight edge of a chord ring with its bounding box, and with enough of its origin to tell
// neighbouring edges, other contours and other polygons apart in the pair tests.
struct Seg {
    Sector s;
    double xMin, xMax, yMin, yMax;
    int contour;
    // This counts the points of the chord ring, not the polygon's vertices.
    int index;
    int side;  // which polygon (pair tests) or 0
};

std::vector<Seg> MakeSegs(const std::vector<std::vector<Coord>>& rings, int side)
{
    std::vector<Seg> segs;
    for (size_t c = 0; c < rings.size(); ++c) {
        const auto& r = rings[c];
        for (size_t i = 0; i < r.size(); ++i) {
            Seg g;
            // The modulo adds the closing edge, which the rings do not repeat as a point.
            g.s = Sector(r[i], r[(i + 1) % r.size()]);
            g.xMin = std::min(g.s.c1.x, g.s.c2.x);
            g.xMax = std::max(g.s.c1.x, g.s.c2.x);
            g.yMin = std::min(g.s.c1.y, g.s.c2.y);
            g.yMax = std::max(g.s.c1.y, g.s.c2.y);
            g.contour = static_cast<int>(c);
            g.index = static_cast<int>(i);
            g.side = side;
            segs.push_back(g);
        }
    }
    return segs;
}

// Calls f(a, b) for every pair of segments whose boxes, grown by Eps, overlap; stops when f returns true.
template <class F>
bool AnyClosePair(std::vector<Seg> segs, F f)
{
    // The sweep needs the order by xMin alone. The further keys fix the order of ties, so that the
    // same input meets its pairs in the same order and stops at the same one. The two segments
    // passed to f come in this order, not in ring order.
    std::sort(segs.begin(), segs.end(), [](const Seg& a, const Seg& b) {
        if (a.xMin != b.xMin) return a.xMin < b.xMin;
        if (a.side != b.side) return a.side < b.side;
        if (a.contour != b.contour) return a.contour < b.contour;
        return a.index < b.index;
    });
    for (size_t i = 0; i < segs.size(); ++i) {
        // As the segments are sorted by xMin, the first one that starts beyond the right end of
        // segment i ends the inner loop: later ones start no farther left.
        for (size_t j = i + 1; j < segs.size() && segs[j].xMin <= segs[i].xMax + Eps; ++j) {
            if (segs[j].yMin > segs[i].yMax + Eps || segs[i].yMin > segs[j].yMax + Eps) continue;
            if (f(segs[i], segs[j])) return true;
        }
    }
    return false;
}

std::vector<std::vector<Coord>> Rings(const std::vector<Contour>& contours)
{
    std::vector<std::vector<Coord>> rings;
    rings.reserve(contours.size());
    // Ring k comes from contour k, so Seg::contour also indexes the polygon's contours.
    for (const auto& c : contours) rings.push_back(Internal::ApproximateContour(c));
    return rings;
}

// Tells whether p lies strictly between an arc and its chord: inside the arc's circle and on the
// same side of the chord as the arc's middle point. This also works for arcs of more than a half
// turn. Points exactly on the chord or the circle give false.
bool InsideArcSegment(const GenArc& arc, const Coord& p)
{
    if (arc.IsDegenerate()) return false;
    if (!(Dist(arc.GetOrigo(), p) < arc.GetMainAxisLength())) return false;
    Coord m = arc.GetPointAtAngle(arc.GetArcAngle() * 0.5);
    Vector chord = arc.GetEndC() - arc.GetBegC();
    double sp = Cross(chord, p - arc.GetBegC());
    double sm = Cross(chord, m - arc.GetBegC());
    return (sp > 0.0 && sm > 0.0) || (sp < 0.0 && sm < 0.0);
}

// Even-odd inside test over all contours (the boundary not considered).
bool InsideEvenOdd(const std::vector<Contour>& contours, const Coord& p)
{
    bool inside = false;
    for (const Contour& c : contours) {
        const size_t n = c.size();
        for (size_t i = 0; i < n; ++i) {
            const Coord& a = c[i].c;
            const Coord& b = c[(i + 1) % n].c;
            // An end at exactly the height of p counts as below it. For edges running from y = 0
            // to 1 and from 1 to 2 with p.y = 1, only the second counts, so a ray through their
            // common vertex is not counted twice. Horizontal edges never pass, which keeps the
            // division below from dividing by zero.
            if ((a.y > p.y) != (b.y > p.y)) {
                double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
                if (p.x < x) inside = !inside;
            }
            // The crossing test above sees the chord in place of the arc. Between chord and arc
            // its answer is the wrong way round, for an outward bulge as well as for an inward
            // one, so one more flip corrects both.
            if (c[i].arcAngle != 0.0 && InsideArcSegment(Internal::EdgeArc(c, i), p)) inside = !inside;
        }
    }
    return inside;
}

bool OnBoundary(const std::vector<Contour>& contours, const Coord& p)
{
    for (const Contour& c : contours) {
        const size_t n = c.size();
        for (size_t i = 0; i < n; ++i) {
            if (c[i].arcAngle != 0.0) {
                GenArc arc = Internal::EdgeArc(c, i);
                if (!arc.IsDegenerate()) {
                    if (ValidGenArcPointEps(arc, p, Eps)) return true;
                    // The chord of a real arc is not part of the boundary and must not be tested.
                    // A degenerate arc falls through and is tested as a straight edge.
                    continue;
                }
            }
            if (IsSectorPointIntersect(Sector(c[i].c, c[(i + 1) % n].c), p, Eps)) return true;
        }
    }
    return false;
}

}  // namespace

// ---- creation ------------------------------------------------------------------------------------------

CustomIrregularPolygon2D::CustomIrregularPolygon2D(const GS::Array<Coord>& points)
    : CustomIrregularPolygon2D(points.GetContent(), points.GetSize())
{
}

CustomIrregularPolygon2D::CustomIrregularPolygon2D(const GS::Array<API_Coord>& points)
{
    // A constructor cannot return the error of Create. When the points are rejected the polygon
    // stays empty, so a caller who needs to know must check for that or call Create directly.
    Create(points.GetContent(), static_cast<Int32>(points.GetSize()), nullptr, 0, nullptr, 0, 0);
}

CustomIrregularPolygon2D::CustomIrregularPolygon2D(const Coord* points, UIndex count)
{
    std::vector<API_Coord> pts;
    pts.reserve(count);
    for (UIndex i = 0; i < count; ++i) pts.push_back(points[i]);
    // No flags are set: the points form one contour, with no empty first entry and no arcs. A
    // closing repeat is allowed but not required, as CleanContour drops it.
    Create(pts.data(), static_cast<Int32>(pts.size()), nullptr, 0, nullptr, 0, 0);
}

CustomIrregularPolygon2D::CustomIrregularPolygon2D(const Coord& a, const Coord& b, const Coord& c)
{
    API_Coord pts[3] = {a, b, c};
    Create(pts, 3, nullptr, 0, nullptr, 0, 0);
}

GSErrCode CustomIrregularPolygon2D::Create(const API_Coord* coords, Int32 nVertices, const API_PolyArc* arcs,
                                          Int32 nArcs, const Int32* contourEnds, Int32 nContours, UInt32 flags,
                                          const char** reason)
{
    // The result is built in local variables and swapped in at the end, so an error leaves the
    // polygon as it was. nVertices includes the closing repeats but not an empty first entry.
    if (nVertices < 0) return Fail(reason, "negative vertex count");
    if (nVertices == 0) {
        contours_.clear();
        return NoError;
    }
    if (coords == nullptr) return Fail(reason, "no coordinates");
    // With an empty first entry, entries 1 to nVertices are read, so the array must hold nVertices
    // + 1 entries.
    const Int32 base = (flags & PolyFlag_FirstEntryEmpty) != 0 ? 1 : 0;
    std::vector<Coord> v(static_cast<size_t>(nVertices));
    for (Int32 i = 0; i < nVertices; ++i) {
        v[i] = coords[base + i];
        if (!Finite(v[i])) return Fail(reason, "a coordinate is not a finite number");
    }
    // Contour ranges as vertex numbers first..last (1-based).
    std::vector<std::array<Int32, 2>> ranges;
    // Ends of {0, 5, 9} with nine vertices give the ranges 1..5 and 6..9. When the array is
    // missing or nContours is 0, all vertices form a single contour.
    if ((flags & PolyFlag_ContourEnds) != 0 && contourEnds != nullptr && nContours > 0) {
        if (contourEnds[0] != 0) return Fail(reason, "contour end entry 0 is not 0");
        for (Int32 k = 1; k <= nContours; ++k) {
            if (contourEnds[k] <= contourEnds[k - 1]) return Fail(reason, "contour ends not increasing");
            ranges.push_back({contourEnds[k - 1] + 1, contourEnds[k]});
        }
        if (contourEnds[nContours] != nVertices) return Fail(reason, "last contour end differs from the vertex count");
    } else if ((flags & PolyFlag_ContourEnds) != 0 && nContours < 0) {
        return Fail(reason, "negative contour count");
    } else {
        ranges.push_back({1, nVertices});
    }
    // Arc angle per edge, by the edge's begin vertex number.
    std::vector<double> edgeArc(static_cast<size_t>(nVertices) + 1, 0.0);
    // Kept apart from edgeArc, because a record with a negligible angle claims its edge too while
    // the angle there stays 0.0.
    std::vector<bool> edgeSet(static_cast<size_t>(nVertices) + 1, false);
    if ((flags & PolyFlag_Arcs) != 0 && arcs != nullptr && nArcs > 0) {
        // Edges are numbered from 1 here. Arc records that count from 0 are shifted: {3, 4} names
        // the edge from vertex 4 to vertex 5.
        const Int32 shift = (flags & PolyFlag_ArcIndicesFrom1) != 0 ? 0 : 1;
        for (Int32 i = 0; i < nArcs; ++i) {
            Int32 b = arcs[i].begIndex + shift, e = arcs[i].endIndex + shift;
            double a = arcs[i].arcAngle;
            if (!std::isfinite(a) || std::fabs(a) >= TwoPi) return Fail(reason, "arc angle out of range");
            // The end must directly follow the begin, so an arc on the closing edge can be given
            // only when the contour repeats its first vertex.
            if (b < 1 || e != b + 1 || e > nVertices) return Fail(reason, "arc record names no edge");
            bool sameContour = false;
            // Vertex numbers run on through the contours, so consecutive numbers alone could join
            // the last vertex of one contour to the first of the next.
            for (const auto& r : ranges) sameContour = sameContour || (b >= r[0] && e <= r[1]);
            if (!sameContour) return Fail(reason, "arc record spans two contours");
            // The first record of an edge wins; later ones for the same edge are still checked but
            // have no effect.
            if (edgeSet[b]) continue;
            edgeSet[b] = true;
            // Angles below Eps stay exactly 0.0. The other functions tell straight edges from arcs
            // by comparing with 0.0, so SetContours keeps the same rule.
            if (std::fabs(a) >= Eps) edgeArc[b] = a;
        }
    }
    std::vector<Contour> result;
    for (const auto& r : ranges) {
        Contour c;
        for (Int32 k = r[0]; k <= r[1]; ++k) c.push_back(Vertex{v[k - 1], edgeArc[k]});
        if ((flags & PolyFlag_ClosedByRepeat) != 0 && (c.size() < 2 || Dist(c.front().c, c.back().c) >= Eps))
            return Fail(reason, "contour not closed by repeating its first vertex");
        // The closing repeat is dropped here, so the stored contours have at least three vertices
        // and no repeat. The check for the repeat has to come before this call.
        if (!Internal::CleanContour(c)) return Fail(reason, "contour with fewer than 3 distinct vertices");
        result.push_back(std::move(c));
    }
    contours_.swap(result);
    return NoError;
}

GSErrCode CustomIrregularPolygon2D::SetContours(const std::vector<std::vector<Vertex>>& contours, const char** reason)
{
    std::vector<Contour> result;
    // Each contour is copied because cleaning changes it. An empty list clears the polygon, while
    // an empty contour in the list is an error, since it has fewer than three vertices.
    for (Contour c : contours) {
        for (const Vertex& v : c) {
            if (!Finite(v.c)) return Fail(reason, "a coordinate is not a finite number");
            if (!std::isfinite(v.arcAngle) || std::fabs(v.arcAngle) >= TwoPi) return Fail(reason, "arc angle out of range");
        }
        for (Vertex& v : c) {
            if (std::fabs(v.arcAngle) < Eps) v.arcAngle = 0.0;
        }
        if (!Internal::CleanContour(c)) return Fail(reason, "contour with fewer than 3 distinct vertices");
        result.push_back(std::move(c));
    }
    contours_.swap(result);
    return NoError;
}

// ---- queries -------------------------------------------------------------------------------------------

UIndex CustomIrregularPolygon2D::GetVertexCount() const
{
    size_t n = 0;
    for (const auto& c : contours_) n += c.size();
    return static_cast<UIndex>(n);
}

// Returns the vertices alone, so the shape of arcs is lost. A contour number out of range gives an
// empty array.
GS::Array<Coord> CustomIrregularPolygon2D::GetContourCoords(UIndex contour, bool closed) const
{
    GS::Array<Coord> out;
    if (contour >= contours_.size()) return out;
    for (const Vertex& v : contours_[contour]) out.Push(v.c);
    if (closed && !contours_[contour].empty()) out.Push(contours_[contour].front().c);
    return out;
}

bool CustomIrregularPolygon2D::HasArcs() const
{
    for (const auto& c : contours_) {
        for (const Vertex& v : c) {
            if (v.arcAngle != 0.0) return true;
        }
    }
    return false;
}

Box2DData CustomIrregularPolygon2D::GetBoundBox() const
{
    Box2DData box;
    bool first = true;
    for (const auto& c : contours_) {
        Box2DData b = Internal::ContourBox(c);
        // The first contour's box is taken as it is, so that the default box does not take part in
        // the union.
        if (first) {
            box = b;
            first = false;
        } else {
            box.xMin = std::min(box.xMin, b.xMin);
            box.yMin = std::min(box.yMin, b.yMin);
            box.xMax = std::max(box.xMax, b.xMax);
            box.yMax = std::max(box.yMax, b.yMax);
        }
    }
    return box;
}

double CustomIrregularPolygon2D::CalcSignedArea() const
{
    double a = 0.0;
    // This is the net area only when the holes run against the outer contour, as after Orient: an
    // outer 100 and a hole of -4 give 96, but a hole of the same direction gives 104.
    for (const auto& c : contours_) a += Internal::ContourSignedArea(c);
    return a;
}

double CustomIrregularPolygon2D::CalcArea() const
{
    if (contours_.empty()) return 0.0;
    // Absolute values make the result independent of the contours' directions. It relies on the
    // holes lying inside the outer contour and apart from each other, and this is not checked
    // here.
    double a = std::fabs(Internal::ContourSignedArea(contours_[0]));
    for (size_t i = 1; i < contours_.size(); ++i) a -= std::fabs(Internal::ContourSignedArea(contours_[i]));
    return a;
}

double CustomIrregularPolygon2D::CalcPerimeter() const
{
    // The edges of the holes count as well as those of the outer contour.
    double p = 0.0;
    for (const auto& c : contours_) {
        for (size_t i = 0; i < c.size(); ++i) {
            if (c[i].arcAngle != 0.0) {
                GenArc arc = Internal::EdgeArc(c, i);
                if (!arc.IsDegenerate()) {
                    p += arc.GetArcLength();
                    continue;
                }
            }
            p += Dist(c[i].c, c[(i + 1) % c.size()].c);
        }
    }
    return p;
}

void CustomIrregularPolygon2D::RemoveHoles()
{
    if (contours_.size() > 1) contours_.resize(1);
}

void CustomIrregularPolygon2D::Orient()
{
    for (size_t i = 0; i < contours_.size(); ++i) {
        double a = Internal::ContourSignedArea(contours_[i]);
        // The outer contour becomes counter-clockwise and the holes clockwise, which the plain sum
        // in CalcSignedArea relies on. A contour of zero area is left alone.
        if ((i == 0 && a < 0.0) || (i > 0 && a > 0.0)) Internal::ReverseContour(contours_[i]);
    }
}

bool CustomIrregularPolygon2D::operator==(const CustomIrregularPolygon2D& o) const
{
    // The comparison goes position by position: the same shape with another start vertex,
    // direction or contour order counts as different.
    if (contours_.size() != o.contours_.size()) return false;
    for (size_t i = 0; i < contours_.size(); ++i) {
        if (contours_[i].size() != o.contours_[i].size()) return false;
        for (size_t k = 0; k < contours_[i].size(); ++k) {
            if (contours_[i][k].c != o.contours_[i][k].c || contours_[i][k].arcAngle != o.contours_[i][k].arcAngle)
                return false;
        }
    }
    return true;
}

RelativePosition CustomIrregularPolygon2D::GetPosition(const Coord& p, Int32 boundaryMode) const
{
    if (contours_.empty() || !Finite(p)) return PositionOutside;
    // The boundary comes first because the even-odd test gives no dependable answer for points
    // within Eps of an edge.
    if (OnBoundary(contours_, p)) {
        if (boundaryMode == BoundaryOutside) return PositionOutside;
        // Every mode other than BoundaryOutside and BoundaryReported treats the boundary as
        // inside.
        return boundaryMode == BoundaryReported ? PositionOnBoundary : PositionInside;
    }
    return InsideEvenOdd(contours_, p) ? PositionInside : PositionOutside;
}

RelativePosition CustomIrregularPolygon2D::GetPosition(const CustomIrregularPolygon2D& other, Int32 boundaryMode) const
{
    // PositionInside here means that the two polygons overlap, whichever of them contains the
    // other; it does not mean that other lies wholly inside this one.
    if (contours_.empty() || other.contours_.empty()) return PositionOutside;
    Box2DData a = GetBoundBox(), b = other.GetBoundBox();
    if (a.xMin > b.xMax + Eps || b.xMin > a.xMax + Eps || a.yMin > b.yMax + Eps || b.yMin > a.yMax + Eps)
        return PositionOutside;
    std::vector<Seg> segs = MakeSegs(Rings(contours_), 0);
    std::vector<Seg> otherSegs = MakeSegs(Rings(other.contours_), 1);
    segs.insert(segs.end(), otherSegs.begin(), otherSegs.end());
    bool touch = AnyClosePair(segs, [](const Seg& s, const Seg& t) {
        // Edges of the same polygon meet at their common vertices and say nothing about the other
        // polygon.
        if (s.side == t.side) return false;
        Coord p;
        return XSectorsEps(s.s, t.s, 1, Eps, Eps, &p) > 0;
    });
    if (touch) {
        if (boundaryMode == BoundaryInside) return PositionInside;
        // Close edges may belong to a real overlap or to polygons that lie side by side, and the
        // common area decides. Two squares that share just an edge have none, so they give
        // PositionOnBoundary or PositionOutside, depending on the mode.
        CustomMultiIrregularPolygon2D common = Intersect(other);
        // When the intersection cannot be computed (it is logged), touching edges count as overlap.
        if (common.GetError() != NoError || common.CalcArea() > 0.0) return PositionInside;
        return boundaryMode == BoundaryReported ? PositionOnBoundary : PositionOutside;
    }
    // Apart edges: one lies inside the other or they are apart.
    if (GetPosition(other.contours_[0][0].c, BoundaryOutside) == PositionInside) return PositionInside;
    if (other.GetPosition(contours_[0][0].c, BoundaryOutside) == PositionInside) return PositionInside;
    return PositionOutside;
}

GS::Array<Sector> CustomIrregularPolygon2D::CutElem(const Sector& s, Int32 boundaryMode) const
{
    GS::Array<Sector> pieces;
    const double len = s.GetLength();
    if (contours_.empty() || !Finite(s.c1) || !Finite(s.c2)) return pieces;
    if (!(len >= Eps)) return pieces;
    const Vector u = s.GetDirection() / len;
    // Cuts are distances from s.c1 along the segment. With both ends in the list from the start,
    // the loop over neighbouring cuts covers the whole segment.
    std::vector<double> cuts = {0.0, len};
    auto addPoint = [&](const Coord& p) {
        double t = Dot(p - s.c1, u);
        if (t > 0.0 && t < len) cuts.push_back(t);
    };
    const double sxMin = std::min(s.c1.x, s.c2.x) - Eps, sxMax = std::max(s.c1.x, s.c2.x) + Eps;
    const double syMin = std::min(s.c1.y, s.c2.y) - Eps, syMax = std::max(s.c1.y, s.c2.y) + Eps;
    for (const Contour& c : contours_) {
        for (size_t i = 0; i < c.size(); ++i) {
            const Coord& a = c[i].c;
            const Coord& b = c[(i + 1) % c.size()].c;
            // Arcs are not skipped by this test, as they can bulge out of the box of their two
            // vertices.
            if (c[i].arcAngle == 0.0 && (std::max(a.x, b.x) < sxMin || std::min(a.x, b.x) > sxMax ||
                                         std::max(a.y, b.y) < syMin || std::min(a.y, b.y) > syMax))
                continue;  // a straight edge away from the segment
            if (c[i].arcAngle != 0.0) {
                GenArc arc = Internal::EdgeArc(c, i);
                if (!arc.IsDegenerate()) {
                    Coord r[2];
                    Int32 n = XGenArcSectorEps(arc, s, Eps, r);
                    for (Int32 k = 0; k < n; ++k) addPoint(r[k]);
                    continue;
                }
            }
            Coord p1, p2;
            // Two points come back when the segment runs along the edge, and both ends of the
            // shared stretch become cuts.
            Int32 n = XSectorsEps(s, Sector(a, b), 1, Eps, Eps, &p1, &p2);
            if (n >= 1) addPoint(p1);
            if (n >= 2) addPoint(p2);
        }
    }
    std::sort(cuts.begin(), cuts.end());
    std::vector<double> uniq;
    for (double t : cuts) {
        if (uniq.empty() || t - uniq.back() >= Eps * 0.5) uniq.push_back(t);
    }
    // The end len is missing when the last kept cut lies less than half an Eps before it; that cut
    // is then moved to the end. It cannot be the starting 0, because len is at least Eps.
    if (uniq.back() < len) uniq.back() = len;
    // Classify each stretch by its midpoint; merge neighbouring inside stretches.
    double openStart = -1.0;
    for (size_t k = 0; k + 1 < uniq.size(); ++k) {
        // No edge is crossed between two neighbouring cuts, so the midpoint speaks for the whole
        // stretch. A segment from x = -1 to 5 across a square from 0 to 4 has the cuts 0, 1, 5 and
        // 6, and only the stretch from 1 to 5 is inside.
        Coord mid = s.c1 + u * (0.5 * (uniq[k] + uniq[k + 1]));
        // A stretch is either kept or not, so BoundaryReported is treated like BoundaryInside.
        RelativePosition pos = GetPosition(mid, boundaryMode == BoundaryOutside ? BoundaryOutside : BoundaryInside);
        bool in = pos == PositionInside;
        // A negative openStart means that no piece is open. Further inside stretches leave it
        // unchanged, which joins them into one piece.
        if (in && openStart < 0.0) openStart = uniq[k];
        if (!in && openStart >= 0.0) {
            if (uniq[k] - openStart >= Eps) pieces.Push(Sector(s.c1 + u * openStart, s.c1 + u * uniq[k]));
            openStart = -1.0;
        }
    }
    // A piece still open after the loop reaches the segment's end and takes s.c2 itself, free of
    // rounding.
    if (openStart >= 0.0 && len - openStart >= Eps) pieces.Push(Sector(s.c1 + u * openStart, s.c2));
    // Exact end points where a piece starts or ends at the segment's ends.
    if (!pieces.IsEmpty()) {
        // The pieces are in order along the segment, so only the first can start at s.c1. The
        // tolerance grows with the length because the rounding does.
        if (Dist(pieces[0].c1, s.c1) < 1e-12 * (1.0 + len)) pieces[0].c1 = s.c1;
    }
    return pieces;
}

GS::Array<Sector> CustomIrregularPolygon2D::CutLine(const Coord& p, const Vector& dir) const
{
    GS::Array<Sector> none;
    double dl = dir.GetLength();
    // The negated comparison rejects a direction of length zero and one that is not a number.
    if (contours_.empty() || !(dl > 0.0) || !Finite(p)) return none;
    Box2DData b = GetBoundBox();
    // A segment along the line that covers the whole box.
    double reach = std::hypot(b.xMax - b.xMin, b.yMax - b.yMin) + std::hypot(p.x - b.xMin, p.y - b.yMin) + 1.0;
    Vector u = dir / dl;
    Coord centre = MidPoint({b.xMin, b.yMin}, {b.xMax, b.yMax});
    // The segment is centred on the foot of the box centre, not on p, so a p far away from the
    // polygon is no problem. No point of the box projects farther from that foot than half the
    // diagonal, which reach exceeds.
    double t0 = Dot(centre - p, u);
    return CutElem(Sector(p + u * (t0 - reach), p + u * (t0 + reach)), BoundaryInside);
}

void CustomIrregularPolygon2D::CopyPolygonData(GS::Array<API_Coord>& coords, GS::Array<Int32>& contourEnds,
                                               GS::Array<API_PolyArc>& arcs, UInt32 flags) const
{
    coords.Clear();
    contourEnds.Clear();
    arcs.Clear();
    const bool dummy = (flags & PolyFlag_FirstEntryEmpty) != 0;
    const bool repeat = (flags & PolyFlag_ClosedByRepeat) != 0;
    const bool from1 = (flags & PolyFlag_ArcIndicesFrom1) != 0;
    if (dummy) coords.Push(API_Coord{0.0, 0.0});
    if ((flags & PolyFlag_ContourEnds) != 0) contourEnds.Push(0);
    // Turns an index in coords into the vertex number for arc records. With an empty first entry,
    // index 1 is position 0 and becomes 1 or 0, depending on where the numbering starts.
    auto number = [&](UIndex coordIndex) -> Int32 {
        Int32 position = static_cast<Int32>(coordIndex) - (dummy ? 1 : 0);
        return from1 ? position + 1 : position;
    };
    for (const Contour& c : contours_) {
        const UIndex first = coords.GetSize();
        for (size_t i = 0; i < c.size(); ++i) {
            UIndex idx = coords.GetSize();
            coords.Push(c[i].c);
            if (c[i].arcAngle != 0.0 && (flags & PolyFlag_Arcs) != 0) {
                bool last = i + 1 == c.size();
                // Without the repeat, an arc on the closing edge ends at the contour's first
                // vertex. Create accepts only ends that follow their begin, so such a record can
                // be read back only from an export with PolyFlag_ClosedByRepeat.
                Int32 endNum = last && !repeat ? number(first) : number(idx + 1);
                arcs.Push(API_PolyArc{number(idx), endNum, c[i].arcAngle});
            }
        }
        if (repeat) coords.Push(c.front().c);
        // The end is the number of the contour's last entry counted from 1, repeat included, as
        // Create expects. A triangle and a square with repeats give 0, 4 and 9.
        if ((flags & PolyFlag_ContourEnds) != 0)
            contourEnds.Push(static_cast<Int32>(coords.GetSize()) - (dummy ? 1 : 0));
    }
}

GSErrCode CustomIrregularPolygon2D::CheckValidity(const char** reason) const
{
    if (contours_.empty()) return NoError;
    // The check works on chords and in two steps: first with the tolerance Eps, which also gives
    // the more specific reasons, then exactly on the same rings.
    std::vector<std::vector<Coord>> rings = Rings(contours_);
    std::vector<Seg> segs = MakeSegs(rings, 0);
    // Places where two contours touch (within Eps): the contours and the point.
    struct Touch {
        int a, b;
        Coord p;
    };
    std::vector<Touch> touches;
    const char* problem = nullptr;
    AnyClosePair(segs, [&](const Seg& s, const Seg& t) {
        Coord p1, p2;
        Int32 n = XSectorsEps(s.s, t.s, 1, Eps, Eps, &p1, &p2);
        if (n == 0) return false;
        if (s.contour != t.contour) {
            // Two contours may touch at a single point at a vertex of one of them, no more.
            const bool atVertex = IsNear(p1, s.s.c1) || IsNear(p1, s.s.c2) || IsNear(p1, t.s.c1) || IsNear(p1, t.s.c2);
            if (n != 1 || !atVertex) {
                problem = "two contours cross or share an edge";
                return true;
            }
            // The same touching point can be recorded by several segment pairs, since up to two
            // edges of each contour end there. The repeats are removed further down.
            touches.push_back({std::min(s.contour, t.contour), std::max(s.contour, t.contour), p1});
            return false;
        }
        const int ringSize = static_cast<int>(rings[s.contour].size());
        // Both directions are tested because the pair comes in sweep order; the modulo joins the
        // last edge to the first.
        const bool adjacent = (s.index + 1) % ringSize == t.index || (t.index + 1) % ringSize == s.index;
        if (!adjacent) {
            problem = "a contour touches or crosses itself";
            return true;
        }
        // Neighbouring edges may share only their common vertex.
        const Coord& shared = (s.index + 1) % ringSize == t.index ? s.s.c2 : s.s.c1;
        Coord found[2] = {p1, p2};
        for (Int32 k = 0; k < n; ++k) {
            // Any other common point means that the second edge folds back onto the first, as at a
            // spike without width.
            if (Dist(found[k], shared) > Eps) {
                problem = "a contour runs back over itself";
                return true;
            }
        }
        return false;
    });
    if (problem != nullptr) return Fail(reason, problem);
    // Touching points link contours; a closed chain of links (two contours touching twice, or a ring of
    // contours each touching the next) walls off a part of the inside.
    if (!touches.empty()) {
        const int nContours = static_cast<int>(rings.size());
        std::vector<Coord> points;  // distinct touching points (within Eps)
        std::vector<std::pair<int, int>> links;  // (point, contour)
        for (const Touch& t : touches) {
            int id = 0;
            while (id < static_cast<int>(points.size()) && !IsNear(points[id], t.p)) ++id;
            if (id == static_cast<int>(points.size())) points.push_back(t.p);
            links.push_back({id, t.a});
            links.push_back({id, t.b});
        }
        // Duplicates must go before the links are joined: a link seen a second time would look
        // like a closed chain.
        std::sort(links.begin(), links.end());
        links.erase(std::unique(links.begin(), links.end()), links.end());
        // Union-find over contours and points together: contours have the numbers below nContours,
        // the points follow. With points as nodes of their own, three contours that meet at one
        // point form a star and not a false ring.
        std::vector<int> parent(static_cast<size_t>(nContours) + points.size());
        for (size_t i = 0; i < parent.size(); ++i) parent[i] = static_cast<int>(i);
        auto root = [&](int i) {
            while (parent[i] != i) i = parent[i] = parent[parent[i]];
            return i;
        };
        for (const auto& [point, contour] : links) {
            int a = root(nContours + point), b = root(contour);
            // A link between two nodes that are already joined closes a chain. Contours 0 and 1
            // touching at P and Q give the links P-0, P-1, Q-0 and Q-1; the last one finds Q and 1
            // already joined.
            if (a == b) return Fail(reason, "touching contours cut the inside into pieces");
            parent[a] = b;
        }
    }
    return Internal::CheckRingsExactly(rings, reason);
}

double CustomMultiIrregularPolygon2D::CalcArea() const
{
    double a = 0.0;
    // The pieces are simply summed, so an area covered by two of them would count twice.
    for (const auto& p : *this) a += p.CalcArea();
    return a;
}

// ---- Polygon2DData -------------------------------------------------------------------------------------

GSErrCode ConvertPolygon2DToPolygon2DData(Polygon2DData& data, const CustomIrregularPolygon2D& poly)
{
    // Resets all of data first, the bounding box and status included; a caller who wants to keep
    // those must save them, as OrientPolygon2DData does.
    FreePolygon2DData(data);
    GS::Array<API_Coord> coords;
    GS::Array<Int32> ends;
    GS::Array<API_PolyArc> arcs;
    poly.CopyPolygonData(coords, ends, arcs, PolyFlags_ElementPolygon);
    data.vertices = coords;
    data.contourEnds = ends;
    // The arc list gets an empty entry 0, as CopyPolygonData exports its records from index 0. The
    // counts below leave out entry 0 of the arrays, so an empty polygon gives zeros.
    data.arcs.Push(API_PolyArc{});
    data.arcs.Append(arcs);
    data.nVertices = static_cast<Int32>(coords.GetSize()) - 1;
    data.nContours = static_cast<Int32>(ends.GetSize()) - 1;
    data.nArcs = static_cast<Int32>(arcs.GetSize());
    data.status = 0;
    return NoError;
}

namespace {

bool DataConsistent(const Polygon2DData& d)
{
    // The signs are checked first, as a negative count would turn into a huge number in the casts.
    // Arrays may be longer than needed, and the arc array may be empty when there are no arcs.
    return d.nVertices >= 0 && d.nArcs >= 0 && d.nContours >= 0 &&
           d.vertices.GetSize() >= static_cast<GS::USize>(d.nVertices) + 1 &&
           d.arcs.GetSize() >= static_cast<GS::USize>(d.nArcs) + (d.nArcs > 0 ? 1 : 0) &&
           d.contourEnds.GetSize() >= static_cast<GS::USize>(d.nContours) + 1;
}

}  // namespace

GSErrCode ConvertPolygon2DDataToPolygon2D(CustomIrregularPolygon2D& poly, const Polygon2DData& data)
{
    if (!DataConsistent(data)) return ErrParam;
    if (data.nVertices == 0) {
        poly.Clear();
        return NoError;
    }
    // Skips the unused entry 0 of the arc array; the other two arrays are passed from their
    // beginning.
    const API_PolyArc* arcs = data.nArcs > 0 ? data.arcs.GetContent() + 1 : nullptr;
    CustomIrregularPolygon2D result;
    GSErrCode err = result.Create(data.vertices.GetContent(), data.nVertices, arcs, data.nArcs,
                                  data.contourEnds.GetContent(), data.nContours, PolyFlags_ElementPolygon);
    if (err != NoError) return err;
    // The target is replaced only after Create has succeeded, so on an error it keeps its
    // contents.
    poly = result;
    return NoError;
}

GSErrCode GetPolygon2DDataBoundBox(Polygon2DData& data)
{
    CustomIrregularPolygon2D poly;
    // An empty polygon has no box, so it is reported as an error although the conversion succeeds.
    if (ConvertPolygon2DDataToPolygon2D(poly, data) != NoError || poly.IsEmpty()) return ErrParam;
    data.boundBox = poly.GetBoundBox();
    data.status |= Polygon2DData_BoundBoxComputed;
    return NoError;
}

GSErrCode OrientPolygon2DData(Polygon2DData& data)
{
    CustomIrregularPolygon2D poly;
    if (ConvertPolygon2DDataToPolygon2D(poly, data) != NoError) return ErrParam;
    poly.Orient();
    // The conversion back resets data, so status and box are saved around it. The box remains
    // right, since reversing a contour does not move its edges.
    UInt32 status = data.status;
    Box2DData box = data.boundBox;
    ConvertPolygon2DToPolygon2DData(data, poly);
    data.status = status | Polygon2DData_Oriented;
    data.boundBox = box;
    return NoError;
}

GSErrCode RegularizePolygon2DData(const Polygon2DData& data, bool keepArcs, Int32 holeHandling,
                                  GS::Array<Polygon2DData>& result)
{
    CustomIrregularPolygon2D poly;
    if (ConvertPolygon2DDataToPolygon2D(poly, data) != NoError) return ErrParam;
    // New pieces are appended to result, which is not cleared, so an empty polygon leaves it
    // unchanged.
    if (poly.IsEmpty()) return NoError;
    CustomMultiIrregularPolygon2D pieces;
    // The polygon is passed on whole, arcs included, only when it is valid. An invalid one goes
    // through Regularize even if keepArcs is set.
    if (keepArcs && poly.CheckValidity() == NoError) {
        CustomIrregularPolygon2D oriented = poly;
        oriented.Orient();
        pieces.Push(oriented);
    } else {
        pieces = poly.Regularize();
        if (pieces.GetError() != NoError) return pieces.GetError();
    }
    for (auto& p : pieces) {
        if (holeHandling == 1) p.RemoveHoles();
        Polygon2DData d;
        ConvertPolygon2DToPolygon2DData(d, p);
        // Computed after the holes have been removed, so that box and contours describe the same
        // piece.
        d.boundBox = p.GetBoundBox();
        d.status = Polygon2DData_BoundBoxComputed | Polygon2DData_Oriented;
        result.Push(d);
    }
    return NoError;
}

double CalcSignedArea(const Polygon2DData& data)
{
    CustomIrregularPolygon2D poly;
    // Data that cannot be converted also gives 0.0, so the result does not tell an error from a
    // zero area.
    if (ConvertPolygon2DDataToPolygon2D(poly, data) != NoError) return 0.0;
    return poly.CalcSignedArea();
}

double CalcSignedArea(const CustomIrregularPolygon2D& poly) { return poly.CalcSignedArea(); }

void FreePolygon2DData(Polygon2DData& data) { data = Polygon2DData(); }

RelativePosition CutElemInternal(const Polygon2DData& data, const Coord& p, Int32 boundaryMode)
{
    CustomIrregularPolygon2D poly;
    if (ConvertPolygon2DDataToPolygon2D(poly, data) != NoError) return PositionOutside;
    return poly.GetPosition(p, boundaryMode);
}

GS::Array<Sector> CutElemInternal(const Polygon2DData& data, const Coord& p, const Vector& dir)
{
    CustomIrregularPolygon2D poly;
    // The empty result covers both unusable data and a line that misses the polygon.
    if (ConvertPolygon2DDataToPolygon2D(poly, data) != NoError) return {};
    return poly.CutLine(p, dir);
}

// ---- triangulation of one contour ----------------------------------------------------------------------

GSErrCode CXPoly2Triangles(const Coord* points, Int32 n, GS::Array<Triangle2D>& triangles)
{
    // Cleared before the checks, so the list is empty after every error return.
    triangles.Clear();
    if (points == nullptr || n < 3) return ErrParam;
    for (Int32 i = 0; i < n; ++i) {
        if (!Finite(points[i])) return ErrParam;
    }
    Int32 m = n;
    // At least three points must remain, so three points are never reduced to two; such a list is
    // left to the count of distinct points.
    if (m > 3 && points[m - 1] == points[0]) --m;  // the closing repeat
    Internal::CdtInput in;
    in.x.reserve(static_cast<size_t>(m));
    in.y.reserve(static_cast<size_t>(m));
    for (Int32 i = 0; i < m; ++i) {
        in.x.push_back(points[i].x);
        in.y.push_back(points[i].y);
        in.use.push_back(true);
    }
    Int32 distinct = 0;
    for (Int32 i = 0; i < m; ++i) {
        bool seen = false;
        // Compares with the earlier points and stops at the third distinct one, so the search is
        // long only when many points repeat. The list A, B, A, B has just two and is refused.
        for (Int32 k = 0; k < i && !seen; ++k) seen = points[k] == points[i];
        if (!seen && ++distinct >= 3) break;
    }
    if (distinct < 3) return ErrParam;
    // The segments join neighbouring points into a closed ring, the last one leading back to point
    // 0.
    for (Int32 i = 0; i < m; ++i) in.hullSegments.push_back({i, (i + 1) % m});
    in.hullGiven = true;
    in.mergeDistance = 0.0;
    Internal::CdtOutput out;
    // Running out of memory becomes an error code; other exceptions pass on to the caller.
    try {
        Internal::RunConstrainedDelaunay(in, out);
    } catch (const std::bad_alloc&) {
        return ErrMemoryFull;
    }
    for (const auto& t : out.triangles) {
        Triangle2D tri;
        // The first m entries of points went into the input in the same order, so a triangle's
        // indices can be used on points directly.
        for (int k = 0; k < 3; ++k) tri.vertices[k] = points[t[k]];
        triangles.Push(tri);
    }
    return NoError;
}

GSErrCode CXPoly2Triangles(const GS::Array<Coord>& points, GS::Array<Triangle2D>& triangles)
{
    return CXPoly2Triangles(points.GetContent(), static_cast<Int32>(points.GetSize()), triangles);
}

}  // namespace Geometry
