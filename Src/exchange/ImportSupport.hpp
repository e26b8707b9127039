// What the point import (PointImport.hpp) and the LandXML import (LandXMLImport.hpp) share: the texts
// and alerts of the file commands, the check of the spot-level layer, the open-file dialog, and the
// making of spot levels from the stored default spot level.
#pragma once

#include <initializer_list>

#include "HostApi.hpp"
#include "HostDialogs.hpp"
#include "IO/Location.hpp"

class Tervalon;

namespace ImportSupport {

// String `index` of the file-dialog list (32560) and of the alert list (32550).
GS::UniString FileString(short index);
GS::UniString AlertString(short index);

void ErrorAlert(const GS::UniString& largeText, const GS::UniString& smallText = GS::UniString());
void InformationAlert(const GS::UniString& largeText, const GS::UniString& smallText = GS::UniString());
void WarningAlert(const GS::UniString& largeText, const GS::UniString& smallText = GS::UniString());

// Whether new spot levels can go to the stored default spot level's layer. A hidden layer shows the
// alert of the spot-level commands, a locked one an alert of the same kind; either way false.
bool SpotLevelLayerUsable(short layer);

// The open-file dialog of an import: the host's general entries first, then one group named
// `description` holding one file type per extension (Mac type 'TEXT'), added as a filter and selected
// (filter 1); it starts in `startFolder`, or in the user's documents when that is empty. Panels may be
// put on Dialog() before Invoke (and must be destroyed before this object).
class OpenDialog {
public:
    OpenDialog(const GS::UniString& title, const GS::UniString& description,
               std::initializer_list<const char*> extensions, const GS::UniString& startFolder);
    DG::FileDialog& Dialog() { return dialog_; }
    // Shows the dialog; false when the user cancels. Otherwise the chosen file and the folder the
    // dialog showed last (empty when it has none).
    bool Invoke(IO::Location* chosen, GS::UniString* folder);

private:
    FTM::FileTypeManager manager_;
    DG::FileDialog dialog_;
};

// Spot levels made from the add-on's stored default spot level, one by one, inside an undoable command:
// each takes the stored default's layer and settings, the story of the host's object defaults, a copy
// of the stored default parameter list with "iCategory" and "spot_ID" written, and after its creation a
// fresh dependency record, its parameter script run and the element observer (and, when asked, its
// parent arrows written). The stored default keeps the position, story and level of the last one.
class SpotLevelMaker {
public:
    // The stored default spot level must be up to date (Tervalon::UpdateDefaultElem).
    SpotLevelMaker(Tervalon& addOn, Int32 categoryIndex, bool writeParentArrows);
    ~SpotLevelMaker();
    SpotLevelMaker(const SpotLevelMaker&) = delete;
    SpotLevelMaker& operator=(const SpotLevelMaker&) = delete;

    // A spot level at plan position (x, y) with the absolute height z; an empty identifier takes the
    // next automatic one (an identifier is cut to the 255 units "spot_ID" holds). The new guid, or the
    // null guid when the host refused it (counted in `refused`).
    API_Guid Create(double x, double y, double z, const GS::UniString& identifier = GS::UniString());

    GS::USize created = 0;
    GS::USize refused = 0;

private:
    Tervalon& addOn_;
    API_ElementMemo memo_;
    short story_ = 0;
    double storyLevel_ = 0.0;     // the elevation of story_
    Int32 identifierParam_ = -1;  // "spot_ID" in memo_, when it is a single text
    GSHandle record_ = nullptr;   // the fresh dependency record of each spot level
    bool parentArrows_;  // the parent arrows written (none: a new spot level has no parent)
};

}  // namespace ImportSupport
