// PolygonCreator: crossing, sides and nodes, walking faces, classifying them and handing them out.
#include "foundation/PolygonCreator.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/GEOM.hpp"
#include "Geometry/Arcs.hpp"
#include "Geometry/Sectors.hpp"

namespace {

constexpr double kEps = 0.00001;
constexpr double kMinSideLengthSqr = kEps * kEps;  // 1.0000000000000002e-10
// Tolerance in radians for the sum of a face's corner angles; wider than kEps because AddPolygon
// adds up one rounded angle per corner.
constexpr double kTurnEps = 0.0001;

bool Near(double ax, double ay, double bx, double by) { return std::fabs(ax - bx) < kEps && std::fabs(ay - by) < kEps; }
bool Near(const API_Coord& a, const API_Coord& b) { return Near(a.x, a.y, b.x, b.y); }

GEOM::Vector2D Unit(const API_Coord& from, const API_Coord& to)
{
    GEOM::Vector2D v(to.x - from.x, to.y - from.y);
    v.Normalize();
    return v;
}

// Direction angle in [0, 2 pi); a value a rounding step below 2 pi is 0.
double Wrapped(double angle) { return angle >= 2.0 * GEOM::Pi - 1e-12 ? 0.0 : angle; }
double ClockAngle(double x, double y) { return Wrapped(GEOM::Vector2D(x, y).GetClockAngle()); }

// The arc of a piece; false when the piece is straight or its arc is degenerate (then taken as straight).
bool ArcOf(const CutArcLine& piece, Geometry::GenArc* arc)
{
    if (piece.IsStraight()) return false;
    return Geometry::SetGenArc(*arc, Geometry::Coord(piece.begC), Geometry::Coord(piece.endC), piece.arcAngle);
}

// The chord between the end points, so it stands for the piece itself only where ArcOf returned
// false.
Geometry::Sector SectorOf(const CutArcLine& piece)
{
    return Geometry::Sector(Geometry::Coord(piece.begC), Geometry::Coord(piece.endC));
}

void AddToBoth(CutArcLineWithPoints& a, CutArcLineWithPoints& b, const Geometry::Coord& p)
{
    a.AddXPoint(p.x, p.y);
    b.AddXPoint(p.x, p.y);
}

int CrossStraight(CutArcLineWithPoints& a, CutArcLineWithPoints& b)
{
    Geometry::Coord r1, r2;
    const Int32 n = Geometry::XSectorsEps(SectorOf(a), SectorOf(b), 1, kEps, kEps, &r1, &r2);
    if (n >= 1) AddToBoth(a, b, r1);
    if (n >= 2) AddToBoth(a, b, r2);
    return n;
}

// Signed area of a closed walk given as chords with arc angles (circular segments added).
double WalkArea(const GS::Array<API_Coord>& pts, const GS::Array<double>& arcAngles)
{
    double area = 0.0;
    // Only consecutive pairs are summed, so the caller has to repeat the first point at the end of
    // the list.
    for (UInt32 k = 0; k + 1 < pts.GetSize(); ++k) {
        const API_Coord& p = pts[k];
        const API_Coord& q = pts[k + 1];
        area += (p.x * q.y - q.x * p.y) * 0.5;
        const double a = arcAngles[k];
        if (std::fabs(a) >= kEps) {
            const double c = std::hypot(q.x - p.x, q.y - p.y);
            const double s = std::sin(std::fabs(a) * 0.5);
            if (s > 0.0) {
                const double r = c / (2.0 * s);
                // The area between chord and arc, with the sign of the angle. A half circle over a
                // chord of 2 has s = 1 and r = 1 and adds pi / 2.
                area += r * r * (a - std::sin(a)) * 0.5;
            }
        }
    }
    return area;
}

}  // namespace

// ---- pieces -----------------------------------------------------------------------------------------------

bool CutArcLine::IsStraight() const { return std::fabs(arcAngle) < kEps; }

double CutArcLine::GetLength() const { return std::hypot(endC.x - begC.x, endC.y - begC.y); }

