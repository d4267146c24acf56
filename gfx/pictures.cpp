// Built-in pictures: decoded from the embedded BMP files through a memory stream.
#include "gfx/pictures.h"
#include "platform/say.h"

#include <stdio.h>

namespace {

SDL_Surface* decode(const unsigned char* bytes, std::size_t size, const char* what)
{
    // The stream only reads, so handing it the read-only bytes is safe.
    SDL_RWops* rw = SDL_RWFromMem(const_cast<unsigned char*>(bytes), static_cast<int>(size));
    SDL_Surface* picture = rw ? SDL_LoadBMP_RW(rw, 1) : NULL;  // 1: the loader closes rw
    if (!picture) {
        char line[256];
        snprintf(line, sizeof line, "could not decode the %s picture: %s", what, SDL_GetError());
        say("%s", line);
    }
    return picture;
}

}  // namespace

SDL_Surface* picture_frame() { return decode(FRAME_BMP, FRAME_BMP_SIZE, "frame"); }

SDL_Surface* picture_splash() { return decode(SPLASH_BMP, SPLASH_BMP_SIZE, "splash"); }
