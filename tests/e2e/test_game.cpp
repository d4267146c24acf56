// The real executable end to end: start-up lines and exit statuses, the button device, the
// hand-off to the launcher, and a whole match played from a button file.
#include "e2e.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>

using namespace e2e;

namespace {

std::string launcher_dir() { return (Sandbox::root() / "usr" / "gp2x").string(); }

// Frames from a choice to the first match frame: the countdown starts in the frame after both
// have chosen and the match in its 120th frame.
constexpr int MATCH_START_FRAME = 121;  // when both choose in frame 1
constexpr int RALLY_STEPS = 40;         // unsteered points meet head-on at (126, 111)

}  // namespace

TEST(StartUp, QuitChordInTheLobbyHandsOverToTheLauncher)
{
    Sandbox box;
    box.buttons(Script().idle(5).hold(QUIT_CHORD, 1));
    Result r = box.run();
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.lines, NORMAL_START);
    ASSERT_TRUE(r.launched);
    EXPECT_EQ(r.launcher_cwd, launcher_dir());
    EXPECT_EQ(r.launcher_argv0, "gp2xmenu");
    EXPECT_EQ(r.status, 0);  // the launcher's own status: it replaced the game
}

TEST(StartUp, HalfAQuitChordDoesNotQuit)
{
    // Only the first quit button is held; the quit event at frame 30 ends the run instead.
    // (Chords mixing a button and a key are covered by the lobby input's own tests.)
    Sandbox box;
    box.buttons(Script().hold(QUIT_A, 20));
    Result r = box.run({{"KLAVIX_QUIT_AT_FRAME", "30"}, {"KLAVIX_FLIP_LOG", (Sandbox::root() / "flips").string()}});
    ASSERT_TRUE(r.launched);
    std::ifstream log(Sandbox::root() / "flips");
    long flip = 0, frame = 0, last_frame = 0;
    int64_t us = 0;  // microseconds since the epoch: more than 32 bits
    while (log >> flip >> frame >> us)
        last_frame = frame;
    EXPECT_EQ(last_frame, 29) << "half a quit chord ended the game early";
}

TEST(StartUp, ButtonDeviceThatCannotBeOpenedEndsBeforeSdl)
{
    struct Case {
        const char* what;
        void (*prepare)(Sandbox&);
    };
    const Case cases[] = {
        {"missing", [](Sandbox&) {}},
        {"a folder", [](Sandbox& b) { b.buttons_folder(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        c.prepare(box);
        const auto flips = Sandbox::root() / "flips";
        Result r = box.run({{"KLAVIX_FLIP_LOG", flips.string()}});
        EXPECT_EQ(r.lines, (std::vector<std::string>{"here2", "GPIO OPEN FAIL"}));
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(r.launched);
        EXPECT_FALSE(std::filesystem::exists(flips)) << "a frame was shown";
    }
}

TEST(StartUp, ShortReadLeavesTheMissingBytesZero)
{
    // Five idle frames, then a read of only two bytes: 0x00 0x0C is bits 10 and 11, the quit
    // chord, with the upper bytes left 0.
    Sandbox box;
    std::string bytes(5 * 4, '\0');
    bytes += std::string("\x00\x0C", 2);
    box.buttons_raw(bytes);
    Result r = box.run();
    EXPECT_TRUE(r.launched);
}

TEST(StartUp, FailuresEndWithOneLineAndStatusOne)
{
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;
        std::string last_line;
        bool game_own;  // a line of the game's own, on standard error; else the fixed output line
    };
    const Case cases[] = {
        {"no audio output", {{"SDL_AUDIODRIVER", "no-such-driver"}}, "open audio failed!", false},
        {"no video mode", {{"SDL_VIDEODRIVER", "no-such-driver"}}, "klavix: SDL_SetVideoMode failed: ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        box.buttons(Script().idle(1));
        Result r = box.run(c.env);
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(r.launched);
        ASSERT_FALSE(r.lines.empty());
        EXPECT_EQ(r.lines.front(), "here2");
        const std::vector<std::string>& said = c.game_own ? r.errors : r.lines;
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back().rfind(c.last_line, 0), 0u) << said.back();
    }
}

TEST(StartUp, LauncherThatCannotStartEndsWithStatusOne)
{
    Sandbox box;
    box.remove_launcher();
    box.buttons(Script().idle(2).hold(QUIT_CHORD, 1));
    Result r = box.run();
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lines, NORMAL_START);
}

TEST(StartUp, BadMusicFilesAreIgnored)
{
    const std::pair<const char*, std::string> files[] = {
        {"empty", ""},
        {"garbage", std::string(3000, '\x5A') + "not music at all"},
        {"truncated wave", std::string("RIFF\x24\x08\x00\x00WAVEfmt ", 16)},
    };
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        Sandbox box;
        box.file("klavix.mus", bytes);
        box.buttons(Script().idle(3).hold(QUIT_CHORD, 1));
        Result r = box.run();
        EXPECT_EQ(r.lines, NORMAL_START);
        EXPECT_TRUE(r.launched) << "the game did not play on";
    }
}

