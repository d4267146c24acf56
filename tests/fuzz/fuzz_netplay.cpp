// Fuzz target over a whole network match as one machine plays it: any datagrams as the peer's,
// through the packet reader, the presses, the hashes, the host's state and its kept frames, and
// the recordings, while the frames run as the game's loop runs them (headless display, a clock
// of the fuzzer's own so that timeouts come from the input, not the machine). The peer's honest
// presses keep the match going between the input's datagrams. After every frame the game must
// still be one the rules could hold, and every replay it saves must read back whole; a broken
// promise prints one line naming it and aborts, so the fuzzer keeps the input that broke it.
//
// An input: one byte of flags (1: this machine joins, else it hosts; 2: the peer sends no
// presses of its own; 4: the computer plays this machine's seat, the strong one with 8 too), then records, each six bytes and a datagram: frames to run first, this
// machine's buttons and the peer's (a byte each, spread over the seat's controls), and the
// datagram's length (3 bytes, least significant first).
#include "game/desktop/stand_view.h"
#include "game/frame.h"
#include "game/net/netplay.h"
#include "game/recordings.h"
#include "game/rules/input.h"
#include "game/rules/ranges.h"
#include "gfx/font.h"
#include "platform/display.h"
#include "platform/replay_files.h"
#include "tests/fuzz/peer_stand_in.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr long MAX_FRAMES = 3000;  // per input, so that every input runs in bounded time
constexpr long SETTLE_FRAMES = 40;  // run after the last datagram, for what it set going
constexpr Uint32 FRAME_MS = 1000 / FRAME_RATE;
constexpr size_t RECORD_BYTES = 6;

Uint32 clock_ms = 1000;  // the fuzzer's clock: frames and the game's own waits move it

Display display;
World world;
Computer computers[2];
StandView stand_view;
Recordings recordings;
alignas(NetPlay) unsigned char netplay_bytes[sizeof(NetPlay)];
NetPlay* np = nullptr;
std::vector<unsigned char> hello;  // a joiner's greeting, for the peer of a machine that hosts
bool tell = false;  // KLAVIX_FUZZ_TELL: a line on what each input did, to see what the first inputs reach

// What the recordings saved during the input under way.
int saved = 0;
Replay saved_replay;

[[noreturn]] void broken(long frame, const char* what)
{
    std::printf("frame %ld: %s\n", frame, what);
    std::fflush(stdout);
    std::abort();
}

// Spreads a byte over the set bits of mask, lowest first.
uint32_t spread(unsigned char bits, uint32_t mask)
{
    uint32_t out = 0;
    for (int k = 0; k < 32 && bits; ++k)
        if (mask >> k & 1u) {
            if (bits & 1u)
                out |= 1u << k;
            bits = static_cast<unsigned char>(bits >> 1);
        }
    return out;
}

void queue(const unsigned char* data, size_t size)
{
    peer_stand_in().to_game.emplace_back(data, data + size);
}

