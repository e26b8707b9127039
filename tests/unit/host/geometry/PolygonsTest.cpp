// Polygons: Boolean operations against hand-computed areas (holes, touching edges, ties), position tests
// with the boundary tolerance, segment cuts, host-array round trips, validity and contour triangulation.
#include <gtest/gtest.h>

#include <cmath>

#include "Geometry/Polygons.hpp"

using namespace Geometry;

namespace {

CustomIrregularPolygon2D Rect(double x0, double y0, double x1, double y1)
{
    return CustomIrregularPolygon2D(GS::Array<Coord>{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
}

// A rectangle with rectangular holes, built from host arrays (flags 61).
CustomIrregularPolygon2D RectWithHoles(std::array<double, 4> outer, std::vector<std::array<double, 4>> holes)
{
    std::vector<API_Coord> c = {{0, 0}};
    std::vector<Int32> ends = {0};
    auto add = [&](const std::array<double, 4>& r, bool ccw) {
        std::vector<API_Coord> pts = {{r[0], r[1]}, {r[2], r[1]}, {r[2], r[3]}, {r[0], r[3]}};
        if (!ccw) std::reverse(pts.begin(), pts.end());
        for (auto& p : pts) c.push_back(p);
        c.push_back(pts[0]);
        ends.push_back(static_cast<Int32>(c.size()) - 1);
    };
    add(outer, true);
    for (auto& h : holes) add(h, false);
    CustomIrregularPolygon2D p;
    EXPECT_EQ(p.Create(c.data(), static_cast<Int32>(c.size()) - 1, nullptr, 0, ends.data(),
                       static_cast<Int32>(ends.size()) - 1, PolyFlags_ElementPolygon),
              NoError);
    return p;
}

double Areas(const CustomMultiIrregularPolygon2D& m)
{
    double a = 0;
    for (const auto& p : m) a += p.CalcArea();
    return a;
}

}  // namespace

TEST(PolygonBoolean, AreasOfOverlappingSquares)
{
    auto a = Rect(0, 0, 10, 10), b = Rect(5, 5, 15, 15);
    EXPECT_NEAR(Areas(a.Intersect(b)), 25.0, 1e-9);
    EXPECT_NEAR(Areas(a.Substract(b)), 75.0, 1e-9);
    EXPECT_NEAR(Areas(a.Unify(b)), 175.0, 1e-9);
    EXPECT_EQ(a.Substract(b).GetSize(), 1u);
    // Input vertices come back exactly; the crossing points are where they belong.
    auto inter = a.Intersect(b);
    ASSERT_EQ(inter.GetSize(), 1u);
    EXPECT_EQ(inter[0].GetVertex(0, 0).c, Coord(5, 5));
    EXPECT_EQ(inter[0].GetVertex(0, 2).c, Coord(10, 10));
}

TEST(PolygonBoolean, HolesAreKeptWithTheirPiece)
{
    // 10 x 10 with a hole [2,4]x[2,4]; the strip [3,8]x[0,10].
    auto a = RectWithHoles({0, 0, 10, 10}, {{2, 2, 4, 4}});
    auto strip = Rect(3, 0, 8, 10);
    EXPECT_NEAR(a.CalcArea(), 96.0, 1e-12);
    EXPECT_NEAR(Areas(a.Intersect(strip)), 50.0 - 2.0, 1e-9);
    auto diff = a.Substract(strip);
    ASSERT_EQ(diff.GetSize(), 2u);
    // Decreasing area: the left piece (30 minus the hole's part 2) before the right one (20).
    EXPECT_NEAR(diff[0].CalcArea(), 28.0, 1e-9);
    EXPECT_NEAR(diff[1].CalcArea(), 20.0, 1e-9);

    // A hole cut out of the middle: one piece with one hole, oriented, each contour at its lowest-left vertex.
    auto ring = Rect(0, 0, 10, 10).Substract(Rect(4, 4, 6, 6));
    ASSERT_EQ(ring.GetSize(), 1u);
    ASSERT_EQ(ring[0].GetContourCount(), 2u);
    EXPECT_NEAR(ring[0].CalcArea(), 96.0, 1e-9);
    EXPECT_GT(CalcSignedArea(CustomIrregularPolygon2D(ring[0].GetContourCoords(0))), 0.0);
    EXPECT_LT(CalcSignedArea(CustomIrregularPolygon2D(ring[0].GetContourCoords(1))), 0.0);
    EXPECT_EQ(ring[0].GetVertex(0, 0).c, Coord(0, 0));
    EXPECT_EQ(ring[0].GetVertex(1, 0).c, Coord(4, 4));

    // An island inside a hole is a piece of its own (after the larger ring).
    CustomMultiIrregularPolygon2D set;
    set.Push(RectWithHoles({0, 0, 10, 10}, {{2, 2, 8, 8}}));
    set.Push(Rect(4, 4, 6, 6));
    auto u = set.Unify();
    ASSERT_EQ(u.GetSize(), 2u);
    EXPECT_NEAR(u[0].CalcArea(), 64.0, 1e-9);
    EXPECT_NEAR(u[1].CalcArea(), 4.0, 1e-9);
}

TEST(PolygonBoolean, TouchingEdgesAndTies)
{
    auto a = Rect(0, 0, 1, 1), b = Rect(1, 0, 2, 1);
    EXPECT_TRUE(a.Intersect(b).IsEmpty()) << "a shared edge has no area";
    auto u = a.Unify(b);
    ASSERT_EQ(u.GetSize(), 1u);
    EXPECT_NEAR(u[0].CalcArea(), 2.0, 1e-12);
    EXPECT_EQ(u[0].GetVertexCount(0), 4u) << "the shared edge is gone";
    EXPECT_NEAR(Areas(a.Substract(b)), 1.0, 1e-12);
    EXPECT_TRUE(a.Substract(Rect(-1, -1, 2, 2)).IsEmpty());

    // Two pieces of equal area: the one with the lowest-left vertex first.
    auto d = Rect(0, 0, 10, 3).Substract(Rect(4, -1, 6, 4));
    ASSERT_EQ(d.GetSize(), 2u);
    EXPECT_EQ(d[0].GetVertex(0, 0).c, Coord(0, 0));
    EXPECT_EQ(d[1].GetVertex(0, 0).c, Coord(6, 0));

    // Three squares in a row (one only touching at a corner too): one union piece plus the corner one.
    CustomMultiIrregularPolygon2D row;
    row.Push(Rect(0, 0, 1, 1));
    row.Push(Rect(1, 0, 2, 1));
    row.Push(Rect(2, 0, 3, 1));
    row.Push(Rect(3, 1, 4, 2));
    auto ru = row.Unify();
    EXPECT_NEAR(Areas(ru), 4.0, 1e-12);
    EXPECT_EQ(ru[0].CalcArea(), 3.0);
}

TEST(PolygonBoolean, PiecesMeetingAtAPointAreSeparatePieces)
{
    // The diamond's left corner (0, 2) lies on the square's left edge and its right part covers the rest: what
    // is left are two triangles of area 2 meeting at (0, 2), two simple pieces, not one pinched contour.
    auto diamond = CustomIrregularPolygon2D(GS::Array<Coord>{{0, 2}, {3, -1}, {6, 2}, {3, 5}});
    auto d = Rect(0, 0, 4, 4).Substract(diamond);
    ASSERT_EQ(d.GetSize(), 2u);
    for (const auto& piece : d) {
        EXPECT_EQ(piece.GetContourCount(), 1u);
        EXPECT_EQ(piece.GetVertexCount(0), 3u);
        EXPECT_NEAR(piece.CalcArea(), 2.0, 1e-9);
        EXPECT_EQ(piece.CheckValidity(), NoError);
    }
    EXPECT_EQ(d[0].GetVertex(0, 0).c, Coord(0, 0));
    EXPECT_EQ(d[1].GetVertex(0, 0).c, Coord(0, 2));
}

TEST(PolygonPosition, PointsWithTheBoundaryTolerance)
{
    auto p = RectWithHoles({0, 0, 10, 10}, {{4, 4, 6, 6}});
    struct Case {
        Coord pt;
        RelativePosition mode0, mode1, mode2;
    } cases[] = {
        {{1, 1}, PositionInside, PositionInside, PositionInside},
        {{5, 5}, PositionOutside, PositionOutside, PositionOutside},  // in the hole
        {{11, 5}, PositionOutside, PositionOutside, PositionOutside},
        {{10, 5}, PositionOutside, PositionInside, PositionOnBoundary},
        {{10.000009, 5}, PositionOutside, PositionInside, PositionOnBoundary},  // within 0.00001
        {{10.000011, 5}, PositionOutside, PositionOutside, PositionOutside},
        {{4, 5}, PositionOutside, PositionInside, PositionOnBoundary},  // hole boundary
        {{0, 0}, PositionOutside, PositionInside, PositionOnBoundary},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(p.GetPosition(c.pt, BoundaryOutside), c.mode0) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(p.GetPosition(c.pt, BoundaryInside), c.mode1) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(p.GetPosition(c.pt, BoundaryReported), c.mode2) << c.pt.x << "," << c.pt.y;
    }
    // A triangle built from three points (the add-on's point-in-triangle test).
    CustomIrregularPolygon2D tri(Coord(0, 0), Coord(4, 0), Coord(0, 4));
    EXPECT_EQ(tri.GetPosition(Coord(2, 2)), PositionInside);
    EXPECT_EQ(tri.GetPosition(Coord(2.1, 2)), PositionOutside);
    EXPECT_TRUE(CustomIrregularPolygon2D(Coord(0, 0), Coord(1, 1), Coord(2, 2)).GetVertexCount() == 3u);
    EXPECT_TRUE(CustomIrregularPolygon2D(Coord(0, 0), Coord(0, 0), Coord(2, 2)).IsEmpty());
}

TEST(PolygonPosition, PolygonsOverlapTouchOrStayApart)
{
    auto a = Rect(0, 0, 2, 2);
    struct Case {
        CustomIrregularPolygon2D b;
        RelativePosition mode0, mode1, mode2;
    } cases[] = {
        {Rect(1, 1, 3, 3), PositionInside, PositionInside, PositionInside},
        {Rect(2, 0, 3, 2), PositionOutside, PositionInside, PositionOnBoundary},      // shared edge
        {Rect(2, 2, 3, 3), PositionOutside, PositionInside, PositionOnBoundary},      // shared corner
        {Rect(0.5, 0.5, 1, 1), PositionInside, PositionInside, PositionInside},       // inside, apart edges
        {Rect(-1, -1, 5, 5), PositionInside, PositionInside, PositionInside},         // around
        {Rect(2.001, 0, 3, 2), PositionOutside, PositionOutside, PositionOutside},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(a.GetPosition(c.b, BoundaryOutside), c.mode0);
        EXPECT_EQ(a.GetPosition(c.b, BoundaryInside), c.mode1);
        EXPECT_EQ(a.GetPosition(c.b, BoundaryReported), c.mode2);
        EXPECT_EQ(c.b.GetPosition(a, BoundaryInside), c.mode1) << "symmetric";
    }
    // A square inside a hole does not overlap the ring.
    auto ring = RectWithHoles({0, 0, 10, 10}, {{2, 2, 8, 8}});
    EXPECT_EQ(ring.GetPosition(Rect(3, 3, 4, 4)), PositionOutside);
}

TEST(PolygonCut, SegmentPiecesInOrder)
{
    auto p = RectWithHoles({0, 0, 10, 10}, {{4, 4, 6, 6}});
    auto pieces = p.CutElem(Sector(Coord(-5, 5), Coord(15, 5)));
    ASSERT_EQ(pieces.GetSize(), 2u);
    EXPECT_NEAR(pieces[0].c1.x, 0.0, 1e-12);
    EXPECT_NEAR(pieces[0].c2.x, 4.0, 1e-12);
    EXPECT_NEAR(pieces[1].c1.x, 6.0, 1e-12);
    EXPECT_NEAR(pieces[1].c2.x, 10.0, 1e-12);
    // Reversed: ordered from the segment's own start.
    auto back = p.CutElem(Sector(Coord(15, 5), Coord(-5, 5)));
    ASSERT_EQ(back.GetSize(), 2u);
    EXPECT_NEAR(back[0].c1.x, 10.0, 1e-12);
    // Along the boundary: inside in mode 1, nothing in mode 0.
    EXPECT_EQ(p.CutElem(Sector(Coord(2, 0), Coord(8, 0)), BoundaryInside).GetSize(), 1u);
    EXPECT_EQ(p.CutElem(Sector(Coord(2, 0), Coord(8, 0)), BoundaryOutside).GetSize(), 0u);
    // A segment wholly inside stays whole, with its own end points.
    auto whole = p.CutElem(Sector(Coord(1, 1), Coord(3, 2)));
    ASSERT_EQ(whole.GetSize(), 1u);
    EXPECT_EQ(whole[0].c1, Coord(1, 1));
    EXPECT_EQ(whole[0].c2, Coord(3, 2));
    // The stretches of a line through an L shape.
    CustomIrregularPolygon2D l(GS::Array<Coord>{{0, 0}, {10, 0}, {10, 2}, {2, 2}, {2, 10}, {0, 10}});
    auto st = l.CutLine(Coord(5, 5), Vector(1, 0));
    ASSERT_EQ(st.GetSize(), 1u);
    EXPECT_NEAR(st[0].c1.x, 0.0, 1e-9);
    EXPECT_NEAR(st[0].c2.x, 2.0, 1e-9);
}

TEST(PolygonArcs, AreaPositionAndHostArrays)
{
    // A 2 x 2 square whose top edge bulges up as a half circle of radius 1 (memo arrays, flags 61).
    API_Coord c[] = {{0, 0}, {0, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}};
    Int32 ends[] = {0, 5};
    API_PolyArc arcs[] = {{3, 4, Pi}};
    CustomIrregularPolygon2D p;
    ASSERT_EQ(p.Create(c, 5, arcs, 1, ends, 1, PolyFlags_ElementPolygon), NoError);
    EXPECT_NEAR(p.CalcArea(), 4.0 + Pi / 2.0, 1e-12);
    EXPECT_EQ(p.GetPosition(Coord(1, 2.9)), PositionInside);
    EXPECT_EQ(p.GetPosition(Coord(1, 3.0)), PositionInside) << "top of the arc is on the boundary";
    EXPECT_EQ(p.GetPosition(Coord(1, 3.0), BoundaryOutside), PositionOutside);
    EXPECT_EQ(p.GetPosition(Coord(0.05, 2.5)), PositionOutside);
    auto cut = p.CutElem(Sector(Coord(-1, 2.5), Coord(3, 2.5)));
    ASSERT_EQ(cut.GetSize(), 1u);
    EXPECT_NEAR(cut[0].c1.x, 1 - std::sqrt(0.75), 1e-12);
    EXPECT_NEAR(cut[0].c2.x, 1 + std::sqrt(0.75), 1e-12);
    Box2DData box = p.GetBoundBox();
    EXPECT_NEAR(box.yMax, 3.0, 1e-12);
    // The Boolean result follows the arc within the chord tolerance.
    EXPECT_NEAR(Areas(p.Intersect(Rect(-5, -5, 5, 5))), 4.0 + Pi / 2.0, 1e-5);

    GS::Array<API_Coord> oc;
    GS::Array<Int32> oe;
    GS::Array<API_PolyArc> oa;
    p.CopyPolygonData(oc, oe, oa);
    ASSERT_EQ(oc.GetSize(), 6u);
    EXPECT_EQ(oc[0].x, 0.0);
    EXPECT_EQ(oc[5].x, oc[1].x);
    EXPECT_EQ(oe, (GS::Array<Int32>{0, 5}));
    ASSERT_EQ(oa.GetSize(), 1u);
    EXPECT_EQ(oa[0].begIndex, 3);
    EXPECT_EQ(oa[0].endIndex, 4);
    EXPECT_EQ(oa[0].arcAngle, Pi);

    // Polygon data round trip, box and orientation.
    Polygon2DData d;
    ASSERT_EQ(ConvertPolygon2DToPolygon2DData(d, p), NoError);
    EXPECT_EQ(d.nVertices, 5);
    EXPECT_EQ(d.nArcs, 1);
    EXPECT_EQ(d.nContours, 1);
    EXPECT_EQ(GetPolygon2DDataBoundBox(d), NoError);
    EXPECT_NE(d.status & Polygon2DData_BoundBoxComputed, 0u);
    EXPECT_NEAR(d.boundBox.yMax, 3.0, 1e-12);
    EXPECT_NEAR(CalcSignedArea(d), 4.0 + Pi / 2.0, 1e-12);
    GS::Array<Polygon2DData> reg;
    EXPECT_EQ(RegularizePolygon2DData(d, true, 2, reg), NoError);
    ASSERT_EQ(reg.GetSize(), 1u);
    EXPECT_EQ(reg[0].nArcs, 1) << "a valid polygon keeps its arcs";
}

TEST(PolygonData, OrientingKeepsArcsAndLineStretchesFollowTheShape)
{
    // A clockwise 2 x 2 square whose top edge bulges out as a half circle (angle -pi from (0, 2) to (2, 2)),
    // with a counter-clockwise hole [0.5, 1] x [0.5, 1]: both contours the wrong way round.
    Polygon2DData d;
    d.vertices = {{0, 0}, {0, 0}, {0, 2}, {2, 2}, {2, 0}, {0, 0}, {0.5, 0.5}, {1, 0.5}, {1, 1}, {0.5, 1}, {0.5, 0.5}};
    d.nVertices = 10;
    d.arcs = {{0, 0, 0.0}, {2, 3, -Pi}};
    d.nArcs = 1;
    d.contourEnds = {0, 5, 10};
    d.nContours = 2;
    const double area = 4.0 + Pi / 2.0 - 0.25;
    EXPECT_NEAR(CalcSignedArea(d), -(4.0 + Pi / 2.0) + 0.25, 1e-12);
    ASSERT_EQ(OrientPolygon2DData(d), NoError);
    EXPECT_NE(d.status & Polygon2DData_Oriented, 0u);
    EXPECT_NEAR(CalcSignedArea(d), area, 1e-12);
    ASSERT_EQ(d.nArcs, 1);
    EXPECT_NEAR(std::fabs(d.arcs[1].arcAngle), Pi, 0.0);
    ASSERT_EQ(GetPolygon2DDataBoundBox(d), NoError);
    EXPECT_NEAR(d.boundBox.yMax, 3.0, 1e-12) << "the bulge still points out";

    EXPECT_EQ(CutElemInternal(d, Coord(0.75, 0.75)), PositionOutside) << "in the hole";
    EXPECT_EQ(CutElemInternal(d, Coord(1, 2.9)), PositionInside) << "in the bulge";
    EXPECT_EQ(CutElemInternal(d, Coord(1, 0.5)), PositionInside) << "on the hole's edge";
    auto across = CutElemInternal(d, Coord(1.5, 0.75), Vector(1, 0));
    ASSERT_EQ(across.GetSize(), 2u);
    EXPECT_NEAR(across[0].c1.x, 0.0, 1e-12);
    EXPECT_NEAR(across[0].c2.x, 0.5, 1e-12);
    EXPECT_NEAR(across[1].c1.x, 1.0, 1e-12);
    EXPECT_NEAR(across[1].c2.x, 2.0, 1e-12);
    auto up = CutElemInternal(d, Coord(1.5, 0.75), Vector(0, 1));
    ASSERT_EQ(up.GetSize(), 1u);
    EXPECT_NEAR(up[0].c1.y, 0.0, 1e-12);
    EXPECT_NEAR(up[0].c2.y, 2.0 + std::sqrt(0.75), 1e-9);
}

TEST(PolygonCreate, BadArraysAreRefusedAndChangeNothing)
{
    auto keep = Rect(0, 0, 1, 1);
    API_Coord c[] = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 0}, {5, 5}, {6, 5}, {6, 6}, {5, 5}};
    API_PolyArc spanning[] = {{4, 5, 1.0}};
    API_PolyArc huge[] = {{1, 2, 7.0}};
    API_Coord nan[] = {{0, 0}, {0, 0}, {NAN, 0}, {1, 1}, {0, 0}};
    struct Case {
        const char* name;
        const API_Coord* c;
        Int32 n;
        const API_PolyArc* arcs;
        Int32 nArcs;
        std::vector<Int32> ends;
    } cases[] = {
        {"ends past the vertices", c, 8, nullptr, 0, {0, 4, 9}},
        {"ends not increasing", c, 8, nullptr, 0, {0, 4, 4, 8}},
        {"entry 0 not 0", c, 8, nullptr, 0, {1, 4, 8}},
        {"arc across contours", c, 8, spanning, 1, {0, 4, 8}},
        {"arc angle beyond a turn", c, 8, huge, 1, {0, 4, 8}},
        {"not a number", nan, 4, nullptr, 0, {0, 4}},
        {"too few distinct vertices", c, 3, nullptr, 0, {0, 3}},
    };
    for (const auto& k : cases) {
        CustomIrregularPolygon2D p = keep;
        const char* reason = nullptr;
        EXPECT_EQ(p.Create(k.c, k.n, k.arcs, k.nArcs, k.ends.data(), static_cast<Int32>(k.ends.size()) - 1,
                           PolyFlags_ElementPolygon, &reason),
                  ErrParam)
            << k.name;
        EXPECT_NE(reason, nullptr) << k.name;
        EXPECT_TRUE(p == keep) << k.name;
    }
    // A contour not closed by repeating its first vertex, when the flags say it is.
    API_Coord open[] = {{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}};
    Int32 ends[] = {0, 4};
    CustomIrregularPolygon2D p;
    EXPECT_EQ(p.Create(open, 4, nullptr, 0, ends, 1, PolyFlags_ElementPolygon), ErrParam);
    EXPECT_EQ(p.Create(open, 4, nullptr, 0, ends, 1, PolyFlag_FirstEntryEmpty | PolyFlag_ContourEnds), NoError);
    EXPECT_NEAR(p.CalcArea(), 1.0, 1e-12);
}

