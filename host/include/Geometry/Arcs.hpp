// Circles and circular arcs.
//
// An arc is degenerate when its sweep is below Eps in absolute value, its radius is below Eps, or
// (for an arc built from two end points) its end points coincide. A degenerate arc keeps its begin and
// end points, reports IsDegenerate(), a radius and arc angle of 0 (unless stated otherwise) and never
// NaN or infinity: callers take such a piece as a straight segment.
#pragma once
#include "GS/Array.hpp"
#include "Geometry/Sectors.hpp"

namespace Geometry {

// A circle (the library's ellipses are circles: both axes equal).
class Ellipse {
public:
    Ellipse() = default;
    Ellipse(const Coord& origo, double radius) : origo_(origo), radius_(radius) {}

    const Coord& GetOrigo() const { return origo_; }
    double GetMainAxisLength() const { return radius_; }
    double GetOtherAxisLength() const { return radius_; }
    double GetMainAxisDir() const { return 0.0; }

protected:
    Coord origo_;
    double radius_ = 0.0;
};

enum class ArcDirection : Int32 { CounterClockwise = 1, Clockwise = -1 };

// A circular arc: a circle with a begin and an end angle. Not reflected, it runs counter-clockwise
// from the begin angle to the end angle; reflected, clockwise.
class GenArc : public Ellipse {
public:
    GenArc() = default;

    // (a) Centre, radius, begin and end angle, reflected flag (an arc element). Equal begin and end
    // angles (after bringing both into [0, 2*pi)) give the full circle.
    static GenArc CreateCircleArc(const Coord& origo, double radius, double begAng, double endAng,
                                  bool reflected = false);
    // (b) Begin point, end point and signed sweep angle phi (positive: counter-clockwise).
    //     r = c / (2 sin(|phi| / 2)), centre = chord midpoint + left normal * (c / 2) / tan(phi / 2).
    static GenArc CreateCircleArc(const Coord& beg, const Coord& end, double angle);
    // (c) Centre, begin point and end point, turning in the given direction. The radius is the begin
    //     point's distance from the centre; the end point gives only the end angle. Begin and end in the
    //     same direction from the centre give a sweep of 0 (degenerate, radius kept).
    static GenArc CreateCircleArc(const Coord& origo, const Coord& beg, const Coord& end, ArcDirection direction);
    // The full circle (counter-clockwise, beginning and ending at angle 0).
    static GenArc CreateCircle(const Coord& origo, double radius);

    bool IsDegenerate() const { return degenerate_; }
    bool IsReflected() const { return reflected_; }
    bool IsWholeCircle() const { return whole_; }
    const Coord& GetBegC() const { return begC_; }
    const Coord& GetEndC() const { return endC_; }
    double GetBegAng() const { return begAng_; }
    double GetEndAng() const { return endAng_; }
    // Signed sweep in the arc's own direction: positive counter-clockwise, in (-2*pi, 2*pi]; 0 when
    // degenerate (for form (c) with a valid radius the sweep may also be 0).
    double GetArcAngle() const { return angle_; }
    // |sweep| * radius.
    double GetArcLength() const { return std::fabs(angle_) * radius_; }
    // Point at the given sweep from the begin point (signed like GetArcAngle).
    Coord GetPointAtAngle(double sweepFromBeg) const;

private:
    Coord begC_;
    Coord endC_;
    double begAng_ = 0.0;
    double endAng_ = 0.0;
    double angle_ = 0.0;
    bool reflected_ = false;
    bool whole_ = false;
    bool degenerate_ = true;
};

// The arc from beg to end with the signed sweep angle (form (b)); false when it is degenerate.
bool SetGenArc(GenArc& arc, const Coord& beg, const Coord& end, double angle);
// The full circle with the given centre and radius; false when the radius is below Eps.
bool SetGenArcCircle(GenArc& circle, const Coord& origo, double radius);
// The full circle of an arc.
bool SetGenArcCircle(GenArc& circle, const GenArc& arc);

// The angle of the direction dirAngle measured from the arc's begin direction (the direction of the begin
// point from the centre), turning the way the arc turns: in [0, 2*pi) for a counter-clockwise arc,
// in (-2*pi, 0] for a clockwise one. Callers take its absolute value as the sweep to that direction.
double CalcAngleRelToGenArcBeg(const GenArc& arc, double dirAngle);

// Whether p lies on the arc: its distance from the circle is at most eps and it lies within the sweep,
// the end points included (within eps). A degenerate arc is taken as the segment between its ends.
bool ValidGenArcPointEps(const GenArc& arc, const Coord& p, double eps = Eps);

// Intersections of an arc with a plan segment (both closed, tolerance eps): up to two points, in the order
// along the segment. A segment touching the circle gives one point. Returns the number written to result[].
Int32 XGenArcSectorEps(const GenArc& arc, const Sector& s, double eps, Coord result[2]);
// Intersections of two arcs (both closed, tolerance Eps): up to two points. Arcs of the same circle
// give none (the caller compares their end points). Returns the number written to result[].
Int32 XGenArcs(const GenArc& a1, const GenArc& a2, Coord result[2]);

// Index (0-based position in the array) of the first arc record beginning at vertexIndex, -1 when none.
Int32 FindArc(const API_PolyArc* arcs, Int32 nArcs, Int32 vertexIndex);
Int32 FindArc(const GS::Array<API_PolyArc>& arcs, Int32 vertexIndex);

// Centre of the arc from beg to end with the signed angle (formula of form (b)). False for a degenerate
// arc; origo then receives the chord midpoint.
bool ArcGetOrigo(const Coord& beg, const Coord& end, double angle, Coord* origo);

}  // namespace Geometry
