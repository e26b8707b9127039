// The organising operations the core offers the windows and the category model: layers of a
// category's elements, the layer of one element past locks, locking the selected ridge lines, the
// selection's category in the pop-ups, and the behaviour of the input palettes and the main palette
// that the commands rely on.
#include "foundation/CDataStorage.hpp"
#include "CoreFixture.hpp"

using namespace CoreTest;

namespace {

API_AttributeIndex LayerOf(const API_Guid& guid) { return Header(guid).layer; }

// Only entries equal to the whole string count, and the count runs from the last ClearCallLog. The
// values checked in one test are therefore cumulative: INCA goes 0, 1, 2 in
// InputPalettesAndTheMainPalette.
int CallCount(const std::string& entry)
{
    int n = 0;
    for (const std::string& c : HostEmu::CallLog())
        if (c == entry) ++n;
    return n;
}

}  // namespace

class Organising : public CoreFixture {
protected:
    // Places an object at (x, 0) and gives it its category through the parameter "iCategory", set
    // as a user's edit. The check is an EXPECT because a fatal ASSERT cannot be used in a function
    // that returns a value.
    API_Guid Object(int kind, int index, double x, API_AttributeIndex layer = 1)
    {
        const API_Guid guid = CreateObject(Tervalon::subType[kind], x, 0, layer);
        EXPECT_EQ(HostWorld::UserSetParameter(guid, "iCategory", index), NoError);
        return guid;
    }
};

TEST_F(Organising, ElementsOfAModifiedCategoryMoveToTheirLayers)
{
    LoadAddOn();
    const API_AttributeIndex hidden = HostWorld::CreateLayer("hidden");
    const API_Guid spot = Object(Tervalon::SubTypeSpotLevel, 2, 0);
    const API_Guid fall = Object(Tervalon::SubTypeFallLine, 2, 1);
    const API_Guid ridge = Object(Tervalon::SubTypeRidgeLine, 2, 2);
    // Made from the same library part as the ridge line above. Only the record stored further down
    // makes it a contour line, so the two differ by that record alone.
    const API_Guid contour = Object(Tervalon::SubTypeRidgeLine, 2, 3);
    const API_Guid surface = Object(Tervalon::SubTypeSurface, 2, 4);
    const API_Guid otherCategory = Object(Tervalon::SubTypeSpotLevel, 3, 5);
    const API_Guid onHidden = Object(Tervalon::SubTypeSpotLevel, 2, 6, hidden);
    const API_Guid ridgeLine = CreatePolyline({{0, 0}, {1, 0}});
    const API_Guid contourLine = CreatePolyline({{0, 1}, {1, 1}});
    const API_Guid fill = CreatePolyline({{0, 2}, {1, 2}});
    // The 2D elements have no category of their own here. These links from the objects are the way
    // by which the layer change has to reach them.
    Link(ridge, ridgeLine, LinkLineGeometry);
    Link(contour, contourLine, LinkLineGeometry);
    Link(surface, fill, LinkSurfaceFill);
    ConnectionData contourRecord;
    // This type is what sends the object and its line to layers[3] instead of layers[2], the slot
    // of plain ridge lines.
    contourRecord.connectionType = ConnectionData::ConnContourLine;
    ACAPI_CallUndoableCommand("Record", [&]() -> GSErrCode {
        return CDataStorage::SaveToElement(contour, ConnectionData::UserDataVersion, contourRecord) ? NoError : APIERR_GENERAL;
    });
    // The element on this layer is in category 2 like the others, so its staying put below comes
    // from the hidden layer and not from its category.
    ASSERT_TRUE(HostWorld::SetLayerFlags(hidden, APILay_Hidden));
    HostWorld::UserLock({spot, ridgeLine}, true);  // the add-on's edits pass element locks

    std::vector<API_AttributeIndex> layers;
    // Five separate new layers, so two swapped slots would show. Their order is spot level, fall
    // line, ridge line, contour line, surface.
    for (int i = 0; i < 5; ++i) layers.push_back(HostWorld::CreateLayer("slot " + std::to_string(i)));
    ASSERT_EQ(ACAPI_CallUndoableCommand("Modify category", [&]() -> GSErrCode {
                  // The call reports nothing to the lambda, which returns NoError in any case.
                  // Whether the elements moved is told only by the layer checks below.
                  addOn->UpdateElementLayersForModifiedCategory(2, layers[0], layers[1], layers[2], layers[3], layers[4]);
                  return NoError;
              }),
              NoError);
    EXPECT_EQ(LayerOf(spot), layers[0]);
    EXPECT_EQ(LayerOf(fall), layers[1]);
    EXPECT_EQ(LayerOf(ridge), layers[2]);
    EXPECT_EQ(LayerOf(ridgeLine), layers[2]);
    EXPECT_EQ(LayerOf(contour), layers[3]);
    EXPECT_EQ(LayerOf(contourLine), layers[3]);
    EXPECT_EQ(LayerOf(surface), layers[4]);
    EXPECT_EQ(LayerOf(fill), layers[4]);
    // Layer 1 is the default argument of Object, so this element of category 3 is still where it
    // was placed.
    EXPECT_EQ(LayerOf(otherCategory), 1);
    EXPECT_EQ(LayerOf(onHidden), hidden);
}

