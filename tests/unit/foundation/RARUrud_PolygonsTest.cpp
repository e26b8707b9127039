// Polygon utilities: node lists with arcs replaced by pieces (and their growing handles), memo polygon
// conversions, areas, the inside point, the largest polygon and lowering mesh memos.
#include <cmath>

#include "HostFixture.hpp"
#include "foundation/RARUrud.hpp"

using namespace FoundationTest;

namespace {

constexpr double kPi = 3.14159265358979323846;

Geometry::Polygon2DData DataOf(const std::vector<std::vector<Geometry::CustomIrregularPolygon2D::Vertex>>& contours)
{
    Geometry::CustomIrregularPolygon2D poly;
    EXPECT_EQ(poly.SetContours(contours), NoError);
    Geometry::Polygon2DData data;
    EXPECT_EQ(Geometry::ConvertPolygon2DToPolygon2DData(data, poly), NoError);
    return data;
}

struct NodeList {
    double** x = nullptr;
    double** y = nullptr;
    short** status = nullptr;
    Int32** map = nullptr;
    Int32 count = 0;
    Int32 lastEnd = 0;
    bool ok = false;

    NodeList(const Geometry::Polygon2DData& data, Int32 capacity, bool withMap)
    {
        count = capacity;
        ok = RARUrud::GetPolyNodes(&data, &x, &y, &status, &count, withMap ? &map : nullptr, &lastEnd);
    }
    ~NodeList()
    {
        for (GSHandle h : {reinterpret_cast<GSHandle>(x), reinterpret_cast<GSHandle>(y), reinterpret_cast<GSHandle>(status),
                           reinterpret_cast<GSHandle>(map)})
            if (h) BMKillHandle(&h);
    }
    std::vector<short> Statuses() const { return std::vector<short>(*status, *status + count); }
};

class PolygonUtilities : public HostTest {};

TEST_F(PolygonUtilities, SquareNodesAndVertexMap)
{
    const Geometry::Polygon2DData square = DataOf({{{{0, 0}}, {{1, 0}}, {{1, 1}}, {{0, 1}}}});
    NodeList nodes(square, 2, true);
    ASSERT_TRUE(nodes.ok);
    EXPECT_EQ(nodes.Statuses(), (std::vector<short>{15, 15, 15, 15, -1}));
    EXPECT_EQ(std::vector<Int32>(*nodes.map, *nodes.map + 5), (std::vector<Int32>{0, 1, 2, 3, 4}));
    EXPECT_EQ(nodes.lastEnd, 5);
    EXPECT_EQ((*nodes.x)[4], 0.0);
}

TEST_F(PolygonUtilities, NodeHandlesGrowTogetherAndFailCleanly)
{
    // Many more vertices than the first capacity: the vertex map grows with the other handles.
    std::vector<Geometry::CustomIrregularPolygon2D::Vertex> ring;
    for (int i = 0; i < 100; ++i) ring.push_back({{std::cos(i * kPi / 50), std::sin(i * kPi / 50)}});
    const Geometry::Polygon2DData data = DataOf({ring});
    {
        NodeList nodes(data, 1, true);
        ASSERT_TRUE(nodes.ok);
        EXPECT_EQ(nodes.count, 101);
        for (Int32 v = 1; v <= 101; ++v) EXPECT_EQ((*nodes.map)[v - 1], v - 1);
        EXPECT_TRUE(HostEmu::CheckAllBlocks());
    }
    // A failed reallocation on the way: false, every handle released, nothing written after it.
    const Int32 handles = HostEmu::LiveHandleCount();
    HostEmu::FailAllocationAfter(6);
    {
        NodeList nodes(data, 1, true);
        EXPECT_FALSE(nodes.ok);
        EXPECT_EQ(nodes.x, nullptr);
        EXPECT_EQ(nodes.map, nullptr);
        EXPECT_EQ(nodes.count, 0);
    }
    HostEmu::FailAllocationAfter(0);
    EXPECT_EQ(HostEmu::LiveHandleCount(), handles);
    Geometry::Polygon2DData empty;
    NodeList none(empty, 4, false);
    EXPECT_FALSE(none.ok);
}

TEST_F(PolygonUtilities, ArcsBecomeCornersOfATangentPolygon)
{
    struct Row {
        double r;
        Int32 pieces;  // of a full circle
    };
    for (const Row& row : {Row{0.01, 36}, Row{0.5, 44}, Row{1, 62}, Row{10, 198}, Row{100, 628}, Row{1000, 1440}}) {
        SCOPED_TRACE(row.r);
        // A half disc: the upper half circle from (r, 0) to (-r, 0), then the diameter back.
        Geometry::Polygon2DData data;
        data.nVertices = 3;
        data.nContours = 1;
        data.nArcs = 1;
        data.vertices = {{0, 0}, {row.r, 0}, {-row.r, 0}, {row.r, 0}};
        data.contourEnds = {0, 3};
        data.arcs = {{}, {1, 2, kPi}};
        NodeList nodes(data, 8, false);
        ASSERT_TRUE(nodes.ok);
        std::vector<short> st = nodes.Statuses();
        const long corners = std::count(st.begin(), st.end(), static_cast<short>(79));
        EXPECT_EQ(corners, row.pieces / 2);
        EXPECT_EQ(st[0], 15);  // the arc's start vertex
        const double step = 2 * kPi / row.pieces;
        for (Int32 k = 0; k < nodes.count; ++k) {
            if (st[static_cast<size_t>(k)] != 79) continue;
            const double d = std::hypot((*nodes.x)[k], (*nodes.y)[k]);
            EXPECT_GE(d, row.r - 1e-9);
            EXPECT_LE(d, row.r / std::cos(step / 2) + 1e-9);
            EXPECT_GT((*nodes.y)[k], 0.0);
        }
        EXPECT_EQ(st.back(), -1);
    }

    // An arc of a radius below 0.00001 is one ordinary node.
    Geometry::Polygon2DData tiny;
    tiny.nVertices = 4;
    tiny.nContours = 1;
    tiny.nArcs = 1;
    tiny.vertices = {{0, 0}, {0, 0}, {0.000004, 0}, {1, 1}, {0, 0}};
    tiny.contourEnds = {0, 4};
    tiny.arcs = {{}, {1, 2, 3.0}};
    NodeList nodes(tiny, 4, false);
    ASSERT_TRUE(nodes.ok);
    EXPECT_EQ(nodes.Statuses(), (std::vector<short>{15, 15, 15, -1}));
}

TEST_F(PolygonUtilities, AreasOfMemoPolygons)
{
    struct Memo {
        std::vector<API_Coord> coords;
        std::vector<Int32> ends;
        std::vector<API_PolyArc> arcs;
    };
    auto area = [](const Memo& m, RARUrud::PolyCalc mode, Int32 arcCount, bool passArcs) {
        auto** c = reinterpret_cast<API_Coord**>(BMAllocateHandle(static_cast<GSSize>(m.coords.size() * sizeof(API_Coord))));
        std::copy(m.coords.begin(), m.coords.end(), *c);
        auto** e = reinterpret_cast<Int32**>(BMAllocateHandle(static_cast<GSSize>(m.ends.size() * sizeof(Int32))));
        std::copy(m.ends.begin(), m.ends.end(), *e);
        API_PolyArc** a = nullptr;
        if (passArcs && !m.arcs.empty()) {
            a = reinterpret_cast<API_PolyArc**>(BMAllocateHandle(static_cast<GSSize>(m.arcs.size() * sizeof(API_PolyArc))));
            std::copy(m.arcs.begin(), m.arcs.end(), *a);
        }
        const double result = RARUrud::GetPolygonArea(mode, static_cast<Int32>(m.coords.size()) - 1, c,
                                                      static_cast<Int32>(m.ends.size()) - 1, e, arcCount, a);
        BMKillHandle(reinterpret_cast<GSHandle*>(&c));
        BMKillHandle(reinterpret_cast<GSHandle*>(&e));
        if (a) BMKillHandle(reinterpret_cast<GSHandle*>(&a));
        return result;
    };
    const Memo clockwise{{{-1, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}, {0, 5}, {}};
    EXPECT_DOUBLE_EQ(area(clockwise, RARUrud::PolyCalcOuter, 0, false), 1.0);
    EXPECT_DOUBLE_EQ(area(clockwise, RARUrud::PolyCalcOuter, 1, false), 1.0);  // arcs counted but not given
    const Memo holed{{{0, 0}, {0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {0.25, 0.25}, {0.25, 0.75}, {0.75, 0.75}, {0.75, 0.25}, {0.25, 0.25}},
                     {0, 5, 10},
                     {}};
    EXPECT_DOUBLE_EQ(area(holed, RARUrud::PolyCalcNet, 0, false), 0.75);
    EXPECT_DOUBLE_EQ(area(holed, RARUrud::PolyCalcHoles, 0, false), 0.25);
    EXPECT_DOUBLE_EQ(area(holed, static_cast<RARUrud::PolyCalc>(7), 0, false), 0.0);
    // A half disc of radius 1: the half circle from (1, 0) to (-1, 0) over the top, then back.
    const Memo halfDisc{{{0, 0}, {1, 0}, {-1, 0}, {1, 0}}, {0, 3}, {{1, 2, kPi}}};
    EXPECT_NEAR(area(halfDisc, RARUrud::PolyCalcOuter, 1, true), kPi / 2, 1e-12);

    // Arcs on contours whose straight edges enclose an area too: a 4 x 2 rectangle, its edges of two
    // lengths so that an arc taken for the wrong edge shows. Worked out by hand: a circular segment of
    // angle a on a chord c has radius c / (2 sin(a / 2)) and area r^2 (a - sin a) / 2.
    struct ArcCase {
        const char* what;
        Memo memo;
        RARUrud::PolyCalc mode;
        double expected;
    };
    const API_Coord o{0, 0};
    const ArcCase arcCases[] = {
        {"half disc bulging out of the short edge", {{o, {0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}}, {0, 5}, {{2, 3, kPi}}},
         RARUrud::PolyCalcOuter, 8 + kPi / 2},
        {"half disc cut into the short edge", {{o, {0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}}, {0, 5}, {{2, 3, -kPi}}},
         RARUrud::PolyCalcOuter, 8 - kPi / 2},
        {"clockwise, bulging out of the closing edge", {{o, {0, 0}, {0, 2}, {4, 2}, {4, 0}, {0, 0}}, {0, 5}, {{4, 5, -kPi}}},
         RARUrud::PolyCalcOuter, 8 + 2 * kPi},
        {"quarter arc out of the long edge", {{o, {0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}}, {0, 5}, {{1, 2, kPi / 2}}},
         RARUrud::PolyCalcOuter, 8 + 2 * kPi - 4},
        {"round hole of two half circles, net",
         {{o, {0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 2}, {3, 2}, {1, 2}}, {0, 5, 8}, {{6, 7, kPi}, {7, 8, kPi}}},
         RARUrud::PolyCalcNet, 16 - kPi},
        {"round hole of two half circles, holes",
         {{o, {0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}, {1, 2}, {3, 2}, {1, 2}}, {0, 5, 8}, {{6, 7, kPi}, {7, 8, kPi}}},
         RARUrud::PolyCalcHoles, kPi},
    };
    for (const ArcCase& c : arcCases)
        EXPECT_NEAR(area(c.memo, c.mode, static_cast<Int32>(c.memo.arcs.size()), true), c.expected, 1e-9) << c.what;
}

TEST_F(PolygonUtilities, MemoConversionsAndMeasures)
{
    Geometry::CustomIrregularPolygon2D poly;
    ASSERT_EQ(poly.SetContours({{{{0, 0}}, {{4, 0}, kPi / 2}, {{4, 4}}, {{0, 4}}}, {{{1, 1}}, {{1, 2}}, {{2, 2}}, {{2, 1}}}}),
              NoError);
    API_ElementMemo memo{};
    API_Polygon counts{};
    ASSERT_EQ(RARUrud::ConvertPolygon2DToMemoPolygon(Geometry::CustomPolygon2D(poly), memo, &counts), NoError);
    EXPECT_EQ(counts.nCoords, 10);
    EXPECT_EQ(counts.nSubPolys, 2);
    EXPECT_EQ(counts.nArcs, 1);
    EXPECT_EQ(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.coords)), 11 * 16);
    EXPECT_EQ(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.pends)), 3 * 4);
    EXPECT_EQ(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.parcs)), 16);
    EXPECT_EQ((*memo.coords)[0].x, 0.0);

    Geometry::CustomIrregularPolygon2D back;
    ASSERT_EQ(RARUrud::ConvertMemoToPolygon2D(memo, back), NoError);
    EXPECT_NEAR(back.CalcArea(), poly.CalcArea(), 1e-9);
    Geometry::Polygon2DData data;
    ASSERT_EQ(RARUrud::ConvertMemoToPolygon2D(memo, data), NoError);
    EXPECT_NE(data.status & Geometry::Polygon2DData_BoundBoxComputed, 0u);
    EXPECT_NE(data.status & Geometry::Polygon2DData_Oriented, 0u);
    EXPECT_NEAR(data.boundBox.xMax, 4.0 + (2 * std::sqrt(2.0) - 2), 1e-9);  // the arc bulges out
    ACAPI_DisposeElemMemoHdls(&memo);

    // Counts only; and a memo without coordinates leaves the polygon as it was.
    ASSERT_EQ(RARUrud::ConvertPolygon2DToMemoPolygon(poly, nullptr, &counts), NoError);
    EXPECT_EQ(counts.nCoords, 10);
    API_ElementMemo none{};
    EXPECT_NE(RARUrud::ConvertMemoToPolygon2D(none, back), NoError);
    EXPECT_NEAR(back.CalcArea(), poly.CalcArea(), 1e-9);

    // Inside point of an L whose box centre lies outside: the middle of the first inside stretch of the
    // horizontal line through the centre.
    Geometry::CustomIrregularPolygon2D ell;
    ASSERT_EQ(ell.SetContours({{{{0, 0}}, {{4, 0}}, {{4, 1}}, {{1, 1}}, {{1, 4}}, {{0, 4}}}}), NoError);
    double x = 0, y = 0;
    RARUrud::GetIrregularPolygonInsidePoint(ell, x, y);
    EXPECT_DOUBLE_EQ(x, 0.5);
    EXPECT_DOUBLE_EQ(y, 2.0);
    Geometry::CustomIrregularPolygon2D square(GS::Array<Geometry::Coord>{{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    RARUrud::GetIrregularPolygonInsidePoint(square, x, y);
    EXPECT_EQ(x, 1.0);

    Geometry::CustomMultiIrregularPolygon2D list;
    EXPECT_EQ(RARUrud::GetLargestPolygonIndex(list), -1);
    list.Push(Geometry::CustomIrregularPolygon2D(GS::Array<Geometry::Coord>{{0, 0}, {0, 1}, {1, 1}, {1, 0}}));  // clockwise
    EXPECT_EQ(RARUrud::GetLargestPolygonIndex(list), 0);
    list.Push(square);
    list.Push(square);
    EXPECT_EQ(RARUrud::GetLargestPolygonIndex(list), 1);
}

TEST_F(PolygonUtilities, LoweringAMeshMemo)
{
    API_ElementMemo memo{};
    memo.meshPolyZ = reinterpret_cast<double**>(BMAllocateHandle(3 * sizeof(double)));
    (*memo.meshPolyZ)[0] = 7;
    (*memo.meshPolyZ)[1] = 5;
    (*memo.meshPolyZ)[2] = 6;
    memo.meshLevelCoords = reinterpret_cast<API_MeshLevelCoord**>(BMAllocateHandle(sizeof(API_MeshLevelCoord)));
    (*memo.meshLevelCoords)[0].c = {1, 2, 3};
    RARUrud::DecreaseCoordinates(&memo, 2);
    EXPECT_EQ((*memo.meshPolyZ)[0], 7.0);
    EXPECT_EQ((*memo.meshPolyZ)[1], 3.0);
    EXPECT_EQ((*memo.meshPolyZ)[2], 4.0);
    EXPECT_EQ((*memo.meshLevelCoords)[0].c.z, 1.0);
    EXPECT_EQ((*memo.meshLevelCoords)[0].c.x, 1.0);
    ACAPI_DisposeElemMemoHdls(&memo);
    RARUrud::DecreaseCoordinates(nullptr, 1);
}

}  // namespace
