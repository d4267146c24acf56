// Time sync: the input delay a round trip asks for, and the machine that runs ahead of its peer
// held back a frame now and then, so that both run the same frame at the same moment.
#pragma once

#include "game/net/netplay_state.h"

enum {
    TIME_SYNC_SAMPLES = 16  // frames whose measure of the lead over the peer one decision weighs
};

// The input delay for a round trip: half of it, in whole frames, from 1 to the most. Called
// when play begins and by time_sync_steps.
int32_t delay_for(uint32_t round_trip);

// Twice the frames this machine runs ahead of its peer at the same moment, from each one's lead
// (its frame less the other's presses it holds) and input delay. Called by time_sync_ease and
// by the tests.
int32_t time_sync_twice_ahead(int32_t lead, int32_t delay, int32_t peer_lead, int32_t peer_delay);

// The frames this machine waits for TIME_SYNC_SAMPLES frames' measures of twice the frames it runs
// ahead, summed: 0 unless it is ahead by most of a frame, else as many as it is ahead, at most
// the window. Called by time_sync_ease and by the tests.
int32_t time_sync_wait(int32_t twice_ahead_sum);

// Whether the joiner's first frame still waits: it starts when the host does, half a round trip
// after its first presses went. Called by the frame's hold until the match's frames begin.
bool time_sync_starting(const NetPlay* np, uint32_t now);

// Whether this machine waits a frame for being ahead of the peer, after waiting it. Called by
// the frame's hold once the peer's presses are near enough.
bool time_sync_ease(NetPlay* np, World& w);

// How many local presses the frame gives (0 to 2): until the match starts, the input delay
// follows the round trip a step a frame. Called by the frame's snapshot.
int32_t time_sync_steps(NetPlay* np, const World& w);
