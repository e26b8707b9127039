// Independent checks of a triangulation of plan points, for any test that holds one (the host's constrained
// Delaunay triangulation, terrain surfaces, contours, volumetrics): triangles tile a region exactly, edges
// away from constraints are Delaunay, a constraint is present as a chain of edges, triangles come in the
// host's order. Every predicate is decided in exact arithmetic (floating-point expansions), so a check never
// passes or fails by rounding.
//
// A triangulation here is a list of points and a list of triangles, each three numbers into the point list.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace TriCheck {

struct Pt {
    double x = 0.0;
    double y = 0.0;
};
using Tri = std::array<int, 3>;
using Edge = std::pair<int, int>;  // smaller number first

inline Edge MakeEdge(int a, int b) { return {std::min(a, b), std::max(a, b)}; }

// ---- exact arithmetic -------------------------------------------------------------------------------------
// An expansion is a sum of doubles, nonoverlapping and in increasing magnitude, without zeros; its sign is
// the sign of its last (largest) component. Sums and products are built from error-free transformations.
namespace Exact {

using Expansion = std::vector<double>;

inline void TwoSum(double a, double b, double& sum, double& err)
{
    sum = a + b;
    const double bv = sum - a;
    err = (a - (sum - bv)) + (b - bv);
}

// Adds one double to an expansion.
inline Expansion Grow(const Expansion& e, double b)
{
    Expansion h;
    h.reserve(e.size() + 1);
    double q = b;
    for (double c : e) {
        double s, err;
        TwoSum(q, c, s, err);
        if (err != 0.0) h.push_back(err);
        q = s;
    }
    if (q != 0.0) h.push_back(q);
    return h;
}

inline Expansion Add(Expansion e, const Expansion& f)
{
    for (double c : f) e = Grow(e, c);
    return e;
}

inline Expansion Negate(Expansion e)
{
    for (double& c : e) c = -c;
    return e;
}

inline Expansion Sub(const Expansion& e, const Expansion& f) { return Add(e, Negate(f)); }

inline Expansion Mul(const Expansion& e, const Expansion& f)
{
    Expansion h;
    for (double a : e) {
        for (double b : f) {
            const double p = a * b;
            const double err = std::fma(a, b, -p);  // exact: a * b = p + err
            h = Grow(Grow(h, err), p);
        }
    }
    return h;
}

inline Expansion Of(double a) { return a == 0.0 ? Expansion{} : Expansion{a}; }
inline Expansion Diff(double a, double b) { return Grow(Of(a), -b); }  // a - b, exactly

inline int Sign(const Expansion& e) { return e.empty() ? 0 : (e.back() > 0.0 ? 1 : -1); }

// Twice the signed area of triangle a, b, c.
inline Expansion Orient(const Pt& a, const Pt& b, const Pt& c)
{
    return Sub(Mul(Diff(b.x, a.x), Diff(c.y, a.y)), Mul(Diff(b.y, a.y), Diff(c.x, a.x)));
}

}  // namespace Exact

// Sign of the turn a -> b -> c: 1 counter-clockwise, -1 clockwise, 0 collinear.
inline int Orientation(const Pt& a, const Pt& b, const Pt& c)
{
    const double l = (b.x - a.x) * (c.y - a.y), r = (b.y - a.y) * (c.x - a.x);
    const double det = l - r;
    if (std::fabs(det) > 1e-15 * (std::fabs(l) + std::fabs(r))) return det > 0 ? 1 : -1;
    return Exact::Sign(Exact::Orient(a, b, c));
}

