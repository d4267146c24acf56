// Network play's packets on the wire. Multi-byte values go least significant byte first,
// written and read a byte at a time, so no machine reads them unaligned.
#include "game/net/wire.h"

#include "game/rules/bytes.h"

#include <string.h>

namespace {

const unsigned char MAGIC[2] = {'K', 'X'};
const size_t HEADER = 3;
const size_t HANDSHAKE_SIZE = HEADER + NET_VERSION_BYTES + 4 + 1 + SEAL_ELEMENT_BYTES;
const size_t BEACON_SIZE = HEADER + NET_NONCE_BYTES;
// 29 bytes without the words; with all 48 it comes to 221, which is NET_PACKET_MAX.
const size_t PRESSES_FIXED = HEADER + 10 + 16;  // ack, first, count, lead; confirmed, hash, stamp, echo
// Each kept frame takes five bytes: four for its snapshot and one for its kind bits.
const size_t STATE_FIXED = HEADER + 4 + 4 * NET_STATE_VALUES + 4 + 4 + 5 * NET_KEPT;  // frame, values, pixels, kept
// Frames beyond any match: a larger number is not a frame but a fault or an attack.
const int32_t FRAME_MAX = 1 << 30;
const unsigned char FIND[HEADER] = {'K', 'X', NET_FIND};
const unsigned char HERE[HEADER] = {'K', 'X', NET_HERE};

// Moves the caller's pointer on by four and checks no bounds: net_encode compares the whole size
// with the capacity before the first write.
void put32(unsigned char*& o, uint32_t v)
{
    le32_put(o, v);
    o += 4;
}

// Checks no bounds either, so net_parse has to establish the datagram's size before each run of
// reads.
uint32_t get32(const unsigned char*& i)
{
    const uint32_t v = le32_get(i);
    i += 4;
    return v;
}

// Frames travel as unsigned words, so one with its top bit set comes back negative and is refused
// here, except -1 where lowest allows it.
bool frame_in_range(int32_t f, int32_t lowest)
{
    return f >= lowest && f < FRAME_MAX;
}

}  // namespace

// Works out the size and checks the fields first, then writes, so a return of 0 leaves out
// untouched. The fields must go out in the order net_parse reads them.
size_t net_encode(const NetPacket& p, unsigned char* out, size_t capacity)
{
    size_t size = HEADER;
    if (p.kind == NET_HELLO || p.kind == NET_WELCOME || p.kind == NET_REFUSE)
        size = HANDSHAKE_SIZE;
    else if (p.kind == NET_PRESSES) {
        // The lead travels in one byte with 128 added: -128 goes as 0 and 127 as 255. Anything
        // outside would wrap to another lead.
        if (p.count < 0 || p.count > NET_WORDS_MAX || p.lead < -128 || p.lead > 127)
            return 0;
        size = PRESSES_FIXED + 4 * static_cast<size_t>(p.count);
    } else if (p.kind == NET_STATE) {
        if (p.trail_count < 0 || p.trail_count > NET_TRAILS_MAX || (p.trail_count > 0 && !p.trails))
            return 0;
        size = STATE_FIXED + 3 * static_cast<size_t>(p.trail_count);
    } else if (p.kind == NET_FIND || p.kind == NET_HERE)
        size = BEACON_SIZE;
    else if (p.kind != NET_BYE && p.kind != NET_CONFIRM)
        return 0;
    // This holds for a refusal too: net_parse checks the mode of all three handshake kinds.
    if (size == HANDSHAKE_SIZE && p.mode != SEAL_PLAIN && p.mode != SEAL_CODE)
        return 0;
    if (size > capacity)
        return 0;
    unsigned char* o = out;
    *o++ = MAGIC[0];
    *o++ = MAGIC[1];
    *o++ = static_cast<unsigned char>(p.kind);
    if (size == HANDSHAKE_SIZE) {
        // A version that fills all its bytes goes without a NUL. A shorter one needs the zeros
        // laid down first, since net_parse refuses anything but zeros after the end.
        const size_t n = strnlen(p.version, NET_VERSION_BYTES);
        memset(o, 0, NET_VERSION_BYTES);
        memcpy(o, p.version, n);
        o += NET_VERSION_BYTES;
        put32(o, p.rules);
        *o++ = static_cast<unsigned char>(p.mode);
        memcpy(o, p.element, SEAL_ELEMENT_BYTES);
    } else if (size == BEACON_SIZE) {
        put32(o, p.token[0]);
        put32(o, p.token[1]);
    } else if (p.kind == NET_PRESSES) {
        put32(o, static_cast<uint32_t>(p.ack));
        put32(o, static_cast<uint32_t>(p.first));
        *o++ = static_cast<unsigned char>(p.count);
        *o++ = static_cast<unsigned char>(p.lead + 128);
        for (int32_t k = 0; k < p.count; ++k)
            put32(o, p.words[k]);
        put32(o, static_cast<uint32_t>(p.confirmed));
        put32(o, p.hash);
        put32(o, p.stamp);
        put32(o, p.echo);
    } else if (p.kind == NET_STATE) {
        put32(o, static_cast<uint32_t>(p.confirmed));
        for (int k = 0; k < NET_STATE_VALUES; ++k)
            put32(o, static_cast<uint32_t>(p.values[k]));
        put32(o, static_cast<uint32_t>(p.trail_count));
        put32(o, static_cast<uint32_t>(p.kept_from));
        for (int k = 0; k < NET_KEPT; ++k)
            put32(o, p.kept[k]);
        memcpy(o, p.kept_kinds, NET_KEPT);
        o += NET_KEPT;
        // With no pixels trails may be null, so the copy is skipped.
        if (p.trail_count > 0)
            memcpy(o, p.trails, 3 * static_cast<size_t>(p.trail_count));
    }
    return size;
}

