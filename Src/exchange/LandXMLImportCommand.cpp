// The command of the LandXML import (see LandXMLImport.hpp): the dialog, the process window, the
// texture files, and the one undo step that makes materials, spot levels, fills and terrain surfaces.
#include <cstring>
#include <string>

#include "GX/Image.hpp"
#include "IO/Folder.hpp"
#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "exchange/ImportFiles.hpp"
#include "exchange/ImportSupport.hpp"
#include "exchange/LandXMLImport.hpp"
#include "foundation/RARUrud.hpp"

namespace {

constexpr short kImportTitle = 5;
constexpr short kFileTypes = 6;
constexpr short kReadingPhase = 33;
constexpr Int32 kPictureFolder = 13;
constexpr const char* kTextureFolder = "LandXML textures";

// The host's process window for the time of the import.
class ProcessWindow {
public:
    ProcessWindow()
    {
        const GS::UniString title("Tervalon Add-On");
        const Int32 phases = 4;
        ACAPI_Interface(APIIo_InitProcessWindowID, const_cast<GS::UniString*>(&title), const_cast<Int32*>(&phases));
    }
    ~ProcessWindow() { ACAPI_Interface(APIIo_CloseProcessWindowID); }
    ProcessWindow(const ProcessWindow&) = delete;
    ProcessWindow& operator=(const ProcessWindow&) = delete;

