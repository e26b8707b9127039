// The LandXML model: what the reader (LandXMLLoader) takes from a LandXML file, kept as the file gives
// it. Texts stay as read, numbers as converted, and nothing is validated or resolved while reading:
// a face's point names, a material's texture name and a curve's point references are looked up by the
// code that uses them.
//
// LandXML writes every coordinate as northing, easting [, elevation]; the model keeps that order. Every
// consumer takes x = the second number (easting) and y = the first (northing), and converts lengths
// with Units::ConvertToArchiCADUnit(UnitLinear, ...).
//
// Reading conventions shared by every element reader:
//   - the children of an element are its element child nodes in document order (text, comments and
//     processing instructions between them are passed over);
//   - an element is recognised by its local name (the tag name after any namespace prefix), compared
//     exactly; a child of another name is ignored with everything below it;
//   - an absent attribute reads as the empty text;
//   - the text of an element is its own text content (its text and CDATA pieces joined; comments left
//     out), so a comment before the numbers of a "P" does not lose them.
//
// Text to numbers (every number list of the model): the text is split at white space; a token of the
// form [sign] digits [. digits] [e|E [sign] digits] is read as a decimal number in the "C" locale
// ("1e3" is 1000, "1.5E-05" is 0.000015); any other token goes through RARUrud::ConvertToNum (which
// keeps only digits, signs, "." and "," as "."; "1,5" is 1.5, "x" adds nothing). A token that does not
// convert, or converts to a number too large for a double, adds nothing.
#pragma once

#include <xercesc/util/XercesDefs.hpp>

#include <vector>

#include "GSRoot.hpp"

XERCES_CPP_NAMESPACE_BEGIN
class DOMElement;
XERCES_CPP_NAMESPACE_END

namespace LandXML {

using DOMElement = XERCES_CPP_NAMESPACE::DOMElement;

// A list of coordinate groups, each 2 or 3 numbers in file order.
using CoordList = GS::PagedArray<GS::Array<double>, 8u>;

// ---- coordinate points ---------------------------------------------------------------------------------

// One point: its name and the numbers of its text in file order (northing, easting, elevation, and any
// further numbers, none reordered, completed or dropped).
struct CGPoint {
    GS::UniString name;
    GS::Array<double> values;
};

class CGPoints {
public:
    // Every point read has at least two values.
    GS::PagedArray<CGPoint, 8u> points;

    // Reads the "CgPoint" children of a "CgPoints" element (with `clearFirst`, `points` is emptied first);
    // a point with fewer than two numbers is dropped. Also reads the "P" children of a surface's "Pnts",
    // named by their "id" attribute (`pointTag` "P", `nameAttribute` "id").
    void LoadFromXMLTag(const DOMElement* element, bool clearFirst, const char* pointTag = "CgPoint",
                        const char* nameAttribute = "name");
    // Position of the first point named exactly `name`; -1 when there is none. Lookups are hashed: the
    // table is extended as points are appended and rebuilt when the list shrank (names of points already
    // listed are not to be changed in place).
    int GetIndex(const GS::UniString& name) const;

private:
    // An open-addressed table (linear probing) of the first point of each name, with the name's hash.
    struct Slot {
        std::size_t hash = 0;
        int point = -1;  // -1: an empty slot
    };
    // The slot of the name: the one of its first point, or the empty one where it would go.
    std::size_t SlotOf(const GS::UniString& name, std::size_t hash) const;
    mutable std::vector<Slot> slots_;
    mutable GS::USize named_ = 0;    // the names in the table
    mutable GS::USize indexed_ = 0;  // the points looked at
};

// ---- units ---------------------------------------------------------------------------------------------

class Units {
public:
    enum UnitKind : Int32 { UnitArea = 0, UnitLinear = 1, UnitVolume = 2 };

    Int32 areaUnit = 2;    // square metre
    Int32 linearUnit = 7;  // metre
    Int32 volumeUnit = 9;  // converts with 1

    // Reads the "areaUnit" and "linearUnit" attributes of the "Metric" and "Imperial" children (either
    // name, whatever it declares; the last one read stays). An unknown area-unit name, or an empty one,
    // leaves the code as it was. An unknown, non-empty linear-unit name leaves the codes as they were
    // and returns false with that name in *unknownLinearUnit: lengths in an unknown unit cannot be read.
    bool LoadFromXMLTag(const DOMElement* element, GS::UniString* unknownLinearUnit = nullptr);
    // The value multiplied by the factor of the kind's unit code (1 for a code without one); a kind
    // other than the three returns the value unchanged.
    double ConvertToArchiCADUnit(UnitKind kind, double value) const;

