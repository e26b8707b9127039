// Paths of lines, arcs, polylines and splines: the order of a chain, its pseudo polyline, distances along a
// path and places at a distance (checked on a quarter circle and straight pieces by hand), and the chain
// replaced by one polyline.
#include <cmath>

#include "../levels/RidgeFixture.hpp"

using namespace LevelsTest;

namespace {

const double kPi = std::acos(-1.0);
const double kHalf = std::sqrt(0.5);

class PathChains : public RidgeFixture {
protected:
    static std::vector<bool> Flags(const GS::Array<bool>& flags)
    {
        std::vector<bool> v;
        for (const bool f : flags) v.push_back(f);
        return v;
    }
};

}  // namespace

// A, C, B where B joins A's end and C joins B's end: ordered A, B, C, none reversed; B drawn from C towards
// A is reversed; a separate line and a branch are left out; one element is the chain.
TEST_F(PathChains, AChainIsOrderedEndToEnd)
{
    const API_Guid a = Line(0, 0, 10, 0), b = Line(10, 0, 20, 0), c = Line(20, 0, 30, 0);
    GS::Array<API_Guid> chain{a, c, b};
    GS::Array<bool> reversed;
    addOn->SortLineArcPolylineChain(chain, reversed);
    EXPECT_EQ(chain, (GS::Array<API_Guid>{a, b, c}));
    EXPECT_EQ(Flags(reversed), (std::vector<bool>{false, false, false}));

    const API_Guid back = Line(20, 0, 10, 0), apart = Line(50, 50, 60, 60), branch = Line(10, 0, 10, 5);
    chain = {a, apart, c, back, branch};
    reversed.Clear();
    addOn->SortLineArcPolylineChain(chain, reversed);
    EXPECT_EQ(chain, (GS::Array<API_Guid>{a, back, c}));
    EXPECT_EQ(Flags(reversed), (std::vector<bool>{false, true, false}));

    // Each of the four ways to join: after the end, before the start, before the start reversed, after the
    // end reversed.
    const API_Guid right = Line(10, 0, 20, 0);
    struct Case {
        API_Guid second;
        std::vector<bool> flags;
        bool secondFirst;
    } cases[] = {{Line(20, 0, 30, 0), {false, false}, false},
                 {Line(0, 0, 10, 0), {false, false}, true},
                 {Line(10, 0, 0, 0), {true, false}, true},
                 {Line(30, 0, 20, 0), {false, true}, false}};
    for (const Case& k : cases) {
        chain = {right, k.second};
        reversed.Clear();
        addOn->SortLineArcPolylineChain(chain, reversed);
        EXPECT_EQ(chain, k.secondFirst ? (GS::Array<API_Guid>{k.second, right}) : (GS::Array<API_Guid>{right, k.second}));
        EXPECT_EQ(Flags(reversed), k.flags);
    }

    chain = {b};
    reversed.Clear();
    addOn->SortLineArcPolylineChain(chain, reversed);
    EXPECT_EQ(chain, GS::Array<API_Guid>{b});
    EXPECT_EQ(Flags(reversed), std::vector<bool>{false});
}

// The quarter circle about (0, 0) from (1, 0) to (0, 1), as an arc element, a polyline edge and a pseudo
// polyline: the point (0.707107, 0.707107) lies pi / 4 along it; pi / 4 along is that point, 0 the start,
// pi / 2 and beyond the end; a point off the path has no distance.
TEST_F(PathChains, DistancesAndPlacesAlongAQuarterCircle)
{
    GS::Array<API_Guid> chain{ArcElement(0, 0, 1, 0, kPi / 2)};
    GS::Array<API_Coord> coords;
    GS::Array<API_PolyArc> arcs;
    addOn->CreatePseudoPolylineFromLineArcPolylineChain(chain, coords, arcs);
    ASSERT_EQ(coords.GetSize(), 2u);
    ExpectAt(coords[0], 1, 0);
    ExpectAt(coords[1], 0, 1);
    ASSERT_EQ(arcs.GetSize(), 1u);
    EXPECT_EQ(arcs[0].begIndex, 0);
    EXPECT_EQ(arcs[0].endIndex, 1);
    EXPECT_NEAR(arcs[0].arcAngle, kPi / 2, 1e-12);

    const API_Coord mid{0.707107, 0.707107};
    EXPECT_NEAR(Tervalon::CalculateDistanceAlongPseudoPolyline(mid, coords, arcs), kPi / 4, 1e-6);
    EXPECT_TRUE(Tervalon::IsPseudoPolylineCoord(coords, arcs, mid));
    EXPECT_DOUBLE_EQ(Tervalon::CalculateDistanceAlongPseudoPolyline({0.5, 0.5}, coords, arcs), -1.0);
    EXPECT_FALSE(Tervalon::IsPseudoPolylineCoord(coords, arcs, {0.5, 0.5}));
    ExpectAt(Tervalon::FindPlaceAlongPseudoPolyline(coords, arcs, kPi / 4), kHalf, kHalf);
    ExpectAt(Tervalon::FindPlaceAlongPseudoPolyline(coords, arcs, 0), 1, 0);
    ExpectAt(Tervalon::FindPlaceAlongPseudoPolyline(coords, arcs, kPi / 2), 0, 1);
    ExpectAt(Tervalon::FindPlaceAlongPseudoPolyline(coords, arcs, 5), 0, 1);

    // A line to (1, 0) before the same quarter as a polyline.
    const API_Guid polyline = ArcPolyline({{3, 0}, {1, 0}, {0, 1}}, {{2, 3, kPi / 2}});
    EXPECT_NEAR(addOn->CalculateDistanceAlongPolyline(mid, polyline), 2 + kPi / 4, 1e-6);
    EXPECT_DOUBLE_EQ(addOn->CalculateDistanceAlongPolyline({3, 0}, polyline), 0.0);
    EXPECT_DOUBLE_EQ(addOn->CalculateDistanceAlongPolyline({2, 1}, polyline), -1.0);
    ExpectAt(addOn->FindPlaceAlongPolyline(polyline, 1), 2, 0);
    ExpectAt(addOn->FindPlaceAlongPolyline(polyline, 2 + kPi / 4), kHalf, kHalf);
}

