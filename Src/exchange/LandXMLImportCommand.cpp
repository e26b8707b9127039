// The command of the LandXML import (see LandXMLImport.hpp): the dialog, the process window, the
// texture files, and the one undo step that makes materials, spot levels, fills and terrain surfaces.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "GX/Image.hpp"
#include "IO/Folder.hpp"
#include "core/FloorPlanScope.hpp"
#include "core/PolyLineData.hpp"
#include "core/Tervalon.hpp"
#include "exchange/ImportFiles.hpp"
#include "exchange/ImportSupport.hpp"
#include "exchange/LandXMLImport.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"
#include "levels/RidgeInputs.hpp"
#include "surface/SurfaceElements.hpp"
#include "surface/SurfaceGeometry.hpp"

namespace {

constexpr short kImportTitle = 5;
constexpr short kFileTypes = 6;
constexpr short kReadingPhase = 33;
constexpr Int32 kPictureFolder = 13;
constexpr const char* kTextureFolder = "LandXML textures";
constexpr double kPi = 3.141592653589793;
// Rounds of triangulation that look for the faces' edges still missing; each adds break lines. A break
// line can make the triangulation choose another of two equally good diagonals elsewhere, so a second
// round may find a few more; the rounds end when one finds none it can add.
constexpr int kMaxBreakLineRounds = 16;

using LandXMLImport::Edge;
using LandXMLImport::Face;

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

// A ridge line as a break line through the spot levels along a chain of points of the surface (a
// closed chain returns to its first), on a new polyline on the layer and story; the null guid when the
// host refuses the polyline or the ridge object (nothing is left of it then).
API_Guid MakeBreakLine(Tervalon& addOn, const std::vector<int>& chain, const LandXMLImport::SurfacePlan& surface,
                       const std::vector<API_Guid>& spotLevels, API_AttributeIndex layer, short story)
{
    GS::Array<API_Coord> vertices;
    GS::Array<API_Guid> onLine;
    for (const int p : chain) {
        const API_Coord3D& c = surface.points[static_cast<std::size_t>(p)];
        vertices.Push(API_Coord{c.x, c.y});
        const API_Guid& spot = spotLevels[static_cast<std::size_t>(p)];
        if (!onLine.Contains(spot)) onLine.Push(spot);
    }
    API_Guid line = LevelInputs::CreatePolyline(vertices, GS::Array<API_PolyArc>(), layer, &story);
    if (IsNullGuid(line)) return APINULLGuid;
    PolyLineData data;
    data.Reset();
    CDataStorage::SaveToElement(line, PolyLineData::UserDataVersion, data);
    API_Guid ridge = addOn.CreateRidgeLineOnElement(line, false, kPi, false);
    if (IsNullGuid(ridge)) {
        GS::Array<API_Guid> made;
        made.Push(line);
        ACAPI_Element_Delete(made);
        return APINULLGuid;
    }
    addOn.MakeRidgeLineConnections(onLine, line, ridge, false);
    RidgeInputs::UpdateRidge(addOn, ridge, false);
    addOn.RemoveRidgeParentLines(ridge);
    return ridge;
}

// The points of a surface the triangulation keeps, found by plan position (within 0.00001), and the
// faces of a triangle list as the sorted numbers of their corners among them (a triangle with a corner
// that is none of them gives none).
class FaceFinder {
public:
    FaceFinder(const std::vector<API_Coord3D>& points, const std::vector<int>& numbers) : index_(false, numbers.size()), numbers_(numbers)
    {
        for (const int n : numbers) index_.Add(points[static_cast<std::size_t>(n)].x, points[static_cast<std::size_t>(n)].y);
    }
    // The number of the point at the plan position; -1 when none is there.
    int NumberAt(double x, double y) const
    {
        const int i = index_.Find(x, y);
        return i < 0 ? -1 : numbers_[static_cast<std::size_t>(i)];
    }
    // Whether the triangle is the face of three points, and which.
    bool FaceOf(const Geometry::Triangle3D& t, Face* face) const
    {
        for (int k = 0; k < 3; ++k) {
            (*face)[static_cast<std::size_t>(k)] = NumberAt(t[k].x, t[k].y);
            if ((*face)[static_cast<std::size_t>(k)] < 0) return false;
        }
        std::sort(face->begin(), face->end());
        return true;
    }
    // The same for a triangle whose corners are the input points `inputs` of its triangulation (points of
    // one number lie at one position): the point at each number is looked up once and kept in `atInput`.
    bool FaceOf(const Geometry::Triangle3D& t, const int* inputs, std::vector<int>& atInput, Face* face) const
    {
        for (int k = 0; k < 3; ++k) {
            const std::size_t input = static_cast<std::size_t>(inputs[k]);
            if (input >= atInput.size()) atInput.resize(input + 1, NotLookedUp);
            if (atInput[input] == NotLookedUp) atInput[input] = NumberAt(t[k].x, t[k].y);
            (*face)[static_cast<std::size_t>(k)] = atInput[input];
            if ((*face)[static_cast<std::size_t>(k)] < 0) return false;
        }
        std::sort(face->begin(), face->end());
        return true;
    }

private:
    static constexpr int NotLookedUp = -2;
    SurfaceGeometry::PointIndex index_;
    const std::vector<int>& numbers_;
};

// Pairs of a point's number (from 0 to a count) and a value (another point's number, or a key of two),
// filed by the point, each point's values sorted: whether a pair is among them is a search among the few
// values of its point, in two small tables.
class FiledPairs {
public:
    FiledPairs(std::size_t pointCount, const std::vector<std::pair<int, Int64>>& pairs) : start_(pointCount + 1, 0)
    {
        for (const auto& pair : pairs) ++start_[static_cast<std::size_t>(pair.first) + 1];
        for (std::size_t p = 0; p < pointCount; ++p) start_[p + 1] += start_[p];
        values_.resize(pairs.size());
        std::vector<std::size_t> next(start_.begin(), start_.end() - 1);
        for (const auto& [p, value] : pairs) values_[next[static_cast<std::size_t>(p)]++] = value;
        for (std::size_t p = 0; p < pointCount; ++p)
            std::sort(values_.begin() + static_cast<std::ptrdiff_t>(start_[p]), values_.begin() + static_cast<std::ptrdiff_t>(start_[p + 1]));
    }
    bool Contains(const std::pair<int, Int64>& pair) const
    {
        const std::size_t p = static_cast<std::size_t>(pair.first);
        if (pair.first < 0 || p + 1 >= start_.size()) return false;
        return std::binary_search(values_.begin() + static_cast<std::ptrdiff_t>(start_[p]),
                                  values_.begin() + static_cast<std::ptrdiff_t>(start_[p + 1]), pair.second);
    }

private:
    std::vector<std::size_t> start_;  // per point, its first value
    std::vector<Int64> values_;
};

// A face of sorted corners as a pair: its first corner, and a key of the two others.
std::pair<int, Int64> FaceKey(const Face& sorted)
{
    return {sorted[0], static_cast<Int64>((static_cast<UInt64>(static_cast<UInt32>(sorted[1])) << 32) | static_cast<UInt32>(sorted[2]))};
}

// What became of one piece of a surface.
struct PieceOutcome {
    API_Guid surface = APINULLGuid;
    GS::USize breakLines = 0;         // ridge lines made as break lines
    GS::USize breakLinesRefused = 0;  // ridge lines the host refused
    GS::USize facesMerged = 0;        // faces changed where points lie too close to tell apart
    GS::USize facesOutside = 0;       // faces on the edge of the points that the surface's hull leaves out
    GS::USize facesLost = 0;          // other faces the surface could not keep (they cross other faces)
    bool roundsUsedUp = false;        // the last round still made break lines (kMaxBreakLineRounds)
};

// For the corners of one piece's faces (numbers of the surface's points), the number of the point the
// piece's triangulation keeps at each one's position, in a table of all the surface's points that every
// piece uses in turn: the entries a piece sets go back to "no corner" when its corners go.
class PieceCorners {
public:
    explicit PieceCorners(std::vector<int>& table) : table_(table) {}
    ~PieceCorners()
    {
        for (const int p : marked_) table_[static_cast<std::size_t>(p)] = NoCorner;
    }
    PieceCorners(const PieceCorners&) = delete;
    PieceCorners& operator=(const PieceCorners&) = delete;
    // Makes the point a corner; false when it was one already.
    bool Mark(int p)
    {
        int& entry = table_[static_cast<std::size_t>(p)];
        if (entry != NoCorner) return false;
        entry = NoneKept;
        marked_.push_back(p);
        return true;
    }
    // The kept point at the corner's position (-1: none).
    void Set(int p, int kept) { table_[static_cast<std::size_t>(p)] = kept < 0 ? NoneKept : kept; }
    // The kept point at a corner's position; negative when none is there.
    int operator[](int p) const { return table_[static_cast<std::size_t>(p)]; }

