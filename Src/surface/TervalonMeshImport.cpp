// The add-on's terrain elements from host meshes: a spot level at every distinct point of a mesh (its
// level points and its outline vertices), a ridge line along every segment of its level lines, and, when
// asked, a boundary fill with the mesh's outline and a terrain surface of those spot levels and ridge lines
// on it. All selected meshes are converted in one undo step.
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "core/ConnectionData.hpp"
#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"
#include "levels/RidgeInputs.hpp"
#include "surface/SurfaceElements.hpp"

namespace {

constexpr short HiddenSpotLevelLayerText = 14;
constexpr short HiddenRidgeLineLayerText = 27;
constexpr short HiddenSurfaceLayerText = 30;
constexpr short NoMeshText = 38;
constexpr short StepNameIndex = 2;
constexpr int SpotType = 1;

template <class T>
Int32 HandleCount(T** handle)
{
    return handle == nullptr ? 0 : static_cast<Int32>(BMGetHandleSize(reinterpret_cast<GSHandle>(handle)) / static_cast<GSSize>(sizeof(T)));
}

template <class T>
T** CopyHandle(T** handle, Int32 count)
{
    if (handle == nullptr || count <= 0) return nullptr;
    T** copy = reinterpret_cast<T**>(BMAllocateHandle(static_cast<GSSize>(count) * static_cast<GSSize>(sizeof(T))));
    if (copy != nullptr) std::memcpy(*copy, *handle, static_cast<std::size_t>(count) * sizeof(T));
    return copy;
}

// Whether the layer the elements of a kind go to (the active category's) shows; the kind's alert when not.
bool LayerShows(Tervalon& addon, Tervalon::SubType kind, short hiddenText)
{
    const API_AttributeIndex layer = addon.categories.GetLayerByGDLIndex(addon.categories.GetActIndex(), kind);
    if (!Tervalon::IsLayerHidden(static_cast<short>(layer))) return true;
    LevelInputs::LayerHiddenAlert(hiddenText);
    return false;
}

// What one conversion could not make, for the report window.
struct Refusals {
    int spotLevels = 0, ridgeLines = 0;
    bool fill = false, surface = false;
    bool noRidgePart = false;  // segments left without a ridge line: its library part is not loaded
};

// A spot level as the imports make them: with a fresh dependency record, its parameter script run and the
// element observer.
API_Guid MakeSpotLevel(Tervalon& addon, double x, double y, double z)
{
    const API_Guid guid = addon.CreateSpotLevel(x, y, z, SpotType, 0.0);
    if (IsNullGuid(guid)) return guid;
    API_Elem_Head header{};
    header.guid = guid;
    ACAPI_Element_GetHeader(&header);
    ConnectionData record;
    CDataStorage::SaveToElement(header, ConnectionData::UserDataVersion, record);
    ACAPI_Goodies(APIAny_RunGDLParScriptID, &header);
    ACAPI_Element_AttachObserver(guid, 0);
    return guid;
}

// The boundary fill of the mesh's surface: the mesh's polygon (contours and arcs as they are) on the active
// category's surface layer; null when the host refuses it.
API_Guid MakeFill(Tervalon& addon, const API_Element& mesh, const API_ElementMemo& memo)
{
    API_Element fill;
    fill.header.typeID = API_HatchID;
    API_ElementMemo defaults;
    std::memset(static_cast<void*>(&defaults), 0, sizeof defaults);
    if (ACAPI_Element_GetDefaults(&fill, &defaults) != NoError) return APINULLGuid;
    ACAPI_DisposeElemMemoHdls(&defaults);
    fill.header.layer = addon.categories.GetLayerByGDLIndex(addon.categories.GetActIndex(), Tervalon::SubTypeSurface);
    fill.hatch.poly = mesh.mesh.poly;
    API_ElementMemo polygon;
    std::memset(static_cast<void*>(&polygon), 0, sizeof polygon);
    polygon.coords = CopyHandle(memo.coords, mesh.mesh.poly.nCoords + 1);
    polygon.pends = CopyHandle(memo.pends, mesh.mesh.poly.nSubPolys + 1);
    polygon.parcs = CopyHandle(memo.parcs, mesh.mesh.poly.nArcs);
    const bool made = ACAPI_Element_Create(&fill, &polygon) == NoError;
    ACAPI_DisposeElemMemoHdls(&polygon);
    return made ? fill.header.guid : APINULLGuid;
}

void Report(const API_Guid& mesh, const Refusals& refused)
{
    GS::UniString what;
    auto add = [&what](const GS::UniString& part) {
        if (!what.IsEmpty()) what += ", ";
        what += part;
    };
    if (refused.spotLevels > 0) add(GS::UniString(std::to_string(refused.spotLevels).c_str()) + " spot level(s)");
    if (refused.ridgeLines > 0) add(GS::UniString(std::to_string(refused.ridgeLines).c_str()) + " ridge line(s)");
    if (refused.fill) add("the boundary fill");
    if (refused.surface) add("the terrain surface (fewer than three usable points, or an outline that cannot be computed)");
    if (!what.IsEmpty())
        ACAPI_WriteReport(GS::UniString("The mesh ") + APIGuidToString(mesh) + ": " + what + " could not be made.", false);
    if (refused.noRidgePart)
        ACAPI_WriteReport(GS::UniString("The mesh ") + APIGuidToString(mesh) +
                              ": no ridge lines were made along its level lines, the ridge-line library part is not loaded.",
                          false);
}

}  // namespace

