// The category commands of the add-on object: the selection filed under the category chosen in a pop-up.
#include "CategoryFixture.hpp"

#include <algorithm>

using namespace CategoryWindowsTest;

namespace {

class SelectionCategory : public CategoryWindows {
protected:
    // A fourth category with its own layers; its index.
    int LayeredCategory(const char* name)
    {
        for (int s = 0; s < 6; ++s) slots[s] = Layer(std::string(name) + " " + std::to_string(s));
        EXPECT_TRUE(addOn->categories.AddCategory(GS::UniString(name), slots[0], slots[1], slots[2], slots[3],
                                                  slots[4], slots[5]));
        return addOn->categories.GetIndexByName(GS::UniString(name));
    }
    API_AttributeIndex slots[6] = {};
};

}  // namespace

// Two spot levels and the fall line between them, chosen into a category from the palette: one undo step
// files all three (index and layer); undo and redo take it back and forth. The active category is the
// chosen one afterwards.
TEST_F(SelectionCategory, ChoosingFilesTheSelectionInOneStep)
{
    const int index = LayeredCategory("Target");
    const short palette = OpenCategoryPalette();
    const API_Guid a = Filed(kSpotLevelPart, 1, 0);
    const API_Guid b = Filed(kSpotLevelPart, 2, 1);
    const API_Guid fall = Filed(kFallLinePart, 1, 2);
    const API_Guid other = Filed(kSpotLevelPart, 3, 3);
    ASSERT_EQ(HostServices::UserSelect({a, b, fall}), NoError);
    HostServices::DrainEventLoop();
    const std::size_t steps = HostWorld::UndoStepNames().size();

    HostUI::SelectPopup(palette, 1, 4);
    EXPECT_EQ(addOn->categories.GetActIndex(), index);
    ASSERT_EQ(HostWorld::UndoStepNames().size(), steps + 1);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Change category for selection");
    auto check = [&](int spots, API_AttributeIndex spotLayer, API_AttributeIndex fallLayer) {
        EXPECT_EQ(Category(a), spots);
        EXPECT_EQ(Category(b), spots);
        EXPECT_EQ(Category(fall), spots);
        EXPECT_EQ(LayerOf(a), spotLayer);
        EXPECT_EQ(LayerOf(b), spotLayer);
        EXPECT_EQ(LayerOf(fall), fallLayer);
        EXPECT_EQ(Category(other), 3);
        EXPECT_EQ(LayerOf(other), 1);
    };
    check(index, slots[0], slots[1]);
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_EQ(Category(a), 1);
    EXPECT_EQ(Category(b), 2);
    EXPECT_EQ(LayerOf(a), 1);
    EXPECT_EQ(LayerOf(fall), 1);
    ASSERT_EQ(HostServices::UserRedo(), NoError);
    check(index, slots[0], slots[1]);
}

// A ridge line reached through its polyline and a surface reached through its boundary fill move with
// their 2D line and fill; a contour line goes to the contour slot.
TEST_F(SelectionCategory, LinesAndFillsStandForTheirElements)
{
    const int index = LayeredCategory("Target");
    const API_Guid ridge = Filed(kRidgeLinePart, 1, 0);
    const API_Guid ridgeLine = CreatePolyline();
    const API_Guid contour = Filed(kRidgeLinePart, 1, 1);
    const API_Guid contourLine = CreatePolyline();
    const API_Guid surface = Filed(kSurfacePart, 1, 2);
    const API_Guid fill = CreateFill();
    for (const auto& [object, line] : {std::pair{ridge, ridgeLine}, std::pair{contour, contourLine}}) {
        Link(object, line, LinkLineGeometry);
        Link(line, object, LinkChild);
    }
    MakeContourLine(contour);
    Link(surface, fill, LinkSurfaceFill);
    Link(fill, surface, LinkMemberSurface);
    ASSERT_EQ(HostServices::UserSelect({ridgeLine, contourLine, fill}), NoError);
    HostServices::DrainEventLoop();

    HostUI::SelectPopup(OpenCategoryPalette(), 1, 4);
    const struct {
        API_Guid element;
        API_AttributeIndex layer;
    } cases[] = {{ridge, slots[2]},   {ridgeLine, slots[2]}, {contour, slots[3]},
                 {contourLine, slots[3]}, {surface, slots[4]},   {fill, slots[4]}};
    for (const auto& c : cases) EXPECT_EQ(LayerOf(c.element), c.layer);
    EXPECT_EQ(Category(ridge), index);
    EXPECT_EQ(Category(contour), index);
    EXPECT_EQ(Category(surface), index);
}

