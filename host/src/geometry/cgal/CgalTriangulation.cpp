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
#include <numeric>
#include <span>
#include <unordered_map>
#include <utility>

#include "geometry/cgal/CgalBridge.hpp"
#include "geometry/cgal/TriangleOrder.hpp"

namespace Geometry::Internal {

namespace {

using K = CGAL::Exact_predicates_inexact_constructions_kernel;
using Vb = CGAL::Triangulation_vertex_base_with_info_2<int, K>;
// A face's side of the boundary (-1 not yet known, 0 outside, 1 inside) in one byte, which fits in the padding
// after the constraint flags: a face stays 56 bytes instead of 64.
using Fb = CGAL::Triangulation_face_base_with_info_2<signed char, K, CGAL::Constrained_triangulation_face_base_2<K>>;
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

// Whether no vertex lies within sqrt(limit2) of p, which lies in the finite face f: true when p is that far
// from the lines of f's edges. The disc around p then lies inside f, whose only vertices are its corners, and
// they lie on those lines.
bool ClearOfVertices(FH f, const Point& p, double limit2)
{
    for (int i = 0; i < 3; ++i) {
        const Point& a = f->vertex(i)->point();
        const Point& b = f->vertex(Cdt::ccw(i))->point();
        const double ex = b.x() - a.x(), ey = b.y() - a.y();
        const double cross = ex * (p.y() - a.y()) - ey * (p.x() - a.x());
        if (cross * cross < limit2 * (ex * ex + ey * ey)) return false;
    }
    return true;
}

// Whether one of v's neighbours lies within sqrt(limit2) of it (a two-dimensional triangulation): one turn
// around v over its faces.
bool HasNeighbourWithin(const Cdt& cdt, VH v, double limit2)
{
    const Point p = v->point();
    const VH infinite = cdt.infinite_vertex();
    const FH start = v->face();
    FH f = start;
    do {
        const int i = f->index(v);
        const VH w = f->vertex(Cdt::ccw(i));
        if (w != infinite) {
            const double dx = w->point().x() - p.x(), dy = w->point().y() - p.y();
            if (dx * dx + dy * dy < limit2) return true;
        }
        f = f->neighbor(Cdt::cw(i));
    } while (f != start);
    return false;
}

// The edges shorter than sqrt(limit2), as the ids naming their ends (smaller first), sorted, each once.
std::vector<std::array<int, 2>> ShortEdges(const Cdt& cdt, double limit2)
{
    std::vector<std::array<int, 2>> shorts;
    auto check = [&](VH v1, VH v2) {
        const double dx = v1->point().x() - v2->point().x(), dy = v1->point().y() - v2->point().y();
        if (dx * dx + dy * dy < limit2) shorts.push_back({std::min(v1->info(), v2->info()), std::max(v1->info(), v2->info())});
    };
    if (cdt.dimension() == 2) {
        // Face by face, in the order the faces lie in memory; an inner edge is seen from both sides.
        for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
            check(f->vertex(0), f->vertex(1));
            check(f->vertex(1), f->vertex(2));
            check(f->vertex(2), f->vertex(0));
        }
    } else {
        for (auto e = cdt.finite_edges_begin(); e != cdt.finite_edges_end(); ++e)
            check(e->first->vertex(Cdt::cw(e->second)), e->first->vertex(Cdt::ccw(e->second)));
    }
    std::sort(shorts.begin(), shorts.end());
    shorts.erase(std::unique(shorts.begin(), shorts.end()), shorts.end());
    return shorts;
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

// One run, phase by phase. A vertex carries the id that names it: the smallest id among the candidates it
// stands for.
class Triangulator {
public:
    Triangulator(const CdtInput& in, CdtOutput& out) : in_(in), out_(out) {}

    // Inserts the usable candidates in spatial order, each located from where the previous one went.
    void InsertPoints();
    // Merges vertices closer than the merge distance, the smaller id naming the vertex; lists the candidates
    // that became no vertex of their own.
    void MergeNearDuplicates();
    bool IsTwoDimensional() const { return cdt_.dimension() == 2; }
    // Boundary first, then the break lines; a constraint that crosses an earlier one is dropped.
    void InsertConstraints();
    // Marks the faces inside the boundary (even-odd over its edges).
    void ClassifyFaces();
    // The inside triangles in face order, each starting at its smallest id (counter-clockwise kept), in the
    // storage the sorted points had.
    TriangleList CollectTriangles();

private:
    VH EndVertex(int id) const;
    // Fills the output's merged list from the pairs joined.
    void ListMerged();

