// A computer player: reads the game state and the playfield, and holds for its seat exactly the
// buttons a person would hold. It writes neither the state nor the playfield.
#pragma once

#include "game/computer/mind.h"
#include "game/rules/state.h"

#include <SDL.h>
#include <stdint.h>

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
