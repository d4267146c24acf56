// Replays and the demo through the real executables: a recorded run and its playback draw the
// same frames, every pixel of every present compared by the preload's hash; each profile plays
// the other's replays; bad files end before any window; the demo plays on by itself.
#include "e2e.h"

#include "game/frame.h"
#include "game/desktop/labels.h"
#include "game/rules/stand.h"
#include "game/replay/replay.h"
#include "gfx/font.h"
#include "platform/display.h"
#include "tests/replay_format_one.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

using namespace e2e;

namespace {

// A run's time limit: the handheld build's tests also run under an emulator, hashing every present.
constexpr int RUN_LIMIT_S = 600;

// A replay played through the game's own frame steps, headless: which frames ran the match step,
// and each whole match's result and the points' path through it.
struct Match {
    long first = 0, last = 0;  // frames
    bool pim_lost = false, draxel_lost = false;
    unsigned long long path = 14695981039346656037ULL;  // both points, every match frame
};

struct Played {
    std::vector<bool> in_match;  // by frame from 1; [0] unused
    std::vector<Match> matches;  // whole matches only
    uint32_t frames = 0;
    int crashes = 0;  // frames in which someone lost a life: each stands a while on the desktop
};

Played play_headless(const fs::path& file)
{
    Played out;
    const std::string bytes = read_file(file);
    Replay r;
    char why[160] = "";
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    EXPECT_EQ(replay_check(b, bytes.size(), &r, why, sizeof why), REPLAY_GOOD) << file << ": " << why;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    glyphs_init();
    static Display display;
    if (!display.screen)
        display_open(&display);
    auto world = std::make_unique<World>();
    world->out.display = &display;
    world->out.playfield = playfield_create();
    world_start(*world);
    world_restore(*world, r.header.start);
    Playback p;
    playback_begin(&p, &r);
    out.in_match.push_back(false);
    Match m;
    bool counting = false;
    uint32_t s;
    for (long frame = 1; playback_next(&p, &s); ++frame) {
        frame_begin(*world);
        world_input(*world, s);
        const bool running = world->game.match_running;
        const int32_t lives = world->game.lives[PIM] + world->game.lives[DRAXEL];
        world_match_step(*world);
        out.crashes += running && world->game.lives[PIM] + world->game.lives[DRAXEL] < lives;
        out.in_match.push_back(running);
        if (running && !counting) {
            m = Match();
            m.first = frame;
            counting = true;
        }
        if (running)
            for (int32_t v : {world->game.x[0], world->game.y[0], world->game.x[1], world->game.y[1]})
                m.path = (m.path ^ static_cast<uint32_t>(v)) * 1099511628211ULL;
        if (counting && !world->game.match_running) {
            m.last = frame;
            m.pim_lost = world->game.lost[PIM];
            m.draxel_lost = world->game.lost[DRAXEL];
            out.matches.push_back(m);
            counting = false;
        }
    }
    out.frames = r.playable;
    SDL_FreeSurface(world->out.playfield);
    return out;
}

// The replays the desktop build left in the sandbox's data folder.
std::vector<fs::path> folder_replays()
{
    std::vector<fs::path> v;
    const fs::path dir = Sandbox::root() / "data" / "klavix" / "replays";
    if (fs::exists(dir))
        for (const auto& e : fs::directory_iterator(dir))
            v.push_back(e.path());
    std::sort(v.begin(), v.end());
    return v;
}

// The scripted inputs: pim chooses by key 4 and steers by keys and by a pad's stick (on the
// desktop), draxel is the computer. The handheld has no pads; its pim steers by the stick.
const std::string KEYS_HELD = "52@1-1,120@200-203,99@300-310,97@400-401,122@460-461";
const std::string PAD_LINES = "150 160 0 0 -32000 0 0\n250 251 0 32000 0 0 0\n520 530 0 0 0 4 0\n";
constexpr int QUIT_AT = 1500;  // the computer wins long before

std::map<std::string, std::string> recording_env(const fs::path& hashes, bool pads)
{
    std::map<std::string, std::string> env = {
        {"KLAVIX_HOLD_KEYS", KEYS_HELD},
        {"KLAVIX_QUIT_AT_FRAME", std::to_string(QUIT_AT)},
        {"KLAVIX_FRAME_HASHES", hashes.string()},
        {"KLAVIX_HASH_SKIP", label_bands()},
    };
    if (pads) {
        const fs::path script = Sandbox::root() / "pads.txt";
        std::ofstream(script) << PAD_LINES;
        env["KLAVIX_PAD_COUNT"] = "1";
        env["KLAVIX_PAD_SCRIPT"] = script.string();
    }
    return env;
}

// A playback on the desktop, with the recording's pad plugged in and left alone.
std::map<std::string, std::string> playback_env(const fs::path& hashes)
{
    const fs::path script = Sandbox::root() / "idle-pad.txt";
    std::ofstream(script) << "";
    return {{"KLAVIX_FRAME_HASHES", hashes.string()},
            {"KLAVIX_HASH_SKIP", label_bands()},
            {"KLAVIX_PAD_COUNT", "1"},
            {"KLAVIX_PAD_SCRIPT", script.string()}};
}

Script handheld_buttons()
{
    return Script().idle(600).hold(STICK_UP, 3).idle(40).hold(STICK_LEFT, 5);
}

// The same frames of two runs, frame for frame, every present of each.
void expect_same_frames(const Presents& a, long a_first, const Presents& b, long b_first, long count,
                        const char* what)
{
    long differ = 0;
    for (long k = 0; k < count; ++k) {
        const auto i = a.find(a_first + k), j = b.find(b_first + k);
        ASSERT_TRUE(i != a.end() && j != b.end()) << what << ": frame " << a_first + k << " or "
                                                  << b_first + k << " was not shown";
        if (i->second != j->second && differ++ < 5)
            ADD_FAILURE() << what << ": frame " << a_first + k << " of the recorded run and frame "
                          << b_first + k << " of the playback differ";
    }
    EXPECT_EQ(differ, 0) << what << ": frames that differ";
}

}  // namespace

