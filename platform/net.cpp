// The transport for network play over ENet, and the search of the local network by broadcast.
#include "platform/net.h"

#include <enet/enet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

namespace {

const enet_uint8 CHANNEL_HANDSHAKE = 0;
const enet_uint8 CHANNEL_PRESSES = 1;
const enet_uint32 FIND_EVERY_MS = 250;
const size_t FIND_READ_MAX = 221;  // a finder reads no larger datagram: no answer is one
const enet_uint32 JOIN_WAIT_MS = 10000;  // a joiner gives up a silent host after this
const int NONCES = 4;                    // questions a finder takes answers to: the last second's
const enet_uint32 CLOSE_WAIT_MS = 1000;  // the longest a goodbye waits to be acknowledged
const enet_uint32 BYE_COPY_MS = 40;      // how often it goes again meanwhile
const enet_uint32 GOODBYE = 1;           // what a disconnect carries when the peer left

bool initialised = false;

// The beacon of the host that answers finders: ENet's intercept is given no pointer of ours,
// and a program hosts once at a time.
NetBeacon answering;

// The Net whose host ENet is serving: its checksum is given no pointer of ours either, so every
// call into ENet that may send or receive names its Net here first (a thread's own, for tests
// that run two ends at once).
__thread Net* serving = NULL;
// The tag of the datagram the intercept let through, for ENet's own comparison after it.
__thread enet_uint32 passed_tag = 0;

// SipHash-2-4, fed a piece at a time, for the datagrams' tags.
struct Sip {
    uint64_t v0, v1, v2, v3;
    uint64_t tail;  // bytes not yet a whole word
    size_t length;
};

uint64_t rotate(uint64_t x, int b)
{
    return (x << b) | (x >> (64 - b));
}

void sip_round(Sip& s)
{
    s.v0 += s.v1;
    s.v1 = rotate(s.v1, 13);
    s.v1 ^= s.v0;
    s.v0 = rotate(s.v0, 32);
    s.v2 += s.v3;
    s.v3 = rotate(s.v3, 16);
    s.v3 ^= s.v2;
    s.v0 += s.v3;
    s.v3 = rotate(s.v3, 21);
    s.v3 ^= s.v0;
    s.v2 += s.v1;
    s.v1 = rotate(s.v1, 17);
    s.v1 ^= s.v2;
    s.v2 = rotate(s.v2, 32);
}

void sip_word(Sip& s, uint64_t m)
{
    s.v3 ^= m;
    sip_round(s);
    sip_round(s);
    s.v0 ^= m;
}

// Without a key, the fixed zero key: a check against damage, not against anyone.
void sip_start(Sip& s, const uint32_t* key)
{
    const uint64_t k0 = key ? (static_cast<uint64_t>(key[1]) << 32 | key[0]) : 0;
    const uint64_t k1 = key ? (static_cast<uint64_t>(key[3]) << 32 | key[2]) : 0;
    s.v0 = k0 ^ 0x736f6d6570736575ULL;
    s.v1 = k1 ^ 0x646f72616e646f6dULL;
    s.v2 = k0 ^ 0x6c7967656e657261ULL;
    s.v3 = k1 ^ 0x7465646279746573ULL;
    s.tail = 0;
    s.length = 0;
}

void sip_add(Sip& s, const unsigned char* data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        s.tail |= static_cast<uint64_t>(data[i]) << (8 * (s.length & 7));
        if ((++s.length & 7) == 0) {
            sip_word(s, s.tail);
            s.tail = 0;
        }
    }
}

// The first 32 bits, in the byte order ENet's own checksum keeps on the wire.
enet_uint32 sip_end(Sip& s)
{
    sip_word(s, s.tail | static_cast<uint64_t>(s.length & 0xFF) << 56);
    s.v2 ^= 0xFF;
    for (int i = 0; i < 4; ++i)
        sip_round(s);
    const uint64_t h = s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
    return ENET_HOST_TO_NET_32(static_cast<enet_uint32>(h));
}

// ENet's checksum: on sending, the tag under this side's current key (ENet has put the
// connection's id in the tag's place); on receiving, the intercept has checked the datagram
// already and ENet compares what it passed.
enet_uint32 ENET_CALLBACK tag_buffers(const ENetBuffer* buffers, size_t count)
{
    Net* n = serving;
    if (n && n->host && count == 1 && buffers[0].data == n->host->receivedData)
        return passed_tag;
    Sip s;
    sip_start(s, n && n->sends_keyed ? n->key : NULL);
    for (size_t i = 0; i < count; ++i)
        sip_add(s, static_cast<const unsigned char*>(buffers[i].data), buffers[i].dataLength);
    return sip_end(s);
}

