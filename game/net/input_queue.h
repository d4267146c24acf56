// The rollback's input queue: the local seat's presses after the input delay, the remote
// seat's as the peer sends them, and the predictions frames ran with where those had not come.
#pragma once

#include "game/net/rollback_data.h"

// The local seat's presses for the next frame that has none; only that seat's controls are
// kept. Returns the frame they count in. Called once per frame that runs.
int32_t rollback_local(Rollback* r, uint32_t presses);

// The remote seat's presses for a frame, from the peer; only that seat's controls are kept.
// Frames already known are ignored; a frame beyond the next one expected, or too far ahead to
// be kept, is refused (false). A frame already run on another prediction is run again at the
// next rollback_mend. Called by network play for each frame a packet carries, oldest first.
bool rollback_remote(Rollback* r, int32_t frame, uint32_t presses);

// Whether the next frame may run: the peer is no more than the window behind. Its local presses
// are those given by rollback_local in the frame itself when there is no input delay. Called at the top of every network frame, after rollback_mend.
bool rollback_ready(const Rollback* r);

// The next frame's snapshot: the local presses with the remote ones, real or predicted.
// Called once per frame after rollback_save and rollback_local.
uint32_t rollback_snapshot(Rollback* r);

// Counts the frames run with real presses on both seats, up to a wrong prediction. Called when
// presses arrive and when a frame has run.
void rollback_confirm(Rollback* r);

// The next confirmed frame's snapshot not yet handed out, oldest first; false when none is
// left. Called by network play each frame, for the recordings.
bool rollback_confirmed_next(Rollback* r, uint32_t* snapshot);

// The newest confirmed frame and its state's hash; false before any. Called when a packet is
// made.
bool rollback_confirmed_hash(const Rollback* r, int32_t* frame, uint32_t* hash);

// Compares the peer's hash of a confirmed frame with ours. Called for each packet's hash.
RollbackCheck rollback_check(const Rollback* r, int32_t frame, uint32_t hash);
