// Exact values for volumetrics tests: planes over jittered grids, polygons with holes, and the cut and fill
// of a planar difference over a polygon by Green's theorem (the polygon cut at the zero line), independent
// of the code under test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "Geometry/Polygons.hpp"
#include "surface/VolumetricsGeometry.hpp"

namespace VolumetricsChecks {

using VolumetricsGeometry::CutFill;

// Volumes and areas agree to this.
constexpr double Exact = 1e-6;

// z = c + gx x + gy y
struct PlaneZ {
    double c, gx, gy;
    double At(double x, double y) const { return c + gx * x + gy * y; }
    PlaneZ operator-(const PlaneZ& o) const { return PlaneZ{c - o.c, gx - o.gx, gy - o.gy}; }
};

// The points of a grid of (nx + 1) x (ny + 1) from (x0, y0) at `step`, each moved by up to `jitter` (a fifth
// of the step at most keeps every quad convex), row by row, with heights on the plane.
inline std::vector<API_Coord3D> JitteredPoints(double x0, double y0, int nx, int ny, double step, double jitter, unsigned seed,
                                               const PlaneZ& plane)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> shift(-jitter, jitter);
    std::vector<API_Coord3D> p;
    for (int j = 0; j <= ny; ++j)
        for (int i = 0; i <= nx; ++i) {
            const double x = x0 + i * step + shift(rng), y = y0 + j * step + shift(rng);
            p.push_back(API_Coord3D{x, y, plane.At(x, y)});
        }
    return p;
}

// The jittered grid's quads, each cut into two triangles along alternating diagonals.
inline std::vector<Geometry::Triangle3D> JitteredGrid(double x0, double y0, int nx, int ny, double step, double jitter, unsigned seed,
                                                      const PlaneZ& plane)
{
    const std::vector<API_Coord3D> p = JitteredPoints(x0, y0, nx, ny, step, jitter, seed, plane);
    auto at = [&](int i, int j) { return p[static_cast<std::size_t>(j * (nx + 1) + i)]; };
    std::vector<Geometry::Triangle3D> t;
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            if ((i + j) % 2 == 0) {
                t.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
                t.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
            } else {
                t.emplace_back(at(i, j), at(i + 1, j), at(i, j + 1));
                t.emplace_back(at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
            }
        }
    return t;
}

using PlanRing = std::vector<Geometry::Coord>;

// A polygon of rings (the first outer, the others holes), oriented.
inline Geometry::CustomIrregularPolygon2D Polygon(const std::vector<PlanRing>& rings)
{
    std::vector<std::vector<Geometry::CustomIrregularPolygon2D::Vertex>> contours;
    for (const PlanRing& r : rings) {
        contours.emplace_back();
        for (const Geometry::Coord& c : r) contours.back().push_back({c, 0.0});
    }
    Geometry::CustomIrregularPolygon2D polygon;
    EXPECT_EQ(polygon.SetContours(contours), NoError);
    polygon.Orient();
    return polygon;
}

// The integrals of 1, x and y over the part of a ring (any orientation, signed) where sign * d >= 0, the
// ring cut by that half-plane.
struct Moments {
    double area = 0, mx = 0, my = 0;
};
inline Moments HalfPlaneMoments(const PlanRing& ring, const PlaneZ& d, double sign)
{
    PlanRing cut;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        const Geometry::Coord& p = ring[i];
        const Geometry::Coord& q = ring[(i + 1) % ring.size()];
        const double dp = sign * d.At(p.x, p.y), dq = sign * d.At(q.x, q.y);
        if (dp >= 0) cut.push_back(p);
        if ((dp > 0 && dq < 0) || (dp < 0 && dq > 0)) {
            const double t = dp / (dp - dq);
            cut.push_back(Geometry::Coord(p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)));
        }
    }
    Moments m;
    for (std::size_t i = 0; i < cut.size(); ++i) {
        const Geometry::Coord& p = cut[i];
        const Geometry::Coord& q = cut[(i + 1) % cut.size()];
        const double c = p.x * q.y - q.x * p.y;
        m.area += c / 2;
        m.mx += (p.x + q.x) * c / 6;
        m.my += (p.y + q.y) * c / 6;
    }
    return m;
}

// Fill and cut of the planar difference d over the polygon (outer ring counter-clockwise, holes clockwise).
inline CutFill Analytic(const Geometry::CustomIrregularPolygon2D& polygon, const PlaneZ& d)
{
    CutFill expected;
    for (GS::UIndex c = 0; c < polygon.GetContourCount(); ++c) {
        const GS::Array<Geometry::Coord> coords = polygon.GetContourCoords(c, false);
        const PlanRing ring(coords.begin(), coords.end());
        for (const double sign : {1.0, -1.0}) {
            const Moments m = HalfPlaneMoments(ring, d, sign);
            (sign > 0 ? expected.fill : expected.cut) += sign * (d.c * m.area + d.gx * m.mx + d.gy * m.my);
            expected.planArea += m.area;
        }
    }
    expected.surfaceArea = expected.planArea * std::sqrt(1 + d.gx * d.gx + d.gy * d.gy);
    return expected;
}

// The same over the pieces of a Boolean result.
inline CutFill Analytic(const Geometry::CustomMultiIrregularPolygon2D& pieces, const PlaneZ& d)
{
    CutFill sum;
    for (const Geometry::CustomIrregularPolygon2D& piece : pieces) {
        const CutFill p = Analytic(piece, d);
        sum.fill += p.fill, sum.cut += p.cut, sum.planArea += p.planArea, sum.surfaceArea += p.surfaceArea;
    }
    return sum;
}

inline void ExpectSums(const CutFill& got, const CutFill& expected, const char* what)
{
    EXPECT_NEAR(got.fill, expected.fill, Exact) << what;
    EXPECT_NEAR(got.cut, expected.cut, Exact) << what;
    EXPECT_NEAR(got.planArea, expected.planArea, Exact) << what;
    EXPECT_NEAR(got.surfaceArea, expected.surfaceArea, Exact) << what;
}

// Every triangle of a difference surface lies on one side of 0.
inline void ExpectOneSided(const std::vector<Geometry::Triangle3D>& triangles)
{
    for (const Geometry::Triangle3D& t : triangles) {
        const double lo = std::min({t[0].z, t[1].z, t[2].z}), hi = std::max({t[0].z, t[1].z, t[2].z});
        ASSERT_FALSE(lo <= -VolumetricsGeometry::ZeroHeight && hi >= VolumetricsGeometry::ZeroHeight)
            << t[0].z << " " << t[1].z << " " << t[2].z;
    }
}

}  // namespace VolumetricsChecks
