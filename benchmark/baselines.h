// Baseline opponents for the tournament: simple bots that press their seat's buttons under
// normal controls, reading the playfield directly.
#pragma once

#include "game/rules/state.h"

#include <SDL.h>
#include <cstdint>

enum class Baseline { random_turns, straight_on };

struct BaselineBot {
    Baseline kind;
    int seat;
    uint32_t random;
};

// The buttons the bot holds this frame: its choice of normal controls in the lobby; in a match,
// random_turns turns left or right at random now and then, blind to what lies ahead;
// straight_on keeps its heading until the next pixel is blocked, then turns to the side whose
// free region is larger.
uint32_t baseline_buttons(BaselineBot& b, const GameState& g, SDL_Surface* playfield);
