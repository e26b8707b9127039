// RARUrud: story, project and environment utilities. Story levels and names, project information, the
// add-on's own location, the teamwork status of add-on objects, element types and selection kinds,
// small text utilities, the pen search, the tree-view search and the coordinate chains.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "HostApiInterface.hpp"
#include "IO/Location.hpp"
#include "foundation/RARUrud.hpp"

namespace {

// Story information; the handle is released by the destructor.
class Stories {
public:
    Stories()
    {
        // Zeroed first, so after a failed call the data pointer is null and the destructor has
        // nothing to free.
        std::memset(static_cast<void*>(&info_), 0, sizeof info_);
        ok_ = ACAPI_Environment(APIEnv_GetStorySettingsID, &info_) == NoError;
    }
    ~Stories()
    {
        if (info_.data != nullptr) {
            GSHandle h = reinterpret_cast<GSHandle>(info_.data);
            BMKillHandle(&h);
        }
    }
    // A copy would hold the same handle, and both destructors would free it.
    Stories(const Stories&) = delete;
    Stories& operator=(const Stories&) = delete;

    // The returned pointer points into the handle, so it is valid only as long as this Stories
    // object lives. Null stands for a failed query or an index outside the project's stories.
    const API_StoryType* Get(short index) const
    {
        if (!ok_ || info_.data == nullptr || index < info_.firstStory || index > info_.lastStory) return nullptr;
        // Story indices may be negative while the array starts at 0: with firstStory -2, index 1
        // is entry 3.
        const Int32 k = index - info_.firstStory;
        const GSSize size = BMGetHandleSize(reinterpret_cast<GSHandle>(info_.data));
        // The handle must really hold entry k; for k = 3 it needs room for four records.
        if (static_cast<GSSize>((k + 1) * sizeof(API_StoryType)) > size) return nullptr;
        return &(*info_.data)[k];
    }
    short DisplayNumber(short index) const
    {
        // When the project has no story 0 in its display, 0 shows as 1 and 1 as 2, while -1 stays
        // -1.
        return (info_.skipNullFloor && index >= 0) ? static_cast<short>(index + 1) : index;
    }
    bool Ok() const { return ok_; }
    const API_StoryInfo& Info() const { return info_; }

private:
    API_StoryInfo info_;
    bool ok_ = false;
};

GS::UniString StoryName(const API_StoryType& story)
{
    // Stops at the terminator or after 255 characters, so a name that fills its field is not read
    // past the end.
    size_t n = 0;
    while (n < 255 && story.uName[n] != 0) ++n;
    return GS::UniString(story.uName, static_cast<GS::USize>(n));
}

// Copies UTF-8 text into a buffer of `size` bytes, cut at a character boundary, always terminated.
void CopyCut(const std::string& text, char* output, std::size_t size)
{
    if (output == nullptr || size == 0) return;
    // One byte is kept for the terminator. With size 2 and a single two-byte character, n starts
    // at 1, the byte at 1 is a continuation byte, n drops to 0 and the output is an empty string.
    std::size_t n = std::min(text.size(), size - 1);
    while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(output, text.data(), n);
    output[n] = 0;
}

}  // namespace

// ---- stories and project ----------------------------------------------------------------------------------

double RARUrud::GetFloorHeight(short storyIndex)
{
    // An unknown story gives 0.0, which cannot be told from a story that lies at level zero.
    Stories stories;
    const API_StoryType* story = stories.Get(storyIndex);
    return story != nullptr ? story->level : 0.0;
}

void RARUrud::GetFloorName(short storyIndex, char* output, std::size_t outputSize)
{
    Stories stories;
    const API_StoryType* story = stories.Get(storyIndex);
    // The buffer is left untouched for an unknown story, so callers should initialise it. The same
    // holds for the buffer form of GetFloorFullName.
    if (story == nullptr) return;
    CopyCut(StoryName(*story).ToCStr(CC_Default), output, outputSize);
}

void RARUrud::GetFloorFullName(short storyIndex, char* output, std::size_t outputSize)
{
    Stories stories;
    const API_StoryType* story = stories.Get(storyIndex);
    if (story == nullptr) return;
    const std::string text =
        std::to_string(stories.DisplayNumber(storyIndex)) + ". " + StoryName(*story).ToCStr(CC_Default);
    CopyCut(text, output, outputSize);
}

GS::UniString RARUrud::GetFloorFullName(short storyIndex)
{
    Stories stories;
    const API_StoryType* story = stories.Get(storyIndex);
    if (story == nullptr) return GS::UniString();
    // The number is the one the user sees, not the index: index 0 in a project that skips it gives
    // "1. " and the name.
    return GS::ValueToUniString(static_cast<Int32>(stories.DisplayNumber(storyIndex))) + ". " + StoryName(*story);
}

