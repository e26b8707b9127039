// Point slopes on planar terrains, hits computed by hand: the command's spot level, its record, links and
// arrows, the alerts of a missing hit and of a wrong selection, and the recomputation when the start spot
// level or the surface changes.
#include <cmath>
#include <string>

#include "SlopesFixture.hpp"
#include "foundation/CDataStorage.hpp"

using namespace SlopesTest;

namespace {

const char* const kNoHit = "The slope line (fall in %) does not reach the terrain surface.";
const char* const kSelection = "Select exactly one spot level on a terrain surface.";
const char* const kSurfaceMissing = "Select the terrain surface or its boundary fill together with the spot level";

class PointSlope : public SlopesFixture {
protected:
    // The command with the fall typed while the slope line is drawn from the start to (x, y).
    static void Run(double fall, double x, double y)
    {
        During([fall] { HostUI::TypeText(HostUI::FindWindow(FallPalette::ResourceId), FallPalette::FallItem, std::to_string(fall)); });
        Click(x, y);
        addOn->CreatePointSlopeToTervasurface();
    }
    // The spot levels other than those given, in creation order.
    static std::vector<API_Guid> MadeBeside(const std::vector<API_Guid>& known)
    {
        std::vector<API_Guid> made;
        for (const API_Guid& g : OfKind(Tervalon::SubTypeSpotLevel))
            if (std::find(known.begin(), known.end(), g) == known.end()) made.push_back(g);
        return made;
    }
    // A point slope made by the command from `start` on `surface`; null when none was made.
    static API_Guid Make(const API_Guid& start, const API_Guid& surface, double fall, double x, double y)
    {
        const std::vector<API_Guid> before = OfKind(Tervalon::SubTypeSpotLevel);
        EXPECT_EQ(HostServices::UserSelect({start, surface}), NoError);
        Run(fall, x, y);
        const std::vector<API_Guid> made = MadeBeside(before);
        return made.size() == 1 ? made[0] : APINULLGuid;
    }
    static API_Coord3D Absolute(const API_Guid& spot)
    {
        const API_Element e = Element(spot);
        return API_Coord3D{e.object.pos.x, e.object.pos.y, e.object.level + RARUrud::GetFloorHeight(e.header.floorInd)};
    }
    // Moves a spot level by a set-up change (no notifications).
    static void Move(const API_Guid& spot, double x, double y, double level)
    {
        ASSERT_EQ(ACAPI_CallUndoableCommand("Move", [&]() -> GSErrCode {
                      API_Element e = Element(spot);
                      e.object.pos = {x, y};
                      e.object.level = level;
                      API_Element mask;
                      ACAPI_ELEMENT_MASK_SETFULL(mask);
                      return ACAPI_Element_Change(&e, &mask, nullptr, 0, true);
                  }),
                  NoError);
    }
    // The same, then the engine runs over it.
    static void MoveAndUpdate(const API_Guid& spot, double x, double y, double level)
    {
        Move(spot, x, y, level);
        TypVektor<API_Guid> changed;
        changed.Append(spot);
        ASSERT_EQ(ACAPI_CallUndoableCommand("Update", [&]() -> GSErrCode {
                      addOn->UpdatePositions(changed, false, false);
                      return NoError;
                  }),
                  NoError);
    }
    static void Recompute(const API_Guid& spot)
    {
        ASSERT_EQ(ACAPI_CallUndoableCommand("Recompute", [&]() -> GSErrCode {
                      addOn->UpdatePointSlope(spot);
                      return NoError;
                  }),
                  NoError);
    }
};

}  // namespace

