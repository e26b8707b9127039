// Triangulation of a surface's members: the spot levels and ridge lines among the candidates and their
// dependants, less the excluded elements, become points (spot levels) and break lines (ridge lines);
// points that coincide in plan merge, the lower staying; the convex hull of the points bounds the host's
// constrained Delaunay triangulation.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Geometry/Triangulation.hpp"
#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"
#include "surface/SurfaceElements.hpp"
#include "surface/SurfaceGeometry.hpp"
#include "surface/Volumetrics.hpp"

using SurfaceGeometry::MemberPoint;

namespace {

constexpr Int16 HullFlag = 33;
constexpr Int16 LastHullFlag = -1;

double PlanLength(double x, double y) { return std::hypot(x, y); }

// The unit vector of (x, y); a vector shorter than 0.00001 stays as it is.
void Normalize(double& x, double& y)
{
    const double l = PlanLength(x, y);
    if (l >= SurfaceGeometry::Coincidence) {
        x /= l;
        y /= l;
    }
}

// Splits each break-line segment (entries 2k, 2k + 1) where triangle vertices lie on it, in the order
// along the segment; a vertex found again within 0.00001 of the segment parameter is taken once, the one
// first met in the triangle list.
void SplitBreakLines(const std::vector<Geometry::Triangle3D>& triangles, TypVektor<API_Coord3D>& segments)
{
    if (segments.GetSize() < 2) {
        segments.Clear();
        return;
    }
    // The triangle vertices in the order the triangle list meets them (exact repeats once).
    std::vector<API_Coord3D> vertices;
    {
        SurfaceGeometry::PointIndex seen(true, triangles.size() / 2 + 3);
        for (const Geometry::Triangle3D& t : triangles)
            for (int k = 0; k < 3; ++k) {
                const API_Coord3D& v = t[k];
                const int known = seen.Size();
                seen.AddDistinct(v.x, v.y, v.z);
                if (seen.Size() > known) vertices.push_back(v);
            }
    }
    // A grid of the vertices, about two to a cell.
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool any = false;
    for (const API_Coord3D& v : vertices) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y)) continue;
        if (!any) xMin = xMax = v.x, yMin = yMax = v.y, any = true;
        xMin = std::min(xMin, v.x), xMax = std::max(xMax, v.x), yMin = std::min(yMin, v.y), yMax = std::max(yMax, v.y);
    }
    const double area = std::max((xMax - xMin) * (yMax - yMin), 1e-12);
    const double cell = std::max(std::sqrt(2.0 * area / std::max<std::size_t>(vertices.size(), 1)), 1e-6);
    const int nx = std::clamp(static_cast<int>((xMax - xMin) / cell) + 1, 1, 4096);
    const int ny = std::clamp(static_cast<int>((yMax - yMin) / cell) + 1, 1, 4096);
    const double cx = (xMax - xMin) / nx + 1e-12, cy = (yMax - yMin) / ny + 1e-12;
    std::vector<std::vector<int>> grid(static_cast<std::size_t>(nx) * ny);
    auto cellX = [&](double x) { return std::clamp(static_cast<int>((x - xMin) / cx), 0, nx - 1); };
    auto cellY = [&](double y) { return std::clamp(static_cast<int>((y - yMin) / cy), 0, ny - 1); };
    if (any)
        for (std::size_t i = 0; i < vertices.size(); ++i)
            if (std::isfinite(vertices[i].x) && std::isfinite(vertices[i].y))
                grid[static_cast<std::size_t>(cellY(vertices[i].y)) * nx + cellX(vertices[i].x)].push_back(static_cast<int>(i));

    TypVektor<API_Coord3D> result;
    for (GS::UIndex k = 0; k + 1 < segments.GetSize(); k += 2) {
        const API_Coord3D a = segments[k], b = segments[k + 1];
        double ux = b.x - a.x, uy = b.y - a.y;
        const double length = PlanLength(ux, uy);
        Normalize(ux, uy);
        std::vector<double> params = {0.0, 1.0};
        std::vector<API_Coord3D> points = {a, b};
        if (any && length > 0.0 && std::isfinite(length)) {
            // Vertices on the segment lie within its box, grown by the angle tolerance over its length.
            const double grow = 2e-5 * length + 1e-9;
            const int i0 = cellX(std::min(a.x, b.x) - grow), i1 = cellX(std::max(a.x, b.x) + grow);
            const int j0 = cellY(std::min(a.y, b.y) - grow), j1 = cellY(std::max(a.y, b.y) + grow);
            std::vector<int> found;
            const double cellSpan = std::max(cx, cy);
            for (int j = j0; j <= j1; ++j)
                for (int i = i0; i <= i1; ++i) {
                    // Cells away from the segment's line hold none of its vertices.
                    const double mx = xMin + (i + 0.5) * cx, my = yMin + (j + 0.5) * cy;
                    if (std::fabs((mx - a.x) * uy - (my - a.y) * ux) > cellSpan + grow) continue;
                    for (const int v : grid[static_cast<std::size_t>(j) * nx + i]) {
                        double wx = vertices[static_cast<std::size_t>(v)].x - a.x, wy = vertices[static_cast<std::size_t>(v)].y - a.y;
                        const double w = PlanLength(wx, wy);
                        Normalize(wx, wy);
                        if (std::fabs(wx - ux) >= SurfaceGeometry::Coincidence || std::fabs(wy - uy) >= SurfaceGeometry::Coincidence)
                            continue;
                        const double t = w / length;
                        if (t > 0.00001 && t < 0.99999) found.push_back(v);
                    }
                }
            std::sort(found.begin(), found.end());
            for (const int v : found) {
                const API_Coord3D& p = vertices[static_cast<std::size_t>(v)];
                const double t = PlanLength(p.x - a.x, p.y - a.y) / length;
                for (std::size_t e = 0; e < params.size(); ++e) {
                    if (std::fabs(params[e] - t) < SurfaceGeometry::Coincidence) break;
                    if (params[e] > t + SurfaceGeometry::Coincidence) {
                        params.insert(params.begin() + static_cast<std::ptrdiff_t>(e), t);
                        points.insert(points.begin() + static_cast<std::ptrdiff_t>(e), p);
                        break;
                    }
                }
            }
        }
        for (std::size_t e = 0; e + 1 < points.size(); ++e) {
            result.Append(points[e]);
            result.Append(points[e + 1]);
        }
    }
    segments = std::move(result);
}

}  // namespace

