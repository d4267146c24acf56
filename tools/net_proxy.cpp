// A network of delays and losses on loopback, for trying network play where no real network
// or traffic shaper is at hand: a UDP relay between a joiner and a host, both on this machine.
//   net_proxy [--flip=PACKET:BITS] [--corrupt=PERCENT[:STREAM[:AFTER]]] LISTEN_PORT HOST_PORT DELAY_MS [JITTER_MS [LOSS_PERCENT [BURST [SECONDS]]]]
// Every datagram waits DELAY_MS plus or minus up to JITTER_MS (never overtaking the one before it
// on the same way), and is lost with LOSS_PERCENT chance; a loss drops BURST datagrams in a row.
// The first sender to LISTEN_PORT is the joiner, whom the host's answers reach; anyone else's
// datagrams to LISTEN_PORT go to the host as well. It listens and sends on 127.0.0.1 only, and
// ends after SECONDS (default 600) or when told to end. It prints one line when it is ready, and
// counts at its end.
// --flip changes presses on the way as anyone on the path might try: from the joiner's PACKET-th
// packet of presses on, five of them have BITS flipped where their first press word lies,
// through the encryption (a stream cipher's bits flip the bytes under them). No key crosses the
// wire, so the proxy cannot tag or seal what it changed again: the host must refuse each one.
// --corrupt spoils PERCENT of the datagrams either way, ENet's framing and all: one to four of
// each one's bytes are set to random values, the same ones for the same STREAM; the first AFTER
// datagrams (default 0) pass untouched, so that a match can be under way first.
#include "game/net/wire.h"
#include "platform/net.h"

#include <enet/enet.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Datagram {
    Clock::time_point due;
    std::vector<unsigned char> bytes;
};

// One way through the proxy: its queue, its losses and counts.
struct Way {
    std::deque<Datagram> queue;
    int burst_left = 0;
    long passed = 0, lost = 0;
    long long bytes = 0;  // of the datagrams passed
};

sockaddr_in loopback(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

bool same(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
}

volatile sig_atomic_t stopped = 0;  // told to end: the counts are printed all the same

void stop(int)
{
    stopped = 1;
}

// The joiner's presses as the proxy rewrites them: the frame chosen, once one holds the bits.
struct Flip {
    long from = -1;  // no flipping
    uint32_t bits = 0;
    long seen = 0;   // the joiner's packets of presses so far
    long done = 0;   // packets changed
};

const long FLIPPED = 5;  // packets of presses changed in a row


// Calls seen(command, payload, size) for each of a datagram's commands, walking ENet's framing
// command by command (no compression is in use).
template <typename Seen>
void each_command(unsigned char* d, size_t n, Seen seen)
{
    const size_t tag = net_tag_at(d, n);
    if (!tag)
        return;
    size_t at = tag + NET_TAG_BYTES;
    while (at + sizeof(ENetProtocolCommandHeader) <= n) {
        const unsigned command = d[at] & ENET_PROTOCOL_COMMAND_MASK;
        const size_t length = net_command_length(d + at, n - at);
        if (length == 0)
            return;
        const size_t size = enet_protocol_command_size(static_cast<enet_uint8>(command));
        seen(command, d + at, d + at + size, length - size);
        at += length;
    }
}

// Flips bits of the first press word in the joiner's sealed packets of presses (sent
// unsequenced, at least a packet of presses and its seal long), leaving the datagram's tag as
// it came.
void flip_presses(Flip& f, unsigned char* d, size_t n)
{
    const size_t word_at = SEAL_COUNTER_BYTES + 3 + 10;  // the counter, the packet's kind, ack, first, count, lead
    each_command(d, n, [&](unsigned command, const unsigned char*, unsigned char* payload, size_t data) {
        if (command != ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED || data < word_at + 4 + SEAL_MAC_BYTES)
            return;
        if (f.seen++ < f.from || f.done >= FLIPPED)
            return;
        for (int k = 0; k < 4; ++k)
            payload[word_at + static_cast<size_t>(k)] ^= static_cast<unsigned char>(f.bits >> (8 * k));
        ++f.done;
    });
}

// The datagrams spoiled on the way, either way.
struct Spoil {
    long percent = 0;  // none spoiled
    std::mt19937 random{1};
    long after = 0;  // datagrams still to pass untouched
    long done = 0;
};

// Sets a few random bytes of a datagram to random values, in the chosen share of datagrams.
void spoil_bytes(Spoil& s, unsigned char* d, size_t n)
{
    if (s.after > 0) {
        --s.after;
        return;
    }
    if (n == 0 || static_cast<long>(s.random() % 100) >= s.percent)
        return;
    const unsigned bytes = 1 + s.random() % 4;
    for (unsigned k = 0; k < bytes; ++k)
        d[s.random() % n] = static_cast<unsigned char>(s.random());
    ++s.done;
}

long number(const char* text, long lowest, long highest, const char* what)
{
    char* end;
    const long v = std::strtol(text, &end, 10);
    if (*end || v < lowest || v > highest) {
        std::fprintf(stderr, "net_proxy: %s must be from %ld to %ld\n", what, lowest, highest);
        std::exit(2);
    }
    return v;
}

}  // namespace

