// Fuzz target over the network packet reader: any bytes as a datagram from the peer. What the
// reader accepts must write back to exactly the same bytes and read again to the same packet;
// its first inputs are packets of every kind. A broken promise prints one line and aborts.
#include "game/net/wire.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

[[noreturn]] void broken(const char* what)
{
    std::printf("packet reader: %s\n", what);
    std::fflush(stdout);
    std::abort();
}

bool same(const NetPacket& a, const NetPacket& b)
{
    if (a.kind != b.kind)
        return false;
    if (a.kind == NET_HELLO || a.kind == NET_WELCOME || a.kind == NET_REFUSE)
        return std::strcmp(a.version, b.version) == 0 && a.rules == b.rules && a.mode == b.mode &&
               std::memcmp(a.element, b.element, sizeof a.element) == 0;
    if (a.kind == NET_FIND || a.kind == NET_HERE)
        return a.token[0] == b.token[0] && a.token[1] == b.token[1];
    if (a.kind == NET_STATE)
        return a.confirmed == b.confirmed && std::memcmp(a.values, b.values, sizeof a.values) == 0 &&
               a.trail_count == b.trail_count && a.kept_from == b.kept_from &&
               std::memcmp(a.kept, b.kept, sizeof a.kept) == 0 &&
               std::memcmp(a.kept_kinds, b.kept_kinds, sizeof a.kept_kinds) == 0 &&
               std::memcmp(a.trails, b.trails, 3 * static_cast<size_t>(a.trail_count)) == 0;
    if (a.kind != NET_PRESSES)
        return true;
    return a.ack == b.ack && a.first == b.first && a.count == b.count && a.lead == b.lead &&
           std::memcmp(a.words, b.words, sizeof(uint32_t) * static_cast<size_t>(a.count)) == 0 &&
           a.confirmed == b.confirmed && a.hash == b.hash && a.stamp == b.stamp && a.echo == b.echo;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NetPacket p;
    if (!net_parse(data, size, &p))
        return 0;
    if (p.kind == NET_PRESSES && (p.count < 0 || p.count > NET_WORDS_MAX || p.first < 0 || p.ack < 0))
        broken("accepted a packet whose presses are out of range");
    static unsigned char out[NET_STATE_MAX];
    const size_t n = net_encode(p, out, sizeof out);
    if (n != size || std::memcmp(out, data, size) != 0)
        broken("an accepted packet does not write back to its own bytes");
    NetPacket q;
    if (!net_parse(out, n, &q) || !same(p, q))
        broken("a written packet does not read back the same");
    return 0;
}
