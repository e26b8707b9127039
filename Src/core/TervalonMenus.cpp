// Menus, palettes, window resets and the organising operations of the add-on object.
#include "foundation/CDataStorage.hpp"
#include "core/FloorPlanScope.hpp"
#include "foundation/RARUrud.hpp"
#include "core/Tervalon.hpp"
#include "foundation/USystem.hpp"

namespace {

const char* const kSupportPage = "https://www.tervalon.example/support";

}  // namespace

// ---- menus ---------------------------------------------------------------------------------------

CDialogBase* Tervalon::CommandPaletteOfMenuItem(short item)
{
    // Item numbers start at 1 and their order is fixed by the menu: UpdateMenuStrings uses the
    // same numbers to choose the texts, so a palette moved here needs its strings moved too.
    switch (item) {
        case 1: return &spotLevelPalette;
        case 2: return &fallLinePalette;
        case 3: return &ridgeLinePalette;
        case 4: return &tervaSurfacePalette;
        case 5: return &dependencyPalette;
        case 6: return &filePalette;
        case 7: return &settingsPalette;
        case 8: return &categoryPalette;
        case 9: return &teamworkPalette;
        default: return nullptr;
    }
}

std::array<CDialogBase*, 10> Tervalon::RegisteredPalettes()
{
    // The main palette plus the nine that CommandPaletteOfMenuItem can return. The tool palette is
    // not among them, which is why ResetDialogs closes it separately.
    return {&rollDownPalette,     &spotLevelPalette,  &fallLinePalette, &ridgeLinePalette,
            &tervaSurfacePalette, &dependencyPalette, &filePalette,     &settingsPalette,
            &categoryPalette,     &teamworkPalette};
}

void Tervalon::MenuHandler(const API_MenuParams* menuParams)
{
    // Without parameters both numbers fall back to 0, and item 0 has no command palette.
    const short menu = menuParams != nullptr ? menuParams->menuItemRef.menuResID : 0;
    const short item = menuParams != nullptr ? menuParams->menuItemRef.itemIndex : 0;
    CDialogBase* palette = nullptr;
    if (menu == MainMenu)
        palette = &rollDownPalette;
    else if (menu == PaletteMenu)
        palette = CommandPaletteOfMenuItem(item);
    else if (menu == SupportMenu)
        USystem::OpenURL(kSupportPage);

    if (palette != nullptr) {
        // Each palette command is a switch: it closes a palette that is open and opens one that is
        // closed.
        if (palette->GetDialogType() != DialogTypeClosed)
            palette->Close();
        else
            palette->MakePaletteDialog(PaletteControlFlags, true, 100, 100, 3, 4, 0, 0);
    }
    // The texts depend on whether each palette is open, so they are refreshed after the switch,
    // not before it.
    UpdateMenuStrings();
}

void Tervalon::SetMenuItemText(short menuResId, short itemIndex, short stringIndex)
{
    GS::UniString text;
    // The text comes from the add-on's own resources, so stringIndex counts within MenuStringList
    // and is not tied to the item's position in the menu.
    ACAPI_Resource_GetLocStr(&text, MenuStringList, stringIndex, ACAPI_GetOwnResModule());
    API_MenuItemRef ref;
    ref.menuResID = menuResId;
    ref.itemIndex = itemIndex;
    ACAPI_Interface(APIIo_SetMenuItemTextID, &ref, &text);
}

void Tervalon::UpdateMenuStrings()
{
    // Strings 1 and 2 belong to the main palette, for closed and open.
    SetMenuItemText(MainMenu, 1, rollDownPalette.GetDialogType() != DialogTypeClosed ? 2 : 1);
    // The bounds must match CommandPaletteOfMenuItem, which returns a palette for 1 to 9 and null
    // for anything else; the pointer is used without a test.
    for (short k = 1; k <= 9; ++k) {
        const CDialogBase* palette = CommandPaletteOfMenuItem(k);
        const bool open = palette->GetDialogType() != DialogTypeClosed;
        // Each palette has two neighbouring strings after the first pair, closed before open: item
        // 1 uses 3 or 4, item 9 uses 19 or 20. A new string inserted between them would shift all
        // later texts.
        SetMenuItemText(PaletteMenu, k, static_cast<short>(open ? 2 * k + 2 : 2 * k + 1));
    }
}

void Tervalon::ResetDialogs()
{
    toolPalette.Close();
    // The reset can change which palettes are open, so the menu texts are set once after the whole
    // loop.
    for (CDialogBase* palette : RegisteredPalettes()) palette->ResetDialog(PaletteControlFlags);
    UpdateMenuStrings();
}

