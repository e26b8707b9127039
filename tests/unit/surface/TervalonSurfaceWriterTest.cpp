// What the geometry writer puts into a surface's parameters: points and edges numbered by first use with
// the edges of each triangle, relative to the surface; the boundary with its arcs replaced by chord points
// and the holes, row by row.
#include "SurfaceFixture.hpp"
#include "foundation/CDataStorage.hpp"

using namespace SurfaceTest;

namespace {

class SurfaceWriter : public SurfaceFixture {
protected:
    void SetUp() override
    {
        SurfaceFixture::SetUp();
        params = PartParams(Tervalon::SubTypeSurface);
        surface.header.typeID = API_ObjectID;
        surface.object.pos = {100, 200};
        surface.object.level = 0.5;
    }
    void TearDown() override
    {
        ACAPI_DisposeAddParHdl(&params);
        SurfaceFixture::TearDown();
    }

    std::vector<double> Flat(const char* name, Int32* rows = nullptr, Int32* columns = nullptr)
    {
        std::vector<double> values;
        const API_AddParType* p = SurfaceElements::Array(params, name);
        if (p == nullptr) return values;
        for (Int64 i = 0; i < SurfaceElements::ValueCount(*p); ++i) values.push_back(reinterpret_cast<const double*>(*p->value.array)[i]);
        if (rows != nullptr) *rows = p->dim1;
        if (columns != nullptr) *columns = p->dim2;
        return values;
    }
    void Write(const std::vector<API_Guid>& members)
    {
        TypVektor<API_Guid> list, none;
        for (const API_Guid& g : members) list.Append(g);
        addOn->UpdateTrianglesPolyInTervaSurface(surface, list, params, none);
    }
    void WriteBoundary(const API_Guid& fill)
    {
        API_ElementMemo memo{};
        memo.params = params;
        addOn->UpdateTervaSurfaceCoordinates(surface, memo, fill);
    }
    static void SetArcDistance(const API_Guid& fill, double d)
    {
        PolyLineData record;
        record.arcSegmentationDistance = d;
        ASSERT_EQ(ACAPI_CallUndoableCommand("Record", [&] {
                      return CDataStorage::SaveToElement(fill, PolyLineData::UserDataVersion, record) ? NoError : APIERR_GENERAL;
                  }),
                  NoError);
    }

    API_AddParType** params = nullptr;
    API_Element surface;
};

}  // namespace

// Two triangles sharing an edge: four points, five edges, and the shared edge walked the other way by the
// second triangle; all relative to the surface (position (100, 200), base height 0.5).
TEST_F(SurfaceWriter, PointsAndEdgesAreNumberedByFirstUse)
{
    Write({Spot(100, 200, 1.5), Spot(104, 200, 2.5), Spot(100, 203, 3.5), Spot(105, 204, 4.5)});
    Int32 rows = 0;
    const std::vector<double> triangles = Flat("pArrayTriangles", &rows);
    ASSERT_EQ(rows, 2);
    EXPECT_EQ(Flat("pRealPoints"), (std::vector<double>{0, 0, 1, 4, 0, 2, 0, 3, 3, 5, 4, 4}));
    EXPECT_EQ(Flat("pRealEdges"), (std::vector<double>{1, 2, 2, 3, 3, 1, 2, 4, 4, 3}));
    EXPECT_EQ(Flat("pPolyEdge"), (std::vector<double>{1, 2, 3, -2, 4, 5}));
    EXPECT_EQ(Flat("pRidgeEdges"), (std::vector<double>(5, 0.0)));
    EXPECT_EQ(Flat("pRidgePoints"), (std::vector<double>(4, 0.0)));
    // The hull, closed, with the members' relative heights.
    EXPECT_EQ(Flat("pArrayEdgePoints", &rows), (std::vector<double>{0, 0, 1, 4, 0, 2, 5, 4, 4, 0, 3, 3, 0, 0, 1}));
}

