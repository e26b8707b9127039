// The duplicate check finds the add-on's elements that repeat an earlier element of their kind (same
// place, layer, level, size and category, and the data of their kind), within the categories and layers
// the user ticks, lists them and selects the picked ones.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "../core/CoreFixture.hpp"
#include "SurfaceBuilders.hpp"

using namespace CoreTest;

namespace {

constexpr short Palette = DuplicationPalette::ResourceId;

class DuplicateCheck : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        LoadAddOn();
        HostServices::DrainEventLoop();
    }
    // An add-on object of the kind at (x, y) with a story-relative level, in the category (index).
    API_Guid Object(int kind, double x, double y, double level, int category = 2, API_AttributeIndex layer = 1)
    {
        const API_Guid guid = CreateObject(Tervalon::subType[kind], x, y, layer, level);
        EXPECT_EQ(HostWorld::UserSetParameter(guid, "iCategory", category), NoError);
        return guid;
    }
    // Replaces an array parameter by rows of `columns` values.
    static void SetArray(const API_Guid& guid, const char* name, const std::vector<double>& values, Int32 columns)
    {
        ASSERT_EQ(ACAPI_CallUndoableCommand("Array", [&]() -> GSErrCode {
                      API_ElementMemo memo{};
                      GSErrCode err = ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars);
                      const Int32 i = RARUrud::GetParamIndex(name, memo.params);
                      if (err == NoError && i >= 0) {
                          GS::PagedArray<double, 8u> list;
                          for (double v : values) list.Push(v);
                          RARUrud::SetParamArray((*memo.params)[i], list, columns, 0);
                          err = ACAPI_Element_ChangeMemo(guid, APIMemoMask_AddPars, &memo);
                      }
                      ACAPI_DisposeElemMemoHdls(&memo);
                      return err;
                  }),
                  NoError);
    }
    static void Open()
    {
        addOn->DuplicationCheck();
        ASSERT_NE(HostUI::FindWindow(Palette), 0);
    }
    static short Window() { return HostUI::FindWindow(Palette); }
    static void Check(short item, bool on) { HostUI::SetCheck(Window(), item, on); }
    static void Press(short item)
    {
        HostUI::Click(Window(), item);
        HostServices::DrainEventLoop();
    }
    static HostUI::ItemState Item(short item)
    {
        HostUI::ItemState state;
        EXPECT_TRUE(HostUI::GetItemState(Window(), item, &state)) << item;
        return state;
    }
    // Every category and every layer: the search over the whole floor plan.
    static void FindAll()
    {
        Check(DuplicationPalette::AllCategoriesItem, true);
        Check(DuplicationPalette::AllLayersItem, true);
        Press(DuplicationPalette::FindItem);
    }
    static std::vector<API_Guid> Found()
    {
        std::vector<API_Guid> guids;
        for (const Tervalon::Duplicate& d : addOn->duplicates) guids.push_back(d.guid);
        return guids;
    }
};

}  // namespace

TEST_F(DuplicateCheck, OfThreeIdenticalSpotLevelsTheSecondAndThirdAreListed)
{
    const API_Guid a = Object(Tervalon::SubTypeSpotLevel, 1, 2, 3.5);
    const API_Guid b = Object(Tervalon::SubTypeSpotLevel, 1, 2, 3.5);
    const API_Guid c = Object(Tervalon::SubTypeSpotLevel, 1.000005, 2, 3.500005);
    Object(Tervalon::SubTypeSpotLevel, 1.00002, 2, 3.5);  // 0.00002 off: another place
    Open();
    FindAll();
    EXPECT_EQ(Found(), (std::vector<API_Guid>{b, c}));
    EXPECT_EQ(Item(DuplicationPalette::StatusItem).text, "2 duplications found.");
    const HostUI::ItemState list = Item(DuplicationPalette::ResultListItem);
    ASSERT_EQ(list.rows.size(), 2u);
    EXPECT_EQ(list.rows[0].cells, (std::vector<std::string>{"Spot level", "1.000, 2.000, 3.500", "Tervalon New", "Default Layer", ""}));
    (void)a;
}

