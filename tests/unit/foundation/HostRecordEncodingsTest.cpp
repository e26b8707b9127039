// Stream encodings of host element and parameter records: round trips of every record part, the
// older versions the reader accepts, byte-level details, and bad streams that fail and change nothing.
#include <cstring>
#include <functional>
#include <random>

#include "HostFixture.hpp"
#include "foundation/HostRecordEncodings.hpp"
#include "foundation/RARUrud.hpp"
#include "StoredDefaults.hpp"

using namespace FoundationTest;

namespace {

using Bytes = std::vector<unsigned char>;

// Writes values in order; false at the first failure.
template <class... T>
bool Put(CDataRecorder& r, const T&... values)
{
    // The fold runs from left to right and stops at the first failed write. The static type of an
    // argument picks its width in the stream, hence the many casts to short in the callers: a bare
    // 0 is written as an int.
    return (... && (r << values));
}

// Writes with a counting pass first, then into memory of exactly that size.
Bytes Write(const std::function<bool(CDataRecorder&)>& write)
{
    // The callback runs twice, so it must write the same number of bytes both times. Values may
    // differ between the passes: a callback that calls APINewGuid writes another guid of the same
    // size.
    CDataRecorder counter;
    counter.SetRecordType(RecCountBinary);
    EXPECT_TRUE(write(counter));
    Bytes bytes(counter.GetPosition());
    CDataRecorder mem;
    mem.SetRecordType(RecMemoryBinary);
    mem.SetDataStream(bytes.empty() ? nullptr : bytes.data(), static_cast<UInt32>(bytes.size()));
    EXPECT_TRUE(write(mem));
    // Both passes have to agree on the size, otherwise the buffer has an unwritten tail or was too
    // small.
    EXPECT_EQ(mem.GetPosition(), bytes.size());
    return bytes;
}

// Memory reader over a test's bytes. The recorder is given a raw pointer, so the vector must
// outlive the Reader and must not be resized meanwhile; the non-const reference also keeps
// temporaries from binding.
struct Reader {
    explicit Reader(Bytes& bytes)
    {
        rec.SetRecordType(RecMemoryBinary);
        rec.SetDataStream(bytes.empty() ? nullptr : bytes.data(), static_cast<UInt32>(bytes.size()));
    }
    CDataRecorder rec;
};

// Sizes in memory, not in the stream, for the memcmp in ExpectCarriedEqual. A new kind needs a
// case here and in FillCarried: with the 0 from the end, memcmp would compare nothing and report
// equality.
size_t KindSize(API_RecordFieldKind k)
{
    using K = API_RecordFieldKind;
    switch (k) {
        case K::Int16: return 2;
        case K::Int32:
        case K::UInt32:
        case K::Index: return 4;
        case K::Double: return 8;
        case K::Bool:
        case K::Byte: return 1;
        case K::Guid: return 16;
        case K::StoryVisibility: return sizeof(API_StoryVisibility);
        case K::ExtendedPen: return sizeof(API_ExtendedPenType);
        case K::NoteType: return sizeof(API_NoteType);
        case K::MarkerData: return sizeof(API_MarkerData);
        case K::DimBase: return sizeof(API_DimBase);
        case K::Polygon: return sizeof(API_Polygon);
        case K::HatchOrientation: return sizeof(API_HatchOrientation);
        case K::RGBColor: return sizeof(API_RGBColor);
        case K::LinkToSettings: return sizeof(API_LinkToSettings);
        case K::PenOverride: return sizeof(API_PenOverrideType);
        case K::Coord: return sizeof(API_Coord);
        case K::Coord3D: return sizeof(API_Coord3D);
        case K::Tranmat: return sizeof(API_Tranmat);
    }
    return 0;
}

// The fields the stream carries for a record part: every offset the host maps for it.
std::vector<const API_RecordField*> CarriedFields(Int32 recordType)
{
    std::vector<const API_RecordField*> out;
    // Offsets without a field give null and are skipped, so the result is in ascending offset
    // order. The probe ends at 1023; a field mapped beyond that would go untested.
    for (Int32 off = 0; off < 1024; ++off)
        if (const API_RecordField* f = API_FindRecordField(recordType, off)) out.push_back(f);
    return out;
}

// Fills every carried field with values that fit the stream's widths.
void FillCarried(API_Element& e, Int32 recordType, std::mt19937& rng)
{
    // Gives -30000 to 29999, which fits 16 bits. Int32 and Index fields take their values from it
    // too, because the stream narrows some of them to 16 bits and a larger number would not come
    // back.
    auto small = [&] { return static_cast<Int16>(static_cast<int>(rng() % 60000) - 30000); };
    // Finite values between about -1003 and 1003, mostly with a fraction, so a value cut to an
    // integer or to single precision shows up in the comparison.
    auto real = [&] { return static_cast<double>(static_cast<int>(rng() % 2000000) - 1000000) / 997.0; };
    auto flag = [&] { return (rng() & 1) != 0; };
    for (const API_RecordField* f : CarriedFields(recordType)) {
        // Record type 0 stands for the header here. A random type would make the stream choose
        // another element part than the one being tested.
        if (recordType == 0 && f->offset == 0) continue;  // the element type stays
        // A field has two positions: offset is the key in the host's map, memberOffset the place
        // inside API_Element. Memory access must use the second.
        char* p = reinterpret_cast<char*>(&e) + f->memberOffset;
        using K = API_RecordFieldKind;
        switch (f->kind) {
            case K::Int16: *reinterpret_cast<Int16*>(p) = small(); break;
            case K::Int32:
            case K::Index: *reinterpret_cast<Int32*>(p) = small(); break;
            case K::UInt32: *reinterpret_cast<UInt32*>(p) = rng(); break;
            case K::Double: *reinterpret_cast<double*>(p) = real(); break;
            case K::Bool: *reinterpret_cast<bool*>(p) = flag(); break;
            case K::Byte: *reinterpret_cast<UInt8*>(p) = static_cast<UInt8>(rng()); break;
            case K::Guid: *reinterpret_cast<API_Guid*>(p) = APINewGuid(); break;
            case K::StoryVisibility: *reinterpret_cast<API_StoryVisibility*>(p) = {flag(), flag(), flag(), small(), small()}; break;
            case K::ExtendedPen: *reinterpret_cast<API_ExtendedPenType*>(p) = {small(), small()}; break;
            // Members are set one at a time, leaving padding and the rest of noteText as the fresh
            // record had them; ExpectCarriedEqual compares the whole struct with memcmp. Members
            // filled straight from rng(), such as noteFont, need their full 32 bits in the stream.
            case K::NoteType: {
                auto& n = *reinterpret_cast<API_NoteType*>(p);
                n.notePen = small();
                n.noteStyle = small();
                n.noteFont = static_cast<Int32>(rng());
                n.noteSize = real();
                n.noteAngle = real();
                n.notePos = {real(), real()};
                std::strcpy(n.noteText, "Note 23");
                n.noteAnchor = small();
                n.noteFixed = flag();
                n.noteFrame = small();
                n.noteBackground = flag();
                n.noteUseLeader = flag();
                n.noteLeaderPen = small();
                n.noteLeaderShape = small();
                break;
            }
            case K::MarkerData: *reinterpret_cast<API_MarkerData*>(p) = {small(), small(), real()}; break;
            // Set member by member for the same reason as the note. inIndex and line use the full
            // 32-bit range, whereas base, node_typ and node_status stay within 16 bits.
            case K::DimBase: {
                auto& d = *reinterpret_cast<API_DimBase*>(p);
                d.base = small();
                d.onHotspot = flag();
                d.special = static_cast<UInt8>(rng());
                d.inIndex = static_cast<Int32>(rng());
                d.guid = APINewGuid();
                d.line = rng();
                d.node_typ = small();
                d.node_status = small();
                d.loc = {real(), real()};
                d.loc3D = {real(), real(), real()};
                break;
            }
            case K::Polygon: *reinterpret_cast<API_Polygon*>(p) = {static_cast<Int32>(rng()), small(), small()}; break;
            case K::HatchOrientation: {
                auto& h = *reinterpret_cast<API_HatchOrientation*>(p);
                h.type = small();
                h.flags = small();
                h.kind = static_cast<Int32>(rng());
                h.origo = {real(), real()};
                h.matrix00 = real();
                h.matrix01 = real();
                h.matrix10 = real();
                h.matrix11 = real();
                h.innerRadius = real();
                break;
            }
            case K::RGBColor: *reinterpret_cast<API_RGBColor*>(p) = {real(), real(), real()}; break;
            case K::LinkToSettings: *reinterpret_cast<API_LinkToSettings*>(p) = {small(), flag()}; break;
            case K::PenOverride: *reinterpret_cast<API_PenOverrideType*>(p) = {small(), small(), flag(), flag()}; break;
            case K::Coord: *reinterpret_cast<API_Coord*>(p) = {real(), real()}; break;
            case K::Coord3D: *reinterpret_cast<API_Coord3D*>(p) = {real(), real(), real()}; break;
            case K::Tranmat:
                // Visits the whole matrix, so a coefficient that is lost or swapped on the way
                // shows up.
                for (double& d : reinterpret_cast<API_Tranmat*>(p)->tmx) d = real();
                break;
        }
    }
}

void ExpectCarriedEqual(const API_Element& a, const API_Element& b, Int32 recordType)
{
    // Looks at carried fields alone; what the stream leaves out may differ between the two records
    // without failing here.
    for (const API_RecordField* f : CarriedFields(recordType)) {
        const char* pa = reinterpret_cast<const char*>(&a) + f->memberOffset;
        const char* pb = reinterpret_cast<const char*>(&b) + f->memberOffset;
        // Kinds with padding bytes compare member by member: what padding holds is unspecified.
        if (f->kind == API_RecordFieldKind::StoryVisibility) {
            const auto& va = *reinterpret_cast<const API_StoryVisibility*>(pa);
            const auto& vb = *reinterpret_cast<const API_StoryVisibility*>(pb);
            EXPECT_TRUE(va.showOnHome == vb.showOnHome && va.showAllAbove == vb.showAllAbove &&
                        va.showAllBelow == vb.showAllBelow && va.showRelAbove == vb.showRelAbove &&
                        va.showRelBelow == vb.showRelBelow)
                << "record " << recordType << " offset " << f->offset;
        } else if (f->kind == API_RecordFieldKind::LinkToSettings) {
            const auto& la = *reinterpret_cast<const API_LinkToSettings*>(pa);
            const auto& lb = *reinterpret_cast<const API_LinkToSettings*>(pb);
            EXPECT_TRUE(la.linkKind == lb.linkKind && la.linked == lb.linked) << "record " << recordType << " offset " << f->offset;
        } else {
            // A bitwise comparison, so doubles must return exactly, not just closely.
            EXPECT_EQ(std::memcmp(pa, pb, KindSize(f->kind)), 0) << "record " << recordType << " offset " << f->offset;
        }
    }
}

class RecordEncodings : public HostTest {};

// ---- element records ------------------------------------------------------------------------------------------

TEST_F(RecordEncodings, EveryStoredElementPartRoundTrips)
{
    // The fixed seed gives the same field values in each run, so a failure can be repeated.
    std::mt19937 rng(11);
    struct Part {
        API_ElemTypeID type;
        size_t bytes;
    };
    // A size of 0 means that the stream length is not checked for that type. The three line kinds
    // share one length, 69 bytes.
    for (const Part& part : {Part{API_ObjectID, 216}, Part{API_DimensionID, 0}, Part{API_HatchID, 0}, Part{API_MorphID, 0},
                             Part{API_LineID, 69}, Part{API_PolyLineID, 69}, Part{API_SplineID, 69}}) {
        SCOPED_TRACE(part.type);
        API_Element e;
        e.header.typeID = part.type;
        // The header is filled first, then the fields of the element's own part; typeID was set
        // before and is left alone by both calls.
        FillCarried(e, 0, rng);
        FillCarried(e, part.type, rng);
        CDataRecorder* used = nullptr;
        Bytes bytes = Write([&](CDataRecorder& r) {
            used = &r;
            return r << e;
        });
        if (part.bytes != 0) {
            EXPECT_EQ(bytes.size(), part.bytes);
        }
        // The version byte leads the record, and new records are written as 0xE9.
        EXPECT_EQ(bytes[0], 0xE9);
        Reader reader(bytes);
        API_Element back;
        ASSERT_TRUE(reader.rec >> back);
        // recordVersion is signed: 0xE9 is 233 as an unsigned byte but -23 as Int8, so without the
        // cast the comparison would fail.
        EXPECT_EQ(reader.rec.recordVersion, static_cast<Int8>(0xE9));
        // The reader must stop exactly at the end, because in a longer stream the next value
        // starts there.
        EXPECT_EQ(reader.rec.GetPosition(), bytes.size());
        ExpectCarriedEqual(e, back, 0);
        ExpectCarriedEqual(e, back, part.type);
        EXPECT_EQ(back.header.typeID, part.type);
    }
}

TEST_F(RecordEncodings, FieldsTheStreamDoesNotCarryKeepTheReadersValues)
{
    API_Element line;
    line.header.typeID = API_LineID;
    line.header.variationID = static_cast<Int32>(FourCC("SYMB"));  // kept in 16 bits, restored on reading
    line.line.begC = {1, 2};
    Bytes bytes = Write([&](CDataRecorder& r) { return r << line; });
    // No type is set here: it comes from the stream. The coordinates differ from the written {1,
    // 2}, so it is clear whose values survive.
    API_Element target;
    target.line.begC = {7, 8};
    target.line.endC = {9, 10};
    Reader reader(bytes);
    ASSERT_TRUE(reader.rec >> target);
    // A reader that started from a blank record, or copied a whole one over the target, would lose
    // the 7 and the 10.
    EXPECT_EQ(target.line.begC.x, 7.0);
    EXPECT_EQ(target.line.endC.y, 10.0);
    EXPECT_EQ(target.header.variationID, static_cast<Int32>(FourCC("SYMB")));
}

// Hand-written records of older versions: the header fields in stream order with 16-bit indices.
void OldHeader(CDataRecorder& r, bool versionByte, unsigned char version, short layer, short type)
{
    // Without this byte the record opens directly with the drawing index 3. The test below expects
    // the reader to recognise that and to report version 0xEF.
    if (versionByte) r << version;
    const API_Guid group = APIGuidFromString("{11111111-2222-3333-4444-555555555555}");
    // drawing index (field 2), story, group, own guid, has memo, hotlink
    Put(r, static_cast<unsigned char>(3), static_cast<short>(2), group, APINULLGuid, true, APINULLGuid);
    // Four more bytes, for the record without a version byte and for 0xEF, but not for 0xEE or
    // 0xEA. No test checks the number itself; if it were not skipped, the layer and what follows
    // would be read from the wrong place.
    if (!versionByte || version == 0xEF) r << 12345;  // the extra int32 of the oldest records
    // layer (16 bits), member id, renovation status (16 bits), element type, lock, variation
    Put(r, layer, static_cast<short>(4), static_cast<short>(-1), type, static_cast<short>(0), static_cast<short>(0));
}

TEST_F(RecordEncodings, OlderVersionsAreRead)
{
    struct Old {
        const char* what;
        bool versionByte;
        unsigned char version;
    };
    // Version numbers count downwards: 0xEF is the oldest here and 0xE9 the one written today. The
    // tests for >= 0xEE below therefore mean "this old or older" and hold for the first three
    // cases, not for 0xEA.
    for (const Old& o : {Old{"no version byte", false, 0xEF}, Old{"version 0xEF", true, 0xEF}, Old{"version 0xEE", true, 0xEE},
                         Old{"version 0xEA", true, 0xEA}}) {
        SCOPED_TRACE(o.what);
        Bytes bytes = Write([&](CDataRecorder& r) {
            // The layer -1 goes out as a 16-bit value, to see whether the reader widens it with
            // its sign.
            OldHeader(r, o.versionByte, o.version, -1, API_ObjectID);
            const short z = 0;
            r << 0.5;                                                   // angle
            if (o.version >= 0xEE) r << static_cast<unsigned char>(9);  // the older object layout: a byte,
            r << static_cast<short>(1);                                 // fix point
            if (o.version >= 0xEE) Put(r, "old name", APINewGuid());    // ... a text and a guid
            Put(r, 1.25, 0, 0.0, 0.0, 0.0);                            // level, owner kind, offsets
            Put(r, false, z, z, false);
            r << static_cast<short>(-1);                                // library index (16 bits)
            Put(r, 3.0, 4.0);                                           // position
            Put(r, APINULLGuid, z, static_cast<short>(1), 0.0, 0.0);
            Put(r, false, z, z, static_cast<short>(2), z);
            Put(r, false, false, false, false, false);
            Put(r, true, false, false, z, z);                           // story visibility
            Put(r, 2.0, 3.0);                                           // A, B
            return true;
        });
        Reader reader(bytes);
        API_Element e;
        ASSERT_TRUE(reader.rec >> e);
        // Shows that the fields found just in the older layouts were skipped by their exact
        // length.
        EXPECT_EQ(reader.rec.GetPosition(), bytes.size());
        EXPECT_EQ(reader.rec.recordVersion, static_cast<Int8>(o.version));
        EXPECT_EQ(e.header.drwIndex, 3);
        EXPECT_EQ(e.header.floorInd, 2);
        // The 16-bit -1 must become -1 in the wider field and not 65535; the renovation status and
        // the library index are checked for the same.
        EXPECT_EQ(e.header.layer, -1);
        EXPECT_EQ(e.header.renovationStatus, -1);
        EXPECT_EQ(e.header.typeID, API_ObjectID);
        EXPECT_EQ(e.object.libInd, -1);
        EXPECT_EQ(e.object.angle, 0.5);
        EXPECT_EQ(e.object.level, 1.25);
        EXPECT_EQ(e.object.pos.y, 4.0);
        EXPECT_EQ(e.object.xRatio, 2.0);
        EXPECT_EQ(e.object.yRatio, 3.0);
        EXPECT_TRUE(e.object.visibility.showOnHome);
    }
}

TEST_F(RecordEncodings, BadElementRecordsFailAndChangeNothing)
{
    API_Element good;
    good.header.typeID = API_HatchID;
    std::strcpy(good.hatch.note.noteText, "fill");
    Bytes bytes = Write([&](CDataRecorder& r) { return r << good; });

    API_Element target;
    // A value the stream does not hold, so a header copied too early would be noticed.
    target.header.layer = 77;
    const API_Element before = target;
    // Takes the bytes by value, since Reader needs a modifiable vector of its own. A refused
    // record must leave the target untouched to the last byte and the stream position back at the
    // start.
    auto expectUnchanged = [&](Bytes b, const char* what) {
        Reader reader(b);
        EXPECT_FALSE(reader.rec >> target) << what;
        EXPECT_EQ(std::memcmp(&target, &before, sizeof target), 0) << what;
        EXPECT_EQ(reader.rec.GetPosition(), 0u) << what;
    };
    // With one byte missing the failure comes at the very end, when nearly the whole record has
    // been decoded; this catches a reader that stores fields as it goes.
    expectUnchanged(Bytes(bytes.begin(), bytes.end() - 1), "cut short");
    Bytes unknown = bytes;
    unknown[0] = 0xE8;  // newer than any version known
    expectUnchanged(unknown, "unknown version");
    // 0xE8 and 0xF0 lie just outside the span from 0xE9 to 0xEF, the newest and oldest versions
    // read in these tests.
    unknown[0] = 0xF0;
    expectUnchanged(unknown, "older than any version known");

    // A note text longer than its 72-byte field (the text follows the note position).
    API_Element fill;
    fill.header.typeID = API_HatchID;
    // The second number serves as a landmark in the bytes: 456.25 is exact in binary, so it can be
    // searched for with ==.
    fill.hatch.note.notePos = {123.5, 456.25};
    Bytes longText = Write([&](CDataRecorder& r) { return r << fill; });
    size_t textAt = 0;
    // Tries each byte position, as stream values need not be aligned; memcpy makes such a read
    // legal. The text starts right behind the eight bytes that match.
    for (size_t i = 0; i + 8 <= longText.size() && textAt == 0; ++i) {
        double d;
        std::memcpy(&d, &longText[i], 8);
        if (d == 456.25) textAt = i + 8;
    }
    ASSERT_NE(textAt, 0u);
    ASSERT_EQ(longText[textAt], 0);  // the int32 length of the empty text
    const std::string text(80, 'x');
    // The length is set to 80 and 80 characters are put in behind its four bytes. The record is
    // complete again, so the refusal can come just from the 72-byte field and not from missing
    // data.
    Int32 len = static_cast<Int32>(text.size());
    std::memcpy(&longText[textAt], &len, 4);
    longText.insert(longText.begin() + static_cast<std::ptrdiff_t>(textAt + 4), text.begin(), text.end());
    expectUnchanged(longText, "note text too long");
}

TEST_F(RecordEncodings, SubRecordByteOrder)
{
    API_HatchOrientation h{};
    h.type = 1;
    h.matrix00 = 1.5;
    h.matrix01 = 2.5;  // at 40
    h.matrix10 = 3.5;  // at 48
    h.matrix11 = 4.5;
    Bytes bytes = Write([&](CDataRecorder& r) { return r << h; });
    // Type and flags take two bytes each, the kind four and the origin 16, so the five doubles
    // start at byte 24 and the record ends at 64.
    ASSERT_EQ(bytes.size(), 2u + 2 + 4 + 16 + 5 * 8);
    double d[3];
    std::memcpy(d, &bytes[24], sizeof d);
    EXPECT_EQ(d[0], 1.5);
    EXPECT_EQ(d[1], 3.5);  // the double at 48 comes before the one at 40
    EXPECT_EQ(d[2], 2.5);
    Reader reader(bytes);
    API_HatchOrientation back{};
    ASSERT_TRUE(reader.rec >> back);
    // The writer and the reader must swap the same pair. With distinct values, a swap on one side
    // alone would exchange 2.5 and 3.5 here.
    EXPECT_EQ(back.matrix01, 2.5);
    EXPECT_EQ(back.matrix10, 3.5);

    API_OverriddenAttribute attr{-1, true};
    Bytes ab = Write([&](CDataRecorder& r) { return r << attr; });
    // Five bytes are expected, whatever padding the struct has in memory.
    EXPECT_EQ(ab.size(), 5u);
    API_Tranmat m{};
    for (int i = 0; i < 12; ++i) m.tmx[i] = i;
    Bytes mb = Write([&](CDataRecorder& r) { return r << m; });
    Reader mr(mb);
    API_Tranmat mback{};
    ASSERT_TRUE(mr.rec >> mback);
    // The last of the twelve coefficients is right only if the eleven before it were read at full
    // width.
    EXPECT_EQ(mback.tmx[11], 11.0);
}

// ---- parameter records ------------------------------------------------------------------------------------------

TEST_F(RecordEncodings, ParameterListsRoundTrip)
{
    API_AddParType arr = RealArray("pArray", 2, 3, {1, 2, 3, 4, 5, 6});
    // Six empty texts for 2 x 3 cells: descriptions survive a round trip only with one text per
    // cell. The handle passes into the list together with the record.
    arr.arrayDescriptions = reinterpret_cast<char16_t**>(TextsHandle(std::vector<std::u16string>(6, u"")));
    arr.flags = API_ParFlg_Fixed;
    API_AddParType text = Text("tName", u"Spot \u00e9");
    // Four units without a terminator; the zero fill in Real ends the text.
    std::copy_n(u"Name", 4, text.uDescname);
    std::copy_n(u"shown", 5, text.valueDescription);
    API_AddParType title = Text("title", u"T");
    // Built as a text first, so that the value storage holds units and not a number when the type
    // becomes a title.
    title.typeID = APIParT_Title;
    API_AddParType sep = Real("sep", 0, APIParT_Separator);
    // The order matters below: the record with descriptions is number 1, and the count written is
    // 8.
    API_AddParType** list = List({Real("A", 1.5, APIParT_Length, 0), arr, text, title, sep,
                                  RealArray("flat", 3, 0, {7, 8, 9}), TextArray("tList", 2, 1, {u"a", u"bc"}),
                                  Real("bShow", 1, APIParT_Boolean, 7)});
    Bytes bytes = Write([&](CDataRecorder& r) { return r << list; });
    // count, then the first record with its marker E9 FF FF FF
    EXPECT_EQ(bytes[0], 8);
    // Read as a little-endian int32 these bytes are -23. A record without marker has its type in
    // the same place, so the marker has to be a number that no parameter type uses.
    EXPECT_EQ((std::vector<unsigned char>(bytes.begin() + 4, bytes.begin() + 8)), (std::vector<unsigned char>{0xE9, 0xFF, 0xFF, 0xFF}));

    Reader reader(bytes);
    API_AddParType** back = nullptr;
    ASSERT_TRUE(reader.rec >> &back);
    // Stops the test on a wrong count, because the loop reads eight records from both lists.
    ASSERT_EQ(Count(back), 8);
    for (Int32 i = 0; i < 8; ++i) {
        const API_AddParType& a = (*list)[i];
        const API_AddParType& b = (*back)[i];
        SCOPED_TRACE(a.name);
        EXPECT_EQ(std::string(a.name), std::string(b.name));
        EXPECT_EQ(a.typeID, b.typeID);
        EXPECT_EQ(a.typeMod, b.typeMod);
        EXPECT_EQ(a.index, b.index);
        EXPECT_EQ(a.dim1, b.dim1);
        EXPECT_EQ(a.dim2, b.dim2);
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(std::u16string(a.uDescname), std::u16string(b.uDescname));
        EXPECT_EQ(std::u16string(a.valueDescription), std::u16string(b.valueDescription));
        EXPECT_TRUE(RARUrud::IsSameParamValue(a, b, false));
        if (a.typeMod == API_ParArray) {
            // Compares the sizes in bytes as well, so trailing extra data in an array handle is
            // caught.
            EXPECT_EQ(BMGetHandleSize(a.value.array), BMGetHandleSize(b.value.array));
        }
    }
    EXPECT_EQ(Texts(reinterpret_cast<GSHandle>((*back)[1].arrayDescriptions)).size(), 6u);
    // The list and its nested handles are freed now, because back receives the next list.
    ACAPI_DisposeAddParHdl(&back);

    // Three records read back as a handle of 4800 bytes; a null list is written as count 0.
    API_AddParType** three = List({Real("a", 1), Real("b", 2), Real("c", 3)});
    Bytes b3 = Write([&](CDataRecorder& r) { return r << three; });
    Reader r3(b3);
    ASSERT_TRUE(r3.rec >> &back);
    // 4800 / 3 pins the record size at 1600 bytes; a change to API_AddParType would show here.
    EXPECT_EQ(BMGetHandleSize(reinterpret_cast<GSHandle>(back)), 4800);
    ACAPI_DisposeAddParHdl(&back);
    ACAPI_DisposeAddParHdl(&three);
    // The cast picks the list overload; a bare nullptr names no type.
    EXPECT_EQ(Write([&](CDataRecorder& r) { return r << static_cast<API_AddParType**>(nullptr); }), (Bytes{0, 0, 0, 0}));
    ACAPI_DisposeAddParHdl(&list);
}

// A record as written by releases before the marker: no second text, no descriptions.
void UnmarkedRecord(CDataRecorder& r, int type, const char* name, int dim1, int dim2)
{
    // A one-letter description with its closing zero, which the reader returns as "D".
    const unsigned short desc[] = {'D', 0};
    const short z = 0;
    // The 4 is the parameter index. The value is left out, so the caller must write it next, in
    // the form that fits the type.
    Put(r, type, static_cast<short>(4), z, name, desc, dim1, dim2, z, z, 0);
}

TEST_F(RecordEncodings, OlderAndOddParameterRecords)
{
    // Without marker.
    Bytes plain = Write([&](CDataRecorder& r) {
        UnmarkedRecord(r, APIParT_RealNum, "old", 0, 0);
        return r << 2.5;
    });
    // Used for two reads in a row; neither gives it a handle, so nothing needs freeing between
    // them.
    API_AddParType p;
    {
        Reader reader(plain);
        ASSERT_TRUE(reader.rec >> p);
        EXPECT_EQ(reader.rec.GetPosition(), plain.size());
    }
    EXPECT_EQ(p.value.real, 2.5);
    EXPECT_EQ(p.index, 4);
    EXPECT_EQ(std::u16string(p.uDescname), u"D");
    EXPECT_EQ(p.arrayDescriptions, nullptr);

    // A text value of 300 units reads back as its first 255.
    Bytes longValue = Write([&](CDataRecorder& r) {
        UnmarkedRecord(r, APIParT_CString, "t", 0, 0);
        // A text value is its number of units followed by the raw units: 300, then 600 bytes.
        r << 300;
        std::vector<unsigned short> units(300, 'q');
        return r.SaveData(units.data(), 600);
    });
    {
        Reader reader(longValue);
        ASSERT_TRUE(reader.rec >> p);
    }
    // A value that is too long is shortened, whereas a name or a description that is too long
    // makes the read fail, as the next test shows.
    EXPECT_EQ(std::u16string(p.value.uStr).size(), 255u);

    // Descriptions that do not hold one text per cell become empty texts; a flat list counts one
    // column.
    auto withDescriptions = [&](int dim1, int dim2, const std::vector<std::u16string>& texts) {
        // The number of cells is dim1 times dim2, with a dim2 of 0 counted as one column: 2 x 3
        // needs six values and 3 x 0 needs three.
        API_AddParType a = RealArray("d", dim1, dim2, std::vector<double>(static_cast<size_t>(dim1) * std::max(dim2, 1), 1.0));
        a.arrayDescriptions = reinterpret_cast<char16_t**>(TextsHandle(texts));
        Bytes b = Write([&](CDataRecorder& r) { return r << a; });
        Release(a);
        Reader reader(b);
        API_AddParType back;
        EXPECT_TRUE(reader.rec >> back);
        std::vector<std::u16string> got = Texts(reinterpret_cast<GSHandle>(back.arrayDescriptions));
        // The texts have been copied out by now, so the handles of the record read back can go.
        Release(back);
        return got;
    };
    // Four texts for six cells: none of the four is kept, and six empty ones take their place.
    EXPECT_EQ(withDescriptions(2, 3, {u"a", u"b", u"c", u"d"}), std::vector<std::u16string>(6, u""));
    EXPECT_EQ(withDescriptions(3, 0, {u"a", u"b", u"c"}), (std::vector<std::u16string>{u"a", u"b", u"c"}));
    EXPECT_EQ(withDescriptions(1, 2, {u"x", u"y"}), (std::vector<std::u16string>{u"x", u"y"}));
}

TEST_F(RecordEncodings, BadParameterStreamsFailAndChangeNothing)
{
    // A live list to read into. Failed reads must neither free nor replace it, and it is disposed
    // of at the end of the test.
    API_AddParType** sentinel = List({Real("keep", 1)});
    auto expectListUnchanged = [&](Bytes b, const char* what, bool result = false) {
        // Counted before the read, so a handle allocated for a refused list and then forgotten is
        // found at once.
        const Int32 handles = HostEmu::LiveHandleCount();
        // The reader gets a copy of the pointer, which leaves sentinel intact for the comparison.
        API_AddParType** h = sentinel;
        Reader reader(b);
        EXPECT_EQ(reader.rec >> &h, result) << what;
        EXPECT_EQ(h, sentinel) << what;
        EXPECT_EQ(HostEmu::LiveHandleCount(), handles) << what;
        if (!result) {
            EXPECT_EQ(reader.rec.GetPosition(), 0u) << what;
        }
    };
    // An empty list counts as success, yet the target keeps its old list and is not cleared.
    expectListUnchanged(Bytes{0, 0, 0, 0}, "count 0", true);
    expectListUnchanged(Write([](CDataRecorder& r) { return r << 40000; }), "count 40000");
    expectListUnchanged(Write([](CDataRecorder& r) { return r << -3; }), "negative count");
    // Announces 39999 records with eight bytes behind the count.
    expectListUnchanged(Write([](CDataRecorder& r) { return (r << 39999) && (r << 1.0); }), "count beyond the data");

    API_AddParType** two = List({RealArray("arr", 2, 2, {1, 2, 3, 4}), Text("t", u"text")});
    Bytes good = Write([&](CDataRecorder& r) { return r << two; });
    ACAPI_DisposeAddParHdl(&two);
    // The cuts fall on the last byte, in the middle and at byte 10, which is two bytes past the
    // count and the first marker. In the longest one the array of the first record is already
    // complete, so its handle must be freed again.
    for (size_t cut : {good.size() - 1, good.size() / 2, size_t(10)})
        expectListUnchanged(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)), "cut short");

    // A name longer than its field, a description longer than 256 units, oversized array and
    // description sizes.
    API_AddParType single;
    // Real zeroes the record, which makes the memcmp over the whole struct meaningful.
    const API_AddParType before = Real("old", 9);
    single = before;
    auto expectRecordUnchanged = [&](Bytes b, const char* what) {
        Reader reader(b);
        EXPECT_FALSE(reader.rec >> single) << what;
        EXPECT_EQ(std::memcmp(&single, &before, sizeof single), 0) << what;
    };
    // The name has 41 characters. Real would cut such a name, but the stream reader must refuse
    // the record.
    expectRecordUnchanged(Write([](CDataRecorder& r) {
                              UnmarkedRecord(r, APIParT_RealNum, "a_name_that_is_far_too_long_for_its_field", 0, 0);
                              return r << 1.0;
                          }),
                          "name too long");
    // Written by hand because UnmarkedRecord has a fixed description. The rest of the record is
    // complete, so nothing but the 300 units can cause the failure.
    expectRecordUnchanged(Write([](CDataRecorder& r) {
                              const short z = 0;
                              Put(r, static_cast<int>(APIParT_RealNum), z, z, "n");
                              std::vector<unsigned short> desc(300, 'd');
                              desc.push_back(0);
                              // Put needs a pointer to terminated units here to reach the text
                              // overload.
                              const unsigned short* d = desc.data();
                              return Put(r, d, 0, 0, z, z, 0, 1.0);
                          }),
                          "description too long");
    expectRecordUnchanged(Write([](CDataRecorder& r) {
                              r << HostRecordEncoding::kParameterMarker;
                              UnmarkedRecord(r, APIParT_RealNum, "arr", 1, 1);
                              const unsigned short none[] = {0};
                              // second text, no descriptions, then array bytes the stream does not hold
                              return Put(r, none, 0, 1000);
                          }),
                          "array size beyond the data");
    // Descriptions the stream does not hold, then a whole one-cell value: refused before any
    // allocation (the next one is set to fail, and it is still pending afterwards).
    Bytes oversized = Write([](CDataRecorder& r) {
        r << HostRecordEncoding::kParameterMarker;
        UnmarkedRecord(r, APIParT_RealNum, "arr", 1, 1);
        const unsigned short none[] = {0};
        // Announces 1000 bytes of descriptions while 12 bytes follow: the array size of 8 and one
        // double.
        return Put(r, none, 1000, 8, 1.0);
    });
    // Armed after the stream has been written and just before the read, so an allocation by the
    // reader would use up the failure.
    HostEmu::FailAllocationAfter(1);
    expectRecordUnchanged(oversized, "description size beyond the data");
    GSHandle probe = BMAllocateHandle(8);
    // Disarmed before the result is looked at, so that later allocations work again.
    HostEmu::FailAllocationAfter(0);
    EXPECT_EQ(probe, nullptr) << "the oversized description size was allocated";
    // A handle is obtained here if the reader has already used up the failure; freeing it keeps
    // the leak check in TearDown from reporting a second error.
    if (probe) BMKillHandle(&probe);
    ACAPI_DisposeAddParHdl(&sentinel);
}

