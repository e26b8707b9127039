// Emulator control of the element world (not part of the add-on programming interface): project
// reset and fixtures, the library, the user's edits as the host's interface would make them, undo and
// redo, the undo history, failure injection. Used by tests, benchmarks and the headless host.
//
// User operations here are plain model operations: they send no notifications themselves (the
// services layer wraps them with notification batches). Each runs as one host undo step unless a host
// step is already open (World::BeginHostStep, internal), which it then joins.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "HostApiElements.hpp"

namespace HostWorld {

// ---- project ------------------------------------------------------------------------------------
// An empty project: no elements, links or user data; layer 1 only; one story 0 at level 0; offset
// (0, 0); floor plan current; the undo history cleared; tool defaults back to the host's. The library
// stays loaded.
void ResetProject();

// ---- layers and other attributes --------------------------------------------------------------
API_AttributeIndex CreateLayer(const std::string& name, Int32 flags = 0);  // 0 when refused
bool SetLayerFlags(API_AttributeIndex layer, Int32 flags);                 // 0x1 hidden, 0x2 locked
Int32 GetLayerFlags(API_AttributeIndex layer);                             // -1 for no such layer
bool DeleteLayer(API_AttributeIndex layer);                                // layer 1 and layers that hold elements cannot be deleted
API_AttributeIndex CreatePen(const API_RGBColor& rgb);

// ---- stories, offset, databases and windows -------------------------------------------------------
struct Story {
    double level = 0.0;
    std::string name;  // UTF-8
};
// Stories first..first+n-1; the active story becomes `active` (clamped into the range).
void SetStories(Int16 first, const std::vector<Story>& stories, Int16 active = 0, bool numberFromOne = false);
void SetActiveStory(Int16 index);
double GetStoryLevel(Int16 index);  // 0 outside the range
void SetLocationOffset(double x, double y);
// Makes a window current (and its database: floor plan 1, 3D 4, section-like 2/10/11 naming a cut
// plane element, others by type).
void SetCurrentWindow(API_DatabaseTypeID type, const API_Guid& cutPlane = APINULLGuid);
void SetCurrentDatabase(API_DatabaseTypeID type, const API_Guid& cutPlane = APINULLGuid);
API_DatabaseTypeID CurrentDatabaseType();
API_DatabaseTypeID CurrentWindowType();

// ---- 3D models ------------------------------------------------------------------------------------
// The 3D model the component calls answer for an element (component number k is entry k - 1).
struct Model3D {
    std::vector<API_3DBody> bodies;
    std::vector<API_3DPgon> pgons;
    std::vector<API_3DPedg> pedgs;
    std::vector<API_3DEdge> edges;
    std::vector<API_3DVert> verts;
    std::vector<API_3DVect> vects;
    // The convex parts (vertex numbers) of polygons by polygon number; a polygon without an entry
    // cannot be decomposed.
    std::map<Int32, std::vector<std::vector<Int32>>> convexParts;
};
// Gives the element that model (a model without bodies takes it away). Kept until the project is reset.
void SetElement3DModel(const API_Guid& guid, const Model3D& model);

// ---- library --------------------------------------------------------------------------------------
// Loads library parts from a JSON file or a folder of them (sorted by file name); indices follow the
// load order. A part whose main and revision guid are already loaded is skipped. false with a message
// on bad data (nothing of that file is loaded).
bool LoadLibrary(const std::string& path, std::string* error = nullptr);
// The add-on's built-in library (resources/library); loaded once.
bool LoadBuiltInLibrary(std::string* error = nullptr);
Int32 FindLibPart(const std::string& uniqueIdOrPrefix);  // by full unique id or its first 38 characters; 0 = none
bool UnloadLibPart(Int32 libInd);        // the part disappears; elements keep their index
// The unique id of a live element's library part, read from any database; "" for an element of no
// library part, an unknown guid or a part no longer loaded.
std::string ElementLibPartUnId(const API_Guid& guid);
// Replaces a loaded part by the definition in `jsonPath` (a new revision, or a changed parameter layout).
bool ReplaceLibPart(Int32 libInd, const std::string& jsonPath, std::string* error = nullptr);
void RefuseGetParams(Int32 libInd, bool refuse);
// Category names the parameter scripts publish ("categoryName" := name of id "iCategory" - 1).
void ClearCategoryNames();
void SetCategoryName(Int32 id, const std::u16string& name);

// ---- strict mode checks and failure injection ------------------------------------------------------
// The next `count` calls of `call` (e.g. "ACAPI_Element_Create", "ACAPI_LibPart_GetParams") answer `code`.
// With elemType != 0 only calls concerning that element type count (Create). A four-character call is
// named by its dispatcher and code, e.g. "ACAPI_Goodies OPAR" (either byte order of the code is caught).
void InjectFailure(const std::string& call, GSErrCode code, Int32 count = 1, API_ElemTypeID elemType = 0);
void ClearInjectedFailures();

// ---- user operations (as the host's interface would make them; locked elements are refused) --------
GSErrCode UserMove(const std::vector<API_Guid>& guids, double dx, double dy, double dz = 0.0);
GSErrCode UserElevate(const std::vector<API_Guid>& guids, double dz);
GSErrCode UserRotate(const std::vector<API_Guid>& guids, double originX, double originY, double angle);
GSErrCode UserMirror(const std::vector<API_Guid>& guids, double ax, double ay, double bx, double by);
// Moves what lies inside `region` by (dx, dy): object positions, line ends, polygon and spline vertices
// (the host's stretch; reported as an edit of kind APIEdit_Stretch). Elements with nothing inside stay
// as they are. An empty box (min above max) is refused.
GSErrCode UserStretch(const std::vector<API_Guid>& guids, const API_Box& region, double dx, double dy);
// The same with a polygon region (a closing repeat of the first point is allowed; the boundary counts as
// inside, within 0.00001 m). A region of fewer than three distinct points is refused.
GSErrCode UserStretch(const std::vector<API_Guid>& guids, const std::vector<API_Coord>& region, double dx, double dy);
// Changes the masked fields (and the masked memo parts) like the settings dialog would.
GSErrCode UserChangeSettings(const API_Guid& guid, const API_Element& element, const API_Element& mask,
                             const API_ElementMemo* memo = nullptr, UInt64 memoMask = 0);
// Sets one parameter of an object by name (settings dialog); numbers and texts.
GSErrCode UserSetParameter(const API_Guid& guid, const char* name, double value);
GSErrCode UserSetParameter(const API_Guid& guid, const char* name, const std::u16string& value);
GSErrCode UserDelete(const std::vector<API_Guid>& guids);
// A drag with the copy modifier: copies of the elements displaced by (dx, dy, dz), carrying their
// parameters, memo and user data but no links, observer or lock. The originals do not change, so their
// element locks and reservations do not refuse it; elements on hidden or locked layers do.
GSErrCode UserDragCopy(const std::vector<API_Guid>& guids, double dx, double dy, double dz = 0.0,
                       std::vector<API_Guid>* created = nullptr);
GSErrCode UserLock(const std::vector<API_Guid>& guids, bool lock);
// Copy and paste: a clipboard is independent of the project it was taken from, so a paste may go into
// another project (fromOtherProject marks the pasted objects so the first parameter-script run keeps
// the category name they carry).
struct Clipboard;
Clipboard* UserCopy(const std::vector<API_Guid>& guids);  // nullptr when a guid is unknown
void FreeClipboard(Clipboard* clipboard);
GSErrCode UserPaste(const Clipboard& clipboard, double dx, double dy, bool fromOtherProject,
                    std::vector<API_Guid>* created = nullptr);
GSErrCode Undo();
GSErrCode Redo();

// ---- undo history ----------------------------------------------------------------------------------
std::vector<std::string> UndoStepNames();  // oldest first, up to the current position
std::vector<std::string> RedoStepNames();  // next redo first
bool InUndoStep();

// ---- convenience readers (tests) -------------------------------------------------------------------
Int32 ElementCount(API_ElemTypeID typeID = 0);   // live elements (all databases)
Int32 ElementCountOnStory(Int16 index);          // live floor-plan elements standing on the story
Int32 ElementCountOnLayer(API_AttributeIndex layer);  // live elements on the layer
std::vector<API_Guid> Elements(API_ElemTypeID typeID = 0);  // creation order
bool Exists(const API_Guid& guid);
Int32 LinkCount();

// Tool default user data (the polyline, spline and fill tools' block).
GSErrCode GetToolDefaultUserData(API_ElemTypeID typeID, API_ElementUserData* userData);
GSErrCode SetToolDefaultUserData(API_ElemTypeID typeID, const API_ElementUserData* userData);

}  // namespace HostWorld
