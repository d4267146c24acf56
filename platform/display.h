// The display: the 320x240 screen the game draws on, and the present that shows it.
#pragma once

#include <SDL.h>
#include <SDL_framerate.h>

static const int SCREEN_W = 320;
static const int SCREEN_H = 240;
static const int SCREEN_BPP = 16;
static const int FRAME_RATE = 40;

// Room left on a desktop for the window's frame and the desktop's own panels.
static const int DESKTOP_MARGIN_W = 40;
static const int DESKTOP_MARGIN_H = 80;

struct Display {
    SDL_Surface* screen;  // what every layer draws on; 320x240, 16 bits
    FPSmanager fps;
    long presents;        // how many frames have been shown
    SDL_Surface* window;  // what the player sees: the screen itself, or scale times it
    int scale;            // window pixels per screen pixel, in each direction

    Display() : screen(NULL), fps(), presents(0), window(NULL), scale(1) {}
};

// Whether SDL's video is up on a driver that shows the game. The desktop takes a text-mode or
// headless driver only when the player named it in SDL_VIDEODRIVER; otherwise, or when the
// video did not start at all, it prints one line naming the reason and returns false. The
// handheld takes whatever SDL_Init gave it. Called by start-up right after SDL_Init.
bool display_video_ready();

// Sets the video mode. On failure prints one line naming what failed and returns false.
// Called by start-up.
bool display_open(Display* d);

// Starts the frame-rate manager at FRAME_RATE, sets the caption and hides the cursor.
// Called by start-up, after the pictures are loaded.
void display_start(Display* d);

// Waits for the frame's time, then shows the screen. The only way a frame reaches the player.
// Called by the compose step, the splash sequence and the side panels.
void display_present(Display* d);

// The largest whole multiple of the screen that fits a desktop of the given size with room
// for the window's frame and panels; 1 when the size is unknown (0) or too small.
// Called by display_open in the desktop profile; the tests try it on a table of desktop sizes.
int display_scale(int desktop_w, int desktop_h);

// Copies a 16-bit screen into a 16-bit window k times its size, each screen pixel becoming a
// k x k block of the window. Called by display_present when the window is scaled.
void display_blow_up(SDL_Surface* screen, SDL_Surface* window, int k);
