// Ridge-line objects on 2D lines, the ties between ridge object, line and spot levels, and the straight
// ridge line between two spot levels.
#include <cmath>

#include "RidgeFixture.hpp"

using namespace LevelsTest;

namespace {

constexpr double kPi = 3.141592653589793;

class RidgeObjects : public RidgeFixture {
protected:
    static API_Guid OnElement(API_Guid line, bool setAngle = false, double angle = kPi, bool side = false)
    {
        API_Guid ridge{};
        EXPECT_EQ(ACAPI_CallUndoableCommand("Ridge", [&]() -> GSErrCode {
                      ridge = addOn->CreateRidgeLineOnElement(line, setAngle, angle, side);
                      return NoError;
                  }),
                  NoError);
        return ridge;
    }
    static API_Guid Between(const API_Guid& a, const API_Guid& b)
    {
        API_Guid ridge{};
        EXPECT_EQ(ACAPI_CallUndoableCommand("Ridge", [&]() -> GSErrCode {
                      ridge = addOn->CreateRidgeLineBetweenSpotLevels(a, b);
                      return NoError;
                  }),
                  NoError);
        return ridge;
    }
    static void MoveToStory(const API_Guid& guid, Int16 story)
    {
        ASSERT_EQ(ACAPI_CallUndoableCommand("Story", [&]() -> GSErrCode {
                      API_Element e = Element(guid);
                      e.header.floorInd = story;
                      API_Element mask;
                      ACAPI_ELEMENT_MASK_CLEAR(mask);
                      ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, floorInd);
                      return ACAPI_Element_Change(&e, &mask, nullptr, 0, true);
                  }),
                  NoError);
    }
};

}  // namespace

// The ridge object stands on the line's first vertex (a spline's first control point), on the line's
// story at level 0, on the active category's ridge-line layer, filed in that category, with its record.
TEST_F(RidgeObjects, ARidgeObjectOnAPolylineOrSpline)
{
    HostWorld::SetStories(0, {{0.0, ""}, {3.0, ""}});
    const SiteLayers layers = SiteCategory();
    const API_Guid polyline = CreatePolyline({{2, 3}, {5, 3}});
    MoveToStory(polyline, 1);
    const API_Guid spline = SmoothSpline({{-1, -2}, {4, 0}, {6, 6}});
    for (const API_Guid& line : {polyline, spline}) {
        const API_Guid ridge = OnElement(line);
        ASSERT_NE(ridge, APINULLGuid);
        const API_Element e = Element(ridge);
        const API_Element l = Element(line);
        ExpectAt(e.object.pos, line == polyline ? 2 : -1, line == polyline ? 3 : -2);
        EXPECT_EQ(e.header.floorInd, l.header.floorInd);
        EXPECT_EQ(e.object.level, 0.0);
        EXPECT_EQ(e.header.layer, layers.ridge);
        EXPECT_EQ(Number(ridge, "iCategory"), addOn->categories.GetActIndex());
        EXPECT_EQ(Record(ridge).connectionType, ConnectionData::ConnRidgeLine);
        EXPECT_EQ(Record(ridge).slopeAngle, 0.0);
    }
    const API_Guid sloped = OnElement(polyline, true, 0.75, true);
    EXPECT_EQ(Record(sloped).slopeAngle, 0.75);
    EXPECT_TRUE(Record(sloped).slopeSide);
}

// No ridge object without a readable polyline or spline, or without the ridge-line library part.
TEST_F(RidgeObjects, NothingWithoutALineOrALibraryPart)
{
    const std::size_t objects = HostWorld::Elements(API_ObjectID).size();
    EXPECT_EQ(OnElement(APINULLGuid), APINULLGuid);
    EXPECT_EQ(OnElement(Line(0, 0, 1, 1)), APINULLGuid);
    const API_Guid polyline = CreatePolyline({{0, 0}, {1, 0}});
    ASSERT_TRUE(HostWorld::UnloadLibPart(HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeRidgeLine])));
    EXPECT_EQ(OnElement(polyline), APINULLGuid);
    EXPECT_EQ(HostWorld::Elements(API_ObjectID).size(), objects);
}

