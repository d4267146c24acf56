// The desktop session around the rules, through the real desktop executable with real SDL on
// its dummy drivers: Esc and a lost focus pause, play goes on exactly where it stopped, keys held
// through a lost focus count as up, the lobby keeps the running score, and the trail colours.
#include "colour_vision.h"
#include "e2e.h"
#include "game/desktop/pause.h"
#include "game/desktop/score.h"
#include "gfx/font.h"
#include "gfx/layers.h"
#include "gfx/layout.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

using namespace e2e;

namespace {

// SDL 1.2 key codes of the keys the scripts hold.
constexpr int KEY_RETURN = 13, KEY_2 = 50, KEY_3 = 51, KEY_4 = 52, KEY_A = 97, KEY_UP = 273,
              KEY_DOWN = 274;

// Both players choose normal controls in frame 1; the match starts 119 frames later.
const std::string BOTH_CHOOSE = hold(KEY_4, 1, 1) + "," + hold(KEY_RETURN, 1, 1);
constexpr int MATCH_FROM = 121;

// What a frame's read of the machine asks for (the pause, going on) is made at the top of the
// frame after it: the frame that read it has run its lobby step before the read.
constexpr int ASKED = 1;

// Frames the pause takes when Esc comes in frame `paused` and again in frame `resumed`: the frame
// of the first Esc and the next still play, the one after the second's begins the countdown of
// 119 frames.
constexpr int paused_frames(int paused, int resumed) { return resumed - paused - 1 + 119; }

std::map<std::string, std::string> desktop_env(const Sandbox& box, const std::string& keys,
                                               const std::string& events, const std::string& shots,
                                               int quit_at)
{
    return {{"KLAVIX_HOLD_KEYS", keys},
            {"KLAVIX_EVENTS", events},
            {"KLAVIX_SHOT_FRAMES", shots},
            {"KLAVIX_QUIT_AT_FRAME", std::to_string(quit_at)},
            {"KLAVIX_FLIP_LOG", (box.root() / "flips.txt").string()}};
}

// How many presents the flip log shows in frames first to last.
long presents_in(const Sandbox& box, long first, long last)
{
    std::ifstream f(box.root() / "flips.txt");
    long flip = 0, frame = 0, us = 0, n = 0;
    while (f >> flip >> frame >> us)
        n += frame >= first && frame <= last;
    return n;
}

// Pixels that differ between two saved screens outside a box (inclusive corners).
long differing_outside(SDL_Surface* a, SDL_Surface* b, int x0, int y0, int x1, int y1)
{
    long n = 0;
    for (int y = 0; y < a->h; ++y)
        for (int x = 0; x < a->w; ++x)
            if (x < x0 || x > x1 || y < y0 || y > y1)
                n += rgb_at(a, x, y) != rgb_at(b, x, y);
    return n;
}

// Where the countdown's digit falls on the screen, with a margin for its smoothed edges.
constexpr int DIGIT_X0 = WINDOW_X + 108, DIGIT_Y0 = WINDOW_Y + 96, DIGIT_X1 = WINDOW_X + 136,
              DIGIT_Y1 = WINDOW_Y + 124;

// Pixels of a colour inside the playfield's window (within the 16-bit screen's rounding).
long window_pixels(SDL_Surface* s, uint32_t rgb)
{
    long n = 0;
    for (int y = WINDOW_Y; y < WINDOW_Y + WINDOW_H; ++y)
        for (int x = WINDOW_X; x < WINDOW_X + WINDOW_W; ++x)
            n += near(rgb_at(s, x, y), rgb);
    return n;
}

// These tests time the pause and the score by the rules' frames alone: no stand after a crash.
void no_stand(const Sandbox& box)
{
    fs::create_directories(box.root() / "config" / "klavix");
    std::ofstream(box.root() / "config" / "klavix" / "klavix.conf") << "crash_pause = off\n";
}

struct Shots {
    const Sandbox& box;
    std::map<long, SDL_Surface*> taken;
    SDL_Surface* operator[](long frame)
    {
        if (!taken.count(frame))
            taken[frame] = box.shot("frame", frame);
        return taken[frame];
    }
    ~Shots()
    {
        for (auto& [frame, s] : taken)
            SDL_FreeSurface(s);
    }
};

}  // namespace

