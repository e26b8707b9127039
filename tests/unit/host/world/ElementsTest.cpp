// Element records, memos, locks, databases and the checks of the element calls.
#include "WorldFixture.hpp"

using namespace WorldTest;

// The null guid, a guid that was never given out and the guid of a deleted element get the same
// answer, so a caller cannot tell from the code which of the three it holds.
TEST_F(ElementWorld, UnknownAndNullGuidsAnswerDeleted)
{
    API_Element elem;
    EXPECT_EQ(ACAPI_Element_Get(&elem), APIERR_DELETED);  // null guid
    elem.header.guid = APINewGuid();
    EXPECT_EQ(ACAPI_Element_Get(&elem), APIERR_DELETED);
    API_Elem_Head head{};
    EXPECT_EQ(ACAPI_Element_GetHeader(&head), APIERR_DELETED);
    API_ElementMemo memo{};
    EXPECT_EQ(ACAPI_Element_GetMemo(head.guid, &memo), APIERR_DELETED);
    GS::Array<API_Guid> to;
    EXPECT_EQ(ACAPI_Element_GetLinks(APINULLGuid, &to), APIERR_DELETED);

    API_Guid spot;
    Command("make", [&] {
        spot = CreateObject(kSpotLevel, 1, 2);
        return NoError;
    });
    Command("delete", [&] { return ACAPI_Element_Delete({spot}); });
    head.guid = spot;
    EXPECT_EQ(ACAPI_Element_GetHeader(&head), APIERR_DELETED);
}

// Strict mode chooses how a missing undo scope is reported: as a thrown StrictViolation while it
// is on, as the returned code APIERR_NEEDSUNDOSCOPE while it is off. Reading the tool defaults is
// no model change and works without a command.
TEST_F(ElementWorld, ModelChangesOutsideACommandFailLoudly)
{
    API_Element elem;
    API_ElementMemo memo{};
    elem.header.typeID = API_ObjectID;
    ASSERT_EQ(ACAPI_Element_GetDefaults(&elem, &memo), NoError);
    EXPECT_THROW(ACAPI_Element_Create(&elem, &memo), HostEmu::StrictViolation);
    HostEmu::SetStrict(false);
    EXPECT_EQ(ACAPI_Element_Create(&elem, &memo), APIERR_NEEDSUNDOSCOPE);
    // Neither guid names an element, yet the answer is the missing scope: that check wins over the
    // one of the guids.
    EXPECT_EQ(ACAPI_Element_Link(APINewGuid(), APINewGuid(), 0), APIERR_NEEDSUNDOSCOPE);
    HostEmu::SetStrict(true);
    ACAPI_DisposeElemMemoHdls(&memo);
    EXPECT_EQ(HostWorld::ElementCount(), 0);
}

TEST_F(ElementWorld, CreateWritesTheGuidBackAndKeepsTheRecord)
{
    API_Guid g;
    Command("Create", [&] {
        g = CreateObject(kSpotLevel, 3.5, -2.0);
        return NoError;
    });
    API_Element elem;
    elem.header.guid = g;
    ASSERT_EQ(ACAPI_Element_Get(&elem), NoError);
    EXPECT_EQ(elem.header.typeID, API_ObjectID);
    EXPECT_EQ(elem.object.pos.x, 3.5);
    EXPECT_EQ(elem.object.pos.y, -2.0);
    EXPECT_EQ(elem.object.libInd, HostWorld::FindLibPart(kSpotLevel));
    EXPECT_TRUE(elem.header.hasMemo);
    char unid[256];
    ASSERT_EQ(ACAPI_Goodies(APIAny_GetElemLibPartUnIdID, &elem.header, unid), NoError);
    EXPECT_STREQ(unid, kSpotLevel);
}

