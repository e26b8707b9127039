// The add-on's page in the polyline, spline and fill settings keeps the arc segmentation distance (and,
// for fills, the contour angle limit) in the tool default's user data.
#include <cmath>
#include <limits>

#include "../core/CoreFixture.hpp"

using namespace CoreTest;

namespace {

constexpr short Page = PolyLineTabPage::PageId;

class ToolSettingsPanel : public CoreFixture {
protected:
    void SetUp() override
    {
        CoreFixture::SetUp();
        LoadAddOn();
    }
    void TearDown() override
    {
        HostServices::CloseToolSettings();
        CoreFixture::TearDown();
    }
    static void Open(API_ElemTypeID type)
    {
        ASSERT_TRUE(HostServices::OpenToolSettings(type));
        ASSERT_NE(HostUI::FindWindow(Page), 0);
    }
    static HostUI::ItemState Item(short item)
    {
        HostUI::ItemState state;
        EXPECT_TRUE(HostUI::GetItemState(HostUI::FindWindow(Page), item, &state)) << item;
        return state;
    }
    static void Type(short item, const std::string& text) { HostUI::TypeText(HostUI::FindWindow(Page), item, text); }
    // The tool default's record; false when the tool has none.
    static bool Stored(API_ElemTypeID type, PolyLineData& record)
    {
        API_ElementUserData block{};
        if (HostWorld::GetToolDefaultUserData(type, &block) != NoError) return false;
        const bool read = record.LoadFromUserData(&block);
        if (block.dataHdl != nullptr) BMKillHandle(&block.dataHdl);
        return read;
    }
    static void Store(API_ElemTypeID type, double distance, double angle)
    {
        PolyLineData record;
        record.arcSegmentationDistance = distance;
        record.angleLimit = angle;
        API_ElementUserData block{};
        ASSERT_TRUE(record.SaveToUserData(&block));
        ASSERT_EQ(HostWorld::SetToolDefaultUserData(type, &block), NoError);
        BMKillHandle(&block.dataHdl);
    }
};

}  // namespace

TEST_F(ToolSettingsPanel, PolylinesAndSplinesShowTheDistanceFillsTheAngleToo)
{
    const struct {
        API_ElemTypeID type;
        bool angle;
    } cases[] = {{API_PolyLineID, false}, {API_SplineID, false}, {API_HatchID, true}};
    for (const auto& c : cases) {
        Open(c.type);
        EXPECT_TRUE(Item(2).visible) << c.type;
        EXPECT_DOUBLE_EQ(Item(2).realValue, 0.01) << c.type;  // no record yet: the defaults
        EXPECT_EQ(Item(3).visible, c.angle) << c.type;
        EXPECT_EQ(Item(4).visible, c.angle) << c.type;
        if (c.angle) {
            EXPECT_DOUBLE_EQ(Item(4).realValue, 45.0);
        }
        HostServices::CloseToolSettings();
    }
}

TEST_F(ToolSettingsPanel, AnAngleOf45DegreesIsStoredAsAQuarterOfPiAndShownAgainAs45)
{
    Open(API_HatchID);
    Type(4, "30");
    Type(4, "45");
    PolyLineData stored;
    ASSERT_TRUE(Stored(API_HatchID, stored));
    EXPECT_DOUBLE_EQ(stored.angleLimit, 0.7853981633974483);
    EXPECT_DOUBLE_EQ(stored.arcSegmentationDistance, 0.01);
    HostServices::CloseToolSettings();
    Store(API_HatchID, 0.2, 0.5235987755982988);  // 30 degrees
    Open(API_HatchID);
    EXPECT_NEAR(Item(4).realValue, 30.0, 1e-12);
    EXPECT_DOUBLE_EQ(Item(2).realValue, 0.2);
}

TEST_F(ToolSettingsPanel, ADistanceTypedInThePolylineSettingsKeepsAStoredAngle)
{
    Store(API_PolyLineID, 0.05, 0.3);
    Open(API_PolyLineID);
    EXPECT_DOUBLE_EQ(Item(2).realValue, 0.05);
    Type(2, "0.25");
    PolyLineData stored;
    ASSERT_TRUE(Stored(API_PolyLineID, stored));
    EXPECT_DOUBLE_EQ(stored.arcSegmentationDistance, 0.25);
    EXPECT_DOUBLE_EQ(stored.angleLimit, 0.3);
}

// A distance of 0 has no chord step, a tiny one floods the surface arrays and a negative one means
// "no chords": none of them is stored, and the field shows the stored distance again.
TEST_F(ToolSettingsPanel, ADistanceThatIsNoPositiveLengthIsRefused)
{
    Store(API_SplineID, 0.05, 0.3);
    Open(API_SplineID);
    for (const char* typed : {"0", "-1", "0.000001"}) {
        Type(2, typed);
        PolyLineData stored;
        ASSERT_TRUE(Stored(API_SplineID, stored)) << typed;
        EXPECT_DOUBLE_EQ(stored.arcSegmentationDistance, 0.05) << typed;
        EXPECT_DOUBLE_EQ(Item(2).realValue, 0.05) << typed;
    }
    // Not a number at all (no user can type one, but the field may hold one).
    DGSetItemValDouble(HostUI::FindWindow(Page), 2, std::numeric_limits<double>::infinity());
    addOn->polyLinePanel->StoreData();
    PolyLineData stored;
    ASSERT_TRUE(Stored(API_SplineID, stored));
    EXPECT_DOUBLE_EQ(stored.arcSegmentationDistance, 0.05);
    EXPECT_DOUBLE_EQ(Item(2).realValue, 0.05);
    // The smallest distance stored is 0.00001.
    Type(2, "0.00001");
    ASSERT_TRUE(Stored(API_SplineID, stored));
    EXPECT_DOUBLE_EQ(stored.arcSegmentationDistance, 0.00001);
}

// A record written by another version with a negative distance ("no chords") is read as it stands: the
// page shows it and keeps it while the angle changes.
TEST_F(ToolSettingsPanel, AStoredNegativeDistanceStaysWhenTheAngleChanges)
{
    Store(API_HatchID, -1.0, 0.3);
    Open(API_HatchID);
    EXPECT_DOUBLE_EQ(Item(2).realValue, -1.0);
    Type(4, "45");
    PolyLineData stored;
    ASSERT_TRUE(Stored(API_HatchID, stored));
    EXPECT_DOUBLE_EQ(stored.arcSegmentationDistance, -1.0);
    EXPECT_DOUBLE_EQ(stored.angleLimit, 0.7853981633974483);
}
