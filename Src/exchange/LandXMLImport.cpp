#include "exchange/LandXMLImport.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "Geometry/Arcs.hpp"
#include "exchange/ImportFiles.hpp"
#include "surface/SurfaceGeometry.hpp"

namespace LandXMLImport {

namespace {

constexpr double Eps = 0.00001;
constexpr double Pi = 3.14159265358979323846;
constexpr std::size_t MaxAttributeNameBytes = 255;
constexpr std::size_t MaxTextureBaseBytes = 200;
constexpr double DefaultResolution = 72.0;
constexpr double MetresPerInch = 0.0254;
// The relative error of the circle test in doubles stays far below this: a smaller determinant may have
// either sign.
constexpr double InCircleRounding = 1e-12;

bool Same(const API_Coord& a, const API_Coord& b) { return std::fabs(a.x - b.x) < Eps && std::fabs(a.y - b.y) < Eps; }

// A converted coordinate group (northing, easting[, elevation]) as a plan position.
bool GroupPosition(const LandXML::Units& units, const GS::Array<double>& values, const API_Coord& offset, API_Coord* c)
{
    if (values.GetSize() < 2) return false;
    const double x = units.ConvertToArchiCADUnit(LandXML::Units::UnitLinear, values[1]) - offset.x;
    const double y = units.ConvertToArchiCADUnit(LandXML::Units::UnitLinear, values[0]) - offset.y;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    *c = API_Coord{x, y};
    return true;
}

// The UTF-8 text of `text` cut to at most `bytes` bytes, never inside a character.
std::string CutUtf8(const std::string& text, std::size_t bytes)
{
    if (text.size() <= bytes) return text;
    std::size_t n = bytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// An outline under construction: vertices with the arc angle of the edge that leaves each.
class Outline {
public:
    // A part starts where the one before ended (or it is the first).
    bool Continues(const API_Coord& start) const { return vertices_.empty() || Same(vertices_.back().c, ToCoord(start)); }
    void Add(const API_Coord& c)
    {
        if (!vertices_.empty() && Same(vertices_.back().c, ToCoord(c))) return;
        Geometry::CustomIrregularPolygon2D::Vertex v;
        v.c = ToCoord(c);
        vertices_.push_back(v);
    }
    // The edge from the last vertex to `end` is an arc of `angle`.
    void AddArc(const API_Coord& end, double angle)
    {
        if (vertices_.empty()) return;
        const bool closesEarly = Same(vertices_.back().c, ToCoord(end));
        if (closesEarly) return;
        vertices_.back().arcAngle = angle;
        Add(end);
    }
    // The outline must end where it started.
    bool ToPolygon(Geometry::CustomIrregularPolygon2D* polygon)
    {
        if (vertices_.size() < 2 || !Same(vertices_.back().c, vertices_.front().c)) return false;
        // The closing repeat goes; an arc that ended there leaves from the vertex before.
        vertices_.pop_back();
        // Two vertices joined by an arc (a half disc, a circle of two arcs): each arc gets its middle as
        // a vertex, so that the outline has the three vertices a polygon needs.
        if (vertices_.size() == 2) SplitArcs();
        if (vertices_.size() < 3) return false;
        Geometry::CustomIrregularPolygon2D made;
        if (made.SetContours({vertices_}) != NoError) return false;
        if (made.CheckValidity() != NoError || !std::isfinite(made.CalcArea())) return false;
        *polygon = made;
        return true;
    }

private:
    static Geometry::Coord ToCoord(const API_Coord& c) { return Geometry::Coord(c.x, c.y); }
    void SplitArcs()
    {
        std::vector<Geometry::CustomIrregularPolygon2D::Vertex> split;
        for (std::size_t i = 0; i < vertices_.size(); ++i) {
            Geometry::CustomIrregularPolygon2D::Vertex v = vertices_[i];
            const Geometry::Coord& next = vertices_[(i + 1) % vertices_.size()].c;
            Geometry::GenArc arc;
            if (v.arcAngle == 0.0 || !Geometry::SetGenArc(arc, v.c, next, v.arcAngle)) {
                split.push_back(v);
                continue;
            }
            v.arcAngle /= 2.0;
            split.push_back(v);
            Geometry::CustomIrregularPolygon2D::Vertex middle = v;
            middle.c = arc.GetPointAtAngle(v.arcAngle);
            split.push_back(middle);
        }
        vertices_ = std::move(split);
    }
    std::vector<Geometry::CustomIrregularPolygon2D::Vertex> vertices_;
};

// A triangle of the plan positions of a face's corners.
Geometry::CustomIrregularPolygon2D FacePolygon(const std::vector<API_Coord3D>& points, const Face& face)
{
    auto at = [&](int k) {
        const API_Coord3D& c = points[static_cast<std::size_t>(face[static_cast<std::size_t>(k)])];
        return Geometry::Coord(c.x, c.y);
    };
    return Geometry::CustomIrregularPolygon2D(at(0), at(1), at(2));
}

// The root of a point in a union-find forest, the path halved on the way.
int Root(std::vector<int>& parent, int i)
{
    while (parent[static_cast<std::size_t>(i)] != i) {
        parent[static_cast<std::size_t>(i)] = parent[static_cast<std::size_t>(parent[static_cast<std::size_t>(i)])];
        i = parent[static_cast<std::size_t>(i)];
    }
    return i;
}

// The pieces of the surface's faces and the piece of each face. Faces that meet at a corner (points at one
// plan position count as one corner) form a part; each part's triangles are united by the host, and each
// face lies in the piece of its part that holds its centre (strictly inside first, then on its outline; a
// face too thin for either goes to its part's first piece). A failed union leaves no pieces and its error.
void CoverFaces(SurfacePlan& s)
{
    s.facePieces.assign(s.faces.size(), -1);
    if (s.faces.empty()) return;
    const std::size_t n = s.points.size();
    SurfaceGeometry::FlatIndex<std::pair<double, double>, SurfaceGeometry::BitsHash> positions(n);
    std::vector<int> parent(n), firstAt;  // firstAt: by position, the first point there
    for (std::size_t i = 0; i < n; ++i) {
        const auto [position, added] = positions.Insert({s.points[i].x, s.points[i].y});
        if (added) firstAt.push_back(static_cast<int>(i));
        parent[i] = firstAt[static_cast<std::size_t>(position)];
    }
    for (const Face& f : s.faces) {
        const int a = Root(parent, f[0]);
        for (int k = 1; k < 3; ++k) {
            const int b = Root(parent, f[static_cast<std::size_t>(k)]);
            if (a != b) parent[static_cast<std::size_t>(b)] = a;
        }
    }
    // The parts in the order of their first face.
    std::vector<int> partOfRoot(n, -1);
    std::vector<std::vector<std::size_t>> parts;
    for (std::size_t f = 0; f < s.faces.size(); ++f) {
        int& part = partOfRoot[static_cast<std::size_t>(Root(parent, s.faces[f][0]))];
        if (part < 0) {
            part = static_cast<int>(parts.size());
            parts.emplace_back();
        }
        parts[static_cast<std::size_t>(part)].push_back(f);
    }

    struct Piece {
        Geometry::CustomIrregularPolygon2D polygon;
        double area;
        std::vector<std::size_t> faces;
    };
    std::vector<Piece> pieces;
    for (const std::vector<std::size_t>& part : parts) {
        Geometry::CustomMultiIrregularPolygon2D triangles;
        triangles.EnsureCapacity(static_cast<GS::USize>(part.size()));
        for (const std::size_t f : part) {
            Geometry::CustomIrregularPolygon2D triangle = FacePolygon(s.points, s.faces[f]);
            if (!triangle.IsEmpty()) triangles.Push(std::move(triangle));
        }
        if (triangles.IsEmpty()) continue;
        const Geometry::CustomMultiIrregularPolygon2D united = triangles.Unify();
        if (united.GetError() != NoError) {
            s.unionError = united.GetError();
            s.pieces.Clear();
            return;
        }
        if (united.IsEmpty()) continue;
        const std::size_t first = pieces.size();
        for (const Geometry::CustomIrregularPolygon2D& polygon : united) pieces.push_back(Piece{polygon, polygon.CalcArea(), {}});
        if (pieces.size() - first == 1) {  // the part's one piece holds all its faces
            pieces.back().faces = part;
            continue;
        }
        // A centre in a cell wholly inside or outside a piece lies farther from its boundary than the host's
        // tolerance, where both boundary modes answer alike; only centres near a boundary ask the host. (The
        // cells of a piece: about as many as the part has faces for each of its pieces.)
        using Cells = SurfaceGeometry::PolygonCells;
        std::vector<Cells> cells;
        cells.reserve(pieces.size() - first);
        for (std::size_t p = first; p < pieces.size(); ++p) cells.emplace_back(pieces[p].polygon, part.size() / (pieces.size() - first));
        for (const std::size_t f : part) {
            const Face& face = s.faces[f];
            Geometry::Coord centre(0.0, 0.0);
            for (int k = 0; k < 3; ++k) {
                centre.x += s.points[static_cast<std::size_t>(face[static_cast<std::size_t>(k)])].x / 3.0;
                centre.y += s.points[static_cast<std::size_t>(face[static_cast<std::size_t>(k)])].y / 3.0;
            }
            std::size_t chosen = first;
            bool found = false;
            for (const Int32 mode : {Geometry::BoundaryOutside, Geometry::BoundaryInside})
                for (std::size_t p = first; p < pieces.size() && !found; ++p) {
                    const Cells::Lying at = cells[p - first].At(centre.x, centre.y);
                    const bool inside = at == Cells::Across ? pieces[p].polygon.GetPosition(centre, mode) == Geometry::PositionInside
                                                            : at == Cells::Inside;
                    if (inside) {
                        chosen = p;
                        found = true;
                    }
                }
            pieces[chosen].faces.push_back(f);
        }
    }
    // Largest first; equal areas keep the order of their parts.
    std::stable_sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.area > b.area; });
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        for (const std::size_t f : pieces[p].faces) s.facePieces[f] = static_cast<int>(p);
        s.pieces.Push(std::move(pieces[p].polygon));
    }
}

}  // namespace

