// The display on SDL's video mode: double-buffered where the hardware has it.
#include "platform/display.h"

#include <cstdio>

bool display_open(Display* d)
{
    d->screen = SDL_SetVideoMode(SCREEN_W, SCREEN_H, SCREEN_BPP, SDL_HWSURFACE | SDL_DOUBLEBUF);
    if (!d->screen) {
        char line[256];
        std::snprintf(line, sizeof line, "SDL_SetVideoMode failed: %s", SDL_GetError());
        std::puts(line);
        return false;
    }
    return true;
}

void display_start(Display* d)
{
    SDL_initFramerate(&d->fps);
    SDL_setFramerate(&d->fps, FRAME_RATE);
    SDL_WM_SetCaption("Klavix", "Klavix");
    SDL_ShowCursor(0);
}

void display_present(Display* d)
{
    SDL_framerateDelay(&d->fps);
    SDL_Flip(d->screen);
    ++d->presents;
}
