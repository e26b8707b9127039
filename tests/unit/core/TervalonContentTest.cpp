// Preferences and project content of the add-on object: the written field order, every version gate
// of the readers (streams of older versions written here by hand), member entries, incomplete streams
// that change nothing, and the teamwork merge of the project content.
#include "foundation/CDataStorage.hpp"
#include "CoreFixture.hpp"
#include "foundation/RARUrud.hpp"
#include "core/RecordCodec.hpp"
#include "StoredDefaults.hpp"

using namespace CoreTest;

namespace {

// The preferences tests give this tag to the recorder, because the add-on's Save and Load receive
// only the stream and have to tell preferences from project content by it.
constexpr UInt32 kPref = FourCC("PREF");

// An element of a kind and a parameter list with a marker value, as stored defaults.
API_Element SampleElement(double level)
{
    // The level also goes into the position, once with its sign reversed, so samples with
    // different levels differ in several fields.
    API_Element e;
    e.header.typeID = API_ObjectID;
    e.header.layer = 1;
    e.object.libInd = 3;
    e.object.level = level;
    e.object.pos = {level, -level};
    return e;
}

// The caller owns the returned handle: it disposes it itself, as ListBytes does, or stores it in a
// defaultPars slot, whose object then releases it.
API_AddParType** SampleList(double marker)
{
    // A parameter list carries no separate count; the size of the handle gives the number of
    // entries, here two.
    auto** h = reinterpret_cast<API_AddParType**>(BMAllocateHandle(2 * sizeof(API_AddParType)));
    std::strcpy((*h)[0].name, "marker");
    (*h)[0].typeID = APIParT_RealNum;
    (*h)[0].value.real = marker;
    std::strcpy((*h)[1].name, "versionNr");
    (*h)[1].typeID = APIParT_RealNum;
    (*h)[1].value.real = 99.0;
    return h;
}

// Gives -1 when the list has no marker. The samples use positive markers only, so this cannot be
// mistaken for a real value.
double Marker(API_AddParType** list)
{
    const Int32 i = RARUrud::GetParamIndex("marker", list);
    return i >= 0 ? (*list)[i].value.real : -1.0;
}

// Elements are encoded with the real codec, so the streams built by hand test the order and the
// version gates around them and not the encoding of an element.
std::vector<unsigned char> ElementBytes(double level)
{
    API_Element e = SampleElement(level);
    return Write([&](CDataRecorder& s) { return RecordCodec::WriteElement(s, e); });
}

std::vector<unsigned char> ListBytes(double marker)
{
    API_AddParType** list = SampleList(marker);
    auto bytes = Write([&](CDataRecorder& s) { return RecordCodec::WriteParameterList(s, list); });
    // The bytes are complete by now, so the list can be released; otherwise it would upset the
    // handle counts some tests compare.
    ACAPI_DisposeAddParHdl(&list);
    return bytes;
}

// A member entry by hand.
std::vector<unsigned char> EntryBytes(Int16 version, Int16 userId, Int16 mode, bool autoInfo)
{
    // The order is version, member, slope mode, flag, then four pairs of element and list. The
    // level is 100 times the member plus the kind, so kind 3 of member 2 has 203, while all four
    // lists carry the member number as marker.
    Bytes b;
    b.I16(version).I16(userId).I16(mode).Bool(autoInfo);
    for (int k = 0; k < 4; ++k) b.Append(ElementBytes(100.0 * userId + k)).Append(ListBytes(userId));
    return b.b;
}

// Project content of any version, written field by field with the version's gates. Kind k carries
// level 10 + k and marker 20 + k.
std::vector<unsigned char> ContentBytes(Int32 version, int entries = 0)
{
    Bytes b;
    b.I32(version).I32(1);
    // Streams before version 4 hold three kinds of defaults, later ones four. A reader that
    // expected the wrong number would misread every field after them.
    for (int k = 0; k < (version >= 4 ? 4 : 3); ++k) b.Append(ElementBytes(10 + k)).Append(ListBytes(20 + k));
    if (version < 2) return b.b;
    b.I32(2).I32(3).I32(4).I32(5).Text(u";");  // separator, columnLayout, unit, category, custom separator
    // The folder comes in the middle of the stream, before the flag of version 3, and not at the
    // end where a later addition might be expected.
    if (version >= 5) b.Text(u"/imports");
    if (version < 3) return b.b;
    b.Bool(true);  // autoFallLineInfo
    if (version < 7) return b.b;
    b.Bool(true);  // placeTextInteractively
    // Version 7 ends before the migration flag, which is present from version 8 on.
    if (version == 7) return b.b;
    b.Bool(false);  // migrationPending
    if (version >= 9) b.I32(SlopeRatio);
    // The member entries begin with version 11, and their count is written even when it is 0.
    // Other tests rely on these being the last four bytes of a stream without entries.
    if (version >= 11) {
        b.I32(entries);
        for (int i = 0; i < entries; ++i) b.Append(EntryBytes(static_cast<Int16>(1 + i), static_cast<Int16>(i + 1), 1, i % 2 == 0));
    }
    return b.b;
}

// A content object with values that no stream above carries.
void Prefill(TervalonContent& c)
{
    // The streams carry 2, 3, 4 and 5 for these fields, so a 9 after loading means the field was
    // not read.
    c.separator = c.columnLayout = c.unit = c.category = 9;
    c.customSeparator = "old";
    c.lastImportFolder = "/old";
    c.autoFallLineInfo = false;
    c.placeTextInteractively = false;
    c.slopeInputMode = SlopePerMille;
    // Starts as false because loading a version before 8 has to turn it on.
    c.migrationPending = false;
    // Only the fourth kind is filled beforehand, since it is the one that streams before version 4
    // do not contain.
    c.defaultElem[3] = SampleElement(77);
    c.defaultPars[3] = SampleList(77);
    // An entry for member 42, who is in none of the streams. It has to disappear on a successful
    // read and survive a failed one.
    UserSettings old;
    old.userId = 42;
    c.userSettings.Append(old);
}

}  // namespace

