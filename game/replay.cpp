// Replays: the format's bytes, the recorder and the playback.
//
// Header, little-endian, REPLAY_HEADER_BYTES long:
//   0 magic "KLAVIXRP"       8 format              12 game version, 16 bytes
//  28 profile               32 level of each seat  40 variant of each seat
//  48 frames                52 frame counter       56 game state, 16 values
// 120 drift: x, y, step x, step y as IEEE single-precision bit patterns
// Format 1: then one entry per run of equal snapshots: the run's length in frames, then the
// snapshot XOR the snapshot of the entry before (0 before the first), each an unsigned LEB128
// number. Format 2: then the frames' snapshots range coded, each predicted from the one before
// (the README has the model). Two strong computers change their presses almost every frame, in
// a few patterns: the model learns them and spends about 2.4 bits a frame where format 1 spent 16.
#include "game/replay.h"

#include "game/computer.h"
#include "platform/display.h"

#include <SDL_gfxPrimitives.h>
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
const size_t GAME_VALUES = 16;
const size_t LONGEST_NUMBER = 5;  // bytes of a 32-bit LEB128 number

// The range coder: probabilities of a 0 in PROB_BITS bits, moved 1/2^PROB_MOVE of the way
// towards each bit coded.
const int PROB_BITS = 11;
const uint16_t PROB_HALF = 1u << (PROB_BITS - 1);
const int PROB_MOVE = 4;
const uint32_t RANGE_TOP = 1u << 24;
const size_t CODER_START_BYTES = 5;  // the reader's first bytes: a 0, then the code
const uint32_t ESCAPE = REPLAY_WORDS - 1;
const int WHICH_BITS = 6;            // REPLAY_WORDS is 2^WHICH_BITS
// The most bytes a frame adds: one for each bit it codes (1 + 6 + 32), since a bit coded with
// the least likely probability narrows the range by less than 2^8. And a close's ending.
const size_t FRAME_MOST_BYTES = 1 + WHICH_BITS + 32;
const size_t ENDING_BYTES = 4;

#ifndef KLAVIX_VERSION
#define KLAVIX_VERSION "unknown"
#endif

void put32(unsigned char* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}

uint32_t get32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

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

// The game state's values in the order the header keeps them.
void game_values(GameState& g, int32_t* v[GAME_VALUES])
{
    int32_t* const all[GAME_VALUES] = {
        &g.x[0], &g.x[1], &g.y[0], &g.y[1], &g.heading[0], &g.heading[1],
        &g.turn_memory[0], &g.turn_memory[1], &g.lives[0], &g.lives[1], &g.lost[0], &g.lost[1],
        &g.scheme[0], &g.scheme[1], &g.match_running, &g.countdown,
    };
    for (size_t i = 0; i < GAME_VALUES; ++i)
        v[i] = all[i];
}

void header_put(unsigned char* p, const ReplayHeader& h)
{
    memcpy(p, MAGIC, MAGIC_BYTES);
    put32(p + FORMAT_AT, REPLAY_FORMAT);
    memcpy(p + VERSION_AT, h.version, VERSION_BYTES);
    put32(p + PROFILE_AT, static_cast<uint32_t>(h.profile));
    for (int s = 0; s < 2; ++s) {
        put32(p + LEVEL_AT + 4 * s, static_cast<uint32_t>(h.level[s]));
        put32(p + VARIANT_AT + 4 * s, h.variant[s]);
    }
    put32(p + FRAMES_AT, h.frames);
    put32(p + COUNTER_AT, static_cast<uint32_t>(h.start.frame_counter));
    GameState g = h.start.game;
    int32_t* v[GAME_VALUES];
    game_values(g, v);
    for (size_t i = 0; i < GAME_VALUES; ++i)
        put32(p + GAME_AT + 4 * i, static_cast<uint32_t>(*v[i]));
    const float drift[4] = {h.start.drift.x, h.start.drift.y, h.start.drift.step_x, h.start.drift.step_y};
    for (int i = 0; i < 4; ++i)
        put32(p + DRIFT_AT + 4 * i, float_bits(drift[i]));
}

