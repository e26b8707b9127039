// The surfaces of a LandXML file: points and faces of each "Definition", break lines, contours and
// boundaries of each "SourceData".
#include "exchange/LandXML.hpp"

#include "exchange/LandXMLReading.hpp"

namespace LandXML {

using namespace Reading;

namespace {

// The words must match exactly. Any other text, the empty one of an absent attribute included,
// gives BoundaryUnknown, and the boundary is still kept by the caller.
Int32 BoundaryKind(const GS::UniString& word)
{
    if (word == "outer") return BoundaryOuter;
    if (word == "void") return BoundaryVoid;
    if (word == "island") return BoundaryIsland;
    if (word == "texture") return BoundaryTexture;
    return BoundaryUnknown;
}

// Appends the groups of the element's "PntList2D" children (and "PntList3D" ones when asked), in
// document order.
void ReadPointLists(const DOMElement* element, bool with3D, CoordList& points)
{
    // One buffer serves all children: AppendCoordGroups has used up each view before the next
    // TextContent call clears it.
    std::u16string scratch;
    // A single pass over all children keeps 2D and 3D lists in their mutual order, which one pass
    // per name would lose. The groups of several lists run together in `points`.
    ForEachChild(element, [&](const DOMElement* child) {
        if (HasLocalName(child, "PntList2D") || (with3D && HasLocalName(child, "PntList3D")))
            AppendCoordGroups(TextContent(child, scratch), points);
    });
}

// Keeps the three point references of each "F" as text; they are not looked up among the points
// here.
void ReadFaces(const DOMElement* faces, GS::PagedArray<Face, 8u>& target)
{
    std::u16string scratch;
    ForEachChildNamed(faces, "F", [&](const DOMElement* child) {
        const std::u16string_view text = TextContent(child, scratch);
        Face face;
        int tokens = 0;
        std::size_t i = 0;
        // Stops after three references, the number a face is given here: "4 7 9 12" yields 4, 7
        // and 9.
        while (i < text.size() && tokens < 3) {
            while (i < text.size() && NumberText::IsWhiteSpace(text[i])) ++i;
            const std::size_t start = i;
            while (i < text.size() && !NumberText::IsWhiteSpace(text[i])) ++i;
            // White space at the end of the text brings `i` to the end with no token, so an empty
            // run must not count as a reference.
            if (i > start) face.pointRefs[tokens++] = GS::UniString(text.data() + start, static_cast<GS::USize>(i - start));
        }
        // Leaves only the lambda: this face is dropped and the next "F" is read.
        if (tokens < 3) return;
        // i="1" marks a face that is not part of the surface (a void, or the outside of its boundary).
        GS::UniString invisible = Attribute(child, "i");
        // Trimmed so that " 1 " also hides the face; without the attribute the text is empty and
        // the face is visible.
        invisible.Trim();
        face.visible = invisible != "1";
        target.Push(std::move(face));
    });
}

}  // namespace

void Surface::LoadFromXMLTag(const DOMElement* element)
{
    ForEachChild(element, [&](const DOMElement* part) {
        if (HasLocalName(part, "Definition")) {
            // With several "Definition" parts the last one sets the type, while their faces add up
            // in one list.
            surfType = Attribute(part, "surfType");
            ForEachChild(part, [&](const DOMElement* child) {
                if (HasLocalName(child, "Pnts"))
                    points.LoadFromXMLTag(child, false, "P", "id");
                else if (HasLocalName(child, "Faces"))
                    ReadFaces(child, faces);
            });
        } else if (HasLocalName(part, "SourceData")) {
            ForEachChild(part, [&](const DOMElement* child) {
                if (HasLocalName(child, "Breaklines")) {
                    ForEachChildNamed(child, "Breakline", [&](const DOMElement* line) {
                        CoordList list;
                        ReadPointLists(line, true, list);
                        // A line without any point list is still pushed, as an empty list.
                        breaklines.Push(std::move(list));
                    });
                } else if (HasLocalName(child, "Contours")) {
                    ForEachChildNamed(child, "Contour", [&](const DOMElement* line) {
                        CoordList list;
                        // Contours take "PntList2D" only; a "PntList3D" below one is passed over.
                        ReadPointLists(line, false, list);
                        contours.Push(std::move(list));
                    });
                } else if (HasLocalName(child, "Boundaries")) {
                    material = Attribute(child, "m");
                    ForEachChildNamed(child, "Boundary", [&](const DOMElement* line) {
                        Boundary boundary;
                        boundary.kind = BoundaryKind(Attribute(line, "bndType"));
                        // The boundary's own material; when absent it stays empty and is not
                        // filled from the one on "Boundaries".
                        boundary.material = Attribute(line, "m");
                        ReadPointLists(line, true, boundary.points);
                        boundaries.Push(std::move(boundary));
                    });
                }
            });
        }
    });
}

void SurfaceList::LoadFromXMLTag(const DOMElement* element)
{
    // Surface::LoadFromXMLTag does not set the name, so the attribute is passed here for the list
    // helper to store.
    AppendEachNamed(element, "Surface", surfaces, "name");
}

}  // namespace LandXML
