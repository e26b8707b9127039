// Surfaces from meshes: a spot level at every distinct point of a mesh, a ridge line along every segment
// of its level lines, and with the surface a boundary fill of the mesh's outline and a surface of those
// members on it; and a surface exported to a mesh and imported again is the same surface.
#include <random>

#include "SurfaceFixture.hpp"
#include "core/SpotLevelCategories.hpp"

using namespace SurfaceTest;

namespace {

using Ring3 = std::vector<API_Coord3D>;

// A mesh as a user builds one: outline rings (outer first, heights relative to the mesh's level), level
// points (heights relative too) and the end index of each level line.
API_Guid MakeMesh(const std::vector<Ring3>& rings, const std::vector<API_Coord3D>& points, const std::vector<Int32>& lineEnds,
                  double level = 0.0, short story = 0, API_AttributeIndex layer = 1)
{
    API_Guid guid{};
    EXPECT_EQ(ACAPI_CallUndoableCommand("Mesh", [&]() -> GSErrCode {
                  std::size_t total = 0;
                  for (const Ring3& r : rings) total += r.size() + 1;
                  API_Element e;
                  e.header.typeID = API_MeshID;
                  ACAPI_Element_GetDefaults(&e, nullptr);
                  e.header.layer = layer;
                  e.header.floorInd = story;
                  e.mesh.level = level;
                  e.mesh.poly.nCoords = static_cast<Int32>(total);
                  e.mesh.poly.nSubPolys = static_cast<Int32>(rings.size());
                  e.mesh.poly.nArcs = 0;
                  e.mesh.levelLines.nCoords = static_cast<Int32>(points.size());
                  e.mesh.levelLines.nSubLines = static_cast<Int32>(lineEnds.size());
                  API_ElementMemo memo{};
                  auto handle = [](std::size_t bytes) { return BMAllocateHandle(static_cast<GSSize>(std::max<std::size_t>(bytes, 8))); };
                  memo.coords = reinterpret_cast<API_Coord**>(handle((total + 1) * sizeof(API_Coord)));
                  memo.meshPolyZ = reinterpret_cast<double**>(handle((total + 1) * sizeof(double)));
                  memo.pends = reinterpret_cast<Int32**>(handle((rings.size() + 1) * sizeof(Int32)));
                  if (!points.empty())
                      memo.meshLevelCoords = reinterpret_cast<API_MeshLevelCoord**>(handle(points.size() * sizeof(API_MeshLevelCoord)));
                  if (!lineEnds.empty()) memo.meshLevelEnds = reinterpret_cast<Int32**>(handle(lineEnds.size() * sizeof(Int32)));
                  (*memo.pends)[0] = 0;
                  Int32 k = 1;
                  for (std::size_t r = 0; r < rings.size(); ++r) {
                      for (std::size_t i = 0; i <= rings[r].size(); ++i) {
                          const API_Coord3D& c = rings[r][i % rings[r].size()];
                          (*memo.coords)[k] = API_Coord{c.x, c.y};
                          (*memo.meshPolyZ)[k++] = c.z;
                      }
                      (*memo.pends)[r + 1] = k - 1;
                  }
                  for (std::size_t i = 0; i < points.size(); ++i) (*memo.meshLevelCoords)[i] = API_MeshLevelCoord{points[i], static_cast<Int32>(i + 1), 0};
                  for (std::size_t i = 0; i < lineEnds.size(); ++i) (*memo.meshLevelEnds)[i] = lineEnds[i];
                  const GSErrCode err = ACAPI_Element_Create(&e, &memo);
                  ACAPI_DisposeElemMemoHdls(&memo);
                  guid = e.header.guid;
                  return err;
              }),
              NoError);
    return guid;
}

// The square outline (0, 0) to (10, 10) at height 1.
Ring3 Square(double z = 1.0) { return {{0, 0, z}, {10, 0, z}, {10, 10, z}, {0, 10, z}}; }

class MeshImport : public SurfaceFixture {
protected:
    void TearDown() override
    {
        EXPECT_EQ(HostUI::TakeFailedAnswerChecks(), std::vector<std::string>());
        EXPECT_EQ(HostUI::UnusedAnswers(), std::vector<std::string>());
        SurfaceFixture::TearDown();
    }
    static void Import(const std::vector<API_Guid>& selection, bool withSurface)
    {
        HostServices::UserSelect(selection);
        addOn->CreateSpotLevelsFromSelectedMeshes(withSurface);
        HostServices::DrainEventLoop();
    }
    // The spot levels by plan position, with their absolute heights.
    static std::map<std::pair<double, double>, double> SpotLevels()
    {
        std::map<std::pair<double, double>, double> found;
        for (const API_Guid& g : OfKind(Tervalon::SubTypeSpotLevel)) {
            const API_Element e = Element(g);
            EXPECT_TRUE(found.emplace(std::make_pair(e.object.pos.x, e.object.pos.y), e.object.level + RARUrud::GetFloorHeight(e.header.floorInd)).second)
                << "two spot levels at " << e.object.pos.x << ", " << e.object.pos.y;
        }
        return found;
    }
    // The plan segments of the ridge lines (first and last vertex), each with its ends in order.
    static std::set<std::pair<std::pair<double, double>, std::pair<double, double>>> RidgeSegments()
    {
        std::set<std::pair<std::pair<double, double>, std::pair<double, double>>> segments;
        for (const API_Guid& g : OfKind(Tervalon::SubTypeRidgeLine)) {
            const API_Element e = Element(g);
            const std::vector<double> rows = Values(g, "pCoordinates");
            EXPECT_EQ(rows.size(), 6u);
            std::pair<double, double> a{e.object.pos.x + rows[0], e.object.pos.y + rows[1]}, b{e.object.pos.x + rows[3], e.object.pos.y + rows[4]};
            segments.insert({std::min(a, b), std::max(a, b)});
        }
        return segments;
    }
    // A category of its own, made active, with its ridge-line and surface layers (1 for the others).
    static void ActiveCategory(API_AttributeIndex ridgeLayer, API_AttributeIndex surfaceLayer)
    {
        ASSERT_TRUE(addOn->categories.AddCategory("Site", 1, 1, ridgeLayer, 1, surfaceLayer, 1));
        ASSERT_TRUE(addOn->categories.SetActIndex(addOn->categories.GetCategoryCount()));
    }
    static GSFlags FlagOf(const API_Guid& from, const API_Guid& to)
    {
        GSFlags f = -1;
        return ACAPI_Element_GetLinkFlags(from, to, &f) == NoError ? f : -1;
    }
};

using Segment = std::pair<std::pair<double, double>, std::pair<double, double>>;

}  // namespace