TEST(PolygonValidity, ElementRules)
{
    EXPECT_EQ(RectWithHoles({0, 0, 10, 10}, {{2, 2, 4, 4}, {5, 5, 6, 6}}).CheckValidity(), NoError);
    CustomIrregularPolygon2D bowtie(GS::Array<Coord>{{0, 0}, {2, 2}, {2, 0}, {0, 2}});
    const char* reason = nullptr;
    EXPECT_EQ(bowtie.CheckValidity(&reason), ErrParam);
    EXPECT_EQ(RectWithHoles({0, 0, 10, 10}, {{12, 2, 14, 4}}).CheckValidity(), ErrParam);
    EXPECT_EQ(RectWithHoles({0, 0, 10, 10}, {{2, 2, 8, 8}, {3, 3, 4, 4}}).CheckValidity(), ErrParam);
    EXPECT_EQ(RectWithHoles({0, 0, 10, 10}, {{0, 2, 3, 3}}).CheckValidity(), ErrParam) << "hole touching the outline";
    // Regularising the bow-tie gives its two triangles.
    auto parts = bowtie.Regularize();
    ASSERT_EQ(parts.GetSize(), 2u);
    EXPECT_NEAR(parts[0].CalcArea() + parts[1].CalcArea(), 2.0, 1e-9);
}

