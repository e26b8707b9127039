// The category settings dialog: the working copy it edits, what OK and Cancel do with it, the delete
// guard, the list kept by name, the category file reached from it, and the teamwork state of the
// "CATEGORIES" object.
#include "CategoryFixture.hpp"

#include <filesystem>
#include <fstream>

using namespace CategoryWindowsTest;

namespace {

constexpr short kDialog = CategorySettingsDlg::ResourceId;

class CategorySettings : public CategoryWindows {
protected:
    // The rows of the dialog's list, column 1.
    static std::vector<std::string> Rows(short dialId)
    {
        std::vector<std::string> rows;
        for (const HostUI::ItemState::Row& r : Item(dialId, CategorySettingsDlg::ListItem).rows)
            rows.push_back(r.cells.empty() ? std::string() : r.cells[0]);
        return rows;
    }
    static std::vector<short> SelectedRows(short dialId)
    {
        std::vector<short> selected;
        const HostUI::ItemState list = Item(dialId, CategorySettingsDlg::ListItem);
        for (std::size_t i = 0; i < list.rows.size(); ++i)
            if (list.rows[i].selected) selected.push_back(static_cast<short>(i + 1));
        return selected;
    }
    // The model stored in the project's "CATEGORIES" object.
    static std::vector<std::string> StoredNames()
    {
        SpotLevelCategories stored;
        stored.ClearCategorySettings();
        EXPECT_TRUE(stored.LoadFromAddOnObject());
        std::vector<std::string> names;
        for (const GS::UniString& n : stored.names) names.push_back(n.ToUtf8());
        return names;
    }
    static std::vector<std::string> PublishedNames()
    {
        std::vector<std::string> names;
        for (const auto& entry : HostServices::GdxCategoryNames()) names.push_back(entry.second);
        return names;
    }
    // Runs the dialog with the script.
    void Run(std::function<void(short)> script)
    {
        OnModal(kDialog, std::move(script));
        addOn->CategorySettingsChange();
    }
    // A category file of the rows "id";"name" with every layer "Layer".
    std::string CategoryFile(const std::string& name, const std::vector<std::pair<int, std::string>>& rows)
    {
        const std::string path = Path(name);
        std::ofstream out(path, std::ios::binary);
        out << "\xEF\xBB\xBF";
        for (const auto& [id, category] : rows) {
            out << "\"" << id << "\";\"" << category << "\";";
            for (int s = 0; s < 6; ++s) out << "\"Layer\";";
            out << "\r\n";
        }
        return path;
    }
    static void ChooseFile(const std::string& path)
    {
        HostUI::FileAnswer answer;
        answer.path = path;
        answer.cancel = path.empty();
        HostUI::QueueFileAnswer(answer);
    }
};

}  // namespace

// OK after deleting a category: the project's model, the "CATEGORIES" object, the extension's names and
// both pop-ups all hold the three left.
TEST_F(CategorySettings, OkGivesTheWorkingCopyToTheProject)
{
    ASSERT_TRUE(addOn->categories.AddCategory(GS::UniString("Fourth")));
    const short palette = OpenCategoryPalette();
    const short page = OpenCategoryPage();
    Run([](short d) {
        EXPECT_EQ(Rows(d), (std::vector<std::string>{"Tervalon Existing", "Tervalon New", "Tervalon Demolished", "Fourth"}));
        EXPECT_EQ(Item(d, CategorySettingsDlg::CountItem).text, "Count: 4");
        EXPECT_FALSE(Item(d, CategorySettingsDlg::ReserveItem).visible) << "no teamwork";
        HostUI::SelectListRows(d, CategorySettingsDlg::ListItem, {2});
        HostUI::Click(d, CategorySettingsDlg::DeleteItem);
        EXPECT_EQ(Item(d, CategorySettingsDlg::CountItem).text, "Count: 3");
        EXPECT_EQ(ModelNames().size(), 4u) << "the project's model waits for OK";
        HostUI::Click(d, CategorySettingsDlg::OkItem);
    });
    const std::vector<std::string> left = {"Tervalon Existing", "Tervalon Demolished", "Fourth"};
    EXPECT_EQ(ModelNames(), left);
    EXPECT_EQ(StoredNames(), left);
    EXPECT_EQ(PublishedNames(), left);
    EXPECT_EQ(PopupItems(palette, 1), left);
    EXPECT_EQ(PopupItems(page, 1), left);
}

