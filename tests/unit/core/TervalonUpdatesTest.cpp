// The dependency update engine: dependants recomputed parents first by the rule of their record, the
// tolerance of a change, fall lines, old two-row ridge lines, decoupling, and what is never collected.
#include <algorithm>

#include "EngineFixture.hpp"

using namespace CoreTest;

namespace {

class Updates : public EngineFixture {};

constexpr double kTol = 1e-9;

}  // namespace

// A changed, linked to D and then to B; B -> C -> D; D -> E. D is reached first at depth 1 and raised to
// 3 through C, so E must come after it: E takes D's new level.
TEST_F(Updates, AnElementRaisedThroughALongerPathRaisesItsDependants)
{
    const API_Guid a = Spot(0, 0, 10);
    const API_Guid b = Spot(10, 0, 9), c = Spot(20, 0, 8), d = Spot(30, 0, 7), e = Spot(40, 0, 6);
    Depend(d, ConnectionData::ConnTwoPoints, {a});  // A -> D first in A's links
    Depend(b, ConnectionData::ConnRadialGradient, {a}, 10.0);
    Depend(c, ConnectionData::ConnRadialGradient, {b}, 10.0);
    Depend(d, ConnectionData::ConnTwoPoints, {c});
    Depend(e, ConnectionData::ConnRadialGradient, {d}, 10.0);
    ASSERT_EQ(Targets(a), (std::vector<API_Guid>{d, b}));

    SetLevel(a, 20);
    Update({a});
    // B 20 - 1, C 19 - 1, D on the line A (0: 20) C (20: 18) at 30: 17, E 17 - 1.
    EXPECT_NEAR(Level(b), 19.0, kTol);
    EXPECT_NEAR(Level(c), 18.0, kTol);
    EXPECT_NEAR(Level(d), 17.0, kTol);
    EXPECT_NEAR(Level(e), 16.0, kTol);

    // A cycle of links ends: each element is recomputed once.
    Depend(b, ConnectionData::ConnRadialGradient, {e}, 10.0);
    SetLevel(a, 30);
    const auto edits = CallsDuring("ACAPI_Element_Edit", [&] { Update({a}); });
    EXPECT_LE(edits.size(), 4u);
}

