/*
 * Turns a LandXML file into the loader's collections and looks up single curve coordinates in
 * them. LoadFromFile runs its checks from cheap to costly: location, size, parse, external
 * entities, then the children of the root element. The children are read into a copy of the
 * loader, which replaces the loader only once everything has been accepted. GetCoordGeomCurveCoord
 * later combines a part with the loaded points and units, so it needs the points its references
 * name to be loaded first.
 */
#include "exchange/LandXMLLoader.hpp"

#include <xercesc/dom/DOM.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "GSXML/GSXML.hpp"
#include "exchange/LandXMLReading.hpp"

namespace {

using namespace LandXML::Reading;

// Lets DocumentPtr hand the document back through GSXML on each way out of LoadFromFile, early
// refusals and exceptions included.
struct ReleaseDocument {
    void operator()(xercesc::DOMDocument* document) const { GSXML::ReleaseXMLDoc(document); }
};
using DocumentPtr = std::unique_ptr<xercesc::DOMDocument, ReleaseDocument>;

GS::UniString Quoted(const GS::UniString& text) { return GS::UniString("\"") + text + "\""; }

// The name of the first entity the document type declares with a system or public identifier (an
// entity whose text lies in another file or on the network), or empty when there is none. The host does
// not load such entities; a file that relies on one would be read without that text, so it is refused.
GS::UniString ExternalEntity(const xercesc::DOMDocument& document)
{
    const xercesc::DOMDocumentType* type = document.getDoctype();
    if (type == nullptr) return GS::UniString();
    const xercesc::DOMNamedNodeMap* entities = type->getEntities();
    // The map pointer is tested in the loop condition, so a document type without an entity map
    // counts as declaring none.
    for (XMLSize_t i = 0; entities != nullptr && i < entities->getLength(); ++i) {
        const auto* entity = static_cast<const xercesc::DOMEntity*>(entities->item(i));
        const XMLCh* systemId = entity->getSystemId();
        const XMLCh* publicId = entity->getPublicId();
        if ((systemId != nullptr && *systemId != 0) || (publicId != nullptr && *publicId != 0)) {
            const GS::UniString name(entity->getNodeName());
            // An empty result means "none" to the caller, so an external entity without a name is
            // reported as "?" to still be refused.
            return name.IsEmpty() ? GS::UniString("?") : name;
        }
    }
    return GS::UniString();
}

}  // namespace

bool LandXMLLoader::LoadFromFile(const IO::Location* file)
{
    errorText_.Clear();
    auto refuse = [&](const GS::UniString& why) {
        errorText_ = why;
        return false;
    };
    if (file == nullptr || file->IsEmpty()) return refuse("No file was given.");
    const GS::UniString shown = ImportFiles::Shown(*file);

    UInt64 size = 0;
    if (!ImportFiles::FileSize(*file, &size)) return refuse("The file " + shown + " cannot be opened.");
    // An empty text means the size is accepted; otherwise the text itself becomes the error.
    const GS::UniString tooLarge = ImportFiles::TooLargeText(*file, size);
    if (!tooLarge.IsEmpty()) return refuse(tooLarge);

    try {
        GS::UniString parseError;
        DocumentPtr document(ParseXMLDoc(*file, GSXML::Val_Never, false, nullptr, &parseError));
        if (!document || document->getDocumentElement() == nullptr)
            return refuse("The file " + shown + " is not a well-formed XML document" +
                          (parseError.IsEmpty() ? GS::UniString(".") : ": " + parseError));
        const GS::UniString entity = ExternalEntity(*document);
        if (!entity.IsEmpty())
            return refuse("The file " + shown + " declares the external entity " + Quoted(entity) +
                          "; files that refer to other files are not read.");

        // Read into a copy, so that a file refused halfway leaves this loader as it was.
        LandXMLLoader work(*this);
        bool found = false;
        GS::UniString unknownUnit;
        // Starts true so that a file without "Units" is accepted; the copy then keeps the units
        // this loader already had.
        bool unitsKnown = true;
        const xercesc::DOMElement* root = document->getDocumentElement();
        if (HasLocalName(root, "LandXML")) {
            found = true;
            ForEachChild(root, [&](const xercesc::DOMElement* child) {
                // This return leaves only the current call, so after an unknown unit the remaining
                // children are visited but skipped.
                if (!unitsKnown) return;
                if (HasLocalName(child, "CgPoints"))
                    work.cgPoints.LoadFromXMLTag(child, false);
                else if (HasLocalName(child, "Units"))
                    unitsKnown = work.units.LoadFromXMLTag(child, &unknownUnit);
                else if (HasLocalName(child, "Surfaces"))
                    work.surfaces.LoadFromXMLTag(child);
                else if (HasLocalName(child, "Parcels"))
                    work.parcels.LoadFromXMLTag(child);
                else if (HasLocalName(child, "MaterialTable"))
                    work.materials.LoadFromXMLTag(child);
                else if (HasLocalName(child, "TextureImageTable"))
                    work.textures.LoadFromXMLTag(child);
            });
        }
        if (!found) return refuse("The file " + shown + " holds no LandXML element.");
        if (!unitsKnown)
            return refuse("The file " + shown + " gives its lengths in " + Quoted(unknownUnit) +
                          ", a unit this reader does not know.");
        // The assignment below carries the error text over too, so it must be empty for a success.
        work.errorText_.Clear();
        *this = std::move(work);
        return true;
    } catch (const std::bad_alloc&) {
        // By now the parsed document and the working copy have been destroyed, which frees their
        // memory before the message is built.
        return refuse("The file " + shown + " needs more memory than there is to be read.");
    }
}

bool LandXMLLoader::GetCoordGeomCurveCoord(const LandXML::CoordGeom::CurvePart& part,
                                           LandXML::CoordGeom::CurveTypeIndex index, double* x, double* y,
                                           double* z) const
{
    // A slot must exist in both arrays: with 3 references and 2 coordinate lists, index 2 is
    // refused.
    const GS::USize slots = std::min(part.pointRefs.GetSize(), part.coords.GetSize());
    if (index < 0 || static_cast<GS::USize>(index) >= slots) return false;
    const auto slot = static_cast<GS::UIndex>(index);

    const GS::Array<double>* values = &part.coords[slot];
    // A reference takes precedence over the part's own numbers, and one that names no point does
    // not fall back to them.
    if (!part.pointRefs[slot].IsEmpty()) {
        const int found = cgPoints.GetIndex(part.pointRefs[slot]);
        if (found < 0) return false;
        values = &cgPoints.points[static_cast<GS::UIndex>(found)].values;
    }
    // A number converts to metres unless it grows beyond a double (a value in miles near the largest
    // double): such a value is not delivered.
    auto deliver = [&](GS::UIndex i, double* out) {
        if (out == nullptr || i >= values->GetSize()) return false;
        const double v = units.ConvertToArchiCADUnit(LandXML::Units::UnitLinear, (*values)[i]);
        // Also stops a value that is not a number, leaving the caller's variable untouched.
        if (!std::isfinite(v)) return false;
        *out = v;
        return true;
    };
    // Numbers are stored northing first: {100, 200} gives x from 200 and y from 100, leaves z
    // alone and returns true. With a null x the result is false, even though y and z may be set.
    const bool delivered = deliver(1, x);
    deliver(0, y);
    deliver(2, z);
    return delivered;
}
