// The input palettes: falls kept in percent whatever unit the user types them in, the captions and
// units of each unit, where the palettes open, which of them end the command's waiting input, and how
// their items follow the values and the progress the commands write into them.

#include <string>
#include <utility>

#include "../core/CoreFixture.hpp"

using namespace CoreTest;

namespace {

constexpr Int32 UnknownMode = 7;
// The text of string resource 32572, 1: the unit of per mille.
const char* const PerMilleUnit = "\xE2\x80\xB0";

class InputPalettes : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        LoadAddOn();
    }
    static short Window(short resourceId) { return HostUI::FindWindow(resourceId); }
    static std::string Text(short resourceId, short item) { return DGGetItemText(Window(resourceId), item).ToUtf8(); }
    static double Real(short resourceId, short item) { return DGGetItemValDouble(Window(resourceId), item); }
    static short Left(short resourceId, short item)
    {
        short l = 0, t = 0, r = 0, b = 0;
        DGGetItemRect(Window(resourceId), item, &l, &t, &r, &b);
        return l;
    }
    static std::pair<short, short> Position(short resourceId)
    {
        for (const HostUI::WindowInfo& w : HostUI::Windows())
            if (w.resId == resourceId) return {w.left, w.top};
        return {-1, -1};
    }
    static std::pair<short, short> ClientSize(short resourceId)
    {
        short w = 0, h = 0;
        DGGetDialogClientSize(Window(resourceId), DG_CURRENT_SIZE, &w, &h);
        return {w, h};
    }
    static int IncaCount()
    {
        int n = 0;
        for (const std::string& c : HostEmu::CallLog())
            if (c == "ACAPI_Interface INCA") ++n;
        return n;
    }
};

// The two palettes that take a fall, seen alike: which items hold the rise and the fall.
struct FallWindow {
    const char* name;
    short resourceId, riseItem, fallItem;
};
const FallWindow kFallWindows[] = {
    {"fall palette", FallPalette::ResourceId, FallPalette::RiseItem, FallPalette::FallItem},
    {"slope-along palette", SlopeAlongPalette::ResourceId, SlopeAlongPalette::RiseItem, SlopeAlongPalette::FallItem},
};

struct FallValues {
    double* fallPercent;
    int* ratioRise;
    CDialogBase* palette;
};

FallValues ValuesOf(const FallWindow& w)
{
    if (w.resourceId == FallPalette::ResourceId)
        return {&addOn->fallPalette.fallPercent, &addOn->fallPalette.ratioRise, &addOn->fallPalette};
    return {&addOn->slopeAlongPalette.fallPercent, &addOn->slopeAlongPalette.ratioRise, &addOn->slopeAlongPalette};
}

}  // namespace

// 5 % shows 50 per mille and 50 per mille stores 5 %; rise 1 with 5 % shows a run of 20, and rise 2 with
// run 20 stores 10 % (2 / 20 x 100). The fall palette names the unit in its caption, both name it
// beside the field, and only a ratio shows the rise.
TEST_F(InputPalettes, BothFallPalettesShowAndReadTheFallInTheInputMode)
{
    const struct {
        Int32 mode;
        double shown;
        const char* typedRise;
        const char* typedFall;
        double stored;
        const char* caption;
        const char* unit;
    } cases[] = {
        {SlopePercent, 5.0, nullptr, "7.5", 7.5, "Fall percentage", "%"},
        {SlopePerMille, 50.0, nullptr, "50", 5.0, "Fall permille", PerMilleUnit},
        {SlopeRatio, 20.0, "2", "20", 10.0, "Fall ratio", ""},
    };
    const short unitItem[] = {FallPalette::UnitItem, SlopeAlongPalette::UnitItem};
    for (int k = 0; k < 2; ++k) {
        const FallWindow& w = kFallWindows[k];
        const FallValues v = ValuesOf(w);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.caption);
            addOn->slopeInputMode = c.mode;
            *v.fallPercent = 5.0;
            *v.ratioRise = 1;
            v.palette->MakePaletteDialog(5);
            ASSERT_NE(Window(w.resourceId), 0);
            EXPECT_DOUBLE_EQ(Real(w.resourceId, w.fallItem), c.shown);
            EXPECT_EQ(Text(w.resourceId, unitItem[k]), c.unit);
            if (w.resourceId == FallPalette::ResourceId) {
                EXPECT_EQ(Text(w.resourceId, FallPalette::CaptionItem), c.caption);
            }
            EXPECT_EQ(DGIsItemVisible(Window(w.resourceId), w.riseItem), c.mode == SlopeRatio);
            if (c.typedRise != nullptr) HostUI::TypeText(Window(w.resourceId), w.riseItem, c.typedRise);
            HostUI::TypeText(Window(w.resourceId), w.fallItem, c.typedFall);
            EXPECT_DOUBLE_EQ(*v.fallPercent, c.stored);
            v.palette->Close();
        }
        EXPECT_EQ(*v.ratioRise, 2) << w.name;
    }
}

