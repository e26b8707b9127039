// The dependency update engine: when elements changed, every element that depends on them is
// recomputed from its parents by the rule its ConnectionData names, parents before children, each once.
//
// Depths: a changed element has depth 0, its dependants are collected depth first through the links
// LinkChild, LinkSurfaceSpotLevel, LinkSurfaceRidgeLine and LinkContourSibling. After collecting, every
// element ends at least one deeper than each element that leads to it through the first three (a contour
// sibling is a peer, not a child), so a raised element raises its own dependants too; depths never exceed
// the list length, so a cycle of links cannot loop. Elements are then recomputed depth by depth, in list
// order within a depth.
//
// Beside the rules:
// - a spot level's point slopes are recomputed right after its own turn (also when the skip-changed
//   option passes it over), so they see its new level;
// - a fall line whose two spot levels stand at one plan position keeps its fall; its arrow follows;
// - a ridge line of the old two-row form writes a row only for a parent it has and a row that exists,
//   each parent on the row of the stored end nearer to it in plan; the other row stays.
// Heights compared across elements are absolute (level plus the elevation of the element's story).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <unordered_set>
#include <vector>

#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"

namespace {

constexpr double NoChange = 0.00001;

bool FollowsChild(GSFlags flag) { return flag == LinkChild || flag == LinkSurfaceSpotLevel || flag == LinkSurfaceRidgeLine; }

bool OnHiddenLayer(const API_Guid& guid)
{
    API_Elem_Head header{};
    header.guid = guid;
    if (ACAPI_Element_GetHeader(&header, APIElemMask_FromFloorplan) != NoError) return false;
    return Tervalon::IsLayerHidden(static_cast<short>(header.layer));
}

using LevelInputs::AbsoluteHeight;

// The targets of the element's links with their flags, in the host's order.
struct Links {
    GS::Array<API_Guid> targets;
    GS::Array<GSFlags> flags;
};

Links ReadLinks(const API_Guid& guid)
{
    Links links;
    GS::Array<API_Guid> targets;
    ACAPI_Element_GetLinks(guid, &targets);
    for (const API_Guid& to : targets) {
        GSFlags flag = -1;
        if (ACAPI_Element_GetLinkFlags(guid, to, &flag) != NoError) continue;
        links.targets.Push(to);
        links.flags.Push(flag);
    }
    return links;
}

// Every element ends at least one deeper than each element that leads to it (see the file comment).
void RaiseDependants(Tervalon::DependencyList& list)
{
    const GS::UIndex n = list.elements.GetSize();
    const int cap = static_cast<int>(n);
    // The edges between listed elements, grouped by their first element.
    std::vector<GS::UIndex> first(n + 1, 0), to;
    std::vector<std::pair<GS::UIndex, GS::UIndex>> edges;
    for (const Tervalon::DependencyList::Link& link : list.links) {
        if (!FollowsChild(link.flag)) continue;
        if (const GS::UIndex* at = list.positions.Find(link.to)) edges.emplace_back(link.from, *at);
    }
    std::vector<int> incoming(n, 0);
    for (const auto& [u, t] : edges) {
        ++first[u + 1];
        ++incoming[t];
    }
    for (GS::UIndex u = 0; u < n; ++u) first[u + 1] += first[u];
    to.resize(edges.size());
    std::vector<GS::UIndex> fill(first.begin(), first.end() - 1);
    for (const auto& [u, t] : edges) to[fill[u]++] = t;

    auto raise = [&](GS::UIndex u, GS::UIndex t) {
        const int wanted = std::min(list.depths[u] + 1, cap);
        if (list.depths[t] >= wanted) return false;
        list.depths[t] = wanted;
        return true;
    };
    // Without cycles, in an order where each element comes after everything that leads to it.
    std::deque<GS::UIndex> ready;
    for (GS::UIndex u = 0; u < n; ++u)
        if (incoming[u] == 0) ready.push_back(u);
    std::vector<bool> done(n, false);
    while (!ready.empty()) {
        const GS::UIndex u = ready.front();
        ready.pop_front();
        done[u] = true;
        for (GS::UIndex k = first[u]; k < first[u + 1]; ++k) {
            raise(u, to[k]);
            if (--incoming[to[k]] == 0) ready.push_back(to[k]);
        }
    }
    // What is left lies on or behind a cycle: raised until nothing changes, each depth at most the cap.
    std::deque<GS::UIndex> pending;
    std::vector<bool> queued(n, false);
    for (GS::UIndex u = 0; u < n; ++u)
        if (!done[u]) {
            pending.push_back(u);
            queued[u] = true;
        }
    while (!pending.empty()) {
        const GS::UIndex u = pending.front();
        pending.pop_front();
        queued[u] = false;
        for (GS::UIndex k = first[u]; k < first[u + 1]; ++k)
            if (raise(u, to[k]) && !queued[to[k]]) {
                pending.push_back(to[k]);
                queued[to[k]] = true;
            }
    }
}

struct Parent {
    API_Element element;
    int depth;
};

// ---- the rules ------------------------------------------------------------------------------------------

void LevelRule(Tervalon& addon, const API_Guid& guid, const ConnectionData& record, GS::Array<API_Element>& parents)
{
    API_Element element;
    element.header.guid = guid;
    if (ACAPI_Element_Get(&element, APIElemMask_FromFloorplan) != NoError) return;
    const double old = AbsoluteHeight(element);
    double level = old;
    API_Coord3D values{record.direction.x, record.direction.y, record.gradient};
    Tervalon::CalculateLevel(element.object.pos.x, element.object.pos.y, &level,
                             static_cast<ConnectionData::ConnectionType>(record.connectionType), parents, &values);

    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars) == NoError) {
        if (addon.UpdateParentXYZParameter(guid, &memo)) RARUrud::ForceChangeParameters(guid, &memo, APIMemoMask_AddPars, false);
        ACAPI_DisposeElemMemoHdls(&memo);
    }

    if (std::fabs(level - old) >= NoChange)
        LevelInputs::MoveObject(guid, APIEdit_Elevate, API_Coord3D{0.0, 0.0, 0.0}, API_Coord3D{0.0, 0.0, level - old});
}