// A level line of four points gives four spot levels and three ridge lines between consecutive points;
// the outline's corners give spot levels of their own; heights are the points' own plus the mesh's level
// and its story's elevation. One undo step takes all of it back.
TEST_F(MeshImport, ALevelLineBecomesAChainOfRidgeLines)
{
    HostWorld::SetStories(0, {{0.0, "Ground"}, {3.0, "First"}}, 0);
    const API_Guid mesh = MakeMesh({Square()}, {{2, 2, 1}, {4, 3, 2}, {6, 5, 3}, {8, 8, 4}}, {4}, 0.5, 1);
    Import({mesh}, false);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Create Spot Levels from Mesh");
    const std::map<std::pair<double, double>, double> expected = {{{2, 2}, 4.5}, {{4, 3}, 5.5}, {{6, 5}, 6.5}, {{8, 8}, 7.5},
                                                                  {{0, 0}, 4.5}, {{10, 0}, 4.5}, {{10, 10}, 4.5}, {{0, 10}, 4.5}};
    EXPECT_EQ(SpotLevels(), expected);
    EXPECT_EQ(RidgeSegments(), (std::set<Segment>{{{2, 2}, {4, 3}}, {{4, 3}, {6, 5}}, {{6, 5}, {8, 8}}}));
    for (const API_Guid& g : OfKind(Tervalon::SubTypeSpotLevel)) {
        EXPECT_EQ(Real(g, "iSpotType"), 1.0);
        EXPECT_EQ(Real(g, "symbolAngle"), 0.0);
    }
    EXPECT_TRUE(OfKind(Tervalon::SubTypeSurface).empty());
    EXPECT_EQ(HostWorld::Elements(API_HatchID).size(), 0u);

    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_TRUE(OfKind(Tervalon::SubTypeSpotLevel).empty());
    EXPECT_TRUE(OfKind(Tervalon::SubTypeRidgeLine).empty());
}

