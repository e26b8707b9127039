// The category model on its own: defaults, the three numberings after deletions, ids running out, bounds,
// layer lookups with their repair of deleted layers, the stream of every version and the add-on object.
#include "CategoriesFixture.hpp"

#include <functional>
#include <optional>

#include "foundation/CDataStorage.hpp"

using namespace CategoriesTest;

namespace {

std::vector<Int32> Ids(const SpotLevelCategories& m)
{
    return StateOf(m).ids;
}

}  // namespace

TEST_F(CategoryModel, NewModelHoldsTheThreeDefaultCategories)
{
    const API_AttributeIndex objects = Layer("Objects");
    API_Element defaults;
    defaults.header.typeID = API_ObjectID;
    ASSERT_EQ(ACAPI_Element_GetDefaults(&defaults, nullptr), NoError);
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
    defaults.header.layer = objects;
    ASSERT_EQ(ACAPI_Element_ChangeDefaults(&defaults, nullptr, &mask), NoError);

    SpotLevelCategories m;
    EXPECT_EQ(StateOf(m).names,
              (std::vector<std::u16string>{u"Tervalon Existing", u"Tervalon New", u"Tervalon Demolished"}));
    EXPECT_EQ(Ids(m), (std::vector<Int32>{0, 1, 2}));
    EXPECT_EQ(m.defaultLayer, objects);
    for (const auto& row : StateOf(m).slots) EXPECT_EQ(row, std::vector<Int32>(6, objects));
    EXPECT_EQ(m.actIndex, 1);
    EXPECT_EQ(m.maxId, 50);
    EXPECT_EQ(m.GetActOrdinal(), 1);
    EXPECT_EQ(m.GetIndexByName(GS::UniString("Tervalon New")), 2);
}

TEST_F(CategoryModel, NumberingsStayRightAfterDeletingACategoryThatIsNotTheLast)
{
    const API_AttributeIndex a = Layer("A"), b = Layer("B");
    SpotLevelCategories m;
    ASSERT_TRUE(m.AddCategory(GS::UniString("Fourth")));  // id 3
    ASSERT_TRUE(m.DeleteCategory(1));                     // id 1
    ASSERT_TRUE(m.AddCategory(GS::UniString("Reused"), a, a, a, b, a, b));
    EXPECT_EQ(Ids(m), (std::vector<Int32>{0, 2, 3, 1}));
    EXPECT_EQ(m.OrdinalToIndex(4), 2);
    EXPECT_EQ(m.IndexToOrdinal(2), 4);
    EXPECT_EQ(m.GetNameByIndex(2), GS::UniString("Reused"));
    EXPECT_EQ(m.GetIndexByName(GS::UniString("Fourth")), 4);
    // The lookups of index 2 read the new category's slots, not those of position 1.
    EXPECT_EQ(m.GetLayerByGDLIndex(2, 1), a);
    EXPECT_EQ(m.GetContourLayerByGDLIndex(2), b);
    EXPECT_EQ(m.GetMainLayerByName(GS::UniString("Reused")), b);
    // Setting the active category by ordinal stores the index.
    ASSERT_TRUE(m.SetActIndex(4));
    EXPECT_EQ(m.actIndex, 2);
    EXPECT_EQ(m.GetActOrdinal(), 4);
    // An index no category carries shows as the last ordinal.
    EXPECT_EQ(m.IndexToOrdinal(40), 4);
}

TEST_F(CategoryModel, FullListRefusesAnotherCategory)
{
    SpotLevelCategories m;
    for (int i = 3; i <= 50; ++i) ASSERT_TRUE(m.AddCategory(GS::UniString::Printf("C%d", i)));
    ASSERT_EQ(m.GetCategoryCount(), 51);
    const State before = StateOf(m);
    EXPECT_FALSE(m.AddCategory(GS::UniString("One too many")));
    EXPECT_EQ(StateOf(m), before);
    // A freed id comes back.
    ASSERT_TRUE(m.DeleteCategory(10));
    ASSERT_TRUE(m.AddCategory(GS::UniString("Back")));
    EXPECT_EQ(m.ids[50], 10);
}

TEST_F(CategoryModel, DefaultNameTakesTheFirstFreeNumber)
{
    SpotLevelCategories m;
    EXPECT_EQ(m.GenerateDefaultName(), GS::UniString("Tervalon Category 1"));
    m.AddCategory(GS::UniString("Tervalon Category 1"));
    m.AddCategory(GS::UniString("Tervalon Category 3"));
    EXPECT_EQ(m.GenerateDefaultName(), GS::UniString("Tervalon Category 2"));
}

