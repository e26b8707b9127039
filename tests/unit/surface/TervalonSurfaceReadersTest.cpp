// Reading a terrain surface back: its triangles in absolute coordinates, its break-line points, its
// outline, and the terrain height at a plan point over the surfaces of the input snapshot.
#include <cstring>

#include "SurfaceFixture.hpp"
#include "foundation/RARUrud.hpp"

using namespace CoreTest;

namespace {

using Rows = std::vector<std::vector<double>>;

// The surface part's own parameter list (the caller's).
API_AddParType** SurfaceParams()
{
    double a = 0, b = 0;
    Int32 n = 0;
    API_AddParType** params = nullptr;
    EXPECT_EQ(ACAPI_LibPart_GetParams(HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeSurface]), &a, &b, &n, &params),
              NoError);
    return params;
}

// Replaces an array parameter by the rows (every row as wide as `columns`, missing cells 0).
void SetArray(API_AddParType** params, const char* name, const Rows& rows, Int32 columns)
{
    const Int32 i = RARUrud::GetParamIndex(name, params);
    ASSERT_GE(i, 0) << name;
    API_AddParType& p = (*params)[i];
    if (p.value.array != nullptr) BMKillHandle(&p.value.array);
    p.value.array = BMAllocateHandle(static_cast<GSSize>(rows.size() * static_cast<std::size_t>(columns) * sizeof(double)));
    auto* cells = reinterpret_cast<double*>(*p.value.array);
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (Int32 c = 0; c < columns; ++c)
            cells[r * static_cast<std::size_t>(columns) + static_cast<std::size_t>(c)] =
                static_cast<std::size_t>(c) < rows[r].size() ? rows[r][static_cast<std::size_t>(c)] : 0.0;
    p.dim1 = static_cast<Int32>(rows.size());
    p.dim2 = columns;
}

// Drops a parameter from the list.
void Remove(API_AddParType** params, const char* name)
{
    const Int32 i = RARUrud::GetParamIndex(name, params);
    ASSERT_GE(i, 0);
    const Int32 n = BMGetHandleSize(reinterpret_cast<GSHandle>(params)) / static_cast<Int32>(sizeof(API_AddParType));
    if ((*params)[i].value.array != nullptr && (*params)[i].typeMod == API_ParArray) BMKillHandle(&(*params)[i].value.array);
    std::memmove(&(*params)[i], &(*params)[i + 1], static_cast<std::size_t>(n - i - 1) * sizeof(API_AddParType));
    BMReallocHandle(reinterpret_cast<GSHandle>(params), static_cast<GSSize>((n - 1) * static_cast<Int32>(sizeof(API_AddParType))), 0, 0);
}

// A square outline (relative to the object) from (x0, y0) to (x1, y1), as hull, boundary and outline rows.
void SquareOutline(API_AddParType** params, double x0, double y0, double x1, double y1)
{
    const Rows square = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    SetArray(params, "pArrayEdgePoints", square, 3);
    SetArray(params, "pArrayPolyPoints", square, 2);
    SetArray(params, "pArraySectPoints", square, 2);
}

// Two flat triangles covering the square at relative height z.
void FlatTriangles(API_AddParType** params, double x0, double y0, double x1, double y1, double z)
{
    SetArray(params, "pArrayTriangles", {{x0, y0, z, x1, y0, z, x1, y1, z}, {x0, y0, z, x1, y1, z, x0, y1, z}}, 9);
}

class SurfaceReaders : public SurfaceTest::SurfaceFixture {
protected:
    // A surface object at (x, y) carrying the parameter list (which it takes over).
    static API_Guid Surface(double x, double y, API_AddParType** params, API_AttributeIndex layer = 1)
    {
        return Place(Tervalon::SubTypeSurface, {x, y}, 0.0, params, layer);
    }