    static constexpr int NoCorner = -1;

private:
    static constexpr int NoneKept = -2;
    std::vector<int>& table_;
    std::vector<int> marked_;
};

// The terrain surface of one piece on its fill: the spot levels at the corners of the piece's faces (their
// numbers in the surface's faces) as members, the points of the surface that no face uses lying inside the
// piece kept out, and break lines for the faces' edges that the triangulation of the members does not
// give, until every face it can keep is one of its triangles (see kMaxBreakLineRounds). Counts what could
// not be kept.
PieceOutcome MakePieceSurface(Tervalon& addOn, const LandXMLImport::SurfacePlan& surface, int piece,
                              const std::vector<std::size_t>& pieceFaces, const std::vector<int>& loosePoints,
                              const std::vector<API_Guid>& spotLevels, const API_Guid& fill, API_AttributeIndex ridgeLayer,
                              short story, std::vector<int>& pointTable)
{
    PieceOutcome outcome;
    // The surface is made of the members of the last round's triangulation: it takes that triangulation.
    SurfaceElements::KeepTriangulation keep;
    const Geometry::CustomIrregularPolygon2D& outline = surface.pieces[static_cast<GS::UIndex>(piece)];
    PieceCorners keptAt(pointTable);
    std::vector<int> corners;
    for (const std::size_t f : pieceFaces)
        for (const int p : surface.faces[f])
            if (keptAt.Mark(p)) corners.push_back(p);
    TypVektor<API_Guid> members, excluded;
    std::vector<SurfaceGeometry::MemberPoint> memberPoints;
    std::vector<int> memberCorners;  // the corner of each member point
    for (const int p : corners) {
        const API_Guid& spot = spotLevels[static_cast<std::size_t>(p)];
        if (IsNullGuid(spot)) continue;
        members.Append(spot);
        const API_Coord3D& c = surface.points[static_cast<std::size_t>(p)];
        memberPoints.push_back(SurfaceGeometry::MemberPoint{c.x, c.y, c.z, spot});
        memberCorners.push_back(p);
    }
    if (!loosePoints.empty()) {
        const SurfaceGeometry::PolygonCells cells(outline, pieceFaces.size());
        for (const int p : loosePoints) {
            const API_Coord3D& c = surface.points[static_cast<std::size_t>(p)];
            if (!IsNullGuid(spotLevels[static_cast<std::size_t>(p)]) && cells.Holds(c.x, c.y))
                excluded.Append(spotLevels[static_cast<std::size_t>(p)]);
        }
    }

    // The corners the triangulation keeps: of points closer than it tells apart, the lower stays. A face
    // is taken by the number of the kept point at each of its corners' positions; a face with a corner
    // merged away (or two corners on one kept point) cannot be a triangle and makes no break line.
    std::vector<int> keptCorners;
    {
        std::vector<std::size_t> keptMembers;
        SurfaceGeometry::SortAndMerge(memberPoints, nullptr, &keptMembers);
        std::vector<bool> kept(memberPoints.size(), false);
        for (const std::size_t m : keptMembers) kept[m] = true;
        for (std::size_t m = 0; m < memberPoints.size(); ++m)
            if (kept[m]) keptCorners.push_back(memberCorners[m]);
    }
    const FaceFinder finder(surface.points, keptCorners);
    for (const int p : corners) {
        const API_Coord3D& c = surface.points[static_cast<std::size_t>(p)];
        keptAt.Set(p, finder.NumberAt(c.x, c.y));
    }
    auto keptFace = [&](const Face& face, Face* kept) {
        for (int k = 0; k < 3; ++k) (*kept)[static_cast<std::size_t>(k)] = keptAt[face[static_cast<std::size_t>(k)]];
        std::sort(kept->begin(), kept->end());
        return (*kept)[0] >= 0 && (*kept)[0] != (*kept)[1] && (*kept)[1] != (*kept)[2];
    };
    std::vector<Face> faces;
    for (const std::size_t f : pieceFaces) {
        Face kept;
        if (keptFace(surface.faces[f], &kept)) faces.push_back(kept);
    }

    // Break lines: first the edges between faces that the triangulation would not keep by itself, then,
    // round by round, the edges its result still lacks (the outline's, and ties of the circle test).
    std::vector<Edge> breakEdges;
    TypVektor<API_Guid> candidates = members;
    // Makes break lines of the edges that cross none made before; false when there were none to make or
    // the host refused one (no later round could do better).
    auto addBreakLines = [&](const std::vector<Edge>& missing) {
        const std::vector<Edge> taken = LandXMLImport::WithoutCrossings(missing, breakEdges, surface.points);
        for (const std::vector<int>& chain : LandXMLImport::Chains(taken)) {
            const API_Guid ridge = MakeBreakLine(addOn, chain, surface, spotLevels, ridgeLayer, story);
            if (IsNullGuid(ridge)) {
                ++outcome.breakLinesRefused;
                continue;
            }
            ++outcome.breakLines;
            candidates.Append(ridge);
            for (std::size_t k = 0; k + 1 < chain.size(); ++k) breakEdges.push_back(std::minmax(chain[k], chain[k + 1]));
        }
        return !taken.empty() && outcome.breakLinesRefused == 0;
    };
    std::vector<Edge> faceEdges;
    addBreakLines(LandXMLImport::NonDelaunayEdges(faces, surface.points, &faceEdges));
    for (int round = 0; round < kMaxBreakLineRounds && outcome.breakLinesRefused == 0; ++round) {
        SurfaceElements::MemberTriangulation triangulation;
        SurfaceElements::TriangulateMembers(addOn, candidates, excluded, false, triangulation);
        const std::vector<Geometry::Triangle3D>& triangles = triangulation.triangles;
        const bool numbered = triangulation.corners.size() == 3 * triangles.size();
        std::vector<int> atInput;
        std::vector<std::pair<int, Int64>> edges;
        edges.reserve(3 * triangles.size() + breakEdges.size());
        for (const Edge& e : breakEdges) edges.emplace_back(e.first, e.second);
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            Face f;
            if (!(numbered ? finder.FaceOf(triangles[t], &triangulation.corners[3 * t], atInput, &f) : finder.FaceOf(triangles[t], &f)))
                continue;
            edges.emplace_back(f[0], f[1]);
            edges.emplace_back(f[1], f[2]);
            edges.emplace_back(f[0], f[2]);
        }
        const FiledPairs present(surface.points.size(), edges);
        std::vector<Edge> missing;
        for (const Edge& e : faceEdges)
            if (!present.Contains({e.first, e.second})) missing.push_back(e);
        if (!addBreakLines(missing)) break;
        outcome.roundsUsedUp = round + 1 == kMaxBreakLineRounds;
    }

