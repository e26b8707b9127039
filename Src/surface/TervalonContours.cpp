// Contour lines of a terrain surface: every stored triangle is cut with the horizontal planes of the
// contour levels, the pieces are clipped to the surface's outline, the terrain's uphill side of each piece
// is found on the triangles, one chain is joined from the first piece, and the pieces are written as
// polylines into "level_line" (x, y, z + 0.0001 relative, start flag), their row count into
// "int_level_line". The outline's first contour goes to "pArraySectPoints" on the way.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/GEOM.hpp"
#include "foundation/RARUrud.hpp"
#include "surface/SurfaceElements.hpp"
#include "surface/SurfaceGeometry.hpp"
#include "surface/SurfaceReports.hpp"
#include "surface/VolumetricsGeometry.hpp"

namespace {

using SurfaceGeometry::Coincidence;
using Info = Tervalon::ContourInfo;

// Contour levels drawn on one surface at most.
constexpr int64_t MaxLevels = 10000;
// Crossings of a level with a triangle on one surface at most (each gives a piece, or a few where the
// outline cuts it): far above what fine intervals give on large surveys (a site of 100,000 points cut at
// 100 levels crosses about 170,000 times), and a few hundred megabytes of pieces and rows at most.
constexpr int64_t MaxPieces = 2000000;
// Levels whose number reaches this are no longer whole numbers apart as doubles.
constexpr double LargestLevelNumber = 4503599627370496.0;  // 2^52
// Consecutive levels at least this many times their size apart lie at least a few units of the last
// place apart: they are distinct heights.
constexpr double SmallestRelativeStep = 8.881784197001252e-16;  // 2^-50
constexpr double ProbeDistance = 0.0001;
constexpr double RowLift = 0.0001;

bool Same(double ax, double ay, double az, double bx, double by, double bz)
{
    return std::fabs(ax - bx) < Coincidence && std::fabs(ay - by) < Coincidence && std::fabs(az - bz) < Coincidence;
}
bool StartsAt(const Info& s, double x, double y, double z) { return Same(s.startX, s.startY, s.startZ, x, y, z); }
bool EndsAt(const Info& s, double x, double y, double z) { return Same(s.endX, s.endY, s.endZ, x, y, z); }

Info Reversed(const Info& s)
{
    Info r = s;
    std::swap(r.startX, r.endX);
    std::swap(r.startY, r.endY);
    std::swap(r.startZ, r.endZ);
    r.uphill = !s.uphill;
    return r;
}

// The order of a list of segments with one chain joined: the segments not in the chain in list order, the
// chain (running its way) before the one numbered `before` (the list's size: after the last).
struct Order {
    std::vector<bool> taken;
    std::vector<Info> chain;
    std::size_t before = 0;

