// The stand after a crash on a desktop, as the rules carry it: for a second before the next
// rally, no rules run, and the crash points and the players who lost a life there are kept
// for the screen to mark. Like the pause it holds the rules, the computers and the recordings,
// so a playback shows the same stand, since it follows from the frames it plays; a rollback
// saves it and the state hash covers it. How the screen shows it is the drawing layer's.
#pragma once

#include "game/rules/state.h"

#include <stdint.h>

// Frames a stand lasts: one second at the game's pace, enough to find a mark and read the lives
// bars, short enough that a match one player loses outright waits seven seconds in all (13 when
// both come down to their last life).
static const int32_t STAND_FRAMES = 40;

struct Stand {
    bool on;            // a desktop with crash_pause not off, and every network match
    int32_t left;       // frames of the stand still to show; 0 when none runs
    bool crashed[2];    // who lost a life in the crash, by seat
    int32_t x[2], y[2]; // where, in playfield coordinates

    Stand();
};

// After a match step: when a player lost a life in it, notes where each such player crashed
// (from the positions and headings the step began with) and begins a stand. before is the state
// the step began with. Called by the rules' part of the frame.
void stand_after_step(Stand* s, const GameState& before, const GameState& after);

// Whether a stand began in the match step just run: none of its frames has passed yet. Called
// by the frame's compose step, which then shows the crash instead of the wiped playfield.
inline bool stand_begun(const Stand& s)
{
    return s.left == STAND_FRAMES;
}

// Counts off one frame of a stand; whether a stand took the frame, which then runs no rules.
// Called by the frame loop's stand frame before the frame's steps.
bool stand_wait(Stand* s);

// Ends any stand at once: the world was put elsewhere (a playback began or ended, the demo
// ended, a network match began or ended). Called by the frame loop and network play at such a
// change.
void stand_end(Stand* s);
