// Readers of the third-party survey files (copies in tests/data, whose README gives their sources) and small
// independent helpers used as reference truths by the geometry tests.
#pragma once
#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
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
