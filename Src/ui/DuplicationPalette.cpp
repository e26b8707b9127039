/*
 * Finds elements that repeat one another in place and content, lists them and selects the ones the
 * user picks. Pressing Find turns the ticks into filters, hands them to Tervalon::FindDuplications
 * and shows what it leaves in addOn->duplicates. The search splits the floor plan objects by kind,
 * lets Neighbourhood narrow each element to the later ones near it and leaves the verdict to
 * IsSameTervalonElement. Result row n shows duplicates[n - 1], which Select relies on to turn
 * picked rows into elements. DuplicationCheck hands over the categories and the position before it
 * opens the window, because the init message uses both.
 */
#include "ui/DuplicationPalette.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/FloorPlanScope.hpp"
#include "levels/LevelInputs.hpp"
#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"
#include "surface/SurfaceElements.hpp"
#include "ui/TickList.hpp"

namespace {

// Values closer than this are equal (an open window).
constexpr double Tolerance = 0.00001;
constexpr short NumberFormat = 8;
constexpr short CoordinateFormat = 6;
// The result list's tab fields: kind, position, category, layer, lock.
constexpr short ResultFieldCount = 5;
// Each field ends where the next one starts: field 1 runs from 0 to 70, and field 5 from 413 to
// the width of the list.
constexpr short ResultFieldStarts[ResultFieldCount] = {0, 70, 190, 300, 413};

// A NaN on either side gives false. Closeness does not carry over: 0 and 0.000008 are close,
// 0.000008 and 0.000016 are close, but 0 and 0.000016 are not.
bool Close(double a, double b) { return std::fabs(a - b) < Tolerance; }

// A layer attribute; false when the index names none.
bool ReadLayer(int index, API_Attribute& layer)
{
    std::memset(static_cast<void*>(&layer), 0, sizeof layer);
    layer.header.typeID = API_LayerID;
    layer.header.index = index;
    if (ACAPI_Attribute_Get(&layer) != NoError) return false;
    // Ends the name inside its buffer, so that the callers' text conversions cannot run past it.
    layer.header.name[sizeof layer.header.name - 1] = 0;
    return true;
}

GS::UniString Count(int n) { return DGLongToString(n, NumberFormat); }

GS::UniString FoundText(int found)
{
    return found == 1 ? GS::UniString("1 duplication found.") : Count(found) + " duplications found.";
}

// Whether the palette's choices leave anything to search: a category (or all of them) and a layer (or the
// visible or all layers). Otherwise the user is told what to tick, and the search is not run: its "0
// duplications found." would claim a search that never looked.
bool SomethingTickedToSearch(short id, const std::vector<bool>& categoryTicks, const std::vector<bool>& layerTicks)
{
    // An empty tick list counts as nothing ticked.
    const auto anyTicked = [](const std::vector<bool>& ticks) {
        return std::find(ticks.begin(), ticks.end(), true) != ticks.end();
    };
    // Holds the first complaint that applies; with neither a category nor a layer ticked, the user
    // is told about the category alone.
    const char* untouched = nullptr;
    if (DGGetItemValLong(id, DuplicationPalette::AllCategoriesItem) == 0 && !anyTicked(categoryTicks))
        untouched = "No category is ticked, so there is nothing to search. Tick the categories to search, or All categories.";
    else if (DGGetItemValLong(id, DuplicationPalette::VisibleLayersItem) == 0 &&
             DGGetItemValLong(id, DuplicationPalette::AllLayersItem) == 0 && !anyTicked(layerTicks))
        untouched = "No layer is ticked, so there is nothing to search. Tick the layers to search, Visible layers only, or "
                    "All layers.";
    if (untouched == nullptr) return true;
    LevelInputs::InformationAlert(untouched);
    return false;
}

GS::UniString KindText(int kind)
{
    switch (kind) {
        case Tervalon::SubTypeSpotLevel: return "Spot level";
        case Tervalon::SubTypeFallLine: return "Fall line";
        case Tervalon::SubTypeRidgeLine: return "Ridge line";
        case Tervalon::SubTypeSurface: return "TervaSurface";
        default: return "Unknown type";
    }
}

// A number parameter: false when the list lacks it.
bool Number(API_AddParType** params, const char* name, double& value)
{
    // A negative index means the name is not in the list. Arrays and strings are refused because
    // value.real is not the member of the value that they fill.
    const Int32 i = RARUrud::GetParamIndex(name, params);
    if (i < 0 || (*params)[i].typeMod == API_ParArray || (*params)[i].typeID == APIParT_CString) return false;
    value = (*params)[i].value.real;
    return true;
}

// Both lists lack the number, or both hold it within the tolerance.
bool SameNumber(API_AddParType** a, API_AddParType** b, const char* name)
{
    double x = 0.0, y = 0.0;
    const bool inA = Number(a, name, x), inB = Number(b, name, y);
    // A number held by just one side makes the elements differ; x and y are compared only when
    // both were read.
    return inA == inB && (!inA || Close(x, y));
}

// "iCategory" truncated to an integer, -1 without it.
int CategoryOf(API_AddParType** params)
{
    double value = 0.0;
    // Two elements without a category both give -1 and so count as being in the same one.
    return Number(params, "iCategory", value) ? static_cast<int>(value) : -1;
}

// The arrays hold the same number of rows and every value within the tolerance; an array missing on
// either side is not compared.
bool SameArray(API_AddParType** a, API_AddParType** b, const char* name)
{
    const API_AddParType* x = SurfaceElements::Array(a, name);
    const API_AddParType* y = SurfaceElements::Array(b, name);
    if (x == nullptr || y == nullptr) return true;
    // Rows are compared apart from the total: 2 rows of 6 and 3 rows of 4 both hold 12 values but
    // differ. The equal total then keeps the loop below within both arrays.
    if (x->dim1 != y->dim1) return false;
    const Int64 count = SurfaceElements::ValueCount(*x);
    if (count != SurfaceElements::ValueCount(*y)) return false;
    // The array is reached through a handle, hence the double dereference, and is read as one flat
    // run of doubles.
    const double* xs = reinterpret_cast<const double*>(*x->value.array);
    const double* ys = reinterpret_cast<const double*>(*y->value.array);
    for (Int64 i = 0; i < count; ++i)
        if (!Close(xs[i], ys[i])) return false;
    return true;
}

// The element's link targets in the host's order.
GS::Array<API_Guid> Targets(const API_Guid& guid)
{
    GS::Array<API_Guid> targets;
    ACAPI_Element_GetLinks(guid, &targets);
    return targets;
}

// An element whose header cannot be read counts as no fill, so SameSurface then demands that it be
// a shared target.
bool IsFill(const API_Guid& guid)
{
    API_Elem_Head header{};
    header.guid = guid;
    return ACAPI_Element_GetHeader(&header) == NoError && header.typeID == API_HatchID;
}

// Two surfaces tied to the same elements repeat each other when the first has its own boundary fill;
// otherwise their stored boundaries and holes decide.
bool SameSurface(const API_Guid& a, const API_Guid& b, API_AddParType** aParams, API_AddParType** bParams)
{
    // Example: a is linked to P, Q and fill F1, b to P, Q and fill F2. The counts match, P and Q
    // are shared, F2 is passed over as a fill, and F1 settles it as a repeat without looking at
    // the stored points. Without F1 and F2 the boundary and hole arrays would be compared.
    const GS::Array<API_Guid> aTargets = Targets(a), bTargets = Targets(b);
    if (aTargets.GetSize() != bTargets.GetSize()) return false;
    for (const API_Guid& target : bTargets)
        if (!IsFill(target) && !aTargets.Contains(target)) return false;
    for (const API_Guid& target : aTargets)
        if (IsFill(target)) return true;
    return SameArray(aParams, bParams, "pArrayPolyPoints") && SameArray(aParams, bParams, "pArrayHolePoints");
}

// Appends one result row's data, read afresh from the element. When the element cannot be read the
// list stays as it was; FindDuplications notices this by comparing the list's size before and
// after.
void AddDuplicate(GS::Array<Tervalon::Duplicate>& list, const API_Guid& guid, Tervalon::SubType kind)
{
    API_Element element;
    element.header.guid = guid;
    if (ACAPI_Element_Get(&element) != NoError) return;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars);
    Tervalon::Duplicate found;
    found.guid = guid;
    found.kind = kind;
    found.x = element.object.pos.x;
    found.y = element.object.pos.y;
    // The height counts from the project's zero, not from the storey: level 0.5 on a storey at 3.0
    // is stored as 3.5.
    found.z = element.object.level + RARUrud::GetFloorHeight(element.header.floorInd);
    found.category = CategoryOf(memo.params);
    found.layer = element.header.layer;
    ACAPI_DisposeElemMemoHdls(&memo);
    list.Push(found);
}

