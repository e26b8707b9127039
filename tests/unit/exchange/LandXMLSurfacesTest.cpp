/*
 * Checks the surfaces a loader builds from LandXML: points, faces, breaklines, contours and
 * boundaries. Two tests read survey files and compare counts, coordinates and areas, with
 * GeoTest::ReadLandXmlTins supplying the areas stated in the lutra file. PointOf and FaceAreas
 * turn a face's point names into corners and then into areas, so they depend on names, coordinate
 * order and winding all being right. The other two tests use small inline documents to pin which
 * entries are dropped, kept or regrouped.
 */
#include <cmath>
#include <string>
#include <vector>

#include "ExchangeFixture.hpp"
#include "SurveyData.hpp"

namespace ExchangeTest {
namespace {

using LandXML::Surface;

class LandXMLSurfacesTest : public ScratchFolder {};

// Plan point of a surface point: x the easting (second number), y the northing (first).
struct Corner {
    double x, y, z;
};

Corner PointOf(const Surface& s, const GS::UniString& name)
{
    // Faces refer to points by name, and GetIndex gives -1 for a name the surface lacks. The zero
    // corner lets the test go on after the recorded failure. A point that is found must have three
    // values, since v[2] is read without a check.
    const int i = s.points.GetIndex(name);
    EXPECT_GE(i, 0) << name.ToUtf8();
    if (i < 0) return {0, 0, 0};
    const GS::Array<double>& v = s.points.points[static_cast<GS::UIndex>(i)].values;
    return {v[1], v[0], v[2]};
}

// Signed plan area and 3D area of a face.
void FaceAreas(const Surface& s, const LandXML::Face& f, double* plan, double* space)
{
    const Corner a = PointOf(s, f.pointRefs[0]), b = PointOf(s, f.pointRefs[1]), c = PointOf(s, f.pointRefs[2]);
    // Edges are taken relative to corner a, so large coordinates, such as northings near 6.4
    // million, cancel before anything is multiplied and the areas keep their precision.
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z;
    const double vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    // The cross product of the two edges is twice the face's area in length, and its z part is
    // twice the plan area, positive for counter-clockwise corners. For (0,0,0), (1,0,0), (0,1,1)
    // it is (0,-1,1): plan 0.5, space about 0.707. Swapping x and y would turn the sign.
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    *plan = nz / 2;
    *space = std::sqrt(nx * nx + ny * ny + nz * nz) / 2;
}

TEST_F(LandXMLSurfacesTest, TheLutraFileReadsThreeSurfacesWhoseVisibleFacesGiveTheFilesOwnAreas)
{
    LandXMLLoader loader;
    ASSERT_TRUE(LoadPath(loader, DataFile("lutra_Example_Clean.xml")));
    const GeoTest::TinFile file = GeoTest::ReadLandXmlTins("lutra_Example_Clean.xml");
    ASSERT_EQ(file.surfaces.size(), 3u);
    struct Expected {
        const char* name;
        unsigned points, faces, invisible;
        const char *firstId, *lastId;
        double allFacesPlan;  // 0: not pinned
    };
    // Point counts agree with the ids running without gaps: 5 to 33 is 29 points, 5 to 96 is 92
    // and 5 to 147 is 143. In C, 243 faces less 64 invisible ones leave 179 for the area sums.
    const Expected expected[] = {{"A", 29, 45, 0, "5", "33", 0},
                                 {"B", 92, 138, 0, "5", "96", 0},
                                 {"C", 143, 243, 64, "5", "147", 123.115554}};
    ASSERT_EQ(loader.surfaces.surfaces.GetSize(), 3u);
    EXPECT_EQ(loader.units.linearUnit, 7);
    EXPECT_EQ(loader.units.areaUnit, 2);
    for (int k = 0; k < 3; ++k) {
        const Surface& s = loader.surfaces.surfaces[static_cast<GS::UIndex>(k)];
        const Expected& e = expected[k];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(s.name, e.name);
        EXPECT_EQ(s.surfType, "TIN");
        ASSERT_EQ(s.points.points.GetSize(), e.points);
        EXPECT_EQ(s.points.points[0].name, e.firstId);
        EXPECT_EQ(s.points.points.GetLast().name, e.lastId);
        ASSERT_EQ(s.faces.GetSize(), e.faces);
        unsigned invisible = 0;
        double plan = 0, space = 0, allPlan = 0;
        // One flag for the whole surface gives a single failure instead of one for each face. A
        // face with no plan area also clears it, because p must be above zero.
        bool everyFaceCounterClockwise = true;
        for (GS::UIndex f = 0; f < s.faces.GetSize(); ++f) {
            double p = 0, a = 0;
            FaceAreas(s, s.faces[f], &p, &a);
            everyFaceCounterClockwise = everyFaceCounterClockwise && p > 0;
            // Added before the visibility check, so allPlan covers hidden faces too, while plan
            // and space below take visible faces only. The areas stated in the file match the
            // visible sums.
            allPlan += p;
            if (!s.faces[f].visible) {
                ++invisible;
                continue;
            }
            plan += p;
            space += a;
        }
        EXPECT_EQ(invisible, e.invisible);
        EXPECT_TRUE(everyFaceCounterClockwise);
        EXPECT_NEAR(plan, file.surfaces[static_cast<std::size_t>(k)].Number("area2DSurf"), 1e-9);
        EXPECT_NEAR(space, file.surfaces[static_cast<std::size_t>(k)].Number("area3DSurf"), 1e-9);
        if (e.allFacesPlan > 0) {
            EXPECT_NEAR(allPlan, e.allFacesPlan, 1e-6);
        }
    }
    // Point 5 of A, as x (easting), y (northing), z.
    const Corner p5 = PointOf(loader.surfaces.surfaces[0], "5");
    EXPECT_NEAR(p5.x, 148078.627593, 1e-6);
    EXPECT_NEAR(p5.y, 6399036.784480, 1e-6);
    EXPECT_NEAR(p5.z, 1.85, 1e-9);
}

TEST_F(LandXMLSurfacesTest, TheAbrmanFileReadsOneSurfaceInUSSurveyFeet)
{
    LandXMLLoader loader;
    ASSERT_TRUE(LoadPath(loader, DataFile("abrman_S1.xml")));
    ASSERT_EQ(loader.surfaces.surfaces.GetSize(), 1u);
    const Surface& s = loader.surfaces.surfaces[0];
    EXPECT_EQ(s.points.points.GetSize(), 17u);
    EXPECT_EQ(s.faces.GetSize(), 24u);
    EXPECT_EQ(s.points.points[0].name, "1");
    EXPECT_EQ(s.points.points.GetLast().name, "17");
    EXPECT_EQ(loader.units.linearUnit, 17);
    EXPECT_EQ(loader.units.areaUnit, 13);
    // Point 1 in metres: 1200/3937 m per foot.
    const Corner p1 = PointOf(s, "1");
    using U = LandXML::Units;
    // PointOf returns the file's own feet, and the conversion happens here. The tolerance is tight
    // enough to tell the two feet apart: with 0.3048 m per foot, x would be off by about 0.5 m.
    EXPECT_NEAR(loader.units.ConvertToArchiCADUnit(U::UnitLinear, p1.x), 254569.267607, 1e-6);
    EXPECT_NEAR(loader.units.ConvertToArchiCADUnit(U::UnitLinear, p1.y), 325581.713632, 1e-6);
    EXPECT_NEAR(loader.units.ConvertToArchiCADUnit(U::UnitLinear, p1.z), 144.102478, 1e-6);
    for (GS::UIndex f = 0; f < s.faces.GetSize(); ++f) EXPECT_TRUE(s.faces[f].visible);
}

TEST_F(LandXMLSurfacesTest, DefinitionKeepsPointsAndFacesInDocumentOrder)
{
    LandXMLLoader loader = Load(Doc(R"(<Surfaces><Surface name="S"><Definition surfType="TIN">
        <Pnts><P id="1">10 20 1</P><P id="2">5</P><P id="3"><!-- surveyed -->11 21 2</P><P id="4"><![CDATA[12 22]]></P></Pnts>
        <Pnts><P id="5">13 23 3</P></Pnts>
        <Faces><F>1 2 3</F><F i="1">1 3 4 5</F><F>1 3</F><F i="0">3 4 5</F></Faces>
      </Definition></Surface><Surface/></Surfaces>)"));
    ASSERT_EQ(loader.surfaces.surfaces.GetSize(), 2u);
    const Surface& s = loader.surfaces.surfaces[0];
    // "2" has one number and is dropped; a comment or a CDATA section keeps the numbers.
    ASSERT_EQ(s.points.points.GetSize(), 4u);
    // Dropping a point closes the gap, so an index is a place in the kept list and not in the
    // file: "5" is the fifth P but has index 3. Points of the second Pnts follow those of the
    // first.
    EXPECT_EQ(s.points.GetIndex("2"), -1);
    EXPECT_EQ(s.points.points[1].values, (GS::Array<double>{11, 21, 2}));
    EXPECT_EQ(s.points.points[2].values, (GS::Array<double>{12, 22}));
    EXPECT_EQ(s.points.GetIndex("5"), 3);
    // Two tokens drop a face, four keep the first three; a face naming the dropped point keeps its texts.
    ASSERT_EQ(s.faces.GetSize(), 3u);
    // A face keeps point names, not indices, and is not checked against the point list. Looking up
    // this "2" gives -1, so code that follows pointRefs has to handle a missing point.
    EXPECT_EQ(s.faces[0].pointRefs[1], "2");
    EXPECT_EQ(s.faces[1].pointRefs[2], "4");
    // The attribute i="1" hides a face; i="0" leaves it visible.
    EXPECT_FALSE(s.faces[1].visible);
    EXPECT_TRUE(s.faces[2].visible);
    // A surface with neither part is kept with its (empty) name.
    EXPECT_TRUE(loader.surfaces.surfaces[1].name.IsEmpty());
    EXPECT_EQ(loader.surfaces.surfaces[1].faces.GetSize(), 0u);
}

TEST_F(LandXMLSurfacesTest, SourceDataGroupsItsPointListsByTheirCount)
{
    LandXMLLoader loader = Load(Doc(R"(<Surfaces><Surface name="S"><SourceData>
        <Breaklines>
          <Breakline brkType="standard"><PntList3D>1 2 3 4 5 6 7 8 9</PntList3D></Breakline>
          <Breakline><PntList2D>1 2 3 4 5 6 7 8</PntList2D></Breakline>
          <Breakline><PntList2D>1 2 3 4 5 6</PntList2D><PntList2D>7 8</PntList2D></Breakline>
          <Breakline/>
        </Breaklines>
        <Contours><Contour elev="5"><PntList3D>1 2 3</PntList3D></Contour><Contour><PntList2D>1 2 3 4</PntList2D></Contour></Contours>
        <Boundaries m="first"><Boundary bndType="texture" m="grass"><PntList2D>1 2 3 4 5 6 7 8</PntList2D></Boundary></Boundaries>
        <Boundaries m="second"><Boundary bndType="Outer"><PntList3D>1 2 3</PntList3D></Boundary><Boundary bndType="void"/></Boundaries>
      </SourceData></Surface></Surfaces>)"));
    const Surface& s = loader.surfaces.surfaces[0];
    struct Case {
        const LandXML::CoordList* list;
        unsigned groups, size;
    };
    ASSERT_EQ(s.breaklines.GetSize(), 4u);
    ASSERT_EQ(s.contours.GetSize(), 2u);
    ASSERT_EQ(s.boundaries.GetSize(), 3u);
    // The pointers lead into the loader's own arrays, so the loader must stay alive and unchanged
    // until the loop ends. The count of numbers decides the grouping, not the element name: six
    // numbers in a PntList2D still become triples.
    const Case cases[] = {
        {&s.breaklines[0], 3, 3},  // 9 numbers: three triples
        {&s.breaklines[1], 4, 2},  // 8: four pairs
        {&s.breaklines[2], 3, 3},  // 6 numbers are two triples, then one pair from the second list
        {&s.breaklines[3], 0, 0},  // no list: kept empty
        {&s.contours[0], 0, 0},    // a contour reads its 2D lists only
        {&s.contours[1], 2, 2},
        {&s.boundaries[0].points, 4, 2},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(c.list->GetSize(), c.groups);
        // An empty list has no first group to look at, so its size is only compared when groups
        // are expected.
        if (c.groups > 0) {
            EXPECT_EQ((*c.list)[0].GetSize(), c.size);
        }
    }
    EXPECT_EQ(s.breaklines[2][0].GetSize(), 3u);
    // Each list is grouped by itself. Joined, the two lists would hold 8 numbers and give four
    // pairs; apart, they give two triples and this pair.
    EXPECT_EQ(s.breaklines[2][2], (GS::Array<double>{7, 8}));
    // Both Boundaries elements add their entries to one list, 1 + 2 = 3, but the surface has a
    // single material, and the later m attribute replaces "first".
    EXPECT_EQ(s.material, "second");
    EXPECT_EQ(s.boundaries[0].kind, LandXML::BoundaryTexture);
    EXPECT_EQ(s.boundaries[0].material, "grass");
    EXPECT_EQ(s.boundaries[1].kind, LandXML::BoundaryUnknown);  // names are compared exactly
    // A boundary without a point list is still kept, along with its kind.
    EXPECT_EQ(s.boundaries[2].kind, LandXML::BoundaryVoid);
}

}  // namespace
}  // namespace ExchangeTest
