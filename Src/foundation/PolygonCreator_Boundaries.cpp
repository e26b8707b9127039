// PolygonCreator: boundary input, cutting lines back at the boundary, merging faces, and the point and
// segment queries.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/GEOM.hpp"
#include "Geometry/Arcs.hpp"
#include "Geometry/Sectors.hpp"
#include "foundation/PolygonCreator.hpp"

namespace {

// Turns polygons into straight and arc boundary pieces, trims cutting lines where they meet those
// pieces, merges faces that share sides, and answers where a point or segment lies. Boundary input
// and trimming work on the shared list pieces, so the boundary has to be added before the lines
// are trimmed; with no boundary piece in the list there is nothing to cut at. Merging works on
// faces instead, whose rings hold numbers into sides, the sign giving the walking direction. The
// point and segment queries change nothing: the vertex query reads faces and sides, the other two
// read pieces.
constexpr double kEps = 0.00001;
// Squared, so that squared lengths can be compared with it without taking a root.
constexpr double kMinSideLengthSqr = kEps * kEps;

// The tolerance applies to each axis separately and the bound is open: a difference of exactly
// kEps in x or y is already too much.
bool Near(const API_Coord& a, const API_Coord& b) { return std::fabs(a.x - b.x) < kEps && std::fabs(a.y - b.y) < kEps; }

GEOM::Vector2D Unit(const API_Coord& from, const API_Coord& to)
{
    GEOM::Vector2D v(to.x - from.x, to.y - from.y);
    v.Normalize();
    return v;
}

// Compares directions only, not whether the edges touch. Callers pass edges that follow each other
// on one contour, where equal direction means they continue one straight line. An arc on either
// side gives false, so arcs are never joined.
bool SameDirection(const CutArcLine& a, const CutArcLine& b)
{
    return a.IsStraight() && b.IsStraight() && Unit(a.begC, a.endC) == Unit(b.begC, b.endC);
}

bool IsBoundary(ELineType type) { return type == OuterBoundary || type == HoleBoundary; }

bool TypeMatches(ELineType pieceType, ELineType wanted)
{
    // AnyBoundary stands for outer and hole boundaries alike; another wanted type has to match
    // exactly.
    return wanted == AnyBoundary ? IsBoundary(pieceType) : pieceType == wanted;
}

}  // namespace

// ---- boundary input ----------------------------------------------------------------------------------------