// Replaces a number parameter when it differs by the tolerance or more; true when it did.
bool ReplaceNumber(API_AddParType** params, const char* name, double value)
{
    const Int32 i = RARUrud::GetParamIndex(name, params);
    if (i < 0 || (*params)[i].typeMod == API_ParArray || !std::isfinite(value)) return false;
    if (std::fabs((*params)[i].value.real - value) < NoChange) return false;
    (*params)[i].value.real = value;
    return true;
}

void FallLineUpdate(Tervalon& addon, const API_Guid& guid, const GS::Array<API_Element>& parents)
{
    API_Element element;
    element.header.guid = guid;
    if (ACAPI_Element_Get(&element, APIElemMask_FromFloorplan) != NoError) return;
    const API_Element& a = parents[0];
    const API_Element& b = parents[1];
    const bool secondHigher = AbsoluteHeight(b) > AbsoluteHeight(a);
    const API_Element& higher = secondHigher ? b : a;
    const API_Element& lower = secondHigher ? a : b;

    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars) != NoError) return;
    bool changed = false;
    changed |= ReplaceNumber(memo.params, "startX", higher.object.pos.x - element.object.pos.x);
    changed |= ReplaceNumber(memo.params, "startY", higher.object.pos.y - element.object.pos.y);
    changed |= ReplaceNumber(memo.params, "endX", lower.object.pos.x - element.object.pos.x);
    changed |= ReplaceNumber(memo.params, "endY", lower.object.pos.y - element.object.pos.y);
    // Two spot levels at one plan position have no fall: the last one stays.
    const double distance = std::hypot(lower.object.pos.x - higher.object.pos.x, lower.object.pos.y - higher.object.pos.y);
    if (distance >= NoChange)
        changed |= ReplaceNumber(memo.params, "fallpercentage", (AbsoluteHeight(higher) - AbsoluteHeight(lower)) / distance * 100.0);
    const bool arrows = addon.UpdateParentXYZParameter(guid, &memo);
    if (changed || arrows) RARUrud::ForceChangeParameters(guid, &memo, APIMemoMask_AddPars, false);
    ACAPI_DisposeElemMemoHdls(&memo);
}

