// Spot levels put on existing ridge lines: selected ones, clicked ones and new ones made by a click.
#include <cmath>

#include "RidgeFixture.hpp"

using namespace LevelsTest;

namespace {

using Names = std::vector<std::string>;

class SpotsOnRidges : public RidgeFixture {
protected:
    void SetUp() override
    {
        RidgeFixture::SetUp();
        // The ridge line on (0, 0)-(10, 0)-(10, 10) from A at 0.00 to C at 10.00.
        line = CreatePolyline({{0, 0}, {10, 0}, {10, 10}});
        a = Spot(0, 0, 0);
        c = Spot(10, 10, 10);
        ridge = Ridge(line, {a, c});
        Recompute();
        HostUI::ClearInputs();
    }
    void Recompute()
    {
        ASSERT_EQ(ACAPI_CallUndoableCommand("Recompute", [&]() -> GSErrCode {
                      TypVektor<API_Guid> changed;
                      changed.Append(ridge);
                      addOn->UpdatePositions(changed, false, false);
                      return NoError;
                  }),
                  NoError);
    }
    static void ExpectRows(const std::vector<Row>& actual, const std::vector<Row>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(actual[i][k], expected[i][k], 1e-9) << "row " << i << " column " << k;
    }
    static std::string LastAlert() { return HostUI::Alerts().empty() ? std::string() : HostUI::Alerts().back().largeText; }

    API_Guid line{}, a{}, c{}, ridge{};
};

}  // namespace

// Three spot levels selected with the ridge line's polyline, two of them on its edges: both become
// vertices, the ridge line passes through their heights, and the count is reported.
TEST_F(SpotsOnRidges, SelectedSpotLevelsOnTheLine)
{
    const API_Guid s1 = Spot(5, 0, 2), s2 = Spot(10, 5, 8), off = Spot(3, 3, 1);
    Select({s1, line, s2, off});
    AnswerAlert(DG_INFORMATION, "2 spot levels were added to the ridge line.");
    addOn->AddSpotLevelToRidgeLine();
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Add selected Spot Levels to Ridge Line");
    ASSERT_EQ(Vertices(line).size(), 5u);
    ExpectRows(Stored(ridge), {Row{0, 0, 0}, Row{5, 0, 2}, Row{10, 0, 5}, Row{10, 5, 8}, Row{10, 10, 10}});
    EXPECT_EQ(GetLinkedElements(off, LinkLineGeometry).GetSize(), 0u);
    EXPECT_EQ(HostUI::Alerts().back().title, "Tervalon");

    // Again: both are linked already.
    AnswerAlert(DG_INFORMATION, "No spot level was added to the ridge line.");
    addOn->AddSpotLevelToRidgeLine();
    EXPECT_EQ(Vertices(line).size(), 5u);
    Select({line, Spot(10, 7, 9)});
    AnswerAlert(DG_INFORMATION, "One spot level was added to the ridge line.");
    addOn->AddSpotLevelToRidgeLine();
    EXPECT_EQ(Vertices(line).size(), 6u);
}

// The lines of two ridge lines: the selection belongs to more than one, and nothing changes.
TEST_F(SpotsOnRidges, TwoRidgeLines)
{
    const API_Guid other = CreatePolyline({{0, 20}, {10, 20}});
    Ridge(other, {Spot(0, 20, 1)});
    const API_Guid s = Spot(5, 0, 2);
    Select({s, line, other});
    AnswerAlert(DG_ERROR, "The selection belongs to more than one ridge line.");
    const std::size_t steps = HostWorld::UndoStepNames().size();
    addOn->AddSpotLevelToRidgeLine();
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    EXPECT_EQ(Vertices(line).size(), 3u);
}

// A spot level on a control point of a ridge line's spline is tied to it without a new control point.
TEST_F(SpotsOnRidges, ASpotLevelOnAControlPoint)
{
    const API_SplineDir along{1.0, 1.0, 0.0};
    const API_Guid spline = Spline({{0, 30}, {3, 30}, {6, 30}}, {along, along, along});
    const API_Guid first = Spot(0, 30, 1);
    const API_Guid splineRidge = Ridge(spline, {first});
    const API_Guid middle = Spot(3, 30, 2);
    Select({spline, middle});
    AnswerAlert(DG_INFORMATION, "One spot level was added");
    addOn->AddSpotLevelToRidgeLine();
    EXPECT_EQ(Vertices(spline).size(), 3u);
    EXPECT_EQ(Links(middle), (std::vector<std::pair<API_Guid, GSFlags>>{{spline, LinkLineGeometry}, {splineRidge, LinkChild}}));
}

