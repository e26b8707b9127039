// Chains of lines and arcs from the selection: the pieces of each element, their order into one chain,
// and the polyline written back from a Geometry polyline.
#include <cmath>

#include "RidgeFixture.hpp"

using namespace LevelsTest;

namespace {

constexpr double kPi = 3.141592653589793;

class Chains : public RidgeFixture {
protected:
    // The chain of the selection as begin -> end points and angles.
    struct Piece {
        API_Coord begin, end;
        double angle;
        int kind;
    };
    static bool Sort(const std::vector<API_Guid>& selection, std::vector<Piece>* out)
    {
        Select(selection);
        addOn->CreateSectorElemArray();
        const bool joined = addOn->SortSectorElemArray2();
        out->clear();
        for (const Tervalon::SectorElem& e : addOn->sectorElems) out->push_back(Piece{e.begin, e.end, e.arcAngle, e.kind});
        return joined;
    }
    static void ExpectPieces(const std::vector<Piece>& actual, const std::vector<Piece>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            SCOPED_TRACE(i);
            ExpectAt(actual[i].begin, expected[i].begin.x, expected[i].begin.y);
            ExpectAt(actual[i].end, expected[i].end.x, expected[i].end.y);
            EXPECT_NEAR(actual[i].angle, expected[i].angle, 1e-12);
            EXPECT_EQ(actual[i].kind, expected[i].kind);
        }
    }
};

}  // namespace

