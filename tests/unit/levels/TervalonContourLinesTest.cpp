// The contour-line command: a ridge line at the typed level on a drawn polyline, a selected free spline
// or polyline, or a chain of selected lines.
#include <cmath>

#include "RidgeFixture.hpp"
#include "levels/LevelInputs.hpp"

using namespace LevelsTest;

namespace {

using Names = std::vector<std::string>;
using L = std::vector<std::pair<API_Guid, GSFlags>>;

class ContourLines : public RidgeFixture {
protected:
    void SetUp() override
    {
        RidgeFixture::SetUp();
        layers = SiteCategory();
    }
    static std::size_t Count(Tervalon::SubType kind) { return OfKind(kind).size(); }
    // The contour line's spot levels (made after `before` spot levels) and its ridge object are what a
    // contour line is: spot levels at the height with their records, a contour-line ridge object on the
    // contour layer whose vertices all lie at the height.
    void ExpectContour(const API_Guid& line, std::size_t before, std::size_t spots, double height)
    {
        const std::vector<API_Guid> all = OfKind(Tervalon::SubTypeSpotLevel);
        ASSERT_EQ(all.size(), before + spots);
        for (std::size_t i = before; i < all.size(); ++i) {
            EXPECT_NEAR(LevelInputs::AbsoluteHeight(Element(all[i])), height, 1e-12);
            EXPECT_EQ(Record(all[i]).connectionType, ConnectionData::ConnContourSpot);
        }
        const API_Guid ridge = RidgeOn(line);
        ASSERT_NE(ridge, APINULLGuid);
        EXPECT_EQ(Record(ridge).connectionType, ConnectionData::ConnContourLine);
        EXPECT_EQ(Element(ridge).header.layer, layers.contour);
        const double base = LevelInputs::AbsoluteHeight(Element(ridge));
        for (const Row& r : Stored(ridge)) EXPECT_NEAR(r[2] + base, height, 1e-12);
        EXPECT_EQ(Number(ridge, "nStartParent"), 0.0);
        EXPECT_EQ(Number(ridge, "nEndParent"), 0.0);
    }
    SiteLayers layers{};
};

}  // namespace

// A click on empty space and a polyline of four vertices drawn from it: the polyline on the contour layer
// of the active category and the current story, spot levels on its ends that are siblings of each other,
// one undo step. The user's text placement stays as it was.
TEST_F(ContourLines, DrawnPolyline)
{
    HostWorld::SetStories(0, {{0.0, ""}, {1.0, ""}}, 1);
    addOn->placeTextInteractively = true;
    TypeRidgeHeight("2.5");
    Click(0, 0);
    DrawPolyline({{10, 0}, {10, 10}, {0, 10}}, {0, 1.0, 0});
    addOn->CreateContourLine();

    EXPECT_EQ(HostWorld::UndoStepNames(), (Names{"Create Contour Line"}));
    const std::vector<API_Guid> lines = HostWorld::Elements(API_PolyLineID);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Element(lines[0]).header.layer, layers.contour);
    EXPECT_EQ(Element(lines[0]).header.floorInd, 1);
    EXPECT_EQ(Element(lines[0]).polyLine.poly.nArcs, 1);
    ExpectContour(lines[0], 0, 2, 2.5);
    const std::vector<API_Guid> spots = OfKind(Tervalon::SubTypeSpotLevel);
    ExpectAt(Element(spots[0]).object.pos, 0, 0);
    ExpectAt(Element(spots[1]).object.pos, 0, 10);
    EXPECT_EQ(Links(spots[0]), (L{{spots[1], LinkContourSibling}, {lines[0], LinkLineGeometry}, {RidgeOn(lines[0]), LinkChild}}));
    EXPECT_TRUE(addOn->placeTextInteractively);
    EXPECT_TRUE(addOn->contourPalette.contourMode);
    EXPECT_EQ(HostUI::FindWindow(ContourPalette::ResourceId), 0);
}

// A closed line gets one spot level and no siblings: drawn back to its start, or a selected closed
// polyline (confirmed by a click), or a selected closed spline (at its first control point). The user's
// own line keeps its layer.
TEST_F(ContourLines, ClosedLinesGetOneSpotLevel)
{
    TypeRidgeHeight("4");
    Click(0, 0);
    DrawPolyline({{10, 0}, {10, 10}, {0, 0}});
    addOn->CreateContourLine();
    const API_Guid drawn = HostWorld::Elements(API_PolyLineID).back();
    ExpectContour(drawn, 0, 1, 4);

    const API_Guid polyline = CreatePolyline({{20, 0}, {30, 0}, {30, 10}, {20, 0}});
    Select({polyline});
    Click(50, 50);
    addOn->CreateContourLine();
    ExpectContour(polyline, 1, 1, 4);
    EXPECT_EQ(Element(polyline).header.layer, 1);

    const API_Guid spline = SmoothSpline({{40, 0}, {50, 0}, {50, 10}}, true);
    Select({spline});
    Click(50, 50);
    addOn->CreateContourLine();
    ExpectContour(spline, 2, 1, 4);
    ExpectAt(Element(OfKind(Tervalon::SubTypeSpotLevel).back()).object.pos, 40, 0);
    EXPECT_TRUE(GetLinkedElements(OfKind(Tervalon::SubTypeSpotLevel).back(), LinkContourSibling).IsEmpty());
}

