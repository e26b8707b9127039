// Boolean operations of plan polygons (intersection, difference, union, regularisation) and the exact part of
// the validity check, on the GEOS geometry library (its reentrant C interface; this is the only translation unit
// that includes it). Arcs go in as chords; the pieces of a result come back in the library's fixed order.
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Geometry/Polygons.hpp"
#include "HostEmu.hpp"
#include "HostIO.hpp"
#include "geometry/PolygonInternal.hpp"

namespace Geometry {

using Vertex = CustomIrregularPolygon2D::Vertex;
using Contour = std::vector<Vertex>;

namespace {

constexpr double MaxAbs = 4e10;           // coordinates beyond are refused
constexpr double GridSize = 1e-8;         // the grid of the second attempt (snap rounding)
constexpr double SliverWidth = 0.000001;  // pieces thinner than this on average are rounding residue

// Hash of a pair of numbers (grid cells, coordinates).
struct PairHash {
    template <class T>
    size_t operator()(const std::pair<T, T>& k) const
    {
        return std::hash<T>()(k.first) * 0x9E3779B97F4A7C15ull ^ std::hash<T>()(k.second);
    }
};

// A failed step: the error code and what went wrong, for the log.
struct Failure {
    GSErrCode code;
    std::string what;
};

// A GEOS context for one operation, keeping the library's last error message.
class Context {
public:
    Context() : handle_(GEOS_init_r())
    {
        if (handle_ == nullptr) throw Failure{ErrMemoryFull, "the geometry library could not start"};
        GEOSContext_setErrorMessageHandler_r(handle_, &Context::OnError, this);
        GEOSContext_setNoticeMessageHandler_r(handle_, &Context::OnNotice, this);
    }
    ~Context() { GEOS_finish_r(handle_); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    GEOSContextHandle_t operator*() const { return handle_; }

    // The library's message since the last call (empty when none).
    std::string TakeMessage()
    {
        std::string m;
        m.swap(message_);
        return m;
    }
    // A library call failed: the library keeps no state worth going on with.
    [[noreturn]] void Fail(const char* step)
    {
        std::string m = TakeMessage();
        const bool memory = m.find("bad_alloc") != std::string::npos || m.find("memory") != std::string::npos;
        throw Failure{memory ? ErrMemoryFull : Error, std::string(step) + (m.empty() ? "" : ": " + m)};
    }

private:
    static void OnError(const char* message, void* self)
    {
        static_cast<Context*>(self)->message_ = message != nullptr ? message : "";
    }
    static void OnNotice(const char*, void*) {}

    GEOSContextHandle_t handle_;
    std::string message_;
};

// An owned GEOS geometry.
class Geom {
public:
    Geom() = default;
    Geom(const Context& ctx, GEOSGeometry* g) : handle_(*ctx), g_(g) {}
    ~Geom() { Reset(); }
    Geom(Geom&& o) noexcept : handle_(o.handle_), g_(std::exchange(o.g_, nullptr)) {}
    Geom& operator=(Geom&& o) noexcept
    {
        if (this != &o) {
            Reset();
            handle_ = o.handle_;
            g_ = std::exchange(o.g_, nullptr);
        }
        return *this;
    }
    Geom(const Geom&) = delete;
    Geom& operator=(const Geom&) = delete;

