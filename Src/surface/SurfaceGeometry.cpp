#include "surface/SurfaceGeometry.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_set>

#include "Geometry/Sectors.hpp"
#include "core/Tervalon.hpp"

namespace {

constexpr double Tolerance = SurfaceGeometry::Coincidence;

// Closer than the tolerance in plan: one point, as the host's triangulation merges them.
bool SamePlan(const CPPoint& a, const CPPoint& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy < Tolerance * Tolerance;
}

// Exact sums of doubles: an expansion holds nonoverlapping components in increasing magnitude, without
// zeros; its sign is the sign of its largest component.
class Expansion {
public:
    void Add(double b)
    {
        std::size_t kept = 0;
        double q = b;
        for (std::size_t i = 0; i < size_; ++i) {
            const double sum = q + parts_[i];
            const double bv = sum - q;
            const double err = (q - (sum - bv)) + (parts_[i] - bv);
            if (err != 0.0) parts_[kept++] = err;
            q = sum;
        }
        if (q != 0.0) parts_[kept++] = q;
        size_ = kept;
    }
    // Adds the product a * b (exactly two doubles, by the fused multiply-add).
    void AddProduct(double a, double b)
    {
        const double p = a * b;
        Add(std::fma(a, b, -p));
        Add(p);
    }
    int Sign() const { return size_ == 0 ? 0 : (parts_[size_ - 1] > 0.0 ? 1 : -1); }

private:
    // Each term added makes at most one more component: eight products of two parts each.
    double parts_[16] = {};
    std::size_t size_ = 0;
};

// a - b exactly, as hi + lo.
void TwoDiff(double a, double b, double& hi, double& lo)
{
    hi = a - b;
    const double bv = a - hi;
    const double av = hi + bv;
    lo = (a - av) + (bv - b);
}

}  // namespace

bool CPPoint::operator<(const CPPoint& b) const
{
    return x < b.x - Tolerance || (std::fabs(x - b.x) < Tolerance && y < b.y - Tolerance);
}

