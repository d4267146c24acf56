// The real executable's screen layers on saved screens: the splash and its fade, the frame
// picture from the first frame on, the background drifting in the window, and the side panels
// through a match.
#include "e2e.h"
#include "gfx/layout.h"
#include "gfx/pictures.h"
#include "png_stored.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>

using namespace e2e;

namespace {

struct Shots {
    Sandbox& box;
    std::vector<SDL_Surface*> held;
    SDL_Surface* get(const char* kind, long n)
    {
        SDL_Surface* s = box.shot(kind, n);
        if (s)
            held.push_back(s);
        return s;
    }
    ~Shots()
    {
        for (SDL_Surface* s : held)
            SDL_FreeSurface(s);
    }
};

// Pixels of the box of a saved screen that differ from the picture.
int differ(SDL_Surface* shot, SDL_Surface* picture, const PixelBox& b, const PixelBox* skip = nullptr)
{
    int n = 0;
    for (int y = b.y0; y <= b.y1; ++y)
        for (int x = b.x0; x <= b.x1; ++x) {
            if (skip && x >= skip->x0 && x <= skip->x1 && y >= skip->y0 && y <= skip->y1)
                continue;
            n += !near(rgb_at(shot, x, y), rgb_at(picture, x, y));
        }
    return n;
}

double luma_sum(SDL_Surface* s)
{
    double sum = 0;
    for (int y = 0; y < PICTURE_H; y += 2)
        for (int x = 0; x < PICTURE_W; x += 2) {
            const uint32_t c = rgb_at(s, x, y);
            sum += 0.3 * (c >> 16) + 0.59 * ((c >> 8) & 0xFF) + 0.11 * (c & 0xFF);
        }
    return sum;
}

constexpr PixelBox WHOLE = {0, 0, PICTURE_W - 1, PICTURE_H - 1};
// The window and the playfield's four columns beside it, which the compose step draws over.
constexpr PixelBox COMPOSED = {WINDOW_X, WINDOW_Y, WINDOW_X + 255, WINDOW_Y + WINDOW_H - 1};

// Presents before the first frame: the rally start's two at the end of start-up, the splash's
// two and its twenty fade steps.
constexpr long START_UP_FLIPS = 2, SPLASH_FLIPS = 2, FADE_FLIPS = 20;
constexpr long FIRST_FRAME_FLIP = START_UP_FLIPS + SPLASH_FLIPS + FADE_FLIPS + 1;

// The frame in which a match begins when both players choose in frame 1, and the frames
// between rally starts when nobody steers (the points meet head-on at the 40th step).
constexpr int MATCH_START_FRAME = 121;
constexpr int RALLY_FRAMES = 40;

}  // namespace

TEST(LayersOnScreen, SplashTwiceThenTwentyDarkeningStepsThenTheFrame)
{
    Sandbox box;
    box.buttons(Script().idle(4));
    const std::string flips = (Sandbox::root() / "flips").string();
    Result r = box.run({{"KLAVIX_SHOT_FLIPS", "1-" + std::to_string(FIRST_FRAME_FLIP)},
                        {"KLAVIX_SHOT_FRAMES", "1,2,3"},
                        {"KLAVIX_FLIP_LOG", flips},
                        {"KLAVIX_QUIT_AT_FRAME", "4"}});
    ASSERT_TRUE(r.launched);

    // Which frame each present belongs to: everything before the first frame is frame 0.
    std::ifstream log(flips);
    long flip = 0, frame = 0, before_first = 0, first_of_frame_1 = 0;
    int64_t us = 0;  // microseconds since the epoch: more than 32 bits
    while (log >> flip >> frame >> us) {
        before_first += frame == 0;
        if (frame == 1 && !first_of_frame_1)
            first_of_frame_1 = flip;
    }
    EXPECT_EQ(before_first, FIRST_FRAME_FLIP - 1);
    EXPECT_EQ(first_of_frame_1, FIRST_FRAME_FLIP);

    SDL_Surface* splash = picture_splash();
    SDL_Surface* frame_picture = picture_frame();
    ASSERT_NE(splash, nullptr);
    ASSERT_NE(frame_picture, nullptr);
    Shots shots{box, {}};
    for (long k = START_UP_FLIPS + 1; k <= START_UP_FLIPS + SPLASH_FLIPS; ++k) {
        SDL_Surface* s = shots.get("flip", k);
        ASSERT_NE(s, nullptr) << "present " << k;
        EXPECT_EQ(differ(s, splash, WHOLE), 0) << "present " << k << " is not the splash picture";
    }
    double previous = luma_sum(shots.get("flip", START_UP_FLIPS + SPLASH_FLIPS));
    const double shown = previous;
    for (long k = START_UP_FLIPS + SPLASH_FLIPS + 1; k < FIRST_FRAME_FLIP; ++k) {
        SDL_Surface* s = shots.get("flip", k);
        ASSERT_NE(s, nullptr) << "fade present " << k;
        const double now = luma_sum(s);
        EXPECT_LE(now, previous) << "fade present " << k << " brightened the screen";
        previous = now;
    }
    EXPECT_LT(previous, shown * 0.5) << "the fade did not darken the splash";

    // From the first frame on, everything outside the window is the frame picture.
    for (long k : {1, 2, 3}) {
        SDL_Surface* s = shots.get("frame", k);
        ASSERT_NE(s, nullptr) << "frame " << k;
        EXPECT_EQ(differ(s, frame_picture, WHOLE, &COMPOSED), 0) << "frame " << k << " outside the window";
    }
    SDL_FreeSurface(splash);
    SDL_FreeSurface(frame_picture);
}

