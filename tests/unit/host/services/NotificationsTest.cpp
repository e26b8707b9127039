// Element notifications seen by a directly linked add-on: the before-state of a polyline with its memo
// and user data during a user edit, the handler's own change joining the user's undo step, the
// transformation of a rotation, and teamwork ownership kept in the project file; the user's drag with
// the copy modifier.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "HostApi.hpp"
#include "HostEmu.hpp"
#include "HostServices.hpp"
#include "HostWorld.hpp"

namespace {

// Holds what the handler saw, and switches that tell it what to do. It is reached through a global
// because the observer callback receives nothing but the notification.
struct Seen {
    std::vector<Int32> kinds;
    double beforeX1 = 0.0;       // first vertex x of the polyline before the edit
    // A value of -1 means the before-state was never read, while 0 means it was read and had no
    // user data.
    GSSize beforeUserDataSize = -1;
    API_ActTranPars tran;
    API_Guid follower{};         // moved by the handler at the batch end
    // It stays -1 until the handler has tried its change, so NoError proves that the change was
    // made and accepted.
    GSErrCode followerErr = -1;
    bool writeOnUndoRedo = false;           // the handler tries to change what undo and redo notify
    std::vector<GSErrCode> undoRedoWrites;  // what those attempts answered
};
Seen g_seen;

// The observer callback installed by Init. It logs every notification and then takes up to three
// further steps: reading the before-state on a polyline edit, trying writes during undo and redo,
// and moving the follower at the end of a batch. It reports NoError in every case, and results
// reach the tests through g_seen.
GSErrCode Handler(const API_NotifyElementType* n)
{
    g_seen.kinds.push_back(n->notifID);
    if (n->notifID == APINotifyElement_Edit && n->elemHead.typeID == API_PolyLineID) {
        API_Element before;
        before.header.guid = n->elemHead.guid;
        API_ElementMemo memo{};
        API_ElementUserData ud{};
        // The guid in before selects the element, and the call fills in its state from before the
        // edit. Vertices are counted from index 1, so coords[1] is the first one.
        if (ACAPI_Notify_GetParentElement(&before, &memo, APIMemoMask_Polygon, &ud) == NoError) {
            g_seen.beforeX1 = (*memo.coords)[1].x;
            g_seen.beforeUserDataSize = ud.dataHdl ? BMGetHandleSize(ud.dataHdl) : 0;
        }
        // Cleanup runs whether or not the read succeeded. Both structs start zeroed, so a handle
        // that was not filled is null.
        ACAPI_DisposeElemMemoHdls(&memo);
        if (ud.dataHdl) BMKillHandle(&ud.dataHdl);
        ACAPI_Notify_GetTranParams(&g_seen.tran);
    }
    // The range test covers the undo and redo kinds together and depends on their ids lying in one
    // run between these two constants.
    if (g_seen.writeOnUndoRedo && n->notifID >= APINotifyElement_Undo_Created && n->notifID <= APINotifyElement_Redo_Deleted) {
        // A complete small edit: read the element, then change its pen alone through the mask. The
        // first error is returned, so the recorded value tells which refusal was met.
        auto move = [&]() -> GSErrCode {
            API_Element e;
            e.header.guid = n->elemHead.guid;
            if (GSErrCode err = ACAPI_Element_Get(&e)) return err;
            API_Element mask;
            ACAPI_ELEMENT_MASK_SET(mask, API_PolyLineType, linePen);
            e.polyLine.linePen = 7;
            return ACAPI_Element_Change(&e, &mask, nullptr, 0, true);
        };
        // Each notification adds two answers in a fixed order: first the bare change, then the
        // same change inside an undoable command of its own. The expected list in the undo test
        // depends on this order.
        g_seen.undoRedoWrites.push_back(move());
        g_seen.undoRedoWrites.push_back(ACAPI_CallUndoableCommand("Handler", move));
    }
    if (n->notifID == APINotifyElement_EndEvents && !IsNullGuid(g_seen.follower)) {
        // The add-on's own change at the batch end: allowed, and part of the user's step.
        API_Element e;
        // The element is read first so that the shift adds to its current position. The mask
        // limits the change to pos, and a null follower guid switches this whole step off.
        e.header.guid = g_seen.follower;
        ACAPI_Element_Get(&e);
        e.hotspot.pos.x += 10.0;
        API_Element mask;
        ACAPI_ELEMENT_MASK_SET(mask, API_HotspotType, pos);
        g_seen.followerErr = ACAPI_Element_Change(&e, &mask, nullptr, 0, true);
    }
    return NoError;
}

API_AddonType Check(API_EnvirParams*) { return APIAddon_Preload; }
GSErrCode Register() { return NoError; }
// Installing the observer is not enough to receive edits. Each element must also be attached,
// which CreatePolyline does.
GSErrCode Init() { return ACAPI_Notify_InstallElementObserver(Handler); }
GSErrCode Free() { return NoError; }

class NotifyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostServices::UnloadAddOn();
        HostEmu::ResetProject();
        HostWorld::ResetProject();
        // The entry points are functions of this test program, so the path passed along with them
        // does not have to name a real library.
        HostServices::EntryPoints ep{Check, Register, Init, Free, nullptr};
        std::string error;
        ASSERT_TRUE(HostServices::LoadAddOnEntryPoints(ep, "/tmp/NotifyAddOn.so", &error)) << error;
        // The record is cleared after loading, so whatever the handler noted in earlier tests or
        // while loading does not count.
        g_seen = Seen();
    }
    void TearDown() override { HostServices::UnloadAddOn(); }

    // Makes a two-vertex polyline on the x axis with 16 bytes of user data and an attached
    // observer, all in one undo step. The guid leaves the lambda by reference and stays null if
    // creation fails.
    static API_Guid CreatePolyline(double x0, double x1)
    {
        API_Guid guid{};
        // EXPECT is used because a gtest ASSERT returns without a value and does not compile in a
        // function that returns a guid.
        EXPECT_EQ(ACAPI_CallUndoableCommand("Create Polyline", [&]() -> GSErrCode {
                      API_Element e;
                      e.header.typeID = API_PolyLineID;
                      e.header.layer = 1;
                      e.polyLine.poly.nCoords = 2;
                      e.polyLine.poly.nSubPolys = 1;
                      API_ElementMemo memo{};
                      // Index 0 is unused in these arrays, so two vertices need three coordinates,
                      // and one contour needs two ends, with pends[1] holding the index of its
                      // last vertex.
                      memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(3 * sizeof(API_Coord)));
                      (*memo.coords)[1] = {x0, 0.0};
                      (*memo.coords)[2] = {x1, 0.0};
                      memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32)));
                      (*memo.pends)[1] = 2;
                      GSErrCode err = ACAPI_Element_Create(&e, &memo);
                      // The memo is released before the error is looked at, so the failing path
                      // does not leak it.
                      ACAPI_DisposeElemMemoHdls(&memo);
                      if (err) return err;
                      guid = e.header.guid;
                      API_ElementUserData ud{};
                      ud.dataVersion = 2;
                      ud.platformSign = API_PlatformSign_mm;
                      ud.dataHdl = BMAllocateHandle(16);
                      err = ACAPI_Element_SetUserData(&e.header, &ud);
                      // The handle still belongs to this code after the call and is released on
                      // success and failure alike.
                      BMKillHandle(&ud.dataHdl);
                      if (err) return err;
                      return ACAPI_Element_AttachObserver(guid);
                  }),
                  NoError);
        return guid;
    }
    // The hotspot gets no observer, so the notification lists below contain the polyline alone,
    // even when the handler moves the hotspot.
    static API_Guid CreateHotspot()
    {
        API_Guid guid{};
        EXPECT_EQ(ACAPI_CallUndoableCommand("Create Hotspot", [&]() -> GSErrCode {
                      API_Element e;
                      e.header.typeID = API_HotspotID;
                      e.header.layer = 1;
                      GSErrCode err = ACAPI_Element_Create(&e, nullptr);
                      guid = e.header.guid;
                      return err;
                  }),
                  NoError);
        return guid;
    }
};

