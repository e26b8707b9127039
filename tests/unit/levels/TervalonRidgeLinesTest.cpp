// The ridge-line command in its four modes, as a user runs it: clicks, typed heights and the palette's
// checkmark.
#include <algorithm>
#include <cmath>

#include "Geometry/Splines.hpp"
#include "RidgeFixture.hpp"

using namespace LevelsTest;

namespace {

constexpr double kPi = 3.141592653589793;
using Names = std::vector<std::string>;

class RidgeLines : public RidgeFixture {
protected:
    void SetUp() override
    {
        RidgeFixture::SetUp();
        HostUI::ClearInputs();
    }
    static std::size_t Count(Tervalon::SubType kind) { return OfKind(kind).size(); }
    static std::vector<Row> RowsOfRidge(const API_Guid& ridge) { return Stored(ridge); }
    static void ExpectRows(const std::vector<Row>& actual, const std::vector<Row>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual[i][c], expected[i][c], 1e-9) << "row " << i << " column " << c;
    }
};

}  // namespace

// Three clicks on empty space and the third point again: three independent spot levels at the typed
// height, a polyline through them on the category's ridge-line layer (current story) with the default
// arc settings, the ridge object tied to both, all in one undo step. A click on an existing spot level
// (here on the story at 2.00) takes it, at its own height.
TEST_F(RidgeLines, FreePoints)
{
    HostWorld::SetStories(0, {{0.0, ""}, {2.0, ""}}, 1);
    const SiteLayers layers = SiteCategory();
    const API_Guid existing = Spot(10, 10, 1.5, 1);  // at 3.50
    TypeRidgeHeight("5");
    Click(0, 0);
    Click(10, 0);
    ClickOn(existing);
    Click(10, 10);
    addOn->CreateRidgeLine();

    EXPECT_EQ(HostWorld::UndoStepNames(), (Names{"Spot", "Create Ridge Line"}));
    const std::vector<API_Guid> spots = OfKind(Tervalon::SubTypeSpotLevel);
    ASSERT_EQ(spots.size(), 3u);
    for (const API_Guid& s : {spots[1], spots[2]}) {
        EXPECT_EQ(Element(s).object.level, 3.0);  // 5.00 on the story at 2.00
        EXPECT_EQ(Record(s).connectionType, ConnectionData::ConnNone);
    }
    const std::vector<API_Guid> lines = HostWorld::Elements(API_PolyLineID);
    ASSERT_EQ(lines.size(), 1u);
    const API_Element line = Element(lines[0]);
    EXPECT_EQ(line.header.layer, layers.ridge);
    EXPECT_EQ(line.header.floorInd, 1);
    const std::vector<API_Coord> vertices = Vertices(lines[0]);
    ASSERT_EQ(vertices.size(), 3u);
    ExpectAt(vertices[2], 10, 10);
    PolyLineData data;
    data.arcSegmentationDistance = data.angleLimit = -1.0;
    ASSERT_TRUE(CDataStorage::LoadFromElement(lines[0], data));
    EXPECT_EQ(data.version, 2);
    EXPECT_EQ(data.arcSegmentationDistance, 0.01);
    EXPECT_EQ(data.angleLimit, kPi / 4);

    const API_Guid ridge = RidgeOn(lines[0]);
    ASSERT_NE(ridge, APINULLGuid);
    EXPECT_EQ(Record(ridge).connectionType, ConnectionData::ConnRidgeLine);
    EXPECT_EQ(Element(ridge).header.layer, layers.ridge);
    ExpectRows(RowsOfRidge(ridge), {Row{0, 0, 3}, Row{10, 0, 3}, Row{10, 10, 1.5}});
    using L = std::vector<std::pair<API_Guid, GSFlags>>;
    EXPECT_EQ(Links(ridge), (L{{lines[0], LinkLineGeometry}, {spots[1], LinkParent}, {spots[2], LinkParent}, {existing, LinkParent}}));
    EXPECT_EQ(Links(existing), (L{{lines[0], LinkLineGeometry}, {ridge, LinkChild}}));
    // The points entered carry absolute heights: the typed 5.00, and the existing spot level's own 3.50.
    ASSERT_EQ(Tervalon::ridgePoints.GetSize(), 3u);
    EXPECT_EQ(Tervalon::ridgePoints[1].z, 5.0);
    EXPECT_EQ(Tervalon::ridgePoints[2].z, 3.5);
    EXPECT_EQ(HostUI::FindWindow(ContourPalette::ResourceId), 0);
    EXPECT_EQ(HostUI::PendingInputs(), 0u);
}

