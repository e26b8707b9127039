// The imports against the parse they cannot do without:
//   - a LandXML TIN surface of 100,352 faces over 50,625 points (a jittered grid whose faces are the
//     Delaunay ones), imported through the file palette as a user imports it: the first press in a fresh
//     process (the add-on loaded in it first, nothing else run before) against a cold bare Xerces-C DOM
//     parse of the same file in a fresh process of its own, paired round by round (which goes first
//     alternates), in processor time of each process (target: within 2.5x); the import repeated in the same
//     process (in a new project) is shown beside it, with the peak memory of the process;
//   - a LandXML file of 100,000 coordinate points: the add-on's reader (the host's XML layer, then the
//     model), the import's reading (reader and the plan of what it makes) and the whole command (dialog
//     answered, 100,000 spot levels made in the emulated host), each against a bare Xerces-C DOM parse
//     of the same file, in one process, one round of every side run first and not counted; the whole
//     command is also paired with the parse round by round (target: within 6x);
//   - a delimited file of 100,000 lines: the import's reading and the whole command, per line.
// After every timed run its result is checked: the TIN's import makes a spot level for each point and one
// terrain surface whose stored triangles are the file's faces; the coordinate points' reading and plan hold
// every point and their import makes a spot level of each; the delimited file's reading holds every line
// and its import makes a spot level of each; a DOM parse holds every point of the file. A run that fails
// these fails the program.
//
// Steps that a check run breaks (TERVALON_BENCH_BREAK, see BenchSupport.hpp): "tin" (the TIN's import does
// nothing), "dom" (the parse reads nothing), "points" (the coordinate points' import does nothing),
// "delimited" (the delimited file's import does nothing).
#include <benchmark/benchmark.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <random>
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
#include "foundation/RARUrud.hpp"

