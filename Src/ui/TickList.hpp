// Lists of names with a tick per row, as the selection and duplicate-check palettes show categories
// and layers: two tab fields, the tick icon (x 0 to 25) and the name (x 25 to the list's width); a
// click on a row's tick field toggles it.
#pragma once

#include <vector>

#include "HostApi.hpp"

namespace TickList {

// The text colour of rows that count (black) and of rows a tick box above overrides (grey).
constexpr UInt16 Black = 0;
constexpr UInt16 Grey = 50000;

// Fills list `list` of window `dialId` with one row per name, ticked by `ticks`, rows beyond the names
// deleted. With `reselect`, a row whose name is the one selected before is selected again; otherwise
// the selection is left as the list leaves it.
void Fill(short dialId, short list, const GS::Array<GS::UniString>& names, const std::vector<bool>& ticks, bool reselect);
// The row of the last click when it fell within the tick field (bounds included); 0 otherwise.
short ClickedTick(short dialId, short list);
// Gives every row the text colour (r, g, b).
void SetAllListItemsTextColor(short dialId, short list, UInt16 red, UInt16 green, UInt16 blue);

}  // namespace TickList
