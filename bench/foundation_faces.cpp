// Face builder on grids of cut lines (the shape of the volumetrics input: edges of triangles, a few at a
// time and in bulk), and stored parameter lists brought up to a library part of growing length, whose
// merge is meant to be linear in the list length. Every run is checked: the grid's faces are two per square,
// the two triangles make five faces (their overlap, two pieces of each outside the other), and a merged
// list holds the library part's new parameter; a run that fails these fails the program.
//
// Steps that a check run breaks (TERVALON_BENCH_BREAK, see BenchSupport.hpp): "faces" (no face is
// built), "merge" (the list is not merged).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "BenchSupport.hpp"
#include "HostWorld.hpp"
#include "foundation/PolygonCreator.hpp"
#include "foundation/RARUrud.hpp"

namespace {

using namespace BenchSupport;

// n x n squares, each split by a diagonal: 2 n^2 triangular faces.
void BuildGrid(PolygonCreator& pc, int n)
{
    for (int i = 0; i <= n; ++i) {
        pc.AddCutLine({0.0, double(i)}, {double(n), double(i)}, CutLine);
        pc.AddCutLine({double(i), 0.0}, {double(i), double(n)}, CutLine);
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) pc.AddCutLine({double(i), double(j)}, {i + 1.0, j + 1.0}, CutLine);
}

void BM_FaceGrid(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        PolygonCreator pc;
        BuildGrid(pc, n);
        if (!Broken("faces")) pc.GeneratePolygons(true, false, false, false);
        Geometry::CustomMultiIrregularPolygon2D faces;
        pc.GetPolygons(faces);
        // Kept and the run goes on: the library cannot fit a complexity to runs that ended with an error.
        if (faces.GetSize() != static_cast<UInt32>(2 * n * n))
            Fail("a grid of " + std::to_string(n) + " x " + std::to_string(n) + " squares gave " + std::to_string(faces.GetSize()) + " faces");
        benchmark::DoNotOptimize(faces);
    }
    state.SetComplexityN(n * n);
}
BENCHMARK(BM_FaceGrid)->Arg(2)->Arg(4)->Arg(8)->Arg(12)->Complexity();

// Two overlapping triangles, as the volumetrics computation feeds them one pair at a time.
void BM_TrianglePair(benchmark::State& state)
{
    PolygonCreator pc;
    for (auto _ : state) {
        pc.Clear();
        const API_Coord a[3] = {{0, 0}, {4, 0}, {0, 4}}, b[3] = {{1, -1}, {5, 3}, {1, 3}};
        for (int k = 0; k < 3; ++k) {
            pc.AddCutLine(a[k], a[(k + 1) % 3], CutLine);
            pc.AddCutLine(b[k], b[(k + 1) % 3], CutLine);
        }
        if (!Broken("faces")) pc.GeneratePolygons(true, false, false, false);
        benchmark::DoNotOptimize(pc.faces.GetSize());
        if (pc.faces.GetSize() != 5) return Fail(state, "two overlapping triangles gave " + std::to_string(pc.faces.GetSize()) + " faces");
    }
}
BENCHMARK(BM_TrianglePair);

std::string PartJson(int count, bool gained)
{
    std::string s = R"({"name": "Bench Part", "mainGuid": "{7A1C0E10-0000-4000-8000-0000000000B0}",
 "revisionGuid": ")" + std::string(gained ? "{7A1C0E10-0000-4000-8000-0000000000B2}" : "{7A1C0E10-0000-4000-8000-0000000000B1}") +
                    R"(", "type": "object", "parameters": [)";
    for (int i = 0; i < count; ++i) {
        if (i) s += ",";
        if (gained && i == count / 2) s += R"({"name": "inserted", "type": "real", "value": 1},)";
        s += R"({"name": "p)" + std::to_string(i) + R"(", "type": "real", "value": )" + std::to_string(i) + "}";
    }
    return s + "]}";
}

void BM_UpdateParamsToChangedLibrary(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const auto dir = std::filesystem::temp_directory_path() / "tervalon_bench_params";
    std::filesystem::create_directories(dir);
    const auto oldFile = dir / ("old" + std::to_string(n) + ".json");
    const auto newFile = dir / ("new" + std::to_string(n) + ".json");
    std::ofstream(oldFile) << PartJson(n, false);
    std::ofstream(newFile) << PartJson(n, true);
    Int32 libInd = HostWorld::FindLibPart("{7A1C0E10-0000-4000-8000-0000000000B0}");
    if (libInd == 0) {
        HostWorld::LoadLibrary(oldFile.string());
        libInd = HostWorld::FindLibPart("{7A1C0E10-0000-4000-8000-0000000000B0}");
    }
    HostWorld::ReplaceLibPart(libInd, oldFile.string());
    double a = 0, b = 0;
    Int32 count = 0;
    API_AddParType** stored = nullptr;
    ACAPI_LibPart_GetParams(libInd, &a, &b, &count, &stored);
    HostWorld::ReplaceLibPart(libInd, newFile.string());
    for (auto _ : state) {
        state.PauseTiming();
        API_AddParType** list = nullptr;
        RARUrud::BMAddParHandleToAddParHandle(stored, &list);
        state.ResumeTiming();
        if (!Broken("merge")) RARUrud::UpdateParamsToActualLibrary(libInd, &list, false);
        state.PauseTiming();
        const bool merged = list != nullptr && RARUrud::GetParamIndex("inserted", list) >= 0 &&
                            BMGetHandleSize(reinterpret_cast<GSHandle>(list)) == static_cast<GSSize>((n + 1) * sizeof(API_AddParType));
        ACAPI_DisposeAddParHdl(&list);
        // Kept and the run goes on: the library cannot fit a complexity to runs that ended with an error.
        if (!merged) Fail("a list of " + std::to_string(n) + " parameters was not brought up to the library part");
        state.ResumeTiming();
    }
    ACAPI_DisposeAddParHdl(&stored);
    state.SetComplexityN(n);
}
BENCHMARK(BM_UpdateParamsToChangedLibrary)->Arg(100)->Arg(400)->Arg(1600)->Complexity();

}  // namespace

int main(int argc, char** argv)
{
    if (!RunBenchmarks(argc, argv)) return 1;
    return Finish();
}