// Cancel after adding two categories leaves the project's categories and the pop-ups as they were.
TEST_F(CategorySettings, CancelLeavesTheProjectsCategories)
{
    const short palette = OpenCategoryPalette();
    const std::vector<std::string> before = ModelNames();
    Run([this](short d) {
        for (const char* name : {"Added one", "Added two"}) {
            OnModal(NewCategoryDialog::ResourceId, [name](short n) {
                HostUI::TypeText(n, NewCategoryDialog::NameItem, name);
                HostUI::Click(n, NewCategoryDialog::OkItem);
            });
            HostUI::Click(d, CategorySettingsDlg::AddItem);
        }
        EXPECT_EQ(Rows(d).size(), 5u);
        HostUI::Click(d, CategorySettingsDlg::CancelItem);
    });
    EXPECT_EQ(ModelNames(), before);
    EXPECT_EQ(PopupItems(palette, 1), before);
    EXPECT_EQ(PublishedNames(), before);
}

// Deleting is refused at three categories and below (a category file may have brought fewer): the alert
// says why and the list stays. At four the selected one goes.
TEST_F(CategorySettings, DeletionLeavesAtLeastThreeCategories)
{
    struct Case {
        int count;
        bool deletes;
    };
    for (const Case& c : {Case{2, false}, Case{3, false}, Case{4, true}}) {
        SCOPED_TRACE(c.count);
        SpotLevelCategories& model = addOn->categories;
        model = SpotLevelCategories();
        while (model.GetCategoryCount() < c.count) model.AddCategory(model.GenerateDefaultName());
        while (model.GetCategoryCount() > c.count) model.DeleteCategory(model.GetCategoryCount() - 1);
        if (!c.deletes) ExpectAlert(DG_ERROR, "A project keeps at least three categories.");
        Run([&](short d) {
            HostUI::SelectListRows(d, CategorySettingsDlg::ListItem, {1});
            HostUI::Click(d, CategorySettingsDlg::DeleteItem);
            EXPECT_EQ(Rows(d).size(), static_cast<std::size_t>(c.deletes ? c.count - 1 : c.count));
            HostUI::Click(d, CategorySettingsDlg::OkItem);
        });
        EXPECT_EQ(model.GetCategoryCount(), c.deletes ? c.count - 1 : c.count);
        if (!c.deletes) {
            ASSERT_FALSE(HostUI::Alerts().empty());
            EXPECT_EQ(HostUI::Alerts().back().title, "Tervalon Categories");
            EXPECT_EQ(HostUI::Alerts().back().largeText, "The last three categories cannot be deleted.");
        }
    }
}

// Deleting the active category: at OK the category the pop-ups show (the last) becomes active, so new
// elements are not filed under the deleted index, which a later category would take over.
TEST_F(CategorySettings, DeletingTheActiveCategoryMakesTheShownOneActive)
{
    SpotLevelCategories& model = addOn->categories;
    ASSERT_TRUE(model.AddCategory(GS::UniString("Fourth")));
    ASSERT_TRUE(model.SetActIndex(2));
    Run([](short d) {
        HostUI::SelectListRows(d, CategorySettingsDlg::ListItem, {2});
        HostUI::Click(d, CategorySettingsDlg::DeleteItem);
        HostUI::Click(d, CategorySettingsDlg::OkItem);
    });
    EXPECT_EQ(model.GetActOrdinal(), 3);
    EXPECT_EQ(model.GetActIndex(), 4) << "the category shown, Fourth (id 3)";
    EXPECT_EQ(PopupSelected(OpenCategoryPalette(), 1), 3);
}

