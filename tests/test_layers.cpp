// The screen layers on a 16-bit off-screen screen whose presents are kept frame by frame: the
// background drift and window, the splash sequence with its fade, and the base layer.
#include "gfx/layers.h"
#include "gfx/pictures.h"
#include "recording_display.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <vector>

namespace {

// The drift tests feed a fresh Drift through drift_step and collect the offsets into vectors,
// which are then checked for first values, period, range and time spent at each offset. The Screen
// tests instead draw on the off-screen surface and read single pixels back, from the screen itself
// or from the presents kept by the recording display. Expected colours pass through the screen's
// own pixel format first, so both sides of a comparison lose the same bits. The list of kept
// presents outlives a test, so the fixture empties it before each one.
std::vector<int> x_offsets(int w, int frames)
{
    Drift drift;
    std::vector<int> out;
    for (int i = 0; i < frames; ++i)
        out.push_back(drift_step(drift, w, WINDOW_H).x);
    return out;
}

std::vector<int> y_offsets(int h, int frames)
{
    // The width is held at WINDOW_W, which leaves no room across, so only the vertical offset can
    // move.
    Drift drift;
    std::vector<int> out;
    for (int i = 0; i < frames; ++i)
        out.push_back(drift_step(drift, WINDOW_W, h).y);
    return out;
}

// The smallest p with s[i] == s[i + p] throughout s; 0 if there is none.
size_t period(const std::vector<int>& s)
{
    // The tail starting at p is compared with the head, so the read never passes the end. For 1 1
    // 0 0 0 1 1 1 0 0 0 1 the first p that fits is 6. A p close to the size compares only a few
    // elements and can match by chance, so callers should pass several cycles.
    for (size_t p = 1; p < s.size(); ++p)
        if (std::equal(s.begin() + static_cast<long>(p), s.end(), s.begin()))
            return p;
    return 0;
}

TEST(Drift, FirstOffsetsAcrossTheWidths)
{
    struct Case {
        int width;
        std::vector<int> first;
    };
    const Case cases[] = {
        {320, {1, 2, 2, 3, 3, 4, 4, 5}},
        {253, {1, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 1}},
        {252, std::vector<int>(40, 1)},  // no wider than the window: never moves
        {100, std::vector<int>(40, 1)},
        {1, std::vector<int>(40, 1)},
    };
    for (const Case& c : cases) {
        const std::vector<int> got = x_offsets(c.width, static_cast<int>(c.first.size()));
        EXPECT_EQ(got, c.first) << "width " << c.width;
        // Only the 320 case gets a height with room to move, 240 against 224; both heights must
        // still begin at 1.
        const std::vector<int> down = y_offsets(c.width == 320 ? 240 : 224, 1);
        EXPECT_EQ(down.front(), 1) << "the first composed frame uses the offsets (1, 1)";
    }
}

// A full cycle takes 4M + 2 frames; offsets cover 0..M exactly; the ends show three frames at
// each turn, every other offset two frames each way.
TEST(Drift, CycleLengthRangeAndDwellBothWays)
{
    struct Case {
        bool across;
        int size;
        int cycle;
    };
    // Each cycle is 4M + 2, with M the size beyond the window: width 320 leaves 68, giving 274,
    // and height 240 leaves 16, giving 66.
    const Case cases[] = {
        {true, 253, 6}, {true, 254, 10}, {true, 260, 34}, {true, 320, 274}, {true, 1000, 2994},
        {false, 225, 6}, {false, 240, 66}, {false, 300, 306},
    };
    for (const Case& c : cases) {
        const int m = c.size - (c.across ? WINDOW_W : WINDOW_H);
        // Three cycles leave two whole cycles of overlap when period() tries the right shift.
        const std::vector<int> s = c.across ? x_offsets(c.size, 3 * c.cycle) : y_offsets(c.size, 3 * c.cycle);
        SCOPED_TRACE((c.across ? "width " : "height ") + std::to_string(c.size));
        EXPECT_EQ(period(s), static_cast<size_t>(c.cycle));
        EXPECT_EQ(*std::min_element(s.begin(), s.end()), 0);
        EXPECT_EQ(*std::max_element(s.begin(), s.end()), m);
        std::map<int, int> dwell;
        for (int i = 0; i < c.cycle; ++i)
            ++dwell[s[static_cast<size_t>(i)]];
        // The map holds only offsets that occurred, yet a skipped one still shows: 3 + 3 + 4(M -
        // 1) adds up to exactly 4M + 2 frames, so a gap forces some other count to be wrong.
        for (const auto& [offset, frames] : dwell)
            EXPECT_EQ(frames, offset == 0 || offset == m ? 3 : 4) << "offset " << offset;
    }
}

TEST(Drift, StateReturnsExactlyAfterOneCycle)
{
    for (int w : {253, 320, 777}) {
        const int cycle = 4 * (w - WINDOW_W) + 2;
        Drift drift;
        // Stays 0 if the state never returns, and the loop stops at the first return, so both a
        // late and an early one fail.
        int back = 0;
        for (int i = 1; i <= cycle && !back; ++i) {
            drift_step(drift, w, WINDOW_H);
            // The position alone is not enough, because 1.0 is also passed while moving the other
            // way. Both values are exact in binary, so comparing floats with == is sound here.
            if (drift.x == 1.0f && drift.step_x == 0.5f)
                back = i;
        }
        EXPECT_EQ(back, cycle) << "width " << w;
        EXPECT_EQ(drift.y, 1.0f) << "a height of 224 does not move";
    }
}

// The widest drift an SDL_Rect can hold: the offsets reach 32767 and never wrap negative.
TEST(Drift, LargestDriftStaysInsideTheRectangle)
{
    Drift drift;
    int lowest = 0, highest = 0;
    // Both axes have the same room, so one cycle covers the two of them.
    for (int i = 0; i < 4 * MAX_DRIFT + 2; ++i) {
        const SDL_Rect r = drift_step(drift, WINDOW_W + MAX_DRIFT, WINDOW_H + MAX_DRIFT);
        lowest = std::min({lowest, int{r.x}, int{r.y}});
        highest = std::max({highest, int{r.x}, int{r.y}});
    }
    EXPECT_EQ(lowest, 0);
    EXPECT_EQ(highest, MAX_DRIFT);
}

// A headless screen whose presents are kept.
class Screen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_Init(SDL_INIT_TIMER), 0) << SDL_GetError();
        ASSERT_TRUE(display_open(&d));
        // Tests count presents from zero and index them by position, so earlier ones must be gone.
        presented_clear();
    }

    void TearDown() override
    {
        SDL_FreeSurface(d.screen);
        SDL_Quit();
    }

    // The pitch is in bytes, hence the halving for 16-bit pixels. Coordinates are not checked.
    Uint16 at(int x, int y) const { return static_cast<const Uint16*>(d.screen->pixels)[y * d.screen->pitch / 2 + x]; }
    Uint16 rgb(Uint32 c) const { return static_cast<Uint16>(SDL_MapRGB(d.screen->format, c >> 16, (c >> 8) & 0xFF, c & 0xFF)); }
    void fill(Uint32 c) { SDL_FillRect(d.screen, nullptr, rgb(c)); }

    // A 16-bit picture in which nearly every pixel differs from its neighbours, none black.
    static SDL_Surface* pattern(int w, int h)
    {
        // Zero masks let SDL choose its default 16-bit layout. The values are written raw, so
        // comparing them with the screen relies on a blit that leaves the bits unchanged. The
        // caller frees the surface.
        SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0, 0, 0, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                static_cast<Uint16*>(s->pixels)[y * s->pitch / 2 + x] = static_cast<Uint16>((x * 37 + y * 1013) % 65535 + 1);
        return s;
    }
    // Must stay the same formula as in pattern(). The result runs from 1 to 65535, so 0 can only
    // mean black; (1, 1) gives 1051.
    static Uint16 pattern_at(int x, int y) { return static_cast<Uint16>((x * 37 + y * 1013) % 65535 + 1); }

    // Counts the window pixels that are not the background at offset (ox, oy) or, where the
    // background ends, black.
    int window_mismatches(const SDL_Surface* bg, int ox, int oy) const
    {
        int bad = 0;
        for (int j = 0; j < WINDOW_H; ++j)
            for (int i = 0; i < WINDOW_W; ++i) {
                // Offsets are never negative here, so only the far edges are tested. A 100x60
                // picture at offset (1, 1) covers 99 by 59 window pixels, and the rest must be
                // black.
                const bool inside = ox + i < bg->w && oy + j < bg->h;
                const Uint16 want = inside ? pattern_at(ox + i, oy + j) : 0;
                bad += at(WINDOW_X + i, WINDOW_Y + j) != want;
            }
        return bad;
    }

    // Counts pixels of the ring just outside the window that are not c.
    int ring_not(Uint32 c) const
    {
        int bad = 0;
        // These two rows include the corners, so the side columns below leave them out and no
        // pixel is counted twice.
        for (int x = WINDOW_X - 1; x <= WINDOW_X + WINDOW_W; ++x)
            bad += (at(x, WINDOW_Y - 1) != rgb(c)) + (at(x, WINDOW_Y + WINDOW_H) != rgb(c));
        for (int y = WINDOW_Y; y < WINDOW_Y + WINDOW_H; ++y)
            bad += (at(WINDOW_X - 1, y) != rgb(c)) + (at(WINDOW_X + WINDOW_W, y) != rgb(c));
        return bad;
    }

    Display d;
};

