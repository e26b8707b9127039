// Contour lines of a surface from its stored triangles: the levels cut, the pieces inside the outline,
// the uphill side, one chain joined from the first piece, and the rows of "level_line".
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "SurfaceFixture.hpp"
#include "SurveyData.hpp"
#include "core/PolyLineData.hpp"
#include "foundation/CDataStorage.hpp"

using namespace SurfaceTest;
using Info = Tervalon::ContourInfo;

namespace {

class SurfaceContours : public SurfaceFixture {
protected:
    void SetUp() override
    {
        SurfaceFixture::SetUp();
        params = PartParams(Tervalon::SubTypeSurface);
    }
    void TearDown() override
    {
        ACAPI_DisposeAddParHdl(&params);
        SurfaceFixture::TearDown();
    }
    // Draws the contour lines of the triangles (relative rows of nine values) on the boundary fill.
    std::vector<double> Contours(const std::vector<double>& triangles, double start, double end, double interval, double base = 0.0,
                                 const API_Elem_Head& fill = API_Elem_Head{})
    {
        SetRows(params, "pArrayTriangles", triangles, 9);
        addOn->UpdateLevelLines(params, start, end, interval, base, fill);
        const API_AddParType* p = SurfaceElements::Array(params, "level_line");
        EXPECT_EQ(SurfaceElements::Number(params, "int_level_line", -1), p->dim1);
        std::vector<double> rows(reinterpret_cast<const double*>(*p->value.array),
                                 reinterpret_cast<const double*>(*p->value.array) + 4 * p->dim1);
        return rows;
    }
    // The report lines written since the mark.
    static std::vector<std::string> ReportsSince(std::size_t mark)
    {
        const std::vector<std::string>& all = HostUI::Reports();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end());
    }
    static std::vector<double> Flags(const std::vector<double>& rows)
    {
        std::vector<double> flags;
        for (std::size_t r = 3; r < rows.size(); r += 4) flags.push_back(rows[r]);
        return flags;
    }
    // The square 0..10 as two triangles rising to the north: z = y / 2.
    static std::vector<double> NorthSlope() { return {0, 0, 0, 10, 0, 0, 10, 10, 5, 0, 0, 0, 10, 10, 5, 0, 10, 5}; }

    API_AddParType** params = nullptr;
};

}  // namespace

// Heights 0, 0 and 2 over base 100: a piece along the level-100 edge and one across at 101; the top
// corner alone gives none. Stored z relative, each row 0.0001 higher.
TEST_F(SurfaceContours, LevelsCutEachTriangle)
{
    const std::vector<double> rows = Contours({0, 0, 0, 4, 0, 0, 2, 3, 2}, 0, 1000000, 1, 100);
    EXPECT_EQ(rows, (std::vector<double>{4, 0, 0.0001, 1, 0, 0, 0.0001, 0, 3, 1.5, 1.0001, 1, 1, 1.5, 1.0001, 0}));

    // Levels up to 0.00001 above the end are drawn.
    EXPECT_EQ(Contours({0, 0, 0, 4, 0, 0, 2, 3, 2}, 0, 0.999995, 1).size(), 16u);
    EXPECT_EQ(Contours({0, 0, 0, 4, 0, 0, 2, 3, 2}, 0, 0.99998, 1).size(), 8u);
}

// An interval that is not a positive number, and a surface without triangles, draw nothing and leave no
// earlier rows behind; the settings that draw nothing are reported.
TEST_F(SurfaceContours, NothingToDrawLeavesNoRows)
{
    for (const double interval : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        ASSERT_FALSE(Contours(NorthSlope(), 0, 100, 1).empty());
        const std::size_t mark = HostUI::Reports().size();
        EXPECT_TRUE(Contours(NorthSlope(), 0, 100, interval).empty()) << interval;
        const std::vector<std::string> reports = ReportsSince(mark);
        ASSERT_EQ(reports.size(), 1u) << interval;
        EXPECT_NE(reports[0].find("The new TervaSurface: the contour interval"), std::string::npos) << reports[0];
        EXPECT_NE(reports[0].find("is not a positive number; no contour lines are drawn."), std::string::npos);
    }
    ASSERT_FALSE(Contours(NorthSlope(), 0, 100, 1).empty());
    std::size_t mark = HostUI::Reports().size();
    EXPECT_TRUE(Contours({}, 0, 100, 1).empty());
    EXPECT_TRUE(ReportsSince(mark).empty());
    // Twenty thousand levels over one surface: the lowest 10,000 are drawn, and a report says so.
    const std::vector<double> rows = Contours({0, 0, 0, 10, 0, 0, 10, 10, 2}, 0, 100, 0.0001);
    EXPECT_EQ(rows.size(), 4u * 2 * 10000);
    EXPECT_NEAR(rows[rows.size() - 2], 0.9999 + 0.0001, 1e-9);
    ASSERT_EQ(ReportsSince(mark).size(), 1u);
    EXPECT_NE(ReportsSince(mark)[0].find("more than 10000 contour levels; only the lowest 10000 are drawn."), std::string::npos);
}

