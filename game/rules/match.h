// Match rules: countdown, movement, crashes, lives and rallies.
#pragma once

#include "game/rules/state.h"
#include "gfx/layout.h"

#include <SDL.h>
#include <stddef.h>

struct Display;

// Playfield: 256x224; the points move on columns 0..252 and rows 0..223.
static const int FIELD_W = PLAYFIELD_W;
static const int FIELD_H = PLAYFIELD_H;
static const int FIELD_LAST_X = 252;
static const int FIELD_LAST_Y = 223;

static const int32_t START_X[2] = {86, 166};
static const int32_t START_Y = 111;

static const Uint32 EMPTY_COLOUR = 0x000000FF;

// Where the rules draw: the playfield (trails and collision map) and the screen (side panels).
struct Surfaces {
    SDL_Surface* playfield;
    Display* display;
    SDL_Surface* frame_picture;  // the screen's base layer, also restored at rally starts
    const unsigned* trail;       // each player's trail and lives colour, RGBA

    Surfaces() : playfield(NULL), display(NULL), frame_picture(NULL), trail(TRAIL_COLOUR) {}
    Surfaces(SDL_Surface* field, Display* d, SDL_Surface* frame = NULL)
        : playfield(field), display(d), frame_picture(frame), trail(TRAIL_COLOUR)
    {
    }
};

// The playfield pixel at (x, y), read straight from memory. The caller keeps (x, y) inside and
// holds the surface with field_lock. Called by the match step's crash test.
Uint16 pixel_read(const SDL_Surface* s, int x, int y);

// Makes the playfield's memory safe to read: a surface that may live in video memory must be
// locked, or a read can see a blit half done. Does nothing to a surface that needs no lock.
// Returns false when the pixels cannot be read now. Every field_lock that returned true is
// followed by field_unlock before anything draws on or blits the playfield, since SDL refuses
// to blit a locked surface. Called by the match step and the computer player.
bool field_lock(SDL_Surface* s);
void field_unlock(SDL_Surface* s);

// Wipes the playfield, shows the lives on the side panels and puts the points at their starts.
// Called at the end of start-up, at match start and after every crash.
void rally_start(GameState& g, const Surfaces& out);

// Begins the countdown once both players have chosen, counts it down, starts the match at 0.
// Called by the frame loop once per lobby frame, between the lobby texts and the digit.
void countdown_step(GameState& g, const Surfaces& out);

// Moves both points a pixel, takes lives for crashes, ends the match, paints the trails.
// Called by the frame loop once per frame while a match runs, after the match input.
void match_step(GameState& g, const Surfaces& out);
