// The add-on object's category commands of the interface: the category pop-ups refilled from the model,
// the selection filed under the active category, the category settings dialog, and the selection copied
// into a category.
#include <algorithm>
#include <vector>

#include "foundation/CDataStorage.hpp"
#include "core/FloorPlanScope.hpp"
#include "foundation/RARUrud.hpp"
#include "core/Tervalon.hpp"

void Tervalon::RefreshCategoryPopups()
{
    categoryPalette.RefreshCategoryPopup();
    CategoryTabPage::RefreshCategoryPopup();
    toolPalette.RefreshCategoryPopup();
    categoryCopyPalette.Refresh();
}

// ---- the selection's category ---------------------------------------------------------------------------

void Tervalon::ChangeCategoryForSelection()
{
    // The elements may have been selected in a section or elevation: they are changed on the floor plan,
    // and the window comes back afterwards (also when nothing is selected).
    FloorPlanWindowScope floorPlan;
    const SelectionByKind lists = CollectSelectionByKind();
    bool any = false;
    for (const GS::Array<API_Guid>& list : lists) any = any || !list.IsEmpty();
    if (!any) return;
    const int index = categories.GetActIndex();
    GS::Array<GS::UniString> refused;
    ACAPI_CallUndoableCommand("Change category for selection", [&]() -> GSErrCode {
        for (const GS::Array<API_Guid>& list : lists) {
            for (const API_Guid& guid : list) {
                SetCategoryForElement(guid, index, false);
                // The host may refuse the change (an element another team member holds): the user is told.
                if (GetCategoryIndexForElement(guid, false) == index) continue;
                const GS::UniString name = ElementName(guid);
                if (!refused.Contains(name)) refused.Push(name);
            }
        }
        return NoError;
    });
    for (const GS::UniString& element : refused)
        ACAPI_WriteReport(element + " could not be filed under " + categories.GetNameByIndex(index) + ".", false);
}

// ---- the category settings dialog ---------------------------------------------------------------------------

void Tervalon::CategorySettingsChange()
{
    categorySettingsDlg.workingCopy = categories;
    if (categorySettingsDlg.MakeModalDialog() == DG_OK) {
        SpotLevelCategories& edited = categorySettingsDlg.workingCopy;
        // The active category was deleted: the one the pop-ups show (the last) becomes active, so that new
        // elements go where the user sees, and a category added later does not adopt them by its id.
        if (edited.PositionOfIndex(edited.GetActIndex()) < 0) edited.SetActIndex(edited.GetActOrdinal());
        categories = edited;
        SaveData();
        UpdateGDX();
    }
    RefreshCategoryPopups();
}

// ---- copies into a category ----------------------------------------------------------------------------------

void Tervalon::ShowCategoryCopyPalette()
{
    const DGMousePosData mouse = DGGetMousePosition();
    categoryCopyPalette.positionX = static_cast<short>(mouse.x + 30);
    categoryCopyPalette.positionY = static_cast<short>(mouse.y + 50);
    categoryCopyPalette.MakePaletteDialog(PaletteControlFlags);
}

namespace {

// One element to copy: an object of the add-on (its kind) or the 2D line or fill of one (kind -1, the
// position of its object in the list).
struct CopySource {
    API_Guid guid;
    int kind = -1;
    int owner = -1;
    bool IsPartner() const { return kind < 0; }
};

class CopyList {
public:
    explicit CopyList(Tervalon& addon) : addon_(addon) {}

    // An object of the kind, followed by its 2D line (a ridge line) or boundary fill (a surface) and by
    // `partner` when that is one of its 2D elements not listed yet; nothing when the object is listed.
    void AppendObject(const API_Guid& guid, int kind, const API_Guid& partner = APINULLGuid)
    {
        if (Contains(guid)) return;
        sources_.push_back({guid, kind, -1});
        const int owner = static_cast<int>(sources_.size()) - 1;
        GS::Array<API_Guid> owned;
        if (kind == Tervalon::SubTypeRidgeLine) owned = GetLinkedElements(guid, LinkLineGeometry);
        if (kind == Tervalon::SubTypeSurface) owned = GetLinkedElements(guid, LinkSurfaceFill);
        if (!IsNullGuid(partner) && !owned.Contains(partner)) owned.Push(partner);
        for (const API_Guid& element : owned)
            if (!Contains(element)) sources_.push_back({element, -1, owner});
    }

