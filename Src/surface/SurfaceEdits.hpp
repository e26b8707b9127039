// What the commands that edit a terrain surface after its creation share (holes, added and released
// members, the change of members, the mesh export): the surfaces the selection names, the teamwork test
// of who holds a surface with its reservation prompt, and the rebuild after an edit with what follows it.
#pragma once

#include "HostApi.hpp"
#include "core/Tervalon.hpp"

namespace SurfaceEdits {

// Whether the element is a terrain-surface object.
bool IsSurface(Tervalon& addon, const API_Guid& guid);
// Whether the surface compares two others (it links to a first and a second base).
bool IsVolumetrics(const API_Guid& surface);
// The surface whose boundary the fill is: the target of the fill's first member link (3) when that is a
// terrain surface; null otherwise. A fill stands for this surface only, never for the bases a
// volumetrics fill also links to.
API_Guid SurfaceOfFill(Tervalon& addon, const API_Guid& fill);

// The teamwork test of the surface commands: outside a teamwork project, or when the current member holds
// every one of `held`, true. Otherwise the reservation prompt (an alert with the text of the alert list
// at `text`, the buttons "Reserve" and "Cancel"; "Reserve" asks the host to reserve `toReserve`) and false:
// the command then ends and changes nothing.
bool HeldOrAsk(Tervalon& addon, const GS::Array<API_Guid>& held, short text, const GS::Array<API_Guid>& toReserve);
// The guids of the selected elements, in selection order.
GS::Array<API_Guid> SelectedGuids();

// What a command without a suitable selection tells the user to select, in an information alert.
inline constexpr const char* SelectSurfaceText = "Please select a TervaSurface.";
void SelectionAlert(const char* text);

// A surface whose update waits for the user's answer in the confirmation palette still has the triangles
// the answer will replace: a command that would use it (or a volumetrics surface comparing it) names the
// first such surface in an information alert and ends, changing nothing. True when one was named.
bool TellWaiting(Tervalon& addon, const GS::Array<API_Guid>& surfaces);

// When the palette shows an update question about a surface, says that the surface waits for an answer
// there and returns true: a command that would take the palette over (a creation, a change of links) does
// nothing until the question is answered, so the question is not dropped.
bool TellQuestionOpen(Tervalon& addon);

// Rebuilds the surfaces in order, each once, inside the caller's undoable command, with their point
// and ridge slopes; the volumetrics surfaces built on them follow last, each once. The host tells no one
// of the add-on's own edits: without this the dependants of an edited surface would stay as they were.
void RebuildAndFollow(Tervalon& addon, const GS::Array<API_Guid>& surfaces);

}  // namespace SurfaceEdits