bool PlanPoint(const LandXML::Units& units, const GS::Array<double>& values, const API_Coord& offset, API_Coord3D* point)
{
    if (values.GetSize() < 3) return false;
    API_Coord c;
    if (!GroupPosition(units, values, offset, &c)) return false;
    const double z = units.ConvertToArchiCADUnit(LandXML::Units::UnitLinear, values[2]);
    if (!std::isfinite(z)) return false;
    *point = API_Coord3D{c.x, c.y, z};
    return true;
}

double ArcAngle(const API_Coord& start, const API_Coord& end, const API_Coord& centre, const GS::UniString& rot)
{
    const double r0 = std::hypot(start.x - centre.x, start.y - centre.y);
    const double r1 = std::hypot(end.x - centre.x, end.y - centre.y);
    if (!(r0 >= Eps) || !(r1 >= Eps) || Same(start, end)) return 0.0;
    const double a0 = std::atan2(start.y - centre.y, start.x - centre.x);
    const double a1 = std::atan2(end.y - centre.y, end.x - centre.x);
    double ccw = std::fmod(a1 - a0, 2.0 * Pi);
    if (ccw <= 0.0) ccw += 2.0 * Pi;
    const double cw = ccw - 2.0 * Pi;
    double angle = 0.0;
    if (rot == "ccw")
        angle = ccw;
    else if (rot == "cw")
        angle = cw;
    else
        angle = ccw <= Pi ? ccw : cw;
    return std::isfinite(angle) && std::fabs(angle) >= Eps ? angle : 0.0;
}

