// The confirmation palette of the surface commands (resource 32466). A surface command that needs the
// user's consent (creation, an update that found new candidates, a change of members) selects what it
// proposes, stores its context here and opens the palette; the user changes the selection in the floor
// plan and confirms, and the palette runs the command's second step with the stored context and the
// user's final selection. Items: 1 the prompt, 2 confirm, 3 close (change of members only), 4 reject
// all (update only).
#pragma once

#include <functional>
#include <vector>

#include "HostApi.hpp"
#include "foundation/CDialogBase.hpp"
#include "foundation/TypVektor.hpp"

enum PetPaletteMode : int {
    PetPaletteCreate = 1,
    PetPaletteUpdate = 2,
    PetPaletteChangeLinks = 3
};

class TervaSurfacePetPalette : public CDialogBase {
public:
    static constexpr short ResourceId = 32466;
    static constexpr short PromptItem = 1;
    static constexpr short ConfirmItem = 2;
    static constexpr short CloseItem = 3;
    static constexpr short RejectAllItem = 4;

    TervaSurfacePetPalette();
    ~TervaSurfacePetPalette() override;

    void EnableControls() override {}
    void DisableControls() override {}

    // The context of a creation: the drawn polygon's record is copied whole (its handles become the
    // palette's when no boundary element is given), the candidates replace the element list.
    void StoreReferencesForCreation(int* fillCount, API_Guid* boundary, API_Guid* surface, API_GetPolyType* polygon,
                                    TypVektor<API_Guid>& candidates);
    // The context of an update or a change of members: the palette keeps its own deep copy of the
    // parameters and its own copies of the lists.
    void StoreReferencesForUpdate(const API_Guid* surface, API_AddParType** params, TypVektor<API_Guid>& elements,
                                  API_Guid* boundary, TypVektor<API_Guid>& newElements);
    // An update of the surface that found new elements asks the user about them: at once (its proposals
    // selected, the palette opened beside the mouse in update mode with the context stored), unless the
    // palette waits for an answer about another surface. Then the question waits its turn behind those
    // asked before it; asked again while it waits, it keeps its turn with the newer context. One question
    // about one surface at a time: an answer applies to the surface it was asked about only.
    void AskForUpdate(const API_Guid& surface, API_AddParType** params, TypVektor<API_Guid>& elements, const API_Guid& boundary,
                      TypVektor<API_Guid>& newElements);
    // Whether an update of the surface waits for the user's answer in the open palette (asked, or waiting
    // its turn). A command that would use the surface says so and changes nothing.
    bool Waits(const API_Guid& surface) const;
    // The surface whose update the open palette asks about now; the null guid when it asks about none.
    API_Guid AskedAbout() const;
    // Title and prompt of the mode.
    void ChangeText();
    // Texts, and the items of the mode: reject all only in update mode, close only in change-links mode.
    void Refresh();
    short DialogHandler(short message, short dialId, short item, long long messageData) override;

    bool done = false;
    PetPaletteMode mode = PetPaletteCreate;
    int fillCount = 0;
    API_Guid boundaryGuid{};
    API_Guid surfaceGuid{};
    API_GetPolyType polygon;
    API_AddParType** storedParams = nullptr;
    TypVektor<API_Guid> elementList;
    TypVektor<API_Guid> newElementList;
    // Where the palette opens (set by the opening command).
    short positionX = 0;
    short positionY = 0;

private:
    // A question of an update waiting its turn: the palette's own copies of the context.
    struct WaitingUpdate {
        API_Guid surface{};
        API_Guid boundary{};
        API_AddParType** params = nullptr;
        TypVektor<API_Guid> elements;
        TypVektor<API_Guid> newElements;
    };

    // Whether the open palette waits for an answer about a surface other than this one.
    bool AnswerAwaitedAboutAnother(const API_Guid& surface) const;
    void Ask(const API_Guid& surface, API_AddParType** params, TypVektor<API_Guid>& elements, const API_Guid& boundary,
             TypVektor<API_Guid>& newElements);
    // Once the palette is closed (its question answered), asks the question next in turn whose surface is
    // still there.
    void AskNext();
    void DisposeParams();
    // Frees the drawn polygon's handles when they are the palette's.
    void FreePolygon();
    void Confirm(short dialId);
    // Runs the second step of an update or a change of members in one undo step, on the stored surface's
    // parameters as they are now (with the stored fill, null when it is gone); closes the palette when the
    // surface is gone.
    void RunOnTheSurface(const char* stepName, const std::function<void(const API_Guid&, API_AddParType**, const API_Guid&)>& step);

    std::vector<WaitingUpdate> waiting;  // in the order asked
};
