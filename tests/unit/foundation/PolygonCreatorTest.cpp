// The face builder: faces of hand-drawn arrangements of lines and arcs with their areas, the builder's
// rules for pieces, sides and faces, and the boundary operations and queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "HostFixture.hpp"
#include "foundation/PolygonCreator.hpp"
#include "foundation/RARUrud.hpp"

namespace {

constexpr double kPi = 3.14159265358979323846;

using Pts = std::vector<API_Coord>;

// Adds the closed outline through the points as cut lines (vertex k to k + 1 and the closing edge),
// as the volumetrics computation does.
void AddOutline(PolygonCreator& pc, const Pts& pts, ELineType type = CutLine)
{
    for (size_t k = 0; k < pts.size(); ++k) pc.AddCutLine(pts[k], pts[(k + 1) % pts.size()], type);
}

Pts Rect(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// Areas of the faces (arcs included), sorted.
std::vector<double> FaceAreas(const PolygonCreator& pc)
{
    Geometry::CustomMultiIrregularPolygon2D polys;
    pc.GetPolygons(polys);
    std::vector<double> areas;
    for (const auto& p : polys) areas.push_back(p.CalcSignedArea());
    std::sort(areas.begin(), areas.end());
    return areas;
}

void ExpectAreas(const PolygonCreator& pc, std::vector<double> expected)
{
    std::sort(expected.begin(), expected.end());
    const std::vector<double> got = FaceAreas(pc);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], expected[i], 1e-6) << "face " << i;
}

Geometry::Polygon2DData DataOf(const std::vector<Pts>& contours)
{
    std::vector<std::vector<Geometry::CustomIrregularPolygon2D::Vertex>> cs;
    for (const Pts& c : contours) {
        std::vector<Geometry::CustomIrregularPolygon2D::Vertex> vs;
        for (const API_Coord& p : c) vs.push_back({Geometry::Coord(p), 0.0});
        cs.push_back(vs);
    }
    Geometry::CustomIrregularPolygon2D poly;
    EXPECT_EQ(poly.SetContours(cs), NoError);
    Geometry::Polygon2DData data;
    EXPECT_EQ(Geometry::ConvertPolygon2DToPolygon2DData(data, poly), NoError);
    return data;
}

// One ring of the sides of all faces, each face's walk turned to start at the point they share.
APolygon RingThrough(const PolygonCreator& pc, const TypVektor<APolygon>& faces, const API_Coord& at)
{
    APolygon ring;
    for (UInt32 f = 0; f < faces.GetSize(); ++f) {
        const TypVektor<int>& s = faces[f].sides;
        UInt32 start = 0;
        for (UInt32 k = 0; k < s.GetSize(); ++k) {
            const CutArcLine& side = pc.sides[std::abs(s[k])];
            const API_Coord& from = s[k] > 0 ? side.begC : side.endC;
            if (from.x == at.x && from.y == at.y) start = k;
        }
        for (UInt32 k = 0; k < s.GetSize(); ++k) ring.sides.Append(s[(start + k) % s.GetSize()]);
    }
    return ring;
}

// ---- hand-drawn arrangements ---------------------------------------------------------------------------

TEST(PolygonCreatorFaces, TwoCrossingRectanglesGiveFiveFaces)
{
    PolygonCreator pc;
    AddOutline(pc, Rect(0, 0, 4, 2));
    AddOutline(pc, Rect(1, -1, 3, 3));
    pc.GeneratePolygons(true, false, false, false);
    // the overlap, the two ends of the first rectangle, the two ends of the second
    ExpectAreas(pc, {4, 2, 2, 2, 2});
    for (UInt32 f = 0; f < pc.faces.GetSize(); ++f) EXPECT_EQ(pc.faces[f].sides.GetSize(), 4u);
}

