#include "surface/VolumetricsGeometry.hpp"

#include <algorithm>
#include <cmath>

#include "Geometry/Triangulation.hpp"
#include "core/Tervalon.hpp"
#include "foundation/GEOM.hpp"

namespace VolumetricsGeometry {

namespace {

// A piece with less plan area than this (twice its area) is a rounding sliver where two lines meet; it
// is left out. Its volume is far below what the table shows.
constexpr double SliverDoubleArea = 1e-10;
// How far inside a polygon an edge of the region must reach to cut it: closer, it only touches.
constexpr double TouchDistance = 1e-9;
// The edge grid has about one cell per edge, at most this many on a side.
constexpr int MaxGridSide = 512;

bool Finite(const API_Coord3D& c) { return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z); }

// A triangle of a base: counter-clockwise, and its plane z = z0 + gx (x - x[0]) + gy (y - y[0]).
struct Facet {
    double x[3], y[3];
    double z0, gx, gy;
    double Height(double px, double py) const { return z0 + gx * (px - x[0]) + gy * (py - y[0]); }
    double XMin() const { return std::min({x[0], x[1], x[2]}); }
    double XMax() const { return std::max({x[0], x[1], x[2]}); }
    double YMin() const { return std::min({y[0], y[1], y[2]}); }
    double YMax() const { return std::max({y[0], y[1], y[2]}); }
    Convex Plan() const
    {
        Convex c;
        for (int k = 0; k < 3; ++k) c.Add(x[k], y[k], Height(x[k], y[k]));
        return c;
    }
};

// The triangle as a facet; false when it has no plan area or a coordinate that is not a number.
bool MakeFacet(const Geometry::Triangle3D& t, Facet& f)
{
    if (!Finite(t[0]) || !Finite(t[1]) || !Finite(t[2])) return false;
    API_Coord3D a = t[0], b = t[1], c = t[2];
    double d = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (!(std::fabs(d) > SliverDoubleArea)) return false;
    if (d < 0.0) std::swap(b, c), d = -d;
    f.x[0] = a.x, f.x[1] = b.x, f.x[2] = c.x;
    f.y[0] = a.y, f.y[1] = b.y, f.y[2] = c.y;
    const double bx = b.x - a.x, by = b.y - a.y, bz = b.z - a.z, cx = c.x - a.x, cy = c.y - a.y, cz = c.z - a.z;
    f.z0 = a.z;
    f.gx = (bz * cy - cz * by) / d;
    f.gy = (cz * bx - bz * cx) / d;
    return true;
}

// The triangles with plan area and finite coordinates, as facets in the order of the cells of a grid (row
// by row, about one triangle to a cell) that holds their centres: neighbours in the plane lie near each
// other in memory, which the searches of the overlay visit one after another.
std::vector<Facet> Facets(const std::vector<Geometry::Triangle3D>& triangles)
{
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool any = false;
    for (const Geometry::Triangle3D& t : triangles)
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(t[k].x) || !std::isfinite(t[k].y)) continue;
            if (!any) xMin = xMax = t[k].x, yMin = yMax = t[k].y, any = true;
            xMin = std::min(xMin, t[k].x), xMax = std::max(xMax, t[k].x), yMin = std::min(yMin, t[k].y), yMax = std::max(yMax, t[k].y);
        }
    const double w = std::max(xMax - xMin, 1e-9), h = std::max(yMax - yMin, 1e-9);
    const double cell = std::max(std::sqrt(w * h / static_cast<double>(std::max<std::size_t>(triangles.size(), 1))), 1e-9);
    const std::size_t nx = static_cast<std::size_t>(std::clamp(w / cell, 1.0, 4096.0)) + 1;
    const std::size_t ny = static_cast<std::size_t>(std::clamp(h / cell, 1.0, 4096.0)) + 1;
    // A counting sort of the triangles by their cells.
    std::vector<std::uint32_t> cellOf(triangles.size());
    std::vector<std::uint32_t> start(nx * ny + 1, 0);
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const Geometry::Triangle3D& t = triangles[i];
        const double cx = (t[0].x + t[1].x + t[2].x) / 3.0, cy = (t[0].y + t[1].y + t[2].y) / 3.0;
        const auto ci = static_cast<std::size_t>(std::clamp((cx - xMin) / cell, 0.0, static_cast<double>(nx - 1)));
        const auto cj = static_cast<std::size_t>(std::clamp((cy - yMin) / cell, 0.0, static_cast<double>(ny - 1)));
        cellOf[i] = static_cast<std::uint32_t>(cj * nx + ci);
        ++start[cellOf[i] + 1];
    }
    for (std::size_t k = 1; k < start.size(); ++k) start[k] += start[k - 1];
    std::vector<std::uint32_t> order(triangles.size());
    for (std::size_t i = 0; i < triangles.size(); ++i) order[start[cellOf[i]]++] = static_cast<std::uint32_t>(i);
    std::vector<Facet> facets;
    facets.reserve(triangles.size());
    Facet f;
    for (const std::uint32_t i : order)
        if (MakeFacet(triangles[i], f)) facets.push_back(f);
    return facets;
}

