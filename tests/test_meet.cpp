// The meeting point: its datagrams, its rooms and relay with the time handed in, and the real
// program on loopback.
#include "meet/rooms.h"
#include "platform/meet_wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// POSIX leaves it to the program to declare environ; SetUp hands it to posix_spawn so the child
// gets the tests' own environment.
extern char** environ;

namespace {

using meet::Endpoint;
using meet::Verdict;

// Addresses are in host byte order with the first dotted number in the top byte: 0xC6 is 198. HOST
// and the others differ in address as well as port, so the limit per address never joins two of
// them.
const Endpoint HOST{0xC6336401, 40000};    // 198.51.100.1
const Endpoint JOINER{0xCB007102, 50000};  // 203.0.113.2
const Endpoint OTHER{0xCB007103, 50001};
const Endpoint OTHER2{0xCB007104, 50002};

// Fills the whole nonce with one byte, so a test can tell whose request an answer belongs to by
// looking at nonce[0]. Address and port stay zero, as the parser demands of a request. The vector
// shrinks to what meet_encode returns, so a kind it does not know would give an empty datagram.
std::vector<unsigned char> request(int kind, uint32_t room, unsigned char tail)
{
    MeetMessage m{};
    m.kind = kind;
    m.room = room;
    std::memset(m.nonce, tail, MEET_NONCE_BYTES);
    std::vector<unsigned char> out(MEET_ASK_BYTES);
    out.resize(meet_encode(m, out.data(), out.size()));
    return out;
}

// Uses EXPECT rather than ASSERT because ASSERT can only be used in a function returning void.
// After a failed parse the caller goes on with the message as it stands, and its own checks then
// fail too. The index must be below v.answers.
MeetMessage answer_of(const Verdict& v, int i)
{
    MeetMessage m{};
    EXPECT_TRUE(meet_parse(v.bytes[i], v.sizes[i], &m));
    return m;
}

// One meeting point whose clock and room numbers the test controls: time moves only when a test
// changes now. limits and next are declared before rooms because members are built in that order
// and rooms is built from limits. The lambda holds this, so a Point must not be copied or moved.
struct Point {
    meet::Limits limits;
    uint32_t next = 0x1234;
    meet::Rooms rooms{limits, [this] { return next++; }};
    uint64_t now = 1000;

