// Match rules: countdown, movement, crashes, lives and rallies.
#pragma once

#include "game/state.h"
#include "gfx/layout.h"

#include <SDL.h>

struct Display;

// Playfield: 256x224; the points move on columns 0..252 and rows 0..223.
constexpr int FIELD_W = PLAYFIELD_W;
constexpr int FIELD_H = PLAYFIELD_H;
constexpr int FIELD_LAST_X = 252;
constexpr int FIELD_LAST_Y = 223;

constexpr int32_t START_X[2] = {86, 166};
constexpr int32_t START_Y = 111;

constexpr Uint32 EMPTY_COLOUR = 0x000000FF;

// Where the rules draw: the playfield (trails and collision map) and the screen (side panels).
struct Surfaces {
    SDL_Surface* playfield;
    Display* display;
    SDL_Surface* frame_picture = nullptr;  // the screen's base layer, also restored at rally starts
};

// The playfield pixel at (x, y), read straight from memory. The caller keeps (x, y) inside.
// Called by the match step's crash test.
Uint16 pixel_read(const SDL_Surface* s, int x, int y);

// Wipes the playfield, shows the lives on the side panels and puts the points at their starts.
// Called at the end of start-up, at match start and after every crash.
void rally_start(GameState& g, const Surfaces& out);

// Begins the countdown once both players have chosen, counts it down, starts the match at 0.
// Called by the frame loop once per lobby frame, between the lobby texts and the digit.
void countdown_step(GameState& g, const Surfaces& out);

// Moves both points a pixel, takes lives for crashes, ends the match, paints the trails.
// Called by the frame loop once per frame while a match runs, after the match input.
void match_step(GameState& g, const Surfaces& out);
