// The keys of a network connection and the seal on its game packets: a key exchange in the
// handshake (with a join code's secret, one that leaves an attacker in the middle one guess per
// try), and each packet encrypted and authenticated under its direction's key, with a window
// against packets sent again by someone else.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum {
    SEAL_ELEMENT_BYTES = 32,  // a public element of the exchange, as the greetings carry it
    SEAL_COUNTER_BYTES = 8,   // the packet's number in its direction, in front
    SEAL_MAC_BYTES = 16,      // the authentication tag, behind
    SEAL_BYTES = SEAL_COUNTER_BYTES + SEAL_MAC_BYTES,  // what a seal adds to a packet
    SEAL_WINDOW = 1024,       // counters behind the newest still taken once each
    SEAL_SECRET_MAX = 32      // the longest secret the exchange takes
};

enum SealMode {
    SEAL_PLAIN = 0,  // no shared secret: an exchange that stops readers of the wire only
    SEAL_CODE = 1    // a join code's secret: the exchange needs it on both sides
};

struct Seal {
    bool joiner;     // this side joined: its packets go under the joiner's key
    int32_t mode;    // SealMode
    uint32_t session;  // a number both sides know before the exchange, in its hashes
    unsigned char scalar[32];  // this side's secret of the exchange
    unsigned char generator[32];
    unsigned char element[SEAL_ELEMENT_BYTES];  // this side's public element
    bool keyed;      // the exchange is made: packets both ways are sealed
    bool proven;     // a packet of the peer's opened: it holds the same key
    unsigned char out_key[32];  // this side's packets
    unsigned char in_key[32];   // the peer's
    uint32_t tag_key[4];        // the transport's tag on every datagram
    uint64_t sent;     // the counter of the last packet sealed
    uint64_t newest;   // the newest counter opened, 0 before any
    uint32_t seen[SEAL_WINDOW / 32];  // the counters opened below newest: bit k, newest - k

    Seal();
};

// Starts an exchange: draws this side's secret and makes its public element in mode, from the
// secret (SEAL_CODE: size bytes, none for a side that has no code: its key then matches no
// peer's) and the session's number. False when the system gives no random numbers or the
// secret is too long. Called by the transport when the handshake begins, on both sides.
bool seal_begin(Seal* s, bool joiner, int32_t mode, const unsigned char* secret, size_t size, uint32_t session);

// Ends an exchange with the peer's public element: the keys of both directions and the tag's.
// False for an element that is not one, or makes no key (the identity). Called by the
// transport on the peer's greeting.
bool seal_agree(Seal* s, const unsigned char peer[SEAL_ELEMENT_BYTES]);

// Seals size bytes of in into out (size + SEAL_BYTES of room; out may not be in) under the
// next counter. Called by the transport for every packet it sends once keyed, and the tests.
void seal_close(Seal* s, const unsigned char* in, size_t size, unsigned char* out);

// Opens a sealed packet in place: true when its tag checks out and its counter was not taken
// before and is not too far behind; its bytes are then at data + SEAL_COUNTER_BYTES, size -
// SEAL_BYTES of them. A packet refused changes nothing. Called by the transport for every
// packet once keyed, and the tests.
bool seal_open(Seal* s, unsigned char* data, size_t size);
