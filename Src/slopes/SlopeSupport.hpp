// What the slope commands and updates share: the absolute triangles of a surface and vertices of a ridge
// line, the project's location offset, the links of an element by flag, the outline polyline of a ridge
// slope and the relative rows of a line object's "pCoordinates".
#pragma once

#include "HostApi.hpp"
#include "HostDialogs.hpp"
#include "Geometry/Vectors.hpp"
#include "core/LinkFlag.hpp"
#include "foundation/TypVektor.hpp"

class Tervalon;

namespace SlopeSupport {

// The surface's stored triangles in absolute coordinates (read in the floor plan); false, with an empty
// list, when the surface cannot be read.
bool SurfaceTriangles(const API_Guid& surface, TypVektor<Geometry::Triangle3D>& triangles);

// The absolute vertices of a ridge-line object's "pCoordinates" (x, y plus its position, z plus its level
// and the elevation of its story); rows that hold no finite number are left out.
GS::Array<API_Coord3D> RidgeVertices(const API_Element& ridge, const API_ElementMemo& memo);
// The same for a ridge-line object read by guid; empty when it cannot be read.
GS::Array<API_Coord3D> RidgeVertices(const API_Guid& ridge);

// The project's location offset ("GOFS"), added to the x and y of every parent arrow.
API_Coord LocationOffset();

// The last target of the element's links with the flag, in the host's link order; null when none.
API_Guid LastLinked(const API_Guid& from, LinkFlag flag);

// A ridge slope's outline: a polyline from the host's default polyline through the plan positions of the
// points, one contour, no arcs. Coordinate entry 0 holds (0, 0) when `markClosed` is set and the first and
// last point coincide in x, y and z, else (-1, 0). Null (with *error the host's answer) when refused.
API_Guid CreateOutline(const GS::Array<API_Coord3D>& points, bool markClosed, GSErrCode* error = nullptr);

// Replaces the line object's "pCoordinates" by the points, relative to its position and base height
// (level plus story elevation); false when the list has no such array.
bool WriteRelativeRows(API_AddParType** params, const API_Element& object, const GS::Array<API_Coord3D>& points);

// Replaces an array parameter by rows x columns values given row by row; nothing when the list lacks it.
void WriteArray(API_AddParType** params, const char* name, Int32 rows, Int32 columns, const double* values);

// Adds the element to the selection.
void AddToSelection(const API_Guid& guid, API_ElemTypeID type);

// Whether the current member may edit every selected element. Only a teamwork project can say no: the
// user is then told so (an error alert with an empty title and first text, the text `textIndex` of the alert
// list in the second, and the buttons "Reserve" and "Cancel"), and on "Reserve" the selected elements are
// reserved.
bool SelectionEditable(Tervalon& addon, const GS::Array<API_Neig>& selection, short textIndex);

// Opens an input palette beside the mouse (30 to the right, 50 down), closed first when it is open.
template <class Palette>
void OpenBesideMouse(Palette& palette, int controlFlags)
{
    const DGMousePosData mouse = DGGetMousePosition();
    palette.positionX = static_cast<short>(mouse.x + 30);
    palette.positionY = static_cast<short>(mouse.y + 50);
    palette.Close();
    palette.MakePaletteDialog(controlFlags);
}

}  // namespace SlopeSupport