    // A surface flat at height z over the square, its triangles where its outline is.
    static API_Guid FlatSurface(double x, double y, double size, double z, API_AttributeIndex layer = 1)
    {
        API_AddParType** params = SurfaceParams();
        SquareOutline(params, 0, 0, size, size);
        FlatTriangles(params, 0, 0, size, size, z);
        return Surface(x, y, params, layer);
    }

    static bool HeightAt(double x, double y, double* z)
    {
        Tervalon::GatherSpotLevelsAndTervaSurfaces(false);
        return Tervalon::GetTervaSurfaceZ(x, y, z);
    }
};

}  // namespace

TEST_F(SurfaceReaders, TrianglesMoveByPositionLevelAndStory)
{
    HostWorld::SetStories(0, {{0.0, "Ground"}, {3.0, "First"}}, 1);
    API_AddParType** params = SurfaceParams();
    // Ten columns: the tenth is not read, and the second row starts after it.
    SetArray(params, "pArrayTriangles", {{0, 0, 1, 4, 0, 1, 0, 4, 2, 99}, {4, 0, 1, 4, 4, 3, 0, 4, 2, 99}}, 10);
    API_Element e;
    e.header.floorInd = 1;
    e.object.pos = {10, 20};
    e.object.level = 0.5;

    TypVektor<Geometry::Triangle3D> triangles;
    Tervalon::GetTrianglesFromTervaSurface(&e, params, triangles, nullptr);
    ASSERT_EQ(triangles.GetSize(), 2u);
    EXPECT_EQ(triangles[0], Geometry::Triangle3D({10, 20, 4.5}, {14, 20, 4.5}, {10, 24, 5.5}));
    EXPECT_EQ(triangles[1], Geometry::Triangle3D({14, 20, 4.5}, {14, 24, 6.5}, {10, 24, 5.5}));

    Tervalon::GetTrianglesFromTervaSurface(nullptr, params, triangles, nullptr);
    EXPECT_EQ(triangles[0], Geometry::Triangle3D({0, 0, 1}, {4, 0, 1}, {0, 4, 2}));
    ACAPI_DisposeAddParHdl(&params);
}

TEST_F(SurfaceReaders, BreakLinePointsComeAsPairs)
{
    API_AddParType** params = SurfaceParams();
    SetArray(params, "pRealPoints", {{0}, {0}, {1}, {4}, {0}, {1}, {0}, {4}, {2}}, 1);
    SetArray(params, "pRealEdges", {{1}, {2}, {2}, {3}, {3}, {1}}, 1);
    SetArray(params, "pRidgeEdges", {{0}, {1}, {0}}, 1);
    API_Element e;
    e.object.pos = {1, 1};

    TypVektor<Geometry::Triangle3D> triangles;
    TypVektor<API_Coord3D> ridge;
    ridge.Append(API_Coord3D{7, 7, 7});  // emptied first
    Tervalon::GetTrianglesFromTervaSurface(&e, params, triangles, &ridge);
    ASSERT_EQ(ridge.GetSize(), 2u);
    EXPECT_DOUBLE_EQ(ridge[0].x, 5.0);
    EXPECT_DOUBLE_EQ(ridge[0].z, 1.0);
    EXPECT_DOUBLE_EQ(ridge[1].y, 5.0);
    EXPECT_DOUBLE_EQ(ridge[1].z, 2.0);

    SetArray(params, "pRidgeEdges", {{0}, {0}, {0}}, 1);
    Tervalon::GetTrianglesFromTervaSurface(&e, params, triangles, &ridge);
    EXPECT_TRUE(ridge.IsEmpty());
    ACAPI_DisposeAddParHdl(&params);
}