// The part of the convex polygon to the left of the directed line a -> b (on it included), heights carried
// along. `out` must not be `in`.
void ClipLeft(const Convex& in, double ax, double ay, double bx, double by, Convex& out)
{
    out.n = 0;
    const double dx = bx - ax, dy = by - ay;
    double side[Convex::MaxVertices];
    bool any = false;
    for (int i = 0; i < in.n; ++i) {
        side[i] = dx * (in.y[i] - ay) - dy * (in.x[i] - ax);
        any = any || side[i] >= 0.0;
    }
    if (!any) return;
    for (int i = 0; i < in.n; ++i) {
        const int j = i + 1 == in.n ? 0 : i + 1;
        if (side[i] >= 0.0) out.Add(in.x[i], in.y[i], in.z[i]);
        if ((side[i] > 0.0 && side[j] < 0.0) || (side[i] < 0.0 && side[j] > 0.0)) {
            const double t = side[i] / (side[i] - side[j]);
            out.Add(in.x[i] + t * (in.x[j] - in.x[i]), in.y[i] + t * (in.y[j] - in.y[i]), in.z[i] + t * (in.z[j] - in.z[i]));
        }
    }
}

// The plan of a convex polygon while it is cut: only positions.
struct Plan {
    int n = 0;
    double x[Convex::MaxVertices], y[Convex::MaxVertices];
};

// What cutting a plan by a side left of it: nothing, the plan as it was, or the part written out.
enum class Clipped { Nothing, Whole, Part };

// The part of the plan to the left of the triangle's side from vertex k to the next.
Clipped ClipPlanLeft(const Plan& in, const Facet& triangle, int k, Plan& out)
{
    const int l = k == 2 ? 0 : k + 1;
    const double ax = triangle.x[k], ay = triangle.y[k], dx = triangle.x[l] - ax, dy = triangle.y[l] - ay;
    double side[Convex::MaxVertices];
    int inside = 0;
    for (int i = 0; i < in.n; ++i) {
        side[i] = dx * (in.y[i] - ay) - dy * (in.x[i] - ax);
        inside += side[i] >= 0.0 ? 1 : 0;
    }
    if (inside == 0) return Clipped::Nothing;
    if (inside == in.n) return Clipped::Whole;
    out.n = 0;
    for (int i = 0; i < in.n && out.n < Convex::MaxVertices; ++i) {
        const int j = i + 1 == in.n ? 0 : i + 1;
        if (side[i] >= 0.0) out.x[out.n] = in.x[i], out.y[out.n++] = in.y[i];
        if (out.n < Convex::MaxVertices && ((side[i] > 0.0 && side[j] < 0.0) || (side[i] < 0.0 && side[j] > 0.0))) {
            const double t = side[i] / (side[i] - side[j]);
            out.x[out.n] = in.x[i] + t * (in.x[j] - in.x[i]), out.y[out.n++] = in.y[i] + t * (in.y[j] - in.y[i]);
        }
    }
    return out.n >= 3 ? Clipped::Part : Clipped::Nothing;
}

// The part of the convex polygon inside the counter-clockwise triangle, without heights; false when it has
// no area.
bool ClipToTriangle(const Convex& in, const Facet& triangle, Convex& out)
{
    Plan first, second;
    first.n = in.n;
    std::copy(in.x, in.x + in.n, first.x);
    std::copy(in.y, in.y + in.n, first.y);
    Plan* current = &first;
    Plan* spare = &second;
    for (int k = 0; k < 3; ++k) {
        switch (ClipPlanLeft(*current, triangle, k, *spare)) {
            case Clipped::Nothing: return false;
            case Clipped::Whole: break;
            case Clipped::Part: std::swap(current, spare); break;
        }
    }
    out.n = current->n;
    std::copy(current->x, current->x + current->n, out.x);
    std::copy(current->y, current->y + current->n, out.y);
    return out.DoubleArea() > SliverDoubleArea;
}