double CutArcLine::GetAngle(bool atEnd) const
{
    Geometry::GenArc arc;
    if (!ArcOf(*this, &arc)) {
        return atEnd ? ClockAngle(begC.x - endC.x, begC.y - endC.y) : ClockAngle(endC.x - begC.x, endC.y - begC.y);
    }
    const Geometry::Coord c = arc.GetOrigo();
    const API_Coord& p = atEnd ? endC : begC;
    // The arc leaves at a right angle to its radius. A counter-clockwise arc beginning at (1, 0)
    // around (0, 0) has (-1, 0) as the vector to the centre and sets off along (0, 1), a clockwise
    // quarter turn from it.
    GEOM::Vector2D toCentre(c.x - p.x, c.y - p.y);
    const bool ccwArc = arcAngle > kEps;
    // Leaving the begin point along the arc, or the end point back along it.
    toCentre.Rotate90(atEnd ? ccwArc : !ccwArc);
    return Wrapped(toCentre.GetClockAngle());
}

void CutArcLineWithPoints::AddXPoint(double x, double y)
{
    // Stays 0 for a point at an arc's begin, so that rounding cannot turn its angle into nearly a
    // full turn and sort it last.
    double position = 0.0;
    Geometry::GenArc arc;
    if (!ArcOf(*this, &arc)) {
        position = std::hypot(x - begC.x, y - begC.y);
    } else if (!Near(x, y, begC.x, begC.y)) {
        const Geometry::Coord c = arc.GetOrigo();
        const double rel = std::fabs(Geometry::CalcAngleRelToGenArcBeg(arc, Geometry::ArcTan(y - c.y, x - c.x)));
        // The sign follows the arc angle, which lets BuildSides take the difference of two
        // neighbouring positions as the signed angle of the side between them.
        position = arcAngle > 0.0 ? rel : -rel;
    }
    const double absPos = std::fabs(position);
    for (UInt32 i = 0; i < xPoints.GetSize(); ++i) {
        const double listed = std::fabs(xPoints[i].position);
        // The tolerance is a length on a straight piece and an angle in radians on an arc. Because
        // near positions are refused, repeated crossings of the same two pieces do no harm.
        if (std::fabs(absPos - listed) < kEps) return;
        if (absPos < listed - kEps) {
            xPoints.Insert(i, XPoint{x, y, position});
            return;
        }
    }
    xPoints.Append(XPoint{x, y, position});
}

// Points go into both pieces, so one call per pair is enough. The result counts the points found,
// including those AddXPoint refuses because they are already listed. An arc that ArcOf cannot
// build is crossed as its chord.
int CutArcLineWithPoints::CrossWithOther(CutArcLineWithPoints& other)
{
    Geometry::GenArc a1, a2;
    const bool arc1 = ArcOf(*this, &a1);
    const bool arc2 = ArcOf(other, &a2);
    if (!arc1 && !arc2) return CrossStraight(*this, other);
    Geometry::Coord res[2];
    if (arc1 != arc2) {
        const Int32 n = arc1 ? Geometry::XGenArcSectorEps(a1, SectorOf(other), kEps, res)
                             : Geometry::XGenArcSectorEps(a2, SectorOf(*this), kEps, res);
        for (Int32 i = 0; i < n; ++i) AddToBoth(*this, other, res[i]);
        return n;
    }
    const Int32 n = Geometry::XGenArcs(a1, a2, res);
    for (Int32 i = 0; i < n; ++i) AddToBoth(*this, other, res[i]);
    if (n > 0) return n;
    int added = 0;
    // Reached when two arcs report no crossing: an end point they have in common is then entered
    // in both, so that the arcs stay joined there.
    for (const API_Coord* p : {&begC, &endC}) {
        if (Near(*p, other.begC) || Near(*p, other.endC)) {
            AddToBoth(*this, other, Geometry::Coord(*p));
            ++added;
        }
    }
    return added;
}

// ---- builder -----------------------------------------------------------------------------------------------

void PolygonCreator::Clear()
{
    pieces.Clear();
    sides.Clear();
    nodes.Clear();
    faces.Clear();
    sideBegNode.Clear();
    sideEndNode.Clear();
}

void PolygonCreator::AddCutLine(const API_Coord& beg, const API_Coord& end, ELineType lineType)
{
    const GEOM::Vector2D dir = Unit(beg, end);
    for (UInt32 i = 0; i < pieces.GetSize(); ++i) {
        CutArcLineWithPoints& p = pieces[i];
        if (p.lineType != lineType || !p.IsStraight()) continue;
        // The direction counts, not just the line: a new line running back over an existing piece
        // is not merged with it.
        if (!(Unit(p.begC, p.endC) == dir)) continue;
        if (Near(p.endC, beg)) {
            p.endC = end;
            return;
        }
        if (Near(p.begC, end)) {
            p.begC = beg;
            return;
        }
    }
    CutArcLineWithPoints piece(CutArcLine(beg, end, 0.0, lineType));
    if (lineType == CutLine) pieces.Append(piece);
    else pieces.Insert(0, piece);
}