void PolygonCreator::AddBoundaryPolygon(const Geometry::Polygon2DData& polygon)
{
    // Vertices, contour ends and arcs are counted from 1 here, which is why the size checks below
    // ask for one entry more than each count.
    const Int32 nVertices = polygon.nVertices;
    const Int32 nContours = polygon.nContours;
    const Int32 nArcs = polygon.nArcs;
    if (nVertices < 2) return;
    // Data that do not hold what their counts say add nothing.
    if (static_cast<Int64>(polygon.vertices.GetSize()) < static_cast<Int64>(nVertices) + 1 || nContours < 1 ||
        static_cast<Int64>(polygon.contourEnds.GetSize()) < static_cast<Int64>(nContours) + 1 || nArcs < 0 ||
        static_cast<Int64>(polygon.arcs.GetSize()) < static_cast<Int64>(nArcs) + (nArcs > 0 ? 1 : 0))
        return;
    // Contour ends must rise strictly and stay within the vertices, otherwise the loops below
    // would index past the vertex data. The check runs over all contours before the first piece is
    // appended, so a bad contour never leaves half a polygon behind.
    for (Int32 c = 1; c <= nContours; ++c)
        if (polygon.contourEnds[c] <= polygon.contourEnds[c - 1] || polygon.contourEnds[c] > nVertices) return;

    Int32 lastArc = 0;  // arcs are searched forwards from the record after the last one found
    for (Int32 c = 1; c <= nContours; ++c) {
        const ELineType type = c == 1 ? OuterBoundary : HoleBoundary;
        // Entry 0 is the base of the first contour. With ends 0, 5, 10 the first contour has
        // vertices 1 to 5 and the second 6 to 10, each giving four edges, since the last vertex
        // only ends the closing edge.
        const Int32 first = polygon.contourEnds[c - 1] + 1;
        const Int32 last = polygon.contourEnds[c];
        std::vector<CutArcLineWithPoints> contour;
        bool lastMerged = false;
        CutArcLine lastEdge;
        for (Int32 v = first; v < last; ++v) {
            double angle = 0.0;
            // This relies on arc records sorted by begIndex. With records for vertices 2 and 5,
            // vertex 1 finds none and leaves lastArc at 0, vertex 2 takes record 1, and vertex 5
            // takes record 2. A vertex without a record keeps angle 0, a straight edge.
            for (Int32 a = lastArc + 1; a <= nArcs; ++a)
                if (polygon.arcs[a].begIndex == v) {
                    angle = polygon.arcs[a].arcAngle;
                    lastArc = a;
                    break;
                }
            const CutArcLine edge(polygon.vertices[v], polygon.vertices[v + 1], angle, type);
            const bool merge = !contour.empty() && SameDirection(contour.back(), edge);
            // Only the end moves, so a run of collinear edges grows one piece that keeps the start
            // of its first edge.
            if (merge) contour.back().endC = edge.endC;
            else contour.emplace_back(edge);
            if (v == last - 1) {
                lastMerged = merge;
                lastEdge = edge;
            }
        }
        // The closing edge continues the contour's first piece: a contour that starts in the middle of a
        // straight stretch still gives one piece for the stretch.
        if (contour.size() > 1 && SameDirection(lastEdge, contour.front())) {
            contour.front().begC = contour.back().begC;
            contour.pop_back();
            (void)lastMerged;
        }
        for (auto& piece : contour) pieces.Append(piece);
    }
}

void PolygonCreator::AddBoundaryPolygon(const API_ElementMemo& memo)
{
    if (memo.coords == nullptr) return;
    // The counts come from the handle sizes. Entry 0 of coords and pends is no vertex or contour,
    // hence the minus one in the Create call, while the arc records are all passed on.
    const Int32 nCoords = BMGetHandleSize(reinterpret_cast<GSHandle>(memo.coords)) / static_cast<GSSize>(sizeof(API_Coord));
    const Int32 nArcs =
        memo.parcs ? BMGetHandleSize(reinterpret_cast<GSHandle>(memo.parcs)) / static_cast<GSSize>(sizeof(API_PolyArc)) : 0;
    const Int32 nEnds = memo.pends ? BMGetHandleSize(reinterpret_cast<GSHandle>(memo.pends)) / static_cast<GSSize>(sizeof(Int32)) : 0;
    if (nCoords < 2 || nEnds < 2) return;
    Geometry::CustomIrregularPolygon2D poly;
    if (poly.Create(*memo.coords, nCoords - 1, memo.parcs ? *memo.parcs : nullptr, nArcs, *memo.pends, nEnds - 1,
                    Geometry::PolyFlags_ElementPolygon) != NoError)
        return;
    Geometry::Polygon2DData data;
    if (Geometry::ConvertPolygon2DToPolygon2DData(data, poly) != NoError) return;
    if ((data.status & Geometry::Polygon2DData_BoundBoxComputed) == 0 && Geometry::GetPolygon2DDataBoundBox(data) != NoError) {
        Geometry::FreePolygon2DData(data);
        return;
    }
    // Orientation has to be settled before the pieces are appended, because they keep the walking
    // direction and GetSectorPosition decides inside or outside from it.
    if ((data.status & Geometry::Polygon2DData_Oriented) == 0) Geometry::OrientPolygon2DData(data);
    AddBoundaryPolygon(data);
    Geometry::FreePolygon2DData(data);
}