bool ParcelPolygon(const LandXMLLoader& loader, const LandXML::Parcel& parcel, const API_Coord& offset,
                   Geometry::CustomIrregularPolygon2D* polygon)
{
    using LandXML::CoordGeom;
    Outline outline;
    auto slot = [&](const CoordGeom::CurvePart& part, CoordGeom::CurveTypeIndex index, API_Coord* c) {
        double x = 0.0, y = 0.0;
        if (!loader.GetCoordGeomCurveCoord(part, index, &x, &y, nullptr)) return false;
        *c = API_Coord{x - offset.x, y - offset.y};
        return std::isfinite(c->x) && std::isfinite(c->y);
    };
    for (GS::UIndex partIndex = 0; partIndex < parcel.coordGeom.parts.GetSize(); ++partIndex) {
        const CoordGeom::CurvePart& part = parcel.coordGeom.parts[partIndex];
        API_Coord start, end;
        if (part.kind != CoordGeom::PartUnknown && (!slot(part, CoordGeom::CurveStart, &start) || !outline.Continues(start)))
            return false;
        switch (part.kind) {
            case CoordGeom::PartLine:
                if (!slot(part, CoordGeom::CurveStart, &start) || !slot(part, CoordGeom::CurveEnd, &end)) return false;
                outline.Add(start);
                outline.Add(end);
                break;
            case CoordGeom::PartCurve: {
                API_Coord centre;
                if (!slot(part, CoordGeom::CurveStart, &start) || !slot(part, CoordGeom::CurveEnd, &end) ||
                    !slot(part, CoordGeom::CurveCenter, &centre))
                    return false;
                const GS::UniString rot = part.pointRefs.GetSize() > 3 ? part.pointRefs[3] : GS::UniString();
                outline.Add(start);
                outline.AddArc(end, ArcAngle(start, end, centre, rot));
                break;
            }
            case CoordGeom::PartIrregularLine:
                if (!slot(part, CoordGeom::CurveStart, &start) || !slot(part, CoordGeom::CurveEnd, &end)) return false;
                outline.Add(start);
                for (GS::UIndex g = 2; g < part.coords.GetSize(); ++g) {
                    API_Coord c;
                    if (!GroupPosition(loader.units, part.coords[g], offset, &c)) return false;
                    outline.Add(c);
                }
                outline.Add(end);
                break;
            default: break;  // an element of another kind adds nothing to the outline
        }
    }
    return outline.ToPolygon(polygon);
}