TEST_F(NotifyTest, BeforeStateWithMemoAndUserDataAndHandlerChangesJoinTheStep)
{
    API_Guid line = CreatePolyline(1.0, 4.0);
    API_Guid follower = CreateHotspot();
    g_seen.follower = follower;
    ASSERT_EQ(HostServices::UserMove({line}, 2.0, 0.0), NoError);
    // One batch is expected: the begin mark -1, one edit 4 for the polyline, and the end mark -2.
    EXPECT_EQ(g_seen.kinds, (std::vector<Int32>{-1, 4, -2}));
    // The drag took the first vertex from 1.0 to 3.0, so reading 1.0 proves that the handler was
    // given the earlier state and not the current one.
    EXPECT_EQ(g_seen.beforeX1, 1.0);
    EXPECT_EQ(g_seen.beforeUserDataSize, 16);
    EXPECT_EQ(g_seen.tran.typeID, APIEdit_Drag);
    EXPECT_EQ(g_seen.tran.theDisp_x, 2.0);
    EXPECT_EQ(g_seen.followerErr, NoError);

    API_Element h;
    h.header.guid = follower;
    ASSERT_EQ(ACAPI_Element_Get(&h), NoError);
    // The hotspot was created at 0.0 and moved by 10.0 once, at the end of the single batch.
    EXPECT_EQ(h.hotspot.pos.x, 10.0);
    // One undo takes back the user's drag and the handler's change together.
    g_seen.follower = APINULLGuid;
    // The follower was set to null first, because the undo sends a batch with an end of its own
    // and the handler would move the hotspot again.
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    ASSERT_EQ(ACAPI_Element_Get(&h), NoError);
    EXPECT_EQ(h.hotspot.pos.x, 0.0);
    // The newest remaining step is the creation of the hotspot, so neither the drag nor the
    // handler's change has left a step behind.
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Create Hotspot");
}

