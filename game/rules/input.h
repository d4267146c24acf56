// Player input over the frame's snapshot: the button word that the button device, the keyboard
// (platform/keyboard), the pads and the computer have all filled, the one input the rules read
// and what a replay records. The lobby's scheme choices and quit chord, steering in a match.
#pragma once

#include "game/rules/state.h"

#include <stdint.h>

// Whether the snapshot holds the quit chord. Called by the lobby input, a playback's controls
// and the pause.
bool quit_chord(uint32_t snapshot);

// The snapshot without the quit chord's controls. Called by the sources, for a chord that left a
// playback and is still held.
uint32_t without_quit_chord(uint32_t snapshot);

// Whether the snapshot holds a player's normal-controls choice (their lobby key). Called by the
// pause, which goes on when a player presses it.
bool normal_choice_held(int player, uint32_t snapshot);

// Every snapshot bit a player's seat reads: the lobby's two choices and the four steering
// controls. Called by network play, where each machine sends only its own seat's presses.
uint32_t seat_controls(int player);

// Applies the lobby's choices; returns true when the quit chord is held, and the caller then
// hands over to the launcher. Called by the input step while no match runs.
bool lobby_input(GameState& g, uint32_t snapshot);

// Turns or sets each player's heading by that player's scheme and last-turn memory.
// Called by the input step while a match runs.
void match_input(GameState& g, uint32_t snapshot);
