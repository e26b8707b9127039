// Plain geometric values: planes, angles and rotations.
#include "Geometry/Vectors.hpp"

namespace Geometry {

// Builds planes, brings angles into the range from 0 up to a full turn, and rotates vectors and
// points. Degenerate input gives a neutral answer instead of an error: an invalid plane, angle 0
// or the unrotated vector. Callers therefore have to check a plane's valid flag themselves.
Plane::Plane(const Coord3D& p, const Coord3D& n) : point(p)
{
    double len = n.GetLength();
    if (std::isfinite(len) && len > Eps && std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) {
        normal = n / len;
        valid = true;
    }
}

Plane Plane::FromPoints(const Coord3D& a, const Coord3D& b, const Coord3D& c)
{
    Coord3D u = b - a;
    Coord3D v = c - a;
    Coord3D n = Cross(u, v);
    double nl = n.GetLength();
    double scale = u.GetLength() * v.GetLength();
    Plane result;
    // Collinear (or coinciding) points: the normal is tiny against the edge lengths.
    if (!std::isfinite(nl) || scale <= 0.0 || nl <= 1e-12 * scale) return result;
    result.point = a;
    result.normal = n / nl;
    result.valid = true;
    return result;
}

double Plane::SignedDistance(const Coord3D& p) const
{
    // 0 also means "on the plane", so the result alone does not reveal an invalid plane.
    if (!valid) return 0.0;
    return Dot(p - point, normal);
}

double NormFi02Pi(double angle, double eps)
{
    if (!std::isfinite(angle)) return 0.0;
    double a = std::fmod(angle, TwoPi);
    if (a < 0.0) a += TwoPi;
    // A tiny negative angle plus TwoPi can round to TwoPi itself; this folds it to 0 even when eps
    // is 0.
    if (a >= TwoPi - eps || a < 0.0) a = 0.0;
    return a;
}

double ArcTan(double y, double x)
{
    if (!(std::isfinite(x) && std::isfinite(y)) || (x == 0.0 && y == 0.0)) return 0.0;
    double a = std::atan2(y, x);
    if (a < 0.0) a += TwoPi;
    if (a >= TwoPi) a = 0.0;
    return a;
}

Coord3D TMRotateVect(const Coord3D& v, const Coord3D& axis, double angle)
{
    double len = axis.GetLength();
    // Without a direction there is nothing to turn about.
    if (!(len > 0.0) || !std::isfinite(len)) return v;
    Coord3D k = axis / len;
    double c = std::cos(angle), s = std::sin(angle);
    // v cos + (k x v) sin + k (k . v)(1 - cos)
    return v * c + Cross(k, v) * s + k * (Dot(k, v) * (1.0 - c));
}

Coord RotateCoord(const Coord& p, const Coord& c, double angle)
{
    double cs = std::cos(angle), sn = std::sin(angle);
    double dx = p.x - c.x, dy = p.y - c.y;
    // Turning (2, 0) about (1, 0) by a quarter turn gives (1, 1).
    return {c.x + dx * cs - dy * sn, c.y + dx * sn + dy * cs};
}

}  // namespace Geometry