// The same match played twice, once with a pause in the middle: before it the screens agree;
// while paused nothing moves and the pause screen shows; the countdown to go on shows the match as
// it stopped; after it every frame is the one the unpaused match showed that many frames earlier.
TEST(Pause, EscStopsTheMatchAndPlayGoesOnWhereItStopped)
{
    const std::string keys = BOTH_CHOOSE + "," + hold(KEY_A, 150, 150) + "," + hold(KEY_DOWN, 160, 160);
    constexpr int pause_at = 200, resume_at = 500;
    constexpr int shift = paused_frames(pause_at, resume_at);
    constexpr int compared[] = {230, 320, 420};

    Sandbox plain;
    constexpr int stopped = pause_at + ASKED;  // the last frame played
    std::string plain_shots = std::to_string(pause_at) + "," + std::to_string(stopped);
    for (int f : compared)
        plain_shots += "," + std::to_string(f);
    Result a = plain.run_binary(KLAVIX_DESKTOP_EXE, desktop_env(plain, keys, "", plain_shots, 430), 60);
    ASSERT_EQ(a.status, 0);
    Shots unpaused{plain, {}};
    for (int f : compared)
        ASSERT_NE(unpaused[f], nullptr) << "frame " << f;
    ASSERT_NE(unpaused[pause_at], nullptr);
    ASSERT_NE(unpaused[stopped], nullptr);

    Sandbox box;
    std::string shots = std::to_string(pause_at) + "," + std::to_string(stopped) + ",202,292,492,501,561,618,619";
    for (int f : compared)
        shots += "," + std::to_string(f + shift);
    const std::string events = "esc@" + std::to_string(pause_at) + ",esc@" + std::to_string(resume_at);
    Result r = box.run_binary(KLAVIX_DESKTOP_EXE, desktop_env(box, keys, events, shots, 430 + shift), 60);
    ASSERT_FALSE(r.timed_out);
    ASSERT_EQ(r.status, 0);
    Shots paused{box, {}};

    EXPECT_EQ(differing_pixels(paused[pause_at], unpaused[pause_at]), 0) << "the frame of the Esc still plays";
    EXPECT_EQ(differing_pixels(paused[stopped], unpaused[stopped]), 0) << "the frame after the Esc's still plays";
    ASSERT_NE(paused[202], nullptr);
    EXPECT_EQ(window_pixels(paused[202], 0x00FF00), 0) << "the match is dimmed under the pause screen";
    EXPECT_GT(window_pixels(paused[202], 0xFFFFFF), 200) << "the pause screen's texts";
    // The pause screen is shown again only every tenth frame: a paused frame costs next to nothing.
    EXPECT_EQ(differing_pixels(paused[202], paused[292]), 0) << "nothing moves while paused";
    EXPECT_EQ(differing_pixels(paused[202], paused[492]), 0) << "nothing moves while paused";
    EXPECT_LE(presents_in(box, 203, 500), 30) << "presents while paused";
    // The countdown, from the frame after the second Esc's: the match as it stopped, with the
    // digit over it.
    for (int f : {501, 561, 618, 619}) {
        ASSERT_NE(paused[f], nullptr) << f;
        EXPECT_EQ(differing_outside(paused[f], unpaused[stopped], DIGIT_X0, DIGIT_Y0, DIGIT_X1, DIGIT_Y1), 0)
            << "frame " << f << ": the match as it stopped";
        EXPECT_GT(window_pixels(paused[f], 0xFFFFFF), 20) << "frame " << f << ": the countdown's digit";
    }
    EXPECT_GT(differing_pixels(paused[501], paused[561]), 0) << "the digit counts down";
    for (int f : compared)
        EXPECT_EQ(differing_pixels(paused[f + shift], unpaused[f]), 0)
            << "frame " << f + shift << " of the paused match against frame " << f << " of the other";
}

