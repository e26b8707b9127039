// Cutting holes into a surface: on a surface with a boundary fill the hole becomes a contour of that fill
// and stays through every rebuild; a surface without a fill keeps it as a row of its hole table, the rows
// as wide as the widest hole; what the selection gives as the hole, and what is refused.
#include "SurfaceFixture.hpp"

using namespace SurfaceTest;

namespace {

class SurfaceHoles : public SurfaceFixture {
protected:
    void SetUp() override
    {
        SurfaceFixture::SetUp();
        for (const API_Coord3D c : {API_Coord3D{0, 0, 1}, API_Coord3D{20, 0, 2}, API_Coord3D{20, 20, 3}, API_Coord3D{0, 20, 2},
                                    API_Coord3D{9, 11, 4}})
            spots.push_back(Spot(c.x, c.y, c.z));
        fill = Fill({{{-1, -1}, {21, -1}, {21, 21}, {-1, 21}}});
        surface = Create(spots, fill);
        HostServices::DrainEventLoop();
    }
    void Cut(const std::vector<API_Guid>& selection)
    {
        HostServices::UserSelect(selection);
        addOn->CreateTervaSurfaceHole();
        HostServices::DrainEventLoop();
    }
    static Int32 Contours(const API_Guid& fill)
    {
        API_Element e = Element(fill);
        return e.hatch.poly.nSubPolys;
    }
    // Removes the surface's boundary fill: the surface is one without a fill from then on.
    void DropFill()
    {
        ASSERT_EQ(ACAPI_CallUndoableCommand("Delete", [&] {
                      API_Elem_Head h = Header(fill);
                      return RARUrud::ForceDeleteElem(h) ? NoError : APIERR_GENERAL;
                  }),
                  NoError);
    }
    // Replaces the surface's hole table.
    void SetHoles(const std::vector<double>& values, Int32 columns)
    {
        ChangeParams(surface, [&](API_AddParType** params) { SetRows(params, "pArrayHolePoints", values, columns); });
    }

    std::vector<API_Guid> spots;
    API_Guid fill{}, surface{};
};

// A square ring of side 2 with its lower-left corner at (x, y).
Ring Square(double x, double y, double side = 2) { return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}}; }

}  // namespace

// The hole from a selected fill becomes a contour of the surface's boundary fill, and the rebuild in the
// same step writes it from there: the hole outlives every later rebuild. One undo takes fill and surface
// back.
TEST_F(SurfaceHoles, AHoleOnASurfaceWithAFillBecomesAContourOfItsFill)
{
    const API_Guid source = Fill({Square(4, 4)});
    const std::vector<double> before = Values(surface, "pArrayHolePoints");
    Cut({surface, source});
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Create TervaSurface hole");
    EXPECT_EQ(Contours(fill), 2);
    const std::vector<double> cut = Values(surface, "pArrayTriangles");
    Int32 rows = 0, columns = 0;
    const std::vector<double> holes = Values(surface, "pArrayHolePoints", &rows, &columns);
    ASSERT_EQ(rows, 1);
    ASSERT_EQ(columns, 10);  // five points, the closing one included
    // Relative to the surface, which stands at the fill's first vertex (-1, -1).
    EXPECT_EQ(std::vector<double>(holes.begin(), holes.begin() + 10), (std::vector<double>{5, 5, 7, 5, 7, 7, 5, 7, 5, 5}));

    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_EQ(Contours(fill), 1);
    EXPECT_EQ(Values(surface, "pArrayHolePoints"), before);
    ASSERT_EQ(HostServices::UserRedo(), NoError);
    EXPECT_EQ(Contours(fill), 2);
    EXPECT_EQ(Values(surface, "pArrayHolePoints"), holes);
    EXPECT_EQ(Values(surface, "pArrayTriangles"), cut);

    // Rebuilt again, the surface keeps the hole.
    ASSERT_EQ(ACAPI_CallUndoableCommand("Update", [&] {
                  addOn->UpdateTervaSurface(surface);
                  return NoError;
              }),
              NoError);
    EXPECT_EQ(Values(surface, "pArrayHolePoints"), holes);
}

