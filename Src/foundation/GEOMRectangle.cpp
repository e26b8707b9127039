/*
 * Relates two convex quadrilaterals in the plane: containment, crossing edges and least distance.
 * GetDistance runs the edge test first, because only when no edges meet does a single corner tell
 * whether one shape lies wholly inside the other. The remaining case takes the smallest
 * corner-to-corner or corner-to-edge distance.
 */
#include <cmath>

#include "foundation/GEOM.hpp"
#include "Geometry/Sectors.hpp"
#include "Geometry/Vectors.hpp"

namespace GEOM {

namespace {

int SignOf(double s)
{
    if (s < -Eps)
        return -1;
    if (s > Eps)
        return 1;
    return 0;
}

Geometry::Coord ToCoord(const Vector2D& v) { return Geometry::Coord(v.x, v.y); }

}  // namespace

bool Rectangle::IsInsideAnyVertex(const Rectangle& other) const
{
    const Vector2D& q = other.corners[0];
    int seen = 0;
    for (int i = 0; i < 4; ++i) {
        const Vector2D& c = corners[i];
        const Vector2D& d = corners[(i + 1) % 4];
        const double s = (d - c).y * (q - c).x - (d - c).x * (q - c).y;
        // Inside, the point is on the same side of all four edges, whichever way the corners run.
        // A zero means it is on the edge's line, which decides nothing, so the other edges settle
        // it.
        const int sign = SignOf(s);
        if (sign == 0)
            continue;
        if (seen != 0 && sign != seen)
            return false;
        seen = sign;
    }
    return true;
}

bool Rectangle::IsIntersectedWith(const Rectangle& other) const
{
    for (int i = 0; i < 4; ++i) {
        const Geometry::Sector a(ToCoord(corners[i]), ToCoord(corners[(i + 1) % 4]));
        for (int j = 0; j < 4; ++j) {
            const Geometry::Sector b(ToCoord(other.corners[j]), ToCoord(other.corners[(j + 1) % 4]));
            if (Geometry::XSectors(a, b, Geometry::SectorsBothClosed, nullptr))
                return true;
        }
    }
    return false;
}

double Rectangle::GetDistance(const Rectangle& other) const
{
    if (IsIntersectedWith(other))
        return 0.0;
    if (IsInsideAnyVertex(other) || other.IsInsideAnyVertex(*this))
        return -1.0;

    double best = (corners[0] - other.corners[0]).GetLength();
    auto consider = [&best](double candidate) {
        if (candidate < best - Eps)
            best = candidate;
    };
    for (const Vector2D& a : corners)
        for (const Vector2D& b : other.corners)
            consider((a - b).GetLength());

    // Perpendicular distances from every corner of one rectangle to every edge of the other.
    auto edgesTo = [&consider](const Rectangle& edges, const Rectangle& points) {
        for (int i = 0; i < 4; ++i) {
            const Vector2D& s = edges.corners[i];
            const Vector2D& e = edges.corners[(i + 1) % 4];
            const Vector2D edge = e - s;
            const double edgeLength = edge.GetLength();
            for (const Vector2D& q : points.corners) {
                const Vector2D toQ = q - s;
                const double len = toQ.GetLength();
                const double t = Geometry::NormFi02Pi(edge.GetAngle(toQ), 0.0000001);
                // A perpendicular counts only if its foot falls on the edge. For the edge (0, 0)
                // to (4, 0), the corner (1, 3) has its foot at 1 and distance 3; (6, 3) has it at
                // 6 and is left to the corner distances.
                const double along = std::cos(t) * len;
                if (along >= -Eps && along <= edgeLength + Eps)
                    consider(std::fabs(std::sin(t)) * len);
            }
        }
    };
    edgesTo(*this, other);
    edgesTo(other, *this);
    return best;
}

}  // namespace GEOM