TEST(QuitEvent, HandsOverInTheLobbyAndInAMatch)
{
    for (int frame : {1, 10, MATCH_START_FRAME + 5}) {
        SCOPED_TRACE(frame);
        Sandbox box;
        box.buttons(Script().hold(STICK_PRESS | START, 1));
        Result r = box.run({{"KLAVIX_QUIT_AT_FRAME", std::to_string(frame)}});
        ASSERT_TRUE(r.launched);
        EXPECT_EQ(r.launcher_cwd, launcher_dir());
        EXPECT_EQ(r.launcher_argv0, "gp2xmenu");
    }
}

TEST(Match, WholeMatchOfHeadOnsIsADrawAndReturnsToTheLobby)
{
    // Both choose in frame 1; nobody steers, so every rally ends head-on in its 40th step and
    // seven rallies end the match in a draw. The quit chord only works in the lobby: held in the
    // last match frame it does nothing, held one frame later it quits.
    const int last_match_frame = MATCH_START_FRAME + 7 * RALLY_STEPS - 1;
    Sandbox box;
    box.buttons(Script()
                    .hold(STICK_PRESS | START, 1)
                    .idle(last_match_frame - 2)
                    .hold(QUIT_CHORD, 2));
    const auto flips = Sandbox::root() / "flips";
    const int trail_frame = MATCH_START_FRAME + 9;  // ten steps into the first rally
    Result r = box.run({{"KLAVIX_FLIP_LOG", flips.string()},
                        {"KLAVIX_SHOT_FRAMES", std::to_string(trail_frame)}});
    ASSERT_TRUE(r.launched);

    long flip = 0, frame = 0, last_frame = 0, last_flip = 0;
    int64_t us = 0;
    std::ifstream log(flips);
    while (log >> flip >> frame >> us) {
        last_frame = frame;
        last_flip = flip;
    }
    EXPECT_EQ(last_frame, last_match_frame) << "the chord quit during the match, or not at once after it";
    // Presents: 2 at start-up, 22 in the splash, 1 per frame, 2 more per rally start (match
    // start and seven crashes).
    EXPECT_EQ(last_flip, 2 + 22 + last_match_frame + 2 * 8);

    SDL_Surface* shot = box.shot("frame", trail_frame);
    ASSERT_NE(shot, nullptr);
    auto green = [&](int x, int y) { uint32_t c = rgb_at(shot, 34 + x, 8 + y); return c >> 16 < 0x20 && ((c >> 8) & 0xFF) > 0xE0 && (c & 0xFF) < 0x20; };
    auto yellow = [&](int x, int y) { uint32_t c = rgb_at(shot, 34 + x, 8 + y); return c >> 16 > 0xE0 && ((c >> 8) & 0xFF) > 0xE0 && (c & 0xFF) < 0x20; };
    for (int x = 87; x <= 96; ++x)
        EXPECT_TRUE(green(x, 111)) << "pim's trail pixel at x " << x;
    for (int x = 156; x <= 165; ++x)
        EXPECT_TRUE(yellow(x, 111)) << "draxel's trail pixel at x " << x;
    EXPECT_FALSE(green(86, 111)) << "pim's start position was painted";
    EXPECT_FALSE(yellow(166, 111)) << "draxel's start position was painted";
    EXPECT_FALSE(green(97, 111)) << "pim's trail ran ahead of the point";
    EXPECT_FALSE(green(90, 110) || green(90, 112)) << "pim's trail is thicker than a pixel";
    SDL_FreeSurface(shot);
}