// 1 when d lies strictly inside the circle through the counter-clockwise a, b, c; 0 on it; -1 outside.
inline int InCircle(const Pt& a, const Pt& b, const Pt& c, const Pt& d)
{
    const double adx = a.x - d.x, ady = a.y - d.y, bdx = b.x - d.x, bdy = b.y - d.y, cdx = c.x - d.x, cdy = c.y - d.y;
    const double al = adx * adx + ady * ady, bl = bdx * bdx + bdy * bdy, cl = cdx * cdx + cdy * cdy;
    const double det = al * (bdx * cdy - bdy * cdx) + bl * (cdx * ady - cdy * adx) + cl * (adx * bdy - ady * bdx);
    const double perm = al * (std::fabs(bdx * cdy) + std::fabs(bdy * cdx)) + bl * (std::fabs(cdx * ady) + std::fabs(cdy * adx)) +
                        cl * (std::fabs(adx * bdy) + std::fabs(ady * bdx));
    // Beyond ten times the worst rounding of this formula the sign is certain.
    if (std::fabs(det) > 1e-14 * perm) return det > 0 ? 1 : -1;
    using namespace Exact;
    const Expansion ax = Diff(a.x, d.x), ay = Diff(a.y, d.y), bx = Diff(b.x, d.x), by = Diff(b.y, d.y),
                    cx = Diff(c.x, d.x), cy = Diff(c.y, d.y);
    const Expansion alift = Add(Mul(ax, ax), Mul(ay, ay)), blift = Add(Mul(bx, bx), Mul(by, by)),
                    clift = Add(Mul(cx, cx), Mul(cy, cy));
    const Expansion exact = Add(Add(Mul(alift, Sub(Mul(bx, cy), Mul(by, cx))), Mul(blift, Sub(Mul(cx, ay), Mul(cy, ax)))),
                                Mul(clift, Sub(Mul(ax, by), Mul(ay, bx))));
    return Sign(exact);
}

// ---- checks -------------------------------------------------------------------------------------------------

// The triangles tile the region bounded by the rings (the outer ring counter-clockwise, holes clockwise):
// every triangle runs counter-clockwise with positive area, no two overlap along an edge (each directed edge
// belongs to one triangle at most), every edge on one triangle only lies on a ring, and the areas add up to
// the region's area exactly.
inline ::testing::AssertionResult Tiles(const std::vector<Pt>& pts, const std::vector<Tri>& tris,
                                        const std::vector<std::vector<Pt>>& rings)
{
    std::set<std::pair<int, int>> directed;
    Exact::Expansion twiceArea;
    for (size_t i = 0; i < tris.size(); ++i) {
        const Tri& t = tris[i];
        for (int k = 0; k < 3; ++k) {
            if (t[k] < 0 || static_cast<size_t>(t[k]) >= pts.size())
                return ::testing::AssertionFailure() << "triangle " << i << " names point " << t[k];
        }
        if (Orientation(pts[t[0]], pts[t[1]], pts[t[2]]) <= 0)
            return ::testing::AssertionFailure() << "triangle " << i << " is not counter-clockwise with positive area";
        for (int k = 0; k < 3; ++k) {
            if (!directed.insert({t[k], t[(k + 1) % 3]}).second)
                return ::testing::AssertionFailure() << "triangles overlap along edge " << t[k] << "-" << t[(k + 1) % 3];
        }
        twiceArea = Exact::Add(twiceArea, Exact::Orient(pts[t[0]], pts[t[1]], pts[t[2]]));
    }
    auto onRing = [&](const Pt& p, const Pt& q) {
        for (const auto& ring : rings) {
            for (size_t k = 0; k < ring.size(); ++k) {
                const Pt& a = ring[k];
                const Pt& b = ring[(k + 1) % ring.size()];
                auto within = [&](const Pt& v) {
                    return std::min(a.x, b.x) <= v.x && v.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= v.y &&
                           v.y <= std::max(a.y, b.y);
                };
                if (Orientation(a, b, p) == 0 && Orientation(a, b, q) == 0 && within(p) && within(q)) return true;
            }
        }
        return false;
    };
    for (const auto& [from, to] : directed) {
        if (!directed.count({to, from}) && !onRing(pts[from], pts[to]))
            return ::testing::AssertionFailure() << "edge " << from << "-" << to << " borders one triangle but lies on no ring";
    }
    Exact::Expansion regionArea;
    for (const auto& ring : rings) {
        for (size_t k = 0; k < ring.size(); ++k) {
            const Pt& a = ring[k];
            const Pt& b = ring[(k + 1) % ring.size()];
            regionArea = Exact::Add(regionArea, Exact::Sub(Exact::Mul(Exact::Of(a.x), Exact::Of(b.y)),
                                                           Exact::Mul(Exact::Of(b.x), Exact::Of(a.y))));
        }
    }
    const int cmp = Exact::Sign(Exact::Sub(twiceArea, regionArea));
    if (cmp != 0)
        return ::testing::AssertionFailure() << "the triangles cover " << (cmp > 0 ? "more" : "less") << " than the region";
    return ::testing::AssertionSuccess();
}

