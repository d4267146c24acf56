// Replays: the header, the checks, the recorder and the playback.
//
// Header, little-endian, REPLAY_HEADER_BYTES long (REPLAY_OLD_HEADER_BYTES in formats 1 and 2):
//   0 magic "KLAVIXRP"       8 format              12 game version, 16 bytes
//  28 profile               32 level of each seat  40 variant of each seat
//  48 frames                52 frame counter       56 game state, 16 values
// 120 drift: x, y, step x, step y as IEEE single-precision bit patterns
// 136 (format 3) matches won by each seat      144 (format 3) colour scheme
// Format 1: then one entry per run of equal snapshots: the run's length in frames, then the
// snapshot XOR the snapshot of the entry before (0 before the first), each an unsigned LEB128
// number. Formats 2 and 3: then the frames' snapshots range coded, each predicted from the one
// before (docs/replays.md has the model). Two strong computers change their presses almost every
// frame, in a few patterns: the model learns them and spends about 2.4 bits a frame where
// format 1 spent 16.
#include "game/replay/replay.h"
#include "platform/say.h"

#include "game/computer/computer.h"
#include "game/rules/bytes.h"
#include "game/rules/match.h"
#include "game/rules/ranges.h"
#include "gfx/layout.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const unsigned char MAGIC[8] = {'K', 'L', 'A', 'V', 'I', 'X', 'R', 'P'};
const size_t MAGIC_BYTES = sizeof MAGIC;
const size_t FORMAT_AT = 8;
const size_t VERSION_AT = 12;
const size_t VERSION_BYTES = 16;
const size_t PROFILE_AT = 28;
const size_t LEVEL_AT = 32;
const size_t VARIANT_AT = 40;
const size_t FRAMES_AT = 48;
const size_t COUNTER_AT = 52;
const size_t GAME_AT = 56;
const size_t DRIFT_AT = 120;
const size_t WINS_AT = 136;
const size_t COLOURS_AT = 144;
// A score no run reaches: a header claiming more is not one the game wrote.
const int32_t WINS_MOST = 1000000;

#ifndef KLAVIX_VERSION
#define KLAVIX_VERSION "unknown"
#endif

uint32_t float_bits(float f)
{
    uint32_t u;
    memcpy(&u, &f, sizeof u);
    return u;
}

float bits_float(uint32_t u)
{
    float f;
    memcpy(&f, &u, sizeof f);
    return f;
}

void header_put(unsigned char* p, const ReplayHeader& h)
{
    memcpy(p, MAGIC, MAGIC_BYTES);
    le32_put(p + FORMAT_AT, REPLAY_FORMAT);
    memcpy(p + VERSION_AT, h.version, VERSION_BYTES);
    le32_put(p + PROFILE_AT, static_cast<uint32_t>(h.profile));
    for (int s = 0; s < 2; ++s) {
        le32_put(p + LEVEL_AT + 4 * s, static_cast<uint32_t>(h.level[s]));
        le32_put(p + VARIANT_AT + 4 * s, h.variant[s]);
    }
    le32_put(p + FRAMES_AT, h.frames);
    le32_put(p + COUNTER_AT, static_cast<uint32_t>(h.start.frame_counter));
    GameState g = h.start.game;
    int32_t* v[GAME_STATE_VALUES];
    game_state_values(g, v);
    for (size_t i = 0; i < GAME_STATE_VALUES; ++i)
        le32_put(p + GAME_AT + 4 * i, static_cast<uint32_t>(*v[i]));
    const float drift[4] = {h.start.drift.x, h.start.drift.y, h.start.drift.step_x, h.start.drift.step_y};
    for (int i = 0; i < 4; ++i)
        le32_put(p + DRIFT_AT + 4 * i, float_bits(drift[i]));
    for (int s = 0; s < 2; ++s)
        le32_put(p + WINS_AT + 4 * s, static_cast<uint32_t>(h.start.wins[s]));
    le32_put(p + COLOURS_AT, static_cast<uint32_t>(h.start.colours));
}