double RARUrud::GetLevelToReference(short kind)
{
    // Kind 0 gives the active story's level, 1 and 2 measure it from the first or second reference
    // level. With the story at 6.0 and the first reference at 1.5, kind 1 gives 4.5.
    if (kind < 0 || kind > 2) return 0.0;
    double level = 0.0;
    {
        Stories stories;
        if (const API_StoryType* story = stories.Get(stories.Info().actStory)) level = story->level;
    }
    if (kind == 0) return level;
    API_RefLevelsPrefs prefs;
    Int32 prefKind = APIPrefs_ReferenceLevelsID;
    // If the preferences cannot be read, the unshifted story level is returned, with no sign of
    // the failure.
    if (ACAPI_Environment(APIEnv_GetPreferencesID, &prefs, &prefKind) != NoError) return level;
    return level - (kind == 1 ? prefs.refLevel1 : prefs.refLevel2);
}

GSErrCode RARUrud::GetProjectInfo(API_ProjectInfo* info, bool releaseLocations)
{
    // With releaseLocations false, the caller must delete both locations and both texts. The
    // structure is reset before the query, so the deletions below are harmless after a failure
    // too.
    if (info == nullptr) return APIERR_BADPARS;
    *info = API_ProjectInfo();
    const GSErrCode err = ACAPI_Environment(APIEnv_ProjectID, info);
    if (releaseLocations) {
        delete info->location;
        info->location = nullptr;
        delete info->location_team;
        info->location_team = nullptr;
        // The texts are the caller's as well; a caller that lets the locations go has no use for them.
        delete info->projectPath;
        info->projectPath = nullptr;
        delete info->projectName;
        info->projectName = nullptr;
    }
    return err;
}

bool RARUrud::GetAddOnPath(char* output, std::size_t outputSize, bool folderOnly)
{
    IO::Location location;
    if (ACAPI_GetOwnLocation(&location) != NoError) return false;
    // Dropping the last name turns the add-on's file into its folder.
    if (folderOnly && location.DeleteLastLocalName() != NoError) return false;
    GS::UniString path;
    if (location.ToPath(&path) != NoError) return false;
    // A path longer than the buffer is cut, and the result is still true.
    CopyCut(path.ToUtf8(), output, outputSize);
    return true;
}

Int32 RARUrud::GetAddOnObjectTWStatus(const GS::UniString& objectName, const short* userId, bool unique)
{
    short user = 0;
    if (userId != nullptr) {
        user = *userId;
    } else {
        API_ProjectInfo info;
        // The user id is a plain number, so it survives the release of the pointers.
        GetProjectInfo(&info, true);
        user = info.userId;
    }
    API_Guid guid = APINULLGuid;
    if (unique) ACAPI_AddOnObject_GetUniqueObjectGuidFromName(objectName, &guid);
    else ACAPI_AddOnObject_GetObjectGuidFromName(objectName, &guid);
    // No object with that name was found; this is the status 0 that callers will normally see.
    if (IsNullGuid(guid)) return 0;
    short owner = 0;
    // A failed owner query is treated like an owner of -2 and so ends in status 5, unless the user
    // test comes first.
    if (ACAPI_AddOnObject_GetTeamworkOwnerId(guid, &owner) != NoError) owner = -2;
    // The order matters: a user id of 0 or less gives 3 whatever the owner is. With user 4, owner
    // 4 gives 3, owner 0 gives 2 and owner 7 gives 1.
    if (user <= 0 || owner == user) return 3;
    if (owner == 0) return 2;
    if (owner > 0) return 1;
    if (owner == -2) return 5;
    if (owner == -1) return 4;
    return 0;
}

// ---- element types and selection -----------------------------------------------------------------------------

API_ElemTypeID RARUrud::Neig_To_ElemID(API_NeigID neigID)
{
    API_ElemTypeID typeID = 0;
    if (ACAPI_Goodies(APIAny_NeigIDToElemTypeID, &neigID, &typeID) != NoError) return 0;
    return typeID;
}

API_NeigID RARUrud::ElemID_To_NeigID(API_ElemTypeID typeID)
{
    // Element types 1 to 27; polylines (20) have their own kind.
    static const API_NeigID kTable[27] = {1,  5,  6,  9,  11, 13, 14, 15, 17, 21, 26, 28, 29, 30,
                                          32, 33, 34, 38, 40, 42, 44, 46, 48, 50, 51, 53, 54};
    // The table starts at type 1, hence the shift by one. Types outside it give APINeig_None,
    // which NeigOf in the elements file replaces.
    if (typeID < 1 || typeID > 27) return APINeig_None;
    return kTable[typeID - 1];
}