TEST_F(SurfaceReaders, HeightOnTriangles)
{
    TypVektor<Geometry::Triangle3D> triangles;
    double z = 7.0;
    EXPECT_FALSE(Tervalon::GetZPointOnTriangles(triangles, 0, 0, &z));
    EXPECT_EQ(z, 7.0);
    // Two triangles sharing the edge from (0, 0) to (4, 4): a point on it takes the first one's height.
    triangles.Append(Geometry::Triangle3D({0, 0, 0}, {4, 0, 4}, {4, 4, 4}));
    triangles.Append(Geometry::Triangle3D({0, 0, 10}, {4, 4, 10}, {0, 4, 10}));
    ASSERT_TRUE(Tervalon::GetZPointOnTriangles(triangles, 2, 2, &z));
    EXPECT_NEAR(z, 2.0, 1e-12);
    ASSERT_TRUE(Tervalon::GetZPointOnTriangles(triangles, 1, 3, &z));
    EXPECT_NEAR(z, 10.0, 1e-12);
    // A point on the line of that edge, beyond both triangles, lies in neither.
    z = 7.0;
    EXPECT_FALSE(Tervalon::GetZPointOnTriangles(triangles, 5, 5, &z));
    EXPECT_EQ(z, 7.0);
}

// Only heights actually found count: a surface whose outline holds the point only through a shifted
// test point, and whose triangles lie elsewhere, neither decides the result nor lets the caller's value
// pass as a terrain height.
TEST_F(SurfaceReaders, OnlyHeightsFoundCount)
{
    for (const bool shiftedFirst : {true, false}) {
        SetUp();
        auto shifted = [] {
            // At (100, 100): its outline, moved by its position, holds (5, 5) minus that position.
            API_AddParType** params = SurfaceParams();
            SquareOutline(params, -200, -200, -190, -190);
            FlatTriangles(params, -200, -200, -190, -190, 300);
            return Surface(100, 100, params);
        };
        if (shiftedFirst) shifted();
        FlatSurface(0, 0, 10, 50);
        if (!shiftedFirst) shifted();
        double z = 120.0;
        EXPECT_TRUE(HeightAt(5, 5, &z)) << shiftedFirst;
        EXPECT_DOUBLE_EQ(z, 50.0) << shiftedFirst;
        TearDown();
    }
    SetUp();
    API_AddParType** params = SurfaceParams();
    SquareOutline(params, -200, -200, -190, -190);
    FlatTriangles(params, -200, -200, -190, -190, 300);
    Surface(100, 100, params);
    double z = 120.0;
    EXPECT_FALSE(HeightAt(5, 5, &z));
    EXPECT_EQ(z, 120.0);
}

TEST_F(SurfaceReaders, HighestOfOverlappingVisibleSurfaces)
{
    HostWorld::SetStories(0, {{0.0, "Ground"}, {3.0, "First"}}, 0);
    FlatSurface(0, 0, 10, 50);
    FlatSurface(2, 2, 10, 40);  // relative 40 on the ground floor
    double z = 0;
    ASSERT_TRUE(HeightAt(5, 5, &z));
    EXPECT_DOUBLE_EQ(z, 50.0);

    // A surface on a hidden layer gives nothing.
    const API_AttributeIndex layer = HostWorld::CreateLayer("upper");
    FlatSurface(0, 0, 10, 70, layer);
    ASSERT_TRUE(HeightAt(5, 5, &z));
    EXPECT_DOUBLE_EQ(z, 70.0);
    Tervalon::GatherSpotLevelsAndTervaSurfaces(false);
    ASSERT_TRUE(HostWorld::SetLayerFlags(layer, APILay_Hidden));
    ASSERT_TRUE(Tervalon::GetTervaSurfaceZ(5, 5, &z));
    EXPECT_DOUBLE_EQ(z, 50.0);
}

TEST_F(SurfaceReaders, NoOutlineParameterNoHeight)
{
    API_AddParType** params = SurfaceParams();
    SquareOutline(params, 0, 0, 10, 10);
    FlatTriangles(params, 0, 0, 10, 10, 50);
    Remove(params, "pArraySectPoints");
    Surface(0, 0, params);
    double z = 1.0;
    EXPECT_FALSE(HeightAt(5, 5, &z));
    EXPECT_EQ(z, 1.0);
}

