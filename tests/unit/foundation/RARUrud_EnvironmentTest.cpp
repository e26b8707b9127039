// Story, project and environment utilities: story levels and names, reference levels, element types
// and selection kinds, teamwork status of add-on objects, text columns, zone numbers, pens, selection
// queries, hotspots, the add-on's location and coordinate chains.
#include "HostFixture.hpp"
#include "HostServices.hpp"
#include "HostUI.hpp"
#include "foundation/RARUrud.hpp"

using namespace FoundationTest;

namespace {

// Together with NoOp this gives the loader the entry points it asks for. The add-on does nothing;
// only its path matters to the location test.
API_AddonType CheckEnv(API_EnvirParams*) { return APIAddon_Normal; }
GSErrCode NoOp() { return NoError; }

class Environment : public HostTest {
protected:
    // The teamwork setting belongs to the host, not to the fixture object, so it is switched off
    // here for the next test. Unloading runs after every test, though only one of them loads an
    // add-on.
    void TearDown() override
    {
        HostServices::UnloadAddOn();
        HostServices::SetTeamwork(false);
        HostTest::TearDown();
    }
    // Five stories with indices -2 to 2, three units apart, with story 1 active at level 3. Its
    // name starts with a character that takes two bytes in UTF-8, which the truncation checks
    // need.
    static void Stories(bool numberFromOne)
    {
        HostWorld::SetStories(-2, {{-6, "Basement 2"}, {-3, "Basement"}, {0, "Ground"}, {3, "\xC3\x89tage"}, {6, "Roof"}}, 1,
                              numberFromOne);
    }
};

// Indices outside -2 to 2 are part of the test: the functions answer them with 0, an empty string
// or an untouched buffer, never with an error code.
TEST_F(Environment, StoryLevelsAndNames)
{
    Stories(false);
    EXPECT_EQ(RARUrud::GetFloorHeight(-2), -6.0);
    EXPECT_EQ(RARUrud::GetFloorHeight(2), 6.0);
    // The result 0 is also the level of the ground story, so it cannot be used to tell whether a
    // story exists.
    EXPECT_EQ(RARUrud::GetFloorHeight(3), 0.0);
    EXPECT_EQ(RARUrud::GetFloorHeight(-3), 0.0);
    EXPECT_EQ(RARUrud::GetFloorFullName(0), GS::UniString("0. Ground"));
    EXPECT_EQ(RARUrud::GetFloorFullName(-2), GS::UniString("-2. Basement 2"));
    EXPECT_EQ(RARUrud::GetFloorFullName(9), GS::UniString());
    Stories(true);
    // Counting from one shifts the ground story from 0 to 1, while stories below ground keep their
    // negative numbers.
    EXPECT_EQ(RARUrud::GetFloorFullName(0), GS::UniString("1. Ground"));
    EXPECT_EQ(RARUrud::GetFloorFullName(-2), GS::UniString("-2. Basement 2"));

    // The C forms cut to the buffer (at a character boundary) and leave it alone outside the range.
    char name[32] = "untouched";
    RARUrud::GetFloorName(9, name, sizeof name);
    EXPECT_STREQ(name, "untouched");
    RARUrud::GetFloorName(1, name, sizeof name);
    EXPECT_STREQ(name, "\xC3\x89tage");
    // Room for three characters and the terminator, so the full name is cut right after its
    // number.
    char small[4];
    RARUrud::GetFloorFullName(-1, small, sizeof small);
    EXPECT_STREQ(small, "-1.");
    char two[2];
    RARUrud::GetFloorName(1, two, sizeof two);
    EXPECT_STREQ(two, "");  // the first character takes two bytes

    // The active story (1 at level 3) and the project's reference levels.
    HostServices::SetReferenceLevels(1.0, -2.5);
    EXPECT_EQ(RARUrud::GetLevelToReference(0), 3.0);
    // Each result is the active story's level minus the chosen reference: 3 - 0 = 3, 3 - 1 = 2 and
    // 3 - (-2.5) = 5.5. Index 3 has no reference and gives 0.
    EXPECT_EQ(RARUrud::GetLevelToReference(1), 2.0);
    EXPECT_EQ(RARUrud::GetLevelToReference(2), 5.5);
    EXPECT_EQ(RARUrud::GetLevelToReference(3), 0.0);
}

// The two mappings are checked against a fixed table and against each other, so a change to one of
// them alone is noticed.
TEST_F(Environment, ElementTypesAndSelectionKinds)
{
    // Entry t - 1 belongs to element type t, so the order of this list must not change.
    const std::vector<API_NeigID> kinds = {1,  5,  6,  9,  11, 13, 14, 15, 17, 21, 26, 28, 29, 30,
                                           32, 33, 34, 38, 40, 42, 44, 46, 48, 50, 51, 53, 54};
    for (API_ElemTypeID t = 1; t <= 27; ++t) {
        EXPECT_EQ(RARUrud::ElemID_To_NeigID(t), kinds[static_cast<size_t>(t - 1)]) << t;
        EXPECT_EQ(RARUrud::Neig_To_ElemID(RARUrud::ElemID_To_NeigID(t)), t) << t;
    }
    EXPECT_EQ(RARUrud::ElemID_To_NeigID(20), APINeig_PolyLine);
    EXPECT_EQ(RARUrud::ElemID_To_NeigID(28), 0);
    EXPECT_EQ(RARUrud::ElemID_To_NeigID(0), 0);
    // Two selection kinds lead to type 20, but the type leads back only to APINeig_PolyLine. The
    // round trip therefore holds when starting from a type, not from every kind.
    EXPECT_EQ(RARUrud::Neig_To_ElemID(APINeig_PolyLineOn), 20);
    // Strict checking is relaxed for this one deliberate refusal and switched on again right after
    // it.
    HostEmu::SetStrict(false);  // the host refuses an unknown kind
    EXPECT_EQ(RARUrud::Neig_To_ElemID(999), 0);
    HostEmu::SetStrict(true);

    struct Row {
        short number, position;
    };
    // Numbers without a position, here 20, 0 and 99, give 0.
    for (const Row& r : {Row{3, 29}, Row{14, 13}, Row{20, 0}, Row{0, 0}, Row{27, 31}, Row{31, 30}, Row{29, 28}, Row{99, 0}})
        EXPECT_EQ(RARUrud::ConvertElemType(r.number), r.position) << r.number;
}

// The status depends on the object's owner as seen by a given user. The rows go through an owner
// that matches, no owner, another user and the negative owner values.
TEST_F(Environment, TeamworkStatusOfAddOnObjects)
{
    HostServices::SetTeamwork(true, 2);
    API_Guid obj{};
    ASSERT_EQ(ACAPI_AddOnObject_CreateObject("CATEGORIES", nullptr, &obj), NoError);
    // The user is passed by pointer, so these need an address. A null pointer gives the same
    // answer for owner 2 as passing user 2, the number given to SetTeamwork. User 0 gets status 3
    // even when someone else is the owner.
    const short user = 2, nobody = 0;
    struct Row {
        short owner;
        const short* user;
        Int32 status;
    };
    for (const Row& r : {Row{2, &user, 3}, Row{2, nullptr, 3}, Row{0, &user, 2}, Row{5, &user, 1}, Row{-1, &user, 4},
                         Row{-2, &user, 5}, Row{5, &nobody, 3}, Row{-3, &user, 0}}) {
        HostServices::SetOwner(obj, r.owner);
        EXPECT_EQ(RARUrud::GetAddOnObjectTWStatus("CATEGORIES", r.user, false), r.status) << r.owner;
    }
    EXPECT_EQ(RARUrud::GetAddOnObjectTWStatus("NONE", &user, false), 0);
    HostServices::SetTeamwork(false);
    // The object still has owner -3, which gave 0 in the loop. With teamwork off the answer is 3
    // regardless.
    EXPECT_EQ(RARUrud::GetAddOnObjectTWStatus("CATEGORIES", nullptr, true), 3);

    API_ProjectInfo info;
    ASSERT_EQ(RARUrud::GetProjectInfo(&info, true), NoError);
    EXPECT_FALSE(info.teamwork);
    // Both pointers can be null although the call returned NoError, so callers have to check them
    // before use.
    EXPECT_EQ(info.location, nullptr);
    EXPECT_EQ(info.projectPath, nullptr);
}

// The byte and Unicode forms of GetTextAtColumn are run on the same rows and have to agree.
TEST_F(Environment, TextColumnsAndZoneNumbers)
{
    struct Row {
        short column;
        bool found;
        const char* text;
    };
    // Column 2 is empty but exists, so it is found and the output is cleared. Column 4 does not
    // exist, so the old text stays. Column -1 is treated like column 0.
    for (const Row& r : {Row{0, true, "a"}, Row{1, true, "b"}, Row{2, true, ""}, Row{3, true, "c"}, Row{4, false, "kept"},
                         Row{-1, true, "a"}}) {
        char out[8] = "kept";
        EXPECT_EQ(RARUrud::GetTextAtColumn("a;b;;c", out, sizeof out, r.column, ';'), r.found) << r.column;
        EXPECT_STREQ(out, r.text) << r.column;
        GS::UniString uout("kept");
        EXPECT_EQ(RARUrud::GetTextAtColumn(GS::UniString("a;b;;c"), uout, r.column, ';'), r.found) << r.column;
        EXPECT_EQ(uout, GS::UniString(r.text)) << r.column;
    }
    // Two characters and the terminator fit, so the text is cut, and the call still reports
    // success.
    char tiny[3];
    ASSERT_TRUE(RARUrud::GetTextAtColumn("first;second", tiny, sizeof tiny, 1, ';'));
    EXPECT_STREQ(tiny, "se");

    GS::UniString z[4];
    // Four outputs take the first four parts; the fifth is dropped.
    RARUrud::GetZoneNumbers("1.2.3.4.5", z[0], z[1], z[2], z[3]);
    EXPECT_EQ(z[0], GS::UniString("1"));
    EXPECT_EQ(z[3], GS::UniString("4"));
    // The strings still hold the parts from the previous call, so the check below proves that
    // unused outputs are emptied.
    RARUrud::GetZoneNumbers("12", z[0], z[1], z[2], z[3]);
    EXPECT_EQ(z[0], GS::UniString("12"));
    EXPECT_TRUE(z[1].IsEmpty() && z[2].IsEmpty() && z[3].IsEmpty());
    EXPECT_EQ(RARUrud::GetMToPixelFactor(), 2834.645669291339);
    EXPECT_EQ(RARUrud::ValueToUniString(-42), GS::UniString("-42"));
}

// The selection checks move from no filter to type and then to type with variation, where 0 means
// that a filter is not applied.
TEST_F(Environment, PensSelectionAndHotspots)
{
    // Two pens equally near the colour (exact binary fractions): the lower index wins.
    const API_AttributeIndex nearer = HostWorld::CreatePen({0.5 + 1.0 / 64, 0.25, 0.75});
    const API_AttributeIndex same = HostWorld::CreatePen({0.5 - 1.0 / 64, 0.25, 0.75});
    // The tie-break check only means something if the second pen really has the higher index.
    ASSERT_GT(same, nearer);
    EXPECT_EQ(RARUrud::SearchPen(0.5, 0.25, 0.75), nearer);
    const API_AttributeIndex exact = HostWorld::CreatePen({0.2, 0.3, 0.45});
    EXPECT_EQ(RARUrud::SearchPen(0.2, 0.3, 0.45), exact);

    const API_Guid obj = CreateObject(testPart, 1, 1);
    EXPECT_FALSE(RARUrud::IsAnySelected(0, 0));
    ASSERT_EQ(HostServices::UserSelect({obj}), NoError);
    EXPECT_TRUE(RARUrud::IsAnySelected(0, 0));
    EXPECT_TRUE(RARUrud::IsAnySelected(API_ObjectID, 0));
    EXPECT_EQ(RARUrud::IsAnySelected(API_ObjectID, Get(obj).header.variationID), true);
    // The object is selected and its type fits, but its variation does not, so both filters have
    // to match.
    EXPECT_FALSE(RARUrud::IsAnySelected(API_ObjectID, static_cast<Int32>(FourCC("NONE"))));
    EXPECT_FALSE(RARUrud::IsAnySelected(API_LineID, 0));
    HostServices::UserDeselectAll();
    EXPECT_FALSE(RARUrud::IsAnySelected(API_ObjectID, 0));

    API_Guid hotspot{};
    ASSERT_EQ(Command("Hotspot", [&] {
                  // CreateHotspot reports failure through a null guid, which is translated into an
                  // error code for the wrapper.
                  hotspot = RARUrud::CreateHotspot(2.5, -1);
                  return IsNullGuid(hotspot) ? Error : NoError;
              }),
              NoError);
    const API_Element h = Get(hotspot);
    EXPECT_EQ(h.header.typeID, API_HotspotID);
    EXPECT_EQ(h.hotspot.pos.x, 2.5);
    EXPECT_EQ(h.hotspot.pos.y, -1.0);
}

// Each alert uses up one queued answer, so the queue must be filled before every call and be empty
// at the end.
TEST_F(Environment, InfoAlertFormatsIntoOneReportLine)
{
    HostUI::ClearAlertAnswers();
    HostUI::QueueAlertAnswer({});
    RARUrud::InfoAlert("%d spot levels on %s", 12, "story 0");
    ASSERT_FALSE(HostUI::Reports().empty());
    EXPECT_EQ(HostUI::Reports().back(), "12 spot levels on story 0");
    HostUI::QueueAlertAnswer({});
    // The text of 400 characters is expected to arrive cut to 255.
    RARUrud::InfoAlert("%s", std::string(400, 'w').c_str());
    EXPECT_EQ(HostUI::Reports().back(), std::string(255, 'w'));
    EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u);
}