// Positions are one only when exactly equal: two points of a line at one position are one spot level (at
// the first one's height) and no ridge line runs from it to itself; a point 0.000001 away has a spot level
// of its own. A level point on an outline corner is that corner's spot level, at the level point's height.
// One-point lines give no ridge line.
TEST_F(MeshImport, PointsAtOnePositionAreOneSpotLevel)
{
    const API_Guid mesh = MakeMesh({Square()}, {{2, 2, 1}, {2, 2, 5}, {4, 4, 2}, {4.000001, 4, 3}, {0, 0, 7}, {5, 5, 6}}, {4, 5, 6});
    Import({mesh}, false);
    const std::map<std::pair<double, double>, double> spots = SpotLevels();
    EXPECT_EQ(spots.size(), 8u);
    EXPECT_EQ(spots.at({2, 2}), 1.0);
    EXPECT_EQ(spots.at({4, 4}), 2.0);
    EXPECT_EQ(spots.at({4.000001, 4}), 3.0);
    EXPECT_EQ(spots.at({0, 0}), 7.0);
    EXPECT_EQ(spots.at({5, 5}), 6.0);
    EXPECT_EQ(RidgeSegments(), (std::set<Segment>{{{2, 2}, {4, 4}}, {{4, 4}, {4.000001, 4}}}));
}

// With the surface: a fill of the mesh's outline (its hole a contour of its own) on the active category's
// surface layer, and a surface whose members are the new spot levels and ridge lines; its first rebuild
// proposes nothing.
TEST_F(MeshImport, WithTheSurfaceTheOutlineBoundsASurfaceOfTheNewElements)
{
    const API_AttributeIndex terrain = HostWorld::CreateLayer("Terrain");
    ActiveCategory(1, terrain);
    const Ring3 hole = {{4, 4, 1}, {6, 4, 1}, {6, 6, 1}, {4, 6, 1}};
    const API_Guid mesh = MakeMesh({Square(), hole}, {{2, 2, 3}, {8, 3, 2}, {7, 8, 4}}, {3});
    Import({mesh}, true);
    const std::vector<API_Guid> surfaces = OfKind(Tervalon::SubTypeSurface);
    ASSERT_EQ(surfaces.size(), 1u);
    const API_Guid surface = surfaces[0];
    const API_Guid fill = addOn->GetFillGuidForTervaSurface(surface);
    const API_Element f = Element(fill);
    EXPECT_EQ(f.hatch.poly.nSubPolys, 2);
    EXPECT_EQ(f.header.layer, terrain);
    Int32 rows = 0;
    Values(surface, "pArrayHolePoints", &rows);
    EXPECT_EQ(rows, 1);
    for (const API_Guid& g : OfKind(Tervalon::SubTypeSpotLevel)) EXPECT_EQ(FlagOf(surface, g), LinkSurfaceSpotLevel);
    for (const API_Guid& g : OfKind(Tervalon::SubTypeRidgeLine)) {
        EXPECT_EQ(FlagOf(surface, g), LinkSurfaceRidgeLine);
        EXPECT_EQ(FlagOf(g, surface), LinkMemberSurface);
    }
    EXPECT_EQ(OfKind(Tervalon::SubTypeRidgeLine).size(), 2u);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Update", [&] {
                  addOn->UpdateTervaSurface(surface);
                  return NoError;
              }),
              NoError);
    EXPECT_EQ(HostUI::FindWindow(TervaSurfacePetPalette::ResourceId), 0);
}

