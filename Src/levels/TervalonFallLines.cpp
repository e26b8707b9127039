// Fall lines: an arrow from the higher of two spot levels to the lower one with the fall between them
// in percent. Heights are absolute (level plus story elevation), so spot levels on different stories
// compare as they stand; the fall line's own level is the higher height less its story's elevation.
#include <cmath>

#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"

namespace {

constexpr short HiddenFallLineLayerText = 15;
constexpr short PickPrompt = 8;
constexpr double Degenerate = 0.00001;
const char* const OnePositionText =
    "The two spot levels lie at one plan position, so the fall between them has no direction. Choose two spot levels apart "
    "from each other.";

// One picked spot level: the snapshot entry at the click when there is one, else the clicked element.
// False when the input is cancelled or the click gives no spot level.
bool PickSpotLevel(API_Guid& spot)
{
    API_GetPointType click;
    if (!LevelInputs::PointInput(LevelInputs::AlertString(PickPrompt), click)) return false;
    if (click.neig.guid == APINULLGuid) return false;
    const int i = Tervalon::GetSpotPointIndex(click.pos.x, click.pos.y);
    if (i >= 0) {
        spot = Tervalon::spotGuids[static_cast<GS::UIndex>(i)];
        return true;
    }
    if (RARUrud::Neig_To_ElemID(click.neig.neigID) != API_ObjectID || !LevelInputs::IsSpotLevel(click.neig.guid)) return false;
    spot = click.neig.guid;
    return true;
}

// Whether two spot levels can carry a fall line: two elements that can be read, apart in plan.
bool UsablePair(const API_Guid& first, const API_Guid& second)
{
    if (first == second) return false;
    API_Element a, b;
    if (!LevelInputs::ReadElement(first, a) || !LevelInputs::ReadElement(second, b)) return false;
    return std::hypot(b.object.pos.x - a.object.pos.x, b.object.pos.y - a.object.pos.y) >= Degenerate;
}

}  // namespace

void Tervalon::PlaceFallLine()
{
    if (!UpdateDefaultElem(SubTypeFallLine)) return;
    API_Element& fallLine = defaultElem[SubTypeFallLine];
    fallLine.object.reflected = false;
    fallLine.header.layer = categories.GetLayerByGDLIndex(categories.GetActIndex(), SubTypeFallLine);
    if (IsLayerHidden(static_cast<short>(fallLine.header.layer))) {
        LevelInputs::LayerHiddenAlert(HiddenFallLineLayerText);
        return;
    }
    GatherSpotLevelsAndTervaSurfaces(true);

    // The first two selected spot levels make the first fall line, when they lie apart.
    const GS::Array<API_Guid> selected = LevelInputs::SelectedSpotLevels();
    API_Guid first = APINULLGuid, second = APINULLGuid;
    if (selected.GetSize() >= 2) {
        if (UsablePair(selected[0], selected[1])) {
            first = selected[0];
            second = selected[1];
        } else {
            LevelInputs::ErrorAlert(GS::UniString(OnePositionText));
        }
    }

    const GS::UniString undoName("Place Fall Line");
    for (;;) {
        if (first != APINULLGuid && second != APINULLGuid) {
            API_Element a, b;
            if (LevelInputs::ReadElement(first, a) && LevelInputs::ReadElement(second, b)) {
                const double heightA = LevelInputs::AbsoluteHeight(a), heightB = LevelInputs::AbsoluteHeight(b);
                const bool secondHigher = heightB > heightA;
                const API_Element& higher = secondHigher ? b : a;
                const API_Element& lower = secondHigher ? a : b;
                const double higherHeight = secondHigher ? heightB : heightA;
                const double lowerHeight = secondHigher ? heightA : heightB;
                const double endX = lower.object.pos.x - higher.object.pos.x;
                const double endY = lower.object.pos.y - higher.object.pos.y;
                const double fall = (higherHeight - lowerHeight) / std::hypot(endX, endY) * 100.0;

                API_Element toolDefault;
                toolDefault.header.typeID = API_ObjectID;
                if (ACAPI_Element_GetDefaults(&toolDefault, nullptr) == NoError) fallLine.header.floorInd = toolDefault.header.floorInd;
                fallLine.object.pos = higher.object.pos;
                fallLine.object.angle = 0.0;
                fallLine.object.reflected = false;
                fallLine.object.level = higherHeight - RARUrud::GetFloorHeight(fallLine.header.floorInd);

                API_ElementMemo memo = LevelInputs::MemoWithParameters(defaultPars[SubTypeFallLine]);
                LevelInputs::SetNumber(memo.params, "startX", 0.0);
                LevelInputs::SetNumber(memo.params, "startY", 0.0);
                LevelInputs::SetNumber(memo.params, "endX", endX);
                LevelInputs::SetNumber(memo.params, "endY", endY);
                LevelInputs::SetNumber(memo.params, "fallpercentage", fall);
                LevelInputs::SetNumber(memo.params, "iCategory", categories.GetActIndex());
                if (std::isfinite(fall) && std::isfinite(fallLine.object.level)) {
                    // A fall line the host refuses makes nothing: its step is dropped and the user is
                    // told why; the command goes on.
                    GSErrCode refusal = NoError;
                    ACAPI_CallUndoableCommand(undoName, [&]() -> GSErrCode {
                        refusal = ACAPI_Element_Create(&fallLine, &memo);
                        if (refusal != NoError) return LevelInputs::NothingMade;
                        const API_Guid guid = fallLine.header.guid;
                        ConnectionData record;
                        record.connectionType = ConnectionData::ConnFallLine;
                        CDataStorage::SaveToElement(fallLine.header, ConnectionData::UserDataVersion, record);
                        LevelInputs::LinkToParents(guid, GS::Array<API_Guid>{first, second});
                        ACAPI_Goodies(APIAny_RunGDLParScriptID, &fallLine.header);
                        ACAPI_Element_AttachObserver(guid, 0);
                        return NoError;
                    });
                    if (refusal != NoError) LevelInputs::RefusedCreationAlert(LevelInputs::FallLineNoun, fallLine.header.layer, refusal);
                }
                ACAPI_DisposeElemMemoHdls(&memo);
            }
            first = second = APINULLGuid;
        }
        if (!PickSpotLevel(first)) return;
        // The second pick must be another spot level, apart from the first in plan: the user is told and
        // picks it again.
        for (;;) {
            if (!PickSpotLevel(second)) return;
            if (UsablePair(first, second)) break;
            LevelInputs::ErrorAlert(GS::UniString(OnePositionText));
        }
    }
}
