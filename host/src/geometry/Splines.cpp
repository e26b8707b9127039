// Cubic Bezier splines: evaluation, nearest point, handles, arc length, division into chords.
#include "Geometry/Splines.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace Geometry {

namespace {

// 7-point Gauss-Legendre nodes and weights on [-1, 1].
constexpr std::array<double, 7> GaussX = {0.0, 0.4058451513773972, -0.4058451513773972, 0.7415311855993945,
                                          -0.7415311855993945, 0.9491079123427585, -0.9491079123427585};
constexpr std::array<double, 7> GaussW = {0.4179591836734694, 0.3818300505051189, 0.3818300505051189,
                                          0.2797053914892766, 0.2797053914892766, 0.1294849661688697,
                                          0.1294849661688697};

// Working form of one span, with u running from 0 to 1. The spline methods build it from a stored
// Span whenever they need to evaluate, measure or cut the curve.
struct Bez {
    Coord b0, b1, b2, b3;

    Coord Value(double u) const
    {
        double v = 1.0 - u;
        double c0 = v * v * v, c1 = 3.0 * u * v * v, c2 = 3.0 * u * u * v, c3 = u * u * u;
        return {c0 * b0.x + c1 * b1.x + c2 * b2.x + c3 * b3.x, c0 * b0.y + c1 * b1.y + c2 * b2.y + c3 * b3.y};
    }
    // At the ends this is three times the handle: 3 * (b1 - b0) at u = 0 and 3 * (b3 - b2) at u =
    // 1. GetTangent relies on that factor.
    Vector Deriv(double u) const
    {
        double v = 1.0 - u;
        Vector d0 = b1 - b0, d1 = b2 - b1, d2 = b3 - b2;
        return d0 * (3.0 * v * v) + d1 * (6.0 * u * v) + d2 * (3.0 * u * u);
    }
    Vector Deriv2(double u) const
    {
        Vector a = (b2 - b1) - (b1 - b0);
        Vector b = (b3 - b2) - (b2 - b1);
        return a * (6.0 * (1.0 - u)) + b * (6.0 * u);
    }
    double Speed(double u) const { return Deriv(u).GetLength(); }
    // The part of the curve between u0 and u1 as its own Bezier.
    Bez Sub(double u0, double u1) const
    {
        // De Casteljau's construction with its own parameter at each of the three levels. Equal
        // parameters give a point on the curve, mixed ones the inner control points of the piece;
        // for the whole range, blossom(0, 0, 1) gives back b1.
        auto blossom = [this](double a, double b, double c) {
            auto lerp = [](const Coord& p, const Coord& q, double t) { return Coord(p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t); };
            Coord p01 = lerp(b0, b1, a), p12 = lerp(b1, b2, a), p23 = lerp(b2, b3, a);
            Coord q0 = lerp(p01, p12, b), q1 = lerp(p12, p23, b);
            return lerp(q0, q1, c);
        };
        return {blossom(u0, u0, u0), blossom(u0, u0, u1), blossom(u0, u1, u1), blossom(u1, u1, u1)};
    }
};

double GaussLength(const Bez& b, double u0, double u1)
{
    // Maps the nodes from [-1, 1] to [u0, u1]. The weights add up to 2, so a constant speed of 5
    // over [0, 1] gives 5 * 2 * 0.5 = 5.
    double h = 0.5 * (u1 - u0), m = 0.5 * (u1 + u0);
    double s = 0.0;
    for (size_t k = 0; k < GaussX.size(); ++k) s += GaussW[k] * b.Speed(m + h * GaussX[k]);
    return s * h;
}

// Compares the estimate for the whole interval with the sum of its halves and splits again until
// they agree. The caller passes whole in, so no interval is integrated twice. The tolerance is
// absolute for short curves and relative for long ones, and the depth limit ends the recursion
// where rounding prevents agreement.
double AdaptiveLength(const Bez& b, double u0, double u1, double whole, int depth)
{
    double m = 0.5 * (u0 + u1);
    double left = GaussLength(b, u0, m), right = GaussLength(b, m, u1);
    if (depth >= 40 || std::fabs(left + right - whole) <= 1e-13 * (1.0 + std::fabs(whole)))
        return left + right;
    return AdaptiveLength(b, u0, m, left, depth + 1) + AdaptiveLength(b, m, u1, right, depth + 1);
}

double BezLength(const Bez& b, double u0, double u1)
{
    if (u1 == u0) return 0.0;
    if (u1 < u0) return -BezLength(b, u1, u0);
    return AdaptiveLength(b, u0, u1, GaussLength(b, u0, u1), 0);
}

double SegmentDistance(const Coord& a, const Coord& b, const Coord& p)
{
    Vector d = b - a;
    double l2 = d.GetLengthSqr();
    // A piece that returns to its starting point has a chord of no length; the distance to that
    // point is used instead of dividing by zero.
    if (!(l2 > 0.0)) return Dist(a, p);
    double t = std::clamp(Dot(p - a, d) / l2, 0.0, 1.0);
    return Dist(a + d * t, p);
}

}  // namespace

