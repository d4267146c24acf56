// How the computer chooses its heading at each level, from its grid, which holds every trail
// pixel painted so far in the rally.
#pragma once

#include "game/computer/mind.h"
#include "game/rules/state.h"

// A beginner's heading: it looks a few pixels ahead, and only every few frames.
// Called by computer_buttons in each match frame of a beginner.
int32_t think_beginner(Computer* c, const GameState& g);

// The strong heading: while the points can reach each other, the move that keeps the most
// territory against the opponent's best reply; once apart, the move that fills its own region
// longest. Called by computer_buttons in each match frame of the strong level.
int32_t think_strong(Computer* c, const GameState& g);

// A number from the computer's own generator, 0 to n - 1.
uint32_t think_random(Computer* c, uint32_t n);
