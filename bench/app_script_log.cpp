// `expect log` checks after every action of a long run: the host log grows by a line per action and
// each check looks for a text in it. Reports the time for runs of up to 50,000 lines; the fitted
// complexity stays close to linear in the number of lines (a check reads the lines holding the text's
// rarest whole word or three-byte sequence, not the whole log). Every check must find its line once; a
// check that fails fails the program.
//
// Steps that a check run breaks (TERVALON_BENCH_BREAK, see BenchSupport.hpp): "log" (an action writes no
// line).
#include <benchmark/benchmark.h>

#include <exception>
#include <string>

#include "BenchSupport.hpp"
#include "HostEmu.hpp"
#include "Script.hpp"

namespace {

using namespace BenchSupport;

void ExpectLogAfterEachAction(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    Script::Context ctx;
    ctx.file = "<bench>";
    ctx.quiet = true;
    for (auto _ : state) {
        try {
            Script::ExecuteLine(ctx, "log clear");
            for (int i = 0; i < lines; ++i) {
                const std::string step = "element " + std::to_string(i) + " placed";
                if (!Broken("log")) HostEmu::Log(step + " on layer 2");
                Script::ExecuteLine(ctx, "expect log \"" + step + "\" count=1");
            }
        } catch (const std::exception& e) {
            // Kept and the run goes on: the library cannot fit a complexity to runs that ended with an error.
            Fail("a run of " + std::to_string(lines) + " lines: " + e.what());
        }
    }
    state.SetComplexityN(lines);
    state.counters["lines"] = lines;
}
BENCHMARK(ExpectLogAfterEachAction)->RangeMultiplier(4)->Range(1 << 10, Scaled(50000, 1 << 10))->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!RunBenchmarks(argc, argv)) return 1;
    return Finish();
}