TEST_F(DuplicateCheck, TheSamePlaceOnAnotherLayerInAnotherCategoryOrAtAnotherLevelIsNoDuplicate)
{
    const API_AttributeIndex other = HostWorld::CreateLayer("Other");
    Object(Tervalon::SubTypeSpotLevel, 0, 0, 1);
    Object(Tervalon::SubTypeSpotLevel, 0, 0, 1, 2, other);
    Object(Tervalon::SubTypeSpotLevel, 0, 0, 1, 3);
    Object(Tervalon::SubTypeSpotLevel, 0, 0, 1.00002);
    // The same place and data, but another kind.
    Object(Tervalon::SubTypeFallLine, 0, 0, 1);
    Open();
    FindAll();
    EXPECT_TRUE(Found().empty());
    EXPECT_EQ(Item(DuplicationPalette::StatusItem).text, "0 duplications found.");
}

TEST_F(DuplicateCheck, ARidgeLineRepeatsAnotherOnlyWhenEveryVertexIsWithinTheTolerance)
{
    const std::vector<double> vertices = {0, 0, 1, 5, 0, 2, 10, 0, 3};
    const struct {
        double thirdZ;
        bool duplicate;
    } cases[] = {{3.00002, false}, {3.000005, true}};
    for (const auto& c : cases) {
        const API_Guid a = Object(Tervalon::SubTypeRidgeLine, 0, 0, 0);
        const API_Guid b = Object(Tervalon::SubTypeRidgeLine, 0, 0, 0);
        SetArray(a, "pCoordinates", vertices, 3);
        std::vector<double> moved = vertices;
        moved[8] = c.thirdZ;
        SetArray(b, "pCoordinates", moved, 3);
        Open();
        FindAll();
        EXPECT_EQ(Found().size(), c.duplicate ? 1u : 0u) << c.thirdZ;
        ASSERT_EQ(ACAPI_CallUndoableCommand("Delete", [&]() -> GSErrCode { return ACAPI_Element_Delete(GS::Array<API_Guid>{a, b}); }),
                  NoError);
    }
    // Fall lines compare their end and fall.
    const API_Guid f1 = Object(Tervalon::SubTypeFallLine, 0, 0, 0);
    const API_Guid f2 = Object(Tervalon::SubTypeFallLine, 0, 0, 0);
    ASSERT_EQ(HostWorld::UserSetParameter(f1, "fallpercentage", 5.0), NoError);
    ASSERT_EQ(HostWorld::UserSetParameter(f2, "fallpercentage", 5.00002), NoError);
    FindAll();
    EXPECT_TRUE(Found().empty());
    ASSERT_EQ(HostWorld::UserSetParameter(f2, "fallpercentage", 5.0), NoError);
    FindAll();
    EXPECT_EQ(Found(), std::vector<API_Guid>{f2});
}

TEST_F(DuplicateCheck, SurfacesOfTheSameMembersRepeatEachOtherWhateverTheirFills)
{
    const API_Guid a = Object(Tervalon::SubTypeSpotLevel, 0, 0, 1, 1);
    const API_Guid b = Object(Tervalon::SubTypeSpotLevel, 20, 0, 2, 1);
    const API_Guid c = Object(Tervalon::SubTypeSpotLevel, 0, 20, 3, 1);
    const API_Guid first = Object(Tervalon::SubTypeSurface, -1, -1, 0);
    const API_Guid second = Object(Tervalon::SubTypeSurface, -1, -1, 0);
    const API_Guid fill1 = TestSupport::MakeFill({{{-1, -1}, {21, -1}, {21, 21}, {-1, 21}}});
    const API_Guid fill2 = TestSupport::MakeFill({{{-1, -1}, {30, -1}, {-1, 30}}});
    for (const auto& [surface, fill] : {std::pair{first, fill1}, std::pair{second, fill2}}) {
        Link(surface, fill, LinkSurfaceFill);
        for (const API_Guid& member : {a, b, c}) Link(surface, member, LinkSurfaceSpotLevel);
    }
    SetArray(first, "pArrayPolyPoints", {0, 0, 22, 0, 22, 22}, 2);
    Open();
    FindAll();
    EXPECT_EQ(Found(), std::vector<API_Guid>{second});
    // Without fills the stored boundaries decide.
    ASSERT_EQ(ACAPI_CallUndoableCommand("Delete", [&]() -> GSErrCode { return ACAPI_Element_Delete(GS::Array<API_Guid>{fill1, fill2}); }),
              NoError);
    FindAll();
    EXPECT_TRUE(Found().empty());
    SetArray(second, "pArrayPolyPoints", {0, 0, 22, 0, 22, 22}, 2);
    FindAll();
    EXPECT_EQ(Found(), std::vector<API_Guid>{second});
}

