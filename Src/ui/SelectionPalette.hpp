// The palette of selection by kind and category (resource 32433): the user ticks categories (list 2,
// or all of them with box 1) and element kinds (boxes 3 to 6, or all of them with box 7), then replaces
// the selection with the matching elements (8), adds them (9) or removes them (10). Ridge lines bring
// their 2D lines along. Tervalon::OpenSelectionPalette opens it beside the mouse.
#pragma once

#include <vector>

#include "HostApi.hpp"
#include "core/SpotLevelCategories.hpp"
#include "foundation/CDialogBase.hpp"

class SelectionPalette : public CDialogBase {
public:
    static constexpr short ResourceId = 32433;
    static constexpr short AllCategoriesItem = 1;
    static constexpr short CategoryListItem = 2;
    static constexpr short SpotLevelsItem = 3;
    static constexpr short FallLinesItem = 4;
    static constexpr short RidgeLinesItem = 5;
    static constexpr short SurfacesItem = 6;
    static constexpr short AllKindsItem = 7;
    static constexpr short SelectItem = 8;
    static constexpr short AddItem = 9;
    static constexpr short RemoveItem = 10;
    static constexpr short CloseItem = 11;

    SelectionPalette();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
    void EnableControls() override {}
    void DisableControls() override {}
    // One unticked row per category when the category count changed, then UpdateCategoryList.
    void Init();
    // The rows: the copy's categories with their ticks, the selected row kept by name.
    void UpdateCategoryList();
    // The matching elements selected (select) or deselected, the selection emptied first with clearFirst.
    void ChangeSelection(bool select, bool clearFirst);
    // Rows grey while all categories count, black otherwise.
    void AllCategoriesCheckChange();
    // The kind boxes enabled unless all kinds count.
    void AllTervalonCheckChange();
    // Where the palette opens (its stored position).
    void SetPosition(short x, short y);

    // The add-on's category model as it was when the palette opened.
    SpotLevelCategories categories;
    // One tick per category row, in list order.
    std::vector<bool> ticks;

private:
    short LiveId() const { return GetDialogType() == DialogTypeClosed ? 0 : dialogId; }
};