void PolygonCreator::AddCutArc(const API_Coord& beg, const API_Coord& end, double arcAngle, ELineType lineType)
{
    // Arcs go to the end whatever their type, so a boundary arc may follow cut lines.
    // AppendSideLine copes with either order by letting a boundary override a cut line.
    pieces.Append(CutArcLineWithPoints(CutArcLine(beg, end, arcAngle, lineType)));
}

void PolygonCreator::Cross(bool twoPasses)
{
    const int passes = twoPasses ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        for (UInt32 i = 0; i < pieces.GetSize(); ++i) {
            // Both ends are listed before any crossing, so a piece that meets nothing still has
            // the two points that make it a side. In the second pass they are offered again and
            // refused as repeats.
            pieces[i].AddXPoint(pieces[i].begC.x, pieces[i].begC.y);
            pieces[i].AddXPoint(pieces[i].endC.x, pieces[i].endC.y);
        }
        const UInt32 n = pieces.GetSize();
        if (!twoPasses) {
            // Starting at i + 1 visits each pair once, which suffices because CrossWithOther
            // enters the points in both pieces.
            for (UInt32 i = 0; i < n; ++i)
                for (UInt32 j = i + 1; j < n; ++j) pieces[i].CrossWithOther(pieces[j]);
        } else if (pass == 0) {
            for (UInt32 i = 0; i < n; ++i) {
                if (pieces[i].lineType != CutLine) continue;
                for (UInt32 j = 0; j < n; ++j)
                    if (pieces[j].lineType != CutLine) pieces[i].CrossWithOther(pieces[j]);
            }
        } else {
            GS::Array<UInt32> poor;
            // Collected before the cut lines are crossed with each other, so points gained from
            // that crossing do not save a line. The lines found here still take part in the
            // crossing below, and the points they leave on others remain.
            for (UInt32 i = 0; i < n; ++i)
                if (pieces[i].lineType == CutLine && pieces[i].xPoints.GetSize() < 2) poor.Push(i);
            for (UInt32 i = 0; i < n; ++i)
                for (UInt32 j = 0; j < n; ++j) {
                    if (i == j) continue;
                    // Only pairs of the same kind are left for this pass: cut line with cut line,
                    // or boundary with boundary. Mixed pairs were crossed in the first pass.
                    if ((pieces[i].lineType == CutLine) != (pieces[j].lineType == CutLine)) continue;
                    pieces[i].CrossWithOther(pieces[j]);
                }
            // Deleting from the highest index down keeps the remaining indexes in poor valid.
            for (UInt32 k = poor.GetSize(); k > 0; --k) pieces.Delete(poor[k - 1]);
        }
    }
}

Int32 PolygonCreator::AppendSideLine(const CutArcLine& side)
{
    const double dx = side.endC.x - side.begC.x, dy = side.endC.y - side.begC.y;
    // The chord is tested, so an arc whose ends coincide, such as an undivided full circle, is
    // refused as well.
    if (dx * dx + dy * dy <= kMinSideLengthSqr) return 0;
    const bool straight = side.IsStraight();
    for (UInt32 s = 1; s < sides.GetSize(); ++s) {
        CutArcLine& e = sides[s];
        const bool same = Near(e.begC, side.begC) && Near(e.endC, side.endC);
        const bool reverse = Near(e.begC, side.endC) && Near(e.endC, side.begC);
        // A curve run backwards has the opposite arc angle: an arc from A to B with 0.5 is the
        // same side as one from B to A with -0.5.
        bool repeat = false;
        if (straight) repeat = (same || reverse) && std::fabs(e.arcAngle - side.arcAngle) < kEps;
        else repeat = (same && std::fabs(e.arcAngle - side.arcAngle) < kEps) ||
                      (reverse && std::fabs(e.arcAngle + side.arcAngle) < kEps);
        if (repeat) {
            if (side.lineType != CutLine) {
                // A boundary overrides a cut line lying on it, and the side then runs the boundary's way:
                // boundary sides are walked forwards only.
                if (e.lineType == CutLine && !same) ReverseSide(static_cast<Int32>(s));
                sides[s].lineType = side.lineType;
            }
            // Returned as well when the offer has just changed the type of a listed side, so 0
            // does not mean that nothing happened.
            return 0;
        }
    }
    sides.Append(side);
    const Int32 s = static_cast<Int32>(sides.GetSize()) - 1;
    // The sign tells the nodes which end they hold: minus for the end point, plus for the begin
    // point. Both angles point away from their node, which the sorting and the face walk rely on.
    AddXPoint(side.endC.x, side.endC.y, -s, side.GetAngle(true));
    AddXPoint(side.begC.x, side.begC.y, s, side.GetAngle(false));
    return s;
}