namespace {

// What the host is handed (the points, each sorted point a group of its own, then each ridge line as
// one group; the hull) and its answer: its triangles, the constraints it dropped, the points it merged.
struct HostRun {
    std::vector<double> px, py, pz, hx, hy, hz;
    std::vector<Int16> flags;
    std::vector<Int32> ends;
    GS::Array<Geometry::TDTri> result;
    std::vector<Geometry::TDDroppedEdge> dropped;
    std::vector<Geometry::TDMergedPoint> merged;

    bool SameInput(const HostRun& o) const
    {
        return hx == o.hx && hy == o.hy && hz == o.hz && flags == o.flags && px == o.px && py == o.py && pz == o.pz && ends == o.ends;
    }
};

// What a triangulation of members works out from the points and ridge lines it reads, and from nothing
// else: the points sorted and merged (each by its number among the points read), and the host's run on
// them.
struct Computation {
    std::vector<std::size_t> sortedNumbers;
    std::vector<std::pair<std::size_t, std::size_t>> merged;
    std::shared_ptr<const HostRun> host;
};

// The last host run while element reads are kept (one rebuild of a surface, whose preview and members'
// triangulation mostly see the same points): the next run of the same input takes its answer.
struct KeptInput {
    bool valid = false;
    unsigned generation = 0;
    std::shared_ptr<const HostRun> host;
};
KeptInput kept;

// The last gathering of members while element reads are kept, with the lists it was made of and the walk
// of dependants it took (a longer list that starts with the same candidates goes on from there).
struct KeptGathering {
    bool valid = false;
    unsigned generation = 0;
    std::vector<API_Guid> candidates, excluded, gathered;
    std::unique_ptr<Tervalon::DependencyList> walk;
    // The triangulation of `triangulated` (break lines left out) and the vertices of its ridge lines: a
    // rebuild triangulates the same members for its preview and for its triangles.
    std::vector<API_Guid> triangulated;
    std::unique_ptr<SurfaceElements::MemberTriangulation> result;
    std::vector<std::vector<API_Coord3D>> lines;
};
KeptGathering keptGathering;

std::vector<API_Guid> AsVector(const TypVektor<API_Guid>& list)
{
    std::vector<API_Guid> v;
    v.reserve(list.GetSize());
    for (GS::UIndex i = 0; i < list.GetSize(); ++i) v.push_back(list[i]);
    return v;
}

using SurfaceElements::MemberTriangulation;

// Lines of one kind written out in full at most; the rest are counted.
constexpr std::size_t MaxLinesOfAKind = 20;

std::string Fixed3(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", v);
    return text;
}

std::string PlanPosition(double x, double y) { return "(" + Fixed3(x) + ", " + Fixed3(y) + ")"; }

// A spot level by its identifier (by its guid when it has none), a ridge line by its guid.
std::string NameOf(const MemberPoint& p)
{
    if (IsNullGuid(p.guid)) return "ridge line " + std::string(APIGuidToString(p.line).ToCStr());
    std::string identifier;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(p.guid, &memo, APIMemoMask_AddPars) == NoError && memo.params != nullptr) {
        const Int32 i = RARUrud::GetParamIndex("spot_ID", memo.params);
        if (i >= 0 && (*memo.params)[i].typeID == APIParT_CString && (*memo.params)[i].typeMod != API_ParArray) {
            const API_AddParType& param = (*memo.params)[i];
            GS::USize length = 0;
            while (length < static_cast<GS::USize>(API_UAddParStrLen) && param.value.uStr[length] != 0) ++length;
            identifier = GS::UniString(param.value.uStr, length).ToCStr(CC_UTF8);
        }
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    if (identifier.empty()) return "spot level " + std::string(APIGuidToString(p.guid).ToCStr());
    return "spot level \"" + identifier + "\"";
}

// What a triangulation of members could not use as given, in the words of the report: points merged with
// another at one plan position at another height, break-line segments dropped where they cross an earlier
// one, boundary edges dropped. Each text once; of each kind the first MaxLinesOfAKind in full.
class LeftOut {
public:
    // `gone` took the place and height of `stays`; nothing to say when their heights agree.
    void Merged(const MemberPoint& gone, const MemberPoint& stays)
    {
        if (!(std::fabs(gone.z - stays.z) > SurfaceGeometry::Coincidence)) return;
        if (merges_.size() >= MaxLinesOfAKind) {
            ++moreMerges_;
            return;
        }
        const std::string stay = NameOf(stays);
        Add(merges_, NameOf(gone) + " at " + PlanPosition(gone.x, gone.y) + " with the height " + Fixed3(gone.z) +
                         " lies at one plan position with " + stay + " (height " + Fixed3(stays.z) + "): the surface uses the height " +
                         Fixed3(stays.z) + " of " + stay + ".");
    }

