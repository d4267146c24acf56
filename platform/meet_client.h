// A machine's side of a meeting point: a host keeps its room open and opens its router toward
// the joiner the point names; a joiner asks for the room, and once the host's datagrams come
// through its own router, connects straight to the host, or else asks the point to relay. No
// sockets here: the transport sends what it is given and hands in what the point answers, so
// every step is tried with the time handed in.
#pragma once

#include "platform/meet_wire.h"

#include <stddef.h>
#include <stdint.h>

enum MeetStep {
    MEET_OFF,
    MEET_OPENING,       // host: asks for a room
    MEET_WAITING,       // host: has its room, kept open
    MEET_ASKING,        // joiner: asks who waits in the room
    MEET_PUNCHING,      // joiner: sends to the host's public address until the host's come through
    MEET_DIRECT,        // joiner: the host's datagrams came through: connect straight to it
    MEET_RELAY_ASKING,  // joiner: no direct path opened in time; asks the point to relay
    MEET_RELAYED,       // joiner: connect to the point, which relays
    MEET_REFUSED        // the point has no such room, or no room to give
};

enum MeetEvent {
    MEET_NOTHING,
    MEET_GOT_ROOM,      // host: the room's number is known (meet_client's room)
    MEET_GOT_JOINER,    // host: the point named a joiner; its router is being opened toward it
    MEET_GO_DIRECT,     // joiner: connect to the host's public address (peer_*)
    MEET_GO_RELAYED,    // joiner: connect to the point
    MEET_GOT_REFUSED    // the point refused: no such room
};

enum {
    MEET_RETRY_MS = 500,     // a request unanswered for this long goes again
    MEET_KEEP_MS = 15000,    // a host's room, and a relay, are asked for again this often
    MEET_PUNCH_MS = 100,     // datagrams toward the other machine's router this often
    MEET_DIRECT_MS = 2000,   // a direct path that has not opened by then never will: relay
    MEET_ASK_TRIES = 20,     // a point that answers none of these requests is not there
    MEET_SHORT_PUNCHES = 3   // the first datagrams toward the other machine live 2, 3 and 4 hops
};

struct MeetClient {
    int32_t step;          // MeetStep
    bool hosting;
    uint32_t point;        // the point's IPv4 address, host order
    uint16_t point_port;
    uint32_t room;
    unsigned char nonce[MEET_NONCE_BYTES];  // the tail of this machine's requests
    uint32_t sent_ms;      // when the last request went
    int32_t tries;         // requests sent without an answer
    uint32_t since_ms;     // when the step began
    uint32_t peer;         // the other machine's public address and port as the point saw them
    uint16_t peer_port;
    uint32_t mine;         // this machine's, as the point saw them
    uint16_t mine_port;
    uint32_t punched_ms;   // when the last datagram toward the other machine went, and
    uint32_t punch_until;  // until when they go (a host: after the point named its joiner)
    int32_t punches;       // datagrams sent toward the other machine since the point named it
    bool heard_point;

    MeetClient()
        : step(MEET_OFF), hosting(false), point(0), point_port(0), room(0), sent_ms(0), tries(0), since_ms(0), peer(0),
          peer_port(0), mine(0), mine_port(0), punched_ms(0), punch_until(0), punches(0), heard_point(false)
    {
        for (int i = 0; i < MEET_NONCE_BYTES; ++i)
            nonce[i] = 0;
    }
};

// One datagram to send: to an IPv4 address and port (host order), with a time to live of its
// own, or 0 for the system's.
struct MeetSend {
    uint32_t to;
    uint16_t to_port;
    int32_t ttl;
    unsigned char bytes[MEET_ASK_BYTES];
    size_t size;
};

// A host asks the point for a room; nonce: random bytes, the tail of its requests.
void meet_client_host(MeetClient* c, uint32_t point, uint16_t point_port, const unsigned char nonce[MEET_NONCE_BYTES],
                      uint32_t now);

// A joiner asks the point for the host waiting in room.
void meet_client_join(MeetClient* c, uint32_t point, uint16_t point_port, uint32_t room,
                      const unsigned char nonce[MEET_NONCE_BYTES], uint32_t now);

// A datagram of the meeting point's kind from an address: the point's answers, or the other
// machine's datagrams that open the routers. Anything else, from anyone else, changes nothing.
MeetEvent meet_client_take(MeetClient* c, uint32_t from, uint16_t from_port, const unsigned char* data, size_t size,
                           uint32_t now);

// What goes out now, one datagram a call, until false; and the steps that time moves on (a
// joiner whose direct path did not open asks for the relay). Called by the transport every poll.
bool meet_client_due(MeetClient* c, uint32_t now, MeetSend* out);

// Whether the point has stopped answering: a request sent MEET_ASK_TRIES times, unanswered.
bool meet_client_lost(const MeetClient* c);