    const CdtInput& in_;
    CdtOutput& out_;
    Cdt cdt_;
    // The sorted points while inserting, the triangles afterwards: 24 bytes a point, at most two triangles of 12
    // bytes a point.
    TriangleList storage_;
    bool nearSuspected_ = false;
    // Pairs of candidates taken as one vertex (an exact duplicate, or a merge), in the order met.
    std::vector<std::array<int, 2>> joined_;
    // The vertices of the constraint ends, by candidate id (sorted by id).
    std::vector<std::pair<int, VH>> ends_;
    // Boundary edges between vertex ids, with the number of times the boundary runs along each (mod 2).
    std::unordered_map<std::uint64_t, int> parity_;
    bool allInside_ = true;
};

int CandidateCount(const CdtInput& in) { return in.points != nullptr ? in.count : static_cast<int>(in.x.size()); }

void Triangulator::InsertPoints()
{
    const int n = CandidateCount(in_);
    // The constraint ends, whose vertices are picked up while inserting.
    std::vector<bool> isEnd(static_cast<std::size_t>(n), false);
    for (const auto* list : {&in_.hullSegments, &in_.constraints}) {
        for (const auto& seg : *list) {
            for (int a : seg) {
                if (a >= 0 && a < n) isEnd[a] = true;
            }
        }
    }

    // The points themselves are sorted (with their ids), not an index: the insertion below then reads them in
    // order. Spatial sort (Hilbert order with a fixed-seed shuffle inside CGAL): fast and deterministic. They
    // lie in the storage that the triangles take over at the end.
    using Record = std::pair<Point, int>;
    static_assert(sizeof(Record) <= 2 * sizeof(TriangleList::Triangle));
    storage_ = TriangleList(2 * static_cast<std::size_t>(n), static_cast<std::size_t>(n) * sizeof(Record));
    std::byte* bytes = storage_.Bytes();
    std::size_t used = 0;
    auto add = [&](double x, double y, int i) { ::new (static_cast<void*>(bytes + used++ * sizeof(Record))) Record(Point(x, y), i); };
    if (in_.points != nullptr) {
        for (int i = 0; i < n; ++i) {
            const Coord3D& c = in_.points[i];
            if (std::isfinite(c.x) && std::isfinite(c.y)) add(c.x, c.y, i);
        }
    } else {
        for (int i = 0; i < n; ++i) {
            if (in_.use[i]) add(in_.x[i], in_.y[i], i);
        }
    }
    out_.usedCount = static_cast<int>(used);
    Record* const records = std::launder(reinterpret_cast<Record*>(bytes));
    using SortTraits = CGAL::Spatial_sort_traits_adapter_2<K, CGAL::First_of_pair_property_map<Record>>;
    CGAL::spatial_sort(records, records + used, SortTraits());

    // Near duplicates show up while inserting: a point's nearest neighbour is always joined to it by a
    // Delaunay edge (the circle on that edge as diameter holds no other point), so a point that arrives within
    // the merge distance of an earlier one gets a neighbour that close at once. Mostly the face the point falls
    // in shows that no vertex is near; otherwise its new neighbours are looked at. Points inserted while the
    // triangulation was still a line are looked at once it is not. The checks use twice the distance so that
    // rounding never hides a pair; when one finds a pair, all edges are searched afterwards.
    const double md2 = in_.mergeDistance * in_.mergeDistance;
    const double suspect2 = 4.0 * md2;
    std::vector<VH> early;

    FH hint;
    for (const Record& r : std::span<const Record>(records, used)) {
        const int id = r.second;
        Cdt::Locate_type lt;
        int li;
        const FH f = cdt_.locate(r.first, lt, li, hint);
        const bool clear = md2 <= 0.0 || nearSuspected_ || (lt == Cdt::FACE && ClearOfVertices(f, r.first, suspect2));
        const std::size_t before = cdt_.number_of_vertices();
        VH v = cdt_.insert(r.first, lt, f, li);
        if (cdt_.number_of_vertices() > before) {
            v->info() = id;
            if (!clear) {
                if (cdt_.dimension() < 2)
                    early.push_back(v);
                else
                    nearSuspected_ = HasNeighbourWithin(cdt_, v, suspect2);
            }
        } else {
            joined_.push_back({id, v->info()});
            if (id < v->info()) v->info() = id;  // an exact duplicate: the smaller id names the vertex
        }
        if (isEnd[id]) ends_.emplace_back(id, v);
        hint = v->face();
    }
    std::sort(ends_.begin(), ends_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    if (md2 > 0.0 && cdt_.dimension() < 2) nearSuspected_ = true;  // all on one line: search the edges
    for (VH v : early) {
        if (nearSuspected_) break;
        nearSuspected_ = HasNeighbourWithin(cdt_, v, suspect2);
    }
}

void Triangulator::MergeNearDuplicates()
{
    // Every pair closer than the distance is joined by an edge (see InsertPoints).
    const double md2 = in_.mergeDistance * in_.mergeDistance;
    std::vector<std::array<int, 2>> shorts;
    if (nearSuspected_ && cdt_.dimension() >= 1) shorts = ShortEdges(cdt_, md2);
    if (!shorts.empty()) {
        // Vertex handles and merges by the id that names the vertex.
        const int n = CandidateCount(in_);
        std::vector<VH> handle(static_cast<std::size_t>(n));
        std::vector<int> rep(static_cast<std::size_t>(n));
        std::iota(rep.begin(), rep.end(), 0);
        for (auto v = cdt_.finite_vertices_begin(); v != cdt_.finite_vertices_end(); ++v) handle[v->info()] = v;
        std::vector<int> endNames;
        endNames.reserve(ends_.size());
        for (const auto& e : ends_) endNames.push_back(e.second->info());

        // The smaller id names the merged vertex; until no edge is shorter than the distance.
        while (!shorts.empty()) {
            bool removed = false;
            for (const auto& s : shorts) {
                if (rep[s[0]] != s[0] || rep[s[1]] != s[1]) continue;  // one of them went already
                cdt_.remove(handle[s[1]]);
                rep[s[1]] = s[0];
                joined_.push_back({s[1], s[0]});
                removed = true;
            }
            if (!removed) break;
            shorts = ShortEdges(cdt_, md2);
        }
        for (std::size_t k = 0; k < ends_.size(); ++k) ends_[k].second = handle[Resolve(rep, endNames[k])];
    }
    out_.vertexCount = static_cast<int>(cdt_.number_of_vertices());
    ListMerged();
}

void Triangulator::ListMerged()
{
    if (joined_.empty()) return;
    // Candidates joined into one vertex form one set; its smallest id names the vertex.
    const int n = CandidateCount(in_);
    std::vector<int> rep(static_cast<std::size_t>(n));
    std::iota(rep.begin(), rep.end(), 0);
    for (const auto& [a, b] : joined_) {
        const int ra = Resolve(rep, a), rb = Resolve(rep, b);
        if (ra < rb) rep[rb] = ra;
        if (rb < ra) rep[ra] = rb;
    }
    std::vector<int> ids;
    ids.reserve(2 * joined_.size());
    for (const auto& [a, b] : joined_) ids.insert(ids.end(), {a, b});
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (const int id : ids) {
        const int name = Resolve(rep, id);
        if (name != id) out_.merged.push_back({id, name});
    }
    joined_.clear();
}

VH Triangulator::EndVertex(int id) const
{
    auto it = std::lower_bound(ends_.begin(), ends_.end(), id, [](const auto& e, int v) { return e.first < v; });
    return it != ends_.end() && it->first == id ? it->second : VH();
}

void Triangulator::InsertConstraints()
{
    for (std::size_t k = 0; k < in_.hullSegments.size(); ++k) {
        VH a = EndVertex(in_.hullSegments[k][0]), b = EndVertex(in_.hullSegments[k][1]);
        if (a == VH() || b == VH() || a == b) continue;
        if (!InsertConstraint(cdt_, a, b)) {
            out_.droppedHullSegments.push_back(static_cast<int>(k));
            continue;
        }
        ToggleChain(cdt_, a, b, parity_);
    }
    for (std::size_t k = 0; k < in_.constraints.size(); ++k) {
        VH a = EndVertex(in_.constraints[k][0]), b = EndVertex(in_.constraints[k][1]);
        if (a == VH() || b == VH() || a == b) continue;
        if (!InsertConstraint(cdt_, a, b)) out_.droppedConstraints.push_back(static_cast<int>(k));
    }
}

void Triangulator::ClassifyFaces()
{
    allInside_ = !in_.hullGiven;
    if (allInside_) return;
    // Fast path: the boundary is exactly the convex hull of the vertices (every convex-hull edge is a
    // boundary edge and there is no other boundary edge).
    std::size_t hullEdges = 0;
    bool exact = true;
    auto fc = cdt_.incident_faces(cdt_.infinite_vertex()), done = fc;
    do {
        int i = fc->index(cdt_.infinite_vertex());
        auto it = parity_.find(EdgeKey(fc->vertex(Cdt::cw(i))->info(), fc->vertex(Cdt::ccw(i))->info()));
        if (it == parity_.end() || it->second == 0) exact = false;
        ++hullEdges;
    } while (++fc != done && exact);
    if (exact) {
        std::size_t odd = 0;
        for (const auto& p : parity_) odd += p.second != 0 ? 1 : 0;
        allInside_ = odd == hullEdges;
    }
    if (allInside_) return;

    // A walk over the faces from the outside, crossing a boundary edge flipping the side.
    for (auto f = cdt_.all_faces_begin(); f != cdt_.all_faces_end(); ++f) f->info() = -1;
    std::vector<FH> stack;
    fc = cdt_.incident_faces(cdt_.infinite_vertex());
    done = fc;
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
            if (!cdt_.is_infinite(v1) && !cdt_.is_infinite(v2)) {
                auto it = parity_.find(EdgeKey(v1->info(), v2->info()));
                if (it != parity_.end()) flip = it->second;
            }
            nb->info() = static_cast<signed char>(f->info() ^ flip);
            stack.push_back(nb);
        }
    }
}

TriangleList Triangulator::CollectTriangles()
{
    // A triangulation of V vertices has at most 2V - 5 triangles: the storage has room for them.
    std::size_t count = 0;
    // The vertices of a face a few faces ahead are fetched early: faces lie in memory in the order they were
    // made, their vertices are spread wider.
    auto ahead = cdt_.finite_faces_begin();
    for (int k = 0; k < 4 && ahead != cdt_.finite_faces_end(); ++k) ++ahead;
    for (auto f = cdt_.finite_faces_begin(); f != cdt_.finite_faces_end(); ++f) {
        if (ahead != cdt_.finite_faces_end()) {
            for (int i = 0; i < 3; ++i) __builtin_prefetch(&*ahead->vertex(i));
            ++ahead;
        }
        if (!allInside_ && f->info() != 1) continue;
        const int a = f->vertex(0)->info(), b = f->vertex(1)->info(), c = f->vertex(2)->info();
        // Where the smallest id is (the three differ), without branches: the ids are in no order.
        const unsigned bLess = b < a, cLess = c < a, cLessB = c < b;
        const unsigned m = (bLess & (cLessB ^ 1u)) | ((cLess & cLessB) << 1);
        const int cyc[5] = {a, b, c, a, b};
        storage_.Set(count++, {cyc[m], cyc[m + 1], cyc[m + 2]});
    }
    storage_.SetSize(count);
    return std::move(storage_);
}

}  // namespace

void RunConstrainedDelaunay(const CdtInput& in, CdtOutput& out)
{
    out = CdtOutput();
    TriangleList tris;
    {
        Triangulator t(in, out);
        t.InsertPoints();
        t.MergeNearDuplicates();
        if (!t.IsTwoDimensional()) return;  // fewer than 3 distinct points, or all on one line
        t.InsertConstraints();
        t.ClassifyFaces();
        tris = t.CollectTriangles();
    }  // the triangulation is gone before the triangles are ordered
    if (!in.ordered) {
        out.triangles = std::move(tris);
        return;
    }
    TriangleList ordered(tris.size());
    PutInOrder(tris.data(), tris.size(), CandidateCount(in), ordered.Bytes(),
               [&](std::size_t p, const std::array<int, 3>& t) { ordered.Set(p, t); });
    ordered.SetSize(tris.size());
    out.triangles = std::move(ordered);
}

}  // namespace Geometry::Internal