// Two clicks and the second point again are one undo step: undone, nothing of the ridge line stays;
// redone, all of it is back.
TEST_F(RidgeLines, AFreeRidgeLineIsOneUndoStep)
{
    Click(0, 0);
    Click(10, 0);
    Click(10, 0);
    addOn->CreateRidgeLine();
    EXPECT_EQ(HostWorld::UndoStepNames(), (Names{"Create Ridge Line"}));
    EXPECT_EQ(Count(Tervalon::SubTypeSpotLevel), 2u);
    EXPECT_EQ(Count(Tervalon::SubTypeRidgeLine), 1u);

    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_EQ(Count(Tervalon::SubTypeSpotLevel), 0u);
    EXPECT_EQ(Count(Tervalon::SubTypeRidgeLine), 0u);
    EXPECT_EQ(HostWorld::ElementCount(API_PolyLineID), 0);
    ASSERT_EQ(HostServices::UserRedo(), NoError);
    EXPECT_EQ(Count(Tervalon::SubTypeSpotLevel), 2u);
    EXPECT_EQ(Count(Tervalon::SubTypeRidgeLine), 1u);
    EXPECT_EQ(HostWorld::ElementCount(API_PolyLineID), 1);
}

// With the add-on placing texts, the user places each new spot level's text right after its click (not
// again for a point clicked twice); the spot levels, made when the input ends, carry the texts there.
TEST_F(RidgeLines, TheTextOfANewPointIsPlacedAfterItsClick)
{
    addOn->placeTextInteractively = true;
    const API_Guid existing = Spot(20, 0, 3);
    Click(0, 0);
    Click(1, 2);  // its text
    Click(10, 0);
    Click(11, -1);  // its text
    ClickOn(existing);
    Click(0, 0);  // the first point again: no text asked
    Click(0, 0);
    addOn->CreateRidgeLine();

    const std::vector<API_Guid> spots = OfKind(Tervalon::SubTypeSpotLevel);
    ASSERT_EQ(spots.size(), 3u);
    EXPECT_EQ(Number(spots[1], "X_text_out"), 1.0);
    EXPECT_EQ(Number(spots[1], "Y_text_out"), 2.0);
    EXPECT_EQ(Number(spots[2], "X_text_out"), 1.0);
    EXPECT_EQ(Number(spots[2], "Y_text_out"), -1.0);
    const std::vector<API_Guid> lines = HostWorld::Elements(API_PolyLineID);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Vertices(lines[0]).size(), 4u);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Create Ridge Line");
    EXPECT_TRUE(addOn->placeTextInteractively);
}

