// klavix-meet: the meeting point for network play across the internet. A host opens a room, a
// joiner asks for it, each learns the other's public address and port, and where no direct path
// opens the point relays the two. It reads no packet of a match: they pass as they came.
#include "meet/rooms.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Written by the signal handler and read by main's loop. A handler may interrupt the loop between
// two instructions, so the flag has the one integer type the language lets it write, and volatile
// makes the loop read it afresh on each pass.
volatile std::sig_atomic_t stopping = 0;

void on_stop(int)
{
    stopping = 1;
}

// Uses the monotonic clock, so setting the system's date neither ages the rooms nor makes the
// sweep interval in main run backwards. The value is good only for differences, not as a time of
// day.
uint64_t now_ms()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec) / 1000000;
}

// Handed to Rooms as its source of random numbers. It has no way to report failure to its caller,
// so it ends the process rather than return the 0 that v starts with.
uint32_t draw()
{
    uint32_t v = 0;
    if (getrandom(&v, sizeof v, 0) != sizeof v) {
        std::fprintf(stderr, "klavix-meet: the system gave no random numbers: %s\n", std::strerror(errno));
        std::exit(1);
    }
    return v;
}

// A whole decimal number from lo to hi, or -1.
long number(const char* text, long lo, long hi)
{
    // strtol would read an empty string as 0 and leave end on the closing NUL, which passes the
    // test for trailing characters below.
    if (!*text)
        return -1;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    // With the port's range, "7000" gives 7000, "70x" stops at the x and gives -1, and "70000"
    // lies above 65535 and gives -1. As -1 means refusal, lo must not be negative.
    return *end || errno || v < lo || v > hi ? -1 : v;
}

void usage(FILE* to)
{
    std::fprintf(to,
                 "usage: klavix-meet [--port=PORT] [--address=IPV4] [--room-seconds=SECONDS]\n"
                 "The meeting point for klavix network play over the internet: hosts open rooms,\n"
                 "joiners find them, and the two are relayed where no direct path opens.\n"
                 "  --port=PORT            the UDP port to listen on (default %d)\n"
                 "  --address=IPV4         the local address to listen on (default: every one)\n"
                 "  --room-seconds=SECONDS how long a room nobody speaks in stays open (default 60)\n",
                 MEET_PORT);
}

void tell_counts(const meet::Rooms& rooms)
{
    const meet::Counts& c = rooms.counts();
    std::fprintf(stderr,
                 "klavix-meet: %zu rooms open; %llu opened, %llu closed; %llu datagrams relayed (%llu bytes), "
                 "%llu dropped, %llu requests refused\n",
                 rooms.open_rooms(), (unsigned long long)c.opened, (unsigned long long)c.closed,
                 (unsigned long long)c.relayed, (unsigned long long)c.relayed_bytes, (unsigned long long)c.dropped,
                 (unsigned long long)c.refused);
}

}  // namespace

