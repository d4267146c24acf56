// What the desktop tells the people at it, through the real desktop executable on SDL's dummy
// drivers: a crash stands a second with its points marked and is heard, the countdown's steps
// are heard, the pause reads the same over a countdown as over a match, and the window says when
// it shows a replay or the demo, and names the key that plays the last match only when there is
// one.
#include "e2e.h"
#include "game/desktop/labels.h"
#include "game/replay/replay.h"
#include "game/rules/stand.h"
#include "gfx/font.h"
#include "gfx/layout.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <set>

using namespace e2e;

namespace {

constexpr int KEY_RETURN = 13, KEY_4 = 52, KEY_F5 = 286;

// Both players choose normal controls in frame 1 and steer nowhere: the points meet head on in
// the match's 40th frame, frame 160, at the playfield's (126, 111), and both lose a life.
const std::string BOTH_CHOOSE = hold(KEY_4, 1, 1) + "," + hold(KEY_RETURN, 1, 1);
constexpr int CRASH_AT = 160, CRASH_X = WINDOW_X + 126, CRASH_Y = WINDOW_Y + 111;
constexpr uint32_t PIM_GREEN = 0x00FF00, DRAXEL_YELLOW = 0xFFFF00;

void settings(const std::string& text) { write_file(Sandbox::root() / "config" / "klavix" / "klavix.conf", text); }

struct Shot {
    SDL_Surface* s;
    explicit Shot(SDL_Surface* shot) : s(shot) {}
    ~Shot() { SDL_FreeSurface(s); }
};

// Pixels of a colour within r of a screen point.
long pixels_near(SDL_Surface* s, int cx, int cy, int r, uint32_t rgb)
{
    long n = 0;
    for (int y = cy - r; y <= cy + r; ++y)
        for (int x = cx - r; x <= cx + r; ++x)
            n += near(rgb_at(s, x, y), rgb);
    return n;
}

uint32_t recorded_frames(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Replay r;
    char why[160] = "";
    EXPECT_EQ(replay_check(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &r, why, sizeof why),
              REPLAY_GOOD)
        << why;
    return r.playable;
}

}  // namespace

