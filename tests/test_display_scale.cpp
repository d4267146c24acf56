// Desktop window scale: the multiple chosen for a desktop size, and the enlarging copy that
// turns each screen pixel into a k x k block.
#include "platform/display.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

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

// Fullscreen fills the whole mode: no room is kept for a window's frame.
TEST(DisplayScale, FullscreenUsesTheLargestMultipleOfTheWholeDesktop)
{
    const DesktopCase modes[] = {
        {0, 0, 1, "size unknown"},
        {320, 240, 1, "the screen's own size"},
        {639, 480, 1, "one pixel too narrow for 2"},
        {640, 480, 2, "exactly twice the screen"},
        {1024, 768, 3, "XGA"},
        {1920, 1080, 4, "full HD: the height limits"},
        {2560, 1440, 6, "QHD"},
        {3840, 2160, 9, "4K"},
    };
    for (const DesktopCase& c : modes)
        EXPECT_EQ(display_fullscreen_scale(c.w, c.h), c.scale) << c.w << "x" << c.h << ": " << c.what;
}

// Reads one pixel's bytes as the window stores them, whatever its depth.
Uint32 raw(const SDL_Surface* s, int x, int y)
{
    const int n = s->format->BytesPerPixel;
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * n;
    Uint32 v = 0;
    for (int i = 0; i < n; ++i)
        v |= static_cast<Uint32>(p[i]) << (8 * i);
    return v;
}

// Neighbouring pixels and rows all differ, so a pixel taken from the wrong place shows.
Uint16 pattern(int x, int y) { return static_cast<Uint16>((y * 331 + x * 7 + 1) & 0xFFFF); }

// The window formats a desktop may give; SDL's own conversion of the screen is the reference.
struct WindowFormat {
    int bpp;
    Uint32 r, g, b;
    const char* what;
};

const WindowFormat WINDOW_FORMATS[] = {
    {32, 0xFF0000, 0xFF00, 0xFF, "32-bit XRGB, a 24-bit X desktop"},
    {32, 0xFF, 0xFF00, 0xFF0000, "32-bit XBGR"},
    {24, 0xFF0000, 0xFF00, 0xFF, "24-bit packed"},
    {16, 0xF800, 0x7E0, 0x1F, "16-bit 5-6-5, the screen's own layout"},
    {15, 0x7C00, 0x3E0, 0x1F, "15-bit 5-5-5"},
};

struct BlowUpCase {
    int w, h, k;
    int left, top;  // where the enlarged screen starts, as fullscreen centres it
};

// Odd widths give rows with padding at their end, so a copy that ignores the pitch shows.
const BlowUpCase BLOW_UPS[] = {
    {SCREEN_W, SCREEN_H, 1, 0, 0},
    {SCREEN_W, SCREEN_H, 2, 0, 0},
    {SCREEN_W, SCREEN_H, 3, 5, 7},
    {7, 5, 2, 0, 0},
    {7, 5, 3, 3, 1},
    {13, 3, 4, 2, 9},
    // Four pixels to a store, and the copies left over after the fours.
    {9, 4, 5, 1, 2},
    {5, 3, 7, 0, 3},
    {SCREEN_W, 4, 8, 0, 0},
};

TEST(DisplayScale, EachScreenPixelBecomesABlockInTheWindowsOwnFormat)
{
    static Uint32 colours[COLOUR_COUNT];
    for (const WindowFormat& f : WINDOW_FORMATS) {
        for (const BlowUpCase& c : BLOW_UPS) {
            const std::string name = std::string(f.what) + ", " + std::to_string(c.w) + "x" +
                                     std::to_string(c.h) + " k=" + std::to_string(c.k) + " at (" +
                                     std::to_string(c.left) + ", " + std::to_string(c.top) + ")";
            SDL_Surface* screen = SDL_CreateRGBSurface(SDL_SWSURFACE, c.w, c.h, 16, 0, 0, 0, 0);
            const int ww = c.w * c.k + 2 * c.left + 1, wh = c.h * c.k + 2 * c.top + 1;
            SDL_Surface* window = SDL_CreateRGBSurface(SDL_SWSURFACE, ww, wh, f.bpp, f.r, f.g, f.b, 0);
            ASSERT_NE(screen, nullptr);
            ASSERT_NE(window, nullptr);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    reinterpret_cast<Uint16*>(static_cast<Uint8*>(screen->pixels) + y * screen->pitch)[x] =
                        pattern(x, y);
            SDL_Surface* expected = SDL_ConvertSurface(screen, window->format, SDL_SWSURFACE);
            ASSERT_NE(expected, nullptr);
            const Uint32 untouched = SDL_MapRGB(window->format, 0x12, 0x34, 0x56);
            SDL_FillRect(window, nullptr, untouched);

            ASSERT_TRUE(display_colour_table(screen->format, window->format, colours)) << name;
            display_blow_up(screen, window, colours, c.k, c.left, c.top);

            int wrong = 0;
            for (int y = 0; y < wh; ++y)
                for (int x = 0; x < ww; ++x) {
                    const int sx = x - c.left, sy = y - c.top;
                    const bool inside = sx >= 0 && sy >= 0 && sx < c.w * c.k && sy < c.h * c.k;
                    const Uint32 want = inside ? raw(expected, sx / c.k, sy / c.k) : untouched;
                    if (raw(window, x, y) != want && wrong++ < 3)
                        ADD_FAILURE() << name << ": window pixel (" << x << ", " << y << ") is "
                                      << std::hex << raw(window, x, y) << ", not " << want
                                      << (inside ? " (the screen pixel's colour)" : " (left alone)");
                }
            EXPECT_EQ(wrong, 0) << name << ": wrong window pixels";
            SDL_FreeSurface(expected);
            SDL_FreeSurface(window);
            SDL_FreeSurface(screen);
        }
    }
}

}  // namespace