// The whole run recorded with --record and a match of it from the replays folder, both played
// back: the same frames as the run drew, on the desktop build with keys, a pad and the computer.
TEST(ReplayPlayback, RunAndMatchPlayBackFrameForFrameOnTheDesktop)
{
    Sandbox box;
    const fs::path run_file = Sandbox::root() / "run.replay";
    const fs::path recorded = Sandbox::root() / "recorded.txt";
    Result r = box.run_binary(KLAVIX_DESKTOP_EXE, recording_env(recorded, true), RUN_LIMIT_S,
                              {"--computer", "--record=" + run_file.string()});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.errors, std::vector<std::string>{}) << "recording says nothing when all goes well";
    const Presents rec = presents(recorded);
    ASSERT_TRUE(fs::exists(run_file));
    EXPECT_LT(fs::file_size(run_file), 64u * 1024);

    const std::vector<fs::path> folder = folder_replays();
    ASSERT_EQ(folder.size(), 1u) << "one match played, one replay in the folder";
    EXPECT_LT(fs::file_size(folder[0]), 64u * 1024);
    EXPECT_EQ(folder[0].filename().string().rfind("klavix-", 0), 0u);

    // What the recording holds: the run, and the match from its countdown (both chose in frame 1,
    // so the countdown starts in frame 2) to the frame that ended it.
    const Played run = play_headless(run_file);
    ASSERT_GT(run.crashes, 0);
    EXPECT_EQ(run.frames, static_cast<uint32_t>(QUIT_AT - 1 - run.crashes * STAND_FRAMES))
        << "every frame until the quit but the stands after the crashes";
    ASSERT_EQ(run.matches.size(), 1u);
    const Played match = play_headless(folder[0]);
    ASSERT_EQ(match.matches.size(), 1u);
    EXPECT_EQ(match.frames, static_cast<uint32_t>(run.matches[0].last - 1));
    EXPECT_EQ(match.matches[0].path, run.matches[0].path);

    {
        SCOPED_TRACE("the whole run");
        const fs::path played = Sandbox::root() / "played-run.txt";
        // The same machine, with the recording's pad plugged in: the lobby names its buttons.
        Result p = box.run_binary(KLAVIX_DESKTOP_EXE, playback_env(played), RUN_LIMIT_S, {"--replay=" + run_file.string()});
        ASSERT_FALSE(p.timed_out);
        EXPECT_EQ(p.status, 0) << "headless, a playback runs to its end and the game ends";
        std::vector<std::string> start = NORMAL_START;
        start.push_back("gamepad 1 (Microsoft X-Box 360 pad) plays pim");
        EXPECT_EQ(p.lines, start);
        const Presents back = presents(played);
        expect_same_frames(rec, 0, back, 0, QUIT_AT, "the run from start-up");
        EXPECT_EQ(back.rbegin()->first, QUIT_AT - 1) << "no frame beyond the recording";
    }
    {
        SCOPED_TRACE("the match from the folder");
        const fs::path played = Sandbox::root() / "played-match.txt";
        Result p = box.run_binary(KLAVIX_DESKTOP_EXE, playback_env(played), RUN_LIMIT_S, {"--replay=" + folder[0].string()});
        EXPECT_EQ(p.status, 0);
        const Presents back = presents(played);
        // The playback ends with the stand of the match's last crash, as the match did.
        expect_same_frames(rec, 2, back, 1, match.frames + match.crashes * STAND_FRAMES,
                           "the match, stands and all");
        EXPECT_EQ(back.rbegin()->first, static_cast<long>(match.frames + match.crashes * STAND_FRAMES))
            << "no frame beyond the last stand";
    }
}