// The window losing the focus pauses, as Esc does; Esc goes on. In the lobby Esc does nothing.
TEST(Pause, LostFocusPausesTheMatchButEscInTheLobbyDoesNothing)
{
    Sandbox box;
    no_stand(box);
    // Nobody has chosen when Esc comes; both choose in frame 30, so the match starts in 150.
    const std::string choose = hold(KEY_4, 30, 30) + "," + hold(KEY_RETURN, 30, 30);
    Result r = box.run_binary(KLAVIX_DESKTOP_EXE,
                              desktop_env(box, choose, "esc@10,lose@250,gain@270,esc@300",
                                          "11,29,249,252,291,440,445", 450),
                              60);
    ASSERT_EQ(r.status, 0);
    Shots s{box, {}};
    ASSERT_NE(s[11], nullptr);
    EXPECT_EQ(differing_pixels(s[11], s[29]), 0) << "no pause screen in the lobby";
    EXPECT_GT(window_pixels(s[249], 0x00FF00), 0) << "the match runs: Esc in the lobby paused nothing";
    // The focus lost in frame 250's read pauses from the top of frame 251 on, after that frame.
    EXPECT_EQ(window_pixels(s[252], 0x00FF00), 0) << "the lost focus paused it";
    EXPECT_GT(window_pixels(s[252], 0xFFFFFF), 200) << "the pause screen";
    EXPECT_EQ(differing_pixels(s[252], s[291]), 0) << "the focus back does not go on by itself";
    EXPECT_EQ(window_pixels(s[440], 0xFFFFFF), 0) << "Esc went on: no pause screen, no digit";
    EXPECT_GT(differing_pixels(s[440], s[445]), 0) << "Esc went on: the points move";
}