TEST(PolygonCreatorFaces, SquareWithAnArcSide)
{
    // The top side bulges upwards as a half circle of radius 1 around (1, 2).
    PolygonCreator pc;
    pc.AddCutLine({0, 0}, {2, 0}, CutLine);
    pc.AddCutLine({2, 0}, {2, 2}, CutLine);
    pc.AddCutArc({2, 2}, {0, 2}, kPi, CutLine);
    pc.AddCutLine({0, 2}, {0, 0}, CutLine);
    pc.GeneratePolygons(true, false, false, false);
    ExpectAreas(pc, {4 + kPi / 2});

    // The chord of the arc splits it into the square and the half disc.
    pc.Clear();
    pc.AddCutLine({0, 0}, {2, 0}, CutLine);
    pc.AddCutLine({2, 0}, {2, 2}, CutLine);
    pc.AddCutArc({2, 2}, {0, 2}, kPi, CutLine);
    pc.AddCutLine({0, 2}, {0, 0}, CutLine);
    pc.AddCutLine({0, 2}, {2, 2}, CutLine);
    pc.GeneratePolygons(true, false, false, false);
    ExpectAreas(pc, {4, kPi / 2});
}

TEST(PolygonCreatorFaces, RingOfTwoCirclesCutInHalves)
{
    // Circles of radius 1 and 2 around the origin, each of two half arcs, and the x axis from the
    // inner to the outer circle on both sides: the inner disc and the two halves of the ring.
    PolygonCreator pc;
    for (double r : {1.0, 2.0}) {
        pc.AddCutArc({r, 0}, {-r, 0}, kPi, CutLine);
        pc.AddCutArc({-r, 0}, {r, 0}, kPi, CutLine);
    }
    pc.AddCutLine({1, 0}, {2, 0}, CutLine);
    pc.AddCutLine({-2, 0}, {-1, 0}, CutLine);
    pc.GeneratePolygons(true, false, false, false);
    const double half = kPi * (4 - 1) / 2;
    ExpectAreas(pc, {kPi, half, half});
}

TEST(PolygonCreatorFaces, SpursOnTwoEdgesStillLeaveTheFace)
{
    PolygonCreator pc;
    AddOutline(pc, Rect(0, 0, 4, 4));
    pc.AddCutLine({2, 0}, {2, 1}, CutLine);  // from the bottom edge inwards
    pc.AddCutLine({4, 2}, {3, 2}, CutLine);  // from the right edge inwards
    pc.AddCutLine({1, 3}, {1.5, 3.5}, CutLine);  // touching nothing
    pc.GeneratePolygons(true, false, false, false);
    ExpectAreas(pc, {16});
}

// ---- the builder's rules -------------------------------------------------------------------------------

struct RuleCase {
    const char* name;
    std::function<void(PolygonCreator&)> build;
    std::function<void(const PolygonCreator&)> check;
};