void header_get(const unsigned char* p, uint32_t format, ReplayHeader* h)
{
    memcpy(h->version, p + VERSION_AT, VERSION_BYTES);
    h->profile = static_cast<int32_t>(le32_get(p + PROFILE_AT));
    for (int s = 0; s < 2; ++s) {
        h->level[s] = static_cast<int32_t>(le32_get(p + LEVEL_AT + 4 * s));
        h->variant[s] = le32_get(p + VARIANT_AT + 4 * s);
    }
    h->frames = le32_get(p + FRAMES_AT);
    h->start.frame_counter = static_cast<int32_t>(le32_get(p + COUNTER_AT));
    int32_t* v[GAME_STATE_VALUES];
    game_state_values(h->start.game, v);
    for (size_t i = 0; i < GAME_STATE_VALUES; ++i)
        *v[i] = static_cast<int32_t>(le32_get(p + GAME_AT + 4 * i));
    h->start.drift.x = bits_float(le32_get(p + DRIFT_AT));
    h->start.drift.y = bits_float(le32_get(p + DRIFT_AT + 4));
    h->start.drift.step_x = bits_float(le32_get(p + DRIFT_AT + 8));
    h->start.drift.step_y = bits_float(le32_get(p + DRIFT_AT + 12));
    // Earlier formats were recorded from a score counted from nothing, in the classic colours.
    for (int s = 0; s < 2; ++s)
        h->start.wins[s] = format >= 3 ? static_cast<int32_t>(le32_get(p + WINS_AT + 4 * s)) : 0;
    h->start.colours = format >= 3 ? static_cast<int32_t>(le32_get(p + COLOURS_AT)) : COLOURS_CLASSIC;
}

bool in(int32_t v, int32_t low, int32_t high) { return v >= low && v <= high; }

bool drift_ok(float pos, float step)
{
    return pos >= 0.0f && pos <= static_cast<float>(MAX_DRIFT) && (step == 0.5f || step == -0.5f);
}

// Why the world could not be in this state at a replay's start, or null when it could: a
// replay starts at a lobby frame with every value within the rules' own ranges.
const char* start_fault(const ReplayStart& s)
{
    if (!in(s.frame_counter, 0, 2))
        return "a bad frame counter";
    const char* fault = lobby_state_fault(s.game);
    if (fault)
        return fault;
    if (!drift_ok(s.drift.x, s.drift.step_x) || !drift_ok(s.drift.y, s.drift.step_y))
        return "a bad background drift";
    if (!in(s.wins[PIM], 0, WINS_MOST) || !in(s.wins[DRAXEL], 0, WINS_MOST))
        return "a bad score";
    if (!in(s.colours, COLOURS_CLASSIC, COLOURS_CONTRAST))
        return "an unknown colour scheme";
    return NULL;
}

}  // namespace

bool recorder_make(Recorder* r)
{
    r->bytes = static_cast<unsigned char*>(malloc(REPLAY_MAX_BYTES));
    if (!r->bytes) {
        say("no memory to record a replay");
        return false;
    }
    return true;
}

void recorder_begin(Recorder* r, const ReplayHeader& h)
{
    r->header = h;
    strncpy(r->header.version, KLAVIX_VERSION, sizeof r->header.version - 1);
    r->header.version[sizeof r->header.version - 1] = '\0';
    r->header.frames = 0;
    r->used = REPLAY_HEADER_BYTES;
    r->written = REPLAY_HEADER_BYTES;
    range_writer_start(&r->coder);
    r->full = false;
    // The model is made ready by the first frame: the desktop begins its match recording again
    // in every lobby frame.
}

void recorder_add(Recorder* r, uint32_t snapshot)
{
    // A recorder not begun yet has no coder to go on with: the frame in which the demo ends
    // adds to the match recorder that begins in the next.
    if (!r->bytes || r->full || r->written < REPLAY_HEADER_BYTES)
        return;
    if (r->header.frames >= REPLAY_MAX_FRAMES) {
        r->full = true;  // a replay of more would be refused
        return;
    }
    // Room is kept for the frame's bytes, those held back for a carry and the ending.
    if (r->written + r->coder.pending + FRAME_MOST_BYTES + CODER_ENDING_BYTES > REPLAY_MAX_BYTES) {
        r->full = true;
        return;
    }
    if (r->header.frames == 0)
        model_reset(&r->model);
    frame_put(&r->model, &r->coder, r->bytes, &r->written, snapshot);
    ++r->header.frames;
}

