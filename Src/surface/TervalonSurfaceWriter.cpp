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

void WriteFlatNamed(API_AddParType** params, const char* name, const std::vector<double>& values)
{
    if (API_AddParType* p = SurfaceElements::Array(params, name)) SurfaceElements::WriteFlat(*p, values);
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
// and z). The points lie in a grid over the box of the corners, about one point to a cell: the triangles
// come in the order of their places, so the searches of neighbouring corners touch cells near each other
// in memory instead of places spread over a table.
class RecordedPoints {
public:
    // About `expected` points, room for `most` of them.
    RecordedPoints(const std::vector<Geometry::Triangle3D>& triangles, std::size_t expected, std::size_t most)
    {
        double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
        bool any = false;
        for (const Geometry::Triangle3D& t : triangles)
            for (int k = 0; k < 3; ++k) {
                const API_Coord3D& c = t[k];
                if (!std::isfinite(c.x) || !std::isfinite(c.y)) continue;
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
        points_.reserve(most);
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
                    const API_Coord3D& p = points_[static_cast<std::size_t>(k)];
                    if (std::fabs(p.x - x) < Coincidence && std::fabs(p.y - y) < Coincidence && std::fabs(p.z - z) < Coincidence &&
                        (best < 0 || k < best))
                        best = k;
                }
        return best;
    }

    // Adds a point; its number.
    int Add(const API_Coord3D& v)
    {
        const int number = static_cast<int>(points_.size());
        int& chain = head_[Place((v.y - y0_) * sy_, ny_) * nx_ + Place((v.x - x0_) * sx_, nx_)];
        points_.push_back(v);
        next_.push_back(chain);
        chain = number;
        return number;
    }

    const std::vector<API_Coord3D>& Points() const { return points_; }

private:
    // The cell of a grid coordinate; one that is not finite or lies outside lands in an outer cell (the
    // cells are in the order of the coordinates, so a search still meets every point within the
    // tolerance).
    static std::size_t Place(double v, std::size_t count)
    {
        if (!(v >= 0.0)) return 0;
        return v < static_cast<double>(count - 1) ? static_cast<std::size_t>(v) : count - 1;
    }

    std::size_t nx_ = 1, ny_ = 1;
    double x0_ = 0.0, y0_ = 0.0, sx_ = 1.0, sy_ = 1.0;
    std::vector<int> head_, next_;  // the newest point of each cell; the next point of the same cell
    std::vector<API_Coord3D> points_;
};

}  // namespace

void Tervalon::UpdateTrianglesPolyInTervaSurface(const API_Element& surface, const TypVektor<API_Guid>& candidates,
                                                 API_AddParType** params, const TypVektor<API_Guid>& excluded)
{
    SurfaceElements::MemberTriangulation members;
    SurfaceElements::WriteMembersTriangulation(*this, surface, candidates, params, excluded, members);
}