// An undo the user runs while the points are clicked (here the placing of the spot level clicked second)
// leaves no trace: the point on the removed spot level is no point of the polyline or the ridge line,
// and a later click there makes a new point.
TEST_F(RidgeLines, AnUndoDuringTheFreeInputDropsThePointsItRemoved)
{
    const API_Guid placed = Spot(10, 0, 14);
    TypeRidgeHeight("10");
    Click(0, 0);
    ClickOn(placed);
    During([] { ASSERT_EQ(HostServices::UserUndo(), NoError); });
    Click(20, 5);
    Click(20, 5);
    addOn->CreateRidgeLine();

    EXPECT_EQ(HostWorld::UndoStepNames(), (Names{"Create Ridge Line"}));
    const std::vector<API_Guid> lines = HostWorld::Elements(API_PolyLineID);
    ASSERT_EQ(lines.size(), 1u);
    const std::vector<API_Coord> vertices = Vertices(lines[0]);
    ASSERT_EQ(vertices.size(), 2u);
    ExpectAt(vertices[0], 0, 0);
    ExpectAt(vertices[1], 20, 5);
    ExpectRows(RowsOfRidge(RidgeOn(lines[0])), {Row{0, 0, 10}, Row{20, 5, 10}});
    EXPECT_EQ(Count(Tervalon::SubTypeSpotLevel), 2u);

    // The same with a click at the removed spot level's place after the undo: a new point at the typed
    // height; and a point clicked twice around the removed one leaves the line once.
    const API_Guid again = Spot(40, 0, 14);
    Click(30, 0);
    ClickOn(again);
    Click(30, 0);
    During([] { ASSERT_EQ(HostServices::UserUndo(), NoError); });
    Click(40, 0);
    Click(40, 0);
    addOn->CreateRidgeLine();
    const std::vector<API_Guid> second = MadeAfter(API_PolyLineID, 1);
    ASSERT_EQ(second.size(), 1u);
    ExpectRows(RowsOfRidge(RidgeOn(second[0])), {Row{0, 0, 10}, Row{10, 0, 10}});
}

// When the host refuses the ridge line's elements (its layer is locked), nothing of it stays, no undo
// step is left, and the user reads why in the report window.
TEST_F(RidgeLines, ARefusedRidgeLineLeavesNothingAndSaysSo)
{
    const SiteLayers layers = SiteCategory();
    ASSERT_TRUE(HostWorld::SetLayerFlags(layers.ridge, 0x0002));
    const std::size_t reports = HostUI::Reports().size();
    Click(0, 0);
    Click(10, 0);
    Click(10, 0);
    addOn->CreateRidgeLine();
    EXPECT_TRUE(HostWorld::UndoStepNames().empty());
    EXPECT_EQ(Count(Tervalon::SubTypeSpotLevel), 0u);
    EXPECT_EQ(HostWorld::ElementCount(API_PolyLineID), 0);
    ASSERT_EQ(HostUI::Reports().size(), reports + 1);
    EXPECT_EQ(HostUI::Reports().back(), "No ridge line was made: the host refused to create its elements.");
}

// One free point is no ridge line: nothing is made, its spot level neither, and the user is told; so
// also when the one point is clicked again to finish, and when the checkmark is pressed before any
// point. A cancelled first point makes nothing, silently.
TEST_F(RidgeLines, OnePointIsNoRidgeLine)
{
    const char* const told = "A ridge line needs at least two points. Nothing was created.";
    const std::size_t alerts = HostUI::Alerts().size();
    Click(3, 4);
    Cancel();
    AnswerAlert(-1, told);
    addOn->CreateRidgeLine();
    Click(3, 4);
    Click(3, 4);
    AnswerAlert(-1, told);
    addOn->CreateRidgeLine();
    EXPECT_EQ(HostUI::Alerts().size(), alerts + 2);
    EXPECT_TRUE(HostWorld::UndoStepNames().empty());
    EXPECT_EQ(Count(Tervalon::SubTypeSpotLevel), 0u);
    EXPECT_EQ(HostWorld::ElementCount(API_PolyLineID), 0);
    Checkmark();
    AnswerAlert(-1, told);
    addOn->CreateRidgeLine();
    EXPECT_EQ(HostUI::Alerts().size(), alerts + 3);
    Cancel();
    addOn->CreateRidgeLine();
    EXPECT_EQ(HostUI::Alerts().size(), alerts + 3);
    EXPECT_TRUE(HostWorld::UndoStepNames().empty());
    EXPECT_EQ(Count(Tervalon::SubTypeSpotLevel), 0u);
}