// ---- the file's faces as a surface's triangles ----------------------------------------------------------

namespace {

// The edges of faces, each once in the order the faces first give it, with how many faces give it and the
// corners across it of the first two (-1 for none). Every side of a face counts, in face order, then in
// the order of its corners; a side from a point to itself is none.
struct EdgeSides {
    Edge edge;
    int count = 0;
    std::array<int, 2> opposite{-1, -1};
};

std::vector<EdgeSides> EdgesOfFaces(const std::vector<Face>& faces)
{
    // The sides filed by their lower point (in the order met), then grouped by their higher one: each
    // group is an edge, its first side the one that gives the edge its place.
    std::size_t pointCount = 0;
    for (const Face& f : faces)
        for (const int p : f) pointCount = std::max(pointCount, static_cast<std::size_t>(p) + 1);
    struct Side {
        int higher, opposite;
        std::size_t order;  // 3 * face + corner
    };
    std::vector<std::size_t> start(pointCount + 1, 0);
    auto eachSide = [&faces](auto f) {
        for (std::size_t i = 0; i < faces.size(); ++i)
            for (std::size_t k = 0; k < 3; ++k) {
                const int a = faces[i][k], b = faces[i][(k + 1) % 3];
                if (a != b) f(std::min(a, b), Side{std::max(a, b), faces[i][(k + 2) % 3], 3 * i + k});
            }
    };
    eachSide([&](int lower, const Side&) { ++start[static_cast<std::size_t>(lower) + 1]; });
    for (std::size_t p = 0; p < pointCount; ++p) start[p + 1] += start[p];
    std::vector<Side> sides(start[pointCount]);
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    eachSide([&](int lower, const Side& side) { sides[next[static_cast<std::size_t>(lower)]++] = side; });
    std::vector<EdgeSides> edges;
    std::vector<int> edgeAt(3 * faces.size(), -1);  // by the order of its first side, the edge's number
    for (std::size_t p = 0; p < pointCount; ++p) {
        const auto first = sides.begin() + static_cast<std::ptrdiff_t>(start[p]), last = sides.begin() + static_cast<std::ptrdiff_t>(start[p + 1]);
        std::stable_sort(first, last, [](const Side& a, const Side& b) { return a.higher < b.higher; });
        for (auto s = first; s != last; ++s) {
            if (s == first || s->higher != (s - 1)->higher) {
                edgeAt[s->order] = static_cast<int>(edges.size());
                edges.push_back(EdgeSides{Edge{static_cast<int>(p), s->higher}});
            }
            EdgeSides& e = edges.back();
            if (e.count < 2) e.opposite[static_cast<std::size_t>(e.count)] = s->opposite;
            ++e.count;
        }
    }
    std::vector<EdgeSides> ordered;
    ordered.reserve(edges.size());
    for (const int e : edgeAt)
        if (e >= 0) ordered.push_back(edges[static_cast<std::size_t>(e)]);
    return ordered;
}

}  // namespace

std::vector<Edge> FaceEdges(const std::vector<Face>& faces)
{
    std::vector<Edge> edges;
    for (const EdgeSides& e : EdgesOfFaces(faces)) edges.push_back(e.edge);
    return edges;
}

