/*
 * Checks how the contents of a LandXML file are turned into plan geometry and materials, first
 * through the importer's small functions and then through whole plans. The table-driven tests hand
 * values straight to one function and name the running case with SCOPED_TRACE. The later tests
 * load a document, written inline or read from disk, into a LandXMLLoader, pass it to MakePlan
 * with an offset and a file label, and compare the resulting points, parcels, surfaces and
 * materials. Coordinates in the documents are northing first, while expected plan positions are x
 * (easting) first, so number pairs change places between input and expectation.
 */
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ExchangeFixture.hpp"
#include "HostIO.hpp"
#include "SurveyData.hpp"
#include "exchange/LandXMLImport.hpp"

namespace ExchangeTest {
namespace {

constexpr double Pi = 3.14159265358979323846;
const API_Coord NoOffset{0.0, 0.0};

GS::Array<double> Values(std::initializer_list<double> v)
{
    GS::Array<double> a;
    for (double d : v) a.Push(d);
    return a;
}

TEST(LandXMLImportPoints, NorthingEastingElevationBecomePlanPositionsInMetres)
{
    // Left as constructed, the units have to act as metres: the first case expects 5000 and 2000
    // back unscaled.
    LandXML::Units metres;
    LandXML::Units surveyFeet;
    surveyFeet.linearUnit = LandXML::Units::LinearUnitCode(GS::UniString("USSurveyFoot"));
    LandXML::Units miles;
    miles.linearUnit = LandXML::Units::LinearUnitCode(GS::UniString("mile"));
    struct Case {
        const char* name;
        const LandXML::Units& units;
        GS::Array<double> values;
        API_Coord offset;
        bool planned;
        double x, y, z;
    };
    // The values are northing, easting, elevation, so x comes from the second number and y from
    // the first. With the offset {100, 200}, x is 2000 - 100 = 1900 and y is 5000 - 200 = 4800,
    // while the elevation stays as it is. A US survey foot is 1200/3937 m, which makes 100 of them
    // 30.480060960 m. The 1e308 miles are a finite number as read but pass the range of a double
    // once multiplied into metres, so the check has to come after the conversion.
    const Case cases[] = {
        {"three numbers", metres, Values({5000.0, 2000.0, 120.5}), NoOffset, true, 2000, 5000, 120.5},
        {"offset taken off", metres, Values({5000.0, 2000.0, 120.5}), {100, 200}, true, 1900, 4800, 120.5},
        {"four numbers: the first three", metres, Values({1, 2, 3, 4}), NoOffset, true, 2, 1, 3},
        {"two numbers: no spot level", metres, Values({1, 2}), NoOffset, false, 0, 0, 0},
        {"US survey feet", surveyFeet, Values({100, 200, 5}), NoOffset, true, 60.960121920, 30.480060960, 1.524003048},
        {"too large once converted", miles, Values({1e308, 2, 3}), NoOffset, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The -1 marks a point nobody has written to. A refused case must leave it there, and the
        // zeros given for x, y and z in such cases are never compared.
        API_Coord3D p{-1, -1, -1};
        ASSERT_EQ(LandXMLImport::PlanPoint(c.units, c.values, c.offset, &p), c.planned);
        if (!c.planned) {
            EXPECT_EQ(p.x, -1);
            continue;
        }
        EXPECT_NEAR(p.x, c.x, 1e-9);
        EXPECT_NEAR(p.y, c.y, 1e-9);
        EXPECT_NEAR(p.z, c.z, 1e-9);
    }
}

// ---- the file's faces as a surface's triangles --------------------------------------------------------

using LandXMLImport::Edge;
using LandXMLImport::Face;

// Builds points from x, y pairs, x first unlike the documents. A point's place in the list is the
// index that the faces and edges below use for it. The heights are all 0, since the tests using
// these points look at the plan only.
std::vector<API_Coord3D> PlanPoints(std::initializer_list<std::pair<double, double>> xy)
{
    std::vector<API_Coord3D> points;
    for (const auto& [x, y] : xy) points.push_back(API_Coord3D{x, y, 0.0});
    return points;
}

TEST(LandXMLImportFaces, EachEdgeOfTheFacesIsListedOnceInTheOrderMet)
{
    // An edge is written with its smaller index first, so that two faces running along it in
    // opposite directions give the same pair. Face {0, 1, 2} yields 0-1, 1-2 and 2-0, the last
    // stored as {0, 2}. Face {2, 1, 3} starts with 2-1, which is {1, 2} again and adds nothing,
    // then brings {1, 3} and {2, 3}.
    EXPECT_EQ(LandXMLImport::FaceEdges({{0, 1, 2}, {2, 1, 3}}), (std::vector<Edge>{{0, 1}, {1, 2}, {0, 2}, {1, 3}, {2, 3}}));
}

TEST(LandXMLImportFaces, SegmentsCrossOnlyAtAPointInsideBoth)
{
    struct Case {
        const char* name;
        API_Coord a, b, c, d;
        bool cross;
    };
    // Touching is not crossing: edges of a triangulation meet at shared ends all the time, and
    // counting that as a crossing would throw out valid neighbours. In the last case the line
    // through the first segment meets x = 2 at (2, 0), but the segment itself stops at x = 1.
    const Case cases[] = {
        {"an X", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true},
        {"a shared end", {0, 0}, {2, 0}, {2, 0}, {3, 1}, false},
        {"an end on the other segment", {0, 0}, {2, 0}, {1, 0}, {1, 1}, false},
        {"overlapping on one line", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false},
        {"apart", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false},
        {"lines crossing beyond an end", {0, 0}, {1, 0}, {2, -1}, {2, 1}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LandXMLImport::Cross(c.a, c.b, c.c, c.d), c.cross);
        // The answer may not depend on which segment is named first, so each case is asked both
        // ways round.
        EXPECT_EQ(LandXMLImport::Cross(c.c, c.d, c.a, c.b), c.cross);
    }
}

TEST(LandXMLImportFaces, AnEdgeBetweenTwoFacesIsKeptWhenTheCircleTestFailsOrCannotTell)
{
    // The rhombus (0,0), (10,-1), (20,0), (10,1): the circle through three corners holds the fourth when
    // they are taken along the long diagonal, not along the short one. A square's corners lie on one
    // circle: either diagonal is as good, so the one the faces use must be kept.
    const std::vector<API_Coord3D> rhombus = PlanPoints({{0, 0}, {10, -1}, {20, 0}, {10, 1}});
    const std::vector<API_Coord3D> square = PlanPoints({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // Edge 0-1 runs along y = 0 from x = 0 to 2. Points 2 and 3 both lie above it and point 4
    // below, which allows faces that overlap on one side and an edge with three faces. Neither is
    // the plain pair of faces on opposite sides that the circle test needs, so the edge is
    // expected to be kept.
    const std::vector<API_Coord3D> fold = PlanPoints({{0, 0}, {2, 0}, {1, 1}, {1, 2}, {1, -1}});
    struct Case {
        const char* name;
        const std::vector<API_Coord3D>& points;
        std::vector<Face> faces;
        std::vector<Edge> kept;
    };
    // Worked for the rhombus: the circle through (0, 0), (10, -1) and (20, 0) has its centre at
    // (10, 49.5) and radius 50.5. The corner (10, 1) is 48.5 from that centre, so inside, and the
    // long diagonal must be kept. Along the short diagonal the circle through (0, 0), (10, -1) and
    // (10, 1) has its centre at (5.05, 0) and radius 5.05, which leaves (20, 0) well outside, so
    // nothing is kept. Reversing the direction of the faces must not change the outcome.
    const Case cases[] = {
        {"a rhombus along its long diagonal", rhombus, {{0, 1, 2}, {0, 2, 3}}, {{0, 2}}},
        {"the same, the faces turning the other way", rhombus, {{2, 1, 0}, {3, 2, 0}}, {{0, 2}}},
        {"a rhombus along its short diagonal", rhombus, {{0, 1, 3}, {1, 2, 3}}, {}},
        {"a square: a tie", square, {{0, 1, 2}, {0, 2, 3}}, {{0, 2}}},
        {"two faces on one side of their edge", fold, {{0, 1, 2}, {0, 1, 3}}, {{0, 1}}},
        {"an edge of three faces", fold, {{0, 1, 2}, {0, 1, 3}, {1, 0, 4}}, {{0, 1}}},
        {"a face alone: its outline is not decided here", rhombus, {{0, 1, 2}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LandXMLImport::NonDelaunayEdges(c.faces, c.points), c.kept);
        // Starts with an edge no case contains, so the comparison below fails if the function
        // appends to the list instead of replacing what it held.
        std::vector<Edge> all = {{7, 8}};
        EXPECT_EQ(LandXMLImport::NonDelaunayEdges(c.faces, c.points, &all), c.kept);
        EXPECT_EQ(all, LandXMLImport::FaceEdges(c.faces));
    }
}

TEST(LandXMLImportFaces, AnEdgeThatCrossesOneTakenBeforeIsLeftOut)
{
    // A square with both diagonals: the one given first wins, whether kept before or wanted first.
    const std::vector<API_Coord3D> points = PlanPoints({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
    // The first list holds the edges wanted, the second those already kept. Edge {1, 3} crosses
    // the kept {0, 2} and is dropped; {0, 1} and {2, 3} only share ends with it and stay. The
    // result lists the wanted edges that were accepted, without repeating the kept ones.
    EXPECT_EQ(LandXMLImport::WithoutCrossings({{1, 3}, {0, 1}, {2, 3}}, {{0, 2}}, points), (std::vector<Edge>{{0, 1}, {2, 3}}));
    // With nothing kept beforehand, {0, 2} is accepted first and then blocks {1, 3}. The order of
    // the wanted list therefore decides which diagonal survives.
    EXPECT_EQ(LandXMLImport::WithoutCrossings({{0, 2}, {1, 3}, {1, 2}}, {}, points), (std::vector<Edge>{{0, 2}, {1, 2}}));
}

TEST(LandXMLImportFaces, EdgesMakeAsFewChainsAsTheirEndsAllow)
{
    struct Case {
        const char* name;
        std::vector<Edge> edges;
        std::size_t chains;
        bool closed;  // the one chain returns to its start
    };
    // The least number of chains follows from the points where an odd number of edges meet. A
    // connected part with none of them is one closed chain, otherwise it needs half as many chains
    // as it has such points. In the star of three, all four points are odd, hence 2. In the square
    // with a diagonal only points 0 and 2 are odd, hence one open chain. The figure of eight has
    // four edges at point 0 and two elsewhere, so one closed chain covers it.
    const Case cases[] = {
        {"a path given out of order", {{2, 3}, {0, 1}, {1, 2}}, 1, false},
        {"a triangle", {{0, 1}, {1, 2}, {0, 2}}, 1, true},
        {"a star of three", {{0, 1}, {1, 2}, {1, 3}}, 2, false},
        {"two parts apart", {{0, 1}, {5, 6}, {6, 7}}, 2, false},
        {"a figure of eight", {{0, 1}, {1, 2}, {0, 2}, {0, 3}, {3, 4}, {0, 4}}, 1, true},
        {"a square with a diagonal", {{0, 1}, {1, 2}, {2, 3}, {0, 3}, {0, 2}}, 1, false},
        {"a star of four", {{0, 1}, {0, 2}, {0, 3}, {0, 4}}, 2, false},
        {"no edge", {}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::vector<int>> chains = LandXMLImport::Chains(c.edges);
        EXPECT_EQ(chains.size(), c.chains);
        // Every edge once, as two consecutive points of a chain.
        std::multiset<Edge> walked;
        for (const std::vector<int>& chain : chains) {
            ASSERT_GE(chain.size(), 2u);
            // A chain may walk an edge from its larger index to its smaller, so the pair is put in
            // order before it is compared with the given edges. The multiset keeps repeats, which
            // makes an edge walked twice show up as well as one left out.
            for (std::size_t k = 0; k + 1 < chain.size(); ++k) walked.insert(std::minmax(chain[k], chain[k + 1]));
        }
        EXPECT_EQ(walked, std::multiset<Edge>(c.edges.begin(), c.edges.end()));
        if (chains.size() == 1) {
            EXPECT_EQ(chains[0].front() == chains[0].back(), c.closed);
        }
    }
    // The examples of the contract.
    EXPECT_EQ(LandXMLImport::Chains({{0, 1}, {1, 2}, {1, 3}}), (std::vector<std::vector<int>>{{3, 1}, {0, 1, 2}}));
    // A closed chain repeats its first point at the end. Without that the edge {0, 2}, walked here
    // from 2 back to 0, would be missing from the list.
    EXPECT_EQ(LandXMLImport::Chains({{0, 1}, {1, 2}, {0, 2}}), (std::vector<std::vector<int>>{{0, 1, 2, 0}}));
}

TEST(LandXMLImportParcels, ArcsTurnAsTheirRotSays)
{
    const API_Coord centre{0, 0}, east{10, 0}, north{0, 10};
    struct Case {
        API_Coord start, end;
        const char* rot;
        double angle;
    };
    // Angles are signed, positive counterclockwise and negative clockwise. From east to north is a
    // quarter turn counterclockwise, or three quarters the other way, -3 * Pi / 2. A word that is
    // neither "cw" nor "ccw" is treated like an empty one and gives the shorter way. These
    // positions are plan x, y, not northing first.
    const Case cases[] = {
        {east, north, "ccw", Pi / 2},
        {east, north, "cw", -3 * Pi / 2},
        {north, east, "cw", -Pi / 2},
        {east, north, "", Pi / 2},            // no direction: the shorter way
        {north, east, "sideways", -Pi / 2},
        {east, {-10, 0}, "ccw", Pi},
        {east, east, "ccw", 0},               // coincident ends: straight
        {{0, 0.000001}, east, "ccw", 0},      // no radius: straight
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rot) + " " + std::to_string(c.start.x) + "," + std::to_string(c.start.y));
        EXPECT_NEAR(LandXMLImport::ArcAngle(c.start, c.end, centre, GS::UniString(c.rot)), c.angle, 1e-12);
    }
}

// The tests that load documents use this fixture under their own suite name. GoogleTest does not
// allow TEST and TEST_F to share a suite, which is why the tests of single functions go under
// other names.
class LandXMLImportTest : public ScratchFolder {};

// A parcel document: the coordinate geometry's parts as written, and file-level points.
std::string ParcelDoc(const std::string& parts)
{
    // The points are northing, easting, elevation, so B is at x 20, y 0 and D at x 0, y 20. Taken
    // as A, B, C, D they run counterclockwise round a square of side 20, and the areas in the
    // cases below rest on that.
    return Doc("<CgPoints><CgPoint name=\"A\">0 0 1</CgPoint><CgPoint name=\"B\">0 20 1</CgPoint>"
               "<CgPoint name=\"C\">20 20 1</CgPoint><CgPoint name=\"D\">20 0 1</CgPoint></CgPoints>"
               "<Parcels><Parcel name=\"lot\"><CoordGeom>" +
               parts + "</CoordGeom></Parcel></Parcels>");
}

TEST_F(LandXMLImportTest, ParcelsBecomeOutlinesWhenTheirPartsRunRoundAClosedLine)
{
    struct Case {
        const char* name;
        std::string parts;
        bool closed;
        double area;
        int arcs;
    };
    // Areas are worked out by hand from the parts. The bite has half angle atan(10/20), so the
    // full angle is about 0.9273 with sine 0.8, and 250 * 0.1273 = 31.82 comes off the 400. The
    // irregular line passes x 20, y 0 and x 30, y 10 between A and C, which encloses 300. Outlines
    // with only two corners are expected to hold two arcs for each Curve, 2 for the half disc and
    // 4 for the circle, whereas a Curve among enough other sides stays one arc.
    const Case cases[] = {
        {"four lines by reference",
         "<Line><Start pntRef=\"A\"/><End pntRef=\"B\"/></Line><Line><Start pntRef=\"B\"/><End pntRef=\"C\"/></Line>"
         "<Line><Start pntRef=\"C\"/><End pntRef=\"D\"/></Line><Line><Start pntRef=\"D\"/><End pntRef=\"A\"/></Line>",
         true, 400, 0},
        // The square (0, 0), (20, 0), (20, 20), (0, 20) with a half circle bulging north of its side
        // from C to D (centre x 10, y 20: northing 20, easting 10).
        {"a curve",
         "<Line><Start pntRef=\"A\"/><End pntRef=\"B\"/></Line><Line><Start pntRef=\"B\"/><End pntRef=\"C\"/></Line>"
         "<Curve rot=\"ccw\"><Start pntRef=\"C\"/><Center>20 10</Center><End pntRef=\"D\"/></Curve>"
         "<Line><Start pntRef=\"D\"/><End pntRef=\"A\"/></Line>",
         true, 400 + Pi * 100 / 2, 1},
        // Round a centre north of the side (x 10, y 40) clockwise: a bite of the circle's segment over
        // the angle 2 atan(1/2), radius sqrt(500).
        {"a curve turning the other way takes a bite",
         "<Line><Start pntRef=\"A\"/><End pntRef=\"B\"/></Line><Line><Start pntRef=\"B\"/><End pntRef=\"C\"/></Line>"
         "<Curve rot=\"cw\"><Start pntRef=\"C\"/><Center>40 10</Center><End pntRef=\"D\"/></Curve>"
         "<Line><Start pntRef=\"D\"/><End pntRef=\"A\"/></Line>",
         true, 400 - 250 * (2 * std::atan(0.5) - std::sin(2 * std::atan(0.5))), 1},
        // Two vertices joined by arcs round the centre x 10, y 0 (northing 0, easting 10), radius 10.
        {"a half disc",
         "<Curve rot=\"cw\"><Start pntRef=\"A\"/><Center>0 10</Center><End pntRef=\"B\"/></Curve>"
         "<Line><Start pntRef=\"B\"/><End pntRef=\"A\"/></Line>",
         true, Pi * 100 / 2, 2},
        {"a circle of two arcs",
         "<Curve rot=\"cw\"><Start pntRef=\"A\"/><Center>0 10</Center><End pntRef=\"B\"/></Curve>"
         "<Curve rot=\"cw\"><Start pntRef=\"B\"/><Center>0 10</Center><End pntRef=\"A\"/></Curve>",
         true, Pi * 100, 4},
        {"an irregular line through its points",
         "<IrregularLine><Start pntRef=\"A\"/><End pntRef=\"C\"/><PntList2D>0 20 10 30</PntList2D></IrregularLine>"
         "<Line><Start pntRef=\"C\"/><End pntRef=\"A\"/></Line>",
         true, 300, 0},
        {"an element of another kind adds nothing",
         "<Line><Start pntRef=\"A\"/><End pntRef=\"B\"/></Line><Spiral/><Line><Start pntRef=\"B\"/><End pntRef=\"C\"/></Line>"
         "<Line><Start pntRef=\"C\"/><End pntRef=\"A\"/></Line>",
         true, 200, 0},
        {"not closed",
         "<Line><Start pntRef=\"A\"/><End pntRef=\"B\"/></Line><Line><Start pntRef=\"B\"/><End pntRef=\"C\"/></Line>",
         false, 0, 0},
        {"a gap between parts",
         "<Line><Start pntRef=\"A\"/><End pntRef=\"B\"/></Line><Line><Start pntRef=\"C\"/><End pntRef=\"D\"/></Line>"
         "<Line><Start pntRef=\"D\"/><End pntRef=\"A\"/></Line>",
         false, 0, 0},
        {"crossing itself",
         "<Line><Start pntRef=\"A\"/><End pntRef=\"C\"/></Line><Line><Start pntRef=\"C\"/><End pntRef=\"B\"/></Line>"
         "<Line><Start pntRef=\"B\"/><End pntRef=\"D\"/></Line><Line><Start pntRef=\"D\"/><End pntRef=\"A\"/></Line>",
         false, 0, 0},
        {"a point the file lacks",
         "<Line><Start pntRef=\"A\"/><End pntRef=\"Z\"/></Line><Line><Start pntRef=\"Z\"/><End pntRef=\"C\"/></Line>"
         "<Line><Start pntRef=\"C\"/><End pntRef=\"A\"/></Line>",
         false, 0, 0},
        {"an arc too large for its area to be a number",
         "<Curve rot=\"cw\"><Start pntRef=\"A\"/><Center>1e300 -1e300</Center><End>0 1e300</End></Curve>"
         "<Line><Start>0 1e300</Start><End pntRef=\"A\"/></Line>",
         false, 0, 0},
        {"two vertices", "<Line><Start pntRef=\"A\"/><End pntRef=\"B\"/></Line><Line><Start pntRef=\"B\"/><End pntRef=\"A\"/></Line>",
         false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LandXMLLoader loader = Load(ParcelDoc(c.parts));
        ASSERT_EQ(loader.parcels.parcels.GetSize(), 1u);
        Geometry::CustomIrregularPolygon2D polygon;
        ASSERT_EQ(LandXMLImport::ParcelPolygon(loader, loader.parcels.parcels[0], NoOffset, &polygon), c.closed);
        // A refused parcel ends here: its polygon is not looked at, and the area and arc count in
        // its case are placeholders.
        if (!c.closed) continue;
        EXPECT_NEAR(polygon.CalcArea(), c.area, 1e-9);
        int arcs = 0;
        // Contour 0 is the outer outline. A curved side shows as a nonzero arcAngle on a vertex,
        // and straight sides have exactly 0, so the exact comparison is enough to count arcs.
        for (GS::UIndex v = 0; v < polygon.GetVertexCount(0); ++v)
            if (polygon.GetVertex(0, v).arcAngle != 0.0) ++arcs;
        EXPECT_EQ(arcs, c.arcs);
    }
    // The offset moves the outline.
    const LandXMLLoader loader = Load(ParcelDoc(cases[0].parts));
    Geometry::CustomIrregularPolygon2D polygon;
    // The offset is subtracted, so the square's lowest corner moves from (0, 0) to (-5, -7).
    ASSERT_TRUE(LandXMLImport::ParcelPolygon(loader, loader.parcels.parcels[0], {5, 7}, &polygon));
    EXPECT_DOUBLE_EQ(polygon.GetBoundBox().xMin, -5);
    EXPECT_DOUBLE_EQ(polygon.GetBoundBox().yMin, -7);
}

TEST(LandXMLImportMaterials, NamesFilesHexAndSizes)
{
    LandXML::Material indexed;
    indexed.index = GS::UniString("7");
    // The index stands in only when the material has no name. The next case sets both, and the
    // name wins.
    EXPECT_EQ(LandXMLImport::AttributeName(GS::UniString("site"), indexed), "LandXML_site_7");
    LandXML::Material named;
    named.name = GS::UniString::FromUtf8("Böschung");
    named.index = GS::UniString("7");
    EXPECT_EQ(LandXMLImport::AttributeName(GS::UniString("site"), named).ToUtf8(), "LandXML_site_Böschung");
    // Cut to 255 bytes of UTF-8, never inside a character ("é" is two bytes).
    LandXML::Material longName;
    // "LandXML_x_" takes 10 bytes and the letters 243, which makes 253. The first two-byte
    // character fills the limit of 255 exactly, and the second would reach 257, so it goes as a
    // whole.
    longName.name = GS::UniString::FromUtf8(std::string(243, 'a') + "\xC3\xA9\xC3\xA9");
    EXPECT_EQ(LandXMLImport::AttributeName(GS::UniString("x"), longName).ToUtf8(),
              "LandXML_x_" + std::string(243, 'a') + "\xC3\xA9");

    struct FileCase {
        const char* attribute;
        const char* file;
    };
    const FileCase files[] = {
        {"LandXML_site_7", "LandXML_site_7.png"},
        {"LandXML_site_../../etc/passwd", "LandXML_site_.._.._etc_passwd.png"},
        {"..\\up", "_._up.png"},
        {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h.png"},
        {"Böschung Süd", "B_schung S_d.png"},
    };
    for (const FileCase& c : files)
        EXPECT_EQ(LandXMLImport::TextureFileName(GS::UniString::FromUtf8(c.attribute)).ToUtf8(), c.file) << c.attribute;
    // The cut to 200 characters applies to the name before the extension, so ".png" is still there
    // on the longest names.
    EXPECT_EQ(LandXMLImport::TextureFileName(GS::UniString(std::string(300, 'n'))).ToUtf8(), std::string(200, 'n') + ".png");

    struct HexCase {
        const char* text;
        bool ok;
        std::vector<unsigned char> bytes;
    };
    // White space may stand anywhere, even between the two digits of a byte's neighbours and
    // across line ends. Any other character that is not a hex digit refuses the whole text,
    // including the x of a "0x" prefix. Empty text succeeds with no bytes.
    const HexCase hex[] = {
        {"89504e47", true, {0x89, 0x50, 0x4E, 0x47}},
        {"\n  89 50\r\n\t4E47\n", true, {0x89, 0x50, 0x4E, 0x47}},
        {"ABC", true, {0xAB}},  // the odd last digit is dropped
        {"", true, {}},
        {"89PNG", false, {}},
        {"0x89", false, {}},
    };
    for (const HexCase& c : hex) {
        // Filled beforehand so that a successful call is seen to replace the contents; the empty
        // text must leave an empty vector, not these three bytes.
        std::vector<unsigned char> bytes{1, 2, 3};
        EXPECT_EQ(LandXMLImport::DecodeHex(GS::UniString(c.text), &bytes), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(bytes, c.bytes) << c.text;
        }
    }

    double x = 0, y = 0;
    // The size in metres is pixels / resolution * 0.0254 * scale. Here 512 / 72 * 0.0254 * 2 =
    // 0.361244, and half of that for 256 pixels. At 254 ppi a pixel is 0.0001 m, so 8 pixels give
    // 0.0008.
    LandXMLImport::TextureSize(512, 256, 72, 72, 2, &x, &y);
    EXPECT_NEAR(x, 0.361244, 1e-6);
    EXPECT_NEAR(y, 0.180622, 1e-6);
    LandXMLImport::TextureSize(512, 256, 0, std::nan(""), 2, &x, &y);  // no resolution: 72 ppi
    EXPECT_NEAR(x, 0.361244, 1e-6);
    EXPECT_NEAR(y, 0.180622, 1e-6);
    LandXMLImport::TextureSize(8, 4, 254, 254, 1, &x, &y);
    EXPECT_NEAR(x, 0.0008, 1e-15);
    EXPECT_NEAR(y, 0.0004, 1e-15);
}

TEST_F(LandXMLImportTest, ThePlanOfTheRealFiles)
{
    // lutra: three TINs in metres, no coordinate points; each surface's pieces cover its visible faces,
    // whose plan area the file states itself ("area2DSurf").
    LandXMLLoader lutra;
    ASSERT_TRUE(LoadPath(lutra, DataFile("lutra_Example_Clean.xml")));
    const LandXMLImport::Plan plan = LandXMLImport::MakePlan(lutra, {148000, 6399000}, GS::UniString("lutra"));
    EXPECT_FALSE(plan.IsEmpty());
    EXPECT_TRUE(plan.points.empty());
    std::vector<double> areas;
    // The expected areas come through a separate reader, not through the loader under test. They
    // are matched to the planned surfaces by position, so both have to list the surfaces in file
    // order.
    for (const GeoTest::TinSurface& s : GeoTest::ReadLandXmlTins("lutra_Example_Clean.xml").surfaces)
        areas.push_back(s.Number("area2DSurf"));
    ASSERT_EQ(plan.surfaces.size(), 3u);
    ASSERT_EQ(areas.size(), 3u);
    const std::size_t points[] = {29, 92, 143};
    const std::size_t faces[] = {45, 138, 243 - 64};
    for (std::size_t s = 0; s < 3; ++s) {
        SCOPED_TRACE(plan.surfaces[s].name.ToUtf8());
        EXPECT_EQ(plan.surfaces[s].points.size(), points[s]);
        EXPECT_EQ(plan.surfaces[s].facesRead, faces[s]);
        // The 64 faces taken off the third surface's count are not reported as skipped either:
        // facesSkipped stays 0 for all three surfaces.
        EXPECT_EQ(plan.surfaces[s].facesSkipped, 0u);
        ASSERT_FALSE(plan.surfaces[s].pieces.IsEmpty());
        // The pieces are the union of the faces, so a lost face would make their area fall short
        // of the one the file states.
        EXPECT_NEAR(plan.surfaces[s].pieces.CalcArea(), areas[s], 1e-6);
        for (const Geometry::CustomIrregularPolygon2D& piece : plan.surfaces[s].pieces)
            EXPECT_EQ(piece.CheckValidity(), NoError);
    }
    // Surface A's first point (id 5) with the offset taken off.
    EXPECT_NEAR(plan.surfaces[0].points[0].x, 78.627592507284, 1e-6);
    EXPECT_NEAR(plan.surfaces[0].points[0].y, 36.784479916096, 1e-6);
    EXPECT_NEAR(plan.surfaces[0].points[0].z, 1.850000000093, 1e-9);

    // abrman: one TIN in US survey feet.
    LandXMLLoader abrman;
    ASSERT_TRUE(LoadPath(abrman, DataFile("abrman_S1.xml")));
    const LandXMLImport::Plan feet = LandXMLImport::MakePlan(abrman, NoOffset, GS::UniString("abrman"));
    ASSERT_EQ(feet.surfaces.size(), 1u);
    EXPECT_EQ(feet.surfaces[0].points.size(), 17u);
    EXPECT_EQ(feet.surfaces[0].facesRead, 24u);
    // The file is in feet but the plan is in metres, elevations included, so these figures are
    // already converted.
    EXPECT_NEAR(feet.surfaces[0].points[0].x, 254569.267607, 1e-6);
    EXPECT_NEAR(feet.surfaces[0].points[0].y, 325581.713632, 1e-6);
    EXPECT_NEAR(feet.surfaces[0].points[0].z, 144.102478, 1e-6);
    EXPECT_EQ(feet.surfaces[0].pieces.GetSize(), 1u);
}

TEST_F(LandXMLImportTest, ThePlanOfASmallSite)
{
    LandXMLLoader loader;
    ASSERT_TRUE(LoadPath(loader, std::string(TERVALON_SOURCE_DIR) + "/tests/scenarios/fixtures/landxml_site.xml"));
    const LandXMLImport::Plan plan = LandXMLImport::MakePlan(loader, {100, 200}, GS::UniString("site"));
    ASSERT_EQ(plan.points.size(), 6u);
    EXPECT_EQ(plan.pointsSkipped, 1u);
    EXPECT_DOUBLE_EQ(plan.points[0].x, 1900);
    EXPECT_DOUBLE_EQ(plan.points[0].y, 4800);
    EXPECT_DOUBLE_EQ(plan.points[0].z, 120.5);
    // The lot: a square of 20 m with a half circle of radius 10 m on its north side; the open parcel is left out.
    ASSERT_EQ(plan.parcels.size(), 1u);
    EXPECT_EQ(plan.parcelsSkipped, 1u);
    EXPECT_NEAR(plan.parcels[0].CalcArea(), 400 + Pi * 50, 1e-9);
    // The bounding box has to take in the arc and not just the corners. The half circle rises 10 m
    // above the square's north side at northing 5040, to 5050; corners alone would give 4840 here
    // instead of 4850.
    EXPECT_NEAR(plan.parcels[0].GetBoundBox().yMax, 5050 - 200, 1e-9);
    // The pad: four points with heights, the fifth without; two visible faces cover 100 m².
    ASSERT_EQ(plan.surfaces.size(), 1u);
    EXPECT_EQ(plan.surfaces[0].points.size(), 4u);
    EXPECT_EQ(plan.surfaces[0].pointsSkipped, 1u);
    EXPECT_EQ(plan.surfaces[0].facesRead, 2u);
    ASSERT_EQ(plan.surfaces[0].pieces.GetSize(), 1u);
    EXPECT_NEAR(plan.surfaces[0].pieces[0].CalcArea(), 100, 1e-9);
    // Materials: those whose texture is in the file, named after the file; colour 255,128,0.
    ASSERT_EQ(plan.materials.size(), 3u);
    EXPECT_EQ(plan.materialsSkipped, 1u);
    EXPECT_EQ(plan.materials[0].attributeName, "LandXML_site_Grass");
    EXPECT_NEAR(plan.materials[0].colour.f_red, 1.0, 1e-12);
    // Colour channels go from 0..255 to 0..1, so 128 becomes 128 / 255 = 0.501961.
    EXPECT_NEAR(plan.materials[0].colour.f_green, 0.501961, 1e-6);
    EXPECT_NEAR(plan.materials[0].colour.f_blue, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(plan.materials[0].scale, 2.0);
    EXPECT_EQ(plan.materials[1].attributeName, "LandXML_site_7");
    EXPECT_EQ(plan.materials[1].fileName, "LandXML_site_7.png");
    EXPECT_EQ(plan.materials[2].fileName, "LandXML_site_.._up_.._Odd.png");
}

TEST_F(LandXMLImportTest, InvisibleFacesInsideASurfaceLeaveAHoleInItsPiece)
{
    const LandXMLLoader loader = Load(RingSurfaceDoc());
    const LandXMLImport::Plan plan = LandXMLImport::MakePlan(loader, NoOffset, GS::UniString("f"));
    ASSERT_EQ(plan.surfaces.size(), 1u);
    EXPECT_EQ(plan.surfaces[0].facesRead, 16u);
    ASSERT_EQ(plan.surfaces[0].pieces.GetSize(), 1u);
    const Geometry::CustomIrregularPolygon2D& piece = plan.surfaces[0].pieces[0];
    EXPECT_EQ(piece.GetContourCount(), 2u);
    EXPECT_NEAR(piece.CalcArea(), 8.0, 1e-12);
    // The area and the contour count alone do not say where the hole is. A point in the middle of
    // it must come out as outside the piece.
    EXPECT_EQ(piece.GetPosition(Geometry::Coord(1.5, 1.5), Geometry::BoundaryOutside), Geometry::PositionOutside);
}

TEST_F(LandXMLImportTest, EachVisibleFaceLiesInThePieceThatHoldsIt)
{
    // Two squares apart, of 4 m² (points 1-4) and 1 m² (points 5-8), two faces each; the larger piece comes
    // first. A face naming a point without an elevation is skipped.
    const LandXMLLoader loader = Load(
        Doc("<Surfaces><Surface name=\"two\"><Definition surfType=\"TIN\"><Pnts>"
            "<P id=\"1\">10 10 1</P><P id=\"2\">10 11 1</P><P id=\"3\">11 11 1</P><P id=\"4\">11 10 1</P>"
            "<P id=\"5\">0 0 1</P><P id=\"6\">0 2 1</P><P id=\"7\">2 2 1</P><P id=\"8\">2 0 1</P><P id=\"9\">5 5</P>"
            "</Pnts><Faces><F>1 2 3</F><F>5 6 7</F><F>1 3 4</F><F>5 7 8</F><F>5 8 9</F></Faces></Definition></Surface></Surfaces>"));
    const LandXMLImport::Plan plan = LandXMLImport::MakePlan(loader, NoOffset, GS::UniString("f"));
    ASSERT_EQ(plan.surfaces.size(), 1u);
    const LandXMLImport::SurfacePlan& s = plan.surfaces[0];
    EXPECT_EQ(s.facesRead, 4u);
    EXPECT_EQ(s.facesSkipped, 1u);
    // Faces hold indices into the surface's points, not the ids of the file: id 5 is the fifth
    // point and becomes 4. They keep the file's order, with the skipped face simply missing.
    EXPECT_EQ(s.faces, (std::vector<Face>{{0, 1, 2}, {4, 5, 6}, {0, 2, 3}, {4, 6, 7}}));
    ASSERT_EQ(s.pieces.GetSize(), 2u);
    EXPECT_NEAR(s.pieces[0].CalcArea(), 4.0, 1e-12);
    EXPECT_NEAR(s.pieces[1].CalcArea(), 1.0, 1e-12);
    // Runs parallel to the faces. The larger square is piece 0 although its points and faces come
    // second in the file, so the faces, which alternate between the squares, give 1, 0, 1, 0.
    EXPECT_EQ(s.facePieces, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(s.unionError, NoError);
}

TEST_F(LandXMLImportTest, FacesOfPiecesThatMeetAtACornerLieEachInItsOwnPiece)
{
    // One part of two pieces meeting at (2, 2): an L of 12 m² (the square of 4 m less its north-east
    // quarter, unit squares cut in two) and, in the L's notch, the triangle (2, 2), (3.5, 2.5), (2.5, 3.5)
    // of 1 m² cut into four at its edges' middles, its corner at (2, 2) cut again into three, one a sliver
    // along its edge. The triangle's faces lie near the L's notch and its own edges, and its middle face
    // away from both; the two pieces' faces are listed in turns.
    std::string points, lFaces, triangleFaces;
    int id = 0;
    // Gives every position one id, so faces that meet share their points as they would in a real
    // file. Looking up by exact doubles works because a shared corner is always passed with the
    // same values.
    std::map<std::pair<double, double>, int> ids;
    auto point = [&](double x, double y) {
        // The id offered here is stored only if the position is new, and the counter is raised
        // only then, so the two stay in step. The point is written y first, as northing. The six
        // decimals of std::to_string are enough, as no coordinate here has more than three.
        const auto [at, added] = ids.emplace(std::make_pair(x, y), id + 1);
        if (added) points += "<P id=\"" + std::to_string(++id) + "\">" + std::to_string(y) + " " + std::to_string(x) + " 1</P>";
        return std::to_string(at->second);
    };
    auto face = [&](std::string& list, std::pair<double, double> a, std::pair<double, double> b, std::pair<double, double> c) {
        list += point(a.first, a.second) + " " + point(b.first, b.second) + " " + point(c.first, c.second) + ";";
    };
    // Twelve unit squares remain of the sixteen, cut into 24 faces. With the six of the triangle
    // that makes the 30 faces expected below.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            if (i >= 2 && j >= 2) continue;
            face(lFaces, {i, j}, {i + 1, j}, {i + 1, j + 1});
            face(lFaces, {i, j}, {i + 1, j + 1}, {i, j + 1});
        }
    // Only 0.004375 m² in area, so a point chosen inside it lies very close to the boundary of the
    // piece.
    face(triangleFaces, {2, 2}, {2.75, 2.25}, {2.37, 2.135});  // a sliver along the triangle's edge
    face(triangleFaces, {2, 2}, {2.37, 2.135}, {2.25, 2.75});
    face(triangleFaces, {2.37, 2.135}, {2.75, 2.25}, {2.25, 2.75});
    face(triangleFaces, {2.75, 2.25}, {3.5, 2.5}, {3, 3});
    face(triangleFaces, {2.25, 2.75}, {3, 3}, {2.5, 3.5});
    face(triangleFaces, {2.75, 2.25}, {3, 3}, {2.25, 2.75});
    // In turns: a face of the triangle after every sixth of the L.
    std::string faces;
    std::vector<int> expected;
    std::size_t l = 0, t = 0;
    // Takes the face that starts at the given position and moves the position past its semicolon.
    // Each entry ends with one, so the search succeeds as long as the position is before the end
    // of the list, which the loop below makes sure of.
    auto next = [](const std::string& list, std::size_t& at) {
        const std::size_t end = list.find(';', at);
        const std::string f = list.substr(at, end - at);
        at = end + 1;
        return "<F>" + f + "</F>";
    };
    // Four rounds of six L faces and one triangle face use up the L. The two triangle faces left
    // over then go through the last branch, which is reached only when the L is finished, so the
    // loop condition guarantees that a triangle face remains.
    for (int k = 0; l < lFaces.size() || t < triangleFaces.size(); ++k) {
        if (k % 7 == 6 && t < triangleFaces.size()) {
            faces += next(triangleFaces, t);
            // The triangle is piece 1 because the larger piece comes first, 12 m² before 1 m².
            expected.push_back(1);
        } else if (l < lFaces.size()) {
            faces += next(lFaces, l);
            expected.push_back(0);
        } else {
            faces += next(triangleFaces, t);
            expected.push_back(1);
        }
    }
    const LandXMLLoader loader = Load(Doc("<Surfaces><Surface name=\"meet\"><Definition surfType=\"TIN\"><Pnts>" + points +
                                          "</Pnts><Faces>" + faces + "</Faces></Definition></Surface></Surfaces>"));
    const LandXMLImport::Plan plan = LandXMLImport::MakePlan(loader, NoOffset, GS::UniString("f"));
    ASSERT_EQ(plan.surfaces.size(), 1u);
    const LandXMLImport::SurfacePlan& s = plan.surfaces[0];
    ASSERT_EQ(s.facesRead, 30u);
    ASSERT_EQ(s.pieces.GetSize(), 2u);
    EXPECT_NEAR(s.pieces[0].CalcArea(), 12.0, 1e-12);
    EXPECT_NEAR(s.pieces[1].CalcArea(), 1.0, 1e-12);
    EXPECT_EQ(s.facePieces, expected);
}

TEST_F(LandXMLImportTest, AUnionTheHostCannotDoLeavesTheSurfaceWithoutPiecesAndKeepsItsError)
{
    const LandXMLLoader loader = Load(RingSurfaceDoc());
    // Set after loading so that only MakePlan runs under the fault, and cleared before the first
    // check: a failing ASSERT leaves the test at once and would otherwise carry the fault into the
    // tests that follow.
    HostIO::InjectFault(HostIO::Fault::PolygonBoolean);
    const LandXMLImport::Plan plan = LandXMLImport::MakePlan(loader, NoOffset, GS::UniString("f"));
    HostIO::ClearFaults();
    ASSERT_EQ(plan.surfaces.size(), 1u);
    EXPECT_EQ(plan.surfaces[0].unionError, ErrMemoryFull);
    EXPECT_TRUE(plan.surfaces[0].pieces.IsEmpty());
    EXPECT_EQ(plan.surfaces[0].points.size(), 16u);
    // The surface's points survive the failed union, so there is still something to import and the
    // plan may not count as empty.
    EXPECT_FALSE(plan.IsEmpty());
}

TEST_F(LandXMLImportTest, FileNamesThatMeetGetANumber)
{
    const LandXMLLoader loader =
        Load(Doc("<MaterialTable><Material name=\"a/b\" textureImageRef=\"t\"/><Material name=\"a:b\" textureImageRef=\"t\"/>"
                 "<Material name=\"a/b\" textureImageRef=\"t\"/></MaterialTable>"
                 "<TextureImageTable><TextureImage name=\"t\"><TextureHexString>00</TextureHexString></TextureImage>"
                 "</TextureImageTable>"));
    const LandXMLImport::Plan plan = LandXMLImport::MakePlan(loader, NoOffset, GS::UniString("f"));
    ASSERT_EQ(plan.materials.size(), 3u);
    EXPECT_EQ(plan.materials[0].fileName, "LandXML_f_a_b.png");
    // "a/b" and "a:b" are different attributes, but both turn into "a_b" as a file name. The
    // number keeps the second picture from taking the place of the first, and it goes before the
    // extension.
    EXPECT_EQ(plan.materials[1].fileName, "LandXML_f_a_b_2.png");
    // The same attribute again: the same picture.
    EXPECT_EQ(plan.materials[2].fileName, "LandXML_f_a_b.png");
}

TEST_F(LandXMLImportTest, NothingToImport)
{
    // Each entry is left out for its own reason: the point has no elevation, the surface is not a
    // TIN, and the material names a texture the document does not contain.
    const LandXMLLoader loader = Load(Doc("<CgPoints><CgPoint name=\"a\">1 2</CgPoint></CgPoints>"
                                          "<Surfaces><Surface name=\"g\"><Definition surfType=\"grid\"/></Surface></Surfaces>"
                                          "<MaterialTable><Material name=\"m\" textureImageRef=\"none\"/></MaterialTable>"));
    const LandXMLImport::Plan plan = LandXMLImport::MakePlan(loader, NoOffset, GS::UniString("f"));
    EXPECT_TRUE(plan.IsEmpty());
    // The summary counts what the file contains, not what can be imported, so it lists a point, a
    // surface and a material although the plan is empty. A count of one takes the singular, and
    // zero the plural.
    EXPECT_EQ(LandXMLImport::Contents(loader), "1 point, 1 surface, 0 parcels, 1 material, 0 textures");
}

}  // namespace
}  // namespace ExchangeTest