void recorder_close(Recorder* r)
{
    if (!r->bytes)
        return;
    r->used = r->written;
    if (r->header.frames > 0) {
        // The ending is a copy's: the next frame goes on from the coder as it stands.
        range_writer_end(r->coder, r->bytes, &r->used);
    }
    header_put(r->bytes, r->header);
}

namespace {

// Format 1's frames: runs of equal snapshots.
ReplayCheck frames_check_v1(Replay* r, char* why, size_t why_size)
{
    const unsigned char* bytes = r->bytes;
    const size_t size = r->size;
    const ReplayHeader& h = r->header;
    size_t at = r->frames_at;
    uint32_t frames = 0;
    while (frames < h.frames) {
        const size_t entry = at;
        uint32_t run = 0, change = 0;
        NumberRead got = number_get(bytes, size, &at, &run);
        if (got == NUMBER_OK)
            got = number_get(bytes, size, &at, &change);
        if (got == NUMBER_CUT) {
            r->playable = frames;
            snprintf(why, why_size, "truncated after %lu of its %lu frames",
                     static_cast<unsigned long>(frames), static_cast<unsigned long>(h.frames));
            return REPLAY_TRUNCATED;
        }
        if (got == NUMBER_BAD || run == 0) {
            snprintf(why, why_size, "a bad run of frames at byte %lu", static_cast<unsigned long>(entry));
            return REPLAY_BAD;
        }
        if (run > h.frames - frames) {
            snprintf(why, why_size, "more frames than its header claims (%lu)",
                     static_cast<unsigned long>(h.frames));
            return REPLAY_BAD;
        }
        frames += run;
    }
    if (at != size) {
        snprintf(why, why_size, "%lu bytes after its last frame", static_cast<unsigned long>(size - at));
        return REPLAY_BAD;
    }
    r->playable = frames;
    return REPLAY_GOOD;
}

// Format 2's frames: the coded snapshots, decoded with the model the writer kept.
ReplayCheck frames_check(Replay* r, char* why, size_t why_size)
{
    const ReplayHeader& h = r->header;
    size_t at = r->frames_at;
    if (h.frames > 0) {
        ReplayModel m;
        model_reset(&m);
        RangeReader coder;
        range_reader_start(&coder, r->bytes, r->size, at);
        if (!coder.cut && (r->bytes[at] != 0 || coder.code == 0xFFFFFFFFu)) {
            snprintf(why, why_size, "a bad start of its frames at byte %lu", static_cast<unsigned long>(at));
            return REPLAY_BAD;
        }
        for (uint32_t frames = 0; frames < h.frames; ++frames) {
            const size_t entry = coder.at;
            const FrameRead got = coder.cut ? FRAME_CUT : frame_get(&m, &coder, r->bytes, r->size);
            if (got == FRAME_CUT) {
                r->playable = frames;
                snprintf(why, why_size, "truncated after %lu of its %lu frames",
                         static_cast<unsigned long>(frames), static_cast<unsigned long>(h.frames));
                return REPLAY_TRUNCATED;
            }
            if (got == FRAME_BAD) {
                snprintf(why, why_size, "a bad frame %lu near byte %lu", static_cast<unsigned long>(frames + 1),
                         static_cast<unsigned long>(entry));
                return REPLAY_BAD;
            }
        }
        at = coder.at;
        // The writer's ending leaves the code at 0 once every byte is read.
        if (coder.code != 0) {
            snprintf(why, why_size, "a bad end of its frames at byte %lu", static_cast<unsigned long>(at));
            return REPLAY_BAD;
        }
    }
    if (at != r->size) {
        snprintf(why, why_size, "%lu bytes after its last frame", static_cast<unsigned long>(r->size - at));
        return REPLAY_BAD;
    }
    r->playable = h.frames;
    return REPLAY_GOOD;
}

}  // namespace

