// Network play's rollback: every frame's state kept for a few frames, the remote seat's presses
// predicted (held as last seen), and the frames run again with the same rules when the real
// presses differ; hashes of the frames both machines ran with real presses. The rules never
// learn that it happens: they are saved, put back and stepped, nothing else.
#pragma once

#include "game/net/input_queue.h"
#include "game/net/rollback_data.h"
#include "game/net/trail_log.h"

#include <stdint.h>

struct Computer;

// Starts network play at frame 0 from the world as it stands (a lobby), for the local seat, with
// `delay` frames of input delay (each filled with no presses). Called when a peer connects.
void rollback_begin(Rollback* r, const World& w, int seat, int delay);

// Runs again, with the presses now known, every frame from the first one run on a wrong
// prediction; the world ends where it was, with the right past. Returns how many frames ran
// again (0: none). Called at the top of every network frame.
int32_t rollback_mend(Rollback* r, World& w);

// Whether the next frame is one of a crash's stand, after rollback_save: it runs as one (the
// rules wait; local, this machine's presses, still count for the frames after the input
// delay), with the crash's marks shown once its frame is confirmed, and the present. Returns
// false for a frame that runs the rules, which rollback_confirming then prepares. Called by
// network play once per frame that runs.
bool rollback_stand(Rollback* r, World& w, uint32_t local);

// Tells the stand whether a crash in the frame about to run would be confirmed: the peer's
// presses for it are known. Called after rollback_snapshot, before the frame's rules.
void rollback_confirming(const Rollback* r, World& w);

// Keeps the world as it stands at the start of the next frame. Called before the frame's lobby
// step.
void rollback_save(Rollback* r, const World& w);

// After the frame's rules ran: the trail pixels it painted go to the log, its hash is kept
// and the frame counts as run; where crashes wait for confirmation, the lives bars show the
// newest confirmed frame's lives. Called once per frame after the frame's end.
void rollback_ran(Rollback* r, const World& w);

// The middle of the rollbacks' depths (frames run again at once), 0 when none ran. Called for
// network play's counts at a match's end.
int32_t rollback_median_depth(const Rollback* r);

// The hash of a world's state: the rules' state, the score, the stand, the frame and the
// trails' hash. Called by rollback_ran and by the tests.
uint32_t rollback_state_hash(const World& w, int32_t frame, uint32_t trails);

// The hash of the state a frame saved, as of the frame before it. Called when an adopted state
// takes the place of a saved one.
uint32_t rollback_saved_hash(const RollbackSave& s, int32_t frame);
