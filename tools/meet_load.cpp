// Load for a meeting point: many relayed matches at once, each member sending at a match's pace,
// and how long the relayed datagrams waited. Each datagram carries the time it left; the kernel
// stamps its arrival, so a busy load maker does not count its own lateness as the point's.
// Usage: meet_load --port=PORT --matches=N [--seconds=S] [--rate=DATAGRAMS_PER_SECOND]
#include "platform/meet_wire.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

int64_t wall_ns()
{
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

[[noreturn]] void die(const std::string& why)
{
    std::fprintf(stderr, "meet_load: %s\n", why.c_str());
    std::exit(1);
}

// A member's socket on an address of its own: the point gives one address only a few rooms.
int member_socket(uint32_t address, uint16_t point_port)
{
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    if (s < 0)
        die(std::string("socket: ") + std::strerror(errno));
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(address);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        die(std::string("bind: ") + std::strerror(errno));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(point_port);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        die(std::string("connect: ") + std::strerror(errno));
    return s;
}

// A request, sent again until its answer comes; an answer to an earlier request sent twice is
// passed over.
bool exchange(int s, int kind, uint32_t room, int answer_kind, MeetMessage* answer)
{
    MeetMessage m{};
    m.kind = kind;
    m.room = room;
    m.nonce[0] = static_cast<unsigned char>(kind);
    unsigned char b[MEET_ASK_BYTES];
    const size_t n = meet_encode(m, b, sizeof b);
    for (int attempt = 0; attempt < 20; ++attempt) {
        send(s, b, n, 0);
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, 100) == 1) {
            unsigned char in[64];
            const ssize_t got = recv(s, in, sizeof in, 0);
            if (got > 0 && meet_parse(in, size_t(got), answer) && answer->kind == answer_kind)
                return true;
        }
    }
    return false;
}

long option(int argc, char** argv, const char* name, long fallback)
{
    const size_t len = std::strlen(name);
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], name, len) == 0)
            return std::strtol(argv[i] + len, nullptr, 10);
    return fallback;
}

}  // namespace