// One command holds all the refusals, and the count of 1 at the end proves that none of them left
// an element behind. The object cases change one record step by step, so each puts right the field
// that failed before it breaks the next.
TEST_F(ElementWorld, CreateRefusals)
{
    API_AttributeIndex locked = HostWorld::CreateLayer("Locked", APILay_Locked);
    API_AttributeIndex hidden = HostWorld::CreateLayer("Hidden", APILay_Hidden);
    ASSERT_EQ(ACAPI_CallUndoableCommand("refusals", [&]() -> GSErrCode {
                  API_Element elem;
                  API_ElementMemo memo{};
                  elem.header.typeID = API_ObjectID;
                  // Inside this lambda only EXPECT can be used: a failing ASSERT returns without a
                  // value, which does not compile in a lambda that returns GSErrCode.
                  EXPECT_EQ(ACAPI_Element_GetDefaults(&elem, &memo), NoError);
                  elem.header.layer = 0;  // an unfilled default
                  EXPECT_EQ(ACAPI_Element_Create(&elem, &memo), APIERR_BADPARS);
                  elem.header.layer = locked;
                  EXPECT_EQ(ACAPI_Element_Create(&elem, &memo), APIERR_LAYERLOCKED);
                  elem.header.layer = hidden;
                  EXPECT_EQ(ACAPI_Element_Create(&elem, &memo), APIERR_LAYERLOCKED);
                  elem.header.layer = 1;
                  elem.object.libInd = 999;
                  EXPECT_EQ(ACAPI_Element_Create(&elem, &memo), APIERR_BADINDEX);
                  ACAPI_DisposeElemMemoHdls(&memo);

                  // a polyline needs two vertices, one contour and arcs inside it
                  API_Element line;
                  PolylineMemo({{0, 0}}, {}, &line, &memo);
                  EXPECT_NE(ACAPI_Element_Create(&line, &memo), NoError);
                  ACAPI_DisposeElemMemoHdls(&memo);
                  // Vertices count from 1, so with two of them an arc from vertex 1 to vertex 3
                  // ends past the contour.
                  PolylineMemo({{0, 0}, {1, 0}}, {{1, 3, 0.5}}, &line, &memo);
                  EXPECT_NE(ACAPI_Element_Create(&line, &memo), NoError);
                  ACAPI_DisposeElemMemoHdls(&memo);

                  // a fill needs closed contours and three distinct points
                  API_Element fill;
                  FillMemo({{0, 0}, {1, 0}, {1, 0}}, &fill, &memo);
                  EXPECT_EQ(ACAPI_Element_Create(&fill, &memo), APIERR_CANNOTCREATE);
                  (*memo.coords)[4] = API_Coord{5, 5};  // contour not closed
                  EXPECT_EQ(ACAPI_Element_Create(&fill, &memo), APIERR_CANNOTCREATE);
                  ACAPI_DisposeElemMemoHdls(&memo);

                  // injected refusal of a fill
                  HostWorld::InjectFailure("ACAPI_Element_Create", APIERR_CANNOTCREATE, 1, API_HatchID);
                  FillMemo({{0, 0}, {1, 0}, {1, 1}}, &fill, &memo);
                  // The injection is limited to one call and to fills. The first creation uses it
                  // up and the second succeeds with the same memo, so the refusal came from the
                  // injection and not from the data. This fill is the one element counted below.
                  EXPECT_EQ(ACAPI_Element_Create(&fill, &memo), APIERR_CANNOTCREATE);
                  EXPECT_EQ(ACAPI_Element_Create(&fill, &memo), NoError);
                  ACAPI_DisposeElemMemoHdls(&memo);
                  return NoError;
              }),
              NoError);
    EXPECT_EQ(HostWorld::ElementCount(), 1);
}

