// Element edits past locks: forced change, memo change, create and delete of locked elements on locked
// and hidden layers (with the host-call sequence), reverting a user's edit from the element observer,
// selection with zoom, normalised defaults and owners.
#include <cmath>

#include "HostFixture.hpp"
#include "HostServices.hpp"
#include "foundation/RARUrud.hpp"

using namespace FoundationTest;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr Int32 kOtherFlag = 0x0100;  // a layer flag no operation here touches

// One entry for each notification Observer passes to UndoElemChange, holding the guid that call
// returned. For a reverted deletion this is the guid of the replacement element, so tests must
// read it from here. The list is global, so tests clear it before each edit they count.
std::vector<API_Guid> g_reverted;
// While false, Observer leaves the user's edit standing, which lets a test call UndoElemChange
// itself afterwards.
bool g_revertEdits = true;

// Begin and end events only bracket a batch of changes, so there is no element to revert for them.
// For other events a null second argument is passed: the observer supplies no transformation of
// its own to UndoElemChange.
GSErrCode Observer(const API_NotifyElementType* n)
{
    if (n->notifID == APINotifyElement_BeginEvents || n->notifID == APINotifyElement_EndEvents) return NoError;
    if (g_revertEdits) g_reverted.push_back(RARUrud::UndoElemChange(n, nullptr));
    return NoError;
}
API_AddonType CheckEnv(API_EnvirParams*) { return APIAddon_Normal; }
GSErrCode Register() { return NoError; }
// Installing the handler is only half of the setup. An element must also be attached, as
// ObservedObject does, before its edits reach Observer.
GSErrCode Init() { return ACAPI_Notify_InstallElementObserver(Observer); }
GSErrCode Free() { return NoError; }

class ElementEdits : public HostTest {
protected:
    // undoNum is static and outlives the fixture, and DefaultsOwnersAndUndoSessions leaves it at
    // 1. Without the reset that count would leak into the next test run in the same process.
    void TearDown() override
    {
        HostServices::UnloadAddOn();
        RARUrud::undoNum = 0;
        HostTest::TearDown();
    }

    // The running number keeps names distinct when a test needs several layers. Flags are set in a
    // second step, after the layer exists. The checks are EXPECT because gtest's fatal assertions
    // cannot be used in a function that returns a value.
    API_AttributeIndex Layer(Int32 flags)
    {
        API_AttributeIndex layer = HostWorld::CreateLayer("Layer " + std::to_string(++layers));
        EXPECT_GT(layer, 0);
        EXPECT_TRUE(HostWorld::SetLayerFlags(layer, flags));
        return layer;
    }

    // A failed ASSERT here leaves only this helper; the calling test runs on with the failure
    // recorded.
    static void Lock(const API_Guid& guid) { ASSERT_EQ(RARUrud::ElementTool(guid, APITool_Lock), NoError); }

    // The two globals are reset only after loading, so every test that calls this begins with an
    // empty list and reverting switched on, whatever an earlier test left behind.
    void LoadObserverAddOn()
    {
        HostServices::EntryPoints ep{CheckEnv, Register, Init, Free, nullptr};
        std::string error;
        ASSERT_TRUE(HostServices::LoadAddOnEntryPoints(ep, (dir / "Observer.so").string(), &error)) << error;
        g_reverted.clear();
        g_revertEdits = true;
    }

    // Creates the object first and then attaches it, since attaching needs an existing guid.
    API_Guid ObservedObject(double x, double y)
    {
        API_Guid g = CreateObject(testPart, x, y);
        EXPECT_EQ(Command("Observe", [&] { return ACAPI_Element_AttachObserver(g, 0); }), NoError);
        return g;
    }

    // Compares with a tolerance because a rotation or mirror and its inverse go through
    // floating-point arithmetic and need not return to the identical bits.
    static void ExpectSamePlacement(const API_Element& a, const API_Element& b)
    {
        EXPECT_NEAR(a.object.pos.x, b.object.pos.x, 1e-9);
        EXPECT_NEAR(a.object.pos.y, b.object.pos.y, 1e-9);
        EXPECT_NEAR(a.object.level, b.object.level, 1e-9);
        // Angles are compared modulo a full turn. If one side is 0 and the other 2 pi, the
        // remainder is 0 and the check passes, where a plain difference would report about 6.28.
        EXPECT_NEAR(std::remainder(a.object.angle - b.object.angle, 2 * kPi), 0.0, 1e-9);
        EXPECT_EQ(a.object.reflected, b.object.reflected);
    }

    // Starts at 0 for each test, because gtest builds a new fixture object every time.
    int layers = 0;
};

