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

// What part of a pad plays a seat: the whole pad, or one half of a pad two people share as
// they shared the handheld (pim the d-pad, stick and left shoulders; draxel the face buttons and
// right shoulders).
enum PadPart { PAD_WHOLE, PAD_LEFT_HALF, PAD_RIGHT_HALF };

// A pad read through SDL 2's game-controller mappings (sdl12-compat) numbers its buttons by
// meaning, the same on every pad: these, then the d-pad as buttons; its triggers are axes.
enum PadButton {
    PAD_A, PAD_B, PAD_X, PAD_Y,  // south, east, west and north face buttons
    PAD_BACK, PAD_GUIDE, PAD_START, PAD_LEFT_STICK, PAD_RIGHT_STICK, PAD_L1, PAD_R1,
    PAD_DPAD_UP, PAD_DPAD_DOWN, PAD_DPAD_LEFT, PAD_DPAD_RIGHT,
    PAD_L2 = 32, PAD_R2 = 33  // the triggers, read from their axes, never a button number
};
enum { PAD_TRIGGER_LEFT_AXIS = 4, PAD_TRIGGER_RIGHT_AXIS = 5 };

// The button numbers, as SDL counts them, of the buttons the game gives a meaning to.
struct PadLayout {
    int normal;  // lobby: choose normal controls
    int rotate;  // lobby: choose rotate controls
    int back;    // held with start: the quit chord
    int start;
    const char* normal_name;  // the buttons' names for the lobby, in the font's letters
    const char* rotate_name;
    bool by_meaning;          // numbered as PadButton: the d-pad and the guide button known too
    int part;                 // PadPart; only a pad numbered by meaning is ever shared
};

// One pad's state in one frame, as the translation reads it.
struct PadState {
    int axis_x, axis_y;  // the first stick, -32768 to 32767, right and down positive
    Uint8 hat;           // the d-pad, SDL_HAT_* bits
    uint32_t buttons;    // bit n set while button n is held (buttons 0 to 31)
    int trigger_left, trigger_right;  // 0 at rest to 32767; pads numbered by meaning only
};

// One entry a seat's pad. Two people on one pad make two entries of the same pad, each with
// its half's layout.
struct Pads {
    SDL_Joystick* pad[MAX_PADS];  // null: no pad there
    int index[MAX_PADS];          // the pad's number, as SDL counts them
    PadLayout layout[MAX_PADS];
    int seat[MAX_PADS];           // the player each pad plays (0 pim, 1 draxel), or NO_PAD_SEAT
    // Presses seen in SDL's events since the last read, so that a button pressed and released
    // between two frames still counts once: buttons as bits, d-pad directions as SDL_HAT_* bits.
    uint32_t pressed[MAX_PADS];
    Uint8 hat_pressed[MAX_PADS];
    bool leaving;  // the exit chord of a pad numbered by meaning has asked SDL to quit
};

// The layout of a pad by the name SDL gives it: Linux numbers a pad's buttons in the order of
// their event codes, which puts PlayStation pads' two triggers before their Share and Options.
// A name that says Xbox or Microsoft is an Xbox-style pad, even as "Xbox Wireless Controller".
// Called by pads_open; the tests try it on the common pads' names (null: a nameless pad).
PadLayout pad_layout(const char* name);

// The layout of a pad numbered by meaning, for the whole pad or one half (PadPart).
// Called by pads_open; the tests try it on a table of pad states.
PadLayout pad_layout_by_meaning(int part);

// Whether the game's SDL 1.2 is sdl12-compat told to hand over SDL 2's game controllers
// (SDL12COMPAT_USE_GAME_CONTROLLERS), whose buttons are numbered by meaning.
// Called by pads_open.
bool pads_by_meaning();

// Whether a pad's state holds the chord that leaves the game at any time, as the handhelds'
// launchers leave a game: Select and Start, or Guide and Start, on a pad numbered by meaning.
// Called by pads_read; the tests try it on a table of pad states.
bool pad_exit_chord(const PadState& s, const PadLayout& layout);

// The button word bits that one pad's state holds for the given player (0 pim, 1 draxel).
// Called by pads_read; the tests try it on a table of pad states.
uint32_t pad_controls(const PadState& s, const PadLayout& layout, int player);

// The seat a pad plays, given the computer's seat (-1 for two people): pad i plays player i
// for two people; with the computer the first pad plays the person's seat and the second none.
// Called by pads_open; the tests try every seat.
int pad_seat(int pad, int computer_seat);

// Opens the pads present now and gives each its seat, saying so in one line a pad; a machine
// without pads, or the handheld, leaves both null. Two people and one pad numbered by meaning:
// the pad is shared, one half each. Called once by start-up, after SDL is initialised.
void pads_open(Pads* p, int computer_seat);

// Takes note of a pad button or d-pad direction pressed in one of SDL's events.
// Called by the event drain with every event.
void pads_event(Pads* p, const SDL_Event* event);

// The controls every pad holds in this frame, or pressed since the last read, as button word
// bits of its seat; 0 without pads. A pad numbered by meaning that holds the exit chord posts
// SDL_QUIT once, which leaves the game, saving what is recorded, in a match too.
// Called once per frame by the input step, after the event drain.
uint32_t pads_read(Pads* p);