// A head-on crash: with the stand, the window holds the crash for a second, both points ringed
// in their colours and the lives bars one down, then the next rally starts; the stand's frames
// are not recorded, and the run's playback shows the same stand. With crash_pause = off the next
// rally starts in the frame after the crash, as before.
TEST(Stand, ACrashStandsWithItsPointsMarkedThenTheNextRallyStarts)
{
    struct Case {
        const char* name;
        const char* settings;
        int stand;  // frames the window stands after the crash frame
    };
    for (const Case& c : {Case{"crash_pause on", "", STAND_FRAMES}, Case{"crash_pause off", "crash_pause = off\n", 0}}) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        settings(c.settings);
        constexpr int QUIT = 300;
        const int next = CRASH_AT + c.stand + 1;  // the next rally's first frame
        const fs::path run = Sandbox::root() / "run.replay", hashes = Sandbox::root() / "hashes.txt";
        const std::string shots = std::to_string(CRASH_AT - 1) + "," + std::to_string(CRASH_AT) + "," +
                                  std::to_string(CRASH_AT + c.stand) + "," + std::to_string(next);
        Result r = box.run_binary(KLAVIX_DESKTOP_EXE,
                                  {{"KLAVIX_HOLD_KEYS", BOTH_CHOOSE},
                                   {"KLAVIX_SHOT_FRAMES", shots},
                                   {"KLAVIX_QUIT_AT_FRAME", std::to_string(QUIT)},
                                   {"KLAVIX_FRAME_HASHES", hashes.string()},
                                   {"KLAVIX_HASH_SKIP", label_bands()}},
                                  60, {"--record=" + run.string()});
        ASSERT_EQ(r.status, 0);
        Shot before(box.shot("frame", CRASH_AT - 1)), crash(box.shot("frame", CRASH_AT)),
            last(box.shot("frame", CRASH_AT + c.stand)), rally(box.shot("frame", next));
        ASSERT_TRUE(before.s && crash.s && last.s && rally.s);
        EXPECT_EQ(lives_markers(before.s, 0), 7);
        // Pim's ring (radius 5) inside draxel's (radius 9), around the crash point.
        const long green = pixels_near(crash.s, CRASH_X, CRASH_Y, 7, PIM_GREEN) - pixels_near(before.s, CRASH_X, CRASH_Y, 7, PIM_GREEN);
        const long yellow = pixels_near(crash.s, CRASH_X, CRASH_Y, 11, DRAXEL_YELLOW) - pixels_near(before.s, CRASH_X, CRASH_Y, 11, DRAXEL_YELLOW);
        if (c.stand) {
            EXPECT_GT(green, 30) << "pim's crash point is ringed in pim's green";
            EXPECT_GT(yellow, 50) << "draxel's crash point is ringed in draxel's yellow";
            EXPECT_GT(pixels_near(crash.s, CRASH_X - 20, CRASH_Y, 0, PIM_GREEN), 0) << "the trails stay in sight";
        } else {
            EXPECT_LE(green, 0) << "no ring without the stand";
            EXPECT_LE(yellow, 0) << "no ring without the stand";
        }
        for (int p = 0; p < 2; ++p)
            EXPECT_EQ(lives_markers(crash.s, p), 6) << "the lives bar counts the crash at once";
        EXPECT_EQ(differing_pixels(crash.s, last.s), 0) << "the window stands until the stand's last frame";
        EXPECT_EQ(pixels_near(rally.s, CRASH_X, CRASH_Y, 11, DRAXEL_YELLOW), 0) << "the next rally has no marks";
        EXPECT_EQ(pixels_near(rally.s, WINDOW_X + 87, CRASH_Y, 0, PIM_GREEN), 1) << "the next rally's first step";
        const auto rec = presents(hashes);
        for (int f = CRASH_AT + 1; f <= CRASH_AT + c.stand; ++f)
            EXPECT_EQ(rec.count(f), 1u) << "frame " << f << " of the stand is shown once";
        // Crashes in frames 160 and 240 (with stands) or 160, 200, 240 and 280 (without): the
        // stands' frames are no frames of the recording.
        const int stands = c.stand ? 2 : 0;
        EXPECT_EQ(recorded_frames(run), static_cast<uint32_t>(QUIT - 1 - stands * c.stand));

        const fs::path played = Sandbox::root() / "played.txt";
        Result p = box.run_binary(KLAVIX_DESKTOP_EXE,
                                  {{"KLAVIX_FRAME_HASHES", played.string()}, {"KLAVIX_HASH_SKIP", label_bands()}}, 60,
                                  {"--replay=" + run.string()});
        ASSERT_EQ(p.status, 0);
        const auto back = presents(played);
        long differ = 0;
        for (long f = 1; f < QUIT; ++f)
            differ += !back.count(f) || back.at(f) != rec.at(f);
        EXPECT_EQ(differ, 0) << "frames of the playback that differ from the run's, stands and all";
    }
}

// The pause over the countdown and over a match: the same texts on the same dimmed field, the
// lobby's texts and digit not under them; only the match's dimmed trails differ.
TEST(Pause, ReadsTheSameOverACountdownAsOverAMatch)
{
    struct Run {
        int esc;
        SDL_Surface* shot = nullptr;
    };
    Run runs[2] = {{20}, {CRASH_AT - 10}};
    for (Run& run : runs) {
        Sandbox box;
        Result r = box.run_binary(KLAVIX_DESKTOP_EXE,
                                  {{"KLAVIX_HOLD_KEYS", BOTH_CHOOSE},
                                   {"KLAVIX_EVENTS", "esc@" + std::to_string(run.esc)},
                                   {"KLAVIX_SHOT_FRAMES", std::to_string(run.esc + 2)},
                                   {"KLAVIX_QUIT_AT_FRAME", std::to_string(run.esc + 20)}},
                                  60);
        ASSERT_EQ(r.status, 0);
        // The Esc read in its frame is made at the next frame's top; that frame still plays.
        run.shot = box.shot("frame", run.esc + 2);
        ASSERT_NE(run.shot, nullptr) << "the pause screen of the Esc in frame " << run.esc;
    }
    long white = 0, elsewhere = 0;
    for (int y = WINDOW_Y; y < WINDOW_Y + WINDOW_H; ++y)
        for (int x = WINDOW_X; x < WINDOW_X + WINDOW_W; ++x) {
            const uint32_t a = rgb_at(runs[0].shot, x, y), b = rgb_at(runs[1].shot, x, y);
            white += near(a, 0xFFFFFF);
            elsewhere += a != b && y != CRASH_Y;  // the trails run along the start row
        }
    EXPECT_GT(white, 200) << "the pause's texts";
    EXPECT_EQ(elsewhere, 0) << "pixels of the countdown's pause that the match's pause does not show";
    for (Run& run : runs)
        SDL_FreeSurface(run.shot);
}

