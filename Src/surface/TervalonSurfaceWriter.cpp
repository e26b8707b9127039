// The geometry a terrain surface stores: its triangles and convex hull, its distinct points and edges with
// their break-line flags and the edges of each triangle, and the boundary and holes of its fill with arcs
// replaced by chords. Stored x and y are relative to the object's position, z to its base height.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Geometry/Arcs.hpp"
#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"
#include "surface/SurfaceElements.hpp"
#include "surface/SurfaceGeometry.hpp"
#include "surface/SurfaceReports.hpp"

namespace {

using SurfaceGeometry::Coincidence;

// Chord points of one arc at most; a finer tolerance is coarsened to that many points.
constexpr int MaxChordPoints = 1440;

bool WriteNamed(API_AddParType** params, const char* name, const std::vector<double>& values, Int32 perRow)
{
    API_AddParType* p = SurfaceElements::Array(params, name);
    return p != nullptr && SurfaceElements::WriteRows(*p, values, perRow);
}

// The points of a contour from coordinate `from` to `to` (1-based, inclusive), each arc edge followed by
// the points that lie a chord tolerance d from it: the begin point turned about the arc's centre by
// first, first + s, ... (s the step angle, the rest of the angle halved to either end).
std::vector<API_Coord> ContourPoints(const API_ElementMemo& memo, Int32 from, Int32 to, Int32 coordCount, double d,
                                     bool& capped)
{
    std::vector<API_Coord> points;
    const Int32 arcCount = memo.parcs != nullptr ? static_cast<Int32>(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.parcs)) / sizeof(API_PolyArc)) : 0;
    const API_Coord* coords = *memo.coords;
    const bool chords = std::isfinite(d) && d > Coincidence;
    for (Int32 i = from; i <= to && i <= coordCount; ++i) {
        points.push_back(coords[i]);
        const Int32 a = arcCount > 0 ? Geometry::FindArc(*memo.parcs, arcCount, i) : -1;
        if (a < 0 || !chords) continue;
        const API_PolyArc& arc = (*memo.parcs)[a];
        if (arc.endIndex < 1 || arc.endIndex > coordCount) continue;
        const Geometry::GenArc circle = Geometry::GenArc::CreateCircleArc(Geometry::Coord(coords[arc.begIndex].x, coords[arc.begIndex].y),
                                                                          Geometry::Coord(coords[arc.endIndex].x, coords[arc.endIndex].y),
                                                                          arc.arcAngle);
        if (circle.IsDegenerate()) continue;  // taken as its chord
        double step = Tervalon::CalculateRotateAngle(d, circle.GetMainAxisLength());
        const double sweep = std::fabs(arc.arcAngle);
        if (!(step > 0.0) || !(sweep > step)) continue;
        double n = std::floor(sweep / step);
        double first = (sweep - n * step) / 2.0;
        if (n + 1 > MaxChordPoints) {
            capped = true;
            n = MaxChordPoints - 1;
            step = sweep / (n + 1);
            first = step / 2.0;
        }
        const Geometry::Point2<double> begin(coords[arc.begIndex].x, coords[arc.begIndex].y);
        const Geometry::Point2<double> centre(circle.GetOrigo().x, circle.GetOrigo().y);
        for (int k = 0; k <= static_cast<int>(n); ++k) {
            const Geometry::Point2<double> p = Tervalon::RotateCoordAlongArc(begin, centre, first + k * step, arc.arcAngle < 0.0);
            points.push_back(API_Coord{p.x, p.y});
        }
    }
    return points;
}

