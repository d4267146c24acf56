// Screen layers around the playfield: splash, frame picture, drifting background, side panels.
#pragma once

#include <SDL.h>
#include <cstdint>

struct Display;

// The playfield's window on the screen.
constexpr int WINDOW_X = 34;
constexpr int WINDOW_Y = 8;
constexpr int WINDOW_W = 252;
constexpr int WINDOW_H = 224;

// Where the background window lies in the background picture; advanced once per frame.
struct Drift {
    float x = 1.0f;
    float y = 1.0f;
    float step_x = 0.5f;
    float step_y = 0.5f;
};

// Loads a background picture of any size as a 16-bit surface; null (after one line on
// standard output) when there is none to show. Called once by start-up.
SDL_Surface* background_load(const char* path);

// Shows the splash in both buffers, holds it, then fades it toward black.
// Called once by the main routine, before the first frame.
void splash_sequence(Display* d, SDL_Surface* splash);

// Draws the frame picture over the whole screen. Called in the first two frames.
void base_layer(Display* d, SDL_Surface* frame);

// Advances the drift and returns the part of a w x h picture the window shows now.
// Called by background_window; the tests follow the drift through it.
SDL_Rect drift_step(Drift& drift, int w, int h);

// Fills the window from the background (or black without one). Called first in each compose step.
void background_window(Display* d, SDL_Surface* background, Drift& drift, SDL_Rect* window);

// Draws both lives bars with a marker per life, into both display buffers.
// Called by the rally start.
void side_panels(Display* d, const int32_t lives[2]);
