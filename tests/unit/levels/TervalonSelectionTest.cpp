// The selection scan: the fall-line settings palette follows the pair of spot levels the selection
// stands for.
#include "LevelsFixture.hpp"

using namespace LevelsTest;

class SelectionScan : public LevelsFixture {
protected:
    void SetUp() override
    {
        LevelsFixture::SetUp();
        a = Spot(0, 0, 10);
        b = Spot(20, 0, 9);
        c = Spot(0, 20, 8);
        d = Spot(20, 20, 7);
        wall = Wall(40, 0);
        otherWall = Wall(40, 5);
        ClickOn(a);
        ClickOn(b);
        ClickOn(c);
        ClickOn(d);
        Cancel();
        addOn->PlaceFallLine();
        const std::vector<API_Guid> lines = OfKind(Tervalon::SubTypeFallLine);
        EXPECT_EQ(lines.size(), 2u);
        fall = lines[0];
        broken = lines[1];
        // The second fall line lost a parent (its deletion was refused, say).
        EXPECT_EQ(ACAPI_CallUndoableCommand("Unlink", [&] { return ACAPI_Element_Unlink(broken, d); }), NoError);
        addOn->autoFallLineInfo = true;
    }

    static API_Guid Wall(double x, double y)
    {
        API_Guid guid{};
        ACAPI_CallUndoableCommand("Wall", [&]() -> GSErrCode {
            API_Element e;
            e.header.typeID = API_WallID;
            ACAPI_Element_GetDefaults(&e, nullptr);
            e.wall.begC = {x, y};
            e.wall.endC = {x + 2, y};
            const GSErrCode err = ACAPI_Element_Create(&e, nullptr);
            guid = e.header.guid;
            return err;
        });
        return guid;
    }

    void Select(const std::vector<API_Guid>& guids, bool add = false)
    {
        ASSERT_EQ(HostServices::UserSelect(guids, add), NoError);
        HostServices::DrainEventLoop();
    }

    bool Open() const { return addOn->fallLineSettingsPalette.GetDialogType() != DialogTypeClosed; }
    std::pair<API_Guid, API_Guid> Shown() const
    {
        return {addOn->fallLineSettingsPalette.endSpotLevels[0], addOn->fallLineSettingsPalette.endSpotLevels[1]};
    }

    API_Guid a, b, c, d, wall, otherWall, fall, broken;
};

TEST_F(SelectionScan, PairsTheSelectionStandsFor)
{
    const struct {
        const char* what;
        std::vector<API_Guid> selection;
        std::optional<std::pair<API_Guid, API_Guid>> pair;
    } cases[] = {
        {"two spot levels", {b, a}, std::pair{b, a}},
        {"a fall line", {fall}, std::pair{a, b}},
        {"fall line first", {fall, a, b}, std::pair{a, b}},
        {"fall line between", {a, fall, b}, std::pair{a, b}},
        {"fall line last", {b, a, fall}, std::pair{b, a}},
        {"fall line and a foreign spot level", {fall, c}, std::nullopt},
        {"three spot levels", {a, b, c}, std::nullopt},
        {"two spot levels and two walls", {a, b, wall, otherWall}, std::nullopt},
        {"two spot levels and one wall", {wall, a, b}, std::pair{a, b}},
        {"a fall line that lost a parent", {broken}, std::nullopt},
        {"one spot level", {a}, std::nullopt},
    };
    for (const auto& c : cases) {
        HostServices::UserDeselectAll();
        HostServices::DrainEventLoop();
        ASSERT_FALSE(Open()) << c.what;
        Select(c.selection);
        EXPECT_EQ(Open(), c.pair.has_value()) << c.what;
        if (c.pair) {
            EXPECT_EQ(Shown(), *c.pair) << c.what;
        }
    }
}