TEST(Match, SteeringFromTheButtonFileTurnsTheTrail)
{
    // pim on rotate controls turns left (stick up) once, three steps into the first rally:
    // the trail bends upward from (89, 111).
    Sandbox box;
    box.buttons(Script()
                    .hold(VOLUME | START, 1)
                    .idle(MATCH_START_FRAME - 2 + 3)
                    .hold(STICK_UP, 5)  // held: turns only once
                    .idle(10));
    const int shot_frame = MATCH_START_FRAME + 12;
    Result r = box.run({{"KLAVIX_SHOT_FRAMES", std::to_string(shot_frame)},
                        {"KLAVIX_QUIT_AT_FRAME", std::to_string(shot_frame + 1)}});
    ASSERT_TRUE(r.launched);
    SDL_Surface* shot = box.shot("frame", shot_frame);
    ASSERT_NE(shot, nullptr);
    auto lit = [&](int x, int y) { return ((rgb_at(shot, 34 + x, 8 + y) >> 8) & 0xFF) > 0xE0; };
    for (int x = 87; x <= 89; ++x)
        EXPECT_TRUE(lit(x, 111)) << "trail pixel before the turn at x " << x;
    for (int y = 110; y >= 111 - 10; --y)
        EXPECT_TRUE(lit(89, y)) << "trail pixel after the turn at y " << y;
    EXPECT_FALSE(lit(90, 111)) << "the point went on right after turning";
    EXPECT_FALSE(lit(88, 110)) << "the point turned twice (a held button acts once)";
    SDL_FreeSurface(shot);
}

TEST(Match, TrailOnTheFieldsLastColumnLeavesTheBorderWithTheWipe)
{
    // The field's last column, x 252, shows on the screen just right of the window, where the
    // frame picture is. pim goes up for 20 steps, then right along row 91 to x 252 and off the
    // field; draxel goes down and then left, well clear of pim.
    const int m = MATCH_START_FRAME;  // step k of the first rally runs in frame m + k - 1
    Sandbox box;
    box.buttons(Script()
                    .hold(STICK_PRESS | START, 1)
                    .idle(m - 2)
                    .hold(STICK_UP | FACE_DOWN, 20)
                    .hold(STICK_RIGHT | FACE_DOWN, 30)
                    .hold(STICK_RIGHT | FACE_LEFT, 150));
    const int at_edge = m + 20 + 166 - 1;  // step 186: x 252
    const int after_crash = at_edge + 2;
    Result r = box.run({{"KLAVIX_SHOT_FRAMES", "2," + std::to_string(at_edge) + "," + std::to_string(after_crash)},
                        {"KLAVIX_QUIT_AT_FRAME", std::to_string(after_crash + 1)}});
    ASSERT_TRUE(r.launched);
    SDL_Surface* border = box.shot("frame", 2);
    SDL_Surface* edge = box.shot("frame", at_edge);
    SDL_Surface* later = box.shot("frame", after_crash);
    ASSERT_TRUE(border && edge && later);
    const int sx = 34 + 252, sy = 8 + 91;
    auto green = [](uint32_t c) { return c >> 16 < 0x20 && ((c >> 8) & 0xFF) > 0xE0 && (c & 0xFF) < 0x20; };
    EXPECT_TRUE(green(rgb_at(edge, sx, sy))) << "pim's trail pixel on the field's last column";
    EXPECT_FALSE(green(rgb_at(border, sx, sy))) << "the border is green where the trail is";
    EXPECT_EQ(rgb_at(later, sx, sy), rgb_at(border, sx, sy)) << "the trail pixel stayed on the border after the wipe";
    SDL_FreeSurface(border);
    SDL_FreeSurface(edge);
    SDL_FreeSurface(later);
}