TEST(PolygonValidity, ContoursMayTouchAtSinglePoints)
{
    // A 10 x 10 square (counter-clockwise) with holes given clockwise.
    auto withHoles = [](std::vector<std::vector<Coord>> holes) {
        std::vector<std::vector<CustomIrregularPolygon2D::Vertex>> contours{{{{0, 0}}, {{10, 0}}, {{10, 10}}, {{0, 10}}}};
        for (const auto& h : holes) {
            contours.emplace_back();
            for (const Coord& c : h) contours.back().push_back({c});
        }
        CustomIrregularPolygon2D p;
        EXPECT_EQ(p.SetContours(contours), NoError);
        return p;
    };
    struct Case {
        const char* name;
        std::vector<std::vector<Coord>> holes;
        GSErrCode expected;
    } cases[] = {
        {"hole touching the outline at a vertex", {{{5, 0}, {4, 2}, {6, 2}}}, NoError},
        {"hole's vertex on an outline edge, within the tolerance", {{{5, 0.000005}, {4, 2}, {6, 2}}}, NoError},
        {"hole touching the outline twice", {{{2, 0}, {5, 3}, {8, 0}, {5, 1}}}, ErrParam},
        {"holes touching each other", {{{2, 2}, {4, 4}, {4, 2}}, {{4, 4}, {6, 6}, {6, 4}}}, NoError},
        {"holes touching each other twice", {{{2, 2}, {2, 6}, {6, 6}, {6, 2}}, {{6, 2}, {9, 4}, {6, 6}, {7, 4}}}, ErrParam},
        {"a chain of touching holes across the square", {{{0, 5}, {2, 7}, {4, 5}}, {{4, 5}, {7, 3}, {10, 5}}}, ErrParam},
        {"hole inside another, touching it", {{{2, 2}, {2, 8}, {8, 8}, {8, 2}}, {{2, 2}, {3, 4}, {4, 3}}}, ErrParam},
        {"hole over the outline", {{{8, 4}, {12, 4}, {12, 6}, {8, 6}}}, ErrParam},
    };
    for (const auto& c : cases) {
        const char* reason = nullptr;
        EXPECT_EQ(withHoles(c.holes).CheckValidity(&reason), c.expected) << c.name;
        if (c.expected != NoError) {
            EXPECT_NE(reason, nullptr) << c.name;
        }
    }
}

