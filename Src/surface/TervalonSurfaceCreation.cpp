// Creating a terrain surface: the command collects spot levels, ridge lines and a boundary from the
// selection (or lets the user draw the boundary), preselects the candidates a triangulation inside the
// boundary uses and asks for confirmation; the confirmation creates the boundary fill when needed and the
// surface in one undo step, with the deselected candidates excluded.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"
#include "surface/SurfaceEdits.hpp"
#include "surface/SurfaceElements.hpp"

namespace {

constexpr short HiddenLayerText = 30;
constexpr short TooFewPointsText = 31;
constexpr short DrawBoundaryPrompt = 47;
constexpr short FillRefusedText = 49;
constexpr short NotCreatedText = 95;
const char* const SurfaceNoun = "TervaSurface";

bool IsLayerLocked(API_AttributeIndex layer)
{
    API_Attribute attribute;
    attribute.header.typeID = API_LayerID;
    attribute.header.index = layer;
    return ACAPI_Attribute_Get(&attribute) == NoError && (attribute.header.flags & APILay_Locked) != 0;
}

// The polygon the user draws for the boundary (a point, then the polygon from it); false when cancelled.
// Both inputs ask for the boundary: its first point starts it.
bool DrawBoundary(API_GetPolyType& drawn)
{
    API_GetPointType point;
    point.prompt = LevelInputs::AlertString(DrawBoundaryPrompt);
    if (ACAPI_Interface(APIIo_GetPointID, &point) != NoError) return false;
    drawn = API_GetPolyType();
    drawn.prompt = LevelInputs::AlertString(DrawBoundaryPrompt);
    drawn.method = APIPolyGetMethod_Polygon;
    drawn.startCoord = point.pos;
    drawn.arcsAllowed = true;
    return ACAPI_Interface(APIIo_GetPolyID, &drawn) == NoError;
}

Geometry::CustomIrregularPolygon2D DrawnPolygon(const API_GetPolyType& drawn)
{
    Geometry::CustomIrregularPolygon2D polygon;
    if (drawn.coords == nullptr || drawn.nCoords < 3) return polygon;
    const Int32 ends[2] = {0, drawn.nCoords};
    polygon.Create(*drawn.coords, drawn.nCoords, drawn.parcs != nullptr ? *drawn.parcs : nullptr,
                   drawn.parcs != nullptr ? drawn.nArcs : 0, ends, 1, Geometry::PolyFlags_ElementPolygon);
    return polygon;
}

// A new fill on the layer from host arrays (coordinates from entry 1, contour ends, arcs); its guid, or
// the null guid when the host refuses it.
API_Guid CreateFill(API_Coord** coords, Int32 nCoords, Int32** ends, Int32 nContours, API_PolyArc** arcs, Int32 nArcs,
                    API_AttributeIndex layer, short story)
{
    API_Element fill;
    fill.header.typeID = API_HatchID;
    API_ElementMemo defaults;
    std::memset(static_cast<void*>(&defaults), 0, sizeof defaults);
    if (ACAPI_Element_GetDefaults(&fill, &defaults) != NoError) return APINULLGuid;
    ACAPI_DisposeElemMemoHdls(&defaults);
    fill.header.layer = layer;
    fill.header.floorInd = story;
    fill.hatch.poly.nCoords = nCoords;
    fill.hatch.poly.nSubPolys = nContours;
    fill.hatch.poly.nArcs = nArcs;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    memo.coords = coords;
    memo.pends = ends;
    memo.parcs = nArcs > 0 ? arcs : nullptr;
    return ACAPI_Element_Create(&fill, &memo) == NoError ? fill.header.guid : APINULLGuid;
}

// What the element writer came to.
enum class Made {
    Done,
    Refused,       // the host refused the surface, or the surface to make again cannot be read
    TooFewPoints,  // no triangle: fewer than three usable points (spot levels, ridge-line vertices)
    NoOutline      // the host's Boolean operations cannot make the outline (outlineError says why)
};

// The element writer (see Tervalon::CreateTervaSurface with members): `surface` in: null for a new surface
// or the surface to make again; out: the surface, null unless it was made. A surface that would have no
// triangle, or whose outline cannot be made, is not made: nothing is written. `refusal` receives the
// host's answer when it refuses to create the surface.
Made WriteSurface(Tervalon& addon, const TypVektor<API_Guid>& members, const API_Guid& fill, API_Coord** coords,
                  const TypVektor<API_Guid>& excluded, API_Guid& surface, GSErrCode& outlineError,
                  GSErrCode* refusal = nullptr)
{
    // The members are read for the triangulation and again for their links: once.
    SurfaceElements::ReadScope reads;
    const bool existing = !IsNullGuid(surface);
    API_Element element;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (existing) {
        element.header.guid = surface;
        if (ACAPI_Element_Get(&element, APIElemMask_FromFloorplan) != NoError ||
            ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars) != NoError || memo.params == nullptr) {
            ACAPI_DisposeElemMemoHdls(&memo);
            surface = APINULLGuid;
            return Made::Refused;
        }
    } else {
        if (coords == nullptr || BMGetHandleSize(reinterpret_cast<GSHandle>(coords)) < static_cast<GSSize>(2 * sizeof(API_Coord))) {
            surface = APINULLGuid;
            return Made::Refused;
        }
        element = addon.defaultElem[Tervalon::SubTypeSurface];
        element.object.pos = (*coords)[1];
        element.object.level = 0.0;
        RARUrud::BMAddParHandleToAddParHandle(addon.defaultPars[Tervalon::SubTypeSurface], &memo.params);
        // On the story of its boundary.
        API_Elem_Head fillHeader{};
        fillHeader.guid = fill;
        if (ACAPI_Element_GetHeader(&fillHeader, APIElemMask_FromFloorplan) == NoError) element.header.floorInd = fillHeader.floorInd;
    }
    auto notMade = [&](Made why) {
        ACAPI_DisposeElemMemoHdls(&memo);
        surface = APINULLGuid;
        return why;
    };

