/*
 * Holds the context of a surface command while the user decides, then runs the command's second
 * step. A context comes in through the two Store methods or through AskForUpdate, which opens the
 * palette at once or queues the question. DialogHandler turns clicks into Confirm, which picks the
 * step by mode, and then calls AskNext, which acts only once the palette is closed. The methods
 * share mode, done and the stored guids and lists, so these are set before the dialog opens.
 * Parameter and polygon handles are raw and are freed by hand.
 */
#include "ui/TervaSurfacePetPalette.hpp"

#include <algorithm>
#include <cstring>
#include <functional>

#include "core/Tervalon.hpp"
#include "foundation/RARUrud.hpp"
#include "levels/LevelInputs.hpp"
#include "surface/SurfaceElements.hpp"

namespace {

// Texts of the alert and prompt list: title and prompt of each mode.
constexpr short TitleText[3] = {84, 85, 86};
constexpr short PromptText[3] = {87, 88, 89};

// The null guid is turned down before the host is asked. Otherwise the header request decides, so
// an element deleted while the palette was open gives false.
bool Exists(const API_Guid& guid)
{
    API_Elem_Head header{};
    header.guid = guid;
    return !IsNullGuid(guid) && ACAPI_Element_GetHeader(&header, APIElemMask_FromFloorplan) == NoError;
}

// The list without the elements that are gone.
TypVektor<API_Guid> Living(const TypVektor<API_Guid>& list)
{
    // The survivors keep their order, and the list passed in stays as it was.
    TypVektor<API_Guid> living;
    for (GS::UIndex i = 0; i < list.GetSize(); ++i)
        if (Exists(list[i])) living.Append(list[i]);
    return living;
}

}  // namespace

TervaSurfacePetPalette::TervaSurfacePetPalette() : CDialogBase(ResourceId)
{
    paletteGuid = GS::Guid("{5B1E47B8-2E63-4C35-9C65-2A0E8B1F6D39}");
    // The record starts value-initialised, because FreePolygon decides by null handles what there
    // is to release.
    polygon = API_GetPolyType();
}

TervaSurfacePetPalette::~TervaSurfacePetPalette()
{
    FreePolygon();
    DisposeParams();
    // WaitingUpdate has no destructor of its own, so the parameter copies of questions never asked
    // have to be released here.
    for (WaitingUpdate& w : waiting)
        if (w.params != nullptr) ACAPI_DisposeAddParHdl(&w.params);
}

void TervaSurfacePetPalette::DisposeParams()
{
    if (storedParams != nullptr) ACAPI_DisposeAddParHdl(&storedParams);
    storedParams = nullptr;
}

void TervaSurfacePetPalette::FreePolygon()
{
    // A stored boundary element means that the drawn polygon's handles are not the palette's, so
    // they are left alone. For this reason the method must run before boundaryGuid is overwritten:
    // the old value tells who owns the old handles.
    if (!IsNullGuid(boundaryGuid)) return;
    if (polygon.coords != nullptr) BMKillHandle(reinterpret_cast<GSHandle*>(&polygon.coords));
    if (polygon.parcs != nullptr) BMKillHandle(reinterpret_cast<GSHandle*>(&polygon.parcs));
    if (polygon.pends != nullptr) BMKillHandle(reinterpret_cast<GSHandle*>(&polygon.pends));
    if (polygon.zCoords != nullptr) BMKillHandle(reinterpret_cast<GSHandle*>(&polygon.zCoords));
    // With the pointers cleared, a second call finds nothing to free.
    polygon.coords = nullptr;
    polygon.parcs = nullptr;
    polygon.pends = nullptr;
    polygon.zCoords = nullptr;
}

void TervaSurfacePetPalette::StoreReferencesForCreation(int* count, API_Guid* boundary, API_Guid* surface,
                                                        API_GetPolyType* drawn, TypVektor<API_Guid>& candidates)
{
    // The handles of an earlier drawing go with the proposal they belonged to.
    FreePolygon();
    // Only the record is copied, not what its handles point to. With a null boundary the palette
    // now owns them, and the caller must not free them.
    if (drawn != nullptr) polygon = *drawn;
    if (count != nullptr) fillCount = *count;
    boundaryGuid = boundary != nullptr ? *boundary : APINULLGuid;
    surfaceGuid = surface != nullptr ? *surface : APINULLGuid;
    elementList.Clear();
    for (GS::UIndex i = 0; i < candidates.GetSize(); ++i) elementList.Append(candidates[i]);
}