    API_ElementMemo fillMemo;
    std::memset(static_cast<void*>(&fillMemo), 0, sizeof fillMemo);
    ACAPI_Element_GetMemo(fill, &fillMemo, APIMemoMask_Polygon);
    addOn.CreateTervaSurface(candidates, &fill, fillMemo.coords, fillMemo.parcs, fillMemo.pends, excluded, &outcome.surface);
    ACAPI_DisposeElemMemoHdls(&fillMemo);
    if (IsNullGuid(outcome.surface)) return outcome;
    addOn.SaveExcludedGuids(outcome.surface, excluded);

    // The faces the stored triangles give back. A face that is not among them lost a corner to a point
    // too close to tell apart (that corner is no stored vertex), lies outside the surface's hull (a thin
    // face on the edge of the points whose corner the hull takes for a point of its line), or crosses
    // another face.
    API_Element element;
    element.header.guid = outcome.surface;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    std::vector<Geometry::Triangle3D> stored;
    GS::Array<Geometry::Coord> hullPoints;
    if (ACAPI_Element_Get(&element) == NoError && ACAPI_Element_GetMemo(outcome.surface, &memo, APIMemoMask_AddPars) == NoError) {
        const API_Coord3D offset = SurfaceElements::StoredOffset(element);
        stored = SurfaceElements::StoredTriangles(memo.params, offset);
        if (const API_AddParType* hull = SurfaceElements::Array(memo.params, "pArrayEdgePoints"); hull != nullptr && hull->dim2 >= 2)
            for (Int32 r = 0; r < hull->dim1; ++r)
                hullPoints.Push(Geometry::Coord(RARUrud::GetDimReal(*hull, r, 0) + offset.x, RARUrud::GetDimReal(*hull, r, 1) + offset.y));
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    const Geometry::CustomIrregularPolygon2D hull(hullPoints);
    std::vector<std::pair<int, Int64>> storedFaces;
    storedFaces.reserve(stored.size());
    for (const Geometry::Triangle3D& t : stored) {
        Face f;
        if (finder.FaceOf(t, &f)) storedFaces.push_back(FaceKey(f));
    }
    const FiledPairs kept(surface.points.size(), storedFaces);
    for (const std::size_t f : pieceFaces) {
        const Face& face = surface.faces[f];
        Face k;
        const bool whole = keptFace(face, &k);
        bool sameHeights = true;
        for (const int p : face) {
            const API_Coord3D& c = surface.points[static_cast<std::size_t>(p)];
            const int at = keptAt[p];
            sameHeights = sameHeights && at >= 0 && std::fabs(surface.points[static_cast<std::size_t>(at)].z - c.z) < SurfaceGeometry::Coincidence;
        }
        if (whole && sameHeights && kept.Contains(FaceKey(k))) continue;
        Geometry::Coord centre(0.0, 0.0);
        for (const int p : face) {
            centre.x += surface.points[static_cast<std::size_t>(p)].x / 3.0;
            centre.y += surface.points[static_cast<std::size_t>(p)].y / 3.0;
        }
        if (!whole || !sameHeights)
            ++outcome.facesMerged;
        else if (hull.GetPosition(centre, Geometry::BoundaryOutside) != Geometry::PositionInside)
            ++outcome.facesOutside;
        else
            ++outcome.facesLost;
    }
    return outcome;
}

// What one import made, for the message at its end.
struct Made {
    GS::USize spotLevels = 0, surfaces = 0, boundaryFills = 0, parcelFills = 0;
    GS::USize materials = 0, materialsChanged = 0, texturesMissing = 0;
    GS::USize spotLevelsRefused = 0, fillsRefused = 0, surfacesRefused = 0, materialsRefused = 0;
    GS::USize breakLines = 0, breakLinesRefused = 0, facesMerged = 0, facesOutside = 0, facesLost = 0, roundsUsedUp = 0;
    // Per surface of the file (by name): ridge lines made as break lines, and faces not kept.
    GS::Array<GS::UniString> breakLinesBySurface, facesBySurface;
};

GS::UniString Number(GS::USize n) { return GS::ValueToUniString(static_cast<UInt32>(n)); }

// Parts joined by ", ".
GS::UniString Joined(const GS::Array<GS::UniString>& parts)
{
    GS::UniString text;
    for (GS::UIndex i = 0; i < parts.GetSize(); ++i) text += (i == 0 ? "" : ", ") + parts[i];
    return text;
}

GS::UniString Quoted(const GS::UniString& name) { return "\"" + name + "\""; }

// Adds to `made` what became of the pieces of one surface of the file.
void Tally(const LandXMLImport::SurfacePlan& surface, const std::vector<PieceOutcome>& pieces, Made& made)
{
    GS::USize breakLines = 0, faces = 0;
    for (const PieceOutcome& piece : pieces) {
        breakLines += piece.breakLines;
        faces += piece.facesMerged + piece.facesOutside + piece.facesLost;
        made.breakLines += piece.breakLines;
        made.breakLinesRefused += piece.breakLinesRefused;
        made.facesMerged += piece.facesMerged;
        made.facesOutside += piece.facesOutside;
        made.facesLost += piece.facesLost;
        if (piece.roundsUsedUp) ++made.roundsUsedUp;
    }
    if (breakLines > 0) made.breakLinesBySurface.Push(Number(breakLines) + " on " + Quoted(surface.name));
    if (faces > 0) made.facesBySurface.Push(Number(faces) + " of " + Quoted(surface.name));
}

GS::UniString MadeText(const Made& made)
{
    using ImportFiles::Count;
    GS::Array<GS::UniString> parts;
    parts.Push(Count(made.spotLevels, "spot level", "spot levels"));
    if (made.boundaryFills > 0 || made.surfaces > 0) {
        parts.Push(Count(made.boundaryFills, "boundary fill", "boundary fills"));
        parts.Push(Count(made.surfaces, "terrain surface", "terrain surfaces"));
    }
    if (made.breakLines > 0)
        parts.Push(Count(made.breakLines, "ridge line as a break line", "ridge lines as break lines") + " of the file's faces (" +
                   Joined(made.breakLinesBySurface) + ")");
    if (made.parcelFills > 0) parts.Push(Count(made.parcelFills, "fill of a parcel", "fills of parcels"));
    if (made.materials > 0)
        parts.Push(Count(made.materials, "material", "materials") + " (" + Number(made.materialsChanged) + " changed in place)");
    return "Made from the file: " + Joined(parts) + ".";
}

// The surfaces whose faces the host could not unite: named, with the host's error.
GS::UniString UnionFailedText(const LandXMLImport::Plan& plan)
{
    GS::Array<GS::UniString> names;
    for (const LandXMLImport::SurfacePlan& s : plan.surfaces) {
        if (s.unionError == NoError) continue;
        char code[16];
        std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(s.unionError));
        names.Push(Quoted(s.name) + " (error " + code + ")");
    }
    if (names.IsEmpty()) return GS::UniString();
    return "The host could not work out the area the faces of " + (names.GetSize() == 1 ? GS::UniString("surface ") : GS::UniString("surfaces ")) +
           Joined(names) + " cover: their points came in as spot levels, but no boundary fill and no terrain surface was made of them.";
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
    if (facesSkipped > 0)
        parts.Push(Count(facesSkipped, "face naming a missing point or one without an elevation",
                         "faces naming a missing point or one without an elevation"));
    const GS::USize facesNotKept = made.facesMerged + made.facesOutside + made.facesLost;
    if (facesNotKept > 0) {
        GS::Array<GS::UniString> why;
        if (made.facesMerged > 0) why.Push(Number(made.facesMerged) + " where points lie too close to tell apart");
        if (made.facesOutside > 0) why.Push(Number(made.facesOutside) + " on the edge of the points, too thin for the surface's hull");
        if (made.facesLost > 0)
            why.Push(Number(made.facesLost) + (made.roundsUsedUp > 0 ? " crossing other faces or left when the search for break lines "
                                                                         "stopped after " + Number(kMaxBreakLineRounds) + " rounds"
                                                                   : GS::UniString(" crossing other faces")));
        parts.Push(Count(facesNotKept, "face not kept as a triangle", "faces not kept as triangles") + " (" + Joined(made.facesBySurface) +
                   "; " + Joined(why) + ")");
    }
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
    if (made.breakLinesRefused > 0)
        parts.Push(Count(made.breakLinesRefused, "ridge line refused by the host", "ridge lines refused by the host"));
    if (made.materialsRefused > 0)
        parts.Push(Count(made.materialsRefused, "material refused by the host", "materials refused by the host"));
    GS::UniString text = parts.IsEmpty() ? GS::UniString() : "Left out: " + Joined(parts) + ".";
    const GS::UniString failed = UnionFailedText(plan);
    if (!failed.IsEmpty()) text = failed + (text.IsEmpty() ? GS::UniString() : " " + text);
    return text;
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
    LandXMLImport::Plan plan = LandXMLImport::MakePlan(loader, offset, BaseName(chosen));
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
    // The plan and the texture files hold all that is made from here on: the file's model goes before
    // the elements are made.
    loader = LandXMLLoader();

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
        // The positions are in the spot levels now: their block goes before the host closes the step,
        // which needs memory of its own for every element made.
        std::vector<API_Coord3D>().swap(plan.points);

