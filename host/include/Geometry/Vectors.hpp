// Plain geometric values of the host's Geometry library: plan points and vectors, 3D vectors,
// boxes, segments, triangles and planes, with the small angle helpers that go with them.
//
// Conventions of the whole library: lengths in metres, angles in radians, counter-clockwise positive.
// A routine that takes no tolerance uses Geometry::Eps (0.00001 m) for "on a boundary / on an edge".
// No routine returns NaN or infinity for finite input: a degenerate case answers "no result".
#pragma once
#include <cmath>

#include "HostApiBase.hpp"

namespace Geometry {

using GS::UIndex;
using GS::USize;

// The library's default tolerance for coincidence and "on the boundary" (metres).
constexpr double Eps = 0.00001;
constexpr double Pi = 3.14159265358979323846;
constexpr double TwoPi = 2.0 * Pi;

template <class T>
struct Vector2 {
    T x{};
    T y{};

    constexpr Vector2() = default;
    constexpr Vector2(T xx, T yy) : x(xx), y(yy) {}

    Vector2 operator+(const Vector2& o) const { return {x + o.x, y + o.y}; }
    Vector2 operator-(const Vector2& o) const { return {x - o.x, y - o.y}; }
    Vector2 operator-() const { return {-x, -y}; }
    Vector2 operator*(T s) const { return {x * s, y * s}; }
    Vector2 operator/(T s) const { return {x / s, y / s}; }
    Vector2& operator+=(const Vector2& o) { x += o.x; y += o.y; return *this; }
    Vector2& operator-=(const Vector2& o) { x -= o.x; y -= o.y; return *this; }
    Vector2& operator*=(T s) { x *= s; y *= s; return *this; }
    // Exact equality; a component that is not a number is never equal.
    bool operator==(const Vector2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Vector2& o) const { return !(*this == o); }

    T GetLengthSqr() const { return x * x + y * y; }
    T GetLength() const { return std::hypot(x, y); }
    // Unit vector; a vector shorter than 1e-300 is returned unchanged.
    Vector2 GetNormalized() const
    {
        T len = GetLength();
        return len > T(1e-300) ? Vector2(x / len, y / len) : *this;
    }
    void Normalize() { *this = GetNormalized(); }
    // Turned a quarter turn counter-clockwise.
    Vector2 GetLeftNormal() const { return {-y, x}; }
};

template <class T>
inline T Dot(const Vector2<T>& a, const Vector2<T>& b) { return a.x * b.x + a.y * b.y; }
// Plan cross product a.x * b.y - a.y * b.x.
template <class T>
inline T Cross(const Vector2<T>& a, const Vector2<T>& b) { return a.x * b.y - a.y * b.x; }

// A plan point. Converts implicitly from and to the host coordinate API_Coord.
template <class T>
struct Point2 {
    T x{};
    T y{};

    constexpr Point2() = default;
    constexpr Point2(T xx, T yy) : x(xx), y(yy) {}
    constexpr Point2(const API_Coord& c) : x(c.x), y(c.y) {}  // NOLINT: implicit on purpose
    operator API_Coord() const { return API_Coord{x, y}; }     // NOLINT: implicit on purpose
    explicit Point2(const Vector2<T>& v) : x(v.x), y(v.y) {}

    Vector2<T> ToVector() const { return {x, y}; }
    Vector2<T> operator-(const Point2& o) const { return {x - o.x, y - o.y}; }
    Point2 operator+(const Vector2<T>& v) const { return {x + v.x, y + v.y}; }
    Point2 operator-(const Vector2<T>& v) const { return {x - v.x, y - v.y}; }
    Point2& operator+=(const Vector2<T>& v) { x += v.x; y += v.y; return *this; }
    bool operator==(const Point2& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Point2& o) const { return !(*this == o); }
};

using Coord = Point2<double>;
using Vector = Vector2<double>;

inline double Dist(const Coord& a, const Coord& b) { return std::hypot(b.x - a.x, b.y - a.y); }
inline double DistSqr(const Coord& a, const Coord& b)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    return dx * dx + dy * dy;
}
// Both coordinates within eps (strict), the add-on's usual coincidence test.
inline bool IsNear(const Coord& a, const Coord& b, double eps = Eps)
{
    return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps;
}
inline Coord MidPoint(const Coord& a, const Coord& b) { return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5}; }

template <class T>
struct Vector3 {
    T x{};
    T y{};
    T z{};

    constexpr Vector3() = default;
    constexpr Vector3(T xx, T yy, T zz) : x(xx), y(yy), z(zz) {}
    constexpr Vector3(const API_Coord3D& c) : x(c.x), y(c.y), z(c.z) {}  // NOLINT: implicit on purpose
    operator API_Coord3D() const { return API_Coord3D{x, y, z}; }       // NOLINT: implicit on purpose

