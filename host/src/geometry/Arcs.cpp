// Circles and circular arcs: construction in the host's three forms, point tests and intersections.
#include "Geometry/Arcs.hpp"

#include <algorithm>

namespace Geometry {

namespace {

// Builds circular arcs from a centre with angles, from two end points with a signed sweep, or from
// a centre with two points, and tests them against points, segments and each other. Input that
// defines no arc yields a degenerate arc, which the point test and the intersections then treat as
// the straight segment from its begin to its end point. The intersections compute candidates on
// the full circles or line, snap them to nearby end points, and keep those that pass
// ValidGenArcPointEps and AddUnique. At most two points result, so callers supply room for two and
// read only the returned count.
bool Finite(const Coord& c) { return std::isfinite(c.x) && std::isfinite(c.y); }

Coord OnCircle(const Coord& o, double r, double ang) { return {o.x + r * std::cos(ang), o.y + r * std::sin(ang)}; }

}  // namespace

GenArc GenArc::CreateCircleArc(const Coord& origo, double radius, double begAng, double endAng, bool reflected)
{
    GenArc arc;
    arc.reflected_ = reflected;
    if (!Finite(origo) || !std::isfinite(radius) || !std::isfinite(begAng) || !std::isfinite(endAng)) {
        arc.origo_ = Finite(origo) ? origo : Coord();
        arc.begC_ = arc.endC_ = arc.origo_;
        return arc;
    }
    double b = NormFi02Pi(begAng, 0.0);
    double e = NormFi02Pi(endAng, 0.0);
    arc.origo_ = origo;
    arc.begAng_ = b;
    arc.endAng_ = e;
    // A negative radius counts by its magnitude, here and in the stored radius.
    arc.begC_ = OnCircle(origo, std::fabs(radius), b);
    arc.endC_ = OnCircle(origo, std::fabs(radius), e);
    if (std::fabs(radius) < Eps) {
        arc.radius_ = 0.0;
        return arc;  // degenerate
    }
    arc.radius_ = std::fabs(radius);
    // The sweep is measured in the direction of travel. From 3π/2 to 0 it is π/2
    // counter-clockwise, but 3π/2 when reflected, which is stored as -3π/2.
    double sweep = reflected ? NormFi02Pi(b - e, 0.0) : NormFi02Pi(e - b, 0.0);
    // Equal angles mean a full turn, which CreateCircle relies on. The difference is tested as
    // well as the sweep because an end a rounding error behind the begin has a sweep of almost 2π.
    if (std::fabs(b - e) <= 1e-12 || sweep <= 1e-12) {
        arc.whole_ = true;
        sweep = TwoPi;
        arc.endC_ = arc.begC_;
    } else if (sweep < Eps) {
        arc.angle_ = 0.0;
        return arc;  // degenerate
    }
    arc.angle_ = reflected ? -sweep : sweep;
    arc.degenerate_ = false;
    return arc;
}

GenArc GenArc::CreateCircleArc(const Coord& beg, const Coord& end, double angle)
{
    GenArc arc;
    arc.begC_ = beg;
    arc.endC_ = end;
    arc.origo_ = MidPoint(beg, end);
    arc.reflected_ = angle < 0.0;
    if (!Finite(beg) || !Finite(end) || !std::isfinite(angle)) {
        if (!Finite(arc.origo_)) arc.origo_ = Coord();
        return arc;
    }
    double c = Dist(beg, end);
    double a = std::fabs(angle);
    // At a full turn the end points would coincide, and coinciding points do not determine a
    // centre.
    if (a < Eps || c < Eps || a >= TwoPi) return arc;  // degenerate
    double s = std::sin(a * 0.5);
    if (!(s > 1e-12)) return arc;
    // Half the chord equals r·sin(a/2), so a chord of 2 with a sweep of π/2 gives a radius of √2.
    double r = c / (2.0 * s);
    if (r < Eps || !std::isfinite(r)) return arc;
    Vector chord = (end - beg) / c;
    // The signed tangent picks the side of the chord: left for a positive sweep below π, right
    // above π, and mirrored for negative sweeps. From (0,0) to (2,0) with π/2 the offset is 1 and
    // the centre (1,1).
    Coord centre = MidPoint(beg, end) + chord.GetLeftNormal() * ((c * 0.5) / std::tan(angle * 0.5));
    if (!Finite(centre)) return arc;
    arc.origo_ = centre;
    arc.radius_ = r;
    arc.begAng_ = ArcTan(beg.y - centre.y, beg.x - centre.x);
    arc.endAng_ = ArcTan(end.y - centre.y, end.x - centre.x);
    arc.angle_ = angle;
    arc.degenerate_ = false;
    return arc;
}

GenArc GenArc::CreateCircleArc(const Coord& origo, const Coord& beg, const Coord& end, ArcDirection direction)
{
    GenArc arc;
    arc.reflected_ = direction == ArcDirection::Clockwise;
    arc.origo_ = Finite(origo) ? origo : Coord();
    arc.begC_ = beg;
    arc.endC_ = end;
    if (!Finite(origo) || !Finite(beg) || !Finite(end)) return arc;
    double r = Dist(origo, beg);
    if (r < Eps) return arc;  // degenerate
    arc.radius_ = r;
    double b = ArcTan(beg.y - origo.y, beg.x - origo.x);
    double e = ArcTan(end.y - origo.y, end.x - origo.x);
    arc.begAng_ = b;
    arc.endAng_ = e;
    // The end point only gives a direction; the radius comes from the begin point. With centre
    // (0,0), begin (2,0) and end (0,5), the stored end is (0,2).
    arc.endC_ = OnCircle(origo, r, e);
    double sweep = arc.reflected_ ? NormFi02Pi(b - e, 0.0) : NormFi02Pi(e - b, 0.0);
    // An end in the begin direction (within Eps along the circle, either side) sweeps nothing.
    if (sweep * r < Eps || (TwoPi - sweep) * r < Eps) {
        // Unlike the form with two angles, coinciding directions here mean an empty sweep and not
        // a whole circle.
        arc.endC_ = beg;
        arc.endAng_ = b;
        arc.angle_ = 0.0;
        return arc;  // degenerate, radius kept
    }
    arc.angle_ = arc.reflected_ ? -sweep : sweep;
    arc.degenerate_ = false;
    return arc;
}

GenArc GenArc::CreateCircle(const Coord& origo, double radius)
{
    return CreateCircleArc(origo, radius, 0.0, 0.0, false);
}

Coord GenArc::GetPointAtAngle(double sweepFromBeg) const
{
    // Without a radius there is nothing to rotate, so the begin point answers for every sweep.
    if (radius_ <= 0.0) return begC_;
    return RotateCoord(begC_, origo_, sweepFromBeg);
}

bool SetGenArc(GenArc& arc, const Coord& beg, const Coord& end, double angle)
{
    // The target is overwritten even when the result is false.
    arc = GenArc::CreateCircleArc(beg, end, angle);
    return !arc.IsDegenerate();
}

bool SetGenArcCircle(GenArc& circle, const Coord& origo, double radius)
{
    circle = GenArc::CreateCircle(origo, radius);
    return !circle.IsDegenerate();
}

bool SetGenArcCircle(GenArc& circle, const GenArc& arc)
{
    return SetGenArcCircle(circle, arc.GetOrigo(), arc.GetMainAxisLength());
}

double CalcAngleRelToGenArcBeg(const GenArc& arc, double dirAngle)
{
    // The result carries the sign of the arc's own sweep. With begin angle 0 and direction 3π/2, a
    // reflected arc gives -π/2 and an unreflected one 3π/2.
    if (arc.IsReflected()) return -NormFi02Pi(arc.GetBegAng() - dirAngle);
    return NormFi02Pi(dirAngle - arc.GetBegAng());
}

bool ValidGenArcPointEps(const GenArc& arc, const Coord& p, double eps)
{
    // Written as a negation so that NaN also becomes zero.
    if (!(eps >= 0.0)) eps = 0.0;
    if (!Finite(p)) return false;
    if (arc.IsDegenerate()) return IsSectorPointIntersect(Sector(arc.GetBegC(), arc.GetEndC()), p, eps);
    const Coord& o = arc.GetOrigo();
    double r = arc.GetMainAxisLength();
    if (std::fabs(Dist(o, p) - r) > eps) return false;
    if (arc.IsWholeCircle()) return true;
    // End points are tested by distance first, because a point slightly before the begin has a
    // relative angle near 2π and would fail the sweep test below.
    if (Dist(arc.GetBegC(), p) <= eps || Dist(arc.GetEndC(), p) <= eps) return true;
    double rel = std::fabs(CalcAngleRelToGenArcBeg(arc, ArcTan(p.y - o.y, p.x - o.x)));
    return rel <= std::fabs(arc.GetArcAngle());
}

namespace {

void AddUnique(Coord* out, Int32& n, const Coord& p, double eps)
{
    for (Int32 i = 0; i < n; ++i) {
        if (Dist(out[i], p) <= eps) return;
    }
    // The first of several close points wins, and the limit protects the callers' two-element
    // arrays.
    if (n < 2) out[n++] = p;
}

}  // namespace

Int32 XGenArcSectorEps(const GenArc& arc, const Sector& s, double eps, Coord result[2])
{
    if (!(eps >= 0.0)) eps = 0.0;
    Coord found[2];
    Int32 n = 0;
    if (arc.IsDegenerate()) {
        Coord p1, p2;
        Int32 k = XSectorsEps(Sector(arc.GetBegC(), arc.GetEndC()), s, 1, eps, eps, &p1, &p2);
        if (k >= 1) AddUnique(found, n, p1, eps);
        if (k >= 2) AddUnique(found, n, p2, eps);
    } else {
        const Coord& o = arc.GetOrigo();
        double r = arc.GetMainAxisLength();
        double len = s.GetLength();
        // A segment no longer than eps is tested as the single point c1, which also avoids
        // dividing by a zero length.
        if (!(len > eps)) {
            if (ValidGenArcPointEps(arc, s.c1, eps)) AddUnique(found, n, s.c1, eps);
        } else {
            Vector u = s.GetDirection() / len;
            double tf = Dot(o - s.c1, u);
            Coord foot = s.c1 + u * tf;
            double h = Dist(o, foot);
            Coord cands[2];
            Int32 nc = 0;
            if (h > r + eps) {
                nc = 0;
            } else if (std::fabs(h - r) <= eps && r * r - h * h <= eps * eps) {
                // Closeness of h to r is not enough for one point: with r = 100 and a gap of 0.001
                // the half chord is still about 0.45, so the squared test must hold too.
                cands[nc++] = foot;  // tangent
            } else {
                // Half the chord cut from the line: r = 5 and h = 3 give 4, one point on each side
                // of the foot.
                double w = std::sqrt(std::max(0.0, r * r - h * h));
                cands[nc++] = s.c1 + u * (tf - w);
                cands[nc++] = s.c1 + u * (tf + w);
            }
            for (Int32 i = 0; i < nc; ++i) {
                Coord p = cands[i];
                // Snap to an end point of the segment or the arc nearby.
                const Coord* ends[4] = {&s.c1, &s.c2, &arc.GetBegC(), &arc.GetEndC()};
                for (const Coord* e : ends) {
                    if (Dist(*e, p) <= eps) {
                        p = *e;
                        break;
                    }
                }
                // Candidates lie on the unbounded line and full circle, so both the segment and
                // the arc's sweep must accept them.
                if (DistanceToSector(s, p) <= eps && ValidGenArcPointEps(arc, p, eps)) AddUnique(found, n, p, eps);
            }
        }
    }
    // Order along the segment.
    if (n == 2 && Dot(found[1] - found[0], s.GetDirection()) < 0.0) std::swap(found[0], found[1]);
    for (Int32 i = 0; i < n; ++i) result[i] = found[i];
    return n;
}

Int32 XGenArcs(const GenArc& a1, const GenArc& a2, Coord result[2])
{
    if (a1.IsDegenerate()) {
        Coord pts[2];
        // The points come back ordered along the first arc's segment, so they need no further
        // sorting.
        Int32 n = XGenArcSectorEps(a2, Sector(a1.GetBegC(), a1.GetEndC()), Eps, pts);
        for (Int32 i = 0; i < n; ++i) result[i] = pts[i];
        return n;
    }
    if (a2.IsDegenerate()) return XGenArcSectorEps(a1, Sector(a2.GetBegC(), a2.GetEndC()), Eps, result);
    const Coord& o1 = a1.GetOrigo();
    const Coord& o2 = a2.GetOrigo();
    double r1 = a1.GetMainAxisLength(), r2 = a2.GetMainAxisLength();
    double d = Dist(o1, o2);
    if (d < Eps) return 0;  // concentric (the same circle or none)
    if (d > r1 + r2 + Eps || d < std::fabs(r1 - r2) - Eps) return 0;
    Vector u = (o2 - o1) / d;
    // Signed distance from o1 to the common chord along the line of centres. Radii 5 and 5 with d
    // = 6 give a = 3 and h = 4.
    double a = (d * d + r1 * r1 - r2 * r2) / (2.0 * d);
    double h2 = r1 * r1 - a * a;
    // The tolerance in the distance check admits circles that just miss touching, where h2 can be
    // negative.
    double h = h2 > 0.0 ? std::sqrt(h2) : 0.0;
    Coord base = o1 + u * a;
    Coord cands[2];
    Int32 nc = 0;
    if (h <= Eps * 0.5) {
        cands[nc++] = base;
    } else {
        cands[nc++] = base + u.GetLeftNormal() * h;
        cands[nc++] = base - u.GetLeftNormal() * h;
    }
    Coord found[2];
    Int32 n = 0;
    for (Int32 i = 0; i < nc; ++i) {
        Coord p = cands[i];
        const Coord* ends[4] = {&a1.GetBegC(), &a1.GetEndC(), &a2.GetBegC(), &a2.GetEndC()};
        for (const Coord* e : ends) {
            if (Dist(*e, p) <= Eps) {
                p = *e;
                break;
            }
        }
        if (ValidGenArcPointEps(a1, p, Eps) && ValidGenArcPointEps(a2, p, Eps)) AddUnique(found, n, p, Eps);
    }
    // Order along the first arc.
    if (n == 2) {
        // Absolute values make the order follow the direction of travel for reflected arcs too.
        double t0 = std::fabs(CalcAngleRelToGenArcBeg(a1, ArcTan(found[0].y - o1.y, found[0].x - o1.x)));
        double t1 = std::fabs(CalcAngleRelToGenArcBeg(a1, ArcTan(found[1].y - o1.y, found[1].x - o1.x)));
        if (t1 < t0) std::swap(found[0], found[1]);
    }
    for (Int32 i = 0; i < n; ++i) result[i] = found[i];
    return n;
}

Int32 FindArc(const API_PolyArc* arcs, Int32 nArcs, Int32 vertexIndex)
{
    if (arcs == nullptr) return -1;
    for (Int32 i = 0; i < nArcs; ++i) {
        // Matches only the arc's begin index; the result is a position in arcs, and the first
        // match wins.
        if (arcs[i].begIndex == vertexIndex) return i;
    }
    return -1;
}

Int32 FindArc(const GS::Array<API_PolyArc>& arcs, Int32 vertexIndex)
{
    return FindArc(arcs.GetContent(), static_cast<Int32>(arcs.GetSize()), vertexIndex);
}

bool ArcGetOrigo(const Coord& beg, const Coord& end, double angle, Coord* origo)
{
    GenArc arc = GenArc::CreateCircleArc(beg, end, angle);
    // The centre is written even on failure, when it is the midpoint of the two points, or a
    // default Coord if that is not finite.
    if (origo != nullptr) *origo = arc.GetOrigo();
    return !arc.IsDegenerate();
}

}  // namespace Geometry
