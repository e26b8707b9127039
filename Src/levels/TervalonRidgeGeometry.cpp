// The 3D shape of ridge-line objects, derived and never edited by the user: "pCoordinates" holds the
// vertices (the 2D line's points with the heights of the spot levels on it, interpolated by path length
// in between; arcs and splines divided into short chords first), "cutAngles" the angles at which the two
// ends are cut where another ridge line continues.
//
// Where no spot level gives a height, a point gets 100.0: a polyline vertex with no spot level on either
// side, every point of a spline on which no spot level stands. A vertex whose path lengths to the spot
// levels on both sides add up to nothing (a one-vertex line, vertices that all coincide) takes the height
// of the earlier side. Arcs too flat or too small to build (see Geometry/Arcs.hpp) count as straight
// pieces. An arc is divided into at most 1440 chords.
//
// The update takes time linear in the points of the line: the spot level on each point is looked up by
// plan position in a sorted table, and the path lengths from each free vertex back and forward to the
// nearest spot levels are running sums of one pass in each direction.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Geometry/Arcs.hpp"
#include "Geometry/Splines.hpp"
#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/GEOM.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"

namespace {

constexpr double Coincidence = 0.00001;
constexpr double MissingBefore = -100.0;
constexpr double MissingAfter = 100.0;
constexpr double RepairedDistance = 10.0;
constexpr int RepairedDistanceVersion = 11;
constexpr Int32 MaxChordPointsPerArc = 1440;
constexpr double HalfPi = 1.5707963267948966;
constexpr double TwoPi = 6.283185307179586;

bool Coincide(double ax, double ay, double bx, double by)
{
    return std::fabs(ax - bx) < Coincidence && std::fabs(ay - by) < Coincidence;
}

template <class T>
Int32 HandleCount(T** handle)
{
    return handle == nullptr ? 0 : static_cast<Int32>(BMGetHandleSize(reinterpret_cast<GSHandle>(handle)) / sizeof(T));
}

// Coordinate entry i of the memo; (0, 0) outside the handle.
API_Coord Vertex(const API_ElementMemo& memo, Int32 i)
{
    if (i < 0 || i >= HandleCount(memo.coords)) return API_Coord{0.0, 0.0};
    return (*memo.coords)[i];
}

// The first spot level of the list standing on the point; -1 when none.
int SpotAt(const GS::Array<API_Coord3D>& spots, int count, const API_Coord& p)
{
    const int n = std::min(count, static_cast<int>(spots.GetSize()));
    for (int k = 0; k < n; ++k)
        if (Coincide(spots[k].x, spots[k].y, p.x, p.y)) return k;
    return -1;
}

// The spot levels of a line by plan position: `At` answers what `SpotAt` answers (the first spot level of
// the list within the coincidence tolerance) in logarithmic time. Positions are numbered in square cells
// twice the tolerance wide, so a spot level within the tolerance of a point lies in the point's cell or
// in one of the eight around it; positions too far out to be numbered are searched one by one.
class SpotIndex {
public:
    struct Entry;
    // The index's tables, kept by the caller from one index to the next so that their memory is reused.
    struct Tables {
        std::vector<Entry> cells;
        std::vector<int> outside;
    };

    SpotIndex(const GS::Array<API_Coord3D>& spots, Tables& tables) : spots_(spots), cells_(tables.cells), outside_(tables.outside)
    {
        cells_.clear();
        outside_.clear();
        for (GS::UIndex k = 0; k < spots.GetSize(); ++k) {
            std::int64_t cx = 0, cy = 0;
            if (Cell(spots[k].x, cx) && Cell(spots[k].y, cy))
                cells_.push_back(Entry{cx, cy, static_cast<int>(k)});
            else
                outside_.push_back(static_cast<int>(k));
        }
        std::sort(cells_.begin(), cells_.end());
    }

    int At(const API_Coord& p) const
    {
        int found = -1;
        const auto take = [&](int k) {
            if ((found < 0 || k < found) && Coincide(spots_[static_cast<GS::UIndex>(k)].x, spots_[static_cast<GS::UIndex>(k)].y, p.x, p.y))
                found = k;
        };
        std::int64_t cx = 0, cy = 0;
        if (!Cell(p.x, cx) || !Cell(p.y, cy)) {
            for (GS::UIndex k = 0; k < spots_.GetSize(); ++k) take(static_cast<int>(k));
            return found;
        }
        for (std::int64_t x = cx - 1; x <= cx + 1; ++x)
            for (std::int64_t y = cy - 1; y <= cy + 1; ++y) {
                // Entries of one cell are in list order: the first that coincides is that cell's answer.
                auto it = std::lower_bound(cells_.begin(), cells_.end(), Entry{x, y, -1});
                for (; it != cells_.end() && it->cx == x && it->cy == y; ++it)
                    if (Coincide(spots_[static_cast<GS::UIndex>(it->index)].x, spots_[static_cast<GS::UIndex>(it->index)].y, p.x, p.y)) {
                        take(it->index);
                        break;
                    }
            }
        for (int k : outside_) take(k);
        return found;
    }