// The work is bounded as well as the levels: 250 triangles rising from 0 to 0.9, cut every 0.0001, are
// crossed by 9,002 levels each, 2,250,500 crossings in all, more than the 2,000,000 drawn at most. Every
// level crosses all 250 triangles, so the lowest 8,000 levels (0 to 0.7999) are drawn and a report says
// so, once. (248 of the triangles lie far outside the outline, where their pieces cost no more than the
// cut: the case runs at once.)
TEST_F(SurfaceContours, TheCrossingsOfLevelsAndTrianglesAreCapped)
{
    SetRows(params, "pArrayEdgePoints", {-0.5, -0.5, 0, 1.5, -0.5, 0, 1.5, 1.5, 0, -0.5, 1.5, 0, -0.5, -0.5, 0}, 3);
    SetRows(params, "pArrayPolyPoints", {-0.5, -0.5, 1.5, -0.5, 1.5, 1.5, -0.5, 1.5, -0.5, -0.5}, 2);
    std::vector<double> triangles;
    for (int i = 0; i < 125; ++i) {
        const double x = i == 0 ? 0 : 100 + i, y = 0;
        triangles.insert(triangles.end(), {x, y, 0, x + 1, y, 0.9, x + 1, y + 1, 0.9, x, y, 0, x + 1, y + 1, 0.9, x, y + 1, 0});
    }
    SetRows(params, "pArrayTriangles", triangles, 9);
    const std::size_t mark = HostUI::Reports().size();
    addOn->UpdateLevelLines(params, 0, 1000000, 0.0001, 0, API_Elem_Head{});
    const std::vector<std::string> reports = ReportsSince(mark);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("the contour levels cross its triangles more than 2000000 times; only the lowest 8000 levels (up to "
                              "0.7999) are drawn."),
              std::string::npos)
        << reports[0];
    const API_AddParType* p = SurfaceElements::Array(params, "level_line");
    const double* rows = reinterpret_cast<const double*>(*p->value.array);
    double top = -1;
    for (Int32 r = 0; r < p->dim1; ++r) {
        EXPECT_LE(rows[4 * r], 1.0);  // inside the outline only
        top = std::max(top, rows[4 * r + 2]);
    }
    EXPECT_NEAR(top, 0.7999 + 0.0001, 1e-9);
}

// A slope z = 0.3 x cut every 1 m, its strips listed from x = 0 up, and one every 0.4 m listed downhill
// (neighbours in the list then lie between the same levels, or cross the next one): every level the
// slope reaches is drawn (those at 0 and 3 along its ends), each as a straight line across it.
TEST_F(SurfaceContours, EveryLevelOfAStripOfTrianglesIsDrawn)
{
    struct Case {
        double interval;
        bool downhill;
        std::set<double> levels;
    };
    for (const Case& c : {Case{1.0, false, {0, 1, 2, 3}}, Case{0.4, true, {0, 0.4, 0.8, 1.2, 1.6, 2.0, 2.4, 2.8}}}) {
        std::vector<double> triangles;
        for (int i = 0; i < 40; ++i) {
            const int s = c.downhill ? 39 - i : i;
            const double x0 = 0.25 * s, x1 = x0 + 0.25;
            triangles.insert(triangles.end(), {x0, 0, 0.3 * x0, x1, 0, 0.3 * x1, x1, 1, 0.3 * x1, x0, 0, 0.3 * x0, x1, 1, 0.3 * x1, x0, 1, 0.3 * x0});
        }
        const std::vector<double> rows = Contours(triangles, 0, 1000000, c.interval);
        std::map<double, std::vector<double>> xs;  // the x of each level's rows
        for (std::size_t r = 0; r + 3 < rows.size(); r += 4) xs[std::round((rows[r + 2] - 0.0001) * 10) / 10].push_back(rows[r]);
        std::set<double> levels;
        for (const auto& [level, x] : xs) {
            levels.insert(level);
            for (const double v : x) EXPECT_NEAR(v, level / 0.3, 1e-9) << level;
        }
        EXPECT_EQ(levels, c.levels) << c.interval;
    }
    // A triangle whose edge lies within the tolerance below a level gives its piece along that edge, after
    // a neighbour between the same two levels (0.2 to 0.3 and 0.1 to 0.99999999, cut every 1 m).
    const std::vector<double> rows = Contours({5, 5, 0.2, 6, 5, 0.3, 6, 6, 0.25, 0, 0, 0.1, 1, 0, 0.99999999, 1, 1, 0.99999999}, 0, 1000000, 1);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_NEAR(rows[0], 1, 1e-6);
    EXPECT_NEAR(rows[2], 1.0001, 1e-9);
    EXPECT_NEAR(rows[4], 1, 1e-6);
    EXPECT_NEAR(std::fabs(rows[5] - rows[1]), 1, 1e-6);
}

