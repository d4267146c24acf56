// Gamepads through the real desktop executable, with SDL's joystick calls stood in by the test
// preload: each pad chooses and steers for its own player, and either pad can quit.
#include "e2e.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace e2e;

namespace {

constexpr uint32_t GREEN = 0x00FF00, YELLOW = 0xFFFF00;

// Buttons of an Xbox-style pad as SDL numbers them on Linux, as bit masks.
constexpr unsigned A = 1u << 0, B = 1u << 1, BACK = 1u << 6, START_BUTTON = 1u << 7;
constexpr int FAR = 32767;

struct PadLine {
    int first, last, pad, x, y, hat;
    unsigned buttons;
};

void write_pads(const Sandbox& box, const std::vector<PadLine>& lines)
{
    std::ofstream f(box.root() / "pads.txt");
    for (const PadLine& l : lines)
        f << l.first << ' ' << l.last << ' ' << l.pad << ' ' << l.x << ' ' << l.y << ' ' << l.hat << ' '
          << std::hex << l.buttons << std::dec << '\n';
}

std::map<std::string, std::string> pads_env(const Sandbox& box, int count, int quit_at)
{
    return {{"KLAVIX_PAD_COUNT", std::to_string(count)},
            {"KLAVIX_PAD_SCRIPT", (box.root() / "pads.txt").string()},
            {"KLAVIX_FLIP_LOG", (box.root() / "flips.txt").string()},
            {"KLAVIX_QUIT_AT_FRAME", std::to_string(quit_at)},
            // No sound device: the desktop plays on without one.
            {"SDL_AUDIODRIVER", "none_here"}};
}

}  // namespace

// Pad 1 chooses normal controls for pim with A and pushes the stick up; pad 2 chooses rotate
// controls for draxel with B and holds the d-pad right, which rotate controls ignore. Both
// choices only count when each pad holds its own player's buttons, and the countdown starts only
// when both have chosen.
TEST(PadsInTheGame, EachPadChoosesAndSteersForItsPlayer)
{
    Sandbox box;
    constexpr int shot_frame = 160;  // about 30 frames into the match
    write_pads(box, {
                        {1, 10, 0, 0, -FAR, SDL_HAT_CENTERED, A},
                        {11, 400, 0, 0, -FAR, SDL_HAT_CENTERED, 0},
                        {1, 10, 1, 0, 0, SDL_HAT_RIGHT, B},
                        {11, 400, 1, 0, 0, SDL_HAT_RIGHT, 0},
                    });
    auto env = pads_env(box, 2, shot_frame + 1);
    env["KLAVIX_SHOT_FRAMES"] = std::to_string(shot_frame);
    Result r = box.run_binary(KLAVIX_DESKTOP_EXE, env, 60);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    std::ostringstream out;
    for (const std::string& l : r.lines)
        out << l << '\n';
    EXPECT_NE(out.str().find("gamepad 1 (Microsoft X-Box 360 pad) plays pim"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("gamepad 2 (Microsoft X-Box 360 pad) plays draxel"), std::string::npos) << out.str();
    EXPECT_EQ(std::count_if(r.errors.begin(), r.errors.end(),
                            [](const std::string& l) { return l.rfind("klavix: no sound device (", 0) == 0; }),
              1)
        << "the game's own line, on standard error";

    SDL_Surface* shot = box.shot("frame", shot_frame);
    ASSERT_NE(shot, nullptr) << "the match never reached frame " << shot_frame;
    // pim went up from (86, 111); draxel kept going left from (166, 111).
    EXPECT_TRUE(near(field_rgb(shot, 86, 101), GREEN)) << "pim's trail, ten pixels up";
    EXPECT_FALSE(near(field_rgb(shot, 96, 111), GREEN)) << "pim went right: the stick did not steer";
    EXPECT_TRUE(near(field_rgb(shot, 156, 111), YELLOW)) << "draxel's trail, ten pixels left";
    EXPECT_FALSE(near(field_rgb(shot, 176, 111), YELLOW)) << "draxel turned right: normal controls, not rotate";
    SDL_FreeSurface(shot);
}

// The quit chord on either pad, in each layout; half a chord, or the other layout's chord, does
// not quit.
TEST(PadsInTheGame, BackAndStartQuitFromEitherPad)
{
    struct Case {
        const char* what;
        const char* name;
        int pad;
        unsigned buttons;
        bool quits;
    };
    const Case cases[] = {
        {"pad 1, Back and Start", nullptr, 0, BACK | START_BUTTON, true},
        {"pad 2, Back and Start", nullptr, 1, BACK | START_BUTTON, true},
        {"pad 1, Back alone", nullptr, 0, BACK, false},
        {"pad 2, Start alone", nullptr, 1, START_BUTTON, false},
        {"PlayStation pad, Share and Options", "Sony Interactive Entertainment Wireless Controller", 1,
         1u << 8 | 1u << 9, true},
        {"PlayStation pad, both triggers", "Sony Interactive Entertainment Wireless Controller", 0,
         BACK | START_BUTTON, false},
    };
    constexpr int chord_from = 5, fallback = 40;
    for (const Case& c : cases) {
        Sandbox box;
        write_pads(box, {{chord_from, 1000, c.pad, 0, 0, SDL_HAT_CENTERED, c.buttons}});
        auto env = pads_env(box, 2, fallback);
        if (c.name)
            env["KLAVIX_PAD_NAME"] = c.name;
        Result r = box.run_binary(KLAVIX_DESKTOP_EXE, env, 60);
        ASSERT_FALSE(r.timed_out) << c.what;
        EXPECT_EQ(r.status, 0) << c.what;
        const long last = last_logged_frame(box.root() / "flips.txt");
        if (c.quits)
            EXPECT_EQ(last, chord_from - 1) << c.what << ": the game should end in the chord's frame";
        else
            EXPECT_EQ(last, fallback - 1) << c.what << ": only the window's close should end the game";
    }
}

// With the computer in a seat, the first pad plays the person's seat, from either side, and a
// second pad plays nothing: the match is the same as with one pad.
TEST(PadsInTheGame, PadsFollowThePeoplesSeatsWithTheComputer)
{
    struct Case {
        const char* computer;
        int person;  // 0 pim, 1 draxel
    };
    const Case cases[] = {{"--computer", 0}, {"--computer=draxel", 0}, {"--computer=pim", 1}};
    constexpr int shot_frame = 150;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.computer);
        const char* person = c.person == 0 ? "pim" : "draxel";
        const char* machine = c.person == 0 ? "draxel" : "pim";
        std::vector<SDL_Surface*> shots;
        for (int pads : {1, 2}) {
            Sandbox box;
            // Pad 1 chooses normal controls with A; pad 2 pushes everything it has, all along.
            write_pads(box, {{1, 10, 0, 0, 0, SDL_HAT_CENTERED, A},
                             {1, 400, 1, FAR, FAR, SDL_HAT_UP, A | B | (1u << 2) | (1u << 3)}});
            auto env = pads_env(box, pads, shot_frame + 1);
            env["KLAVIX_SHOT_FRAMES"] = std::to_string(shot_frame);
            Result r = box.run_binary(KLAVIX_DESKTOP_EXE, env, 60, {c.computer});
            ASSERT_FALSE(r.timed_out);
            std::ostringstream out;
            for (const std::string& l : r.lines)
                out << l << '\n';
            EXPECT_NE(out.str().find(std::string("gamepad 1 (Microsoft X-Box 360 pad) plays ") + person),
                      std::string::npos)
                << out.str();
            if (pads == 2) {
                EXPECT_NE(out.str().find(std::string("gamepad 2 (Microsoft X-Box 360 pad) plays no seat: the "
                                                     "computer plays ") + machine),
                          std::string::npos)
                    << out.str();
            }
            SDL_Surface* shot = box.shot("frame", shot_frame);
            ASSERT_NE(shot, nullptr);
            shots.push_back(shot);
        }
        // The person chose with pad 1: the match began and the person's point ran from its start.
        const uint32_t colour = c.person == 0 ? GREEN : YELLOW;
        const int x = c.person == 0 ? 90 : 162;
        EXPECT_TRUE(near(field_rgb(shots[0], x, 111), colour)) << "the person's trail: pad 1 chose";
        // Pixel for pixel the same screen: pad 2 pressed nothing of the computer's.
        ASSERT_EQ(shots[0]->h * shots[0]->pitch, shots[1]->h * shots[1]->pitch);
        EXPECT_EQ(memcmp(shots[0]->pixels, shots[1]->pixels, shots[0]->h * shots[0]->pitch), 0)
            << "the second pad changed the match";
        for (SDL_Surface* s : shots)
            SDL_FreeSurface(s);
    }
}

