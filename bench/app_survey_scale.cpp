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
// minutes; --benchmark_filter picks one. Every run is checked: the host must end normally with exit code 0
// (its script expects the count of spot levels each run makes), and the plan and the project file must be
// written; a run that fails fails the program.
//
// Steps that a check run breaks (TERVALON_BENCH_BREAK, see BenchSupport.hpp): "import" (the point file
// holds no line), "save" (the project is not saved), "tool" (no click reaches the tool).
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

// Survey points as delimited text: number;easting;northing;elevation. Broken, the file holds no line.
std::string PointFile(int count)
{
    const bool broken = Broken("import");
    const std::filesystem::path path = Folder() / ((broken ? "broken_" : "points_") + std::to_string(count) + ".csv");
    if (std::filesystem::exists(path)) return path.string();
    std::ofstream out(path, std::ios::binary);
    char line[160];
    for (int i = 0; i < count && !broken; ++i) {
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
    std::string failure;  // how the host ended when it failed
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
    const std::string name = std::filesystem::path(script).filename().string();
    run.failure = "tervalon-host on " + name + " did not start";
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    run.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.failure = run.ok                ? std::string()
                  : WIFSIGNALED(status) ? "tervalon-host on " + name + " was ended by signal " + std::to_string(WTERMSIG(status))
                                        : "tervalon-host on " + name + " failed with exit code " + std::to_string(WEXITSTATUS(status));
    return run;
}

// The first failure of the runs, empty when none failed.
std::string FailureOf(std::initializer_list<const Run*> runs)
{
    for (const Run* r : runs)
        if (!r->ok) return r->failure;
    return {};
}

// What is wrong with a file a run was to write, empty when nothing: it must be there and hold something.
std::string Written(const std::filesystem::path& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return !ec && size > 0 ? std::string() : path.filename().string() + " was not written";
}

void PointImportOfAMillionLines(benchmark::State& state)
{
    const int lines = Scaled(1000000, 1000);
    const std::string script = Script("import_1m.tvs", ImportLines(lines));
    std::vector<double> seconds, peaks;
    for (auto _ : state) {
        for (int r = 0; r < Rounds(kRuns); ++r) {
            const Run run = Host(script);
            if (!run.ok) return Fail(state, "point import of " + std::to_string(lines) + " lines: " + run.failure);
            seconds.push_back(run.seconds);
            peaks.push_back(run.peakBytes / kGiB);
        }
    }
    const Spread t = SpreadOf(seconds), m = SpreadOf(peaks);
    Report("point import, %d lines: %.2f-%.2f-%.2f s (target 8 s: %s), peak %.2f-%.2f-%.2f GiB (target 1 GiB: %s)", lines, t.min,
           t.median, t.max, Verdict(t.median <= 8.0), m.min, m.median, m.max, Verdict(m.median <= 1.0));
}
BENCHMARK(PointImportOfAMillionLines)->Iterations(1)->Unit(benchmark::kSecond);

void PlanAndSaveAfterAHundredThousand(benchmark::State& state)
{
    const int lines = Scaled(100000, 1000);
    const std::filesystem::path plan = Folder() / "plan.svg", project = Folder() / "project.tvp";
    const std::string import = Script("import_100k.tvs", ImportLines(lines));
    const std::string planned = Script("plan_save_100k.tvs", ImportLines(lines) + "plan \"" + plan.string() + "\"\n" +
                                                                (Broken("save") ? "" : "project save \"" + project.string() + "\"\n"));
    std::vector<double> seconds, peaks;
    for (auto _ : state) {
        for (int r = 0; r < Rounds(kRuns); ++r) {
            std::filesystem::remove(plan);
            std::filesystem::remove(project);
            const Run alone = Host(import), whole = Host(planned);
            std::string failure = FailureOf({&alone, &whole});
            if (failure.empty()) failure = Written(plan);
            if (failure.empty()) failure = Written(project);
            if (!failure.empty()) return Fail(state, "plan and project save after " + std::to_string(lines) + " spot levels: " + failure);
            seconds.push_back(whole.seconds - alone.seconds);
            peaks.push_back(whole.peakBytes / kGiB);
        }
    }
    const Spread t = SpreadOf(seconds), m = SpreadOf(peaks);
    Report("plan and project save after %d spot levels: %.2f-%.2f-%.2f s (target 5 s: %s), peak of the whole "
           "process %.3f-%.3f-%.3f GiB (target 0.5 GiB: %s)",
           lines, t.min, t.median, t.max, Verdict(t.median <= 5.0), m.min, m.median, m.max, Verdict(m.median <= 0.5));
}
BENCHMARK(PlanAndSaveAfterAHundredThousand)->Iterations(1)->Unit(benchmark::kSecond);

// The spot-level palette's tool with the clicks queued for one input, then cancelled. Broken, no click
// reaches the tool.
std::string ToolScript(int clicks)
{
    std::string text = "menu invoke 32503 1\nmenu invoke 32503 2\n";
    char line[80];
    const bool broken = Broken("tool");
    for (int i = 0; i < clicks && !broken; ++i) {
        std::snprintf(line, sizeof line, "input click %.3f %.3f\n", (i % 1000) * 1.5, (i / 1000) * 1.5);
        text += line;
    }
    text += "input cancel\ndialog click 32467 1\nexpect count spot-level " + std::to_string(clicks) + "\n";
    return Script("tool_" + std::to_string(clicks) + ".tvs", text);
}

void ToolInputOfManyClicks(benchmark::State& state)
{
    const int sizes[] = {Scaled(5000, 50), Scaled(20000, 200), Scaled(100000, 1000)};
    std::vector<double> perClick[3], startUp;
    const std::string one = ToolScript(1);
    for (auto _ : state) {
        for (int r = 0; r < Rounds(kRuns); ++r) {
            for (int k = 0; k < 3; ++k) {
                // The run of one click right before: what the run costs besides its clicks.
                const Run base = Host(one), run = Host(ToolScript(sizes[k]));
                if (const std::string failure = FailureOf({&base, &run}); !failure.empty())
                    return Fail(state, "spot levels placed with the tool: " + failure);
                perClick[k].push_back((run.seconds - base.seconds) / (sizes[k] - 1));
                startUp.push_back(base.seconds);
            }
        }
    }
    std::vector<double> growth;
    for (size_t r = 0; r < perClick[0].size(); ++r) growth.push_back(perClick[2][r] / perClick[0][r]);
    const Spread g = SpreadOf(growth), big = SpreadOf(perClick[2]), s = SpreadOf(startUp);
    Report("%d spot levels placed with the tool in one input, start-up subtracted (a run of one click, paired: "
           "%.2f-%.2f-%.2f s): %.1f-%.1f-%.1f s; time per click at %d / at %d: %.2f-%.2f-%.2f (target linear, "
           "within 1.5: %s)",
           sizes[2], s.min, s.median, s.max, big.min * sizes[2], big.median * sizes[2], big.max * sizes[2], sizes[2], sizes[0], g.min,
           g.median, g.max, Verdict(g.median <= 1.5));
}
BENCHMARK(ToolInputOfManyClicks)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv)
{
    if (!RunBenchmarks(argc, argv)) return 1;
    std::error_code ec;
    std::filesystem::remove_all(Folder(), ec);
    return Finish();
}
