// Display options and web pages in a live session: the model-view switches of the option library part,
// the rebuild of the 3D window only, the per-element parent switch, the panel accessor and the URLs.
#include "SessionFixture.hpp"

#include <algorithm>

using namespace CategoriesTest;

namespace {

// EXPECT_TRUE notes a switch that cannot be read and lets the test go on, because the ASSERT
// macros cannot be used in a function that returns a value.
double Option(const char* name)
{
    double value = -1.0;
    EXPECT_TRUE(HostServices::GetModelViewOption(name, &value)) << name;
    return value;
}

// Replaces the host's option sets by the option library part's set with the given switch values, and a set
// of another library part that has the same switches.
void SetOptions(double showParent, double showParent3D, double showText, double foreign)
{
    // The host hands out this list; it is changed in place, passed back by the change call and
    // only then freed.
    GS::Array<API_GDLModelViewOptions>* sets = nullptr;
    ASSERT_EQ(ACAPI_Environment(APIEnv_GetGDLModelViewOptionsID, &sets), NoError);
    ASSERT_NE(sets, nullptr);
    ASSERT_GE(sets->GetSize(), 1u);
    // This copy is never written back to the list. Its params handle is the one entry 0 holds, so
    // writes through it reach the set that is passed back.
    API_GDLModelViewOptions own = (*sets)[0];
    ASSERT_EQ(APIGuidToString(own.mainGuid), GS::UniString(Tervalon::OptionLibPartGuid));
    // ASSERT_GE inside the lambda leaves only the lambda, so a missing switch is reported and
    // skipped while SetOptions carries on with the next one.
    auto set = [](API_AddParType** params, const char* name, double value) {
        const Int32 i = AddOnSession::ParamIndex(params, name);
        ASSERT_GE(i, 0) << name;
        (*params)[i].value.real = value;
    };
    set(own.params, "bShowParent", showParent);
    set(own.params, "bShowParent3D", showParent3D);
    set(own.params, "bShowText", showText);
    API_GDLModelViewOptions other;
    other.mainGuid = APIGuidFromString("{11111111-2222-3333-4444-555555555555}");
    GSHandle copy = nullptr;
    // The second set needs its own handle: with a shared one, the foreign values would overwrite
    // the values just written for the option part. The switches not set below, such as
    // bShowParent3D, keep the copied values.
    ASSERT_EQ(BMHandleToHandle(reinterpret_cast<GSHandle>(own.params), &copy), NoError);
    other.params = reinterpret_cast<API_AddParType**>(copy);
    set(other.params, "bShowParent", foreign);
    set(other.params, "bShowText", foreign);
    sets->Push(other);
    ASSERT_EQ(ACAPI_Environment(APIEnv_ChangeGDLModelViewOptionsID, sets), NoError);
    ACAPI_FreeGDLModelViewOptionsPtr(&sets);
}

// The foreign set's value of a switch.
double ForeignOption(const char* name)
{
    // The loop does not stop at a match, so if several foreign sets have the switch, the last one
    // in the list decides. The result stays -1 if none has it.
    GS::Array<API_GDLModelViewOptions>* sets = nullptr;
    EXPECT_EQ(ACAPI_Environment(APIEnv_GetGDLModelViewOptionsID, &sets), NoError);
    double value = -1.0;
    for (const API_GDLModelViewOptions& set : *sets) {
        if (APIGuidToString(set.mainGuid) == GS::UniString(Tervalon::OptionLibPartGuid)) continue;
        const Int32 i = AddOnSession::ParamIndex(set.params, name);
        if (i >= 0) value = (*set.params)[i].value.real;
    }
    ACAPI_FreeGDLModelViewOptionsPtr(&sets);
    return value;
}

// Counts entries that are exactly RBLD in the whole record, so a test takes the count before its
// action and compares afterwards.
std::size_t Rebuilds()
{
    const auto calls = HostServices::RecordedCalls();
    return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), std::string("RBLD")));
}

}  // namespace

using Display = AddOnSession;

