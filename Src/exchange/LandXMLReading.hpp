// Helpers of the LandXML element readers: walking element children, matching local names, attribute
// and text content, and the text-to-number rule (see LandXML.hpp). Used by the readers' sources only.
#pragma once

#include <xercesc/dom/DOM.hpp>

#include <string>
#include <string_view>

#include "GSRoot.hpp"
#include "exchange/NumberText.hpp"

namespace LandXML::Reading {

using xercesc::DOMElement;
using xercesc::DOMNode;

// The element's tag name without its namespace prefix ("lx:P" and "P" are both "P") equals the ASCII
// `name` exactly.
bool HasLocalName(const DOMElement* element, const char* name);

// The first element child, or the next element sibling; nullptr when there is none.
const DOMElement* FirstChildElement(const DOMNode* parent);
const DOMElement* NextElementSibling(const DOMNode* node);

// Calls f(child) for each element child, in document order.
template <class F>
void ForEachChild(const DOMElement* parent, F f)
{
    for (const DOMElement* child = FirstChildElement(parent); child != nullptr; child = NextElementSibling(child))
        f(child);
}

// Calls f(child) for each element child of that local name, in document order.
template <class F>
void ForEachChildNamed(const DOMElement* parent, const char* name, F f)
{
    ForEachChild(parent, [&](const DOMElement* child) {
        if (HasLocalName(child, name)) f(child);
    });
}

// The attribute's value; the empty text when it is absent.
GS::UniString Attribute(const DOMElement* element, const char* name);

// Appends one new entry per child element named `tag`, read by the entry's LoadFromXMLTag; with
// `nameAttribute`, the entry's `name` is then set from that attribute of the child.
template <class T>
void AppendEachNamed(const DOMElement* parent, const char* tag, GS::PagedArray<T, 8u>& list,
                     const char* nameAttribute = nullptr)
{
    ForEachChildNamed(parent, tag, [&](const DOMElement* child) {
        T entry;
        entry.LoadFromXMLTag(child);
        if (nameAttribute != nullptr) entry.name = Attribute(child, nameAttribute);
        list.Push(std::move(entry));
    });
}

// The element's text content: its text and CDATA pieces, those of its descendants included, joined in
// document order; comments and processing instructions are left out. The result points into the
// document or into `scratch` and lives as long as both.
std::u16string_view TextContent(const DOMElement* element, std::u16string& scratch);
GS::UniString TextContent(const DOMElement* element);

// Appends the numbers of the text to `values` (NumberText::ForEachNumber).
void AppendNumbers(std::u16string_view text, GS::Array<double>& values);
// Appends the coordinate groups of the text (triples when the count is divisible by 3, else pairs).
void AppendCoordGroups(std::u16string_view text, GS::PagedArray<GS::Array<double>, 8u>& groups);

}  // namespace LandXML::Reading
