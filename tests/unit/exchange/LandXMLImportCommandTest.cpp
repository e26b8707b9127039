#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "AddOnFixture.hpp"
#include "ExchangeFixture.hpp"
#include "GX/Image.hpp"
#include "SurveyData.hpp"
#include "exchange/ImportFiles.hpp"
#include "exchange/LandXMLImport.hpp"
#include "foundation/RARUrud.hpp"
#include "surface/SurfaceElements.hpp"

namespace ExchangeTest {
namespace {

const std::string kSite = std::string(TERVALON_SOURCE_DIR) + "/tests/scenarios/fixtures/landxml_site.xml";

class LandXMLImportCommandTest : public AddOnTest {
protected:
    void SetUp() override
    {
        AddOnTest::SetUp();
        pictures = scratch / "pictures";
        HostServices::SetSpecialFolder(13, pictures.string());
    }

    std::string Copy(const std::string& from, const std::string& name)
    {
        const fs::path to = scratch / name;
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
        return to.string();
    }
    std::string WriteFile(const std::string& name, const std::string& bytes)
    {
        const fs::path to = scratch / name;
        std::ofstream(to, std::ios::binary) << bytes;
        return to.string();
    }

    // Runs the command with the user choosing `path` (cancelling for an empty path), the alert at its
    // end answered and checked for its type and a text.
    void Import(const std::string& path, short alertType, const std::string& alertText)
    {
        HostUI::FileAnswer answer;
        answer.cancel = path.empty();
        answer.path = path;
        answer.expectTitle = "Import LandXML";
        HostUI::QueueFileAnswer(answer);
        if (alertType != 0) HostUI::QueueAlertAnswer({1, alertType, alertText});
        addOn->LoadLandXML();
        HostServices::DrainEventLoop();
        EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u);
        EXPECT_TRUE(HostUI::UnusedAnswers().empty());
    }

    static bool Material(const char* name, API_Attribute* attribute)
    {
        *attribute = API_Attribute();
        attribute->header.typeID = API_MaterialID;
        std::strncpy(attribute->header.name, name, sizeof attribute->header.name - 1);
        if (ACAPI_Attribute_Search(&attribute->header) != NoError) return false;
        return ACAPI_Attribute_Get(attribute) == NoError;
    }
    static API_AttributeIndex MaterialCount()
    {
        API_AttributeIndex n = 0;
        ACAPI_Attribute_GetNum(API_MaterialID, &n);
        return n;
    }

    // The spot levels of the floor plan: plan position, level and story.
    static std::vector<API_Element> SpotLevels()
    {
        std::vector<API_Element> out;
        GS::Array<API_Guid> objects;
        ACAPI_Element_GetElemList(API_ObjectID, &objects);
        for (const API_Guid& guid : objects)
            if (addOn->IsSameLib(guid, Tervalon::SubTypeSpotLevel, true)) {
                API_Element e;
                e.header.guid = guid;
                ACAPI_Element_Get(&e);
                out.push_back(e);
            }
        return out;
    }
    static GS::USize Count(API_ElemTypeID type)
    {
        GS::Array<API_Guid> list;
        ACAPI_Element_GetElemList(type, &list);
        return list.GetSize();
    }

