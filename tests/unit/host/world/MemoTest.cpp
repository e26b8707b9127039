// Parameter heads shared between lists: equal heads are one copy, and writing to a list's heads
// never shows in another list. Lists handed out hold their records byte for byte as written. Large value
// blocks and element records are kept for reuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../../../../host/src/world/World.hpp"
#include "../../../../host/src/world/WorldImpl.hpp"

namespace {

std::vector<World::ParamHead> TwoNumbers(double first, double second)
{
    std::vector<World::ParamHead> heads(2);
    heads[0].typeID = APIParT_RealNum;
    heads[0].nameId = World::InternParamName("first");
    heads[0].real = first;
    heads[1].typeID = APIParT_RealNum;
    heads[1].nameId = World::InternParamName("second");
    heads[1].real = second;
    return heads;
}

double Real(const World::ParamList& list, size_t i) { return list.heads[i].real; }

}  // namespace

TEST(ParamHeads, EqualHeadsAreSharedAndWritesStayInTheirList)
{
    World::ParamList one, two, other;
    one.heads.Share(TwoNumbers(1.5, 2.5));
    two.heads = TwoNumbers(1.5, 2.5);
    two.heads.Share();
    other.heads.Share(TwoNumbers(1.5, 3.5));
    EXPECT_EQ(&std::as_const(one.heads)[0], &std::as_const(two.heads)[0]);
    EXPECT_NE(&std::as_const(one.heads)[0], &std::as_const(other.heads)[0]);

    World::ParamList copy = two;
    copy.heads[0].real = 9.0;  // the copy takes heads of its own
    EXPECT_EQ(Real(copy, 0), 9.0);
    EXPECT_EQ(Real(two, 0), 1.5);
    EXPECT_EQ(Real(one, 0), 1.5);

    World::ParamList built;  // heads being built, then copied, then written again
    built.heads = TwoNumbers(4.0, 5.0);
    const World::ParamList before = built;
    built.heads[1].real = 6.0;
    EXPECT_EQ(Real(before, 1), 5.0);
    EXPECT_EQ(Real(built, 1), 6.0);
}

namespace {

// A record as a caller writes it: zero-filled, then its fields.
API_AddParType Record(const char* name, API_AddParID type, const std::u16string& desc)
{
    API_AddParType r;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    r.typeID = type;
    std::strncpy(r.name, name, API_NameLen - 1);
    std::copy(desc.begin(), desc.end(), r.uDescname);
    return r;
}

// The list of the records (array values in handles of their own) as the host keeps it; the written list
// is released with its array handles.
World::ParamListPtr Kept(std::vector<API_AddParType> records)
{
    GSHandle h = BMAllocateHandle(static_cast<GSSize>(records.size() * sizeof(API_AddParType)));
    std::memcpy(*h, records.data(), records.size() * sizeof(API_AddParType));
    auto** handle = reinterpret_cast<API_AddParType**>(h);
    World::ParamListPtr list;
    EXPECT_EQ(World::ParamsFromHandle(handle, &list), NoError);
    ACAPI_DisposeAddParHdl(&handle);
    return list;
}

}  // namespace

