// Hostile peers against the real desktop program on loopback: a host built on the game's own
// packets and transport that sends what no honest host would, forged datagrams from a raw
// socket, a hijacked search of the local network and a relay that spoils bytes. Each row is one
// attack, and what both machines must still do after it.
#include "game/net/wire.h"
#include "platform/net.h"
#include "tests/e2e/network_games.h"
#include "tests/e2e_readers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/udp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <enet/enet.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using e2e::read_file;
using network_games::Clock;
using network_games::flips;
using network_games::Game;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int SEEDED = 40;  // the player's own replays, a few short of what the folder keeps
constexpr const char* OVER = "network match is over";

// The values of a state in the wire's order: both players' x, y, heading, turn memory, lives,
// lost and scheme, the match's running and countdown, the score, the stand and the presses' hash.
enum {
    V_X = 0, V_Y = 2, V_HEADING = 4, V_LIVES = 8, V_SCHEME = 12, V_RUNNING = 14, V_COUNTDOWN = 15, V_STAND = 18
};

// A state as an honest host could send it in the middle of a rally, for the frame given.
NetPacket plausible_state(int32_t frame, unsigned char kinds)
{
    NetPacket p;
    std::memset(&p, 0, sizeof p);
    p.kind = NET_STATE;
    p.confirmed = frame;
    p.values[V_X] = 60;
    p.values[V_X + 1] = 190;
    p.values[V_Y] = p.values[V_Y + 1] = 112;
    p.values[V_HEADING] = 2;
    p.values[V_HEADING + 1] = 4;
    p.values[V_LIVES] = p.values[V_LIVES + 1] = 7;
    p.values[V_SCHEME] = p.values[V_SCHEME + 1] = 0;
    p.values[V_RUNNING] = 1;
    p.values[V_COUNTDOWN] = -1;
    p.values[V_STAND] = 0;
    p.kept_from = frame >= NET_KEPT - 1 ? frame - (NET_KEPT - 1) : 0;
    for (int k = 0; k < NET_KEPT; ++k) {
        p.kept[k] = 0;
        p.kept_kinds[k] = kinds;
    }
    p.trail_count = 0;
    return p;
}

// A host speaking the wire as the game does, which agrees to any joiner by echoing its own
// greeting with an element of its own exchange, confirms the key, and then sends what the row
// asks.
struct HostileHost {
    Net net;
    bool playing = false;
    bool gone = false;
    int32_t theirs = 0;  // the joiner's presses held: every frame before this
    uint32_t their_stamp = 0;
    bool honest_presses = true;  // presses that keep up with the joiner, else empty ones
    std::vector<Clock::time_point> heard;  // each packet the joiner sent, once playing
    Clock::time_point last_sent{};

    bool open(uint16_t port, std::string* why)
    {
        char text[160] = "";
        const bool ok = net_host(&net, port, wire_beacon(), text, sizeof text);
        *why = text;
        return ok;
    }

    void send_presses()
    {
        NetPacket p;
        std::memset(&p, 0, sizeof p);
        p.kind = NET_PRESSES;
        if (honest_presses) {
            p.ack = theirs;
            p.first = theirs > NET_WORDS_MAX ? theirs - NET_WORDS_MAX : 0;
            p.count = theirs - p.first;
        }
        p.confirmed = -1;
        p.stamp = static_cast<uint32_t>(std::chrono::duration_cast<milliseconds>(Clock::now().time_since_epoch()).count());
        p.echo = their_stamp;
        wire_send(&net, p);
    }

