// RARUrud: static utilities of the add-on over the host programming interface. The collection grows
// section by section; each section's members are defined in their own source file
// (RARUrud_<section>.cpp). Add new sections below the existing ones.
#pragma once

#include "HostApiBase.hpp"
#include "HostApiElements.hpp"
#include "HostApiServices.hpp"
#include "HostDialogs.hpp"
#include "GSRoot.hpp"
#include "Geometry/Polygons.hpp"
#include "foundation/TypVektor.hpp"

#include <cstddef>

class RARUrud {
public:
    // ==== Text and number utilities (RARUrud_Text.cpp) ============================================

    // Reads a number leniently: only digits, "+", "-", "." and "," (as ".") are kept, in order, at
    // most 49 of them, and one number is read from what was kept ("1 234,5" gives 1234.5, "12 m"
    // gives 12). False, with *value untouched, when no number can be read.
    static bool ConvertToNum(const char* text, double* value);
    // Appends every maximal run of non-white characters, in order (the list is not emptied first).
    static void SplitStringWhiteSpace(const GS::UniString& text, GS::PagedArray<GS::UniString, 8u>& tokens);
    // Appends the parts between the occurrences of the separator, empty parts included (the list is
    // not emptied first). An empty separator gives the whole text as one part.
    static void SplitString(const GS::UniString& text, const GS::UniString& separator, GS::Array<GS::UniString>& parts);
    // Empties the list, then splits at every character of `delimiters`; empty parts are kept and the
    // rest after the last delimiter is always the final part.
    static void GetParts(const GS::UniString& text, const GS::UniString& delimiters, TypVektor<GS::UniString>& parts);
    // Removes white space at the front and/or the back; a text of white space only stays as it is.
    static void RemoveWhiteSpaces(GS::UniString& text, bool front, bool back);
    // One percentage per value, truncated to `decimals` and corrected so that they add up to 100.
    static void GetPercentsFromValues(const TypVektor<double>& values, TypVektor<double>& percents, int decimals);
    // Replaces the first "." by ",".
    static void DotToComa(char* text);
    // "2.500" gives "2.5", "3.000" gives "3"; a text without "." or "," (such as "100") is left alone.
    static void RemoveTrailingZeroes(char* text);
    // Copies into `output` (of `outputSize` bytes, always terminated) the text after the first start
    // marker up to the next end marker (or the end of the text). False when the start marker is absent.
    static bool GetTextBetweenDelimiters(const char* text, char* output, std::size_t outputSize, const char* startMarker,
                                         const char* endMarker, bool unused = false);
    // Length of the text as one upright line in the font, size and face; 0 when the host refuses.
    static double DetermineTextWidth(short font, double size, short face, const char* text);
    // Shortens the text in place to its longest beginning that, followed by "...", is narrower than
    // the width; "." when not even that fits.
    static void CutLeftTextInto(short font, double size, short face, double width, char* text);

    // ==== Parameter utilities (RARUrud_Params.cpp) =================================================
    // A parameter list is a handle of consecutive API_AddParType records (a null handle is an empty
    // list). Array element (row r, column c) is element number r * max(dim2, 1) + c; a column count
    // below 1 counts as 1 wherever elements are addressed, allocated or compared.

    // Position of the first parameter named `name` (case-sensitive) among the first `count` of the
    // memo's list (the caller guarantees that many); -1 when none or the memo has no list.
    static Int32 GetParamIndex(const char* name, const API_ElementMemo& memo, Int32 count);
    static Int32 GetParamIndex(const char* name, const API_ElementMemo& memo);
    static Int32 GetParamIndex(const char* name, const API_ElementMemo* memo);
    static Int32 GetParamIndex(const char* name, API_AddParType** params);
    static Int32 GetParamIndex(const char* name, const API_AddParType* const* params);
    // One position per name (-1: not found, empty, or a repeat of an earlier name); `indexes` is
    // emptied first.
    static void GetParamIndexes(const GS::Array<GS::UniString>& names, GS::Array<int>& indexes,
                                const API_AddParType* const* params);
    static void GetParamIndexes(const char (*names)[API_NameLen], Int32 count, Int32* indexes,
                                const API_AddParType* const* params);
    // Number of parameters of the library part; -1 when the host refuses its list.
    static Int32 GetParamsNum(Int32 libInd);
    // Position of the first entry whose first (byKey) or second text equals `text`; -1 when none.
    static Int32 GetAutoTextIndex(const GS::Array<GS::ArrayFB<GS::UniString, 3u>>& entries, const char* text,
                                  bool byKey);