TEST_F(CategoryModel, PositionsAndOrdinalsOutsideTheListDoNothing)
{
    SpotLevelCategories m;
    GS::UniString name("untouched");
    Int32 id = 77;
    for (Int32 position : {-1, 3, 1000}) {
        EXPECT_EQ(m.GetCategory(position, name, id), -1);
        EXPECT_FALSE(m.DeleteCategory(position));
    }
    EXPECT_EQ(name, GS::UniString("untouched"));
    EXPECT_EQ(id, 77);
    for (Int32 ordinal : {0, -1, 4}) {
        EXPECT_EQ(m.OrdinalToIndex(ordinal), -1);
        EXPECT_FALSE(m.SetActIndex(ordinal));
    }
    EXPECT_EQ(m.actIndex, 1);

    // An empty model (the category dialog can delete down to none).
    m.ClearCategorySettings();
    EXPECT_EQ(m.GetActOrdinal(), 0);
    EXPECT_EQ(m.IndexToOrdinal(1), 0);
    EXPECT_FALSE(m.SetActIndex(0));
    EXPECT_FALSE(m.SetActIndex(1));
    EXPECT_EQ(m.OrdinalToIndex(0), -1);
    EXPECT_EQ(m.GetLayerByGDLIndex(1, 1), 1);
    EXPECT_EQ(m.GetNameByIndex(1), GS::UniString());
    EXPECT_EQ(m.GetIndexByName(GS::UniString("Tervalon New")), -1);
}

TEST_F(CategoryModel, AnIdAtTheIntegerLimitHasNoIndex)
{
    // A category file may bring any id; the one whose index no int holds is named by no index.
    SpotLevelCategories m;
    m.ids[1] = 2147483647;
    EXPECT_EQ(m.OrdinalToIndex(2), -1);
    EXPECT_EQ(m.GetIndexByName(GS::UniString("Tervalon New")), -1);
    EXPECT_EQ(m.PositionOfIndex(-2147483647 - 1), -1);
    EXPECT_EQ(m.IndexToOrdinal(-2147483647 - 1), 3) << "no category has that index: the last ordinal";
    EXPECT_EQ(m.GetNameByIndex(-2147483647 - 1), GS::UniString());
    EXPECT_FALSE(m.SetActIndex(2));
    EXPECT_EQ(m.actIndex, 1);
    EXPECT_EQ(m.OrdinalToIndex(3), 3) << "the others keep theirs";
}

TEST_F(CategoryModel, LayerLookupBySlotKindAndItsRepairs)
{
    const API_AttributeIndex s0 = Layer("spot"), s1 = Layer("fall"), s2 = Layer("ridge"), s3 = Layer("contour"),
                             s4 = Layer("surface"), s5 = Layer("main");
    SpotLevelCategories m;
    m.ClearCategorySettings();
    ASSERT_TRUE(m.AddCategory(GS::UniString("C"), s0, s1, s2, s3, s4, s5));
    struct Case {
        Int32 kind;
        Int32 layer;
    };
    for (const Case& c : {Case{0, s1}, Case{1, s0}, Case{2, s4}, Case{3, s2}, Case{4, 1}, Case{-1, 1}})
        EXPECT_EQ(m.GetLayerByGDLIndex(1, c.kind), c.layer) << "kind " << c.kind;
    EXPECT_EQ(m.GetContourLayerByName(GS::UniString("C")), s3);
    EXPECT_EQ(m.GetMainLayerByName(GS::UniString("C")), s5);
    EXPECT_EQ(m.layers[0], CategoryLayers(s0, s1, s2, s3, s4, s5)) << "an unknown kind changes nothing";

    // A deleted layer: 1, and 1 is stored in the slot for good.
    ASSERT_TRUE(HostWorld::DeleteLayer(s0));
    EXPECT_FALSE(SpotLevelCategories::LayerExists(s0));
    EXPECT_EQ(m.GetLayerByGDLIndex(1, 1), 1);
    EXPECT_EQ(m.layers[0].spotLevelLayer, 1);
    // A slot that names no layer at all is repaired the same way.
    m.layers[0].fallLineLayer = 0;
    m.layers[0].ridgeLineLayer = 999;
    EXPECT_EQ(m.GetLayerByGDLIndex(1, 0), 1);
    EXPECT_EQ(m.GetLayerByGDLIndex(1, 3), 1);
    EXPECT_EQ(m.layers[0], CategoryLayers(1, 1, 1, s3, s4, s5));

    // An index that no category carries (the active category was deleted): layer 1, model untouched.
    const State before = StateOf(m);
    for (Int32 index : {0, 2, -5}) {
        EXPECT_EQ(m.GetLayerByGDLIndex(index, 1), 1);
        EXPECT_EQ(m.GetContourLayerByGDLIndex(index), 1);
    }
    EXPECT_EQ(m.GetLayerByName(GS::UniString("nope"), 2), 1);
    EXPECT_EQ(StateOf(m), before);
}

