// The ranges of the game state's values, one per field of the state's list, and the checks made from them.
#include "game/rules/ranges.h"

#include "game/rules/match.h"
#include "gfx/layers.h"

#include <stddef.h>

// The side panels draw at most a bar's worth of markers: a match must not have more lives.
typedef char every_life_has_a_marker[LIVES_PER_MATCH == PANEL_MARKERS_MOST ? 1 : -1];

namespace {

// The faults a state is refused for, in the order they are told when it has several.
enum Fault { FAULT_MATCH, FAULT_POINT, FAULT_STEERING, FAULT_LIVES, FAULTS };

const char* const ANY_FRAME_WORDS[FAULTS] = {
    "a bad match flag or countdown", "a point off the field", "a bad heading, turn or control scheme", "bad lives"};
const char* const LOBBY_WORDS[FAULTS] = {
    "a start that is not a lobby frame", "a point off the field", "a bad heading, turn or control scheme", "bad lives"};

// A field's values in any frame, and in a lobby frame; `aside` is one more value allowed in both
// (the countdown's idle), else the low end again.
struct Range {
    int32_t low, high;
    int32_t lobby_low, lobby_high;
    int32_t aside;
    Fault fault;
};

// The points are put back at their starts in the step that takes them off the field.
const Range RANGE_x = {0, FIELD_LAST_X, 0, FIELD_LAST_X, 0, FAULT_POINT};
const Range RANGE_y = {0, FIELD_LAST_Y, 0, FIELD_LAST_Y, 0, FAULT_POINT};
const Range RANGE_heading = {UP, LEFT, UP, LEFT, UP, FAULT_STEERING};
const Range RANGE_turn_memory = {TURN_NONE, TURN_RIGHT, TURN_NONE, TURN_RIGHT, TURN_NONE, FAULT_STEERING};
// Both heads on one painted pixel cost each player two lives in one step, so a last life ends at
// -1; the lobby after that match keeps it until the next match gives seven again, and a replay
// of that next match starts there.
const Range RANGE_lives = {-1, LIVES_PER_MATCH, -1, LIVES_PER_MATCH, 0, FAULT_LIVES};
const Range RANGE_lost = {0, 1, 0, 1, 0, FAULT_LIVES};
const Range RANGE_scheme = {SCHEME_NORMAL, SCHEME_NONE, SCHEME_NORMAL, SCHEME_NONE, SCHEME_NORMAL, FAULT_STEERING};
const Range RANGE_match_running = {0, 1, 0, 0, 0, FAULT_MATCH};
// The step that counts down to 0 starts the match, which leaves the countdown idle.
const Range RANGE_countdown = {1, COUNTDOWN_FRAMES, 1, COUNTDOWN_FRAMES, COUNTDOWN_IDLE, FAULT_MATCH};

// Each value's range in the order game_state_values points at them: a field listed without a
// range of its own stops the build here.
#define RANGE_PAIR(name) RANGE_##name, RANGE_##name,
#define RANGE_ONE(name) RANGE_##name,
const Range RANGES[GAME_STATE_VALUES] = {GAME_STATE_PLAYER_FIELDS(RANGE_PAIR) GAME_STATE_MATCH_FIELDS(RANGE_ONE)};
#undef RANGE_PAIR
#undef RANGE_ONE

bool holds(const Range& r, int32_t v, bool lobby)
{
    if (v == r.aside)
        return true;
    return lobby ? v >= r.lobby_low && v <= r.lobby_high : v >= r.low && v <= r.high;
}

// The match's own values are told first, then pim's, then draxel's; within each, the first fault
// in the order above.
const char* fault_of(const GameState& state, bool lobby)
{
    GameState g = state;
    int32_t* v[GAME_STATE_VALUES];
    game_state_values(g, v);
    int first[3] = {FAULTS, FAULTS, FAULTS};
    for (int k = 0; k < GAME_STATE_VALUES; ++k) {
        if (holds(RANGES[k], *v[k], lobby))
            continue;
        // The player fields come in pairs, pim's then draxel's, ahead of the match's own.
        const int whose = k < GAME_STATE_PLAYER_VALUES ? 1 + k % 2 : 0;
        if (RANGES[k].fault < first[whose])
            first[whose] = RANGES[k].fault;
    }
    // Picked without a loop: GCC 14 takes a loop's index here for one that may be unset.
    const int told = first[0] < FAULTS ? first[0] : first[1] < FAULTS ? first[1] : first[2];
    if (told >= FAULTS)
        return NULL;
    return (lobby ? LOBBY_WORDS : ANY_FRAME_WORDS)[told];
}

}  // namespace

const char* state_fault(const GameState& g)
{
    return fault_of(g, false);
}

const char* lobby_state_fault(const GameState& g)
{
    return fault_of(g, true);
}
