// Readers of the third-party survey files (copies in tests/data, whose README gives their sources) and small
// independent helpers used as reference truths by the geometry tests.
#pragma once
#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace GeoTest {

struct SurveyPoint {
    int number = 0;
    double x = 0.0;  // easting
    double y = 0.0;  // northing
    double z = 0.0;
};

inline std::string TestDataPath(const std::string& name)
{
    return std::string(TERVALON_TESTDATA_DIR) + "/" + name;
}

// "number,northing,easting,elevation,description" lines.
inline std::vector<SurveyPoint> ReadAsc(const std::string& name)
{
    std::vector<SurveyPoint> pts;
    std::ifstream in(TestDataPath(name));
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream ss(line);
        std::string f[4];
        for (auto& s : f) std::getline(ss, s, ',');
        if (f[0].empty()) continue;
        SurveyPoint p;
        p.number = std::stoi(f[0]);
        p.y = std::stod(f[1]);
        p.x = std::stod(f[2]);
        p.z = std::stod(f[3]);
        pts.push_back(p);
    }
    return pts;
}

// One break line per line: point numbers joined by '-'.
inline std::vector<std::vector<int>> ReadBrk(const std::string& name)
{
    std::vector<std::vector<int>> lines;
    std::ifstream in(TestDataPath(name));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<int> nums;
        std::stringstream ss(line);
        std::string tok;
        while (std::getline(ss, tok, '-')) {
            if (!tok.empty()) nums.push_back(std::stoi(tok));
        }
        if (!nums.empty()) lines.push_back(nums);
    }
    return lines;
}

// The points of an .asc file with its break lines as chains of indices into the points (point numbers
// the file lacks are left out; a chain of fewer than two known points is dropped).
struct IndexedSurvey {
    std::vector<SurveyPoint> points;
    std::vector<std::vector<int>> lines;
};

inline IndexedSurvey ReadIndexedSurvey(const std::string& asc, const std::string& brk)
{
    IndexedSurvey s;
    s.points = ReadAsc(asc);
    std::map<int, int> byNumber;
    for (std::size_t i = 0; i < s.points.size(); ++i) byNumber[s.points[i].number] = static_cast<int>(i);
    for (const std::vector<int>& numbers : ReadBrk(brk)) {
        std::vector<int> chain;
        for (int n : numbers)
            if (auto it = byNumber.find(n); it != byNumber.end()) chain.push_back(it->second);
        if (chain.size() >= 2) s.lines.push_back(chain);
    }
    return s;
}

// ---- LandXML TINs --------------------------------------------------------------------------------------
// The TIN surfaces of a LandXML file, read by a plain scan of its text (no XML library, no regular
// expressions: the tests check the add-on's own reader against this one). It knows what the files of
// tests/data hold: the linear unit of "Metric" or "Imperial", and per "Surface" its name, the attributes
// of its "Definition", its points ("P": the id and the numbers of its text, northing first) and faces
// ("F": three point ids; "i" of 1 marks an invisible face). Comments and CDATA are not looked at.
struct TinPoint {
    std::string id;
    double northing = 0.0, easting = 0.0, elevation = 0.0;
};

struct TinFace {
    std::array<std::string, 3> ids;
    bool invisible = false;
};

struct TinSurface {
    std::string name;
    std::map<std::string, std::string> definition;  // the attributes of "Definition"
    std::vector<TinPoint> points;
    std::vector<TinFace> faces;

    const TinPoint& Point(const std::string& id) const
    {
        for (const TinPoint& p : points)
            if (p.id == id) return p;
        throw std::out_of_range("no point " + id);
    }
    double Number(const std::string& attribute) const { return std::stod(definition.at(attribute)); }
};

struct TinFile {
    std::string linearUnit;  // empty when the file names none
    std::vector<TinSurface> surfaces;
};

