/*
 * Tests CDataStorage against an emulated host: small Sample records are written to handles,
 * preferences, module data, files and element user data, then read back and compared. Payload and
 * Record build the expected bytes by hand, so the layout itself is checked and not just the round
 * trip. Streams saved through a storage object carry a marker, a platform byte and an id before
 * each payload, while the static single-record calls store the bare payload. HostFixture reloads a
 * stub add-on for each of its tests and compares the count of live handles at the end, so a test
 * must kill the handles it receives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HostApiElements.hpp"
#include "HostApiServices.hpp"
#include "foundation/CDataStorage.hpp"
#include "HostEmu.hpp"
#include "HostServices.hpp"
#include "HostWorld.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// The id is held as an integer, so its byte order in a stream depends on the platform that wrote
// it; kGlobId below is the little-endian form.
constexpr Int32 kGLOB = static_cast<Int32>(FourCC("GLOB"));
constexpr Int32 kMAIN = static_cast<Int32>(FourCC("MAIN"));

// The 24 bytes expected in front of each module record when the storage is constructed with
// "Tervalon". MarkerBytes compares them with GetHeader, and Record puts them at the start of each
// hand-made record.
const Bytes kMarker = {0x11, 0x30, 0x54, 0x65, 0x72, 0x76, 0x61, 0x6C, 0x6F, 0x6E, 0x4D, 0x6F,
                       0x64, 0x75, 0x6C, 0x20, 0x48, 0x65, 0x61, 0x64, 0x65, 0x72, 0x0C, 0x07};

// A record of an int, a double and a text; its reads are all-or-nothing.
struct Sample : IFileIO {
    int number = 0;
    double value = 0.0;
    GS::UniString name;
    // Makes Save and SaveToUserData fail before a single byte is written, to show what a failing
    // record leaves behind in the target.
    bool failSave = false;
    // Counts the calls of Load and LoadFromUserData, failed ones included. It tells a record that
    // was asked and failed from one that was not asked at all.
    int loads = 0;
    // Stays -1 until a user data read succeeds; a failed read leaves the earlier value.
    int userDataVersion = -1;
    // The recorder's storageTag as seen by the latest Save or Load. The user data methods don't
    // set it.
    UInt32 tagSeen = 0;

    Sample() = default;
    Sample(int n, double v, const char* t) : number(n), value(v), name(t) {}

    // The order number, value, name is the stored layout that Payload reproduces; changing it here
    // breaks the byte comparisons. The chain stops at the first write that fails.
    bool Write(CDataRecorder& s) const { return (s << number) && (s << value) && (s << name); }
    bool Read(CDataRecorder& s)
    {
        // Everything is read into locals first, and the members are assigned after the third read
        // has succeeded. A stream that ends inside the text therefore leaves number and value as
        // they were, which the truncation tests check.
        int n = 0;
        double v = 0.0;
        GS::UniString t;
        if (!(s >> n) || !(s >> v) || !(s >> t))
            return false;
        number = n;
        value = v;
        name = t;
        return true;
    }
    bool Save(CDataRecorder& s) override
    {
        // Noted before failSave is looked at, so the tag is recorded even for a save that is made
        // to fail.
        tagSeen = s.storageTag;
        return !failSave && Write(s);
    }
    bool Load(CDataRecorder& s) override
    {
        ++loads;
        tagSeen = s.storageTag;
        return Read(s);
    }
    bool SaveToUserData(int, CDataRecorder& s) override { return !failSave && Write(s); }
    bool LoadFromUserData(int version, CDataRecorder& s) override
    {
        // Counted before the read, so an empty or short block still raises the counter while
        // userDataVersion stays as it was.
        ++loads;
        if (!Read(s))
            return false;
        userDataVersion = version;
        return true;
    }
    // Compares just the three stored fields; counters, version and tag differ between a written
    // record and its copy. The doubles are compared exactly, which holds because their bytes are
    // stored unchanged.
    bool SameAs(const Sample& o) const { return number == o.number && value == o.value && name == o.name; }
};

// Builds the bytes that Sample::Write is expected to produce on a little-endian machine: 4 for the
// int, 8 for the double, 4 for the text length, then 2 per UTF-16 unit. The text "g" gives 16 + 2
// = 18 bytes.
Bytes Payload(int n, double v, const char16_t* text)
{
    Bytes b(4 + 8 + 4);
    std::memcpy(b.data(), &n, 4);
    std::memcpy(b.data() + 4, &v, 8);
    // The length counts UTF-16 units, not bytes, and no terminator is stored: "prefs" has length 5
    // and takes 10 bytes.
    const Int32 len = static_cast<Int32>(std::char_traits<char16_t>::length(text));
    std::memcpy(b.data() + 12, &len, 4);
    for (Int32 i = 0; i < len; ++i) {
        // Low byte first, the order of a little-endian record. The big-endian test writes its
        // payload out by hand instead.
        b.push_back(static_cast<unsigned char>(text[i] & 0xFF));
        b.push_back(static_cast<unsigned char>(text[i] >> 8));
    }
    return b;
}

// Puts one module record together: marker, platform byte, id, payload. The overhead is 24 + 1 + 4
// = 29 bytes, a sum that the size checks further down use again. The id is inserted as given, so
// the caller must pass it in the byte order of the platform.
Bytes Record(unsigned char platform, const Bytes& id, const Bytes& payload)
{
    Bytes b = kMarker;
    b.push_back(platform);
    b.insert(b.end(), id.begin(), id.end());
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}

// The id bytes in little-endian order, to go with platform byte 3. The record with platform byte 2
// spells the same id in reverse.
const Bytes kGlobId = {0x42, 0x4F, 0x4C, 0x47};
const Bytes kMainId = {0x4E, 0x49, 0x41, 0x4D};

// Copies the bytes into a new handle that the caller has to release with BMKillHandle.
GSHandle HandleOf(const Bytes& bytes)
{
    GSHandle h = BMAllocateHandle(static_cast<GSSize>(bytes.size()));
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!bytes.empty())
        std::memcpy(*h, bytes.data(), bytes.size());
    return h;
}

// Copies the contents and leaves the handle alive and owned by the caller. The handle must not be
// null, as it is dereferenced.
Bytes BytesOf(GSHandle h)
{
    const GSSize n = BMGetHandleSize(h);
    return Bytes(reinterpret_cast<unsigned char*>(*h), reinterpret_cast<unsigned char*>(*h) + n);
}

// A file in a folder of the running test's own: the tests run side by side and save projects of one name.
std::string TempPath(const char* name)
{
    // Null when no test is running; the folder is then "shared".
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const auto dir = std::filesystem::temp_directory_path() / "tervalon_foundation_tests" /
                     (test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("shared"));
    // Succeeds when the folder exists already. Files from an earlier run stay in it, so tests that
    // depend on a file being absent remove it first.
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// ---- the emulated host with a minimal add-on loaded ---------------------------------------------

API_AddonType CheckEnvironmentStub(API_EnvirParams* env)
{
    env->addOnInfo.name = GS::UniString("Storage test");
    return APIAddon_Preload;
}
GSErrCode NoErrorStub() { return NoError; }

// Loads the minimal add-on into the emulated host.
bool LoadStubAddOn(std::string* error = nullptr)
{
    // The same four entry points are used whenever a test reloads the add-on. Loading leaves the
    // stored preferences alone, so a test can unload, call this again and still find what it
    // saved.
    HostServices::EntryPoints entry;
    entry.checkEnvironment = CheckEnvironmentStub;
    entry.registerInterface = NoErrorStub;
    entry.initialize = NoErrorStub;
    entry.freeData = NoErrorStub;
    return HostServices::LoadAddOnEntryPoints(entry, TempPath("StorageTest.bundle"), error);
}

class HostFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Unloading comes first so that the project resets and the new load start with no add-on
        // in place. PreferencesRoundTrip also calls SetUp in the middle of a test, so it has to
        // work with an add-on loaded.
        HostServices::UnloadAddOn();
        HostServices::SetPreferencesFile("");
        HostWorld::ResetProject();
        HostEmu::ResetProject();
        std::string error;
        // A failed load ends SetUp here, and GoogleTest then skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(LoadStubAddOn(&error)) << error;
        HostServices::ClearStoredPreferences();
    }
    void TearDown() override
    {
        // The add-on is unloaded before the handles are counted. A handle that a test forgot to
        // kill then shows up as a difference from the starting count.
        HostServices::UnloadAddOn();
        EXPECT_EQ(HostEmu::LiveHandleCount(), liveHandlesAtStart);
    }

    // A line on the given layer, made in its own undoable command.
    static API_Guid CreateLine(API_AttributeIndex layer = 1)
    {
        API_Guid guid{};
        const GSErrCode err = ACAPI_CallUndoableCommand(GS::UniString("create"), [&]() -> GSErrCode {
            API_Element e;
            e.header.typeID = API_LineID;
            e.header.layer = layer;
            e.line.begC = API_Coord{0, 0};
            e.line.endC = API_Coord{1, 1};
            const GSErrCode r = ACAPI_Element_Create(&e, nullptr);
            // The guid is read from the header after the create call, which fills it in. It
            // travels out through the captured variable because the command itself returns just an
            // error code.
            guid = e.header.guid;
            return r;
        });
        EXPECT_EQ(err, NoError);
        return guid;
    }
    static API_Elem_Head HeaderOf(const API_Guid& guid)
    {
        // Only the guid is set; the host fills in the rest. Tests use the result both as an
        // argument for the header forms of CDataStorage and to look at lockId.
        API_Elem_Head h{};
        h.guid = guid;
        EXPECT_EQ(ACAPI_Element_GetHeader(&h), NoError);
        return h;
    }
    static bool SaveInCommand(const API_Guid& guid, int version, IFileIO& record)
    {
        // The command is given NoError whatever the store returned, so the result of SaveToElement
        // is passed out separately. It stays false if the lambda is not run.
        bool ok = false;
        ACAPI_CallUndoableCommand(GS::UniString("store"), [&]() -> GSErrCode {
            ok = CDataStorage::SaveToElement(guid, version, record);
            return NoError;
        });
        return ok;
    }

    // Set when the fixture is constructed, before SetUp. A second SetUp call inside a test
    // therefore doesn't move the baseline.
    Int32 liveHandlesAtStart = HostEmu::LiveHandleCount();
};

// ---- marker, module table ------------------------------------------------------------------------

TEST(DataStorage, MarkerBytes)
{
    CDataStorage storage("Tervalon");
    EXPECT_EQ(storage.GetHeaderLength(), 24);
    EXPECT_EQ(Bytes(storage.GetHeader(), storage.GetHeader() + 24), kMarker);
    // The name has 36 characters and is cut to 30. The length is then 2 + 30 + 14 = 46, against 2
    // + 8 + 14 = 24 for the short name.
    CDataStorage longName("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
    EXPECT_EQ(longName.GetHeaderLength(), 46);
    const std::string text(reinterpret_cast<const char*>(longName.GetHeader()) + 2, 30);
    EXPECT_EQ(text, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
    // The fixed tail follows the cut name directly at offset 2 + 30 = 32, with no padding or
    // terminator between them.
    EXPECT_EQ(std::memcmp(longName.GetHeader() + 32, "Modul Header\x0C\x07", 14), 0);
}

TEST(DataStorage, ModuleTableAndExtension)
{
    CDataStorage storage("Tervalon");
    Sample a, b;
    EXPECT_TRUE(storage.AddModule(&a, kGLOB));
    // An id can be in the table once. The second record is refused though it is a different
    // object, and the first keeps its place.
    EXPECT_FALSE(storage.AddModule(&b, kGLOB));
    ASSERT_EQ(storage.GetModules().size(), 1u);
    EXPECT_EQ(storage.GetModules()[0].io, &a);
    EXPECT_STREQ(storage.GetFileExtension(), ".bin");
    // The limit of 11 includes the dot: 1 + 10 characters fit, and one more is refused without
    // touching the extension set before.
    EXPECT_TRUE(storage.SetFileExtension(".abcdefghij"));  // 11 characters
    EXPECT_FALSE(storage.SetFileExtension(".abcdefghijk"));
    EXPECT_STREQ(storage.GetFileExtension(), ".abcdefghij");
    storage.ResetModules();
    EXPECT_TRUE(storage.GetModules().empty());
}

// ---- module stream -------------------------------------------------------------------------------

TEST_F(HostFixture, ModuleStreamLayout)
{
    Sample glob(7, 0.5, "g"), main(8, 1.5, "m");
    CDataStorage storage("Tervalon");
    // kMAIN is added before kGLOB, and the expected stream has the records in that same order:
    // they follow the calls of AddModule, with nothing before, between or after them.
    storage.AddModule(&main, kMAIN);
    storage.AddModule(&glob, kGLOB);
    // SaveToHandle allocates when it is given a null handle; the new handle belongs to the test.
    GSHandle h = nullptr;
    ASSERT_TRUE(storage.SaveToHandle(&h));
    Bytes expected = Record(3, kMainId, Payload(8, 1.5, u"m"));
    const Bytes second = Record(3, kGlobId, Payload(7, 0.5, u"g"));
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(BytesOf(h), expected);
    BMKillHandle(&h);
}

TEST_F(HostFixture, ReaderSkipsUnknownModulesAndSwapsBigEndianPayloads)
{
    // "MAIN" first (unknown to the reader), then "GLOB" written by a big-endian platform.
    Bytes stream = Record(3, kMainId, Payload(1, 2.0, u"main"));
    // Each value has its high byte first: the int is 0x0102 = 258, the next eight bytes are the
    // double nearest to pi, the text length is 2, and each character has its zero byte in front.
    // Platform byte 2 tells the reader to swap.
    const Bytes bigPayload = {0x00, 0x00, 0x01, 0x02, 0x40, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18,
                              0x00, 0x00, 0x00, 0x02, 0x00, 'o', 0x00, 'k'};
    // The id is big-endian as well, so the reader must swap it before looking it up in its table,
    // not just the payload.
    const Bytes g = Record(2, {0x47, 0x4C, 0x4F, 0x42}, bigPayload);
    stream.insert(stream.end(), g.begin(), g.end());
    GSHandle h = HandleOf(stream);
    Sample glob;
    CDataStorage reader("Tervalon");
    reader.AddModule(&glob, kGLOB, true);  // required, and it comes last
    EXPECT_TRUE(reader.LoadFromHandle(h));
    EXPECT_TRUE(reader.AllRequiredLoaded());
    EXPECT_TRUE(reader.GetModules()[0].loaded);
    EXPECT_EQ(glob.number, 0x0102);
    EXPECT_DOUBLE_EQ(glob.value, 3.141592653589793);
    EXPECT_EQ(glob.name, GS::UniString("ok"));
    // Just one call: the unknown "MAIN" record is passed over without its payload being handed to
    // this record.
    EXPECT_EQ(glob.loads, 1);
    BMKillHandle(&h);
}

TEST_F(HostFixture, TruncatedAndCorruptRecords)
{
    // 24 + 1 + 4 + 18 = 47 bytes. The cut cases below shorten it: 26 bytes leave the marker, the
    // platform byte and a single id byte, and dropping the last byte leaves half a character.
    const Bytes good = Record(3, kGlobId, Payload(5, 6.0, u"x"));
    // The text case claims 0x40 = 64 characters with no bytes behind the length, so the length has
    // to be checked against the data that is left. Garbage ahead of the marker is harmless because
    // the reader searches for the marker.
    const struct {
        const char* name;
        Bytes stream;
        bool loaded;
    } cases[] = {
        {"platform byte missing", kMarker, false},
        {"id cut", Bytes(good.begin(), good.begin() + 26), false},
        {"payload cut", Bytes(good.begin(), good.end() - 1), false},
        {"text length beyond the data", Record(3, kGlobId, {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x40, 0, 0, 0}), false},
        {"garbage before the marker", [&] { Bytes b = {1, 2, 3}; b.insert(b.end(), good.begin(), good.end()); return b; }(), true},
        {"empty", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GSHandle h = HandleOf(c.stream);
        Sample glob(-1, -1.0, "untouched");
        CDataStorage reader("Tervalon");
        reader.AddModule(&glob, kGLOB);
        EXPECT_TRUE(reader.LoadFromHandle(h));  // a truncated stream ends the load with success
        // The return value can't tell a loaded module from a missing optional one; the loaded flag
        // in the module table does.
        EXPECT_EQ(reader.GetModules()[0].loaded, c.loaded);
        if (c.loaded) {
            EXPECT_EQ(glob.number, 5);
        } else {
            EXPECT_EQ(glob.number, -1);
            EXPECT_EQ(glob.name, GS::UniString("untouched"));
        }
        // A required module that is missing fails the load.
        Sample other;
        CDataStorage strict("Tervalon");
        // None of the streams holds a "MAIN" record, so this load fails in each case, including
        // the one where the "GLOB" record is intact.
        strict.AddModule(&other, kMAIN, true);
        EXPECT_FALSE(strict.LoadFromHandle(h));
        EXPECT_FALSE(strict.AllRequiredLoaded());
        BMKillHandle(&h);
    }
}

// A short "GLOB" payload makes its reader run into the "MAIN" marker behind it and fail there; the
// "MAIN" record is still found and read.
TEST_F(HostFixture, AFailedRecordDoesNotHideTheNextOne)
{
    // The payload holds the int alone. The double then takes the first 8 bytes of the next marker,
    // and the text length comes from the 4 after them, 0x6F4D6E6F, far more than the data left.
    // The search for the next record must resume no later than the start of that marker, or "MAIN"
    // would be missed.
    Bytes stream = Record(3, kGlobId, {5, 0, 0, 0});
    const Bytes main = Record(3, kMainId, Payload(8, 1.5, u"m"));
    stream.insert(stream.end(), main.begin(), main.end());
    GSHandle h = HandleOf(stream);
    Sample glob(-1, -1.0, "untouched"), mainRecord;
    CDataStorage reader("Tervalon");
    reader.AddModule(&glob, kGLOB);
    reader.AddModule(&mainRecord, kMAIN, true);
    EXPECT_TRUE(reader.LoadFromHandle(h));
    EXPECT_FALSE(reader.GetModules()[0].loaded);
    EXPECT_EQ(glob.number, -1);
    EXPECT_TRUE(reader.GetModules()[1].loaded);
    EXPECT_TRUE(mainRecord.SameAs(Sample(8, 1.5, "m")));
    BMKillHandle(&h);
}

TEST_F(HostFixture, FailedWritesKeepWhatWasThere)
{
    Sample a(1, 1.0, "a"), b(2, 2.0, "b");
    CDataStorage storage("Tervalon");
    storage.AddModule(&a, kGLOB);
    storage.AddModule(&b, kMAIN);
    // Arbitrary contents that any partial write would change. The handle must keep them until a
    // save has succeeded as a whole.
    GSHandle h = HandleOf({9, 9, 9});
    // The second module fails after the first has been written, so the stream must be built apart
    // from the caller's handle.
    b.failSave = true;
    EXPECT_FALSE(storage.SaveToHandle(&h));
    EXPECT_EQ(BytesOf(h), (Bytes{9, 9, 9}));
    b.failSave = false;
    // Now both records can be written and it is the host that refuses memory. Zero switches the
    // refusal off, and the save after it succeeds.
    HostEmu::FailAllocationAfter(1);
    EXPECT_FALSE(storage.SaveToHandle(&h));
    HostEmu::FailAllocationAfter(0);
    EXPECT_EQ(BytesOf(h), (Bytes{9, 9, 9}));
    EXPECT_TRUE(storage.SaveToHandle(&h));
    // Two records of 29 bytes overhead and 18 bytes payload each: 58 + 36 = 94 bytes in place of
    // the old 3.
    EXPECT_EQ(BytesOf(h).size(), 2 * (24 + 1 + 4) + 2 * 18u);
    BMKillHandle(&h);

    // The static form for one record follows the same rule: after a failure a null handle is still
    // null, so there is nothing to kill.
    GSHandle single = nullptr;
    a.failSave = true;
    EXPECT_FALSE(CDataStorage::SaveToHandle(&single, a));
    EXPECT_EQ(single, nullptr);
}

// ---- preferences, module data, project file --------------------------------------------------------

TEST_F(HostFixture, PreferencesRoundTrip)
{
    Sample prefs(42, 0.25, "prefs");
    {
        CDataStorage storage("Tervalon");
        storage.AddModule(&prefs, kGLOB);
        ASSERT_TRUE(storage.SaveToACPreferences(3));
        // The tag is visible to the record while it is being saved, so a record can tell which
        // kind of storage it is written to.
        EXPECT_EQ(prefs.tagSeen, FourCC("PREF"));
    }
    Int32 version = 0;
    std::vector<char> bytes;
    ASSERT_TRUE(HostServices::GetStoredPreferences(&version, &bytes));
    EXPECT_EQ(version, 3);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), Record(3, kGlobId, Payload(42, 0.25, u"prefs")));

    // A failing record or a refusing host leave the stored preferences alone.
    Sample broken(1, 1, "broken");
    broken.failSave = true;
    CDataStorage failing("Tervalon");
    failing.AddModule(&broken, kGLOB);
    EXPECT_FALSE(failing.SaveToACPreferences(4));
    // This record can be written; the refusal comes from the host's store call. Both failures use
    // versions other than 3, so the version check below would reveal a store that went through.
    HostServices::FailPreferenceStores(1);
    CDataStorage refused("Tervalon");
    Sample other(5, 5, "other");
    refused.AddModule(&other, kGLOB);
    EXPECT_FALSE(refused.SaveToACPreferences(5));
    std::vector<char> after;
    ASSERT_TRUE(HostServices::GetStoredPreferences(&version, &after));
    EXPECT_EQ(after, bytes);
    EXPECT_EQ(version, 3);

    // They survive the add-on's unload and a new load.
    SetUp();
    HostServices::FailPreferenceStores(0);
    Sample back;
    CDataStorage reader("Tervalon");
    reader.AddModule(&back, kGLOB);
    EXPECT_FALSE(reader.LoadFromACPreferences());  // SetUp cleared them
    CDataStorage writer("Tervalon");
    writer.AddModule(&prefs, kGLOB);
    ASSERT_TRUE(writer.SaveToACPreferences(3));
    // The reload calls LoadStubAddOn directly and not SetUp, which would clear the preferences
    // again. The reader is the one whose load failed above: a failed load doesn't spoil it for a
    // later one.
    HostServices::UnloadAddOn();
    ASSERT_TRUE(LoadStubAddOn());
    ASSERT_TRUE(reader.LoadFromACPreferences());
    EXPECT_TRUE(back.SameAs(prefs));
    EXPECT_EQ(back.tagSeen, FourCC("PREF"));
}

TEST_F(HostFixture, ModuleDataRoundTripThroughTheProjectFile)
{
    const std::string project = TempPath("Site.pln");
    // The double dot is expected: the project name is cut behind its dot, and the default
    // extension ".bin" brings its own.
    const std::string sideFile = TempPath("Site..bin");
    std::filesystem::remove(sideFile);

    CDataStorage empty("Tervalon");
    Sample none;
    empty.AddModule(&none, kGLOB);
    // A null path selects the module data of the project instead of a file, both here and in
    // SaveProject.
    EXPECT_FALSE(empty.LoadProject(nullptr));  // no module data yet

    Sample glob(11, 1.25, "project"), main(12, -3.5, "main");
    {
        CDataStorage storage("Tervalon");
        storage.AddModule(&glob, kGLOB);
        storage.AddModule(&main, kMAIN);
        ASSERT_TRUE(storage.SaveProject(nullptr));
    }
    EXPECT_FALSE(std::filesystem::exists(sideFile));
    Int32 version = 0;
    std::vector<char> bytes;
    ASSERT_TRUE(HostServices::GetModulData("", &version, &bytes));
    EXPECT_EQ(version, 1);

    ASSERT_TRUE(HostServices::SaveProject(project));
    HostServices::CloseProject();
    // Closing drops the module data from memory, so what is loaded after OpenProject must have
    // come from the project file.
    EXPECT_FALSE(HostServices::GetModulData("", &version, &bytes));
    ASSERT_TRUE(HostServices::OpenProject(project));

    Sample glob2, main2;
    CDataStorage reader("Tervalon");
    reader.AddModule(&glob2, kGLOB);
    reader.AddModule(&main2, kMAIN);
    ASSERT_TRUE(reader.LoadProject(nullptr));
    EXPECT_TRUE(glob2.SameAs(glob));
    EXPECT_TRUE(main2.SameAs(main));

    // Even with a file of the old side-file name beside the project, saves go to the module data.
    std::ofstream(sideFile) << "old";
    // The changed number tells the new save from the old one when it is read back below.
    glob.number = 99;
    CDataStorage again("Tervalon");
    again.AddModule(&glob, kGLOB);
    ASSERT_TRUE(again.SaveProject(nullptr));
    std::ifstream in(sideFile);
    std::string content;
    in >> content;
    // The side file still has its old text, so it was not written; the 99 read back afterwards
    // shows where the save went.
    EXPECT_EQ(content, "old");
    Sample glob3;
    CDataStorage reader3("Tervalon");
    reader3.AddModule(&glob3, kGLOB);
    ASSERT_TRUE(reader3.LoadProject(nullptr));
    EXPECT_EQ(glob3.number, 99);

    // A failing record or store keeps the previous module data.
    HostServices::GetModulData("", &version, &bytes);
    glob.failSave = true;
    EXPECT_FALSE(again.SaveProject(nullptr));
    // Reset so that the next failure comes from the host's store alone. Both failures are then
    // judged together by comparing the bytes taken before them.
    glob.failSave = false;
    HostServices::FailModulDataStores(1);
    EXPECT_FALSE(again.SaveProject(nullptr));
    std::vector<char> after;
    ASSERT_TRUE(HostServices::GetModulData("", &version, &after));
    EXPECT_EQ(after, bytes);
    std::filesystem::remove(sideFile);
}

TEST_F(HostFixture, RefreshFileNameFormsTheSideFileName)
{
    const std::string project = TempPath("Site.pln");
    ASSERT_TRUE(HostServices::SaveProject(project));
    // The storage has no modules: the name is formed from the saved project's path and the
    // extension, and is then found in the recorder.
    CDataStorage storage("Tervalon");
    ASSERT_TRUE(storage.RefreshFileName());
    EXPECT_EQ(std::string(storage.GetRecorder().GetFileName()), TempPath("Site..bin"));
}

TEST_F(HostFixture, ProjectFileStore)
{
    const std::string path = TempPath("store.bin");
    std::filesystem::remove(path);
    Sample glob(3, 4.5, "file");
    CDataStorage storage("Tervalon");
    storage.AddModule(&glob, kGLOB);
    ASSERT_TRUE(storage.SaveProject(path.c_str()));
    const auto size = std::filesystem::file_size(path);
    // Marker 24, platform byte 1, id 4 and payload 24 ("file" takes 16 + 8) make 53 bytes, so a
    // file holds the same stream as a handle.
    EXPECT_EQ(size, 24 + 1 + 4 + 24u);

    glob.failSave = true;
    // The failed save must leave the existing file whole. Its size is checked here, its contents
    // by the load further down.
    EXPECT_FALSE(storage.SaveProject(path.c_str()));
    EXPECT_EQ(std::filesystem::file_size(path), size);

    Sample back;
    CDataStorage reader("Tervalon");
    reader.AddModule(&back, kGLOB);
    ASSERT_TRUE(reader.LoadProject(path.c_str()));
    EXPECT_TRUE(back.SameAs(Sample(3, 4.5, "file")));
    EXPECT_FALSE(reader.LoadProject(TempPath("missing.bin").c_str()));
}

TEST_F(HostFixture, SingleRecordsInModuleDataAndAddOnObjects)
{
    Sample rec(21, 2.5, "single");
    ASSERT_TRUE(CDataStorage::SaveToACModule(GS::UniString("Extra"), rec, 7));
    Int32 version = 0;
    std::vector<char> bytes;
    ASSERT_TRUE(HostServices::GetModulData("Extra", &version, &bytes));
    EXPECT_EQ(version, 7);
    // A single record is stored without marker, platform byte or id. It is found by its name alone
    // and has to be read with the matching static call.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), Payload(21, 2.5, u"single"));

    // A record handle kept in an add-on object (part of the project file).
    GSHandle h = nullptr;
    ASSERT_TRUE(CDataStorage::SaveToHandle(&h, rec));
    API_Guid object{};
    ASSERT_EQ(ACAPI_AddOnObject_CreateObject(GS::UniString("RECORD"), h, &object), NoError);
    // The test releases its own handle once the object is created. The content read later comes
    // back from the reopened project in a new handle, which is killed separately.
    BMKillHandle(&h);

    const std::string project = TempPath("records.pln");
    ASSERT_TRUE(HostServices::SaveProject(project));
    HostServices::CloseProject();
    ASSERT_TRUE(HostServices::OpenProject(project));

    Sample fromModule, fromObject;
    EXPECT_TRUE(CDataStorage::LoadFromACModule(GS::UniString("Extra"), fromModule));
    EXPECT_TRUE(fromModule.SameAs(rec));
    EXPECT_FALSE(CDataStorage::LoadFromACModule(GS::UniString("Missing"), fromModule));
    API_Guid found{};
    ASSERT_EQ(ACAPI_AddOnObject_GetObjectGuidFromName(GS::UniString("RECORD"), &found), NoError);
    GSHandle content = nullptr;
    ASSERT_EQ(ACAPI_AddOnObject_GetObjectContent(found, nullptr, &content), NoError);
    EXPECT_TRUE(CDataStorage::LoadFromHandle(content, fromObject));
    EXPECT_TRUE(fromObject.SameAs(rec));
    BMKillHandle(&content);
    EXPECT_FALSE(CDataStorage::LoadFromHandle(nullptr, fromObject));
}

// ---- element user data ---------------------------------------------------------------------------

TEST_F(HostFixture, UserDataBlockAndRoundTrip)
{
    const API_Guid line = CreateLine();
    Sample rec(5, 0.75, "ud");
    ASSERT_TRUE(SaveInCommand(line, 4, rec));

    API_ElementUserData block{};
    ASSERT_EQ(ACAPI_Element_GetUserData(line, &block), NoError);
    EXPECT_EQ(block.dataVersion, 4);
    EXPECT_EQ(block.platformSign, 0x6D6D);
    EXPECT_EQ(block.flags, 8u);
    ASSERT_NE(block.dataHdl, nullptr);
    // User data written for one record is the bare payload too; the version sits in the block's
    // own field and not in the data.
    EXPECT_EQ(BytesOf(block.dataHdl), Payload(5, 0.75, u"ud"));
    BMKillHandle(&block.dataHdl);

    const std::string project = TempPath("userdata.pln");
    ASSERT_TRUE(HostServices::SaveProject(project));
    HostServices::CloseProject();
    ASSERT_TRUE(HostServices::OpenProject(project));
    Sample back;
    // The guid from before the save still finds the line in the reopened project.
    ASSERT_TRUE(CDataStorage::LoadFromElement(line, back));
    EXPECT_TRUE(back.SameAs(rec));
    // The version stored with the block reaches the record through LoadFromUserData.
    EXPECT_EQ(back.userDataVersion, 4);
    Sample byHeader;
    ASSERT_TRUE(CDataStorage::LoadFromElement(HeaderOf(line), byHeader, APIUserDataMask_FromFloorPlan));
    EXPECT_TRUE(byHeader.SameAs(rec));
}

TEST_F(HostFixture, UserDataThatIsMissingShortOrForeignReadsAsNoRecord)
{
    const API_Guid line = CreateLine();
    Sample untouched(-1, -1, "keep");
    EXPECT_FALSE(CDataStorage::LoadFromElement(line, untouched));
    // Without a block the load fails before the record is asked, unlike the empty block below,
    // which raises the counter to 1.
    EXPECT_EQ(untouched.loads, 0);

    // Writes a block straight through the host interface, past CDataStorage, to get contents that
    // a Sample would not write itself.
    auto store = [&](int version, GSHandle data) {
        ACAPI_CallUndoableCommand(GS::UniString("raw"), [&]() -> GSErrCode {
            API_Elem_Head h = HeaderOf(line);
            API_ElementUserData block{};
            block.dataVersion = static_cast<Int16>(version);
            block.platformSign = 0x6D6D;
            block.flags = 8;
            block.dataHdl = data;
            return ACAPI_Element_SetUserData(&h, &block);
        });
    };
    // A version but no data: the record is asked to read an empty stream.
    store(9, nullptr);
    EXPECT_FALSE(CDataStorage::LoadFromElement(line, untouched));
    EXPECT_EQ(untouched.loads, 1);
    EXPECT_EQ(untouched.number, -1);
    // A short block of another record.
    GSHandle shortBlock = HandleOf({1, 2, 3, 4, 5});
    store(9, shortBlock);
    BMKillHandle(&shortBlock);
    EXPECT_FALSE(CDataStorage::LoadFromElement(line, untouched));
    EXPECT_EQ(untouched.number, -1);
    EXPECT_EQ(untouched.name, GS::UniString("keep"));
    EXPECT_FALSE(CDataStorage::LoadFromElement(APINULLGuid, untouched));
}

TEST_F(HostFixture, UserDataPastLockedLayerAndLockedElement)
{
    // The line is created and locked while its layer is still open; the layer's own flags come
    // last, since changes are refused afterwards.
    const API_AttributeIndex layer = HostWorld::CreateLayer("Locked layer");
    ASSERT_NE(layer, 0);
    const API_Guid line = CreateLine(layer);
    GS::Array<API_Guid> guids;
    guids.Push(line);
    ASSERT_EQ(ACAPI_Element_Tool(guids, APITool_Lock), NoError);
    ASSERT_TRUE(HostWorld::SetLayerFlags(layer, APILay_Locked | APILay_Hidden));

    HostEmu::SetCallLogging(true);
    HostEmu::ClearCallLog();
    Sample rec(77, 7.5, "locked");
    bool ok = false;
    ACAPI_CallUndoableCommand(GS::UniString("store"), [&]() -> GSErrCode {
        // Saving must get past both locks by itself and put them back: the layer flags and lockId
        // are checked after the call.
        ok = CDataStorage::SaveToElement(HeaderOf(line), 2, rec);
        return NoError;
    });
    // The log is copied before the checks below make further host calls. It also holds the calls
    // that lift and restore the locks, so just the entries starting with the store function's name
    // are counted.
    const auto calls = HostEmu::CallLog();
    HostEmu::SetCallLogging(false);
    EXPECT_TRUE(ok);
    const long sets = std::count_if(calls.begin(), calls.end(),
                                    [](const std::string& c) { return c.find("ACAPI_Element_SetUserData") == 0; });
    EXPECT_EQ(sets, 2);  // refused once, then stored
    EXPECT_EQ(HostWorld::GetLayerFlags(layer), APILay_Locked | APILay_Hidden);
    EXPECT_GT(HeaderOf(line).lockId, 0);
    Sample back;
    ASSERT_TRUE(CDataStorage::LoadFromElement(line, back));
    EXPECT_TRUE(back.SameAs(rec));

    // The guid form finds the layer and the lock itself.
    Sample second(78, 8.5, "by guid");
    EXPECT_TRUE(SaveInCommand(line, 3, second));
    ASSERT_TRUE(CDataStorage::LoadFromElement(line, back));
    EXPECT_TRUE(back.SameAs(second));
    EXPECT_EQ(back.userDataVersion, 3);
    // Checked again after the second save: restoring must work each time, not just the first.
    EXPECT_EQ(HostWorld::GetLayerFlags(layer), APILay_Locked | APILay_Hidden);
    EXPECT_GT(HeaderOf(line).lockId, 0);
}

TEST_F(HostFixture, ModuleStreamAsUserData)
{
    const API_Guid line = CreateLine();
    Sample glob(1, 2, "three");
    CDataStorage storage("Tervalon");
    storage.AddModule(&glob, kGLOB);
    bool ok = false;
    ACAPI_CallUndoableCommand(GS::UniString("store"), [&]() -> GSErrCode {
        // The member form stores the whole module stream as user data, marker and ids included, so
        // it must be read by a storage with the same module id and not by the static call.
        ok = storage.SaveToElement(HeaderOf(line), Int16(6));
        return NoError;
    });
    ASSERT_TRUE(ok);
    Sample back;
    CDataStorage reader("Tervalon");
    reader.AddModule(&back, kGLOB);
    Int16 version = 0;
    // The version comes back through the pointer, since Load, unlike LoadFromUserData, isn't given
    // one.
    ASSERT_TRUE(reader.LoadFromElement(HeaderOf(line), &version));
    EXPECT_EQ(version, 6);
    EXPECT_TRUE(back.SameAs(glob));
}

}  // namespace