// Without a boundary fill the hole is a row of the hole table: the row of a surface without holes is
// replaced, a further hole appended, and all rows are as wide as the widest hole, shorter ones padded with
// zeros. Values are relative to the surface's position.
TEST_F(SurfaceHoles, OnASurfaceWithoutAFillTheHoleIsARowOfItsTable)
{
    DropFill();
    const API_Coord at = Element(surface).object.pos;
    // A hole of 9 points (8 corners and the closing one), and holes of 5 and 7.
    const Ring nine = {{2, 2}, {4, 2}, {6, 2}, {6, 4}, {6, 6}, {4, 6}, {2, 6}, {2, 4}};
    std::vector<double> five(14, 0.0), seven(14, 0.0);
    for (const auto& [row, ring] : {std::pair<std::vector<double>*, Ring>{&five, Square(10, 10)},
                                    std::pair<std::vector<double>*, Ring>{&seven, {{14, 2}, {16, 2}, {17, 3}, {16, 4}, {15, 5}, {14, 4}}}}) {
        Ring closed = ring;
        closed.push_back(ring.front());
        for (std::size_t k = 0; k < closed.size(); ++k) {
            (*row)[2 * k] = closed[k].x - at.x;
            (*row)[2 * k + 1] = closed[k].y - at.y;
        }
    }

    struct Case {
        const char* what;
        std::vector<double> table;
        Int32 columns;
        Ring hole;
        Int32 rows, width;
    };
    std::vector<double> both = five;
    both.insert(both.end(), seven.begin(), seven.end());
    const Case cases[] = {
        {"no holes yet", {0, 0}, 2, Square(4, 4), 1, 10},
        {"holes of 5 and 7, a new one of 9", both, 14, nine, 3, 18},
        {"holes of 5 and 7, a new one of 5", both, 14, Square(4, 4), 3, 14},
        // A last row whose first two points lie within 0.00001 holds no hole.
        {"a last row that repeats its first point at once", {1, 1, 1.000005, 1.000005}, 4, Square(4, 4), 1, 10},
        {"a last row whose second point lies 0.00002 away", {1, 1, 1.00002, 1, 2, 2, 1, 1}, 8, Square(4, 4), 2, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetHoles(c.table, c.columns);
        const API_Guid source = Fill({c.hole});
        Cut({surface, source});
        Int32 rows = 0, columns = 0;
        const std::vector<double> holes = Values(surface, "pArrayHolePoints", &rows, &columns);
        ASSERT_EQ(rows, c.rows);
        ASSERT_EQ(columns, c.width);
        // Earlier rows keep their values, followed by zeros.
        const Int32 oldRows = static_cast<Int32>(c.table.size()) / c.columns;
        for (Int32 r = 0; r < rows - 1; ++r)
            for (Int32 k = 0; k < columns; ++k)
                EXPECT_EQ(holes[static_cast<std::size_t>(r * columns + k)], k < c.columns && r < oldRows ? c.table[static_cast<std::size_t>(r * c.columns + k)] : 0.0)
                    << r << "," << k;
        Ring closed = c.hole;
        closed.push_back(c.hole.front());
        for (Int32 k = 0; k < columns; ++k) {
            const std::size_t p = static_cast<std::size_t>(k / 2);
            const double expected = p < closed.size() ? (k % 2 == 0 ? closed[p].x - at.x : closed[p].y - at.y) : 0.0;
            EXPECT_EQ(holes[static_cast<std::size_t>((rows - 1) * columns + k)], expected) << k;
        }
        EXPECT_EQ(Real(surface, "bCalc"), 1.0);
    }
}

// Without a fill nothing is triangulated again, but the contour lines are cut anew to the outline with the
// hole (no piece of one runs through it), and "bCalc" says that new arrays were written.
TEST_F(SurfaceHoles, WithoutAFillTheHoleCutsTheContourLinesAnew)
{
    DropFill();
    ChangeParams(surface, [](API_AddParType** params) { SurfaceElements::SetNumber(params, "bCalc", 0.0); });
    ASSERT_EQ(Real(surface, "bCalc"), 0.0);
    const Ring hole = Square(4, 4, 10);
    // The points of the contour lines, eight along each segment, that lie inside the hole (by more than
    // 0.0001 m).
    auto inHole = [&]() {
        const API_Coord at = Element(surface).object.pos;
        Int32 rows = 0, columns = 0;
        const std::vector<double> lines = Values(surface, "level_line", &rows, &columns);
        EXPECT_EQ(columns, 4);
        int inside = 0;
        for (Int32 r = 1; r < rows; ++r) {
            const double* a = &lines[static_cast<std::size_t>(4 * (r - 1))];
            const double* b = &lines[static_cast<std::size_t>(4 * r)];
            if (b[3] != 0.0) continue;  // b starts a line of its own
            for (int k = 0; k <= 8; ++k) {
                const double x = at.x + a[0] + (b[0] - a[0]) * k / 8.0, y = at.y + a[1] + (b[1] - a[1]) * k / 8.0;
                inside += x > 4.0001 && x < 13.9999 && y > 4.0001 && y < 13.9999 ? 1 : 0;
            }
        }
        return inside;
    };
    ASSERT_GT(inHole(), 0);
    Cut({surface, Fill({hole})});
    EXPECT_EQ(inHole(), 0);
    EXPECT_EQ(Real(surface, "bCalc"), 1.0);
}

// The surface's parameter script runs after the hole is written (with a fill and without): the category
// name it gives follows a category renamed since.
TEST_F(SurfaceHoles, TheParameterScriptRunsAfterTheHole)
{
    const short id = static_cast<short>(Real(surface, "iCategory")) - 1;
    ASSERT_GE(id, 0);
    for (const bool withFill : {true, false}) {
        SCOPED_TRACE(withFill ? "with a fill" : "without a fill");
        if (!withFill) DropFill();
        const std::u16string name = withFill ? u"Renamed" : u"Renamed again";
        HostWorld::SetCategoryName(id, name);
        ASSERT_NE(Text(surface, "categoryName"), name);
        Cut({surface, Fill({Square(withFill ? 4 : 12, 4)})});
        EXPECT_EQ(HostWorld::UndoStepNames().back(), "Create TervaSurface hole");
        EXPECT_EQ(Text(surface, "categoryName"), name);
    }
}

// What the hole is: the first contour of the fill or slab latest in the selection, arcs taken as straight
// edges; a fill that bounds a surface (this one's or another's) is never the hole: the user draws it.
TEST_F(SurfaceHoles, TheHoleIsTheFirstContourOfTheLastFillOrSlabSelected)
{
    DropFill();
    const API_Guid early = Fill({Square(2, 2)});
    const API_Guid late = Fill({Square(12, 12, 4), Square(13, 13, 1)}, 1, {API_PolyArc{1, 2, 0.5}});
    Cut({early, surface, late});
    Int32 rows = 0, columns = 0;
    const std::vector<double> holes = Values(surface, "pArrayHolePoints", &rows, &columns);
    const API_Coord at = Element(surface).object.pos;
    ASSERT_EQ(rows, 1);
    ASSERT_EQ(columns, 10);
    EXPECT_EQ(holes[0], 12 - at.x);
    EXPECT_EQ(holes[2], 16 - at.x);  // the arc's end, no point on the arc

    // Another surface's boundary fill selected: nothing taken from it; the drawn polygon is the hole.
    const API_Guid otherFill = Fill({{{30, 30}, {40, 30}, {40, 40}}});
    Create({Spot(30, 30, 1), Spot(40, 30, 1), Spot(40, 40, 1)}, otherFill);
    Draw({{6, 6}, {8, 6}, {8, 8}, {6, 8}});
    Cut({surface, otherFill});
    const std::vector<double> drawn = Values(surface, "pArrayHolePoints", &rows, &columns);
    ASSERT_EQ(rows, 2);
    EXPECT_EQ(drawn[static_cast<std::size_t>(columns)], 6 - at.x);
    EXPECT_EQ(HostUI::PendingInputs(), 0u);
}

// The drawn hole on a surface with a fill: the triangles inside stay, the outline and contours leave
// it out; the surface's own fill selected with it is not taken for the hole.
TEST_F(SurfaceHoles, ADrawnHoleWithTheSurfacesOwnFillSelected)
{
    Draw({{12, 2}, {16, 2}, {16, 6}, {12, 6}});
    Cut({fill, surface});
    EXPECT_EQ(Contours(fill), 2);
    Geometry::CustomIrregularPolygon2D outline;
    API_ElementMemo memo{};
    ASSERT_EQ(ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars), NoError);
    Tervalon::GetTervaSurfacePolygon(memo.params, outline, Element(surface).object.pos);
    ACAPI_DisposeElemMemoHdls(&memo);
    EXPECT_EQ(outline.GetPosition(Geometry::Coord(14, 4)), Geometry::PositionOutside);
    EXPECT_NE(outline.GetPosition(Geometry::Coord(10, 10)), Geometry::PositionOutside);
    EXPECT_NEAR(outline.CalcArea(), 400.0 - 16.0, 1e-9);
}