short RARUrud::ConvertElemType(short number)
{
    // A reverse lookup: the result is the position of the number. 3 stands at position 29, so 3
    // gives 29; 14 is listed twice and gives the first position, 13. A number not listed, such as
    // 20, gives 0, as 0 itself does.
    static const short kTable[32] = {0,  1,  2,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 14, 15,
                                     16, 17, 18, 19, 21, 22, 23, 24, 25, 26, 28, 30, 29, 3,  31, 27};
    for (short i = 0; i < 32; ++i)
        if (kTable[i] == number) return i;
    return 0;
}

bool RARUrud::IsRoofTrimmed(const API_Element& roof)
{
    API_ElementMemo memo{};
    bool trimmed = false;
    // A handle alone proves nothing, since it may be empty; it must be large enough for at least
    // one gable.
    if (ACAPI_Element_GetMemo(roof.header.guid, &memo, APIMemoMask_Gables) == NoError && memo.gables != nullptr)
        trimmed = BMGetHandleSize(reinterpret_cast<GSHandle>(memo.gables)) >= static_cast<GSSize>(sizeof(API_Gable));
    ACAPI_DisposeElemMemoHdls(&memo);
    return trimmed;
}

bool RARUrud::IsAnySelected(API_ElemTypeID typeID, Int32 variationID)
{
    API_SelectionInfo info;
    GS::Array<API_Neig> neigs;
    const GSErrCode err = ACAPI_Selection_Get(&info, &neigs, false);
    // The marquee handle belongs to the caller of the selection query and is freed before the
    // error check, so the early return does not leak it.
    if (info.marquee_coords != nullptr) {
        GSHandle h = reinterpret_cast<GSHandle>(info.marquee_coords);
        BMKillHandle(&h);
    }
    if (err != NoError) return false;
    // Type 0 asks whether anything is selected, and the variation is then ignored.
    if (typeID == 0) return info.sel_nElem > 0 || !neigs.IsEmpty();
    for (const API_Neig& neig : neigs) {
        if (Neig_To_ElemID(neig.neigID) != typeID) continue;
        // Variation 0 accepts any variation and saves the header read.
        if (variationID == 0) return true;
        API_Elem_Head head{};
        head.guid = neig.guid;
        if (ACAPI_Element_GetHeader(&head) == NoError && head.variationID == variationID) return true;
    }
    return false;
}

API_Guid RARUrud::CreateHotspot(double x, double y)
{
    API_Element element;
    element.header.typeID = API_HotspotID;
    // The user's hotspot defaults supply the remaining settings; a null guid reports failure of
    // either step.
    if (ACAPI_Element_GetDefaults(&element, nullptr) != NoError) return APINULLGuid;
    element.hotspot.pos = API_Coord{x, y};
    if (ACAPI_Element_Create(&element, nullptr) != NoError) return APINULLGuid;
    return element.header.guid;
}

// ---- text, pens and dialogs -------------------------------------------------------------------------------------

void RARUrud::InfoAlert(const char* format, ...)
{
    if (format == nullptr) return;
    char buffer[256];
    va_list args;
    va_start(args, format);
    // Text beyond 255 characters is cut and the buffer stays terminated. The arguments must match
    // the format, as with printf.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    ACAPI_WriteReport(buffer, true);
}

bool RARUrud::GetLocStr(char* output, short resourceId, short index, GSResModule module)
{
    return ACAPI_Resource_GetLocStr(output, resourceId, index, module);
}

bool RARUrud::GetLocStr(GS::UniString* output, short resourceId, short index, GSResModule module)
{
    return ACAPI_Resource_GetLocStr(output, resourceId, index, module);
}

bool RARUrud::GetTextAtColumn(const char* line, char* output, std::size_t outputSize, short column, char separator)
{
    // Columns count from 0: in "a;b;c" column 1 is "b". A line with too few separators gives false
    // and leaves the output alone.
    if (line == nullptr) return false;
    const char* p = line;
    for (short c = 0; c < column; ++c) {
        const char* sep = std::strchr(p, separator);
        // Searching for a zero separator would find the terminator, and the next step would leave
        // the string. Column 0 with separator 0 still returns the whole line.
        if (separator == 0 || sep == nullptr) return false;
        p = sep + 1;
    }
    const char* end = separator != 0 ? std::strchr(p, separator) : nullptr;
    const std::size_t n = end != nullptr ? static_cast<std::size_t>(end - p) : std::strlen(p);
    CopyCut(std::string(p, n), output, outputSize);
    return true;
}

bool RARUrud::GetTextAtColumn(const GS::UniString& line, GS::UniString& output, short column, char separator)
{
    const GS::UniChar sep(separator);
    GS::UIndex from = 0;
    for (short c = 0; c < column; ++c) {
        const GS::UIndex at = line.FindFirst(sep, from);
        if (at == GS::MaxUIndex) return false;
        from = at + 1;
    }
    const GS::UIndex end = line.FindFirst(sep, from);
    // The last column has no closing separator and runs to the end of the line.
    output = line.GetSubstring(from, (end == GS::MaxUIndex ? line.GetLength() : end) - from);
    return true;
}

