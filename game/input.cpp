// Player input over one snapshot per frame: the button word and SDL's key state.
#include "game/input.h"

bool held(const Control& c, uint32_t buttons, const Uint8* keys)
{
    return (buttons & c.mask) != 0 || keys[c.key] != 0;
}

// The lobby's controls, in the order they are tested: a player holding both choices ends on
// normal controls because the normal choice comes last.
static const Control DRAXEL_ROTATE = {0x200, SDLK_1};      // SELECT
static const Control QUIT_FIRST = {0x400, SDLK_2};
static const Control QUIT_SECOND = {0x800, SDLK_3};
static const Control PIM_ROTATE = {0x10000 | 0x20000, SDLK_5};  // either volume button
static const Control PIM_NORMAL = {0x40000, SDLK_4};      // stick press
static const Control DRAXEL_NORMAL = {0x100, SDLK_RETURN}; // START

bool lobby_input(GameState& g, uint32_t buttons, const Uint8* keys)
{
    if (held(DRAXEL_ROTATE, buttons, keys))
        g.scheme[DRAXEL] = SCHEME_ROTATE;
    const bool quit = held(QUIT_FIRST, buttons, keys) && held(QUIT_SECOND, buttons, keys);
    if (held(PIM_ROTATE, buttons, keys))
        g.scheme[PIM] = SCHEME_ROTATE;
    if (held(PIM_NORMAL, buttons, keys))
        g.scheme[PIM] = SCHEME_NORMAL;
    if (held(DRAXEL_NORMAL, buttons, keys))
        g.scheme[DRAXEL] = SCHEME_NORMAL;
    return quit;
}

// A player's four steering controls, in the order they are tested, and the heading each sets
// under normal controls. The two players' turn controls are mirrored: pim's stick up turns
// left, draxel's up face button turns right.
struct Steering {
    Control left, right, turn_left, turn_right;
    int32_t turn_left_heading, turn_right_heading;  // under normal controls
};

static const Steering STEERING[2] = {
    // pim: stick left, stick right, stick up, stick down
    {{0x4, SDLK_x}, {0x40, SDLK_c}, {0x1, SDLK_a}, {0x10, SDLK_z}, UP, DOWN},
    // draxel: left, right, down and up face buttons
    {{0x1000, SDLK_LEFT}, {0x2000, SDLK_RIGHT}, {0x4000, SDLK_DOWN}, {0x8000, SDLK_UP}, DOWN, UP},
};

static void steer(GameState& g, int p, uint32_t buttons, const Uint8* keys)
{
    const Steering& s = STEERING[p];
    const bool normal = g.scheme[p] == SCHEME_NORMAL;
    const bool rotate = g.scheme[p] == SCHEME_ROTATE;
    int32_t& h = g.heading[p];
    int32_t& m = g.turn_memory[p];

    if (normal && held(s.left, buttons, keys))
        h = LEFT;
    if (normal && held(s.right, buttons, keys))
        h = RIGHT;
    if (m != TURN_LEFT && held(s.turn_left, buttons, keys)) {
        if (rotate)
            h = h == UP ? LEFT : h - 1;
        else if (normal)
            h = s.turn_left_heading;
        m = TURN_LEFT;
    }
    if (m != TURN_RIGHT && held(s.turn_right, buttons, keys)) {
        if (rotate)
            h = h == LEFT ? UP : h + 1;
        else if (normal)
            h = s.turn_right_heading;
        m = TURN_RIGHT;
    }
}

void match_input(GameState& g, uint32_t buttons, const Uint8* keys)
{
    // A turn control acts once per press: it must be seen released before it can act again.
    for (int p = PIM; p <= DRAXEL; ++p) {
        int32_t& m = g.turn_memory[p];
        if ((m == TURN_LEFT && !held(STEERING[p].turn_left, buttons, keys)) ||
            (m == TURN_RIGHT && !held(STEERING[p].turn_right, buttons, keys)))
            m = TURN_NONE;
    }
    steer(g, PIM, buttons, keys);
    steer(g, DRAXEL, buttons, keys);
}
