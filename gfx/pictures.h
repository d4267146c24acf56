// The two pictures built into the executable: the frame around the playfield and the splash.
// Both are whole BMP files, made by tools/make_pictures from the files in assets/ and turned
// into these arrays by the build.
#pragma once

#include <SDL.h>
#include <cstddef>

// The built-in files' bytes, never written; the tests read their headers.
extern const unsigned char FRAME_BMP[];
extern const std::size_t FRAME_BMP_SIZE;
extern const unsigned char SPLASH_BMP[];
extern const std::size_t SPLASH_BMP_SIZE;

// Decodes the built-in frame picture (320x240, 8 bits with its palette); null, after one line
// on standard output, if it cannot be decoded. Called once by start-up.
SDL_Surface* picture_frame();

// Decodes the built-in splash picture (320x240, 24 bits); null, after one line on standard
// output, if it cannot be decoded. Called once by the main routine, right after start-up.
SDL_Surface* picture_splash();
