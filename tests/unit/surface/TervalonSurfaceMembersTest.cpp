// The members of a surface after its creation: added from the selection; each edit rebuilds the surface
// and what stands on it.
#include "SurfaceFixture.hpp"

using namespace SurfaceTest;

namespace {

class SurfaceMembers : public SurfaceFixture {
protected:
    void SetUp() override
    {
        SurfaceFixture::SetUp();
        for (const API_Coord3D c : {API_Coord3D{0, 0, 1}, API_Coord3D{20, 0, 2}, API_Coord3D{20, 20, 3}, API_Coord3D{0, 20, 2}})
            corners.push_back(Spot(c.x, c.y, c.z));
        fill = Fill({{{-1, -1}, {21, -1}, {21, 21}, {-1, 21}}});
        surface = Create(corners, fill);
        HostServices::DrainEventLoop();
    }
    void TearDown() override
    {
        EXPECT_EQ(HostUI::TakeFailedAnswerChecks(), std::vector<std::string>());
        EXPECT_EQ(HostUI::UnusedAnswers(), std::vector<std::string>());
        SurfaceFixture::TearDown();
    }
    static void Run(const std::vector<API_Guid>& selection, void (Tervalon::*command)())
    {
        HostServices::UserSelect(selection);
        (addOn->*command)();
        HostServices::DrainEventLoop();
    }
    static GSFlags FlagOf(const API_Guid& from, const API_Guid& to)
    {
        GSFlags f = -1;
        return ACAPI_Element_GetLinkFlags(from, to, &f) == NoError ? f : -1;
    }
    static bool Corner(const API_Guid& surface, double x, double y)
    {
        for (const Geometry::Triangle3D& t : Triangles(surface))
            for (int k = 0; k < 3; ++k)
                if (t[k].x == x && t[k].y == y) return true;
        return false;
    }
    static std::size_t LinkCount(const API_Guid& from, const API_Guid& to)
    {
        GS::Array<API_Guid> targets;
        ACAPI_Element_GetLinks(from, &targets);
        std::size_t n = 0;
        for (const API_Guid& t : targets) n += t == to ? 1 : 0;
        return n;
    }
    static bool PaletteOpen() { return HostUI::FindWindow(TervaSurfacePetPalette::ResourceId) != 0; }
    static std::vector<std::string> SlopeCalls()
    {
        std::vector<std::string> calls;
        for (const GS::UniString& c : Tervalon::slopeServiceCalls) calls.push_back(c.ToUtf8());
        return calls;
    }
    // The add-on locks its elements when a project is loaded.
    static void LockAll()
    {
        addOn->LockOldElements();
        HostServices::DrainEventLoop();
    }

    std::vector<API_Guid> corners;
    API_Guid fill{}, surface{};
};

}  // namespace

// ---- adding members ---------------------------------------------------------------------------------

// Selected spot levels and ridge lines join the surface (2 or 4 and 3) in one undo step, and the surface is
// rebuilt on them; an excluded spot level becomes a member again. A ridge line selected with its
// polyline is linked once.
TEST_F(SurfaceMembers, SelectedSpotLevelsAndRidgeLinesBecomeMembers)
{
    const API_Guid inner = Spot(8, 9, 5);
    const API_Guid excluded = Spot(14, 6, 1.5);
    Link(surface, excluded, LinkExcludedSpotLevel);
    API_Guid line{};
    const API_Guid ridge = Ridge({{4, 15, 2}, {15, 16, 3}}, 1, &line);
    LockAll();
    Run({inner, excluded, ridge, line, surface}, &Tervalon::AddPointsToTervaSurface);
    EXPECT_FALSE(PaletteOpen());
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Add Spot Levels or Ridge Lines to TervaSurface");
    EXPECT_EQ(FlagOf(surface, inner), LinkSurfaceSpotLevel);
    EXPECT_EQ(FlagOf(inner, surface), LinkMemberSurface);
    EXPECT_EQ(FlagOf(surface, excluded), LinkSurfaceSpotLevel);
    EXPECT_EQ(FlagOf(surface, ridge), LinkSurfaceRidgeLine);
    EXPECT_EQ(FlagOf(ridge, surface), LinkMemberSurface);
    EXPECT_EQ(LinkCount(surface, ridge), 1u);
    EXPECT_EQ(LinkCount(ridge, surface), 1u);
    EXPECT_TRUE(Corner(surface, 8, 9));
    EXPECT_TRUE(Corner(surface, 14, 6));
    EXPECT_TRUE(Corner(surface, 4, 15));

    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_EQ(FlagOf(surface, inner), -1);
    EXPECT_EQ(FlagOf(surface, excluded), LinkExcludedSpotLevel);
    EXPECT_FALSE(Corner(surface, 8, 9));
}