// The two roofs differ only in whether a gables handle is present, so the different answers can
// come from nothing else.
TEST_F(Environment, RoofTrimmedByGables)
{
    auto roof = [&](bool withGable) {
        API_Guid guid{};
        EXPECT_EQ(Command("Roof", [&]() -> GSErrCode {
                      API_Element e;
                      e.header.typeID = API_RoofID;
                      e.header.layer = 1;
                      e.roof.poly = {5, 1, 0};
                      API_ElementMemo memo{};
                      memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(6 * sizeof(API_Coord)));
                      // A closed contour repeats its first point, so a square takes five
                      // coordinates, plus the unused entry 0. This also explains the contour end
                      // of 5.
                      const API_Coord pts[6] = {{0, 0}, {0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
                      std::copy(pts, pts + 6, *memo.coords);
                      memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32)));
                      (*memo.pends)[1] = 5;
                      if (withGable) memo.gables = reinterpret_cast<API_Gable**>(BMAllocateHandle(sizeof(API_Gable)));
                      GSErrCode err = ACAPI_Element_Create(&e, &memo);
                      ACAPI_DisposeElemMemoHdls(&memo);
                      guid = e.header.guid;
                      return err;
                  }),
                  NoError);
        return Get(guid);
    };
    EXPECT_TRUE(RARUrud::IsRoofTrimmed(roof(true)));
    EXPECT_FALSE(RARUrud::IsRoofTrimmed(roof(false)));
}

