// Decoupling ridge lines from their spot levels: what goes, what stays, and which selections decouple.
#include "RidgeFixture.hpp"

using namespace LevelsTest;

namespace {

class RidgeDecoupling : public RidgeFixture {
protected:
    struct Site {
        API_Guid a, b, line, ridge, surface;
    };
    // A ridge line on a polyline through A and B, a member of a surface; locked, as the add-on keeps it.
    static Site Build(bool spline = false)
    {
        Site s;
        s.a = Spot(0, 0, 1);
        s.b = Spot(10, 0, 2);
        s.line = spline ? Spline({{0, 0}, {10, 0}}, {{0, 10.0 / 3, 0}, {10.0 / 3, 0, 0}}) : CreatePolyline({{0, 0}, {10, 0}});
        s.ridge = Ridge(s.line, {s.a, s.b});
        SetRows(s.ridge, {Row{0, 0, 1}, Row{10, 0, 2}});
        s.surface = CreateObject(Tervalon::subType[Tervalon::SubTypeSurface], 0, 0);
        EXPECT_EQ(ACAPI_CallUndoableCommand("Member", [&] { return LinkElements(s.ridge, s.surface, LinkMemberSurface); }), NoError);
        HostWorld::UserLock({s.ridge, s.line}, true);
        return s;
    }
};

}  // namespace

// The ridge object and its polyline selected, the polyline first: the object is decoupled (twice,
// harmlessly) in one undo step. Its record and parent links go; its line, shape and surface stay.
TEST_F(RidgeDecoupling, ARidgeLineLetsGoOfItsSpotLevelsAndKeepsItsShape)
{
    const Site s = Build();
    ASSERT_EQ(HostServices::UserSelect({s.line, s.ridge}), NoError);
    const std::size_t steps = HostWorld::UndoStepNames().size();
    HostEmu::ClearCallLog();
    HostEmu::SetCallLogging(true);
    addOn->DecouplingChildRidges();
    HostEmu::SetCallLogging(false);
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps + 1);
    EXPECT_EQ(HostWorld::UndoStepNames().back(), "Decoupling Ridge Lines");
    EXPECT_TRUE(CallsOf({"ACAPI_Goodies RPAS"}).empty());

    EXPECT_EQ(Record(s.ridge).connectionType, ConnectionData::ConnNone);
    EXPECT_EQ(Links(s.ridge), (std::vector<std::pair<API_Guid, GSFlags>>{{s.line, LinkLineGeometry}, {s.surface, LinkMemberSurface}}));
    EXPECT_EQ(Links(s.a), (std::vector<std::pair<API_Guid, GSFlags>>{{s.line, LinkLineGeometry}}));
    EXPECT_EQ(Links(s.line), (std::vector<std::pair<API_Guid, GSFlags>>{{s.ridge, LinkChild}, {s.a, LinkLineGeometry}, {s.b, LinkLineGeometry}}));
    EXPECT_DOUBLE_EQ(Number(s.ridge, "nParent"), 0.0);
    EXPECT_DOUBLE_EQ(Number(s.ridge, "bShowParent"), 0.0);
    EXPECT_DOUBLE_EQ(Number(s.ridge, "pCoordinates", 1, 2), 2.0);
    EXPECT_GT(Element(s.ridge).header.lockId, 0);
}

// Only spot levels selected: nothing happens. A selected spline carries its ridge line as a polyline does.
TEST_F(RidgeDecoupling, WhatTheSelectionDecouples)
{
    const Site s = Build(true);
    ASSERT_EQ(HostServices::UserSelect({s.a, s.b}), NoError);
    const std::size_t steps = HostWorld::UndoStepNames().size();
    addOn->DecouplingChildRidges();
    EXPECT_EQ(HostWorld::UndoStepNames().size(), steps);
    EXPECT_EQ(Record(s.ridge).connectionType, ConnectionData::ConnRidgeLine);

    ASSERT_EQ(HostServices::UserSelect({s.line}), NoError);
    addOn->DecouplingChildRidges();
    EXPECT_EQ(Record(s.ridge).connectionType, ConnectionData::ConnNone);
}

// A contour line: its spot levels' sibling links stay.
TEST_F(RidgeDecoupling, AContourLineKeepsTheSiblingsOfItsSpotLevels)
{
    const Site s = Build();
    ASSERT_EQ(ACAPI_CallUndoableCommand("Contour", [&]() -> GSErrCode {
                  ConnectionData record;
                  record.connectionType = ConnectionData::ConnContourLine;
                  CDataStorage::SaveToElement(s.ridge, ConnectionData::UserDataVersion, record);
                  LinkElements(s.a, s.b, LinkContourSibling);
                  return LinkElements(s.b, s.a, LinkContourSibling);
              }),
              NoError);
    ASSERT_EQ(HostServices::UserSelect({s.ridge}), NoError);
    addOn->DecouplingChildRidges();
    EXPECT_EQ(Record(s.ridge).connectionType, ConnectionData::ConnNone);
    EXPECT_EQ(Links(s.a), (std::vector<std::pair<API_Guid, GSFlags>>{{s.line, LinkLineGeometry}, {s.b, LinkContourSibling}}));
}
