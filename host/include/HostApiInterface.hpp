// The interface calls of the host as the add-on sees them: point, line and polygon input with rubber
// lines, cancelling an input, the snap filter, the process window, layer user controls, the palette
// manager, resources and the report window. Dialogs, alerts and file dialogs are in HostDialogs.hpp; files in
// IO/, images in GX/, XML in GSXML/.
#pragma once
#include "HostApiBase.hpp"
#include "HostApiElements.hpp"
#include "HostDialogs.hpp"
#include "FTM/FileTypeManager.hpp"
#include "GSRoot.hpp"
#include "GX/Image.hpp"
#include "IO/File.hpp"
#include "IO/Folder.hpp"
#include "IO/Location.hpp"

// =================================================================================================
// ACAPI_Interface: four-character calls
// =================================================================================================

using API_InterfaceID = GSType;

constexpr API_InterfaceID APIIo_GetPointID = FourCC("IPOI");        // API_GetPointType*, RubberLineInfoProc* (or nullptr)
constexpr API_InterfaceID APIIo_GetLineID = FourCC("ILIN");         // API_GetLineType*, RubberLineInfoProc* (or nullptr)
constexpr API_InterfaceID APIIo_GetPolyID = FourCC("IPOL");         // API_GetPolyType*, RubberLineInfoProc* (or nullptr)
constexpr API_InterfaceID APIIo_CancelInputID = FourCC("INCA");     // no parameters
constexpr API_InterfaceID APIIo_DrawRubberLineID = FourCC("DRLI");  // const API_RubberLineType*
constexpr API_InterfaceID APIIo_InitNeigFilterID = FourCC("INFI");  // API_NeigFilter*, const Int32* mode
constexpr API_InterfaceID APIIo_SetNeigFilterID = FourCC("SNFI");   // API_NeigFilter*, const API_NeigID*
constexpr API_InterfaceID APIIo_SetUserControlCallbackID = FourCC("SUCC");  // const API_UCCallbackType*
constexpr API_InterfaceID APIIo_InitProcessWindowID = FourCC("IPWD");       // const GS::UniString* title, const Int32* phases
constexpr API_InterfaceID APIIo_SetNextProcessPhaseID = FourCC("SPRP");     // const GS::UniString* text, const Int32* max
constexpr API_InterfaceID APIIo_SetProcessValueID = FourCC("SPRV");         // const Int32* value
constexpr API_InterfaceID APIIo_CloseProcessWindowID = FourCC("CPWD");      // no parameters
constexpr API_InterfaceID APIIo_IsProcessCanceledID = FourCC("PRCA");       // returns APIERR_CANCEL when cancelled

// One call for every four-character interface code; a code spelled in the other byte order names the
// same call. Unknown codes are a misuse (strict mode fails; otherwise APIERR_BADPARS). Other host areas
// add their codes through HostUI::RegisterInterfaceCall.
GSErrCode ACAPI_Interface(API_InterfaceID code, void* par1 = nullptr, void* par2 = nullptr, void* par3 = nullptr);

// =================================================================================================
// User input
// =================================================================================================

// Cursor forms of a point input.
enum API_CursorFormID : Int32 {
    APICursor_Default = 0,
    APICursor_Arrow = 1,
    APICursor_Cross = 2,
    APICursor_XPoint = 38
};

// The cursor set of a point input: one form per situation, in this order.
struct API_CursorSet {
    API_CursorFormID nothingOnCursor = APICursor_Default;
    API_CursorFormID pointOnCursor = APICursor_Default;
    API_CursorFormID lineOnCursor = APICursor_Default;
    API_CursorFormID refPointOnCursor = APICursor_Default;
    API_CursorFormID crossOnCursor = APICursor_Default;
    API_CursorFormID normalOnCursor = APICursor_Default;
    API_CursorFormID tangentOnCursor = APICursor_Default;
    API_CursorFormID surfaceOnCursor = APICursor_Default;
    API_CursorFormID refLineOnCursor = APICursor_Default;
    API_CursorFormID arcOnCursor = APICursor_Default;
    API_CursorFormID sensitiveOnCursor = APICursor_Default;  // the eleventh
    API_CursorFormID hotspotOnCursor = APICursor_Default;
};

// The record a rubber-line callback receives while the cursor moves.
struct API_RubberLineInfo {
    API_Coord3D actCoord;  // cursor position (x, y, z)
    bool drawFlag = true;
};
using RubberLineInfoProc = void (*)(const API_RubberLineInfo* info);