// Undo and redo are the host's own: their notifications come with no step open, so a handler's change
// is refused, an undoable command of its own as well (it would cut the redo list), and both restore the
// whole project exactly.
TEST_F(NotifyTest, HandlerWritesDuringUndoAndRedoBatchesAreRefused)
{
    API_Guid line = CreatePolyline(1.0, 4.0);
    g_seen.follower = CreateHotspot();
    auto path = (std::filesystem::temp_directory_path() / ("tervalon_undo_" + std::to_string(::getpid()) + ".tvp")).string();
    // Takes a snapshot by saving to the same file and returning its bytes. Comparing two snapshots
    // covers the whole saved project, not just the elements the test knows about.
    auto project = [&] {
        EXPECT_TRUE(HostServices::SaveProject(path));
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string before = project();
    ASSERT_EQ(HostServices::UserMove({line}, 2.0, 0.0), NoError);  // the handler moves the hotspot too
    const std::string moved = project();
    // Guards the later comparisons: if the move had not altered the file, finding it equal after
    // undo would prove nothing.
    ASSERT_FALSE(before == moved);

    // The end-of-batch move is switched off and the write attempts are switched on, so any
    // difference after undo or redo would come from those attempts or from undo and redo
    // themselves.
    g_seen.follower = APINULLGuid;
    g_seen.writeOnUndoRedo = true;
    const bool wasStrict = HostEmu::IsStrict();
    HostEmu::SetStrict(false);  // a strict run fails on the attempt; here its answers show
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_TRUE(project() == before) << "undo left the project otherwise than before the move";
    // The one redo step is still there, so the undoable command tried by the handler during the
    // undo has not cut the list.
    EXPECT_EQ(HostWorld::RedoStepNames().size(), 1u);
    ASSERT_EQ(HostServices::UserRedo(), NoError);
    EXPECT_TRUE(project() == moved) << "redo left the project otherwise than after the move";
    HostEmu::SetStrict(wasStrict);
    std::filesystem::remove(path);
    // One polyline notification in the undo and one in the redo give two answers each. The bare
    // change lacks an undo scope, and the command is refused outright.
    EXPECT_EQ(g_seen.undoRedoWrites,
              (std::vector<GSErrCode>{APIERR_NEEDSUNDOSCOPE, APIERR_REFUSEDCMD, APIERR_NEEDSUNDOSCOPE, APIERR_REFUSEDCMD}));
}

TEST_F(NotifyTest, RotationAndMirrorTransformations)
{
    API_Guid line = CreatePolyline(0.0, 1.0);
    // A quarter turn has cosine 0 and sine 1. M_PI / 2 is not exact in floating point, so the two
    // are compared with a tolerance. Each user action overwrites g_seen.tran, so it has to be
    // checked before the next one.
    ASSERT_EQ(HostServices::UserRotate({line}, 1.0, 2.0, M_PI / 2), NoError);
    EXPECT_EQ(g_seen.tran.typeID, APIEdit_Rotate);
    EXPECT_EQ(g_seen.tran.theOrigo_x, 1.0);
    EXPECT_EQ(g_seen.tran.theOrigo_y, 2.0);
    EXPECT_NEAR(g_seen.tran.theCosA, 0.0, 1e-12);
    EXPECT_NEAR(g_seen.tran.theSinA, 1.0, 1e-12);
    // The axis runs from (0, 0) to (0, 3). The handler must see its direction at unit length, so
    // (0, 3) becomes (0, 1).
    ASSERT_EQ(HostServices::UserMirror({line}, 0.0, 0.0, 0.0, 3.0), NoError);
    EXPECT_EQ(g_seen.tran.typeID, APIEdit_Mirror);
    EXPECT_EQ(g_seen.tran.theAxeVect_x, 0.0);
    EXPECT_EQ(g_seen.tran.theAxeVect_y, 1.0);
    ASSERT_EQ(HostServices::UserElevate({line}, 1.5), NoError);
    EXPECT_EQ(g_seen.tran.typeID, APIEdit_Elevate);
    EXPECT_EQ(g_seen.tran.theDispZ, 1.5);
}

TEST_F(NotifyTest, VertexEditIsAnEditWithTheEarlierPolygon)
{
    API_Guid line = CreatePolyline(1.0, 4.0);
    API_Element e;
    e.header.guid = line;
    ASSERT_EQ(ACAPI_Element_Get(&e), NoError);
    API_ElementMemo memo{};
    // Three vertices plus the unused index 0 make four coordinates. The edit therefore replaces
    // the two-vertex polygon with one of another size, not just with moved points.
    memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(4 * sizeof(API_Coord)));
    (*memo.coords)[1] = {7.0, 0.0};
    (*memo.coords)[2] = {8.0, 1.0};
    (*memo.coords)[3] = {9.0, 0.0};
    memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32)));
    (*memo.pends)[1] = 3;
    // The counts in the element have to agree with the memo: three vertices and one contour, whose
    // end is 3.
    e.polyLine.poly = API_Polygon{3, 1, 0};
    API_Element mask;
    // The mask names only poly, so the other fields of e are not part of the edit.
    ACAPI_ELEMENT_MASK_SET(mask, API_PolyLineType, poly);
    ASSERT_EQ(HostServices::UserEditShape(line, e, mask, &memo, APIMemoMask_Polygon), NoError);
    ACAPI_DisposeElemMemoHdls(&memo);
    EXPECT_EQ(g_seen.kinds, (std::vector<Int32>{-1, 4, -2}));
    // The handler saw the old first vertex at 1.0, while the memo read back below already holds
    // 7.0.
    EXPECT_EQ(g_seen.beforeX1, 1.0);
    EXPECT_EQ(g_seen.tran.typeID, APIEdit_Stretch);
    API_ElementMemo now{};
    ASSERT_EQ(ACAPI_Element_GetMemo(line, &now, APIMemoMask_Polygon), NoError);
    EXPECT_EQ((*now.coords)[1].x, 7.0);
    ACAPI_DisposeElemMemoHdls(&now);
}