    struct Entry {
        std::int64_t cx, cy;
        int index;
        bool operator<(const Entry& o) const
        {
            if (cx != o.cx) return cx < o.cx;
            if (cy != o.cy) return cy < o.cy;
            return index < o.index;
        }
    };

private:
    static constexpr double CellSize = 2.0 * Coincidence;
    static constexpr double Numbered = 1.0e12;  // metres from the origin within which cells are numbered

    static bool Cell(double v, std::int64_t& cell)
    {
        if (!(std::fabs(v) <= Numbered)) return false;
        cell = static_cast<std::int64_t>(std::floor(v / CellSize));
        return true;
    }

    const GS::Array<API_Coord3D>& spots_;
    std::vector<Entry>& cells_;
    std::vector<int>& outside_;
};

// The arc of the first arc record beginning at the vertex; false when there is none or it is too
// degenerate to build (a straight piece).
bool ArcFrom(const API_ElementMemo& memo, int arcCount, Int32 vertex, Geometry::GenArc* arc, Int32* endVertex)
{
    const Int32 n = std::min(arcCount, HandleCount(memo.parcs));
    for (Int32 i = 0; i < n; ++i) {
        const API_PolyArc& record = (*memo.parcs)[i];
        if (record.begIndex != vertex) continue;
        *endVertex = record.endIndex;
        *arc = Geometry::GenArc::CreateCircleArc(Vertex(memo, record.begIndex), Vertex(memo, record.endIndex),
                                                 record.arcAngle);
        return !arc->IsDegenerate();
    }
    return false;
}

// Path length of the piece from vertex i to vertex i + 1.
double PieceLength(const API_ElementMemo& memo, int arcCount, Int32 i)
{
    Geometry::GenArc arc;
    Int32 end = 0;
    if (ArcFrom(memo, arcCount, i, &arc, &end)) return arc.GetArcLength();
    const API_Coord a = Vertex(memo, i), b = Vertex(memo, i + 1);
    return std::hypot(b.x - a.x, b.y - a.y);
}

// The spot levels the line links to, as (x, y, absolute height), in link order.
GS::Array<API_Coord3D> SpotLevelsOn(Tervalon& addon, const API_Guid& line)
{
    GS::Array<API_Coord3D> spots;
    GS::Array<API_Guid> targets;
    ACAPI_Element_GetLinks(line, &targets);
    for (const API_Guid& target : targets) {
        if (!addon.IsSameLib(target, Tervalon::SubTypeSpotLevel, true)) continue;
        API_Element spot;
        spot.header.guid = target;
        if (ACAPI_Element_Get(&spot, APIElemMask_FromFloorplan) != NoError) continue;
        spots.Push(API_Coord3D{spot.object.pos.x, spot.object.pos.y, LevelInputs::AbsoluteHeight(spot)});
    }
    return spots;
}

// The segmentation distance of the line, a stored zero repaired to 10.0.
double SegmentationDistance(const API_Guid& line)
{
    PolyLineData data;
    if (CDataStorage::LoadFromElement(line, data, APIElemMask_FromFloorplan) && std::fabs(data.arcSegmentationDistance) < Coincidence) {
        data.arcSegmentationDistance = RepairedDistance;
        API_Elem_Head header{};
        header.guid = line;
        ACAPI_Element_GetHeader(&header, APIElemMask_FromFloorplan);
        CDataStorage::SaveToElement(header, RepairedDistanceVersion, data);
    }
    return data.arcSegmentationDistance;
}

// The spot level nearest along the path before or after a vertex: whether there is one, its height,
// and the path length to it (to the line's first or last vertex when there is none).
struct Nearest {
    bool found = false;
    double z = 0.0;
    double length = 0.0;
};

// An arc piece of a polyline: the arc and its end vertex.
struct ArcPiece {
    Geometry::GenArc arc;
    Int32 end = 0;
};

// The tables of a polyline's path, kept from one update to the next: a line of many vertices is
// updated again and again while the user works on it, and its tables then reuse their memory.
struct PathTables {
    std::vector<Int32> arcOf;  // by vertex: the arc piece beginning there, -1 for a straight piece
    std::vector<ArcPiece> arcs;
    std::vector<int> spotAt;
    std::vector<Nearest> before, after;
    SpotIndex::Tables spots;
};

PathTables& KeptPathTables()
{
    static PathTables tables;
    return tables;
}

struct PathPoint {
    double x, y, z;
};

// The points of an update and the values written from them, kept from one update to the next.
struct KeptPoints {
    GS::Array<PathPoint> points;
    std::vector<double> values;
};

KeptPoints& KeptUpdatePoints()
{
    static KeptPoints kept;
    return kept;
}

// As RARUrud::SetParamArray(param, values, 3, 0): rows of three values (one row of zeros for none), the
// array's old block given up; the parameter unchanged when the block cannot be had.
void SetRowsOfThree(API_AddParType& param, const std::vector<double>& values)
{
    const std::size_t count = values.size();
    const std::size_t cells = count == 0 ? 3 : count;
    GSSize bytes = 0;
    if (!RARUrud::HandleBytes(cells, sizeof(double), &bytes)) return;
    GSHandle block = BMAllocateHandle(bytes);
    if (block == nullptr) return;
    if (count > 0)
        std::memcpy(*block, values.data(), count * sizeof(double));
    else
        std::memset(*block, 0, cells * sizeof(double));
    if (param.value.array != nullptr) BMKillHandle(&param.value.array);
    param.value.array = block;
    param.dim2 = 3;
    param.dim1 = static_cast<Int32>(count / 3);
}

// A polyline's pieces and the spot levels on its vertices, with the nearest spot level before and after
// each vertex along the path. Vertex j is coordinate entry j (0 is the memo's empty entry, 1 to n the
// vertices); piece j runs from vertex j to vertex j + 1, along the arc of the first arc record beginning
// at j when that arc can be built. Only the arcs of the line are built, one in a piece of its own.
class PolylinePath {
public:
    PolylinePath(const API_ElementMemo& memo, int nCoords, int nArcs, const GS::Array<API_Coord3D>& spots, PathTables& tables)
        : memo_(memo), n_(std::max(nCoords, 0)), spots_(spots), index_(spots, tables.spots), arcOf_(tables.arcOf),
          arcs_(tables.arcs), spotAt_(tables.spotAt), before_(tables.before), after_(tables.after)
    {
        const std::size_t size = static_cast<std::size_t>(n_) + 1;
        arcOf_.assign(size, -1);
        arcs_.clear();
        spotAt_.assign(size, -1);
        before_.assign(size, Nearest{});
        after_.assign(size, Nearest{});
        // The first arc record of each begin vertex: the records read from the last to the first.
        for (Int32 i = std::min(nArcs, HandleCount(memo.parcs)) - 1; i >= 0; --i) {
            const Int32 begin = (*memo.parcs)[i].begIndex;
            if (begin >= 0 && begin <= n_) arcOf_[static_cast<std::size_t>(begin)] = i;
        }
        for (Int32 j = 0; j <= n_; ++j) {
            const std::size_t u = static_cast<std::size_t>(j);
            if (arcOf_[u] >= 0) {
                const API_PolyArc& record = (*memo.parcs)[arcOf_[u]];
                ArcPiece piece;
                piece.end = record.endIndex;
                piece.arc = Geometry::GenArc::CreateCircleArc(Vertex(memo, record.begIndex), Vertex(memo, record.endIndex),
                                                              record.arcAngle);
                if (piece.arc.IsDegenerate()) {
                    arcOf_[u] = -1;
                } else {
                    arcOf_[u] = static_cast<Int32>(arcs_.size());
                    arcs_.push_back(piece);
                }
            }
            if (j >= 1) spotAt_[u] = index_.At(Vertex(memo, j));
        }
        // Looking back from each vertex: the path length to the nearest spot level before it, or to vertex 1.
        for (Int32 j = 2; j <= n_; ++j) {
            const std::size_t u = static_cast<std::size_t>(j);
            const double piece = PieceLengthAt(j - 1);
            if (spotAt_[u - 1] >= 0)
                before_[u] = Nearest{true, spots_[static_cast<GS::UIndex>(spotAt_[u - 1])].z, piece};
            else
                before_[u] = Nearest{before_[u - 1].found, before_[u - 1].z, before_[u - 1].length + piece};
        }
        // Looking ahead from each vertex: the path length to the nearest spot level after it, or to the last
        // vertex.
        for (Int32 j = n_ - 1; j >= 0; --j) {
            const std::size_t u = static_cast<std::size_t>(j);
            const double piece = PieceLengthAt(j);
            if (spotAt_[u + 1] >= 0)
                after_[u] = Nearest{true, spots_[static_cast<GS::UIndex>(spotAt_[u + 1])].z, piece};
            else
                after_[u] = Nearest{after_[u + 1].found, after_[u + 1].z, piece + after_[u + 1].length};
        }
    }

