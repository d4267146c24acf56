// A replay's frames as bytes, both ways.
#include "game/replay/replay_code.h"

namespace {

// Snapshots become coded bits and come back. frame_put and frame_get take one path through the
// model: a bit for whether the snapshot stays, then WHICH_BITS bits for the next one's number,
// then 32 flip bits after an escape. put_bit and get_bit adapt each probability alike, so both
// sides must start from model_reset and use the probabilities in the same order. number_get shares
// nothing with the model or the coder.
const size_t LONGEST_NUMBER = 5;  // bytes of a 32-bit LEB128 number

// The range coder: probabilities of a 0 in PROB_BITS bits, moved 1/2^PROB_MOVE of the way
// towards each bit coded.
const int PROB_BITS = 11;
const uint16_t PROB_HALF = 1u << (PROB_BITS - 1);
const int PROB_MOVE = 4;
const uint32_t RANGE_TOP = 1u << 24;
const uint32_t ESCAPE = REPLAY_WORDS - 1;
const int WHICH_BITS = 6;  // REPLAY_WORDS is 2^WHICH_BITS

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
    // Runs 0 and 1 give class 0, 2 gives 1, 3 gives 2, and 4 or more give 3; run is 0 only until
    // the first frame.
    const uint32_t most = REPLAY_RUN_CLASSES;
    return run == 0 ? 0 : (run > most ? most : run) - 1;
}

void prob_update(uint16_t* p, unsigned bit)
{
    // The shift rounds down, so from PROB_HALF a probability stays between 15 and 2033 and never
    // reaches 0 or 2048, where one bit would have no range left.
    if (bit)
        *p = static_cast<uint16_t>(*p - (*p >> PROB_MOVE));
    else
        *p = static_cast<uint16_t>(*p + (((1u << PROB_BITS) - *p) >> PROB_MOVE));
}

// Passes the top byte of low on, once no carry can change it: held back while it is 0xFF.
void shift_low(RangeWriter* w, unsigned char* out, size_t* at)
{
    // A top byte of 0xFF without a carry is only counted, as a later carry would still turn it to
    // 0. With cache 0x12 and pending 2, a carry writes 0x13 0x00.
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

unsigned get_bit(RangeReader* r, const unsigned char* in, size_t size, uint16_t* p)
{
    const uint32_t bound = (r->range >> PROB_BITS) * *p;
    unsigned bit;
    // code is the offset from the writer's low, so the same bound splits it: below is a 0, the
    // rest a 1.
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

}  // namespace

NumberRead number_get(const unsigned char* p, size_t size, size_t* at, uint32_t* v)
{
    uint32_t value = 0;
    for (size_t i = 0; i < LONGEST_NUMBER; ++i) {
        if (*at >= size)
            return NUMBER_CUT;
        const unsigned char b = p[(*at)++];
        // The fifth byte has room for bits 28 to 31 only; a larger one would overflow or ask for a
        // sixth.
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

void range_writer_start(RangeWriter* w)
{
    w->low = 0;
    w->range = 0xFFFFFFFFu;
    w->pending = 1;
    w->cache = 0;
}

void range_reader_start(RangeReader* r, const unsigned char* in, size_t size, size_t at)
{
    r->at = at + CODER_START_BYTES;
    r->cut = r->at > size;
    r->code = 0;
    r->range = 0xFFFFFFFFu;
    if (!r->cut)
        for (size_t i = 1; i < CODER_START_BYTES; ++i)
            r->code = r->code << 8 | in[at + i];
}

void frame_put(ReplayModel* m, RangeWriter* w, unsigned char* out, size_t* at, uint32_t word)
{
    // ESCAPE too when the last snapshot came after the list was full; such snapshots share one set
    // of probabilities.
    const uint32_t before = model_number(*m, m->word);
    uint16_t* same = &m->same[before][run_class(m->run)];
    if (word == m->word) {
        put_bit(w, out, at, same, 0);
        ++m->run;
        return;
    }
    put_bit(w, out, at, same, 1);
    const uint32_t number = model_number(*m, word);
    // node walks a binary tree from 1, so each bit's probability depends on the bits above it:
    // number 5 visits 1, 2, 4, 8, 17, 34 and ends at 69, REPLAY_WORDS + 5.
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
        // Tested before the faults, since the zeros read past the end may decode to anything.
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
    // An escape with no bit flipped gets this far when the list is full and lacks the last
    // snapshot.
    if (word == m->word)
        return FRAME_BAD;
    m->word = word;
    m->run = 1;
    return FRAME_OK;
}

void range_writer_end(RangeWriter w, unsigned char* out, size_t* at)
{
    // One call passes on the cached byte and four pass on low's; by the last, low is 0, so no 0xFF
    // stays held.
    for (size_t i = 0; i < CODER_ENDING_BYTES + 1; ++i)
        shift_low(&w, out, at);
}
