// The add-on object's category commands of the interface: the category pop-ups refilled from the model,
// and the selection filed under the active category.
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
