// The meeting point's rooms: a host opens one, a joiner asks for it, the point tells each the
// other's public address and port, and relays between the two where no direct path opens. All
// the point's decisions, with the time and the datagrams handed in, so they are tried without
// sockets.
#pragma once

#include "platform/meet_wire.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>

namespace meet {

struct Endpoint {
    uint32_t address = 0;  // IPv4, host order
    uint16_t port = 0;
    bool operator==(const Endpoint& o) const { return address == o.address && port == o.port; }
    bool operator!=(const Endpoint& o) const { return !(*this == o); }
};

struct EndpointHash {
    size_t operator()(const Endpoint& e) const { return std::hash<uint64_t>()(uint64_t(e.address) << 16 | e.port); }
};

struct Limits {
    uint32_t room_ms = 60000;       // a room nobody has spoken in for this long is closed
    uint32_t joiner_hold_ms = 10000;  // a joiner silent this long gives its place to another
    size_t rooms_max = 100000;
    int rooms_per_address = 8;      // homes behind one carrier's address share it
    // A relayed match's pace, each way: a match sends some 80 datagrams a second and now and then
    // a state of some 170 KB in ENet's fragments; more than that is not a match.
    double datagrams_per_s = 500, datagrams_burst = 500;
    double bytes_per_s = 1000000, bytes_burst = 400000;
    uint32_t peer_notes_ms = 250;   // the host is told of joiners at most this often
};

struct Counts {
    uint64_t relayed = 0, relayed_bytes = 0;
    uint64_t dropped = 0;    // datagrams that were not a member's, or beyond a relay's pace
    uint64_t refused = 0;    // requests answered with no room
    uint64_t opened = 0, closed = 0;
};

// What the point does with one datagram: up to two answers, or one datagram passed on as it came.
struct Verdict {
    int answers = 0;
    Endpoint to[2];
    unsigned char bytes[2][MEET_ANSWER_BYTES];
    size_t sizes[2] = {0, 0};
    bool forward = false;
    Endpoint forward_to;
};

class Rooms {
public:
    // random fills a room number; the program's draws from the system, the tests' are fixed.
    Rooms(const Limits& limits, std::function<uint32_t()> random);

    // One datagram from `from` at now_ms.
    Verdict take(uint64_t now_ms, const Endpoint& from, const unsigned char* data, size_t size);

    // Closes the rooms whose time is up. Called about once a second.
    void sweep(uint64_t now_ms);

    size_t open_rooms() const { return rooms_.size(); }
    const Counts& counts() const { return counts_; }

private:
    struct Bucket {
        double datagrams = 0, bytes = 0;
        uint64_t at_ms = 0;
    };
    struct Room {
        uint32_t id = 0;
        Endpoint host;
        unsigned char host_nonce[MEET_NONCE_BYTES] = {};
        uint64_t host_seen = 0;
        bool has_joiner = false;
        Endpoint joiner;
        uint64_t joiner_seen = 0;
        uint64_t noted_ms = 0;  // when the host was last told of a joiner
        bool relaying = false;
        Bucket pace[2];         // host to joiner, joiner to host
    };

    void answer(Verdict& v, const Endpoint& to, const MeetMessage& m);
    void refuse(Verdict& v, const Endpoint& to, const MeetMessage& asked);
    void open(Verdict& v, uint64_t now, const Endpoint& from, const MeetMessage& m);
    void ask(Verdict& v, uint64_t now, const Endpoint& from, const MeetMessage& m);
    void relay(Verdict& v, uint64_t now, const Endpoint& from, const MeetMessage& m);
    void pass(Verdict& v, uint64_t now, const Endpoint& from, size_t size);
    bool paced(Bucket& b, uint64_t now, size_t size);
    void close(uint32_t id);
    void drop_joiner(Room& r);
    Room* room_of(uint32_t id);

    Limits limits_;
    std::function<uint32_t()> random_;
    std::unordered_map<uint32_t, Room> rooms_;
    std::unordered_map<Endpoint, uint32_t, EndpointHash> member_of_;
    std::unordered_map<uint32_t, int> rooms_of_address_;
    Counts counts_;
};

}  // namespace meet
