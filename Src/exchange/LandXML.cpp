// The LandXML model's points, units, materials and texture images, and the number converters shared
// by every reader.
#include "exchange/LandXML.hpp"

#include <cmath>

#include "exchange/LandXMLReading.hpp"

namespace LandXML {

using namespace Reading;

namespace {

// A row only maps a name to a code; the factor comes from the switch in AreaFactor or
// LinearFactor. A new unit needs both, because a code without a case converts with 1, as
// squareMeter (2) and meter (7) do. Codes must be above 0, since Units::LoadFromXMLTag ignores
// others.
struct UnitName {
    const char* name;
    Int32 code;
};

constexpr UnitName kAreaUnits[] = {{"hectare", 1},  {"squareMeter", 2},  {"squareMillimeter", 3}, {"squareCentimeter", 4},
                                   {"acre", 12},    {"squareFoot", 13}, {"squareInch", 14},       {"squareMiles", 15}};
constexpr UnitName kLinearUnits[] = {{"millimeter", 5}, {"centimeter", 6},    {"meter", 7}, {"kilometer", 8},
                                     {"foot", 16},      {"USSurveyFoot", 17}, {"inch", 18}, {"mile", 19}};

template <std::size_t N>
Int32 FindUnit(const UnitName (&table)[N], const GS::UniString& name)
{
    for (const UnitName& unit : table)
        if (name == unit.name) return unit.code;
    return -1;
}

double AreaFactor(Int32 code)
{
    switch (code) {
        case 1: return 10000.0;
        case 3: return 0.000001;
        case 4: return 0.0001;
        case 12: return 4046.85642;
        case 13: return 0.09290304;
        case 14: return 0.00064516;
        case 15: return 2589988.11;
        default: return 1.0;
    }
}

double LinearFactor(Int32 code)
{
    switch (code) {
        case 5: return 0.001;
        case 6: return 0.01;
        case 8: return 1000.0;
        case 16: return 0.3048;
        // Slightly longer than the foot of code 16: at a coordinate of 2,000,000 feet the two
        // differ by about 1.22 m, so they need separate codes.
        case 17: return 1200.0 / 3937.0;  // the US survey foot
        case 18: return 0.0254;
        case 19: return 1609.344;
        default: return 1.0;
    }
}

// Units::LoadFromXMLTag never sets volumeUnit, whose initial 9 has no case here, so volumes come
// out unchanged unless other code sets the member.
double VolumeFactor(Int32 code)
{
    switch (code) {
        case 10: return 0.001;
        case 11: return 10000.0;
        case 20: return 0.00378541178;
        case 21: return 0.00454609188;
        case 22: return 0.000016387064;
        case 23: return 0.0283168466;
        case 24: return 0.764554858;
        case 25: return 1233.48184;
        default: return 1.0;
    }
}

// Position of the first entry whose text field equals `key` exactly; -1 when none.
template <class T>
int FirstIndexOf(const GS::PagedArray<T, 8u>& list, GS::UniString T::*field, const GS::UniString& key)
{
    // A plain scan in list order: with duplicate keys the first entry wins, and an empty key finds
    // the first entry whose field is empty, for example a material without an index attribute.
    for (GS::UIndex i = 0; i < list.GetSize(); ++i)
        if (list[i].*field == key) return static_cast<int>(i);
    return -1;
}

}  // namespace

// ---- CGPoints ------------------------------------------------------------------------------------------

void CGPoints::LoadFromXMLTag(const DOMElement* element, bool clearFirst, const char* pointTag,
                              const char* nameAttribute)
{
    if (clearFirst) points.Clear();
    std::u16string scratch;
    ForEachChildNamed(element, pointTag, [&](const DOMElement* child) {
        CGPoint point;
        point.name = Attribute(child, nameAttribute);
        point.values.EnsureCapacity(3);
        AppendNumbers(TextContent(child, scratch), point.values);
        // The text "10 20" is kept with two values, "10" is dropped. Code that wants the elevation
        // must therefore check the count before reading values[2].
        if (point.values.GetSize() >= 2) points.Push(std::move(point));
    });
}

// Expects slots_ to have a power-of-two size and at least one empty slot: the first makes the mask
// work as a remainder, the second ends the probe for an unknown name. GetIndex ensures both. With
// 16 slots, hash 31 starts at slot 15 and wraps to 0 if another name sits there.
std::size_t CGPoints::SlotOf(const GS::UniString& name, std::size_t hash) const
{
    const std::size_t mask = slots_.size() - 1;
    std::size_t s = hash & mask;
    while (slots_[s].point >= 0 && !(slots_[s].hash == hash && points[static_cast<GS::UIndex>(slots_[s].point)].name == name))
        s = (s + 1) & mask;
    return s;
}

// Brings the table up to date before searching, so even this const lookup may write the mutable
// members.
int CGPoints::GetIndex(const GS::UniString& name) const
{
    if (indexed_ > points.GetSize() || slots_.empty()) {
        slots_.assign(16, Slot{});
        named_ = 0;
        indexed_ = 0;
    }
    const std::hash<std::u16string> hasher;
    for (; indexed_ < points.GetSize(); ++indexed_) {
        // Keeps the table at most half full: with 16 slots, the ninth name gives 18 > 16 and
        // doubles it to 32.
        if (2 * (named_ + 1) > slots_.size()) {
            std::vector<Slot> old(2 * slots_.size());
            old.swap(slots_);
            // SlotOf now probes the new, larger table. The stored hashes spare hashing the names
            // again, and as the old table holds each name once, every entry lands in an empty
            // slot.
            for (const Slot& slot : old)
                if (slot.point >= 0) slots_[SlotOf(points[static_cast<GS::UIndex>(slot.point)].name, slot.hash)] = slot;
        }
        const GS::UniString& pointName = points[indexed_].name;
        const std::size_t hash = hasher(pointName.Std());
        Slot& slot = slots_[SlotOf(pointName, hash)];
        if (slot.point >= 0) continue;  // a name listed before: its first point stays
        slot = Slot{hash, static_cast<int>(indexed_)};
        ++named_;
    }
    // An unknown name ends at an empty slot, whose point is -1, the result for not found.
    return slots_[SlotOf(name, hasher(name.Std()))].point;
}

// ---- Units ---------------------------------------------------------------------------------------------

Int32 Units::AreaUnitCode(const GS::UniString& name) { return FindUnit(kAreaUnits, name); }

Int32 Units::LinearUnitCode(const GS::UniString& name) { return FindUnit(kLinearUnits, name); }

bool Units::LoadFromXMLTag(const DOMElement* element, GS::UniString* unknownLinearUnit)
{
    bool known = true;
    ForEachChild(element, [&](const DOMElement* child) {
        // The return leaves only this child's call, so the flag is what makes the children after
        // an unknown unit pass unread.
        if (!known || !(HasLocalName(child, "Metric") || HasLocalName(child, "Imperial"))) return;
        const GS::UniString linearName = Attribute(child, "linearUnit");
        const Int32 linear = LinearUnitCode(linearName);
        // Tested before either code is written, so the failing child changes nothing; what an
        // earlier child set stays. A missing attribute also gives -1 but is no error.
        if (!linearName.IsEmpty() && linear < 0) {
            known = false;
            if (unknownLinearUnit != nullptr) *unknownLinearUnit = linearName;
            return;
        }
        if (linear > 0) linearUnit = linear;
        const Int32 area = AreaUnitCode(Attribute(child, "areaUnit"));
        if (area > 0) areaUnit = area;
    });
    return known;
}

double Units::ConvertToArchiCADUnit(UnitKind kind, double value) const
{
    switch (kind) {
        case UnitArea: return value * AreaFactor(areaUnit);
        case UnitLinear: return value * LinearFactor(linearUnit);
        case UnitVolume: return value * VolumeFactor(volumeUnit);
        default: return value;
    }
}

// ---- materials and textures ----------------------------------------------------------------------------

void Material::LoadFromXMLTag(const DOMElement* element)
{
    name = Attribute(element, "name");
    index = Attribute(element, "index");

    // "R,G,B": exactly three integers, each stored by its low 8 bits (300 is 44, -1 is 255); anything
    // else keeps the colour as it was.
    GS::UniString color = Attribute(element, "color");
    color.Trim();
    GS::Array<GS::UniString> parts;
    // Empty parts are kept so that they count: "1,2,3," has four parts and is refused.
    color.Split(GS::UniString(","), &parts, GS::KeepEmptyParts);
    // Parsed into temporaries, so a failure in the third part cannot leave red and green already
    // changed.
    Int32 rgb[3] = {0, 0, 0};
    if (parts.GetSize() == 3 && GS::UniStringToValue(parts[0], rgb[0], 1, 0) &&
        GS::UniStringToValue(parts[1], rgb[1], 1, 0) && GS::UniStringToValue(parts[2], rgb[2], 1, 0)) {
        red = static_cast<unsigned char>(rgb[0] & 0xFF);
        green = static_cast<unsigned char>(rgb[1] & 0xFF);
        blue = static_cast<unsigned char>(rgb[2] & 0xFF);
    }

    lineType = Attribute(element, "lineType");
    textureImageRef = Attribute(element, "textureImageRef");

    // A texture's size is its picture's size times this scale: only a finite scale above 0 replaces 1.
    double scale = 0.0;
    if (GS::UniStringToValue(Attribute(element, "textureImageScale"), scale, 1, 0) && std::isfinite(scale) &&
        scale > 0.0)
        textureImageScale = scale;
}

void MaterialTable::LoadFromXMLTag(const DOMElement* element)
{
    // The list is not emptied first, so a second table element extends it; for a repeated index
    // GetMaterialIndex still finds the earlier entry.
    AppendEachNamed(element, "Material", materials);
}

int MaterialTable::GetMaterialIndex(const GS::UniString& key) const { return FirstIndexOf(materials, &Material::index, key); }

void Texture::LoadFromXMLTag(const DOMElement* element)
{
    name = Attribute(element, "name");
    // Each such child overwrites the text, so the last one stays.
    ForEachChildNamed(element, "TextureHexString", [&](const DOMElement* child) { hexString = TextContent(child); });
}

void TextureTable::LoadFromXMLTag(const DOMElement* element)
{
    AppendEachNamed(element, "TextureImage", textures);
}

int TextureTable::GetTextureIndex(const GS::UniString& key) const { return FirstIndexOf(textures, &Texture::name, key); }

// ---- number converters ---------------------------------------------------------------------------------

void CoordGeom::StringToCoords(const GS::UniString& text, GS::Array<double>& target)
{
    AppendNumbers(text.Std(), target);
}

void CoordGeom::StringToCoords(const GS::UniString& text, GS::PagedArray<double, 8u>& target)
{
    NumberText::ForEachNumber(text.Std(), [&](double v) { target.Push(v); });
}

void CoordGeom::StringToCoords(const GS::UniString& text, CoordList& target) { AppendCoordGroups(text.Std(), target); }

}  // namespace LandXML