    // Segment `j` of ridge line `line` (of the lines in the order inserted) was dropped where it crosses an
    // earlier segment: the first crossing along it names the line it crosses.
    void SegmentDropped(const std::vector<std::vector<API_Coord3D>>& lines, const std::vector<API_Guid>& guids, std::size_t line,
                        std::size_t j)
    {
        if (segments_.size() >= MaxLinesOfAKind) {
            ++moreSegments_;
            return;
        }
        const API_Coord3D& a = lines[line][j];
        const API_Coord3D& b = lines[line][j + 1];
        const CPPoint pa{a.x, a.y}, pb{b.x, b.y};
        // The first crossing along a -> b: its parameter on a -> b, the line and segment crossed.
        double first = 2.0;
        std::size_t crossedLine = 0, crossedSegment = 0;
        for (std::size_t l = 0; l <= line; ++l) {
            const std::size_t segments = l < line ? lines[l].size() - 1 : j;
            for (std::size_t k = 0; k < segments && lines[l].size() >= 2; ++k) {
                const CPPoint pc{lines[l][k].x, lines[l][k].y}, pd{lines[l][k + 1].x, lines[l][k + 1].y};
                // A crossing inside both segments (ends on the other segment split it instead).
                if (Orientation(pc, pd, pa) * Orientation(pc, pd, pb) >= 0 || Orientation(pa, pb, pc) * Orientation(pa, pb, pd) >= 0) continue;
                const double sa = cross(pc, pd, pa), sb = cross(pc, pd, pb);
                const double t = sa / (sa - sb);
                if (t < first) first = t, crossedLine = l, crossedSegment = k;
            }
        }
        const std::string name = "ridge line " + std::string(APIGuidToString(guids[line]).ToCStr());
        std::string text = name + ": its segment from " + PlanPosition(a.x, a.y) + " to " + PlanPosition(b.x, b.y);
        if (first > 1.0) {
            Add(segments_, text + " crosses another break line and is left out of the surface where it crosses.");
            return;
        }
        const double x = a.x + first * (b.x - a.x), y = a.y + first * (b.y - a.y), z = a.z + first * (b.z - a.z);
        const API_Coord3D& c = lines[crossedLine][crossedSegment];
        const API_Coord3D& d = lines[crossedLine][crossedSegment + 1];
        const double length = std::hypot(d.x - c.x, d.y - c.y);
        const double along = length > 0.0 ? std::hypot(x - c.x, y - c.y) / length : 0.0;
        const double zCrossed = c.z + along * (d.z - c.z);
        const std::string crossed = crossedLine == line ? "itself" : "ridge line " + std::string(APIGuidToString(guids[crossedLine]).ToCStr());
        Add(segments_, text + " crosses " + crossed + " at " + PlanPosition(x, y) + " (its own height there " + Fixed3(z) +
                           ") and is left out of the surface where it crosses; the surface follows " +
                           (crossedLine == line ? name : crossed) + " there, at the height " + Fixed3(zCrossed) + ".");
    }

    void BoundaryDropped() { ++boundary_; }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts = merges_;
        if (moreMerges_ > 0)
            texts.push_back(std::to_string(moreMerges_) + " more points lie at one plan position with another point at another height.");
        texts.insert(texts.end(), segments_.begin(), segments_.end());
        if (moreSegments_ > 0)
            texts.push_back(std::to_string(moreSegments_) + " more break-line segments cross an earlier break line and are left out where they cross.");
        if (boundary_ > 0)
            texts.push_back(std::to_string(boundary_) + " edges of the members' hull cross another and are left out of the surface's boundary.");
        return texts;
    }

private:
    void Add(std::vector<std::string>& list, std::string text)
    {
        if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(std::move(text));
    }

    std::vector<std::string> merges_, segments_;
    std::size_t moreMerges_ = 0, moreSegments_ = 0, boundary_ = 0;
};

