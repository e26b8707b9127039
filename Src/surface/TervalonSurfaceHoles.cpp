// Cutting a hole into a terrain surface. The hole's outline is the first contour of a selected fill or
// slab, or a polygon the user draws. A surface with a boundary fill gets the hole as a further contour of
// that fill: every rebuild writes the surface's holes from its fill, so a hole kept anywhere else would
// be gone at the next one. A surface without a fill keeps the hole as one more row of its hole table.
// The surface is rebuilt, and what stands on it follows, in one undo step.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"
#include "surface/SurfaceEdits.hpp"
#include "surface/SurfaceElements.hpp"
#include "surface/SurfaceReports.hpp"

namespace {

constexpr short HolePrompt = 16;
constexpr short HoleOutsideText = 17;
constexpr short FlatHoleText = 18;
constexpr short NotHeldText = 91;
constexpr double Coincidence = 0.00001;
const char* const StepName = "Create TervaSurface hole";

// What the selection names: the surface to cut (null when none, or when two are selected) and the
// element whose outline becomes the hole (null when the user is to draw it).
struct HoleSelection {
    API_Guid surface = APINULLGuid;
    API_Guid source = APINULLGuid;
    GS::Array<API_Guid> selected;
};

// Whether the fill bounds a surface or belongs to a volumetrics surface: it is part of that surface, never
// the outline of a hole.
bool BelongsToASurface(const API_Guid& fill)
{
    for (const auto& [target, flag] : SurfaceElements::LinksOf(fill))
        if (flag == LinkMemberSurface || flag == LinkVolumeFirstBase || flag == LinkVolumeSecondBase) return true;
    return false;
}

HoleSelection ReadSelection(Tervalon& addon)
{
    HoleSelection s;
    bool surfaceSeen = false;
    for (const API_Neig& neig : Tervalon::SelectedNeigs()) {
        s.selected.Push(neig.guid);
        const API_ElemTypeID type = RARUrud::Neig_To_ElemID(neig.neigID);
        if (type == API_ObjectID && SurfaceEdits::IsSurface(addon, neig.guid)) {
            if (surfaceSeen) {
                s.surface = APINULLGuid;
                break;
            }
            s.surface = neig.guid;
            surfaceSeen = true;
        } else if ((type == API_HatchID && !BelongsToASurface(neig.guid)) || type == API_SlabID) {
            s.source = neig.guid;
        }
    }
    return s;
}

// The vertices of the first contour of a fill's or slab's polygon, its closing vertex included (arc edges
// taken as straight edges between their ends).
std::vector<API_Coord> FirstContour(const API_Guid& element)
{
    std::vector<API_Coord> points;
    API_Element e;
    e.header.guid = element;
    if (ACAPI_Element_Get(&e, APIElemMask_FromFloorplan) != NoError) return points;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(element, &memo, APIMemoMask_Polygon) == NoError && memo.coords != nullptr && memo.pends != nullptr) {
        const Int32 held = static_cast<Int32>(BMGetHandleSize(reinterpret_cast<GSHandle>(memo.coords)) / sizeof(API_Coord)) - 1;
        const bool ends = BMGetHandleSize(reinterpret_cast<GSHandle>(memo.pends)) >= static_cast<GSSize>(2 * sizeof(Int32));
        const Int32 end = ends ? std::min((*memo.pends)[1], held) : 0;
        for (Int32 i = 1; i <= end; ++i) points.push_back((*memo.coords)[i]);
    }
    ACAPI_DisposeElemMemoHdls(&memo);
    return points;
}

// The polygon the user draws for the hole (a point, then the polygon from it, straight edges); its
// vertices as the host returns them (closed). False when either input is cancelled.
bool DrawHole(std::vector<API_Coord>& points)
{
    API_GetPointType point;
    if (ACAPI_Interface(APIIo_GetPointID, &point) != NoError) return false;
    API_GetPolyType drawn;
    drawn.prompt = LevelInputs::AlertString(HolePrompt);
    drawn.method = APIPolyGetMethod_Polygon;
    drawn.startCoord = point.pos;
    drawn.arcsAllowed = false;
    const bool done = ACAPI_Interface(APIIo_GetPolyID, &drawn) == NoError;
    if (done && drawn.coords != nullptr) {
        const Int32 held = static_cast<Int32>(BMGetHandleSize(reinterpret_cast<GSHandle>(drawn.coords)) / sizeof(API_Coord)) - 1;
        for (Int32 i = 1; i <= std::min(drawn.nCoords, held); ++i) points.push_back((*drawn.coords)[i]);
    }
    for (GSHandle* h : {reinterpret_cast<GSHandle*>(&drawn.coords), reinterpret_cast<GSHandle*>(&drawn.parcs),
                        reinterpret_cast<GSHandle*>(&drawn.pends), reinterpret_cast<GSHandle*>(&drawn.zCoords)})
        if (*h != nullptr) BMKillHandle(h);
    return done;
}

