// Writes the network-match fuzzer's first inputs into a folder: matches begun in the lobby, on
// either side, with a packet of every kind arriving in the middle, honest and hostile states
// among them: netplay_starts <folder>. Prints the largest input the fuzzer must take: one that
// carries the largest packet.
#include "game/net/wire.h"
#include "game/rules/match.h"
#include "game/rules/state.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr unsigned char JOIN = 1;
constexpr unsigned char QUIET = 2;
constexpr unsigned char COMPUTER = 4;  // plays this machine's seat
constexpr unsigned char STRONG = 8;
constexpr unsigned char BOTH_NORMAL = 0x41;  // each seat's "normal" choice, spread over its controls

struct Input {
    std::vector<unsigned char> bytes;

    explicit Input(unsigned char flags) { bytes.push_back(flags); }

    // Runs frames with the buttons held, then the datagram arrives.
    Input& then(int frames, unsigned char own, unsigned char peer, const std::vector<unsigned char>& datagram = {})
    {
        while (frames > 0) {
            const int now = frames > 255 ? 255 : frames;
            frames -= now;
            const std::vector<unsigned char>& d = frames == 0 ? datagram : std::vector<unsigned char>();
            const size_t n = d.size();
            const unsigned char head[6] = {static_cast<unsigned char>(now), own, peer, static_cast<unsigned char>(n),
                                           static_cast<unsigned char>(n >> 8), static_cast<unsigned char>(n >> 16)};
            bytes.insert(bytes.end(), head, head + 6);
            bytes.insert(bytes.end(), d.begin(), d.end());
        }
        return *this;
    }
};

std::vector<unsigned char> encoded(const NetPacket& p)
{
    static unsigned char out[NET_STATE_MAX];
    const size_t n = net_encode(p, out, sizeof out);
    return std::vector<unsigned char>(out, out + n);
}

NetPacket packet(int kind)
{
    NetPacket p;
    std::memset(&p, 0, sizeof p);
    p.kind = kind;
    return p;
}

// The host's state at a frame of a rally's start, kept frames marked as kind.
std::vector<unsigned char> state(int32_t frame, unsigned char kind, void (*change)(GameState&) = nullptr)
{
    NetPacket p = packet(NET_STATE);
    GameState g;
    for (int seat = PIM; seat <= DRAXEL; ++seat) {
        g.x[seat] = START_X[seat];
        g.y[seat] = START_Y;
        g.lives[seat] = LIVES_PER_MATCH;
        g.scheme[seat] = SCHEME_NORMAL;
    }
    g.match_running = 1;
    g.countdown = COUNTDOWN_IDLE;
    if (change)
        change(g);
    int32_t* fields[GAME_STATE_VALUES];
    game_state_values(g, fields);
    for (int k = 0; k < GAME_STATE_VALUES; ++k)
        p.values[k] = *fields[k];
    p.confirmed = frame;
    p.kept_from = frame - (NET_KEPT - 1) > 0 ? frame - (NET_KEPT - 1) : 0;
    for (int k = 0; k < NET_KEPT; ++k)
        p.kept_kinds[k] = kind;
    static const unsigned char pixels[6] = {86, 111, 0, 87, 111, 0};
    p.trail_count = 2;
    p.trails = pixels;
    return encoded(p);
}

std::vector<unsigned char> presses(int32_t first, int32_t count, int32_t confirmed)
{
    NetPacket p = packet(NET_PRESSES);
    p.ack = first;
    p.first = first;
    p.count = count;
    for (int32_t k = 0; k < count; ++k)
        p.words[k] = 0x100u << (k % 4);
    p.confirmed = confirmed;
    p.hash = 0x5EEDu;
    p.stamp = 5000;
    return encoded(p);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: netplay_starts <folder>\n");
        return 2;
    }
    std::vector<std::pair<std::string, Input>> starts;
    // Whole matches without a datagram of the input's: the computer-free lobby choice, then rallies.
    starts.emplace_back("join-match", Input(JOIN).then(120, BOTH_NORMAL, BOTH_NORMAL).then(2800, 0, 0));
    starts.emplace_back("host-match", Input(0).then(120, BOTH_NORMAL, BOTH_NORMAL).then(2800, 0, 0));
    // The host's state, honest and not, at a joiner.
    starts.emplace_back("state", Input(JOIN).then(120, BOTH_NORMAL, BOTH_NORMAL).then(60, 0, 0, state(150, NET_KEPT_ON)).then(200, 0, 0));
    starts.emplace_back("state-lives", Input(JOIN).then(120, BOTH_NORMAL, BOTH_NORMAL).then(60, 0, 0, state(150, NET_KEPT_ON, [](GameState& g) {
        g.lives[PIM] = 0x7FFFFFFF;
    })).then(200, 0, 0));
    starts.emplace_back("computer-match", Input(JOIN | COMPUTER | STRONG).then(120, 0, BOTH_NORMAL).then(2800, 0, 0));
    starts.emplace_back("state-off-field", Input(JOIN | COMPUTER).then(120, BOTH_NORMAL, BOTH_NORMAL).then(60, 0, 0, state(150, NET_KEPT_ON, [](GameState& g) {
        g.x[DRAXEL] = -40000;
        g.y[PIM] = 1 << 20;
    })).then(200, 0, 0));
    starts.emplace_back("state-far-ahead", Input(JOIN).then(120, BOTH_NORMAL, BOTH_NORMAL).then(60, 0, 0, state(1 << 29, NET_KEPT_ON)).then(400, 0, 0));
    Input ends(JOIN);
    ends.then(120, BOTH_NORMAL, BOTH_NORMAL);
    for (int k = 0; k < 30; ++k)
        ends.then(4, 0, 0, state(100 + 4 * k, NET_KEPT_ON | NET_KEPT_ENDED));
    starts.emplace_back("state-match-ends", ends.then(100, 0, 0));
    // Presses with hashes, in the window and beyond it, and a goodbye.
    starts.emplace_back("presses", Input(0).then(120, BOTH_NORMAL, BOTH_NORMAL).then(30, 0, 0, presses(140, 20, 120)).then(30, 0, 0, presses(1 << 28, 48, 1 << 27)).then(100, 0, 0));
    starts.emplace_back("bye", Input(JOIN).then(200, BOTH_NORMAL, BOTH_NORMAL, encoded(packet(NET_BYE))).then(10, 0, 0));
    // A peer that sends only empty presses.
    Input empty(QUIET);
    for (int k = 0; k < 60; ++k)
        empty.then(5, BOTH_NORMAL, 0, presses(0, 0, -1));
    starts.emplace_back("empty-presses", empty);
    // The handshake's and the search's packets in the middle of a match.
    Input others(JOIN);
    others.then(120, BOTH_NORMAL, BOTH_NORMAL);
    for (int kind : {NET_HELLO, NET_WELCOME, NET_REFUSE, NET_FIND, NET_HERE}) {
        NetPacket p = packet(kind);
        std::strcpy(p.version, "0.1.0");
        others.then(10, 0, 0, encoded(p));
    }
    starts.emplace_back("other-kinds", others.then(50, 0, 0));

    for (const auto& [name, input] : starts) {
        const std::string path = std::string(argv[1]) + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(input.bytes.data(), 1, input.bytes.size(), f) != input.bytes.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "netplay_starts: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    std::printf("%d\n", static_cast<int>(NET_STATE_MAX) + 4096);
    return 0;
}