Int32 PolygonCreator::ReduceSimpleLinesToPolyLines()
{
    for (UInt32 i = 0; i < pieces.GetSize(); ++i) {
        CutArcLineWithPoints& piece = pieces[i];
        if (piece.lineType != CutLine) continue;
        // The crossings are collected on copies, so the stored pieces gain no crossing points from
        // this search.
        CutArcLineWithPoints copy = piece;
        for (UInt32 j = 0; j < pieces.GetSize(); ++j) {
            if (!IsBoundary(pieces[j].lineType)) continue;
            CutArcLineWithPoints boundary = pieces[j];
            copy.CrossWithOther(boundary);
        }
        // Crossings at the line's own start are passed over: a line that begins on the boundary
        // would otherwise shrink to nothing. The first remaining one in list order is used.
        const XPoint* hit = nullptr;
        for (UInt32 k = 0; k < copy.xPoints.GetSize() && hit == nullptr; ++k)
            if (std::fabs(copy.xPoints[k].position) >= kEps) hit = &copy.xPoints[k];
        if (hit == nullptr || piece.arcAngle != 0.0) continue;
        const GEOM::Vector2D dir = Unit(piece.begC, piece.endC);
        // The position is applied as a distance from begC. A line from (0,0) to (10,0) with a hit
        // at 4 ends at (4,0) afterwards.
        piece.endC = API_Coord{piece.begC.x + dir.x * hit->position, piece.begC.y + dir.y * hit->position};
    }
    // This is the number of all pieces, not of those shortened.
    return static_cast<Int32>(pieces.GetSize());
}

// ---- merging faces -------------------------------------------------------------------------------------------

Int32 PolygonCreator::UnifyPolygons()
{
    for (UInt32 f = 0; f < faces.GetSize(); ++f) {
        TypVektor<int>& ring = faces[f].sides;
        // 1. Merge every later face that shares a side with this one.
        bool again = true;
        while (again) {
            again = false;
            // Only later faces are compared, as earlier ones have already been merged. After each
            // deletion the search starts again, because the ring and the face numbers have
            // changed.
            for (UInt32 g = f + 1; g < faces.GetSize() && !again; ++g) {
                const TypVektor<int>& other = faces[g].sides;
                for (UInt32 a = 0; a < ring.GetSize() && !again; ++a)
                    for (UInt32 b = 0; b < other.GetSize(); ++b) {
                        if (std::abs(ring[a]) != std::abs(other[b])) continue;
                        // Opposite signs mean neighbours that walk the shared side in opposite
                        // directions. Equal signs count as a duplicate, which is deleted without
                        // touching the ring.
                        if (ring[a] != other[b]) {
                            TypVektor<int> merged;
                            for (UInt32 k = 0; k < a; ++k) merged.Append(ring[k]);
                            // The other ring is inserted in place of the shared side, starting
                            // behind it and wrapping round. Ring 1, 2, 3 and other 4, -2, 5 give
                            // 1, 5, 4, 3.
                            for (UInt32 k = 1; k < other.GetSize(); ++k) merged.Append(other[(b + k) % other.GetSize()]);
                            for (UInt32 k = a + 1; k < ring.GetSize(); ++k) merged.Append(ring[k]);
                            ring = merged;
                        }
                        faces.Delete(g);  // a duplicate, or merged into this face
                        again = true;
                        break;
                    }
            }
        }
        // 2. Spikes: a side walked there and straight back.
        bool spike = true;
        while (spike) {
            spike = false;
            // Faces sharing several sides leave such pairs, since the merge removes just one
            // shared side. Ring 1, 2, 3 with -3, -2, 6 becomes 1, 6, -3, 3 and is reduced here to
            // 1, 6. Removing a pair can bring another together, hence the restart.
            for (UInt32 k = 1; k < ring.GetSize(); ++k)
                if (ring[k] == -ring[k - 1]) {
                    // The higher position goes first, so that k - 1 still names the right entry.
                    ring.Delete(k);
                    ring.Delete(k - 1);
                    spike = true;
                    break;
                }
        }
        // 3. Short sides (all but the last).
        if (ring.GetSize() > 1) {
            // Running backwards keeps the positions still to be visited valid after a deletion.
            for (UInt32 k = ring.GetSize() - 1; k > 0; --k) {
                const CutArcLine& s = sides[std::abs(ring[k - 1])];
                const double dx = s.endC.x - s.begC.x, dy = s.endC.y - s.begC.y;
                if (dx * dx + dy * dy <= kMinSideLengthSqr) ring.Delete(k - 1);
            }
        }
        // 4. Loops: the ring passes one point twice; the narrower part goes. Pairs of equal width are
        //    left alone, and the number of passes is bounded.
        const UInt32 maxPasses = ring.GetSize() * ring.GetSize() + 1;
        for (UInt32 pass = 0; pass < maxPasses; ++pass) {
            const UInt32 n = ring.GetSize();
            bool removed = false;
            for (UInt32 i = 0; i < n && !removed; ++i) {
                const API_Coord p = WalkEnd(ring[i]);
                for (UInt32 step = 1; step < n && !removed; ++step) {
                    const UInt32 j = (i + step) % n;
                    const API_Coord q = WalkEnd(ring[j]);
                    const double dx = q.x - p.x, dy = q.y - p.y;
                    if (dx * dx + dy * dy > kMinSideLengthSqr) continue;
                    // part A: the sides after i up to j; part B: the rest.
                    auto extent = [&](UInt32 from, UInt32 count) {
                        double lo = 1e300, hi = -1e300;
                        for (UInt32 k = 0; k < count; ++k) {
                            const Int32 s = ring[(from + k) % n];
                            for (const API_Coord& c : {WalkStart(s), WalkEnd(s)}) {
                                lo = std::min(lo, c.x);
                                hi = std::max(hi, c.x);
                            }
                        }
                        return hi - lo;
                    };
                    // With n = 8, i = 2 and j = 5, part A is sides 3 to 5 and part B the five
                    // sides 6, 7, 0, 1, 2. Both parts close at the shared point, so either can go
                    // and leave a closed ring.
                    const UInt32 countA = step, countB = n - step;
                    const double wa = extent(i + 1, countA), wb = extent(j + 1, countB);
                    UInt32 dropFrom = 0, dropCount = 0;
                    if (wa < wb - kEps) {
                        dropFrom = i + 1;
                        dropCount = countA;
                    } else if (wb < wa - kEps) {
                        dropFrom = j + 1;
                        dropCount = countB;
                    } else {
                        continue;
                    }
                    TypVektor<int> kept;
                    for (UInt32 k = 0; k < n; ++k) {
                        // rel is the distance from the first dropped side, counted round the ring,
                        // so a part that wraps past the end is dropped correctly. Dropping five
                        // from 6 with n = 8 gives side 1 rel 3 (dropped) and side 3 rel 5 (kept).
                        const UInt32 rel = (k + n - dropFrom % n) % n;
                        if (rel >= dropCount) kept.Append(ring[k]);
                    }
                    ring = kept;
                    removed = true;
                }
            }
            if (!removed) break;
        }
    }
    return static_cast<Int32>(faces.GetSize());
}