    GEOSGeometry* Get() const { return g_; }
    GEOSGeometry* Release() { return std::exchange(g_, nullptr); }
    explicit operator bool() const { return g_ != nullptr; }

private:
    void Reset()
    {
        if (g_ != nullptr) GEOSGeom_destroy_r(handle_, g_);
        g_ = nullptr;
    }
    GEOSContextHandle_t handle_ = nullptr;
    GEOSGeometry* g_ = nullptr;
};

// The input vertices of an operation, to give them back exactly when the second attempt moved them to the grid.
class Originals {
public:
    void Add(const Coord& c) { points_.push_back(c); }
    void Index()
    {
        for (const Coord& c : points_) map_.emplace(Key(c), c);
    }
    Coord Restore(const Coord& c) const
    {
        auto it = map_.find(Key(c));
        return it != map_.end() ? it->second : c;
    }

private:
    static std::pair<long long, long long> Key(const Coord& c)
    {
        return {std::llround(c.x / GridSize), std::llround(c.y / GridSize)};
    }
    std::vector<Coord> points_;
    std::unordered_map<std::pair<long long, long long>, Coord, PairHash> map_;
};

// ---- polygons into the library -------------------------------------------------------------------------

using Ring = std::vector<Coord>;  // a closed contour's points, without the closing repeat

// The input points of an operation, with points closer than Eps made one: each point is replaced by the first
// point before it (in input order) that lies closer than Eps.
class Merger {
public:
    Coord Map(const Coord& p)
    {
        const long long cx = static_cast<long long>(std::floor(p.x / Eps)), cy = static_cast<long long>(std::floor(p.y / Eps));
        for (long long dx = -1; dx <= 1; ++dx) {
            for (long long dy = -1; dy <= 1; ++dy) {
                auto it = cells_.find({cx + dx, cy + dy});
                if (it == cells_.end()) continue;
                for (size_t id : it->second) {
                    if (Dist(points_[id], p) < Eps) return points_[id];
                }
            }
        }
        cells_[{cx, cy}].push_back(points_.size());
        points_.push_back(p);
        return p;
    }

private:
    std::vector<Coord> points_;
    std::unordered_map<std::pair<long long, long long>, std::vector<size_t>, PairHash> cells_;
};

void CheckRange(const Coord& p)
{
    if (!(std::fabs(p.x) <= MaxAbs && std::fabs(p.y) <= MaxAbs))
        throw Failure{ErrParam, "a coordinate lies beyond 4e10 m from the origin"};
}

// The chord rings of a polygon's contours (the outer one first), checked against the coordinate range, with
// their points merged (when a merger is given). Contours that merging leaves with fewer than 3 points are
// left out; without the outer one, no ring is left.
std::vector<Ring> ChordRings(const CustomIrregularPolygon2D& poly, Originals* originals, Merger* merger)
{
    std::vector<Ring> rings;
    rings.reserve(poly.GetContourCount());
    for (const Contour& c : poly.GetContours()) {
        Ring ring;
        for (Coord p : Internal::ApproximateContour(c)) {
            CheckRange(p);
            if (merger != nullptr) p = merger->Map(p);
            if (originals != nullptr) originals->Add(p);
            if (ring.empty() || !(ring.back() == p)) ring.push_back(p);
        }
        while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
        if (ring.size() >= 3) {
            rings.push_back(std::move(ring));
        } else if (rings.empty()) {
            return rings;
        }
    }
    return rings;
}

int Orientation(Context& ctx, const Coord& a, const Coord& b, const Coord& c)
{
    return GEOSOrientationIndex_r(*ctx, a.x, a.y, b.x, b.y, c.x, c.y);
}

// The turn of a simple ring at its lowest-left vertex: 1 counter-clockwise, -1 clockwise, 0 degenerate.
int RingOrientation(Context& ctx, const Ring& ring)
{
    size_t k = 0;
    for (size_t i = 1; i < ring.size(); ++i) {
        if (ring[i].x < ring[k].x || (ring[i].x == ring[k].x && ring[i].y < ring[k].y)) k = i;
    }
    const size_t n = ring.size();
    return Orientation(ctx, ring[(k + n - 1) % n], ring[k], ring[(k + 1) % n]);
}

// A closed ring of at least 3 points.
GEOSGeometry* MakeRing(Context& ctx, const Ring& pts)
{
    std::vector<double> buf;
    buf.reserve(2 * pts.size() + 2);
    for (const Coord& p : pts) {
        buf.push_back(p.x);
        buf.push_back(p.y);
    }
    buf.push_back(pts[0].x);
    buf.push_back(pts[0].y);
    GEOSCoordSequence* seq = GEOSCoordSeq_copyFromBuffer_r(*ctx, buf.data(), static_cast<unsigned>(pts.size() + 1), 0, 0);
    if (seq == nullptr) ctx.Fail("building a contour");
    GEOSGeometry* ring = GEOSGeom_createLinearRing_r(*ctx, seq);  // owns seq, also when it fails
    if (ring == nullptr) ctx.Fail("building a contour");
    return ring;
}

// The polygon of the rings as they stand (the first the outer one); null without rings.
Geom MakePolygon(Context& ctx, const std::vector<Ring>& rings)
{
    if (rings.empty()) return {};
    std::vector<Geom> built;
    built.reserve(rings.size());
    for (const auto& r : rings) built.emplace_back(ctx, MakeRing(ctx, r));
    std::vector<GEOSGeometry*> holes;
    for (size_t i = 1; i < built.size(); ++i) holes.push_back(built[i].Get());
    GEOSGeometry* poly = GEOSGeom_createPolygon_r(*ctx, built[0].Get(), holes.data(), static_cast<unsigned>(holes.size()));
    if (poly == nullptr) ctx.Fail("building a polygon");
    for (auto& g : built) g.Release();  // the polygon owns them now
    return Geom(ctx, poly);
}

// Whether a ring turns strictly one way about the centre of its vertices all the way round, and once only:
// then each ray from that centre meets the ring once, so the ring is simple and encloses an area (it is
// star-shaped about the centre), and a polygon of it alone is valid. Exact: it decides by orientations.
// Convex rings and the stars, fans and blobs of survey outlines pass in linear time; a ring that does not
// pass may still be valid (the general check decides it).
bool IsStarShaped(Context& ctx, const Ring& ring)
{
    double sx = 0.0, sy = 0.0;
    for (const Coord& p : ring) {
        sx += p.x;
        sy += p.y;
    }
    const Coord c(sx / static_cast<double>(ring.size()), sy / static_cast<double>(ring.size()));
    const int turn = Orientation(ctx, c, ring[0], ring[1]);
    if (turn == 0) return false;
    // Taken counter-clockwise, each edge turns the direction from the centre forwards by less than a half
    // turn; the turns add up to whole turns, counted where the edges cross the ray from the centre in +x
    // direction.
    int crossings = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const Coord& from = ring[i];
        const Coord& to = ring[(i + 1) % ring.size()];
        const Coord& a = turn > 0 ? from : to;
        const Coord& b = turn > 0 ? to : from;
        if (Orientation(ctx, c, a, b) <= 0) return false;
        // Turning forwards from below the ray to on or above it passes the ray on the +x side.
        if (a.y < c.y && b.y >= c.y) ++crossings;
    }
    return crossings == 1;
}

// Whether the polygon of the rings is valid as it stands (built, when it was needed to tell, into *built).
bool IsValidAsIs(Context& ctx, const std::vector<Ring>& rings, Geom* built)
{
    // A triangle is valid unless its corners lie on one line.
    if (rings.size() == 1 && rings[0].size() == 3) return Orientation(ctx, rings[0][0], rings[0][1], rings[0][2]) != 0;
    if (rings.size() == 1 && IsStarShaped(ctx, rings[0])) return true;
    *built = MakePolygon(ctx, rings);
    const char valid = GEOSisValid_r(*ctx, built->Get());
    if (valid == 2) ctx.Fail("checking a polygon");
    return valid == 1;
}

// The region the rings cover, as a valid polygonal geometry: the outer ring minus the holes. A ring crossing
// or touching itself counts with all its loops; holes are taken away wherever they lie. Null without rings.
Geom Region(Context& ctx, const std::vector<Ring>& rings)
{
    if (rings.empty()) return {};
    Geom g;
    const bool valid = IsValidAsIs(ctx, rings, &g);
    if (!g) g = MakePolygon(ctx, rings);
    if (valid) return g;
    GEOSMakeValidParams* params = GEOSMakeValidParams_create_r(*ctx);
    if (params == nullptr) ctx.Fail("repairing a polygon");
    GEOSMakeValidParams_setMethod_r(*ctx, params, GEOS_MAKE_VALID_STRUCTURE);
    GEOSMakeValidParams_setKeepCollapsed_r(*ctx, params, 0);
    Geom fixed(ctx, GEOSMakeValidWithParams_r(*ctx, g.Get(), params));
    GEOSMakeValidParams_destroy_r(*ctx, params);
    if (!fixed) ctx.Fail("repairing a polygon");
    return fixed;
}

Geom Region(Context& ctx, const CustomIrregularPolygon2D& poly, Originals& originals, Merger& merger)
{
    return Region(ctx, ChordRings(poly, &originals, &merger));
}

// ---- the union of a coverage ---------------------------------------------------------------------------

// Polygons that meet only along whole shared edges (the triangles of a surface, the faces of an arrangement)
// are united without overlaying them: the edges two polygons use in opposite directions cancel, and the rest
// link up into the result's contours. The result is taken only when it is provably their union: each polygon
// is valid and oriented (outer counter-clockwise, holes clockwise), every edge is used at most once in each
// direction, and the linked contours form a valid set of polygons. Then the winding numbers of the input and
// of the result agree everywhere, so no point is covered twice and the result covers exactly the input.
// Anything else (overlaps, edges meeting inside other edges) goes to the general union.
class Coverage {
public:
    // Adds the edges of a ring (of n points), reversed when asked.
    void AddRing(const Coord* ring, size_t n, bool reverse)
    {
        for (size_t i = 0; i < n; ++i) {
            uint32_t a = VertexId(ring[i]), b = VertexId(ring[(i + 1) % n]);
            AddEdge(reverse ? b : a, reverse ? a : b);
        }
    }
    // Adds counter-clockwise triangles, three points each. The look-ups run ahead of the work by a few points,
    // so that the memory of a large table is fetched while earlier points are handled.
    void AddTriangles(const std::vector<Coord>& pts)
    {
        constexpr size_t Ahead = 16;
        // A triangulation has about half as many vertices as triangles; the table grows when that is short.
        if (2 * (verts_.size() + pts.size() / 6 + 1) > table_.size()) Grow(pts.size() / 6);
        edges_.reserve(edges_.size() + pts.size());
        for (size_t t = 0; t + 2 < pts.size(); t += 3) {
            uint32_t id[3];
            for (size_t k = 0; k < 3; ++k) {
                if (t + k + Ahead < pts.size()) __builtin_prefetch(&table_[Hash(pts[t + k + Ahead]) & (table_.size() - 1)]);
                id[k] = VertexId(pts[t + k]);
            }
            AddEdge(id[0], id[1]);
            AddEdge(id[1], id[2]);
            AddEdge(id[2], id[0]);
        }
    }
    // False when the vertices cannot be numbered.
    bool Ok() const { return ok_; }