// One case per row of the rule table: spot-level rules with the right and a wrong number of parents, fall
// lines, ridge lines and the types the level rule leaves alone.
TEST_F(Updates, EachTypeFollowsItsRuleOrLetsGo)
{
    // Parents P1 (0, 0) 10, P2 (10, 0) 20, P3 (0, 10) 30: the plane z = 10 + x + 2y.
    const API_Guid p1 = Spot(0, 0, 10), p2 = Spot(10, 0, 20), p3 = Spot(0, 10, 30);
    struct Case {
        const char* name;
        Tervalon::SubType kind;
        Int16 type;
        std::vector<API_Guid> parents;
        double gradient;
        API_Coord direction;
        const char* outcome;  // "level", "decoupled", "deleted", "fall", "ridge", "kept"
        double level;
    };
    const std::vector<Case> cases = {
        {"two points", Tervalon::SubTypeSpotLevel, ConnectionData::ConnTwoPoints, {p1, p2}, 0, {0, 0}, "level", 15.0},
        {"three points", Tervalon::SubTypeSpotLevel, ConnectionData::ConnThreePoints, {p1, p2, p3}, 0, {0, 0}, "level", 25.0},
        {"radial", Tervalon::SubTypeSpotLevel, ConnectionData::ConnRadialGradient, {p1}, 10, {0, 0}, "level",
         10.0 - 0.1 * std::sqrt(50.0)},
        {"constant", Tervalon::SubTypeSpotLevel, ConnectionData::ConnConstGradient, {p1}, 10, {1, 0}, "level", 9.5},
        {"two points, one parent", Tervalon::SubTypeSpotLevel, ConnectionData::ConnTwoPoints, {p1}, 0, {0, 0}, "decoupled", 0},
        {"three points, two", Tervalon::SubTypeSpotLevel, ConnectionData::ConnThreePoints, {p1, p2}, 0, {0, 0}, "decoupled", 0},
        {"radial, two", Tervalon::SubTypeSpotLevel, ConnectionData::ConnRadialGradient, {p1, p2}, 10, {0, 0}, "decoupled", 0},
        {"constant, none", Tervalon::SubTypeSpotLevel, ConnectionData::ConnConstGradient, {}, 10, {1, 0}, "decoupled", 0},
        {"fall line", Tervalon::SubTypeFallLine, ConnectionData::ConnFallLine, {p1, p2}, 0, {0, 0}, "fall", 0},
        {"fall line, one", Tervalon::SubTypeFallLine, ConnectionData::ConnFallLine, {p1}, 0, {0, 0}, "deleted", 0},
        {"fall line, three", Tervalon::SubTypeFallLine, ConnectionData::ConnFallLine, {p1, p2, p3}, 0, {0, 0}, "deleted", 0},
        {"ridge line", Tervalon::SubTypeRidgeLine, ConnectionData::ConnRidgeLine, {p1, p2}, 0, {0, 0}, "ridge", 0},
        {"ridge line, none", Tervalon::SubTypeRidgeLine, ConnectionData::ConnRidgeLine, {}, 0, {0, 0}, "deleted", 0},
        {"contour line", Tervalon::SubTypeRidgeLine, ConnectionData::ConnContourLine, {p3}, 0, {0, 0}, "ridge", 0},
        {"contour line, none", Tervalon::SubTypeRidgeLine, ConnectionData::ConnContourLine, {}, 0, {0, 0}, "deleted", 0},
        {"contour spot", Tervalon::SubTypeSpotLevel, ConnectionData::ConnContourSpot, {p2, p1}, 0, {0, 0}, "level", 20.0},
        {"point slope", Tervalon::SubTypeSpotLevel, ConnectionData::ConnPointSlope, {p1}, 0, {0, 0}, "kept", 0},
        {"unknown type", Tervalon::SubTypeSpotLevel, 42, {p1}, 0, {0, 0}, "kept", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const API_Guid x = Object(k.kind, 5, 5, 0.0);
        Depend(x, k.type, k.parents, k.gradient, k.direction);
        // A record without parents still needs the change to reach it: it is listed itself.
        Update({x});
        const std::string outcome = k.outcome;
        if (outcome == "deleted") {
            EXPECT_FALSE(Exists(x));
            continue;
        }
        ASSERT_TRUE(Exists(x));
        if (outcome == "level") {
            EXPECT_NEAR(Level(x), k.level, kTol);
            EXPECT_EQ(Type(x), k.type);
            EXPECT_DOUBLE_EQ(Number(x, "nParent"), static_cast<double>(k.parents.size()));
        } else if (outcome == "decoupled") {
            EXPECT_EQ(Type(x), ConnectionData::ConnNone);
            EXPECT_NEAR(Level(x), 0.0, kTol);
            EXPECT_TRUE(Targets(x).empty());
            for (const API_Guid& p : k.parents) {
                const std::vector<API_Guid> children = Targets(p);
                EXPECT_EQ(std::count(children.begin(), children.end(), x), 0);
            }
            EXPECT_DOUBLE_EQ(Number(x, "nParent"), 0.0);
        } else if (outcome == "fall") {
            // From the higher P2 (10, 0) to P1 (0, 0), relative to the fall line at (5, 5): 10 over 10 m.
            EXPECT_NEAR(Number(x, "startX"), 5.0, kTol);
            EXPECT_NEAR(Number(x, "startY"), -5.0, kTol);
            EXPECT_NEAR(Number(x, "endX"), -5.0, kTol);
            EXPECT_NEAR(Number(x, "fallpercentage"), 100.0, kTol);
            EXPECT_DOUBLE_EQ(Number(x, "nParent"), 2.0);
        } else if (outcome == "ridge") {
            // A ridge line on no 2D line has no vertices.
            EXPECT_EQ(Rows(x, "pCoordinates"), 0);
            EXPECT_EQ(Type(x), k.type);
        } else {
            EXPECT_NEAR(Level(x), 0.0, kTol);
            EXPECT_EQ(Type(x), k.type);
        }
    }
}

// A parent moved by less than the tolerance changes nothing; moved by 0.01 it elevates its dependant by
// exactly the rule's difference, with one elevation.
TEST_F(Updates, ALevelChangeBelowTheToleranceMakesNoEdit)
{
    const API_Guid p1 = Spot(0, 0, 10), p2 = Spot(10, 0, 20);
    const API_Guid x = Spot(5, 0, 15);
    Depend(x, ConnectionData::ConnTwoPoints, {p1, p2});
    Update({p1});

    SetLevel(p1, 10.00001);  // x moves by 0.000005
    EXPECT_TRUE(CallsDuring("ACAPI_Element_Edit", [&] { Update({p1}); }).empty());
    EXPECT_NEAR(Level(x), 15.0, kTol);

    SetLevel(p1, 10.02);  // x moves by 0.01
    EXPECT_EQ(CallsDuring("ACAPI_Element_Edit", [&] { Update({p1}); }), (std::vector<std::string>{"ACAPI_Element_Edit ELEV"}));
    EXPECT_NEAR(Level(x), 15.01, 1e-12);
    EXPECT_EQ(HostWorld::ElementCount(API_ObjectID), 3);

    // Nothing changed: an empty list does nothing.
    EXPECT_TRUE(CallsDuring("ACAPI_Element", [&] { Update({}); }).empty());
}

// A fall line's arrow and fall follow its spot levels in absolute heights; swapped heights swap its ends.
// Two spot levels at one plan position have no fall: it keeps the last one.
TEST_F(Updates, AFallLineFollowsItsSpotLevels)
{
    HostWorld::SetStories(0, {HostWorld::Story{0.0, ""}, HostWorld::Story{3.0, ""}});
    const API_Guid low = Spot(0, 0, 10);
    const API_Guid high = Spot(20, 0, 11);
    const API_Guid fall = Object(Tervalon::SubTypeFallLine, 20, 0, 11);
    Depend(fall, ConnectionData::ConnFallLine, {low, high});
    Update({low});
    EXPECT_NEAR(Number(fall, "startX"), 0.0, kTol);
    EXPECT_NEAR(Number(fall, "endX"), -20.0, kTol);
    EXPECT_NEAR(Number(fall, "fallpercentage"), 5.0, kTol);

    SetLevel(low, 12);
    Update({low});
    EXPECT_NEAR(Number(fall, "startX"), -20.0, kTol);
    EXPECT_NEAR(Number(fall, "endX"), 0.0, kTol);
    EXPECT_NEAR(Number(fall, "fallpercentage"), 5.0, kTol);

    // The higher spot level on the story at 3.00: level 9.00 stands at 12.00 absolute, above 11.00.
    ASSERT_EQ(ACAPI_CallUndoableCommand("Story", [&]() -> GSErrCode {
                  API_Element e = Element(high);
                  e.header.floorInd = 1;
                  e.object.level = 9.0;
                  API_Element mask;
                  ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, floorInd);
                  ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, level);
                  return ACAPI_Element_Change(&e, &mask, nullptr, 0, true);
              }),
              NoError);
    SetLevel(low, 11);
    Update({low});
    EXPECT_NEAR(Number(fall, "startX"), 0.0, kTol);
    EXPECT_NEAR(Number(fall, "fallpercentage"), 5.0, kTol);

    // Both at (20, 0): the arrow follows, the fall stays.
    ASSERT_EQ(HostWorld::UserMove({low}, 20.0, 0.0), NoError);
    Update({low});
    EXPECT_NEAR(Number(fall, "endX"), 0.0, kTol);
    EXPECT_NEAR(Number(fall, "fallpercentage"), 5.0, kTol);
    EXPECT_NEAR(Number(fall, "ParentXYZ", 0, 0), 20.0, kTol);
}