    // The selection in selection order: polylines and splines stand for their ridge lines, fills for their
    // surface, objects of the add-on for themselves.
    void AppendSelection()
    {
        for (const API_Neig& neig : Tervalon::SelectedNeigs()) {
            const API_ElemTypeID type = RARUrud::Neig_To_ElemID(neig.neigID);
            if (type == API_PolyLineID || type == API_SplineID) {
                GS::Array<API_Guid> targets;
                ACAPI_Element_GetLinks(neig.guid, &targets);
                for (const API_Guid& t : targets)
                    if (addon_.IsSameLib(t, Tervalon::SubTypeRidgeLine, true)) AppendObject(t, Tervalon::SubTypeRidgeLine, neig.guid);
            } else if (type == API_HatchID) {
                GS::Array<API_Guid> targets;
                ACAPI_Element_GetLinks(neig.guid, &targets);
                for (const API_Guid& t : targets) {
                    GSFlags flag = -1;
                    if (ACAPI_Element_GetLinkFlags(neig.guid, t, &flag) == NoError && flag == LinkMemberSurface) {
                        AppendObject(t, Tervalon::SubTypeSurface, neig.guid);
                        break;
                    }
                }
            } else if (type == API_ObjectID) {
                const int kind = addon_.GetSubType(neig.guid, true);
                if (kind >= 0) AppendObject(neig.guid, kind);
            }
        }
    }

    bool Contains(const API_Guid& guid) const { return Position(guid) >= 0; }
    int Position(const API_Guid& guid) const
    {
        for (std::size_t i = 0; i < sources_.size(); ++i)
            if (sources_[i].guid == guid) return static_cast<int>(i);
        return -1;
    }
    const std::vector<CopySource>& Sources() const { return sources_; }

private:
    Tervalon& addon_;
    std::vector<CopySource> sources_;
};

void SetText(API_AddParType** params, const char* name, const GS::UniString& text)
{
    const Int32 i = RARUrud::GetParamIndex(name, params);
    if (i < 0) return;
    char16_t* target = (*params)[i].value.uStr;
    const GS::USize length = std::min<GS::USize>(text.GetLength(), API_UAddParStrLen - 1);
    for (GS::USize k = 0; k < length; ++k) target[k] = text[k];
    target[length] = 0;
}

// Copies the element's user data block unchanged to the copy (the settings of a 2D line or fill).
void CopyUserData(const API_Guid& source, const API_Guid& copy)
{
    API_Elem_Head header{};
    header.guid = source;
    API_ElementUserData data{};
    if (ACAPI_Element_GetUserData(&header, &data) != NoError) return;
    API_Elem_Head target{};
    target.guid = copy;
    ACAPI_Element_SetUserData(&target, &data);
    if (data.dataHdl != nullptr) BMKillHandle(&data.dataHdl);
}

}  // namespace