// ---- forced operations ---------------------------------------------------------------------------------------

TEST_F(ElementEdits, ForcedChangeOfALockedElementOnALockedHiddenLayer)
{
    // The extra flag is there for the last check: putting back only the locked and hidden bits,
    // without the rest of the flag word, would lose it.
    const API_AttributeIndex layer = Layer(APILay_Locked | APILay_Hidden | kOtherFlag);
    // The flags come off while the object is created, because a plain create on a locked and
    // hidden layer is refused. They go back on once the object exists.
    HostWorld::SetLayerFlags(layer, 0);
    const API_Guid obj = CreateObject(testPart, 0, 0, layer);
    HostWorld::SetLayerFlags(layer, APILay_Locked | APILay_Hidden | kOtherFlag);
    Lock(obj);

    API_Element e = Get(obj);
    e.object.pos.x = 5;
    API_Element mask;
    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, pos);
    // Proves that the setup really blocks a normal change. Both the element and its layer are
    // locked here, and the host reports the element's lock. The call comes before StartCallLog, so
    // it is not part of the sequence checked below.
    EXPECT_EQ(Command("Plain", [&] { return ACAPI_Element_Change(&e, &mask, nullptr, 0, true); }), APIERR_ELEMLOCKED);

    StartCallLog();
    bool ok = false;
    // The lambda returns NoError whatever the forced change answers. The wrapper's result and the
    // function's own result are thus checked separately, the latter through ok.
    ASSERT_EQ(Command("Forced", [&] {
                  ok = RARUrud::ForceChangeElem(&e, &mask, nullptr, 0);
                  return NoError;
              }),
              NoError);
    EXPECT_TRUE(ok);
    // The first attempt is made without touching any lock. Only after its refusal is the layer
    // lifted, the element unlocked and the change repeated. Restoring runs in the opposite order:
    // the element is locked again first, then the layer gets its flags back.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ACAPI_Element_Change", "ACAPI_Attribute_Modify", "ACAPI_Element_Tool ULCK",
                                                 "ACAPI_Element_Change", "ACAPI_Element_Tool LOCK", "ACAPI_Attribute_Modify"}));
    const API_Element after = Get(obj);
    EXPECT_EQ(after.object.pos.x, 5.0);
    EXPECT_EQ(after.header.lockId, 1);
    EXPECT_EQ(HostWorld::GetLayerFlags(layer), APILay_Locked | APILay_Hidden | kOtherFlag);
}

// The retry depends on the kind of refusal. A general error on an unlocked element must end the
// operation after one host call, with the element unchanged.
TEST_F(ElementEdits, ForcedChangeDoesNotRetryWhenNothingWasLifted)
{
    const API_Guid obj = CreateObject(testPart, 0, 0);
    API_Element e = Get(obj);
    API_Element mask;
    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, angle);
    e.object.angle = 1;
    // The injected failure hits a single call; the forced change further down in this test goes
    // through normally.
    HostWorld::InjectFailure("ACAPI_Element_Change", APIERR_GENERAL);
    StartCallLog();
    // Starts as true so that the later check for false can only pass if the function really
    // returned false.
    bool ok = true;
    ASSERT_EQ(Command("Forced", [&] {
                  ok = RARUrud::ForceChangeElem(&e, &mask, nullptr, 0);
                  return NoError;
              }),
              NoError);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ACAPI_Element_Change"}));
    EXPECT_EQ(Get(obj).object.angle, 0.0);

    // A memo without a parameter list never clears the element's list.
    API_ElementMemo empty{};
    // The element is read again because the local copy still holds the angle of 1 that was never
    // written.
    e = Get(obj);
    e.object.angle = 0.5;
    // The memo mask names the parameter list, but the memo's params handle is null. The angle
    // change must succeed all the same, and the list must survive it.
    ASSERT_EQ(Command("Forced", [&] { return RARUrud::ForceChangeElem(&e, &mask, &empty, APIMemoMask_AddPars) ? NoError : Error; }),
              NoError);
    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(obj, &memo, APIMemoMask_AddPars), NoError);
    // testPart carries seven parameters, so any other count means the list was lost or replaced.
    EXPECT_EQ(Count(memo.params), 7);
    ACAPI_DisposeElemMemoHdls(&memo);
}

