// The element records in element user data (dependency record, polyline record, the older terrain
// record) and the link vocabulary: stream layouts byte by byte, older versions, and blocks that are
// short or belong to another record.
#include <cmath>

#include "foundation/CDataStorage.hpp"
#include "CoreFixture.hpp"

using namespace CoreTest;

namespace {

// Each byte of the guid differs from the others, so a part written in the wrong place or byte
// order shows up in a byte comparison. The stream, round-trip, refusal and user data tests all
// start from this record.
ConnectionData SampleConnection()
{
    ConnectionData c;
    c.elementGuid = APIGuidFromString("{01020304-0506-0708-090A-0B0C0D0E0F10}");
    c.connectionType = ConnectionData::ConnRadialGradient;
    c.direction = {1.5, -2.0};
    c.gradient = 7.25;
    c.slopeAngle = 0.5;
    c.slopeSide = true;
    c.pointSlopeFall = 3.0;
    c.pointSlopeDirection = {0.0, 1.0};
    return c;
}

// Gives the eight bytes of a double as they lie in memory, to compare with a slice of a stream or,
// reversed, to imitate a big-endian writer.
std::vector<unsigned char> DoubleBytes(double v)
{
    std::vector<unsigned char> b(8);
    std::memcpy(b.data(), &v, 8);
    return b;
}

// The fields of a version-1 or -2 block by hand (the version-3 stream plus one int32).
std::vector<unsigned char> OldConnection(Int16 type, double dx, double dy, double stored)
{
    Bytes b;
    API_Guid g{};
    // The guid is all zeros, so only its 16 bytes of width matter here; the parts still follow the
    // stored order that the 75-byte test checks.
    b.Raw(g.Data4, 8).Raw(&g.Data3, 2).Raw(&g.Data1, 4).Raw(&g.Data2, 2);
    b.I16(type).F64(dx).F64(dy).F64(stored).F64(0.25).Bool(false).F64(0.0).F64(0.0).F64(0.0);
    // The trailing int32 brings the block from 75 to 79 bytes. Its value is not checked, but the
    // reader has to consume it.
    b.I32(0x7777);
    return b.b;
}

}  // namespace

using Records = CoreFixture;

// Fixes the version-3 layout: guid at 0, type at 16, direction at 18 and 26, gradient at 34, slope
// angle at 42, slope side at 50, fall at 51, fall direction at 59 and 67, ending at 75. Inserting,
// widening or reordering a field breaks these offsets.
TEST_F(Records, ConnectionDataStreamIs75BytesWithTheGuidInItsStoredOrder)
{
    ConnectionData c = SampleConnection();
    const auto bytes = Write([&](CDataRecorder& s) { return c.SaveToUserData(3, s); });
    ASSERT_EQ(bytes.size(), 75u);
    // Guid: Data4, Data3, Data1, Data2 (each little-endian).
    const unsigned char guid[16] = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x08, 0x07,
                                    0x04, 0x03, 0x02, 0x01, 0x06, 0x05};
    EXPECT_EQ(std::memcmp(bytes.data(), guid, 16), 0);
    // The type is a 16-bit value with the low byte first, so 3 is stored as 3, 0.
    EXPECT_EQ(bytes[16], 3);
    EXPECT_EQ(bytes[17], 0);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 18, bytes.begin() + 26), DoubleBytes(1.5));
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 34, bytes.begin() + 42), DoubleBytes(7.25));
    EXPECT_EQ(bytes[50], 1);  // slopeSide
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 67, bytes.begin() + 75), DoubleBytes(1.0));

    // The record starts from its defaults, so equality with the sample also covers the fields
    // whose bytes are not compared above, such as the slope angle and the fall.
    ConnectionData back;
    // 99 is a marker that a full read must replace with 0; a left-over count would mean that the
    // reader and writer disagree on the length.
    UInt32 left = 99;
    EXPECT_TRUE(Read(bytes, [&](CDataRecorder& s) { return back.LoadFromUserData(3, s); }, &left));
    EXPECT_EQ(left, 0u);
    EXPECT_TRUE(back == c);
}

