// How the screen shows a crash's stand: the window stays as it was just before the crash, with
// each crash point marked in the colour of the player who lost a life there and the lives bars
// already counting the loss. What the rules keep of the stand is theirs (game/rules/stand.h);
// what is on the screen is kept here, by whoever draws.
#pragma once

#include "game/rules/stand.h"

#include <SDL.h>

struct Display;

struct StandView {
    // Network play: the crash's frame is known to both machines, so it may be shown.
    bool confirmed;
    bool marked;  // this stand's marks are on the screen

    StandView() : confirmed(false), marked(false) {}
};

// Marks the crash points on the screen's window, each in its player's trail colour, over the
// window as the frame before the crash showed it, unless confirm_first says the crash waits for
// its confirmation and it has none yet. The one place a crash is shown to the players. Called by
// the frame's compose step in the frame a stand begins, instead of composing the wiped
// playfield, and by network play in a stand's frame once its crash is confirmed.
void stand_marks(StandView* v, const Stand& s, bool confirm_first, SDL_Surface* screen, const unsigned trail[2]);

// One frame of a stand: the screen as the crash left it, shown again. Returns whether a stand
// took the frame, which then runs nothing else. Called by the frame loop once the top of the
// frame has made its changes and the input step has read the machine, before the frame's steps.
bool stand_frame(Stand* s, Display* d);
