// What the surface operations share in reading elements: the kind of an object by its library part, the
// heights of stories, the links of an element with their flags, the number and array parameters of a
// list, and the vertices of a ridge line.
#pragma once

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "HostApi.hpp"
#include "core/Tervalon.hpp"
#include "surface/SurfaceGeometry.hpp"

namespace SurfaceElements {

// Guids numbered in the order they were first added, found again in constant time.
using GuidIndex = SurfaceGeometry::FlatIndex<API_Guid, SurfaceGeometry::BitsHash>;

// The add-on kind of library-part objects by their library-part index, the part read once per index.
class Kinds {
public:
    // The element's kind (Tervalon::SubType), -1 for any other element.
    int Of(const API_Element& element);
    int OfIndex(Int32 libInd);

private:
    std::map<Int32, int> known_;
};

// What the surface operations read of an element in the floor plan.
struct Record {
    bool read = false;  // false: the element cannot be read
    API_ElemTypeID type = 0;
    Int32 libInd = 0;
    int kind = -1;      // Tervalon::SubType of an add-on object, else -1
    API_Coord pos{};    // of objects
    double level = 0.0;
    short story = 0;
    API_AttributeIndex layer = 0;
    // The element's number among those read in the open ReadScope (in the order first read), -1 when no
    // scope is open: work of one scope marks elements in a list by it instead of looking up their guids.
    int number = -1;
};

// The element's record. While a ReadScope is open each element is read from the host once: the scope is
// opened only around work that changes no element's position, level, story or library part, and links
// only where it says so (ForgetLinks).
Record Read(const API_Guid& guid);

// The whole element and its parameter list (the memo cleared first). false, holding nothing, when either
// cannot be read or the element has no list.
bool ReadWithParams(const API_Guid& guid, API_Element& element, API_ElementMemo& memo);

class ReadScope {
public:
    ReadScope();
    ~ReadScope();
    ReadScope(const ReadScope&) = delete;
    ReadScope& operator=(const ReadScope&) = delete;
    // Whether a scope is open.
    static bool Open();
    // A number of its own for every outermost scope.
    static unsigned Generation();
    // Calls `release` when the outermost scope open now closes (what was kept for the scope goes).
    static void ReleaseAtClose(void (*release)());
};

// Story elevations, read once per story.
class StoryHeights {
public:
    double Of(short story);
    // Level plus the elevation of the element's own story.
    double Absolute(const API_Element& element) { return element.object.level + Of(element.header.floorInd); }

private:
    std::map<short, double> known_;
};

// The element's links with their flags, in the host's order (read once while a ReadScope is open).
std::vector<std::pair<API_Guid, GSFlags>> LinksOf(const API_Guid& from);
// Links read in the open scope are read again (after the scope's work changed links).
void ForgetLinks();

// A number parameter of the list (not an array); `otherwise` when missing.
double Number(API_AddParType** params, const char* name, double otherwise);
// Sets a number parameter when the list has it.
void SetNumber(API_AddParType** params, const char* name, double value);
// An array parameter of the list; nullptr when missing or not an array.
API_AddParType* Array(API_AddParType** params, const char* name);

// Number of values an array holds, whatever its dimensions say.
Int64 ValueCount(const API_AddParType& p);
// Replaces an array by rows of `perRow` values each, keeping the declared number of columns (which must
// hold a row); a zero-filled block of rows x columns (one row's worth for no row). False, changing
// nothing, when a row does not fit or the block would be larger than a handle holds.
bool WriteRows(API_AddParType& p, const std::vector<double>& values, Int32 perRow);
// Replaces an array by a flat list (RARUrud::SetParamArray with the declared columns); changes nothing
// when the block would be larger than a handle holds.
void WriteFlat(API_AddParType& p, const std::vector<double>& values);
// As WriteRows, the values of row r (`perRow` of them) written by fill(r, row) straight into the block.
template <class Fill>
bool WriteRowsBy(API_AddParType& p, std::size_t rows, Int32 perRow, Fill fill);
// The block WriteFlat would write for `count` values, for the caller to fill whole and then hand to
// KeepFlat: the values go into the block without a list of their own first. For no value the block holds
// its one row of zeros already. nullptr when the block would be larger than a handle holds (WriteFlat
// then changes nothing).
double* FlatBlock(API_AddParType& p, std::size_t count, GSHandle* block);
void KeepFlat(API_AddParType& p, GSHandle block, std::size_t count);

// The block of an array for `cells` values: its own when that has the size already (and no backup holds
// its values), else a new one; nullptr when it cannot be had. The array takes it with KeepBlock (giving up
// the one it had).
GSHandle ArrayBlock(const API_AddParType& p, std::size_t cells);
void KeepBlock(API_AddParType& p, GSHandle block);

template <class Fill>
bool WriteRowsBy(API_AddParType& p, std::size_t rows, Int32 perRow, Fill fill)
{
    const Int32 columns = p.dim2 > 0 ? p.dim2 : 1;
    if (perRow < 1 || columns < perRow) return false;
    // An empty array still holds one row's worth of zeros, as every array of the host does.
    const std::size_t cells = std::max<std::size_t>(rows, 1) * static_cast<std::size_t>(columns);
    GSHandle block = ArrayBlock(p, cells);
    if (block == nullptr) return false;
    double* target = reinterpret_cast<double*>(*block);
    if (rows == 0 || perRow != columns) std::memset(target, 0, cells * sizeof(double));
    for (std::size_t r = 0; r < rows; ++r) fill(r, target + r * static_cast<std::size_t>(columns));
    KeepBlock(p, block);
    p.dim1 = static_cast<Int32>(rows);
    return true;
}

// The vertices of a ridge line's "pCoordinates" (x, y relative to the object, z relative to its base
// height), each moved by the offset; rows whose x, y or z is not a finite number, or whose x lies beyond 7e25,
// are left out. False when the list has no such parameter.
bool RidgeVertices(API_AddParType** params, const API_Coord3D& offset, std::vector<API_Coord3D>& vertices);

// Whether some row of the ridge line's "pCoordinates" (plus its position) is one of the plan points.
bool RidgeTouches(const API_Guid& ridge, const API_Coord& position, const SurfaceGeometry::PointIndex& points);

// Stored arrays that a surface's or a ridge line's geometry cannot be read from: a value that is not a
// finite number or lies beyond LevelInputs::FarthestCoordinate, or a break-line edge naming a point the surface does
// not store. The first such value as a text for the user ("its stored triangles ("pArrayTriangles") hold
// ... in row 2"); empty when the arrays are sound. A surface's arrays are all derived from its members (its
// boundary from its fill), a ridge line's vertices from its line: nothing is lost when they are computed
// again.
std::string DamagedSurfaceArrays(API_AddParType** params);
// The same of a surface's own list (read from the floor plan or the current database); empty when it cannot
// be read.
std::string DamagedSurface(const API_Guid& surface);
std::string DamagedRidgeVertices(API_AddParType** params);

// What a surface's stored coordinates are relative to: its position and its base height (level plus the
// elevation of its story).
API_Coord3D StoredOffset(const API_Element& surface);
// The stored triangles ("pArrayTriangles", rows of nine values) moved by the offset; rows the value block
// does not hold are left out.
std::vector<Geometry::Triangle3D> StoredTriangles(API_AddParType** params, const API_Coord3D& offset);
// The same rows read in place (valid while the list is not changed).
SurfaceGeometry::TriangleRows StoredTriangleRows(API_AddParType** params, const API_Coord3D& offset);

// A ridge line whose stored vertices could not be used and were computed again from its line: the damage
// found, and its vertices (rows of "pCoordinates") as computed.
struct RecomputedRidge {
    API_Guid ridge;
    std::string damage;
    std::vector<double> rows;
};

// The triangulation of a surface's members: the triangles with, for each corner, the number of the input
// point it is (one number per point handed to the host: the sorted points and ridge-line vertices, then
// the hull), the hull, the break lines split where vertices lie on them, and the ridge lines among the
// members.
struct MemberTriangulation {
    std::vector<Geometry::Triangle3D> triangles;
    // Three per triangle: the number of the input point each corner is (a hull vertex counts after the
    // points); corners of one number are one point, with its values.
    std::vector<int> corners;
    // By input point number: the number of the record (Record::number) of the spot level whose own point
    // it is, -1 for any other point; empty when unknown.
    std::vector<int> inputRecords;
    TypVektor<API_Coord3D> hull, breakLines;
    TypVektor<API_Guid> ridgeLines;
    // What the triangulation could not use as given, a text each for the user: a spot level or ridge-line
    // vertex merged with another point at one plan position at another height, a break-line segment left
    // out where it crosses an earlier one, edges of the hull that cross.
    std::vector<std::string> leftOut;
    // The ridge lines among the members whose vertices were computed again for it.
    std::vector<RecomputedRidge> recomputedRidges;
};
// What a triangulation of members came to: no surface library part (nothing done), a list that is not
// triangulated here (no spot-level or ridge-line part), or the triangulation (of two members of which the
// first is a surface: their difference surface, see Volumetrics::TriangulateDifference).
enum class MembersTriangulated { NoSurfacePart, Nothing, Done };
// The candidates in order, each followed by its dependants, less the excluded ones, triangulated (see
// Tervalon::GetTrianglesFromElems) into an empty result; break lines only when asked for, and then (the
// triangulation a surface is written with) the vertices of ridge lines computed again are stored.
MembersTriangulated TriangulateMembers(Tervalon& addon, const TypVektor<API_Guid>& candidates, const TypVektor<API_Guid>& excluded,
                                       bool withBreakLines, MemberTriangulation& result);

// While one lives, each triangulation of members keeps what it worked out (the sorted points, the hull and
// the host's triangles) for the next triangulation, which takes it instead of working it out again when
// it reads the same points and ridge lines in the same order: every member is read again, and anything
// read differently (a moved, raised, added or removed member, a changed ridge line, another story
// elevation) has it worked out anew. What is kept serves one triangulation. The last keeper to end drops
// it, unless asked to hold it for the next triangulation after it (a proposal made for the user's
// confirmation is triangulated again when the user confirms it).
class KeepTriangulation {
public:
    KeepTriangulation();
    ~KeepTriangulation();
    KeepTriangulation(const KeepTriangulation&) = delete;
    KeepTriangulation& operator=(const KeepTriangulation&) = delete;
    void Hold();

private:
    bool held_ = false;
};
// Drops what a triangulation kept (the proposal it was kept for is given up).
void DropKeptTriangulation();
// How many times a triangulation of members has had the host triangulate its points.
unsigned long HostTriangulations();

// Writes the triangulation of the members as Tervalon::UpdateTrianglesPolyInTervaSurface does, the
// triangulation written left in `members` (without its triangles unless `keepTriangles` asks for them:
// they are the largest list, and go as soon as their corners are known); false when "pArrayTriangles"
// could not be written.
bool WriteMembersTriangulation(Tervalon& addon, const API_Element& surface, const TypVektor<API_Guid>& candidates,
                               API_AddParType** params, const TypVektor<API_Guid>& excluded, MemberTriangulation& members,
                               bool keepTriangles = true);

// Writes the surface's geometry into its parameter list as a rebuild does: the triangulation of the
// candidates without the exclusions, the boundary and holes of the fill (when not null), the outline and
// the contour lines; then unlinks the members no triangle uses, sparing `keep`. False, with the list as it
// was and the reason in the report window, when fewer than three points can be used or the outline cannot
// be made.
bool RewriteSurface(Tervalon& addon, const API_Element& surface, const TypVektor<API_Guid>& candidates, API_AddParType** params,
                    const TypVektor<API_Guid>& exclusions, const API_Guid& fill, const TypVektor<API_Guid>& keep);

// The plan positions of the corners of a member triangulation's triangles (all, or the listed ones),
// asked whether a member lies at one as a search of SurfaceGeometry::PlanVertices would answer: a spot
// level whose own point is a corner lies at one without a search, and the index of the positions is made
// the first time a search is needed. The triangulation and the list must outlive the object.
class MemberVertices {
public:
    MemberVertices(const MemberTriangulation& triangulation, const std::vector<std::size_t>* listed);
    // Whether the spot level read as `e` lies at a corner (closer than 0.00001 in x and in y).
    bool HoldsSpotLevel(const Record& e);
    // Whether the ridge line read as `e` has a vertex at a corner (RidgeTouches).
    bool TouchedByRidgeLine(const API_Guid& ridge, const Record& e);

private:
    const SurfaceGeometry::PointIndex& Index();