// Handles are counted around the reads: what a memo read allocates must be gone after disposal,
// including the arrays nested inside the parameter list. The count starts after both elements are
// made.
TEST_F(ElementWorld, MemoHandlesHaveExactSizesAndDisposeFreesThem)
{
    API_Guid line, spot;
    Command("make", [&] {
        API_Element elem;
        API_ElementMemo memo{};
        PolylineMemo({{0, 0}, {2, 0}, {2, 2}, {0, 3}}, {{2, 3, 0.7}}, &elem, &memo);
        EXPECT_EQ(ACAPI_Element_Create(&elem, &memo), NoError);
        line = elem.header.guid;
        ACAPI_DisposeElemMemoHdls(&memo);
        spot = CreateObject(kSpotLevel, 0, 0);
        return NoError;
    });
    Int32 before = HostEmu::LiveHandleCount();
    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(line, &memo), NoError);
    // Four vertices and the unused entry 0 give 5 coordinates of 16 bytes, 80 in all. The contour
    // ends have an entry 0 too, so one contour takes 2 entries of 4 bytes. Arcs have none: the
    // single arc lies at index 0 and fills its 16 bytes.
    EXPECT_EQ(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.coords)), 5 * 16);
    EXPECT_EQ(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.pends)), 2 * 4);
    EXPECT_EQ(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.parcs)), 16);
    EXPECT_EQ((*memo.coords)[0].x, -1.0);  // entry 0 kept verbatim
    EXPECT_EQ((*memo.parcs)[0].arcAngle, 0.7);
    EXPECT_EQ(memo.params, nullptr);
    ACAPI_DisposeElemMemoHdls(&memo);
    EXPECT_EQ(HostEmu::LiveHandleCount(), before);

    ASSERT_EQ(ACAPI_Element_GetMemo(spot, &memo, APIMemoMask_AddPars), NoError);
    Int32 n = BMGetHandleSize(reinterpret_cast<GSHandle>(memo.params));
    EXPECT_EQ(n % 1600, 0);
    EXPECT_GE(n / 1600, 16);
    Int32 xyz = ParamIndex(memo.params, "ParentXYZ");
    ASSERT_GE(xyz, 0);
    EXPECT_EQ((*memo.params)[xyz].typeMod, API_ParArray);
    // An array parameter holds a second handle inside the list: 3 rows of 2 doubles are 48 bytes.
    // Freeing only the outer handle would leak it.
    EXPECT_EQ(BMGetHandleSize((*memo.params)[xyz].value.array), 3 * 2 * 8);
    // a caller may swap its own list into a fetched memo: disposal frees what the memo holds then
    API_AddParType** mine = memo.params;
    double a, b;
    Int32 count;
    // The call writes a new list over memo.params, so from here on the fetched one is reached only
    // through mine. Disposing the memo frees the ridge line's list, and the call after it frees
    // the other; leaving out either would keep the handle count above before.
    ASSERT_EQ(ACAPI_LibPart_GetParams(HostWorld::FindLibPart(kRidgeLine), &a, &b, &count, &memo.params), NoError);
    ACAPI_DisposeElemMemoHdls(&memo);
    ACAPI_DisposeAddParHdl(&mine);
    EXPECT_EQ(HostEmu::LiveHandleCount(), before);
}