TEST_F(NotifyTest, TeamworkStateAndOwnersSurviveTheProjectFile)
{
    // Teamwork is switched on before the hotspots are made, so both belong to the current member 2
    // until b is handed to member 5.
    HostServices::SetTeamwork(true, 2);
    HostServices::AddMember(2, "Two", "two");
    HostServices::AddMember(5, "Five", "five");
    API_Guid a = CreateHotspot();
    API_Guid b = CreateHotspot();
    HostServices::SetOwner(b, 5);
    auto path = (std::filesystem::temp_directory_path() / ("tervalon_notify_" + std::to_string(::getpid()) + ".tvp")).string();
    ASSERT_TRUE(HostServices::SaveProject(path));
    // The new project drops the teamwork state, so everything checked after opening must have been
    // read from the file.
    HostServices::NewProject();
    EXPECT_FALSE(HostServices::IsTeamwork());
    ASSERT_TRUE(HostServices::OpenProject(path));
    std::filesystem::remove(path);
    EXPECT_TRUE(HostServices::IsTeamwork());
    EXPECT_EQ(HostServices::CurrentMember(), 2);
    EXPECT_EQ(HostServices::OwnerOf(a), 2);
    EXPECT_EQ(HostServices::OwnerOf(b), 5);
    API_SharingInfo sharing;
    ASSERT_EQ(ACAPI_Environment(APIEnv_ProjectSharingID, &sharing), NoError);
    EXPECT_EQ(sharing.nUsers, 2);
    GSHandle h = reinterpret_cast<GSHandle>(sharing.userInfo);
    BMKillHandle(&h);
}

}  // namespace

