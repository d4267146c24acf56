// The network transport: the packet reader on a table of faulty datagrams, and two ends over
// loopback, where garbage and a second joiner reach the host and change nothing, and where a
// connection's key binds its datagrams.
#include "game/net/wire.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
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
    hello.mode = SEAL_CODE;
    for (int i = 0; i < SEAL_ELEMENT_BYTES; ++i)
        hello.element[i] = static_cast<unsigned char>(0xC0 + i);
    NetPacket q;
    ASSERT_TRUE(net_parse(bytes(hello).data(), bytes(hello).size(), &q));
    EXPECT_STREQ(q.version, "0.1.0");
    EXPECT_EQ(q.rules, 77u);
    EXPECT_EQ(q.mode, SEAL_CODE);
    EXPECT_EQ(0, std::memcmp(q.element, hello.element, SEAL_ELEMENT_BYTES));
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
    h = bytes(hello);
    h.resize(h.size() - 8);
    cases.push_back({"a greeting without all of its element", h});
    h = bytes(hello);
    h[3 + NET_VERSION_BYTES + 4] = 2;
    cases.push_back({"a greeting of an unknown exchange", h});
    cases.push_back({"a confirmation with more than its kind", {'K', 'X', NET_CONFIRM, 0}});
    cases.push_back({"a question without its random tail", {'K', 'X', NET_FIND}});
    cases.push_back({"an answer without the question's tail", {'K', 'X', NET_HERE}});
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

// A relay on loopback between a joiner and a host, in the test's own thread: the joiner joins
// its port; it passes datagrams both ways, keeps copies of the joiner's, and can lose one.
struct Relay {
    int outer = -1, inner = -1;  // facing the joiner, facing the host
    uint16_t port = 0;
    sockaddr_in host{}, joiner{};
    bool joined = false;
    int count = 0;   // datagrams passed or lost so far, both ways
    int lose = -1;   // the first to lose, by its count
    int losses = 1;  // how many in a row
    std::vector<std::vector<unsigned char>> from_joiner;

    explicit Relay(uint16_t host_port)
    {
        outer = socket(AF_INET, SOCK_DGRAM, 0);
        inner = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(outer, reinterpret_cast<sockaddr*>(&a), sizeof a);
        bind(inner, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t size = sizeof a;
        getsockname(outer, reinterpret_cast<sockaddr*>(&a), &size);
        port = ntohs(a.sin_port);
        host = a;
        host.sin_port = htons(host_port);
    }
    ~Relay()
    {
        ::close(outer);
        ::close(inner);
    }
    // Sends bytes to the host as the joiner's datagrams reach it: from the same address and port.
    void to_host(const std::vector<unsigned char>& d) const
    {
        sendto(inner, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&host), sizeof host);
    }
    bool lost(int k) const { return lose >= 0 && k >= lose && k < lose + losses; }
    void pass()
    {
        unsigned char b[65536];
        pollfd fds[2] = {{outer, POLLIN, 0}, {inner, POLLIN, 0}};
        while (poll(fds, 2, 0) > 0) {
            sockaddr_in from{};
            socklen_t size = sizeof from;
            if (fds[0].revents & POLLIN) {
                const ssize_t n = recvfrom(outer, b, sizeof b, 0, reinterpret_cast<sockaddr*>(&from), &size);
                joiner = from;
                joined = true;
                if (n > 0 && !lost(count++)) {
                    from_joiner.emplace_back(b, b + n);
                    to_host(from_joiner.back());
                }
            }
            if (fds[1].revents & POLLIN) {
                const ssize_t n = recv(inner, b, sizeof b, 0);
                if (n > 0 && joined && !lost(count++))
                    sendto(outer, b, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&joiner), sizeof joiner);
            }
        }
    }
};

// Both ends and the relay between them, the handshake made as the game makes it: the joiner's
// element in its hello, the host's in its welcome, a sealed confirmation each way, then presses
// both ways. Each end's code's secret is the test's to give (none: the local network's).
struct Match {
    Net host, joiner;
    Relay relay;
    std::vector<NetPacket> at_host, at_joiner;
    bool welcomed = false, gone = false, left = false, bye = false;
    int unproven_host = 0, unproven_joiner = 0;  // confirmations that did not open, at each end
    std::string host_secret, joiner_secret;
    std::atomic<bool> closing{false};  // the joiner is closed in a thread of its own: left alone here