// More than three elements stand for no pair whatever they are: the selection's handler closes an open
// palette without reading any of them while no category pop-up shows (a proposal selects every spot
// level of a site).
TEST_F(SelectionScan, ASelectionOfMoreThanThreeIsNotRead)
{
    Select({a, b});
    ASSERT_TRUE(Open());
    HostEmu::ClearCallLog();
    HostEmu::SetCallLogging(true);
    Select({a, b, c, d, fall});
    HostEmu::SetCallLogging(false);
    EXPECT_FALSE(Open());
    EXPECT_TRUE(CallsOf({"ACAPI_Element_GetHeader", "ACAPI_Element_GetMemo", "ACAPI_Goodies GELU", "ACAPI_Element_GetLinks"}).empty());
}

TEST_F(SelectionScan, OpenPaletteFollowsTheSelection)
{
    Select({a, b});
    ASSERT_TRUE(Open());
    // A new pair while it is open: shown at once.
    Select({c, d});
    EXPECT_TRUE(Open());
    EXPECT_EQ(Shown(), (std::pair{c, d}));
    // Select a, add b (the hook names b), then b alone (named again): the palette closes.
    Select({a});
    EXPECT_FALSE(Open());
    Select({b}, true);
    EXPECT_TRUE(Open());
    Select({b});
    EXPECT_FALSE(Open());
    EXPECT_EQ(Shown(), (std::pair{APINULLGuid, APINULLGuid}));
    // With the option off it never opens, and an open one closes at the next change.
    Select({a, b});
    ASSERT_TRUE(Open());
    addOn->autoFallLineInfo = false;
    Select({c, d});
    EXPECT_FALSE(Open());
    Select({a, b});
    EXPECT_FALSE(Open());
    // Closed by the user: the hook naming the unchanged selection again does not reopen it.
    addOn->autoFallLineInfo = true;
    Select({c, d});
    ASSERT_TRUE(Open());
    HostUI::Click(HostUI::FindWindow(FallLineSettingsPalette::ResourceId), DG_CLOSEBOX);
    ASSERT_FALSE(Open());
    API_Neig named{};
    named.neigID = APINeig_Symb;
    named.guid = d;
    addOn->ScanSelection(&named);
    EXPECT_FALSE(Open());
    // The same elements in another order are the same selection, after one of another size too.
    const std::vector<API_Guid> orders[] = {{a, b}, {b, a}};
    for (const std::vector<API_Guid>& first : orders) {
        Select({a});
        Select(first);
        ASSERT_TRUE(Open());
        HostUI::Click(HostUI::FindWindow(FallLineSettingsPalette::ResourceId), DG_CLOSEBOX);
        for (const std::vector<API_Guid>& again : orders) {
            Select(again);
            EXPECT_FALSE(Open());
        }
    }
}

// The scan stores the palette's place 30 to the right of and 50 below the mouse; the palette goes there
// when it opens where the host has not placed it (x or y 0; the emulated host places every new window at
// (100, 100), so that opening is called again with the palette at the screen's left edge).
TEST_F(SelectionScan, PaletteOpensBesideTheMouse)
{
    auto position = [] {
        for (const HostUI::WindowInfo& w : HostUI::Windows())
            if (w.resId == FallLineSettingsPalette::ResourceId) return std::pair<short, short>{w.left, w.top};
        return std::pair<short, short>{-1, -1};
    };
    HostUI::SetMousePosition(200, 300);
    Select({a, b});
    ASSERT_TRUE(Open());
    FallLineSettingsPalette& palette = addOn->fallLineSettingsPalette;
    EXPECT_EQ((std::pair{palette.positionX, palette.positionY}), (std::pair<short, short>{230, 350}));

    const short window = HostUI::FindWindow(FallLineSettingsPalette::ResourceId);
    HostUI::Move(window, 0, 80);
    palette.DialogHandler(DG_MSG_INIT, window, 0, 0);
    EXPECT_EQ(position(), (std::pair<short, short>{230, 350}));
}
