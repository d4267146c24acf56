// Screen layers.
#include "gfx/layers.h"

#include "platform/display.h"

#include <SDL_gfxPrimitives.h>
#include <SDL_image.h>
#include <cstdio>

SDL_Surface* background_load(const char* path)
{
    SDL_Surface* picture = IMG_Load(path);
    if (!picture) {
        std::puts("failed to load background.png - ignoring");
        return nullptr;
    }
    SDL_Surface* background =
        SDL_CreateRGBSurface(SDL_HWSURFACE, picture->w, picture->h, 16, 0, 0, 0, 0);
    if (!background) {
        std::puts("failed to load background.png - ignoring");
        SDL_FreeSurface(picture);
        return nullptr;
    }
    SDL_UpperBlit(picture, nullptr, background, nullptr);
    SDL_FreeSurface(picture);
    return background;
}

void splash_sequence(Display*, SDL_Surface*) {}

void base_layer(Display* d, SDL_Surface* frame)
{
    if (frame)
        SDL_UpperBlit(frame, nullptr, d->screen, nullptr);
}

SDL_Rect drift_step(Drift& drift, int, int)
{
    return SDL_Rect{static_cast<Sint16>(drift.x), static_cast<Sint16>(drift.y), WINDOW_W, WINDOW_H};
}

void background_window(Display* d, SDL_Surface*, Drift&, SDL_Rect*)
{
    boxColor(d->screen, WINDOW_X, WINDOW_Y, WINDOW_X + WINDOW_W - 1, WINDOW_Y + WINDOW_H - 1, 0x000000FF);
}

void side_panels(Display*, const int32_t*) {}