    // The codes of the unit names; -1 for a name without one.
    //   area:   hectare 1, squareMeter 2, squareMillimeter 3, squareCentimeter 4, acre 12, squareFoot 13,
    //           squareInch 14, squareMiles 15
    //   linear: millimeter 5, centimeter 6, meter 7, kilometer 8, foot 16, USSurveyFoot 17, inch 18,
    //           mile 19
    static Int32 AreaUnitCode(const GS::UniString& name);
    static Int32 LinearUnitCode(const GS::UniString& name);
};

// ---- materials and texture images ----------------------------------------------------------------------

struct Material {
    GS::UniString name;
    GS::UniString index;
    unsigned char red = 0, green = 0, blue = 0;
    GS::UniString lineType;
    GS::UniString textureImageRef;  // the name of a texture of the texture table
    double textureImageScale = 1.0;  // always finite and above 0

    void LoadFromXMLTag(const DOMElement* element);
};

class MaterialTable {
public:
    GS::PagedArray<Material, 8u> materials;

    void LoadFromXMLTag(const DOMElement* element);
    // Position of the first material whose `index` text (not its name) is exactly `index`; -1 when none.
    int GetMaterialIndex(const GS::UniString& index) const;
};

struct Texture {
    GS::UniString name;
    GS::UniString hexString;  // the picture file as hexadecimal digit pairs, white space as in the file

    void LoadFromXMLTag(const DOMElement* element);
};

class TextureTable {
public:
    GS::PagedArray<Texture, 8u> textures;

    void LoadFromXMLTag(const DOMElement* element);
    int GetTextureIndex(const GS::UniString& name) const;
};

// ---- surfaces ------------------------------------------------------------------------------------------

// A triangle by the names of its three points, looked up among the same surface's points. An invisible
// face (attribute i="1": a void or the outside of the surface) is kept with `visible` false; consumers
// skip it.
struct Face {
    GS::UniString pointRefs[3];
    bool visible = true;
};

enum BoundaryType : Int32 {
    BoundaryUnknown = -1,  // "bndType" absent or none of the four words; consumers ignore such boundaries
    BoundaryOuter = 0,
    BoundaryVoid = 1,
    BoundaryIsland = 2,
    BoundaryTexture = 3
};

struct Boundary {
    Int32 kind = BoundaryUnknown;
    GS::UniString material;
    CoordList points;
};

class Surface {
public:
    GS::UniString name;
    CGPoints points;                        // "Definition"/"Pnts"/"P", named by "id"
    GS::PagedArray<Face, 8u> faces;         // "Definition"/"Faces"/"F"
    GS::UniString material;                 // "m" of the last "SourceData"/"Boundaries"
    GS::PagedArray<CoordList, 8u> breaklines;
    GS::PagedArray<CoordList, 8u> contours;
    GS::PagedArray<Boundary, 8u> boundaries;
    // "surfType" of the last "Definition" ("TIN", "grid"): the faces of a grid have four corners, of
    // which `faces` keeps the first three, so a consumer of faces skips surfaces that are not TINs.
    GS::UniString surfType;

    // Reads "Definition" and "SourceData"; the name is set by the list.
    void LoadFromXMLTag(const DOMElement* element);
};

class SurfaceList {
public:
    GS::PagedArray<Surface, 8u> surfaces;

    void LoadFromXMLTag(const DOMElement* element);
};

// ---- coordinate geometry and parcels -------------------------------------------------------------------

class CoordGeom {
public:
    enum CurveKind : Int32 { PartUnknown = -1, PartLine = 0, PartIrregularLine = 1, PartCurve = 2 };
    enum CurveTypeIndex : Int32 { CurveStart = 0, CurveEnd = 1, CurveCenter = 2 };

    // One piece of geometry. Its slots, by kind:
    //   PartLine, PartIrregularLine: pointRefs and coords 0 start, 1 end; an irregular line's coords
    //     continue with one group per point of its point lists;
    //   PartCurve: 0 start, 1 end, 2 centre; pointRefs 3 holds the text of "rot", coords 3 stays empty;
    //   PartUnknown (an element of another name): no slots.
    // A slot's reference names a file-level point ("pntRef"); when it is empty, the slot's numbers are
    // those of the point element itself.
    struct CurvePart {
        Int32 kind = PartUnknown;
        GS::PagedArray<GS::UniString, 8u> pointRefs;
        CoordList coords;
    };

    GS::PagedArray<CurvePart, 8u> parts;

    // Appends one part per element child of a "CoordGeom" element.
    void LoadFromXMLTag(const DOMElement* element);

    // Append the numbers of the text to the target, which is not emptied first.
    static void StringToCoords(const GS::UniString& text, GS::Array<double>& target);
    static void StringToCoords(const GS::UniString& text, GS::PagedArray<double, 8u>& target);
    // Appends coordinate groups: triples when the count of numbers is divisible by 3, else pairs (the
    // text does not say which it is: 6 numbers are two triples, 8 four pairs, 5 two pairs); leftover
    // numbers are dropped.
    static void StringToCoords(const GS::UniString& text, CoordList& target);
};

class Parcel {
public:
    GS::UniString name;
    CoordGeom coordGeom;  // the parts of all its "CoordGeom" children

    void LoadFromXMLTag(const DOMElement* element);
};

class ParcelList {
public:
    GS::PagedArray<Parcel, 8u> parcels;

    void LoadFromXMLTag(const DOMElement* element);
};

}  // namespace LandXML