// The user's drag with the copy modifier: copies carry parameters, memo and user data but no links or
// observer; each object copy is announced once as a Copy in one batch after the operation, the
// originals get nothing; one undo step takes the copies away again.
namespace dragcopy {
namespace {

// The record for the drag-copy tests, kept in a namespace of its own so that its name and those of
// the entry points do not clash with the ones above.
struct Seen {
    std::vector<Int32> kinds;
    std::vector<API_Guid> copies;  // guids of the Copy notifications
    API_ActTranPars tran;
    // It starts as NoError so that an error found later proves the handler asked for a
    // before-state and was refused.
    GSErrCode parentErr = NoError;
    std::vector<API_Elem_Head> newHeads;  // headers of the New notifications
    bool deleteOthersOnNew = false;       // the first New notification deletes the batch's other objects
    std::vector<API_Guid> batch;          // the objects of that batch
    API_AttributeIndex createOnNew = 0;   // the library part of an object the first New notification makes
    API_Guid made{};                      // that object
};
Seen g_seen;

// Observer and new-element handler at once, as the add-on has it: a new or copied object gets an
// observer attached.
GSErrCode Handler(const API_NotifyElementType* n)
{
    g_seen.kinds.push_back(n->notifID);
    if (n->notifID == APINotifyElement_Copy) {
        g_seen.copies.push_back(n->elemHead.guid);
        ACAPI_Notify_GetTranParams(&g_seen.tran);
        // A copy has no earlier state, so this request is expected to fail. It asks for neither
        // memo nor user data, which leaves nothing to release.
        API_Element before;
        before.header.guid = n->elemHead.guid;
        g_seen.parentErr = ACAPI_Notify_GetParentElement(&before, nullptr, 0, nullptr);
        // Without this attachment the later undo of the drag copy would not be reported for the
        // object copy.
        ACAPI_Element_AttachObserver(n->elemHead.guid);
    }
    if (n->notifID == APINotifyElement_New) {
        g_seen.newHeads.push_back(n->elemHead);
        // The header was pushed just above, so a size of 1 means the first New. The deletion thus
        // happens once, while the other notifications of the batch are still to come.
        if (g_seen.deleteOthersOnNew && g_seen.newHeads.size() == 1) {
            GS::Array<API_Guid> others;
            for (const API_Guid& g : g_seen.batch)
                if (g != n->elemHead.guid) others.Push(g);
            ACAPI_Element_Delete(others);
        }
        // The object made here brings a New notification of its own. The size test stops that one
        // from making yet another object, and so on without end.
        if (g_seen.createOnNew > 0 && g_seen.newHeads.size() == 1) {
            API_Element e;
            e.header.typeID = API_ObjectID;
            e.header.variationID = APIVarId_Symb;
            e.header.layer = 1;
            e.object.libInd = g_seen.createOnNew;
            e.object.pos = {9.0, 9.0};
            e.object.xRatio = e.object.yRatio = 1.0;
            if (ACAPI_Element_Create(&e, nullptr) == NoError) g_seen.made = e.header.guid;
        }
    }
    return NoError;
}

API_AddonType Check(API_EnvirParams*) { return APIAddon_Preload; }
GSErrCode Register() { return NoError; }
// Handler takes both roles. The catcher reports new elements of the object type alone, which is
// why copies of other types stay silent, and the observer covers elements that have been attached.
GSErrCode Init()
{
    API_ToolBoxItem objects{API_ObjectID, 0};
    if (GSErrCode err = ACAPI_Notify_CatchNewElement(&objects, Handler)) return err;
    return ACAPI_Notify_InstallElementObserver(Handler);
}
GSErrCode Free() { return NoError; }

class DragCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostServices::UnloadAddOn();
        HostEmu::ResetProject();
        HostWorld::ResetProject();
        std::string error;
        ASSERT_TRUE(HostWorld::LoadLibrary(TERVALON_SOURCE_DIR "/tests/unit/host/services/data/test_part.json", &error))
            << error;
        // Looked up once per test, because objects can only be placed with the index of the loaded
        // library part.
        libInd = HostWorld::FindLibPart("{5E1A0C3B-2D4F-4A61-9B7E-0C8D2F3A4B5C}");
        ASSERT_GT(libInd, 0);
        HostServices::EntryPoints ep{Check, Register, Init, Free, nullptr};
        // g_seen is not reset here. The tests assign a fresh Seen themselves, those with prepared
        // elements only after making them, so that notifications from the preparation are dropped.
        ASSERT_TRUE(HostServices::LoadAddOnEntryPoints(ep, "/tmp/DragCopyAddOn.so", &error)) << error;
    }
    void TearDown() override
    {
        // One test turns teamwork on, and it is turned off here so that it does not outlast that
        // test.
        HostServices::SetTeamwork(false);
        HostServices::UnloadAddOn();
    }

    // Attaches 16 bytes that all hold fill. Objects use 0xAB and polylines 0xCD, so a copy that
    // received the wrong element's data would show.
    static void SetUserData(API_Element& e, unsigned char fill)
    {
        API_ElementUserData ud{};
        ud.dataVersion = 2;
        ud.platformSign = API_PlatformSign_mm;
        ud.dataHdl = BMAllocateHandle(16);
        std::memset(*ud.dataHdl, fill, 16);
        ACAPI_Element_SetUserData(&e.header, &ud);
        BMKillHandle(&ud.dataHdl);
    }