std::vector<Edge> NonDelaunayEdges(const std::vector<Face>& faces, const std::vector<API_Coord3D>& points, std::vector<Edge>* allEdges)
{
    const std::vector<EdgeSides> edges = EdgesOfFaces(faces);
    if (allEdges != nullptr) {
        allEdges->clear();
        for (const EdgeSides& e : edges) allEdges->push_back(e.edge);
    }
    std::vector<Edge> kept;
    for (const EdgeSides& s : edges) {
        if (s.count < 2) continue;  // an edge of the outline: the rounds of the import decide it
        if (s.count > 2) {
            kept.push_back(s.edge);
            continue;
        }
        // Relative to the corner d across the edge: d lies inside the circle through a, b, c when the
        // determinant has the sign of the turn a, b, c.
        const API_Coord3D& a = points[static_cast<std::size_t>(s.edge.first)];
        const API_Coord3D& b = points[static_cast<std::size_t>(s.edge.second)];
        const API_Coord3D& c = points[static_cast<std::size_t>(s.opposite[0])];
        const API_Coord3D& d = points[static_cast<std::size_t>(s.opposite[1])];
        const double turnC = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        const double turnD = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x);
        if (!(turnC > 0.0 && turnD < 0.0) && !(turnC < 0.0 && turnD > 0.0)) {
            kept.push_back(s.edge);  // both faces on one side, or one without area
            continue;
        }
        const double ax = a.x - d.x, ay = a.y - d.y, bx = b.x - d.x, by = b.y - d.y, cx = c.x - d.x, cy = c.y - d.y;
        const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
        const double det = ax * (by * c2 - b2 * cy) - ay * (bx * c2 - b2 * cx) + a2 * (bx * cy - by * cx);
        const double size = std::fabs(ax * by * c2) + std::fabs(ax * b2 * cy) + std::fabs(ay * bx * c2) + std::fabs(ay * b2 * cx) +
                            std::fabs(a2 * bx * cy) + std::fabs(a2 * by * cx);
        const bool inside = turnC > 0.0 ? det > 0.0 : det < 0.0;
        if (inside || !(std::fabs(det) > InCircleRounding * size)) kept.push_back(s.edge);
    }
    return kept;
}

namespace {

// The side of c from the line ab: positive to the left, negative to the right, 0 on it.
double Side(const API_Coord& a, const API_Coord& b, const API_Coord& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

API_Coord PlanOf(const API_Coord3D& c) { return API_Coord{c.x, c.y}; }

// Edges filed by the cells of a grid their boxes cover, for the search of crossings.
class EdgeGrid {
public:
    EdgeGrid(const std::vector<API_Coord3D>& points, std::size_t expected) : points_(points)
    {
        bool any = false;
        for (const API_Coord3D& p : points) {
            if (!any) x0_ = x1_ = p.x, y0_ = y1_ = p.y, any = true;
            x0_ = std::min(x0_, p.x), x1_ = std::max(x1_, p.x), y0_ = std::min(y0_, p.y), y1_ = std::max(y1_, p.y);
        }
        const double side = std::sqrt(static_cast<double>(std::max<std::size_t>(expected, 1)));
        n_ = static_cast<int>(std::clamp(side, 1.0, static_cast<double>(MaxCellsToASide)));
        cx_ = (x1_ - x0_) / n_ + 1e-12;
        cy_ = (y1_ - y0_) / n_ + 1e-12;
        cells_.resize(static_cast<std::size_t>(n_) * static_cast<std::size_t>(n_));
    }
    void Add(const Edge& e)
    {
        const std::size_t number = edges_.size();
        edges_.push_back(e);
        Visit(e, [&](std::vector<std::size_t>& cell) { cell.push_back(number); });
    }
    // Whether the edge crosses one filed.
    bool Crosses(const Edge& e)
    {
        const API_Coord a = PlanOf(points_[static_cast<std::size_t>(e.first)]), b = PlanOf(points_[static_cast<std::size_t>(e.second)]);
        bool crosses = false;
        Visit(e, [&](std::vector<std::size_t>& cell) {
            for (std::size_t i = 0; i < cell.size() && !crosses; ++i) {
                const Edge& o = edges_[cell[i]];
                crosses = Cross(a, b, PlanOf(points_[static_cast<std::size_t>(o.first)]), PlanOf(points_[static_cast<std::size_t>(o.second)]));
            }
        });
        return crosses;
    }

private:
    static constexpr double MaxCellsToASide = 2048.0;
    int CellOf(double v, double origin, double size) const
    {
        return std::clamp(static_cast<int>((v - origin) / size), 0, n_ - 1);
    }
    template <class F>
    void Visit(const Edge& e, F f)
    {
        const API_Coord3D& a = points_[static_cast<std::size_t>(e.first)];
        const API_Coord3D& b = points_[static_cast<std::size_t>(e.second)];
        const int i0 = CellOf(std::min(a.x, b.x), x0_, cx_), i1 = CellOf(std::max(a.x, b.x), x0_, cx_);
        const int j0 = CellOf(std::min(a.y, b.y), y0_, cy_), j1 = CellOf(std::max(a.y, b.y), y0_, cy_);
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) f(cells_[static_cast<std::size_t>(j) * static_cast<std::size_t>(n_) + static_cast<std::size_t>(i)]);
    }

    const std::vector<API_Coord3D>& points_;
    double x0_ = 0.0, y0_ = 0.0, x1_ = 0.0, y1_ = 0.0, cx_ = 1.0, cy_ = 1.0;
    int n_ = 1;
    std::vector<Edge> edges_;
    std::vector<std::vector<std::size_t>> cells_;
};

}  // namespace

