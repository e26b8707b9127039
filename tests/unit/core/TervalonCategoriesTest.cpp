// The add-on object's category operations in a live session: reading an element's category, filing it
// (parameters only, or with its layer and the layer of its 2D line or fill), filing new elements by the
// category name they carry, the undoable change of a category, and the names published to the extension.
#include "SessionFixture.hpp"

#include <algorithm>
#include <filesystem>

#include "IO/Folder.hpp"

using namespace CategoriesTest;

namespace {

// These pairs are compared directly with those of NamesOf, and comparing vectors depends on order,
// so both lists have to come in ascending index order.
std::vector<std::pair<Int32, std::string>> PublishedNames()
{
    return HostServices::GdxCategoryNames();
}

// Builds the expected counterpart of PublishedNames from the parallel arrays ids and names, where
// row i of one belongs to row i of the other.
std::vector<std::pair<Int32, std::string>> NamesOf(const SpotLevelCategories& m)
{
    std::vector<std::pair<Int32, std::string>> out;
    for (UInt32 i = 0; i < m.names.GetSize(); ++i) out.emplace_back(m.ids[i], m.names[i].ToUtf8());
    // The rows need not be in index order: once category 0 is deleted, a new one can take index 0
    // and still stand last. Sorting makes the comparison independent of that.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

using ElementCategory = AddOnSession;

// The category number is stored in a real parameter, so the reader has to convert it. Whatever has
// no such parameter is answered with a fallback value.
TEST_F(ElementCategory, CategoryIndexIsTruncatedAndMissingGivesMinusOne)
{
    const API_Guid spot = CreateObject(kSpotLevelPart);
    SetNumber(spot, "iCategory", 2.9);
    EXPECT_EQ(addOn->GetCategoryIndexForElement(spot), 2);
    // A negative value separates truncation from rounding down: -1.7 becomes -1, where rounding
    // down would give -2.
    SetNumber(spot, "iCategory", -1.7);
    EXPECT_EQ(addOn->GetCategoryIndexForElement(spot), -1);
    // A polyline carries no library part parameters, so the index falls back to -1 and the name to
    // an empty text. The null guid gets the same -1 as a real element without a category.
    const API_Guid line = CreatePolyline();
    EXPECT_EQ(addOn->GetCategoryIndexForElement(line), -1);
    EXPECT_EQ(addOn->GetCategoryNameForElement(line, false), GS::UniString());
    EXPECT_EQ(addOn->GetCategoryIndexForElement(APINULLGuid), -1);

    // Different texts in the two parameters show which one is read: false selects categoryName,
    // true selects prevCategoryName.
    SetText(spot, "categoryName", u"Shown");
    SetText(spot, "prevCategoryName", u"Carried");
    EXPECT_EQ(addOn->GetCategoryNameForElement(spot, false), GS::UniString("Shown"));
    EXPECT_EQ(addOn->GetCategoryNameForElement(spot, true), GS::UniString("Carried"));
}

// Filing has to choose one of the category's layers by the kind of element, and take the linked 2D
// element to that same layer.
TEST_F(ElementCategory, FilingMovesTheElementWithIts2DLineOrFill)
{
    // Six different layers, so that a mix-up between two kinds shows as a wrong layer. The order
    // of the arguments to AddCategory is spot, fall, ridge, contour, surface, main.
    const API_AttributeIndex spotL = Layer("spots"), fallL = Layer("falls"), ridgeL = Layer("ridges"),
                             contourL = Layer("contours"), surfaceL = Layer("surfaces"), mainL = Layer("main");
    addOn->categories.AddCategory(GS::UniString("Target"), spotL, fallL, ridgeL, contourL, surfaceL, mainL);
    const Int32 target = addOn->categories.GetIndexByName(GS::UniString("Target"));
    // Category numbers count from 1 and three default categories come first, so the added one is
    // number 4.
    ASSERT_EQ(target, 4);

    const API_Guid spot = CreateObject(kSpotLevelPart);
    const API_Guid fall = CreateObject(kFallLinePart);
    const API_Guid ridge = CreateObject(kRidgeLinePart);
    const API_Guid ridgeLine = CreatePolyline();
    // A contour line uses the same library part as a ridge line. Only the MakeContourLine call
    // below sets them apart, so the part alone cannot decide the layer.
    const API_Guid contour = CreateObject(kRidgeLinePart);
    const API_Guid contourLine = CreatePolyline();
    const API_Guid surface = CreateObject(kSurfacePart);
    const API_Guid fill = CreateFill();
    // The link is what leads from the placed part to its 2D line or fill. Without it, filing could
    // not find the second element to move.
    Link(ridge, ridgeLine, LinkLineGeometry);
    Link(contour, contourLine, LinkLineGeometry);
    MakeContourLine(contour);
    Link(surface, fill, LinkSurfaceFill);

    // Parameters only: the index changes, the layer stays.
    Command("File", [&] { addOn->SetCategoryForElement(spot, target, true); });
    EXPECT_EQ(Number(spot, "iCategory"), target);
    // Layer 1 is where the element was before filing.
    EXPECT_EQ(LayerOf(spot), 1);

    // The owned guid stays null for kinds without a linked 2D element, and the loop then skips the
    // second layer check.
    struct Case {
        API_Guid element;
        API_Guid owned;
        API_AttributeIndex layer;
    };
    // The spot level already has number 4 from the step above, so its case also shows that the
    // layer is moved when the index does not change.
    for (const Case& c : {Case{spot, APINULLGuid, spotL}, Case{fall, APINULLGuid, fallL}, Case{ridge, ridgeLine, ridgeL},
                          Case{contour, contourLine, contourL}, Case{surface, fill, surfaceL}}) {
        Command("File", [&] { addOn->SetCategoryForElement(c.element, target, false); });
        EXPECT_EQ(Number(c.element, "iCategory"), target);
        EXPECT_EQ(LayerOf(c.element), c.layer);
        if (!IsNullGuid(c.owned)) {
            EXPECT_EQ(LayerOf(c.owned), c.layer);
        }
    }
}

// Neither a lock on the element nor a lock on its layer may stop filing: both the parameter and
// the layer have to change.
TEST_F(ElementCategory, FilingPassesLockedElementsAndLayers)
{
    const API_AttributeIndex locked = Layer("locked");
    const API_AttributeIndex target = Layer("target");
    addOn->categories.AddCategory(GS::UniString("T"), target, target, target, target, target, target);
    // The element is placed while its layer is still open; the layer lock and the element's own
    // lock follow as two separate steps.
    const API_Guid spot = CreateObject(kSpotLevelPart, 0, 0, locked);
    ASSERT_TRUE(HostWorld::SetLayerFlags(locked, APILay_Locked));
    Command("Lock", [&] { ASSERT_EQ(ACAPI_Element_Tool(GS::Array<API_Guid>{spot}, APITool_Lock), NoError); });
    Command("File", [&] { addOn->SetCategoryForElement(spot, 4, false); });
    EXPECT_EQ(Number(spot, "iCategory"), 4);
    EXPECT_EQ(LayerOf(spot), target);
}

// The carried name takes precedence over the index, and the index counts only when there is no
// name. The active category is the last resort.
TEST_F(ElementCategory, NewElementsAreFiledByTheCategoryNameTheyCarry)
{
    // Index and carried name are the element's state before filing. The expected names are the
    // whole list afterwards, so an unwanted extra category is noticed too.
    struct Case {
        const char* what;
        double index;
        std::u16string carried;
        double expectedIndex;
        std::vector<std::u16string> expectedNames;
    };
    const std::vector<std::u16string> defaults{u"Tervalon Existing", u"Tervalon New", u"Tervalon Demolished"};
    // Works on a copy of the defaults, so the added name does not leak into the other cases.
    auto with = [&](std::u16string extra) {
        auto v = defaults;
        v.push_back(extra);
        return v;
    };
    // In the second case index 1 and the name of category 2 disagree, and the result is 2. In the
    // third the name is unknown, so it becomes the fourth category although index 2 exists. In the
    // last, index 9 has no category and gives way to the active one, 2.
    const Case cases[] = {
        {"name and index agree: nothing changes", 2, u"Tervalon New", 2, defaults},
        {"pasted under another index: the name's index, no new category", 1, u"Tervalon New", 2, defaults},
        {"unknown name: a category of that name is added", 2, u"From elsewhere", 4, with(u"From elsewhere")},
        {"no name, a category of its index: the index holds", 1, u"", 1, defaults},
        {"no name, another category of its index: the index holds", 3, u"", 3, defaults},
        {"no name, no category of its index: the active category, none added", 9, u"", 2, defaults},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the default list again, because the case with an unknown name adds
        // a category that would change the results after it.
        addOn->categories = SpotLevelCategories();
        ASSERT_TRUE(addOn->categories.SetActIndex(2));
        const API_Guid spot = CreateObject(kSpotLevelPart);
        // The index and the carried name are set before filing, since FileNewElementInCategory
        // decides from what it finds on the element.
        SetNumber(spot, "iCategory", c.index);
        SetText(spot, "prevCategoryName", c.carried);
        Command("New element", [&] { addOn->FileNewElementInCategory(spot); });
        EXPECT_EQ(Number(spot, "iCategory"), c.expectedIndex);
        EXPECT_EQ(StateOf(addOn->categories).names, c.expectedNames);
        EXPECT_EQ(LayerOf(spot), 1) << "filing a new element leaves its layer";
    }
}

// Renaming a category and changing its layers also has to move the elements filed in it, together
// with their linked fills, and leave those of other categories alone.
TEST_F(ElementCategory, ModifyingACategoryIsOneUndoStepThatMovesItsElements)
{
    const API_AttributeIndex newSpot = Layer("new spots"), newSurface = Layer("new surfaces");
    const API_Guid spot = CreateObject(kSpotLevelPart);
    // Filed in category 1 below, this element is the control: it has to stay on layer 1 when
    // category 2 changes.
    const API_Guid other = CreateObject(kSpotLevelPart);
    const API_Guid surface = CreateObject(kSurfacePart);
    const API_Guid fill = CreateFill();
    Link(surface, fill, LinkSurfaceFill);
    SetNumber(spot, "iCategory", 2);
    SetNumber(surface, "iCategory", 2);
    SetNumber(other, "iCategory", 1);

    // Counted after the setup, so the comparisons below see only the steps that ModifyCategory
    // adds.
    const std::size_t steps = HostWorld::UndoStepNames().size();
    addOn->categories.ModifyCategory(GS::UniString("Absent"), GS::UniString("X"), 1, 1, 1, 1, 1, 1);
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps) << "no undo step for an absent name";

    // Called without the Command wrapper, because ModifyCategory opens its own undo step. Of the
    // six layers only the first, for spot levels, and the fifth, for surfaces, are new.
    addOn->categories.ModifyCategory(GS::UniString("Tervalon New"), GS::UniString("Renamed"), newSpot, 1, 1, 1,
                                     newSurface, 1);
    ASSERT_EQ(HostWorld::UndoStepNames().size(), steps + 1);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Modify category");
    // The number stays 2 under the new name, so elements that store iCategory 2 still belong to
    // this category.
    EXPECT_EQ(addOn->categories.GetIndexByName(GS::UniString("Renamed")), 2);
    // The array counts from 0, so category number 2 is row 1. The name published to the extension
    // below also has index 1.
    EXPECT_EQ(addOn->categories.layers[1], CategoryLayers(newSpot, 1, 1, 1, newSurface, 1));
    EXPECT_EQ(LayerOf(spot), newSpot);
    EXPECT_EQ(LayerOf(surface), newSurface);
    // The fill has no category number of its own here; it moves because it is linked to the
    // surface.
    EXPECT_EQ(LayerOf(fill), newSurface);
    EXPECT_EQ(LayerOf(other), 1);
    GS::UniString published;
    ASSERT_TRUE(HostServices::GdxCategoryName(1, &published));
    EXPECT_EQ(published, GS::UniString("Renamed"));
}

TEST_F(ElementCategory, NamesArePublishedAfterEveryChangeAndForgottenWhenDeleted)
{
    addOn->UpdateGDX();
    EXPECT_EQ(PublishedNames(), NamesOf(addOn->categories));
    // No UpdateGDX call follows, so the new name can reach the extension only through AddCategory
    // itself.
    ASSERT_TRUE(addOn->categories.AddCategory(GS::UniString::FromUtf8("Böschung")));
    EXPECT_EQ(PublishedNames(), NamesOf(addOn->categories)) << "adding refreshes";
    // DeleteCategory counts from 0, so this removes the first default category. If the extension
    // were not cleared first, its old name would remain there under index 0.
    ASSERT_TRUE(addOn->categories.DeleteCategory(0));
    addOn->UpdateGDX();
    EXPECT_EQ(PublishedNames(), NamesOf(addOn->categories)) << "the list is cleared before it is published";
    // The extension asks for the names itself.
    HostWorld::ClearCategoryNames();
    // The names were just cleared, so whatever is found afterwards was sent in answer to this
    // request.
    ASSERT_TRUE(HostServices::CallGDXUpdateNeeded());
    EXPECT_EQ(PublishedNames(), NamesOf(addOn->categories));
    // The parameter scripts show the published names.
    const API_Guid spot = CreateObject(kSpotLevelPart);
    // The parameter counts from 1 and the published index from 0, so 4 stands for index 3. The
    // category received that index when it was added and keeps it although category 0 was deleted.
    SetNumber(spot, "iCategory", 4);
    // Running the parameter script is what fills categoryName. The header is fetched first because
    // the call takes the element's complete header, not just its guid.
    Command("Script", [&] {
        API_Elem_Head header{};
        header.guid = spot;
        ASSERT_EQ(ACAPI_Element_GetHeader(&header), NoError);
        ASSERT_EQ(ACAPI_Goodies(APIAny_RunGDLParScriptID, &header), NoError);
    });
    EXPECT_EQ(addOn->GetCategoryNameForElement(spot, false), GS::UniString::FromUtf8("Böschung"));
}

// Without the extension the categories must still work: no alert, no published name and no
// attempted call in the log.
TEST_F(ElementCategory, MissingExtensionIsPassedOverSilently)
{
    HostServices::SetGdxStandInPresent(false);
    // Cleared before the two calls, both of which publish, so the lines checked below come from
    // them alone.
    HostEmu::ClearLog();
    addOn->categories.AddCategory(GS::UniString("Unseen"));
    addOn->UpdateGDX();
    EXPECT_TRUE(HostUI::Alerts().empty());
    EXPECT_TRUE(PublishedNames().empty());
    for (const std::string& line : HostEmu::LogLines()) EXPECT_EQ(line.find("SetCategoryName"), std::string::npos) << line;
}

// The same live session with a different extension file: overriding the path is enough, and the
// rest of the setup is inherited.
class IncompleteExtension : public AddOnSession {
protected:
    std::string AddOnLocation() const override { return TERVALON_GDX_SETONLY_ADDON_PATH; }
};

TEST_F(IncompleteExtension, ExtensionWithoutClearReceivesEveryCategory)
{
    // Both changes are made before logging starts, because AddCategory publishes as well and its
    // calls would mix with those of UpdateGDX.
    addOn->categories.DeleteCategory(0);
    addOn->categories.AddCategory(GS::UniString("Last"));
    HostEmu::ClearCallLog();
    HostEmu::SetCallLogging(true);
    addOn->UpdateGDX();
    HostEmu::SetCallLogging(false);
    std::vector<std::string> gdx;
    for (const std::string& entry : HostEmu::CallLog())
        if (entry.rfind("GDX ", 0) == 0) gdx.push_back(entry);
    // Indices 1 and 2 remain after the deletion, and the new category takes the free index 0 but
    // stands last in the list. The names are sent in list order, and no other call to the
    // extension is expected.
    EXPECT_EQ(gdx, (std::vector<std::string>{"GDX SetCategoryName 1 Tervalon New", "GDX SetCategoryName 2 Tervalon Demolished",
                                             "GDX SetCategoryName 0 Last"}));
}

// ---- the category file through the host's file dialogs --------------------------------------------------------

TEST_F(ElementCategory, ExportAsksForAFileAndImportStartsInTheLastFolder)
{
    const std::string file = Path("exported.csv");
    // The answer has to be queued before the call that opens the dialog.
    HostUI::FileAnswer save;
    save.path = file;
    save.expectTitle = "Export Categories";
    HostUI::QueueFileAnswer(save);
    // Works on a copy, so the add-on's own list stays as it was. The extra category distinguishes
    // the exported file from a plain default list.
    SpotLevelCategories copy = addOn->categories;
    copy.AddCategory(GS::UniString("Carried"));
    copy.ExportCategorySettings();
    ASSERT_FALSE(HostUI::FileDialogs().empty());
    EXPECT_EQ(HostUI::FileDialogs().back().kind, "save");
    ASSERT_TRUE(std::filesystem::exists(file));

    // The first import starts in the user's documents; the folder chosen is kept for the next one.
    addOn->lastImportFolder.Clear();
    HostUI::FileAnswer open;
    open.path = file;
    // The folder the dialog reports back is what gets stored in lastImportFolder; the path alone
    // names the file to read.
    open.folder = scratch.string();
    open.expectTitle = "Import Categories";
    HostUI::QueueFileAnswer(open);
    // Starts from the default list, so the category "Carried" can only arrive from the file.
    SpotLevelCategories imported;
    Command("Import category settings", [&] { imported.ImportCategorySettings(); });
    const HostUI::FileDialogRecord& shown = HostUI::FileDialogs().back();
    EXPECT_EQ(shown.kind, "open");
    IO::Location documents;
    ASSERT_EQ(IO::FileSystem::GetSpecialLocation(IO::FileSystem::UserDocuments, &documents), NoError);
    EXPECT_EQ(shown.startFolder, documents.ToStdPath());
    EXPECT_NE(std::find(shown.filters.begin(), shown.filters.end(), "Tervalon category file (*.csv)"), shown.filters.end())
        << "the category file's own filter";
    EXPECT_EQ(addOn->lastImportFolder.ToUtf8(), scratch.string());
    EXPECT_EQ(StateOf(imported).names, StateOf(copy).names);

    // No folder is set in this answer; the start folder checked below comes from the one kept
    // after the first import.
    HostUI::FileAnswer again;
    again.path = file;
    HostUI::QueueFileAnswer(again);
    Command("Import category settings", [&] { imported.ImportCategorySettings(); });
    EXPECT_EQ(HostUI::FileDialogs().back().startFolder, scratch.string());
}

// A cancelled dialog and a file that does not exist have to end alike: the list unchanged, no
// alert, and the extension supplied with the names again.
TEST_F(ElementCategory, CancelledOrUnreadableImportPublishesTheNamesAndChangesNothing)
{
    for (bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "unreadable");
        HostUI::FileAnswer answer;
        answer.cancel = cancel;
        answer.path = cancel ? std::string() : Path("missing.csv");
        HostUI::QueueFileAnswer(answer);
        // The extension has to be empty at this point, so that the names found after the import
        // can only have been published by that call.
        HostWorld::ClearCategoryNames();
        HostServices::SetGdxStandInPresent(false);
        HostServices::SetGdxStandInPresent(true);
        ASSERT_TRUE(HostServices::GdxCategoryNames().empty());
        // The import runs on a copy, while the names expected in the extension are those of the
        // add-on's own list.
        SpotLevelCategories model = addOn->categories;
        const State before = StateOf(model);
        Command("Import category settings", [&] { model.ImportCategorySettings(); });
        EXPECT_EQ(StateOf(model), before);
        EXPECT_EQ(HostServices::GdxCategoryNames(), NamesOf(addOn->categories)) << "the extension is refreshed";
        EXPECT_TRUE(HostUI::Alerts().empty());
    }
}

