// Double-precision geometry values: plane and space vectors, planes, segments and quadrilaterals.
// Every comparison uses the absolute tolerance GEOM::Eps per component with open bounds:
// b equals a when a - Eps < b < a + Eps. Angles are in radians.
#pragma once

namespace GEOM {

constexpr double Eps = 0.00001;
constexpr double Pi = 3.14159265358979323846;

inline bool IsZero(double v) { return -Eps < v && v < Eps; }
inline bool IsEqual(double a, double b) { return a - Eps < b && b < a + Eps; }

class Vector3D {
public:
    double x = 1.0, y = 0.0, z = 0.0;

    Vector3D() = default;
    Vector3D(double x, double y, double z) : x(x), y(y), z(z) {}
    void Set(double nx, double ny, double nz)
    {
        x = nx;
        y = ny;
        z = nz;
    }

    Vector3D operator+(const Vector3D& w) const { return Vector3D(x + w.x, y + w.y, z + w.z); }
    Vector3D operator-(const Vector3D& w) const { return Vector3D(x - w.x, y - w.y, z - w.z); }
    Vector3D& operator+=(const Vector3D& w);
    Vector3D& operator-=(const Vector3D& w);
    Vector3D operator-() const { return Vector3D(-x, -y, -z); }
    Vector3D operator*(double s) const { return Vector3D(x * s, y * s, z * s); }
    Vector3D& operator*=(double s);
    // A divisor of exactly 0 gives an unchanged copy.
    Vector3D operator/(double s) const;
    // A divisor within the tolerance of 0 leaves the vector unchanged.
    Vector3D& operator/=(double s);
    // Dot product.
    double operator*(const Vector3D& w) const { return x * w.x + y * w.y + z * w.z; }
    // Cross product this x w.
    Vector3D Vectorial(const Vector3D& w) const;

    double GetLength() const;
    // Divides by the length; a length within the tolerance of 0 leaves the vector unchanged.
    void Normalize();
    bool operator==(const Vector3D& w) const { return IsEqual(x, w.x) && IsEqual(y, w.y) && IsEqual(z, w.z); }
    bool operator!=(const Vector3D& w) const { return !(*this == w); }
    bool IsNull() const { return IsZero(x) && IsZero(y) && IsZero(z); }
    // Same or opposite directions, compared on normalised copies.
    bool IsParallel(const Vector3D& w) const;
    // Angle between the two directions, 0 to pi.
    double GetAngle(Vector3D w) const;
    // A perpendicular vector (not normalised).
    Vector3D GetANormal() const;
    // Right-handed rotation about the axis through the origin.
    void Rotate(double angle, const Vector3D& axis);
};

inline Vector3D operator*(double s, const Vector3D& v) { return v * s; }

class Vector2D {
public:
    double x = 1.0, y = 0.0;

    Vector2D() = default;
    Vector2D(double x, double y) : x(x), y(y) {}
    void Set(double nx, double ny)
    {
        x = nx;
        y = ny;
    }

    Vector2D operator+(const Vector2D& w) const { return Vector2D(x + w.x, y + w.y); }
    Vector2D operator-(const Vector2D& w) const { return Vector2D(x - w.x, y - w.y); }
    Vector2D& operator+=(const Vector2D& w);
    Vector2D& operator-=(const Vector2D& w);
    Vector2D operator-() const { return Vector2D(-x, -y); }
    Vector2D operator*(double s) const { return Vector2D(x * s, y * s); }
    Vector2D& operator*=(double s);
    // A divisor of exactly 0 leaves the value unchanged (both forms).
    Vector2D operator/(double s) const;
    Vector2D& operator/=(double s);
    // Dot product.
    double operator*(const Vector2D& w) const { return x * w.x + y * w.y; }
    // Plane cross product x*w.y - y*w.x.
    double vectorial(const Vector2D& w) const { return x * w.y - y * w.x; }

