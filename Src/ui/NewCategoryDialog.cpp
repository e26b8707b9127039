/*
 * Runs the dialog that adds a category or modifies an existing one: its name, a layer for each
 * element kind and a main layer. The caller's mode, old name, place in the list and layers have to
 * be set before the dialog opens, because Init and Refresh fill the items from them. OK reads the
 * items back, checks them and writes the result to categoryCopy; a refusal shows an alert and
 * leaves the dialog open. In a teamwork project, Refresh also collects the category's elements
 * that the member cannot edit and locks the layer items they affect, until the reserve button
 * obtains them.
 */
#include "ui/NewCategoryDialog.hpp"

#include "foundation/RARUrud.hpp"
#include "core/Tervalon.hpp"

namespace {

const char* const kVaries = "varies...";

// The default element kind whose layer a layer item takes (items 13 to 17).
Tervalon::SubType KindOfLayerItem(int item)
{
    // Items 15 and 16 both reach the default branch, as would any item that is no layer item, so
    // callers must pass only 13 to 17.
    switch (item) {
        case NewCategoryDialog::SpotLevelLayerItem: return Tervalon::SubTypeSpotLevel;
        case NewCategoryDialog::FallLineLayerItem: return Tervalon::SubTypeFallLine;
        case NewCategoryDialog::SurfaceLayerItem: return Tervalon::SubTypeSurface;
        default: return Tervalon::SubTypeRidgeLine;  // ridge lines and contour lines
    }
}

GS::UniString AlertString(short index)
{
    GS::UniString text;
    ACAPI_Resource_GetLocStr(&text, Tervalon::AlertStringList, index, ACAPI_GetOwnResModule());
    return text;
}

bool IsBlank(const GS::UniString& name)
{
    // An empty name never enters the loop and so counts as blank too.
    for (GS::UIndex i = 0; i < name.GetLength(); ++i)
        if (!name[i].IsWhiteSpace()) return false;
    return true;
}

}  // namespace

NewCategoryDialog::NewCategoryDialog() : CDialogBase(ResourceId) {}

// Read from the check box itself and kept in no member, so it can be asked only while the dialog
// is open, and Init has to set the box before it calls Refresh.
bool NewCategoryDialog::Separate() const { return DGGetItemValLong(Live(), SeparateItem) != 0; }

short NewCategoryDialog::DialogHandler(short message, short dialId, short item, long long /*messageData*/)
{
    if (message != DG_MSG_INIT && dialId != Live()) return 0;
    switch (message) {
        case DG_MSG_INIT:
            Init();
            return 0;
        case DG_MSG_CLOSEREQUEST:
            return item;
        case DG_MSG_CLICK:
            switch (item) {
                // A refused name or layer answers 0, which keeps the dialog open with the input
                // still in it for correction.
                case OkItem: return (addMode ? AddCategory() : ModifyCategory()) ? DG_OK : 0;
                case CancelItem: return DG_CANCEL;
                case ReserveItem:
                    // Reserving comes first, so that the refresh checks the elements again and
                    // unlocks the kinds that are now the member's.
                    TryReserveElements();
                    RefreshKeepingInput();
                    return 0;
                case DG_CLOSEBOX:
                    DialogStateChanged(dialId, false, false);
                    return DG_CANCEL;
                default: return 0;
            }
        case DG_MSG_CHANGE:
            if (item == SeparateItem) RefreshKeepingInput();
            if (item >= FirstDefaultItem && item <= LastDefaultItem) CheckBoxChanged(item);
            return 0;
        default:
            return 0;
    }
}

void NewCategoryDialog::UpdateLayerControl(int item)
{
    API_UCCallbackType control;
    control.type = APIUserControlType_Layer;
    control.dialogID = Live();
    control.itemID = static_cast<short>(item);
    ACAPI_Interface(APIIo_SetUserControlCallbackID, &control);
}

