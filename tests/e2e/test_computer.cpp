// The computer opponent through the real executables: the command line, and whole matches
// against a person who chooses and then steers nothing, from either seat at either level, in
// the handheld profile (a button file) and the desktop one (keys held through the preload).
#include "e2e.h"

#include <algorithm>
#include <cstdlib>
#include <sys/wait.h>
#include <gtest/gtest.h>

using namespace e2e;

namespace {

const std::string USAGE_FIRST_LINE = "usage: klavix [--computer[=pim|draxel]] [--level=beginner|strong]";

// A match against an idle person ends well before this frame: seven rallies in which the idle
// point runs into the computer's trail within a few dozen steps.
constexpr int AFTER_THE_MATCH = 900;

struct Seating {
    std::vector<std::string> args;
    int computer;  // 0 pim, 1 draxel
};

const Seating SEATINGS[] = {
    {{"--computer"}, 1},
    {{"--computer=draxel", "--level=beginner"}, 1},
    {{"--computer=pim"}, 0},
    {{"--level=beginner", "--computer=pim"}, 0},
    {{"--computer=pim", "--level=strong"}, 0},
    {{"--computer=draxel", "--level=strong"}, 1},
};

std::string joined(const std::vector<std::string>& args)
{
    std::string s;
    for (const std::string& a : args)
        s += (s.empty() ? "" : " ") + a;
    return s;
}

struct OptionCase {
    std::vector<std::string> args;
    int status;
    std::string first_line;  // the help on standard output, an error and the usage on standard error
};

// Runs each case on the given executable and checks that it ended before anything was opened.
void expect_option_cases(const std::filesystem::path& exe, const std::vector<OptionCase>& cases)
{
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(joined(c.args));
        // No button device: a program that went on to start would say so, and the flip log
        // would show a frame.
        Sandbox box;
        const auto flips = Sandbox::root() / "flips";
        Result r = box.run_binary(exe, {{"KLAVIX_FLIP_LOG", flips.string()}}, 30, c.args);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, c.status);
        if (c.status == 0) {
            EXPECT_TRUE(r.errors.empty()) << "the help goes to standard output only";
            ASSERT_FALSE(r.lines.empty());
            EXPECT_EQ(r.lines.front(), c.first_line);
        } else {
            EXPECT_TRUE(r.lines.empty()) << "a usage error goes to standard error only";
            ASSERT_FALSE(r.errors.empty());
            EXPECT_EQ(r.errors.front(), c.first_line);
            EXPECT_EQ(r.errors.size() > 1 ? r.errors[1] : "", USAGE_FIRST_LINE) << "the usage follows the error";
        }
        EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), "here2"), 0) << "start-up began";
        EXPECT_FALSE(std::filesystem::exists(flips)) << "a frame was shown";
        EXPECT_FALSE(r.launched);
    }
}

