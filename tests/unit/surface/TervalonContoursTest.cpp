// Contour lines of a surface from its stored triangles: the levels cut, the pieces inside the outline,
// the uphill side, one chain joined from the first piece, and the rows of "level_line".
#include "SurfaceFixture.hpp"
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
// earlier rows behind.
TEST_F(SurfaceContours, NothingToDrawLeavesNoRows)
{
    for (const double interval : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        ASSERT_FALSE(Contours(NorthSlope(), 0, 100, 1).empty());
        EXPECT_TRUE(Contours(NorthSlope(), 0, 100, interval).empty()) << interval;
    }
    ASSERT_FALSE(Contours(NorthSlope(), 0, 100, 1).empty());
    EXPECT_TRUE(Contours({}, 0, 100, 1).empty());
    // Twenty thousand levels over one surface: the lowest 10,000 are drawn, and a report says so.
    const std::vector<double> rows = Contours({0, 0, 0, 10, 0, 0, 10, 10, 2}, 0, 100, 0.0001);
    EXPECT_EQ(rows.size(), 4u * 2 * 10000);
    EXPECT_NEAR(rows[rows.size() - 2], 0.9999 + 0.0001, 1e-9);
    EXPECT_EQ(HostUI::Reports().size(), 1u);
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
