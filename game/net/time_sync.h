// Time sync: the input delay a round trip asks for, and a machine that runs ahead of its peer
// held back a frame now and then, so that both predict alike.
#pragma once

#include "game/net/netplay_state.h"

// The input delay for a round trip: half of it, in whole frames, from 1 to the most. Called
// when play begins and by time_sync_steps.
int32_t delay_for(uint32_t round_trip);

// Whether this machine waits a frame for being ahead of the peer, after waiting it. Called by
// the frame's hold once the peer's presses are near enough.
bool time_sync_ease(NetPlay* np, World& w);

// How many local presses the frame gives (0 to 2): until the match starts, the input delay
// follows the round trip a step a frame. Called by the frame's snapshot.
int32_t time_sync_steps(NetPlay* np, const World& w);
