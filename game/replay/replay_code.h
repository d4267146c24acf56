// A replay's frames as bytes, both ways: format 2's model and range coder, which predict each
// frame's snapshot from the frames before, and format 1's runs of LEB128 numbers. Knows nothing
// of headers, files or the world.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Format 2's frames: each frame's snapshot predicted from the one before, by probabilities that
// adapt as the frames go, and range coded. Writer and reader keep the same model.
enum {
    REPLAY_WORDS = 64,     // the snapshots a replay's model knows by number, the last number an escape
    REPLAY_RUN_CLASSES = 4  // how long the snapshot before has lasted: 1, 2, 3, 4 or more frames
};

// The most bytes one coded frame adds: one for each bit it codes (1 + 6 + 32), since a bit coded
// with the least likely probability narrows the range by less than 2^8.
static const size_t FRAME_MOST_BYTES = 1 + 6 + 32;
// The bytes that end the coded frames, and the reader's first bytes (a 0, then the code).
static const size_t CODER_ENDING_BYTES = 4;
static const size_t CODER_START_BYTES = 5;

struct ReplayModel {
    uint16_t same[REPLAY_WORDS][REPLAY_RUN_CLASSES];  // the snapshot stays, by the one before
    uint16_t which[REPLAY_WORDS][REPLAY_WORDS];       // the next snapshot's number, bit by bit
    uint16_t flip[32];                                // each bit of a snapshot not known yet
    uint32_t words[REPLAY_WORDS - 1];                 // the snapshots known, by number
    uint32_t known;
    uint32_t word;  // the last frame's snapshot (0 before the first)
    uint32_t run;   // frames it has lasted
};

struct RangeWriter {
    uint64_t low;
    uint32_t range;
    uint32_t pending;  // bytes held back for a carry: the cached one and 0xFF bytes after it
    unsigned char cache;
};

struct RangeReader {
    uint32_t code;
    uint32_t range;
    size_t at;
    bool cut;  // a byte beyond the end was wanted
};

// The model before a replay's first frame. Called by the recorder and the reader.
void model_reset(ReplayModel* m);

// A writer about to code the first frame. Called when a recording begins.
void range_writer_start(RangeWriter* w);

// Codes one frame's snapshot at out + *at and moves the model on; adds at most
// FRAME_MOST_BYTES. Called by the recorder once per frame.
void frame_put(ReplayModel* m, RangeWriter* w, unsigned char* out, size_t* at, uint32_t word);

// Writes the ending that lets a reader take every frame coded so far, CODER_ENDING_BYTES and the
// bytes held back; w is the writer's copy, so that coding can go on from the real one.
// Called when a recording is closed.
void range_writer_end(RangeWriter w, unsigned char* out, size_t* at);

// A reader of the coded frames that begin at in + at. Called by the check and the playback.
void range_reader_start(RangeReader* r, const unsigned char* in, size_t size, size_t at);

enum FrameRead { FRAME_OK, FRAME_CUT, FRAME_BAD };

// Decodes one frame's snapshot into m->word. FRAME_BAD: a coding the writer never makes (a
// change to the same snapshot, a number not known yet, an escape to a known snapshot).
// Called by the check and the playback once per frame.
FrameRead frame_get(ReplayModel* m, RangeReader* r, const unsigned char* in, size_t size);

enum NumberRead { NUMBER_OK, NUMBER_CUT, NUMBER_BAD };

// Format 1: one LEB128 number at *at, at most 32 bits in at most five bytes.
// Called by the check and the playback of format 1.
NumberRead number_get(const unsigned char* p, size_t size, size_t* at, uint32_t* v);