double cross(const CPPoint& o, const CPPoint& a, const CPPoint& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

int Orientation(const CPPoint& o, const CPPoint& a, const CPPoint& b)
{
    const double l = (a.x - o.x) * (b.y - o.y), r = (a.y - o.y) * (b.x - o.x);
    const double det = l - r;
    // Beyond the largest rounding error of the formula (about 3.3 units of the last place of |l| + |r|) the
    // sign is certain.
    const double bound = 4e-16 * (std::fabs(l) + std::fabs(r));
    if (det > bound) return 1;
    if (det < -bound) return -1;
    if (!std::isfinite(det)) return 0;
    double axh, axl, ayh, ayl, bxh, bxl, byh, byl;
    TwoDiff(a.x, o.x, axh, axl);
    TwoDiff(a.y, o.y, ayh, ayl);
    TwoDiff(b.x, o.x, bxh, bxl);
    TwoDiff(b.y, o.y, byh, byl);
    Expansion e;
    for (const double u : {axh, axl})
        for (const double v : {byh, byl}) e.AddProduct(u, v);
    for (const double u : {ayh, ayl})
        for (const double v : {bxh, bxl}) e.AddProduct(-u, v);
    return e.Sign();
}

namespace {

// Whether the chain's last point b leaves it for c: b lies left of a -> c (a right turn at b, decided
// exactly), farther than the tolerance from the segment a-c.
bool LiesInside(const CPPoint& a, const CPPoint& b, const CPPoint& c)
{
    if (Orientation(a, b, c) >= 0) return false;
    const double dx = c.x - a.x, dy = c.y - a.y;
    const double along = (b.x - a.x) * dx + (b.y - a.y) * dy, square = dx * dx + dy * dy;
    // Beside the segment, past one of its ends (points sorted by x in a column nearly upright): as far
    // from it as from that end, which is farther than the tolerance, as coincident points are merged.
    if (!(along > 0.0 && along < square)) return true;
    // |(b - a) x (c - a)| is the distance from the line times the length of a -> c.
    return -cross(a, b, c) > Tolerance * std::sqrt(square);
}

}  // namespace

std::vector<CPPoint> convex_hull(std::vector<CPPoint> points)
{
    // A point without a finite place has none on a hull (and no place in an order).
    points.erase(std::remove_if(points.begin(), points.end(), [](const CPPoint& p) { return !std::isfinite(p.x) || !std::isfinite(p.y); }),
                 points.end());
    std::sort(points.begin(), points.end(), [](const CPPoint& a, const CPPoint& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // A point met again (a spot level and a ridge-line vertex at one place) is one hull point: repeated, it
    // would make no turn with its neighbours.
    points.erase(std::unique(points.begin(), points.end(), SamePlan), points.end());
    const std::size_t n = points.size();
    std::vector<CPPoint> chain;
    chain.reserve(2 * n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        while (chain.size() >= 2 && LiesInside(chain[chain.size() - 2], chain.back(), points[i])) chain.pop_back();
        chain.push_back(points[i]);
    }
    const std::size_t lower = chain.size() + 1;
    for (std::size_t i = n >= 2 ? n - 1 : 0; i-- > 0;) {
        while (chain.size() >= lower && LiesInside(chain[chain.size() - 2], chain.back(), points[i])) chain.pop_back();
        chain.push_back(points[i]);
    }
    if (chain.size() < 2) return {};
    chain.pop_back();
    if (!SamePlan(chain.back(), chain.front())) chain.push_back(chain.front());
    return chain;
}

int chainHull_2D(const GS::PagedArray<API_Coord3D, 8u>& points, int n, API_Coord3D* hull)
{
    n = std::clamp(n, 0, static_cast<int>(points.GetSize()));
    std::vector<CPPoint> copies(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) copies[static_cast<std::size_t>(i)] = {points[static_cast<GS::UIndex>(i)].x, points[static_cast<GS::UIndex>(i)].y, points[static_cast<GS::UIndex>(i)].z};
    const std::vector<CPPoint> result = convex_hull(std::move(copies));
    for (std::size_t i = 0; i < result.size(); ++i) hull[i] = API_Coord3D{result[i].x, result[i].y, result[i].z};
    return static_cast<int>(result.size());
}

namespace SurfaceGeometry {

std::vector<MemberPoint> SortAndMerge(const std::vector<MemberPoint>& points, std::vector<std::pair<std::size_t, std::size_t>>* merged,
                                      std::vector<std::size_t>* numbers)
{
    std::vector<std::size_t> order(points.size());
    // Two points change places only when the later one lies strictly left of the earlier one.
    if (std::none_of(points.begin(), points.end(), [](const MemberPoint& p) { return std::isnan(p.x); })) {
        // x then list order is one total order: an unstable sort of the pairs gives the stable order.
        std::vector<std::pair<double, std::size_t>> keyed(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) keyed[i] = {points[i].x, i};
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return a.first < b.first || (!(b.first < a.first) && a.second < b.second);
        });
        for (std::size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].second;
    } else {
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(), [&points](std::size_t a, std::size_t b) { return points[a].x < points[b].x; });
    }
    std::vector<std::size_t> kept;
    kept.reserve(points.size());
    // The points merged away, each with the slot of `kept` it merged into.
    std::vector<std::pair<std::size_t, std::size_t>> gone;
    for (const std::size_t q : order) {
        if (!kept.empty()) {
            const std::size_t r = kept.back();
            if (std::fabs(points[q].x - points[r].x) < MergeWindow && std::fabs(points[q].y - points[r].y) < MergeWindow) {
                const std::size_t earlier = std::min(q, r), later = std::max(q, r);
                kept.back() = points[earlier].z > points[later].z + Coincidence ? later : earlier;
                if (merged != nullptr) gone.emplace_back(kept.back() == q ? r : q, kept.size() - 1);
                continue;
            }
        }
        kept.push_back(q);
    }
    if (merged != nullptr) {
        merged->clear();
        for (const auto& [number, slot] : gone) merged->emplace_back(number, kept[slot]);
        std::sort(merged->begin(), merged->end());
    }
    std::vector<MemberPoint> result;
    result.reserve(kept.size());
    for (const std::size_t i : kept) result.push_back(points[i]);
    if (numbers != nullptr) *numbers = std::move(kept);
    return result;
}

bool TriangleHolds(const Geometry::Triangle3D& t, double x, double y)
{
    const API_Coord3D& a = t[0];
    const API_Coord3D& b = t[1];
    const API_Coord3D& c = t[2];
    const double doubled = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    if (!(std::fabs(doubled) >= 1e-10)) return false;
    const double side = doubled > 0.0 ? 1.0 : -1.0;
    double nearest = 0.0;  // the smallest inward distance to an edge line
    const API_Coord3D* corners[3] = {&a, &b, &c};
    for (int k = 0; k < 3; ++k) {
        const API_Coord3D& p = *corners[k];
        const API_Coord3D& q = *corners[(k + 1) % 3];
        const double ex = q.x - p.x, ey = q.y - p.y;
        const double scaled = side * (ex * (y - p.y) - ey * (x - p.x));  // the distance times the edge's length
        if (scaled >= 0.0) continue;  // on the inner side: no nearer than 0
        // Far beyond the edge line (the length is at most |ex| + |ey|): neither tolerance takes it in.
        if (scaled < -3.0 * Coincidence * (std::fabs(ex) + std::fabs(ey))) return false;
        const double inward = scaled / std::sqrt(ex * ex + ey * ey);
        nearest = std::min(nearest, inward);
    }
    if (nearest >= -Coincidence) return true;
    // The host's test takes the boundary within its own tolerance: a point farther than that from an
    // edge line, outside it, lies farther than that from the whole triangle.
    if (!(nearest >= -2.0 * Coincidence)) return false;
    return Tervalon::IsPointInTriangle(x, y, t);
}

bool TriangleContains(const Geometry::Triangle3D& t, double x, double y)
{
    const double doubled = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x);
    if (!(std::fabs(doubled) >= 1e-10)) return false;
    const CPPoint a{t[0].x, t[0].y}, b{t[1].x, t[1].y}, c{t[2].x, t[2].y}, p{x, y};
    const int side = Orientation(a, b, c);
    return side != 0 && Orientation(a, b, p) * side >= 0 && Orientation(b, c, p) * side >= 0 && Orientation(c, a, p) * side >= 0;
}