// The elements of one kind by place: those that can repeat an element are found among the elements in
// the cells around it, in logarithmic time, and in list order. An element repeats another only within
// the tolerance in x, y and level and on the same layer, so the elements are numbered by layer and by
// cubic cells twice the tolerance wide: an element within the tolerance of another lies in the other's
// cell or in one of the 26 around it. Coordinates too far out to be numbered lie within the tolerance of
// none that can be (the spacing of doubles there is wider than the tolerance): those elements are
// compared with each other one by one. An element with a coordinate that is no finite number repeats
// none and is repeated by none.
class Neighbourhood {
public:
    // Files each element under its index in the list, so the list must keep its order and size
    // while this object is in use.
    explicit Neighbourhood(const GS::Array<API_Element>& list)
    {
        for (GS::UIndex i = 0; i < list.GetSize(); ++i) {
            const API_Element& e = list[i];
            const double v[3] = {e.object.pos.x, e.object.pos.y, e.object.level + RARUrud::GetFloorHeight(e.header.floorInd)};
            if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) {
                // The placeholder key keeps keys_ and where_ in step with the list's indices;
                // Nowhere makes Candidates return nothing for this element.
                keys_.push_back(Key{});
                where_.push_back(Nowhere);
                continue;
            }
            Key key{static_cast<std::int64_t>(e.header.layer), 0, 0, 0};
            bool numbered = true;
            // Stops at the first coordinate that is out of range. The half-filled key is stored
            // but not looked up, because where_ then says Outside.
            for (int c = 0; c < 3 && numbered; ++c) numbered = Cell(v[c], key.cell[c]);
            keys_.push_back(key);
            where_.push_back(numbered ? InCells : Outside);
            (numbered ? cells_[key] : outside_).push_back(i);
        }
    }

    // The elements after `i` in the list, not yet found, that may repeat it, in list order. Elements
    // that can be candidates of no later element (`i` itself, those found) leave the cells visited.
    std::vector<GS::UIndex> Candidates(GS::UIndex i, const std::vector<bool>& found)
    {
        // Calls must come with rising `i`, and a found flag must not be taken back, because
        // members dropped here do not return to their cell. The result is only a shortlist: two
        // elements in adjoining cells can be almost 0.00004 apart on an axis, so the caller still
        // has to compare them.
        std::vector<GS::UIndex> candidates;
        const auto collect = [&](std::vector<GS::UIndex>& members) {
            // Compacts the members in place: `kept` never overtakes the element being read, so
            // nothing is overwritten before it has been seen. Crowded cells shrink as the search
            // moves on, which spares later calls from passing over the same members again.
            std::size_t kept = 0;
            for (const GS::UIndex j : members) {
                if (j <= i || found[j]) continue;
                members[kept++] = j;
                candidates.push_back(j);
            }
            members.resize(kept);
        };
        if (where_[i] == Outside) {
            // The outside list mixes layers; IsSameTervalonElement sorts those out.
            collect(outside_);
        } else if (where_[i] == InCells) {
            const Key& key = keys_[i];
            // The neighbours matter when a pair straddles a cell border: x = 0.000019 lies in cell
            // 0 and x = 0.000021 in cell 1, yet they are only 0.000002 apart. The layer has no
            // neighbours, since it must match exactly.
            for (std::int64_t dx = -1; dx <= 1; ++dx)
                for (std::int64_t dy = -1; dy <= 1; ++dy)
                    for (std::int64_t dz = -1; dz <= 1; ++dz) {
                        const Key near{key.layer, {key.cell[0] + dx, key.cell[1] + dy, key.cell[2] + dz}};
                        const auto cell = cells_.find(near);
                        if (cell != cells_.end()) collect(cell->second);
                    }
        }
        // The cells were visited by position, so the indices are put back into list order, which
        // is the order in which repeats get listed.
        std::sort(candidates.begin(), candidates.end());
        return candidates;
    }