void NewCategoryDialog::UpdateAllLayerControls()
{
    // Counts on the five layer items having consecutive numbers; the main layer lies outside that
    // run and is registered separately.
    for (int item = SpotLevelLayerItem; item <= SurfaceLayerItem; ++item) UpdateLayerControl(item);
    UpdateLayerControl(MainLayerItem);
}

void NewCategoryDialog::Init()
{
    // Registers the layer controls before Refresh writes layers into them.
    UpdateAllLayerControls();
    if (!addMode) {
        // Five equal layers open the dialog with the kinds' own layers off; 4, 4, 7, 4, 4 opens it
        // with them on. When adding, the box keeps the state it has in the dialog.
        const bool allEqual = spotLayer == fallLineLayer && spotLayer == ridgeLineLayer && spotLayer == contourLayer &&
                              spotLayer == surfaceLayer;
        DGSetItemValLong(Live(), SeparateItem, allEqual ? 0 : 1);
    }
    Refresh();
}

void NewCategoryDialog::Refresh()
{
    const short id = Live();
    DGSetItemText(id, OkItem, GS::UniString(addMode ? "Add" : "Modify"));
    DGRedrawItem(id, OkItem);
    const bool separate = Separate();
    for (short item = FirstLabelItem; item <= LastLabelItem; ++item) DGSetItemEnable(id, item, separate);
    for (short item = FirstDefaultItem; item <= LastDefaultItem; ++item) DGSetItemEnable(id, item, separate);
    DGHideItem(id, OthersHoldItem);
    DGHideItem(id, ReserveItem);

    // Which kinds' layers this member may change (in modify mode of a teamwork project, the kinds of which
    // every element of the category is the member's).
    bool spotsFree = true, fallsFree = true, ridgesFree = true, surfacesFree = true;
    if (addMode) {
        const Tervalon::SubType kinds[] = {Tervalon::SubTypeSpotLevel, Tervalon::SubTypeFallLine,
                                           Tervalon::SubTypeRidgeLine, Tervalon::SubTypeSurface};
        bool all = addOn != nullptr;
        // Stops at the first kind whose defaults cannot be read. The layers are then left as they
        // are, so the dialog does not mix fresh defaults with old ones.
        for (Tervalon::SubType kind : kinds) all = all && addOn->UpdateDefaultElem(kind);
        if (all) {
            for (int item = SpotLevelLayerItem; item <= SurfaceLayerItem; ++item)
                DGSetItemValLong(id, static_cast<short>(item), addOn->defaultElem[KindOfLayerItem(item)].header.layer);
            DGSetItemValLong(id, MainLayerItem, 1);
        }
    } else {
        DGSetItemText(id, NameItem, oldName);
        DGSetItemValLong(id, SpotLevelLayerItem, spotLayer);
        DGSetItemValLong(id, FallLineLayerItem, fallLineLayer);
        DGSetItemValLong(id, RidgeLineLayerItem, ridgeLineLayer);
        DGSetItemValLong(id, ContourLineLayerItem, contourLayer);
        DGSetItemValLong(id, SurfaceLayerItem, surfaceLayer);
        DGSetItemValLong(id, MainLayerItem, mainLayer);
        // All four checks below are handed this one list, and its size decides further down
        // whether others hold elements. Without the clearing, elements from an earlier refresh
        // would still count as held after they were reserved.
        notEditable.Clear();
        API_ProjectInfo info;
        // Outside teamwork, or when the project info cannot be read, no check runs: every kind
        // stays free and the list stays empty.
        if (addOn != nullptr && RARUrud::GetProjectInfo(&info, true) == NoError && info.teamwork) {
            spotsFree = addOn->EveryElementFromSubtypeAndCategoryIsEditable(Tervalon::SubTypeSpotLevel, categoryIndex, notEditable);
            fallsFree = addOn->EveryElementFromSubtypeAndCategoryIsEditable(Tervalon::SubTypeFallLine, categoryIndex, notEditable);
            ridgesFree = addOn->EveryElementFromSubtypeAndCategoryIsEditable(Tervalon::SubTypeRidgeLine, categoryIndex, notEditable);
            surfacesFree = addOn->EveryElementFromSubtypeAndCategoryIsEditable(Tervalon::SubTypeSurface, categoryIndex, notEditable);
        }
        if (!spotsFree || !fallsFree || !ridgesFree || !surfacesFree) {
            DGShowItem(id, OthersHoldItem);
            DGShowItem(id, ReserveItem);
        }
    }
    // In the order of the layer items. The ridge-line answer stands twice because contour lines
    // are checked with the ridge lines, so one held ridge line locks both items.
    const bool free[5] = {spotsFree, fallsFree, ridgesFree, ridgesFree, surfacesFree};
    for (int k = 0; k < 5; ++k) {
        const short layerItem = static_cast<short>(SpotLevelLayerItem + k);
        const short defaultItem = static_cast<short>(FirstDefaultItem + k);
        // The kinds' layers are set afresh (the defaults when adding, the category's when modifying): a
        // default box ticked before no longer says what its layer is.
        DGSetItemValLong(id, defaultItem, 0);
        DGSetItemEnable(id, layerItem, separate && free[k]);
        DGSetItemEnable(id, defaultItem, separate && free[k]);
    }
    // The main layer goes to every kind while the kinds do not have layers of their own; while other members
    // hold elements of the category neither it nor the switch may change, or their elements would be moved.
    const bool othersHold = notEditable.GetSize() > 0;
    DGSetItemEnable(id, MainLayerItem, !separate && !othersHold);
    DGSetItemEnable(id, SeparateItem, !othersHold);
}