using Content = CoreFixture;

// Compares the bytes of Save with a stream put together by hand, so a swap of two fields is
// noticed even if Load had the same swap.
TEST_F(Content, ProjectContentFieldOrder)
{
    TervalonContent c;
    for (int k = 0; k < 4; ++k) {
        c.defaultElem[k] = SampleElement(10 + k);
        c.defaultPars[k] = SampleList(20 + k);
    }
    c.separator = 2;
    c.columnLayout = 3;
    c.category = 5;
    c.unit = 4;
    c.customSeparator = ";";
    c.lastImportFolder = "/imports";
    c.autoFallLineInfo = true;
    c.placeTextInteractively = true;
    c.migrationPending = false;
    c.slopeInputMode = SlopeRatio;
    const auto written = Write([&](CDataRecorder& s) { return c.Save(s); });

    // The same content by hand: unit before category, and the entry of member 0 that Save files.
    Bytes expected;
    expected.Append(ContentBytes(11, 0));
    // Removes the entry count of 0, the last four bytes, to put a count of 1 and one entry in its
    // place.
    expected.b.resize(expected.b.size() - 4);
    // Count 1, then the entry: version 1, member 0, the current slope mode and flag. Its defaults
    // below repeat the general ones, because the entry is filled from the object's current
    // options.
    expected.I32(1).I16(1).I16(0).I16(SlopeRatio).Bool(true);
    for (int k = 0; k < 4; ++k) expected.Append(ElementBytes(10 + k)).Append(ListBytes(20 + k));
    EXPECT_EQ(written, expected.b);
    // Save adds the entry to the object as well, not just to the stream.
    ASSERT_EQ(c.userSettings.GetSize(), 1u);
}

