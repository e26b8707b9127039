#include "exchange/LandXMLImport.hpp"

#include <cmath>
#include <string>

#include "Geometry/Arcs.hpp"
#include "exchange/ImportFiles.hpp"

namespace LandXMLImport {

namespace {

constexpr double Eps = 0.00001;
constexpr double Pi = 3.14159265358979323846;
constexpr std::size_t MaxAttributeNameBytes = 255;
constexpr std::size_t MaxTextureBaseBytes = 200;
constexpr double DefaultResolution = 72.0;
constexpr double MetresPerInch = 0.0254;

bool Same(const API_Coord& a, const API_Coord& b) { return std::fabs(a.x - b.x) < Eps && std::fabs(a.y - b.y) < Eps; }

// A converted coordinate group (northing, easting[, elevation]) as a plan position.
bool GroupPosition(const LandXML::Units& units, const GS::Array<double>& values, const API_Coord& offset, API_Coord* c)
{
    if (values.GetSize() < 2) return false;
    const double x = units.ConvertToArchiCADUnit(LandXML::Units::UnitLinear, values[1]) - offset.x;
    const double y = units.ConvertToArchiCADUnit(LandXML::Units::UnitLinear, values[0]) - offset.y;
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    *c = API_Coord{x, y};
    return true;
}

// The UTF-8 text of `text` cut to at most `bytes` bytes, never inside a character.
std::string CutUtf8(const std::string& text, std::size_t bytes)
{
    if (text.size() <= bytes) return text;
    std::size_t n = bytes;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// An outline under construction: vertices with the arc angle of the edge that leaves each.
class Outline {
public:
    // A part starts where the one before ended (or it is the first).
    bool Continues(const API_Coord& start) const { return vertices_.empty() || Same(vertices_.back().c, ToCoord(start)); }
    void Add(const API_Coord& c)
    {
        if (!vertices_.empty() && Same(vertices_.back().c, ToCoord(c))) return;
        Geometry::CustomIrregularPolygon2D::Vertex v;
        v.c = ToCoord(c);
        vertices_.push_back(v);
    }
    // The edge from the last vertex to `end` is an arc of `angle`.
    void AddArc(const API_Coord& end, double angle)
    {
        if (vertices_.empty()) return;
        const bool closesEarly = Same(vertices_.back().c, ToCoord(end));
        if (closesEarly) return;
        vertices_.back().arcAngle = angle;
        Add(end);
    }
    // The outline must end where it started.
    bool ToPolygon(Geometry::CustomIrregularPolygon2D* polygon)
    {
        if (vertices_.size() < 2 || !Same(vertices_.back().c, vertices_.front().c)) return false;
        // The closing repeat goes; an arc that ended there leaves from the vertex before.
        vertices_.pop_back();
        // Two vertices joined by an arc (a half disc, a circle of two arcs): each arc gets its middle as
        // a vertex, so that the outline has the three vertices a polygon needs.
        if (vertices_.size() == 2) SplitArcs();
        if (vertices_.size() < 3) return false;
        Geometry::CustomIrregularPolygon2D made;
        if (made.SetContours({vertices_}) != NoError) return false;
        if (made.CheckValidity() != NoError || !std::isfinite(made.CalcArea())) return false;
        *polygon = made;
        return true;
    }

private:
    static Geometry::Coord ToCoord(const API_Coord& c) { return Geometry::Coord(c.x, c.y); }
    void SplitArcs()
    {
        std::vector<Geometry::CustomIrregularPolygon2D::Vertex> split;
        for (std::size_t i = 0; i < vertices_.size(); ++i) {
            Geometry::CustomIrregularPolygon2D::Vertex v = vertices_[i];
            const Geometry::Coord& next = vertices_[(i + 1) % vertices_.size()].c;
            Geometry::GenArc arc;
            if (v.arcAngle == 0.0 || !Geometry::SetGenArc(arc, v.c, next, v.arcAngle)) {
                split.push_back(v);
                continue;
            }
            v.arcAngle /= 2.0;
            split.push_back(v);
            Geometry::CustomIrregularPolygon2D::Vertex middle = v;
            middle.c = arc.GetPointAtAngle(v.arcAngle);
            split.push_back(middle);
        }
        vertices_ = std::move(split);
    }
    std::vector<Geometry::CustomIrregularPolygon2D::Vertex> vertices_;
};

}  // namespace

bool PlanPoint(const LandXML::Units& units, const GS::Array<double>& values, const API_Coord& offset, API_Coord3D* point)
{
    if (values.GetSize() < 3) return false;
    API_Coord c;
    if (!GroupPosition(units, values, offset, &c)) return false;
    const double z = units.ConvertToArchiCADUnit(LandXML::Units::UnitLinear, values[2]);
    if (!std::isfinite(z)) return false;
    *point = API_Coord3D{c.x, c.y, z};
    return true;
}

double ArcAngle(const API_Coord& start, const API_Coord& end, const API_Coord& centre, const GS::UniString& rot)
{
    const double r0 = std::hypot(start.x - centre.x, start.y - centre.y);
    const double r1 = std::hypot(end.x - centre.x, end.y - centre.y);
    if (!(r0 >= Eps) || !(r1 >= Eps) || Same(start, end)) return 0.0;
    const double a0 = std::atan2(start.y - centre.y, start.x - centre.x);
    const double a1 = std::atan2(end.y - centre.y, end.x - centre.x);
    double ccw = std::fmod(a1 - a0, 2.0 * Pi);
    if (ccw <= 0.0) ccw += 2.0 * Pi;
    const double cw = ccw - 2.0 * Pi;
    double angle = 0.0;
    if (rot == "ccw")
        angle = ccw;
    else if (rot == "cw")
        angle = cw;
    else
        angle = ccw <= Pi ? ccw : cw;
    return std::isfinite(angle) && std::fabs(angle) >= Eps ? angle : 0.0;
}

bool ParcelPolygon(const LandXMLLoader& loader, const LandXML::Parcel& parcel, const API_Coord& offset,
                   Geometry::CustomIrregularPolygon2D* polygon)
{
    using LandXML::CoordGeom;
    Outline outline;
    auto slot = [&](const CoordGeom::CurvePart& part, CoordGeom::CurveTypeIndex index, API_Coord* c) {
        double x = 0.0, y = 0.0;
        if (!loader.GetCoordGeomCurveCoord(part, index, &x, &y, nullptr)) return false;
        *c = API_Coord{x - offset.x, y - offset.y};
        return std::isfinite(c->x) && std::isfinite(c->y);
    };
    for (GS::UIndex partIndex = 0; partIndex < parcel.coordGeom.parts.GetSize(); ++partIndex) {
        const CoordGeom::CurvePart& part = parcel.coordGeom.parts[partIndex];
        API_Coord start, end;
        if (part.kind != CoordGeom::PartUnknown && (!slot(part, CoordGeom::CurveStart, &start) || !outline.Continues(start)))
            return false;
        switch (part.kind) {
            case CoordGeom::PartLine:
                if (!slot(part, CoordGeom::CurveStart, &start) || !slot(part, CoordGeom::CurveEnd, &end)) return false;
                outline.Add(start);
                outline.Add(end);
                break;
            case CoordGeom::PartCurve: {
                API_Coord centre;
                if (!slot(part, CoordGeom::CurveStart, &start) || !slot(part, CoordGeom::CurveEnd, &end) ||
                    !slot(part, CoordGeom::CurveCenter, &centre))
                    return false;
                const GS::UniString rot = part.pointRefs.GetSize() > 3 ? part.pointRefs[3] : GS::UniString();
                outline.Add(start);
                outline.AddArc(end, ArcAngle(start, end, centre, rot));
                break;
            }
            case CoordGeom::PartIrregularLine:
                if (!slot(part, CoordGeom::CurveStart, &start) || !slot(part, CoordGeom::CurveEnd, &end)) return false;
                outline.Add(start);
                for (GS::UIndex g = 2; g < part.coords.GetSize(); ++g) {
                    API_Coord c;
                    if (!GroupPosition(loader.units, part.coords[g], offset, &c)) return false;
                    outline.Add(c);
                }
                outline.Add(end);
                break;
            default: break;  // an element of another kind adds nothing to the outline
        }
    }
    return outline.ToPolygon(polygon);
}

// ---- materials -------------------------------------------------------------------------------------------

GS::UniString AttributeName(const GS::UniString& fileBaseName, const LandXML::Material& material)
{
    const GS::UniString name =
        "LandXML_" + fileBaseName + "_" + (material.name.IsEmpty() ? material.index : material.name);
    return GS::UniString::FromUtf8(CutUtf8(name.ToUtf8(), MaxAttributeNameBytes));
}

GS::UniString TextureFileName(const GS::UniString& attributeName)
{
    std::string base;
    for (char16_t c : attributeName.Std()) {
        const bool kept = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                          c == u' ' || c == u'_' || c == u'-' || c == u'.';
        base += kept ? static_cast<char>(c) : '_';
        if (base.size() >= MaxTextureBaseBytes) break;
    }
    if (!base.empty() && base[0] == '.') base[0] = '_';
    return GS::UniString(base + ".png");
}

bool DecodeHex(const GS::UniString& text, std::vector<unsigned char>* bytes)
{
    std::vector<unsigned char> out;
    out.reserve(text.GetLength() / 2);
    int high = -1;
    for (char16_t c : text.Std()) {
        if (GS::UniChar::IsWhiteSpace(c)) continue;
        const int digit = HexDigit(c);
        if (digit < 0) return false;
        if (high < 0) {
            high = digit;
        } else {
            out.push_back(static_cast<unsigned char>(high * 16 + digit));
            high = -1;
        }
    }
    if (bytes != nullptr) *bytes = std::move(out);
    return true;
}

void TextureSize(Int32 width, Int32 height, double hResolution, double vResolution, double scale, double* xSize,
                 double* ySize)
{
    auto ppi = [](double r) { return std::isfinite(r) && r > 0.0 ? r : DefaultResolution; };
    if (xSize != nullptr) *xSize = width / ppi(hResolution) * MetresPerInch * scale;
    if (ySize != nullptr) *ySize = height / ppi(vResolution) * MetresPerInch * scale;
}

// ---- the plan ----------------------------------------------------------------------------------------------

bool Plan::IsEmpty() const
{
    if (!points.empty() || !parcels.empty() || !materials.empty()) return false;
    for (const SurfacePlan& s : surfaces)
        if (!s.points.empty() || !s.pieces.IsEmpty()) return false;
    return true;
}

GS::USize Plan::SpotLevelCount() const
{
    GS::USize n = static_cast<GS::USize>(points.size());
    for (const SurfacePlan& s : surfaces) n += static_cast<GS::USize>(s.points.size());
    return n;
}

Plan MakePlan(const LandXMLLoader& loader, const API_Coord& offset, const GS::UniString& fileBaseName)
{
    Plan plan;
    const LandXML::Units& units = loader.units;
    plan.points.reserve(loader.cgPoints.points.GetSize());
    for (GS::UIndex i = 0; i < loader.cgPoints.points.GetSize(); ++i) {
        const LandXML::CGPoint& p = loader.cgPoints.points[i];
        API_Coord3D c;
        if (PlanPoint(units, p.values, offset, &c))
            plan.points.push_back(c);
        else
            ++plan.pointsSkipped;
    }

    for (GS::UIndex surfaceIndex = 0; surfaceIndex < loader.surfaces.surfaces.GetSize(); ++surfaceIndex) {
        const LandXML::Surface& surface = loader.surfaces.surfaces[surfaceIndex];
        SurfacePlan s;
        s.name = surface.name;
        s.grid = !surface.surfType.IsEmpty() && !surface.surfType.IsEqual(GS::UniString("TIN"), GS::CaseInsensitive);
        // Plan positions by the surface's own point positions (faces name points of their surface).
        std::vector<API_Coord> positions(surface.points.points.GetSize());
        std::vector<bool> placed(positions.size(), false);
        for (GS::UIndex i = 0; i < surface.points.points.GetSize(); ++i) {
            const GS::Array<double>& values = surface.points.points[i].values;
            placed[i] = GroupPosition(units, values, offset, &positions[i]);
            API_Coord3D c;
            if (PlanPoint(units, values, offset, &c))
                s.points.push_back(c);
            else
                ++s.pointsSkipped;
        }
        if (!s.grid) {
            Geometry::CustomMultiIrregularPolygon2D triangles;
            for (GS::UIndex f = 0; f < surface.faces.GetSize(); ++f) {
                const LandXML::Face& face = surface.faces[f];
                if (!face.visible) continue;
                int corner[3];
                bool found = true;
                for (int k = 0; k < 3; ++k) {
                    corner[k] = surface.points.GetIndex(face.pointRefs[k]);
                    found = found && corner[k] >= 0 && placed[static_cast<std::size_t>(corner[k])];
                }
                if (!found) {
                    ++s.facesSkipped;
                    continue;
                }
                ++s.facesRead;
                auto at = [&](int k) {
                    const API_Coord& c = positions[static_cast<std::size_t>(corner[k])];
                    return Geometry::Coord(c.x, c.y);
                };
                Geometry::CustomIrregularPolygon2D triangle(at(0), at(1), at(2));
                if (!triangle.IsEmpty()) triangles.Push(std::move(triangle));
            }
            if (!triangles.IsEmpty()) s.pieces = triangles.Unify();
        }
        plan.surfaces.push_back(std::move(s));
    }

    for (GS::UIndex i = 0; i < loader.parcels.parcels.GetSize(); ++i) {
        const LandXML::Parcel& parcel = loader.parcels.parcels[i];
        Geometry::CustomIrregularPolygon2D polygon;
        if (ParcelPolygon(loader, parcel, offset, &polygon))
            plan.parcels.push_back(std::move(polygon));
        else
            ++plan.parcelsSkipped;
    }

    for (GS::UIndex i = 0; i < loader.materials.materials.GetSize(); ++i) {
        const LandXML::Material& material = loader.materials.materials[i];
        const int texture = loader.textures.GetTextureIndex(material.textureImageRef);
        if (texture < 0) {
            ++plan.materialsSkipped;
            continue;
        }
        MaterialPlan m;
        m.attributeName = AttributeName(fileBaseName, material);
        m.fileName = TextureFileName(m.attributeName);
        m.colour = API_RGBColor{material.red / 255.0, material.green / 255.0, material.blue / 255.0};
        m.texture = static_cast<GS::UIndex>(texture);
        m.scale = material.textureImageScale;
        plan.materials.push_back(m);
    }
    // Two attribute names whose file names coincide would share one picture: later ones get a number.
    for (std::size_t i = 0; i < plan.materials.size(); ++i) {
        for (std::size_t j = 0; j < i; ++j) {
            if (plan.materials[j].fileName != plan.materials[i].fileName ||
                plan.materials[j].attributeName == plan.materials[i].attributeName)
                continue;
            const GS::UniString stem = plan.materials[i].fileName.GetPrefix(plan.materials[i].fileName.GetLength() - 4);
            plan.materials[i].fileName = stem + "_" + GS::ValueToUniString(static_cast<UInt32>(i + 1)) + ".png";
            j = static_cast<std::size_t>(-1);  // check the new name against all again
        }
    }
    return plan;
}

GS::UniString Contents(const LandXMLLoader& loader)
{
    using ImportFiles::Count;
    return Count(loader.cgPoints.points.GetSize(), "point", "points") + ", " +
           Count(loader.surfaces.surfaces.GetSize(), "surface", "surfaces") + ", " +
           Count(loader.parcels.parcels.GetSize(), "parcel", "parcels") + ", " +
           Count(loader.materials.materials.GetSize(), "material", "materials") + ", " +
           Count(loader.textures.textures.GetSize(), "texture", "textures");
}

}  // namespace LandXMLImport
