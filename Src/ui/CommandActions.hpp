// The buttons shared by a command palette and its page of the main palette: each button calls one
// operation of the add-on object. Buttons whose commands are not in place yet do nothing.
#pragma once

#include "ACAPinc.h"

namespace CommandActions {

// Whether the spot-level texts are shown (model-view option "bShowText" of the option library part;
// false when the part or the parameter is missing).
bool SpotLevelTextsShown();

// The spot-level window's state, on window `dialId`.
void SpotLevelEnable(short dialId);
void SpotLevelIcons(short dialId);

// The actions of each group's items; 0.
short SpotLevel(short item, short dialId, bool onPage);
short FallLine(short item);
short RidgeLine(short item);
short TervaSurface(short item);
short Dependency(short item);
short Teamwork(short item);

}  // namespace CommandActions