// The Xbox pad over Bluetooth calls itself "Xbox Wireless Controller", as Sony's pads call
// themselves "Wireless Controller": Back and Start are its quit chord, buttons 6 and 7.
TEST(PadsInTheGame, TheXboxWirelessControllerQuitsWithBackAndStart)
{
    constexpr int chord_from = 5, fallback = 40;
    Sandbox box;
    write_pads(box, {{chord_from, 1000, 0, 0, 0, SDL_HAT_CENTERED, BACK | START_BUTTON}});
    auto env = pads_env(box, 1, fallback);
    env["KLAVIX_PAD_NAME"] = "Xbox Wireless Controller";
    Result r = box.run_binary(KLAVIX_DESKTOP_EXE, env, 60);
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(last_logged_frame(box.root() / "flips.txt"), chord_from - 1)
        << "the game should end in the chord's frame";
}

// A pad button pressed and released between two frames, never seen held by a frame's read,
// still chooses: its press came as an event.
TEST(PadsInTheGame, APadTapBetweenTwoFramesChooses)
{
    constexpr int shot_frame = 150;
    Sandbox box;
    write_pads(box, {});
    auto env = pads_env(box, 1, shot_frame + 1);
    env["KLAVIX_SHOT_FRAMES"] = std::to_string(shot_frame);
    env["KLAVIX_TAPS"] = "3:pad:0:0";  // pad 1's A, before frame 3
    Result r = box.run_binary(KLAVIX_DESKTOP_EXE, env, 60, {"--computer"});
    ASSERT_FALSE(r.timed_out);
    SDL_Surface* shot = box.shot("frame", shot_frame);
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(near(field_rgb(shot, 90, 111), GREEN)) << "pim's trail: the tap chose";
    SDL_FreeSurface(shot);
}