    // Appends the array's dim1 * max(dim2, 1) elements as texts (numbers in decimal); the list is
    // not emptied first.
    static void GetParamArray(const API_AddParType& param, GS::PagedArray<GS::UniString, 8u>& texts);
    // Replaces the array's value by the elements, packed in the given order and followed by empty
    // elements (see the source file). `columns` 0 keeps the current column count.
    static void SetParamArray(API_AddParType& param, const GS::PagedArray<GS::UniString, 8u>& texts, Int32 columns,
                              Int32 sourceColumns);
    static void SetParamArray(API_AddParType& param, const GS::PagedArray<double, 8u>& values, Int32 columns,
                              Int32 sourceColumns);
    // The size of `count` elements of `size` bytes as a handle size; false when the product overflows
    // or exceeds what one handle holds. Array values are sized through it, so that a count taken
    // from an element never wraps into a smaller block than the one then written.
    static bool HandleBytes(std::size_t count, std::size_t size, GSSize* bytes);
    // Element (row, column) of a numeric array; 0 when it lies outside the value.
    static double GetDimReal(const API_AddParType& param, Int32 row, Int32 column);
    // Copies element (row, column) of a text array into `output` (at least API_UAddParStrLen units,
    // cut to 255 units); empty when the element is not there.
    static void GetDimText(const API_AddParType& param, Int32 row, Int32 column, char16_t* output);

    // *target becomes a deep copy of the source (no handle shared). On failure *target is unchanged.
    static GSErrCode BMAddParHandleToAddParHandle(const API_AddParType* const* source, API_AddParType*** target);
    // Copies the source's value (and with `withFlags` its flags) into the target when both have the
    // same type and type modifier.
    static void SetParamValue(API_AddParType& target, const API_AddParType& source, bool withFlags);
    // Same count and, position by position, the same index, type, type modifier, column count and
    // name (names compared case-insensitively); the row counts are not compared.
    static bool IsSameAddParams(const API_AddParType* const* a, const API_AddParType* const* b);
    // Texts exactly, numbers within 0.00001 (open bound); arrays cell by cell. With `anyColumns`
    // arrays of different column counts compare on the columns both have.
    static bool IsSameParamValue(const API_AddParType& a, const API_AddParType& b, bool anyColumns);
    // Copies values by name from source to target (flag 0x0080 parameters only with `all`, arrays
    // only with `withArrays`); true when a text or number changed (arrays do not count).
    static bool TransferParameters(const API_AddParType* const* source, API_AddParType** target, bool all,
                                   bool withArrays);
    // Writes the parameter's value into the parameter of the same name (case-insensitive) at or after
    // `start`; its position, or -1 (missing, or a different type or type modifier).
    static Int32 SetParamValToParams(API_AddParType** params, const API_AddParType& param, Int32 start);
    // Brings a stored list up to the library part's current parameters, keeping the values of those
    // that still exist by name and type. false (list untouched) when the host refuses the part's list.
    static bool UpdateParamsToActualLibrary(Int32 libInd, API_AddParType*** params, bool keepArrayDefaults);
    // Replaces the description handles of numeric arrays that do not hold one text per cell.
    static void FixArrayDescriptions(API_AddParType*** params);
    // Copies the library part's descriptions into the list (positions both lists have).
    static void FillDescription(Int32 libInd, API_AddParType** params);

    // Library-part index of windows, doors, skylights, objects, lamps and zones; -1 for other types.
    static Int32 GetLibraryIndex(const API_Element& element);
    // Index of the library part with that document name; 0 when not found.
    static Int32 GetLibraryIndex(const GS::UniString* name);
    // The element's library-part unique identifier, read in the floor plan (the current database is
    // switched there and back when needed). The output is always terminated.
    static GSErrCode GetLibPartUnID(const API_Elem_Head& header, char* output, std::size_t outputSize = API_UniqueIdLen);
    static bool HasParameters(API_ElemTypeID typeID);
    static API_LibTypeID GetLibType(API_ElemTypeID typeID);

    // Runs the library part's parameter script on the list through the object tool's default: the list
    // is brought up to the part, the named parameter (when given, present and not an array) set to the
    // new number or text, and the list replaced by the script's result. true when the script ran.
    static bool UpdateParameters2(Int32 libInd, API_ElemTypeID typeID, API_AddParType*** params, const char* name,
                                  const double* newNumber, const char16_t* newText);
    // Saves the tool default of the type (with its memo) until RestoreDefaultElem puts it back.
    static void StoreDefaultElem(API_ElemTypeID typeID);
    static void RestoreDefaultElem();

    static bool defElemInitialized;
    static bool defElemStored;
    static API_Element defElem;
    static API_Element defElemMask;
    static API_ElementMemo defElemMemo;

    // ==== Element edits past locks (RARUrud_Elements.cpp) ===========================================
    // The forced operations try the plain host call; where it is refused they lift the layer's hidden
    // and locked flags and the element's own lock for one retry, then put both back, whatever the
    // retry's result.

