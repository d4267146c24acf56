// The keyboard read into the button word: held keys, taps between two reads counted once, the
// number row by its place whatever the layout types, and the screen switch's keys pressing
// nothing. Events are made here as SDL would hand them over; the key state is a plain array.
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr uint32_t PIM_UP = 0x1, PIM_NORMAL = 0x40000, PIM_ROTATE = 0x10000;
constexpr uint32_t START = 0x100, SELECT = 0x200, QUIT_A = 0x400, QUIT_B = 0x800;
constexpr Uint8 ROW_1 = 10, ROW_2 = 11, ROW_3 = 12, ROW_4 = 13;  // X key codes of the number row

SDL_Event key_event(bool down, SDLKey sym, Uint8 scancode = 0, SDLMod mod = KMOD_NONE)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = scancode;
    e.key.keysym.mod = mod;
    return e;
}

// A keyboard and SDL's key state as the events leave it.
struct Board {
    Keyboard keyboard;
    Uint8 state[SDLK_LAST] = {};

    void press(SDLKey sym, Uint8 scancode = 0, bool switched = false)
    {
        state[sym] = 1;
        const SDL_Event e = key_event(true, sym, scancode);
        keyboard_event(&keyboard, &e, switched);
    }
    void release(SDLKey sym, Uint8 scancode = 0)
    {
        state[sym] = 0;
        const SDL_Event e = key_event(false, sym, scancode);
        keyboard_event(&keyboard, &e, false);
    }
    uint32_t read() { return keyboard_read(&keyboard, state); }
};

TEST(Keyboard, EachDefaultKeyHoldsItsButton)
{
    const std::pair<SDLKey, uint32_t> keys[] = {
        {SDLK_a, 0x1},          {SDLK_z, 0x10},        {SDLK_x, 0x4},      {SDLK_c, 0x40},
        {SDLK_4, PIM_NORMAL},   {SDLK_5, PIM_ROTATE},  {SDLK_UP, 0x8000},  {SDLK_DOWN, 0x4000},
        {SDLK_LEFT, 0x1000},    {SDLK_RIGHT, 0x2000},  {SDLK_RETURN, START}, {SDLK_1, SELECT},
        {SDLK_2, QUIT_A},       {SDLK_3, QUIT_B},      {SDLK_b, 0},        {SDLK_SPACE, 0},
    };
    for (const auto& [key, bit] : keys) {
        Board b;
        b.state[key] = 1;  // held from before: no event this frame
        EXPECT_EQ(b.read(), bit) << SDL_GetKeyName(key);
        EXPECT_EQ(b.read(), bit) << SDL_GetKeyName(key) << ", still held";
    }
}

TEST(Keyboard, ATapBetweenTwoReadsCountsInTheNextReadExactlyOnce)
{
    Board b;
    b.press(SDLK_a);
    b.release(SDLK_a);
    EXPECT_EQ(b.read(), PIM_UP);
    EXPECT_EQ(b.read(), 0u) << "a tap counts once";

    // Two taps between the same two reads still count once; so does a press still held.
    b.press(SDLK_a);
    b.release(SDLK_a);
    b.press(SDLK_a);
    b.release(SDLK_a);
    EXPECT_EQ(b.read(), PIM_UP);
    EXPECT_EQ(b.read(), 0u);
    b.press(SDLK_a);
    EXPECT_EQ(b.read(), PIM_UP);
    EXPECT_EQ(b.read(), PIM_UP) << "held";
    b.release(SDLK_a);
    EXPECT_EQ(b.read(), 0u);

    // Taps of several controls in one gap: each once.
    b.press(SDLK_RETURN);
    b.press(SDLK_4);
    b.release(SDLK_RETURN);
    b.release(SDLK_4);
    EXPECT_EQ(b.read(), START | PIM_NORMAL);
    EXPECT_EQ(b.read(), 0u);
}

// What each layout makes the number row's keys report, under each SDL 1.2 library: classic
// SDL gives the symbol the key types without Shift; sdl12-compat gives the digit. Both give
// the X key code.
struct Layout {
    const char* name;
    SDLKey row[4];  // the keys 1 to 4
};
const Layout LAYOUTS[] = {
    {"US, either library", {SDLK_1, SDLK_2, SDLK_3, SDLK_4}},
    {"French, classic SDL", {SDLK_AMPERSAND, SDLK_WORLD_73, SDLK_QUOTEDBL, SDLK_QUOTE}},
    {"French, sdl12-compat", {SDLK_1, SDLK_2, SDLK_3, SDLK_4}},
    {"German", {SDLK_1, SDLK_2, SDLK_3, SDLK_4}},
};