// A hole that does not lie inside the fill apart from its other holes, or encloses no area, is refused
// with an alert; nothing changes and no undo step is left.
TEST_F(SurfaceHoles, AHoleOutsideTheBoundaryIsRefused)
{
    const API_Guid first = Fill({Square(4, 4)});
    Cut({surface, first});
    // Across the outer contour, over the first hole, away from the fill.
    std::vector<API_Guid> sources;
    for (const Ring& ring : {Square(20, 20, 4), Square(5, 5), Square(30, 30)}) sources.push_back(Fill({ring}));
    const std::size_t steps = HostWorld::UndoStepNames().size();
    const std::vector<double> holes = Values(surface, "pArrayHolePoints");
    for (const API_Guid& source : sources) {
        AnswerAlert(DG_ERROR, "must lie inside the boundary");
        Cut({surface, source});
    }
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    EXPECT_EQ(Contours(fill), 2);
    EXPECT_EQ(Values(surface, "pArrayHolePoints"), holes);
    AnswerAlert(DG_ERROR, "not on one line");
    Draw({{6, 12}, {8, 12}, {10, 12}});
    Cut({surface});
    EXPECT_EQ(Contours(fill), 2);
}

// Two surfaces, or none, selected: nothing happens. A cancelled drawing: nothing happens.
TEST_F(SurfaceHoles, WithoutOneSurfaceOrWithACancelledDrawingNothingHappens)
{
    const API_Guid other = Create(spots, Fill({{{-2, -2}, {22, -2}, {22, 22}, {-2, 22}}}));
    const std::size_t steps = HostWorld::UndoStepNames().size();
    const API_Guid source = Fill({Square(4, 4)});
    Cut({surface, other, source});
    Cut({source});
    Cancel();
    Cut({surface});
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps + 1);  // the source fill
    EXPECT_EQ(Contours(fill), 1);
    EXPECT_EQ(HostUI::Alerts().size(), 0u);
}