    int Count() const { return n_; }
    API_Coord VertexAt(Int32 j) const { return Vertex(memo_, j); }
    // The spot level on vertex j (1 to n); -1 when none.
    int SpotOn(Int32 j) const { return spotAt_[static_cast<std::size_t>(j)]; }
    // The spot level at any plan point; -1 when none.
    int SpotAtPoint(const API_Coord& p) const { return index_.At(p); }
    double Height(int spot) const { return spots_[static_cast<GS::UIndex>(spot)].z; }
    // The arc of the piece beginning at vertex j (1 to n), with its end vertex.
    bool ArcAt(Int32 j, Geometry::GenArc* arc, Int32* end) const
    {
        const Int32 k = arcOf_[static_cast<std::size_t>(j)];
        if (k < 0) return false;
        *arc = arcs_[static_cast<std::size_t>(k)].arc;
        *end = arcs_[static_cast<std::size_t>(k)].end;
        return true;
    }
    // Before vertex j (1 to n), as `Tervalon::DistanceFromPreviousSpotLevel` walks it.
    const Nearest& Before(Int32 j) const { return before_[static_cast<std::size_t>(j)]; }
    // After vertex j (any index), as `Tervalon::DistanceFromNextSpotLevel` walks it: a vertex index below 0
    // walks from 0, one at or past the last vertex finds nothing.
    Nearest After(Int32 j) const
    {
        if (j >= n_) return Nearest{};
        return after_[static_cast<std::size_t>(std::max(j, 0))];
    }

private:
    double PieceLengthAt(Int32 j) const
    {
        const Int32 k = arcOf_[static_cast<std::size_t>(j)];
        if (k >= 0) return arcs_[static_cast<std::size_t>(k)].arc.GetArcLength();
        const API_Coord a = Vertex(memo_, j), b = Vertex(memo_, j + 1);
        return std::hypot(b.x - a.x, b.y - a.y);
    }