TEST(Keyboard, TheNumberRowCountsAsItsDigitsOnEveryLayout)
{
    const Uint8 row[4] = {ROW_1, ROW_2, ROW_3, ROW_4};
    for (const Layout& l : LAYOUTS) {
        SCOPED_TRACE(l.name);
        Board b;
        b.press(l.row[3], row[3]);  // the key marked 4: pim's normal controls
        EXPECT_EQ(b.read(), PIM_NORMAL);
        EXPECT_EQ(b.read(), PIM_NORMAL) << "held";
        b.release(l.row[3], row[3]);
        EXPECT_EQ(b.read(), 0u);

        b.press(l.row[1], row[1]);  // the quit chord: 2 and 3 together
        b.press(l.row[2], row[2]);
        EXPECT_EQ(b.read(), QUIT_A | QUIT_B);
        b.release(l.row[1], row[1]);
        b.release(l.row[2], row[2]);
        EXPECT_EQ(b.read(), 0u);

        b.press(l.row[0], row[0]);  // a tap of 1: draxel's rotate controls, once
        b.release(l.row[0], row[0]);
        EXPECT_EQ(b.read(), SELECT);
        EXPECT_EQ(b.read(), 0u);
    }
}

TEST(Keyboard, ANumberRowKeyWhoseReleaseWasLostEndsWhenSDLSaysItIsUp)
{
    Board b;
    b.press(SDLK_QUOTE, ROW_4);
    EXPECT_EQ(b.read(), PIM_NORMAL);
    b.state[SDLK_QUOTE] = 0;  // no release event: a window change took it with it
    EXPECT_EQ(b.read(), 0u);
}

TEST(Keyboard, KeysOfTheNumberPadAndOtherKeysAreNotTheRow)
{
    Board b;
    b.press(SDLK_KP4, 83);  // the number pad's 4
    b.press(SDLK_q, 24);
    EXPECT_EQ(b.read(), 0u);
}

TEST(Keyboard, TheScreenSwitchPressesNothingElse)
{
    Board b;
    b.state[SDLK_LALT] = 1;
    b.press(SDLK_RETURN, 36, true);  // Alt+Return: the display took it
    EXPECT_EQ(b.read(), 0u) << "Return is draxel's normal controls, but switched the screen";
    EXPECT_EQ(b.read(), 0u) << "still held";
    b.release(SDLK_RETURN, 36);
    EXPECT_EQ(b.read(), 0u);
    b.press(SDLK_RETURN, 36);  // a Return of its own afterwards counts
    EXPECT_EQ(b.read(), START);

    // A switch key tapped between two reads leaves nothing behind either.
    Board t;
    t.press(SDLK_RETURN, 36, true);
    t.release(SDLK_RETURN, 36);
    EXPECT_EQ(t.read(), 0u);
    EXPECT_EQ(t.read(), 0u);
}

TEST(Keyboard, KeysOfOnesOwnReplaceTheDefaults)
{
    Board b;
    b.keyboard.map.key[KEY_PIM_NORMAL] = SDLK_q;
    b.press(SDLK_4, ROW_4);
    EXPECT_EQ(b.read(), 0u) << "4 is nobody's key now";
    b.release(SDLK_4, ROW_4);
    b.press(SDLK_q, 24);
    b.release(SDLK_q, 24);
    EXPECT_EQ(b.read(), PIM_NORMAL) << "a tap of q";

    // A digit given as a key of one's own counts by its place on the row too.
    b.keyboard.map.key[KEY_DRAXEL_ROTATE] = SDLK_9;
    b.press(SDLK_WORLD_71, 18);  // the key marked 9 types ç on a French keyboard
    EXPECT_EQ(b.read(), SELECT);
}

TEST(Keyboard, SeatBitsAreEachPlayersControls)
{
    EXPECT_EQ(seat_bits(0), 0x1u | 0x4 | 0x10 | 0x40 | 0x10000 | 0x20000 | 0x40000);
    EXPECT_EQ(seat_bits(1), 0x100u | 0x200 | 0x1000 | 0x2000 | 0x4000 | 0x8000);
    EXPECT_EQ(seat_bits(0) & (QUIT_A | QUIT_B), 0u);
    EXPECT_EQ(seat_bits(1) & (QUIT_A | QUIT_B), 0u);
}

}  // namespace