TEST(ReplayPlayback, RunPlaysBackFrameForFrameOnTheHandheld)
{
    Sandbox box;
    box.buttons(handheld_buttons());
    const fs::path run_file = Sandbox::root() / "run.replay";
    const fs::path recorded = Sandbox::root() / "recorded.txt";
    // The handheld's screens say nothing of a playback: every pixel is compared.
    auto env = recording_env(recorded, false);
    env.erase("KLAVIX_HASH_SKIP");
    Result r = box.run(env, RUN_LIMIT_S, {"--computer", "--record=" + run_file.string()});
    ASSERT_TRUE(r.launched);
    EXPECT_EQ(r.lines, NORMAL_START);
    const Played run = play_headless(run_file);
    ASSERT_EQ(run.matches.size(), 1u);
    EXPECT_EQ(run.frames, static_cast<uint32_t>(QUIT_AT - 1));

    const fs::path played = Sandbox::root() / "played.txt";
    Result p = box.run({{"KLAVIX_FRAME_HASHES", played.string()}}, RUN_LIMIT_S, {"--replay=" + run_file.string()});
    ASSERT_FALSE(p.timed_out);
    EXPECT_EQ(p.status, 0) << "headless, a playback runs to its end and the game ends";
    EXPECT_FALSE(p.launched);
    expect_same_frames(presents(recorded), 0, presents(played), 0, QUIT_AT, "the run");

    // The same run in format 1, as the game wrote replays before: it plays as it did.
    const std::string bytes = read_file(run_file);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    Replay r2;
    char why[160] = "";
    ASSERT_EQ(replay_check(b, bytes.size(), &r2, why, sizeof why), REPLAY_GOOD) << why;
    Playback pb;
    playback_begin(&pb, &r2);
    std::vector<uint32_t> words;
    for (uint32_t w; playback_next(&pb, &w);)
        words.push_back(w);
    const std::vector<unsigned char> one = replay_format_one(b, words);
    const fs::path old_file = Sandbox::root() / "format-1.replay";
    std::ofstream(old_file, std::ios::binary).write(reinterpret_cast<const char*>(one.data()), one.size());
    const fs::path old_played = Sandbox::root() / "played-format-1.txt";
    Result o = box.run({{"KLAVIX_FRAME_HASHES", old_played.string()}}, RUN_LIMIT_S, {"--replay=" + old_file.string()});
    ASSERT_FALSE(o.timed_out);
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.lines, NORMAL_START);
    expect_same_frames(presents(recorded), 0, presents(old_played), 0, QUIT_AT, "the run in format 1");
}