// Surfaces at one place, each with its own fill, repeat each other only when they are tied to the same
// members, in whatever order; as many members but another one among them make no duplicate.
TEST_F(DuplicateCheck, SurfacesWithTheirOwnFillsRepeatEachOtherOnlyWithTheSameMembers)
{
    const API_Guid a = Object(Tervalon::SubTypeSpotLevel, 0, 0, 1, 1);
    const API_Guid b = Object(Tervalon::SubTypeSpotLevel, 20, 0, 2, 1);
    const API_Guid c = Object(Tervalon::SubTypeSpotLevel, 0, 20, 3, 1);
    const API_Guid d = Object(Tervalon::SubTypeSpotLevel, 20, 20, 4, 1);
    const struct {
        const char* what;
        std::vector<API_Guid> firstMembers, secondMembers;
        bool duplicate;
    } cases[] = {
        {"one member differs", {a, b, c}, {a, b, d}, false},
        {"the same members in another order", {a, b, c}, {c, a, b}, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const API_Guid first = Object(Tervalon::SubTypeSurface, -1, -1, 0);
        const API_Guid second = Object(Tervalon::SubTypeSurface, -1, -1, 0);
        const API_Guid fill1 = TestSupport::MakeFill({{{-1, -1}, {21, -1}, {21, 21}, {-1, 21}}});
        const API_Guid fill2 = TestSupport::MakeFill({{{-1, -1}, {21, -1}, {21, 21}, {-1, 21}}});
        for (const auto& [surface, fill, members] : {std::tuple{first, fill1, k.firstMembers}, std::tuple{second, fill2, k.secondMembers}}) {
            Link(surface, fill, LinkSurfaceFill);
            for (const API_Guid& member : members) Link(surface, member, LinkSurfaceSpotLevel);
        }
        Open();
        FindAll();
        EXPECT_EQ(Found(), k.duplicate ? std::vector<API_Guid>{second} : std::vector<API_Guid>{});
        ASSERT_EQ(ACAPI_CallUndoableCommand("Delete", [&]() -> GSErrCode { return ACAPI_Element_Delete(GS::Array<API_Guid>{first, second, fill1, fill2}); }),
                  NoError);
    }
}

TEST_F(DuplicateCheck, TheStatusLineCountsTheElementsChecked)
{
    for (int i = 0; i < 10; ++i) Object(Tervalon::SubTypeSpotLevel, i, 0, 1);
    Open();
    Check(DuplicationPalette::AllCategoriesItem, true);
    Check(DuplicationPalette::AllLayersItem, true);
    // The search alone: its last status, the ninth element checked (the tenth is compared with none).
    GS::Array<int> none;
    addOn->duplicates.Clear();
    addOn->FindDuplications(none, none, false, true, true, addOn->duplicates);
    EXPECT_EQ(Item(DuplicationPalette::StatusItem).text, "8 out of 10 elements checked. 0 duplications found.");
    addOn->duplicationPalette.DisplayStatus(10, 0, 1);
    EXPECT_EQ(Item(DuplicationPalette::StatusItem).text, "0 out of 10 elements checked. 1 duplication found.");
    // The search from the palette ends with the count found only.
    Press(DuplicationPalette::FindItem);
    EXPECT_EQ(Item(DuplicationPalette::StatusItem).text, "0 duplications found.");
}

TEST_F(DuplicateCheck, RowsNameTheLockAndAnUnknownKind)
{
    // The lock column tells the lock flag of the layer alone, whatever its visibility.
    const struct {
        const char* layer;
        Int32 flags;
        const char* shown;
    } layers[] = {
        {"Locked", APILay_Locked, "Locked"},
        {"Hidden", APILay_Hidden, ""},
        {"Locked and hidden", APILay_Locked | APILay_Hidden, "Locked"},
        {"Open", 0, ""},
    };
    for (const auto& c : layers) {
        const API_AttributeIndex layer = HostWorld::CreateLayer(c.layer);
        Object(Tervalon::SubTypeSpotLevel, 1, 2, 3.5, 3, layer);
        Object(Tervalon::SubTypeSpotLevel, 1, 2, 3.5, 3, layer);
        ASSERT_TRUE(HostWorld::SetLayerFlags(layer, c.flags));
    }
    Open();
    FindAll();
    const HostUI::ItemState list = Item(DuplicationPalette::ResultListItem);
    ASSERT_EQ(list.rows.size(), 4u);
    for (const auto& c : layers) {
        const auto row = std::find_if(list.rows.begin(), list.rows.end(), [&](const auto& r) { return r.cells[3] == c.layer; });
        ASSERT_NE(row, list.rows.end()) << c.layer;
        EXPECT_EQ(row->cells, (std::vector<std::string>{"Spot level", "1.000, 2.000, 3.500", "Tervalon Demolished", c.layer, c.shown}));
    }
    // A kind the list does not know, in a category the model does not have.
    Tervalon::Duplicate odd;
    odd.kind = static_cast<Tervalon::SubType>(7);
    odd.category = 40;
    odd.layer = 1;
    addOn->duplicates.Push(odd);
    addOn->duplicationPalette.DisplayDuplications();
    const HostUI::ItemState more = Item(DuplicationPalette::ResultListItem);
    ASSERT_EQ(more.rows.size(), 5u);
    EXPECT_EQ(more.rows[4].cells, (std::vector<std::string>{"Unknown type", "0.000, 0.000, 0.000", "", "Default Layer", ""}));
    EXPECT_EQ(Item(DuplicationPalette::StatusItem).text, "5 duplications found.");
}

TEST_F(DuplicateCheck, TheSearchKeepsToTheTickedCategoriesAndLayers)
{
    const API_AttributeIndex site = HostWorld::CreateLayer("Site");
    const API_AttributeIndex gone = HostWorld::CreateLayer("Gone");
    Object(Tervalon::SubTypeSpotLevel, 0, 0, 1, 2, site);
    const API_Guid siteTwin = Object(Tervalon::SubTypeSpotLevel, 0, 0, 1, 2, site);
    Object(Tervalon::SubTypeSpotLevel, 5, 0, 1, 3, 1);
    const API_Guid layer1Twin = Object(Tervalon::SubTypeSpotLevel, 5, 0, 1, 3, 1);
    Open();
    // The layer list is sorted by name: "Default Layer", "Gone", "Site".
    const HostUI::ItemState layers = Item(DuplicationPalette::LayerListItem);
    ASSERT_EQ(layers.rows.size(), 3u);
    EXPECT_EQ(layers.rows[1].cells[1], "Gone");
    EXPECT_EQ(layers.rows[2].cells[1], "Site");
    // No category or no layer ticked: nothing to search, and the user is told so (not "0 duplications
    // found." while twins stand there).
    const struct {
        bool allCategories;
        const char* told;
    } untickedCases[] = {
        {false, "No category is ticked, so there is nothing to search."},
        {true, "No layer is ticked, so there is nothing to search."},
    };
    for (const auto& c : untickedCases) {
        Check(DuplicationPalette::AllCategoriesItem, c.allCategories);
        HostUI::AlertAnswer told;
        told.type = DG_INFORMATION;
        told.text = c.told;
        HostUI::QueueAlertAnswer(told);
        Press(DuplicationPalette::FindItem);
        EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u) << c.told;
        EXPECT_TRUE(Found().empty());
        EXPECT_EQ(Item(DuplicationPalette::StatusItem).text.find("duplications found"), std::string::npos) << c.told;
    }
    HostUI::ClickListRow(Window(), DuplicationPalette::LayerListItem, 3, 10);
    Press(DuplicationPalette::FindItem);
    EXPECT_EQ(Found(), std::vector<API_Guid>{siteTwin});
    // Category 3 only, every layer.
    Check(DuplicationPalette::AllCategoriesItem, false);
    HostUI::ClickListRow(Window(), DuplicationPalette::CategoryListItem, 3, 10);
    Check(DuplicationPalette::AllLayersItem, true);
    EXPECT_FALSE(Item(DuplicationPalette::VisibleLayersItem).enabled);
    EXPECT_EQ(Item(DuplicationPalette::LayerListItem).rows[0].r, 50000);
    Press(DuplicationPalette::FindItem);
    EXPECT_EQ(Found(), std::vector<API_Guid>{layer1Twin});
    // Visible layers only: the "Site" layer hidden, its twins go; the all-layers box is cleared and off.
    Check(DuplicationPalette::AllCategoriesItem, true);
    Check(DuplicationPalette::AllLayersItem, false);
    ASSERT_TRUE(HostWorld::SetLayerFlags(site, APILay_Hidden));
    Check(DuplicationPalette::VisibleLayersItem, true);
    EXPECT_FALSE(Item(DuplicationPalette::AllLayersItem).enabled);
    EXPECT_EQ(Item(DuplicationPalette::AllLayersItem).value, 0);
    Press(DuplicationPalette::FindItem);
    EXPECT_EQ(Found(), std::vector<API_Guid>{layer1Twin});
    // A ticked layer that has gone meanwhile matches nothing.
    Check(DuplicationPalette::VisibleLayersItem, false);
    HostUI::ClickListRow(Window(), DuplicationPalette::LayerListItem, 3, 10);  // "Site" off
    HostUI::ClickListRow(Window(), DuplicationPalette::LayerListItem, 2, 10);  // "Gone" on
    ASSERT_TRUE(HostWorld::DeleteLayer(gone));
    EXPECT_EQ(DuplicationPalette::FindLayerByName(GS::UniString("Gone")), -1);
    Press(DuplicationPalette::FindItem);
    EXPECT_TRUE(Found().empty());
}

