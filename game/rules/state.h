// The whole game state: two player records and the match's two counters, one plain struct.
#pragma once

#include <stdint.h>

enum Player { PIM = 0, DRAXEL = 1 };

enum Heading { UP = 1, RIGHT = 2, DOWN = 3, LEFT = 4 };

enum Scheme { SCHEME_NORMAL = 0, SCHEME_ROTATE = 1, SCHEME_NONE = 2 };

// Last-turn memory: which turn control last acted and is still held.
enum TurnMemory { TURN_NONE = 0, TURN_LEFT = 1, TURN_RIGHT = 2 };

static const int32_t LIVES_PER_MATCH = 7;
static const int32_t COUNTDOWN_IDLE = -1;
static const int32_t COUNTDOWN_FRAMES = 119;  // the match starts in the frame after 1

struct GameState {
    // Player records, indexed by Player.
    int32_t x[2];
    int32_t y[2];
    int32_t heading[2];
    int32_t turn_memory[2];
    int32_t lives[2];
    int32_t lost[2];
    int32_t scheme[2];

    int32_t match_running;
    int32_t countdown;  // -1 idle, else 119 down to 1

    // A lobby nobody has chosen in yet; start-up then sets up the first rally.
    GameState()
        : match_running(0), countdown(COUNTDOWN_IDLE)
    {
        for (int p = PIM; p <= DRAXEL; ++p) {
            x[p] = 0;
            y[p] = 0;
            turn_memory[p] = TURN_NONE;
            lives[p] = 0;
            lost[p] = 0;
            scheme[p] = SCHEME_NONE;
        }
        heading[PIM] = RIGHT;
        heading[DRAXEL] = LEFT;
    }
};

// Every field of GameState, once, in the order a replay's header keeps them: each player field
// for both seats, then the match's own. The state's hash, a replay's header, the network's state
// packet and the values' ranges (ranges.cpp) are all made from this list.
#define GAME_STATE_PLAYER_FIELDS(X) X(x) X(y) X(heading) X(turn_memory) X(lives) X(lost) X(scheme)
#define GAME_STATE_MATCH_FIELDS(X) X(match_running) X(countdown)

#define GAME_STATE_COUNT_ONE(name) +1
enum {
    GAME_STATE_PLAYER_VALUES = 2 * (0 GAME_STATE_PLAYER_FIELDS(GAME_STATE_COUNT_ONE)),
    GAME_STATE_VALUES = GAME_STATE_PLAYER_VALUES + (0 GAME_STATE_MATCH_FIELDS(GAME_STATE_COUNT_ONE))
};
#undef GAME_STATE_COUNT_ONE

// A field added to GameState but not to the list above stops the build here.
typedef char game_state_fields_listed[sizeof(GameState) == GAME_STATE_VALUES * sizeof(int32_t) ? 1 : -1];

// Points v at each of the state's values in the list's order. Called by whatever keeps, sends,
// checks or hashes a state.
inline void game_state_values(GameState& g, int32_t* v[GAME_STATE_VALUES])
{
    int k = 0;
#define GAME_STATE_PAIR(name) v[k++] = &g.name[0]; v[k++] = &g.name[1];
#define GAME_STATE_ONE(name) v[k++] = &g.name;
    GAME_STATE_PLAYER_FIELDS(GAME_STATE_PAIR)
    GAME_STATE_MATCH_FIELDS(GAME_STATE_ONE)
#undef GAME_STATE_PAIR
#undef GAME_STATE_ONE
}
