// Polygon utilities: node lists with arcs replaced by pieces (and their growing handles), memo polygon
// conversions, areas, the inside point, the largest polygon and lowering mesh memos; the view utilities
// (polygons of drawing primitives, the marker side of a cut-plane element, points projected into a
// section window); the volume of an element's 3D model.
#include <cmath>

#include "HostFixture.hpp"
#include "HostWorld.hpp"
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

// ---- view utilities -----------------------------------------------------------------------------
// View utilities: the polygons of an element's drawing primitives, the marker side of a cut-plane
// element and the position of a floor-plan point in a section or elevation window.
namespace {

template <class T>
T** Handle(const std::vector<T>& values)
{
    auto** h = reinterpret_cast<T**>(BMAllocateHandle(static_cast<GSSize>(values.size() * sizeof(T))));
    for (size_t i = 0; i < values.size(); ++i) (*h)[i] = values[i];
    return h;
}

class ViewUtilities : public HostTest {
protected:
    // A fill of one contour through the points (closed by a repeat of the first).
    API_Guid CreateFill(const std::vector<API_Coord>& pts)
    {
        API_Guid guid{};
        EXPECT_EQ(Command("Fill", [&] {
                      API_Element e;
                      e.header.typeID = API_HatchID;
                      e.header.layer = 1;
                      const Int32 n = static_cast<Int32>(pts.size()) + 1;
                      e.hatch.poly.nCoords = n;
                      e.hatch.poly.nSubPolys = 1;
                      std::vector<API_Coord> coords(1);
                      coords.insert(coords.end(), pts.begin(), pts.end());
                      coords.push_back(pts.front());
                      API_ElementMemo memo{};
                      memo.coords = Handle(coords);
                      memo.pends = Handle(std::vector<Int32>{0, n});
                      const GSErrCode err = ACAPI_Element_Create(&e, &memo);
                      ACAPI_DisposeElemMemoHdls(&memo);
                      guid = e.header.guid;
                      return err;
                  }),
                  NoError);
        return guid;
    }

