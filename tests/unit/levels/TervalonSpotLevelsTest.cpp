// Creating spot levels from the stored default spot level and counting their identifiers.
#include <limits>

#include "LevelsFixture.hpp"

using namespace LevelsTest;

namespace {

// Copies the text into a standard string, so that the comparisons below are made by content and a
// failed one can print both sides.
std::u16string U16(const GS::UniString& s) { return std::u16string(s.ToUStr()); }

}  // namespace

class SpotLevelCreation : public LevelsFixture {};

TEST_F(SpotLevelCreation, TakesPositionStoryLevelAndTheActiveCategory)
{
    // Story 1 lies at 3.00, so the absolute height 12.30 passed below must come back as the level
    // 9.30 above that story.
    HostWorld::SetStories(0, {{0.0, "Ground"}, {3.0, "First"}}, 1);
    const API_AttributeIndex spots = HostWorld::CreateLayer("spots");
    const API_AttributeIndex stale = HostWorld::CreateLayer("stale");
    ASSERT_TRUE(addOn->categories.AddCategory("Site", spots, 1, 1, 1, 1, 1));
    // The category just added is the last one, so the count taken after the addition serves as its
    // index.
    ASSERT_TRUE(addOn->categories.SetActIndex(addOn->categories.GetCategoryCount()));
    addOn->UpdateDefaultElem(Tervalon::SubTypeSpotLevel);
    // The stored default gets a different layer on purpose: the layer check below can then pass
    // only if the creation takes the layer from the active category and not from the default
    // element.
    addOn->defaultElem[Tervalon::SubTypeSpotLevel].header.layer = stale;

    API_Guid guid{};
    ASSERT_EQ(ACAPI_CallUndoableCommand("Create", [&]() -> GSErrCode {
                  guid = addOn->CreateSpotLevel(2.0, -3.0, 12.30, 1, 0.5);
                  return NoError;
              }),
              NoError);
    ASSERT_NE(guid, APINULLGuid);
    const API_Element e = Element(guid);
    EXPECT_EQ(e.header.floorInd, 1);
    EXPECT_NEAR(e.object.level, 9.30, 1e-12);
    EXPECT_EQ(e.header.layer, spots);
    EXPECT_DOUBLE_EQ(e.object.pos.x, 2.0);
    EXPECT_DOUBLE_EQ(e.object.pos.y, -3.0);
    EXPECT_DOUBLE_EQ(Number(guid, "iCategory"), addOn->categories.GetActIndex());
    EXPECT_DOUBLE_EQ(Number(guid, "iSpotType"), 1.0);
    // The angle is passed in radians and stored in degrees: 0.5 becomes about 28.65.
    EXPECT_DOUBLE_EQ(Number(guid, "symbolAngle"), 0.5 * 57.29577951308232);
    // The stored default now names the new element.
    EXPECT_EQ(addOn->defaultElem[Tervalon::SubTypeSpotLevel].header.guid, guid);
}

TEST_F(SpotLevelCreation, IdentifiersCountUpAndARefusedCreationUsesOne)
{
    // Leading zeros are not kept when counting: the successor of A009 is A10, not A010.
    SetStoredIdentifier(u"A009");
    const API_Guid first = Create(0, 0, 1);
    EXPECT_EQ(Text(first, "spot_ID"), u"A009");
    EXPECT_EQ(U16(addOn->GetSpotLevelID(false)), u"A10");

    // The refused creation has already taken A10, so the next one that succeeds carries A11 and
    // leaves a gap in the numbering.
    HostWorld::InjectFailure("ACAPI_Element_Create", APIERR_GENERAL);
    EXPECT_EQ(Create(1, 0, 1), APINULLGuid);
    const API_Guid third = Create(2, 0, 1);
    EXPECT_EQ(Text(third, "spot_ID"), u"A11");

    // The value before the increment comes back.
    EXPECT_EQ(U16(addOn->GetSpotLevelID(true)), u"A12");
    EXPECT_EQ(U16(addOn->GetSpotLevelID(false)), u"A13");

    // A height that is not a number makes nothing and takes no identifier.
    EXPECT_EQ(Create(5, 0, std::numeric_limits<double>::infinity()), APINULLGuid);
    EXPECT_EQ(U16(addOn->GetSpotLevelID(false)), u"A13");

    // An identifier whose successor would not fit is repeated.
    const std::u16string nines(255, u'9');
    // One more than 255 nines is a 1 followed by 255 zeros, which needs 256 characters.
    SetStoredIdentifier(nines);
    EXPECT_EQ(Text(Create(3, 0, 1), "spot_ID"), nines);
    EXPECT_EQ(Text(Create(4, 0, 1), "spot_ID"), nines);
}