    fs::path pictures;
};

TEST_F(LandXMLImportCommandTest, TheSmallSiteInOneUndoStep)
{
    HostWorld::SetStories(0, {{0.0, "Ground"}, {3.0, "First"}}, 1);
    HostWorld::SetLocationOffset(100, 200);
    const API_AttributeIndex materialsBefore = MaterialCount();
    const std::vector<std::string> stepsBefore = HostWorld::UndoStepNames();
    Import(Copy(kSite, "site.xml"), DG_INFORMATION,
           "Made from the file: 10 spot levels, 1 boundary fill, 1 terrain surface, 1 ridge line as a break line of the file's "
           "faces (1 on \"Pad\"), 1 fill of a parcel, 3 materials (0 changed in place).");
    std::vector<std::string> steps = stepsBefore;
    steps.push_back("Load LandXML");
    EXPECT_EQ(HostWorld::UndoStepNames(), steps);
    EXPECT_EQ(HostUI::ProcessWindowLog(),
              (std::vector<std::string>{"IPWD \"Tervalon Add-On\" 4", "SPRP \"Reading the LandXML file\" 1", "SPRV 1", "CPWD"}));

    // Spot levels: x the easting and y the northing less the offset, absolute heights on the story of
    // the object tool (3 m up).
    const std::vector<API_Element> spots = SpotLevels();
    ASSERT_EQ(spots.size(), 10u);
    EXPECT_DOUBLE_EQ(spots[0].object.pos.x, 1900);
    EXPECT_DOUBLE_EQ(spots[0].object.pos.y, 4800);
    EXPECT_DOUBLE_EQ(spots[0].object.level, 117.5);
    EXPECT_EQ(spots[0].header.floorInd, 1);
    EXPECT_EQ(Count(API_HatchID), 2u);
    // The pad's square: its four corners lie on one circle, so the diagonal its faces use is a ridge line.
    EXPECT_EQ(Count(API_PolyLineID), 1u);

    // Materials: the two with the picture refer to its PNG file with its size in metres (8 x 4 pixels at
    // 254 ppi, the first at scale 2); the one whose picture does not decode has no texture.
    EXPECT_EQ(MaterialCount(), materialsBefore + 3);
    API_Attribute grass;
    ASSERT_TRUE(Material("LandXML_site_Grass", &grass));
    EXPECT_DOUBLE_EQ(grass.material.surfaceRGB.f_red, 1.0);
    EXPECT_NEAR(grass.material.surfaceRGB.f_green, 0.501961, 1e-6);
    EXPECT_DOUBLE_EQ(grass.material.surfaceRGB.f_blue, 0.0);
    EXPECT_EQ(grass.material.specularPc, 100);
    EXPECT_EQ(grass.material.ambientPc, 0);
    EXPECT_EQ(grass.material.texture.status, APITxtr_LinkMat);
    const fs::path grassFile = pictures / "LandXML textures" / "LandXML_site_Grass.png";
    EXPECT_EQ(std::string(grass.material.texture.fileLoc), grassFile.string());
    EXPECT_NEAR(grass.material.texture.xSize, 0.0016, 1e-15);
    EXPECT_NEAR(grass.material.texture.ySize, 0.0008, 1e-15);
    const std::string png = ReadBytes(grassFile.string());
    GSPixMapHandle picture = GX::ImageBase::ConvertToPixMap(png.data(), static_cast<GS::USize>(png.size()));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(GXGetGSPixMapWidth(picture), 8);
    EXPECT_EQ(GXGetGSPixMapHeight(picture), 4);
    GXDeleteGSPixMap(picture);
    API_LibPart part;
    std::memset(static_cast<void*>(&part), 0, sizeof part);
    std::memcpy(part.docu_UName, u"LandXML_site_Grass.png", sizeof(u"LandXML_site_Grass.png"));
    ASSERT_EQ(ACAPI_LibPart_Search(&part, false), NoError);
    EXPECT_EQ(part.typeID, APILib_PictureID);
    EXPECT_EQ(std::string(part.filePath), grassFile.string());

    API_Attribute indexed;
    ASSERT_TRUE(Material("LandXML_site_7", &indexed));
    EXPECT_DOUBLE_EQ(indexed.material.surfaceRGB.f_blue, 1.0);
    EXPECT_EQ(std::string(indexed.material.texture.fileLoc), (pictures / "LandXML textures" / "LandXML_site_7.png").string());
    EXPECT_NEAR(indexed.material.texture.xSize, 0.0008, 1e-15);
    API_Attribute odd;
    ASSERT_TRUE(Material("LandXML_site_../up/..\\Odd", &odd));
    EXPECT_EQ(odd.material.texture.fileLoc[0], 0);
    EXPECT_EQ(odd.material.texture.status, 0);
    // Nothing was written outside the texture folder.
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(pictures))
        if (entry.is_regular_file()) written.push_back(fs::relative(entry.path(), pictures).string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"LandXML textures/LandXML_site_7.png", "LandXML textures/LandXML_site_Grass.png"}));

    // Undone whole: spot levels, fills, ridge lines and materials.
    ASSERT_EQ(HostWorld::Undo(), NoError);
    EXPECT_TRUE(SpotLevels().empty());
    EXPECT_EQ(Count(API_HatchID), 0u);
    EXPECT_EQ(Count(API_PolyLineID), 0u);
    EXPECT_EQ(Count(API_ObjectID), 0u);
    EXPECT_FALSE(Material("LandXML_site_Grass", &grass));
}

TEST_F(LandXMLImportCommandTest, ABoundaryFillKeepsTheVoidsOfItsSurface)
{
    Import(WriteFile("ring.xml", RingSurfaceDoc()),
           DG_INFORMATION, "16 spot levels, 1 boundary fill");
    GS::Array<API_Guid> fills;
    ACAPI_Element_GetElemList(API_HatchID, &fills);
    ASSERT_EQ(fills.GetSize(), 1u);
    API_Element fill;
    fill.header.guid = fills[0];
    ASSERT_EQ(ACAPI_Element_Get(&fill), NoError);
    EXPECT_EQ(fill.hatch.poly.nSubPolys, 2);
    EXPECT_EQ(fill.hatch.poly.nCoords, 10);  // two closed contours of four corners
}

TEST_F(LandXMLImportCommandTest, TheLutraSurfacesCoverTheAreasTheFileStates)
{
    // Each of the three TINs becomes a terrain surface on a boundary fill of exactly the plan area the
    // file gives for its visible faces ("area2DSurf"), and the surface's triangles cover all of it.
    HostWorld::SetLocationOffset(148000, 6399000);
    const std::string file = std::string(TERVALON_TESTDATA_DIR) + "/lutra_Example_Clean.xml";
    Import(file, DG_INFORMATION, "264 spot levels, 3 boundary fills, 3 terrain surfaces");
    std::vector<double> areas;
    for (const GeoTest::TinSurface& s : GeoTest::ReadLandXmlTins("lutra_Example_Clean.xml").surfaces)
        areas.push_back(s.Number("area2DSurf"));

    GS::Array<API_Guid> objects;
    ACAPI_Element_GetElemList(API_ObjectID, &objects);
    std::vector<double> fills, covered;
    for (const API_Guid& guid : objects) {
        if (!addOn->IsSameLib(guid, Tervalon::SubTypeSurface, true)) continue;
        API_Element surface;
        surface.header.guid = guid;
        ASSERT_EQ(ACAPI_Element_Get(&surface), NoError);
        API_ElementMemo memo;
        std::memset(static_cast<void*>(&memo), 0, sizeof memo);
        ASSERT_EQ(ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars), NoError);
        TypVektor<Geometry::Triangle3D> triangles;
        Tervalon::GetTrianglesFromTervaSurface(&surface, memo.params, triangles, nullptr);
        ACAPI_DisposeElemMemoHdls(&memo);
        Geometry::CustomMultiIrregularPolygon2D pieces;
        for (GS::UIndex t = 0; t < triangles.GetSize(); ++t) {
            const Geometry::Triangle3D& tri = triangles[t];
            pieces.Push(Geometry::CustomIrregularPolygon2D(Geometry::Coord(tri[0].x, tri[0].y), Geometry::Coord(tri[1].x, tri[1].y),
                                                            Geometry::Coord(tri[2].x, tri[2].y)));
        }
        const Geometry::CustomMultiIrregularPolygon2D united = pieces.Unify();
        ASSERT_EQ(united.GetSize(), 1u);

        const API_Guid fill = addOn->GetFillGuidForTervaSurface(guid);
        std::memset(static_cast<void*>(&memo), 0, sizeof memo);
        ASSERT_EQ(ACAPI_Element_GetMemo(fill, &memo, APIMemoMask_Polygon), NoError);
        Geometry::CustomIrregularPolygon2D outline;
        ASSERT_EQ(RARUrud::ConvertMemoToPolygon2D(memo, outline), NoError);
        ACAPI_DisposeElemMemoHdls(&memo);
        fills.push_back(outline.CalcArea());
        covered.push_back(united[0].Intersect(outline).CalcArea());
    }
    std::sort(fills.begin(), fills.end());
    std::sort(covered.begin(), covered.end());
    std::sort(areas.begin(), areas.end());
    ASSERT_EQ(fills.size(), 3u);
    ASSERT_EQ(areas.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(fills[i], areas[i], 1e-6);
        EXPECT_NEAR(covered[i], areas[i], 1e-6);
    }
}

