// Screen layers around the playfield: splash, frame picture, drifting background, side panels.
#pragma once

#include "gfx/layout.h"

#include <SDL.h>
#include <stdint.h>

struct Display;

// Where the background window lies in the background picture; advanced once per frame.
struct Drift {
    float x;
    float y;
    float step_x;
    float step_y;

    Drift() : x(1.0f), y(1.0f), step_x(0.5f), step_y(0.5f) {}
};

// The largest window offset an SDL_Rect holds (its x and y are signed 16-bit): a picture
// more than this larger than the window is refused as a background.
static const int MAX_DRIFT = 32767;

// Loads a background picture of any size SDL accepts as a 16-bit surface; null, after the line
// "failed to load background.png - ignoring", when there is none to show (missing, unreadable,
// or too large for the window offsets). Called once by start-up.
SDL_Surface* background_load(const char* path);

// Shows the splash in both buffers, holds it 2 s, then fades it toward black over 20 presents.
// A null splash leaves the screen as it is but keeps the timing. Called once by the main
// routine, before the first frame.
void splash_sequence(Display* d, SDL_Surface* splash);

// Draws the frame picture over the whole screen (a null picture draws nothing).
// Called in the first two frames.
void base_layer(Display* d, SDL_Surface* frame);

// Advances the drift and returns the part of a w x h picture the window shows now. A side no
// longer than the window's does not move. The caller keeps w and h within the window plus
// MAX_DRIFT. Called by background_window; the tests follow the drift through it.
SDL_Rect drift_step(Drift& drift, int w, int h);

// Draws the background's window at the window destination, black where the background does not
// reach, and all black without a background, so no stale trail survives a wipe.
// Called first in each compose step.
void background_window(Display* d, SDL_Surface* background, Drift& drift, SDL_Rect* window);

// The markers a lives bar holds: (66 pixels - MARKER_SIZE) / MARKER_PITCH + 1. The rules check
// that a match has no more lives than this.
static const int32_t PANEL_MARKERS_MOST = 7;

// Draws both lives bars with a marker per life, into both display buffers (two presents). A
// count below none draws no markers and one above PANEL_MARKERS_MOST draws a full bar, whatever
// a replay or a peer claims.
// Does nothing without a screen. Called by the rally start.
//
// Each pass also puts back, from the frame picture, the strip of screen just right of the window
// (x 286-289): the playfield is blitted whole and its last columns fall there, outside the
// background window, so a trail that reached the field's last column would otherwise stay on
// the border after the wipe. A null frame picture leaves the strip alone. The markers are filled
// with the players' trail colours.
void side_panels(Display* d, const int32_t lives[2], SDL_Surface* frame = NULL,
                 const unsigned trail[2] = TRAIL_COLOUR);

// Draws the background's window where the last compose step showed it, without moving the
// drift: the window as it stood, under a frame that does not advance. Called by the pause.
void background_still(Display* d, SDL_Surface* background, const Drift& drift, SDL_Rect* window);
