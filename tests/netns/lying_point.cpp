// A meeting point that lies: it keeps rooms as the real one does, but a joiner that asks for one
// room is given the machine waiting in the newest other room, as an attacker's point would hand
// a player to a machine of the attacker's. The answers carry the room the joiner asked for, so
// that the joiner takes them.
//   lying_point ADDRESS PORT
#include "meet/rooms.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

uint32_t read32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

void write32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(uint16_t(std::atoi(argv[2])));
    if (inet_pton(AF_INET, argv[1], &at.sin_addr) != 1 || bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) {
        std::perror("lying_point");
        return 1;
    }
    uint32_t next = 1;
    meet::Rooms rooms(meet::Limits(), [&next] { return next++; });
    uint32_t newest = 0;
    std::fprintf(stderr, "lying_point: listening\n");
    for (;;) {
        unsigned char d[2048];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = recvfrom(fd, d, sizeof d, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0)
            continue;
        MeetMessage m{};
        uint32_t asked = 0;
        if (meet_parse(d, size_t(n), &m) && (m.kind == MEET_ASK || m.kind == MEET_RELAY) && newest != 0 &&
            m.room != newest) {
            asked = m.room;
            write32(d + 5, newest);  // the room number's place in a request
        }
        const meet::Verdict v =
            rooms.take(0, meet::Endpoint{ntohl(from.sin_addr.s_addr), ntohs(from.sin_port)}, d, size_t(n));
        for (int i = 0; i < v.answers; ++i) {
            unsigned char out[MEET_ANSWER_BYTES];
            std::copy(v.bytes[i], v.bytes[i] + v.sizes[i], out);
            MeetMessage a{};
            meet_parse(out, v.sizes[i], &a);
            if (a.kind == MEET_ROOM)
                newest = a.room;
            const bool to_asker = v.to[i].address == ntohl(from.sin_addr.s_addr) && v.to[i].port == ntohs(from.sin_port);
            if (asked && to_asker && read32(out + 5) != asked)
                write32(out + 5, asked);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = htonl(v.to[i].address);
            to.sin_port = htons(v.to[i].port);
            sendto(fd, out, v.sizes[i], 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
        if (v.forward) {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = htonl(v.forward_to.address);
            to.sin_port = htons(v.forward_to.port);
            sendto(fd, d, size_t(n), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
    }
}