// Modify without a selected row tells the user to select one; nothing else happens.
TEST_F(CategorySettings, ModifyNeedsARow)
{
    ExpectAlert(DG_INFORMATION, "Select a category in the list first.");
    Run([](short d) {
        HostUI::Click(d, CategorySettingsDlg::ModifyItem);
        HostUI::Click(d, CategorySettingsDlg::CancelItem);
    });
    ASSERT_EQ(HostUI::Alerts().size(), 1u);
    EXPECT_EQ(HostUI::Alerts()[0].title, "Tervalon Categories");
    EXPECT_EQ(HostUI::Alerts()[0].button1, "OK");
}

// The import is reached from the dialog in its own undo step: the list shows the file's categories, the
// row selected before is selected again where it moved to, and OK gives them to the project. A cancelled
// or refused import changes nothing and leaves no step.
TEST_F(CategorySettings, ImportFromTheDialog)
{
    const std::string good = CategoryFile("good.csv", {{0, "Tervalon Existing"}, {4, "Slopes"}, {1, "Tervalon New"}, {7, "Paths"}});
    const std::string bad = Path("bad.csv");
    std::ofstream(bad) << "\"0\";\"only two\";\r\n";
    const std::size_t steps = HostWorld::UndoStepNames().size();
    ExpectAlert(DG_ERROR, "Something is wrong with the file structure.");
    Run([&](short d) {
        HostUI::SelectListRows(d, CategorySettingsDlg::ListItem, {2});
        for (const std::string& refused : {std::string(), bad}) {
            ChooseFile(refused);
            HostUI::Click(d, CategorySettingsDlg::ImportItem);
            EXPECT_EQ(Rows(d), (std::vector<std::string>{"Tervalon Existing", "Tervalon New", "Tervalon Demolished"}));
            EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
        }
        ChooseFile(good);
        HostUI::Click(d, CategorySettingsDlg::ImportItem);
        EXPECT_EQ(Rows(d), (std::vector<std::string>{"Tervalon Existing", "Slopes", "Tervalon New", "Paths"}));
        EXPECT_EQ(SelectedRows(d), std::vector<short>{3});
        EXPECT_EQ(Item(d, CategorySettingsDlg::CountItem).text, "Count: 4");
        HostUI::Click(d, CategorySettingsDlg::OkItem);
    });
    ASSERT_EQ(HostWorld::UndoStepNames().size(), steps + 1);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Import category settings");
    EXPECT_EQ(ModelNames(), (std::vector<std::string>{"Tervalon Existing", "Slopes", "Tervalon New", "Paths"}));
    EXPECT_EQ(addOn->categories.ids[3], 7);
    const Int32 layer = SpotLevelCategories::FindLayerByName(GS::UniString("Layer"));
    EXPECT_GT(layer, 0) << "the file's layer was made";
    EXPECT_EQ(addOn->categories.layers[1].surfaceLayer, layer);
}

// The export writes the working copy, edits not yet confirmed included.
TEST_F(CategorySettings, ExportWritesTheWorkingCopy)
{
    ASSERT_TRUE(addOn->categories.AddCategory(GS::UniString("Fourth")));
    const std::string file = Path("out.csv");
    Run([&](short d) {
        HostUI::SelectListRows(d, CategorySettingsDlg::ListItem, {1});
        HostUI::Click(d, CategorySettingsDlg::DeleteItem);
        ChooseFile(file);
        HostUI::Click(d, CategorySettingsDlg::ExportItem);
        HostUI::Click(d, CategorySettingsDlg::CancelItem);
    });
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("Tervalon Existing"), std::string::npos);
    EXPECT_NE(text.find("\"1\";\"Tervalon New\";"), std::string::npos);
    EXPECT_NE(text.find("\"3\";\"Fourth\";"), std::string::npos);
}

