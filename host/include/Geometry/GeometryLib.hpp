// The host's Geometry library: plan and 3D values, segments, arcs, polygons with Boolean operations,
// polylines, splines and the constrained Delaunay triangulation.
#pragma once
#include "Geometry/Vectors.hpp"
#include "Geometry/Sectors.hpp"
#include "Geometry/Arcs.hpp"
#include "Geometry/Polygons.hpp"
#include "Geometry/Polylines.hpp"
#include "Geometry/Splines.hpp"
#include "Geometry/Triangulation.hpp"
