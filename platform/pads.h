// Desktop gamepads: each pad holds its player's controls in the frame's button word, the same
// bits the handheld's buttons set, so the rules never learn where a press came from.
#pragma once

#include <SDL.h>
#include <stdint.h>

enum { MAX_PADS = 2 };  // two people: the first pad plays pim, the second draxel

// A pad that plays no seat: with the computer in one seat, only the first pad plays, the
// person's seat.
static const int NO_PAD_SEAT = -1;

// Stick travel, out of 32767, that still counts as the stick at rest.
static const int PAD_DEAD_ZONE = 12000;

// The button numbers, as SDL counts them, of the buttons the game gives a meaning to.
struct PadLayout {
    int normal;  // lobby: choose normal controls
    int rotate;  // lobby: choose rotate controls
    int back;    // held with start: the quit chord
    int start;
    const char* normal_name;  // the buttons' names for the lobby, in the font's letters
    const char* rotate_name;
};

// One pad's state in one frame, as the translation reads it.
struct PadState {
    int axis_x, axis_y;  // the first stick, -32768 to 32767, right and down positive
    Uint8 hat;           // the d-pad, SDL_HAT_* bits
    uint32_t buttons;    // bit n set while button n is held (buttons 0 to 31)
};

struct Pads {
    SDL_Joystick* pad[MAX_PADS];  // null: no pad there
    PadLayout layout[MAX_PADS];
    int seat[MAX_PADS];           // the player each pad plays (0 pim, 1 draxel), or NO_PAD_SEAT
    // Presses seen in SDL's events since the last read, so that a button pressed and released
    // between two frames still counts once: buttons as bits, d-pad directions as SDL_HAT_* bits.
    uint32_t pressed[MAX_PADS];
    Uint8 hat_pressed[MAX_PADS];
};

// The layout of a pad by the name SDL gives it: Linux numbers a pad's buttons in the order of
// their event codes, which puts PlayStation pads' two triggers before their Share and Options.
// A name that says Xbox or Microsoft is an Xbox-style pad, even as "Xbox Wireless Controller".
// Called by pads_open; the tests try it on the common pads' names (null: a nameless pad).
PadLayout pad_layout(const char* name);

// The button word bits that one pad's state holds for the given player (0 pim, 1 draxel).
// Called by pads_read; the tests try it on a table of pad states.
uint32_t pad_controls(const PadState& s, const PadLayout& layout, int player);

// The seat a pad plays, given the computer's seat (-1 for two people): pad i plays player i
// for two people; with the computer the first pad plays the person's seat and the second none.
// Called by pads_open; the tests try every seat.
int pad_seat(int pad, int computer_seat);

// Opens the pads present now and gives each its seat, saying so in one line a pad; a machine
// without pads, or the handheld, leaves both null. Called once by start-up, after SDL is
// initialised.
void pads_open(Pads* p, int computer_seat);

// Takes note of a pad button or d-pad direction pressed in one of SDL's events.
// Called by the event drain with every event.
void pads_event(Pads* p, const SDL_Event* event);

// The controls every pad holds in this frame, or pressed since the last read, as button word
// bits of its seat; 0 without pads.
// Called once per frame by the input step, after the event drain.
uint32_t pads_read(Pads* p);