void RARUrud::GetZoneNumbers(const char* text, GS::UniString& first, GS::UniString& second, GS::UniString& third,
                             GS::UniString& fourth)
{
    GS::UniString* outputs[4] = {&first, &second, &third, &fourth};
    // Cleared up front, so parts that the text lacks come out empty: "1.2.3" leaves the fourth
    // empty, and in "1.2.3.4.5" the fifth part is ignored.
    for (GS::UniString* o : outputs) o->Clear();
    if (text == nullptr) return;
    const char* p = text;
    for (int k = 0; k < 4; ++k) {
        const char* stop = std::strchr(p, '.');
        const std::size_t n = stop != nullptr ? static_cast<std::size_t>(stop - p) : std::strlen(p);
        *outputs[k] = GS::UniString(std::string(p, n));
        if (stop == nullptr) return;
        p = stop + 1;
    }
}

short RARUrud::SearchPen(double red, double green, double blue)
{
    API_AttributeIndex count = 0;
    if (ACAPI_Attribute_GetNum(API_PenID, &count) != NoError || count < 1) return 0;
    // A pen must come closer than this to be chosen at all; 0 is returned if none does.
    double best = 100000.0;
    short bestIndex = 0;
    for (API_AttributeIndex i = 1; i <= count; ++i) {
        API_Attribute pen;
        pen.header.typeID = API_PenID;
        pen.header.index = i;
        // Pen indices may have gaps, so a failed read skips that pen instead of ending the search.
        if (ACAPI_Attribute_Get(&pen) != NoError) continue;
        // The distance is the largest difference of the three components: (0.9, 0.2, 0) against
        // (1, 0, 0) gives 0.2.
        const double d = std::max({std::fabs(pen.pen.rgb.f_red - red), std::fabs(pen.pen.rgb.f_green - green),
                                   std::fabs(pen.pen.rgb.f_blue - blue)});
        // The strict comparison keeps the lowest index among equally close pens.
        if (d < best) {
            best = d;
            bestIndex = static_cast<short>(i);
        }
    }
    return bestIndex;
}

Int32 RARUrud::SearchInTreeView(short dialId, short item, Int32 parentItem, Int32 userData)
{
    // The search covers what lies below parentItem, not that item itself. Recursion comes before
    // the test, so a matching descendant wins over a matching ancestor.
    for (Int32 child = DGTreeViewGetItem(dialId, item, parentItem, DG_TVG_CHILD); child > 0;
         child = DGTreeViewGetItem(dialId, item, child, DG_TVG_NEXT)) {
        const Int32 hit = SearchInTreeView(dialId, item, child, userData);
        if (hit >= 0) return hit;
        if (DGTreeViewGetItemUserData(dialId, item, child) == userData) return child;
    }
    return -1;
}

// ---- coordinate chains ----------------------------------------------------------------------------------------------

chainPoly* CreateNextPoly(chainPoly* previous, Int32 count)
{
    // Pass the last node as previous, because its next pointer is overwritten. On failure null is
    // returned and the existing chain is unchanged.
    if (count < 0) return nullptr;
    auto* node = new (std::nothrow) chainPoly();
    if (node == nullptr) return nullptr;
    node->count = count;
    // A count of 0 makes a valid node without a coordinate array.
    if (count > 0) {
        node->coords = new (std::nothrow) API_Coord[static_cast<std::size_t>(count)];
        if (node->coords == nullptr) {
            delete node;
            return nullptr;
        }
    }
    if (previous != nullptr) previous->next = node;
    return node;
}

void FreeChainPolys(chainPoly* first)
{
    while (first != nullptr) {
        // The successor is read before the node is deleted. The coordinates go with their node, so
        // pointers to them end here as well.
        chainPoly* next = first->next;
        delete[] first->coords;
        delete first;
        first = next;
    }
}

// Seeds the box with a first point and must run before AddToBoundBox, which otherwise compares
// with limits that no point has set.
void SetBoundBox(chainPoly* node, double x, double y)
{
    if (node == nullptr) return;
    node->minX = node->maxX = x;
    node->minY = node->maxY = y;
}

void AddToBoundBox(chainPoly* node, double x, double y)
{
    if (node == nullptr) return;
    // One point cannot exceed both limits of a seeded box, so else is enough. Seeded at (2, 3),
    // the point (5, 1) raises maxX to 5 and lowers minY to 1.
    if (x > node->maxX) node->maxX = x;
    else if (x < node->minX) node->minX = x;
    if (y > node->maxY) node->maxY = y;
    else if (y < node->minY) node->minY = y;
}
