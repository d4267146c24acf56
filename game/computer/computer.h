// A computer player: reads the game state and the playfield, and holds for its seat exactly the
// buttons a person would hold. It writes neither the state nor the playfield.
#pragma once

#include "game/computer/grid.h"
#include "game/rules/state.h"

#include <SDL.h>
#include <stdint.h>

enum ComputerLevel { LEVEL_BEGINNER = 0, LEVEL_STRONG = 1 };

// The seat of a computer that does not play.
enum { NO_SEAT = -1 };

// Computer::synced when network play ran frames again and brought the grid up to date pixel by
// pixel: the next frame takes it as a whole read of the playfield, without the read.
enum { COMPUTER_RETRACED = 2 };

// The variant the game gives the computer's generator: the same presses give the same match.
const uint32_t COMPUTER_SEED = 20261216u;

struct Computer {
    int32_t seat;   // PIM, DRAXEL or NO_SEAT
    int32_t level;  // ComputerLevel
    uint32_t random;  // its own generator, so a variant gives the same match every time

    Grid grid;             // the playfield's trails as the computer last saw them
    int32_t synced;        // the grid holds this rally's trails (COMPUTER_RETRACED: and frames were run again)
    int32_t probe_x, probe_y;  // a painted pixel: seen black again, the playfield was wiped
    int32_t last_x[2], last_y[2];  // both points as last seen
    int32_t rally_step;    // match frames seen since the rally start
    int32_t separated;     // the points can no longer reach each other in this rally
    int32_t next_check;    // rally step of the next look for a separation

    // The strong level's counts of the whole field's territory after a segment along each
    // heading (by heading, [0] unused), each made at the rally step in field_counted, or -1.
    int32_t field_score[5];
    int32_t field_counted[5];

    // The beginner's slow reactions: the heading it keeps until it looks again.
    int32_t wanted;
    int32_t next_look;
    int32_t break_step;  // when it leaves the starting line
};

// Seats the computer; NO_SEAT leaves it idle, pressing nothing. Called once by start-up (and by
// the tournament and the tests before each match they play).
void computer_start(Computer* c, int seat, int level, uint32_t variant);

// Starts both computers: in the demo pim's and draxel's, with variants of their own for each of
// the demo's matches (matches: those begun so far); otherwise c[0] in the given seat (NO_SEAT
// for two people) and c[1] in none. Called by the main routine at start-up, when the demo ends
// and when one of its matches ends.
void computers_seat(Computer c[2], int seat, int level, bool demo, int32_t matches);

// The buttons the computer holds in this frame, to be ORed into the frame's button word before
// the input step: in the lobby its choice of normal controls, in a match its steering. Reads
// the playfield (locking it if SDL asks) and the state; changes neither. Called by the frame
// loop once per frame, after the lobby step and before the input step.
uint32_t computer_buttons(Computer* c, const GameState& g, SDL_Surface* playfield);

// A trail pixel that frames run again took off the playfield (painted false) or painted (true);
// nothing for a computer that reads the whole playfield at its next frame anyway. Called by
// rollback_retrace for each pixel a rollback changed.
void computer_retrace_pixel(Computer* c, int32_t x, int32_t y, bool painted);

// Empties the grid, for a rollback that retraces the rally's trails whole; nothing for a computer
// that reads the whole playfield at its next frame anyway. Called by rollback_retrace.
void computer_retrace_clear(Computer* c);

// After frames were run again and their pixels retraced: the next frame takes the grid as a
// whole read of the playfield, starting the rally's counts again as that read does. Called by
// rollback_retrace.
void computer_retraced(Computer* c);