TEST_F(ElementWorld, ChangeWithMasksChangesOnlyMarkedFields)
{
    API_Guid g;
    Command("make", [&] {
        g = CreateObject(kSpotLevel, 1, 1);
        return NoError;
    });
    API_AttributeIndex other = HostWorld::CreateLayer("Other");
    Command("move", [&] {
        API_Element elem, mask;
        elem.header.guid = g;
        EXPECT_EQ(ACAPI_Element_Get(&elem), NoError);
        elem.object.pos = API_Coord{7, 8};
        elem.object.level = 2.5;
        elem.object.angle = 1.0;  // not marked
        elem.header.layer = other;  // not marked
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, pos.x);
        ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, pos.y);
        ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, level);
        return ACAPI_Element_Change(&elem, &mask, nullptr, 0, true);
    });
    API_Element elem;
    elem.header.guid = g;
    ASSERT_EQ(ACAPI_Element_Get(&elem), NoError);
    EXPECT_EQ(elem.object.pos.x, 7);
    EXPECT_EQ(elem.object.pos.y, 8);
    EXPECT_EQ(elem.object.level, 2.5);
    EXPECT_EQ(elem.object.angle, 0.0);
    EXPECT_EQ(elem.header.layer, 1);

    // This record was never read from the world: apart from guid, layer and type it says nothing
    // about the element. The mask keeps the rest out, which is why pos.x is still 7 afterwards.
    Command("layer", [&] {  // only the header layer, as a layer setter does
        API_Element e, mask;
        e.header.guid = g;
        e.header.layer = other;
        e.header.typeID = API_LineID;  // type and guid are never changed
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
        // The type is marked with a wrong value. The change must succeed and ignore it, so the
        // element stays an API_ObjectID.
        ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, typeID);
        return ACAPI_Element_Change(&e, &mask, nullptr, 0, true);
    });
    ASSERT_EQ(ACAPI_Element_Get(&elem), NoError);
    EXPECT_EQ(elem.header.layer, other);
    EXPECT_EQ(elem.header.typeID, API_ObjectID);
    EXPECT_EQ(elem.object.pos.x, 7);
}

// Two kinds of lock are told apart by their codes. Element a is locked itself while its layer is
// free; b is never locked itself, so its refusals come from the layer alone.
TEST_F(ElementWorld, LocksRefusePlainEditsWithTheirCodes)
{
    API_Guid a, b;
    API_AttributeIndex layer = HostWorld::CreateLayer("Category");
    Command("make", [&] {
        a = CreateObject(kSpotLevel, 0, 0, layer);
        b = CreateObject(kSpotLevel, 5, 0, layer);
        return NoError;
    });
    // locking needs no undoable command
    ASSERT_EQ(ACAPI_Element_Tool({a}, APITool_Lock), NoError);
    API_Elem_Head head{};
    head.guid = a;
    ASSERT_EQ(ACAPI_Element_GetHeader(&head), NoError);
    EXPECT_GT(head.lockId, 0);

    auto tryAll = [&](const API_Guid& g, GSErrCode expected) {
        ASSERT_EQ(ACAPI_CallUndoableCommand("try", [&]() -> GSErrCode {
                      API_Element elem, mask;
                      elem.header.guid = g;
                      EXPECT_EQ(ACAPI_Element_Get(&elem), NoError);
                      ACAPI_ELEMENT_MASK_SETFULL(mask);
                      EXPECT_EQ(ACAPI_Element_Change(&elem, &mask, nullptr, 0, true), expected);
                      API_ElementMemo memo{};
                      EXPECT_EQ(ACAPI_Element_GetMemo(g, &memo, APIMemoMask_AddPars), NoError);
                      EXPECT_EQ(ACAPI_Element_ChangeMemo(g, APIMemoMask_AddPars, &memo), expected);
                      ACAPI_DisposeElemMemoHdls(&memo);
                      API_ElementUserData ud{};
                      ud.dataVersion = 3;
                      ud.platformSign = 0x6D6D;
                      EXPECT_EQ(ACAPI_Element_SetUserData(&elem.header, &ud), expected);
                      EXPECT_EQ(ACAPI_Element_Delete({g}), expected);
                      // links and edits are not refused by locks
                      EXPECT_EQ(ACAPI_Element_Link(g, g == a ? b : a, 14), NoError);
                      GS::Array<API_Neig> items;
                      API_Neig n{};
                      n.neigID = APINeig_Symb;
                      n.guid = g;
                      items.Push(n);
                      API_EditPars ep{};
                      // Raising by 1.0 goes through although the element or its layer is locked. A
                      // plain change of the same element is refused above, so code that must
                      // respect locks cannot rely on this call to do so.
                      ep.typeID = APIEdit_Elevate;
                      ep.withDelete = true;
                      ep.endC.z = 1.0;
                      EXPECT_EQ(ACAPI_Element_Edit(&items, ep), NoError);
                      return NoError;
                  }),
                  NoError);
    };
    tryAll(a, APIERR_ELEMLOCKED);
    ASSERT_EQ(ACAPI_Element_Tool({a}, APITool_Unlock), NoError);
    for (Int32 flags : {APILay_Locked, APILay_Hidden}) {
        ASSERT_TRUE(HostWorld::SetLayerFlags(layer, flags));
        tryAll(b, APIERR_LAYERLOCKED);
        // tryAll links its element to the other one, and such a link would still stand in the next
        // pass. The first pass also removes the link from a to b made earlier; in the second there
        // is none, so that result is dropped and only the unlinking from b to a, linked anew in
        // each pass, decides.
        Command("unlink", [&] {
            ACAPI_Element_Unlink(a, b);
            return ACAPI_Element_Unlink(b, a);
        });
    }
    ASSERT_TRUE(HostWorld::SetLayerFlags(layer, 0));
    Command("free", [&] { return ACAPI_Element_Delete({a, b}); });
    EXPECT_EQ(HostWorld::ElementCount(), 0);
}

