// The host's XML framework: files parsed into Xerces-C DOM documents.
#pragma once
#include <xercesc/dom/DOM.hpp>

#include "IO/Location.hpp"

// The namespace the add-on names for the DOM types is that of the installed Xerces-C.
namespace xercesc_3_0 = XERCES_CPP_NAMESPACE;

namespace GSXML {

enum ValidationScheme { Val_Never = 0, Val_Always = 1, Val_Auto = 2 };

// Parses the file at `location` without validation and without loading any external DTD or entity.
// Returns the document (released by the caller with ReleaseXMLDoc, or its own release()), or nullptr
// when the file cannot be read or is not well-formed; the reason goes to the host log and, when
// `errorText` is given, into it. Xerces is initialised once by the host.
xercesc::DOMDocument* ParseXMLDoc(const IO::Location& location, ValidationScheme validation = Val_Never,
                                  bool doNamespaces = false, void* nodeLocations = nullptr,
                                  GS::UniString* errorText = nullptr);
void ReleaseXMLDoc(xercesc::DOMDocument* document);

// Helpers for the DOM's 16-bit strings.
GS::UniString ToUniString(const XMLCh* text);

}  // namespace GSXML

using GSXML::ParseXMLDoc;