// A forced change carries the memo parts the caller gives with the caller's mask: the polygon of a
// locked polyline on a locked layer changes, nothing else does.
TEST_F(ElementEdits, ForcedChangeCarriesThePolygonOfALockedLine)
{
    // The layer starts without flags so that the polyline can be created on it; it is locked only
    // afterwards.
    const API_AttributeIndex layer = Layer(0);
    API_Guid line{};
    ASSERT_EQ(Command("Line", [&]() -> GSErrCode {
                  API_Element pl;
                  API_ElementMemo memo{};
                  pl.header.typeID = API_PolyLineID;
                  pl.header.layer = layer;
                  pl.polyLine.poly = API_Polygon{2, 1, 0};
                  // Coordinates are counted from 1 and entry 0 is a placeholder, so two points
                  // need three entries.
                  memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(3 * sizeof(API_Coord)));
                  (*memo.coords)[0] = API_Coord{-1, 0};
                  (*memo.coords)[1] = API_Coord{0, 0};
                  (*memo.coords)[2] = API_Coord{5, 0};
                  // Holds the index of each contour's last point, again behind a leading entry 0.
                  // One contour with two points therefore gives 0 and 2.
                  memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32)));
                  (*memo.pends)[0] = 0;
                  (*memo.pends)[1] = 2;
                  const GSErrCode err = ACAPI_Element_Create(&pl, &memo);
                  ACAPI_DisposeElemMemoHdls(&memo);
                  // The host fills in the guid during creation, so it has to be copied out before
                  // the local element goes away with the lambda.
                  line = pl.header.guid;
                  return err;
              }),
              NoError);
    Lock(line);
    HostWorld::SetLayerFlags(layer, APILay_Locked);

    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(line, &memo, APIMemoMask_Polygon), NoError);
    (*memo.coords)[2] = API_Coord{6, 1};
    // Only the guid is filled in, and the element mask stays empty. No field of the element may be
    // taken from this otherwise blank record; the whole change travels in the memo under
    // APIMemoMask_Polygon.
    API_Element element;
    element.header.guid = line;
    API_Element mask;
    bool ok = false;
    ASSERT_EQ(Command("Forced", [&] {
                  ok = RARUrud::ForceChangeElem(&element, &mask, &memo, APIMemoMask_Polygon);
                  return NoError;
              }),
              NoError);
    // The edited copy is released before the same memo variable is filled again. Reading into it
    // without this step would lose the old handles.
    ACAPI_DisposeElemMemoHdls(&memo);
    EXPECT_TRUE(ok);
    ASSERT_EQ(ACAPI_Element_GetMemo(line, &memo, APIMemoMask_Polygon), NoError);
    // The first point keeps its x of 0, while the second has moved from (5, 0) to (6, 1).
    EXPECT_EQ((*memo.coords)[1].x, 0.0);
    EXPECT_EQ((*memo.coords)[2].x, 6.0);
    EXPECT_EQ((*memo.coords)[2].y, 1.0);
    ACAPI_DisposeElemMemoHdls(&memo);
    EXPECT_EQ(HostWorld::GetLayerFlags(layer), APILay_Locked);
    EXPECT_GT(Get(line).header.lockId, 0);
}