    explicit Match(uint16_t port, std::string host_code = "", std::string joiner_code = "")
        : relay(port), host_secret(std::move(host_code)), joiner_secret(std::move(joiner_code))
    {
        char why[120];
        EXPECT_TRUE(net_host(&host, port, wire_beacon(), why, sizeof why)) << why;
        EXPECT_TRUE(net_join(&joiner, "127.0.0.1", relay.port, why, sizeof why)) << why;
    }
    ~Match()
    {
        wire_close(&joiner);
        wire_close(&host);
    }
    static NetPacket greeting(int32_t kind)
    {
        NetPacket p;
        std::memset(&p, 0, sizeof p);
        p.kind = kind;
        std::strcpy(p.version, "test");
        return p;
    }
    static const unsigned char* secret(const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); }
    // Polls both ends and the relay once, answering the handshake.
    void step()
    {
        relay.pass();
        NetPacket p;
        NetEvent e;
        while ((e = wire_poll(&host, &p)) != NET_NOTHING) {
            gone = gone || e == NET_GONE;
            left = left || e == NET_LEFT;
            bye = bye || (e == NET_PACKET && p.kind == NET_BYE);
            unproven_host += e == NET_UNPROVEN ? 1 : 0;
            if (e == NET_PACKET && p.kind == NET_HELLO) {
                NetPacket welcome = greeting(NET_WELCOME);
                welcome.mode = p.mode;
                const size_t size = p.mode == SEAL_CODE ? host_secret.size() : 0;
                EXPECT_TRUE(net_exchange(&host, p.mode, secret(host_secret), size, welcome.element));
                wire_send(&host, welcome);
                EXPECT_TRUE(net_agree(&host, p.element));
            } else if (e == NET_UNPROVEN || (e == NET_PACKET && p.kind == NET_CONFIRM)) {
                wire_send(&host, greeting(NET_CONFIRM));
            } else if (e == NET_PACKET) {
                at_host.push_back(p);
            }
        }
        while (!closing && (e = wire_poll(&joiner, &p)) != NET_NOTHING) {
            unproven_joiner += e == NET_UNPROVEN ? 1 : 0;
            if (e == NET_CONNECTED) {
                NetPacket hello = greeting(NET_HELLO);
                hello.mode = joiner_secret.empty() ? SEAL_PLAIN : SEAL_CODE;
                EXPECT_TRUE(net_exchange(&joiner, hello.mode, secret(joiner_secret), joiner_secret.size(), hello.element));
                wire_send(&joiner, hello);
            } else if (e == NET_PACKET && p.kind == NET_WELCOME) {
                EXPECT_TRUE(net_agree(&joiner, p.element));
                wire_send(&joiner, greeting(NET_CONFIRM));
            } else if (e == NET_PACKET && p.kind == NET_CONFIRM)
                welcomed = true;
            else if (e == NET_PACKET)
                at_joiner.push_back(p);
        }
        relay.pass();
    }
    // Steps until done, or the seconds pass.
    bool until(const std::function<bool()>& done, int seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < end) {
            step();
            if (done())
                return true;
            usleep(2000);
        }
        return false;
    }
    // Presses each way, as play sends them, until each end has heard one more; both tag by then.
    bool play()
    {
        const size_t a = at_host.size(), b = at_joiner.size();
        return until([&] {
            if (at_host.size() == a)
                wire_send(&joiner, presses());
            if (at_joiner.size() == b)
                wire_send(&host, presses());
            return at_host.size() > a && at_joiner.size() > b;
        }, 8);
    }
    bool keyed() const
    {
        return host.bound && joiner.bound && host.sends_keyed && joiner.sends_keyed && host.heard_keyed &&
               joiner.heard_keyed;
    }
};

// A datagram as the joiner would send it to the host: the header of one of its own (the host's
// peer and the session), a disconnect, and a tag under the key given (untagged for null).
std::vector<unsigned char> goodbye(const std::vector<unsigned char>& model, const uint32_t* key, uint32_t connect_id)
{
    const size_t at = net_tag_at(model.data(), model.size());
    std::vector<unsigned char> d(model.begin(), model.begin() + static_cast<long>(at + NET_TAG_BYTES));
    ENetProtocolDisconnect bye{};
    bye.header.command = ENET_PROTOCOL_COMMAND_DISCONNECT;
    bye.header.channelID = 0xFF;
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&bye);
    d.insert(d.end(), b, b + sizeof bye);
    const uint32_t tag = net_tag(key, connect_id, d.data(), d.size());
    std::memcpy(d.data() + at, &tag, sizeof tag);
    return d;
}

