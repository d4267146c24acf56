// Keys of one's own through the real desktop executable: the settings file's keys, every kind
// of bad settings file (one line each, a game that plays, the file's bytes untouched), the
// ready-made key sets, and taps between two frames. Keys are held through the test preload's
// key state or posted as events; the Xvfb tests press real X keys.
#include "e2e.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace e2e;

namespace {

constexpr uint32_t GREEN = 0x00FF00, YELLOW = 0xFFFF00;

// Both choose in frame 1; the countdown's 120 frames pass; at this frame both points have run
// a few pixels from their starts and have not yet met.
constexpr int IN_THE_MATCH = 140;

const std::string HERE = "here2";
const std::string NO_MUSIC = "failed to load klavix.mus - ignoring";
const std::string NO_BACKGROUND = "failed to load background.png - ignoring";

fs::path settings_file() { return Sandbox::root() / "config" / "klavix" / "klavix.conf"; }

void write_settings(const std::string& bytes) { write_file(settings_file(), bytes); }

std::string read_settings() { return read_file(settings_file()); }

// Runs the desktop game with keys held in frame 1 (SDL key codes) and taps, until a frame after
// the match began; whether both points were seen running in it.
struct Played {
    Result result;
    bool pim_runs = false, draxel_runs = false;
};

Played play(const Sandbox& box, const std::string& held_in_frame_1, const std::string& taps = "",
            const std::vector<std::string>& args = {})
{
    std::map<std::string, std::string> env = {
        {"KLAVIX_SHOT_FRAMES", std::to_string(IN_THE_MATCH)},
        {"KLAVIX_QUIT_AT_FRAME", std::to_string(IN_THE_MATCH + 1)},
    };
    if (!held_in_frame_1.empty())
        env["KLAVIX_HOLD_KEYS"] = held_in_frame_1;
    if (!taps.empty())
        env["KLAVIX_TAPS"] = taps;
    Played p;
    p.result = box.run_binary(KLAVIX_DESKTOP_EXE, env, 60, args);
    SDL_Surface* shot = box.shot("frame", IN_THE_MATCH);
    if (shot) {
        // Both points start on row 111, pim at 87 heading right, draxel at 165 heading left.
        p.pim_runs = near(field_rgb(shot, 92, 111), GREEN);
        p.draxel_runs = near(field_rgb(shot, 160, 111), YELLOW);
        SDL_FreeSurface(shot);
    }
    return p;
}

std::string both_hold(int pim_key, int draxel_key)
{
    return std::to_string(pim_key) + "@1-1," + std::to_string(draxel_key) + "@1-1";
}

constexpr int KEY_4 = SDLK_4, KEY_Q = SDLK_q, KEY_A = SDLK_a, KEY_RETURN = SDLK_RETURN;

}  // namespace

TEST(KeysOfOnesOwn, TheSettingsFileMovesAControlToAnotherKey)
{
    Sandbox box;
    const std::string file = "# pim sits at the left\npim.normal = q\n";
    write_settings(file);
    Played by_4 = play(box, both_hold(KEY_4, KEY_RETURN));
    ASSERT_FALSE(by_4.result.timed_out);
    EXPECT_EQ(by_4.result.lines, (std::vector<std::string>{HERE, NO_MUSIC, NO_BACKGROUND}));
    EXPECT_FALSE(by_4.pim_runs) << "4 is no longer pim's key: no match";

    Played by_q = play(box, both_hold(KEY_Q, KEY_RETURN));
    EXPECT_TRUE(by_q.pim_runs) << "q chose pim's normal controls";
    EXPECT_TRUE(by_q.draxel_runs);
    EXPECT_EQ(read_settings(), file);
}