// The visible faces of one TIN of a file, each as its three corners in plan positions (x the easting and
// y the northing less the offset, z the elevation, all in metres), read by the tests' own reader.
struct VisibleFaces {
    std::string name;
    std::vector<API_Coord3D> points;
    std::vector<std::array<int, 3>> faces;  // numbers into points
};

std::vector<VisibleFaces> ReadVisibleFaces(const std::string& file, double metres, const API_Coord& offset)
{
    std::vector<VisibleFaces> out;
    for (const GeoTest::TinSurface& s : GeoTest::ReadLandXmlTins(file).surfaces) {
        VisibleFaces v;
        v.name = s.name;
        for (const GeoTest::TinPoint& p : s.points)
            v.points.push_back(API_Coord3D{p.easting * metres - offset.x, p.northing * metres - offset.y, p.elevation * metres});
        for (const GeoTest::TinFace& f : s.faces) {
            if (f.invisible) continue;
            std::array<int, 3> face;
            for (int k = 0; k < 3; ++k)
                for (std::size_t i = 0; i < s.points.size(); ++i)
                    if (s.points[i].id == f.ids[static_cast<std::size_t>(k)]) face[static_cast<std::size_t>(k)] = static_cast<int>(i);
            v.faces.push_back(face);
        }
        out.push_back(std::move(v));
    }
    return out;
}

double SpaceArea(const API_Coord3D& a, const API_Coord3D& b, const API_Coord3D& c)
{
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    return std::sqrt(std::pow(uy * vz - uz * vy, 2) + std::pow(uz * vx - ux * vz, 2) + std::pow(ux * vy - uy * vx, 2)) / 2;
}

// The number of the point at the position (within 1e-6 in x, y and z); -1 when none is there.
int PointAt(const std::vector<API_Coord3D>& points, const API_Coord3D& c)
{
    for (std::size_t i = 0; i < points.size(); ++i)
        if (std::fabs(points[i].x - c.x) < 1e-6 && std::fabs(points[i].y - c.y) < 1e-6 && std::fabs(points[i].z - c.z) < 1e-6)
            return static_cast<int>(i);
    return -1;
}

// The terrain surfaces of the floor plan, each with its stored triangles (absolute) and its fill's outline.
struct StoredSurface {
    API_Guid guid;
    std::vector<Geometry::Triangle3D> triangles;
    Geometry::CustomIrregularPolygon2D outline;
};

std::vector<StoredSurface> StoredSurfaces()
{
    std::vector<StoredSurface> out;
    GS::Array<API_Guid> objects;
    ACAPI_Element_GetElemList(API_ObjectID, &objects);
    for (const API_Guid& guid : objects) {
        if (!addOn->IsSameLib(guid, Tervalon::SubTypeSurface, true)) continue;
        StoredSurface s;
        s.guid = guid;
        API_Element surface;
        surface.header.guid = guid;
        EXPECT_EQ(ACAPI_Element_Get(&surface), NoError);
        API_ElementMemo memo;
        std::memset(static_cast<void*>(&memo), 0, sizeof memo);
        EXPECT_EQ(ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars), NoError);
        TypVektor<Geometry::Triangle3D> triangles;
        Tervalon::GetTrianglesFromTervaSurface(&surface, memo.params, triangles, nullptr);
        ACAPI_DisposeElemMemoHdls(&memo);
        for (GS::UIndex t = 0; t < triangles.GetSize(); ++t) s.triangles.push_back(triangles[t]);
        std::memset(static_cast<void*>(&memo), 0, sizeof memo);
        EXPECT_EQ(ACAPI_Element_GetMemo(addOn->GetFillGuidForTervaSurface(guid), &memo, APIMemoMask_Polygon), NoError);
        EXPECT_EQ(RARUrud::ConvertMemoToPolygon2D(memo, s.outline), NoError);
        ACAPI_DisposeElemMemoHdls(&memo);
        out.push_back(std::move(s));
    }
    return out;
}

// The confirmation palette's button that rejects every proposed element.
constexpr short kRejectAll = 4;