// The recorded points of a triangulation, numbered in the order added, found again within the tolerance
// (as SurfaceGeometry::PointIndex with levels finds them: the lowest number closer than Coincidence in x, y
// and z). A point is one of the triangulation's corners, kept by its corner number. The points lie in a
// grid over the box of the corners, about one point to a cell: the triangles come in the order of their
// places, so the searches of neighbouring corners touch cells near each other in memory instead of places
// spread over a table.
class RecordedPoints {
public:
    // Of the corners at `corners` (those `met` marks), about `expected` points, room for `most` of them.
    RecordedPoints(const std::vector<API_Coord3D>& corners, const std::vector<char>& met, std::size_t expected, std::size_t most)
        : corners_(corners)
    {
        double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
        bool any = false;
        for (std::size_t k = 0; k < corners.size(); ++k) {
            const API_Coord3D& c = corners[k];
            if (!met[k] || !std::isfinite(c.x) || !std::isfinite(c.y)) continue;
            if (!any) x0 = x1 = c.x, y0 = y1 = c.y, any = true;
            x0 = std::min(x0, c.x), x1 = std::max(x1, c.x), y0 = std::min(y0, c.y), y1 = std::max(y1, c.y);
        }
        const double w = std::max(x1 - x0, 1e-9), h = std::max(y1 - y0, 1e-9);
        // Cells far wider than the tolerance: a search looks into a neighbour only near a border.
        const double cell = std::max(std::sqrt(w * h / static_cast<double>(std::max<std::size_t>(expected, 1))), 100.0 * Coincidence);
        auto count = [](double cells) { return (cells >= 1.0 ? cells < 4096.0 ? static_cast<std::size_t>(cells) : 4096 : 1) + 1; };
        nx_ = count(w / cell);
        ny_ = count(h / cell);
        x0_ = x0, y0_ = y0;
        sx_ = static_cast<double>(nx_) / w, sy_ = static_cast<double>(ny_) / h;
        head_.assign(nx_ * ny_, -1);
        cornerOf_.reserve(most);
        next_.reserve(most);
    }

    // The lowest number of a point equal to (x, y, z) within the tolerance; -1 when none.
    int Find(double x, double y, double z) const
    {
        // (The cells of twice the tolerance around the point: a point within it is met whatever the rounding.)
        const std::size_t i0 = Place((x - 2 * Coincidence - x0_) * sx_, nx_), i1 = Place((x + 2 * Coincidence - x0_) * sx_, nx_);
        const std::size_t j0 = Place((y - 2 * Coincidence - y0_) * sy_, ny_), j1 = Place((y + 2 * Coincidence - y0_) * sy_, ny_);
        int best = -1;
        for (std::size_t j = j0; j <= j1; ++j)
            for (std::size_t i = i0; i <= i1; ++i)
                for (int k = head_[j * nx_ + i]; k >= 0; k = next_[static_cast<std::size_t>(k)]) {
                    const API_Coord3D& p = Point(k);
                    if (std::fabs(p.x - x) < Coincidence && std::fabs(p.y - y) < Coincidence && std::fabs(p.z - z) < Coincidence &&
                        (best < 0 || k < best))
                        best = k;
                }
        return best;
    }

    // Adds the corner of the number as a point; its number among the points.
    int Add(int corner)
    {
        const API_Coord3D& v = corners_[static_cast<std::size_t>(corner)];
        const int number = static_cast<int>(cornerOf_.size());
        int& chain = head_[Place((v.y - y0_) * sy_, ny_) * nx_ + Place((v.x - x0_) * sx_, nx_)];
        cornerOf_.push_back(corner);
        next_.push_back(chain);
        chain = number;
        return number;
    }

    std::size_t Size() const { return cornerOf_.size(); }
    const API_Coord3D& Point(int number) const { return corners_[static_cast<std::size_t>(cornerOf_[static_cast<std::size_t>(number)])]; }

    // Gives up the grid (the points stay).
    void DropGrid()
    {
        std::vector<int>().swap(head_);
        std::vector<int>().swap(next_);
    }

private:
    // The cell of a grid coordinate; one that is not finite or lies outside lands in an outer cell (the
    // cells are in the order of the coordinates, so a search still meets every point within the
    // tolerance).
    static std::size_t Place(double v, std::size_t count)
    {
        if (!(v >= 0.0)) return 0;
        return v < static_cast<double>(count - 1) ? static_cast<std::size_t>(v) : count - 1;
    }

    const std::vector<API_Coord3D>& corners_;
    std::size_t nx_ = 1, ny_ = 1;
    double x0_ = 0.0, y0_ = 0.0, sx_ = 1.0, sy_ = 1.0;
    std::vector<int> head_, next_;  // the newest point of each cell; the next point of the same cell
    std::vector<int> cornerOf_;     // the corner number of each point
};