bool Cross(const API_Coord& a, const API_Coord& b, const API_Coord& c, const API_Coord& d)
{
    const double c1 = Side(a, b, c), c2 = Side(a, b, d), c3 = Side(c, d, a), c4 = Side(c, d, b);
    return ((c1 > 0.0 && c2 < 0.0) || (c1 < 0.0 && c2 > 0.0)) && ((c3 > 0.0 && c4 < 0.0) || (c3 < 0.0 && c4 > 0.0));
}

std::vector<Edge> WithoutCrossings(const std::vector<Edge>& wanted, const std::vector<Edge>& kept,
                                   const std::vector<API_Coord3D>& points)
{
    EdgeGrid grid(points, wanted.size() + kept.size());
    for (const Edge& e : kept) grid.Add(e);
    std::vector<Edge> taken;
    for (const Edge& e : wanted) {
        if (grid.Crosses(e)) continue;
        grid.Add(e);
        taken.push_back(e);
    }
    return taken;
}

std::vector<std::vector<int>> Chains(const std::vector<Edge>& edges)
{
    // Each part of the edges that meet becomes one closed walk over all its edges (Hierholzer's), once the
    // points that end an odd number of edges are paired by made-up edges; cut at the made-up edges, the
    // walk gives one chain per pair, or one closed chain when there is none.
    int pointCount = 0;
    for (const Edge& e : edges) pointCount = std::max({pointCount, e.first + 1, e.second + 1});
    std::vector<Edge> all = edges;
    std::vector<std::vector<std::size_t>> around(static_cast<std::size_t>(pointCount));
    for (std::size_t i = 0; i < all.size(); ++i) {
        around[static_cast<std::size_t>(all[i].first)].push_back(i);
        around[static_cast<std::size_t>(all[i].second)].push_back(i);
    }
    // The parts, by the walk from each point: their points in the order met.
    std::vector<int> partOf(static_cast<std::size_t>(pointCount), -1);
    std::vector<std::vector<int>> parts;
    for (const Edge& start : edges) {
        if (partOf[static_cast<std::size_t>(start.first)] >= 0) continue;
        const int part = static_cast<int>(parts.size());
        parts.emplace_back();
        std::vector<int> stack = {start.first};
        partOf[static_cast<std::size_t>(start.first)] = part;
        while (!stack.empty()) {
            const int p = stack.back();
            stack.pop_back();
            parts.back().push_back(p);
            for (const std::size_t e : around[static_cast<std::size_t>(p)]) {
                const int q = all[e].first == p ? all[e].second : all[e].first;
                if (partOf[static_cast<std::size_t>(q)] < 0) {
                    partOf[static_cast<std::size_t>(q)] = part;
                    stack.push_back(q);
                }
            }
        }
        std::sort(parts.back().begin(), parts.back().end());
    }
    const std::size_t real = edges.size();
    std::vector<std::vector<int>> chains;
    std::vector<bool> used;
    std::vector<std::size_t> next(static_cast<std::size_t>(pointCount), 0);
    for (const std::vector<int>& part : parts) {
        int start = part.front();
        int odd = -1;
        bool paired = false;
        for (const int p : part) {
            if (around[static_cast<std::size_t>(p)].size() % 2 == 0) continue;
            if (odd < 0) {
                odd = p;
                continue;
            }
            // Pair it with the odd point before it; the walk starts at the first odd point.
            if (!paired) start = odd;
            paired = true;
            const std::size_t made = all.size();
            all.push_back(Edge{odd, p});
            around[static_cast<std::size_t>(odd)].push_back(made);
            around[static_cast<std::size_t>(p)].push_back(made);
            odd = -1;
        }
        used.resize(all.size(), false);
        // The closed walk as the points passed and, for each point after the first, the edge that led there.
        std::vector<int> walkPoints;
        std::vector<std::size_t> walkEdges;
        std::vector<std::pair<int, std::size_t>> stack = {{start, SIZE_MAX}};
        while (!stack.empty()) {
            const int p = stack.back().first;
            std::size_t& n = next[static_cast<std::size_t>(p)];
            const std::vector<std::size_t>& list = around[static_cast<std::size_t>(p)];
            while (n < list.size() && used[list[n]]) ++n;
            if (n < list.size()) {
                const std::size_t e = list[n];
                used[e] = true;
                stack.emplace_back(all[e].first == p ? all[e].second : all[e].first, e);
            } else {
                walkPoints.push_back(p);
                walkEdges.push_back(stack.back().second);
                stack.pop_back();
            }
        }
        // The walk came out backwards: turned round, it leaves its start along the first edge there, and
        // walkEdges[i] joins walkPoints[i] and walkPoints[i + 1]. Begin it right after a made-up edge, if
        // any, so that every cut ends a whole chain.
        const std::size_t steps = walkPoints.size() - 1;
        std::reverse(walkPoints.begin(), walkPoints.end());
        std::reverse(walkEdges.begin(), walkEdges.begin() + static_cast<std::ptrdiff_t>(steps));
        std::size_t first = 0;
        for (std::size_t i = 0; i < steps; ++i)
            if (walkEdges[i] >= real) {
                first = i + 1;
                break;
            }
        std::vector<int> chain = {walkPoints[first % steps]};
        for (std::size_t k = 0; k < steps; ++k) {
            const std::size_t i = (first + k) % steps;
            if (walkEdges[i] >= real) {
                if (chain.size() > 1) chains.push_back(std::move(chain));
                chain = {walkPoints[i + 1]};
                continue;
            }
            chain.push_back(walkPoints[i + 1]);
        }
        if (chain.size() > 1) chains.push_back(std::move(chain));
    }
    return chains;
}