// User edits need no command around them and add their own undo step, named Drag for a move. The
// locked move changed nothing, since the one allowed move by 1 brings pos.x from 0 to exactly 1.0.
TEST_F(ElementWorld, UserEditsOfLockedElementsAreRefused)
{
    API_Guid g;
    Command("make", [&] {
        g = CreateObject(kSpotLevel, 0, 0);
        return NoError;
    });
    ASSERT_EQ(HostWorld::UserLock({g}, true), NoError);
    EXPECT_EQ(HostWorld::UserMove({g}, 1, 0), APIERR_ELEMLOCKED);
    EXPECT_EQ(HostWorld::UserDelete({g}), APIERR_ELEMLOCKED);
    ASSERT_EQ(HostWorld::UserLock({g}, false), NoError);
    EXPECT_EQ(HostWorld::UserMove({g}, 1, 0), NoError);
    API_Element e;
    e.header.guid = g;
    ASSERT_EQ(ACAPI_Element_Get(&e), NoError);
    EXPECT_EQ(e.object.pos.x, 1.0);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Drag");
}

TEST_F(ElementWorld, EditsTransformObjects)
{
    API_Guid g;
    Command("make", [&] {
        g = CreateObject(kSpotLevel, 6, 5);
        return NoError;
    });
    // Each edit starts from the result of the one before, so the order of the cases matters.
    // withDelete makes the edit move the element itself, and get can go on reading the same guid.
    // The code is returned instead of checked because the last case expects a refusal.
    auto edit = [&](API_EditCmdID kind, API_Coord o, API_Coord3D b, API_Coord3D e) {
        GS::Array<API_Neig> items;
        API_Neig n{};
        n.neigID = APINeig_Symb;
        n.guid = g;
        items.Push(n);
        API_EditPars p{};
        p.typeID = kind;
        p.withDelete = true;
        p.origC = o;
        p.begC = b;
        p.endC = e;
        return ACAPI_CallUndoableCommand("edit", [&] { return ACAPI_Element_Edit(&items, p); });
    };
    auto get = [&] {
        API_Element e;
        e.header.guid = g;
        EXPECT_EQ(ACAPI_Element_Get(&e), NoError);
        return e.object;
    };
    ASSERT_EQ(edit(APIEdit_Drag, {}, {0, 0, 0}, {1, 2, 0.5}), NoError);
    EXPECT_NEAR(get().pos.x, 7, 1e-12);
    EXPECT_NEAR(get().pos.y, 7, 1e-12);
    EXPECT_NEAR(get().level, 0.5, 1e-12);
    // the other byte order of a code is the same edit
    ASSERT_EQ(edit(__builtin_bswap32(APIEdit_Elevate), {}, {0, 0, 0}, {0, 0, -0.5}), NoError);
    EXPECT_NEAR(get().level, 0.0, 1e-12);
    // rotate by 90 degrees about (5, 5)
    ASSERT_EQ(edit(APIEdit_Rotate, {5, 5}, {6, 5, 0}, {5, 6, 0}), NoError);
    // The point (7, 7) lies at (2, 2) from the centre. A quarter turn makes that (-2, 2), hence
    // (3, 7), and the object's own angle grows by pi/2. The turn is given by two points seen from
    // the centre, (6, 5) and (5, 6). The tolerance covers rounding in the trigonometry.
    EXPECT_NEAR(get().pos.x, 3, 1e-12);
    EXPECT_NEAR(get().pos.y, 7, 1e-12);
    EXPECT_NEAR(get().angle, 1.5707963267948966, 1e-12);
    // mirror in the vertical axis x = 5
    ASSERT_EQ(edit(APIEdit_Mirror, {}, {5, 0, 0}, {5, 1, 0}), NoError);
    // Mirrored in x = 5, the x of 3 becomes 2 * 5 - 3 = 7 and y stays. The reflected flag is
    // needed besides, since position and angle cannot express a mirrored shape.
    EXPECT_NEAR(get().pos.x, 7, 1e-12);
    EXPECT_NEAR(get().pos.y, 7, 1e-12);
    EXPECT_TRUE(get().reflected);
    // an unknown edit kind is refused
    EXPECT_EQ(edit(APIEdit_Stretch, {}, {0, 0, 0}, {1, 0, 0}), APIERR_BADPARS);
}