// The old two-row form: each parent (at most two) on the row of the stored end nearer to it in plan.
bool OldFormRows(API_AddParType& coordinates, const API_Element& ridge, const GS::Array<API_Element>& parents)
{
    const Int32 stored = static_cast<Int32>(BMGetHandleSize(coordinates.value.array) / (3 * sizeof(double)));
    const Int32 rows = std::min<Int32>(std::min<Int32>(coordinates.dim1, stored), 2);
    const GS::UIndex count = std::min<GS::UIndex>(parents.GetSize(), 2);
    if (rows < 1 || count < 1 || coordinates.value.array == nullptr) return false;
    auto planDistance = [&](GS::UIndex p, Int32 row) {
        return std::hypot(ridge.object.pos.x + RARUrud::GetDimReal(coordinates, row, 0) - parents[p].object.pos.x,
                          ridge.object.pos.y + RARUrud::GetDimReal(coordinates, row, 1) - parents[p].object.pos.y);
    };
    Int32 rowOf[2] = {0, 1};
    if (count == 1) {
        rowOf[0] = rows == 2 && planDistance(0, 1) < planDistance(0, 0) ? 1 : 0;
    } else if (rows == 2) {
        if (planDistance(0, 1) + planDistance(1, 0) < planDistance(0, 0) + planDistance(1, 1)) std::swap(rowOf[0], rowOf[1]);
    } else {
        rowOf[0] = planDistance(1, 0) < planDistance(0, 0) ? 1 : 0;  // the nearer parent takes the one row
        rowOf[1] = 1 - rowOf[0];
    }
    const double base = AbsoluteHeight(ridge);
    double* cells = reinterpret_cast<double*>(*coordinates.value.array);
    bool changed = false;
    for (GS::UIndex p = 0; p < count; ++p) {
        const Int32 row = rowOf[p];
        if (row >= rows) continue;
        const double values[3] = {parents[p].object.pos.x - ridge.object.pos.x, parents[p].object.pos.y - ridge.object.pos.y,
                                  AbsoluteHeight(parents[p]) - base};
        for (int c = 0; c < 3; ++c) {
            double& cell = cells[row * 3 + c];
            if (std::fabs(cell - values[c]) < NoChange) continue;
            cell = values[c];
            changed = true;
        }
    }
    return changed;
}

void RidgeLineUpdate(Tervalon& addon, const API_Guid& guid, const GS::Array<API_Element>& parents, bool levelSplines)
{
    API_Element element;
    element.header.guid = guid;
    if (ACAPI_Element_Get(&element, APIElemMask_FromFloorplan) != NoError) return;
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_All) != NoError) return;

    const Int32 version = RARUrud::GetParamIndex("versionNr", memo.params);
    bool write = true;
    if (version >= 0 && std::trunc((*memo.params)[version].value.real) >= 2.0) {
        const GS::Array<API_Guid> lines = GetLinkedElements(guid, LinkLineGeometry);
        addon.UpdateRidgeLineCoordinates(element, memo, lines.IsEmpty() ? APINULLGuid : lines[0], levelSplines);
    } else {
        const Int32 i = RARUrud::GetParamIndex("pCoordinates", memo.params);
        const bool changed = i >= 0 && (*memo.params)[i].typeMod == API_ParArray && OldFormRows((*memo.params)[i], element, parents);
        API_Guid ridge = guid;
        addon.UpdateRidgeLineSlopeAngles(ridge, &memo);
        write = changed;
    }
    if (write) {
        RARUrud::ForceChangeParameters(guid, &memo, APIMemoMask_AddPars, false);
        for (const API_Guid& slope : GetLinkedElements(guid, LinkRidgeSlope)) addon.UpdateRidgeSlope(slope);
    }
    ACAPI_DisposeElemMemoHdls(&memo);
}