// Versions 0 and 1 store a constant gradient in another form, which the load converts to direction
// length / stored value * 100. With direction (3, 4) the length is 5, so a stored 10 gives 5 / 10
// * 100 = 50, and -10 gives -50. From version 2 on, and for the radial type, the value is taken as
// it is.
TEST_F(Records, ConnectionDataOlderVersions)
{
    struct Case {
        int version;
        Int16 type;
        double stored;
        double expected;
    };
    // The last row guards the near-zero case: 0.000001 would convert to 500000000, but the load is
    // expected to treat so small a divisor like zero and give a gradient of 0.
    const Case cases[] = {
        {2, ConnectionData::ConnConstGradient, 10.0, 10.0},   // version 2: the value as stored
        {1, ConnectionData::ConnConstGradient, 10.0, 50.0},   // |(3,4)| / 10 * 100
        {0, ConnectionData::ConnConstGradient, -10.0, -50.0},
        {1, ConnectionData::ConnRadialGradient, 10.0, 10.0},  // other types keep their value
        {1, ConnectionData::ConnConstGradient, 0.0, 0.0},     // no division by zero
        {1, ConnectionData::ConnConstGradient, 0.000001, 0.0},
    };
    for (const Case& c : cases) {
        ConnectionData r;
        UInt32 left = 99;
        EXPECT_TRUE(Read(OldConnection(c.type, 3.0, 4.0, c.stored), [&](CDataRecorder& s) { return r.LoadFromUserData(c.version, s); },
                         &left))
            << c.version;
        EXPECT_EQ(left, 0u) << "the 79 bytes are consumed";
        EXPECT_EQ(r.connectionType, c.type);
        EXPECT_TRUE(std::isfinite(r.gradient));
        EXPECT_DOUBLE_EQ(r.gradient, c.expected) << c.version << " " << c.stored;
        EXPECT_DOUBLE_EQ(r.direction.x, 3.0);
        EXPECT_DOUBLE_EQ(r.slopeAngle, 0.25);
    }
}

// A load has to check the block length before it assigns anything. The length must match the
// version exactly: 75 bytes for version 3 and 79 for version 2, so one byte more is refused just
// as one byte less is.
TEST_F(Records, ShortOrForeignBlocksLeaveTheRecordUnchanged)
{
    const ConnectionData original = SampleConnection();
    PolyLineData poly;
    const auto polyBytes = Write([&](CDataRecorder& s) { return poly.SaveToUserData(2, s); });
    auto connBytes = Write([&](CDataRecorder& s) { return ConnectionData(original).SaveToUserData(3, s); });
    auto cut = connBytes;
    cut.pop_back();
    auto longer = connBytes;
    longer.push_back(0);

    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        int version;
    };
    const Case cases[] = {{"polyline record as version 2", polyBytes, 2},
                          {"polyline record as version 3", polyBytes, 3},
                          {"74 bytes", cut, 3},
                          {"76 bytes", longer, 3},
                          {"75 bytes as version 2", connBytes, 2},
                          {"empty", {}, 3}};
    for (const Case& c : cases) {
        // A fresh copy for each case keeps a record changed by one failed load from hiding or
        // causing a failure in the next.
        ConnectionData r = original;
        EXPECT_FALSE(Read(c.bytes, [&](CDataRecorder& s) { return r.LoadFromUserData(c.version, s); })) << c.what;
        EXPECT_TRUE(r == original) << c.what;
    }

    // A connection record read as a polyline record.
    PolyLineData p;
    // 0.5 differs from the default of 0.01, so the check below would catch a refused load that
    // resets the record as well as one that reads into it.
    p.arcSegmentationDistance = 0.5;
    EXPECT_FALSE(Read(connBytes, [&](CDataRecorder& s) { return p.LoadFromUserData(3, s); }));
    EXPECT_DOUBLE_EQ(p.arcSegmentationDistance, 0.5);
}