void Tervalon::CloseGroupPalettes()
{
    // The main palette, the teamwork palette and the tool palette are not in this list and stay as
    // they are. The menu texts are not refreshed here.
    CDialogBase* palettes[] = {&spotLevelPalette,  &fallLinePalette, &ridgeLinePalette, &dependencyPalette,
                               &tervaSurfacePalette, &settingsPalette, &categoryPalette,  &filePalette};
    for (CDialogBase* palette : palettes) palette->Close();
}

void Tervalon::ReloadLibrary() {}

void Tervalon::RebuildMainPalette()
{
    // The tab pages are set up while the palette is closed, then it is opened again with the same
    // arguments as in MenuHandler. A closed palette is left alone, but the teamwork controls are
    // refreshed either way.
    if (rollDownPalette.GetDialogType() != DialogTypeClosed) {
        rollDownPalette.Close();
        rollDownPalette.InitTabPages();
        rollDownPalette.MakePaletteDialog(PaletteControlFlags, true, 100, 100, 3, 4, 0, 0);
    }
    teamworkPalette.EnableControls();
}

// ---- the selection's category ----------------------------------------------------------------------

GS::Array<API_Neig> Tervalon::SelectedNeigs(API_SelectionInfo* info, bool onlyEditable)
{
    API_SelectionInfo own;
    // A caller that needs no counts passes null and the local structure takes its place, so the
    // handle below is freed in both cases.
    if (info == nullptr) info = &own;
    GS::Array<API_Neig> neigs;
    ACAPI_Selection_Get(info, &neigs, onlyEditable);
    // The host allocates the marquee coordinates and the receiver must free them. Callers get the
    // counts in info, as ChangeDefault uses them, but must not read the marquee from it.
    BMKillHandle(reinterpret_cast<GSHandle*>(&info->marquee_coords));
    return neigs;
}

Tervalon::SelectionByKind Tervalon::CollectSelectionByKind()
{
    // The position of each list is fixed and used as a plain number below, so reordering them
    // means changing every index in this method.
    SelectionByKind lists;  // spot levels, ridge lines, fall lines, surfaces
    for (const API_Neig& neig : SelectedNeigs()) {
        const API_ElemTypeID type = RARUrud::Neig_To_ElemID(neig.neigID);
        // A ridge line may be selected through one of its lines. The links lead from the line to
        // the object, and the Contains test keeps two selected lines of one ridge line from
        // listing it twice.
        if (type == API_PolyLineID || type == API_SplineID) {
            GS::Array<API_Guid> targets;
            ACAPI_Element_GetLinks(neig.guid, &targets);
            for (const API_Guid& t : targets)
                if (IsSameLib(t, SubTypeRidgeLine, true) && !lists[1].Contains(t)) lists[1].Push(t);
        } else if (type == API_HatchID) {
            GS::Array<API_Guid> targets;
            ACAPI_Element_GetLinks(neig.guid, &targets);
            for (const API_Guid& t : targets) {
                GSFlags flags = -1;
                // A fill can have links to other elements, so only the target with this exact flag
                // is taken as its surface. The search ends at the first one, whether or not it was
                // already listed.
                if (ACAPI_Element_GetLinkFlags(neig.guid, t, &flags) == NoError && flags == LinkMemberSurface) {
                    if (!lists[3].Contains(t)) lists[3].Push(t);
                    break;
                }
            }
        } else if (type == API_ObjectID) {
            if (IsSameLib(neig.guid, SubTypeSpotLevel, true))
                lists[0].Push(neig.guid);
            else if (IsSameLib(neig.guid, SubTypeRidgeLine, true))
                lists[1].Push(neig.guid);
            else if (IsSameLib(neig.guid, SubTypeFallLine, true))
                lists[2].Push(neig.guid);
            else if (IsSameLib(neig.guid, SubTypeSurface, true))
                lists[3].Push(neig.guid);
        }
    }
    return lists;
}

void Tervalon::DetectSelectedCategory()
{
    // The pop-ups tell no category, one category, or that the categories vary: with none of them showing
    // the selection is not read, and a second category ends the reading (a selection may hold a million
    // spot levels, each read with its parameters).
    if (!toolPalette.ShowsCategoryPopup() && !CategoryTabPage::ShowsCategoryPopup() && !categoryPalette.ShowsCategoryPopup()) return;
    GS::Array<int> indices;
    for (const GS::Array<API_Guid>& list : CollectSelectionByKind()) {
        for (const API_Guid& guid : list) {
            const int index = GetCategoryIndexForElement(guid);
            // An index of -1 stands for no category and is not collected. Each category is kept
            // once, so a thousand elements of category 2 give a single entry.
            if (index != -1 && !indices.Contains(index)) indices.Push(index);
            if (indices.GetSize() > 1) break;
        }
        // The inner break leaves only the current list; this second test stops the remaining lists
        // as well. With categories 2 and 5 found, the array holds both, which is enough to show
        // that they vary.
        if (indices.GetSize() > 1) break;
    }
    // All three receive the same indices, so the pop-ups agree: none, one, or two entries when the
    // categories vary.
    toolPalette.SetCategoryPopup(indices);
    CategoryTabPage::SetCategoryPopup(indices);
    categoryPalette.SetCategoryPopup(indices);
}