void PolygonCreator::ReverseSide(Int32 s)
{
    CutArcLine& side = sides[static_cast<UInt32>(s)];
    // Swapping the ends and negating the angle together leave the curve where it was; doing one
    // without the other would bulge an arc to the opposite side.
    std::swap(side.begC, side.endC);
    side.arcAngle = -side.arcAngle;
    // The entries keep their angles: each is the direction in which the side leaves its node.
    for (UInt32 n = 0; n < nodes.GetSize(); ++n)
        for (UInt32 k = 0; k < nodes[n].sides.GetSize(); ++k)
            if (std::abs(nodes[n].sides[k].side) == s) nodes[n].sides[k].side = -nodes[n].sides[k].side;
    // NodeAt reads these two tables and not the node entries, so they have to turn together with
    // the side.
    std::swap(sideBegNode[static_cast<UInt32>(s)], sideEndNode[static_cast<UInt32>(s)]);
}

void PolygonCreator::AddXPoint(double x, double y, Int32 side, double angle)
{
    // The first node within tolerance is taken and keeps the coordinates it was created with;
    // later points do not move it.
    UInt32 n = 0;
    while (n < nodes.GetSize() && !Near(nodes[n].x, nodes[n].y, x, y)) ++n;
    if (n == nodes.GetSize()) {
        CrossPoint node;
        node.x = x;
        node.y = y;
        nodes.Append(node);
    }
    TypVektor<SideLineData>& entries = nodes[n].sides;
    // Ascending order of angle is what WalkFaces uses to find the neighbouring side. Entries whose
    // angles agree within kEps stay in order of arrival.
    UInt32 at = 0;
    while (at < entries.GetSize() && !(entries[at].angle > angle + kEps)) ++at;
    entries.Insert(at, SideLineData{side, angle});
    // Both tables are indexed by the unsigned side number and grow on demand. -1 marks an end that
    // has no node, as in entry 0.
    const UInt32 s = static_cast<UInt32>(std::abs(side));
    while (sideBegNode.GetSize() <= s) sideBegNode.Append(-1);
    while (sideEndNode.GetSize() <= s) sideEndNode.Append(-1);
    (side > 0 ? sideBegNode : sideEndNode)[s] = static_cast<Int32>(n);
}

bool PolygonCreator::GetxPointIndexesForSide(Int32 side, Int32* first, Int32* second) const
{
    const Int32 s = std::abs(side);
    Int32 found[2] = {-1, -1};
    int count = 0;
    // A node counts once however many entries of the side it holds, so a side with both ends at
    // the same node gives one index and the result false.
    for (UInt32 n = 0; n < nodes.GetSize() && count < 2; ++n)
        for (UInt32 k = 0; k < nodes[n].sides.GetSize(); ++k)
            if (std::abs(nodes[n].sides[k].side) == s) {
                found[count++] = static_cast<Int32>(n);
                break;
            }
    if (first) *first = found[0];
    if (second) *second = found[1];
    return count == 2;
}

void PolygonCreator::BuildSides()
{
    nodes.Clear();
    sides.Clear();
    sideBegNode.Clear();
    sideEndNode.Clear();
    // Walking direction is stored as the sign of the side number, and 0 has no sign, so the first
    // real side must be number 1.
    sides.Append(CutArcLine());
    for (UInt32 i = 0; i < pieces.GetSize(); ++i) {
        const CutArcLineWithPoints& p = pieces[i];
        for (UInt32 k = 0; k + 1 < p.xPoints.GetSize(); ++k) {
            const XPoint& a = p.xPoints[k];
            const XPoint& b = p.xPoints[k + 1];
            // Positions on an arc are signed angles: an arc of 1.5 crossed at 0.5 gives sides of
            // 0.5 and 1.0, one of -1.5 gives -0.5 and -1.0. On a straight piece they are lengths,
            // so the angle is set to 0.
            const double angle = p.IsStraight() ? 0.0 : b.position - a.position;
            AppendSideLine(CutArcLine(API_Coord{a.x, a.y}, API_Coord{b.x, b.y}, angle, p.lineType));
        }
    }
}