// A ridge line whose stored vertices cannot be used (`damage` says why) has them computed again from its
// line into the memo, as an edit of the line would. One that keeps no line to compute them from (or an old
// two-point one, whose vertices its spot levels give) is left out of the surfaces, told once. True when the
// memo's vertices can be used now.
bool RecomputeRidgeVertices(Tervalon& addon, const API_Guid& ridge, API_ElementMemo& memo, const std::string& damage)
{
    const Int32 version = RARUrud::GetParamIndex("versionNr", memo.params);
    const GS::Array<API_Guid> lines = GetLinkedElements(ridge, LinkLineGeometry);
    API_Element element;
    element.header.guid = ridge;
    if (version >= 0 && std::trunc((*memo.params)[version].value.real) >= 2.0 && !lines.IsEmpty() &&
        ACAPI_Element_Get(&element, APIElemMask_FromFloorplan) == NoError) {
        addon.UpdateRidgeLineCoordinates(element, memo, lines[0], false);
        const API_AddParType* rows = SurfaceElements::Array(memo.params, "pCoordinates");
        if (rows != nullptr && rows->dim1 >= 2 && SurfaceElements::DamagedRidgeVertices(memo.params).empty()) return true;
    }
    SurfaceElements::ReportOnce(addon, ridge, SurfaceElements::LastingFault::RidgeVertices,
                                GS::UniString("Ridge line ") + APIGuidToString(ridge) + ": " + damage.c_str() +
                                    ", and they cannot be computed again from its line: the ridge line is left out of every surface.");
    return false;
}

// Stores the vertices of the ridge lines a triangulation computed again (the surface it is written into
// uses them), each named in the report window.
void StoreRecomputedRidges(const MemberTriangulation& triangulation)
{
    for (const SurfaceElements::RecomputedRidge& r : triangulation.recomputedRidges) {
        API_ElementMemo memo;
        std::memset(static_cast<void*>(&memo), 0, sizeof memo);
        API_AddParType* rows = ACAPI_Element_GetMemo(r.ridge, &memo, APIMemoMask_AddPars) == NoError
                                   ? SurfaceElements::Array(memo.params, "pCoordinates")
                                   : nullptr;
        if (rows != nullptr && SurfaceElements::WriteRows(*rows, r.rows, 3) &&
            RARUrud::ForceChangeParameters(r.ridge, &memo, APIMemoMask_AddPars, false))
            ACAPI_WriteReport(GS::UniString("Ridge line ") + APIGuidToString(r.ridge) + ": " + r.damage.c_str() +
                                  "; they are computed again from its line.",
                              false);
        ACAPI_DisposeElemMemoHdls(&memo);
    }
}

// The break lines of the member ridge lines (their vertices, line by line): the segments between their
// consecutive vertices, split where the triangles have vertices on them.
void AddBreakLines(const std::vector<std::vector<API_Coord3D>>& lines, MemberTriangulation& out)
{
    if (out.triangles.empty()) return;
    for (const auto& line : lines)
        for (std::size_t i = 0; i + 1 < line.size(); ++i) {
            out.breakLines.Append(line[i]);
            out.breakLines.Append(line[i + 1]);
        }
    SplitBreakLines(out.triangles, out.breakLines);
}