// Clicks: a spot level on the ridge line's polyline is put on it, also when clicked beside its position
// (on its label); one on a polyline of the user's own is not (that line carries no ridge line); a click on
// the polyline between its vertices makes a spot level at the typed height there; a click on a spot
// level's position on the line adds nothing.
TEST_F(SpotsOnRidges, Clicks)
{
    const API_Guid own = CreatePolyline({{5, -5}, {5, 5}});
    const API_Guid cross = Spot(5, 0, 3);
    HostEmu::ClearCallLog();
    HostEmu::SetCallLogging(true);
    TypeRidgeHeight("6");
    Click(5.6, 0.4, cross);
    Click(10, 4, line);
    Click(10, 10, line);
    Checkmark();
    addOn->AddSpotLevelToRidgeLine();
    HostEmu::SetCallLogging(false);

    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Add Spot Levels to Ridge Line");
    EXPECT_EQ(HostWorld::UndoStepNames()[HostWorld::UndoStepNames().size() - 2], "Add Spot Level to Ridge Line");
    ExpectRows(Stored(ridge), {Row{0, 0, 0}, Row{5, 0, 3}, Row{10, 0, 3 + 15.0 / 9}, Row{10, 4, 6}, Row{10, 10, 10}});
    EXPECT_EQ(Vertices(own).size(), 2u);
    EXPECT_TRUE(GetLinkedElements(own, LinkLineGeometry).IsEmpty());
    EXPECT_EQ(OfKind(Tervalon::SubTypeSpotLevel).size(), 4u);
    EXPECT_EQ(CallsOf({"ACAPI_Interface INFI", "ACAPI_Interface SNFI"}),
              (std::vector<std::string>{"ACAPI_Interface INFI", "ACAPI_Interface SNFI", "ACAPI_Interface SNFI",
                                        "ACAPI_Interface SNFI", "ACAPI_Interface SNFI"}));
    EXPECT_EQ(HostUI::FindWindow(ContourPalette::ResourceId), 0);
}

// In a teamwork project a line another member holds takes no spot level: the user is offered to reserve
// it, and the reservation is all that happens.
TEST_F(SpotsOnRidges, ALineAnotherMemberHolds)
{
    HostServices::SetTeamwork(true, 1);
    HostServices::SendProjectEvent(APINotify_New);
    HostServices::SetOwner(line, 2);
    HostServices::SetOwner(ridge, 2);
    TypeRidgeHeight("6");
    Click(5, 0, line);
    Cancel();
    HostUI::AlertAnswer answer;
    answer.button = 2;
    answer.type = DG_ERROR;
    answer.text = "reserved by another team member";
    HostUI::QueueAlertAnswer(answer);
    const std::size_t steps = HostWorld::UndoStepNames().size();
    addOn->AddSpotLevelToRidgeLine();
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    EXPECT_EQ(Vertices(line).size(), 3u);
}

// The active category's spot-level layer locked: a click on the ridge line's polyline makes no spot
// level, leaves no undo step and the line as it was, and the user is told which layer is locked; the
// command goes on.
TEST_F(SpotsOnRidges, AClickOnALockedSpotLevelLayerLeavesNoStepAndTellsWhy)
{
    const SiteLayers layers = SiteCategory();
    ASSERT_TRUE(HostWorld::SetLayerFlags(layers.spot, APILay_Locked));
    const std::size_t steps = HostWorld::UndoStepNames().size();
    TypeRidgeHeight("6");
    Click(10, 4, line);
    Click(5, 0, line);
    Checkmark();
    AnswerAlert(DG_ERROR, "The spot level was not created: its layer \"Spots\" is locked. Unlock the layer and try again.");
    AnswerAlert(DG_ERROR, "The spot level was not created: its layer \"Spots\" is locked. Unlock the layer and try again.");
    addOn->AddSpotLevelToRidgeLine();
    EXPECT_EQ(HostUI::Alerts().size(), 2u);
    EXPECT_TRUE(HostUI::UnusedAnswers().empty());
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    EXPECT_EQ(OfKind(Tervalon::SubTypeSpotLevel).size(), 2u);
    EXPECT_EQ(Vertices(line).size(), 3u);
    ExpectRows(Stored(ridge), {Row{0, 0, 0}, Row{10, 0, 5}, Row{10, 10, 10}});
}
