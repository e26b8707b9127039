// The headless host at survey scale, as a user runs it: tervalon-host (from the build tree, with the
// add-on and its extension beside it) runs generated scripts, and each run is measured as a whole
// process (wall time and peak memory from the system's accounting of the finished child):
//   - point import of 1,000,000 lines (targets: within 8 s and 1 GiB);
//   - plan and project save after 100,000 imported spot levels: the runs of "import, plan, save" paired
//     with runs of "import" alone, the difference being the plan and the save (targets: within 5 s; the
//     whole process within 0.5 GiB);
//   - spot levels placed with the add-on's tool in one input of 5,000, 20,000 and 100,000 clicks (target:
//     linear, the time per click at 100,000 within 1.5 times that at 5,000), each run paired with a run of
//     one click whose time (the program's start-up, the add-on loaded, the palette opened) is subtracted.
// Each prints min, median and max over its runs and "met" or "missed" for each target. The runs take
// minutes; --benchmark_filter picks one.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.hpp"

extern char** environ;

namespace {

using namespace BenchSupport;

constexpr int kRuns = 3;
constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

std::filesystem::path Folder()
{
    static const std::filesystem::path folder = [] {
        auto f = std::filesystem::temp_directory_path() / ("tervalon_bench_scale_" + std::to_string(::getpid()));
        std::filesystem::create_directories(f);
        return f;
    }();
    return folder;
}

// Survey points as delimited text: number;easting;northing;elevation.
std::string PointFile(int count)
{
    const std::filesystem::path path = Folder() / ("points_" + std::to_string(count) + ".csv");
    if (std::filesystem::exists(path)) return path.string();
    std::ofstream out(path, std::ios::binary);
    char line[160];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "%d;%.6f;%.6f;%.4f\n", i + 1, 148000.0 + (i % 1000) * 0.987654321098,
                      6399000.0 + (i / 1000) * 1.234567890123, 1.85 + (i % 97) * 0.013579246801);
        out << line;
    }
    return path.string();
}

// The point import through the file palette: the file chosen in the dialog, identifier first.
std::string ImportLines(int count)
{
    return "menu invoke 32503 6\nalert answer 1\nfile answer \"" + PointFile(count) +
           "\" \"dialog popup $panel 5 2\"\ndialog click 32472 2\nexpect count spot-level " + std::to_string(count) + "\n";
}

std::string Script(const std::string& name, const std::string& text)
{
    const std::filesystem::path path = Folder() / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
}

struct Run {
    double seconds = 0.0;
    double peakBytes = 0.0;
    bool ok = false;
};

// Runs tervalon-host on a script in a work folder of its own.
Run Host(const std::string& script)
{
    const std::string work = (Folder() / "work").string();
    std::filesystem::remove_all(work);
    std::vector<std::string> args{TERVALON_HOST_PATH, "--quiet", "--addon", TERVALON_ADDON_PATH, "--workdir", work, script};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    Run run;
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

void PointImportOfAMillionLines(benchmark::State& state)
{
    const std::string script = Script("import_1m.tvs", ImportLines(1000000));
    std::vector<double> seconds, peaks;
    for (auto _ : state) {
        for (int r = 0; r < kRuns; ++r) {
            const Run run = Host(script);
            if (!run.ok) state.SkipWithError("the import failed");
            seconds.push_back(run.seconds);
            peaks.push_back(run.peakBytes / kGiB);
        }
    }
    const Spread t = SpreadOf(seconds), m = SpreadOf(peaks);
    Report("point import, 1,000,000 lines: %.2f-%.2f-%.2f s (target 8 s: %s), peak %.2f-%.2f-%.2f GiB (target 1 GiB: %s)",
           t.min, t.median, t.max, Verdict(t.median <= 8.0), m.min, m.median, m.max, Verdict(m.median <= 1.0));
}
BENCHMARK(PointImportOfAMillionLines)->Iterations(1)->Unit(benchmark::kSecond);

void PlanAndSaveAfterAHundredThousand(benchmark::State& state)
{
    const std::string import = Script("import_100k.tvs", ImportLines(100000));
    const std::string planned =
        Script("plan_save_100k.tvs", ImportLines(100000) + "plan \"" + (Folder() / "plan.svg").string() + "\"\nproject save \"" +
                                         (Folder() / "project.tvp").string() + "\"\n");
    std::vector<double> seconds, peaks;
    for (auto _ : state) {
        for (int r = 0; r < kRuns; ++r) {
            const Run alone = Host(import), whole = Host(planned);
            if (!alone.ok || !whole.ok) state.SkipWithError("a run failed");
            seconds.push_back(whole.seconds - alone.seconds);
            peaks.push_back(whole.peakBytes / kGiB);
        }
    }
    const Spread t = SpreadOf(seconds), m = SpreadOf(peaks);
    Report("plan and project save after 100,000 spot levels: %.2f-%.2f-%.2f s (target 5 s: %s), peak of the whole "
           "process %.3f-%.3f-%.3f GiB (target 0.5 GiB: %s)",
           t.min, t.median, t.max, Verdict(t.median <= 5.0), m.min, m.median, m.max, Verdict(m.median <= 0.5));
}
BENCHMARK(PlanAndSaveAfterAHundredThousand)->Iterations(1)->Unit(benchmark::kSecond);

// The spot-level palette's tool with the clicks queued for one input, then cancelled.
std::string ToolScript(int clicks)
{
    std::string text = "menu invoke 32503 1\nmenu invoke 32503 2\n";
    char line[80];
    for (int i = 0; i < clicks; ++i) {
        std::snprintf(line, sizeof line, "input click %.3f %.3f\n", (i % 1000) * 1.5, (i / 1000) * 1.5);
        text += line;
    }
    text += "input cancel\ndialog click 32467 1\nexpect count spot-level " + std::to_string(clicks) + "\n";
    return Script("tool_" + std::to_string(clicks) + ".tvs", text);
}

void ToolInputOfManyClicks(benchmark::State& state)
{
    const int sizes[] = {5000, 20000, 100000};
    std::vector<double> perClick[3], startUp;
    const std::string one = ToolScript(1);
    for (auto _ : state) {
        for (int r = 0; r < kRuns; ++r) {
            for (int k = 0; k < 3; ++k) {
                // The run of one click right before: what the run costs besides its clicks.
                const Run base = Host(one), run = Host(ToolScript(sizes[k]));
                if (!run.ok || !base.ok) state.SkipWithError("the input failed");
                perClick[k].push_back((run.seconds - base.seconds) / (sizes[k] - 1));
                startUp.push_back(base.seconds);
            }
        }
    }
    std::vector<double> growth;
    for (size_t r = 0; r < perClick[0].size(); ++r) growth.push_back(perClick[2][r] / perClick[0][r]);
    const Spread g = SpreadOf(growth), big = SpreadOf(perClick[2]), s = SpreadOf(startUp);
    Report("100,000 spot levels placed with the tool in one input, start-up subtracted (a run of one click, paired: "
           "%.2f-%.2f-%.2f s): %.1f-%.1f-%.1f s; time per click at 100,000 / at 5,000: %.2f-%.2f-%.2f (target linear, "
           "within 1.5: %s)",
           s.min, s.median, s.max, big.min * 1e5, big.median * 1e5, big.max * 1e5, g.min, g.median, g.max, Verdict(g.median <= 1.5));
}
BENCHMARK(ToolInputOfManyClicks)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!RunBenchmarks(argc, argv)) return 1;
    PrintSummary();
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return 0;
}