// A spline needs at least two points, one direction entry per point and finite numbers throughout.
// Otherwise no spans are built, which is why the methods below test valid_ before reading bez_.
BezierSpline::BezierSpline(std::vector<Coord> points, std::vector<SplineDir> dirs, bool closed)
    : points_(std::move(points)), dirs_(std::move(dirs)), closed_(closed)
{
    const size_t n = points_.size();
    valid_ = n >= 2 && dirs_.size() == n;
    for (size_t i = 0; valid_ && i < n; ++i) {
        valid_ = std::isfinite(points_[i].x) && std::isfinite(points_[i].y) && std::isfinite(dirs_[i].lenPrev) &&
                 std::isfinite(dirs_[i].lenNext) && std::isfinite(dirs_[i].dirAng);
    }
    if (!valid_) return;
    // A closed spline has one more span, leading from the last point back to the first: 4 points
    // give 4 spans closed and 3 open. The modulo below supplies that wrap.
    spans_ = static_cast<Int32>(closed_ ? n : n - 1);
    for (Int32 i = 0; i < spans_; ++i) {
        size_t j = (static_cast<size_t>(i) + 1) % n;
        const SplineDir& di = dirs_[i];
        const SplineDir& dj = dirs_[j];
        Span s;
        s.b0 = points_[i];
        // Both handles of a point share one direction angle: lenNext goes along it, lenPrev
        // against it. With positive lengths the curve therefore passes through the point without a
        // corner.
        s.b1 = points_[i] + Vector(std::cos(di.dirAng), std::sin(di.dirAng)) * di.lenNext;
        s.b2 = points_[j] - Vector(std::cos(dj.dirAng), std::sin(dj.dirAng)) * dj.lenPrev;
        s.b3 = points_[j];
        bez_.push_back(s);
        // Full span lengths are computed once here and reused by GetLength and GetParamAtLength.
        spanLengths_.push_back(BezLength(Bez{s.b0, s.b1, s.b2, s.b3}, 0.0, 1.0));
    }
}

// Splits a spline parameter into span index and local u: 2.25 is u = 0.25 in span 2. An inner
// control point belongs to the span that starts there, and the end of the spline to the last span
// with u = 1. Callers must have checked valid_.
const BezierSpline::Span& BezierSpline::SpanAt(double t, double* u) const
{
    if (!(t > 0.0)) t = 0.0;  // also not-a-number
    double maxT = static_cast<double>(spans_);
    if (t >= maxT) {
        *u = 1.0;
        return bez_[static_cast<size_t>(spans_ - 1)];
    }
    double f = std::floor(t);
    *u = t - f;
    return bez_[static_cast<size_t>(f)];
}

Coord BezierSpline::GetValue(double t) const
{
    if (!valid_) return points_.empty() ? Coord() : points_[0];
    double u;
    const Span& s = SpanAt(t, &u);
    return Bez{s.b0, s.b1, s.b2, s.b3}.Value(u);
}

Vector BezierSpline::GetDerivative(double t) const
{
    if (!valid_) return {};
    double u;
    const Span& s = SpanAt(t, &u);
    return Bez{s.b0, s.b1, s.b2, s.b3}.Deriv(u);
}

