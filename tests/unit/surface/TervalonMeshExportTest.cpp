// Meshes from surfaces: the outline with the surface's heights, every stored vertex a level point (the ends
// of break-line edges two-point level lines), the mesh's base 1 below its lowest point; each surface once.
#include "SurfaceFixture.hpp"

using namespace SurfaceTest;

namespace {

// What a mesh holds, its heights made absolute.
struct MeshRead {
    API_Element element;
    double base = 0.0;  // level + story elevation
    std::vector<API_Coord> coords;  // from entry 1
    std::vector<Int32> ends;        // entry 0 = 0
    std::vector<double> heights;    // per outline coordinate, absolute
    std::vector<API_Coord3D> levelPoints;  // absolute
    std::vector<Int32> ids, levelEnds;
};

MeshRead ReadMesh(const API_Guid& mesh)
{
    MeshRead m;
    m.element.header.guid = mesh;
    EXPECT_EQ(ACAPI_Element_Get(&m.element), NoError);
    m.base = m.element.mesh.level + RARUrud::GetFloorHeight(m.element.header.floorInd);
    API_ElementMemo memo{};
    EXPECT_EQ(ACAPI_Element_GetMemo(mesh, &memo, APIMemoMask_All), NoError);
    const API_Polygon& poly = m.element.mesh.poly;
    for (Int32 i = 1; i <= poly.nCoords; ++i) {
        m.coords.push_back((*memo.coords)[i]);
        m.heights.push_back((*memo.meshPolyZ)[i] + m.base);
    }
    for (Int32 i = 0; i <= poly.nSubPolys; ++i) m.ends.push_back((*memo.pends)[i]);
    for (Int32 i = 0; i < m.element.mesh.levelLines.nCoords; ++i) {
        const API_MeshLevelCoord& c = (*memo.meshLevelCoords)[i];
        m.levelPoints.push_back(API_Coord3D{c.c.x, c.c.y, c.c.z + m.base});
        m.ids.push_back(c.vertexID);
    }
    for (Int32 i = 0; i < m.element.mesh.levelLines.nSubLines; ++i) m.levelEnds.push_back((*memo.meshLevelEnds)[i]);
    ACAPI_DisposeElemMemoHdls(&memo);
    return m;
}

class MeshExport : public SurfaceFixture {
protected:
    void SetUp() override
    {
        SurfaceFixture::SetUp();
        for (const API_Coord3D c : {API_Coord3D{0, 0, 12.5}, API_Coord3D{20, 0, 14}, API_Coord3D{20, 20, 16}, API_Coord3D{0, 20, 13},
                                    API_Coord3D{9, 11, 15}})
            spots.push_back(Spot(c.x, c.y, c.z));
        fill = Fill({{{-1, -1}, {21, -1}, {21, 21}, {-1, 21}}});
        surface = Create(spots, fill);
        HostServices::DrainEventLoop();
    }
    void TearDown() override
    {
        EXPECT_EQ(HostUI::UnusedAnswers(), std::vector<std::string>());
        SurfaceFixture::TearDown();
    }
    static std::vector<API_Guid> Export(const std::vector<API_Guid>& selection)
    {
        HostServices::UserSelect(selection);
        addOn->CreateMeshFromTervaSurface();
        HostServices::DrainEventLoop();
        return HostWorld::Elements(API_MeshID);
    }
    // Replaces the surface's stored triangles by those of the list.
    void KeepTriangles(const std::vector<std::size_t>& keep)
    {
        std::vector<double> rows;
        const std::vector<double> stored = Values(surface, "pArrayTriangles");
        for (std::size_t t : keep) rows.insert(rows.end(), stored.begin() + static_cast<long>(9 * t), stored.begin() + static_cast<long>(9 * t + 9));
        ChangeParams(surface, [&](API_AddParType** params) { ASSERT_TRUE(SurfaceElements::WriteRows(*SurfaceElements::Array(params, "pArrayTriangles"), rows, 9)); });
    }