// The triangles of a convex polygon from its first vertex; slivers are left out.
void Fan(const Convex& c, std::vector<Geometry::Triangle3D>& out)
{
    for (int k = 1; k + 1 < c.n; ++k) {
        const double d = (c.x[k] - c.x[0]) * (c.y[k + 1] - c.y[0]) - (c.y[k] - c.y[0]) * (c.x[k + 1] - c.x[0]);
        if (!(d > SliverDoubleArea)) continue;
        out.emplace_back(API_Coord3D{c.x[0], c.y[0], c.z[0]}, API_Coord3D{c.x[k], c.y[k], c.z[k]},
                         API_Coord3D{c.x[k + 1], c.y[k + 1], c.z[k + 1]});
    }
}

int SideOfZero(double z) { return z >= ZeroHeight ? 1 : z <= -ZeroHeight ? -1 : 0; }

// Splits the convex polygon along the line where its heights are 0 (heights within ZeroHeight of 0 are
// on it): the part above and the part below; false when it lies on one side (then untouched).
bool SplitAtZero(const Convex& c, Convex& above, Convex& below)
{
    int side[Convex::MaxVertices];
    bool up = false, down = false;
    for (int i = 0; i < c.n; ++i) {
        side[i] = SideOfZero(c.z[i]);
        up = up || side[i] > 0;
        down = down || side[i] < 0;
    }
    if (!up || !down) return false;
    above.n = below.n = 0;
    for (int i = 0; i < c.n; ++i) {
        const int j = i + 1 == c.n ? 0 : i + 1;
        if (side[i] >= 0) above.Add(c.x[i], c.y[i], c.z[i]);
        if (side[i] <= 0) below.Add(c.x[i], c.y[i], c.z[i]);
        if (side[i] * side[j] < 0) {
            const double t = c.z[i] / (c.z[i] - c.z[j]);
            const double x = c.x[i] + t * (c.x[j] - c.x[i]), y = c.y[i] + t * (c.y[j] - c.y[i]);
            above.Add(x, y, 0.0);
            below.Add(x, y, 0.0);
        }
    }
    return true;
}

// A uniform grid over the boxes of facets: the facets whose box meets a query box, each once, in the
// order of the cells and of the list.
class FacetGrid {
public:
    explicit FacetGrid(const std::vector<Facet>& facets) : facets_(facets)
    {
        if (facets.empty()) return;
        boxes_.reserve(facets.size());
        for (const Facet& f : facets) boxes_.push_back({f.XMin(), f.YMin(), f.XMax(), f.YMax()});
        double xMin = boxes_[0].xMin, yMin = boxes_[0].yMin, xMax = boxes_[0].xMax, yMax = boxes_[0].yMax;
        for (const Geometry::Box2DData& b : boxes_)
            xMin = std::min(xMin, b.xMin), yMin = std::min(yMin, b.yMin), xMax = std::max(xMax, b.xMax), yMax = std::max(yMax, b.yMax);
        x0_ = xMin, y0_ = yMin;
        const double w = std::max(xMax - xMin, 1e-9), h = std::max(yMax - yMin, 1e-9);
        // About one facet to a cell.
        cell_ = std::max(std::sqrt(w * h / static_cast<double>(facets.size())), 1e-9);
        nx_ = std::clamp(static_cast<int>(w / cell_) + 1, 1, 4096);
        ny_ = std::clamp(static_cast<int>(h / cell_) + 1, 1, 4096);
        cell_ = std::max(w / (nx_ - 0.5), h / (ny_ - 0.5));
        start_.assign(static_cast<std::size_t>(nx_) * ny_ + 1, 0);
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                for (std::size_t k = 1; k < start_.size(); ++k) start_[k] += start_[k - 1];
                entries_.resize(static_cast<std::size_t>(start_.back()));
                fill_.assign(start_.begin(), start_.end() - 1);
            }
            for (std::size_t i = 0; i < boxes_.size(); ++i) {
                const Geometry::Box2DData& f = boxes_[i];
                const int i0 = Cell(f.xMin, x0_, nx_), i1 = Cell(f.xMax, x0_, nx_);
                const int j0 = Cell(f.yMin, y0_, ny_), j1 = Cell(f.yMax, y0_, ny_);
                for (int j = j0; j <= j1; ++j)
                    for (int c = i0; c <= i1; ++c) {
                        const std::size_t k = static_cast<std::size_t>(j) * nx_ + c;
                        if (pass == 0)
                            ++start_[k + 1];
                        else
                            entries_[static_cast<std::size_t>(fill_[k]++)] = static_cast<int>(i);
                    }
            }
        }
        seen_.assign(facets.size(), 0);
    }

    template <class F>
    void Visit(double xMin, double yMin, double xMax, double yMax, F f)
    {
        if (nx_ == 0) return;
        if (++stamp_ == 0) std::fill(seen_.begin(), seen_.end(), 0), stamp_ = 1;
        const int i0 = Cell(xMin, x0_, nx_), i1 = Cell(xMax, x0_, nx_);
        const int j0 = Cell(yMin, y0_, ny_), j1 = Cell(yMax, y0_, ny_);
        for (int j = j0; j <= j1; ++j)
            for (int c = i0; c <= i1; ++c) {
                const std::size_t k = static_cast<std::size_t>(j) * nx_ + c;
                for (int e = start_[k]; e < start_[k + 1]; ++e) {
                    const int i = entries_[static_cast<std::size_t>(e)];
                    if (seen_[static_cast<std::size_t>(i)] == stamp_) continue;
                    seen_[static_cast<std::size_t>(i)] = stamp_;
                    const Geometry::Box2DData& g = boxes_[static_cast<std::size_t>(i)];
                    if (g.xMax < xMin || g.xMin > xMax || g.yMax < yMin || g.yMin > yMax) continue;
                    f(facets_[static_cast<std::size_t>(i)]);
                }
            }
    }

