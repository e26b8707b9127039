/*
 * Checks what a loader holds after whole documents are read: which elements count, how a second
 * load adds to the first, and what is left when a load is refused. Documents go in as text through
 * Load, or as files through LoadPath, with Write making the file where a test builds its own
 * bytes. Refusals are checked twice over, by a part of the error text and by the loader's lists
 * and units. HostileFiles supplies the table of bad inputs for the test that follows it.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "ExchangeFixture.hpp"

namespace ExchangeTest {
namespace {

class LandXMLLoaderTest : public ScratchFolder {};

TEST_F(LandXMLLoaderTest, ReadsOnlyTheChildrenOfATopLevelLandXMLElement)
{
    // A document without Units leaves linearUnit at 7, so a test that wants to prove units were
    // read from a file has to expect another number.
    LandXMLLoader empty = Load("<LandXML/>");
    EXPECT_EQ(empty.cgPoints.points.GetSize(), 0u);
    EXPECT_EQ(empty.surfaces.surfaces.GetSize(), 0u);
    EXPECT_EQ(empty.units.linearUnit, 7);

    // Elements of the known names below another element are not read.
    LandXMLLoader nested = Load(Doc("<Project><CgPoints><CgPoint name=\"a\">1 2 3</CgPoint></CgPoints></Project>"
                                    "<CgPoints><CgPoint name=\"b\">4 5 6</CgPoint></CgPoints>"));
    ASSERT_EQ(nested.cgPoints.points.GetSize(), 1u);
    EXPECT_EQ(nested.cgPoints.points[0].name, "b");

    // The root itself has to be a LandXML element: CgPoints below a Survey root makes the load
    // fail, and point "a" is not picked up.
    LandXMLLoader other;
    const std::string path = Write("other.xml", "<Survey><CgPoints><CgPoint name=\"a\">1 2 3</CgPoint></CgPoints></Survey>");
    EXPECT_FALSE(LoadPath(other, path));
    EXPECT_NE(other.GetErrorText().ToUtf8().find("holds no LandXML element"), std::string::npos);
    EXPECT_EQ(other.cgPoints.points.GetSize(), 0u);
}

TEST_F(LandXMLLoaderTest, NamesWithANamespacePrefixAreRecognisedByTheirLocalName)
{
    LandXMLLoader loader = Load("<lx:LandXML xmlns:lx=\"http://www.landxml.org/schema/LandXML-1.2\">"
                                "<lx:Units><lx:Imperial linearUnit=\"foot\"/></lx:Units>"
                                "<lx:CgPoints><lx:CgPoint name=\"p\">1 2 3</lx:CgPoint></lx:CgPoints></lx:LandXML>");
    ASSERT_EQ(loader.cgPoints.points.GetSize(), 1u);
    // Without units this would be 7, so 16 shows that the prefixed Units and Imperial elements
    // were both found.
    EXPECT_EQ(loader.units.linearUnit, 16);
}

TEST_F(LandXMLLoaderTest, ASecondFileAppendsAndItsUnitsStay)
{
    LandXMLLoader loader;
    ASSERT_TRUE(LoadPath(loader, DataFile("abrman_S1.xml")));
    ASSERT_TRUE(LoadPath(loader, DataFile("lutra_Example_Clean.xml")));
    // One surface from the first file plus three from the second. They stay in load order, so "A",
    // the first of the second file, sits at index 1.
    ASSERT_EQ(loader.surfaces.surfaces.GetSize(), 4u);
    EXPECT_EQ(loader.surfaces.surfaces[0].points.points.GetSize(), 17u);
    EXPECT_EQ(loader.surfaces.surfaces[1].name, "A");
    // The first file alone gives 17, so 7 shows that the units of the later file replace the
    // earlier ones, while the surfaces add up.
    EXPECT_EQ(loader.units.linearUnit, 7);
    EXPECT_TRUE(loader.GetErrorText().IsEmpty());
}

// Files that must be refused whole: a message that says why, and the loader as it was before (it holds
// the survey of abrman_S1.xml).
struct Hostile {
    // Serves as the trace label and, with ".xml" added, as the name of the written file, so it
    // must be unique and fit for a file name.
    const char* name;
    std::string bytes;
    const char* reason;  // a part of the message
};

std::string Lutra() { return ReadBytes(DataFile("lutra_Example_Clean.xml")); }

std::vector<Hostile> HostileFiles()
{
    std::string truncated = Lutra();
    // Cutting the text in half loses the closing root tag, so the document cannot be well-formed
    // wherever the cut falls.
    truncated.resize(truncated.size() / 2);
    std::string notUtf8 = Lutra();
    // The searched text is 17 characters long, so an offset of 16 lands between the A and its
    // closing quote. The bytes become part of the attribute value, where 0xFF can never occur in
    // UTF-8; the markup around them stays intact.
    notUtf8.insert(notUtf8.find("<Surface name=\"A\"") + 16, "\xFF\xFE\xC3");
    // Each entity repeats the one before it ten times: a is 10 characters, b is 100, and g would
    // reach 10,000,000 from a file of a few hundred bytes. The parse has to fail instead of
    // expanding it.
    const std::string laughs =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE LandXML [\n <!ENTITY a \"aaaaaaaaaa\">\n"
        " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
        " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n <!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
        " <!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n <!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n]>\n"
        "<LandXML><CgPoints><CgPoint name=\"&g;\">1 2 3</CgPoint></CgPoints></LandXML>\n";
    return {
        {"malformed", Doc("<CgPoints><CgPoint name=\"a\">1 2 3</CgPoints>"), "not a well-formed XML document"},
        {"external_entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE LandXML [\n <!ENTITY secret SYSTEM \"file:///etc/hostname\">\n]>\n"
         "<LandXML><CgPoints><CgPoint name=\"a\">1 2 &secret;</CgPoint></CgPoints></LandXML>\n",
         "external entity \"secret\""},
        {"external_entity_public",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE LandXML [\n <!ENTITY net PUBLIC \"-//x//y\" \"http://example.invalid/x\">\n]>\n"
         "<LandXML><Project>&net;</Project></LandXML>\n",
         "external entity \"net\""},
        {"external_parameter_entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE LandXML [\n <!ENTITY % remote SYSTEM \"http://example.invalid/x.dtd\">\n"
         " %remote;\n]>\n<LandXML/>\n",
         "external entity"},
        {"nested_entities", laughs, "not a well-formed XML document"},
        {"truncated", truncated, "not a well-formed XML document"},
        {"not_utf8", notUtf8, "not a well-formed XML document"},
        {"unknown_length_unit",
         Doc("<CgPoints><CgPoint name=\"a\">1 2 3</CgPoint></CgPoints><Units><Imperial linearUnit=\"furlong\"/></Units>"),
         "\"furlong\", a unit this reader does not know"},
        {"empty", "", "not a well-formed XML document"},
    };
}

TEST_F(LandXMLLoaderTest, AHostileFileIsRefusedWithAMessageAndNothingRead)
{
    for (const Hostile& h : HostileFiles()) {
        SCOPED_TRACE(h.name);
        // A new loader for each row keeps one row's outcome from affecting the next. Loading the
        // survey first makes the checks below tell "unchanged" apart from "emptied".
        LandXMLLoader loader;
        ASSERT_TRUE(LoadPath(loader, DataFile("abrman_S1.xml")));
        EXPECT_FALSE(LoadPath(loader, Write(std::string(h.name) + ".xml", h.bytes)));
        EXPECT_NE(loader.GetErrorText().ToUtf8().find(h.reason), std::string::npos) << loader.GetErrorText().ToUtf8();
        // In the unknown_length_unit row a valid CgPoint comes before the bad unit, so 0 here
        // shows that points read ahead of the failure are not kept.
        EXPECT_EQ(loader.cgPoints.points.GetSize(), 0u);
        ASSERT_EQ(loader.surfaces.surfaces.GetSize(), 1u);
        EXPECT_EQ(loader.surfaces.surfaces[0].points.points.GetSize(), 17u);
        EXPECT_EQ(loader.units.linearUnit, 17);
    }
}

TEST_F(LandXMLLoaderTest, AFileClaimingTwoGigabytesIsRefusedBeforeItIsRead)
{
    // A sparse file: a LandXML beginning, then zeros up to 2 GiB.
    const std::string path = Write("huge.xml", Doc("<CgPoints><CgPoint name=\"a\">1 2 3</CgPoint></CgPoints>"));
    // The ull suffix makes the product 64 bits wide; 2147483648 is one more than a 32-bit int can
    // hold. The same number must appear in the error text.
    fs::resize_file(path, 2ull * 1024 * 1024 * 1024);
    LandXMLLoader loader;
    EXPECT_FALSE(LoadPath(loader, path));
    EXPECT_NE(loader.GetErrorText().ToUtf8().find("too large to be read: 2147483648 bytes"), std::string::npos)
        << loader.GetErrorText().ToUtf8();
    EXPECT_EQ(loader.cgPoints.points.GetSize(), 0u);
    // The parser never saw it.
    for (const std::string& line : HostEmu::LogLines()) EXPECT_EQ(line.find("XML file"), std::string::npos) << line;
}

TEST_F(LandXMLLoaderTest, AMissingFileOrNoLocationIsRefused)
{
    LandXMLLoader loader;
    EXPECT_FALSE(LoadPath(loader, (scratch / "absent.xml").string()));
    EXPECT_NE(loader.GetErrorText().ToUtf8().find("cannot be opened"), std::string::npos);
    EXPECT_FALSE(loader.LoadFromFile(nullptr));
    EXPECT_FALSE(loader.GetErrorText().IsEmpty());
}

}  // namespace
}  // namespace ExchangeTest