    std::vector<API_Guid> spots;
    API_Guid fill{}, surface{};
};

}  // namespace

// The five spot levels: four on the hull, one inside. The mesh's outline is the hull (the boundary lies
// outside it) with the spot levels' heights at its corners; the level points are the five vertices, each
// a level line of its own, numbered after the outline; the lowest point (12.5) stands 1 above the base,
// whatever story the mesh is on.
TEST_F(MeshExport, EveryVertexIsALevelPointAndTheBaseLiesOneBelowTheLowest)
{
    HostWorld::SetStories(0, {{0.0, "Ground"}, {3.0, "First"}}, 1);
    const std::vector<API_Guid> meshes = Export({surface});
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Create Mesh from TervaSurface");
    const MeshRead m = ReadMesh(meshes[0]);
    EXPECT_EQ(m.element.header.floorInd, 1);
    EXPECT_NEAR(m.base, 11.5, 1e-12);
    EXPECT_NEAR(m.element.mesh.level, 8.5, 1e-12);
    EXPECT_EQ(m.element.mesh.skirtLevel, 0.0);
    EXPECT_EQ(m.element.mesh.poly.nArcs, 0);

    // The outline: the hull's four corners, closed.
    ASSERT_EQ(m.coords.size(), 5u);
    EXPECT_EQ(m.ends, (std::vector<Int32>{0, 5}));
    const std::map<std::pair<double, double>, double> height = {
        {{0, 0}, 12.5}, {{20, 0}, 14}, {{20, 20}, 16}, {{0, 20}, 13}, {{9, 11}, 15}};
    for (std::size_t i = 0; i < m.coords.size(); ++i) EXPECT_NEAR(m.heights[i], height.at({m.coords[i].x, m.coords[i].y}), 1e-9);

    // Five level points, one line each, numbered 6 to 10.
    ASSERT_EQ(m.levelPoints.size(), 5u);
    EXPECT_EQ(m.ids, (std::vector<Int32>{6, 7, 8, 9, 10}));
    EXPECT_EQ(m.levelEnds, (std::vector<Int32>{1, 2, 3, 4, 5}));
    std::set<std::pair<double, double>> seen;
    for (const API_Coord3D& p : m.levelPoints) {
        EXPECT_NEAR(p.z, height.at({p.x, p.y}), 1e-9);
        seen.insert({p.x, p.y});
    }
    EXPECT_EQ(seen.size(), 5u);

    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_TRUE(HostWorld::Elements(API_MeshID).empty());
}

// A vertex inside the outline lower than every outline vertex sets the base: a pit at 10 among corners
// at 12.5 and above puts the base at 9.
TEST_F(MeshExport, AnInteriorPitSetsTheBase)
{
    std::vector<API_Guid> members;
    for (const API_Coord3D c : {API_Coord3D{100, 0, 12.5}, API_Coord3D{120, 0, 14}, API_Coord3D{120, 20, 16}, API_Coord3D{100, 20, 13},
                                API_Coord3D{109, 11, 10}})
        members.push_back(Spot(c.x, c.y, c.z));
    const API_Guid pit = Create(members, Fill({{{99, -1}, {121, -1}, {121, 21}, {99, 21}}}));
    const std::vector<API_Guid> meshes = Export({pit});
    ASSERT_EQ(meshes.size(), 1u);
    const MeshRead m = ReadMesh(meshes[0]);
    EXPECT_NEAR(m.base, 9.0, 1e-12);
    for (const double h : m.heights) EXPECT_GE(h, 12.5 - 1e-9);
    bool found = false;
    for (const API_Coord3D& p : m.levelPoints)
        if (p.x == 109 && p.y == 11) found = std::fabs(p.z - 10.0) < 1e-9;
    EXPECT_TRUE(found);
}

