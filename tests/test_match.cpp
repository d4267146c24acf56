// The match rules on a real 16-bit playfield: movement, crashes, lives, rallies, the countdown,
// and whole frames run in the loop's order on the headless display.
#include "game/frame.h"
#include "game/rules/input.h"
#include "game/rules/match.h"
#include "game/rules/ranges.h"
#include "gfx/font.h"
#include "platform/display.h"
#include "headless.h"

#include <SDL.h>
#include <SDL_gfxPrimitives.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>

namespace {

constexpr Uint32 WHITE = 0xFFFFFFFF;

// A playfield made the way start-up makes it, a headless screen, and a rally set up.
class Rules : public Headless {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Headless::SetUp());
        ASSERT_NO_FATAL_FAILURE(make_playfield(&field));
        out = Surfaces{field, &display};
        rally_start(g, out);
        green = SDL_MapRGB(field->format, 0x00, 0xFF, 0x00);
        yellow = SDL_MapRGB(field->format, 0xFF, 0xFF, 0x00);
        ASSERT_NE(green, 0u);
        ASSERT_NE(yellow, 0u);
    }

    // From a fresh lobby both players choose normal controls and the countdown runs to the
    // match start.
    void begin_match()
    {
        g = GameState{};
        g.scheme[PIM] = SCHEME_NORMAL;
        g.scheme[DRAXEL] = SCHEME_NORMAL;
        for (int i = 0; i < 200 && !g.match_running; ++i)
            countdown_step(g, out);
        ASSERT_EQ(g.match_running, 1) << "the countdown never started the match";
    }

    void steps(int n)
    {
        for (int i = 0; i < n; ++i)
            match_step(g, out);
    }

    Uint16 at(int x, int y) const { return pixel_read(field, x, y); }

    int painted_count() const
    {
        int n = 0;
        for (int y = 0; y < FIELD_H; ++y)
            for (int x = 0; x < FIELD_W; ++x)
                n += at(x, y) != 0;
        return n;
    }

    void expect_at_start(const char* why) const
    {
        SCOPED_TRACE(why);
        EXPECT_EQ(g.x[PIM], 86);
        EXPECT_EQ(g.y[PIM], 111);
        EXPECT_EQ(g.heading[PIM], RIGHT);
        EXPECT_EQ(g.turn_memory[PIM], TURN_NONE);
        EXPECT_EQ(g.x[DRAXEL], 166);
        EXPECT_EQ(g.y[DRAXEL], 111);
        EXPECT_EQ(g.heading[DRAXEL], LEFT);
        EXPECT_EQ(g.turn_memory[DRAXEL], TURN_NONE);
    }

    SDL_Surface* field = nullptr;
    Surfaces out{};
    GameState g;
    Uint32 green = 0, yellow = 0;
};

TEST_F(Rules, PixelReadFollowsPitchAndReturnsTheStoredValue)
{
    // An odd width gives a pitch wider than the row, so a read that ignores it lands wrongly.
    SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, 3, 3, 16, 0, 0, 0, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_GT(s->pitch, 3 * 2);
    SDL_FillRect(s, nullptr, 0);
    auto* row1 = reinterpret_cast<Uint16*>(static_cast<Uint8*>(s->pixels) + s->pitch);
    row1[0] = 0xBEEF;
    row1[2] = 0x1234;
    EXPECT_EQ(pixel_read(s, 0, 1), 0xBEEF);
    EXPECT_EQ(pixel_read(s, 2, 1), 0x1234);
    EXPECT_EQ(pixel_read(s, 1, 1), 0);
    EXPECT_EQ(pixel_read(s, 2, 0), 0);
    SDL_FreeSurface(s);

    // The playfield's far corner, beyond the columns the points use.
    pixelColor(field, 255, 223, TRAIL_COLOUR[DRAXEL]);
    EXPECT_EQ(at(255, 223), yellow);
}