TEST(ParamLists, ReadListsHoldTheirRecordsByteForByteWithZerosBeyondEachText)
{
    // Lists of one shape with texts of other lengths, read in turn with a list of another shape.
    auto spot = [](const std::u16string& id, double level) {
        API_AddParType text = Record("spot_ID", APIParT_CString, u"Identifier");
        std::copy(id.begin(), id.end(), text.value.uStr);
        API_AddParType real = Record("level", APIParT_Length, u"");
        real.value.real = level;
        API_AddParType cells = Record("xy", APIParT_RealNum, u"Points");
        cells.typeMod = API_ParArray;
        cells.dim1 = 2;
        cells.dim2 = 1;
        return std::vector<API_AddParType>{text, real, cells};
    };
    const std::u16string longId(200, u'x');
    for (const auto& [id, level] : {std::pair{longId, 1.25}, std::pair{std::u16string(u"S2"), -3.5}}) {
        std::vector<API_AddParType> written = spot(id, level);
        const double xy[2] = {level, 2 * level};
        written[2].value.array = BMAllocateHandle(sizeof xy);
        std::memcpy(*written[2].value.array, xy, sizeof xy);
        World::ParamListPtr list = Kept(written);
        written[2].value.array = nullptr;  // released with the written list
        World::ParamListPtr other = Kept({Record("other", APIParT_Boolean, u"Another part")});
        API_AddParType** otherRead = World::ParamsToHandle(other.get());
        API_AddParType** read = World::ParamsToHandle(list.get());
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(BMGetHandleSize(reinterpret_cast<GSHandle>(read)), static_cast<GSSize>(3 * sizeof(API_AddParType)));
        // The array comes in a handle of its own, with the written cells.
        API_AddParType got[3];
        std::memcpy(static_cast<void*>(got), *read, sizeof got);
        ASSERT_NE(got[2].value.array, nullptr);
        ASSERT_EQ(BMGetHandleSize(got[2].value.array), static_cast<GSSize>(sizeof xy));
        EXPECT_EQ(std::memcmp(*got[2].value.array, xy, sizeof xy), 0);
        got[2].value.array = nullptr;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(std::memcmp(&got[i], &written[i], sizeof got[i]), 0) << "record " << i << " of the list with id length " << id.size();
        ACAPI_DisposeAddParHdl(&read);
        ACAPI_DisposeAddParHdl(&otherRead);
    }
}

TEST(ParamLists, ReadsInBlocksAtEveryPlaceOfAPageHoldTheRecordsByteForByte)
{
    // Reads held at once land in blocks at many places within a page, some a little past the record
    // image they are copied from: each holds the written records all the same.
    API_AddParType text = Record("spot_ID", APIParT_CString, u"Identifier");
    std::copy_n(u"S17", 3, text.value.uStr);
    API_AddParType real = Record("level", APIParT_Length, u"Level");
    real.value.real = 12.75;
    const std::vector<API_AddParType> written{text, real, Record("shown", APIParT_Boolean, u"")};
    World::ParamListPtr list = Kept(written);
    std::vector<API_AddParType**> reads;
    std::vector<uintptr_t> places;
    for (int i = 0; i < 96; ++i) {
        API_AddParType** read = World::ParamsToHandle(list.get());
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(BMGetHandleSize(reinterpret_cast<GSHandle>(read)), static_cast<GSSize>(written.size() * sizeof(API_AddParType)));
        EXPECT_EQ(std::memcmp(*read, written.data(), written.size() * sizeof(API_AddParType)), 0) << "read " << i;
        places.push_back(reinterpret_cast<uintptr_t>(*read) % 4096 / 512);
        reads.push_back(read);
    }
    std::sort(places.begin(), places.end());
    EXPECT_GE(std::unique(places.begin(), places.end()) - places.begin(), 4) << "the reads lie at few places of a page";
    for (API_AddParType** read : reads) ACAPI_DisposeAddParHdl(&read);
}

TEST(ParamHeads, HeadsNoListHoldsLeaveThePoolAndEqualHeadsAreStillShared)
{
    { World::ParamList gone; gone.heads.Share(TwoNumbers(7.0, 8.0)); }  // heads nobody holds any more
    World::ParamList a, b;
    a.heads.Share(TwoNumbers(7.0, 8.0));
    b.heads.Share(TwoNumbers(7.0, 8.0));
    EXPECT_EQ(&std::as_const(a.heads)[0], &std::as_const(b.heads)[0]);
    { World::ParamList other; other.heads.Share(TwoNumbers(9.0, 8.0)); }
    World::ParamList c;
    c.heads.Share(TwoNumbers(7.0, 8.0));  // found again after being taken by b
    EXPECT_EQ(&std::as_const(c.heads)[0], &std::as_const(a.heads)[0]);
}

