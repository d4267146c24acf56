// Headless display: the screen is an ordinary surface and a present only counts, so tests,
// the fuzzer and the benchmark run frames as fast as the machine allows.
#include "platform/display.h"
#include "platform/say.h"

#include <cstdio>

bool display_open(Display* d)
{
    d->screen = SDL_CreateRGBSurface(SDL_SWSURFACE, SCREEN_W, SCREEN_H, SCREEN_BPP, 0, 0, 0, 0);
    if (!d->screen) {
        say("could not create the headless screen");
        return false;
    }
    return true;
}

void display_start(Display*) {}

void display_present(Display* d) { ++d->presents; }

void display_wait(Display*) {}
