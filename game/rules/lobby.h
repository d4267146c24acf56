// The lobby's texts and the countdown digit, drawn on the playfield.
#pragma once

#include "game/rules/state.h"

#include <SDL.h>

// What each player presses for the lobby's two choices, indexed by Player: a desktop names its
// keys or pads there, at most 8 characters each.
struct ChoiceNames {
    const char* normal[2];
    const char* rotate[2];
};

// Wipes the playfield and draws the welcome, choice, waiting and result lines; the choice lines
// name the handheld's buttons, or what names gives. Called by the frame loop at the start of
// every lobby frame, before the countdown step.
void lobby_texts(const GameState& g, SDL_Surface* playfield, const ChoiceNames* names);

// Draws "3", "2" or "1" in the middle while the countdown runs.
// Called by the frame loop right after the countdown step.
void countdown_digit(const GameState& g, SDL_Surface* playfield);

// The number the countdown shows at this counter: 3, 2 or 1, or 0 when it shows none. Called by
// the countdown's drawing and by the frame's sound effects.
int32_t countdown_number(int32_t counter);

// Draws the digit that the counter shows, as the countdown does, with the playfield's corner
// at (x0, y0) of the surface. Called by countdown_digit, and by the pause's countdown to go on,
// which draws over the screen.
void countdown_digit_at(SDL_Surface* surface, int32_t counter, int x0, int y0);
