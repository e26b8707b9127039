// Element notifications seen by a directly linked add-on: the before-state of a polyline with its memo
// and user data during a user edit, the handler's own change joining the user's undo step, the
// transformation of a rotation, and teamwork ownership kept in the project file.
#include <gtest/gtest.h>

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

struct Seen {
    std::vector<Int32> kinds;
    double beforeX1 = 0.0;       // first vertex x of the polyline before the edit
    GSSize beforeUserDataSize = -1;
    API_ActTranPars tran;
    API_Guid follower{};         // moved by the handler at the batch end
    GSErrCode followerErr = -1;
    bool writeOnUndoRedo = false;           // the handler tries to change what undo and redo notify
    std::vector<GSErrCode> undoRedoWrites;  // what those attempts answered
};
Seen g_seen;

GSErrCode Handler(const API_NotifyElementType* n)
{
    g_seen.kinds.push_back(n->notifID);
    if (n->notifID == APINotifyElement_Edit && n->elemHead.typeID == API_PolyLineID) {
        API_Element before;
        before.header.guid = n->elemHead.guid;
        API_ElementMemo memo{};
        API_ElementUserData ud{};
        if (ACAPI_Notify_GetParentElement(&before, &memo, APIMemoMask_Polygon, &ud) == NoError) {
            g_seen.beforeX1 = (*memo.coords)[1].x;
            g_seen.beforeUserDataSize = ud.dataHdl ? BMGetHandleSize(ud.dataHdl) : 0;
        }
        ACAPI_DisposeElemMemoHdls(&memo);
        if (ud.dataHdl) BMKillHandle(&ud.dataHdl);
        ACAPI_Notify_GetTranParams(&g_seen.tran);
    }
    if (g_seen.writeOnUndoRedo && n->notifID >= APINotifyElement_Undo_Created && n->notifID <= APINotifyElement_Redo_Deleted) {
        auto move = [&]() -> GSErrCode {
            API_Element e;
            e.header.guid = n->elemHead.guid;
            if (GSErrCode err = ACAPI_Element_Get(&e)) return err;
            API_Element mask;
            ACAPI_ELEMENT_MASK_SET(mask, API_PolyLineType, linePen);
            e.polyLine.linePen = 7;
            return ACAPI_Element_Change(&e, &mask, nullptr, 0, true);
        };
        g_seen.undoRedoWrites.push_back(move());
        g_seen.undoRedoWrites.push_back(ACAPI_CallUndoableCommand("Handler", move));
    }
    if (n->notifID == APINotifyElement_EndEvents && !IsNullGuid(g_seen.follower)) {
        // The add-on's own change at the batch end: allowed, and part of the user's step.
        API_Element e;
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
GSErrCode Init() { return ACAPI_Notify_InstallElementObserver(Handler); }
GSErrCode Free() { return NoError; }

class NotifyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostServices::UnloadAddOn();
        HostEmu::ResetProject();
        HostWorld::ResetProject();
        HostServices::EntryPoints ep{Check, Register, Init, Free, nullptr};
        std::string error;
        ASSERT_TRUE(HostServices::LoadAddOnEntryPoints(ep, "/tmp/NotifyAddOn.so", &error)) << error;
        g_seen = Seen();
    }
    void TearDown() override { HostServices::UnloadAddOn(); }

    static API_Guid CreatePolyline(double x0, double x1)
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
                      (*memo.coords)[1] = {x0, 0.0};
                      (*memo.coords)[2] = {x1, 0.0};
                      memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32)));
                      (*memo.pends)[1] = 2;
                      GSErrCode err = ACAPI_Element_Create(&e, &memo);
                      ACAPI_DisposeElemMemoHdls(&memo);
                      if (err) return err;
                      guid = e.header.guid;
                      API_ElementUserData ud{};
                      ud.dataVersion = 2;
                      ud.platformSign = API_PlatformSign_mm;
                      ud.dataHdl = BMAllocateHandle(16);
                      err = ACAPI_Element_SetUserData(&e.header, &ud);
                      BMKillHandle(&ud.dataHdl);
                      if (err) return err;
                      return ACAPI_Element_AttachObserver(guid);
                  }),
                  NoError);
        return guid;
    }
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
    EXPECT_EQ(g_seen.kinds, (std::vector<Int32>{-1, 4, -2}));
    EXPECT_EQ(g_seen.beforeX1, 1.0);
    EXPECT_EQ(g_seen.beforeUserDataSize, 16);
    EXPECT_EQ(g_seen.tran.typeID, APIEdit_Drag);
    EXPECT_EQ(g_seen.tran.theDisp_x, 2.0);
    EXPECT_EQ(g_seen.followerErr, NoError);

    API_Element h;
    h.header.guid = follower;
    ASSERT_EQ(ACAPI_Element_Get(&h), NoError);
    EXPECT_EQ(h.hotspot.pos.x, 10.0);
    // One undo takes back the user's drag and the handler's change together.
    g_seen.follower = APINULLGuid;
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    ASSERT_EQ(ACAPI_Element_Get(&h), NoError);
    EXPECT_EQ(h.hotspot.pos.x, 0.0);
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
    auto project = [&] {
        EXPECT_TRUE(HostServices::SaveProject(path));
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    const std::string before = project();
    ASSERT_EQ(HostServices::UserMove({line}, 2.0, 0.0), NoError);  // the handler moves the hotspot too
    const std::string moved = project();
    ASSERT_FALSE(before == moved);

    g_seen.follower = APINULLGuid;
    g_seen.writeOnUndoRedo = true;
    const bool wasStrict = HostEmu::IsStrict();
    HostEmu::SetStrict(false);  // a strict run fails on the attempt; here its answers show
    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_TRUE(project() == before) << "undo left the project otherwise than before the move";
    EXPECT_EQ(HostWorld::RedoStepNames().size(), 1u);
    ASSERT_EQ(HostServices::UserRedo(), NoError);
    EXPECT_TRUE(project() == moved) << "redo left the project otherwise than after the move";
    HostEmu::SetStrict(wasStrict);
    std::filesystem::remove(path);
    EXPECT_EQ(g_seen.undoRedoWrites,
              (std::vector<GSErrCode>{APIERR_NEEDSUNDOSCOPE, APIERR_REFUSEDCMD, APIERR_NEEDSUNDOSCOPE, APIERR_REFUSEDCMD}));
}

