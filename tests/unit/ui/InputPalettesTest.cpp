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