// Through its boundary fill the members join the surface the fill bounds; a volumetrics surface's fill
// stands for that surface only, never for the two surfaces it compares.
TEST_F(SurfaceMembers, AFillStandsForTheSurfaceItBoundsOnly)
{
    const API_Guid spot = Spot(8, 9, 5);
    Run({fill, spot}, &Tervalon::AddPointsToTervaSurface);
    EXPECT_EQ(FlagOf(surface, spot), LinkSurfaceSpotLevel);

    const API_Guid base = Create(corners, Fill({{{-2, -2}, {22, -2}, {22, 22}, {-2, 22}}}));
    const API_Guid volumeFill = Fill({{{0, 0}, {20, 0}, {20, 20}}});
    const API_Guid volumetrics = Create(corners, volumeFill);
    for (const API_Guid& from : {volumetrics, volumeFill}) {
        Link(from, surface, LinkVolumeFirstBase);
        Link(from, base, LinkVolumeSecondBase);
    }
    const API_Guid other = Spot(12, 4, 2);
    Run({volumeFill, other}, &Tervalon::AddPointsToTervaSurface);
    EXPECT_EQ(FlagOf(surface, other), -1);
    EXPECT_EQ(FlagOf(base, other), -1);
    EXPECT_EQ(FlagOf(volumetrics, other), LinkSurfaceSpotLevel);
}

// A spot level the surface computes (its point slope, link 11) or a ridge slope on it (10) is not made a
// member: its link stays and the surface does not take its level.
TEST_F(SurfaceMembers, WhatTheSurfaceComputesIsNotMadeAMember)
{
    const API_Guid pointSlope = Spot(8, 9, 5);
    const API_Guid ridgeSlope = Ridge({{4, 15, 2}, {15, 16, 3}});
    Link(surface, pointSlope, LinkPointSlope);
    Link(surface, ridgeSlope, LinkRidgeSlope);
    Tervalon::slopeServiceCalls.Clear();
    Run({surface, pointSlope, ridgeSlope}, &Tervalon::AddPointsToTervaSurface);
    EXPECT_EQ(FlagOf(surface, pointSlope), LinkPointSlope);
    EXPECT_EQ(FlagOf(surface, ridgeSlope), LinkRidgeSlope);
    EXPECT_FALSE(Corner(surface, 8, 9));
    // The rebuilt surface's slopes follow it.
    EXPECT_EQ(SlopeCalls(), (std::vector<std::string>{"UpdatePointSlope " + APIGuidToString(pointSlope).ToUtf8(),
                                                      "UpdateRidgeSlope " + APIGuidToString(ridgeSlope).ToUtf8()}));
}

// In a teamwork project a surface another member holds: the prompt; "Cancel" links nothing; "Reserve"
// asks for the selection's reservation and links nothing either.
TEST_F(SurfaceMembers, AddingToASurfaceAnotherMemberHoldsAsksFirst)
{
    const API_Guid spot = Spot(8, 9, 5);
    HostServices::SetTeamwork(true, 1);
    HostServices::AddMember(2, "Other", "other");
    for (const API_Guid& g : HostWorld::Elements(API_ObjectID)) HostServices::SetOwner(g, 1);
    HostServices::SetOwner(surface, 2);
    const std::size_t steps = HostWorld::UndoStepNames().size();
    HostEmu::SetCallLogging(true);
    HostEmu::ClearCallLog();
    for (const short button : {2, 1}) {
        HostUI::AlertAnswer answer;
        answer.button = button;
        answer.text = "reserved by another team member";
        HostUI::QueueAlertAnswer(answer);
        Run({spot, surface}, &Tervalon::AddPointsToTervaSurface);
        EXPECT_EQ(FlagOf(surface, spot), -1);
    }
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    EXPECT_EQ(CallsOf({"ACAPI_TeamworkControl_ReserveElements"}).size(), 1u);
    HostServices::SetOwner(surface, 1);
    Run({spot, surface}, &Tervalon::AddPointsToTervaSurface);
    EXPECT_EQ(FlagOf(surface, spot), LinkSurfaceSpotLevel);
}