TEST(PolygonCreatorRules, Table)
{
    const std::vector<RuleCase> cases = {
        {"single square: one counter-clockwise face of four vertices and the closing repeat",
         [](PolygonCreator& pc) { AddOutline(pc, Rect(0, 0, 1, 1)); },
         [](const PolygonCreator& pc) {
             ASSERT_EQ(pc.faces.GetSize(), 1u);
             Geometry::CustomIrregularPolygon2D poly;
             ASSERT_TRUE(pc.GetPolygon(0, poly));
             EXPECT_EQ(poly.GetVertexCount(), 4u);
             EXPECT_NEAR(poly.CalcSignedArea(), 1.0, 1e-12);
             EXPECT_EQ(poly.GetContourCoords(0, true).GetSize(), 5u);
         }},
        {"two squares sharing an edge: two faces, the shared side walked both ways",
         [](PolygonCreator& pc) {
             AddOutline(pc, Rect(0, 0, 1, 1));
             AddOutline(pc, Rect(1, 0, 2, 1));
         },
         [](const PolygonCreator& pc) {
             ASSERT_EQ(pc.faces.GetSize(), 2u);
             int shared = 0;
             for (UInt32 i = 0; i < pc.faces[0].sides.GetSize(); ++i)
                 for (UInt32 j = 0; j < pc.faces[1].sides.GetSize(); ++j)
                     if (pc.faces[0].sides[i] == -pc.faces[1].sides[j]) ++shared;
             EXPECT_EQ(shared, 1);
             ExpectAreas(pc, {1, 1});
         }},
        {"square with a diagonal: two triangles",
         [](PolygonCreator& pc) {
             AddOutline(pc, Rect(0, 0, 1, 1));
             pc.AddCutLine({0, 0}, {1, 1}, CutLine);
         },
         [](const PolygonCreator& pc) { ExpectAreas(pc, {0.5, 0.5}); }},
        {"cut lines end to end in the same direction merge; in opposite directions they do not",
         [](PolygonCreator& pc) {
             pc.AddCutLine({0, 0}, {1, 0}, CutLine);
             pc.AddCutLine({1, 0}, {2, 0}, CutLine);
             pc.AddCutLine({0, 5}, {1, 5}, CutLine);
             pc.AddCutLine({2, 5}, {1, 5}, CutLine);
         },
         [](const PolygonCreator& pc) {
             ASSERT_EQ(pc.pieces.GetSize(), 3u);
             EXPECT_EQ(pc.pieces[0].endC.x, 2.0);
         }},
        {"a T junction splits the other piece",
         [](PolygonCreator& pc) {
             pc.AddCutLine({0, 0}, {2, 0}, CutLine);
             pc.AddCutLine({1, 1}, {1, 0}, CutLine);
         },
         [](const PolygonCreator& pc) {
             EXPECT_EQ(pc.pieces[0].xPoints.GetSize(), 3u);
             EXPECT_EQ(pc.sides.GetSize(), 4u);  // placeholder and three sides
         }},
        {"a dangling line inside a square adds no face",
         [](PolygonCreator& pc) {
             AddOutline(pc, Rect(0, 0, 4, 4));
             pc.AddCutLine({1, 1}, {2, 2}, CutLine);
         },
         [](const PolygonCreator& pc) { ExpectAreas(pc, {16}); }},
        {"the same square twice gives one face",
         [](PolygonCreator& pc) {
             AddOutline(pc, Rect(0, 0, 1, 1));
             AddOutline(pc, Rect(0, 0, 1, 1));
         },
         [](const PolygonCreator& pc) { ExpectAreas(pc, {1}); }},
        {"a lens of two arcs: one face of two sides",
         [](PolygonCreator& pc) {
             pc.AddCutArc({0, 0}, {2, 0}, kPi / 2, CutLine);
             pc.AddCutArc({2, 0}, {0, 0}, kPi / 2, CutLine);
         },
         [](const PolygonCreator& pc) {
             ASSERT_EQ(pc.faces.GetSize(), 1u);
             EXPECT_EQ(pc.faces[0].sides.GetSize(), 2u);
             // two circular segments of radius sqrt(2) and angle pi/2
             ExpectAreas(pc, {2 * (2 * (kPi / 2 - 1) / 2)});
         }},
        {"an outer boundary with a cut line across: the two faces inside, nothing outside",
         [](PolygonCreator& pc) {
             AddOutline(pc, Rect(0, 0, 4, 4), OuterBoundary);
             pc.AddCutLine({-1, 1}, {5, 3}, CutLine);
             AddOutline(pc, Rect(10, 10, 11, 11));  // a face outside the region
         },
         [](const PolygonCreator& pc) {
             ExpectAreas(pc, {8, 8});
             for (UInt32 f = 0; f < pc.faces.GetSize(); ++f) EXPECT_EQ(pc.faces[f].status, APolygon::HasBoundarySide);
         }},
        {"a side shorter than 0.00001 is not created; points 0.000005 apart count as one",
         [](PolygonCreator& pc) {
             pc.AddCutLine({0, 0}, {4, 0}, CutLine);
             pc.AddCutLine({1, -1}, {1, 1}, CutLine);
             pc.AddCutLine({1.000005, -1}, {1.000005, 1}, CutLine);
             pc.AddCutLine({3, 3}, {3.000001, 3}, CutLine);
         },
         [](const PolygonCreator& pc) {
             EXPECT_EQ(pc.pieces[0].xPoints.GetSize(), 3u);
             for (UInt32 s = 1; s < pc.sides.GetSize(); ++s) EXPECT_GT(pc.sides[s].GetLength(), 0.00001);
         }},
    };
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        PolygonCreator pc;
        c.build(pc);
        pc.GeneratePolygons(true, false, false, false);
        c.check(pc);
    }
}

