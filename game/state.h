// The whole game state: two player records and the match's two counters, one plain struct.
#pragma once

#include <cstdint>

enum Player : int { PIM = 0, DRAXEL = 1 };

enum Heading : int32_t { UP = 1, RIGHT = 2, DOWN = 3, LEFT = 4 };

enum Scheme : int32_t { SCHEME_NORMAL = 0, SCHEME_ROTATE = 1, SCHEME_NONE = 2 };

// Last-turn memory: which turn control last acted and is still held.
enum TurnMemory : int32_t { TURN_NONE = 0, TURN_LEFT = 1, TURN_RIGHT = 2 };

constexpr int32_t LIVES_PER_MATCH = 7;
constexpr int32_t COUNTDOWN_IDLE = -1;
constexpr int32_t COUNTDOWN_FRAMES = 119;  // the match starts in the frame after 1

struct GameState {
    // Player records, indexed by Player.
    int32_t x[2] = {0, 0};
    int32_t y[2] = {0, 0};
    int32_t heading[2] = {RIGHT, LEFT};
    int32_t turn_memory[2] = {TURN_NONE, TURN_NONE};
    int32_t lives[2] = {0, 0};
    int32_t lost[2] = {0, 0};
    int32_t scheme[2] = {SCHEME_NONE, SCHEME_NONE};

    int32_t match_running = 0;
    int32_t countdown = COUNTDOWN_IDLE;  // -1 idle, else 119 down to 1
};