    const API_ElementMemo& memo_;
    const Int32 n_;
    const GS::Array<API_Coord3D>& spots_;
    const SpotIndex index_;
    std::vector<Int32>& arcOf_;
    std::vector<ArcPiece>& arcs_;
    std::vector<int>& spotAt_;
    std::vector<Nearest>& before_;
    std::vector<Nearest>& after_;
};

// The heights of the spot levels before and after a point; a side without one takes the other side's
// height (both 100.00 when neither has one).
void SideHeights(const Nearest& before, const Nearest& after, double* zPrev, double* zNext)
{
    *zPrev = before.found ? before.z : MissingBefore;
    *zNext = after.found ? after.z : MissingAfter;
    if (!before.found) *zPrev = *zNext;
    if (!after.found) *zNext = *zPrev;
}

// The height of a polyline vertex without an arc from the spot levels before and after it along the path.
double VertexHeight(const PolylinePath& path, Int32 j)
{
    const int at = path.SpotOn(j);
    if (at >= 0) return path.Height(at);
    const Nearest& before = path.Before(j);
    const Nearest after = path.After(j);
    double zPrev = 0.0, zNext = 0.0;
    SideHeights(before, after, &zPrev, &zNext);
    const double sum = before.length + after.length;
    if (sum < Coincidence) return zPrev;
    return zPrev + (zNext - zPrev) * before.length / sum;
}

// The begin vertex of an arc and the chord points inside it, with heights along the path.
void AppendArc(const PolylinePath& path, Int32 b, Int32 e, const Geometry::GenArc& arc, double d, GS::Array<PathPoint>& points,
               bool& capped)
{
    const double A = std::fabs(arc.GetArcAngle());
    const double r = arc.GetMainAxisLength();

    Nearest before = path.Before(b);
    const int atBeg = path.SpotOn(b);
    if (atBeg >= 0) before = Nearest{true, path.Height(atBeg), 0.0};
    Nearest after = path.After(e);
    const int atEnd = path.SpotAtPoint(path.VertexAt(e));
    if (atEnd >= 0) after = Nearest{true, path.Height(atEnd), 0.0};
    double zBeg = 0.0, zEnd = 0.0;
    SideHeights(before, after, &zBeg, &zEnd);
    const double dBeg = before.length;
    const double dz = zEnd - zBeg;
    const double total = dBeg + A * r + after.length;
    auto heightAt = [&](double length) { return total < Coincidence ? zBeg : zBeg + dz * length / total; };

    const API_Coord begin = path.VertexAt(b);
    points.Push(PathPoint{begin.x, begin.y, heightAt(dBeg)});
    if (!(r > d + Coincidence)) return;
    double step = Tervalon::CalculateRotateAngle(d, r);
    if (!(step > 0.0) || !std::isfinite(step) || !(step < A)) return;
    Int32 n = static_cast<Int32>(std::floor(A / step));
    if (n + 1 > MaxChordPointsPerArc) {
        capped = true;
        n = MaxChordPointsPerArc - 1;
        step = A / MaxChordPointsPerArc;
    }
    const bool clockwise = arc.GetArcAngle() < 0.0;
    double a = (A - n * step) / 2.0;
    for (Int32 k = 0; k <= n; ++k, a += step) {
        const Geometry::Coord p = Tervalon::RotateCoordAlongArc(begin, arc.GetOrigo(), a, clockwise);
        points.Push(PathPoint{p.x, p.y, heightAt(r * a + dBeg)});
    }
}

void PolylinePoints(API_Element& line, API_ElementMemo& memo, GS::Array<API_Coord3D>& spots, double d,
                    GS::Array<PathPoint>& points, bool& capped)
{
    const int nCoords = std::min(line.polyLine.poly.nCoords, HandleCount(memo.coords) - 1);
    if (nCoords < 1) return;
    const PolylinePath path(memo, nCoords, line.polyLine.poly.nArcs, spots, KeptPathTables());
    for (Int32 j = 1; j <= nCoords; ++j) {
        Geometry::GenArc arc;
        Int32 e = 0;
        if (path.ArcAt(j, &arc, &e)) {
            AppendArc(path, j, e, arc, d, points, capped);
        } else {
            const API_Coord p = path.VertexAt(j);
            points.Push(PathPoint{p.x, p.y, VertexHeight(path, j)});
        }
    }
}

void SplinePoints(API_Element& line, API_ElementMemo& memo, GS::Array<API_Coord3D>& spots, bool levelSplines,
                  double d, GS::Array<PathPoint>& points)
{
    const Int32 count = std::min(HandleCount(memo.coords), HandleCount(memo.bezierDirs));
    if (count < 1) return;
    const auto spline = Geometry::BezierSpline::FromArrays(count, *memo.coords, *memo.bezierDirs, line.spline.closed);
    const GS::Array<double> params = spline.Divide(d);

    // The length from the start to t: the whole spans before t's span, one after the other, and the part
    // of t's span (the sum the spline's own length from 0 to t makes, span by span).
    const Int32 spans = static_cast<Int32>(spline.GetMaxParam());
    std::vector<double> spanStart(static_cast<std::size_t>(std::max(spans, 1)), 0.0);
    for (Int32 i = 1; i < spans; ++i)
        spanStart[static_cast<std::size_t>(i)] = spanStart[static_cast<std::size_t>(i - 1)] + spline.GetLength(i - 1, i);
    const auto lengthTo = [&](double t) {
        if (!(t > 0.0) || !std::isfinite(t)) return spline.GetLength(0.0, t);
        const Int32 i = std::clamp(static_cast<Int32>(std::floor(std::min(t, static_cast<double>(spans)))), Int32{0}, std::max(spans - 1, Int32{0}));
        return spanStart[static_cast<std::size_t>(i)] + spline.GetLength(i, t);
    };

    GS::Array<double> lengths;
    const API_Coord first = (*memo.coords)[0];
    points.Push(PathPoint{first.x, first.y, 0.0});
    lengths.Push(0.0);
    for (double t : params) {
        const Geometry::Coord p = spline.GetValue(t);
        points.Push(PathPoint{p.x, p.y, 0.0});
        lengths.Push(lengthTo(t));
    }

    // Marked points take the height of the spot level on them.
    GS::Array<GS::UIndex> marked;
    const SpotIndex index(spots, KeptPathTables().spots);
    for (GS::UIndex k = 0; k < points.GetSize(); ++k) {
        const int at = index.At(API_Coord{points[k].x, points[k].y});
        if (at < 0) continue;
        points[k].z = spots[at].z;
        marked.Push(k);
    }

    if (levelSplines && !spots.IsEmpty()) {
        for (PathPoint& p : points) p.z = spots[0].z;
        return;
    }
    if (marked.IsEmpty()) {
        for (PathPoint& p : points) p.z = MissingAfter;
        return;
    }
    // Linear in length between consecutive marks; the first and last mark's height beyond them.
    GS::UIndex m = 0;
    for (GS::UIndex k = 0; k < points.GetSize(); ++k) {
        while (m + 1 < marked.GetSize() && marked[m + 1] <= k) ++m;
        if (k <= marked[0]) {
            points[k].z = points[marked[0]].z;
        } else if (m + 1 >= marked.GetSize()) {
            points[k].z = points[marked.GetLast()].z;
        } else if (k != marked[m]) {
            const GS::UIndex p = marked[m], q = marked[m + 1];
            const double span = lengths[q] - lengths[p];
            const double f = span < Coincidence ? 0.0 : (lengths[k] - lengths[p]) / span;
            points[k].z = points[p].z + (points[q].z - points[p].z) * f;
        }
    }
}

// Start and end point of a ridge line: the first and last row of its vertices when it has two or more,
// otherwise its first and last spot level in link order. False for an end that was not found.
void GetRidgeEndPoints(const API_Guid& ridge, const API_ElementMemo* ridgeMemo, API_Coord& start, API_Coord& end,
                       bool& hasStart, bool& hasEnd)
{
    start = end = API_Coord{0.0, 0.0};
    hasStart = hasEnd = false;
    API_Element element;
    element.header.guid = ridge;
    if (ACAPI_Element_Get(&element, APIElemMask_FromFloorplan) == NoError) {
        API_ElementMemo own;
        std::memset(static_cast<void*>(&own), 0, sizeof own);
        const API_ElementMemo* memo = ridgeMemo;
        if (memo == nullptr && ACAPI_Element_GetMemo(ridge, &own, APIMemoMask_AddPars) == NoError) memo = &own;
        const Int32 i = memo != nullptr ? RARUrud::GetParamIndex("pCoordinates", memo->params) : -1;
        if (i >= 0) {
            const API_AddParType& p = (*memo->params)[i];
            const Int32 rows = std::min<Int32>(p.dim1, static_cast<Int32>(BMGetHandleSize(p.value.array) / (3 * sizeof(double))));
            if (p.typeMod == API_ParArray && rows >= 2) {
                start = API_Coord{element.object.pos.x + RARUrud::GetDimReal(p, 0, 0), element.object.pos.y + RARUrud::GetDimReal(p, 0, 1)};
                end = API_Coord{element.object.pos.x + RARUrud::GetDimReal(p, rows - 1, 0),
                                element.object.pos.y + RARUrud::GetDimReal(p, rows - 1, 1)};
                hasStart = hasEnd = true;
            }
        }
        ACAPI_DisposeElemMemoHdls(&own);
        if (hasStart) return;
    }
    // Too few vertices: the spot levels in link order.
    GS::Array<API_Guid> targets;
    ACAPI_Element_GetLinks(ridge, &targets);
    for (const API_Guid& target : targets) {
        GSFlags flags = -1;
        if (ACAPI_Element_GetLinkFlags(ridge, target, &flags) != NoError) continue;
        if (flags != LinkParent && flags != LinkContourSibling) continue;
        API_Element spot;
        spot.header.guid = target;
        if (ACAPI_Element_Get(&spot, APIElemMask_FromFloorplan) != NoError) continue;
        if (!hasStart) {
            start = spot.object.pos;
            hasStart = true;
        } else {
            end = spot.object.pos;
            hasEnd = true;
        }
    }
}

// Writes one cut angle (0 start, 1 end) into "cutAngles"; true when it changed.
bool SetCutAngle(API_AddParType** params, int end, double angle)
{
    const Int32 i = RARUrud::GetParamIndex("cutAngles", params);
    if (i < 0) return false;
    API_AddParType& p = (*params)[i];
    if (p.typeMod != API_ParArray || p.value.array == nullptr ||
        BMGetHandleSize(p.value.array) < static_cast<GSSize>((end + 1) * sizeof(double)))
        return false;
    double* values = reinterpret_cast<double*>(*p.value.array);
    if (std::fabs(values[end] - angle) < Coincidence) return false;
    values[end] = angle;
    return true;
}

// A stored cut angle that is no finite number (a damaged project) is one no update would ever replace:
// each such angle becomes pi/2, the angle of a free end, and the report window names the ridge line.
// true when an angle was repaired.
bool RepairCutAngles(const API_Guid& ridge, API_AddParType** params)
{
    const Int32 i = RARUrud::GetParamIndex("cutAngles", params);
    if (i < 0) return false;
    API_AddParType& p = (*params)[i];
    if (p.typeMod != API_ParArray || p.value.array == nullptr) return false;
    const Int32 count = static_cast<Int32>(std::min<GSSize>(BMGetHandleSize(p.value.array) / static_cast<GSSize>(sizeof(double)), 2));
    double* values = reinterpret_cast<double*>(*p.value.array);
    bool repaired = false;
    for (Int32 end = 0; end < count; ++end) {
        if (std::isfinite(values[end])) continue;
        values[end] = HalfPi;
        repaired = true;
        ACAPI_WriteReport(GS::UniString("Ridge line ") + APIGuidToString(ridge) + ": its stored cut angle at the " +
                              (end == 0 ? "start" : "end") + " was no number; it is set to pi/2, the angle of a free end.",
                          false);
    }
    return repaired;
}

}  // namespace