// A surface selected with its boundary fill is exported once; selecting nothing that is or bounds a
// surface makes nothing, leaves no undo step, and tells the user what to select.
TEST_F(MeshExport, EachSurfaceOnce)
{
    EXPECT_EQ(Export({surface, fill}).size(), 1u);
    const std::size_t steps = HostWorld::UndoStepNames().size();
    const std::size_t alerts = HostUI::Alerts().size();
    AnswerAlert(DG_INFORMATION, "Please select a TervaSurface.");
    EXPECT_EQ(Export({spots[0], Fill({{{30, 30}, {40, 30}, {40, 40}}})}).size(), 1u);
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps + 1);  // the fill alone
    ASSERT_EQ(HostUI::Alerts().size(), alerts + 1);
    EXPECT_EQ(HostUI::Alerts().back().smallText, "Please select a TervaSurface.");
}

// An outline vertex no stored triangle holds takes the height of the nearest stored vertex: the mesh
// does not drop to 0 there, and its base stays 1 below the terrain's lowest point.
TEST_F(MeshExport, AnOutlineVertexOnNoTriangleTakesTheNearestVertexHeight)
{
    // Of the four triangles around (9, 11), keep the two away from the corner (20, 20).
    std::vector<std::size_t> keep;
    const std::vector<Geometry::Triangle3D> all = Triangles(surface);
    ASSERT_EQ(all.size(), 4u);
    for (std::size_t t = 0; t < all.size(); ++t) {
        bool corner = false;
        for (int k = 0; k < 3; ++k) corner = corner || (all[t][k].x == 20 && all[t][k].y == 20);
        if (!corner) keep.push_back(t);
    }
    ASSERT_EQ(keep.size(), 2u);
    KeepTriangles(keep);
    const MeshRead m = ReadMesh(Export({surface}).at(0));
    EXPECT_NEAR(m.base, 11.5, 1e-12);
    bool found = false;
    for (std::size_t i = 0; i < m.coords.size(); ++i)
        if (m.coords[i].x == 20 && m.coords[i].y == 20) {
            found = true;
            EXPECT_NEAR(m.heights[i], 15.0, 1e-9);  // (9, 11) is the nearest vertex left
        }
    EXPECT_TRUE(found);
}

// A sliver listed first, outside the outline, whose long edge runs 4e-6 south of the outline's corners
// (0, 0) and (20, 0) and which falls steeply away from it: each corner takes its height from the terrain
// (z = 10 + x / 10 on the two triangles that contain it), not from the sliver's plane carried past its
// edge (3 mm lower there).
TEST_F(MeshExport, OutlineHeightsComeFromTheTrianglesThatContainThem)
{
    const API_Element e = Element(surface);
    const double base = e.object.level + RARUrud::GetFloorHeight(e.header.floorInd);
    std::vector<double> rows;
    for (const API_Coord3D& v : {API_Coord3D{0, -4e-6, 10}, API_Coord3D{30, -4e-6, 13}, API_Coord3D{15, -0.01, 20},  // the sliver
                                 API_Coord3D{0, 0, 10}, API_Coord3D{20, 0, 12}, API_Coord3D{20, 20, 12},             //
                                 API_Coord3D{0, 0, 10}, API_Coord3D{20, 20, 12}, API_Coord3D{0, 20, 10}})
        rows.insert(rows.end(), {v.x - e.object.pos.x, v.y - e.object.pos.y, v.z - base});
    ChangeParams(surface, [&](API_AddParType** params) { ASSERT_TRUE(SurfaceElements::WriteRows(*SurfaceElements::Array(params, "pArrayTriangles"), rows, 9)); });
    const MeshRead m = ReadMesh(Export({surface}).at(0));
    ASSERT_EQ(m.coords.size(), 5u);
    for (std::size_t i = 0; i < m.coords.size(); ++i) EXPECT_NEAR(m.heights[i], 10 + m.coords[i].x / 10, 1e-9) << m.coords[i].x << " " << m.coords[i].y;
}