// Sides with an end where nothing else meets (spurs, dangling lines) bound no face; they are taken out
// of the nodes, repeatedly, so that the walks around the faces they poke into still close.
void PolygonCreator::DropDanglingSides()
{
    bool changed = true;
    while (changed) {
        changed = false;
        for (UInt32 n = 0; n < nodes.GetSize(); ++n) {
            if (nodes[n].sides.GetSize() != 1) continue;
            const Int32 signedSide = nodes[n].sides[0].side;
            const Int32 s = std::abs(signedSide);
            // Only the node entries go. The side stays in the list, because removing it would
            // shift the numbers of the sides after it.
            nodes[n].sides.Clear();
            const Int32 other = signedSide > 0 ? sideEndNode[s] : sideBegNode[s];
            if (other >= 0) {
                TypVektor<SideLineData>& entries = nodes[other].sides;
                for (UInt32 k = 0; k < entries.GetSize(); ++k)
                    if (std::abs(entries[k].side) == s) {
                        // This may leave the other node with a single entry, which is why the
                        // outer loop runs until a round changes nothing; a chain of dangling sides
                        // is taken off link by link.
                        entries.Delete(k);
                        break;
                    }
            }
            changed = true;
        }
    }
}

Int32 PolygonCreator::NodeAt(Int32 signedSide, bool atWalkEnd) const
{
    const Int32 s = std::abs(signedSide);
    const bool forward = signedSide > 0;
    // A forward walk ends at the side's end node and a backward walk starts there; the other two
    // cases give the begin node.
    return (forward == atWalkEnd) ? sideEndNode[s] : sideBegNode[s];
}

API_Coord PolygonCreator::WalkStart(Int32 signedSide) const
{
    const CutArcLine& side = sides[std::abs(signedSide)];
    return signedSide > 0 ? side.begC : side.endC;
}

API_Coord PolygonCreator::WalkEnd(Int32 signedSide) const
{
    const CutArcLine& side = sides[std::abs(signedSide)];
    return signedSide > 0 ? side.endC : side.begC;
}

bool PolygonCreator::WalkAllowed(Int32 signedSide, bool holesOneWay, bool bothWays) const
{
    // A one-way boundary is walked from begin to end, so no face is traced on its other side. Cut
    // lines may be walked both ways because a face can lie on either side of them.
    if (bothWays || signedSide > 0) return true;
    const ELineType type = sides[std::abs(signedSide)].lineType;
    if (type == OuterBoundary) return false;
    if (type == HoleBoundary && holesOneWay) return false;
    return true;
}

// Tries each entry of each node as the first side of a face and follows the sides until the start
// node is reached again. The same face is found from several of its nodes; AddPolygon refuses the
// repeats and the walks that run round the outside.
void PolygonCreator::WalkFaces(bool holesOneWay, bool bothWays)
{
    for (UInt32 n = 0; n < nodes.GetSize(); ++n) {
        for (UInt32 e = 0; e < nodes[n].sides.GetSize(); ++e) {
            APolygon face;
            Int32 current = nodes[n].sides[e].side;
            if (!WalkAllowed(current, holesOneWay, bothWays)) continue;
            face.sides.Append(current);
            Int32 node = NodeAt(current, true);
            while (node >= 0) {
                const TypVektor<SideLineData>& entries = nodes[node].sides;
                const UInt32 count = entries.GetSize();
                Int32 at = -1;
                for (Int32 k = static_cast<Int32>(count) - 1; k >= 0; --k)
                    if (std::abs(entries[k].side) == std::abs(current)) {
                        at = k;
                        break;
                    }
                if (at < 0) break;
                // The entry before the arriving side, wrapping from first to last, is the sharpest
                // left turn and keeps the face on the left. Arriving eastwards, the side's own
                // entry is at pi; with others at pi / 2 and 3 pi / 2 the walk goes on along pi /
                // 2, to the north.
                const Int32 next = entries[at > 0 ? at - 1 : count - 1].side;
                // A forbidden side ends the walk; no other side is tried in its place, since that
                // would cut across a neighbouring face.
                if (std::abs(next) == std::abs(current) || !WalkAllowed(next, holesOneWay, bothWays)) break;
                bool held = false;
                // No side may occur twice in a face, in either direction. This also guarantees
                // that the walk ends, as there are finitely many sides.
                for (UInt32 k = 0; k < face.sides.GetSize() && !held; ++k) held = std::abs(face.sides[k]) == std::abs(next);
                if (held) break;
                face.sides.Append(next);
                current = next;
                node = NodeAt(current, true);
                if (node == static_cast<Int32>(n)) {
                    AddPolygon(face);
                    break;
                }
            }
        }
    }
}