int main(int argc, char** argv)
{
    Flip flip;
    if (argc > 1 && std::strncmp(argv[1], "--flip=", 7) == 0) {
        char* end;
        flip.from = std::strtol(argv[1] + 7, &end, 10);
        if (*end == ':')
            flip.bits = static_cast<uint32_t>(std::strtoul(end + 1, &end, 0));
        if (*end || flip.from < 0 || flip.bits == 0) {
            std::fprintf(stderr, "net_proxy: --flip takes a packet's number and the bits to flip, as 400:0x3000\n");
            return 2;
        }
        --argc;
        ++argv;
    }
    Spoil spoil;
    if (argc > 1 && std::strncmp(argv[1], "--corrupt=", 10) == 0) {
        char* end;
        spoil.percent = std::strtol(argv[1] + 10, &end, 10);
        unsigned long stream = 1;
        if (*end == ':')
            stream = std::strtoul(end + 1, &end, 10);
        if (*end == ':')
            spoil.after = std::strtol(end + 1, &end, 10);
        if (*end || spoil.percent < 1 || spoil.percent > 100 || spoil.after < 0) {
            std::fprintf(stderr, "net_proxy: --corrupt takes the percent of datagrams to spoil, the number of a random stream and the datagrams "
                                 "to pass first, as 3:7:200\n");
            return 2;
        }
        spoil.random = std::mt19937(static_cast<std::mt19937::result_type>(stream));
        --argc;
        ++argv;
    }
    if (argc < 4 || argc > 8) {
        std::fprintf(stderr, "usage: net_proxy [--flip=FRAME:BITS] [--corrupt=PERCENT[:STREAM[:AFTER]]] LISTEN_PORT HOST_PORT DELAY_MS [JITTER_MS "
                             "[LOSS_PERCENT [BURST [SECONDS]]]]\n");
        return 2;
    }
    const auto listen_port = static_cast<uint16_t>(number(argv[1], 1, 65535, "the listening port"));
    const auto host_port = static_cast<uint16_t>(number(argv[2], 1, 65535, "the host's port"));
    const long delay = number(argv[3], 0, 10000, "the delay");
    const long jitter = argc > 4 ? number(argv[4], 0, delay, "the jitter") : 0;
    const long loss = argc > 5 ? number(argv[5], 0, 100, "the loss") : 0;
    const long burst = argc > 6 ? number(argv[6], 1, 100, "the burst") : 1;
    const long seconds = argc > 7 ? number(argv[7], 1, 86400, "the time") : 600;

    // One socket facing the joiner, one facing the host: the host sees the proxy as one peer.
    const int outer = socket(AF_INET, SOCK_DGRAM, 0);
    const int inner = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in here = loopback(listen_port);
    sockaddr_in inner_here = loopback(0);
    if (outer < 0 || inner < 0 || bind(outer, reinterpret_cast<sockaddr*>(&here), sizeof here) != 0 ||
        bind(inner, reinterpret_cast<sockaddr*>(&inner_here), sizeof inner_here) != 0) {
        std::fprintf(stderr, "net_proxy: cannot listen on 127.0.0.1 port %u\n", listen_port);
        return 1;
    }
    const sockaddr_in host = loopback(host_port);
    sockaddr_in joiner{};
    bool joined = false;

    std::mt19937 random(20261217u);
    std::uniform_int_distribution<long> wobble(-jitter, jitter);
    std::uniform_int_distribution<long> percent(0, 99);
    Way ways[2];  // 0: joiner to host, 1: host to joiner
    auto take = [&](Way& w, const unsigned char* b, ssize_t n) {
        if (w.burst_left > 0 || percent(random) < loss) {
            w.burst_left = w.burst_left > 0 ? w.burst_left - 1 : static_cast<int>(burst - 1);
            ++w.lost;
            return;
        }
        Clock::time_point due = Clock::now() + std::chrono::milliseconds(delay + wobble(random));
        if (!w.queue.empty() && w.queue.back().due > due)
            due = w.queue.back().due;
        w.queue.push_back({due, std::vector<unsigned char>(b, b + n)});
    };

    std::printf("net_proxy: 127.0.0.1 port %u to port %u, %ld ms +- %ld, %ld %% lost in bursts of %ld\n",
                listen_port, host_port, delay, jitter, loss, burst);
    std::fflush(stdout);
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    unsigned char buffer[65536];
    signal(SIGTERM, stop);
    signal(SIGINT, stop);
    while (!stopped && Clock::now() < end) {
        pollfd fds[2] = {{outer, POLLIN, 0}, {inner, POLLIN, 0}};
        poll(fds, 2, 1);
        sockaddr_in from{};
        socklen_t size = sizeof from;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = recvfrom(outer, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (n > 0) {
                if (!joined) {
                    joiner = from;
                    joined = true;
                }
                if (flip.from >= 0)
                    flip_presses(flip, buffer, static_cast<size_t>(n));
                spoil_bytes(spoil, buffer, static_cast<size_t>(n));
                take(ways[0], buffer, n);
            }
        }
        size = sizeof from;
        if (fds[1].revents & POLLIN) {
            const ssize_t n = recvfrom(inner, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (n > 0 && same(from, host)) {
                spoil_bytes(spoil, buffer, static_cast<size_t>(n));
                take(ways[1], buffer, n);
            }
        }
        const auto now = Clock::now();
        while (!ways[0].queue.empty() && ways[0].queue.front().due <= now) {
            const Datagram& d = ways[0].queue.front();
            sendto(inner, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&host), sizeof host);
            ++ways[0].passed;
            ways[0].bytes += static_cast<long long>(d.bytes.size());
            ways[0].queue.pop_front();
        }
        while (!ways[1].queue.empty() && ways[1].queue.front().due <= now) {
            const Datagram& d = ways[1].queue.front();
            if (joined)
                sendto(outer, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&joiner), sizeof joiner);
            ++ways[1].passed;
            ways[1].bytes += static_cast<long long>(d.bytes.size());
            ways[1].queue.pop_front();
        }
    }
    std::printf("net_proxy: to the host %ld passed (%lld bytes), %ld lost; to the joiner %ld passed (%lld bytes), "
                "%ld lost\n", ways[0].passed, ways[0].bytes, ways[0].lost, ways[1].passed, ways[1].bytes, ways[1].lost);
    if (flip.from >= 0)
        std::printf("net_proxy: the joiner's presses flipped in %ld packets from its packet %ld\n", flip.done, flip.from);
    if (spoil.percent > 0)
        std::printf("net_proxy: %ld datagrams spoiled\n", spoil.done);
    close(outer);
    close(inner);
    return 0;
}
