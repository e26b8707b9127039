// The parcels of a LandXML file and their coordinate geometry: lines, curves and irregular lines with
// their start, end and centre points, by reference to a file-level point or by their own numbers.
#include "exchange/LandXML.hpp"

#include "exchange/LandXMLReading.hpp"

namespace LandXML {

using namespace Reading;

namespace {

// The point rule of "Start", "End" and "Center": the slot's reference is the "pntRef" attribute; only
// without one are the element's own numbers read, appended to the slot's list.
void ReadPoint(const DOMElement* element, CoordGeom::CurvePart& part, GS::UIndex slot)
{
    part.pointRefs[slot] = Attribute(element, "pntRef");
    if (!part.pointRefs[slot].IsEmpty()) return;
    std::u16string scratch;
    AppendNumbers(TextContent(element, scratch), part.coords[slot]);
}

CoordGeom::CurvePart ReadPart(const DOMElement* element)
{
    CoordGeom::CurvePart part;
    GS::USize slots = 0;
    if (HasLocalName(element, "Line")) {
        part.kind = CoordGeom::PartLine;
        slots = 2;
    } else if (HasLocalName(element, "IrregularLine")) {
        part.kind = CoordGeom::PartIrregularLine;
        slots = 2;
    } else if (HasLocalName(element, "Curve")) {
        part.kind = CoordGeom::PartCurve;
        slots = 4;
    }
    for (GS::USize i = 0; i < slots; ++i) {
        part.pointRefs.Push(GS::UniString());
        part.coords.Push(GS::Array<double>());
    }
    if (part.kind == CoordGeom::PartCurve) part.pointRefs[3] = Attribute(element, "rot");
    if (part.kind == CoordGeom::PartUnknown) return part;

    std::u16string scratch;
    ForEachChild(element, [&](const DOMElement* child) {
        if (HasLocalName(child, "Start")) {
            ReadPoint(child, part, CoordGeom::CurveStart);
        } else if (HasLocalName(child, "End")) {
            ReadPoint(child, part, CoordGeom::CurveEnd);
        } else if (part.kind == CoordGeom::PartCurve && HasLocalName(child, "Center")) {
            ReadPoint(child, part, CoordGeom::CurveCenter);
        } else if (part.kind == CoordGeom::PartIrregularLine &&
                   (HasLocalName(child, "PntList2D") || HasLocalName(child, "PntList3D"))) {
            AppendCoordGroups(TextContent(child, scratch), part.coords);
        }
    });
    return part;
}

}  // namespace

void CoordGeom::LoadFromXMLTag(const DOMElement* element)
{
    ForEachChild(element, [&](const DOMElement* child) { parts.Push(ReadPart(child)); });
}

void Parcel::LoadFromXMLTag(const DOMElement* element)
{
    ForEachChildNamed(element, "CoordGeom", [&](const DOMElement* child) { coordGeom.LoadFromXMLTag(child); });
}

void ParcelList::LoadFromXMLTag(const DOMElement* element)
{
    AppendEachNamed(element, "Parcel", parcels, "name");
}

}  // namespace LandXML