// Refresh would put the old name back when modifying and the starting main layer when adding, so
// both are saved around it. The layers of the single kinds are not saved and return to their
// starting values. The separate box needs no saving, as Refresh does not write it.
void NewCategoryDialog::RefreshKeepingInput()
{
    const short id = Live();
    const GS::UniString name = DGGetItemText(id, NameItem);
    const Int32 main = DGGetItemValLong(id, MainLayerItem);
    Refresh();
    DGSetItemText(id, NameItem, name);
    DGSetItemValLong(id, MainLayerItem, main);
}

void NewCategoryDialog::CheckBoxChanged(int item)
{
    const short id = Live();
    // Boxes and layer items run in parallel: the third box, FirstDefaultItem + 2, belongs to the
    // layer item SpotLevelLayerItem + 2, that of the ridge lines.
    const short layerItem = static_cast<short>(item - FirstDefaultItem + SpotLevelLayerItem);
    const bool ticked = DGGetItemValLong(id, static_cast<short>(item)) != 0;
    if (ticked) SelectDefaultLayer(layerItem);
    // Unticking leaves the default layer selected but open to change. Whether the kind is free
    // need not be asked again, since Refresh enables the box only for a free kind with separate
    // layers on.
    DGSetItemEnable(id, layerItem, !ticked);
}

void NewCategoryDialog::SelectDefaultLayer(int item)
{
    if (addOn == nullptr) return;
    const Tervalon::SubType kind = KindOfLayerItem(item);
    // If the defaults cannot be read, the item keeps the layer it shows.
    if (addOn->UpdateDefaultElem(kind)) DGSetItemValLong(Live(), static_cast<short>(item), addOn->defaultElem[kind].header.layer);
}

void NewCategoryDialog::ReadLayers(Int32 slots[6]) const
{
    const short id = Live();
    const Int32 main = DGGetItemValLong(id, MainLayerItem);
    // The slots are spot levels, fall lines, ridge lines, contour lines, surfaces and main layer,
    // the order categoryCopy takes them in. With separate layers off and main layer 6 all six
    // become 6; with them on, 3, 4, 5, 5, 8 and main layer 6 are read as they stand.
    for (int k = 0; k < 5; ++k) slots[k] = Separate() ? DGGetItemValLong(id, static_cast<short>(SpotLevelLayerItem + k)) : main;
    slots[5] = main;
}

void NewCategoryDialog::Refuse(short smallString, short largeString)
{
    DGAlert(DG_ERROR, AlertString(TitleString), largeString != 0 ? AlertString(largeString) : GS::UniString(),
            AlertString(smallString), AlertString(ButtonString));
}