TEST_F(Rules, FirstStepPaintsOnePixelAheadOfEachStartAndNeverTheStart)
{
    begin_match();
    steps(1);
    EXPECT_EQ(at(87, 111), green) << "pim's first trail pixel";
    EXPECT_EQ(at(165, 111), yellow) << "draxel's first trail pixel";
    EXPECT_EQ(painted_count(), 2) << "only the two new positions are painted";
    EXPECT_EQ(at(86, 111), 0) << "pim's start position";
    EXPECT_EQ(at(166, 111), 0) << "draxel's start position";
}

TEST_F(Rules, NobodySteeringMeetsHeadOnAt126In40thStep)
{
    begin_match();
    steps(39);
    EXPECT_EQ(g.x[PIM], 125);
    EXPECT_EQ(g.x[DRAXEL], 127);
    EXPECT_EQ(g.lives[PIM], 7);
    EXPECT_EQ(g.lives[DRAXEL], 7);
    for (int x = 87; x <= 125; ++x)
        ASSERT_EQ(at(x, 111), green) << "pim's trail pixel at x=" << x;
    for (int x = 127; x <= 165; ++x)
        ASSERT_EQ(at(x, 111), yellow) << "draxel's trail pixel at x=" << x;
    EXPECT_EQ(at(86, 111), 0) << "pim's start position";
    EXPECT_EQ(at(166, 111), 0) << "draxel's start position";
    EXPECT_EQ(at(126, 111), 0) << "the meeting pixel";
    EXPECT_EQ(painted_count(), 78);

    const long presents = display.presents;
    steps(1);  // both land on (126, 111)
    EXPECT_EQ(g.lives[PIM], 6);
    EXPECT_EQ(g.lives[DRAXEL], 6);
    EXPECT_EQ(g.lost[PIM], 0);
    EXPECT_EQ(g.lost[DRAXEL], 0);
    EXPECT_EQ(g.match_running, 1);
    EXPECT_EQ(painted_count(), 0) << "the head-on wipes the playfield";
    EXPECT_EQ(display.presents - presents, 2) << "the side panels go into both buffers";
    expect_at_start("after the head-on");
}

// Lives before the head-on at (126, 111), whether that pixel was already painted, and the outcome.
struct HeadOnCase {
    const char* name;
    int32_t lives_before[2];
    bool painted;
    int32_t lives_after[2];
    int32_t lost[2];
};

constexpr HeadOnCase HEAD_ON_CASES[] = {
    {"plain head-on", {7, 7}, false, {6, 6}, {0, 0}},
    {"head-on on a painted pixel", {7, 7}, true, {5, 5}, {0, 0}},
    {"both on their last life: draw", {1, 1}, false, {0, 0}, {1, 1}},
    {"last life, painted pixel: -1 each", {1, 1}, true, {-1, -1}, {1, 1}},
    {"pim on last life, painted pixel", {1, 3}, true, {-1, 1}, {1, 0}},
    {"draxel on last life", {2, 1}, false, {1, 0}, {0, 1}},
};

TEST_F(Rules, HeadOnTakesLivesAndEndsTheMatchOnALostFlag)
{
    for (const HeadOnCase& c : HEAD_ON_CASES) {
        SCOPED_TRACE(c.name);
        begin_match();
        g.scheme[PIM] = SCHEME_ROTATE;  // a match end must reset a chosen scheme to 2
        g.lives[PIM] = c.lives_before[PIM];
        g.lives[DRAXEL] = c.lives_before[DRAXEL];
        steps(39);
        if (c.painted)
            pixelColor(field, 126, 111, WHITE);
        steps(1);

        EXPECT_EQ(g.lives[PIM], c.lives_after[PIM]);
        EXPECT_EQ(g.lives[DRAXEL], c.lives_after[DRAXEL]);
        EXPECT_EQ(g.lost[PIM], c.lost[PIM]);
        EXPECT_EQ(g.lost[DRAXEL], c.lost[DRAXEL]);
        const bool ended = c.lost[PIM] || c.lost[DRAXEL];
        EXPECT_EQ(g.match_running, ended ? 0 : 1);
        EXPECT_EQ(g.scheme[PIM], ended ? SCHEME_NONE : SCHEME_ROTATE);
        EXPECT_EQ(g.scheme[DRAXEL], ended ? SCHEME_NONE : SCHEME_NORMAL);
        EXPECT_EQ(painted_count(), 0) << "the rally start runs in the crash frame, ended or not";
        expect_at_start("after the crash");
        // A state the rules reach is one a peer may send, and the lobby after a match's end, at
        // lives of -1 too, is one the next match's replay starts in.
        EXPECT_EQ(state_fault(g), nullptr) << state_fault(g);
        EXPECT_STREQ(lobby_state_fault(g), !ended ? "a start that is not a lobby frame" : nullptr);
    }
}

