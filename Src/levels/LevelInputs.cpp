/*
 * Wraps the host's calls for alerts, element reading, point input, editing and creation, so that
 * callers get a plain answer: a bool, a guid that may be null, or the host's error code. Spot
 * levels are recognised in one place, IsSpotLevel, on which both the selection and the floor-plan
 * listing rest. AllSpotLevels takes a snapshot of the elements that SpotLevelAt then searches
 * without asking the host again. The functions that build memos hand over or dispose handles of
 * their own, and no state is kept here between calls.
 */
#include "levels/LevelInputs.hpp"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"

namespace LevelInputs {

namespace {

constexpr short UndoNameList = 32555;
constexpr short OkButton = 1;
constexpr short ErrorTitle = 3;
// Strict limit for each axis on its own, so two points may lie slightly farther apart than this
// along the diagonal and still count as one.
constexpr double Coincidence = 0.00001;

}  // namespace

GS::UniString AlertString(short index)
{
    return RSGetIndString(Tervalon::AlertStringList, index, ACAPI_GetOwnResModule());
}

GS::UniString UndoName(short index) { return RSGetIndString(UndoNameList, index, ACAPI_GetOwnResModule()); }

void ErrorAlert(short textIndex, const GS::UniString& detail)
{
    DGAlert(DG_ERROR, AlertString(ErrorTitle), AlertString(textIndex), detail, AlertString(OkButton));
}

void ErrorAlert(const GS::UniString& text)
{
    DGAlert(DG_ERROR, AlertString(ErrorTitle), text, GS::UniString(), AlertString(OkButton));
}

void InformationAlert(const GS::UniString& text)
{
    DGAlert(DG_INFORMATION, GS::UniString(), GS::UniString(), text, GS::UniString("OK"));
}

void LayerHiddenAlert(short textIndex) { ErrorAlert(textIndex); }

// The answer is the tail of a sentence, which is why it starts in lower case: RefusedCreationAlert
// puts "The fall line was not created: " before it. Only the locked-layer error leads to a look at
// the layer; other errors, an unreadable layer, or one with neither flag set end in the numeric
// code.
GS::UniString RefusalReason(API_AttributeIndex layer, GSErrCode err)
{
    API_Attribute attribute;
    attribute.header.typeID = API_LayerID;
    attribute.header.index = layer;
    if (err == APIERR_LAYERLOCKED && ACAPI_Attribute_Get(&attribute) == NoError) {
        // The name is read as a zero-terminated string below, so the last byte is forced to zero
        // in case the name fills the whole field.
        attribute.header.name[sizeof attribute.header.name - 1] = 0;
        const GS::UniString name = "its layer \"" + GS::UniString::FromUtf8(attribute.header.name) + "\"";
        // Locked is tested before hidden, so a layer that is both is reported as locked.
        if ((attribute.header.flags & APILay_Locked) != 0) return name + " is locked. Unlock the layer and try again.";
        if ((attribute.header.flags & APILay_Hidden) != 0) return name + " is hidden. Show the layer and try again.";
    }
    char code[16];
    // The cast prints a negative code as its 32-bit pattern: -1 becomes 0xFFFFFFFF. That takes ten
    // characters and a zero, within the 16 bytes.
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(err));
    return GS::UniString("the host refused it (error ") + code + ").";
}

void RefusedCreationAlert(const char* what, API_AttributeIndex layer, GSErrCode err)
{
    const GS::UniString text = GS::UniString("The ") + what + " was not created: " + RefusalReason(layer, err);
    DGAlert(DG_ERROR, AlertString(ErrorTitle), text, GS::UniString(), AlertString(OkButton));
}

bool ReadElement(const API_Guid& guid, API_Element& element)
{
    // Clears whatever an earlier read left in the caller's element; the host then finds the
    // element by the guid alone.
    element = API_Element();
    element.header.guid = guid;
    return ACAPI_Element_Get(&element, APIElemMask_FromFloorplan) == NoError;
}

double AbsoluteHeight(const API_Element& element)
{
    // The stored level is relative to the element's story: 0.5 on a story at 6.0 gives 6.5. It is
    // taken from the object member, so the element must be an object.
    return element.object.level + RARUrud::GetFloorHeight(element.header.floorInd);
}

bool IsSpotLevel(const API_Guid& guid)
{
    // Without the add-on instance nothing can be compared, and every element then counts as no
    // spot level.
    return addOn != nullptr && addOn->IsSameLib(guid, Tervalon::SubTypeSpotLevel, true);
}

GS::Array<API_Guid> SelectedSpotLevels()
{
    GS::Array<API_Guid> spotLevels;
    // The cheap test of the element kind comes first, so the library part is compared only for
    // objects.
    for (const API_Neig& neig : Tervalon::SelectedNeigs())
        if (RARUrud::Neig_To_ElemID(neig.neigID) == API_ObjectID && IsSpotLevel(neig.guid)) spotLevels.Push(neig.guid);
    return spotLevels;
}

bool PointInput(const GS::UniString& prompt, API_GetPointType& point, RubberLineInfoProc rubber)
{
    point = API_GetPointType();
    point.prompt = prompt;
    return ACAPI_Interface(APIIo_GetPointID, &point, reinterpret_cast<void*>(rubber)) == NoError;
}

void SetNumber(API_AddParType** params, const char* name, double value)
{
    const Int32 i = RARUrud::GetParamIndex(name, params);
    // A negative index means that the list has no parameter of this name.
    if (i >= 0 && (*params)[i].typeMod != API_ParArray) (*params)[i].value.real = value;
}

