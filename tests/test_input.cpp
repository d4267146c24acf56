// Player input, one snapshot per frame (the button word, the keys read into it by the keyboard
// with its default keys): the lobby's choices and quit chord, and steering in a
// match under both control schemes with the last-turn memory.
#include "game/frame.h"
#include "game/rules/input.h"
#include "game/rules/match.h"
#include "platform/display.h"
#include "platform/button_word.h"
#include "platform/keyboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A frame's key state: the keys named are held, every other key is up.
struct Keys {
    Uint8 state[SDLK_LAST] = {};
    Keys() = default;
    Keys(SDLKey a, SDLKey b = SDLK_UNKNOWN)
    {
        for (SDLKey k : {a, b})
            if (k != SDLK_UNKNOWN)
                state[k] = 1;
    }
};

// The keys' part of the frame's button word, as the keyboard with its default keys reads them.
uint32_t word_of(const Keys& keys)
{
    Keyboard keyboard;
    return keyboard_read(&keyboard, keys.state);
}

// --- Lobby ---

constexpr int32_t KEEP = -9;  // the scheme the case started with is left as it was

struct LobbyCase {
    const char* name;
    uint32_t buttons;
    SDLKey keys[2];
    int32_t pim, draxel;  // scheme after the frame, or KEEP
    bool quit;
};

constexpr LobbyCase LOBBY_CASES[] = {
    {"SELECT", 0x200, {}, KEEP, SCHEME_ROTATE, false},
    {"key 1", 0, {SDLK_1}, KEEP, SCHEME_ROTATE, false},
    {"START", 0x100, {}, KEEP, SCHEME_NORMAL, false},
    {"key Return", 0, {SDLK_RETURN}, KEEP, SCHEME_NORMAL, false},
    {"first volume button", 0x10000, {}, SCHEME_ROTATE, KEEP, false},
    {"second volume button", 0x20000, {}, SCHEME_ROTATE, KEEP, false},
    {"key 5", 0, {SDLK_5}, SCHEME_ROTATE, KEEP, false},
    {"stick press", 0x40000, {}, SCHEME_NORMAL, KEEP, false},
    {"key 4", 0, {SDLK_4}, SCHEME_NORMAL, KEEP, false},
    // A player holding both choices ends on normal controls, however they are mixed.
    {"START and SELECT", 0x300, {}, KEEP, SCHEME_NORMAL, false},
    {"keys 1 and Return", 0, {SDLK_1, SDLK_RETURN}, KEEP, SCHEME_NORMAL, false},
    {"SELECT and key Return", 0x200, {SDLK_RETURN}, KEEP, SCHEME_NORMAL, false},
    {"START and key 1", 0x100, {SDLK_1}, KEEP, SCHEME_NORMAL, false},
    {"stick press and volume", 0x40000 | 0x20000, {}, SCHEME_NORMAL, KEEP, false},
    {"keys 4 and 5", 0, {SDLK_4, SDLK_5}, SCHEME_NORMAL, KEEP, false},
    {"volume and key 4", 0x10000, {SDLK_4}, SCHEME_NORMAL, KEEP, false},
    {"both players choose at once", 0x200 | 0x40000, {}, SCHEME_NORMAL, SCHEME_ROTATE, false},
    // The quit chord, its halves from either source.
    {"quit buttons", 0xC00, {}, KEEP, KEEP, true},
    {"quit keys", 0, {SDLK_2, SDLK_3}, KEEP, KEEP, true},
    {"first quit button with key 3", 0x400, {SDLK_3}, KEEP, KEEP, true},
    {"key 2 with second quit button", 0x800, {SDLK_2}, KEEP, KEEP, true},
    {"first quit button alone", 0x400, {}, KEEP, KEEP, false},
    {"second quit button alone", 0x800, {}, KEEP, KEEP, false},
    {"key 2 alone", 0, {SDLK_2}, KEEP, KEEP, false},
    {"key 3 alone", 0, {SDLK_3}, KEEP, KEEP, false},
    // Steering controls and unread bits do nothing in the lobby.
    {"stick directions", 0x1 | 0x4 | 0x10 | 0x40, {}, KEEP, KEEP, false},
    {"face buttons", 0xF000, {}, KEEP, KEEP, false},
    {"pim's steering keys", 0, {SDLK_a, SDLK_z}, KEEP, KEEP, false},
    {"pim's other steering keys", 0, {SDLK_x, SDLK_c}, KEEP, KEEP, false},
    {"draxel's steering keys", 0, {SDLK_UP, SDLK_DOWN}, KEEP, KEEP, false},
    {"draxel's other steering keys", 0, {SDLK_LEFT, SDLK_RIGHT}, KEEP, KEEP, false},
    {"unread bits", 0x2 | 0x8 | 0x20 | 0x80 | 0xFFF80000u, {}, KEEP, KEEP, false},
};

