// What a desktop session keeps around the rules: the pause with its countdown to go on, the keys
// that a lost focus let go of, and the labels. None of it is the rules' state, nor in the world:
// a paused frame runs no rules and reads no snapshot for them. The main routine holds it beside
// the desktop and hands it to the steps that draw it.
#pragma once

#include "game/desktop/labels.h"

#include <stdint.h>

// The pause: playing, paused, or a positive count of the frames left before play goes on.
static const int32_t PLAYING = 0;
static const int32_t PAUSED = -1;

struct Session {
    bool desktop;          // the handheld has no pause, score or colours of its own
    // What the pause screen names: each player's key that goes on, and the two quit keys.
    const char* go_on_key[2];
    const char* quit_key[2];
    int32_t pause;
    bool pause_asked;      // Esc or a lost focus in a frame that runs the rules: pause after it
    bool release_asked;    // the focus went: what was held counts as up until pressed again
    bool focus_away;       // the window has not got the input focus back yet
    bool screen_drawn;     // the pause screen is on the screen
    int32_t unshown;       // paused frames since the pause screen was last shown
    bool choice_held[2];   // each player's normal-controls choice in the last paused frame
    uint32_t released;     // snapshot bits a lost focus let go of, not yet seen up again
    // The last frame's snapshot as the controls gave it: what was held when the focus went, since
    // an SDL may let go of every key itself before it tells of the lost focus.
    uint32_t last;
    Labels labels;         // what the window says of the run: replay, demo, the last match

    Session();
};
