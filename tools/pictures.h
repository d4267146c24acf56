// In-memory pictures of the picture-making tool, and the painters that fill them.
#pragma once

#include "gfx/layout.h"

#include <cstdint>

struct Rgb {
    uint8_t r, g, b;
};

// An 8-bit picture: palette indices, top row first.
struct IndexedPicture {
    Rgb palette[256];
    int colours = 0;
    uint8_t index[PICTURE_H][PICTURE_W];
};

// A 24-bit picture, top row first.
struct TruePicture {
    Rgb pixel[PICTURE_H][PICTURE_W];
};

// Paints the frame around the playfield. Called by the tool's main routine.
void paint_frame(IndexedPicture& p);

// Paints the title artwork shown at start-up. Called by the tool's main routine.
void paint_splash(TruePicture& p);
