// The display on SDL's video mode: double-buffered where the hardware has it. On a desktop the
// window is a whole multiple of the screen, so the game stays 320x240 and is shown enlarged.
#include "platform/display.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

#if !KLAVIX_HANDHELD
// SDL's video drivers that open no window: they draw letters in a terminal, or nothing at all.
// SDL falls back on them when no display answers, so they serve only a player who asks.
const char* const TEXT_DRIVERS[] = {"aalib", "caca"};
const char* const HEADLESS_DRIVERS[] = {"dummy", "offscreen"};

bool listed(const char* name, const char* const* list, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (strcmp(name, list[i]) == 0)
            return true;
    return false;
}

bool is_text_driver(const char* name)
{
    return listed(name, TEXT_DRIVERS, sizeof TEXT_DRIVERS / sizeof TEXT_DRIVERS[0]);
}

bool is_headless_driver(const char* name)
{
    return listed(name, HEADLESS_DRIVERS, sizeof HEADLESS_DRIVERS / sizeof HEADLESS_DRIVERS[0]);
}

// The name of the video driver SDL started, or "" when none.
void driver_name(char* name, int size)
{
    name[0] = '\0';
    if (SDL_WasInit(SDL_INIT_VIDEO) && !SDL_VideoDriverName(name, size))
        name[0] = '\0';
}
#endif

void report(const char* what)
{
    char line[256];
    const char* why = SDL_GetError();
    snprintf(line, sizeof line, "%s failed: %s", what, why && why[0] ? why : "SDL gave no reason");
    puts(line);
}

// The scale for the desktop SDL reports; the handheld's screen is the game's own size. A
// driver without a window has no desktop, whatever size it makes up, so it gets the game's own
// size too: a headless run looks the same on every SDL.
int chosen_scale()
{
#if KLAVIX_HANDHELD
    return 1;
#else
    char name[32];
    driver_name(name, sizeof name);
    if (is_text_driver(name) || is_headless_driver(name))
        return 1;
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

bool display_video_ready()
{
#if KLAVIX_HANDHELD
    return true;
#else
    // SDL_Init's result also fails when only the sound failed, so the video is asked for itself.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        report("SDL video start");
        return false;
    }
    char name[32];
    driver_name(name, sizeof name);
    const char* asked = getenv("SDL_VIDEODRIVER");
    if (asked && asked[0])
        return true;
    const bool text = is_text_driver(name);
    if (!text && !is_headless_driver(name))
        return true;
    // Shut first, so a text-mode driver gives the terminal back before the line is printed.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    char line[256];
    if (text)
        snprintf(line, sizeof line, "no graphical display: SDL found only its text-mode video "
                 "driver %s (SDL_VIDEODRIVER=%s plays there anyway)", name, name);
    else
        snprintf(line, sizeof line, "no graphical display: SDL found only its %s video driver, "
                 "which shows nothing", name);
    puts(line);
    return false;
#endif
}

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
