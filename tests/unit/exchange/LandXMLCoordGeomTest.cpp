/*
 * Checks how the loader stores the geometry of parcels and how it turns one slot of a part into a
 * point. The tests load the same parcels text through the scratch folder; the first reads the
 * parsed parts directly, the other two ask the loader for single points. Parts are picked by their
 * place in the list, so reordering the text shifts the part numbers the tests use.
 */
#include <string>

#include "ExchangeFixture.hpp"

namespace ExchangeTest {
namespace {

using LandXML::CoordGeom;

class LandXMLCoordGeomTest : public ScratchFolder {};

// Parts in list order: 0 line, 1 curve, 2 irregular line, 3 spiral, 4 empty curve, 5 line. The
// first start holds both a reference and the numbers 1 2 3, which differ from those of "p1", so a
// loader that read them would show. No point is called "nowhere".
const char* const kParcels = R"(<CgPoints><CgPoint name="p1">100 200 5</CgPoint><CgPoint name="flat">10 20</CgPoint></CgPoints>
  <Parcels>
    <Parcel name="lot 1">
      <CoordGeom>
        <Line><Start pntRef="p1">1 2 3</Start><End>100 200 5</End></Line>
        <Curve rot="cw"><Start>100 200</Start><End pntRef="flat"/><Center>0 0 0</Center><Other>9 9</Other></Curve>
        <IrregularLine><Start>1 2</Start><End>3 4</End><PntList2D>1 2 3 4 5 6 7 8</PntList2D><PntList3D>1 2 3 4 5 6</PntList3D></IrregularLine>
        <Spiral><Start>1 2</Start></Spiral>
      </CoordGeom>
      <CoordGeom><Curve/><Line><Start pntRef="nowhere"/><End>1 2</End><End>3 4</End></Line></CoordGeom>
    </Parcel>
    <Parcel/>
  </Parcels>)";

TEST_F(LandXMLCoordGeomTest, PartsKeepReferencesOrTheirOwnNumbersPerSlot)
{
    LandXMLLoader loader = Load(Doc(kParcels));
    // The parcel without a name or children still makes an entry, with an empty part list.
    ASSERT_EQ(loader.parcels.parcels.GetSize(), 2u);
    EXPECT_EQ(loader.parcels.parcels[0].name, "lot 1");
    EXPECT_EQ(loader.parcels.parcels[1].coordGeom.parts.GetSize(), 0u);
    const auto& parts = loader.parcels.parcels[0].coordGeom.parts;
    ASSERT_EQ(parts.GetSize(), 6u);  // both CoordGeom children in one list

    // A reference keeps its slot's numbers from being read.
    const CoordGeom::CurvePart& line = parts[0];
    EXPECT_EQ(line.kind, CoordGeom::PartLine);
    ASSERT_EQ(line.pointRefs.GetSize(), 2u);
    EXPECT_EQ(line.pointRefs[0], "p1");
    EXPECT_TRUE(line.pointRefs[1].IsEmpty());
    // Both arrays are indexed by slot: the start has a reference and no numbers, the end numbers
    // and no reference.
    ASSERT_EQ(line.coords.GetSize(), 2u);
    EXPECT_TRUE(line.coords[0].IsEmpty());
    EXPECT_EQ(line.coords[1], (GS::Array<double>{100, 200, 5}));

    const CoordGeom::CurvePart& curve = parts[1];
    EXPECT_EQ(curve.kind, CoordGeom::PartCurve);
    // Start, end, centre and rotation: the fourth reference holds the text of "rot" and its
    // numbers stay empty. The element "Other" adds no slot.
    ASSERT_EQ(curve.pointRefs.GetSize(), 4u);
    EXPECT_EQ(curve.pointRefs[1], "flat");
    EXPECT_EQ(curve.pointRefs[3], "cw");
    ASSERT_EQ(curve.coords.GetSize(), 4u);
    EXPECT_EQ(curve.coords[2], (GS::Array<double>{0, 0, 0}));
    EXPECT_TRUE(curve.coords[3].IsEmpty());

    // The point lists follow the two slots: 8 numbers as four pairs, then 6 as two triples.
    const CoordGeom::CurvePart& irregular = parts[2];
    EXPECT_EQ(irregular.kind, CoordGeom::PartIrregularLine);
    ASSERT_EQ(irregular.coords.GetSize(), 2u + 4u + 2u);
    EXPECT_EQ(irregular.coords[1], (GS::Array<double>{3, 4}));
    EXPECT_EQ(irregular.coords[5], (GS::Array<double>{7, 8}));
    EXPECT_EQ(irregular.coords[7], (GS::Array<double>{4, 5, 6}));

    // Another element gives a part of unknown kind without slots.
    EXPECT_EQ(parts[3].kind, CoordGeom::PartUnknown);
    EXPECT_EQ(parts[3].pointRefs.GetSize(), 0u);
    EXPECT_EQ(parts[4].pointRefs[3], "");  // a curve without "rot"
    EXPECT_EQ(parts[5].coords[1], (GS::Array<double>{1, 2, 3, 4}));  // a second "End" adds to its slot
}

TEST_F(LandXMLCoordGeomTest, ACurvePointIsDeliveredAsEastingNorthingElevation)
{
    LandXMLLoader loader = Load(Doc(kParcels));
    const auto& parts = loader.parcels.parcels[0].coordGeom.parts;
    struct Case {
        const char* what;
        GS::UIndex part;
        Int32 index;
        bool withX;
        bool result;
        double x, y, z;  // -1: untouched
    };
    // The text gives northing first, so "100 200 5" comes back as x 200, y 100, z 5. A point of
    // two numbers still succeeds and leaves z alone. Without a target for x the result is false,
    // yet y and z are written.
    const Case cases[] = {
        {"reference to a three-number point", 0, CoordGeom::CurveStart, true, true, 200, 100, 5},
        {"own numbers", 0, CoordGeom::CurveEnd, true, true, 200, 100, 5},
        {"own numbers without x", 0, CoordGeom::CurveEnd, false, false, -1, 100, 5},
        {"own two numbers", 1, CoordGeom::CurveStart, true, true, 200, 100, -1},
        {"reference to a two-number point", 1, CoordGeom::CurveEnd, true, true, 20, 10, -1},
        {"the rotation slot names no point", 1, 3, true, false, -1, -1, -1},
        {"index beyond a line's slots", 0, CoordGeom::CurveCenter, true, false, -1, -1, -1},
        {"index 3 of a line", 0, 3, true, false, -1, -1, -1},
        {"negative index", 0, -1, true, false, -1, -1, -1},
        {"part of unknown kind", 3, CoordGeom::CurveStart, true, false, -1, -1, -1},
        {"reference that names no point", 5, CoordGeom::CurveStart, true, false, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No coordinate in the text is negative, so a -1 left afterwards means the call did not
        // write that value.
        double x = -1, y = -1, z = -1;
        const bool result = loader.GetCoordGeomCurveCoord(parts[c.part], static_cast<CoordGeom::CurveTypeIndex>(c.index),
                                                          c.withX ? &x : nullptr, &y, &z);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(z, c.z);
    }
}

TEST_F(LandXMLCoordGeomTest, CurvePointsAreConvertedFromTheFilesLengthUnit)
{
    LandXMLLoader loader = Load(Doc(std::string("<Units><Imperial linearUnit=\"USSurveyFoot\"/></Units>") + kParcels));
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(loader.GetCoordGeomCurveCoord(loader.parcels.parcels[0].coordGeom.parts[0], CoordGeom::CurveStart, &x,
                                              &y, &z));
    // A US survey foot is 1200/3937 m: 200 of them make 60.960122 m. The international foot would
    // give 60.96, which the tolerance rejects.
    EXPECT_NEAR(x, 60.960122, 5e-7);
    EXPECT_NEAR(y, 30.480061, 5e-7);
    EXPECT_NEAR(z, 1.524003, 5e-7);
}

}  // namespace
}  // namespace ExchangeTest