// A run of 0 gives no fall: the fall typed before stays and is shown again. A fall of 0 shows a run of 0
// (no run gives it), and a rise typed over that run, 0 or not, keeps the fall 0 while the rise is kept for
// the next run.
TEST_F(InputPalettes, ARunOfZeroKeepsThePreviousFallAndAFallOfZeroShowsARunOfZero)
{
    addOn->slopeInputMode = SlopeRatio;
    for (const FallWindow& w : kFallWindows) {
        SCOPED_TRACE(w.name);
        const FallValues v = ValuesOf(w);
        *v.fallPercent = 5.0;
        *v.ratioRise = 1;
        v.palette->MakePaletteDialog(5);
        const short id = Window(w.resourceId);
        HostUI::TypeText(id, w.fallItem, "0");
        EXPECT_DOUBLE_EQ(*v.fallPercent, 5.0);
        EXPECT_DOUBLE_EQ(Real(w.resourceId, w.fallItem), 20.0);
        v.palette->Close();

        *v.fallPercent = 0.0;
        *v.ratioRise = 1;
        v.palette->MakePaletteDialog(5);
        EXPECT_EQ(Real(w.resourceId, w.fallItem), 0.0);
        HostUI::TypeText(Window(w.resourceId), w.riseItem, "0");
        EXPECT_EQ(*v.fallPercent, 0.0) << "0 : 0 is no fall";
        EXPECT_EQ(Real(w.resourceId, w.fallItem), 0.0);
        HostUI::TypeText(Window(w.resourceId), w.riseItem, "3");
        EXPECT_EQ(*v.fallPercent, 0.0);
        EXPECT_EQ(*v.ratioRise, 3);
        EXPECT_EQ(Real(w.resourceId, w.fallItem), 0.0);
        HostUI::TypeText(Window(w.resourceId), w.fallItem, "30");
        EXPECT_DOUBLE_EQ(*v.fallPercent, 10.0);
        v.palette->Close();
    }
}

// A fall input mode other than percent, per mille and ratio leaves the fields, the caption and the fall
// as they are.
TEST_F(InputPalettes, AnUnknownInputModeLeavesTheFallFieldsAlone)
{
    FallPalette& palette = addOn->fallPalette;
    palette.fallPercent = 5.0;
    palette.MakePaletteDialog(5);
    addOn->slopeInputMode = UnknownMode;
    palette.fallPercent = 9.0;
    palette.RefreshLayout();
    palette.SetInputField();
    EXPECT_DOUBLE_EQ(Real(FallPalette::ResourceId, FallPalette::FallItem), 5.0);
    EXPECT_EQ(Text(FallPalette::ResourceId, FallPalette::CaptionItem), "Fall percentage");
    EXPECT_EQ(Text(FallPalette::ResourceId, FallPalette::UnitItem), "%");
    HostUI::TypeText(Window(FallPalette::ResourceId), FallPalette::FallItem, "3");
    EXPECT_DOUBLE_EQ(palette.fallPercent, 9.0);
}

