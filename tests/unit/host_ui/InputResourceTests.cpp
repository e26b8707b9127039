// Point, line and polygon input answered from the queue; the add-on's resources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HostEmu.hpp"
#include "HostUI.hpp"

namespace {

// Global because the rubber-line callback is passed as a plain function pointer and cannot capture
// a test's locals. SetUp clears it.
std::vector<API_Coord3D> g_cursor;
void Rubber(const API_RubberLineInfo* info) { g_cursor.push_back(info->actCoord); }

// Tests queue the user's actions first and then call the input, which works through the queue
// until an entry ends it. Moves and palette actions are used up on the way, while a click, a
// polygon or a cancel gives the result.
class Input : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears what an earlier test queued or recorded. The tests compare exact counts of inputs
        // and rubber lines, so leftovers would break them.
        HostUI::Reset();
        HostEmu::SetStrict(true);
        g_cursor.clear();
    }
    void TearDown() override { HostUI::Reset(); }
    static HostUI::InputAction Click(double x, double y)
    {
        HostUI::InputAction a;
        a.kind = HostUI::InputAction::Click;
        a.pos.x = x;
        a.pos.y = y;
        return a;
    }
};

TEST_F(Input, PointInputReturnsTheClickAndMovesTheRubberLine)
{
    HostUI::InputAction mv;
    mv.kind = HostUI::InputAction::Move;
    mv.pos = API_Coord3D{1, 1, 0};
    HostUI::QueueInput(mv);
    HostUI::InputAction c = Click(2, 3);
    c.element = APIGuidFromString("{00000000-0000-0000-0000-00000000000A}");
    c.neigId = 13;
    HostUI::QueueInput(c);
    API_GetPointType pt;
    pt.prompt = GS::UniString("Click");
    ASSERT_EQ(ACAPI_Interface(APIIo_GetPointID, &pt, reinterpret_cast<void*>(&Rubber)), NoError);
    EXPECT_DOUBLE_EQ(pt.pos.x, 2);
    EXPECT_DOUBLE_EQ(pt.pos.y, 3);
    EXPECT_EQ(pt.neig.guid, c.element);
    EXPECT_EQ(static_cast<int>(pt.neig.neigID), 13);
    // The callback runs for the move to (1, 1) and again for the click at (2, 3), so two queue
    // entries give two cursor positions but one recorded input.
    ASSERT_EQ(g_cursor.size(), 2u);
    EXPECT_DOUBLE_EQ(g_cursor[0].x, 1);
    ASSERT_EQ(HostUI::Inputs().size(), 1u);
    EXPECT_EQ(HostUI::Inputs()[0].prompt, "Click");
}

TEST_F(Input, CancelFromTheQueueOrFromTheAddOnEndsTheInput)
{
    HostUI::InputAction cancel;
    cancel.kind = HostUI::InputAction::Cancel;
    HostUI::QueueInput(cancel);
    API_GetPointType pt;
    EXPECT_NE(ACAPI_Interface(APIIo_GetPointID, &pt), NoError);

    // A palette action while the input waits sends "INCA": the input returns cancelled and the click
    // queued after the action stays for the next input.
    HostUI::InputAction act;
    act.kind = HostUI::InputAction::Action;
    // Runs inside the waiting GetPoint call, so the cancel reaches an input that is in progress.
    act.action = [] { ACAPI_Interface(APIIo_CancelInputID); };
    HostUI::QueueInput(act);
    HostUI::QueueInput(Click(5, 5));
    EXPECT_NE(ACAPI_Interface(APIIo_GetPointID, &pt), NoError);
    // Of the two entries queued, the action is used up and the click remains. The next call takes
    // that click and succeeds.
    EXPECT_EQ(HostUI::PendingInputs(), 1u);
    EXPECT_EQ(ACAPI_Interface(APIIo_GetPointID, &pt), NoError);
    EXPECT_EQ(ACAPI_Interface(APIIo_CancelInputID), NoError) << "a no-op without a running input";
}

TEST_F(Input, ASecondInputWhileOneRunsIsRefused)
{
    // Starts as NoError so that the check below also fails if the action never runs.
    GSErrCode inner = NoError;
    HostUI::InputAction act;
    act.kind = HostUI::InputAction::Action;
    act.action = [&] {
        API_GetPointType pt2;
        inner = ACAPI_Interface(APIIo_GetPointID, &pt2);
    };
    HostUI::QueueInput(act);
    HostUI::QueueInput(Click(1, 1));
    API_GetPointType pt;
    // The outer input still gets its click at (1, 1), so the refused inner call neither ended it
    // nor took its entry from the queue.
    EXPECT_EQ(ACAPI_Interface(APIIo_GetPointID, &pt), NoError);
    EXPECT_NE(inner, NoError);
    EXPECT_FALSE(HostUI::IsInputRunning());
}