private:
    int Cell(double v, double origin, int count) const
    {
        const double k = std::floor((v - origin) / cell_);
        return k < 0.0 ? 0 : k >= count ? count - 1 : static_cast<int>(k);
    }

    const std::vector<Facet>& facets_;
    std::vector<Geometry::Box2DData> boxes_;  // the facets' boxes, close together
    double x0_ = 0.0, y0_ = 0.0, cell_ = 1.0;
    int nx_ = 0, ny_ = 0;
    std::vector<int> start_, fill_, entries_;
    std::vector<std::uint32_t> seen_;
    std::uint32_t stamp_ = 0;
};

void Box(const Convex& c, double& xMin, double& yMin, double& xMax, double& yMax)
{
    xMin = xMax = c.x[0], yMin = yMax = c.y[0];
    for (int i = 1; i < c.n; ++i)
        xMin = std::min(xMin, c.x[i]), xMax = std::max(xMax, c.x[i]), yMin = std::min(yMin, c.y[i]), yMax = std::max(yMax, c.y[i]);
}

// The plan triangles of a polygon without holes (its contour closed by a repeat), as convex parts.
void TriangulateContour(const GS::Array<Geometry::Coord>& contour, std::vector<Convex>& parts)
{
    GS::Array<Geometry::Triangle2D> triangles;
    if (Geometry::CXPoly2Triangles(contour, triangles) != NoError) return;
    for (const Geometry::Triangle2D& t : triangles) {
        Convex c;
        for (int k = 0; k < 3; ++k) c.Add(t[k].x, t[k].y);
        if (c.DoubleArea() < 0.0) std::swap(c.x[1], c.x[2]), std::swap(c.y[1], c.y[2]);
        if (c.DoubleArea() > SliverDoubleArea) parts.push_back(c);
    }
}

// The plan triangles of a polygon with holes: its vertices triangulated inside the outer contour with the
// holes' edges kept as edges, less the triangles inside a hole.
void TriangulateWithHoles(const Geometry::CustomIrregularPolygon2D& piece, std::vector<Convex>& parts)
{
    std::vector<double> hx, hy, hz, px, py, pz;
    std::vector<Int16> flags;
    std::vector<Int32> ends;
    const GS::Array<Geometry::Coord> outer = piece.GetContourCoords(0, true);
    for (GS::UIndex i = 0; i < outer.GetSize(); ++i) {
        hx.push_back(outer[i].x), hy.push_back(outer[i].y), hz.push_back(0.0);
        flags.push_back(i + 1 == outer.GetSize() ? Int16(-1) : Int16(1));
    }
    for (GS::UIndex c = 1; c < piece.GetContourCount(); ++c) {
        const GS::Array<Geometry::Coord> hole = piece.GetContourCoords(c, true);
        for (const Geometry::Coord& p : hole) px.push_back(p.x), py.push_back(p.y), pz.push_back(0.0);
        ends.push_back(static_cast<Int32>(px.size()));
    }
    Geometry::DelaunayTriangulation dt(hx.data(), hy.data(), hz.data(), flags.data(), static_cast<Int32>(hx.size()), px.data(),
                                       py.data(), pz.data(), static_cast<Int32>(px.size()), ends.data(), static_cast<Int32>(ends.size()));
    GS::Array<Geometry::TDTri> triangles;
    if (dt.TDTriangulate(triangles) != NoError) return;
    for (const Geometry::TDTri& t : triangles) {
        Convex c;
        for (int k = 0; k < 3; ++k) {
            const Geometry::Coord3D v = dt.GetVertex(t[k]);
            c.Add(v.x, v.y);
        }
        const Geometry::Coord inside((c.x[0] + c.x[1] + c.x[2]) / 3.0, (c.y[0] + c.y[1] + c.y[2]) / 3.0);
        if (c.DoubleArea() > SliverDoubleArea && piece.GetPosition(inside, Geometry::BoundaryInside) != Geometry::PositionOutside)
            parts.push_back(c);
    }
}

}  // namespace

