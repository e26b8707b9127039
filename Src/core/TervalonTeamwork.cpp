// Teamwork reservation and hand-over of groups of tied elements: the closure of an element, the four
// commands of the teamwork palette, the editability check of the category dialog, the reservation hook and
// the module command "GRNE".
#include "core/TervalonTeamwork.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/FloorPlanScope.hpp"
#include "levels/LevelInputs.hpp"
#include "OS/System.hpp"
#include "foundation/RARUrud.hpp"
#include "core/Tervalon.hpp"
#include "foundation/UInterface.hpp"

short toGrantUser = 0;
GS::Array<API_Guid> toGrantElements;
GS::Array<short> toGrantTargets;

// ---- the wait between attempts ------------------------------------------------------------------------------

namespace TervalonTeamwork {

namespace {

void DefaultSleep(Int64 nanoseconds)
{
    // The host's clock stands for the wall clock: a wait lets it run on.
    OS::Sleep(nanoseconds / 1000000);
}

Sleeper& CurrentSleeper()
{
    static Sleeper sleeper = DefaultSleep;
    return sleeper;
}

}  // namespace

void SetSleeper(Sleeper sleeper)
{
    CurrentSleeper() = sleeper ? std::move(sleeper) : Sleeper(DefaultSleep);
}

void ResetSleeper()
{
    CurrentSleeper() = DefaultSleep;
}

void Sleep(Int64 nanoseconds)
{
    CurrentSleeper()(nanoseconds);
}

}  // namespace TervalonTeamwork

// ---- helpers ------------------------------------------------------------------------------------------------

namespace {

// A list that keeps each element once, in the order of first appending.
class GuidList {
public:
    explicit GuidList(GS::Array<API_Guid>& list) : list_(list)
    {
        for (const API_Guid& g : list_) known_.insert(g);
    }
    bool Contains(const API_Guid& g) const { return known_.count(g) != 0; }
    bool AppendOnce(const API_Guid& g)
    {
        if (!known_.insert(g).second) return false;
        list_.Push(g);
        return true;
    }

private:
    GS::Array<API_Guid>& list_;
    std::unordered_set<API_Guid> known_;
};

API_Elem_Head ReadHeader(const API_Guid& guid, GSErrCode* err = nullptr)
{
    API_Elem_Head header{};
    header.guid = guid;
    const GSErrCode e = ACAPI_Element_GetHeader(&header, APIElemMask_FromFloorplan);
    if (err != nullptr) *err = e;
    if (e != NoError) {
        header = API_Elem_Head{};
        header.guid = guid;
    }
    return header;
}

short OwnerOf(const API_Guid& guid)
{
    return ReadHeader(guid).userId;
}

// The first target of the element's links flagged `flag`; null when none.
API_Guid FirstLinked(const API_Guid& guid, LinkFlag flag)
{
    const GS::Array<API_Guid> targets = GetLinkedElements(guid, flag);
    return targets.IsEmpty() ? APINULLGuid : targets[0];
}

// What the closure follows from an element of one kind.
enum class ClosureKind { None, SpotLevel, FallLine, RidgeLine, Surface, Line2D, Fill };

struct Closure {
    Tervalon& addon;
    GuidList list;
    // Elements already expanded: a link between 2D elements (or a self-link) cannot recurse twice.
    std::unordered_set<API_Guid> expanded;

    ClosureKind KindOf(const API_Guid& guid)
    {
        const API_Elem_Head header = ReadHeader(guid);
        switch (header.typeID) {
            case API_ObjectID:
                if (addon.IsSameLib(guid, Tervalon::SubTypeSpotLevel, true)) return ClosureKind::SpotLevel;
                if (addon.IsSameLib(guid, Tervalon::SubTypeFallLine, true)) return ClosureKind::FallLine;
                if (addon.IsSameLib(guid, Tervalon::SubTypeRidgeLine, true)) return ClosureKind::RidgeLine;
                if (addon.IsSameLib(guid, Tervalon::SubTypeSurface, true)) return ClosureKind::Surface;
                return ClosureKind::None;
            case API_PolyLineID:
            case API_SplineID: return ClosureKind::Line2D;
            case API_HatchID: return ClosureKind::Fill;
            default: return ClosureKind::None;
        }
    }

