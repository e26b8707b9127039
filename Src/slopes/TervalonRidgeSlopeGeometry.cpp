// The foot line of a ridge slope: where the sloping surface hung from a ridge line at a slope angle, on one
// side of it, meets a terrain surface.
//
// Every ridge vertex gets a ray, the line along which the slope runs down (or up) from it; the ray's hit on
// the terrain on the sloping side is the vertex's foot. Rays that cross another ray in plan are dropped (the
// first and the last never), loops of the foot line are cut away, and between two consecutive feet the
// vertices of the terrain's cut with the plane through the ridge vertex and the two feet are inserted, so
// that the foot line follows the terrain. Nothing here changes an element.
//
// Contents, in order: slope vectors and plane intersections; a ray against the terrain; the foot line of a
// set of rays (crossing rays, loops, bend points); the foot line of one ridge object.
#include <cmath>
#include <cstring>
#include <vector>

#include "Geometry/Sectors.hpp"
#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/GEOM.hpp"
#include "foundation/RARUrud.hpp"
#include "slopes/SlopeSupport.hpp"

namespace {

constexpr double Eps = GEOM::Eps;
// The window of the angle at a bend point between the directions to the two feet (see PassesAngleTest).
constexpr double LensLow = 0.7 * GEOM::Pi;
constexpr double LensHigh = 1.3 * GEOM::Pi;
// A point lies on a plan segment within this part of the segment's length.
constexpr double OnSegmentShare = 0.01;
// Bounds of the two walks along the cut pieces, in steps per piece.
constexpr int ForwardStepsPerPiece = 5;
constexpr int WalkStepsPerPiece = 10;

GEOM::Vector3D V(const API_Coord3D& c) { return GEOM::Vector3D(c.x, c.y, c.z); }
API_Coord3D C(const GEOM::Vector3D& v) { return API_Coord3D{v.x, v.y, v.z}; }
Geometry::Coord Plan(const API_Coord3D& c) { return Geometry::Coord(c.x, c.y); }

bool SamePlan(const API_Coord& a, const API_Coord& b) { return std::fabs(a.x - b.x) < Eps && std::fabs(a.y - b.y) < Eps; }
bool SamePlan(const API_Coord3D& a, const API_Coord3D& b) { return SamePlan(API_Coord{a.x, a.y}, API_Coord{b.x, b.y}); }

// The plane of a triangle; false for a triangle without area (its normal would be shorter than the tolerance).
bool TrianglePlane(const Geometry::Triangle3D& t, GEOM::Plane& plane)
{
    const GEOM::Vector3D p1 = V(t[0]), p2 = V(t[1]), p3 = V(t[2]);
    if ((p1 - p2).Vectorial(p2 - p3).GetLength() < Eps) return false;
    plane = GEOM::Plane(p1, p2, p3);
    return !plane.degenerate;
}

// The terrain height under a plan point, or `otherwise` where the triangles give none.
double TerrainHeight(const TypVektor<Geometry::Triangle3D>& triangles, double x, double y, double otherwise)
{
    double z = otherwise;
    Tervalon::GetZPointOnTriangles(triangles, x, y, &z);
    return z;
}

// The pieces of the terrain's cut with the plane: per triangle, the plan segment between the two distinct
// points where the plane meets its edges.
GS::Array<Geometry::Sector> CutPieces(const GEOM::Plane& plane, const TypVektor<Geometry::Triangle3D>& triangles)
{
    GS::Array<Geometry::Sector> pieces;
    for (GS::UIndex i = 0; i < triangles.GetSize(); ++i) {
        const Geometry::Triangle3D& t = triangles[i];
        std::vector<API_Coord> points;
        for (int e = 0; e < 3; ++e) {
            const API_Coord3D& a = t[e];
            const API_Coord3D& b = t[(e + 1) % 3];
            GEOM::Vector3D x;
            if (!plane.InterSectionWithLine(V(a), V(b), x)) continue;
            if (!Tervalon::IsSectorCoord(Geometry::Sector(Plan(a), Plan(b)), x.x, x.y)) continue;
            // A plane through a corner meets two edges there: the corner counts once.
            bool known = false;
            for (const API_Coord& p : points) known = known || SamePlan(p, API_Coord{x.x, x.y});
            if (!known) points.push_back(API_Coord{x.x, x.y});
        }
        if (points.size() == 2) pieces.Push(Geometry::Sector(points[0], points[1]));
    }
    return pieces;
}

bool SharesAnEnd(const Geometry::Sector& a, const Geometry::Sector& b)
{
    return SamePlan(a.c1, b.c1) || SamePlan(a.c1, b.c2) || SamePlan(a.c2, b.c1) || SamePlan(a.c2, b.c2);
}

}  // namespace