TEST_F(SurfaceReaders, OutlineLeavesOutItsHoles)
{
    API_AddParType** params = SurfaceParams();
    SquareOutline(params, 0, 0, 10, 10);
    // A hole written closed and followed by zeros; a second row in the empty form adds nothing.
    SetArray(params, "pArrayHolePoints", {{2, 2, 4, 2, 4, 4, 2, 4, 2, 2, 0, 0, 0, 0}, {0, 0}}, 14);
    Geometry::CustomIrregularPolygon2D outline;
    Tervalon::GetTervaSurfacePolygon(params, outline, API_Coord{1000, 2000});
    ASSERT_FALSE(outline.IsEmpty());
    EXPECT_NEAR(outline.CalcArea(), 96.0, 1e-9);
    EXPECT_EQ(outline.GetPosition(Geometry::Coord(1003, 2003)), Geometry::PositionOutside);
    EXPECT_EQ(outline.GetPosition(Geometry::Coord(1008, 2008)), Geometry::PositionInside);

    // A hole across the boundary cuts it in two: the larger piece is the outline, whichever comes first.
    for (const double x : {3.0, 6.0}) {
        SetArray(params, "pArrayHolePoints", {{x, -1, x + 1, -1, x + 1, 11, x, 11, x, -1}}, 10);
        Geometry::CustomIrregularPolygon2D piece;
        Tervalon::GetTervaSurfacePolygon(params, piece, API_Coord{0, 0});
        EXPECT_NEAR(piece.CalcArea(), 10 * std::max(x, 9 - x), 1e-9) << x;
    }
    ACAPI_DisposeAddParHdl(&params);
}

// A volumetrics surface (linked to two base surfaces) holds height differences: it gives no terrain height.
TEST_F(SurfaceReaders, VolumetricsSurfacesGiveNoTerrainHeight)
{
    const API_Guid terrain = FlatSurface(0, 0, 10, 5);
    const API_Guid difference = FlatSurface(0, 0, 10, 50);
    Link(difference, terrain, LinkVolumeFirstBase);
    double z = 0;
    ASSERT_TRUE(HeightAt(5, 5, &z));
    EXPECT_DOUBLE_EQ(z, 50.0);
    Link(difference, FlatSurface(20, 20, 1, 0), LinkVolumeSecondBase);
    ASSERT_TRUE(HeightAt(5, 5, &z));
    EXPECT_DOUBLE_EQ(z, 5.0);
}

// Rows and point numbers the stored blocks do not hold are not read.
TEST_F(SurfaceReaders, WhatTheBlocksDoNotHoldIsNotRead)
{
    API_AddParType** params = SurfaceParams();
    SetArray(params, "pArrayTriangles", {{0, 0, 1, 4, 0, 1, 0, 4, 2}}, 9);
    const Int32 i = RARUrud::GetParamIndex("pArrayTriangles", params);
    (*params)[i].dim1 = 3;  // claims three rows, holds one
    SetArray(params, "pRealPoints", {{0}, {0}, {1}, {4}, {0}, {1}}, 1);
    SetArray(params, "pRealEdges", {{1}, {2}, {2}, {7}}, 1);
    SetArray(params, "pRidgeEdges", {{1}, {1}, {1}}, 1);
    TypVektor<Geometry::Triangle3D> triangles;
    TypVektor<API_Coord3D> ridge;
    Tervalon::GetTrianglesFromTervaSurface(nullptr, params, triangles, &ridge);
    EXPECT_EQ(triangles.GetSize(), 1u);
    EXPECT_EQ(ridge.GetSize(), 2u);  // the edge to point 7, and the third past the list, are left out
    ACAPI_DisposeAddParHdl(&params);
}