void header_get(const unsigned char* p, ReplayHeader* h)
{
    memcpy(h->version, p + VERSION_AT, VERSION_BYTES);
    h->profile = static_cast<int32_t>(get32(p + PROFILE_AT));
    for (int s = 0; s < 2; ++s) {
        h->level[s] = static_cast<int32_t>(get32(p + LEVEL_AT + 4 * s));
        h->variant[s] = get32(p + VARIANT_AT + 4 * s);
    }
    h->frames = get32(p + FRAMES_AT);
    h->start.frame_counter = static_cast<int32_t>(get32(p + COUNTER_AT));
    int32_t* v[GAME_VALUES];
    game_values(h->start.game, v);
    for (size_t i = 0; i < GAME_VALUES; ++i)
        *v[i] = static_cast<int32_t>(get32(p + GAME_AT + 4 * i));
    h->start.drift.x = bits_float(get32(p + DRIFT_AT));
    h->start.drift.y = bits_float(get32(p + DRIFT_AT + 4));
    h->start.drift.step_x = bits_float(get32(p + DRIFT_AT + 8));
    h->start.drift.step_y = bits_float(get32(p + DRIFT_AT + 12));
}

enum NumberRead { NUMBER_OK, NUMBER_CUT, NUMBER_BAD };

// One LEB128 number at *at, at most 32 bits in at most five bytes.
NumberRead number_get(const unsigned char* p, size_t size, size_t* at, uint32_t* v)
{
    uint32_t value = 0;
    for (size_t i = 0; i < LONGEST_NUMBER; ++i) {
        if (*at >= size)
            return NUMBER_CUT;
        const unsigned char b = p[(*at)++];
        if (i == LONGEST_NUMBER - 1 && b > 0x0F)
            return NUMBER_BAD;
        value |= static_cast<uint32_t>(b & 0x7F) << (7 * i);
        if (!(b & 0x80)) {
            *v = value;
            return NUMBER_OK;
        }
    }
    return NUMBER_BAD;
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
    const GameState& g = s.game;
    if (!in(s.frame_counter, 0, 2))
        return "a bad frame counter";
    if (g.match_running != 0 || !(g.countdown == COUNTDOWN_IDLE || in(g.countdown, 1, COUNTDOWN_FRAMES)))
        return "a start that is not a lobby frame";
    for (int p = PIM; p <= DRAXEL; ++p) {
        if (!in(g.x[p], 0, FIELD_LAST_X) || !in(g.y[p], 0, FIELD_LAST_Y))
            return "a point off the field";
        if (!in(g.heading[p], UP, LEFT) || !in(g.turn_memory[p], TURN_NONE, TURN_RIGHT) ||
            !in(g.scheme[p], SCHEME_NORMAL, SCHEME_NONE))
            return "a bad heading, turn or control scheme";
        if (!in(g.lives[p], 0, LIVES_PER_MATCH) || !in(g.lost[p], 0, 1))
            return "bad lives";
    }
    if (!drift_ok(s.drift.x, s.drift.step_x) || !drift_ok(s.drift.y, s.drift.step_y))
        return "a bad background drift";
    return NULL;
}

void model_reset(ReplayModel* m)
{
    for (uint32_t c = 0; c < REPLAY_WORDS; ++c) {
        for (uint32_t k = 0; k < REPLAY_RUN_CLASSES; ++k)
            m->same[c][k] = PROB_HALF;
        for (uint32_t k = 0; k < REPLAY_WORDS; ++k)
            m->which[c][k] = PROB_HALF;
    }
    for (int i = 0; i < 32; ++i)
        m->flip[i] = PROB_HALF;
    m->words[0] = 0;
    m->known = 1;
    m->word = 0;
    m->run = 0;
}

// The number of a known snapshot, or ESCAPE.
uint32_t model_number(const ReplayModel& m, uint32_t word)
{
    for (uint32_t i = 0; i < m.known; ++i)
        if (m.words[i] == word)
            return i;
    return ESCAPE;
}

uint32_t run_class(uint32_t run)
{
    const uint32_t most = REPLAY_RUN_CLASSES;
    return run == 0 ? 0 : (run > most ? most : run) - 1;
}