// The peer's side of the conversation: the greeting the game waits for, and presses for every
// frame the game holds its own for, acknowledging them all, so the match runs on as with an
// honest peer at the same pace.
void peer_speaks(unsigned char peer_buttons, bool quiet)
{
    PeerStandIn& s = peer_stand_in();
    uint32_t echo = 0;
    for (const std::vector<unsigned char>& d : s.from_game) {
        NetPacket p;
        if (!net_parse(d.data(), d.size(), &p))
            continue;
        if (p.kind == NET_HELLO && !np->net.hosting) {
            std::vector<unsigned char> welcome = d;
            welcome[2] = NET_WELCOME;  // the same version and rules, as the host's answer
            s.to_game.push_back(welcome);
        }
        // The key's confirmation: a joiner's after the host's welcome, a host's after the joiner's.
        if ((p.kind == NET_WELCOME && np->net.hosting) || (p.kind == NET_CONFIRM && !np->net.hosting)) {
            const unsigned char confirm[3] = {'K', 'X', NET_CONFIRM};
            s.to_game.emplace_back(confirm, confirm + sizeof confirm);
        }
        if (p.kind == NET_PRESSES)
            echo = p.stamp;
    }
    s.from_game.clear();
    if (np->phase == NETPLAY_GREETING && np->net.hosting && !hello.empty() && s.to_game.empty())
        s.to_game.push_back(hello);
    if (quiet || (np->phase != NETPLAY_STARTING && np->phase != NETPLAY_PLAYING))
        return;
    const Rollback& r = np->rb;
    NetPacket p;
    std::memset(&p, 0, sizeof p);
    p.kind = NET_PRESSES;
    p.ack = np->phase == NETPLAY_PLAYING ? r.local_upto : 0;
    p.first = np->phase == NETPLAY_PLAYING ? r.remote_upto : 0;
    const int32_t upto = np->phase == NETPLAY_PLAYING ? r.local_upto : 1;
    p.count = upto - p.first;
    p.count = p.count < 0 ? 0 : p.count > NET_WORDS_MAX ? NET_WORDS_MAX : p.count;
    const uint32_t controls = seat_controls(np->seat ^ 1);
    for (int32_t k = 0; k < p.count; ++k)
        p.words[k] = spread(peer_buttons, controls);
    p.confirmed = -1;
    p.stamp = clock_ms;
    p.echo = echo;
    static unsigned char out[NET_PACKET_MAX];
    const size_t n = net_encode(p, out, sizeof out);
    if (n > 0)
        queue(out, n);
}

// One frame of the game's loop in a network match, as the main routine runs it; false once the
// network match is over.
bool run_frame(long frame, unsigned char own_buttons, int* matches_run)
{
    clock_ms += FRAME_MS;
    const uint32_t people = spread(own_buttons, seat_controls(np->seat));
    if (netplay_top(np, world, people) != NET_TOP_PLAYS)
        return false;
    // The starts the rollback keeps, the peer's state among them, are states the rules could hold.
    const Rollback& r = np->rb;
    for (int32_t f = r.frame - (ROLLBACK_SAVED - 1); f < r.frame; ++f)
        if (f >= 0)
            if (const char* fault = state_fault(r.saved[f % ROLLBACK_SAVED].game))
                broken(frame, fault);
    if (netplay_hold(np, world, people) || stand_frame(&world.stand, &display))
        return true;
    recordings_begin(&recordings, world, SOURCE_NET, false, computers);
    const GameState before = world.game;
    frame_begin(world, true);
    const uint32_t moves = computer_buttons(&computers[0], world.game, world.out.playfield);
    const uint32_t snapshot = netplay_snapshot(np, world, people, moves);
    recordings_add(&recordings, SOURCE_NET, snapshot);
    world_input(world, snapshot);
    frame_end(world, nullptr, &stand_view);
    netplay_ran(np, world);
    recordings_frame_done(&recordings, world, SOURCE_NET, before.match_running && !world.game.match_running);
    if (!before.match_running && world.game.match_running)
        ++*matches_run;
    if (const char* fault = state_fault(world.game))
        broken(frame, fault);
    if (world.wins[PIM] < 0 || world.wins[DRAXEL] < 0)
        broken(frame, "a score below nothing");
    return true;
}

void start_match(bool join, int computer_level)
{
    if (np)
        np->~NetPlay();
    np = new (netplay_bytes) NetPlay();
    np->rb.screen = frame_rollback_screen(&stand_view);
    PeerStandIn& s = peer_stand_in();
    s = PeerStandIn();
    world.game = GameState();
    world.wins[PIM] = world.wins[DRAXEL] = 0;
    stand_end(&world.stand);
    world_start(world);
    stand_view = StandView();
    computers_seat(computers, computer_level < 0 ? NO_SEAT : join ? DRAXEL : PIM, computer_level, false, 0);
    NetStart start;
    start.host = !join;
    start.join = join;
    start.join_address = "peer";
    if (!netplay_start(np, start, &computers[0], recordings_for_network(&recordings)))
        broken(0, "the stand-in transport was refused");
}

}  // namespace

