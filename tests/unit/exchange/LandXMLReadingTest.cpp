/*
 * Checks the helpers that read a parsed XML tree: collecting an element's text, walking its child
 * elements, matching names and fetching attributes. Parse wraps a fragment in a root element,
 * writes it to a file and keeps the resulting document in a member, which TearDown releases. A
 * test that parses more than once must release that document itself between the calls.
 */
#include <string>

#include "ExchangeFixture.hpp"
#include "GSXML/GSXML.hpp"
#include "exchange/LandXMLReading.hpp"

namespace ExchangeTest {
namespace {

using namespace LandXML::Reading;

class LandXMLReadingTest : public ScratchFolder {
protected:
    // The children of the document's root, parsed by the host.
    xercesc::DOMDocument* Parse(const std::string& body)
    {
        // The root declares the prefix a, so fragments can use names such as a:P without a
        // declaration of their own.
        document = ParseXMLDoc(IO::Location(Write("reading.xml", "<root xmlns:a=\"urn:a\">" + body + "</root>").c_str()));
        EXPECT_NE(document, nullptr);
        return document;
    }
    void TearDown() override
    {
        GSXML::ReleaseXMLDoc(document);
        ScratchFolder::TearDown();
    }
    xercesc::DOMDocument* document = nullptr;
};

TEST_F(LandXMLReadingTest, TextContentJoinsTextAndCDataBelowTheElementWithoutComments)
{
    struct Case {
        const char* element;
        const char16_t* text;
    };
    // Text is joined in document order at every depth, with no separator added. In the sixth row
    // "1 ", "2 ", "3" and " 4" give "1 2 3 4", and the empty d adds nothing.
    const Case cases[] = {
        {"<e>1 2 3</e>", u"1 2 3"},
        {"<e/>", u""},
        {"<e><!-- survey -->1 2</e>", u"1 2"},
        {"<e>1<?pi data?> 2</e>", u"1 2"},
        {"<e><![CDATA[1 2]]> 3</e>", u"1 2 3"},
        {"<e>1 <b>2 <c>3</c></b><d/> 4</e>", u"1 2 3 4"},
        {"<e><b><c>5</c></b></e>", u"5"},
        {"<e>&lt;1&gt;</e>", u"<1>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        ASSERT_NE(Parse(c.element), nullptr);
        const DOMElement* e = FirstChildElement(document->getDocumentElement());
        std::u16string scratch;
        EXPECT_EQ(TextContent(e, scratch), std::u16string_view(c.text));
        EXPECT_EQ(TextContent(e), GS::UniString(c.text));
        GSXML::ReleaseXMLDoc(document);
        // Clearing the pointer keeps TearDown from releasing the same document a second time.
        document = nullptr;
    }
}

TEST_F(LandXMLReadingTest, ChildrenAreElementsMatchedByLocalNameAndAbsentAttributesAreEmpty)
{
    ASSERT_NE(Parse("text<a:P id=\"1\"/><!-- c --><P/><Pnts/><p/>tail<a:b:P/>"), nullptr);
    int all = 0, named = 0;
    ForEachChild(document->getDocumentElement(), [&](const DOMElement*) { ++all; });
    ForEachChildNamed(document->getDocumentElement(), "P", [&](const DOMElement*) { ++named; });
    // The elements are a:P, P, Pnts, p and a:b:P; the two text runs and the comment are not
    // counted. For a:b:P to match "P", the local name must start after the last colon.
    EXPECT_EQ(all, 5);
    EXPECT_EQ(named, 3);  // "a:P", "P" and "a:b:P"; not "Pnts" or "p"
    const DOMElement* first = FirstChildElement(document->getDocumentElement());
    EXPECT_EQ(Attribute(first, "id"), "1");
    EXPECT_TRUE(Attribute(first, "name").IsEmpty());
}

}  // namespace
}  // namespace ExchangeTest
