// Stroke font: glyphs of up to 10 points on a 3x3 grid, drawn as one closed white outline,
// turned toward the reader's edge (orientation 0 bottom, 1 left, 2 top, 3 right).
#pragma once

#include <SDL.h>
#include <cstddef>

static const int GLYPH_MAX_POINTS = 14;
static const Uint32 TEXT_COLOUR = 0xFFFFFFFF;

// Empties the glyph table and fills in the letters and digits. Called once by start-up.
void glyphs_init();

// The outline of character c with its pen at (x, y), step s pixels per grid unit, turned by
// orient; writes the points to vx, vy (room for GLYPH_MAX_POINTS) and returns their count,
// 0 for a code without a glyph. Called by draw_glyph; the tests check the same points.
int glyph_points(unsigned char c, int x, int y, int s, int orient, Sint16* vx, Sint16* vy);

// Draws one character; returns aapolygonColor's result (-1 when nothing is drawn).
// Called by draw_text.
int draw_glyph(SDL_Surface* dst, unsigned char c, int x, int y, int s, int orient);

// Draws text in white with the first pen at (x, y), pen steps of size pixels; returns the
// text's length. Called by the lobby texts and the countdown digit.
size_t draw_text(SDL_Surface* dst, const char* text, int x, int y, int size, int orient);