    template <class F>
    void Each(const std::vector<Info>& list, F f) const
    {
        for (std::size_t i = 0; i < list.size(); ++i) {
            if (i == before)
                for (const Info& c : chain) f(c);
            if (!taken[i]) f(list[i]);
        }
        if (before >= list.size())
            for (const Info& c : chain) f(c);
    }
};

Order Organize(const std::vector<Info>& list, const std::function<bool(std::size_t)>& uphillOf);

std::string Number(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// The contour levels a surface is cut at: start + k x interval for the whole numbers k from `first` to
// `last`, none above `top`.
struct LevelRange {
    double start = 0.0, interval = 1.0, top = 0.0;
    int64_t first = 0, last = -1;
    bool Empty() const { return last < first; }
    double Level(int64_t k) const { return start + static_cast<double>(k) * interval; }
};

// The levels from `start` every `interval` up to `end` (levels up to 0.00001 above it included) that the
// heights from `low` to `high` reach, the lowest MaxLevels of them. Settings that give no level that can be
// drawn (an interval that is not a positive number, a start or end that is not a number, levels too close
// to be told apart at the surface's heights) give none and a text for the report; so does a cap hit.
LevelRange LevelsOf(double start, double end, double interval, double low, double high, std::string& problem)
{
    LevelRange range;
    range.start = start, range.interval = interval, range.top = end + Coincidence;
    if (!(std::isfinite(interval) && interval > 0.0)) {
        problem = "the contour interval " + Number(interval) + " is not a positive number; no contour lines are drawn.";
        return range;
    }
    if (!std::isfinite(start) || std::isnan(end)) {
        problem = "the contour levels from " + Number(start) + " to " + Number(end) + " are not numbers; no contour lines are drawn.";
        return range;
    }
    if (!(low <= high)) return range;  // no height to cut
    // (one level more on either side: an edge is cut a little beyond its ends)
    const double first = std::max(0.0, std::floor((low - start) / interval) - 1.0);
    const double last = std::min(std::floor((range.top - start) / interval), std::ceil((high - start) / interval) + 1.0);
    if (!(first <= last)) return range;  // the surface lies beyond the levels
    const double scale = std::max({std::fabs(start), std::fabs(start + first * interval), std::fabs(start + last * interval)});
    if (!(first < LargestLevelNumber) || !(interval >= SmallestRelativeStep * scale)) {
        problem = "the contour levels from " + Number(start) + " every " + Number(interval) +
                  " cannot be told apart at the heights of the surface; no contour lines are drawn.";
        return range;
    }
    range.first = static_cast<int64_t>(first);
    range.last = static_cast<int64_t>(std::min(last, first + static_cast<double>(MaxLevels) - 1.0));
    if (last - first + 1.0 > static_cast<double>(MaxLevels))
        problem = "the surface spans more than " + std::to_string(MaxLevels) + " contour levels; only the lowest " +
                  std::to_string(MaxLevels) + " are drawn.";
    return range;
}

// The edges of triangles that lie at a contour level (both ends within 0.00001 of it): the piece along such
// an edge is written by the first of the two triangles that share it.
class LevelEdges {
public:
    // Whether the triangle's piece at level number k (height h) is to be written: false when it runs along
    // an edge at the level that an earlier triangle wrote, or when more than one edge lies at the level
    // (the triangle lies at the level within the tolerance, as a flat one).
    bool FirstTime(const Geometry::Triangle3D& t, double h, int64_t k)
    {
        int found = -1;
        for (int i = 0; i < 3; ++i) {
            if (!(std::fabs(t[i].z - h) < Coincidence) || !(std::fabs(t[(i + 1) % 3].z - h) < Coincidence)) continue;
            if (found >= 0) return false;
            found = i;
        }
        if (found < 0) return true;
        // (+ 0.0: minus zero is zero)
        Key a{t[found].x + 0.0, t[found].y + 0.0}, b{t[(found + 1) % 3].x + 0.0, t[(found + 1) % 3].y + 0.0};
        if (b.x < a.x || (b.x == a.x && b.y < a.y)) std::swap(a, b);
        return edges_.Add(Edge{a.x, a.y, b.x, b.y, static_cast<double>(k)});
    }

private:
    struct Key {
        double x, y;
    };
    struct Edge {
        double ax, ay, bx, by, level;
        bool operator==(const Edge& o) const
        {
            return std::memcmp(static_cast<const void*>(this), static_cast<const void*>(&o), sizeof(Edge)) == 0;
        }
    };
    SurfaceGeometry::FlatIndex<Edge, SurfaceGeometry::BitsHash> edges_;
};

// The uphill flag of a piece: the terrain at 0.0001 left of its middle (direction v) is above h, or else
// the terrain as far to the right is not; `otherwise` when neither probe lies on a triangle.
bool Uphill(const SurfaceGeometry::TriangleIndex& index, double mx, double my, double vx, double vy, double h, bool otherwise)
{
    double z = 0.0;
    if (index.Height(mx + ProbeDistance * vx, my + ProbeDistance * vy, &z)) return z > h;
    if (index.Height(mx - ProbeDistance * vx, my - ProbeDistance * vy, &z)) return z <= h;
    return otherwise;
}

// The contour segment of one triangle at level h: the plane z = h cut with its edges in order.
bool CutTriangle(const Geometry::Triangle3D& t, double h, Geometry::Coord& p1, Geometry::Coord& p2)
{
    bool have1 = false, pair = false;
    auto cutEdge = [&](const API_Coord3D& a, const API_Coord3D& b, Geometry::Coord& out) {
        const double dz = b.z - a.z;
        if (std::fabs(dz) < Coincidence) return false;
        const double s = (h - a.z) / dz;
        if (s < -0.00001 || s > 1.00001) return false;
        out = Geometry::Coord(a.x + s * (b.x - a.x), a.y + s * (b.y - a.y));
        return true;
    };
    Geometry::Coord p;
    if (cutEdge(t[0], t[1], p)) p1 = p, have1 = true;
    if (cutEdge(t[1], t[2], p)) {
        if (have1) {
            p2 = p;
            pair = std::fabs(p2.x - p1.x) >= Coincidence || std::fabs(p2.y - p1.y) >= Coincidence;
        } else {
            p1 = p, have1 = true;
        }
    }
    if (!pair && cutEdge(t[2], t[0], p)) {
        if (have1) {
            p2 = p;
            pair = true;
        } else {
            p1 = p;
        }
    }
    return pair && !(std::fabs(p1.x - p2.x) < Coincidence && std::fabs(p1.y - p2.y) < Coincidence);
}

}  // namespace

void Tervalon::UpdateLevelLines(API_AddParType** params, double start, double end, double interval, double baseHeight,
                                const API_Elem_Head& fillHeader)
{
    // The triangles at their absolute heights (the base height added as it is read; + 0.0: minus zero is
    // zero, as a stored height plus a zero offset is), read in place, and the lowest and highest of them.
    const API_Coord3D absolute{0.0, 0.0, baseHeight + 0.0};
    const SurfaceGeometry::TriangleRows stored = SurfaceElements::StoredTriangleRows(params, absolute);
    const std::size_t triangleCount = stored.size();
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const Geometry::Triangle3D t = stored[i];
        for (int k = 0; k < 3; ++k)
            if (std::isfinite(t[k].z)) low = std::min(low, t[k].z), high = std::max(high, t[k].z);
    }
    API_AddParType* levelLine = SurfaceElements::Array(params, "level_line");
    // "int_level_line" counts the rows of "level_line"; a part without "level_line" gets two rows per
    // segment, a polyline of its own for each.
    auto writeRows = [&](const std::vector<double>& rows, std::size_t segmentCount) {
        if (levelLine != nullptr) SurfaceElements::WriteRows(*levelLine, rows, 4);
        SurfaceElements::SetNumber(params, "int_level_line",
                                   static_cast<double>(levelLine != nullptr ? rows.size() / 4 : 2 * segmentCount));
    };
    // A surface without triangles shows no contour lines.
    if (triangleCount == 0) return writeRows({}, 0);