    // Whether a link of that flag is followed from an element of the kind, and the extra element it adds.
    bool Follows(ClosureKind kind, GSFlags flag, const API_Guid& target, API_Guid* extra)
    {
        *extra = APINULLGuid;
        switch (kind) {
            case ClosureKind::SpotLevel:
                switch (flag) {
                    case LinkMemberSurface: *extra = addon.GetFillGuidForTervaSurface(target); return true;
                    case LinkLineGeometry: *extra = addon.GetPolylineGuidForRidgeLine(target); return true;
                    case LinkChild:
                    case LinkContourSibling:
                    case LinkPointSlope: return true;
                    default: return false;
                }
            case ClosureKind::FallLine: return flag == LinkParent;
            case ClosureKind::RidgeLine:
                switch (flag) {
                    case LinkMemberSurface: *extra = addon.GetFillGuidForTervaSurface(target); return true;
                    case LinkRidgeSlope: *extra = addon.GetPolylineGuidForRidgeLine(target); return true;
                    case LinkLineGeometry: return true;
                    default: return false;
                }
            case ClosureKind::Surface:
                switch (flag) {
                    case LinkVolumetrics: *extra = addon.GetFillGuidForTervaSurface(target); return true;
                    case LinkRidgeSlope: *extra = addon.GetPolylineGuidForRidgeLine(target); return true;
                    case LinkPointSlope: return true;
                    default: return false;
                }
            case ClosureKind::Line2D: return flag == LinkChild;
            case ClosureKind::Fill: return flag == LinkMemberSurface;
            default: return false;
        }
    }

    void Expand(const API_Guid& e)
    {
        list.AppendOnce(e);
        if (!expanded.insert(e).second) return;
        const ClosureKind kind = KindOf(e);
        if (kind == ClosureKind::None) return;
        const bool fromLine = kind == ClosureKind::Line2D || kind == ClosureKind::Fill;

        GS::Array<API_Guid> targets;
        if (ACAPI_Element_GetLinks(e, &targets) != NoError) return;
        for (const API_Guid& target : targets) {
            GSFlags flag = 0;
            if (ACAPI_Element_GetLinkFlags(e, target, &flag) != NoError) continue;
            API_Guid extra = APINULLGuid;
            if (!Follows(kind, flag, target, &extra)) continue;
            if (fromLine) {
                Expand(target);  // appended when new; expanded unless it already was
            } else if (!list.Contains(target)) {
                Expand(target);
            }
            if (!IsNullGuid(extra)) list.AppendOnce(extra);
        }
    }
};

// Gathers the closure of every element into one list, each element once.
void GatherGroup(Tervalon& addon, const GS::Array<API_Guid>& elements, GS::Array<API_Guid>& group)
{
    for (const API_Guid& guid : elements) addon.GatherAllAffectedElements(guid, group);
    GuidList all(group);
    for (const API_Guid& guid : elements) all.AppendOnce(guid);
}

// Every object of the four kinds, a ridge line with its 2D line and a surface with its boundary fill.
GS::Array<API_Guid> AllTervalonElements(Tervalon& addon)
{
    GS::Array<API_Guid> objects;
    GS::Array<API_Guid> result;
    GuidList list(result);
    ACAPI_Element_GetElemList(API_ObjectID, &objects);
    for (const API_Guid& guid : objects) {
        const int kind = addon.GetSubType(guid, true);
        if (kind < 0) continue;
        list.AppendOnce(guid);
        API_Guid owned = APINULLGuid;
        if (kind == Tervalon::SubTypeRidgeLine) owned = addon.GetPolylineGuidForRidgeLine(guid);
        if (kind == Tervalon::SubTypeSurface) owned = addon.GetFillGuidForTervaSurface(guid);
        if (!IsNullGuid(owned)) list.AppendOnce(owned);
    }
    return result;
}

// Alert text of a hand-over that failed at every attempt (a string of its own, after the texts of the list
// that other alerts use).
constexpr int kGaveUpText = 101;

// The wait between two attempts; none after the last.
void WaitBeforeNextAttempt(int attempt)
{
    if (attempt < TervalonTeamwork::GrantAttempts) TervalonTeamwork::Sleep(TervalonTeamwork::GrantWaitNanoseconds);
}

// A press of "Reserve selected" or "Release selected" with nothing of the add-on selected.
const char* const SelectToReserveText = "Please select the spot levels, fall lines, ridge lines or TervaSurfaces to reserve.";
const char* const SelectToReleaseText = "Please select the spot levels, fall lines, ridge lines or TervaSurfaces to release.";

bool AnyOwnedByAnotherMember(const GS::Array<API_Guid>& elements, short me)
{
    for (const API_Guid& guid : elements) {
        const short owner = OwnerOf(guid);
        if (owner != 0 && owner != me) return true;
    }
    return false;
}

}  // namespace