// What a triangulation of members reads: its points (spot levels and ridge-line vertices) and, line by
// line, the vertices of the ridge lines with "pCoordinates".
struct MembersRead {
    std::vector<MemberPoint> points;
    std::vector<std::vector<API_Coord3D>> lines;
    std::vector<API_Guid> lineGuids;
};

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Whether two readings give one computation: the same points in the same order (their numbers in a scope
// of reads aside), the same ridge lines.
bool SameReading(const MembersRead& a, const MembersRead& b)
{
    if (a.points.size() != b.points.size() || a.lineGuids != b.lineGuids || a.lines.size() != b.lines.size()) return false;
    for (std::size_t i = 0; i < a.points.size(); ++i) {
        const MemberPoint &p = a.points[i], &q = b.points[i];
        if (!SameBits(p.x, q.x) || !SameBits(p.y, q.y) || !SameBits(p.z, q.z) || p.guid != q.guid || p.line != q.line) return false;
    }
    for (std::size_t l = 0; l < a.lines.size(); ++l) {
        if (a.lines[l].size() != b.lines[l].size()) return false;
        for (std::size_t i = 0; i < a.lines[l].size(); ++i) {
            const API_Coord3D &p = a.lines[l][i], &q = b.lines[l][i];
            if (!SameBits(p.x, q.x) || !SameBits(p.y, q.y) || !SameBits(p.z, q.z)) return false;
        }
    }
    return true;
}

// The computation of the last triangulation asked to be kept (see SurfaceElements::KeepTriangulation),
// with what it was read from: the next triangulation that reads the same takes it instead of working it
// out again (a new surface is triangulated for its proposal and again when the user confirms it). Kept
// for one use: the next triangulation takes it or drops it.
struct KeptComputation {
    MembersRead read;
    std::shared_ptr<const Computation> computation;
};
KeptComputation keptComputation;
int keepingTriangulations = 0;
unsigned long hostTriangulations = 0;

// Works out the triangulation of what was read (the host's triangulation taken from the rebuild's keeping
// when its input is the same).
std::shared_ptr<const Computation> Compute(const MembersRead& read)
{
    auto c = std::make_shared<Computation>();
    const std::vector<MemberPoint>& points = read.points;
    const std::vector<std::vector<API_Coord3D>>& lines = read.lines;
    const std::vector<MemberPoint> sorted = SurfaceGeometry::SortAndMerge(points, &c->merged, &c->sortedNumbers);

    // The host's input: the sorted points, each a group of its own, then each ridge line as one group.
    auto run = std::make_shared<HostRun>();
    std::vector<double>&px = run->px, &py = run->py, &pz = run->pz;
    std::vector<Int32>& ends = run->ends;
    std::size_t total = sorted.size();
    for (const auto& l : lines) total += l.size();
    px.reserve(total), py.reserve(total), pz.reserve(total), ends.reserve(sorted.size() + lines.size());
    for (const MemberPoint& p : sorted) {
        px.push_back(p.x), py.push_back(p.y), pz.push_back(p.z);
        ends.push_back(static_cast<Int32>(px.size()));
    }
    for (const auto& line : lines) {
        for (const API_Coord3D& v : line) px.push_back(v.x), py.push_back(v.y), pz.push_back(v.z);
        ends.push_back(static_cast<Int32>(px.size()));
    }

    // The hull of the sorted points; each hull vertex takes the level of the first sorted point there
    // (sorted by x, so the points within the tolerance in x lie together).
    std::vector<CPPoint> plan;
    plan.reserve(sorted.size());
    for (const MemberPoint& p : sorted) plan.push_back(CPPoint{p.x, p.y, p.z});
    const std::vector<CPPoint> hullPoints = convex_hull(std::move(plan));
    const int hullCount = static_cast<int>(hullPoints.size());
    std::vector<double>&hx = run->hx, &hy = run->hy, &hz = run->hz;
    std::vector<Int16>& flags = run->flags;
    for (int i = 0; i < hullCount; ++i) {
        const CPPoint& v = hullPoints[static_cast<std::size_t>(i)];
        auto first = std::lower_bound(sorted.begin(), sorted.end(), v.x - SurfaceGeometry::Coincidence,
                                      [](const MemberPoint& p, double x) { return p.x <= x; });
        while (first != sorted.end() && first->x < v.x + SurfaceGeometry::Coincidence &&
               !(std::fabs(first->x - v.x) < SurfaceGeometry::Coincidence && std::fabs(first->y - v.y) < SurfaceGeometry::Coincidence))
            ++first;
        const bool found = first != sorted.end() && first->x < v.x + SurfaceGeometry::Coincidence;
        hx.push_back(v.x), hy.push_back(v.y), hz.push_back(found ? first->z : sorted[0].z);
        flags.push_back(i + 1 == hullCount ? LastHullFlag : HullFlag);
    }

    // The host's answer kept in the rebuild for the same input, or a new one.
    const bool keep = SurfaceElements::ReadScope::Open();
    const unsigned generation = SurfaceElements::ReadScope::Generation();
    if (keep && kept.valid && kept.generation == generation && kept.host->SameInput(*run)) {
        c->host = kept.host;
        return c;
    }
    Geometry::DelaunayTriangulation cdt(hx.data(), hy.data(), hz.data(), flags.data(), hullCount, px.data(), py.data(), pz.data(),
                                        static_cast<Int32>(px.size()), ends.data(), static_cast<Int32>(ends.size()));
    ++hostTriangulations;
    cdt.TDTriangulate(run->result);
    run->dropped = cdt.GetDroppedConstraints();
    run->merged = cdt.GetMergedPoints();
    c->host = run;
    if (keep) {
        if (!kept.valid || kept.generation != generation) SurfaceElements::ReadScope::ReleaseAtClose([] { kept = KeptInput(); });
        kept.valid = true;
        kept.generation = generation;
        kept.host = run;
    } else {
        kept = KeptInput();
    }
    return c;
}

// The triangulation of the gathered members (spot levels of the part `spotLib`, ridge lines of
// `ridgeLib`); break lines only when asked for. With `ridgeLinesOut`, the vertices of the ridge lines
// used, line by line.
void Triangulate(const std::vector<API_Guid>& gathered, Int32 spotLib, Int32 ridgeLib, bool withBreakLines, MemberTriangulation& out,
                 std::vector<std::vector<API_Coord3D>>* ridgeLinesOut = nullptr)
{
    // Spot levels are points; the vertices of ridge lines are points and, line by line, break lines.
    SurfaceElements::StoryHeights stories;
    MembersRead read;
    std::vector<MemberPoint>& points = read.points;
    std::vector<std::vector<API_Coord3D>>& lines = read.lines;  // per ridge line with "pCoordinates"
    std::vector<API_Guid>& lineGuids = read.lineGuids;          // their ridge lines
    points.reserve(gathered.size());
    for (const API_Guid& guid : gathered) {
        const SurfaceElements::Record e = SurfaceElements::Read(guid);
        if (!e.read || e.type != API_ObjectID) continue;
        const double base = e.level + stories.Of(e.story);
        if (e.libInd == spotLib) {
            // A position or height that is not a finite number cannot be triangulated.
            if (!std::isfinite(e.pos.x) || !std::isfinite(e.pos.y) || !std::isfinite(base) || e.pos.x > 7e25) continue;
            points.push_back(MemberPoint{e.pos.x, e.pos.y, base, guid, APINULLGuid, e.number});
        } else if (e.libInd == ridgeLib) {
            out.ridgeLines.Append(guid);
            API_ElementMemo memo;
            std::memset(static_cast<void*>(&memo), 0, sizeof memo);
            ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars);
            // Vertices that cannot be used are computed again, and used so (the caller that writes the
            // surface stores them).
            if (const std::string damage = SurfaceElements::DamagedRidgeVertices(memo.params); !damage.empty()) {
                if (addOn == nullptr || !RecomputeRidgeVertices(*addOn, guid, memo, damage)) {
                    ACAPI_DisposeElemMemoHdls(&memo);
                    continue;
                }
                const API_AddParType* rows = SurfaceElements::Array(memo.params, "pCoordinates");
                const double* cells = reinterpret_cast<const double*>(*rows->value.array);
                out.recomputedRidges.push_back(
                    SurfaceElements::RecomputedRidge{guid, damage, std::vector<double>(cells, cells + 3 * static_cast<std::size_t>(rows->dim1))});
            }
            std::vector<API_Coord3D> vertices;
            const bool has = SurfaceElements::RidgeVertices(memo.params, API_Coord3D{e.pos.x, e.pos.y, base}, vertices);
            ACAPI_DisposeElemMemoHdls(&memo);
            if (!has) continue;
            for (const API_Coord3D& v : vertices) points.push_back(MemberPoint{v.x, v.y, v.z, APINULLGuid, guid});
            lines.push_back(std::move(vertices));
            lineGuids.push_back(guid);
        }
    }
    if (points.size() < 3) return;

    // The computation kept for this reading, or a new one (kept in its place when asked, at the end).
    std::shared_ptr<const Computation> computation;
    if (keptComputation.computation && SameReading(keptComputation.read, read)) computation = keptComputation.computation;
    keptComputation = KeptComputation();
    if (!computation) computation = Compute(read);
    const Computation& c = *computation;
    const HostRun& host = *c.host;
    const std::size_t sortedCount = c.sortedNumbers.size();
    const std::vector<double>&px = host.px, &py = host.py, &pz = host.pz, &hx = host.hx, &hy = host.hy, &hz = host.hz;
    for (std::size_t i = 0; i < hx.size(); ++i) out.hull.Append(API_Coord3D{hx[i], hy[i], hz[i]});

    const GS::Array<Geometry::TDTri>& result = host.result;
    out.triangles.reserve(result.GetSize());
    out.corners.reserve(3 * static_cast<std::size_t>(result.GetSize()));
    for (const Geometry::TDTri& t : result) {
        API_Coord3D v[3];
        for (int k = 0; k < 3; ++k) {
            const std::size_t i = static_cast<std::size_t>(t[k].index);
            const bool point = t[k].source == Geometry::TDSourcePoints;
            v[k] = point ? API_Coord3D{px[i], py[i], pz[i]} : API_Coord3D{hx[i], hy[i], hz[i]};
            out.corners.push_back(static_cast<int>(point ? i : px.size() + i));
        }
        out.triangles.emplace_back(v[0], v[1], v[2]);
    }
    // The spot level whose own point each input point is (by the numbers of this reading).
    out.inputRecords.assign(px.size() + hx.size(), -1);
    for (std::size_t i = 0; i < sortedCount; ++i) out.inputRecords[i] = points[c.sortedNumbers[i]].record;

    // What could not be used as given. Each point handed to the host: a sorted point, or a vertex of a
    // ridge line's group.
    std::vector<std::size_t> lineStart;  // the first point of each ridge line's group
    for (std::size_t i = 0, at = sortedCount; i < lines.size(); at += lines[i].size(), ++i) lineStart.push_back(at);
    auto source = [&](std::size_t i) {
        if (i < sortedCount) return points[c.sortedNumbers[i]];
        const std::size_t line = static_cast<std::size_t>(std::upper_bound(lineStart.begin(), lineStart.end(), i) - lineStart.begin()) - 1;
        return MemberPoint{px[i], py[i], pz[i], APINULLGuid, lineGuids[line]};
    };
    LeftOut notes;
    for (const auto& [gone, stays] : c.merged)
        if (!IsNullGuid(points[gone].guid)) notes.Merged(points[gone], points[stays]);
    for (const Geometry::TDMergedPoint& m : host.merged)
        if (m.merged.source == Geometry::TDSourcePoints && m.kept.source == Geometry::TDSourcePoints)
            notes.Merged(source(static_cast<std::size_t>(m.merged.index)), source(static_cast<std::size_t>(m.kept.index)));
    for (const Geometry::TDDroppedEdge& d : host.dropped) {
        if (d.boundary) {
            notes.BoundaryDropped();
            continue;
        }
        const std::size_t from = static_cast<std::size_t>(d.from);
        if (from < sortedCount) continue;  // (the host drops only edges of groups)
        const std::size_t line = static_cast<std::size_t>(std::upper_bound(lineStart.begin(), lineStart.end(), from) - lineStart.begin()) - 1;
        notes.SegmentDropped(lines, lineGuids, line, from - lineStart[line]);
    }
    out.leftOut = notes.Texts();
    if (withBreakLines) AddBreakLines(lines, out);
    if (ridgeLinesOut != nullptr) *ridgeLinesOut = lines;
    if (keepingTriangulations > 0) {
        keptComputation.computation = std::move(computation);
        keptComputation.read = std::move(read);
    }
}

}  // namespace