bool PolygonCreator::AddPolygon(const APolygon& face)
{
    const UInt32 n = face.sides.GetSize();
    if (n < 2) return false;
    double sum = 0.0;
    for (UInt32 k = 0; k < n; ++k) {
        const Int32 s = face.sides[k];
        const Int32 t = face.sides[(k + 1) % n];
        const API_Coord s0 = WalkStart(s), s1 = WalkEnd(s);
        const API_Coord t0 = WalkStart(t), t1 = WalkEnd(t);
        // The corner angle on the left of the walk is the direction back along s minus the
        // direction onwards along t, both taken from the chords even for arcs.
        double a1 = ClockAngle(s0.x - s1.x, s0.y - s1.y);
        const double a2 = ClockAngle(t1.x - t0.x, t1.y - t0.y);
        if (a1 < a2 - kEps) a1 += 2.0 * GEOM::Pi;
        sum += std::fabs(a1 - a2);
    }
    // The corners of a simple polygon add up to (n - 2) pi when they are measured on its inside. A
    // counter-clockwise square gives 4 * pi / 2 = 2 pi and passes; walked clockwise it gives 4 * 3
    // pi / 2 = 6 pi and is refused.
    if (!(std::fabs(sum - (static_cast<double>(n) - 2.0) * GEOM::Pi) < kTurnEps)) return false;
    if (n == 2) {
        // Both walks around a face of two arcs pass the turning test: keep the counter-clockwise one.
        GS::Array<API_Coord> pts;
        GS::Array<double> arcs;
        for (UInt32 k = 0; k < n; ++k) {
            const Int32 s = face.sides[k];
            pts.Push(WalkStart(s));
            arcs.Push(s > 0 ? sides[s].arcAngle : -sides[-s].arcAngle);
        }
        // WalkArea needs the closed list, with the first point repeated.
        pts.Push(WalkStart(face.sides[0]));
        if (!(WalkArea(pts, arcs) > 0.0)) return false;
    }
    for (UInt32 f = 0; f < faces.GetSize(); ++f) {
        const APolygon& other = faces[f];
        if (other.sides.GetSize() != n) continue;
        bool all = true;
        // Start side and direction are ignored. Finding every side of one face in the other is
        // enough for equality, because the counts agree and WalkFaces lets no side occur twice.
        for (UInt32 i = 0; i < n && all; ++i) {
            bool found = false;
            for (UInt32 j = 0; j < n && !found; ++j) found = std::abs(other.sides[i]) == std::abs(face.sides[j]);
            all = found;
        }
        if (all) return false;
    }
    APolygon kept = face;
    kept.status = APolygon::Unclassified;
    faces.Append(kept);
    return true;
}

bool PolygonCreator::InsideKeptFace(UInt32 face) const
{
    Geometry::CustomIrregularPolygon2D polygon;
    if (!GetPolygon(static_cast<Int32>(face), polygon)) return false;
    // A point well inside the face: the middle of its first inside stretch through the box centre.
    const Geometry::Box2DData box = polygon.GetBoundBox();
    const Geometry::Coord centre((box.xMin + box.xMax) * 0.5, (box.yMin + box.yMax) * 0.5);
    // The box centre itself may lie outside a concave face, so a horizontal line through it is cut
    // with the face and the middle of the first stretch is used.
    GS::Array<Geometry::Sector> across = polygon.CutLine(centre, Geometry::Vector(1.0, 0.0));
    if (across.IsEmpty()) return false;
    const Geometry::Coord p = Geometry::MidPoint(across[0].c1, across[0].c2);
    for (UInt32 g = 0; g < faces.GetSize(); ++g) {
        if (g == face || (faces[g].status != APolygon::HasBoundarySide && faces[g].status != APolygon::Inside)) continue;
        Geometry::CustomIrregularPolygon2D other;
        if (GetPolygon(static_cast<Int32>(g), other) && other.GetPosition(p, Geometry::BoundaryOutside) == Geometry::PositionInside)
            return true;
    }
    return false;
}

