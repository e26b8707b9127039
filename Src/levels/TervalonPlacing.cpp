// Placing spot levels by clicks, the snapshot of visible spot levels and terrain surfaces that the input
// commands take, snapping to it, and the heights the height palettes show while the cursor moves.
#include <cmath>
#include <cstring>

#include "core/FloorPlanScope.hpp"
#include "core/Tervalon.hpp"
#include "foundation/CDataStorage.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"

namespace {

// Half-width of the match window around the cursor, applied to x and y separately, so it describes
// a small square and not a circle.
constexpr double Coincidence = 0.00001;
constexpr short PlacePrompt = 11;  // the points after the first
const char* const FirstPlacePrompt = "Click the first point; press Esc to finish";
constexpr short PlaceUndoName = 3;
constexpr short HiddenSpotLevelLayerText = 14;

// The snapshot index found at the previous move, for each of the two displays.
int levelDisplayLast = -1;
int contourDisplayLast = -1;

// The contour palette's height field while the cursor moves: the height of a spot level under the
// cursor, disabled, else the typed height once the cursor has left one. The height shown, or `z`.
double ShowContourHeight(ContourPalette& contour, double x, double y, double z, int& last, bool focusOnSpotLevel)
{
    // `last` belongs to the caller, and the value from the previous move must still be in it here:
    // the comparison below detects the moment the cursor leaves a spot level.
    const short dialId = contour.GetDialogID();
    const int i = Tervalon::GetSpotPointIndex(x, y);
    if (i >= 0) {
        z = Tervalon::spotLevels[static_cast<GS::UIndex>(i)].z;
        DGSetItemValDouble(dialId, ContourPalette::HeightItem, z);
    } else if (i != last) {
        // Runs only on the move that leaves a spot level. With `last` 4 and `i` -1 the typed
        // height is put back; on the next move both are -1 and the field is left alone, so a
        // number being typed is not overwritten.
        DGSetItemValDouble(dialId, ContourPalette::HeightItem, contour.height);
    }
    last = i;
    // Over a spot level the field shows that level's height and takes no typing; it opens again as
    // soon as no spot level is under the cursor.
    DGSetItemEnable(dialId, ContourPalette::HeightItem, i < 0);
    if (i < 0 || focusOnSpotLevel) contour.SetFocusOnHeightInput();
    return z;
}

}  // namespace

void Tervalon::PlaceSpotLevels()
{
    if (!UpdateDefaultElem(SubTypeSpotLevel)) return;
    // New spot levels go to the active category's layer: that is the layer that must be visible.
    if (IsLayerHidden(static_cast<short>(categories.GetLayerByGDLIndex(categories.GetActIndex(), SubTypeSpotLevel)))) {
        LevelInputs::LayerHiddenAlert(HiddenSpotLevelLayerText);
        return;
    }
    // Must come before the first click: both the cursor display and the automatic height look up
    // this snapshot. `false` takes the surfaces in as well as the spot levels.
    GatherSpotLevelsAndTervaSurfaces(false);

    const DGMousePosData mouse = DGGetMousePosition();
    // The offset keeps the palette off the point being clicked: a mouse at (400, 300) opens it at
    // (430, 350).
    levelPalette.positionX = static_cast<short>(mouse.x + 30);
    levelPalette.positionY = static_cast<short>(mouse.y + 50);
    levelPalette.MakePaletteDialog(PaletteControlFlags);
    levelPalette.SetFocusOnHeightInput();
    ridgePoints.Clear();
    const GS::UniString undoName = LevelInputs::UndoName(PlaceUndoName);

    for (bool first = true;; first = false) {
        API_GetPointType click;
        const GS::UniString prompt = first ? GS::UniString(FirstPlacePrompt) : LevelInputs::AlertString(PlacePrompt);
        // The input calls `SpotLevelInput` while it waits, which keeps the palette's height
        // current. A false result is the way out of the loop, and the palette is closed there.
        if (!LevelInputs::PointInput(prompt, click, &Tervalon::SpotLevelInput)) {
            levelPalette.Close();
            return;
        }
        // A click the host refuses makes nothing: its step is dropped, the user is told why, and the
        // command goes on (the identifier it took stays taken).
        GSErrCode refusal = NoError;
        // Each click is an undoable command of its own, so undo takes back one spot level at a
        // time. `refusal` is declared outside because the alert is raised after the command has
        // ended.
        ACAPI_CallUndoableCommand(undoName, [&]() -> GSErrCode {
            // A spot level under the click wins over a surface. The height goes into the palette's
            // own field, so it also remains the palette's height for later clicks.
            if (levelPalette.autoHeight) {
                const int i = GetSpotPointIndex(click.pos.x, click.pos.y);
                if (i >= 0)
                    levelPalette.height = spotLevels[static_cast<GS::UIndex>(i)].z;
                else
                    GetTervaSurfaceZ(click.pos.x, click.pos.y, &levelPalette.height);
            }
            const API_Guid guid = CreateSpotLevel(click.pos.x, click.pos.y, levelPalette.height, 1, 0.0, &refusal);
            // Leaves before the record, the script run and the observer, which need an element
            // that exists.
            if (guid == APINULLGuid) return LevelInputs::NothingMade;
            ConnectionData record;
            CDataStorage::SaveToElement(defaultElem[SubTypeSpotLevel].header, ConnectionData::UserDataVersion, record);
            ACAPI_Goodies(APIAny_RunGDLParScriptID, &defaultElem[SubTypeSpotLevel].header);
            UpdateParentXYZParameter(guid, nullptr);
            ACAPI_Element_AttachObserver(guid, 0);
            return NoError;
        });
        if (refusal != NoError)
            LevelInputs::RefusedCreationAlert(LevelInputs::SpotLevelNoun, defaultElem[SubTypeSpotLevel].header.layer, refusal);
        if (levelPalette.keepFocus) levelPalette.SetFocusOnHeightInput();
    }
}