// ---- materials -------------------------------------------------------------------------------------------

GS::UniString AttributeName(const GS::UniString& fileBaseName, const LandXML::Material& material)
{
    const GS::UniString name =
        "LandXML_" + fileBaseName + "_" + (material.name.IsEmpty() ? material.index : material.name);
    return GS::UniString::FromUtf8(CutUtf8(name.ToUtf8(), MaxAttributeNameBytes));
}

GS::UniString TextureFileName(const GS::UniString& attributeName)
{
    std::string base;
    for (char16_t c : attributeName.Std()) {
        const bool kept = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                          c == u' ' || c == u'_' || c == u'-' || c == u'.';
        base += kept ? static_cast<char>(c) : '_';
        if (base.size() >= MaxTextureBaseBytes) break;
    }
    if (!base.empty() && base[0] == '.') base[0] = '_';
    return GS::UniString(base + ".png");
}

bool DecodeHex(const GS::UniString& text, std::vector<unsigned char>* bytes)
{
    std::vector<unsigned char> out;
    out.reserve(text.GetLength() / 2);
    int high = -1;
    for (char16_t c : text.Std()) {
        if (GS::UniChar::IsWhiteSpace(c)) continue;
        const int digit = HexDigit(c);
        if (digit < 0) return false;
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(static_cast<unsigned char>(high * 16 + digit));
            high = -1;
        }
    }
    if (bytes != nullptr) *bytes = std::move(out);
    return true;
}

void TextureSize(Int32 width, Int32 height, double hResolution, double vResolution, double scale, double* xSize,
                 double* ySize)
{
    auto ppi = [](double r) { return std::isfinite(r) && r > 0.0 ? r : DefaultResolution; };
    if (xSize != nullptr) *xSize = width / ppi(hResolution) * MetresPerInch * scale;
    if (ySize != nullptr) *ySize = height / ppi(vResolution) * MetresPerInch * scale;
}

// ---- the plan ----------------------------------------------------------------------------------------------

bool Plan::IsEmpty() const
{
    if (!points.empty() || !parcels.empty() || !materials.empty()) return false;
    for (const SurfacePlan& s : surfaces)
        if (!s.points.empty() || !s.pieces.IsEmpty()) return false;
    return true;
}

GS::USize Plan::SpotLevelCount() const
{
    GS::USize n = static_cast<GS::USize>(points.size());
    for (const SurfacePlan& s : surfaces) n += static_cast<GS::USize>(s.points.size());
    return n;
}