bool Same(const API_Coord& a, const API_Coord& b) { return std::fabs(a.x - b.x) < Coincidence && std::fabs(a.y - b.y) < Coincidence; }

// The hole as a closed contour: its last vertex repeats its first.
std::vector<API_Coord> Closed(std::vector<API_Coord> points)
{
    if (!points.empty() && !Same(points.front(), points.back())) points.push_back(points.front());
    return points;
}

// Adds the hole to the surface's hole table: one row of x, y pairs relative to the surface's position, the
// rows as wide as the widest hole (shorter ones padded with zeros). The hole takes the place of a last row
// that holds no hole (fewer than two points, or a first point repeated at once: the table of a surface
// without holes); otherwise it is appended.
void AddHoleRow(API_AddParType& holes, const std::vector<API_Coord>& points, const API_Coord& position)
{
    const Int32 rows = std::max<Int32>(holes.dim1, 0);
    const Int32 width = std::max<Int32>(holes.dim2, 1);
    const Int64 held = SurfaceElements::ValueCount(holes);
    auto old = [&](Int32 r, Int32 c) -> double {
        const Int64 k = Int64(r) * width + c;
        return k < held ? reinterpret_cast<const double*>(*holes.value.array)[k] : 0.0;
    };
    bool lastEmpty = rows == 0 || width < 4;
    if (!lastEmpty)
        lastEmpty = std::fabs(old(rows - 1, 0) - old(rows - 1, 2)) < Coincidence && std::fabs(old(rows - 1, 1) - old(rows - 1, 3)) < Coincidence;
    const Int32 kept = lastEmpty ? std::max<Int32>(rows - 1, 0) : rows;
    const Int32 newRows = kept + 1;
    const Int32 newWidth = std::max<Int32>(width, static_cast<Int32>(2 * points.size()));

    GSHandle block = BMAllocateHandle(static_cast<GSSize>(Int64(newRows) * newWidth * static_cast<Int64>(sizeof(double))));
    if (block == nullptr) return;
    double* values = reinterpret_cast<double*>(*block);
    std::memset(values, 0, static_cast<std::size_t>(newRows) * static_cast<std::size_t>(newWidth) * sizeof(double));
    for (Int32 r = 0; r < kept; ++r)
        for (Int32 c = 0; c < width; ++c) values[Int64(r) * newWidth + c] = old(r, c);
    double* last = values + Int64(kept) * newWidth;
    for (std::size_t k = 0; k < points.size(); ++k) {
        last[2 * k] = points[k].x - position.x;
        last[2 * k + 1] = points[k].y - position.y;
    }
    if (holes.value.array != nullptr) BMKillHandle(&holes.value.array);
    holes.value.array = block;
    holes.dim1 = newRows;
    holes.dim2 = newWidth;
}

template <class T>
T** Handle(std::size_t count)
{
    return reinterpret_cast<T**>(BMAllocateHandle(static_cast<GSSize>(count * sizeof(T))));
}

// What adding the hole to the boundary fill came to.
enum class FillHole { Added, Outside, Refused };

// Adds the hole to the fill as a further contour (past the fill's locks; its arcs stay as they are). The
// hole must lie inside the fill's outer contour and apart from its other holes; otherwise nothing changes.
FillHole AddFillContour(const API_Guid& fill, const std::vector<API_Coord>& hole)
{
    API_Element element;
    element.header.guid = fill;
    if (ACAPI_Element_Get(&element, APIElemMask_FromFloorplan) != NoError) return FillHole::Refused;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(fill, &memo, APIMemoMask_Polygon) != NoError || memo.coords == nullptr || memo.pends == nullptr) {
        ACAPI_DisposeElemMemoHdls(&memo);
        return FillHole::Refused;
    }
    API_Polygon& poly = element.hatch.poly;
    const Int32 coords = poly.nCoords + static_cast<Int32>(hole.size());
    API_ElementMemo changed;
    std::memset(static_cast<void*>(&changed), 0, sizeof changed);
    changed.coords = Handle<API_Coord>(static_cast<std::size_t>(coords) + 1);
    changed.pends = Handle<Int32>(static_cast<std::size_t>(poly.nSubPolys) + 2);
    if (poly.nArcs > 0 && memo.parcs != nullptr) {
        changed.parcs = Handle<API_PolyArc>(static_cast<std::size_t>(poly.nArcs));
        std::memcpy(*changed.parcs, *memo.parcs, static_cast<std::size_t>(poly.nArcs) * sizeof(API_PolyArc));
    }
    FillHole result = FillHole::Refused;
    if (changed.coords != nullptr && changed.pends != nullptr) {
        std::memcpy(*changed.coords, *memo.coords, (static_cast<std::size_t>(poly.nCoords) + 1) * sizeof(API_Coord));
        std::copy(hole.begin(), hole.end(), *changed.coords + poly.nCoords + 1);
        std::memcpy(*changed.pends, *memo.pends, (static_cast<std::size_t>(poly.nSubPolys) + 1) * sizeof(Int32));
        (*changed.pends)[poly.nSubPolys + 1] = coords;

        Geometry::CustomIrregularPolygon2D polygon;
        const bool valid = polygon.Create(*changed.coords, coords, changed.parcs != nullptr ? *changed.parcs : nullptr,
                                          changed.parcs != nullptr ? poly.nArcs : 0, *changed.pends, poly.nSubPolys + 1,
                                          Geometry::PolyFlags_ElementPolygon) == NoError &&
                           polygon.GetContourCount() == static_cast<GS::UIndex>(poly.nSubPolys) + 1 && polygon.CheckValidity() == NoError;
        if (!valid) {
            result = FillHole::Outside;
        } else {
            poly.nCoords = coords;
            poly.nSubPolys += 1;
            API_Element mask;
            ACAPI_ELEMENT_MASK_CLEAR(mask);
            ACAPI_ELEMENT_MASK_SET(mask, API_HatchType, poly.nCoords);
            ACAPI_ELEMENT_MASK_SET(mask, API_HatchType, poly.nSubPolys);
            ACAPI_ELEMENT_MASK_SET(mask, API_HatchType, poly.nArcs);
            result = RARUrud::ForceChangeElem(&element, &mask, &changed, APIMemoMask_Polygon) ? FillHole::Added : FillHole::Refused;
        }
    }
    ACAPI_DisposeElemMemoHdls(&changed);
    ACAPI_DisposeElemMemoHdls(&memo);
    return result;
}

}  // namespace