// With nothing of the add-on selected, choosing only makes the category active: no undo step.
TEST_F(SelectionCategory, NothingSelectedOnlySetsTheActiveCategory)
{
    const API_Guid line = CreatePolyline();  // a polyline without a ridge line is nothing of the add-on's
    ASSERT_EQ(HostServices::UserSelect({line}), NoError);
    HostServices::DrainEventLoop();
    const std::size_t steps = HostWorld::UndoStepNames().size();
    HostUI::SelectPopup(OpenCategoryPage(), 1, 3);
    EXPECT_EQ(addOn->categories.GetActIndex(), 3);
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
}

// After a category in the middle of the list is deleted, the third item is the third category: the page
// shows it and the selected spot level carries its index (id + 1, no longer 3).
TEST_F(SelectionCategory, TheOrdinalNamesTheCategoryAfterADeletionInTheMiddle)
{
    ASSERT_TRUE(addOn->categories.AddCategory(GS::UniString("Fourth")));
    addOn->categories.DeleteCategory(1);
    addOn->RefreshCategoryPopups();
    const short palette = OpenCategoryPalette();
    const short page = OpenCategoryPage();
    const API_Guid spot = Filed(kSpotLevelPart, 1);
    ASSERT_EQ(HostServices::UserSelect({spot}), NoError);
    HostServices::DrainEventLoop();
    HostUI::SelectPopup(palette, 1, 3);
    EXPECT_EQ(Category(spot), 4);
    EXPECT_EQ(addOn->categories.GetActIndex(), 4);
    EXPECT_EQ(PopupSelected(page, 1), 3);
    EXPECT_EQ(PopupItems(page, 1)[2], "Fourth");
}

// With a section in front the selection is filed on the floor plan and the section comes back; with
// another window in front only the database is switched for the time of the command. Both happen also
// with nothing selected.
TEST_F(SelectionCategory, OtherWindowsGiveWayToTheFloorPlan)
{
    const API_Guid spot = Filed(kSpotLevelPart, 1);
    const short palette = OpenCategoryPalette();
    API_Guid cut = APINULLGuid;
    Command("Cut plane", [&] {
        API_Element plane;
        plane.header.typeID = API_CutPlaneID;
        plane.header.layer = 1;
        ASSERT_EQ(ACAPI_Element_Create(&plane, nullptr), NoError);
        cut = plane.header.guid;
    });
    HostEmu::SetCallLogging(true);
    struct Case {
        API_DatabaseTypeID window;
        bool selected;
        const char* switchCall;
    };
    for (const Case& c : {Case{APIWind_SectionID, true, "ACAPI_Automate CHWD"}, Case{APIWind_ElevationID, false, "ACAPI_Automate CHWD"},
                          Case{APIWind_DetailID, true, "ACAPI_Database CDAT"}}) {
        HostWorld::SetCurrentWindow(c.window, c.window == APIWind_DetailID ? APINULLGuid : cut);
        if (c.selected) {
            ASSERT_EQ(HostServices::UserSelect({spot}), NoError);
        } else {
            HostServices::UserDeselectAll();
        }
        HostServices::DrainEventLoop();
        HostEmu::ClearCallLog();
        HostUI::SelectPopup(palette, 1, c.selected ? 2 : 3);
        EXPECT_EQ(HostWorld::CurrentWindowType(), c.window);
        EXPECT_EQ(HostWorld::CurrentDatabaseType(), c.window);
        int switches = 0;
        for (const std::string& call : HostEmu::CallLog()) switches += call.rfind(c.switchCall, 0) == 0 ? 1 : 0;
        EXPECT_GE(switches, 1) << c.window;
        HostWorld::SetCurrentWindow(APIWind_FloorPlanID);
        EXPECT_EQ(Category(spot), c.selected ? 2 : 1) << c.window;
        SetNumber(spot, "iCategory", 1);
    }
    HostEmu::SetCallLogging(false);
}

