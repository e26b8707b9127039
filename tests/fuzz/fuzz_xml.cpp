// Parses arbitrary bytes as an XML file: the parse ends, refused or with a document that is released.
#include "FuzzSupport.hpp"

#include "GSXML/GSXML.hpp"
#include "IO/Location.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    Fuzz::Quiet();
    const std::string path = Fuzz::Scratch(data, size, "document.xml");
    GS::UniString why;
    xercesc::DOMDocument* doc = GSXML::ParseXMLDoc(IO::Location(path.c_str()), GSXML::Val_Never, size % 2 == 0, nullptr, &why);
    Fuzz::Check(doc != nullptr || !why.IsEmpty());
    if (doc != nullptr) {
        Fuzz::Check(doc->getDocumentElement() != nullptr);
        GSXML::ToUniString(doc->getDocumentElement()->getTextContent());
        GSXML::ReleaseXMLDoc(doc);
    }
    return 0;
}