void TervaSurfacePetPalette::StoreReferencesForUpdate(const API_Guid* surface, API_AddParType** params,
                                                      TypVektor<API_Guid>& elements, API_Guid* boundary,
                                                      TypVektor<API_Guid>& newElements)
{
    FreePolygon();
    // An update has no drawn polygon. Without this reset, a null boundary stored next would make
    // FreePolygon treat handles left from a creation as the palette's own.
    polygon = API_GetPolyType();
    boundaryGuid = boundary != nullptr ? *boundary : APINULLGuid;
    surfaceGuid = surface != nullptr ? *surface : APINULLGuid;
    elementList.Clear();
    for (GS::UIndex i = 0; i < elements.GetSize(); ++i) elementList.Append(elements[i]);
    newElementList.Clear();
    for (GS::UIndex i = 0; i < newElements.GetSize(); ++i) newElementList.Append(newElements[i]);
    // The former copy goes first; if params is null, storedParams then stays null.
    DisposeParams();
    if (params != nullptr) RARUrud::BMAddParHandleToAddParHandle(params, &storedParams);
}

bool TervaSurfacePetPalette::AnswerAwaitedAboutAnother(const API_Guid& surface) const
{
    // Once confirmed, a question no longer blocks others, even while its window is still open. The
    // same surface does not block either: its newer question replaces the one shown.
    return GetDialogType() != DialogTypeClosed && !done && (mode == PetPaletteUpdate || mode == PetPaletteChangeLinks) &&
           !IsNullGuid(surfaceGuid) && surfaceGuid != surface;
}

void TervaSurfacePetPalette::AskForUpdate(const API_Guid& surface, API_AddParType** params, TypVektor<API_Guid>& elements,
                                          const API_Guid& boundary, TypVektor<API_Guid>& newElements)
{
    // The queue holds at most one entry for a surface. With A on show and B, C waiting, a new
    // question about B refreshes B's entry and the order stays B, C.
    auto queued = std::find_if(waiting.begin(), waiting.end(), [&](const WaitingUpdate& w) { return w.surface == surface; });
    if (!AnswerAwaitedAboutAnother(surface)) {
        // Asked now: it no longer waits its turn.
        if (queued != waiting.end()) {
            if (queued->params != nullptr) ACAPI_DisposeAddParHdl(&queued->params);
            waiting.erase(queued);
        }
        Ask(surface, params, elements, boundary, newElements);
        return;
    }
    if (queued == waiting.end()) {
        waiting.emplace_back();
        // The iterator is taken afresh because adding an element may have moved the vector's
        // storage.
        queued = waiting.end() - 1;
        queued->surface = surface;
    }
    if (queued->params != nullptr) ACAPI_DisposeAddParHdl(&queued->params);
    // Cleared so that a question without parameters does not keep a pointer to the handle just
    // disposed of.
    queued->params = nullptr;
    if (params != nullptr) RARUrud::BMAddParHandleToAddParHandle(params, &queued->params);
    queued->boundary = boundary;
    queued->elements = elements;
    queued->newElements = newElements;
}

void TervaSurfacePetPalette::Ask(const API_Guid& surface, API_AddParType** params, TypVektor<API_Guid>& elements,
                                 const API_Guid& boundary, TypVektor<API_Guid>& newElements)
{
    // The proposals selected (a ridge line through its 2D line), the palette beside the mouse.
    SurfaceElements::SelectProposed(newElements);
    const DGMousePosData mouse = DGGetMousePosition();
    // The initialisation message reads this position, so it is set before the dialog is made. A
    // mouse at (400, 300) puts the palette at (430, 350).
    positionX = static_cast<short>(mouse.x + 30);
    positionY = static_cast<short>(mouse.y + 50);
    done = false;
    mode = PetPaletteUpdate;
    // A local copy, since the store method takes a non-const pointer and boundary is const here.
    API_Guid fill = boundary;
    StoreReferencesForUpdate(&surface, params, elements, &fill, newElements);
    MakePaletteDialog(Tervalon::PaletteControlFlags);
    Refresh();
}