    const MemberTriangulation& triangulation_;
    const std::vector<std::size_t>* listed_;
    std::vector<char> cornerRecords_;  // by record number: whether that spot level's own point is a corner
    std::unique_ptr<SurfaceGeometry::PointIndex> index_;
};

// Keeps the candidates a triangulation uses: the spot levels at one of its vertices, then the ridge lines
// with a vertex at one (RidgeTouches), each once.
void KeepUsedMembers(const SurfaceGeometry::PointIndex& vertices, TypVektor<API_Guid>& candidates);
// The same for candidates listed once each.
void KeepUsedMembers(MemberVertices& vertices, TypVektor<API_Guid>& candidates);

// Guids as a list.
TypVektor<API_Guid> ToList(const GS::Array<API_Guid>& guids);

// The contour start, end and interval of a surface: those of an older TerrainSettings record in its user
// data when it has one, else "pLevelStart", "pLevelEnd" and "pLevelDist" (missing: 0, 1000000, 1).
void ContourSettings(const API_Guid& surface, API_AddParType** params, double& start, double& end, double& interval);

// The polygon of a fill or slab (all contours, arcs included); empty when it has none.
Geometry::CustomIrregularPolygon2D ElementPolygon(const API_Guid& element);

// Whether the element is a fill the floor plan holds (a surface's boundary is one).
bool IsFill(const API_Guid& element);

// The outline of a surface as Tervalon::GetTervaSurfacePolygon reads it from the parameters: NoError, or
// the error of the host's Boolean operation that failed, the outline then left as it was (an outline
// without a hole the operation could not take away would be a wrong one).
GSErrCode Outline(API_AddParType** params, Geometry::CustomIrregularPolygon2D& outline, const API_Coord& offset);

// The surface's boundary as stored ("pArrayPolyPoints"), without its holes and without the hull: taken
// as it is, with no Boolean operation, whose tolerance could straighten a vertex that lies a hair off the
// line of its neighbours. Empty when the surface stores none.
Geometry::CustomIrregularPolygon2D StoredBoundary(API_AddParType** params, const API_Coord& offset);
// The same boundary with the holes of "pArrayHolePoints" as further contours, also as stored: the area
// the surface's fill covers.
Geometry::CustomIrregularPolygon2D StoredFill(API_AddParType** params, const API_Coord& offset);

// What a parameter list held before a rebuild writes into it: Restore gives the list its values back, so
// that a rebuild that cannot finish leaves the surface as it was. The records are copied, not the blocks
// of their arrays: while the backup lives, an array written through WriteRows, WriteRowsBy, WriteFlat or a block of FlatBlock
// gets a new block and the backup keeps the one it gave up (released with the backup unless restored).
// Backups live in the order they are taken (the newest goes first).
class ParamsBackup {
public:
    explicit ParamsBackup(API_AddParType** params);
    ~ParamsBackup();
    ParamsBackup(const ParamsBackup&) = delete;
    ParamsBackup& operator=(const ParamsBackup&) = delete;
    void Restore();