// Two strong computers change their presses almost every frame, through matches of tens of
// thousands of frames: a run holding a whole match of theirs still takes kilobytes, and plays
// back frame for frame.
TEST(ReplayPlayback, TwoStrongComputersMatchIsSmallAndPlaysBackOnTheDesktop)
{
    Sandbox box;
    const fs::path run_file = Sandbox::root() / "strong.replay";
    const fs::path recorded = Sandbox::root() / "recorded.txt";
    constexpr int FRAMES = 60000;  // the demo's first match between them ends near frame 55,700
    Result r = box.run_binary(KLAVIX_DESKTOP_EXE,
                              {{"KLAVIX_QUIT_AT_FRAME", std::to_string(FRAMES)},
                               {"KLAVIX_FRAME_HASHES", recorded.string()},
                               {"KLAVIX_HASH_SKIP", label_bands()}},
                              RUN_LIMIT_S, {"--demo", "--level=strong", "--record=" + run_file.string()});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    const Played run = play_headless(run_file);
    EXPECT_EQ(run.frames, static_cast<uint32_t>(FRAMES - 1 - run.crashes * STAND_FRAMES))
        << "every frame until the quit but the stands after the crashes";
    ASSERT_GE(run.matches.size(), 1u) << "a whole match of the two in " << FRAMES << " frames";
    const Match& m = run.matches[0];
    EXPECT_GT(m.last - m.first, 20000) << "a match of strong play";
    const auto size = fs::file_size(run_file);
    std::printf("two strong computers: %lu bytes for %lu frames, the first match %ld frames\n",
                static_cast<unsigned long>(size), static_cast<unsigned long>(run.frames), m.last - m.first + 1);
    EXPECT_LT(size, 64u * 1024) << "the whole match and more";

    const fs::path played = Sandbox::root() / "played.txt";
    Result p = box.run_binary(KLAVIX_DESKTOP_EXE,
                              {{"KLAVIX_FRAME_HASHES", played.string()}, {"KLAVIX_HASH_SKIP", label_bands()}},
                              RUN_LIMIT_S, {"--replay=" + run_file.string()});
    ASSERT_FALSE(p.timed_out);
    EXPECT_EQ(p.status, 0);
    expect_same_frames(presents(recorded), 0, presents(played), 0, FRAMES, "the strong computers' run");
}

// A replay carries no profile's own controls: each build plays the other's. The lobby's texts
// may be a profile's own, so the match's frames are the ones compared; the handheld has no stand
// after a crash, which the desktop's settings file turns off for the comparison.
TEST(ReplayPlayback, EachProfilePlaysTheOthersReplaysOnTheDesktop)
{
    struct Way {
        const char* name;
        bool record_on_desktop;
    };
    for (const Way way : {Way{"handheld to desktop", false}, Way{"desktop to handheld", true}}) {
        SCOPED_TRACE(way.name);
        Sandbox box;
        box.buttons(handheld_buttons());
        fs::create_directories(Sandbox::root() / "config" / "klavix");
        std::ofstream(Sandbox::root() / "config" / "klavix" / "klavix.conf") << "crash_pause = off\n";
        const fs::path run_file = Sandbox::root() / "run.replay";
        const fs::path recorded = Sandbox::root() / "recorded.txt";
        const fs::path played = Sandbox::root() / "played.txt";
        const std::vector<std::string> record_args = {"--computer", "--record=" + run_file.string()};
        const std::vector<std::string> play_args = {"--replay=" + run_file.string()};
        const std::map<std::string, std::string> play_env = {{"KLAVIX_FRAME_HASHES", played.string()},
                                                             {"KLAVIX_HASH_SKIP", label_bands()}};
        Result r = way.record_on_desktop
                       ? box.run_binary(KLAVIX_DESKTOP_EXE, recording_env(recorded, true), RUN_LIMIT_S, record_args)
                       : box.run(recording_env(recorded, false), RUN_LIMIT_S, record_args);
        ASSERT_FALSE(r.timed_out);
        Result p = way.record_on_desktop ? box.run({play_env}, RUN_LIMIT_S, play_args)
                                         : box.run_binary(KLAVIX_DESKTOP_EXE, play_env, RUN_LIMIT_S, play_args);
        ASSERT_FALSE(p.timed_out);
        EXPECT_EQ(p.status, 0);
        const Played run = play_headless(run_file);
        ASSERT_EQ(run.matches.size(), 1u);
        const Match& m = run.matches[0];
        EXPECT_GT(m.last - m.first, 100);
        // The match's first frame shows its side panels over the last lobby picture first.
        expect_same_frames(presents(recorded), m.first + 1, presents(played), m.first + 1, m.last - m.first,
                           "the match");
    }
}