// Spline mode: a click beside the spline puts its spot level on the closest spline point; so does a click
// on a spot level that does not stand on the spline; the same click again takes the spot level made there.
// The spot levels become control points.
TEST_F(RidgeLines, SplineMode)
{
    const API_SplineDir along{1.0, 1.0, 0.0};
    const API_Guid spline = Spline({{0, 0}, {3, 0}, {6, 0}, {9, 0}}, {along, along, along, along});
    const API_Guid beside = Spot(7.5, 1, 0);
    Select({spline});
    TypeRidgeHeight("2");
    Click(4.5, 0.2);
    ClickOn(beside);
    Click(4.5, 0.2);
    Checkmark();
    addOn->CreateRidgeLine();

    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Create Ridge Line");
    const std::vector<API_Guid> spots = OfKind(Tervalon::SubTypeSpotLevel);
    ASSERT_EQ(spots.size(), 3u);
    ExpectAt(Element(spots[1]).object.pos, 4.5, 0);
    ExpectAt(Element(spots[2]).object.pos, 7.5, 0);
    const std::vector<API_Coord> points = Vertices(spline);
    ASSERT_EQ(points.size(), 6u);
    ExpectAt(points[2], 4.5, 0);
    ExpectAt(points[4], 7.5, 0);
    const API_Guid ridge = RidgeOn(spline);
    ASSERT_NE(ridge, APINULLGuid);
    EXPECT_EQ(GetLinkedElements(ridge, LinkParent).GetSize(), 2u);
}

// Spline mode on the spline a user draws through (40, 20), (50, 25), (60, 20), clicked 0.2 m above both ends
// at 5 and 6: the spot levels land on the spline near its ends, and the ridge line's vertices all lie on
// the spline as it was drawn, in order along it, from the start to the end, their heights 5 up to 6.
TEST_F(RidgeLines, ARidgeLineOnASplineFollowsItAsDrawn)
{
    const std::vector<API_Coord> drawn = {{40, 20}, {50, 25}, {60, 20}};
    const double third = std::hypot(10.0, 5.0) / 3.0;
    const std::vector<API_SplineDir> dirs = {
        {0.0, third, std::atan2(5.0, 10.0)}, {third, third, 0.0}, {third, 0.0, std::atan2(-5.0, 10.0)}};
    const API_Guid spline = Spline(drawn, dirs);
    const Geometry::BezierSpline original = Geometry::BezierSpline::FromArrays(3, drawn.data(), dirs.data(), false);
    Select({spline});
    TypeRidgeHeight("5");
    Click(40, 20.2);
    TypeRidgeHeight("6");
    Click(60, 20.2);
    Checkmark();
    addOn->CreateRidgeLine();

    ASSERT_EQ(Vertices(spline).size(), 5u);
    const API_Guid ridge = RidgeOn(spline);
    ASSERT_NE(ridge, APINULLGuid);
    const API_Element object = Element(ridge);
    const std::vector<Row> rows = Stored(ridge);
    ASSERT_GE(rows.size(), 3u);
    double previous = -1.0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Geometry::Coord p(rows[r][0] + object.object.pos.x, rows[r][1] + object.object.pos.y);
        double t = 0.0;
        const Geometry::Coord on = original.GetCloseCoord(p, &t);
        EXPECT_LT(std::hypot(on.x - p.x, on.y - p.y), 1e-6) << r;
        EXPECT_GT(t, previous) << r;
        previous = t;
        const double z = rows[r][2] + object.object.level;
        EXPECT_TRUE(z > 5.0 - 1e-9 && z < 6.0 + 1e-9) << r << ": " << z;
    }
    EXPECT_EQ(rows.front()[0] + object.object.pos.x, 40.0);
    EXPECT_NEAR(rows.back()[0] + object.object.pos.x, 60.0, 1e-9);
}