ReplayCheck replay_check(const unsigned char* bytes, size_t size, Replay* r, char* why,
                         size_t why_size)
{
    r->bytes = bytes;
    r->size = size;
    r->format = 0;
    r->playable = 0;
    if (size == 0) {
        snprintf(why, why_size, "empty");
        return REPLAY_BAD;
    }
    if (memcmp(bytes, MAGIC, size < MAGIC_BYTES ? size : MAGIC_BYTES) != 0) {
        snprintf(why, why_size, "not a klavix replay (no KLAVIXRP at its start)");
        return REPLAY_BAD;
    }
    if (size < FORMAT_AT + 4) {
        snprintf(why, why_size, "truncated inside its header (%lu of %lu bytes)",
                 static_cast<unsigned long>(size), static_cast<unsigned long>(REPLAY_HEADER_BYTES));
        return REPLAY_BAD;
    }
    const uint32_t format = le32_get(bytes + FORMAT_AT);
    if (format > REPLAY_FORMAT) {
        snprintf(why, why_size, "format version %lu, newer than this game reads (%lu)",
                 static_cast<unsigned long>(format), static_cast<unsigned long>(REPLAY_FORMAT));
        return REPLAY_BAD;
    }
    if (format == 0) {
        snprintf(why, why_size, "format version 0, which no game wrote");
        return REPLAY_BAD;
    }
    const size_t header_bytes = format >= 3 ? REPLAY_HEADER_BYTES : REPLAY_OLD_HEADER_BYTES;
    if (size < header_bytes) {
        snprintf(why, why_size, "truncated inside its header (%lu of %lu bytes)",
                 static_cast<unsigned long>(size), static_cast<unsigned long>(header_bytes));
        return REPLAY_BAD;
    }
    ReplayHeader& h = r->header;
    header_get(bytes, format, &h);
    if (memchr(h.version, '\0', sizeof h.version) == NULL) {
        snprintf(why, why_size, "a game version that does not end");
        return REPLAY_BAD;
    }
    if (!in(h.profile, PROFILE_DESKTOP, PROFILE_HANDHELD)) {
        snprintf(why, why_size, "an unknown profile %ld", static_cast<long>(h.profile));
        return REPLAY_BAD;
    }
    for (int s = 0; s < 2; ++s) {
        if (!in(h.level[s], SEAT_PERSON, LEVEL_STRONG)) {
            snprintf(why, why_size, "an unknown computer level %ld", static_cast<long>(h.level[s]));
            return REPLAY_BAD;
        }
    }
    if (h.frames > REPLAY_MAX_FRAMES) {
        snprintf(why, why_size, "a header claiming %lu frames, more than a day of play (%lu)",
                 static_cast<unsigned long>(h.frames), static_cast<unsigned long>(REPLAY_MAX_FRAMES));
        return REPLAY_BAD;
    }
    const char* fault = start_fault(h.start);
    if (fault) {
        snprintf(why, why_size, "%s in its header", fault);
        return REPLAY_BAD;
    }

    r->format = format;
    r->frames_at = header_bytes;
    return format == 1 ? frames_check_v1(r, why, why_size) : frames_check(r, why, why_size);
}

void playback_begin(Playback* p, const Replay* r)
{
    p->replay = r;
    p->at = r->frames_at;
    p->played = 0;
    p->word = 0;
    p->run_left = 0;
    if (r->format != 1) {
        model_reset(&p->model);
        range_reader_start(&p->coder, r->bytes, r->size, r->frames_at);
    }
}

bool playback_more(const Playback* p)
{
    return p->replay && p->played < p->replay->playable;
}

bool playback_next(Playback* p, uint32_t* snapshot)
{
    if (!playback_more(p))
        return false;
    if (p->replay->format != 1) {
        // The bytes were checked: every frame up to the playable ones decodes.
        frame_get(&p->model, &p->coder, p->replay->bytes, p->replay->size);
        ++p->played;
        *snapshot = p->model.word;
        return true;
    }
    if (p->run_left == 0) {
        // The bytes were checked: every entry up to the playable frames is whole.
        uint32_t change = 0;
        number_get(p->replay->bytes, p->replay->size, &p->at, &p->run_left);
        number_get(p->replay->bytes, p->replay->size, &p->at, &change);
        p->word ^= change;
    }
    --p->run_left;
    ++p->played;
    *snapshot = p->word;
    return true;
}
