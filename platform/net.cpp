// The transport for network play over ENet. Multi-byte values go on the wire least significant
// byte first, written and read a byte at a time, so no machine reads them unaligned.
#include "platform/net.h"

#include "game/rules/bytes.h"

#include <enet/enet.h>
#include <stdio.h>
#include <string.h>

namespace {

const unsigned char MAGIC[2] = {'K', 'X'};
const enet_uint8 CHANNEL_HANDSHAKE = 0;
const enet_uint8 CHANNEL_PRESSES = 1;
const size_t HEADER = 3;
const size_t HANDSHAKE_SIZE = HEADER + NET_VERSION_BYTES + 4;
const size_t PRESSES_FIXED = HEADER + 10 + 16;  // ack, first, count, lead; confirmed, hash, stamp, echo
const size_t STATE_FIXED = HEADER + 4 + 4 * NET_STATE_VALUES + 4 + 4 + 5 * NET_KEPT;  // frame, values, pixels, kept
// Frames beyond any match: a larger number is not a frame but a fault or an attack.
const int32_t FRAME_MAX = 1 << 30;
const enet_uint32 FIND_EVERY_MS = 250;
const enet_uint32 JOIN_WAIT_MS = 10000;  // a joiner gives up a silent host after this, at ENet's next resend

bool initialised = false;

void put32(unsigned char*& o, uint32_t v)
{
    le32_put(o, v);
    o += 4;
}

uint32_t get32(const unsigned char*& i)
{
    const uint32_t v = le32_get(i);
    i += 4;
    return v;
}

bool frame_in_range(int32_t f, int32_t lowest)
{
    return f >= lowest && f < FRAME_MAX;
}

bool start(char* why, size_t capacity)
{
    if (!initialised && enet_initialize() != 0) {
        snprintf(why, capacity, "the network library could not start");
        return false;
    }
    initialised = true;
    return true;
}

// A host without a peer answers a finder's broadcast on its own port; everything else goes to
// ENet, which drops what is not its protocol.
int ENET_CALLBACK intercept(ENetHost* host, ENetEvent*)
{
    NetPacket p;
    if (!net_parse(host->receivedData, host->receivedDataLength, &p) || p.kind != NET_FIND)
        return 0;
    if (host->connectedPeers == 0) {
        unsigned char out[HEADER];
        p.kind = NET_HERE;
        const size_t size = net_encode(p, out, sizeof out);
        ENetBuffer b;
        b.data = out;
        b.dataLength = size;
        enet_socket_send(host->socket, &host->receivedAddress, &b, 1);
    }
    return 1;
}

}  // namespace

size_t net_encode(const NetPacket& p, unsigned char* out, size_t capacity)
{
    size_t size = HEADER;
    if (p.kind == NET_HELLO || p.kind == NET_WELCOME || p.kind == NET_REFUSE)
        size = HANDSHAKE_SIZE;
    else if (p.kind == NET_PRESSES) {
        if (p.count < 0 || p.count > NET_WORDS_MAX || p.lead < -128 || p.lead > 127)
            return 0;
        size = PRESSES_FIXED + 4 * static_cast<size_t>(p.count);
    } else if (p.kind == NET_STATE) {
        if (p.trail_count < 0 || p.trail_count > NET_TRAILS_MAX || (p.trail_count > 0 && !p.trails))
            return 0;
        size = STATE_FIXED + 3 * static_cast<size_t>(p.trail_count);
    } else if (p.kind != NET_BYE && p.kind != NET_FIND && p.kind != NET_HERE)
        return 0;
    if (size > capacity)
        return 0;
    unsigned char* o = out;
    *o++ = MAGIC[0];
    *o++ = MAGIC[1];
    *o++ = static_cast<unsigned char>(p.kind);
    if (size == HANDSHAKE_SIZE) {
        const size_t n = strnlen(p.version, NET_VERSION_BYTES);
        memset(o, 0, NET_VERSION_BYTES);
        memcpy(o, p.version, n);
        o += NET_VERSION_BYTES;
        put32(o, p.rules);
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
        if (p.trail_count > 0)
            memcpy(o, p.trails, 3 * static_cast<size_t>(p.trail_count));
    }
    return size;
}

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
        return p->version[0] != '\0';
    }
    case NET_PRESSES: {
        if (size < PRESSES_FIXED)
            return false;
        p->ack = static_cast<int32_t>(get32(i));
        p->first = static_cast<int32_t>(get32(i));
        p->count = *i++;
        p->lead = static_cast<int32_t>(*i++) - 128;
        if (p->count > NET_WORDS_MAX || size != PRESSES_FIXED + 4 * static_cast<size_t>(p->count))
            return false;
        for (int32_t k = 0; k < p->count; ++k)
            p->words[k] = get32(i);
        p->confirmed = static_cast<int32_t>(get32(i));
        p->hash = get32(i);
        p->stamp = get32(i);
        p->echo = get32(i);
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
        if (count > NET_TRAILS_MAX || size != STATE_FIXED + 3 * static_cast<size_t>(count))
            return false;
        p->trail_count = static_cast<int32_t>(count);
        p->kept_from = static_cast<int32_t>(get32(i));
        for (int k = 0; k < NET_KEPT; ++k)
            p->kept[k] = get32(i);
        for (int k = 0; k < NET_KEPT; ++k) {
            p->kept_kinds[k] = *i++;
            if (p->kept_kinds[k] > NET_KEPT_KINDS)
                return false;
        }
        p->trails = i;
        return frame_in_range(p->confirmed, 0) && frame_in_range(p->kept_from, 0) && p->kept_from <= p->confirmed;
    }
    case NET_BYE:
    case NET_FIND:
    case NET_HERE:
        return size == HEADER;
    default:
        return false;
    }
}

