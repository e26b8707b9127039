// The add-on object's category operations: reading and writing an element's category, filing new elements
// in their category, the refresh of the category popups, the undoable change of a category and the
// publication of the category names to the add-on's GDL extension.
#include <cmath>

#include "core/FloorPlanScope.hpp"
#include "IO/Location.hpp"
#include "foundation/RARUrud.hpp"
#include "core/SpotLevelCategories.hpp"
#include "core/Tervalon.hpp"
#include "foundation/USystem.hpp"

namespace {

// The element's parameter list; false when it has none.
bool ReadParameters(const API_Guid& guid, API_ElementMemo& memo)
{
    memo = API_ElementMemo{};
    if (ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars) != NoError) {
        ACAPI_DisposeElemMemoHdls(&memo);
        return false;
    }
    if (memo.params == nullptr) {
        ACAPI_DisposeElemMemoHdls(&memo);
        return false;
    }
    return true;
}

// The category index "iCategory" holds, truncated toward zero; -1 when the list has none or the value
// is one no int can hold.
int CategoryIndexIn(API_AddParType** params)
{
    const Int32 i = RARUrud::GetParamIndex("iCategory", params);
    if (i < 0) return -1;
    const double value = std::trunc((*params)[i].value.real);
    return value > -2147483648.0 && value < 2147483648.0 ? static_cast<int>(value) : -1;
}

// The category name the element's script wrote ("prevCategoryName" when `previous`); empty when the
// list has none.
GS::UniString CategoryNameIn(API_AddParType** params, bool previous)
{
    const Int32 i = RARUrud::GetParamIndex(previous ? "prevCategoryName" : "categoryName", params);
    if (i < 0) return GS::UniString();
    API_AddParType& param = (*params)[i];
    param.value.uStr[API_UAddParStrLen - 1] = 0;
    return GS::UniString(param.value.uStr);
}

}  // namespace

// ---- refresh and undoable change of the model ---------------------------------------------------------------

void SpotLevelCategories::Refresh()
{
    if (addOn == nullptr) return;
    addOn->RefreshCategoryPopups();
    addOn->UpdateGDX();
}

void SpotLevelCategories::ModifyCategory(const GS::UniString& oldName, const GS::UniString& newName, Int32 s0,
                                         Int32 s1, Int32 s2, Int32 s3, Int32 s4, Int32 s5)
{
    const UInt32 position = names.FindFirst(oldName);
    if (position == GS::MaxUIndex) return;
    ModifyCategoryAt(static_cast<Int32>(position), newName, s0, s1, s2, s3, s4, s5);
}

void SpotLevelCategories::ModifyCategoryAt(Int32 position, const GS::UniString& newName, Int32 s0, Int32 s1, Int32 s2,
                                           Int32 s3, Int32 s4, Int32 s5)
{
    if (position < 0 || position >= GetCategoryCount()) return;
    const UInt32 p = static_cast<UInt32>(position);
    ACAPI_CallUndoableCommand("Modify category", [&]() -> GSErrCode {
        names[p] = newName;
        layers[p] = CategoryLayers(s0, s1, s2, s3, s4, s5);
        Refresh();
        if (addOn != nullptr) addOn->UpdateElementLayersForModifiedCategory(IndexOfId(ids[p]), s0, s1, s2, s3, s4);
        return NoError;
    });
}

// ---- an element's category ----------------------------------------------------------------------------------

int Tervalon::GetCategoryIndexForElement(const API_Guid& guid, bool switchToFloorPlan)
{
    FloorPlanScope floorPlan(switchToFloorPlan);
    API_ElementMemo memo;
    if (!ReadParameters(guid, memo)) return -1;
    const int index = CategoryIndexIn(memo.params);
    ACAPI_DisposeElemMemoHdls(&memo);
    return index;
}

int Tervalon::CategoryIndexOfParams(API_AddParType** params) { return params == nullptr ? -1 : CategoryIndexIn(params); }

GS::UniString Tervalon::GetCategoryNameForElement(const API_Guid& guid, bool previous)
{
    FloorPlanScope floorPlan;
    API_ElementMemo memo;
    if (!ReadParameters(guid, memo)) return GS::UniString();
    const GS::UniString name = CategoryNameIn(memo.params, previous);
    ACAPI_DisposeElemMemoHdls(&memo);
    return name;
}