// The record is two doubles, the distance and then the angle. A load also sets the record's
// version to the one it was read with, which is why 1 and 11 appear below while a new record has
// 2.
TEST_F(Records, PolyLineDataStreamAndVersions)
{
    PolyLineData d;
    const auto bytes = Write([&](CDataRecorder& s) { return d.SaveToUserData(2, s); });
    const std::vector<unsigned char> expected = {0x7B, 0x14, 0xAE, 0x47, 0xE1, 0x7A, 0x84, 0x3F,
                                                 0x18, 0x2D, 0x44, 0x54, 0xFB, 0x21, 0xE9, 0x3F};
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(d.version, 2);

    // Version 1 holds the distance alone: the angle keeps its value.
    PolyLineData old;
    // Set away from the default so that a version-1 load that reset the missing angle would be
    // noticed.
    old.angleLimit = 1.0;
    EXPECT_TRUE(Read(Bytes().F64(0.2).b, [&](CDataRecorder& s) { return old.LoadFromUserData(1, s); }));
    EXPECT_DOUBLE_EQ(old.arcSegmentationDistance, 0.2);
    EXPECT_DOUBLE_EQ(old.angleLimit, 1.0);
    EXPECT_EQ(old.version, 1);

    // Version 11 (a repaired distance) reads like version 2.
    PolyLineData repaired;
    EXPECT_TRUE(Read(Bytes().F64(10.0).F64(0.3).b, [&](CDataRecorder& s) { return repaired.LoadFromUserData(11, s); }));
    EXPECT_DOUBLE_EQ(repaired.arcSegmentationDistance, 10.0);
    EXPECT_DOUBLE_EQ(repaired.angleLimit, 0.3);

    // Reset leaves the version alone.
    repaired.Reset();
    EXPECT_DOUBLE_EQ(repaired.arcSegmentationDistance, 0.01);
    EXPECT_DOUBLE_EQ(repaired.angleLimit, 0.7853981633974483);
    EXPECT_EQ(repaired.version, 11);
}

// Covers the other pair of overloads, which carry the record in an API_UserData block with its own
// version, platform sign and memory handle instead of a stream.
TEST_F(Records, PolyLineDataToolSettingsBlock)
{
    PolyLineData d;
    d.arcSegmentationDistance = 0.05;
    d.angleLimit = 0.25;
    API_UserData block{};
    ASSERT_TRUE(d.SaveToUserData(&block));
    EXPECT_EQ(block.dataVersion, 2);
    EXPECT_EQ(block.platformSign, 0x6D6D);
    EXPECT_EQ(block.flags, 12u);
    ASSERT_NE(block.dataHdl, nullptr);
    // Two doubles of 8 bytes, the same 16 bytes as the stream of version 2.
    EXPECT_EQ(BMGetHandleSize(block.dataHdl), 16);

    PolyLineData back;
    EXPECT_TRUE(back.LoadFromUserData(&block));
    EXPECT_DOUBLE_EQ(back.arcSegmentationDistance, 0.05);
    EXPECT_DOUBLE_EQ(back.angleLimit, 0.25);
    // The save allocated this handle and the block still owns it after the load, so the test frees
    // it, and only once the load has read it.
    BMKillHandle(&block.dataHdl);

    // A block of a big-endian writer: both doubles converted.
    std::vector<unsigned char> be;
    // Each double is reversed on its own, not the 16 bytes as a whole, so the distance still comes
    // before the angle.
    for (double v : {0.05, 0.25}) {
        auto b = DoubleBytes(v);
        be.insert(be.end(), b.rbegin(), b.rend());
    }
    API_UserData mm{};
    mm.dataVersion = 2;
    mm.platformSign = 0x4D4D;
    BMPtrToHandle(reinterpret_cast<GSConstPtr>(be.data()), &mm.dataHdl, 16);
    PolyLineData fromMM;
    EXPECT_TRUE(fromMM.LoadFromUserData(&mm));
    EXPECT_DOUBLE_EQ(fromMM.arcSegmentationDistance, 0.05);
    EXPECT_DOUBLE_EQ(fromMM.angleLimit, 0.25);
    BMKillHandle(&mm.dataHdl);

    // A zeroed block has no handle: the load reports failure and the record keeps its default
    // distance.
    PolyLineData none;
    API_UserData empty{};
    EXPECT_FALSE(none.LoadFromUserData(&empty));
    EXPECT_DOUBLE_EQ(none.arcSegmentationDistance, 0.01);
}

