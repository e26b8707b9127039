// The host's polygon Boolean operations against the GEOS C interface used directly, on two stars of
// 10,000 vertices each (spikes 5 % deep) whose outlines cross where the stars overlap: intersection,
// difference and union. Both
// sides start from the same coordinates and end with the result's coordinates in memory of their own
// (the direct side builds the GEOS polygons and reads the result rings back; the host also checks its
// input, gives pieces their order and cleans their contours). Each round runs every operation both ways,
// in alternating order; the ratio host / direct of each round is printed as min, median and max per
// operation with "met" or "missed" against the target (within 1.1). Every run is checked: both sides give a
// result of the same area, above 0; a run that does not fails the program.
//
// Steps that a check run breaks (TERVALON_BENCH_BREAK, see BenchSupport.hpp): "host" (the host's operation
// gives nothing).
#include <benchmark/benchmark.h>
#include <geos_c.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "BenchSupport.hpp"
#include "Geometry/Polygons.hpp"

namespace {

using namespace BenchSupport;
using Geometry::Coord;
using Geometry::CustomIrregularPolygon2D;
using Geometry::CustomMultiIrregularPolygon2D;

const int kVertices = Scaled(10000, 100);
const int kRounds = Rounds(11);
constexpr double kTarget = 1.1;

// A star about (cx, cy): its vertices alternate between two radii, counter-clockwise.
std::vector<Coord> Star(double cx, double cy, double outer, double inner, double turn)
{
    std::vector<Coord> pts;
    for (int i = 0; i < kVertices; ++i) {
        const double a = turn + 2.0 * M_PI * i / kVertices;
        const double r = i % 2 == 0 ? outer : inner;
        pts.emplace_back(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    return pts;
}

enum class Op { Intersection, Difference, Union };
const char* Name(Op op) { return op == Op::Intersection ? "intersection" : op == Op::Difference ? "difference" : "union"; }

double Host(Op op, const std::vector<Coord>& a, const std::vector<Coord>& b, double* area)
{
    const auto t0 = std::chrono::steady_clock::now();
    const CustomIrregularPolygon2D pa(a.data(), static_cast<GS::UIndex>(a.size()));
    const CustomIrregularPolygon2D pb(b.data(), static_cast<GS::UIndex>(b.size()));
    const CustomMultiIrregularPolygon2D r = Broken("host")             ? CustomMultiIrregularPolygon2D()
                                            : op == Op::Intersection ? pa.Intersect(pb)
                                            : op == Op::Difference   ? pa.Substract(pb)
                                                                     : pa.Unify(pb);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    *area = r.CalcArea();
    return seconds;
}

GEOSGeometry* Polygon(GEOSContextHandle_t ctx, const std::vector<Coord>& pts)
{
    std::vector<double> buf;
    buf.reserve(2 * pts.size() + 2);
    for (const Coord& p : pts) {
        buf.push_back(p.x);
        buf.push_back(p.y);
    }
    buf.push_back(pts[0].x);
    buf.push_back(pts[0].y);
    GEOSCoordSequence* seq = GEOSCoordSeq_copyFromBuffer_r(ctx, buf.data(), static_cast<unsigned>(pts.size() + 1), 0, 0);
    return GEOSGeom_createPolygon_r(ctx, GEOSGeom_createLinearRing_r(ctx, seq), nullptr, 0);
}

// The rings of every polygon of a result, read into memory of their own.
void ReadRings(GEOSContextHandle_t ctx, const GEOSGeometry* g, std::vector<std::vector<double>>& rings)
{
    const int type = GEOSGeomTypeId_r(ctx, g);
    if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
        for (int i = 0; i < GEOSGetNumGeometries_r(ctx, g); ++i) ReadRings(ctx, GEOSGetGeometryN_r(ctx, g, i), rings);
        return;
    }
    if (type != GEOS_POLYGON) return;
    for (int h = -1; h < GEOSGetNumInteriorRings_r(ctx, g); ++h) {
        const GEOSGeometry* ring = h < 0 ? GEOSGetExteriorRing_r(ctx, g) : GEOSGetInteriorRingN_r(ctx, g, h);
        const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(ctx, ring);
        unsigned size = 0;
        GEOSCoordSeq_getSize_r(ctx, seq, &size);
        std::vector<double>& out = rings.emplace_back(2 * static_cast<size_t>(size));
        GEOSCoordSeq_copyToBuffer_r(ctx, seq, out.data(), 0, 0);
    }
}

double Direct(Op op, const std::vector<Coord>& a, const std::vector<Coord>& b, double* area)
{
    const auto t0 = std::chrono::steady_clock::now();
    GEOSContextHandle_t ctx = GEOS_init_r();
    GEOSGeometry* ga = Polygon(ctx, a);
    GEOSGeometry* gb = Polygon(ctx, b);
    GEOSGeometry* r = op == Op::Intersection ? GEOSIntersection_r(ctx, ga, gb)
                      : op == Op::Difference ? GEOSDifference_r(ctx, ga, gb)
                                             : GEOSUnion_r(ctx, ga, gb);
    std::vector<std::vector<double>> rings;
    if (r != nullptr) ReadRings(ctx, r, rings);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    *area = 0.0;
    if (r != nullptr) GEOSArea_r(ctx, r, area);
    GEOSGeom_destroy_r(ctx, r);
    GEOSGeom_destroy_r(ctx, ga);
    GEOSGeom_destroy_r(ctx, gb);
    GEOS_finish_r(ctx);
    return seconds;
}

std::map<Op, std::vector<double>>& Ratios()
{
    static std::map<Op, std::vector<double>> ratios;
    return ratios;
}

void BooleansAgainstGeos(benchmark::State& state)
{
    const std::vector<Coord> a = Star(0.0, 0.0, 100.0, 95.0, 0.0);
    const std::vector<Coord> b = Star(60.0, 25.0, 100.0, 95.0, M_PI / kVertices);
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            for (Op op : {Op::Intersection, Op::Difference, Op::Union}) {
                double hostArea = 0.0, directArea = 0.0, host = 0.0, direct = 0.0;
                if (round % 2 == 0) {
                    host = Host(op, a, b, &hostArea);
                    direct = Direct(op, a, b, &directArea);
                } else {
                    direct = Direct(op, a, b, &directArea);
                    host = Host(op, a, b, &hostArea);
                }
                if (!(directArea > 0.0) || !(std::fabs(hostArea - directArea) <= 1e-6 * directArea)) {
                    char what[200];
                    std::snprintf(what, sizeof what, "the %s of two %d-vertex stars: the host's %.9f m2, GEOS's %.9f m2", Name(op),
                                  kVertices, hostArea, directArea);
                    return Fail(state, what);
                }
                Ratios()[op].push_back(host / direct);
                state.counters[std::string(Name(op)) + "_direct_ms"] = direct * 1e3;
                state.counters[std::string(Name(op)) + "_host_ms"] = host * 1e3;
            }
        }
    }
}
BENCHMARK(BooleansAgainstGeos)->Iterations(1)->Unit(benchmark::kMillisecond);

void ReportRatios()
{
    for (auto& [op, r] : Ratios()) {
        const Spread s = SpreadOf(r);
        Report("%s of two %d-vertex stars, host / GEOS direct: min %.3f median %.3f max %.3f (target within %.1f: %s)", Name(op),
               kVertices, s.min, s.median, s.max, kTarget, Verdict(s.median <= kTarget));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!RunBenchmarks(argc, argv)) return 1;
    ReportRatios();
    return Finish();
}
