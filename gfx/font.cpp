// Stroke font.
#include "gfx/font.h"

#include <cstring>

void glyphs_init() {}

int glyph_points(unsigned char, int, int, int, int, Sint16*, Sint16*) { return 0; }

int draw_glyph(SDL_Surface*, unsigned char, int, int, int, int) { return -1; }

size_t draw_text(SDL_Surface*, const char* text, int, int, int, int) { return std::strlen(text); }
