// The network transport: the packet reader on a table of faulty datagrams, and two ends over
// loopback, where garbage and a second joiner reach the host and change nothing.
#include "game/net/wire.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace {

NetPacket presses()
{
    NetPacket p;
    std::memset(&p, 0, sizeof p);
    p.kind = NET_PRESSES;
    p.ack = 10;
    p.first = 7;
    p.count = 3;
    p.lead = -5;
    p.words[0] = 0x40000;
    p.words[1] = 0x4;
    p.words[2] = 0;
    p.confirmed = 6;
    p.hash = 0xCAFEF00Du;
    p.stamp = 1234;
    p.echo = 1200;
    return p;
}

std::vector<unsigned char> bytes(const NetPacket& p)
{
    std::vector<unsigned char> b(NET_STATE_MAX);
    b.resize(net_encode(p, b.data(), b.size()));
    return b;
}

TEST(NetPackets, EveryKindReadsBackAndFaultyDatagramsAreRefused)
{
    NetPacket hello;
    std::memset(&hello, 0, sizeof hello);
    hello.kind = NET_HELLO;
    std::strcpy(hello.version, "0.1.0");
    hello.rules = 77;
    NetPacket q;
    ASSERT_TRUE(net_parse(bytes(hello).data(), bytes(hello).size(), &q));
    EXPECT_STREQ(q.version, "0.1.0");
    EXPECT_EQ(q.rules, 77u);
    const std::vector<unsigned char> good = bytes(presses());
    ASSERT_TRUE(net_parse(good.data(), good.size(), &q));
    EXPECT_EQ(q.first, 7);
    EXPECT_EQ(q.count, 3);
    EXPECT_EQ(q.lead, -5);
    EXPECT_EQ(q.words[0], 0x40000u);
    EXPECT_EQ(q.hash, 0xCAFEF00Du);

    NetPacket state;
    std::memset(&state, 0, sizeof state);
    state.kind = NET_STATE;
    state.confirmed = 500;
    for (int k = 0; k < NET_STATE_VALUES; ++k)
        state.values[k] = k - 3;
    const unsigned char pixels[6] = {86, 111, 0, 252, 223, 1};
    state.trail_count = 2;
    state.trails = pixels;
    state.kept_from = 469;
    state.kept[31] = 0x3000u;
    state.kept_kinds[31] = NET_KEPT_ENDED | NET_KEPT_STAND;
    const std::vector<unsigned char> whole = bytes(state);
    ASSERT_TRUE(net_parse(whole.data(), whole.size(), &q));
    EXPECT_EQ(q.confirmed, 500);
    EXPECT_EQ(q.values[0], -3);
    EXPECT_EQ(q.values[NET_STATE_VALUES - 1], NET_STATE_VALUES - 4);
    ASSERT_EQ(q.trail_count, 2);
    EXPECT_EQ(std::memcmp(q.trails, pixels, 6), 0);
    EXPECT_EQ(q.kept_from, 469);
    EXPECT_EQ(q.kept[31], 0x3000u);
    EXPECT_EQ(q.kept_kinds[31], NET_KEPT_ENDED | NET_KEPT_STAND);

    struct Case {
        const char* what;
        std::vector<unsigned char> data;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    cases.push_back({"the header alone of presses", {'K', 'X', NET_PRESSES}});
    std::vector<unsigned char> b = good;
    b[0] = 'Q';
    cases.push_back({"another magic", b});
    b = good;
    b[2] = 99;
    cases.push_back({"an unknown kind", b});
    b = good;
    b.pop_back();
    cases.push_back({"one byte short", b});
    b = good;
    b.push_back(0);
    cases.push_back({"one byte over", b});
    b = good;
    b[11] = NET_WORDS_MAX + 1;
    cases.push_back({"more words than a packet holds", b});
    NetPacket far = presses();
    far.first = 0x7FFFFFF0;
    cases.push_back({"a frame beyond any match", bytes(far)});
    NetPacket before = presses();
    before.confirmed = -2;
    cases.push_back({"a confirmed frame before the first", bytes(before)});
    std::vector<unsigned char> h = bytes(hello);
    h[4] = '\n';
    cases.push_back({"a version that is not printable", h});
    h = bytes(hello);
    h[3] = 0;
    cases.push_back({"an empty version", h});
    h = bytes(hello);
    h[10] = 'x';  // after the padding began
    cases.push_back({"text after the version's padding", h});
    b = whole;
    b.pop_back();
    cases.push_back({"a state a pixel's byte short", b});
    b = whole;
    b[3 + 4 + 4 * NET_STATE_VALUES] = 3;  // three pixels told, two carried
    cases.push_back({"a state telling more pixels than it carries", b});
    const size_t kept_at = 3 + 4 + 4 * NET_STATE_VALUES + 4;
    b = whole;
    b[kept_at] = 0xF5;  // 501: kept frames from after the state's own
    b[kept_at + 1] = 1;
    cases.push_back({"a state keeping frames after its own", b});
    b = whole;
    b[kept_at + 4 + 4 * NET_KEPT] = NET_KEPT_KINDS + 1;
    cases.push_back({"a kept frame of an unknown kind", b});
    cases.push_back({"a datagram larger than any packet", std::vector<unsigned char>(NET_PACKET_MAX + 1, 'K')});
    for (const Case& c : cases)
        EXPECT_FALSE(net_parse(c.data.data(), c.data.size(), &q)) << c.what;
}

// Polls both ends until `done` or about three seconds have passed.
template <typename Done>
bool pump(Net& a, Net& b, Done done, std::vector<NetPacket>* at_a = nullptr)
{
    for (int i = 0; i < 300; ++i) {
        NetPacket p;
        NetEvent e;
        while ((e = wire_poll(&a, &p)) != NET_NOTHING)
            if (e == NET_PACKET && at_a)
                at_a->push_back(p);
        while (wire_poll(&b, &p) != NET_NOTHING) {
        }
        if (done())
            return true;
        usleep(10000);
    }
    return false;
}

TEST(NetLoopback, TheHostHearsItsPeerAloneAndDropsGarbage)
{
    const uint16_t port = static_cast<uint16_t>(30000 + getpid() % 20000);
    char why[120];
    Net host, joiner, second;
    ASSERT_TRUE(net_host(&host, port, wire_beacon(), why, sizeof why)) << why;
    ASSERT_TRUE(net_join(&joiner, "127.0.0.1", port, why, sizeof why)) << why;
    ASSERT_TRUE(pump(host, joiner, [&] { return host.peer && joiner.peer; })) << "never connected";
    ENetPeer* first = host.peer;

    // A second joiner finds no room, and raw garbage at the host's port is no packet.
    ASSERT_TRUE(net_join(&second, "127.0.0.1", port, why, sizeof why)) << why;
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const std::vector<unsigned char> forged = bytes(presses());  // a packet, but not through ENet
    for (int i = 0; i < 200; ++i) {
        unsigned char junk[64];
        for (unsigned char& c : junk)
            c = static_cast<unsigned char>(i * 31 + (&c - junk) * 7);
        sendto(s, junk, sizeof junk, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        sendto(s, forged.data(), forged.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    close(s);

    // A finder's question, sent straight to the port (a broadcast does the same on a real
    // network), is answered while the host has no peer only: here it has one.
    NetPacket find;
    std::memset(&find, 0, sizeof find);
    find.kind = NET_FIND;
    const std::vector<unsigned char> question = bytes(find);
    const int asker = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(asker, 0);
    timeval brief{0, 300000};
    setsockopt(asker, SOL_SOCKET, SO_RCVTIMEO, &brief, sizeof brief);
    sendto(asker, question.data(), question.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);

    std::vector<NetPacket> heard;
    wire_send(&joiner, presses());
    ASSERT_TRUE(pump(host, joiner, [&] { return !heard.empty(); }, &heard));
    for (int i = 0; i < 30; ++i) {  // what the second joiner and the garbage would have brought
        NetPacket p;
        while (wire_poll(&second, &p) != NET_NOTHING) {
        }
        pump(host, joiner, [] { return true; }, &heard);
        usleep(10000);
    }
    unsigned char answer[16];
    EXPECT_LT(recv(asker, answer, sizeof answer, 0), 0) << "a host with a peer answered a finder";
    ::close(asker);
    ASSERT_EQ(heard.size(), 1u) << "the host heard more than its peer's one packet";
    EXPECT_EQ(heard[0].first, 7);
    EXPECT_EQ(host.peer, first) << "the second joiner took the peer's place";
    EXPECT_EQ(second.peer, nullptr) << "the second joiner was let in";
    wire_close(&second);
    wire_close(&joiner);
    wire_close(&host);
}

TEST(NetLoopback, AWaitingHostAnswersAFinder)
{
    const uint16_t port = static_cast<uint16_t>(30001 + getpid() % 20000);
    char why[120];
    Net host;
    ASSERT_TRUE(net_host(&host, port, wire_beacon(), why, sizeof why)) << why;
    NetPacket find;
    std::memset(&find, 0, sizeof find);
    find.kind = NET_FIND;
    const std::vector<unsigned char> question = bytes(find);
    const int asker = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(asker, 0);
    timeval brief{0, 20000};
    setsockopt(asker, SOL_SOCKET, SO_RCVTIMEO, &brief, sizeof brief);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(asker, question.data(), question.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    unsigned char answer[NET_PACKET_MAX];
    ssize_t got = -1;
    for (int i = 0; i < 100 && got < 0; ++i) {
        NetPacket p;
        while (wire_poll(&host, &p) != NET_NOTHING) {
        }
        got = recv(asker, answer, sizeof answer, 0);
    }
    ::close(asker);
    NetPacket here;
    ASSERT_GT(got, 0) << "the waiting host never answered";
    ASSERT_TRUE(net_parse(answer, static_cast<size_t>(got), &here));
    EXPECT_EQ(here.kind, NET_HERE);
    EXPECT_EQ(host.dropped, 0) << "the question reached the game as a packet";
    wire_close(&host);
}

// A joiner whose host never answers hears so (after ENet's resends, a little past the ten seconds
// it allows), rather than joining for ever; and a host's own dropped attempts stay quiet.
TEST(NetLoopback, AJoinerWhoseHostNeverAnswersIsToldItIsGone)
{
    const uint16_t port = static_cast<uint16_t>(30002 + getpid() % 20000);
    char why[120];
    Net joiner;
    ASSERT_TRUE(net_join(&joiner, "127.0.0.1", port, why, sizeof why)) << why;
    const auto start = std::chrono::steady_clock::now();
    NetEvent e = NET_NOTHING;
    NetPacket p;
    while (e != NET_GONE && std::chrono::steady_clock::now() - start < std::chrono::seconds(40)) {
        e = wire_poll(&joiner, &p);
        usleep(20000);
    }
    EXPECT_EQ(e, NET_GONE) << "the joiner never heard that its host did not answer";
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(9)) << "given up before the host had its time";
    wire_close(&joiner);
}

}  // namespace
