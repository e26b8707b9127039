// `expect log` checks after every action of a long run: the host log grows by a line per action and
// each check looks for a text in it. Reports the time for runs of up to 50,000 lines; the fitted
// complexity stays close to linear in the number of lines (a check reads the lines holding the text's
// rarest whole word or three-byte sequence, not the whole log).
#include <benchmark/benchmark.h>

#include <string>

#include "HostEmu.hpp"
#include "Script.hpp"

namespace {

void ExpectLogAfterEachAction(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    Script::Context ctx;
    ctx.file = "<bench>";
    ctx.quiet = true;
    for (auto _ : state) {
        Script::ExecuteLine(ctx, "log clear");
        for (int i = 0; i < lines; ++i) {
            const std::string step = "element " + std::to_string(i) + " placed";
            HostEmu::Log(step + " on layer 2");
            Script::ExecuteLine(ctx, "expect log \"" + step + "\" count=1");
        }
    }
    state.SetComplexityN(lines);
    state.counters["lines"] = lines;
}
BENCHMARK(ExpectLogAfterEachAction)->RangeMultiplier(4)->Range(1 << 10, 50000)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