    // Hands one datagram to the rooms at the current now and returns the verdict. Nothing is sent:
    // a test reads from the verdict what would have gone out and to whom.
    Verdict say(const Endpoint& from, const std::vector<unsigned char>& d)
    {
        const Verdict v = rooms.take(now, from, d.data(), d.size());
        // Whatever it is sent, the point never answers anyone with more bytes than it took.
        for (int i = 0; i < v.answers; ++i)
            EXPECT_LE(v.sizes[i], d.size());
        return v;
    }
    // Opens a room for HOST with tail 1. Room 0 in the request means that no particular number is
    // asked for. Asked again while HOST still has a room, it would give that same room.
    uint32_t open_room()
    {
        const Verdict v = say(HOST, request(MEET_OPEN, 0, 1));
        EXPECT_EQ(v.answers, 1);
        return answer_of(v, 0).room;
    }
};

TEST(MeetWire, EveryKindReadsBackAndNothingElseIsTaken)
{
    // Walks the kinds by value, so it relies on them being consecutive from MEET_OPEN to
    // MEET_PUNCH. A kind added outside that range would go untested here.
    for (int kind = MEET_OPEN; kind <= MEET_PUNCH; ++kind) {
        MeetMessage m{};
        m.kind = kind;
        m.room = 0xA1B2C3D4;
        // 37 is odd, so the bytes of one nonce all differ modulo 256 and a swapped or shifted byte
        // shows in the comparison. Adding kind makes the nonce differ between kinds too.
        for (int i = 0; i < MEET_NONCE_BYTES; ++i)
            m.nonce[i] = static_cast<unsigned char>(i * 37 + kind);
        // These four go to the point or to the other player and carry no address, so they use the
        // MEET_ASK_BYTES form. The remaining kinds are answers, which carry an address and port in
        // the MEET_ANSWER_BYTES form.
        const bool request = kind == MEET_OPEN || kind == MEET_ASK || kind == MEET_RELAY || kind == MEET_PUNCH;
        if (!request) {
            // An address with four unlike bytes shows a wrong byte order, and 65535 is the largest
            // port, so both of its bytes must survive.
            m.address = 0xCB007101;
            m.port = 65535;
        }
        // Larger than either form, because the test for a datagram that is too long writes one
        // byte past the encoded end.
        unsigned char b[64];
        const size_t n = meet_encode(m, b, sizeof b);
        ASSERT_EQ(n, request ? size_t(MEET_ASK_BYTES) : size_t(MEET_ANSWER_BYTES)) << kind;
        MeetMessage back{};
        ASSERT_TRUE(meet_parse(b, n, &back)) << kind;
        EXPECT_EQ(back.kind, kind);
        EXPECT_EQ(back.room, m.room);
        EXPECT_EQ(0, std::memcmp(back.nonce, m.nonce, MEET_NONCE_BYTES));
        EXPECT_EQ(back.address, m.address);
        EXPECT_EQ(back.port, m.port);
        EXPECT_FALSE(meet_parse(b, n - 1, &back)) << "short, kind " << kind;
        // The extra byte is zero, like the padding, so only the exact length check can refuse it.
        b[n] = 0;
        EXPECT_FALSE(meet_parse(b, n + 1, &back)) << "long, kind " << kind;
        if (request) {
            b[n - 1] = 1;  // the padding is zeros
            EXPECT_FALSE(meet_parse(b, n, &back)) << kind;
        }
    }
    unsigned char b[MEET_ASK_BYTES];
    MeetMessage m{};
    m.kind = MEET_OPEN;
    m.address = 1;  // a request names no address: the point takes the one it came from
    // The encoder does not object to the address and still returns the full size; it is the parser
    // that turns the datagram down.
    ASSERT_EQ(meet_encode(m, b, sizeof b), size_t(MEET_ASK_BYTES));
    EXPECT_FALSE(meet_parse(b, sizeof b, &m));
    m.kind = 9;
    // A size of 0 is how the encoder reports a kind it does not know.
    EXPECT_EQ(meet_encode(m, b, sizeof b), 0u);
    b[4] = 9;
    EXPECT_FALSE(meet_parse(b, sizeof b, &m));
    // An ENet datagram is never taken for the point's.
    const unsigned char enet[] = {0x80, 0x00, 0x12, 0x34, 0x82, 0xFF};
    EXPECT_FALSE(meet_is_ours(enet, sizeof enet));
}

TEST(MeetRooms, AHostAndAJoinerLearnEachOthersPublicAddress)
{
    Point p;
    // Each side uses its own tail, 0x11 for the host and 0x22 for the joiner, so the checks below
    // can tell whose request an answer repeats. The address in an answer is the one the datagram
    // came from, since the request holds none.
    const Verdict opened = p.say(HOST, request(MEET_OPEN, 0, 0x11));
    ASSERT_EQ(opened.answers, 1);
    const MeetMessage room = answer_of(opened, 0);
    EXPECT_EQ(room.kind, MEET_ROOM);
    EXPECT_NE(room.room, 0u);
    EXPECT_EQ(room.address, HOST.address);
    EXPECT_EQ(room.port, HOST.port);
    EXPECT_EQ(room.nonce[0], 0x11);

    const Verdict asked = p.say(JOINER, request(MEET_ASK, room.room, 0x22));
    ASSERT_EQ(asked.answers, 2);
    // The order is fixed: answer 0 goes to whoever asked and answer 1 to the room's host. One ask
    // thus tells both sides where to send.
    const MeetMessage to_joiner = answer_of(asked, 0), to_host = answer_of(asked, 1);
    EXPECT_TRUE(asked.to[0] == JOINER);
    EXPECT_EQ(to_joiner.kind, MEET_PEER);
    EXPECT_EQ(to_joiner.address, HOST.address);
    EXPECT_EQ(to_joiner.port, HOST.port);
    EXPECT_EQ(to_joiner.nonce[0], 0x22);
    EXPECT_TRUE(asked.to[1] == HOST);
    EXPECT_EQ(to_host.address, JOINER.address);
    EXPECT_EQ(to_host.port, JOINER.port);
    EXPECT_EQ(to_host.nonce[0], 0x11) << "the host hears of its joiner under its own request's tail";

    // A lost answer asked for again gives the same room.
    EXPECT_EQ(answer_of(p.say(HOST, request(MEET_OPEN, 0, 0x33)), 0).room, room.room);
}

TEST(MeetRooms, RequestsThatAreNotTheAskersAreRefused)
{
    // known_room chooses between the number of the open room and the next one up, which no room
    // has.
    struct Case {
        const char* what;
        Endpoint from;
        int kind;
        bool known_room;
    };
    const Case cases[] = {
        {"a joiner asking for a room that does not exist", JOINER, MEET_ASK, false},
        {"the host asking for its own room", HOST, MEET_ASK, true},
        {"a stranger asking for a relay", OTHER, MEET_RELAY, true},
        {"a stranger opening a room that is another host's", OTHER, MEET_OPEN, true},
    };
    // Each case gets a fresh point with HOST's room open and JOINER already in it, so no refusal
    // can come from what an earlier case left behind.
    for (const Case& c : cases) {
        Point p;
        const uint32_t id = p.open_room();
        p.say(JOINER, request(MEET_ASK, id, 2));
        const Verdict v = p.say(c.from, request(c.kind, c.known_room ? id : id + 1, 5));
        // Exactly one answer means that only the asker hears of the refusal; the room's host is
        // not told.
        ASSERT_EQ(v.answers, 1) << c.what;
        EXPECT_EQ(answer_of(v, 0).kind, MEET_NO_ROOM) << c.what;
        EXPECT_TRUE(v.to[0] == c.from) << c.what;
        EXPECT_FALSE(v.forward) << c.what;
    }
}

TEST(MeetRooms, ARoomHoldsOneJoinerUntilItFallsSilent)
{
    Point p;
    const uint32_t id = p.open_room();
    ASSERT_EQ(p.say(JOINER, request(MEET_ASK, id, 2)).answers, 2);
    EXPECT_EQ(answer_of(p.say(OTHER, request(MEET_ASK, id, 3)), 0).kind, MEET_NO_ROOM);
    // All the requests so far came at the same now, so the silence is exactly joiner_hold_ms here.
    // The place is free at that very moment, not one millisecond later.
    p.now += p.limits.joiner_hold_ms;
    const Verdict later = p.say(OTHER, request(MEET_ASK, id, 3));
    ASSERT_EQ(later.answers, 2);
    EXPECT_EQ(answer_of(later, 0).kind, MEET_PEER);
    EXPECT_EQ(answer_of(later, 1).address, OTHER.address);
}

TEST(MeetRooms, AnAddressAndPortGivenAgainByARouterLeaveTheirOldRoom)
{
    Point p;
    const uint32_t first = p.open_room();
    p.say(JOINER, request(MEET_ASK, first, 2));
    // Relaying is turned on in the first room, so the HOST datagram further down would be
    // forwarded if JOINER were still a member.
    p.say(JOINER, request(MEET_RELAY, first, 2));
    const Verdict opened = p.say(OTHER, request(MEET_OPEN, 0, 9));
    const uint32_t second = answer_of(opened, 0).room;
    ASSERT_NE(second, first);
    // The joiner's address and port now belong to someone asking for the second room.
    ASSERT_EQ(p.say(JOINER, request(MEET_ASK, second, 3)).answers, 2);
    // Not one of the point's own messages, so the rooms treat it as traffic to relay.
    const std::vector<unsigned char> datagram(60, 0x42);
    EXPECT_FALSE(p.say(HOST, datagram).forward) << "the first room relays to nobody now";
    // (its host heard of a joiner a moment ago, so it is not told again so soon)
    EXPECT_EQ(answer_of(p.say(OTHER2, request(MEET_ASK, first, 4)), 0).kind, MEET_PEER) << "and takes another joiner";
}

TEST(MeetRooms, TheRelayCarriesOnlyBetweenTheTwoMembersAtAMatchsPace)
{
    Point p;
    const uint32_t id = p.open_room();
    p.say(JOINER, request(MEET_ASK, id, 2));
    const std::vector<unsigned char> datagram(100, 0x42);
    EXPECT_FALSE(p.say(JOINER, datagram).forward) << "nothing is relayed before a member asks";
    // One member's request turns the relay on for both directions: HOST never asks, yet its
    // datagram below is forwarded to JOINER.
    const Verdict relaying = p.say(JOINER, request(MEET_RELAY, id, 4));
    ASSERT_EQ(relaying.answers, 1);
    EXPECT_EQ(answer_of(relaying, 0).kind, MEET_RELAYING);

    Verdict v = p.say(JOINER, datagram);
    ASSERT_TRUE(v.forward);
    EXPECT_TRUE(v.forward_to == HOST);
    EXPECT_EQ(v.answers, 0);
    v = p.say(HOST, datagram);
    ASSERT_TRUE(v.forward);
    EXPECT_TRUE(v.forward_to == JOINER);
    EXPECT_FALSE(p.say(OTHER, datagram).forward) << "a stranger's datagrams go nowhere";

    // A flood beyond the pace is dropped; the pace comes back with time.
    const uint64_t dropped_before = p.rooms.counts().dropped;
    int passed = 0;
    for (int i = 0; i < 2000; ++i)
        passed += p.say(JOINER, datagram).forward ? 1 : 0;
    // The clock stands still during the flood, so nothing is refilled and only the burst can pass.
    // The two datagrams relayed above may already have used some of it, hence the slack of 2 below
    // the burst.
    EXPECT_LE(passed, int(p.limits.datagrams_burst));
    EXPECT_GE(passed, int(p.limits.datagrams_burst) - 2);
    // 100 ms is a tenth of a second, so about datagrams_per_s / 10 may pass next. The 200 sends
    // must be more than that, or the count would measure the sends and not the pace.
    p.now += 100;
    int later = 0;
    for (int i = 0; i < 200; ++i)
        later += p.say(JOINER, datagram).forward ? 1 : 0;
    EXPECT_NEAR(later, p.limits.datagrams_per_s / 10, 2);
    // Every datagram of the 2000 and the 200 is either forwarded or counted as dropped; none
    // vanishes uncounted.
    EXPECT_EQ(p.rooms.counts().dropped - dropped_before, uint64_t(2200 - passed - later));
}

TEST(MeetRooms, RoomsCloseWhenSilentAndARestartedPointKeepsAWaitingHostsNumber)
{
    Point p;
    const uint32_t id = p.open_room();
    // Asking again with the room's number halfway through renews it, so the silence is measured
    // from here and not from the opening.
    p.now += p.limits.room_ms / 2;
    EXPECT_EQ(answer_of(p.say(HOST, request(MEET_OPEN, id, 7)), 0).room, id) << "kept open";
    // One millisecond short of room_ms after the renewal the room is still there, though one and a
    // half times room_ms has passed since it opened. The next millisecond closes it.
    p.now += p.limits.room_ms - 1;
    p.rooms.sweep(p.now);
    EXPECT_EQ(p.rooms.open_rooms(), 1u);
    p.now += 1;
    p.rooms.sweep(p.now);
    EXPECT_EQ(p.rooms.open_rooms(), 0u);
    EXPECT_EQ(answer_of(p.say(JOINER, request(MEET_ASK, id, 2)), 0).kind, MEET_NO_ROOM);

    Point restarted;
    // A freshly drawn number would now be 0x9999, so getting id back shows that it was taken from
    // the host's request.
    restarted.next = 0x9999;
    const Verdict v = restarted.say(HOST, request(MEET_OPEN, id, 8));
    EXPECT_EQ(answer_of(v, 0).kind, MEET_ROOM);
    EXPECT_EQ(answer_of(v, 0).room, id);
    EXPECT_EQ(restarted.say(JOINER, request(MEET_ASK, id, 2)).answers, 2);
}

TEST(MeetRooms, OneAddressOpensOnlyAFewRooms)
{
    Point p;
    int given = 0;
    // Each port makes a different endpoint, so every request is for a new room and only a limit
    // counted by address can stop them. The test needs rooms_per_address to be below 20.
    for (uint16_t port = 1; port <= 20; ++port) {
        const Verdict v = p.say(Endpoint{HOST.address, port}, request(MEET_OPEN, 0, 1));
        given += answer_of(v, 0).kind == MEET_ROOM ? 1 : 0;
    }
    EXPECT_EQ(given, p.limits.rooms_per_address);
    EXPECT_EQ(answer_of(p.say(JOINER, request(MEET_OPEN, 0, 1)), 0).kind, MEET_ROOM) << "another address still can";
}

// The real program on loopback.
class MeetProgram : public ::testing::Test {
protected:
    // -1 means there is no child to end. TearDown tests for it because kill(-1, ...) would signal
    // every process this user may signal.
    pid_t pid = -1;
    int port = 0;
    std::string log = std::string(::testing::TempDir()) + "/klavix-meet.log";

