/*
 * Checks the binary and text formats of CDataRecorder by writing values, comparing the raw bytes,
 * and reading them back, for memory blocks and for files on disk. Memory tests write through
 * WriteRecord, which counts first and then fills a block of that size, and read through Reader,
 * which sets the kind and platform before attaching the bytes. File tests set kind, cache size and
 * path, then create or open, transfer, and close, since closing is where late write failures show.
 * Files live under one shared temporary directory, and faults injected through HostIO outlast the
 * recorder they were meant for, so they are cleared around each use.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "foundation/CDataRecorder.hpp"
#include "HostIO.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// A memory stream over a copy of the bytes, set to read data of the given platform.
struct Reader {
    // The recorder gets a raw pointer to these bytes, so they are kept beside it. Being declared
    // first, they are ready before the constructor body runs and are destroyed after the recorder.
    Bytes data;
    CDataRecorder rec;
    // The bytes are taken by value and moved in, so one table entry can feed several Readers
    // without sharing a buffer or a position.
    explicit Reader(Bytes bytes, GS::PlatformSign sign = GS::Mactel_Platform_Sign, RecorderType kind = RecMemoryBinary)
        : data(std::move(bytes))
    {
        rec.SetRecordType(kind);
        rec.SetSwap(sign);
        // An empty vector may return any pointer from data(), so the empty case is pinned to a
        // null stream of size 0.
        rec.SetDataStream(data.empty() ? nullptr : data.data(), static_cast<UInt32>(data.size()));
    }
};

// Runs `write` over a counting pass and a memory pass of exactly the counted size.
template <class F>
Bytes WriteRecord(F write, RecorderType memoryKind = RecMemoryBinary)
{
    // The callback runs twice, so it must produce the same values each time and keep no state
    // between calls. One recorder serves both passes, and attaching the block has to bring the
    // position back to 0 for the final check to hold.
    CDataRecorder rec;
    // Any memory kind other than RecMemoryBinary is counted as text, so a binary write must not be
    // asked for through another kind.
    rec.SetRecordType(memoryKind == RecMemoryBinary ? RecCountBinary : RecCountText);
    rec.SetPosition(0);
    EXPECT_TRUE(write(rec));
    const UInt32 size = rec.GetSize();
    Bytes out(size);
    rec.SetDataStream(out.data(), size);
    rec.SetRecordType(memoryKind);
    EXPECT_TRUE(write(rec));
    // Ties the two passes together: a memory pass that wrote less than was counted would leave
    // zero bytes at the end of the result.
    EXPECT_EQ(rec.GetPosition(), size);
    return out;
}

// The bytes inside each integer field differ, so a field read in the wrong byte order cannot
// compare equal by chance.
API_Guid SampleGuid()
{
    // {01234567-89AB-CDEF-0123-456789ABCDEF}
    API_Guid g;
    g.Data1 = 0x01234567;
    g.Data2 = 0x89AB;
    g.Data3 = 0xCDEF;
    const UInt8 tail[8] = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
    std::memcpy(g.Data4, tail, 8);
    return g;
}

// The directory and file names are fixed, so files stay behind between runs and two tests must not
// share a name. Creating a directory that already exists is not an error.
std::string TempPath(const char* name)
{
    const auto dir = std::filesystem::temp_directory_path() / "tervalon_foundation_tests";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

TEST(DataRecorder, ConstructionDefaults)
{
    CDataRecorder rec;
    // The cast compares the unsigned byte value; through a signed char, 0xEF would arrive as -17.
    EXPECT_EQ(static_cast<UInt8>(rec.recordVersion), 0xEF);
    EXPECT_EQ(rec.GetRecordType(), RecCountBinary);
    EXPECT_EQ(rec.GetSwap(), GS::Mactel_Platform_Sign);
    EXPECT_EQ(rec.GetCacheSize(), 40000);
    EXPECT_EQ(rec.storageTag, 0u);
    EXPECT_EQ(rec.detectedEncoding, 0);
    // The line end is a lone carriage return, which is also what the WriteLine test expects to see
    // appended.
    EXPECT_STREQ(CDataRecorder::NEWLINE_STRING, "\r");
}

TEST(DataRecorder, GuidLayout)
{
    const Bytes bytes = WriteRecord([](CDataRecorder& r) { return r << SampleGuid(); });
    // The stored order is not the declaration order: the 8 bytes of Data4 come first, then Data3
    // (EF CD), Data1 (67 45 23 01) and Data2 (AB 89), each integer with its low byte first.
    const Bytes expected = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0xEF, 0xCD, 0x67, 0x45, 0x23, 0x01, 0xAB, 0x89};
    EXPECT_EQ(bytes, expected);

    Reader same(bytes);
    API_Guid g;
    ASSERT_TRUE(same.rec >> g);
    EXPECT_EQ(g, SampleGuid());
    Reader windows(bytes, GS::Win_Platform_Sign);  // little-endian too
    ASSERT_TRUE(windows.rec >> g);
    EXPECT_EQ(g, SampleGuid());

    // Reading the same bytes as big-endian data swaps only the three integers: 67 45 23 01 becomes
    // 0x67452301. Data4 is a plain byte array and stays as it is.
    Reader big(bytes, GS::Mac_Platform_Sign);
    ASSERT_TRUE(big.rec >> g);
    EXPECT_EQ(g.Data1, 0x67452301u);
    EXPECT_EQ(g.Data2, 0xAB89u);
    EXPECT_EQ(g.Data3, 0xEFCDu);
    EXPECT_EQ(std::memcmp(g.Data4, SampleGuid().Data4, 8), 0);
}

// Every value kind, as a little-endian writer ("mm" and "WW") and a big-endian one ("MM") lays it
// down, read back into the same values.
TEST(DataRecorder, EveryValueKindAcrossPlatforms)
{
    // Strings carry a 32-bit count without the terminator. The count is in characters, not bytes:
    // "Aé" as a UniString stores 2 and then 4 bytes. The values add up to 95 bytes with no padding
    // between them.
    const Bytes little = {
        0x01,                                            // bool true
        'x',                                             // char
        0xFE,                                            // unsigned char
        0xFE, 0xFF,                                      // short -2
        0x34, 0x12,                                      // unsigned short 0x1234
        0xFD, 0xFF, 0xFF, 0xFF,                          // int -3
        0x78, 0x56, 0x34, 0x12,                          // unsigned int 0x12345678
        0x00, 0x00, 0xC0, 0x3F,                          // float 1.5
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0,  // double -2.5
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,  // unsigned long long
        0x02, 0x00, 0x00, 0x00, 'h', 'i',                // 8-bit string "hi"
        0x02, 0x00, 0x00, 0x00, 'A', 0x00, 0xE9, 0x00,   // UniString "Aé"
        0x01, 0x00, 0x00, 0x00, 0xAC, 0x20,              // UTF-16 string of the euro sign
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F,  // API_Coord (1.5,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0,  //   -2.5)
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F,  // API_Coord3D (0.5,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,  //   2,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0xBF,  //   -1)
    };
    // The same values in the same order with each multi-byte number reversed, including the string
    // counts and each 16-bit character. Single bytes and the characters of "hi" are the same in
    // both tables.
    const Bytes big = {
        0x01, 'x', 0xFE, 0xFF, 0xFE, 0x12, 0x34, 0xFF, 0xFF, 0xFF, 0xFD, 0x12, 0x34, 0x56, 0x78, 0x3F, 0xC0, 0x00, 0x00,
        0xC0, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
        0x00, 0x00, 0x00, 0x02, 'h', 'i', 0x00, 0x00, 0x00, 0x02, 0x00, 'A', 0x00, 0xE9,
        0x00, 0x00, 0x00, 0x01, 0x20, 0xAC,
        0x3F, 0xF8, 0, 0, 0, 0, 0, 0, 0xC0, 0x04, 0, 0, 0, 0, 0, 0,
        0x3F, 0xE0, 0, 0, 0, 0, 0, 0, 0x40, 0x00, 0, 0, 0, 0, 0, 0, 0xBF, 0xF0, 0, 0, 0, 0, 0, 0,
    };
    const struct {
        const Bytes* bytes;
        GS::PlatformSign sign;
    } cases[] = {{&little, GS::Mactel_Platform_Sign}, {&little, GS::Win_Platform_Sign}, {&big, GS::Mac_Platform_Sign}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sign);
        Reader r(*c.bytes, c.sign);
        // The starting values differ from the stored ones, so a read that returns true without
        // storing anything is caught below.
        bool b = false;
        char ch = 0;
        unsigned char uc = 0;
        short s = 0;
        unsigned short us = 0;
        int i = 0;
        unsigned int ui = 0;
        float f = 0;
        double d = 0;
        unsigned long long ull = 0;
        char text[8] = {};
        GS::UniString u;
        // Filled with 9 so that the zero expected in units[1] can only be the terminator written
        // by the read.
        unsigned short units[4] = {9, 9, 9, 9};
        API_Coord c2{};
        API_Coord3D c3{};
        // The reads must follow the order of the table, because the stream holds no type marks.
        // ASSERT stops at the first failure, since each later value would then be read from the
        // wrong offset.
        ASSERT_TRUE(r.rec >> b);
        ASSERT_TRUE(r.rec >> ch);
        ASSERT_TRUE(r.rec >> uc);
        ASSERT_TRUE(r.rec >> s);
        ASSERT_TRUE(r.rec >> us);
        ASSERT_TRUE(r.rec >> i);
        ASSERT_TRUE(r.rec >> ui);
        ASSERT_TRUE(r.rec >> f);
        ASSERT_TRUE(r.rec >> d);
        ASSERT_TRUE(r.rec >> ull);
        ASSERT_TRUE(r.rec >> text);
        ASSERT_TRUE(r.rec >> u);
        ASSERT_TRUE(r.rec >> units);
        ASSERT_TRUE(r.rec >> c2);
        ASSERT_TRUE(r.rec >> c3);
        EXPECT_TRUE(b);
        EXPECT_EQ(ch, 'x');
        EXPECT_EQ(uc, 0xFE);
        EXPECT_EQ(s, -2);
        EXPECT_EQ(us, 0x1234);
        EXPECT_EQ(i, -3);
        EXPECT_EQ(ui, 0x12345678u);
        EXPECT_EQ(f, 1.5f);
        EXPECT_EQ(d, -2.5);
        EXPECT_EQ(ull, 0x0102030405060708ull);
        EXPECT_STREQ(text, "hi");
        EXPECT_EQ(u, GS::UniString(u"A\u00E9"));
        EXPECT_EQ(units[0], 0x20AC);
        EXPECT_EQ(units[1], 0);
        EXPECT_EQ(c2.x, 1.5);
        EXPECT_EQ(c2.y, -2.5);
        EXPECT_EQ(c3.x, 0.5);
        EXPECT_EQ(c3.y, 2.0);
        EXPECT_EQ(c3.z, -1.0);
        // Catches a kind that consumes too many or too few bytes even when its own value came out
        // right.
        EXPECT_EQ(r.rec.GetPosition(), r.data.size());
        EXPECT_FALSE(r.rec >> b);  // nothing left
    }

    // The writer lays down exactly the little-endian bytes.
    static const unsigned short kEuro[] = {0x20AC, 0};
    // The argument type picks the stored width, so the casts matter: a plain -2 is an int and
    // would take 4 bytes instead of 2. The && chain fixes the order of the writes and stops at the
    // first failure. The euro array is static so that the lambda can use it without a capture.
    const Bytes written = WriteRecord([](CDataRecorder& r) {
        return (r << true) && (r << 'x') && (r << static_cast<unsigned char>(0xFE)) && (r << static_cast<short>(-2)) &&
               (r << static_cast<unsigned short>(0x1234)) && (r << -3) && (r << 0x12345678u) && (r << 1.5f) &&
               (r << -2.5) && (r << 0x0102030405060708ull) && (r << "hi") && (r << GS::UniString(u"A\u00E9")) &&
               (r << kEuro) && (r << API_Coord{1.5, -2.5}) && (r << API_Coord3D{0.5, 2.0, -1.0});
    });
    EXPECT_EQ(written, little);
}

TEST(DataRecorder, UTF16BufferStringsAndAllocatedStrings)
{
    const unsigned short units[] = {'a', 0x20AC, 'z', 0};
    const Bytes bytes = WriteRecord([&](CDataRecorder& r) { return (r << units) && (r << "text") && (r << ""); });
    // The zero that ends the units array is not stored, so its count is 3. The empty string is
    // nothing but a count of 0, giving 10 + 8 + 4 = 22 bytes.
    const Bytes expected = {3, 0, 0, 0, 'a', 0, 0xAC, 0x20, 'z', 0, 4, 0, 0, 0, 't', 'e', 'x', 't', 0, 0, 0, 0};
    EXPECT_EQ(bytes, expected);
    Reader r(bytes);
    // Three characters and the terminator fill this array exactly, which makes it the smallest
    // target that can take the string.
    unsigned short back[4] = {9, 9, 9, 9};
    ASSERT_TRUE(r.rec >> back);
    EXPECT_EQ(back[1], 0x20AC);
    EXPECT_EQ(back[3], 0);
    char* text = nullptr;
    // Passing the address of a char pointer makes the read allocate the text; the caller then owns
    // it and releases it with delete[].
    ASSERT_TRUE(r.rec >> &text);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "text");
    delete[] text;
    // The bytes were written from an 8-bit "", but a count of 0 has no characters after it, so it
    // reads equally well as a UniString. The old text has to be replaced, not kept.
    GS::UniString empty("keep");
    ASSERT_TRUE(r.rec >> empty);  // count 0 reads back as an empty text
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(DataRecorder, CountingPassSizesTheBlockExactly)
{
    auto write = [](CDataRecorder& r) {
        return (r << 1) && (r << 2.0) && (r << "abc") && (r << GS::UniString("xyz")) && (r << SampleGuid()) &&
               (r << API_Coord3D{1, 2, 3});
    };
    const Bytes bytes = WriteRecord(write);
    // In order: int 4, double 8, "abc" 4 + 3, UniString "xyz" 4 + 3 * 2, GUID 16 and three doubles
    // 24, which makes 69 bytes.
    EXPECT_EQ(bytes.size(), 4u + 8u + 7u + 10u + 16u + 24u);

    // One byte short: the memory pass fails at the value that no longer fits (the last double), and
    // writes nothing of it.
    Bytes small(bytes.size() - 1, 0xAA);
    // The block has 68 bytes and the last double starts at 61, so 7 of its 8 bytes would fit; the
    // write has to check the room for the whole value first.
    CDataRecorder rec;
    rec.SetDataStream(small.data(), static_cast<UInt32>(small.size()));
    rec.SetRecordType(RecMemoryBinary);
    EXPECT_FALSE(write(rec));
    // The position stands at 61, not at 45 where the API_Coord3D began: x and y of a composite
    // stay written when z fails. Reading differs, since a failed composite read goes back to its
    // start.
    EXPECT_EQ(rec.GetPosition(), bytes.size() - 8);
    for (std::size_t i = bytes.size() - 8; i < small.size(); ++i)
        EXPECT_EQ(small[i], 0xAA);
}

TEST(DataRecorder, MemoryReadAtTheEnd)
{
    // Two ints use up the 8 bytes, which tests the limit itself: a value ending exactly at the end
    // is accepted, and one more byte is refused.
    Reader r(Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    int a = 0;
    ASSERT_TRUE(r.rec >> a);
    int b = 0;
    ASSERT_TRUE(r.rec >> b);  // ends exactly at the limit
    EXPECT_EQ(b, 0x08070605);
    unsigned char c = 77;
    EXPECT_FALSE(r.rec >> c);
    EXPECT_EQ(c, 77);

    // Three bytes cannot make an int. The read takes none of them, so the position stays at 0 and
    // the target keeps its value.
    Reader shortRead(Bytes{1, 2, 3});
    int d = 42;
    EXPECT_FALSE(shortRead.rec >> d);
    EXPECT_EQ(d, 42);
    EXPECT_EQ(shortRead.rec.GetPosition(), 0u);
}

// A bad length or a truncated value fails the read and leaves the target unchanged.
TEST(DataRecorder, CorruptStringsAndCompositesChangeNothing)
{
    // The huge length is 0x7FFFFFFF, where adding 1 for a terminator or doubling for 16-bit
    // characters would overflow a 32-bit int. The missing length holds only 2 of the 4 count
    // bytes.
    const struct {
        const char* name;
        Bytes bytes;
    } strings[] = {
        {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 'a'}},
        {"length beyond the data", {5, 0, 0, 0, 'a', 'b'}},
        {"huge length", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}},
        {"missing length", {3, 0}},
    };
    for (const auto& c : strings) {
        SCOPED_TRACE(c.name);
        {
            Reader r(c.bytes);
            char buf[16] = "unchanged";
            EXPECT_FALSE(r.rec >> buf);
            EXPECT_STREQ(buf, "unchanged");
            // In the first three cases the count itself can be read, yet the position must return
            // to the start of the string and not rest behind the count.
            EXPECT_EQ(r.rec.GetPosition(), 0u);
        }
        {
            Reader r(c.bytes);
            GS::UniString u("unchanged");
            EXPECT_FALSE(r.rec >> u);
            EXPECT_EQ(u, GS::UniString("unchanged"));
        }
        {
            Reader r(c.bytes);
            char* p = nullptr;
            EXPECT_FALSE(r.rec >> &p);
            // A failed read hands out no memory, so the caller has nothing to release.
            EXPECT_EQ(p, nullptr);
        }
        {
            Reader r(c.bytes);
            unsigned short w[8] = {1, 2, 0};
            EXPECT_FALSE(r.rec >> w);
            EXPECT_EQ(w[0], 1);
        }
    }
    // The stored length plus the terminator must fit the caller's buffer.
    {
        // The text needs 4 characters and a terminator, so the 4-byte array is refused and the
        // 5-byte one accepted. The second read works on the same Reader only because the first one
        // went back to the count.
        Reader r(Bytes{4, 0, 0, 0, 'a', 'b', 'c', 'd'});
        char four[4] = "xyz";
        EXPECT_FALSE(r.rec >> four);
        EXPECT_STREQ(four, "xyz");
        char five[5];
        EXPECT_TRUE(r.rec >> five);
        EXPECT_STREQ(five, "abcd");
    }
    {
        // Although x is complete, the target must still hold 7 afterwards: both parts have to be
        // read before either is stored. The API_Coord3D read then starts from the same 11 bytes
        // and fails too.
        Reader r(Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 1, 2, 3});  // x = 1.0, y truncated
        API_Coord c{7, 8};
        EXPECT_FALSE(r.rec >> c);
        EXPECT_EQ(c.x, 7);
        EXPECT_EQ(c.y, 8);
        EXPECT_EQ(r.rec.GetPosition(), 0u);
        API_Coord3D c3{7, 8, 9};
        EXPECT_FALSE(r.rec >> c3);
        EXPECT_EQ(c3.x, 7);
    }
    {
        // One byte less than the 16 a GUID takes.
        Reader r(Bytes(15, 0x11));
        API_Guid g = SampleGuid();
        EXPECT_FALSE(r.rec >> g);
        EXPECT_EQ(g, SampleGuid());
    }
}

TEST(DataRecorder, SeekByteStream)
{
    // The match starts at index 2, inside a partial match that began at index 1 and broke on its
    // third byte. A search that resumed after the broken match would miss it. The position ends at
    // 5, just behind the pattern.
    Reader r(Bytes{'x', 'A', 'A', 'A', 'B', 'y'});
    const unsigned char pattern[] = {'A', 'A', 'B'};
    ASSERT_TRUE(r.rec.SeekByteStream(pattern, 3));
    EXPECT_EQ(r.rec.GetPosition(), 5u);
    // From index 3 only A, B and y remain, so there is no match and the position does not move.
    r.rec.SetPosition(3);
    EXPECT_FALSE(r.rec.SeekByteStream(pattern, 3));
    EXPECT_EQ(r.rec.GetPosition(), 3u);
    // An empty pattern is found at once, without moving.
    EXPECT_TRUE(r.rec.SeekByteStream(pattern, 0));
    EXPECT_EQ(r.rec.GetPosition(), 3u);
    // Eight bytes are more than the three left, and the first one equals the last byte of the
    // data, so comparing without checking the length would run past the end.
    const unsigned char longer[] = {'y', 'z', 'z', 'z', 'z', 'z', 'z', 'z'};
    EXPECT_FALSE(r.rec.SeekByteStream(longer, sizeof longer));
}

struct LineCase {
    const char* name;
    Bytes bytes;
    // Each expected line with the result of ReadLine: 0 while more text follows, 2 when the line
    // was the last one, even if a line end closes it.
    std::vector<std::pair<std::string, int>> lines;
};

void ExpectLines(const LineCase& c, RecorderType kind, Int32 bufferSize = 64)
{
    SCOPED_TRACE(c.name);
    Reader r(c.bytes, GS::Mactel_Platform_Sign, kind);
    for (const auto& expected : c.lines) {
        // A fresh buffer filled with '#' for each line, so the terminator must come from this call
        // and not from zeros or text left by an earlier one.
        std::vector<char> buffer(static_cast<std::size_t>(bufferSize), '#');
        const int result = r.rec.ReadLine(buffer.data(), bufferSize);
        EXPECT_EQ(std::string(buffer.data()), expected.first);
        EXPECT_EQ(result, expected.second);
    }
}

TEST(DataRecorder, ReadLine)
{
    // A run of CR and LF bytes counts as one line end, so blank lines are never returned. The
    // marks EF BB BF and FF FE are dropped, and UTF-16 text reaches a char buffer as UTF-8: the
    // unit 0x00E9 becomes C3 A9.
    const LineCase cases[] = {
        {"CR LF", {'a', 'b', 13, 10, 'c', 'd'}, {{"ab", 0}, {"cd", 2}}},
        {"final LF", {'a', 'b', 10}, {{"ab", 2}}},
        {"empty lines vanish", {'a', 13, 10, 10, 'b'}, {{"a", 0}, {"b", 2}}},
        {"CR only", {'a', 13, 'b', 13}, {{"a", 0}, {"b", 2}}},
        {"UTF-8 mark", {0xEF, 0xBB, 0xBF, 'h', 0xC3, 0xA9, 10, 'x'}, {{"h\xC3\xA9", 0}, {"x", 2}}},
        {"UTF-16 mark", {0xFF, 0xFE, 'h', 0, 0xE9, 0, 13, 0, 10, 0, 'x', 0}, {{"h\xC3\xA9", 0}, {"x", 2}}},
        {"one byte", {'q'}, {{"q", 2}}},
        {"two bytes FF FE only", {0xFF, 0xFE}, {{"", 2}}},
        {"empty", {}, {{"", 2}}},
    };
    // Both memory kinds must split lines in the same way.
    for (const LineCase& c : cases) {
        ExpectLines(c, RecMemoryText);
        ExpectLines(c, RecMemoryBinary);
    }
}

TEST(DataRecorder, ReadLineCutsOverlongLines)
{
    // A size of 4 leaves room for "abc" and the terminator; "def" is thrown away with its line
    // end, so the next call starts at "g". With size 3 in the next case, two bytes would be 'a'
    // and C3, half of a character, so only "a" is kept.
    ExpectLines({"cut", {'a', 'b', 'c', 'd', 'e', 'f', 10, 'g'}, {{"abc", 0}, {"g", 2}}}, RecMemoryText, 4);
    // UTF-8 text is not cut inside a character.
    ExpectLines({"cut utf8", {0xEF, 0xBB, 0xBF, 'a', 0xC3, 0xA9, 10, 'g'}, {{"a", 0}, {"g", 2}}}, RecMemoryText, 3);
    // A maximum below 1 writes nothing; 1 writes only the terminator.
    Reader r(Bytes{'a', 10, 'b'}, GS::Mactel_Platform_Sign, RecMemoryText);
    char buf[2] = {'#', '#'};
    // Nothing is written, but the line "a" is still consumed: the next call returns 2, which means
    // it has already reached the last line, "b".
    EXPECT_EQ(r.rec.ReadLine(buf, 0), 0);
    EXPECT_EQ(buf[0], '#');
    EXPECT_EQ(r.rec.ReadLine(buf, 1), 2);
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(buf[1], '#');
    // Kinds without lines answer 0 and leave the buffer alone.
    CDataRecorder counting;
    char untouched[4] = "abc";
    EXPECT_EQ(counting.ReadLine(untouched, 4), 0);
    EXPECT_STREQ(untouched, "abc");
}

TEST(DataRecorder, ReadLineTellsTheWholeLength)
{
    // The length of each line before the cut (8-byte buffer): a cut line is longer than 7 bytes, a zero
    // byte shows as a length beyond the text, a UTF-16 line counts its bytes after conversion.
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<std::pair<std::string, UInt64>> lines;
    };
    Bytes longLine(100000, 'x');
    longLine.push_back(10);
    longLine.push_back('y');
    // The length lets a caller see loss that the text hides. With 'a', 0, 'b' the buffer looks
    // like "a" but the length is 3. The two UTF-16 units E9 and 'x' count as 3 because the first
    // takes two bytes in UTF-8.
    const Case cases[] = {
        {"short", {'a', 'b', 13, 10, 'c'}, {{"ab", 2}, {"c", 1}}},
        {"exactly 7", {'1', '2', '3', '4', '5', '6', '7', 10}, {{"1234567", 7}}},
        {"cut", {'1', '2', '3', '4', '5', '6', '7', '8', '9', 10, 'z'}, {{"1234567", 9}, {"z", 1}}},
        {"zero byte", {'a', 0, 'b', 10, 'c'}, {{"a", 3}, {"c", 1}}},
        {"UTF-16", {0xFF, 0xFE, 0xE9, 0, 'x', 0}, {{"\xC3\xA9x", 3}}},
        {"very long", longLine, {{"xxxxxxx", 100000}, {"y", 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reader r(c.bytes, GS::Mactel_Platform_Sign, RecMemoryText);
        for (const auto& [text, length] : c.lines) {
            char buffer[8];
            UInt64 got = 0;
            r.rec.ReadLine(buffer, sizeof buffer, &got);
            EXPECT_EQ(std::string(buffer), text);
            EXPECT_EQ(got, length);
        }
    }
}

// A text file of the host read line by line through caches of several sizes, so that lines and their
// ends fall across the cache's refills: each line as the bytes give it, its whole length and the result.
TEST(DataRecorder, ReadLineFromAHostFileWhereverTheCacheEnds)
{
    // Here length is that of the line before it is cut to the 8-byte buffer, without its line end
    // or the leading mark.
    struct Line {
        std::string text;
        UInt64 length;
        int result;
    };
    struct Case {
        const char* name;
        Bytes bytes;
        std::vector<Line> lines;
    };
    Bytes longLine(100000, 'x');
    longLine.push_back(13);
    longLine.push_back(10);
    longLine.push_back('y');
    const Case cases[] = {
        {"CR LF", {'a', 'b', 13, 10, 'c', 'd'}, {{"ab", 2, 0}, {"cd", 2, 2}}},
        {"empty lines vanish", {'a', 13, 10, 10, 13, 'b', 'c', 'd', 10}, {{"a", 1, 0}, {"bcd", 3, 2}}},
        {"cut", {'1', '2', '3', '4', '5', '6', '7', '8', '9', 10, 'z'}, {{"1234567", 9, 0}, {"z", 1, 2}}},
        {"zero byte", {'a', 0, 'b', 10, 'c'}, {{"a", 3, 0}, {"c", 1, 2}}},
        {"UTF-8 mark", {0xEF, 0xBB, 0xBF, 'h', 0xC3, 0xA9, 10, 'x'}, {{"h\xC3\xA9", 3, 0}, {"x", 1, 2}}},
        {"very long", longLine, {{"xxxxxxx", 100000, 0}, {"y", 1, 2}}},
    };
    const std::string path = TempPath("hostlines.txt");
    for (const Case& c : cases) {
        {
            // Binary mode keeps the host's C library from translating line ends, so the file holds
            // exactly the bytes of the table.
            std::FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(c.bytes.data(), 1, c.bytes.size(), f);
            std::fclose(f);
        }
        // A 1-byte cache needs a refill for each byte. A 3-byte one filled from the start of the
        // first file ends between its CR and LF. 40000 is the default and holds each file whole
        // except the very long one.
        for (int cacheSize : {1, 2, 3, 5, 40000}) {
            SCOPED_TRACE(std::string(c.name) + ", cache " + std::to_string(cacheSize));
            CDataRecorder r;
            r.SetRecordType(RecFileText);
            r.SetCacheSize(cacheSize);
            r.SetFileName(path.c_str());
            ASSERT_EQ(r.FileOpen(), 0);
            for (const Line& expected : c.lines) {
                char buffer[8];
                UInt64 got = 0;
                // Telling 0 from 2 depends on what comes after the line end, and with a small
                // cache those bytes are not loaded yet.
                EXPECT_EQ(r.ReadLine(buffer, sizeof buffer, &got), expected.result);
                EXPECT_EQ(std::string(buffer), expected.text);
                EXPECT_EQ(got, expected.length);
            }
            EXPECT_EQ(r.FileClose(), 0);
        }
    }
}

TEST(DataRecorder, ReadLineUtf16Units)
{
    // An unsigned short buffer receives the UTF-16 units without conversion to UTF-8; the mark is
    // dropped and a zero unit ends the line.
    Reader r(Bytes{0xFF, 0xFE, 'a', 0, 'b', 0, 13, 0, 10, 0, 'c', 0}, GS::Mactel_Platform_Sign, RecMemoryText);
    unsigned short buf[8];
    EXPECT_EQ(r.rec.ReadLine(buf, 8), 0);
    EXPECT_EQ(buf[0], 'a');
    EXPECT_EQ(buf[1], 'b');
    EXPECT_EQ(buf[2], 0);
    EXPECT_EQ(r.rec.ReadLine(buf, 8), 2);
    EXPECT_EQ(buf[0], 'c');
    EXPECT_EQ(buf[1], 0);
}

TEST(DataRecorder, WriteLine)
{
    // A CR is added only when the text does not already end in CR or LF, so an existing LF stays
    // as it is. An empty text becomes a lone CR.
    const struct {
        const char* text;
        std::string out;
    } cases[] = {{"x", "x\r"}, {"x\n", "x\n"}, {"", "\r"}, {"y\r", "y\r"}};
    for (const auto& c : cases) {
        const Bytes bytes = WriteRecord([&](CDataRecorder& r) { return r.WriteLine(c.text); }, RecMemoryText);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.out) << c.text;
    }
}

TEST(DataRecorder, StdFileRoundTripAndFileResults)
{
    const std::string path = TempPath("stdfile.bin");
    CDataRecorder w;
    w.SetRecordType(RecStdFileBinary);
    // The file calls return 0 for success and 1 for failure, the reverse of the bool results of
    // the stream operators.
    EXPECT_EQ(w.FileCreate(0, 0, 2), 1);  // no path
    w.SetFileName(path.c_str());
    ASSERT_EQ(w.FileCreate(FourCC("????"), FourCC("BINA"), 2), 0);
    EXPECT_TRUE((w << 12345) && (w << GS::UniString("file")) && (w << 0.25));
    EXPECT_EQ(w.FileClose(), 0);

    CDataRecorder r;
    r.SetRecordType(RecStdFileBinary);
    r.SetFileName(path.c_str());
    EXPECT_TRUE(r.FileExists());
    ASSERT_EQ(r.FileOpen(), 0);
    // An int of 4, a count of 4 with four 16-bit characters, and a double of 8: 24 bytes.
    EXPECT_EQ(r.GetSize(), 4u + 12u + 8u);
    int i = 0;
    GS::UniString s;
    double d = 0;
    EXPECT_TRUE((r >> i) && (r >> s) && (r >> d));
    EXPECT_EQ(i, 12345);
    EXPECT_EQ(s, GS::UniString("file"));
    EXPECT_EQ(d, 0.25);
    double more = 3;
    EXPECT_FALSE(r >> more);
    EXPECT_EQ(more, 3);
    EXPECT_EQ(r.FileClose(), 0);

    // Opening again without closing first drops the previous file cleanly.
    const std::string other = TempPath("stdfile2.bin");
    CDataRecorder twice;
    twice.SetRecordType(RecStdFileBinary);
    twice.SetFileName(other.c_str());
    ASSERT_EQ(twice.FileCreate(0, 0, 2), 0);
    EXPECT_TRUE(twice << 7);
    // Creating again while the file is open starts it afresh, so only the 4 bytes of the 8 remain
    // and not 8 bytes for both values.
    ASSERT_EQ(twice.FileCreate(0, 0, 2), 0);
    EXPECT_TRUE(twice << 8);
    EXPECT_EQ(twice.FileClose(), 0);
    EXPECT_EQ(std::filesystem::file_size(other), 4u);

    CDataRecorder missing;
    missing.SetRecordType(RecStdFileBinary);
    // The temporary string is gone at the end of this statement, so the calls below depend on the
    // recorder keeping its own copy of the path. No test may create a file of this name.
    missing.SetFileName(TempPath("no-such-file.bin").c_str());
    EXPECT_FALSE(missing.FileExists());
    EXPECT_EQ(missing.FileOpen(), 1);
    CDataRecorder memory;
    memory.SetFileName(path.c_str());
    memory.SetRecordType(RecMemoryBinary);
    EXPECT_EQ(memory.FileOpen(), 1);  // a kind without a file
}

TEST(DataRecorder, HostFileThroughTheCache)
{
    const std::string path = TempPath("hostfile.bin");
    std::string big(100, 'z');  // longer than the cache below
    {
        CDataRecorder w;
        w.SetRecordType(RecFileBinary);
        w.SetCacheSize(16);
        w.SetFileName(path.c_str());
        ASSERT_EQ(w.FileCreate(FourCC("????"), FourCC("BINA"), 2), 0);
        for (int i = 0; i < 50; ++i)
            ASSERT_TRUE(w << i);
        ASSERT_TRUE(w << big.c_str());
        ASSERT_TRUE(w << 3.5);
        // The position counts bytes still waiting in the cache: 200 for the ints, 4 + 100 for the
        // string and 8 for the double give 312 before anything is closed.
        EXPECT_EQ(w.GetPosition(), 50u * 4 + 4 + 100 + 8);
        EXPECT_EQ(w.FileClose(), 0);
    }
    EXPECT_EQ(std::filesystem::file_size(path), 50u * 4 + 4 + 100 + 8);
    // Several cache sizes, so that the last value ends exactly at the end of the cached data in one of them.
    for (int cacheSize : {16, 8, 12, 40000}) {
        SCOPED_TRACE(cacheSize);
        CDataRecorder r;
        r.SetRecordType(RecFileBinary);
        r.SetCacheSize(cacheSize);
        r.SetFileName(path.c_str());
        ASSERT_EQ(r.FileOpen(), 0);
        EXPECT_EQ(r.GetSize(), 50u * 4 + 4 + 100 + 8);
        for (int i = 0; i < 50; ++i) {
            int v = -1;
            ASSERT_TRUE(r >> v);
            ASSERT_EQ(v, i);
        }
        char text[128];
        ASSERT_TRUE(r >> text);
        EXPECT_EQ(std::string(text), big);
        double d = 0;
        ASSERT_TRUE(r >> d);
        EXPECT_EQ(d, 3.5);
        int past = 9;
        // Runs into the end of the file, after which the recorder must still accept a new position
        // and read on.
        EXPECT_FALSE(r >> past);
        EXPECT_EQ(past, 9);
        // Positioning inside and outside the cached bytes.
        r.SetPosition(8);
        // Offset 8 is the third int, value 2, and offset 196 is 49 * 4, value 49. With the
        // 40000-byte cache both lie in loaded data; with 16 bytes the jump back from the end at
        // 312 needs a reload.
        int v = 0;
        ASSERT_TRUE(r >> v);
        EXPECT_EQ(v, 2);
        r.SetPosition(196);
        ASSERT_TRUE(r >> v);
        EXPECT_EQ(v, 49);
        EXPECT_EQ(r.FileClose(), 0);
    }
}

TEST(DataRecorder, HostTextFiles)
{
    const std::string path = TempPath("hosttext.txt");
    CDataRecorder w;
    w.SetRecordType(RecFileText);
    w.SetFileName(path.c_str());
    ASSERT_EQ(w.FileCreate(FourCC("????"), FourCC("TEXT"), 2), 0);
    EXPECT_TRUE(w.WriteLine("first;1"));
    EXPECT_TRUE(w.WriteLine("second\n"));
    EXPECT_TRUE(w << 'c');
    EXPECT_EQ(w.FileClose(), 0);
    {
        // Read back with plain stdio, so the bytes on disk are checked without relying on the
        // recorder's own reading.
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buf[64] = {};
        const std::size_t n = std::fread(buf, 1, sizeof buf, f);
        std::fclose(f);
        EXPECT_EQ(std::string(buf, n), "first;1\rsecond\nc");
    }
    CDataRecorder r;
    r.SetRecordType(RecFileText);
    r.SetFileName(path.c_str());
    ASSERT_EQ(r.FileOpen(), 0);
    char line[32];
    EXPECT_EQ(r.ReadLine(line, 32), 0);
    EXPECT_STREQ(line, "first;1");
    EXPECT_EQ(r.ReadLine(line, 32), 0);
    EXPECT_STREQ(line, "second");
    // The lone 'c' has no line end; the end of the file closes it.
    EXPECT_EQ(r.ReadLine(line, 32), 2);
    EXPECT_STREQ(line, "c");
    EXPECT_EQ(r.FileClose(), 0);

    // The path survives FileClose, so the same recorder can test, delete and try to reopen the
    // file.
    EXPECT_TRUE(r.FileExists());
    EXPECT_EQ(r.FileDelete(), 0);
    EXPECT_FALSE(r.FileExists());
    EXPECT_EQ(r.FileOpen(), 1);
    EXPECT_EQ(r.FileDelete(), 1);
}

TEST(DataRecorder, UnicodeTextFileNeedsItsMark)
{
    const std::string good = TempPath("utf16.txt");
    const std::string bad = TempPath("utf16-nomark.txt");
    {
        const unsigned char bytes[] = {0xFF, 0xFE, 'a', 0, 'b', 0, 10, 0, 'c', 0};
        std::FILE* f = std::fopen(good.c_str(), "wb");
        std::fwrite(bytes, 1, sizeof bytes, f);
        std::fclose(f);
        f = std::fopen(bad.c_str(), "wb");
        // The same text without its first two bytes, so the missing FF FE mark is the only
        // difference between the files.
        std::fwrite(bytes + 2, 1, sizeof bytes - 2, f);
        std::fclose(f);
    }
    CDataRecorder r;
    r.SetRecordType(RecFileUnicodeText);
    r.SetFileName(bad.c_str());
    EXPECT_EQ(r.FileOpen(), 1);
    // The recorder must stay usable after the refused open, with just a new path.
    r.SetFileName(good.c_str());
    ASSERT_EQ(r.FileOpen(), 0);
    unsigned short units[8];
    EXPECT_EQ(r.ReadLine(units, 8), 0);
    EXPECT_EQ(units[0], 'a');
    EXPECT_EQ(units[1], 'b');
    EXPECT_EQ(units[2], 0);
    EXPECT_EQ(r.ReadLine(units, 8), 2);
    EXPECT_EQ(units[0], 'c');
    EXPECT_EQ(units[1], 0);
    r.FileClose();
}

TEST(DataRecorder, AFailedFinalWriteIsReported)
{
    // On Linux /dev/full can be opened for writing, but each write to it fails for lack of space.
    // Hosts without it skip the test.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    for (RecorderType kind : {RecFileBinary, RecFileText, RecStdFileBinary}) {
        SCOPED_TRACE(kind);
        CDataRecorder w;
        w.SetRecordType(kind);
        w.SetFileName("/dev/full");
        ASSERT_EQ(w.FileCreate(0, 0, 2), 0);
        // The result is not checked, because the few bytes fit in the cache or in the stdio buffer
        // and the loss need not be known yet; FileClose has to report it.
        w << "some bytes that wait in the cache";
        EXPECT_EQ(w.FileClose(), 1);
    }
    // A value longer than the cache goes to the file at once, and its failure shows at once.
    CDataRecorder direct;
    direct.SetRecordType(RecFileBinary);
    direct.SetCacheSize(8);
    direct.SetFileName("/dev/full");
    ASSERT_EQ(direct.FileCreate(0, 0, 2), 0);
    const std::string big(70000, 'x');
    const bool wrote = direct.SaveData(big.data(), static_cast<UInt32>(big.size()));
    const int closed = direct.FileClose();
    // Either call may report the loss. The check fails only if SaveData claims success and
    // FileClose does not return 1.
    EXPECT_TRUE(!wrote || closed == 1);
}

// The host's file writes fail where the cache goes to the file: while writing, when the file is closed,
// and in the closing itself. Each failure shows in the result of the call that met it, and a file that
// lost bytes is never reported closed in good order.
TEST(DataRecorder, FailedFlushesOfAHostFileAreReported)
{
    const std::string path = TempPath("hostfile-faults.bin");
    // A binary host file created for writing through a cache of the given size; faults cleared.
    auto create = [&](CDataRecorder& w, int cacheSize) {
        // A fault left over from an earlier case would otherwise hit the creation of this file.
        HostIO::ClearFaults();
        w.SetRecordType(RecFileBinary);
        w.SetCacheSize(cacheSize);
        w.SetFileName(path.c_str());
        return w.FileCreate(FourCC("????"), FourCC("BINA"), 2) == 0;
    };
    struct Case {
        const char* what;
        std::optional<HostIO::Fault> fault;
        int values;        // int32 values written through a 16-byte cache
        int failingValue;  // the value whose write reports the failure, -1 for none
        int closed;        // the result of closing the file
    };
    // In the first case three ints fill 12 of the 16 bytes and the write of value 3 triggers the
    // flush that fails. The case without a fault must stay last, because the file size is checked
    // after the loop.
    const Case cases[] = {
        {"the cache fills while writing", HostIO::Fault::FileWrite, 6, 3, 1},  // the fourth value flushes 12 bytes
        {"the last bytes go out when the file closes", HostIO::Fault::FileWrite, 3, -1, 1},
        {"the file does not close", HostIO::Fault::FileClose, 3, -1, 1},
        {"no fault", std::nullopt, 6, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDataRecorder w;
        ASSERT_TRUE(create(w, 16));
        // Injected only after the file exists, so the creation is not the call that fails.
        if (c.fault) HostIO::InjectFault(*c.fault);
        // Only the failing value may report false; those after it succeed again, yet FileClose
        // must still return 1 because the earlier bytes are lost.
        for (int i = 0; i < c.values; ++i) EXPECT_EQ(static_cast<bool>(w << i), i != c.failingValue) << "value " << i;
        EXPECT_EQ(w.FileClose(), c.closed);
    }
    // The size left by the last case, six ints of 4 bytes written without a fault.
    EXPECT_EQ(std::filesystem::file_size(path), 24u);

    // A value longer than the cache goes to the file at once: the flush before it, or its own write.
    for (int skip : {0, 1}) {
        SCOPED_TRACE(skip == 0 ? "the flush before it fails" : "its own write fails");
        CDataRecorder w;
        ASSERT_TRUE(create(w, 8));
        // Puts 4 bytes into the 8-byte cache, so the long write below first has something to
        // flush.
        ASSERT_TRUE(w << 7);
        // The second argument is the number of writes let through before the failing one: 0 hits
        // the flush of the 4 waiting bytes, 1 hits the write of the 64 bytes themselves.
        HostIO::InjectFault(HostIO::Fault::FileWrite, skip);
        const std::string big(64, 'x');
        EXPECT_FALSE(w.SaveData(big.data(), static_cast<UInt32>(big.size())));
        EXPECT_EQ(w.FileClose(), 1);
    }
    // Keeps an unused fault from reaching tests that run later in the same process.
    HostIO::ClearFaults();
}

TEST(DataRecorder, UnknownKindIsANoOp)
{
    CDataRecorder rec;
    // The operators report success although nothing is moved, so a caller cannot tell from their
    // results that the kind was not recognised.
    rec.SetRecordType(static_cast<RecorderType>(42));
    int v = 5;
    GS::UniString text("kept");
    API_Guid g = SampleGuid();
    EXPECT_TRUE(rec << v);
    EXPECT_TRUE(rec >> v);
    EXPECT_TRUE(rec >> text);
    EXPECT_TRUE(rec >> g);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(text, GS::UniString("kept"));
    EXPECT_EQ(g, SampleGuid());
    // Reading in a counting kind counts and copies nothing.
    CDataRecorder counting;
    double d = 1.5;
    EXPECT_TRUE(counting >> d);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(counting.GetSize(), 8u);
}

}  // namespace