void TervaSurfacePetPalette::AskNext()
{
    // A question that opens the palette ends the loop, as the dialog is then no longer closed.
    // Entries whose surface is gone are dropped and the next one is tried.
    while (GetDialogType() == DialogTypeClosed && !waiting.empty()) {
        // The entry is copied and removed before asking, so the queue no longer holds the question
        // on show. The copy takes over the params pointer, which leaves one owner.
        WaitingUpdate next = waiting.front();
        waiting.erase(waiting.begin());
        if (Exists(next.surface)) Ask(next.surface, next.params, next.elements, next.boundary, next.newElements);
        // Ask has stored its own deep copy by now, so the queue's handle can go; for a skipped
        // surface it goes just the same.
        if (next.params != nullptr) ACAPI_DisposeAddParHdl(&next.params);
    }
}

bool TervaSurfacePetPalette::Waits(const API_Guid& surface) const
{
    // With the palette closed no question counts as waiting, whatever the queue still holds.
    if (GetDialogType() == DialogTypeClosed || IsNullGuid(surface)) return false;
    if (AskedAbout() == surface) return true;
    return std::any_of(waiting.begin(), waiting.end(), [&](const WaitingUpdate& w) { return w.surface == surface; });
}

API_Guid TervaSurfacePetPalette::AskedAbout() const
{
    // A confirmed question gives the null guid, since done is set before the step runs.
    return GetDialogType() != DialogTypeClosed && !done && mode == PetPaletteUpdate ? surfaceGuid : APINULLGuid;
}

void TervaSurfacePetPalette::ChangeText()
{
    if (GetDialogType() == DialogTypeClosed) return;
    GS::UniString title, prompt;
    if (mode >= PetPaletteCreate && mode <= PetPaletteChangeLinks) {
        const GSResModule own = ACAPI_GetOwnResModule();
        // Modes count from 1 and the text tables from 0: mode 2 reads entry 1, which is title 85
        // and prompt 88. A mode outside the range leaves both texts empty.
        title = RSGetIndString(Tervalon::AlertStringList, TitleText[mode - 1], own);
        prompt = RSGetIndString(Tervalon::AlertStringList, PromptText[mode - 1], own);
    }
    DGSetDialogTitle(dialogId, title);
    DGSetItemText(dialogId, PromptItem, prompt);
}

void TervaSurfacePetPalette::Refresh()
{
    if (GetDialogType() == DialogTypeClosed) return;
    ChangeText();
    DGSetItemVisible(dialogId, RejectAllItem, mode == PetPaletteUpdate);
    DGSetItemVisible(dialogId, CloseItem, mode == PetPaletteChangeLinks);
}

short TervaSurfacePetPalette::DialogHandler(short message, short dialId, short item, long long /*messageData*/)
{
    switch (message) {
        case DG_MSG_INIT:
            done = false;
            DGSetDialogClientPosition(dialId, positionX, positionY);
            Refresh();
            return 0;
        case DG_MSG_CLICK:
            // The close box works in every mode, the close item only for a change of members.
            // Neither runs the stored command.
            if (item == DG_CLOSEBOX || (item == CloseItem && mode == PetPaletteChangeLinks)) {
                DialogStateChanged(dialId, false, false);
                DisposeParams();
                // A proposal given up needs its triangulation no more.
                SurfaceElements::DropKeptTriangulation();
                if (waiting.empty()) return 2;
                // The question next in turn opens in a window of its own, once this one is closed.
                Close();
                // AskNext does nothing while the dialog is open, so Close has to come first.
                AskNext();
                return 0;
            }
            if (item == RejectAllItem && mode == PetPaletteUpdate) {
                // Rejecting is a confirmation with an empty selection: the update still runs, but
                // with none of the proposals selected.
                ACAPI_Element_DeselectAll();
                Confirm(dialId);
                AskNext();
                return 0;
            }
            if (item == ConfirmItem) {
                Confirm(dialId);
                AskNext();
            }
            return 0;
        default:
            return 0;
    }
}

