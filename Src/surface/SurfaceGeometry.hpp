// Plan geometry of the terrain surface: plan points with a level and their order, the convex hull of
// the triangulated points, the merge of points that coincide in plan, the test whether a triangle holds
// a plan point, and two indexes that keep the surface's searches near linear: points found again within
// the coincidence tolerance, and the triangles around a plan point.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "HostApi.hpp"
#include "Geometry/Polygons.hpp"
#include "Geometry/Vectors.hpp"
#include "foundation/TypVektor.hpp"

// A plan point with a level. Order: a precedes b when a.x < b.x - 0.00001, or when their x differ by
// less than 0.00001 and a.y < b.y - 0.00001.
struct CPPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    bool operator<(const CPPoint& b) const;
};

// (a - o) x (b - o) in plan.
double cross(const CPPoint& o, const CPPoint& a, const CPPoint& b);

// The sign of the turn o -> a -> b in plan, decided exactly (no rounding can flip it): 1 to the left
// (counter-clockwise), -1 to the right, 0 on one line.
int Orientation(const CPPoint& o, const CPPoint& a, const CPPoint& b);

// The convex hull by the monotone chain over the points sorted by exact x, then exact y (an order without
// a tolerance, so that it is transitive and the chain cannot wrap). A point leaves the chain only when it
// lies more than 0.00001 (a distance) inside the line of its neighbours: the turn is decided exactly, the
// distance then measured. A boundary point a hair inside that line stays a hull vertex (dropped, it would
// leave a sliver triangle between itself and the hull edge past it), and a row of points that bows inwards
// by more than the tolerance leaves the hull. Points closer than 0.00001 in plan count once (the first in
// the order). The hull is closed by repeating its first point; fewer than two distinct points give an
// empty hull.
std::vector<CPPoint> convex_hull(std::vector<CPPoint> points);

// The hull of the first n points of the list into `hull` (room for 2n points); the number of hull points.
int chainHull_2D(const GS::PagedArray<API_Coord3D, 8u>& points, int n, API_Coord3D* hull);

namespace SurfaceGeometry {

// splitmix64's finaliser: every bit of the key moves about half the bits of the result.
inline uint64_t MixBits(uint64_t k)
{
    k ^= k >> 30;
    k *= 0xbf58476d1ce4e5b9ull;
    k ^= k >> 27;
    k *= 0x94d049bb133111ebull;
    return k ^ (k >> 31);
}

// Keys numbered in the order they were first added, found again in constant time: an open-addressed
// table (linear probing) of the keys with their numbers, without an allocation per key. Keys are mostly
// looked for again in the order they were added: the key after the one found last is tried first.
// `Hash` gives a well-mixed 64-bit value, `Equal` says whether two keys are one.
template <class Key, class Hash, class Equal = std::equal_to<Key>>
class FlatIndex {
public:
    explicit FlatIndex(std::size_t expected = 0)
    {
        std::size_t slots = 16;
        while (slots < 2 * expected) slots *= 2;
        slots_.assign(slots, Entry{});
        keys_.reserve(expected);
    }
    // The number of the key, added when it is new (second: whether it was added).
    std::pair<int, bool> Insert(const Key& key)
    {
        if (Next(key)) return {next_ - 1, false};
        std::size_t s = Slot(key);
        if (slots_[s].number < 0) {
            if (2 * (keys_.size() + 1) > slots_.size()) {
                Grow();
                s = Slot(key);
            }
            slots_[s] = Entry{key, static_cast<int>(keys_.size())};
            keys_.push_back(key);
            next_ = static_cast<int>(keys_.size());
            return {next_ - 1, true};
        }
        next_ = slots_[s].number + 1;
        return {slots_[s].number, false};
    }
    // Adds the key; false when it was there already.
    bool Add(const Key& key) { return Insert(key).second; }
    // The key's number; -1 when it is not there.
    int Find(const Key& key) const
    {
        if (Next(key)) return next_ - 1;
        const int number = slots_[Slot(key)].number;
        if (number >= 0) next_ = number + 1;
        return number;
    }
    bool Contains(const Key& key) const { return Find(key) >= 0; }
    int Size() const { return static_cast<int>(keys_.size()); }

private:
    struct Entry {
        Key key{};
        int number = -1;  // -1: an empty slot
    };
    // Whether the key is the one after the key found last (which it then becomes).
    bool Next(const Key& key) const
    {
        if (next_ >= static_cast<int>(keys_.size()) || !Equal()(keys_[static_cast<std::size_t>(next_)], key)) return false;
        ++next_;
        return true;
    }
    std::size_t Slot(const Key& key) const
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t s = static_cast<std::size_t>(Hash()(key)) & mask;
        while (slots_[s].number >= 0 && !Equal()(slots_[s].key, key)) s = (s + 1) & mask;
        return s;
    }
    void Grow()
    {
        std::vector<Entry> old(slots_.size() * 2, Entry{});
        old.swap(slots_);
        for (const Entry& e : old)
            if (e.number >= 0) slots_[Slot(e.key)] = e;
    }

    std::vector<Entry> slots_;
    std::vector<Key> keys_;  // by number
    mutable int next_ = 0;
};