// Each case loads a stream of one version into a prefilled object. Fields the version carries take
// the stream's values; the others keep the prefilled ones, apart from the migration and observer
// flags.
TEST_F(Content, ProjectContentVersionGates)
{
    // The first flags say which groups of fields the stream contains. migrationPending and
    // observers are instead the values expected after loading: the first is set before version 8,
    // the second before version 6.
    struct Case {
        Int32 version;
        int kinds;
        bool importOptions, folder, autoInfo, placeText;
        bool migrationPending, observers;
        Int32 slopeMode;
    };
    const Case cases[] = {
        {1, 3, false, false, false, false, true, true, SlopePerMille},
        {2, 3, true, false, false, false, true, true, SlopePerMille},
        {3, 3, true, false, true, false, true, true, SlopePerMille},
        {4, 4, true, false, true, false, true, true, SlopePerMille},
        {5, 4, true, true, true, false, true, true, SlopePerMille},
        {6, 4, true, true, true, false, true, false, SlopePerMille},
        {7, 4, true, true, true, true, true, false, SlopePerMille},
        {8, 4, true, true, true, true, false, false, SlopePerMille},
        {9, 4, true, true, true, true, false, false, SlopeRatio},
        {11, 4, true, true, true, true, false, false, SlopeRatio},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE("version " + std::to_string(t.version));
        TervalonContent c;
        Prefill(c);
        // This flag is static and so shared by all content objects; without the reset, a case
        // would inherit the result of the one before.
        TervalonContent::needObserverUpdate = false;
        ASSERT_TRUE(Read(ContentBytes(t.version), [&](CDataRecorder& s) { return c.Load(s); }));
        for (int k = 0; k < 4; ++k) {
            const bool read = k < t.kinds;
            // For version 3, kinds 0 to 2 have levels 10 to 12 from the stream, while kind 3 keeps
            // the prefilled 77.
            EXPECT_DOUBLE_EQ(c.defaultElem[k].object.level, read ? 10 + k : (k == 3 ? 77 : 0)) << k;
            EXPECT_DOUBLE_EQ(Marker(c.defaultPars[k]), read ? 20 + k : (k == 3 ? 77 : -1)) << k;
        }
        EXPECT_EQ(c.separator, t.importOptions ? 2 : 9);
        EXPECT_EQ(c.unit, t.importOptions ? 4 : 9);
        EXPECT_EQ(c.category, t.importOptions ? 5 : 9);
        EXPECT_EQ(c.customSeparator.ToUtf8(), t.importOptions ? ";" : "old");
        EXPECT_EQ(c.lastImportFolder.ToUtf8(), t.folder ? "/imports" : "/old");
        EXPECT_EQ(c.autoFallLineInfo, t.autoInfo);
        EXPECT_EQ(c.placeTextInteractively, t.placeText);
        EXPECT_EQ(c.migrationPending, t.migrationPending);
        EXPECT_EQ(c.slopeInputMode, t.slopeMode);
        EXPECT_EQ(TervalonContent::needObserverUpdate, t.observers);
        EXPECT_TRUE(c.userSettings.IsEmpty()) << "entries are cleared at every read";
    }
}

TEST_F(Content, ProjectContentWithMemberEntries)
{
    // The three entries are stored with versions 1, 2 and 3 and have to load alike.
    TervalonContent c;
    ASSERT_TRUE(Read(ContentBytes(11, 3), [&](CDataRecorder& s) { return c.Load(s); }));
    ASSERT_EQ(c.userSettings.GetSize(), 3u);
    for (Int16 i = 0; i < 3; ++i) {
        const UserSettings& e = c.userSettings[i];
        EXPECT_EQ(e.userId, i + 1);
        EXPECT_EQ(e.slopeInputMode, 1);
        EXPECT_EQ(e.autoFallLineInfo, i % 2 == 0);
        // For member 2 this is 202: 100 times the member number plus kind 2.
        EXPECT_DOUBLE_EQ(e.defaultElem[2].object.level, 100.0 * (i + 1) + 2);
        EXPECT_DOUBLE_EQ(Marker(e.defaultPars[3]), i + 1);
    }
}