// Fills p as it reads, so after a false return p may hold part of a refused packet and must not be
// used.
bool net_parse(const unsigned char* data, size_t size, NetPacket* p)
{
    if (!data || size < HEADER || size > NET_STATE_MAX || data[0] != MAGIC[0] || data[1] != MAGIC[1])
        return false;
    const unsigned char* i = data + 2;
    p->kind = *i++;
    switch (p->kind) {
    case NET_HELLO:
    case NET_WELCOME:
    case NET_REFUSE: {
        if (size != HANDSHAKE_SIZE)
            return false;
        bool ended = false;
        for (int k = 0; k < NET_VERSION_BYTES; ++k) {
            // A space is refused as well, being 0x20. "1.2" followed by zeros passes, while a
            // character after the first zero does not.
            const unsigned char c = i[k];
            if (c == 0)
                ended = true;
            else if (ended || c < 0x21 || c > 0x7E)
                return false;  // printable, then padding: it goes into a line on the screen
            p->version[k] = static_cast<char>(c);
        }
        p->version[NET_VERSION_BYTES] = '\0';
        i += NET_VERSION_BYTES;
        p->rules = get32(i);
        p->mode = *i++;
        memcpy(p->element, i, SEAL_ELEMENT_BYTES);
        return p->version[0] != '\0' && (p->mode == SEAL_PLAIN || p->mode == SEAL_CODE);
    }
    case NET_PRESSES: {
        if (size < PRESSES_FIXED)
            return false;
        p->ack = static_cast<int32_t>(get32(i));
        p->first = static_cast<int32_t>(get32(i));
        // Read from an unsigned byte, the count cannot be negative, so only its upper limit needs
        // a check.
        p->count = *i++;
        p->lead = static_cast<int32_t>(*i++) - 128;
        // The size must match exactly before any word is read: a count of 2 needs 29 + 8 = 37
        // bytes.
        if (p->count > NET_WORDS_MAX || size != PRESSES_FIXED + 4 * static_cast<size_t>(p->count))
            return false;
        for (int32_t k = 0; k < p->count; ++k)
            p->words[k] = get32(i);
        p->confirmed = static_cast<int32_t>(get32(i));
        p->hash = get32(i);
        p->stamp = get32(i);
        p->echo = get32(i);
        // The order matters: first is known to be below FRAME_MAX before count is added, so the
        // sum cannot overflow.
        return frame_in_range(p->ack, 0) && frame_in_range(p->first, 0) && frame_in_range(p->first + p->count, 0) &&
               frame_in_range(p->confirmed, -1);
    }
    case NET_STATE: {
        if (size < STATE_FIXED)
            return false;
        p->confirmed = static_cast<int32_t>(get32(i));
        for (int k = 0; k < NET_STATE_VALUES; ++k)
            p->values[k] = static_cast<int32_t>(get32(i));
        const uint32_t count = get32(i);
        // The count is compared while still unsigned, so a huge value cannot slip by as a negative
        // one, and the limit comes before the multiplication.
        if (count > NET_TRAILS_MAX || size != STATE_FIXED + 3 * static_cast<size_t>(count))
            return false;
        p->trail_count = static_cast<int32_t>(count);
        p->kept_from = static_cast<int32_t>(get32(i));
        for (int k = 0; k < NET_KEPT; ++k)
            p->kept[k] = get32(i);
        for (int k = 0; k < NET_KEPT; ++k) {
            p->kept_kinds[k] = *i++;
            // NET_KEPT_KINDS is all three bits together, so a larger byte carries an unknown bit.
            if (p->kept_kinds[k] > NET_KEPT_KINDS)
                return false;
        }
        // Points into the datagram without copying; the size check above guarantees that exactly
        // three bytes for each pixel follow.
        p->trails = i;
        return frame_in_range(p->confirmed, 0) && frame_in_range(p->kept_from, 0) && p->kept_from <= p->confirmed;
    }
    case NET_FIND:
    case NET_HERE:
        if (size != BEACON_SIZE)
            return false;
        p->token[0] = get32(i);
        p->token[1] = get32(i);
        return true;
    case NET_BYE:
    case NET_CONFIRM:
        return size == HEADER;
    default:
        return false;
    }
}

// Both arrays last as long as the program, so the pointers stay valid after the return. They hold
// just the three header bytes, without the random tail.
NetBeacon wire_beacon()
{
    NetBeacon b;
    b.ask = FIND;
    b.ask_size = sizeof FIND;
    b.answer = HERE;
    b.answer_size = sizeof HERE;
    return b;
}

// Goes on past refused datagrams, so a bad one does not look like the end of the queue to the
// caller. p holds a packet only when NET_PACKET is returned; other events pass through as they
// came.
NetEvent wire_poll(Net* n, NetPacket* p)
{
    const unsigned char* data = NULL;
    size_t size = 0;
    NetEvent e;
    while ((e = net_poll(n, &data, &size)) == NET_PACKET) {
        if (net_parse(data, size, p))
            return NET_PACKET;
        ++n->dropped;
    }
    return e;
}

void wire_send(Net* n, const NetPacket& p)
{
    if (!n->peer)
        return;
    // Being static, the buffer is shared by all calls, so two threads must not send at once.
    static unsigned char out[NET_STATE_MAX];  // a state is too large for the stack
    const size_t size = net_encode(p, out, sizeof out);
    if (size == 0)
        return;
    // The last argument asks for reliable delivery, which everything but presses gets.
    net_send(n, out, size, p.kind != NET_PRESSES);
}

void wire_close(Net* n)
{
    const unsigned char bye[HEADER] = {MAGIC[0], MAGIC[1], NET_BYE};
    net_close(n, bye, sizeof bye);
}
