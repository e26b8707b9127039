// Spot levels at a constant fall along a path, heights computed by hand: the two clicks, the automatic and
// the manual placement, the path kinds of the selection, the ridge line through the spot levels, and the
// clicks and spacings that must place nothing.
#include <cmath>
#include <string>

#include "../levels/RidgeFixture.hpp"

using namespace LevelsTest;

namespace {

struct Placed {
    double x, y, z;
};

class PolylineSlope : public RidgeFixture {
protected:
    static short Palette() { return HostUI::FindWindow(SlopeAlongPalette::ResourceId); }
    // What the user types into the palette while the next input waits.
    static void Type(short item, const std::string& text)
    {
        During([item, text] { HostUI::TypeText(Palette(), item, text); });
    }
    static void Settings(const std::string& start, const std::string& fall, const std::string& spacing)
    {
        Type(SlopeAlongPalette::StartHeightItem, start);
        Type(SlopeAlongPalette::FallItem, fall);
        Type(SlopeAlongPalette::SpacingItem, spacing);
    }
    static void ByClicks() { During([] { HostUI::SelectRadio(Palette(), SlopeAlongPalette::ByClicksItem); }); }
    static void WithRidgeLine(bool on = true)
    {
        During([on] { HostUI::SetCheck(Palette(), SlopeAlongPalette::RidgeLineItem, on); });
    }
    static void Finish() { During([] { HostUI::Click(Palette(), SlopeAlongPalette::FinishItem); }); }
    static void Run(const std::vector<API_Guid>& selection)
    {
        ASSERT_EQ(HostServices::UserSelect(selection), NoError);
        addOn->CreatePolylineSlope();
    }
    // The spot levels in creation order: position and absolute height.
    static std::vector<Placed> Spots()
    {
        std::vector<Placed> spots;
        for (const API_Guid& g : OfKind(Tervalon::SubTypeSpotLevel)) {
            const API_Element e = Element(g);
            spots.push_back({e.object.pos.x, e.object.pos.y, e.object.level});
        }
        return spots;
    }
    static void ExpectSpots(const std::vector<Placed>& expected)
    {
        const std::vector<Placed> actual = Spots();
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_NEAR(actual[i].x, expected[i].x, 1e-9) << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, 1e-9) << i;
            EXPECT_NEAR(actual[i].z, expected[i].z, 1e-9) << i;
        }
    }
};

}  // namespace

// First click at path distance 2, second at 7, fall 2 %, start height 10: the second gets 10.1; with
// spacing 1 the spot levels at 3, 4, 5 and 6 follow at 10.02 to 10.08 (the place at 7 is the second one's).
TEST_F(PolylineSlope, AutomaticSpotLevelsBetweenTheClicks)
{
    const API_Guid path = CreatePolyline({{0, 0}, {10, 0}});
    Settings("10", "2", "1");
    Click(2, 0);
    Click(7, 0);
    Run({path});
    ExpectSpots({{2, 0, 10}, {7, 0, 10.1}, {3, 0, 10.02}, {4, 0, 10.04}, {5, 0, 10.06}, {6, 0, 10.08}});
    EXPECT_EQ(HostWorld::UndoStepNames(), (std::vector<std::string>{"Create Polyline", "Place Spot Level", "Place Spot Level",
                                                                    "Place Spot Levels (with or without Ridge Line)"}));
    EXPECT_EQ(Palette(), 0);
    EXPECT_TRUE(Links(path).empty());
}

// The second click before the first along the path: the spot levels run from the first towards the path's
// start, rising by the fall.
TEST_F(PolylineSlope, AutomaticSpotLevelsTowardsThePathsStart)
{
    const API_Guid path = CreatePolyline({{0, 0}, {10, 0}});
    Settings("10", "2", "1");
    Click(7, 0);
    Click(2, 0);
    Run({path});
    ExpectSpots({{7, 0, 10}, {2, 0, 10.1}, {6, 0, 10.02}, {5, 0, 10.04}, {4, 0, 10.06}, {3, 0, 10.08}});
}