double Convex::DoubleArea() const
{
    double twice = 0.0;
    for (int i = 1; i + 1 < n; ++i) twice += (x[i] - x[0]) * (y[i + 1] - y[0]) - (y[i] - y[0]) * (x[i + 1] - x[0]);
    return twice;
}

// ---- Region -------------------------------------------------------------------------------------------

Region::Region(const Geometry::CustomIrregularPolygon2D& polygon, std::size_t expectedQueries)
    : polygon_([&] {
          Geometry::CustomIrregularPolygon2D p = polygon;
          p.Orient();
          return p;
      }()),
      cells_(polygon_, expectedQueries)
{
    if (polygon_.IsEmpty()) return;
    for (const auto& contour : polygon_.GetContours())
        for (std::size_t i = 0; i < contour.size(); ++i) {
            arcs_ = arcs_ || contour[i].arcAngle != 0.0;
            const Geometry::Coord& a = contour[i].c;
            const Geometry::Coord& b = contour[(i + 1) % contour.size()].c;
            edges_.push_back(Edge{a.x, a.y, b.x, b.y});
        }
    const Geometry::Box2DData box = polygon_.GetBoundBox();
    x0_ = box.xMin, y0_ = box.yMin, xMax_ = box.xMax;
    const double w = std::max(box.xMax - box.xMin, 1e-9), h = std::max(box.yMax - box.yMin, 1e-9);
    const int side = std::clamp(static_cast<int>(std::sqrt(static_cast<double>(edges_.size()))) + 1, 1, MaxGridSide);
    cell_ = std::max(w, h) / side;
    nx_ = std::clamp(static_cast<int>(w / cell_) + 1, 1, MaxGridSide + 1);
    ny_ = std::clamp(static_cast<int>(h / cell_) + 1, 1, MaxGridSide + 1);
    std::vector<std::vector<int>> lists(static_cast<std::size_t>(nx_) * ny_);
    for (std::size_t e = 0; e < edges_.size(); ++e) {
        const Edge& d = edges_[e];
        const int i0 = Cell(std::min(d.ax, d.bx), x0_, nx_), i1 = Cell(std::max(d.ax, d.bx), x0_, nx_);
        const int j0 = Cell(std::min(d.ay, d.by), y0_, ny_), j1 = Cell(std::max(d.ay, d.by), y0_, ny_);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) lists[static_cast<std::size_t>(j) * nx_ + i].push_back(static_cast<int>(e));
    }
    start_.push_back(0);
    for (const std::vector<int>& l : lists) {
        entries_.insert(entries_.end(), l.begin(), l.end());
        start_.push_back(static_cast<int>(entries_.size()));
    }
    seen_.assign(edges_.size(), 0);
}

int Region::Cell(double v, double origin, int count) const
{
    const double k = std::floor((v - origin) / cell_);
    return k < 0.0 ? 0 : k >= count ? count - 1 : static_cast<int>(k);
}

void Region::EdgesNear(double x0, double y0, double x1, double y1, std::vector<int>& found) const
{
    found.clear();
    if (++stamp_ == 0) std::fill(seen_.begin(), seen_.end(), 0), stamp_ = 1;
    const int i0 = Cell(x0, x0_, nx_), i1 = Cell(x1, x0_, nx_), j0 = Cell(y0, y0_, ny_), j1 = Cell(y1, y0_, ny_);
    for (int j = j0; j <= j1; ++j)
        for (int i = i0; i <= i1; ++i) {
            const std::size_t k = static_cast<std::size_t>(j) * nx_ + i;
            for (int n = start_[k]; n < start_[k + 1]; ++n) {
                const int e = entries_[static_cast<std::size_t>(n)];
                if (seen_[static_cast<std::size_t>(e)] == stamp_) continue;
                seen_[static_cast<std::size_t>(e)] = stamp_;
                const Edge& d = edges_[static_cast<std::size_t>(e)];
                if (std::max(d.ax, d.bx) < x0 || std::min(d.ax, d.bx) > x1 || std::max(d.ay, d.by) < y0 || std::min(d.ay, d.by) > y1)
                    continue;
                found.push_back(e);
            }
        }
}

bool Region::HoldsPoint(double x, double y, const Convex& c) { return Crosses(Edge{x, y, x, y}, c); }