// Checks that each visible face of each TIN of the file is a stored triangle of a terrain surface, once
// (none for the faces left out, each given as its TIN's and its own number), that the 3D areas of those
// triangles add up to the area the file states ("area3DSurf"; a file that states none: the sum of its
// faces' areas, worked out here from the file's points), and that no other stored triangle lies inside a
// fill.
void CheckFacesAreTriangles(const std::string& name, double metres, const API_Coord& offset,
                                   const std::vector<std::size_t>& faceCounts,
                                   const std::vector<std::pair<std::size_t, std::size_t>>& leftOut = {})
{
    const std::vector<VisibleFaces> tins = ReadVisibleFaces(name, metres, offset);
    EXPECT_EQ(tins.size(), faceCounts.size());
    std::vector<std::vector<int>> found(tins.size());
    std::vector<double> area(tins.size(), 0.0);
    for (std::size_t t = 0; t < tins.size(); ++t) {
        if (t < faceCounts.size()) {
            EXPECT_EQ(tins[t].faces.size(), faceCounts[t]);
        }
        found[t].assign(tins[t].faces.size(), 0);
    }
    for (const StoredSurface& surface : StoredSurfaces()) {
        for (const Geometry::Triangle3D& triangle : surface.triangles) {
            bool face = false;
            for (std::size_t t = 0; t < tins.size() && !face; ++t) {
                std::array<int, 3> corners;
                for (int k = 0; k < 3; ++k) corners[static_cast<std::size_t>(k)] = PointAt(tins[t].points, triangle[k]);
                std::sort(corners.begin(), corners.end());
                for (std::size_t f = 0; f < tins[t].faces.size() && !face; ++f) {
                    std::array<int, 3> sorted = tins[t].faces[f];
                    std::sort(sorted.begin(), sorted.end());
                    if (sorted != corners) continue;
                    face = true;
                    ++found[t][f];
                    area[t] += SpaceArea(triangle[0], triangle[1], triangle[2]);
                }
            }
            const Geometry::Coord centre((triangle[0].x + triangle[1].x + triangle[2].x) / 3,
                                         (triangle[0].y + triangle[1].y + triangle[2].y) / 3);
            if (!face) {
                EXPECT_NE(surface.outline.GetPosition(centre, Geometry::BoundaryOutside), Geometry::PositionInside)
                    << "a triangle inside a fill that is no visible face, centre " << centre.x << " " << centre.y;
            }
        }
    }
    const GeoTest::TinFile file = GeoTest::ReadLandXmlTins(name);
    for (std::size_t t = 0; t < tins.size(); ++t) {
        SCOPED_TRACE(tins[t].name);
        for (std::size_t f = 0; f < found[t].size(); ++f)
            EXPECT_EQ(found[t][f], std::find(leftOut.begin(), leftOut.end(), std::make_pair(t, f)) == leftOut.end() ? 1 : 0) << "face " << f;
        double expected = 0.0;
        if (file.surfaces[t].definition.count("area3DSurf") != 0) {
            expected = file.surfaces[t].Number("area3DSurf");
        } else {
            for (const std::array<int, 3>& f : tins[t].faces)
                expected += SpaceArea(tins[t].points[static_cast<std::size_t>(f[0])], tins[t].points[static_cast<std::size_t>(f[1])],
                                      tins[t].points[static_cast<std::size_t>(f[2])]);
        }
        EXPECT_NEAR(area[t], expected, 1e-6);
    }
}