    // An observed object with user data at (x, y), linked to `linkTo` when given.
    API_Guid CreateObject(double x, double y, API_AttributeIndex layer = 1, const API_Guid& linkTo = APINULLGuid)
    {
        API_Guid guid{};
        EXPECT_EQ(ACAPI_CallUndoableCommand("Create Object", [&]() -> GSErrCode {
                      API_Element e;
                      e.header.typeID = API_ObjectID;
                      e.header.variationID = APIVarId_Symb;
                      e.header.layer = layer;
                      e.object.libInd = libInd;
                      e.object.pos = {x, y};
                      e.object.level = 1.0;
                      e.object.xRatio = e.object.yRatio = 1.0;
                      if (GSErrCode err = ACAPI_Element_Create(&e, nullptr)) return err;
                      guid = e.header.guid;
                      SetUserData(e, 0xAB);
                      // The link needs the guid that creation has just assigned, so it cannot be
                      // set any earlier. A null linkTo leaves the object without links.
                      if (!IsNullGuid(linkTo))
                          if (GSErrCode err = ACAPI_Element_Link(guid, linkTo, 2)) return err;
                      return ACAPI_Element_AttachObserver(guid);
                  }),
                  NoError);
        return guid;
    }
    static API_Guid CreatePolyline()
    {
        API_Guid guid{};
        EXPECT_EQ(ACAPI_CallUndoableCommand("Create Polyline", [&]() -> GSErrCode {
                      API_Element e;
                      e.header.typeID = API_PolyLineID;
                      e.header.layer = 1;
                      e.polyLine.poly.nCoords = 2;
                      e.polyLine.poly.nSubPolys = 1;
                      API_ElementMemo memo{};
                      memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(3 * sizeof(API_Coord)));
                      (*memo.coords)[1] = {0.0, 0.0};
                      (*memo.coords)[2] = {4.0, 0.0};
                      memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32)));
                      (*memo.pends)[1] = 2;
                      GSErrCode err = ACAPI_Element_Create(&e, &memo);
                      ACAPI_DisposeElemMemoHdls(&memo);
                      if (err) return err;
                      guid = e.header.guid;
                      SetUserData(e, 0xCD);
                      return ACAPI_Element_AttachObserver(guid);
                  }),
                  NoError);
        return guid;
    }
    // Reads one numeric parameter from the element's memo by name. A result of -1.0 means that the
    // element has no parameters or none of that name, so tests should not use -1.0 as a real
    // value.
    static double Param(const API_Guid& guid, const char* name)
    {
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars), NoError);
        double value = -1.0;
        if (memo.params != nullptr) {
            GSSize n = BMGetHandleSize(reinterpret_cast<GSHandle>(memo.params)) / static_cast<GSSize>(sizeof(API_AddParType));
            for (GSSize i = 0; i < n; ++i)
                if (std::strcmp((*memo.params)[i].name, name) == 0) value = (*memo.params)[i].value.real;
        }
        ACAPI_DisposeElemMemoHdls(&memo);
        return value;
    }
    // The bytes are copied into a vector before the handle is released, so the result stays valid.
    // An element whose data handle is null gives an empty vector.
    static std::vector<unsigned char> UserData(const API_Guid& guid)
    {
        API_ElementUserData ud{};
        EXPECT_EQ(ACAPI_Element_GetUserData(guid, &ud), NoError);
        std::vector<unsigned char> out;
        if (ud.dataHdl) {
            out.assign(reinterpret_cast<unsigned char*>(*ud.dataHdl),
                       reinterpret_cast<unsigned char*>(*ud.dataHdl) + BMGetHandleSize(ud.dataHdl));
            BMKillHandle(&ud.dataHdl);
        }
        return out;
    }
    static API_Element Get(const API_Guid& guid)
    {
        API_Element e;
        e.header.guid = guid;
        EXPECT_EQ(ACAPI_Element_Get(&e), NoError);
        return e;
    }
    static std::string G(const API_Guid& g) { return APIGuidToString(g).ToUtf8(); }

    Int32 libInd = 0;
};