// In a teamwork project the dialog shows who holds the "CATEGORIES" object, and only its holder may edit
// the list; the export works for everyone. A project without the object counts as nobody holding it.
TEST_F(CategorySettings, TheTeamworkStateOfTheCategories)
{
    HostServices::SetTeamwork(true, 1);
    HostServices::AddMember(2, "Bert Berg", "bert");
    HostServices::AddMember(3, "", "carla");
    struct Case {
        const char* what;
        short owner;  // -1: no object
        short icon;
        std::string state, button;
        bool editing;
    };
    const Case cases[] = {
        {"no object", -1, 32691, "OK", "Reserve", false},
        {"nobody", 0, 32691, "OK", "Reserve", false},
        {"the member", 1, 32692, "Categories reserved by you", "Release", true},
        {"another with a full name", 2, 32690, "Categories reserved by Bert Berg", "Request", false},
        {"another with a login only", 3, 32690, "Categories reserved by carla", "Request", false},
        {"an unknown member", 4, 32690, "Categories reserved by ???", "Request", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.owner >= 0) {
            HostServices::SetTeamwork(false);
            addOn->categories.SaveToAddOnObject();
            HostServices::SetTeamwork(true, 1);
            API_Guid object = APINULLGuid;
            ASSERT_EQ(ACAPI_AddOnObject_GetObjectGuidFromName(GS::UniString("CATEGORIES"), &object), NoError);
            HostServices::SetOwner(object, c.owner);
        }
        Run([&](short d) {
            const HostUI::ItemState icon = Item(d, CategorySettingsDlg::StateIconItem);
            EXPECT_TRUE(icon.visible);
            EXPECT_EQ(icon.iconId, c.icon);
            EXPECT_EQ(Item(d, CategorySettingsDlg::StateTextItem).text, c.state);
            EXPECT_EQ(Item(d, CategorySettingsDlg::ReserveItem).text, c.button);
            for (short item : {CategorySettingsDlg::AddItem, CategorySettingsDlg::ModifyItem, CategorySettingsDlg::DeleteItem,
                               CategorySettingsDlg::ImportItem})
                EXPECT_EQ(Item(d, item).enabled, c.editing) << "item " << item;
            EXPECT_TRUE(Item(d, CategorySettingsDlg::ExportItem).enabled);
            HostUI::Click(d, CategorySettingsDlg::CancelItem);
        });
    }
}

// Without a "CATEGORIES" object, the reserve button makes it, reserves it for the member and stores the
// working copy in it; editing is then open. Releasing stores the edits made so far and lets it go.
TEST_F(CategorySettings, TheReserveButtonMakesReservesAndReleasesTheObject)
{
    HostServices::SetTeamwork(true, 1);
    Run([this](short d) {
        EXPECT_FALSE(Item(d, CategorySettingsDlg::AddItem).enabled);
        HostUI::Click(d, CategorySettingsDlg::ReserveItem);
        API_Guid object = APINULLGuid;
        ASSERT_EQ(ACAPI_AddOnObject_GetObjectGuidFromName(GS::UniString("CATEGORIES"), &object), NoError);
        EXPECT_EQ(HostServices::OwnerOf(object), 1);
        EXPECT_EQ(StoredNames(), ModelNames());
        EXPECT_TRUE(Item(d, CategorySettingsDlg::AddItem).enabled);
        EXPECT_EQ(Item(d, CategorySettingsDlg::StateTextItem).text, "Categories reserved by you");

        HostUI::SelectListRows(d, CategorySettingsDlg::ListItem, {1});
        OnModal(NewCategoryDialog::ResourceId, [](short n) {
            HostUI::TypeText(n, NewCategoryDialog::NameItem, "Kept on release");
            HostUI::Click(n, NewCategoryDialog::OkItem);
        });
        HostUI::Click(d, CategorySettingsDlg::AddItem);
        HostUI::Click(d, CategorySettingsDlg::ReserveItem);
        EXPECT_EQ(HostServices::OwnerOf(object), 0);
        EXPECT_EQ(StoredNames().back(), "Kept on release");
        EXPECT_FALSE(Item(d, CategorySettingsDlg::AddItem).enabled);
        HostUI::Click(d, CategorySettingsDlg::CancelItem);
    });
    EXPECT_EQ(ModelNames().size(), 3u) << "the project's model waits for OK";
}
