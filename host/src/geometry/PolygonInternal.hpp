// Helpers shared by the polygon translation units.
#pragma once
#include <vector>

#include "Geometry/Polygons.hpp"

namespace Geometry::Internal {

// Largest distance of the chords from the arcs they replace, and the chord count limit per arc.
constexpr double ChordSagitta = 0.000001;
constexpr int MaxChordsPerArc = 4096;

// The points of one contour with every arc replaced by chords (no closing repeat). The inner chord points of an
// arc lie on a circle slightly larger than the arc's, so that the chords enclose exactly the arc's area; no
// chord strays farther than ChordSagitta from its arc (unless the arc needs more than MaxChordsPerArc chords).
std::vector<Coord> ApproximateContour(const std::vector<CustomIrregularPolygon2D::Vertex>& contour);

// Signed area (counter-clockwise positive) of a contour, arcs included.
double ContourSignedArea(const std::vector<CustomIrregularPolygon2D::Vertex>& contour);

// The arc of edge i of a contour (degenerate for a straight edge).
GenArc EdgeArc(const std::vector<CustomIrregularPolygon2D::Vertex>& contour, size_t i);

// Reverses a contour's direction (arc angles follow their edges).
void ReverseContour(std::vector<CustomIrregularPolygon2D::Vertex>& contour);

// Rotates a contour so that it starts at its lowest-left vertex (smallest x, then smallest y).
void StartAtLowestLeft(std::vector<CustomIrregularPolygon2D::Vertex>& contour);

// Drops a closing repeat and consecutive vertices closer than Eps (an arc on a dropped zero-length edge goes
// with it). False when fewer than 3 vertices remain.
bool CleanContour(std::vector<CustomIrregularPolygon2D::Vertex>& contour);

// Bounding box of one contour, arcs included.
Box2DData ContourBox(const std::vector<CustomIrregularPolygon2D::Vertex>& contour);

// The exact part of the validity check (no tolerance), on the contours as chord rings (no closing repeat; the
// first is the outer contour): no contour crosses or touches itself, contours meet at most at single points,
// the holes lie inside the outer contour and outside each other, and the inside stays in one piece.
// NoError, or ErrParam with *reason set when given.
GSErrCode CheckRingsExactly(const std::vector<std::vector<Coord>>& rings, const char** reason);

}  // namespace Geometry::Internal
