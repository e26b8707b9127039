// Spot levels: creation from the stored default spot level, the identifier counter and the cross drawn
// while the user places a spot level's label.
#include <cmath>
#include <cstring>
#include <string>

#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"
#include "levels/SpotLevelIdentifier.hpp"

namespace {

constexpr double DegreesPerRadian = 57.29577951308232;
// Half the extent of the cross in metres, so each stroke spans 0.2 along an axis it runs on.
constexpr double CrossHalfWidth = 0.1;

// The "spot_ID" text parameter of the list; nullptr when the list lacks it.
API_AddParType* IdentifierParameter(API_AddParType** params)
{
    const Int32 i = RARUrud::GetParamIndex("spot_ID", params);
    if (i < 0) return nullptr;
    API_AddParType& p = (*params)[i];
    // A parameter of that name with another type, or an array, counts as absent, because TextOf
    // and SetText work on the single string in uStr.
    return p.typeID == APIParT_CString && p.typeMod != API_ParArray ? &p : nullptr;
}

std::u16string TextOf(const API_AddParType& p)
{
    // Stops at the terminator or at the buffer's end, so a text that fills the buffer without a
    // terminator is not read past it.
    std::size_t n = 0;
    while (n < static_cast<std::size_t>(API_UAddParStrLen) && p.value.uStr[n] != 0) ++n;
    return std::u16string(p.value.uStr, n);
}

void SetText(API_AddParType& p, const std::u16string& text)
{
    const std::size_t n = std::min(text.size(), SpotLevelIdentifier::MaxUnits);
    // The whole buffer is cleared first because TextOf reads up to the first zero: "B1" written
    // over "A10" would otherwise read back as "B10".
    std::memset(p.value.uStr, 0, sizeof p.value.uStr);
    std::memcpy(p.value.uStr, text.data(), n * sizeof(char16_t));
}

}  // namespace

API_Guid Tervalon::CreateSpotLevel(double x, double y, double z, int spotType, double symbolAngle, GSErrCode* error)
{
    GSErrCode ignored = NoError;
    // Bound to the caller's variable or to a local one, so the code below can set the result
    // without testing for null.
    GSErrCode& result = error != nullptr ? *error : ignored;
    // A position or height that is not a number makes no element and takes no identifier.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(symbolAngle)) {
        result = APIERR_BADPARS;
        return APINULLGuid;
    }
    // Kept in a static-callback-readable place before the label prompt starts, since DrawSpotLevel
    // receives no object and takes the cross position from here.
    spotLevelCoord.x = x;
    spotLevelCoord.y = y;
    spotLevelCoord.z = z;
    // The identifier is taken first: taking it refreshes the stored default spot level, which must
    // not undo the position, story, level and layer written below.
    const GS::UniString identifier = GetSpotLevelID(true);

    API_ElementMemo memo = LevelInputs::MemoWithParameters(defaultPars[SubTypeSpotLevel]);
    // A reference, not a copy: position, story, level and layer stay in the stored default after
    // the call, and AddSpotLevelToRidgeLine reads the layer from it when creation is refused.
    API_Element& element = defaultElem[SubTypeSpotLevel];
    element.object.pos.x = x;
    element.object.pos.y = y;
    API_Element toolDefault;
    toolDefault.header.typeID = API_ObjectID;
    // The new element goes to the story of the object tool's defaults; if these can't be read, the
    // stored default's story stays.
    if (ACAPI_Element_GetDefaults(&toolDefault, nullptr) == NoError) element.header.floorInd = toolDefault.header.floorInd;
    // The level is relative to the story: z = 3.2 on a story at height 3.0 gives 0.2.
    element.object.level = z - RARUrud::GetFloorHeight(element.header.floorInd);
    element.header.layer = categories.GetLayerByGDLIndex(categories.GetActIndex(), SubTypeSpotLevel);

    // The stored parameters already hold the successor by now, so the identifier taken above is
    // written over it.
    if (API_AddParType* id = IdentifierParameter(memo.params)) SetText(*id, std::u16string(identifier.ToUStr()));
    LevelInputs::SetNumber(memo.params, "iCategory", categories.GetActIndex());
    LevelInputs::SetNumber(memo.params, "iSpotType", spotType);
    // The angle arrives in radians and the parameter takes degrees: 1.5708 becomes about 90.
    LevelInputs::SetNumber(memo.params, "symbolAngle", symbolAngle * DegreesPerRadian);

    if (placeTextInteractively) {
        API_GetPointType label;
        SetCursor(label, APICursor_XPoint);
        // Cancelling the prompt only skips the label offset; the spot level is still created. The
        // offset is relative to the spot, so x = 2.0 with a click at 2.5 stores 0.5.
        if (ACAPI_Interface(APIIo_GetPointID, &label, reinterpret_cast<void*>(&Tervalon::DrawSpotLevel)) == NoError) {
            LevelInputs::SetNumber(memo.params, "X_text_out", label.pos.x - x);
            LevelInputs::SetNumber(memo.params, "Y_text_out", label.pos.y - y);
        }
    }

    result = ACAPI_Element_Create(&element, &memo);
    ACAPI_DisposeElemMemoHdls(&memo);
    return result == NoError ? element.header.guid : APINULLGuid;
}