TEST(PolygonCreatorRules, TurningTestAndStatuses)
{
    // With cut lines only every face has status 3 and all are returned.
    PolygonCreator pc;
    AddOutline(pc, Rect(0, 0, 2, 1));
    pc.AddCutLine({1, 0}, {1, 1}, CutLine);
    pc.GeneratePolygons(true, false, false, false);
    ASSERT_EQ(pc.faces.GetSize(), 2u);
    for (UInt32 f = 0; f < pc.faces.GetSize(); ++f) EXPECT_EQ(pc.faces[f].status, APolygon::Dropped);

    // A clockwise walk around a square sums to 6 pi and is refused; the counter-clockwise one passes.
    APolygon cw, ccw;
    for (UInt32 f = 0; f < pc.faces[0].sides.GetSize(); ++f) {
        ccw.sides.Append(pc.faces[0].sides[f]);
        cw.sides.Insert(0, -pc.faces[0].sides[f]);
    }
    PolygonCreator copy = pc;
    copy.faces.Clear();
    EXPECT_FALSE(copy.AddPolygon(cw));
    EXPECT_TRUE(copy.AddPolygon(ccw));
    EXPECT_FALSE(copy.AddPolygon(ccw));  // the same sides again
}

TEST(PolygonCreatorRules, CutArcLineAngles)
{
    const CutArcLine straight({0, 0}, {0, 2}, 0.0, CutLine);
    EXPECT_NEAR(straight.GetAngle(false), kPi / 2, 1e-12);
    EXPECT_NEAR(straight.GetAngle(true), 3 * kPi / 2, 1e-12);
    // A counter-clockwise quarter arc around the origin from (1, 0) to (0, 1).
    const CutArcLine arc({1, 0}, {0, 1}, kPi / 2, CutLine);
    EXPECT_NEAR(arc.GetAngle(false), kPi / 2, 1e-9);  // leaves upwards
    EXPECT_NEAR(arc.GetAngle(true), 0.0, 1e-9);       // leaves its end back towards +x
    EXPECT_NEAR(arc.GetLength(), std::sqrt(2.0), 1e-12);
    EXPECT_TRUE(CutArcLine({0, 0}, {1, 0}, 0.000009, CutLine).IsStraight());
    EXPECT_FALSE(CutArcLine({0, 0}, {1, 0}, 0.00001, CutLine).IsStraight());
}

// ---- boundaries and queries ------------------------------------------------------------------------------