    Vector3 operator+(const Vector3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vector3 operator-(const Vector3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(T s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(T s) const { return {x / s, y / s, z / s}; }
    Vector3& operator+=(const Vector3& o) { x += o.x; y += o.y; z += o.z; return *this; }
    Vector3& operator-=(const Vector3& o) { x -= o.x; y -= o.y; z -= o.z; return *this; }
    // Exact equality; a component that is not a number is never equal.
    bool operator==(const Vector3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const Vector3& o) const { return !(*this == o); }

    T GetLengthSqr() const { return x * x + y * y + z * z; }
    T GetLength() const { return std::sqrt(GetLengthSqr()); }
    Vector3 GetNormalized() const
    {
        T len = GetLength();
        return len > T(1e-300) ? Vector3(x / len, y / len, z / len) : *this;
    }
    void Normalize() { *this = GetNormalized(); }
};

template <class T>
inline T Dot(const Vector3<T>& a, const Vector3<T>& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
template <class T>
inline Vector3<T> Cross(const Vector3<T>& a, const Vector3<T>& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

using Coord3D = Vector3<double>;

// Axis-parallel plan box.
struct Box2DData {
    double xMin = 0.0;
    double yMin = 0.0;
    double xMax = 0.0;
    double yMax = 0.0;
};

// A plan segment from c1 to c2.
struct Sector {
    Coord c1;
    Coord c2;

    Sector() = default;
    Sector(const Coord& a, const Coord& b) : c1(a), c2(b) {}
    double GetLength() const { return Dist(c1, c2); }
    Vector GetDirection() const { return c2 - c1; }
    bool operator==(const Sector& o) const { return c1 == o.c1 && c2 == o.c2; }
};

// A 3D segment from c1 to c2 (some routines take it as the infinite line through both points).
struct Sector3D {
    Coord3D c1;
    Coord3D c2;
};

// Three 3D vertices. Triangle lists of the add-on are lists of these.
struct Triangle3D {
    API_Coord3D vertices[3] = {};

    Triangle3D() = default;
    Triangle3D(const API_Coord3D& a, const API_Coord3D& b, const API_Coord3D& c) : vertices{a, b, c} {}
    API_Coord3D& operator[](int i) { return vertices[i]; }
    const API_Coord3D& operator[](int i) const { return vertices[i]; }
    // Exact equality of all nine values.
    bool operator==(const Triangle3D& o) const
    {
        for (int i = 0; i < 3; ++i) {
            if (vertices[i].x != o.vertices[i].x || vertices[i].y != o.vertices[i].y || vertices[i].z != o.vertices[i].z)
                return false;
        }
        return true;
    }
    bool operator!=(const Triangle3D& o) const { return !(*this == o); }
};

// A plan triangle (three vertices, the order as produced).
struct Triangle2D {
    Coord vertices[3];
    Coord& operator[](int i) { return vertices[i]; }
    const Coord& operator[](int i) const { return vertices[i]; }
};

// A plane through a point with a unit normal.
class Plane {
public:
    Plane() = default;
    // From a point and a normal; the normal is normalised. Degenerate when the normal is (near) zero.
    Plane(const Coord3D& point, const Coord3D& normal);
    // Through three points (normal = (b - a) x (c - a), counter-clockwise seen from above is up).
    // Degenerate when the points are collinear (or coincide).
    static Plane FromPoints(const Coord3D& a, const Coord3D& b, const Coord3D& c);
    static Plane FromTriangle(const Triangle3D& t) { return FromPoints(t[0], t[1], t[2]); }

    bool IsValid() const { return valid; }
    const Coord3D& GetPoint() const { return point; }
    const Coord3D& GetNormal() const { return normal; }
    // Signed distance of p from the plane (positive on the normal's side); 0 for a degenerate plane.
    double SignedDistance(const Coord3D& p) const;

private:
    Coord3D point;
    Coord3D normal{0.0, 0.0, 1.0};
    bool valid = false;
};

// ---- angles ----------------------------------------------------------------------------------------

// The angle brought into [0, 2*pi); a result within eps below 2*pi becomes 0. Not-a-number stays 0.
double NormFi02Pi(double angle, double eps = 0.0000001);
// Direction angle of the vector (x, y) in [0, 2*pi); 0 for the zero vector. (Arguments as atan2.)
double ArcTan(double y, double x);
// Direction angle of a plan vector in [0, 2*pi).
inline double GetDirAngle(const Vector& v) { return ArcTan(v.y, v.x); }

// Right-hand (Rodrigues) rotation of v by angle about the axis; the axis is normalised here.
// A zero axis leaves v unchanged.
Coord3D TMRotateVect(const Coord3D& v, const Coord3D& axis, double angle);
// Plan rotation of p about the centre c by angle (counter-clockwise positive).
Coord RotateCoord(const Coord& p, const Coord& c, double angle);

}  // namespace Geometry
