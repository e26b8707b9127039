// The LandXML import (the command Tervalon::LoadLandXML): one LandXML file chosen by the user, read with
// LandXMLLoader, becomes, in one undo step "Load LandXML":
//   - material attributes: each material of the material table whose texture reference names a texture
//     image of the file, named "LandXML_" + the file's name without extension + "_" + the material's name
//     (its index when the name is empty), with the picture written as a PNG file into the folder
//     "LandXML textures" of the host's picture folder (special folder 13). A material of that name in
//     the project is changed in place, keeping its index (elements using it keep it);
//   - a spot level for each coordinate point ("CgPoint") with at least three numbers;
//   - for each surface: a spot level for each of its points with three numbers, and for each piece of
//     the area its visible faces cover (a TIN's faces; a grid's are not read) a boundary fill with the
//     holes of its voids, on which a terrain surface is made whose triangles are the file's faces: its
//     members are the spot levels at the corners of the piece's faces, and each edge of those faces
//     that the surface's own triangulation of the points does not give becomes a break line, a ridge
//     line through the spot levels at its ends (edges that meet end to end run on as one ridge line).
//     Points of the surface that no visible face uses are kept out of the surface they lie in (excluded
//     members), and the invisible faces make no triangles inside the fill (they lie in its holes or
//     outside it);
//   - a fill for each parcel whose coordinate geometry (lines, curves with their arcs, irregular lines)
//     runs round a closed outline.
// Every position is x = easting - the project's location offset x, y = northing - offset y, z = the
// elevation as an absolute height, all converted from the file's length unit.
//
// A file that cannot be read, or that gives more points than one import makes (ImportFiles::MaxPoints),
// is refused with an error alert naming the reason; a file with nothing of this kind shows what it holds
// in an information alert; in both cases nothing is made. After an import an alert tells what was made
// (the ridge lines made as break lines by surface) and what was skipped or refused: faces the surface
// could not keep as triangles (points that lie too close to tell apart, thin faces on the edge of the
// points that the surface's hull leaves out, faces that cross others), and surfaces whose area the host
// could not work out (a warning, and a line in the report window: their points came in, no fill or
// surface).
#pragma once

#include <array>
#include <utility>
#include <vector>

#include "Geometry/Polygons.hpp"
#include "HostApi.hpp"
#include "exchange/LandXMLLoader.hpp"