int Region::Side(double x, double y) const
{
    if (polygon_.IsEmpty() || !std::isfinite(x) || !std::isfinite(y)) return -1;
    if (arcs_) {
        const Geometry::Coord p(x, y);
        if (polygon_.GetPosition(p, Geometry::BoundaryOutside) != Geometry::PositionOutside) return 1;
        return polygon_.GetPosition(p, Geometry::BoundaryInside) != Geometry::PositionOutside ? 0 : -1;
    }
    // The edges that the ray from the point towards +x may cross: an edge crossing the ray's line right of
    // the point (the point left of the edge taken upwards) flips the side. Each edge counts for its heights
    // above the point's and not above it, so a vertex on the ray counts once.
    std::vector<int> near;
    EdgesNear(x, y, std::max(x, xMax_), y, near);
    const CPPoint p{x, y};
    bool inside = false;
    for (const int e : near) {
        const Edge& d = edges_[static_cast<std::size_t>(e)];
        const CPPoint a{d.ax, d.ay}, b{d.bx, d.by};
        const int turn = Orientation(a, b, p);
        if (turn == 0 && std::min(a.x, b.x) <= x && x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= y && y <= std::max(a.y, b.y))
            return 0;
        if ((a.y > y) != (b.y > y) && (b.y > a.y ? turn : -turn) > 0) inside = !inside;
    }
    return inside ? 1 : -1;
}

bool Region::Meets(const Geometry::Triangle3D& t) const
{
    if (polygon_.IsEmpty()) return false;
    Convex c;
    for (int k = 0; k < 3; ++k) {
        if (!Finite(t[k])) return false;
        c.Add(t[k].x, t[k].y);
    }
    if (c.DoubleArea() < 0.0) std::swap(c.x[1], c.x[2]), std::swap(c.y[1], c.y[2]);
    double x0, y0, x1, y1;
    Box(c, x0, y0, x1, y1);
    switch (Lies(x0, y0, x1, y1)) {
        case Inside: return true;
        case Outside: return false;
        default: break;
    }
    if (c.DoubleArea() > SliverDoubleArea) {
        std::vector<Convex> parts;
        Cut(c, parts);
        return !parts.empty();
    }
    // Without plan area it has no part to cut: its centre tells, a point on an edge counting as outside.
    return Side((c.x[0] + c.x[1] + c.x[2]) / 3.0, (c.y[0] + c.y[1] + c.y[2]) / 3.0) > 0;
}

bool Region::Crosses(const Edge& e, const Convex& c)
{
    // The stretch of the edge that lies more than TouchDistance inside every side of the polygon.
    double t0 = 0.0, t1 = 1.0;
    for (int k = 0; k < c.n && t0 < t1; ++k) {
        const int l = k + 1 == c.n ? 0 : k + 1;
        const double dx = c.x[l] - c.x[k], dy = c.y[l] - c.y[k];
        const double reach = TouchDistance * std::hypot(dx, dy);
        const double fa = dx * (e.ay - c.y[k]) - dy * (e.ax - c.x[k]) - reach;
        const double fb = dx * (e.by - c.y[k]) - dy * (e.bx - c.x[k]) - reach;
        if (fa <= 0.0 && fb <= 0.0) return false;
        if (fa < 0.0) t0 = std::max(t0, fa / (fa - fb));
        if (fb < 0.0) t1 = std::min(t1, fa / (fa - fb));
    }
    return t1 - t0 > 1e-12;
}

Region::Lying Region::LiesInCells(double x0, double y0, double x1, double y1) const
{
    // The box's diagonal spans the box's cells.
    switch (cells_.Lies(Geometry::Sector(Geometry::Coord(x0, y0), Geometry::Coord(x1, y1)))) {
        case SurfaceGeometry::PolygonCells::Inside: return Inside;
        case SurfaceGeometry::PolygonCells::Outside: return Outside;
        default: return Across;
    }
}

Region::Lying Region::Lies(double x0, double y0, double x1, double y1) const
{
    if (polygon_.IsEmpty()) return Outside;
    if (x0 >= held_.xMin && x1 <= held_.xMax && y0 >= held_.yMin && y1 <= held_.yMax) return Inside;
    // Boxes are mostly asked for in the order of their places: a box as large again on every side that lies
    // inside answers the next ones too.
    const double gx = x1 - x0, gy = y1 - y0;
    if (LiesInCells(x0 - gx, y0 - gy, x1 + gx, y1 + gy) == Inside) {
        held_ = Geometry::Box2DData{x0 - gx, y0 - gy, x1 + gx, y1 + gy};
        return Inside;
    }
    return LiesInCells(x0, y0, x1, y1);
}