// The commands store the place beside the mouse before opening; a palette goes there only when the
// host has not placed it (client x or y 0). The emulated host places every new window at (100, 100),
// so the opening is sent again with the palette moved to the screen's left edge. The fall palette's
// place starts at (100, 100); the contour palette leaves its placement to the host.
TEST_F(InputPalettes, PalettesTheHostHasNotPlacedMoveBesideTheMouse)
{
    EXPECT_EQ(addOn->fallPalette.positionX, 100);
    EXPECT_EQ(addOn->fallPalette.positionY, 100);
    struct Placed {
        CDialogBase* palette;
        short* x;
        short* y;
        bool movesItself;
    };
    const Placed palettes[] = {
        {&addOn->levelPalette, &addOn->levelPalette.positionX, &addOn->levelPalette.positionY, true},
        {&addOn->fallPalette, &addOn->fallPalette.positionX, &addOn->fallPalette.positionY, true},
        {&addOn->slopeAlongPalette, &addOn->slopeAlongPalette.positionX, &addOn->slopeAlongPalette.positionY, true},
        {&addOn->volumetricsPalette, &addOn->volumetricsPalette.positionX, &addOn->volumetricsPalette.positionY, true},
        {&addOn->contourPalette, &addOn->contourPalette.positionX, &addOn->contourPalette.positionY, false},
    };
    for (const Placed& p : palettes) {
        const short resourceId = p.palette->GetResourceDialogID();
        SCOPED_TRACE(resourceId);
        *p.x = 230;
        *p.y = 350;
        p.palette->MakePaletteDialog(5);
        const short id = Window(resourceId);
        ASSERT_NE(id, 0);
        EXPECT_EQ(Position(resourceId), (std::pair<short, short>{100, 100})) << "placed by the host: stays";
        const std::pair<short, short> besideMouse{230, 350};
        for (const std::pair<short, short>& unplaced : {std::pair<short, short>{0, 80}, {80, 0}}) {
            HostUI::Move(id, unplaced.first, unplaced.second);
            p.palette->DialogHandler(DG_MSG_INIT, id, 0, 0);
            EXPECT_EQ(Position(resourceId), p.movesItself ? besideMouse : unplaced);
        }
        p.palette->Close();
    }
}

// The height and volumetrics palettes end the waiting input when they close, the contour palette's
// checkmark and the slope-along palette's finish button end it after setting their flag; the fall
// palette never does. The contour and slope-along palettes stay open on their close box.
TEST_F(InputPalettes, TheInputEndsFromTheClosingAndTheButtonsThatHandBackControl)
{
    HostEmu::SetCallLogging(true);
    HostEmu::ClearCallLog();

    addOn->fallPalette.MakePaletteDialog(5);
    HostUI::Click(Window(FallPalette::ResourceId), DG_CLOSEBOX);
    EXPECT_EQ(Window(FallPalette::ResourceId), 0);
    EXPECT_EQ(IncaCount(), 0);

    addOn->levelPalette.MakePaletteDialog(5);
    HostUI::Click(Window(LevelPalette::ResourceId), DG_CLOSEBOX);
    EXPECT_EQ(Window(LevelPalette::ResourceId), 0);
    EXPECT_EQ(IncaCount(), 1);

    addOn->volumetricsPalette.MakePaletteDialog(5);
    HostUI::Click(Window(VolumetricsPalette::ResourceId), DG_CLOSEBOX);
    EXPECT_EQ(Window(VolumetricsPalette::ResourceId), 0);
    EXPECT_EQ(addOn->volumetricsPalette.GetDialogType(), DialogTypeClosed);
    EXPECT_FALSE(addOn->volumetricsPalette.WasOpen());
    EXPECT_EQ(IncaCount(), 2);

    ContourPalette& contour = addOn->contourPalette;
    contour.accepted = false;
    contour.MakePaletteDialog(5);
    HostUI::Click(Window(ContourPalette::ResourceId), DG_CLOSEBOX);
    EXPECT_NE(Window(ContourPalette::ResourceId), 0);
    EXPECT_EQ(IncaCount(), 2);
    HostUI::Click(Window(ContourPalette::ResourceId), ContourPalette::CheckmarkItem);
    EXPECT_TRUE(contour.accepted);
    EXPECT_NE(Window(ContourPalette::ResourceId), 0);
    EXPECT_EQ(IncaCount(), 3);
    contour.Close();

    SlopeAlongPalette& along = addOn->slopeAlongPalette;
    along.automatic = false;
    along.firstSpotPlaced = along.secondSpotPlaced = true;
    along.finished = false;
    along.MakePaletteDialog(5);
    HostUI::Click(Window(SlopeAlongPalette::ResourceId), DG_CLOSEBOX);
    EXPECT_NE(Window(SlopeAlongPalette::ResourceId), 0);
    EXPECT_EQ(IncaCount(), 3);
    HostUI::Click(Window(SlopeAlongPalette::ResourceId), SlopeAlongPalette::FinishItem);
    EXPECT_TRUE(along.finished);
    EXPECT_EQ(IncaCount(), 4);
    along.Close();
    HostEmu::SetCallLogging(false);
}

