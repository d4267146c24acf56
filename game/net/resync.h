// A confirmed state whole, for mending: the host's sent, and the joiner's frames run again from it.
#pragma once

#include "game/net/rollback.h"

// The state after the newest confirmed frame, whole: the rules' state, the score, the frames
// left of a stand and the trail pixels of its rally, 3 bytes each (x, y, player), into trails. Returns the pixels
// written, or -1 before any frame is confirmed. Called by the host when the two machines'
// hashes differ, to mend the joiner.
int32_t rollback_state(const Rollback* r, const World& w, int32_t* frame, GameState* g, int32_t wins[2],
                       int32_t* stand_left, unsigned char* trails, int32_t capacity);

// Takes the peer's state after a frame this machine has confirmed and runs the frames since
// again from it. False when that frame is no longer kept or not yet confirmed here, or the
// state is not one the rules could reach (a pixel off the field). Called by the joiner when
// the host's state arrives.
bool rollback_adopt(Rollback* r, World& w, int32_t frame, const GameState& g, const int32_t wins[2],
                    int32_t stand_left, const unsigned char* trails, int32_t count);