TEST_F(Input, AnEmptyQueueIsAMisuseInStrictMode)
{
    API_GetPointType pt;
    EXPECT_THROW(ACAPI_Interface(APIIo_GetPointID, &pt), HostEmu::StrictViolation);
    EXPECT_FALSE(HostUI::IsInputRunning()) << "the running flag is cleared on the way out";
    HostEmu::SetStrict(false);
    // Outside strict mode the same empty queue looks to the caller like a cancel by the user.
    EXPECT_EQ(ACAPI_Interface(APIIo_GetPointID, &pt), APIERR_CANCEL);
}

TEST_F(Input, PolygonInputClosesThePolygonAndThePolylineInputDoesNot)
{
    for (bool close : {true, false}) {
        HostUI::InputAction a;
        a.kind = HostUI::InputAction::Poly;
        a.closePoly = close;
        a.points = {API_Coord3D{0, 0, 0}, API_Coord3D{4, 0, 0}, API_Coord3D{4, 3, 0}};
        HostUI::QueueInput(a);
        API_GetPolyType poly;
        poly.startCoord = API_Coord3D{0, 0, 0};  // the first queued point repeats it and is not doubled
        // Taken before the call, so the three handles it returns must all be killed below for the
        // counts to match.
        Int32 handles = HostEmu::LiveHandleCount();
        ASSERT_EQ(ACAPI_Interface(APIIo_GetPolyID, &poly), NoError);
        // Three points stay three when open and become four when closed, the fourth repeating the
        // first.
        ASSERT_EQ(poly.nCoords, close ? 4 : 3);
        const API_Coord* c = *poly.coords;
        // Vertices count from 1, so c[2] is (4, 0). Had the start point been doubled, c[2] would
        // be (0, 0) and the count one higher.
        EXPECT_DOUBLE_EQ(c[2].x, 4);
        // Entry 4 exists only in the closed case, so it is read only there.
        if (close) {
            EXPECT_DOUBLE_EQ(c[4].x, c[1].x);
            EXPECT_DOUBLE_EQ(c[4].y, c[1].y);
        }
        EXPECT_EQ((*poly.pends)[1], poly.nCoords);
        BMKillHandle(reinterpret_cast<GSHandle*>(&poly.coords));
        BMKillHandle(reinterpret_cast<GSHandle*>(&poly.parcs));
        BMKillHandle(reinterpret_cast<GSHandle*>(&poly.pends));
        EXPECT_EQ(HostEmu::LiveHandleCount(), handles) << "every handle belongs to the caller";
    }
}

TEST_F(Input, RubberLinesAndProcessWindowAreRecorded)
{
    API_RubberLineType line;
    line.c2 = API_Coord3D{1, 2, 3};
    line.drawMode = 2;
    EXPECT_EQ(ACAPI_Interface(APIIo_DrawRubberLineID, &line), NoError);
    EXPECT_EQ(HostUI::RubberLines().size(), 1u);
    GS::UniString title("Tervalon Add-On");
    Int32 phases = 4;
    EXPECT_EQ(ACAPI_Interface(APIIo_InitProcessWindowID, &title, &phases), NoError);
    EXPECT_EQ(ACAPI_Interface(APIIo_CloseProcessWindowID), NoError);
    ASSERT_EQ(HostUI::ProcessWindowLog().size(), 2u);
    EXPECT_EQ(HostUI::ProcessWindowLog()[0], "IPWD \"Tervalon Add-On\" 4");
    // In strict mode an unknown four-character code throws instead of returning an error.
    EXPECT_THROW(ACAPI_Interface(FourCC("XXXX")), HostEmu::StrictViolation);
}

// ---- resources ------------------------------------------------------------------------------------------

