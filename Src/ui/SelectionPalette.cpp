/*
 * Selects, adds or deselects the add-on's elements by category and kind. Opening the palette
 * copies the add-on's category model, sizes one tick per category and then shows the dialog, whose
 * init message fills the list. A click on an action button turns the ticks and boxes into a list
 * of wanted categories and one of kinds, which ChangeSelection hands to the add-on object. That
 * side walks the floor plan's objects, collects the matches and passes them to the host together.
 */
#include "ui/SelectionPalette.hpp"

#include "core/FloorPlanScope.hpp"
#include "levels/LevelInputs.hpp"
#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"
#include "ui/TickList.hpp"

SelectionPalette::SelectionPalette() : CDialogBase(ResourceId) {}

void SelectionPalette::SetPosition(short x, short y)
{
    posX = x;
    posY = y;
}

short SelectionPalette::DialogHandler(short message, short dialId, short item, long long /*messageData*/)
{
    switch (message) {
        case DG_MSG_INIT:
            DGSetDialogClientPosition(dialId, posX, posY);
            Init();
            return 0;
        case DG_MSG_CHANGE:
            if (item == AllCategoriesItem) AllCategoriesCheckChange();
            if (item == AllKindsItem) AllTervalonCheckChange();
            return 0;
        case DG_MSG_CLICK:
            switch (item) {
                case CategoryListItem:
                    // While all categories count, the ticks play no part, so a click on a greyed
                    // row changes nothing.
                    if (DGGetItemValLong(dialId, AllCategoriesItem) != 0) return 0;
                    // Rows count from 1 and ticks from 0: a click on row 3 flips ticks[2]. A row
                    // of 0 or one beyond the ticks is ignored.
                    if (const short row = TickList::ClickedTick(dialId, CategoryListItem);
                        row > 0 && static_cast<std::size_t>(row) <= ticks.size()) {
                        ticks[static_cast<std::size_t>(row - 1)].flip();
                        UpdateCategoryList();
                    }
                    return 0;
                case SelectItem: ChangeSelection(true, true); return 0;
                case AddItem: ChangeSelection(true, false); return 0;
                case RemoveItem: ChangeSelection(false, false); return 0;
                case CloseItem:
                case DG_CLOSEBOX: DialogStateChanged(dialId, false, false); return 2;
                default: return 0;
            }
        default:
            return 0;
    }
}

void SelectionPalette::Init()
{
    const std::size_t count = static_cast<std::size_t>(categories.GetCategoryCount());
    // Ticks are kept by row, so those of the last opening still stand while the count is the same;
    // going from 4 categories to 5 starts again with five empty ticks.
    if (ticks.size() != count) ticks.assign(count, false);
    UpdateCategoryList();
}

void SelectionPalette::UpdateCategoryList()
{
    const short id = LiveId();
    // OpenSelectionPalette runs Init before it makes the dialog. With no live dialog only the
    // ticks are set up, and the init message comes back here to fill the list.
    if (id == 0) return;
    TickList::Fill(id, CategoryListItem, categories.GetCategoryNames(), ticks, true);
}

void SelectionPalette::AllCategoriesCheckChange()
{
    const short id = LiveId();
    if (id == 0) return;
    const UInt16 shade = DGGetItemValLong(id, AllCategoriesItem) != 0 ? TickList::Grey : TickList::Black;
    // Only the colour changes: the ticks stay, so clearing the box brings the former choice back
    // into force.
    TickList::SetAllListItemsTextColor(id, CategoryListItem, shade, shade, shade);
}

void SelectionPalette::AllTervalonCheckChange()
{
    const short id = LiveId();
    if (id == 0) return;
    const bool each = DGGetItemValLong(id, AllKindsItem) == 0;
    // Relies on the four kind boxes having consecutive item numbers, 3 to 6.
    for (short item = SpotLevelsItem; item <= SurfacesItem; ++item) DGSetItemEnable(id, item, each);
}

