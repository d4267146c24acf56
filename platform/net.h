// The transport for network play: one peer over ENet's UDP, datagrams sent reliably or not as
// the caller asks, and the search of the local network for a host. It carries bytes: what they
// mean is the game's.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The two datagrams of the search of the local network, which are the game's: a finder
// broadcasts ask; a host without a peer answers exactly those bytes with answer, and a finder
// takes exactly answer as a host's. The bytes stay the caller's.
struct NetBeacon {
    const unsigned char* ask;
    size_t ask_size;
    const unsigned char* answer;
    size_t answer_size;
};

struct _ENetHost;
struct _ENetPeer;
struct _ENetPacket;

enum NetEvent {
    NET_NOTHING,    // nothing more this frame
    NET_CONNECTED,  // a peer connected (the handshake is the game's to make)
    NET_PACKET,     // a datagram from the peer
    NET_GONE        // the peer left or was lost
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

    Net() : host(0), peer(0), hosting(false), dropped(0), held(0), finder(-1), find_port(0), asked_ms(0)
    {
        beacon.ask = beacon.answer = 0;
        beacon.ask_size = beacon.answer_size = 0;
    }
};

// Listens on the port for one opponent, on every local address, answering the beacon's
// question while it has no peer. False after a line in why. Called by start-up for --host.
bool net_host(Net* n, uint16_t port, const NetBeacon& beacon, char* why, size_t capacity);

// Starts connecting to a host (a name or an IPv4 address); false after a line in why. Called by
// start-up for --join.
bool net_join(Net* n, const char* address, uint16_t port, char* why, size_t capacity);

// Starts asking the local network who hosts on the port, by broadcast of the beacon's
// question; false after a line in why. Called by start-up for --join without an address.
bool net_find(Net* n, uint16_t port, const NetBeacon& beacon, char* why, size_t capacity);

// Asks again now and then and reads the answers, without waiting: true once a host answered,
// with its address in `found` (at least 16 bytes), and the asking is over. Called by network
// play once a frame while it looks for a host.
bool net_found(Net* n, char* found, size_t capacity);

// The next event, without waiting; a datagram of anyone but the peer is dropped and counted.
// A NET_PACKET's bytes are in data and size until the next poll. A host without a peer
// answers finders' broadcasts on its port meanwhile. Called by wire_poll.
NetEvent net_poll(Net* n, const unsigned char** data, size_t* size);

// Sends bytes to the peer as one datagram: reliably and in order, or unsequenced and perhaps
// lost. Called by wire_send.
void net_send(Net* n, const unsigned char* data, size_t size, bool reliable);

// Drops the peer, telling it; a host listens again. Called when the handshake fails or the
// peer went silent.
void net_drop(Net* n);

// Says goodbye with the bytes given (none when size is 0), gives them a moment to leave and
// closes everything. Called by wire_close and the tests.
void net_close(Net* n, const unsigned char* bye, size_t size);

// The peer's address as text. Called for the lines that name it.
void net_peer_name(const Net* n, char* out, size_t capacity);
