// Connected ridge slopes on terrain z = 0 at 100 %, feet computed by hand: the chain of ridge lines, the
// shared ray at a joint, reversed ridge lines, collinear ridge lines, and the selections that connect
// nothing.
#include <cmath>
#include <string>

#include "SlopesFixture.hpp"
#include "foundation/CDataStorage.hpp"

using namespace SlopesTest;

namespace {

using Parent = Tervalon::RidgeSlopeParent;

Parent Chained(const char* name, const std::vector<API_Coord3D>& coords)
{
    Parent r;
    r.parentRidge.Data1 = static_cast<UInt32>(name[0]);
    for (const API_Coord3D& c : coords) r.parentCoords.Push(c);
    return r;
}

class ConnectedSlopes : public SlopesFixture {
protected:
    void SetUp() override
    {
        SlopesFixture::SetUp();
        surface = Terrain(LargeTriangle());
    }
    // A ridge slope made by the command on the ridge through the points, the side clicked at (x, y).
    API_Guid SlopeOf(const std::vector<API_Coord3D>& ridge, double fall, double x, double y, API_Guid* parent = nullptr)
    {
        const API_Guid r = Ridge(ridge);
        if (parent != nullptr) *parent = r;
        EXPECT_EQ(HostServices::UserSelect({r, surface}), NoError);
        During([fall] { HostUI::TypeText(HostUI::FindWindow(FallPalette::ResourceId), FallPalette::FallItem, std::to_string(fall)); });
        Click(x, y);
        addOn->CreateRidgeSlope();
        const GS::Array<API_Guid> slopes = GetLinkedElements(r, LinkRidgeSlope);
        EXPECT_EQ(slopes.GetSize(), 1u);
        return slopes.IsEmpty() ? APINULLGuid : slopes[0];
    }
    static void Connect(const std::vector<API_Guid>& selection)
    {
        ASSERT_EQ(HostServices::UserSelect(selection), NoError);
        addOn->ConnectRidgeSlopes();
    }
    // The command refuses the selection as fewer than two slopes of ridge lines and changes nothing (no
    // undo step).
    static void ExpectTooFewSlopes(const std::vector<API_Guid>& selection)
    {
        const std::size_t steps = HostWorld::UndoStepNames().size();
        AnswerAlert(DG_ERROR, "Select at least two slopes of ridge lines.");
        Connect(selection);
        EXPECT_TRUE(HostUI::UnusedAnswers().empty());
        EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    }

    API_Guid surface;
};

}  // namespace

// Chained in order: a record whose first vertex is the chain's end is appended; one whose last vertex is
// the chain's start goes in front; one that starts at the chain's start goes in front reversed; one that
// ends at the chain's end is appended reversed. Each found record starts the scan again.
TEST_F(ConnectedSlopes, RidgeLinesAreChainedEndToEnd)
{
    const Parent a = Chained("a", {{0, 0, 1}, {10, 0, 1}});
    const Parent b = Chained("b", {{10, 0, 1}, {20, 0, 1}});
    const Parent c = Chained("c", {{20, 0, 1}, {30, 0, 1}});
    const Parent front = Chained("f", {{-10, 0, 1}, {0, 0, 1}});
    const Parent away = Chained("x", {{30, 0, 1}, {40, 5, 1}});
    Parent reversedFront = Chained("r", {{0, 0, 1}, {-5, 5, 1}});
    reversedFront.side = true;
    const Parent higher = Chained("h", {{40, 5, 2}, {50, 5, 2}});
    // Selected a, c, b, then the others: c joins only after b.
    const GS::Array<Parent> chain = Tervalon::SortParentRidgesByConnections({a, c, b, reversedFront, away, higher});
    std::string order;
    for (const Parent& r : chain) order += static_cast<char>(r.parentRidge.Data1);
    EXPECT_EQ(order, "rabcx");
    EXPECT_TRUE(chain[0].reversed);
    EXPECT_FALSE(chain[0].side);
    ExpectPoint(chain[0].parentCoords[0], {-5, 5, 1});
    EXPECT_FALSE(chain[1].reversed);

    // b first: a ends at its start and goes in front as drawn, then f before a; h ends at the chain's end
    // and is appended reversed.
    const GS::Array<Parent> other = Tervalon::SortParentRidgesByConnections({b, front, a, Chained("h", {{30, 0, 1}, {20, 0, 1}})});
    order.clear();
    for (const Parent& r : other) order += static_cast<char>(r.parentRidge.Data1);
    EXPECT_EQ(order, "fabh");
    EXPECT_FALSE(other[0].reversed);
    EXPECT_TRUE(other[3].reversed);
    ExpectPoint(other[3].parentCoords[0], {20, 0, 1});
}