void Region::Cut(const Convex& convex, std::vector<Convex>& parts) const
{
    if (polygon_.IsEmpty() || convex.n < 3) return;
    double x0, y0, x1, y1;
    Box(convex, x0, y0, x1, y1);
    switch (Lies(x0, y0, x1, y1)) {
        case Inside: parts.push_back(convex); return;
        case Outside: return;
        default: break;
    }
    std::vector<int> near;
    EdgesNear(x0, y0, x1, y1, near);
    int crossing = -1, count = 0;
    for (const int e : near)
        if (Crosses(edges_[static_cast<std::size_t>(e)], convex)) {
            crossing = e;
            if (++count > 1) break;
        }
    if (count == 0) {
        // Wholly on one side: a point inside it tells which, exactly. (Its centre lies on an edge only when
        // it is a sliver along the boundary, thinner than a touch: that lies outside.)
        double cx = 0.0, cy = 0.0;
        for (int i = 0; i < convex.n; ++i) cx += convex.x[i], cy += convex.y[i];
        if (Side(cx / convex.n, cy / convex.n) > 0) parts.push_back(convex);
        return;
    }
    if (count == 1) {
        // One edge from side to side (neither end inside the polygon) leaves the region's side of it.
        const Edge& e = edges_[static_cast<std::size_t>(crossing)];
        if (!HoldsPoint(e.ax, e.ay, convex) && !HoldsPoint(e.bx, e.by, convex)) {
            Convex kept;
            ClipLeft(convex, e.ax, e.ay, e.bx, e.by, kept);
            if (kept.n >= 3 && kept.DoubleArea() > SliverDoubleArea) parts.push_back(kept);
            return;
        }
    }
    CutByHost(convex, parts);
}

void Region::CutByHost(const Convex& convex, std::vector<Convex>& parts) const
{
    GS::Array<Geometry::Coord> points;
    for (int i = 0; i < convex.n; ++i) points.Push(Geometry::Coord(convex.x[i], convex.y[i]));
    const Geometry::CustomIrregularPolygon2D polygon(points);
    if (polygon.IsEmpty()) return;
    const Geometry::CustomMultiIrregularPolygon2D pieces = polygon.Intersect(polygon_, Geometry::BoundaryInside);
    for (const Geometry::CustomIrregularPolygon2D& piece : pieces) {
        if (piece.GetContourCount() == 1)
            TriangulateContour(piece.GetContourCoords(0, true), parts);
        else
            TriangulateWithHoles(piece, parts);
    }
}

// ---- the difference surface ------------------------------------------------------------------------------

std::vector<Geometry::Triangle3D> Difference(const std::vector<Geometry::Triangle3D>& first,
                                             const std::vector<Geometry::Triangle3D>& second, const Region& region)
{
    std::vector<Geometry::Triangle3D> result;
    if (region.IsEmpty()) return result;
    const std::vector<Facet> lower = Facets(first), upper = Facets(second);
    if (lower.empty() || upper.empty()) return result;
    FacetGrid grid(upper);
    // Two triangulations of points of their own give about five triangles of the overlay for each triangle
    // of the two lists (fewer where they share points): room for that is kept at once, so that the list
    // is not copied while it grows (room left over is never touched).
    result.reserve(5 * (lower.size() + upper.size()));
    std::vector<Convex> pieces;
    Convex cell, above, below;
    for (const Facet& a : lower) {
        pieces.clear();
        region.Cut(a.Plan(), pieces);
        for (const Convex& piece : pieces) {
            double x0, y0, x1, y1;
            Box(piece, x0, y0, x1, y1);
            grid.Visit(x0, y0, x1, y1, [&](const Facet& b) {
                if (!ClipToTriangle(piece, b, cell)) return;
                for (int i = 0; i < cell.n; ++i) cell.z[i] = b.Height(cell.x[i], cell.y[i]) - a.Height(cell.x[i], cell.y[i]);
                if (SplitAtZero(cell, above, below)) {
                    Fan(above, result);
                    Fan(below, result);
                } else {
                    Fan(cell, result);
                }
            });
        }
    }
    return result;
}

// ---- cut and fill -----------------------------------------------------------------------------------------