TEST(ReplayFiles, BadFilesEndWithOneLineAndStatusTwoBeforeAnyWindow)
{
    // A good replay to damage: a short run of the handheld build.
    std::string good;
    {
        Sandbox box;
        box.buttons(Script().hold(START | STICK_PRESS, 1));
        const fs::path file = Sandbox::root() / "good.replay";
        box.run({{"KLAVIX_QUIT_AT_FRAME", "400"}}, RUN_LIMIT_S, {"--record=" + file.string()});
        good = read_file(file);
        ASSERT_GT(good.size(), REPLAY_HEADER_BYTES + 4);
    }
    auto with32 = [&](size_t at, uint32_t v) {
        std::string b = good;
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<char>(v >> (8 * i));
        return b;
    };
    std::string random(3000, '\0');
    uint32_t x = 12345;
    for (char& c : random)
        c = static_cast<char>((x = x * 1103515245u + 12345u) >> 24);

    struct Case {
        const char* name;
        std::string bytes;  // written as the file, unless the case makes something else
        const char* fault;
    };
    const Case cases[] = {
        {"empty", "", "empty"},
        {"truncated in the magic", good.substr(0, 5), "truncated inside its header"},
        {"truncated in the header", good.substr(0, 100), "truncated inside its header"},
        {"wrong magic", "GIF89a" + good.substr(6), "not a klavix replay"},
        {"a newer format version", with32(8, 9), "format version 9, newer than this game reads (3)"},
        {"billions of frames", with32(48, 4000000000u), "claiming 4000000000 frames"},
        {"random bytes", random, "not a klavix replay"},
        {"a start in the middle of a match", with32(56 + 4 * 14, 1), "not a lobby frame"},
        {"bytes after the last frame", good + "\x01\x02", "bytes after its last frame"},
        {"a folder", "", "is a folder"},
        {"not there", "", "cannot be opened: No such file or directory"},
        {"a pipe", "", "is not a regular file"},
        {"larger than any replay", std::string(REPLAY_MAX_BYTES + 1, 'K'), "larger than any replay"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        box.buttons(Script().idle(1));
        const fs::path file = Sandbox::root() / "bad file.replay";
        const std::string name = c.name;
        if (name == "a folder")
            fs::create_directories(file);
        else if (name == "a pipe")
            ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
        else if (name != "not there")
            std::ofstream(file, std::ios::binary) << c.bytes;
        const auto flips = Sandbox::root() / "flips";
        Result r = box.run({{"KLAVIX_FLIP_LOG", flips.string()}}, 30, {"--replay=" + file.string()});
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.lines.empty()) << "nothing started";
        ASSERT_EQ(r.errors.size(), 1u) << "one line";
        EXPECT_EQ(r.errors[0].rfind("klavix: the replay " + file.string(), 0), 0u) << r.errors[0];
        EXPECT_NE(r.errors[0].find(c.fault), std::string::npos) << r.errors[0];
        EXPECT_FALSE(fs::exists(flips)) << "a frame was shown";
        EXPECT_FALSE(r.launched);
    }

    // Cut inside the frames: it plays the frames it holds, and says so.
    Sandbox box;
    box.buttons(Script().idle(1));
    const fs::path file = Sandbox::root() / "cut.replay";
    std::ofstream(file, std::ios::binary) << good.substr(0, good.size() - 1);
    const auto flips = Sandbox::root() / "flips";
    Result r = box.run({{"KLAVIX_FLIP_LOG", flips.string()}}, RUN_LIMIT_S, {"--replay=" + file.string()});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0].rfind("klavix: the replay " + file.string() + " is truncated after", 0), 0u) << r.errors[0];
    EXPECT_NE(r.errors[0].find("of its 399 frames; playing those"), std::string::npos) << r.errors[0];
    EXPECT_TRUE(fs::exists(flips));
}

TEST(ReplayFiles, AFolderThatCannotBeMadeCostsOneLineAndTheGamePlaysOnOnTheDesktop)
{
    Sandbox box;
    // The data folder is a file: no replays folder can be made under it.
    const fs::path blocked = Sandbox::root() / "blocked";
    std::ofstream(blocked) << "a file";
    const fs::path hashes = Sandbox::root() / "hashes.txt";
    auto env = recording_env(hashes, false);
    env["XDG_DATA_HOME"] = blocked.string();
    Result r = box.run_binary(KLAVIX_DESKTOP_EXE, env, RUN_LIMIT_S, {"--computer"});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.lines, NORMAL_START);
    EXPECT_EQ(r.errors, std::vector<std::string>{"klavix: cannot record the match in " + blocked.string() +
                                                 "/klavix/replays: Not a directory"});
    EXPECT_EQ(presents(hashes).rbegin()->first, QUIT_AT - 1) << "the game played on to the quit";
}