    // Binding with port 0 makes the system choose a free UDP port, and getsockname reads which
    // one. The socket is closed so that the program can bind the port itself.
    static int free_port()
    {
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
        close(s);
        return ntohs(a.sin_port);
    }
    // Starts the program with its standard error going to the log, then waits up to 100 times 20
    // ms, about 2 seconds, for it to say it is listening. Without the wait a test's first datagram
    // could be sent before the program has its socket, and be lost.
    void SetUp() override
    {
        port = free_port();
        const std::string port_arg = "--port=" + std::to_string(port);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        // Descriptor 2 is standard error. O_TRUNC clears the log of an earlier run, whose
        // "listening" would otherwise end the wait too early.
        posix_spawn_file_actions_addopen(&files, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        char* argv[] = {const_cast<char*>(KLAVIX_MEET_EXE), const_cast<char*>(port_arg.c_str()),
                        const_cast<char*>("--address=127.0.0.1"), nullptr};
        ASSERT_EQ(posix_spawn(&pid, KLAVIX_MEET_EXE, &files, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&files);
        for (int i = 0; i < 100 && read_log().find("listening") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_NE(read_log().find("klavix-meet: listening on UDP port " + std::to_string(port)), std::string::npos);
    }
    // Also runs when SetUp or the test stopped at a failed ASSERT, so no program outlives its
    // test. waitpid collects the killed child, which would otherwise stay as a zombie.
    void TearDown() override
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    std::string read_log() const
    {
        std::string s;
        if (FILE* f = std::fopen(log.c_str(), "r")) {
            char b[512];
            size_t n;
            while ((n = std::fread(b, 1, sizeof b, f)) > 0)
                s.append(b, n);
            std::fclose(f);
        }
        return s;
    }
    // Connecting a UDP socket sends nothing. It sets where send goes, lets in only what comes from
    // the point's port, and gives the socket a local port that getsockname can read.
    int socket_at() const
    {
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(uint16_t(port));
        connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        return s;
    }
    // Waits at most 2 seconds and returns an empty vector on timeout or error, so a missing answer
    // fails the caller's check and does not hang the test. The buffer is larger than the biggest
    // datagram sent here, 1200 bytes.
    static std::vector<unsigned char> receive(int s)
    {
        pollfd p{s, POLLIN, 0};
        if (poll(&p, 1, 2000) != 1)
            return {};
        std::vector<unsigned char> b(2048);
        const ssize_t n = recv(s, b.data(), b.size(), 0);
        b.resize(n < 0 ? 0 : size_t(n));
        return b;
    }
};

TEST_F(MeetProgram, TwoSocketsMeetAndAreRelayedThenItEndsOnSigterm)
{
    const int host = socket_at(), joiner = socket_at();
    // A failed ASSERT here only leaves the lambda; the test itself goes on and fails at the next
    // receive.
    auto send_v = [](int s, const std::vector<unsigned char>& d) { ASSERT_EQ(send(s, d.data(), d.size(), 0), ssize_t(d.size())); };
    send_v(host, request(MEET_OPEN, 0, 1));
    MeetMessage room{};
    const std::vector<unsigned char> r = receive(host);
    ASSERT_TRUE(meet_parse(r.data(), r.size(), &room));
    ASSERT_EQ(room.kind, MEET_ROOM);
    EXPECT_EQ(room.address, uint32_t(INADDR_LOOPBACK));

    send_v(joiner, request(MEET_ASK, room.room, 2));
    MeetMessage peer{}, note{};
    // The single ask produces two datagrams, one to each socket, and both are read here so that
    // neither is taken later for relayed traffic.
    const std::vector<unsigned char> a = receive(joiner), b = receive(host);
    ASSERT_TRUE(meet_parse(a.data(), a.size(), &peer));
    ASSERT_TRUE(meet_parse(b.data(), b.size(), &note));
    EXPECT_EQ(peer.port, room.port) << "the joiner learns the host's port as the point saw it";
    sockaddr_in mine{};
    socklen_t len = sizeof mine;
    getsockname(joiner, reinterpret_cast<sockaddr*>(&mine), &len);
    // There is no router on loopback, so the port the point saw must be the socket's own.
    EXPECT_EQ(note.port, ntohs(mine.sin_port));

    send_v(joiner, request(MEET_RELAY, room.room, 3));
    MeetMessage ok{};
    const std::vector<unsigned char> c = receive(joiner);
    ASSERT_TRUE(meet_parse(c.data(), c.size(), &ok));
    EXPECT_EQ(ok.kind, MEET_RELAYING);
    // Sizes 6 and 1200 add up to the 1206 bytes expected in the closing log line; changing either
    // means changing that text.
    const std::vector<unsigned char> there = {0x80, 0x01, 2, 3, 4, 5}, back(1200, 0x5A);
    send_v(joiner, there);
    EXPECT_EQ(receive(host), there);
    send_v(host, back);
    EXPECT_EQ(receive(joiner), back);

    // The log is read only after waitpid, because the totals must have been written by then.
    // Setting pid to -1 keeps TearDown from signalling a number the system may have given to
    // another process.
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    pid = -1;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(read_log().find("2 datagrams relayed (1206 bytes)"), std::string::npos) << read_log();
    close(host);
    close(joiner);
}

TEST(MeetOptions, BadOptionsEndWithOneLineAndStatusTwo)
{
    const char* bad[] = {"--port=0", "--port=65536", "--port=12ab", "--address=::1", "--room-seconds=0", "--flood"};
    for (const char* arg : bad) {
        // The quotes keep the shell from reading the argument, and 2>&1 brings standard error into
        // the pipe, since popen carries only standard output.
        const std::string command = std::string(KLAVIX_MEET_EXE) + " '" + arg + "' 2>&1";
        FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string out;
        char b[256];
        while (std::fgets(b, sizeof b, p))
            out += b;
        const int status = pclose(p);
        EXPECT_EQ(WEXITSTATUS(status), 2) << arg;
        // rfind with position 0 can match only at the very start, so this checks that the output
        // begins with the program's name.
        EXPECT_EQ(out.rfind("klavix-meet: ", 0), 0u) << arg << ": " << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << arg << ": " << out;
    }
}

}  // namespace

// A host and a joiner, each behind a router of its own, meeting through the point, with the
// routers played here: each maps a machine's address and port to one of its own, keeping the
// port or drawing one for every destination, and lets in only what comes from where the machine
// has sent.
#include "platform/meet_client.h"

#include <map>
#include <tuple>

namespace {

// The table out serves both ways: sending adds an entry, and that entry is what later lets the
// destination's datagrams in. Entries never expire.
struct Router {
    uint32_t outside = 0;
    bool port_per_destination = false;  // a new port for every address and port sent to
    std::map<std::tuple<uint16_t, uint32_t, uint16_t>, uint16_t> out;  // (inside port, to, to port) -> port
    // Ports are drawn from 61000 up, away from the machines' own 27650 and 40001, so a drawn port
    // cannot be mistaken for a kept one.
    uint16_t next = 61000;

    // The same destination gets the same port each time. With port_per_destination the first send,
    // to the point, leaves from 61000 and the first to the peer from 61001, so the port the point
    // saw is not the one the peer sees.
    uint16_t map(uint16_t inside, uint32_t to, uint16_t to_port)
    {
        auto key = std::make_tuple(inside, to, to_port);
        auto it = out.find(key);
        if (it != out.end())
            return it->second;
        const uint16_t port = port_per_destination ? next++ : inside;
        out[key] = port;
        return port;
    }
    // Whether a datagram from (from, from_port) to the router's port comes in, and to which inside port.
    bool in(uint32_t from, uint16_t from_port, uint16_t port, uint16_t* inside) const
    {
        // A router that keeps ports has several entries with the same outside port, so the
        // sender's address and port must match as well as the port.
        for (const auto& [key, mapped] : out)
            if (mapped == port && std::get<1>(key) == from && std::get<2>(key) == from_port) {
                *inside = std::get<0>(key);
                return true;
            }
        return false;
    }
};

struct Home {
    Router router;
    uint16_t port;  // the machine's own
    MeetClient client;
    std::vector<MeetEvent> events;
};

const uint32_t POINT = 0xC6336464;  // 198.51.100.100
const uint16_t POINT_PORT = MEET_PORT;

// Two homes and a meeting point joined without delay or loss, on one clock. The number source
// returns 0xBEEF each time, so the host's room is known in advance.
struct Internet {
    meet::Limits limits;
    meet::Rooms rooms{limits, [] { return 0xBEEF; }};
    Home homes[2];
    uint32_t now = 5000;
    bool point_up = true;

    Home* home_at(uint32_t address)
    {
        for (Home& h : homes)
            if (h.router.outside == address)
                return &h;
        return nullptr;
    }
    // Delivers at once, within the call. The point's answers go through arrive again with the
    // point as sender, so they too must get past the receiving router. Only answers are carried
    // on: v.forward is not acted upon, and the relay test asks the rooms directly. What no home or
    // router takes is lost without a sign.
    void arrive(uint32_t from, uint16_t from_port, uint32_t to, uint16_t to_port, const unsigned char* d, size_t n)
    {
        if (to == POINT && to_port == POINT_PORT) {
            if (!point_up)
                return;
            const Verdict v = rooms.take(now, Endpoint{from, from_port}, d, n);
            for (int i = 0; i < v.answers; ++i)
                arrive(POINT, POINT_PORT, v.to[i].address, v.to[i].port, v.bytes[i], v.sizes[i]);
            return;
        }
        Home* h = home_at(to);
        uint16_t inside = 0;
        if (h && h->router.in(from, from_port, to_port, &inside) && inside == h->port) {
            const MeetEvent e = meet_client_take(&h->client, from, from_port, d, n, now);
            if (e != MEET_NOTHING)
                h->events.push_back(e);
        }
    }
    // Moves time in steps of 10 ms, and in each step sends everything each client has due, host
    // first. now keeps its new value: run(100) from 5000 covers 5000 to 5090 and leaves 5100.
    void run(uint32_t ms)
    {
        for (uint32_t end = now + ms; now < end; now += 10)
            for (Home& h : homes) {
                MeetSend s;
                while (meet_client_due(&h.client, now, &s)) {
                    // The mapping must exist before arrive is called, because the point's answer
                    // comes back during that call and the router would otherwise turn it away.
                    const uint16_t port = h.router.map(h.port, s.to, s.to_port);
                    arrive(h.router.outside, port, s.to, s.to_port, s.bytes, s.size);
                }
            }
    }
};

// The host runs for 100 ms first, because the joiner needs the room number the host has been
// given. room_asked replaces that number when it is not 0. On return the joiner has started, at
// 5100, but has sent nothing; the caller must call run.
void start(Internet& net, bool host_random, bool joiner_random, uint32_t room_asked = 0)
{
    net.homes[0].router.outside = 0xCB007101;
    net.homes[0].router.port_per_destination = host_random;
    net.homes[0].port = 27650;
    net.homes[1].router.outside = 0xCB007202;
    net.homes[1].router.port_per_destination = joiner_random;
    net.homes[1].port = 40001;
    const unsigned char a[MEET_NONCE_BYTES] = {1, 2, 3, 4, 5, 6, 7, 8}, b[MEET_NONCE_BYTES] = {9, 9, 9, 9, 1, 1, 1, 1};
    meet_client_host(&net.homes[0].client, POINT, POINT_PORT, a, net.now);
    net.run(100);
    meet_client_join(&net.homes[1].client, POINT, POINT_PORT, room_asked ? room_asked : net.homes[0].client.room, b,
                     net.now);
}

}  // namespace

TEST(MeetClient, TwoRoutersThatKeepPortsOpenADirectPath)
{
    Internet net;
    start(net, false, false);
    const MeetClient& host = net.homes[0].client;
    EXPECT_EQ(host.step, MEET_WAITING);
    EXPECT_EQ(host.room, 0xBEEFu);
    EXPECT_EQ(host.mine, net.homes[0].router.outside) << "the host learns its public address";
    // A punch that arrives before the receiving side has sent one is stopped by its router, but it
    // opens the sender's own router. So a later punch gets through once both sides have sent.
    net.run(500);
    const MeetClient& joiner = net.homes[1].client;
    ASSERT_EQ(joiner.step, MEET_DIRECT);
    EXPECT_EQ(joiner.peer, net.homes[0].router.outside);
    EXPECT_EQ(joiner.peer_port, 27650);
    EXPECT_EQ(net.homes[1].events, std::vector<MeetEvent>{MEET_GO_DIRECT});
    EXPECT_EQ(net.homes[0].events, (std::vector<MeetEvent>{MEET_GOT_ROOM, MEET_GOT_JOINER}));
    // 5100 is when the join began: the clock starts at 5000 and start runs the host for 100 ms.
    EXPECT_LT(joiner.since_ms - 5100, 500u) << "opened within a few datagrams";
}

TEST(MeetClient, ARouterWithAPortForEachDestinationIsRelayedAfterTwoSeconds)
{
    // Either router alone is enough to block the direct path. If the host's draws ports, the point
    // names 61000, but the host's punches leave from 61001, and the joiner's router lets in only
    // what comes from 61000.
    for (int random_side = 0; random_side < 2; ++random_side) {
        Internet net;
        start(net, random_side == 0, random_side == 1);
        // Stops 200 ms before the direct attempt runs out, and the next run ends 400 ms after it,
        // which leaves time to ask for the relay and get the answer.
        net.run(MEET_DIRECT_MS - 200);
        EXPECT_EQ(net.homes[1].client.step, MEET_PUNCHING) << random_side;
        net.run(600);
        EXPECT_EQ(net.homes[1].client.step, MEET_RELAYED) << random_side;
        EXPECT_EQ(net.homes[1].events, std::vector<MeetEvent>{MEET_GO_RELAYED}) << random_side;
        // The point now carries the joiner's datagrams to the host's public address and back.
        const unsigned char datagram[] = {0x80, 0x00, 1, 2};
        const Home& j = net.homes[1];
        // Gives back the port already mapped for the point. The room knows the joiner by that
        // port, and a datagram from any other would be a stranger's.
        const uint16_t port = net.homes[1].router.map(j.port, POINT, POINT_PORT);
        const Verdict v = net.rooms.take(net.now, Endpoint{j.router.outside, port}, datagram, sizeof datagram);
        ASSERT_TRUE(v.forward) << random_side;
        EXPECT_EQ(v.forward_to.address, net.homes[0].router.outside) << random_side;
    }
}

TEST(MeetClient, NoSuchRoomAndNoPointEndTheJoin)
{
    Internet net;
    // The only room is 0xBEEF, so 0x1234 names none and the point refuses the join.
    start(net, false, false, 0x1234);
    net.run(100);
    EXPECT_EQ(net.homes[1].client.step, MEET_REFUSED);
    EXPECT_EQ(net.homes[1].events, std::vector<MeetEvent>{MEET_GOT_REFUSED});

    Internet silent;
    silent.point_up = false;
    start(silent, false, false, 0x1234);
    // The join must be given up between 100 ms before and 100 ms after MEET_RETRY_MS *
    // (MEET_ASK_TRIES - 1). The host began 100 ms earlier and stands right at that limit here, so
    // only the joiner is checked now.
    silent.run(MEET_RETRY_MS * (MEET_ASK_TRIES - 1) - 100);
    EXPECT_FALSE(meet_client_lost(&silent.homes[1].client));
    silent.run(200);
    EXPECT_TRUE(meet_client_lost(&silent.homes[1].client));
    EXPECT_TRUE(meet_client_lost(&silent.homes[0].client)) << "the host's room was never given either";
}

TEST(MeetClient, OnlyThePointAndTheNamedHostAreHeard)
{
    Internet net;
    start(net, true, false);  // the host's own punches never come through: the test plays them
    MeetClient& j = net.homes[1].client;
    // Before the point answers: a forged answer from elsewhere, or with another tail, is nothing.
    MeetMessage m{};
    m.kind = MEET_PEER;
    m.room = j.room;
    // The right nonce and room leave the sender's address as the only thing wrong in the first
    // attempt. The second comes from the point itself and has only a changed tail.
    std::memcpy(m.nonce, j.nonce, MEET_NONCE_BYTES);
    m.address = 0x0A0A0A0A;
    m.port = 9;
    unsigned char b[MEET_ANSWER_BYTES];
    const size_t n = meet_encode(m, b, sizeof b);
    EXPECT_EQ(meet_client_take(&j, 0x0A000001, POINT_PORT, b, n, net.now), MEET_NOTHING);
    b[9] ^= 1;  // the tail
    EXPECT_EQ(meet_client_take(&j, POINT, POINT_PORT, b, n, net.now), MEET_NOTHING);
    EXPECT_EQ(j.step, MEET_ASKING);
    // Long enough for the joiner's ask to reach the point and the true answer to come back.
    net.run(30);
    ASSERT_EQ(j.step, MEET_PUNCHING);
    // A punch from anyone but the host the point named opens nothing.
    MeetMessage punch{};
    punch.kind = MEET_PUNCH;
    // The punch's nonce stays zero and it is still accepted at the end, so what counts is the
    // sender's address and port.
    punch.room = j.room;
    unsigned char p[MEET_ASK_BYTES];
    const size_t pn = meet_encode(punch, p, sizeof p);
    // This is the address and port the forged answer named, so the refusal also shows that nothing
    // of that answer was kept.
    EXPECT_EQ(meet_client_take(&j, 0x0A0A0A0A, 9, p, pn, net.now), MEET_NOTHING);
    EXPECT_EQ(meet_client_take(&j, j.peer, uint16_t(j.peer_port + 1), p, pn, net.now), MEET_NOTHING);
    EXPECT_EQ(meet_client_take(&j, j.peer, j.peer_port, p, pn, net.now), MEET_GO_DIRECT);
}