void Tervalon::GatherSpotLevelsAndTervaSurfaces(bool spotLevelsOnly)
{
    // `spotGuids` and `spotLevels` run in parallel, as do `tervaGuids` and
    // `tervaSurfacesTriangles`: index i means the same element in both. All four are emptied even
    // when only spot levels are wanted, so no surfaces remain after such a call.
    spotGuids.Clear();
    spotLevels.Clear();
    tervaGuids.Clear();
    tervaSurfacesTriangles.Clear();
    FloorPlanScope floorPlan;
    GS::Array<API_Guid> objects;
    ACAPI_Element_GetElemList(API_ObjectID, &objects, APIFilt_OnVisLayer);
    for (const API_Guid& guid : objects) {
        API_Elem_Head header;
        header.guid = guid;
        // An object that cannot be read is skipped and the gathering goes on with the next one.
        if (ACAPI_Element_GetHeader(&header) != NoError) continue;
        char unId[256] = {};
        if (ACAPI_Goodies(APIAny_GetElemLibPartUnIdID, &header, unId) != NoError) continue;
        unId[sizeof unId - 1] = 0;
        // Only the first `MainGuidLength` characters count, so objects whose ids differ after that
        // part are still the same kind.
        const auto isKind = [&unId](SubType kind) { return std::strncmp(unId, subType[kind], MainGuidLength) == 0; };
        if (!spotLevelsOnly && isKind(SubTypeSurface)) {
            API_Element surface;
            if (!LevelInputs::ReadElement(guid, surface)) continue;
            API_ElementMemo memo;
            // Zeroed so that the handles are null, and not random, if the memo call fills nothing.
            std::memset(static_cast<void*>(&memo), 0, sizeof memo);
            ACAPI_Element_GetMemo(guid, &memo, APIMemoMask_AddPars);
            TypVektor<Geometry::Triangle3D> triangles;
            GetTrianglesFromTervaSurface(&surface, memo.params, triangles, nullptr);
            // The triangles have been extracted by now, so the memo's handles can be released;
            // this has to happen for every surface in the loop.
            ACAPI_DisposeElemMemoHdls(&memo);
            tervaGuids.Append(guid);
            tervaSurfacesTriangles.Append(triangles);
        } else if (isKind(SubTypeSpotLevel)) {
            API_Element spot;
            // Skipping before either append keeps the two spot arrays aligned.
            if (!LevelInputs::ReadElement(guid, spot)) continue;
            spotGuids.Append(guid);
            // The height is stored as an absolute one, so palette and snapping use it without
            // knowing the object's storey.
            spotLevels.Append(API_Coord3D{spot.object.pos.x, spot.object.pos.y, LevelInputs::AbsoluteHeight(spot)});
        }
    }
}