private:
    static constexpr double CellSize = 2.0 * Tolerance;
    // At this limit the cell number is about 5e16, which fits easily in 64 bits even after adding
    // 1. Doubles there are about 0.00012 apart, more than the tolerance, so no element beyond the
    // limit can be close to one within it.
    static constexpr double Numbered = 1.0e12;  // from the origin within which cells are numbered
    // InCells elements are held in cells_, Outside ones in outside_, and Nowhere ones in neither.
    enum Where { InCells, Outside, Nowhere };

    struct Key {
        std::int64_t layer = 0;
        std::int64_t cell[3] = {0, 0, 0};
        bool operator==(const Key& o) const
        {
            return layer == o.layer && cell[0] == o.cell[0] && cell[1] == o.cell[1] && cell[2] == o.cell[2];
        }
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const
        {
            // Arithmetic on unsigned values wraps around by definition, so negative cell numbers
            // and overflow are harmless. Keys that share a hash are told apart by operator==.
            std::uint64_t h = static_cast<std::uint64_t>(k.layer);
            for (const std::int64_t c : k.cell) h = h * 0x9E3779B97F4A7C15ull ^ (static_cast<std::uint64_t>(c) + (h >> 29));
            return static_cast<std::size_t>(h);
        }
    };

    static bool Cell(double v, std::int64_t& cell)
    {
        // Written as a negated test so that NaN is refused too.
        if (!(std::fabs(v) <= Numbered)) return false;
        // Rounds down rather than towards zero so that the cells around zero are as wide as the
        // others: -0.000005 falls in cell -1 and 0.000005 in cell 0.
        cell = static_cast<std::int64_t>(std::floor(v / CellSize));
        return true;
    }

    // keys_ and where_ run parallel to the list. cells_ and outside_ hold list indices and are
    // thinned by Candidates.
    std::vector<Key> keys_;
    std::vector<Where> where_;
    std::unordered_map<Key, std::vector<GS::UIndex>, KeyHash> cells_;
    std::vector<GS::UIndex> outside_;
};

}  // namespace