void Tervalon::CopySelectionToCategory(int ordinal)
{
    GS::UniString name;
    Int32 id = 0;
    if (categories.GetCategory(ordinal - 1, name, id) < 0) {
        // A choice of a pop-up that no longer shows the model: the pop-ups show it again, nothing is copied.
        RefreshCategoryPopups();
        return;
    }
    categoryCopyPalette.Close();
    const int index = SpotLevelCategories::IndexOfId(id);

    // The elements live in the floor plan, whatever window they were selected in.
    FloorPlanWindowScope floorPlan;
    CopyList list(*this);
    list.AppendSelection();
    const std::vector<CopySource>& sources = list.Sources();

    // Each copy goes to its category's layer for its kind at once, a 2D line or fill to the layer of its
    // object's copy: the copies never sit on the layers of their sources.
    std::vector<API_AttributeIndex> layers(sources.size(), 1);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const CopySource& s = sources[i];
        if (s.IsPartner())
            layers[i] = layers[static_cast<std::size_t>(s.owner)];
        else if (s.kind == SubTypeRidgeLine && IsContourLine(s.guid))
            layers[i] = categories.GetContourLayerByGDLIndex(index);
        else
            layers[i] = categories.GetLayerByGDLIndex(index, s.kind);
    }

    std::vector<API_Guid> copies(sources.size(), APINULLGuid);
    int copied = 0;
    GS::Array<GS::UniString> refused;
    ACAPI_CallUndoableCommand(GS::UniString("Copy selection to ") + name, [&]() -> GSErrCode {
        // 1. The copies, filed under the category (index and the names the library parts show).
        for (std::size_t i = 0; i < sources.size(); ++i) {
            const CopySource& s = sources[i];
            API_Element element;
            element.header.guid = s.guid;
            API_ElementMemo memo{};
            GSErrCode err = ACAPI_Element_Get(&element);
            if (err == NoError) err = ACAPI_Element_GetMemo(s.guid, &memo);
            if (err == NoError) {
                element.header.layer = layers[i];
                if (!s.IsPartner() && memo.params != nullptr) {
                    const Int32 k = RARUrud::GetParamIndex("iCategory", memo.params);
                    if (k >= 0) (*memo.params)[k].value.real = index;
                    SetText(memo.params, "categoryName", name);
                    SetText(memo.params, "prevCategoryName", name);
                }
                err = ACAPI_Element_Create(&element, &memo);
            }
            ACAPI_DisposeElemMemoHdls(&memo);
            if (err != NoError) {
                refused.Push(ElementName(s.kind, s.guid) + " could not be copied (error " +
                             GS::UniString::Printf("0x%08X", static_cast<unsigned>(err)) + ").");
                continue;
            }
            copies[i] = element.header.guid;
            if (!s.IsPartner()) {
                ++copied;
                API_Elem_Head header = element.header;
                ACAPI_Goodies(APIAny_RunGDLParScriptID, &header);
            }
        }
        // 2. The links among the copies, with the flags of their sources' links; links to elements that
        // were not copied are not made.
        for (std::size_t j = 0; j < sources.size(); ++j) {
            if (IsNullGuid(copies[j])) continue;
            GS::Array<API_Guid> targets;
            ACAPI_Element_GetLinks(sources[j].guid, &targets);
            for (const API_Guid& t : targets) {
                const int k = list.Position(t);
                GSFlags flag = -1;
                if (k < 0 || IsNullGuid(copies[static_cast<std::size_t>(k)]) ||
                    ACAPI_Element_GetLinkFlags(sources[j].guid, t, &flag) != NoError)
                    continue;
                ACAPI_Element_Link(copies[j], copies[static_cast<std::size_t>(k)], flag);
            }
            ACAPI_Element_AttachObserver(copies[j]);
        }
        // 3. The dependency records, each naming its own copy; the settings of 2D lines and fills.
        for (std::size_t k = 0; k < sources.size(); ++k) {
            if (IsNullGuid(copies[k])) continue;
            if (sources[k].IsPartner()) {
                CopyUserData(sources[k].guid, copies[k]);
                continue;
            }
            ConnectionData record;
            if (!CDataStorage::LoadFromElement(sources[k].guid, record)) continue;
            record.elementGuid = copies[k];
            CDataStorage::SaveToElement(copies[k], ConnectionData::UserDataVersion, record);
        }
        return NoError;
    });
    for (const GS::UniString& line : refused) ACAPI_WriteReport(line, false);

    const GS::UniString text = copied == 1 ? GS::UniString("1 Tervalon object copied to ") + name + "."
                                           : DGLongToString(copied, 8) + " Tervalon objects copied to " + name + ".";
    DGAlert(DG_INFORMATION, GS::UniString("Copy"), GS::UniString(), text, GS::UniString("OK"));
}
