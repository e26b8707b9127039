// XML files parsed into Xerces-C DOM documents, without validation or external entities.
#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLPScanToken.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/BinInputStream.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/validators/DTD/DTDEntityDecl.hpp>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

// The file's bytes handed to the parser piece by piece, so that a large file is never held whole next
// to the document made of it.
class FileStream : public BinInputStream {
public:
    explicit FileStream(std::ifstream& in) : in_(in) {}
    XMLFilePos curPos() const override { return pos_; }
    XMLSize_t readBytes(XMLByte* const toFill, const XMLSize_t maxToRead) override
    {
        in_.read(reinterpret_cast<char*>(toFill), static_cast<std::streamsize>(maxToRead));
        const auto got = static_cast<XMLSize_t>(in_.gcount());
        pos_ += got;
        return got;
    }
    const XMLCh* getContentType() const override { return nullptr; }

private:
    std::ifstream& in_;
    XMLFilePos pos_ = 0;
};

class FileSource : public InputSource {
public:
    explicit FileSource(std::ifstream& in) : InputSource("document"), in_(in) {}
    BinInputStream* makeStream() const override { return new FileStream(in_); }

private:
    std::ifstream& in_;
};

// Limits that keep a hostile or broken file from exhausting memory or time. Entities: each declared
// entity's text, with the entities it names expanded, holds at most kMaxEntityText characters, and at
// most kMaxEntityExpansions references to declared entities are expanded in a document (the
// predefined &amp; and the like, and character references, are not counted). So entities add at most
// 4M characters to a document, in its text and in its attribute values alike, however small the file.
// Elements: nesting depth.
constexpr XMLSize_t kMaxEntityText = 4096;
constexpr XMLSize_t kMaxEntityExpansions = 1000;
constexpr int kMaxElementDepth = 256;

// The declared general entities of a document, and how long each one's text is once expanded.
class EntityTable {
public:
    void Declare(const XMLCh* name, const XMLCh* value)
    {
        Entry& e = entries_[Text(name)];
        e = Entry{};
        for (const XMLCh* p = value; p != nullptr && *p != 0; ++p) {
            const XMLCh* end = *p == u'&' ? XMLString::findAny(p, kSemicolon) : nullptr;
            if (end == nullptr) {
                ++e.literal;
                continue;
            }
            std::u16string ref = Text(p + 1, end);
            if (ref.empty() || ref[0] == u'#' || IsPredefined(ref)) ++e.literal;  // one character
            else e.refs.push_back(std::move(ref));
            p = end;
        }
        changed_ = true;
    }

    // Empty when every entity fits the limit; otherwise the reason, naming an entity that does not.
    std::string Check()
    {
        if (!changed_) return {};
        changed_ = false;
        for (auto& [name, entry] : entries_) entry.size = kUnknown;
        for (auto& [name, entry] : entries_) {
            const XMLSize_t size = Size(name);
            if (size == kRecursive) return "entity \"" + GS::Utf16ToUtf8(name) + "\" refers to itself";
            if (size > kMaxEntityText)
                return "entity expansions too large: entity \"" + GS::Utf16ToUtf8(name) + "\" expands to more than " +
                       std::to_string(kMaxEntityText) + " characters";
        }
        return {};
    }

private:
    static constexpr XMLSize_t kUnknown = ~XMLSize_t(0);
    static constexpr XMLSize_t kRecursive = ~XMLSize_t(0) - 1;
    static constexpr XMLSize_t kBusy = ~XMLSize_t(0) - 2;
    static constexpr XMLCh kSemicolon[] = {u';', 0};

    struct Entry {
        XMLSize_t literal = 0;
        std::vector<std::u16string> refs;
        XMLSize_t size = kUnknown;
    };

    static std::u16string Text(const XMLCh* from, const XMLCh* to = nullptr)
    {
        std::u16string t;
        for (const XMLCh* p = from; p != to && *p != 0; ++p) t += static_cast<char16_t>(*p);
        return t;
    }
    static bool IsPredefined(const std::u16string& name)
    {
        return name == u"amp" || name == u"lt" || name == u"gt" || name == u"apos" || name == u"quot";
    }

    // The expanded length of one entity, at most kMaxEntityText + 1 (enough to refuse it); an entity
    // that names an undeclared one counts it as nothing (the parser refuses the reference itself).
    // Worked out without recursion: chains of entities may be as long as the file allows.
    XMLSize_t Size(const std::u16string& root)
    {
        struct Frame {
            Entry* entry;
            size_t next;
            XMLSize_t sum;
        };
        std::vector<Frame> stack;
        auto enter = [&](Entry& e) -> XMLSize_t {
            if (e.size == kBusy) return kRecursive;
            if (e.size != kUnknown) return e.size;
            e.size = kBusy;
            stack.push_back(Frame{&e, 0, e.literal});
            return kUnknown;
        };
        XMLSize_t result = enter(entries_.at(root));
        while (!stack.empty()) {
            Frame& f = stack.back();
            if (f.sum <= kMaxEntityText && f.next < f.entry->refs.size()) {
                auto it = entries_.find(f.entry->refs[f.next++]);
                if (it == entries_.end()) continue;
                const XMLSize_t size = enter(it->second);
                if (size == kRecursive) {
                    for (Frame& g : stack) g.entry->size = kUnknown;
                    return kRecursive;
                }
                if (size != kUnknown) f.sum += size;
                continue;
            }
            result = f.entry->size = std::min(f.sum, kMaxEntityText + 1);
            stack.pop_back();
            if (!stack.empty()) stack.back().sum += result;
        }
        return result;
    }

    std::map<std::u16string, Entry> entries_;
    bool changed_ = false;
};

// A DOM parser that notes when the element nesting of the document grows past the limit, and keeps
// the declared entities; the progressive parse below stops at either.
class LimitedParser : public XercesDOMParser {
public:
    using XercesDOMParser::XercesDOMParser;
    bool TooDeep() const { return tooDeep_; }
    EntityTable& Entities() { return entities_; }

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
    void entityDecl(const DTDEntityDecl& decl, const bool isPEDecl, const bool isIgnored) override
    {
        XercesDOMParser::entityDecl(decl, isPEDecl, isIgnored);
        if (!isPEDecl && !isIgnored && !decl.isExternal()) entities_.Declare(decl.getName(), decl.getValue());
    }

private:
    int depth_ = 0;
    bool tooDeep_ = false;
    EntityTable entities_;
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
    InitOnce();
    LimitedParser parser;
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
    FileSource src(in);
    std::string entityProblem;
    try {
        // Parsed piece by piece so that a document nested too deeply, or declaring entities too large,
        // stops early: the first piece holds the document type with every entity declaration, before
        // any reference is expanded.
        XMLPScanToken token;
        bool more = parser.parseFirst(src, token);
        while (more && errors.message.empty() && !parser.TooDeep()) {
            entityProblem = parser.Entities().Check();
            if (!entityProblem.empty()) break;
            more = parser.parseNext(token);
        }
        if (more) parser.parseReset(token);
    } catch (const XMLException& e) {
        return fail(Narrow(e.getMessage()));
    } catch (const DOMException& e) {
        return fail(Narrow(e.getMessage()));
    } catch (...) {
        return fail("unexpected parser failure");
    }
    if (in.bad()) return fail("cannot be read");
    if (!entityProblem.empty()) return fail(entityProblem);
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