// The handshake binds both ends, after which datagrams from the joiner's own address and port
// that are not under the connection's key are dropped and counted: an earlier connection's,
// one untagged, one under a key of someone's guessing; the same goodbye under the key ends the
// connection, as the peer's own does.
TEST(NetTags, OnlyTheConnectionsKeyIsHeardOnceBound)
{
    const uint16_t port = static_cast<uint16_t>(30003 + getpid() % 20000);
    std::vector<std::vector<unsigned char>> earlier;
    uint32_t earlier_key[4];
    {
        Match m(port);
        ASSERT_TRUE(m.until([&] { return m.welcomed; }, 5)) << "no welcome";
        ASSERT_TRUE(m.play() && m.play());
        ASSERT_TRUE(m.keyed());
        earlier = m.relay.from_joiner;
        std::memcpy(earlier_key, m.host.key, sizeof earlier_key);
    }
    Match m(port);
    ASSERT_TRUE(m.until([&] { return m.welcomed; }, 5)) << "no welcome";
    ASSERT_TRUE(m.play() && m.play());
    ASSERT_TRUE(m.keyed()) << "the connection never went over to its key";
    EXPECT_NE(std::memcmp(earlier_key, m.host.key, sizeof earlier_key), 0) << "a key was drawn again";

    const std::vector<unsigned char> model = m.relay.from_joiner.back();
    const uint32_t connect_id = m.host.peer->connectID;
    const uint32_t guessed[4] = {1, 2, 3, 4};
    std::vector<std::vector<unsigned char>> forged = earlier;  // the earlier match's, replayed
    forged.push_back(goodbye(model, nullptr, connect_id));
    forged.push_back(goodbye(model, guessed, connect_id));
    forged.push_back(goodbye(model, earlier_key, connect_id));
    forged.push_back(goodbye(model, m.host.key, connect_id + 1));
    const int32_t dropped = m.host.dropped;
    for (const auto& d : forged)
        m.relay.to_host(d);
    ASSERT_TRUE(m.play()) << "the forged datagrams cut the connection";
    EXPECT_FALSE(m.gone);
    EXPECT_NE(m.host.peer, nullptr);
    EXPECT_EQ(m.host.dropped - dropped, static_cast<int32_t>(forged.size())) << "not every forgery was counted";

    m.relay.to_host(goodbye(model, m.host.key, connect_id));
    EXPECT_TRUE(m.until([&] { return m.gone; }, 3)) << "a goodbye under the key was not taken: the test proves nothing";
}

// Whichever one datagram of the handshake and the first presses is lost, ENet's resends carry
// the connection over to its key: neither end sends under a key the other cannot check yet.
TEST(NetTags, TheHandshakeSurvivesTheLossOfAnyOneDatagram)
{
    const uint16_t port = static_cast<uint16_t>(30004 + getpid() % 20000);
    int datagrams = 0;  // in the handshake and two exchanges of presses, none lost
    {
        Match m(port);
        ASSERT_TRUE(m.until([&] { return m.welcomed; }, 8));
        ASSERT_TRUE(m.play() && m.play());
        datagrams = m.relay.count;
    }
    for (int lost = 0; lost < datagrams; ++lost) {
        Match m(port);
        m.relay.lose = lost;
        ASSERT_TRUE(m.until([&] { return m.welcomed; }, 8)) << "no welcome with datagram " << lost << " lost";
        EXPECT_TRUE(m.play()) << "no presses heard with datagram " << lost << " lost";
        EXPECT_TRUE(m.play()) << "no presses heard with datagram " << lost << " lost";
        EXPECT_TRUE(m.keyed()) << "datagram " << lost << " lost";
        EXPECT_FALSE(m.gone) << "datagram " << lost << " lost";
    }
}

