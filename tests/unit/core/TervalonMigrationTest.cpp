// Migration of elements made by older versions: ridge lines without a 2D line and surfaces without a
// boundary fill get one, the level parameters and versions are brought up to the library parts, and a
// second migration changes nothing more.
#include <string>
#include <vector>

#include "EngineFixture.hpp"

using namespace CoreTest;

namespace {

using Cells = std::vector<std::vector<double>>;

class Migration : public EngineFixture {
protected:
    // Replaces an array parameter (whole rows), as an older version left it.
    static void SetArray(const API_Guid& guid, const char* name, const Cells& rows)
    {
        ASSERT_EQ(ACAPI_CallUndoableCommand("Array", [&]() -> GSErrCode {
                      API_ElementMemo memo{};
                      ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars);
                      GS::PagedArray<double, 8u> values;
                      for (const auto& row : rows)
                          for (double v : row) values.Push(v);
                      API_AddParType& p = (*memo.params)[RARUrud::GetParamIndex(name, memo.params)];
                      RARUrud::SetParamArray(p, values, static_cast<Int32>(rows.empty() ? 1 : rows[0].size()), 0);
                      p.dim1 = static_cast<Int32>(rows.size());
                      const GSErrCode err = ACAPI_Element_ChangeMemo(guid, APIMemoMask_AddPars, &memo);
                      ACAPI_DisposeElemMemoHdls(&memo);
                      return err;
                  }),
                  NoError);
    }
    static void SetNumber(const API_Guid& guid, const char* name, double value)
    {
        ASSERT_EQ(ACAPI_CallUndoableCommand("Number", [&]() -> GSErrCode {
                      API_ElementMemo memo{};
                      ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars);
                      (*memo.params)[RARUrud::GetParamIndex(name, memo.params)].value.real = value;
                      const GSErrCode err = ACAPI_Element_ChangeMemo(guid, APIMemoMask_AddPars, &memo);
                      ACAPI_DisposeElemMemoHdls(&memo);
                      return err;
                  }),
                  NoError);
    }
    // A ridge line of the older form at `at`: its vertices stored relative to it, tied to its spot levels
    // only (ridge -> spot level LinkParent, spot level -> ridge LinkChild).
    static API_Guid OldRidge(API_Coord at, const Cells& rows, const std::vector<API_Guid>& spots)
    {
        const API_Guid ridge = Object(Tervalon::SubTypeRidgeLine, at.x, at.y);
        SetNumber(ridge, "versionNr", 1);
        SetNumber(ridge, "nStartParent", 2);
        SetArray(ridge, "pCoordinates", rows);
        for (const API_Guid& s : spots) {
            Link(ridge, s, LinkParent);
            Link(s, ridge, LinkChild);
        }
        return ridge;
    }
    static void Migrate(const std::string& text)
    {
        HostUI::AlertAnswer answer;
        answer.type = DG_INFORMATION;
        answer.text = text;
        HostUI::QueueAlertAnswer(answer);
        ASSERT_EQ(ACAPI_CallUndoableCommand("Migrate old elements", [] {
                      addOn->MigrateAllOldElements();
                      return NoError;
                  }),
                  NoError);
        EXPECT_EQ(HostUI::TakeFailedAnswerChecks(), std::vector<std::string>());
        EXPECT_EQ(HostUI::PendingAlertAnswers(), 0u);
    }
    // The polygon of an element: its coordinates from entry 1 and its contour ends.
    static std::vector<API_Coord> Points(const API_Guid& guid, std::vector<Int32>* ends = nullptr)
    {
        API_ElementMemo memo{};
        EXPECT_EQ(ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_Polygon), NoError);
        const auto n = BMGetHandleSize(reinterpret_cast<GSHandle>(memo.coords)) / static_cast<GSSize>(sizeof(API_Coord));
        std::vector<API_Coord> points(*memo.coords + 1, *memo.coords + n);
        if (ends != nullptr) {
            const auto m = BMGetHandleSize(reinterpret_cast<GSHandle>(memo.pends)) / static_cast<GSSize>(sizeof(Int32));
            ends->assign(*memo.pends, *memo.pends + m);
        }
        ACAPI_DisposeElemMemoHdls(&memo);
        return points;
    }
    static void ExpectPoints(const std::vector<API_Coord>& actual, const std::vector<API_Coord>& expected)
    {
        ASSERT_EQ(actual.size(), expected.size());
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_NEAR(actual[i].x, expected[i].x, 1e-12) << i;
            EXPECT_NEAR(actual[i].y, expected[i].y, 1e-12) << i;
        }
    }
};

}  // namespace