// Polyline mode: clicks on the edges take the spot levels there or make new ones (one per position, a
// second click there takes it); a click off the edges does nothing; cancelling without the checkmark
// builds nothing. The user's text placement stays on.
TEST_F(RidgeLines, PolylineMode)
{
    const API_Guid polyline = CreatePolyline({{0, 0}, {10, 0}, {10, 10}});
    const API_Guid a = Spot(0, 0, 4), b = Spot(10, 10, 2);
    addOn->placeTextInteractively = true;
    Select({polyline});
    ClickOn(a);
    Cancel();
    addOn->CreateRidgeLine();
    EXPECT_EQ(RidgeOn(polyline), APINULLGuid);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Spot");

    Select({polyline});
    TypeRidgeHeight("2.5");
    ClickOn(a);
    Click(5, 5);  // off the edges
    ClickOn(b);
    Click(10, 5);
    Click(11, 6);  // the new spot level's label
    Click(10, 5);
    Checkmark();
    addOn->CreateRidgeLine();
    const API_Guid ridge = RidgeOn(polyline);
    ASSERT_NE(ridge, APINULLGuid);
    EXPECT_EQ(Count(Tervalon::SubTypeSpotLevel), 3u);
    // (10, 0) lies 10 m along the 15 m from 4.00 down to 2.50.
    ExpectRows(RowsOfRidge(ridge), {Row{0, 0, 4}, Row{10, 0, 3}, Row{10, 5, 2.5}, Row{10, 10, 2}});
    EXPECT_EQ(GetLinkedElements(ridge, LinkParent).GetSize(), 3u);
    EXPECT_TRUE(addOn->placeTextInteractively);
    // The new spot level and the ridge line are one undo step.
    const Names steps = HostWorld::UndoStepNames();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "Create Ridge Line"), 1);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "Create Spot Level"), 0);
}

// Cancelled without the checkmark, the polyline mode builds no ridge line, and the new spot levels
// clicked are made all the same, in one undo step.
TEST_F(RidgeLines, ACancelledPolylineInputMakesItsNewSpotLevelsInOneStep)
{
    const API_Guid polyline = CreatePolyline({{0, 0}, {10, 0}, {10, 10}});
    Select({polyline});
    TypeRidgeHeight("2");
    Click(5, 0);
    Click(10, 5);
    Cancel();
    addOn->CreateRidgeLine();
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Create Spot Level");
    const Names steps = HostWorld::UndoStepNames();
    EXPECT_EQ(std::count(steps.begin(), steps.end(), "Create Spot Level"), 1);
    const std::vector<API_Guid> spots = OfKind(Tervalon::SubTypeSpotLevel);
    ASSERT_EQ(spots.size(), 2u);
    ExpectAt(Element(spots[1]).object.pos, 10, 5);
    EXPECT_EQ(RidgeOn(polyline), APINULLGuid);
}

// An undo the user runs while spot levels are clicked on a polyline: a clicked spot level it removed is
// no vertex of the ridge line; when it removes the polyline itself, nothing is built and the user is told.
TEST_F(RidgeLines, AnUndoDuringThePolylineInputDropsWhatItRemoved)
{
    const API_Guid polyline = CreatePolyline({{0, 0}, {10, 0}, {10, 10}});
    const API_Guid placed = Spot(10, 0, 4);
    Select({polyline});
    TypeRidgeHeight("2");
    ClickOn(placed);
    During([] { ASSERT_EQ(HostServices::UserUndo(), NoError); });
    Click(10, 5);
    Checkmark();
    addOn->CreateRidgeLine();
    const API_Guid ridge = RidgeOn(polyline);
    ASSERT_NE(ridge, APINULLGuid);
    EXPECT_EQ(GetLinkedElements(ridge, LinkParent).GetSize(), 1u);
    ExpectRows(RowsOfRidge(ridge), {Row{0, 0, 2}, Row{10, 0, 2}, Row{10, 5, 2}, Row{10, 10, 2}});

    const std::size_t spotsBefore = Count(Tervalon::SubTypeSpotLevel);
    const Names stepsBefore = HostWorld::UndoStepNames();
    const API_Guid drawn = CreatePolyline({{20, 0}, {30, 0}});
    Select({drawn});
    Click(25, 0);
    During([] { ASSERT_EQ(HostServices::UserUndo(), NoError); });
    Click(22, 0);
    addOn->CreateRidgeLine();
    EXPECT_EQ(Count(Tervalon::SubTypeSpotLevel), spotsBefore);
    EXPECT_EQ(Count(Tervalon::SubTypeRidgeLine), 1u);
    EXPECT_EQ(HostWorld::UndoStepNames(), stepsBefore);
    EXPECT_EQ(HostUI::Reports().back(), "No ridge line was made: its line was removed while the points were clicked.");
}

