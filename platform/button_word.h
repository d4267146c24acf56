// The handheld's button word: which bit of the button device's word each control is. The
// keyboard, the pads and the computer set these bits and the rules read them, so every source
// of presses stands for the handheld's own buttons. Replays record the word: a bit moved here
// makes every recorded match play differently, so these values never change.
#pragma once

#include <stdint.h>

// pim's controls: the stick and a volume button.
static const uint32_t BUTTON_PIM_UP = 0x1;          // stick up
static const uint32_t BUTTON_PIM_LEFT = 0x4;        // stick left
static const uint32_t BUTTON_PIM_DOWN = 0x10;       // stick down
static const uint32_t BUTTON_PIM_RIGHT = 0x40;      // stick right
static const uint32_t BUTTON_PIM_ROTATE = 0x10000;  // a volume button
static const uint32_t BUTTON_PIM_ROTATE_TOO = 0x20000;  // the other volume button, read alike
static const uint32_t BUTTON_PIM_NORMAL = 0x40000;  // stick press

// draxel's controls: the face buttons, START and SELECT.
static const uint32_t BUTTON_DRAXEL_NORMAL = 0x100;   // START
static const uint32_t BUTTON_DRAXEL_ROTATE = 0x200;   // SELECT
static const uint32_t BUTTON_DRAXEL_LEFT = 0x1000;    // left face button
static const uint32_t BUTTON_DRAXEL_RIGHT = 0x2000;   // right face button
static const uint32_t BUTTON_DRAXEL_DOWN = 0x4000;    // down face button
static const uint32_t BUTTON_DRAXEL_UP = 0x8000;      // up face button

// The quit chord: both held leave the lobby for the launcher.
static const uint32_t BUTTON_QUIT_FIRST = 0x400;
static const uint32_t BUTTON_QUIT_SECOND = 0x800;

// One seat's buttons (0 pim, 1 draxel): the four directions and the lobby's two choices, each
// as the one bit a source of presses sets for it.
struct SeatButtons {
    uint32_t up, down, left, right;
    uint32_t normal, rotate;
};

static const SeatButtons SEAT_BUTTONS[2] = {
    {BUTTON_PIM_UP, BUTTON_PIM_DOWN, BUTTON_PIM_LEFT, BUTTON_PIM_RIGHT, BUTTON_PIM_NORMAL, BUTTON_PIM_ROTATE},
    {BUTTON_DRAXEL_UP, BUTTON_DRAXEL_DOWN, BUTTON_DRAXEL_LEFT, BUTTON_DRAXEL_RIGHT, BUTTON_DRAXEL_NORMAL,
     BUTTON_DRAXEL_ROTATE},
};

// Every bit a seat's person may press (0 pim, 1 draxel): its six buttons and, for pim, the
// second volume button. Called by the keyboard, which keeps the people off the computer's seat,
// and by the rules, which give each machine of a network match its own seat's presses.
inline uint32_t seat_button_bits(int seat)
{
    const SeatButtons& s = SEAT_BUTTONS[seat == 0 ? 0 : 1];
    const uint32_t bits = s.up | s.down | s.left | s.right | s.normal | s.rotate;
    return seat == 0 ? bits | BUTTON_PIM_ROTATE_TOO : bits;
}
