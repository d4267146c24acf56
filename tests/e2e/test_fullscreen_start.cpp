// Starting fullscreen through the real desktop executable: a given screen size is filled by the
// largest whole multiple of the game, centred on black, as a handheld's port starts it.
#include "e2e.h"

#include <gtest/gtest.h>

using namespace e2e;

namespace {

constexpr int SHOT_FRAME = 5;

// The saved window, or null; the test owns it.
SDL_Surface* window_at(const std::vector<std::string>& args, Result* r)
{
    Sandbox box;
    *r = box.run_binary(KLAVIX_DESKTOP_EXE,
                        {{"KLAVIX_SHOT_FRAMES", std::to_string(SHOT_FRAME)},
                         {"KLAVIX_QUIT_AT_FRAME", std::to_string(SHOT_FRAME + 1)},
                         {"SDL_AUDIODRIVER", "none_here"}},
                        60, args);
    return box.shot("frame", SHOT_FRAME);
}

}  // namespace

TEST(FullscreenStart, AGivenScreenIsFilledByWholeMultiplesCentredOnBlack)
{
    // The reference: the screen as the window shows it at the game's own size.
    Result r;
    SDL_Surface* own = window_at({}, &r);
    ASSERT_NE(own, nullptr);
    ASSERT_EQ(own->w, 320);
    // A screen smaller than the game's gets the game's own size: nothing of it cut off.
    struct Case {
        int w, h, k, window_w, window_h;
    };
    const Case cases[] = {{480, 320, 1, 480, 320}, {640, 480, 2, 640, 480}, {720, 720, 2, 720, 720},
                          {1280, 720, 3, 1280, 720}, {300, 200, 1, 320, 240}, {319, 480, 1, 320, 480}};
    for (const Case& c : cases) {
        const std::string size = std::to_string(c.w) + "x" + std::to_string(c.h);
        SCOPED_TRACE(size);
        SDL_Surface* shot = window_at({"--fullscreen=" + size}, &r);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0);
        ASSERT_NE(shot, nullptr);
        ASSERT_EQ(shot->w, c.window_w);
        ASSERT_EQ(shot->h, c.window_h);
        const int left = (c.window_w - 320 * c.k) / 2, top = (c.window_h - 240 * c.k) / 2;
        int wrong = 0, outside_lit = 0;
        for (int y = 0; y < c.window_h; ++y)
            for (int x = 0; x < c.window_w; ++x) {
                const int sx = (x - left) / c.k, sy = (y - top) / c.k;
                const bool inside = x >= left && y >= top && sx < 320 && sy < 240;
                if (!inside)
                    outside_lit += rgb_at(shot, x, y) != 0;
                else if (rgb_at(shot, x, y) != rgb_at(own, sx, sy))
                    ++wrong;
            }
        EXPECT_EQ(outside_lit, 0) << "pixels lit outside the game, centred at " << c.k << "x";
        EXPECT_EQ(wrong, 0) << "pixels that are not the game's screen at " << c.k << "x";
        SDL_FreeSurface(shot);
    }
    SDL_FreeSurface(own);
}

TEST(FullscreenStart, WithoutASizeAHeadlessDriverShowsTheGameAtItsOwnSize)
{
    Result r;
    SDL_Surface* shot = window_at({"--fullscreen"}, &r);
    EXPECT_EQ(r.status, 0);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->w, 320);
    EXPECT_EQ(shot->h, 240);
    SDL_FreeSurface(shot);
}
