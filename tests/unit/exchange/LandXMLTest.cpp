/*
 * Feeds small LandXML texts to the loader and checks the tables it fills: points, units, materials
 * and textures. Most tests wrap a fragment with Doc, pass it to Load and look into the loader that
 * comes back. The tests of list lookups and of coordinate grouping use the LandXML types directly,
 * without a document. Expected values stand in tables beside the input, so a new case is normally
 * a new row.
 */
#include <string>
#include <vector>

#include "ExchangeFixture.hpp"

namespace ExchangeTest {
namespace {

using LandXML::Units;

class LandXMLTest : public ScratchFolder {};

TEST_F(LandXMLTest, ACoordinatePointKeepsItsNumbersWhenItHasAtLeastTwo)
{
    // "one" has a single number and is dropped, "words" loses its x and keeps 10 and 20, and the
    // element called Other is passed over although it holds three numbers. The second CgPoints
    // adds to the same list instead of starting a new one.
    LandXMLLoader loader = Load(Doc(R"(<CgPoints>
        <CgPoint name="one">7</CgPoint><CgPoint name="two">1 2</CgPoint><CgPoint name="words">10 x 20</CgPoint>
        <CgPoint name="empty"/><CgPoint name="four">1 2 3 4</CgPoint><CgPoint name="exp">1.5E-05 6.4E+06 1e3</CgPoint>
        <CgPoint name="two">5 6</CgPoint><Other name="x">1 2 3</Other>
      </CgPoints><CgPoints><CgPoint name="later">5000.0 2000.0 120.5</CgPoint></CgPoints>)"));
    const auto& points = loader.cgPoints.points;
    struct Kept {
        const char* name;
        std::vector<double> values;
    };
    // Document order, with both points named "two" kept: a repeated name neither replaces nor
    // merges the earlier point.
    const Kept kept[] = {{"two", {1, 2}},      {"words", {10, 20}},          {"four", {1, 2, 3, 4}},
                         {"exp", {0.000015, 6400000, 1000}}, {"two", {5, 6}}, {"later", {5000, 2000, 120.5}}};
    // This has to stop the test on a mismatch, because the loop uses the size of the loaded list
    // to index kept.
    ASSERT_EQ(points.GetSize(), std::size(kept));
    for (GS::UIndex i = 0; i < points.GetSize(); ++i) {
        EXPECT_EQ(points[i].name, kept[i].name);
        EXPECT_EQ(points[i].values.Std(), kept[i].values) << kept[i].name;
    }
    EXPECT_EQ(loader.cgPoints.GetIndex("two"), 0);  // the first of two
    EXPECT_EQ(loader.cgPoints.GetIndex("later"), 5);
    // "one" stands in the document but was not kept, so it has no index; the next check shows that
    // case counts.
    EXPECT_EQ(loader.cgPoints.GetIndex("one"), -1);
    EXPECT_EQ(loader.cgPoints.GetIndex("Two"), -1);
}

TEST_F(LandXMLTest, PointLookupsFollowTheListAsItGrowsAndShrinks)
{
    LandXML::CGPoints list;
    list.points.Push({GS::UniString("a"), {1, 2}});
    // A lookup that remembered this miss would still give -1 after "b" is pushed, so the later
    // lookup of "b" must see the grown list.
    EXPECT_EQ(list.GetIndex("b"), -1);
    list.points.Push({GS::UniString("b"), {1, 2}});
    list.points.Push({GS::UniString("a"), {3, 4}});
    EXPECT_EQ(list.GetIndex("b"), 1);
    EXPECT_EQ(list.GetIndex("a"), 0);
    list.points.Clear();
    list.points.Push({GS::UniString("c"), {1, 2}});
    // "c" now sits at position 0, where "a" was before the list was cleared; a remembered position
    // would wrongly give 0 here.
    EXPECT_EQ(list.GetIndex("a"), -1);
    EXPECT_EQ(list.GetIndex("c"), 0);
}

TEST_F(LandXMLTest, UnitsAreReadByNameAndConvertLengthsAndAreas)
{
    struct Case {
        const char* units;
        double linear100;  // 100 length units in metres
        double area1;      // 1 area unit in square metres
    };
    // The foot and the survey foot differ only slightly: 100 of them are 30.48 m and 120000 / 3937
    // = 30.480061 m. The tolerance of 1e-9 used below keeps the two apart.
    const Case cases[] = {
        {"<Metric areaUnit=\"squareMeter\" linearUnit=\"meter\"/>", 100, 1},
        {"<Metric areaUnit=\"hectare\" linearUnit=\"millimeter\"/>", 0.1, 10000},
        {"<Metric areaUnit=\"squareCentimeter\" linearUnit=\"centimeter\"/>", 1, 0.0001},
        {"<Metric areaUnit=\"squareMillimeter\" linearUnit=\"kilometer\"/>", 100000, 0.000001},
        {"<Imperial areaUnit=\"acre\" linearUnit=\"foot\"/>", 30.48, 4046.85642},
        {"<Imperial areaUnit=\"squareFoot\" linearUnit=\"USSurveyFoot\"/>", 120000.0 / 3937.0, 0.09290304},
        {"<Imperial areaUnit=\"squareInch\" linearUnit=\"inch\"/>", 2.54, 0.00064516},
        {"<Imperial areaUnit=\"squareMiles\" linearUnit=\"mile\"/>", 160934.4, 2589988.11},
        {"<Imperial areaUnit=\"squareMeter\"/>", 100, 1},             // either element, whatever it declares
        {"<Metric areaUnit=\"cubits\" linearUnit=\"\"/>", 100, 1},    // unknown area, empty length: defaults
        {"", 100, 1},                                                 // no Metric or Imperial
        {"<Metric linearUnit=\"foot\"/><Imperial linearUnit=\"inch\"/>", 2.54, 1},  // the last one read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        LandXMLLoader loader = Load(Doc(std::string("<Units>") + c.units + "</Units>"));
        EXPECT_NEAR(loader.units.ConvertToArchiCADUnit(Units::UnitLinear, 100.0), c.linear100, 1e-9);
        EXPECT_NEAR(loader.units.ConvertToArchiCADUnit(Units::UnitArea, 1.0), c.area1, 1e-12);
        // Volumes come back unchanged in every row, also where lengths are in feet or inches, and
        // so does a kind that is none of the three named here.
        EXPECT_EQ(loader.units.ConvertToArchiCADUnit(Units::UnitVolume, 5.0), 5.0);
        EXPECT_EQ(loader.units.ConvertToArchiCADUnit(static_cast<Units::UnitKind>(7), 5.0), 5.0);
    }
    // A survey foot is 1200/3937 m, not 0.3048 m: 200 ft is 60.960122 m.
    Units feet;
    feet.linearUnit = Units::LinearUnitCode("USSurveyFoot");
    // The tolerance covers an expected value rounded to six decimals. With 0.3048 m the result
    // would be 60.96, about 0.00012 away, and the check would fail.
    EXPECT_NEAR(feet.ConvertToArchiCADUnit(Units::UnitLinear, 200.0), 60.960122, 5e-7);
}

TEST_F(LandXMLTest, MaterialsKeepTheirAttributesWithAColourOfExactlyThreeParts)
{
    struct Case {
        const char* color;
        int red, green, blue;
    };
    // Numbers outside 0 to 255 wrap to a byte: 300 gives 300 - 256 = 44, -1 gives 255 and 256
    // gives 0. Blanks around a part do no harm, but a wrong count of parts or an empty part leaves
    // all three colours at 0.
    const Case cases[] = {{"255,128,0", 255, 128, 0}, {" 10, 20 ,30 ", 10, 20, 30}, {"300,-1,256", 44, 255, 0},
                          {"255,128", 0, 0, 0},        {"1,2,3,4", 0, 0, 0},         {"10,,30", 0, 0, 0},
                          {"red,0,0", 0, 0, 0}};
    std::string table = "<MaterialTable>";
    // All colour cases go into one table in order, so material i belongs to case i; the five
    // materials about scales follow them.
    for (const Case& c : cases) table += std::string("<Material name=\"m\" index=\"i\" color=\"") + c.color + "\"/>";
    table += R"(<Material name="grass" index="7" lineType="solid" textureImageRef="tex" textureImageScale="2.5"/>
        <Material name="7" index="8" textureImageScale="0"/><Material textureImageScale="-1"/>
        <Material textureImageScale="wide"/><Material textureImageScale="1e999"/></MaterialTable>)";
    LandXMLLoader loader = Load(Doc(table));
    const auto& m = loader.materials.materials;
    ASSERT_EQ(m.GetSize(), std::size(cases) + 5);
    for (GS::UIndex i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].color);
        EXPECT_EQ(m[i].red, cases[i].red);
        EXPECT_EQ(m[i].green, cases[i].green);
        EXPECT_EQ(m[i].blue, cases[i].blue);
    }
    // Grass has the index text "7", while the material after it has the name "7" and the index
    // "8". The lookup of "7" below therefore tells a search by index from a search by name.
    const LandXML::Material& grass = m[std::size(cases)];
    EXPECT_EQ(grass.name, "grass");
    EXPECT_EQ(grass.lineType, "solid");
    EXPECT_EQ(grass.textureImageRef, "tex");
    EXPECT_EQ(grass.textureImageScale, 2.5);
    // A scale that is absent, not a number, not finite or not above 0 stays 1.
    for (GS::UIndex i = std::size(cases) + 1; i < m.GetSize(); ++i) EXPECT_EQ(m[i].textureImageScale, 1.0);
    EXPECT_TRUE(m[0].textureImageRef.IsEmpty());
    // Materials are found by their index text, not their name.
    EXPECT_EQ(loader.materials.GetMaterialIndex("7"), static_cast<int>(std::size(cases)));
    EXPECT_EQ(loader.materials.GetMaterialIndex("grass"), -1);
}