namespace {

using namespace BenchSupport;

constexpr double kCommandTarget = 6.0;  // the whole LandXML command within 6 times the bare parse
constexpr double kTinTarget = 2.5;      // the TIN's import, first press, within 2.5 times a cold parse
constexpr short kMenu = 32503, kFilePaletteItem = 6;
constexpr short kFilePalette = 32472, kLandXMLItem = 1;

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

// A bare DOM parse of a file: the seconds of the parse and of the document's release by `clock`, and the
// number of `tag` elements the document held (counted outside the timing), -1 when it did not parse.
// Broken, it reads nothing.
struct DomParse {
    double seconds = 0.0;
    long count = -1;
};

template <class Clock>
DomParse BareDomParse(const std::string& path, const char16_t* tag, Clock clock)
{
    DomParse result;
    double start = clock();
    xercesc::DOMDocument* document = nullptr;
    if (!Broken("dom")) {
        xercesc::XercesDOMParser parser;
        parser.setValidationScheme(xercesc::XercesDOMParser::Val_Never);
        parser.setDoNamespaces(false);
        parser.setLoadExternalDTD(false);
        parser.parse(path.c_str());
        document = parser.adoptDocument();
    }
    benchmark::DoNotOptimize(document);
    result.seconds = clock() - start;
    if (document == nullptr) return result;
    result.count = static_cast<long>(document->getElementsByTagName(tag)->getLength());
    start = clock();
    document->release();
    result.seconds += clock() - start;
    return result;
}

double WallNow() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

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
// time by `clock` from the command's start until the host has delivered the notifications of the new
// elements, and the number of objects the command made. Broken (`step`), the command does nothing.
template <class Command, class Clock = decltype(&WallNow)>
double RunImport(const std::string& path, const char* step, Command command, GS::USize* made, Clock clock = &WallNow)
{
    HostServices::NewProject(true);
    HostServices::DrainEventLoop();
    HostUI::FileAnswer answer;
    answer.path = path;
    HostUI::QueueFileAnswer(answer);
    HostUI::QueueAlertAnswer({1, std::nullopt, std::nullopt});
    const bool broken = Broken(step);
    const double start = clock();
    if (!broken) command();
    HostServices::DrainEventLoop();
    const double seconds = clock() - start;
    GS::Array<API_Guid> objects;
    ACAPI_Element_GetElemList(API_ObjectID, &objects);
    HostEmu::ClearLog();
    *made = objects.GetSize();
    return seconds;
}

// ---- the TIN, the first press in a fresh process ----------------------------------------------------------

struct Tin {
    std::string path;
    long points = 0, faces = 0;
    std::vector<double> x, y;                // each point's plan position, as the file gives it
    std::vector<std::array<long, 3>> corners;  // each face's points, in ascending order
};

// A TIN of grid x grid points about 1 m apart (each moved up to 0.1 m off the grid), written as civil
// software writes one: northing, easting and elevation with many decimals, each square cut by the diagonal
// that leaves the faces Delaunay.
Tin WriteTin(int grid)
{
    Tin tin;
    tin.path = "/tmp/tervalon_bench_tin_" + std::to_string(grid) + "_" + std::to_string(getpid()) + ".xml";
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> jitter(-0.1, 0.1);
    std::vector<double> x, y;  // easting and northing from the first point
    for (int i = 0; i < grid; ++i)
        for (int j = 0; j < grid; ++j) x.push_back(j + jitter(random)), y.push_back(i + jitter(random));
    std::ofstream out(tin.path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<LandXML xmlns=\"http://www.landxml.org/schema/LandXML-1.2\" version=\"1.2\">\n"
           "\t<Units><Metric areaUnit=\"squareMeter\" linearUnit=\"meter\" volumeUnit=\"cubicMeter\"/></Units>\n"
           "\t<Surfaces>\n\t\t<Surface name=\"Ground\">\n\t\t\t<Definition surfType=\"TIN\">\n\t\t\t\t<Pnts>\n";
    char line[200];
    for (std::size_t k = 0; k < x.size(); ++k) {
        const double z = 12.0 + 3.0 * std::sin(x[k] / 31.0) + 2.0 * std::cos(y[k] / 23.0);
        char north[40], east[40];
        std::snprintf(north, sizeof north, "%.9f", 6399000.0 + y[k]);
        std::snprintf(east, sizeof east, "%.9f", 148000.0 + x[k]);
        std::snprintf(line, sizeof line, "\t\t\t\t\t<P id=\"%zu\">%s %s %.9f</P>\n", k + 1, north, east, z);
        out << line;
        tin.x.push_back(std::strtod(east, nullptr));
        tin.y.push_back(std::strtod(north, nullptr));
    }
    out << "\t\t\t\t</Pnts>\n\t\t\t\t<Faces>\n";
    // Whether d lies inside the circle through the counter-clockwise a, b, c.
    auto inside = [&](int a, int b, int c, int d) {
        const double ax = x[a] - x[d], ay = y[a] - y[d], bx = x[b] - x[d], by = y[b] - y[d], cx = x[c] - x[d], cy = y[c] - y[d];
        return (ax * ax + ay * ay) * (bx * cy - by * cx) + (bx * bx + by * by) * (cx * ay - cy * ax) +
                   (cx * cx + cy * cy) * (ax * by - ay * bx) >
               0.0;
    };
    auto face = [&](int a, int b, int c) {
        std::snprintf(line, sizeof line, "\t\t\t\t\t<F>%d %d %d</F>\n", a + 1, b + 1, c + 1);
        out << line;
        std::array<long, 3> corners{a, b, c};
        std::sort(corners.begin(), corners.end());
        tin.corners.push_back(corners);
        ++tin.faces;
    };
    for (int i = 0; i + 1 < grid; ++i)
        for (int j = 0; j + 1 < grid; ++j) {
            const int p00 = i * grid + j, p01 = p00 + 1, p10 = p00 + grid, p11 = p10 + 1;
            if (inside(p00, p01, p11, p10)) {
                face(p00, p01, p10);
                face(p01, p11, p10);
            } else {
                face(p00, p01, p11);
                face(p00, p11, p10);
            }
        }
    out << "\t\t\t\t</Faces>\n\t\t\t</Definition>\n\t\t</Surface>\n\t</Surfaces>\n</LandXML>\n";
    tin.points = static_cast<long>(x.size());
    return tin;
}

const int kTinGrid = std::max(10, static_cast<int>(std::lround(std::sqrt(Scaled(225 * 225)))));  // 50,625 points, 100,352 faces

const Tin& TheTin()
{
    static const Tin tin = WriteTin(kTinGrid);
    return tin;
}

// What is wrong with the project after the TIN's import, empty when nothing: a spot level for each point,
// one terrain surface, each face of the file one of its stored triangles (the surface may hold more,
// outside its fill, where the points' hull reaches beyond the faces).
std::string CheckTinImport(const Tin& tin)
{
    GS::Array<API_Guid> objects;
    ACAPI_Element_GetElemList(API_ObjectID, &objects);
    long spots = 0;
    std::vector<API_Guid> surfaces;
    for (const API_Guid& g : objects) {
        if (addOn->IsSameLib(g, Tervalon::SubTypeSpotLevel, true)) ++spots;
        if (addOn->IsSameLib(g, Tervalon::SubTypeSurface, true)) surfaces.push_back(g);
    }
    if (spots != tin.points) return std::to_string(spots) + " spot levels made of " + std::to_string(tin.points) + " points";
    if (surfaces.size() != 1) return std::to_string(surfaces.size()) + " terrain surfaces made instead of one";
    API_Element element{};
    element.header.guid = surfaces[0];
    API_ElementMemo memo{};
    if (ACAPI_Element_Get(&element) != NoError || ACAPI_Element_GetMemo(surfaces[0], &memo, APIMemoMask_AddPars) != NoError)
        return "the surface cannot be read";
    TypVektor<Geometry::Triangle3D> triangles;
    Tervalon::GetTrianglesFromTervaSurface(&element, memo.params, triangles, nullptr);
    ACAPI_DisposeElemMemoHdls(&memo);
    // The points by their position to a tenth of a millimetre (they lie far further apart).
    auto key = [](double x, double y) { return std::make_pair(std::llround(x * 1e4), std::llround(y * 1e4)); };
    std::map<std::pair<long long, long long>, long> pointAt;
    for (std::size_t k = 0; k < tin.x.size(); ++k) pointAt[key(tin.x[k], tin.y[k])] = static_cast<long>(k);
    std::map<std::array<long, 3>, int> found;
    for (const std::array<long, 3>& f : tin.corners) found[f] = 0;
    for (GS::UIndex t = 0; t < triangles.GetSize(); ++t) {
        std::array<long, 3> corners{-1, -1, -1};
        for (int k = 0; k < 3; ++k) {
            const auto at = pointAt.find(key(triangles[t][k].x, triangles[t][k].y));
            if (at != pointAt.end()) corners[static_cast<std::size_t>(k)] = at->second;
        }
        std::sort(corners.begin(), corners.end());
        const auto face = found.find(corners);
        if (face != found.end()) ++face->second;
    }
    long kept = 0;
    for (const auto& [corners, times] : found) kept += times == 1;
    if (kept != tin.faces)
        return std::to_string(kept) + " of " + std::to_string(tin.faces) + " faces stored once as triangles (of " +
               std::to_string(triangles.GetSize()) + ")";
    return {};
}

// The user's import through the file palette, in a new project made before; its processor seconds and
// its check, with the peak memory of the process right after it in *peakBytes when given.
double ImportTin(const Tin& tin, std::string* error, double* peakBytes = nullptr)
{
    HostServices::NewProject(true);
    HostServices::DrainEventLoop();
    if (HostUI::FindWindow(kFilePalette) == 0) HostServices::InvokeMenu(kMenu, kFilePaletteItem);
    HostServices::DrainEventLoop();
    if (HostUI::FindWindow(kFilePalette) == 0) {
        *error = "the file palette does not open";
        return -1.0;
    }
    HostUI::FileAnswer answer;
    answer.path = tin.path;
    HostUI::QueueFileAnswer(answer);
    HostUI::QueueAlertAnswer({1, std::nullopt, std::nullopt});
    const bool broken = Broken("tin");
    return TimedAndChecked(
        [&] {
            if (!broken) HostUI::Click(kFilePalette, kLandXMLItem);
            HostServices::DrainEventLoop();
        },
        [&] { return CheckTinImport(tin); }, error, peakBytes);
}

void TinImportProcess(FreshRun& run)
{
    const Tin& tin = TheTin();
    if (!LoadAddOn()) return run.SetError("the add-on does not load");
    std::string error;
    run.first = ImportTin(tin, &error, &run.peakBytes);
    if (!error.empty()) return run.SetError("the first import: " + error);
    run.repeat = ImportTin(tin, &error);
    if (!error.empty()) run.SetError("the repeated import: " + error);
}

void ColdDomProcess(FreshRun& run)
{
    const Tin& tin = TheTin();
    xercesc::XMLPlatformUtils::Initialize();
    const DomParse parse = BareDomParse(tin.path, u"P", &ProcessSeconds);
    run.peakBytes = PeakBytes();
    if (parse.count != tin.points)
        return run.SetError("the parse holds " + std::to_string(parse.count) + " points of " + std::to_string(tin.points));
    run.first = parse.seconds;
}

FirstPresses tinImports;

void TinImportAgainstColdDom(benchmark::State& state)
{
    TheTin();  // written once, before the rounds
    for (auto _ : state) {
        if (!tinImports.Run("the TIN's import", Rounds(7), TinImportProcess, ColdDomProcess))
            return state.SkipWithError(Failures().back().c_str());
        state.SetIterationTime(Median(tinImports.first));
    }
    state.counters["ratio"] = Median(tinImports.ratio);
    const Tin& tin = TheTin();
    tinImports.Report("LandXML TIN of " + std::to_string(tin.faces) + " faces over " + std::to_string(tin.points) + " points, import",
                      "a cold bare DOM parse of the same file", kTinTarget, 0.0);
}

// ---- coordinate points and delimited lines, warm in one process --------------------------------------------

void LandXMLImportAgainstDom(benchmark::State& state)
{
    const int count = Scaled(static_cast<int>(state.range(0)), 1000);
    const std::string path = WriteSurvey(count);
    xercesc::XMLPlatformUtils::Initialize();
    if (!LoadAddOn()) return Fail(state, "the add-on does not load");
    double dom = std::numeric_limits<double>::max(), reader = dom, reading = dom, command = dom;
    std::vector<double> paired;  // the command over the parse, round by round
    const IO::Location location(path.c_str());
    // What went wrong in a run, empty when nothing.
    std::string fault;
    auto expect = [&](const char* run, std::size_t got) {
        if (fault.empty() && got != static_cast<std::size_t>(count))
            fault = std::string(run) + " holds " + std::to_string(got) + " of " + std::to_string(count) + " points";
    };
    // One round of each side first, not counted: every side then runs warm.
    {
        BareDomParse(path, u"CgPoint", &WallNow);
        LandXMLLoader loader;
        loader.LoadFromFile(&location);
        LandXMLImport::MakePlan(loader, {0, 0}, GS::UniString("survey"));
        GS::USize made = 0;
        RunImport(path, "", [] { addOn->LoadLandXML(); }, &made);
    }
    for (auto _ : state) {
        const DomParse parse = BareDomParse(path, u"CgPoint", &WallNow);
        expect("the DOM parse", static_cast<std::size_t>(std::max(0L, parse.count)));
        dom = std::min(dom, parse.seconds);
        std::size_t planned = 0;
        reader = std::min(reader, WallSeconds([&] {
                              LandXMLLoader loader;
                              loader.LoadFromFile(&location);
                              planned = loader.cgPoints.points.GetSize();
                          }));
        expect("the reader's model", planned);
        reading = std::min(reading, WallSeconds([&] {
                               LandXMLLoader loader;
                               loader.LoadFromFile(&location);
                               planned = LandXMLImport::MakePlan(loader, {0, 0}, GS::UniString("survey")).points.size();
                           }));
        expect("the import's plan", planned);
        GS::USize made = 0;
        const double commandRound = RunImport(path, "points", [] { addOn->LoadLandXML(); }, &made);
        expect("the project after the import", made);
        if (!fault.empty()) return Fail(state, "LandXML, " + std::to_string(count) + " points: " + fault);
        command = std::min(command, commandRound);
        paired.push_back(commandRound / parse.seconds);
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
           count, Verdict(reading <= 2 * dom), Verdict(command <= 2 * dom));
    const Spread r = SpreadOf(paired);
    if (!paired.empty())
        Report("LandXML, %d points: the whole import command over the bare DOM parse, paired, both warm (one round of "
               "each not counted): %.2f-%.2f-%.2f over %zu rounds (target 6x: %s)",
               count, r.min, r.median, r.max, paired.size(), Verdict(r.median <= kCommandTarget));
    HostServices::UnloadAddOn();
    xercesc::XMLPlatformUtils::Terminate();
    std::remove(path.c_str());
}

void PointImportPerLine(benchmark::State& state)
{
    const int count = Scaled(static_cast<int>(state.range(0)), 1000);
    const std::string path = WritePoints(count);
    if (!LoadAddOn()) return Fail(state, "the add-on does not load");
    addOn->separator = CSVImportSettings::Semicolon;
    addOn->columnLayout = CSVImportSettings::IdXYZ;
    CSVImportSettings settings = CSVImportSettings::Of(*addOn);
    double reading = std::numeric_limits<double>::max(), command = reading;
    for (auto _ : state) {
        PointImport::FileContent content;
        reading = std::min(reading, WallSeconds([&] { PointImport::ReadFile(IO::Location(path.c_str()), settings, &content, nullptr); }));
        GS::USize made = 0;
        command = std::min(command, RunImport(path, "delimited",
                                              [&] {
                                                  settings.StoreIn(*addOn);
                                                  addOn->LoadXYZ();
                                              },
                                              &made));
        if (content.points.size() != static_cast<std::size_t>(count) || made != static_cast<GS::USize>(count))
            return Fail(state, "delimited points, " + std::to_string(count) + " lines: the reading holds " +
                                   std::to_string(content.points.size()) + " and the import made " + std::to_string(made));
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

BENCHMARK(TinImportAgainstColdDom)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(LandXMLImportAgainstDom)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(PointImportPerLine)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (!RunBenchmarks(argc, argv)) return 1;
    std::remove(TheTin().path.c_str());
    return Finish();
}
