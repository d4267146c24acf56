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

// The peer's key is never checked here: what the fuzzer hands over has passed the transport.
bool net_random(void* out, size_t size)
{
    // The same bytes every time, so an input plays the same way every time.
    unsigned char* o = static_cast<unsigned char*>(out);
    for (size_t i = 0; i < size; ++i)
        o[i] = static_cast<unsigned char>(0xA5 ^ i);
    return true;
}

void net_bind(Net* n, const uint32_t key[4])
{
    for (int i = 0; i < 4; ++i)
        n->key[i] = key[i];
    n->bound = true;
}

// The exchange is the transport's: here it always agrees, and nothing is sealed.
bool net_exchange(Net* n, int32_t mode, const unsigned char*, size_t, unsigned char element[SEAL_ELEMENT_BYTES])
{
    n->seal.mode = mode;
    for (int i = 0; i < SEAL_ELEMENT_BYTES; ++i)
        element[i] = static_cast<unsigned char>(i);
    return true;
}

bool net_agree(Net* n, const unsigned char*)
{
    n->seal.keyed = n->seal.proven = true;
    return true;
}

uint32_t net_round_trip(const Net*)
{
    return 25;  // one frame of the fuzzer's clock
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

// The fuzzed match is joined directly: no meeting point is ever asked.
bool net_meet_host(Net*, const char*, uint16_t, char* why, size_t capacity)
{
    std::snprintf(why, capacity, "no meeting point in the stand-in");
    return false;
}

bool net_meet_join(Net*, const char*, uint16_t, uint32_t, char* why, size_t capacity)
{
    std::snprintf(why, capacity, "no meeting point in the stand-in");
    return false;
}

uint32_t net_meet_room(const Net*)
{
    return 0;
}

const char* net_meet_trouble(const Net*)
{
    return nullptr;
}