// The demo: the computer in both seats, match after match, each match another.
TEST(Demo, PlaysWholeMatchesThatDifferUntilQuit)
{
    Sandbox box;
    box.buttons(Script().idle(1));
    const fs::path file = Sandbox::root() / "demo.replay";
    constexpr int FRAMES = 24000;
    Result r = box.run({{"KLAVIX_QUIT_AT_FRAME", std::to_string(FRAMES)}}, RUN_LIMIT_S,
                       {"--demo", "--record=" + file.string()});
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.launched) << "it played on until the quit";
    EXPECT_EQ(r.lines, NORMAL_START);
    const Played demo = play_headless(file);
    EXPECT_EQ(demo.frames, static_cast<uint32_t>(FRAMES - 1));
    ASSERT_GE(demo.matches.size(), 2u) << "two whole matches in " << FRAMES << " frames";
    for (size_t i = 1; i < demo.matches.size(); ++i) {
        EXPECT_NE(demo.matches[i].path, demo.matches[i - 1].path) << "match " << i + 1 << " repeats the one before";
        EXPECT_TRUE(demo.matches[i].pim_lost || demo.matches[i].draxel_lost);
    }
}

// On the desktop a key ends the demo in the lobby: from there the frames are a fresh start's.
TEST(Demo, AKeyReturnsToTheLobbyOnTheDesktop)
{
    Sandbox box;
    const fs::path fresh = Sandbox::root() / "fresh.txt";
    const fs::path demo = Sandbox::root() / "demo.txt";
    constexpr int KEY_AT = 500, AFTER = 200;
    box.run_binary(KLAVIX_DESKTOP_EXE,
                   {{"KLAVIX_FRAME_HASHES", fresh.string()}, {"KLAVIX_QUIT_AT_FRAME", std::to_string(AFTER + 1)}}, 60);
    Result r = box.run_binary(KLAVIX_DESKTOP_EXE,
                              {{"KLAVIX_FRAME_HASHES", demo.string()},
                               {"KLAVIX_HOLD_KEYS", "98@" + std::to_string(KEY_AT) + "-" + std::to_string(KEY_AT)},
                               {"KLAVIX_QUIT_AT_FRAME", std::to_string(KEY_AT + AFTER + 1)}},
                              60, {"--demo"});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    const Presents d = presents(demo);
    // Frame 300: the demo is playing, not waiting in the lobby.
    EXPECT_NE(d.at(300).back(), presents(fresh).at(100).back());
    expect_same_frames(presents(fresh), 1, d, KEY_AT + 1, AFTER, "the lobby after the demo");
}

// The desktop lobby's key plays the match just played, frame for frame, from its countdown, then
// the game goes on in the lobby it left: a playback inside a run ends there even headless.
TEST(ReplayPlayback, TheLobbysKeyPlaysTheLastMatchAgainOnTheDesktop)
{
    Sandbox box;
    const fs::path hashes = Sandbox::root() / "hashes.txt";
    constexpr int WATCH_AT = 1000;  // the match against the computer is over by then
    constexpr int QUIT = 3000;
    auto env = recording_env(hashes, true);
    env["KLAVIX_HOLD_KEYS"] = KEYS_HELD + ",286@" + std::to_string(WATCH_AT) + "-" + std::to_string(WATCH_AT);
    env["KLAVIX_QUIT_AT_FRAME"] = std::to_string(QUIT);
    Result r = box.run_binary(KLAVIX_DESKTOP_EXE, env, RUN_LIMIT_S, {"--computer"});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    const std::vector<fs::path> folder = folder_replays();
    ASSERT_EQ(folder.size(), 1u);
    const Played match = play_headless(folder[0]);
    ASSERT_EQ(match.matches.size(), 1u);
    ASSERT_LT(match.frames + 1, static_cast<uint32_t>(WATCH_AT)) << "the match ended before the key";
    const Presents p = presents(hashes);
    // The key is read in its frame's input step; the playback begins at the next frame's top.
    expect_same_frames(p, 2, p, WATCH_AT + 1, match.frames, "the match and its playback");
    EXPECT_EQ(p.rbegin()->first, static_cast<long>(QUIT - 1)) << "the game went on after the playback";
    // Back in the lobby as it was before the key: the same picture, nothing credited.
    EXPECT_EQ(p.at(WATCH_AT + 1 + match.frames + match.crashes * STAND_FRAMES + 10).back(), p.at(WATCH_AT - 1).back());
}

