// Plan segment intersections, points on segments, projections and line-plane intersections.
#include "Geometry/Sectors.hpp"

#include <algorithm>

namespace Geometry {

double DistanceToSector(const Sector& s, const Coord& p)
{
    Vector d = s.c2 - s.c1;
    double l2 = d.GetLengthSqr();
    if (!(l2 > 0.0)) return Dist(s.c1, p);
    double t = Dot(p - s.c1, d) / l2;
    if (t <= 0.0) return Dist(s.c1, p);
    if (t >= 1.0) return Dist(s.c2, p);
    return Dist(s.c1 + d * t, p);
}

bool IsSectorPointIntersect(const Sector& s, const Coord& p, double eps)
{
    if (!(eps >= 0.0)) eps = 0.0;
    return DistanceToSector(s, p) <= eps;
}

Coord CoordProjSector(const Coord& p, const Sector& s)
{
    Vector d = s.c2 - s.c1;
    double l2 = d.GetLengthSqr();
    if (!(l2 > 0.0) || !std::isfinite(l2)) return s.c1;
    double t = Dot(p - s.c1, d) / l2;
    return s.c1 + d * t;
}

namespace {

// Distance of p from the infinite line of s (s not degenerate).
double LineDistance(const Sector& s, const Coord& p)
{
    Vector d = s.c2 - s.c1;
    return std::fabs(Cross(d, p - s.c1)) / d.GetLength();
}

bool NearEnd(const Sector& s, const Coord& p, double eps)
{
    return Dist(s.c1, p) <= eps || Dist(s.c2, p) <= eps;
}

struct Relation {
    enum Kind { None, Point, Collinear } kind = None;
    Coord point;  // for Point
};

// Relation of two closed segments with tolerances: collinear (eps2), meeting at one point (eps1) or apart.
// A meeting point within eps1 of an end point of either segment is that end point (s1's ends first).
Relation Relate(const Sector& s1, const Sector& s2, double eps1, double eps2)
{
    Relation rel;
    double l1 = s1.GetLength(), l2 = s2.GetLength();
    if (!std::isfinite(l1) || !std::isfinite(l2)) return rel;
    // Collinearity: the shorter segment's ends lie near the longer one's line.
    if (l1 > eps1 || l2 > eps1) {
        const Sector& lng = l1 >= l2 ? s1 : s2;
        const Sector& sht = l1 >= l2 ? s2 : s1;
        if (LineDistance(lng, sht.c1) <= eps2 && LineDistance(lng, sht.c2) <= eps2) {
            // Collinear lines: do the segments share any point?
            Vector u = lng.GetDirection() / lng.GetLength();
            double a0 = Dot(s1.c1 - lng.c1, u), a1 = Dot(s1.c2 - lng.c1, u);
            double b0 = Dot(s2.c1 - lng.c1, u), b1 = Dot(s2.c2 - lng.c1, u);
            double lo = std::max(std::min(a0, a1), std::min(b0, b1));
            double hi = std::min(std::max(a0, a1), std::max(b0, b1));
            if (hi - lo >= -eps1) rel.kind = Relation::Collinear;
            return rel;
        }
    }
    Coord cand;
    bool found = false;
    Vector d1 = s1.GetDirection(), d2 = s2.GetDirection();
    double denom = Cross(d1, d2);
    if (denom != 0.0) {
        Vector w = s2.c1 - s1.c1;
        double t = Cross(w, d2) / denom;
        Coord p = s1.c1 + d1 * t;
        if (std::isfinite(p.x) && std::isfinite(p.y) && DistanceToSector(s1, p) <= eps1 && DistanceToSector(s2, p) <= eps1) {
            cand = p;
            found = true;
        }
    }
    if (!found) {
        // Nearly parallel segments may touch at an end point although their lines meet far away.
        const Coord* ends[4] = {&s1.c1, &s1.c2, &s2.c1, &s2.c2};
        for (int i = 0; i < 4 && !found; ++i) {
            const Sector& other = i < 2 ? s2 : s1;
            if (DistanceToSector(other, *ends[i]) <= eps1) {
                cand = *ends[i];
                found = true;
            }
        }
    }
    if (!found) return rel;
    // Snap to an end point nearby.
    const Coord* ends[4] = {&s1.c1, &s1.c2, &s2.c1, &s2.c2};
    for (const Coord* e : ends) {
        if (Dist(*e, cand) <= eps1) {
            cand = *e;
            break;
        }
    }
    rel.kind = Relation::Point;
    rel.point = cand;
    return rel;
}

}  // namespace

bool XSectors(const Sector& s1, const Sector& s2, Int32 boundaries, Coord* result)
{
    const bool closed1 = (boundaries & 1) != 0;
    const bool closed2 = (boundaries & 2) != 0;
    Relation rel = Relate(s1, s2, Eps, Eps);
    if (rel.kind == Relation::None) return false;
    if (rel.kind == Relation::Point) {
        if (!closed1 && NearEnd(s1, rel.point, Eps)) return false;
        if (!closed2 && NearEnd(s2, rel.point, Eps)) return false;
        if (result != nullptr) *result = rel.point;
        return true;
    }
    // Collinear: overlap along the longer segment's line.
    const Sector& lng = s1.GetLength() >= s2.GetLength() ? s1 : s2;
    double ll = lng.GetLength();
    if (!(ll > 0.0)) {
        // Two (near) points.
        if (!(closed1 && closed2)) return false;
        if (result != nullptr) *result = s1.c1;
        return true;
    }
    Vector u = lng.GetDirection() / ll;
    double a0 = Dot(s1.c1 - lng.c1, u), a1 = Dot(s1.c2 - lng.c1, u);
    double b0 = Dot(s2.c1 - lng.c1, u), b1 = Dot(s2.c2 - lng.c1, u);
    double lo = std::max(std::min(a0, a1), std::min(b0, b1));
    double hi = std::min(std::max(a0, a1), std::max(b0, b1));
    double at;
    if (hi - lo > Eps) {
        // A real overlap: the overlap's point nearest to s1.c1.
        at = std::clamp(a0, lo, hi);
    } else {
        // Touching end to end: only counts when both ends count.
        if (!(closed1 && closed2)) return false;
        at = 0.5 * (lo + hi);
    }
    if (result != nullptr) {
        Coord p = lng.c1 + u * at;
        // Prefer an input end point at that place.
        const Coord* ends[4] = {&s1.c1, &s1.c2, &s2.c1, &s2.c2};
        for (const Coord* e : ends) {
            if (Dist(*e, p) <= Eps) {
                p = *e;
                break;
            }
        }
        *result = p;
    }
    return true;
}

Int32 XSectorsEps(const Sector& s1, const Sector& s2, Int32 boundaryMode, double eps1, double eps2, Coord* result,
                  Coord* result2)
{
    if (!(eps1 >= 0.0)) eps1 = 0.0;
    if (!(eps2 >= 0.0)) eps2 = 0.0;
    const bool closed = boundaryMode != 0;
    Relation rel = Relate(s1, s2, eps1, eps2);
    if (rel.kind == Relation::None) return 0;
    if (rel.kind == Relation::Point) {
        if (!closed && (NearEnd(s1, rel.point, eps1) || NearEnd(s2, rel.point, eps1))) return 0;
        if (result != nullptr) *result = rel.point;
        return 1;
    }
    if (!closed) return 0;
    // Collinear: every end point of one lying on the other, without repeats.
    Coord found[2];
    Int32 n = 0;
    const Coord* ends[4] = {&s1.c1, &s1.c2, &s2.c1, &s2.c2};
    for (int i = 0; i < 4 && n < 2; ++i) {
        const Sector& other = i < 2 ? s2 : s1;
        if (DistanceToSector(other, *ends[i]) > eps1) continue;
        bool repeat = false;
        for (Int32 k = 0; k < n; ++k) repeat = repeat || Dist(found[k], *ends[i]) <= eps1;
        if (!repeat) found[n++] = *ends[i];
    }
    // Without any result pointer the answer is how many points there are; with result alone, a second point
    // is neither written nor counted.
    if (result == nullptr) return n;
    if (n >= 1) *result = found[0];
    if (n >= 2 && result2 != nullptr) *result2 = found[1];
    return result2 != nullptr ? n : std::min<Int32>(n, 1);
}

bool XSector3DPlane(const Sector3D& s, const Plane& plane, Coord3D* result, double eps)
{
    if (!plane.IsValid()) return false;
    Coord3D dir = s.c2 - s.c1;
    double len = dir.GetLength();
    if (!(len > 0.0) || !std::isfinite(len)) return false;
    double dn = Dot(dir, plane.GetNormal());
    if (std::fabs(dn) / len <= eps) return false;  // the line is parallel to the plane
    double t = Dot(plane.GetPoint() - s.c1, plane.GetNormal()) / dn;
    Coord3D p = s.c1 + dir * t;
    if (!(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))) return false;
    if (result != nullptr) *result = p;
    return true;
}

bool XSectorPlane(const Sector3D& s, const Plane& plane, Coord3D* result, double eps)
{
    return XSector3DPlane(s, plane, result, eps);
}

bool XSectorPlane(const Sector3D& s, const Triangle3D& triangle, Coord3D* result, double eps)
{
    return XSector3DPlane(s, Plane::FromTriangle(triangle), result, eps);
}

bool IsLineCoord3D(const Coord3D& a, const Coord3D& b, const Coord3D& p, double eps)
{
    Coord3D d = b - a;
    double l2 = d.GetLengthSqr();
    double dist;
    if (!(l2 > 0.0)) {
        dist = (p - a).GetLength();
    } else {
        double t = std::clamp(Dot(p - a, d) / l2, 0.0, 1.0);
        dist = (a + d * t - p).GetLength();
    }
    return dist <= eps;
}

}  // namespace Geometry