// Gives the handle the curve would have if it were cut at t, as a vector from the point at t.
// Forward it is the derivative times (1 - u) / 3, which is b1 - b0 at u = 0; backward it is the
// derivative times -u / 3.
Vector BezierSpline::GetTangent(double t, bool forward) const
{
    if (!valid_) return {};
    // SpanAt clamps only its own copy, but the floor and cast further down use t directly.
    if (!(t > 0.0)) t = 0.0;
    double u;
    const Span& s = SpanAt(t, &u);
    Bez b{s.b0, s.b1, s.b2, s.b3};
    if (forward) {
        if (u >= 1.0) return {};
        return b.Deriv(u) * ((1.0 - u) / 3.0);
    }
    if (u == 0.0) {
        // At a control point the backward handle belongs to the span that ends there.
        Int32 i = static_cast<Int32>(std::floor(t));
        if (i == 0 && !closed_) return {};
        // On a closed spline the first point takes its backward handle from the last span: with 4
        // spans, (0 - 1 + 4) % 4 = 3.
        const Span& p = bez_[static_cast<size_t>((i - 1 + spans_) % spans_)];
        return (p.b2 - p.b3);
    }
    return b.Deriv(u) * (-u / 3.0);
}

// Swapped limits give a negative length. Parameters outside the spline are clamped to its ends,
// not wrapped, even when it is closed.
double BezierSpline::GetLength(double t0, double t1) const
{
    if (!valid_ || !std::isfinite(t0) || !std::isfinite(t1)) return 0.0;
    if (t1 < t0) return -GetLength(t1, t0);
    const double maxT = static_cast<double>(spans_);
    t0 = std::clamp(t0, 0.0, maxT);
    t1 = std::clamp(t1, 0.0, maxT);
    if (t1 <= t0) return 0.0;
    double len = 0.0;
    // The end parameter would floor to an index past the last span. With 3 spans, going from 0.5
    // to 3 gives i0 = 0 and i1 = 2 with ub = 1, so half a span is integrated and two cached
    // lengths are added.
    Int32 i0 = std::min(static_cast<Int32>(std::floor(t0)), spans_ - 1);
    Int32 i1 = std::min(static_cast<Int32>(std::floor(t1)), spans_ - 1);
    for (Int32 i = i0; i <= i1; ++i) {
        double ua = i == i0 ? t0 - i : 0.0;
        double ub = i == i1 ? t1 - i : 1.0;
        if (ub <= ua) continue;
        if (ua == 0.0 && ub == 1.0) {
            len += spanLengths_[static_cast<size_t>(i)];
        } else {
            const Span& s = bez_[static_cast<size_t>(i)];
            len += BezLength(Bez{s.b0, s.b1, s.b2, s.b3}, ua, ub);
        }
    }
    return len;
}