    // Changes the element: the fields under `mask` and the memo parts under `memoMask` (a memo without
    // a parameter list never replaces the element's list).
    static bool ForceChangeElem(API_Element* element, const API_Element* mask, const API_ElementMemo* memo,
                                UInt64 memoMask);
    // Changes the memo parts under `memoMask`; runs the parameter script after a success when asked.
    // *layerLifted becomes true when the layer had to be lifted (it is never set to false).
    static bool ForceChangeMemo(const API_Guid& guid, const API_ElementMemo* memo, UInt64 memoMask, bool runScript,
                                bool* layerLifted = nullptr);
    // ForceChangeMemo with the parameter list added to the mask.
    static bool ForceChangeParameters(const API_Guid& guid, const API_ElementMemo* memo, UInt64 memoMask,
                                      bool runScript, bool* layerLifted = nullptr);
    // Creates the element past a locked or hidden layer; the new guid is in element->header.guid.
    static bool ForceCreateElem(API_Element* element, API_ElementMemo* memo, bool runScript);
    // Deletes the element past its lock and its layer's flags.
    static bool ForceDeleteElem(const API_Elem_Head& header);
    // Changes only the element's layer with a plain change (no lock is lifted); the host's answer.
    static GSErrCode SetElemLayer(const API_Guid& guid, API_AttributeIndex layer);
    // Runs an element tool command ("LOCK", "ULCK") on one element; the host's answer.
    static GSErrCode ElementTool(const API_Elem_Head& header, API_ToolCmdID command);
    static GSErrCode ElementTool(const API_Guid& guid, API_ToolCmdID command);
    // Reverts the notified change (3), edit (4) or deletion (5) of an element; the element's guid, or
    // the new guid of an element created again after a deletion. `tran` null: the current one.
    static API_Guid UndoElemChange(const API_NotifyElementType* notification, const API_ActTranPars* tran);
    // An edit record performing the same transformation.
    static void TranToEdit(const API_ActTranPars& tran, API_EditPars& edit);
    // The element's current parameter list (the caller's); true when read through parameter editing,
    // false when read from the memo after a script run.
    static bool GetParameters(const API_Guid& guid, API_AddParType*** params);
    // The tool default of element->header.typeID with its memo; objects normalised (A and B 1, the
    // fields around them 0). The host's error code.
    static GSErrCode GetDefaultElement(API_Element* element, API_ElementMemo* memo);
    // Owner of windows, doors, objects, lamps, texts and skylights (the null guid otherwise).
    // typeID 0: read from the element's header.
    static GSErrCode GetElementOwner(API_ElemTypeID typeID, const API_Guid& guid, API_Guid* owner);
    // Selects the elements instead of the current selection; with `zoom` the view shows their joint
    // extent grown by 5 % on each side (elements without a bounding box are left out of it).
    static void SelectAndZoom(TypVektor<API_Guid> guids, bool zoom);
    static void OpenUndoableSession(const char* undoName);
    static void CloseUndoableSession();

    static Int32 undoNum;

    // ==== Polygon and view utilities (RARUrud_Polygons.cpp) =========================================
    enum PolyCalc : Int32 { PolyCalcOuter = 0, PolyCalcNet = 1, PolyCalcHoles = 2 };

    // Node list of a polygon with its arcs replaced by short straight pieces (see the source file).
    // true with the node count in *capacity; false with every handle released.
    static bool GetPolyNodes(const Geometry::Polygon2DData* polygon, double*** x, double*** y, short*** status,
                             Int32* capacity, Int32*** vertexMap, Int32* lastContourEnd);
    static GSErrCode ConvertMemoToPolygon2D(const API_ElementMemo& memo, Geometry::Polygon2DData& polygon);
    static GSErrCode ConvertMemoToPolygon2D(const API_ElementMemo& memo, Geometry::CustomIrregularPolygon2D& polygon);
    static GSErrCode ConvertPolygon2DToMemoPolygon(const Geometry::CustomPolygon2D& polygon, API_ElementMemo& memo,
                                                   API_Polygon* counts);
    static GSErrCode ConvertPolygon2DToMemoPolygon(const Geometry::CustomIrregularPolygon2D& polygon,
                                                   API_ElementMemo* memo, API_Polygon* counts);
    // A point meant to lie inside the polygon.
    static void GetIrregularPolygonInsidePoint(const Geometry::CustomIrregularPolygon2D& polygon, double& x, double& y);
    // Polygon of the largest signed area (the first of equals); 0 when none is above 0; -1 when empty.
    static Int32 GetLargestPolygonIndex(const Geometry::CustomMultiIrregularPolygon2D& polygons);
    static double GetPolygonArea(PolyCalc mode, Int32 vertexCount, API_Coord** coords, Int32 contourCount,
                                 Int32** contourEnds, Int32 arcCount, API_PolyArc** arcs);
    // Lowers a mesh memo's heights (entry 0 of the polygon heights excepted) and level points by dz.
    static void DecreaseCoordinates(API_ElementMemo* memo, double dz);
    // The polygons of the element's drawing primitives, appended to `polygons` (a control primitive
    // empties the list first); the host's answer.
    static GSErrCode GetElemPolgons(const API_Guid& guid, Geometry::CustomMultiIrregularPolygon2D& polygons);
    // The primitive callback of GetElemPolgons: fills the list actPolygons points at (nothing when none).
    static GSErrCode GetPolygonsShapePrims(const API_PrimElement* prim, const void* par1, const void* par2,
                                           const void* par3);
    // The list GetPolygonsShapePrims fills; set only while GetElemPolgons runs.
    static Geometry::CustomMultiIrregularPolygon2D* actPolygons;
    // Volume of the element's 3D model; 0 when the host has none.
    static double Get3DVolume(const API_Elem_Head& header);
    // Whether the marker of the cut-plane element lies left of the segment the window shows.
    static bool IsSectionLeftDir(const API_Element* element, const API_ElementMemo* memo, const API_WindowInfo* window);
    // Position of a floor-plan point in the current section or elevation window: the distance along the
    // cut line from the projection of the origin, and z. Outside such a window the outputs stay as they are.
    static void TransformCoordinateToProjectedView(double x, double y, double z, double* horizontal, double* vertical);