// Whatever the players steer, every state the rules reach is within the ranges a peer's state is
// held to: whole matches with random headings and turns, their ends, and the countdowns between.
TEST_F(Rules, EveryStateThePlayReachesIsWithinTheRanges)
{
    std::mt19937 rng(2024);
    g = GameState{};
    int matches = 0, frames = 0, lowest_lives = LIVES_PER_MATCH;
    while (matches < 10 && frames < 100000) {
        if (g.match_running) {
            for (int p = PIM; p <= DRAXEL; ++p)
                if (rng() % 6 == 0) {
                    g.heading[p] = static_cast<int32_t>(UP + rng() % 4);
                    g.turn_memory[p] = static_cast<int32_t>(rng() % 3);
                }
            match_step(g, out);
        } else {
            for (int p = PIM; p <= DRAXEL; ++p)
                if (g.scheme[p] == SCHEME_NONE && rng() % 20 == 0)
                    g.scheme[p] = rng() % 2 ? SCHEME_NORMAL : SCHEME_ROTATE;
            countdown_step(g, out);
            matches += g.match_running;
        }
        ++frames;
        lowest_lives = std::min({lowest_lives, g.lives[PIM], g.lives[DRAXEL]});
        const char* fault = state_fault(g);
        ASSERT_EQ(fault, nullptr) << fault << " in frame " << frames;
    }
    EXPECT_EQ(matches, 10);
    EXPECT_LE(lowest_lives, 0) << "no match was played to its end";
}

// A reversal after some steps: back onto the start position is safe, onto a trail pixel is not.
struct ReversalCase {
    const char* name;
    int player;
    int steps_before;
    int32_t reversed;
    bool crashes;
};

constexpr ReversalCase REVERSAL_CASES[] = {
    {"pim back onto its start", PIM, 1, LEFT, false},
    {"pim back onto its first trail pixel", PIM, 2, LEFT, true},
    {"draxel back onto its start", DRAXEL, 1, RIGHT, false},
    {"draxel back onto its first trail pixel", DRAXEL, 2, RIGHT, true},
    {"pim back onto the pixel after 10 steps", PIM, 10, LEFT, true},
};

TEST_F(Rules, ReversalCrashesExceptOntoTheStartPosition)
{
    for (const ReversalCase& c : REVERSAL_CASES) {
        SCOPED_TRACE(c.name);
        begin_match();
        steps(c.steps_before);
        const int32_t back_x = g.x[c.player] + (c.reversed == LEFT ? -1 : 1);
        g.heading[c.player] = c.reversed;
        steps(1);
        const int other = 1 - c.player;
        if (c.crashes) {
            EXPECT_EQ(g.lives[c.player], 6);
            EXPECT_EQ(g.lives[other], 7);
            expect_at_start("after the reversal crash");
        } else {
            EXPECT_EQ(g.lives[c.player], 7);
            EXPECT_EQ(g.x[c.player], back_x);
            EXPECT_EQ(g.x[c.player], START_X[c.player]);
            EXPECT_EQ(at(back_x, 111), c.player == PIM ? green : yellow)
                << "the start position is painted once the point returns to it";
        }
    }
}

