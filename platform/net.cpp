// The transport for network play over ENet, and the search of the local network by broadcast.
#include "platform/net.h"

#include <enet/enet.h>
#include <stdio.h>
#include <string.h>

namespace {

const enet_uint8 CHANNEL_HANDSHAKE = 0;
const enet_uint8 CHANNEL_PRESSES = 1;
const enet_uint32 FIND_EVERY_MS = 250;
const size_t FIND_READ_MAX = 221;  // a finder reads no larger datagram: no answer is one
const enet_uint32 JOIN_WAIT_MS = 10000;  // a joiner gives up a silent host after this, at ENet's next resend

bool initialised = false;

// The beacon of the host that answers finders: ENet's intercept is given no pointer of ours,
// and a program hosts once at a time.
NetBeacon answering;

bool same_bytes(const unsigned char* data, size_t size, const unsigned char* bytes, size_t expected)
{
    return data && bytes && size == expected && memcmp(data, bytes, size) == 0;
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
    if (!same_bytes(host->receivedData, host->receivedDataLength, answering.ask, answering.ask_size))
        return 0;
    if (host->connectedPeers == 0) {
        ENetBuffer b;
        b.data = const_cast<unsigned char*>(answering.answer);
        b.dataLength = answering.answer_size;
        enet_socket_send(host->socket, &host->receivedAddress, &b, 1);
    }
    return 1;
}

}  // namespace

bool net_host(Net* n, uint16_t port, const NetBeacon& beacon, char* why, size_t capacity)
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
    n->beacon = beacon;
    answering = beacon;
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
        ENetBuffer b;
        b.data = const_cast<unsigned char*>(n->beacon.ask);
        b.dataLength = n->beacon.ask_size;
        ENetAddress to;
        to.host = ENET_HOST_BROADCAST;
        to.port = n->find_port;
        // A network not up yet fails the send: the next question may find it up.
        enet_socket_send(n->finder, &to, &b, 1);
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
        if (same_bytes(in, static_cast<size_t>(got), n->beacon.answer, n->beacon.answer_size) &&
            enet_address_get_host_ip(&from, found, capacity) == 0) {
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
            if (e.peer == n->peer) {
                n->held = e.packet;  // read until the next poll
                *data = e.packet->data;
                *size = e.packet->dataLength;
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

void net_send(Net* n, const unsigned char* data, size_t size, bool reliable)
{
    if (!n->peer || size == 0)
        return;
    ENetPacket* packet = enet_packet_create(data, size, reliable ? ENET_PACKET_FLAG_RELIABLE : ENET_PACKET_FLAG_UNSEQUENCED);
    if (packet && enet_peer_send(n->peer, reliable ? CHANNEL_HANDSHAKE : CHANNEL_PRESSES, packet) != 0)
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

void net_close(Net* n, const unsigned char* bye, size_t size)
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
        net_send(n, bye, size, true);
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