TEST(LobbyInput, EachControlFromEachStartingChoice)
{
    constexpr int32_t STARTS[][2] = {
        {SCHEME_NONE, SCHEME_NONE}, {SCHEME_NORMAL, SCHEME_ROTATE}, {SCHEME_ROTATE, SCHEME_NORMAL}};
    for (const LobbyCase& c : LOBBY_CASES) {
        for (const auto& start : STARTS) {
            SCOPED_TRACE(std::string(c.name) + ", starting from schemes " +
                         std::to_string(start[PIM]) + "," + std::to_string(start[DRAXEL]));
            GameState g;
            g.scheme[PIM] = start[PIM];
            g.scheme[DRAXEL] = start[DRAXEL];
            g.heading[PIM] = DOWN;
            g.turn_memory[PIM] = TURN_RIGHT;
            g.heading[DRAXEL] = UP;
            g.turn_memory[DRAXEL] = TURN_LEFT;
            const Keys keys(c.keys[0], c.keys[1]);

            EXPECT_EQ(lobby_input(g, c.buttons | word_of(keys)), c.quit);
            EXPECT_EQ(g.scheme[PIM], c.pim == KEEP ? start[PIM] : c.pim);
            EXPECT_EQ(g.scheme[DRAXEL], c.draxel == KEEP ? start[DRAXEL] : c.draxel);
            EXPECT_EQ(g.heading[PIM], DOWN) << "the lobby never steers";
            EXPECT_EQ(g.turn_memory[PIM], TURN_RIGHT);
            EXPECT_EQ(g.heading[DRAXEL], UP);
            EXPECT_EQ(g.turn_memory[DRAXEL], TURN_LEFT);
        }
    }
}

// --- Match ---

struct Source {
    uint32_t button;
    SDLKey key;
};

// pim's and draxel's controls, by button and key.
constexpr Source PIM_UP = {0x1, SDLK_a}, PIM_DOWN = {0x10, SDLK_z};
constexpr Source PIM_LEFT = {0x4, SDLK_x}, PIM_RIGHT = {0x40, SDLK_c};
constexpr Source DRAXEL_UP = {0x8000, SDLK_UP}, DRAXEL_DOWN = {0x4000, SDLK_DOWN};
constexpr Source DRAXEL_LEFT = {0x1000, SDLK_LEFT}, DRAXEL_RIGHT = {0x2000, SDLK_RIGHT};

// The snapshot: each key stands for exactly its control's button, and buttons pass unchanged,
// so what the rules read (and a replay records) is one word whatever the source.
TEST(InputSnapshot, EachKeyIsItsControlsButton)
{
    const Source KEYED[] = {PIM_UP, PIM_DOWN, PIM_LEFT, PIM_RIGHT, DRAXEL_UP, DRAXEL_DOWN, DRAXEL_LEFT,
                            DRAXEL_RIGHT, {0x200, SDLK_1}, {0x400, SDLK_2}, {0x800, SDLK_3},
                            {0x10000, SDLK_5}, {0x40000, SDLK_4}, {0x100, SDLK_RETURN}};
    for (const Source& s : KEYED) {
        SCOPED_TRACE(SDL_GetKeyName(s.key));
        EXPECT_EQ(word_of(Keys(s.key)), s.button);
        EXPECT_EQ((s.button | word_of(Keys(s.key))), s.button);
    }
    EXPECT_EQ(word_of(Keys(SDLK_b, SDLK_SPACE)), 0u) << "keys the game does not read";
    EXPECT_EQ((0xFFFFFFFFu | word_of(Keys())), 0xFFFFFFFFu);
    EXPECT_EQ((0x1 | word_of(Keys(SDLK_UP, SDLK_4))), 0x1u | 0x8000 | 0x40000);
}

// The button word's layout is what every replay recorded: a bit moved fails the build here.
static_assert(BUTTON_PIM_UP == 0x1 && BUTTON_PIM_LEFT == 0x4 && BUTTON_PIM_DOWN == 0x10 &&
              BUTTON_PIM_RIGHT == 0x40 && BUTTON_PIM_ROTATE == 0x10000 && BUTTON_PIM_ROTATE_TOO == 0x20000 &&
              BUTTON_PIM_NORMAL == 0x40000);