// The elements, memos and links are read from the floor plan also while another window is in front.
TEST_F(DuplicateCheck, TheSearchReadsTheFloorPlanWhateverWindowIsInFront)
{
    Object(Tervalon::SubTypeSpotLevel, 0, 0, 1);
    const API_Guid twin = Object(Tervalon::SubTypeSpotLevel, 0, 0, 1);
    Open();
    HostWorld::SetCurrentWindow(APIWind_LayoutID);
    FindAll();
    EXPECT_EQ(Found(), std::vector<API_Guid>{twin});
    API_DatabaseInfo current{};
    ASSERT_EQ(ACAPI_Database(APIDb_GetCurrentDatabaseID, &current), NoError);
    EXPECT_EQ(current.typeID, APIWind_LayoutID);
}

TEST_F(DuplicateCheck, ThePickedResultsAreSelectedARidgeLineWithItsLine)
{
    Object(Tervalon::SubTypeSpotLevel, 0, 0, 1);
    const API_Guid spotTwin = Object(Tervalon::SubTypeSpotLevel, 0, 0, 1);
    Object(Tervalon::SubTypeRidgeLine, 5, 5, 0);
    const API_Guid ridgeTwin = Object(Tervalon::SubTypeRidgeLine, 5, 5, 0);
    const API_Guid line = CreatePolyline({{5, 5}, {9, 5}});
    Link(ridgeTwin, line, LinkLineGeometry);
    Open();
    FindAll();
    ASSERT_EQ(Found(), (std::vector<API_Guid>{spotTwin, ridgeTwin}));
    HostUI::SelectListRows(Window(), DuplicationPalette::ResultListItem, {2});
    Press(DuplicationPalette::SelectItem);
    std::vector<API_Guid> selected;
    for (const API_Neig& neig : Tervalon::SelectedNeigs()) selected.push_back(neig.guid);
    EXPECT_EQ(selected, (std::vector<API_Guid>{ridgeTwin, line}));
    // The close button closes the palette.
    Press(DuplicationPalette::CloseItem);
    EXPECT_EQ(Window(), 0);
}

