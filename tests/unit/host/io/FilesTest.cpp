// Host files, folders, special locations, pictures and XML.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "HostEmu.hpp"
#include "HostIO.hpp"
#include "IO/File.hpp"
#include "IO/Folder.hpp"
#include "GX/Image.hpp"
#include "GSXML/GSXML.hpp"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace fs = std::filesystem;

namespace {

// Fixture for host file, picture and XML tests. The folder in dir bears the running test's name,
// so two tests of this fixture don't see each other's files. It is emptied before a test and not
// after it, so what a test wrote can still be looked at once it has ended.
class Io : public ::testing::Test {
protected:
    void SetUp() override
    {
        HostEmu::SetStrict(true);
        HostIO::ClearFaults();
        dir = fs::path(testing::TempDir()) / ("tv_io_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Old results must go before the folder is made again: a q.png left by an earlier run, for
        // example, would break the check that a failed picture write leaves no file.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The special locations of the host are expected under this folder;
        // FoldersAndSpecialLocations compares their paths with it.
        HostIO::SetScratchRoot((dir / "scratch").string());
    }
    // A fault that was armed but not used up must not strike in whichever test comes next in the
    // same process.
    void TearDown() override { HostIO::ClearFaults(); }
    IO::Location Loc(const std::string& name) const { return IO::Location((dir / name).string().c_str()); }
    // Reads through the standard library instead of IO::File, so a test compares the bytes on disk
    // without relying on the class it checks. A file that cannot be opened reads as an empty
    // string.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(dir / name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    fs::path dir;
};

TEST_F(Io, LocationsAppendAndDeleteLocalNames)
{
    IO::Location l("/a/b");
    EXPECT_EQ(l.AppendToLocal(IO::Name("c.txt")), NoError);
    GS::UniString p;
    ASSERT_EQ(l.ToPath(&p), NoError);
    EXPECT_EQ(p.ToUtf8(), "/a/b/c.txt");
    EXPECT_EQ(l.DeleteLastLocalName(), NoError);
    EXPECT_EQ(l.ToStdPath(), "/a/b");
    // Four names that don't denote one entry inside a folder: nothing, the parent, the folder
    // itself and a path of two parts.
    for (const char* bad : {"", "..", ".", "x/y"}) EXPECT_NE(l.AppendToLocal(IO::Name(bad)), NoError) << bad;
    EXPECT_EQ(l.ToStdPath(), "/a/b") << "a refused name changes nothing";
    EXPECT_TRUE(IO::Location("relative/path").IsEmpty());
    IO::Location root("/");
    // The root has no last name to take off, so the call must report an error.
    EXPECT_NE(root.DeleteLastLocalName(), NoError);
}

TEST_F(Io, MissingFileStatusAndCreation)
{
    IO::File missing(Loc("none.txt"));
    // Masking with ~3 clears the two lowest bits, so the codes 0x81010100 to 0x81010103 all pass
    // as the same kind of error.
    EXPECT_EQ(missing.GetStatus() & ~3, static_cast<GSErrCode>(0x81010100));
    EXPECT_NE(missing.Open(IO::File::ReadMode), NoError);
    // The Create mode acts in the constructor: the file has to exist on disk although Open is not
    // called.
    IO::File created(Loc("made.txt"), IO::File::Create);
    EXPECT_EQ(created.GetStatus(), NoError);
    EXPECT_TRUE(fs::exists(dir / "made.txt"));
}

TEST_F(Io, WriteEmptyModeTruncatesSoAShorterRewriteLeavesNoTail)
{
    // The first round leaves 20 characters and the second writes 5. Without truncation the file
    // would then hold "shortg first version". The second round also shows that Create accepts a
    // file that already exists.
    for (const char* text : {"a long first version", "short"}) {
        IO::File f(Loc("t.txt"), IO::File::Create);
        ASSERT_EQ(f.Open(IO::File::WriteEmptyMode), NoError);
        ASSERT_EQ(f.WriteBin(text, static_cast<GS::USize>(std::strlen(text))), NoError);
        ASSERT_EQ(f.Close(), NoError);
    }
    EXPECT_EQ(Read("t.txt"), "short");
    IO::File f(Loc("t.txt"));
    ASSERT_EQ(f.Open(IO::File::ReadMode), NoError);
    UInt64 len = 0;
    EXPECT_EQ(f.GetDataLength(&len), NoError);
    EXPECT_EQ(len, 5u);
    char buf[16];
    GS::USize got = 0;
    // The file holds 5 bytes. Reading 3 gives 3; from position 4 a request for 10 gives the one
    // byte left, and the next gives 0. A short read is thus a success, and a reading loop has to
    // look at the count, not at the error code.
    EXPECT_EQ(f.ReadBin(buf, 3, &got), NoError);
    EXPECT_EQ(got, 3u);
    EXPECT_EQ(f.SetPosition(4), NoError);
    EXPECT_EQ(f.ReadBin(buf, 10, &got), NoError);
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(f.ReadBin(buf, 10, &got), NoError);
    EXPECT_EQ(got, 0u) << "0 bytes at the end, no error";
    EXPECT_NE(f.WriteBin("x", 1), NoError) << "a file open for reading refuses writes";
}

TEST_F(Io, InjectedFaults)
{
    IO::File f(Loc("f.txt"), IO::File::Create);
    // An injected fault hits one call and is then used up, which is why the same Open succeeds
    // directly afterwards.
    HostIO::InjectFault(HostIO::Fault::FileOpen);
    EXPECT_NE(f.Open(IO::File::WriteEmptyMode), NoError);
    ASSERT_EQ(f.Open(IO::File::WriteEmptyMode), NoError) << "once only";
    // The second argument is the number of calls let through first: with 1, "ab" is written and
    // "cd" fails.
    HostIO::InjectFault(HostIO::Fault::FileWrite, 1);
    EXPECT_EQ(f.WriteBin("ab", 2), NoError);
    EXPECT_NE(f.WriteBin("cd", 2), NoError) << "the disk is full at the second write";
    HostIO::InjectFault(HostIO::Fault::FileClose);
    EXPECT_NE(f.Close(), NoError);
    // A Close that reports an error has still given up the file, so a caller must not treat it as
    // open after the failure.
    EXPECT_FALSE(f.IsOpen());
    // The refused write left no part of "cd" behind, and the failing Close did not cost the bytes
    // written before it.
    EXPECT_EQ(Read("f.txt"), "ab");
}

TEST_F(Io, FoldersAndSpecialLocations)
{
    IO::Location pics;
    ASSERT_EQ(IO::FileSystem::GetSpecialLocation(13, &pics), NoError);
    // Searching with rfind from position 0 can match at the very start alone, so the result 0
    // means that the path begins with the scratch folder.
    EXPECT_EQ(pics.ToStdPath().rfind((dir / "scratch").string(), 0), 0u) << pics.ToStdPath();
    IO::Folder folder(pics);
    ASSERT_EQ(folder.GetStatus(), NoError);
    EXPECT_EQ(folder.CreateFolder(IO::Name("LandXML textures")), NoError);
    EXPECT_EQ(folder.CreateFolder(IO::Name("LandXML textures")), NoError) << "an existing folder is fine";
    EXPECT_TRUE(folder.Contains(IO::Name("LandXML textures")));
    IO::Location docs;
    ASSERT_EQ(IO::FileSystem::GetSpecialLocation(2, &docs), NoError);
    // The name is appended to a copy, because docs is needed below as the location of the folder
    // itself.
    IO::Location file = docs;
    file.AppendToLocal(IO::Name("x.csv"));
    { IO::File f(file, IO::File::Create); }
    // The File object lived in a block of its own, so it is already destroyed when the file is
    // deleted. Deleting a second time has to give the same family of codes as the status of an
    // absent file.
    EXPECT_EQ(IO::Folder(docs).DeleteFile(IO::Name("x.csv")), NoError);
    EXPECT_EQ(IO::Folder(docs).DeleteFile(IO::Name("x.csv")) & ~3, static_cast<GSErrCode>(0x81010100));
    IO::Location none;
    EXPECT_NE(IO::FileSystem::GetSpecialLocation(99, &none), NoError);
}

// ---- pictures ---------------------------------------------------------------------------------------------

std::vector<unsigned char> g_jpeg;
// Write callback for the JPEG encoder, which hands over its output in pieces. They are appended to
// g_jpeg, so a test has to clear that vector before it encodes another picture.
void Collect(void*, void* data, int size)
{
    auto* p = static_cast<unsigned char*>(data);
    g_jpeg.insert(g_jpeg.end(), p, p + size);
}

TEST_F(Io, PngRoundTripAndJpegDecoding)
{
    GSPixMapHandle pm = GXCreateGSPixMap(3, 2);
    ASSERT_NE(pm, nullptr);
    // Neighbouring bytes differ by 10, so swapped channels or rows would show when the pixels are
    // compared after the round trip.
    for (std::size_t i = 0; i < pm->pixels.size(); ++i) pm->pixels[i] = static_cast<UInt8>(i * 10);
    FTM::TypeID png = FTM::FileTypeManager::SearchForMime("image/png");
    ASSERT_NE(png, FTM::UnknownType);
    ASSERT_EQ(GX::ImageBase::WriteFile(pm, Loc("p.png"), png), NoError);
    std::string bytes = Read("p.png");
    // The picture is decoded from bytes in memory, not from the file. The handle belongs to the
    // test, which gives it back with GXDeleteGSPixMap, as it does with the others below.
    GSPixMapHandle back = GX::ImageBase::ConvertToPixMap(bytes.data(), static_cast<GS::USize>(bytes.size()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(GXGetGSPixMapWidth(back), 3);
    EXPECT_EQ(GXGetGSPixMapHeight(back), 2);
    EXPECT_EQ(back->pixels, pm->pixels);
    EXPECT_DOUBLE_EQ(GXGetGSPixMapHResolution(back), 72.0) << "no resolution in the file: 72 ppi";
    GXDeleteGSPixMap(back);

    // JPEG (what LandXML textures hold), with a JFIF density of 150 dpi patched in.
    g_jpeg.clear();
    std::vector<unsigned char> rgb(8 * 8 * 3, 128);
    ASSERT_TRUE(stbi_write_jpg_to_func(Collect, nullptr, 8, 8, 3, rgb.data(), 90));
    // The patch below writes to offsets 13 to 17, so the length is checked first. The letter at
    // offset 6 then confirms that a JFIF header stands where the offsets assume it.
    ASSERT_GT(g_jpeg.size(), 20u);
    ASSERT_EQ(g_jpeg[6], 'J');
    g_jpeg[13] = 1;  // units: dots per inch
    // Both densities are 16-bit numbers with the high byte first: 0 * 256 + 150 = 150, once for
    // the horizontal and once for the vertical direction.
    g_jpeg[14] = 0;
    g_jpeg[15] = 150;
    g_jpeg[16] = 0;
    g_jpeg[17] = 150;
    GSPixMapHandle j = GX::ImageBase::ConvertToPixMap(g_jpeg.data(), static_cast<GS::USize>(g_jpeg.size()));
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(GXGetGSPixMapWidth(j), 8);
    EXPECT_DOUBLE_EQ(GXGetGSPixMapVResolution(j), 150.0);
    GXDeleteGSPixMap(j);

    // Undecodable bytes, and the injected faults.
    const char junk[] = "not a picture at all";
    EXPECT_EQ(GX::ImageBase::ConvertToPixMap(junk, sizeof junk), nullptr);
    // Ten bytes hold the 8-byte PNG signature and two bytes of the first chunk's length: enough to
    // be taken for a PNG, not enough for a header.
    EXPECT_EQ(GX::ImageBase::ConvertToPixMap(bytes.data(), 10), nullptr) << "truncated data";
    // This fault does not make decoding fail. The picture arrives with a resolution of 0, so code
    // that divides by the resolution can be tried against it.
    HostIO::InjectFault(HostIO::Fault::ImageZeroResolution);
    GSPixMapHandle z = GX::ImageBase::ConvertToPixMap(bytes.data(), static_cast<GS::USize>(bytes.size()));
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(GXGetGSPixMapHResolution(z), 0.0);
    GXDeleteGSPixMap(z);
    HostIO::InjectFault(HostIO::Fault::ImageWrite);
    EXPECT_NE(GX::ImageBase::WriteFile(pm, Loc("q.png"), png), NoError);
    // A failed write must not leave an empty or partial picture under the target name.
    EXPECT_FALSE(fs::exists(dir / "q.png"));
    EXPECT_NE(GX::ImageBase::WriteFile(pm, Loc("r.png"), FTM::UnknownType), NoError);
    GXDeleteGSPixMap(pm);
}

TEST_F(Io, DamagedPicturesAreRefused)
{
    // A JPEG whose Huffman table counts more than 256 codes (the decoder must not write past its table),
    // pictures cut short or whose coded data end before their last rows (the decoder must not make up the
    // rest), and tiny pictures that claim a size their data cannot hold.
    g_jpeg.clear();
    std::vector<unsigned char> rgb(64 * 64 * 3);
    // The values change from byte to byte, so the coded data are long enough for the cuts below to
    // remove real picture content.
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 7);
    ASSERT_TRUE(stbi_write_jpg_to_func(Collect, nullptr, 64, 64, 3, rgb.data(), 90));
    std::vector<unsigned char> table = g_jpeg;
    // Starts behind the two-byte start marker and goes from segment to segment. A segment takes 2
    // marker bytes plus its stated length, which counts its own two bytes: length 16 at offset 2
    // leads to 2 + 2 + 16 = 20.
    std::size_t dht = 2;
    while (dht + 4 < table.size() && !(table[dht] == 0xFF && table[dht + 1] == 0xC4)) dht += 2 + (table[dht + 2] << 8 | table[dht + 3]);
    // Behind the marker (2 bytes), the length (2) and the table's class and number (1) come 16
    // counts, at dht + 5 to dht + 20; dht + 21 within the data means that they can all be
    // overwritten.
    ASSERT_LT(dht + 21, table.size());
    for (int k = 0; k < 16; ++k) table[dht + 5 + k] = 0xFF;  // 16 x 255 codes
    std::vector<unsigned char> cutJpeg(g_jpeg.begin(), g_jpeg.begin() + static_cast<std::ptrdiff_t>(g_jpeg.size() * 2 / 3));
    // The same picture claiming twice its height: its coded data end at the closing marker half-way down.
    std::vector<unsigned char> tallJpeg = g_jpeg;
    std::size_t sof = 2;
    while (sof + 4 < tallJpeg.size() && !(tallJpeg[sof] == 0xFF && tallJpeg[sof + 1] == 0xC0))
        sof += 2 + (tallJpeg[sof + 2] << 8 | tallJpeg[sof + 3]);
    ASSERT_LT(sof + 9, tallJpeg.size());
    // The height lies behind marker, length and sample precision, high byte first. Checking for 64
    // proves the offset right before the low byte is changed to 128.
    ASSERT_EQ(tallJpeg[sof + 5] << 8 | tallJpeg[sof + 6], 64);
    tallJpeg[sof + 6] = 128;
    // 107 bytes, arithmetic coded, that claim a plain grey picture of 63,232 x 768 pixels: far more pixels
    // than any coding but that of a plain area fits in so few bytes.
    const std::string plainHex =
        "ffd8ffdb004300080606070605080707070909080a0c140d0c0b0b0c1912130f141d1a1f1e1d1a1c1c20242e2720222c231c1c2837"
        "292c30313434341f27393d38323c2e333432ffc9000b080300f70001011100ffcc000600101005ffda0008010100003f001eb780ffd9";
    std::vector<unsigned char> plainJpeg;
    // Two hex digits make one byte, "ff" becoming 255.
    for (std::size_t i = 0; i + 1 < plainHex.size(); i += 2)
        plainJpeg.push_back(static_cast<unsigned char>(std::stoi(plainHex.substr(i, 2), nullptr, 16)));

    std::vector<unsigned char> pixels(200 * 200 * 4, 90);
    std::vector<unsigned char> png;
    // Does the same as Collect, but appends to the vector passed as context, so the PNG needs no
    // global buffer.
    auto sink = [](void* ctx, void* data, int size) {
        auto* out = static_cast<std::vector<unsigned char>*>(ctx);
        out->insert(out->end(), static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size);
    };
    // The last argument is the length of a row in bytes: 200 pixels * 4 channels = 800.
    ASSERT_TRUE(stbi_write_png_to_func(sink, &png, 200, 200, 4, pixels.data(), 800));
    // The 20 bytes are the closing chunk (12), the check sum of the data chunk before it (4) and
    // the last 4 bytes of that chunk's data.
    std::vector<unsigned char> cutPng(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() - 20));
    std::vector<unsigned char> bigPng = png;
    // Width and height are 4-byte numbers at offsets 16 and 20, high byte first. The upper two
    // bytes are already 0 for 200, so 0x2000 = 8192 needs the lower two alone.
    bigPng[18] = 0x20, bigPng[19] = 0x00;  // width 8192 in the header
    bigPng[22] = 0x20, bigPng[23] = 0x00;  // height 8192
    // Without a matching check sum the picture could be refused for its damaged header, and the
    // test would say nothing about the claimed size.
    std::uint32_t crc = 0xFFFFFFFFu;  // the header chunk's check sum over its type and data
    for (std::size_t i = 12; i < 29; ++i) {
        crc ^= bigPng[i];
        // The term 0 - (crc & 1) is all ones when the lowest bit is set and 0 otherwise, so the
        // polynomial is applied exactly for the bits that call for it.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    for (int k = 0; k < 4; ++k) bigPng[29 + k] = static_cast<unsigned char>(crc >> (24 - 8 * k));

    const std::pair<const char*, const std::vector<unsigned char>*> cases[] = {
        {"Huffman table of 4080 codes", &table}, {"JPEG cut short", &cutJpeg}, {"PNG cut short", &cutPng},
        {"PNG claiming 8192 x 8192 pixels", &bigPng}, {"JPEG claiming twice its height", &tallJpeg},
        {"JPEG of 107 bytes claiming 63,232 x 768 pixels", &plainJpeg}};
    for (const auto& [what, bytes] : cases) {
        GSPixMapHandle map = GX::ImageBase::ConvertToPixMap(bytes->data(), static_cast<GS::USize>(bytes->size()));
        // EXPECT lets the remaining cases run after a failure, and the call below then frees the
        // map that should not have come back.
        EXPECT_EQ(map, nullptr) << what;
        GXDeleteGSPixMap(map);
    }

    // A plain grey picture of 1024 x 1024 pixels as a program codes it in Huffman coding (about 60 pixels a byte)
    // is no such claim.
    g_jpeg.clear();
    std::vector<unsigned char> grey(1024 * 1024 * 3, 128);
    ASSERT_TRUE(stbi_write_jpg_to_func(Collect, nullptr, 1024, 1024, 3, grey.data(), 90));
    GSPixMapHandle plain = GX::ImageBase::ConvertToPixMap(g_jpeg.data(), static_cast<GS::USize>(g_jpeg.size()));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(GXGetGSPixMapWidth(plain), 1024);
    EXPECT_EQ(GXGetGSPixMapHeight(plain), 1024);
    GXDeleteGSPixMap(plain);
}

// ---- XML ----------------------------------------------------------------------------------------------------

TEST_F(Io, ParsesRealLandXmlIntoADomDocument)
{
    IO::Location loc(TERVALON_TESTDATA_DIR "/lutra_Example_Clean.xml");
    xercesc::DOMDocument* doc = ParseXMLDoc(loc, GSXML::Val_Never, false);
    ASSERT_NE(doc, nullptr);
    xercesc::DOMElement* root = doc->getDocumentElement();
    EXPECT_EQ(GSXML::ToUniString(root->getTagName()).ToUtf8(), "LandXML");
    // The limit of 15 leaves the last of the 16 elements for the terminating zero.
    XMLCh name[16];
    xercesc::XMLString::transcode("missing", name, 15);
    EXPECT_EQ(GSXML::ToUniString(root->getAttribute(name)).ToUtf8(), "") << "an absent attribute reads empty";
    EXPECT_GT(root->getChildNodes()->getLength(), 0u);
    GSXML::ReleaseXMLDoc(doc);
}

TEST_F(Io, UnparsableFilesAndExternalEntities)
{
    // The stream is a temporary and closes at the end of the statement, so the text is on disk
    // before the parser opens the file. The same holds for the other one-line files.
    std::ofstream(dir / "bad.xml") << "<LandXML><Surfaces></LandXML>";
    GS::UniString why;
    EXPECT_EQ(ParseXMLDoc(Loc("bad.xml"), GSXML::Val_Never, false, nullptr, &why), nullptr);
    EXPECT_FALSE(why.IsEmpty());
    EXPECT_EQ(ParseXMLDoc(Loc("none.xml")), nullptr);
    std::ofstream(dir / "secret.txt") << "SECRET";
    std::ofstream(dir / "ext.xml") << "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"secret.txt\">]>\n<r>&x;</r>";
    xercesc::DOMDocument* doc = ParseXMLDoc(Loc("ext.xml"));
    // Two outcomes are accepted: the parser refuses the file, or it gives a document without the
    // content of the other file.
    if (doc) {
        std::string text = GSXML::ToUniString(doc->getDocumentElement()->getTextContent()).ToUtf8();
        EXPECT_EQ(text.find("SECRET"), std::string::npos) << "external entities are never loaded";
        GSXML::ReleaseXMLDoc(doc);
    }
    // Nested internal entities (exponential growth) and absurd nesting fail quickly with a reason;
    // ordinary entity and character references stay fine in any number.
    {
        // Each entity names the one before it ten times: e0 has 10 characters, e1 100, and e9
        // would have 10,000,000,000. The block closes the stream before the file is parsed.
        std::ofstream bomb(dir / "bomb.xml");
        bomb << "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n<!ENTITY e0 \"0123456789\">\n";
        for (int i = 1; i < 10; ++i) {
            bomb << "<!ENTITY e" << i << " \"";
            for (int k = 0; k < 10; ++k) bomb << "&e" << i - 1 << ';';
            bomb << "\">\n";
        }
        bomb << "]>\n<r>&e9;</r>\n";
    }
    // Emptied so that the reason of an earlier failure cannot satisfy the check on this one.
    why.Clear();
    EXPECT_EQ(ParseXMLDoc(Loc("bomb.xml"), GSXML::Val_Never, false, nullptr, &why), nullptr);
    EXPECT_NE(why.ToUtf8().find("entity expansions"), std::string::npos) << why.ToUtf8();
    {
        std::ofstream deep(dir / "deep.xml");
        for (int i = 0; i < 100000; ++i) deep << "<a>";
        for (int i = 0; i < 100000; ++i) deep << "</a>";
    }
    why.Clear();
    EXPECT_EQ(ParseXMLDoc(Loc("deep.xml"), GSXML::Val_Never, false, nullptr, &why), nullptr);
    EXPECT_NE(why.ToUtf8().find("nested"), std::string::npos) << why.ToUtf8();
    {
        std::ofstream refs(dir / "refs.xml");
        refs << "<r>";
        // Four references per element make 80,000 in the file. There is no white space between the
        // elements, so the root has exactly 20,000 children.
        for (int i = 0; i < 20000; ++i) refs << "<p a=\"&amp;&lt;\">x &amp; y &#65;</p>";
        refs << "</r>";
    }
    xercesc::DOMDocument* many = ParseXMLDoc(Loc("refs.xml"));
    ASSERT_NE(many, nullptr);
    EXPECT_EQ(many->getDocumentElement()->getChildNodes()->getLength(), 20000u);
    GSXML::ReleaseXMLDoc(many);

    std::ofstream(dir / "ok.xml") << "<r/>";
    // The file itself is well formed: the first parse fails through the fault alone, and the same
    // call then succeeds.
    HostIO::InjectFault(HostIO::Fault::XmlParse);
    EXPECT_EQ(ParseXMLDoc(Loc("ok.xml")), nullptr);
    xercesc::DOMDocument* ok = ParseXMLDoc(Loc("ok.xml"));
    EXPECT_NE(ok, nullptr);
    GSXML::ReleaseXMLDoc(ok);
}

// Parses the file in a child process whose address space may grow by at most 100 MB over what this
// process maps now; answers the child's result line: "refused PEAK_KB_GROWTH MESSAGE" or "parsed".
std::string ParseUnderMemoryCap(const IO::Location& file)
{
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    // The limit set below cannot be taken back by an ordinary process, so it is put on a child,
    // and the test process keeps its own.
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        long pages = 0;
        // The first number in statm is the size of the mapped address space in pages. If it cannot
        // be read it counts as 0, and the cap is then 100 MB in all.
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
#if !defined(__SANITIZE_ADDRESS__)  // the address sanitizer reserves far more address space than it uses
        // With 50,000 pages of 4096 bytes, for instance, the cap is 204,800,000 + 104,857,600 =
        // 309,657,600 bytes.
        const rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (100u << 20);
        const rlimit limit{cap, cap};
        setrlimit(RLIMIT_AS, &limit);
#endif
        GS::UniString why;
        xercesc::DOMDocument* doc = GSXML::ParseXMLDoc(file, GSXML::Val_Never, false, nullptr, &why);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const std::string line = doc ? std::string("parsed")
                                     : "refused " + std::to_string(after.ru_maxrss - before.ru_maxrss) + " " + why.ToUtf8();
        // _exit ends the child without running exit handlers or flushing stdio buffers copied from
        // the parent, whose output would otherwise appear twice.
        if (write(out[1], line.data(), line.size()) < 0) _exit(2);
        _exit(0);
    }
    // The parent has to close its own writing end, or read would wait for ever: the pipe reports
    // its end once no writer is left.
    close(out[1]);
    std::string result;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) result.append(buf, static_cast<size_t>(n));
    close(out[0]);
    int status = 0;
    // Waiting comes after reading, so the child cannot block on a full pipe while the parent waits
    // for it. A child killed by a signal also ends in "child failed", which the caller's check for
    // "refused " rejects.
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed: " + result;
    return result;
}

TEST_F(Io, EntitiesAreLimitedByTheTextTheyExpandTo)
{
    // Small files whose entities would expand to hundreds of megabytes are refused before the text
    // grows, with a message, in a process allowed 100 MB more than it has; the peak growth is shown.
    struct Case {
        const char* what;
        std::string entities, body;
        const char* message;
    };
    // One entity far above the limit of 4096 characters, and one exactly at it that must still be
    // accepted.
    const std::string big(70000, 'x'), fits(4096, 'y');
    std::string refs, attrRefs, chain = "<!ENTITY e0 \"0123456789\">\n";
    // 6500 uses of 70,000 characters would make 455,000,000.
    for (int i = 0; i < 6500; ++i) refs += "&a;";
    for (int i = 0; i < 2000; ++i) attrRefs += "&f;";
    // The text doubles at each step: e0 has 10 characters, e5 320 and e7 1280. The e8 of the
    // fourth case names e7 four times and so reaches 5120, above 4096.
    for (int i = 1; i < 8; ++i) chain += "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i - 1) + ";&e" + std::to_string(i - 1) + ";\">\n";
    // The messages tell which limit was hit. The last case never uses its entities in the body, so
    // the loop must be found from the declarations alone.
    const Case cases[] = {
        {"one long entity used often (77 KB expanding to 450 MB)", "<!ENTITY a \"" + big + "\">", "<r>" + refs + "</r>",
         "entity \"a\" expands to more than 4096 characters"},
        {"the same in an attribute value", "<!ENTITY a \"" + big + "\">", "<r v=\"" + refs + "\"/>", "entity \"a\""},
        {"an entity that fits, used too often in an attribute", "<!ENTITY f \"" + fits + "\">",
         "<r v=\"" + attrRefs + "\"/>", "entity expansions"},
        {"doubling entities", chain + "<!ENTITY e8 \"&e7;&e7;&e7;&e7;\">", "<r>&e8;</r>", "entity \"e8\" expands"},
        {"an entity naming itself through another", "<!ENTITY p \"a&q;\"><!ENTITY q \"b&p;\">", "<r/>", "refers to itself"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(dir / "big.xml", std::ios::trunc) << "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n" << c.entities << "\n]>\n" << c.body << "\n";
        const std::string result = ParseUnderMemoryCap(Loc("big.xml"));
        ASSERT_EQ(result.rfind("refused ", 0), 0u) << result;
        EXPECT_NE(result.find(c.message), std::string::npos) << result;
        // The prefix "refused " is 8 characters long, and the number runs to the next space:
        // "refused 1200 entity" gives "1200".
        std::printf("  %s: peak memory grew by %s KB\n", c.what, result.substr(8, result.find(' ', 8) - 8).c_str());
    }
    // Entities within the limits expand as written: 320 characters of doubled text (63 expansions per
    // use), 800 uses of an entity of 4096 characters.
    std::ofstream(dir / "fits.xml") << "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n" << chain << "<!ENTITY f \"" << fits
                                    << "\">\n]>\n<r v=\"&e5;\">" << std::string(attrRefs, 0, 800 * 3) << "&e5;&e5;&amp;</r>\n";
    GS::UniString why;
    xercesc::DOMDocument* doc = ParseXMLDoc(Loc("fits.xml"), GSXML::Val_Never, false, nullptr, &why);
    ASSERT_NE(doc, nullptr) << why.ToUtf8();
    xercesc::DOMElement* root = doc->getDocumentElement();
    // The sum is 3,276,800 + 640 + 1 = 3,277,441 characters; the last one is the ampersand. An e5
    // costs 1 + 2 + 4 + 8 + 16 + 32 = 63 expansions.
    EXPECT_EQ(GSXML::ToUniString(root->getTextContent()).GetLength(), 800u * 4096u + 2u * 320u + 1u);
    XMLCh v[2] = {u'v', 0};
    EXPECT_EQ(GSXML::ToUniString(root->getAttribute(v)).GetLength(), 320u);
    GSXML::ReleaseXMLDoc(doc);
}

}  // namespace