// Around a vertex shared by six triangles: seven points; a ridge line through the centre flags its points
// and its edges.
TEST_F(SurfaceWriter, SharedVerticesOnceAndBreakLinesFlagged)
{
    std::vector<API_Guid> members = {Spot(100, 200, 1)};
    for (int k = 0; k < 6; ++k) members.push_back(Spot(100 + 4 * std::cos(k * M_PI / 3), 200 + 4 * std::sin(k * M_PI / 3), 0.5));
    Write(members);
    EXPECT_EQ(Flat("pRealPoints").size(), 21u);
    EXPECT_EQ(Flat("pPolyEdge").size(), 18u);
    EXPECT_EQ(Flat("pRidgeEdges"), (std::vector<double>(12, 0.0)));

    members.push_back(Ridge({{96, 200, 0.5}, {100, 200, 1}, {104, 200, 0.5}}));
    Write(members);
    const std::vector<double> points = Flat("pRealPoints"), flags = Flat("pRidgePoints"), edges = Flat("pRealEdges");
    const std::vector<double> edgeFlags = Flat("pRidgeEdges");
    double flaggedPoints = 0, flaggedEdges = 0;
    for (std::size_t i = 0; i < flags.size(); ++i) {
        flaggedPoints += flags[i];
        if (flags[i] == 1.0) {
            EXPECT_EQ(points[3 * i + 1], 0.0);  // on the line y = 200
        }
    }
    for (const double f : edgeFlags) flaggedEdges += f;
    EXPECT_EQ(flaggedPoints, 3.0);
    EXPECT_EQ(flaggedEdges, 2.0);
}

// A boundary arc of radius 10 and a quarter turn at the chord tolerance 0.01: a step of 0.0894502,
// 17 steps, 18 chord points, the first 0.0250717 from the arc's begin, the last as far short of its end.
TEST_F(SurfaceWriter, ArcsBecomeChordPoints)
{
    const Ring ring = {{100, 200}, {110, 200}, {100, 210}};
    const API_Guid fill = Fill({ring}, 1, {API_PolyArc{2, 3, M_PI / 2}});
    WriteBoundary(fill);
    Int32 rows = 0, columns = 0;
    std::vector<double> v = Flat("pArrayPolyPoints", &rows, &columns);
    ASSERT_EQ(rows, 22);
    ASSERT_EQ(columns, 2);
    const double first = 0.0250717, step = 2 * std::acos(0.999);
    EXPECT_NEAR(step, 0.0894502, 1e-7);
    EXPECT_NEAR(v[4], 10 * std::cos(first), 1e-6);
    EXPECT_NEAR(v[5], 10 * std::sin(first), 1e-6);
    EXPECT_NEAR(v[38], 10 * std::cos(M_PI / 2 - first), 1e-6);
    EXPECT_NEAR(v[39], 10 * std::sin(M_PI / 2 - first), 1e-6);
    EXPECT_EQ(std::vector<double>(v.begin() + 40, v.end()), (std::vector<double>{0, 10, 0, 0}));

    // Arcs too small for the tolerance, arcs too flat to be arcs and tolerances that are not a positive
    // number give no chord point; a tolerance that would need more than 1440 of them gives 1440, and says so.
    struct Case {
        double radius, d;
        Int32 rows;
        double angle = M_PI / 2;
    };
    const Case cases[] = {{0.005, 0.01, 4},        {10, 0, 4},    {10, -1, 4}, {10, std::nan(""), 4}, {10, 1e-9, 4},
                          {1000, 2e-5, 4, 0.000009}, {1000, 2e-5, 1444}};
    for (const Case& c : cases) {
        const API_Guid small = Fill({{{100, 200}, {100 + c.radius, 200}, {100, 200 + c.radius}}}, 1, {API_PolyArc{2, 3, c.angle}});
        SetArcDistance(small, c.d);
        WriteBoundary(small);
        Flat("pArrayPolyPoints", &rows);
        EXPECT_EQ(rows, c.rows) << c.radius << " " << c.d;
    }
    EXPECT_EQ(HostUI::Reports().size(), 1u);
}

TEST_F(SurfaceWriter, HolesAreRowsPaddedWithZeros)
{
    const API_Guid fill = Fill({{{100, 200}, {120, 200}, {120, 220}, {100, 220}},
                                {{102, 202}, {104, 202}, {104, 204}, {102, 204}},
                                {{110, 210}, {112, 210}, {113, 211}, {112, 212}, {110, 212}, {109, 211}}});
    WriteBoundary(fill);
    Int32 rows = 0, columns = 0;
    const std::vector<double> holes = Flat("pArrayHolePoints", &rows, &columns);
    ASSERT_EQ(rows, 2);
    ASSERT_EQ(columns, 14);
    EXPECT_EQ(std::vector<double>(holes.begin(), holes.begin() + 14), (std::vector<double>{2, 2, 4, 2, 4, 4, 2, 4, 2, 2, 0, 0, 0, 0}));
    EXPECT_EQ(holes[14 + 12], 10.0);
    EXPECT_EQ(holes[14 + 13], 10.0);

    WriteBoundary(Fill({{{100, 200}, {120, 200}, {120, 220}}}));
    EXPECT_EQ(Flat("pArrayHolePoints", &rows, &columns), (std::vector<double>{0, 0}));
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(columns, 2);
}