SurfaceElements::KeepTriangulation::KeepTriangulation() { ++keepingTriangulations; }

SurfaceElements::KeepTriangulation::~KeepTriangulation()
{
    if (--keepingTriangulations == 0 && !held_) keptComputation = KeptComputation();
}

void SurfaceElements::KeepTriangulation::Hold() { held_ = true; }

void SurfaceElements::DropKeptTriangulation() { keptComputation = KeptComputation(); }

unsigned long SurfaceElements::HostTriangulations() { return hostTriangulations; }

SurfaceElements::MembersTriangulated SurfaceElements::TriangulateMembers(Tervalon& addon, const TypVektor<API_Guid>& candidates,
                                                                         const TypVektor<API_Guid>& excluded, bool withBreakLines,
                                                                         MemberTriangulation& result)
{
    if (Tervalon::SearchLibPart(Tervalon::SubTypeSurface) < 1) return MembersTriangulated::NoSurfacePart;
    // Two members of which the first is a surface: the bases of a volumetrics surface, whose triangles
    // are their difference.
    if (candidates.GetSize() == 2 && addon.IsSameLib(candidates[0], Tervalon::SubTypeSurface, true)) {
        Volumetrics::TriangulateDifference(candidates[0], candidates[1], result);
        return MembersTriangulated::Done;
    }
    const Int32 spotLib = Tervalon::SearchLibPart(Tervalon::SubTypeSpotLevel);
    const Int32 ridgeLib = Tervalon::SearchLibPart(Tervalon::SubTypeRidgeLine);
    if (spotLib < 1 || ridgeLib < 1) return MembersTriangulated::Nothing;

    FloorPlanScope floorPlan;
    // The candidates in order, each followed by its dependants; then the excluded ones are taken out.
    const bool keep = SurfaceElements::ReadScope::Open();
    std::vector<API_Guid> in = AsVector(candidates), out = AsVector(excluded);
    KeptGathering& k = keptGathering;
    const bool same = keep && k.valid && k.generation == SurfaceElements::ReadScope::Generation() && k.excluded == out;
    const bool again = same && k.candidates == in;
    const bool goesOn = same && in.size() > k.candidates.size() && std::equal(k.candidates.begin(), k.candidates.end(), in.begin());
    if (!again && !goesOn) {
        k.walk = std::make_unique<Tervalon::DependencyList>();
        k.candidates.clear();
        if (!same) k.result.reset();  // read in another scope
    }
    if (!again) {
        Tervalon::DependencyList& list = *k.walk;
        list.positions.Reserve(list.elements.GetSize() + in.size() - k.candidates.size());
        addon.AddWithChildsOnce(in.data() + k.candidates.size(), in.size() - k.candidates.size(), list);
        SurfaceElements::GuidIndex left(out.size());
        for (const API_Guid& g : out) left.Add(g);
        k.gathered.clear();
        k.gathered.reserve(list.elements.GetSize());
        for (GS::UIndex i = 0; i < list.elements.GetSize(); ++i)
            if (!left.Contains(list.elements[i])) k.gathered.push_back(list.elements[i]);
        k.valid = keep;
        k.generation = SurfaceElements::ReadScope::Generation();
        k.candidates = std::move(in);
        k.excluded = std::move(out);
        if (keep) SurfaceElements::ReadScope::ReleaseAtClose([] { keptGathering = KeptGathering(); });
    }
    if (!keep) {
        Triangulate(k.gathered, spotLib, ridgeLib, withBreakLines, result);
        k = KeptGathering();
    } else {
        if (!k.result || k.triangulated != k.gathered) {
            k.result = std::make_unique<MemberTriangulation>();
            Triangulate(k.gathered, spotLib, ridgeLib, false, *k.result, &k.lines);
            k.triangulated = k.gathered;
        }
        if (withBreakLines) {
            // The triangles are written last: the result leaves the scope's keeping (a later call in the
            // scope triangulates again).
            result = std::move(*k.result);
            k.result.reset();
            AddBreakLines(k.lines, result);
        } else {
            result = *k.result;
        }
    }
    // A triangulation with break lines is the one a surface is written with: ridge lines it computed again
    // are stored with it.
    if (withBreakLines) StoreRecomputedRidges(result);
    // Nothing is kept beyond the rebuild that made it.
    if (!SurfaceElements::ReadScope::Open()) kept = KeptInput();
    return MembersTriangulated::Done;
}

