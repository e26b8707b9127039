// Constrained Delaunay triangulation on CGAL (exact predicates, no constructions): the only translation
// unit of the triangulation that includes CGAL.
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Spatial_sort_traits_adapter_2.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>
#include <CGAL/property_map.h>
#include <CGAL/spatial_sort.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "geometry/cgal/CgalBridge.hpp"

namespace Geometry::Internal {

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<int, K>;
using Fbb = CGAL::Triangulation_face_base_with_info_2<int, K>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K, Fbb>;
using Tds = CGAL::Triangulation_data_structure_2<Vb, Fb>;
// Constraints may meet only at existing vertices: no point is ever constructed.
using Itag = CGAL::No_constraint_intersection_requiring_constructions_tag;
using Cdt = CGAL::Constrained_Delaunay_triangulation_2<K, Tds, Itag>;
using Point = K::Point_2;
using VH = Cdt::Vertex_handle;
using FH = Cdt::Face_handle;

std::uint64_t EdgeKey(int a, int b)
{
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

int Resolve(std::vector<int>& rep, int id)
{
    int r = id;
    while (rep[r] != r) r = rep[r];
    while (rep[id] != r) {
        int next = rep[id];
        rep[id] = r;
        id = next;
    }
    return r;
}

// Inserts the constraint a-b; false when it crosses an earlier constraint. The library inserts a constraint
// piece by piece between the vertices lying on it and stops at the first piece that crosses, leaving the
// triangulation valid; inserting again from b keeps the stretch on b's side as well. Only the pieces between
// the first and the last crossing are lost.
bool InsertConstraint(Cdt& cdt, VH a, VH b)
{
    try {
        cdt.insert_constraint(a, b);
        return true;
    } catch (const Cdt::Intersection_of_constraints_exception&) {
    }
    try {
        cdt.insert_constraint(b, a);
    } catch (const Cdt::Intersection_of_constraints_exception&) {
    }
    return false;
}

// Walks the constrained chain from a to b (after the constraint a-b was inserted) and toggles each edge.
void ToggleChain(const Cdt& cdt, VH a, VH b, std::unordered_map<std::uint64_t, int>& parity)
{
    const Point pa = a->point(), pb = b->point();
    const double ex = pb.x() - pa.x(), ey = pb.y() - pa.y();
    VH cur = a;
    std::size_t guard = cdt.number_of_vertices() + 1;
    while (cur != b && guard-- > 0) {
        VH next;
        auto vc = cdt.incident_vertices(cur), done = vc;
        if (vc == nullptr) return;
        do {
            if (cdt.is_infinite(vc)) continue;
            const Point& q = vc->point();
            if (CGAL::orientation(pa, pb, q) != CGAL::COLLINEAR) continue;
            double dx = q.x() - cur->point().x(), dy = q.y() - cur->point().y();
            if (dx * ex + dy * ey <= 0.0) continue;
            next = vc;
            break;
        } while (++vc != done);
        if (next == VH()) return;
        parity[EdgeKey(cur->info(), next->info())] ^= 1;
        cur = next;
    }
}

}  // namespace

void RunConstrainedDelaunay(const CdtInput& in, CdtOutput& out)
{
    const int n = static_cast<int>(in.x.size());
    out.triangles.clear();
    out.droppedHullSegments.clear();
    out.droppedConstraints.clear();
    out.rep.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) out.rep[i] = i;