TEST_F(DuplicateCheck, TheCategoryPaletteOpensIt)
{
    HostServices::InvokeMenu(32503, 8);
    const short categories = HostUI::FindWindow(CategoryPalette::ResourceId);
    ASSERT_NE(categories, 0);
    HostUI::Click(categories, 3);
    EXPECT_NE(Window(), 0);
    EXPECT_FALSE(Item(20).visible);
}

// The points of a real survey file (two of them at one plan position, at other levels), each placed once
// more a little off: the elements found are those whose every coordinate lies within 0.00001 of an
// earlier element's, as a plain comparison of the file's numbers tells.
TEST_F(DuplicateCheck, TheSurveyPointsAndTheirNearCopiesGiveTheClosePairs)
{
    std::ifstream file(std::string(TERVALON_TESTDATA_DIR) + "/bezitopo_samepnts.asc");
    ASSERT_TRUE(file.good());
    struct Point {
        double x, y, z;
    };
    std::vector<Point> points;
    for (std::string line; std::getline(file, line);) {
        std::stringstream fields(line);
        std::string number, x, y, z;
        std::getline(fields, number, ',');
        std::getline(fields, x, ',');
        std::getline(fields, y, ',');
        std::getline(fields, z, ',');
        points.push_back({std::stod(x), std::stod(y), std::stod(z)});
    }
    ASSERT_EQ(points.size(), 8u);
    // Each point again, moved by one of these in x and in z.
    const double offsets[] = {0.0, 0.000005, 0.00002, -0.000009};
    const std::size_t n = points.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point& p = points[i];
        points.push_back({p.x + offsets[i % 4], p.y, p.z + offsets[(i + 1) % 4]});
    }
    std::vector<API_Guid> placed;
    for (const Point& p : points) placed.push_back(Object(Tervalon::SubTypeSpotLevel, p.x, p.y, p.z));

    std::vector<API_Guid> expected;
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t j = i + 1; j < points.size(); ++j) {
            const bool close = std::fabs(points[i].x - points[j].x) < 0.00001 && std::fabs(points[i].y - points[j].y) < 0.00001 &&
                               std::fabs(points[i].z - points[j].z) < 0.00001;
            if (close && std::find(expected.begin(), expected.end(), placed[j]) == expected.end()) expected.push_back(placed[j]);
        }
    // The copies of points 1, 4, 5 and 8 moved by at most 0.000009 are close; the others moved 0.00002 in
    // x or in z are not.
    ASSERT_EQ(expected.size(), 4u);
    Open();
    FindAll();
    EXPECT_EQ(Found(), expected);
}

