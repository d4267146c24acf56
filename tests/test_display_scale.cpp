// Desktop window scale: the multiple chosen for a desktop size, and the enlarging copy that
// turns each screen pixel into a k x k block.
#include "platform/display.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

struct DesktopCase {
    int w, h;
    int scale;
    const char* what;
};

const DesktopCase DESKTOPS[] = {
    {0, 0, 1, "size unknown, as under the dummy driver"},
    {0, 1080, 1, "width unknown"},
    {1920, 0, 1, "height unknown"},
    {320, 240, 1, "a desktop no larger than the screen"},
    {200, 100, 1, "a desktop smaller than the screen"},
    {640, 480, 1, "twice the screen leaves no room for the frame and panels"},
    {680, 560, 2, "twice the screen plus exactly the room left for frame and panels"},
    {679, 560, 1, "one pixel too narrow for 2"},
    {680, 559, 1, "one pixel too short for 2"},
    {800, 600, 2, "the real-window test's screen"},
    {1024, 768, 2, "XGA"},
    {1280, 720, 2, "the height limits a wide desktop"},
    {1280, 1024, 3, "SXGA"},
    {1366, 768, 2, "a common laptop"},
    {1920, 1080, 4, "full HD"},
    {1000, 2000, 3, "the width limits a tall desktop"},
    {2560, 1440, 5, "QHD"},
    {3840, 2160, 8, "4K"},
};

TEST(DisplayScale, LargestMultipleThatFitsTheDesktop)
{
    for (const DesktopCase& c : DESKTOPS) {
        const int k = display_scale(c.w, c.h);
        EXPECT_EQ(k, c.scale) << c.w << "x" << c.h << ": " << c.what;
        if (c.w > 0 && c.h > 0 && k > 1) {
            EXPECT_LE(SCREEN_W * k + DESKTOP_MARGIN_W, c.w) << c.w << "x" << c.h << " window too wide";
            EXPECT_LE(SCREEN_H * k + DESKTOP_MARGIN_H, c.h) << c.w << "x" << c.h << " window too tall";
        }
    }
}

SDL_Surface* surface16(int w, int h)
{
    return SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0, 0, 0, 0);
}

Uint16& pixel(SDL_Surface* s, int x, int y)
{
    return reinterpret_cast<Uint16*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x];
}

// Neighbouring pixels and rows all differ, so a pixel taken from the wrong place shows.
Uint16 pattern(int x, int y) { return static_cast<Uint16>((y * 331 + x * 7 + 1) & 0xFFFF); }

struct BlowUpCase {
    int w, h, k;
};

// Odd widths give rows with padding at their end, so a copy that ignores the pitch shows.
const BlowUpCase BLOW_UPS[] = {
    {SCREEN_W, SCREEN_H, 1},
    {SCREEN_W, SCREEN_H, 2},
    {SCREEN_W, SCREEN_H, 3},
    {7, 5, 2},
    {7, 5, 3},
    {13, 3, 4},
};

TEST(DisplayScale, EachScreenPixelBecomesABlock)
{
    for (const BlowUpCase& c : BLOW_UPS) {
        SDL_Surface* screen = surface16(c.w, c.h);
        SDL_Surface* window = surface16(c.w * c.k, c.h * c.k);
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(window, nullptr);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                pixel(screen, x, y) = pattern(x, y);
        SDL_FillRect(window, nullptr, 0xFFFF);

        display_blow_up(screen, window, c.k);

        int wrong = 0;
        for (int y = 0; y < window->h; ++y)
            for (int x = 0; x < window->w; ++x)
                if (pixel(window, x, y) != pattern(x / c.k, y / c.k) && wrong++ < 3)
                    ADD_FAILURE() << c.w << "x" << c.h << " k=" << c.k << ": window pixel (" << x
                                  << ", " << y << ") is " << pixel(window, x, y)
                                  << ", not screen pixel (" << x / c.k << ", " << y / c.k << ")";
        EXPECT_EQ(wrong, 0) << c.w << "x" << c.h << " k=" << c.k << ": wrong window pixels";
        SDL_FreeSurface(window);
        SDL_FreeSurface(screen);
    }
}

}  // namespace
