// The volumetrics commands: "Create Volumetrics Surface" compares two overlapping terrain surfaces of
// different categories inside a boundary the user draws and puts a cut/fill table where the user clicks;
// "Recalculate Volumetrics" writes the table of one selected surface again. The table ("tSheet") holds
// areas, the bases' categories and the cut and fill volumes of the surface's stored triangles inside its
// outline, heights taken as absolute heights.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"
#include "surface/SurfaceEdits.hpp"
#include "surface/SurfaceElements.hpp"
#include "surface/Volumetrics.hpp"
#include "surface/VolumetricsGeometry.hpp"

namespace {

constexpr short ChooseSurfacesPrompt = 45;
constexpr short NextSurfacePrompt = 46;
const char* const FirstSurfacePrompt = "Click the first terrain surface or its boundary fill";
constexpr short BoundaryPrompt = 47;
constexpr short StampPrompt = 48;
constexpr short SurfacesText = 43;
constexpr short NoOverlapText = 44;
constexpr short FillRefusedText = 49;
constexpr short SurfaceRefusedText = 95;
constexpr const char* CommandTitle = "Tervalon";
constexpr const char* OkText = "OK";
constexpr const char* StampTitle = "Volumetrics";
constexpr Int32 SheetRows = 10;
constexpr Int32 SheetColumns = 2;
constexpr const char* NoNet = "---";

void Message(short textIndex)
{
    DGAlert(DG_INFORMATION, GS::UniString(), GS::UniString(), LevelInputs::AlertString(textIndex), GS::UniString(OkText));
}

void Message(const GS::UniString& text) { DGAlert(DG_INFORMATION, GS::UniString(), GS::UniString(), text, GS::UniString(OkText)); }
void Message(const char* text) { Message(GS::UniString(text)); }

void Failure(short textIndex)
{
    DGAlert(DG_ERROR, GS::UniString(CommandTitle), GS::UniString(), LevelInputs::AlertString(textIndex), GS::UniString(OkText));
}

// Whether the current member may change the element: always outside a teamwork project.
bool Owned(Tervalon& addon, const API_Guid& guid)
{
    addon.UpdateTeamWorkData();
    if (!addon.projectInfo.teamwork) return true;
    API_Elem_Head header{};
    header.guid = guid;
    return ACAPI_Element_GetHeader(&header) == NoError && header.userId == addon.projectInfo.userId;
}

// The surface an element stands for: a terrain surface itself, a fill the surface it bounds (the target of
// its first member link); null for anything else.
API_Guid SurfaceOf(Tervalon& addon, const API_Guid& guid)
{
    if (addon.IsSameLib(guid, Tervalon::SubTypeSurface, true)) return guid;
    API_Elem_Head header{};
    header.guid = guid;
    if (ACAPI_Element_GetHeader(&header) != NoError || header.typeID != API_HatchID) return APINULLGuid;
    for (const auto& [target, flag] : SurfaceElements::LinksOf(guid))
        if (flag == LinkMemberSurface) return target;
    return APINULLGuid;
}

// The surfaces of the selection in order: a selected surface each time it is selected, a selected fill's
// surface once. In a teamwork project the elements of other members are left out, unless `held` asks for
// them too.
std::vector<API_Guid> SelectedSurfaces(Tervalon& addon, bool* tooMany = nullptr, bool held = false)
{
    std::vector<API_Guid> surfaces;
    SurfaceElements::GuidIndex listed;  // the surfaces in the list, each once
    FloorPlanScope floorPlan;
    for (const API_Neig& neig : Tervalon::SelectedNeigs()) {
        if (!held && !Owned(addon, neig.guid)) continue;
        const API_Guid surface = SurfaceOf(addon, neig.guid);
        if (IsNullGuid(surface)) continue;
        const bool fill = surface != neig.guid;
        if (listed.Add(surface) || !fill) surfaces.push_back(surface);
        if (tooMany != nullptr && surfaces.size() > 2) {
            *tooMany = true;
            break;
        }
    }
    return surfaces;
}

// The drawn boundary as the fill's polygon: one contour, closed (a boundary drawn open is closed by its
// first vertex), with its arcs.
struct Boundary {
    std::vector<API_Coord> coords;  // entry 0 unused
    std::vector<API_PolyArc> arcs;
};

Boundary BoundaryOf(const API_GetPolyType& drawn)
{
    Boundary b;
    b.coords.push_back(API_Coord{0.0, 0.0});
    for (Int32 i = 1; drawn.coords != nullptr && i <= drawn.nCoords; ++i) b.coords.push_back((*drawn.coords)[i]);
    for (Int32 i = 0; drawn.parcs != nullptr && i < drawn.nArcs; ++i) b.arcs.push_back((*drawn.parcs)[i]);
    if (b.coords.size() >= 3) {
        const API_Coord& first = b.coords[1];
        const API_Coord& last = b.coords.back();
        if (std::fabs(first.x - last.x) >= SurfaceGeometry::Coincidence || std::fabs(first.y - last.y) >= SurfaceGeometry::Coincidence)
            b.coords.push_back(first);
    }
    return b;
}

template <class T>
T** HandleOf(const std::vector<T>& values)
{
    T** h = reinterpret_cast<T**>(BMAllocateHandle(static_cast<GSSize>(values.size() * sizeof(T))));
    if (h != nullptr && !values.empty()) std::memcpy(*h, values.data(), values.size() * sizeof(T));
    return h;
}

// A fill of the fill tool's defaults on the boundary; the host's answer, the fill in *fill.
GSErrCode CreateBoundaryFill(const Boundary& boundary, API_Guid* fill)
{
    API_Element element;
    element.header.typeID = API_HatchID;
    API_ElementMemo defaults;
    std::memset(static_cast<void*>(&defaults), 0, sizeof defaults);
    const GSErrCode got = ACAPI_Element_GetDefaults(&element, &defaults);
    ACAPI_DisposeElemMemoHdls(&defaults);
    if (got != NoError) return got;
    const Int32 n = static_cast<Int32>(boundary.coords.size()) - 1;
    element.hatch.poly.nCoords = n;
    element.hatch.poly.nSubPolys = 1;
    element.hatch.poly.nArcs = static_cast<Int32>(boundary.arcs.size());
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    memo.coords = HandleOf(boundary.coords);
    memo.pends = HandleOf(std::vector<Int32>{0, n});
    memo.parcs = boundary.arcs.empty() ? nullptr : HandleOf(boundary.arcs);
    const GSErrCode err = ACAPI_Element_Create(&element, &memo);
    ACAPI_DisposeElemMemoHdls(&memo);
    if (err == NoError) *fill = element.header.guid;
    return err;
}

// A text parameter set when the list has it.
void SetText(API_AddParType** params, const char* name, const GS::UniString& text)
{
    const Int32 i = RARUrud::GetParamIndex(name, params);
    if (i < 0) return;
    API_AddParType& p = (*params)[i];
    if (p.typeMod == API_ParArray) return;
    const std::u16string units = text.Std();
    const std::size_t n = std::min<std::size_t>(units.size(), API_UAddParStrLen - 1);
    std::memset(p.value.uStr, 0, sizeof p.value.uStr);
    std::memcpy(p.value.uStr, units.data(), n * sizeof(char16_t));
}

// A text array parameter of the list; nullptr when missing or of another kind.
API_AddParType* TextArray(API_AddParType** params, const char* name)
{
    const Int32 i = RARUrud::GetParamIndex(name, params);
    if (i < 0 || (*params)[i].typeMod != API_ParArray || (*params)[i].typeID != APIParT_CString) return nullptr;
    return &(*params)[i];
}

// A value in the project's working unit, "value unit".
GS::UniString UnitText(Int32 kind, double value)
{
    GS::UniString text;
    ACAPI_Environment(APIEnv_ConvertUnitValueID, &kind, &value, &text);
    return text;
}

// The target of the element's last link with the flag; null when none.
API_Guid LastTarget(const API_Guid& from, LinkFlag flag)
{
    API_Guid found = APINULLGuid;
    for (const auto& [target, f] : SurfaceElements::LinksOf(from))
        if (f == flag) found = target;
    return found;
}

// Whether the surface's stored arrays can be summed; a damaged surface is named with what is damaged and
// what `nothing` says was left undone.
bool Sound(const API_Guid& surface, const char* nothing)
{
    FloorPlanScope floorPlan;
    const std::string damage = SurfaceElements::DamagedSurface(surface);
    if (damage.empty()) return true;
    Message(SurfaceElements::SurfaceName(surface) + " is damaged: " + GS::UniString(damage.c_str()) + ". " + nothing +
            "; a change of one of its members has it computed again.");
    return false;
}

// The stamp's parameters: shown, at (x, y) relative to the surface's position, with its title.
void SetStamp(API_AddParType** params, double x, double y)
{
    SurfaceElements::SetNumber(params, "bShowStamp", 1.0);
    SurfaceElements::SetNumber(params, "stampX", x);
    SurfaceElements::SetNumber(params, "stampY", y);
    SetText(params, "tTitle", GS::UniString(StampTitle));
}

// The cut/fill table "tSheet" of the surface from the stored triangles of its list (read with the element).
void SetTable(Tervalon& addon, const API_Guid& surface, const API_Element& element, API_AddParType** params)
{
    const API_Guid first = LastTarget(surface, LinkVolumeFirstBase), second = LastTarget(surface, LinkVolumeSecondBase);

    const VolumetricsGeometry::CutFill sums = Volumetrics::SurfaceSums(element, params);
    const double gross = sums.fill + sums.cut, net = sums.fill - sums.cut;
    // Equal volumes differ by rounding only: no net either way.
    const bool balanced = std::fabs(net) <= 1e-9 * gross;

    API_AddParType* sheet = TextArray(params, "tSheet");
    if (sheet == nullptr) return;
    GS::UniString id;
    ACAPI_Database(APIDb_GetElementInfoStringID, const_cast<API_Guid*>(&surface), &id);
    const GS::UniString area = UnitText(APIUnit_Area, sums.planArea), analytic = UnitText(APIUnit_Area, sums.surfaceArea);
    auto volume = [](double v) { return UnitText(APIUnit_Volume, v); };
    const GS::UniString add = balanced ? GS::UniString() : net > 0.0 ? volume(net) : GS::UniString(NoNet);
    const GS::UniString remove = balanced ? GS::UniString() : net < 0.0 ? volume(-net) : GS::UniString(NoNet);
    const GS::UniString cells[SheetRows][SheetColumns] = {
        {"Area ID", id},
        {"Horizontal Projected Area", area},
        {"Analytic Surface", analytic},
        {"First Surface Category", IsNullGuid(first) ? GS::UniString() : addon.GetCategoryNameForElement(first, false)},
        {"Second Surface Category", IsNullGuid(second) ? GS::UniString() : addon.GetCategoryNameForElement(second, false)},
        {"Gross Volume", volume(gross)},
        {"Fill Volume", volume(sums.fill)},
        {"Cut Volume", volume(sums.cut)},
        {"Add to site:", add},
        {"Remove from site:", remove},
    };
    GS::PagedArray<GS::UniString, 8u> texts;
    for (const auto& row : cells)
        for (const GS::UniString& cell : row) texts.Push(cell);
    RARUrud::SetParamArray(*sheet, texts, SheetColumns, 0);
}

// The stamp at the plan point and the table of a new volumetrics surface, with one read and one write of its
// list (which holds every triangle of the difference); true when written.
bool WriteStampAndTable(Tervalon& addon, const API_Guid& surface, const API_Coord& stamp)
{
    FloorPlanScope floorPlan;
    API_Element element;
    API_ElementMemo memo;
    if (!SurfaceElements::ReadWithParams(surface, element, memo)) return false;
    SetStamp(memo.params, stamp.x - element.object.pos.x, stamp.y - element.object.pos.y);
    SetTable(addon, surface, element, memo.params);
    const bool written = RARUrud::ForceChangeParameters(surface, &memo, APIMemoMask_AddPars, false);
    ACAPI_DisposeElemMemoHdls(&memo);
    return written;
}

}  // namespace