TEST_F(DragCopyTest, ObjectCopiesAreAnnouncedAsCopiesAndCarryEverythingButLinks)
{
    // The polyline is made first because the object links to it.
    API_Guid line = CreatePolyline();
    API_Guid object = CreateObject(1.0, 2.0, 1, line);
    // The value is set on the placed object, so finding 2.5 on the copy shows that the copy takes
    // the object's own parameters.
    ASSERT_EQ(HostWorld::UserSetParameter(object, "A", 2.5), NoError);
    // Both logs, the host's and the handler's, are emptied so that the drag copy alone shows in
    // them.
    HostServices::ClearNotifications();
    g_seen = Seen();

    std::vector<API_Guid> created;
    // The new guids come back in the order of the input: created[0] is the object copy and
    // created[1] the polyline copy.
    ASSERT_EQ(HostServices::UserDragCopy({object, line}, 2.0, 3.0, 0.5, &created), NoError);
    ASSERT_EQ(created.size(), 2u);
    // The originals did not change: no Edit. The polyline copy has no catcher: nothing. The object copy:
    // one Copy in one batch, with the drag readable and no before-state.
    EXPECT_EQ(HostServices::Notifications(), (std::vector<std::string>{"begin", "2 " + G(created[0]), "end"}));
    EXPECT_EQ(g_seen.kinds, (std::vector<Int32>{-1, 2, -2}));
    EXPECT_EQ(g_seen.tran.typeID, APIEdit_Drag);
    EXPECT_EQ(g_seen.tran.theDisp_x, 2.0);
    EXPECT_EQ(g_seen.tran.theDisp_y, 3.0);
    EXPECT_EQ(g_seen.tran.theDispZ, 0.5);
    EXPECT_NE(g_seen.parentErr, NoError);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Drag Copy");

    API_Element orig = Get(object), copy = Get(created[0]);
    EXPECT_EQ(orig.object.pos.x, 1.0);
    // The copy lies at the original's place plus the drag: x 1.0 + 2.0 = 3.0, y 2.0 + 3.0 = 5.0
    // and level 1.0 + 0.5 = 1.5.
    EXPECT_EQ(copy.object.pos.x, 3.0);
    EXPECT_EQ(copy.object.pos.y, 5.0);
    EXPECT_EQ(copy.object.level, 1.5);
    EXPECT_EQ(copy.object.libInd, libInd);
    EXPECT_EQ(Param(created[0], "A"), 2.5);
    EXPECT_EQ(UserData(created[0]), std::vector<unsigned char>(16, 0xAB));
    GS::Array<API_Guid> links;
    // The copy must have no link, while the original read next must still have its one link to the
    // polyline.
    ASSERT_EQ(ACAPI_Element_GetLinks(created[0], &links), NoError);
    EXPECT_EQ(links.GetSize(), 0u);
    ASSERT_EQ(ACAPI_Element_GetLinks(object, &links), NoError);
    EXPECT_EQ(links.GetSize(), 1u);

    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(created[1], &memo, APIMemoMask_Polygon), NoError);
    // The vertices moved by the same drag: the first x is 0.0 + 2.0 = 2.0, the second 4.0 + 2.0 =
    // 6.0, and y is 0.0 + 3.0 = 3.0.
    EXPECT_EQ((*memo.coords)[1].x, 2.0);
    EXPECT_EQ((*memo.coords)[2].x, 6.0);
    EXPECT_EQ((*memo.coords)[2].y, 3.0);
    ACAPI_DisposeElemMemoHdls(&memo);
    EXPECT_EQ(UserData(created[1]), std::vector<unsigned char>(16, 0xCD));

    // One undo removes both copies; the object copy, observed by the handler since its Copy, is reported
    // as an undone creation, the unobserved polyline copy not at all.
    g_seen = Seen();
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_FALSE(HostWorld::Exists(created[0]));
    EXPECT_FALSE(HostWorld::Exists(created[1]));
    EXPECT_TRUE(HostWorld::Exists(object));
    EXPECT_EQ(g_seen.kinds, (std::vector<Int32>{-1, 11, -2}));
    // The original object and polyline are what remains.
    EXPECT_EQ(HostWorld::ElementCount(), 2);
}

// Objects of the given part along the x axis, made in one undoable command; their guids go to the batch seen.
GSErrCode CreateObjectsInOneCommand(int count, Int32 libInd)
{
    // The New notifications reach the handler after the whole command has run, so g_seen.batch is
    // complete by the time the handler picks the other objects from it. The first failing creation
    // ends the command with its error.
    return ACAPI_CallUndoableCommand("Create Objects", [&]() -> GSErrCode {
        for (int i = 0; i < count; ++i) {
            API_Element e;
            e.header.typeID = API_ObjectID;
            e.header.variationID = APIVarId_Symb;
            e.header.layer = 1;
            e.object.libInd = libInd;
            e.object.pos = {static_cast<double>(i), 0.0};
            e.object.xRatio = e.object.yRatio = 1.0;
            if (GSErrCode err = ACAPI_Element_Create(&e, nullptr)) return err;
            g_seen.batch.push_back(e.header.guid);
        }
        return NoError;
    });
}

