#include "ui/FallLineSettingsPalette.hpp"

#include <cmath>
#include <initializer_list>

#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "levels/LevelInputs.hpp"

namespace {

// Plan positions closer than this are one position: the pair has no fall.
constexpr double Coincidence = 0.00001;
// How far the fall field moves aside for the ratio's rise field and its label.
constexpr short RatioShift = 47;

Int32 InputMode() { return addOn != nullptr ? addOn->slopeInputMode : SlopePercent; }

double PlanDistance(const API_Element& a, const API_Element& b)
{
    return std::hypot(a.object.pos.x - b.object.pos.x, a.object.pos.y - b.object.pos.y);
}

// +1 when `other` stands strictly higher than `reference`, else -1: the side a new fall keeps.
double Side(double reference, double other) { return other > reference ? 1.0 : -1.0; }

bool AllFinite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

FallLineSettingsPalette::FallLineSettingsPalette() : InputPalette(ResourceId, "{8F507E85-9FC8-42B6-97EF-E3DED467D417}") {}

short FallLineSettingsPalette::DialogHandler(short message, short dialId, short item, long long /*messageData*/)
{
    switch (message) {
        case DG_MSG_INIT:
            Init(dialId);
            return 0;
        case DG_MSG_CLICK:
            return item == DG_CLOSEBOX ? 2 : 0;
        case DG_MSG_CHANGE:
            if (item == FirstHeightItem) ChangeHeight(true);
            if (item == SecondHeightItem) ChangeHeight(false);
            if (item == RiseItem || item == FallItem) ChangeFallPercent();
            // Every change, the held radio's included, shows the pair as it now is.
            Refresh();
            return 0;
        case DG_MSG_GROW: {
            short width = 0, height = 0;
            DGGetDialogClientSize(dialId, DG_CURRENT_SIZE, &width, &height);
            DGSetDialogClientSize(dialId, width, height);
            return 0;
        }
        default:
            return 0;
    }
}

void FallLineSettingsPalette::Init(short dialId)
{
    PlaceOnOpening(dialId, positionX, positionY);
    DGSetCheckedRadio(dialId, HoldGroup, HoldFirstItem);
    Refresh();
}

void FallLineSettingsPalette::Refresh()
{
    if (GetDialogType() == DialogTypeClosed) return;
    const short id = dialogId;
    const Int32 mode = InputMode();
    const short held = DGGetCheckedRadio(id, HoldGroup);
    const GSResModule own = ACAPI_GetOwnResModule();

    API_Element first, second;
    const bool readable =
        LevelInputs::ReadElement(endSpotLevels[0], first) && LevelInputs::ReadElement(endSpotLevels[1], second);
    if (readable) {
        const double z1 = LevelInputs::AbsoluteHeight(first);
        const double z2 = LevelInputs::AbsoluteHeight(second);
        DGSetItemValDouble(id, FirstHeightItem, z1);
        DGSetItemValDouble(id, SecondHeightItem, z2);
        const double distance = PlanDistance(first, second);
        shownFall = distance < Coincidence ? 0.0 : std::fabs(z1 - z2) / distance * 100.0;
        switch (mode) {
            case SlopeRatio: {
                // No fall has no run: a level pair (or one at a single position) shows a run of 0.
                const double run = ratioRise * 100.0 / shownFall;
                DGSetItemValLong(id, RiseItem, ratioRise);
                DGSetItemValDouble(id, FallItem, std::isfinite(run) ? run : 0.0);
                break;
            }
            case SlopePerMille: DGSetItemValDouble(id, FallItem, shownFall * 10.0); break;
            default: DGSetItemValDouble(id, FallItem, shownFall); break;
        }
        DGSetItemImage(id, SecondIconItem, z1 > z2 ? HigherEndIcon : LowerEndIcon, own);
        DGSetItemImage(id, FirstIconItem, z1 > z2 ? LowerEndIcon : HigherEndIcon, own);
        DGSetItemEnable(id, SecondHeightItem, held != HoldSecondItem);
        DGSetItemEnable(id, FirstHeightItem, held != HoldFirstItem);
        DGSetItemEnable(id, FallItem, held != HoldFallItem);
        DGSetItemEnable(id, RiseItem, held != HoldFallItem);
    } else {
        // One of the pair is gone (deleted by changes received, say): nothing to show or to type into.
        shownFall = 0.0;
        for (short item : {FirstHeightItem, SecondHeightItem, FallItem}) DGSetItemValDouble(id, item, 0.0);
        DGSetItemValLong(id, RiseItem, ratioRise);
        for (short item : {FirstHeightItem, SecondHeightItem, FallItem, RiseItem}) DGSetItemEnable(id, item, false);
    }

    for (short item : {HoldFallItem, HoldFirstItem, HoldSecondItem})
        DGSetItemImage(id, item, item == held ? HeldIcon : FreeIcon, own);
    short unitIcon = PercentIcon;
    if (mode == SlopePerMille) unitIcon = PerMilleIcon;
    if (mode == SlopeRatio) unitIcon = RatioIcon;
    DGSetItemImage(id, UnitIconItem, unitIcon, own);

    // The fall field gives way to the rise field and its label in ratio mode, once.
    short left = 0, top = 0, right = 0, bottom = 0;
    DGGetItemRect(id, FallItem, &left, &top, &right, &bottom);
    const bool ratio = mode == SlopeRatio;
    DGSetItemVisible(id, RiseItem, ratio);
    DGSetItemVisible(id, RiseLabelItem, ratio);
    if (ratio && left != fallFieldXRatio) DGMoveGrowItem(id, FallItem, RatioShift, 0, -RatioShift, 0);
    if (!ratio && left != fallFieldXPlain) DGMoveGrowItem(id, FallItem, -RatioShift, 0, RatioShift, 0);
}

double FallLineSettingsPalette::TypedFall()
{
    const short id = dialogId;
    switch (InputMode()) {
        case SlopePercent: return DGGetItemValDouble(id, FallItem);
        case SlopePerMille: return DGGetItemValDouble(id, FallItem) / 10.0;
        case SlopeRatio:
            ratioRise = DGGetItemValLong(id, RiseItem);
            return static_cast<double>(ratioRise) / DGGetItemValDouble(id, FallItem) * 100.0;
        default: return 0.0;
    }
}

GSErrCode FallLineSettingsPalette::DecoupleAndElevate(const API_Guid& spot, double delta)
{
    addOn->DecouplingSpotLevel(spot);
    return LevelInputs::MoveObject(spot, APIEdit_Elevate, API_Coord3D{0.0, 0.0, 0.0}, API_Coord3D{0.0, 0.0, delta});
}

void FallLineSettingsPalette::FollowChanges(TypVektor<API_Guid>& changed, const GS::Array<API_Guid>& decoupled)
{
    addOn->UpdatePositions(changed, true, false);

    // The surfaces that hold a moved spot level or one of its dependants, each once.
    FloorPlanScope floorPlan;
    Tervalon::DependencyList moved;
    for (const API_Guid& spot : decoupled) {
        if (moved.Contains(spot)) continue;
        moved.Append(spot, 0);
        addOn->AddChildsOnce(spot, 0, moved);
    }
    GS::Array<API_Guid> surfaces;
    for (const Tervalon::DependencyList::Link& link : moved.links)
        if (link.flag == LinkMemberSurface && !surfaces.Contains(link.to)) surfaces.Push(link.to);

    GS::Array<API_Guid> volumetrics;
    for (const API_Guid& surface : surfaces) {
        API_Elem_Head header{};
        header.guid = surface;
        if (ACAPI_Element_GetHeader(&header, APIElemMask_FromFloorplan) != NoError) continue;
        addOn->RebuildTervaSurface(surface, &volumetrics);
    }
    for (const API_Guid& surface : volumetrics) addOn->UpdateTervaSurface(surface);
}

void FallLineSettingsPalette::ChangeHeight(bool first)
{
    if (addOn == nullptr || GetDialogType() == DialogTypeClosed) return;
    const short held = DGGetCheckedRadio(dialogId, HoldGroup);
    const API_Guid edited = endSpotLevels[first ? 0 : 1];
    const API_Guid other = endSpotLevels[first ? 1 : 0];
    API_Element editedElement, otherElement;
    // A pair that cannot be read takes no change.
    if (!LevelInputs::ReadElement(edited, editedElement) || !LevelInputs::ReadElement(other, otherElement)) return;

    const double h = DGGetItemValDouble(dialogId, first ? FirstHeightItem : SecondHeightItem);
    const double hE = LevelInputs::AbsoluteHeight(editedElement);
    const double hO = LevelInputs::AbsoluteHeight(otherElement);
    const bool fallHeld = held == HoldFallItem;
    // With the fall held the other end follows at the fall the palette shows (never an infinite one:
    // a pair at one position shows 0).
    const double target = h + shownFall / 100.0 * Side(hE, hO) * PlanDistance(editedElement, otherElement);
    // A height no terrain has (beyond 1,000,000 m either way) is refused: the field shows the pair again.
    if (!AllFinite({h, h - hE}) || !LevelInputs::InTerrainRange(h) ||
        (fallHeld && (!AllFinite({target, target - hO}) || !LevelInputs::InTerrainRange(target))))
        return;

    ACAPI_CallUndoableCommand("Change height", [&]() -> GSErrCode {
        TypVektor<API_Guid> changed;
        GS::Array<API_Guid> decoupled;
        changed.Append(edited);
        if (const GSErrCode err = DecoupleAndElevate(edited, h - hE)) return err;
        decoupled.Push(edited);
        if (fallHeld) {
            changed.Append(other);
            if (const GSErrCode err = DecoupleAndElevate(other, target - hO)) return err;
            decoupled.Push(other);
        }
        FollowChanges(changed, decoupled);
        return NoError;
    });
}

void FallLineSettingsPalette::ChangeFallPercent()
{
    if (addOn == nullptr || GetDialogType() == DialogTypeClosed) return;
    const short held = DGGetCheckedRadio(dialogId, HoldGroup);
    const API_Guid a = endSpotLevels[held == HoldFirstItem ? 0 : 1];
    const API_Guid b = endSpotLevels[held == HoldFirstItem ? 1 : 0];
    const double fall = TypedFall();
    API_Element aElement, bElement;
    if (!LevelInputs::ReadElement(a, aElement) || !LevelInputs::ReadElement(b, bElement)) return;
    // Two spot levels at one plan position have no fall to set.
    const double distance = PlanDistance(aElement, bElement);
    if (distance < Coincidence) return;

    const double hA = LevelInputs::AbsoluteHeight(aElement);
    const double hB = LevelInputs::AbsoluteHeight(bElement);
    const double target = hA + fall / 100.0 * Side(hA, hB) * distance;
    if (!AllFinite({fall, target, target - hB}) || !LevelInputs::InTerrainRange(target)) return;

    ACAPI_CallUndoableCommand("Change fall percent", [&]() -> GSErrCode {
        TypVektor<API_Guid> changed;
        changed.Append(a);
        changed.Append(b);
        if (const GSErrCode err = DecoupleAndElevate(b, target - hB)) return err;
        FollowChanges(changed, GS::Array<API_Guid>{b});
        return NoError;
    });
}