// Loads an empty add-on under a known path, since the location functions need a loaded add-on to
// describe.
TEST_F(Environment, AddOnLocation)
{
    HostServices::EntryPoints ep{CheckEnv, NoOp, NoOp, NoOp, nullptr};
    std::string error;
    const std::string path = (dir / "Tervalon.so").string();
    ASSERT_TRUE(HostServices::LoadAddOnEntryPoints(ep, path, &error)) << error;
    char out[1024];
    ASSERT_TRUE(RARUrud::GetAddOnPath(out, sizeof out, false));
    EXPECT_EQ(std::string(out), path);
    ASSERT_TRUE(RARUrud::GetAddOnPath(out, sizeof out, true));
    // With the last argument true the file name is removed, along with the separator before it.
    EXPECT_EQ(std::string(out), dir.string());
    // A short buffer gives the first four characters and a terminator, and still counts as
    // success.
    char cut[5];
    ASSERT_TRUE(RARUrud::GetAddOnPath(cut, sizeof cut, false));
    EXPECT_EQ(std::string(cut), path.substr(0, 4));
}

// The tree needs a live dialog, so a bare one is registered and opened here; its callback ignores
// all messages.
TEST_F(Environment, TreeViewSearchIsDepthFirst)
{
    HostUI::DialogResource res;
    res.id = 30901;
    res.kind = "modeless";
    res.width = 200;
    res.height = 200;
    HostUI::RegisterDialogResource(res);
    const short dial = DGModelessInit(1, res.id, 1, [](short, short, short, DGUserData, DGMessageData) -> short { return 0; }, 0);
    ASSERT_NE(dial, 0);
    const short tree = DGAppendDialogItem(dial, DG_ITM_TREEVIEW, 0, 0, 0, 0, 200, 200);
    ASSERT_GT(tree, 0);
    // The returned item number serves both as the parent for deeper nodes and as the expected
    // search result.
    auto add = [&](Int32 parent, DGUserData data) { return DGTreeViewInsertItem(dial, tree, parent, "node", data); };
    // root: a(1) [a1(2) [a1x(7)]], b(7), c(5) [c1(5)]
    const Int32 a = add(DG_TVI_ROOT, 1);
    const Int32 a1 = add(a, 2);
    const Int32 a1x = add(a1, 7);
    const Int32 b = add(DG_TVI_ROOT, 7);
    const Int32 c = add(DG_TVI_ROOT, 5);
    const Int32 c1 = add(c, 5);
    struct Row {
        Int32 parent;
        Int32 data;
        Int32 found;
    };
    for (const Row& r : {Row{DG_TVI_ROOT, 7, a1x},  // a grandchild before a later sibling
                         Row{DG_TVI_ROOT, 5, c1},   // a child's own subtree before the child
                         Row{DG_TVI_ROOT, 2, a1}, Row{a, 7, a1x}, Row{b, 7, -1}, Row{DG_TVI_ROOT, 9, -1}}) {
        SCOPED_TRACE(::testing::Message() << "parent " << r.parent << ", data " << r.data);
        // Siblings are visited in order, and each one's children are tested before the node
        // itself. The given parent is not tested: b carries 7, yet a search below b for 7 gives
        // -1, the value for no match.
        EXPECT_EQ(RARUrud::SearchInTreeView(dial, tree, r.parent, r.data), r.found);
    }
    DGModelessClose(dial);
}

// A chain is built by passing the previous node, which is then linked to the new one; a null
// predecessor starts a new chain.
TEST_F(Environment, CoordinateChains)
{
    chainPoly* first = CreateNextPoly(nullptr, 3);
    ASSERT_NE(first, nullptr);
    // A count of 0 still gives a valid node. Only the negative count below is refused with null.
    chainPoly* second = CreateNextPoly(first, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(second->next, nullptr);
    EXPECT_EQ(first->count, 3);
    first->coords[2] = API_Coord{1, 2};
    EXPECT_EQ(CreateNextPoly(nullptr, -1), nullptr);
    // The box has to be started on a point before it can grow. From (0, 0), adding (2, -1) and
    // (-3, 5) stretches it to x from -3 to 2 and y from -1 to 5.
    SetBoundBox(first, 0, 0);
    AddToBoundBox(first, 2, -1);
    AddToBoundBox(first, -3, 5);
    EXPECT_EQ(first->minX, -3.0);
    EXPECT_EQ(first->maxX, 2.0);
    EXPECT_EQ(first->minY, -1.0);
    EXPECT_EQ(first->maxY, 5.0);
    // The chain is released through its first node, so second must not be used after this call.
    FreeChainPolys(first);
}

}  // namespace