// A ridge line of the old two-row form: each parent writes the row of the end nearer to it, whatever its
// link order and whichever end changed; with one parent the other row stays. The ridge object stands at
// level 0.50 on the story at 3.00, so a row's height is the spot level's absolute height less 3.50.
TEST_F(Updates, AnOldRidgeLineKeepsEachEndOnItsRow)
{
    HostWorld::SetStories(0, {HostWorld::Story{0.0, ""}, HostWorld::Story{3.0, ""}});
    struct Case {
        const char* name;
        bool endLinkedFirst;
        int changed;  // 0 the start spot level, 1 the end spot level, 2 the ridge line itself
    };
    const std::vector<Case> cases = {
        {"end linked first, end changed", true, 1},
        {"start linked first, start changed", false, 0},
        {"end linked first, ridge changed", true, 2},
        {"start linked first, end changed", false, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const API_Guid start = Spot(0, 0, 1), end = Spot(10, 0, 3);
        const API_Guid ridge = Object(Tervalon::SubTypeRidgeLine, 0, 0, 0.5);
        ASSERT_EQ(ACAPI_CallUndoableCommand("Old", [&]() -> GSErrCode {
                      API_Element e = Element(ridge);
                      e.header.floorInd = 1;
                      API_Element mask;
                      ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, floorInd);
                      if (const GSErrCode err = ACAPI_Element_Change(&e, &mask, nullptr, 0, true)) return err;
                      API_ElementMemo memo{};
                      ACAPI_Element_GetMemo(ridge, &memo, APIMemoMask_AddPars);
                      (*memo.params)[RARUrud::GetParamIndex("versionNr", memo.params)].value.real = 1.0;
                      GS::PagedArray<double, 8u> rows;
                      for (double v : {0.0, 0.0, -2.5, 10.0, 0.0, -0.5}) rows.Push(v);
                      RARUrud::SetParamArray((*memo.params)[RARUrud::GetParamIndex("pCoordinates", memo.params)], rows, 3, 0);
                      const GSErrCode err = ACAPI_Element_ChangeMemo(ridge, APIMemoMask_AddPars, &memo);
                      ACAPI_DisposeElemMemoHdls(&memo);
                      return err;
                  }),
                  NoError);
        if (k.endLinkedFirst)
            Depend(ridge, ConnectionData::ConnRidgeLine, {end, start});
        else
            Depend(ridge, ConnectionData::ConnRidgeLine, {start, end});

        SetLevel(start, 2);
        SetLevel(end, 5);
        Update({k.changed == 0 ? start : k.changed == 1 ? end : ridge});
        EXPECT_NEAR(Number(ridge, "pCoordinates", 0, 0), 0.0, kTol);
        EXPECT_NEAR(Number(ridge, "pCoordinates", 0, 2), -1.5, kTol);
        EXPECT_NEAR(Number(ridge, "pCoordinates", 1, 0), 10.0, kTol);
        EXPECT_NEAR(Number(ridge, "pCoordinates", 1, 2), 1.5, kTol);
        EXPECT_DOUBLE_EQ(Number(ridge, "bCalculate"), 1.0);

        // One parent left: its row follows, the other stays.
        ASSERT_EQ(ACAPI_CallUndoableCommand("Unlink", [&]() -> GSErrCode {
                      ACAPI_Element_Unlink(ridge, start);
                      return ACAPI_Element_Unlink(start, ridge);
                  }),
                  NoError);
        SetLevel(start, 1);
        SetLevel(end, 6);
        Update({end});
        EXPECT_NEAR(Number(ridge, "pCoordinates", 0, 2), -1.5, kTol);
        EXPECT_NEAR(Number(ridge, "pCoordinates", 1, 2), 2.5, kTol);
    }
}