void PolygonCreator::UpdatePolygonStatRecursive()
{
    GS::Array<UInt32> open;
    for (UInt32 f = 0; f < faces.GetSize(); ++f) {
        APolygon& face = faces[f];
        // Faces classified by an earlier call keep their status and take part below as neighbours.
        if (face.status != APolygon::Unclassified) continue;
        bool boundary = false;
        for (UInt32 k = 0; k < face.sides.GetSize() && !boundary; ++k)
            boundary = sides[std::abs(face.sides[k])].lineType != CutLine;
        if (boundary) face.status = APolygon::HasBoundarySide;
        else open.Push(f);
    }
    // Neighbours of classified faces take their side of the boundary, until nothing changes; a face
    // that shares no side with them (a ring of cut lines) is inside when it lies within a face that is.
    bool changed = true;
    // Containment is tried a single time, after the spreading over shared sides has come to rest.
    // Faces it marks set changed again, so their own neighbours are still reached.
    bool containment = false;
    while (changed) {
        changed = false;
        for (UInt32 f : open) {
            APolygon& face = faces[f];
            if (face.status != APolygon::Unclassified) continue;
            for (UInt32 k = 0; k < face.sides.GetSize(); ++k) {
                const Int32 s = std::abs(face.sides[k]);
                Int32 decided = APolygon::Unclassified;
                for (UInt32 g = 0; g < faces.GetSize() && decided == APolygon::Unclassified; ++g) {
                    if (g == f || faces[g].status == APolygon::Unclassified) continue;
                    for (UInt32 j = 0; j < faces[g].sides.GetSize(); ++j)
                        if (std::abs(faces[g].sides[j]) == s) {
                            // A dropped neighbour passes on Dropped; either of the two kept states
                            // passes on Inside. The first classified face found on the side
                            // decides.
                            decided = faces[g].status == APolygon::Dropped ? APolygon::Dropped : APolygon::Inside;
                            break;
                        }
                }
                if (decided != APolygon::Unclassified) {
                    face.status = decided;
                    changed = true;
                    break;
                }
            }
        }
        if (!changed && !containment) {
            containment = true;
            for (UInt32 f : open) {
                if (faces[f].status != APolygon::Unclassified || !InsideKeptFace(f)) continue;
                faces[f].status = APolygon::Inside;
                changed = true;
            }
        }
    }
    bool anyKept = false;
    for (UInt32 f = 0; f < faces.GetSize(); ++f) {
        if (faces[f].status == APolygon::Unclassified) faces[f].status = APolygon::Dropped;
        anyKept = anyKept || faces[f].status != APolygon::Dropped;
    }
    // With no face kept, none is deleted: an arrangement of cut lines alone has no region to be
    // inside of, and its faces all stay in the list. The output methods do not look at the status.
    if (!anyKept) return;
    for (UInt32 f = faces.GetSize(); f > 0; --f)
        if (faces[f - 1].status == APolygon::Dropped) faces.Delete(f - 1);
}

void PolygonCreator::GeneratePolygons(bool holesOneWay, bool twoPasses, bool bothWays, bool drawSides)
{
    // The order is fixed: Cross lists the points at which BuildSides splits the pieces, the nodes
    // must be free of dangling sides before the walk, and the faces must exist before they are
    // classified.
    Cross(twoPasses);
    BuildSides();
    DropDanglingSides();
    WalkFaces(holesOneWay, bothWays);
    UpdatePolygonStatRecursive();
    if (drawSides) {
        for (UInt32 s = 1; s < sides.GetSize(); ++s) {
            API_Element line;
            line.header.typeID = API_LineID;
            line.header.layer = 1;
            line.line.linePen = 1;
            // Just the end points are passed on, so an arc appears as its chord. Sides taken out
            // of the nodes as dangling are drawn too.
            line.line.begC = sides[s].begC;
            line.line.endC = sides[s].endC;
            ACAPI_Element_Create(&line, nullptr);
        }
    }
}

// ---- output --------------------------------------------------------------------------------------------------