// The bits of plain values (guids, coordinates) mixed into one word.
struct BitsHash {
    template <class T>
    uint64_t operator()(const T& value) const
    {
        static_assert(sizeof(T) % 8 == 0, "whole words");
        uint64_t h = 0;
        for (std::size_t i = 0; i < sizeof(T); i += 8) {
            uint64_t word = 0;
            std::memcpy(&word, reinterpret_cast<const char*>(&value) + i, 8);
            h = MixBits(h ^ word);
        }
        return h;
    }
};

// Triangles stored as rows of values (x, y, z of three corners, then any further columns), read in
// place: triangle k is row k with the offset added to each corner.
struct TriangleRows {
    const double* values = nullptr;
    std::size_t count = 0, columns = 9;
    API_Coord3D offset{};
    std::size_t size() const { return count; }
    Geometry::Triangle3D operator[](std::size_t k) const
    {
        const double* v = values + k * columns;
        return Geometry::Triangle3D(API_Coord3D{v[0] + offset.x, v[1] + offset.y, v[2] + offset.z},
                                    API_Coord3D{v[3] + offset.x, v[4] + offset.y, v[5] + offset.z},
                                    API_Coord3D{v[6] + offset.x, v[7] + offset.y, v[8] + offset.z});
    }
};

constexpr double Coincidence = 0.00001;
// Points closer than this in x and in y are one point of the triangulation.
constexpr double MergeWindow = 0.0001;

// A point to triangulate: its position (absolute), the spot level it comes from (null for a vertex of a
// ridge line), the ridge line it is a vertex of (null for a spot level) and the number of the spot level's
// record in the read scope it was read in (-1: none).
struct MemberPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    API_Guid guid{};
    API_Guid line{};
    int record = -1;
};

// Sorts the points by x and merges neighbours closer than MergeWindow in x and in y (open bounds), the
// lower one staying (the earlier listed one within 0.00001 of height). Equal x keep their list order; a
// point is compared with the last point kept only, so two close points with a third between them in x stay
// apart. O(n log n). With `merged`, each point that merged away as (its number, the number of the point
// that stayed in its place), in the order of the numbers merged away. With `numbers`, the number of each
// point of the result.
std::vector<MemberPoint> SortAndMerge(const std::vector<MemberPoint>& points,
                                      std::vector<std::pair<std::size_t, std::size_t>>* merged = nullptr,
                                      std::vector<std::size_t>* numbers = nullptr);

// Whether the triangle holds the plan point: not for a triangle of (doubled) plan area below 1e-10; else
// when the point lies inside every edge line or less than 0.00001 beyond it, or when the host's position
// test puts it on or inside the triangle's polygon.
bool TriangleHolds(const Geometry::Triangle3D& triangle, double x, double y);

// Whether the triangle (of doubled plan area 1e-10 or more) contains the plan point exactly: inside it or
// on an edge, each side decided without rounding.
bool TriangleContains(const Geometry::Triangle3D& triangle, double x, double y);

// Plan points (with a level, or not) found again within the coincidence tolerance: every point of the
// index closer than 0.00001 on each axis (open bounds) to a query. Points keep their number (the order in
// which they were added).
class PointIndex {
public:
    explicit PointIndex(bool withLevel, std::size_t expected = 0);
    // Adds a point; its number.
    int Add(double x, double y, double z = 0.0);
    // The lowest-numbered point equal to the query; -1 when none.
    int Find(double x, double y, double z = 0.0) const;
    // Every point equal to the query, in number order.
    std::vector<int> FindAll(double x, double y, double z = 0.0) const;
    // Adds the point unless one with exactly its values (==) is there; the number of either.
    int AddDistinct(double x, double y, double z = 0.0);
    int Size() const { return static_cast<int>(points_.size()); }

private:
    // Plan cells far wider than the tolerance: a query looks into its own cell, and into a neighbour only
    // when it lies within the tolerance of the border between them. The cells' first points are found
    // through an open-addressed table.
    static uint64_t KeyOf(int64_t i, int64_t j);
    bool Equal(int i, double x, double y, double z) const;
    template <class F>
    void Visit(double x, double y, double z, F f) const;
    // The slot of the cell: its own, or the empty one where it would go.
    std::size_t Slot(uint64_t key) const;
    void Grow();

    bool withLevel_;
    std::vector<API_Coord3D> points_;
    std::vector<int> next_;  // the next point of the same cell (-1: none), newest first
    struct CellSlot {
        uint64_t key = 0;
        int head = -1;  // the cell's newest point; -1: an empty slot
    };
    std::vector<CellSlot> cellSlots_;
    std::size_t cells_ = 0;
};

// The distinct plan positions of the triangles' corners.
PointIndex PlanVertices(const TypVektor<Geometry::Triangle3D>& triangles);
PointIndex PlanVertices(const std::vector<Geometry::Triangle3D>& triangles);
// The plan positions of the corners of the listed triangles (all when `listed` is null), each input point
// once by its number in `corners` (three per triangle; corners of one number have one position): a search
// finds what it finds among the distinct positions, though two input points at one position both count.
PointIndex PlanVertices(const std::vector<Geometry::Triangle3D>& triangles, const std::vector<int>& corners,
                        const std::vector<std::size_t>* listed);