// Walks the signed distance s along the curve from t0, span by span, then solves for the position
// inside the span where the distance runs out. An open spline stops at its ends; a closed one
// carries on across the seam.
double BezierSpline::GetParamAtLength(double t0, double s) const
{
    if (!valid_ || !std::isfinite(s)) return 0.0;
    const double maxT = static_cast<double>(spans_);
    double t = std::isfinite(t0) ? std::clamp(t0, 0.0, maxT) : 0.0;
    if (s == 0.0) return t;
    double total = 0.0;
    for (double l : spanLengths_) total += l;
    // Without any length there is nowhere to walk, and the division by total below would fail.
    if (!(total > 0.0)) return t;
    if (closed_) {
        // Whole turns change nothing.
        double turns = std::floor(std::fabs(s) / total);
        // Keeps the sign of s: for a total of 10, s = -23 loses two turns and becomes -3.
        s -= std::copysign(turns * total, s);
        if (s == 0.0) return t;
    }
    const bool fwd = s > 0.0;
    double rest = std::fabs(s);
    // Each pass uses up the rest of one span. On a closed spline less than a full turn is left by
    // now, so the limit only stops a walk that rounding would keep going.
    for (int guard = 0; guard < 2 * spans_ + 2; ++guard) {
        // The span holding t in the walking direction.
        Int32 i;
        double ua;
        if (fwd) {
            if (t >= maxT) {
                if (!closed_) return maxT;
                t = 0.0;
            }
            i = static_cast<Int32>(std::floor(t));
            ua = t - i;
        } else {
            if (t <= 0.0) {
                if (!closed_) return 0.0;
                t = maxT;
            }
            // Walking backward, a control point belongs to the span that ends there: t = 2 gives i
            // = 1 and ua = 1, whereas the forward walk would take span 2 with ua = 0.
            i = static_cast<Int32>(std::ceil(t)) - 1;
            ua = t - i;
        }
        const Span& sp = bez_[static_cast<size_t>(i)];
        Bez b{sp.b0, sp.b1, sp.b2, sp.b3};
        double avail = fwd ? BezLength(b, ua, 1.0) : BezLength(b, 0.0, ua);
        // The small slack keeps a target at the span's end in this span, instead of carrying a
        // rounding remainder into the next.
        if (rest > avail + 1e-12) {
            rest -= avail;
            t = fwd ? i + 1.0 : static_cast<double>(i);
            continue;
        }
        // Solve length(ua -> u) = rest inside the span: Newton steps kept inside a bracket.
        double lo = fwd ? ua : 0.0, hi = fwd ? 1.0 : ua;
        // The first guess assumes even speed: forward from ua = 0.2 with 8 available and 2 to go,
        // u = 0.2 + 0.8 * 0.25 = 0.4.
        double u = fwd ? ua + (1.0 - ua) * (avail > 0.0 ? rest / avail : 0.0) : ua - ua * (avail > 0.0 ? rest / avail : 0.0);
        for (int it = 0; it < 100; ++it) {
            double f = (fwd ? BezLength(b, ua, u) : BezLength(b, u, ua)) - rest;
            if (std::fabs(f) <= 1e-12) break;
            // f grows with u walking forward, shrinks walking backward.
            bool tooFar = f > 0.0;
            // Too far forward means u is too large, so hi drops; too far backward means u is too
            // small, so lo rises. Falling short does the opposite.
            if (fwd == tooFar) hi = u; else lo = u;
            double sp2 = b.Speed(u);
            // Length changes with u at the rate of the speed, which makes it the Newton slope.
            // Where the speed is zero, or the step leaves the bracket, the bracket is halved
            // instead.
            double next = sp2 > 0.0 ? (fwd ? u - f / sp2 : u + f / sp2) : 0.5 * (lo + hi);
            if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
            if (hi - lo <= 1e-15) {
                u = next;
                break;
            }
            u = next;
        }
        return i + u;
    }
    return fwd ? maxT : 0.0;
}