// Each bad file: the one line it gives after start-up's own, a game that plays with the
// default keys (or the good lines' keys), and the file's bytes as they were.
TEST(KeysOfOnesOwn, BadSettingsFilesGiveOneLineEachAndTheGamePlays)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string line;     // after the file's path
        int pim_key;
    };
    const std::string big(10 * 1024 * 1024, '#');
    const Case cases[] = {
        {"an unknown name", "pim.jump = j\n", " line 1: unknown name pim.jump - line ignored", KEY_4},
        {"an unknown key", "pim.normal = banana\n",
         " line 1: banana is not a key name - line ignored, pim.normal keeps 4", KEY_4},
        {"a key given twice", "pim.normal = q\ndraxel.up = q\n",
         " line 2: q is pim.normal's key, on line 1 - line ignored, draxel.up keeps up", KEY_Q},
        {"a key another control keeps", "pim.normal = return\n",
         " line 1: return is draxel.normal's key - line ignored, pim.normal keeps 4", KEY_4},
        {"a line without '='", "pim.normal q\n", " line 1: no '=' in the line - line ignored", KEY_4},
        {"a binary file", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
         ": it is not a text file (it holds NUL bytes) - default settings; the file is left as it is", KEY_4},
        {"a 10 MB file", big, ": it is larger than 65536 bytes - default settings; the file is left as it is", KEY_4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        write_settings(c.bytes);
        Played p = play(box, both_hold(c.pim_key, KEY_RETURN));
        ASSERT_FALSE(p.result.timed_out);
        EXPECT_EQ(p.result.status, 0);
        EXPECT_EQ(p.result.lines, (std::vector<std::string>{HERE, NO_MUSIC, NO_BACKGROUND}));
        EXPECT_EQ(p.result.errors, std::vector<std::string>{"klavix: " + settings_file().string() + c.line});
        EXPECT_TRUE(p.pim_runs && p.draxel_runs) << "the game plays";
        EXPECT_TRUE(read_settings() == c.bytes) << "the file's bytes changed";
    }
}

TEST(KeysOfOnesOwn, AFileTheGameCannotReadIsToldAndLeftAlone)
{
    struct Case {
        const char* what;
        std::string line;
    };
    std::vector<Case> cases = {
        {"a folder where the file should be",
         ": it is not a regular file - default settings; the file is left as it is"},
    };
    // Root reads a file whatever its permissions say; the folder stands for it there.
    if (geteuid() != 0)
        cases.push_back({"a file nobody may read",
                         ": it could not be opened (Permission denied) - default settings; the file is left as it is"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        if (c.line.find("regular") != std::string::npos) {
            fs::create_directories(settings_file());
        } else {
            write_settings("pim.normal = q\n");
            fs::permissions(settings_file(), fs::perms::none);
        }
        Played p = play(box, both_hold(KEY_4, KEY_RETURN));
        ASSERT_FALSE(p.result.timed_out);
        EXPECT_EQ(p.result.lines, (std::vector<std::string>{HERE, NO_MUSIC, NO_BACKGROUND}));
        EXPECT_EQ(p.result.errors, std::vector<std::string>{"klavix: " + settings_file().string() + c.line});
        EXPECT_TRUE(p.pim_runs && p.draxel_runs) << "the game plays on the default keys";
        if (fs::is_regular_file(settings_file())) {
            fs::permissions(settings_file(), fs::perms::owner_read);
            EXPECT_EQ(read_settings(), "pim.normal = q\n");
        }
    }
}

TEST(KeysOfOnesOwn, AReadyMadeSetOnTheCommandLine)
{
    Sandbox box;
    Played azerty = play(box, both_hold(KEY_A, KEY_RETURN), "", {"--keys=azerty"});
    EXPECT_EQ(azerty.result.lines, (std::vector<std::string>{HERE, NO_MUSIC, NO_BACKGROUND}));
    EXPECT_TRUE(azerty.pim_runs && azerty.draxel_runs) << "A is pim's normal controls in the AZERTY set";

    Played not_4 = play(box, both_hold(KEY_4, KEY_RETURN), "", {"--keys=laptop"});
    EXPECT_FALSE(not_4.pim_runs) << "4 is no key of the laptop set";

    Result r = box.run_binary(KLAVIX_DESKTOP_EXE, {}, 30, {"--keys=dvorak"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.lines.empty()) << "a usage error goes to standard error";
    ASSERT_GE(r.errors.size(), 2u);
    EXPECT_EQ(r.errors[0], "klavix: unknown key set dvorak (the sets: default, laptop, azerty)");
    EXPECT_EQ(r.errors[1].rfind("usage: klavix", 0), 0u);
    EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), HERE), 0) << "start-up began";
}

// A key pressed and released between two frames, never held in any frame's key state, counts
// in the next frame: the lobby's choice is made.
TEST(KeysOfOnesOwn, ATapBetweenTwoFramesChooses)
{
    Sandbox box;
    // pim taps 4 and draxel taps Return in the gap before frame 3 (X key codes 13 and 36).
    Played p = play(box, "", "3:key:" + std::to_string(KEY_4) + ":13,3:key:" + std::to_string(KEY_RETURN) + ":36");
    EXPECT_TRUE(p.pim_runs && p.draxel_runs) << "both taps chose";

    // The number row's key marked 4 types ' on a French keyboard under classic SDL 1.2.
    Played french = play(box, "", "3:key:" + std::to_string(SDLK_QUOTE) + ":13,3:key:" + std::to_string(KEY_RETURN) + ":36");
    EXPECT_TRUE(french.pim_runs && french.draxel_runs) << "the key marked 4 chose";
}
