// Contour lines of a terrain surface: every stored triangle is cut with the horizontal planes of the
// contour levels, the pieces are clipped to the surface's outline, the terrain's uphill side of each piece
// is found on the triangles, one chain is joined from the first piece, and the pieces are written as
// polylines into "level_line" (x, y, z + 0.0001 relative, start flag), their row count into
// "int_level_line". The outline's first contour goes to "pArraySectPoints" on the way.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <vector>

#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/GEOM.hpp"
#include "foundation/RARUrud.hpp"
#include "surface/SurfaceElements.hpp"
#include "surface/SurfaceGeometry.hpp"

namespace {

using SurfaceGeometry::Coincidence;
using Info = Tervalon::ContourInfo;

// Contour levels drawn on one surface at most.
constexpr double MaxLevels = 10000.0;
constexpr double ProbeDistance = 0.0001;
constexpr double RowLift = 0.0001;

bool Same(double ax, double ay, double az, double bx, double by, double bz)
{
    return std::fabs(ax - bx) < Coincidence && std::fabs(ay - by) < Coincidence && std::fabs(az - bz) < Coincidence;
}
bool StartsAt(const Info& s, double x, double y, double z) { return Same(s.startX, s.startY, s.startZ, x, y, z); }
bool EndsAt(const Info& s, double x, double y, double z) { return Same(s.endX, s.endY, s.endZ, x, y, z); }

Info Reversed(const Info& s)
{
    Info r = s;
    std::swap(r.startX, r.endX);
    std::swap(r.startY, r.endY);
    std::swap(r.startZ, r.endZ);
    r.uphill = !s.uphill;
    return r;
}

// Where the outline's edges are: cells of a grid over its box that no edge comes near are wholly inside
// or wholly outside, so a segment lying in such cells needs no cut.
class OutlineCells {
public:
    OutlineCells(const Geometry::CustomIrregularPolygon2D& outline, std::size_t segmentsExpected) : outline_(outline)
    {
        if (outline.IsEmpty()) return;
        const Geometry::Box2DData box = outline.GetBoundBox();
        const double grow = 4 * Coincidence;
        x0_ = box.xMin - grow, y0_ = box.yMin - grow;
        const double w = box.xMax - box.xMin + 2 * grow, h = box.yMax - box.yMin + 2 * grow;
        // About sixteen triangles to a cell: few cells to place, few segments left to the host's cut.
        const int side = std::clamp(static_cast<int>(std::sqrt(double(segmentsExpected)) / 4), 8, 512);
        cell_ = std::max({w, h, 1e-6}) / side;
        nx_ = std::max(1, static_cast<int>(std::ceil(w / cell_)));
        ny_ = std::max(1, static_cast<int>(std::ceil(h / cell_)));
        state_.assign(static_cast<std::size_t>(nx_) * ny_, Unknown);
        for (const auto& contour : outline.GetContours())
            for (std::size_t i = 0; i < contour.size(); ++i) {
                if (contour[i].arcAngle != 0.0) {
                    Disable();  // arcs: every segment is cut by the host
                    return;
                }
                MarkEdge(contour[i].c, contour[(i + 1) % contour.size()].c);
            }
    }

    // The pieces of the segment inside the outline, boundary included.
    GS::Array<Geometry::Sector> Cut(const Geometry::Sector& s)
    {
        if (nx_ > 0 && s.GetLength() >= Coincidence) {
            const double lx = std::min(s.c1.x, s.c2.x), hx = std::max(s.c1.x, s.c2.x);
            const double ly = std::min(s.c1.y, s.c2.y), hy = std::max(s.c1.y, s.c2.y);
            const int i0 = Cell(lx - Coincidence, x0_), i1 = Cell(hx + Coincidence, x0_);
            const int j0 = Cell(ly - Coincidence, y0_), j1 = Cell(hy + Coincidence, y0_);
            if (i1 < 0 || j1 < 0 || i0 >= nx_ || j0 >= ny_) return {};  // away from the outline
            if (i0 >= 0 && j0 >= 0 && i1 < nx_ && j1 < ny_) {
                int seen = Unknown;
                bool plain = true;
                for (int j = j0; j <= j1 && plain; ++j)
                    for (int i = i0; i <= i1 && plain; ++i) {
                        const int st = State(i, j);
                        plain = st != Edge && (seen == Unknown || st == seen);
                        seen = st;
                    }
                if (plain && seen == Outside) return {};
                if (plain && seen == Inside) {
                    GS::Array<Geometry::Sector> whole;
                    whole.Push(s);
                    return whole;
                }
            }
        }
        return outline_.CutElem(s, Geometry::BoundaryInside);
    }

private:
    enum { Unknown = 0, Edge = 1, Inside = 2, Outside = 3 };

