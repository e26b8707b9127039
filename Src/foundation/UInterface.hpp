// UInterface: static utilities over the host's dialog manager, menus and resources. The add-on shows
// its alerts whose texts all come from one string list with AlertBox; the other utilities (menu flags,
// pop-ups filled from resources, list-box tab fields, attribute icons) are offered for any window.
#pragma once

#include "HostApi.hpp"
#include "GSRoot.hpp"
#include "GX/Image.hpp"

// The host's kind of resource string (0: the localised string).
using ResStringType = short;

// An ARGB colour of the host's graphics, components 0..255.
struct GX_ARGBColor {
    UInt8 alpha = 0;
    UInt8 red = 0;
    UInt8 green = 0;
    UInt8 blue = 0;
};

class UInterface {
public:
    // Menu item flag bits.
    static constexpr GSFlags MenuFlagDisabled = 0x0001;
    static constexpr GSFlags MenuFlagChecked = 0x0002;

    // Shows the host alert of type alertType with the strings of list stringListId as title, large
    // text, small text and the three buttons; an index of -1 (or a missing string) leaves that text
    // empty. Returns the button that closed the alert.
    static short AlertBox(short alertType, int stringListId, int titleIndex, int largeTextIndex, int smallTextIndex,
                          int button1Index, int button2Index, int button3Index, long long resModule,
                          ResStringType stringType);

    // Sets or clears the check mark of a menu item; a failed read of the flags returns its error.
    static GSErrCode CheckMenuI(int menuResId, int itemIndex, bool check);
    // Sets or clears the disabled flag of a menu item.
    static GSErrCode DisableMenuItem(int menuResId, int itemIndex, bool disable);
    static GSErrCode SetMenuText(int menuResId, int itemIndex, const char* text);

    // Empties the pop-up, then appends strings 1 to count of the list, each with its string number as
    // user data; stops at the first missing string.
    static void FillPopUpFromResource(int dialogId, int popupItem, int stringListId, int count, long long resModule);
    // Sets the item's text to the string; nothing when the string is missing.
    static void SetItemText(int dialogId, int item, int stringListId, int index, long long resModule);
    // Writes the string to the report window, with the report shown; nothing when it is missing.
    static void ResMessage(short stringListId, short index, long long resModule);

    // Selects the first pop-up entry (counting from 1) whose text equals the text; false, with the
    // selection unchanged, when there is none.
    static bool SelectPopupText(short dialogId, short popupItem, const GS::UniString& text);
    static bool SelectPopupText(short dialogId, short popupItem, const char* text);
    // The same for a user-control pop-up.
    static bool SelectUCPopupText(short dialogId, short popupItem, const GS::UniString& text);

    // The icon of an attribute: the attribute read by type and index and drawn 16 x 16 with a
    // one-pixel frame in the colour whose four components are 0; the empty icon (nullptr) when the
    // attribute cannot be read. The caller releases the picture with GXDeleteGSPixMap.
    static GSPixMapHandle CreateAttributeIcon(API_AttrTypeID type, short index);
    // A width x height picture at 72 dpi of a pen or material (filled with its colour, alpha 0) or a
    // fill (its 8 x 8 bit pattern tiled, set bits black, clear bits white), framed by frameWidth bevel
    // rings (top and left edges dark, right and bottom edges light). nullptr (the empty icon) for
    // other attribute types, no attribute, or a frame without both colours.
    static GSPixMapHandle CreateAttributeIcon(const API_Attribute* attribute, short width, short height,
                                              short frameWidth, const GX_ARGBColor* light, const GX_ARGBColor* dark);

    // List-box tab fields that carry dialog items: the field's end is pulled back to the list's width
    // when that lies inside the field, and the item is sized to the field (less the inset) and the row
    // height (less the inset).
    static void UpdateOnTabItems(short dialogId, short listItem, short inset);
    // Detaches the dialog items from all tab fields of the list box.
    static void HideOnTabs(short dialogId, short listItem);
    // Lays the tab fields out from the last to the first: each ends where the next one begins (the last
    // at the list's width) and begins early enough to keep at least its header's minimum size.
    static void UpdateHeaderSizes(short dialogId, short listItem);

private:
    static GS::UniString ResString(int stringListId, int index, long long resModule, ResStringType stringType);
    static bool FindResString(int stringListId, int index, long long resModule, GS::UniString* text);
    static GSErrCode SetMenuFlag(int menuResId, int itemIndex, GSFlags flag, bool on);
};