void Tervalon::CreateTervaSurfaceHole()
{
    HoleSelection selection;
    {
        FloorPlanScope floorPlan;
        selection = ReadSelection(*this);
    }
    if (IsNullGuid(selection.surface)) return;
    const API_Guid surface = selection.surface;
    const API_Guid fill = GetFillGuidForTervaSurface(surface);
    const bool withFill = SurfaceElements::IsFill(fill);

    GS::Array<API_Guid> held{surface};
    if (withFill) held.Push(fill);
    GS::Array<API_Guid> toReserve = selection.selected;
    for (const API_Guid& g : held)
        if (!toReserve.Contains(g)) toReserve.Push(g);
    if (!SurfaceEdits::HeldOrAsk(*this, held, NotHeldText, toReserve)) return;

    std::vector<API_Coord> hole;
    if (IsNullGuid(selection.source)) {
        if (!DrawHole(hole)) return;
    } else {
        hole = FirstContour(selection.source);
    }
    hole = Closed(hole);
    // A hole encloses an area: three corners at least, not on one line.
    {
        GS::Array<API_Coord> corners;
        for (const API_Coord& c : hole) corners.Push(c);
        const Geometry::CustomIrregularPolygon2D polygon(corners);
        if (polygon.IsEmpty() || !(polygon.CalcArea() > Coincidence * Coincidence)) {
            LevelInputs::ErrorAlert(FlatHoleText);
            return;
        }
    }

    FillHole added = FillHole::Added;
    bool written = false;
    ACAPI_CallUndoableCommand(StepName, [&]() -> GSErrCode {
        FloorPlanScope floorPlan;
        if (withFill) {
            added = AddFillContour(fill, hole);
            if (added != FillHole::Added) return APIERR_CANCEL;
        }
        API_Element element;
        API_ElementMemo memo;
        if (!SurfaceElements::ReadWithParams(surface, element, memo)) return APIERR_GENERAL;
        if (withFill) {
            // The rebuild writes the holes from the fill.
            UpdateTervaSurface(surface, memo.params);
        } else if (API_AddParType* holes = SurfaceElements::Array(memo.params, "pArrayHolePoints")) {
            AddHoleRow(*holes, hole, element.object.pos);
            // Without a fill nothing is triangulated again: the contour lines are cut anew to the outline
            // with the hole.
            double start = 0.0, end = 0.0, interval = 0.0;
            SurfaceElements::ContourSettings(surface, memo.params, start, end, interval);
            UpdateLevelLines(memo.params, start, end, interval, SurfaceElements::StoredOffset(element).z, API_Elem_Head{});
        }
        SurfaceElements::SetNumber(memo.params, "bCalc", 1.0);
        written = RARUrud::ForceChangeParameters(surface, &memo, APIMemoMask_AddPars, false);
        ACAPI_DisposeElemMemoHdls(&memo);
        if (!written) return APIERR_GENERAL;
        ACAPI_Goodies(APIAny_RunGDLParScriptID, &element.header);
        FollowTervaSurface(surface);
        return NoError;
    });
    if (added == FillHole::Outside)
        LevelInputs::ErrorAlert(HoleOutsideText);
    else if (added == FillHole::Refused)
        ACAPI_WriteReport(SurfaceElements::SurfaceName(surface) + ": no hole was cut; the host refused the change of its boundary fill " +
                              APIGuidToString(fill) + ".",
                          false);
    else if (!written)
        ACAPI_WriteReport(SurfaceElements::SurfaceName(surface) + ": no hole was cut; the host refused the change of the surface.", false);
}