bool HeightOnTriangle(const Geometry::Triangle3D& triangle, double x, double y, double* z)
{
    const Geometry::Sector3D vertical{Geometry::Coord3D(x, y, 0.0), Geometry::Coord3D(x, y, 1.0)};
    Geometry::Coord3D hit;
    if (!Geometry::XSectorPlane(vertical, triangle, &hit)) return false;
    *z = hit.z;
    return true;
}

// ---- PointIndex -------------------------------------------------------------------------------------------

namespace {

constexpr double CellSize = 0.001;

// The cell number of a coordinate; far or broken coordinates share the outermost cells (they are still
// compared exactly).
int64_t CellOf(double v)
{
    const double k = std::floor(v / CellSize);
    if (!(k > -1e15)) return -1000000000000000LL;
    if (!(k < 1e15)) return 1000000000000000LL;
    return static_cast<int64_t>(k);
}

}  // namespace

uint64_t PointIndex::KeyOf(int64_t i, int64_t j)
{
    return (static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull) ^ static_cast<uint64_t>(j);
}

PointIndex::PointIndex(bool withLevel, std::size_t expected) : withLevel_(withLevel)
{
    points_.reserve(expected);
    next_.reserve(expected);
    std::size_t slots = 16;
    while (slots < 2 * expected) slots *= 2;
    cellSlots_.assign(slots, CellSlot{});
}

std::size_t PointIndex::Slot(uint64_t key) const
{
    const std::size_t mask = cellSlots_.size() - 1;
    std::size_t s = static_cast<std::size_t>(MixBits(key)) & mask;
    while (cellSlots_[s].head >= 0 && cellSlots_[s].key != key) s = (s + 1) & mask;
    return s;
}

void PointIndex::Grow()
{
    std::vector<CellSlot> old(cellSlots_.size() * 2, CellSlot{});
    old.swap(cellSlots_);
    for (const CellSlot& c : old)
        if (c.head >= 0) cellSlots_[Slot(c.key)] = c;
}