TEST_F(NotifyTest, RotationAndMirrorTransformations)
{
    API_Guid line = CreatePolyline(0.0, 1.0);
    ASSERT_EQ(HostServices::UserRotate({line}, 1.0, 2.0, M_PI / 2), NoError);
    EXPECT_EQ(g_seen.tran.typeID, APIEdit_Rotate);
    EXPECT_EQ(g_seen.tran.theOrigo_x, 1.0);
    EXPECT_EQ(g_seen.tran.theOrigo_y, 2.0);
    EXPECT_NEAR(g_seen.tran.theCosA, 0.0, 1e-12);
    EXPECT_NEAR(g_seen.tran.theSinA, 1.0, 1e-12);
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
    memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(4 * sizeof(API_Coord)));
    (*memo.coords)[1] = {7.0, 0.0};
    (*memo.coords)[2] = {8.0, 1.0};
    (*memo.coords)[3] = {9.0, 0.0};
    memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32)));
    (*memo.pends)[1] = 3;
    e.polyLine.poly = API_Polygon{3, 1, 0};
    API_Element mask;
    ACAPI_ELEMENT_MASK_SET(mask, API_PolyLineType, poly);
    ASSERT_EQ(HostServices::UserEditShape(line, e, mask, &memo, APIMemoMask_Polygon), NoError);
    ACAPI_DisposeElemMemoHdls(&memo);
    EXPECT_EQ(g_seen.kinds, (std::vector<Int32>{-1, 4, -2}));
    EXPECT_EQ(g_seen.beforeX1, 1.0);
    EXPECT_EQ(g_seen.tran.typeID, APIEdit_Stretch);
    API_ElementMemo now{};
    ASSERT_EQ(ACAPI_Element_GetMemo(line, &now, APIMemoMask_Polygon), NoError);
    EXPECT_EQ((*now.coords)[1].x, 7.0);
    ACAPI_DisposeElemMemoHdls(&now);
}

TEST_F(NotifyTest, TeamworkStateAndOwnersSurviveTheProjectFile)
{
    HostServices::SetTeamwork(true, 2);
    HostServices::AddMember(2, "Two", "two");
    HostServices::AddMember(5, "Five", "five");
    API_Guid a = CreateHotspot();
    API_Guid b = CreateHotspot();
    HostServices::SetOwner(b, 5);
    auto path = (std::filesystem::temp_directory_path() / ("tervalon_notify_" + std::to_string(::getpid()) + ".tvp")).string();
    ASSERT_TRUE(HostServices::SaveProject(path));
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