    // Answers the joiner for the time given: its greeting, and presses as a player at 40 frames
    // a second sends them.
    void pump(milliseconds time)
    {
        const auto until = Clock::now() + time;
        while (Clock::now() < until) {
            NetPacket p;
            NetEvent e;
            while ((e = wire_poll(&net, &p)) != NET_NOTHING) {
                if (e == NET_GONE) {
                    gone = true;
                    playing = false;
                } else if (e == NET_PACKET && p.kind == NET_HELLO) {
                    const NetPacket hello = p;
                    p.kind = NET_WELCOME;
                    if (net_exchange(&net, hello.mode, nullptr, 0, p.element)) {
                        wire_send(&net, p);
                        net_agree(&net, hello.element);
                    }
                } else if (e == NET_PACKET && p.kind == NET_CONFIRM) {
                    wire_send(&net, p);
                    playing = true;
                } else if (e == NET_PACKET && p.kind == NET_BYE) {
                    gone = true;
                    playing = false;
                } else if (e == NET_PACKET && p.kind == NET_PRESSES) {
                    heard.push_back(Clock::now());
                    if (p.first <= theirs && p.first + p.count > theirs)
                        theirs = p.first + p.count;
                    their_stamp = p.stamp;
                }
            }
            if (playing && Clock::now() - last_sent >= milliseconds(25)) {
                send_presses();
                last_sent = Clock::now();
            }
            std::this_thread::sleep_for(milliseconds(2));
        }
    }

    // Packets the joiner sent in the time before now.
    long heard_within(milliseconds time) const
    {
        const auto from = Clock::now() - time;
        return std::count_if(heard.begin(), heard.end(), [&](Clock::time_point t) { return t >= from; });
    }
};

// The local UDP ports of a process's sockets, from its descriptors and the kernel's table.
std::vector<uint16_t> udp_ports_of(pid_t pid)
{
    std::vector<std::string> inodes;
    const fs::path fds = "/proc/" + std::to_string(pid) + "/fd";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(fds, ec)) {
        const std::string target = fs::read_symlink(e.path(), ec).string();
        if (target.rfind("socket:[", 0) == 0)
            inodes.push_back(target.substr(8, target.size() - 9));
    }
    std::vector<uint16_t> ports;
    std::ifstream table("/proc/net/udp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream in(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        in >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        if (std::find(inodes.begin(), inodes.end(), inode) != inodes.end())
            ports.push_back(static_cast<uint16_t>(std::stoul(local.substr(local.find(':') + 1), nullptr, 16)));
    }
    return ports;
}

// Lines on the game's standard error that hold the text.
long lines_with(const Game& g, const std::string& text)
{
    std::istringstream in(g.errors());
    long n = 0;
    for (std::string line; std::getline(in, line);)
        n += line.find(text) != std::string::npos;
    return n;
}

class Attacks : public network_games::NetworkGames {
public:
    // A game paced as a player's, its flips logged, with the player's own replays in its folder.
    Game& victim(const std::string& name, const std::vector<std::string>& args)
    {
        const fs::path dir = root / name;
        const fs::path replays = dir / "data" / "klavix" / "replays";
        fs::create_directories(replays);
        for (int i = 0; i < SEEDED; ++i) {
            char file[64];
            std::snprintf(file, sizeof file, "klavix-20250101-1200%02d-00.replay", i);
            fs::copy_file(sample_replay, replays / file);
        }
        return start(name, args, {{"KLAVIX_KEEP_PACING", "1"}, {"KLAVIX_FLIP_LOG", (dir / "flips.txt").string()}});
    }

    // A real replay for the players' folders: a short demonstration, recorded.
    void make_sample()
    {
        sample_replay = root / "sample.replay";
        Game& g = start("sample", {"--demo", "--record=" + sample_replay.string()}, {{"KLAVIX_QUIT_AT_FRAME", "300"}});
        ASSERT_TRUE(wait_end(g, 60));
        ASSERT_TRUE(fs::exists(sample_replay)) << g.errors();
    }