TEST_F(Screen, WindowFollowsTheDriftFrameByFrame)
{
    SDL_Surface* bg = pattern(320, 240);
    fill(0xFFFFFF);
    Drift drift;
    SDL_Rect window = {WINDOW_X, WINDOW_Y, WINDOW_W, WINDOW_H};
    // One list serves both axes, as 320x240 leaves room to move on each and neither turns within
    // five frames.
    const int expected[] = {1, 2, 2, 3, 3};
    for (int offset : expected) {
        background_window(&d, bg, drift, &window);
        EXPECT_EQ(window_mismatches(bg, offset, offset), 0) << "window pixels at offset " << offset;
        // SDL_BlitSurface writes the clipped rectangle back into its destination argument, so the
        // caller's window must be shown to survive each frame.
        EXPECT_EQ(window.x, WINDOW_X);
        EXPECT_EQ(window.y, WINDOW_Y);
    }
    EXPECT_EQ(ring_not(0xFFFFFF), 0) << "the window blit reached outside x 34-285, y 8-231";
    SDL_FreeSurface(bg);
}

// Stale trails must not survive: whatever the background does not cover is black each frame.
TEST_F(Screen, WindowIsBlackWhereNoBackgroundReaches)
{
    struct Case {
        int w, h;  // 0: no background at all
    };
    // At offset (1, 1) the 1x1 picture lies wholly outside the window, and even 252x224 leaves the
    // last column and row black.
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{100, 60}, Case{252, 224}, Case{252, 400}, Case{400, 224}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        SDL_Surface* bg = c.w ? pattern(c.w, c.h) : nullptr;
        fill(0xFFFFFF);
        Drift drift;
        SDL_Rect window = {WINDOW_X, WINDOW_Y, WINDOW_W, WINDOW_H};
        background_window(&d, bg, drift, &window);
        if (bg) {
            EXPECT_EQ(window_mismatches(bg, 1, 1), 0) << "the first frame shows the background from (1, 1)";
        } else {
            // ASSERT stops at the first stale pixel instead of reporting up to 56448 of them.
            for (int y = WINDOW_Y; y < WINDOW_Y + WINDOW_H; ++y)
                for (int x = WINDOW_X; x < WINDOW_X + WINDOW_W; ++x)
                    ASSERT_EQ(at(x, y), 0) << "stale pixel in the window at " << x << "," << y;
            EXPECT_EQ(drift.x, 1.0f) << "no background, no drift";
        }
        EXPECT_EQ(ring_not(0xFFFFFF), 0);
        SDL_FreeSurface(bg);
    }
}