void Tervalon::CreateVolumetricsSurface()
{
    if (!UpdateDefaultElem(SubTypeSurface)) return;
    const DGMousePosData mouse = DGGetMousePosition();
    volumetricsPalette.positionX = static_cast<short>(mouse.x + 30);
    volumetricsPalette.positionY = static_cast<short>(mouse.y + 50);
    volumetricsPalette.MakePaletteDialog(PaletteControlFlags);
    volumetricsPalette.UpdateLabel(ChooseSurfacesPrompt);
    auto end = [this](short alert) {
        if (alert > 0) Message(alert);
        volumetricsPalette.Close();
    };

    bool tooMany = false;
    std::vector<API_Guid> surfaces = SelectedSurfaces(*this, &tooMany);
    if (tooMany) return end(SurfacesText);
    while (surfaces.size() < 2) {
        if (surfaces.size() == 1) volumetricsPalette.UpdateLabel(NextSurfacePrompt);
        API_GetPointType click;
        const GS::UniString prompt =
            surfaces.empty() ? GS::UniString(FirstSurfacePrompt) : LevelInputs::AlertString(NextSurfacePrompt);
        if (!LevelInputs::PointInput(prompt, click)) {
            ACAPI_Interface(APIIo_CancelInputID);
            return end(0);
        }
        const API_Guid surface = IsNullGuid(click.neig.guid) ? APINULLGuid : SurfaceOf(*this, click.neig.guid);
        if (!IsNullGuid(surface) && std::find(surfaces.begin(), surfaces.end(), surface) == surfaces.end()) surfaces.push_back(surface);
    }
    const API_Guid first = surfaces[0], second = surfaces[1];
    if (SurfaceEdits::TellWaiting(*this, GS::Array<API_Guid>{first, second})) return end(0);
    if (GetCategoryIndexForElement(first) == GetCategoryIndexForElement(second)) return end(SurfacesText);
    if (!TervasurfacesOverlap(first, second)) return end(NoOverlapText);
    for (const API_Guid& base : {first, second})
        if (!Sound(base, "No volumetrics surface was made")) return end(0);

    volumetricsPalette.UpdateLabel(BoundaryPrompt);
    API_GetPointType start;
    if (!LevelInputs::PointInput(LevelInputs::AlertString(BoundaryPrompt), start)) return end(0);
    API_GetPolyType drawn;
    drawn.method = APIPolyGetMethod_Polyline;
    drawn.startCoord = start.pos;
    drawn.arcsAllowed = true;
    const bool polygon = ACAPI_Interface(APIIo_GetPolyID, &drawn) == NoError;
    const Boundary boundary = BoundaryOf(drawn);
    for (GSHandle h : {reinterpret_cast<GSHandle>(drawn.coords), reinterpret_cast<GSHandle>(drawn.parcs),
                       reinterpret_cast<GSHandle>(drawn.pends), reinterpret_cast<GSHandle>(drawn.zCoords)})
        if (h != nullptr) BMKillHandle(&h);
    if (!polygon) return end(0);

    volumetricsPalette.UpdateLabel(StampPrompt);
    API_GetPointType stamp;
    if (!LevelInputs::PointInput(LevelInputs::AlertString(StampPrompt), stamp)) {
        ACAPI_Interface(APIIo_CancelInputID);
        return end(0);
    }

    ACAPI_CallUndoableCommand("Create Volumetrics Surface", [&]() -> GSErrCode {
        FloorPlanScope floorPlan;
        API_Guid fill = APINULLGuid;
        const GSErrCode refused = CreateBoundaryFill(boundary, &fill);
        if (refused != NoError) {
            Failure(FillRefusedText);
            volumetricsPalette.Close();
            return refused;
        }
        volumetricsPalette.Close();
        // Every link must hold: a volumetrics surface without one of them would not know what it compares.
        auto linked = [&]() {
            for (const GSErrCode err : {LinkElements(fill, first, LinkVolumeFirstBase), LinkElements(fill, second, LinkVolumeSecondBase)})
                if (err != NoError) return err;
            return NoError;
        };
        if (const GSErrCode err = linked(); err != NoError) {
            Failure(SurfaceRefusedText);
            return err;
        }
        API_ElementMemo fillMemo;
        std::memset(static_cast<void*>(&fillMemo), 0, sizeof fillMemo);
        ACAPI_Element_GetMemo(fill, &fillMemo, APIMemoMask_Polygon);
        TypVektor<API_Guid> bases;
        bases.Append(first);
        bases.Append(second);
        API_Guid surface = APINULLGuid;
        CreateTervaSurface(bases, &fill, fillMemo.coords, fillMemo.parcs, fillMemo.pends, TypVektor<API_Guid>(), &surface);
        ACAPI_DisposeElemMemoHdls(&fillMemo);
        if (IsNullGuid(surface)) {
            Failure(SurfaceRefusedText);
            return APIERR_GENERAL;
        }
        for (const GSErrCode err : {LinkElements(surface, first, LinkVolumeFirstBase), LinkElements(surface, second, LinkVolumeSecondBase),
                                    LinkElements(first, surface, LinkVolumetrics), LinkElements(second, surface, LinkVolumetrics)})
            if (err != NoError) {
                Failure(SurfaceRefusedText);
                return err;
            }
        SurfaceElements::ForgetLinks();
        if (!WriteStampAndTable(*this, surface, API_Coord{stamp.pos.x, stamp.pos.y})) {
            Failure(SurfaceRefusedText);
            return APIERR_GENERAL;
        }
        return NoError;
    });
}