// Every edge between two triangles that is not among the constrained edges is locally Delaunay: the vertex
// across it does not lie strictly inside the circle through the other triangle (on it is fine: cocircular
// points). Counts the edges checked.
inline ::testing::AssertionResult IsDelaunay(const std::vector<Pt>& pts, const std::vector<Tri>& tris,
                                             const std::set<Edge>& constrained, size_t* checked = nullptr)
{
    std::map<Edge, std::vector<std::pair<size_t, int>>> owners;  // triangle and the corner across the edge
    for (size_t i = 0; i < tris.size(); ++i) {
        for (int k = 0; k < 3; ++k) owners[MakeEdge(tris[i][k], tris[i][(k + 1) % 3])].push_back({i, (k + 2) % 3});
    }
    size_t count = 0;
    for (const auto& [edge, list] : owners) {
        if (list.size() > 2) return ::testing::AssertionFailure() << "edge " << edge.first << "-" << edge.second << " borders " << list.size() << " triangles";
        if (list.size() != 2 || constrained.count(edge)) continue;
        const Tri& t = tris[list[0].first];
        const int across = tris[list[1].first][list[1].second];
        if (InCircle(pts[t[0]], pts[t[1]], pts[t[2]], pts[across]) > 0)
            return ::testing::AssertionFailure() << "point " << across << " lies inside the circle of triangle " << list[0].first;
        ++count;
    }
    if (checked != nullptr) *checked = count;
    return ::testing::AssertionSuccess();
}

// Edges of the triangles, by point.
inline std::map<int, std::set<int>> Neighbours(const std::vector<Tri>& tris)
{
    std::map<int, std::set<int>> adj;
    for (const Tri& t : tris) {
        for (int k = 0; k < 3; ++k) {
            adj[t[k]].insert(t[(k + 1) % 3]);
            adj[t[(k + 1) % 3]].insert(t[k]);
        }
    }
    return adj;
}

// Whether the segment a-b is an edge or a chain of edges through points lying exactly on it; its edges are
// added to `edges`.
inline bool IsChainOfEdges(const std::vector<Pt>& pts, const std::map<int, std::set<int>>& adj, int a, int b,
                           std::set<Edge>* edges = nullptr)
{
    const Pt& pa = pts[a];
    const Pt& pb = pts[b];
    std::vector<Edge> chain;
    int cur = a;
    while (cur != b) {
        auto it = adj.find(cur);
        if (it == adj.end()) return false;
        int next = -1;
        auto sign = [](double a, double b) { return (a > b) - (a < b); };  // exact for doubles
        for (int nb : it->second) {
            const Pt& q = pts[nb];
            const Pt& c = pts[cur];
            // On the line, and further along it than the current point: from the current point towards q is
            // the direction from a towards b, axis by axis.
            if (Orientation(pa, pb, q) != 0) continue;
            const bool ahead = sign(q.x, c.x) == sign(pb.x, pa.x) && sign(q.y, c.y) == sign(pb.y, pa.y) &&
                               (q.x != c.x || q.y != c.y);
            const bool notBeyond = std::min(pa.x, pb.x) <= q.x && q.x <= std::max(pa.x, pb.x) &&
                                   std::min(pa.y, pb.y) <= q.y && q.y <= std::max(pa.y, pb.y);
            if (ahead && notBeyond) {
                next = nb;
                break;
            }
        }
        if (next < 0) return false;
        chain.push_back(MakeEdge(cur, next));
        cur = next;
    }
    if (edges != nullptr) edges->insert(chain.begin(), chain.end());
    return true;
}

// Every triangle starts at its smallest number and the triangles are ordered by their numbers sorted
// ascending, compared lexicographically, with no triangle twice.
inline ::testing::AssertionResult IsOrdered(const std::vector<Tri>& tris)
{
    Tri prev = {-1, -1, -1};
    for (size_t i = 0; i < tris.size(); ++i) {
        Tri s = tris[i];
        if (s[0] >= s[1] || s[0] >= s[2]) return ::testing::AssertionFailure() << "triangle " << i << " does not start at its smallest number";
        std::sort(s.begin(), s.end());
        if (!(prev < s)) return ::testing::AssertionFailure() << "triangle " << i << " is out of order";
        prev = s;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace TriCheck
