// Lists: the minimum sizes of header items and the dialog items shown in tab fields.
#include "UIState.hpp"

using namespace HostUI::detail;

// Stores minimum header sizes and tab field links on the list item found by FindListItem; setters
// ignore an unknown list and getters answer 0.
void DGListSetHeaderItemMinSize(short dialId, short item, short headerItem, short size)
{
    if (Item* it = FindListItem(dialId, item)) it->headerMinSizes[headerItem] = size;
}

short DGListGetHeaderItemMinSize(short dialId, short item, short headerItem)
{
    Item* it = FindListItem(dialId, item);
    if (!it) return 0;
    auto f = it->headerMinSizes.find(headerItem);
    return f == it->headerMinSizes.end() ? 0 : f->second;
}

// Tabs count from 1 up to the number of tabs, and an index outside that range changes nothing.
// Dialog item 0 removes the link, which matches the 0 the getter returns for none.
void DGListSetTabFieldItem(short dialId, short item, short tabIndex, short dialogItem)
{
    Item* it = FindListItem(dialId, item);
    if (!it || tabIndex < 1 || static_cast<std::size_t>(tabIndex) > it->tabs.size()) return;
    if (dialogItem == 0)
        it->tabFieldItems.erase(tabIndex);
    else
        it->tabFieldItems[tabIndex] = dialogItem;
}

short DGListGetTabFieldItem(short dialId, short item, short tabIndex)
{
    Item* it = FindListItem(dialId, item);
    if (!it || tabIndex < 1 || static_cast<std::size_t>(tabIndex) > it->tabs.size()) return 0;
    auto f = it->tabFieldItems.find(tabIndex);
    return f == it->tabFieldItems.end() ? 0 : f->second;
}
