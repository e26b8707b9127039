// Reads arbitrary bytes as a LandXML file through the host's XML layer. The read must end; a refused
// file leaves the loader empty with a reason; a read file holds only what the model promises (points
// with two numbers or more, coordinate groups of 2 or 3 finite numbers, positive texture scales), and
// every lookup the model offers answers within its lists. What the import would make of a read file
// is then planned: surface pieces and parcel outlines are polygons of finite area (outlines valid ones),
// and texture file names stay inside their folder.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "HostEmu.hpp"
#include "IO/Location.hpp"
#include "exchange/LandXMLImport.hpp"
#include "exchange/LandXMLLoader.hpp"

namespace {

// A broken promise: the fuzzer reports the input, and the line of the check.
void Check(bool condition, int line = __builtin_LINE())
{
    if (condition) return;
    std::fprintf(stderr, "check failed: fuzz_landxml.cpp:%d\n", line);
    std::abort();
}

bool Finite(const GS::Array<double>& values)
{
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

void CheckPoints(const LandXML::CGPoints& list)
{
    for (GS::UIndex i = 0; i < list.points.GetSize(); ++i) {
        Check(list.points[i].values.GetSize() >= 2 && Finite(list.points[i].values));
        const int found = list.GetIndex(list.points[i].name);
        Check(found >= 0 && static_cast<GS::UIndex>(found) <= i && list.points[static_cast<GS::UIndex>(found)].name == list.points[i].name);
    }
}

// A parcel's outline is a valid polygon; a surface's piece, the union of its triangles, may fail the
// validity check where it is narrower than the host's tolerance (a sliver of a face), as the host's union
// allows, but is a polygon with an area.
void CheckPolygon(const Geometry::CustomIrregularPolygon2D& polygon, bool valid)
{
    Check(!polygon.IsEmpty() && std::isfinite(polygon.CalcArea()));
    if (valid) Check(polygon.CheckValidity() == NoError);
}

// Each face names three points of its surface and lies in one of its pieces, or in none (a face without
// area, or a surface whose union failed); the break-line helpers take
// every edge of the faces once into their chains, and keep only edges of the faces.
void CheckFaces(const LandXMLImport::SurfacePlan& surface)
{
    Check(surface.faces.size() == surface.facesRead && surface.facePieces.size() == surface.faces.size());
    for (std::size_t f = 0; f < surface.faces.size(); ++f) {
        for (const int p : surface.faces[f]) Check(p >= 0 && static_cast<std::size_t>(p) < surface.points.size());
        Check(surface.facePieces[f] < static_cast<int>(surface.pieces.GetSize()));
    }
    const std::vector<LandXMLImport::Edge> edges = LandXMLImport::FaceEdges(surface.faces);
    std::size_t walked = 0;
    for (const std::vector<int>& chain : LandXMLImport::Chains(edges)) {
        Check(chain.size() >= 2);
        walked += chain.size() - 1;
    }
    Check(walked == edges.size());
    const std::vector<LandXMLImport::Edge> kept = LandXMLImport::NonDelaunayEdges(surface.faces, surface.points);
    Check(kept.size() <= edges.size());
    Check(LandXMLImport::WithoutCrossings(kept, {}, surface.points).size() <= kept.size());
}

void CheckGroups(const LandXML::CoordList& groups, GS::UIndex from = 0)
{
    for (GS::UIndex i = from; i < groups.GetSize(); ++i)
        Check((groups[i].GetSize() == 2 || groups[i].GetSize() == 3) && Finite(groups[i]));
}

const std::string& ScratchPath()
{
    static const std::string path = [] {
        const std::filesystem::path shm("/dev/shm");
        const std::filesystem::path folder = std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
        return (folder / ("tervalon_fuzz_landxml_" + std::to_string(::getpid()) + ".xml")).string();
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, std::size_t size)
{
    const std::string& path = ScratchPath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return 0;
    if (size > 0) std::fwrite(input, 1, size, f);
    std::fclose(f);

    LandXMLLoader loader;
    const IO::Location location(path.c_str());
    const bool read = loader.LoadFromFile(&location);
    HostEmu::ClearLog();
    if (!read) {
        Check(!loader.GetErrorText().IsEmpty());
        Check(loader.cgPoints.points.IsEmpty() && loader.surfaces.surfaces.IsEmpty() && loader.parcels.parcels.IsEmpty() &&
              loader.materials.materials.IsEmpty() && loader.textures.textures.IsEmpty());
        return 0;
    }
    Check(loader.GetErrorText().IsEmpty());
    CheckPoints(loader.cgPoints);
    for (GS::UIndex s = 0; s < loader.surfaces.surfaces.GetSize(); ++s) {
        const LandXML::Surface& surface = loader.surfaces.surfaces[s];
        CheckPoints(surface.points);
        for (GS::UIndex f = 0; f < surface.faces.GetSize(); ++f)
            for (const GS::UniString& ref : surface.faces[f].pointRefs) {
                Check(!ref.IsEmpty());
                const int i = surface.points.GetIndex(ref);
                Check(i < static_cast<int>(surface.points.points.GetSize()));
            }
        for (GS::UIndex b = 0; b < surface.breaklines.GetSize(); ++b) CheckGroups(surface.breaklines[b]);
        for (GS::UIndex c = 0; c < surface.contours.GetSize(); ++c) CheckGroups(surface.contours[c]);
        for (GS::UIndex b = 0; b < surface.boundaries.GetSize(); ++b) {
            Check(surface.boundaries[b].kind >= LandXML::BoundaryUnknown && surface.boundaries[b].kind <= LandXML::BoundaryTexture);
            CheckGroups(surface.boundaries[b].points);
        }
    }
    for (GS::UIndex p = 0; p < loader.parcels.parcels.GetSize(); ++p) {
        const auto& parts = loader.parcels.parcels[p].coordGeom.parts;
        for (GS::UIndex k = 0; k < parts.GetSize(); ++k) {
            const auto& part = parts[k];
            Check(part.pointRefs.GetSize() == part.coords.GetSize() || part.kind == LandXML::CoordGeom::PartIrregularLine);
            if (part.kind == LandXML::CoordGeom::PartIrregularLine) CheckGroups(part.coords, 2);
            for (int index = -1; index <= 4; ++index) {
                double x = 0, y = 0, z = 0;
                loader.GetCoordGeomCurveCoord(part, static_cast<LandXML::CoordGeom::CurveTypeIndex>(index), &x, &y, &z);
                Check(std::isfinite(x) && std::isfinite(y) && std::isfinite(z));
            }
        }
    }
    for (GS::UIndex m = 0; m < loader.materials.materials.GetSize(); ++m) {
        const LandXML::Material& material = loader.materials.materials[m];
        Check(std::isfinite(material.textureImageScale) && material.textureImageScale > 0);
        const int texture = loader.textures.GetTextureIndex(material.textureImageRef);
        Check(texture < static_cast<int>(loader.textures.textures.GetSize()));
        const int found = loader.materials.GetMaterialIndex(material.index);
        Check(found >= 0 && static_cast<GS::UIndex>(found) <= m);
    }

    const LandXMLImport::Plan plan = LandXMLImport::MakePlan(loader, {0.0, 0.0}, GS::UniString("fuzz"));
    Check(plan.surfaces.size() == loader.surfaces.surfaces.GetSize());
    for (std::size_t s = 0; s < plan.surfaces.size(); ++s) {
        const LandXMLImport::SurfacePlan& surface = plan.surfaces[s];
        Check(surface.facesRead + surface.facesSkipped <= loader.surfaces.surfaces[static_cast<GS::UIndex>(s)].faces.GetSize());
        for (const API_Coord3D& p : surface.points) Check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        for (const Geometry::CustomIrregularPolygon2D& piece : surface.pieces) CheckPolygon(piece, false);
        CheckFaces(surface);
    }
    for (const Geometry::CustomIrregularPolygon2D& parcel : plan.parcels) CheckPolygon(parcel, true);
    Check(plan.parcels.size() + plan.parcelsSkipped == loader.parcels.parcels.GetSize());
    for (const LandXMLImport::MaterialPlan& material : plan.materials) {
        const std::string file = material.fileName.ToUtf8();
        Check(file.size() > 4 && file.size() <= 220 && file.compare(file.size() - 4, 4, ".png") == 0 && file[0] != '.' &&
              file.find_first_of("/\\:") == std::string::npos);
    }
    return 0;
}