namespace {

// Twice the signed plan area, written out as the table's rule has it.
double DoubleArea(const API_Coord3D& a, const API_Coord3D& b, const API_Coord3D& c)
{
    return a.x * b.y - b.x * a.y + b.x * c.y - c.x * b.y + c.x * a.y - a.x * c.y;
}

// The prism volume of a triangle: |D (zA + zB + zC)| / 6.
double Prism(const API_Coord3D& a, const API_Coord3D& b, const API_Coord3D& c)
{
    return std::fabs(DoubleArea(a, b, c) * (a.z + b.z + c.z)) / 6.0;
}

// The prism volume of a convex polygon, fanned from its first vertex.
double Prism(const std::vector<API_Coord3D>& polygon)
{
    double v = 0.0;
    for (std::size_t k = 1; k + 1 < polygon.size(); ++k) v += Prism(polygon[0], polygon[k], polygon[k + 1]);
    return v;
}

}  // namespace

void Add(CutFill& sums, const Geometry::Triangle3D& t)
{
    const API_Coord3D& a = t[0];
    const API_Coord3D& b = t[1];
    const API_Coord3D& c = t[2];
    sums.planArea += std::fabs(DoubleArea(a, b, c)) / 2.0;
    const GEOM::Vector3D ab(b.x - a.x, b.y - a.y, b.z - a.z), ac(c.x - a.x, c.y - a.y, c.z - a.z);
    const GEOM::Vector3D normal = ab.Vectorial(ac);
    sums.surfaceArea += std::sqrt(normal * normal) / 2.0;

    const int side[3] = {SideOfZero(a.z), SideOfZero(b.z), SideOfZero(c.z)};
    const bool up = side[0] > 0 || side[1] > 0 || side[2] > 0;
    const bool down = side[0] < 0 || side[1] < 0 || side[2] < 0;
    if (!up && !down) return;
    if (!down) {
        sums.fill += Prism(a, b, c);
        return;
    }
    if (!up) {
        sums.cut += Prism(a, b, c);
        return;
    }
    // Both sides: the parts above and below the line of 0, through the crossings of the sides AB, BC, CA.
    std::vector<API_Coord3D> above, below;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        if (side[i] >= 0) above.push_back(t[i]);
        if (side[i] <= 0) below.push_back(t[i]);
        if (side[i] * side[j] >= 0) continue;
        Geometry::Vector3<double> from(t[i]), to(t[j]), crossing;
        if (!Tervalon::LineCrossesZeroPlane(&from, &to, crossing)) continue;
        above.push_back(crossing);
        below.push_back(crossing);
    }
    sums.fill += Prism(above);
    sums.cut += Prism(below);
}

namespace {

template <class Triangles>
CutFill SumOf(const Triangles& triangles, const Region* region, const Region* boundary)
{
    CutFill sums;
    std::vector<Convex> parts;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const Geometry::Triangle3D t = triangles[i];
        if (region == nullptr || region->IsEmpty()) {
            Add(sums, t);
            continue;
        }
        const double x0 = std::min({t[0].x, t[1].x, t[2].x}), x1 = std::max({t[0].x, t[1].x, t[2].x});
        const double y0 = std::min({t[0].y, t[1].y, t[2].y}), y1 = std::max({t[0].y, t[1].y, t[2].y});
        const Region::Lying lying = region->Lies(x0, y0, x1, y1);
        if (lying == Region::Outside) continue;
        if (lying == Region::Inside) {
            Add(sums, t);
            continue;
        }
        if (boundary != nullptr && !boundary->IsEmpty() && !boundary->Meets(t)) continue;
        Facet facet;
        if (!MakeFacet(t, facet)) {
            // No plan area to cut: its surface area counts, whole, where it lies inside the outline (a
            // sliver along the outline, outside it, adds nothing).
            if (region->Meets(t)) Add(sums, t);
            continue;
        }
        parts.clear();
        const Convex plan = facet.Plan();
        region->Cut(plan, parts);
        if (parts.size() == 1 && parts[0].n == 3 && std::equal(parts[0].x, parts[0].x + 3, plan.x) &&
            std::equal(parts[0].y, parts[0].y + 3, plan.y)) {
            Add(sums, t);  // wholly inside: as stored
            continue;
        }
        for (const Convex& part : parts)
            for (int k = 1; k + 1 < part.n; ++k) {
                auto vertex = [&](int i) { return API_Coord3D{part.x[i], part.y[i], facet.Height(part.x[i], part.y[i])}; };
                Add(sums, Geometry::Triangle3D(vertex(0), vertex(k), vertex(k + 1)));
            }
    }
    return sums;
}

}  // namespace

CutFill Sum(const std::vector<Geometry::Triangle3D>& triangles, const Region* region, const Region* boundary)
{
    return SumOf(triangles, region, boundary);
}

CutFill Sum(const SurfaceGeometry::TriangleRows& triangles, const Region* region, const Region* boundary)
{
    return SumOf(triangles, region, boundary);
}

}  // namespace VolumetricsGeometry