Plan MakePlan(const LandXMLLoader& loader, const API_Coord& offset, const GS::UniString& fileBaseName)
{
    Plan plan;
    const LandXML::Units& units = loader.units;
    plan.points.reserve(loader.cgPoints.points.GetSize());
    for (GS::UIndex i = 0; i < loader.cgPoints.points.GetSize(); ++i) {
        const LandXML::CGPoint& p = loader.cgPoints.points[i];
        API_Coord3D c;
        if (PlanPoint(units, p.values, offset, &c))
            plan.points.push_back(c);
        else
            ++plan.pointsSkipped;
    }

    for (GS::UIndex surfaceIndex = 0; surfaceIndex < loader.surfaces.surfaces.GetSize(); ++surfaceIndex) {
        const LandXML::Surface& surface = loader.surfaces.surfaces[surfaceIndex];
        SurfacePlan s;
        s.name = surface.name;
        s.grid = !surface.surfType.IsEmpty() && !surface.surfType.IsEqual(GS::UniString("TIN"), GS::CaseInsensitive);
        // The number in s.points of each point of the surface (-1: no elevation).
        std::vector<int> numbers(surface.points.points.GetSize(), -1);
        for (GS::UIndex i = 0; i < surface.points.points.GetSize(); ++i) {
            API_Coord3D c;
            if (PlanPoint(units, surface.points.points[i].values, offset, &c)) {
                numbers[i] = static_cast<int>(s.points.size());
                s.points.push_back(c);
            } else {
                ++s.pointsSkipped;
            }
        }
        if (!s.grid) {
            for (GS::UIndex f = 0; f < surface.faces.GetSize(); ++f) {
                const LandXML::Face& face = surface.faces[f];
                if (!face.visible) continue;
                Face corners;
                bool found = true;
                for (int k = 0; k < 3; ++k) {
                    const int i = surface.points.GetIndex(face.pointRefs[k]);
                    corners[static_cast<std::size_t>(k)] = i >= 0 ? numbers[static_cast<std::size_t>(i)] : -1;
                    found = found && corners[static_cast<std::size_t>(k)] >= 0;
                }
                if (found)
                    s.faces.push_back(corners);
                else
                    ++s.facesSkipped;
            }
            s.facesRead = static_cast<GS::USize>(s.faces.size());
            CoverFaces(s);
        }
        plan.surfaces.push_back(std::move(s));
    }

    for (GS::UIndex i = 0; i < loader.parcels.parcels.GetSize(); ++i) {
        const LandXML::Parcel& parcel = loader.parcels.parcels[i];
        Geometry::CustomIrregularPolygon2D polygon;
        if (ParcelPolygon(loader, parcel, offset, &polygon))
            plan.parcels.push_back(std::move(polygon));
        else
            ++plan.parcelsSkipped;
    }

    for (GS::UIndex i = 0; i < loader.materials.materials.GetSize(); ++i) {
        const LandXML::Material& material = loader.materials.materials[i];
        const int texture = loader.textures.GetTextureIndex(material.textureImageRef);
        if (texture < 0) {
            ++plan.materialsSkipped;
            continue;
        }
        MaterialPlan m;
        m.attributeName = AttributeName(fileBaseName, material);
        m.fileName = TextureFileName(m.attributeName);
        m.colour = API_RGBColor{material.red / 255.0, material.green / 255.0, material.blue / 255.0};
        m.texture = static_cast<GS::UIndex>(texture);
        m.scale = material.textureImageScale;
        plan.materials.push_back(m);
    }
    // Two attribute names whose file names coincide would share one picture: later ones get a number.
    for (std::size_t i = 0; i < plan.materials.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (plan.materials[j].fileName != plan.materials[i].fileName ||
                plan.materials[j].attributeName == plan.materials[i].attributeName)
                continue;
            const GS::UniString stem = plan.materials[i].fileName.GetPrefix(plan.materials[i].fileName.GetLength() - 4);
            plan.materials[i].fileName = stem + "_" + GS::ValueToUniString(static_cast<UInt32>(i + 1)) + ".png";
            j = static_cast<std::size_t>(-1);  // check the new name against all again
        }
    }
    return plan;
}

GS::UniString Contents(const LandXMLLoader& loader)
{
    using ImportFiles::Count;
    return Count(loader.cgPoints.points.GetSize(), "point", "points") + ", " +
           Count(loader.surfaces.surfaces.GetSize(), "surface", "surfaces") + ", " +
           Count(loader.parcels.parcels.GetSize(), "parcel", "parcels") + ", " +
           Count(loader.materials.materials.GetSize(), "material", "materials") + ", " +
           Count(loader.textures.textures.GetSize(), "texture", "textures");
}

}  // namespace LandXMLImport