    addon.UpdateTrianglesPolyInTervaSurface(element, members, memo.params, excluded);
    if (Tervalon::GetTriangleCount(memo.params) < 1) return notMade(Made::TooFewPoints);
    addon.UpdateTervaSurfaceCoordinates(element, memo, fill);
    Geometry::CustomIrregularPolygon2D outline;
    outlineError = SurfaceElements::Outline(memo.params, outline, API_Coord{0.0, 0.0});
    if (outlineError != NoError) return notMade(Made::NoOutline);
    double start = 0.0, end = 0.0, interval = 0.0;
    SurfaceElements::ContourSettings(existing ? surface : APINULLGuid, memo.params, start, end, interval);
    API_Elem_Head fillHeader{};
    fillHeader.guid = fill;
    ACAPI_Element_GetHeader(&fillHeader, APIElemMask_FromFloorplan);
    addon.UpdateLevelLines(memo.params, start, end, interval, element.object.level + RARUrud::GetFloorHeight(element.header.floorInd),
                           fillHeader);

    const int category = addon.categories.GetActIndex();
    element.header.typeID = API_ObjectID;
    element.object.libInd = addon.defaultElem[Tervalon::SubTypeSurface].object.libInd;
    element.object.angle = 0.0;
    element.object.reflected = false;
    element.header.layer = addon.categories.GetLayerByGDLIndex(category, Tervalon::SubTypeSurface);
    SurfaceElements::SetNumber(memo.params, "iCategory", category);
    SurfaceElements::SetNumber(memo.params, "bCalc", 1.0);
    SurfaceElements::SetNumber(memo.params, "structure3D", 1.0);
    SurfaceElements::SetNumber(memo.params, "arcSegmDist", 0.01);

    bool written = false;
    if (existing) {
        API_Element mask;
        ACAPI_ELEMENT_MASK_SETFULL(mask);
        written = RARUrud::ForceChangeElem(&element, &mask, &memo, APIMemoMask_AddPars);
    } else {
        const GSErrCode err = ACAPI_Element_Create(&element, &memo);
        if (refusal != nullptr) *refusal = err;
        written = err == NoError;
    }
    if (!written) return notMade(Made::Refused);
    ACAPI_DisposeElemMemoHdls(&memo);
    const API_Guid guid = element.header.guid;
    ACAPI_Goodies(APIAny_RunGDLParScriptID, &element.header);
    ACAPI_Element_AttachObserver(guid, 0);

