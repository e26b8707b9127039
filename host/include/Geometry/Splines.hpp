// The host's splines: a chain of cubic Bezier spans through control points.
//
// Model: n control points P0..Pn-1, each with a direction record {lenPrev, lenNext, dirAng}. Span i runs
// from Pi to Pi+1 with the inner Bezier points
//     Pi   + lenNext_i   * (cos dirAng_i,   sin dirAng_i)
//     Pi+1 - lenPrev_i+1 * (cos dirAng_i+1, sin dirAng_i+1)
// A closed spline adds the span Pn-1 -> P0. The curve parameter t runs over [0, number of spans]; t = i
// exactly at control point i, and the fraction of t inside a span is the Bezier parameter of that span.
// Arc lengths come from adaptive Gauss-Legendre quadrature, accurate to far below 0.00001 m.
//
// The free functions take the host's arrays: the control points (any type with x and y, e.g. API_Coord)
// and the direction records (any type with lenPrev, lenNext and dirAng, e.g. the host's spline direction
// record), both from entry 0.
#pragma once
#include <vector>

#include "GS/Array.hpp"
#include "Geometry/Vectors.hpp"

namespace Geometry {

struct SplineDir {
    double lenPrev = 0.0;
    double lenNext = 0.0;
    double dirAng = 0.0;
};

class BezierSpline {
public:
    BezierSpline() = default;
    BezierSpline(std::vector<Coord> points, std::vector<SplineDir> dirs, bool closed);

    template <class P, class D>
    static BezierSpline FromArrays(Int32 count, const P* points, const D* dirs, bool closed)
    {
        std::vector<Coord> pts;
        std::vector<SplineDir> ds;
        if (count > 0 && points != nullptr && dirs != nullptr) {
            pts.reserve(static_cast<size_t>(count));
            ds.reserve(static_cast<size_t>(count));
            for (Int32 i = 0; i < count; ++i) {
                pts.emplace_back(points[i].x, points[i].y);
                ds.push_back(SplineDir{dirs[i].lenPrev, dirs[i].lenNext, dirs[i].dirAng});
            }
        }
        return BezierSpline(std::move(pts), std::move(ds), closed);
    }

    // False for fewer than two control points or non-finite data: every query then answers with the first
    // control point (or the origin), parameter 0 and length 0.
    bool IsValid() const { return valid_; }
    bool IsClosed() const { return closed_; }
    Int32 GetPointCount() const { return static_cast<Int32>(points_.size()); }
    Int32 GetSpanCount() const { return spans_; }
    // The largest parameter (= the number of spans).
    double GetMaxParam() const { return static_cast<double>(spans_); }

    // The curve point at t (t clamped to [0, GetMaxParam()]).
    Coord GetValue(double t) const;
    // The derivative dB/dt at t.
    Vector GetDerivative(double t) const;
    // The nearest curve point to p; *t receives its parameter (an integer at a control point). Ties keep
    // the smallest parameter.
    Coord GetCloseCoord(const Coord& p, double* t) const;
    // Handle at t for inserting a control point there (de Casteljau split with u the fraction of t in its
    // span and B' the span's derivative): forward = true gives (1 - u) B'(u) / 3 (the new lenNext and the
    // direction), forward = false gives -u B'(u) / 3 (pointing back; its length is the new lenPrev).
    Vector GetTangent(double t, bool forward) const;
    // Arc length from t0 to t1 (negative when t1 < t0).
    double GetLength(double t0, double t1) const;
    double GetTotalLength() const { return GetLength(0.0, GetMaxParam()); }
    // The parameter at arc length s from t0 (negative s walks backwards). An open spline stops at its ends;
    // a closed one goes round.
    double GetParamAtLength(double t0, double s) const;
    // Parameters t1 < t2 < ... < tm (all > 0, the last = GetMaxParam()) such that the chords between the
    // curve points at consecutive parameters (starting at t = 0) deviate from the curve by at most tolerance;
    // every control point's parameter is among them. Empty for a tolerance that is not positive or an
    // invalid spline. At most 1e6 parameters (the subdivision stops deepening at 2^-30 of a span).
    GS::Array<double> Divide(double tolerance) const;

private:
    struct Span {
        Coord b0, b1, b2, b3;
    };
    const Span& SpanAt(double t, double* u) const;

    std::vector<Coord> points_;
    std::vector<SplineDir> dirs_;
    std::vector<Span> bez_;
    std::vector<double> spanLengths_;
    Int32 spans_ = 0;
    bool closed_ = false;
    bool valid_ = false;
};

// ---- host-style free functions -----------------------------------------------------------------------

template <class P, class D>
Coord GetSplineVal(Int32 count, const P* points, const D* dirs, bool closed, double t)
{
    return BezierSpline::FromArrays(count, points, dirs, closed).GetValue(t);
}

// Nearest spline point to p; *t receives its parameter.
template <class P, class D>
Coord GetSplineCloseCoord(Int32 count, const P* points, const D* dirs, bool closed, const Coord& p, double* t)
{
    return BezierSpline::FromArrays(count, points, dirs, closed).GetCloseCoord(p, t);
}

// Handle at t: flag1 = 0 the backward handle, flag1 = 1 the forward handle (see BezierSpline::GetTangent).
// flag2 is reserved (pass 0).
template <class P, class D>
Vector GetSplineTan(Int32 count, const P* points, const D* dirs, bool closed, double t, Int32 flag1, Int32 flag2 = 0)
{
    (void)flag2;
    return BezierSpline::FromArrays(count, points, dirs, closed).GetTangent(t, flag1 != 0);
}

// Division of the spline into chords within tolerance d (see BezierSpline::Divide). keepControlPoints is the
// second option: the control points' parameters are always among the results in this library, so both values
// give the same division.
template <class P, class D>
GS::Array<double> DivSplineDiff(double d, Int32 count, const P* points, const D* dirs, bool closed,
                                bool keepControlPoints = true)
{
    (void)keepControlPoints;
    return BezierSpline::FromArrays(count, points, dirs, closed).Divide(d);
}

// Arc length between two parameters.
template <class P, class D>
double SplineLen(Int32 count, const P* points, const D* dirs, bool closed, double t0, double t1)
{
    return BezierSpline::FromArrays(count, points, dirs, closed).GetLength(t0, t1);
}

// The parameter at arc length s from parameter t0.
template <class P, class D>
double Spline_ax(Int32 count, const P* points, const D* dirs, double t0, double s, bool closed)
{
    return BezierSpline::FromArrays(count, points, dirs, closed).GetParamAtLength(t0, s);
}

}  // namespace Geometry