DuplicationPalette::DuplicationPalette() : CDialogBase(ResourceId)
{
    paletteGuid = GS::Guid("{50C5745A-A0E5-4A53-9F77-5E5B1B489E17}");
}

// Only stores the position; the init message applies it, so a window that is already open does not
// move.
void DuplicationPalette::SetPosition(short x, short y)
{
    posX = x;
    posY = y;
}

short DuplicationPalette::DialogHandler(short message, short dialId, short item, long long /*messageData*/)
{
    // Handled before the check of the live id, so that setting up does not depend on it. Init runs
    // again here, now to fill the lists of the window.
    if (message == DG_MSG_INIT) {
        DGSetDialogClientPosition(dialId, posX, posY);
        Init();
        return 0;
    }
    // Messages of a window other than the live one are ignored, since the methods below address
    // the live one.
    if (dialId != LiveId()) return 0;
    switch (message) {
        case DG_MSG_CLOSEREQUEST: return item;
        case DG_MSG_CHANGE:
            if (item == AllCategoriesItem) AllCategoriesCheckChange();
            if (item == VisibleLayersItem) ActiveLayersCheckChange();
            if (item == AllLayersItem) AllLayersCheckChange();
            return 0;
        case DG_MSG_CLICK:
            switch (item) {
                case CategoryListItem:
                    // While the box covers all categories the single ticks have no effect, so
                    // clicks on them are ignored. They are kept and count again once the box is
                    // cleared.
                    if (DGGetItemValLong(dialId, AllCategoriesItem) != 0) return 0;
                    if (const short row = TickList::ClickedTick(dialId, CategoryListItem);
                        row > 0 && static_cast<std::size_t>(row) <= categoryTicks.size()) {
                        // List rows count from 1 and the ticks from 0; the test above rules out a
                        // click beside the rows and a row without a tick.
                        categoryTicks[static_cast<std::size_t>(row - 1)].flip();
                        UpdateCategoryList();
                    }
                    return 0;
                case LayerListItem:
                    if (DGGetItemValLong(dialId, VisibleLayersItem) != 0 || DGGetItemValLong(dialId, AllLayersItem) != 0)
                        return 0;
                    if (const short row = TickList::ClickedTick(dialId, LayerListItem);
                        row > 0 && static_cast<std::size_t>(row) <= layerTicks.size()) {
                        layerTicks[static_cast<std::size_t>(row - 1)].flip();
                        UpdateLayerList();
                    }
                    return 0;
                case FindItem:
                    // A refused search returns before Find, so the previous results stay both in
                    // the list and in addOn->duplicates.
                    if (!SomethingTickedToSearch(dialId, categoryTicks, layerTicks)) return 0;
                    Find();
                    DisplayDuplications();
                    return 0;
                case SelectItem: Select(); return 0;
                case CloseItem:
                    // Both ways for the user to close the palette record it as closed and clear
                    // its open flag.
                    DialogStateChanged(dialId, false, false);
                    return CloseItem;
                case DG_CLOSEBOX:
                    DialogStateChanged(dialId, false, false);
                    return 2;
                default: return 0;
            }
        default:
            return 0;
    }
}