// A playback left in the middle of its match, with Esc or the quit chord, or one that runs out
// there: the game is back in the lobby it left, nobody chosen since, the score as it was. Keys
// pressed after it steer nothing; a run recorded around it stays playable and holds the one match
// played, and the folder gets no other.
TEST(ReplayPlayback, APlaybackLeftMidMatchComesBackToTheLobbyItLeftOnTheDesktop)
{
    constexpr int WATCH_AT = 1000, QUIT = 1700;
    struct Way {
        const char* name;
        int left_at;         // the frame the playback is left in
        const char* keys;    // what leaves it, if keys do
        bool in_countdown;   // left in the replayed countdown, not the match
    };
    const Way ways[] = {
        {"Esc in the match", 1200, "", false},
        {"the quit chord in the match", 1200, ",50@1200-1200,51@1200-1200", false},
        {"Esc in the countdown", 1050, "", true},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Sandbox box;
        const fs::path hashes = Sandbox::root() / "hashes.txt";
        const fs::path run_file = Sandbox::root() / "run.replay";
        auto env = recording_env(hashes, false);
        // F5, then after the playback every steering key and pim's choice held.
        env["KLAVIX_HOLD_KEYS"] = KEYS_HELD + ",286@1000-1000" + way.keys +
                                  ",97@1300-1400,120@1300-1600,273@1300-1400,276@1300-1600";
        if (!*way.keys)
            env["KLAVIX_EVENTS"] = "esc@" + std::to_string(way.left_at);
        env["KLAVIX_QUIT_AT_FRAME"] = std::to_string(QUIT);
        Result r = box.run_binary(KLAVIX_DESKTOP_EXE, env, RUN_LIMIT_S, {"--computer", "--record=" + run_file.string()});
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0);
        const std::vector<fs::path> folder = folder_replays();
        ASSERT_EQ(folder.size(), 1u) << "the one match played";
        const Played match = play_headless(folder[0]);
        ASSERT_EQ(match.matches.size(), 1u);
        const long played = way.left_at - WATCH_AT;  // frames the playback showed
        ASSERT_LT(played, match.matches[0].last) << "left before the replay's end";
        ASSERT_EQ(played < match.matches[0].first, way.in_countdown) << "left where the case says";
        const Presents p = presents(hashes);
        const std::string lobby = p.at(WATCH_AT - 1).back();
        for (long f = way.left_at + 5; f < QUIT - 1; f += 25)
            EXPECT_EQ(p.at(f).back(), lobby) << "frame " << f << ": the lobby before the key, and no trail";
        const Played run = play_headless(run_file);
        EXPECT_EQ(run.frames, static_cast<uint32_t>(QUIT - 1 - played - run.crashes * STAND_FRAMES))
            << "every live frame, no played one, no stand's";
        EXPECT_EQ(run.matches.size(), 1u);
    }
}

// F5 after a second match, in the contrast colours: every present of the playback is the one
// the match drew, the score in its countdown and the lives markers' colours included.
TEST(ReplayPlayback, ASecondMatchPlaysBackAsItWasDrawnOnTheDesktop)
{
    Sandbox box;
    const fs::path hashes = Sandbox::root() / "hashes.txt";
    constexpr int SECOND_AT = 1000, WATCH_AT = 2000;
    auto env = recording_env(hashes, false);
    env["KLAVIX_HOLD_KEYS"] = KEYS_HELD + ",52@1000-1000,286@2000-2000";
    env["KLAVIX_QUIT_AT_FRAME"] = "4000";
    Result r = box.run_binary(KLAVIX_DESKTOP_EXE, env, RUN_LIMIT_S, {"--computer", "--colours=contrast"});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    std::vector<fs::path> folder = folder_replays();
    ASSERT_EQ(folder.size(), 2u);
    std::sort(folder.begin(), folder.end());
    const Played second = play_headless(folder[1]);
    ASSERT_EQ(second.matches.size(), 1u);
    ASSERT_LT(SECOND_AT + second.frames, static_cast<uint32_t>(WATCH_AT)) << "the second match ended before the key";
    const Presents p = presents(hashes);
    // Chosen in its frame, the countdown starts in the next, and the recording with it. F5 read
    // in its frame begins the playback at the next frame's top. The playback's first frame shows
    // the screen around the window as it stood before its own.
    EXPECT_EQ(p.at(WATCH_AT + 1).back(), p.at(SECOND_AT + 1).back()) << "the first frame";
    expect_same_frames(p, SECOND_AT + 2, p, WATCH_AT + 2, second.frames - 1, "the second match and its playback");
}