    // The union, or null when the polygons do not form a coverage.
    Geom Unite(Context& ctx)
    {
        if (!ok_) return {};
        // The edges no other polygon uses the other way round: the edges grouped by their lower vertex (a
        // counting sort), each group sorted by the other vertex.
        const size_t nv = verts_.size();
        std::vector<uint32_t> start(nv + 1, 0);
        for (uint64_t e : edges_) ++start[(e >> 32) + 1];
        for (size_t v = 0; v < nv; ++v) start[v + 1] += start[v];
        std::vector<uint32_t> grouped(edges_.size());
        {
            std::vector<uint32_t> fill(start.begin(), start.end() - 1);
            for (uint64_t e : edges_) grouped[fill[e >> 32]++] = static_cast<uint32_t>(e);
        }
        std::vector<uint64_t>().swap(edges_);
        std::vector<std::pair<int, int>> boundary;  // (from, to)
        for (size_t v = 0; v < nv; ++v) {
            const auto first = grouped.begin() + start[v], last = grouped.begin() + start[v + 1];
            if (last - first == 2 && *first > *(first + 1)) {
                std::iter_swap(first, first + 1);
            } else if (last - first > 2) {
                std::sort(first, last);
            }
            for (auto i = first; i != last;) {
                auto j = i + 1;
                while (j != last && (*j >> 1) == (*i >> 1)) ++j;
                const int hi = static_cast<int>(*i >> 1);
                if (j - i == 1) {
                    boundary.push_back((*i & 1u) == 0 ? std::make_pair(static_cast<int>(v), hi) : std::make_pair(hi, static_cast<int>(v)));
                } else if (j - i != 2 || (*i & 1u) == (*(i + 1) & 1u)) {
                    return {};  // an edge used twice in one direction, or by more than two polygons
                }
                i = j;
            }
        }
        if (boundary.empty()) return {};
        // Walk the boundary edges into closed walks, and split the walks where they pass a vertex twice.
        std::sort(boundary.begin(), boundary.end());
        std::vector<size_t> next(boundary.size());  // the first unused edge leaving a vertex, by edge index
        std::vector<int> loopStack;
        std::vector<int> onStack(verts_.size(), -1);
        std::vector<std::vector<int>> loops;
        std::vector<bool> used(boundary.size(), false);
        auto firstFrom = [&](int v) {
            return static_cast<size_t>(std::lower_bound(boundary.begin(), boundary.end(), std::make_pair(v, -1)) - boundary.begin());
        };
        for (size_t start = 0; start < boundary.size(); ++start) {
            if (used[start]) continue;
            size_t e = start;
            loopStack.clear();
            while (true) {
                used[e] = true;
                const int v = boundary[e].first;
                if (onStack[v] >= 0) {
                    // The walk closed a loop at v: take it out.
                    const size_t from = static_cast<size_t>(onStack[v]);
                    std::vector<int> loop(loopStack.begin() + static_cast<std::ptrdiff_t>(from), loopStack.end());
                    for (int u : loop) onStack[u] = -1;
                    loopStack.resize(from);
                    loops.push_back(std::move(loop));
                }
                onStack[v] = static_cast<int>(loopStack.size());
                loopStack.push_back(v);
                const int w = boundary[e].second;
                size_t k = firstFrom(w);
                while (k < boundary.size() && boundary[k].first == w && used[k]) ++k;
                if (k < boundary.size() && boundary[k].first == w) {
                    e = k;
                    continue;
                }
                // No unused edge leaves w: the walk must be back at its start.
                if (w != boundary[start].first || onStack[w] != 0) return {};
                for (int u : loopStack) onStack[u] = -1;
                loops.push_back(loopStack);
                break;
            }
        }
        // Outlines passing closer than Eps to another of their vertices are left to the general union, which
        // merges such points.
        {
            Merger merger;
            for (const auto& loop : loops) {
                for (int v : loop) {
                    const Coord& p = verts_[v];
                    if (!(merger.Map(p) == p)) return {};
                }
            }
        }
        // Loops turning counter-clockwise are outer contours, clockwise ones holes.
        std::vector<Ring> shells, holes;
        for (const auto& loop : loops) {
            if (loop.size() < 3) return {};
            Ring r;
            r.reserve(loop.size());
            for (int v : loop) r.push_back(verts_[v]);
            const int o = RingOrientation(ctx, r);
            if (o == 0) return {};
            (o > 0 ? shells : holes).push_back(std::move(r));
        }
        if (shells.empty()) return {};
        // Each hole goes with the smallest outer contour around it.
        std::vector<double> shellArea(shells.size());
        std::vector<Box2DData> shellBox(shells.size());
        for (size_t i = 0; i < shells.size(); ++i) {
            shellArea[i] = RingArea(shells[i]);
            shellBox[i] = RingBox(shells[i]);
        }
        std::vector<std::vector<size_t>> holesOf(shells.size());
        for (size_t h = 0; h < holes.size(); ++h) {
            const Box2DData hb = RingBox(holes[h]);
            size_t best = shells.size();
            for (size_t i = 0; i < shells.size(); ++i) {
                const Box2DData& sb = shellBox[i];
                if (hb.xMin < sb.xMin || hb.xMax > sb.xMax || hb.yMin < sb.yMin || hb.yMax > sb.yMax) continue;
                if (best < shells.size() && shellArea[i] >= shellArea[best]) continue;
                const int pos = HolePosition(ctx, shells[i], holes[h]);
                if (pos < 0) return {};
                if (pos > 0) best = i;
            }
            if (best == shells.size()) return {};
            holesOf[best].push_back(h);
        }
        std::vector<Geom> polygons;
        for (size_t i = 0; i < shells.size(); ++i) {
            std::vector<Ring> rings{std::move(shells[i])};
            for (size_t h : holesOf[i]) rings.push_back(std::move(holes[h]));
            polygons.push_back(MakePolygon(ctx, rings));
        }
        std::vector<GEOSGeometry*> parts;
        for (auto& g : polygons) parts.push_back(g.Get());
        Geom result(ctx, GEOSGeom_createCollection_r(*ctx, GEOS_MULTIPOLYGON, parts.data(), static_cast<unsigned>(parts.size())));
        if (!result) ctx.Fail("collecting the pieces");
        for (auto& g : polygons) g.Release();  // the collection owns them now
        const char valid = GEOSisValid_r(*ctx, result.Get());
        if (valid == 2) ctx.Fail("checking the union");
        if (valid != 1) return {};
        return result;
    }

private:
    static uint64_t Bits(double v)
    {
        v += 0.0;  // -0 and 0 are one place
        uint64_t b;
        std::memcpy(&b, &v, sizeof b);
        return b;
    }
    static uint64_t Hash(const Coord& c)
    {
        uint64_t h = Bits(c.x) * 0x9E3779B97F4A7C15ull ^ Bits(c.y);
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        return h ^ (h >> 29);
    }
    // The vertex number of a point (open addressing; the slots hold the points, so a look-up touches one slot).
    void AddEdge(uint32_t a, uint32_t b)
    {
        edges_.push_back(a < b ? (uint64_t(a) << 32) | (uint64_t(b) << 1) : (uint64_t(b) << 32) | (uint64_t(a) << 1) | 1u);
    }
    uint32_t VertexId(const Coord& c)
    {
        if (2 * (verts_.size() + 1) > table_.size()) Grow();
        const size_t mask = table_.size() - 1;
        for (size_t i = Hash(c) & mask;; i = (i + 1) & mask) {
            Slot& s = table_[i];
            if (s.id < 0) {
                if (verts_.size() >= 0x7FFFFFFEu) {
                    ok_ = false;
                    return 0;
                }
                s = Slot{c.x, c.y, static_cast<int32_t>(verts_.size())};
                verts_.push_back(c);
                return static_cast<uint32_t>(s.id);
            }
            if (s.x == c.x && s.y == c.y) return static_cast<uint32_t>(s.id);
        }
    }
    // Makes room for at least `more` further vertices.
    void Grow(size_t more = 1)
    {
        size_t size = std::max<size_t>(64, table_.size());
        while (size < 2 * (verts_.size() + more + 1)) size *= 2;
        std::vector<Slot> table(size);
        const size_t mask = table.size() - 1;
        for (size_t id = 0; id < verts_.size(); ++id) {
            size_t i = Hash(verts_[id]) & mask;
            while (table[i].id >= 0) i = (i + 1) & mask;
            table[i] = Slot{verts_[id].x, verts_[id].y, static_cast<int32_t>(id)};
        }
        table_.swap(table);
    }
    static double RingArea(const Ring& r)
    {
        double a = 0.0;
        for (size_t i = 0; i < r.size(); ++i) {
            const Coord& p = r[i];
            const Coord& q = r[(i + 1) % r.size()];
            a += (p.x - r[0].x) * (q.y - r[0].y) - (q.x - r[0].x) * (p.y - r[0].y);
        }
        return std::fabs(a) / 2.0;
    }
    static Box2DData RingBox(const Ring& r)
    {
        Box2DData b;
        b.xMin = b.xMax = r[0].x;
        b.yMin = b.yMax = r[0].y;
        for (const Coord& p : r) {
            b.xMin = std::min(b.xMin, p.x);
            b.xMax = std::max(b.xMax, p.x);
            b.yMin = std::min(b.yMin, p.y);
            b.yMax = std::max(b.yMax, p.y);
        }
        return b;
    }
    // Whether a hole lies inside the ring: 1 inside, 0 outside, -1 when no vertex of the hole tells (all of them
    // on the ring). Exact: it decides by the first hole vertex off the ring.
    static int HolePosition(Context& ctx, const Ring& ring, const Ring& hole)
    {
        for (const Coord& p : hole) {
            bool inside = false, onRing = false;
            for (size_t i = 0; i < ring.size() && !onRing; ++i) {
                const Coord& a = ring[i];
                const Coord& b = ring[(i + 1) % ring.size()];
                if (a == p) {
                    onRing = true;
                } else if ((a.y > p.y) != (b.y > p.y)) {
                    const int o = Orientation(ctx, a, b, p);
                    if (o == 0) onRing = true;
                    else if ((o > 0) == (b.y > a.y)) inside = !inside;
                } else if (a.y == p.y && b.y == p.y && std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x)) {
                    onRing = true;
                }
            }
            if (!onRing) return inside ? 1 : 0;
        }
        return -1;
    }