// ---- closure and lookups --------------------------------------------------------------------------------------

void Tervalon::GatherAllAffectedElements(const API_Guid& guid, GS::Array<API_Guid>& list)
{
    Closure closure{*this, GuidList(list), {}};
    closure.Expand(guid);
}

API_Guid Tervalon::GetPolylineGuidForRidgeLine(const API_Guid& guid)
{
    return FirstLinked(guid, LinkLineGeometry);
}

API_Guid Tervalon::GetFillGuidForTervaSurface(const API_Guid& guid)
{
    return FirstLinked(guid, LinkSurfaceFill);
}

API_Guid Tervalon::GetTervaSurfaceGuidForFill(const API_Guid& guid)
{
    return FirstLinked(guid, LinkMemberSurface);
}

GS::Array<API_Guid> Tervalon::GatherAllSelectedTervalonGuids()
{
    GS::Array<API_Guid> result;
    GuidList list(result);
    for (const API_Neig& neig : SelectedNeigs()) {
        const API_Elem_Head header = ReadHeader(neig.guid);
        switch (header.typeID) {
            case API_PolyLineID:
            case API_SplineID:
            case API_HatchID: {
                // A line comes with the ridge lines it carries, a fill with its surfaces.
                const SubType linkedKind = header.typeID == API_HatchID ? SubTypeSurface : SubTypeRidgeLine;
                list.AppendOnce(neig.guid);
                GS::Array<API_Guid> targets;
                ACAPI_Element_GetLinks(neig.guid, &targets);
                for (const API_Guid& target : targets)
                    if (IsSameLib(target, linkedKind, true)) list.AppendOnce(target);
                break;
            }
            case API_ObjectID:
                if (GetSubType(neig.guid, true) >= 0) list.AppendOnce(neig.guid);
                break;
            default: break;
        }
    }
    return result;
}

// ---- the four palette commands ----------------------------------------------------------------------------------

void Tervalon::ReserveSelectedTervalonElement()
{
    FloorPlanScope floorPlan;  // the elements live in the floor plan, whatever window is in front
    GS::Array<API_Guid> group;
    GatherGroup(*this, GatherAllSelectedTervalonGuids(), group);
    if (group.IsEmpty()) return LevelInputs::InformationAlert(SelectToReserveText);
    ACAPI_TeamworkControl_ReserveElements(group);
}

void Tervalon::ReleaseSelectedTervalonElement()
{
    FloorPlanScope floorPlan;  // the elements live in the floor plan, whatever window is in front
    GS::Array<API_Guid> group;
    GatherGroup(*this, GatherAllSelectedTervalonGuids(), group);
    if (group.IsEmpty()) return LevelInputs::InformationAlert(SelectToReleaseText);
    ACAPI_TeamworkControl_ReleaseElements(group);
}

void Tervalon::ReserveAllTervalonElements()
{
    FloorPlanScope floorPlan;  // the elements live in the floor plan, whatever window is in front
    const GS::Array<API_Guid> all = AllTervalonElements(*this);
    if (!all.IsEmpty()) ACAPI_TeamworkControl_ReserveElements(all);
}

void Tervalon::ReleaseAllTervalonElements()
{
    FloorPlanScope floorPlan;  // the elements live in the floor plan, whatever window is in front
    const GS::Array<API_Guid> all = AllTervalonElements(*this);
    if (!all.IsEmpty()) ACAPI_TeamworkControl_ReleaseElements(all);
}

bool Tervalon::EveryElementFromSubtypeAndCategoryIsEditable(SubType kind, short category,
                                                            GS::PagedArray<API_Guid, 8u>& list)
{
    UpdateTeamWorkData();
    FloorPlanScope floorPlan;
    const short me = projectInfo.userId;
    bool appended = false;
    auto test = [&](const API_Guid& guid) {
        if (IsNullGuid(guid)) return;
        if (OwnerOf(guid) != me) {
            list.Push(guid);
            appended = true;
        }
    };
    GS::Array<API_Guid> objects;
    ACAPI_Element_GetElemList(API_ObjectID, &objects);
    for (const API_Guid& guid : objects) {
        if (!IsSameLib(guid, kind, true) || GetCategoryIndexForElement(guid) != category) continue;
        test(guid);
        if (kind == SubTypeSurface) test(GetFillGuidForTervaSurface(guid));
        if (kind == SubTypeRidgeLine) test(GetPolylineGuidForRidgeLine(guid));
    }
    return !appended;
}