bool PointIndex::Equal(int i, double x, double y, double z) const
{
    const API_Coord3D& p = points_[static_cast<std::size_t>(i)];
    return std::fabs(p.x - x) < Coincidence && std::fabs(p.y - y) < Coincidence &&
           (!withLevel_ || std::fabs(p.z - z) < Coincidence);
}

template <class F>
void PointIndex::Visit(double x, double y, double z, F f) const
{
    const int64_t i0 = CellOf(x - Coincidence), i1 = CellOf(x + Coincidence);
    const int64_t j0 = CellOf(y - Coincidence), j1 = CellOf(y + Coincidence);
    for (int64_t i = i0; i <= i1; ++i)
        for (int64_t j = j0; j <= j1; ++j) {
            const std::size_t s = Slot(KeyOf(i, j));
            for (int k = cellSlots_[s].head; k >= 0; k = next_[static_cast<std::size_t>(k)])
                if (Equal(k, x, y, z)) f(k);
        }
}

int PointIndex::Add(double x, double y, double z)
{
    const int number = static_cast<int>(points_.size());
    points_.push_back(API_Coord3D{x, y, z});
    const uint64_t key = KeyOf(CellOf(x), CellOf(y));
    std::size_t s = Slot(key);
    if (cellSlots_[s].head < 0) {
        if (2 * (cells_ + 1) > cellSlots_.size()) {
            Grow();
            s = Slot(key);
        }
        ++cells_;
        cellSlots_[s].key = key;
    }
    next_.push_back(cellSlots_[s].head);
    cellSlots_[s].head = number;
    return number;
}

int PointIndex::Find(double x, double y, double z) const
{
    int best = -1;
    Visit(x, y, z, [&best](int i) {
        if (best < 0 || i < best) best = i;
    });
    return best;
}

std::vector<int> PointIndex::FindAll(double x, double y, double z) const
{
    std::vector<int> all;
    Visit(x, y, z, [&all](int i) { all.push_back(i); });
    std::sort(all.begin(), all.end());
    return all;
}

int PointIndex::AddDistinct(double x, double y, double z)
{
    const std::size_t s = Slot(KeyOf(CellOf(x), CellOf(y)));
    for (int k = cellSlots_[s].head; k >= 0; k = next_[static_cast<std::size_t>(k)]) {
        const API_Coord3D& p = points_[static_cast<std::size_t>(k)];
        if (p.x == x && p.y == y && (!withLevel_ || p.z == z)) return k;
    }
    return Add(x, y, z);
}

namespace {

template <class List>
PointIndex PlanVerticesOf(const List& triangles, std::size_t n)
{
    // Corners shared by triangles are the same values: each is added once.
    PointIndex index(false, n / 2 + 3);
    for (std::size_t i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) index.AddDistinct(triangles[i][k].x, triangles[i][k].y);
    return index;
}

}  // namespace

PointIndex PlanVertices(const TypVektor<Geometry::Triangle3D>& triangles) { return PlanVerticesOf(triangles, triangles.GetSize()); }

PointIndex PlanVertices(const std::vector<Geometry::Triangle3D>& triangles) { return PlanVerticesOf(triangles, triangles.size()); }

PointIndex PlanVertices(const std::vector<Geometry::Triangle3D>& triangles, const std::vector<int>& corners,
                        const std::vector<std::size_t>* listed)
{
    const std::size_t n = listed != nullptr ? listed->size() : triangles.size();
    PointIndex index(false, n / 2 + 3);
    std::vector<char> added;
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t t = listed != nullptr ? (*listed)[k] : k;
        for (std::size_t c = 0; c < 3; ++c) {
            const std::size_t input = static_cast<std::size_t>(corners[3 * t + c]);
            if (input >= added.size()) added.resize(std::max(input + 1, 2 * added.size()), 0);
            if (added[input]) continue;
            added[input] = 1;
            index.Add(triangles[t][static_cast<int>(c)].x, triangles[t][static_cast<int>(c)].y);
        }
    }
    return index;
}