    Geometry::CustomIrregularPolygon2D outline;
    if (API_AddParType* sect = SurfaceElements::Array(params, "pArraySectPoints")) {
        GetTervaSurfacePolygon(params, outline, API_Coord{0.0, 0.0});
        GS::Array<API_Coord> coords;
        GS::Array<Int32> ends;
        GS::Array<API_PolyArc> arcs;
        outline.CopyPolygonData(coords, ends, arcs);
        if (ends.GetSize() >= 2 && ends[1] >= 1) {
            std::vector<double> rows;
            for (Int32 i = 1; i <= ends[1] && i < static_cast<Int32>(coords.GetSize()); ++i) rows.insert(rows.end(), {coords[i].x, coords[i].y});
            SurfaceElements::WriteRows(*sect, rows, 2);
        }
    }


    std::vector<ContourInfo> segments;
    // The uphill flag decides only which way the chain runs: it is found for the piece that decides it,
    // from the level of each piece and, for the pieces of a segment the outline cut, the whole segment.
    std::vector<double> heights;
    std::vector<std::pair<std::size_t, Geometry::Sector>> wholes;  // (piece, its segment), in piece order
    std::unique_ptr<SurfaceGeometry::TriangleIndex> index;
    std::string problem;
    LevelRange range = LevelsOf(start, end, interval, low, high, problem);
    if (!range.Empty()) {
        // The levels a triangle spans (within the range): a piece per level at most (a cut by the outline may
        // split one). Levels that lie beyond the triangle's heights by more than a cut reaches (an edge is cut
        // up to 0.00001 of its rise beyond its ends; the margin is twice that, and more than any rounding)
        // are left out: only levels that can cut it count towards the cap, and only they are tried.
        // Neighbouring triangles mostly lie between the same two levels: the last two consecutive levels
        // found to hold a triangle's heights between them, with no level in between, answer at once for the
        // next triangle whose heights they hold.
        double gapBelow = std::numeric_limits<double>::infinity(), gapAbove = -gapBelow;
        auto levels = [&](const Geometry::Triangle3D& t, int64_t& first, int64_t& last) {
            const bool finite = std::isfinite(t[0].z) && std::isfinite(t[1].z) && std::isfinite(t[2].z);
            const double lo = std::min({t[0].z, t[1].z, t[2].z}), hi = std::max({t[0].z, t[1].z, t[2].z});
            const double reach = 2 * Coincidence * (hi - lo) + 1e-9 * (1.0 + std::max(std::fabs(lo), std::fabs(hi)));
            if (finite && lo - reach > gapBelow && hi + reach < gapAbove) return false;
            double zmin = t[0].z, zmax = t[0].z;
            for (int k = 1; k < 3; ++k) {
                if (t[k].z < zmin - Coincidence) zmin = t[k].z;
                if (t[k].z > zmax + Coincidence) zmax = t[k].z;
            }
            if (!(zmax - zmin >= Coincidence)) return false;
            const double n = std::trunc((zmax - zmin) / interval + 1.0);
            const double g = std::trunc((zmin - start) / interval);
            if (!(n >= 0.0) || std::isnan(g)) return false;
            // (clamped while a double: g and n may lie far outside any whole number type)
            first = static_cast<int64_t>(std::clamp(g, double(range.first), double(range.last) + 1.0));
            last = static_cast<int64_t>(std::clamp(g + n, double(range.first) - 1.0, double(range.last)));
            if (!finite) return first <= last;
            while (first <= last && range.Level(first) < lo - reach) ++first;
            while (last >= first && range.Level(last) > hi + reach) --last;
            if (first <= last) return true;
            // No level cuts it: the two levels around its heights, when they are found at once.
            const double below = std::floor((lo - reach - start) / interval);
            if (std::fabs(below) < LargestLevelNumber) {
                int64_t k = static_cast<int64_t>(below);
                for (int step = 0; step < 4 && range.Level(k) >= lo - reach; ++step) --k;
                for (int step = 0; step < 4 && range.Level(k + 1) < lo - reach; ++step) ++k;
                if (range.Level(k) < lo - reach && range.Level(k + 1) > hi + reach) gapBelow = range.Level(k), gapAbove = range.Level(k + 1);
            }
            return false;
        };
        // (The rows are read again: the outline's rows were written since. Nothing writes the triangles'
        // rows while the index is used.)
        index = std::make_unique<SurfaceGeometry::TriangleIndex>(SurfaceElements::StoredTriangleRows(params, absolute));
        const SurfaceGeometry::PolygonCells cells(outline, index->Size());
        const bool clip = !outline.IsEmpty();
        // Whether a triangle near the outline reaches into the fill as stored, its holes left out (asked
        // once per such triangle): one wholly outside, a sliver along the boundary, or one inside a hole
        // narrower than twice the tolerance, draws nothing, though its pieces lie within the tolerance of
        // the outline, where the cut keeps them. (The outline comes of a Boolean operation, which may
        // straighten the boundary where the sliver lies against it.)
        std::unique_ptr<VolumetricsGeometry::Region> region;
        // A piece along an edge of two triangles whose ends both lie at the level is the same for both: the
        // first of them writes it.
        std::unique_ptr<LevelEdges> levelEdges;
        // The pieces of the levels of the range, triangle by triangle; false (and stopped) when the levels
        // the triangles span come to more than `bound`.
        auto cut = [&](std::size_t bound) {
            segments.clear(), heights.clear(), wholes.clear();
            region.reset();
            levelEdges = std::make_unique<LevelEdges>();
            std::size_t spanned = 0;
            for (std::size_t i = 0; i < index->Size(); ++i) {
                const Geometry::Triangle3D t = index->At(i);
                int64_t first = 0, last = 0;
                if (!levels(t, first, last)) continue;
                spanned += static_cast<std::size_t>(last - first + 1);
                if (spanned > bound) return false;
                int reaches = -1;  // not asked yet
                for (int64_t k = first; k <= last; ++k) {
                    const double h = range.Level(k);
                    if (h > range.top) continue;
                    Geometry::Coord p1, p2;
                    if (!CutTriangle(t, h, p1, p2)) continue;
                    const Geometry::Sector whole(p1, p2);
                    const SurfaceGeometry::PolygonCells::Lying lies = clip ? cells.Lies(whole) : SurfaceGeometry::PolygonCells::Inside;
                    if (lies == SurfaceGeometry::PolygonCells::Outside) continue;
                    if (lies == SurfaceGeometry::PolygonCells::Across) {
                        if (reaches < 0) {
                            if (region == nullptr) {
                                const Geometry::CustomIrregularPolygon2D fill = SurfaceElements::StoredFill(params, API_Coord{0.0, 0.0});
                                region = std::make_unique<VolumetricsGeometry::Region>(fill.IsEmpty() ? outline : fill,
                                                                                       index->Size());
                            }
                            reaches = region->Meets(t) ? 1 : 0;
                        }
                        // (before the level edge is claimed: the triangle inside beside it writes that piece)
                        if (reaches == 0) break;
                    }
                    if (!levelEdges->FirstTime(t, h, k)) continue;
                    const double z = h - baseHeight;
                    if (lies == SurfaceGeometry::PolygonCells::Inside) {
                        segments.push_back(ContourInfo{p1.x, p1.y, z, p2.x, p2.y, z, false});
                        heights.push_back(h);
                        continue;
                    }
                    for (const Geometry::Sector& piece : outline.CutElem(whole, Geometry::BoundaryInside)) {
                        wholes.emplace_back(segments.size(), whole);
                        segments.push_back(ContourInfo{piece.c1.x, piece.c1.y, z, piece.c2.x, piece.c2.y, z, false});
                        heights.push_back(h);
                    }
                }
            }
            return true;
        };
        if (!cut(static_cast<std::size_t>(MaxPieces))) {
            // The work is bounded too: the levels from the lowest up, while the triangles they cross stay
            // within the cap. (Level k crosses the triangles whose span begins at or below it and ends at or
            // above it.)
            std::vector<int64_t> change(static_cast<std::size_t>(range.last - range.first + 2), 0);
            for (std::size_t i = 0; i < index->Size(); ++i) {
                const Geometry::Triangle3D t = index->At(i);
                int64_t first = 0, last = 0;
                if (!levels(t, first, last)) continue;
                ++change[static_cast<std::size_t>(first - range.first)];
                --change[static_cast<std::size_t>(last - range.first + 1)];
            }
            int64_t crossed = 0, total = 0, k = range.first;
            for (; k <= range.last; ++k) {
                crossed += change[static_cast<std::size_t>(k - range.first)];
                if (total + crossed > MaxPieces) break;
                total += crossed;
            }
            const int64_t drawn = k - range.first;
            range.last = k - 1;
            problem = "the contour levels cross its triangles more than " + std::to_string(MaxPieces) + " times; " +
                      (drawn > 0 ? "only the lowest " + std::to_string(drawn) + " levels (up to " + Number(range.Level(k - 1)) + ") are drawn."
                                 : "no contour lines are drawn.");
            cut(std::numeric_limits<std::size_t>::max());
        }
    }
    // One report of settings that draw less than asked for.
    if (!problem.empty()) SurfaceReports::Report(SurfaceReports::SurfaceOfFill(fillHeader.guid), problem);
    // The uphill flag of a piece: that of its segment, found at the segment's middle, unless the piece is
    // a part of it, whose own middle is tried first.
    auto uphillOf = [&](std::size_t s) {
        const ContourInfo& piece = segments[s];
        Geometry::Coord p1(piece.startX, piece.startY), p2(piece.endX, piece.endY);
        const auto of = std::lower_bound(wholes.begin(), wholes.end(), s, [](const auto& w, std::size_t v) { return w.first < v; });
        const bool part = of != wholes.end() && of->first == s;
        if (part) p1 = of->second.c1, p2 = of->second.c2;
        const double length = std::sqrt((p2.x - p1.x) * (p2.x - p1.x) + (p2.y - p1.y) * (p2.y - p1.y));
        const double vx = -(p2.y - p1.y) / length, vy = (p2.x - p1.x) / length;
        const double h = heights[s];
        const bool flag = Uphill(*index, (p1.x + p2.x) / 2, (p1.y + p2.y) / 2, vx, vy, h, false);
        if (!part || (piece.startX == p1.x && piece.startY == p1.y && piece.endX == p2.x && piece.endY == p2.y)) return flag;
        return Uphill(*index, (piece.startX + piece.endX) / 2, (piece.startY + piece.endY) / 2, vx, vy, h, flag);
    };
    const Order order = Organize(segments, uphillOf);