namespace {

// How a screen's label bands compare with the game's own drawing of l: lit pixels drawn, lit in
// the drawing and not on the screen, lit on the screen and not in the drawing.
struct BandCount {
    long drawn = 0, missing = 0, extra = 0;
};
BandCount compare_bands(SDL_Surface* shot, Labels l, const GameState& g)
{
    SDL_Surface* want = SDL_CreateRGBSurface(SDL_SWSURFACE, PICTURE_W, PICTURE_H, 16, 0xF800, 0x07E0, 0x001F, 0);  // the screen's 5-6-5
    l.on = true;
    labels_draw(&l, g, want);
    BandCount n;
    for (const PixelBox& b : LABEL_BANDS)
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x) {
                const bool w = light(rgb_at(want, x, y)), s = light(rgb_at(shot, x, y));
                n.drawn += w;
                n.missing += w && !s;
                n.extra += s && !w;
            }
    SDL_FreeSurface(want);
    return n;
}

using SteerNames = std::array<std::array<const char*, STEER_KEYS>, 2>;
const SteerNames DEFAULT_STEER = {{{"a", "z", "x", "c"}, {"up", "down", "left", "right"}}};
const SteerNames NO_STEER = {{{nullptr, nullptr, nullptr, nullptr}, {nullptr, nullptr, nullptr, nullptr}}};

void name_steering(Labels* l, const SteerNames& names)
{
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < STEER_KEYS; ++k)
            l->steer[p][k] = names[p][k];
}

}  // namespace

// The labels, each against the game's own drawing of what it should say, in its band: only the
// steering keys in a lobby before any match; nothing over the stand after a match's last crash;
// the key that plays the last match too once one was played; REPLAY while it plays (F5 held for
// one frame, or pressed and let go between two frames); DEMO.
TEST(Labels, TheWindowSaysWhatItShows)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    glyphs_init();
    // Seven head-on crashes end the match in frame 640; its stand ends in 680.
    constexpr int AFTER_MATCH = 700, WATCH = 710;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string keys, taps;
        int frame;
        LabelKind kind;
        bool last_match;
        bool steering = true;  // a live lobby's steering keys
    };
    const std::string f5_tap = std::to_string(WATCH) + ":key:" + std::to_string(KEY_F5) + ":0";
    const Case cases[] = {
        {"a lobby before any match", {}, "", "", 50, LABEL_LIVE, false},
        {"the stand after the match's last crash", {}, BOTH_CHOOSE, "", 645, LABEL_LIVE, false, false},
        {"the lobby after a match", {}, BOTH_CHOOSE, "", AFTER_MATCH, LABEL_LIVE, true},
        {"F5 held for a frame", {}, BOTH_CHOOSE + "," + hold(KEY_F5, WATCH, WATCH), "", WATCH + 20, LABEL_REPLAY, true},
        {"F5 tapped between two frames", {}, BOTH_CHOOSE, f5_tap, WATCH + 20, LABEL_REPLAY, true},
        {"the demo", {"--demo"}, "", "", 200, LABEL_DEMO, false},
    };
    long lobby_alone = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        Result r = box.run_binary(KLAVIX_DESKTOP_EXE,
                                  {{"KLAVIX_HOLD_KEYS", c.keys},
                                   {"KLAVIX_TAPS", c.taps},
                                   {"KLAVIX_SHOT_FRAMES", std::to_string(c.frame)},
                                   {"KLAVIX_QUIT_AT_FRAME", std::to_string(c.frame + 1)}},
                                  60, c.args);
        ASSERT_EQ(r.status, 0);
        Shot shot(box.shot("frame", c.frame));
        ASSERT_NE(shot.s, nullptr);
        Labels l;
        l.kind = c.kind;
        l.speed = 2;  // 1x
        l.last_match = c.last_match;
        name_steering(&l, c.kind == LABEL_LIVE && c.steering ? DEFAULT_STEER : NO_STEER);
        const BandCount n = compare_bands(shot.s, l, GameState());
        if (c.kind == LABEL_LIVE && !c.steering)
            EXPECT_EQ(n.drawn, 0);
        else
            EXPECT_GT(n.drawn, 100);
        EXPECT_EQ(n.missing, 0) << "label pixels the window does not show";
        EXPECT_EQ(n.extra, 0) << "white pixels in the bands beyond the label";
        if (c.kind == LABEL_LIVE && c.steering && !c.last_match) {
            lobby_alone = n.drawn;
        } else if (c.kind == LABEL_LIVE && c.last_match) {
            EXPECT_GT(n.drawn, lobby_alone + 100) << "the key that plays the last match, beside the steering keys";
        }
    }
    SDL_Quit();
}