TEST_F(Rules, PointsSwappingPixelsBothCrashOnceEach)
{
    begin_match();
    g.x[PIM] = 99;
    g.x[DRAXEL] = 102;
    steps(1);  // pim paints (100, 111), draxel (101, 111)
    ASSERT_EQ(at(100, 111), green);
    ASSERT_EQ(at(101, 111), yellow);
    ASSERT_EQ(g.lives[PIM], 7);
    steps(1);  // they swap pixels: neither lands on the other's point, both land on a trail
    EXPECT_EQ(g.lives[PIM], 6);
    EXPECT_EQ(g.lives[DRAXEL], 6);
    EXPECT_EQ(painted_count(), 0);
    expect_at_start("after the swap");
}

// A point one pixel inside an edge, heading out: the edge itself is on the field, the next step
// is off it. The other player is given an odd heading and memory to show it is reset too.
struct EdgeCase {
    const char* name;
    int player;
    int32_t x, y, heading;
};

constexpr EdgeCase EDGE_CASES[] = {
    {"pim to column 0", PIM, 1, 50, LEFT},
    {"pim to column 252", PIM, 251, 50, RIGHT},
    {"pim to row 0", PIM, 50, 1, UP},
    {"pim to row 223", PIM, 50, 222, DOWN},
    {"draxel to column 0", DRAXEL, 1, 200, LEFT},
    {"draxel to column 252", DRAXEL, 251, 200, RIGHT},
    {"draxel to row 0", DRAXEL, 200, 1, UP},
    {"draxel to row 223", DRAXEL, 200, 222, DOWN},
};

TEST_F(Rules, EdgesAreOnTheFieldAndOneStepBeyondCrashes)
{
    for (const EdgeCase& c : EDGE_CASES) {
        SCOPED_TRACE(c.name);
        begin_match();
        const int p = c.player;
        const int other = 1 - p;
        g.x[p] = c.x;
        g.y[p] = c.y;
        g.heading[p] = c.heading;
        g.heading[other] = UP;
        g.turn_memory[other] = TURN_RIGHT;

        steps(1);
        const int ex = g.x[p], ey = g.y[p];
        EXPECT_TRUE(ex == 0 || ex == FIELD_LAST_X || ey == 0 || ey == FIELD_LAST_Y);
        EXPECT_EQ(g.lives[p], 7) << "the edge is on the field";
        EXPECT_EQ(at(ex, ey), p == PIM ? green : yellow) << "trail pixel on the edge";

        steps(1);
        EXPECT_EQ(g.lives[p], 6) << "one step beyond the edge";
        EXPECT_EQ(g.lives[other], 7);
        EXPECT_EQ(g.lost[p], 0);
        expect_at_start("both points reset, the one that did not crash too");
    }
}

TEST_F(Rules, CrashWipesTheWholePlayfieldAndPaintsNoNewPosition)
{
    begin_match();
    steps(5);
    // Pixels no point can reach still belong to the playfield the crash wipes.
    pixelColor(field, 253, 0, WHITE);
    pixelColor(field, 255, 223, WHITE);
    pixelColor(field, 254, 100, WHITE);
    pixelColor(field, 0, 0, WHITE);
    g.x[PIM] = FIELD_LAST_X;
    g.y[PIM] = 20;
    g.heading[PIM] = RIGHT;
    ASSERT_GT(painted_count(), 4);
    steps(1);  // pim leaves the field; draxel moves on to a free pixel
    EXPECT_EQ(g.lives[PIM], 6);
    EXPECT_EQ(painted_count(), 0) << "the crash frame paints neither new position";
}