void SelectionPalette::ChangeSelection(bool select, bool clearFirst)
{
    const short id = LiveId();
    if (id == 0 || addOn == nullptr) return;
    const bool allCategories = DGGetItemValLong(id, AllCategoriesItem) != 0;
    GS::Array<int> wanted;
    if (!allCategories) {
        for (std::size_t row = 0; row < ticks.size(); ++row) {
            if (!ticks[row]) continue;
            GS::UniString name;
            Int32 categoryId = 0;
            categories.GetCategory(static_cast<Int32>(row), name, categoryId);
            // The list holds category indices, one above the id, because it is compared with the
            // index of each element: id 0 goes in as 1.
            wanted.Push(categoryId + 1);
        }
    }
    GS::Array<Tervalon::SubType> kinds;
    const bool allKinds = DGGetItemValLong(id, AllKindsItem) != 0;
    const struct {
        short item;
        Tervalon::SubType kind;
    } boxes[] = {{SpotLevelsItem, Tervalon::SubTypeSpotLevel},
                 {FallLinesItem, Tervalon::SubTypeFallLine},
                 {RidgeLinesItem, Tervalon::SubTypeRidgeLine},
                 {SurfacesItem, Tervalon::SubTypeSurface}};
    // All kinds pushes these four and no others, so objects of another subtype stay out even then.
    for (const auto& box : boxes)
        if (allKinds || DGGetItemValLong(id, box.item) != 0) kinds.Push(box.kind);
    // Nothing ticked matches nothing: the selection stays as it is, and the user is told what to tick.
    const char* untouched = nullptr;
    // An empty list is no refusal when all categories count, since the list is then not consulted.
    if (!allCategories && wanted.IsEmpty())
        untouched = "No category is ticked. Tick the categories to select from, or All categories.";
    else if (kinds.IsEmpty())
        untouched = "No kind of element is ticked. Tick the kinds to select, or All kinds.";
    if (untouched != nullptr) {
        LevelInputs::InformationAlert(untouched);
        return;
    }
    addOn->SelectRequestedTervalonElements(wanted, kinds, allCategories, select, clearFirst);
}

// ---- the add-on's side ------------------------------------------------------------------------------

void Tervalon::OpenSelectionPalette()
{
    const DGMousePosData mouse = DGGetMousePosition();
    // With the mouse at 200, 100 the palette opens at 230, 150. The position is only stored here
    // and applied by the init message.
    selectionPalette.SetPosition(static_cast<short>(mouse.x + 30), static_cast<short>(mouse.y + 50));
    // Init sizes the ticks from this copy, so the copy has to come first.
    selectionPalette.categories = categories;
    selectionPalette.Init();
    selectionPalette.MakePaletteDialog(PaletteControlFlags);
}

namespace {

// A selection entry of the element with the kind its type has; false when the element is gone.
bool NeigOf(const API_Guid& guid, API_Neig& neig)
{
    API_Elem_Head header{};
    header.guid = guid;
    if (ACAPI_Element_GetHeader(&header) != NoError) return false;
    neig = API_Neig();
    neig.neigID = RARUrud::ElemID_To_NeigID(header.typeID);
    neig.guid = guid;
    return true;
}

}  // namespace

void Tervalon::SelectRequestedTervalonElements(const GS::Array<int>& wantedCategories, const GS::Array<SubType>& kinds,
                                               bool allCategories, bool select, bool clearFirst)
{
    // Emptied before the search, so a replacement that matches nothing leaves nothing selected.
    if (clearFirst) ACAPI_Element_DeselectAll();
    // Kinds and categories are read from the floor plan, whatever window is in front.
    FloorPlanScope floorPlan;
    GS::Array<API_Guid> objects;
    ACAPI_Element_GetElemList(API_ObjectID, &objects, APIFilt_FromFloorplan);
    GS::Array<API_Neig> found;
    API_Neig neig;
    for (const API_Guid& guid : objects) {
        const int kind = GetSubType(guid, false);
        // A negative result stands for no kind and must be sorted out before the cast to SubType.
        if (kind < 0 || !kinds.Contains(static_cast<SubType>(kind))) continue;
        if (!allCategories && !wantedCategories.Contains(GetCategoryIndexForElement(guid, false))) continue;
        // The lines linked to a ridge line are not matched by the search themselves, which lists
        // objects only; adding them here selects or deselects them together with their ridge line.
        if (kind == SubTypeRidgeLine)
            for (const API_Guid& line : GetLinkedElements(guid, LinkLineGeometry))
                if (NeigOf(line, neig)) found.Push(neig);
        if (NeigOf(guid, neig)) found.Push(neig);
    }
    // The floor plan is needed for reading only, so it is given up before the selection changes.
    floorPlan.Restore();
    if (!found.IsEmpty()) ACAPI_Element_Select(found, select);
}
