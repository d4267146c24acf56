// Player input: the frame's snapshot of held controls, the lobby's scheme choices and quit
// chord, and steering during a match.
#pragma once

#include "game/state.h"

#include <SDL.h>
#include <stdint.h>

// The frame's snapshot: the button word (device, pads and computer already ORed in) with the
// button bits of every control whose key is down added. It is the one input the rules read, and
// what a replay records. Called by the frame loop once per frame, after the key state is fetched.
uint32_t input_snapshot(uint32_t buttons, const Uint8* keys);

// Whether the snapshot holds the quit chord. Called by the lobby input and a playback's controls.
bool quit_chord(uint32_t snapshot);

// Applies the lobby's choices; returns true when the quit chord is held, and the caller then
// hands over to the launcher. Called by the input step while no match runs.
bool lobby_input(GameState& g, uint32_t snapshot);

// Turns or sets each player's heading by that player's scheme and last-turn memory.
// Called by the input step while a match runs.
void match_input(GameState& g, uint32_t snapshot);