TEST_F(Rules, RallyStartResetsPositionsOnlyAndPresentsTwice)
{
    pixelColor(field, 10, 10, WHITE);
    pixelColor(field, 255, 0, WHITE);
    g.x[PIM] = 3;
    g.y[PIM] = 4;
    g.heading[PIM] = UP;
    g.turn_memory[PIM] = TURN_LEFT;
    g.x[DRAXEL] = 5;
    g.y[DRAXEL] = 6;
    g.heading[DRAXEL] = DOWN;
    g.turn_memory[DRAXEL] = TURN_RIGHT;
    g.lives[PIM] = 3;
    g.lives[DRAXEL] = -1;
    g.lost[PIM] = 0;
    g.lost[DRAXEL] = 1;
    g.scheme[PIM] = SCHEME_ROTATE;
    g.scheme[DRAXEL] = SCHEME_NONE;
    g.match_running = 1;
    g.countdown = 57;
    const long presents = display.presents;

    rally_start(g, out);

    expect_at_start("rally start");
    EXPECT_EQ(painted_count(), 0);
    EXPECT_EQ(g.lives[PIM], 3);
    EXPECT_EQ(g.lives[DRAXEL], -1);
    EXPECT_EQ(g.lost[PIM], 0);
    EXPECT_EQ(g.lost[DRAXEL], 1);
    EXPECT_EQ(g.scheme[PIM], SCHEME_ROTATE);
    EXPECT_EQ(g.scheme[DRAXEL], SCHEME_NONE);
    EXPECT_EQ(g.match_running, 1);
    EXPECT_EQ(g.countdown, 57);
    EXPECT_EQ(display.presents - presents, 2) << "the side panels go into both display buffers";
}

// --- Countdown ---

TEST_F(Rules, CountdownStartsOnlyWhenBothHaveChosen)
{
    struct Case {
        int32_t pim, draxel;
        bool starts;
    };
    constexpr Case CASES[] = {
        {SCHEME_NONE, SCHEME_NONE, false},   {SCHEME_NORMAL, SCHEME_NONE, false},
        {SCHEME_NONE, SCHEME_ROTATE, false}, {SCHEME_ROTATE, SCHEME_NONE, false},
        {SCHEME_NORMAL, SCHEME_NORMAL, true}, {SCHEME_NORMAL, SCHEME_ROTATE, true},
        {SCHEME_ROTATE, SCHEME_NORMAL, true}, {SCHEME_ROTATE, SCHEME_ROTATE, true},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE("schemes " + std::to_string(c.pim) + "," + std::to_string(c.draxel));
        g = GameState{};
        g.scheme[PIM] = c.pim;
        g.scheme[DRAXEL] = c.draxel;
        for (int i = 0; i < 5; ++i)
            countdown_step(g, out);
        EXPECT_EQ(g.countdown, c.starts ? 119 - 4 : COUNTDOWN_IDLE);
        EXPECT_EQ(g.match_running, 0);
    }
}

TEST_F(Rules, CountdownIsSetByTheStepNotByTheChoice)
{
    lobby_input(g, 0x200 | 0x40000);  // SELECT and stick press together
    ASSERT_EQ(g.scheme[PIM], SCHEME_NORMAL);
    ASSERT_EQ(g.scheme[DRAXEL], SCHEME_ROTATE);
    EXPECT_EQ(g.countdown, COUNTDOWN_IDLE);
    countdown_step(g, out);
    EXPECT_EQ(g.countdown, 119);
}

TEST_F(Rules, CountdownCounterAfterEachStepGivesTheDigitTiming)
{
    // Counter after k steps; the digit shown is 3 above 80, 2 above 40, 1 above 0.
    struct Case {
        int k;
        int32_t counter;
        const char* digit;
    };
    constexpr Case CASES[] = {
        {1, 119, "first 3"}, {39, 81, "last 3"},   {40, 80, "first 2"},  {79, 41, "last 2"},
        {80, 40, "first 1"}, {119, 1, "last 1"},
    };
    g.scheme[PIM] = SCHEME_ROTATE;
    g.scheme[DRAXEL] = SCHEME_NORMAL;
    int k = 0;
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.digit);
        for (; k < c.k; ++k)
            countdown_step(g, out);
        EXPECT_EQ(g.countdown, c.counter) << "after " << c.k << " steps";
        EXPECT_EQ(g.match_running, 0);
    }
}

