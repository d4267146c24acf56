// The two pictures built into the executable: the frame around the playfield and the splash.
#pragma once

#include <SDL.h>

// Decodes the built-in frame picture (320x240); null if it cannot be decoded.
// Called once by start-up.
SDL_Surface* picture_frame();

// Decodes the built-in splash picture (320x240); null if it cannot be decoded.
// Called once by the main routine, right after start-up.
SDL_Surface* picture_splash();