int main(int argc, char** argv)
{
    long port = MEET_PORT;
    in_addr listen_on{};
    listen_on.s_addr = htonl(INADDR_ANY);
    meet::Limits limits;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const std::string shown = a.size() > 60 ? a.substr(0, 60) + "..." : a;
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 0;
        } else if (a.rfind("--port=", 0) == 0) {
            port = number(argv[i] + 7, 1, 65535);
            if (port < 0) {
                std::fprintf(stderr, "klavix-meet: %s: give a port from 1 to 65535\n", shown.c_str());
                return 2;
            }
        } else if (a.rfind("--address=", 0) == 0) {
            // inet_pton writes the address in network byte order, the order sin_addr holds, so it
            // is not converted again.
            if (inet_pton(AF_INET, argv[i] + 10, &listen_on) != 1) {
                std::fprintf(stderr, "klavix-meet: %s: give an IPv4 address such as 203.0.113.5\n", shown.c_str());
                return 2;
            }
        } else if (a.rfind("--room-seconds=", 0) == 0) {
            const long s = number(argv[i] + 15, 1, 86400);
            if (s < 0) {
                std::fprintf(stderr, "klavix-meet: %s: give a number of seconds from 1 to 86400\n", shown.c_str());
                return 2;
            }
            // The largest accepted value, 86400 seconds, is 86,400,000 ms and fits in 32 bits.
            limits.room_ms = uint32_t(s * 1000);
            // Keeps the joiner's hold from outlasting the room itself when a short room time is
            // given.
            limits.joiner_hold_ms = std::min(limits.joiner_hold_ms, limits.room_ms);
        } else {
            std::fprintf(stderr, "klavix-meet: %s: unknown option (try --help)\n", shown.c_str());
            return 2;
        }
    }

    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::fprintf(stderr, "klavix-meet: no UDP socket: %s\n", std::strerror(errno));
        return 1;
    }
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(uint16_t(port));
    at.sin_addr = listen_on;
    if (bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        std::fprintf(stderr, "klavix-meet: cannot listen on UDP port %ld: %s\n", port, std::strerror(errno));
        return 1;
    }
    // A relay's bursts (a state's fragments from many matches at once) wait in the kernel, not on
    // the floor.
    const int buffer = 4 << 20;
    // Asks for 4 MiB each way. The results are not checked: if the kernel grants less, the point
    // still runs with smaller buffers.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);

    struct sigaction sa{};
    sa.sa_handler = on_stop;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    signal(SIGPIPE, SIG_IGN);

    meet::Rooms rooms(limits, draw);
    std::fprintf(stderr, "klavix-meet: listening on UDP port %ld\n", port);

    // One pass takes up to 64 datagrams. The send arrays have two places for each, and queue does
    // not check its index, so a verdict's answers and its forward together must not exceed two.
    enum { BATCH = 64, DATAGRAM_MAX = 2048 };
    static unsigned char data[BATCH][DATAGRAM_MAX];
    sockaddr_in from[BATCH];
    iovec iov[BATCH];
    mmsghdr in[BATCH];
    // Kept apart from the loop over the batch because the queued answers point into these verdicts
    // until sendmmsg has run.
    static meet::Verdict verdicts[BATCH];
    sockaddr_in out_to[2 * BATCH];
    iovec out_iov[2 * BATCH];
    mmsghdr out[2 * BATCH];
    uint64_t swept = now_ms();
    while (!stopping) {
        pollfd p{fd, POLLIN, 0};
        // The one-second limit lets the sweep below run even when no datagram arrives. A signal
        // ends the wait early with EINTR, which passes on to the loop's own test of stopping.
        const int ready = poll(&p, 1, 1000);
        if (ready < 0 && errno != EINTR) {
            std::fprintf(stderr, "klavix-meet: waiting for datagrams failed: %s\n", std::strerror(errno));
            close(fd);
            return 1;
        }
        if (ready > 0) {
            for (int i = 0; i < BATCH; ++i) {
                // Set up anew for each batch, since recvmmsg overwrites the name length and the
                // flags in these headers.
                iov[i] = {data[i], DATAGRAM_MAX};
                in[i] = {};
                in[i].msg_hdr.msg_name = &from[i];
                in[i].msg_hdr.msg_namelen = sizeof from[i];
                in[i].msg_hdr.msg_iov = &iov[i];
                in[i].msg_hdr.msg_iovlen = 1;
            }
            // Takes what is already waiting without blocking; anything beyond 64 makes the next
            // poll return at once. On failure got is -1, so nothing is read or sent in this pass.
            const int got = recvmmsg(fd, in, BATCH, MSG_DONTWAIT, nullptr);
            const uint64_t now = now_ms();
            // What goes out for the batch leaves in one call: answers from the verdicts, relayed
            // datagrams from where they were read.
            int sends = 0;
            // Stores pointers, not copies: the bytes must stay unchanged until the send loop ends.
            // The const_cast is there because iovec has no read-only form; sending only reads
            // them.
            auto queue = [&](const meet::Endpoint& to, const void* bytes, size_t size) {
                sockaddr_in& a = out_to[sends];
                a = {};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(to.address);
                a.sin_port = htons(to.port);
                out_iov[sends] = {const_cast<void*>(bytes), size};
                out[sends] = {};
                out[sends].msg_hdr.msg_name = &a;
                out[sends].msg_hdr.msg_namelen = sizeof a;
                out[sends].msg_hdr.msg_iov = &out_iov[sends];
                out[sends].msg_hdr.msg_iovlen = 1;
                ++sends;
            };
            for (int i = 0; i < got; ++i) {
                // A datagram cut short by the buffer is no match's: ENet's are under 1,500 bytes.
                if (in[i].msg_hdr.msg_flags & MSG_TRUNC)
                    continue;
                // Endpoints hold address and port in host byte order; queue turns them back for
                // the socket.
                const meet::Endpoint e{ntohl(from[i].sin_addr.s_addr), ntohs(from[i].sin_port)};
                verdicts[i] = rooms.take(now, e, data[i], in[i].msg_len);
                const meet::Verdict& v = verdicts[i];
                for (int k = 0; k < v.answers; ++k)
                    queue(v.to[k], v.bytes[k], v.sizes[k]);
                if (v.forward)
                    queue(v.forward_to, data[i], in[i].msg_len);
            }
            for (int at = 0; at < sends;) {
                // sendmmsg may send only part of the list. With 10 queued, a return of 4 moves at
                // to 4; a failure there returns -1 and moves it to 5, skipping that one datagram,
                // so the loop always ends.
                const int n = sendmmsg(fd, out + at, unsigned(sends - at), 0);
                // A datagram the kernel will not take now is dropped, as the network would.
                at += n > 0 ? n : 1;
            }
        }
        const uint64_t now = now_ms();
        // Under steady traffic poll returns far more often than once a second, so the elapsed
        // time, not the pass, decides when to sweep.
        if (now - swept >= 1000) {
            rooms.sweep(now);
            swept = now;
        }
    }
    tell_counts(rooms);
    close(fd);
    return 0;
}