// A section's database is named here by the guid of a cut plane, so a cut plane is made first.
// While that database is current, floor plan elements answer only to calls that ask for the floor
// plan.
TEST_F(ElementWorld, StrictDatabasesHideFloorPlanElementsElsewhere)
{
    API_Guid g, cut;
    Command("make", [&] {
        g = CreateObject(kSpotLevel, 0, 0);
        API_Element cp;
        cp.header.typeID = API_CutPlaneID;
        cp.header.layer = 1;
        EXPECT_EQ(ACAPI_Element_Create(&cp, nullptr), NoError);
        cut = cp.header.guid;
        return NoError;
    });
    API_DatabaseInfo db{};
    db.typeID = APIWind_SectionID;
    db.databaseUnId = cut;
    ASSERT_EQ(ACAPI_Database(APIDb_ChangeCurrentDatabaseID, &db), NoError);
    API_Element e;
    e.header.guid = g;
    EXPECT_EQ(ACAPI_Element_Get(&e), APIERR_BADDATABASE);
    EXPECT_EQ(ACAPI_Element_Get(&e, APIElemMask_FromFloorplan), NoError);
    char unid[256];
    EXPECT_EQ(ACAPI_Goodies(APIAny_GetElemLibPartUnIdID, &e.header, unid), APIERR_BADDATABASE);
    GS::Array<API_Guid> list;
    // A list does not fail in the wrong database, it comes back empty. A caller that forgets the
    // flag sees no error, only no elements.
    ASSERT_EQ(ACAPI_Element_GetElemList(API_ObjectID, &list), NoError);
    EXPECT_EQ(list.GetSize(), 0u);
    ASSERT_EQ(ACAPI_Element_GetElemList(API_ObjectID, &list, APIFilt_FromFloorplan), NoError);
    EXPECT_EQ(list.GetSize(), 1u);

    API_DatabaseInfo cur{};
    ASSERT_EQ(ACAPI_Database(APIDb_GetCurrentDatabaseID, &cur), NoError);
    EXPECT_EQ(cur.typeID, APIWind_SectionID);
    // a window switch brings its database
    API_WindowInfo win{};
    win.typeID = APIWind_FloorPlanID;
    ASSERT_EQ(ACAPI_Automate(APIDo_ChangeWindowID, &win), NoError);
    EXPECT_EQ(ACAPI_Element_Get(&e), NoError);
    API_WindowInfo w{};
    ASSERT_EQ(ACAPI_Database(APIDb_GetCurrentWindowID, &w), NoError);
    EXPECT_EQ(w.typeID, APIWind_FloorPlanID);
}