// ---- slope vectors and plane intersections -----------------------------------------------------------------

GEOM::Vector3D Tervalon::GetRidgeSlopeVector(const API_Coord3D& a, const API_Coord3D& b, double& angle, bool sideFlag,
                                             bool normal, bool planAxis)
{
    Geometry::Coord3D u(b.x - a.x, b.y - a.y, planAxis ? 0.0 : b.z - a.z);
    // The horizontal perpendicular pointing away from the slope's side.
    const Geometry::Coord3D h = sideFlag ? Geometry::Coord3D(u.y, -u.x, 0.0) : Geometry::Coord3D(-u.y, u.x, 0.0);
    double phi = sideFlag ? -angle : angle;
    if (normal) phi += GEOM::Pi / 2.0;
    const Geometry::Coord3D r = Geometry::TMRotateVect(h, u, phi);
    return GEOM::Vector3D(r.x, r.y, r.z);
}

GEOM::Vector3D Tervalon::SlopePlaneIntersection(const GEOM::Vector3D& normalA, const GEOM::Vector3D& normalB,
                                                const API_Coord3D& point)
{
    const GEOM::Plane a(normalA, V(point));
    const GEOM::Plane b(normalB, V(point));
    GEOM::Vector3D p1, p2;
    // Parallel planes, or a normal too short to give a plane, meet in no line.
    if (!a.InterSectionWithPlane(b, p1, p2)) return GEOM::Vector3D(0.0, 0.0, 0.0);
    return p1 - p2;
}

// ---- a ray against the terrain ------------------------------------------------------------------------------

bool Tervalon::IntersectSectorWithTervasurfaceTriangles(const TypVektor<Geometry::Triangle3D>& triangles, const API_Coord3D& a,
                                                        const API_Coord3D& b, API_Coord3D& hit, double angle)
{
    // A ray without direction meets nothing.
    if ((V(b) - V(a)).IsNull()) return false;
    // A hit below the ridge on a falling slope, or above it on a rising one, lies on the slope's side.
    auto matches = [&](const GEOM::Vector3D& x) {
        return (a.z > x.z + Eps && angle > Eps) || (a.z < x.z - Eps && angle < -Eps);
    };
    auto planDistance = [&](const GEOM::Vector3D& x) { return std::hypot(x.x - a.x, x.y - a.y); };
    bool found = false;
    GEOM::Vector3D best;
    for (GS::UIndex i = 0; i < triangles.GetSize(); ++i) {
        GEOM::Plane plane;
        if (!TrianglePlane(triangles[i], plane)) continue;
        GEOM::Vector3D x;
        if (!plane.InterSectionWithLine(V(a), V(b), x)) continue;
        if (!IsPointInTriangle(x.x, x.y, triangles[i])) continue;
        const bool better = !found || (matches(x) && !matches(best)) ||
                            (matches(x) == matches(best) && planDistance(x) < planDistance(best));
        if (better) best = x;
        found = true;
    }
    if (found) hit = C(best);
    return found;
}

// ---- the foot line of a set of rays -------------------------------------------------------------------------

bool Tervalon::IsSectorCoord(const Geometry::Sector& segment, double x, double y)
{
    return Geometry::IsSectorPointIntersect(segment, Geometry::Coord(x, y), segment.GetLength() * OnSegmentShare);
}