TEST_F(Records, TerrainSettingsStream)
{
    TerrainSettings t;
    auto bytes = Write([&](CDataRecorder& s) { return t.SaveToUserData(1, s); });
    ASSERT_EQ(bytes.size(), 84u);  // 72 fixed bytes with the count, one layer: empty name and 0.3
    // The contour values follow the first 17 stream values (42 bytes); the count is at 68.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 42, bytes.begin() + 50), DoubleBytes(-100.0));
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 58, bytes.begin() + 66), DoubleBytes(2000.0));
    EXPECT_EQ(bytes[68], 1);

    TerrainSettings custom;
    custom.contourStart = 12.0;
    custom.contourInterval = 0.5;
    custom.contourEnd = 40.0;
    // A new record already holds one layer, so without this the list read back would have three
    // entries instead of two.
    custom.layers.Clear();
    TerrainLayerData a;
    // The name is longer than the record keeps: 300 characters go in and 255 come back. The layer
    // after it must still be found, which shows that the length and the characters in the stream
    // agree.
    a.name = GS::UniString(std::u16string(300, u'x').c_str());
    a.thickness = 1.25;
    custom.layers.Append(a);
    TerrainLayerData b;
    b.name = "Topsoil";
    custom.layers.Append(b);
    bytes = Write([&](CDataRecorder& s) { return custom.SaveToUserData(1, s); });
    TerrainSettings back;
    // Written as version 1 and read as version 7: the version number does not change how this
    // record is read.
    EXPECT_TRUE(Read(bytes, [&](CDataRecorder& s) { return back.LoadFromUserData(7, s); }));
    EXPECT_DOUBLE_EQ(back.contourStart, 12.0);
    EXPECT_DOUBLE_EQ(back.contourInterval, 0.5);
    EXPECT_DOUBLE_EQ(back.contourEnd, 40.0);
    ASSERT_EQ(back.layers.GetSize(), 2u);
    EXPECT_EQ(back.layers[0].name.GetLength(), 255u);
    EXPECT_DOUBLE_EQ(back.layers[0].thickness, 1.25);
    EXPECT_EQ(back.layers[1].name.ToUtf8(), "Topsoil");

    // No layers: a count of 0, read back as an empty list.
    TerrainSettings noLayers;
    noLayers.layers.Clear();
    bytes = Write([&](CDataRecorder& s) { return noLayers.SaveToUserData(1, s); });
    EXPECT_EQ(bytes.size(), 72u);
    TerrainSettings readNone;
    EXPECT_TRUE(Read(bytes, [&](CDataRecorder& s) { return readNone.LoadFromUserData(1, s); }));
    EXPECT_EQ(readNone.layers.GetSize(), 0u);
}

// The layer count comes from the block, so it has to be checked against the bytes that are really
// there before any field or layer is assigned.
TEST_F(Records, TerrainSettingsWithABadLayerCountChangesNothing)
{
    TerrainSettings t;
    auto good = Write([&](CDataRecorder& s) { return t.SaveToUserData(1, s); });
    // Cuts the block after the count, which removes the one layer, and overwrites the count at
    // offset 68. A count of 1 then promises an entry that is absent.
    auto withCount = [&](Int32 n) {
        auto b = good;
        b.resize(72);
        std::memcpy(b.data() + 68, &n, 4);
        return b;
    };
    // The same target goes through every failing load, and its start of 5 differs from the -100 in
    // the blocks, so a partial assignment by any of them shows.
    TerrainSettings target;
    target.contourStart = 5.0;
    // The smallest layer takes 12 bytes, an empty name's 4-byte length and the thickness.
    // 0x40000000 * 12 is 3 * 2^32, which wraps to 0 in 32 bits, so a size check done in that width
    // would accept the largest count here.
    for (Int32 n : {-1, 1, 2, 0x40000000}) {
        auto bytes = withCount(n);
        if (n == 2) bytes.insert(bytes.end(), good.begin() + 72, good.end());  // one entry of two
        EXPECT_FALSE(Read(bytes, [&](CDataRecorder& s) { return target.LoadFromUserData(1, s); })) << n;
        EXPECT_DOUBLE_EQ(target.contourStart, 5.0);
        EXPECT_EQ(target.layers.GetSize(), 1u);
    }
    auto shortBlock = good;
    // 60 bytes end inside the last contour value, at 58 to 65, while the start at 42 is complete.
    // A loader that assigned fields as it read them would already have changed the start.
    shortBlock.resize(60);
    EXPECT_FALSE(Read(shortBlock, [&](CDataRecorder& s) { return target.LoadFromUserData(1, s); }));
    EXPECT_DOUBLE_EQ(target.contourStart, 5.0);
}

