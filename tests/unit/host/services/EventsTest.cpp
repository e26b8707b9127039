// The host's event loop with a directly linked add-on: the order of notification batches, selection
// callbacks and posted commands; a reservation hook that posts a hand-over command which changes
// ownership again (settling because only real changes are reported); a command that posts itself
// forever is stopped.
#include <gtest/gtest.h>

#include "HostApi.hpp"
#include "HostEmu.hpp"
#include "HostServices.hpp"
#include "HostWorld.hpp"

namespace {

std::vector<std::string> g_events;
API_Guid g_select{};
GS::Array<API_Guid> g_group;  // hand-over group
short g_grantTo = 0;
bool g_selfPosting = false;

void Post(GSType code)
{
    API_ModulID mdid;
    ACAPI_GetOwnModuleID(&mdid);
    ACAPI_Command_CallFromEventLoop(&mdid, code, 1, nullptr, true, nullptr);
}

GSErrCode ElementHandler(const API_NotifyElementType* n)
{
    if (n->notifID == APINotifyElement_EndEvents) {
        g_events.push_back("batch end");
        Post(APIModulCmd_CLSE);
        GS::Array<API_Neig> neigs;
        API_Neig neig{};
        neig.neigID = APINeig_Hot;
        neig.guid = g_select;
        neigs.Push(neig);
        ACAPI_Element_Select(neigs, true);
        g_events.push_back("handler returns");
    }
    return NoError;
}

GSErrCode SelectionHandler(const API_Neig*)
{
    g_events.push_back("selection");
    return NoError;
}

GSErrCode ReservationHandler(const GS::HashTable<API_Guid, short>& reserved, const GS::HashSet<API_Guid>& released,
                             const GS::HashSet<API_Guid>&)
{
    g_events.push_back("reservation " + std::to_string(reserved.GetSize()) + "/" + std::to_string(released.GetSize()));
    // Another member took one element of the group: hand the whole group over (as "GRNE" does).
    for (const auto& kv : reserved) {
        API_ProjectInfo info;
        ACAPI_Environment(APIEnv_ProjectID, &info);
        if (kv.second != info.userId && g_group.Contains(kv.first)) {
            g_grantTo = kv.second;
            Post(APIModulCmd_GRNE);
        }
    }
    return NoError;
}

GSErrCode Grne(GSHandle, GSPtr, bool)
{
    g_events.push_back("GRNE");
    if (g_grantTo != 0) ACAPI_Element_GrantElements(g_group, g_grantTo);
    return NoError;
}

GSErrCode Clse(GSHandle, GSPtr, bool)
{
    g_events.push_back("CLSE");
    if (g_selfPosting) Post(APIModulCmd_CLSE);
    return NoError;
}

API_AddonType Check(API_EnvirParams*) { return APIAddon_Preload; }
GSErrCode Register()
{
    ACAPI_Register_SupportedService(APIModulCmd_GRNE, 1);
    return ACAPI_Register_SupportedService(APIModulCmd_CLSE, 1);
}
GSErrCode Init()
{
    ACAPI_Notify_InstallElementObserver(ElementHandler);
    ACAPI_Notify_CatchSelectionChange(SelectionHandler);
    ACAPI_Notify_CatchElementReservationChange(ReservationHandler);
    ACAPI_Install_ModulCommandHandler(APIModulCmd_GRNE, 1, Grne);
    return ACAPI_Install_ModulCommandHandler(APIModulCmd_CLSE, 1, Clse);
}
GSErrCode Free() { return NoError; }

class LoopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostServices::UnloadAddOn();
        HostEmu::ResetProject();
        HostWorld::ResetProject();
        g_events.clear();
        g_group.Clear();
        g_grantTo = 0;
        g_selfPosting = false;
        HostServices::EntryPoints ep{Check, Register, Init, Free, nullptr};
        std::string error;
        ASSERT_TRUE(HostServices::LoadAddOnEntryPoints(ep, "/tmp/LoopAddOn.so", &error)) << error;
    }
    void TearDown() override { HostServices::UnloadAddOn(); }

    static API_Guid Hotspot(bool observe)
    {
        API_Guid guid{};
        EXPECT_EQ(ACAPI_CallUndoableCommand("Create", [&]() -> GSErrCode {
                      API_Element e;
                      e.header.typeID = API_HotspotID;
                      e.header.layer = 1;
                      if (GSErrCode err = ACAPI_Element_Create(&e, nullptr)) return err;
                      guid = e.header.guid;
                      return observe ? ACAPI_Element_AttachObserver(guid) : NoError;
                  }),
                  NoError);
        return guid;
    }
};

TEST_F(LoopTest, BatchesThenSelectionCallbacksThenPostedCommands)
{
    API_Guid a = Hotspot(true);
    g_select = Hotspot(false);
    ASSERT_EQ(HostServices::UserMove({a}, 1, 1), NoError);
    EXPECT_EQ(g_events, (std::vector<std::string>{"batch end", "handler returns", "selection", "CLSE"}));
}

TEST_F(LoopTest, HandOverSettlesBecauseOnlyRealChangesAreReported)
{
    HostServices::SetTeamwork(true, 1);
    HostServices::AddMember(2, "Two", "two");
    API_Guid a = Hotspot(false), b = Hotspot(false), free = Hotspot(false);
    g_group.Push(a);
    g_group.Push(b);
    GS::Array<API_Guid> release;
    release.Push(free);
    ASSERT_EQ(ACAPI_TeamworkControl_ReleaseElements(release), NoError);
    HostServices::DrainEventLoop();
    g_events.clear();

    // Member 2 takes the free element: not in the group, nothing to hand over.
    HostServices::MemberReserves(2, {free});
    EXPECT_EQ(g_events, (std::vector<std::string>{"reservation 1/0"}));
    g_events.clear();

    // Member 2 holds one element of the current member's group: the hand-over grants the rest, its
    // notification makes the hook post again, and the second run changes nothing, so the loop ends.
    HostServices::SetOwner(a, 2);
    g_grantTo = 2;
    ASSERT_EQ(HostServices::CallModuleCommand(APIModulCmd_GRNE), NoError);
    EXPECT_EQ(HostServices::OwnerOf(b), 2);
    EXPECT_EQ(g_events, (std::vector<std::string>{"GRNE", "reservation 1/0", "GRNE"}));
    EXPECT_EQ(HostServices::PendingCommandCount(), 0u);
}

TEST_F(LoopTest, ACommandPostingItselfForeverIsStopped)
{
    g_selfPosting = true;
    bool strict = HostEmu::IsStrict();
    HostEmu::SetStrict(false);
    HostServices::CallModuleCommand(APIModulCmd_CLSE);
    HostEmu::SetStrict(strict);
    EXPECT_GT(g_events.size(), 100u);
    EXPECT_LE(g_events.size(), 10001u);
    g_selfPosting = false;
    HostServices::DrainEventLoop();
    EXPECT_EQ(HostServices::PendingCommandCount(), 0u);
}

}  // namespace
