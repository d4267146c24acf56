// The transport for network play: one peer over ENet's UDP, datagrams sent reliably or not as
// the caller asks, and the search of the local network for a host. It carries bytes: what they
// mean is the game's.
#pragma once

#include "platform/meet_client.h"
#include "platform/seal.h"

#include <stddef.h>
#include <stdint.h>

// The two datagrams of the search of the local network, which are the game's: a finder
// broadcasts ask followed by NET_NONCE_BYTES of its own drawing; a host without a peer answers
// that question with answer followed by the same bytes, and a finder takes only such an answer
// to a question it asked lately. The bytes stay the caller's.
struct NetBeacon {
    const unsigned char* ask;
    size_t ask_size;
    const unsigned char* answer;
    size_t answer_size;
};

enum {
    NET_NONCE_BYTES = 8,  // the random tail of a finder's question, echoed in the answer
    NET_TAG_BYTES = 4     // the keyed checksum every datagram of a connection carries
};

// How the two machines found a path to each other.
enum NetMet {
    NET_MET_DIRECT,   // the joiner connected to the address it was given or found
    NET_MET_PUNCHED,  // a meeting point named each to the other and both routers opened
    NET_MET_RELAYED   // the meeting point carries the match
};

struct _ENetHost;
struct _ENetPeer;
struct _ENetPacket;

enum NetEvent {
    NET_NOTHING,    // nothing more this frame
    NET_CONNECTED,  // a peer connected (the handshake is the game's to make)
    NET_PACKET,     // a datagram from the peer
    NET_GONE,       // the peer was lost, or left before the connection was bound
    NET_LEFT,       // the peer said goodbye under the connection's key
    NET_UNPROVEN    // the peer's first sealed packet did not open: its key is another
};

struct Net {
    _ENetHost* host;
    _ENetPeer* peer;  // the one peer, once connected
    bool hosting;
    int32_t dropped;  // datagrams that were not the peer's, or that its reader refused
    struct _ENetPacket* held;  // the last packet read, kept until the next poll
    int finder;        // the socket that asks the local network who hosts, or -1
    uint16_t find_port;
    uint32_t asked_ms;  // when it last asked
    NetBeacon beacon;   // what it asks and the answer it takes
    unsigned char nonces[4][NET_NONCE_BYTES];  // the tails of its latest questions, newest at asks % 4
    uint32_t asks;
    bool joining;       // a joiner's attempt is under way, since join_ms
    uint32_t join_ms;
    size_t largest;     // the largest packet the caller sends or takes; 0 leaves ENet's own limit
    Seal seal;          // the connection's exchange and its packets' keys, made anew at each connection
    uint32_t key[4];    // the connection's tag key, once bound
    bool bound;         // every datagram of the connection is checked under key
    bool sends_keyed;   // this side's datagrams carry the key's tag
    bool heard_keyed;   // the peer's have: nothing under the old tag is taken any more
    uint32_t least_trip;  // milliseconds: the least round trip of the connection's datagrams, or 0
    MeetClient meet;      // this machine's side of a meeting point, when it uses one
    int32_t met;          // NetMet of the connection
    uint32_t met_ms;      // how long the connection took to make, from the start of the join
    int32_t dialled;      // the MeetStep whose path a joiner last connected by, or MEET_OFF

    Net()
        : host(0), peer(0), hosting(false), dropped(0), held(0), finder(-1), find_port(0), asked_ms(0), asks(0),
          joining(false), join_ms(0), largest(0), bound(false), sends_keyed(false), heard_keyed(false), least_trip(0),
          met(NET_MET_DIRECT), met_ms(0), dialled(MEET_OFF)
    {
        beacon.ask = beacon.answer = 0;
        beacon.ask_size = beacon.answer_size = 0;
        key[0] = key[1] = key[2] = key[3] = 0;
    }
};

// Fills out with bytes from the system's random source; false when it has none. Called for
// the search's questions, and by the tests.
bool net_random(void* out, size_t size);

// Binds the connection to a tag key: a joiner tags its datagrams with it at once, a host once
// the joiner's first tagged datagram came; after the peer's first tagged datagram nothing else
// is taken. Called by net_poll when the peer's first sealed packet opened, on both sides, and
// by the tests.
void net_bind(Net* n, const uint32_t key[4]);