void prob_update(uint16_t* p, unsigned bit)
{
    if (bit)
        *p = static_cast<uint16_t>(*p - (*p >> PROB_MOVE));
    else
        *p = static_cast<uint16_t>(*p + (((1u << PROB_BITS) - *p) >> PROB_MOVE));
}

void writer_start(RangeWriter* w)
{
    w->low = 0;
    w->range = 0xFFFFFFFFu;
    w->pending = 1;
    w->cache = 0;
}

// Passes the top byte of low on, once no carry can change it: held back while it is 0xFF.
void shift_low(RangeWriter* w, unsigned char* out, size_t* at)
{
    if (static_cast<uint32_t>(w->low) < 0xFF000000u || (w->low >> 32) != 0) {
        const unsigned carry = static_cast<unsigned>(w->low >> 32);
        unsigned char b = w->cache;
        do {
            out[(*at)++] = static_cast<unsigned char>(b + carry);
            b = 0xFF;
        } while (--w->pending != 0);
        w->cache = static_cast<unsigned char>(w->low >> 24);
    }
    ++w->pending;
    w->low = (w->low & 0x00FFFFFFu) << 8;
}

void put_bit(RangeWriter* w, unsigned char* out, size_t* at, uint16_t* p, unsigned bit)
{
    const uint32_t bound = (w->range >> PROB_BITS) * *p;
    if (bit) {
        w->low += bound;
        w->range -= bound;
    } else {
        w->range = bound;
    }
    prob_update(p, bit);
    while (w->range < RANGE_TOP) {
        w->range <<= 8;
        shift_low(w, out, at);
    }
}

void reader_start(RangeReader* r, const unsigned char* in, size_t size, size_t at)
{
    r->at = at + CODER_START_BYTES;
    r->cut = r->at > size;
    r->code = 0;
    r->range = 0xFFFFFFFFu;
    if (!r->cut)
        for (size_t i = 1; i < CODER_START_BYTES; ++i)
            r->code = r->code << 8 | in[at + i];
}

unsigned get_bit(RangeReader* r, const unsigned char* in, size_t size, uint16_t* p)
{
    const uint32_t bound = (r->range >> PROB_BITS) * *p;
    unsigned bit;
    if (r->code < bound) {
        r->range = bound;
        bit = 0;
    } else {
        r->code -= bound;
        r->range -= bound;
        bit = 1;
    }
    prob_update(p, bit);
    while (r->range < RANGE_TOP) {
        r->range <<= 8;
        unsigned char b = 0;
        if (r->at < size)
            b = in[r->at];
        else
            r->cut = true;
        ++r->at;
        r->code = r->code << 8 | b;
    }
    return bit;
}

// Codes one frame's snapshot and moves the model on.
void frame_put(ReplayModel* m, RangeWriter* w, unsigned char* out, size_t* at, uint32_t word)
{
    const uint32_t before = model_number(*m, m->word);
    uint16_t* same = &m->same[before][run_class(m->run)];
    if (word == m->word) {
        put_bit(w, out, at, same, 0);
        ++m->run;
        return;
    }
    put_bit(w, out, at, same, 1);
    const uint32_t number = model_number(*m, word);
    uint32_t node = 1;
    for (int i = WHICH_BITS - 1; i >= 0; --i) {
        const unsigned bit = number >> i & 1u;
        put_bit(w, out, at, &m->which[before][node], bit);
        node = node << 1 | bit;
    }
    if (number == ESCAPE) {
        const uint32_t change = word ^ m->word;
        for (int i = 0; i < 32; ++i)
            put_bit(w, out, at, &m->flip[i], change >> i & 1u);
        if (m->known < ESCAPE)
            m->words[m->known++] = word;
    }
    m->word = word;
    m->run = 1;
}

enum FrameRead { FRAME_OK, FRAME_CUT, FRAME_BAD };