void Tervalon::CreateSpotLevelsFromSelectedMeshes(bool withSurface)
{
    if (!UpdateDefaultElem(SubTypeSpotLevel)) return;
    if (!LayerShows(*this, SubTypeSpotLevel, HiddenSpotLevelLayerText)) return;
    if (withSurface) {
        if (!UpdateDefaultElem(SubTypeRidgeLine) || !LayerShows(*this, SubTypeRidgeLine, HiddenRidgeLineLayerText)) return;
        if (!UpdateDefaultElem(SubTypeSurface) || !LayerShows(*this, SubTypeSurface, HiddenSurfaceLayerText)) return;
    }

    GS::Array<API_Guid> meshes;
    {
        FloorPlanScope floorPlan;
        API_SelectionInfo info;
        GS::Array<API_Neig> neigs;
        // The meshes are only read: a locked mesh, or one another member holds, converts as well.
        const GSErrCode err = ACAPI_Selection_Get(&info, &neigs, false);
        BMKillHandle(reinterpret_cast<GSHandle*>(&info.marquee_coords));
        if (err == NoError)
            for (const API_Neig& neig : neigs)
                if (RARUrud::Neig_To_ElemID(neig.neigID) == API_MeshID) meshes.Push(neig.guid);
    }
    if (meshes.IsEmpty()) {
        LevelInputs::ErrorAlert(NoMeshText);
        return;
    }
    ACAPI_CallUndoableCommand(LevelInputs::UndoName(StepNameIndex), [&]() -> GSErrCode {
        for (const API_Guid& mesh : meshes) CreateSpotLevelsAndTervaSurfaceFromMesh(mesh, withSurface);
        return NoError;
    });
}

void Tervalon::CreateSpotLevelsAndTervaSurfaceFromMesh(API_Guid meshGuid, bool withSurface)
{
    RidgeInputs::TextPlacementOff textOff(*this);
    FloorPlanScope floorPlan;
    API_Element mesh;
    mesh.header.guid = meshGuid;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_Get(&mesh) != NoError || mesh.header.typeID != API_MeshID ||
        ACAPI_Element_GetMemo(meshGuid, &memo, APIMemoMask_All) != NoError) {
        ACAPI_DisposeElemMemoHdls(&memo);
        return;
    }
    const double base = mesh.mesh.level + RARUrud::GetFloorHeight(mesh.header.floorInd);
    // Ridge lines need their library part; without it the spot levels are made all the same.
    const bool ridges = UpdateDefaultElem(SubTypeRidgeLine);
    Refusals refused;

    // The spot levels made for this mesh by exact plan position: a point at a position made before takes
    // that spot level (and its height).
    std::map<std::pair<double, double>, API_Guid> made;
    TypVektor<API_Guid> members;
    auto spotLevelAt = [&](double x, double y, double z) {
        const auto [at, added] = made.emplace(std::make_pair(x, y), APINULLGuid);
        if (!added) return at->second;
        at->second = MakeSpotLevel(*this, x, y, z);
        if (IsNullGuid(at->second))
            ++refused.spotLevels;
        else
            members.Append(at->second);
        return at->second;
    };

    // Level points: a level line holds the points from the end of the line before it up to its own end;
    // consecutive points of one line are joined by a ridge line.
    const Int32 points = std::min(mesh.mesh.levelLines.nCoords, HandleCount(memo.meshLevelCoords));
    const Int32 lines = std::min(mesh.mesh.levelLines.nSubLines, HandleCount(memo.meshLevelEnds));
    std::vector<bool> joinsPrevious(static_cast<std::size_t>(std::max(points, 0)), false);
    for (Int32 j = 0, start = 0; j < lines; ++j) {
        const Int32 end = (*memo.meshLevelEnds)[j];
        for (Int32 i = std::max(start + 1, 1); i < std::min(end, points); ++i) joinsPrevious[static_cast<std::size_t>(i)] = true;
        start = end;
    }
    API_Guid previous = APINULLGuid;
    for (Int32 i = 0; i < points; ++i) {
        const API_Coord3D c = (*memo.meshLevelCoords)[i].c;
        const API_Guid spot = spotLevelAt(c.x, c.y, c.z + base);
        // A segment whose ends are one spot level (two points at one position) is no line.
        if (joinsPrevious[static_cast<std::size_t>(i)] && !IsNullGuid(previous) && !IsNullGuid(spot) && previous != spot) {
            if (!ridges) {
                refused.noRidgePart = true;
            } else if (const API_Guid ridge = CreateRidgeLineBetweenSpotLevels(previous, spot); IsNullGuid(ridge)) {
                ++refused.ridgeLines;
            } else {
                members.Append(ridge);
            }
        }
        previous = spot;
    }

    // Outline vertices, closing vertices included (they repeat a vertex made already).
    const Int32 coords = std::min(mesh.mesh.poly.nCoords, HandleCount(memo.coords) - 1);
    for (Int32 i = 1; i <= coords; ++i) {
        const double z = i < HandleCount(memo.meshPolyZ) ? (*memo.meshPolyZ)[i] : 0.0;
        spotLevelAt((*memo.coords)[i].x, (*memo.coords)[i].y, z + base);
    }

    if (withSurface) {
        const API_Guid fill = MakeFill(*this, mesh, memo);
        if (IsNullGuid(fill)) {
            refused.fill = true;
        } else {
            API_Guid surface = APINULLGuid;
            const TypVektor<API_Guid> none;
            CreateTervaSurface(members, &fill, memo.coords, memo.parcs, memo.pends, none, &surface);
            if (IsNullGuid(surface)) {
                // A boundary without its surface is of no use.
                refused.surface = true;
                API_Elem_Head header{};
                header.guid = fill;
                if (ACAPI_Element_GetHeader(&header) == NoError) RARUrud::ForceDeleteElem(header);
            }
        }
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    Report(meshGuid, refused);
}