bool net_host(Net* n, uint16_t port, char* why, size_t capacity)
{
    if (!start(why, capacity))
        return false;
    ENetAddress a;
    a.host = ENET_HOST_ANY;
    a.port = port;
    n->host = enet_host_create(&a, 1, 2, 0, 0);
    if (!n->host) {
        snprintf(why, capacity, "cannot listen on port %u: is another game using it?", static_cast<unsigned>(port));
        return false;
    }
    n->host->intercept = intercept;
    n->hosting = true;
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
    n->host = enet_host_create(NULL, 1, 2, 0, 0);
    if (!n->host) {
        snprintf(why, capacity, "cannot open a network socket");
        return false;
    }
    ENetPeer* attempt = enet_host_connect(n->host, &a, 2, 0);
    if (!attempt) {
        snprintf(why, capacity, "cannot connect to %s", address);
        return false;
    }
    // ENet asks again meanwhile, so a host started a few seconds later is still joined.
    enet_peer_timeout(attempt, 0, JOIN_WAIT_MS, JOIN_WAIT_MS);
    n->hosting = false;
    return true;
}

bool net_find(Net* n, uint16_t port, char* why, size_t capacity)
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
        NetPacket p;
        p.kind = NET_FIND;
        unsigned char out[HEADER];
        ENetBuffer b;
        b.data = out;
        b.dataLength = net_encode(p, out, sizeof out);
        ENetAddress to;
        to.host = ENET_HOST_BROADCAST;
        to.port = n->find_port;
        // A network not up yet fails the send: the next question may find it up.
        enet_socket_send(n->finder, &to, &b, 1);
    }
    // A few datagrams a frame at most: anyone on the network can send to this socket.
    for (int i = 0; i < 8; ++i) {
        unsigned char in[NET_PACKET_MAX];
        ENetBuffer r;
        r.data = in;
        r.dataLength = sizeof in;
        ENetAddress from;
        const int got = enet_socket_receive(n->finder, &from, &r, 1);
        if (got <= 0)
            break;
        NetPacket p;
        if (net_parse(in, static_cast<size_t>(got), &p) && p.kind == NET_HERE &&
            enet_address_get_host_ip(&from, found, capacity) == 0) {
            enet_socket_destroy(n->finder);
            n->finder = ENET_SOCKET_NULL;
            return true;
        }
    }
    return false;
}

NetEvent net_poll(Net* n, NetPacket* p)
{
    if (!n->host)
        return NET_NOTHING;
    if (n->held) {
        enet_packet_destroy(n->held);
        n->held = NULL;
    }
    ENetEvent e;
    while (enet_host_service(n->host, &e, 0) > 0) {
        switch (e.type) {
        case ENET_EVENT_TYPE_CONNECT:
            n->peer = e.peer;
            // Silent for two seconds is gone: ENet's own timeout, no longer than that.
            enet_peer_timeout(e.peer, 0, 1500, 2000);
            // Presses are few and small, and each packet repeats the unacknowledged ones: ENet's
            // own throttle, which drops unreliable packets when round trips grow, would only
            // lose what the game needs most on a poor network.
            enet_peer_throttle_configure(e.peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE, 0);
            return NET_CONNECTED;
        case ENET_EVENT_TYPE_DISCONNECT:
            // A joiner's one attempt that no host answered is gone as well.
            if (e.peer != n->peer && (n->hosting || n->peer))
                break;
            n->peer = NULL;
            return NET_GONE;
        case ENET_EVENT_TYPE_RECEIVE: {
            const bool ours = e.peer == n->peer &&
                              net_parse(e.packet->data, e.packet->dataLength, p);
            if (ours) {
                n->held = e.packet;  // a state's pixels are read from it
                return NET_PACKET;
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

void net_send(Net* n, const NetPacket& p)
{
    if (!n->peer)
        return;
    static unsigned char out[NET_STATE_MAX];  // a state is too large for the stack
    const size_t size = net_encode(p, out, sizeof out);
    if (size == 0)
        return;
    const bool presses = p.kind == NET_PRESSES;
    ENetPacket* packet = enet_packet_create(out, size, presses ? ENET_PACKET_FLAG_UNSEQUENCED : ENET_PACKET_FLAG_RELIABLE);
    if (packet && enet_peer_send(n->peer, presses ? CHANNEL_PRESSES : CHANNEL_HANDSHAKE, packet) != 0)
        enet_packet_destroy(packet);
    enet_host_flush(n->host);
}

void net_drop(Net* n)
{
    if (n->peer) {
        // After what was sent to it: a refusal must reach the peer before the goodbye.
        enet_peer_disconnect_later(n->peer, 0);
        enet_host_flush(n->host);
        n->peer = NULL;
    }
}

void net_close(Net* n)
{
    if (n->finder != ENET_SOCKET_NULL) {
        enet_socket_destroy(n->finder);
        n->finder = ENET_SOCKET_NULL;
    }
    if (!n->host)
        return;
    if (n->held) {
        enet_packet_destroy(n->held);
        n->held = NULL;
    }
    if (n->peer) {
        NetPacket bye;
        bye.kind = NET_BYE;
        net_send(n, bye);
        enet_peer_disconnect_later(n->peer, 0);
        ENetEvent e;
        // A moment for the goodbye to leave; the peer's silence would tell it as well.
        for (int i = 0; i < 10 && enet_host_service(n->host, &e, 20) >= 0; ++i)
            if (e.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(e.packet);
        n->peer = NULL;
    }
    enet_host_destroy(n->host);
    n->host = NULL;
}

void net_peer_name(const Net* n, char* out, size_t capacity)
{
    if (!n->peer || enet_address_get_host_ip(&n->peer->address, out, capacity) != 0)
        snprintf(out, capacity, "the peer");
}