// A hole the host's Boolean operations cannot take away (a vertex beyond their range) gives no outline:
// the error comes back and the outline passed in stays as it was, rather than an outline without the hole.
TEST_F(SurfaceReaders, AnOutlineTheHostCannotMakeIsNone)
{
    API_AddParType** params = SurfaceParams();
    SquareOutline(params, 0, 0, 10, 10);
    SetArray(params, "pArrayHolePoints", {{2, 2, 5e10, 2, 4, 4, 2, 2}}, 8);
    const Geometry::CustomIrregularPolygon2D before(Geometry::Coord(0, 0), Geometry::Coord(1, 0), Geometry::Coord(0, 1));
    Geometry::CustomIrregularPolygon2D outline = before;
    EXPECT_EQ(SurfaceElements::Outline(params, outline, API_Coord{0, 0}), ErrParam);
    EXPECT_TRUE(outline == before);
    Tervalon::GetTervaSurfacePolygon(params, outline, API_Coord{0, 0});
    EXPECT_TRUE(outline == before);
    ACAPI_DisposeAddParHdl(&params);
}

// A surface whose outline cannot be made gives no height (here the higher of two), and the report window
// names it once, however often the height is asked for.
TEST_F(SurfaceReaders, ASurfaceWithoutAnOutlineGivesNoHeightAndIsReportedOnce)
{
    FlatSurface(0, 0, 10, 5);
    API_AddParType** params = SurfaceParams();
    SquareOutline(params, 0, 0, 10, 10);
    FlatTriangles(params, 0, 0, 10, 10, 50);
    SetArray(params, "pArrayHolePoints", {{2, 2, 5e10, 2, 4, 4, 2, 2}}, 8);
    const API_Guid broken = Surface(0, 0, params);
    const std::size_t reports = HostUI::Reports().size();
    for (int k = 0; k < 2; ++k) {
        double z = 0;
        ASSERT_TRUE(HeightAt(5, 5, &z));
        EXPECT_DOUBLE_EQ(z, 5.0);
    }
    ASSERT_EQ(HostUI::Reports().size(), reports + 1);
    EXPECT_NE(HostUI::Reports().back().find(APIGuidToString(broken).ToUtf8()), std::string::npos);
    EXPECT_NE(HostUI::Reports().back().find("0x80000001"), std::string::npos);  // ErrParam
}

namespace {

// Projects of the surface-rebuild fuzz corpus, each a copy of one project with one stored value damaged:
// a 20 x 20 m terrain surface on the spot levels at its corners (height 0), at (10, 7) and (10, 13) (1 m)
// and at (2, 10) and (18, 10) (2 m), which a ridge line joins; its break line is an edge of two of the
// surface's ten triangles, where the triangulation without it would join (10, 7) and (10, 13).
class DamagedProjects : public SurfaceTest::SurfaceFixture {
protected:
    static void Open(const char* seed)
    {
        ASSERT_TRUE(HostServices::OpenProject(std::string(TERVALON_SOURCE_DIR) + "/tests/fuzz/corpus/surfacerebuild/" + seed)) << seed;
        HostServices::DrainEventLoop();
    }
    static API_Guid Only(Tervalon::SubType kind)
    {
        std::vector<API_Guid> found;
        for (const API_Guid& guid : HostWorld::Elements())
            if (addOn->IsSameLib(guid, kind, true)) found.push_back(guid);
        EXPECT_EQ(found.size(), 1u);
        return found.empty() ? APINULLGuid : found[0];
    }
    static std::string Name(const API_Guid& guid) { return APIGuidToString(guid).ToUtf8(); }
};

}  // namespace