void Tervalon::SetCategoryForElement(const API_Guid& guid, int index, bool parametersOnly)
{
    // The add-on's elements live in the floor plan, whatever window is in front.
    FloorPlanScope floorPlan;
    API_ElementMemo memo;
    if (ReadParameters(guid, memo)) {
        const Int32 i = RARUrud::GetParamIndex("iCategory", memo.params);
        if (i >= 0) {
            (*memo.params)[i].value.real = index;
            RARUrud::ForceChangeParameters(guid, &memo, APIMemoMask_AddPars, false);
        }
        ACAPI_DisposeElemMemoHdls(&memo);
    }
    if (parametersOnly) return;

    int layer = 0;
    LinkFlag ownedFlag = LinkLineGeometry;
    bool hasOwned = false;
    if (IsSameLib(guid, SubTypeSpotLevel, true)) {
        layer = categories.GetLayerByGDLIndex(index, SubTypeSpotLevel);
    } else if (IsSameLib(guid, SubTypeFallLine, true)) {
        layer = categories.GetLayerByGDLIndex(index, SubTypeFallLine);
    } else if (IsSameLib(guid, SubTypeRidgeLine, true)) {
        layer = IsContourLine(guid) ? categories.GetContourLayerByGDLIndex(index)
                                    : categories.GetLayerByGDLIndex(index, SubTypeRidgeLine);
        ownedFlag = LinkLineGeometry;  // its 2D line
        hasOwned = true;
    } else if (IsSameLib(guid, SubTypeSurface, true)) {
        layer = categories.GetLayerByGDLIndex(index, SubTypeSurface);
        ownedFlag = LinkSurfaceFill;  // its boundary fill
        hasOwned = true;
    } else {
        return;  // not an element of the add-on: its layer is not the model's to decide
    }
    if (hasOwned) {
        const GS::Array<API_Guid> owned = GetLinkedElements(guid, ownedFlag);
        for (const API_Guid& target : owned) SetLayerForElement(target, layer);
    }
    SetLayerForElement(guid, layer);
}

void Tervalon::FileNewElementInCategory(const API_Guid& guid)
{
    // Index and carried name from one read of the list.
    int index = -1;
    GS::UniString name;
    {
        FloorPlanScope floorPlan;
        API_ElementMemo memo;
        if (ReadParameters(guid, memo)) {
            index = CategoryIndexIn(memo.params);
            name = CategoryNameIn(memo.params, true);
            ACAPI_DisposeElemMemoHdls(&memo);
        }
    }
    if (name.IsEmpty()) {
        // No name came with the element: the extension that names categories is missing, or the element
        // is new and its script has not named one. Its index is all it tells, and it holds when a category
        // has it. A category is never made up for an element that names none: without a category of its
        // index it goes to the active category, as every new element does.
        if (categories.PositionOfIndex(index) >= 0) return;
        const Int32 active = categories.GetActIndex();
        if (active != index && categories.PositionOfIndex(active) >= 0) SetCategoryForElement(guid, active, true);
        return;
    }
    if (categories.Exists(name, index - 1)) return;
    if (categories.Exists(name)) {
        SetCategoryForElement(guid, categories.GetIndexByName(name), true);
    } else if (categories.AddCategory(name)) {
        SetCategoryForElement(guid, categories.GetIndexByName(name), true);
    }
}

void Tervalon::UpdateTeamWorkData()
{
    ReleaseProjectInfo(projectInfo);
    projectInfo = API_ProjectInfo();
    ACAPI_Environment(APIEnv_ProjectID, &projectInfo);
}

// ---- the GDL extension ----------------------------------------------------------------------------------------

void Tervalon::UpdateGDX()
{
    IO::Location location;
    if (ACAPI_GetOwnLocation(&location) != NoError || location.IsEmpty()) return;
    if (location.SetLastLocalName(IO::Name("Tervalon.gdx")) != NoError ||
        location.AppendToLocal(IO::Name("Contents")) != NoError || location.AppendToLocal(IO::Name("MacOS")) != NoError ||
        location.AppendToLocal(IO::Name("Tervalon")) != NoError)
        return;
    GS::UniString path;
    if (location.ToPath(&path) != NoError) return;

    void* library = USystem::OpenSharedLibrary(path.ToUtf8().c_str());
    if (library == nullptr) return;  // no extension: the library parts show no category names

    using ClearProc = void();
    using SetProc = void(Int32, const GS::UniString&);
    if (auto* clear = reinterpret_cast<ClearProc*>(USystem::GetSharedFunctionAddress(library, "ClearCategoryNames")))
        clear();
    if (auto* set = reinterpret_cast<SetProc*>(USystem::GetSharedFunctionAddress(library, "SetCategoryName"))) {
        for (Int32 position = 0; position < categories.GetCategoryCount(); ++position) {
            GS::UniString name;
            Int32 id = 0;
            categories.GetCategory(position, name, id);
            set(id, name);
        }
    }
    USystem::CloseSharedLibrary(library);
}