    struct Slot {
        double x = 0.0, y = 0.0;
        int32_t id = -1;
    };
    std::vector<Coord> verts_;
    std::vector<Slot> table_;
    // Per edge: the lower vertex number * 2^32 + the higher vertex number * 2 + 1 when the edge runs from the
    // higher to the lower.
    std::vector<uint64_t> edges_;
    bool ok_ = true;
};

// ---- results out of the library ------------------------------------------------------------------------

void CollectPolygons(Context& ctx, const GEOSGeometry* g, std::vector<const GEOSGeometry*>& out)
{
    const int type = GEOSGeomTypeId_r(*ctx, g);
    if (type == GEOS_POLYGON) {
        if (GEOSisEmpty_r(*ctx, g) == 0) out.push_back(g);
    } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        const int n = GEOSGetNumGeometries_r(*ctx, g);
        for (int i = 0; i < n; ++i) CollectPolygons(ctx, GEOSGetGeometryN_r(*ctx, g, i), out);
    }
    // Lines and points of a result have no area.
}

std::vector<Coord> RingPoints(Context& ctx, const GEOSGeometry* ring)
{
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(*ctx, ring);
    unsigned size = 0;
    if (seq == nullptr || GEOSCoordSeq_getSize_r(*ctx, seq, &size) == 0) ctx.Fail("reading a result");
    std::vector<double> buf(2 * static_cast<size_t>(size));
    if (size > 0 && GEOSCoordSeq_copyToBuffer_r(*ctx, seq, buf.data(), 0, 0) == 0) ctx.Fail("reading a result");
    std::vector<Coord> pts(size);
    for (unsigned i = 0; i < size; ++i) pts[i] = Coord(buf[2 * i], buf[2 * i + 1]);
    return pts;
}