// Chain mode: the selected lines make a new polyline (on the current story and the category's ridge-line
// layer); a click on a joint makes one spot level, a second click there none, a click between the joints
// none.
TEST_F(RidgeLines, ChainMode)
{
    HostWorld::SetStories(0, {{0.0, ""}, {2.0, ""}}, 1);
    const SiteLayers layers = SiteCategory();
    const API_Guid l1 = Line(0, 0, 1, 0), l2 = Line(1, 0, 2, 0);
    Select({l1, l2});
    TypeRidgeHeight("7");
    Click(1, 0);
    Click(1, 0);
    Click(0.5, 0);
    Click(2, 0);
    Checkmark();
    addOn->CreateRidgeLine();

    EXPECT_EQ(Count(Tervalon::SubTypeSpotLevel), 2u);
    const std::vector<API_Guid> lines = HostWorld::Elements(API_PolyLineID);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Element(lines[0]).header.floorInd, 1);
    EXPECT_EQ(Element(lines[0]).header.layer, layers.ridge);
    const API_Guid ridge = RidgeOn(lines[0]);
    ASSERT_NE(ridge, APINULLGuid);
    ExpectRows(RowsOfRidge(ridge), {Row{0, 0, 5}, Row{1, 0, 5}, Row{2, 0, 5}});
    EXPECT_TRUE(Links(l1).empty());
}

// A selected 2D line that carries a ridge line ends the command before any input; lines that do not
// make one chain build nothing, and neither does a chain on which no spot level was clicked (no polyline
// is left behind).
TEST_F(RidgeLines, SelectionsThatBuildNothing)
{
    const API_Guid polyline = CreatePolyline({{0, 0}, {5, 0}});
    Ridge(polyline, {Spot(0, 0, 1)});
    Select({polyline});
    addOn->CreateRidgeLine();
    EXPECT_EQ(HostUI::Inputs().size(), 0u);
    EXPECT_EQ(HostUI::FindWindow(ContourPalette::ResourceId), 0);

    Select({Line(10, 0, 11, 0), Line(10, 0, 10, 1), Line(10, 0, 9, 0)});
    addOn->CreateRidgeLine();
    EXPECT_EQ(HostUI::Inputs().size(), 0u);
    EXPECT_EQ(Count(Tervalon::SubTypeRidgeLine), 1u);

    Select({Line(20, 0, 21, 0), Line(21, 0, 22, 0)});
    Click(20.5, 0);
    Checkmark();
    addOn->CreateRidgeLine();
    EXPECT_EQ(Count(Tervalon::SubTypeRidgeLine), 1u);
    EXPECT_EQ(HostWorld::ElementCount(API_PolyLineID), 1);
}

// While the free points are clicked: a rubber line between each two points entered, at their heights,
// and one from the last to the cursor at the height shown there.
TEST_F(RidgeLines, RubberLinesOfTheFreeInput)
{
    Spot(5, 5, 7);
    Tervalon::GatherSpotLevelsAndTervaSurfaces(true);
    Tervalon::ridgePoints.Clear();
    Tervalon::ridgePoints.Append(API_Coord3D{0, 0, 1});
    Tervalon::ridgePoints.Append(API_Coord3D{2, 0, 3});
    API_RubberLineInfo info;
    info.actCoord = API_Coord3D{5, 5, 0};
    addOn->contourPalette.MakePaletteDialog(5);
    const std::size_t before = HostUI::RubberLines().size();
    Tervalon::RidgeRubberLine(&info);
    const std::vector<API_RubberLineType> lines(HostUI::RubberLines().begin() + static_cast<std::ptrdiff_t>(before),
                                                HostUI::RubberLines().end());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].c1.z, 1.0);
    EXPECT_EQ(lines[0].c2.x, 2.0);
    EXPECT_EQ(lines[1].c1.z, 3.0);
    EXPECT_EQ(lines[1].c2.x, 5.0);
    EXPECT_EQ(lines[1].c2.z, 7.0);  // the spot level under the cursor
    EXPECT_EQ(lines[1].drawMode, 2);
    addOn->contourPalette.Close();
    Tervalon::ridgePoints.Clear();
}
