#include "ui/CommandActions.hpp"

#include <cmath>

#include "foundation/RARUrud.hpp"
#include "core/Tervalon.hpp"

namespace CommandActions {

namespace {

constexpr short kTextsHiddenIcon = 32528;
constexpr short kTextsShownIcon = 32529;
constexpr short kPlaceTextIcon = 32531;
constexpr short kFixedTextIcon = 32532;

// The twin of the spot-level palette is its page and the other way round; each only while shown.
void RefreshTwin(bool onPage, bool icons)
{
    if (onPage) {
        if (addOn->spotLevelPalette.GetDialogType() == DialogTypeClosed) return;
        if (icons)
            addOn->spotLevelPalette.IconUpdate();
        else
            addOn->spotLevelPalette.Refresh();
    } else {
        if (addOn->rollDownPalette.GetTabID(SpotLevelTabPage::ResourceId) == 0) return;
        if (icons)
            addOn->spotLevelTabPage.IconUpdate();
        else
            addOn->spotLevelTabPage.Refresh();
    }
}

}  // namespace

void EnableButtons(short dialId, const ButtonGroup& group, bool enable)
{
    for (short item = 1; item <= group.lastItem; ++item) DGSetItemEnable(dialId, item, enable && group.Built(item));
}

void DisableUnbuilt(short dialId, const ButtonGroup& group)
{
    for (short item = 1; item <= group.lastItem; ++item)
        if (!group.Built(item)) DGSetItemEnable(dialId, item, false);
}

bool SpotLevelTextsShown()
{
    GS::Array<API_GDLModelViewOptions>* sets = nullptr;
    bool shown = false;
    if (ACAPI_Environment(APIEnv_GetGDLModelViewOptionsID, &sets) == NoError && sets != nullptr) {
        const GS::UniString part(Tervalon::OptionLibPartGuid);
        for (const API_GDLModelViewOptions& set : *sets) {
            if (APIGuidToString(set.mainGuid) != part || set.params == nullptr) continue;
            const Int32 i = RARUrud::GetParamIndex("bShowText", set.params);
            if (i >= 0) shown = std::trunc((*set.params)[i].value.real) != 0.0;
            break;
        }
    }
    if (sets != nullptr) ACAPI_FreeGDLModelViewOptionsPtr(&sets);
    return shown;
}

void SpotLevelEnable(short dialId)
{
    for (short item : {1, 2, 3, 4, 5, 6, 8, 10}) DGSetItemEnable(dialId, item, SpotLevelButtons.Built(item));
    DGSetItemEnable(dialId, 7, SpotLevelButtons.Built(7) && SpotLevelTextsShown());
    DGEnableToolTips();
}

void SpotLevelRefresh(short dialId)
{
    const bool shown = SpotLevelTextsShown();
    DGSetItemImage(dialId, 8, shown ? kTextsShownIcon : kTextsHiddenIcon, ACAPI_GetOwnResModule());
    DGSetItemHelpIndex(dialId, 8, shown ? 2 : 1);
    SpotLevelEnable(dialId);
    SpotLevelIcons(dialId);
}

void SpotLevelIcons(short dialId)
{
    if (addOn == nullptr) return;
    const GSResModule own = ACAPI_GetOwnResModule();
    const bool interactive = addOn->placeTextInteractively;
    DGSetItemImage(dialId, 7, interactive ? kPlaceTextIcon : kFixedTextIcon, own);
    DGSetItemHelpIndex(dialId, 7, interactive ? 1 : 2);
    DGSetItemValLong(dialId, 9, addOn->autoFallLineInfo ? 1 : 0);
}

short SpotLevel(short item, short dialId, bool onPage)
{
    if (addOn == nullptr) return 0;
    switch (item) {
        case 1: addOn->PlaceSpotLevels(); break;
        case 2: addOn->InterpolationPoints(2); break;
        case 3: addOn->InterpolationPoints(3); break;
        case 4: addOn->GradientInterpolation(); break;
        case 5: addOn->ConstGradInterpolation(); break;
        case 7:
            addOn->placeTextInteractively = !addOn->placeTextInteractively;
            SpotLevelIcons(dialId);
            addOn->toolPalette.IconUpdate();
            RefreshTwin(onPage, true);
            break;
        case 8:
            addOn->ShowHideTexts();
            if (onPage)
                addOn->spotLevelTabPage.Refresh();
            else
                addOn->spotLevelPalette.Refresh();
            RefreshTwin(onPage, false);
            break;
        case 9:
            addOn->autoFallLineInfo = DGGetItemValLong(dialId, 9) != 0;
            RefreshTwin(onPage, true);
            break;
        case 10: addOn->ChangeDefault(Tervalon::SubTypeSpotLevel); break;
        default: break;
    }
    return 0;
}

short FallLine(short item)
{
    if (addOn == nullptr) return 0;
    if (item == 1) addOn->PlaceFallLine();
    if (item == 2) addOn->ChangeDefault(Tervalon::SubTypeFallLine);
    return 0;
}

bool UserWantsMigration()
{
    const GSResModule own = ACAPI_GetOwnResModule();
    constexpr short MigrationStrings = 32580;
    return DGAlert(DG_ERROR, RSGetIndString(MigrationStrings, 4, own), RSGetIndString(MigrationStrings, 1, own),
                   GS::UniString(), RSGetIndString(MigrationStrings, 2, own), RSGetIndString(MigrationStrings, 3, own)) == 1;
}

void MigrationGate(void (Tervalon::*command)())
{
    if (addOn == nullptr) return;
    if (!addOn->migrationPending) {
        (addOn->*command)();
        return;
    }
    if (!UserWantsMigration()) return;
    ACAPI_CallUndoableCommand("Migrate old elements", [&]() -> GSErrCode {
        addOn->MigrateAllOldElements();
        addOn->migrationPending = false;
        return NoError;
    });
}

short RidgeLine(short item)
{
    if (addOn == nullptr) return 0;
    switch (item) {
        case 1: MigrationGate(&Tervalon::CreateRidgeLine); break;
        case 2: MigrationGate(&Tervalon::CreateContourLine); break;
        case 3: addOn->AddSpotLevelToRidgeLine(); break;
        case 7: addOn->ChangeDefault(Tervalon::SubTypeRidgeLine); break;
        default: break;
    }
    return 0;
}

short TervaSurface(short item)
{
    if (addOn == nullptr) return 0;
    switch (item) {
        case 1: MigrationGate(&Tervalon::CreateTervaSurface); break;
        case 2: addOn->AddPointsToTervaSurface(); break;
        case 3: addOn->ReleaseFromTervaSurface(); break;
        case 4: addOn->ChangeLinksForTervaSurface(); break;
        case 5: addOn->CreateMeshFromTervaSurface(); break;
        case 6: addOn->CreateSpotLevelsFromSelectedMeshes(false); break;
        case 7: addOn->CreateSpotLevelsFromSelectedMeshes(true); break;
        case 10: addOn->ChangeDefault(Tervalon::SubTypeSurface); break;
        default: break;
    }
    return 0;
}

short Dependency(short item)
{
    if (addOn == nullptr) return 0;
    if (item == 1) addOn->ShowParent(true);
    if (item == 2) addOn->ShowParent(false);
    if (item == 3) {
        addOn->DecouplingSpotLevels();
        addOn->DecouplingChildRidges();
    }
    return 0;
}

short File(short item)
{
    if (addOn == nullptr) return 0;
    switch (item) {
        case 1: addOn->LoadLandXML(); break;
        case 2: addOn->LoadXYZ(); break;
        case 3: addOn->SaveCVS(); break;
        default: break;
    }
    return 0;
}

short Teamwork(short item)
{
    if (addOn == nullptr) return 0;
    switch (item) {
        case 1: addOn->ReserveSelectedTervalonElement(); break;
        case 2: addOn->ReserveAllTervalonElements(); break;
        case 3: addOn->ReleaseSelectedTervalonElement(); break;
        case 4: addOn->ReleaseAllTervalonElements(); break;
        default: break;
    }
    return 0;
}

}  // namespace CommandActions