void PolygonCreator::FaceVertices(const APolygon& face, GS::Array<API_Coord>& coords, GS::Array<API_PolyArc>& arcs) const
{
    coords.Clear();
    arcs.Clear();
    const UInt32 n = face.sides.GetSize();
    if (n == 0) return;
    // A face of fewer than three sides gets the midpoints of its arcs as vertices, so that it is a
    // polygon of at least three vertices.
    const bool split = n < 3;
    coords.Push(API_Coord{0.0, 0.0});  // entry 0 holds no vertex
    // The start is pushed here and the end of each side in the loop, so the contour closes by
    // repeating its first vertex: four straight sides give five vertices.
    coords.Push(WalkStart(face.sides[0]));
    for (UInt32 k = 0; k < n; ++k) {
        const Int32 s = face.sides[k];
        const double angle = s > 0 ? sides[s].arcAngle : -sides[-s].arcAngle;
        const API_Coord beg = WalkStart(s), end = WalkEnd(s);
        const bool isArc = std::fabs(angle) >= kEps;
        Geometry::GenArc arc;
        if (isArc && split && Geometry::SetGenArc(arc, Geometry::Coord(beg), Geometry::Coord(end), angle)) {
            // Because entry 0 is unused, the last index is also the number of the current vertex.
            // For the first side b is 1, so a split arc covers 1 to 2 and 2 to 3, with half the
            // angle on each part.
            const Int32 b = static_cast<Int32>(coords.GetSize()) - 1;
            coords.Push(arc.GetPointAtAngle(angle * 0.5));
            arcs.Push(API_PolyArc{b, b + 1, angle * 0.5});
            arcs.Push(API_PolyArc{b + 1, b + 2, angle * 0.5});
        } else if (isArc) {
            const Int32 b = static_cast<Int32>(coords.GetSize()) - 1;
            arcs.Push(API_PolyArc{b, b + 1, angle});
        }
        coords.Push(end);
    }
}

bool PolygonCreator::GetPolygon(Int32 face, Geometry::CustomIrregularPolygon2D& polygon) const
{
    if (face < 0 || static_cast<UInt32>(face) >= faces.GetSize()) {
        polygon.Clear();
        return false;
    }
    GS::Array<API_Coord> coords;
    GS::Array<API_PolyArc> arcs;
    FaceVertices(faces[face], coords, arcs);
    const Int32 nVertices = static_cast<Int32>(coords.GetSize()) - 1;
    // The end index of each contour, preceded by 0 for the unused entry; a face has a single
    // contour, ending at its last vertex.
    const Int32 ends[2] = {0, nVertices};
    if (nVertices < 1 ||
        polygon.Create(coords.GetContent(), nVertices, arcs.GetContent(), static_cast<Int32>(arcs.GetSize()), ends, 1,
                       Geometry::PolyFlags_ElementPolygon) != NoError) {
        polygon.Clear();
        return false;
    }
    return true;
}

void PolygonCreator::GetPolygons(Geometry::CustomMultiIrregularPolygon2D& polygons) const
{
    for (UInt32 f = 0; f < faces.GetSize(); ++f) {
        Geometry::CustomIrregularPolygon2D polygon;
        // Faces that cannot be built are skipped, so a position in the output need not match the
        // face number.
        if (GetPolygon(static_cast<Int32>(f), polygon)) polygons.Push(polygon);
    }
}

void PolygonCreator::GetPolygons(GS::VAArray<Geometry::Polygon2DData>& polygons) const
{
    for (UInt32 f = 0; f < faces.GetSize(); ++f) {
        Geometry::CustomIrregularPolygon2D polygon;
        if (!GetPolygon(static_cast<Int32>(f), polygon)) continue;
        Geometry::Polygon2DData data;
        if (Geometry::ConvertPolygon2DToPolygon2DData(data, polygon) != NoError) continue;
        // Bounding box and orientation are worked out only where the status flags say they are
        // lacking, before the data is regularised. A face that fails a checked step is left out
        // and the others go on.
        if ((data.status & Geometry::Polygon2DData_BoundBoxComputed) == 0 && Geometry::GetPolygon2DDataBoundBox(data) != NoError)
            continue;
        if ((data.status & Geometry::Polygon2DData_Oriented) == 0) Geometry::OrientPolygon2DData(data);
        // This local array hides the member of the same name. One entry per face at most is handed
        // out, the first piece of the regularised result.
        GS::Array<Geometry::Polygon2DData> pieces;
        if (Geometry::RegularizePolygon2DData(data, true, 2, pieces) == NoError && !pieces.IsEmpty())
            polygons.Push(pieces[0]);
    }
}