    void Phase(const GS::UniString& text, Int32 maximum)
    {
        ACAPI_Interface(APIIo_SetNextProcessPhaseID, const_cast<GS::UniString*>(&text), &maximum);
    }
    void Value(Int32 value) { ACAPI_Interface(APIIo_SetProcessValueID, &value); }
};

// The picture of a material as written for its attribute.
struct TextureFile {
    std::string path;  // empty: the material has no texture file
    double xSize = 0.0, ySize = 0.0;
};

// The file's name without its extension.
GS::UniString BaseName(const IO::Location& file)
{
    IO::Name name;
    file.GetLastLocalName(&name);
    GS::UniString text = name.ToString();
    const GS::UIndex dot = text.FindLast(GS::UniChar('.'));
    if (dot != GS::MaxUIndex && dot > 0) text = text.GetPrefix(dot);
    return text;
}

// Writes the picture of each planned material as a PNG file into "LandXML textures" of the host's
// picture folder, and makes the host's library know it. A picture that does not decode or cannot be
// written leaves its material without a texture file.
std::vector<TextureFile> WriteTextures(const LandXMLLoader& loader, const LandXMLImport::Plan& plan,
                                       GS::USize* missing)
{
    std::vector<TextureFile> files(plan.materials.size());
    if (plan.materials.empty()) return files;
    IO::Location folder;
    Int32 number = kPictureFolder;
    if (ACAPI_Environment(APIEnv_GetSpecFolderID, &number, &folder) != NoError || folder.IsEmpty() ||
        IO::Folder(folder).CreateFolder(IO::Name(kTextureFolder)) != NoError ||
        folder.AppendToLocal(IO::Name(kTextureFolder)) != NoError) {
        *missing += plan.materials.size();
        return files;
    }
    const FTM::TypeID png = FTM::FileTypeManager::SearchForMime("image/png");
    for (std::size_t i = 0; i < plan.materials.size(); ++i) {
        const LandXMLImport::MaterialPlan& m = plan.materials[i];
        std::vector<unsigned char> bytes;
        GSPixMapHandle picture = nullptr;
        if (LandXMLImport::DecodeHex(loader.textures.textures[m.texture].hexString, &bytes) && !bytes.empty())
            picture = GX::ImageBase::ConvertToPixMap(bytes.data(), static_cast<GS::USize>(bytes.size()), GSPixMapType32);
        IO::Location location = folder;
        if (picture == nullptr || location.AppendToLocal(IO::Name(m.fileName)) != NoError ||
            location.ToStdPath().size() >= sizeof(API_Texture::fileLoc) ||
            GX::ImageBase::WriteFile(picture, location, png) != NoError) {
            if (picture != nullptr) GXDeleteGSPixMap(picture);
            ++*missing;
            continue;
        }
        TextureFile& file = files[i];
        file.path = location.ToStdPath();
        LandXMLImport::TextureSize(GXGetGSPixMapWidth(picture), GXGetGSPixMapHeight(picture),
                                   GXGetGSPixMapHResolution(picture), GXGetGSPixMapVResolution(picture), m.scale,
                                   &file.xSize, &file.ySize);
        GXDeleteGSPixMap(picture);

        API_LibPart part;
        std::memset(static_cast<void*>(&part), 0, sizeof part);
        part.typeID = APILib_PictureID;
        const std::u16string name = m.fileName.Std();
        std::memcpy(part.docu_UName, name.data(), std::min<std::size_t>(name.size(), API_UAddParStrLen - 1) * 2);
        std::memcpy(part.filePath, file.path.data(), file.path.size());
        if (ACAPI_LibPart_Search(&part, false) != NoError || part.filePath != file.path) {
            std::memset(part.filePath, 0, sizeof part.filePath);
            std::memcpy(part.filePath, file.path.data(), file.path.size());
            ACAPI_LibPart_Register(&part);
        }
    }
    return files;
}

// Makes the material attribute, or changes the one of that name in place. Whether it was there before.
GSErrCode MakeMaterial(const LandXMLImport::MaterialPlan& m, const TextureFile& file, bool* replaced)
{
    API_Attribute attribute;
    attribute.header.typeID = API_MaterialID;
    const std::string name = m.attributeName.ToUtf8();
    std::memcpy(attribute.header.name, name.data(), std::min(name.size(), sizeof attribute.header.name - 1));
    API_MaterialType& material = attribute.material;
    material.surfaceRGB = m.colour;
    material.specularPc = 100;
    if (!file.path.empty()) {
        std::memcpy(material.texture.fileLoc, file.path.data(), file.path.size());
        material.texture.status = APITxtr_LinkMat;
        material.texture.xSize = file.xSize;
        material.texture.ySize = file.ySize;
    }
    API_Attr_Head existing = attribute.header;
    *replaced = ACAPI_Attribute_Search(&existing) == NoError;
    if (*replaced) {
        attribute.header.index = existing.index;
        return ACAPI_Attribute_Modify(&attribute);
    }
    return ACAPI_Attribute_Create(&attribute);
}

// A fill of the polygon (arcs and holes included) with the fill tool's settings, on the layer and story;
// the null guid when the host refuses it.
API_Guid CreateFill(const Geometry::CustomIrregularPolygon2D& polygon, API_AttributeIndex layer, short story)
{
    API_Element fill;
    fill.header.typeID = API_HatchID;
    if (ACAPI_Element_GetDefaults(&fill, nullptr) != NoError) return APINULLGuid;
    if (layer > 0) fill.header.layer = layer;
    fill.header.floorInd = story;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    API_Guid guid = APINULLGuid;
    if (RARUrud::ConvertPolygon2DToMemoPolygon(polygon, &memo, &fill.hatch.poly) == NoError &&
        ACAPI_Element_Create(&fill, &memo) == NoError)
        guid = fill.header.guid;
    ACAPI_DisposeElemMemoHdls(&memo);
    return guid;
}

// What one import made, for the message at its end.
struct Made {
    GS::USize spotLevels = 0, surfaces = 0, boundaryFills = 0, parcelFills = 0;
    GS::USize materials = 0, materialsChanged = 0, texturesMissing = 0;
    GS::USize spotLevelsRefused = 0, fillsRefused = 0, surfacesRefused = 0, materialsRefused = 0;
};

GS::UniString MadeText(const Made& made)
{
    using ImportFiles::Count;
    GS::Array<GS::UniString> parts;
    parts.Push(Count(made.spotLevels, "spot level", "spot levels"));
    if (made.boundaryFills > 0 || made.surfaces > 0) {
        parts.Push(Count(made.boundaryFills, "boundary fill", "boundary fills"));
        parts.Push(Count(made.surfaces, "terrain surface", "terrain surfaces"));
    }
    if (made.parcelFills > 0) parts.Push(Count(made.parcelFills, "fill of a parcel", "fills of parcels"));
    if (made.materials > 0)
        parts.Push(Count(made.materials, "material", "materials") + " (" +
                   GS::ValueToUniString(static_cast<UInt32>(made.materialsChanged)) + " changed in place)");
    GS::UniString text = "Made from the file: ";
    for (GS::UIndex i = 0; i < parts.GetSize(); ++i) text += (i == 0 ? "" : ", ") + parts[i];
    return text + ".";
}

GS::UniString SkippedText(const LandXMLImport::Plan& plan, const Made& made)
{
    using ImportFiles::Count;
    GS::USize pointsSkipped = plan.pointsSkipped, facesSkipped = 0, grids = 0;
    for (const LandXMLImport::SurfacePlan& s : plan.surfaces) {
        pointsSkipped += s.pointsSkipped;
        facesSkipped += s.facesSkipped;
        if (s.grid) ++grids;
    }
    GS::Array<GS::UniString> parts;
    if (pointsSkipped > 0) parts.Push(Count(pointsSkipped, "point without an elevation", "points without an elevation"));
    if (facesSkipped > 0) parts.Push(Count(facesSkipped, "face naming a missing point", "faces naming a missing point"));
    if (grids > 0)
        parts.Push("the faces of " + Count(grids, "surface that is not a TIN", "surfaces that are not TINs"));
    if (plan.parcelsSkipped > 0)
        parts.Push(Count(plan.parcelsSkipped, "parcel without a closed outline", "parcels without a closed outline"));
    if (plan.materialsSkipped > 0)
        parts.Push(Count(plan.materialsSkipped, "material without a texture of the file",
                         "materials without a texture of the file"));
    if (made.texturesMissing > 0)
        parts.Push(Count(made.texturesMissing, "texture that could not be written", "textures that could not be written"));
    if (made.spotLevelsRefused > 0)
        parts.Push(Count(made.spotLevelsRefused, "spot level refused by the host", "spot levels refused by the host"));
    if (made.fillsRefused > 0) parts.Push(Count(made.fillsRefused, "fill refused by the host", "fills refused by the host"));
    if (made.surfacesRefused > 0)
        parts.Push(Count(made.surfacesRefused, "terrain surface refused by the host", "terrain surfaces refused by the host"));
    if (made.materialsRefused > 0)
        parts.Push(Count(made.materialsRefused, "material refused by the host", "materials refused by the host"));
    if (parts.IsEmpty()) return GS::UniString();
    GS::UniString text = "Left out: ";
    for (GS::UIndex i = 0; i < parts.GetSize(); ++i) text += (i == 0 ? "" : ", ") + parts[i];
    return text + ".";
}

}  // namespace

