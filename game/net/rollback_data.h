// What network play's rollback keeps: each seat's presses by frame, every frame's state for a
// few frames, and the log of the playfield's trail pixels. The routines that fill it are the
// input queue (input_queue.h), the trail log (trail_log.h) and the saved frames (rollback.h).
#pragma once

#include "game/rules/world.h"

#include <stdint.h>

enum {
    ROLLBACK_WINDOW = 8,     // frames run on a prediction before the game waits for the peer
    ROLLBACK_DELAY_MAX = 4,  // frames a local press waits before it counts
    // States kept: the window and the delay, and room for a mend to run again from the host's
    // state the frames a joiner ran meanwhile, a few more than the window while it runs ahead.
    ROLLBACK_SAVED = 32,
    ROLLBACK_INPUTS = 32,    // presses and hashes kept, by frame
    // Trail pixels of the rally in force and those after it: a rally paints two pixels a frame,
    // each on an empty one, so it never paints more than the field holds.
    ROLLBACK_LOG = 1 << 17
};

// A crash's stand as the rules' frames carry it: a stand's frames run no rules on either
// machine, so both stand the same frames of the match.
struct RollbackStand {
    int32_t left;
    int32_t crashed[2];
    int32_t x[2], y[2];
};

// The state at the start of one frame: everything the rules read or change, and where the
// playfield's log stood.
struct RollbackSave {
    GameState game;
    int32_t wins[2];
    RollbackStand stand;
    int32_t frame_counter;
    uint32_t log_end;  // log entries painted before this frame
    uint32_t rally_at; // the first log entry of the rally in force
    uint32_t wipes;    // rally starts so far: a change means the playfield was wiped
    uint32_t trails;   // the hash of the trails on the playfield
};

enum RollbackCheck { CHECK_UNKNOWN, CHECK_SAME, CHECK_DIFFERENT };

// What the screen shows of the frames a rollback runs, handed in by whoever draws: the rollback
// itself never draws or presents. A null routine shows nothing.
struct RollbackScreen {
    void* context;
    // A stand's frame ran: its crash is confirmed (both machines know its frame) or not yet; the
    // screen shows its marks once confirmed, and presents.
    void (*stand)(void* context, const World& w, bool confirmed);
    // Whether a crash in the frame about to run would be confirmed.
    void (*confirming)(void* context, bool confirmed);
    // The side panels are to show these lives: a rally start was undone, or the newest
    // confirmed frame's lives changed.
    void (*panels)(void* context, const World& w, const int32_t lives[2]);
    // A frame outside the stand on the screen was put back: its marks are gone.
    void (*unmarked)(void* context);

    RollbackScreen() : context(0), stand(0), confirming(0), panels(0), unmarked(0) {}
};

struct Rollback {
    int32_t seat;           // the local seat
    uint32_t seat_bits[2];  // each seat's controls in the snapshot
    int32_t frame;          // the next frame to run
    int32_t local_upto;     // local presses are known for the frames before this one
    int32_t remote_upto;    // the remote seat's presses are known for the frames before this one
    int32_t confirmed;      // the frames before this one ran with real presses on both seats
    int32_t handed;         // confirmed frames handed to the recordings
    int32_t wrong_from;     // the first frame run on a prediction that proved wrong, or -1
    int32_t deepest;        // the most frames run again at once
    int32_t depths[ROLLBACK_SAVED + 1];  // how many rollbacks ran again each number of frames
    uint32_t local[ROLLBACK_INPUTS];
    uint32_t remote[ROLLBACK_INPUTS];
    uint32_t predicted[ROLLBACK_INPUTS];  // the remote presses each frame ran with
    uint32_t hashes[ROLLBACK_INPUTS];     // each frame's state hash once its rules ran
    RollbackSave saved[ROLLBACK_SAVED];
    uint32_t log_end, rally_at, wipes, trails;
    bool panels_stale;  // a rally start was undone: the side panels show lives of another rally
    int32_t panel_lives[2];  // the lives the side panels show, when they follow the confirmed frames
    RollbackScreen screen;   // what shows the frames it runs, handed in by the run's flow
    // What the last rollback_mend did to the trails, for a computer's picture of them: the
    // retrace pixels it took off, in undone, and the log's entries from redone on, which it
    // painted again; retrace is -1 when it wiped the playfield or went back into another rally
    // or a stand's frame, where the rally's whole log tells instead.
    int32_t retrace;
    uint32_t redone;
    uint32_t undone[2 * ROLLBACK_SAVED];
    uint32_t log[ROLLBACK_LOG];  // trail pixels: x, y << 8, player << 16
};

enum { ROLLBACK_TRAILS_MAX = (FIELD_LAST_X + 1) * (FIELD_LAST_Y + 1) };  // pixels a rally can paint