// A spacing beyond the distance between the clicks, or one that is no spacing (0, negative), places no
// further spot level.
TEST_F(PolylineSlope, SpacingsThatPlaceNothingMore)
{
    for (const char* spacing : {"6", "0", "-1"}) {
        SCOPED_TRACE(spacing);
        const std::size_t before = Spots().size();
        const API_Guid path = CreatePolyline({{0, 20}, {10, 20}});
        Settings("10", "2", spacing);
        Click(2, 20);
        Click(7, 20);
        Run({path});
        EXPECT_EQ(Spots().size(), before + 2);
    }
}

// A spacing that would place more than 10,000 spot levels between the clicks is refused at once, with the
// count named: 1e-6 m along 200 m (200,000,000 of them), and 0.5 m along 5000.5 m (10,001). Nothing more
// is made, neither spot levels nor the ridge line, and a chain stays as it is.
TEST_F(PolylineSlope, ASpacingThatPlacesTooManySpotLevelsIsRefused)
{
    struct Case {
        const char* spacing;
        double length;
        bool chain;
        const char* count;
    } cases[] = {{"0.000001", 200, false, " 200000000 spot levels"},
                 {"0.000001", 200, true, " 200000000 spot levels"},
                 {"0.5", 5000.5, false, " 10001 spot levels"}};
    double y = 0.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        y += 10.0;
        const std::size_t spots = Spots().size(), steps = HostWorld::UndoStepNames().size();
        const Int32 lines = HostWorld::ElementCount(API_LineID), polylines = HostWorld::ElementCount(API_PolyLineID);
        std::vector<API_Guid> path;
        if (c.chain)
            path = {Line(0, y, c.length / 2, y), Line(c.length / 2, y, c.length, y)};
        else
            path = {CreatePolyline({{0, y}, {c.length, y}})};
        Settings("10", "2", c.spacing);
        WithRidgeLine();
        Click(0, y);
        Click(c.length, y);
        AnswerAlert(DG_ERROR, c.count);
        Run(path);
        EXPECT_EQ(Spots().size(), spots + 2);
        EXPECT_EQ(HostWorld::ElementCount(API_LineID), lines + (c.chain ? 2 : 0));
        EXPECT_EQ(HostWorld::ElementCount(API_PolyLineID), polylines + (c.chain ? 0 : 1));
        EXPECT_TRUE(OfKind(Tervalon::SubTypeRidgeLine).empty());
        EXPECT_EQ(HostWorld::UndoStepNames().size(), steps + (c.chain ? 4 : 3));
        EXPECT_EQ(Palette(), 0);
    }
}

// 10,000 spot levels are still placed: 0.5 m along 5000 m, the last place on the second click's spot level.
TEST_F(PolylineSlope, TenThousandSpotLevelsAreNotTooMany)
{
    const API_Guid path = CreatePolyline({{0, 0}, {5000, 0}});
    Settings("10", "2", "0.5");
    Click(0, 0);
    Click(5000, 0);
    Run({path});
    const std::vector<Placed> spots = Spots();
    ASSERT_EQ(spots.size(), 2u + 9999u);
    EXPECT_NEAR(spots.back().x, 4999.5, 1e-9);
    EXPECT_NEAR(spots.back().z, 10 + 4999.5 * 0.02, 1e-9);
    EXPECT_TRUE(HostUI::Alerts().empty());
}

