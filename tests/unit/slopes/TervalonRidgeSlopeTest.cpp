// Ridge slopes on planar terrains, feet computed by hand: the command's slope object, its outline, links,
// record and arrows; the side of the click; refusals that make nothing; and the recomputation when the
// ridge line or the surface changes, past the locks the add-on keeps.
#include <cmath>
#include <cstring>
#include <string>

#include "SlopesFixture.hpp"
#include "foundation/CDataStorage.hpp"

using namespace SlopesTest;

namespace {

using LinkList = std::vector<std::pair<API_Guid, GSFlags>>;

class RidgeSlope : public SlopesFixture {
protected:
    // The command on the selection, the fall typed while the side is clicked at (x, y).
    static void Run(const std::vector<API_Guid>& selection, double fall, double x, double y)
    {
        ASSERT_EQ(HostServices::UserSelect(selection), NoError);
        During([fall] { HostUI::TypeText(HostUI::FindWindow(FallPalette::ResourceId), FallPalette::FallItem, std::to_string(fall)); });
        Click(x, y);
        addOn->CreateRidgeSlope();
    }
    // The ridge-line objects that link a surface with LinkSlopeSurface: the ridge slopes.
    static std::vector<API_Guid> Slopes()
    {
        std::vector<API_Guid> slopes;
        for (const API_Guid& g : OfKind(Tervalon::SubTypeRidgeLine))
            if (!GetLinkedElements(g, LinkSlopeSurface).IsEmpty()) slopes.push_back(g);
        return slopes;
    }
    static API_Guid Outline(const API_Guid& slope)
    {
        const GS::Array<API_Guid> lines = GetLinkedElements(slope, LinkLineGeometry);
        return lines.IsEmpty() ? APINULLGuid : lines.GetLast();
    }
    // A polyline's coordinate list from entry 0 (which holds no vertex).
    static std::vector<API_Coord> Coords(const API_Guid& polyline)
    {
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetMemo(polyline, &memo, APIMemoMask_Polygon), NoError);
        std::vector<API_Coord> coords;
        const GSSize n = memo.coords == nullptr ? 0 : BMGetHandleSize(reinterpret_cast<GSHandle>(memo.coords)) / sizeof(API_Coord);
        for (GSSize i = 0; i < n; ++i) coords.push_back((*memo.coords)[i]);
        ACAPI_DisposeElemMemoHdls(&memo);
        return coords;
    }
    static void Recompute(const API_Guid& slope)
    {
        ASSERT_EQ(ACAPI_CallUndoableCommand("Recompute", [&]() -> GSErrCode {
                      addOn->UpdateRidgeSlope(slope);
                      return NoError;
                  }),
                  NoError);
    }
};

}  // namespace

// Ridge (0, 0, 10) -> (10, 0, 10) at 100 % on terrain z = 0, clicked on its right: the slope's vertices are
// the feet (0, -10, 0) and (10, -10, 0), its outline runs through them, six links tie it to the ridge line,
// the outline and the surface, and its arrows run from the ridge's ends to the triangle's corners.
TEST_F(RidgeSlope, ASlopeOnTheRightOfARidge)
{
    HostWorld::SetLocationOffset(1000, 2000);
    const API_Guid surface = Terrain(LargeTriangle());
    const API_Guid ridge = Ridge({{0, 0, 10}, {10, 0, 10}});
    Run({ridge, surface}, 100, 5, -1);
    const std::vector<API_Guid> slopes = Slopes();
    ASSERT_EQ(slopes.size(), 1u);
    const API_Guid slope = slopes[0];
    ExpectPoints(Points(slope), {{0, -10, 0}, {10, -10, 0}});
    const API_Guid outline = Outline(slope);
    const std::vector<API_Coord> coords = Coords(outline);
    ASSERT_EQ(coords.size(), 3u);
    EXPECT_EQ(coords[0].x, -1.0);
    EXPECT_NEAR(coords[1].y, -10.0, kTol);
    EXPECT_NEAR(coords[2].x, 10.0, kTol);

    EXPECT_EQ(Links(slope), (LinkList{{ridge, LinkParent}, {outline, LinkLineGeometry}, {surface, LinkSlopeSurface}}));
    EXPECT_EQ(Links(outline), (LinkList{{slope, LinkChild}}));
    EXPECT_EQ(Links(surface), (LinkList{{slope, LinkRidgeSlope}}));
    EXPECT_EQ(Links(ridge).back(), (std::pair<API_Guid, GSFlags>{slope, LinkRidgeSlope}));
    const ConnectionData record = Record(slope);
    EXPECT_EQ(record.connectionType, ConnectionData::ConnRidgeLine);
    EXPECT_DOUBLE_EQ(record.slopeAngle, std::atan(1.0));
    EXPECT_FALSE(record.slopeSide);

    EXPECT_DOUBLE_EQ(Number(slope, "nStartParent"), 4.0);
    EXPECT_DOUBLE_EQ(Number(slope, "nEndParent"), 4.0);
    Int32 rows = 0, columns = 0;
    EXPECT_EQ(Values(slope, "startPointParentXY", &rows, &columns),
              (std::vector<double>{1000, 600, 1400, 1000, 2000, 1600, 1600, 2400, 10, 0, 0, 0}));
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(Values(slope, "endPointParentXY")[0], 1010.0);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Create Ridge Slope");
    EXPECT_EQ(HostUI::Inputs().back().prompt, "Click the end of the slope (fall in %; a positive fall runs down from the ridge)");
    EXPECT_EQ(HostUI::FindWindow(FallPalette::ResourceId), 0);
}

