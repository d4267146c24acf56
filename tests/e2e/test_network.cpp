// Network play end to end: two real desktop programs on loopback, the computer in both seats,
// without pacing (the test preload). Each test names what it proves.
#include "game/desktop/labels.h"
#include "game/replay/replay.h"
#include "gfx/font.h"
#include "game/net/wire.h"
#include "platform/net.h"
#include "tests/e2e/network_games.h"
#include "tests/e2e_readers.h"

#include <SDL.h>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using e2e::light;
using e2e::read_file;
using e2e::rgb_at;
using Clock = std::chrono::steady_clock;

using network_games::flips;
using network_games::Game;
using network_games::stood;

class Network : public network_games::NetworkGames {};

// The sounds a game played, each file's name once a time, from the test preload's log.
std::vector<std::string> sounds_played(const fs::path& log, bool* opened)
{
    std::vector<std::string> played;
    std::ifstream in(log);
    *opened = false;
    for (std::string first, second; in >> first >> second;) {
        if (first == "open") {
            *opened = *opened || second == "0";
            continue;
        }
        int channel = -1;
        in >> channel;
        played.push_back(second);
    }
    return played;
}

// Two machines play whole matches and keep byte-equal replays, which play back on their own.
// Every crash stands on both machines in the same frames of the match: the stand is part of the
// state whose hashes the machines compare. Both machines play each crash's sound and each
// match's end.
TEST_F(Network, TwoComputersPlayWholeMatchesAndKeepTheSameReplays)
{
    for (const char* name : {"host", "joiner"}) {
        fs::create_directories(root / name);
        for (const char* f : {"crash.wav", "countdown.wav", "match_over.wav"})
            fs::copy_file(fs::path(KLAVIX_E2E_SOUNDS) / f, root / name / f);
    }
    Game* host = nullptr;
    Game* joiner = nullptr;
    play(2, &host, &joiner, {}, "", {{"KLAVIX_SOUND_LOG", "sounds.txt"}});
    ASSERT_FALSE(HasFatalFailure());
    const auto a = host->replays();
    const auto b = joiner->replays();
    ASSERT_GE(a.size(), 2u);
    ASSERT_GE(b.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_EQ(read_file(a[i]), read_file(b[i])) << "match " << i << ": the replays differ";
    EXPECT_FALSE(host->says("differ")) << host->errors();
    EXPECT_FALSE(joiner->says("differ")) << joiner->errors();
    // The game's lines are on standard error, each with its name; standard output keeps the
    // handheld's own fixed lines alone.
    const std::set<std::string> fixed = {"here2", "failed to load klavix.mus - ignoring",
                                         "failed to load background.png - ignoring"};
    for (const Game* g : {host, joiner}) {
        std::istringstream out(g->output());
        for (std::string line; std::getline(out, line);)
            EXPECT_TRUE(fixed.count(line)) << "not a fixed line on standard output: " << line;
        std::istringstream lines(g->errors());
        std::string line;
        while (std::getline(lines, line)) {
            const bool game_line = line.find("klavix") != std::string::npos || line.find("opponent") != std::string::npos;
            EXPECT_TRUE(!game_line || line.rfind("klavix: ", 0) == 0) << line;
        }
    }
    EXPECT_TRUE(host->says("klavix: waiting for an opponent on port " + std::to_string(port) + "\n"));
    EXPECT_TRUE(joiner->says("klavix: joining 127.0.0.1 on port " + std::to_string(port) + "\n"));
    EXPECT_TRUE(host->says("klavix: the network match ran ")) << host->errors();
    // A match has at least seven crashes, each a stand of 40 frames; the last match's last stand
    // runs after its replay is saved, and the test's quit may come in the middle of it.
    EXPECT_GE(stood(*host), (2 * 7 - 1) * 40) << host->errors();
    EXPECT_GE(stood(*joiner), (2 * 7 - 1) * 40) << joiner->errors();

    // Each of the two whole matches: at least seven crashes, the last of them ending the match.
    for (const Game* g : {host, joiner}) {
        bool opened = false;
        const std::vector<std::string> played = sounds_played(g->dir / "sounds.txt", &opened);
        if (!opened) {
            std::printf("SDL's dummy audio driver opened no sound output here: no sounds to count\n");
            continue;
        }
        EXPECT_GE(std::count(played.begin(), played.end(), "crash.wav"), 2 * 7) << g->dir;
        EXPECT_GE(std::count(played.begin(), played.end(), "match_over.wav"), 2) << g->dir;
        EXPECT_GE(std::count(played.begin(), played.end(), "countdown.wav"), 2 * 3) << g->dir;
    }

    Game& watch = start("watch", {"--replay=" + a[0].string()});
    ASSERT_TRUE(wait_end(watch, 60));
    EXPECT_TRUE(WIFEXITED(watch.status) && WEXITSTATUS(watch.status) == 0) << watch.errors();
    EXPECT_FALSE(watch.says("not playable")) << watch.errors();
}

// Garbage, forged packets and a flood at the host's port, from another socket, change no frame
// of the match: the replays stay equal.
TEST_F(Network, GarbageAndFloodingAtTheHostChangeNothing)
{
    std::atomic<bool> stop{false};
    std::thread flood;
    Game* host = nullptr;
    Game* joiner = nullptr;
    play(1, &host, &joiner, [&] {
        flood = std::thread([&] {
            const int s = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(port);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            NetPacket p;
            std::memset(&p, 0, sizeof p);
            p.kind = NET_PRESSES;
            p.count = NET_WORDS_MAX;
            for (uint32_t& w : p.words)
                w = 0xFFFFFFFFu;
            unsigned char forged[NET_PACKET_MAX];
            const size_t n = net_encode(p, forged, sizeof forged);
            uint32_t x = 1;
            // At a rate of its own, 20,000 datagrams a second: a flood as fast as this process
            // can send fills the host's socket whenever a loaded machine runs the host a little
            // less often, and the joiner's datagrams are lost with it, which no game could mend.
            auto due = Clock::now();
            for (long i = 0; !stop && i < 2000000; ++i) {
                unsigned char junk[200];
                for (unsigned char& c : junk) {
                    x = x * 1103515245u + 12345u;
                    c = static_cast<unsigned char>(x >> 16);
                }
                sendto(s, junk, 1 + (x >> 8) % sizeof junk, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
                sendto(s, forged, n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
                if (i % 100 == 99) {
                    due += std::chrono::milliseconds(10);
                    std::this_thread::sleep_until(due);
                }
            }
            ::close(s);
        });
    });
    stop = true;
    if (flood.joinable())
        flood.join();
    ASSERT_FALSE(HasFatalFailure());
    const auto a = host->replays();
    const auto b = joiner->replays();
    ASSERT_GE(a.size(), 1u);
    ASSERT_GE(b.size(), 1u);
    EXPECT_EQ(read_file(a[0]), read_file(b[0])) << "the flood changed the match";
}

// Through the project's proxy on loopback, at the pace of real play: 150 ms round trips, +-10 ms
// of jitter, 2 % of datagrams lost in pairs. The match plays to its end, both machines keep the
// same replay, and neither waits for the other more than a few frames.
TEST_F(Network, ThroughDelaysAndLossesBothMachinesKeepTheSameReplay)
{
    const uint16_t proxied = static_cast<uint16_t>(port + 2);
    Game& relay = start_program("proxy", KLAVIX_NET_PROXY,
                                {std::to_string(proxied), std::to_string(port), "75", "10", "2", "2", "300"});
    ASSERT_TRUE(wait_for(relay, "net_proxy: 127.0.0.1 port", 10)) << relay.output();
    Game* host = nullptr;
    Game* joiner = nullptr;
    play(1, &host, &joiner, {}, "--join=127.0.0.1:" + std::to_string(proxied), {{"KLAVIX_KEEP_PACING", "1"}});
    ASSERT_FALSE(HasFatalFailure());
    const auto a = host->replays();
    const auto b = joiner->replays();
    ASSERT_GE(a.size(), 1u);
    ASSERT_GE(b.size(), 1u);
    EXPECT_EQ(read_file(a[0]), read_file(b[0])) << "the replays differ";
    EXPECT_FALSE(host->says("differ")) << host->errors();
    // At the countdown, the delay follows the round trips measured in the lobby: 75 ms one way
    // is three frames.
    EXPECT_TRUE(host->says("input delay 3 frames\n")) << host->errors();
    EXPECT_TRUE(joiner->says("input delay 3 frames\n")) << joiner->errors();
    std::printf("%s%s", host->errors().c_str(), joiner->errors().c_str());
}

// The frames a machine waited for its peer, and the middle of its rollbacks' depths, from its
// last line on the network match; -1 where it said none.
std::pair<long, long> waits_and_depth(const Game& g)
{
    const std::string text = g.errors();
    const size_t at = text.rfind("the network match ran ");
    const size_t waited = text.find("it waited ", at), middle = text.find(" in the middle)", at);
    if (at == std::string::npos || waited == std::string::npos || middle == std::string::npos)
        return {-1, -1};
    const size_t open = text.rfind('(', middle);
    return {std::atol(text.c_str() + waited + 10), std::atol(text.c_str() + open + 1)};
}

// At a long round trip, 400 ms +-20 ms each way with 3 % of datagrams lost, paced as in play:
// both machines run the same frame at the same moment, so each rolls back about half the round
// trip less its input delay (4 frames), far inside the window of 8, and neither waits for the
// other but at a rare run of losses; the match plays to its end with the same replay on both.
TEST_F(Network, AtALongRoundTripBothMachinesRunLevelAndNeitherWaits)
{
    const uint16_t proxied = static_cast<uint16_t>(port + 2);
    Game& relay = start_program("proxy", KLAVIX_NET_PROXY,
                                {std::to_string(proxied), std::to_string(port), "200", "20", "3", "1", "400"});
    ASSERT_TRUE(wait_for(relay, "net_proxy: 127.0.0.1 port", 10)) << relay.output();
    Game* host = nullptr;
    Game* joiner = nullptr;
    play(1, &host, &joiner, {}, "--join=127.0.0.1:" + std::to_string(proxied), {{"KLAVIX_KEEP_PACING", "1"}});
    ASSERT_FALSE(HasFatalFailure());
    const auto a = host->replays();
    const auto b = joiner->replays();
    ASSERT_GE(a.size(), 1u);
    ASSERT_GE(b.size(), 1u);
    EXPECT_EQ(read_file(a[0]), read_file(b[0])) << "the replays differ";
    EXPECT_FALSE(host->says("differ")) << host->errors();
    EXPECT_TRUE(host->says("input delay 4 frames\n")) << host->errors();
    EXPECT_TRUE(joiner->says("input delay 4 frames\n")) << joiner->errors();
    // A match of about 40 s: a run of losses, rare at 3 %, may still cost a short wait or two, and
    // a machine loaded by other builds a few more (7 seen with a cross build running beside it).
    // A joiner that starts half a round trip behind the host makes the host wait some 20 times
    // in it, and the joiner 8.
    const long WAITS_MAX = 7;
    for (const Game* g : {host, joiner}) {
        const auto [waits, depth] = waits_and_depth(*g);
        EXPECT_GE(waits, 0) << g->errors();
        EXPECT_LE(waits, WAITS_MAX) << g->errors();
        EXPECT_LE(depth, 6) << g->errors();
    }
    std::printf("%s%s", host->errors().c_str(), joiner->errors().c_str());
}

// Everything a game wrote, on standard output and standard error.
std::string all_said(const Game& g)
{
    return g.output() + read_file(g.dir / "stderr.txt");
}

// Presses changed on the way: the proxy flips draxel's steering bits where the first press word
// lies in five of the joiner's sealed packets of presses. It holds no key, so the changed
// datagrams are dropped unread: the match plays on to the same end on both machines, the states
// never part, and both keep the same replay.
TEST_F(Network, APressChangedOnTheWayIsRefused)
{
    const uint16_t proxied = static_cast<uint16_t>(port + 2);
    Game* host = nullptr;
    Game* joiner = nullptr;
    Game& relay = start_program("proxy", KLAVIX_NET_PROXY, {"--flip=200:0x3000", std::to_string(proxied),
                                                            std::to_string(port), "5"});
    ASSERT_TRUE(wait_for(relay, "net_proxy: 127.0.0.1 port", 10)) << relay.output();
    play(1, &host, &joiner, {}, "--join=127.0.0.1:" + std::to_string(proxied));
    ASSERT_FALSE(HasFatalFailure());
    kill(relay.pid, SIGTERM);
    ASSERT_TRUE(wait_end(relay, 10));
    EXPECT_TRUE(relay.says("net_proxy: the joiner's presses flipped in 5 packets")) << relay.output();
    for (const Game* g : {host, joiner}) {
        const std::string said = all_said(*g);
        EXPECT_EQ(said.find("differ"), std::string::npos) << said;
        EXPECT_NE(said.find("the states parted 0 times"), std::string::npos) << said;
    }
    const auto a = host->replays();
    const auto b = joiner->replays();
    ASSERT_GE(a.size(), 1u);
    ASSERT_GE(b.size(), 1u);
    EXPECT_EQ(read_file(a[0]), read_file(b[0])) << "the replays differ";
}

// A replay's frames, each its snapshot, as a playback reads them.
std::vector<uint32_t> frames_of(const fs::path& file)
{
    const std::string bytes = read_file(file);
    Replay r;
    char why[160];
    std::vector<uint32_t> frames;
    if (replay_check(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &r, why, sizeof why) != REPLAY_GOOD) {
        ADD_FAILURE() << file << " is not a whole replay: " << why;
        return frames;
    }
    Playback p;
    playback_begin(&p, &r);
    uint32_t snapshot = 0;
    while (playback_next(&p, &snapshot))
        frames.push_back(snapshot);
    return frames;
}

// A peer killed or quitting in the middle of a match: the other side says so in one line within
// a few seconds, saves the match's replay as far as both machines' presses were known, and plays
// on at its own machine. A host that quits in the middle of a rally leaves the joiner the frames
// it had not yet compared with the host's hashes too: the joiner's replay is the host's, frame
// for frame, up to within a frame or two of where the host's ends, and it plays back.
TEST_F(Network, APeerKilledOrQuittingMidMatchEndsTheMatchWithOneLine)
{
    const std::map<std::string, std::string> paced = {{"KLAVIX_KEEP_PACING", "1"}};
    struct Case {
        const char* name;
        bool host_ends;  // the host ends, else the joiner
        std::map<std::string, std::string> host_env, joiner_env;
        std::vector<std::string> lines;  // one of them is said by the machine left
    };
    const Case cases[] = {
        // Paced as a player's, the joiner is killed four seconds in, with the match still on.
        {"the joiner killed", false, {}, paced, {"has not been heard for 2 seconds", "connection was lost"}},
        // The host closed five and a half seconds in, in the first rally, paced as a player's.
        {"the host quits", true, paced, paced,
         {"klavix: the opponent left; the network match is over", "connection was lost"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = c.host_ends ? "host-quits" : "joiner-killed";
        std::string join = join_arg();
        if (c.host_ends) {
            // Through the proxy, 40 ms each way: the hashes of the last frames the joiner holds
            // both machines' presses for are still on their way when the host leaves.
            const uint16_t proxied = static_cast<uint16_t>(port + 2);
            Game& relay = start_program(folder + "/proxy", KLAVIX_NET_PROXY, {std::to_string(proxied), std::to_string(port), "40"});
            ASSERT_TRUE(wait_for(relay, "net_proxy: 127.0.0.1 port", 10)) << relay.output();
            join = "--join=127.0.0.1:" + std::to_string(proxied);
        }
        // The seconds are the game's own, counted in the frames the ending machine shows: a
        // loaded machine may show them later than the clock on the wall says.
        std::map<std::string, std::string> host_env = c.host_env, joiner_env = c.joiner_env;
        (c.host_ends ? host_env : joiner_env)["KLAVIX_FLIP_LOG"] =
            (root / folder / (c.host_ends ? "host" : "joiner") / "flips.txt").string();
        Game& host = start(folder + "/host", {host_arg(), "--computer"}, host_env);
        ASSERT_TRUE(wait_for(host, "waiting for an opponent", 20));
        Game& joiner = start(folder + "/joiner", {join, "--computer"}, joiner_env);
        ASSERT_TRUE(wait_for(joiner, "klavix: playing draxel", 20)) << joiner.errors();
        Game& ends = c.host_ends ? host : joiner;
        Game& left = c.host_ends ? joiner : host;
        ASSERT_TRUE(wait_flips(ends, flips(ends) + (c.host_ends ? 220 : 160), 60)) << "the match did not run on";
        kill(ends.pid, c.host_ends ? SIGTERM : SIGKILL);
        if (c.host_ends) {
            ASSERT_TRUE(wait_end(host, 20)) << "the host did not quit";
        }
        const auto ended = Clock::now();
        ASSERT_TRUE(wait_for(left, "the network match is over", 10)) << left.errors();
        EXPECT_LT(Clock::now() - ended, std::chrono::seconds(5));
        EXPECT_TRUE(left.says(c.lines[0]) || left.says(c.lines[1])) << left.errors();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_EQ(waitpid(left.pid, &left.status, WNOHANG), 0) << "the game left ended instead of playing on";
        ASSERT_EQ(left.replays().size(), 1u) << "the match's replay was not saved";
        close(left);
        port = static_cast<uint16_t>(port + 3);  // the next case's own ports
        if (!c.host_ends)
            continue;
        ASSERT_EQ(host.replays().size(), 1u) << "the host that quit saved no replay";
        const std::vector<uint32_t> hosts = frames_of(host.replays()[0]);
        const std::vector<uint32_t> joiners = frames_of(left.replays()[0]);
        ASSERT_GT(hosts.size(), 40u) << "the match had hardly begun";
        const size_t common = std::min(hosts.size(), joiners.size());
        EXPECT_TRUE(std::equal(joiners.begin(), joiners.begin() + common, hosts.begin())) << "the replays part";
        EXPECT_GE(joiners.size() + 2, hosts.size()) << "the joiner's replay ends short of what both machines knew";
        Game& watch = start(folder + "/watch", {"--replay=" + left.replays()[0].string()});
        ASSERT_TRUE(wait_end(watch, 60));
        EXPECT_TRUE(WIFEXITED(watch.status) && WEXITSTATUS(watch.status) == 0) << all_said(watch);
        EXPECT_FALSE(watch.says("not playable")) << all_said(watch);
    }
}

namespace {

// The label bands of a saved screen show exactly the network's lines for the seat, turned
// toward its player, beside that player's steering keys: against the game's own drawing.
void expect_net_lines(const fs::path& bmp, int seat, const std::array<std::string, 3>& lines,
                      const std::array<const char*, STEER_KEYS>& steer)
{
    SDL_Surface* shot = SDL_LoadBMP(bmp.c_str());
    ASSERT_NE(shot, nullptr) << bmp;
    Labels l;
    l.on = true;
    l.kind = LABEL_NET;
    l.net_seat = seat;
    for (int i = 0; i < 3; ++i)
        l.net[i] = lines[i].c_str();
    for (int k = 0; k < STEER_KEYS; ++k)
        l.steer[seat][k] = steer[k];
    SDL_Surface* want = SDL_CreateRGBSurface(SDL_SWSURFACE, shot->w, shot->h, 16, 0xF800, 0x07E0, 0x001F, 0);
    labels_draw(&l, GameState(), want);
    long drawn = 0, missing = 0, extra = 0;
    for (const PixelBox& b : LABEL_BANDS)
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x) {
                const bool w = light(rgb_at(want, x, y)), s = light(rgb_at(shot, x, y));
                drawn += w;
                missing += w && !s;
                extra += s && !w;
            }
    SDL_FreeSurface(want);
    SDL_FreeSurface(shot);
    EXPECT_GT(drawn, 300);
    EXPECT_EQ(missing, 0) << "pixels of the lines the window does not show";
    EXPECT_EQ(extra, 0) << "white pixels in the bands beyond the lines and this player's keys";
}

const std::array<const char*, STEER_KEYS> PIM_KEYS = {"a", "z", "x", "c"};
const std::array<const char*, STEER_KEYS> DRAXEL_KEYS = {"up", "down", "left", "right"};

}  // namespace

// Another version is refused in one line on both sides: the real host against a joiner of
// another version, and the real joiner against a host of another version.
TEST_F(Network, AnotherVersionIsRefusedOnBothSides)
{
    char why[120];
    // The real host, a joiner speaking the wire as another version would.
    Game& host = start("host", {host_arg()});
    ASSERT_TRUE(wait_for(host, "waiting for an opponent", 20));
    Net fake;
    ASSERT_TRUE(net_join(&fake, "127.0.0.1", port, why, sizeof why)) << why;
    bool refused = false;
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!refused && Clock::now() < until) {
        NetPacket p;
        NetEvent e;
        while ((e = wire_poll(&fake, &p)) != NET_NOTHING) {
            if (e == NET_CONNECTED) {
                NetPacket hello;
                std::memset(&hello, 0, sizeof hello);
                hello.kind = NET_HELLO;
                std::strcpy(hello.version, "0.0.9-other");
                hello.rules = 1;
                wire_send(&fake, hello);
            } else if (e == NET_PACKET && p.kind == NET_REFUSE) {
                refused = true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(refused) << "the host sent no refusal";
    EXPECT_TRUE(wait_for(host, "klavix: refused the opponent at 127.0.0.1: it plays version 0.0.9-other", 5))
        << host.errors();
    EXPECT_FALSE(host.says("klavix: playing")) << host.errors();
    wire_close(&fake);
    close(host);

    // The real joiner, a host of another version. The joiner's player may see no standard
    // error (a handheld): the window tells why for a few seconds before the game ends. Paced,
    // so that a frame well after the refusal is a frame of those seconds.
    Net fake_host;
    ASSERT_TRUE(net_host(&fake_host, static_cast<uint16_t>(port + 1), wire_beacon(), why, sizeof why)) << why;
    constexpr int SHOT = 80;  // two seconds in
    const fs::path shots = root / "joiner-shots";
    fs::create_directories(shots);
    Game& joiner = start("joiner", {"--join=127.0.0.1:" + std::to_string(port + 1)},
                         {{"KLAVIX_KEEP_PACING", "1"}, {"KLAVIX_SHOT_DIR", shots.string()},
                          {"KLAVIX_SHOT_FRAMES", std::to_string(SHOT)}});
    const auto until2 = Clock::now() + std::chrono::seconds(30);
    Clock::time_point refused_at{};
    while (joiner.pid > 0 && Clock::now() < until2) {
        NetPacket p;
        NetEvent e;
        while ((e = wire_poll(&fake_host, &p)) != NET_NOTHING)
            if (e == NET_PACKET && p.kind == NET_HELLO) {
                NetPacket no;
                std::memset(&no, 0, sizeof no);
                no.kind = NET_REFUSE;
                std::strcpy(no.version, "0.0.9-other");
                wire_send(&fake_host, no);
                refused_at = Clock::now();
            }
        if (waitpid(joiner.pid, &joiner.status, WNOHANG) == joiner.pid)
            joiner.pid = -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_LT(joiner.pid, 0) << "the joiner did not end";
    EXPECT_TRUE(WIFEXITED(joiner.status) && WEXITSTATUS(joiner.status) == 0) << joiner.errors();
    EXPECT_GE(Clock::now() - refused_at, std::chrono::seconds(3)) << "the window had no time to tell why";
    EXPECT_TRUE(joiner.says("klavix: the host at 127.0.0.1 plays version 0.0.9-other, this is ")) << joiner.errors();
    EXPECT_FALSE(joiner.says("klavix: playing")) << joiner.errors();
    wire_close(&fake_host);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    glyphs_init();
    expect_net_lines(shots / ("frame-" + std::to_string(SHOT) + ".bmp"), DRAXEL,
                     {"the host plays another version", "no network match", "the game ends"}, DRAXEL_KEYS);
    SDL_Quit();
}

// A joiner without an address asks the local network by broadcast while its frames run, and
// joins the host that answers; the host answers on its port alone (the default one here).
TEST_F(Network, AJoinerWithoutAnAddressFindsTheHostByBroadcast)
{
    if (!network_games::can_broadcast())
        GTEST_SKIP() << "this machine has no network that takes a broadcast";

    Game& joiner = start("joiner", {"--join", "--computer"});
    ASSERT_TRUE(wait_for(joiner, "klavix: looking for a host on the local network (port 27650)", 20)) << joiner.errors();
    std::this_thread::sleep_for(std::chrono::seconds(1));  // asking, before any host is there
    Game& host = start("host", {"--host", "--computer"});
    ASSERT_TRUE(wait_for(host, "klavix: waiting for an opponent on port 27650", 20)) << host.errors();
    EXPECT_TRUE(wait_for(joiner, "klavix: joining ", 20)) << joiner.errors();
    EXPECT_TRUE(wait_for(joiner, "klavix: playing draxel with ", 20)) << joiner.errors();
    EXPECT_TRUE(wait_for(host, "klavix: playing pim with ", 20)) << host.errors();
    close(host);
    close(joiner);
}


// Before anyone connects, the window tells the one player at each machine what the network is
// doing, in the band of the seat the other machine plays, turned toward this machine's player,
// beside this player's own steering keys: a host waiting on its port with its join code, a joiner joining, a joiner
// looking for a host. Each screen against the game's own drawing of those lines, in the label bands.
TEST_F(Network, TheWindowSaysWhatTheNetworkIsDoing)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    glyphs_init();
    constexpr int SHOT = 30;
    const std::string p = std::to_string(port);
    struct Case {
        const char* name;
        const char* dir;
        std::string arg;
        int seat;
        std::array<std::string, 3> lines;
    };
    const Case cases[] = {
        {"a host waits", "host", host_arg(), 0, {"waiting for an opponent", "on port " + p, "you play pim"}},
        // Nobody listens on the joiner's port: it goes on joining until the host is given up.
        {"a joiner joins", "joiner", join_arg(), 1, {"joining 127 0 0 1", "on port " + p, "you play draxel"}},
        // Nobody hosts on the default port: it goes on asking, in the frames, not before them.
        {"a joiner looks for a host", "finder", "--join", 1,
         {"looking for a host", "on port " + std::to_string(NET_PORT), "you play draxel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path shots = root / (std::string(c.dir) + "-shots");
        fs::create_directories(shots);
        Game& g = start(c.dir, {c.arg},
                        {{"KLAVIX_SHOT_DIR", shots.string()},
                         {"KLAVIX_SHOT_FRAMES", std::to_string(SHOT)},
                         {"KLAVIX_QUIT_AT_FRAME", std::to_string(SHOT + 1)}});
        ASSERT_TRUE(wait_end(g, 30));
        EXPECT_TRUE(WIFEXITED(g.status) && WEXITSTATUS(g.status) == 0) << g.errors();
        std::array<std::string, 3> lines = c.lines;
        if (c.seat == 0) {
            // The host's code, drawn at start, stands in the middle line, its groups apart by blanks.
            const std::string key = "klavix: join code ";
            const std::string errors = g.errors();
            const size_t at = errors.find(key);
            ASSERT_NE(at, std::string::npos) << errors;
            std::string code = errors.substr(at + key.size(), errors.find('\n', at) - at - key.size());
            std::replace(code.begin(), code.end(), '-', ' ');
            lines = {"waiting for an opponent", "code " + code, "you play pim on port " + p};
        }
        expect_net_lines(shots / ("frame-" + std::to_string(SHOT) + ".bmp"), c.seat, lines, c.seat ? DRAXEL_KEYS : PIM_KEYS);
    }
    SDL_Quit();
}

// A joiner whose host never answers gives up after ten seconds, says so in the window for four,
// and the run ends with status 1, as the network's notes say; a script that joined knows it.
TEST_F(Network, AJoinThatNeverConnectsEndsInFailureWhenTheNotesSay)
{
    const auto from = Clock::now();
    Game& joiner = start("joiner", {"--join=127.0.0.1:" + std::to_string(port + 3)});
    ASSERT_TRUE(wait_end(joiner, 30)) << joiner.errors();
    const double seconds = std::chrono::duration<double>(Clock::now() - from).count();
    EXPECT_TRUE(joiner.says("klavix: the host did not answer")) << joiner.errors();
    EXPECT_TRUE(WIFEXITED(joiner.status) && WEXITSTATUS(joiner.status) == 1) << joiner.errors();
    EXPECT_GE(seconds, 13.5) << "given up before the host had its ten seconds";
    EXPECT_LE(seconds, 16.5) << "ten seconds and four of telling, and a moment to start";
}

// The round trip told at connect is what the handshake's datagrams took, though one of them is
// lost on the way (at this proxy's fixed chances, an early one is) and sent again after ENet's
// first guess of a round trip: through a proxy of 174 ms round trips, both sides tell one near it.
TEST_F(Network, TheRoundTripToldAtConnectIsMeasured)
{
    const uint16_t proxied = static_cast<uint16_t>(port + 2);
    Game& relay = start_program("proxy", KLAVIX_NET_PROXY, {std::to_string(proxied), std::to_string(port), "87", "0", "5"});
    ASSERT_TRUE(wait_for(relay, "net_proxy: 127.0.0.1 port", 10)) << relay.output();
    Game& host = start("host", {host_arg(), "--computer"});
    ASSERT_TRUE(wait_for(host, "waiting for an opponent", 20)) << host.errors();
    Game& joiner = start("joiner", {"--join=127.0.0.1:" + std::to_string(proxied), "--computer"});
    for (Game* g : {&host, &joiner}) {
        ASSERT_TRUE(wait_for(*g, " with 127.0.0.1, round trip ", 20)) << g->errors();
        const std::string said = g->errors();
        const long trip = std::atol(said.c_str() + said.find(" with 127.0.0.1, round trip ") + 28);
        EXPECT_GE(trip, 170) << said;
        EXPECT_LE(trip, 260) << said;
    }
    close(joiner);
    close(host);
}

// A player who quits is told as one who left on the other machine, though the way loses
// datagrams in bursts: the goodbye is sent again until it is acknowledged.
TEST_F(Network, AGoodbyeThroughALossyWayIsToldAsLeaving)
{
    const uint16_t proxied = static_cast<uint16_t>(port + 2);
    Game& relay = start_program("proxy", KLAVIX_NET_PROXY, {std::to_string(proxied), std::to_string(port), "10", "0", "10", "2"});
    ASSERT_TRUE(wait_for(relay, "net_proxy: 127.0.0.1 port", 10)) << relay.output();
    Game& host = start("host", {host_arg(), "--computer"});
    ASSERT_TRUE(wait_for(host, "waiting for an opponent", 20)) << host.errors();
    Game& joiner = start("joiner", {"--join=127.0.0.1:" + std::to_string(proxied), "--computer"});
    ASSERT_TRUE(wait_for(host, "klavix: playing pim with 127.0.0.1", 20)) << host.errors();
    ASSERT_TRUE(wait_for(joiner, "klavix: playing draxel with 127.0.0.1", 20)) << joiner.errors();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    close(joiner);
    EXPECT_TRUE(wait_for(host, "; the network match is over", 10)) << host.errors();
    EXPECT_TRUE(host.says("klavix: the opponent left; the network match is over")) << host.errors();
    close(host);
}

}  // namespace