// The value block of a large list that went serves the next large list of about its size, empty; a list
// much smaller than a kept block gets a block of its own, and a small list keeps nothing.
TEST(ParamLists, ALargeListThatWentLendsItsValueBlockToTheNextOfItsSize)
{
    World::ReleaseKeptParamBlocks();
    constexpr size_t mib = size_t(1) << 20;
    const char* block = nullptr;
    {
        std::shared_ptr<World::ParamList> gone = World::NewParamList(3 * mib);
        gone->blob.assign(3 * mib, 'x');
        block = gone->blob.data();
    }
    std::shared_ptr<World::ParamList> next = World::NewParamList(3 * mib - 100);
    EXPECT_EQ(next->blob.data(), block);
    EXPECT_TRUE(next->blob.empty());
    EXPECT_GE(next->blob.capacity(), 3 * mib - 100);

    const char* large = nullptr;
    {
        std::shared_ptr<World::ParamList> gone = World::NewParamList(8 * mib);
        large = gone->blob.data();
    }
    std::shared_ptr<World::ParamList> small = World::NewParamList(2 * mib);
    EXPECT_NE(small->blob.data(), large);
    EXPECT_EQ(World::NewParamList(8 * mib)->blob.data(), large);
    World::ReleaseKeptParamBlocks();
}

// A cell written into one of a list's large arrays (the parameter editing's way) changes that array in the
// new list only: the list before keeps its bytes, and the other large array, unchanged, is one value that
// both lists share. A value of 64 KiB (held apart) and one of some megabytes (in shared memory) alike.
TEST(ParamLists, ACellWrittenCopiesOnlyItsArrayAndTheListBeforeKeepsItsBytes)
{
    for (const size_t cells : {size_t(9000), size_t(300000)}) {
        auto array = [cells](const char* name, double base) {
            API_AddParType r = Record(name, APIParT_RealNum, u"");
            r.typeMod = API_ParArray;
            r.dim1 = static_cast<Int32>(cells);
            r.dim2 = 1;
            r.value.array = BMAllocateHandle(static_cast<GSSize>(cells * sizeof(double)));
            for (size_t k = 0; k < cells; ++k) reinterpret_cast<double*>(*r.value.array)[k] = base + static_cast<double>(k);
            return r;
        };
        const World::ParamListPtr before = Kept({array("heights", 0.0), array("widths", 0.5)});
        ASSERT_NE(before, nullptr);
        const double value = -7.25;
        GSErrCode err = NoError;
        const World::ParamListPtr after = World::Impl::SetParamValue(before, 0, &value, nullptr, 3, 1, &err);
        ASSERT_EQ(err, NoError);
        auto at = [](const World::ParamList& list, size_t i, size_t k) {
            double v = 0.0;
            std::memcpy(&v, list.ArrayBytes(list.heads[i]) + k * sizeof v, sizeof v);
            return v;
        };
        EXPECT_EQ(at(*after, 0, 2), value);
        EXPECT_EQ(at(*before, 0, 2), 2.0);
        EXPECT_EQ(at(*after, 0, 3), 3.0);
        EXPECT_EQ(at(*after, 1, cells - 1), static_cast<double>(cells) - 0.5);
        const World::ValueBlockPtr* widthsBefore = before->ArrayBlock(before->heads[1]);
        const World::ValueBlockPtr* widthsAfter = after->ArrayBlock(after->heads[1]);
        ASSERT_NE(widthsBefore, nullptr) << cells;
        ASSERT_NE(widthsAfter, nullptr);
        EXPECT_EQ(widthsBefore->get(), widthsAfter->get()) << "the unchanged array was copied";
        EXPECT_NE(before->ArrayBlock(before->heads[0])->get(), after->ArrayBlock(after->heads[0])->get());
    }
}

// Element records come from blocks of the host's own: a record that goes leaves its place to the next
// one, and places are distinct and aligned for any field. (Under the address sanitizer each record is a
// heap allocation of its own.)
TEST(ElementRecords, ARecordThatWentLeavesItsPlaceToTheNext)
{
    std::vector<std::unique_ptr<World::ElementRecord>> records;
    for (int i = 0; i < 1000; ++i) {
        records.push_back(std::make_unique<World::ElementRecord>());
        records.back()->elem.header.floorInd = static_cast<Int16>(i);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(records.back().get()) % alignof(std::max_align_t), 0u);
    }
    std::vector<const void*> places;
    for (const auto& r : records) places.push_back(r.get());
    std::sort(places.begin(), places.end());
    EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end());
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(records[static_cast<std::size_t>(i)]->elem.header.floorInd, i);
    [[maybe_unused]] const void* gone = records[500].get();
    records[500].reset();
    auto next = std::make_unique<World::ElementRecord>();
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(next.get(), gone);
#endif
    EXPECT_EQ(next->elem.header.floorInd, 0);  // a new record, whatever the place held
}