    PolyLineData record;
    CDataStorage::LoadFromElement(fillHeader, record);
    const double angleLimit = record.angleLimit;
    std::vector<double> rows;
    rows.reserve(segments.size() * 8);
    auto row = [&rows](double x, double y, double z, bool starts) {
        rows.push_back(x);
        rows.push_back(y);
        rows.push_back(z + RowLift);
        rows.push_back(starts ? 1.0 : 0.0);
    };
    const ContourInfo* previous = nullptr;
    order.Each(segments, [&](const ContourInfo& s) {
        const ContourInfo* p = previous;
        previous = &s;
        if (p == nullptr) return row(s.startX, s.startY, s.startZ, true);
        const GEOM::Vector2D before(p->endX - p->startX, p->endY - p->startY), after(s.endX - s.startX, s.endY - s.startY);
        if (StartsAt(s, p->endX, p->endY, p->endZ) && before.GetAngle(after) <= angleLimit) {
            row(s.startX, s.startY, s.startZ, false);
        } else {
            row(p->endX, p->endY, p->endZ, false);
            row(s.startX, s.startY, s.startZ, true);
        }
    });
    if (previous != nullptr) row(previous->endX, previous->endY, previous->endZ, false);
    writeRows(rows, segments.size());
}

namespace {

// The ends of a list of segments (end 2k the start of segment k, 2k + 1 its end), found again within the
// tolerance on every axis. Ends are grouped by height into bands; a band goes into the search index when
// a search first reaches it, so a chain along one level looks at that level's ends only.
class SegmentEnds {
public:
    explicit SegmentEnds(const std::vector<Info>& list) : list_(list), points_(true)
    {
        const std::size_t ends = 2 * list.size();
        std::vector<int> bandOfEnd(ends, -1);
        int64_t lastKey = 0;
        int lastBand = -1;
        for (std::size_t e = 0; e < ends; ++e) {
            const double z = Z(e);
            if (!std::isfinite(z)) continue;  // no height is within the tolerance of it
            const int64_t key = BandKey(z);
            // (ends come in runs of one height)
            if (lastBand < 0 || key != lastKey) lastBand = bands_.Insert(key).first, lastKey = key;
            bandOfEnd[e] = lastBand;
        }
        // The ends by band, in end order.
        first_.assign(static_cast<std::size_t>(bands_.Size()) + 1, 0);
        for (const int b : bandOfEnd)
            if (b >= 0) ++first_[static_cast<std::size_t>(b) + 1];
        for (std::size_t b = 1; b < first_.size(); ++b) first_[b] += first_[b - 1];
        byBand_.resize(static_cast<std::size_t>(first_.back()));
        std::vector<int> next(first_.begin(), first_.end() - 1);
        for (std::size_t e = 0; e < ends; ++e)
            if (bandOfEnd[e] >= 0) byBand_[static_cast<std::size_t>(next[static_cast<std::size_t>(bandOfEnd[e])]++)] = static_cast<int>(e);
        indexed_.assign(static_cast<std::size_t>(bands_.Size()), false);
    }