// ---- TriangleIndex ----------------------------------------------------------------------------------------

namespace {

constexpr double Reach = 2.0 * Coincidence;  // how far beyond its box a triangle may hold a point
constexpr int MaxCellsPerSide = 4096;

bool FiniteTriangle(const Geometry::Triangle3D& t)
{
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(t[k].x) || !std::isfinite(t[k].y)) return false;
    return true;
}

}  // namespace

TriangleIndex::TriangleIndex(const TypVektor<Geometry::Triangle3D>& triangles)
{
    triangles_.reserve(triangles.GetSize());
    for (GS::UIndex i = 0; i < triangles.GetSize(); ++i) triangles_.push_back(triangles[i]);
    Build();
}

TriangleIndex::TriangleIndex(std::vector<Geometry::Triangle3D> triangles) : triangles_(std::move(triangles)) { Build(); }

TriangleIndex::TriangleIndex(const TriangleRows& rows) : rows_(rows), inPlace_(true) { Build(); }

void TriangleIndex::Build()
{
    const int n = static_cast<int>(Size());
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool any = false;
    for (int i = 0; i < n; ++i) {
        const Geometry::Triangle3D t = At(static_cast<std::size_t>(i));
        if (!FiniteTriangle(t)) continue;
        for (int k = 0; k < 3; ++k) {
            if (!any) {
                xMin = xMax = t[k].x;
                yMin = yMax = t[k].y;
                any = true;
            }
            xMin = std::min(xMin, t[k].x), xMax = std::max(xMax, t[k].x);
            yMin = std::min(yMin, t[k].y), yMax = std::max(yMax, t[k].y);
        }
    }
    if (!any) return;
    x0_ = xMin - Reach;
    y0_ = yMin - Reach;
    const double w = xMax - xMin + 2 * Reach, h = yMax - yMin + 2 * Reach;
    // About one triangle per cell.
    cell_ = std::max(std::sqrt(w * h / std::max(n, 1)), 1e-6);
    nx_ = static_cast<int>(std::min(std::ceil(w / cell_), double(MaxCellsPerSide)));
    ny_ = static_cast<int>(std::min(std::ceil(h / cell_), double(MaxCellsPerSide)));
    nx_ = std::max(nx_, 1);
    ny_ = std::max(ny_, 1);
    cell_ = std::max(w / nx_, h / ny_);
}

bool TriangleIndex::SpanOf(std::size_t i, Span& sp) const
{
    const Geometry::Triangle3D t = At(i);
    if (!FiniteTriangle(t)) return false;
    const double lx = std::min({t[0].x, t[1].x, t[2].x}) - Reach, hx = std::max({t[0].x, t[1].x, t[2].x}) + Reach;
    const double ly = std::min({t[0].y, t[1].y, t[2].y}) - Reach, hy = std::max({t[0].y, t[1].y, t[2].y}) + Reach;
    sp.i0 = std::clamp(static_cast<int>((lx - x0_) / cell_), 0, nx_ - 1);
    sp.i1 = std::clamp(static_cast<int>((hx - x0_) / cell_), 0, nx_ - 1);
    sp.j0 = std::clamp(static_cast<int>((ly - y0_) / cell_), 0, ny_ - 1);
    sp.j1 = std::clamp(static_cast<int>((hy - y0_) / cell_), 0, ny_ - 1);
    return true;
}

void TriangleIndex::ListCells() const
{
    const std::size_t n = Size();
    std::vector<Span> spans(n, Span{0, -1, 0, -1});
    std::vector<int> count(static_cast<std::size_t>(nx_) * ny_ + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        Span& sp = spans[i];
        if (!SpanOf(i, sp)) continue;
        for (int j = sp.j0; j <= sp.j1; ++j)
            for (int c = sp.i0; c <= sp.i1; ++c) ++count[static_cast<std::size_t>(j) * nx_ + c + 1];
    }
    for (std::size_t k = 1; k < count.size(); ++k) count[k] += count[k - 1];
    start_ = count;
    members_.assign(static_cast<std::size_t>(count.back()), 0);
    // In triangle order: each cell lists its triangles in list order.
    for (std::size_t i = 0; i < n; ++i) {
        const Span& sp = spans[i];
        for (int j = sp.j0; j <= sp.j1; ++j)
            for (int c = sp.i0; c <= sp.i1; ++c)
                members_[static_cast<std::size_t>(count[static_cast<std::size_t>(j) * nx_ + c]++)] = static_cast<int>(i);
    }
    listed_ = true;
}