// A deleted parent: the interpolated spot level becomes independent, its remaining parent links go both
// ways and its arrows show none.
TEST_F(Updates, ADeletedParentDecouplesItsChild)
{
    const API_Guid p1 = Spot(0, 0, 10), p2 = Spot(10, 0, 20);
    const API_Guid x = Spot(5, 0, 15);
    Depend(x, ConnectionData::ConnTwoPoints, {p1, p2});
    ASSERT_EQ(HostServices::UserDelete({p2}), NoError);
    Update({x});
    EXPECT_EQ(Type(x), ConnectionData::ConnNone);
    EXPECT_TRUE(Targets(x).empty());
    EXPECT_TRUE(Targets(p1).empty());
    EXPECT_DOUBLE_EQ(Number(x, "nParent"), 0.0);
    for (Int32 row = 0; row < 3; ++row)
        for (Int32 column = 0; column < 2; ++column) EXPECT_DOUBLE_EQ(Number(x, "ParentXYZ", row, column), 0.0);
    EXPECT_NEAR(Level(x), 15.0, kTol);
}

// A contour spot takes the level of its first parent, the parents ordered by their depth in the update
// and, at one depth, by link order. X's links run B, A with B below A: X takes A's 20, not B's 19. Forty
// parents outside the update (one depth, levels 1 to 40 in link order): Y takes the first one's.
TEST_F(Updates, ParentsComeByDepthThenInLinkOrder)
{
    const API_Guid a = Spot(0, 0, 10), b = Spot(10, 0, 9), x = Spot(5, 5, 0);
    Depend(b, ConnectionData::ConnRadialGradient, {a}, 10.0);
    Depend(x, ConnectionData::ConnContourSpot, {b, a});
    SetLevel(a, 20);
    Update({a});
    EXPECT_NEAR(Level(b), 19.0, kTol);
    EXPECT_NEAR(Level(x), 20.0, kTol);

    std::vector<API_Guid> parents;
    for (int i = 0; i < 40; ++i) parents.push_back(Spot(100.0 + i, 0, 1.0 + i));
    const API_Guid y = Spot(90, 5, 0);
    Depend(y, ConnectionData::ConnContourSpot, parents);
    Update({y});
    EXPECT_NEAR(Level(y), 1.0, kTol);
}