    std::vector<Point> points;
    std::vector<std::size_t> order;
    points.reserve(static_cast<std::size_t>(n));
    order.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        points.emplace_back(in.x[i], in.y[i]);
        if (in.use[i]) order.push_back(static_cast<std::size_t>(i));
    }
    // Spatial sort (Hilbert order with a fixed-seed shuffle inside CGAL): fast and deterministic.
    using SortTraits = CGAL::Spatial_sort_traits_adapter_2<K, CGAL::Pointer_property_map<Point>::type>;
    CGAL::spatial_sort(order.begin(), order.end(), SortTraits(CGAL::make_property_map(points)));

    Cdt cdt;
    std::vector<VH> handle(static_cast<std::size_t>(n));
    FH hint;
    for (std::size_t uid : order) {
        const int id = static_cast<int>(uid);
        std::size_t before = cdt.number_of_vertices();
        VH v = cdt.insert(points[id], hint);
        if (cdt.number_of_vertices() > before) {
            v->info() = id;
        } else {
            // An exact duplicate: the smaller id names the vertex.
            int other = v->info();
            if (id < other) {
                out.rep[other] = id;
                v->info() = id;
            } else {
                out.rep[id] = other;
            }
        }
        handle[id] = v;
        hint = v->face();
    }

    // Near duplicates: in a Delaunay triangulation every point's nearest neighbour is joined to it by an edge.
    const double md2 = in.mergeDistance * in.mergeDistance;
    if (md2 > 0.0 && cdt.dimension() >= 1) {
        for (;;) {
            std::vector<std::array<int, 2>> shorts;
            for (auto e = cdt.finite_edges_begin(); e != cdt.finite_edges_end(); ++e) {
                VH v1 = e->first->vertex(Cdt::cw(e->second));
                VH v2 = e->first->vertex(Cdt::ccw(e->second));
                double dx = v1->point().x() - v2->point().x(), dy = v1->point().y() - v2->point().y();
                if (dx * dx + dy * dy < md2) {
                    int a = v1->info(), b = v2->info();
                    shorts.push_back({std::min(a, b), std::max(a, b)});
                }
            }
            if (shorts.empty()) break;
            std::sort(shorts.begin(), shorts.end());
            bool removed = false;
            for (const auto& s : shorts) {
                if (out.rep[s[0]] != s[0] || out.rep[s[1]] != s[1]) continue;  // one of them went already
                cdt.remove(handle[s[1]]);
                out.rep[s[1]] = s[0];
                removed = true;
            }
            if (!removed) break;
        }
    }
    for (int i = 0; i < n; ++i) Resolve(out.rep, i);
    for (int i = 0; i < n; ++i) {
        if (in.use[i] && out.rep[i] != i) handle[i] = handle[out.rep[i]];
    }

    if (cdt.dimension() < 2) return;  // fewer than 3 distinct points, or all on one line

    // Boundary first, then the break lines.
    std::unordered_map<std::uint64_t, int> parity;
    for (std::size_t k = 0; k < in.hullSegments.size(); ++k) {
        int a = in.hullSegments[k][0], b = in.hullSegments[k][1];
        if (a < 0 || b < 0 || a >= n || b >= n || !in.use[a] || !in.use[b]) continue;
        a = out.rep[a];
        b = out.rep[b];
        if (a == b) continue;
        if (!InsertConstraint(cdt, handle[a], handle[b])) {
            out.droppedHullSegments.push_back(static_cast<int>(k));
            continue;
        }
        ToggleChain(cdt, handle[a], handle[b], parity);
    }
    for (std::size_t k = 0; k < in.constraints.size(); ++k) {
        int a = in.constraints[k][0], b = in.constraints[k][1];
        if (a < 0 || b < 0 || a >= n || b >= n || !in.use[a] || !in.use[b]) continue;
        a = out.rep[a];
        b = out.rep[b];
        if (a == b) continue;
        if (!InsertConstraint(cdt, handle[a], handle[b])) out.droppedConstraints.push_back(static_cast<int>(k));
    }

    // Inside test: even-odd over the boundary edges, by a walk over the faces from the outside.
    bool allInside = !in.hullGiven;
    if (in.hullGiven) {
        // Fast path: the boundary is exactly the convex hull of the vertices (every convex-hull edge is a
        // boundary edge and there is no other boundary edge).
        std::size_t hullEdges = 0;
        bool exact = true;
        auto fc = cdt.incident_faces(cdt.infinite_vertex()), done = fc;
        do {
            int i = fc->index(cdt.infinite_vertex());
            auto it = parity.find(EdgeKey(fc->vertex(Cdt::cw(i))->info(), fc->vertex(Cdt::ccw(i))->info()));
            if (it == parity.end() || it->second == 0) exact = false;
            ++hullEdges;
        } while (++fc != done && exact);
        if (exact) {
            std::size_t odd = 0;
            for (const auto& p : parity) odd += p.second != 0 ? 1 : 0;
            allInside = odd == hullEdges;
        }
    }
    if (!allInside) {
        for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f) f->info() = -1;
        std::vector<FH> stack;
        auto fc = cdt.incident_faces(cdt.infinite_vertex()), done = fc;
        do {
            fc->info() = 0;
            stack.push_back(fc);
        } while (++fc != done);
        while (!stack.empty()) {
            FH f = stack.back();
            stack.pop_back();
            for (int i = 0; i < 3; ++i) {
                FH nb = f->neighbor(i);
                if (nb->info() != -1) continue;
                VH v1 = f->vertex(Cdt::cw(i)), v2 = f->vertex(Cdt::ccw(i));
                int flip = 0;
                if (!cdt.is_infinite(v1) && !cdt.is_infinite(v2)) {
                    auto it = parity.find(EdgeKey(v1->info(), v2->info()));
                    if (it != parity.end()) flip = it->second;
                }
                nb->info() = f->info() ^ flip;
                stack.push_back(nb);
            }
        }
    }

    // Collect (smallest id first, counter-clockwise kept) straight into buckets by the smallest id, then
    // order each (small) bucket by the other two ids: the triangles end up ordered by their sorted id triple.
    auto inside = [&](FH f) { return allInside || f->info() == 1; };
    std::vector<int> start(static_cast<std::size_t>(n) + 1, 0);
    std::size_t count = 0;
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
        if (!inside(f)) continue;
        int a = f->vertex(0)->info(), b = f->vertex(1)->info(), c = f->vertex(2)->info();
        ++start[std::min(a, std::min(b, c)) + 1];
        ++count;
    }
    for (int i = 0; i < n; ++i) start[i + 1] += start[i];
    out.triangles.resize(count);
    {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
            if (!inside(f)) continue;
            std::array<int, 3> t = {f->vertex(0)->info(), f->vertex(1)->info(), f->vertex(2)->info()};
            int m = (t[0] < t[1]) ? (t[0] < t[2] ? 0 : 2) : (t[1] < t[2] ? 1 : 2);
            std::rotate(t.begin(), t.begin() + m, t.end());
            out.triangles[fill[t[0]]++] = t;
        }
    }
    auto key = [](const std::array<int, 3>& t) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(std::min(t[1], t[2]))) << 32) |
               static_cast<std::uint32_t>(std::max(t[1], t[2]));
    };
    for (int i = 0; i < n; ++i) {
        if (start[i + 1] - start[i] > 16) {  // a vertex of high degree (a fan)
            std::sort(out.triangles.begin() + start[i], out.triangles.begin() + start[i + 1],
                      [&](const auto& p, const auto& q) { return key(p) < key(q); });
            continue;
        }
        // Insertion sort: a bucket usually holds a handful of triangles.
        for (int j = start[i] + 1; j < start[i + 1]; ++j) {
            std::array<int, 3> t = out.triangles[j];
            std::uint64_t k = key(t);
            int h = j - 1;
            while (h >= start[i] && key(out.triangles[h]) > k) {
                out.triangles[h + 1] = out.triangles[h];
                --h;
            }
            out.triangles[h + 1] = t;
        }
    }
}

}  // namespace Geometry::Internal