// Decodes one frame's snapshot into m->word. FRAME_BAD: a coding the writer never makes (a
// change to the same snapshot, a number not known yet, an escape to a known snapshot).
FrameRead frame_get(ReplayModel* m, RangeReader* r, const unsigned char* in, size_t size)
{
    const uint32_t before = model_number(*m, m->word);
    if (!get_bit(r, in, size, &m->same[before][run_class(m->run)])) {
        ++m->run;
        return r->cut ? FRAME_CUT : FRAME_OK;
    }
    uint32_t node = 1;
    for (int i = 0; i < WHICH_BITS; ++i)
        node = node << 1 | get_bit(r, in, size, &m->which[before][node]);
    const uint32_t number = node - REPLAY_WORDS;
    uint32_t word;
    if (number == ESCAPE) {
        uint32_t change = 0;
        for (int i = 0; i < 32; ++i)
            change |= static_cast<uint32_t>(get_bit(r, in, size, &m->flip[i])) << i;
        word = m->word ^ change;
        if (r->cut)
            return FRAME_CUT;
        if (model_number(*m, word) != ESCAPE)
            return FRAME_BAD;
        if (m->known < ESCAPE)
            m->words[m->known++] = word;
    } else {
        if (r->cut)
            return FRAME_CUT;
        if (number >= m->known)
            return FRAME_BAD;
        word = m->words[number];
    }
    if (word == m->word)
        return FRAME_BAD;
    m->word = word;
    m->run = 1;
    return FRAME_OK;
}

}  // namespace

ReplayStart replay_start_of(const World& w)
{
    ReplayStart s;
    s.game = w.game;
    s.drift = w.drift;
    s.frame_counter = w.frame_counter;
    return s;
}

bool recorder_make(Recorder* r)
{
    r->bytes = static_cast<unsigned char*>(malloc(REPLAY_MAX_BYTES));
    if (!r->bytes) {
        puts("klavix: no memory to record a replay");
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
    writer_start(&r->coder);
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
    if (r->written + r->coder.pending + FRAME_MOST_BYTES + ENDING_BYTES > REPLAY_MAX_BYTES) {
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
        RangeWriter ending = r->coder;
        for (size_t i = 0; i < ENDING_BYTES + 1; ++i)
            shift_low(&ending, r->bytes, &r->used);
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
    size_t at = REPLAY_HEADER_BYTES;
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
    size_t at = REPLAY_HEADER_BYTES;
    if (h.frames > 0) {
        ReplayModel m;
        model_reset(&m);
        RangeReader coder;
        reader_start(&coder, r->bytes, r->size, at);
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
    const uint32_t format = get32(bytes + FORMAT_AT);
    if (format > REPLAY_FORMAT) {
        snprintf(why, why_size, "format version %lu, newer than this game reads (%lu)",
                 static_cast<unsigned long>(format), static_cast<unsigned long>(REPLAY_FORMAT));
        return REPLAY_BAD;
    }
    if (format == 0) {
        snprintf(why, why_size, "format version 0, which no game wrote");
        return REPLAY_BAD;
    }
    if (size < REPLAY_HEADER_BYTES) {
        snprintf(why, why_size, "truncated inside its header (%lu of %lu bytes)",
                 static_cast<unsigned long>(size), static_cast<unsigned long>(REPLAY_HEADER_BYTES));
        return REPLAY_BAD;
    }
    ReplayHeader& h = r->header;
    header_get(bytes, &h);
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
    return format == 1 ? frames_check_v1(r, why, why_size) : frames_check(r, why, why_size);
}

void world_restore(World& w, const ReplayStart& s)
{
    w.game = s.game;
    w.drift = s.drift;
    w.window = window_rect();
    w.frame_counter = s.frame_counter;
    if (s.frame_counter < 2)
        return;  // the first two frames draw the base layer themselves, as after start-up
    // Mid-run, the screen around the window shows the frame picture and the side panels of the
    // last rally start, in both display buffers.
    if (w.out.playfield)
        SDL_FillRect(w.out.playfield, NULL, 0);
    for (int i = 0; i < 2; ++i) {
        base_layer(w.out.display, w.out.frame_picture);
        display_present(w.out.display);
    }
    side_panels(w.out.display, s.game.lives, w.out.frame_picture);
}

void playback_begin(Playback* p, const Replay* r)
{
    p->replay = r;
    p->at = REPLAY_HEADER_BYTES;
    p->played = 0;
    p->word = 0;
    p->run_left = 0;
    if (r->format != 1) {
        model_reset(&p->model);
        reader_start(&p->coder, r->bytes, r->size, REPLAY_HEADER_BYTES);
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