// The corner of ridges (0, 0, 10) -> (10, 0, 10) -> (10, 10, 10), both slopes outside the turn: made
// singly, the first ends at (10, -10, 0) and the second starts at (20, 0, 0); connected, both meet the
// terrain at (20, -10, 0), on the ray (1, -1, -1) from the corner.
TEST_F(ConnectedSlopes, TwoSlopesMeetAtTheirCorner)
{
    API_Guid r1, r2;
    const API_Guid s1 = SlopeOf({{0, 0, 10}, {10, 0, 10}}, 100, 5, -1, &r1);
    const API_Guid s2 = SlopeOf({{10, 0, 10}, {10, 10, 10}}, 100, 11, 5, &r2);
    ExpectPoints(Points(s1), {{0, -10, 0}, {10, -10, 0}});
    ExpectPoints(Points(s2), {{20, 0, 0}, {20, 10, 0}});
    Connect({s2, s1});
    ExpectPoints(Points(s1), {{0, -10, 0}, {20, -10, 0}});
    ExpectPoints(Points(s2), {{20, -10, 0}, {20, 10, 0}});
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Connect Ridge Slopes");
    // The arrows start at the ridge lines' ends; the records keep their own sides.
    EXPECT_EQ(Values(s2, "startPointParentXY")[0], 10.0);
    EXPECT_EQ(Values(s2, "startPointParentXY")[4], 0.0);
    EXPECT_FALSE(Record(s2).slopeSide);
    // A later recomputation treats each slope alone again.
    ASSERT_EQ(ACAPI_CallUndoableCommand("Recompute", [&]() -> GSErrCode {
                  addOn->UpdateRidgeSlope(s1);
                  return NoError;
              }),
              NoError);
    ExpectPoints(Points(s1), {{0, -10, 0}, {10, -10, 0}});
}

// The second ridge line drawn back, (10, 10, 10) -> (10, 0, 10), its slope on its left: reversed into the
// chain it is on the right, the feet are the same, and its start arrow leaves from (10, 0, 10).
TEST_F(ConnectedSlopes, AReversedRidgeLineJoinsTheChain)
{
    const API_Guid s1 = SlopeOf({{0, 0, 10}, {10, 0, 10}}, 100, 5, -1);
    const API_Guid s2 = SlopeOf({{10, 10, 10}, {10, 0, 10}}, 100, 11, 5);
    EXPECT_TRUE(Record(s2).slopeSide);
    Connect({s1, s2});
    ExpectPoints(Points(s1), {{0, -10, 0}, {20, -10, 0}});
    ExpectPoints(Points(s2), {{20, -10, 0}, {20, 10, 0}});
    const std::vector<double> start = Values(s2, "startPointParentXY");
    EXPECT_EQ(start[0], 10.0);
    EXPECT_EQ(start[4], 0.0);
    EXPECT_EQ(start[8], 10.0);
    EXPECT_EQ(Values(s2, "endPointParentXY")[4], 10.0);
}

// Collinear ridge lines at 100 % and 50 %: the joint falls at the mean of the two angles, atan(0.75)
// rounded as (atan 1 + atan 0.5) / 2, and both foot lines end on its foot.
TEST_F(ConnectedSlopes, CollinearRidgeLinesFallAtTheMeanAngleAtTheirJoint)
{
    const API_Guid s1 = SlopeOf({{0, 0, 10}, {10, 0, 10}}, 100, 5, -1);
    const API_Guid s2 = SlopeOf({{10, 0, 10}, {20, 0, 10}}, 50, 15, -1);
    Connect({s1, s2});
    const double reach = 10.0 / std::tan((std::atan(1.0) + std::atan(0.5)) / 2.0);
    ExpectPoints(Points(s1), {{0, -10, 0}, {10, -reach, 0}});
    ExpectPoints(Points(s2), {{10, -reach, 0}, {20, -20, 0}});
}