    // What every machine must still do after an attack: run at its pace, keep every replay the
    // player had, say at most one line of it, and end at once when closed.
    void holds(Game& g, const std::string& who, const std::function<void(milliseconds)>& meanwhile = {})
    {
        SCOPED_TRACE(who);
        std::istringstream said(g.errors());
        for (std::string line; std::getline(said, line);)
            if (line.find("cannot load") == std::string::npos)
                std::printf("  %s said: %.200s\n", who.c_str(), line.c_str());
        std::fflush(stdout);
        ASSERT_GT(g.pid, 0) << "the game ended: " << g.errors();
        const long before = flips(g);
        if (meanwhile)
            meanwhile(seconds(2));
        else
            std::this_thread::sleep_for(seconds(2));
        const long shown = flips(g) - before;
        EXPECT_GE(shown, 30) << "frames shown in 2 s at 40 a second";
        for (int i = 0; i < SEEDED; ++i) {
            char file[64];
            std::snprintf(file, sizeof file, "klavix-20250101-1200%02d-00.replay", i);
            const fs::path kept = g.dir / "data" / "klavix" / "replays" / file;
            if (!fs::exists(kept)) {
                ADD_FAILURE() << "the player's replay " << file << " is gone";
                break;
            }
            EXPECT_EQ(read_file(kept), read_file(sample_replay)) << file;
        }
        EXPECT_LE(g.replays().size(), static_cast<size_t>(SEEDED + 2)) << "replays the player never played";
        EXPECT_LE(lines_with(g, OVER), 1) << g.errors();
        EXPECT_EQ(lines_with(g, "runtime error"), 0) << g.errors();
        EXPECT_EQ(lines_with(g, "AddressSanitizer"), 0) << g.errors();
        kill(g.pid, SIGTERM);
        EXPECT_TRUE(wait_end(g, 5)) << "the game did not end within 5 s of being closed";
        if (g.pid > 0) {
            kill(g.pid, SIGKILL);
            wait_end(g, 5);
        }
    }

    // Forged datagrams with the peers' own addresses and ports, from a raw socket: ENet's
    // disconnect for every session and peer id, the game's goodbye to the host, and a state with
    // impossible lives to the joiner. The match goes on.
    void forged_datagrams()
    {
        const int raw = socket(AF_INET, SOCK_RAW, IPPROTO_RAW);
        if (raw < 0) {
            std::printf("row skipped: no raw socket here (it needs root or CAP_NET_RAW)\n");
            std::fflush(stdout);
            return;
        }
        Game& host = victim("host", {host_arg(), "--computer"});
        ASSERT_TRUE(wait_for(host, "waiting for an opponent", 20)) << host.errors();
        Game& joiner = victim("joiner", {join_arg(), "--computer"});
        ASSERT_TRUE(wait_for(joiner, "klavix: playing draxel", 20)) << joiner.errors();
        ASSERT_TRUE(wait_for(host, "klavix: playing pim", 20)) << host.errors();
        std::this_thread::sleep_for(seconds(3));
        const std::vector<uint16_t> ports = udp_ports_of(joiner.pid);
        ASSERT_EQ(ports.size(), 1u) << "the joiner's socket";
        const uint16_t joiner_port = ports[0];
        unsigned char state_bytes[NET_STATE_MAX];
        NetPacket state = plausible_state(static_cast<int32_t>(flips(joiner)) + 200, NET_KEPT_ON);
        state.values[V_LIVES] = 0x7FFFFFFF;
        const size_t state_size = net_encode(state, state_bytes, sizeof state_bytes);
        const unsigned char bye[] = {'K', 'X', NET_BYE};
        for (int session = 0; session < 4; ++session)
            for (int group = 0; group < 0x10000; group += 1024) {
                forge(raw, port, joiner_port, unsequenced(0, session, group, state_bytes, state_size));
                forge(raw, joiner_port, port, unsequenced(0, session, group, bye, sizeof bye));
            }
        for (int peer = 0; peer < 4; ++peer)
            for (int session = 0; session < 4; ++session)
                for (const auto& [from, to] : {std::pair{joiner_port, port}, std::pair{port, joiner_port}})
                    forge(raw, from, to, disconnect(peer, session));
        ::close(raw);
        std::this_thread::sleep_for(seconds(8));  // past the frame of the forged state
        EXPECT_FALSE(host.says(OVER)) << host.errors();
        EXPECT_FALSE(joiner.says(OVER)) << joiner.errors();
        holds(joiner, "the joiner");
        EXPECT_TRUE(wait_for(host, OVER, 10)) << "the host did not hear the joiner leave";
        holds(host, "the host");
    }