uint16_t big16(const unsigned char* b)
{
    return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

// Whether a datagram's commands include a disconnect, or cannot be walked; the least round trip
// its acknowledgements tell goes to least. ENet's own acknowledgement of each datagram names the
// moment that datagram left, so a datagram sent again is measured from its own leaving.
bool walk(const unsigned char* d, size_t size, size_t at, uint32_t* least)
{
    bool goodbye = false;
    while (at + sizeof(ENetProtocolCommandHeader) <= size) {
        const enet_uint8 command = d[at] & ENET_PROTOCOL_COMMAND_MASK;
        const size_t length = net_command_length(d + at, size - at);
        if (length == 0)
            return true;
        goodbye = goodbye || command == ENET_PROTOCOL_COMMAND_DISCONNECT;
        if (command == ENET_PROTOCOL_COMMAND_ACKNOWLEDGE) {
            const uint32_t trip = (enet_time_get() - big16(d + at + offsetof(ENetProtocolAcknowledge, receivedSentTime))) & 0xFFFF;
            if (trip < 10000 && (*least == 0 || trip < *least))
                *least = trip > 0 ? trip : 1;
        }
        at += length;
    }
    return goodbye;
}

// Whether this side has nothing left for the peer to send or to see acknowledged. ENet's queues
// of what waits to go differ between the versions the desktop and the ports build with: one
// queue from 1.3.14 on, with the reliable sends that wait for room apart from 1.3.18 on.
bool all_sent(ENetPeer* p)
{
    if (!enet_list_empty(&p->sentReliableCommands))
        return false;
#if ENET_VERSION >= ENET_VERSION_CREATE(1, 3, 18)
    return enet_list_empty(&p->outgoingCommands) && enet_list_empty(&p->outgoingSendReliableCommands);
#elif ENET_VERSION >= ENET_VERSION_CREATE(1, 3, 14)
    return enet_list_empty(&p->outgoingCommands);
#else
    return enet_list_empty(&p->outgoingReliableCommands) && enet_list_empty(&p->outgoingUnreliableCommands);
#endif
}

void unbind(Net* n)
{
    n->bound = n->sends_keyed = n->heard_keyed = false;
    n->least_trip = 0;
    n->seal = Seal();
}

// Whether a datagram is a host's answer to one of the finder's latest questions.
bool answers(const Net* n, const unsigned char* data, size_t size)
{
    const NetBeacon& b = n->beacon;
    if (!b.answer || size != b.answer_size + NET_NONCE_BYTES || memcmp(data, b.answer, b.answer_size) != 0)
        return false;
    for (uint32_t i = 0; i < n->asks && i < static_cast<uint32_t>(NONCES); ++i)
        if (memcmp(data + b.answer_size, n->nonces[(n->asks - i) % NONCES], NET_NONCE_BYTES) == 0)
            return true;
    return false;
}

bool start(char* why, size_t capacity)
{
    uint32_t probe;
    if (!net_random(&probe, sizeof probe)) {
        snprintf(why, capacity, "the system gives no random numbers to bind a connection with: no network play");
        return false;
    }
    if (!initialised && enet_initialize() != 0) {
        snprintf(why, capacity, "the network library could not start");
        return false;
    }
    initialised = true;
    return true;
}

// A host without a peer answers a finder's question on its own port. Every other datagram goes
// to ENet only under the right tag: the untagged one until the connection is bound, the key's
// from then on, and during the switch the old one only until the peer's first under the key.
// So once the peer has tagged, nothing from anyone without the key reaches ENet, and an ENet
// disconnect after that is the peer's own or its silence, never a forger's; in the switch an
// untagged goodbye is not taken either.
int ENET_CALLBACK intercept(ENetHost* host, ENetEvent*)
{
    unsigned char* d = host->receivedData;
    const size_t size = host->receivedDataLength;
    if (answering.ask && size == answering.ask_size + NET_NONCE_BYTES && memcmp(d, answering.ask, answering.ask_size) == 0) {
        if (host->connectedPeers == 0) {
            ENetBuffer b[2];
            b[0].data = const_cast<unsigned char*>(answering.answer);
            b[0].dataLength = answering.answer_size;
            b[1].data = d + answering.ask_size;
            b[1].dataLength = NET_NONCE_BYTES;
            enet_socket_send(host->socket, &host->receivedAddress, b, 2);
        }
        return 1;
    }
    Net* n = serving;
    if (!n || n->host != host)
        return 1;
    // A meeting point's answers, and the other machine's datagrams that open the routers: never
    // ENet's, and never the game's.
    if (meet_is_ours(d, size)) {
        if (n->meet.step != MEET_OFF)
            meet_client_take(&n->meet, ENET_NET_TO_HOST_32(host->receivedAddress.host), host->receivedAddress.port, d,
                             size, enet_time_get());
        return 1;
    }
    const size_t at = net_tag_at(d, size);
    const unsigned id = at ? big16(d) & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK) : 0;
    if (!at || (id != ENET_PROTOCOL_MAXIMUM_PEER_ID && id >= host->peerCount)) {
        ++n->dropped;
        return 1;
    }
    const uint32_t connect_id = id == ENET_PROTOCOL_MAXIMUM_PEER_ID ? 0 : host->peers[id].connectID;
    enet_uint32 tag;
    memcpy(&tag, d + at, sizeof tag);
    const bool keyed = n->bound && net_tag(n->key, connect_id, d, size) == tag;
    bool plain = !keyed && !n->heard_keyed && net_tag(NULL, connect_id, d, size) == tag;
    uint32_t trip = n->least_trip;
    if ((keyed || plain) && walk(d, size, at + NET_TAG_BYTES, &trip) && plain && n->bound)
        plain = false;
    if (!keyed && !plain) {
        ++n->dropped;
        return 1;
    }
    if (keyed)
        n->heard_keyed = n->sends_keyed = true;
    n->least_trip = trip;
    passed_tag = tag;
    return 0;
}