    // Every end within the tolerance of the point, in end order.
    std::vector<int> FindAll(double x, double y, double z)
    {
        std::vector<int> all;
        if (!std::isfinite(z)) return all;
        for (int64_t key = BandKey(z - 2 * Coincidence), last = BandKey(z + 2 * Coincidence); key <= last; ++key) {
            const int b = bands_.Find(key);
            if (b < 0 || indexed_[static_cast<std::size_t>(b)]) continue;
            indexed_[static_cast<std::size_t>(b)] = true;
            for (int k = first_[static_cast<std::size_t>(b)]; k < first_[static_cast<std::size_t>(b) + 1]; ++k) {
                const int e = byBand_[static_cast<std::size_t>(k)];
                points_.Add(X(e), Y(e), Z(e));
                endOf_.push_back(e);
            }
        }
        for (const int p : points_.FindAll(x, y, z)) all.push_back(endOf_[static_cast<std::size_t>(p)]);
        std::sort(all.begin(), all.end());
        return all;
    }

private:
    // Bands eight tolerances high: a search, two tolerances either way, reaches two at most.
    static int64_t BandKey(double z)
    {
        const double k = std::floor(z / (8 * Coincidence));
        return static_cast<int64_t>(std::clamp(k, -1e15, 1e15));
    }
    double X(std::size_t e) const { return e % 2 == 0 ? list_[e / 2].startX : list_[e / 2].endX; }
    double Y(std::size_t e) const { return e % 2 == 0 ? list_[e / 2].startY : list_[e / 2].endY; }
    double Z(std::size_t e) const { return e % 2 == 0 ? list_[e / 2].startZ : list_[e / 2].endZ; }