    void Disable() { nx_ = ny_ = 0; }
    int Cell(double v, double origin) const { return static_cast<int>(std::floor((v - origin) / cell_)); }
    int State(int i, int j)
    {
        int& st = state_[static_cast<std::size_t>(j) * nx_ + i];
        if (st == Unknown) {
            const Geometry::Coord centre(x0_ + (i + 0.5) * cell_, y0_ + (j + 0.5) * cell_);
            st = outline_.GetPosition(centre, Geometry::BoundaryInside) == Geometry::PositionOutside ? Outside : Inside;
        }
        return st;
    }
    // Marks every cell the edge passes within twice the tolerance of, row by row.
    void MarkEdge(const Geometry::Coord& a, const Geometry::Coord& b)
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

    const Geometry::CustomIrregularPolygon2D& outline_;
    double x0_ = 0, y0_ = 0, cell_ = 1;
    int nx_ = 0, ny_ = 0;
    std::vector<int> state_;
};

// The uphill flag of a piece: the terrain at 0.0001 left of its middle (direction v) is above h, or else
// the terrain as far to the right is not; `otherwise` when neither probe lies on a triangle.
bool Uphill(const SurfaceGeometry::TriangleIndex& index, double mx, double my, double vx, double vy, double h, bool otherwise)
{
    double z = 0.0;
    if (index.Height(mx + ProbeDistance * vx, my + ProbeDistance * vy, &z)) return z > h;
    if (index.Height(mx - ProbeDistance * vx, my - ProbeDistance * vy, &z)) return z <= h;
    return otherwise;
}

// The contour segment of one triangle at level h: the plane z = h cut with its edges in order.
bool CutTriangle(const Geometry::Triangle3D& t, double h, Geometry::Coord& p1, Geometry::Coord& p2)
{
    bool have1 = false, pair = false;
    auto cutEdge = [&](const API_Coord3D& a, const API_Coord3D& b, Geometry::Coord& out) {
        const double dz = b.z - a.z;
        if (std::fabs(dz) < Coincidence) return false;
        const double s = (h - a.z) / dz;
        if (s < -0.00001 || s > 1.00001) return false;
        out = Geometry::Coord(a.x + s * (b.x - a.x), a.y + s * (b.y - a.y));
        return true;
    };
    Geometry::Coord p;
    if (cutEdge(t[0], t[1], p)) p1 = p, have1 = true;
    if (cutEdge(t[1], t[2], p)) {
        if (have1) {
            p2 = p;
            pair = std::fabs(p2.x - p1.x) >= Coincidence || std::fabs(p2.y - p1.y) >= Coincidence;
        } else {
            p1 = p, have1 = true;
        }
    }
    if (!pair && cutEdge(t[2], t[0], p)) {
        if (have1) {
            p2 = p;
            pair = true;
        } else {
            p1 = p;
        }
    }
    return pair && !(std::fabs(p1.x - p2.x) < Coincidence && std::fabs(p1.y - p2.y) < Coincidence);
}

}  // namespace