TEST(PolygonCreatorBoundaries, ContoursBecomeMergedPieces)
{
    PolygonCreator pc;
    pc.AddBoundaryPolygon(DataOf({{{1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}}));  // starts mid-edge
    ASSERT_EQ(pc.pieces.GetSize(), 4u);
    EXPECT_EQ(pc.pieces[0].begC.x, 0.0);
    EXPECT_EQ(pc.pieces[0].endC.x, 2.0);

    pc.Clear();
    pc.AddBoundaryPolygon(DataOf({{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}}}));  // three collinear vertices
    EXPECT_EQ(pc.pieces.GetSize(), 4u);

    pc.Clear();
    pc.AddBoundaryPolygon(DataOf({Rect(0, 0, 10, 10), {{4, 4}, {4, 6}, {6, 6}, {6, 4}}}));
    ASSERT_EQ(pc.pieces.GetSize(), 8u);
    for (UInt32 i = 0; i < 8; ++i) EXPECT_EQ(pc.pieces[i].lineType, i < 4 ? OuterBoundary : HoleBoundary);

    // Too few vertices or inconsistent counts add nothing.
    pc.Clear();
    Geometry::Polygon2DData bad = DataOf({Rect(0, 0, 1, 1)});
    bad.nVertices = 50;
    pc.AddBoundaryPolygon(bad);
    EXPECT_EQ(pc.pieces.GetSize(), 0u);
}

TEST(PolygonCreatorBoundaries, CutLinesEndAtTheBoundary)
{
    PolygonCreator pc;
    pc.AddBoundaryPolygon(DataOf({Rect(0, 0, 10, 10)}));
    pc.AddCutLine({5, 5}, {15, 5}, CutLine);  // from inside to outside
    pc.AddCutLine({0, 2}, {20, 2}, CutLine);  // starts on the boundary, crosses it once more
    pc.AddCutLine({20, 20}, {30, 30}, CutLine);  // meets nothing
    EXPECT_EQ(pc.ReduceSimpleLinesToPolyLines(), 7);
    EXPECT_NEAR(pc.pieces[4].endC.x, 10.0, 1e-12);
    EXPECT_NEAR(pc.pieces[5].endC.x, 10.0, 1e-12);
    EXPECT_EQ(pc.pieces[6].endC.x, 30.0);
}

// A boundary laid over a cut line that lies on it takes the side over, in the boundary's own direction:
// a rectangle of cut lines below a boundary square, its top side on the square's bottom edge and drawn
// either way, stays outside; the square is the one face.
TEST(PolygonCreatorBoundaries, ABoundaryOverACutLineTakesItsSide)
{
    for (bool sameWay : {true, false}) {
        SCOPED_TRACE(sameWay ? "the shared side drawn as the boundary runs" : "the shared side drawn against it");
        Pts below = Rect(0, -5, 10, 0);  // counter-clockwise: its top side runs from (10, 0) to (0, 0)
        if (sameWay) std::reverse(below.begin(), below.end());
        PolygonCreator pc;
        AddOutline(pc, below);
        pc.AddBoundaryPolygon(DataOf({Rect(0, 0, 10, 10)}));
        pc.GeneratePolygons(true, false, false, false);
        ExpectAreas(pc, {100});
    }
}

TEST(PolygonCreatorBoundaries, UnifyTwoSquaresIntoOneFace)
{
    PolygonCreator pc;
    AddOutline(pc, Rect(0, 0, 1, 1));
    AddOutline(pc, Rect(1, 0, 2, 1));
    pc.GeneratePolygons(true, false, false, false);
    ASSERT_EQ(pc.UnifyPolygons(), 1);
    EXPECT_EQ(pc.faces[0].sides.GetSize(), 6u);
    ExpectAreas(pc, {2});
}

TEST(PolygonCreatorBoundaries, UnifyDropsTheNarrowerLoopAndStopsOnEqualWidths)
{
    // A face that passes the point (2, 0) twice: a 2 x 2 square with a 1 x 1 square hanging off its
    // corner. The narrower loop goes.
    PolygonCreator pc;
    AddOutline(pc, Rect(0, 0, 2, 2));
    AddOutline(pc, Rect(2, -1, 3, 0));
    pc.GeneratePolygons(true, false, false, false);
    ASSERT_EQ(pc.faces.GetSize(), 2u);
    const APolygon joined = RingThrough(pc, pc.faces, {2, 0});
    pc.faces.Clear();
    pc.faces.Append(joined);
    EXPECT_EQ(pc.UnifyPolygons(), 1);
    EXPECT_EQ(pc.faces[0].sides.GetSize(), 4u);
    ExpectAreas(pc, {4});

    // Two loops of the same width: neither is removed, and the operation ends.
    PolygonCreator eq;
    AddOutline(eq, Rect(0, 0, 1, 1));
    AddOutline(eq, Rect(1, 1, 2, 2));
    eq.GeneratePolygons(true, false, false, false);
    ASSERT_EQ(eq.faces.GetSize(), 2u);
    const APolygon both = RingThrough(eq, eq.faces, {1, 1});
    eq.faces.Clear();
    eq.faces.Append(both);
    EXPECT_EQ(eq.UnifyPolygons(), 1);
    EXPECT_EQ(eq.faces[0].sides.GetSize(), 8u);
}