// Dependants are reached through the child, surface-member and contour-sibling links only: a spot level
// falling 10 % from A, 10 m away, follows A from 10.00 to 12.00 when A reaches it through one of those.
TEST_F(Updates, DependantsComeThroughTheirOwnLinksOnly)
{
    const std::vector<std::pair<LinkFlag, bool>> cases = {
        {LinkChild, true},          {LinkSurfaceSpotLevel, true}, {LinkMemberSurface, false}, {LinkSurfaceRidgeLine, true},
        {LinkContourSibling, true}, {LinkLineGeometry, false},    {LinkPointSlope, false},    {LinkSlopeSpot, false},
    };
    for (const auto& [flag, follows] : cases) {
        SCOPED_TRACE(flag);
        const API_Guid a = Spot(0, 0, 10), x = Spot(10, 0, 9);
        ASSERT_EQ(ACAPI_CallUndoableCommand("Depend", [&]() -> GSErrCode {
                      ConnectionData record;
                      record.connectionType = ConnectionData::ConnRadialGradient;
                      record.gradient = 10.0;
                      CDataStorage::SaveToElement(x, ConnectionData::UserDataVersion, record);
                      LinkElements(x, a, LinkParent);
                      return LinkElements(a, x, flag);
                  }),
                  NoError);
        SetLevel(a, 12);
        Update({a});
        EXPECT_NEAR(Level(x), follows ? 11.0 : 9.0, kTol);
    }
}

// Dependants on hidden layers are not collected; a contour spot level the user moved keeps its level and
// its siblings take it; as a dependant it takes its first parent's.
TEST_F(Updates, HiddenDependantsAndContourSiblings)
{
    const API_AttributeIndex hidden = HostWorld::CreateLayer("Hidden");
    const API_Guid a = Spot(0, 0, 10);
    const API_Guid h = Spot(10, 0, 0, hidden);
    Depend(h, ConnectionData::ConnRadialGradient, {a}, 10.0);
    HostWorld::SetLayerFlags(hidden, APILay_Hidden);
    SetLevel(a, 12);
    Update({a});
    EXPECT_NEAR(Level(h), 0.0, kTol);

    const API_Guid s1 = Spot(20, 0, 5), s2 = Spot(30, 0, 5), s3 = Spot(40, 0, 5);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Contour", [&]() -> GSErrCode {
                  for (const API_Guid& s : {s1, s2, s3}) {
                      ConnectionData record;
                      record.connectionType = ConnectionData::ConnContourSpot;
                      CDataStorage::SaveToElement(s, ConnectionData::UserDataVersion, record);
                      for (const API_Guid& t : {s1, s2, s3})
                          if (!(s == t)) LinkElements(s, t, LinkContourSibling);
                  }
                  return NoError;
              }),
              NoError);
    SetLevel(s2, 7);
    Update({s2});
    EXPECT_NEAR(Level(s2), 7.0, kTol);
    EXPECT_NEAR(Level(s1), 7.0, kTol);
    EXPECT_NEAR(Level(s3), 7.0, kTol);
}