void Tervalon::UpdateLevelLines(API_AddParType** params, double start, double end, double interval, double baseHeight,
                                const API_Elem_Head& fillHeader)
{
    TypVektor<Geometry::Triangle3D> triangles;
    GetTrianglesFromTervaSurface(nullptr, params, triangles, nullptr);
    API_AddParType* levelLine = SurfaceElements::Array(params, "level_line");
    auto writeRows = [&](const std::vector<double>& rows) {
        if (levelLine != nullptr) SurfaceElements::WriteRows(*levelLine, rows, 4);
        SurfaceElements::SetNumber(params, "int_level_line", static_cast<double>(rows.size() / 4));
    };
    // A surface without triangles shows no contour lines.
    if (triangles.IsEmpty()) return writeRows({});

    Geometry::CustomIrregularPolygon2D outline;
    if (API_AddParType* sect = SurfaceElements::Array(params, "pArraySectPoints")) {
        GetTervaSurfacePolygon(params, outline, API_Coord{0.0, 0.0});
        GS::Array<API_Coord> coords;
        GS::Array<Int32> ends;
        GS::Array<API_PolyArc> arcs;
        outline.CopyPolygonData(coords, ends, arcs);
        if (ends.GetSize() >= 2 && ends[1] >= 1) {
            std::vector<double> rows;
            for (Int32 i = 1; i <= ends[1] && i < static_cast<Int32>(coords.GetSize()); ++i) rows.insert(rows.end(), {coords[i].x, coords[i].y});
            SurfaceElements::WriteRows(*sect, rows, 2);
        }
    }

    for (GS::UIndex i = 0; i < triangles.GetSize(); ++i)
        for (int k = 0; k < 3; ++k) triangles[i][k].z += baseHeight;
    const double top = end + Coincidence;

    TypVektor<ContourInfo> segments;
    // An interval that is not a positive number draws nothing.
    if (std::isfinite(interval) && interval > 0.0 && std::isfinite(start) && !std::isnan(top)) {
        // The levels the surface spans, at most MaxLevels of them from the lowest.
        double low = triangles[0][0].z, high = low;
        for (GS::UIndex i = 0; i < triangles.GetSize(); ++i)
            for (int k = 0; k < 3; ++k) low = std::min(low, triangles[i][k].z), high = std::max(high, triangles[i][k].z);
        // (one level more on either side: an edge is cut a little beyond its ends)
        const double kLow = std::max(0.0, std::floor((low - start) / interval) - 1.0);
        double kHigh = std::min(std::floor((top - start) / interval), std::ceil((high - start) / interval) + 1.0);
        if (kHigh - kLow + 1.0 > MaxLevels) {
            kHigh = kLow + MaxLevels - 1.0;
            ACAPI_WriteReport("The terrain surface spans more contour levels than are drawn; only the lowest 10000 are drawn.", false);
        }

        const SurfaceGeometry::TriangleIndex index(triangles);
        OutlineCells cells(outline, triangles.GetSize());
        const bool clip = !outline.IsEmpty();
        for (GS::UIndex i = 0; i < triangles.GetSize(); ++i) {
            const Geometry::Triangle3D& t = triangles[i];
            double zmin = t[0].z, zmax = t[0].z;
            for (int k = 1; k < 3; ++k) {
                if (t[k].z < zmin - Coincidence) zmin = t[k].z;
                if (t[k].z > zmax + Coincidence) zmax = t[k].z;
            }
            if (zmax - zmin < Coincidence) continue;
            const double n = std::trunc((zmax - zmin) / interval + 1.0);
            if (!(n >= 0.0)) continue;
            const double g = std::trunc((zmin - start) / interval);
            const double first = std::max(g, kLow), last = std::min(g + n, kHigh);
            for (double k = first; k <= last; k += 1.0) {
                const double h = start + k * interval;
                if (h > top) continue;
                Geometry::Coord p1, p2;
                if (!CutTriangle(t, h, p1, p2)) continue;
                const double length = std::sqrt((p2.x - p1.x) * (p2.x - p1.x) + (p2.y - p1.y) * (p2.y - p1.y));
                const double vx = -(p2.y - p1.y) / length, vy = (p2.x - p1.x) / length;
                const bool flag = Uphill(index, (p1.x + p2.x) / 2, (p1.y + p2.y) / 2, vx, vy, h, false);
                const double z = h - baseHeight;
                if (!clip) {
                    segments.Append(ContourInfo{p1.x, p1.y, z, p2.x, p2.y, z, flag});
                    continue;
                }
                const GS::Array<Geometry::Sector> pieces = cells.Cut(Geometry::Sector(p1, p2));
                for (const Geometry::Sector& piece : pieces) {
                    const bool same = piece.c1 == p1 && piece.c2 == p2;
                    const bool pieceFlag =
                        same ? flag : Uphill(index, (piece.c1.x + piece.c2.x) / 2, (piece.c1.y + piece.c2.y) / 2, vx, vy, h, flag);
                    segments.Append(ContourInfo{piece.c1.x, piece.c1.y, z, piece.c2.x, piece.c2.y, z, pieceFlag});
                }
            }
        }
    }
    OrganizeContours(segments);

    PolyLineData record;
    CDataStorage::LoadFromElement(fillHeader, record);
    const double angleLimit = record.angleLimit;
    std::vector<double> rows;
    const GS::UIndex m = segments.GetSize();
    rows.reserve(static_cast<std::size_t>(m) * 8);
    auto row = [&rows](double x, double y, double z, bool starts) { rows.insert(rows.end(), {x, y, z + RowLift, starts ? 1.0 : 0.0}); };
    for (GS::UIndex i = 0; i < m; ++i) {
        const ContourInfo& s = segments[i];
        if (i == 0) {
            row(s.startX, s.startY, s.startZ, true);
            continue;
        }
        const ContourInfo& p = segments[i - 1];
        const GEOM::Vector2D before(p.endX - p.startX, p.endY - p.startY), after(s.endX - s.startX, s.endY - s.startY);
        if (StartsAt(s, p.endX, p.endY, p.endZ) && before.GetAngle(after) <= angleLimit) {
            row(s.startX, s.startY, s.startZ, false);
        } else {
            row(p.endX, p.endY, p.endZ, false);
            row(s.startX, s.startY, s.startZ, true);
        }
    }
    if (m > 0) row(segments[m - 1].endX, segments[m - 1].endY, segments[m - 1].endZ, false);
    writeRows(rows);
}

