// The add-on object's category commands of the interface: the category pop-ups refilled from the model,
// the selection filed under the active category, and the category settings dialog.
#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"

void Tervalon::RefreshCategoryPopups()
{
    categoryPalette.RefreshCategoryPopup();
    CategoryTabPage::RefreshCategoryPopup();
    toolPalette.RefreshCategoryPopup();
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
    ACAPI_CallUndoableCommand("Change category for selection", [&]() -> GSErrCode {
        for (const GS::Array<API_Guid>& list : lists)
            for (const API_Guid& guid : list) SetCategoryForElement(guid, index, false);
        return NoError;
    });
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
