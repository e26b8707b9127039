// Boolean operations of plan polygons on Clipper (integer coordinates of 1e-8 m), with the pieces of the
// result in the library's fixed order.
#include <polyclipping/clipper.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <new>

#include "Geometry/Polygons.hpp"
#include "geometry/PolygonInternal.hpp"

namespace Geometry {

using Vertex = CustomIrregularPolygon2D::Vertex;
using Contour = std::vector<Vertex>;

namespace {

constexpr double Scale = 1e8;
constexpr double MaxAbs = 4e10;

// Converts to Clipper's integers and back; input vertices come back exactly as they went in.
class Converter {
public:
    ClipperLib::IntPoint ToInt(const Coord& c)
    {
        if (!(std::fabs(c.x) <= MaxAbs && std::fabs(c.y) <= MaxAbs)) {
            ok_ = false;
            return {};
        }
        ClipperLib::IntPoint p(std::llround(c.x * Scale), std::llround(c.y * Scale));
        originals_.emplace(std::make_pair(p.X, p.Y), c);
        return p;
    }
    Coord ToCoord(const ClipperLib::IntPoint& p) const
    {
        auto it = originals_.find(std::make_pair(p.X, p.Y));
        if (it != originals_.end()) return it->second;
        return {static_cast<double>(p.X) / Scale, static_cast<double>(p.Y) / Scale};
    }
    bool Ok() const { return ok_; }

private:
    std::map<std::pair<ClipperLib::cInt, ClipperLib::cInt>, Coord> originals_;
    bool ok_ = true;
};

ClipperLib::Paths ToPaths(const CustomIrregularPolygon2D& poly, Converter& conv)
{
    ClipperLib::Paths paths;
    for (const Contour& c : poly.GetContours()) {
        ClipperLib::Path path;
        for (const Coord& p : Internal::ApproximateContour(c)) path.push_back(conv.ToInt(p));
        paths.push_back(std::move(path));
    }
    return paths;
}

// Drops the vertices where a path runs straight on (exactly, in integer coordinates) and repeated vertices.
ClipperLib::Path DropStraightVertices(const ClipperLib::Path& in)
{
    ClipperLib::Path path;
    path.reserve(in.size());
    for (const auto& p : in) {
        if (path.empty() || path.back().X != p.X || path.back().Y != p.Y) path.push_back(p);
    }
    while (path.size() > 1 && path.back().X == path.front().X && path.back().Y == path.front().Y) path.pop_back();
    auto straight = [](const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b, const ClipperLib::IntPoint& c) {
        const __int128 ux = b.X - a.X, uy = b.Y - a.Y, vx = c.X - b.X, vy = c.Y - b.Y;
        return ux * vy - uy * vx == 0 && ux * vx + uy * vy > 0;
    };
    bool changed = true;
    while (changed && path.size() > 3) {
        changed = false;
        for (size_t i = 0; i < path.size() && path.size() > 3; ++i) {
            const size_t n = path.size();
            if (straight(path[(i + n - 1) % n], path[i], path[(i + 1) % n])) {
                path.erase(path.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
                --i;
            }
        }
    }
    return path;
}

Contour ToContour(const ClipperLib::Path& clipperPath, const Converter& conv)
{
    const ClipperLib::Path path = DropStraightVertices(clipperPath);
    Contour c;
    c.reserve(path.size());
    for (const auto& p : path) {
        Coord q = conv.ToCoord(p);
        if (!c.empty() && c.back().c == q) continue;
        c.push_back(Vertex{q, 0.0});
    }
    while (c.size() > 1 && c.back().c == c.front().c) c.pop_back();
    return c;
}

// Whether a contour of the result passes some point twice: a vertex repeated, or a vertex lying on another
// edge of the same contour (exactly, in integer coordinates).
bool IsPinched(const ClipperLib::Path& path)
{
    const size_t n = path.size();
    if (n < 4) return false;
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return path[a].X < path[b].X || (path[a].X == path[b].X && path[a].Y < path[b].Y);
    });
    for (size_t k = 1; k < n; ++k) {
        if (path[order[k]].X == path[order[k - 1]].X && path[order[k]].Y == path[order[k - 1]].Y) return true;
    }
    for (size_t i = 0; i < n; ++i) {
        const ClipperLib::IntPoint& a = path[i];
        const ClipperLib::IntPoint& b = path[(i + 1) % n];
        const ClipperLib::cInt x0 = std::min(a.X, b.X), x1 = std::max(a.X, b.X);
        const ClipperLib::cInt y0 = std::min(a.Y, b.Y), y1 = std::max(a.Y, b.Y);
        auto first = std::lower_bound(order.begin(), order.end(), x0, [&](size_t v, ClipperLib::cInt x) { return path[v].X < x; });
        for (auto it = first; it != order.end() && path[*it].X <= x1; ++it) {
            const ClipperLib::IntPoint& p = path[*it];
            if (*it == i || *it == (i + 1) % n || p.Y < y0 || p.Y > y1) continue;
            const __int128 cross = static_cast<__int128>(b.X - a.X) * (p.Y - a.Y) - static_cast<__int128>(b.Y - a.Y) * (p.X - a.X);
            if (cross == 0) return true;
        }
    }
    return false;
}

bool HasPinchedContour(const ClipperLib::PolyTree& tree)
{
    for (const ClipperLib::PolyNode* node = tree.GetFirst(); node != nullptr; node = node->GetNext()) {
        if (IsPinched(node->Contour)) return true;
    }
    return false;
}

struct Piece {
    CustomIrregularPolygon2D poly;
    double area = 0.0;
    Coord lowestLeft;
};

void CollectPieces(const ClipperLib::PolyNode* node, const Converter& conv, std::vector<Piece>& pieces)
{
    for (const ClipperLib::PolyNode* outer : node->Childs) {
        if (outer->IsHole()) continue;
        std::vector<Contour> contours;
        Contour oc = ToContour(outer->Contour, conv);
        if (Internal::CleanContour(oc)) {
            if (Internal::ContourSignedArea(oc) < 0.0) Internal::ReverseContour(oc);
            Internal::StartAtLowestLeft(oc);
            contours.push_back(std::move(oc));
            std::vector<Contour> holes;
            for (const ClipperLib::PolyNode* hole : outer->Childs) {
                Contour hc = ToContour(hole->Contour, conv);
                if (!Internal::CleanContour(hc)) continue;  // a hole narrower than the tolerance
                if (Internal::ContourSignedArea(hc) > 0.0) Internal::ReverseContour(hc);
                Internal::StartAtLowestLeft(hc);
                holes.push_back(std::move(hc));
            }
            std::sort(holes.begin(), holes.end(), [](const Contour& a, const Contour& b) {
                return a[0].c.x < b[0].c.x || (a[0].c.x == b[0].c.x && a[0].c.y < b[0].c.y);
            });
            for (auto& h : holes) contours.push_back(std::move(h));
            Piece piece;
            if (piece.poly.SetContours(contours) == NoError && !piece.poly.IsEmpty()) {
                piece.area = piece.poly.CalcArea();
                piece.lowestLeft = piece.poly.GetVertex(0, 0).c;
                double perimeter = piece.poly.CalcPerimeter();
                // Slivers (average width below 0.000001 m) are rounding residue, not pieces.
                if (piece.area > 0.0 && 2.0 * piece.area > 0.000001 * perimeter) pieces.push_back(std::move(piece));
            }
        }
        // Islands inside the holes are pieces of their own.
        for (const ClipperLib::PolyNode* hole : outer->Childs) CollectPieces(hole, conv, pieces);
    }
}

CustomMultiIrregularPolygon2D Run(ClipperLib::ClipType type, const std::vector<const CustomIrregularPolygon2D*>& subjects,
                                  const CustomIrregularPolygon2D* clip, ClipperLib::PolyFillType subjectFill)
{
    CustomMultiIrregularPolygon2D result;
    try {
        Converter conv;
        ClipperLib::Clipper clipper;
        for (const auto* s : subjects) {
            ClipperLib::Paths paths = ToPaths(*s, conv);
            if (!paths.empty()) clipper.AddPaths(paths, ClipperLib::ptSubject, true);
        }
        if (clip != nullptr) {
            ClipperLib::Paths paths = ToPaths(*clip, conv);
            if (!paths.empty()) clipper.AddPaths(paths, ClipperLib::ptClip, true);
        }
        if (!conv.Ok()) return result;
        ClipperLib::PolyTree tree;
        if (!clipper.Execute(type, tree, subjectFill, ClipperLib::pftEvenOdd)) return result;
        if (HasPinchedContour(tree)) {
            // Pieces that meet at a single point must come out as separate simple contours, not as one contour
            // passing the point twice: the slower strictly simple mode does that.
            clipper.StrictlySimple(true);
            tree.Clear();
            if (!clipper.Execute(type, tree, subjectFill, ClipperLib::pftEvenOdd)) return result;
        }
        std::vector<Piece> pieces;
        CollectPieces(&tree, conv, pieces);
        std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) {
            double tol = 1e-12 * std::max(a.area, b.area);
            if (std::fabs(a.area - b.area) > tol) return a.area > b.area;
            if (a.lowestLeft.x != b.lowestLeft.x) return a.lowestLeft.x < b.lowestLeft.x;
            return a.lowestLeft.y < b.lowestLeft.y;
        });
        for (auto& p : pieces) result.Push(std::move(p.poly));
    } catch (const ClipperLib::clipperException&) {
        result.Clear();
    } catch (const std::bad_alloc&) {
        result.Clear();
    }
    return result;
}

}  // namespace