// The chain follows the first piece of the first selected element; a piece joins reversed where its
// begin touches the front or its end the back.
TEST_F(Chains, PiecesJoinInTheDirectionOfTheFirst)
{
    struct Case {
        const char* name;
        std::vector<std::array<double, 4>> lines;  // in selection order
        std::vector<Piece> chain;
    };
    const std::vector<Case> cases = {
        {"A then B", {{0, 0, 1, 0}, {2, 0, 1, 0}}, {{{0, 0}, {1, 0}, 0, 1}, {{1, 0}, {2, 0}, 0, 1}}},
        {"B then A", {{2, 0, 1, 0}, {0, 0, 1, 0}}, {{{2, 0}, {1, 0}, 0, 1}, {{1, 0}, {0, 0}, 0, 1}}},
        {"D goes in front", {{1, 0, 2, 0}, {0, 0, 1, 0}}, {{{0, 0}, {1, 0}, 0, 1}, {{1, 0}, {2, 0}, 0, 1}}},
        // The ring grows at the front until every side is in: each side joins reversed.
        {"a closed ring", {{0, 0, 1, 0}, {1, 1, 1, 0}, {0, 1, 1, 1}, {0, 0, 0, 1}},
         {{{1, 0}, {1, 1}, 0, 1}, {{1, 1}, {0, 1}, 0, 1}, {{0, 1}, {0, 0}, 0, 1}, {{0, 0}, {1, 0}, 0, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<API_Guid> selection;
        for (const auto& l : c.lines) selection.push_back(Line(l[0], l[1], l[2], l[3]));
        std::vector<Piece> chain;
        EXPECT_TRUE(Sort(selection, &chain));
        ExpectPieces(chain, c.chain);
        for (const API_Guid& g : selection) ASSERT_EQ(HostWorld::UserDelete({g}), NoError);
    }
}

// An arc joining reversed negates its angle and keeps its radius; a polyline gives one piece per segment,
// an arc record of an angle below 0.00001 a straight one.
TEST_F(Chains, ArcsAndPolylineSegments)
{
    // The line (0, 0)-(1, 1); a quarter arc counter-clockwise from (2, 0) to (1, 1) around (1, 0); the
    // polyline (3, -1)-(3, 0)-(2, 0) whose first segment is bent by 0.000005 only.
    const API_Guid line = Line(0, 0, 1, 1);
    const API_Guid arc = ArcElement(1, 0, 1, 0, kPi / 2);
    const API_Guid polyline = ArcPolyline({{3, -1}, {3, 0}, {2, 0}}, {API_PolyArc{1, 2, 0.000005}});
    std::vector<Piece> chain;
    ASSERT_TRUE(Sort({line, arc, polyline}, &chain));
    ExpectPieces(chain, {{{0, 0}, {1, 1}, 0, 1}, {{1, 1}, {2, 0}, -kPi / 2, 2}, {{2, 0}, {3, 0}, 0, 1},
                         {{3, 0}, {3, -1}, 0, 1}});
    EXPECT_NEAR(addOn->sectorElems[1].radius, 1.0, 1e-12);
    EXPECT_EQ(addOn->sectorElems[2].guid, polyline);
}

// What does not make one chain: a T, a whole circle, pieces that miss by 0.00001, and a selection of
// other elements. The list keeps the unordered pieces.
TEST_F(Chains, NoChain)
{
    const API_Guid a = Line(0, 0, 1, 0), b = Line(1, 0, 2, 0), c = Line(1, 0, 1, 1);
    std::vector<Piece> chain;
    EXPECT_FALSE(Sort({a, b, c}, &chain));
    EXPECT_EQ(chain.size(), 3u);
    ExpectAt(chain[2].end, 1, 1);

    EXPECT_FALSE(Sort({ArcElement(5, 5, 1, 0.5, 0.5)}, &chain));
    EXPECT_FALSE(Sort({a, Line(1.00001, 0, 2, 0)}, &chain));
    EXPECT_TRUE(Sort({a, Line(1.0000099, 0, 2, 0)}, &chain));

    const API_Guid wall = Build(API_WallID, [](API_Element& e) {
        e.wall.begC = {0, 5};
        e.wall.endC = {5, 5};
    });
    EXPECT_FALSE(Sort({wall}, &chain));
    EXPECT_TRUE(chain.empty());
}

// The polyline written back from a Geometry polyline: vertices, arcs and the empty entry 0, also on a
// line the add-on keeps locked on a locked layer.
TEST_F(Chains, AGeometryPolylineIsWrittenPastTheLocks)
{
    const API_AttributeIndex layer = HostWorld::CreateLayer("locked");
    const API_Guid line = CreatePolyline({{0, 0}, {4, 0}}, layer);
    ASSERT_EQ(HostWorld::UserLock({line}, true), NoError);
    ASSERT_TRUE(HostWorld::SetLayerFlags(layer, APILay_Locked));
    GS::Array<Geometry::Coord> points;
    points.Push(Geometry::Coord(0, 0));
    points.Push(Geometry::Coord(4, 0));
    points.Push(Geometry::Coord(4, 4));
    Geometry::CustomPolyline2D polyline(points);
    polyline = polyline.InsertVertexOnPolyline(Geometry::Coord(2, 0), 1);
    API_Element element = Element(line);
    API_ElementMemo memo{};
    GSErrCode err = APIERR_GENERAL;
    ASSERT_EQ(ACAPI_CallUndoableCommand("Write", [&]() -> GSErrCode {
                  err = addOn->ConvertGeometryPolylineToAPI_Polyline(polyline, element, memo);
                  return NoError;
              }),
              NoError);
    ACAPI_DisposeElemMemoHdls(&memo);
    EXPECT_EQ(err, NoError);
    const std::vector<API_Coord> vertices = Vertices(line);
    ASSERT_EQ(vertices.size(), 4u);
    ExpectAt(vertices[1], 2, 0);
    ExpectAt(vertices[3], 4, 4);
    EXPECT_EQ(Element(line).polyLine.poly.nCoords, 4);
    EXPECT_EQ(HostWorld::GetLayerFlags(layer), APILay_Locked);
    EXPECT_GT(Element(line).header.lockId, 0);
}

// A new polyline along a chain: the begin points, the last end, one arc record per arc piece.
TEST_F(Chains, APolylineAlongAChain)
{
    const API_Guid line = Line(0, 0, 1, 1);
    const API_Guid arc = ArcElement(1, 0, 1, 0, kPi / 2);
    std::vector<Piece> chain;
    ASSERT_TRUE(Sort({line, arc}, &chain));
    API_Guid made{};
    ASSERT_EQ(ACAPI_CallUndoableCommand("Chain", [&]() -> GSErrCode {
                  made = addOn->CreatePolylineFromBackupSectorElemArray(addOn->sectorElems);
                  return NoError;
              }),
              NoError);
    ASSERT_NE(made, APINULLGuid);
    const std::vector<API_Coord> vertices = Vertices(made);
    ASSERT_EQ(vertices.size(), 3u);
    ExpectAt(vertices[0], 0, 0);
    ExpectAt(vertices[1], 1, 1);
    ExpectAt(vertices[2], 2, 0);
    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(made, &memo, APIMemoMask_Polygon), NoError);
    ASSERT_EQ(Element(made).polyLine.poly.nArcs, 1);
    EXPECT_EQ((*memo.parcs)[0].begIndex, 2);
    EXPECT_EQ((*memo.parcs)[0].endIndex, 3);
    EXPECT_NEAR((*memo.parcs)[0].arcAngle, -kPi / 2, 1e-12);
    ExpectAt((*memo.coords)[0], -1, 0);
    ACAPI_DisposeElemMemoHdls(&memo);
}