// Hidden layers: the spot-level layer always stops the command; the ridge-line and surface layers only
// when the surface is made. Nothing selected that is a mesh: the mesh alert.
TEST_F(MeshImport, HiddenLayersAndMissingMeshesAreToldBeforeAnythingIsMade)
{
    const API_Guid mesh = MakeMesh({Square()}, {{2, 2, 3}, {8, 3, 2}}, {2});
    const API_AttributeIndex ridges = HostWorld::CreateLayer("Ridges"), surfaces = HostWorld::CreateLayer("Surfaces");
    ActiveCategory(ridges, surfaces);
    auto hide = [&](Tervalon::SubType kind, bool hidden) {
        HostWorld::SetLayerFlags(kind == Tervalon::SubTypeRidgeLine ? ridges : surfaces, hidden ? 1 : 0);
    };
    const std::size_t steps = HostWorld::UndoStepNames().size();
    struct Case {
        Tervalon::SubType hidden;
        bool withSurface;
        const char* alert;  // none: the import runs
    };
    const Case cases[] = {
        {Tervalon::SubTypeRidgeLine, true, "layer of the default ridge line is hidden"},
        {Tervalon::SubTypeSurface, true, "terrain-surface layer of the active category is hidden"},
    };
    for (const Case& c : cases) {
        hide(c.hidden, true);
        AnswerAlert(DG_ERROR, c.alert);
        Import({mesh}, c.withSurface);
        hide(c.hidden, false);
    }
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    AnswerAlert(DG_ERROR, "Select at least one mesh");
    Import({}, false);
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);

    // Without the surface a hidden ridge-line layer stops nothing: the spot levels are made; the ridge line
    // the host refuses on the hidden layer is named in the report window.
    hide(Tervalon::SubTypeRidgeLine, true);
    Import({mesh}, false);
    EXPECT_EQ(OfKind(Tervalon::SubTypeSpotLevel).size(), 6u);
    ASSERT_FALSE(HostUI::Reports().empty());
    EXPECT_NE(HostUI::Reports().back().find("1 ridge line(s) could not be made"), std::string::npos);
}

// The meshes are only read: a locked mesh, a mesh on a locked layer and, in a teamwork project, a mesh
// another member holds are converted as any other (four corners, four spot levels each).
TEST_F(MeshImport, MeshesTheUserMayNotEditAreReadAllTheSame)
{
    const API_AttributeIndex lockedLayer = HostWorld::CreateLayer("Locked");
    struct Case {
        const char* what;
        std::function<API_Guid()> make;
    };
    auto square = [](double x) { return Ring3{{x, 0, 1}, {x + 10, 0, 1}, {x + 10, 10, 1}, {x, 10, 1}}; };
    const Case cases[] = {
        {"a locked mesh",
         [&] {
             const API_Guid mesh = MakeMesh({square(0)}, {}, {});
             EXPECT_EQ(HostWorld::UserLock({mesh}, true), NoError);
             return mesh;
         }},
        {"a mesh on a locked layer",
         [&] {
             const API_Guid mesh = MakeMesh({square(20)}, {}, {}, 0.0, 0, lockedLayer);
             EXPECT_TRUE(HostWorld::SetLayerFlags(lockedLayer, APILay_Locked));
             return mesh;
         }},
        {"a mesh another member holds",
         [&] {
             const API_Guid mesh = MakeMesh({square(40)}, {}, {});
             AnotherMemberHolds(mesh);
             return mesh;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const API_Guid mesh = c.make();
        const std::size_t before = OfKind(Tervalon::SubTypeSpotLevel).size();
        const std::size_t alerts = HostUI::Alerts().size();
        Import({mesh}, false);
        EXPECT_EQ(HostUI::Alerts().size(), alerts);
        EXPECT_EQ(OfKind(Tervalon::SubTypeSpotLevel).size(), before + 4);
    }
}

// Without the ridge-line library part the spot levels are made all the same, no ridge line is, and the
// report window says why.
TEST_F(MeshImport, WithoutTheRidgeLinePartOnlySpotLevelsAreMade)
{
    const API_Guid mesh = MakeMesh({Square()}, {{2, 2, 3}, {8, 3, 2}}, {2});
    ASSERT_TRUE(HostWorld::UnloadLibPart(HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeRidgeLine])));
    Import({mesh}, false);
    EXPECT_EQ(SpotLevels().size(), 6u);
    ASSERT_FALSE(HostUI::Reports().empty());
    EXPECT_NE(HostUI::Reports().back().find("the ridge-line library part is not loaded"), std::string::npos);
}