// By clicks: every click on the path gets the height the fall gives for its distance from the first click
// towards the second; beyond the first, away from the second, a positive fall gives less. With the second
// click behind the first the distances count backwards along the path.
TEST_F(PolylineSlope, SpotLevelsWhereTheUserClicks)
{
    struct Case {
        double first, second;
        double at1, at9;  // the heights of clicks at 1 and 9
    } cases[] = {{2, 7, 9.98, 10.14}, {7, 2, 10.12, 9.96}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        const std::size_t before = Spots().size();
        const API_Guid path = CreatePolyline({{0, 0}, {10, 0}});
        Type(SlopeAlongPalette::StartHeightItem, "10");
        Type(SlopeAlongPalette::FallItem, "2");
        ByClicks();  // the spacing is then of no use: its field is disabled
        Click(c.first, 0);
        Click(c.second, 0);
        Click(1, 0);
        Click(5, 5);  // off the path: asked again
        Click(9, 0);
        Finish();
        Run({path});
        const std::vector<Placed> spots = Spots();
        ASSERT_EQ(spots.size(), before + 4);
        const double z[] = {10, 10.1, c.at1, c.at9};
        const double x[] = {c.first, c.second, 1, 9};
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(spots[before + i].x, x[i], 1e-9) << i;
            EXPECT_NEAR(spots[before + i].z, z[i], 1e-9) << i;
        }
        EXPECT_EQ(Palette(), 0);
    }
}

// By clicks with a ridge line asked for: ended by the escape key, no ridge line is made, though the chain
// replaced by one polyline at the second click stays replaced; asked for only after the second click, the
// ridge line is made when the placement is finished, on the polyline that then replaces the chain.
TEST_F(PolylineSlope, ARidgeLineOfPlacementByClicks)
{
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape);
        const std::size_t ridges = OfKind(Tervalon::SubTypeRidgeLine).size();
        const std::size_t polylines = HostWorld::Elements(API_PolyLineID).size();
        const API_Guid a = Line(0, 0, 4, 0), b = Line(4, 0, 10, 0);
        ByClicks();
        WithRidgeLine(escape);
        Click(2, 0);
        Click(7, 0);
        if (!escape) WithRidgeLine();
        Click(9, 0);
        if (escape)
            Cancel();
        else
            Finish();
        Run({a, b});
        EXPECT_FALSE(HostWorld::Exists(a));
        EXPECT_FALSE(HostWorld::Exists(b));
        const std::vector<API_Guid> lines = HostWorld::Elements(API_PolyLineID);
        ASSERT_EQ(lines.size(), polylines + 1);
        EXPECT_EQ(OfKind(Tervalon::SubTypeRidgeLine).size(), ridges + (escape ? 0 : 1));
        // On the ridge line the spot levels at 2, 7 and 9 become vertices of the polyline beside 0, 4 and 10.
        EXPECT_EQ(Element(lines.back()).polyLine.poly.nCoords, escape ? 3 : 6);
    }
}

// The palette shows the progress as soon as each spot level stands: after the first the start height and
// the placement mode are fixed, after the second the fall, and the finish button of placement by clicks
// is offered.
TEST_F(PolylineSlope, ThePaletteShowsEachSpotLevelAtOnce)
{
    const API_Guid path = CreatePolyline({{0, 0}, {10, 0}});
    ByClicks();
    Click(2, 0);
    During([] {
        EXPECT_FALSE(DGIsItemEnabled(Palette(), SlopeAlongPalette::StartHeightItem));
        EXPECT_FALSE(DGIsItemEnabled(Palette(), SlopeAlongPalette::AutomaticItem));
        EXPECT_TRUE(DGIsItemEnabled(Palette(), SlopeAlongPalette::FallItem));
    });
    Click(7, 0);
    During([] {
        EXPECT_FALSE(DGIsItemEnabled(Palette(), SlopeAlongPalette::FallItem));
        EXPECT_TRUE(DGIsItemEnabled(Palette(), SlopeAlongPalette::FinishItem));
    });
    Finish();
    Run({path});
    EXPECT_EQ(Spots().size(), 2u);
    EXPECT_EQ(Palette(), 0);
}