// Terrain z = 0, start (0, 0, 10), the line drawn to (5, 0), fall 10 %: the line reaches the terrain at
// (100, 0, 0). The record keeps the fall and the drawn direction as drawn; four links tie the new spot
// level to its start and its surface; the arrows run to the start and the triangle's corners, plus the
// location offset, in two rows.
TEST_F(PointSlope, AFallingLineMeetsAPlanarTerrain)
{
    HostWorld::SetLocationOffset(1000, 2000);
    const API_Guid surface = Terrain(LargeTriangle());
    const API_Guid start = Spot(0, 0, 10);
    const API_Guid made = Make(start, surface, 10, 5, 0);
    ASSERT_NE(made, APINULLGuid);
    ExpectPoint(Absolute(made), {100, 0, 0});

    const ConnectionData record = Record(made);
    EXPECT_EQ(record.connectionType, ConnectionData::ConnPointSlope);
    EXPECT_DOUBLE_EQ(record.pointSlopeFall, 10.0);
    EXPECT_DOUBLE_EQ(record.pointSlopeDirection.x, 5.0);
    EXPECT_DOUBLE_EQ(record.pointSlopeDirection.y, 0.0);
    EXPECT_EQ(Links(made), (std::vector<std::pair<API_Guid, GSFlags>>{{start, LinkParent}, {surface, LinkParent}}));
    EXPECT_EQ(Links(start), (std::vector<std::pair<API_Guid, GSFlags>>{{made, LinkPointSlope}}));
    EXPECT_EQ(Links(surface), (std::vector<std::pair<API_Guid, GSFlags>>{{made, LinkPointSlope}}));

    EXPECT_DOUBLE_EQ(Number(made, "nParent"), 4.0);
    Int32 rows = 0, columns = 0;
    const std::vector<double> arrows = Values(made, "ParentXYZ", &rows, &columns);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(columns, 4);
    EXPECT_EQ(arrows, (std::vector<double>{1000, 600, 1400, 1000, 2000, 1600, 1600, 2400}));

    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Create Point Slope to TervaSurface");
    EXPECT_EQ(HostServices::Selection(), (std::vector<API_Guid>{start, surface, made}));
    EXPECT_EQ(HostUI::FindWindow(FallPalette::ResourceId), 0);
    EXPECT_EQ(HostUI::Inputs().back().prompt, "Draw the slope line (fall in %; a positive fall runs down towards the click)");
}