TEST_F(Rules, MatchStartsIn120thStepWithFreshLivesAndPositions)
{
    g.scheme[PIM] = SCHEME_ROTATE;
    g.scheme[DRAXEL] = SCHEME_NORMAL;
    // A previous match's result and a rally left mid-way.
    g.lives[PIM] = -1;
    g.lives[DRAXEL] = 0;
    g.lost[PIM] = 1;
    g.lost[DRAXEL] = 1;
    g.x[PIM] = 10;
    g.heading[DRAXEL] = UP;
    g.turn_memory[PIM] = TURN_LEFT;
    pixelColor(field, 40, 40, WHITE);

    for (int i = 0; i < 119; ++i)
        countdown_step(g, out);
    ASSERT_EQ(g.match_running, 0);
    ASSERT_EQ(g.countdown, 1);
    const long presents = display.presents;
    countdown_step(g, out);

    EXPECT_EQ(g.match_running, 1);
    EXPECT_EQ(g.countdown, COUNTDOWN_IDLE);
    EXPECT_EQ(g.lives[PIM], 7);
    EXPECT_EQ(g.lives[DRAXEL], 7);
    EXPECT_EQ(g.lost[PIM], 0);
    EXPECT_EQ(g.lost[DRAXEL], 0);
    EXPECT_EQ(g.scheme[PIM], SCHEME_ROTATE);
    EXPECT_EQ(g.scheme[DRAXEL], SCHEME_NORMAL);
    expect_at_start("match start");
    EXPECT_EQ(painted_count(), 0) << "the match start runs the rally start";
    EXPECT_EQ(display.presents - presents, 2) << "the side panels show the fresh lives";
}

TEST_F(Rules, SwitchingSchemeDuringTheCountdownNeitherStopsNorRestartsIt)
{
    g.scheme[PIM] = SCHEME_NORMAL;
    g.scheme[DRAXEL] = SCHEME_NORMAL;
    countdown_step(g, out);
    ASSERT_EQ(g.countdown, 119);
    // Each frame someone changes their mind: volume, SELECT, stick press, START in turn.
    constexpr uint32_t SWITCHES[] = {0x10000, 0x200, 0x40000, 0x100};
    for (int i = 1; i < 119; ++i) {
        lobby_input(g, SWITCHES[i % 4]);
        countdown_step(g, out);
        ASSERT_EQ(g.countdown, 119 - i) << "after " << i << " switches";
    }
    lobby_input(g, 0x10000 | 0x200);  // both end on rotate for the coming match
    countdown_step(g, out);
    EXPECT_EQ(g.match_running, 1);
    EXPECT_EQ(g.scheme[PIM], SCHEME_ROTATE);
    EXPECT_EQ(g.scheme[DRAXEL], SCHEME_ROTATE);
}

// --- Whole frames in the loop's order ---

// The world as start-up leaves it, on the headless display.
class Frames : public Rules {
protected:
    void SetUp() override
    {
        Rules::SetUp();
        if (HasFatalFailure())
            return;
        glyphs_init();  // as start-up does, so the lobby frames draw their texts
        w.out = out;
        world_start(w);
    }

    // One pass of the frame loop with this frame's snapshot; true when the players quit.
    bool frame(uint32_t buttons)
    {
        frame_begin(w);
        const bool quit = world_input(w, buttons);
        frame_end(w);
        return quit;
    }

    World w;
};

TEST_F(Frames, CountdownBeginsTheFrameAfterTheChoiceAndTheLastFrameAlreadyMoves)
{
    EXPECT_FALSE(frame(0x200 | 0x40000));  // both choose in the same frame
    EXPECT_EQ(w.game.countdown, COUNTDOWN_IDLE) << "the countdown step ran before the choice";
    EXPECT_FALSE(frame(0));
    EXPECT_EQ(w.game.countdown, 119);
    for (int i = 2; i < 120; ++i)
        ASSERT_FALSE(frame(0));
    EXPECT_EQ(w.game.countdown, 1);
    EXPECT_EQ(w.game.match_running, 0);
    ASSERT_GT(painted_count(), 0) << "the lobby's texts and digit on the playfield";

    const long presents = display.presents;
    EXPECT_FALSE(frame(0));  // the match starts and runs its first step in this frame
    EXPECT_EQ(w.game.match_running, 1);
    EXPECT_EQ(w.game.x[PIM], 87);
    EXPECT_EQ(w.game.x[DRAXEL], 165);
    EXPECT_EQ(pixel_read(field, 87, 111), green) << "pim's first trail pixel";
    EXPECT_EQ(pixel_read(field, 165, 111), yellow) << "draxel's first trail pixel";
    EXPECT_EQ(painted_count(), 2) << "the lobby's texts are gone from the playfield";
    EXPECT_EQ(pixel_read(display.screen, WINDOW_X + 87, WINDOW_Y + 111), green)
        << "pim's trail pixel on the screen";
    EXPECT_EQ(pixel_read(display.screen, WINDOW_X + 165, WINDOW_Y + 111), yellow)
        << "draxel's trail pixel on the screen";
    EXPECT_EQ(display.presents - presents, 3) << "two from the rally start, one from the compose";
}

