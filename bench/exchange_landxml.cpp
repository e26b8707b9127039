// The imports against the parse they cannot do without, in one run:
//   - a LandXML file of 100,000 coordinate points: the add-on's reader (the host's XML layer, then the
//     model), the import's reading (reader and the plan of what it makes) and the whole command (dialog
//     answered, 100,000 spot levels made in the emulated host), each against a bare Xerces-C DOM parse
//     of the same file;
//   - a delimited file of 100,000 lines: the import's reading and the whole command, per line.
// Each reports the best time over its iterations; the ratios are printed at the end of the run. The whole
// LandXML command is also paired with the DOM parse round by round: min, median and max of that ratio,
// with "met" or "missed" against the target (within 6x). Both sides are warmed alike: one round of every
// side runs before the counted rounds and is not counted (a cold DOM parse takes several times its warm
// time, and the output says so). Both sides run with the heap kept warm (freed memory kept, as in a
// long-running host).
#include <benchmark/benchmark.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "BenchSupport.hpp"
#include "GSXML/GSXML.hpp"
#include "HostEmu.hpp"
#include "HostServices.hpp"
#include "HostUI.hpp"
#include "HostWorld.hpp"
#include "IO/Location.hpp"
#include "core/Tervalon.hpp"
#include "exchange/LandXMLImport.hpp"
#include "exchange/LandXMLLoader.hpp"
#include "exchange/PointImport.hpp"