// ---- queries ---------------------------------------------------------------------------------------------------

bool PolygonCreator::IsOnCutLines(double x, double y, ELineType lineType) const
{
    const API_Coord p{x, y};
    for (UInt32 i = 0; i < pieces.GetSize(); ++i) {
        const CutArcLine& piece = pieces[i];
        if (!TypeMatches(piece.lineType, lineType) || piece.arcAngle != 0.0) continue;
        // The ends are tested first because a point on an end has no direction to that end for the
        // next test.
        if (Near(p, piece.begC) || Near(p, piece.endC)) return true;
        // Between the ends, the directions from both ends to the point are opposite. On (0,0) to
        // (4,0), the point (1,0) gives (1,0) and (-1,0), a match; (5,0) gives (1,0) twice, no
        // match.
        if (Unit(piece.begC, p) == -Unit(piece.endC, p)) return true;
    }
    return false;
}

bool PolygonCreator::IsOnPolygonVertex(Int32 face, double x, double y) const
{
    if (face < 0 || static_cast<UInt32>(face) >= faces.GetSize()) return false;
    const API_Coord p{x, y};
    const TypVektor<int>& ring = faces[face].sides;
    for (UInt32 k = 0; k < ring.GetSize(); ++k) {
        const CutArcLine& s = sides[std::abs(ring[k])];
        if (Near(p, s.begC) || Near(p, s.endC)) return true;
    }
    return false;
}