// The replays folder, in memory: every replay saved must read back as whole.
bool replays_folder_open()
{
    return true;
}

void replays_folder_save(const unsigned char* bytes, size_t size)
{
    ++saved;
    char why[160];
    if (replay_check(bytes, size, &saved_replay, why, sizeof why) != REPLAY_GOOD) {
        std::printf("a saved replay does not read back: %s\n", why);
        std::fflush(stdout);
        std::abort();
    }
}

// The rest of the replay files' routines: the fuzzer records no run.
bool replay_profile_handheld()
{
    return false;
}

bool replay_file_write(const char*, const unsigned char*, size_t)
{
    return true;
}

bool record_target_check(const char*, char* why, size_t why_size)
{
    std::snprintf(why, why_size, "the fuzzer records no run");
    return false;
}

// The game's sounds: nobody listens here.
void sound_effects(uint32_t) {}

// The clock the game reads and the waits it makes, the fuzzer's own.
extern "C" Uint32 SDL_GetTicks(void)
{
    return clock_ms;
}

extern "C" void SDL_Delay(Uint32 ms)
{
    clock_ms += ms;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    tell = std::getenv("KLAVIX_FUZZ_TELL") != nullptr;
    glyphs_init();
    if (!world_open(world, display))
        std::abort();
    display_start(&display);
    recordings_make(&recordings, nullptr);
    // A joiner's greeting, as the game sends it, for the peer of a machine that hosts.
    start_match(true, -1);
    for (int i = 0; i < 3 && hello.empty(); ++i) {
        netplay_top(np, world, 0);
        for (const std::vector<unsigned char>& d : peer_stand_in().from_game)
            if (d.size() > 2 && d[2] == NET_HELLO)
                hello = d;
    }
    if (hello.empty())
        broken(0, "a joiner sent no greeting");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool join = data[0] & 1;
    const bool quiet = data[0] & 2;
    start_match(join, !(data[0] & 4) ? -1 : (data[0] & 8) ? LEVEL_STRONG : LEVEL_BEGINNER);
    saved = 0;
    int matches_run = 0;
    long frame = 0;
    bool on = true;
    size_t at = 1;
    while (on && at + RECORD_BYTES <= size && frame < MAX_FRAMES) {
        const unsigned char* r = data + at;
        size_t length = r[3] | static_cast<size_t>(r[4]) << 8 | static_cast<size_t>(r[5]) << 16;
        at += RECORD_BYTES;
        length = length < size - at ? length : size - at;
        for (int k = 0; on && k < r[0] && frame < MAX_FRAMES; ++k) {
            peer_speaks(r[2], quiet);
            on = run_frame(++frame, r[1], &matches_run);
        }
        if (length > 0)
            queue(data + at, length);
        at += length;
    }
    for (long k = 0; on && k < SETTLE_FRAMES; ++k) {
        peer_speaks(0, quiet);
        on = run_frame(++frame, 0, &matches_run);
    }
    if (tell)
        std::printf("%s: %ld frames, the rollback at frame %ld, %d matches run, %d replays saved, lives %d and %d\n",
                    join ? "joined" : "hosted", frame, static_cast<long>(np->rb.frame), matches_run, saved,
                    static_cast<int>(world.game.lives[PIM]), static_cast<int>(world.game.lives[DRAXEL]));
    netplay_leave(np, world);
    recordings_leave(&recordings);
    recordings.match_on = false;
    // A match's replay is saved when it ends, and once more for one under way when the network
    // match ends: more than that is a replay of no match, pushing the player's own out.
    if (saved > matches_run + 1)
        broken(frame, "saved more replays than matches ran");
    return 0;
}