TEST_F(Frames, QuitChordWorksInTheLobbyAndCountdownButNotInAMatch)
{
    EXPECT_TRUE(frame(0xC00)) << "lobby";
    w.game.scheme[PIM] = SCHEME_NORMAL;
    w.game.scheme[DRAXEL] = SCHEME_NORMAL;
    EXPECT_FALSE(frame(0));
    ASSERT_EQ(w.game.countdown, 119);
    EXPECT_TRUE(frame(0xC00)) << "countdown";
    for (int i = 0; i < 200 && !w.game.match_running; ++i)
        frame(0);
    ASSERT_EQ(w.game.match_running, 1);
    EXPECT_FALSE(frame(0xC00)) << "match";
    EXPECT_EQ(w.game.match_running, 1);
}

TEST_F(Frames, MatchPlayedToTheEndAnnouncesItsResult)
{
    struct Case {
        const char* name;
        uint32_t choose;  // this lobby frame's buttons
        uint32_t steer;   // held from the countdown on, which it does not touch
        int32_t lives[2];
        int32_t lost[2];
        int match_frames;
    };
    // Nobody steering: seven head-ons of 40 frames each, both lose the last life together.
    // pim holding stick up under normal controls: up every rally, off the top edge after 112
    // frames, while draxel passes pim's unpainted start and lives on.
    constexpr Case CASES[] = {
        {"draw by head-ons", 0x100 | 0x40000, 0, {0, 0}, {1, 1}, 7 * 40},
        {"draxel wins", 0x200 | 0x40000, 0x1, {0, 7}, {1, 0}, 7 * 112},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        world_start(w);
        frame(c.choose);
        int countdown_frames = 0;
        while (!w.game.match_running && countdown_frames < 200) {
            frame(c.steer);
            ++countdown_frames;
        }
        ASSERT_EQ(countdown_frames, 120);
        // The frame that started the match already ran one match step.
        int match_frames = 1;
        while (w.game.match_running && match_frames < 2000) {
            frame(c.steer);
            ++match_frames;
        }
        EXPECT_EQ(match_frames, c.match_frames);
        EXPECT_EQ(w.game.lives[PIM], c.lives[PIM]);
        EXPECT_EQ(w.game.lives[DRAXEL], c.lives[DRAXEL]);
        EXPECT_EQ(w.game.lost[PIM], c.lost[PIM]);
        EXPECT_EQ(w.game.lost[DRAXEL], c.lost[DRAXEL]);
        EXPECT_EQ(w.game.scheme[PIM], SCHEME_NONE);
        EXPECT_EQ(w.game.scheme[DRAXEL], SCHEME_NONE);
        EXPECT_EQ(w.game.countdown, COUNTDOWN_IDLE);

        // The lobby that follows keeps the result and waits for new choices.
        for (int i = 0; i < 5; ++i)
            frame(c.steer);
        EXPECT_EQ(w.game.match_running, 0);
        EXPECT_EQ(w.game.countdown, COUNTDOWN_IDLE);
        EXPECT_EQ(w.game.lost[PIM], c.lost[PIM]);
        EXPECT_EQ(w.game.lost[DRAXEL], c.lost[DRAXEL]);
    }
}

}  // namespace
