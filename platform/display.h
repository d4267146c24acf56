// The display: the 320x240 screen the game draws on, and the present that shows it.
#pragma once

#include <SDL.h>
#include <SDL_framerate.h>

constexpr int SCREEN_W = 320;
constexpr int SCREEN_H = 240;
constexpr int SCREEN_BPP = 16;
constexpr int FRAME_RATE = 40;

struct Display {
    SDL_Surface* screen = nullptr;  // what every layer draws on; 320x240, 16 bits
    FPSmanager fps{};
    long presents = 0;              // how many frames have been shown
};

// Sets the video mode. On failure prints one line naming what failed and returns false.
// Called by start-up.
bool display_open(Display* d);

// Starts the frame-rate manager at FRAME_RATE, sets the caption and hides the cursor.
// Called by start-up, after the pictures are loaded.
void display_start(Display* d);

// Waits for the frame's time, then shows the screen. The only way a frame reaches the player.
// Called by the compose step, the splash sequence and the side panels.
void display_present(Display* d);