// Parameter changes go through ACAPI_Element_ChangeMemo instead of ACAPI_Element_Change. The test
// follows one object through three states: locked on a plain layer, locked on a hidden layer, and
// with nothing locked at all.
TEST_F(ElementEdits, ForcedParameterChangeOfALockedElement)
{
    const API_AttributeIndex layer = Layer(0);
    const API_Guid obj = CreateObject(scriptPart, 1, 1, layer);
    Lock(obj);
    // Read after locking, so the comparison further down covers the lock id as well.
    const API_Element before = Get(obj);
    // The value of iCategory is one higher than the index used here: the name is stored at 4, the
    // parameter is set to 5, and the script is then expected to put Hedges into categoryName.
    HostWorld::SetCategoryName(4, u"Hedges");

    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(obj, &memo, APIMemoMask_AddPars), NoError);
    (*memo.params)[RARUrud::GetParamIndex("iCategory", memo)].value.real = 5;
    StartCallLog();
    bool ok = false, lifted = false;
    ASSERT_EQ(Command("Forced", [&] {
                  ok = RARUrud::ForceChangeParameters(obj, &memo, 0, true, &lifted);
                  return NoError;
              }),
              NoError);
    ACAPI_DisposeElemMemoHdls(&memo);
    EXPECT_TRUE(ok);
    // The flag speaks of the layer only. The element's own lock was lifted for this change, yet
    // the result is false because the layer had no flags to remove.
    EXPECT_FALSE(lifted);
    // Locking again is the last step, so the parameter script runs after the new list is stored
    // and while the element is still unlocked.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ACAPI_Element_ChangeMemo", "ACAPI_Element_Tool ULCK", "ACAPI_Element_ChangeMemo",
                                                 "ACAPI_Goodies RPAS", "ACAPI_Element_Tool LOCK"}));
    // Exactly the parameter list changed, and the script ran after the change.
    API_Element after = Get(obj);
    // A byte comparison of the whole record, header included. Any side effect on placement, layer
    // or lock id would show up, even in fields this test does not name.
    EXPECT_EQ(std::memcmp(&after, &before, sizeof after), 0);
    ASSERT_EQ(ACAPI_Element_GetMemo(obj, &memo, APIMemoMask_AddPars), NoError);
    EXPECT_EQ((*memo.params)[RARUrud::GetParamIndex("iCategory", memo)].value.real, 5.0);
    EXPECT_EQ(std::u16string((*memo.params)[RARUrud::GetParamIndex("categoryName", memo)].value.uStr), u"Hedges");

    // On a hidden layer the caller learns that the layer was lifted.
    HostWorld::SetLayerFlags(layer, APILay_Hidden);
    // Uses the memo just read back, and the element is still locked. The boolean answer is turned
    // into an error code so that the wrapper's result carries it.
    ASSERT_EQ(Command("Forced", [&] { return RARUrud::ForceChangeParameters(obj, &memo, 0, false, &lifted) ? NoError : Error; }),
              NoError);
    EXPECT_TRUE(lifted);
    EXPECT_EQ(HostWorld::GetLayerFlags(layer), APILay_Hidden);

    // Other refusals end at once; a lock refusal is retried even with nothing to lift.
    HostWorld::SetLayerFlags(layer, 0);
    // With the layer flags at 0 and the element unlocked, there is nothing left to lift in the
    // loop below.
    ASSERT_EQ(RARUrud::ElementTool(obj, APITool_Unlock), NoError);
    // With APIERR_GENERAL the function makes one call and returns false. With APIERR_ELEMLOCKED
    // the first call fails, the second meets no injected error, and the function returns true
    // after two calls.
    for (GSErrCode injected : {APIERR_GENERAL, APIERR_ELEMLOCKED}) {
        HostWorld::InjectFailure("ACAPI_Element_ChangeMemo", injected);
        StartCallLog();
        ok = false;
        ASSERT_EQ(Command("Forced", [&] {
                      ok = RARUrud::ForceChangeMemo(obj, &memo, APIMemoMask_AddPars, false);
                      return NoError;
                  }),
                  NoError);
        EXPECT_EQ(ok, injected == APIERR_ELEMLOCKED);
        EXPECT_EQ(Calls().size(), injected == APIERR_ELEMLOCKED ? 2u : 1u);
    }
    ACAPI_DisposeElemMemoHdls(&memo);
}

// Creation tries first and lifts the layer only on refusal, while deletion lifts and unlocks
// before its single attempt. Both must leave the layer's flags as they found them.
TEST_F(ElementEdits, ForcedCreateAndDeleteOnLockedHiddenLayers)
{
    const API_AttributeIndex layer = Layer(APILay_Locked | APILay_Hidden);
    API_Element e;
    e.header.typeID = API_HotspotID;
    e.header.layer = layer;
    e.hotspot.pos = API_Coord{3, 4};
    EXPECT_EQ(Command("Plain", [&] { return ACAPI_Element_Create(&e, nullptr); }), APIERR_LAYERLOCKED);
    StartCallLog();
    // The same record that was refused is passed again. On success its header receives the new
    // guid, which the checks below rely on.
    ASSERT_EQ(Command("Forced", [&] { return RARUrud::ForceCreateElem(&e, nullptr, false) ? NoError : Error; }), NoError);
    // No unlock or lock call appears, because a new element has no lock of its own. Only the layer
    // is lifted and restored around the second attempt.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ACAPI_Element_Create", "ACAPI_Attribute_Modify", "ACAPI_Element_Create",
                                                 "ACAPI_Attribute_Modify"}));
    EXPECT_TRUE(HostWorld::Exists(e.header.guid));
    EXPECT_EQ(HostWorld::GetLayerFlags(layer), APILay_Locked | APILay_Hidden);

    // A locked element on a hidden layer: deleted, the layer stays hidden. The caller's header may be
    // older than the element (it was locked after the header was read).
    HostWorld::SetLayerFlags(layer, APILay_Hidden);
    // Copied before the lock is set, so its lock id is out of date. The unlock call expected below
    // shows that the deletion cannot rely on the lock state in the header it is given.
    const API_Elem_Head oldHead = e.header;
    Lock(e.header.guid);
    StartCallLog();
    ASSERT_EQ(Command("Delete", [&] { return RARUrud::ForceDeleteElem(oldHead) ? NoError : Error; }), NoError);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ACAPI_Attribute_Modify", "ACAPI_Element_Tool ULCK", "ACAPI_Element_Delete",
                                                 "ACAPI_Attribute_Modify"}));
    EXPECT_FALSE(HostWorld::Exists(oldHead.guid));
    EXPECT_EQ(HostWorld::GetLayerFlags(layer), APILay_Hidden);

    // A refused deletion puts the lock back.
    const API_Guid obj = CreateObject(testPart, 0, 0);
    Lock(obj);
    // By the time this failure strikes, the element has already been unlocked. Without a step to
    // undo that, a refused deletion would leave the element unprotected.
    HostWorld::InjectFailure("ACAPI_Element_Delete", APIERR_GENERAL);
    API_Elem_Head head = Get(obj).header;
    // The mapping is inverted on purpose: a return of true becomes Error, so the assertion holds
    // only if the forced delete reports failure.
    ASSERT_EQ(Command("Delete", [&] { return RARUrud::ForceDeleteElem(head) ? Error : NoError; }), NoError);
    EXPECT_EQ(Get(obj).header.lockId, 1);

    // Plain layer change and tool commands report the host's answer.
    const API_AttributeIndex free = Layer(0);
    // The object is still locked from the step above, and SetElemLayer is not a forced operation,
    // so the refusal comes straight back to the caller.
    EXPECT_EQ(Command("Layer", [&] { return RARUrud::SetElemLayer(obj, free); }), APIERR_ELEMLOCKED);
    // This call identifies the element by its header, where Lock passes a guid.
    ASSERT_EQ(RARUrud::ElementTool(head, APITool_Unlock), NoError);
    ASSERT_EQ(Command("Layer", [&] { return RARUrud::SetElemLayer(obj, free); }), NoError);
    EXPECT_EQ(Get(obj).header.layer, free);
}