// A background whose colour tells the position: red counts x, green counts y, in steps of 16,
// well apart even after the screen's 16 bits.
uint32_t fingerprint(int x, int y) { return static_cast<uint32_t>((x & 15) << 20 | (y & 15) << 12 | 0x80); }

// Share of the window's pixels that show the background at offset (ox, oy); lobby texts over
// the window keep it below 1.
double shown_at(SDL_Surface* shot, int ox, int oy)
{
    int match = 0;
    for (int j = 0; j < WINDOW_H; ++j)
        for (int i = 0; i < WINDOW_W; ++i)
            match += near(rgb_at(shot, WINDOW_X + i, WINDOW_Y + j), fingerprint(ox + i, oy + j));
    return static_cast<double>(match) / (WINDOW_W * WINDOW_H);
}

TEST(LayersOnScreen, BackgroundDriftsInTheWindow)
{
    struct Case {
        int w, h;
        std::vector<std::pair<int, std::pair<int, int>>> frames;  // frame, offsets
    };
    const Case cases[] = {
        {253, 225, {{1, {1, 1}}, {2, {1, 1}}, {3, {0, 0}}, {4, {0, 0}}, {5, {0, 0}}, {6, {1, 1}}, {7, {1, 1}}}},
        {320, 240, {{1, {1, 1}}, {2, {2, 2}}, {3, {2, 2}}, {70, {36, 3}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Sandbox box;
        box.file("background.png", png_stored(c.w, c.h, fingerprint));
        box.buttons(Script().idle(72));
        std::string list;
        for (const auto& f : c.frames)
            list += std::to_string(f.first) + ",";
        Result r = box.run({{"KLAVIX_SHOT_FRAMES", list}, {"KLAVIX_QUIT_AT_FRAME", "71"}});
        ASSERT_TRUE(r.launched);
        EXPECT_EQ(r.lines, (std::vector<std::string>{"here2", "failed to load klavix.mus - ignoring"}));
        Shots shots{box, {}};
        for (const auto& [frame, offset] : c.frames) {
            SDL_Surface* s = shots.get("frame", frame);
            ASSERT_NE(s, nullptr) << "frame " << frame;
            const auto [ox, oy] = offset;
            EXPECT_GT(shown_at(s, ox, oy), 0.9) << "frame " << frame << " at offset " << ox << "," << oy;
            EXPECT_LT(shown_at(s, ox + 1, oy), 0.5) << "frame " << frame << " one pixel off still matches";
            EXPECT_LT(shown_at(s, ox, oy + 1), 0.5) << "frame " << frame << " one pixel off still matches";
        }
    }
}

TEST(LayersOnScreen, SidePanelsCountDownTheLivesThroughAMatch)
{
    Sandbox box;
    // Both choose normal controls in frame 1; nobody steers, so every rally ends head-on and
    // costs both a life, and the seventh ends the match in a draw.
    box.buttons(Script().hold(STICK_PRESS | START, 1));
    const int after_start = MATCH_START_FRAME + 2;
    const int after_crash = MATCH_START_FRAME + RALLY_FRAMES + 2;
    const int in_lobby = MATCH_START_FRAME + 7 * RALLY_FRAMES + 10;
    Result r = box.run({{"KLAVIX_SHOT_FRAMES", std::to_string(after_start) + "," + std::to_string(after_crash) + "," +
                                                   std::to_string(in_lobby)},
                        {"KLAVIX_QUIT_AT_FRAME", std::to_string(in_lobby + 1)}});
    ASSERT_TRUE(r.launched);
    Shots shots{box, {}};
    struct Check {
        int frame, lives;
        const char* when;
    };
    for (const Check& c : {Check{after_start, 7, "match start"}, Check{after_crash, 6, "after the first crash"},
                           Check{in_lobby, 0, "lobby after the match"}}) {
        SCOPED_TRACE(c.when);
        SDL_Surface* s = shots.get("frame", c.frame);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(lives_markers(s, 0), c.lives) << "pim's markers";
        EXPECT_EQ(lives_markers(s, 1), c.lives) << "draxel's markers";
        EXPECT_TRUE(near(rgb_at(s, LIVES_BAR[0].x1, LIVES_BAR[0].y1), 0xFFFFFF)) << "pim's bar, right column";
        EXPECT_TRUE(near(rgb_at(s, LIVES_BAR[1].x1, LIVES_BAR[1].y0), 0xFFFFFF)) << "draxel's bar, right column";
    }
}