// Where a polygon's edges are: cells of a grid over its box that no edge comes near lie wholly inside or
// wholly outside it, so a point or a segment within such cells needs none of the host's tests (a polygon
// with arcs is left to the host throughout).
class PolygonCells {
public:
    enum Lying { Across = 0, Inside = 2, Outside = 3 };

    // About `expected` cells (at least 8 and at most 1024 to a side).
    PolygonCells(const Geometry::CustomIrregularPolygon2D& polygon, std::size_t expected);
    // Whether the point lies inside the polygon or on its boundary (the host's test with the boundary
    // inside).
    bool Holds(double x, double y) const;
    // Whether the point lies in a cell wholly inside the polygon (farther than twice the tolerance from
    // its boundary), in one wholly outside it, or near the boundary (Across: left to the host's test).
    Lying At(double x, double y) const;
    // Whether the segment lies wholly inside the polygon (boundary included), wholly outside it, or is
    // left to the host's cut (Across).
    Lying Lies(const Geometry::Sector& s) const;
    // Whether the plan box (x0 <= x1, y0 <= y1), grown by the tolerance, lies in cells wholly inside the
    // polygon, in cells wholly outside it, or in neither (Across). A cell wholly on one side lies farther
    // than twice the tolerance from every edge.
    Lying LiesBox(double x0, double y0, double x1, double y1) const;

private:
    enum { Unknown = 0, Edge = 1 };
    int Cell(double v, double origin) const;
    void MarkEdge(const Geometry::Coord& a, const Geometry::Coord& b);
    // Gives every cell away from the edges the side of the polygon it lies on, and counts them.
    void Fill();
    // The number of cells of columns i0..i1 and rows j0..j1 that the table counts.
    int Count(const std::vector<int>& sums, int i0, int j0, int i1, int j1) const;

    const Geometry::CustomIrregularPolygon2D& polygon_;
    double x0_ = 0, y0_ = 0, cell_ = 1;
    int nx_ = 0, ny_ = 0;
    std::vector<int> state_;
    // Inside and outside cells counted over the rectangle from the grid's corner to each cell corner
    // ((nx_ + 1) x (ny_ + 1)): whether a box of cells lies on one side takes four reads, however large.
    std::vector<int> inside_, outside_;
};

// Whether the plan triangle overlaps or touches the polygon (`cells` made of it), as the host's position
// test of the polygon and the triangle's polygon answers with the boundary inside. A triangle whose box
// lies in cells wholly outside the polygon is apart from it; one whose box lies in cells wholly inside it
// has its corners inside, away from every edge, and overlaps it (when its corners lie apart enough for
// the host to keep all three). Any other triangle is left to the host's test.
bool TriangleMeetsPolygon(const Geometry::CustomIrregularPolygon2D& polygon, const PolygonCells& cells, const Geometry::Triangle3D& t);

// The triangles of a list around plan points: the first triangle in list order that contains a point
// exactly (TriangleContains), else the first that holds it within the tolerance (TriangleHolds), found
// among the few whose box lies near it (the triangles of a grid cell, listed when more than a few points
// are searched).
class TriangleIndex {
public:
    explicit TriangleIndex(const TypVektor<Geometry::Triangle3D>& triangles);
    explicit TriangleIndex(std::vector<Geometry::Triangle3D> triangles);
    // Of triangles read in place: the rows must stay as they are while the index is used.
    explicit TriangleIndex(const TriangleRows& rows);
    // The number of the triangle that holds the point (as above); -1 when none.
    int Find(double x, double y) const;
    // The height at the point on the triangle that holds it (the vertical line through the point cut with
    // the triangle's plane); false when no triangle holds it or that triangle stands vertical.
    bool Height(double x, double y, double* z) const;
    // The number of triangles, and triangle i, in list order.
    std::size_t Size() const { return inPlace_ ? rows_.size() : triangles_.size(); }
    Geometry::Triangle3D At(std::size_t i) const { return inPlace_ ? rows_[i] : triangles_[i]; }

private:
    // The cells a triangle's box, grown by twice the tolerance, covers.
    struct Span {
        int i0, i1, j0, j1;
    };
    static constexpr int ScansBeforeListing = 16;
    void Build();
    bool SpanOf(std::size_t triangle, Span& span) const;
    void ListCells() const;

    std::vector<Geometry::Triangle3D> triangles_;
    TriangleRows rows_;  // when the triangles are read in place
    bool inPlace_ = false;
    double x0_ = 0.0, y0_ = 0.0, cell_ = 1.0;
    int nx_ = 0, ny_ = 0;
    mutable int searches_ = 0;
    mutable bool listed_ = false;
    mutable std::vector<int> start_;  // per cell, the first entry of its triangles in members_
    mutable std::vector<int> members_;
};

// The height on the triangle's plane at the plan point (the host's line-plane cut); false for a vertical
// triangle.
bool HeightOnTriangle(const Geometry::Triangle3D& triangle, double x, double y, double* z);

}  // namespace SurfaceGeometry
