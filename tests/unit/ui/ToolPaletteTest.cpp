// The all-commands palette: which buttons it enables, what they start, its category pop-up, that every
// reset of the palettes closes it and that its record opens the preferences.
#include <string>
#include <vector>

#include "../levels/LevelsFixture.hpp"
#include "ui/DuplicationPalette.hpp"
#include "ui/SelectionPalette.hpp"

namespace {

using namespace LevelsTest;

constexpr short kTools = ToolPalette::ResourceId;

class ToolPaletteWindow : public LevelsFixture {
protected:
    void SetUp() override
    {
        LevelsFixture::SetUp();
        addOn->toolPalette.MakePaletteDialog(Tervalon::PaletteControlFlags);
        ASSERT_NE(HostUI::FindWindow(kTools), 0);
    }
    static HostUI::ItemState Item(short window, short item)
    {
        HostUI::ItemState state;
        EXPECT_TRUE(HostUI::GetItemState(HostUI::ResolveWindow(window), item, &state)) << window << " item " << item;
        return state;
    }
    static std::vector<short> Enabled(short window, short last)
    {
        std::vector<short> on;
        for (short item = 1; item <= last; ++item)
            if (Item(window, item).enabled) on.push_back(item);
        return on;
    }
    static void Press(short item) { HostUI::Click(HostUI::FindWindow(kTools), item); }
};

TEST_F(ToolPaletteWindow, EnablesItsCommandButtonsButNeverTheHoleButton)
{
    // Disabled first, so that the items it leaves alone (its separators) show it.
    addOn->toolPalette.DisableControls();
    EXPECT_EQ(Enabled(kTools, 48), std::vector<short>{ToolPalette::PlaceTextItem});
    EXPECT_FALSE(addOn->toolPalette.AreControlsEnabled());

    addOn->toolPalette.EnableControls();
    std::vector<short> expected;
    for (short item = 1; item <= 48; ++item) {
        const bool leftAlone = item == 9 || item == 12 || item == 16 || item == 23 || item == 31 || item == 35 || item == 37;
        if (!leftAlone && item != 25) expected.push_back(item);
    }
    EXPECT_EQ(Enabled(kTools, 48), expected);
    EXPECT_TRUE(addOn->toolPalette.AreControlsEnabled());

    // The text-placement button only while the spot-level texts show.
    addOn->ShowHideTexts();
    addOn->toolPalette.EnableControls();
    EXPECT_FALSE(Item(kTools, ToolPalette::PlaceTextItem).enabled);
}

// Its buttons start the commands of the command palettes: here the parent lines, the settings of the stored
// defaults (with nothing selected), the copy to a category, the duplicate check and the selection by kind
// and category.
TEST_F(ToolPaletteWindow, ItsButtonsStartTheirCommands)
{
    double shown = -1;
    Press(13);
    ASSERT_TRUE(HostServices::GetModelViewOption("bShowParent", &shown));
    EXPECT_EQ(shown, 1.0);
    Press(14);
    ASSERT_TRUE(HostServices::GetModelViewOption("bShowParent", &shown));
    EXPECT_EQ(shown, 0.0);

    struct Settings {
        short item;
        Tervalon::SubType kind;
    };
    for (const Settings s : {Settings{6, Tervalon::SubTypeSpotLevel}, Settings{11, Tervalon::SubTypeFallLine},
                             Settings{18, Tervalon::SubTypeRidgeLine}, Settings{27, Tervalon::SubTypeSurface}}) {
        HostServices::ObjectSettingsAnswer answer;
        answer.edit = [](API_Element& element, API_AddParType**&) { element.object.level = 1.25; };
        HostServices::QueueObjectSettingsAnswer(answer);
        Press(s.item);
        EXPECT_EQ(HostServices::PendingSettingsAnswers(), 0u) << s.item;
        EXPECT_DOUBLE_EQ(addOn->defaultElem[s.kind].object.level, 1.25) << s.item;
    }

    Press(ToolPalette::CategoryCopyItem);
    EXPECT_NE(HostUI::FindWindow(CategoryCopyPalette::ResourceId), 0);
    Press(47);
    EXPECT_NE(HostUI::FindWindow(DuplicationPalette::ResourceId), 0);
    Press(48);
    EXPECT_NE(HostUI::FindWindow(SelectionPalette::ResourceId), 0);
}

// Choosing a category in its pop-up makes that category the active one, files the selection under it and
// shows it in the other category pop-ups.
TEST_F(ToolPaletteWindow, ItsCategoryPopupChangesTheActiveCategory)
{
    HostServices::InvokeMenu(Tervalon::PaletteMenu, 8);
    const API_Guid spot = Spot(0, 0, 1);
    ASSERT_EQ(addOn->categories.GetActOrdinal(), 1);
    HostUI::SelectPopup(HostUI::FindWindow(kTools), ToolPalette::CategoryPopupItem, 2);
    EXPECT_EQ(addOn->categories.GetActOrdinal(), 2);
    EXPECT_EQ(Item(CategoryPalette::ResourceId, CategoryPalette::PopupItem).popupSelected, 2);
    EXPECT_TRUE(HostWorld::UndoStepNames().back() != "Change category for selection") << "nothing was selected";

    ASSERT_EQ(HostServices::UserSelect({spot}), NoError);
    HostUI::SelectPopup(HostUI::FindWindow(kTools), ToolPalette::CategoryPopupItem, 3);
    EXPECT_EQ(addOn->categories.GetActOrdinal(), 3);
    EXPECT_EQ(addOn->GetCategoryIndexForElement(spot), addOn->categories.GetActIndex());
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Change category for selection");
}

// No menu opens it and every reset of the palettes closes it, whatever its record says; its icon update on
// the closed palette changes nothing and reports nothing.
TEST_F(ToolPaletteWindow, EveryResetOfThePalettesClosesIt)
{
    Bytes record;
    record.I16(1).Bool(true).Bool(false).I16(10).I16(20).I16(126).I16(366);
    ASSERT_TRUE(Read(record.b, [](CDataRecorder& s) { return addOn->toolPalette.LoadData(s); }));
    ASSERT_TRUE(addOn->toolPalette.WasOpen());
    HostServices::ChangeWindow();
    EXPECT_EQ(HostUI::FindWindow(kTools), 0);
    HostServices::ChangeWindow();
    EXPECT_EQ(HostUI::FindWindow(kTools), 0);

    const std::size_t windows = HostUI::Windows().size();
    addOn->placeTextInteractively = !addOn->placeTextInteractively;
    addOn->toolPalette.IconUpdate();
    addOn->toolPalette.Refresh();
    EXPECT_EQ(HostUI::Windows().size(), windows);
    EXPECT_TRUE(HostUI::Alerts().empty());
    EXPECT_TRUE(HostUI::Reports().empty());
}

// Its record (version 1, open, docked, x, y, height, width) follows the version number at the start of the
// preference content.
TEST_F(ToolPaletteWindow, ItsRecordOpensThePreferenceContent)
{
    HostUI::Move(HostUI::FindWindow(kTools), 40, 60);
    HostUI::Click(HostUI::FindWindow(kTools), DG_CLOSEBOX);
    ASSERT_EQ(HostUI::FindWindow(kTools), 0);
    const std::vector<unsigned char> content = Write([](CDataRecorder& s) { return addOn->SavePreferenceContent(s); });
    const std::vector<unsigned char> head(content.begin(), content.begin() + 16);
    Bytes expected;
    expected.I32(Tervalon::PreferencesVersion).I16(1).Bool(false).Bool(false).I16(40).I16(60);
    expected.I16(addOn->toolPalette.GetSavedHeight()).I16(addOn->toolPalette.GetSavedWidth());
    EXPECT_EQ(head, expected.b);
    EXPECT_GT(addOn->toolPalette.GetSavedWidth(), 0);
}

}  // namespace
