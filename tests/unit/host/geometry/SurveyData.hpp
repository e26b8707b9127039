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
    // A file that can't be opened yields no lines and so an empty result, with no error; callers
    // check the count.
    std::ifstream in(TestDataPath(name));
    std::string line;
    while (std::getline(in, line)) {
        std::stringstream ss(line);
        std::string f[4];
        // Reads only the first four fields, so a comma inside the description does no harm.
        for (auto& s : f) std::getline(ss, s, ',');
        // Skips blank lines, on which std::stoi would throw.
        if (f[0].empty()) continue;
        SurveyPoint p;
        p.number = std::stoi(f[0]);
        // Northing comes before easting in the file, hence y before x.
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
        // "12-13-14" gives {12, 13, 14}; a minus sign would be taken as a separator too.
        while (std::getline(ss, tok, '-')) {
            if (!tok.empty()) nums.push_back(std::stoi(tok));
        }
        if (!nums.empty()) lines.push_back(nums);
    }
    return lines;
}

struct P2 {
    double x, y;
};

// Twice the signed area of triangle o, a, b: positive when b lies left of the line from o to a,
// zero when collinear.
inline double Cross(const P2& o, const P2& a, const P2& b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

// Convex hull (monotone chain, strictly convex, counter-clockwise, not closed).
inline std::vector<P2> ConvexHull(std::vector<P2> p)
{
    std::sort(p.begin(), p.end(), [](const P2& a, const P2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    // std::unique drops only adjacent equals, so it relies on the sort.
    p.erase(std::unique(p.begin(), p.end(), [](const P2& a, const P2& b) { return a.x == b.x && a.y == b.y; }), p.end());
    if (p.size() < 3) return p;
    std::vector<P2> h(2 * p.size());
    size_t k = 0;
    // Lower chain, left to right: popping on <= 0 also removes collinear points.
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    // Upper chain, right to left; t keeps the pops from eating into the finished lower chain.
    // Collinear (0, 0), (1, 1), (2, 2) end as just the two outer points.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && Cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) --k;
        h[k++] = p[i - 1];
    }
    // The upper chain ends on p[0] again; drop that repeat.
    h.resize(k - 1);
    return h;
}

// Shoelace sum, positive for counter-clockwise rings: the unit square sums to 2, giving 1.
inline double PolygonArea(const std::vector<P2>& p)
{
    long double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const P2& u = p[i];
        // The modulo supplies the closing edge, so the ring needs no repeated first vertex.
        const P2& v = p[(i + 1) % p.size()];
        a += (long double)u.x * v.y - (long double)v.x * u.y;
    }
    return static_cast<double>(a / 2);
}

}  // namespace GeoTest
