// The display on SDL's video mode: double-buffered where the hardware has it. On a desktop the
// window is a whole multiple of the screen, so the game stays 320x240 and is shown enlarged.
#include "platform/display.h"

#include <stdio.h>

namespace {

void report(const char* what)
{
    char line[256];
    snprintf(line, sizeof line, "%s failed: %s", what, SDL_GetError());
    puts(line);
}

// The scale for the desktop SDL reports; the handheld's screen is the game's own size.
int chosen_scale()
{
#if KLAVIX_HANDHELD
    return 1;
#else
    const SDL_VideoInfo* info = SDL_GetVideoInfo();
    return info ? display_scale(info->current_w, info->current_h) : 1;
#endif
}

// The window at k times the screen, and the screen as a surface of the window's own layout, so
// that each present is a plain copy of 16-bit pixels.
bool open_scaled(Display* d, int k)
{
    d->window = SDL_SetVideoMode(SCREEN_W * k, SCREEN_H * k, SCREEN_BPP, SDL_SWSURFACE);
    if (!d->window) {
        report("SDL_SetVideoMode");
        return false;
    }
    const SDL_PixelFormat* f = d->window->format;
    if (f->BitsPerPixel != SCREEN_BPP) {
        puts("SDL_SetVideoMode failed: the window is not 16 bits per pixel");
        return false;
    }
    d->screen = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W, SCREEN_H, SCREEN_BPP, f->Rmask,
                                     f->Gmask, f->Bmask, f->Amask);
    if (!d->screen) {
        report("SDL_CreateRGBSurface of the 320x240 screen");
        return false;
    }
    d->scale = k;
    return true;
}

}  // namespace

bool display_open(Display* d)
{
    const int k = chosen_scale();
    if (k > 1)
        return open_scaled(d, k);
    d->screen = SDL_SetVideoMode(SCREEN_W, SCREEN_H, SCREEN_BPP, SDL_HWSURFACE | SDL_DOUBLEBUF);
    if (!d->screen) {
        report("SDL_SetVideoMode");
        return false;
    }
    d->window = d->screen;
    d->scale = 1;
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
    if (d->scale > 1)
        display_blow_up(d->screen, d->window, d->scale);
    SDL_Flip(d->window);
    ++d->presents;
}
