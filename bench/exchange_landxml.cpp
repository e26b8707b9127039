// Reading a LandXML file of 100,000 coordinate points with the add-on's reader (the host's XML layer,
// then the model), against a bare Xerces-C DOM parse of the same file. Reports the best time of each
// over the iterations and their ratio (reader / DOM), and the host's parse alone (what the model adds is
// the rest of the reader's time).
#include <benchmark/benchmark.h>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>

#include "GSXML/GSXML.hpp"
#include "IO/Location.hpp"
#include "exchange/LandXMLLoader.hpp"

namespace {

template <class F>
double Seconds(F f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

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

void LandXMLReaderAgainstDom(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const std::string path = WriteSurvey(count);
    xercesc::XMLPlatformUtils::Initialize();
    double bestDom = std::numeric_limits<double>::max();
    double bestReader = std::numeric_limits<double>::max();
    double bestHostParse = std::numeric_limits<double>::max();
    const IO::Location location(path.c_str());
    for (auto _ : state) {
        bestDom = std::min(bestDom, Seconds([&] { BareDomParse(path); }));
        bestHostParse = std::min(bestHostParse, Seconds([&] { GSXML::ReleaseXMLDoc(ParseXMLDoc(location)); }));
        bool read = false;
        GS::USize points = 0;
        bestReader = std::min(bestReader, Seconds([&] {
                                  LandXMLLoader loader;
                                  read = loader.LoadFromFile(&location);
                                  points = loader.cgPoints.points.GetSize();
                              }));
        if (!read || points != static_cast<GS::USize>(count)) state.SkipWithError("the survey was not read whole");
    }
    state.counters["points"] = count;
    state.counters["dom_ms"] = bestDom * 1000.0;
    state.counters["reader_ms"] = bestReader * 1000.0;
    state.counters["host_parse_ms"] = bestHostParse * 1000.0;
    state.counters["reader_over_dom"] = bestReader / bestDom;
    std::printf("LandXML reader over bare DOM parse, %d points: %.2f (reader %.1f ms, of which the host's parse "
                "%.1f ms; DOM %.1f ms)\n",
                count, bestReader / bestDom, bestReader * 1000.0, bestHostParse * 1000.0, bestDom * 1000.0);
    xercesc::XMLPlatformUtils::Terminate();
    std::remove(path.c_str());
}

}  // namespace

BENCHMARK(LandXMLReaderAgainstDom)->Arg(100000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