namespace LandXmlScan {

constexpr std::size_t None = std::string::npos;

// The start ('<') of the first element `tag` at or after `from`, before `end`; None when there is none.
inline std::size_t Find(const std::string& text, const std::string& tag, std::size_t from, std::size_t end)
{
    const std::string open = "<" + tag;
    for (std::size_t at = text.find(open, from); at != None && at < end; at = text.find(open, at + 1)) {
        const std::size_t after = at + open.size();
        if (after < text.size() && std::string(" \t\r\n/>").find(text[after]) != None) return at;
    }
    return None;
}

// The attributes of the start tag at `at`.
inline std::map<std::string, std::string> Attributes(const std::string& text, std::size_t at)
{
    std::map<std::string, std::string> out;
    const std::size_t close = text.find('>', at);
    std::size_t p = text.find_first_of(" \t\r\n", at);
    while (p < close) {
        const std::size_t name = text.find_first_not_of(" \t\r\n/", p);
        const std::size_t equals = text.find('=', name);
        if (name >= close || equals >= close) break;
        const char quote = text[equals + 1];
        const std::size_t end = text.find(quote, equals + 2);
        out[text.substr(name, equals - name)] = text.substr(equals + 2, end - equals - 2);
        p = end + 1;
    }
    return out;
}

// The text between the start tag at `at` and the next tag (empty for an empty element).
inline std::string Content(const std::string& text, std::size_t at)
{
    const std::size_t close = text.find('>', at);
    if (close == None || text[close - 1] == '/') return std::string();
    return text.substr(close + 1, text.find('<', close) - close - 1);
}

inline std::vector<std::string> Tokens(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string token; in >> token;) out.push_back(token);
    return out;
}

}  // namespace LandXmlScan

inline TinFile ReadLandXmlTins(const std::string& name)
{
    using namespace LandXmlScan;
    std::ifstream file(TestDataPath(name), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    const std::string text = bytes.str();
    TinFile tin;
    for (const char* system : {"Metric", "Imperial"}) {
        const std::size_t at = Find(text, system, 0, text.size());
        if (at != None && Attributes(text, at).count("linearUnit")) tin.linearUnit = Attributes(text, at).at("linearUnit");
    }
    for (std::size_t at = Find(text, "Surface", 0, text.size()); at != None;) {
        const std::size_t end = std::min(text.find("</Surface>", at), text.size());
        TinSurface surface;
        surface.name = Attributes(text, at)["name"];
        const std::size_t definition = Find(text, "Definition", at, end);
        if (definition != None) surface.definition = Attributes(text, definition);
        for (std::size_t p = Find(text, "P", at, end); p != None; p = Find(text, "P", p + 1, end)) {
            const std::vector<std::string> numbers = Tokens(Content(text, p));
            TinPoint point;
            point.id = Attributes(text, p)["id"];
            point.northing = std::stod(numbers.at(0));
            point.easting = std::stod(numbers.at(1));
            point.elevation = numbers.size() > 2 ? std::stod(numbers[2]) : 0.0;
            surface.points.push_back(point);
        }
        for (std::size_t f = Find(text, "F", at, end); f != None; f = Find(text, "F", f + 1, end)) {
            const std::vector<std::string> ids = Tokens(Content(text, f));
            TinFace face;
            for (int k = 0; k < 3; ++k) face.ids[static_cast<std::size_t>(k)] = ids.at(static_cast<std::size_t>(k));
            face.invisible = Attributes(text, f)["i"] == "1";
            surface.faces.push_back(face);
        }
        tin.surfaces.push_back(std::move(surface));
        at = Find(text, "Surface", end, text.size());
    }
    return tin;
}

struct P2 {
    double x, y;
};

inline double Cross(const P2& o, const P2& a, const P2& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Convex hull (monotone chain, strictly convex, counter-clockwise, not closed).
inline std::vector<P2> ConvexHull(std::vector<P2> p)
{
    std::sort(p.begin(), p.end(), [](const P2& a, const P2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    p.erase(std::unique(p.begin(), p.end(), [](const P2& a, const P2& b) { return a.x == b.x && a.y == b.y; }), p.end());
    if (p.size() < 3) return p;
    std::vector<P2> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    h.resize(k - 1);
    return h;
}

inline double PolygonArea(const std::vector<P2>& p)
{
    long double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const P2& u = p[i];
        const P2& v = p[(i + 1) % p.size()];
        a += (long double)u.x * v.y - (long double)v.x * u.y;
    }
    return static_cast<double>(a / 2);
}

}  // namespace GeoTest