TEST(PolygonTriangles, ConcaveContourIsCoveredExactly)
{
    // A comb: concave, with collinear vertices, given closed.
    GS::Array<Coord> c = {{0, 0}, {6, 0}, {6, 3}, {5, 3}, {5, 1}, {4, 1}, {4, 3}, {3, 3}, {3, 1}, {2, 1}, {2, 3}, {0, 3}, {0, 0}};
    GS::Array<Triangle2D> tris;
    ASSERT_EQ(CXPoly2Triangles(c, tris), NoError);
    CustomIrregularPolygon2D poly(c);
    double sum = 0;
    for (const auto& t : tris) {
        double a = Cross(t[1] - t[0], t[2] - t[0]) / 2;
        EXPECT_GT(a, 0.0);
        sum += a;
        Coord centroid((t[0].x + t[1].x + t[2].x) / 3, (t[0].y + t[1].y + t[2].y) / 3);
        EXPECT_EQ(poly.GetPosition(centroid, BoundaryOutside), PositionInside);
        for (int k = 0; k < 3; ++k) EXPECT_TRUE(c.Contains(t[k]));
    }
    EXPECT_NEAR(sum, poly.CalcArea(), 1e-12);
    EXPECT_EQ(tris.GetSize(), 12u - 2u);
    GS::Array<Triangle2D> again;
    CXPoly2Triangles(c, again);
    ASSERT_EQ(again.GetSize(), tris.GetSize());
    for (GS::UIndex i = 0; i < tris.GetSize(); ++i) EXPECT_EQ(again[i][0], tris[i][0]);
    EXPECT_EQ(CXPoly2Triangles(GS::Array<Coord>{{0, 0}, {1, 1}, {0, 0}}, tris), ErrParam);
}

TEST(PolygonBoolean, AHoleNarrowerThanTheToleranceDoesNotLoseThePiece)
{
    // A U shape closed by a bar that leaves a gap 0.000005 high: the gap is no hole, the piece stays.
    CustomIrregularPolygon2D u(GS::Array<Coord>{{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}});
    auto bar = Rect(0.5, 1.000005, 2.5, 4);
    auto uni = u.Unify(bar);
    ASSERT_EQ(uni.GetSize(), 1u);
    EXPECT_EQ(uni[0].GetContourCount(), 1u);
    EXPECT_NEAR(uni[0].CalcArea(), 11.0, 1e-9);
}