// A finder takes only an answer that echoes one of its latest questions' tails: not a bare
// answer, not another tail, not one of a question asked over a second ago.
TEST(NetLoopback, AFinderTakesOnlyTheAnswerToItsQuestion)
{
    const uint16_t port = static_cast<uint16_t>(30005 + getpid() % 20000);
    char why[120];
    Net finder;
    ASSERT_TRUE(net_find(&finder, port, wire_beacon(), why, sizeof why)) << why;
    char found[64];
    EXPECT_FALSE(net_found(&finder, found, sizeof found));
    ASSERT_EQ(finder.asks, 1u);
    NetPacket here;
    std::memset(&here, 0, sizeof here);
    here.kind = NET_HERE;
    std::memcpy(here.token, finder.nonces[1], sizeof here.token);
    const std::vector<unsigned char> old_answer = bytes(here);
    // The finder's socket got its port at its first question, broadcast or not.
    sockaddr_in to{};
    socklen_t size = sizeof to;
    ASSERT_EQ(getsockname(finder.finder, reinterpret_cast<sockaddr*>(&to), &size), 0);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int s = socket(AF_INET, SOCK_DGRAM, 0);
    auto answer = [&](const std::vector<unsigned char>& d) {
        sendto(s, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        usleep(20000);
        return net_found(&finder, found, sizeof found);
    };
    const unsigned char bare[3] = {'K', 'X', NET_HERE};
    EXPECT_FALSE(answer(std::vector<unsigned char>(bare, bare + 3))) << "an answer without the tail was taken";
    here.token[0] ^= 1;
    EXPECT_FALSE(answer(bytes(here))) << "an answer to another question was taken";
    while (finder.asks < 6) {
        usleep(50000);
        EXPECT_FALSE(net_found(&finder, found, sizeof found));
    }
    EXPECT_FALSE(answer(old_answer)) << "an answer to a question of long ago was taken";
    std::memcpy(here.token, finder.nonces[finder.asks % 4], sizeof here.token);
    EXPECT_TRUE(answer(bytes(here))) << "the answer to its question was not taken";
    EXPECT_STREQ(found, "127.0.0.1");
    ::close(s);
    net_close(&finder, nullptr, 0);
}

// A joiner's goodbye is heard as its leaving, though the datagram that first carries it is
// lost, or the one after it, or the first few: it goes again until it is acknowledged.
TEST(NetTags, AGoodbyeIsHeardThoughADatagramOfItIsLost)
{
    const uint16_t port = static_cast<uint16_t>(30006 + getpid() % 20000);
    const struct {
        int later, losses;
    } cases[] = {{-1, 1}, {0, 1}, {1, 1}, {2, 1}, {0, 4}};
    for (const auto& c : cases) {
        const int later = c.later;
        Match m(port);
        ASSERT_TRUE(m.until([&] { return m.welcomed; }, 5)) << "no welcome";
        ASSERT_TRUE(m.play() && m.play() && m.keyed());
        m.relay.lose = later < 0 ? -1 : m.relay.count + later;
        m.relay.losses = c.losses;
        // The host and the relay go on while the joiner waits for its goodbye's acknowledgement.
        m.closing = true;
        std::thread joiner([&] { wire_close(&m.joiner); });
        m.until([&] { return m.left || m.bye; }, 3);
        joiner.join();
        const bool left = m.left, bye = m.bye;
        EXPECT_TRUE(left || bye) << "the goodbye was not heard with " << c.losses << " lost from datagram " << later
                                 << " after it";
    }
}

}  // namespace

// Two sides' exchange without a network: the joiner's and the host's seals, each begun in its
// mode with its secret and agreed on the other's element. False when either refused.
bool exchanged(Seal& joiner, Seal& host, int32_t joiner_mode, const std::string& joiner_code, int32_t host_mode,
               const std::string& host_code, uint32_t session = 77)
{
    const auto bytes = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
    return seal_begin(&joiner, true, joiner_mode, bytes(joiner_code), joiner_code.size(), session) &&
           seal_begin(&host, false, host_mode, bytes(host_code), host_code.size(), session) &&
           seal_agree(&joiner, host.element) && seal_agree(&host, joiner.element);
}

