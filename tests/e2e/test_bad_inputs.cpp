// Bad inputs through the real executable, each beside the outcome it must have: nothing
// crashes, every failure is one line on standard output, and the game plays on wherever it can
// do without the input. (A missing or unopenable button device, a short read at the end of the
// button file, empty, garbage and truncated wave music, no audio and no video mode are in
// test_game.cpp; every run there and here without a music file checks the missing-music line.)
#include "e2e.h"
#include "png_stored.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace e2e;

namespace {

const std::string HERE = "here2";
const std::string NO_MUSIC = "failed to load klavix.mus - ignoring";
const std::string NO_BACKGROUND = "failed to load background.png - ignoring";

constexpr int PLAY_FRAMES = 300;  // the game must still be running at the end of these

struct Played {
    Result result;
    long last_frame = 0;   // the last frame shown
    long rally_starts = 0;  // each presents twice more than a frame
};

// Runs the game until a quit event in the frame after PLAY_FRAMES, keeping the screen of frame 1.
Played play(const Sandbox& box)
{
    const fs::path flips = Sandbox::root() / "flips";
    Played p;
    p.result = box.run({{"KLAVIX_QUIT_AT_FRAME", std::to_string(PLAY_FRAMES + 1)},
                        {"KLAVIX_FLIP_LOG", flips.string()},
                        {"KLAVIX_SHOT_FRAMES", "1"}});
    long flip = 0, frame = 0, last_flip = 0, before_loop = 0;
    int64_t us = 0;  // microseconds since the epoch: more than 32 bits
    std::ifstream log(flips);
    while (log >> flip >> frame >> us) {
        last_flip = flip;
        p.last_frame = frame;
        before_loop += frame == 0;
    }
    p.rally_starts = (last_flip - before_loop - p.last_frame) / 2;
    return p;
}

void expect_played_on(const Played& p)
{
    EXPECT_FALSE(p.result.timed_out);
    EXPECT_TRUE(p.result.launched) << "the game did not reach the quit event";
    EXPECT_EQ(p.last_frame, PLAY_FRAMES) << "the game stopped showing frames";
}

// A picture whose every pixel tells where it is, so the window shows which part is drawn.
uint32_t fingerprint(int x, int y) { return (uint32_t(x * 7 % 256) << 16) | (uint32_t(y * 5 % 256) << 8) | 0x80; }

// Every path under a folder with a file's bytes, sorted.
std::vector<std::string> contents(const fs::path& dir)
{
    std::vector<std::string> all;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir))
        all.push_back(e.path().string() + (e.is_directory() ? " folder" : " file " + read_file(e.path())));
    std::sort(all.begin(), all.end());
    return all;
}

}  // namespace

TEST(BadInputs, BackgroundFilesNeverStopTheGame)
{
    // What the window's corners show in frame 1: the picture's pixel, or black where the
    // picture ends. The first frame's window starts at offset (1, 1) of the picture.
    enum Corner { UNCHECKED, PICTURE, BLACK };
    struct Case {
        const char* what;
        std::string bytes;
        bool loads;
        Corner top_left, bottom_right;
    };
    const std::string good = png_stored(320, 240, fingerprint);
    const Case cases[] = {
        {"empty", "", false, UNCHECKED, UNCHECKED},
        {"truncated", good.substr(0, good.size() / 2), false, UNCHECKED, UNCHECKED},
        {"not a PNG", "this is not a picture of any kind\n", false, UNCHECKED, UNCHECKED},
        {"1x1: the window lies beyond it", png_stored(1, 1, fingerprint), true, BLACK, BLACK},
        {"252x224: one column and row short", png_stored(252, 224, fingerprint), true, PICTURE, BLACK},
        {"253 wide", png_stored(253, 224, fingerprint), true, PICTURE, BLACK},
        {"very large, 4096x2048", png_stored(4096, 2048, fingerprint), true, PICTURE, PICTURE},
        {"wider than SDL takes, 16384", png_stored(16384, 2, fingerprint), false, UNCHECKED, UNCHECKED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        box.file("background.png", c.bytes);
        box.buttons(Script().idle(PLAY_FRAMES));
        const Played p = play(box);
        expect_played_on(p);
        std::vector<std::string> lines = {HERE, NO_MUSIC};
        if (!c.loads)
            lines.push_back(NO_BACKGROUND);
        EXPECT_EQ(p.result.lines, lines);

        SDL_Surface* shot = box.shot("frame", 1);
        ASSERT_NE(shot, nullptr);
        const struct {
            Corner want;
            int x, y;  // in the window
        } corners[] = {{c.top_left, 0, 0}, {c.bottom_right, 251, 223}};
        for (const auto& k : corners) {
            if (k.want == UNCHECKED)
                continue;
            const uint32_t seen = rgb_at(shot, WINDOW_X + k.x, WINDOW_Y + k.y);
            const uint32_t want = k.want == PICTURE ? fingerprint(k.x + 1, k.y + 1) : 0;
            EXPECT_TRUE(near(seen, want)) << "background window pixel (" << k.x << ", " << k.y << ") is "
                                          << std::hex << seen << ", not " << want;
        }
        SDL_FreeSurface(shot);
    }
}

TEST(BadInputs, DamagedModulesAreIgnored)
{
    const std::string module = read_file(fs::path(KLAVIX_DATA_DIR) / "klavix.mus");
    ASSERT_GT(module.size(), 1084u) << "the build made no music";
    const std::pair<const char*, std::string> files[] = {
        {"the header alone", module.substr(0, 1084)},
        {"cut in half", module.substr(0, module.size() / 2)},
    };
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        Sandbox box;
        box.file("klavix.mus", bytes);
        box.buttons(Script().idle(PLAY_FRAMES));
        const Played p = play(box);
        expect_played_on(p);
        EXPECT_EQ(p.result.lines, (std::vector<std::string>{HERE, NO_MUSIC, NO_BACKGROUND}));
    }
}