TEST_F(ElementWorld, ElementListFiltersVisibleLayersInCreationOrder)
{
    API_AttributeIndex hidden = HostWorld::CreateLayer("Hidden");
    std::vector<API_Guid> made;
    Command("make", [&] {
        // The third object goes on the layer while it is still visible: creation on a hidden layer
        // is refused, so the layer is hidden only afterwards.
        for (int i = 0; i < 5; ++i) made.push_back(CreateObject(kSpotLevel, i, 0, i == 2 ? hidden : 1));
        return NoError;
    });
    HostWorld::SetLayerFlags(hidden, APILay_Hidden);
    GS::Array<API_Guid> all, visible;
    ASSERT_EQ(ACAPI_Element_GetElemList(API_ObjectID, &all), NoError);
    ASSERT_EQ(ACAPI_Element_GetElemList(API_ObjectID, &visible, APIFilt_OnVisLayer | APIFilt_FromFloorplan), NoError);
    // Without a filter the hidden layer's object is listed too. Whole vectors are compared, so the
    // order counts: all five as made, then 0, 1, 3 and 4.
    EXPECT_EQ(all.Std(), made);
    std::vector<API_Guid> expected = made;
    expected.erase(expected.begin() + 2);
    EXPECT_EQ(visible.Std(), expected);
}

TEST_F(ElementWorld, FourCharacterCodesAnswerInBothByteOrdersAndUnknownOnesFail)
{
    HostWorld::SetLocationOffset(100, 200);
    API_Coord off{};
    ASSERT_EQ(ACAPI_Database(APIDb_GetOffsetID, &off), NoError);
    EXPECT_EQ(off.x, 100);
    EXPECT_EQ(off.y, 200);
    off = {};
    ASSERT_EQ(ACAPI_Database(__builtin_bswap32(APIDb_GetOffsetID), &off), NoError);
    EXPECT_EQ(off.y, 200);
    EXPECT_THROW(ACAPI_Database(FourCC("XXXX"), &off), HostEmu::StrictViolation);

    // a handler registered for a new code answers without touching the dispatcher
    ::World::RegisterFourCC(::World::Dispatcher::Environment, FourCC("TEST"),
                            [](void* p, void*, void*, void*) { *static_cast<int*>(p) = 7; return NoError; });
    int v = 0;
    ASSERT_EQ(ACAPI_Environment(FourCC("TEST"), &v), NoError);
    EXPECT_EQ(v, 7);
}

TEST_F(ElementWorld, StoriesComeAsAHandleFromFirstToLast)
{
    // Four stories from -1 on give the last number as -1 + 4 - 1 = 2. The 2 after the list is the
    // current story, as a number and not as a position.
    HostWorld::SetStories(-1, {{-3.0, "Basement"}, {0.0, "Ground"}, {3.0, "First"}, {6.0, "Second"}}, 2, true);
    API_StoryInfo info{};
    ASSERT_EQ(ACAPI_Environment(APIEnv_GetStorySettingsID, &info), NoError);
    EXPECT_EQ(info.firstStory, -1);
    EXPECT_EQ(info.lastStory, 2);
    EXPECT_EQ(info.actStory, 2);
    EXPECT_TRUE(info.skipNullFloor);
    // The handle has no unused entry 0: it holds four records, and a position is the story number
    // less firstStory. Story 2 lies at 2 - (-1) = 3, the basement at 0.
    ASSERT_EQ(BMGetHandleSize(reinterpret_cast<GSHandle>(info.data)), 4 * static_cast<Int32>(sizeof(API_StoryType)));
    EXPECT_EQ((*info.data)[3].level, 6.0);
    EXPECT_EQ(std::u16string((*info.data)[0].uName), u"Basement");
    BMKillHandle(reinterpret_cast<GSHandle*>(&info.data));
    EXPECT_EQ(HostWorld::GetStoryLevel(1), 3.0);
    EXPECT_EQ(HostWorld::GetStoryLevel(3), 0.0);

    // the object tool default carries the current story
    API_Element elem;
    API_ElementMemo memo{};
    elem.header.typeID = API_ObjectID;
    ASSERT_EQ(ACAPI_Element_GetDefaults(&elem, &memo), NoError);
    EXPECT_EQ(elem.header.floorInd, 2);
    EXPECT_EQ(elem.header.variationID, APIVarId_Symb);
    ACAPI_DisposeElemMemoHdls(&memo);
}