// The parents of an element, sorted by depth (-1 outside the list); equal depths keep link order.
// Contour siblings are parents of an element that did not change itself.
GS::Array<API_Element> SortedParents(const Links& links, bool changed, const Tervalon::DependencyList& list)
{
    std::vector<Parent> sorted;
    for (GS::UIndex k = 0; k < links.targets.GetSize(); ++k) {
        const GSFlags flag = links.flags[k];
        if (flag != LinkParent && !(flag == LinkContourSibling && !changed)) continue;
        API_Elem_Head header{};
        header.guid = links.targets[k];
        if (ACAPI_Element_GetHeader(&header, APIElemMask_FromFloorplan) == APIERR_DELETED) continue;
        Parent parent{API_Element(), -1};
        parent.element.header.guid = links.targets[k];
        if (ACAPI_Element_Get(&parent.element, APIElemMask_FromFloorplan) != NoError) continue;
        if (const GS::UIndex* at = list.positions.Find(links.targets[k])) parent.depth = list.depths[*at];
        sorted.push_back(parent);
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Parent& a, const Parent& b) { return a.depth < b.depth; });
    GS::Array<API_Element> parents;
    parents.EnsureCapacity(static_cast<GS::USize>(sorted.size()));
    for (const Parent& p : sorted) parents.Push(p.element);
    return parents;
}

void Delete(const API_Guid& guid)
{
    API_Elem_Head header{};
    header.guid = guid;
    if (ACAPI_Element_GetHeader(&header, APIElemMask_FromFloorplan) == NoError) RARUrud::ForceDeleteElem(header);
}

// One element by the rule of its record and the number of its parents.
void Recompute(Tervalon& addon, const API_Guid& guid, const ConnectionData& record, GS::Array<API_Element>& parents,
               bool levelSplines)
{
    const GS::UIndex n = parents.GetSize();
    switch (record.connectionType) {
        case ConnectionData::ConnTwoPoints:
        case ConnectionData::ConnThreePoints:
        case ConnectionData::ConnRadialGradient:
        case ConnectionData::ConnConstGradient: {
            const GS::UIndex wanted = record.connectionType == ConnectionData::ConnTwoPoints     ? 2
                                      : record.connectionType == ConnectionData::ConnThreePoints ? 3
                                                                                                 : 1;
            if (n == wanted)
                LevelRule(addon, guid, record, parents);
            else
                addon.DecouplingSpotLevel(guid);
            break;
        }
        case ConnectionData::ConnFallLine:
            if (n == 2)
                FallLineUpdate(addon, guid, parents);
            else
                Delete(guid);
            break;
        case ConnectionData::ConnRidgeLine:
        case ConnectionData::ConnContourLine:
            if (n >= 1)
                RidgeLineUpdate(addon, guid, parents, levelSplines);
            else
                Delete(guid);
            break;
        default: LevelRule(addon, guid, record, parents); break;
    }
}

}  // namespace

// ---- collecting ---------------------------------------------------------------------------------------------------

void Tervalon::DependencyList::Append(const API_Guid& guid, int depth)
{
    positions.Set(guid, elements.GetSize());
    elements.Append(guid);
    depths.Append(depth);
    walked.push_back(false);
    if (withKinds) kinds.push_back(Unread);
}

bool Tervalon::DependencyList::AppendOnce(const API_Guid& guid, int depth)
{
    if (!positions.Insert(guid, elements.GetSize())) return false;
    elements.Append(guid);
    depths.Append(depth);
    walked.push_back(false);
    if (withKinds) kinds.push_back(Unread);
    return true;
}

namespace {

// The walk of AddChildsOnce, its buffers kept from one element to the next.
class ChildWalk {
public:
    void Run(Tervalon& addon, const API_Guid& guid, int depth, Tervalon::DependencyList& list)
    {
        // Depth first, as a recursion would walk it, without the recursion's stack. The links of the open
        // elements lie one after the other in one buffer, the innermost last.
        Open(guid, depth, list);
        while (!stack_.empty()) {
            Frame& frame = stack_.back();
            if (frame.next >= frame.end) {
                targets_.resize(frame.begin);
                flags_.resize(frame.begin);
                stack_.pop_back();
                continue;
            }
            const API_Guid target = targets_[frame.next];
            const GSFlags flag = flags_[frame.next];
            const int childDepth = frame.depth;
            ++frame.next;
            if (!FollowsChild(flag) && flag != LinkContourSibling) continue;
            if (OnHiddenLayer(target)) continue;
            const GS::UIndex* at = list.positions.Find(target);
            if (at == nullptr) {
                list.Append(target, childDepth);
                if (list.withKinds) list.kinds.back() = addon.GetSubType(target, true);
                Open(target, childDepth + 1, list);  // invalidates `frame`
            } else if (flag != LinkContourSibling) {
                int& recorded = list.depths[*at];
                recorded = std::max(recorded, childDepth);
            }
        }
    }

private:
    struct Frame {
        int depth;  // of the element's dependants
        std::size_t begin, next, end;
    };