// A hole of the boundary: a second contour after the outer one. The material is "mat_mesh" cut to a whole
// number.
TEST_F(MeshExport, HolesAndMaterial)
{
    const API_Guid holed = Create(spots, Fill({{{-1, -1}, {21, -1}, {21, 21}, {-1, 21}}, {{4, 4}, {8, 4}, {8, 8}, {4, 8}}}));
    ChangeParams(holed, [](API_AddParType** params) { SurfaceElements::SetNumber(params, "mat_mesh", 7.9); });
    const MeshRead m = ReadMesh(Export({holed}).at(0));
    EXPECT_EQ(m.element.mesh.mat, 7);
    ASSERT_EQ(m.ends.size(), 3u);
    EXPECT_EQ(m.ends[1], 5);
    EXPECT_EQ(m.ends[2], 10);
    std::set<std::pair<double, double>> hole;
    for (std::size_t i = 5; i < 10; ++i) hole.insert({m.coords[i].x, m.coords[i].y});
    EXPECT_EQ(hole, (std::set<std::pair<double, double>>{{4, 4}, {8, 4}, {8, 8}, {4, 8}}));
}

// The ends of break-line edges leave the single level points and come as two-point level lines after
// them: ids after the single ones, a line ending after every second point.
TEST_F(MeshExport, BreakLineEdgesAreTwoPointLevelLines)
{
    const API_Guid ridge = Ridge({{3, 3, 13}, {17, 4, 14.5}});
    std::vector<API_Guid> members = spots;
    members.push_back(ridge);
    const API_Guid withRidge = Create(members, Fill({{{-1, -1}, {21, -1}, {21, 21}, {-1, 21}}}));
    const MeshRead m = ReadMesh(Export({withRidge}).at(0));
    // Seven distinct vertices; the ridge's two ends leave them: five single ones, then one line of two.
    ASSERT_EQ(m.levelPoints.size(), 7u);
    ASSERT_EQ(m.levelEnds, (std::vector<Int32>{1, 2, 3, 4, 5, 7}));
    const Int32 n = static_cast<Int32>(m.coords.size());
    EXPECT_EQ(m.ids, (std::vector<Int32>{n + 1, n + 2, n + 3, n + 4, n + 5, 5 + n + 1, 5 + n + 2}));
    const std::set<std::pair<double, double>> line = {{m.levelPoints[5].x, m.levelPoints[5].y}, {m.levelPoints[6].x, m.levelPoints[6].y}};
    EXPECT_EQ(line, (std::set<std::pair<double, double>>{{3, 3}, {17, 4}}));
    for (std::size_t k = 0; k < 5; ++k) EXPECT_FALSE(line.count({m.levelPoints[k].x, m.levelPoints[k].y}));
}

// A surface whose boundary lies off its triangles has no outline: it makes no mesh, the report window
// says so, and the other selected surface makes its own mesh (never with an outline taken over).
TEST_F(MeshExport, ASurfaceWithoutOutlineMakesNoMeshAndIsReported)
{
    const API_Guid away = Create(spots, Fill({{{-1, -1}, {21, -1}, {21, 21}, {-1, 21}}}));
    ChangeParams(away, [](API_AddParType** params) {
        SetRows(params, "pArrayPolyPoints", {100, 100, 110, 100, 110, 110, 100, 110, 100, 100}, 2);
    });
    const std::vector<API_Guid> meshes = Export({surface, away});
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(ReadMesh(meshes[0]).coords.size(), 5u);
    ASSERT_FALSE(HostUI::Reports().empty());
    EXPECT_NE(HostUI::Reports().back().find("no mesh was made, the surface stores no outline"), std::string::npos);
    EXPECT_NE(HostUI::Reports().back().find(APIGuidToString(away).ToUtf8()), std::string::npos);
}
