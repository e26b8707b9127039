// The new and modified category dialog, run from the category settings dialog: the name and layer rules
// with their alerts, the layer items and their switches, the modification that moves the category's
// elements at once, and the kinds other team members hold.
#include "CategoryFixture.hpp"

using namespace CategoryWindowsTest;

namespace {

constexpr short kSettings = CategorySettingsDlg::ResourceId;
constexpr short kNew = NewCategoryDialog::ResourceId;
using Items = NewCategoryDialog;

class CategoryDialog : public CategoryWindows {
protected:
    // Runs the settings dialog: `row` 0 adds, another row modifies the category of that row; `inside` acts
    // in the nested dialog, which is then cancelled unless it closed; the settings dialog ends with OK.
    void Run(short row, std::function<void(short)> inside)
    {
        OnModal(kSettings, [this, row, inside](short d) {
            OnModal(kNew, [inside](short n) {
                inside(n);
                if (IsShown(kNew)) HostUI::Click(n, Items::CancelItem);
            });
            if (row > 0) {
                HostUI::SelectListRows(d, CategorySettingsDlg::ListItem, {row});
                HostUI::Click(d, CategorySettingsDlg::ModifyItem);
            } else {
                HostUI::Click(d, CategorySettingsDlg::AddItem);
            }
            HostUI::Click(d, CategorySettingsDlg::OkItem);
        });
        addOn->CategorySettingsChange();
    }
    static Int32 Value(short n, short item) { return Item(n, item).value; }
    static bool Enabled(short n, short item) { return Item(n, item).enabled; }
    static void Layer(short n, short item, Int32 layer) { HostUI::SelectPopup(n, item, static_cast<short>(layer)); }
};

}  // namespace

