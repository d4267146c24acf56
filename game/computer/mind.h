// What a computer player is: its level, its seat and what it remembers between frames, shared
// by the routines that seat it and those that think for it.
#pragma once

#include "game/computer/grid.h"

#include <stdint.h>

enum ComputerLevel { LEVEL_BEGINNER = 0, LEVEL_STRONG = 1 };

// The seat of a computer that does not play.
enum { NO_SEAT = -1 };

// Computer::synced when network play ran frames again and brought the grid up to date pixel by
// pixel: the next frame takes it as a whole read of the playfield, without the read.
enum { COMPUTER_RETRACED = 2 };

// The variant the game gives the computer's generator: the same presses give the same match.
const uint32_t COMPUTER_SEED = 20261216u;

struct Computer {
    int32_t seat;   // PIM, DRAXEL or NO_SEAT
    int32_t level;  // ComputerLevel
    uint32_t random;  // its own generator, so a variant gives the same match every time

    Grid grid;             // the playfield's trails as the computer last saw them
    int32_t synced;        // the grid holds this rally's trails (COMPUTER_RETRACED: and frames were run again)
    int32_t probe_x, probe_y;  // a painted pixel: seen black again, the playfield was wiped
    int32_t last_x[2], last_y[2];  // both points as last seen
    int32_t rally_step;    // match frames seen since the rally start
    int32_t separated;     // the points can no longer reach each other in this rally
    int32_t next_check;    // rally step of the next look for a separation

    // The strong level's counts of the whole field's territory after a segment along each
    // heading (by heading, [0] unused), each made at the rally step in field_counted, or -1.
    int32_t field_score[5];
    int32_t field_counted[5];

    // The beginner's slow reactions: the heading it keeps until it looks again.
    int32_t wanted;
    int32_t next_look;
    int32_t break_step;  // when it leaves the starting line
};
