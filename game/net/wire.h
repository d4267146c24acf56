// Network play's packets: their kinds and fields, the one writer and the one reader of their
// bytes, and the game's side of the transport (a packet sent, a packet received and checked).
#pragma once

#include "platform/net.h"

#include <stddef.h>
#include <stdint.h>

enum {
    NET_PORT = 27650,        // the port a host listens on unless told another
    NET_WORDS_MAX = 48,      // presses one packet carries
    NET_VERSION_BYTES = 16,  // the game's version, NUL-padded
    NET_PACKET_MAX = 3 + 10 + 4 * NET_WORDS_MAX + 16,
    NET_STATE_VALUES = 20,    // a state's numbers: the rules' state, the score, the stand's frames, the presses' hash
    NET_TRAILS_MAX = 253 * 224,  // trail pixels a state carries: the playfield's, at most
    NET_KEPT = 128,           // the host's newest confirmed frames as its replay holds them, in a state
    NET_STATE_MAX = 3 + 4 + 4 * NET_STATE_VALUES + 4 + 4 + 5 * NET_KEPT + 3 * NET_TRAILS_MAX,
    NET_DATAGRAM_MAX = NET_STATE_MAX + SEAL_BYTES  // the largest packet as the transport carries it, sealed
};

enum NetKind {
    NET_HELLO = 1,    // the joiner's version and rules
    NET_WELCOME = 2,  // the host's, when they agree
    NET_REFUSE = 3,   // the host's, when they do not
    NET_PRESSES = 4,  // presses, acknowledgement, a confirmed frame's hash, the clock
    NET_BYE = 5,      // the peer leaves
    NET_FIND = 6,     // a joiner's broadcast: who hosts here? with a random tail
    NET_HERE = 7,     // a waiting host's answer, with the question's tail
    NET_STATE = 8,    // the host's state after a confirmed frame, for a joiner gone astray
    NET_CONFIRM = 9   // each side's first sealed packet: it holds the exchange's key
};

enum NetKeptKind {
    NET_KEPT_STAND = 1,  // a frame of a stand after a crash: no rules ran, the replay leaves it out
    NET_KEPT_ENDED = 2,  // the match ended in the frame
    NET_KEPT_ON = 4,     // a match or its countdown is under way after the frame
    NET_KEPT_KINDS = 7
};

struct NetPacket {
    int32_t kind;  // NetKind
    // NET_HELLO, NET_WELCOME, NET_REFUSE
    char version[NET_VERSION_BYTES + 1];  // NUL-terminated
    uint32_t rules;  // a hash of the rules' constants
    // NET_HELLO, NET_WELCOME: the key exchange's mode (SealMode, the joiner's) and the sender's
    // public element
    int32_t mode;
    unsigned char element[SEAL_ELEMENT_BYTES];
    // NET_FIND, NET_HERE: the question's random tail
    uint32_t token[2];
    // NET_PRESSES
    int32_t ack;        // the sender holds the receiver's presses for the frames before this
    int32_t first;      // the frame of words[0]
    int32_t count;      // words carried, 0 to NET_WORDS_MAX
    int32_t lead;       // the sender's frame less the peer's frames it holds, -128 to 127
    uint32_t words[NET_WORDS_MAX];
    int32_t confirmed;  // the sender's newest confirmed frame, or -1
    uint32_t hash;      // its state's hash
    uint32_t stamp;     // the sender's clock in milliseconds
    uint32_t echo;      // the newest stamp the sender has received, for the round trip
    // NET_STATE: the frame is in confirmed
    int32_t values[NET_STATE_VALUES];
    int32_t trail_count;
    int32_t kept_from;  // the frame of kept[0]: the host's frames up to the state's, as recorded
    uint32_t kept[NET_KEPT];          // each frame's snapshot
    unsigned char kept_kinds[NET_KEPT];  // NetKeptKind bits of each frame
    const unsigned char* trails;  // 3 bytes a pixel, inside the datagram until the next wire_poll
};

// Writes a packet in the wire's form; returns its size, or 0 for a packet that cannot be sent.
// Called by wire_send, the network proxy and the tests.
size_t net_encode(const NetPacket& p, unsigned char* out, size_t capacity);

// Reads one packet from the wire; false for anything that is not exactly a packet of a known
// kind and size with values in range. The only reader of a packet's bytes. Called by
// wire_poll, the network proxy, the fuzzer and the tests.
bool net_parse(const unsigned char* data, size_t size, NetPacket* p);

// The LAN search's two datagrams, a joiner's question and a waiting host's answer, for
// net_host and net_find. Called by network play's start and the tests.
NetBeacon wire_beacon();

// The next event, without waiting; a datagram that net_parse refuses is dropped and counted in
// the transport's dropped. Called by network play until it returns NET_NOTHING, once a frame.
NetEvent wire_poll(Net* n, NetPacket* p);

// Sends a packet to the peer: the handshake's kinds and states reliably, presses unreliably.
// Called by network play.
void wire_send(Net* n, const NetPacket& p);

// Tells the peer goodbye and closes the transport. Called when a network match or the game ends.
void wire_close(Net* n);
