// Who reads the frame's snapshot: the run's recording (--record), the match under way and the
// last match, kept for the replays folder and for watching again. One place decides which of
// them takes a frame, so the loop never asks whether a playback or the demo runs.
#pragma once

#include "game/computer/computer.h"
#include "game/frame.h"
#include "game/replay/replay.h"
#include "game/source_kind.h"

struct Recordings {
    Recorder run;    // --record=FILE: the whole run, from its first frame that is not a playback
    Recorder match;  // desktop: the match under way, from the frame its countdown starts
    Recorder last;   // desktop: the match played last
    const char* run_path;
    bool run_on;     // the run's recording has begun
    bool match_on;   // match holds a countdown or a match
    bool told_full;  // the run's recording has said once that it is full
    bool failed;     // the run's file could not be written
    Replay last_replay;

    Recordings() : run_path(NULL), run_on(false), match_on(false), told_full(false), failed(false) {}
};

// Whether the run's recording can be written at path, checked without creating or changing
// anything; false after one line saying why. Called by the main routine for --record, before
// anything is opened: a recording nobody could keep is no run to play.
bool recordings_check(const char* path);

// Makes the recorders the run needs: the run's when run_path is given, the matches' when the
// replays folder is there; a recorder without memory leaves its recording out. Called by
// start-up.
void recordings_make(Recordings* r, const char* run_path);

// Begins what records from this frame: the run's recording at its first frame that is not a
// playback, or again when the world was put elsewhere than its snapshots lead (the demo ended);
// the match's in every idle lobby frame of a live run; the headers name the computers' seats,
// levels and variants. Called by the frame loop before each frame's snapshot is made.
void recordings_begin(Recordings* r, const World& w, SourceKind source, bool restart, const Computer computers[2]);

// The frame's snapshot, to every recording that takes it: none while a replay plays or a
// network match runs (its confirmed frames come later, as a live run's); the demo's frames go
// to the run's recording alone. Allocates nothing. Called once per frame that runs the
// rules, with the snapshot the input step is given.
void recordings_add(Recordings* r, SourceKind source, uint32_t snapshot);

// After a frame that ran the rules: a match that ended in it goes to the replays folder and is
// kept as the last match, and the run's recording is written. Called by the frame loop.
void recordings_frame_done(Recordings* r, const World& w, SourceKind source, bool match_ended);

// The last match, checked, ready to play; null when none is kept. Called when F5 is pressed.
const Replay* recordings_last_match(Recordings* r);

// Writes everything recorded: the match under way and the run. False when the run's file could
// not be written (one line has said why). Called when the game ends.
bool recordings_leave(Recordings* r);

struct NetRecording;

// Where a network match's confirmed frames go: into r, each as a live run's frame. Called by
// start-up for network play.
NetRecording recordings_for_network(Recordings* r);