TEST_F(LandXMLImportCommandTest, EveryVisibleFaceOfTheRealFilesIsOneOfItsSurfacesTriangles)
{
    // Each visible face of each TIN is a stored triangle of the terrain surface on its piece, once, with the
    // file's 3D area, and the closing alert leaves nothing else out; the invisible faces make no triangle
    // inside a fill. Lutra's C has a face of 2.6e-8 m² along the convex hull of its points (corner 114 lies
    // 2.3e-6 m inside the hull edge 115-113): the hull keeps that corner, as it keeps every point less than
    // 0.00001 inside the line of its neighbours, so the face lies outside it, and the closing alert says so.
    // A rebuild of each surface keeps its faces once the user rejects what it proposes.
    struct Case {
        const char* file;
        API_Coord offset;
        double metres;
        const char* made;
        std::vector<std::size_t> faces;
        std::vector<std::pair<std::size_t, std::size_t>> leftOut;
        const char* leftText;
    };
    const Case cases[] = {
        {"lutra_Example_Clean.xml", {148000, 6399000}, 1.0, "264 spot levels, 3 boundary fills, 3 terrain surfaces", {45, 138, 179}, {{2, 177}},
         "Left out: 1 face not kept as a triangle (1 of \"C\"; 1 on the edge of the points, too thin for the surface's hull)."},
        {"abrman_S1.xml", {0, 0}, 1200.0 / 3937.0, "17 spot levels, 1 boundary fill, 1 terrain surface", {24}, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        HostServices::NewProject();
        HostWorld::SetLocationOffset(c.offset.x, c.offset.y);
        Import(Copy(DataFile(c.file), c.file), DG_INFORMATION, c.made);
        const std::string smallText = HostUI::Alerts().back().smallText;
        CheckFacesAreTriangles(c.file, c.metres, c.offset, c.faces, c.leftOut);
        EXPECT_EQ(smallText, c.leftText);

        // Rebuilt, each surface proposes the spot levels of the others near its fill; the user rejects them.
        for (const StoredSurface& surface : StoredSurfaces()) {
            ASSERT_EQ(ACAPI_CallUndoableCommand("Rebuild", [&]() -> GSErrCode {
                          addOn->UpdateTervaSurface(surface.guid);
                          return NoError;
                      }),
                      NoError);
            if (const auto palette = HostUI::FindWindow(TervaSurfacePetPalette::ResourceId); palette != 0) {
                HostUI::Click(palette, kRejectAll);
                HostServices::DrainEventLoop();
            }
        }
        CheckFacesAreTriangles(c.file, c.metres, c.offset, c.faces, c.leftOut);
    }
}

TEST_F(LandXMLImportCommandTest, EdgesTheTriangulationWouldNotKeepBecomeARidgeLineAlongThem)
{
    // A strip of thin faces along the x axis: points 1-4 at x 0, 20, 40, 60 on the axis, 5-7 at x 10, 30,
    // 50 one metre north, 8-10 one metre south. The faces run along the axis, whose edges fail the circle
    // test (the point across each lies inside the circle through the face), while every other edge
    // passes it once those are kept: one ridge line through the spot levels at 1, 2, 3 and 4.
    std::string points;
    const double xy[][2] = {{0, 0}, {20, 0}, {40, 0}, {60, 0}, {10, 1}, {30, 1}, {50, 1}, {10, -1}, {30, -1}, {50, -1}};
    for (int i = 0; i < 10; ++i)
        points += "<P id=\"" + std::to_string(i + 1) + "\">" + std::to_string(xy[i][1]) + " " + std::to_string(xy[i][0]) + " " +
                  std::to_string(10 + i) + "</P>";
    const std::string faces = "<F>1 2 5</F><F>1 8 2</F><F>2 6 5</F><F>2 8 9</F><F>2 3 6</F><F>2 9 3</F>"
                              "<F>3 7 6</F><F>3 9 10</F><F>3 4 7</F><F>3 10 4</F>";
    const Int32 category = addOn->categories.GetActIndex();
    Import(WriteFile("strip.xml", Doc("<Surfaces><Surface name=\"strip\"><Definition surfType=\"TIN\"><Pnts>" + points +
                                      "</Pnts><Faces>" + faces + "</Faces></Definition></Surface></Surfaces>")),
           DG_INFORMATION,
           "Made from the file: 10 spot levels, 1 boundary fill, 1 terrain surface, 1 ridge line as a break line of the file's "
           "faces (1 on \"strip\").");
    std::vector<StoredSurface> surfaces = StoredSurfaces();
    ASSERT_EQ(surfaces.size(), 1u);
    EXPECT_EQ(surfaces[0].triangles.size(), 10u);

    // The ridge line: on a polyline through the four points on the axis, on the category's ridge-line
    // layer, a member of the surface.
    GS::Array<API_Guid> objects;
    ACAPI_Element_GetElemList(API_ObjectID, &objects);
    std::vector<API_Guid> ridges;
    for (const API_Guid& guid : objects)
        if (addOn->IsSameLib(guid, Tervalon::SubTypeRidgeLine, true)) ridges.push_back(guid);
    ASSERT_EQ(ridges.size(), 1u);
    API_Element ridge;
    ridge.header.guid = ridges[0];
    ASSERT_EQ(ACAPI_Element_Get(&ridge), NoError);
    EXPECT_EQ(ridge.header.layer, addOn->categories.GetLayerByGDLIndex(category, Tervalon::SubTypeRidgeLine));
    GSFlags flag = -1;
    ASSERT_EQ(ACAPI_Element_GetLinkFlags(surfaces[0].guid, ridges[0], &flag), NoError);
    EXPECT_EQ(flag, LinkSurfaceRidgeLine);
    API_Element line;
    line.header.guid = addOn->GetPolylineGuidForRidgeLine(ridges[0]);
    ASSERT_EQ(ACAPI_Element_Get(&line), NoError);
    EXPECT_EQ(line.header.layer, ridge.header.layer);
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    ASSERT_EQ(ACAPI_Element_GetMemo(line.header.guid, &memo, APIMemoMask_Polygon), NoError);
    std::vector<double> xs;
    for (Int32 k = 1; k <= line.polyLine.poly.nCoords; ++k) xs.push_back((*memo.coords)[k].x);
    ACAPI_DisposeElemMemoHdls(&memo);
    if (!xs.empty() && xs.front() > xs.back()) std::reverse(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<double>{0, 20, 40, 60}));
}

TEST_F(LandXMLImportCommandTest, APointNoFaceUsesIsKeptOutOfTheSurfaceItLiesIn)
{
    // A square of two faces, and point 5 inside the second face that no face uses: it becomes a spot level,
    // but the surface keeps it out (an excluded member), so the faces stay its two triangles.
    Import(WriteFile("loose.xml", Doc("<Surfaces><Surface name=\"loose\"><Definition surfType=\"TIN\"><Pnts>"
                                      "<P id=\"1\">0 0 1</P><P id=\"2\">0 10 2</P><P id=\"3\">10 10 3</P><P id=\"4\">10 0 2</P>"
                                      "<P id=\"5\">7 3 9</P></Pnts><Faces><F>1 2 3</F><F>1 3 4</F></Faces></Definition>"
                                      "</Surface></Surfaces>")),
           DG_INFORMATION, "Made from the file: 5 spot levels, 1 boundary fill, 1 terrain surface");
    const std::vector<StoredSurface> surfaces = StoredSurfaces();
    ASSERT_EQ(surfaces.size(), 1u);
    ASSERT_EQ(surfaces[0].triangles.size(), 2u);
    for (const Geometry::Triangle3D& t : surfaces[0].triangles)
        for (int k = 0; k < 3; ++k) EXPECT_NE(t[k].z, 9.0);
    for (const API_Element& spot : SpotLevels()) {
        GSFlags flag = -1;
        ASSERT_EQ(ACAPI_Element_GetLinkFlags(surfaces[0].guid, spot.header.guid, &flag), NoError);
        EXPECT_EQ(flag, spot.object.pos.x == 3.0 && spot.object.pos.y == 7.0 ? LinkExcludedSpotLevel : LinkSurfaceSpotLevel);
    }
}