// Here both obstacles apply to one element, and a second locked element on the same layer shows
// that only the requested one is affected.
TEST_F(ElementEdits, ForcedDeleteOfALockedElementOnALockedHiddenLayer)
{
    const API_AttributeIndex layer = Layer(0);
    const API_Guid obj = CreateObject(testPart, 0, 0, layer);
    // Stays locked throughout. If the forced delete unlocked more than its own target, the lock id
    // check at the end would fail.
    const API_Guid neighbour = CreateObject(testPart, 2, 0, layer);
    HostWorld::SetLayerFlags(layer, APILay_Locked | APILay_Hidden | kOtherFlag);
    Lock(obj);
    Lock(neighbour);
    // Read after locking, so unlike in the previous test the header is up to date.
    const API_Elem_Head head = Get(obj).header;

    EXPECT_EQ(Command("Plain", [&] {
                  GS::Array<API_Guid> guids;
                  guids.Push(obj);
                  return ACAPI_Element_Delete(guids);
              }),
              APIERR_ELEMLOCKED);
    ASSERT_TRUE(HostWorld::Exists(obj));

    // No first attempt: the layer is lifted and the element unlocked before the one deletion; the
    // element is gone, so only the layer's flags are put back.
    StartCallLog();
    bool ok = false;
    ASSERT_EQ(Command("Forced", [&] {
                  ok = RARUrud::ForceDeleteElem(head);
                  return NoError;
              }),
              NoError);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"ACAPI_Attribute_Modify", "ACAPI_Element_Tool ULCK", "ACAPI_Element_Delete",
                                                 "ACAPI_Attribute_Modify"}));
    EXPECT_FALSE(HostWorld::Exists(obj));
    EXPECT_EQ(Get(neighbour).header.lockId, 1);
    EXPECT_EQ(HostWorld::GetLayerFlags(layer), APILay_Locked | APILay_Hidden | kOtherFlag);
}

// ---- reverting user edits ------------------------------------------------------------------------------------------

