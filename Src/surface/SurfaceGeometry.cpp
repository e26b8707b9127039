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

bool SamePlan(const CPPoint& a, const CPPoint& b)
{
    return std::fabs(a.x - b.x) < Tolerance && std::fabs(a.y - b.y) < Tolerance;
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

std::vector<CPPoint> convex_hull(std::vector<CPPoint> points)
{
    // The order compares within a tolerance, which no sort may rely on for its own bounds: the merge
    // sort stays within the list whatever the comparisons answer.
    std::stable_sort(points.begin(), points.end());
    // A point met again (a spot level and a ridge-line vertex at one place) is one hull point: repeated, it
    // would make no turn with its neighbours and keep points inside the hull on the chain.
    points.erase(std::unique(points.begin(), points.end(), SamePlan), points.end());
    const std::size_t n = points.size();
    std::vector<CPPoint> chain;
    chain.reserve(2 * n + 1);
    for (std::size_t i = 0; i < n; ++i) {
        while (chain.size() >= 2 && cross(chain[chain.size() - 2], chain.back(), points[i]) < -Tolerance) chain.pop_back();
        chain.push_back(points[i]);
    }
    const std::size_t lower = chain.size() + 1;
    for (std::size_t i = n >= 2 ? n - 1 : 0; i-- > 0;) {
        while (chain.size() >= lower && cross(chain[chain.size() - 2], chain.back(), points[i]) < -Tolerance)
            chain.pop_back();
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

std::vector<MemberPoint> SortAndMerge(const std::vector<MemberPoint>& points)
{
    std::vector<std::size_t> order(points.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Two points change places only when the later one lies strictly left of the earlier one.
    std::stable_sort(order.begin(), order.end(), [&points](std::size_t a, std::size_t b) { return points[a].x < points[b].x; });
    std::vector<std::size_t> kept;
    kept.reserve(points.size());
    for (const std::size_t q : order) {
        if (!kept.empty()) {
            const std::size_t r = kept.back();
            if (std::fabs(points[q].x - points[r].x) < MergeWindow && std::fabs(points[q].y - points[r].y) < MergeWindow) {
                const std::size_t earlier = std::min(q, r), later = std::max(q, r);
                kept.back() = points[earlier].z > points[later].z + Coincidence ? later : earlier;
                continue;
            }
        }
        kept.push_back(q);
    }
    std::vector<MemberPoint> result;
    result.reserve(kept.size());
    for (const std::size_t i : kept) result.push_back(points[i]);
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
        const double inward = scaled / std::sqrt(ex * ex + ey * ey);
        nearest = std::min(nearest, inward);
    }
    if (nearest >= -Coincidence) return true;
    // The host's test takes the boundary within its own tolerance: a point farther than that from an
    // edge line, outside it, lies farther than that from the whole triangle.
    if (!(nearest >= -2.0 * Coincidence)) return false;
    return Tervalon::IsPointInTriangle(x, y, t);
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

namespace {

uint64_t Mix(uint64_t k)
{
    // splitmix64's finaliser
    k ^= k >> 30;
    k *= 0xbf58476d1ce4e5b9ull;
    k ^= k >> 27;
    k *= 0x94d049bb133111ebull;
    return k ^ (k >> 31);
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
    keys_.assign(slots, 0);
    heads_.assign(slots, -1);
}

std::size_t PointIndex::Slot(uint64_t key) const
{
    const std::size_t mask = keys_.size() - 1;
    std::size_t s = static_cast<std::size_t>(Mix(key)) & mask;
    while (heads_[s] >= 0 && keys_[s] != key) s = (s + 1) & mask;
    return s;
}

void PointIndex::Grow()
{
    std::vector<uint64_t> keys(keys_.size() * 2, 0);
    std::vector<int> heads(heads_.size() * 2, -1);
    keys.swap(keys_);
    heads.swap(heads_);
    for (std::size_t s = 0; s < keys.size(); ++s) {
        if (heads[s] < 0) continue;
        const std::size_t t = Slot(keys[s]);
        keys_[t] = keys[s];
        heads_[t] = heads[s];
    }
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
            for (int k = heads_[s]; k >= 0; k = next_[static_cast<std::size_t>(k)])
                if (Equal(k, x, y, z)) f(k);
        }
}

int PointIndex::Add(double x, double y, double z)
{
    const int number = static_cast<int>(points_.size());
    points_.push_back(API_Coord3D{x, y, z});
    const uint64_t key = KeyOf(CellOf(x), CellOf(y));
    std::size_t s = Slot(key);
    if (heads_[s] < 0) {
        if (2 * (cells_ + 1) > keys_.size()) {
            Grow();
            s = Slot(key);
        }
        ++cells_;
        keys_[s] = key;
    }
    next_.push_back(heads_[s]);
    heads_[s] = number;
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

PointIndex PlanVertices(const TypVektor<Geometry::Triangle3D>& triangles)
{
    // Corners shared by triangles are the same values: each is added once.
    struct Hash {
        std::size_t operator()(const std::pair<double, double>& p) const
        {
            return std::hash<double>()(p.first) * 0x9E3779B97F4A7C15ull ^ std::hash<double>()(p.second);
        }
    };
    std::unordered_set<std::pair<double, double>, Hash> seen;
    seen.reserve(triangles.GetSize());
    PointIndex index(false, triangles.GetSize());
    for (GS::UIndex i = 0; i < triangles.GetSize(); ++i)
        for (int k = 0; k < 3; ++k)
            if (seen.emplace(triangles[i][k].x, triangles[i][k].y).second) index.Add(triangles[i][k].x, triangles[i][k].y);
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

TriangleIndex::TriangleIndex(const TypVektor<Geometry::Triangle3D>& triangles) : triangles_(triangles)
{
    const int n = static_cast<int>(triangles.GetSize());
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    bool any = false;
    for (int i = 0; i < n; ++i) {
        const Geometry::Triangle3D& t = triangles[static_cast<GS::UIndex>(i)];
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

    // Calls f(cell, triangle) for every cell each triangle's grown box covers, in triangle order.
    auto eachCell = [&](auto f) {
        for (int i = 0; i < n; ++i) {
            const Geometry::Triangle3D& t = triangles[static_cast<GS::UIndex>(i)];
            if (!FiniteTriangle(t)) continue;
            const double lx = std::min({t[0].x, t[1].x, t[2].x}) - Reach, hx = std::max({t[0].x, t[1].x, t[2].x}) + Reach;
            const double ly = std::min({t[0].y, t[1].y, t[2].y}) - Reach, hy = std::max({t[0].y, t[1].y, t[2].y}) + Reach;
            const int i0 = std::clamp(static_cast<int>((lx - x0_) / cell_), 0, nx_ - 1);
            const int i1 = std::clamp(static_cast<int>((hx - x0_) / cell_), 0, nx_ - 1);
            const int j0 = std::clamp(static_cast<int>((ly - y0_) / cell_), 0, ny_ - 1);
            const int j1 = std::clamp(static_cast<int>((hy - y0_) / cell_), 0, ny_ - 1);
            for (int j = j0; j <= j1; ++j)
                for (int c = i0; c <= i1; ++c) f(static_cast<std::size_t>(j) * nx_ + c, i);
        }
    };
    std::vector<int> count(static_cast<std::size_t>(nx_) * ny_ + 1, 0);
    eachCell([&](std::size_t cell, int) { ++count[cell + 1]; });
    for (std::size_t k = 1; k < count.size(); ++k) count[k] += count[k - 1];
    start_ = count;
    members_.assign(static_cast<std::size_t>(count.back()), 0);
    eachCell([&](std::size_t cell, int t) { members_[static_cast<std::size_t>(count[cell]++)] = t; });
}

int TriangleIndex::Find(double x, double y) const
{
    if (nx_ == 0 || !std::isfinite(x) || !std::isfinite(y)) return -1;
    const double fx = (x - x0_) / cell_, fy = (y - y0_) / cell_;
    if (fx < 0 || fy < 0 || fx >= nx_ + 1e-9 || fy >= ny_ + 1e-9) return -1;
    const int i = std::min(static_cast<int>(fx), nx_ - 1), j = std::min(static_cast<int>(fy), ny_ - 1);
    const std::size_t cell = static_cast<std::size_t>(j) * nx_ + i;
    // The triangles of a cell are listed in list order: the first that holds the point is the list's first.
    for (int k = start_[cell]; k < start_[cell + 1]; ++k) {
        const int t = members_[static_cast<std::size_t>(k)];
        if (TriangleHolds(triangles_[static_cast<GS::UIndex>(t)], x, y)) return t;
    }
    return -1;
}

bool TriangleIndex::Height(double x, double y, double* z) const
{
    const int t = Find(x, y);
    return t >= 0 && HeightOnTriangle(triangles_[static_cast<GS::UIndex>(t)], x, y, z);
}

}  // namespace SurfaceGeometry