int TriangleIndex::Find(double x, double y) const
{
    if (nx_ == 0 || !std::isfinite(x) || !std::isfinite(y)) return -1;
    const double fx = (x - x0_) / cell_, fy = (y - y0_) / cell_;
    if (fx < 0 || fy < 0 || fx >= nx_ + 1e-9 || fy >= ny_ + 1e-9) return -1;
    const int i = std::min(static_cast<int>(fx), nx_ - 1), j = std::min(static_cast<int>(fy), ny_ - 1);
    // The first triangle that contains the point exactly; failing that, the first that holds it within the
    // tolerance (a sliver beside the point must not answer for the triangle it lies in).
    int near = -1;
    auto decides = [&](std::size_t t) {
        const Geometry::Triangle3D triangle = At(t);
        if (TriangleContains(triangle, x, y)) return true;
        if (near < 0 && TriangleHolds(triangle, x, y)) near = static_cast<int>(t);
        return false;
    };
    // The first few searches go through the list; later ones through the triangles each cell lists.
    if (!listed_ && ++searches_ <= ScansBeforeListing) {
        Span sp{};
        for (std::size_t t = 0; t < Size(); ++t)
            if (SpanOf(t, sp) && sp.i0 <= i && i <= sp.i1 && sp.j0 <= j && j <= sp.j1 && decides(t)) return static_cast<int>(t);
        return near;
    }
    if (!listed_) ListCells();
    const std::size_t cell = static_cast<std::size_t>(j) * nx_ + i;
    // The triangles of a cell are listed in list order: the first found is the list's first.
    for (int k = start_[cell]; k < start_[cell + 1]; ++k) {
        const int t = members_[static_cast<std::size_t>(k)];
        if (decides(static_cast<std::size_t>(t))) return t;
    }
    return near;
}

bool TriangleIndex::Height(double x, double y, double* z) const
{
    const int t = Find(x, y);
    return t >= 0 && HeightOnTriangle(At(static_cast<std::size_t>(t)), x, y, z);
}

// ---- PolygonCells -----------------------------------------------------------------------------------------

PolygonCells::PolygonCells(const Geometry::CustomIrregularPolygon2D& polygon, std::size_t expected) : polygon_(polygon)
{
    if (polygon.IsEmpty()) return;
    const Geometry::Box2DData box = polygon.GetBoundBox();
    const double grow = 4 * Coincidence;
    x0_ = box.xMin - grow, y0_ = box.yMin - grow;
    const double w = box.xMax - box.xMin + 2 * grow, h = box.yMax - box.yMin + 2 * grow;
    const int side = std::clamp(static_cast<int>(std::sqrt(double(expected))), 8, 1024);
    cell_ = std::max({w, h, 1e-6}) / side;
    nx_ = std::max(1, static_cast<int>(std::ceil(w / cell_)));
    ny_ = std::max(1, static_cast<int>(std::ceil(h / cell_)));
    state_.assign(static_cast<std::size_t>(nx_) * ny_, Unknown);
    for (const auto& contour : polygon.GetContours())
        for (std::size_t i = 0; i < contour.size(); ++i) {
            if (contour[i].arcAngle != 0.0) {
                nx_ = ny_ = 0;  // arcs: every test is the host's
                return;
            }
            MarkEdge(contour[i].c, contour[(i + 1) % contour.size()].c);
        }
    Fill();
}

int PolygonCells::Cell(double v, double origin) const { return static_cast<int>(std::floor((v - origin) / cell_)); }