// The normal-controls key goes on too, but only when pressed while paused: a key held into the
// pause does not.
TEST(Pause, NormalControlsKeyPressedWhilePausedGoesOn)
{
    struct Case {
        const char* what;
        std::string keys;
        bool goes_on;
    };
    const std::string draxel_chooses = hold(KEY_RETURN, 1, 1), pim_chooses = hold(KEY_4, 1, 1);
    const Case cases[] = {
        {"pim's 4 pressed while paused", draxel_chooses + "," + hold(KEY_4, 1, 1) + "," + hold(KEY_4, 300, 301), true},
        {"draxel's Return pressed while paused", pim_chooses + "," + hold(KEY_RETURN, 1, 1) + "," + hold(KEY_RETURN, 300, 301), true},
        {"4 held from before the pause", draxel_chooses + "," + hold(KEY_4, 1, 400), false},
        {"a steering key", BOTH_CHOOSE + "," + hold(KEY_A, 300, 301), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        no_stand(box);
        Result r = box.run_binary(KLAVIX_DESKTOP_EXE, desktop_env(box, c.keys, "esc@200", "199,252,442", 450), 60);
        ASSERT_EQ(r.status, 0);
        Shots s{box, {}};
        // Paused from frame 202 on, the pause screen shown again every tenth frame.
        ASSERT_NE(s[442], nullptr);
        EXPECT_GT(window_pixels(s[199], 0x00FF00), 0) << "the match runs";
        EXPECT_EQ(differing_pixels(s[252], s[442]) > 0, c.goes_on);
    }
}

// Keys held when the focus went count as up until they are pressed again: the quit chord held
// through a focus loss does not leave the pause, pressed again it does. One SDL keeps the keys as
// they were while the focus is away, another lets go of them and presses them again when it is
// back; neither is a new press.
TEST(Pause, KeysHeldThroughALostFocusCountAsUpUntilPressedAgain)
{
    struct Case {
        const char* what;
        std::string chord;
        long ends_in;  // the frame in which the game ends: the chord's, or the window closed at 600
    };
    const std::string pressed_again = "," + hold(KEY_2, 500, 505) + "," + hold(KEY_3, 500, 505);
    const Case cases[] = {
        {"held throughout", hold(KEY_2, 150, 450) + "," + hold(KEY_3, 150, 450) + pressed_again, 500},
        {"let go of while away and held again at its return",
         hold(KEY_2, 150, 199) + "," + hold(KEY_3, 150, 199) + "," + hold(KEY_2, 300, 450) + "," +
             hold(KEY_3, 300, 450) + pressed_again,
         500},
        {"pressed only after the focus came back", pressed_again.substr(1), 500},
        {"never pressed again", hold(KEY_2, 150, 450) + "," + hold(KEY_3, 150, 450), 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        Result r = box.run_binary(KLAVIX_DESKTOP_EXE,
                                  desktop_env(box, BOTH_CHOOSE + "," + c.chord, "lose@200,gain@300", "", 600), 60);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0);
        // A paused game shows its screen every tenth frame: the last one shown is at most ten
        // frames before the end.
        const long last = last_logged_frame(box.root() / "flips.txt");
        EXPECT_TRUE(last < c.ends_in && last >= c.ends_in - 10) << "last frame shown: " << last;
    }
}

namespace {

// The playfield's pixels as a saved screen shows them, and the same lobby score drawn by the
// game's own routine on an empty playfield: every pixel of the score must be on the screen.
struct ScoreCheck {
    long score_pixels = 0;  // pixels the score has
    long missing = 0;       // of those, how many the screen does not show
};

ScoreCheck score_on_screen(SDL_Surface* shot, int32_t pim, int32_t draxel)
{
    SDL_Surface* field = SDL_CreateRGBSurface(SDL_SWSURFACE, PLAYFIELD_W, PLAYFIELD_H, 16, 0, 0, 0, 0);
    const int32_t wins[2] = {pim, draxel};
    lobby_score(wins, field);
    ScoreCheck c;
    for (int y = 0; y < WINDOW_H; ++y)
        for (int x = 0; x < WINDOW_W; ++x) {
            const uint32_t want = rgb_at(field, x, y);
            if (want == 0)
                continue;
            ++c.score_pixels;
            c.missing += !near(rgb_at(shot, WINDOW_X + x, WINDOW_Y + y), want);
        }
    SDL_FreeSurface(field);
    return c;
}

}  // namespace

// Two matches: pim turns up at every rally start and runs into the top edge first, so draxel wins
// the first match; in the second draxel does the same. The lobby shows 0 to 0, then 0 to 1, then
// 1 to 1, each player's line facing them.
TEST(Score, TheLobbyShowsTheMatchesEachPlayerWon)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    glyphs_init();
    Sandbox box;
    no_stand(box);
    const std::string keys = hold(KEY_4, 1, 1000) + "," + hold(KEY_RETURN, 1, 1000) + "," +
                             hold(KEY_A, 1, 950) + "," + hold(KEY_UP, 951, 2100);
    // The first match ends at about frame 915, the second at about 1815.
    Result r = box.run_binary(KLAVIX_DESKTOP_EXE, desktop_env(box, keys, "", "50,930,2000", 2001), 60);
    ASSERT_EQ(r.status, 0);
    Shots s{box, {}};
    struct Case {
        long frame;
        int32_t pim, draxel;
    };
    for (const Case& c : {Case{50, 0, 0}, Case{930, 0, 1}, Case{2000, 1, 1}}) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        ASSERT_NE(s[c.frame], nullptr);
        const ScoreCheck shown = score_on_screen(s[c.frame], c.pim, c.draxel);
        EXPECT_GT(shown.score_pixels, 100);
        EXPECT_EQ(shown.missing, 0) << "pim " << c.pim << ", draxel " << c.draxel << " is not what the lobby shows";
        // A score one match off is told apart.
        EXPECT_GT(score_on_screen(s[c.frame], c.pim + 1, c.draxel).missing, 0);
        EXPECT_GT(score_on_screen(s[c.frame], c.pim, c.draxel + 1).missing, 0);
    }
    SDL_Quit();
}