bool SurfaceElements::WriteMembersTriangulation(Tervalon& addon, const API_Element& surface, const TypVektor<API_Guid>& candidates,
                                                API_AddParType** params, const TypVektor<API_Guid>& excluded, MemberTriangulation& members)
{
    const double px = surface.object.pos.x, py = surface.object.pos.y;
    const double base = surface.object.level + RARUrud::GetFloorHeight(surface.header.floorInd);

    members = MemberTriangulation();
    TriangulateMembers(addon, candidates, excluded, true, members);
    for (const std::string& text : members.leftOut) SurfaceReports::Report(surface.header.guid, text);
    const std::vector<Geometry::Triangle3D>& triangles = members.triangles;
    const TypVektor<API_Coord3D>& hull = members.hull;
    const TypVektor<API_Coord3D>& breakLines = members.breakLines;

    const std::size_t n = triangles.size();
    // The triangles go straight into the array's block, row by row.
    API_AddParType* triangleArray = SurfaceElements::Array(params, "pArrayTriangles");
    const bool written = triangleArray != nullptr && SurfaceElements::WriteRowsBy(*triangleArray, n, 9, [&](std::size_t i, double* row) {
        const Geometry::Triangle3D& t = triangles[i];
        for (int k = 0; k < 3; ++k) {
            row[3 * k] = t[k].x - px;
            row[3 * k + 1] = t[k].y - py;
            row[3 * k + 2] = t[k].z - base;
        }
    });
    std::vector<double> rows;
    for (GS::UIndex i = 0; i < hull.GetSize(); ++i) rows.insert(rows.end(), {hull[i].x - px, hull[i].y - py, hull[i].z - base});
    WriteNamed(params, "pArrayEdgePoints", rows, 3);

    // Distinct points and edges in order of first use; a point or edge on a break line is flagged.
    SurfaceGeometry::PointIndex breakPoints(true);
    for (GS::UIndex i = 0; i < breakLines.GetSize(); ++i) breakPoints.Add(breakLines[i].x, breakLines[i].y, breakLines[i].z);
    // The corners of one input point have its values: the point is looked for within the tolerance the
    // first time only (recorded points lie farther apart than it, so the first match stays the match).
    std::vector<int> numberOfInput;
    {
        int highest = -1;
        for (const int c : members.corners) highest = std::max(highest, c);
        numberOfInput.assign(static_cast<std::size_t>(highest + 1), -1);
    }
    // A triangulation of n triangles has about n / 2 points and 3n / 2 edges, at most n + 2 points and 2n + 1
    // edges (and no more points than input points): the lists are given room for the most once instead of
    // growing (and copying) step by step; room they do not fill costs no memory touched.
    const std::size_t mostPoints = std::min(numberOfInput.size(), n + 2), mostEdges = 2 * n + 1;
    RecordedPoints recorded(triangles, n / 2 + 3, mostPoints);
    const std::vector<API_Coord3D>& points = recorded.Points();
    std::vector<double> pointFlags, edgeEnds, edgeFlags;
    // The edges of the triangles (three each) go straight into their array's block (none is written when
    // the array has none or its block cannot be had).
    API_AddParType* polyArray = SurfaceElements::Array(params, "pPolyEdge");
    GSHandle polyBlock = nullptr;
    double* const polyOut = polyArray != nullptr ? SurfaceElements::FlatBlock(*polyArray, 3 * n, &polyBlock) : nullptr;
    std::size_t polyCount = 0;
    auto polyEdge = [&](int e) {
        if (polyOut != nullptr) polyOut[polyCount++] = e;
    };
    // The edges from each point to points numbered higher: (other end, edge number), listed per point.
    struct EdgeLink {
        int other, edge, next;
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
        const API_Coord3D& p = points[static_cast<std::size_t>(a - 1)];
        const API_Coord3D& q = points[static_cast<std::size_t>(b - 1)];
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
            const API_Coord3D& v = triangles[i][k];
            int& known = numberOfInput[static_cast<std::size_t>(members.corners[3 * i + static_cast<std::size_t>(k)])];
            if (known < 0) {
                known = recorded.Find(v.x, v.y, v.z);
                if (known < 0) {
                    known = recorded.Add(v);
                    pointFlags.push_back(breakPoints.Size() > 0 && breakPoints.Find(v.x, v.y, v.z) >= 0 ? 1.0 : 0.0);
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
                    e = links[static_cast<std::size_t>(l)].edge;
                    break;
                }
            if (e > 0) {
                polyEdge(edgeEnds[static_cast<std::size_t>(2 * (e - 1))] == a ? e : -e);
                continue;
            }
            edgeEnds.push_back(a);
            edgeEnds.push_back(b);
            edgeFlags.push_back(onBreakLine(a, b) ? 1.0 : 0.0);
            e = static_cast<int>(edgeFlags.size());
            links.push_back(EdgeLink{high, e, firstLink[static_cast<std::size_t>(low - 1)]});
            firstLink[static_cast<std::size_t>(low - 1)] = static_cast<int>(links.size()) - 1;
            polyEdge(e);
        }
    }
    // The points go straight into their array's block too.
    API_AddParType* pointArray = SurfaceElements::Array(params, "pRealPoints");
    GSHandle pointBlock = nullptr;
    if (double* out = pointArray != nullptr ? SurfaceElements::FlatBlock(*pointArray, 3 * points.size(), &pointBlock) : nullptr) {
        for (const API_Coord3D& p : points) {
            *out++ = p.x - px;
            *out++ = p.y - py;
            *out++ = p.z - base;
        }
        SurfaceElements::KeepFlat(*pointArray, pointBlock, 3 * points.size());
    }
    WriteFlatNamed(params, "pRealEdges", edgeEnds);
    WriteFlatNamed(params, "pRidgeEdges", edgeFlags);
    WriteFlatNamed(params, "pRidgePoints", pointFlags);
    if (polyOut != nullptr) SurfaceElements::KeepFlat(*polyArray, polyBlock, polyCount);
    return written;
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
