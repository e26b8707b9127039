// The fall palette keeps the fall in percent whatever unit the user types it in.
#include "../core/CoreFixture.hpp"

using namespace CoreTest;

namespace {

class FallPaletteUnits : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        LoadAddOn();
    }
    static short Window() { return HostUI::FindWindow(FallPalette::ResourceId); }
};

}  // namespace

TEST_F(FallPaletteUnits, ShownAndTypedInTheInputMode)
{
    const struct {
        Int32 mode;
        double stored;
        double shownFall;
        const char* typedRise;
        const char* typedFall;
        double storedAfter;
        const char* caption;
    } cases[] = {
        {SlopePercent, 5.0, 5.0, nullptr, "7.5", 7.5, "Fall percentage"},
        {SlopePerMille, 5.0, 50.0, nullptr, "50", 5.0, "Fall permille"},
        {SlopeRatio, 5.0, 20.0, "2", "20", 10.0, "Fall ratio"},
    };
    FallPalette& palette = addOn->fallPalette;
    for (const auto& c : cases) {
        addOn->slopeInputMode = c.mode;
        palette.fallPercent = c.stored;
        palette.ratioRise = 1;
        palette.MakePaletteDialog(5);
        ASSERT_NE(Window(), 0);
        EXPECT_DOUBLE_EQ(DGGetItemValDouble(Window(), FallPalette::FallItem), c.shownFall) << c.caption;
        EXPECT_EQ(DGGetItemText(Window(), FallPalette::CaptionItem).ToUtf8(), c.caption);
        EXPECT_EQ(DGIsItemVisible(Window(), FallPalette::RiseItem), c.mode == SlopeRatio) << c.caption;
        if (c.typedRise != nullptr) HostUI::TypeText(Window(), FallPalette::RiseItem, c.typedRise);
        HostUI::TypeText(Window(), FallPalette::FallItem, c.typedFall);
        EXPECT_DOUBLE_EQ(palette.fallPercent, c.storedAfter) << c.caption;
        palette.Close();
    }
    EXPECT_EQ(addOn->fallPalette.ratioRise, 2);
}

// The slope-along palette shows its fall in the input mode's unit and makes room for the ratio's rise by
// moving the fall field 50 to the right, once; its items follow the command's progress: the start and the
// mode are fixed by the first spot level, the fall by the second, the finish button is for placement by
// clicks after the second spot level, and a path that cannot become a ridge line clears the ridge-line box.
TEST_F(FallPaletteUnits, TheSlopeAlongPaletteFollowsTheModeAndTheProgress)
{
    SlopeAlongPalette& palette = addOn->slopeAlongPalette;
    const short fall = SlopeAlongPalette::FallItem;
    auto left = [&] {
        short l = 0, t = 0, r = 0, b = 0;
        DGGetItemRect(HostUI::FindWindow(SlopeAlongPalette::ResourceId), fall, &l, &t, &r, &b);
        return l;
    };
    palette.fallPercent = 5.0;
    palette.ridgeLineAllowed = true;
    addOn->slopeInputMode = SlopePerMille;
    palette.MakePaletteDialog(5);
    const short w = HostUI::FindWindow(SlopeAlongPalette::ResourceId);
    ASSERT_NE(w, 0);
    EXPECT_DOUBLE_EQ(DGGetItemValDouble(w, fall), 50.0);
    EXPECT_FALSE(DGIsItemVisible(w, SlopeAlongPalette::RiseItem));
    EXPECT_EQ(left(), 124);
    addOn->slopeInputMode = SlopeRatio;
    palette.Refresh();
    palette.Refresh();
    EXPECT_EQ(left(), 174);
    EXPECT_DOUBLE_EQ(DGGetItemValDouble(w, fall), 20.0);
    HostUI::TypeText(w, SlopeAlongPalette::RiseItem, "2");
    HostUI::TypeText(w, fall, "20");
    EXPECT_DOUBLE_EQ(palette.fallPercent, 10.0);

    HostUI::SelectRadio(w, SlopeAlongPalette::ByClicksItem);
    EXPECT_FALSE(palette.automatic);
    EXPECT_FALSE(DGIsItemEnabled(w, SlopeAlongPalette::SpacingItem));
    EXPECT_FALSE(DGIsItemEnabled(w, SlopeAlongPalette::FinishItem));
    palette.firstSpotPlaced = true;
    palette.Refresh();
    EXPECT_FALSE(DGIsItemEnabled(w, SlopeAlongPalette::StartHeightItem));
    EXPECT_FALSE(DGIsItemEnabled(w, SlopeAlongPalette::AutomaticItem));
    EXPECT_TRUE(DGIsItemEnabled(w, fall));
    palette.secondSpotPlaced = true;
    palette.Refresh();
    EXPECT_FALSE(DGIsItemEnabled(w, fall));
    EXPECT_TRUE(DGIsItemEnabled(w, SlopeAlongPalette::FinishItem));

    HostUI::SetCheck(w, SlopeAlongPalette::RidgeLineItem, true);
    EXPECT_TRUE(palette.createRidgeLine);
    palette.ridgeLineAllowed = false;
    palette.Refresh();
    EXPECT_FALSE(palette.createRidgeLine);
    EXPECT_FALSE(DGIsItemEnabled(w, SlopeAlongPalette::RidgeLineItem));
    EXPECT_EQ(DGGetItemValLong(w, SlopeAlongPalette::RidgeLineItem), 0);
    palette.Close();
}
