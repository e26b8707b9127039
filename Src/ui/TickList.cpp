/*
 * Shows names with tick icons in a dialog list and maps a click back to a row. The caller owns the
 * ticks: Fill draws them from its arguments, and ClickedTick reports a row, numbered from 1,
 * without changing its icon. After a click the caller updates its own data and calls Fill again.
 * Both use the same tab field layout, so Fill must have run before ClickedTick can read the tick
 * field's bounds.
 */
#include "ui/TickList.hpp"

namespace TickList {

namespace {

constexpr short TickField = 1;
constexpr short NameField = 2;
constexpr short TickFieldEnd = 25;

void SetTabFields(short dialId, short list)
{
    DGListSetTabFieldCount(dialId, list, 2);
    DGListSetTabFieldData(dialId, list, TickField, 0, TickFieldEnd, DG_IS_LEFT, DG_IS_TRUNCEND, false, true);
    DGListSetTabFieldData(dialId, list, NameField, TickFieldEnd, DGListGetItemWidth(dialId, list), DG_IS_LEFT,
                          DG_IS_TRUNCEND, false, true);
}

}  // namespace

void Fill(short dialId, short list, const GS::Array<GS::UniString>& names, const std::vector<bool>& ticks, bool reselect)
{
    DGListDisableDraw(dialId, list);
    SetTabFields(dialId, list);
    GS::UniString selected;
    bool hadSelection = false;
    // Existing rows are overwritten in place, so the old selection is remembered by its name: the
    // same row number may hold another name afterwards.
    if (const short row = DGListGetSelected(dialId, list, 0); row > 0) {
        selected = DGListGetTabItemText(dialId, list, row, NameField);
        hadSelection = true;
        if (reselect) DGListDeselectItem(dialId, list, row);
    }
    const short count = static_cast<short>(names.GetSize());
    for (short row = 1; row <= count; ++row) {
        // A row is appended just when the list is shorter than the names, so a refill reuses the
        // rows it finds.
        if (DGListGetItemCount(dialId, list) < row) DGListInsertItem(dialId, list, DG_LIST_BOTTOM);
        const GS::UniString& name = names[static_cast<GS::UIndex>(row - 1)];
        // A name beyond the end of `ticks` counts as unticked: 5 names with 3 ticks leave rows 4
        // and 5 unticked.
        const bool ticked = static_cast<std::size_t>(row - 1) < ticks.size() && ticks[static_cast<std::size_t>(row - 1)];
        DGListSetTabItemText(dialId, list, row, NameField, name);
        DGListSetTabItemIcon(dialId, list, row, TickField, ticked ? DG_ICON_TICKED : DG_ICON_UNTICKED, DG_HOST_RESMODULE);
        if (reselect && hadSelection && name == selected) DGListSelectItem(dialId, list, row);
    }
    while (DGListGetItemCount(dialId, list) > count) DGListDeleteItem(dialId, list, DGListGetItemCount(dialId, list));
    DGListEnableDraw(dialId, list);
    DGRedrawItem(dialId, list);
}

short ClickedTick(short dialId, short list)
{
    short x = 0;
    const short row = DGListGetClickedRow(dialId, list, &x);
    if (row < 1) return 0;
    short begin = 0, end = 0, justification = 0, truncation = 0;
    bool separator = false, status = false;
    DGListGetTabFieldData(dialId, list, TickField, &begin, &end, &justification, &truncation, &separator, &status);
    return x >= begin && x <= end ? row : 0;
}

void SetAllListItemsTextColor(short dialId, short list, UInt16 red, UInt16 green, UInt16 blue)
{
    const short count = DGListGetItemCount(dialId, list);
    for (short row = 1; row <= count; ++row) DGListSetItemColor(dialId, list, row, red, green, blue);
    DGRedrawItem(dialId, list);
}

}  // namespace TickList
