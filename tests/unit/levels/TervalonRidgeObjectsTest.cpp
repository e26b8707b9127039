// Ridge-line objects on 2D lines, the ties between ridge object, line and spot levels, and the straight
// ridge line between two spot levels.
#include <algorithm>
#include <cmath>
#include <functional>

#include "RidgeFixture.hpp"
#include "SurfaceBuilders.hpp"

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
        Change(guid, [story](API_Element& e, API_Element& mask) {
            e.header.floorInd = story;
            ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, floorInd);
        });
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
// category's ridge-line layer.
TEST_F(RidgeObjects, AStraightRidgeLineBetweenTwoSpotLevels)
{
    HostWorld::SetStories(0, {{0.0, ""}, {3.0, ""}, {6.0, ""}});
    const SiteLayers layers = SiteCategory();
    const API_Guid a = Spot(0, 0, 1, 1), b = Spot(10, 0, 2, 2);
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
    EXPECT_EQ(Links(ridge), (L{{lines[0], LinkLineGeometry}, {a, LinkParent}, {b, LinkParent}}));
}

// The straight ridge line joins the surfaces both spot levels belong to (S, not T, to which A alone
// belongs), which are rebuilt with it as a break line.
TEST_F(RidgeObjects, AStraightRidgeLineJoinsTheSurfacesOfBoth)
{
    // S over A (0, 0), B (10, 0), P (5, 3), Q (5, -3): without a break line the shorter diagonal PQ is
    // an edge; with the ridge line A-B, AB is.
    // T over A and two spot levels west of it, which S leaves out.
    const API_Guid a = Spot(0, 0, 1), b = Spot(10, 0, 1), p = Spot(5, 3, 2), q = Spot(5, -3, 0);
    const API_Guid t1 = Spot(-5, 5, 0), t2 = Spot(-5, -5, 0);
    const API_Guid s =
        TestSupport::MakeSurface({a, b, p, q}, TestSupport::MakeFill({{{-1, -4}, {11, -4}, {11, 4}, {-1, 4}}}), {t1, t2});
    const API_Guid t = TestSupport::MakeSurface({a, t1, t2}, TestSupport::MakeFill({{{-6, -6}, {0.5, -6}, {0.5, 6}, {-6, 6}}}),
                                                {b, p, q});
    HostServices::DrainEventLoop();
    auto edgeAB = [&] {
        for (const Geometry::Triangle3D& tri : TestSupport::SurfaceTriangles(s)) {
            int ends = 0;
            for (int k = 0; k < 3; ++k)
                if ((tri[k].x == 0 || tri[k].x == 10) && tri[k].y == 0) ++ends;
            if (ends == 2) return true;
        }
        return false;
    };
    ASSERT_FALSE(edgeAB());

    const API_Guid ridge = Between(a, b);
    ASSERT_NE(ridge, APINULLGuid);
    EXPECT_EQ(Links(s).back(), (std::pair<API_Guid, GSFlags>{ridge, LinkSurfaceRidgeLine}));
    EXPECT_EQ(Links(ridge).back(), (std::pair<API_Guid, GSFlags>{s, LinkMemberSurface}));
    for (const auto& link : Links(t)) EXPECT_NE(link.first, ridge);
    EXPECT_TRUE(edgeAB());
    EXPECT_EQ(HostUI::FindWindow(TervaSurfacePetPalette::ResourceId), 0);
}

// A surface the straight ridge line joins is rebuilt as an edit of a member rebuilds it: the point slopes
// and ridge slopes lying on it follow.
TEST_F(RidgeObjects, AStraightRidgeLineMakesTheSlopesOnItsSurfacesFollow)
{
    const API_Guid a = Spot(0, 0, 1), b = Spot(10, 0, 1), p = Spot(5, 3, 2), q = Spot(5, -3, 0);
    const API_Guid s = TestSupport::MakeSurface({a, b, p, q}, TestSupport::MakeFill({{{-1, -4}, {11, -4}, {11, 4}, {-1, 4}}}));
    const API_Guid pointSlope = Spot(30, 30, 1), ridgeSlope = Ridge(CreatePolyline({{40, 40}, {45, 40}}), {});
    Link(s, pointSlope, LinkPointSlope);
    Link(s, ridgeSlope, LinkRidgeSlope);
    HostServices::DrainEventLoop();
    Tervalon::slopeServiceCalls.Clear();
    ASSERT_NE(Between(a, b), APINULLGuid);
    std::vector<std::string> calls;
    for (const GS::UniString& c : Tervalon::slopeServiceCalls) calls.push_back(c.ToUtf8());
    EXPECT_EQ(calls, (std::vector<std::string>{"UpdatePointSlope " + APIGuidToString(pointSlope).ToUtf8(),
                                               "UpdateRidgeSlope " + APIGuidToString(ridgeSlope).ToUtf8()}));
}