static_assert(BUTTON_DRAXEL_NORMAL == 0x100 && BUTTON_DRAXEL_ROTATE == 0x200 && BUTTON_DRAXEL_LEFT == 0x1000 &&
              BUTTON_DRAXEL_RIGHT == 0x2000 && BUTTON_DRAXEL_DOWN == 0x4000 && BUTTON_DRAXEL_UP == 0x8000);
static_assert(BUTTON_QUIT_FIRST == 0x400 && BUTTON_QUIT_SECOND == 0x800);

// Each control is a bit of its own, each seat holds only its own, and the rules' seat mask is
// the seat's buttons with pim's second volume button: a network match sends exactly these.
TEST(InputSnapshot, EachSeatsButtonsAreItsOwnBits)
{
    uint32_t seen = BUTTON_QUIT_FIRST | BUTTON_QUIT_SECOND;
    for (int seat = 0; seat < 2; ++seat) {
        SCOPED_TRACE(seat);
        const SeatButtons& b = SEAT_BUTTONS[seat];
        for (uint32_t bit : {b.up, b.down, b.left, b.right, b.normal, b.rotate}) {
            EXPECT_EQ(bit & (bit - 1), 0u) << "one bit a control";
            EXPECT_EQ(bit & seen, 0u) << "no bit read twice";
            seen |= bit;
        }
        EXPECT_EQ(seat_controls(seat), seat_bits(seat));
    }
    EXPECT_EQ(seat_controls(PIM), 0x1u | 0x4 | 0x10 | 0x40 | 0x10000 | 0x20000 | 0x40000);
    EXPECT_EQ(seat_controls(DRAXEL), 0x100u | 0x200 | 0x1000 | 0x2000 | 0x4000 | 0x8000);
}

GameState match_state(int32_t pim_scheme, int32_t draxel_scheme)
{
    GameState g;
    g.scheme[PIM] = pim_scheme;
    g.scheme[DRAXEL] = draxel_scheme;
    g.match_running = 1;
    g.lives[PIM] = g.lives[DRAXEL] = LIVES_PER_MATCH;
    return g;
}

// One control pressed once from each heading; the heading it leaves and the memory it sets.
struct ControlCase {
    const char* name;
    int player;
    int32_t scheme;
    Source control;
    int32_t heading_from[4];  // result from headings 1 (up), 2, 3, 4 (left)
    int32_t memory;
};

constexpr ControlCase CONTROL_CASES[] = {
    {"pim rotate, stick up turns left", PIM, SCHEME_ROTATE, PIM_UP, {4, 1, 2, 3}, TURN_LEFT},
    {"pim rotate, stick down turns right", PIM, SCHEME_ROTATE, PIM_DOWN, {2, 3, 4, 1}, TURN_RIGHT},
    {"pim rotate, stick left does nothing", PIM, SCHEME_ROTATE, PIM_LEFT, {1, 2, 3, 4}, TURN_NONE},
    {"pim rotate, stick right does nothing", PIM, SCHEME_ROTATE, PIM_RIGHT, {1, 2, 3, 4}, TURN_NONE},
    {"draxel rotate, down face turns left", DRAXEL, SCHEME_ROTATE, DRAXEL_DOWN, {4, 1, 2, 3}, TURN_LEFT},
    {"draxel rotate, up face turns right", DRAXEL, SCHEME_ROTATE, DRAXEL_UP, {2, 3, 4, 1}, TURN_RIGHT},
    {"draxel rotate, left face does nothing", DRAXEL, SCHEME_ROTATE, DRAXEL_LEFT, {1, 2, 3, 4}, TURN_NONE},
    {"draxel rotate, right face does nothing", DRAXEL, SCHEME_ROTATE, DRAXEL_RIGHT, {1, 2, 3, 4}, TURN_NONE},
    {"pim normal, stick up", PIM, SCHEME_NORMAL, PIM_UP, {1, 1, 1, 1}, TURN_LEFT},
    {"pim normal, stick down", PIM, SCHEME_NORMAL, PIM_DOWN, {3, 3, 3, 3}, TURN_RIGHT},
    {"pim normal, stick left", PIM, SCHEME_NORMAL, PIM_LEFT, {4, 4, 4, 4}, TURN_NONE},
    {"pim normal, stick right", PIM, SCHEME_NORMAL, PIM_RIGHT, {2, 2, 2, 2}, TURN_NONE},
    {"draxel normal, up face", DRAXEL, SCHEME_NORMAL, DRAXEL_UP, {1, 1, 1, 1}, TURN_RIGHT},
    {"draxel normal, down face", DRAXEL, SCHEME_NORMAL, DRAXEL_DOWN, {3, 3, 3, 3}, TURN_LEFT},
    {"draxel normal, left face", DRAXEL, SCHEME_NORMAL, DRAXEL_LEFT, {4, 4, 4, 4}, TURN_NONE},
    {"draxel normal, right face", DRAXEL, SCHEME_NORMAL, DRAXEL_RIGHT, {2, 2, 2, 2}, TURN_NONE},
};