// ---- ridge-line locks, layers of elements ----------------------------------------------------------

void Tervalon::LockSelectedRidgeLines()
{
    FloorPlanScope floorPlan;  // the ridge lines live in the floor plan, whatever window is in front
    GS::Array<API_Guid> ridgeLines;
    // The second argument restricts the list to editable elements, so ridge lines that are locked
    // already are not taken up again.
    for (const API_Neig& neig : SelectedNeigs(nullptr, true))
        if (IsSameLib(neig.guid, SubTypeRidgeLine, true)) ridgeLines.Push(neig.guid);
    // Returning here avoids opening an undoable command that would change nothing.
    if (ridgeLines.IsEmpty()) return;
    ACAPI_CallUndoableCommand("Lock Ridge Line", [&]() -> GSErrCode {
        ACAPI_Element_Tool(ridgeLines, APITool_Lock);
        return NoError;
    });
}

GSErrCode Tervalon::SetLayerForElement(const API_Guid& guid, int layer)
{
    FloorPlanScope floorPlan;
    API_Element element;
    element.header.guid = guid;
    GSErrCode err = ACAPI_Element_Get(&element);
    if (err != NoError) return err;
    // The whole element is read, but the mask below names only the layer, so the other fields are
    // not written back.
    element.header.layer = layer;
    API_Element mask;
    ACAPI_ELEMENT_MASK_CLEAR(mask);
    ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
    // A failed read returns the host's own error, while a refused change is reported only as
    // APIERR_GENERAL.
    return RARUrud::ForceChangeElem(&element, &mask, nullptr, 0) ? NoError : APIERR_GENERAL;
}

bool Tervalon::IsContourLine(const API_Guid& guid)
{
    FloorPlanScope floorPlan;
    ConnectionData data;
    // An element without readable connection data is not a contour line, so the layer update
    // treats it as an ordinary ridge line.
    if (!CDataStorage::LoadFromElement(guid, data)) return false;
    return data.connectionType == ConnectionData::ConnContourLine;
}

void Tervalon::UpdateElementLayersForModifiedCategory(int categoryIndex, int spotLevelLayer, int fallLineLayer,
                                                      int ridgeLineLayer, int contourLineLayer, int surfaceLayer)
{
    FloorPlanScope floorPlan;
    GS::Array<API_Guid> objects;
    // The filter limits the update to objects on visible layers; elements on a hidden layer keep
    // the layer they have.
    ACAPI_Element_GetElemList(API_ObjectID, &objects, APIFilt_OnVisLayer | APIFilt_FromFloorplan);
    for (const API_Guid& guid : objects) {
        const int kind = GetSubType(guid, true);
        // The kind is tested first, so the category is looked up only for the add-on's own
        // objects.
        if (kind < 0 || GetCategoryIndexForElement(guid) != categoryIndex) continue;
        switch (kind) {
            case SubTypeSpotLevel: SetLayerForElement(guid, spotLevelLayer); break;
            case SubTypeFallLine: SetLayerForElement(guid, fallLineLayer); break;
            case SubTypeRidgeLine: {
                // Contour lines share the ridge line library part, so GetSubType cannot tell them
                // apart and the stored connection type decides the layer.
                const int layer = IsContourLine(guid) ? contourLineLayer : ridgeLineLayer;
                SetLayerForElement(guid, layer);
                // The drawn lines are separate elements with their own layer. They move with their
                // object, as otherwise hiding one layer would hide only half of the ridge line.
                for (const API_Guid& line : GetLinkedElements(guid, LinkLineGeometry)) SetLayerForElement(line, layer);
                break;
            }
            case SubTypeSurface:
                SetLayerForElement(guid, surfaceLayer);
                // The boundary fills are separate elements too and follow the surface to its
                // layer.
                for (const API_Guid& fill : GetLinkedElements(guid, LinkSurfaceFill)) SetLayerForElement(fill, surfaceLayer);
                break;
            default: break;
        }
    }
}