// A reversed arc keeps its bulge: its angle is negated. A chain of a line and an arc and a reversed
// polyline with an arc becomes one coordinate list with 0-based arc records.
TEST_F(PathChains, APseudoPolylineFollowsThePath)
{
    const API_Guid line = Line(-2, 0, 1, 0);
    const API_Guid arc = ArcElement(0, 0, 1, 0, kPi / 2);              // (1, 0) -> (0, 1)
    const API_Guid poly = ArcPolyline({{-3, 1}, {-1, 1}, {0, 1}}, {{1, 2, 0.5}});  // drawn towards the arc's end
    GS::Array<API_Guid> chain{line, arc, poly};
    GS::Array<API_Coord> coords;
    GS::Array<API_PolyArc> arcs;
    addOn->CreatePseudoPolylineFromLineArcPolylineChain(chain, coords, arcs);
    EXPECT_EQ(chain, (GS::Array<API_Guid>{line, arc, poly}));
    ASSERT_EQ(coords.GetSize(), 5u);
    ExpectAt(coords[0], -2, 0);
    ExpectAt(coords[1], 1, 0);
    ExpectAt(coords[2], 0, 1);
    ExpectAt(coords[3], -1, 1);
    ExpectAt(coords[4], -3, 1);
    ASSERT_EQ(arcs.GetSize(), 2u);
    EXPECT_EQ(arcs[0].begIndex, 1);
    EXPECT_NEAR(arcs[0].arcAngle, kPi / 2, 1e-12);
    EXPECT_EQ(arcs[1].begIndex, 3);
    EXPECT_EQ(arcs[1].endIndex, 4);
    EXPECT_NEAR(arcs[1].arcAngle, -0.5, 1e-12);
}

// The quarter circle from (1, 0) to (0, 1) after a line from (1, -2), the arc drawn either way: reversed,
// the arc's sweep is negated, so the path keeps the arc's bulge, and a point on it lies as far along the
// path drawn either way.
TEST_F(PathChains, AnArcDrawnEitherWayGivesOnePath)
{
    for (const bool back : {false, true}) {
        SCOPED_TRACE(back);
        GS::Array<API_Guid> chain{Line(1, -2, 1, 0), back ? ArcElement(0, 0, 1, kPi / 2, 0, true) : ArcElement(0, 0, 1, 0, kPi / 2)};
        GS::Array<API_Coord> coords;
        GS::Array<API_PolyArc> arcs;
        addOn->CreatePseudoPolylineFromLineArcPolylineChain(chain, coords, arcs);
        ASSERT_EQ(coords.GetSize(), 3u);
        ExpectAt(coords[2], 0, 1);
        ASSERT_EQ(arcs.GetSize(), 1u);
        EXPECT_NEAR(arcs[0].arcAngle, kPi / 2, 1e-12);
        EXPECT_NEAR(Tervalon::CalculateDistanceAlongPseudoPolyline({kHalf, kHalf}, coords, arcs), 2 + kPi / 4, 1e-9);
    }
}

// An arc record whose sweep is too small to make an arc (below 0.00001) leaves its segment straight: it
// counts its chord in distances and places.
TEST_F(PathChains, ADegenerateArcIsAStraightSegment)
{
    const GS::Array<API_Coord> coords{{0, 0}, {10, 0}, {20, 0}};
    for (const double sweep : {0.0, 1e-7, -1e-7}) {
        SCOPED_TRACE(sweep);
        const GS::Array<API_PolyArc> arcs{API_PolyArc{0, 1, sweep}};
        EXPECT_TRUE(Tervalon::IsPseudoPolylineCoord(coords, arcs, {5, 0}));
        EXPECT_NEAR(Tervalon::CalculateDistanceAlongPseudoPolyline({5, 0}, coords, arcs), 5, 1e-9);
        EXPECT_NEAR(Tervalon::CalculateDistanceAlongPseudoPolyline({15, 0}, coords, arcs), 15, 1e-9);
        ExpectAt(Tervalon::FindPlaceAlongPseudoPolyline(coords, arcs, 12), 12, 0);
    }
}