TEST(MatchInput, EachControlByButtonAndByKeyFromEachHeading)
{
    for (const ControlCase& c : CONTROL_CASES) {
        for (int by_key = 0; by_key < 2; ++by_key) {
            for (int32_t from = UP; from <= LEFT; ++from) {
                SCOPED_TRACE(std::string(c.name) + (by_key ? " (key)" : " (button)") +
                             ", from heading " + std::to_string(from));
                GameState g = match_state(c.scheme, c.scheme);
                const int other = 1 - c.player;
                g.heading[c.player] = from;
                g.heading[other] = DOWN;
                const Keys keys = by_key ? Keys(c.control.key) : Keys();
                match_input(g, (by_key ? 0 : c.control.button) | word_of(keys));
                EXPECT_EQ(g.heading[c.player], c.heading_from[from - 1]);
                EXPECT_EQ(g.turn_memory[c.player], c.memory);
                EXPECT_EQ(g.heading[other], DOWN) << "the other player's heading";
                EXPECT_EQ(g.turn_memory[other], TURN_NONE);
            }
        }
    }
}

TEST(MatchInput, HeldTurnControlTurnsOnceUntilSeenReleased)
{
    struct Case {
        const char* name;
        int player;
        Source control;
    };
    constexpr Case CASES[] = {
        {"pim's turn-left", PIM, PIM_UP},
        {"pim's turn-right", PIM, PIM_DOWN},
        {"draxel's turn-left", DRAXEL, DRAXEL_DOWN},
        {"draxel's turn-right", DRAXEL, DRAXEL_UP},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        GameState g = match_state(SCHEME_ROTATE, SCHEME_ROTATE);
        const Keys none;
        const Keys key(c.control.key);
        const int32_t start = g.heading[c.player];
        // Quarter turns clockwise from one heading to another.
        auto quarters = [](int32_t from, int32_t to) { return (to - from + 4) % 4; };

        match_input(g, c.control.button | word_of(none));
        const int32_t once = g.heading[c.player];
        EXPECT_NE(once, start) << "the first frame of the press turns";
        // Still held, by button then by key alone: no further turn.
        match_input(g, c.control.button | word_of(none));
        match_input(g, word_of(key));
        match_input(g, c.control.button | word_of(key));
        EXPECT_EQ(g.heading[c.player], once);
        match_input(g, word_of(none));  // seen released
        EXPECT_EQ(g.heading[c.player], once);
        EXPECT_EQ(g.turn_memory[c.player], TURN_NONE);
        match_input(g, word_of(key));  // pressed again
        EXPECT_NE(g.heading[c.player], once);
        EXPECT_EQ(quarters(once, g.heading[c.player]), quarters(start, once))
            << "a second press turns the same way again";
    }
}

// A player holds the first turn control, then also the second, then lets the second go.
// Frames: first; first+second; first+second; first; first. Start heading is 2 (right).
struct SequenceCase {
    const char* name;
    int player;
    int32_t scheme;
    Source first, second;
    int32_t headings[5];
    int32_t memories[5];
};

constexpr SequenceCase SEQUENCE_CASES[] = {
    {"pim rotate, left then right", PIM, SCHEME_ROTATE, PIM_UP, PIM_DOWN, {1, 2, 2, 1, 1}, {1, 2, 2, 1, 1}},
    {"pim normal, left then right", PIM, SCHEME_NORMAL, PIM_UP, PIM_DOWN, {1, 3, 3, 1, 1}, {1, 2, 2, 1, 1}},
    {"draxel rotate, left then right", DRAXEL, SCHEME_ROTATE, DRAXEL_DOWN, DRAXEL_UP, {1, 2, 2, 1, 1}, {1, 2, 2, 1, 1}},
    {"draxel normal, left then right", DRAXEL, SCHEME_NORMAL, DRAXEL_DOWN, DRAXEL_UP, {3, 1, 1, 3, 3}, {1, 2, 2, 1, 1}},
    // The other way round: turn-left is tested before turn-right, so once turn-left joins a held
    // turn-right both act in that frame, and the still-held turn-right never acts again.
    {"pim rotate, right then left", PIM, SCHEME_ROTATE, PIM_DOWN, PIM_UP, {3, 3, 3, 3, 3}, {2, 2, 2, 2, 2}},
    {"draxel normal, right then left", DRAXEL, SCHEME_NORMAL, DRAXEL_UP, DRAXEL_DOWN, {1, 1, 1, 1, 1}, {2, 2, 2, 2, 2}},
};