// Both sides hold the same keys, each direction's its own, exactly when they share the mode, the
// secret and the session; otherwise no key of one side is the other's, and the first sealed
// packet does not open.
TEST(NetSeal, TheExchangeAgreesOnlyOnTheSameSecret)
{
    struct Case {
        const char* name;
        int32_t joiner_mode;
        std::string joiner_code;
        int32_t host_mode;
        std::string host_code;
        uint32_t host_session;
        bool agree;
    };
    const Case cases[] = {
        {"no code on either side", SEAL_PLAIN, "", SEAL_PLAIN, "", 77, true},
        {"the same code", SEAL_CODE, "k7q2m", SEAL_CODE, "k7q2m", 77, true},
        {"another code", SEAL_CODE, "k7q2m", SEAL_CODE, "k7q2n", 77, false},
        {"a host without a code", SEAL_CODE, "k7q2m", SEAL_CODE, "", 77, false},
        {"a joiner by code, a host without the exchange by code", SEAL_CODE, "k7q2m", SEAL_PLAIN, "", 77, false},
        {"the same code in another session", SEAL_CODE, "k7q2m", SEAL_CODE, "k7q2m", 78, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seal joiner, host;
        const auto bytes = [](const std::string& s) { return reinterpret_cast<const unsigned char*>(s.data()); };
        ASSERT_TRUE(seal_begin(&joiner, true, c.joiner_mode, bytes(c.joiner_code), c.joiner_code.size(), 77));
        ASSERT_TRUE(seal_begin(&host, false, c.host_mode, bytes(c.host_code), c.host_code.size(), c.host_session));
        ASSERT_TRUE(seal_agree(&joiner, host.element));
        ASSERT_TRUE(seal_agree(&host, joiner.element));
        EXPECT_EQ(std::memcmp(joiner.out_key, host.in_key, 32) == 0, c.agree);
        EXPECT_EQ(std::memcmp(joiner.in_key, host.out_key, 32) == 0, c.agree);
        EXPECT_EQ(std::memcmp(joiner.tag_key, host.tag_key, sizeof host.tag_key) == 0, c.agree);
        EXPECT_NE(std::memcmp(joiner.out_key, joiner.in_key, 32), 0) << "both directions under one key";
        const unsigned char confirm[3] = {'K', 'X', NET_CONFIRM};
        unsigned char sealed[sizeof confirm + SEAL_BYTES];
        seal_close(&joiner, confirm, sizeof confirm, sealed);
        EXPECT_EQ(seal_open(&host, sealed, sizeof sealed), c.agree);
        EXPECT_EQ(host.proven, c.agree);
        if (c.agree) {
            EXPECT_EQ(0, std::memcmp(sealed + SEAL_COUNTER_BYTES, confirm, sizeof confirm));
        }
    }
    // Each exchange draws its own: the same code twice makes two keys.
    Seal a, b, c, d;
    ASSERT_TRUE(exchanged(a, b, SEAL_CODE, "k7q2m", SEAL_CODE, "k7q2m"));
    ASSERT_TRUE(exchanged(c, d, SEAL_CODE, "k7q2m", SEAL_CODE, "k7q2m"));
    EXPECT_NE(std::memcmp(a.out_key, c.out_key, 32), 0);
}

// An element that makes no key (the identity, or bytes that are no element) is refused.
TEST(NetSeal, AnElementThatMakesNoKeyIsRefused)
{
    Seal s;
    ASSERT_TRUE(seal_begin(&s, true, SEAL_CODE, reinterpret_cast<const unsigned char*>("abcde"), 5, 1));
    unsigned char identity[SEAL_ELEMENT_BYTES] = {};
    EXPECT_FALSE(seal_agree(&s, identity));
    unsigned char junk[SEAL_ELEMENT_BYTES];
    std::memset(junk, 0xFF, sizeof junk);
    EXPECT_FALSE(seal_agree(&s, junk));
    EXPECT_FALSE(s.keyed);
}

// A sealed packet opens once, as it was sent: with any one bit flipped, again, or from too far
// behind the newest it is refused and changes nothing; far ahead, or out of order within the
// window, it is taken.
TEST(NetSeal, APacketOpensOnceAndOnlyAsSent)
{
    Seal joiner, host;
    ASSERT_TRUE(exchanged(joiner, host, SEAL_CODE, "k7q2m", SEAL_CODE, "k7q2m"));
    const std::vector<unsigned char> plain = bytes(presses());
    const auto sealed = [&](Seal& s) {
        std::vector<unsigned char> d(plain.size() + SEAL_BYTES);
        seal_close(&s, plain.data(), plain.size(), d.data());
        return d;
    };
    std::vector<unsigned char> first = sealed(joiner);
    EXPECT_EQ(std::search(first.begin(), first.end(), plain.begin() + 3, plain.end()), first.end())
        << "the packet's bytes cross in the clear";
    for (size_t bit = 0; bit < 8 * first.size(); ++bit) {
        std::vector<unsigned char> d = first;
        d[bit / 8] ^= static_cast<unsigned char>(1 << (bit % 8));
        ASSERT_FALSE(seal_open(&host, d.data(), d.size())) << "bit " << bit << " flipped was taken";
    }
    EXPECT_FALSE(host.proven);
    std::vector<unsigned char> d = first;
    ASSERT_TRUE(seal_open(&host, d.data(), d.size()));
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), d.begin() + SEAL_COUNTER_BYTES));
    d = first;
    EXPECT_FALSE(seal_open(&host, d.data(), d.size())) << "a packet taken twice";
    // The host's own packet sent back to it is not the joiner's.
    std::vector<unsigned char> own = sealed(host);
    EXPECT_FALSE(seal_open(&host, own.data(), own.size()));

    std::vector<std::vector<unsigned char>> later;
    for (int i = 0; i < SEAL_WINDOW + 40; ++i)
        later.push_back(sealed(joiner));
    // The newest first, far ahead; then those behind it, out of order.
    d = later.back();
    ASSERT_TRUE(seal_open(&host, d.data(), d.size())) << "a packet far ahead was refused";
    for (int k : {1, 2, 700, 63, 64, 65, int(SEAL_WINDOW) - 1}) {
        d = later[later.size() - 1 - static_cast<size_t>(k)];
        EXPECT_TRUE(seal_open(&host, d.data(), d.size())) << k << " behind the newest";
        d = later[later.size() - 1 - static_cast<size_t>(k)];
        EXPECT_FALSE(seal_open(&host, d.data(), d.size())) << k << " behind the newest, again";
    }
    for (int k : {int(SEAL_WINDOW), SEAL_WINDOW + 1, SEAL_WINDOW + 39}) {
        d = later[later.size() - 1 - static_cast<size_t>(k)];
        EXPECT_FALSE(seal_open(&host, d.data(), d.size())) << k << " behind the newest, too far";
    }
    // A step ahead keeps what was taken: the marks move with the newest.
    std::vector<unsigned char> next = sealed(joiner);
    d = next;
    ASSERT_TRUE(seal_open(&host, d.data(), d.size()));
    d = later[later.size() - 2];
    EXPECT_FALSE(seal_open(&host, d.data(), d.size())) << "a packet taken before the newest moved, taken again";
    d = later[later.size() - 4];
    EXPECT_TRUE(seal_open(&host, d.data(), d.size())) << "one not yet taken, after the newest moved";
}