TEST(PolygonCreatorBoundaries, PointAndSegmentQueries)
{
    PolygonCreator pc;
    pc.AddBoundaryPolygon(DataOf({Rect(0, 0, 10, 10)}));
    pc.AddCutLine({20, 0}, {30, 0}, CutLine);
    EXPECT_TRUE(pc.IsOnCutLines(25, 0, CutLine));
    EXPECT_FALSE(pc.IsOnCutLines(30.001, 0, CutLine));
    EXPECT_TRUE(pc.IsOnCutLines(30, 0, CutLine));
    EXPECT_TRUE(pc.IsOnCutLines(10, 5, AnyBoundary));
    EXPECT_FALSE(pc.IsOnCutLines(10, 5, HoleBoundary));

    struct Seg {
        double x1, y1, x2, y2;
        Int32 expected;
    };
    const Seg segs[] = {
        {2, 2, 4, 4, 1},      // inside
        {5, 5, 15, 5, 3},     // crosses the right edge
        {-5, 2, -3, 4, 0},    // left of the square
        {15, 2, 17, 4, 0},    // right of it
        {2, 0, 4, 0, 2},      // on the bottom edge
    };
    for (const Seg& s : segs) EXPECT_EQ(pc.GetSectorPosition(s.x1, s.y1, s.x2, s.y2), s.expected) << s.x1 << "," << s.y1;

    PolygonCreator faces;
    AddOutline(faces, Rect(0, 0, 1, 1));
    faces.GeneratePolygons(true, false, false, false);
    EXPECT_TRUE(faces.IsOnPolygonVertex(0, 1, 1));
    EXPECT_FALSE(faces.IsOnPolygonVertex(0, 0.5, 1));
    EXPECT_FALSE(faces.IsOnPolygonVertex(3, 1, 1));
    EXPECT_EQ(PolygonCreator().GetSectorPosition(0, 0, 1, 1), 0);
}

TEST(PolygonCreatorBoundaries, HoleBoundariesWalkedOneWay)
{
    // An outer square and a square hole with a cut line from the outer edge to the hole: with hole
    // sides one-way the single face between them is found and nothing inside the hole.
    PolygonCreator pc;
    pc.AddBoundaryPolygon(DataOf({Rect(0, 0, 10, 10), {{4, 4}, {4, 6}, {6, 6}, {6, 4}}}));
    pc.AddCutLine({0, 5}, {4, 5}, CutLine);
    pc.AddCutLine({6, 5}, {10, 5}, CutLine);
    pc.GeneratePolygons(true, false, false, false);
    ExpectAreas(pc, {48, 48});

    // The polygon-data output is regularised and oriented.
    GS::VAArray<Geometry::Polygon2DData> data;
    pc.GetPolygons(data);
    ASSERT_EQ(data.GetSize(), 2u);
    for (const auto& d : data) EXPECT_NEAR(Geometry::CalcSignedArea(d), 48.0, 1e-9);
}