void Tervalon::LoadLandXML()
{
    if (!UpdateDefaultElem(SubTypeSpotLevel) || !UpdateDefaultElem(SubTypeSurface) || !UpdateDefaultElem(SubTypeRidgeLine))
        return;
    if (!ImportSupport::SpotLevelLayerUsable(defaultElem[SubTypeSpotLevel].header.layer)) return;
    FloorPlanScope floorPlan;

    IO::Location chosen;
    {
        ImportSupport::OpenDialog dialog(ImportSupport::FileString(kImportTitle), ImportSupport::FileString(kFileTypes),
                                         {"xml"}, lastImportFolder);
        if (!dialog.Invoke(&chosen, nullptr)) return;
    }

    ProcessWindow process;
    process.Phase(ImportSupport::AlertString(kReadingPhase), 1);
    LandXMLLoader loader;
    const bool read = loader.LoadFromFile(&chosen);
    process.Value(1);
    if (!read) {
        ImportSupport::ErrorAlert(loader.GetErrorText());
        return;
    }
    API_Coord offset{0.0, 0.0};
    ACAPI_Database(APIDb_GetOffsetID, &offset);
    const LandXMLImport::Plan plan = LandXMLImport::MakePlan(loader, offset, BaseName(chosen));
    if (plan.IsEmpty()) {
        ImportSupport::InformationAlert("The file holds nothing to import: " + LandXMLImport::Contents(loader) + ".");
        return;
    }
    if (plan.SpotLevelCount() > ImportFiles::MaxPoints) {
        ImportSupport::ErrorAlert(ImportFiles::TooManyPointsText(chosen));
        return;
    }

    Made made;
    const std::vector<TextureFile> textures = WriteTextures(loader, plan, &made.texturesMissing);

    const Int32 category = categories.GetActIndex();
    const API_AttributeIndex surfaceLayer = categories.GetLayerByGDLIndex(category, SubTypeSurface);
    ACAPI_CallUndoableCommand("Load LandXML", [&]() -> GSErrCode {
        for (std::size_t i = 0; i < plan.materials.size(); ++i) {
            bool replaced = false;
            if (MakeMaterial(plan.materials[i], textures[i], &replaced) != NoError) {
                ++made.materialsRefused;
                continue;
            }
            ++made.materials;
            if (replaced) ++made.materialsChanged;
        }

        ImportSupport::SpotLevelMaker maker(*this, category, true);
        for (const API_Coord3D& p : plan.points) maker.Create(p.x, p.y, p.z);

        API_Element objectDefaults;
        objectDefaults.header.typeID = API_ObjectID;
        const short story = ACAPI_Element_GetDefaults(&objectDefaults, nullptr) == NoError
                                ? objectDefaults.header.floorInd
                                : defaultElem[SubTypeSpotLevel].header.floorInd;
        for (const LandXMLImport::SurfacePlan& surface : plan.surfaces) {
            std::vector<API_Guid> spotLevels;
            spotLevels.reserve(surface.points.size());
            for (const API_Coord3D& p : surface.points) spotLevels.push_back(maker.Create(p.x, p.y, p.z));
            for (const Geometry::CustomIrregularPolygon2D& piece : surface.pieces) {
                const API_Guid fill = CreateFill(piece, surfaceLayer, story);
                if (IsNullGuid(fill)) {
                    ++made.fillsRefused;
                    continue;
                }
                ++made.boundaryFills;
                // The surface of the piece: the spot levels of the surface's points inside it or on its
                // outline, triangulated by the add-on within the fill.
                TypVektor<API_Guid> members;
                for (std::size_t k = 0; k < surface.points.size(); ++k) {
                    const Geometry::Coord c(surface.points[k].x, surface.points[k].y);
                    if (!IsNullGuid(spotLevels[k]) && piece.GetPosition(c, Geometry::BoundaryInside) != Geometry::PositionOutside)
                        members.Append(spotLevels[k]);
                }
                API_ElementMemo fillMemo;
                std::memset(static_cast<void*>(&fillMemo), 0, sizeof fillMemo);
                ACAPI_Element_GetMemo(fill, &fillMemo, APIMemoMask_Polygon);
                API_Guid terrain = APINULLGuid;
                CreateTervaSurface(members, &fill, fillMemo.coords, fillMemo.parcs, fillMemo.pends, TypVektor<API_Guid>(),
                                   &terrain);
                ACAPI_DisposeElemMemoHdls(&fillMemo);
                if (IsNullGuid(terrain))
                    ++made.surfacesRefused;
                else
                    ++made.surfaces;
            }
        }

        for (const Geometry::CustomIrregularPolygon2D& parcel : plan.parcels) {
            if (IsNullGuid(CreateFill(parcel, 0, story)))
                ++made.fillsRefused;
            else
                ++made.parcelFills;
        }
        made.spotLevels = maker.created;
        made.spotLevelsRefused = maker.refused;
        return NoError;
    });
    ImportSupport::InformationAlert(MadeText(made), SkippedText(plan, made));
}
