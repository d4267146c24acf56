// A network of delays and losses on loopback, for trying network play where no real network
// or traffic shaper is at hand: a UDP relay between a joiner and a host, both on this machine.
//   net_proxy LISTEN_PORT HOST_PORT DELAY_MS [JITTER_MS [LOSS_PERCENT [BURST [SECONDS]]]]
// Every datagram waits DELAY_MS plus or minus up to JITTER_MS (never overtaking the one before it
// on the same way), and is lost with LOSS_PERCENT chance; a loss drops BURST datagrams in a row.
// The first sender to LISTEN_PORT is the joiner, whom the host's answers reach; anyone else's
// datagrams to LISTEN_PORT go to the host as well. It listens and sends on 127.0.0.1 only, and
// ends after SECONDS (default 600). It prints one line when it is ready, and counts at its end.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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
    if (argc < 4 || argc > 8) {
        std::fprintf(stderr, "usage: net_proxy LISTEN_PORT HOST_PORT DELAY_MS [JITTER_MS [LOSS_PERCENT [BURST [SECONDS]]]]\n");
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
    while (Clock::now() < end) {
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
                take(ways[0], buffer, n);
            }
        }
        size = sizeof from;
        if (fds[1].revents & POLLIN) {
            const ssize_t n = recvfrom(inner, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (n > 0 && same(from, host))
                take(ways[1], buffer, n);
        }
        const auto now = Clock::now();
        while (!ways[0].queue.empty() && ways[0].queue.front().due <= now) {
            const Datagram& d = ways[0].queue.front();
            sendto(inner, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&host), sizeof host);
            ++ways[0].passed;
            ways[0].queue.pop_front();
        }
        while (!ways[1].queue.empty() && ways[1].queue.front().due <= now) {
            const Datagram& d = ways[1].queue.front();
            if (joined)
                sendto(outer, d.bytes.data(), d.bytes.size(), 0, reinterpret_cast<const sockaddr*>(&joiner), sizeof joiner);
            ++ways[1].passed;
            ways[1].queue.pop_front();
        }
    }
    std::printf("net_proxy: to the host %ld passed, %ld lost; to the joiner %ld passed, %ld lost\n", ways[0].passed,
                ways[0].lost, ways[1].passed, ways[1].lost);
    close(outer);
    close(inner);
    return 0;
}