// Three spot levels of a contour line: every ordered pair of them are siblings; ridge and line, line and
// spot levels, ridge and spot levels are tied both ways with their flags.
TEST_F(RidgeObjects, TheTiesOfARidgeLine)
{
    const API_Guid line = CreatePolyline({{0, 0}, {1, 0}, {2, 0}});
    GS::Array<API_Guid> spots;
    for (double x : {0.0, 1.0, 2.0}) spots.Push(Spot(x, 0, 5));
    API_Guid l = line;
    API_Guid ridge = OnElement(l);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Ties", [&]() -> GSErrCode {
                  addOn->MakeRidgeLineConnections(spots, l, ridge, true);
                  return NoError;
              }),
              NoError);
    using L = std::vector<std::pair<API_Guid, GSFlags>>;
    EXPECT_EQ(Links(ridge), (L{{line, LinkLineGeometry}, {spots[0], LinkParent}, {spots[1], LinkParent}, {spots[2], LinkParent}}));
    EXPECT_EQ(Links(line), (L{{ridge, LinkChild}, {spots[0], LinkLineGeometry}, {spots[1], LinkLineGeometry}, {spots[2], LinkLineGeometry}}));
    EXPECT_EQ(Links(spots[1]), (L{{spots[0], LinkContourSibling}, {spots[2], LinkContourSibling}, {line, LinkLineGeometry}, {ridge, LinkChild}}));
    EXPECT_EQ(HostWorld::LinkCount(), 6 + 2 + 3 * 4);
}

// The straight ridge line between A (1.00 on the story at 3.00) and B (2.00 on the story at 6.00): rows
// (0, 0, 0) and (B - A in plan, 8.00 - 4.00); a polyline from A to B on A's story, both on the active
// category's ridge-line layer; joined to the surfaces both belong to, which are rebuilt; the ridge lines
// already ending on A cut their ends against it.
TEST_F(RidgeObjects, AStraightRidgeLineBetweenTwoSpotLevels)
{
    HostWorld::SetStories(0, {{0.0, ""}, {3.0, ""}, {6.0, ""}});
    const SiteLayers layers = SiteCategory();
    const API_Guid a = Spot(0, 0, 1, 1), b = Spot(10, 0, 2, 2);
    const API_Guid s = CreateObject(Tervalon::subType[Tervalon::SubTypeSurface], 50, 50);
    const API_Guid t = CreateObject(Tervalon::subType[Tervalon::SubTypeSurface], 60, 50);
    Link(a, s, LinkMemberSurface);
    Link(a, t, LinkMemberSurface);
    Link(b, s, LinkMemberSurface);
    // A ridge line from A north to C.
    const API_Guid c = Spot(0, 10, 1, 1);
    const API_Guid north = Ridge(CreatePolyline({{0, 0}, {0, 10}}), {a, c});
    SetRows(north, {Row{0, 0, 0}, Row{0, 10, 0}});
    Tervalon::surfaceServiceCalls.Clear();

    const API_Guid ridge = Between(a, b);
    ASSERT_NE(ridge, APINULLGuid);
    const API_Element e = Element(ridge);
    ExpectAt(e.object.pos, 0, 0);
    EXPECT_EQ(e.header.floorInd, 1);
    EXPECT_EQ(e.object.level, 1.0);
    EXPECT_EQ(e.header.layer, layers.ridge);
    const std::vector<Row> rows = Stored(ridge);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (Row{0, 0, 0}));
    EXPECT_EQ(rows[1], (Row{10, 0, 4}));
    EXPECT_EQ(Record(ridge).connectionType, ConnectionData::ConnRidgeLine);

    const GS::Array<API_Guid> lines = GetLinkedElements(ridge, LinkLineGeometry);
    ASSERT_EQ(lines.GetSize(), 1u);
    const std::vector<API_Coord> vertices = Vertices(lines[0]);
    ASSERT_EQ(vertices.size(), 2u);
    ExpectAt(vertices[0], 0, 0);
    ExpectAt(vertices[1], 10, 0);
    EXPECT_EQ(Element(lines[0]).header.floorInd, 1);
    EXPECT_EQ(Element(lines[0]).header.layer, layers.ridge);

    using L = std::vector<std::pair<API_Guid, GSFlags>>;
    EXPECT_EQ(Links(ridge), (L{{lines[0], LinkLineGeometry}, {a, LinkParent}, {b, LinkParent}, {s, LinkMemberSurface}}));
    EXPECT_EQ(Links(s), (L{{ridge, LinkSurfaceRidgeLine}}));
    EXPECT_TRUE(Links(t).empty());
    ASSERT_EQ(Tervalon::surfaceServiceCalls.GetSize(), 1u);
    EXPECT_EQ(Tervalon::surfaceServiceCalls[0].ToUtf8(), "UpdateTervaSurface " + APIGuidToString(s).ToUtf8());

    // East and north meet at A a quarter turn apart: east cuts its start at 3/4 pi (the outer side), north
    // at 1/4 pi; the far ends stay square.
    EXPECT_NEAR(Number(ridge, "cutAngles", 0), 3 * kPi / 4, 1e-12);
    EXPECT_NEAR(Number(ridge, "cutAngles", 1), kPi / 2, 1e-12);
    EXPECT_NEAR(Number(north, "cutAngles", 0), kPi / 4, 1e-12);
}