TEST(MatchInput, LastTurnMemoryAcrossOverlappingTurnPresses)
{
    for (const SequenceCase& c : SEQUENCE_CASES) {
        SCOPED_TRACE(c.name);
        GameState g = match_state(c.scheme, c.scheme);
        g.heading[c.player] = RIGHT;
        const uint32_t frames[5] = {c.first.button, c.first.button | c.second.button,
                                    c.first.button | c.second.button, c.first.button, c.first.button};
        const Keys none;
        for (int f = 0; f < 5; ++f) {
            match_input(g, frames[f] | word_of(none));
            EXPECT_EQ(g.heading[c.player], c.headings[f]) << "frame " << f + 1;
            EXPECT_EQ(g.turn_memory[c.player], c.memories[f]) << "frame " << f + 1;
        }
    }
}

TEST(MatchInput, NormalControlsLaterTestedControlWinsTheFrame)
{
    struct Case {
        const char* name;
        int player;
        uint32_t frames[3];
        int32_t headings[3];
    };
    constexpr Case CASES[] = {
        // Up is tested after left, but acts only in the first frame of its press.
        {"pim left, then left+up", PIM, {0x4, 0x4 | 0x1, 0x4 | 0x1}, {4, 1, 4}},
        {"draxel left, then left+up", DRAXEL, {0x1000, 0x1000 | 0x8000, 0x1000 | 0x8000}, {4, 1, 4}},
        {"pim left+right", PIM, {0x4 | 0x40, 0x4 | 0x40, 0x4 | 0x40}, {2, 2, 2}},
        {"draxel left+right", DRAXEL, {0x3000, 0x3000, 0x3000}, {2, 2, 2}},
        {"pim both turn controls", PIM, {0x11, 0x11, 0x11}, {3, 3, 3}},
        {"draxel both turn controls", DRAXEL, {0xC000, 0xC000, 0xC000}, {1, 1, 1}},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        GameState g = match_state(SCHEME_NORMAL, SCHEME_NORMAL);
        g.heading[c.player] = DOWN;
        const Keys none;
        for (int f = 0; f < 3; ++f) {
            match_input(g, c.frames[f] | word_of(none));
            EXPECT_EQ(g.heading[c.player], c.headings[f]) << "frame " << f + 1;
        }
    }
    // The same by keys, mixed with a button.
    GameState g = match_state(SCHEME_NORMAL, SCHEME_NORMAL);
    const Keys left_right(SDLK_x, SDLK_c);
    match_input(g, 0x1000 | word_of(Keys(SDLK_RIGHT)));
    EXPECT_EQ(g.heading[DRAXEL], RIGHT);
    g.heading[PIM] = UP;
    match_input(g, word_of(left_right));
    EXPECT_EQ(g.heading[PIM], RIGHT);
}

TEST(MatchInput, EachPlayerFollowsOnlyTheirOwnScheme)
{
    struct Case {
        const char* name;
        int32_t pim_scheme, draxel_scheme;
    };
    constexpr Case CASES[] = {
        {"pim rotate, draxel normal", SCHEME_ROTATE, SCHEME_NORMAL},
        {"pim normal, draxel rotate", SCHEME_NORMAL, SCHEME_ROTATE},
    };
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.name);
        GameState g = match_state(c.pim_scheme, c.draxel_scheme);
        const Keys none;
        g.heading[PIM] = UP;
        g.heading[DRAXEL] = UP;
        match_input(g, PIM_LEFT.button | DRAXEL_LEFT.button | word_of(none));
        EXPECT_EQ(g.heading[PIM], c.pim_scheme == SCHEME_NORMAL ? LEFT : UP);
        EXPECT_EQ(g.heading[DRAXEL], c.draxel_scheme == SCHEME_NORMAL ? LEFT : UP);
        g.heading[PIM] = UP;
        g.heading[DRAXEL] = UP;
        match_input(g, PIM_RIGHT.button | DRAXEL_RIGHT.button | word_of(none));
        EXPECT_EQ(g.heading[PIM], c.pim_scheme == SCHEME_NORMAL ? RIGHT : UP);
        EXPECT_EQ(g.heading[DRAXEL], c.draxel_scheme == SCHEME_NORMAL ? RIGHT : UP);
        // Both press their turn-right control: a quarter turn under rotate, a fixed heading
        // (pim down, draxel up) under normal.
        g.heading[PIM] = LEFT;
        g.heading[DRAXEL] = LEFT;
        match_input(g, PIM_DOWN.button | DRAXEL_UP.button | word_of(none));
        EXPECT_EQ(g.heading[PIM], c.pim_scheme == SCHEME_NORMAL ? DOWN : UP);
        EXPECT_EQ(g.heading[DRAXEL], UP);
    }
}

