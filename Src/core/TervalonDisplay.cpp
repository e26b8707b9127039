// Display options and web pages: the switches of the model-view options carried by the add-on's option
// library part (parent lines in plan and 3D, spot-level texts), the older per-element switch of parent
// lines, the tool-settings panel accessor and the two web pages.
#include <cmath>
#include <cstring>

#include "core/FloorPlanScope.hpp"
#include "foundation/RARUrud.hpp"
#include "core/Tervalon.hpp"
#include "foundation/USystem.hpp"

namespace {

// The product's video-tutorial page (the support page of menu 32502 lies beside it).
constexpr const char* kTutorialsPage = "https://www.tervalon.example/tutorials";

using OptionSets = GS::Array<API_GDLModelViewOptions>;

bool IsOptionLibPart(const API_GDLModelViewOptions& set)
{
    return APIGuidToString(set.mainGuid) == GS::UniString(Tervalon::OptionLibPartGuid);
}

// Sets the numeric parameter when the list has it; true when it did.
bool SetSwitch(API_AddParType** params, const char* name, double value)
{
    if (params == nullptr) return false;
    const Int32 i = RARUrud::GetParamIndex(name, params);
    if (i < 0) return false;
    (*params)[i].value.real = value;
    return true;
}

// Reads the option sets, lets `edit` change those of the option library part and writes them back when it
// changed any. `edit` answers whether it changed the set. True when a set of the option library part was seen.
template <class Edit>
bool EditOptionSets(Edit edit)
{
    OptionSets* sets = nullptr;
    if (ACAPI_Environment(APIEnv_GetGDLModelViewOptionsID, &sets) != NoError || sets == nullptr) {
        if (sets != nullptr) ACAPI_FreeGDLModelViewOptionsPtr(&sets);
        return false;
    }
    bool seen = false;
    bool changed = false;
    for (API_GDLModelViewOptions& set : *sets) {
        if (!IsOptionLibPart(set)) continue;
        seen = true;
        if (edit(set)) changed = true;
    }
    if (changed) ACAPI_Environment(APIEnv_ChangeGDLModelViewOptionsID, sets);
    ACAPI_FreeGDLModelViewOptionsPtr(&sets);
    return seen;
}

}  // namespace

void Tervalon::ShowParent(bool show)
{
    const double value = show ? 1.0 : 0.0;
    const bool seen = EditOptionSets([&](API_GDLModelViewOptions& set) {
        const bool plan = SetSwitch(set.params, "bShowParent", value);
        const bool model = SetSwitch(set.params, "bShowParent3D", value);
        return plan || model;
    });
    if (!seen) return;
    API_WindowInfo window{};
    if (ACAPI_Database(APIDb_GetCurrentWindowID, &window) == NoError && window.typeID == APIWind_3DModelID)
        ACAPI_Automate(APIDo_RebuildID);
}

void Tervalon::ShowHideTexts()
{
    EditOptionSets([](API_GDLModelViewOptions& set) {
        if (set.params == nullptr) return false;
        const Int32 i = RARUrud::GetParamIndex("bShowText", set.params);
        if (i < 0) return false;
        double& value = (*set.params)[i].value.real;
        // Read as an integer switch: anything that truncates to 0 is off.
        value = std::trunc(value) != 0.0 ? 0.0 : 1.0;
        return true;
    });
}

void Tervalon::ShowParentOld(bool show)
{
    GS::Array<API_Guid> spotLevels;
    GS::Array<API_Guid> ridgeLines;
    for (const API_Neig& neig : SelectedNeigs()) {
        API_Elem_Head header{};
        header.guid = neig.guid;
        if (ACAPI_Element_GetHeader(&header) != NoError) continue;
        if (header.typeID == API_ObjectID) {
            if (IsSameLib(neig.guid, SubTypeSpotLevel, true)) {
                if (!spotLevels.Contains(neig.guid)) spotLevels.Push(neig.guid);
            } else if (IsSameLib(neig.guid, SubTypeRidgeLine, true)) {
                if (!ridgeLines.Contains(neig.guid)) ridgeLines.Push(neig.guid);
            }
        } else if (header.typeID == API_PolyLineID) {
            GS::Array<API_Guid> targets;
            ACAPI_Element_GetLinks(neig.guid, &targets);
            for (const API_Guid& target : targets)
                if (IsSameLib(target, SubTypeRidgeLine, true) && !ridgeLines.Contains(target)) ridgeLines.Push(target);
        }
    }
    if (spotLevels.IsEmpty() && ridgeLines.IsEmpty()) return;

    const double value = show ? 1.0 : 0.0;
    FloorPlanScope floorPlan;
    ACAPI_CallUndoableCommand("Show/hide parent lines", [&]() -> GSErrCode {
        for (const GS::Array<API_Guid>* list : {&spotLevels, &ridgeLines}) {
            for (const API_Guid& guid : *list) {
                API_ElementMemo memo{};
                if (ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars) == NoError &&
                    SetSwitch(memo.params, "bShowParent", value))
                    RARUrud::ForceChangeParameters(guid, &memo, APIMemoMask_AddPars, false);
                ACAPI_DisposeElemMemoHdls(&memo);
            }
        }
        return NoError;
    });
}

PolyLineTabPage* Tervalon::GetPanel(short refCon)
{
    return refCon == PanelRefCon ? polyLinePanel : nullptr;
}

void Tervalon::OpenTervalonTutorials()
{
    USystem::OpenURL(kTutorialsPage);
}