// Runs before the window opens and again on its init message. Without a live window it just
// prepares names and ticks, since the update methods then return at once. Ticks are kept by row as
// long as the number of rows stays the same, and are all cleared otherwise.
void DuplicationPalette::Init()
{
    const std::size_t categoryCount = static_cast<std::size_t>(categories.GetCategoryCount());
    if (categoryTicks.size() != categoryCount) categoryTicks.assign(categoryCount, false);
    layerNames.Clear();
    API_AttributeIndex layerCount = 0;
    ACAPI_Attribute_GetNum(API_LayerID, &layerCount);
    // Attribute indices start at 1; indices that cannot be read and layers without a name get no
    // row.
    for (API_AttributeIndex i = 1; i <= layerCount; ++i) {
        API_Attribute layer;
        if (ReadLayer(i, layer) && layer.header.name[0] != 0) layerNames.Append(GS::UniString::FromUtf8(layer.header.name));
    }
    if (layerTicks.size() != layerNames.GetSize()) layerTicks.assign(layerNames.GetSize(), false);
    // After sorting, a row number says nothing about the layer's attribute index, which is why
    // Find goes back from the row's text to the layer by name.
    layerNames.ShellSort();
    UpdateLayerList();
    UpdateCategoryList();
    if (const short id = LiveId()) DGSetItemVisible(id, HiddenItem, false);
}

void DuplicationPalette::UpdateCategoryList()
{
    const short id = LiveId();
    if (id == 0) return;
    TickList::Fill(id, CategoryListItem, categories.GetCategoryNames(), categoryTicks, true);
}

void DuplicationPalette::UpdateLayerList()
{
    const short id = LiveId();
    if (id == 0) return;
    GS::Array<GS::UniString> names;
    for (GS::UIndex i = 0; i < layerNames.GetSize(); ++i) names.Push(layerNames[i]);
    // Name and tick of a layer share the same row.
    TickList::Fill(id, LayerListItem, names, layerTicks, false);
}

void DuplicationPalette::AllCategoriesCheckChange()
{
    const short id = LiveId();
    if (id == 0) return;
    // Changes the colour alone; the ticks themselves stay stored in categoryTicks.
    const UInt16 shade = DGGetItemValLong(id, AllCategoriesItem) != 0 ? TickList::Grey : TickList::Black;
    TickList::SetAllListItemsTextColor(id, CategoryListItem, shade, shade, shade);
}

// Keeps the two layer boxes exclusive. Ticking "visible layers" clears and disables "all layers"
// and greys the list; unticking it enables the other box and blackens the list, but does not tick
// the other box again.
void DuplicationPalette::LayerBoxChanged(short item, short other)
{
    const short id = LiveId();
    if (id == 0) return;
    const bool ticked = DGGetItemValLong(id, item) != 0;
    if (ticked) DGSetItemValLong(id, other, 0);
    DGSetItemEnable(id, other, !ticked);
    const UInt16 shade = ticked ? TickList::Grey : TickList::Black;
    TickList::SetAllListItemsTextColor(id, LayerListItem, shade, shade, shade);
}

void DuplicationPalette::ActiveLayersCheckChange() { LayerBoxChanged(VisibleLayersItem, AllLayersItem); }

void DuplicationPalette::AllLayersCheckChange() { LayerBoxChanged(AllLayersItem, VisibleLayersItem); }

// Returns the first layer of that name, or -1. As layer indices start at 1, a -1 among the wanted
// layers matches no element.
int DuplicationPalette::FindLayerByName(const GS::UniString& name)
{
    API_AttributeIndex layerCount = 0;
    ACAPI_Attribute_GetNum(API_LayerID, &layerCount);
    for (API_AttributeIndex i = 1; i <= layerCount; ++i) {
        API_Attribute layer;
        if (ReadLayer(i, layer) && GS::UniString::FromUtf8(layer.header.name) == name) return i;
    }
    return -1;
}