// A chain of lines: a new polyline on the contour layer, and the ridge object shows no slope arrows
// whatever the stored default says.
TEST_F(ContourLines, Chain)
{
    ASSERT_TRUE(addOn->UpdateDefaultElem(Tervalon::SubTypeRidgeLine));
    LevelInputs::SetNumber(addOn->defaultPars[Tervalon::SubTypeRidgeLine], "nStartParent", 3);
    LevelInputs::SetNumber(addOn->defaultPars[Tervalon::SubTypeRidgeLine], "nEndParent", 3);
    const API_Guid l1 = Line(0, 0, 5, 0), l2 = Line(5, 5, 5, 0);
    Select({l1, l2});
    TypeRidgeHeight("1");
    Click(50, 50);
    addOn->CreateContourLine();
    const std::vector<API_Guid> lines = HostWorld::Elements(API_PolyLineID);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Element(lines[0]).header.layer, layers.contour);
    EXPECT_EQ(Vertices(lines[0]).size(), 3u);
    ExpectContour(lines[0], 0, 2, 1);
}

// Which selections build what: two free polylines nothing; a free spline with a line nothing; a free
// spline with a linked one the spline mode; spot levels alone the drawing mode; a cancelled confirmation
// nothing.
TEST_F(ContourLines, SelectionsAndTheirModes)
{
    Select({CreatePolyline({{0, 0}, {1, 0}}), CreatePolyline({{0, 1}, {1, 1}})});
    addOn->CreateContourLine();
    const API_Guid free = SmoothSpline({{0, 5}, {5, 5}, {10, 6}});
    Select({free, Line(20, 0, 21, 0)});
    addOn->CreateContourLine();
    EXPECT_EQ(HostUI::Inputs().size(), 0u);
    EXPECT_EQ(Count(Tervalon::SubTypeRidgeLine), 0u);

    const API_Guid linked = SmoothSpline({{0, 20}, {5, 20}, {10, 21}});
    Link(linked, Spot(0, 20, 0), LinkSlopeSpot);
    Select({free, linked});
    Cancel();
    addOn->CreateContourLine();
    EXPECT_EQ(Count(Tervalon::SubTypeRidgeLine), 0u);
    Select({free, linked});
    Click(50, 50);
    addOn->CreateContourLine();
    EXPECT_NE(RidgeOn(free), APINULLGuid);
    EXPECT_EQ(RidgeOn(linked), APINULLGuid);

    Select({Spot(30, 30, 0)});
    Click(40, 40);
    DrawPolyline({{50, 40}});
    addOn->CreateContourLine();
    EXPECT_NE(RidgeOn(HostWorld::Elements(API_PolyLineID).back()), APINULLGuid);
}

// A layer the contour line needs locked or hidden: the host refuses the new polyline (contour layer),
// a spot level (spot-level layer) or the ridge object (made on the ridge-line layer); nothing is made,
// no undo step stays, and the user is told which element and which layer.
TEST_F(ContourLines, ARefusedPartLeavesNoStepAndTellsWhy)
{
    const API_Guid polyline = CreatePolyline({{0, 20}, {10, 20}});
    const API_Guid spline = SmoothSpline({{0, 30}, {5, 30}, {10, 31}});
    const API_Guid l1 = Line(0, 40, 5, 40), l2 = Line(5, 40, 5, 45);
    struct Case {
        const char* what;
        API_AttributeIndex layer;
        Int32 flags;
        std::function<void()> input;
        std::string alert;
    };
    const std::string locked = "is locked. Unlock the layer and try again.";
    const Case cases[] = {
        {"drawn polyline", layers.contour, APILay_Locked, [] { Click(0, 0); DrawPolyline({{10, 0}, {10, 10}}); },
         "The contour line was not created: its layer \"Contours\" " + locked},
        {"selected polyline", layers.spot, APILay_Locked, [&] { Select({polyline}); Click(50, 50); },
         "The spot level was not created: its layer \"Spots\" " + locked},
        {"selected spline", layers.ridge, APILay_Locked, [&] { Select({spline}); Click(50, 50); },
         "The contour line was not created: its layer \"Ridges\" " + locked},
        {"chain", layers.contour, APILay_Hidden, [&] { Select({l1, l2}); Click(50, 50); },
         "The contour line was not created: its layer \"Contours\" is hidden. Show the layer and try again."},
    };
    TypeRidgeHeight("3");
    const std::size_t steps = HostWorld::UndoStepNames().size();
    const std::size_t polylines = HostWorld::Elements(API_PolyLineID).size();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_TRUE(HostWorld::SetLayerFlags(k.layer, k.flags));
        k.input();
        const std::size_t alerts = HostUI::Alerts().size();
        AnswerAlert(DG_ERROR, k.alert);
        addOn->CreateContourLine();
        ASSERT_TRUE(HostWorld::SetLayerFlags(k.layer, 0));
        EXPECT_EQ(HostUI::Alerts().size(), alerts + 1);
        EXPECT_TRUE(HostUI::UnusedAnswers().empty());
        EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
        EXPECT_EQ(Count(Tervalon::SubTypeSpotLevel), 0u);
        EXPECT_EQ(Count(Tervalon::SubTypeRidgeLine), 0u);
        EXPECT_EQ(HostWorld::Elements(API_PolyLineID).size(), polylines);
        for (const API_Guid& line : {polyline, spline}) EXPECT_TRUE(Links(line).empty());
    }
}