// Each rule refuses with its alert, in the order the rules are tested; the dialog stays open and nothing
// changes.
TEST_F(CategoryDialog, NamesAndLayersAreRefusedByTheirRules)
{
    struct Case {
        const char* what;
        short row;  // 0: add
        std::string name;
        Int32 layer;  // given to item 12 (the kinds share it)
        int categories;
        const char* alert;
    };
    const Case cases[] = {
        {"adding to fifty, whatever the name", 0, "", 1, 50, "The project holds as many categories as it can."},
        {"empty name", 0, "", 1, 3, "Enter a name for the category."},
        {"blank name", 0, "   ", 1, 3, "Enter a name for the category."},
        {"emptied name", 2, "", 1, 3, "Enter a name for the category."},
        {"varies", 0, "varies...", 1, 3, "\"varies...\" cannot be used as a category name."},
        {"renamed to varies", 2, "varies...", 1, 3, "\"varies...\" cannot be used as a category name."},
        {"taken name", 0, "Tervalon New", 1, 3, "Another category has this name already."},
        {"renamed to another's name", 3, "Tervalon New", 1, 3, "Another category has this name already."},
        {"quote", 0, "A \"B\"", 1, 3, "A category name cannot contain a double quote (\") or a semicolon (;)."},
        {"semicolon on modify", 2, "A;B", 1, 3, "A category name cannot contain a double quote (\") or a semicolon (;)."},
        {"no layer", 0, "Fine", 0, 3, "Choose a layer for every kind of element."},
        {"every id taken", 0, "Fine", 1, 51, "No more categories can be added."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpotLevelCategories& model = addOn->categories;
        model = SpotLevelCategories();
        while (model.GetCategoryCount() < c.categories) model.AddCategory(model.GenerateDefaultName());
        const CategoriesTest::State before = CategoriesTest::StateOf(model);
        const std::size_t steps = HostWorld::UndoStepNames().size();
        ExpectAlert(DG_ERROR, c.alert);
        Run(c.row, [&](short n) {
            HostUI::TypeText(n, Items::NameItem, c.name);
            Layer(n, Items::MainLayerItem, c.layer);
            HostUI::Click(n, Items::OkItem);
            EXPECT_TRUE(IsShown(kNew)) << "the dialog stays open";
            EXPECT_EQ(Item(n, Items::NameItem).text, c.name) << "with the user's input";
        });
        EXPECT_EQ(CategoriesTest::StateOf(model), before);
        EXPECT_EQ(HostUI::Alerts().back().title, "Tervalon Categories");
        EXPECT_EQ(HostUI::Alerts().back().button1, "OK");
        EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    }
}

// A category renamed to its own name passes; added, a category takes the lowest free id at the end of
// the list with the layers of the items.
TEST_F(CategoryDialog, AddAndKeepTheOwnName)
{
    const API_AttributeIndex spots = CategoriesTest::AddOnSession::Layer("spots");
    const API_AttributeIndex main = CategoriesTest::AddOnSession::Layer("main");
    Run(0, [&](short n) {
        EXPECT_EQ(Item(n, Items::OkItem).text, "Add");
        HostUI::SetCheck(n, Items::SeparateItem, true);
        HostUI::TypeText(n, Items::NameItem, "Paths");
        Layer(n, Items::SpotLevelLayerItem, spots);
        HostUI::Click(n, Items::OkItem);
    });
    SpotLevelCategories& model = addOn->categories;
    ASSERT_EQ(model.GetCategoryCount(), 4);
    EXPECT_EQ(model.names[3], GS::UniString("Paths"));
    EXPECT_EQ(model.ids[3], 3);
    EXPECT_EQ(model.layers[3].spotLevelLayer, spots);
    EXPECT_EQ(model.layers[3].mainLayer, 1);

    Run(4, [&](short n) {
        EXPECT_EQ(Item(n, Items::OkItem).text, "Modify");
        EXPECT_EQ(Item(n, Items::NameItem).text, "Paths");
        HostUI::SetCheck(n, Items::SeparateItem, false);
        Layer(n, Items::MainLayerItem, main);
        HostUI::Click(n, Items::OkItem);
        EXPECT_FALSE(IsShown(kNew));
    });
    EXPECT_EQ(model.names[3], GS::UniString("Paths"));
    EXPECT_EQ(model.layers[3], CategoryLayers(main));
}

// Modify opens with separate layers ticked when the kinds' layers differ and clear when they are all
// one; toggling the switch keeps the typed name and the main layer and resets the kinds' layers (to the
// defaults when adding, to the category's when modifying) and their default boxes.
TEST_F(CategoryDialog, TheSeparateLayersSwitch)
{
    const API_AttributeIndex a = CategoriesTest::AddOnSession::Layer("a");
    const API_AttributeIndex b = CategoriesTest::AddOnSession::Layer("b");
    SpotLevelCategories& model = addOn->categories;
    model.layers[0] = CategoryLayers(a, a, a, a, a, b);  // one layer for the kinds
    model.layers[1] = CategoryLayers(a, b, a, a, a, b);
    ASSERT_TRUE(addOn->UpdateDefaultElem(Tervalon::SubTypeSpotLevel));
    const API_AttributeIndex defaultSpot = addOn->defaultElem[Tervalon::SubTypeSpotLevel].header.layer;
    Run(1, [](short n) { EXPECT_EQ(Value(n, Items::SeparateItem), 0); });
    Run(2, [&](short n) {
        EXPECT_EQ(Value(n, Items::SeparateItem), 1);
        EXPECT_EQ(Value(n, Items::FallLineLayerItem), b);
        HostUI::TypeText(n, Items::NameItem, "Typed");
        Layer(n, Items::FallLineLayerItem, a);
        HostUI::SetCheck(n, Items::SeparateItem, false);
        EXPECT_FALSE(Enabled(n, Items::FallLineLayerItem));
        EXPECT_TRUE(Enabled(n, Items::MainLayerItem));
        Layer(n, Items::MainLayerItem, a);
        HostUI::SetCheck(n, Items::SeparateItem, true);
        EXPECT_EQ(Item(n, Items::NameItem).text, "Typed");
        EXPECT_EQ(Value(n, Items::MainLayerItem), a);
        EXPECT_EQ(Value(n, Items::FallLineLayerItem), b) << "the category's own";
        EXPECT_FALSE(Enabled(n, Items::MainLayerItem));

        // A ticked default box is reset with the layers: its item takes the category's own layer again,
        // free to change.
        ASSERT_NE(defaultSpot, a);
        HostUI::SetCheck(n, Items::FirstDefaultItem, true);
        EXPECT_EQ(Value(n, Items::SpotLevelLayerItem), defaultSpot);
        EXPECT_FALSE(Enabled(n, Items::SpotLevelLayerItem));
        HostUI::SetCheck(n, Items::SeparateItem, false);
        HostUI::SetCheck(n, Items::SeparateItem, true);
        EXPECT_EQ(Value(n, Items::SpotLevelLayerItem), a) << "the category's own";
        EXPECT_TRUE(Enabled(n, Items::SpotLevelLayerItem));
        EXPECT_EQ(Value(n, Items::FirstDefaultItem), 0);
        EXPECT_TRUE(Enabled(n, Items::FirstDefaultItem));
    });
    Run(0, [&](short n) {
        HostUI::SetCheck(n, Items::SeparateItem, true);
        Layer(n, Items::SpotLevelLayerItem, b);
        HostUI::TypeText(n, Items::NameItem, "New one");
        HostUI::SetCheck(n, Items::SeparateItem, false);
        HostUI::SetCheck(n, Items::SeparateItem, true);
        EXPECT_EQ(Value(n, Items::SpotLevelLayerItem), defaultSpot);
        EXPECT_EQ(Item(n, Items::NameItem).text, "New one");
    });
}

// Ticking "default" for ridge lines puts the default ridge line's layer into item 15 and disables it;
// unticking enables it again.
TEST_F(CategoryDialog, TheDefaultLayerBox)
{
    const API_AttributeIndex ridges = CategoriesTest::AddOnSession::Layer("ridges");
    const API_AttributeIndex other = CategoriesTest::AddOnSession::Layer("other");
    ASSERT_TRUE(addOn->UpdateDefaultElem(Tervalon::SubTypeRidgeLine));
    addOn->defaultElem[Tervalon::SubTypeRidgeLine].header.layer = ridges;
    Run(0, [&](short n) {
        HostUI::SetCheck(n, Items::SeparateItem, true);
        Layer(n, Items::RidgeLineLayerItem, other);
        HostUI::SetCheck(n, 21, true);
        EXPECT_EQ(Value(n, Items::RidgeLineLayerItem), ridges);
        EXPECT_FALSE(Enabled(n, Items::RidgeLineLayerItem));
        HostUI::SetCheck(n, 21, false);
        EXPECT_TRUE(Enabled(n, Items::RidgeLineLayerItem));
    });
}

// A library part that is missing leaves the layers unset when adding: the layer rule refuses.
TEST_F(CategoryDialog, AMissingLibraryPartLeavesNoLayerToAddWith)
{
    ASSERT_TRUE(HostWorld::UnloadLibPart(HostWorld::FindLibPart(kFallLinePart)));
    ExpectAlert(DG_ERROR, "Choose a layer for every kind of element.");
    Run(0, [](short n) {
        EXPECT_EQ(Value(n, Items::MainLayerItem), 0);
        HostUI::TypeText(n, Items::NameItem, "Without parts");
        HostUI::Click(n, Items::OkItem);
    });
    EXPECT_EQ(addOn->categories.GetCategoryCount(), 3);
}

// Modifying a category's layers moves its elements at once, in the undo step "Modify category" (also
// when the settings dialog is then cancelled); undo moves them back.
TEST_F(CategoryDialog, AModificationMovesTheElementsInItsOwnStep)
{
    const API_AttributeIndex surfaces = CategoriesTest::AddOnSession::Layer("surfaces");
    const API_Guid surface = Filed(kSurfacePart, 2);
    const API_Guid fill = CreateFill();
    Link(surface, fill, LinkSurfaceFill);
    const API_Guid spot = Filed(kSpotLevelPart, 2, 1);
    const API_Guid other = Filed(kSurfacePart, 1, 2);
    OnModal(kSettings, [&](short d) {
        OnModal(kNew, [&](short n) {
            HostUI::SetCheck(n, Items::SeparateItem, true);
            Layer(n, Items::SurfaceLayerItem, surfaces);
            HostUI::Click(n, Items::OkItem);
        });
        HostUI::SelectListRows(d, CategorySettingsDlg::ListItem, {2});
        HostUI::Click(d, CategorySettingsDlg::ModifyItem);
        HostUI::Click(d, CategorySettingsDlg::CancelItem);
    });
    addOn->CategorySettingsChange();
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Modify category");
    EXPECT_EQ(LayerOf(surface), surfaces);
    EXPECT_EQ(LayerOf(fill), surfaces);
    EXPECT_EQ(LayerOf(spot), 1);
    EXPECT_EQ(LayerOf(other), 1);
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_EQ(LayerOf(surface), 1);
    EXPECT_EQ(LayerOf(fill), 1);
    ASSERT_EQ(HostServices::UserRedo(), NoError);
    EXPECT_EQ(LayerOf(fill), surfaces);
}

// Of two categories of one name (a category file may bring them), Modify changes the one of the row.
TEST_F(CategoryDialog, ModifyChangesTheCategoryOfTheRow)
{
    SpotLevelCategories& model = addOn->categories;
    model.names[2] = GS::UniString("Tervalon New");
    const API_Guid spot = Filed(kSpotLevelPart, 3);
    const API_AttributeIndex moved = CategoriesTest::AddOnSession::Layer("moved");
    Run(3, [&](short n) {
        HostUI::TypeText(n, Items::NameItem, "Third");
        Layer(n, Items::MainLayerItem, moved);
        HostUI::Click(n, Items::OkItem);
    });
    EXPECT_EQ(ModelNames(), (std::vector<std::string>{"Tervalon Existing", "Tervalon New", "Third"}));
    EXPECT_EQ(LayerOf(spot), moved);
}

// In a teamwork project, kinds with elements of the category that the member does not hold cannot get
// other layers: their layer items and boxes are disabled, and so are the separate switch and the main
// layer, which would move them all. The note and the reserve button show; once reserved, the items come
// back.
TEST_F(CategoryDialog, KindsTheMemberDoesNotHoldStayWhereTheyAre)
{
    const API_Guid spot = Filed(kSpotLevelPart, 2);
    const API_Guid fall = Filed(kFallLinePart, 2, 1);
    const API_AttributeIndex falls = CategoriesTest::AddOnSession::Layer("falls");
    addOn->categories.layers[1] = CategoryLayers(1, falls, 1, 1, 1, 1);
    HostServices::SetTeamwork(true, 1);
    HostServices::SetOwner(fall, 1);
    HostServices::SetOwner(spot, 0);
    // The categories themselves are the member's to edit.
    addOn->categories.SaveToAddOnObject();
    API_Guid object = APINULLGuid;
    ASSERT_EQ(ACAPI_AddOnObject_GetObjectGuidFromName(GS::UniString("CATEGORIES"), &object), NoError);
    HostServices::SetOwner(object, 1);
    Run(2, [&](short n) {
        EXPECT_FALSE(Enabled(n, Items::SpotLevelLayerItem));
        EXPECT_FALSE(Enabled(n, 19));
        EXPECT_TRUE(Enabled(n, Items::FallLineLayerItem));
        EXPECT_FALSE(Enabled(n, Items::SeparateItem));
        EXPECT_FALSE(Enabled(n, Items::MainLayerItem));
        EXPECT_TRUE(Item(n, Items::OthersHoldItem).visible);
        EXPECT_TRUE(Item(n, Items::ReserveItem).visible);
        HostUI::TypeText(n, Items::NameItem, "Kept while reserving");
        HostUI::Click(n, Items::ReserveItem);
        EXPECT_EQ(HostServices::OwnerOf(spot), 1);
        EXPECT_TRUE(Enabled(n, Items::SpotLevelLayerItem));
        EXPECT_TRUE(Enabled(n, Items::SeparateItem));
        EXPECT_FALSE(Item(n, Items::ReserveItem).visible);
        EXPECT_EQ(Item(n, Items::NameItem).text, "Kept while reserving");
    });
}

// A category whose kinds share one layer: its main layer would move every element of the category, so it
// stays disabled while any of them is not the member's (held by another member or by nobody).
TEST_F(CategoryDialog, TheSharedLayerIsTheMembersOnlyWithEveryElementOfTheCategory)
{
    const API_Guid spot = Filed(kSpotLevelPart, 2);
    const API_Guid fall = Filed(kFallLinePart, 2, 1);
    addOn->categories.layers[1] = CategoryLayers(1);  // one layer for every kind
    HostServices::SetTeamwork(true, 1);
    addOn->categories.SaveToAddOnObject();
    API_Guid object = APINULLGuid;
    ASSERT_EQ(ACAPI_AddOnObject_GetObjectGuidFromName(GS::UniString("CATEGORIES"), &object), NoError);
    HostServices::SetOwner(object, 1);
    HostServices::SetOwner(fall, 1);
    const struct {
        const char* what;
        short spotOwner;
        bool editable;
    } cases[] = {
        {"every element the member's", 1, true},
        {"a spot level another member holds", 2, false},
        {"a spot level nobody holds", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HostServices::SetOwner(spot, c.spotOwner);
        Run(2, [&](short n) {
            EXPECT_EQ(Value(n, Items::SeparateItem), 0);
            EXPECT_EQ(Enabled(n, Items::MainLayerItem), c.editable);
            EXPECT_EQ(Enabled(n, Items::SeparateItem), c.editable);
            EXPECT_EQ(Item(n, Items::ReserveItem).visible, !c.editable);
        });
    }
}
