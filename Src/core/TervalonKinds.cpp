// Element kinds, their library parts and the stored default element of each kind.
#include <cstring>

#include "core/FloorPlanScope.hpp"
#include "levels/LevelInputs.hpp"
#include "foundation/RARUrud.hpp"
#include "core/Tervalon.hpp"

namespace {

// What the settings command of each kind tells a user who selected only elements of other kinds: the
// kind it edits, and how to reach the settings of new elements.
const char* const OtherKindText[Tervalon::SubTypeCount] = {
    "The fall line settings edit fall lines only. Select fall lines, or nothing to edit the settings of new fall lines.",
    "The spot level settings edit spot levels only. Select spot levels, or nothing to edit the settings of new spot levels.",
    "The TervaSurface settings edit TervaSurfaces only. Select TervaSurfaces or their boundary fills, or nothing to edit "
    "the settings of new TervaSurfaces.",
    "The ridge line settings edit ridge lines only. Select ridge lines or their lines, or nothing to edit the settings of "
    "new ridge lines.",
};

// The element's library-part unique identifier into a cleared buffer of 256 characters (empty for
// an element that is not a library-part object or cannot be read).
void ReadUniqueId(const API_Guid& guid, bool switchToFloorPlan, char (&unId)[256])
{
    std::memset(unId, 0, sizeof unId);
    FloorPlanScope scope(switchToFloorPlan);
    API_Elem_Head header{};
    header.guid = guid;
    // The buffer was cleared first, so this early return leaves an empty identifier, which
    // SameMainGuid refuses for every kind.
    if (ACAPI_Element_GetHeader(&header) != NoError) return;
    ACAPI_Goodies(APIAny_GetElemLibPartUnIdID, &header, unId);
    // The last byte is forced to zero, so that strncmp in SameMainGuid cannot run past the buffer
    // even if the identifier fills all 256 characters.
    unId[sizeof unId - 1] = 0;
}

bool SameMainGuid(const char* unId, int kind)
{
    // Only the first MainGuidLength characters are compared, so two library parts whose
    // identifiers differ after that point count as the same kind. An empty identifier never
    // matches.
    return unId[0] != 0 && std::strncmp(unId, Tervalon::subType[kind], Tervalon::MainGuidLength) == 0;
}

// The object tool default, made an object of the library part.
API_Element ObjectDefaultOf(Int32 libInd)
{
    API_Element elem = API_Element();
    elem.header.typeID = API_ObjectID;
    ACAPI_Element_GetDefaults(&elem, nullptr);
    // The type is set once to tell the call which tool's defaults to read, and again afterwards so
    // that the result is an object whatever the call left in the header.
    elem.header.typeID = API_ObjectID;
    elem.object.libInd = libInd;
    return elem;
}

// The library part's own parameter list.
void ReadLibPartParams(Int32 libInd, API_AddParType*** pars)
{
    // The sizes and the count are required by the call and dropped here. The list is written over
    // the caller's handle without freeing it, so the caller must pass a handle that holds nothing
    // and must dispose the new one later.
    double a = 0.0, b = 0.0;
    Int32 count = 0;
    ACAPI_LibPart_GetParams(libInd, &a, &b, &count, pars);
}

}  // namespace

bool Tervalon::IsSameLib(const API_Guid& guid, SubType kind, bool switchToFloorPlan)
{
    // The kind is used as an index into subType, so a value outside 0 to SubTypeCount - 1 is
    // answered with false before the table is touched.
    if (kind < 0 || kind >= SubTypeCount) return false;
    char unId[256];
    ReadUniqueId(guid, switchToFloorPlan, unId);
    return SameMainGuid(unId, kind);
}

int Tervalon::GetSubType(const API_Guid& guid, bool switchToFloorPlan)
{
    char unId[256];
    ReadUniqueId(guid, switchToFloorPlan, unId);
    // The identifier is read once and compared with each kind in turn. The result is an index that
    // fits subType, defaultElem and defaultPars, or -1 for a foreign or unreadable element;
    // callers test for a negative value before using it.
    for (int kind = 0; kind < SubTypeCount; ++kind)
        if (SameMainGuid(unId, kind)) return kind;
    return -1;
}

GS::UniString Tervalon::ElementName(int kind, const API_Guid& guid)
{
    // This wording stays for a kind of -1, so an element that GetSubType does not recognise still
    // gets a readable name with its identifier.
    const char* name = "The 2D element";
    switch (kind) {
        case SubTypeSpotLevel: name = "Spot level"; break;
        case SubTypeFallLine: name = "Fall line"; break;
        case SubTypeRidgeLine: name = "Ridge line"; break;
        case SubTypeSurface: name = "TervaSurface"; break;
        default: break;
    }
    return GS::UniString(name) + " " + APIGuidToString(guid);
}