// Only levels that can cut a triangle count towards the cap: 1,000,001 small triangles outside the outline
// whose heights lie between two levels (0.1 to 0.2, cut every 1 m) cross no level; with them, a triangle
// inside rising from 0 to 3 is cut at 1 and 2 (its corners at 0 and 3 give no piece), with no report.
TEST_F(SurfaceContours, TrianglesBetweenTwoLevelsDoNotCountTowardsTheCap)
{
    SetRows(params, "pArrayEdgePoints", {-0.5, -0.5, 0, 1.5, -0.5, 0, 1.5, 1.5, 0, -0.5, 1.5, 0, -0.5, -0.5, 0}, 3);
    SetRows(params, "pArrayPolyPoints", {-0.5, -0.5, 1.5, -0.5, 1.5, 1.5, -0.5, 1.5, -0.5, -0.5}, 2);
    std::vector<double> triangles = {0, 0, 0, 1, 0, 3, 0, 1, 1.5};
    const int bulk = 1000001;
    triangles.reserve(9 * static_cast<std::size_t>(bulk + 1));
    for (int i = 0; i < bulk; ++i) {
        const double x = 100 + (i % 1000), y = 100 + (i / 1000);
        triangles.insert(triangles.end(), {x, y, 0.1, x + 1, y, 0.2, x, y + 1, 0.15});
    }
    const std::size_t mark = HostUI::Reports().size();
    const std::vector<double> rows = Contours(triangles, 0, 1000000, 1.0);
    EXPECT_TRUE(ReportsSince(mark).empty());
    std::set<double> levels;  // (the rows lie 0.0001 above their level)
    for (std::size_t r = 2; r < rows.size(); r += 4) levels.insert(std::round(rows[r] - 0.0001));
    EXPECT_EQ(levels, (std::set<double>{1.0, 2.0}));
}

// Levels whose numbers lie beyond the whole numbers a double counts (an interval of 1e-20 over heights
// near 100, a first level of -1e16, the levels of a damaged file at +-1e300) cannot be told apart: nothing
// is drawn and a report says so, at once.
TEST_F(SurfaceContours, LevelsThatCannotBeToldApartDrawNothing)
{
    struct Case {
        double start, end, interval;
    };
    for (const Case c : {Case{0, 1000000, 1e-20}, Case{-1e16, 1000000, 1}, Case{-1e300, 1e300, 1}}) {
        const std::size_t mark = HostUI::Reports().size();
        EXPECT_TRUE(Contours(NorthSlope(), c.start, c.end, c.interval, 100).empty()) << c.start << " " << c.interval;
        const std::vector<std::string> reports = ReportsSince(mark);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_NE(reports[0].find("cannot be told apart at the heights of the surface; no contour lines are drawn."), std::string::npos)
            << reports[0];
    }
    // Heights far from the origin with a fine interval are drawn: every 0.25 m on the slope from 997.5
    // to 1002.5, 21 levels.
    const std::size_t mark = HostUI::Reports().size();
    const std::vector<double> rows = Contours(NorthSlope(), 0, 1000000, 0.25, 997.5);
    std::set<double> levels;
    for (std::size_t r = 2; r < rows.size(); r += 4) levels.insert(rows[r]);
    EXPECT_EQ(levels.size(), 21u);
    EXPECT_TRUE(ReportsSince(mark).empty());
}

