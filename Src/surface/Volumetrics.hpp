// The volumetrics surface among the surface operations: the difference surface of its two base surfaces,
// read from their stored triangles, as the triangulation that the surface writer stores.
#pragma once

#include <vector>

#include "HostApi.hpp"
#include "Geometry/Vectors.hpp"
#include "surface/SurfaceElements.hpp"
#include "surface/VolumetricsGeometry.hpp"

namespace Volumetrics {

// The difference surface of two terrain surfaces, second minus first, in absolute coordinates (heights
// compare as level plus story elevation plus stored height): the overlay of their triangles over the
// plan area both outlines cover, split where the difference is 0. With `outline`, the common area's outer
// contour with the difference at each vertex, its first vertex repeated at the end (nothing when no
// triangle results). Nothing when a surface cannot be read or the outlines do not meet. When the common
// area falls into pieces the user is told, and the largest piece is used.
void DifferenceSurface(const API_Guid& first, const API_Guid& second, std::vector<Geometry::Triangle3D>& triangles,
                       std::vector<API_Coord3D>* outline);

// The difference surface as a triangulation of members (Tervalon::GetTrianglesFromElems hands two
// surfaces here): the triangles, one number per distinct corner, and the outline as its hull.
void TriangulateDifference(const API_Guid& first, const API_Guid& second, SurfaceElements::MemberTriangulation& result);

// The cut and fill of a surface as its table counts them: its stored triangles with absolute heights (for a
// volumetrics surface: the differences themselves), the parts inside its outline (what the surface shows);
// all of them when it has no outline.
VolumetricsGeometry::CutFill SurfaceSums(const API_Element& surface, API_AddParType** params);

}  // namespace Volumetrics
