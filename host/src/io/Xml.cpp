// XML files parsed into Xerces-C DOM documents, without validation or external entities.
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>

#include <fstream>
#include <memory>
#include <sstream>

#include "GSXML/GSXML.hpp"
#include "HostEmu.hpp"
#include "HostIO.hpp"

using namespace xercesc;

namespace GSXML {
namespace {

void InitOnce()
{
    static bool done = false;
    if (!done) {
        XMLPlatformUtils::Initialize();
        done = true;
    }
}

std::string Narrow(const XMLCh* s)
{
    if (!s) return {};
    std::u16string u;
    for (const XMLCh* p = s; *p; ++p) u += static_cast<char16_t>(*p);
    return GS::Utf16ToUtf8(u);
}

// Fatal and plain errors stop the parse; warnings are ignored.
class Errors : public ErrorHandler {
public:
    void warning(const SAXParseException&) override {}
    void error(const SAXParseException& e) override { Record(e); }
    void fatalError(const SAXParseException& e) override { Record(e); }
    void resetErrors() override { message.clear(); }
    std::string message;

private:
    void Record(const SAXParseException& e)
    {
        if (!message.empty()) return;
        message = "line " + std::to_string(e.getLineNumber()) + ", column " + std::to_string(e.getColumnNumber()) + ": " +
                  Narrow(e.getMessage());
    }
};

// Every external entity or DTD resolves to nothing: the parser never reads another file or the network.
class NoExternals : public EntityResolver {
public:
    InputSource* resolveEntity(const XMLCh* const, const XMLCh* const) override
    {
        static const XMLByte empty[] = {0};
        return new MemBufInputSource(empty, 0, "empty", false);
    }
};

// Limits that keep a hostile or broken file from exhausting memory or time: entity references
// expanded per document (nested internal entities grow exponentially otherwise) and element depth.
constexpr XMLSize_t kMaxEntityExpansions = 10000;
constexpr int kMaxElementDepth = 256;

// A DOM parser that notes when the element nesting of the document grows past the limit; the
// progressive parse below stops there.
class DepthLimitedParser : public XercesDOMParser {
public:
    using XercesDOMParser::XercesDOMParser;
    bool TooDeep() const { return tooDeep_; }

    void startElement(const XMLElementDecl& decl, const unsigned int urlId, const XMLCh* const prefix,
                      const RefVectorOf<XMLAttr>& attrs, const XMLSize_t attrCount, const bool isEmpty,
                      const bool isRoot) override
    {
        XercesDOMParser::startElement(decl, urlId, prefix, attrs, attrCount, isEmpty, isRoot);
        if (!isEmpty && ++depth_ > kMaxElementDepth) tooDeep_ = true;
    }
    void endElement(const XMLElementDecl& decl, const unsigned int urlId, const bool isRoot,
                    const XMLCh* const prefix) override
    {
        XercesDOMParser::endElement(decl, urlId, isRoot, prefix);
        --depth_;
    }

private:
    int depth_ = 0;
    bool tooDeep_ = false;
};

}  // namespace

GS::UniString ToUniString(const XMLCh* text)
{
    if (!text) return GS::UniString();
    std::u16string u;
    for (const XMLCh* p = text; *p; ++p) u += static_cast<char16_t>(*p);
    return GS::UniString(u.c_str(), static_cast<GS::USize>(u.size()));
}

xercesc::DOMDocument* ParseXMLDoc(const IO::Location& location, ValidationScheme, bool doNamespaces, void*,
                                  GS::UniString* errorText)
{
    auto fail = [&](const std::string& why) -> xercesc::DOMDocument* {
        HostEmu::Log("XML file cannot be parsed: " + location.ToStdPath() + ": " + why);
        if (errorText) *errorText = GS::UniString::FromUtf8(why);
        return nullptr;
    };
    if (location.IsEmpty()) return fail("no location");
    if (HostIO::FaultFires(HostIO::Fault::XmlParse)) return fail("does not parse (injected)");
    std::ifstream in(location.ToStdPath(), std::ios::binary);
    if (!in) return fail("cannot be read");
    std::stringstream buf;
    buf << in.rdbuf();
    std::string bytes = buf.str();
    InitOnce();
    DepthLimitedParser parser;
    parser.setValidationScheme(XercesDOMParser::Val_Never);
    parser.setDoNamespaces(doNamespaces);
    parser.setDoSchema(false);
    parser.setLoadExternalDTD(false);
    parser.setLoadSchema(false);
    parser.setSkipDTDValidation(true);
    parser.setCreateEntityReferenceNodes(false);
    parser.setDisableDefaultEntityResolution(true);
    SecurityManager limits;
    limits.setEntityExpansionLimit(kMaxEntityExpansions);
    parser.setSecurityManager(&limits);
    Errors errors;
    NoExternals resolver;
    parser.setErrorHandler(&errors);
    parser.setEntityResolver(&resolver);
    MemBufInputSource src(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), "document", false);
    try {
        // Parsed piece by piece so that a document nested too deeply stops early.
        XMLPScanToken token;
        bool more = parser.parseFirst(src, token);
        while (more && errors.message.empty() && !parser.TooDeep()) more = parser.parseNext(token);
        if (more) parser.parseReset(token);
    } catch (const XMLException& e) {
        return fail(Narrow(e.getMessage()));
    } catch (const DOMException& e) {
        return fail(Narrow(e.getMessage()));
    } catch (...) {
        return fail("unexpected parser failure");
    }
    if (parser.TooDeep()) return fail("elements nested more than " + std::to_string(kMaxElementDepth) + " deep");
    if (!errors.message.empty() || parser.getErrorCount() > 0)
        return fail(errors.message.empty() ? std::string("not well-formed") : errors.message);
    xercesc::DOMDocument* doc = parser.adoptDocument();
    if (!doc || !doc->getDocumentElement()) {
        if (doc) doc->release();
        return fail("no document element");
    }
    return doc;
}

void ReleaseXMLDoc(xercesc::DOMDocument* document)
{
    if (document) document->release();
}

}  // namespace GSXML