// The feet of ridge (0, 0, 10) -> (10, 0, 10), (0, -10, 0) and (10, -10, 0), lie on two triangles split
// along x = 5: the start arrows run to the corners of the triangle under the first foot, the end arrows to
// those of the triangle under the last.
TEST_F(RidgeSlope, EachEndsArrowsRunToItsOwnTriangle)
{
    const API_Guid surface = Terrain({Geometry::Triangle3D({-100, -100, 0}, {5, -100, 0}, {5, 100, 0}),
                                      Geometry::Triangle3D({5, -100, 0}, {100, -100, 0}, {5, 100, 0})});
    const API_Guid ridge = Ridge({{0, 0, 10}, {10, 0, 10}});
    Run({ridge, surface}, 100, 5, -1);
    const std::vector<API_Guid> slopes = Slopes();
    ASSERT_EQ(slopes.size(), 1u);
    ExpectPoints(Points(slopes[0]), {{0, -10, 0}, {5, -10, 0}, {10, -10, 0}});
    EXPECT_EQ(Values(slopes[0], "startPointParentXY"), (std::vector<double>{0, -100, 5, 5, 0, -100, -100, 100, 10, 0, 0, 0}));
    EXPECT_EQ(Values(slopes[0], "endPointParentXY"), (std::vector<double>{10, 5, 100, 5, 0, -100, -100, 100, 10, 0, 0, 0}));
}

// Made on a story at elevation 3 (the current one), the slope stores its feet relative to its own level on
// that story: the terrain at 0 is -3 in "pCoordinates".
TEST_F(RidgeSlope, TheFeetAreStoredRelativeToTheSlopesStory)
{
    HostWorld::SetStories(0, {{0.0, ""}, {3.0, ""}}, 1);
    const API_Guid surface = Terrain(LargeTriangle());
    const API_Guid ridge = Ridge({{0, 0, 10}, {10, 0, 10}}, 1, nullptr, 1);
    Run({ridge, surface}, 100, 5, -1);
    const std::vector<API_Guid> slopes = Slopes();
    ASSERT_EQ(slopes.size(), 1u);
    const API_Element slope = Element(slopes[0]);
    ASSERT_EQ(slope.header.floorInd, 1);
    ASSERT_EQ(slope.object.level, 0.0);
    EXPECT_EQ(Values(slopes[0], "pCoordinates"), (std::vector<double>{0, 0, -3, 10, 0, -3}));
    ExpectPoints(Points(slopes[0]), {{0, -10, 0}, {10, -10, 0}});
}

// The slope's parameter script runs once its new feet are written: a category name gone stale comes back
// with the recomputation.
TEST_F(RidgeSlope, TheParameterScriptRunsOnTheNewFeet)
{
    const API_Guid surface = Terrain(LargeTriangle());
    const API_Guid ridge = Ridge({{0, 0, 10}, {10, 0, 10}});
    Run({ridge, surface}, 100, 5, -1);
    const API_Guid slope = Slopes()[0];
    const std::u16string name = Text(slope, "categoryName");
    ASSERT_FALSE(name.empty());
    ChangeParams(slope, [](API_AddParType** params) {
        API_AddParType& p = (*params)[RARUrud::GetParamIndex("categoryName", params)];
        std::memset(p.value.uStr, 0, sizeof p.value.uStr);
        std::memcpy(p.value.uStr, u"stale", 5 * sizeof(char16_t));
    });
    ASSERT_EQ(Text(slope, "categoryName"), u"stale");
    SetVertices(ridge, {0, 0, 0, 20, 0, 0});
    Recompute(slope);
    ExpectPoints(Points(slope), {{0, -10, 0}, {20, -10, 0}});
    EXPECT_EQ(Text(slope, "categoryName"), name);
}

