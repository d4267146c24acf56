// Who makes the frame's snapshot: the people at the machine (with the computer in a seat), the
// computers alone (the demo), a replay, or this machine's seat with the peer's over the network.
// A change of source is asked for by what the players press, by a playback running out or by a
// network match ending, and made at the top of a frame, never inside one.
#pragma once

#include "game/desktop/labels.h"
#include "game/frame.h"
#include "game/source_kind.h"
#include "game/replay/replay.h"
#include "game/replay/viewer.h"
#include "platform/host.h"

#include <stdint.h>

// What the top of a frame changed.
enum SourceChange {
    CHANGE_NONE,
    CHANGE_PLAYBACK_BEGUN,  // F5, or --replay at start-up: the world is where the replay starts
    CHANGE_PLAYBACK_OVER,   // left or played out: the live world is back in its lobby
    CHANGE_DEMO_OVER,       // someone pressed something: the world starts afresh for them
    CHANGE_NET_OVER,        // the network match ended: the run plays on at this machine, in its lobby
    CHANGE_LEAVE            // the game ends: the quit chord in a network match, or the peer refused
};

struct NetPlay;

struct Sources {
    SourceKind kind;
    bool desktop;
    Playback playback;
    Viewer viewer;
    ReplayStart live;   // the live world while a playback shows another, put back at its end
    bool played_out;    // the recorded run asked to quit: the playback ends at the next frame
    bool whole_run;     // --replay: the playback is all the run there is
    bool chord_spent;   // the quit chord left a playback: it quits nothing until let go of
    int32_t paced;      // the display's pace in quarters of the game's own
    NetPlay* net;       // network play, where the program has it (null elsewhere)

    Sources();
};

// Reads the replay file at path whole and checks it into *r; false, after one line naming the
// file and its fault, when it cannot be played. Called by the main routine for --replay,
// before anything is opened.
bool sources_read(const char* path, Replay* r);

// Begins playing a replay: the live world is kept and the world put where the replay starts.
// whole_run: the replay is all the run there is (--replay), so that where nobody can watch it
// (a headless video driver) its end ends the program. Called by start-up for --replay, and by
// sources_top for F5.
void sources_play(Sources* s, World& w, const Replay* replay, bool whole_run);

// The top of a frame: acts on the playback's keys, and makes the change this frame asks for: a
// playback left (Esc, the quit chord) or played out ends, and the live world comes back as the
// playback found it, in its lobby, with its score; F5 in an idle lobby plays last (when not
// null); on a desktop any key or pad ends the demo; in a network match, what the peer sent and
// the frames run again where a prediction was wrong. people is the people's part of the
// frame's snapshot; anyone tells whether a key or a pad of the people's was pressed.
// Called by the frame loop at the top of every frame, with the last frame's read of the machine
// (in, people, anyone): what the machine asked is made one frame after it was read.
SourceChange sources_top(Sources* s, World& w, const HostFrame& in, uint32_t people, bool anyone,
                         const Replay* last);

// Whether the pause and the focus pause may act: not while a playback runs, which has keys of
// its own, nor in a network match, where a lost focus here must not stop the other machine.
// Called by the frame loop around the pause.
inline bool sources_pausable(const Sources* s)
{
    return s->kind != SOURCE_REPLAY && s->kind != SOURCE_NET;
}

// Whether this frame runs no rules, having waited or stood: a paused playback not stepping (the
// window shows what its labels now say), a network match waiting for the peer, or a frame of a
// network match's stand after a crash (people still go to the peer). Otherwise a network match
// keeps the state the frame starts from. A paused playback shows what labels say. Called after
// sources_top, once the frame's input step has read the machine (people) where the frame may
// hold.
bool sources_hold(Sources* s, World& w, Labels* labels, uint32_t people);

// The frame's snapshot from the source: the people's presses with the computer's, the
// computers' alone, the replay's next frame, or this machine's seat with the peer's, real or
// predicted. Called by the frame loop once per frame that runs the rules, after the lobby step.
uint32_t sources_snapshot(Sources* s, const World& w, uint32_t people, uint32_t computers);

// After a frame's rules ran: a network match keeps what the frame did, hands the frames both
// machines now know to the recordings and sends this machine's presses. Called by the frame
// loop after the frame's end.
void sources_ran(Sources* s, const World& w);

// The rules took the frame's snapshot as the quit chord: a live run ends, a playback ends at the
// next frame's top; in a network match only this machine's own chord counts, at the frame's
// top. Returns whether the game should end. Called by the frame loop.
bool sources_quit(Sources* s);

struct Recordings;

// Takes what the labels say from who makes the snapshot and what is kept to watch. Called by the
// frame loop once the top of a frame has made its changes.
void labels_update(Labels* l, const Sources& s, const Recordings& r);