struct API_GetPointType {
    GS::UniString prompt;  // may be empty
    bool changeFilter = false;
    bool changeCursor = false;
    bool changePlane = false;
    API_CursorSet cursorSet;
    // Results: the point clicked and the element under the click (null guid, neig id 0 when none).
    API_Coord3D pos;
    API_Neig neig{};
};

struct API_GetLineType {
    GS::UniString prompt;
    bool changeFilter = false;
    bool changeCursor = false;
    API_Coord3D startCoord;  // preset start point
    API_Coord3D pos;         // result: the end point
};

// Input methods of the polygon input.
constexpr Int32 APIPolyGetMethod_Polygon = 0;   // a polygon: the host closes the list (last vertex = first)
constexpr Int32 APIPolyGetMethod_Polyline = 3;  // a polyline: the list comes back as drawn, open or closed

struct API_GetPolyType {
    GS::UniString prompt;
    API_Coord3D startCoord;  // preset first point
    Int32 method = APIPolyGetMethod_Polygon;
    bool getZCoords = false;
    bool changeFilter = false;
    bool changeCursor = false;
    bool arcsAllowed = false;  // the option flag: the user may draw arc edges; off, every edge is straight
    // Results: coordinate handle (API_Coord, entry 0 unused, vertices 1..nCoords; a polygon ends with
    // its first vertex repeated), arcs (API_PolyArc: the edge from vertex begIndex to endIndex =
    // begIndex + 1, 1-based, with its signed angle; the handle is empty when nArcs is 0), contour ends
    // (Int32, 0 then nCoords). The handles belong to the caller, who releases them with BMKillHandle.
    Int32 nCoords = 0;
    API_Coord** coords = nullptr;
    Int32 nArcs = 0;
    API_PolyArc** parcs = nullptr;
    Int32** pends = nullptr;
    double** zCoords = nullptr;
};

// One rubber line drawn during an input ("DRLI").
struct API_RubberLineType {
    API_Coord3D c1;
    API_Coord3D c2;
    Int32 drawMode = 0;  // thickness / mode (2 = thick)
};

// The snap filter of a point input ("INFI" initialises it, "SNFI" opens it for one neig id).
struct API_NeigFilter {
    UInt32 bits[8] = {0, 0, 0, 0, 0, 0, 0, 0};
};
constexpr Int32 APINeigFilter_Init_Empty = 1;

// "SUCC": turns a user-control item into a host attribute list (type 18 = layers); its value is the
// layer index.
constexpr Int32 APIUserControlType_Layer = 18;
struct API_UCCallbackType {
    Int32 type = 0;
    short dialogID = 0;
    short itemID = 0;
};

// =================================================================================================
// Palette manager
// =================================================================================================

enum API_PaletteMessageID : Int32 {
    APIPalMsg_ClosePalette = 1,
    APIPalMsg_HidePalette_Begin = 2,
    APIPalMsg_HidePalette_End = 3,
    APIPalMsg_DisableItems_Begin = 4,
    APIPalMsg_DisableItems_End = 5,
    APIPalMsg_OpenPalette = 6,
    APIPalMsg_IsPaletteVisible = 7  // param: bool* to fill
};
using APIPaletteControlCallBackProc = GSErrCode (*)(Int32 referenceID, API_PaletteMessageID messageID,
                                                    Int64 param);

GSErrCode ACAPI_RegisterModelessWindow(Int32 referenceID, APIPaletteControlCallBackProc callBackProc,
                                       Int32 controlFlags, const API_Guid& paletteGuid = APINULLGuid);
GSErrCode ACAPI_UnregisterModelessWindow(Int32 referenceID);

// =================================================================================================
// Resources and reports
// =================================================================================================

// The add-on's own resource module.
GSResModule ACAPI_GetOwnResModule();
// String `index` of string list `listId` (1-based); empty when missing. stringType 0 = localised.
GS::UniString RSGetIndString(short listId, short index, GSResModule module, short stringType = 0);
// The same into a caller's buffer (UTF-8, cut to bufferSize − 1 bytes); false when missing.
bool RSGetIndString(char* buffer, Int32 bufferSize, short listId, short index, GSResModule module);
// The same through the programming interface: the text, empty when missing; false when missing.
bool ACAPI_Resource_GetLocStr(GS::UniString* text, short listId, short index, GSResModule module = 0);
bool ACAPI_Resource_GetLocStr(char* buffer, short listId, short index, GSResModule module = 0);

// Writes a line to the host's report window; with withDial the text is shown in an alert as well
// (answered from the alert queue).
GSErrCode ACAPI_WriteReport(const GS::UniString& text, bool withDial);
GSErrCode ACAPI_WriteReport(const char* text, bool withDial);