bool Tervalon::PassesAngleTest(const Geometry::Sector& segment, double x, double y)
{
    const GEOM::Vector2D d(segment.c1.x - x, segment.c1.y - y);
    const GEOM::Vector2D e(segment.c2.x - x, segment.c2.y - y);
    double f = std::atan2(d.vectorial(e), -(d * e)) + GEOM::Pi;
    f = f < 0.0 ? std::fabs(f + 2.0 * GEOM::Pi) : std::fabs(f);
    return LensLow < f && f < LensHigh;
}

void Tervalon::SaveImportantPointFromSubSector(const Geometry::Sector& segment, const API_Coord& begin, const API_Coord& end,
                                               GS::Array<API_Coord3D>& points)
{
    for (const API_Coord& c : {begin, end}) {
        bool known = false;
        for (const API_Coord3D& p : points) known = known || SamePlan(API_Coord{p.x, p.y}, c);
        if (!known && PassesAngleTest(segment, c.x, c.y)) points.Push(API_Coord3D{c.x, c.y, 0.0});
    }
}

bool Tervalon::FindImportantPointsInLineChain(const API_Coord3D& p1, const API_Coord3D& p2, GS::Array<Geometry::Sector>& pieces,
                                              GS::Array<API_Coord3D>& points)
{
    points.Clear();
    const Geometry::Sector s(Plan(p1), Plan(p2));
    // Only pieces that reach into the lens between the feet.
    GS::Array<Geometry::Sector> kept;
    for (const Geometry::Sector& piece : pieces)
        if (PassesAngleTest(s, piece.c1.x, piece.c1.y) || PassesAngleTest(s, piece.c2.x, piece.c2.y)) kept.Push(piece);
    pieces = kept;
    const int n = static_cast<int>(kept.GetSize());
    int a = -1;
    for (int k = 0; k < n && a < 0; ++k)
        if (IsSectorCoord(kept[k], p1.x, p1.y)) a = k;
    if (a < 0 || IsSectorCoord(kept[a], p2.x, p2.y)) return false;

    auto collect = [&](int k) { SaveImportantPointFromSubSector(s, kept[k].c1, kept[k].c2, points); };
    // One step of a walk: the first piece (ascending or descending) other than the current one, the start
    // piece and the previous one that shares an end with the current one; -1 when there is none.
    auto neighbour = [&](int current, int previous, bool ascending) {
        for (int i = 0; i < n; ++i) {
            const int k = ascending ? i : n - 1 - i;
            if (k == current || k == a || k == previous) continue;
            if (SharesAnEnd(kept[k], kept[current])) return k;
        }
        return -1;
    };

    collect(a);
    int steps = 0;
    int current = a, previous = -1;
    bool deadEnd = false;
    while (steps < ForwardStepsPerPiece * n + 1) {
        const int next = neighbour(current, previous, true);
        ++steps;
        if (next < 0) {
            deadEnd = true;
            break;
        }
        previous = current;
        current = next;
        collect(current);
        if (IsSectorCoord(kept[current], p2.x, p2.y)) return true;
    }
    if (!deadEnd) return true;

    // Backward, the pieces in descending order, within what is left of both walks' bound.
    points.Clear();
    collect(a);
    current = a;
    previous = -1;
    while (steps < WalkStepsPerPiece * n) {
        const int next = neighbour(current, previous, false);
        ++steps;
        if (next < 0) continue;
        previous = current;
        current = next;
        collect(current);
        if (IsSectorCoord(kept[current], p2.x, p2.y)) return true;
    }
    points.Clear();
    return false;
}

bool Tervalon::LineCrossesItself(GS::Array<API_Coord3D> feet, int count, GS::Array<Geometry::Point2<double>>& crossings)
{
    crossings.Clear();
    const int k = std::min(count, static_cast<int>(feet.GetSize()));
    for (int i = 0; i + 3 <= k; ++i)
        for (int j = i + 1; j <= k - 2; ++j) {
            const Geometry::Sector si(Plan(feet[i]), Plan(feet[i + 1]));
            const Geometry::Sector sj(Plan(feet[j]), Plan(feet[j + 1]));
            Geometry::Coord x;
            if (Geometry::XSectors(si, sj, Geometry::SectorsBothOpen, &x)) crossings.Push(x);
        }
    return !crossings.IsEmpty();
}