void TervaSurfacePetPalette::RunOnTheSurface(const char* stepName,
                                             const std::function<void(const API_Guid&, API_AddParType**, const API_Guid&)>& step)
{
    // Checked before the undo step is opened, so a deleted surface leaves no empty step behind.
    if (!Exists(surfaceGuid)) {
        Close();
        DisposeParams();
        LevelInputs::InformationAlert("The terrain surface was deleted while the palette waited for an answer: nothing was changed.");
        return;
    }
    // The boundary may have been deleted on its own; the step then gets the null guid instead of a
    // dead one.
    const API_Guid fill = Exists(boundaryGuid) ? boundaryGuid : APINULLGuid;
    const API_Guid surface = surfaceGuid;
    // The surface as it is now: what changed since the proposal (its settings, its category) stays.
    ACAPI_CallUndoableCommand(stepName, [&]() -> GSErrCode {
        // The memo is zeroed so that disposing of it is valid even if the host filled none of it.
        // Both ways out of the command dispose of it, hence params is valid only during the step.
        API_ElementMemo memo;
        std::memset(static_cast<void*>(&memo), 0, sizeof memo);
        if (ACAPI_Element_GetMemo(surface, &memo, APIMemoMask_AddPars) != NoError || memo.params == nullptr) {
            ACAPI_DisposeElemMemoHdls(&memo);
            Close();
            return NoError;
        }
        step(surface, memo.params, fill);
        ACAPI_DisposeElemMemoHdls(&memo);
        return NoError;
    });
}

void TervaSurfacePetPalette::Confirm(short /*dialId*/)
{
    if (addOn == nullptr) return;
    // Set before the step runs, so that AskedAbout and AnswerAwaitedAboutAnother already treat
    // this question as answered.
    done = true;
    switch (mode) {
        case PetPaletteCreate: {
            // A surface to re-create or a boundary that is gone since the proposal leaves nothing to do.
            if (!IsNullGuid(surfaceGuid) && !Exists(surfaceGuid)) {
                Close();
                LevelInputs::InformationAlert("The terrain surface to make again was deleted while the palette waited for an answer: nothing was created.");
                return;
            }
            if (!IsNullGuid(boundaryGuid) && !Exists(boundaryGuid)) {
                Close();
                LevelInputs::InformationAlert("The boundary fill was deleted while the palette waited for an answer: no terrain surface was created.");
                return;
            }
            // (a candidate that is gone is no spot level or ridge line any more: the creation leaves it out)
            const TypVektor<API_Guid> candidates = elementList;
            // A null surfaceGuid passes the checks above and means a new surface; one that is set
            // names the surface to make again.
            addOn->CreateTervaSurfaceAfterInitialization(fillCount, boundaryGuid, surfaceGuid, polygon, candidates);
            return;
        }
        case PetPaletteUpdate: {
            // Both lists are filtered at the moment of the answer, as elements may have been
            // deleted since the question was stored.
            TypVektor<API_Guid> candidates = Living(elementList);
            const TypVektor<API_Guid> proposed = Living(newElementList);
            RunOnTheSurface("Update TervaSurface", [&](const API_Guid& surface, API_AddParType** params, const API_Guid& fill) {
                addOn->UpdateTervaSurfaceSecondHalf(surface, params, candidates, fill, true, proposed, true);
            });
            return;
        }
        case PetPaletteChangeLinks: {
            TypVektor<API_Guid> members = Living(elementList);
            RunOnTheSurface("Change links for TervaSurface", [&](const API_Guid& surface, API_AddParType** params, const API_Guid& fill) {
                addOn->ChangeLinksForTervaSurface(surface, members, params, fill);
            });
            // The stored list follows the filtered one, so a further confirmation in the same
            // palette starts without the deleted members.
            elementList = members;
            return;
        }
        default: return;
    }
}