namespace LandXMLImport {

// Plan position and absolute height of a point of the file (values in file order: northing, easting,
// elevation): false, *point untouched, for fewer than three numbers or a coordinate that does not stay
// finite once converted.
bool PlanPoint(const LandXML::Units& units, const GS::Array<double>& values, const API_Coord& offset,
               API_Coord3D* point);

// The outline a parcel's coordinate geometry runs round, in plan positions: the parts in order, each
// starting where the one before ended and the last ending where the first started (within 0.00001); a
// curve as an arc (turning as its "rot" says, "cw" clockwise and "ccw" counter-clockwise, else the
// shorter way), an irregular line through its points; two vertices joined by an arc (a half disc) get
// the arc's middle as a third. Parts of other kinds add nothing. False when it gives no valid polygon: a
// gap between parts, an outline that does not close, fewer than three distinct vertices, a point that
// names no point of the file, an outline that crosses itself, an area too large for a number.
bool ParcelPolygon(const LandXMLLoader& loader, const LandXML::Parcel& parcel, const API_Coord& offset,
                   Geometry::CustomIrregularPolygon2D* polygon);

// The plan angle of an arc from `start` to `end` round `centre` (counter-clockwise positive); `rot` as
// in ParcelPolygon. 0 (a straight edge) when the arc is degenerate: a radius or a chord within 0.00001.
double ArcAngle(const API_Coord& start, const API_Coord& end, const API_Coord& centre, const GS::UniString& rot);

// ---- materials -----------------------------------------------------------------------------------------

// "LandXML_" + fileBaseName + "_" + the material's name (its index when the name is empty), cut to the
// 255 bytes of UTF-8 an attribute name holds (never inside a character).
GS::UniString AttributeName(const GS::UniString& fileBaseName, const LandXML::Material& material);
// The texture's file name for an attribute name: every character other than an ASCII letter or digit,
// a space, "_", "-" or "." becomes "_", a leading "." becomes "_", the name is cut to 200 bytes, then
// ".png" is added.
GS::UniString TextureFileName(const GS::UniString& attributeName);
// The bytes of a texture's hexadecimal text: pairs of hexadecimal digits, white space between them
// skipped, an odd last digit dropped. False for any other character.
bool DecodeHex(const GS::UniString& text, std::vector<unsigned char>* bytes);
// The size in metres of a picture of `width` x `height` pixels at the resolutions (pixels per inch; 0
// or a value that is not finite and above 0 counts as 72), multiplied by the scale.
void TextureSize(Int32 width, Int32 height, double hResolution, double vResolution, double scale, double* xSize,
                 double* ySize);

// ---- the file's faces as a surface's triangles ----------------------------------------------------------

// A face: three numbers of points of its surface (SurfacePlan::points). An edge: two such numbers, the
// lower first.
using Face = std::array<int, 3>;
using Edge = std::pair<int, int>;

// The edges of the faces, each once, in the order the faces first give them.
std::vector<Edge> FaceEdges(const std::vector<Face>& faces);

// The edges between two faces that a triangulation must be told to keep (in the order of FaceEdges): the
// corner of one face across the edge lies inside the circle through the other face, or so near the
// circle that rounding could put it inside (a triangulation may then take either diagonal). An edge of
// more than two faces, or of two faces on one side of it, is among them. Every other edge between two
// faces is one the constrained Delaunay triangulation keeps by itself once these are break lines. With
// `allEdges`, every edge of the faces as FaceEdges lists them.
std::vector<Edge> NonDelaunayEdges(const std::vector<Face>& faces, const std::vector<API_Coord3D>& points,
                                   std::vector<Edge>* allEdges = nullptr);

// Whether the plan segments ab and cd cross at a point inside both; segments that touch (at an end, or
// an end lying on the other) or overlap on one line do not cross.
bool Cross(const API_Coord& a, const API_Coord& b, const API_Coord& c, const API_Coord& d);

// Of the wanted edges, in their order, those that cross neither an edge of `kept` nor a wanted edge
// taken before them (the break lines of one triangulation never cross: a crossing one would be dropped).
std::vector<Edge> WithoutCrossings(const std::vector<Edge>& wanted, const std::vector<Edge>& kept,
                                   const std::vector<API_Coord3D>& points);

// The edges as chains of point numbers, each two consecutive numbers of a chain one edge, every edge in
// exactly one chain, as few chains as that takes: one per part of the edges that meet each other, or
// half the number of its points that end an odd number of edges when that is more. A chain may pass a
// point twice; a closed chain repeats its first number at its end. For example the edges 0-1, 1-2 and
// 1-3 give the chains {3, 1} and {0, 1, 2}; the edges 0-1, 1-2 and 0-2 give {0, 1, 2, 0}.
std::vector<std::vector<int>> Chains(const std::vector<Edge>& edges);

// ---- the plan of an import -------------------------------------------------------------------------------

struct SurfacePlan {
    GS::UniString name;
    std::vector<API_Coord3D> points;  // the points with three numbers, in file order
    GS::USize pointsSkipped = 0;      // points with two numbers
    // The pieces the visible faces cover (outer contour counter-clockwise, voids as holes), largest first:
    // each a part of faces that meet at their corners.
    Geometry::CustomMultiIrregularPolygon2D pieces;
    std::vector<Face> faces;        // the visible faces whose three points have an elevation, in file order
    std::vector<int> facePieces;    // per face, the number of the piece it lies in
    GS::USize facesRead = 0;        // visible faces whose three points were found
    GS::USize facesSkipped = 0;     // visible faces naming a point the surface lacks or one without elevation
    GSErrCode unionError = NoError; // the host's error when it could not unite the faces (no pieces then)
    bool grid = false;              // a grid surface: its faces are not read
};

struct MaterialPlan {
    GS::UniString attributeName;
    GS::UniString fileName;  // of its texture, in the folder "LandXML textures"
    API_RGBColor colour{0.0, 0.0, 0.0};
    GS::UIndex texture = 0;  // position in the loader's textures
    double scale = 1.0;
};

struct Plan {
    std::vector<API_Coord3D> points;  // from "CgPoints"
    GS::USize pointsSkipped = 0;       // coordinate points with two numbers
    std::vector<SurfacePlan> surfaces;
    std::vector<Geometry::CustomIrregularPolygon2D> parcels;
    GS::USize parcelsSkipped = 0;      // parcels without a closed outline
    std::vector<MaterialPlan> materials;
    GS::USize materialsSkipped = 0;    // materials whose texture reference names no texture of the file

    // Nothing would be made.
    bool IsEmpty() const;
    // The spot levels it makes: the coordinate points' and the surfaces' points.
    GS::USize SpotLevelCount() const;
};

// What the import makes of the loaded file.
Plan MakePlan(const LandXMLLoader& loader, const API_Coord& offset, const GS::UniString& fileBaseName);

// What a loaded file holds, for the message of a file with nothing to import ("2 points, 3 surfaces,
// 0 parcels, 1 material").
GS::UniString Contents(const LandXMLLoader& loader);

}  // namespace LandXMLImport
