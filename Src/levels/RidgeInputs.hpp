// What the ridge-line, contour-line and spot-on-ridge commands share: the reading of the selection into
// pieces, free polylines and free splines, the mode that follows from it, the height palette beside the
// mouse, the points an input has taken, the text placement switched off for a while, and the update of a
// new ridge object.
#pragma once

#include <functional>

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

// A point an interactive input has taken: a spot level that stands already (its guid), or a new one that
// the command makes when the input ends (null guid). `at` is the plan position with the absolute height;
// `label` the offset of a new spot level's text from its position, when the user placed the text.
struct PendingSpot {
    API_Guid guid = APINULLGuid;
    API_Coord3D at{};
    bool hasLabel = false;
    API_Coord label{};
};

// The points of a running input, in click order. Nothing is made while the input runs: a command makes
// the spot levels of its new points when the input ends, in its one undo step. An undo the user runs
// while the input waits may remove a spot level a point stands on, or put it back where it was before;
// `Refresh` makes the points follow, so that nothing the undo removed comes back through the command.
class PendingSpots {
public:
    GS::UIndex GetSize() const { return points_.GetSize(); }
    bool IsEmpty() const { return points_.IsEmpty(); }
    const PendingSpot& operator[](GS::UIndex i) const { return points_[i]; }
    const PendingSpot& GetLast() const { return points_.GetLast(); }
    void Add(const PendingSpot& point) { points_.Push(point); }
    // The first point at the plan position; -1 when none.
    Int32 IndexAt(const API_Coord& position) const;
    // A point whose spot level no longer exists is dropped, the others take their spot level's present
    // position and height; then a point at the position of the one before it is dropped too (a line
    // does not stay on a point). True when anything changed.
    bool Refresh();
    // The spot levels of the points in click order, each once: a new point's spot level is made by
    // `make` once per position. False (and `spots` incomplete) when one cannot be made.
    bool Make(const std::function<API_Guid(const PendingSpot&)>& make, GS::Array<API_Guid>& spots) const;

private:
    GS::Array<PendingSpot> points_;
};

// After a new point's click: when the add-on places texts interactively, the user clicks the position of
// the new spot level's text (a cancel leaves the text where the library part puts it).
void PlaceLabel(Tervalon& addon, PendingSpot& point);
// A new point's spot level (`Tervalon::CreateSpotLevel`, spot type 1, angle 0) with its text where the
// user placed it; null when it cannot be made.
API_Guid MakeSpotLevel(Tervalon& addon, const PendingSpot& point);

// The spot level of the list at the plan position that still exists (an undo during the input may have
// removed it); null when none.
API_Guid StandingSpotLevelAt(const GS::Array<API_Element>& spotLevels, const API_Coord& position);

// Whether the element exists in the floor plan (an undo during an input may have removed it).
bool Exists(const API_Guid& guid);

}  // namespace RidgeInputs