// Reading and filing have to reach the floor plan while the 3D window is in front, and restore the
// current database afterwards.
TEST_F(ElementCategory, ElementsAreReadAndFiledInTheFloorPlanWhateverWindowIsInFront)
{
    const API_AttributeIndex target = Layer("target");
    addOn->categories.AddCategory(GS::UniString("T"), target, target, target, target, target, target);
    const API_Guid spot = CreateObject(kSpotLevelPart);
    SetNumber(spot, "iCategory", 2);
    HostWorld::SetCurrentWindow(APIWind_3DModelID);
    EXPECT_EQ(addOn->GetCategoryIndexForElement(spot), 2);
    Command("File", [&] { addOn->SetCategoryForElement(spot, 4, false); });
    EXPECT_EQ(HostWorld::CurrentDatabaseType(), APIWind_3DModelID) << "switched back";
    // The floor plan is brought to the front again before the test reads the element itself.
    HostWorld::SetCurrentWindow(APIWind_FloorPlanID);
    EXPECT_EQ(Number(spot, "iCategory"), 4);
    EXPECT_EQ(LayerOf(spot), target);

    // A category changed while the 3D window is in front moves its elements in the floor plan.
    const API_AttributeIndex moved = Layer("moved");
    HostWorld::SetCurrentWindow(APIWind_3DModelID);
    // The spot level was filed under number 4 above, so it belongs to "T". All six layers are the
    // same here, since only the window matters and not the kind of element.
    addOn->categories.ModifyCategory(GS::UniString("T"), GS::UniString("T2"), moved, moved, moved, moved, moved, moved);
    EXPECT_EQ(HostWorld::CurrentDatabaseType(), APIWind_3DModelID) << "switched back";
    HostWorld::SetCurrentWindow(APIWind_FloorPlanID);
    EXPECT_EQ(LayerOf(spot), moved);
}