// A spline with lines beside it is the path; two polylines are a chain; arcs that are whole circles, and
// nothing at all, give no path.
TEST_F(PolylineSlope, ThePathOfTheSelection)
{
    // A straight spline from (0, 10) to (10, 10).
    const API_Guid spline = Spline({{0, 10}, {10, 10}}, {{0, 3, 0}, {3, 0, 0}});
    const API_Guid line = Line(0, 30, 10, 30);
    Settings("0", "10", "2");
    Click(0, 10);
    Click(5, 10);
    Run({line, spline});
    ExpectSpots({{0, 10, 0}, {5, 10, 0.5}, {2, 10, 0.2}, {4, 10, 0.4}});

    const API_Guid a = CreatePolyline({{0, 50}, {4, 50}}), b = CreatePolyline({{4, 50}, {4, 56}});
    Click(2, 50);
    Click(4, 54);
    Run({b, a});
    const std::vector<Placed> spots = Spots();
    ASSERT_EQ(spots.size(), 8u);
    EXPECT_NEAR(spots[5].z, 0.6, 1e-9);  // 6 m along the chain at 10 %
    EXPECT_NEAR(spots[6].x, 4.0, 1e-9);  // 2 m along it: the corner
    EXPECT_NEAR(spots[6].y, 50.0, 1e-9);
    EXPECT_NEAR(spots[7].y, 52.0, 1e-9);
    EXPECT_NEAR(spots[7].z, 0.4, 1e-9);

    const API_Guid otherSpline = Spline({{0, 20}, {10, 20}}, {{0, 3, 0}, {3, 0, 0}});
    const std::size_t steps = HostWorld::UndoStepNames().size();
    for (const std::vector<API_Guid>& selection :
         {std::vector<API_Guid>{ArcElement(50, 50, 2, 0, 0)}, std::vector<API_Guid>{spline, otherSpline}, std::vector<API_Guid>{}}) {
        AnswerAlert(DG_INFORMATION, "Please select a Polyline, a Spline or a Line/Arc/Polyline sequence!");
        Run(selection);
    }
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps + 1);  // the circle's own creation
    EXPECT_EQ(Spots().size(), 8u);
}

// With a ridge line asked for, a chain of two lines is replaced by one polyline right after the second
// click, selected, and the ridge line is built on it through every spot level; the path keeps its own link
// to each spot level, the label placement stays off, and the ridge line draws no arrows to its ends (the
// ridge-line part's defaults set to draw them).
TEST_F(PolylineSlope, AChainBecomesARidgeLine)
{
    const API_Guid a = Line(0, 0, 4, 0), b = Line(4, 0, 10, 0);
    ASSERT_TRUE(addOn->UpdateDefaultElem(Tervalon::SubTypeRidgeLine));
    for (const char* name : {"nStartParent", "nEndParent"}) {
        const Int32 i = RARUrud::GetParamIndex(name, addOn->defaultPars[Tervalon::SubTypeRidgeLine]);
        ASSERT_GE(i, 0) << name;
        (*addOn->defaultPars[Tervalon::SubTypeRidgeLine])[i].value.real = 4.0;
    }
    addOn->placeTextInteractively = true;
    Settings("10", "10", "2");
    WithRidgeLine();
    // Each click on the path, then the label of its spot level; the automatic spot levels at 2 and 4 ask for
    // their labels before the ridge line turns the placement off.
    Click(0, 0, a);
    Click(0, 0);
    Click(6, 0);
    Click(6, 0);
    Click(2, 0);
    Click(4, 0);
    Run({a, b});
    EXPECT_FALSE(HostWorld::Exists(a));
    EXPECT_FALSE(HostWorld::Exists(b));
    const std::vector<API_Guid> polylines = HostWorld::Elements(API_PolyLineID);
    ASSERT_EQ(polylines.size(), 1u);
    const API_Guid path = polylines[0];
    const std::vector<API_Guid> ridges = OfKind(Tervalon::SubTypeRidgeLine);
    ASSERT_EQ(ridges.size(), 1u);
    const std::vector<API_Guid> spots = OfKind(Tervalon::SubTypeSpotLevel);
    ASSERT_EQ(spots.size(), 4u);
    for (const API_Guid& spot : spots) {
        GSFlags flag = -1;
        ASSERT_EQ(ACAPI_Element_GetLinkFlags(path, spot, &flag), NoError);
        EXPECT_EQ(flag, LinkSlopeSpot);
        EXPECT_EQ(ACAPI_Element_GetLinkFlags(ridges[0], spot, &flag), NoError);
        EXPECT_EQ(flag, LinkParent);
    }
    EXPECT_FALSE(addOn->placeTextInteractively);
    EXPECT_DOUBLE_EQ(Number(ridges[0], "nStartParent"), 0.0);
    EXPECT_DOUBLE_EQ(Number(ridges[0], "nEndParent"), 0.0);
    EXPECT_EQ(HostServices::Selection(), std::vector<API_Guid>{path});
    EXPECT_EQ(Element(path).polyLine.poly.nCoords, 5);  // the spot levels at 2 and 6 become vertices
}