TEST_F(Organising, LockSelectedRidgeLines)
{
    LoadAddOn();
    const API_Guid ridge = Object(Tervalon::SubTypeRidgeLine, 1, 0);
    const API_Guid spot = Object(Tervalon::SubTypeSpotLevel, 1, 1);
    // Both elements are selected, so the command itself has to pick out the ridge line. The spot
    // level must come out with lock id 0.
    HostServices::UserSelect({ridge, spot});
    HostServices::CallModuleCommand(APIModulCmd_LKRL);
    // One header serves for both elements: only the guid is set before each call, and the host
    // fills in the rest, including lockId.
    API_Elem_Head h{};
    h.guid = ridge;
    ACAPI_Element_GetHeader(&h);
    EXPECT_GT(h.lockId, 0);
    h.guid = spot;
    ACAPI_Element_GetHeader(&h);
    EXPECT_EQ(h.lockId, 0);
}

TEST_F(Organising, TheSelectionsCategoryInThePopups)
{
    LoadAddOn();
    HostServices::InvokeMenu(32503, 8);
    const short palette = HostUI::FindWindow(32474);
    const API_Guid a = Object(Tervalon::SubTypeSpotLevel, 2, 0);
    const API_Guid b = Object(Tervalon::SubTypeRidgeLine, 3, 1);
    const API_Guid line = CreatePolyline({{0, 0}, {1, 0}});
    Link(b, line, LinkLineGeometry);
    // The link back from the line to its ridge line. When the line alone is selected later, the
    // pop-up must still find category 3, which is set on the ridge line only.
    Link(line, b, LinkChild);
    HostUI::ItemState st;

    HostServices::UserSelect({a});
    // The pop-up is read only after the pending events have run. Each change of selection below is
    // followed by the same step.
    HostServices::DrainEventLoop();
    ASSERT_TRUE(HostUI::GetItemState(palette, 1, &st));
    EXPECT_EQ(st.popupSelected, 2);
    EXPECT_EQ(addOn->categories.GetActIndex(), 1) << "the active category is not touched";

    HostServices::UserSelect({line});  // a polyline stands for its ridge line
    HostServices::DrainEventLoop();
    ASSERT_TRUE(HostUI::GetItemState(palette, 1, &st));
    EXPECT_EQ(st.popupSelected, 3);

    // Categories 2 and 3 are selected together, so no single one fits. A fourth item is added
    // after the three categories and selected; items count from 1, hence 4.
    HostServices::UserSelect({a, b});
    HostServices::DrainEventLoop();
    ASSERT_TRUE(HostUI::GetItemState(palette, 1, &st));
    ASSERT_EQ(st.popupItems.size(), 4u);
    EXPECT_EQ(st.popupItems.back(), "varies...");
    EXPECT_EQ(st.popupSelected, 4);

    // With nothing selected the extra item has to go again, leaving three, and the pop-up returns
    // to the active category, 1.
    HostServices::UserDeselectAll();
    HostServices::DrainEventLoop();
    ASSERT_TRUE(HostUI::GetItemState(palette, 1, &st));
    EXPECT_EQ(st.popupItems.size(), 3u);
    EXPECT_EQ(st.popupSelected, 1);
}

TEST_F(Organising, InputPalettesAndTheMainPalette)
{
    LoadAddOn();
    HostEmu::SetCallLogging(true);
    HostEmu::ClearCallLog();
    // Closing the height palette ends the running input; closing the fall palette does not.
    addOn->levelPalette.MakePaletteDialog(5);
    addOn->fallPalette.MakePaletteDialog(5);
    // Window 32410 is the fall palette and 32420 the height palette. The fall palette is closed
    // first, while the count is still 0, so a call made by it could not be mistaken for the
    // other's.
    HostUI::Click(HostUI::FindWindow(32410), DG_CLOSEBOX);
    EXPECT_EQ(CallCount("ACAPI_Interface INCA"), 0);
    HostUI::Click(HostUI::FindWindow(32420), DG_CLOSEBOX);
    EXPECT_EQ(CallCount("ACAPI_Interface INCA"), 1);
    EXPECT_EQ(addOn->levelPalette.GetDialogType(), DialogTypeClosed);

    // The checkmark of the ridge-line height palette accepts and ends the input.
    addOn->contourPalette.MakePaletteDialog(5);
    const short contour = HostUI::FindWindow(32427);
    // The height has to be typed before item 3, the checkmark, is clicked, as the click takes over
    // the value and ends the input.
    HostUI::TypeText(contour, 2, "12.5");
    HostUI::Click(contour, 3);
    EXPECT_DOUBLE_EQ(addOn->contourPalette.height, 12.5);
    EXPECT_TRUE(addOn->contourPalette.accepted);
    // One call from closing the height palette earlier and one from this checkmark.
    EXPECT_EQ(CallCount("ACAPI_Interface INCA"), 2);
    HostEmu::SetCallLogging(false);

    // The main palette is at least 190 wide.
    HostServices::InvokeMenu(32500, 1);
    const short main = HostUI::FindWindow(32465);
    // The requested width of 120 lies below the minimum, so the palette has to correct it. The
    // check is a lower bound and leaves the exact width open.
    HostUI::Resize(main, 120, 300);
    short w = 0, h = 0;
    DGGetDialogClientSize(main, DG_CURRENT_SIZE, &w, &h);
    EXPECT_GE(w, 190);
}
