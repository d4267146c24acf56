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
    {"nothing held", PIM, {0, 0, SDL_HAT_CENTERED, 0}, 0},
    {"stick inside the dead zone", PIM, {NEAR, -NEAR, SDL_HAT_CENTERED, 0}, 0},
    {"stick up", PIM, {0, -FAR, SDL_HAT_CENTERED, 0}, STICK_UP},
    {"stick just past the dead zone, down", PIM, {0, NEAR + 1, SDL_HAT_CENTERED, 0}, STICK_DOWN},
    {"stick fully left (-32768)", PIM, {-32768, 0, SDL_HAT_CENTERED, 0}, STICK_LEFT},
    {"stick right", PIM, {FAR, 0, SDL_HAT_CENTERED, 0}, STICK_RIGHT},
    {"stick on a diagonal holds both", PIM, {FAR, -FAR, SDL_HAT_CENTERED, 0}, STICK_UP | STICK_RIGHT},
    {"d-pad up", PIM, {0, 0, SDL_HAT_UP, 0}, STICK_UP},
    {"d-pad down-left", PIM, {0, 0, SDL_HAT_LEFTDOWN, 0}, STICK_LEFT | STICK_DOWN},
    {"d-pad and stick together", PIM, {FAR, 0, SDL_HAT_LEFT, 0}, STICK_LEFT | STICK_RIGHT},
    {"A: pim's normal controls", PIM, {0, 0, SDL_HAT_CENTERED, A}, STICK_PRESS},
    {"B: pim's rotate controls", PIM, {0, 0, SDL_HAT_CENTERED, B}, VOLUME},
    {"X means nothing", PIM, {0, 0, SDL_HAT_CENTERED, X}, 0},
    {"Back alone is half a chord", PIM, {0, 0, SDL_HAT_CENTERED, BACK}, 0},
    {"Start alone is half a chord", PIM, {0, 0, SDL_HAT_CENTERED, START_BUTTON}, 0},
    {"Back and Start: the quit chord", PIM, {0, 0, SDL_HAT_CENTERED, BACK | START_BUTTON}, QUIT},
    {"Guide means nothing", PIM, {0, 0, SDL_HAT_CENTERED, GUIDE}, 0},
    {"draxel: stick up is the up face button", DRAXEL, {0, -FAR, SDL_HAT_CENTERED, 0}, FACE_UP},
    {"draxel: stick down", DRAXEL, {0, FAR, SDL_HAT_CENTERED, 0}, FACE_DOWN},
    {"draxel: d-pad left", DRAXEL, {0, 0, SDL_HAT_LEFT, 0}, FACE_LEFT},
    {"draxel: d-pad right", DRAXEL, {0, 0, SDL_HAT_RIGHT, 0}, FACE_RIGHT},
    {"draxel: A is START", DRAXEL, {0, 0, SDL_HAT_CENTERED, A}, START},
    {"draxel: B is SELECT", DRAXEL, {0, 0, SDL_HAT_CENTERED, B}, SELECT},
    {"draxel: the quit chord", DRAXEL, {0, 0, SDL_HAT_CENTERED, BACK | START_BUTTON}, QUIT},
    {"draxel: everything at once", DRAXEL, {-FAR, FAR, SDL_HAT_UP, A | B | BACK | START_BUTTON},
     FACE_LEFT | FACE_DOWN | FACE_UP | START | SELECT | QUIT},
    {"a third player holds nothing", 2, {0, -FAR, SDL_HAT_UP, A | B | BACK | START_BUTTON}, 0},
};

TEST(Pads, StateBecomesThePlayersButtonBits)
{
    for (const Case& c : XBOX_CASES)
        EXPECT_EQ(pad_controls(c.pad, XBOX, c.player), c.bits) << c.what;
}

// PlayStation pads number their triggers 6 and 7, so Share and Options make the chord there.
TEST(Pads, PlayStationPadsQuitWithShareAndOptions)
{
    const PadState chord = {0, 0, SDL_HAT_CENTERED, SHARE | OPTIONS};
    const PadState triggers = {0, 0, SDL_HAT_CENTERED, BACK | START_BUTTON};
    const PadState cross = {0, 0, SDL_HAT_CENTERED, A};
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