// Load has to succeed completely or leave the object alone, so nothing may reach it before the
// whole stream has been read.
TEST_F(Content, IncompleteOrCorruptProjectContentChangesNothing)
{
    const auto good = ContentBytes(11, 2);
    TervalonContent c;
    Prefill(c);
    // Counted after Prefill, so the list it allocates is included and only handles left behind by
    // failed reads would change the number.
    const Int32 handles = HostEmu::LiveHandleCount();
    // Every cut of the stream fails and leaves the object as it was (and leaks nothing).
    for (std::size_t n = 0; n < good.size(); n += (n < 200 ? 1 : 13)) {
        std::vector<unsigned char> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
        ASSERT_FALSE(Read(cut, [&](CDataRecorder& s) { return c.Load(s); })) << n << " of " << good.size();
    }
    // Counts that cannot be: negative and far beyond the data.
    for (Int32 n : {-1, 1000, 0x7FFFFFFF}) {
        auto bad = ContentBytes(11, 0);
        // The stream has no entries, so its last four bytes are the count, which is overwritten
        // here. A reader that took the largest value at its word would try to make room for over
        // two billion entries.
        std::memcpy(bad.data() + bad.size() - 4, &n, 4);
        EXPECT_FALSE(Read(bad, [&](CDataRecorder& s) { return c.Load(s); })) << n;
    }
    EXPECT_EQ(HostEmu::LiveHandleCount(), handles);
    EXPECT_EQ(c.separator, 9);
    EXPECT_EQ(c.lastImportFolder.ToUtf8(), "/old");
    EXPECT_EQ(c.slopeInputMode, SlopePerMille);
    EXPECT_DOUBLE_EQ(Marker(c.defaultPars[3]), 77);
    // The streams do carry a list for kind 0, so an empty slot shows that no list was handed over
    // before the failure.
    EXPECT_EQ(c.defaultPars[0], nullptr);
    ASSERT_EQ(c.userSettings.GetSize(), 1u);
    EXPECT_EQ(c.userSettings[0].userId, 42);
}

TEST_F(Content, LoadedDefaultsTakeLevelValuesOfTheLoadedLibraryPart)
{
    // "versionNr" comes from the library part (its value there, 99 in the stored list); a list
    // without the parameter gets nothing.
    TervalonContent c;
    ASSERT_TRUE(Read(ContentBytes(11), [&](CDataRecorder& s) { return c.Load(s); }));
    for (int k = 0; k < 4; ++k) {
        const Int32 i = RARUrud::GetParamIndex("versionNr", c.defaultPars[k]);
        ASSERT_GE(i, 0);
        // Asks only that the stored 99 is gone, so the test does not depend on the library part's
        // current value.
        EXPECT_NE((*c.defaultPars[k])[i].value.real, 99.0) << k;
    }
}