namespace {

// The darkest and lightest pixels of the game's own background, as the game loads and shows it,
// by lightness.
std::pair<uint32_t, uint32_t> background_extremes()
{
    SDL_Surface* bg = background_load(KLAVIX_DATA_DIR "/background.png");
    EXPECT_NE(bg, nullptr);
    if (!bg)
        return {0, 0};
    double darkest = 1e9, lightest = -1e9;
    std::pair<uint32_t, uint32_t> found{0, 0};
    for (int y = 0; y < bg->h; ++y)
        for (int x = 0; x < bg->w; ++x) {
            const uint32_t c = rgb_at(bg, x, y);
            const double l = vision::lab(c).L;
            if (l < darkest) {
                darkest = l;
                found.first = c;
            }
            if (l > lightest) {
                lightest = l;
                found.second = c;
            }
        }
    SDL_FreeSurface(bg);
    return found;
}

struct Drawn {
    uint32_t trail[2];
    uint32_t marker[2];
};

// The colours a match really shows: both trails a few pixels from their starts, and the fill of
// each player's first lives marker.
Drawn drawn_colours(const std::vector<std::string>& args)
{
    Sandbox box;
    Result r = box.run_binary(KLAVIX_DESKTOP_EXE, desktop_env(box, BOTH_CHOOSE, "", "140", 141), 60, args);
    EXPECT_EQ(r.status, 0);
    Shots s{box, {}};
    Drawn d{};
    if (!s[140])
        return d;
    // After 20 match frames pim has run right from (86, 111) and draxel left from (166, 111).
    d.trail[0] = rgb_at(s[140], WINDOW_X + 96, WINDOW_Y + 111);
    d.trail[1] = rgb_at(s[140], WINDOW_X + 156, WINDOW_Y + 111);
    d.marker[0] = rgb_at(s[140], LIVES_BAR[0].x0 + 2, LIVES_BAR[0].y0 + 2);
    d.marker[1] = rgb_at(s[140], LIVES_BAR[1].x0 + 2, LIVES_BAR[1].y1 - (MARKER_SIZE - 1) + 2);
    return d;
}

// The smallest difference, over the four kinds of vision, between the two trails and between each
// trail and the background's extremes.
struct Measured {
    double between = 1e9, against_background = 1e9;
};

Measured measure(const Drawn& d, std::pair<uint32_t, uint32_t> background)
{
    Measured m;
    for (int k = 0; k < vision::KIND_COUNT; ++k) {
        const auto kind = static_cast<vision::Kind>(k);
        const auto trail0 = vision::lab(d.trail[0], kind), trail1 = vision::lab(d.trail[1], kind);
        const double between = vision::ciede2000(trail0, trail1);
        m.between = std::min(m.between, between);
        double against[2][2];  // trail, darkest or lightest
        for (int b = 0; b < 2; ++b)
            for (int t = 0; t < 2; ++t) {
                const auto bg = vision::lab(b ? background.second : background.first, kind);
                against[t][b] = vision::ciede2000(t ? trail1 : trail0, bg);
                m.against_background = std::min(m.against_background, against[t][b]);
            }
        std::printf("%-13s trails %06X %06X: CIEDE2000 %.1f between them; against the background's "
                    "darkest %06X and lightest %06X: pim %.1f and %.1f, draxel %.1f and %.1f\n",
                    vision::KIND_NAMES[k], d.trail[0], d.trail[1], between, background.first,
                    background.second, against[0][0], against[0][1], against[1][0], against[1][1]);
        std::fflush(stdout);  // before the next run's fork copies the buffer
    }
    return m;
}

}  // namespace

