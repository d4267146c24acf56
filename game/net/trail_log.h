// The rollback's log of trail pixels: what each frame painted, so that frames run again put
// the playfield back without copying it, and a computer's picture of the trails follows.
#pragma once

#include "game/net/rollback_data.h"

struct Computer;

// A pixel's share of the trails' hash: a sum of these does not depend on the order the pixels
// were painted in, and grows by one term a pixel. Called by the log and the adopted state.
uint32_t rollback_pixel_term(uint32_t entry);

// What the frame did to the playfield, told by its state before and after: the match step ran
// in a running match or in the frame its countdown ended; it wiped the field when it started
// the match or took a life, and otherwise painted both points where they now are. Called after
// each frame that ran the rules.
void rollback_log_frame(Rollback* r, const GameState& before, const GameState& after);

// Brings a computer's picture of the trails up to date after rollback_mend ran frames again: it
// takes back the pixels the mend took off and adds those it painted again, or, where the mend
// wiped the playfield or went back into another rally or a stand, takes the rally's trails whole
// from the log; either way it then plays on as after a look at the whole playfield. Pixel by
// pixel it needs a computer that looked at every frame that ran the rules. Called by network
// play after each rollback_mend that ran frames again.
void rollback_retrace(const Rollback* r, Computer* c);