// Entries own their parameter lists, so copying and assigning have to duplicate the handles and
// the destructor has to release them.
TEST_F(Content, MemberEntriesAreValues)
{
    UserSettings a;
    a.userId = 3;
    a.slopeInputMode = 2;
    a.autoFallLineInfo = true;
    a.defaultElem[1] = SampleElement(5);
    a.defaultPars[1] = SampleList(8);
    TestSupport::MarkStoredDefault(a.defaultElem[1], 3);  // every field a stored default is read back for
    const Int32 handles = HostEmu::LiveHandleCount();
    {
        UserSettings b(a);
        // A shared handle would be released twice, and the change to the copy on the next line
        // would show in the original.
        EXPECT_NE(b.defaultPars[1], a.defaultPars[1]);
        (*b.defaultPars[1])[0].value.real = 1.0;
        UserSettings c;
        c = b;
        // The second assignment has to dispose the list taken over from b, or the handle count
        // below would be one too high. The marker is then 8 from a, and not the 1 written into b.
        c = a;
        EXPECT_DOUBLE_EQ(Marker(c.defaultPars[1]), 8);
    }
    EXPECT_EQ(HostEmu::LiveHandleCount(), handles) << "copies dispose what they own";
    EXPECT_DOUBLE_EQ(Marker(a.defaultPars[1]), 8);

    // Round trip; any stored version is accepted.
    auto bytes = Write([&](CDataRecorder& s) { return a.Save(s); });
    // An entry starts with its 16-bit version, low byte first, so changing this one byte turns
    // version 1 into 7.
    EXPECT_EQ(bytes[0], 1);
    bytes[0] = 7;
    UserSettings back;
    ASSERT_TRUE(Read(bytes, [&](CDataRecorder& s) { return back.Load(s); }));
    EXPECT_EQ(back.userId, 3);
    EXPECT_EQ(back.slopeInputMode, 2);
    EXPECT_TRUE(back.autoFallLineInfo);
    TestSupport::ExpectSameStoredDefault(back.defaultElem[1], a.defaultElem[1]);
    EXPECT_DOUBLE_EQ(Marker(back.defaultPars[1]), 8);
    // A kind without a list stays without one after the round trip.
    EXPECT_EQ(back.defaultPars[0], nullptr);

    // The missing bytes are at the end, long after the member number. That 9 survives shows that
    // fields already read are not applied when a later one fails.
    bytes.resize(bytes.size() - 3);
    UserSettings kept;
    kept.userId = 9;
    EXPECT_FALSE(Read(bytes, [&](CDataRecorder& s) { return kept.Load(s); }));
    EXPECT_EQ(kept.userId, 9);
}

// The member number in projectInfo is the key: storing again for the same member replaces the
// entry, and a new number adds one.
TEST_F(Content, StoreActUserSettingsKeepsOneEntryPerMember)
{
    TervalonContent c;
    c.projectInfo.userId = 2;
    c.slopeInputMode = SlopeRatio;
    c.defaultPars[0] = SampleList(4);
    c.StoreActUserSettings();
    c.slopeInputMode = SlopePercent;
    c.StoreActUserSettings();
    ASSERT_EQ(c.userSettings.GetSize(), 1u);
    EXPECT_EQ(c.userSettings[0].userId, 2);
    EXPECT_EQ(c.userSettings[0].slopeInputMode, SlopePercent);
    // The entry has its own copy of the list, so both objects can release theirs.
    EXPECT_NE(c.userSettings[0].defaultPars[0], c.defaultPars[0]);
    c.projectInfo.userId = 3;
    c.StoreActUserSettings();
    EXPECT_EQ(c.userSettings.GetSize(), 2u);

    // The reverse takes the member's own options back.
    c.projectInfo.userId = 2;
    // The entry is changed directly so that it differs from the object's current slope mode.
    // Refreshing then has to find it by member number 2 and not use the entry of member 3.
    c.userSettings[0].autoFallLineInfo = true;
    c.userSettings[0].slopeInputMode = SlopeRatio;
    c.RefreshActUserSettings();
    EXPECT_TRUE(c.autoFallLineInfo);
    EXPECT_EQ(c.slopeInputMode, SlopeRatio);
}

// ---- preferences ---------------------------------------------------------------------------------------