void DuplicationPalette::Find()
{
    const short id = LiveId();
    if (id == 0 || addOn == nullptr) return;
    const bool visibleOnly = DGGetItemValLong(id, VisibleLayersItem) != 0;
    const bool allLayers = DGGetItemValLong(id, AllLayersItem) != 0;
    const bool allCategories = DGGetItemValLong(id, AllCategoriesItem) != 0;
    // A list stays empty when a box makes it superfluous; the flags passed along tell
    // FindDuplications not to consult it.
    GS::Array<int> wantedCategories, wantedLayers;
    if (!allCategories) {
        for (std::size_t row = 0; row < categoryTicks.size(); ++row) {
            if (!categoryTicks[row]) continue;
            GS::UniString name;
            Int32 categoryId = 0;
            categories.GetCategory(static_cast<Int32>(row), name, categoryId);
            // FindDuplications compares these with what GetCategoryIndexForElement returns, which
            // is why the id is raised by one: id 4 is asked for as 5.
            wantedCategories.Push(categoryId + 1);
        }
    }
    if (!allLayers && !visibleOnly) {
        for (std::size_t row = 0; row < layerTicks.size(); ++row)
            if (layerTicks[row])
                wantedLayers.Push(FindLayerByName(DGListGetTabItemText(id, LayerListItem, static_cast<short>(row + 1), 2)));
    }
    // The search appends to this list and does not list again what is already in it, so results of
    // an earlier search would otherwise remain.
    addOn->duplicates.Clear();
    addOn->FindDuplications(wantedCategories, wantedLayers, visibleOnly, allLayers, allCategories, addOn->duplicates);
}

// Called by the search for each element it works through. Without a live window it does nothing,
// so the search itself does not need the palette to be open.
void DuplicationPalette::DisplayStatus(int total, int done, int found)
{
    const short id = LiveId();
    if (id == 0) return;
    DGSetItemText(id, StatusItem, Count(done) + " out of " + Count(total) + " elements checked. " + FoundText(found));
}

void DuplicationPalette::DisplayDuplications()
{
    const short id = LiveId();
    if (id == 0 || addOn == nullptr) return;
    const GS::Array<Tervalon::Duplicate>& found = addOn->duplicates;
    DGSetItemText(id, StatusItem, FoundText(static_cast<int>(found.GetSize())));

    const short list = ResultListItem;
    // Drawing is held back while the rows change and must be enabled again at the end; there is no
    // return in between.
    DGListDisableDraw(id, list);
    // Rows are reused for new results, so an old selection would otherwise carry over to a
    // different element. Asking from 0 again each time finds the next row still selected, until
    // none is left.
    for (short row = DGListGetSelected(id, list, 0); row > 0; row = DGListGetSelected(id, list, 0))
        DGListDeselectItem(id, list, row);
    DGListSetTabFieldCount(id, list, ResultFieldCount);
    const short width = DGListGetItemWidth(id, list);
    for (short field = 1; field <= ResultFieldCount; ++field) {
        const short end = field < ResultFieldCount ? ResultFieldStarts[field] : width;
        DGListSetTabFieldData(id, list, field, ResultFieldStarts[field - 1], end, DG_IS_LEFT, DG_IS_TRUNCEND, false, true);
    }
    // Existing rows are overwritten, missing ones are added and surplus ones are removed from the
    // bottom. Going from 5 results to 2 rewrites rows 1 and 2 and deletes 5, 4 and 3.
    short row = 0;
    for (const Tervalon::Duplicate& d : found) {
        ++row;
        if (DGListGetItemCount(id, list) < row) DGListInsertItem(id, list, DG_LIST_BOTTOM);
        DGListSetTabItemText(id, list, row, 1, KindText(d.kind));
        DGListSetTabItemText(id, list, row, 2,
                             DGDoubleToString(d.x, CoordinateFormat) + ", " + DGDoubleToString(d.y, CoordinateFormat) + ", " +
                                 DGDoubleToString(d.z, CoordinateFormat));
        DGListSetTabItemText(id, list, row, 3, categories.GetNameByIndex(d.category));
        API_Attribute layer;
        // When the layer cannot be read, both its name and its lock field are left blank.
        const bool layerRead = ReadLayer(d.layer, layer);
        DGListSetTabItemText(id, list, row, 4, layerRead ? GS::UniString::FromUtf8(layer.header.name) : GS::UniString());
        DGListSetTabItemText(id, list, row, 5,
                             layerRead && (layer.header.flags & APILay_Locked) != 0 ? GS::UniString("Locked") : GS::UniString());
    }
    while (DGListGetItemCount(id, list) > row) DGListDeleteItem(id, list, DGListGetItemCount(id, list));
    DGListEnableDraw(id, list);
    DGRedrawItem(id, list);
}