    for (GS::UIndex i = 0; i < members.GetSize(); ++i) {
        const int kind = SurfaceElements::Read(members[i]).kind;
        if (kind != Tervalon::SubTypeSpotLevel && kind != Tervalon::SubTypeRidgeLine) continue;
        LinkElements(guid, members[i], kind == Tervalon::SubTypeSpotLevel ? LinkSurfaceSpotLevel : LinkSurfaceRidgeLine);
        LinkElements(members[i], guid, LinkMemberSurface);
    }
    LinkElements(guid, fill, LinkSurfaceFill);
    LinkElements(fill, guid, LinkMemberSurface);
    ACAPI_Element_AttachObserver(fill, 0);
    surface = guid;
    return Made::Done;
}

}  // namespace

void Tervalon::CreateTervaSurface()
{
    if (SurfaceEdits::TellQuestionOpen(*this)) return;
    if (!UpdateDefaultElem(SubTypeSurface)) return;
    // The surface and a fill drawn for it go to the active category's surface layer (whatever layer the
    // stored default surface has): that is the layer that must show, and the one the alert names.
    const API_AttributeIndex layer = categories.GetLayerByGDLIndex(categories.GetActIndex(), SubTypeSurface);
    if (IsLayerHidden(static_cast<short>(layer))) {
        LevelInputs::ErrorAlert(HiddenLayerText, "Layer: " + SpotLevelCategories::GetLayerNameById(static_cast<Int32>(layer)));
        return;
    }

    TypVektor<API_Guid> candidates;
    API_Guid boundary = APINULLGuid, surface = APINULLGuid;
    int fillCount = 0;
    bool surfaceTaken = false;
    // Until the proposal is selected nothing changes the model but what the user does while drawing a
    // boundary: each element is read once before the drawing and once after it.
    auto reads = std::make_unique<SurfaceElements::ReadScope>();
    {
        // Each candidate once, in the order first met.
        SurfaceElements::GuidIndex met;
        auto take = [&](const API_Guid& guid) {
            if (met.Add(guid)) candidates.Append(guid);
        };
        FloorPlanScope floorPlan;
        for (const API_Neig& neig : SelectedNeigs()) {
            const SurfaceElements::Record e = SurfaceElements::Read(neig.guid);
            const int kind = e.kind;
            switch (e.type) {
                case API_ObjectID:
                    if (kind == SubTypeSpotLevel || kind == SubTypeRidgeLine) {
                        take(neig.guid);
                    } else if (kind == SubTypeSurface) {
                        surface = surfaceTaken ? APINULLGuid : neig.guid;
                        surfaceTaken = true;
                    }
                    break;
                case API_PolyLineID:
                case API_SplineID:
                    for (const auto& [t, flag] : SurfaceElements::LinksOf(neig.guid))
                        if (IsSameLib(t, SubTypeRidgeLine, false)) take(t);
                    break;
                case API_HatchID:
                    boundary = neig.guid;
                    ++fillCount;
                    break;
                case API_SlabID: boundary = neig.guid; break;
                default: break;
            }
        }
    }
    const bool chosen = !candidates.IsEmpty();
    // A locked layer would refuse a new surface (and a boundary fill drawn for it) at the very end: the
    // user is told before drawing anything. A surface made again keeps its place past locks.
    if (IsNullGuid(surface) && IsLayerLocked(layer)) {
        LevelInputs::RefusedCreationAlert(SurfaceNoun, layer, APIERR_LAYERLOCKED);
        return;
    }

    if (!IsNullGuid(surface)) {
        // Re-created from its dependants, on its own fill unless another boundary is selected.
        DependencyList list;
        for (GS::UIndex i = 0; i < candidates.GetSize(); ++i) list.Append(candidates[i], 0);
        AddChildsOnce(surface, 1, list);
        candidates = list.elements;
        if (IsNullGuid(boundary)) {
            boundary = GetFillGuidForTervaSurface(surface);
            if (!IsNullGuid(boundary)) fillCount = 1;
        }
    } else if (!chosen) {
        FloorPlanScope floorPlan;
        API_StoryInfo stories;
        std::memset(static_cast<void*>(&stories), 0, sizeof stories);
        ACAPI_Environment(APIEnv_GetStorySettingsID, &stories);
        const short active = stories.actStory;
        if (stories.data != nullptr) BMKillHandle(reinterpret_cast<GSHandle*>(&stories.data));
        GS::Array<API_Guid> objects;
        ACAPI_Element_GetElemList(API_ObjectID, &objects, APIFilt_OnVisLayer | APIFilt_FromFloorplan);
        for (const API_Guid& guid : objects) {
            const SurfaceElements::Record e = SurfaceElements::Read(guid);
            if ((e.kind == SubTypeSpotLevel || e.kind == SubTypeRidgeLine) && e.story == active) candidates.Append(guid);
        }
    }

    API_GetPolyType drawn;
    if (IsNullGuid(boundary)) {
        reads.reset();
        if (!DrawBoundary(drawn)) return;
        reads = std::make_unique<SurfaceElements::ReadScope>();
    }

    if (!chosen) {
        FilterElemListAccordingToCategory(candidates, categories.GetActIndex());
        SurfaceElements::MemberTriangulation triangulation;
        {
            // The confirmation triangulates the same members again: it takes this triangulation when
            // nothing it reads changed in between.
            SurfaceElements::KeepTriangulation keep;
            keep.Hold();
            SurfaceElements::TriangulateMembers(*this, candidates, TypVektor<API_Guid>(), false, triangulation);
        }
        // Any fill or slab chosen as the boundary gives its own polygon.
        const Geometry::CustomIrregularPolygon2D polygon =
            IsNullGuid(boundary) ? DrawnPolygon(drawn) : SurfaceElements::ElementPolygon(boundary);
        // The candidates that the triangles overlapping the boundary use.
        std::vector<std::size_t> overlapping;
        if (!polygon.IsEmpty()) {
            const std::vector<Geometry::Triangle3D>& triangles = triangulation.triangles;
            const SurfaceGeometry::PolygonCells cells(polygon, triangles.size());
            for (std::size_t i = 0; i < triangles.size(); ++i)
                if (SurfaceGeometry::TriangleMeetsPolygon(polygon, cells, triangles[i])) overlapping.push_back(i);
        }
        SurfaceElements::MemberVertices used(triangulation, &overlapping);
        SurfaceElements::KeepUsedMembers(used, candidates);
        SurfaceElements::SelectProposed(candidates);
    }
    reads.reset();

    const DGMousePosData mouse = DGGetMousePosition();
    petPalette.positionX = static_cast<short>(mouse.x + 30);
    petPalette.positionY = static_cast<short>(mouse.y + 50);
    petPalette.done = false;
    petPalette.mode = PetPaletteCreate;
    petPalette.StoreReferencesForCreation(&fillCount, &boundary, &surface, &drawn, candidates);
    petPalette.MakePaletteDialog(PaletteControlFlags);
    petPalette.Refresh();
}