// ---- vertices --------------------------------------------------------------------------------------------------

void Tervalon::UpdateRidgeLineCoordinates(API_Element& ridge, API_ElementMemo& memo, const API_Guid& line, bool levelSplines)
{
    FloorPlanScope floorPlan;
    KeptPoints& kept = KeptUpdatePoints();
    GS::Array<PathPoint>& points = kept.points;
    points.Clear();
    bool capped = false;

    API_Element lineElement;
    lineElement.header.guid = line;
    API_ElementMemo lineMemo;
    std::memset(static_cast<void*>(&lineMemo), 0, sizeof lineMemo);
    if (ACAPI_Element_Get(&lineElement, APIElemMask_FromFloorplan) == NoError &&
        ACAPI_Element_GetMemo(line, &lineMemo, APIMemoMask_All) == NoError) {
        GS::Array<API_Coord3D> spots = SpotLevelsOn(*this, line);
        const double d = SegmentationDistance(line);
        if (lineElement.header.typeID == API_PolyLineID)
            PolylinePoints(lineElement, lineMemo, spots, d, points, capped);
        else if (lineElement.header.typeID == API_SplineID)
            SplinePoints(lineElement, lineMemo, spots, levelSplines, d, points);
    }
    ACAPI_DisposeElemMemoHdls(&lineMemo);
    if (capped) ACAPI_WriteReport("An arc of a ridge line was divided into 1440 pieces, the most it can have.", false);

    // The caller writes the memo's parameters back: a damaged cut angle goes with them.
    RepairCutAngles(ridge.header.guid, memo.params);

    const Int32 i = RARUrud::GetParamIndex("pCoordinates", memo.params);
    if (i < 0 || (*memo.params)[i].typeMod != API_ParArray) return;
    const double baseX = ridge.object.pos.x, baseY = ridge.object.pos.y;
    const double baseZ = ridge.object.level + RARUrud::GetFloorHeight(ridge.header.floorInd);
    std::vector<double>& values = kept.values;
    values.clear();
    values.reserve(3 * static_cast<std::size_t>(points.GetSize()));
    for (const PathPoint& p : points) values.insert(values.end(), {p.x - baseX, p.y - baseY, p.z - baseZ});
    SetRowsOfThree((*memo.params)[i], values);
}