// Vertices that more than one ring of a result passes (or one ring twice; the rings come without their closing
// repeat): the places where rings touch.
class TouchPoints {
public:
    explicit TouchPoints(const std::vector<std::vector<Coord>>& rings)
    {
        std::unordered_set<std::pair<double, double>, PairHash> seen;
        for (const auto& ring : rings) {
            for (const Coord& p : ring) {
                if (!seen.insert({p.x + 0.0, p.y + 0.0}).second) shared_.insert({p.x + 0.0, p.y + 0.0});
            }
        }
    }
    bool Contains(const Coord& p) const { return shared_.count({p.x + 0.0, p.y + 0.0}) != 0; }

private:
    std::unordered_set<std::pair<double, double>, PairHash> shared_;
};

// The contour of a result ring (input vertices already given back, without the closing repeat): repeats and
// vertices where the ring runs straight on dropped (exactly straight, or within half the grid where no other
// ring touches), then vertices closer than Eps merged. Empty when fewer than 3 remain.
Contour ToContour(Context& ctx, const std::vector<Coord>& pts, const TouchPoints& touches)
{
    auto straight = [&](const Coord& a, const Coord& b, const Coord& c) {
        if (!(Dot(b - a, c - b) > 0.0)) return false;
        const Vector ac = c - a;
        return Orientation(ctx, a, b, c) == 0 || (std::fabs(Cross(ac, b - a)) < 0.5 * GridSize * ac.GetLength() && !touches.Contains(b));
    };
    std::vector<Coord> kept;
    kept.reserve(pts.size());
    for (const Coord& p : pts) {
        if (!kept.empty() && kept.back() == p) continue;
        while (kept.size() >= 2 && straight(kept[kept.size() - 2], kept.back(), p)) kept.pop_back();
        kept.push_back(p);
    }
    // Where the ring closes.
    while (kept.size() >= 3) {
        const size_t n = kept.size();
        if (kept[n - 1] == kept[0] || straight(kept[n - 2], kept[n - 1], kept[0])) {
            kept.pop_back();
        } else if (straight(kept[n - 1], kept[0], kept[1])) {
            kept.erase(kept.begin());
        } else {
            break;
        }
    }
    Contour c;
    c.reserve(kept.size());
    for (const Coord& p : kept) c.push_back(Vertex{p, 0.0});
    if (!Internal::CleanContour(c)) c.clear();
    return c;
}