TEST_F(Display, ParentLinesSwitchOnlyTheOptionPartAndRebuildOnlyThe3DWindow)
{
    // The foreign value 0.5 is neither on nor off, so a stray write of 1 or 0 to that set would
    // show. Text starts on and must stay on.
    SetOptions(0.0, 0.0, 1.0, 0.5);
    const std::size_t rebuilds = Rebuilds();
    addOn->ShowParent(true);
    EXPECT_EQ(Option("bShowParent"), 1.0);
    EXPECT_EQ(Option("bShowParent3D"), 1.0);
    EXPECT_EQ(Option("bShowText"), 1.0);
    EXPECT_EQ(ForeignOption("bShowParent"), 0.5) << "another library part's set stays";
    EXPECT_EQ(Rebuilds(), rebuilds) << "the plan window needs no rebuild";

    // The same call with the 3D window in front must add exactly one rebuild.
    HostWorld::SetCurrentWindow(APIWind_3DModelID);
    addOn->ShowParent(false);
    EXPECT_EQ(Option("bShowParent"), 0.0);
    EXPECT_EQ(Option("bShowParent3D"), 0.0);
    EXPECT_EQ(Rebuilds(), rebuilds + 1);
    HostWorld::SetCurrentWindow(APIWind_FloorPlanID);
}

TEST_F(Display, TextSwitchTogglesByItsIntegerValue)
{
    struct Case {
        double before;
        double after;
    };
    // The value is cut to an integer and any nonzero result counts as on: 0.4 becomes 0, so the
    // text is switched on; -1.5 becomes -1 and 2.0 stays 2, so both are switched off. Comparing
    // with 1, or testing for a positive value, would fail here.
    for (const Case& c : {Case{0.4, 1.0}, Case{0.0, 1.0}, Case{1.0, 0.0}, Case{-1.5, 0.0}, Case{2.0, 0.0}}) {
        SetOptions(0.0, 0.0, c.before, 0.5);
        addOn->ShowHideTexts();
        EXPECT_EQ(Option("bShowText"), c.after) << c.before;
        EXPECT_EQ(ForeignOption("bShowText"), 0.5);
    }
}

TEST_F(Display, OlderParentSwitchSetsTheSelectedSpotLevelsAndRidgeLines)
{
    const API_Guid spot = CreateObject(kSpotLevelPart);
    const API_Guid ridge = CreateObject(kRidgeLinePart);
    const API_Guid line = CreatePolyline();
    const API_Guid untouched = CreateObject(kSpotLevelPart);
    // The links run both ways, which lets the ridge line be found from the polyline, the only one
    // of the two that gets selected.
    Link(ridge, line, LinkLineGeometry);
    Link(line, ridge, LinkChild);
    SetNumber(spot, "bShowParent", 1.0);
    SetNumber(ridge, "bShowParent", 1.0);
    SetNumber(untouched, "bShowParent", 1.0);
    Command("Lock", [&] { ASSERT_EQ(ACAPI_Element_Tool(GS::Array<API_Guid>{spot, ridge}, APITool_Lock), NoError); });

    ASSERT_EQ(HostServices::UserSelect({spot, line}), NoError);
    addOn->ShowParentOld(false);
    EXPECT_EQ(Number(spot, "bShowParent"), 0.0);
    EXPECT_EQ(Number(ridge, "bShowParent"), 0.0) << "the ridge line of a selected polyline, past its lock";
    EXPECT_EQ(Number(untouched, "bShowParent"), 1.0);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Show/hide parent lines");

    // Counted after the first switch, so only a step added by the call with an empty selection
    // would make a difference.
    const std::size_t steps = HostWorld::UndoStepNames().size();
    HostServices::UserDeselectAll();
    addOn->ShowParentOld(true);
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps) << "nothing selected: no undo step";
}

TEST_F(Display, PanelAndWebPages)
{
    ASSERT_NE(addOn->polyLinePanel, nullptr);
    EXPECT_EQ(addOn->GetPanel(32579), addOn->polyLinePanel);
    // The two direct neighbours of the panel's number are among these, so a range check in place
    // of an exact match would fail.
    for (short other : {0, 32578, 32580, -1}) EXPECT_EQ(addOn->GetPanel(other), nullptr) << other;

    addOn->OpenTervalonTutorials();
    ASSERT_FALSE(HostServices::OpenedURLs().empty());
    EXPECT_NE(HostServices::OpenedURLs().back().find("tutorials"), std::string::npos);
}