TEST_F(CategoryModel, AssignmentKeepsTheTargetsLimits)
{
    SpotLevelCategories a;
    a.AddCategory(GS::UniString("Extra"));
    a.SetActIndex(4);
    a.maxId = 10;
    a.defaultLayer = 7;
    SpotLevelCategories b;
    b = a;
    EXPECT_EQ(StateOf(b), StateOf(a));
    EXPECT_EQ(b.maxId, 50);
    EXPECT_EQ(b.defaultLayer, 1);
}

TEST_F(CategoryModel, NameLookupsAreExactAndTakeTheFirstMatch)
{
    SpotLevelCategories m;
    m.AddCategory(GS::UniString("Tervalon New"));  // a second one, id 3
    EXPECT_EQ(m.GetIndexByName(GS::UniString("Tervalon New")), 2);
    EXPECT_EQ(m.GetIndexByName(GS::UniString("tervalon new")), -1);
    EXPECT_TRUE(m.Exists(GS::UniString("Tervalon New"), 3));
    EXPECT_FALSE(m.Exists(GS::UniString("Tervalon New"), 0));
    EXPECT_FALSE(m.IsNameUnique(GS::UniString("Tervalon New")));
    m.ModifyCategory(GS::UniString("Tervalon New"), GS::UniString("Renamed"));
    EXPECT_EQ(StateOf(m).names[1], u"Renamed");
    EXPECT_EQ(StateOf(m).names[3], u"Tervalon New");
    const State before = StateOf(m);
    m.ModifyCategory(GS::UniString("absent"), GS::UniString("x"));
    EXPECT_EQ(StateOf(m), before);
}

// ---- stream --------------------------------------------------------------------------------------------------

TEST_F(CategoryModel, VersionSixStreamLayoutAndRoundTrip)
{
    SpotLevelCategories m;
    m.ClearCategorySettings();
    m.AddCategory(GS::UniString(u"Gel\u00e4nde \"A\";B"), 1, 2, 3, 4, 5, 6);
    m.SetActIndex(1);
    const std::vector<char> expected =
        Bytes().Int(6).Int(1).Int(1).Text(u"Gel\u00e4nde \"A\";B").Int(0).Slots(1, 2, 3, 4, 5, 6).data;
    EXPECT_EQ(SaveOf(m), expected);

    SpotLevelCategories back;
    ASSERT_TRUE(LoadFrom(back, expected));
    EXPECT_EQ(StateOf(back), StateOf(m));
}

