// How much larger than the screen the desktop window is, and the copy that enlarges it.
#include "platform/display.h"

#include <algorithm>
#include <cstring>

int display_scale(int desktop_w, int desktop_h)
{
    if (desktop_w <= 0 || desktop_h <= 0)
        return 1;
    const int k = std::min((desktop_w - DESKTOP_MARGIN_W) / SCREEN_W,
                           (desktop_h - DESKTOP_MARGIN_H) / SCREEN_H);
    return std::max(k, 1);
}

void display_blow_up(SDL_Surface* screen, SDL_Surface* window, int k)
{
    if (k < 1)
        return;
    const int w = std::min(screen->w, window->w / k);
    const int h = std::min(screen->h, window->h / k);
    SDL_LockSurface(screen);
    SDL_LockSurface(window);
    const Uint8* src_pixels = static_cast<const Uint8*>(screen->pixels);
    Uint8* dst_pixels = static_cast<Uint8*>(window->pixels);
    for (int y = 0; y < h; ++y) {
        const Uint16* src = reinterpret_cast<const Uint16*>(src_pixels + y * screen->pitch);
        Uint8* first = dst_pixels + y * k * window->pitch;
        Uint16* dst = reinterpret_cast<Uint16*>(first);
        for (int x = 0; x < w; ++x)
            for (int i = 0; i < k; ++i)
                *dst++ = src[x];
        // The other k - 1 rows of the block are the same row again.
        for (int r = 1; r < k; ++r)
            std::memcpy(first + r * window->pitch, first, static_cast<size_t>(w * k) * sizeof(Uint16));
    }
    SDL_UnlockSurface(window);
    SDL_UnlockSurface(screen);
}