// Each player's four steering keys and what they do, in the live lobby and its countdown: the
// keys of the settings file, of a ready-made set (which puts the file's keys aside), and none for
// the computer's seat. Each screen against the game's own drawing of those names.
TEST(Labels, TheLobbyNamesEachPlayersSteeringKeys)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    glyphs_init();
    const std::string moved = "pim.up = q\npim.right = left shift\ndraxel.left = [4]\n";
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> args;
        std::string keys;
        int frame;
        SteerNames names;
    };
    const Case cases[] = {
        {"the default keys", "", {}, "", 50, DEFAULT_STEER},
        {"the countdown", "", {}, BOTH_CHOOSE, 60, DEFAULT_STEER},
        {"keys of the settings file", moved, {}, "", 50, {{{"q", "z", "x", "l shift"}, {"up", "down", "pad 4", "right"}}}},
        {"a ready-made set", moved, {"--keys=laptop"}, "", 50, {{{"w", "s", "a", "d"}, {"i", "k", "j", "l"}}}},
        {"the azerty set", "", {"--keys=azerty"}, "", 50, {{{"z", "s", "q", "d"}, {"up", "down", "left", "right"}}}},
        {"the computer plays draxel", "", {"--computer"}, "", 50, {{{"a", "z", "x", "c"}, {nullptr, nullptr, nullptr, nullptr}}}},
        {"the computer plays pim", "", {"--computer=pim"}, "", 50, {{{nullptr, nullptr, nullptr, nullptr}, {"up", "down", "left", "right"}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        if (!c.file.empty())
            settings(c.file);
        Result r = box.run_binary(KLAVIX_DESKTOP_EXE,
                                  {{"KLAVIX_HOLD_KEYS", c.keys},
                                   {"KLAVIX_SHOT_FRAMES", std::to_string(c.frame)},
                                   {"KLAVIX_QUIT_AT_FRAME", std::to_string(c.frame + 1)}},
                                  60, c.args);
        ASSERT_EQ(r.status, 0);
        Shot shot(box.shot("frame", c.frame));
        ASSERT_NE(shot.s, nullptr);
        Labels l;
        name_steering(&l, c.names);
        GameState g;
        g.countdown = c.keys.empty() ? COUNTDOWN_IDLE : 1;  // no key that plays a last match either way
        const BandCount n = compare_bands(shot.s, l, g);
        EXPECT_GT(n.drawn, 100);
        EXPECT_EQ(n.missing, 0) << "steering pixels the window does not show";
        EXPECT_EQ(n.extra, 0) << "white pixels in the bands beyond the steering keys";
    }
    SDL_Quit();
}

namespace {

// What the preload saw of the sound library: whether the mixer opened, each effect played as
// "<frame> <file>", and the channels each file played on.
struct Heard {
    bool opened = false;
    std::vector<std::string> played;
    std::map<std::string, std::set<int>> channels;
};

Heard heard(const fs::path& log, long before_frame = 1L << 30)
{
    Heard h;
    std::ifstream in(log);
    for (std::string first, second; in >> first >> second;) {
        if (first == "open") {
            h.opened = h.opened || second == "0";
            continue;
        }
        int channel = -1;
        in >> channel;
        if (std::stol(first) >= before_frame)
            continue;
        h.played.push_back(first + " " + second);
        h.channels[second].insert(channel);
    }
    return h;
}

// A match of head-on crashes chosen in frame 1: the countdown shows 3, 2 and 1 from frames 2, 41
// and 81; the match starts in 121, and each rally ends in a crash of both after 40 steps, plus
// the stand's frames on a desktop; the seventh crash ends the match.
std::vector<std::string> match_heard(int stand)
{
    std::vector<std::string> h = {"2 countdown.wav", "41 countdown.wav", "81 countdown.wav"};
    for (int rally = 0; rally < LIVES_PER_MATCH; ++rally)
        h.push_back(std::to_string(CRASH_AT + rally * (40 + stand)) + " crash.wav");
    h.push_back(std::to_string(CRASH_AT + (LIVES_PER_MATCH - 1) * (40 + stand)) + " match_over.wav");
    return h;
}

}  // namespace

// The sound effects through the real executables on the dummy audio driver: a step per number
// of the countdown, one crash per rally ended (both players crash in each), the match's end with
// its last crash, each effect on a channel of its own; the same with the stand or without, and
// from the run's playback. None with sounds = off or --no-sounds, and none from the handheld,
// whose working directory holds the same files.
TEST(Sounds, EachCrashAndCountdownStepIsHeardOnTheDesktopOnly)
{
    constexpr int QUIT = 700;
    struct Case {
        const char* name;
        bool handheld;
        std::string settings;
        std::vector<std::string> args;
        std::vector<std::string> heard;
    };
    const Case cases[] = {
        {"the desktop", false, "", {}, match_heard(STAND_FRAMES)},
        {"crash_pause = off", false, "crash_pause = off\n", {}, match_heard(0)},
        {"sounds = off", false, "sounds = off\n", {}, {}},
        {"--no-sounds", false, "sounds = on\n", {"--no-sounds"}, {}},
        {"the handheld", true, "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        settings(c.settings);
        const fs::path log = Sandbox::root() / "sounds.txt", run = Sandbox::root() / "run.replay";
        std::map<std::string, std::string> env = {{"KLAVIX_SOUND_LOG", log.string()},
                                                  {"KLAVIX_QUIT_AT_FRAME", std::to_string(QUIT)}};
        Result r;
        if (c.handheld) {
            box.buttons(Script().hold(STICK_PRESS | START, 1));
            r = box.run(env, 60, c.args);
            ASSERT_TRUE(r.launched);
        } else {
            env["KLAVIX_HOLD_KEYS"] = BOTH_CHOOSE;
            std::vector<std::string> args = c.args;
            args.push_back("--record=" + run.string());
            r = box.run_binary(KLAVIX_DESKTOP_EXE, env, 60, args);
            ASSERT_EQ(r.status, 0);
            EXPECT_EQ(r.errors, std::vector<std::string>{}) << "the effects load, and the file's line is taken";
        }
        const Heard h = heard(log);
        if (!h.opened)
            GTEST_SKIP() << "SDL's dummy audio driver opened no sound output here, so nothing can play";
        EXPECT_EQ(h.played, c.heard);
        std::set<int> used;
        for (const auto& [file, channels] : h.channels) {
            EXPECT_EQ(channels.size(), 1u) << file << " plays on one channel";
            used.insert(channels.begin(), channels.end());
        }
        EXPECT_EQ(used.size(), h.channels.size()) << "each effect has a channel of its own";

        if (c.handheld || c.heard.empty())
            continue;
        const fs::path played = Sandbox::root() / "played.txt";
        Result p = box.run_binary(KLAVIX_DESKTOP_EXE,
                                  {{"KLAVIX_SOUND_LOG", played.string()}, {"KLAVIX_QUIT_AT_FRAME", std::to_string(QUIT)}},
                                  60, {"--replay=" + run.string()});
        ASSERT_EQ(p.status, 0);
        EXPECT_EQ(heard(played).played, c.heard) << "the playback sounds as the run did";
    }
}

// A missing effect costs that effect and one line naming it; the others play. Without a sound
// device there is only the line that says so.
TEST(Sounds, AMissingFileOrNoSoundDeviceIsOneLineAndTheRestPlays)
{
    struct Case {
        const char* name;
        const char* driver;
        const char* removed;
        std::string line_start, line_end;
        std::vector<std::string> heard;
    };
    const std::vector<std::string> steps = {"2 countdown.wav", "41 countdown.wav", "81 countdown.wav"};
    const Case cases[] = {
        {"no crash.wav", "dummy", "crash.wav", "klavix: cannot load crash.wav (",
         ") - playing on without that sound", steps},
        {"no sound device", "no-such-driver", nullptr, "klavix: no sound device (", ") - playing without sound", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        if (c.removed)
            fs::remove(box.work() / c.removed);
        const fs::path log = Sandbox::root() / "sounds.txt";
        Result r = box.run_binary(KLAVIX_DESKTOP_EXE,
                                  {{"SDL_AUDIODRIVER", c.driver},
                                   {"KLAVIX_SOUND_LOG", log.string()},
                                   {"KLAVIX_HOLD_KEYS", BOTH_CHOOSE},
                                   {"KLAVIX_QUIT_AT_FRAME", std::to_string(CRASH_AT + 1)}},
                                  60);
        ASSERT_EQ(r.status, 0);
        ASSERT_EQ(r.errors.size(), 1u) << "one line";
        EXPECT_EQ(r.errors[0].rfind(c.line_start, 0), 0u) << r.errors[0];
        EXPECT_TRUE(r.errors[0].size() > c.line_end.size() &&
                    r.errors[0].compare(r.errors[0].size() - c.line_end.size(), c.line_end.size(), c.line_end) == 0)
            << r.errors[0];
        const Heard h = heard(log);
        if (c.removed && !h.opened)
            GTEST_SKIP() << "SDL's dummy audio driver opened no sound output here, so nothing can play";
        EXPECT_EQ(h.played, c.heard);
    }
}

// The effects reach the sound output, as SDL's disk audio driver writes it: a countdown's beeps
// where no music plays, and nothing with --no-sounds.
TEST(Sounds, TheCountdownIsHeardWithoutMusic)
{
    for (bool on : {true, false}) {
        SCOPED_TRACE(on ? "sounds on" : "--no-sounds");
        Sandbox box;
        const fs::path sound = Sandbox::root() / "sound.raw";
        Result r = box.run_binary(KLAVIX_DESKTOP_EXE,
                                  {{"SDL_AUDIODRIVER", "disk"},
                                   {"SDL_DISKAUDIOFILE", sound.string()},
                                   {"SDL_DISKAUDIODELAY", "20"},
                                   {"KLAVIX_KEEP_PACING", "1"},  // the sound needs its real time to play
                                   {"KLAVIX_HOLD_KEYS", BOTH_CHOOSE},
                                   {"KLAVIX_QUIT_AT_FRAME", "60"}},
                                  60, on ? std::vector<std::string>{} : std::vector<std::string>{"--no-sounds"});
        ASSERT_EQ(r.status, 0);
        std::ifstream in(sound, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 22050u * 4) << "the sound output did not run for a second";
        long loud = 0;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const int16_t s = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
            loud += s > 3000 || s < -3000;
        }
        if (on)
            EXPECT_GT(loud, 1000) << "the 3 and the 2 are not heard";
        else
            EXPECT_EQ(loud, 0) << "a sound with --no-sounds";
    }
}
