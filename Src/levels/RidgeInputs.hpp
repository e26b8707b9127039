// What the ridge-line, contour-line and spot-on-ridge commands share: the reading of the selection into
// pieces, free polylines and free splines, the mode that follows from it, the height palette beside the
// mouse, the text placement switched off for a while, and the update of a new ridge object.
#pragma once

#include "Geometry/Polylines.hpp"
#include "Geometry/Splines.hpp"
#include "HostApi.hpp"

class Tervalon;

namespace RidgeInputs {

// What the selection holds for a ridge-making command.
struct Selection {
    int pieces = 0;         // selected lines, arcs and polylines
    int freePolylines = 0;  // selected polylines without element links
    int freeSplines = 0;    // selected splines without element links
    API_Guid working{};     // the last selected free polyline or spline, else the last selected one
};

enum class Mode { Free, Spline, Polyline, Chain, None };

// Reads the selection. With `endOnRidge`, false as soon as a selected polyline or spline carries a ridge
// object (the command ends); true otherwise.
bool ScanSelection(Tervalon& addon, Selection& selection, bool endOnRidge);
// The mode of the counts: nothing selected, one free spline, one free polyline alone, pieces that are not
// all free polylines (without a free spline), or none of these.
Mode ModeOf(const Selection& selection);

// A click on a free spline or a free polyline: the line is added to the selection and becomes the working
// line of the spline or polyline mode; true when the click was such.
bool TakeClickedLine(const API_Neig& neig, Selection& selection);

// Opens the ridge-line height palette 30 pixels right of and 50 below the mouse, its confirmation
// cleared; an open palette stays where it is.
void OpenPalette(Tervalon& addon);

// The curve of a spline element's memo (control points from entry 0 with their directions), and the
// polyline of a polyline element's memo (its counts from the record); empty when there is none.
Geometry::BezierSpline SplineOf(const API_Element& element, const API_ElementMemo& memo);
Geometry::CustomPolyline2D PolylineOf(const API_Element& element, const API_ElementMemo& memo);
// The same, read from the floor plan.
Geometry::BezierSpline SplineOf(const API_Guid& spline);
Geometry::CustomPolyline2D PolylineOf(const API_Guid& polyline);

// A ridge object recomputed from its line and spot levels.
void UpdateRidge(Tervalon& addon, const API_Guid& ridge, bool levelSplines);

// The position of a palette opened beside the mouse: 30 pixels right of it and 50 below.
void BesideMouse(short& x, short& y);

// The add-on's interactive text placement switched off for the scope, put back at its end.
class TextPlacementOff {
public:
    explicit TextPlacementOff(Tervalon& addon);
    ~TextPlacementOff();
    TextPlacementOff(const TextPlacementOff&) = delete;
    TextPlacementOff& operator=(const TextPlacementOff&) = delete;

private:
    Tervalon& addon_;
    bool was_;
};

// The result of an undo step that made nothing: the host rolls the step back whole.
constexpr GSErrCode NothingMade = APIERR_CANCEL;

}  // namespace RidgeInputs