// Sets up a host of ours: the tags, the largest packet, the first Net it serves.
void take_host(Net* n, ENetHost* host)
{
    n->host = host;
    serving = n;
    host->checksum = tag_buffers;
    host->intercept = intercept;
    if (n->largest > 0) {
        host->maximumPacketSize = n->largest;
        // Room for a few of the largest at once, reassembled or not yet read.
        host->maximumWaitingData = 4 * n->largest;
    }
    unbind(n);
}

// An IPv4 address or a name, for a meeting point; false after a line in why.
bool point_address(const char* point, uint16_t port, ENetAddress* a, char* why, size_t capacity)
{
    if (enet_address_set_host(a, point) != 0) {
        snprintf(why, capacity, "cannot find the meeting point %s", point);
        return false;
    }
    a->port = port;
    return true;
}

// A joiner's ENet host, on a port of the system's choosing; false after a line in why.
bool joiner_host(Net* n, char* why, size_t capacity)
{
    ENetHost* host = enet_host_create(NULL, 1, 2, 0, 0);
    if (!host) {
        snprintf(why, capacity, "cannot open a network socket");
        return false;
    }
    n->hosting = false;
    take_host(n, host);
    return true;
}

void dial(Net* n, enet_uint32 host, enet_uint16 port)
{
    enet_peer_reset(&n->host->peers[0]);
    ENetAddress a;
    a.host = host;
    a.port = port;
    ENetPeer* attempt = enet_host_connect(n->host, &a, 2, 0);
    if (attempt)
        enet_peer_timeout(attempt, 0, 2 * JOIN_WAIT_MS, 2 * JOIN_WAIT_MS);
}