    // ==== Story, project and environment utilities (RARUrud_Environment.cpp) =========================
    static double GetFloorHeight(short storyIndex);
    // The story's name into a buffer of `outputSize` bytes (cut to fit); untouched outside the range.
    static void GetFloorName(short storyIndex, char* output, std::size_t outputSize);
    // "%d. %s" with the story's display number and name; untouched outside the range.
    static void GetFloorFullName(short storyIndex, char* output, std::size_t outputSize);
    static GS::UniString GetFloorFullName(short storyIndex);
    template <class T>
    static GS::UniString ValueToUniString(T value)
    {
        return GS::ValueToUniString(value);
    }
    // The active story's level (kind 0), minus the project's first (1) or second (2) reference level.
    static double GetLevelToReference(short kind);
    static GSErrCode GetProjectInfo(API_ProjectInfo* info, bool releaseLocations);
    // The add-on file's path (or its folder) into a buffer of `outputSize` bytes.
    static bool GetAddOnPath(char* output, std::size_t outputSize, bool folderOnly);
    // 0 no such object, 1 held by another member, 2 free, 3 the user's own (or no teamwork),
    // 4 owner -1, 5 owner -2.
    static Int32 GetAddOnObjectTWStatus(const GS::UniString& objectName, const short* userId, bool unique);

    static API_ElemTypeID Neig_To_ElemID(API_NeigID neigID);
    static API_NeigID ElemID_To_NeigID(API_ElemTypeID typeID);
    static short ConvertElemType(short number);
    static bool IsRoofTrimmed(const API_Element& roof);
    static bool IsAnySelected(API_ElemTypeID typeID, Int32 variationID);
    static API_Guid CreateHotspot(double x, double y);

    static void InfoAlert(const char* format, ...) __attribute__((format(printf, 1, 2)));
    static bool GetLocStr(char* output, short resourceId, short index, GSResModule module);
    static bool GetLocStr(GS::UniString* output, short resourceId, short index, GSResModule module);
    // The text of one separated column (0 the first) into a buffer of `outputSize` bytes; false, with
    // the output untouched, when the line has fewer columns.
    static bool GetTextAtColumn(const char* line, char* output, std::size_t outputSize, short column, char separator);
    static bool GetTextAtColumn(const GS::UniString& line, GS::UniString& output, short column, char separator);
    // Splits at full stops into at most four parts (the outputs are emptied first).
    static void GetZoneNumbers(const char* text, GS::UniString& first, GS::UniString& second, GS::UniString& third,
                               GS::UniString& fourth);
    static short SearchPen(double red, double green, double blue);
    static double GetMToPixelFactor() { return 72.0 / 0.0254; }
    static Int32 SearchInTreeView(short dialId, short item, Int32 parentItem, Int32 userData);
};

// A linked list of coordinate chains.
struct chainPoly {
    chainPoly* next = nullptr;
    Int32 count = 0;
    API_Coord* coords = nullptr;
    double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
};
// A node of `count` coordinates linked behind `previous` (when given); nullptr when it cannot be had.
chainPoly* CreateNextPoly(chainPoly* previous, Int32 count);
void FreeChainPolys(chainPoly* first);
void SetBoundBox(chainPoly* node, double x, double y);
void AddToBoundBox(chainPoly* node, double x, double y);
