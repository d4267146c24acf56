// The stand after a crash on a desktop: the window stays as it was just before the crash, with
// each crash point marked in the colour of the player who lost a life there and the lives bars
// already counting the loss, for a second before the next rally. Like the pause it is the
// session's: the rules, the computers and the recordings wait, so a playback shows the same
// stand, since it follows from the frames it plays.
#pragma once

#include "game/rules/state.h"

#include <SDL.h>
#include <stdint.h>

// Frames a stand lasts: one second at the game's pace, enough to find a mark and read the lives
// bars, short enough that a match one player loses outright waits seven seconds in all (13 when
// both come down to their last life).
static const int32_t STAND_FRAMES = 40;

struct Stand {
    bool on;            // a desktop with crash_pause not off, and every network match
    int32_t left;       // frames of the stand still to show; 0 when none runs
    bool fresh;         // the stand began in the frame being drawn
    bool crashed[2];    // who lost a life in the crash, by seat
    int32_t x[2], y[2]; // where, in playfield coordinates
    // Network play: a crash is shown only once both machines' presses for its frame are known,
    // since until then the peer's real presses may undo it.
    bool confirm_first;
    bool confirmed;     // the crash's frame is known to both machines
    bool marked;        // this stand's marks are on the screen

    Stand();
};

// After a match step: when a player lost a life in it, notes where each such player crashed
// (from the positions and headings the step began with) and begins a stand. before is the state
// the step began with. Called by the rules' part of the frame.
void stand_after_step(Stand* s, const GameState& before, const GameState& after);

// Marks the crash points on the screen's window, each in its player's trail colour, over the
// window as the frame before the crash showed it, unless the crash waits for its confirmation.
// The one place a crash is shown to the players. Called by the frame's compose step in the
// frame a stand begins, instead of composing the wiped playfield, and by network play in a
// stand's frame once its crash is confirmed.
void stand_marks(Stand* s, SDL_Surface* screen, const unsigned trail[2]);

// Whether a stand begins in the frame being drawn. Called by the compose step.
inline bool stand_fresh(const Stand& s)
{
    return s.fresh;
}

// Ends any stand at once: the world was put elsewhere (a playback began or ended, the demo
// ended). Called by the frame loop at such a change.
void stand_end(Stand* s);

struct Display;

// One frame of a stand: the screen as the crash left it, shown again. Returns whether a stand
// took the frame, which then runs nothing else. Called by the frame loop once the top of the
// frame has made its changes, before the frame's steps.
bool stand_frame(Stand* s, Display* d);