void Tervalon::OrganizeContours(TypVektor<ContourInfo>& list)
{
    const std::size_t n = list.GetSize();
    if (n == 0) return;
    // Every segment end, found again within the tolerance.
    SurfaceGeometry::PointIndex ends(true, 2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const ContourInfo& s = list[static_cast<GS::UIndex>(i)];
        ends.Add(s.startX, s.startY, s.startZ);
        ends.Add(s.endX, s.endY, s.endZ);
    }
    std::vector<bool> taken(n, false);
    const ContourInfo reference = list[0];
    std::deque<ContourInfo> chain{reference};

    // The first segment still in the list that joins the chain (or repeats the reference), with the way it
    // joins: 1 repeat, 2 reversed to the front, 3 to the front, 4 reversed to the end, 5 to the end.
    auto next = [&](int& how) {
        std::size_t best = n;
        auto consider = [&](double x, double y, double z) {
            for (const int e : ends.FindAll(x, y, z)) {
                const std::size_t s = static_cast<std::size_t>(e / 2);
                if (s < best && !taken[s]) best = s;
            }
        };
        const ContourInfo& front = chain.front();
        const ContourInfo& back = chain.back();
        consider(front.startX, front.startY, front.startZ);
        consider(back.endX, back.endY, back.endZ);
        // Repeats of the reference lie among the segments at its start.
        for (const int e : ends.FindAll(reference.startX, reference.startY, reference.startZ)) {
            const std::size_t s = static_cast<std::size_t>(e / 2);
            if (s >= best || taken[s]) continue;
            const ContourInfo& c = list[static_cast<GS::UIndex>(s)];
            const bool repeat = (StartsAt(c, reference.startX, reference.startY, reference.startZ) &&
                                 EndsAt(c, reference.endX, reference.endY, reference.endZ)) ||
                                (StartsAt(c, reference.endX, reference.endY, reference.endZ) &&
                                 EndsAt(c, reference.startX, reference.startY, reference.startZ));
            if (repeat) best = s;
        }
        if (best == n) return best;
        const ContourInfo& c = list[static_cast<GS::UIndex>(best)];
        if ((StartsAt(c, reference.startX, reference.startY, reference.startZ) && EndsAt(c, reference.endX, reference.endY, reference.endZ)) ||
            (StartsAt(c, reference.endX, reference.endY, reference.endZ) && EndsAt(c, reference.startX, reference.startY, reference.startZ)))
            how = 1;
        else if (StartsAt(c, front.startX, front.startY, front.startZ))
            how = 2;
        else if (EndsAt(c, front.startX, front.startY, front.startZ))
            how = 3;
        else if (EndsAt(c, back.endX, back.endY, back.endZ))
            how = 4;
        else
            how = 5;
        return best;
    };
    for (;;) {
        int how = 0;
        const std::size_t s = next(how);
        if (s == n) break;
        taken[s] = true;
        const ContourInfo& c = list[static_cast<GS::UIndex>(s)];
        switch (how) {
            case 2: chain.push_front(Reversed(c)); break;
            case 3: chain.push_front(c); break;
            case 4: chain.push_back(Reversed(c)); break;
            case 5: chain.push_back(c); break;
            default: break;  // a repeat of the reference
        }
    }

    // The rest keeps its order; the chain goes before the first segment starting higher than the chain,
    // with the higher terrain on its right at its middle segment.
    std::vector<ContourInfo> rest;
    for (std::size_t i = 0; i < n; ++i)
        if (!taken[i]) rest.push_back(list[static_cast<GS::UIndex>(i)]);
    std::size_t position = rest.size();
    for (std::size_t i = 0; i < rest.size(); ++i)
        if (rest[i].startZ > chain.front().startZ + Coincidence) {
            position = i;
            break;
        }
    const std::size_t c = chain.size();
    const ContourInfo& deciding = chain[std::min((c + 1) / 2, c - 1)];
    std::vector<ContourInfo> joined;
    if (deciding.uphill)
        for (std::size_t i = c; i-- > 0;) joined.push_back(Reversed(chain[i]));
    else
        joined.assign(chain.begin(), chain.end());
    rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(position), joined.begin(), joined.end());
    TypVektor<ContourInfo> result;
    for (const ContourInfo& s : rest) result.Append(s);
    list = std::move(result);
}
