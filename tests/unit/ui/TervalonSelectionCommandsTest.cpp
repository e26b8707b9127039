// The settings buttons of the surface and ridge-line windows reach the add-on's objects through the 2D
// elements the user selects: boundary fills stand for their surfaces, polylines and splines for their
// ridge lines (unlocked for their settings, with no undo step: the settings lock them again); "LKRL" locks
// the selected ridge lines.
#include <algorithm>
#include <string>
#include <vector>

#include "../core/CoreFixture.hpp"

using namespace CoreTest;

namespace {

class FillAndRidgeSelection : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        LoadAddOn();
        HostServices::DrainEventLoop();
        surface = CreateObject(Tervalon::subType[Tervalon::SubTypeSurface], 0, 0);
        fill = Fill(0);
        Link(surface, fill, LinkSurfaceFill);
        Link(fill, surface, LinkMemberSurface);
        ridge = CreateObject(Tervalon::subType[Tervalon::SubTypeRidgeLine], 0, 20);
        line = CreatePolyline({{0, 20}, {10, 20}});
        Link(ridge, line, LinkLineGeometry);
        Link(line, ridge, LinkChild);
        spot = CreateObject(Tervalon::subType[Tervalon::SubTypeSpotLevel], 0, 20);
        Link(line, spot, LinkLineGeometry);
        // The add-on keeps these locked.
        Lock({surface, fill, ridge, line});
    }
    static API_Guid Fill(double x)
    {
        API_Guid guid{};
        EXPECT_EQ(ACAPI_CallUndoableCommand("Fill", [&]() -> GSErrCode {
                      API_Element e;
                      e.header.typeID = API_HatchID;
                      ACAPI_Element_GetDefaults(&e, nullptr);
                      e.hatch.poly.nCoords = 4;
                      e.hatch.poly.nSubPolys = 1;
                      API_ElementMemo memo = PolylineMemo({{x, 0}, {x + 5, 0}, {x, 5}, {x, 0}});
                      const GSErrCode err = ACAPI_Element_Create(&e, &memo);
                      ACAPI_DisposeElemMemoHdls(&memo);
                      guid = e.header.guid;
                      return err;
                  }),
                  NoError);
        return guid;
    }
    static void Lock(const std::vector<API_Guid>& guids)
    {
        GS::Array<API_Guid> list;
        for (const API_Guid& g : guids) list.Push(g);
        ASSERT_EQ(ACAPI_Element_Tool(list, APITool_Lock), NoError);
    }
    static bool Locked(const API_Guid& guid)
    {
        API_Elem_Head header{};
        header.guid = guid;
        EXPECT_EQ(ACAPI_Element_GetHeader(&header), NoError);
        return header.lockId > 0;
    }
    static void Select(const std::vector<API_Guid>& guids)
    {
        ASSERT_EQ(HostServices::UserSelect(guids), NoError);
        HostServices::DrainEventLoop();
    }
    static std::vector<API_Guid> Selection()
    {
        std::vector<API_Guid> guids;
        for (const API_Neig& neig : Tervalon::SelectedNeigs()) guids.push_back(neig.guid);
        return guids;
    }

    API_Guid surface, fill, ridge, line, spot;
};

}  // namespace

TEST_F(FillAndRidgeSelection, FillsGiveWayToTheirSurfaces)
{
    const API_Guid other = CreatePolyline({{50, 0}, {60, 0}});
    const API_Guid secondFill = Fill(10);
    Link(secondFill, surface, LinkMemberSurface);
    const API_Guid lonelyFill = Fill(30);
    const struct {
        const char* what;
        std::vector<API_Guid> selected;
        bool result;
        std::vector<API_Guid> after;
    } cases[] = {
        {"a locked fill and a line", {fill, other}, true, {other, surface}},
        {"two fills of one surface", {fill, secondFill}, true, {surface}},
        {"a fill of no surface", {lonelyFill}, false, {lonelyFill}},
        {"the surface itself", {surface}, false, {surface}},
        {"nothing", {}, false, {}},
    };
    for (const auto& c : cases) {
        Select(c.selected);
        EXPECT_EQ(addOn->SelectTervaSurfaceForFill(), c.result) << c.what;
        HostServices::DrainEventLoop();
        EXPECT_EQ(Selection(), c.after) << c.what;
    }
    EXPECT_TRUE(HostWorld::RedoStepNames().empty());
}

// The unlock for the settings is no undo step: the settings lock the ridge line again, so such a step
// would undo nothing (and redo an unlock nobody asked for). With no ridge line found there is nothing to
// unlock and no step either.
TEST_F(FillAndRidgeSelection, ALineGivesWayToItsRidgeLineUnlockedWithoutAStep)
{
    const std::vector<std::string> before = HostWorld::UndoStepNames();
    Select({line});
    EXPECT_TRUE(addOn->SelectRidgeLineForPolylineOrSpline());
    HostServices::DrainEventLoop();
    EXPECT_EQ(Selection(), std::vector<API_Guid>{ridge});
    EXPECT_FALSE(Locked(ridge));
    EXPECT_TRUE(Locked(line));
    EXPECT_EQ(HostWorld::UndoStepNames(), before);
    addOn->RelockAfterSettings(addOn->UnlockForSettings(Tervalon::SubTypeRidgeLine, {ridge}));
    EXPECT_TRUE(Locked(ridge));

    Select({spot});
    EXPECT_FALSE(addOn->SelectRidgeLineForPolylineOrSpline());
    EXPECT_EQ(Selection(), std::vector<API_Guid>{spot});
    EXPECT_EQ(HostWorld::UndoStepNames(), before);
    EXPECT_TRUE(Locked(ridge));
}