        API_Element objectDefaults;
        objectDefaults.header.typeID = API_ObjectID;
        const short story = ACAPI_Element_GetDefaults(&objectDefaults, nullptr) == NoError
                                ? objectDefaults.header.floorInd
                                : defaultElem[SubTypeSpotLevel].header.floorInd;
        const API_AttributeIndex ridgeLayer = categories.GetLayerByGDLIndex(category, SubTypeRidgeLine);
        for (const LandXMLImport::SurfacePlan& surface : plan.surfaces) {
            std::vector<API_Guid> spotLevels;
            spotLevels.reserve(surface.points.size());
            for (const API_Coord3D& p : surface.points) spotLevels.push_back(maker.Create(p.x, p.y, p.z));
            // The faces of each piece, and the points no face uses.
            std::vector<std::vector<std::size_t>> pieceFaces(surface.pieces.GetSize());
            std::vector<bool> used(surface.points.size(), false);
            for (std::size_t f = 0; f < surface.faces.size(); ++f) {
                if (surface.facePieces[f] >= 0) pieceFaces[static_cast<std::size_t>(surface.facePieces[f])].push_back(f);
                for (const int p : surface.faces[f]) used[static_cast<std::size_t>(p)] = true;
            }
            std::vector<int> loosePoints;
            for (std::size_t p = 0; p < used.size(); ++p)
                if (!used[p]) loosePoints.push_back(static_cast<int>(p));
            std::vector<PieceOutcome> pieces;
            std::vector<int> pointTable(surface.points.size(), PieceCorners::NoCorner);
            for (GS::UIndex piece = 0; piece < surface.pieces.GetSize(); ++piece) {
                const API_Guid fill = CreateFill(surface.pieces[piece], surfaceLayer, story);
                if (IsNullGuid(fill)) {
                    ++made.fillsRefused;
                    continue;
                }
                ++made.boundaryFills;
                pieces.push_back(MakePieceSurface(*this, surface, static_cast<int>(piece), pieceFaces[piece], loosePoints, spotLevels, fill,
                                                  ridgeLayer, story, pointTable));
                if (IsNullGuid(pieces.back().surface))
                    ++made.surfacesRefused;
                else
                    ++made.surfaces;
            }
            Tally(surface, pieces, made);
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
    // A surface whose area could not be worked out is no success: the report window and a warning name it.
    const GS::UniString failed = UnionFailedText(plan);
    if (failed.IsEmpty()) {
        ImportSupport::InformationAlert(MadeText(made), SkippedText(plan, made));
    } else {
        ACAPI_WriteReport("LandXML import: " + failed, false);
        ImportSupport::WarningAlert(MadeText(made), SkippedText(plan, made));
    }
}