// Writes `count` values of the array `name` (when the list has it) straight into its block, value i from
// value(i): as WriteFlatNamed with a list of them, without the list.
template <class Value>
void WriteFlatBy(API_AddParType** params, const char* name, std::size_t count, Value value)
{
    API_AddParType* p = SurfaceElements::Array(params, name);
    GSHandle block = nullptr;
    double* out = p != nullptr ? SurfaceElements::FlatBlock(*p, count, &block) : nullptr;
    if (out == nullptr) return;
    for (std::size_t i = 0; i < count; ++i) out[i] = value(i);
    SurfaceElements::KeepFlat(*p, block, count);
}

template <class T>
void Release(std::vector<T>& values)
{
    std::vector<T>().swap(values);
}

}  // namespace

void Tervalon::UpdateTrianglesPolyInTervaSurface(const API_Element& surface, const TypVektor<API_Guid>& candidates,
                                                 API_AddParType** params, const TypVektor<API_Guid>& excluded)
{
    SurfaceElements::MemberTriangulation members;
    SurfaceElements::WriteMembersTriangulation(*this, surface, candidates, params, excluded, members, false);
}

bool SurfaceElements::WriteMembersTriangulation(Tervalon& addon, const API_Element& surface, const TypVektor<API_Guid>& candidates,
                                                API_AddParType** params, const TypVektor<API_Guid>& excluded, MemberTriangulation& members,
                                                bool keepTriangles)
{
    const double px = surface.object.pos.x, py = surface.object.pos.y;
    const double base = surface.object.level + RARUrud::GetFloorHeight(surface.header.floorInd);

    members = MemberTriangulation();
    TriangulateMembers(addon, candidates, excluded, true, members);
    for (const std::string& text : members.leftOut) SurfaceReports::Report(surface.header.guid, text);
    std::vector<Geometry::Triangle3D>& triangles = members.triangles;
    const std::vector<int>& corners = members.corners;
    const TypVektor<API_Coord3D>& hull = members.hull;
    const TypVektor<API_Coord3D>& breakLines = members.breakLines;
    const std::size_t n = triangles.size();

    std::vector<double> rows;
    for (GS::UIndex i = 0; i < hull.GetSize(); ++i) rows.insert(rows.end(), {hull[i].x - px, hull[i].y - py, hull[i].z - base});
    WriteNamed(params, "pArrayEdgePoints", rows, 3);

    // Each corner number's corner as the triangles first give it. Where every triangle gives the same
    // corner for a number (as the triangulations do: a number is an input point), the triangles are these
    // corners by their numbers, and the list of them can go before the rest is worked out and written.
    std::vector<API_Coord3D> cornerAt;
    std::vector<char> met;
    bool sameCorners = true;
    {
        int highest = -1;
        for (const int c : corners) highest = std::max(highest, c);
        cornerAt.resize(static_cast<std::size_t>(highest + 1));
        met.assign(cornerAt.size(), 0);
        auto same = [](const API_Coord3D& a, const API_Coord3D& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
        for (std::size_t i = 0; i < n; ++i)
            for (int k = 0; k < 3; ++k) {
                const std::size_t c = static_cast<std::size_t>(corners[3 * i + static_cast<std::size_t>(k)]);
                if (!met[c]) {
                    met[c] = 1;
                    cornerAt[c] = triangles[i][k];
                } else if (sameCorners && !same(cornerAt[c], triangles[i][k])) {
                    sameCorners = false;
                }
            }
    }
    if (sameCorners && !keepTriangles) Release(triangles);

    // Distinct points and edges in order of first use; a point or edge on a break line is flagged.
    SurfaceGeometry::PointIndex breakPoints(true);
    for (GS::UIndex i = 0; i < breakLines.GetSize(); ++i) breakPoints.Add(breakLines[i].x, breakLines[i].y, breakLines[i].z);
    // The corners of one input point have its values: the point is looked for within the tolerance the
    // first time only (recorded points lie farther apart than it, so the first match stays the match).
    std::vector<int> numberOfInput(cornerAt.size(), -1);
    // A triangulation of n triangles has about n / 2 points and 3n / 2 edges, at most n + 2 points and 2n + 1
    // edges (and no more points than input points): the lists are given room for the most once instead of
    // growing (and copying) step by step; room they do not fill costs no memory touched.
    const std::size_t mostPoints = std::min(numberOfInput.size(), n + 2), mostEdges = 2 * n + 1;
    RecordedPoints recorded(cornerAt, met, n / 2 + 3, mostPoints);
    std::vector<char> pointFlags, edgeFlags;
    std::vector<int> edgeEnds;
    // The edges of the triangles (three each) go straight into their array's block (none is written when
    // the array has none or its block cannot be had).
    API_AddParType* polyArray = SurfaceElements::Array(params, "pPolyEdge");
    GSHandle polyBlock = nullptr;
    double* const polyOut = polyArray != nullptr ? SurfaceElements::FlatBlock(*polyArray, 3 * n, &polyBlock) : nullptr;
    std::size_t polyCount = 0;
    auto polyEdge = [&](int e) {
        if (polyOut != nullptr) polyOut[polyCount++] = e;
    };
    // The edges from each point to points numbered higher, listed per point: edge e is link e - 1, to its
    // other end.
    struct EdgeLink {
        int other, next;
    };
    std::vector<int> firstLink;
    std::vector<EdgeLink> links;
    links.reserve(mostEdges);
    pointFlags.reserve(mostPoints);
    firstLink.reserve(mostPoints);
    edgeEnds.reserve(2 * mostEdges);
    edgeFlags.reserve(mostEdges);

    auto onBreakLine = [&](int a, int b) {
        if (breakPoints.Size() == 0) return false;
        const API_Coord3D& p = recorded.Point(a - 1);
        const API_Coord3D& q = recorded.Point(b - 1);
        for (const int e : breakPoints.FindAll(p.x, p.y, p.z)) {
            const API_Coord3D& other = breakLines[static_cast<GS::UIndex>(e % 2 == 0 ? e + 1 : e - 1)];
            if (std::fabs(other.x - q.x) < Coincidence && std::fabs(other.y - q.y) < Coincidence && std::fabs(other.z - q.z) < Coincidence)
                return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < n; ++i) {
        int number[3];
        for (int k = 0; k < 3; ++k) {
            const int corner = corners[3 * i + static_cast<std::size_t>(k)];
            int& known = numberOfInput[static_cast<std::size_t>(corner)];
            if (known < 0) {
                const API_Coord3D& v = cornerAt[static_cast<std::size_t>(corner)];
                known = recorded.Find(v.x, v.y, v.z);
                if (known < 0) {
                    known = recorded.Add(corner);
                    pointFlags.push_back(breakPoints.Size() > 0 && breakPoints.Find(v.x, v.y, v.z) >= 0 ? 1 : 0);
                    firstLink.push_back(-1);
                }
            }
            number[k] = known + 1;
        }
        for (int k = 0; k < 3; ++k) {
            const int a = number[k], b = number[(k + 1) % 3];
            const int low = std::min(a, b), high = std::max(a, b);
            int e = 0;
            for (int l = firstLink[static_cast<std::size_t>(low - 1)]; l >= 0; l = links[static_cast<std::size_t>(l)].next)
                if (links[static_cast<std::size_t>(l)].other == high) {
                    e = l + 1;
                    break;
                }
            if (e > 0) {
                polyEdge(edgeEnds[static_cast<std::size_t>(2 * (e - 1))] == a ? e : -e);
                continue;
            }
            edgeEnds.push_back(a);
            edgeEnds.push_back(b);
            edgeFlags.push_back(onBreakLine(a, b) ? 1 : 0);
            links.push_back(EdgeLink{high, firstLink[static_cast<std::size_t>(low - 1)]});
            firstLink[static_cast<std::size_t>(low - 1)] = static_cast<int>(links.size()) - 1;
            polyEdge(static_cast<int>(links.size()));
        }
    }
    // The lists of the search go before the arrays are written, each straight into its block.
    Release(links);
    Release(firstLink);
    Release(numberOfInput);
    recorded.DropGrid();
    if (polyOut != nullptr) SurfaceElements::KeepFlat(*polyArray, polyBlock, polyCount);
    WriteFlatBy(params, "pRealEdges", edgeEnds.size(), [&](std::size_t i) { return static_cast<double>(edgeEnds[i]); });
    Release(edgeEnds);
    WriteFlatBy(params, "pRidgeEdges", edgeFlags.size(), [&](std::size_t i) { return static_cast<double>(edgeFlags[i]); });
    Release(edgeFlags);
    WriteFlatBy(params, "pRidgePoints", pointFlags.size(), [&](std::size_t i) { return static_cast<double>(pointFlags[i]); });
    Release(pointFlags);
    WriteFlatBy(params, "pRealPoints", 3 * recorded.Size(), [&](std::size_t i) {
        const API_Coord3D& p = recorded.Point(static_cast<int>(i / 3));
        return i % 3 == 0 ? p.x - px : i % 3 == 1 ? p.y - py : p.z - base;
    });
    // The triangles, row by row, from the list when it is still there, else from their corners.
    API_AddParType* triangleArray = SurfaceElements::Array(params, "pArrayTriangles");
    return triangleArray != nullptr && SurfaceElements::WriteRowsBy(*triangleArray, n, 9, [&](std::size_t i, double* row) {
        for (int k = 0; k < 3; ++k) {
            const API_Coord3D& c = triangles.empty() ? cornerAt[static_cast<std::size_t>(corners[3 * i + static_cast<std::size_t>(k)])] : triangles[i][k];
            row[3 * k] = c.x - px;
            row[3 * k + 1] = c.y - py;
            row[3 * k + 2] = c.z - base;
        }
    });
}

void Tervalon::UpdateTervaSurfaceCoordinates(const API_Element& surface, API_ElementMemo& memo, const API_Guid& fill)
{
    API_Element hatch;
    hatch.header.guid = fill;
    if (ACAPI_Element_Get(&hatch, APIElemMask_FromFloorplan) != NoError || hatch.header.typeID != API_HatchID) return;
    API_ElementMemo polygon;
    std::memset(static_cast<void*>(&polygon), 0, sizeof polygon);
    if (ACAPI_Element_GetMemo(fill, &polygon, APIMemoMask_Polygon) != NoError || polygon.coords == nullptr || polygon.pends == nullptr) {
        ACAPI_DisposeElemMemoHdls(&polygon);
        return;
    }
    PolyLineData record;
    CDataStorage::LoadFromElement(fill, record);
    const double d = record.arcSegmentationDistance;

    const Int32 coordCount = static_cast<Int32>(BMGetHandleSize(reinterpret_cast<GSHandle>(polygon.coords)) / sizeof(API_Coord)) - 1;
    const Int32 endCount = static_cast<Int32>(BMGetHandleSize(reinterpret_cast<GSHandle>(polygon.pends)) / sizeof(Int32));
    const Int32 contours = std::min(hatch.hatch.poly.nSubPolys, endCount - 1);
    bool capped = false;
    std::vector<std::vector<API_Coord>> rings;
    for (Int32 c = 1; c <= contours; ++c) {
        const Int32 from = (*polygon.pends)[c - 1] + 1, to = (*polygon.pends)[c];
        rings.push_back(ContourPoints(polygon, from, to, coordCount, d, capped));
    }
    ACAPI_DisposeElemMemoHdls(&polygon);
    if (capped) ACAPI_WriteReport("A boundary arc of the terrain surface needs more chords than are drawn; its chord tolerance is coarsened.", false);
    if (rings.empty()) return;

    const double px = surface.object.pos.x, py = surface.object.pos.y;
    std::vector<double> values;
    for (const API_Coord& c : rings[0]) values.insert(values.end(), {c.x - px, c.y - py});
    WriteNamed(memo.params, "pArrayPolyPoints", values, 2);

    API_AddParType* holes = SurfaceElements::Array(memo.params, "pArrayHolePoints");
    if (holes == nullptr) return;
    std::size_t widest = 0;
    for (std::size_t r = 1; r < rings.size(); ++r) widest = std::max(widest, rings[r].size());
    values.clear();
    if (rings.size() == 1) {
        holes->dim2 = 2;
        values = {0.0, 0.0};
        SurfaceElements::WriteRows(*holes, values, 2);
        return;
    }
    const Int32 columns = static_cast<Int32>(2 * widest);
    for (std::size_t r = 1; r < rings.size(); ++r) {
        for (const API_Coord& c : rings[r]) values.insert(values.end(), {c.x - px, c.y - py});
        values.resize(r * static_cast<std::size_t>(columns), 0.0);
    }
    holes->dim2 = columns;
    SurfaceElements::WriteRows(*holes, values, columns);
}