// ---- stored defaults ------------------------------------------------------------------------------------------------

TEST_F(RecordEncodings, StoredDefaultObjectRoundTrips)
{
    // The default of one element kind as the per-user settings keep it: the element record and its
    // parameter list after three other values.
    API_Element def;
    def.header.typeID = API_ObjectID;
    API_ElementMemo memo{};
    ASSERT_EQ(RARUrud::GetDefaultElement(&def, &memo), NoError);
    // The handles that came with the default are freed first, because memo.params is about to
    // point to the parameters of the test part.
    ACAPI_DisposeElemMemoHdls(&memo);
    double a = 0, b = 0;
    Int32 n = 0;
    ASSERT_EQ(ACAPI_LibPart_GetParams(testPart, &a, &b, &n, &memo.params), NoError);
    // Done before writing, because the record read back is compared with def itself.
    TestSupport::MarkStoredDefault(def, testPart);
    Bytes bytes = Write([&](CDataRecorder& r) {
        return (r << static_cast<short>(1)) && (r << static_cast<short>(2)) && (r << static_cast<short>(0)) && (r << true) &&
               (r << def) && (r << memo.params);
    });
    Reader reader(bytes);
    short version = 0, user = 0, mode = 0;
    bool autoInfo = false;
    API_Element back;
    API_AddParType** params = nullptr;
    // The variables have the types that were written, three shorts and a bool; another width would
    // shift the element record behind them.
    ASSERT_TRUE((reader.rec >> version) && (reader.rec >> user) && (reader.rec >> mode) && (reader.rec >> autoInfo));
    ASSERT_TRUE(reader.rec >> back);
    ASSERT_TRUE(reader.rec >> &params);
    TestSupport::ExpectSameStoredDefault(back, def);
    EXPECT_TRUE(RARUrud::IsSameAddParams(params, memo.params));
    for (Int32 i = 0; i < Count(params); ++i) EXPECT_TRUE(RARUrud::IsSameParamValue((*params)[i], (*memo.params)[i], false));
    // The list read back is separate from the one in memo, so both have to be freed.
    ACAPI_DisposeAddParHdl(&params);
    ACAPI_DisposeElemMemoHdls(&memo);
}

}  // namespace