GS::UniString Tervalon::ElementName(const API_Guid& guid) { return ElementName(GetSubType(guid, false), guid); }

Int32 Tervalon::SearchLibPart(SubType kind, API_LibPart* libPart)
{
    // Zero means not found here, since a valid library part index starts at 1. On each failing
    // path libPart is left as the caller passed it.
    if (kind < 0 || kind >= SubTypeCount) return 0;
    API_LibPart part;
    std::memset(static_cast<void*>(&part), 0, sizeof part);
    // The structure was cleared and the copy stops one character short of the field, so the search
    // text stays terminated.
    std::strncpy(part.ownUnID, subType[kind], sizeof part.ownUnID - 1);
    if (ACAPI_LibPart_Search(&part, false) != NoError || part.index < 1) return 0;
    if (libPart != nullptr) *libPart = part;
    return part.index;
}

bool Tervalon::UpdateDefaultElem(SubType kind)
{
    const Int32 libInd = SearchLibPart(kind);
    if (libInd < 1) return false;
    // Both are references into the stored arrays, so each assignment below changes the default
    // that ChangeDefault later hands to the dialogs.
    API_Element& elem = defaultElem[kind];
    API_AddParType**& pars = defaultPars[kind];

    // A layer other than 0 marks a stored element that was filled before; a blank element has none
    // and is built from the object tool default below.
    bool filled = elem.header.layer != 0;
    if (filled && elem.object.libInd != libInd) {
        // Made for another library part: start again from the library part.
        elem = API_Element();
        if (pars != nullptr) ACAPI_DisposeAddParHdl(&pars);
        filled = false;
    }
    // After the disposal above the handle is expected to be null, so a changed library part takes
    // the branch that reads a new list. A list that is still held is brought up to the loaded
    // library instead, through the same handle.
    if (pars != nullptr)
        RARUrud::UpdateParamsToActualLibrary(libInd, &pars, false);
    else
        ReadLibPartParams(libInd, &pars);
    if (filled) {
        API_Element current;
        current.header.typeID = API_ObjectID;
        // A stored default keeps its settings but follows the floor the object tool has now, so
        // new elements do not land on the floor that was current when it was made.
        if (ACAPI_Element_GetDefaults(&current, nullptr) == NoError) elem.header.floorInd = current.header.floorInd;
        elem.object.libInd = libInd;
    } else {
        elem = ObjectDefaultOf(libInd);
    }
    return true;
}

bool Tervalon::IsLayerHidden(short layer)
{
    API_Attribute attribute;
    attribute.header.typeID = API_LayerID;
    attribute.header.index = layer;
    // A layer that cannot be read counts as visible.
    if (ACAPI_Attribute_Get(&attribute) != NoError) return false;
    return (attribute.header.flags & APILay_Hidden) != 0;
}

