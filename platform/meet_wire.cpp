// The meeting point's datagrams, written and read in one place.
#include "platform/meet_wire.h"

#include <string.h>

// Turns a MeetMessage into a datagram of fixed size and back, high byte first on any machine. Both
// directions share one set of offsets and one test for requests, which picks 32 bytes or 24, so a
// layout change must keep meet_encode and meet_parse in step.
const unsigned char MEET_MAGIC[MEET_MAGIC_BYTES] = {0xFF, 0x4B, 0x6D, 0x01};

namespace {

// Each offset is the one before plus that field's width: the nonce's 8 bytes from 9 put the
// address at 17, and the port ends at 23, leaving 1 padding byte in an answer and 9 in a request.
enum { AT_KIND = 4, AT_ROOM = 5, AT_NONCE = 9, AT_ADDRESS = 17, AT_PORT = 21, ANSWER_END = 23 };

bool is_request(int32_t kind)
{
    return kind == MEET_OPEN || kind == MEET_ASK || kind == MEET_RELAY || kind == MEET_PUNCH;
}

void put32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

uint32_t get32(const unsigned char* p)
{
    // Widened before the shift: as a plain int, a byte of 0x80 or more would run into the sign
    // bit.
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

}  // namespace

bool meet_is_ours(const unsigned char* data, size_t size)
{
    return size >= MEET_MAGIC_BYTES && memcmp(data, MEET_MAGIC, MEET_MAGIC_BYTES) == 0;
}

size_t meet_encode(const MeetMessage& m, unsigned char* out, size_t capacity)
{
    if (m.kind < MEET_OPEN || m.kind > MEET_PUNCH)
        return 0;
    const size_t size = is_request(m.kind) ? MEET_ASK_BYTES : MEET_ANSWER_BYTES;
    if (capacity < size)
        return 0;
    // Clears the padding as well, since meet_parse refuses a datagram whose padding is not zero.
    memset(out, 0, size);
    memcpy(out, MEET_MAGIC, MEET_MAGIC_BYTES);
    out[AT_KIND] = static_cast<unsigned char>(m.kind);
    put32(out + AT_ROOM, m.room);
    memcpy(out + AT_NONCE, m.nonce, MEET_NONCE_BYTES);
    put32(out + AT_ADDRESS, m.address);
    out[AT_PORT] = static_cast<unsigned char>(m.port >> 8);
    out[AT_PORT + 1] = static_cast<unsigned char>(m.port);
    return size;
}

bool meet_parse(const unsigned char* data, size_t size, MeetMessage* m)
{
    if (!meet_is_ours(data, size) || size < ANSWER_END)
        return false;
    const int32_t kind = data[AT_KIND];
    if (kind < MEET_OPEN || kind > MEET_PUNCH)
        return false;
    if (size != (is_request(kind) ? static_cast<size_t>(MEET_ASK_BYTES) : static_cast<size_t>(MEET_ANSWER_BYTES)))
        return false;
    for (size_t i = ANSWER_END; i < size; ++i)
        if (data[i] != 0)
            return false;
    // Stored before the last check, so a false return can still leave *m changed.
    m->kind = kind;
    m->room = get32(data + AT_ROOM);
    memcpy(m->nonce, data + AT_NONCE, MEET_NONCE_BYTES);
    m->address = get32(data + AT_ADDRESS);
    m->port = static_cast<uint16_t>(data[AT_PORT] << 8 | data[AT_PORT + 1]);
    // A request carries no address: the meeting point takes the one it came from.
    if (is_request(kind) && (m->address != 0 || m->port != 0))
        return false;
    return true;
}