TEST_F(LandXMLImportCommandTest, PiecesThatMeetAtACornerBothHaveItsSpotLevel)
{
    // Two faces meeting at point 3 (10, 10) only: two pieces, each a surface of its one face, and the spot
    // level at the corner they share a member of both.
    Import(WriteFile("corner.xml", Doc("<Surfaces><Surface name=\"c\"><Definition surfType=\"TIN\"><Pnts>"
                                       "<P id=\"1\">0 0 1</P><P id=\"2\">0 10 2</P><P id=\"3\">10 10 3</P>"
                                       "<P id=\"4\">10 20 4</P><P id=\"5\">20 20 5</P></Pnts><Faces>"
                                       "<F>1 2 3</F><F>3 4 5</F></Faces></Definition></Surface></Surfaces>")),
           DG_INFORMATION, "Made from the file: 5 spot levels, 2 boundary fills, 2 terrain surfaces.");
    EXPECT_EQ(HostUI::Alerts().back().smallText, "");
    const std::vector<StoredSurface> surfaces = StoredSurfaces();
    ASSERT_EQ(surfaces.size(), 2u);
    API_Guid corner = APINULLGuid;
    for (const API_Element& spot : SpotLevels())
        if (spot.object.pos.x == 10.0 && spot.object.pos.y == 10.0) corner = spot.header.guid;
    ASSERT_FALSE(IsNullGuid(corner));
    for (const StoredSurface& surface : surfaces) {
        EXPECT_EQ(surface.triangles.size(), 1u);
        EXPECT_NEAR(surface.outline.CalcArea(), 50.0, 1e-9);
        GSFlags flag = -1;
        ASSERT_EQ(ACAPI_Element_GetLinkFlags(surface.guid, corner, &flag), NoError);
        EXPECT_EQ(flag, LinkSurfaceSpotLevel);
    }
}

TEST_F(LandXMLImportCommandTest, FacesAtPointsTooCloseToTellApartAreCountedAndMakeNoBreakLine)
{
    // A square 10 m wide round a centre point 5 (level 1) with point 6 (level 2) 0.00005 m east of it: the
    // triangulation merges the two (the lower stays), so the three faces at 6 cannot come back; the other
    // three do, and no ridge line runs to the point merged away.
    Import(WriteFile("merge.xml", Doc("<Surfaces><Surface name=\"m\"><Definition surfType=\"TIN\"><Pnts>"
                                      "<P id=\"1\">0 0 0</P><P id=\"2\">0 10 0</P><P id=\"3\">10 10 0</P><P id=\"4\">10 0 0</P>"
                                      "<P id=\"5\">5 5 1</P><P id=\"6\">5 5.00005 2</P></Pnts><Faces>"
                                      "<F>1 2 5</F><F>2 3 6</F><F>3 4 5</F><F>4 1 5</F><F>2 6 5</F><F>3 5 6</F>"
                                      "</Faces></Definition></Surface></Surfaces>")),
           DG_INFORMATION, "Made from the file: 6 spot levels, 1 boundary fill, 1 terrain surface.");
    EXPECT_EQ(HostUI::Alerts().back().smallText,
              "Left out: 3 faces not kept as triangles (3 of \"m\"; 3 where points lie too close to tell apart).");
    EXPECT_EQ(Count(API_PolyLineID), 0u);
    const std::vector<StoredSurface> surfaces = StoredSurfaces();
    ASSERT_EQ(surfaces.size(), 1u);
    EXPECT_EQ(surfaces[0].triangles.size(), 4u);
}