// Stops at the first rule broken, so the user sees one alert at a time. Both adding and modifying
// pass through here before categoryCopy is changed.
bool NewCategoryDialog::CheckNameAndLayers(const GS::UniString& name, bool nameChanged)
{
    // A name of blanks is as good as none: it would show as an empty item in every pop-up.
    if (IsBlank(name)) {
        Refuse(EmptyNameString);
        return false;
    }
    if (name == GS::UniString(kVaries)) {
        Refuse(VariesNameString);
        return false;
    }
    // An unchanged name is not looked up, because the category being modified would itself make it
    // count as taken.
    if (nameChanged && !categoryCopy.IsNameUnique(name)) {
        Refuse(NameTakenString);
        return false;
    }
    if (name.Contains(GS::UniString("\"")) || name.Contains(GS::UniString(";"))) {
        Refuse(BadCharacterString);
        return false;
    }
    Int32 slots[6];
    ReadLayers(slots);
    // Layer 0 means none was chosen. With separate layers off these five slots all hold the main
    // layer, so the loop checks that as well.
    for (int k = 0; k < 5; ++k) {
        if (slots[k] == 0) {
            Refuse(NoLayerString);
            return false;
        }
    }
    return true;
}

bool NewCategoryDialog::AddCategory()
{
    if (categoryCopy.GetCategoryCount() == MaxCategories) {
        Refuse(FullSmallString, FullLargeString);
        return false;
    }
    const GS::UniString name = DGGetItemText(Live(), NameItem);
    if (!CheckNameAndLayers(name, true)) return false;
    Int32 s[6];
    ReadLayers(s);
    if (!categoryCopy.AddCategory(name, s[0], s[1], s[2], s[3], s[4], s[5])) {
        Refuse(NoFreeIdString);
        return false;
    }
    // Cleared only after the category was added; a refused name stays in the field.
    DGSetItemText(Live(), NameItem, GS::UniString());
    return true;
}

bool NewCategoryDialog::ModifyCategory()
{
    const GS::UniString name = DGGetItemText(Live(), NameItem);
    if (!CheckNameAndLayers(name, name != oldName)) return false;
    Int32 s[6];
    ReadLayers(s);
    // The category is addressed by its place in the list: a category file may have brought two of one name.
    categoryCopy.ModifyCategoryAt(position, name, s[0], s[1], s[2], s[3], s[4], s[5]);
    return true;
}

bool NewCategoryDialog::AllElementsEditable(const GS::PagedArray<API_Guid, 8u>& elements)
{
    API_ProjectInfo info;
    RARUrud::GetProjectInfo(&info, true);
    // An element whose header cannot be read counts as not editable, and an empty list counts as
    // editable.
    for (UInt32 i = 0; i < elements.GetSize(); ++i) {
        API_Elem_Head header{};
        header.guid = elements[i];
        if (ACAPI_Element_GetHeader(&header, APIElemMask_FromFloorplan) != NoError || header.userId != info.userId)
            return false;
    }
    return true;
}

void NewCategoryDialog::TryReserveElements()
{
    if (addOn == nullptr) return;
    GS::Array<API_Guid> all;
    // Each held element brings along the elements affected with it, and all of them are reserved
    // in a single call.
    for (UInt32 i = 0; i < notEditable.GetSize(); ++i) addOn->GatherAllAffectedElements(notEditable[i], all);
    ACAPI_TeamworkControl_ReserveElements(all);
    GS::PagedArray<API_Guid, 8u> reserved;
    for (const API_Guid& guid : all) reserved.Push(guid);
    // Success is judged by who owns the elements afterwards, so a single one still held by another
    // member is enough to show the alert.
    if (!AllElementsEditable(reserved))
        DGAlert(DG_INFORMATION, GS::UniString("Tervalon Categories"), GS::UniString(), AlertString(NotReservedString),
                GS::UniString("OK"));
}
