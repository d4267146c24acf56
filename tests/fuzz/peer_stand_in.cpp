// The transport's calls answered by the fuzzer's peer: a connection that is there at once, the
// queued datagrams as the peer's, and what the game sends kept for the peer to read.
#include "tests/fuzz/peer_stand_in.h"

#include <cstdio>

namespace {

// The peer's handle: never read, only told apart from none.
char peer_token;

}  // namespace

PeerStandIn& peer_stand_in()
{
    static PeerStandIn s;
    return s;
}

bool net_host(Net* n, uint16_t, const NetBeacon& beacon, char*, size_t)
{
    n->hosting = true;
    n->beacon = beacon;
    return true;
}

bool net_join(Net* n, const char*, uint16_t, char*, size_t)
{
    n->hosting = false;
    return true;
}

bool net_find(Net* n, uint16_t, const NetBeacon& beacon, char*, size_t)
{
    n->beacon = beacon;
    return true;
}

bool net_found(Net*, char* found, size_t capacity)
{
    std::snprintf(found, capacity, "127.0.0.1");
    return true;
}

NetEvent net_poll(Net* n, const unsigned char** data, size_t* size)
{
    PeerStandIn& s = peer_stand_in();
    if (s.gone)
        return NET_NOTHING;
    if (!s.connect_told) {
        s.connect_told = true;
        n->peer = reinterpret_cast<_ENetPeer*>(&peer_token);
        return NET_CONNECTED;
    }
    if (s.to_game.empty())
        return NET_NOTHING;
    s.held.swap(s.to_game.front());
    s.to_game.pop_front();
    *data = s.held.data();
    *size = s.held.size();
    return NET_PACKET;
}

void net_send(Net* n, const unsigned char* data, size_t size, bool)
{
    if (n->peer && size > 0)
        peer_stand_in().from_game.emplace_back(data, data + size);
}

void net_drop(Net* n)
{
    n->peer = nullptr;
    peer_stand_in().gone = true;
}

void net_close(Net* n, const unsigned char* bye, size_t size)
{
    net_send(n, bye, size, true);
    n->peer = nullptr;
    peer_stand_in().gone = true;
}

void net_peer_name(const Net*, char* out, size_t capacity)
{
    std::snprintf(out, capacity, "the peer");
}