TEST(Resources, EveryDialogAndStringListOfTheAddOnLoads)
{
    // These tests do not use the Input fixture, so they set the mode and the resource folder
    // themselves.
    HostEmu::SetStrict(true);
    HostUI::SetResourceFolder(TERVALON_SOURCE_DIR "/resources");
    const short dialogs[] = {32407, 32410, 32420, 32426, 32427, 32430, 32431, 32432, 32433, 32435, 32436,
                             32437, 32438, 32439, 32440, 32441, 32442, 32443, 32465, 32466, 32467, 32468,
                             32469, 32470, 32471, 32472, 32473, 32474, 32475, 32512, 32520, 32521, 32522,
                             32523, 32579};
    for (short id : dialogs) {
        const HostUI::DialogResource* r = HostUI::FindDialogResource(id);
        // Stops at the first missing dialog, because the next line dereferences the result.
        ASSERT_NE(r, nullptr) << id;
        EXPECT_GT(r->width, 0) << id;
    }
    // The count is exact: the string at that index must exist and the next one must not. For list
    // 32550, 100 is found and 101 is not, so adding or removing strings means changing the number
    // here.
    struct Need {
        short list, count;
    };
    for (Need n : {Need{32542, 2}, Need{32550, 100}, Need{32551, 9}, Need{32555, 3}, Need{32560, 7}, Need{32570, 20},
                   Need{32571, 9}, Need{32572, 1}, Need{32580, 4}, Need{32513, 9}}) {
        EXPECT_TRUE(HostUI::ResourceString(n.list, n.count).has_value()) << n.list;
        EXPECT_FALSE(HostUI::ResourceString(n.list, static_cast<short>(n.count + 1)).has_value()) << n.list;
    }
    // Every index the add-on uses from the alert and prompt list has a written text, not a filler.
    std::vector<short> used{1};
    for (short i = 3; i <= 15; ++i) used.push_back(i);
    for (short i : {27, 28, 30, 33, 36, 37, 38}) used.push_back(i);
    // With the indices above this makes 80 in use: 1, thirteen from 3 to 15, seven single ones and
    // 59 from here. The rest may hold filler, which is recognised by the words searched for below.
    for (short i = 41; i <= 100; ++i)
        if (i != 94) used.push_back(i);
    for (short i : used) {
        auto text = HostUI::ResourceString(32550, i);
        ASSERT_TRUE(text.has_value()) << i;
        EXPECT_EQ(text->find("Tervalon message"), std::string::npos) << "32550 #" << i << ": " << *text;
    }
    // Layout facts the add-on measures.
    EXPECT_EQ(HostUI::FindDialogResource(32426)->items[5].left, 124);
    // The items vector counts from 0 and dialog items from 1, so items[6] is item 7 of the dialog.
    EXPECT_EQ(HostUI::FindDialogResource(32430)->items[6].left, 20);
    EXPECT_EQ(HostUI::FindDialogResource(32407)->items.size(), 48u);
    EXPECT_EQ(HostUI::FindDialogResource(32407)->items[37].type, DG_ITM_POPUPCONTROL);
    // The surface confirmation palette: a prompt, then confirm, close and reject-all buttons.
    const HostUI::DialogResource* confirm = HostUI::FindDialogResource(32466);
    // Must hold before entries 0 to 3 are read.
    ASSERT_EQ(confirm->items.size(), 4u);
    EXPECT_EQ(confirm->items[0].type, DG_ITM_STATICTEXT);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_EQ(confirm->items[i].type, DG_ITM_BUTTON) << i + 1;

    GS::UniString s;
    EXPECT_TRUE(ACAPI_Resource_GetLocStr(&s, 32550, 3, ACAPI_GetOwnResModule()));
    EXPECT_FALSE(s.IsEmpty());
    // String indices start at 1, so 0 fails. The failed call also empties s, which still held the
    // text of string 3.
    EXPECT_FALSE(ACAPI_Resource_GetLocStr(&s, 32550, 0, ACAPI_GetOwnResModule()));
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_TRUE(RSGetIndString(32550, 101, ACAPI_GetOwnResModule()).IsEmpty());
    char buf[8];
    // Eight bytes leave room for seven characters and the terminating zero. String 14 must
    // therefore have at least seven characters for the length check to hold.
    EXPECT_TRUE(RSGetIndString(buf, sizeof buf, 32550, 14, ACAPI_GetOwnResModule()));
    EXPECT_EQ(std::string(buf).size(), 7u) << "cut to the buffer";
}

TEST(Resources, MalformedLayoutIsRefusedLoudly)
{
    // With strict mode off, a refused layout shows up as a null resource that the test can
    // compare.
    HostEmu::SetStrict(false);
    std::string dir = testing::TempDir() + "/tv_res";
    std::filesystem::create_directories(dir + "/dialogs");
    {
        // Each file breaks one rule: the only item is numbered 2 instead of 1, the item type is
        // unknown, or the text is not JSON. The temporary streams close at the end of their
        // statements, so the files are complete before the folder is set.
        std::ofstream(dir + "/dialogs/100.json") << R"({"id": 100, "items": [{"n": 2, "type": "button", "rect": [0,0,1,1]}]})";
        std::ofstream(dir + "/dialogs/101.json") << R"({"id": 101, "items": [{"n": 1, "type": "bogus", "rect": [0,0,1,1]}]})";
        std::ofstream(dir + "/dialogs/102.json") << "{ not json";
    }
    HostUI::SetResourceFolder(dir);
    EXPECT_EQ(HostUI::FindDialogResource(100), nullptr);
    EXPECT_EQ(HostUI::FindDialogResource(101), nullptr);
    EXPECT_EQ(HostUI::FindDialogResource(102), nullptr);
    // Mode and folder are shared by the whole process. Without this, later tests would look for
    // dialogs in the temporary folder.
    HostEmu::SetStrict(true);
    HostUI::SetResourceFolder(TERVALON_SOURCE_DIR "/resources");
}

}  // namespace
