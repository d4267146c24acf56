// The values each field of the game state can hold, for a state that comes from outside the rules.
#pragma once

#include "game/rules/state.h"

// Why no frame of the rules could hold this state, in one line, or null when one could: a lobby,
// a countdown, a match's middle and its end alike. Each value is held to its field's range alone.
// Called by the replay reader and for a network peer's state.
const char* state_fault(const GameState& g);

// As state_fault, and null only for a lobby frame outside any match, with no lives below none:
// where a replay starts. Called by the replay reader.
const char* lobby_state_fault(const GameState& g);