// In a teamwork project a selected element another member holds cannot be filed: the others are, and the
// report window names the one that stays.
TEST_F(SelectionCategory, AnElementTheHostRefusesIsNamed)
{
    const API_Guid mine = Filed(kSpotLevelPart, 1, 0);
    const API_Guid theirs = Filed(kSpotLevelPart, 1, 1);
    HostServices::SetTeamwork(true, 1);
    HostServices::AddMember(2, "Bert Berg", "bert");
    HostServices::SetOwner(mine, 1);
    HostServices::SetOwner(theirs, 2);
    ASSERT_EQ(HostServices::UserSelect({mine, theirs}), NoError);
    HostServices::DrainEventLoop();
    HostUI::SelectPopup(OpenCategoryPalette(), 1, 2);
    EXPECT_EQ(Category(mine), 2);
    EXPECT_EQ(Category(theirs), 1);
    ASSERT_EQ(HostUI::Reports().size(), 1u);
    EXPECT_EQ(HostUI::Reports()[0], "Spot level " + APIGuidToString(theirs).ToUtf8() + " could not be filed under Tervalon New.");
}

// ---- copies into a category ------------------------------------------------------------------------------

namespace {

class CopyToCategory : public SelectionCategory {
protected:
    // Copies the selection into the category at the ordinal from the copy palette, answering its report.
    void CopyInto(short ordinal, const std::string& report)
    {
        addOn->ShowCategoryCopyPalette();
        const short palette = HostUI::FindWindow(CategoryCopyPalette::ResourceId);
        ASSERT_NE(palette, 0);
        HostUI::SelectPopup(palette, CategoryCopyPalette::PopupItem, ordinal);
        ExpectAlert(DG_INFORMATION, report);
        HostUI::Click(palette, CategoryCopyPalette::CopyItem);
        EXPECT_EQ(HostUI::FindWindow(CategoryCopyPalette::ResourceId), 0) << "the palette closes";
        ASSERT_FALSE(HostUI::Alerts().empty());
        EXPECT_EQ(HostUI::Alerts().back().title, "Copy");
        EXPECT_EQ(HostUI::Alerts().back().smallText, report);
    }
    // The elements made since `before` (the live elements of the type that are not in it).
    static std::vector<API_Guid> NewOf(API_ElemTypeID type, const std::vector<API_Guid>& before)
    {
        std::vector<API_Guid> made;
        GS::Array<API_Guid> all;
        ACAPI_Element_GetElemList(type, &all);
        for (const API_Guid& g : all)
            if (std::find(before.begin(), before.end(), g) == before.end()) made.push_back(g);
        return made;
    }
    static std::vector<API_Guid> All(API_ElemTypeID type)
    {
        GS::Array<API_Guid> all;
        ACAPI_Element_GetElemList(type, &all);
        return std::vector<API_Guid>(all.begin(), all.end());
    }
};

}  // namespace

