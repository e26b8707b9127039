// The 3D vertices of ridge lines from their 2D lines and spot levels, and their end angles.
#include <cmath>

#include "RidgeFixture.hpp"

using namespace LevelsTest;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTol = 1e-9;

class RidgeGeometry : public RidgeFixture {};

void ExpectRows(const std::vector<Row>& actual, const std::vector<Row>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(actual[i][c], expected[i][c], kTol) << "row " << i << " column " << c;
}

}  // namespace

// Vertex heights: a spot level's own height on its vertex, linear by path length between spot levels,
// the nearest spot level's height beyond the last one, 100.00 where no spot level gives one. Rows are
// relative to the ridge object's position and absolute height.
TEST_F(RidgeGeometry, PolylineVerticesTakeTheirHeightsAlongThePath)
{
    HostWorld::SetStories(0, {HostWorld::Story{0.0, ""}, HostWorld::Story{2.0, ""}});
    struct Case {
        const char* name;
        std::vector<API_Coord> points;
        std::vector<API_Coord3D> spots;  // position, story-relative level (story 0)
        std::vector<double> heights;
    };
    const std::vector<Case> cases = {
        {"10 and 20 on the ends, 3 m and 1 m", {{0, 0}, {3, 0}, {4, 0}}, {{0, 0, 10}, {4, 0, 20}}, {10, 17.5, 20}},
        {"only the second vertex", {{0, 0}, {2, 0}}, {{2, 0, 5}}, {5, 5}},
        {"no spot level", {{0, 0}, {1, 0}, {2, 0}}, {}, {100, 100, 100}},
        {"beyond the last", {{0, 0}, {1, 0}, {5, 0}}, {{0, 0, 1}, {1, 0, 2}}, {1, 2, 2}},
        {"coincident vertices", {{3, 3}, {3, 3}}, {}, {100, 100}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const API_Guid line = CreatePolyline(k.points);
        std::vector<API_Guid> spots;
        for (const API_Coord3D& s : k.spots) spots.push_back(Spot(s.x, s.y, s.z));
        // On the story at 2.00 with level 0.5: heights less 2.5, positions less (1, 2).
        const API_Guid ridge = Ridge(line, spots, {1, 2}, 0.5);
        ASSERT_EQ(ACAPI_CallUndoableCommand("Story", [&]() -> GSErrCode {
                      API_Element e = Element(ridge);
                      e.header.floorInd = 1;
                      API_Element mask;
                      ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, floorInd);
                      return ACAPI_Element_Change(&e, &mask, nullptr, 0, true);
                  }),
                  NoError);
        std::vector<Row> expected;
        for (std::size_t i = 0; i < k.points.size(); ++i)
            expected.push_back(Row{k.points[i].x - 1, k.points[i].y - 2, k.heights[i] - 2.5});
        ExpectRows(Computed(ridge, line), expected);
    }
}

// Free vertices between spot levels, by hand: the path runs (0,0) (2,0) (5,0) (5,4) (8,8) (8,9), a half
// circle of radius 1 to (8,11), then (10,11) (13,11); A 10.00 stands 0.000004 m before (2,0), within the
// tolerance; B 20.00 on (8,8); C 30.00 on (10,11) with D 99.00 linked after it at the same place (the first
// one counts). Between A and B (3 + 4 + 5 m): 10 + 10 * 3 / 12 = 12.5 and 10 + 10 * 7 / 12. Between B and C
// (1 + pi + 2 m): the arc's begin 20 + 10 / (3 + pi), the arc's end 20 + 10 (1 + pi) / (3 + pi). Before A
// and after C the nearest one's height. The arc is not divided (segmentation distance 5 m).
TEST_F(RidgeGeometry, FreeVerticesTakeTheirHeightsByTheirDistanceAlongThePath)
{
    const API_Guid line = ArcPolyline({{0, 0}, {2, 0}, {5, 0}, {5, 4}, {8, 8}, {8, 9}, {8, 11}, {10, 11}, {13, 11}},
                                      {API_PolyArc{6, 7, kPi}});
    PolyLineData coarse;
    coarse.arcSegmentationDistance = 5.0;
    ASSERT_EQ(ACAPI_CallUndoableCommand("Coarse", [&] { return CDataStorage::SaveToElement(line, 2, coarse) ? NoError : APIERR_GENERAL; }),
              NoError);
    const API_Guid ridge =
        Ridge(line, {Spot(1.999996, 0, 10), Spot(8, 8, 20), Spot(10, 11, 30), Spot(10, 11.000003, 99)});
    ExpectRows(Computed(ridge, line), {Row{0, 0, 10}, Row{2, 0, 10}, Row{5, 0, 12.5}, Row{5, 4, 15.833333333333333},
                                       Row{8, 8, 20}, Row{8, 9, 21.628242145651740}, Row{8, 11, 26.743515708696520},
                                       Row{10, 11, 30}, Row{13, 11, 30}});
}