// The height palette: field 2 takes the typed height and is enabled exactly while autoHeight is off; it
// shows both check boxes and, with keepFocus on (the start), holds the focus.
TEST_F(InputPalettes, TheHeightPaletteFollowsAutoHeightAndKeepsTheFocus)
{
    LevelPalette& level = addOn->levelPalette;
    EXPECT_TRUE(level.keepFocus);
    EXPECT_FALSE(level.autoHeight);
    level.height = 2.5;
    level.MakePaletteDialog(5);
    const short id = Window(LevelPalette::ResourceId);
    EXPECT_DOUBLE_EQ(Real(LevelPalette::ResourceId, LevelPalette::HeightItem), 2.5);
    EXPECT_TRUE(DGIsItemEnabled(id, LevelPalette::HeightItem));
    EXPECT_EQ(DGGetItemValLong(id, LevelPalette::KeepFocusItem), 1);
    EXPECT_TRUE(DGIsItemEnabled(id, LevelPalette::KeepFocusItem));
    EXPECT_TRUE(HostUI::HasFocus(id, LevelPalette::HeightItem));

    HostUI::TypeText(id, LevelPalette::HeightItem, "7.25");
    EXPECT_DOUBLE_EQ(level.height, 7.25);
    HostUI::SetCheck(id, LevelPalette::AutoHeightItem, true);
    EXPECT_TRUE(level.autoHeight);
    EXPECT_FALSE(DGIsItemEnabled(id, LevelPalette::HeightItem));
    HostUI::SetCheck(id, LevelPalette::AutoHeightItem, false);
    EXPECT_TRUE(DGIsItemEnabled(id, LevelPalette::HeightItem));

    HostUI::SetCheck(id, LevelPalette::KeepFocusItem, false);
    EXPECT_FALSE(level.keepFocus);
    DGSetFocus(id, LevelPalette::KeepFocusItem);
    level.Refresh();
    EXPECT_FALSE(HostUI::HasFocus(id, LevelPalette::HeightItem)) << "without keep focus the focus stays where it is";
    HostUI::SetCheck(id, LevelPalette::KeepFocusItem, true);
    EXPECT_TRUE(HostUI::HasFocus(id, LevelPalette::HeightItem)) << "ticking keep focus puts the focus in the height";

    // The command's values show at the next refresh: a ticked box and a height found under the click.
    level.autoHeight = true;
    level.height = 4.0;
    level.Refresh();
    EXPECT_EQ(DGGetItemValLong(id, LevelPalette::AutoHeightItem), 1);
    EXPECT_DOUBLE_EQ(Real(LevelPalette::ResourceId, LevelPalette::HeightItem), 4.0);
    level.Close();
}

// The height fields of the spot-level, contour-line and slope-along palettes take a height a terrain can
// have, up to 1,000,000 m either way; anything beyond is refused as it is typed: the height stays and the
// field shows it again.
TEST_F(InputPalettes, HeightFieldsRefuseHeightsNoTerrainHas)
{
    const struct {
        const char* name;
        CDialogBase* palette;
        short resourceId, item;
        double* height;
    } fields[] = {
        {"spot-level height", &addOn->levelPalette, LevelPalette::ResourceId, LevelPalette::HeightItem, &addOn->levelPalette.height},
        {"contour height", &addOn->contourPalette, ContourPalette::ResourceId, ContourPalette::HeightItem, &addOn->contourPalette.height},
        {"slope start height", &addOn->slopeAlongPalette, SlopeAlongPalette::ResourceId, SlopeAlongPalette::StartHeightItem,
         &addOn->slopeAlongPalette.startHeight},
    };
    const struct {
        const char* typed;
        double kept;  // the height afterwards
    } typings[] = {{"1e308", 2.5}, {"-1e300", 2.5}, {"1000000.001", 2.5}, {"-1000000.5", 2.5}, {"1000000", 1000000}, {"-1000000", -1000000},
                   {"-12.75", -12.75}};
    for (const auto& f : fields) {
        for (const auto& t : typings) {
            SCOPED_TRACE(std::string(f.name) + " typed " + t.typed);
            *f.height = 2.5;
            f.palette->MakePaletteDialog(5);
            HostUI::TypeText(Window(f.resourceId), f.item, t.typed);
            EXPECT_EQ(*f.height, t.kept);
            EXPECT_EQ(Real(f.resourceId, f.item), t.kept);
            f.palette->Close();
        }
    }
}

