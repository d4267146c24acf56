// The recording display: the headless screen, with a copy of the screen kept at each present.
#include "recording_display.h"

#include <cstdio>
#include <cstring>

namespace {
std::vector<Presented> frames;
}

const std::vector<Presented>& presented() { return frames; }

void presented_clear() { frames.clear(); }

Uint16 presented_pixel(const Display& d, const Presented& p, int x, int y)
{
    Uint16 v;
    // Rows lie pitch bytes apart, which can exceed the width times 2, so the display must have the
    // pitch the frame was kept with.
    std::memcpy(&v, p.pixels.data() + y * d.screen->pitch + x * 2, sizeof v);
    return v;
}

bool display_open(Display* d)
{
    // Zero masks let SDL choose the default ones for the depth.
    d->screen = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W, SCREEN_H, SCREEN_BPP, 0, 0, 0, 0);
    if (!d->screen) {
        std::puts("could not create the recording screen");
        return false;
    }
    return true;
}

void display_start(Display*) {}

void display_present(Display* d)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(d->screen->pixels);
    // Copies the whole surface, row padding included, so drawing after the present leaves the kept
    // frame unchanged.
    frames.push_back({std::vector<uint8_t>(bytes, bytes + d->screen->pitch * d->screen->h), SDL_GetTicks()});
    ++d->presents;
}
