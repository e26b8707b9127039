// The main palette (resource 32465, menu 32500): a roll-down palette of the pages of every command
// group (resources 32435 to 32442, and 32443 in a teamwork project).
#pragma once

#include "foundation/CRollDownDialog.hpp"

class RollDownPalette : public CRollDownDialog {
public:
    static constexpr short ResourceId = 32465;
    static constexpr short FirstPage = 32435;
    static constexpr short TeamworkPage = 32443;
    // The pages from FirstPage on that every project has (the teamwork page follows them).
    static constexpr short CommonPageCount = 8;
    static constexpr short MinimumWidth = 190;
    // The client size of a first opening, and the gaps around the pages' items.
    static constexpr short FirstWidth = 300;
    static constexpr short FirstHeight = 500;
    static constexpr short PageLeftGap = 4;
    static constexpr short PageElemGap = 0;
    static constexpr short PageRowGap = 4;

    RollDownPalette();

    // Rebuilds the page list (titles from string list 32571, the teamwork page in teamwork projects); pages
    // that were in the list keep their open flag. Run each time the palette opens. The add-on's content is
    // not read here: opening the palette loses no setting made since the content was stored, with or
    // without content in the project. Project events read it.
    void InitTabPages() override;
    // Minimum width 190 (widening a narrower palette), category pop-up, controls, spot-level page.
    void Init() override;
    short TabPageHandler(short message, short pageResId, short tabPageId, short item, long long messageData) override;
    void GrowTab(short, short) override {}
    void EnableControls() override;
    void DisableControls() override {}
};