// ---- the reservation hook and "GRNE" ------------------------------------------------------------------------------

// Owner changes made by a hand-over that did not succeed (its failed attempts and the undoing of a partial
// result). The host reports them like any other reservation change; answering them would start the
// hand-over again (a refused reservation undone by a release, that release undone by a reservation, ...), so
// the hook passes over them. Changes of a successful hand-over are answered as usual: they carry the hand-over
// on to the groups of the elements that just changed hands. Filled by "GRNE"; reports are delivered before
// the next command runs, so each run starts afresh.
static std::vector<std::pair<API_Guid, short>> ignoredChanges;

namespace {

// Takes a change of a failed hand-over out of the list; true when it was one.
bool IsIgnoredChange(const API_Guid& guid, short owner)
{
    for (auto it = ignoredChanges.begin(); it != ignoredChanges.end(); ++it) {
        if (it->first == guid && it->second == owner) {
            ignoredChanges.erase(it);
            return true;
        }
    }
    return false;
}

// The host calls of one hand-over, with the owner changes each made.
class HandOver {
public:
    explicit HandOver(const GS::Array<API_Guid>& elements) : elements_(elements) {}

    template <class Call>
    GSErrCode Run(Call call)
    {
        std::vector<short> before;
        before.reserve(elements_.GetSize());
        for (const API_Guid& guid : elements_) before.push_back(OwnerOf(guid));
        const GSErrCode err = call();
        for (UInt32 i = 0; i < elements_.GetSize(); ++i) {
            const short now = OwnerOf(elements_[i]);
            if (now != before[i]) changes_.emplace_back(elements_[i], now);
        }
        return err;
    }
    // The hand-over did not succeed: its reports are not to be answered.
    void Failed() { ignoredChanges.insert(ignoredChanges.end(), changes_.begin(), changes_.end()); }

private:
    const GS::Array<API_Guid>& elements_;
    std::vector<std::pair<API_Guid, short>> changes_;
};

void ReportGaveUp()
{
    UInterface::AlertBox(DG_WARNING, Tervalon::AlertStringList, 4, kGaveUpText, -1, 1, -1, -1, ACAPI_GetOwnResModule(), 0);
}

}  // namespace

GSErrCode ReservationChangeHandler(const GS::HashTable<API_Guid, short>& reservedIn, const GS::HashSet<API_Guid>& releasedIn,
                                   const GS::HashSet<API_Guid>& /*deleted*/)
{
    if (addOn == nullptr) return NoError;
    GS::HashTable<API_Guid, short> reserved;
    GS::HashSet<API_Guid> released;
    for (const auto& [element, member] : reservedIn)
        if (!IsIgnoredChange(element, member)) reserved.Add(element, member);
    for (const API_Guid& element : releasedIn)
        if (!IsIgnoredChange(element, 0)) released.Add(element);

    if (!reserved.IsEmpty() || !released.IsEmpty()) {
        toGrantUser = 0;
        toGrantElements.Clear();
        toGrantTargets.Clear();
        API_ProjectInfo info;
        RARUrud::GetProjectInfo(&info, true);
        const short me = info.userId;

        // One report may carry changes that decide differently (several members' changes arrive together):
        // the group each deciding element collects goes to that element's target. An element that several
        // decisions collect goes with the last of them.
        std::unordered_map<API_Guid, UInt32> position;  // of each collected element in toGrantElements
        const auto collect = [&](short target, const API_Guid& element, const GS::Array<API_Guid>& closure) {
            toGrantUser = target;
            const auto take = [&](const API_Guid& guid) {
                const auto [it, added] = position.emplace(guid, toGrantElements.GetSize());
                if (added) {
                    toGrantElements.Push(guid);
                    toGrantTargets.Push(target);
                } else {
                    toGrantTargets[it->second] = target;
                }
            };
            take(element);
            for (const API_Guid& guid : closure) take(guid);
        };

        for (const auto& [element, member] : reserved) {
            if (ACAPI_AddOnObject_ExistsObject(element)) continue;
            GS::Array<API_Guid> closure;
            addOn->GatherAllAffectedElements(element, closure);
            for (const API_Guid& guid : closure) {
                const short owner = OwnerOf(guid);
                if ((owner == 0 && member == me) || (owner == me && member != 0)) {
                    // Nobody holds it and the current member took the group, or the current member holds it and
                    // hands the group to the member who reserved.
                    collect(member, element, closure);
                    break;
                }
            }
        }

        for (const API_Guid& element : released) {
            if (ACAPI_AddOnObject_ExistsObject(element)) continue;
            GS::Array<API_Guid> closure;
            addOn->GatherAllAffectedElements(element, closure);
            for (const API_Guid& guid : closure) {
                if (OwnerOf(guid) == me) {
                    collect(0, element, closure);
                    break;
                }
            }
        }

        if (!toGrantElements.IsEmpty()) {
            API_ModulID self;
            ACAPI_GetOwnModuleID(&self);
            ACAPI_Command_CallFromEventLoop(&self, APIModulCmd_GRNE, 1, nullptr, true, nullptr);
        }
    }
    if (addOn->categorySettingsDlg.GetDialogType() != DialogTypeClosed) addOn->categorySettingsDlg.UpdateTWStatus();
    return NoError;
}