// The meeting point's side of a poll: what is due goes out from ENet's own socket, so that the
// routers open for the port ENet uses; a joiner connects by the path the point's answers opened.
// NET_GONE when a joiner's point refused or never answered.
NetEvent meet_step(Net* n)
{
    MeetClient* c = &n->meet;
    if (c->step == MEET_OFF)
        return NET_NOTHING;
    MeetSend s;
    while (meet_client_due(c, enet_time_get(), &s)) {
        ENetAddress a;
        a.host = ENET_HOST_TO_NET_32(s.to);
        a.port = s.to_port;
        ENetBuffer b;
        b.data = s.bytes;
        b.dataLength = s.size;
        int ttl = 0;
        socklen_t length = sizeof ttl;
        const bool short_lived = s.ttl > 0 && getsockopt(n->host->socket, IPPROTO_IP, IP_TTL, &ttl, &length) == 0;
        if (short_lived)
            setsockopt(n->host->socket, IPPROTO_IP, IP_TTL, &s.ttl, sizeof s.ttl);
        enet_socket_send(n->host->socket, &a, &b, 1);
        if (short_lived)
            setsockopt(n->host->socket, IPPROTO_IP, IP_TTL, &ttl, sizeof ttl);
    }
    if (n->hosting || n->peer || !n->joining)
        return NET_NOTHING;
    if (c->step == MEET_REFUSED || meet_client_lost(c)) {
        n->joining = false;
        return NET_GONE;
    }
    if ((c->step == MEET_DIRECT || c->step == MEET_RELAYED) && n->dialled != c->step) {
        n->dialled = c->step;
        if (c->step == MEET_DIRECT)
            dial(n, ENET_HOST_TO_NET_32(c->peer), c->peer_port);
        else
            dial(n, ENET_HOST_TO_NET_32(c->point), c->point_port);
    }
    return NET_NOTHING;
}

// How a new connection's peer was reached, and how long it took.
void note_path(Net* n, const ENetPeer* p)
{
    const MeetClient& c = n->meet;
    const enet_uint32 now = enet_time_get();
    const uint32_t from = ENET_NET_TO_HOST_32(p->address.host);
    n->met = NET_MET_DIRECT;
    if (c.step != MEET_OFF && from == c.point && p->address.port == c.point_port)
        n->met = NET_MET_RELAYED;
    else if (c.step != MEET_OFF && from == c.peer && p->address.port == c.peer_port)
        n->met = NET_MET_PUNCHED;
    // A joiner counts from its start; a host from when the point named its joiner.
    n->met_ms = !n->hosting ? now - n->join_ms : c.punch_until != 0 ? now - (c.punch_until - MEET_DIRECT_MS) : 0;
}

}  // namespace

bool net_meet_host(Net* n, const char* point, uint16_t point_port, char* why, size_t capacity)
{
    ENetAddress a;
    unsigned char nonce[MEET_NONCE_BYTES];
    if (!n->host || !point_address(point, point_port, &a, why, capacity))
        return false;
    if (!net_random(nonce, sizeof nonce)) {
        snprintf(why, capacity, "the system gives no random numbers to ask a meeting point with");
        return false;
    }
    meet_client_host(&n->meet, ENET_NET_TO_HOST_32(a.host), a.port, nonce, enet_time_get());
    return true;
}

bool net_meet_join(Net* n, const char* point, uint16_t point_port, uint32_t room, char* why, size_t capacity)
{
    ENetAddress a;
    unsigned char nonce[MEET_NONCE_BYTES];
    if (!start(why, capacity) || !point_address(point, point_port, &a, why, capacity))
        return false;
    if (!net_random(nonce, sizeof nonce)) {
        snprintf(why, capacity, "the system gives no random numbers to ask a meeting point with");
        return false;
    }
    if (!joiner_host(n, why, capacity))
        return false;
    n->dialled = MEET_OFF;
    meet_client_join(&n->meet, ENET_NET_TO_HOST_32(a.host), a.port, room, nonce, enet_time_get());
    n->joining = true;
    n->join_ms = enet_time_get();
    return true;
}

uint32_t net_meet_room(const Net* n)
{
    return n->meet.hosting && n->meet.step == MEET_WAITING ? n->meet.room : 0;
}

const char* net_meet_trouble(const Net* n)
{
    if (n->meet.step == MEET_REFUSED)
        return n->meet.hosting ? "the meeting point has no room to give" : "the meeting point has no such room: is the code right?";
    if (meet_client_lost(&n->meet))
        return "the meeting point does not answer";
    return NULL;
}

bool net_random(void* out, size_t size)
{
    const int f = open("/dev/urandom", O_RDONLY);
    if (f < 0)
        return false;
    size_t got = 0;
    while (got < size) {
        const ssize_t r = read(f, static_cast<unsigned char*>(out) + got, size - got);
        if (r <= 0)
            break;
        got += static_cast<size_t>(r);
    }
    close(f);
    return got == size;
}

void net_bind(Net* n, const uint32_t key[4])
{
    memcpy(n->key, key, sizeof n->key);
    n->bound = true;
    n->heard_keyed = false;
    // The joiner's tag can be checked at once: the host knows the key before the joiner can.
    // The host's must wait for the joiner's first, or ENet might send again a lost welcome under
    // a key the joiner cannot know yet.
    n->sends_keyed = !n->hosting;
}