// Sloping ridge lines, both slopes on the right at 100 %: (0, 0, 10) -> (10, 0, 10), then (10, 0, 10) ->
// (10, 10, 15) -> (0, 10, 15). At the joint of the two ridge lines the slope planes are taken about the
// segments' own directions: z = 10 + y, and the plane through the rising segment whose normal is
// (sqrt 50, -sqrt 10, sqrt 40); they meet along (sqrt 10, -sqrt 50, -sqrt 50), which reaches the terrain
// at (10 + 2 sqrt 5, -10, 0). Inside a ridge line the planes are taken about the segments' plan
// directions: z = 25 - x and z = 25 - y meet at the foot (25, 25, 0).
TEST_F(ConnectedSlopes, TheJointsOfSlopingRidgeLines)
{
    const API_Guid s1 = SlopeOf({{0, 0, 10}, {10, 0, 10}}, 100, 5, -1);
    const API_Guid s2 = SlopeOf({{10, 0, 10}, {10, 10, 15}, {0, 10, 15}}, 100, 11, 5);
    Connect({s1, s2});
    const double joint = 10 + 2 * std::sqrt(5.0);
    ExpectPoints(Points(s1), {{0, -10, 0}, {joint, -10, 0}});
    ExpectPoints(Points(s2), {{joint, -10, 0}, {25, 25, 0}, {0, 25, 0}});
}

// A ridge line whose connected foot line keeps fewer than two feet (moved so that its far end falls
// beyond the terrain) leaves its slope as it is, arrows included; the other slope is connected.
TEST_F(ConnectedSlopes, ASlopeWithoutAFootLineKeepsItsArrows)
{
    API_Guid r2;
    const API_Guid s1 = SlopeOf({{0, 0, 10}, {10, 0, 10}}, 100, 5, -1);
    const API_Guid s2 = SlopeOf({{10, 0, 10}, {10, 10, 10}}, 100, 11, 5, &r2);
    const std::vector<double> arrows = Values(s2, "endPointParentXY");
    ASSERT_EQ(arrows.size(), 12u);
    ASSERT_EQ(arrows[4], 10.0);
    SetVertices(r2, {0, 0, 0, 0, 1000, 0});  // to (10, 1000, 10)
    Connect({s1, s2});
    ExpectPoints(Points(s1), {{0, -10, 0}, {20, -10, 0}});
    ExpectPoints(Points(s2), {{20, 0, 0}, {20, 10, 0}});
    EXPECT_EQ(Values(s2, "endPointParentXY"), arrows);
}

// A slope whose ridge line has lost its segment (one vertex left) cannot join a chain: with it only one
// slope is left, and the command says so and changes nothing.
TEST_F(ConnectedSlopes, ARidgeLineOfOneVertexIsLeftOut)
{
    API_Guid r2;
    const API_Guid s1 = SlopeOf({{0, 0, 10}, {10, 0, 10}}, 100, 5, -1);
    const API_Guid s2 = SlopeOf({{10, 0, 10}, {10, 10, 10}}, 100, 11, 5, &r2);
    SetVertices(r2, {0, 0, 0});
    ExpectTooFewSlopes({s1, s2});
    ExpectPoints(Points(s1), {{0, -10, 0}, {10, -10, 0}});
}

// Slopes on two surfaces are not connected: each would be computed on the other's triangles.
TEST_F(ConnectedSlopes, SlopesOnTwoSurfacesAreNotConnected)
{
    const API_Guid s1 = SlopeOf({{0, 0, 10}, {10, 0, 10}}, 100, 5, -1);
    const API_Guid first = surface;
    surface = Terrain(LargeTriangle(-10));
    const API_Guid s2 = SlopeOf({{10, 0, 10}, {10, 10, 10}}, 100, 11, 5);
    Link(s2, first, LinkMemberSurface);  // linked to the first surface too, under another flag
    ExpectTooFewSlopes({s1, s2});
    ExpectPoints(Points(s1), {{0, -10, 0}, {10, -10, 0}});
}