void Tervalon::CutLoops(GS::Array<API_Coord3D>& feet, int& count, const GS::Array<Geometry::Point2<double>>& crossings,
                        GS::Array<API_Coord3D>& outOrigins, GS::Array<API_Coord3D>& outFeet, const GS::Array<API_Coord3D>& origins)
{
    outOrigins.Clear();
    outFeet.Clear();
    const int k = std::min({count, static_cast<int>(feet.GetSize()), static_cast<int>(origins.GetSize())});
    if (k <= 0) {
        count = 0;
        return;
    }
    auto onSegment = [&](int i, const Geometry::Coord& x) {
        const Geometry::Sector s(Plan(feet[i]), Plan(feet[i + 1]));
        return Geometry::IsSectorPointIntersect(s, x, s.GetLength() * OnSegmentShare);
    };
    int c = 0;
    while (c < k - 1) {
        outFeet.Push(feet[c]);
        outOrigins.Push(origins[c]);
        int next = c + 1;
        for (const Geometry::Coord& x : crossings) {
            if (!onSegment(c, x)) continue;
            int j = c;
            while (j + 2 <= k - 1 && !onSegment(j + 1, x)) ++j;
            if (j + 2 <= k - 1) {
                // The foot line jumps from F_c to F_(j+2): the points of the loop are left out.
                next = j + 2;
                break;
            }
        }
        c = next;
    }
    outFeet.Push(feet[k - 1]);
    outOrigins.Push(origins[k - 1]);
    count = static_cast<int>(outFeet.GetSize());
}

void Tervalon::IntersectVectorsWithSurface(const GS::Array<GEOM::Vector3D>& directions, const GS::Array<API_Coord3D>& origins,
                                           const API_Coord& offset, const TypVektor<Geometry::Triangle3D>& triangles,
                                           GS::Array<API_Coord3D>& result, double angle)
{
    // 1. Feet, each with the ridge vertex it hangs from; rays that miss the terrain are dropped.
    GS::Array<API_Coord3D> feet, from;
    const GS::UIndex m = std::min(directions.GetSize(), origins.GetSize());
    for (GS::UIndex i = 0; i < m; ++i) {
        const API_Coord3D a{origins[i].x + offset.x, origins[i].y + offset.y, origins[i].z};
        const API_Coord3D b = C(V(a) + directions[i]);
        API_Coord3D hit;
        if (!IntersectSectorWithTervasurfaceTriangles(triangles, a, b, hit, angle)) continue;
        hit.z = TerrainHeight(triangles, hit.x, hit.y, hit.z);
        feet.Push(hit);
        from.Push(a);
    }

    // 2. Crossing rays, one after the other against those still kept; the first and the last stay.
    std::vector<bool> kept(feet.GetSize(), true);
    for (GS::UIndex i = 1; i + 1 < feet.GetSize(); ++i)
        for (GS::UIndex j = 0; j < feet.GetSize(); ++j) {
            if (j == i || !kept[j]) continue;
            const Geometry::Sector ri(Plan(feet[i]), Plan(from[i]));
            const Geometry::Sector rj(Plan(feet[j]), Plan(from[j]));
            if (Geometry::XSectors(ri, rj, Geometry::SectorsBothClosed, nullptr)) {
                kept[i] = false;
                break;
            }
        }
    GS::Array<API_Coord3D> f, o;
    for (GS::UIndex i = 0; i < feet.GetSize(); ++i)
        if (kept[i]) {
            f.Push(feet[i]);
            o.Push(from[i]);
        }

    // 3. Loops, cut while the line crosses itself and a cut removes a point.
    int count = static_cast<int>(f.GetSize());
    GS::Array<Geometry::Point2<double>> crossings;
    while (count >= 3 && LineCrossesItself(f, count, crossings)) {
        GS::Array<API_Coord3D> cutOrigins, cutFeet;
        const int before = count;
        CutLoops(f, count, crossings, cutOrigins, cutFeet, o);
        f = cutFeet;
        o = cutOrigins;
        if (count >= before) break;
    }

    // 4. and 5. The feet with the bend points of the terrain between them.
    if (count < 2) return;
    for (int c = 0; c + 1 < count; ++c) {
        result.Push(f[c]);
        const GEOM::Plane plane(V(o[c]), V(f[c]), V(f[c + 1]));
        if (plane.degenerate) continue;
        GS::Array<Geometry::Sector> pieces = CutPieces(plane, triangles);
        GS::Array<API_Coord3D> bends;
        FindImportantPointsInLineChain(f[c], f[c + 1], pieces, bends);
        for (API_Coord3D p : bends) {
            p.z = TerrainHeight(triangles, p.x, p.y, p.z);
            result.Push(p);
        }
    }
    result.Push(f[count - 1]);
}