TEST(PolygonCreatorBoundaries, TwoPassCrossingAndArcBoundaries)
{
    // Boundaries crossed first: the same faces as in one pass.
    for (bool twoPasses : {false, true}) {
        PolygonCreator pc;
        AddOutline(pc, Rect(0, 0, 4, 4), OuterBoundary);
        pc.AddCutLine({-1, 1}, {5, 3}, CutLine);
        pc.AddCutLine({7, 7}, {8, 8}, CutLine);  // meets nothing
        pc.GeneratePolygons(true, twoPasses, false, false);
        ExpectAreas(pc, {8, 8});
    }
    // A segment through an arc of the boundary (meeting its circle twice) crosses it.
    PolygonCreator pc;
    pc.AddCutArc({2, 0}, {0, 0}, kPi, OuterBoundary);  // upper half circle around (1, 0)
    pc.AddCutLine({0, 0}, {2, 0}, OuterBoundary);
    EXPECT_EQ(pc.GetSectorPosition(-1, 0.5, 3, 0.5), 3);
    EXPECT_EQ(pc.GetSectorPosition(1, 2, 1, 3), 0);
}

TEST(PolygonCreatorBoundaries, InsideFacesAreKeptWhateverTheirOrder)
{
    // Two boundary faces split by a line; a triangle of cut lines sharing a side with the upper one and
    // lying in the lower one; a ring of cut lines touching nothing inside the region, and one outside.
    PolygonCreator pc;
    AddOutline(pc, Rect(0, 0, 4, 4), OuterBoundary);
    pc.AddCutLine({-1, 2}, {5, 2}, CutLine);
    pc.AddCutLine({1, 2}, {2, 1}, CutLine);
    pc.AddCutLine({2, 1}, {3, 2}, CutLine);
    AddOutline(pc, Rect(1, 2.5, 1.5, 3));
    AddOutline(pc, Rect(10, 10, 11, 11));
    pc.GeneratePolygons(true, false, false, false);
    ExpectAreas(pc, {8, 7, 1, 0.25});
}

class PolygonCreatorOnHost : public FoundationTest::HostTest {};

TEST_F(PolygonCreatorOnHost, BoundaryFromAMemoAndDrawnSides)
{
    // A fill outline given clockwise with a hole: oriented before it becomes pieces.
    Geometry::CustomIrregularPolygon2D poly;
    ASSERT_EQ(poly.SetContours({{{{0, 0}}, {{0, 4}}, {{4, 4}}, {{4, 0}}}, {{{1, 1}}, {{2, 1}}, {{2, 2}}, {{1, 2}}}}), NoError);
    API_ElementMemo memo{};
    ASSERT_EQ(RARUrud::ConvertPolygon2DToMemoPolygon(poly, &memo, nullptr), NoError);
    PolygonCreator pc;
    pc.AddBoundaryPolygon(memo);
    ACAPI_DisposeElemMemoHdls(&memo);
    ASSERT_EQ(pc.pieces.GetSize(), 8u);
    double outerTurn = 0;
    for (UInt32 i = 0; i < 4; ++i) {
        const CutArcLine& p = pc.pieces[i];
        EXPECT_EQ(p.lineType, OuterBoundary);
        outerTurn += (p.endC.x - p.begC.x) * (p.endC.y + p.begC.y);
    }
    EXPECT_LT(outerTurn, 0.0);  // counter-clockwise
    EXPECT_EQ(pc.GetSectorPosition(3, 3, 3.5, 3.5), 1);
    EXPECT_EQ(pc.GetSectorPosition(1.2, 1.5, 1.8, 1.5), 0);  // inside the hole

    // Every side drawn as a line element for inspection.
    const Int32 lines = HostWorld::ElementCount(API_LineID);
    ASSERT_EQ(Command("Draw sides", [&] {
                  pc.GeneratePolygons(true, false, false, true);
                  return NoError;
              }),
              NoError);
    EXPECT_EQ(HostWorld::ElementCount(API_LineID) - lines, static_cast<Int32>(pc.sides.GetSize()) - 1);
}

}  // namespace