// A selected slope that lost its ridge line stays as it is, the others are connected; fewer than two
// slopes, or two of one ridge line, connect nothing.
TEST_F(ConnectedSlopes, WhatIsLeftOutOfTheConnection)
{
    API_Guid r3;
    const API_Guid s1 = SlopeOf({{0, 0, 10}, {10, 0, 10}}, 100, 5, -1);
    const API_Guid s2 = SlopeOf({{10, 0, 10}, {10, 10, 10}}, 100, 11, 5);
    const API_Guid s3 = SlopeOf({{10, 10, 10}, {0, 10, 10}}, 100, 5, 11, &r3);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Unlink", [&] { return ACAPI_Element_Unlink(s3, r3); }), NoError);
    const std::vector<API_Coord3D> lonely = Points(s3);
    AnswerAlert(DG_WARNING, "We couldn't find each of the parent ridges!");
    Connect({s3, s1, s2});
    EXPECT_TRUE(HostUI::UnusedAnswers().empty());
    ExpectPoints(Points(s2), {{20, -10, 0}, {20, 10, 0}});
    ExpectPoints(Points(s3), lonely);

    AnswerAlert(DG_ERROR, "Select at least two slopes of ridge lines.");
    Connect({s1});
    API_Guid parent;
    const API_Guid twin = SlopeOf({{0, 0, 10}, {10, 0, 10}}, 100, 5, 1, &parent);
    const GS::Array<API_Guid> firstParent = GetLinkedElements(s1, LinkParent);
    ASSERT_EQ(firstParent.GetSize(), 1u);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Relink", [&] {
                  ACAPI_Element_Unlink(twin, parent);
                  return LinkElements(twin, firstParent[0], LinkParent);
              }),
              NoError);
    AnswerAlert(DG_ERROR, "Two of the selected slopes hang from the same ridge line.");
    Connect({s1, twin});
    AnswerAlert(DG_WARNING, "We couldn't find each of the parent ridges!");
    AnswerAlert(DG_ERROR, "Select at least two slopes of ridge lines.");
    Connect({s3, s1});
    EXPECT_TRUE(HostUI::UnusedAnswers().empty());
    const std::vector<std::string> names = HostWorld::UndoStepNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "Connect Ridge Slopes"), 1);
}

// In a teamwork project where another member holds a selected element, each slope command asks to reserve
// the selection with its own text in the alert's second field (title and first field empty), and makes
// nothing: the connection, the ridge slope and the point slope alike.
TEST_F(ConnectedSlopes, EachSlopeCommandAsksToReserveWhatAnotherMemberHolds)
{
    const API_Guid s1 = SlopeOf({{0, 0, 10}, {10, 0, 10}}, 100, 5, -1);
    const API_Guid s2 = SlopeOf({{10, 0, 10}, {10, 10, 10}}, 100, 11, 5);
    const API_Guid ridge = Ridge({{0, 30, 10}, {10, 30, 10}});
    const API_Guid spot = Spot(0, 50, 10);
    const API_Guid held = Spot(0, 70, 10);
    const std::vector<API_Coord3D> before = Points(s2);
    AnotherMemberHolds(s2);
    HostServices::SetOwner(held, 2);
    const std::size_t steps = HostWorld::UndoStepNames().size();
    const std::string reserveText = "Some of the selected elements are reserved by other team members. Reserve them, then run the command again.";
    struct Case {
        const char* what;
        std::vector<API_Guid> selection;
        void (Tervalon::*command)();
        std::string text;
    } cases[] = {
        {"connect", {s1, s2}, &Tervalon::ConnectRidgeSlopes, "Some of the selected elements are reserved by other team members."},
        {"ridge slope", {ridge, surface, held}, &Tervalon::CreateRidgeSlope, reserveText},
        {"point slope", {spot, surface, s2}, &Tervalon::CreatePointSlopeToTervasurface, reserveText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(HostServices::UserSelect(c.selection), NoError);
        HostUI::AlertAnswer cancel;
        cancel.button = 2;
        HostUI::QueueAlertAnswer(cancel);
        const std::size_t alerts = HostUI::Alerts().size();
        (addOn->*c.command)();
        ASSERT_EQ(HostUI::Alerts().size(), alerts + 1);
        const HostUI::AlertRecord& alert = HostUI::Alerts().back();
        EXPECT_EQ(alert.type, DG_ERROR);
        EXPECT_EQ(alert.title, "");
        EXPECT_EQ(alert.largeText, "");
        EXPECT_EQ(alert.smallText, c.text);
        EXPECT_EQ(alert.button1, "Reserve");
        EXPECT_EQ(alert.button2, "Cancel");
    }
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    ExpectPoints(Points(s2), before);
}
