// The duplicate-check palette (resource 32521): the user restricts the search to categories (list 4,
// or all of them with box 1) and layers (list 5, all of them with box 3, or the visible ones with box
// 2), finds the add-on's elements that repeat an earlier element of their kind (8), reads them in the
// result list (7: kind, position, category, layer, lock) and selects the picked ones (11).
// Tervalon::DuplicationCheck opens it beside the mouse; Tervalon::FindDuplications searches.
#pragma once

#include <vector>

#include "HostApi.hpp"
#include "core/SpotLevelCategories.hpp"
#include "foundation/CDialogBase.hpp"
#include "foundation/TypVektor.hpp"

class DuplicationPalette : public CDialogBase {
public:
    static constexpr short ResourceId = 32521;
    static constexpr short AllCategoriesItem = 1;
    static constexpr short VisibleLayersItem = 2;
    static constexpr short AllLayersItem = 3;
    static constexpr short CategoryListItem = 4;
    static constexpr short LayerListItem = 5;
    static constexpr short ResultListItem = 7;
    static constexpr short FindItem = 8;
    static constexpr short CloseItem = 10;
    static constexpr short SelectItem = 11;
    static constexpr short StatusItem = 17;
    static constexpr short HiddenItem = 20;

    DuplicationPalette();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;
    // Ticks sized to the categories and layers (reset when their count changed), the layer names read
    // and sorted, both lists filled.
    void Init();
    // Searches with the palette's choices into `duplicates`.
    void Find();
    // The status line and one result row per found element.
    void DisplayDuplications();
    // The picked results (and a ridge line's 2D line) selected, the view zoomed to them.
    void Select();
    void UpdateCategoryList();
    void UpdateLayerList();
    void AllCategoriesCheckChange();
    void ActiveLayersCheckChange();
    void AllLayersCheckChange();
    // The first layer index 1 .. n named exactly `name`; -1 when none.
    static int FindLayerByName(const GS::UniString& name);
    // "done out of total elements checked. found duplications found." (nothing while closed).
    void DisplayStatus(int total, int done, int found);
    // Where the palette opens (its stored position).
    void SetPosition(short x, short y);

    SpotLevelCategories categories;
    TypVektor<GS::UniString> layerNames;
    std::vector<bool> categoryTicks;
    std::vector<bool> layerTicks;

private:
    short LiveId() const { return GetDialogType() == DialogTypeClosed ? 0 : dialogId; }
    // Greys a list and unticks and disables the other layer box while box `item` is ticked.
    void LayerBoxChanged(short item, short other);
};