TEST_F(LandXMLImportCommandTest, NoContourRunsInsideAHoleNarrowerThanTheTolerance)
{
    // tests/data/thin_hole.xml: terrain at 2.95 to the south of the x axis and at 3.07 to the north, parted by
    // a strip of two invisible faces from x 1.5 to 8.5 that is 0.000012 m wide (points 5 to 8). The level 3.0
    // runs across four visible faces, 5/12 of the way up each rising edge: (10, -0.83333) - (9.375, -2.91666)
    // - (8.20833, 0.000005) on the east, (0, -0.83333) - (0.625, -2.91666) - (1.79167, 0.000005) on the west.
    // The strip's own faces are stored too (they lie in the fill's hole), and the level crosses them along
    // the strip, within the tolerance of both its edges: no piece of it may be drawn.
    Import(Copy(DataFile("thin_hole.xml"), "thin_hole.xml"), DG_INFORMATION, "1 terrain surface");
    const std::vector<StoredSurface> surfaces = StoredSurfaces();
    ASSERT_EQ(surfaces.size(), 1u);
    API_Element surface;
    surface.header.guid = surfaces[0].guid;
    ASSERT_EQ(ACAPI_Element_Get(&surface), NoError);
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    ASSERT_EQ(ACAPI_Element_GetMemo(surface.header.guid, &memo, APIMemoMask_AddPars), NoError);
    const API_AddParType* lines = SurfaceElements::Array(memo.params, "level_line");
    ASSERT_NE(lines, nullptr);
    // The pieces of the polylines (a row with start flag 0 continues the one before), absolute.
    struct Piece {
        double ax, ay, bx, by;
    };
    std::vector<Piece> pieces;
    for (Int32 r = 1; r < lines->dim1; ++r) {
        if (RARUrud::GetDimReal(*lines, r, 3) != 0.0) continue;
        EXPECT_NEAR(RARUrud::GetDimReal(*lines, r, 2), 3.0001, 1e-9);
        pieces.push_back(Piece{RARUrud::GetDimReal(*lines, r - 1, 0) + surface.object.pos.x, RARUrud::GetDimReal(*lines, r - 1, 1) + surface.object.pos.y,
                               RARUrud::GetDimReal(*lines, r, 0) + surface.object.pos.x, RARUrud::GetDimReal(*lines, r, 1) + surface.object.pos.y});
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    const double up = 5.0 / 12.0;
    const Piece expected[] = {{10, -5 + 10 * up, 10 - 1.5 * up, -5 + 5.000012 * up},
                              {10 - 1.5 * up, -5 + 5.000012 * up, 8 + 0.5 * up, 0.000012 * up},
                              {0, -5 + 10 * up, 1.5 * up, -5 + 5.000012 * up},
                              {1.5 * up, -5 + 5.000012 * up, 2 - 0.5 * up, 0.000012 * up}};
    auto same = [](const Piece& a, const Piece& b) {
        auto near = [](double u, double v) { return std::fabs(u - v) < 1e-6; };
        return (near(a.ax, b.ax) && near(a.ay, b.ay) && near(a.bx, b.bx) && near(a.by, b.by)) ||
               (near(a.ax, b.bx) && near(a.ay, b.by) && near(a.bx, b.ax) && near(a.by, b.ay));
    };
    EXPECT_EQ(pieces.size(), std::size(expected));
    for (const Piece& p : pieces)
        EXPECT_TRUE(std::any_of(std::begin(expected), std::end(expected), [&](const Piece& e) { return same(p, e); }))
            << "a piece from (" << p.ax << ", " << p.ay << ") to (" << p.bx << ", " << p.by << ")";
}

TEST_F(LandXMLImportCommandTest, AUnionTheHostCannotDoIsReportedByTheSurfacesName)
{
    // The host fails the union of the ring's faces: its points come in, but no fill and no surface, and
    // the closing alert is a warning that names the surface and the host's error.
    HostIO::InjectFault(HostIO::Fault::PolygonBoolean);
    Import(WriteFile("ring.xml", RingSurfaceDoc()), DG_WARNING, "Made from the file: 16 spot levels.");
    ASSERT_FALSE(HostUI::Alerts().empty());
    EXPECT_EQ(HostUI::Alerts().back().type, DG_WARNING);
    ASSERT_FALSE(HostUI::Reports().empty());
    EXPECT_EQ(HostUI::Reports().back(),
              "LandXML import: The host could not work out the area the faces of surface \"ring\" (error 0x80000002) cover: "
              "their points came in as spot levels, but no boundary fill and no terrain surface was made of them.");
    EXPECT_EQ(HostUI::Alerts().back().smallText,
              "The host could not work out the area the faces of surface \"ring\" (error 0x80000002) cover: their points came "
              "in as spot levels, but no boundary fill and no terrain surface was made of them.");
    EXPECT_EQ(Count(API_HatchID), 0u);
    EXPECT_EQ(SpotLevels().size(), 16u);
}

TEST_F(LandXMLImportCommandTest, AGridInFeetGivesItsPointsInMetresAndSaysItsFacesAreLeftOut)
{
    Import(WriteFile("grid.xml", Doc("<Units><Imperial linearUnit=\"foot\" areaUnit=\"squareFoot\"/></Units>"
                                     "<CgPoints><CgPoint name=\"a\">100 200 10</CgPoint></CgPoints>"
                                     "<Surfaces><Surface name=\"g\"><Definition surfType=\"grid\"><Pnts>"
                                     "<P id=\"1\">0 0 1</P><P id=\"2\">0 10 1</P><P id=\"3\">10 10 1</P><P id=\"4\">10 0 1</P>"
                                     "</Pnts><Faces><F>1 2 3 4</F></Faces></Definition></Surface></Surfaces>")),
           DG_INFORMATION, "Made from the file: 5 spot levels.");
    ASSERT_FALSE(HostUI::Alerts().empty());
    EXPECT_EQ(HostUI::Alerts().back().smallText, "Left out: the faces of 1 surface that is not a TIN.");
    EXPECT_EQ(Count(API_HatchID), 0u);
    // The coordinate point: 200 ft east, 100 ft north, 10 ft up.
    const std::vector<API_Element> spots = SpotLevels();
    ASSERT_EQ(spots.size(), 5u);
    EXPECT_NEAR(spots[0].object.pos.x, 60.96, 1e-9);
    EXPECT_NEAR(spots[0].object.pos.y, 30.48, 1e-9);
    EXPECT_NEAR(spots[0].object.level, 3.048, 1e-9);
}

TEST_F(LandXMLImportCommandTest, MaterialsOfTheSameNameAreChangedInPlace)
{
    const std::string hex = "89504E470D0A1A0A0000000D4948445200000004000000020802000000F0CAEA340000001F49444154789C05C10101000008833082"
                            "198C600F412C37A023690476A6CD1E77A20AF1506E51B20000000049454E44AE426082";
    const std::string path = WriteFile(
        "m.xml", Doc("<MaterialTable><Material name=\"Soil\" color=\"10,20,30\" textureImageRef=\"t\"/>"
                     "<Material name=\"Soil\" color=\"200,100,50\" textureImageRef=\"t\"/></MaterialTable>"
                     "<TextureImageTable><TextureImage name=\"t\"><TextureHexString>" +
                     hex + "</TextureHexString></TextureImage></TextureImageTable>"));
    Import(path, DG_INFORMATION, "2 materials (1 changed in place)");
    API_Attribute soil;
    ASSERT_TRUE(Material("LandXML_m_Soil", &soil));
    const API_AttributeIndex index = soil.header.index;
    const API_AttributeIndex count = MaterialCount();
    EXPECT_NEAR(soil.material.surfaceRGB.f_red, 200 / 255.0, 1e-12);
    // 4 x 2 pixels without a resolution: 72 ppi.
    EXPECT_NEAR(soil.material.texture.xSize, 4 / 72.0 * 0.0254, 1e-15);

    // Imported again: the same attribute, changed in place; no new one.
    Import(path, DG_INFORMATION, "2 materials (2 changed in place)");
    ASSERT_TRUE(Material("LandXML_m_Soil", &soil));
    EXPECT_EQ(soil.header.index, index);
    EXPECT_EQ(MaterialCount(), count);
}

TEST_F(LandXMLImportCommandTest, PicturesThatFailLeaveTheirMaterialWithoutATexture)
{
    const std::string site = Copy(kSite, "site.xml");
    struct Case {
        const char* name;
        HostIO::Fault fault;
        bool texture;
        double xSize;
    };
    const Case cases[] = {
        {"not decoded", HostIO::Fault::ImageDecode, false, 0},
        {"not written", HostIO::Fault::ImageWrite, false, 0},
        {"no resolution: 72 ppi", HostIO::Fault::ImageZeroResolution, true, 8 / 72.0 * 0.0254 * 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostServices::NewProject();
        fs::remove_all(pictures);
        HostIO::InjectFault(c.fault, 0, true);
        Import(site, DG_INFORMATION, c.texture ? "1 texture that could not be written" : "3 textures that could not be written");
        HostIO::ClearFaults();
        API_Attribute grass;
        ASSERT_TRUE(Material("LandXML_site_Grass", &grass));
        EXPECT_EQ(grass.material.texture.fileLoc[0] != 0, c.texture);
        EXPECT_NEAR(grass.material.texture.xSize, c.xSize, 1e-15);
    }
}

// Points of a coordinate list and of a surface, one more than one import makes.
std::string ManyPoints()
{
    const GS::USize half = ImportFiles::MaxPoints / 2;
    std::string body = "<CgPoints>";
    body.reserve(ImportFiles::MaxPoints * 25);
    for (GS::USize i = 0; i <= half; ++i) body += "<CgPoint>1 2 3</CgPoint>";
    body += "</CgPoints><Surfaces><Surface><Definition><Pnts>";
    for (GS::USize i = 0; i < ImportFiles::MaxPoints - half; ++i) body += "<P>1 2 3</P>";
    return Doc(body + "</Pnts></Definition></Surface></Surfaces>");
}

TEST_F(LandXMLImportCommandTest, RefusedFilesChangeNothing)
{
    const std::vector<std::string> steps = HostWorld::UndoStepNames();
    const API_AttributeIndex materials = MaterialCount();
    struct Case {
        const char* name;
        std::string path;
        short type;
        const char* text;
    };
    const Case cases[] = {
        {"malformed", WriteFile("bad.xml", "<LandXML><CgPoints>"), DG_ERROR, "is not a well-formed XML document"},
        {"unknown unit", WriteFile("unit.xml", Doc("<Units><Imperial linearUnit=\"cubit\"/></Units>"
                                                   "<CgPoints><CgPoint>1 2 3</CgPoint></CgPoints>")),
         DG_ERROR, "gives its lengths in \"cubit\""},
        {"another root", WriteFile("other.xml", "<Other><CgPoints><CgPoint>1 2 3</CgPoint></CgPoints></Other>"), DG_ERROR,
         "holds no LandXML element"},
        {"an external entity",
         WriteFile("ent.xml", "<?xml version=\"1.0\"?><!DOCTYPE LandXML [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>"
                              "<LandXML><CgPoints><CgPoint>1 2 3</CgPoint></CgPoints></LandXML>"),
         DG_ERROR, "external entity"},
        {"more points than one import makes", WriteFile("many.xml", ManyPoints()), DG_ERROR,
         "gives more than 1000000 points, more than one import makes."},
        {"nothing to import", WriteFile("empty.xml", Doc("<CgPoints><CgPoint>1 2</CgPoint></CgPoints>")), DG_INFORMATION,
         "The file holds nothing to import: 1 point, 0 surfaces, 0 parcels, 0 materials, 0 textures."},
        {"the dialog cancelled", "", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Import(c.path, c.type, c.text);
        EXPECT_EQ(HostWorld::UndoStepNames(), steps);
        EXPECT_EQ(MaterialCount(), materials);
        EXPECT_TRUE(SpotLevels().empty());
        EXPECT_FALSE(fs::exists(pictures / "LandXML textures"));
    }
}

TEST_F(LandXMLImportCommandTest, AHiddenOrLockedSpotLevelLayerStopsTheCommandBeforeTheDialog)
{
    for (Int32 flag : {APILay_Hidden, APILay_Locked}) {
        ASSERT_TRUE(HostWorld::SetLayerFlags(1, flag));
        HostUI::QueueAlertAnswer({1, DG_ERROR, flag == APILay_Hidden ? "is hidden" : "is locked"});
        addOn->LoadLandXML();
        EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u);
        EXPECT_TRUE(HostUI::FileDialogs().empty());
        ASSERT_TRUE(HostWorld::SetLayerFlags(1, 0));
    }
}

}  // namespace
}  // namespace ExchangeTest