// Marks every cell the edge passes within twice the tolerance of, row by row.
void PolygonCells::MarkEdge(const Geometry::Coord& a, const Geometry::Coord& b)
{
    const double reach = 2 * Coincidence;
    const int j0 = std::max(0, Cell(std::min(a.y, b.y) - reach, y0_));
    const int j1 = std::min(ny_ - 1, Cell(std::max(a.y, b.y) + reach, y0_));
    for (int j = j0; j <= j1; ++j) {
        const double ylo = y0_ + j * cell_ - reach, yhi = y0_ + (j + 1) * cell_ + reach;
        double t0 = 0.0, t1 = 1.0;
        const double dy = b.y - a.y;
        if (std::fabs(dy) > 1e-300) {
            double ta = (ylo - a.y) / dy, tb = (yhi - a.y) / dy;
            if (ta > tb) std::swap(ta, tb);
            t0 = std::max(t0, ta), t1 = std::min(t1, tb);
        }
        if (t0 > t1) continue;
        const double xa = a.x + (b.x - a.x) * t0, xb = a.x + (b.x - a.x) * t1;
        const int i0 = std::max(0, Cell(std::min(xa, xb) - reach, x0_));
        const int i1 = std::min(nx_ - 1, Cell(std::max(xa, xb) + reach, x0_));
        for (int i = i0; i <= i1; ++i) state_[static_cast<std::size_t>(j) * nx_ + i] = Edge;
    }
}

void PolygonCells::Fill()
{
    // Neighbouring cells away from the edges lie on one side: no edge passes between their centres. The
    // host places the centre of one cell of each such region; the region takes its side.
    std::vector<std::size_t> stack;
    for (std::size_t first = 0; first < state_.size(); ++first) {
        if (state_[first] != Unknown) continue;
        const int i = static_cast<int>(first % static_cast<std::size_t>(nx_)), j = static_cast<int>(first / static_cast<std::size_t>(nx_));
        const Geometry::Coord centre(x0_ + (i + 0.5) * cell_, y0_ + (j + 0.5) * cell_);
        const int side = polygon_.GetPosition(centre, Geometry::BoundaryInside) == Geometry::PositionOutside ? Outside : Inside;
        state_[first] = side;
        stack.push_back(first);
        while (!stack.empty()) {
            const std::size_t c = stack.back();
            stack.pop_back();
            const std::size_t ci = c % static_cast<std::size_t>(nx_);
            auto visit = [&](std::size_t n) {
                if (state_[n] != Unknown) return;
                state_[n] = side;
                stack.push_back(n);
            };
            if (ci > 0) visit(c - 1);
            if (ci + 1 < static_cast<std::size_t>(nx_)) visit(c + 1);
            if (c >= static_cast<std::size_t>(nx_)) visit(c - static_cast<std::size_t>(nx_));
            if (c + static_cast<std::size_t>(nx_) < state_.size()) visit(c + static_cast<std::size_t>(nx_));
        }
    }
    // The counts of inside and of outside cells below and left of each cell corner: the cells of a box are
    // counted from its four corners.
    const std::size_t row = static_cast<std::size_t>(nx_) + 1;
    inside_.assign(row * (static_cast<std::size_t>(ny_) + 1), 0);
    outside_.assign(inside_.size(), 0);
    for (std::size_t j = 0; j < static_cast<std::size_t>(ny_); ++j) {
        int in = 0, out = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(nx_); ++i) {
            const int st = state_[j * static_cast<std::size_t>(nx_) + i];
            in += st == Inside ? 1 : 0;
            out += st == Outside ? 1 : 0;
            inside_[(j + 1) * row + i + 1] = inside_[j * row + i + 1] + in;
            outside_[(j + 1) * row + i + 1] = outside_[j * row + i + 1] + out;
        }
    }
}

bool PolygonCells::Holds(double x, double y) const
{
    if (nx_ > 0 && std::isfinite(x) && std::isfinite(y)) {
        const int i = Cell(x, x0_), j = Cell(y, y0_);
        if (i < 0 || j < 0 || i >= nx_ || j >= ny_) return false;  // away from the polygon
        const int st = state_[static_cast<std::size_t>(j) * nx_ + i];
        if (st != Edge) return st == Inside;
    }
    return polygon_.GetPosition(Geometry::Coord(x, y), Geometry::BoundaryInside) != Geometry::PositionOutside;
}