TEST_F(Screen, SplashTwiceThenHeldThenTwentyDarkeningFades)
{
    // A 24-bit picture makes the blit convert to the screen's 16 bits.
    SDL_Surface* splash = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 240, 24, 0xFF0000, 0xFF00, 0xFF, 0);
    SDL_FillRect(splash, nullptr, SDL_MapRGB(splash->format, 0xF0, 0xD0, 0x40));
    fill(0x0000FF);
    splash_sequence(&d, splash);

    const auto& f = presented();
    // Must be an ASSERT, since the checks below index up to f[21].
    ASSERT_EQ(f.size(), 22u) << "two splash presents and twenty fade presents";
    EXPECT_EQ(d.presents, 22);
    const Uint16 splash_colour = rgb(0xF0D040);
    for (int k = 0; k < 2; ++k)
        for (auto [x, y] : {std::pair{0, 0}, {319, 239}, {160, 120}})
            EXPECT_EQ(presented_pixel(d, f[k], x, y), splash_colour) << "splash present " << k;
    EXPECT_GE(f[2].ticks - f[1].ticks, 2000u) << "the splash is held 2000 ms before the fade";
    EXPECT_LT(f[21].ticks - f[2].ticks, 1000u) << "the fade runs without further holds";

    // Red is the splash's strongest channel, 0xF0, so it has the most levels to fall through.
    auto red = [&](const Presented& p, int x, int y) {
        Uint8 r, g, b;
        SDL_GetRGB(presented_pixel(d, p, x, y), d.screen->format, &r, &g, &b);
        return int{r};
    };
    for (auto [x, y] : {std::pair{0, 0}, {319, 239}, {160, 120}}) {
        // Equal neighbours are allowed because a 16-bit channel has few levels and a small
        // darkening may round away. The strict checks below compare presents further apart.
        for (int k = 2; k < 21; ++k)
            EXPECT_LE(red(f[k + 1], x, y), red(f[k], x, y)) << "fade present " << k + 1 << " brightened";
        EXPECT_LT(red(f[3], x, y), red(f[1], x, y)) << "the first fades darken the whole screen";
        EXPECT_LT(red(f[21], x, y), red(f[3], x, y));
    }
    SDL_FreeSurface(splash);
}