// Arcs are divided into chords of sagitta d: radius 10, a quarter turn, d 0.01 gives the step
// 2 acos(0.999) = 0.0894501743, 17 steps and 18 inner points from 0.0250716815 to 1.5457246453 rad,
// with heights by arc length. A clockwise arc turns the other way; a small one is not divided.
TEST_F(RidgeGeometry, ArcsAreDividedSymmetrically)
{
    const double first = 0.0250716815, last = 1.5457246453;
    for (const double sign : {1.0, -1.0}) {
        SCOPED_TRACE(sign);
        const API_Guid line = ArcPolyline({{10, 0}, {0, 10 * sign}}, {API_PolyArc{1, 2, sign * kPi / 2}});
        // Heights grow with the arc length: 0 at the start, 5 pi at the end.
        const API_Guid ridge = Ridge(line, {Spot(10, 0, 0), Spot(0, 10 * sign, 5 * kPi)});
        const std::vector<Row> rows = Computed(ridge, line);
        ASSERT_EQ(rows.size(), 20u);
        ExpectRows({rows[0], rows[1], rows[18], rows[19]},
                   {Row{10, 0, 0}, Row{10 * std::cos(first), 10 * sign * std::sin(first), 10 * first},
                    Row{10 * std::cos(last), 10 * sign * std::sin(last), 10 * last}, Row{0, 10 * sign, 5 * kPi}});
        for (std::size_t i = 1; i < 18; ++i)
            EXPECT_NEAR(std::atan2(sign * rows[i + 1][1], rows[i + 1][0]) - std::atan2(sign * rows[i][1], rows[i][0]),
                        0.0894501743, 1e-9);
    }

    const API_Guid small = ArcPolyline({{0.005, 0}, {0, 0.005}}, {API_PolyArc{1, 2, kPi / 2}});
    EXPECT_EQ(Computed(Ridge(small, {}), small).size(), 2u);

    // A huge arc gives at most 1440 chord points, and says so once.
    const API_Guid huge = ArcPolyline({{100000, 0}, {-100000, 0}}, {API_PolyArc{1, 2, kPi}});
    const std::size_t reports = HostUI::Reports().size();
    EXPECT_EQ(Computed(Ridge(huge, {}), huge).size(), 1442u);
    EXPECT_EQ(HostUI::Reports().size(), reports + 1);
}

// A stored segmentation distance of 0 is repaired to 10.0 and stored with version 11; an arc of radius
// 10 is then not divided.
TEST_F(RidgeGeometry, AZeroSegmentationDistanceIsRepaired)
{
    const API_Guid line = ArcPolyline({{10, 0}, {0, 10}}, {API_PolyArc{1, 2, kPi / 2}});
    PolyLineData zero;
    zero.arcSegmentationDistance = 0.0;
    ASSERT_EQ(ACAPI_CallUndoableCommand("Zero", [&] { return CDataStorage::SaveToElement(line, 2, zero) ? NoError : APIERR_GENERAL; }),
              NoError);
    EXPECT_EQ(Computed(Ridge(line, {}), line).size(), 2u);
    PolyLineData stored;
    ASSERT_TRUE(CDataStorage::LoadFromElement(line, stored));
    EXPECT_DOUBLE_EQ(stored.arcSegmentationDistance, 10.0);
    EXPECT_EQ(stored.version, 11);
}