void DuplicationPalette::Select()
{
    const short id = LiveId();
    if (id == 0 || addOn == nullptr) return;
    const short picked = DGListGetSelCount(id, ResultListItem);
    // With no row picked, the selection in the plan is left as it is.
    if (picked <= 0) return;
    std::vector<short> rows(static_cast<std::size_t>(picked));
    DGListGetSelItems(id, ResultListItem, rows.data(), picked);
    FloorPlanScope floorPlan;
    TypVektor<API_Guid> guids;
    for (short row : rows) {
        // Rows that have no matching entry in the results are passed over.
        if (row < 1 || static_cast<GS::UIndex>(row) > addOn->duplicates.GetSize()) continue;
        const Tervalon::Duplicate& d = addOn->duplicates[static_cast<GS::UIndex>(row - 1)];
        guids.Append(d.guid);
        // A ridge line is selected together with the lines linked to it as its geometry.
        if (d.kind == Tervalon::SubTypeRidgeLine)
            for (const API_Guid& line : GetLinkedElements(d.guid, LinkLineGeometry)) guids.Append(line);
    }
    RARUrud::SelectAndZoom(guids, true);
}

// ---- the add-on's side ------------------------------------------------------------------------------

void Tervalon::DuplicationCheck()
{
    // Must come before Init, which sizes the category ticks by the number of categories.
    duplicationPalette.categories = categories;
    const DGMousePosData mouse = DGGetMousePosition();
    // Places the window a little to the right of and below the mouse, by 30 and 50; the init
    // message reads this position, so it is set before the window is made.
    duplicationPalette.SetPosition(static_cast<short>(mouse.x + 30), static_cast<short>(mouse.y + 50));
    duplicationPalette.Init();
    duplicationPalette.MakePaletteDialog(PaletteControlFlags);
}