// Along a spline: its first control point is at 0; on a straight spline the distance is the straight one;
// steps along it run forwards, or back towards its start; no step for a count of 0.
TEST_F(PathChains, DistancesAndStepsAlongASpline)
{
    // Control points on the x axis, handles along it: the curve is the segment from (0, 0) to (10, 0).
    const API_Guid spline = Spline({{0, 0}, {10, 0}}, {{0, 3, 0}, {3, 0, 0}});
    EXPECT_DOUBLE_EQ(addOn->CalculateDistanceAlongSpline({0, 0}, spline), 0.0);
    EXPECT_NEAR(addOn->CalculateDistanceAlongSpline({4, 0}, spline), 4.0, 1e-6);
    API_Element element = Element(spline);
    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(spline, &memo, APIMemoMask_Polygon), NoError);
    GS::Array<API_Coord> places;
    Tervalon::CalculateSpotsAlongSpline(element, memo, places, 2, 3, 2, 2, false);
    Tervalon::CalculateSpotsAlongSpline(element, memo, places, 7, 3, 2, 2, true);
    Tervalon::CalculateSpotsAlongSpline(element, memo, places, 7, 3, 0, 2, true);
    ACAPI_DisposeElemMemoHdls(&memo);
    ASSERT_EQ(places.GetSize(), 4u);
    ExpectAt(places[0], 5, 0, 1e-6);
    ExpectAt(places[1], 8, 0, 1e-6);
    ExpectAt(places[2], 4, 0, 1e-6);
    ExpectAt(places[3], 1, 0, 1e-6);
}

// A line and an arc become one polyline of three vertices with one arc record, the line and the arc deleted
// in the same undo step.
TEST_F(PathChains, AChainIsReplacedByOnePolyline)
{
    const API_Guid line = Line(-2, 0, 1, 0);
    const API_Guid arc = ArcElement(0, 0, 1, 0, kPi / 2, false);
    GS::Array<API_Guid> chain{arc, line};
    const API_Guid polyline = addOn->CreatePolylineFromLineArcPolylineChain(chain);
    ASSERT_NE(polyline, APINULLGuid);
    EXPECT_FALSE(HostWorld::Exists(line));
    EXPECT_FALSE(HostWorld::Exists(arc));
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Create Polyline");
    const API_Element e = Element(polyline);
    EXPECT_EQ(e.polyLine.poly.nCoords, 3);
    EXPECT_EQ(e.polyLine.poly.nArcs, 1);
    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(polyline, &memo, APIMemoMask_Polygon), NoError);
    ExpectAt((*memo.coords)[1], -2, 0);
    ExpectAt((*memo.coords)[3], 0, 1);
    EXPECT_EQ((*memo.parcs)[0].begIndex, 2);
    EXPECT_EQ((*memo.parcs)[0].endIndex, 3);
    EXPECT_EQ((*memo.pends)[1], 3);
    ACAPI_DisposeElemMemoHdls(&memo);
}

// A chain element that cannot be deleted (locked by the user), or a polyline the host refuses (its layer
// locked), keeps the chain whole: no polyline, no undo step, the path neither lost nor there twice.
TEST_F(PathChains, AChainThatCannotGoStaysWhole)
{
    const API_AttributeIndex locked = HostWorld::CreateLayer("Locked");
    ASSERT_TRUE(HostWorld::SetLayerFlags(locked, APILay_Locked));
    for (const bool lockedLine : {true, false}) {
        SCOPED_TRACE(lockedLine);
        const API_Guid a = Line(0, 0, 10, 0), b = Line(10, 0, 20, 0);
        if (lockedLine) {
            ASSERT_EQ(HostWorld::UserLock({b}, true), NoError);
        } else {
            ASSERT_EQ(PutNewElementsOn(API_PolyLineID, locked), NoError);
        }
        const std::size_t steps = HostWorld::UndoStepNames().size();
        const std::size_t polylines = HostWorld::Elements(API_PolyLineID).size();
        GS::Array<API_Guid> chain{a, b};
        EXPECT_EQ(addOn->CreatePolylineFromLineArcPolylineChain(chain), APINULLGuid);
        EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
        EXPECT_EQ(HostWorld::Elements(API_PolyLineID).size(), polylines);
        EXPECT_TRUE(HostWorld::Exists(a));
        EXPECT_TRUE(HostWorld::Exists(b));
    }
}