    const std::vector<Info>& list_;
    SurfaceGeometry::FlatIndex<int64_t, SurfaceGeometry::BitsHash> bands_;
    std::vector<int> first_, byBand_;
    std::vector<bool> indexed_;
    SurfaceGeometry::PointIndex points_;
    std::vector<int> endOf_;  // the end of each indexed point
};

// Joins one chain from the first segment (see OrganizeContours); the uphill flag of a segment of the list
// is asked for when it decides which way the chain runs.
Order Organize(const std::vector<Info>& list, const std::function<bool(std::size_t)>& uphillOf)
{
    const std::size_t n = list.size();
    Order order;
    if (n == 0) return order;
    // Every segment end, found again within the tolerance.
    SegmentEnds ends(list);
    std::vector<bool> taken(n, false);
    const Info reference = list[0];
    std::deque<Info> chain{reference};
    // Each segment of the chain: its number in the list, and whether it runs the other way.
    std::deque<std::pair<std::size_t, bool>> from{{0, false}};

    // The first segment still in the list that joins the chain (or repeats the reference), with the way it
    // joins: 1 repeat, 2 reversed to the front, 3 to the front, 4 reversed to the end, 5 to the end.
    auto next = [&](int& how) {
        std::size_t best = n;
        auto consider = [&](double x, double y, double z) {
            for (const int e : ends.FindAll(x, y, z)) {
                const std::size_t s = static_cast<std::size_t>(e / 2);
                if (s < best && !taken[s]) best = s;
            }
        };
        const Info& front = chain.front();
        const Info& back = chain.back();
        consider(front.startX, front.startY, front.startZ);
        consider(back.endX, back.endY, back.endZ);
        // Repeats of the reference lie among the segments at its start.
        for (const int e : ends.FindAll(reference.startX, reference.startY, reference.startZ)) {
            const std::size_t s = static_cast<std::size_t>(e / 2);
            if (s >= best || taken[s]) continue;
            const Info& c = list[s];
            const bool repeat = (StartsAt(c, reference.startX, reference.startY, reference.startZ) &&
                                 EndsAt(c, reference.endX, reference.endY, reference.endZ)) ||
                                (StartsAt(c, reference.endX, reference.endY, reference.endZ) &&
                                 EndsAt(c, reference.startX, reference.startY, reference.startZ));
            if (repeat) best = s;
        }
        if (best == n) return best;
        const Info& c = list[best];
        if ((StartsAt(c, reference.startX, reference.startY, reference.startZ) && EndsAt(c, reference.endX, reference.endY, reference.endZ)) ||
            (StartsAt(c, reference.endX, reference.endY, reference.endZ) && EndsAt(c, reference.startX, reference.startY, reference.startZ)))
            how = 1;
        else if (StartsAt(c, front.startX, front.startY, front.startZ))
            how = 2;
        else if (EndsAt(c, front.startX, front.startY, front.startZ))
            how = 3;
        else if (EndsAt(c, back.endX, back.endY, back.endZ))
            how = 4;
        else
            how = 5;
        return best;
    };
    for (;;) {
        int how = 0;
        const std::size_t s = next(how);
        if (s == n) break;
        taken[s] = true;
        const Info& c = list[s];
        switch (how) {
            case 2: chain.push_front(Reversed(c)), from.emplace_front(s, true); break;
            case 3: chain.push_front(c), from.emplace_front(s, false); break;
            case 4: chain.push_back(Reversed(c)), from.emplace_back(s, true); break;
            case 5: chain.push_back(c), from.emplace_back(s, false); break;
            default: break;  // a repeat of the reference
        }
    }

    // The rest keeps its order; the chain goes before the first segment starting higher than the chain,
    // with the higher terrain on its right at its middle segment.
    const std::size_t c = chain.size();
    const std::pair<std::size_t, bool>& deciding = from[std::min((c + 1) / 2, c - 1)];
    const bool turned = uphillOf(deciding.first) != deciding.second;
    const double above = chain.front().startZ + Coincidence;
    order.before = n;
    for (std::size_t i = 0; i < n; ++i)
        if (!taken[i] && list[i].startZ > above) {
            order.before = i;
            break;
        }
    order.chain.reserve(c);
    if (turned)
        for (std::size_t i = c; i-- > 0;) order.chain.push_back(Reversed(chain[i]));
    else
        order.chain.assign(chain.begin(), chain.end());
    order.taken = std::move(taken);
    return order;
}

}  // namespace

void Tervalon::OrganizeContours(TypVektor<ContourInfo>& list)
{
    std::vector<ContourInfo> segments;
    segments.reserve(list.GetSize());
    for (GS::UIndex i = 0; i < list.GetSize(); ++i) segments.push_back(list[i]);
    const Order order = Organize(segments, [&segments](std::size_t s) { return segments[s].uphill; });
    TypVektor<ContourInfo> result;
    order.Each(segments, [&result](const ContourInfo& s) { result.Append(s); });
    list = std::move(result);
}
