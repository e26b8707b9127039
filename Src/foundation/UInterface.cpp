/*
 * Wraps the host's resource, menu and dialog calls, mostly by narrowing int arguments to the short
 * values the host takes. Texts come through two lookups: one gives an empty string when there is
 * nothing to show, the other reports whether the string exists so that callers can stop or leave
 * an item alone. Menu changes read the present flags, alter one and write them back. Icons are
 * filled pixel by pixel and then framed, while the list-box functions read each tab field's
 * limits, adjust them and store them again. Pop-up entries and tab fields are counted from 1.
 */
#include "foundation/UInterface.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

// ---- resources ---------------------------------------------------------------------------------------

GS::UniString UInterface::ResString(int stringListId, int index, long long resModule, ResStringType stringType)
{
    // The range is checked before the casts because narrowing would quietly pick another string:
    // 65537 would turn into 1. An index of -1 asks for no text and never reaches the host.
    if (index == -1 || stringListId < -32768 || stringListId > 32767 || index < -32768 || index > 32767)
        return GS::UniString();
    return RSGetIndString(static_cast<short>(stringListId), static_cast<short>(index),
                          static_cast<GSResModule>(resModule), stringType);
}

bool UInterface::FindResString(int stringListId, int index, long long resModule, GS::UniString* text)
{
    // Here -1 gets no special treatment and is passed on like other indices. Numbers that do not
    // fit a short return false with *text untouched.
    if (stringListId < -32768 || stringListId > 32767 || index < -32768 || index > 32767) return false;
    return ACAPI_Resource_GetLocStr(text, static_cast<short>(stringListId), static_cast<short>(index),
                                    static_cast<GSResModule>(resModule));
}

short UInterface::AlertBox(short alertType, int stringListId, int titleIndex, int largeTextIndex, int smallTextIndex,
                           int button1Index, int button2Index, int button3Index, long long resModule,
                           ResStringType stringType)
{
    const GS::UniString title = ResString(stringListId, titleIndex, resModule, stringType);
    const GS::UniString large = ResString(stringListId, largeTextIndex, resModule, stringType);
    const GS::UniString small = ResString(stringListId, smallTextIndex, resModule, stringType);
    const GS::UniString b1 = ResString(stringListId, button1Index, resModule, stringType);
    const GS::UniString b2 = ResString(stringListId, button2Index, resModule, stringType);
    const GS::UniString b3 = ResString(stringListId, button3Index, resModule, stringType);
    return DGAlert(alertType, title, large, small, b1, b2, b3);
}

// ---- menus -------------------------------------------------------------------------------------------

GSErrCode UInterface::SetMenuFlag(int menuResId, int itemIndex, GSFlags flag, bool on)
{
    API_MenuItemRef ref;
    ref.menuResID = static_cast<short>(menuResId);
    ref.itemIndex = static_cast<short>(itemIndex);
    GSFlags flags = 0;
    // The current flags are read first so that the other bits survive: setting the check mark
    // 0x0002 on a disabled item with 0x0001 writes 0x0003, and clearing it writes 0x0001 again.
    GSErrCode err = ACAPI_Interface(APIIo_GetMenuItemFlagsID, &ref, &flags);
    if (err != NoError) return err;
    if (on)
        flags |= flag;
    else
        flags &= ~flag;
    return ACAPI_Interface(APIIo_SetMenuItemFlagsID, &ref, &flags);
}

GSErrCode UInterface::CheckMenuI(int menuResId, int itemIndex, bool check)
{
    return SetMenuFlag(menuResId, itemIndex, MenuFlagChecked, check);
}

// The argument is the disabled state, so passing false enables the item; its check mark is kept by
// SetMenuFlag.
GSErrCode UInterface::DisableMenuItem(int menuResId, int itemIndex, bool disable)
{
    return SetMenuFlag(menuResId, itemIndex, MenuFlagDisabled, disable);
}

GSErrCode UInterface::SetMenuText(int menuResId, int itemIndex, const char* text)
{
    // Refused before the conversion below, which builds a UniString from the pointer.
    if (text == nullptr) return APIERR_BADPARS;
    API_MenuItemRef ref;
    ref.menuResID = static_cast<short>(menuResId);
    ref.itemIndex = static_cast<short>(itemIndex);
    GS::UniString uText(text);
    return ACAPI_Interface(APIIo_SetMenuItemTextID, &ref, &uText);
}

// ---- items -------------------------------------------------------------------------------------------

void UInterface::FillPopUpFromResource(int dialogId, int popupItem, int stringListId, int count, long long resModule)
{
    const short dial = static_cast<short>(dialogId);
    const short item = static_cast<short>(popupItem);
    // The old entries go before the first lookup, so a list without string 1 leaves the pop-up
    // empty.
    DGPopUpDeleteItem(dial, item, DG_POPUP_ALL);
    for (int i = 1; i <= count; ++i) {
        GS::UniString text;
        if (!FindResString(stringListId, i, resModule, &text)) break;
        // The insertion has to come first: the two calls after it address the bottom entry, which
        // is the new one only once it has been added.
        DGPopUpInsertItem(dial, item, DG_POPUP_BOTTOM);
        DGPopUpSetItemText(dial, item, DG_POPUP_BOTTOM, text);
        DGPopUpSetItemUserData(dial, item, DG_POPUP_BOTTOM, i);
    }
}