// The folder keeps the newest 50 of the game's replays and nothing else is touched.
TEST(ReplayFiles, TheFolderKeepsTheNewestFiftyOnTheDesktop)
{
    Sandbox box;
    const fs::path dir = Sandbox::root() / "data" / "klavix" / "replays";
    fs::create_directories(dir);
    std::vector<std::string> old;
    for (int i = 0; i < 55; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "klavix-2020%02d%02d-120000-01.replay", 1 + i / 28, 1 + i % 28);
        old.push_back(name);
        std::ofstream(dir / name) << "old";
    }
    for (const char* foreign : {"notes.txt", "klavix-mine.replay", "klavix-20000101-000000-01.replay.bak"})
        std::ofstream(dir / foreign) << "the player's own";
    const fs::path hashes = Sandbox::root() / "hashes.txt";
    Result r = box.run_binary(KLAVIX_DESKTOP_EXE, recording_env(hashes, false), RUN_LIMIT_S, {"--computer"});
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0);
    for (int i = 0; i < 55; ++i)
        EXPECT_EQ(fs::exists(dir / old[i]), i >= 6) << old[i];
    for (const char* foreign : {"notes.txt", "klavix-mine.replay", "klavix-20000101-000000-01.replay.bak"})
        EXPECT_TRUE(fs::exists(dir / foreign)) << foreign;
    size_t ours = 0;
    for (const fs::path& f : folder_replays())
        ours += f.extension() == ".replay" && f.filename().string().size() == 32;
    EXPECT_EQ(ours, 50u);
}

// Pausing, stepping and changing the speed show the recorded frames, each once, in order: while
// paused nothing is drawn, a step draws the next frame, and no speed skips or repeats one.
TEST(ReplayPlayback, PauseStepAndSpeedShowEveryFrameOnceOnTheDesktop)
{
    Sandbox box;
    const fs::path run_file = Sandbox::root() / "run.replay";
    const fs::path recorded = Sandbox::root() / "recorded.txt";
    box.run_binary(KLAVIX_DESKTOP_EXE, recording_env(recorded, false), RUN_LIMIT_S,
                   {"--computer", "--record=" + run_file.string()});
    // Key codes: Space 32, Right 275, '=' 61, '+' 43, '-' 45. The playback's loop fetches the
    // key state once a pass, paused or not, so these are passes of the loop.
    const std::string keys = "32@200-200,275@210-210,275@220-220,32@230-230,61@300-300,43@320-320,"
                             "45@340-340,45@360-360,45@380-380,45@400-400,45@420-420";
    const fs::path played = Sandbox::root() / "played.txt";
    Result p = box.run_binary(KLAVIX_DESKTOP_EXE,
                              {{"KLAVIX_FRAME_HASHES", played.string()},
                               {"KLAVIX_HASH_SKIP", label_bands()},
                               {"KLAVIX_HOLD_KEYS", keys}},
                              120, {"--replay=" + run_file.string()});
    ASSERT_FALSE(p.timed_out) << "a playback left paused";
    EXPECT_EQ(p.status, 0);
    std::vector<std::string> a, b;
    for (const auto& [frame, hashes] : presents(recorded))
        a.insert(a.end(), hashes.begin(), hashes.end());
    const Presents back = presents(played);
    // A key read in a pass is made at the top of the next. The pass that pauses shows the window
    // once more, only its labels changed (to PAUSED).
    ASSERT_EQ(back.count(201), 1u) << "the pause is shown";
    EXPECT_EQ(back.at(201), std::vector<std::string>{back.at(200).back()}) << "the frame as it stood, outside the labels";
    for (const auto& [frame, hashes] : back)
        if (frame != 201)
            b.insert(b.end(), hashes.begin(), hashes.end());
    ASSERT_EQ(a.size(), b.size()) << "every recorded present, once";
    EXPECT_TRUE(a == b) << "in the recorded order";
    // Paused from pass 201 to 231: only the passes after the two steps' draw a frame, one each.
    for (long pass = 202; pass < 231; ++pass)
        EXPECT_EQ(back.count(pass), pass == 211 || pass == 221 ? 1u : 0u) << "pass " << pass;
}