// Many elements in clusters whose members lie within or just beyond the tolerance of each other (chains
// in which A is close to B and B to C but A not to C, clusters astride any grid a search may use, copies
// on another layer, in another category or at another level), placed in shuffled order and with fall
// lines beside the spot levels: the elements found, and their order, are those of the plain pairwise
// rule: for each element in list order, every later one of its kind within 0.00001 in x, y and level, on
// its layer and in its category, that is not listed yet.
TEST_F(DuplicateCheck, TheFoundElementsAreThoseOfThePairwiseRuleInItsOrder)
{
    const API_AttributeIndex other = HostWorld::CreateLayer("Other");
    struct Placed {
        int kind;
        double x, y, z;
        int category;
        API_AttributeIndex layer;
        API_Guid guid;
    };
    std::mt19937 rng(31);
    const double offsets[] = {0.0, 0.000004, -0.000004, 0.000009, -0.000009, 0.0000099, 0.000011, -0.000011, 0.00002};
    const auto offset = [&] { return offsets[rng() % (sizeof offsets / sizeof offsets[0])]; };
    std::vector<Placed> placed;
    for (int cluster = 0; cluster < 12; ++cluster) {
        // Centres on multiples of 0.00001 and 0.00002, where cells of either width begin.
        const double cx = 3.0 + cluster * 0.00002 * 7, cy = -2.0 + (cluster % 3) * 0.00001, cz = 10.0 + (cluster % 2) * 0.00001;
        const int members = 2 + static_cast<int>(rng() % 5);
        for (int m = 0; m < members; ++m) {
            const int kind = rng() % 4 == 0 ? Tervalon::SubTypeFallLine : Tervalon::SubTypeSpotLevel;
            const int category = rng() % 6 == 0 ? 3 : 2;
            const API_AttributeIndex layer = rng() % 7 == 0 ? other : 1;
            placed.push_back({kind, cx + offset(), cy + offset(), cz + offset(), category, layer, APINULLGuid});
        }
        // A chain along x: each within the tolerance of the next only.
        for (int m = 0; m < 3; ++m) placed.push_back({Tervalon::SubTypeSpotLevel, cx + 0.000006 * m, cy, cz, 2, 1, APINULLGuid});
    }
    std::shuffle(placed.begin(), placed.end(), rng);
    for (Placed& p : placed) p.guid = Object(p.kind, p.x, p.y, p.z, p.category, p.layer);

    const auto close = [](double a, double b) { return std::fabs(a - b) < 0.00001; };
    std::vector<API_Guid> expected;
    for (const int kind : {Tervalon::SubTypeSpotLevel, Tervalon::SubTypeFallLine}) {
        std::vector<const Placed*> list;
        for (const Placed& p : placed)
            if (p.kind == kind) list.push_back(&p);
        for (std::size_t i = 0; i < list.size(); ++i)
            for (std::size_t j = i + 1; j < list.size(); ++j) {
                const Placed& a = *list[i];
                const Placed& b = *list[j];
                const bool same = close(a.x, b.x) && close(a.y, b.y) && close(a.z, b.z) && a.layer == b.layer && a.category == b.category;
                if (same && std::find(expected.begin(), expected.end(), b.guid) == expected.end()) expected.push_back(b.guid);
            }
    }
    // The case holds what it is about: many found, some through a chain, some clusters split.
    ASSERT_GT(expected.size(), 30u);
    ASSERT_LT(expected.size(), placed.size() - 24);
    Open();
    FindAll();
    EXPECT_EQ(Found(), expected);
}