// Spline points: linear in length between the spot levels on it, the nearest one's height beyond them;
// with the level-splines option the first spot level's height everywhere; 100.00 without spot levels.
TEST_F(RidgeGeometry, SplinePointsTakeTheirHeightsByLength)
{
    // A straight spline along x with unequal spans: the length from the start is x.
    const std::vector<API_Coord> points = {{0, 0}, {4, 0}, {10, 0}, {20, 0}};
    const std::vector<API_SplineDir> dirs = {{0, 4.0 / 3, 0}, {4.0 / 3, 2, 0}, {2, 10.0 / 3, 0}, {10.0 / 3, 0, 0}};
    struct Case {
        const char* name;
        std::vector<API_Coord3D> spots;
        bool levelSplines;
        double (*height)(double x);
    };
    const std::vector<Case> cases = {
        {"first and last", {{0, 0, 0}, {20, 0, 10}}, false, [](double x) { return x / 2; }},
        {"level splines", {{4, 0, 7}, {20, 0, 10}}, true, [](double) { return 7.0; }},
        {"adjacent marks", {{0, 0, 0}, {4, 0, 4}}, false, [](double x) { return std::min(x, 4.0); }},
        {"inner mark only", {{10, 0, 3}}, false, [](double) { return 3.0; }},
        {"no spot level", {}, false, [](double) { return 100.0; }},
        {"level splines, no spot level", {}, true, [](double) { return 100.0; }},
        {"level splines, spot level off the spline", {{5, 3, 6}}, true, [](double) { return 6.0; }},
        {"spot level off the spline", {{5, 3, 6}}, false, [](double) { return 100.0; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const API_Guid line = Spline(points, dirs);
        std::vector<API_Guid> spots;
        for (const API_Coord3D& s : k.spots) spots.push_back(Spot(s.x, s.y, s.z));
        const std::vector<Row> rows = Computed(Ridge(line, spots), line, k.levelSplines);
        ASSERT_GE(rows.size(), 4u);
        EXPECT_NEAR(rows.back()[0], 20.0, kTol);
        for (const Row& r : rows) {
            EXPECT_NEAR(r[1], 0.0, 1e-9);
            EXPECT_NEAR(r[2], k.height(r[0]), 1e-7) << "at x " << r[0];
        }
    }
}

// End angles: the ridge line (0, 0)-(1, 0) whose start spot level also starts a neighbour. The ends come
// from the ridge line's own vertices, not from the order of its spot levels.
TEST_F(RidgeGeometry, EndAnglesFromTheRidgeLinesThatContinue)
{
    struct Case {
        API_Coord neighbourEnd;
        double start;
    };
    for (const Case& k : {Case{{0, -1}, kPi / 4}, Case{{0, 1}, 3 * kPi / 4}, Case{{-1, 0}, kPi / 2}}) {
        SCOPED_TRACE(k.start);
        const API_Guid s0 = Spot(0, 0, 0), s1 = Spot(1, 0, 0), s2 = Spot(k.neighbourEnd.x, k.neighbourEnd.y, 0);
        const API_Guid line = CreatePolyline({{0, 0}, {1, 0}});
        const API_Guid ridge = Ridge(line, {s1, s0});  // the end spot level first in link order
        SetRows(ridge, {Row{0, 0, 0}, Row{1, 0, 0}});
        const API_Guid other = CreatePolyline({{0, 0}, k.neighbourEnd});
        const API_Guid neighbour = Ridge(other, {s0, s2});
        SetRows(neighbour, {Row{0, 0, 0}, Row{k.neighbourEnd.x, k.neighbourEnd.y, 0}});
        // Both ends free first: pi/2 is the stored value, so nothing changes; then the neighbour.
        API_Guid r = ridge;
        ASSERT_EQ(ACAPI_CallUndoableCommand("Angles", [&] {
                      addOn->UpdateRidgeLineSlopeAngles(r, nullptr);
                      return NoError;
                  }),
                  NoError);
        EXPECT_NEAR(Number(ridge, "cutAngles", 0, 0), k.start, kTol);
        EXPECT_NEAR(Number(ridge, "cutAngles", 1, 0), kPi / 2, kTol);

        // Computed again: nothing changed, nothing written, no script run.
        HostEmu::ClearCallLog();
        HostEmu::SetCallLogging(true);
        ACAPI_CallUndoableCommand("Angles", [&] {
            addOn->UpdateRidgeLineSlopeAngles(r, nullptr);
            return NoError;
        });
        HostEmu::SetCallLogging(false);
        EXPECT_TRUE(CallsOf({"ACAPI_Element_ChangeMemo", "ACAPI_Goodies RPAS"}).empty());
    }
}

// New end angles are written with the ridge line's parameter script run after them: the script's
// category name follows a category renamed since (an angle written without the script keeps the old name).
TEST_F(RidgeGeometry, ChangedEndAnglesRunTheParameterScript)
{
    const API_Guid s0 = Spot(0, 0, 0), s1 = Spot(1, 0, 0), s2 = Spot(0, -1, 0);
    const API_Guid ridge = Ridge(CreatePolyline({{0, 0}, {1, 0}}), {s0, s1});
    SetRows(ridge, {Row{0, 0, 0}, Row{1, 0, 0}});
    const API_Guid neighbour = Ridge(CreatePolyline({{0, 0}, {0, -1}}), {s0, s2});
    SetRows(neighbour, {Row{0, 0, 0}, Row{0, -1, 0}});
    ASSERT_DOUBLE_EQ(Number(ridge, "iCategory"), 1.0);
    HostWorld::SetCategoryName(0, u"Renamed");
    ASSERT_NE(Text(ridge, "categoryName"), u"Renamed");

    API_Guid r = ridge;
    ASSERT_EQ(ACAPI_CallUndoableCommand("Angles", [&] {
                  addOn->UpdateRidgeLineSlopeAngles(r, nullptr);
                  return NoError;
              }),
              NoError);
    EXPECT_NEAR(Number(ridge, "cutAngles", 0, 0), kPi / 4, kTol);
    EXPECT_EQ(Text(ridge, "categoryName"), u"Renamed");
}
