// Replays: the frame's snapshots recorded into a buffer made at start-up, and a replay's bytes
// checked and played back as the source of the snapshots. The file format is in docs/replays.md; the
// frames' coding is replay_code's, and putting the world where a replay starts is the world's.
#pragma once

#include "game/replay/replay_code.h"
#include "game/rules/state.h"
#include "gfx/layers.h"

#include <stddef.h>
#include <stdint.h>

// The format written; every earlier one is still read. Format 3 adds to the header what the
// screen shows beyond the rules: the running score and the trails' colours.
static const uint32_t REPLAY_FORMAT = 3;
static const size_t REPLAY_HEADER_BYTES = 148;
static const size_t REPLAY_OLD_HEADER_BYTES = 136;  // formats 1 and 2
// A day of play: a header claiming more is not a replay the game made.
static const uint32_t REPLAY_MAX_FRAMES = 40u * 60u * 60u * 24u;
// The recording buffer and the largest replay file read: hours of the busiest play.
static const size_t REPLAY_MAX_BYTES = 1024u * 1024u;

enum ReplayProfile { PROFILE_DESKTOP = 0, PROFILE_HANDHELD = 1 };
enum { SEAT_PERSON = -1 };  // a seat's level when a person played it

// Where a replay begins: the state of the world before its first frame. A replay of a whole run
// begins with frame_counter 0, as start-up leaves the world; a replay of a match begins in the
// lobby, in the frame its countdown starts.
struct ReplayStart {
    GameState game;
    Drift drift;
    int32_t frame_counter;
    int32_t wins[2];  // the running score the lobby shows (0 before format 3)
    int32_t colours;  // ColourScheme of the trails and lives markers (classic before format 3)

    ReplayStart() : frame_counter(0), colours(0) { wins[0] = wins[1] = 0; }
};

struct ReplayHeader {
    char version[16];       // the game's version that recorded it, NUL-terminated
    int32_t profile;        // ReplayProfile
    int32_t level[2];       // the computer's level in each seat, or SEAT_PERSON
    uint32_t variant[2];    // the computer's variant in each seat
    uint32_t frames;
    ReplayStart start;
};

// A recording: header and coded snapshots in a buffer made once.
struct Recorder {
    unsigned char* bytes;  // null: this recorder records nothing
    size_t used;           // after recorder_close, the whole replay's bytes
    size_t written;        // the frames' bytes written for good
    ReplayHeader header;
    ReplayModel model;
    RangeWriter coder;
    bool full;  // the buffer or REPLAY_MAX_FRAMES ran out; it stops at the frames it holds

    Recorder() : bytes(NULL), used(0), written(0), header(), model(), coder(), full(false) {}
};

// Makes the recorder's buffer of REPLAY_MAX_BYTES; false when there is no memory for it.
// Called by start-up, before the frame loop.
bool recorder_make(Recorder* r);

// Begins a recording: the header holds h (its frame count set as frames come), no frames yet.
// Called by the frame loop before the recording's first frame; allocates nothing.
void recorder_begin(Recorder* r, const ReplayHeader& h);

// Adds one frame's snapshot; nothing before the first recorder_begin. Allocates nothing and
// writes no file.
// Called by the frame loop once per frame, with the snapshot the input step was given.
void recorder_add(Recorder* r, uint32_t snapshot);

// Ends the frames and the header, so that bytes[0, used) is a whole replay of the frames so far;
// later frames go on from there and overwrite the ending. Called before the recording is written
// or played, and before another frame is added.
void recorder_close(Recorder* r);

// A replay's bytes as checked: the header, and how many frames the bytes really hold.
struct Replay {
    const unsigned char* bytes;
    size_t size;
    uint32_t format;
    size_t frames_at;  // where the frames begin: the header's size in this format
    ReplayHeader header;
    uint32_t playable;  // frames the bytes hold; fewer than header.frames when truncated

    Replay() : bytes(NULL), size(0), format(0), frames_at(0), header(), playable(0) {}
};

enum ReplayCheck { REPLAY_GOOD, REPLAY_TRUNCATED, REPLAY_BAD };

// Reads and checks a replay's header and every frame. REPLAY_BAD: why holds the fault.
// REPLAY_TRUNCATED: the bytes end inside the frames; r->playable frames can be played.
// Called with a replay file read whole before any window opens, with a recording just closed,
// and by the fuzz target.
ReplayCheck replay_check(const unsigned char* bytes, size_t size, Replay* r, char* why,
                         size_t why_size);

// Playback: the replay as the source of the frames' snapshots.
struct Playback {
    const Replay* replay;
    size_t at;          // format 1: the next run's bytes
    uint32_t played;    // frames handed out
    uint32_t word;
    uint32_t run_left;  // format 1: frames left in the current run
    ReplayModel model;  // format 2
    RangeReader coder;

    Playback() : replay(NULL), at(0), played(0), word(0), run_left(0), model(), coder() {}
};

// Starts at the replay's first frame. Called when a playback begins.
void playback_begin(Playback* p, const Replay* r);

// The next frame's snapshot into *snapshot; false when every playable frame has been played.
// Called by the frame loop once per played frame, in place of the players' snapshot.
bool playback_next(Playback* p, uint32_t* snapshot);

// Whether frames are left to play. Called by the frame loop before each frame.
bool playback_more(const Playback* p);
