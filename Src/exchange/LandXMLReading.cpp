/*
 * Walks a Xerces DOM tree and turns its names, attributes and text into the values the LandXML
 * readers store. Element steps pass over every other node kind, name tests ignore the prefix, and
 * text goes to the number helpers as a view into the document or the caller's buffer.
 * AppendCoordGroups builds on AppendNumbers, which leaves the token rules to NumberText. A null
 * element or node gives a false, null or empty result.
 */
#include "exchange/LandXMLReading.hpp"

#include <cstring>

namespace LandXML::Reading {

namespace {

// The part of a tag name after its last ":".
const XMLCh* LocalPart(const XMLCh* tag)
{
    // Moves past each colon met, so the last one decides; a tag without a colon is returned whole.
    // The result points into `tag`.
    const XMLCh* local = tag;
    for (const XMLCh* p = tag; *p != 0; ++p)
        if (*p == u':') local = p + 1;
    return local;
}

// Whether the zero-terminated 16-bit text equals the ASCII text.
bool EqualsAscii(const XMLCh* text, const char* ascii)
{
    // A shorter text fails on its own terminating zero, so nothing past its end is read: "Pnt"
    // against "Pnts" stops at 0 versus "s".
    for (; *ascii != 0; ++text, ++ascii)
        if (*text != static_cast<XMLCh>(static_cast<unsigned char>(*ascii))) return false;
    // Rejects a longer text: "Pnts" against "Pnt" gets through the loop but has "s" left.
    return *text == 0;
}

}  // namespace

bool HasLocalName(const DOMElement* element, const char* name)
{
    if (element == nullptr) return false;
    const XMLCh* tag = element->getTagName();
    return tag != nullptr && EqualsAscii(LocalPart(tag), name);
}

const DOMElement* FirstChildElement(const DOMNode* parent)
{
    if (parent == nullptr) return nullptr;
    // White space between tags is a text node in the DOM, so the first child is often not an
    // element.
    for (const DOMNode* child = parent->getFirstChild(); child != nullptr; child = child->getNextSibling())
        if (child->getNodeType() == DOMNode::ELEMENT_NODE) return static_cast<const DOMElement*>(child);
    return nullptr;
}

const DOMElement* NextElementSibling(const DOMNode* node)
{
    if (node == nullptr) return nullptr;
    for (const DOMNode* next = node->getNextSibling(); next != nullptr; next = next->getNextSibling())
        if (next->getNodeType() == DOMNode::ELEMENT_NODE) return static_cast<const DOMElement*>(next);
    return nullptr;
}

GS::UniString Attribute(const DOMElement* element, const char* name)
{
    XMLCh wide[64];
    const std::size_t n = std::strlen(name);
    // The array holds 63 characters and the zero; a longer name gives the empty text without a
    // lookup.
    if (element == nullptr || n >= sizeof wide / sizeof wide[0]) return GS::UniString();
    for (std::size_t i = 0; i <= n; ++i) wide[i] = static_cast<XMLCh>(static_cast<unsigned char>(name[i]));
    const XMLCh* value = element->getAttribute(wide);
    return value != nullptr ? GS::UniString(value) : GS::UniString();
}

std::u16string_view TextContent(const DOMElement* element, std::u16string& scratch)
{
    // This ends any view an earlier call returned into the same buffer, so a caller must have
    // finished with that one.
    scratch.clear();
    if (element == nullptr) return {};
    const DOMNode* first = element->getFirstChild();
    if (first == nullptr) return {};
    // The usual case, one text node: its own value, without a copy.
    if (first->getNextSibling() == nullptr &&
        (first->getNodeType() == DOMNode::TEXT_NODE || first->getNodeType() == DOMNode::CDATA_SECTION_NODE)) {
        const XMLCh* value = first->getNodeValue();
        return value != nullptr ? std::u16string_view(value) : std::u16string_view();
    }
    // Otherwise every text and CDATA piece below the element, in document order (a walk without
    // recursion: down to the first child, else to the next sibling of the nearest ancestor with one).
    const DOMNode* node = first;
    while (node != nullptr) {
        const short type = node->getNodeType();
        if (type == DOMNode::TEXT_NODE || type == DOMNode::CDATA_SECTION_NODE) {
            if (const XMLCh* value = node->getNodeValue()) scratch += value;
        }
        if (type == DOMNode::ELEMENT_NODE && node->getFirstChild() != nullptr) {
            node = node->getFirstChild();
            continue;
        }
        while (node != nullptr && node != element && node->getNextSibling() == nullptr) node = node->getParentNode();
        // Stopping at `element` keeps the walk out of its siblings. In <P>1<b>2</b>3</P> the walk
        // climbs from "2" to b, goes on to "3", then climbs to P and ends with "123".
        node = (node == nullptr || node == element) ? nullptr : node->getNextSibling();
    }
    return scratch;
}

GS::UniString TextContent(const DOMElement* element)
{
    std::u16string scratch;
    const std::u16string_view text = TextContent(element, scratch);
    return GS::UniString(text.data(), static_cast<GS::USize>(text.size()));
}

void AppendNumbers(std::u16string_view text, GS::Array<double>& values)
{
    // A token that gives no number leaves no gap, so the size of `values` counts numbers, not
    // tokens.
    NumberText::ForEachNumber(text, [&](double v) { values.Push(v); });
}

void AppendCoordGroups(std::u16string_view text, GS::PagedArray<GS::Array<double>, 8u>& groups)
{
    GS::Array<double> numbers;
    AppendNumbers(text, numbers);
    const GS::USize n = numbers.GetSize();
    // Four numbers make two pairs and nine make three triples; with five, the loop's bound leaves
    // the fifth out.
    const GS::USize size = n % 3 == 0 ? 3 : 2;
    for (GS::USize start = 0; start + size <= n; start += size) {
        GS::Array<double> group;
        group.EnsureCapacity(size);
        for (GS::USize k = 0; k < size; ++k) group.Push(numbers[start + k]);
        groups.Push(std::move(group));
    }
}

}  // namespace LandXML::Reading