struct Piece {
    CustomIrregularPolygon2D poly;
    double area = 0.0;
    Coord lowestLeft;
};

bool LowestLeftFirst(const Coord& a, const Coord& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

// The pieces of a result, in the library's order.
CustomMultiIrregularPolygon2D ToPieces(Context& ctx, const GEOSGeometry* result, const Originals* originals)
{
    std::vector<const GEOSGeometry*> polygons;
    CollectPolygons(ctx, result, polygons);
    // The rings of every polygon (outer first), input vertices given back, without the closing repeat.
    std::vector<std::vector<std::vector<Coord>>> rings(polygons.size());
    std::vector<std::vector<Coord>> all;
    for (size_t i = 0; i < polygons.size(); ++i) {
        const int nHoles = GEOSGetNumInteriorRings_r(*ctx, polygons[i]);
        if (nHoles < 0) ctx.Fail("reading a result");
        for (int h = -1; h < nHoles; ++h) {
            const GEOSGeometry* ring = h < 0 ? GEOSGetExteriorRing_r(*ctx, polygons[i]) : GEOSGetInteriorRingN_r(*ctx, polygons[i], h);
            if (ring == nullptr) ctx.Fail("reading a result");
            std::vector<Coord> pts = RingPoints(ctx, ring);
            if (!pts.empty()) pts.pop_back();
            if (originals != nullptr) {
                for (Coord& p : pts) p = originals->Restore(p);
            }
            rings[i].push_back(pts);
            all.push_back(std::move(pts));
        }
    }
    const TouchPoints touches(all);
    std::vector<Piece> pieces;
    for (size_t i = 0; i < polygons.size(); ++i) {
        Contour outer = ToContour(ctx, rings[i][0], touches);
        if (outer.empty()) continue;
        if (Internal::ContourSignedArea(outer) < 0.0) Internal::ReverseContour(outer);
        Internal::StartAtLowestLeft(outer);
        std::vector<Contour> contours{std::move(outer)};
        std::vector<Contour> holes;
        for (size_t h = 1; h < rings[i].size(); ++h) {
            Contour hole = ToContour(ctx, rings[i][h], touches);
            if (hole.empty()) continue;  // a hole narrower than the tolerance
            if (Internal::ContourSignedArea(hole) > 0.0) Internal::ReverseContour(hole);
            Internal::StartAtLowestLeft(hole);
            holes.push_back(std::move(hole));
        }
        // Holes by their lowest-left vertex; holes touching there by their next vertex.
        std::sort(holes.begin(), holes.end(), [](const Contour& a, const Contour& b) {
            if (!(a[0].c == b[0].c)) return LowestLeftFirst(a[0].c, b[0].c);
            return LowestLeftFirst(a[1].c, b[1].c);
        });
        for (auto& h : holes) contours.push_back(std::move(h));
        Piece piece;
        if (piece.poly.SetContours(contours) != NoError || piece.poly.IsEmpty()) continue;
        piece.area = piece.poly.CalcArea();
        piece.lowestLeft = piece.poly.GetVertex(0, 0).c;
        if (piece.area > 0.0 && 2.0 * piece.area > SliverWidth * piece.poly.CalcPerimeter()) pieces.push_back(std::move(piece));
    }
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
        const double tol = 1e-12 * std::max(a.area, b.area);
        if (std::fabs(a.area - b.area) > tol) return a.area > b.area;
        return LowestLeftFirst(a.lowestLeft, b.lowestLeft);
    });
    CustomMultiIrregularPolygon2D out;
    for (auto& p : pieces) out.Push(std::move(p.poly));
    return out;
}