void Tervalon::RecalculateVolumetrics()
{
    API_SelectionInfo info;
    std::memset(static_cast<void*>(&info), 0, sizeof info);
    GS::Array<API_Neig> neigs;
    const GSErrCode err = ACAPI_Selection_Get(&info, &neigs, false);
    BMKillHandle(reinterpret_cast<GSHandle*>(&info.marquee_coords));
    if (err == APIERR_NOSEL || (err == NoError && neigs.IsEmpty()))
        return Message("Please select a TervaSurface or its boundary fill!");
    if (err != NoError) return Message("Something is wrong with the selection!");
    const std::vector<API_Guid> surfaces = SelectedSurfaces(*this, nullptr, true);
    if (surfaces.empty()) return Message("No TervaSurface was found!");
    if (surfaces.size() > 1) return Message("Please select only one TervaSurface or boundary fill!");
    const API_Guid surface = surfaces[0];
    if (SurfaceEdits::TellWaiting(*this, GS::Array<API_Guid>{surface})) return;
    // The table is written into the surface: one that another member holds is named, and left as it is.
    if (!Owned(*this, surface))
        return Message(SurfaceElements::SurfaceName(surface) + " is reserved by another team member. Reserve it, then run the command again.");
    if (!Sound(surface, "No table was written")) return;
    ACAPI_CallUndoableCommand("Recalculate Volumetrics",
                              [&]() -> GSErrCode { return CalculateVolumetrics(surface) ? NoError : APIERR_GENERAL; });
}