// A valley floor at level 0 along the edge (0, 0)-(10, 0) of two planar triangles: the piece along it is
// written once, not once by each triangle. The triangle listed first lies apart, so that the piece along
// the edge is not the first one (whose repeats the chaining takes out).
TEST_F(SurfaceContours, APieceAlongALevelEdgeIsWrittenOnce)
{
    const std::vector<double> rows = Contours({20, 0, 0.5, 30, 0, 0.5, 25, 5, 1.5,  //
                                               0, 0, 0, 10, 0, 0, 5, 5, 2,          //
                                               10, 0, 0, 0, 0, 0, 5, -5, 2},
                                              0, 1000000, 1);
    // The pieces the rows draw, each as its two ends in order, with its level.
    std::multiset<std::array<double, 5>> pieces;
    for (std::size_t r = 4; r < rows.size(); r += 4) {
        if (rows[r + 3] == 1.0) continue;  // a new polyline starts
        std::array<double, 2> a{rows[r - 4], rows[r - 3]}, b{rows[r], rows[r + 1]};
        if (b < a) std::swap(a, b);
        pieces.insert({a[0], a[1], b[0], b[1], rows[r + 2]});
    }
    const std::multiset<std::array<double, 5>> expected = {{0, 0, 10, 0, 0.0001},
                                                          {2.5, 2.5, 7.5, 2.5, 1.0001},
                                                          {2.5, -2.5, 7.5, -2.5, 1.0001},
                                                          {22.5, 2.5, 27.5, 2.5, 1.0001}};
    EXPECT_EQ(pieces, expected);
}

// A library part without "level_line" is told two rows per segment.
TEST_F(SurfaceContours, WithoutLevelLineTheCountIsTwoRowsPerSegment)
{
    const Int32 index = RARUrud::GetParamIndex("level_line", params);
    ASSERT_GE(index, 0);
    std::strcpy((*params)[index].name, "level_line_gone");
    SetRows(params, "pArrayTriangles", NorthSlope(), 9);
    // The level 2.5 crosses both triangles: two segments, which one polyline of three rows would draw.
    addOn->UpdateLevelLines(params, 2.5, 2.5, 1, 0, API_Elem_Head{});
    EXPECT_EQ(SurfaceElements::Number(params, "int_level_line", -1), 4.0);
}

// On a plane rising to the north the contours run west with the higher ground on their right; pieces that
// meet straight go on in one line, a corner sharper than 45 degrees starts a new one, pieces apart start
// their own.
TEST_F(SurfaceContours, RowsFollowTheChains)
{
    std::vector<double> rows = Contours(NorthSlope(), 2.5, 2.5, 1);
    EXPECT_EQ(rows, (std::vector<double>{10, 5, 2.5001, 1, 5, 5, 2.5001, 0, 0, 5, 2.5001, 0}));

    // z = max(x, y): the level-1 contour turns a right angle at (1, 1).
    rows = Contours({0, 0, 0, 2, 0, 2, 2, 2, 2, 0, 0, 0, 2, 2, 2, 0, 2, 2}, 1, 1, 1);
    EXPECT_EQ(Flags(rows), (std::vector<double>{1, 0, 1, 0}));
    EXPECT_EQ(rows[4], rows[8]);
    EXPECT_EQ(rows[5], rows[9]);

    // Two triangles apart.
    rows = Contours({0, 0, 0, 1, 0, 0, 0, 1, 1, 5, 5, 0, 6, 5, 0, 5, 6, 1}, 0.5, 0.5, 1);
    EXPECT_EQ(Flags(rows), (std::vector<double>{1, 0, 1, 0}));
}

// Pieces are kept inside the surface's outline: the hull with the boundary (here the west half).
TEST_F(SurfaceContours, PiecesStayInsideTheOutline)
{
    SetRows(params, "pArrayEdgePoints", {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 0, 0, 0}, 3);
    SetRows(params, "pArrayPolyPoints", {0, 0, 5, 0, 5, 10, 0, 10, 0, 0}, 2);
    const std::vector<double> rows = Contours(NorthSlope(), 0, 100, 1);
    ASSERT_FALSE(rows.empty());
    for (std::size_t r = 0; r < rows.size(); r += 4) EXPECT_LE(rows[r], 5.0);
    Int32 n = 0;
    const API_AddParType* outline = SurfaceElements::Array(params, "pArraySectPoints");
    n = outline->dim1;
    EXPECT_EQ(n, 5);
}