// The ridge lines already ending on A cut their ends against the new one.
TEST_F(RidgeObjects, AStraightRidgeLineCutsTheEndsOfItsNeighbours)
{
    const API_Guid a = Spot(0, 0, 1), b = Spot(10, 0, 1), c = Spot(0, 10, 1);
    const API_Guid north = Ridge(CreatePolyline({{0, 0}, {0, 10}}), {a, c});
    SetRows(north, {Row{0, 0, 0}, Row{0, 10, 0}});
    const API_Guid ridge = Between(a, b);
    // East and north meet at A a quarter turn apart: east cuts its start at 3/4 pi (the outer side), north
    // at 1/4 pi; the far ends stay square.
    EXPECT_NEAR(Number(ridge, "cutAngles", 0), 3 * kPi / 4, 1e-12);
    EXPECT_NEAR(Number(ridge, "cutAngles", 1), kPi / 2, 1e-12);
    EXPECT_NEAR(Number(north, "cutAngles", 0), kPi / 4, 1e-12);
}

// A stored cut angle that is no number (a damaged project) would never be replaced by a later update:
// whichever update reads the ridge line next (the engine's after the user moved one of its spot levels,
// or the end angles computed again) sets it to pi/2, the angle of a free end, and the report window
// names the ridge line.
TEST_F(RidgeObjects, AStoredCutAngleThatIsNoNumberIsRepairedAndReported)
{
    struct Case {
        const char* what;
        int end;
        std::function<void(const API_Guid& ridge, const API_Guid& far)> update;
    };
    const Case cases[] = {
        {"the user moves a spot level", 0,
         [](const API_Guid&, const API_Guid& far) { ASSERT_EQ(HostServices::UserMove({far}, 0.0, 1.0), NoError); }},
        {"the end angles computed again", 1,
         [](const API_Guid& ridge, const API_Guid&) {
             API_Guid r = ridge;
             ASSERT_EQ(ACAPI_CallUndoableCommand("Angles", [&] {
                           addOn->UpdateRidgeLineSlopeAngles(r, nullptr);
                           return NoError;
                       }),
                       NoError);
         }},
    };
    double x = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const API_Guid a = Spot(x, 0, 1), b = Spot(x + 10, 0, 1);
        x += 100.0;
        const API_Guid ridge = Between(a, b);
        ASSERT_NE(ridge, APINULLGuid);
        ASSERT_EQ(ACAPI_CallUndoableCommand("Damage", [&]() -> GSErrCode {
                      API_ElementMemo memo{};
                      GSErrCode err = ACAPI_Element_GetMemo(ridge, &memo, APIMemoMask_AddPars);
                      const Int32 i = RARUrud::GetParamIndex("cutAngles", memo.params);
                      if (err == NoError && i >= 0) {
                          reinterpret_cast<double*>(*(*memo.params)[i].value.array)[c.end] = std::nan("");
                          err = ACAPI_Element_ChangeMemo(ridge, APIMemoMask_AddPars, &memo);
                      }
                      ACAPI_DisposeElemMemoHdls(&memo);
                      return err;
                  }),
                  NoError);
        ASSERT_TRUE(std::isnan(Number(ridge, "cutAngles", c.end)));
        const std::size_t reported = HostUI::Reports().size();
        c.update(ridge, b);
        HostServices::DrainEventLoop();
        EXPECT_NEAR(Number(ridge, "cutAngles", 0), kPi / 2, 1e-12);
        EXPECT_NEAR(Number(ridge, "cutAngles", 1), kPi / 2, 1e-12);
        const std::string named = "Ridge line " + APIGuidToString(ridge).ToUtf8() + ": its stored cut angle at the " +
                                  (c.end == 0 ? "start" : "end");
        EXPECT_EQ(std::count_if(HostUI::Reports().begin() + static_cast<std::ptrdiff_t>(reported), HostUI::Reports().end(),
                                [&](const std::string& line) { return line.find(named) == 0; }),
                  1);
    }
}