// A ridge line with its polyline is copied as a pair, however the selection reaches it: through the
// polyline, as an object alone, or both in either order. The copies are linked as their sources are, and
// the polyline's copy lies on the ridge-line copy's layer.
TEST_F(CopyToCategory, ARidgeLineGoesWithItsLineWhateverTheSelection)
{
    const int index = LayeredCategory("Target");
    const API_Guid ridge = Filed(kRidgeLinePart, 1);
    const API_Guid line = CreatePolyline();
    Link(ridge, line, LinkLineGeometry);
    Link(line, ridge, LinkChild);
    const std::vector<std::vector<API_Guid>> selections = {{line}, {ridge}, {ridge, line}, {line, ridge}};
    for (const std::vector<API_Guid>& selection : selections) {
        SCOPED_TRACE(selection.size() == 1 ? (selection[0] == line ? "line" : "ridge")
                                           : (selection[0] == line ? "line, ridge" : "ridge, line"));
        const std::vector<API_Guid> objects = All(API_ObjectID), lines = All(API_PolyLineID);
        ASSERT_EQ(HostServices::UserSelect(selection), NoError);
        HostServices::DrainEventLoop();
        CopyInto(4, "1 Tervalon object copied to Target.");
        const std::vector<API_Guid> ridgeCopies = NewOf(API_ObjectID, objects), lineCopies = NewOf(API_PolyLineID, lines);
        ASSERT_EQ(ridgeCopies.size(), 1u);
        ASSERT_EQ(lineCopies.size(), 1u);
        EXPECT_EQ(Links(ridgeCopies[0]), (std::vector<std::pair<API_Guid, GSFlags>>{{lineCopies[0], LinkLineGeometry}}));
        EXPECT_EQ(Links(lineCopies[0]), (std::vector<std::pair<API_Guid, GSFlags>>{{ridgeCopies[0], LinkChild}}));
        EXPECT_EQ(Category(ridgeCopies[0]), index);
        EXPECT_EQ(LayerOf(ridgeCopies[0]), slots[2]);
        EXPECT_EQ(LayerOf(lineCopies[0]), slots[2]);
        EXPECT_EQ(Category(ridge), 1) << "the source stays";
        EXPECT_EQ(LayerOf(line), 1);
    }
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Copy selection to Target");
}

// A contour line and its polyline are copied onto the category's contour-line layer, a ridge line and its
// polyline onto its ridge-line layer.
TEST_F(CopyToCategory, AContourLineGoesToTheContourLayer)
{
    LayeredCategory("Target");
    const struct {
        bool contour;
        API_AttributeIndex layer;
    } cases[] = {{true, slots[3]}, {false, slots[2]}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contour ? "contour line" : "ridge line");
        const API_Guid ridge = Filed(kRidgeLinePart, 1);
        const API_Guid line = CreatePolyline();
        Link(ridge, line, LinkLineGeometry);
        Link(line, ridge, LinkChild);
        if (c.contour) MakeContourLine(ridge);
        const std::vector<API_Guid> objects = All(API_ObjectID), lines = All(API_PolyLineID);
        ASSERT_EQ(HostServices::UserSelect({line}), NoError);
        HostServices::DrainEventLoop();
        CopyInto(4, "1 Tervalon object copied to Target.");
        const std::vector<API_Guid> ridgeCopies = NewOf(API_ObjectID, objects), lineCopies = NewOf(API_PolyLineID, lines);
        ASSERT_EQ(ridgeCopies.size(), 1u);
        ASSERT_EQ(lineCopies.size(), 1u);
        EXPECT_EQ(LayerOf(ridgeCopies[0]), c.layer);
        EXPECT_EQ(LayerOf(lineCopies[0]), c.layer);
    }
}

// Two spot levels and the fall line between them: the copied fall line hangs from the copied spot levels.
// A fall line alone is copied without links. A dependent spot level's copy carries its source's record
// naming the copy itself; one without a record gets none.
TEST_F(CopyToCategory, LinksAndRecordsFollowTheCopies)
{
    LayeredCategory("Target");
    const API_Guid a = Filed(kSpotLevelPart, 1, 0);
    const API_Guid b = Filed(kSpotLevelPart, 1, 4);
    const API_Guid fall = Filed(kFallLinePart, 1, 2);
    for (const API_Guid& spot : {a, b}) {
        Link(fall, spot, LinkParent);
        Link(spot, fall, LinkChild);
    }
    ConnectionData record;
    record.connectionType = ConnectionData::ConnTwoPoints;
    Command("Record", [&] { ASSERT_TRUE(CDataStorage::SaveToElement(b, ConnectionData::UserDataVersion, record)); });

    std::vector<API_Guid> before = All(API_ObjectID);
    ASSERT_EQ(HostServices::UserSelect({a, b, fall}), NoError);
    HostServices::DrainEventLoop();
    CopyInto(4, "3 Tervalon objects copied to Target.");
    const std::vector<API_Guid> copies = NewOf(API_ObjectID, before);
    ASSERT_EQ(copies.size(), 3u);
    const API_Guid copyA = copies[0], copyB = copies[1], copyFall = copies[2];
    EXPECT_EQ(Links(copyFall), (std::vector<std::pair<API_Guid, GSFlags>>{{copyA, LinkParent}, {copyB, LinkParent}}));
    EXPECT_EQ(Links(copyA), (std::vector<std::pair<API_Guid, GSFlags>>{{copyFall, LinkChild}}));
    ConnectionData read;
    EXPECT_FALSE(CDataStorage::LoadFromElement(copyA, read));
    ASSERT_TRUE(CDataStorage::LoadFromElement(copyB, read));
    EXPECT_EQ(read.connectionType, ConnectionData::ConnTwoPoints);
    EXPECT_EQ(read.elementGuid, copyB);

    before = All(API_ObjectID);
    ASSERT_EQ(HostServices::UserSelect({fall}), NoError);
    HostServices::DrainEventLoop();
    CopyInto(4, "1 Tervalon object copied to Target.");
    const std::vector<API_Guid> alone = NewOf(API_ObjectID, before);
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_TRUE(Links(alone[0]).empty());
}

