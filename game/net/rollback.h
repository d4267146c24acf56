// Network play's rollback: every frame's state kept for a few frames, the remote seat's presses
// predicted (held as last seen), and the frames run again with the same rules when the real
// presses differ; hashes of the frames both machines ran with real presses. The rules never
// learn that it happens: they are saved, put back and stepped, nothing else.
#pragma once

#include "game/frame.h"

#include <stdint.h>

enum {
    ROLLBACK_WINDOW = 8,     // frames run on a prediction before the game waits for the peer
    ROLLBACK_DELAY_MAX = 3,  // frames a local press waits before it counts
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

struct StandView;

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
    // What the last rollback_mend did to the trails, for a computer's picture of them: the
    // retrace pixels it took off, in undone, and the log's entries from redone on, which it
    // painted again; retrace is -1 when it wiped the playfield or went back into another rally
    // or a stand's frame, where the rally's whole log tells instead.
    int32_t retrace;
    uint32_t redone;
    uint32_t undone[2 * ROLLBACK_SAVED];
    uint32_t log[ROLLBACK_LOG];  // trail pixels: x, y << 8, player << 16
    StandView* view;  // what the screen shows of a stand, kept by whoever draws; null: nothing
};

struct Computer;

// Starts network play at frame 0 from the world as it stands (a lobby), for the local seat, with
// `delay` frames of input delay (each filled with no presses). Called when a peer connects.
void rollback_begin(Rollback* r, const World& w, int seat, int delay);

// The local seat's presses for the next frame that has none; only that seat's controls are
// kept. Returns the frame they count in. Called once per frame that runs.
int32_t rollback_local(Rollback* r, uint32_t presses);

// The remote seat's presses for a frame, from the peer; only that seat's controls are kept.
// Frames already known are ignored; a frame beyond the next one expected, or too far ahead to
// be kept, is refused (false). A frame already run on another prediction is run again at the
// next rollback_mend. Called by network play for each frame a packet carries, oldest first.
bool rollback_remote(Rollback* r, int32_t frame, uint32_t presses);

// Runs again, with the presses now known, every frame from the first one run on a wrong
// prediction; the world ends where it was, with the right past. Returns how many frames ran
// again (0: none). Called at the top of every network frame.
int32_t rollback_mend(Rollback* r, World& w);

// Brings a computer's picture of the trails up to date after rollback_mend ran frames again: it
// takes back the pixels the mend took off and adds those it painted again, or, where the mend
// wiped the playfield or went back into another rally or a stand, takes the rally's trails whole
// from the log; either way it then plays on as after a look at the whole playfield. Pixel by
// pixel it needs a computer that looked at every frame that ran the rules. Called by network
// play after each rollback_mend that ran frames again.
void rollback_retrace(const Rollback* r, Computer* c);

// Whether the next frame is one of a crash's stand, after rollback_save: it runs as one (the
// rules wait; local, this machine's presses, still count for the frames after the input
// delay), with the crash's marks shown once its frame is confirmed, and the present. Returns
// false for a frame that runs the rules, which rollback_confirming then prepares. Called by
// network play once per frame that runs.
bool rollback_stand(Rollback* r, World& w, uint32_t local);

// Tells the stand whether a crash in the frame about to run would be confirmed: the peer's
// presses for it are known. Called after rollback_snapshot, before the frame's rules.
void rollback_confirming(const Rollback* r, World& w);

// Whether the next frame may run: the peer is no more than the window behind. Its local presses
// are those given by rollback_local in the frame itself when there is no input delay. Called at the top of every network frame, after rollback_mend.
bool rollback_ready(const Rollback* r);

// Keeps the world as it stands at the start of the next frame. Called before the frame's lobby
// step.
void rollback_save(Rollback* r, const World& w);

// The next frame's snapshot: the local presses with the remote ones, real or predicted.
// Called once per frame after rollback_save and rollback_local.
uint32_t rollback_snapshot(Rollback* r);

// After the frame's rules ran: the trail pixels it painted go to the log, its hash is kept
// and the frame counts as run; where crashes wait for confirmation, the lives bars show the
// newest confirmed frame's lives. Called once per frame after the frame's end.
void rollback_ran(Rollback* r, const World& w);

// The next confirmed frame's snapshot not yet handed out, oldest first; false when none is
// left. Called by network play each frame, for the recordings.
bool rollback_confirmed_next(Rollback* r, uint32_t* snapshot);

// The newest confirmed frame and its state's hash; false before any. Called when a packet is
// made.
bool rollback_confirmed_hash(const Rollback* r, int32_t* frame, uint32_t* hash);

// Compares the peer's hash of a confirmed frame with ours. Called for each packet's hash.
RollbackCheck rollback_check(const Rollback* r, int32_t frame, uint32_t hash);

enum { ROLLBACK_TRAILS_MAX = (FIELD_LAST_X + 1) * (FIELD_LAST_Y + 1) };  // pixels a rally can paint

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

// The middle of the rollbacks' depths (frames run again at once), 0 when none ran. Called for
// network play's counts at a match's end.
int32_t rollback_median_depth(const Rollback* r);

// The hash of a world's state: the rules' state, the score, the stand, the frame and the
// trails' hash. Called by rollback_ran and by the tests.
uint32_t rollback_state_hash(const World& w, int32_t frame, uint32_t trails);
