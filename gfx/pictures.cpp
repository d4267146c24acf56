// Built-in pictures.
#include "gfx/pictures.h"

SDL_Surface* picture_frame() { return nullptr; }

SDL_Surface* picture_splash() { return nullptr; }