// A spot level's point slopes are recomputed after its own turn, also when the changed elements are
// skipped; ridge lines sharing a spot level with a recomputed one are recomputed with it.
TEST_F(Updates, PointSlopesAndRidgeLinesThatShareASpotLevel)
{
    const API_Guid a = Spot(0, 0, 10), b = Spot(10, 0, 10);
    const API_Guid slope = Spot(20, 0, 0);
    ASSERT_EQ(ACAPI_CallUndoableCommand("Slope", [&] { return LinkElements(b, slope, LinkPointSlope); }), NoError);
    Depend(b, ConnectionData::ConnRadialGradient, {a}, 10.0);
    Update({a}, true);
    EXPECT_EQ(Tervalon::slopeServiceCalls.GetSize(), 1u);
    EXPECT_EQ(Tervalon::slopeServiceCalls[0].ToUtf8(), "UpdatePointSlope " + G(slope));
    Update({b}, true);
    EXPECT_EQ(Tervalon::slopeServiceCalls.GetSize(), 2u);

    const API_Guid r1 = Object(Tervalon::SubTypeRidgeLine, 0, 0), r2 = Object(Tervalon::SubTypeRidgeLine, 0, 0);
    Depend(r1, ConnectionData::ConnRidgeLine, {a});
    Depend(r2, ConnectionData::ConnRidgeLine, {a});
    // r2 depends on nothing that changed, but shares A with r1: both are written.
    const auto writes = CallsDuring("ACAPI_Element_ChangeMemo", [&] { Update({r1}); });
    EXPECT_EQ(writes.size(), 2u);
}

// The selected spot levels are decoupled together in one undo step named "Decoupling Spot Levels"; its
// undo gives both their rule back.
TEST_F(Updates, SelectedSpotLevelsAreDecoupledInOneNamedStep)
{
    const API_Guid p1 = Spot(0, 0, 10), p2 = Spot(10, 0, 20);
    const API_Guid x = Spot(5, 0, 15), y = Spot(2, 0, 12);
    Depend(x, ConnectionData::ConnTwoPoints, {p1, p2});
    Depend(y, ConnectionData::ConnTwoPoints, {p1, p2});
    ASSERT_EQ(HostServices::UserSelect({x, y}), NoError);
    const std::size_t steps = HostWorld::UndoStepNames().size();
    addOn->DecouplingSpotLevels();
    ASSERT_EQ(HostWorld::UndoStepNames().size(), steps + 1);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Decoupling Spot Levels");
    EXPECT_EQ(Type(x), ConnectionData::ConnNone);
    EXPECT_EQ(Type(y), ConnectionData::ConnNone);

    ASSERT_EQ(HostServices::UserUndo(), NoError);
    EXPECT_EQ(Type(x), ConnectionData::ConnTwoPoints);
    EXPECT_EQ(Type(y), ConnectionData::ConnTwoPoints);
}

// The list's positions: an element is found at the position it was added at, AppendOnce keeps the first,
// Append of an element the list holds moves it to its new place, and thousands of elements (the map grows
// many times) are each found where they were put, others not at all.
TEST(DependencyListPositions, FindKeepOrReplaceAndGrow)
{
    auto guid = [](UInt32 i) {
        API_Guid g;
        g.Data1 = i;
        g.Data2 = static_cast<UInt16>(i >> 3);
        g.Data4[7] = static_cast<UInt8>(i);
        return g;
    };
    Tervalon::DependencyList list;
    constexpr UInt32 n = 5000;
    for (UInt32 i = 0; i < n; ++i) EXPECT_TRUE(list.AppendOnce(guid(i), 0));
    EXPECT_FALSE(list.AppendOnce(guid(17), 3));
    list.Append(guid(42), 1);  // a second entry: the element now stands at the end
    ASSERT_EQ(list.elements.GetSize(), n + 1);
    for (UInt32 i = 0; i < n; ++i) {
        const GS::UIndex* at = list.positions.Find(guid(i));
        ASSERT_NE(at, nullptr) << i;
        EXPECT_EQ(*at, i == 42 ? n : i) << i;
    }
    EXPECT_EQ(list.positions.Size(), n);
    EXPECT_EQ(list.depths[17], 0);
    for (UInt32 i = n; i < 2 * n; ++i) EXPECT_FALSE(list.Contains(guid(i))) << i;
}