void Tervalon::FindDuplications(const GS::Array<int>& wantedCategories, const GS::Array<int>& wantedLayers,
                                bool visibleOnly, bool allLayers, bool allCategories, GS::Array<Duplicate>& found)
{
    // Every element, memo and link is read from the floor plan, whatever window is in front.
    FloorPlanScope floorPlan;
    GS::Array<API_Guid> objects;
    // With visible layers only, the host already filters by layer, which is why the layer test
    // below is skipped in that case.
    ACAPI_Element_GetElemList(API_ObjectID, &objects, APIFilt_FromFloorplan | (visibleOnly ? APIFilt_OnVisLayer : 0));
    // Per kind, in the order searched: spot levels, fall lines, ridge lines, surfaces.
    const SubType order[SubTypeCount] = {SubTypeSpotLevel, SubTypeFallLine, SubTypeRidgeLine, SubTypeSurface};
    GS::Array<API_Element> lists[SubTypeCount];
    for (const API_Guid& guid : objects) {
        const int kind = GetSubType(guid, false);
        // A negative kind marks an object that is not one of the add-on's elements.
        if (kind < 0) continue;
        API_Element element;
        element.header.guid = guid;
        if (ACAPI_Element_Get(&element) != NoError) continue;
        if (!visibleOnly && !allLayers && !wantedLayers.Contains(static_cast<int>(element.header.layer))) continue;
        if (!allCategories && !wantedCategories.Contains(GetCategoryIndexForElement(guid, false))) continue;
        for (int k = 0; k < SubTypeCount; ++k)
            if (order[k] == kind) lists[k].Push(element);
    }
    int total = 0;
    for (const GS::Array<API_Element>& list : lists) total += static_cast<int>(list.GetSize());

    // Each element i is compared with every later element j of its kind not listed yet, in list order,
    // and a j that repeats i is listed. Only the j near i can repeat it: they are taken from the
    // neighbourhood of i, which keeps the search close to linear in the elements however many repeat
    // each other.
    GS::HashSet<API_Guid> listedBefore;
    // Entries the caller passed in are not listed a second time, but they still serve as the first
    // of a pair.
    for (const Duplicate& d : found) listedBefore.Add(d.guid);
    int done = 0;
    for (int k = 0; k < SubTypeCount; ++k) {
        const GS::Array<API_Element>& list = lists[k];
        // One neighbourhood per kind, so that elements of different kinds are never compared.
        Neighbourhood near(list);
        // Listed already: before this search (the caller's list) or by an earlier element.
        std::vector<bool> listed(list.GetSize(), false);
        for (GS::UIndex j = 0; j < list.GetSize() && !listedBefore.IsEmpty(); ++j) listed[j] = listedBefore.Contains(list[j].header.guid);
        // Written as i + 1 < size because the size is unsigned: size - 1 would wrap around for an
        // empty list. The last element has no later one to compare. An element already listed
        // still takes its turn as i, so in a chain at x = 0, 0.000008 and 0.000016 the third is
        // listed as a repeat of the second although it is too far from the first.
        for (GS::UIndex i = 0; i + 1 < list.GetSize(); ++i) {
            const std::vector<GS::UIndex> candidates = near.Candidates(i, listed);
            if (!candidates.empty()) {
                // The first element's parameters are read once for all its candidates, and not at
                // all when it has none, which spares most of the reading when repeats are rare.
                API_ElementMemo memo;
                std::memset(static_cast<void*>(&memo), 0, sizeof memo);
                ACAPI_Element_GetMemo(list[i].header.guid, &memo, APIMemoMask_AddPars);
                for (const GS::UIndex j : candidates) {
                    const API_Guid& second = list[j].header.guid;
                    if (!IsSameTervalonElement(list[i], list[j], memo, second, order[k])) continue;
                    const GS::UIndex before = found.GetSize();
                    AddDuplicate(found, second, order[k]);
                    // A repeat that could not be added stays unlisted, so a later element may
                    // still find it.
                    listed[j] = found.GetSize() > before;
                }
                ACAPI_DisposeElemMemoHdls(&memo);
            }
            duplicationPalette.DisplayStatus(total, done++, static_cast<int>(found.GetSize()));
        }
    }
}

// The candidates are merely near, so position, layer and height are tested exactly here. These
// tests come first because they need no further reading; the second element's parameters are
// fetched only once they pass. The caller provides and disposes of the first element's memo.
bool Tervalon::IsSameTervalonElement(const API_Element& a, const API_Element& b, const API_ElementMemo& aMemo,
                                     const API_Guid& second, SubType kind)
{
    if (!Close(a.object.pos.x, b.object.pos.x) || !Close(a.object.pos.y, b.object.pos.y)) return false;
    if (a.header.layer != b.header.layer) return false;
    const double za = a.object.level + RARUrud::GetFloorHeight(a.header.floorInd);
    const double zb = b.object.level + RARUrud::GetFloorHeight(b.header.floorInd);
    if (!Close(za, zb)) return false;
    if (!Close(a.object.xRatio, b.object.xRatio) || !Close(a.object.yRatio, b.object.yRatio)) return false;

    API_ElementMemo bMemo;
    std::memset(static_cast<void*>(&bMemo), 0, sizeof bMemo);
    ACAPI_Element_GetMemo(second, &bMemo, APIMemoMask_AddPars);
    // From here on the result goes through `same` instead of an early return, so that bMemo is
    // disposed of in each case.
    bool same = CategoryOf(aMemo.params) == CategoryOf(bMemo.params);
    if (same) {
        // A spot level has nothing more to compare: place, layer, size ratios and category have
        // already decided it.
        switch (kind) {
            case SubTypeFallLine:
                same = SameNumber(aMemo.params, bMemo.params, "endX") && SameNumber(aMemo.params, bMemo.params, "endY") &&
                       SameNumber(aMemo.params, bMemo.params, "fallpercentage");
                break;
            case SubTypeRidgeLine: same = SameArray(aMemo.params, bMemo.params, "pCoordinates"); break;
            case SubTypeSurface: same = SameSurface(a.header.guid, second, aMemo.params, bMemo.params); break;
            default: break;
        }
    }
    ACAPI_DisposeElemMemoHdls(&bMemo);
    return same;
}