// In a teamwork project a surface another member holds is not changed: the prompt offers to reserve it
// (with the selection and its fill); "Cancel" changes nothing.
TEST_F(SurfaceHoles, ASurfaceAnotherMemberHoldsAsksForItsReservation)
{
    AnotherMemberHolds(surface);
    HostServices::SetOwner(fill, 1);
    const API_Guid source = Fill({Square(4, 4)});
    HostServices::SetOwner(source, 1);
    const std::size_t steps = HostWorld::UndoStepNames().size();

    HostUI::AlertAnswer cancel;
    cancel.button = 2;
    cancel.text = "reserved by another team member";
    HostUI::QueueAlertAnswer(cancel);
    Cut({surface, source});
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    EXPECT_EQ(Contours(fill), 1);
    EXPECT_EQ(HostServices::OwnerOf(surface), 2);

    HostEmu::SetCallLogging(true);
    HostEmu::ClearCallLog();
    AnswerAlert(DG_ERROR, "reserved by another team member");
    Cut({surface, source});
    EXPECT_EQ(Contours(fill), 1);
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    EXPECT_EQ(CallsOf({"ACAPI_TeamworkControl_ReserveElements"}).size(), 1u);
}

// The host tells no one of the add-on's own edits: the point slopes and ridge slopes on the surface are
// recomputed in the hole's step.
TEST_F(SurfaceHoles, WhatStandsOnTheSurfaceFollows)
{
    const API_Guid pointSlope = Spot(30, 30, 1);
    const API_Guid ridgeSlope = Ridge({{40, 40, 1}, {45, 40, 1}});
    Link(surface, pointSlope, LinkPointSlope);
    Link(surface, ridgeSlope, LinkRidgeSlope);
    Tervalon::slopeServiceCalls.Clear();
    Cut({surface, Fill({Square(4, 4)})});
    std::vector<std::string> calls;
    for (const GS::UniString& c : Tervalon::slopeServiceCalls) calls.push_back(c.ToUtf8());
    EXPECT_EQ(calls, (std::vector<std::string>{"UpdatePointSlope " + APIGuidToString(pointSlope).ToUtf8(),
                                               "UpdateRidgeSlope " + APIGuidToString(ridgeSlope).ToUtf8()}));
}