// Over loopback, two ends with the same code play under sealed packets; with another code each
// end hears that the other's first sealed packet does not open, and nothing of the other's is
// taken; a joiner by code is not taken by a host that changes the mode to none.
TEST(NetSeal, TheCodesDecideOverLoopback)
{
    const uint16_t port = static_cast<uint16_t>(30007 + getpid() % 20000);
    {
        Match m(port, "k7q2m", "k7q2m");
        ASSERT_TRUE(m.until([&] { return m.welcomed; }, 5)) << "no confirmation";
        ASSERT_TRUE(m.play() && m.play());
        EXPECT_TRUE(m.keyed());
        EXPECT_EQ(m.unproven_host + m.unproven_joiner, 0);
        // No datagram of the joiner's carries a packet's bytes as they are.
        const std::vector<unsigned char> plain = bytes(presses());
        for (const auto& d : m.relay.from_joiner)
            EXPECT_EQ(std::search(d.begin(), d.end(), plain.begin() + 3, plain.end()), d.end());
    }
    Match m(port, "k7q2m", "k7q2n");
    EXPECT_TRUE(m.until([&] { return m.unproven_host > 0 && m.unproven_joiner > 0; }, 5))
        << "the host heard " << m.unproven_host << " and the joiner " << m.unproven_joiner << " refusals";
    EXPECT_FALSE(m.welcomed);
    EXPECT_TRUE(m.at_host.empty());
    EXPECT_TRUE(m.at_joiner.empty());
    EXPECT_FALSE(m.host.bound || m.joiner.bound) << "a tag key of a refused exchange";
}