double Tervalon::DistanceFromPreviousSpotLevel(API_ElementMemo& memo, GS::Array<API_Coord3D>& spots, int spotCount,
                                               int vertex, int arcCount, double* z, bool& found)
{
    found = false;
    double length = 0.0;
    for (int i = vertex; i >= 2; --i) {
        length += PieceLength(memo, arcCount, i - 1);
        const int at = SpotAt(spots, spotCount, Vertex(memo, i - 1));
        if (at >= 0) {
            found = true;
            if (z != nullptr) *z = spots[at].z;
            break;
        }
    }
    return length;
}

double Tervalon::DistanceFromNextSpotLevel(API_ElementMemo& memo, GS::Array<API_Coord3D>& spots, int spotCount,
                                           int coordCount, int vertex, int arcCount, double* z, bool& found)
{
    found = false;
    double length = 0.0;
    for (int i = std::max(vertex, 0); i <= coordCount - 1; ++i) {
        length += PieceLength(memo, arcCount, i);
        const int at = SpotAt(spots, spotCount, Vertex(memo, i + 1));
        if (at >= 0) {
            found = true;
            if (z != nullptr) *z = spots[at].z;
            break;
        }
    }
    return length;
}

Geometry::Point2<double> Tervalon::RotateCoordAlongArc(Geometry::Point2<double> point, Geometry::Point2<double> centre,
                                                       double angle, bool clockwise)
{
    GEOM::Vector2D v(point.x - centre.x, point.y - centre.y);
    v.Rotate(clockwise ? -angle : angle);
    return Geometry::Point2<double>(centre.x + v.x, centre.y + v.y);
}