PolygonCells::Lying PolygonCells::At(double x, double y) const
{
    if (nx_ == 0 || !std::isfinite(x) || !std::isfinite(y)) return Across;
    const int i = Cell(x, x0_), j = Cell(y, y0_);
    if (i < 0 || j < 0 || i >= nx_ || j >= ny_) return Outside;  // away from the polygon
    const int st = state_[static_cast<std::size_t>(j) * nx_ + i];
    return st == Inside ? Inside : st == Outside ? Outside : Across;
}

PolygonCells::Lying PolygonCells::Lies(const Geometry::Sector& s) const
{
    if (nx_ == 0) return Across;
    // (a segment as long as the tolerance on either axis is as long in the plane)
    const double dx = std::fabs(s.c2.x - s.c1.x), dy = std::fabs(s.c2.y - s.c1.y);
    if (!(std::isfinite(dx) && std::isfinite(dy) && (dx >= Coincidence || dy >= Coincidence)) && !(s.GetLength() >= Coincidence))
        return Across;
    return LiesBox(std::min(s.c1.x, s.c2.x), std::min(s.c1.y, s.c2.y), std::max(s.c1.x, s.c2.x), std::max(s.c1.y, s.c2.y));
}

PolygonCells::Lying PolygonCells::LiesBox(double lx, double ly, double hx, double hy) const
{
    if (nx_ == 0 || !(std::isfinite(lx) && std::isfinite(ly) && std::isfinite(hx) && std::isfinite(hy))) return Across;
    const int i0 = Cell(lx - Coincidence, x0_), i1 = Cell(hx + Coincidence, x0_);
    const int j0 = Cell(ly - Coincidence, y0_), j1 = Cell(hy + Coincidence, y0_);
    if (i1 < 0 || j1 < 0 || i0 >= nx_ || j0 >= ny_) return Outside;  // away from the polygon
    if (i0 < 0 || j0 < 0 || i1 >= nx_ || j1 >= ny_) return Across;
    const int cells = (i1 - i0 + 1) * (j1 - j0 + 1);
    if (Count(inside_, i0, j0, i1, j1) == cells) return Inside;
    return Count(outside_, i0, j0, i1, j1) == cells ? Outside : Across;
}

bool TriangleMeetsPolygon(const Geometry::CustomIrregularPolygon2D& polygon, const PolygonCells& cells, const Geometry::Triangle3D& t)
{
    const double x0 = std::min({t[0].x, t[1].x, t[2].x}), x1 = std::max({t[0].x, t[1].x, t[2].x});
    const double y0 = std::min({t[0].y, t[1].y, t[2].y}), y1 = std::max({t[0].y, t[1].y, t[2].y});
    // (the host keeps corners at least its tolerance apart; these lie twice as far)
    auto apart = [](const API_Coord3D& a, const API_Coord3D& b) { return std::hypot(a.x - b.x, a.y - b.y) >= 2 * Coincidence; };
    switch (cells.LiesBox(x0, y0, x1, y1)) {
        case PolygonCells::Outside: return false;
        case PolygonCells::Inside:
            if (apart(t[0], t[1]) && apart(t[1], t[2]) && apart(t[2], t[0])) return true;
            break;
        default: break;
    }
    const Geometry::CustomIrregularPolygon2D plan(Geometry::Coord(t[0].x, t[0].y), Geometry::Coord(t[1].x, t[1].y),
                                                  Geometry::Coord(t[2].x, t[2].y));
    return polygon.GetPosition(plan, Geometry::BoundaryInside) != Geometry::PositionOutside;
}

int PolygonCells::Count(const std::vector<int>& sums, int i0, int j0, int i1, int j1) const
{
    const std::size_t row = static_cast<std::size_t>(nx_) + 1;
    const std::size_t lo = static_cast<std::size_t>(j0) * row, hi = static_cast<std::size_t>(j1 + 1) * row;
    const std::size_t l = static_cast<std::size_t>(i0), h = static_cast<std::size_t>(i1) + 1;
    return sums[hi + h] - sums[hi + l] - sums[lo + h] + sums[lo + l];
}

}  // namespace SurfaceGeometry
