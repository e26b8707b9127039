// What the spot-level, interpolation and fall-line commands share: their texts, the hidden-layer alert,
// the spot levels of the selection, clicked spot levels, absolute heights, parameter writes and the
// links of a dependent element.
#pragma once

#include "HostApi.hpp"
#include "core/LinkFlag.hpp"

namespace LevelInputs {

// String `index` of the add-on's alert and prompt list.
GS::UniString AlertString(short index);
// String `index` of the add-on's list of undo-step names of the spot-level commands.
GS::UniString UndoName(short index);

// An error alert with the given text of the alert list, and below it `detail`.
void ErrorAlert(short textIndex, const GS::UniString& detail = GS::UniString());
// An error alert with the text.
void ErrorAlert(const GS::UniString& text);
// An information alert with the text alone and an OK button: a press that cannot do its work says why.
void InformationAlert(const GS::UniString& text);
// The error alert "layer hidden" with the given text of the alert list.
void LayerHiddenAlert(short textIndex);

// The result of an undo step that made nothing: the host drops the step whole, so no empty step stays.
constexpr GSErrCode NothingMade = APIERR_CANCEL;

// Why the host refused to create an element on `layer` with `err`: the layer by name when it is locked
// or hidden, else the host's code.
GS::UniString RefusalReason(API_AttributeIndex layer, GSErrCode err);
// The error alert telling that an element (`what`: one of the nouns below) was not created, and why.
void RefusedCreationAlert(const char* what, API_AttributeIndex layer, GSErrCode err);
inline constexpr const char* SpotLevelNoun = "spot level";
inline constexpr const char* FallLineNoun = "fall line";
inline constexpr const char* ContourLineNoun = "contour line";

// No terrain lies farther than this from height 0, nor does a stored coordinate lie farther from the origin
// of the element that stores it: heights beyond it are refused where they are typed, and a stored array
// that holds a value beyond it is damaged.
inline constexpr double FarthestCoordinate = 1000000.0;
// Whether the value is a finite number within FarthestCoordinate of 0: a height a terrain can have.
inline bool InTerrainRange(double value) { return value >= -FarthestCoordinate && value <= FarthestCoordinate; }

// Reads an element of the floor plan; false when it cannot be read.
bool ReadElement(const API_Guid& guid, API_Element& element);
// Level plus the elevation of the element's own story.
double AbsoluteHeight(const API_Element& element);

// Whether the element is a spot level (an object of the spot-level library part).
bool IsSpotLevel(const API_Guid& guid);
// The spot levels among the selected elements (all of them, not only editable ones), in selection order.
GS::Array<API_Guid> SelectedSpotLevels();

// Runs one point input with the prompt; false when the user cancels. `point` receives the click and
// the element under it.
bool PointInput(const GS::UniString& prompt, API_GetPointType& point, RubberLineInfoProc rubber = nullptr);

// Sets a number parameter of the list (nothing when the list lacks it or it is an array).
void SetNumber(API_AddParType** params, const char* name, double value);

// Moves one object (its own selection kind, 13) with the host's edit of that kind from `from` to `to`;
// the object is moved, not copied. The host's answer.
GSErrCode MoveObject(const API_Guid& guid, API_EditCmdID kind, const API_Coord3D& from, const API_Coord3D& to);

// Plan points closer than the coincidence tolerance in both x and y.
bool SamePlanPosition(const API_Coord& a, const API_Coord& b);

// Links a new dependent element to its parents: new -> parent (LinkParent) and parent -> new
// (LinkChild), the pairs of the first two parents first (new -> A, new -> B, A -> new, B -> new), then
// those of each further parent.
void LinkToParents(const API_Guid& element, const GS::Array<API_Guid>& parents);

// Copy of the stored default parameter list into a fresh memo (the caller disposes it).
API_ElementMemo MemoWithParameters(API_AddParType** params);

// A new polyline from the host's default polyline through the vertices, with arc records (begin vertex,
// begin vertex + 1, signed angle; vertices numbered from 1), on `layer` and on the current story unless
// `story` names one; coordinate entry 0 holds (-1, 0). Its guid; null when the host refuses it (for
// example fewer than two vertices), and `error` then receives the host's answer.
API_Guid CreatePolyline(const GS::Array<API_Coord>& vertices, const GS::Array<API_PolyArc>& arcs, API_AttributeIndex layer,
                        const Int16* story = nullptr, GSErrCode* error = nullptr);

// The spot level standing at the plan point among the spot levels of the floor plan (the first in list
// order); null when none does.
API_Guid SpotLevelAt(const GS::Array<API_Element>& spotLevels, const API_Coord& point);
// Every spot level of the floor plan, read.
GS::Array<API_Element> AllSpotLevels();

}  // namespace LevelInputs
