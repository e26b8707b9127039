// Segments and lines: plan segment intersections, points on segments, projections, and the
// intersection of lines with planes.
#pragma once
#include "Geometry/Vectors.hpp"

namespace Geometry {

// Which end points of two segments count in XSectors.
enum SectorBoundaries : Int32 {
    SectorsBothOpen = 0,      // end points of neither segment count
    SectorsFirstClosed = 1,   // end points of the first segment count
    SectorsSecondClosed = 2,  // end points of the second segment count
    SectorsBothClosed = 3     // end points of both count
};

// Whether the plan segments s1 and s2 meet, with the end points counted as `boundaries` says
// (tolerance Eps). An open end point does not count when the meeting point lies within Eps of it.
// Segments lying on one line that overlap over more than Eps always meet, whatever the code; when
// they only touch end to end, the touching point counts like any other. The meeting point (for an
// overlap: the overlap's point nearest to s1.c1) is written to *result when result is given.
bool XSectors(const Sector& s1, const Sector& s2, Int32 boundaries, Coord* result);

// Intersection of two plan segments with tolerances, as the face builder needs it.
//   boundaryMode: 0 = end points do not count, any other value = end points count (both segments).
//   eps1: distance within which a point counts as lying on a segment or on an end point;
//   eps2: distance within which the segments count as lying on one line (collinear).
// A crossing or touching gives one point. Collinear segments give no crossing point of their own, but
// every end point of one that lies on the other (within eps1) is reported, in the order s1.c1, s1.c2,
// s2.c1, s2.c2 and without repeating a point (within eps1): so T-junctions and shared ends split both
// pieces. Collinear overlaps can yield two such points; the second is written only to *result2.
// Returns the number of points written (0, 1 or 2); without result (null) the number of points found, so
// the call still answers whether the segments meet.
Int32 XSectorsEps(const Sector& s1, const Sector& s2, Int32 boundaryMode, double eps1, double eps2, Coord* result,
                  Coord* result2 = nullptr);

// Whether p lies on the segment, both ends included: its distance from the closed segment is at most
// eps. (Callers pass 0.00001 or the segment's length / 100.)
bool IsSectorPointIntersect(const Sector& s, const Coord& p, double eps = Eps);

// Distance of p from the closed segment.
double DistanceToSector(const Sector& s, const Coord& p);

// Perpendicular projection of p onto the (infinite) line of the segment; s.c1 for a zero-length segment.
Coord CoordProjSector(const Coord& p, const Sector& s);

// Intersection of the infinite 3D line through s.c1 and s.c2 with the plane. False (result untouched)
// when the line is parallel to the plane within eps (the angle between the line and the plane's normal
// lies within eps of a right angle), the line has no length, or the plane is degenerate.
bool XSector3DPlane(const Sector3D& s, const Plane& plane, Coord3D* result, double eps = Eps);
// The same with the plane of a triangle; false for a degenerate (zero-area) triangle.
bool XSectorPlane(const Sector3D& s, const Triangle3D& triangle, Coord3D* result, double eps = Eps);
bool XSectorPlane(const Sector3D& s, const Plane& plane, Coord3D* result, double eps = Eps);

// Whether p lies on the 3D segment from a to b, ends included: distance at most eps.
bool IsLineCoord3D(const Coord3D& a, const Coord3D& b, const Coord3D& p, double eps = Eps);

}  // namespace Geometry

// The plan segment is also known by its short name.
using Sector = Geometry::Sector;
