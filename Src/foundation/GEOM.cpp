/*
 * Implements the arithmetic behind the vector, plane and segment types. Angle and parallel tests
 * work on normalised copies, and Normalize leaves a vector shorter than Eps as it is, so a null
 * vector is parallel to no unit vector and stands at pi/2 to it. Planes build on this: unless
 * degenerate, both Set forms store a unit normal beside one point, and the plane intersection and
 * the projection rely on that unit length. Code that writes the public normal directly has to keep
 * it normalised.
 */
#include "foundation/GEOM.hpp"

#include <cmath>

namespace GEOM {

namespace {

double ClampUnit(double v) { return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v); }

}  // namespace

// ---- Vector3D ----------------------------------------------------------------------------------

Vector3D& Vector3D::operator+=(const Vector3D& w)
{
    x += w.x;
    y += w.y;
    z += w.z;
    return *this;
}

Vector3D& Vector3D::operator-=(const Vector3D& w)
{
    x -= w.x;
    y -= w.y;
    z -= w.z;
    return *this;
}

Vector3D& Vector3D::operator*=(double s)
{
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

Vector3D Vector3D::operator/(double s) const
{
    if (s == 0.0)
        return *this;
    return Vector3D(x / s, y / s, z / s);
}

Vector3D& Vector3D::operator/=(double s)
{
    if (IsZero(s))
        return *this;
    x /= s;
    y /= s;
    z /= s;
    return *this;
}

Vector3D Vector3D::Vectorial(const Vector3D& w) const
{
    return Vector3D(y * w.z - z * w.y, z * w.x - x * w.z, x * w.y - y * w.x);
}

double Vector3D::GetLength() const
{
    return std::sqrt(x * x + y * y + z * z);
}

void Vector3D::Normalize()
{
    const double len = GetLength();
    if (IsZero(len))
        return;
    x /= len;
    y /= len;
    z /= len;
}

bool Vector3D::IsParallel(const Vector3D& w) const
{
    Vector3D a = *this;
    Vector3D b = w;
    a.Normalize();
    b.Normalize();
    return a == b || a == -b;
}

double Vector3D::GetAngle(Vector3D w) const
{
    Vector3D a = *this;
    a.Normalize();
    w.Normalize();
    // Rounding can carry the dot product of nearly parallel unit vectors just past +-1.
    return std::acos(ClampUnit(a * w));
}

Vector3D Vector3D::GetANormal() const
{
    // The result is the cross product of this vector with (1, 1, 1), or with (1, 1, 2) when this
    // vector runs along (1, 1, 1) and the first product would vanish. For (1, 1, 1) itself f is 2
    // and the result is (1, -1, 0).
    const double f = IsParallel(Vector3D(1.0, 1.0, 1.0)) ? 2.0 : 1.0;
    return Vector3D(f * y - z, z - f * x, x - y);
}

void Vector3D::Rotate(double angle, const Vector3D& axis)
{
    // Splits the vector over a right-handed basis of the unit axis a and two perpendiculars u and
    // w = a x u, turns the u and w parts by the angle and leaves the part along a alone. Turning
    // (1, 0, 0) by pi/2 about (0, 0, 1) gives (0, 1, 0). The axis must be longer than Eps, or it
    // is not normalised and spans no basis.
    Vector3D a = axis;
    a.Normalize();
    const double f = a.IsParallel(Vector3D(1.0, 1.0, 1.0)) ? 2.0 : 1.0;
    Vector3D u(f * a.y - a.z, a.z - f * a.x, a.x - a.y);
    u.Normalize();
    Vector3D w = a.Vectorial(u);
    w.Normalize();
    const double p = *this * u;
    const double q = *this * w;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double p2 = p * c - q * s;
    const double q2 = q * c + p * s;
    *this = a * (*this * a) + u * p2 + w * q2;
}

// ---- Vector2D ----------------------------------------------------------------------------------

Vector2D& Vector2D::operator+=(const Vector2D& w)
{
    x += w.x;
    y += w.y;
    return *this;
}

Vector2D& Vector2D::operator-=(const Vector2D& w)
{
    x -= w.x;
    y -= w.y;
    return *this;
}

Vector2D& Vector2D::operator*=(double s)
{
    x *= s;
    y *= s;
    return *this;
}

Vector2D Vector2D::operator/(double s) const
{
    if (s == 0.0)
        return *this;
    return Vector2D(x / s, y / s);
}

Vector2D& Vector2D::operator/=(double s)
{
    if (s == 0.0)
        return *this;
    x /= s;
    y /= s;
    return *this;
}

double Vector2D::GetLength() const
{
    return std::sqrt(x * x + y * y);
}

void Vector2D::Normalize()
{
    const double len = GetLength();
    if (IsZero(len))
        return;
    x /= len;
    y /= len;
}

bool Vector2D::IsParallel(const Vector2D& w) const
{
    Vector2D a = *this;
    Vector2D b = w;
    a.Normalize();
    b.Normalize();
    return a == b || a == -b;
}

void Vector2D::Rotate90(bool counterClockwise)
{
    const double ox = x;
    if (counterClockwise) {
        x = -y;
        y = ox;
    } else {
        x = y;
        y = -ox;
    }
}

void Vector2D::Rotate(double angle)
{
    // Both new coordinates are computed before either is stored, because each needs the old x and
    // y.
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double nx = x * c - y * s;
    const double ny = y * c + x * s;
    x = nx;
    y = ny;
}

double Vector2D::GetAngle(Vector2D w) const
{
    Vector2D a = *this;
    a.Normalize();
    w.Normalize();
    return std::acos(ClampUnit(a * w));
}

double Vector2D::GetClockAngle() const
{
    const double angle = Vector2D(1.0, 0.0).GetAngle(*this);
    // GetAngle only answers 0 to pi, so a vector below the x axis is measured the other way round:
    // (0, -1) gives pi/2 there and 2 pi - pi/2 = 3 pi/2 here.
    return y < 0.0 ? 2.0 * Pi - angle : angle;
}

int Vector2D::GetQuarter() const
{
    // Each half axis belongs to exactly one quarter: (0, 1) is in 1, (-1, 0) in 2, (0, -1) in 3
    // and (1, 0) in 4. The comparisons are exact, without Eps.
    if (x >= 0.0 && y > 0.0)
        return 1;
    if (x < 0.0 && y >= 0.0)
        return 2;
    if (x <= 0.0 && y < 0.0)
        return 3;
    if (x > 0.0 && y <= 0.0)
        return 4;
    return 1;
}

bool Vector2D::IsOnTheLeftSideOfLine(const Vector2D& a, const Vector2D& b) const
{
    // The sign of the cross product gives the side as seen when going from a to b. A point on the
    // line gives 0 and so counts as both left and right.
    return (b - a).vectorial(*this - a) >= 0.0;
}

bool Vector2D::IsOnTheRightSideOfLine(const Vector2D& a, const Vector2D& b) const
{
    return (b - a).vectorial(*this - a) <= 0.0;
}

// ---- Plane -------------------------------------------------------------------------------------

void Plane::Set(const Vector3D& p1, const Vector3D& p2, const Vector3D& p3)
{
    const Vector3D d1 = p1 - p2;
    const Vector3D d2 = p2 - p3;
    point = p1;
    // Two coinciding points give a null difference, which IsParallel does not count as parallel to
    // anything longer: such a plane has no normal and is degenerate as well.
    if (d1.IsParallel(d2) || IsZero(d1.GetLength()) || IsZero(d2.GetLength())) {
        degenerate = true;
        return;
    }
    // The order of the points sets the direction of the normal: (0, 0, 0), (1, 0, 0), (0, 1, 0)
    // run counter-clockwise seen from above and give (0, 0, 1).
    Vector3D n = d1.Vectorial(d2);
    n.Normalize();
    // Normalize leaves a product shorter than Eps alone, which is caught here. Perpendicular sides
    // of 0.001 give a length of 0.000001, so very small triangles count as degenerate.
    if (n.IsNull() || IsZero(n.GetLength())) {
        degenerate = true;
        return;
    }
    normal = n;
    degenerate = false;
}

void Plane::Set(const Vector3D& n, const Vector3D& p)
{
    degenerate = IsZero(n.GetLength());
    normal = n;
    normal.Normalize();
    point = p;
}

Plane Plane::operator+(const Vector3D& v)
{
    point += v;
    return *this;
}

Plane Plane::operator-(const Vector3D& v)
{
    point -= v;
    return *this;
}

bool Plane::InterSectionWithPlane(const Plane& other, Vector3D& p1, Vector3D& p2) const
{
    const Vector3D& na = normal;
    const Vector3D& nb = other.normal;
    if (degenerate || other.degenerate || na.IsParallel(nb))
        return false;
    Vector3D dir = na.Vectorial(nb);
    dir.Normalize();
    // Looks for the point of the line that is a combination of both normals, which is the one
    // nearest the origin. The planes x = 2 and y = 3 have h1 = 2, h2 = 3 and c = 0, giving p1 =
    // (2, 3, 0) and p2 10 further along z. The parallel test above keeps det away from 0.
    const double h1 = point * na;
    const double h2 = other.point * nb;
    const double c = na * nb;
    const double det = 1.0 - c * c;
    p1 = na * ((h1 - h2 * c) / det) + nb * ((h2 - h1 * c) / det);
    p2 = p1 + dir * 10.0;
    return true;
}

bool Plane::InterSectionWithLine(const Vector3D& a, const Vector3D& b, Vector3D& p) const
{
    const Vector3D d = b - a;
    // Coinciding a and b also end here, since a null direction gives an angle of pi/2. Otherwise
    // the line is unbounded, so p may lie outside the stretch from a to b.
    if (IsEqual(d.GetAngle(normal), 1.5707963267948966))
        return false;
    const double dn = d * normal;
    if (dn == 0.0)
        return false;
    p = a + d * (((point - a) * normal) / dn);
    return true;
}

double Plane::GetZCoord(double x, double y) const
{
    // A vertical plane has no height above a plan point: answer the plane's own height.
    if (IsZero(normal.z))
        return point.z;
    const Vector3D q(x, y, 0.0);
    return ((point - q) * normal) / normal.z;
}

Vector3D Plane::Project(const Vector3D& v) const
{
    if (degenerate)
        return Vector3D(1.0, 0.0, 0.0);
    return v - normal * (normal * v);
}

void Plane::Rotate(double angle, const Vector3D& centre, const Vector3D& axis)
{
    if (degenerate)
        return;
    Vector3D rel = point - centre;
    rel.Rotate(angle, axis);
    point = centre + rel;
    // The normal is a direction, so it turns about the origin while the point turns about the
    // centre.
    normal.Rotate(angle, axis);
}

// ---- Segment3D ---------------------------------------------------------------------------------

bool Segment3D::IsOnSegment(const Vector3D& p) const
{
    // Between the ends, the directions from start and from end to p are opposite. On a segment
    // from (0, 0, 0) to (4, 0, 0), x = 1 gives (1, 0, 0) and (-1, 0, 0), while x = 5 gives (1, 0,
    // 0) twice and fails.
    Vector3D u = p - start;
    Vector3D w = p - end;
    u.Normalize();
    w.Normalize();
    return u == -w;
}

}  // namespace GEOM