TEST_F(CategoryModel, OlderVersionsFillWhatTheyLack)
{
    const Int32 d = 1;  // defaultLayer of a fresh project
    struct Case {
        const char* what;
        std::vector<char> bytes;
        std::vector<Int32> ids;
        std::vector<std::vector<Int32>> slots;  // rows of the model after loading into a one-row model
    };
    // The model the streams are read into: one category whose slots are 11..16.
    const std::vector<Int32> kept{11, 12, 13, 14, 15, 16};
    const Case cases[] = {
        {"v2: three names, ids 0-2, the existing row keeps its slots",
         Bytes().Int(2).Int(2).Text(u"a").Text(u"b").Text(u"c").data,
         {0, 1, 2},
         {kept, std::vector<Int32>(6, d), std::vector<Int32>(6, d)}},
        {"v3: names and ids; slots 0-2 and 4 become defaultLayer, 3 and 5 kept (new rows defaultLayer)",
         Bytes().Int(3).Int(1).Int(2).Text(u"a").Int(4).Text(u"b").Int(9).data,
         {4, 9},
         {{d, d, d, 14, d, 16}, std::vector<Int32>(6, d)}},
        {"v4: slots 0-2 and 4 read",
         Bytes().Int(4).Int(1).Int(2).Text(u"a").Int(0).Int(21).Int(22).Int(23).Int(25).Text(u"b").Int(1).Int(31).Int(32).Int(33).Int(35).data,
         {0, 1},
         {{21, 22, 23, 14, 25, 16}, {31, 32, 33, d, 35, d}}},
        {"v5: slots 0-4 read",
         Bytes().Int(5).Int(1).Int(2).Text(u"a").Int(0).Int(21).Int(22).Int(23).Int(24).Int(25).Text(u"b").Int(1).Int(31).Int(32).Int(33).Int(34).Int(35).data,
         {0, 1},
         {{21, 22, 23, 24, 25, 16}, {31, 32, 33, 34, 35, d}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpotLevelCategories m;
        m.ClearCategorySettings();
        m.AddCategory(GS::UniString("old"), 11, 12, 13, 14, 15, 16);
        ASSERT_TRUE(LoadFrom(m, c.bytes));
        const State s = StateOf(m);
        EXPECT_EQ(s.ids, c.ids);
        EXPECT_EQ(s.slots, c.slots);
    }
}

// An active index that none of the categories read carries (a damaged record, or the active category
// deleted before the save) would file new elements under no category: the first category that an index
// can name becomes the active one, and the model tells which index it replaced.
TEST_F(CategoryModel, AnActiveIndexOfNoCategoryGivesWayToTheFirst)
{
    // A version-6 record with the active index and categories (name, id), every slot layer 1.
    const auto record = [](Int32 act, const std::vector<std::pair<std::u16string, Int32>>& categories) {
        Bytes b = Bytes().Int(6).Int(act).Int(static_cast<Int32>(categories.size()));
        for (const auto& [name, id] : categories) b.Text(name).Int(id).Slots(1, 1, 1, 1, 1, 1);
        return b.data;
    };
    struct Case {
        const char* what;
        std::vector<char> bytes;
        Int32 actIndex;
        std::optional<Int32> replaced;
    };
    const Case cases[] = {
        {"0x7fffffff", record(2147483647, {{u"a", 0}, {u"b", 2}, {u"c", 5}}), 1, 2147483647},
        {"the index of a deleted category", record(2, {{u"a", 4}, {u"b", 2}, {u"c", 5}}), 5, 2},
        {"a category's index", record(6, {{u"a", 0}, {u"b", 2}, {u"c", 5}}), 6, std::nullopt},
        {"the first category's id has no index: the next one's", record(9, {{u"a", 2147483647}, {u"b", 4}}), 5, 9},
        {"no category at all: nothing to give way to", record(7, {}), 7, std::nullopt},
        {"version 2", Bytes().Int(2).Int(9).Text(u"a").Text(u"b").Text(u"c").data, 1, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpotLevelCategories m;
        ASSERT_TRUE(LoadFrom(m, c.bytes));
        EXPECT_EQ(m.actIndex, c.actIndex);
        EXPECT_EQ(m.ReplacedActIndex(), c.replaced);
    }
}

TEST_F(CategoryModel, StreamThatDoesNotFitIsRefusedAndChangesNothing)
{
    const std::vector<char> good = Bytes().Int(6).Int(2).Int(1).Text(u"x").Int(0).Slots(1, 1, 1, 1, 1, 1).data;
    struct Case {
        const char* what;
        std::vector<char> bytes;
    };
    std::vector<char> truncated(good.begin(), good.end() - 1);
    std::vector<char> shortName = Bytes().Int(6).Int(2).Int(1).Int(1000).data;  // name longer than the data
    const Case cases[] = {
        {"empty", {}},
        {"version only", Bytes().Int(6).data},
        {"negative count", Bytes().Int(6).Int(2).Int(-1).data},
        {"count beyond the data", Bytes().Int(6).Int(2).Int(100000000).data},
        {"count one too many", Bytes().Int(6).Int(2).Int(2).Text(u"x").Int(0).Slots(1, 1, 1, 1, 1, 1).data},
        {"last slot cut", truncated},
        {"name longer than the data", shortName},
        {"v2 with two names", Bytes().Int(2).Int(1).Text(u"a").Text(u"b").data},
        // what the model could not have written
        {"52 categories", [] {
             Bytes b = Bytes().Int(6).Int(1).Int(52);
             for (int i = 0; i < 52; ++i) b.Text(u"c").Int(i).Slots(1, 1, 1, 1, 1, 1);
             return b.data;
         }()},
        {"count one too few", Bytes().Int(6).Int(2).Int(1).Text(u"x").Int(0).Slots(1, 1, 1, 1, 1, 1)
                                  .Text(u"y").Int(1).Slots(1, 1, 1, 1, 1, 1).data},
        {"bytes after the record", Bytes().Int(6).Int(2).Int(1).Text(u"x").Int(0).Slots(1, 1, 1, 1, 1, 1).Int(0).data},
        {"v2 with a fourth name", Bytes().Int(2).Int(1).Text(u"a").Text(u"b").Text(u"c").Text(u"d").data},
        {"negative active index", Bytes().Int(6).Int(-1).Int(1).Text(u"a").Int(0).Slots(1, 1, 1, 1, 1, 1).data},
        {"later version with a negative active index", Bytes().Int(7).Int(-5).data},
        // a layout this model does not know, or a damaged version: nothing of it can be told apart
        {"version 7", Bytes().Int(7).Int(3).Int(99).data},
        {"version 7 of a whole version-6 record", Bytes().Int(7).Int(1).Int(1).Text(u"x").Int(0).Slots(1, 1, 1, 1, 1, 1).data},
        {"layer slot 0", Bytes().Int(6).Int(1).Int(1).Text(u"a").Int(0).Slots(1, 1, 1, 0, 1, 1).data},
        {"negative layer slot", Bytes().Int(4).Int(1).Int(1).Text(u"a").Int(0).Int(1).Int(-3).Int(1).Int(1).data},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpotLevelCategories m;
        const State before = StateOf(m);
        EXPECT_FALSE(LoadFrom(m, c.bytes));
        EXPECT_EQ(StateOf(m), before);
    }
}

// A category file can leave the model with no category, or with ids outside 0 to maxId or twice, and any
// of those ids can become the active one: the stored model reads back as it was, so a project saved after
// such an import reopens with it.
TEST_F(CategoryModel, ModelsACategoryFileCanMakeReadBackAsTheyWere)
{
    const std::vector<char> v6 = Bytes().Int(6).Int(1).Int(3).Text(u"a").Int(5).Slots(1, 1, 1, 1, 1, 1)
                                     .Text(u"b").Int(5).Slots(1, 1, 1, 1, 1, 1).Text(u"c").Int(2147483647).Slots(1, 1, 1, 1, 1, 1).data;
    const std::vector<char> cases[] = {
        Bytes().Int(6).Int(1).Int(0).data,                    // no category
        v6,                                                   // an id twice, an id at the integer limit
        Bytes().Int(3).Int(1).Int(1).Text(u"a").Int(-1).data,  // a negative id
        Bytes().Int(6).Int(1).Int(1).Text(u"a").Int(51).Slots(1, 1, 1, 1, 1, 1).data,  // beyond maxId
        // the active category is one of those ids
        Bytes().Int(6).Int(100).Int(1).Text(u"a").Int(99).Slots(1, 1, 1, 1, 1, 1).data,
        Bytes().Int(6).Int(0).Int(1).Text(u"a").Int(-1).Slots(1, 1, 1, 1, 1, 1).data,
    };
    for (const auto& bytes : cases) {
        SpotLevelCategories read;
        ASSERT_TRUE(LoadFrom(read, bytes));
        SpotLevelCategories again;
        ASSERT_TRUE(LoadFrom(again, SaveOf(read)));
        EXPECT_EQ(StateOf(again), StateOf(read));
    }
    SpotLevelCategories twice;
    ASSERT_TRUE(LoadFrom(twice, v6));
    EXPECT_EQ(twice.GetCategoryCount(), 3);
}

// ---- the add-on object -------------------------------------------------------------------------------------

TEST_F(CategoryModel, AddOnObjectIsCreatedReplacedAndReadBack)
{
    SpotLevelCategories m;
    m.AddCategory(GS::UniString("Stored"));
    m.SetActIndex(4);
    m.SaveToAddOnObject();
    auto objects = HostServices::AddOnObjects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].name, "CATEGORIES");
    const std::vector<char> saved = SaveOf(m);
    EXPECT_EQ(objects[0].bytes, saved) << "the object holds the bare version-6 stream";

    m.DeleteCategory(0);
    m.SaveToAddOnObject();
    objects = HostServices::AddOnObjects();
    ASSERT_EQ(objects.size(), 1u) << "replaced, not created again";

    SpotLevelCategories back;
    ASSERT_TRUE(back.LoadFromAddOnObject());
    EXPECT_EQ(StateOf(back), StateOf(m));
}

TEST_F(CategoryModel, ProjectWithoutObjectOrWithBadContentKeepsTheModel)
{
    SpotLevelCategories m;
    m.AddCategory(GS::UniString("Mine"));
    const State before = StateOf(m);
    EXPECT_EQ(m.ReadFromAddOnObject(), SpotLevelCategories::StoredRecord::Missing);
    EXPECT_EQ(StateOf(m), before);

    const std::vector<char> bad = Bytes().Int(6).Int(1).Int(5).Text(u"only one").data;
    GSHandle content = BMAllocateHandle(static_cast<GSSize>(bad.size()));
    std::memcpy(*content, bad.data(), bad.size());
    API_Guid object;
    ASSERT_EQ(ACAPI_AddOnObject_CreateObject(GS::UniString("CATEGORIES"), content, &object), NoError);
    BMKillHandle(&content);
    EXPECT_EQ(m.ReadFromAddOnObject(), SpotLevelCategories::StoredRecord::Damaged);
    EXPECT_EQ(StateOf(m), before);
}

// A record that could not be read is left in the project as it is while the categories are those the
// model held when it was kept: choosing another active category is no change of the categories; adding,
// renaming or moving a category to other layers is, and the save writes the model again.
TEST_F(CategoryModel, AKeptRecordIsLeftAloneUntilTheCategoriesChange)
{
    const std::vector<char> damaged = Bytes().Int(7).Int(1).Int(1).Text(u"x").Int(0).Slots(1, 1, 1, 1, 1, 1).data;
    struct Case {
        const char* what;
        std::function<void(SpotLevelCategories&)> change;
        bool written;
    };
    const API_AttributeIndex other = Layer("Other");
    const Case cases[] = {
        {"nothing", [](SpotLevelCategories&) {}, false},
        {"another active category", [](SpotLevelCategories& m) { m.SetActIndex(2); }, false},
        {"a category added", [](SpotLevelCategories& m) { m.AddCategory(GS::UniString("Added")); }, true},
        {"a category renamed", [](SpotLevelCategories& m) { m.ModifyCategory(GS::UniString("Tervalon New"), GS::UniString("Renamed")); }, true},
        {"a layer changed", [other](SpotLevelCategories& m) { m.layers[2].surfaceLayer = other; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GSHandle content = BMAllocateHandle(static_cast<GSSize>(damaged.size()));
        std::memcpy(*content, damaged.data(), damaged.size());
        API_Guid object = APINULLGuid;
        if (ACAPI_AddOnObject_GetObjectGuidFromName(GS::UniString("CATEGORIES"), &object) == NoError)
            ASSERT_EQ(ACAPI_AddOnObject_ModifyObject(object, nullptr, content), NoError);
        else
            ASSERT_EQ(ACAPI_AddOnObject_CreateObject(GS::UniString("CATEGORIES"), content, &object), NoError);
        BMKillHandle(&content);
        SpotLevelCategories m;
        ASSERT_EQ(m.ReadFromAddOnObject(), SpotLevelCategories::StoredRecord::Damaged);
        m.KeepStoredRecord();
        c.change(m);
        m.SaveToAddOnObject();
        ASSERT_EQ(HostServices::AddOnObjects().size(), 1u);
        EXPECT_EQ(HostServices::AddOnObjects()[0].bytes, c.written ? SaveOf(m) : damaged);
        // Once written, the record is the model's own: later saves write it.
        m.ForgetStoredRecord();
        m.SaveToAddOnObject();
        EXPECT_EQ(HostServices::AddOnObjects()[0].bytes, SaveOf(m));
    }
}

TEST_F(CategoryModel, TeamworkObjectHeldByAnotherMemberIsLeftAlone)
{
    HostServices::SetTeamwork(true, 1);
    HostServices::AddMember(1, "One", "one");
    HostServices::AddMember(2, "Two", "two");
    SpotLevelCategories m;
    m.SaveToAddOnObject();  // no object yet: created
    auto objects = HostServices::AddOnObjects();
    ASSERT_EQ(objects.size(), 1u);
    const std::vector<char> first = objects[0].bytes;

    HostServices::SetOwner(objects[0].guid, 2);
    m.AddCategory(GS::UniString("Not stored"));
    m.SaveToAddOnObject();
    EXPECT_EQ(HostServices::AddOnObjects()[0].bytes, first);
    EXPECT_TRUE(HostUI::Alerts().empty());

    HostServices::SetOwner(objects[0].guid, 1);
    m.SaveToAddOnObject();
    EXPECT_EQ(HostServices::AddOnObjects()[0].bytes, SaveOf(m));
}