    // ENet's framing of one unsequenced datagram to a peer id in a session.
    static std::vector<unsigned char> unsequenced(int peer, int session, int group, const unsigned char* data, size_t size)
    {
        std::vector<unsigned char> d;
        const unsigned id = static_cast<unsigned>(peer) | static_cast<unsigned>(session) << ENET_PROTOCOL_HEADER_SESSION_SHIFT;
        d.push_back(static_cast<unsigned char>(id >> 8));
        d.push_back(static_cast<unsigned char>(id));
        d.push_back(ENET_PROTOCOL_COMMAND_SEND_UNSEQUENCED | ENET_PROTOCOL_COMMAND_FLAG_UNSEQUENCED);
        d.push_back(0);  // the channel
        d.push_back(0);
        d.push_back(0);
        d.push_back(static_cast<unsigned char>(group >> 8));
        d.push_back(static_cast<unsigned char>(group));
        d.push_back(static_cast<unsigned char>(size >> 8));
        d.push_back(static_cast<unsigned char>(size));
        d.insert(d.end(), data, data + size);
        return d;
    }

    // ENet's disconnect to a peer id in a session.
    static std::vector<unsigned char> disconnect(int peer, int session)
    {
        const unsigned id = static_cast<unsigned>(peer) | static_cast<unsigned>(session) << ENET_PROTOCOL_HEADER_SESSION_SHIFT;
        return {static_cast<unsigned char>(id >> 8), static_cast<unsigned char>(id), ENET_PROTOCOL_COMMAND_DISCONNECT, 0xFF, 0, 0,
                0, 0, 0, 0};
    }

    // Sends a UDP datagram on loopback from a port this process does not own.
    static void forge(int raw, uint16_t from, uint16_t to, const std::vector<unsigned char>& payload)
    {
        std::vector<unsigned char> d(sizeof(iphdr) + sizeof(udphdr) + payload.size());
        iphdr ip{};
        ip.ihl = 5;
        ip.version = 4;
        ip.ttl = 64;
        ip.protocol = IPPROTO_UDP;
        ip.tot_len = htons(static_cast<uint16_t>(d.size()));
        ip.saddr = ip.daddr = htonl(INADDR_LOOPBACK);
        udphdr udp{};
        udp.source = htons(from);
        udp.dest = htons(to);
        udp.len = htons(static_cast<uint16_t>(sizeof(udphdr) + payload.size()));
        std::memcpy(d.data(), &ip, sizeof ip);
        std::memcpy(d.data() + sizeof ip, &udp, sizeof udp);
        std::memcpy(d.data() + sizeof ip + sizeof udp, payload.data(), payload.size());
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (sendto(raw, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&at), sizeof at) != static_cast<ssize_t>(d.size()))
            ADD_FAILURE() << "a forged datagram was not sent: " << std::strerror(errno);
    }

    // A hostile answer to the joiner's search, from another local address, before the real host
    // is there: the joiner must wait for the real host's answer and join it.
    void hijacked_search()
    {
        if (!network_games::can_broadcast()) {
            std::printf("row skipped: this machine has no network that takes a broadcast\n");
            std::fflush(stdout);
            return;
        }
        Game& joiner = victim("joiner", {"--join", "--computer"});
        ASSERT_TRUE(wait_for(joiner, "klavix: looking for a host on the local network", 20)) << joiner.errors();
        const std::vector<uint16_t> ports = udp_ports_of(joiner.pid);
        ASSERT_FALSE(ports.empty()) << "the joiner's asking socket";
        const int liar = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in elsewhere{};
        elsewhere.sin_family = AF_INET;
        elsewhere.sin_addr.s_addr = htonl(0x7F000002);  // 127.0.0.2
        ASSERT_EQ(bind(liar, reinterpret_cast<sockaddr*>(&elsewhere), sizeof elsewhere), 0) << std::strerror(errno);
        const unsigned char here[] = {'K', 'X', NET_HERE};
        auto lie_for = [&](milliseconds time) {
            for (const auto until = Clock::now() + time; Clock::now() < until;) {
                for (uint16_t p : ports) {
                    sockaddr_in asker{};
                    asker.sin_family = AF_INET;
                    asker.sin_port = htons(p);
                    asker.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                    sendto(liar, here, sizeof here, 0, reinterpret_cast<sockaddr*>(&asker), sizeof asker);
                }
                std::this_thread::sleep_for(milliseconds(20));
            }
        };
        lie_for(seconds(2));
        Game& host = victim("host", {"--host", "--computer"});
        lie_for(seconds(3));
        ::close(liar);
        EXPECT_TRUE(wait_for(joiner, "klavix: playing draxel with ", 20)) << joiner.errors();
        EXPECT_FALSE(joiner.says("joining 127.0.0.2")) << joiner.errors();
        holds(joiner, "the joiner");
        wait_for(host, OVER, 10);
        holds(host, "the host");
    }

    // A relay between the two machines that spoils bytes of what passes: a match may end, neither
    // freezes, and a new host and joiner on the same ports play again afterwards.
    void spoiling_relay()
    {
        const uint16_t proxied = static_cast<uint16_t>(port + 2);
        Game& relay = start_program("proxy", KLAVIX_NET_PROXY, {"--corrupt=3:20261218:400", std::to_string(proxied), std::to_string(port), "5"});
        ASSERT_TRUE(wait_for(relay, "net_proxy: 127.0.0.1 port", 10)) << relay.output();
        Game& host = victim("host", {host_arg(), "--computer"});
        ASSERT_TRUE(wait_for(host, "waiting for an opponent", 20)) << host.errors();
        Game& joiner = victim("joiner", {"--join=127.0.0.1:" + std::to_string(proxied), "--computer"});
        // A spoiled greeting may keep the two from ever playing: the joiner then says so in a
        // line and ends by itself, as a join that was never answered does.
        std::this_thread::sleep_for(seconds(12));
        if (joiner.pid > 0 && waitpid(joiner.pid, &joiner.status, WNOHANG) == joiner.pid)
            joiner.pid = -1;
        if (joiner.pid < 0) {
            EXPECT_TRUE(WIFEXITED(joiner.status)) << joiner.errors();
            EXPECT_FALSE(joiner.says("klavix: playing draxel")) << "a joiner that played ended: " << joiner.errors();
            EXPECT_LE(lines_with(joiner, "klavix: the host"), 1) << joiner.errors();
        } else {
            holds(joiner, "the joiner");
        }
        wait_for(host, OVER, 10);
        holds(host, "the host");
        kill(relay.pid, SIGTERM);
        ASSERT_TRUE(wait_end(relay, 10));
        std::printf("%s", relay.output().c_str());
        std::fflush(stdout);
        ASSERT_TRUE(relay.says("spoiled")) << relay.output();
        Game& again_host = start("again-host", {host_arg(), "--computer"});
        ASSERT_TRUE(wait_for(again_host, "waiting for an opponent", 20)) << again_host.errors();
        Game& again_joiner = start("again-joiner", {join_arg(), "--computer"});
        EXPECT_TRUE(wait_for(again_joiner, "klavix: playing draxel", 20)) << again_joiner.errors();
        EXPECT_TRUE(wait_for(again_host, "klavix: playing pim", 20)) << again_host.errors();
        close(again_host);
        close(again_joiner);
    }

    fs::path sample_replay;
};