// A surface whose stored triangles or boundary hold a value that is no number or no coordinate is not
// summed nor made into a mesh: the command names the surface and what is damaged, and changes nothing.
TEST_F(DamagedProjects, AStoredArrayThatCannotBeReadIsNamedAndNothingChanges)
{
    const struct {
        const char* seed;
        const char* damage;
    } seeds[] = {
        {"damaged_stored_triangles_nan.json", "its stored triangles (\"pArrayTriangles\") hold a value that is not a finite number in row 3"},
        {"damaged_boundary_1e300.json", "its stored boundary points (\"pArrayPolyPoints\") hold 1e+300, more than 1,000,000 m, in row 2"},
    };
    for (const auto& s : seeds) {
        SCOPED_TRACE(s.seed);
        Open(s.seed);
        const API_Guid surface = Only(Tervalon::SubTypeSurface);
        const std::string before = HostEmu::ProjectFileText();
        const std::vector<std::string> steps = HostWorld::UndoStepNames();
        ASSERT_EQ(HostServices::UserSelect({surface}), NoError);
        HostServices::DrainEventLoop();

        HostUI::QueueAlertAnswer({1, DG_INFORMATION, std::string()});
        addOn->RecalculateVolumetrics();
        ASSERT_FALSE(HostUI::Alerts().empty());
        EXPECT_EQ(HostUI::Alerts().back().smallText, "The terrain surface " + Name(surface) + " is damaged: " + s.damage +
                                                         ". No table was written; a change of one of its members has it computed again.");
        const std::size_t reports = HostUI::Reports().size();
        addOn->CreateMeshFromTervaSurface();
        ASSERT_EQ(HostUI::Reports().size(), reports + 1);
        EXPECT_EQ(HostUI::Reports().back(), "The terrain surface " + Name(surface) + ": no mesh was made, it is damaged: " + s.damage +
                                                "; a change of one of its members has it computed again.");
        EXPECT_EQ(HostWorld::UndoStepNames(), steps);
        EXPECT_EQ(HostEmu::ProjectFileText(), before);
    }
}

// A ridge line whose stored vertices hold a value that is no number has them computed again from its line
// when a surface it belongs to is rebuilt, and the report window names it: the surface keeps its break line.
TEST_F(DamagedProjects, ARidgeLineWithADamagedVertexIsComputedAgainFromItsLine)
{
    Open("damaged_ridge_vertex_nan.json");
    const API_Guid surface = Only(Tervalon::SubTypeSurface), ridge = Only(Tervalon::SubTypeRidgeLine);
    const std::size_t reports = HostUI::Reports().size();
    ASSERT_EQ(ACAPI_CallUndoableCommand("Rebuild", [&]() -> GSErrCode {
                  addOn->UpdateTervaSurface(surface);
                  return NoError;
              }),
              NoError);
    HostServices::DrainEventLoop();
    EXPECT_EQ(HostUI::FindWindow(TervaSurfacePetPalette::ResourceId), 0);
    ASSERT_EQ(HostUI::Reports().size(), reports + 1);
    EXPECT_EQ(HostUI::Reports().back(), "Ridge line " + Name(ridge) +
                                            ": its stored vertices (\"pCoordinates\") hold a value that is not a finite number in row 2; "
                                            "they are computed again from its line.");
    // The ridge line runs from (2, 10) to (18, 10) at 2 m, its object at its start.
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    ASSERT_EQ(ACAPI_Element_GetMemo(ridge, &memo, APIMemoMask_AddPars), NoError);
    const API_AddParType* rows = SurfaceElements::Array(memo.params, "pCoordinates");
    ASSERT_NE(rows, nullptr);
    ASSERT_EQ(rows->dim1, 2);
    const double expected[] = {0, 0, 2, 16, 0, 2};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(RARUrud::GetDimReal(*rows, k / 3, k % 3), expected[k]) << k;
    ACAPI_DisposeElemMemoHdls(&memo);
    // Its segment is an edge of the surface: two triangles have both its ends as corners.
    int sharing = 0;
    for (const Geometry::Triangle3D& t : Triangles(surface)) {
        int ends = 0;
        for (int k = 0; k < 3; ++k) ends += (t[k].x == 2 || t[k].x == 18) && t[k].y == 10 && t[k].z == 2;
        sharing += ends == 2;
    }
    EXPECT_EQ(sharing, 2);
}
