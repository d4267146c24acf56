// Gamepads: the pad state each player's pad turns into, as the button word bits the handheld's
// buttons set, and the layout chosen by a pad's name.
#include "platform/pads.h"

#include <gtest/gtest.h>

namespace {

// The handheld's bits, as the button device lays them out.
constexpr uint32_t STICK_UP = 0x1, STICK_LEFT = 0x4, STICK_DOWN = 0x10, STICK_RIGHT = 0x40;
constexpr uint32_t START = 0x100, SELECT = 0x200, QUIT = 0x400 | 0x800;
constexpr uint32_t FACE_LEFT = 0x1000, FACE_RIGHT = 0x2000, FACE_DOWN = 0x4000, FACE_UP = 0x8000;
constexpr uint32_t VOLUME = 0x10000, STICK_PRESS = 0x40000;

constexpr int PIM = 0, DRAXEL = 1;
constexpr int FAR = 32767, NEAR = PAD_DEAD_ZONE;  // NEAR: still at rest
constexpr uint32_t A = 1u << 0, B = 1u << 1, X = 1u << 2, BACK = 1u << 6, START_BUTTON = 1u << 7;
constexpr uint32_t GUIDE = 1u << 8;
constexpr uint32_t SHARE = 1u << 8, OPTIONS = 1u << 9;  // PlayStation layout

struct Case {
    const char* what;
    int player;
    PadState pad;
    uint32_t bits;
};

const PadLayout XBOX = pad_layout("Microsoft X-Box 360 pad");
const PadLayout PS = pad_layout("Sony Interactive Entertainment Wireless Controller");

const Case XBOX_CASES[] = {
    {"nothing held", PIM, {0, 0, SDL_HAT_CENTERED, 0, 0, 0}, 0},
    {"stick inside the dead zone", PIM, {NEAR, -NEAR, SDL_HAT_CENTERED, 0, 0, 0}, 0},
    {"stick up", PIM, {0, -FAR, SDL_HAT_CENTERED, 0, 0, 0}, STICK_UP},
    {"stick just past the dead zone, down", PIM, {0, NEAR + 1, SDL_HAT_CENTERED, 0, 0, 0}, STICK_DOWN},
    {"stick fully left (-32768)", PIM, {-32768, 0, SDL_HAT_CENTERED, 0, 0, 0}, STICK_LEFT},
    {"stick right", PIM, {FAR, 0, SDL_HAT_CENTERED, 0, 0, 0}, STICK_RIGHT},
    {"stick on a diagonal holds both", PIM, {FAR, -FAR, SDL_HAT_CENTERED, 0, 0, 0}, STICK_UP | STICK_RIGHT},
    {"d-pad up", PIM, {0, 0, SDL_HAT_UP, 0, 0, 0}, STICK_UP},
    {"d-pad down-left", PIM, {0, 0, SDL_HAT_LEFTDOWN, 0, 0, 0}, STICK_LEFT | STICK_DOWN},
    {"d-pad and stick together", PIM, {FAR, 0, SDL_HAT_LEFT, 0, 0, 0}, STICK_LEFT | STICK_RIGHT},
    {"A: pim's normal controls", PIM, {0, 0, SDL_HAT_CENTERED, A, 0, 0}, STICK_PRESS},
    {"B: pim's rotate controls", PIM, {0, 0, SDL_HAT_CENTERED, B, 0, 0}, VOLUME},
    {"X means nothing", PIM, {0, 0, SDL_HAT_CENTERED, X, 0, 0}, 0},
    {"Back alone is half a chord", PIM, {0, 0, SDL_HAT_CENTERED, BACK, 0, 0}, 0},
    {"Start alone is half a chord", PIM, {0, 0, SDL_HAT_CENTERED, START_BUTTON, 0, 0}, 0},
    {"Back and Start: the quit chord", PIM, {0, 0, SDL_HAT_CENTERED, BACK | START_BUTTON, 0, 0}, QUIT},
    {"Guide means nothing", PIM, {0, 0, SDL_HAT_CENTERED, GUIDE, 0, 0}, 0},
    {"draxel: stick up is the up face button", DRAXEL, {0, -FAR, SDL_HAT_CENTERED, 0, 0, 0}, FACE_UP},
    {"draxel: stick down", DRAXEL, {0, FAR, SDL_HAT_CENTERED, 0, 0, 0}, FACE_DOWN},
    {"draxel: d-pad left", DRAXEL, {0, 0, SDL_HAT_LEFT, 0, 0, 0}, FACE_LEFT},
    {"draxel: d-pad right", DRAXEL, {0, 0, SDL_HAT_RIGHT, 0, 0, 0}, FACE_RIGHT},
    {"draxel: A is START", DRAXEL, {0, 0, SDL_HAT_CENTERED, A, 0, 0}, START},
    {"draxel: B is SELECT", DRAXEL, {0, 0, SDL_HAT_CENTERED, B, 0, 0}, SELECT},
    {"draxel: the quit chord", DRAXEL, {0, 0, SDL_HAT_CENTERED, BACK | START_BUTTON, 0, 0}, QUIT},
    {"draxel: everything at once", DRAXEL, {-FAR, FAR, SDL_HAT_UP, A | B | BACK | START_BUTTON, 0, 0},
     FACE_LEFT | FACE_DOWN | FACE_UP | START | SELECT | QUIT},
    {"a third player holds nothing", 2, {0, -FAR, SDL_HAT_UP, A | B | BACK | START_BUTTON, 0, 0}, 0},
};

TEST(Pads, StateBecomesThePlayersButtonBits)
{
    for (const Case& c : XBOX_CASES)
        EXPECT_EQ(pad_controls(c.pad, XBOX, c.player), c.bits) << c.what;
}

// PlayStation pads number their triggers 6 and 7, so Share and Options make the chord there.
TEST(Pads, PlayStationPadsQuitWithShareAndOptions)
{
    const PadState chord = {0, 0, SDL_HAT_CENTERED, SHARE | OPTIONS, 0, 0};
    const PadState triggers = {0, 0, SDL_HAT_CENTERED, BACK | START_BUTTON, 0, 0};
    const PadState cross = {0, 0, SDL_HAT_CENTERED, A, 0, 0};
    EXPECT_EQ(pad_controls(chord, PS, PIM), QUIT);
    EXPECT_EQ(pad_controls(triggers, PS, PIM), 0u) << "both triggers held quit";
    EXPECT_EQ(pad_controls(cross, PS, DRAXEL), START);
    EXPECT_EQ(pad_controls(chord, XBOX, PIM), 0u) << "Guide and a stick press quit an Xbox pad";
}

TEST(Pads, LayoutByName)
{
    struct Named {
        const char* name;
        int back, start;
        const char *normal_name, *rotate_name;  // what the lobby calls the two choices
    };
    const Named pads[] = {
        {"Microsoft X-Box 360 pad", 6, 7, "a", "b"},
        {"Microsoft Xbox One X pad", 6, 7, "a", "b"},
        // Over Bluetooth (xpadneo, hid-microsoft): "Wireless Controller" is also Sony's name.
        {"Xbox Wireless Controller", 6, 7, "a", "b"},
        {"Microsoft Xbox Series S|X Controller", 6, 7, "a", "b"},
        {"Logitech Gamepad F310", 6, 7, "a", "b"},
        {"8BitDo SN30 Pro", 6, 7, "a", "b"},
        {"Sony PLAYSTATION(R)3 Controller", 8, 9, "cross", "circle"},
        {"Sony Interactive Entertainment Wireless Controller", 8, 9, "cross", "circle"},
        {"Wireless Controller", 8, 9, "cross", "circle"},
        {"DualSense Wireless Controller", 8, 9, "cross", "circle"},
        {"", 6, 7, "a", "b"},
        {nullptr, 6, 7, "a", "b"},
    };
    for (const Named& p : pads) {
        const PadLayout l = pad_layout(p.name);
        const char* shown = p.name ? p.name : "(no name)";
        EXPECT_EQ(l.normal, 0) << shown;
        EXPECT_EQ(l.rotate, 1) << shown;
        EXPECT_EQ(l.back, p.back) << shown;
        EXPECT_EQ(l.start, p.start) << shown;
        EXPECT_STREQ(l.normal_name, p.normal_name) << shown;
        EXPECT_STREQ(l.rotate_name, p.rotate_name) << shown;
    }
}

// Pads numbered by meaning (SDL 2's game controllers through sdl12-compat), the same on every
// device: each button, trigger and stick direction, and what it holds for the whole pad of one
// seat and for each half of a pad two people share.
uint32_t bit(int button) { return 1u << button; }

TEST(Pads, ByMeaningEveryInputIsOneControl)
{
    const PadLayout whole = pad_layout_by_meaning(PAD_WHOLE);
    const PadLayout left = pad_layout_by_meaning(PAD_LEFT_HALF);
    const PadLayout right = pad_layout_by_meaning(PAD_RIGHT_HALF);
    struct Input {
        const char* what;
        PadState pad;
        uint32_t whole_pim, whole_draxel;  // a whole pad playing pim's seat, or draxel's
        uint32_t left_pim, right_draxel;   // a shared pad: its left half pim's, its right draxel's
    };
    const PadState rest = {0, 0, SDL_HAT_CENTERED, 0, 0, 0};
    const Input inputs[] = {
        {"nothing", rest, 0, 0, 0, 0},
        {"d-pad up", {0, 0, 0, bit(PAD_DPAD_UP), 0, 0}, STICK_UP, FACE_UP, STICK_UP, 0},
        {"d-pad down", {0, 0, 0, bit(PAD_DPAD_DOWN), 0, 0}, STICK_DOWN, FACE_DOWN, STICK_DOWN, 0},
        {"d-pad left", {0, 0, 0, bit(PAD_DPAD_LEFT), 0, 0}, STICK_LEFT, FACE_LEFT, STICK_LEFT, 0},
        {"d-pad right", {0, 0, 0, bit(PAD_DPAD_RIGHT), 0, 0}, STICK_RIGHT, FACE_RIGHT, STICK_RIGHT, 0},
        {"stick up", {0, -FAR, 0, 0, 0, 0}, STICK_UP, FACE_UP, STICK_UP, 0},
        {"stick left", {-FAR, 0, 0, 0, 0, 0}, STICK_LEFT, FACE_LEFT, STICK_LEFT, 0},
        {"stick inside the dead zone", {NEAR, NEAR, 0, 0, 0, 0}, 0, 0, 0, 0},
        {"north face button (Y)", {0, 0, 0, bit(PAD_Y), 0, 0}, 0, 0, 0, FACE_UP},
        {"west face button (X)", {0, 0, 0, bit(PAD_X), 0, 0}, 0, 0, 0, FACE_LEFT},
        {"south face button (A)", {0, 0, 0, bit(PAD_A), 0, 0}, STICK_PRESS, START, 0, FACE_DOWN},
        {"east face button (B)", {0, 0, 0, bit(PAD_B), 0, 0}, VOLUME, SELECT, 0, FACE_RIGHT},
        {"L1", {0, 0, 0, bit(PAD_L1), 0, 0}, 0, 0, STICK_PRESS, 0},
        {"R1", {0, 0, 0, bit(PAD_R1), 0, 0}, 0, 0, 0, START},
        {"L2 pressed", {0, 0, 0, 0, FAR, 0}, 0, 0, VOLUME, 0},
        {"L2 barely touched", {0, 0, 0, 0, NEAR, 0}, 0, 0, 0, 0},
        {"R2 pressed", {0, 0, 0, 0, 0, FAR}, 0, 0, 0, SELECT},
        {"Select alone", {0, 0, 0, bit(PAD_BACK), 0, 0}, 0, 0, 0, 0},
        {"Start alone", {0, 0, 0, bit(PAD_START), 0, 0}, 0, 0, 0, 0},
        {"Guide alone", {0, 0, 0, bit(PAD_GUIDE), 0, 0}, 0, 0, 0, 0},
        {"stick presses", {0, 0, 0, bit(PAD_LEFT_STICK) | bit(PAD_RIGHT_STICK), 0, 0}, 0, 0, 0, 0},
        {"Select and Start", {0, 0, 0, bit(PAD_BACK) | bit(PAD_START), 0, 0}, QUIT, QUIT, QUIT, QUIT},
    };
    for (const Input& in : inputs) {
        EXPECT_EQ(pad_controls(in.pad, whole, PIM), in.whole_pim) << in.what;
        EXPECT_EQ(pad_controls(in.pad, whole, DRAXEL), in.whole_draxel) << in.what;
        const uint32_t l = pad_controls(in.pad, left, PIM), r = pad_controls(in.pad, right, DRAXEL);
        EXPECT_EQ(l, in.left_pim) << in.what;
        EXPECT_EQ(r, in.right_draxel) << in.what;
        // Shared, one input is one person's one control: the chord alone is both people's.
        if (in.left_pim != QUIT) {
            EXPECT_EQ(l & r, 0u) << in.what << " presses a control of each person";
        }
    }
    EXPECT_STREQ(left.normal_name, "l1");
    EXPECT_STREQ(left.rotate_name, "l2");
    EXPECT_STREQ(right.normal_name, "r1");
    EXPECT_STREQ(right.rotate_name, "r2");
    EXPECT_STREQ(whole.normal_name, "a");
}

// The chord that leaves at any time: Select or Guide with Start, on pads numbered by meaning
// only (a by-number pad's buttons 4 and 6 are its shoulder and Back).
TEST(Pads, ExitChordByMeaningOnly)
{
    struct Case {
        const char* what;
        uint32_t buttons;
        bool by_meaning, leaves;
    };
    const Case cases[] = {
        {"Select and Start", bit(PAD_BACK) | bit(PAD_START), true, true},
        {"Guide and Start", bit(PAD_GUIDE) | bit(PAD_START), true, true},
        {"Start alone", bit(PAD_START), true, false},
        {"Select and Guide", bit(PAD_BACK) | bit(PAD_GUIDE), true, false},
        {"a by-number pad's buttons 4 and 6", bit(PAD_BACK) | bit(PAD_START), false, false},
    };
    for (const Case& c : cases) {
        const PadState s = {0, 0, SDL_HAT_CENTERED, c.buttons, 0, 0};
        const PadLayout l = c.by_meaning ? pad_layout_by_meaning(PAD_WHOLE) : XBOX;
        EXPECT_EQ(pad_exit_chord(s, l), c.leaves) << c.what;
    }
}

// With the computer in a seat, the first pad plays the person's seat and no pad the computer's.
TEST(Pads, PadsFollowTheSeatsThePeoplePlay)
{
    constexpr int NOBODY = -1;  // two people
    struct Case {
        int computer, first, second;
    };
    const Case cases[] = {
        {NOBODY, PIM, DRAXEL},
        {DRAXEL, PIM, NO_PAD_SEAT},
        {PIM, DRAXEL, NO_PAD_SEAT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pad_seat(0, c.computer), c.first) << "computer " << c.computer;
        EXPECT_EQ(pad_seat(1, c.computer), c.second) << "computer " << c.computer;
        EXPECT_EQ(pad_seat(2, c.computer), NO_PAD_SEAT) << "a third pad";
        EXPECT_EQ(pad_seat(-1, c.computer), NO_PAD_SEAT);
    }
}

}  // namespace