// Spot levels A (0, 0), B (10, 0), C (10, 10), D (0, 10) at 84 and M (5, 1e-11) at 88 on the boundary
// A-M-B-C-D, in the hull A-B-C-D: the terrain is the triangles A-M-D, M-B-C and M-C-D. A sliver A-M-B
// listed first lies outside the boundary, within 1e-11 of it (and inside the outline, which the Boolean
// operation's tolerance straightens to A-B-C-D): it draws nothing, neither the levels 85 to 87 across it
// nor the level-84 edge A-B (the terrain on the boundary there rises to 88). Each level from 85 to 87 is a
// U of three pieces; at 84 only the edges A-D, B-C and C-D lie at the level.
TEST_F(SurfaceContours, ASliverOutsideTheBoundaryDrawsNoPiece)
{
    SetRows(params, "pArrayEdgePoints", {0, 0, 84, 10, 0, 84, 10, 10, 84, 0, 10, 84, 0, 0, 84}, 3);
    SetRows(params, "pArrayPolyPoints", {0, 0, 5, 1e-11, 10, 0, 10, 10, 0, 10, 0, 0}, 2);
    const std::vector<double> rows = Contours({0, 0, 84, 5, 1e-11, 88, 10, 0, 84,  // the sliver
                                               0, 0, 84, 5, 1e-11, 88, 0, 10, 84,  //
                                               5, 1e-11, 88, 10, 0, 84, 10, 10, 84,  //
                                               5, 1e-11, 88, 10, 10, 84, 0, 10, 84},
                                              0, 1000000, 1);
    // The pieces, each as its two ends in order (to the micrometre), with its level.
    auto round = [](double v) { return std::round(v * 1e6) / 1e6 + 0.0; };
    std::multiset<std::array<double, 5>> pieces;
    for (std::size_t r = 4; r < rows.size(); r += 4) {
        if (rows[r + 3] == 1.0) continue;  // a new polyline starts
        std::array<double, 2> a{round(rows[r - 4]), round(rows[r - 3])}, b{round(rows[r]), round(rows[r + 1])};
        if (b < a) std::swap(a, b);
        pieces.insert({a[0], a[1], b[0], b[1], round(rows[r + 2] - 0.0001)});
    }
    const std::multiset<std::array<double, 5>> expected = {
        {0, 0, 0, 10, 84},        {0, 10, 10, 10, 84},      {10, 0, 10, 10, 84},       //
        {1.25, 0, 1.25, 7.5, 85}, {8.75, 0, 8.75, 7.5, 85}, {1.25, 7.5, 8.75, 7.5, 85},  //
        {2.5, 0, 2.5, 5, 86},     {7.5, 0, 7.5, 5, 86},     {2.5, 5, 7.5, 5, 86},       //
        {3.75, 0, 3.75, 2.5, 87}, {6.25, 0, 6.25, 2.5, 87}, {3.75, 2.5, 6.25, 2.5, 87}};
    EXPECT_EQ(pieces, expected);
}

TEST_F(SurfaceContours, OneChainJoinsFromTheFirstPiece)
{
    // West to east, terrain higher on the left: the chain is turned round.
    TypVektor<Info> list;
    list.Append(Info{0, 0, 1, 1, 0, 1, true});
    Tervalon::OrganizeContours(list);
    ASSERT_EQ(list.GetSize(), 1u);
    EXPECT_EQ(list[0].startX, 1.0);
    EXPECT_FALSE(list[0].uphill);

    // A repeat of the first piece goes; pieces meeting the chain's ends join it, either way round; the
    // chain goes before the first piece apart that starts higher, and runs with the higher terrain on the
    // right of its middle piece.
    list.Clear();
    list.Append(Info{1, 0, 2, 2, 0, 2, false});
    list.Append(Info{9, 9, 1, 8, 8, 1, false});
    list.Append(Info{2, 0, 2, 1, 0, 2, true});
    list.Append(Info{3, 0, 2, 2, 0, 2, false});
    list.Append(Info{5, 5, 3, 6, 5, 3, false});
    list.Append(Info{0, 0, 2, 1, 0, 2, false});
    Tervalon::OrganizeContours(list);
    const double starts[] = {9, 3, 2, 1, 5}, ends[] = {8, 2, 1, 0, 6};
    const bool uphill[] = {false, false, true, true, false};
    ASSERT_EQ(list.GetSize(), 5u);
    for (GS::UIndex i = 0; i < 5; ++i) {
        EXPECT_EQ(list[i].startX, starts[i]) << i;
        EXPECT_EQ(list[i].endX, ends[i]) << i;
        EXPECT_EQ(list[i].uphill, uphill[i]) << i;
    }
}