namespace {

using namespace BenchSupport;

constexpr double kCommandTarget = 6.0;  // the whole LandXML command within 6 times the bare parse

// Points laid out as in surveys written by civil software: northing, easting and elevation with many
// decimals, one "CgPoint" per line.
std::string WriteSurvey(int count)
{
    const std::string path = "/tmp/tervalon_bench_landxml_" + std::to_string(count) + ".xml";
    std::ofstream out(path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\" version=\"1.2\">\n"
           "\t<Units><Metric areaUnit=\"squareMeter\" linearUnit=\"meter\" volumeUnit=\"cubicMeter\"/></Units>\n"
           "\t<CgPoints>\n";
    char line[160];
    for (int i = 0; i < count; ++i) {
        const double northing = 6399000.0 + (i / 1000) * 1.234567890123;
        const double easting = 148000.0 + (i % 1000) * 0.987654321098;
        const double elevation = 1.85 + (i % 97) * 0.013579246801;
        std::snprintf(line, sizeof line, "\t\t<CgPoint name=\"%d\">%.12f %.12f %.12f</CgPoint>\n", i + 1, northing,
                      easting, elevation);
        out << line;
    }
    out << "\t</CgPoints>\n</LandXML>\n";
    return path;
}

// The same kind of survey as delimited text: number;easting;northing;elevation.
std::string WritePoints(int count)
{
    const std::string path = "/tmp/tervalon_bench_points_" + std::to_string(count) + ".csv";
    std::ofstream out(path, std::ios::binary);
    char line[160];
    for (int i = 0; i < count; ++i) {
        std::snprintf(line, sizeof line, "%d;%.6f;%.6f;%.4f\r\n", i + 1, 148000.0 + (i % 1000) * 0.987654321098,
                      6399000.0 + (i / 1000) * 1.234567890123, 1.85 + (i % 97) * 0.013579246801);
        out << line;
    }
    return path;
}

void BareDomParse(const std::string& path)
{
    xercesc::XercesDOMParser parser;
    parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
    parser.setDoNamespaces(false);
    parser.setLoadExternalDTD(false);
    parser.parse(path.c_str());
    xercesc::DOMDocument* document = parser.adoptDocument();
    benchmark::DoNotOptimize(document);
    if (document != nullptr) document->release();
}

// The add-on loaded into the emulated host with a new project, as tervalon-host runs it.
bool LoadAddOn()
{
    HostEmu::SetStrict(false);
    HostServices::UnloadAddOn();
    HostUI::Reset();
    HostEmu::ResetProject();
    HostWorld::ResetProject();
    std::string error;
    if (!HostWorld::LoadBuiltInLibrary(&error)) return false;
    HostServices::SetPreferencesFile((std::filesystem::temp_directory_path() / "tervalon_bench_prefs.json").string());
    // Where the build puts the add-on: its extension beside it names the categories of new elements.
    const std::filesystem::path addon =
        std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "addon" / "Tervalon.so";
    if (!HostServices::LoadAddOnEntryPoints(TestSupport::LinkedEntryPoints(), addon.string(), &error) || addOn == nullptr)
        return false;
    HostServices::NewProject();
    HostServices::DrainEventLoop();
    return true;
}

// Runs a command whose file dialog chooses `path` and whose closing alert is answered, in a new project
// (made before the clock starts, so that dropping the elements of the run before is not counted); the
// time from the command's start until the host has delivered the notifications of the new elements, and
// the number of objects the command made.
template <class Command>
double RunImport(const std::string& path, Command command, GS::USize* made)
{
    HostServices::NewProject(true);
    HostServices::DrainEventLoop();
    HostUI::FileAnswer answer;
    answer.path = path;
    HostUI::QueueFileAnswer(answer);
    HostUI::QueueAlertAnswer({1, std::nullopt, std::nullopt});
    const double seconds = WallSeconds([&] {
        command();
        HostServices::DrainEventLoop();
    });
    GS::Array<API_Guid> objects;
    ACAPI_Element_GetElemList(API_ObjectID, &objects);
    HostEmu::ClearLog();
    *made = objects.GetSize();
    return seconds;
}

void LandXMLImportAgainstDom(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string path = WriteSurvey(count);
    xercesc::XMLPlatformUtils::Initialize();
    if (!LoadAddOn()) {
        state.SkipWithError("the add-on does not load");
        return;
    }
    double dom = std::numeric_limits<double>::max(), reader = dom, reading = dom, command = dom;
    std::vector<double> paired;  // the command over the parse, round by round
    const IO::Location location(path.c_str());
    // One round of each side first, not counted: every side then runs warm.
    {
        BareDomParse(path);
        LandXMLLoader loader;
        loader.LoadFromFile(&location);
        LandXMLImport::MakePlan(loader, {0, 0}, GS::UniString("survey"));
        GS::USize made = 0;
        RunImport(path, [] { addOn->LoadLandXML(); }, &made);
    }
    for (auto _ : state) {
        const double domRound = WallSeconds([&] { BareDomParse(path); });
        dom = std::min(dom, domRound);
        std::size_t planned = 0;
        reader = std::min(reader, WallSeconds([&] {
                              LandXMLLoader loader;
                              loader.LoadFromFile(&location);
                              planned = loader.cgPoints.points.GetSize();
                          }));
        reading = std::min(reading, WallSeconds([&] {
                               LandXMLLoader loader;
                               loader.LoadFromFile(&location);
                               planned = LandXMLImport::MakePlan(loader, {0, 0}, GS::UniString("survey")).points.size();
                           }));
        GS::USize made = 0;
        const double commandRound = RunImport(path, [] { addOn->LoadLandXML(); }, &made);
        command = std::min(command, commandRound);
        paired.push_back(commandRound / domRound);
        if (planned != static_cast<std::size_t>(count) || made != static_cast<GS::USize>(count))
            state.SkipWithError("the survey was not imported whole");
    }
    state.counters["dom_ms"] = dom * 1000.0;
    state.counters["reading_over_dom"] = reading / dom;
    state.counters["command_over_dom"] = command / dom;
    Report("LandXML, %d points: bare DOM parse %.1f ms; reader %.1f ms (%.2fx); the import's reading %.1f ms (%.2fx); "
           "the whole import command %.0f ms (%.1fx, %.2f us per point)",
           count, dom * 1e3, reader * 1e3, reader / dom, reading * 1e3, reading / dom, command * 1e3, command / dom,
           command * 1e6 / count);
    Report("LandXML, %d points, target: the import within 2x the bare DOM parse: %s by the reading, %s by the whole "
           "import command",
           count, reading <= 2 * dom ? "met" : "MISSED", command <= 2 * dom ? "met" : "MISSED");
    std::sort(paired.begin(), paired.end());
    if (!paired.empty())
        Report("LandXML, %d points: the whole import command over the bare DOM parse, paired, both warm (one round of "
               "each not counted): %.2f-%.2f-%.2f over %zu rounds (target 6x: %s)",
               count, paired.front(), paired[paired.size() / 2], paired.back(), paired.size(),
               Verdict(paired[paired.size() / 2] <= kCommandTarget));
    HostServices::UnloadAddOn();
    xercesc::XMLPlatformUtils::Terminate();
    std::remove(path.c_str());
}

void PointImportPerLine(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string path = WritePoints(count);
    if (!LoadAddOn()) {
        state.SkipWithError("the add-on does not load");
        return;
    }
    addOn->separator = CSVImportSettings::Semicolon;
    addOn->columnLayout = CSVImportSettings::IdXYZ;
    CSVImportSettings settings = CSVImportSettings::Of(*addOn);
    double reading = std::numeric_limits<double>::max(), command = reading;
    for (auto _ : state) {
        PointImport::FileContent content;
        reading = std::min(reading, WallSeconds([&] { PointImport::ReadFile(IO::Location(path.c_str()), settings, &content, nullptr); }));
        GS::USize made = 0;
        command = std::min(command, RunImport(
                                        path,
                                        [&] {
                                            settings.StoreIn(*addOn);
                                            addOn->LoadXYZ();
                                        },
                                        &made));
        if (content.points.size() != static_cast<std::size_t>(count) || made != static_cast<GS::USize>(count))
            state.SkipWithError("the file was not imported whole");
    }
    state.counters["reading_us_per_line"] = reading * 1e6 / count;
    state.counters["command_us_per_line"] = command * 1e6 / count;
    Report("Delimited points, %d lines: the import's reading %.1f ms (%.3f us per line); the whole import command %.0f ms "
           "(%.2f us per line)",
           count, reading * 1e3, reading * 1e6 / count, command * 1e3, command * 1e6 / count);
    HostServices::UnloadAddOn();
    std::remove(path.c_str());
}

}  // namespace

BENCHMARK(LandXMLImportAgainstDom)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(PointImportPerLine)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The heap kept warm for both sides, so neither pays for fresh pages the other left.
    KeepHeapWarm();
    if (!RunBenchmarks(argc, argv)) return 1;
    PrintSummary();
    return 0;
}