// The exit status of the executable's --help when its standard output cannot take it.
int help_into_a_full_disk(const std::filesystem::path& exe)
{
    const std::string command = "'" + exe.string() + "' --help >/dev/full 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(ComputerOptions, HelpAndUsageErrorsEndBeforeAnythingIsOpened)
{
    expect_option_cases(Sandbox::handheld_exe(), {
        {{"--help"}, 0, USAGE_FIRST_LINE},
        {{"-h"}, 0, USAGE_FIRST_LINE},
        {{"--computer", "--help"}, 0, USAGE_FIRST_LINE},
        {{"--bogus"}, 2, "klavix: unknown option --bogus"},
        {{"--computer=nobody"}, 2, "klavix: unknown option --computer=nobody"},
        {{"--computer", "--level=expert"}, 2, "klavix: unknown option --level=expert"},
        {{"--computer", "pim"}, 2, "klavix: unknown option pim"},
        {{"--bogus", "--help"}, 2, "klavix: unknown option --bogus"},
        {{"--level=beginner"}, 2, "klavix: --level chooses the computer's strength and needs --computer"},
        // The handheld's keys, music, sounds and colours are its own: the desktop's options are not.
        {{"--keys=laptop"}, 2, "klavix: unknown option --keys=laptop"},
        // Starting fullscreen is a desktop's choice; the handheld's screen is the video mode.
        {{"--fullscreen"}, 2, "klavix: unknown option --fullscreen"},
        {{"--fullscreen=640x480"}, 2, "klavix: unknown option --fullscreen=640x480"},
        {{"--fullscreen=640"}, 2, "klavix: --fullscreen=640: the screen's size is W x H pixels, such as --fullscreen=640x480"},
        {{"--fullscreen=0x480"}, 2, "klavix: --fullscreen=0x480: the screen's size is W x H pixels, such as --fullscreen=640x480"},
        {{"--fullscreen=640x480x"}, 2, "klavix: --fullscreen=640x480x: the screen's size is W x H pixels, such as --fullscreen=640x480"},
        {{"--fullscreen=16385x240"}, 2, "klavix: --fullscreen=16385x240: the screen's size is W x H pixels, such as --fullscreen=640x480"},
        {{"--fullscreen=-640x480"}, 2, "klavix: --fullscreen=-640x480: the screen's size is W x H pixels, such as --fullscreen=640x480"},
        {{"--fullscreenx"}, 2, "klavix: unknown option --fullscreenx"},
        {{"--fullscreen=640x480", "--help"}, 0, USAGE_FIRST_LINE},
        {{"--no-music"}, 2, "klavix: unknown option --no-music"},
        {{"--no-sounds"}, 2, "klavix: unknown option --no-sounds"},
        {{"--colours=contrast"}, 2, "klavix: unknown option --colours=contrast"},
    });
    EXPECT_EQ(help_into_a_full_disk(Sandbox::handheld_exe()), 1) << "a help that could not be written";
}

TEST(ComputerOptions, DesktopOptionsOnTheDesktop)
{
    expect_option_cases(KLAVIX_DESKTOP_EXE, {
        {{"--no-music", "--colours=contrast", "--help"}, 0, USAGE_FIRST_LINE},
        {{"--no-sounds", "--help"}, 0, USAGE_FIRST_LINE},
        {{"--no-sound"}, 2, "klavix: unknown option --no-sound"},
        {{"-h", "--computer"}, 0, USAGE_FIRST_LINE},
        {{"--colours=classic", "--computer", "--help"}, 0, USAGE_FIRST_LINE},
        {{"--colours=green"}, 2, "klavix: unknown option --colours=green"},
        {{"--colours"}, 2, "klavix: unknown option --colours"},
        {{"--music"}, 2, "klavix: unknown option --music"},
        {{"--no-music", "--level=strong"}, 2, "klavix: --level chooses the computer's strength and needs --computer"},
    });
    EXPECT_EQ(help_into_a_full_disk(KLAVIX_DESKTOP_EXE), 1) << "a help that could not be written";
}

TEST(ComputerMatches, WinsAWholeMatchSevenToNilOnTheHandheld)
{
    for (const Seating& s : SEATINGS) {
        SCOPED_TRACE(joined(s.args));
        Sandbox box;
        // The person chooses normal controls in the first frame and never touches a button again.
        box.buttons(Script().hold(s.computer == 1 ? STICK_PRESS : START, 1));
        Result r = box.run({{"KLAVIX_SHOT_FRAMES", std::to_string(AFTER_THE_MATCH)},
                            {"KLAVIX_QUIT_AT_FRAME", std::to_string(AFTER_THE_MATCH + 1)}},
                           60, s.args);
        ASSERT_TRUE(r.launched);
        EXPECT_EQ(r.lines, NORMAL_START);
        SDL_Surface* shot = box.shot("frame", AFTER_THE_MATCH);
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(lives_markers(shot, s.computer), 7) << "the computer's lives";
        EXPECT_EQ(lives_markers(shot, s.computer ^ 1), 0) << "the person's lives";
        SDL_FreeSurface(shot);
    }
}

TEST(ComputerMatches, WinsAWholeMatchSevenToNilOnTheDesktop)
{
    // The desktop build reads no button device here; the person's choice is a key held in the
    // first frame: 4 for pim, Return for draxel.
    for (const Seating& s : SEATINGS) {
        SCOPED_TRACE(joined(s.args));
        Sandbox box;
        const std::string key = s.computer == 1 ? "52" : "13";
        Result r = box.run_binary(KLAVIX_DESKTOP_EXE,
                                  {{"KLAVIX_HOLD_KEYS", key + "@1-1"},
                                   {"KLAVIX_SHOT_FRAMES", std::to_string(AFTER_THE_MATCH)},
                                   {"KLAVIX_QUIT_AT_FRAME", std::to_string(AFTER_THE_MATCH + 1)}},
                                  60, s.args);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0) << "the desktop build ends with 0 on a quit event";
        EXPECT_EQ(r.lines, NORMAL_START);
        SDL_Surface* shot = box.shot("frame", AFTER_THE_MATCH);
        ASSERT_NE(shot, nullptr);
        EXPECT_EQ(lives_markers(shot, s.computer), 7) << "the computer's lives";
        EXPECT_EQ(lives_markers(shot, s.computer ^ 1), 0) << "the person's lives";
        SDL_FreeSurface(shot);
    }
}