TEST_F(Content, PreferencesContent)
{
    LoadAddOn();
    addOn->lastImportFolder = "/points";
    const auto bytes = Write([&](CDataRecorder& s) {
        // The tag has to be on the recorder before Save runs, since it selects the preferences.
        s.storageTag = kPref;
        return addOn->Save(s);
    });
    // int32 11, tool palette record (12 bytes), empty text, two false flags, the folder, roll-down record.
    Bytes head;
    head.I32(11);
    // Ensures that the slices taken below lie within the data.
    ASSERT_GT(bytes.size(), 4u + 12 + 4 + 2 + 4 + 14);
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4), head.b);
    EXPECT_EQ(bytes[4], 1);  // palette record version 1
    const std::size_t afterTool = 4 + 12;
    Bytes reserved;
    // The zero length is the empty reserved text, followed by the two false flags and the folder.
    reserved.I32(0).Bool(false).Bool(false).Text(u"/points");
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + afterTool, bytes.begin() + afterTool + reserved.b.size()), reserved.b);

    // Version 4: the tool palette record, the reserved text and flag; nothing else is read.
    Bytes v4;
    v4.I32(4).I16(1).Bool(true).Bool(false).I16(30).I16(40).I16(200).I16(300).Text(u"x").Bool(true);
    // Surplus data behind the end of version 4: a reader without the version gate would take the
    // folder from here.
    v4.Bool(false).Text(u"/never");
    addOn->lastImportFolder = "/kept";
    ASSERT_TRUE(Read(v4.b, [&](CDataRecorder& s) { return addOn->Load(s); }, nullptr, kPref));
    EXPECT_EQ(addOn->lastImportFolder.ToUtf8(), "/kept");
    EXPECT_TRUE(addOn->toolPalette.WasOpen());
    EXPECT_EQ(addOn->toolPalette.GetSavedX(), 30);

    // Version 5 reads the folder, version 10 also the main palette's record.
    Bytes v10;
    v10.I32(10).I16(1).Bool(false).Bool(false).I16(1).I16(2).I16(3).I16(4).Text(u"").Bool(false);
    v10.Bool(false).Text(u"/ten");
    // The main palette's record has its own layout, longer than that of the tool palette, and
    // starts with version 101.
    v10.I16(101).Bool(true).Bool(false).I16(50).I16(60).I16(500).I16(300).I16(0).I32(0);
    ASSERT_TRUE(Read(v10.b, [&](CDataRecorder& s) { return addOn->Load(s); }, nullptr, kPref));
    EXPECT_EQ(addOn->lastImportFolder.ToUtf8(), "/ten");
    EXPECT_TRUE(addOn->rollDownPalette.WasOpen());
    EXPECT_EQ(addOn->rollDownPalette.GetSavedX(), 50);
    EXPECT_FALSE(addOn->toolPalette.WasOpen());

    // A cut record changes nothing.
    auto cut = v10.b;
    cut.resize(cut.size() - 2);
    // Byte 8 is the palette's x: four bytes of stream version, two of record version and two flags
    // come before it. Had the failed read been applied in part, x would be 77 and not the 1 of the
    // previous load.
    cut[8] = 77;  // tool palette x
    ASSERT_FALSE(Read(cut, [&](CDataRecorder& s) { return addOn->Load(s); }, nullptr, kPref));
    EXPECT_EQ(addOn->toolPalette.GetSavedX(), 1);
}

// ---- merge ------------------------------------------------------------------------------------------------

namespace {

// A record whose payload is given bytes.
struct RawRecord : IFileIO {
    std::vector<unsigned char> bytes;
    // An empty payload counts as written, without passing on the pointer of an empty vector.
    bool Save(CDataRecorder& s) override { return bytes.empty() || s.SaveData(bytes.data(), static_cast<UInt32>(bytes.size())); }
};

// Wraps the payload in a storage with the one module MAIN, as the merge handler receives it. The
// bytes are copied out before the handle is released.
std::vector<char> ModuleStream(const std::vector<unsigned char>& payload)
{
    RawRecord raw;
    raw.bytes = payload;
    CDataStorage storage("Tervalon");
    storage.AddModule(&raw, FourCC("MAIN"));
    GSHandle h = nullptr;
    EXPECT_TRUE(storage.SaveToHandle(&h));
    std::vector<char> out(*h, *h + BMGetHandleSize(h));
    BMKillHandle(&h);
    return out;
}

// The reverse of ModuleStream; storage name and module tag have to match the ones used there. The
// result is the module's own loaded flag, so a readable storage with unreadable content still
// gives false.
bool ContentOf(const std::vector<char>& stream, TervalonContent& c)
{
    CDataStorage storage("Tervalon");
    storage.AddModule(&c, FourCC("MAIN"));
    GSHandle h = nullptr;
    BMPtrToHandle(stream.data(), &h, static_cast<GSSize>(stream.size()));
    storage.LoadFromHandle(h);
    BMKillHandle(&h);
    return storage.GetModules().front().loaded;
}

}  // namespace