bool net_exchange(Net* n, int32_t mode, const unsigned char* secret, size_t size, unsigned char element[SEAL_ELEMENT_BYTES])
{
    // ENet's connection id is drawn by the joiner and known to both sides before a greeting.
    const uint32_t session = n->peer ? n->peer->connectID : 0;
    if (!seal_begin(&n->seal, !n->hosting, mode, secret, size, session))
        return false;
    memcpy(element, n->seal.element, SEAL_ELEMENT_BYTES);
    return true;
}

bool net_agree(Net* n, const unsigned char element[SEAL_ELEMENT_BYTES])
{
    return seal_agree(&n->seal, element);
}

size_t net_tag_at(const unsigned char* datagram, size_t size)
{
    if (size < 2)
        return 0;
    const size_t at = big16(datagram) & ENET_PROTOCOL_HEADER_FLAG_SENT_TIME ? sizeof(ENetProtocolHeader)
                                                                              : offsetof(ENetProtocolHeader, sentTime);
    return size < at + NET_TAG_BYTES ? 0 : at;
}

size_t net_command_length(const unsigned char* d, size_t left)
{
    if (left < sizeof(ENetProtocolCommandHeader))
        return 0;
    const enet_uint8 command = d[0] & ENET_PROTOCOL_COMMAND_MASK;
    const size_t length = enet_protocol_command_size(command);
    if (length == 0 || length > left)
        return 0;
    size_t data = 0;
    if (command == ENET_PROTOCOL_COMMAND_SEND_RELIABLE)
        data = big16(d + offsetof(ENetProtocolSendReliable, dataLength));
    else if (command == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE)
        data = big16(d + offsetof(ENetProtocolSendUnreliable, dataLength));
    else if (command == ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED)
        data = big16(d + offsetof(ENetProtocolSendUnsequenced, dataLength));
    else if (command == ENET_PROTOCOL_COMMAND_SEND_FRAGMENT || command == ENET_PROTOCOL_COMMAND_SEND_UNRELIABLE_FRAGMENT)
        data = big16(d + offsetof(ENetProtocolSendFragment, dataLength));
    return length + data <= left ? length + data : 0;
}

uint32_t net_tag(const uint32_t* key, uint32_t connect_id, const unsigned char* datagram, size_t size)
{
    const size_t at = net_tag_at(datagram, size);
    if (!at)
        return 0;
    unsigned char id[NET_TAG_BYTES];
    memcpy(id, &connect_id, sizeof id);  // in ENet's place and order
    Sip s;
    sip_start(s, key);
    sip_add(s, datagram, at);
    sip_add(s, id, sizeof id);
    sip_add(s, datagram + at + NET_TAG_BYTES, size - at - NET_TAG_BYTES);
    return sip_end(s);
}

bool net_host(Net* n, uint16_t port, const NetBeacon& beacon, char* why, size_t capacity)
{
    if (!start(why, capacity))
        return false;
    ENetAddress a;
    a.host = ENET_HOST_ANY;
    a.port = port;
    ENetHost* host = enet_host_create(&a, 1, 2, 0, 0);
    if (!host) {
        snprintf(why, capacity, "cannot listen on port %u: is another game using it?", static_cast<unsigned>(port));
        return false;
    }
    n->hosting = true;
    take_host(n, host);
    n->beacon = beacon;
    answering = beacon;
    return true;
}

bool net_join(Net* n, const char* address, uint16_t port, char* why, size_t capacity)
{
    if (!start(why, capacity))
        return false;
    ENetAddress a;
    if (enet_address_set_host(&a, address) != 0) {
        snprintf(why, capacity, "cannot find the host %s", address);
        return false;
    }
    a.port = port;
    if (!joiner_host(n, why, capacity))
        return false;
    ENetPeer* attempt = enet_host_connect(n->host, &a, 2, 0);
    if (!attempt) {
        snprintf(why, capacity, "cannot connect to %s", address);
        return false;
    }
    // ENet asks again meanwhile, so a host started a few seconds later is still joined; the wait
    // is the joiner's own, not ENet's, which ends only at its next resend.
    enet_peer_timeout(attempt, 0, 2 * JOIN_WAIT_MS, 2 * JOIN_WAIT_MS);
    n->joining = true;
    n->join_ms = enet_time_get();
    return true;
}