void UInterface::SetItemText(int dialogId, int item, int stringListId, int index, long long resModule)
{
    GS::UniString text;
    // FindResString is used instead of ResString because an empty string would wipe the text the
    // item already shows.
    if (!FindResString(stringListId, index, resModule, &text)) return;
    DGSetItemText(static_cast<short>(dialogId), static_cast<short>(item), text);
}

void UInterface::ResMessage(short stringListId, short index, long long resModule)
{
    GS::UniString text;
    if (!FindResString(stringListId, index, resModule, &text)) return;
    ACAPI_WriteReport(text, true);
}

bool UInterface::SelectPopupText(short dialogId, short popupItem, const GS::UniString& text)
{
    const short n = DGPopUpGetItemCount(dialogId, popupItem);
    for (short i = 1; i <= n; ++i) {
        if (DGPopUpGetItemText(dialogId, popupItem, i) == text) {
            DGPopUpSelectItem(dialogId, popupItem, i);
            return true;
        }
    }
    return false;
}

// Converts the text and leaves the search to the UniString overload; a null text selects nothing.
bool UInterface::SelectPopupText(short dialogId, short popupItem, const char* text)
{
    if (text == nullptr) return false;
    return SelectPopupText(dialogId, popupItem, GS::UniString(text));
}

bool UInterface::SelectUCPopupText(short dialogId, short popupItem, const GS::UniString& text)
{
    // The host's pop-up calls serve user-control pop-ups as well, with the same 1-based entries.
    return SelectPopupText(dialogId, popupItem, text);
}

// ---- attribute icons ---------------------------------------------------------------------------------

namespace {

// Writes one pixel as four bytes in the order red, green, blue, alpha. Positions outside the
// picture are ignored, so drawing code may overshoot the edges.
void SetPixel(GSPixMap& pm, Int32 x, Int32 y, UInt8 r, UInt8 g, UInt8 b, UInt8 a)
{
    if (x < 0 || y < 0 || x >= pm.width || y >= pm.height) return;
    // Rows follow each other without padding: in a picture 16 wide, pixel x 3, y 2 starts at byte
    // (2 * 16 + 3) * 4 = 140.
    const std::size_t at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(pm.width) + static_cast<std::size_t>(x)) * 4;
    pm.pixels[at] = r;
    pm.pixels[at + 1] = g;
    pm.pixels[at + 2] = b;
    pm.pixels[at + 3] = a;
}

// Turns a colour share of 0 to 1 into a byte: 0.5 gives 127.5, rounded to 128. Clamping comes
// first because converting a double outside the byte's range is undefined.
UInt8 Component(double f)
{
    const double v = std::round(std::clamp(f, 0.0, 1.0) * 255.0);
    return static_cast<UInt8>(v);
}

}  // namespace

GSPixMapHandle UInterface::CreateAttributeIcon(API_AttrTypeID type, short index)
{
    API_Attribute attr;
    attr.header.typeID = type;
    attr.header.index = index;
    if (ACAPI_Attribute_Get(&attr) != NoError) return nullptr;
    // The same colour is passed as light and dark, so the frame shows no bevel.
    const GX_ARGBColor frame;  // all four components 0
    return CreateAttributeIcon(&attr, 16, 16, 1, &frame, &frame);
}