// A chain whose replacing polyline the host refuses (the polyline layer locked) is kept: the spot levels are
// placed, no ridge line is made, and the user is told.
TEST_F(PolylineSlope, AChainThatCannotBeReplacedIsKept)
{
    const API_Guid a = Line(0, 0, 4, 0), b = Line(4, 0, 10, 0);
    const API_AttributeIndex locked = HostWorld::CreateLayer("Locked");
    ASSERT_TRUE(HostWorld::SetLayerFlags(locked, APILay_Locked));
    ASSERT_EQ(PutNewElementsOn(API_PolyLineID, locked), NoError);
    Settings("10", "10", "2");
    WithRidgeLine();
    Click(0, 0);
    Click(6, 0);
    AnswerAlert(DG_WARNING, "The path could not be replaced by one polyline, so no ridge line was made.");
    Run({a, b});
    EXPECT_TRUE(HostWorld::Exists(a));
    EXPECT_TRUE(HostWorld::Exists(b));
    EXPECT_TRUE(OfKind(Tervalon::SubTypeRidgeLine).empty());
    ExpectSpots({{0, 0, 10}, {6, 0, 10.6}, {2, 0, 10.2}, {4, 0, 10.4}});
}

// A click on an element of the chain but beside its path has no distance along it: it is asked for again,
// as a click off the path is.
TEST_F(PolylineSlope, AClickOnTheChainButBesideThePathIsAskedAgain)
{
    const API_Guid a = Line(0, 0, 4, 0), b = Line(4, 0, 10, 0);
    Settings("10", "10", "20");
    Click(2, 3, a);
    Click(2, 0, a);
    Click(3, 3, b);
    Click(6, 0, b);
    Run({a, b});
    ExpectSpots({{2, 0, 10}, {6, 0, 10.4}});
}

// The spot-level layer locked: a click makes no spot level, and with none made the command goes on asking
// for the first; nothing is left, no step, and the user is told why.
TEST_F(PolylineSlope, ARefusedSpotLevelIsNotCounted)
{
    const API_Guid path = CreatePolyline({{0, 0}, {10, 0}});
    const API_AttributeIndex spots = HostWorld::CreateLayer("Spots");
    ASSERT_TRUE(addOn->categories.AddCategory("Site", spots, 1, 1, 1, 1, 1));
    ASSERT_TRUE(addOn->categories.SetActIndex(addOn->categories.GetCategoryCount()));
    ASSERT_TRUE(HostWorld::SetLayerFlags(spots, APILay_Locked));
    const std::size_t steps = HostWorld::UndoStepNames().size();
    AnswerAlert(DG_ERROR, "The spot level was not created: its layer \"Spots\" is locked.");
    AnswerAlert(DG_ERROR, "The spot level was not created: its layer \"Spots\" is locked.");
    Click(2, 0);
    Click(7, 0);
    Cancel();
    Run({path});
    EXPECT_TRUE(Spots().empty());
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    EXPECT_EQ(Palette(), 0);
}