TEST_F(Screen, SplashWithoutPictureKeepsItsTimingAndDrawsNothing)
{
    fill(0xFFFFFF);
    splash_sequence(&d, nullptr);
    const auto& f = presented();
    ASSERT_EQ(f.size(), 22u);
    // White is what fill() left, so finding it in both splash presents shows nothing was drawn
    // before the fade.
    EXPECT_EQ(presented_pixel(d, f[0], 160, 120), rgb(0xFFFFFF)) << "a refused blit drew something";
    EXPECT_EQ(presented_pixel(d, f[1], 160, 120), rgb(0xFFFFFF));
}

TEST_F(Screen, BaseLayerIsTheWholeFramePicture)
{
    SDL_Surface* frame = picture_frame();
    ASSERT_NE(frame, nullptr);
    // Blue is none of the colours expected below, so a spot left undrawn cannot pass.
    fill(0x0000FF);
    base_layer(&d, frame);
    EXPECT_EQ(at(0, 0), rgb(0xFF1F00)) << "gradient border, top-left";
    EXPECT_EQ(at(319, 239), rgb(0xFFDF00)) << "gradient border, bottom-right";
    EXPECT_EQ(at(WINDOW_X, WINDOW_Y), 0) << "window corner";
    EXPECT_EQ(at(WINDOW_X + WINDOW_W - 1, WINDOW_Y + WINDOW_H - 1), 0) << "window corner";
    EXPECT_EQ(at(LIVES_BAR[0].x0, LIVES_BAR[0].y0), rgb(0xFFFFFF)) << "pim's lives box";
    EXPECT_EQ(at(LIVES_BAR[1].x1, LIVES_BAR[1].y1), rgb(0xFFFFFF)) << "draxel's lives box";
    EXPECT_TRUE(presented().empty()) << "the frame loop presents, not the base layer";

    // Refilled because the picture drawn above would otherwise hide whether the null call touched
    // the screen.
    fill(0x0000FF);
    base_layer(&d, nullptr);
    EXPECT_EQ(at(0, 0), rgb(0x0000FF)) << "a missing frame picture drew something";
    SDL_FreeSurface(frame);
}

}  // namespace