// A row of the table: the attack, run against fresh games on ports of its own.
struct Row {
    const char* name;
    std::function<void()> attack;
};

}  // namespace

TEST_F(Attacks, EachAttackLeavesBothMachinesPlaying)
{
    make_sample();
    ASSERT_FALSE(HasFatalFailure());
    const uint16_t first_port = port;
    int row_number = 0;
    // A hostile host and the real joiner, playing until the row's attack.
    auto hostile_match = [this](const std::string& name, HostileHost& hostile) -> Game* {
        std::string why;
        if (!hostile.open(port, &why)) {
            ADD_FAILURE() << why;
            return nullptr;
        }
        Game& joiner = victim(name, {"--join=127.0.0.1:" + std::to_string(port), "--computer"});
        const auto until = Clock::now() + seconds(30);
        while (Clock::now() < until && !joiner.says("klavix: playing draxel"))
            hostile.pump(milliseconds(50));
        if (!joiner.says("klavix: playing draxel")) {
            ADD_FAILURE() << joiner.errors();
            return nullptr;
        }
        hostile.pump(seconds(5));  // past the countdown, into the first rally
        return &joiner;
    };
    // After a hostile state, the joiner refuses it in one line, the match ends as a lost peer's
    // does, and the joiner plays on.
    auto refuses = [](HostileHost& hostile, Game& joiner) {
        const auto until = Clock::now() + seconds(5);
        while (Clock::now() < until && !joiner.says(OVER))
            hostile.pump(milliseconds(50));
        EXPECT_TRUE(joiner.says(OVER)) << "the joiner took what it was sent: " << joiner.errors();
    };
    auto state_row = [&](std::function<NetPacket(int32_t)> make, int32_t ahead) {
        return [=]() {
            HostileHost hostile;
            Game* joiner = hostile_match("joiner-of", hostile);
            if (!joiner)
                return;
            const NetPacket state = make(hostile.theirs - 20 + ahead);
            wire_send(&hostile.net, state);
            hostile.pump(seconds(2));
            refuses(hostile, *joiner);
            holds(*joiner, "the joiner", [&](milliseconds t) { hostile.pump(t); });
            wire_close(&hostile.net);
        };
    };
    const Row rows[] = {
        {"a state whose lives are 0x7FFFFFFF",
         state_row([](int32_t f) {
             NetPacket p = plausible_state(f, NET_KEPT_ON);
             p.values[V_LIVES] = 0x7FFFFFFF;
             return p;
         }, 0)},
        {"a state whose heads are off the field",
         state_row([](int32_t f) {
             NetPacket p = plausible_state(f, NET_KEPT_ON);
             p.values[V_X] = 0x7FFFFFF0;
             p.values[V_Y + 1] = -0x7FFFFFF0;
             return p;
         }, 0)},
        {"a state for a frame far ahead of the joiner's", state_row([](int32_t f) { return plausible_state(f, NET_KEPT_ON); }, 4000)},
        {"thirty states in 3 s whose kept frames all end a match",
         [&]() {
             HostileHost hostile;
             Game* joiner = hostile_match("joiner-of", hostile);
             if (!joiner)
                 return;
             for (int i = 0; i < 30 && !joiner->says(OVER); ++i) {
                 wire_send(&hostile.net, plausible_state(hostile.theirs - 10, NET_KEPT_ENDED | NET_KEPT_ON));
                 hostile.pump(milliseconds(100));
             }
             refuses(hostile, *joiner);
             holds(*joiner, "the joiner", [&](milliseconds t) { hostile.pump(t); });
             wire_close(&hostile.net);
         }},
        {"a peer that sends only empty presses",
         [&]() {
             HostileHost hostile;
             hostile.honest_presses = false;
             Game* joiner = hostile_match("joiner-of", hostile);
             if (!joiner)
                 return;
             // It waits for presses that never come: a silent peer, within a few seconds, and
             // meanwhile it sends no more than it sends in play.
             const auto until = Clock::now() + seconds(6);
             long most = 0;
             while (Clock::now() < until && !joiner->says(OVER)) {
                 hostile.pump(milliseconds(250));
                 most = std::max(most, hostile.heard_within(seconds(1)));
             }
             EXPECT_TRUE(joiner->says(OVER)) << "the match stalls for good: " << joiner->errors();
             EXPECT_LE(most, 60) << "packets a second from the waiting joiner";
             holds(*joiner, "the joiner", [&](milliseconds t) { hostile.pump(t); });
             wire_close(&hostile.net);
         }},
        {"forged goodbyes, disconnects and states from the peers' own address and port",
         [&]() { forged_datagrams(); }},
        {"an answer to the search that is not the question's", [&]() { hijacked_search(); }},
        {"a relay that spoils random bytes", [&]() { spoiling_relay(); }},
    };
    const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::printf("row: %s\n", row.name);
        std::fflush(stdout);  // before the games' forks, whose streams would write it again
        const int faults = result->total_part_count();
        port = static_cast<uint16_t>(first_port + 4 * row_number++);
        for (const char* dir : {"joiner-of", "host", "joiner", "proxy", "again-host", "again-joiner"})
            fs::remove_all(root / dir);
        row.attack();
        for (Game& g : games)
            if (g.pid > 0) {
                kill(g.pid, SIGKILL);
                wait_end(g, 5);
            }
        std::printf("row %s: %s\n", result->total_part_count() > faults ? "failed" : "held", row.name);
        std::fflush(stdout);
    }
}