    // A cut-plane element of two segments, (2, 5)-(12, 5) and (12, 5)-(12, 15), whose marker (the second
    // distance coordinate) is at `marker`.
    API_Guid CreateCutPlane(const API_Coord& marker, API_Element* element, API_ElementMemo* memo)
    {
        *memo = API_ElementMemo{};
        API_SectionSegment first{}, second{};
        first.nMainCoord = 2;
        second.nMainCoord = 2;
        memo->sectionSegments = Handle(std::vector<API_SectionSegment>{first, second});
        memo->sectionSegmentMainCoords = Handle(std::vector<API_Coord>{{2, 5}, {12, 5}, {12, 5}, {12, 15}});
        memo->sectionSegmentDistCoords = Handle(std::vector<API_Coord>{{0, 0}, marker});
        element->header.typeID = API_CutPlaneID;
        element->header.layer = 1;
        element->cutPlane.nSegments = 2;
        element->cutPlane.nMainCoords = 4;
        element->cutPlane.nDistCoords = 2;
        EXPECT_EQ(Command("Cut plane", [&] { return ACAPI_Element_Create(element, memo); }), NoError);
        return element->header.guid;
    }
};

TEST_F(ViewUtilities, PolygonsOfTheDrawingPrimitives)
{
    const API_Guid fill = CreateFill({{0, 0}, {3, 0}, {3, 2}, {0, 2}});
    const API_Guid object = CreateObject(testPart, 0, 0);

    // The control primitive empties the list first; the fill's polygon follows.
    Geometry::CustomMultiIrregularPolygon2D polygons;
    polygons.Push(Geometry::CustomIrregularPolygon2D(GS::Array<Geometry::Coord>{{0, 0}, {1, 0}, {1, 1}}));
    ASSERT_EQ(RARUrud::GetElemPolgons(fill, polygons), NoError);
    ASSERT_EQ(polygons.GetSize(), 1u);
    EXPECT_NEAR(polygons[0].CalcArea(), 6.0, 1e-12);
    EXPECT_EQ(RARUrud::actPolygons, nullptr);  // the caller's list is not reachable after the call

    // An element without polygons leaves the list empty; an unknown element is the host's error.
    ASSERT_EQ(RARUrud::GetElemPolgons(object, polygons), NoError);
    EXPECT_TRUE(polygons.IsEmpty());
    EXPECT_EQ(RARUrud::GetElemPolgons(APINULLGuid, polygons), static_cast<GSErrCode>(0x8106012E));

    // Without a list the callback does nothing.
    API_PrimElement ctrl;
    ctrl.header.typeID = API_PrimCtrlBeginID;
    EXPECT_EQ(RARUrud::GetPolygonsShapePrims(&ctrl, nullptr, nullptr, nullptr), NoError);
}

TEST_F(ViewUtilities, MarkerSideOfTheShownSegment)
{
    API_Element element;
    API_ElementMemo memo{};
    CreateCutPlane({7, 8}, &element, &memo);

    struct Row {
        API_DatabaseTypeID window;
        Int32 index;
        API_Coord marker;
        bool left;
    };
    // A section or elevation shows the first segment whatever its window's number; an interior
    // elevation the segment its window numbers (main coordinates counted over the segments before it).
    for (const Row& row : {Row{APIWind_SectionID, 1, {7, 8}, true}, Row{APIWind_SectionID, 0, {7, 2}, false},
                           Row{APIWind_ElevationID, 0, {7, 8}, true}, Row{APIWind_InteriorElevationID, 1, {7, 8}, true},
                           Row{APIWind_InteriorElevationID, 1, {14, 8}, false},
                           Row{APIWind_InteriorElevationID, 0, {14, 8}, true}}) {
        (*memo.sectionSegmentDistCoords)[1] = row.marker;
        API_WindowInfo window{};
        window.typeID = row.window;
        window.index = row.index;
        EXPECT_EQ(RARUrud::IsSectionLeftDir(&element, &memo, &window), row.left)
            << "window " << row.window << " segment " << row.index << " marker " << row.marker.x << ", " << row.marker.y;
    }
    // A memo without the segment's coordinates has no side.
    API_ElementMemo empty{};
    EXPECT_FALSE(RARUrud::IsSectionLeftDir(&element, &empty, nullptr));
    ACAPI_DisposeElemMemoHdls(&memo);
}

TEST_F(ViewUtilities, PointsProjectedIntoTheSectionWindow)
{
    API_Element element;
    API_ElementMemo memo{};
    const API_Guid left = CreateCutPlane({7, 8}, &element, &memo);
    ACAPI_DisposeElemMemoHdls(&memo);
    const API_Guid right = CreateCutPlane({7, 2}, &element, &memo);
    ACAPI_DisposeElemMemoHdls(&memo);

    double h = -99, v = -99;
    // The floor plan is no projected view: the outputs stay.
    RARUrud::TransformCoordinateToProjectedView(4, 1, 2, &h, &v);
    EXPECT_EQ(h, -99.0);
    EXPECT_EQ(v, -99.0);

    // The origin projects to (0, 5): a point projecting right of it lies at +distance with the marker on
    // the left, at -distance with the marker on the right; the height is z.
    HostWorld::SetCurrentWindow(APIWind_SectionID, left);
    RARUrud::TransformCoordinateToProjectedView(7, 1, 2.5, &h, &v);
    EXPECT_NEAR(h, 7.0, 1e-12);
    EXPECT_EQ(v, 2.5);
    EXPECT_EQ(HostWorld::CurrentDatabaseType(), APIWind_SectionID);  // switched back

    HostWorld::SetCurrentWindow(APIWind_ElevationID, right);
    RARUrud::TransformCoordinateToProjectedView(7, 1, 2.5, &h, &v);
    EXPECT_NEAR(h, -7.0, 1e-12);
    EXPECT_EQ(HostWorld::CurrentDatabaseType(), APIWind_ElevationID);

    // An interior elevation of the second segment, (12, 5)-(12, 15): the origin projects to (12, 0).
    API_WindowInfo window{};
    window.typeID = APIWind_InteriorElevationID;
    window.index = 1;
    window.databaseUnId = left;
    ASSERT_EQ(ACAPI_Automate(APIDo_ChangeWindowID, &window), NoError);
    RARUrud::TransformCoordinateToProjectedView(3, 9, 0, &h, &v);
    EXPECT_NEAR(h, 9.0, 1e-12);  // the marker (7, 8) lies left of (12, 5)-(12, 15)
    EXPECT_EQ(HostWorld::CurrentDatabaseType(), APIWind_InteriorElevationID);
}

}  // namespace

// ---- volume of a 3D model -----------------------------------------------------------------------
// Volume of an element's 3D model: polygons fanned from their first vertex, or their convex parts with
// triangles turned to the polygon's normal, summed with the single-precision sixth.
namespace {

constexpr double kSixth = 0.1666666716337204;

// A model built from bodies given as faces (vertex lists counter-clockwise seen from outside).
struct ModelBuilder {
    HostWorld::Model3D model;