Coord BezierSpline::GetCloseCoord(const Coord& p, double* t) const
{
    if (!valid_) {
        if (t != nullptr) *t = 0.0;
        return points_.empty() ? Coord() : points_[0];
    }
    constexpr int Samples = 32;
    double bestT = 0.0;
    double bestD = DistSqr(bez_[0].b0, p);
    Coord bestP = bez_[0].b0;
    for (Int32 i = 0; i < spans_; ++i) {
        const Span& sp = bez_[static_cast<size_t>(i)];
        Bez b{sp.b0, sp.b1, sp.b2, sp.b3};
        // Coarse samples, then every local minimum refined.
        std::array<double, Samples + 1> d;
        for (int k = 0; k <= Samples; ++k) d[k] = DistSqr(b.Value(static_cast<double>(k) / Samples), p);
        for (int k = 0; k <= Samples; ++k) {
            // A missing neighbour counts as farther away, so span ends can qualify, and equal
            // neighbours both qualify, so a flat minimum is not missed.
            bool localMin = (k == 0 || d[k] <= d[k - 1]) && (k == Samples || d[k] <= d[k + 1]);
            if (!localMin) continue;
            // The bracket reaches one sample to each side, cut off at the span's ends: sample 5
            // searches from 4/32 to 6/32.
            double lo = std::max(0.0, (k - 1.0) / Samples), hi = std::min(1.0, (k + 1.0) / Samples);
            // Golden section on the distance, then Newton on (B - p) . B' = 0.
            const double g = 0.6180339887498949;
            double a = lo, c = hi;
            double x1 = c - g * (c - a), x2 = a + g * (c - a);
            double f1 = DistSqr(b.Value(x1), p), f2 = DistSqr(b.Value(x2), p);
            for (int it = 0; it < 60 && c - a > 1e-12; ++it) {
                // The golden ratio makes one inner point of the old bracket an inner point of the
                // new one, so each step evaluates the curve only once.
                if (f1 <= f2) {
                    c = x2;
                    x2 = x1;
                    f2 = f1;
                    x1 = c - g * (c - a);
                    f1 = DistSqr(b.Value(x1), p);
                } else {
                    a = x1;
                    x1 = x2;
                    f1 = f2;
                    x2 = a + g * (c - a);
                    f2 = DistSqr(b.Value(x2), p);
                }
            }
            double u = 0.5 * (a + c);
            for (int it = 0; it < 8; ++it) {
                Vector r = b.Value(u) - p;
                Vector d1 = b.Deriv(u), d2 = b.Deriv2(u);
                double gval = Dot(r, d1);
                double gder = d1.GetLengthSqr() + Dot(r, d2);
                // A slope that is not positive means Newton could head for a maximum, so the
                // golden section result is kept; the bracket test below does the same for steps
                // that leave it.
                if (!(gder > 0.0)) break;
                double next = u - gval / gder;
                if (!(next >= lo && next <= hi)) break;
                u = next;
            }
            // The span's ends are candidates of their own.
            double cands[3] = {u, lo == 0.0 ? 0.0 : u, hi == 1.0 ? 1.0 : u};
            for (double cu : cands) {
                double dd = DistSqr(b.Value(cu), p);
                double ct = i + cu;
                // Equal distances go to the smaller parameter, so the seam point of a closed
                // spline answers 0 and not the number of spans.
                if (dd < bestD || (dd == bestD && ct < bestT)) {
                    bestD = dd;
                    bestT = ct;
                    bestP = b.Value(cu);
                }
            }
        }
    }
    // A point at a control point answers the exact integer parameter.
    double r = std::round(bestT);
    if (std::fabs(bestT - r) < 1e-9) {
        double u;
        const Span& sp = SpanAt(r, &u);
        Coord at = Bez{sp.b0, sp.b1, sp.b2, sp.b3}.Value(u);
        // Snaps only if the control point is no farther away than the best point, apart from a
        // tiny margin in squared distance.
        if (DistSqr(at, p) <= bestD + 1e-18) {
            bestT = r;
            bestP = at;
        }
    }
    if (t != nullptr) *t = bestT;
    return bestP;
}

// Returns the end parameter of each chord in rising order. The start, 0, is not included, and the
// last entry equals the number of spans. An unusable tolerance or an invalid spline gives an empty
// list.
GS::Array<double> BezierSpline::Divide(double tolerance) const
{
    GS::Array<double> params;
    if (!valid_ || !(tolerance > 0.0) || !std::isfinite(tolerance)) return params;
    constexpr size_t MaxParams = 1000000;
    constexpr int MaxDepth = 30;
    for (Int32 i = 0; i < spans_; ++i) {
        const Span& sp = bez_[static_cast<size_t>(i)];
        Bez b{sp.b0, sp.b1, sp.b2, sp.b3};
        // Depth-first over [u0, u1]: a piece is flat enough when 3/4 of its inner control points' largest
        // distance from its chord is within the tolerance (a bound of the curve's distance from the chord).
        struct Item {
            double u0, u1;
            int depth;
        };
        std::vector<Item> stack = {{0.0, 1.0, 0}};
        while (!stack.empty()) {
            Item it = stack.back();
            stack.pop_back();
            Bez s = b.Sub(it.u0, it.u1);
            double dev = 0.75 * std::max(SegmentDistance(s.b0, s.b3, s.b1), SegmentDistance(s.b0, s.b3, s.b2));
            // Counts finished and waiting pieces along with the two a split would add. Near the
            // limit, pieces are accepted as they are, so the list still reaches the end of the
            // spline.
            bool full = params.GetSize() + stack.size() + 2 >= MaxParams;
            if (dev > tolerance && it.depth < MaxDepth && !full) {
                double m = 0.5 * (it.u0 + it.u1);
                // The right half goes on the stack first, so the left one is taken next and the
                // parameters come out in order.
                stack.push_back({m, it.u1, it.depth + 1});
                stack.push_back({it.u0, m, it.depth + 1});
                continue;
            }
            // Span 2 split once yields 2.5 and 3; span ends are written as whole numbers.
            params.Push(it.u1 == 1.0 ? static_cast<double>(i + 1) : i + it.u1);
        }
    }
    return params;
}

}  // namespace Geometry