// The contour palette: keepFocus starts off and the refresh shows it in check box 4; in contour mode,
// or with the second narrowing flag, the palette is as wide as the left edge of its checkmark button
// (144 of 264), else as its resource.
TEST_F(InputPalettes, TheContourPaletteNarrowsAndShowsKeepFocus)
{
    ContourPalette& contour = addOn->contourPalette;
    EXPECT_FALSE(contour.keepFocus);
    EXPECT_FALSE(contour.narrowMode);
    contour.height = 3.5;
    contour.MakePaletteDialog(5);
    const short id = Window(ContourPalette::ResourceId);
    EXPECT_EQ(DGGetItemValLong(id, ContourPalette::KeepFocusItem), 0);
    EXPECT_FALSE(HostUI::HasFocus(id, ContourPalette::HeightItem));
    EXPECT_DOUBLE_EQ(Real(ContourPalette::ResourceId, ContourPalette::HeightItem), 3.5);

    const struct {
        bool contourMode, narrowMode;
        short width;
    } cases[] = {{false, false, 264}, {true, false, 144}, {false, true, 144}, {true, true, 144}, {false, false, 264}};
    for (const auto& c : cases) {
        contour.contourMode = c.contourMode;
        contour.narrowMode = c.narrowMode;
        contour.Refresh();
        EXPECT_EQ(ClientSize(ContourPalette::ResourceId), (std::pair<short, short>{c.width, 32}))
            << c.contourMode << c.narrowMode;
    }

    contour.keepFocus = true;
    contour.Refresh();
    EXPECT_EQ(DGGetItemValLong(id, ContourPalette::KeepFocusItem), 1);
    EXPECT_TRUE(HostUI::HasFocus(id, ContourPalette::HeightItem));
    HostUI::TypeText(id, ContourPalette::HeightItem, "8.5");
    EXPECT_DOUBLE_EQ(contour.height, 8.5);
    contour.EnableCheckmarkButton(false);
    EXPECT_FALSE(DGIsItemEnabled(id, ContourPalette::CheckmarkItem));
    contour.EnableCheckmarkButton(true);
    EXPECT_TRUE(DGIsItemEnabled(id, ContourPalette::CheckmarkItem));
    contour.Close();
}

// The slope-along palette's items follow the progress flags in every combination: the start and the
// placement mode until the first spot level, the fall until the second, the spacing for automatic
// placement, the finish button for placement by clicks after the second spot level.
TEST_F(InputPalettes, TheSlopeAlongItemsFollowTheProgressFlags)
{
    SlopeAlongPalette& palette = addOn->slopeAlongPalette;
    palette.ridgeLineAllowed = true;
    palette.MakePaletteDialog(5);
    const short id = Window(SlopeAlongPalette::ResourceId);
    for (int bits = 0; bits < 8; ++bits) {
        const bool first = (bits & 1) != 0, second = (bits & 2) != 0, automatic = (bits & 4) != 0;
        SCOPED_TRACE("first " + std::to_string(first) + ", second " + std::to_string(second) + ", automatic " +
                     std::to_string(automatic));
        palette.firstSpotPlaced = first;
        palette.secondSpotPlaced = second;
        palette.automatic = automatic;
        palette.Refresh();
        for (short item : {SlopeAlongPalette::AutomaticItem, SlopeAlongPalette::ByClicksItem, SlopeAlongPalette::StartLabelItem,
                           SlopeAlongPalette::StartHeightItem})
            EXPECT_EQ(DGIsItemEnabled(id, item), !first) << item;
        for (short item : {SlopeAlongPalette::FallLabelItem, SlopeAlongPalette::FallItem})
            EXPECT_EQ(DGIsItemEnabled(id, item), !second) << item;
        for (short item : {SlopeAlongPalette::SpacingLabelItem, SlopeAlongPalette::SpacingItem})
            EXPECT_EQ(DGIsItemEnabled(id, item), automatic) << item;
        EXPECT_EQ(DGIsItemEnabled(id, SlopeAlongPalette::FinishItem), !automatic && second);
        EXPECT_EQ(DGGetItemValLong(id, SlopeAlongPalette::AutomaticItem), automatic ? 1 : 0);
        EXPECT_EQ(DGGetItemValLong(id, SlopeAlongPalette::ByClicksItem), automatic ? 0 : 1);
        EXPECT_TRUE(DGIsItemEnabled(id, SlopeAlongPalette::RidgeLineItem));
    }
    palette.Close();
}