// A new project numbers its spot levels from 1: the first has an identifier like every later one.
TEST_F(SpotLevelCreation, ANewProjectNumbersItsSpotLevelsFromOne)
{
    addOn->Reset();
    ASSERT_TRUE(addOn->UpdateDefaultElem(Tervalon::SubTypeSpotLevel));
    EXPECT_EQ(Text(Create(0, 0, 1), "spot_ID"), u"1");
    EXPECT_EQ(Text(Create(1, 0, 1), "spot_ID"), u"2");
    EXPECT_EQ(Text(Create(2, 0, 1), "spot_ID"), u"3");
}

TEST_F(SpotLevelCreation, WithoutTheLibraryPartNoIdentifierAndNoCount)
{
    SetStoredIdentifier(u"S4");
    ASSERT_TRUE(HostWorld::UnloadLibPart(HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeSpotLevel])));
    EXPECT_EQ(U16(addOn->GetSpotLevelID(true)), u"");
    // The stored parameter is read directly, because GetSpotLevelID gives an empty text here and
    // so could not show whether the count had moved on to S5.
    API_AddParType** pars = addOn->defaultPars[Tervalon::SubTypeSpotLevel];
    EXPECT_EQ(std::u16string((*pars)[RARUrud::GetParamIndex("spot_ID", pars)].value.uStr), u"S4");
}

TEST_F(SpotLevelCreation, LabelPlacedByAClickOrLeftWhereItWas)
{
    addOn->placeTextInteractively = true;
    // The click is queued before the creation, which consumes it as the label's place. The label
    // is stored as an offset from the spot level: (3.5, 1.5) less (2.0, 2.0) is (1.5, -0.5).
    Click(3.5, 1.5);
    const API_Guid placed = Create(2.0, 2.0, 5.0);
    EXPECT_DOUBLE_EQ(Number(placed, "X_text_out"), 1.5);
    EXPECT_DOUBLE_EQ(Number(placed, "Y_text_out"), -0.5);
    // The cross while the label is placed: two diagonals and an upright bar, 0.2 m, thick.
    const auto& lines = HostUI::RubberLines();
    ASSERT_EQ(lines.size(), 3u);
    // Each row holds a line's start x, y, z and then its end. The centre is the spot level (2, 2)
    // at height 5, and each line reaches 0.1 to either side of it along the axes it uses.
    const double expected[3][6] = {{1.9, 2.1, 5.0, 2.1, 1.9, 5.0}, {2.1, 2.1, 5.0, 1.9, 1.9, 5.0}, {2.0, 2.0, 5.1, 2.0, 2.0, 4.9}};
    for (std::size_t i = 0; i < 3; ++i) {
        const double got[6] = {lines[i].c1.x, lines[i].c1.y, lines[i].c1.z, lines[i].c2.x, lines[i].c2.y, lines[i].c2.z};
        for (int k = 0; k < 6; ++k) EXPECT_NEAR(got[k], expected[i][k], 1e-12) << "line " << i << " value " << k;
        EXPECT_EQ(lines[i].drawMode, 2);
    }

    // Cancelling the label's placement does not cancel the spot level: it is still created, with
    // both offsets 0.
    Cancel();
    const API_Guid cancelled = Create(6.0, 2.0, 5.0);
    ASSERT_NE(cancelled, APINULLGuid);
    EXPECT_DOUBLE_EQ(Number(cancelled, "X_text_out"), 0.0);
    EXPECT_DOUBLE_EQ(Number(cancelled, "Y_text_out"), 0.0);
}