// Edits either the selected elements of one kind or its stored default. Both go through the host's
// object tool, so the tool's own defaults are saved, replaced for the dialog and put back. Nothing
// happens when the library part is not loaded.
void Tervalon::ChangeDefault(SubType kind)
{
    API_LibPart libPart;
    const Int32 libInd = SearchLibPart(kind, &libPart);
    if (libInd < 1) return;
    ACAPI_LibPart_Get(&libPart);

    // The selected library-part objects.
    API_SelectionInfo selection;
    GS::Array<API_Guid> objects;
    for (const API_Neig& neig : SelectedNeigs(&selection))
        if (neig.neigID == APINeig_Symb || RARUrud::Neig_To_ElemID(neig.neigID) == API_ObjectID) objects.Push(neig.guid);

    FloorPlanScope floorPlan;
    GS::Array<API_Guid> ofKind;
    for (const API_Guid& guid : objects)
        if (IsSameLib(guid, kind, false)) ofKind.Push(guid);
    // The kinds had to be read inside the scope. With no element of this kind there is no more use
    // for it, so it is restored before the alert or the dialog for new elements appears.
    if (ofKind.IsEmpty()) floorPlan.Restore();
    // Editable elements selected, none of this kind: not this command's selection, and the user is told
    // which kind the command edits.
    if (selection.sel_nElemEdit > 0 && ofKind.IsEmpty()) {
        LevelInputs::InformationAlert(OtherKindText[kind]);
        return;
    }

    UpdateDefaultElem(kind);

    // The object tool's own defaults, put back at the end whichever way the dialog went.
    API_Element toolDefault;
    toolDefault.header.typeID = API_ObjectID;
    API_ElementMemo toolMemo;
    std::memset(static_cast<void*>(&toolMemo), 0, sizeof toolMemo);
    const bool haveToolDefault = ACAPI_Element_GetDefaults(&toolDefault, &toolMemo) == NoError;

    API_Element fullMask;
    ACAPI_ELEMENT_MASK_SETFULL(fullMask);
    {
        API_Element asDefault = defaultElem[kind];
        asDefault.header.typeID = API_ObjectID;
        asDefault.header.variationID = APIVarId_Symb;
        API_ElementMemo memo;
        std::memset(static_cast<void*>(&memo), 0, sizeof memo);
        // The memo only borrows the stored list. It must not be disposed here, because that would
        // free defaultPars[kind] while it is still in use.
        memo.params = defaultPars[kind];
        ACAPI_Element_ChangeDefaults(&asDefault, &memo, &fullMask);
    }

    if (selection.sel_nElem > 0) {
        // The locks the add-on keeps on its objects would refuse the user's edit: lifted for the dialog.
        const GS::Array<API_Guid> relock = UnlockForSettings(kind, ofKind);
        Int32 command = 797;
        ACAPI_Interface(APIIo_EditSelectionSettingsID, &command);
        // The list returned by UnlockForSettings is passed back unchanged, so only what was
        // unlocked for the dialog is handed over for locking.
        RelockAfterSettings(relock);
    } else {
        API_Element element = defaultElem[kind];
        element.header.typeID = API_ObjectID;
        element.header.variationID = APIVarId_Symb;
        API_Element mask;
        ACAPI_ELEMENT_MASK_CLEAR(mask);
        ACAPI_ELEMENT_MASK_SET(mask, API_Elem_Head, variationID);
        ACAPI_ELEMENT_MASK_SET(mask, API_ObjectType, libInd);
        API_ObjectSettingsPars pars;
        pars.elem = &element;
        pars.mask = &mask;
        // The dialog starts on the stored list and may leave another handle in pars.addPars. The
        // comparisons after it decide which of the two handles is kept and which is freed.
        pars.addPars = defaultPars[kind];
        ACAPI_Interface(APIIo_ObjectSettingsID, &pars);
        if (pars.okPressed) {
            // The edit is stored only if the library part is still the one of this kind. Otherwise
            // the user picked another part in the dialog, and the stored default must not become
            // an object of a foreign kind.
            if (element.object.libInd == defaultElem[kind].object.libInd) {
                // The old list is freed only when the dialog returned a different handle; freeing
                // it when both are the same would leave defaultPars[kind] pointing at released
                // memory.
                if (pars.addPars != defaultPars[kind]) {
                    if (defaultPars[kind] != nullptr) ACAPI_DisposeAddParHdl(&defaultPars[kind]);
                    defaultPars[kind] = pars.addPars;
                }
                defaultElem[kind] = element;
            } else if (pars.addPars != nullptr && pars.addPars != defaultPars[kind]) {
                ACAPI_DisposeAddParHdl(&pars.addPars);
            }
        }
    }

    // The saved defaults are written back only if they were read, as a failed read would otherwise
    // overwrite the tool with blank data. This memo owns its handles, unlike the one above, and is
    // disposed.
    if (haveToolDefault) {
        ACAPI_Element_ChangeDefaults(&toolDefault, &toolMemo, &fullMask);
        ACAPI_DisposeElemMemoHdls(&toolMemo);
    }
}

void Tervalon::ShowLibErrorAlert()
{
    const GSResModule own = ACAPI_GetOwnResModule();
    short messageIndex = 0;
    // Each error kind picks its string in AlertStringList, for example kind 1 shows string 6.
    // Another value leaves the index at 0 and the alert appears with its heading and an empty
    // message.
    switch (libErrorKind) {
        case 1: messageIndex = 6; break;
        case 2: messageIndex = 5; break;
        case 3: messageIndex = 7; break;
        default: break;
    }
    const GS::UniString message = messageIndex != 0 ? RSGetIndString(AlertStringList, messageIndex, own) : GS::UniString();
    DGAlert(DG_WARNING, RSGetIndString(AlertStringList, 4, own), message, GS::UniString(),
            RSGetIndString(AlertStringList, 1, own));
}

void Tervalon::Reset()
{
    for (int kind = 0; kind < SubTypeCount; ++kind) {
        // The list is freed before ReadLibPartParams writes a new handle over it; in the other
        // order the old list would leak.
        if (defaultPars[kind] != nullptr) ACAPI_DisposeAddParHdl(&defaultPars[kind]);
        defaultElem[kind] = API_Element();
        const Int32 libInd = SearchLibPart(static_cast<SubType>(kind));
        // A kind whose library part is not found keeps a blank element and no list, and
        // UpdateDefaultElem fills it once the part can be found.
        if (libInd < 1) continue;
        defaultElem[kind] = ObjectDefaultOf(libInd);
        ReadLibPartParams(libInd, &defaultPars[kind]);
    }
}