// Returns 3 when the segment crosses the boundary. Otherwise its midpoint decides: 1 inside, 2 on
// a straight boundary piece, 0 for the rest.
Int32 PolygonCreator::GetSectorPosition(double x1, double y1, double x2, double y2) const
{
    const Geometry::Coord a(x1, y1), b(x2, y2);
    const Geometry::Sector segment(a, b);
    bool anyStraight = false;
    double maxX = 0.0;
    for (UInt32 i = 0; i < pieces.GetSize(); ++i) {
        const CutArcLine& piece = pieces[i];
        if (!IsBoundary(piece.lineType)) continue;
        Geometry::GenArc arc;
        const bool isArc = !piece.IsStraight() &&
                           Geometry::SetGenArc(arc, Geometry::Coord(piece.begC), Geometry::Coord(piece.endC), piece.arcAngle);
        if (!isArc) {
            const double px = std::max(piece.begC.x, piece.endC.x);
            maxX = anyStraight ? std::max(maxX, px) : px;
            anyStraight = true;
            Geometry::Coord r[2];
            const Int32 n = Geometry::XSectorsEps(segment, Geometry::Sector(Geometry::Coord(piece.begC), Geometry::Coord(piece.endC)),
                                                  1, kEps, kEps, &r[0], &r[1]);
            // Meeting the boundary at one of the segment's own ends is no crossing, so a segment
            // may start or end on it.
            for (Int32 k = 0; k < n; ++k)
                if (!Geometry::IsNear(r[k], a) && !Geometry::IsNear(r[k], b)) return 3;
        } else {
            Geometry::Coord r[2];
            if (Geometry::XGenArcSectorEps(arc, segment, kEps, r) > 0) {
                Geometry::GenArc circle;
                // An arc counts as crossed only when its full circle also meets the segment at two
                // points; a single touch does not give 3.
                if (Geometry::SetGenArcCircle(circle, arc) && Geometry::XGenArcSectorEps(circle, segment, kEps, r) == 2) return 3;
            }
        }
    }
    const Geometry::Coord m((x1 + x2) * 0.5, (y1 + y2) * 0.5);
    // The ray runs rightwards past every piece, also when the midpoint lies right of all of them.
    const double rayEnd = anyStraight ? std::max(maxX, m.x) + 1.0 : x2;
    const Geometry::Sector ray(m, Geometry::Coord(rayEnd, m.y));
    bool haveHit = false, upwards = false, onPiece = false;
    double nearestX = 0.0;
    for (UInt32 i = 0; i < pieces.GetSize(); ++i) {
        const CutArcLine& piece = pieces[i];
        if (!IsBoundary(piece.lineType) || !piece.IsStraight()) continue;
        const Geometry::Sector s{Geometry::Coord(piece.begC), Geometry::Coord(piece.endC)};
        if (Geometry::IsSectorPointIntersect(s, m, kEps)) {
            onPiece = true;
            break;
        }
        // Horizontal pieces run parallel to the ray and have no up or down direction to judge by.
        if (std::fabs(piece.endC.y - piece.begC.y) < kEps) continue;
        Geometry::Coord hit;
        if (Geometry::XSectorsEps(ray, s, 1, kEps, kEps, &hit) < 1) continue;
        // Where the ray passes through a shared vertex, the piece ending there is left out and the
        // one starting there is judged.
        if (Geometry::IsNear(hit, Geometry::Coord(piece.endC))) continue;
        const double dist = hit.x - m.x;
        if (!haveHit || dist < nearestX - kEps) {
            haveHit = true;
            nearestX = dist;
            // On a counterclockwise outline the interior lies left of an upward piece. For the
            // square (0,0) to (4,4) and midpoint (1,2), the ray meets the right side going up,
            // giving 1; from (-1,2) the nearest hit is the left side going down, giving 0.
            upwards = piece.endC.y > piece.begC.y + kEps;
        }
    }
    if (haveHit && upwards) return 1;
    if (onPiece) return 2;
    return 0;
}
