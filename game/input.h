// Player input: the lobby's scheme choices and quit chord, and steering during a match.
#pragma once

#include "game/state.h"

#include <SDL.h>
#include <stdint.h>

// One control: held when its bit is set in the button word or its key is down.
struct Control {
    uint32_t mask;
    SDLKey key;
};

bool held(const Control& c, uint32_t buttons, const Uint8* keys);

// Applies the lobby's choices; returns true when the quit chord is held, and the caller then
// hands over to the launcher. Called by the input step while no match runs.
bool lobby_input(GameState& g, uint32_t buttons, const Uint8* keys);

// Turns or sets each player's heading by that player's scheme and last-turn memory.
// Called by the input step while a match runs.
void match_input(GameState& g, uint32_t buttons, const Uint8* keys);
