// The meeting point's datagrams: what a host, a joiner and the meeting point say to each other
// to find each other's public address and port, and to ask for a relay. Shared by the game's
// transport and the meeting point program, so both read and write them with one coder.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum {
    MEET_PORT = 27651,       // the port a meeting point listens on unless told another
    MEET_NONCE_BYTES = 8,    // a request's random tail, echoed in the answers it brings
    MEET_ASK_BYTES = 32,     // every request is padded to this, more than any answer: a meeting
                             // point never sends more bytes than it was sent
    MEET_ANSWER_BYTES = 24,
    MEET_MAGIC_BYTES = 4
};

// The first bytes of every meeting point datagram. ENet's own datagrams never begin so: their
// first two bytes name a peer, and 0xFF4B is no peer a two-player game has.
extern const unsigned char MEET_MAGIC[MEET_MAGIC_BYTES];

enum MeetKind {
    MEET_OPEN = 1,     // host -> point: open a room (room 0), or keep the one named open
    MEET_ROOM = 2,     // point -> host: the room, and the host's public address as the point sees it
    MEET_ASK = 3,      // joiner -> point: who waits in this room?
    MEET_PEER = 4,     // point -> host and joiner: the other one's public address
    MEET_RELAY = 5,    // host or joiner -> point: carry our datagrams through you (sent again to keep it)
    MEET_RELAYING = 6, // point -> the asker: it does
    MEET_NO_ROOM = 7,  // point -> the asker: no such room, or no room to be had
    MEET_PUNCH = 8     // host <-> joiner: opens each one's router toward the other; the point drops it
};

struct MeetMessage {
    int32_t kind;       // MeetKind
    uint32_t room;      // 0 in an OPEN asking for a new room
    unsigned char nonce[MEET_NONCE_BYTES];  // the request's; an answer echoes the one it answers
    uint32_t address;   // ROOM, PEER: an IPv4 address, host order
    uint16_t port;      // ROOM, PEER
};

// Whether a datagram is the meeting point's rather than ENet's.
bool meet_is_ours(const unsigned char* data, size_t size);

// Writes a message in the wire's form (requests padded to MEET_ASK_BYTES); returns its size,
// or 0 when it does not fit. Called by the game's transport, the meeting point and the tests.
size_t meet_encode(const MeetMessage& m, unsigned char* out, size_t capacity);

// Reads a message; false for anything that is not exactly one of a known kind and size.
bool meet_parse(const unsigned char* data, size_t size, MeetMessage* m);