    // For the array writers: whether the block is one the live backups hold the values of (the writer
    // must not write into it), and a block of such an array given up (the backup keeps it; false: not
    // held, the writer releases it).
    static bool Holds(const API_AddParType& p, GSHandle block);
    static bool TakeGivenUp(const API_AddParType& p, GSHandle block);

private:
    // The entry of the backed-up list `p` is; -1 when it is none of it.
    std::ptrdiff_t EntryOf(const API_AddParType& p) const;

    API_AddParType** params_;
    std::vector<API_AddParType> records_;
    std::vector<std::pair<std::size_t, GSHandle>> givenUp_;  // by entry, the list's own block before
    ParamsBackup* outer_ = nullptr;
};

// "The terrain surface {guid}", the way reports name a surface.
GS::UniString SurfaceName(const API_Guid& surface);
// An error code as reports give it ("0x8106000D").
GS::UniString ErrorText(GSErrCode error);
// The faults of a surface that last until the user mends them, reported once.
enum class LastingFault { MissingFill = 1, Outline = 2, RidgeVertices = 3 };
// Writes the line into the report window unless the fault of that surface was reported since the project
// was opened.
void ReportOnce(Tervalon& addon, const API_Guid& surface, LastingFault fault, const GS::UniString& line);

// Selects the proposed elements instead of the current selection: a spot level itself, a ridge line
// through its 2D line (the targets of its LinkLineGeometry links).
void SelectProposed(const TypVektor<API_Guid>& proposed);
// What the user's selection confirms: the selected spot levels, and the ridge lines of the selected
// polylines and splines, each once.
TypVektor<API_Guid> SelectedMembers();

}  // namespace SurfaceElements