void Tervalon::CreateTervaSurfaceAfterInitialization(int /*fillCount*/, const API_Guid& boundary, const API_Guid& surface,
                                                     const API_GetPolyType& polygon, const TypVektor<API_Guid>& candidates)
{
    petPalette.Close();
    TypVektor<API_Guid> members, excluded;
    // Until the surface is written nothing changes an element read: the selection, the candidates and
    // the members the triangulation reads are each read once. (The scope ends with the step's work,
    // before the host delivers what the step made.)
    auto reads = std::make_unique<SurfaceElements::ReadScope>();
    {
        const TypVektor<API_Guid> selected = SurfaceElements::SelectedMembers();
        SurfaceElements::GuidIndex confirmed(selected.GetSize());
        for (GS::UIndex i = 0; i < selected.GetSize(); ++i) confirmed.Add(selected[i]);
        for (GS::UIndex i = 0; i < candidates.GetSize(); ++i) {
            const int kind = SurfaceElements::Read(candidates[i]).kind;
            if (kind != SubTypeSpotLevel && kind != SubTypeRidgeLine) continue;
            if (confirmed.Contains(candidates[i]))
                members.Append(candidates[i]);
            else
                excluded.Append(candidates[i]);
        }
    }

    Made made = Made::Refused;
    GSErrCode outlineError = NoError, refusal = NoError;
    bool told = false;  // the user was told why nothing was made
    API_Guid boundaryFill = APINULLGuid;
    const API_AttributeIndex surfaceLayer = categories.GetLayerByGDLIndex(categories.GetActIndex(), SubTypeSurface);
    ACAPI_CallUndoableCommand("Create TervaSurface", [&]() -> GSErrCode {
        struct EndOfReads {
            std::unique_ptr<SurfaceElements::ReadScope>& scope;
            ~EndOfReads() { scope.reset(); }
        } endOfReads{reads};
        FloorPlanScope floorPlan;
        API_Element element;
        element.header.guid = boundary;
        const bool hasBoundary = !IsNullGuid(boundary) && ACAPI_Element_Get(&element) == NoError;
        API_Guid fill = hasBoundary && element.header.typeID == API_HatchID ? boundary : APINULLGuid;
        API_ElementMemo memo;
        std::memset(static_cast<void*>(&memo), 0, sizeof memo);
        if (hasBoundary) ACAPI_Element_GetMemo(boundary, &memo, APIMemoMask_Polygon);
        if (IsNullGuid(fill)) {
            // A fill of the drawn polygon, or of a selected slab's polygon.
            const API_AttributeIndex layer = categories.GetLayerByGDLIndex(categories.GetActIndex(), SubTypeSurface);
            if (hasBoundary)
                fill = CreateFill(memo.coords, element.slab.poly.nCoords, memo.pends, element.slab.poly.nSubPolys, memo.parcs,
                                  element.slab.poly.nArcs, layer, element.header.floorInd);
            else if (polygon.coords != nullptr)
                fill = CreateFill(polygon.coords, polygon.nCoords, polygon.pends, 1, polygon.parcs, polygon.nArcs, layer,
                                  defaultElem[SubTypeSurface].header.floorInd);
            if (IsNullGuid(fill)) {
                ACAPI_DisposeElemMemoHdls(&memo);
                DGAlert(DG_ERROR, "TervaSurface creation", "", LevelInputs::AlertString(FillRefusedText), "OK");
                told = true;
                return NoError;
            }
        }
        API_ElementMemo fillMemo;
        std::memset(static_cast<void*>(&fillMemo), 0, sizeof fillMemo);
        ACAPI_Element_GetMemo(fill, &fillMemo, APIMemoMask_Polygon);
        API_Guid result = surface;
        boundaryFill = fill;
        made = WriteSurface(*this, members, fill, fillMemo.coords, excluded, result, outlineError, &refusal);
        ACAPI_DisposeElemMemoHdls(&fillMemo);
        ACAPI_DisposeElemMemoHdls(&memo);
        // A surface that was not made leaves nothing of the step behind (a fill drawn for it included).
        if (made != Made::Done) return APIERR_GENERAL;
        SaveExcludedGuids(result, excluded);
        return NoError;
    });
    reads.reset();
    if (made == Made::TooFewPoints) {
        LevelInputs::ErrorAlert(TooFewPointsText);
    } else if (made == Made::Refused && !told) {
        if (refusal != NoError)
            LevelInputs::RefusedCreationAlert(SurfaceNoun, surfaceLayer, refusal);
        else
            LevelInputs::ErrorAlert(NotCreatedText);
    } else if (made == Made::NoOutline) {
        // The surface is named by its guid when it is made again, else by its boundary fill when that was
        // there before (a fill made for it went with the step).
        GS::UniString which = IsNullGuid(surface) ? GS::UniString("The new terrain surface") : SurfaceElements::SurfaceName(surface);
        if (boundaryFill == boundary) which += " on the boundary fill " + APIGuidToString(boundaryFill);
        ACAPI_WriteReport(which + " was not made: the outline of its boundary cannot be computed (error " +
                              SurfaceElements::ErrorText(outlineError) + ").",
                          false);
        LevelInputs::ErrorAlert(NotCreatedText);
    }
}

void Tervalon::CreateTervaSurface(const TypVektor<API_Guid>& members, const API_Guid* fill, API_Coord** coords,
                                  API_PolyArc** /*arcs*/, Int32** /*ends*/, const TypVektor<API_Guid>& excluded,
                                  API_Guid* surface)
{
    if (fill == nullptr || surface == nullptr) return;
    GSErrCode outlineError = NoError;
    WriteSurface(*this, members, *fill, coords, excluded, *surface, outlineError);
}

void Tervalon::SaveExcludedGuids(const API_Guid& surface, const TypVektor<API_Guid>& excluded)
{
    for (GS::UIndex i = 0; i < excluded.GetSize(); ++i) {
        const int kind = GetSubType(excluded[i], true);
        if (kind == SubTypeSpotLevel)
            LinkElements(surface, excluded[i], LinkExcludedSpotLevel);
        else if (kind == SubTypeRidgeLine)
            LinkElements(surface, excluded[i], LinkExcludedRidgeLine);
    }
}