// A surface reached through its fill is copied with the fill, on the surface layer; undo takes every copy
// away, redo brings them back.
TEST_F(CopyToCategory, ASurfaceGoesWithItsFillAndUndoTakesThemAway)
{
    LayeredCategory("Target");
    const API_Guid surface = Filed(kSurfacePart, 1);
    const API_Guid fill = CreateFill();
    Link(surface, fill, LinkSurfaceFill);
    Link(fill, surface, LinkMemberSurface);
    const std::vector<API_Guid> objects = All(API_ObjectID), fills = All(API_HatchID);
    ASSERT_EQ(HostServices::UserSelect({fill}), NoError);
    HostServices::DrainEventLoop();
    CopyInto(4, "1 Tervalon object copied to Target.");
    const std::vector<API_Guid> surfaceCopies = NewOf(API_ObjectID, objects), fillCopies = NewOf(API_HatchID, fills);
    ASSERT_EQ(surfaceCopies.size(), 1u);
    ASSERT_EQ(fillCopies.size(), 1u);
    EXPECT_EQ(LayerOf(surfaceCopies[0]), slots[4]);
    EXPECT_EQ(LayerOf(fillCopies[0]), slots[4]);
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_TRUE(NewOf(API_ObjectID, objects).empty());
    EXPECT_TRUE(NewOf(API_HatchID, fills).empty());
    ASSERT_EQ(HostServices::UserRedo(), NoError);
    EXPECT_EQ(NewOf(API_HatchID, fills).size(), 1u);
}

// A source the host refuses to create gets no copy: nothing is linked to it, it is not counted, and the
// report window names it.
TEST_F(CopyToCategory, ARefusedCopyIsLeftOutAndNamed)
{
    LayeredCategory("Target");
    const API_Guid a = Filed(kSpotLevelPart, 1, 0);
    const API_Guid b = Filed(kSpotLevelPart, 1, 4);
    const API_Guid fall = Filed(kFallLinePart, 1, 2);
    for (const API_Guid& spot : {a, b}) {
        Link(fall, spot, LinkParent);
        Link(spot, fall, LinkChild);
    }
    const std::vector<API_Guid> before = All(API_ObjectID);
    ASSERT_EQ(HostServices::UserSelect({a, b, fall}), NoError);
    HostServices::DrainEventLoop();
    HostWorld::InjectFailure("ACAPI_Element_Create", APIERR_GENERAL, 1);
    CopyInto(4, "2 Tervalon objects copied to Target.");
    const std::vector<API_Guid> copies = NewOf(API_ObjectID, before);
    ASSERT_EQ(copies.size(), 2u);
    const API_Guid copyB = copies[0], copyFall = copies[1];
    EXPECT_EQ(Links(copyFall), (std::vector<std::pair<API_Guid, GSFlags>>{{copyB, LinkParent}}));
    ASSERT_EQ(HostUI::Reports().size(), 1u);
    EXPECT_NE(HostUI::Reports()[0].find(APIGuidToString(a).ToUtf8()), std::string::npos) << HostUI::Reports()[0];
    EXPECT_NE(HostUI::Reports()[0].find("could not be copied"), std::string::npos);
}