CustomMultiIrregularPolygon2D CustomIrregularPolygon2D::Intersect(const CustomIrregularPolygon2D& other, Int32) const
{
    if (IsEmpty() || other.IsEmpty()) return {};
    return Run(ClipperLib::ctIntersection, {this}, &other, ClipperLib::pftEvenOdd);
}

CustomMultiIrregularPolygon2D CustomIrregularPolygon2D::Substract(const CustomIrregularPolygon2D& other, Int32) const
{
    if (IsEmpty()) return {};
    return Run(ClipperLib::ctDifference, {this}, &other, ClipperLib::pftEvenOdd);
}

CustomMultiIrregularPolygon2D CustomIrregularPolygon2D::Unify(const CustomIrregularPolygon2D& other, Int32) const
{
    return Run(ClipperLib::ctUnion, {this}, &other, ClipperLib::pftEvenOdd);
}

CustomMultiIrregularPolygon2D CustomIrregularPolygon2D::Regularize() const
{
    CustomIrregularPolygon2D oriented = *this;
    oriented.Orient();
    return Run(ClipperLib::ctUnion, {&oriented}, nullptr, ClipperLib::pftNonZero);
}

CustomMultiIrregularPolygon2D CustomMultiIrregularPolygon2D::Unify(Int32) const
{
    // Each polygon oriented (outer counter-clockwise, holes clockwise): with the non-zero rule a point is
    // covered when it lies in any of them.
    std::vector<CustomIrregularPolygon2D> oriented;
    oriented.reserve(GetSize());
    for (const auto& p : *this) {
        oriented.push_back(p);
        oriented.back().Orient();
    }
    std::vector<const CustomIrregularPolygon2D*> subjects;
    for (const auto& p : oriented) subjects.push_back(&p);
    return Run(ClipperLib::ctUnion, subjects, nullptr, ClipperLib::pftNonZero);
}

CustomMultiIrregularPolygon2D Unify(const CustomMultiIrregularPolygon2D& polygons, Int32 boundaryMode)
{
    return polygons.Unify(boundaryMode);
}

}  // namespace Geometry