double Tervalon::CalculateRotateAngle(double sagitta, double radius)
{
    if (!(radius > sagitta + Coincidence)) return -1.0;
    return 2.0 * std::acos((radius - sagitta) / radius);
}

double Tervalon::GetTwoPointDistance(API_Coord& a, API_Coord& b) { return std::hypot(b.x - a.x, b.y - a.y); }

double Tervalon::GetTwoPointDistance(Geometry::Vector3<double>& a, Geometry::Vector3<double>& b)
{
    return std::hypot(b.x - a.x, b.y - a.y);
}

// ---- end angles ------------------------------------------------------------------------------------------------

void Tervalon::UpdateRidgeLineSlopeAngles(API_Guid& ridge, API_ElementMemo* memo)
{
    FloorPlanScope floorPlan;
    API_ElementMemo own;
    std::memset(static_cast<void*>(&own), 0, sizeof own);
    API_ElementMemo* m = memo;
    if (m == nullptr) {
        if (ACAPI_Element_GetMemo(ridge, &own, APIMemoMask_All) != NoError) return;
        m = &own;
    }

    API_Coord s, e;
    bool hasStart = false, hasEnd = false;
    GetRidgeEndPoints(ridge, m, s, e, hasStart, hasEnd);

    bool startSet = false, endSet = false;
    bool changed = RepairCutAngles(ridge, m->params);
    GS::Array<API_Guid> targets;
    ACAPI_Element_GetLinks(ridge, &targets);
    for (const API_Guid& spot : targets) {
        GSFlags flags = -1;
        if (ACAPI_Element_GetLinkFlags(ridge, spot, &flags) != NoError) continue;
        if (flags != LinkParent && flags != LinkContourSibling) continue;
        GS::Array<API_Guid> neighbours;
        ACAPI_Element_GetLinks(spot, &neighbours);
        for (const API_Guid& neighbour : neighbours) {
            if (neighbour == ridge || !IsSameLib(neighbour, SubTypeRidgeLine, true)) continue;
            API_Coord ns, ne;
            bool nHasStart = false, nHasEnd = false;
            GetRidgeEndPoints(neighbour, nullptr, ns, ne, nHasStart, nHasEnd);
            GEOM::Vector2D dR, dN;
            bool atStart = true;
            if (Coincide(ns.x, ns.y, s.x, s.y)) {
                dR.Set(e.x - s.x, e.y - s.y);
                dN.Set(ne.x - ns.x, ne.y - ns.y);
            } else if (Coincide(ne.x, ne.y, s.x, s.y)) {
                dR.Set(e.x - s.x, e.y - s.y);
                dN.Set(ns.x - ne.x, ns.y - ne.y);
            } else if (Coincide(ns.x, ns.y, e.x, e.y)) {
                dR.Set(s.x - e.x, s.y - e.y);
                dN.Set(ne.x - ns.x, ne.y - ns.y);
                atStart = false;
            } else if (Coincide(ne.x, ne.y, e.x, e.y)) {
                dR.Set(s.x - e.x, s.y - e.y);
                dN.Set(ns.x - ne.x, ns.y - ne.y);
                atStart = false;
            } else {
                continue;
            }
            const double theta = dR.GetAngle(dN);
            const double cross = atStart ? dN.vectorial(dR) : dR.vectorial(dN);
            const double angle = cross < -Coincidence ? TwoPi - theta : theta;
            if (SetCutAngle(m->params, atStart ? 0 : 1, angle / 2.0)) changed = true;
            (atStart ? startSet : endSet) = true;
        }
    }
    if (!startSet && SetCutAngle(m->params, 0, HalfPi)) changed = true;
    if (!endSet && SetCutAngle(m->params, 1, HalfPi)) changed = true;

    const Int32 calculate = RARUrud::GetParamIndex("bCalculate", m->params);
    if (calculate >= 0 && (*m->params)[calculate].typeMod != API_ParArray) (*m->params)[calculate].value.real = 1.0;

    if (changed) RARUrud::ForceChangeParameters(ridge, m, APIMemoMask_AddPars, true);
    ACAPI_DisposeElemMemoHdls(&own);
}