// ---- the foot line of one ridge object ----------------------------------------------------------------------

GS::Array<GEOM::Vector3D> Tervalon::RidgeSlopeRays(const GS::Array<API_Coord3D>& p, double angle, bool sideFlag)
{
    GS::Array<GEOM::Vector3D> rays;
    const GS::UIndex n = p.GetSize();
    if (n < 2) return rays;
    const bool closed = SamePlan(p[0], p[n - 1]);
    auto fall = [&](GS::UIndex s) {
        GEOM::Vector3D v = GetRidgeSlopeVector(p[s], p[s + 1], angle, sideFlag, false, true);
        v.Normalize();
        return v;
    };
    auto normal = [&](GS::UIndex s) {
        GEOM::Vector3D v = GetRidgeSlopeVector(p[s], p[s + 1], angle, sideFlag, true, true);
        v.Normalize();
        return v;
    };
    // The ray where the slope planes of the segments before and after vertex i meet.
    auto joint = [&](GS::UIndex before, GS::UIndex i) {
        const GEOM::Vector3D d = SlopePlaneIntersection(normal(before), normal(i), p[i]);
        return d.IsNull() ? fall(i) : d;
    };
    for (GS::UIndex i = 0; i < n; ++i) {
        if (i == 0)
            rays.Push(closed ? joint(n - 2, 0) : fall(0));
        else if (i == n - 1)
            rays.Push(closed ? rays[0] : fall(n - 2));
        else
            rays.Push(joint(i - 1, i));
    }
    return rays;
}

void Tervalon::CalculateRidgeSlopeCoordinates(const API_Guid& surface, int index, const API_Element& ridge,
                                              const API_ElementMemo& memo, double angle, int side,
                                              GS::Array<API_Coord3D>& footLine, int& count, API_Coord3D& first,
                                              API_Coord3D& last)
{
    footLine.Clear();
    count = 0;
    if (index < 0) return;
    TypVektor<Geometry::Triangle3D> triangles;
    SlopeSupport::SurfaceTriangles(surface, triangles);

    GS::Array<API_Coord3D> vertices = SlopeSupport::RidgeVertices(ridge, memo);
    if (vertices.GetSize() < 2) return;
    first = vertices[0];
    last = vertices.GetLast();
    // A vertex at its predecessor's plan position has no segment to fall from.
    GS::Array<API_Coord3D> p;
    for (const API_Coord3D& v : vertices)
        if (p.IsEmpty() || !SamePlan(p.GetLast(), v)) p.Push(v);

    const GS::Array<GEOM::Vector3D> rays = RidgeSlopeRays(p, angle, side == 1);
    // A closed ridge's last ray is its first one, from the first vertex, so that the foot line closes
    // whatever height the last vertex has.
    GS::Array<API_Coord3D> origins = p;
    if (origins.GetSize() >= 2 && SamePlan(origins[0], origins.GetLast())) origins.GetLast() = origins[0];
    GS::Array<API_Coord3D> points;
    IntersectVectorsWithSurface(rays, origins, API_Coord{0.0, 0.0}, triangles, points, angle);

    // A point at the plan position of one kept already is left out; the last point always stays.
    for (GS::UIndex i = 0; i < points.GetSize(); ++i) {
        bool known = false;
        if (i + 1 < points.GetSize())
            for (const API_Coord3D& k : footLine) known = known || SamePlan(k, points[i]);
        if (!known) footLine.Push(points[i]);
    }
    count = static_cast<int>(footLine.GetSize());
}