void Tervalon::GetTrianglesFromElems(const TypVektor<API_Guid>& candidates, TypVektor<Geometry::Triangle3D>& triangles,
                                     TypVektor<API_Coord3D>* hull, TypVektor<API_Coord3D>* breakLines,
                                     TypVektor<API_Guid>& ridgeLines, const TypVektor<API_Guid>& excluded)
{
    using SurfaceElements::MembersTriangulated;
    SurfaceElements::MemberTriangulation result;
    const MembersTriangulated outcome = SurfaceElements::TriangulateMembers(*this, candidates, excluded, breakLines != nullptr, result);
    if (outcome == MembersTriangulated::NoSurfacePart) return;
    triangles.Clear();
    if (hull != nullptr) hull->Clear();
    if (outcome != MembersTriangulated::Done) return;
    for (const Geometry::Triangle3D& t : result.triangles) triangles.Append(t);
    ridgeLines = std::move(result.ridgeLines);
    if (hull != nullptr) *hull = std::move(result.hull);
    if (breakLines != nullptr) *breakLines = std::move(result.breakLines);
}


void Tervalon::FilterElemListAccordingToCategory(TypVektor<API_Guid>& elements, int categoryIndex)
{
    FloorPlanScope floorPlan;
    TypVektor<API_Guid> kept;
    for (GS::UIndex i = 0; i < elements.GetSize(); ++i)
        if (GetCategoryIndexForElement(elements[i], false) == categoryIndex) kept.Append(elements[i]);
    elements = std::move(kept);
}