namespace {

// Saves any record to the element inside a command. The command itself returns NoError in either
// case, so the result of the save is passed out through `ok`, which stays false if the body does
// not run.
bool Store(const API_Guid& guid, int version, IFileIO& record)
{
    bool ok = false;
    ACAPI_CallUndoableCommand("Store", [&]() -> GSErrCode {
        ok = CDataStorage::SaveToElement(guid, version, record);
        return NoError;
    });
    return ok;
}

}  // namespace

// An element holds one user data block, shared by the record types, so the last save wins and a
// load of another type has to recognise that the block is not its own.
TEST_F(Records, RecordsInElementUserData)
{
    LoadAddOn();
    const API_Guid spot = CreateObject(Tervalon::subType[Tervalon::SubTypeSpotLevel], 1.0, 2.0);
    ConnectionData none;
    EXPECT_FALSE(CDataStorage::LoadFromElement(spot, none)) << "no block yet";
    EXPECT_EQ(none.connectionType, ConnectionData::ConnNone);

    ConnectionData c = SampleConnection();
    ASSERT_TRUE(Store(spot, ConnectionData::UserDataVersion, c));
    ConnectionData back;
    EXPECT_TRUE(CDataStorage::LoadFromElement(spot, back));
    EXPECT_TRUE(back == c);

    // A later polyline record replaces the block; read as a dependency record it is refused.
    PolyLineData p;
    ASSERT_TRUE(Store(spot, PolyLineData::UserDataVersion, p));
    // Filled beforehand so that the refused load can be seen to leave the caller's record as it
    // was.
    ConnectionData kept = c;
    EXPECT_FALSE(CDataStorage::LoadFromElement(spot, kept));
    EXPECT_TRUE(kept == c);
    EXPECT_FALSE(addOn->IsContourLine(spot));

    c.connectionType = ConnectionData::ConnContourLine;
    ASSERT_TRUE(Store(spot, ConnectionData::UserDataVersion, c));
    // The element is still the same spot level object; only the type in its stored record has
    // changed, and that is what the answer follows.
    EXPECT_TRUE(addOn->IsContourLine(spot));
}

// The host refuses a second link between the same two elements, even with another flag.
// LinkElements has to replace the flag instead, and repeating the same link must also succeed.
TEST_F(Records, RelinkingWithAnotherFlagLeavesOneLink)
{
    LoadAddOn();
    const API_Guid a = CreateObject(Tervalon::subType[1], 0, 0);
    const API_Guid b = CreateObject(Tervalon::subType[1], 1, 0);
    const Int32 before = HostWorld::LinkCount();
    ASSERT_EQ(ACAPI_CallUndoableCommand("Link", [&]() -> GSErrCode {
                  // EXPECT rather than ASSERT: a failing ASSERT returns without a value, which
                  // does not compile in a lambda that returns an error code.
                  EXPECT_EQ(LinkElements(a, b, LinkChild), NoError);
                  EXPECT_EQ(ACAPI_Element_Link(a, b, LinkParent), APIERR_LINKEXIST);
                  EXPECT_EQ(LinkElements(a, b, LinkParent), NoError);
                  EXPECT_EQ(LinkElements(a, b, LinkParent), NoError);
                  return NoError;
              }),
              NoError);
    EXPECT_EQ(HostWorld::LinkCount(), before + 1);
    GSFlags flags = -1;
    EXPECT_EQ(ACAPI_Element_GetLinkFlags(a, b, &flags), NoError);
    EXPECT_EQ(flags, LinkParent);
    // The lookup goes by flag, so the link must be found under its new flag and no longer under
    // the old one.
    EXPECT_EQ(GetLinkedElements(a, LinkParent).GetSize(), 1u);
    EXPECT_TRUE(GetLinkedElements(a, LinkChild).IsEmpty());
    EXPECT_EQ(static_cast<int>(LinkSlopeSurface), 16);
}