// The slope-along palette takes its values from the fields, moves its fall field 50 to the right for
// the ratio's rise and back, once per change of mode, and a path that cannot become a ridge line
// clears and disables the ridge-line box.
TEST_F(InputPalettes, TheSlopeAlongFieldsModeAndRidgeLineBox)
{
    SlopeAlongPalette& palette = addOn->slopeAlongPalette;
    palette.ridgeLineAllowed = true;
    palette.automatic = true;
    palette.firstSpotPlaced = palette.secondSpotPlaced = false;
    addOn->slopeInputMode = SlopePerMille;
    palette.MakePaletteDialog(5);
    const short id = Window(SlopeAlongPalette::ResourceId);
    HostUI::TypeText(id, SlopeAlongPalette::StartHeightItem, "12.5");
    HostUI::TypeText(id, SlopeAlongPalette::SpacingItem, "2.5");
    EXPECT_DOUBLE_EQ(palette.startHeight, 12.5);
    EXPECT_DOUBLE_EQ(palette.spacing, 2.5);

    const struct {
        Int32 mode;
        short left;
    } modes[] = {{SlopePerMille, 124}, {SlopeRatio, 174}, {SlopeRatio, 174}, {SlopePercent, 124}, {SlopePercent, 124}};
    for (const auto& m : modes) {
        addOn->slopeInputMode = m.mode;
        palette.Refresh();
        EXPECT_EQ(Left(SlopeAlongPalette::ResourceId, SlopeAlongPalette::FallItem), m.left) << m.mode;
        EXPECT_EQ(DGIsItemVisible(id, SlopeAlongPalette::RiseItem), m.mode == SlopeRatio);
        EXPECT_EQ(DGIsItemVisible(id, SlopeAlongPalette::RiseLabelItem), m.mode == SlopeRatio);
    }

    HostUI::SelectRadio(id, SlopeAlongPalette::ByClicksItem);
    EXPECT_FALSE(palette.automatic);
    HostUI::SelectRadio(id, SlopeAlongPalette::AutomaticItem);
    EXPECT_TRUE(palette.automatic);
    HostUI::SetCheck(id, SlopeAlongPalette::RidgeLineItem, true);
    EXPECT_TRUE(palette.createRidgeLine);
    HostUI::SetCheck(id, SlopeAlongPalette::RidgeLineItem, false);
    EXPECT_FALSE(palette.createRidgeLine);
    HostUI::SetCheck(id, SlopeAlongPalette::RidgeLineItem, true);
    palette.ridgeLineAllowed = false;
    palette.Refresh();
    EXPECT_FALSE(palette.createRidgeLine);
    EXPECT_FALSE(DGIsItemEnabled(id, SlopeAlongPalette::RidgeLineItem));
    EXPECT_EQ(DGGetItemValLong(id, SlopeAlongPalette::RidgeLineItem), 0);
    palette.Close();
}

// The volumetrics palette enables its three items on opening, shows the command's prompts from its
// string list and opens the tutorial page from its help button.
TEST_F(InputPalettes, TheVolumetricsPaletteShowsThePromptAndOpensTheTutorials)
{
    VolumetricsPalette& palette = addOn->volumetricsPalette;
    palette.MakePaletteDialog(5);
    const short id = Window(VolumetricsPalette::ResourceId);
    for (short item = VolumetricsPalette::PromptItem; item <= VolumetricsPalette::HintItem; ++item)
        EXPECT_TRUE(DGIsItemEnabled(id, item)) << item;
    GS::UniString expected;
    ACAPI_Resource_GetLocStr(&expected, Tervalon::AlertStringList, 2, ACAPI_GetOwnResModule());
    palette.UpdateLabel(2);
    EXPECT_EQ(Text(VolumetricsPalette::ResourceId, VolumetricsPalette::PromptItem), expected.ToUtf8());
    EXPECT_FALSE(expected.IsEmpty());
    const std::size_t opened = HostServices::OpenedURLs().size();
    HostUI::Click(id, VolumetricsPalette::HelpItem);
    ASSERT_EQ(HostServices::OpenedURLs().size(), opened + 1);
    EXPECT_NE(HostServices::OpenedURLs().back().find("tutorials"), std::string::npos);
    EXPECT_NE(Window(VolumetricsPalette::ResourceId), 0);
    palette.Close();
}