TEST_F(Content, MergeTakesTheContentToMergeWithTheCurrentMembersEntry)
{
    LoadAddOn();
    // Makes member 2 the current one, whose entry in the data to merge has to give way to the live
    // options.
    OpenTeamworkProject(2);
    addOn->slopeInputMode = SlopeRatio;
    addOn->autoFallLineInfo = true;
    const std::vector<char> toMerge = ModuleStream(ContentBytes(11, 3));  // members 1, 2, 3
    // Merging must not register further palettes in the host, so the number is compared again
    // afterwards.
    const Int32 windows = static_cast<Int32>(HostUI::RegisteredPalettes().size());

    std::vector<char> dest;
    bool written = false;
    ASSERT_EQ(HostServices::CallMergeHandler(11, "", nullptr, &toMerge, &dest, &written), NoError);
    ASSERT_TRUE(written);
    EXPECT_EQ(static_cast<Int32>(HostUI::RegisteredPalettes().size()), windows);

    TervalonContent merged;
    ASSERT_TRUE(ContentOf(dest, merged));
    EXPECT_EQ(merged.separator, 2);  // the content to merge
    EXPECT_DOUBLE_EQ(merged.defaultElem[0].object.level, 10);
    // Members 1, 2 and 3 from the data, then a fourth entry for member 0, which saving the merged
    // content adds for its own options. Member 2 is replaced in place and stays second.
    ASSERT_EQ(merged.userSettings.GetSize(), 4u);
    EXPECT_EQ(merged.userSettings[1].userId, 2);
    EXPECT_EQ(merged.userSettings[1].slopeInputMode, SlopeRatio) << "the live member's own entry";
    EXPECT_TRUE(merged.userSettings[1].autoFallLineInfo);
    EXPECT_EQ(merged.userSettings[3].userId, 0) << "the merged content's own options";
    EXPECT_EQ(addOn->userSettings.GetSize(), 3u) << "the live list is the merged one";

    // Other commands and named module data leave the destination untouched.
    written = true;
    EXPECT_EQ(HostServices::CallMergeHandler(1, "", nullptr, &toMerge, &dest, &written), NoError);
    EXPECT_FALSE(written);
    EXPECT_EQ(HostServices::CallMergeHandler(12, "other", nullptr, &toMerge, &dest, &written), NoError);
    EXPECT_FALSE(written);
}

TEST_F(Content, MergeWithoutReadableContentPassesTheDataOnUnchanged)
{
    LoadAddOn();
    OpenTeamworkProject(1);
    // Two kinds of unreadable data: bytes that are no storage at all, and a proper storage whose
    // content of three bytes is shorter than the version number it should begin with. Both have to
    // arrive byte for byte.
    for (const std::vector<char>& data : {std::vector<char>{'a', 'b', 'c'}, ModuleStream({1, 2, 3})}) {
        std::vector<char> dest;
        bool written = false;
        ASSERT_EQ(HostServices::CallMergeHandler(12, "", nullptr, &data, &dest, &written), NoError);
        EXPECT_TRUE(written);
        EXPECT_EQ(dest, data);
    }
}
