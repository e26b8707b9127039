// Helpers shared by the polygon translation units.
#pragma once
#include <vector>

#include "Geometry/Polygons.hpp"

namespace Geometry::Internal {

// Largest distance of the chords from the arcs they replace, and the chord count limit per arc.
constexpr double ChordSagitta = 0.000001;
constexpr int MaxChordsPerArc = 4096;

// The points of one contour with every arc replaced by chords (no closing repeat).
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

}  // namespace Geometry::Internal