// ---- operations ----------------------------------------------------------------------------------------

enum class Op { Intersection, Difference, Union, UnionOfAll, Regularize };

const char* OpName(Op op)
{
    switch (op) {
        case Op::Intersection: return "intersection";
        case Op::Difference: return "difference";
        case Op::Union: return "union";
        case Op::Regularize: return "regularisation";
        case Op::UnionOfAll: return "union of a polygon list";
    }
    return "operation";
}

// Runs the operation in floating point, or with snap rounding on the grid when one is given.
GEOSGeometry* Compute(Context& ctx, Op op, const GEOSGeometry* a, const GEOSGeometry* b, double grid)
{
    switch (op) {
        case Op::Intersection:
            return grid > 0.0 ? GEOSIntersectionPrec_r(*ctx, a, b, grid) : GEOSIntersection_r(*ctx, a, b);
        case Op::Difference:
            return grid > 0.0 ? GEOSDifferencePrec_r(*ctx, a, b, grid) : GEOSDifference_r(*ctx, a, b);
        case Op::Union:
            return grid > 0.0 ? GEOSUnionPrec_r(*ctx, a, b, grid) : GEOSUnion_r(*ctx, a, b);
        case Op::UnionOfAll:
            return grid > 0.0 ? GEOSUnaryUnionPrec_r(*ctx, a, grid) : GEOSUnaryUnion_r(*ctx, a);
        case Op::Regularize:
            break;
    }
    return nullptr;
}

// The operation on the regions a and b (b unused by the unary ones; either may be null for an empty region).
CustomMultiIrregularPolygon2D Execute(Context& ctx, Op op, const Geom& a, const Geom& b, Originals& originals)
{
    if (!a) {
        if (op == Op::Union && b) return ToPieces(ctx, b.Get(), nullptr);
        return {};
    }
    if (op == Op::Regularize) return ToPieces(ctx, a.Get(), nullptr);
    if (!b && op != Op::UnionOfAll) {
        if (op == Op::Intersection) return {};
        return ToPieces(ctx, a.Get(), nullptr);
    }
    Geom result(ctx, Compute(ctx, op, a.Get(), b.Get(), 0.0));
    if (result) return ToPieces(ctx, result.Get(), nullptr);
    // Floating point could not resolve it: once more on the grid, giving the input vertices back afterwards.
    const std::string first = ctx.TakeMessage();
    result = Geom(ctx, Compute(ctx, op, a.Get(), b.Get(), GridSize));
    if (!result) {
        const std::string second = ctx.TakeMessage();
        throw Failure{Error, "the geometry library failed: " + first + (second.empty() ? "" : "; on the grid: " + second)};
    }
    originals.Index();
    return ToPieces(ctx, result.Get(), &originals);
}

std::string ErrorText(GSErrCode code)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(code));
    return buf;
}

// Runs one operation: the failures become an empty list with the error code, and a log line.
template <class F>
CustomMultiIrregularPolygon2D Guarded(Op op, F body)
{
    GSErrCode code = NoError;
    std::string what;
    try {
        if (HostIO::FaultFires(HostIO::Fault::PolygonBoolean)) throw Failure{ErrMemoryFull, "fault injected"};
        return body();
    } catch (const Failure& f) {
        code = f.code;
        what = f.what;
    } catch (const std::bad_alloc&) {
        code = ErrMemoryFull;
        what = "out of memory";
    }
    HostEmu::Log(std::string("geometry: polygon ") + OpName(op) + " failed (error " + ErrorText(code) + "): " + what);
    CustomMultiIrregularPolygon2D failed;
    failed.SetError(code);
    return failed;
}

CustomMultiIrregularPolygon2D Binary(Op op, const CustomIrregularPolygon2D& a, const CustomIrregularPolygon2D& b)
{
    return Guarded(op, [&] {
        Context ctx;
        Originals originals;
        Merger merger;
        Geom ga = Region(ctx, a, originals, merger);
        Geom gb = Region(ctx, b, originals, merger);
        return Execute(ctx, op, ga, gb, originals);
    });
}

}  // namespace

CustomMultiIrregularPolygon2D CustomIrregularPolygon2D::Intersect(const CustomIrregularPolygon2D& other, Int32) const
{
    return Binary(Op::Intersection, *this, other);
}

CustomMultiIrregularPolygon2D CustomIrregularPolygon2D::Substract(const CustomIrregularPolygon2D& other, Int32) const
{
    return Binary(Op::Difference, *this, other);
}

CustomMultiIrregularPolygon2D CustomIrregularPolygon2D::Unify(const CustomIrregularPolygon2D& other, Int32) const
{
    return Binary(Op::Union, *this, other);
}

CustomMultiIrregularPolygon2D CustomIrregularPolygon2D::Regularize() const
{
    return Guarded(Op::Regularize, [&] {
        Context ctx;
        Originals originals;
        Merger merger;
        Geom g = Region(ctx, *this, originals, merger);
        return Execute(ctx, Op::Regularize, g, Geom(), originals);
    });
}