int main(int argc, char** argv)
{
    const long port = option(argc, argv, "--port=", MEET_PORT);
    const long matches = option(argc, argv, "--matches=", 100);
    const long seconds = option(argc, argv, "--seconds=", 5);
    const long rate = option(argc, argv, "--rate=", 80);
    if (port < 1 || port > 65535 || matches < 1 || matches > 20000 || seconds < 1 || rate < 1 || rate > 1000)
        die("usage: meet_load --port=PORT --matches=N [--seconds=S] [--rate=DATAGRAMS_PER_SECOND]");
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);

    // Each match: a host on 127.1.x.y and a joiner on 127.2.x.y, met and relayed by the point.
    std::vector<int> socks;
    for (long i = 0; i < matches; ++i) {
        const uint32_t low = uint32_t(i + 1);
        const int host = member_socket(0x7F010000 | low, uint16_t(port));
        const int joiner = member_socket(0x7F020000 | low, uint16_t(port));
        MeetMessage a{};
        if (!exchange(host, MEET_OPEN, 0, MEET_ROOM, &a))
            die("the point gave match " + std::to_string(i) + " no room");
        const uint32_t room = a.room;
        if (!exchange(joiner, MEET_ASK, room, MEET_PEER, &a))
            die("the point did not answer match " + std::to_string(i) + "'s joiner");
        if (!exchange(joiner, MEET_RELAY, room, MEET_RELAYING, &a))
            die("the point would not relay match " + std::to_string(i));
        // The host's note of its joiner is read and left.
        unsigned char drain[64];
        while (recv(host, drain, sizeof drain, 0) > 0) {
        }
        socks.push_back(host);
        socks.push_back(joiner);
    }

    // A datagram of a match's size: a leading 0x80 (an ENet-like first byte), then its time.
    enum { SIZE = 96, BATCH = 16 };
    std::vector<int64_t> waits;
    waits.reserve(size_t(matches * rate * seconds * 2));
    long sent = 0, late_sends = 0;
    const int64_t start = wall_ns(), end = start + int64_t(seconds) * 1000000000;
    // A member's datagrams of a step leave together, a few at once, so that the load maker, not
    // the point, is the lighter of the two.
    const int per_step = int(std::min<long>(rate, 4));
    const int64_t step = 1000000000LL * per_step / rate;
    int64_t due = start;
    std::vector<pollfd> polls(socks.size());
    for (size_t i = 0; i < socks.size(); ++i)
        polls[i] = {socks[i], POLLIN, 0};
    unsigned char outs[4][SIZE] = {{0x80}, {0x80}, {0x80}, {0x80}};
    iovec out_iov[4];
    mmsghdr out_msgs[4];
    unsigned char in[BATCH][256];
    char control[BATCH][64];
    iovec iov[BATCH];
    mmsghdr msgs[BATCH];
    while (wall_ns() < end + 200000000) {
        const int64_t now = wall_ns();
        if (now >= due && now < end) {
            // Every member sends its datagram of this step.
            if (now - due > step)
                ++late_sends;
            for (int s : socks) {
                const int64_t stamp = wall_ns();
                for (int k = 0; k < per_step; ++k) {
                    std::memcpy(outs[k] + 8, &stamp, sizeof stamp);
                    out_iov[k] = {outs[k], SIZE};
                    out_msgs[k] = {};
                    out_msgs[k].msg_hdr.msg_iov = &out_iov[k];
                    out_msgs[k].msg_hdr.msg_iovlen = 1;
                }
                const int n = sendmmsg(s, out_msgs, unsigned(per_step), 0);
                sent += n > 0 ? n : 0;
            }
            due += step;
        }
        const int64_t left = std::max<int64_t>(0, due - wall_ns());
        if (poll(polls.data(), polls.size(), int(std::min<int64_t>(left / 1000000, 5))) <= 0)
            continue;
        for (pollfd& p : polls) {
            if (!(p.revents & POLLIN))
                continue;
            for (;;) {
                for (int k = 0; k < BATCH; ++k) {
                    iov[k] = {in[k], sizeof in[k]};
                    msgs[k] = {};
                    msgs[k].msg_hdr.msg_iov = &iov[k];
                    msgs[k].msg_hdr.msg_iovlen = 1;
                    msgs[k].msg_hdr.msg_control = control[k];
                    msgs[k].msg_hdr.msg_controllen = sizeof control[k];
                }
                const int got = recvmmsg(p.fd, msgs, BATCH, MSG_DONTWAIT, nullptr);
                if (got <= 0)
                    break;
                for (int k = 0; k < got; ++k) {
                    if (msgs[k].msg_len != SIZE)
                        continue;
                    int64_t arrived = 0;
                    for (cmsghdr* c = CMSG_FIRSTHDR(&msgs[k].msg_hdr); c; c = CMSG_NXTHDR(&msgs[k].msg_hdr, c))
                        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                            timespec t{};
                            std::memcpy(&t, CMSG_DATA(c), sizeof t);
                            arrived = int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
                        }
                    int64_t stamp = 0;
                    std::memcpy(&stamp, in[k] + 8, sizeof stamp);
                    if (arrived > 0)
                        waits.push_back(arrived - stamp);
                }
            }
        }
    }
    for (int s : socks)
        close(s);
    std::sort(waits.begin(), waits.end());
    auto at = [&](double q) { return waits.empty() ? 0.0 : double(waits[size_t(q * double(waits.size() - 1))]) / 1e6; };
    const double secs = double(seconds);
    std::printf("matches %ld: %.0f datagrams/s each way sent, %.0f relayed back; lost %.2f %%; wait ms: "
                "middle %.3f, 99th %.3f, 99.9th %.3f, most %.3f; the load maker was late %ld times\n",
                matches, double(sent) / 2 / secs, double(waits.size()) / 2 / secs,
                sent ? 100.0 * double(sent - long(waits.size())) / double(sent) : 0.0, at(0.5), at(0.99), at(0.999),
                at(1.0), late_sends);
    return 0;
}