// A button device that never ends: a FIFO, fed (or not) by a writer of the test's own.
class ButtonFifo {
public:
    ButtonFifo()
    {
        std::signal(SIGPIPE, SIG_IGN);  // the game's end closes the FIFO under the writer
        fs::remove(KLAVIX_E2E_DEVICE);
        EXPECT_EQ(mkfifo(KLAVIX_E2E_DEVICE, 0600), 0);
    }
    ~ButtonFifo()
    {
        stop = true;
        if (writer.joinable())
            writer.join();
    }

    // Random bytes in chunks of 1 to 7, so the game's 4-byte reads come up short and words
    // straddle reads. Bit 3 of every byte is cleared: whatever the alignment, no word the game
    // reads then holds bit 11, and the quit chord (bits 10 and 11) never ends the run.
    void feed_random()
    {
        writer = std::thread([this] {
            int fd = -1;
            while (!stop && fd < 0) {  // no reader yet: the game has not opened it
                fd = open(KLAVIX_E2E_DEVICE, O_WRONLY | O_NONBLOCK);
                if (fd < 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            std::mt19937 bytes(7);
            while (!stop) {
                char chunk[7];
                const int n = 1 + static_cast<int>(bytes() % 7);
                for (int i = 0; i < n; ++i)
                    chunk[i] = static_cast<char>(bytes() & ~0x08u);
                if (write(fd, chunk, n) < 0) {
                    if (errno != EAGAIN)
                        break;  // the game and the launcher have gone
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
            if (fd >= 0)
                close(fd);
        });
    }

private:
    std::atomic<bool> stop{false};
    std::thread writer;
};

TEST(BadInputs, EndlessButtonStreamsPlayOn)
{
    {
        SCOPED_TRACE("random words in odd chunks");
        Sandbox box;
        ButtonFifo fifo;
        fifo.feed_random();
        const Played p = play(box);
        expect_played_on(p);
        EXPECT_EQ(p.result.lines, (std::vector<std::string>{HERE, NO_MUSIC, NO_BACKGROUND}));
        EXPECT_GE(p.rally_starts, 1) << "the random buttons never started a match";
    }
    {
        // Every read finds nothing and fails: no button is ever pressed.
        SCOPED_TRACE("nobody writes");
        Sandbox box;
        ButtonFifo fifo;
        const Played p = play(box);
        expect_played_on(p);
        EXPECT_EQ(p.result.lines, (std::vector<std::string>{HERE, NO_MUSIC, NO_BACKGROUND}));
        EXPECT_EQ(p.rally_starts, 0) << "a match started with nothing pressed";
    }
}

// A file --record cannot write is known before anything opens: one line naming it and why,
// status 2, no frame shown, no launcher, and nothing made or changed on the disk.
TEST(BadInputs, ARecordingThatCannotBeWrittenEndsBeforeAnythingOpens)
{
    struct Case {
        const char* what;
        std::string path;  // under the sandbox's root
        const char* why;
    };
    const Case cases[] = {
        {"a folder that does not exist", "nowhere/run.replay", "does not exist"},
        {"a folder that is a file", "a file/run.replay", "is not a folder"},
        {"a folder", "a folder", "it is a folder"},
        {"a file without write permission", "kept.replay", "it has no write permission"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        box.buttons(Script().hold(START | STICK_PRESS, 1));
        const fs::path here = Sandbox::root() / "record";
        fs::create_directories(here / "a folder");
        std::ofstream(here / "a file") << "bytes";
        std::ofstream(here / "kept.replay") << "the player's";
        fs::permissions(here / "kept.replay", fs::perms::owner_read);
        const std::vector<std::string> before = contents(here);
        const fs::path file = here / c.path;
        const fs::path flips = Sandbox::root() / "flips";
        Result r = box.run({{"KLAVIX_FLIP_LOG", flips.string()}, {"KLAVIX_QUIT_AT_FRAME", "50"}}, 30,
                           {"--record=" + file.string()});
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.lines.empty()) << "nothing started";
        ASSERT_EQ(r.errors.size(), 1u) << "one line";
        EXPECT_EQ(r.errors[0].rfind("klavix: ", 0), 0u) << r.errors[0];
        EXPECT_NE(r.errors[0].find(file.string()), std::string::npos) << r.errors[0];
        EXPECT_NE(r.errors[0].find(c.why), std::string::npos) << r.errors[0];
        EXPECT_FALSE(fs::exists(flips)) << "a frame was shown";
        EXPECT_FALSE(r.launched);
        EXPECT_EQ(contents(here), before) << "something was made or changed";
        fs::permissions(here / "kept.replay", fs::perms::owner_write, fs::perm_options::add);
    }
}

// A command line the game cannot take ends at once with status 2 and one line naming the
// argument, cut to a line however long it is, before the usage; an address the network cannot
// reach says why.
TEST(BadInputs, CommandLinesItCannotTakeAreToldInOneLine)
{
    const std::string huge(10 * 1024, 'x');
    const std::string digits(10 * 1024, '7');
    // An argument as the line echoes it: its first 60 characters and "...".
    const auto cut = [](const std::string& a) { return a.size() <= 60 ? a : a.substr(0, 60) + "..."; };
    const std::string no_ipv6 = ": IPv6 is not supported; give an IPv4 address or a name";
    struct Case {
        bool desktop;
        std::string arg;
        std::string line;  // the first line on standard error, whole
    };
    std::vector<Case> cases = {
        {false, "--computer=" + huge, "klavix: unknown option " + cut("--computer=" + huge)},
        {false, "--fullscreen=" + digits + "x2",
         "klavix: " + cut("--fullscreen=" + digits) + ": the screen's size is W x H pixels, such as --fullscreen=640x480"},
    };
#ifdef KLAVIX_DESKTOP_EXE
    const std::vector<Case> desktop = {
        {true, "--join=::1", "klavix: --join=::1" + no_ipv6},
        {true, "--join=[::1]", "klavix: --join=[::1]" + no_ipv6},
        {true, "--join=[::1]:27650", "klavix: --join=[::1]:27650" + no_ipv6},
        {true, "--join=fe80::1:27650", "klavix: --join=fe80::1:27650" + no_ipv6},
        {true, "--join=2001:db8::7", "klavix: --join=2001:db8::7" + no_ipv6},
        {true, "--join=" + huge + ".lan", "klavix: " + cut("--join=" + huge) + ": give an address, and a port from 1 to 65535 after a colon"},
        // Letters of a join code alone are taken for one, however many.
        {true, "--join=" + huge, "klavix: " + cut("--join=" + huge) + ": not a join code (mistyped?)"},
        {true, "--join=abcd-efgh-jklm-npqr", "klavix: --join=abcd-efgh-jklm-npqr: not a join code (mistyped?)"},
        {true, "--join=" + huge + "::1", "klavix: " + cut("--join=" + huge) + no_ipv6},
        {true, "--join=host:" + digits, "klavix: " + cut("--join=host:" + digits) + ": give an address, and a port from 1 to 65535 after a colon"},
        {true, "--host=" + digits, "klavix: " + cut("--host=" + digits) + ": a port is a number from 1 to 65535"},
        {true, "--keys=" + huge, "klavix: unknown key set " + cut(huge) + " (the sets: default, laptop, azerty)"},
        {true, "--colours=" + huge, "klavix: unknown option " + cut("--colours=" + huge)},
    };
    cases.insert(cases.end(), desktop.begin(), desktop.end());
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arg.substr(0, 80));
        Sandbox box;
        const fs::path flips = Sandbox::root() / "flips";
#ifdef KLAVIX_DESKTOP_EXE
        const fs::path exe = c.desktop ? fs::path(KLAVIX_DESKTOP_EXE) : Sandbox::handheld_exe();
#else
        const fs::path exe = Sandbox::handheld_exe();
#endif
        Result r = box.run_binary(exe, {{"KLAVIX_FLIP_LOG", flips.string()}}, 30, {c.arg});
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.lines.empty()) << "nothing started";
        ASSERT_GE(r.errors.size(), 2u);
        EXPECT_EQ(r.errors[0], c.line);
        EXPECT_EQ(r.errors[1].rfind("usage: klavix", 0), 0u) << "the usage follows the one line";
        for (const std::string& l : r.errors)
            EXPECT_LT(l.size(), 160u) << "a line longer than a line: " << l.substr(0, 80);
        EXPECT_FALSE(fs::exists(flips)) << "a frame was shown";
        EXPECT_FALSE(r.launched);
    }
}
