// Desktop gamepads: each pad holds its player's controls in the frame's button word, the same
// bits the handheld's buttons set, so the rules never learn where a press came from.
#pragma once

#include <SDL.h>
#include <stdint.h>

enum { MAX_PADS = 2 };  // the first pad plays pim, the second draxel

// Stick travel, out of 32767, that still counts as the stick at rest.
static const int PAD_DEAD_ZONE = 12000;

// The button numbers, as SDL counts them, of the buttons the game gives a meaning to.
struct PadLayout {
    int normal;  // lobby: choose normal controls
    int rotate;  // lobby: choose rotate controls
    int back;    // held with start: the quit chord
    int start;
};

// One pad's state in one frame, as the translation reads it.
struct PadState {
    int axis_x, axis_y;  // the first stick, -32768 to 32767, right and down positive
    Uint8 hat;           // the d-pad, SDL_HAT_* bits
    uint32_t buttons;    // bit n set while button n is held (buttons 0 to 31)
};

struct Pads {
    SDL_Joystick* pad[MAX_PADS];  // null: no pad for that player
    PadLayout layout[MAX_PADS];
};

// The layout of a pad by the name SDL gives it: Linux numbers a pad's buttons in the order of
// their event codes, which puts PlayStation pads' two triggers before their Share and Options.
// Called by pads_open; the tests try it on the common pads' names (null: a nameless pad).
PadLayout pad_layout(const char* name);

// The button word bits that one pad's state holds for the given player (0 pim, 1 draxel).
// Called by pads_read; the tests try it on a table of pad states.
uint32_t pad_controls(const PadState& s, const PadLayout& layout, int player);

// Opens the pads present now, the first for pim and the second for draxel; a machine without
// pads, or the handheld, leaves both null. Called once by start-up, after SDL is initialised.
void pads_open(Pads* p);

// The controls every pad holds in this frame, as button word bits; 0 without pads.
// Called once per frame by the input step, after the event drain.
uint32_t pads_read(Pads* p);
