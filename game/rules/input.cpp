// Player input over one snapshot per frame: the button word, which every source of presses
// has filled before the input step.
#include "game/rules/input.h"

#include "platform/button_word.h"

namespace {

// One control: held when any of its bits is set in the snapshot.
typedef uint32_t Control;

bool held(Control c, uint32_t snapshot) { return (snapshot & c) != 0; }

}  // namespace

// The lobby's controls, in the order they are tested: a player holding both choices ends on
// normal controls because the normal choice comes last.
static const Control DRAXEL_ROTATE = BUTTON_DRAXEL_ROTATE;
static const Control QUIT_FIRST = BUTTON_QUIT_FIRST;
static const Control QUIT_SECOND = BUTTON_QUIT_SECOND;
static const Control PIM_ROTATE = BUTTON_PIM_ROTATE | BUTTON_PIM_ROTATE_TOO;  // either volume button
static const Control PIM_NORMAL = BUTTON_PIM_NORMAL;
static const Control DRAXEL_NORMAL = BUTTON_DRAXEL_NORMAL;

bool quit_chord(uint32_t snapshot)
{
    return held(QUIT_FIRST, snapshot) && held(QUIT_SECOND, snapshot);
}

uint32_t without_quit_chord(uint32_t snapshot)
{
    return snapshot & ~(QUIT_FIRST | QUIT_SECOND);
}

bool normal_choice_held(int player, uint32_t snapshot)
{
    return held(player == PIM ? PIM_NORMAL : DRAXEL_NORMAL, snapshot);
}

bool lobby_input(GameState& g, uint32_t snapshot)
{
    if (held(DRAXEL_ROTATE, snapshot))
        g.scheme[DRAXEL] = SCHEME_ROTATE;
    const bool quit = quit_chord(snapshot);
    if (held(PIM_ROTATE, snapshot))
        g.scheme[PIM] = SCHEME_ROTATE;
    if (held(PIM_NORMAL, snapshot))
        g.scheme[PIM] = SCHEME_NORMAL;
    if (held(DRAXEL_NORMAL, snapshot))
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
    {BUTTON_PIM_LEFT, BUTTON_PIM_RIGHT, BUTTON_PIM_UP, BUTTON_PIM_DOWN, UP, DOWN},
    {BUTTON_DRAXEL_LEFT, BUTTON_DRAXEL_RIGHT, BUTTON_DRAXEL_DOWN, BUTTON_DRAXEL_UP, DOWN, UP},
};

static void steer(GameState& g, int p, uint32_t snapshot)
{
    const Steering& s = STEERING[p];
    const bool normal = g.scheme[p] == SCHEME_NORMAL;
    const bool rotate = g.scheme[p] == SCHEME_ROTATE;
    int32_t& h = g.heading[p];
    int32_t& m = g.turn_memory[p];

    if (normal && held(s.left, snapshot))
        h = LEFT;
    if (normal && held(s.right, snapshot))
        h = RIGHT;
    if (m != TURN_LEFT && held(s.turn_left, snapshot)) {
        if (rotate)
            h = h == UP ? LEFT : h - 1;
        else if (normal)
            h = s.turn_left_heading;
        m = TURN_LEFT;
    }
    if (m != TURN_RIGHT && held(s.turn_right, snapshot)) {
        if (rotate)
            h = h == LEFT ? UP : h + 1;
        else if (normal)
            h = s.turn_right_heading;
        m = TURN_RIGHT;
    }
}

void match_input(GameState& g, uint32_t snapshot)
{
    // A turn control acts once per press: it must be seen released before it can act again.
    for (int p = PIM; p <= DRAXEL; ++p) {
        int32_t& m = g.turn_memory[p];
        if ((m == TURN_LEFT && !held(STEERING[p].turn_left, snapshot)) ||
            (m == TURN_RIGHT && !held(STEERING[p].turn_right, snapshot)))
            m = TURN_NONE;
    }
    steer(g, PIM, snapshot);
    steer(g, DRAXEL, snapshot);
}

uint32_t seat_controls(int player)
{
    return seat_button_bits(player == PIM ? 0 : 1);
}