    void Open(const API_Guid& element, int childDepth, Tervalon::DependencyList& list)
    {
        const std::size_t begin = targets_.size();
        linked_.Clear();
        ACAPI_Element_GetLinks(element, &linked_);
        for (const API_Guid& to : linked_) {
            GSFlags flag = -1;
            if (ACAPI_Element_GetLinkFlags(element, to, &flag) != NoError) continue;
            targets_.push_back(to);
            flags_.push_back(flag);
        }
        const GS::UIndex* at = list.positions.Find(element);
        if (at != nullptr && !list.walked[*at]) {
            const GS::UIndex from = *at;
            list.walked[from] = true;
            for (std::size_t i = begin; i < targets_.size(); ++i)
                list.links.push_back(Tervalon::DependencyList::Link{from, targets_[i], flags_[i]});
        }
        stack_.push_back(Frame{childDepth, begin, begin, targets_.size()});
    }

    std::vector<Frame> stack_;
    std::vector<API_Guid> targets_;
    std::vector<GSFlags> flags_;
    GS::Array<API_Guid> linked_;
};

}  // namespace

void Tervalon::AddChildsOnce(const API_Guid& guid, int depth, DependencyList& list)
{
    FloorPlanScope floorPlan;
    ChildWalk().Run(*this, guid, depth, list);
}

void Tervalon::AddWithChildsOnce(const API_Guid* roots, std::size_t count, DependencyList& list)
{
    FloorPlanScope floorPlan;
    ChildWalk walk;
    for (std::size_t i = 0; i < count; ++i)
        if (list.AppendOnce(roots[i], 0)) walk.Run(*this, roots[i], 1, list);
}

// ---- recomputing --------------------------------------------------------------------------------------------------

void Tervalon::UpdatePositions(TypVektor<API_Guid>& changed, bool levelSplines, bool skipChanged)
{
    FloorPlanScope floorPlan;
    DependencyList list;
    list.withKinds = true;
    std::unordered_set<API_Guid> changedSet;
    for (GS::UIndex i = 0; i < changed.GetSize(); ++i) {
        const API_Guid guid = changed[i];
        changedSet.insert(guid);
        if (list.Contains(guid)) continue;
        list.Append(guid, 0);
        list.kinds.back() = GetSubType(guid, true);
        AddChildsOnce(guid, 1, list);
    }
    RaiseDependants(list);

    // Ridge lines that share a spot level with a listed ridge line are recomputed with it.
    std::vector<int>& kinds = list.kinds;
    for (GS::UIndex i = 0; i < list.elements.GetSize(); ++i) {
        const API_Guid guid = list.elements[i];
        if (kinds[i] == DependencyList::Unread) kinds[i] = GetSubType(guid, true);
        if (kinds[i] != SubTypeRidgeLine) continue;
        const int depth = list.depths[i];
        for (const API_Guid& spot : GetLinkedElements(guid, LinkParent)) {
            GS::Array<API_Guid> targets;
            ACAPI_Element_GetLinks(spot, &targets);
            for (const API_Guid& other : targets)
                if (!list.Contains(other) && IsSameLib(other, SubTypeRidgeLine, true)) list.Append(other, depth);
        }
    }

    // Depth by depth, in list order within a depth.
    int deepest = 0;
    for (GS::UIndex i = 0; i < list.depths.GetSize(); ++i) deepest = std::max(deepest, list.depths[i]);
    std::vector<GS::UIndex> order(list.elements.GetSize());
    std::vector<GS::UIndex> start(static_cast<std::size_t>(deepest) + 2, 0);
    for (GS::UIndex i = 0; i < list.depths.GetSize(); ++i) ++start[static_cast<std::size_t>(list.depths[i]) + 1];
    for (std::size_t d = 1; d < start.size(); ++d) start[d] += start[d - 1];
    for (GS::UIndex i = 0; i < list.depths.GetSize(); ++i) order[start[static_cast<std::size_t>(list.depths[i])]++] = i;

    for (GS::UIndex i : order) {
        const API_Guid guid = list.elements[i];
        const bool inChanged = changedSet.count(guid) != 0;
        ConnectionData record;
        const bool recompute = !(skipChanged && inChanged) &&
                               CDataStorage::LoadFromElement(guid, record, APIElemMask_FromFloorplan) &&
                               record.connectionType != ConnectionData::ConnNone;
        if (!recompute && kinds[i] != SubTypeSpotLevel) continue;
        // Recomputing changes no link but the parent links of a spot level that lets go of its parents.
        const Links links = ReadLinks(guid);
        if (recompute) {
            GS::Array<API_Element> parents = SortedParents(links, inChanged, list);
            Recompute(*this, guid, record, parents, levelSplines);
        }
        // The point slopes of a spot level start from its level as it now is.
        if (kinds[i] == SubTypeSpotLevel)
            for (GS::UIndex k = 0; k < links.targets.GetSize(); ++k)
                if (links.flags[k] == LinkPointSlope) UpdatePointSlope(links.targets[k]);
    }
}