TEST(MatchInput, UnreadBitsAndLobbyControlsChangeNothing)
{
    // Bits 1, 3, 5, 7 lie between the stick directions; 8 to 11 and 16 to 18 are lobby
    // controls; 19 to 31 are read by no routine.
    uint32_t bits[32];
    int n = 0;
    for (int b : {1, 3, 5, 7, 8, 9, 10, 11, 16, 17, 18})
        bits[n++] = 1u << b;
    for (int b = 19; b < 32; ++b)
        bits[n++] = 1u << b;
    for (int32_t scheme : {SCHEME_NORMAL, SCHEME_ROTATE}) {
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE("scheme " + std::to_string(scheme) + ", button word " + std::to_string(bits[i]));
            GameState g = match_state(scheme, scheme);
            g.heading[PIM] = DOWN;
            g.heading[DRAXEL] = UP;
            match_input(g, bits[i] | word_of(Keys()));
            EXPECT_EQ(g.heading[PIM], DOWN);
            EXPECT_EQ(g.heading[DRAXEL], UP);
            EXPECT_EQ(g.turn_memory[PIM], TURN_NONE);
            EXPECT_EQ(g.turn_memory[DRAXEL], TURN_NONE);
            EXPECT_EQ(g.scheme[PIM], scheme);
            EXPECT_EQ(g.scheme[DRAXEL], scheme);
        }
        GameState g = match_state(scheme, scheme);
        g.heading[PIM] = DOWN;
        g.heading[DRAXEL] = UP;
        match_input(g, word_of(Keys(SDLK_1, SDLK_4)));
        match_input(g, word_of(Keys(SDLK_5, SDLK_RETURN)));
        EXPECT_EQ(g.heading[PIM], DOWN);
        EXPECT_EQ(g.heading[DRAXEL], UP);
        EXPECT_EQ(g.scheme[PIM], scheme) << "lobby keys in a match";
        EXPECT_EQ(g.scheme[DRAXEL], scheme);
    }
}

// A turn control held through a crash, with a real playfield: the rally start clears the
// memory, so the held control acts again in the first frame of the next rally.
TEST(MatchInput, TurnControlHeldThroughACrashActsAgain)
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    Display display;
    ASSERT_TRUE(display_open(&display));
    SDL_Surface* field = playfield_create();
    ASSERT_NE(field, nullptr);
    const Surfaces out{field, &display};

    GameState g = match_state(SCHEME_ROTATE, SCHEME_NORMAL);
    rally_start(g, out);
    const Keys none;
    // pim holds stick up throughout: a left turn to heading 1, then straight off the top edge.
    int frames = 0;
    while (g.lives[PIM] == LIVES_PER_MATCH && frames < 300) {
        match_input(g, PIM_UP.button | word_of(none));
        if (frames == 0) {
            EXPECT_EQ(g.heading[PIM], UP);
        }
        match_step(g, out);
        ++frames;
    }
    EXPECT_EQ(frames, 112) << "from row 111 to off the top";
    EXPECT_EQ(g.lives[PIM], 6);
    EXPECT_EQ(g.lives[DRAXEL], 7);
    ASSERT_EQ(g.heading[PIM], RIGHT) << "the rally start set pim's heading";
    match_input(g, PIM_UP.button | word_of(none));
    EXPECT_EQ(g.heading[PIM], UP) << "the held control turns again in the new rally";
    EXPECT_EQ(g.turn_memory[PIM], TURN_LEFT);

    SDL_FreeSurface(field);
    SDL_FreeSurface(display.screen);
    SDL_Quit();
}

}  // namespace