bool Tervalon::TervasurfacesOverlap(const API_Guid& first, const API_Guid& second)
{
    FloorPlanScope floorPlan;
    Geometry::CustomIrregularPolygon2D outlines[2];
    const API_Guid guids[2] = {first, second};
    for (int k = 0; k < 2; ++k) {
        API_Element element;
        element.header.guid = guids[k];
        API_ElementMemo memo;
        std::memset(static_cast<void*>(&memo), 0, sizeof memo);
        if (ACAPI_Element_Get(&element) == NoError && ACAPI_Element_GetMemo(guids[k], &memo, APIMemoMask_AddPars) == NoError)
            GetTervaSurfacePolygon(memo.params, outlines[k], element.object.pos);
        ACAPI_DisposeElemMemoHdls(&memo);
    }
    if (outlines[0].IsEmpty() || outlines[1].IsEmpty()) return false;
    return outlines[0].GetPosition(outlines[1], Geometry::BoundaryInside) == Geometry::PositionInside;
}

bool Tervalon::InitializeVolumetricsStamp(const API_Guid& surface, double x, double y)
{
    FloorPlanScope floorPlan;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars) != NoError || memo.params == nullptr) {
        ACAPI_DisposeElemMemoHdls(&memo);
        return false;
    }
    SetStamp(memo.params, x, y);
    const bool written = RARUrud::ForceChangeParameters(surface, &memo, APIMemoMask_AddPars, false);
    ACAPI_DisposeElemMemoHdls(&memo);
    return written;
}

bool Tervalon::CalculateVolumetrics(const API_Guid& surface)
{
    FloorPlanScope floorPlan;
    API_Element element;
    API_ElementMemo memo;
    if (!SurfaceElements::ReadWithParams(surface, element, memo)) return false;
    SetTable(*this, surface, element, memo.params);
    const bool written = RARUrud::ForceChangeParameters(surface, &memo, APIMemoMask_AddPars, false);
    ACAPI_DisposeElemMemoHdls(&memo);
    return written;
}