// ---- decoupling ---------------------------------------------------------------------------------------------------

void Tervalon::DecouplingSpotLevel(const API_Guid& guid)
{
    ConnectionData record;
    if (!CDataStorage::LoadFromElement(guid, record, APIElemMask_FromFloorplan)) return;
    record.connectionType = ConnectionData::ConnNone;
    CDataStorage::SaveToElement(guid, ConnectionData::UserDataVersion, record);

    const Links links = ReadLinks(guid);
    for (GS::UIndex k = 0; k < links.targets.GetSize(); ++k) {
        if (links.flags[k] != LinkParent && links.flags[k] != LinkContourSibling) continue;
        ACAPI_Element_Unlink(guid, links.targets[k]);
        ACAPI_Element_Unlink(links.targets[k], guid);
    }

    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars) != NoError) return;
    UpdateParentXYZParameter(guid, &memo);
    const Int32 count = RARUrud::GetParamIndex("nParent", memo.params);
    if (count >= 0 && (*memo.params)[count].typeMod != API_ParArray) (*memo.params)[count].value.real = 0.0;
    if (!RARUrud::ForceChangeParameters(guid, &memo, APIMemoMask_AddPars, false)) {
        FloorPlanScope floorPlan;
        RARUrud::ForceChangeParameters(guid, &memo, APIMemoMask_AddPars, false);
    }
    ACAPI_DisposeElemMemoHdls(&memo);
}

void Tervalon::DecouplingSpotLevels()
{
    GS::Array<API_Guid> spots;
    for (const API_Neig& neig : SelectedNeigs())
        if (RARUrud::Neig_To_ElemID(neig.neigID) == API_ObjectID && IsSameLib(neig.guid, SubTypeSpotLevel, true))
            spots.Push(neig.guid);
    if (spots.IsEmpty()) return;
    ACAPI_CallUndoableCommand(GS::UniString("Decoupling Spot Levels"), [&]() -> GSErrCode {
        for (const API_Guid& spot : spots) DecouplingSpotLevel(spot);
        return NoError;
    });
}

// ---- stored rules ---------------------------------------------------------------------------------------------------

void Tervalon::ReportUnknownDependencyRules()
{
    FloorPlanScope floorPlan;
    GS::Array<API_Guid> objects;
    ACAPI_Element_GetElemList(API_ObjectID, &objects, APIFilt_None);
    for (const API_Guid& guid : objects) {
        // Spot levels, fall lines and ridge lines carry the dependency record; surfaces carry none.
        const int kind = GetSubType(guid, false);
        if (kind != SubTypeSpotLevel && kind != SubTypeFallLine && kind != SubTypeRidgeLine) continue;
        ConnectionData record;
        if (!CDataStorage::LoadFromElement(guid, record, APIElemMask_FromFloorplan)) continue;
        if (record.connectionType >= ConnectionData::ConnNone && record.connectionType <= ConnectionData::ConnPointSlope) continue;
        ACAPI_WriteReport(ElementName(kind, guid) + " depends on its parents by a rule the add-on does not know (number " +
                              DGLongToString(record.connectionType, 8) +
                              "): it keeps its stored values and does not follow its parents.",
                          false);
    }
}