TEST_F(ElementEdits, UserEditsAreRevertedExactly)
{
    // Must come before ObservedObject, because loading the add-on is what installs the observer.
    LoadObserverAddOn();
    struct Edit {
        const char* name;
        std::function<GSErrCode(const API_Guid&)> run;
    };
    // The edits cover displacement, height, angle and reflection, which together are the fields
    // ExpectSamePlacement compares.
    const std::vector<Edit> edits = {
        {"drag", [](const API_Guid& g) { return HostServices::UserMove({g}, 1, 2, 0.5); }},
        {"elevate", [](const API_Guid& g) { return HostServices::UserElevate({g}, 1.25); }},
        {"rotate 30 degrees about (5, 5)", [](const API_Guid& g) { return HostServices::UserRotate({g}, 5, 5, kPi / 6); }},
        {"mirror", [](const API_Guid& g) { return HostServices::UserMirror({g}, 1, 1, 3, 2); }},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.name);
        // Each edit gets a fresh object, so rounding left over from one revert cannot add to the
        // next.
        const API_Guid obj = ObservedObject(2, 3);
        const API_Element before = Get(obj);
        g_reverted.clear();
        ASSERT_EQ(edit.run(obj), NoError);
        // Exactly one entry is expected, although the revert is itself an edit of an observed
        // element. A second entry would show that the observer had also handled that edit.
        ASSERT_EQ(g_reverted.size(), 1u);
        // Moving back keeps the element, so the guid is unchanged. Only a reverted deletion yields
        // a new one.
        EXPECT_EQ(g_reverted[0], obj);
        ExpectSamePlacement(Get(obj), before);
    }

    // The inverse edits themselves: a drag of (1, 2, 0.5) is undone by an end point of (-1, -2, -0.5).
    g_revertEdits = false;
    // Reverting is off at this point, so the user's move stays in place and the object is left at
    // (1, 2) and height 0.5.
    const API_Guid obj = ObservedObject(0, 0);
    ASSERT_EQ(HostServices::UserMove({obj}, 1, 2, 0.5), NoError);
    g_revertEdits = true;
    HostEmu::SetCallLogging(true);
    HostEmu::ClearCallLog();
    // A notification built by hand, describing the move that has just been made, but passed in
    // from outside the host's own notification.
    API_NotifyElementType n;
    n.notifID = APINotifyElement_Edit;
    n.elemHead = Get(obj).header;
    API_ActTranPars tran;
    tran.typeID = APIEdit_Drag;
    tran.theDisp_x = 1;
    tran.theDisp_y = 2;
    tran.theDispZ = 0.5;
    // Outside a notification the before-state cannot be read: nothing happens.
    EXPECT_EQ(RARUrud::UndoElemChange(&n, &tran), obj);
    EXPECT_NEAR(Get(obj).object.pos.x, 1.0, 1e-12);
}

// Settings and parameters are restored in place, but a deleted element has to be created again.
// The test also checks that the new element carries the user data of the old one.
TEST_F(ElementEdits, SettingsChangeAndDeletionAreReverted)
{
    LoadObserverAddOn();
    const API_Guid obj = ObservedObject(2, 3);
    // User data the element carries (the host's block with a small payload).
    API_ElementUserData data{};
    data.dataVersion = 3;
    data.platformSign = GS::Act_Platform_Sign;
    // Four bytes without a terminating zero, which is why the text is later rebuilt with an
    // explicit length.
    data.dataHdl = BMAllocateHandle(4);
    std::memcpy(*data.dataHdl, "TVD1", 4);
    API_Elem_Head head = Get(obj).header;
    ASSERT_EQ(Command("Data", [&] { return ACAPI_Element_SetUserData(&head, &data); }), NoError);
    // The test's own handle is released before the element is edited, so what is read back at the
    // end must come from the host's storage.
    BMKillHandle(&data.dataHdl);
    const API_Element before = Get(obj);

    API_Element changed = before;
    changed.object.pos.x = 9;
    changed.object.xRatio = 3;
    API_Element mask;
    // Only masked fields are applied from the changed record, so both must be marked for the
    // user's change to reach them.
    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, pos);
    ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, xRatio);
    g_reverted.clear();
    ASSERT_EQ(HostServices::UserChangeSettings(obj, changed, mask), NoError);
    ASSERT_EQ(HostServices::UserSetParameter(obj, "count", 77.0), NoError);
    // One entry for the settings change and one for the parameter edit. The second concerns the
    // memo, so restoring the element record alone would not be enough.
    EXPECT_EQ(g_reverted.size(), 2u);
    const API_Element after = Get(obj);
    EXPECT_EQ(after.object.pos.x, 2.0);
    EXPECT_EQ(after.object.xRatio, before.object.xRatio);
    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(obj, &memo, APIMemoMask_AddPars), NoError);
    // The parameter was 5 before the user set it to 77.
    EXPECT_EQ((*memo.params)[RARUrud::GetParamIndex("count", memo)].value.real, 5.0);
    ACAPI_DisposeElemMemoHdls(&memo);

    g_reverted.clear();
    ASSERT_EQ(HostServices::UserDelete({obj}), NoError);
    ASSERT_EQ(g_reverted.size(), 1u);
    // The old guid stays invalid after the revert. Code that keeps a reference to the element has
    // to replace it with this returned value.
    const API_Guid again = g_reverted[0];
    EXPECT_NE(again, obj);
    EXPECT_FALSE(HostWorld::Exists(obj));
    ASSERT_TRUE(HostWorld::Exists(again));
    ExpectSamePlacement(Get(again), before);
    // Reading allocates a new handle, which the caller has to release, as done at the end.
    API_ElementUserData back{};
    ASSERT_EQ(ACAPI_Element_GetUserData(again, &back), NoError);
    EXPECT_EQ(back.dataVersion, 3);
    ASSERT_NE(back.dataHdl, nullptr);
    EXPECT_EQ(std::string(*back.dataHdl, 4), "TVD1");
    BMKillHandle(&back.dataHdl);
}

