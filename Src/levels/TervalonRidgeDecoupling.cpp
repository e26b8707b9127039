// Decoupling ridge lines: a decoupled ridge object keeps its shape, its 2D line and its surfaces but no
// longer follows its spot levels. The selected ridge objects and the ridge objects of the selected
// polylines and splines are decoupled in one undo step.
#include <cstring>

#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"

void Tervalon::DecouplingChildRidges()
{
    GS::Array<API_Guid> ridges;
    for (const API_Neig& neig : SelectedNeigs()) {
        const API_ElemTypeID type = RARUrud::Neig_To_ElemID(neig.neigID);
        if (type == API_ObjectID) {
            // A ridge object selected with its line is decoupled twice, which changes nothing more.
            if (IsSameLib(neig.guid, SubTypeRidgeLine, true)) ridges.Push(neig.guid);
        } else if (type == API_PolyLineID || type == API_SplineID) {
            GS::Array<API_Guid> targets;
            ACAPI_Element_GetLinks(neig.guid, &targets);
            for (const API_Guid& target : targets)
                if (!ridges.Contains(target) && IsSameLib(target, SubTypeRidgeLine, true)) ridges.Push(target);
        }
    }
    if (ridges.IsEmpty()) return;
    ACAPI_CallUndoableCommand(GS::UniString("Decoupling Ridge Lines"), [&]() -> GSErrCode {
        for (const API_Guid& ridge : ridges) DecouplingRidgeLine(ridge);
        return NoError;
    });
}

void Tervalon::DecouplingRidgeLine(const API_Guid& ridge)
{
    ConnectionData record;
    if (!CDataStorage::LoadFromElement(ridge, record, APIElemMask_FromFloorplan)) return;
    // The record, the parent links both ways and the parent arrows go as a spot level's do.
    DecouplingSpotLevel(ridge);
    API_ElementMemo memo;
    std::memset(static_cast<void*>(&memo), 0, sizeof memo);
    if (ACAPI_Element_GetMemo(ridge, &memo, APIMemoMask_AddPars) != NoError) return;
    LevelInputs::SetNumber(memo.params, "bShowParent", 0.0);
    RARUrud::ForceChangeParameters(ridge, &memo, APIMemoMask_AddPars, false);
    ACAPI_DisposeElemMemoHdls(&memo);
}