// The published check values of the formula (Sharma, Wu and Dalal, 2005).
TEST(Colours, Ciede2000MatchesItsPublishedCheckValues)
{
    struct Pair {
        vision::Lab a, b;
        double de;
    };
    const Pair pairs[] = {
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        {{50, -1.3802, -84.2814}, {50, 0, -82.7485}, 1.0000},
        {{50, 2.5, 0}, {50, 0, -2.5}, 4.3065},
        {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
        {{22.7233, 20.0904, -46.694}, {23.0331, 14.973, -42.5619}, 2.0373},
        {{90.9257, -0.5406, -0.9208}, {88.6381, -0.8985, -0.7239}, 1.5381},
        {{2.0776, 0.0795, -1.135}, {0.9033, -0.0636, -0.5514}, 0.9082},
    };
    for (const Pair& p : pairs) {
        EXPECT_NEAR(vision::ciede2000(p.a, p.b), p.de, 1e-4);
        EXPECT_NEAR(vision::ciede2000(p.b, p.a), p.de, 1e-4);
    }
    // White and black, and sRGB's primaries where CIELAB puts them.
    EXPECT_NEAR(vision::lab(0xFFFFFF).L, 100, 0.01);
    EXPECT_NEAR(vision::lab(0x000000).L, 0, 0.01);
    EXPECT_NEAR(vision::lab(0xFF0000).a, 80.1, 0.1);
    // Each dichromacy keeps white white and black black, and loses a contrast normal vision has.
    for (int k = 1; k < vision::KIND_COUNT; ++k) {
        EXPECT_NEAR(vision::lab(0xFFFFFF, static_cast<vision::Kind>(k)).L, 100, 0.5);
        EXPECT_NEAR(vision::lab(0x000000, static_cast<vision::Kind>(k)).L, 0, 0.01);
    }
    EXPECT_LT(vision::ciede2000(vision::lab(0xFF0000, vision::DEUTAN), vision::lab(0x808000, vision::DEUTAN)),
              vision::ciede2000(vision::lab(0xFF0000), vision::lab(0x808000)) / 2)
        << "red against olive is lost to deuteranopia";
}

// With --colours=contrast the two trails stay at least 40 apart (CIEDE2000) under normal vision,
// protanopia, deuteranopia and tritanopia, and each at least 30 from the background's darkest and
// lightest pixels; the lives markers wear the same colours. Today's green and yellow do not.
TEST(Colours, ContrastTrailsStayApartForEveryColourVision)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    const auto background = background_extremes();
    SDL_Quit();

    const Drawn contrast = drawn_colours({"--colours=contrast"});
    for (int p = 0; p < 2; ++p)
        EXPECT_EQ(contrast.marker[p], contrast.trail[p]) << "player " << p << ": lives marker and trail";
    const Measured m = measure(contrast, background);
    EXPECT_GE(m.between, 40);
    EXPECT_GE(m.against_background, 30);

    const Drawn classic = drawn_colours({});
    EXPECT_TRUE(near(classic.trail[0], 0x00FF00) && near(classic.trail[1], 0xFFFF00)) << "the default stays";
    EXPECT_EQ(drawn_colours({"--colours=classic"}).trail[1], classic.trail[1]);
    EXPECT_LT(measure(classic, background).between, 40) << "green and yellow are the pair the option is for";
}