// TranToEdit expresses a transformation as points: an origin, a begin point and an end point. The
// same output record is used for all four conversions, so each must overwrite what the one before
// left in the checked fields.
TEST_F(ElementEdits, TransformationToEditRecord)
{
    API_ActTranPars rot;
    rot.typeID = APIEdit_Rotate;
    rot.theOrigo_x = 5;
    rot.theOrigo_y = 6;
    rot.theCosA = 0.6;
    rot.theSinA = 0.8;
    API_EditPars e;
    RARUrud::TranToEdit(rot, e);
    EXPECT_EQ(e.typeID, APIEdit_Rotate);
    EXPECT_TRUE(e.withDelete);
    // The begin point lies one unit along x from the origin, 5 + 1 = 6. The end point is that arm
    // turned by the angle: 5 + 0.6 = 5.6 and 6 + 0.8 = 6.8.
    EXPECT_EQ(e.origC.x, 5.0);
    EXPECT_EQ(e.begC.x, 6.0);
    EXPECT_EQ(e.endC.x, 5.6);
    EXPECT_EQ(e.endC.y, 6.8);

    API_ActTranPars mirror;
    mirror.typeID = FourCCReversed(APIEdit_Mirror);  // the same call in the other byte order
    mirror.theOrigo_x = 1;
    mirror.theAxeVect_y = 1;
    RARUrud::TranToEdit(mirror, e);
    EXPECT_EQ(e.typeID, APIEdit_Mirror);
    // The end point is the origin plus the axis vector: (1, 0) + (0, 1) = (1, 1).
    EXPECT_EQ(e.endC.x, 1.0);
    EXPECT_EQ(e.endC.y, 1.0);

    API_ActTranPars stretch;
    stretch.typeID = APIEdit_Stretch;
    stretch.theDisp_x = 2;
    stretch.theDispZ = 9;
    RARUrud::TranToEdit(stretch, e);
    // A stretch works in the plane: the displacement of 2 in x is taken over, while the 9 in
    // height is dropped.
    EXPECT_EQ(e.endC.x, 2.0);
    EXPECT_EQ(e.endC.z, 0.0);

    API_ActTranPars other;
    other.typeID = APIEdit_VertStretch;
    RARUrud::TranToEdit(other, e);
    // A kind without a conversion gives type 0, replacing the stretch left in the record. Callers
    // can recognise it by that value, not by withDelete, which is set here too.
    EXPECT_EQ(e.typeID, 0u);
    EXPECT_TRUE(e.withDelete);
}

// ---- selection, defaults, owners, sessions -------------------------------------------------------------------------