    double GetLength() const;
    void Normalize();
    bool operator==(const Vector2D& w) const { return IsEqual(x, w.x) && IsEqual(y, w.y); }
    bool operator!=(const Vector2D& w) const { return !(*this == w); }
    bool IsNull() const { return IsZero(x) && IsZero(y); }
    bool IsParallel(const Vector2D& w) const;
    Vector2D GetNormal() const { return Vector2D(-y, x); }
    // true: a quarter turn counter-clockwise, false: clockwise.
    void Rotate90(bool counterClockwise);
    // Counter-clockwise by the angle.
    void Rotate(double angle);
    // 0 to pi.
    double GetAngle(Vector2D w) const;
    // Counter-clockwise angle from (1, 0), 0 up to 2 pi.
    double GetClockAngle() const;
    // 1 to 4; the null vector is in quarter 1.
    int GetQuarter() const;
    bool IsOnTheLeftSideOfLine(const Vector2D& a, const Vector2D& b) const;
    bool IsOnTheRightSideOfLine(const Vector2D& a, const Vector2D& b) const;
};

inline Vector2D operator*(double s, const Vector2D& v) { return v * s; }

class Plane {
public:
    Vector3D normal{1.0, 0.0, 0.0};
    Vector3D point{0.0, 0.0, 0.0};
    bool degenerate = false;

    Plane() = default;
    Plane(const Vector3D& p1, const Vector3D& p2, const Vector3D& p3) { Set(p1, p2, p3); }
    Plane(const Vector3D& n, const Vector3D& p) { Set(n, p); }

    // Through three points; degenerate (normal kept) when they do not span a plane.
    void Set(const Vector3D& p1, const Vector3D& p2, const Vector3D& p3);
    // From a normal and a point; degenerate when the normal is too short.
    void Set(const Vector3D& n, const Vector3D& p);

    // Answers `degenerate`: true means the plane is NOT usable.
    bool IsValid() const { return degenerate; }
    Vector3D GetNormal() const { return normal; }
    Vector3D GetPoint() const { return point; }

    // Move this plane's point by the vector and return a copy of the moved plane.
    Plane operator+(const Vector3D& v);
    Plane operator-(const Vector3D& v);

    // The line where the planes meet, as two points 10 apart; false (outputs untouched) when either
    // plane is degenerate or the normals are parallel.
    bool InterSectionWithPlane(const Plane& other, Vector3D& p1, Vector3D& p2) const;
    // The point where the line through a and b meets the plane; false when the line is parallel to it.
    bool InterSectionWithLine(const Vector3D& a, const Vector3D& b, Vector3D& p) const;
    // Height of the plane above the plan point; a vertical plane answers its own point's z.
    double GetZCoord(double x, double y) const;
    // The part of v perpendicular to the normal; (1, 0, 0) for a degenerate plane.
    Vector3D Project(const Vector3D& v) const;
    void Rotate(double angle, const Vector3D& centre, const Vector3D& axis);
};

class Segment3D {
public:
    Vector3D start{0.0, 0.0, 0.0};
    Vector3D end{0.0, 0.0, 0.0};

    Segment3D() = default;
    Segment3D(const Vector3D& s, const Vector3D& e) : start(s), end(e) {}
    bool operator==(const Segment3D& o) const { return start == o.start && end == o.end; }
    bool operator!=(const Segment3D& o) const { return !(*this == o); }
    // Strictly between the ends on the segment's line (an end itself is not on it, unless the
    // segment's ends coincide with it).
    bool IsOnSegment(const Vector3D& p) const;
};

// A convex quadrilateral; edges run 0-1, 1-2, 2-3, 3-0.
class Rectangle {
public:
    Vector2D corners[4] = {Vector2D(0, 0), Vector2D(0, 0), Vector2D(0, 0), Vector2D(0, 0)};

    Rectangle() = default;
    Rectangle(const Vector2D& c0, const Vector2D& c1, const Vector2D& c2, const Vector2D& c3) : corners{c0, c1, c2, c3} {}

    // The other's first corner lies inside this one or on its boundary.
    bool IsInsideAnyVertex(const Rectangle& other) const;
    // Some edge of this one meets some edge of the other.
    bool IsIntersectedWith(const Rectangle& other) const;
    // 0 when the edges meet, -1 when one lies inside the other, else the least distance.
    double GetDistance(const Rectangle& other) const;
};

}  // namespace GEOM