// No label position is asked for while the spot levels are made, and the option is back afterwards. Two
// meshes that share a corner each get their own spot level there.
TEST_F(MeshImport, EachMeshIsConvertedOnItsOwnWithoutLabelClicks)
{
    addOn->placeTextInteractively = true;
    const API_Guid first = MakeMesh({Square()}, {}, {});
    const API_Guid second = MakeMesh({{{10, 0, 1}, {20, 0, 1}, {20, 10, 1}, {10, 10, 1}}}, {}, {});
    Import({first, second}, false);
    EXPECT_TRUE(addOn->placeTextInteractively);
    EXPECT_EQ(OfKind(Tervalon::SubTypeSpotLevel).size(), 8u);
    EXPECT_TRUE(OfKind(Tervalon::SubTypeRidgeLine).empty());
}

// A surface exported to a mesh and imported again with the surface is the same surface: the same
// triangles over the same points at the same heights (a jittered grid, so that the triangulation is
// unique, with a break line that the triangulation must follow).
TEST_F(MeshImport, ExportThenImportGivesTheSameTriangles)
{
    std::mt19937 random(20240611);
    std::uniform_real_distribution<double> jitter(-0.7, 0.7);
    std::vector<API_Guid> members;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            const double x = 4.0 * i + jitter(random), y = 4.0 * j + jitter(random);
            if (std::fabs(x - 10) < 1.5 && std::fabs(y - 10.5) < 1.5) continue;  // room for the break line's middle
            members.push_back(Spot(x, y, 10 + 0.3 * x - 0.1 * y + std::sin(x) * std::cos(y)));
        }
    members.push_back(Ridge({{5.3, 9.1, 14.2}, {14.7, 11.9, 13.1}}));
    const API_Guid original = Create(members, Fill({{{-3, -3}, {24, -3}, {24, 24}, {-3, 24}}}));
    const std::vector<Geometry::Triangle3D> before = Triangles(original);
    ASSERT_GT(before.size(), 40u);

    HostServices::UserSelect({original});
    addOn->CreateMeshFromTervaSurface();
    const std::vector<API_Guid> meshes = HostWorld::Elements(API_MeshID);
    ASSERT_EQ(meshes.size(), 1u);
    Import({meshes[0]}, true);
    const std::vector<API_Guid> surfaces = OfKind(Tervalon::SubTypeSurface);
    ASSERT_EQ(surfaces.size(), 2u);
    const API_Guid copy = surfaces[0] == original ? surfaces[1] : surfaces[0];

    // Each triangle as its corners in a canonical order; corners compared to 1e-9.
    auto canonical = [](const std::vector<Geometry::Triangle3D>& triangles) {
        std::vector<std::array<API_Coord3D, 3>> list;
        for (const Geometry::Triangle3D& t : triangles) {
            std::array<API_Coord3D, 3> c = {t[0], t[1], t[2]};
            std::sort(c.begin(), c.end(), [](const API_Coord3D& a, const API_Coord3D& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
            list.push_back(c);
        }
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
            for (int k = 0; k < 3; ++k) {
                if (a[k].x != b[k].x) return a[k].x < b[k].x;
                if (a[k].y != b[k].y) return a[k].y < b[k].y;
            }
            return false;
        });
        return list;
    };
    const auto a = canonical(before), b = canonical(Triangles(copy));
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t t = 0; t < a.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(a[t][k].x, b[t][k].x, 1e-9) << t;
            EXPECT_NEAR(a[t][k].y, b[t][k].y, 1e-9) << t;
            EXPECT_NEAR(a[t][k].z, b[t][k].z, 1e-9) << t;
        }
    // The break line came back as ridge lines of the copy.
    std::size_t ridges = 0;
    for (const API_Guid& g : OfKind(Tervalon::SubTypeRidgeLine)) ridges += FlagOf(copy, g) == LinkSurfaceRidgeLine ? 1 : 0;
    EXPECT_GE(ridges, 1u);
}