// The points of a real survey with their heights rounded to the decimetre, cut every decimetre: many of
// its triangles have an edge whose ends both lie at a level, and every piece is written once.
TEST_F(SurfaceContours, OnARealSurveyNoPieceIsWrittenTwice)
{
    std::vector<API_Guid> members;
    std::vector<TriCheck::Pt> plan;
    const Int32 spotLib = HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeSpotLevel]);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Survey", [&]() -> GSErrCode {
                  for (const GeoTest::SurveyPoint& p : GeoTest::ReadAsc("bezitopo_topo0.asc")) {
                      API_Element e;
                      e.header.typeID = API_ObjectID;
                      ACAPI_Element_GetDefaults(&e, nullptr);
                      e.header.layer = 1;
                      e.object.libInd = spotLib;
                      e.object.pos = {p.x, p.y};
                      e.object.level = std::round(p.z * 10.0) / 10.0;
                      if (GSErrCode err = ACAPI_Element_Create(&e, nullptr)) return err;
                      members.push_back(e.header.guid);
                      plan.push_back({p.x, p.y});
                  }
                  return NoError;
              }),
              NoError);
    Ring ring;
    for (const TriCheck::Pt& p : ConvexHull(plan)) ring.push_back({p.x, p.y});
    const API_Guid surface = Create(members, Fill({ring}));
    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars), NoError);
    addOn->UpdateLevelLines(memo.params, 0, 1000000, 0.1, 0, API_Elem_Head{});
    const API_AddParType* p = SurfaceElements::Array(memo.params, "level_line");
    ASSERT_NE(p, nullptr);
    const double* rows = reinterpret_cast<const double*>(*p->value.array);
    std::map<std::array<double, 5>, int> pieces;
    for (Int32 r = 1; r < p->dim1; ++r) {
        const double* row = rows + 4 * r;
        if (row[3] == 1.0) continue;  // a new polyline starts
        std::array<double, 2> a{row[-4], row[-3]}, b{row[0], row[1]};
        if (b < a) std::swap(a, b);
        ++pieces[{a[0], a[1], b[0], b[1], row[2]}];
    }
    int twice = 0;
    for (const auto& [piece, count] : pieces) twice += count > 1 ? 1 : 0;
    EXPECT_GT(pieces.size(), 1000u);
    EXPECT_EQ(twice, 0);
    ACAPI_DisposeElemMemoHdls(&memo);
}

// The boundary fill's PolyLineData record sets the angle under which pieces are joined. On z = max(x, y)
// the level-1 contour turns a right angle at (1, 1): a limit of 1.5 (below pi/2) starts a new line
// there, 1.7 (above it) goes on in one line of three rows through the corner.
TEST_F(SurfaceContours, TheFillsAngleLimitDecidesWhereALineGoesOn)
{
    const std::vector<double> rightAngle = {0, 0, 0, 2, 0, 2, 2, 2, 2, 0, 0, 0, 2, 2, 2, 0, 2, 2};
    const API_Guid fill = Fill({{{-1, -1}, {3, -1}, {3, 3}, {-1, 3}}});
    struct Case {
        double limit;
        std::vector<double> flags;
    };
    for (const Case& c : {Case{1.5, {1, 0, 1, 0}}, Case{1.7, {1, 0, 0}}}) {
        PolyLineData record;
        record.angleLimit = c.limit;
        ASSERT_EQ(ACAPI_CallUndoableCommand("Angle limit", [&] {
                      return CDataStorage::SaveToElement(fill, PolyLineData::UserDataVersion, record) ? NoError : APIERR_GENERAL;
                  }),
                  NoError);
        const std::vector<double> rows = Contours(rightAngle, 1, 1, 1, 0, Header(fill));
        EXPECT_EQ(Flags(rows), c.flags) << c.limit;
        if (c.flags.size() == 3) {
            EXPECT_EQ(rows[4], 1.0);
            EXPECT_EQ(rows[5], 1.0);
        }
    }
}