// Linear search of the snapshot; the first match in list order wins when several spot levels share
// a position, and -1 means none. The bounds are strict: for x = 2.0 an entry at 2.000005 matches,
// one at 2.00002 does not.
int Tervalon::GetSpotPointIndex(double x, double y)
{
    for (GS::UIndex i = 0; i < spotLevels.GetSize(); ++i) {
        const API_Coord3D& e = spotLevels[i];
        if (x - Coincidence < e.x && e.x < x + Coincidence && y - Coincidence < e.y && e.y < y + Coincidence)
            return static_cast<int>(i);
    }
    return -1;
}

void Tervalon::SpotLevelInput(const API_RubberLineInfo* info)
{
    // The returned height is not needed here; the call is made for its effect on the palettes.
    // Focus is set afterwards because the update may have disabled or enabled the height field.
    UpdateZLevel(info);
    if (addOn != nullptr) addOn->levelPalette.SetFocusOnHeightInput();
}

// Starts from the cursor's own z and lets each open palette replace it: first a spot level, then
// with automatic height a surface. The contour palette comes last and passes the height through
// when no spot level is under the cursor.
double Tervalon::UpdateZLevel(const API_RubberLineInfo* info)
{
    double z = info->actCoord.z;
    if (addOn == nullptr) return z;
    const double x = info->actCoord.x, y = info->actCoord.y;

    LevelPalette& level = addOn->levelPalette;
    if (level.GetDialogType() != DialogTypeClosed) {
        const short dialId = level.GetDialogID();
        const int i = GetSpotPointIndex(x, y);
        if (i >= 0) {
            z = spotLevels[static_cast<GS::UIndex>(i)].z;
            DGSetItemValDouble(dialId, LevelPalette::HeightItem, z);
        } else if (level.autoHeight) {
            // Where no surface is found the field keeps the number it already shows.
            if (GetTervaSurfaceZ(x, y, &z)) DGSetItemValDouble(dialId, LevelPalette::HeightItem, z);
        } else if (i != levelDisplayLast) {
            DGSetItemValDouble(dialId, LevelPalette::HeightItem, level.height);
        }
        levelDisplayLast = i;
        // Typing needs both conditions: no spot level under the cursor and automatic height off.
        DGSetItemEnable(dialId, LevelPalette::HeightItem, i < 0 && !level.autoHeight);
    }

    ContourPalette& contour = addOn->contourPalette;
    if (contour.GetDialogType() != DialogTypeClosed) z = ShowContourHeight(contour, x, y, z, levelDisplayLast, true);
    return z;
}

double Tervalon::UpdateContourPaletteZLevel(const API_RubberLineInfo* info)
{
    double z = info->actCoord.z;
    if (addOn == nullptr) return z;
    ContourPalette& contour = addOn->contourPalette;
    if (contour.GetDialogType() == DialogTypeClosed) return z;
    // Uses its own remembered index, separate from that of `UpdateZLevel`, and `false` leaves the
    // focus alone while the cursor is over a spot level.
    return ShowContourHeight(contour, info->actCoord.x, info->actCoord.y, z, contourDisplayLast, false);
}

// Takes the height from the point as given, with no snapping or palette involved; a null point
// does nothing. No refusal pointer is passed, so a failure is reported only as `NothingMade` to
// the undoable command.
void Tervalon::AddSpotLevel(const API_Coord3D* point)
{
    if (point == nullptr) return;
    ACAPI_CallUndoableCommand("Create Spot Level", [&]() -> GSErrCode {
        return CreateSpotLevel(point->x, point->y, point->z, 1, 0.0) != APINULLGuid ? NoError : LevelInputs::NothingMade;
    });
}

void Tervalon::DeleteSpotLevel(const API_Coord3D* /*point*/) {}