GSPixMapHandle UInterface::CreateAttributeIcon(const API_Attribute* attribute, short w, short h, short frameWidth,
                                               const GX_ARGBColor* light, const GX_ARGBColor* dark)
{
    if (attribute == nullptr || w <= 0 || h <= 0) return nullptr;
    // The colours are read only while drawing rings, so with a frameWidth of 0 or less both may be
    // null. All these checks stand before the allocation, so no early return has a picture to
    // release.
    if (frameWidth >= 1 && (light == nullptr || dark == nullptr)) return nullptr;
    const API_AttrTypeID type = attribute->header.typeID;
    if (type != API_PenID && type != API_MaterialID && type != API_FilltypeID) return nullptr;

    GSPixMapHandle pm = GXCreateGSPixMap(w, h, GSPixMapType32);
    if (pm == nullptr) return nullptr;
    pm->hResolution = 72.0;
    pm->vResolution = 72.0;

    if (type == API_FilltypeID) {
        const UInt8* pattern = attribute->filltype.bitPattern;
        for (Int32 y = 0; y < h; ++y) {
            for (Int32 x = 0; x < w; ++x) {
                // Each pattern byte is a row, with its highest bit at the left. Pixel x 10, y 9
                // therefore reads byte 1, bit 5.
                const bool set = ((pattern[y % 8] >> (7 - x % 8)) & 1) != 0;
                const UInt8 v = set ? 0 : 255;
                SetPixel(*pm, x, y, v, v, v, 0);
            }
        }
    } else {
        // The type check above leaves only pens and materials for this branch; a further type
        // would be drawn as a material unless it gets its own case.
        const API_RGBColor& c = type == API_PenID ? attribute->pen.rgb : attribute->material.surfaceRGB;
        const UInt8 r = Component(c.f_red), g = Component(c.f_green), b = Component(c.f_blue);
        for (Int32 y = 0; y < h; ++y)
            for (Int32 x = 0; x < w; ++x) SetPixel(*pm, x, y, r, g, b, 0);
    }

    // Bevel rings from the outside in: right and bottom edges light, then top and left edges dark.
    for (Int32 k = 0; k < frameWidth && k < w && k < h; ++k) {
        // Ring k lies k pixels inside the edge: in a 16 x 16 picture ring 1 runs from 1 to 14. The
        // dark lines are drawn last and so own the top-right and bottom-left corners, while the
        // bottom-right one stays light.
        const Int32 right = w - 1 - k, bottom = h - 1 - k;
        for (Int32 x = k; x <= right; ++x) SetPixel(*pm, x, bottom, light->red, light->green, light->blue, light->alpha);
        for (Int32 y = k; y <= bottom; ++y) SetPixel(*pm, right, y, light->red, light->green, light->blue, light->alpha);
        for (Int32 x = k; x <= right; ++x) SetPixel(*pm, x, k, dark->red, dark->green, dark->blue, dark->alpha);
        for (Int32 y = k; y <= bottom; ++y) SetPixel(*pm, k, y, dark->red, dark->green, dark->blue, dark->alpha);
    }
    return pm;
}

// ---- list-box tab fields -------------------------------------------------------------------------------

void UInterface::UpdateOnTabItems(short dialogId, short listItem, short inset)
{
    const short listWidth = DGListGetItemWidth(dialogId, listItem);
    const short rowHeight = DGListGetItemHeight(dialogId, listItem);
    const short n = DGListGetTabFieldCount(dialogId, listItem);
    for (short i = 1; i <= n; ++i) {
        const short dialItem = DGListGetTabFieldItem(dialogId, listItem, i);
        // Item number 0 marks a field without a dialog item, which is also the value HideOnTabs
        // stores.
        if (dialItem == 0) continue;
        short beg = 0, end = 0, just = 0, trunc = 0;
        bool sep = false, status = false;
        DGListGetTabFieldData(dialogId, listItem, i, &beg, &end, &just, &trunc, &sep, &status);
        // With a list 250 wide, a field from 100 to 300 is cut to 250. A field that starts at or
        // beyond the list's width keeps its limits.
        if (listWidth > beg && listWidth < end) {
            end = listWidth;
            DGListSetTabFieldData(dialogId, listItem, i, beg, end, just, trunc, sep, status);
        }
        short l = 0, t = 0, r = 0, b = 0;
        DGGetItemRect(dialogId, dialItem, &l, &t, &r, &b);
        // Uses the end as just cut. DGMoveGrowItem takes changes, not sizes: a field from 100 to
        // 250 with inset 2 wants 148, so an item 120 wide grows by 28. The zero offsets leave its
        // position alone.
        const int newW = end - beg - inset;
        const int newH = rowHeight - inset;
        DGMoveGrowItem(dialogId, dialItem, 0, 0, static_cast<short>(newW - (r - l)), static_cast<short>(newH - (b - t)));
    }
}

void UInterface::HideOnTabs(short dialogId, short listItem)
{
    const short n = DGListGetTabFieldCount(dialogId, listItem);
    for (short i = 1; i <= n; ++i) DGListSetTabFieldItem(dialogId, listItem, i, 0);
}

void UInterface::UpdateHeaderSizes(short dialogId, short listItem)
{
    const short listWidth = DGListGetItemWidth(dialogId, listItem);
    const short n = DGListGetTabFieldCount(dialogId, listItem);
    short nextBegin = listWidth;
    // Runs backwards because a field's end is the final begin of the one after it. With width 300,
    // begins 0, 100, 280 and minimum 50, the last field becomes 250 to 300, the middle 100 to 250
    // and the first 0 to 100.
    for (short i = n; i >= 1; --i) {
        short beg = 0, end = 0, just = 0, trunc = 0;
        bool sep = false, status = false;
        DGListGetTabFieldData(dialogId, listItem, i, &beg, &end, &just, &trunc, &sep, &status);
        end = nextBegin;
        const short minSize = DGListGetHeaderItemMinSize(dialogId, listItem, i);
        if (end - beg < minSize) beg = static_cast<short>(end - minSize);
        DGListSetTabFieldData(dialogId, listItem, i, beg, end, just, trunc, sep, status);
        nextBegin = beg;
    }
}