TEST_F(ElementWorld, LayersAndMaterials)
{
    API_Attribute a;
    a.header.typeID = API_LayerID;
    a.header.index = 1;
    ASSERT_EQ(ACAPI_Attribute_Get(&a), NoError);
    // Index 0 is no attribute at all, while a deleted layer's index answers APIERR_DELETED: the
    // two codes tell a wrong number from one that was once in use.
    a.header.index = 0;
    EXPECT_EQ(ACAPI_Attribute_Get(&a), APIERR_BADINDEX);
    API_AttributeIndex l = HostWorld::CreateLayer("Gone");
    ASSERT_TRUE(HostWorld::DeleteLayer(l));
    a.header.index = l;
    EXPECT_EQ(ACAPI_Attribute_Get(&a), APIERR_DELETED);
    EXPECT_FALSE(HostWorld::DeleteLayer(1));

    Command("materials", [&] {
        API_Attribute m;
        m.header.typeID = API_MaterialID;
        std::strcpy(m.header.name, "Grass");
        m.material.surfaceRGB = API_RGBColor{0.1, 0.6, 0.2};
        std::strcpy(m.material.texture.fileLoc, "/tmp/grass.png");
        m.material.texture.status = APITxtr_LinkMat;
        EXPECT_EQ(ACAPI_Attribute_Create(&m), NoError);
        // The same record is given again, so its name is taken. The refusal leaves m.header.index
        // at the first creation's value, which the search below must find.
        EXPECT_EQ(ACAPI_Attribute_Create(&m), APIERR_ATTREXIST);
        API_Attr_Head h{};
        h.typeID = API_MaterialID;
        std::strcpy(h.name, "Grass");
        EXPECT_EQ(ACAPI_Attribute_Search(&h), NoError);
        EXPECT_EQ(h.index, m.header.index);
        return NoError;
    });
    HostEmu::SetStrict(false);
    API_Attribute m;
    m.header.typeID = API_MaterialID;
    std::strcpy(m.header.name, "Outside");
    EXPECT_EQ(ACAPI_Attribute_Create(&m), APIERR_NEEDSUNDOSCOPE);
    HostEmu::SetStrict(true);
}

TEST_F(ElementWorld, AFailedAllocationFailsTheReadAndLeaksNothing)
{
    API_Guid g;
    Command("make", [&] {
        g = CreateObject(kSurface, 0, 0);
        return NoError;
    });
    Int32 live = HostEmu::LiveHandleCount();
    // Each round lets the failure strike one allocation later, so the read breaks off with more
    // already allocated and must free it all again. The surface's memo has to need enough
    // allocations for six rounds; with fewer, the last rounds would succeed and the test would
    // fail.
    for (Int32 nth = 1; nth <= 6; ++nth) {
        HostEmu::FailAllocationAfter(nth);
        API_ElementMemo memo{};
        GSErrCode err = ACAPI_Element_GetMemo(g, &memo);
        HostEmu::FailAllocationAfter(0);
        EXPECT_EQ(err, APIERR_MEMFULL) << nth;
        EXPECT_EQ(memo.params, nullptr);
        EXPECT_EQ(HostEmu::LiveHandleCount(), live) << nth;
    }
}