bool net_find(Net* n, uint16_t port, const NetBeacon& beacon, char* why, size_t capacity)
{
    if (!start(why, capacity))
        return false;
    ENetSocket s = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
    if (s == ENET_SOCKET_NULL) {
        snprintf(why, capacity, "cannot open a network socket");
        return false;
    }
    enet_socket_set_option(s, ENET_SOCKOPT_BROADCAST, 1);
    enet_socket_set_option(s, ENET_SOCKOPT_NONBLOCK, 1);
    n->finder = s;
    n->beacon = beacon;
    n->find_port = port;
    n->asked_ms = enet_time_get() - FIND_EVERY_MS;
    return true;
}

bool net_found(Net* n, char* found, size_t capacity)
{
    if (n->finder == ENET_SOCKET_NULL)
        return false;
    const enet_uint32 now = enet_time_get();
    if (now - n->asked_ms >= FIND_EVERY_MS) {
        n->asked_ms = now;
        unsigned char* nonce = n->nonces[(n->asks + 1) % NONCES];
        if (net_random(nonce, NET_NONCE_BYTES)) {
            ++n->asks;
            ENetBuffer b[2];
            b[0].data = const_cast<unsigned char*>(n->beacon.ask);
            b[0].dataLength = n->beacon.ask_size;
            b[1].data = nonce;
            b[1].dataLength = NET_NONCE_BYTES;
            ENetAddress to;
            to.host = ENET_HOST_BROADCAST;
            to.port = n->find_port;
            // A network not up yet fails the send: the next question may find it up.
            enet_socket_send(n->finder, &to, b, 2);
        }
    }
    // A few datagrams a frame at most: anyone on the network can send to this socket.
    for (int i = 0; i < 8; ++i) {
        unsigned char in[FIND_READ_MAX];
        ENetBuffer r;
        r.data = in;
        r.dataLength = sizeof in;
        ENetAddress from;
        const int got = enet_socket_receive(n->finder, &from, &r, 1);
        if (got <= 0)
            break;
        if (answers(n, in, static_cast<size_t>(got)) && enet_address_get_host_ip(&from, found, capacity) == 0) {
            enet_socket_destroy(n->finder);
            n->finder = ENET_SOCKET_NULL;
            return true;
        }
    }
    return false;
}

