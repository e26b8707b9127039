// The geometry a terrain surface stores: its triangles and convex hull, its distinct points and edges with
// their break-line flags and the edges of each triangle, and the boundary and holes of its fill with arcs
// replaced by chords. Stored x and y are relative to the object's position, z to its base height.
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
    bool written = false;
    if (API_AddParType* p = SurfaceElements::Array(params, "pArrayTriangles"))
        written = SurfaceElements::WriteRowsBy(*p, n, 9, [&](std::size_t i, double* row) {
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
    for (const int c : members.corners) numberOfInput.resize(std::max(numberOfInput.size(), static_cast<std::size_t>(c) + 1), -1);
    // No more points than input points, and (the triangles joined as a plane graph) points + triangles - 1
    // edges at most: the lists are sized once instead of growing (and copying) step by step.
    const std::size_t pointRoom = numberOfInput.size() + 3, edgeRoom = numberOfInput.size() + n + 3;
    SurfaceGeometry::PointIndex recorded(true, pointRoom);
    std::vector<API_Coord3D> points;
    std::vector<double> pointFlags, edgeEnds, edgeFlags, polyEdges;
    // The edges from each point to points numbered higher: (other end, edge number), listed per point.
    struct EdgeLink {
        int other, edge, next;
    };
    std::vector<int> firstLink;
    std::vector<EdgeLink> links;
    links.reserve(edgeRoom);
    points.reserve(pointRoom);
    pointFlags.reserve(pointRoom);
    firstLink.reserve(pointRoom);
    edgeEnds.reserve(2 * edgeRoom);
    edgeFlags.reserve(edgeRoom);
    polyEdges.reserve(n * 3);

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
                    known = recorded.Add(v.x, v.y, v.z);
                    points.push_back(v);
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
                polyEdges.push_back(edgeEnds[static_cast<std::size_t>(2 * (e - 1))] == a ? e : -e);
                continue;
            }
            edgeEnds.push_back(a);
            edgeEnds.push_back(b);
            edgeFlags.push_back(onBreakLine(a, b) ? 1.0 : 0.0);
            e = static_cast<int>(edgeFlags.size());
            links.push_back(EdgeLink{high, e, firstLink[static_cast<std::size_t>(low - 1)]});
            firstLink[static_cast<std::size_t>(low - 1)] = static_cast<int>(links.size()) - 1;
            polyEdges.push_back(e);
        }
    }
    std::vector<double> realPoints;
    realPoints.reserve(points.size() * 3);
    for (const API_Coord3D& p : points) realPoints.insert(realPoints.end(), {p.x - px, p.y - py, p.z - base});
    WriteFlatNamed(params, "pRealPoints", realPoints);
    WriteFlatNamed(params, "pRealEdges", edgeEnds);
    WriteFlatNamed(params, "pRidgeEdges", edgeFlags);
    WriteFlatNamed(params, "pRidgePoints", pointFlags);
    WriteFlatNamed(params, "pPolyEdge", polyEdges);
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