// With nothing selected the command reports 0 and leaves no step, as it changed nothing. After a category
// in the middle was deleted, copies carry the index of the category chosen (id + 1).
TEST_F(CopyToCategory, EmptySelectionAndAnOrdinalAfterADeletion)
{
    ASSERT_TRUE(addOn->categories.AddCategory(GS::UniString("Fourth")));
    addOn->categories.DeleteCategory(1);
    const std::size_t steps = HostWorld::UndoStepNames().size();
    CopyInto(3, "0 Tervalon objects copied to Fourth.");
    ASSERT_EQ(HostWorld::UndoStepNames().size(), steps);

    const API_Guid spot = Filed(kSpotLevelPart, 1);
    const std::vector<API_Guid> before = All(API_ObjectID);
    ASSERT_EQ(HostServices::UserSelect({spot}), NoError);
    HostServices::DrainEventLoop();
    CopyInto(3, "1 Tervalon object copied to Fourth.");
    const std::vector<API_Guid> copies = NewOf(API_ObjectID, before);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(Category(copies[0]), 4);
}

// A copy palette whose pop-up no longer shows the model (categories changed while it was open) copies
// nothing; its pop-up shows the model again. The pop-up follows the model while the palette is open.
TEST_F(CopyToCategory, AStaleChoiceCopiesNothing)
{
    const API_Guid spot = Filed(kSpotLevelPart, 1);
    ASSERT_EQ(HostServices::UserSelect({spot}), NoError);
    HostServices::DrainEventLoop();
    addOn->ShowCategoryCopyPalette();
    const short palette = HostUI::FindWindow(CategoryCopyPalette::ResourceId);
    HostUI::SelectPopup(palette, CategoryCopyPalette::PopupItem, 3);
    addOn->categories.DeleteCategory(2);
    const std::size_t steps = HostWorld::UndoStepNames().size();
    const std::vector<API_Guid> before = All(API_ObjectID);
    HostUI::Click(palette, CategoryCopyPalette::CopyItem);
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    EXPECT_EQ(All(API_ObjectID).size(), before.size());
    EXPECT_EQ(PopupItems(palette, CategoryCopyPalette::PopupItem).size(), 2u);

    ASSERT_TRUE(addOn->categories.AddCategory(GS::UniString("Added while open")));
    EXPECT_EQ(PopupItems(palette, CategoryCopyPalette::PopupItem).back(), "Added while open");
}

// With another window in front the copies are made on the floor plan all the same, and that window comes
// back afterwards.
TEST_F(CopyToCategory, CopiesAreMadeOnTheFloorPlanWhateverWindowIsInFront)
{
    LayeredCategory("Target");
    const API_Guid ridge = Filed(kRidgeLinePart, 1);
    const API_Guid line = CreatePolyline();
    Link(ridge, line, LinkLineGeometry);
    Link(line, ridge, LinkChild);
    const std::vector<API_Guid> objects = All(API_ObjectID), lines = All(API_PolyLineID);
    ASSERT_EQ(HostServices::UserSelect({line}), NoError);
    HostServices::DrainEventLoop();
    HostWorld::SetCurrentWindow(APIWind_3DModelID);
    CopyInto(4, "1 Tervalon object copied to Target.");
    EXPECT_EQ(HostWorld::CurrentWindowType(), APIWind_3DModelID);
    EXPECT_EQ(HostWorld::CurrentDatabaseType(), APIWind_3DModelID);
    HostWorld::SetCurrentWindow(APIWind_FloorPlanID);
    const std::vector<API_Guid> ridgeCopies = NewOf(API_ObjectID, objects), lineCopies = NewOf(API_PolyLineID, lines);
    ASSERT_EQ(ridgeCopies.size(), 1u);
    ASSERT_EQ(lineCopies.size(), 1u);
    EXPECT_EQ(Links(ridgeCopies[0]), (std::vector<std::pair<API_Guid, GSFlags>>{{lineCopies[0], LinkLineGeometry}}));
}