// On segment (0, 0) -> (10, 0): a click at (5, -1) is side 2, at (5, 1) or on the line side 1; a click
// beside every segment is asked for again.
TEST_F(RidgeSlope, TheSideOfTheClick)
{
    const API_Guid surface = Terrain(LargeTriangle());
    struct Case {
        double x, y;
        bool side1;
        double footY;
    } cases[] = {{5, -1, false, -10}, {5, 1, true, 10}, {5, 0, true, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        const API_Guid ridge = Ridge({{0, 0, 10}, {10, 0, 10}});
        Click(15, 0);  // beside the segment: asked again
        Run({ridge, surface}, 100, c.x, c.y);
        const GS::Array<API_Guid> made = GetLinkedElements(ridge, LinkRidgeSlope);
        ASSERT_EQ(made.GetSize(), 1u);
        const API_Guid slope = made[0];
        EXPECT_EQ(Record(slope).slopeSide, c.side1);
        EXPECT_NEAR(Points(slope)[0].y, c.footY, kTol);
    }
    EXPECT_EQ(HostUI::Inputs().size(), 6u);
}

// A ridge whose first segment has no length in plan (a vertical step at (10, 0) from 10 to 12, then north
// to (10, 10, 12)): the click's side is that of the next segment. At 100 % the feet lie where the lines
// falling at 45 degrees from (10, 0, 10) and (10, 10, 12) meet the terrain: on flat ground 10 and 12 m
// off; on ground z = 0.1 x, east at x = 20 / 1.1 and 22 / 1.1, west at x = 0 and -2 / 0.9.
TEST_F(RidgeSlope, AVerticalStepDoesNotDecideTheSide)
{
    const std::vector<Geometry::Triangle3D> inclined = {
        Geometry::Triangle3D(API_Coord3D{-400, -400, -40}, API_Coord3D{400, -400, 40}, API_Coord3D{0, 400, 0})};
    struct Case {
        const char* what;
        std::vector<Geometry::Triangle3D> terrain;
        double x;
        bool side1;
        API_Coord3D foot1, foot2;
    } cases[] = {
        {"flat, east", LargeTriangle(), 11, false, {20, 0, 0}, {22, 10, 0}},
        {"flat, west", LargeTriangle(), 9, true, {0, 0, 0}, {-2, 10, 0}},
        {"inclined, east", inclined, 11, false, {200.0 / 11, 0, 20.0 / 11}, {20, 10, 2}},
        {"inclined, west", inclined, 9, true, {0, 0, 0}, {-20.0 / 9, 10, -2.0 / 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const API_Guid surface = Terrain(c.terrain);
        const API_Guid ridge = Ridge({{10, 0, 10}, {10, 0, 12}, {10, 10, 12}});
        Run({ridge, surface}, 100, c.x, 5);
        const GS::Array<API_Guid> slopes = GetLinkedElements(ridge, LinkRidgeSlope);
        ASSERT_EQ(slopes.GetSize(), 1u);
        EXPECT_EQ(Record(slopes[0]).slopeSide, c.side1);
        ExpectPoints(Points(slopes[0]), {c.foot1, c.foot2});
    }
}

// The prompts of both slope commands say, in every fall unit, which way a positive fall runs: a ridge
// slope's down from the ridge, a point slope's down towards the click.
TEST_F(RidgeSlope, ThePromptsSayWhichWayAPositiveFallRuns)
{
    const API_Guid surface = Terrain(LargeTriangle());
    const API_Guid ridge = Ridge({{0, 0, 10}, {10, 0, 10}});
    const API_Guid spot = Spot(0, 5, 10);
    const struct {
        int mode;
        const char* unit;
    } modes[] = {{SlopePercent, "fall in %"}, {SlopePerMille, "fall in per mille"}, {SlopeRatio, "fall as ratio 1:n"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.unit);
        addOn->slopeInputMode = m.mode;
        ASSERT_EQ(HostServices::UserSelect({ridge, surface}), NoError);
        Cancel();
        addOn->CreateRidgeSlope();
        EXPECT_EQ(HostUI::Inputs().back().prompt, std::string("Click the end of the slope (") + m.unit + "; a positive fall runs down from the ridge)");
        ASSERT_EQ(HostServices::UserSelect({spot, surface}), NoError);
        Cancel();
        addOn->CreatePointSlopeToTervasurface();
        EXPECT_EQ(HostUI::Inputs().back().prompt, std::string("Draw the slope line (") + m.unit + "; a positive fall runs down towards the click)");
    }
    EXPECT_TRUE(Slopes().empty());
}

// The ridge line's 2D polyline stands for the ridge line and the boundary fill for its surface; anything
// but one surface and one ridge line is refused with nothing made.
TEST_F(RidgeSlope, TheSelection)
{
    const API_Guid surface = Terrain(LargeTriangle());
    API_Guid line;
    const API_Guid ridge = Ridge({{0, 0, 10}, {10, 0, 10}}, 1, &line);
    const API_Guid fill = Fill({{{-10, -10}, {10, -10}, {10, 10}}});
    Link(fill, surface, LinkMemberSurface);
    Run({line, fill}, 100, 5, 1);
    EXPECT_EQ(GetLinkedElements(ridge, LinkRidgeSlope).GetSize(), 1u);

    const API_Guid other = Ridge({{0, 20, 10}, {10, 20, 10}});
    const std::size_t steps = HostWorld::UndoStepNames().size();
    for (const std::vector<API_Guid>& selected : {std::vector<API_Guid>{ridge, other, surface}, std::vector<API_Guid>{ridge},
                                                  std::vector<API_Guid>{}}) {
        ASSERT_EQ(HostServices::UserSelect(selected), NoError);
        AnswerAlert(DG_ERROR, "Select exactly one terrain surface and one ridge line.");
        addOn->CreateRidgeSlope();
        EXPECT_TRUE(HostUI::UnusedAnswers().empty());
    }
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
}

// A ridge whose rays miss the surface makes no slope, and the user is told.
TEST_F(RidgeSlope, NoFootPointMakesNothing)
{
    const API_Guid surface = Terrain({Geometry::Triangle3D({500, 500, 0}, {600, 500, 0}, {600, 600, 0})});
    const API_Guid ridge = Ridge({{0, 0, 10}, {10, 0, 10}});
    const std::size_t steps = HostWorld::UndoStepNames().size();
    AnswerAlert(DG_INFORMATION, "No foot point was found on the ridge line.");
    Run({ridge, surface}, 100, 5, 1);
    EXPECT_TRUE(HostUI::UnusedAnswers().empty());
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    EXPECT_TRUE(Slopes().empty());
}

// The active category's ridge-line layer locked: the slope object is refused, so nothing is made (no
// outline, no link to a null guid, no undo step), and the user is told why.
TEST_F(RidgeSlope, ARefusedSlopeLeavesNoStep)
{
    const API_Guid surface = Terrain(LargeTriangle());
    const API_Guid ridge = Ridge({{0, 0, 10}, {10, 0, 10}});
    const API_AttributeIndex ridges = HostWorld::CreateLayer("Ridges");
    ASSERT_TRUE(addOn->categories.AddCategory("Site", 1, 1, ridges, 1, 1, 1));
    ASSERT_TRUE(addOn->categories.SetActIndex(addOn->categories.GetCategoryCount()));
    ASSERT_TRUE(HostWorld::SetLayerFlags(ridges, APILay_Locked));
    const std::size_t steps = HostWorld::UndoStepNames().size();
    const std::size_t polylines = HostWorld::Elements(API_PolyLineID).size();
    AnswerAlert(DG_ERROR, "The ridge slope was not created: its layer \"Ridges\" is locked.");
    Run({ridge, surface}, 100, 5, 1);
    EXPECT_TRUE(HostUI::UnusedAnswers().empty());
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    EXPECT_EQ(HostWorld::Elements(API_PolyLineID).size(), polylines);
    EXPECT_EQ(Links(surface), LinkList{});
}

// Moved, the ridge line takes its slope along: new feet, arrows from its new ends, and a new outline in
// place of the old one, also when the add-on keeps slope and outline locked, so one outline stays.
TEST_F(RidgeSlope, ASlopeFollowsItsRidgeLinePastItsLocks)
{
    const API_Guid surface = Terrain(LargeTriangle());
    const API_Guid ridge = Ridge({{0, 0, 10}, {10, 0, 10}});
    Run({ridge, surface}, 100, 5, -1);
    const API_Guid slope = Slopes()[0];
    const API_Guid first = Outline(slope);
    ASSERT_EQ(HostWorld::UserLock({slope, first}, true), NoError);
    const std::size_t polylines = HostWorld::Elements(API_PolyLineID).size();

    SetVertices(ridge, {0, 0, 0, 20, 0, 5});  // (0, 0, 10) -> (20, 0, 15)
    Recompute(slope);
    ExpectPoints(Points(slope), {{0, -10, 0}, {20, -15, 0}});
    EXPECT_EQ(Values(slope, "endPointParentXY")[0], 20.0);
    EXPECT_EQ(Values(slope, "endPointParentXY")[8], 15.0);
    EXPECT_FALSE(HostWorld::Exists(first));
    const API_Guid second = Outline(slope);
    EXPECT_EQ(Coords(second)[2].x, 20.0);
    EXPECT_EQ(GetLinkedElements(slope, LinkLineGeometry).GetSize(), 1u);
    EXPECT_EQ(Links(second), (LinkList{{slope, LinkChild}}));
    Recompute(slope);
    EXPECT_EQ(HostWorld::Elements(API_PolyLineID).size(), polylines);
    EXPECT_GT(Element(slope).header.lockId, 0);
}

// A recomputation that finds no foot line, or lacks the ridge line or the surface, leaves the slope and its
// outline as they are.
TEST_F(RidgeSlope, WithoutAFootLineTheSlopeStays)
{
    const API_Guid surface = Terrain(LargeTriangle());
    const API_Guid ridge = Ridge({{0, 0, 10}, {10, 0, 10}});
    Run({ridge, surface}, 100, 5, -1);
    const API_Guid slope = Slopes()[0];
    const API_Guid outline = Outline(slope);
    SetVertices(ridge, {0, 0, 0});  // one vertex: no foot line
    Recompute(slope);
    EXPECT_TRUE(HostWorld::Exists(outline));
    EXPECT_EQ(Outline(slope), outline);
    ExpectPoints(Points(slope), {{0, -10, 0}, {10, -10, 0}});

    SetVertices(ridge, {0, 0, 0, 20, 0, 0});
    ASSERT_EQ(ACAPI_CallUndoableCommand("Unlink", [&] { return ACAPI_Element_Unlink(slope, surface); }), NoError);
    Recompute(slope);
    EXPECT_EQ(Outline(slope), outline);
    ExpectPoints(Points(slope), {{0, -10, 0}, {10, -10, 0}});
}

// A slope whose record cannot be read is recomputed as a vertical slope on side 1: its feet lie under the
// ridge's vertices.
TEST_F(RidgeSlope, WithoutItsRecordASlopeIsVertical)
{
    const API_Guid surface = Terrain(LargeTriangle());
    const API_Guid ridge = Ridge({{0, 0, 10}, {10, 0, 10}});
    Run({ridge, surface}, 100, 5, -1);
    const API_Guid slope = Slopes()[0];
    ASSERT_EQ(ACAPI_CallUndoableCommand("No record", [&]() -> GSErrCode {
                  API_Elem_Head header = Header(slope);
                  API_ElementUserData data{};
                  data.dataVersion = ConnectionData::UserDataVersion;
                  data.dataHdl = BMAllocateHandle(3);
                  const GSErrCode err = ACAPI_Element_SetUserData(&header, &data);
                  BMKillHandle(&data.dataHdl);
                  return err;
              }),
              NoError);
    Recompute(slope);
    ExpectPoints(Points(slope), {{0, 0, 0}, {10, 0, 0}});
}

// A closed ridge gives a closed outline, marked (0, 0) in its entry 0 when made and recomputed; replaced by
// the connected slopes' writer the mark is (-1, 0).
TEST_F(RidgeSlope, TheOutlineOfAClosedRidge)
{
    const API_Guid surface = Terrain(LargeTriangle());
    // Closed in plan, its last vertex 2 m above its first: the foot line closes all the same.
    const API_Guid rising = Ridge({{0, 0, 10}, {10, 0, 10}, {10, 10, 10}, {0, 10, 10}, {0, 0, 12}});
    Run({rising, surface}, 100, 5, -1);
    ASSERT_EQ(Slopes().size(), 1u);
    EXPECT_EQ(Coords(Outline(Slopes()[0]))[0].x, 0.0);
    ExpectPoint(Points(Slopes()[0]).back(), {-10, -10, 0});

    const API_Guid ridge = Ridge({{0, 0, 10}, {10, 0, 10}, {10, 10, 10}, {0, 10, 10}, {0, 0, 10}});
    Run({ridge, surface}, 100, 5, -1);
    const GS::Array<API_Guid> made = GetLinkedElements(ridge, LinkRidgeSlope);
    ASSERT_EQ(made.GetSize(), 1u);
    const API_Guid slope = made[0];
    EXPECT_EQ(Coords(Outline(slope))[0].x, 0.0);
    Recompute(slope);
    EXPECT_EQ(Coords(Outline(slope))[0].x, 0.0);
    EXPECT_EQ(Coords(Outline(slope)).size(), 6u);
    const GS::Array<API_Coord3D> points{{0, 0, 0}, {5, 0, 0}, {0, 0, 0}};
    ASSERT_EQ(ACAPI_CallUndoableCommand("Replace", [&]() -> GSErrCode {
                  return addOn->UpdateRidgeSlopeCoordinates(slope, points) ? NoError : APIERR_GENERAL;
              }),
              NoError);
    EXPECT_EQ(Coords(Outline(slope))[0].x, -1.0);
    // Fewer than two points replace nothing.
    const API_Guid outline = Outline(slope);
    EXPECT_FALSE(addOn->UpdateRidgeSlopeCoordinates(slope, GS::Array<API_Coord3D>{{1, 1, 1}}));
    EXPECT_EQ(Outline(slope), outline);
}

// A slope made on another slope follows it when the first is recomputed.
TEST_F(RidgeSlope, ASlopeOfASlopeFollowsIt)
{
    const API_Guid surface = Terrain(LargeTriangle());
    const API_Guid low = Terrain(LargeTriangle(-10));
    const API_Guid ridge = Ridge({{0, 0, 10}, {10, 0, 10}});
    Run({ridge, surface}, 100, 5, -1);
    const API_Guid slope = Slopes()[0];
    // From the foot line (z = 0) on, 100 % further down to the surface at -10, on the same side.
    Run({slope, low}, 100, 5, -11);
    const GS::Array<API_Guid> onSlope = GetLinkedElements(slope, LinkRidgeSlope);
    ASSERT_EQ(onSlope.GetSize(), 1u);
    ExpectPoints(Points(onSlope[0]), {{0, -20, -10}, {10, -20, -10}});
    SetVertices(ridge, {0, 0, 2, 10, 0, 2});
    Recompute(slope);
    ExpectPoints(Points(onSlope[0]), {{0, -22, -10}, {10, -22, -10}});
}

// On a surface made of its members, a ridge slope stays the surface's through a rebuild and follows it:
// the terrain raised by 2 m brings the feet 2 m nearer the ridge line. The rebuild proposes the ridge line
// inside the boundary as a new member, not the slope, and lets go of neither: once the user rejects the
// proposal, the surface is rebuilt and the slope follows.
TEST_F(RidgeSlope, ASlopeFollowsARebuiltSurface)
{
    const API_Guid a = Spot(-400, -400, 0), b = Spot(400, -400, 0), c = Spot(0, 400, 0);
    const API_Guid surface = Create({a, b, c}, Fill({{{-401, -401}, {401, -401}, {401, 401}, {-401, 401}}}));
    ASSERT_NE(surface, APINULLGuid);
    const API_Guid ridge = Ridge({{0, 0, 10}, {10, 0, 10}});
    Run({ridge, surface}, 100, 5, -1);
    const API_Guid slope = Slopes()[0];
    ExpectPoints(Points(slope), {{0, -10, 0}, {10, -10, 0}});
    ASSERT_EQ(HostServices::UserElevate({a, b, c}, 2.0), NoError);
    const short palette = HostUI::FindWindow(TervaSurfacePetPalette::ResourceId);
    ASSERT_NE(palette, 0);
    GSFlags flag = -1;
    const GS::Array<API_Guid> line = GetLinkedElements(ridge, LinkLineGeometry);
    ASSERT_EQ(line.GetSize(), 1u);
    EXPECT_EQ(HostServices::Selection(), (std::vector<API_Guid>{line[0]}));
    HostUI::Click(palette, TervaSurfacePetPalette::RejectAllItem);
    ASSERT_EQ(ACAPI_Element_GetLinkFlags(surface, slope, &flag), NoError);
    EXPECT_EQ(flag, LinkRidgeSlope);
    ASSERT_EQ(ACAPI_Element_GetLinkFlags(slope, surface, &flag), NoError);
    EXPECT_EQ(flag, LinkSlopeSurface);
    ExpectPoints(Points(slope), {{0, -8, 2}, {10, -8, 2}});
}