namespace {

// Releases, reserves or grants one group (`target` 0, the current member or another member), trying up to
// GrantAttempts times.
void HandOverGroup(short target, const GS::Array<API_Guid>& elements, short me)
{
    HandOver handOver(elements);
    if (target == 0) {
        for (int attempt = 1; attempt <= TervalonTeamwork::GrantAttempts; ++attempt) {
            if (handOver.Run([&] { return ACAPI_TeamworkControl_ReleaseElements(elements); }) == NoError) return;
            if (AnyOwnedByAnotherMember(elements, me)) {
                // Another member already holds part of the group: the rest stays together with the current member.
                handOver.Run([&] { return ACAPI_TeamworkControl_ReserveElements(elements); });
                handOver.Failed();
                return;
            }
            WaitBeforeNextAttempt(attempt);
        }
    } else if (target == me) {
        for (int attempt = 1; attempt <= TervalonTeamwork::GrantAttempts; ++attempt) {
            GS::HashTable<API_Guid, short> conflicts;
            if (handOver.Run([&] { return ACAPI_TeamworkControl_ReserveElements(elements, &conflicts); }) == NoError)
                return;
            if (AnyOwnedByAnotherMember(elements, me)) {
                // Another member holds part of the group: the current member does not keep a part of it either.
                handOver.Run([&] { return ACAPI_TeamworkControl_ReleaseElements(elements); });
                handOver.Failed();
                return;
            }
            WaitBeforeNextAttempt(attempt);
        }
    } else {
        for (int attempt = 1; attempt <= TervalonTeamwork::GrantAttempts; ++attempt) {
            if (handOver.Run([&] { return ACAPI_Element_GrantElements(elements, target); }) != NoError) {
                WaitBeforeNextAttempt(attempt);
                continue;
            }
            bool allGranted = true;
            for (const API_Guid& guid : elements) {
                if (OwnerOf(guid) != target) {
                    allGranted = false;
                    break;
                }
            }
            if (allGranted) return;
            bool sendChanges = false;
            bool receiveChanges = false;
            ACAPI_Interface(APIIo_TeamworkSyncID, &sendChanges, &receiveChanges);
            UInterface::AlertBox(DG_WARNING, Tervalon::AlertStringList, 4, 96, -1, 1, -1, -1, ACAPI_GetOwnResModule(), 0);
        }
    }
    // Every attempt failed: the elements stay as they are, and the member is told so.
    handOver.Failed();
    ReportGaveUp();
}

}  // namespace

GSErrCode GrantElements(GSHandle /*params*/, GSPtr /*resultData*/, bool /*silentMode*/)
{
    ignoredChanges.clear();
    if (addOn == nullptr) return NoError;
    addOn->UpdateTeamWorkData();
    if (toGrantElements.IsEmpty()) return NoError;
    const short me = addOn->projectInfo.userId;
    // One hand-over for each target, in the order of their first elements. The lists stay filled until the
    // next reservation change, whatever the outcome.
    std::vector<std::pair<short, GS::Array<API_Guid>>> groups;
    for (UInt32 i = 0; i < toGrantElements.GetSize(); ++i) {
        const short target = i < toGrantTargets.GetSize() ? toGrantTargets[i] : toGrantUser;
        auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == target; });
        if (group == groups.end()) group = groups.insert(groups.end(), {target, GS::Array<API_Guid>()});
        group->second.Push(toGrantElements[i]);
    }
    for (const auto& [target, elements] : groups) HandOverGroup(target, elements, me);
    return NoError;
}