NetEvent net_poll(Net* n, const unsigned char** data, size_t* size)
{
    if (!n->host)
        return NET_NOTHING;
    serving = n;
    if (n->held) {
        enet_packet_destroy(n->held);
        n->held = NULL;
    }
    if (meet_step(n) == NET_GONE)
        return NET_GONE;
    if (n->joining && enet_time_get() - n->join_ms >= JOIN_WAIT_MS) {
        n->joining = false;
        enet_peer_reset(&n->host->peers[0]);
        return NET_GONE;
    }
    ENetEvent e;
    while (enet_host_service(n->host, &e, 0) > 0) {
        switch (e.type) {
        case ENET_EVENT_TYPE_CONNECT:
            // A new connection, a new exchange: an earlier match's keys are worth nothing.
            n->bound = n->sends_keyed = n->heard_keyed = false;
            n->seal = Seal();
            note_path(n, e.peer);
            n->joining = false;
            n->peer = e.peer;
            // Whether a peer is still there is the game's to judge, by the frames it moves on;
            // ENet's own timeout is only the backstop. At two seconds it cut connections that
            // were merely slow: on a loaded machine one lost reliable datagram's resend waits
            // longer than that, where ENet's estimate of the round trip has grown.
            enet_peer_timeout(e.peer, 0, 5000, 10000);
            // Presses are few and small, and each packet repeats the unacknowledged ones: ENet's
            // own throttle, which drops unreliable packets when round trips grow, would only
            // lose what the game needs most on a poor network.
            enet_peer_throttle_configure(e.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
            return NET_CONNECTED;
        case ENET_EVENT_TYPE_DISCONNECT: {
            // The peer's tagged goodbye or its silence (the intercept lets no other disconnect
            // through once the connection is bound). The next connection starts untagged.
            const bool keyed = n->heard_keyed;
            if (e.peer == n->peer || n->host->connectedPeers == 0)
                unbind(n);
            // A joiner's one attempt that no host answered is gone as well.
            if (e.peer != n->peer && (n->hosting || n->peer))
                break;
            n->joining = false;
            n->peer = NULL;
            // ENet forgets what the peer sent but the game has not read yet when the disconnect
            // comes, its goodbye among them: the disconnect says goodbye itself, counted only
            // when it came under the key.
            return e.data == GOODBYE && keyed ? NET_LEFT : NET_GONE;
        }
        case ENET_EVENT_TYPE_RECEIVE: {
            if (e.peer == n->peer && !n->seal.keyed) {
                n->held = e.packet;  // read until the next poll
                *data = e.packet->data;
                *size = e.packet->dataLength;
                return NET_PACKET;
            }
            if (e.peer == n->peer && seal_open(&n->seal, e.packet->data, e.packet->dataLength)) {
                // The peer holds the key: its datagrams' tags go under it from now on.
                if (!n->bound)
                    net_bind(n, n->seal.tag_key);
                n->held = e.packet;
                *data = e.packet->data + SEAL_COUNTER_BYTES;
                *size = e.packet->dataLength - SEAL_BYTES;
                return NET_PACKET;
            }
            if (e.peer == n->peer && !n->seal.proven) {
                enet_packet_destroy(e.packet);
                return NET_UNPROVEN;
            }
            enet_packet_destroy(e.packet);
            ++n->dropped;
            break;
        }
        default:
            break;
        }
    }
    return NET_NOTHING;
}

void net_send(Net* n, const unsigned char* data, size_t size, bool reliable)
{
    if (!n->peer || size == 0)
        return;
    serving = n;
    const enet_uint32 flags = reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED;
    ENetPacket* packet = n->seal.keyed ? enet_packet_create(NULL, size + SEAL_BYTES, flags) : enet_packet_create(data, size, flags);
    if (packet && n->seal.keyed)
        seal_close(&n->seal, data, size, packet->data);
    if (packet && enet_peer_send(n->peer, reliable ? CHANNEL_HANDSHAKE : CHANNEL_PRESSES, packet) != 0)
        enet_packet_destroy(packet);
    enet_host_flush(n->host);
}

void net_drop(Net* n)
{
    if (n->peer) {
        serving = n;
        // After what was sent to it: a refusal must reach the peer before the goodbye. The key
        // stays until the peer is gone, so that it can check the goodbye.
        enet_peer_disconnect_later(n->peer, 0);
        enet_host_flush(n->host);
        n->peer = NULL;
    }
}

void net_close(Net* n, const unsigned char* bye, size_t size)
{
    if (n->finder != ENET_SOCKET_NULL) {
        enet_socket_destroy(n->finder);
        n->finder = ENET_SOCKET_NULL;
    }
    if (!n->host)
        return;
    serving = n;
    if (n->held) {
        enet_packet_destroy(n->held);
        n->held = NULL;
    }
    if (n->peer) {
        // The goodbye goes reliably, and copies unsequenced one every few hundredths of a second
        // until it is acknowledged, since ENet waits longer after each loss before it sends a
        // reliable packet again; then the disconnect, which says goodbye as well. A second at
        // most: one datagram lost on the way must not turn a player who left into one who went
        // silent.
        net_send(n, bye, size, true);
        ENetEvent e;
        const enet_uint32 from = enet_time_get();
        enet_uint32 copied = from;
        bool gone = false, said = false;
        while (!gone && enet_time_get() - from < CLOSE_WAIT_MS && enet_host_service(n->host, &e, 5) >= 0) {
            if (e.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(e.packet);
            ENetPeer* p = n->peer;
            gone = e.type == ENET_EVENT_TYPE_DISCONNECT || p->state == ENET_PEER_STATE_DISCONNECTED ||
                   p->state == ENET_PEER_STATE_ZOMBIE;
            if (gone || said)
                continue;
            if (all_sent(p)) {
                enet_peer_disconnect_later(p, GOODBYE);
                said = true;
            } else if (enet_time_get() - copied >= BYE_COPY_MS) {
                copied = enet_time_get();
                net_send(n, bye, size, false);
            }
        }
        n->peer = NULL;
    }
    enet_host_destroy(n->host);
    n->host = NULL;
    unbind(n);
    if (serving == n)
        serving = NULL;
}

uint32_t net_round_trip(const Net* n)
{
    return n->least_trip;
}

void net_peer_name(const Net* n, char* out, size_t capacity)
{
    if (!n->peer || enet_address_get_host_ip(&n->peer->address, out, capacity) != 0)
        snprintf(out, capacity, "the peer");
}