CustomMultiIrregularPolygon2D CustomMultiIrregularPolygon2D::Unify(Int32) const
{
    return Guarded(Op::UnionOfAll, [&] {
        Context ctx;
        // First as a coverage.
        Coverage coverage;
        bool isCoverage = true;
        std::vector<Coord> triangles;  // counter-clockwise
        triangles.reserve(3 * static_cast<size_t>(GetSize()));
        const UIndex count = GetSize();
        for (UIndex i = 0; i < count; ++i) {
            // Each polygon keeps its contours in memory of their own: fetch them a few polygons ahead, the
            // contour list first, its points next.
            if (i + 16 < count && !(*this)[i + 16].IsEmpty()) __builtin_prefetch((*this)[i + 16].GetContours().data());
            if (i + 8 < count && !(*this)[i + 8].IsEmpty()) __builtin_prefetch((*this)[i + 8].GetContours()[0].data());
            const CustomIrregularPolygon2D& p = (*this)[i];
            if (p.IsEmpty()) continue;
            const auto& contours = p.GetContours();
            if (contours.size() == 1 && contours[0].size() == 3 && contours[0][0].arcAngle == 0.0 &&
                contours[0][1].arcAngle == 0.0 && contours[0][2].arcAngle == 0.0) {
                const Coord t[3] = {contours[0][0].c, contours[0][1].c, contours[0][2].c};
                for (const Coord& c : t) CheckRange(c);
                const int o = Orientation(ctx, t[0], t[1], t[2]);
                if (o == 0) continue;  // a triangle without area adds nothing
                triangles.push_back(t[0]);
                triangles.push_back(o > 0 ? t[1] : t[2]);
                triangles.push_back(o > 0 ? t[2] : t[1]);
                continue;
            }
            if (!isCoverage) continue;
            const std::vector<Ring> rings = ChordRings(p, nullptr, nullptr);
            Geom built;
            if (IsValidAsIs(ctx, rings, &built)) {
                for (size_t i = 0; i < rings.size(); ++i)
                    coverage.AddRing(rings[i].data(), rings[i].size(), RingOrientation(ctx, rings[i]) != (i == 0 ? 1 : -1));
            } else {
                isCoverage = false;
            }
        }
        coverage.AddTriangles(triangles);
        if (isCoverage && coverage.Ok()) {
            Geom united = coverage.Unite(ctx);
            if (united) return ToPieces(ctx, united.Get(), nullptr);
        }
        // Then the general way.
        Originals originals;
        Merger merger;
        std::vector<Geom> regions;
        for (const auto& p : *this) {
            Geom g = Region(ctx, p, originals, merger);
            if (g) regions.push_back(std::move(g));
        }
        if (regions.empty()) return CustomMultiIrregularPolygon2D();
        std::vector<GEOSGeometry*> parts;
        parts.reserve(regions.size());
        for (auto& g : regions) parts.push_back(g.Get());
        Geom collection(ctx, GEOSGeom_createCollection_r(*ctx, GEOS_GEOMETRYCOLLECTION, parts.data(), static_cast<unsigned>(parts.size())));
        if (!collection) ctx.Fail("collecting the polygons");
        for (auto& g : regions) g.Release();  // the collection owns them now
        return Execute(ctx, Op::UnionOfAll, collection, Geom(), originals);
    });
}

CustomMultiIrregularPolygon2D Unify(const CustomMultiIrregularPolygon2D& polygons, Int32 boundaryMode)
{
    return polygons.Unify(boundaryMode);
}

namespace Internal {

GSErrCode CheckRingsExactly(const std::vector<std::vector<Coord>>& rings, const char** reason)
{
    auto fail = [&](const char* text) {
        if (reason != nullptr) *reason = text;
        return ErrParam;
    };
    try {
        Context ctx;
        Geom g = MakePolygon(ctx, rings);
        if (!g) return NoError;
        char* text = nullptr;
        GEOSGeometry* location = nullptr;
        const char valid = GEOSisValidDetail_r(*ctx, g.Get(), 0, &text, &location);
        const std::string why = text != nullptr ? text : "";
        if (text != nullptr) GEOSFree_r(*ctx, text);
        if (location != nullptr) GEOSGeom_destroy_r(*ctx, location);
        if (valid == 1) return NoError;
        if (valid != 0) return fail("the polygon could not be checked");
        static const std::pair<const char*, const char*> known[] = {
            {"Hole lies outside shell", "a hole lies outside the outer contour"},
            {"Holes are nested", "a hole lies inside another hole"},
            {"Interior is disconnected", "touching contours cut the inside into pieces"},
            {"Ring Self-intersection", "a contour touches itself"},
            {"Self-intersection", "contours cross or overlap"},
            {"Duplicate Rings", "two contours are the same"},
            {"Too few", "a contour has too few distinct vertices"},
        };
        for (const auto& [library, ours] : known) {
            if (why.find(library) != std::string::npos) return fail(ours);
        }
        return fail("the contours do not form a valid polygon");
    } catch (const Failure& f) {
        return fail(f.code == ErrParam ? "a coordinate lies beyond 4e10 m from the origin" : "the polygon could not be checked");
    } catch (const std::bad_alloc&) {
        return fail("out of memory");
    }
}

}  // namespace Internal

}  // namespace Geometry