TEST_F(FillAndRidgeSelection, LockingTakesOnlyTheSelectedRidgeLinesTheUserMayEdit)
{
    const API_Guid free = CreateObject(Tervalon::subType[Tervalon::SubTypeRidgeLine], 5, 20);
    const API_Guid freeSpot = CreateObject(Tervalon::subType[Tervalon::SubTypeSpotLevel], 6, 20);
    Select({free, freeSpot, ridge});
    ASSERT_EQ(HostServices::CallModuleCommand(APIModulCmd_LKRL), NoError);
    EXPECT_TRUE(Locked(free));
    EXPECT_FALSE(Locked(freeSpot));
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Lock Ridge Line");
    // Locked already: no second step; the one step undone unlocks what it locked.
    const std::size_t steps = HostWorld::UndoStepNames().size();
    ASSERT_EQ(HostServices::CallModuleCommand(APIModulCmd_LKRL), NoError);
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_FALSE(Locked(free));
    EXPECT_TRUE(Locked(ridge));

    // In a teamwork project a ridge line another member holds is not the user's to lock; the one beside it
    // that the user holds is locked.
    const API_Guid mine = CreateObject(Tervalon::subType[Tervalon::SubTypeRidgeLine], 5, 30);
    const API_Guid held = CreateObject(Tervalon::subType[Tervalon::SubTypeRidgeLine], 6, 30);
    HostServices::SetTeamwork(true, 1);
    HostServices::SetOwner(mine, 1);
    HostServices::SetOwner(held, 2);
    Select({held, mine});
    ASSERT_EQ(HostServices::CallModuleCommand(APIModulCmd_LKRL), NoError);
    EXPECT_TRUE(Locked(mine));
    EXPECT_FALSE(Locked(held));
}

// The settings buttons: with the 2D element selected, the object's settings open through the module
// command; the object keeps its lock afterwards, and the user's edit in the dialog is not refused.
TEST_F(FillAndRidgeSelection, TheSettingsButtonsOpenTheSettingsOfTheObjectsBehindTheSelectedLines)
{
    HostServices::InvokeMenu(32503, 4);
    HostServices::InvokeMenu(32503, 3);
    const struct {
        short palette;
        short item;
        API_Guid selected;
        API_Guid object;
        const char* command;
    } cases[] = {
        {TervaSurfacePalette::ResourceId, 10, fill, surface, "CLSE"},
        {RidgeLinePalette::ResourceId, 7, line, ridge, "CRLE"},
    };
    for (const auto& c : cases) {
        Select({c.selected});
        bool lockedInDialog = true;
        const API_Guid object = c.object;
        HostServices::QueueSelectionSettingsAnswer([&lockedInDialog, object] { lockedInDialog = Locked(object); }, c.command);
        HostUI::Click(HostUI::FindWindow(c.palette), c.item);
        HostServices::DrainEventLoop();
        EXPECT_EQ(Selection(), std::vector<API_Guid>{c.object}) << c.command;
        const std::vector<std::string> ran = HostServices::RunCommandLog();
        EXPECT_NE(std::find(ran.begin(), ran.end(), c.command), ran.end()) << c.command;
        EXPECT_FALSE(lockedInDialog) << c.command;
        EXPECT_TRUE(Locked(c.object)) << c.command;
    }
}

// The all-commands palette's settings buttons of ridge lines and surfaces never go through the module
// command of the ridge line or surface behind a selected line or fill: they open the settings as the stored
// default's button does, here those of the selection as it stands.
TEST_F(FillAndRidgeSelection, TheAllCommandsPaletteSettingsButtonsNeverTurnToTheObjectsBehindTheLines)
{
    addOn->toolPalette.MakePaletteDialog(Tervalon::PaletteControlFlags);
    const struct {
        short item;
        API_Guid selected;
    } cases[] = {{18, line}, {27, fill}};
    for (const auto& c : cases) {
        Select({c.selected});
        std::vector<API_Guid> inDialog;
        HostServices::QueueSelectionSettingsAnswer([&inDialog] { inDialog = Selection(); }, "ESPC");
        const std::size_t ran = HostServices::RunCommandLog().size();
        HostUI::Click(HostUI::FindWindow(ToolPalette::ResourceId), c.item);
        HostServices::DrainEventLoop();
        EXPECT_EQ(inDialog, std::vector<API_Guid>{c.selected}) << c.item;
        EXPECT_EQ(Selection(), std::vector<API_Guid>{c.selected}) << c.item;
        EXPECT_EQ(HostServices::RunCommandLog().size(), ran) << c.item;
    }
}