TEST_F(ElementEdits, SelectAndZoomGivesEachElementItsOwnKind)
{
    const API_Guid obj = CreateObject(testPart, 0, 0);  // A 10 by B 4
    API_Guid polyline{}, line{};
    ASSERT_EQ(Command("Lines", [&]() -> GSErrCode {
                  API_Element pl;
                  API_ElementMemo memo{};
                  pl.header.typeID = API_PolyLineID;
                  pl.header.layer = 1;
                  // The polyline runs from (20, 20) to (30, 20), well outside the object. If its
                  // extent counted towards the zoom, the expected rectangle would not fit.
                  pl.polyLine.poly.nCoords = 2;
                  pl.polyLine.poly.nSubPolys = 1;
                  memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(3 * sizeof(API_Coord)));
                  (*memo.coords)[0] = API_Coord{-1, 0};
                  (*memo.coords)[1] = API_Coord{20, 20};
                  (*memo.coords)[2] = API_Coord{30, 20};
                  memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32)));
                  (*memo.pends)[1] = 2;
                  GSErrCode err = ACAPI_Element_Create(&pl, &memo);
                  ACAPI_DisposeElemMemoHdls(&memo);
                  polyline = pl.header.guid;
                  // Stops before the line is created, so the first error is the one reported.
                  if (err) return err;
                  API_Element ln;
                  ln.header.typeID = API_LineID;
                  ln.header.layer = 1;
                  ln.line.endC = API_Coord{1, 1};
                  err = ACAPI_Element_Create(&ln, nullptr);
                  line = ln.header.guid;
                  return err;
              }),
              NoError);
    TypVektor<API_Guid> guids;
    guids.Append(obj);
    guids.Append(polyline);
    guids.Append(line);
    RARUrud::SelectAndZoom(guids, true);
    // The selection keeps the order in which the elements were appended.
    EXPECT_EQ(HostServices::Selection(), (std::vector<API_Guid>{obj, polyline, line}));
    // Only the object has a 3D box: 10 by 4 grown by 5 % on each side.
    ASSERT_FALSE(HostServices::RecordedCalls().empty());
    // Five percent of 10 is 0.5 and of 4 is 0.2, so x runs from -0.5 to 10.5 and y from -0.2 to
    // 4.2.
    EXPECT_EQ(HostServices::RecordedCalls().back(), "ZOOM -0.5000 -0.2000 10.5000 4.2000");

    // Without any box there is no zoom; with nothing to select nothing happens.
    const size_t zooms = HostServices::RecordedCalls().size();
    TypVektor<API_Guid> lines;
    lines.Append(line);
    RARUrud::SelectAndZoom(lines, true);
    // The count is compared because the earlier zoom would still be the last recorded call.
    EXPECT_EQ(HostServices::RecordedCalls().size(), zooms);
    // The new selection replaces the old one instead of adding to it.
    EXPECT_EQ(HostServices::Selection(), (std::vector<API_Guid>{line}));
    RARUrud::SelectAndZoom(TypVektor<API_Guid>(), true);
    // An empty list leaves the existing selection alone; it is no way to clear it.
    EXPECT_EQ(HostServices::Selection(), (std::vector<API_Guid>{line}));
}

// Several small utilities share this test. The last session is deliberately left open, and
// TearDown resets its counter.
TEST_F(ElementEdits, DefaultsOwnersAndUndoSessions)
{
    API_Element def;
    def.header.typeID = API_ObjectID;
    API_ElementMemo memo{};
    ASSERT_EQ(RARUrud::GetDefaultElement(&def, &memo), NoError);
    // Both ratios are expected to be 1 and the position 0, whatever the host's current default
    // settings hold.
    EXPECT_EQ(def.object.xRatio, 1.0);
    EXPECT_EQ(def.object.yRatio, 1.0);
    EXPECT_EQ(def.object.pos.x, 0.0);
    ACAPI_DisposeElemMemoHdls(&memo);
    API_Element bad;
    bad.header.typeID = 999;
    EXPECT_NE(RARUrud::GetDefaultElement(&bad, nullptr), NoError);  // the host's refusal is reported

    const API_Guid owner = CreateObject(testPart, 0, 0);
    API_Guid owned{};
    ASSERT_EQ(Command("Owned", [&]() -> GSErrCode {
                  API_Element t;
                  t.header.typeID = API_TextID;
                  t.header.layer = 1;
                  // The text is tied to the object here, which is the link GetElementOwner has to
                  // find.
                  t.text.owner = owner;
                  GSErrCode err = ACAPI_Element_Create(&t, nullptr);
                  owned = t.header.guid;
                  return err;
              }),
              NoError);
    API_Guid found{};
    // Type 0 works without naming the element's type.
    EXPECT_EQ(RARUrud::GetElementOwner(0, owned, &found), NoError);
    EXPECT_EQ(found, owner);
    // A type that does not fit still returns NoError but sets the owner to the null guid. Callers
    // must check the guid as well as the error code.
    EXPECT_EQ(RARUrud::GetElementOwner(API_LineID, owned, &found), NoError);
    EXPECT_EQ(found, APINULLGuid);
    EXPECT_EQ(RARUrud::GetElementOwner(0, APINULLGuid, &found), APIERR_DELETED);
    EXPECT_EQ(found, APINULLGuid);

    RARUrud::CloseUndoableSession();
    // Closing without an open session leaves the counter at 0 instead of taking it below.
    EXPECT_EQ(RARUrud::undoNum, 0);
    RARUrud::OpenUndoableSession("one");
    RARUrud::OpenUndoableSession("two");
    RARUrud::CloseUndoableSession();
    // Sessions are counted: two opened and one closed leave 1.
    EXPECT_EQ(RARUrud::undoNum, 1);

    // Parameters read through the host's parameter editing.
    API_AddParType** params = nullptr;
    EXPECT_TRUE(RARUrud::GetParameters(owner, &params));
    EXPECT_EQ(Count(params), 7);
    ACAPI_DisposeAddParHdl(&params);
}

}  // namespace