GSErrCode MoveObject(const API_Guid& guid, API_EditCmdID kind, const API_Coord3D& from, const API_Coord3D& to)
{
    GS::Array<API_Neig> items;
    API_Neig neig{};
    neig.neigID = APINeig_Symb;
    neig.guid = guid;
    items.Push(neig);
    API_EditPars edit{};
    edit.typeID = kind;
    // Removes the original from its old place; without it the edit would leave a copy behind.
    edit.withDelete = true;
    edit.begC = from;
    edit.endC = to;
    return ACAPI_Element_Edit(&items, edit);
}

bool SamePlanPosition(const API_Coord& a, const API_Coord& b)
{
    return std::fabs(a.x - b.x) < Coincidence && std::fabs(a.y - b.y) < Coincidence;
}

void LinkToParents(const API_Guid& element, const GS::Array<API_Guid>& parents)
{
    // The first two parents need their links in a special order, so they take two passes; with
    // three parents the last loop handles only the third. One parent or none works too, since the
    // bound shrinks with the list.
    const GS::UIndex firstPair = parents.GetSize() < 2 ? parents.GetSize() : 2;
    for (GS::UIndex i = 0; i < firstPair; ++i) ACAPI_Element_Link(element, parents[i], LinkParent);
    for (GS::UIndex i = 0; i < firstPair; ++i) ACAPI_Element_Link(parents[i], element, LinkChild);
    for (GS::UIndex i = firstPair; i < parents.GetSize(); ++i) {
        ACAPI_Element_Link(element, parents[i], LinkParent);
        ACAPI_Element_Link(parents[i], element, LinkChild);
    }
}

API_ElementMemo MemoWithParameters(API_AddParType** params)
{
    API_ElementMemo memo;
    // Zeroing leaves the handles that are not filled null, so the caller can dispose the whole
    // memo.
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    RARUrud::BMAddParHandleToAddParHandle(params, &memo.params);
    return memo;
}

API_Guid CreatePolyline(const GS::Array<API_Coord>& vertices, const GS::Array<API_PolyArc>& arcs, API_AttributeIndex layer,
                        const Int16* story, GSErrCode* error)
{
    GSErrCode ignored = NoError;
    // Lets the code below write its result without testing each time whether the caller asked for
    // it.
    GSErrCode& result = error != nullptr ? *error : ignored;
    API_Element element;
    element.header.typeID = API_PolyLineID;
    result = ACAPI_Element_GetDefaults(&element, nullptr);
    if (result != NoError) return APINULLGuid;
    element.header.layer = layer;
    // The defaults already carry a story, which stays in force when none is named.
    if (story != nullptr) element.header.floorInd = *story;
    const Int32 n = static_cast<Int32>(vertices.GetSize());
    element.polyLine.poly.nCoords = n;
    element.polyLine.poly.nSubPolys = 1;
    element.polyLine.poly.nArcs = static_cast<Int32>(arcs.GetSize());

    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    // Vertices are numbered from 1 and entry 0 is a filler, hence one entry more than vertices.
    // Three vertices give nCoords 3, four coordinate entries and the subpolygon ends 0 and 3.
    memo.coords = reinterpret_cast<API_Coord**>(BMAllocateHandle(static_cast<GSSize>((n + 1) * sizeof(API_Coord))));
    memo.pends = reinterpret_cast<Int32**>(BMAllocateHandle(2 * sizeof(Int32)));
    memo.parcs = reinterpret_cast<API_PolyArc**>(BMAllocateHandle(static_cast<GSSize>(arcs.GetSize() * sizeof(API_PolyArc))));
    API_Guid guid = APINULLGuid;
    // Set beforehand so that a failed allocation, which skips the block below, is reported as lack
    // of memory; otherwise the host's answer replaces it.
    result = APIERR_MEMFULL;
    if (memo.coords != nullptr && memo.pends != nullptr && memo.parcs != nullptr) {
        (*memo.coords)[0] = API_Coord{-1.0, 0.0};
        for (Int32 k = 0; k < n; ++k) (*memo.coords)[k + 1] = vertices[static_cast<GS::UIndex>(k)];
        (*memo.pends)[0] = 0;
        (*memo.pends)[1] = n;
        for (GS::UIndex k = 0; k < arcs.GetSize(); ++k) (*memo.parcs)[k] = arcs[k];
        result = ACAPI_Element_Create(&element, &memo);
        if (result == NoError) guid = element.header.guid;
    }
    // Reached with or without success, so the handles that were allocated are released on both
    // paths.
    ACAPI_DisposeElemMemoHdls(&memo);
    return guid;
}

API_Guid SpotLevelAt(const GS::Array<API_Element>& spotLevels, const API_Coord& point)
{
    for (const API_Element& spot : spotLevels)
        if (SamePlanPosition(spot.object.pos, point)) return spot.header.guid;
    return APINULLGuid;
}

GS::Array<API_Element> AllSpotLevels()
{
    FloorPlanScope floorPlan;
    GS::Array<API_Element> spots;
    GS::Array<API_Guid> objects;
    ACAPI_Element_GetElemList(API_ObjectID, &objects);
    for (const API_Guid& guid : objects) {
        API_Element element;
        // An object that cannot be read is left out, so each entry of the result holds valid data.
        if (IsSpotLevel(guid) && ReadElement(guid, element)) spots.Push(element);
    }
    return spots;
}

}  // namespace LevelInputs