    Int32 Vert(double x, double y, double z)
    {
        model.verts.push_back(API_3DVert{x, y, z});
        return static_cast<Int32>(model.verts.size());
    }
    Int32 Vect(double x, double y, double z)
    {
        model.vects.push_back(API_3DVect{x, y, z});
        return static_cast<Int32>(model.vects.size());
    }
    // One polygon; with `reversedEdges` its edges are stored the other way round and walked backwards.
    Int32 Face(const std::vector<Int32>& verts, Int32 ivect, bool reversedEdges = false, Int32 status = 0)
    {
        API_3DPgon pgon{};
        pgon.fpedg = static_cast<Int32>(model.pedgs.size()) + 1;
        for (size_t k = 0; k < verts.size(); ++k) {
            const Int32 a = verts[k], b = verts[(k + 1) % verts.size()];
            model.edges.push_back(reversedEdges ? API_3DEdge{b, a} : API_3DEdge{a, b});
            const Int32 e = static_cast<Int32>(model.edges.size());
            model.pedgs.push_back(API_3DPedg{reversedEdges ? -e : e});
        }
        pgon.lpedg = static_cast<Int32>(model.pedgs.size());
        pgon.ivect = ivect;
        pgon.status = status;
        model.pgons.push_back(pgon);
        return static_cast<Int32>(model.pgons.size());
    }
    // A cube of side s with its lowest corner at (x, y, z); returns its top face's polygon number.
    Int32 Cube(double x, double y, double z, double s, Int32 firstPgonOfBody)
    {
        const Int32 v1 = Vert(x, y, z), v2 = Vert(x + s, y, z), v3 = Vert(x + s, y + s, z), v4 = Vert(x, y + s, z);
        const Int32 v5 = Vert(x, y, z + s), v6 = Vert(x + s, y, z + s), v7 = Vert(x + s, y + s, z + s),
                    v8 = Vert(x, y + s, z + s);
        const Int32 nz = Vect(0, 0, 1), ny = Vect(0, 1, 0), nx = Vect(1, 0, 0);
        Face({v1, v4, v3, v2}, -nz);
        const Int32 top = Face({v5, v6, v7, v8}, nz, true);
        Face({v1, v2, v6, v5}, -ny);
        Face({v3, v4, v8, v7}, ny);
        Face({v1, v5, v8, v4}, -nx);
        Face({v2, v3, v7, v6}, nx);
        model.bodies.push_back(API_3DBody{firstPgonOfBody, static_cast<Int32>(model.pgons.size())});
        return top;
    }
};

class Volume : public HostTest {};

TEST_F(Volume, ModelsAreSummedWithTheSinglePrecisionSixth)
{
    const API_Guid obj = CreateObject(testPart, 0, 0);
    API_Elem_Head head{};
    head.guid = obj;
    EXPECT_EQ(RARUrud::Get3DVolume(head), 0.0);  // no model

    // A unit cube away from the origin: six times the sixth, not 1.
    ModelBuilder cube;
    cube.Cube(2, 3, 4, 1, 1);
    HostWorld::SetElement3DModel(obj, cube.model);
    const double unit = RARUrud::Get3DVolume(head);
    EXPECT_DOUBLE_EQ(unit, 6 * kSixth);
    EXPECT_NE(unit, 1.0);

    // Convex parts: the top split into two triangles, one of them listed against the normal; the bottom
    // as one part. An invisible polygon does not count.
    ModelBuilder parts;
    const Int32 top = parts.Cube(2, 3, 4, 1, 1);
    parts.model.convexParts[top] = {{5, 6, 7}, {5, 8, 7}};
    parts.model.convexParts[1] = {{1, 4, 3, 2}};
    parts.Face({1, 2, 7}, 1, false, 1);
    parts.model.bodies.back().lpgon = static_cast<Int32>(parts.model.pgons.size());
    HostWorld::SetElement3DModel(obj, parts.model);
    EXPECT_DOUBLE_EQ(RARUrud::Get3DVolume(head), 6 * kSixth);

    // Two bodies add up; a model taken away leaves nothing.
    ModelBuilder two;
    two.Cube(0, 0, 0, 1, 1);
    two.Cube(5, 5, 5, 2, 7);
    HostWorld::SetElement3DModel(obj, two.model);
    EXPECT_DOUBLE_EQ(RARUrud::Get3DVolume(head), 9 * 6 * kSixth);
    HostWorld::SetElement3DModel(obj, HostWorld::Model3D{});
    EXPECT_EQ(RARUrud::Get3DVolume(head), 0.0);
}

}  // namespace