TEST_F(LandXMLTest, ATextureKeepsItsLastHexString)
{
    // The second hex string replaces the first, and its line break is part of the expected value.
    // The raw text must go on at the left margin, since indenting it would put blanks inside the
    // string.
    LandXMLLoader loader = Load(Doc(R"(<TextureImageTable>
        <TextureImage name="tex"><TextureHexString>0011</TextureHexString><TextureHexString>89504E47
0D0A</TextureHexString></TextureImage>
        <TextureImage name="none"/></TextureImageTable>)"));
    ASSERT_EQ(loader.textures.textures.GetSize(), 2u);
    EXPECT_EQ(loader.textures.textures[0].hexString, "89504E47\n0D0A");
    EXPECT_TRUE(loader.textures.textures[1].hexString.IsEmpty());
    EXPECT_EQ(loader.textures.GetTextureIndex("none"), 1);
    EXPECT_EQ(loader.textures.GetTextureIndex("TEX"), -1);
}

TEST_F(LandXMLTest, CoordinateGroupsAreTriplesWhenTheCountIsDivisibleByThreeElsePairs)
{
    struct Case {
        const char* text;
        unsigned groups, size;
    };
    // Six numbers could be three pairs, but divisibility by three is tested first and gives two
    // triples. Five numbers give two pairs and the fifth is dropped; a single number gives no
    // group.
    const Case cases[] = {{"1 2 3 4 5 6", 2, 3}, {"1 2 3 4", 2, 2},       {"1 2 3 4 5", 2, 2}, {"1 2 3 4 5 6 7 8", 4, 2},
                          {"1 2 3 4 5 6 7 8 9", 3, 3}, {"1", 0, 0}, {"1 2", 1, 2},       {"", 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LandXML::CoordList groups;
        groups.Push(GS::Array<double>{-1, -1});  // the target is not emptied first
        LandXML::CoordGeom::StringToCoords(GS::UniString(c.text), groups);
        ASSERT_EQ(groups.GetSize(), c.groups + 1);
        // The texts count up from 1, so a running number is enough to show that nothing is lost or
        // reordered. The loop starts at group 1 because group 0 is the pair pushed beforehand.
        double next = 1;
        for (GS::UIndex g = 1; g < groups.GetSize(); ++g) {
            ASSERT_EQ(groups[g].GetSize(), c.size);
            for (double v : groups[g]) EXPECT_EQ(v, next++);
        }
    }
    GS::Array<double> flat{0};
    GS::PagedArray<double, 8u> paged;
    LandXML::CoordGeom::StringToCoords(GS::UniString("1 x 2e1"), flat);
    // Only the blank separates here: "1,5" is one number with a decimal comma, not two. Both flat
    // targets take single numbers without grouping, and the array above keeps the 0 it already
    // held.
    LandXML::CoordGeom::StringToCoords(GS::UniString("1,5 -3"), paged);
    EXPECT_EQ(flat, (GS::Array<double>{0, 1, 20}));
    ASSERT_EQ(paged.GetSize(), 2u);
    EXPECT_EQ(paged[0], 1.5);
    EXPECT_EQ(paged[1], -3);
}

}  // namespace
}  // namespace ExchangeTest