namespace {

// What the sound output played, as SDL's disk audio driver wrote it: 22050 Hz, 16-bit stereo.
std::string played(const std::vector<std::string>& args, const std::string& events,
                   const std::string& settings = "")
{
    Sandbox box;
    if (!settings.empty()) {
        std::filesystem::create_directories(box.root() / "config" / "klavix");
        std::ofstream(box.root() / "config" / "klavix" / "klavix.conf") << settings;
    }
    std::ifstream music(KLAVIX_DATA_DIR "/klavix.mus", std::ios::binary);
    box.file("klavix.mus", std::string(std::istreambuf_iterator<char>(music), {}));
    const auto sound = box.root() / "sound.raw";
    auto env = desktop_env(box, "", events, "", 60);
    env["SDL_AUDIODRIVER"] = "disk";
    env["SDL_DISKAUDIOFILE"] = sound.string();
    env["SDL_DISKAUDIODELAY"] = "20";
    // The frames take their real time, so the sound has time to play.
    env["KLAVIX_KEEP_PACING"] = "1";
    Result r = box.run_binary(KLAVIX_DESKTOP_EXE, env, 60, args);
    EXPECT_EQ(r.status, 0);
    std::ifstream in(sound, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool silent(const std::string& bytes)
{
    return bytes.find_first_not_of('\0') == std::string::npos;
}

}  // namespace

// M switches the music off and on at any time; --no-music starts without it, and M still switches
// it on. The last half second before the game ends tells what the switch left playing.
TEST(Music, MSwitchesTheMusicAndNoMusicStartsWithout)
{
    constexpr size_t HALF_A_SECOND = 22050 * 4 / 2;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string events;
        bool plays_at_the_end;
        std::string settings = "";
    };
    const Case cases[] = {
        {"as it starts", {}, "", true},
        {"switched off", {}, "m@5", false},
        {"switched off and on again", {}, "m@5,m@20", true},
        {"--no-music", {"--no-music"}, "", false},
        {"--no-music, then switched on", {"--no-music"}, "m@5", true},
        {"remembered off", {}, "", false, "music = off\n"},
        {"remembered off, then switched on", {}, "m@5", true, "music = off\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string sound = played(c.args, c.events, c.settings);
        ASSERT_GT(sound.size(), 2 * HALF_A_SECOND) << "the sound output did not run";
        EXPECT_EQ(!silent(sound.substr(sound.size() - HALF_A_SECOND)), c.plays_at_the_end);
        if (c.events.empty() && !c.plays_at_the_end) {
            EXPECT_TRUE(silent(sound)) << "not a sound from the start on";
        }
    }
}

namespace {

std::filesystem::path settings_file(const Sandbox& box)
{
    return box.root() / "config" / "klavix" / "klavix.conf";
}

// A session that changes everything a player can change: F11, M, a whole match (both idle, so
// it ends in a draw), and F11 again.
Result change_everything(const Sandbox& box, const std::vector<std::string>& args = {})
{
    return box.run_binary(KLAVIX_DESKTOP_EXE, desktop_env(box, BOTH_CHOOSE, "f11@5,m@6,f11@500", "", 520),
                          60, args);
}

}  // namespace

// What the player switches is written to the settings file, line by line in place or at its end;
// every line the game does not own stays as the player wrote it.
TEST(Settings, SwitchesAreRememberedAndOtherLinesKept)
{
    Sandbox box;
    const std::string own = "# my settings, written by hand\n\npim.up = q\nmusic = on  # loud\n";
    write_file(settings_file(box), own);
    Result r = box.run_binary(KLAVIX_DESKTOP_EXE, desktop_env(box, BOTH_CHOOSE, "f11@5,m@6", "", 20), 60,
                              {"--computer", "--level=beginner"});
    ASSERT_EQ(r.status, 0);
    const std::string now = read_file(settings_file(box));
    EXPECT_EQ(now.rfind("# my settings, written by hand\n\npim.up = q\n", 0), 0u) << now;
    EXPECT_NE(now.find("\nmusic = off"), std::string::npos) << now;
    EXPECT_NE(now.find("\nfullscreen = yes\n"), std::string::npos) << now;
    EXPECT_NE(now.find("\nlevel = beginner\n"), std::string::npos) << now;
    EXPECT_EQ(now.find("music = on"), std::string::npos) << now;

    // Started again: the level is remembered, the file is left alone when nothing changes.
    Result again = box.run_binary(KLAVIX_DESKTOP_EXE, desktop_env(box, "", "", "", 20), 60, {"--computer"});
    ASSERT_EQ(again.status, 0);
    EXPECT_EQ(read_file(settings_file(box)), now);
}

// Every fault of the settings file is one line on standard error naming the file, the line and
// its own fault, in the order of the file's lines whichever part of the game owns the line (the
// file's reading, the keys, the switches, names nobody takes); the game plays on, and standard
// output keeps the fixed lines alone.
TEST(Settings, FaultsAreToldInLineOrderOnStandardError)
{
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> said;  // after the file's path
    };
    const Case cases[] = {
        {"values the game does not know", "fullscreen = maybe\nlevel = expert\nmusic = loud\ncolours = pink\n",
         {" line 1: fullscreen is no or yes, not \"maybe\"", " line 2: level is beginner or strong, not \"expert\"",
          " line 3: music is off or on, not \"loud\"", " line 4: colours is classic or contrast, not \"pink\""}},
        {"faults of every kind, mixed",
         "pim.jump = j\npim.normal q\nmusic = loud\npim.up = banana\ncrash_pause = maybe\nmusic = off\n"
         "pim.down = a\n",
         {" line 1: unknown name pim.jump - line ignored", " line 2: no '=' in the line - line ignored",
          " line 3: music is off or on, not \"loud\"",
          " line 4: banana is not a key name - line ignored, pim.up keeps a",
          " line 5: crash_pause is off or on, not \"maybe\"",
          " line 6: music was given on line 3 already - line ignored",
          " line 7: a is pim.up's key - line ignored, pim.down keeps z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        write_file(settings_file(box), c.file);
        Result r = box.run_binary(KLAVIX_DESKTOP_EXE, desktop_env(box, "", "", "", 20), 60);
        ASSERT_EQ(r.status, 0);
        std::vector<std::string> want;
        for (const std::string& line : c.said)
            want.push_back("klavix: " + settings_file(box).string() + line);
        EXPECT_EQ(r.errors, want);
        for (const std::string& line : r.lines)
            EXPECT_EQ(line.find(settings_file(box).string()), std::string::npos) << line;
    }
}

// A settings file the game could not read completely or could not parse keeps its exact bytes,
// whatever the player switches, and the game plays on.
TEST(Settings, AFileNotReadCompletelyIsNeverWritten)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    const Case cases[] = {
        {"a line without =", "# keys\npim.up = q\nfullscreen\n"},
        {"a NUL byte", std::string("music = on\n\0\n", 13)},
        {"larger than the game reads", "# " + std::string(70000, 'x') + "\nmusic = on\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        write_file(settings_file(box), c.bytes);
        Result r = change_everything(box);
        ASSERT_FALSE(r.timed_out);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(read_file(settings_file(box)), c.bytes);
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(settings_file(box).parent_path()), {}), 1)
            << "no temporary file left beside it";
    }
}

// The file's colours and music are the defaults of a run, which the command line overrides.
TEST(Settings, RememberedColoursAndMusic)
{
    Sandbox box;
    write_file(settings_file(box), "colours = contrast\n");
    Result r = box.run_binary(KLAVIX_DESKTOP_EXE, desktop_env(box, BOTH_CHOOSE, "", "140", 141), 60);
    ASSERT_EQ(r.status, 0);
    Shots s{box, {}};
    ASSERT_NE(s[140], nullptr);
    EXPECT_TRUE(near(rgb_at(s[140], WINDOW_X + 96, WINDOW_Y + 111), CONTRAST_TRAIL_COLOUR[0] >> 8));

    Sandbox classic;
    write_file(settings_file(classic), "colours = contrast\n");
    r = classic.run_binary(KLAVIX_DESKTOP_EXE, desktop_env(classic, BOTH_CHOOSE, "", "140", 141), 60,
                           {"--colours=classic"});
    ASSERT_EQ(r.status, 0);
    Shots c{classic, {}};
    ASSERT_NE(c[140], nullptr);
    EXPECT_TRUE(near(rgb_at(c[140], WINDOW_X + 96, WINDOW_Y + 111), 0x00FF00));
    EXPECT_EQ(read_file(settings_file(classic)), "colours = contrast\n") << "--colours is for one run";
}