GS::UniString Tervalon::GetSpotLevelID(bool advance, bool refreshDefault)
{
    GS::UniString result;
    if (refreshDefault && !UpdateDefaultElem(SubTypeSpotLevel)) return result;
    if (const API_AddParType* id = IdentifierParameter(defaultPars[SubTypeSpotLevel]))
        result = GS::UniString(TextOf(*id));
    // The text was read before this step, so the caller gets the current identifier and the next
    // call gets its successor. No second refresh is requested here.
    if (advance) IncreaseSpotLevelID(false);
    return result;
}

void Tervalon::IncreaseSpotLevelID(bool refreshDefault)
{
    if (refreshDefault && !UpdateDefaultElem(SubTypeSpotLevel)) return;
    API_AddParType* id = IdentifierParameter(defaultPars[SubTypeSpotLevel]);
    if (id == nullptr) return;
    // An identifier whose successor would not fit stays as it is.
    if (const auto next = SpotLevelIdentifier::Next(TextOf(*id))) SetText(*id, *next);
}

void Tervalon::DrawSpotLevel(const API_RubberLineInfo* /*info*/)
{
    const double x = spotLevelCoord.x, y = spotLevelCoord.y, z = spotLevelCoord.z;
    const double d = CrossHalfWidth;
    // Two diagonals in the horizontal plane at z and one vertical stroke, all crossing at the spot
    // position.
    const API_RubberLineType lines[3] = {
        {API_Coord3D{x - d, y + d, z}, API_Coord3D{x + d, y - d, z}, 2},
        {API_Coord3D{x + d, y + d, z}, API_Coord3D{x - d, y - d, z}, 2},
        {API_Coord3D{x, y, z + d}, API_Coord3D{x, y, z - d}, 2},
    };
    for (const API_RubberLineType& line : lines) ACAPI_Interface(APIIo_DrawRubberLineID, const_cast<API_RubberLineType*>(&line));
}

void Tervalon::SetCursor(API_GetPointType& pointInfo, API_CursorFormID form)
{
    pointInfo.changeCursor = true;
    API_CursorSet& set = pointInfo.cursorSet;
    // Every listed slot gets the same form, so the cursor keeps its shape whichever of these it
    // passes over.
    for (API_CursorFormID* slot : {&set.nothingOnCursor, &set.pointOnCursor, &set.lineOnCursor, &set.refPointOnCursor,
                                   &set.crossOnCursor, &set.normalOnCursor, &set.tangentOnCursor, &set.surfaceOnCursor,
                                   &set.refLineOnCursor, &set.arcOnCursor, &set.hotspotOnCursor})
        *slot = form;
}