// Begins the connection's key exchange in mode (SealMode) with the secret given (size 0: none),
// writing this side's public element for its greeting. False when it cannot. Called by the
// handshake: the joiner's on connecting, the host's on the joiner's hello.
bool net_exchange(Net* n, int32_t mode, const unsigned char* secret, size_t size, unsigned char element[SEAL_ELEMENT_BYTES]);

// Ends the exchange with the peer's element: from now on every packet either way is sealed,
// and the first of the peer's that opens binds the datagrams' tags to the key. False for an
// element that makes no key. Called by the handshake on the peer's greeting, after the host's
// welcome went.
bool net_agree(Net* n, const unsigned char element[SEAL_ELEMENT_BYTES]);

// The tag of an ENet datagram under key (an untagged connection's with a null key), its own tag
// field counted as connect_id, as ENet checks it. Called by the transport, the network proxy
// and the tests.
uint32_t net_tag(const uint32_t* key, uint32_t connect_id, const unsigned char* datagram, size_t size);

// Where the tag of an ENet datagram lies, or 0 when it is too short to hold one. Called by the
// network proxy and the tests.
size_t net_tag_at(const unsigned char* datagram, size_t size);

// The length of the ENet command at d with the data that follows it, when all of it lies in
// the left bytes; 0 when it cannot be read. Called by the transport's walk of a datagram and by
// the network proxy.
size_t net_command_length(const unsigned char* d, size_t left);

// Listens on the port for one opponent, on every local address, answering the beacon's
// question while it has no peer. False after a line in why. Called by start-up for --host.
bool net_host(Net* n, uint16_t port, const NetBeacon& beacon, char* why, size_t capacity);

// Starts connecting to a host (a name or an IPv4 address); false after a line in why. Called by
// start-up for --join.
bool net_join(Net* n, const char* address, uint16_t port, char* why, size_t capacity);

// Opens a room at a meeting point (a name or an IPv4 address) for a host started with net_host,
// kept open while it hosts; false after a line in why. Called by start-up for --host with a
// meeting point.
bool net_meet_host(Net* n, const char* point, uint16_t point_port, char* why, size_t capacity);

// Starts joining the host waiting in a room at a meeting point: straight to it where both
// routers open, through the point where they do not; false after a line in why. Called by
// start-up for --join with a room's code.
bool net_meet_join(Net* n, const char* point, uint16_t point_port, uint32_t room, char* why, size_t capacity);

// The host's room at its meeting point, or 0 while the point has not given one. Called by
// network play for the host's code.
uint32_t net_meet_room(const Net* n);

// Why a meeting point ended the join (no such room; the point does not answer), or null.
const char* net_meet_trouble(const Net* n);

// Starts asking the local network who hosts on the port, by broadcast of the beacon's
// question; false after a line in why. Called by start-up for --join without an address.
bool net_find(Net* n, uint16_t port, const NetBeacon& beacon, char* why, size_t capacity);

// Asks again now and then and reads the answers, without waiting: true once a host answered,
// with its address in `found` (at least 16 bytes), and the asking is over. Called by network
// play once a frame while it looks for a host.
bool net_found(Net* n, char* found, size_t capacity);

// The next event, without waiting; a datagram of anyone but the peer is dropped and counted.
// A NET_PACKET's bytes are in data and size until the next poll, opened when the connection
// is sealed: a sealed packet that does not open is dropped and counted once the peer proved its
// key, and is NET_UNPROVEN before. A host without a peer
// answers finders' broadcasts on its port meanwhile. Called by wire_poll.
NetEvent net_poll(Net* n, const unsigned char** data, size_t* size);

// Sends bytes to the peer as one datagram: reliably and in order, or unsequenced and perhaps
// lost; sealed once the exchange is made. Called by wire_send.
void net_send(Net* n, const unsigned char* data, size_t size, bool reliable);

// Drops the peer, telling it; a host listens again. Called when the handshake fails or the
// peer went silent.
void net_drop(Net* n);

// Says goodbye with the bytes given (none when size is 0), waits up to a second for the peer to
// acknowledge them, and closes everything. Called by wire_close and the tests.
void net_close(Net* n, const unsigned char* bye, size_t size);

// The least round trip the connection's datagrams took so far, each measured from its own
// leaving (a datagram lost and sent again adds nothing), in milliseconds; 0 before any came
// back. Called by network play when the handshake is made.
uint32_t net_round_trip(const Net* n);

// The peer's address as text. Called for the lines that name it.
void net_peer_name(const Net* n, char* out, size_t capacity);