SurfaceElements::MemberVertices::MemberVertices(const MemberTriangulation& triangulation, const std::vector<std::size_t>* listed)
    : triangulation_(triangulation), listed_(listed)
{
    const std::vector<int>& records = triangulation.inputRecords;
    const std::size_t n = listed != nullptr ? listed->size() : triangulation.triangles.size();
    if (triangulation.corners.size() != 3 * triangulation.triangles.size()) return;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t t = listed != nullptr ? (*listed)[k] : k;
        for (std::size_t c = 0; c < 3; ++c) {
            const std::size_t input = static_cast<std::size_t>(triangulation.corners[3 * t + c]);
            const int record = input < records.size() ? records[input] : -1;
            if (record < 0) continue;
            if (static_cast<std::size_t>(record) >= cornerRecords_.size())
                cornerRecords_.resize(std::max(static_cast<std::size_t>(record) + 1, 2 * cornerRecords_.size()), 0);
            cornerRecords_[static_cast<std::size_t>(record)] = 1;
        }
    }
}

const SurfaceGeometry::PointIndex& SurfaceElements::MemberVertices::Index()
{
    if (!index_) {
        const MemberTriangulation& t = triangulation_;
        index_ = std::make_unique<SurfaceGeometry::PointIndex>(
            t.corners.size() == 3 * t.triangles.size() ? SurfaceGeometry::PlanVertices(t.triangles, t.corners, listed_)
                                                       : SurfaceGeometry::PlanVertices(t.triangles));
    }
    return *index_;
}

bool SurfaceElements::MemberVertices::HoldsSpotLevel(const Record& e)
{
    // The record's own point is a corner: it lies at that corner itself.
    if (e.number >= 0 && static_cast<std::size_t>(e.number) < cornerRecords_.size() && cornerRecords_[static_cast<std::size_t>(e.number)])
        return true;
    return Index().Find(e.pos.x, e.pos.y) >= 0;
}

bool SurfaceElements::MemberVertices::TouchedByRidgeLine(const API_Guid& ridge, const Record& e)
{
    return RidgeTouches(ridge, e.pos, Index());
}

namespace {

// The candidates a triangulation uses (see SurfaceElements::KeepUsedMembers), with the tests of a spot
// level and of a ridge line; with `distinct`, the caller promises that no candidate is listed twice.
template <class HoldsSpot, class TouchesRidge>
void KeepUsed(TypVektor<API_Guid>& candidates, bool distinct, HoldsSpot holdsSpot, TouchesRidge touchesRidge)
{
    FloorPlanScope floorPlan;
    SurfaceElements::GuidIndex seen(distinct ? 0 : candidates.GetSize());
    TypVektor<API_Guid> spots, ridges;
    for (GS::UIndex i = 0; i < candidates.GetSize(); ++i) {
        const API_Guid& guid = candidates[i];
        if (!distinct && !seen.Add(guid)) continue;
        const SurfaceElements::Record e = SurfaceElements::Read(guid);
        if (e.kind == Tervalon::SubTypeSpotLevel) {
            if (holdsSpot(e)) spots.Append(guid);
        } else if (e.kind == Tervalon::SubTypeRidgeLine) {
            if (touchesRidge(guid, e)) ridges.Append(guid);
        }
    }
    candidates = std::move(spots);
    for (GS::UIndex i = 0; i < ridges.GetSize(); ++i) candidates.Append(ridges[i]);
}

}  // namespace

void SurfaceElements::KeepUsedMembers(const SurfaceGeometry::PointIndex& vertices, TypVektor<API_Guid>& candidates)
{
    KeepUsed(
        candidates, false, [&](const Record& e) { return vertices.Find(e.pos.x, e.pos.y) >= 0; },
        [&](const API_Guid& guid, const Record& e) { return RidgeTouches(guid, e.pos, vertices); });
}

void SurfaceElements::KeepUsedMembers(MemberVertices& vertices, TypVektor<API_Guid>& candidates)
{
    KeepUsed(
        candidates, true, [&](const Record& e) { return vertices.HoldsSpotLevel(e); },
        [&](const API_Guid& guid, const Record& e) { return vertices.TouchedByRidgeLine(guid, e); });
}

void Tervalon::FilterUnusedSpotLevelsAndRidgeLinesAccordingToTriangulation(const TypVektor<Geometry::Triangle3D>& triangles,
                                                                         TypVektor<API_Guid>& candidates,
                                                                         const Geometry::CustomIrregularPolygon2D* /*unused*/)
{
    SurfaceElements::KeepUsedMembers(SurfaceGeometry::PlanVertices(triangles), candidates);
}