TEST_F(DragCopyTest, NewElementNotificationsCarryTheHeadersTheBatchFoundThoughAHandlerDeletedTheElementsFirst)
{
    g_seen = Seen();
    // On the first New the handler deletes the other two objects. The remaining two notifications
    // must still arrive, in creation order, with guid, type and layer as they were before the
    // deletion.
    g_seen.deleteOthersOnNew = true;
    ASSERT_EQ(CreateObjectsInOneCommand(3, libInd), NoError);
    ASSERT_EQ(g_seen.newHeads.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(g_seen.newHeads[i].guid, g_seen.batch[i]) << i;
        EXPECT_EQ(g_seen.newHeads[i].typeID, API_ObjectID) << i;
        EXPECT_EQ(g_seen.newHeads[i].layer, 1) << i;
    }
    // The first object survives because the handler leaves out the one it is being told about. The
    // second being gone proves that the deletion really took place.
    EXPECT_TRUE(HostWorld::Exists(g_seen.batch[0]));
    EXPECT_FALSE(HostWorld::Exists(g_seen.batch[1]));
}

TEST_F(DragCopyTest, AnObjectAHandlerMakesOnANewElementNotificationIsAnnouncedInABatchOfItsOwn)
{
    g_seen = Seen();
    // The library index doubles as the switch: any value above 0 makes the handler place one more
    // object on the first New.
    g_seen.createOnNew = libInd;
    ASSERT_EQ(CreateObjectsInOneCommand(2, libInd), NoError);
    ASSERT_FALSE(IsNullGuid(g_seen.made));
    // Two objects from the command and one from the handler. The extra one comes last, after the
    // batch that was running when it was made.
    ASSERT_EQ(g_seen.newHeads.size(), 3u);
    EXPECT_EQ(g_seen.newHeads[0].guid, g_seen.batch[0]);
    EXPECT_EQ(g_seen.newHeads[1].guid, g_seen.batch[1]);
    EXPECT_EQ(g_seen.newHeads[2].guid, g_seen.made);
    // The expected course is begin, New, New, end, then begin, New, end. Two begin marks show that
    // the third object was not slipped into the batch still being delivered.
    const auto begins = std::count(g_seen.kinds.begin(), g_seen.kinds.end(), APINotifyElement_BeginEvents);
    EXPECT_EQ(begins, 2);
}

TEST_F(DragCopyTest, LocksAndReservationsOfTheOriginalsDoNotRefuseLayersAndBadInputDo)
{
    API_Guid object = CreateObject(0.0, 0.0);
    API_AttributeIndex layer = HostWorld::CreateLayer("Locked");
    // The object is placed before its layer is locked, because a locked layer is what makes the
    // host refuse new copies below.
    API_Guid onLocked = CreateObject(5.0, 0.0, layer);
    ASSERT_TRUE(HostWorld::SetLayerFlags(layer, APILay_Locked));
    ASSERT_EQ(HostWorld::UserLock({object}, true), NoError);
    HostServices::SetTeamwork(true, 1);
    // The original is now both locked and held by member 2 while member 1 is working, the two
    // conditions that must not stop a copy.
    HostServices::SetOwner(object, 2);
    std::size_t steps = HostWorld::UndoStepNames().size();

    // The first two lists begin with an object that could be copied, so they also show that one
    // bad entry refuses the whole request. The made-up guid matches no element, and the empty list
    // counts as bad parameters.
    struct Case {
        std::vector<API_Guid> guids;
        GSErrCode err;
    } refused[] = {
        {{object, onLocked}, APIERR_LAYERLOCKED},
        {{object, API_Guid{1, 2, 3, {4}}}, APIERR_DELETED},
        {{}, APIERR_BADPARS},
    };
    for (const Case& c : refused) {
        std::vector<API_Guid> created;
        EXPECT_EQ(HostServices::UserDragCopy(c.guids, 1.0, 0.0, 0.0, &created), c.err);
        EXPECT_TRUE(created.empty());
    }
    // After the three refusals the element count and the undo list are as before, so no partial
    // copy and no empty step was left.
    EXPECT_EQ(HostWorld::ElementCount(), 2);
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);

    // A locked element held by another member is copied: the copy is unlocked and the current member's.
    g_seen = Seen();
    std::vector<API_Guid> created;
    // Only the height changes, by 1.0, which is why the handler sees an elevation here and not a
    // drag.
    ASSERT_EQ(HostServices::UserDragCopy({object}, 0.0, 0.0, 1.0, &created), NoError);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(g_seen.copies, created);
    EXPECT_EQ(g_seen.tran.typeID, APIEdit_Elevate);  // a vertical drag, as with the plain drag
    EXPECT_EQ(Get(created[0]).header.lockId, 0);
    EXPECT_EQ(HostServices::OwnerOf(created[0]), 1);
    EXPECT_EQ(HostServices::OwnerOf(object), 2);
    // The original keeps its level of 1.0 and its owner, as only the copy was raised.
    EXPECT_EQ(Get(object).object.level, 1.0);
}

}  // namespace

}  // namespace dragcopy