// A project with one spot level only: the count, and no change (so no undo step).
TEST_F(Migration, OneSpotLevel)
{
    Spot(1, 1, 2);
    const std::size_t steps = HostWorld::UndoStepNames().size();
    Migrate("1 Tervalon element migrated.");
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    EXPECT_EQ(HostWorld::ElementCount(), 1);
}

// A ridge line of three stored vertices at (5, 5) gets a polyline through them on its own story and
// layer, tied to it and to its spot levels, and shows no slope arrows; a surface gets a boundary fill
// with the holes whose rows close (a row of one zero pair, or one that never returns to its first pair,
// is no hole) and is rebuilt; the levels and versions follow the library parts. A second migration makes
// no second polyline or fill.
TEST_F(Migration, RidgeLinesAndSurfaces)
{
    HostWorld::SetStories(0, {{0.0, ""}, {3.0, ""}});
    const API_AttributeIndex layer = HostWorld::CreateLayer("old");
    const API_Guid a = Spot(5, 5, 1), b = Spot(7, 8, 2);
    const API_Guid ridge = OldRidge({5, 5}, {{0, 0, 1}, {2, 0, 1.5}, {2, 3, 2}}, {a, b});
    ASSERT_EQ(ACAPI_CallUndoableCommand("Move", [&]() -> GSErrCode {
                  API_Element e = Element(ridge);
                  e.header.floorInd = 1;
                  e.header.layer = layer;
                  API_Element mask;
                  ACAPI_ELEMENT_MASK_CLEAR(mask);
                  ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, floorInd);
                  ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, layer);
                  return ACAPI_Element_Change(&e, &mask, nullptr, 0, true);
              }),
              NoError);
    const API_Guid plain = Object(Tervalon::SubTypeSurface, 10, 10);
    SetArray(plain, "pArrayPolyPoints", {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    const API_Guid holed = Object(Tervalon::SubTypeSurface, 20, 0);
    SetArray(holed, "pArrayPolyPoints", {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    SetArray(holed, "pArrayHolePoints", {{1, 1, 2, 1, 2, 2, 1, 1}, {5, 5, 6, 5, 6, 6, 7, 7}, {0, 0, 0, 0, 0, 0, 0, 0}});

    Migrate("5 Tervalon elements migrated.");
    const std::vector<API_Guid> lines = HostWorld::Elements(API_PolyLineID);
    ASSERT_EQ(lines.size(), 1u);
    ExpectPoints(Points(lines[0]), {{5, 5}, {7, 5}, {7, 8}});
    EXPECT_EQ(Element(lines[0]).header.floorInd, 1);
    EXPECT_EQ(Element(lines[0]).header.layer, layer);
    using L = std::vector<std::pair<API_Guid, GSFlags>>;
    EXPECT_EQ(Links(ridge), (L{{a, LinkParent}, {b, LinkParent}, {lines[0], LinkLineGeometry}}));
    EXPECT_EQ(Links(lines[0]), (L{{ridge, LinkChild}, {a, LinkLineGeometry}, {b, LinkLineGeometry}}));
    EXPECT_EQ(Number(ridge, "versionNr"), 2.0);
    EXPECT_EQ(Number(ridge, "ac_toplevel"), 1.0);
    EXPECT_EQ(Number(ridge, "ac_bottomlevel"), 2.0);
    EXPECT_EQ(Number(ridge, "nStartParent"), 0.0);
    EXPECT_EQ(Number(plain, "versionNr"), 1.0);

    const std::vector<API_Guid> fills = HostWorld::Elements(API_HatchID);
    ASSERT_EQ(fills.size(), 2u);
    std::vector<Int32> ends;
    ExpectPoints(Points(fills[0], &ends), {{10, 10}, {14, 10}, {14, 14}, {10, 14}, {10, 10}});
    EXPECT_EQ(ends, (std::vector<Int32>{0, 5}));
    ExpectPoints(Points(fills[1], &ends), {{20, 0}, {30, 0}, {30, 10}, {20, 10}, {20, 0}, {21, 1}, {22, 1}, {22, 2}, {21, 1}});
    EXPECT_EQ(ends, (std::vector<Int32>{0, 5, 9}));
    EXPECT_EQ(Links(plain), (L{{fills[0], LinkSurfaceFill}}));
    EXPECT_EQ(Links(fills[0]), (L{{plain, LinkMemberSurface}}));

    Migrate("5 Tervalon elements migrated.");
    EXPECT_EQ(HostWorld::ElementCount(API_PolyLineID), 1);
    EXPECT_EQ(HostWorld::ElementCount(API_HatchID), 2);
    EXPECT_EQ(Links(ridge).size(), 3u);
}

// A surface rebuilt on its new fill is followed as an edit of a member is followed: the point slopes and
// ridge slopes lying on it are recomputed.
TEST_F(Migration, TheSlopesOnAMigratedSurfaceFollowIt)
{
    const API_Guid surface = Object(Tervalon::SubTypeSurface, 10, 10);
    SetArray(surface, "pArrayPolyPoints", {{0, 0}, {4, 0}, {4, 4}, {0, 4}});
    for (const API_Coord c : {API_Coord{10, 10}, API_Coord{14, 10}, API_Coord{14, 14}}) {
        const API_Guid member = Spot(c.x, c.y, 1);
        Link(surface, member, LinkSurfaceSpotLevel);
        Link(member, surface, LinkMemberSurface);
    }
    const API_Guid pointSlope = Spot(30, 30, 1), ridgeSlope = Object(Tervalon::SubTypeRidgeLine, 40, 40);
    Link(surface, pointSlope, LinkPointSlope);
    Link(surface, ridgeSlope, LinkRidgeSlope);
    Tervalon::slopeServiceCalls.Clear();
    Migrate("6 Tervalon elements migrated.");
    ASSERT_EQ(HostWorld::ElementCount(API_HatchID), 1);
    std::vector<std::string> calls;
    for (const GS::UniString& c : Tervalon::slopeServiceCalls) calls.push_back(c.ToUtf8());
    EXPECT_EQ(calls, (std::vector<std::string>{"UpdatePointSlope " + APIGuidToString(pointSlope).ToUtf8(),
                                               "UpdateRidgeSlope " + APIGuidToString(ridgeSlope).ToUtf8()}));
}

// Stored vertices that make no polyline (one row) or no fill (two boundary points) make none, and the
// element still counts. A ridge line whose library part is no longer loaded under its full identifier
// keeps its version.
TEST_F(Migration, WhatCannotBeConverted)
{
    OldRidge({0, 0}, {{1, 1, 1}}, {});
    const API_Guid surface = Object(Tervalon::SubTypeSurface, 10, 10);
    SetArray(surface, "pArrayPolyPoints", {{0, 0}, {4, 0}});
    Migrate("2 Tervalon elements migrated.");
    EXPECT_EQ(HostWorld::ElementCount(API_PolyLineID), 0);
    EXPECT_EQ(HostWorld::ElementCount(API_HatchID), 0);
    EXPECT_EQ(Number(surface, "ac_bottomlevel"), 2.0);

    // Only another revision of the ridge-line part is loaded now: its ridge line is recognised (and the
    // first one, of the part taken out, is not), but the part is not found for its version.
    std::string error;
    ASSERT_TRUE(HostWorld::LoadLibrary(TERVALON_SOURCE_DIR "/tests/unit/core/data/ridge_line_other_revision.json", &error)) << error;
    const API_Guid other =
        CreateObject("{D646AE6E-2673-452D-96FE-E4D8379EA368}-{6A7B8C9D-0E1F-4A2B-9C3D-4E5F60718293}", 30, 0);
    SetNumber(other, "versionNr", 1);
    SetArray(other, "pCoordinates", {{0, 0, 0}});
    ASSERT_TRUE(HostWorld::UnloadLibPart(HostWorld::FindLibPart(Tervalon::subType[Tervalon::SubTypeRidgeLine])));
    Migrate("2 Tervalon elements migrated.");
    EXPECT_EQ(Number(other, "versionNr"), 1.0);
    EXPECT_EQ(Number(other, "ac_toplevel"), 1.0);
}