// The line runs both ways and rises for a negative fall; a level line never meets a level terrain; a
// start on the terrain is reported; a drawn line that ends on the start gives no direction.
TEST_F(PointSlope, HitsOfTheSlopeLine)
{
    struct Case {
        const char* what;
        std::vector<Geometry::Triangle3D> terrain;
        double startLevel, fall, x, y;
        bool made;
        API_Coord3D hit;
        const char* alert;
    } cases[] = {
        {"falling", LargeTriangle(0), 10, 10, 5, 0, true, {100, 0, 0}, nullptr},
        {"rising", LargeTriangle(20), 10, -10, 0, 3, true, {0, 100, 20}, nullptr},
        {"behind the start", {Geometry::Triangle3D({-400, -400, 20}, {-0.5, -400, 20}, {-0.5, 400, 20})}, 10, 10, 5, 0, true, {-100, 0, 20}, nullptr},
        {"level", LargeTriangle(0), 10, 0, 5, 0, false, {}, kNoHit},
        // Missed from the origin: the missing hit is no hit at the start.
        {"level from the origin", LargeTriangle(5), 0, 0, 5, 0, false, {}, kNoHit},
        // A triangle without area is no terrain: the line passes it to meet the plane beyond.
        {"past a triangle without area",
         {Geometry::Triangle3D({50, -10, 0}, {50, 0, 0}, {50, 10, 0}), LargeTriangle(0)[0]}, 9.5, 10, 5, 0, true, {95, 0, 0}, nullptr},
        {"on the terrain", LargeTriangle(10), 10, 10, 5, 0, false, {}, "The spot level lies on the terrain surface already."},
        {"no direction", LargeTriangle(0), 10, 10, 0, 0, false, {}, kNoHit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const API_Guid surface = Terrain(c.terrain);
        const API_Guid start = Spot(0, 0, c.startLevel);
        if (c.alert != nullptr) AnswerAlert(DG_INFORMATION, c.alert);
        const std::size_t steps = HostWorld::UndoStepNames().size();
        const API_Guid made = Make(start, surface, c.fall, c.x, c.y);
        EXPECT_TRUE(HostUI::UnusedAnswers().empty());
        EXPECT_EQ(made != APINULLGuid, c.made);
        if (c.made) {
            ExpectPoint(Absolute(made), c.hit);
        } else {
            EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
        }
    }
}

// The line falls to the terrain at 0 100 m ahead and rises to the terrain at 20 100 m behind: of the two
// equally near hits the one found first, on the surface selected first, is taken, and only that surface is
// linked.
TEST_F(PointSlope, OfEquallyNearHitsTheFirstIsTaken)
{
    struct Case {
        bool lowFirst;
        API_Coord3D hit;
    } cases[] = {{true, {100, 0, 0}}, {false, {-100, 0, 20}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lowFirst);
        const API_Guid low = Terrain(LargeTriangle(0));
        const API_Guid high = Terrain(LargeTriangle(20));
        const API_Guid start = Spot(0, 0, 10);
        ASSERT_EQ(HostServices::UserSelect(c.lowFirst ? std::vector<API_Guid>{start, low, high} : std::vector<API_Guid>{start, high, low}),
                  NoError);
        const std::vector<API_Guid> before = OfKind(Tervalon::SubTypeSpotLevel);
        Run(10, 5, 0);
        const std::vector<API_Guid> made = MadeBeside(before);
        ASSERT_EQ(made.size(), 1u);
        ExpectPoint(Absolute(made[0]), c.hit);
        const API_Guid hit = c.lowFirst ? low : high, other = c.lowFirst ? high : low;
        EXPECT_EQ(Links(hit), (std::vector<std::pair<API_Guid, GSFlags>>{{made[0], LinkPointSlope}}));
        EXPECT_TRUE(Links(other).empty());
    }
}

// Of two surfaces overlapping in plan, the hit nearest to the start wins, and only its surface is linked;
// a surface is found through its boundary fill; two spot levels, or a spot level without a surface, are
// refused with nothing made.
TEST_F(PointSlope, TheSurfacesOfTheSelection)
{
    const API_Guid low = Terrain(LargeTriangle(0));
    const API_Guid high = Terrain(LargeTriangle(5));
    const API_Guid start = Spot(0, 0, 10);
    ASSERT_EQ(HostServices::UserSelect({low, start, high}), NoError);
    Run(10, 0, -1);
    std::vector<API_Guid> made = MadeBeside({start});
    ASSERT_EQ(made.size(), 1u);
    ExpectPoint(Absolute(made[0]), {0, -50, 5});
    EXPECT_EQ(Links(high).size(), 1u);
    EXPECT_TRUE(Links(low).empty());

    const API_Guid fill = Fill({{{-10, -10}, {10, -10}, {10, 10}}});
    Link(fill, low, LinkMemberSurface);
    ASSERT_EQ(HostServices::UserSelect({fill, start}), NoError);
    Run(10, 0, 1);
    made = MadeBeside({start, made[0]});
    ASSERT_EQ(made.size(), 1u);
    ExpectPoint(Absolute(made[0]), {0, 100, 0});

    // Two spot levels: exactly one is wanted. One spot level alone, a member of the surface or not: the
    // surface is wanted with it.
    const API_Guid other = Spot(50, 50, 10);
    const API_Guid member = made[0];
    Link(member, low, LinkMemberSurface);
    const std::size_t steps = HostWorld::UndoStepNames().size();
    const struct {
        std::vector<API_Guid> selected;
        const char* told;
    } refused[] = {
        {{start, other, low}, kSelection},
        {{start}, kSurfaceMissing},
        {{member}, kSurfaceMissing},
    };
    for (const auto& c : refused) {
        ASSERT_EQ(HostServices::UserSelect(c.selected), NoError);
        AnswerAlert(DG_ERROR, c.told);
        addOn->CreatePointSlopeToTervasurface();
        EXPECT_TRUE(HostUI::UnusedAnswers().empty()) << c.selected.size();
    }
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    AnswerAlert(DG_INFORMATION, kSelection);
    ASSERT_EQ(HostServices::UserSelect({}), NoError);
    addOn->CreatePointSlopeToTervasurface();
    EXPECT_TRUE(HostUI::UnusedAnswers().empty());
}

// A spot level the host refuses (the spot-level layer locked) makes nothing: no link or record of a null
// guid, no undo step, and the user is told why.
TEST_F(PointSlope, ARefusedSpotLevelLeavesNoStep)
{
    const API_Guid surface = Terrain(LargeTriangle());
    const API_Guid start = Spot(0, 0, 10);
    const API_AttributeIndex spots = HostWorld::CreateLayer("Spots");
    ASSERT_TRUE(addOn->categories.AddCategory("Site", spots, 1, 1, 1, 1, 1));
    ASSERT_TRUE(addOn->categories.SetActIndex(addOn->categories.GetCategoryCount()));
    ASSERT_TRUE(HostWorld::SetLayerFlags(spots, APILay_Locked));
    const std::size_t steps = HostWorld::UndoStepNames().size();
    AnswerAlert(DG_ERROR, "The spot level was not created: its layer \"Spots\" is locked.");
    EXPECT_EQ(Make(start, surface, 10, 5, 0), APINULLGuid);
    EXPECT_TRUE(HostUI::UnusedAnswers().empty());
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    EXPECT_TRUE(Links(start).empty());
    EXPECT_TRUE(Links(surface).empty());
}

// On a story at elevation 3 the point slope's level is the hit's height less 3, when it is made and when
// it is recomputed.
TEST_F(PointSlope, OnAStoryTheLevelIsRelativeToIt)
{
    HostWorld::SetStories(0, {{0.0, ""}, {3.0, ""}}, 1);
    const API_Guid surface = Terrain(LargeTriangle());
    const API_Guid start = Spot(0, 0, 7, 1);  // 10 absolute
    const API_Guid made = Make(start, surface, 10, 5, 0);
    ASSERT_NE(made, APINULLGuid);
    EXPECT_EQ(Element(made).header.floorInd, 1);
    EXPECT_NEAR(Element(made).object.level, -3.0, kTol);
    MoveAndUpdate(start, 0, 0, 8);  // 11 absolute: the terrain 110 m away
    ExpectPoint(Absolute(made), {110, 0, 0});
    EXPECT_NEAR(Element(made).object.level, -3.0, kTol);
}

// Moved, the start spot level takes its point slope along the stored direction at the stored fall; the
// arrows follow, and a point slope started from the point slope follows too.
TEST_F(PointSlope, APointSlopeFollowsItsStartSpotLevel)
{
    const API_Guid surface = Terrain(LargeTriangle());
    const API_Guid start = Spot(0, 0, 10);
    const API_Guid p = Make(start, surface, 10, 5, 0);
    // From p, rising 10 % towards +y, to a surface at 4: 40 m away.
    const API_Guid upper = Terrain(LargeTriangle(4));
    const API_Guid q = Make(p, upper, -10, 100, 1);
    ASSERT_NE(q, APINULLGuid);
    ExpectPoint(Absolute(q), {100, 40, 4});
    MoveAndUpdate(start, 10, 20, 12);
    ExpectPoint(Absolute(p), {130, 20, 0});
    EXPECT_EQ(Values(p, "ParentXYZ")[0], 10.0);
    EXPECT_EQ(Values(p, "ParentXYZ")[4], 20.0);
    ExpectPoint(Absolute(q), {130, 60, 4});
}

// The point slope is observed: moved by the user, it takes the point slope started from it along.
TEST_F(PointSlope, AMovedPointSlopeTakesItsOwnPointSlopeAlong)
{
    const API_Guid surface = Terrain(LargeTriangle());
    const API_Guid start = Spot(0, 0, 10);
    const API_Guid p = Make(start, surface, 10, 5, 0);
    const API_Guid q = Make(p, Terrain(LargeTriangle(4)), -10, 100, 1);
    ASSERT_NE(q, APINULLGuid);
    ASSERT_EQ(HostServices::UserMove({p}, 0, 10), NoError);
    ExpectPoint(Absolute(p), {100, 10, 0});
    ExpectPoint(Absolute(q), {100, 50, 4});
}

// The start and the surface are the point slope's parents, not whatever it links to last: a point slope
// started from it and a surface it joins as a member do not take their place.
TEST_F(PointSlope, TheStartAndTheSurfaceAreItsParents)
{
    const API_Guid surface = Terrain(LargeTriangle());
    const API_Guid start = Spot(0, 0, 10);
    const API_Guid p = Make(start, surface, 10, 5, 0);
    const API_Guid q = Make(p, Terrain(LargeTriangle(4)), -10, 100, 1);
    ASSERT_NE(q, APINULLGuid);
    const API_Guid other = Terrain(LargeTriangle(-5));
    Link(p, other, LinkMemberSurface);
    Link(other, p, LinkSurfaceSpotLevel);
    Recompute(p);
    ExpectPoint(Absolute(p), {100, 0, 0});
}

// The add-on keeps its point slopes locked: the recomputation moves a locked one, and deletes it past its
// lock when the line misses the surface, telling the user only then.
TEST_F(PointSlope, ALockedPointSlopeIsMovedAndRemoved)
{
    const API_Guid surface = Terrain(LargeTriangle());
    const API_Guid start = Spot(0, 0, 10);
    const API_Guid p = Make(start, surface, 10, 5, 0);
    ASSERT_EQ(HostWorld::UserLock({p}, true), NoError);
    MoveAndUpdate(start, 0, 0, 20);
    ExpectPoint(Absolute(p), {200, 0, 0});
    EXPECT_GT(Element(p).header.lockId, 0);

    AnswerAlert(DG_WARNING, "The slope line does not reach the terrain surface.");
    MoveAndUpdate(start, 5000, 0, 10);  // the line meets the terrain's plane far beyond the triangle
    EXPECT_TRUE(HostUI::UnusedAnswers().empty());
    EXPECT_FALSE(HostWorld::Exists(p));
}

// Without its start, its surface or its record, a point slope is left as it is.
TEST_F(PointSlope, WithoutItsSourcesAPointSlopeStays)
{
    const API_Guid surface = Terrain(LargeTriangle());
    const API_Guid start = Spot(0, 0, 10);
    const API_Guid p = Make(start, surface, 10, 5, 0);
    Move(start, 0, 0, 20);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Unlink", [&] { return ACAPI_Element_Unlink(p, surface); }), NoError);
    Recompute(p);
    ExpectPoint(Absolute(p), {100, 0, 0});

    const API_Guid bare = Spot(30, 30, 1);
    Link(bare, start, LinkParent);
    Link(bare, surface, LinkParent);
    Recompute(bare);
    ExpectPoint(Absolute(bare), {30, 30, 1});
    EXPECT_TRUE(HostUI::Alerts().empty());
}
