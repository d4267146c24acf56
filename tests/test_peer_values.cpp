// A network peer's values through the joiner's own routines on the headless display: every state
// and every packet of presses no honest peer could send is refused in one line that ends the
// match, with nothing of it in the game, while honest ones are taken; a peer that sends packets
// but never moves on is a silent one, though not for the time this machine itself was away; a
// machine that waits sends no more than it does in play; the machine ahead of its peer in time,
// and only it, waits a frame.
#include "game/net/exchange.h"
#include "game/net/mending.h"
#include "game/net/netplay.h"
#include "game/net/resync.h"
#include "game/net/time_sync.h"
#include "game/rules/input.h"
#include "game/rules/stand.h"
#include "platform/button_word.h"
#include "platform/sound.h"
#include "headless.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The confirmed frames' sounds: none in these tests, which have no audio.
void sound_effects(uint32_t) {}

namespace {

const std::string OVER = "; the network match is over";

// What the recordings were handed.
struct Recorded {
    int frames = 0;
    int ends = 0;
};

bool match_on(void*) { return false; }  // the match under way is never one the recordings end
void begin(void* c, const World&, const Computer*, uint32_t) { ++static_cast<Recorded*>(c)->frames; }
void done(void* c, const World&, bool ended) { static_cast<Recorded*>(c)->ends += ended ? 1 : 0; }

// The values' places in a state packet, in the rules' field order, then the score and the stand.
enum { X_PIM = 0, Y_DRAXEL = 3, HEADING_PIM = 4, LIVES_PIM = 8, LIVES_DRAXEL = 9, COUNTDOWN = 15, WINS_PIM = 16,
       WINS_DRAXEL = 17, STAND = 18 };

// A joiner in a network match whose host is played by the test: its presses handed in as
// packets, its states made from the joiner's own confirmed frames as an honest host's would be.
class PeerValues : public Headless {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Headless::SetUp());
        glyphs_init();
        begin_match();
    }

    void TearDown() override
    {
        wire_close(&np->net);
        Headless::TearDown();
    }

    // A new network match, on a new world.
    void restart()
    {
        wire_close(&np->net);
        np = std::make_unique<NetPlay>();
        w = std::make_unique<World>();
        recorded = Recorded();
        begin_match();
    }

    void begin_match()
    {
        ASSERT_NO_FATAL_FAILURE(give_screen(*w));
        NetRecording rec;
        rec.context = &recorded;
        rec.match_on = match_on;
        rec.begin = begin;
        rec.done = done;
        np->computer = &computer;
        np->rec = rec;
        np->seat = DRAXEL;
        np->nobody[0].seat = np->nobody[1].seat = NO_SEAT;
        // As both machines begin play.
        world_start(*w);
        w->wins[PIM] = w->wins[DRAXEL] = 0;
        stand_end(&w->stand);
        w->stand.on = true;
        w->confirm_first = true;
        rollback_begin(&np->rb, *w, DRAXEL, 1);
        np->phase = NETPLAY_PLAYING;
        np->heard_ms = SDL_GetTicks();
        mend_begin(np.get());
    }

    // The host's presses for frame f: both choose their controls at once, then nothing.
    static uint32_t hosts(int32_t f) { return f < 10 ? BUTTON_PIM_NORMAL : 0; }

    // The host's packet of presses for the frames from the joiner's next one to upto.
    NetPacket presses(int32_t upto) const
    {
        NetPacket p;
        std::memset(&p, 0, sizeof p);
        p.kind = NET_PRESSES;
        p.ack = np->rb.local_upto;
        p.first = np->rb.remote_upto;
        p.count = std::max(0, std::min<int32_t>(NET_WORDS_MAX, upto - p.first));
        for (int32_t k = 0; k < p.count; ++k)
            p.words[k] = hosts(p.first + k);
        p.confirmed = -1;
        p.stamp = 1;
        return p;
    }

    // One frame in the frame loop's order, the host's presses for it arriving first. False when
    // it was no frame of the rules (a stand's, or a wait), or the network match is over.
    bool frame(bool with_hosts = true)
    {
        if (with_hosts)
            take_presses(np.get(), *w, presses(np->rb.frame + 1), SDL_GetTicks());
        if (netplay_top(np.get(), *w, 0) != NET_TOP_PLAYS)
            return false;
        if (netplay_hold(np.get(), *w, BUTTON_DRAXEL_NORMAL))
            return false;
        frame_begin(*w);
        const uint32_t snapshot = netplay_snapshot(np.get(), *w, np->rb.frame < 10 ? BUTTON_DRAXEL_NORMAL : 0, 0);
        world_input(*w, snapshot);
        frame_end(*w);
        netplay_ran(np.get(), *w);
        return true;
    }

    void frames(int n)
    {
        for (int i = 0; i < n; ++i)
            frame();
    }

    // Plays a match through, both heads running straight on until it ends (a draw), the host's
    // honest state taken in the middle of each stand on the way, and 30 frames more. Returns the
    // frame the match ended in, or -1.
    int32_t play_a_match()
    {
        int32_t end = -1;
        int stands = 0;
        for (int i = 0; i < 5000 && end < 0 && np->phase == NETPLAY_PLAYING; ++i) {
            const bool was_on = w->game.match_running != 0;
            frame();
            if (was_on && !w->game.match_running)
                end = np->rb.frame - 1;
            if (w->game.match_running && w->stand.left == STAND_FRAMES / 2 && np->rb.confirmed == np->rb.frame) {
                ++stands;
                offer(honest_state());
                EXPECT_EQ(np->peer_fault, std::string()) << "a stand's state refused at frame " << np->rb.frame;
                EXPECT_TRUE(np->resynced);
                np->resynced = false;
            }
        }
        EXPECT_GT(stands, 0);
        frames(30);
        return end;
    }

    // The state an honest host sends after the newest confirmed frame: the joiner's own.
    NetPacket honest_state()
    {
        NetPacket p;
        std::memset(&p, 0, sizeof p);
        p.kind = NET_STATE;
        GameState g;
        int32_t wins[2];
        int32_t stand_left = 0;
        p.trail_count = rollback_state(&np->rb, *w, &p.confirmed, &g, wins, &stand_left, trails.data(),
                                       ROLLBACK_TRAILS_MAX);
        EXPECT_GE(p.trail_count, 0);
        int32_t* fields[GAME_STATE_VALUES];
        game_state_values(g, fields);
        int k = 0;
        for (int i = 0; i < GAME_STATE_VALUES; ++i)
            p.values[k++] = *fields[i];
        p.values[k++] = wins[PIM];
        p.values[k++] = wins[DRAXEL];
        p.values[k++] = stand_left;
        p.values[k] = static_cast<int32_t>(np->frames[p.confirmed % NET_FRAMES].presses);
        p.kept_from = std::max(0, p.confirmed - (NET_KEPT - 1));
        for (int32_t f = p.kept_from; f <= p.confirmed; ++f) {
            p.kept[f - p.kept_from] = np->frames[f % NET_FRAMES].snapshot;
            p.kept_kinds[f - p.kept_from] = static_cast<unsigned char>(np->frames[f % NET_FRAMES].kind);
        }
        p.trails = trails.data();
        return p;
    }

    // The state arrives and is taken at the next frame's top, as network play takes it.
    void offer(const NetPacket& p)
    {
        keep_hosts_state(np.get(), p);
        take_state(np.get(), *w);
    }

    // The network match ends at the next frame's top with this one line on standard error.
    void expect_ended_with(const std::string& line)
    {
        testing::internal::CaptureStderr();
        const NetTop top = netplay_top(np.get(), *w, 0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(top, NET_TOP_OVER);
        EXPECT_EQ(np->phase, NETPLAY_OFF);
        EXPECT_EQ(said.substr(0, said.find('\n') + 1), "klavix: " + line + "\n");
    }

    std::unique_ptr<World> w = std::make_unique<World>();
    std::unique_ptr<NetPlay> np = std::make_unique<NetPlay>();
    std::vector<unsigned char> trails = std::vector<unsigned char>(3 * ROLLBACK_TRAILS_MAX);
    Computer computer;
    Recorded recorded;
};

// What a state changes: the game, the score and the stand, and the hash of every frame kept.
struct Seen {
    std::vector<unsigned char> bytes;
    explicit Seen(const NetPlay& np, const World& w)
    {
        add(&w.game, sizeof w.game);
        add(w.wins, sizeof w.wins);
        add(&w.stand.left, sizeof w.stand.left);
        add(np.rb.hashes, sizeof np.rb.hashes);
        add(&np.rb.frame, sizeof np.rb.frame);
    }
    void add(const void* p, size_t n)
    {
        const unsigned char* b = static_cast<const unsigned char*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    bool operator==(const Seen& o) const { return bytes == o.bytes; }
};

struct StateCase {
    const char* what;
    std::function<void(NetPacket&, const NetPlay&)> change;
    const char* refused;  // the line's words after "the opponent sent"
};

void set(NetPacket& p, int at, int32_t v) { p.values[at] = v; }

TEST_F(PeerValues, AStateNoHonestHostCouldSendIsRefusedAndEndsTheMatchUntouched)
{
    using P = NetPacket&;
    using N = const NetPlay&;
    const std::vector<StateCase> cases = {
        {"lives beyond a match's", [](P p, N) { set(p, LIVES_PIM, 0x7FFFFFFF); }, "a state with bad lives"},
        {"lives below -1", [](P p, N) { set(p, LIVES_DRAXEL, -2); }, "a state with bad lives"},
        {"a head right of the field", [](P p, N) { set(p, X_PIM, FIELD_LAST_X + 1); }, "a state with a point off the field"},
        {"a head above the field", [](P p, N) { set(p, Y_DRAXEL, -7); }, "a state with a point off the field"},
        {"a heading of none", [](P p, N) { set(p, HEADING_PIM, 9); }, "a state with a bad heading, turn or control scheme"},
        {"a countdown past its start", [](P p, N) { set(p, COUNTDOWN, COUNTDOWN_FRAMES + 1); },
         "a state with a bad match flag or countdown"},
        {"wins below none", [](P p, N) { set(p, WINS_PIM, -1); }, "a state with a bad score"},
        {"more wins than the frames hold matches", [](P p, N) { set(p, WINS_DRAXEL, 1); }, "a state with a bad score"},
        {"a score that overflows", [](P p, N) { set(p, WINS_PIM, 0x7FFFFFFF); set(p, WINS_DRAXEL, 0x7FFFFFFF); },
         "a state with a bad score"},
        {"a stand beyond its frames", [](P p, N) { set(p, STAND, STAND_FRAMES + 1); }, "a state with a bad stand"},
        {"a stand below none", [](P p, N) { set(p, STAND, -1); }, "a state with a bad stand"},
        {"a frame far ahead", [](P p, N n) { p.confirmed = n.rb.local_upto + 1000; p.kept_from = p.confirmed - 10; },
         "a state of a frame not yet played"},
        {"the first frame not yet played", [](P p, N n) { p.confirmed = n.rb.local_upto; },
         "a state of a frame not yet played"},
        {"kept frames from after it", [](P p, N) { p.kept_from = p.confirmed + 1; },
         "a state with a bad range of kept frames"},
        {"kept frames reaching before what it holds", [](P p, N) { p.kept_from = p.confirmed - NET_KEPT; },
         "a state with a bad range of kept frames"},
        {"a trail pixel off the field", [](P p, N) {
             static const unsigned char off[3] = {FIELD_LAST_X + 1, 3, 0};
             p.trails = off;
             p.trail_count = 1;
         }, "a state with a trail pixel off the field"},
        {"a trail pixel of nobody's", [](P p, N) {
             static const unsigned char nobody[3] = {5, 3, 2};
             p.trails = nobody;
             p.trail_count = 1;
         }, "a state with a trail pixel off the field"},
        {"a match's end in the lobby", [](P p, N) { p.kept_kinds[p.confirmed - p.kept_from] |= NET_KEPT_ENDED; },
         "a state with a match's end where no match ran"},
        {"a match's end after a frame with it on, in the lobby",
         [](P p, N) {
             p.kept_kinds[p.confirmed - 1 - p.kept_from] |= NET_KEPT_ON;
             p.kept_kinds[p.confirmed - p.kept_from] |= NET_KEPT_ENDED | NET_KEPT_STAND;
         },
         "a state with a match's end where no match ran"},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        frames(60);
        ASSERT_EQ(np->rb.frame, 60);
        NetPacket p = honest_state();
        c.change(p, *np);
        const Seen before(*np, *w);
        const int recorded_before = recorded.frames;
        offer(p);
        EXPECT_EQ(np->peer_fault, std::string(c.refused));
        EXPECT_FALSE(np->resynced) << "the state was taken";
        EXPECT_TRUE(Seen(*np, *w) == before) << "the game changed";
        // The frames confirmed so far go to the replay all the same, as the match ends.
        expect_ended_with(std::string("the opponent sent ") + c.refused + OVER);
        EXPECT_EQ(recorded.ends, 0);
        EXPECT_GE(recorded.frames, recorded_before);
    }
}

TEST_F(PeerValues, AnHonestStateIsTakenAtEveryPointOfAMatch)
{
    // In the lobby, with the kept frames from the first.
    frames(60);
    offer(honest_state());
    EXPECT_EQ(np->peer_fault, std::string());
    EXPECT_TRUE(np->resynced);
    np->resynced = false;
    // In each stand of a match, and after its end with the end among the kept frames.
    const int32_t end = play_a_match();
    ASSERT_GE(end, 0) << "no match ended";
    NetPacket p = honest_state();
    ASSERT_GE(end, std::max(p.kept_from, np->recorded)) << "the end is not among the frames the state takes over";
    EXPECT_EQ(p.kept_kinds[end - p.kept_from] & NET_KEPT_ENDED, NET_KEPT_ENDED);
    EXPECT_EQ(p.values[WINS_PIM] + p.values[WINS_DRAXEL], 0) << "both crash alike: a draw";
    offer(p);
    EXPECT_EQ(np->peer_fault, std::string());
    EXPECT_TRUE(np->resynced);
    EXPECT_EQ(np->phase, NETPLAY_PLAYING);

    // The same match, its end marked again within a countdown of the first, or a frame early.
    for (int32_t at : {end + 3, end - 1}) {
        SCOPED_TRACE(at);
        restart();
        ASSERT_EQ(play_a_match(), end);
        p = honest_state();
        p.kept_kinds[at - p.kept_from] |= NET_KEPT_ENDED;
        offer(p);
        EXPECT_EQ(np->peer_fault, std::string("a state with a match's end where no match ran"));
        EXPECT_FALSE(np->resynced);
        expect_ended_with("the opponent sent a state with a match's end where no match ran" + OVER);
        EXPECT_EQ(recorded.ends, 1) << "the match's one end, as this machine ran it, is all the recordings hold";
    }
}

TEST_F(PeerValues, PressesNoHonestPeerCouldSendAreRefused)
{
    struct Case {
        const char* what;
        std::function<void(NetPacket&, const Rollback&)> change;
        const char* refused;  // null: taken
    };
    const int32_t reach = ROLLBACK_WINDOW + ROLLBACK_DELAY_MAX + 1;
    const std::vector<Case> cases = {
        {"presses up to the window's end", [&](NetPacket& p, const Rollback& r) { p.count = r.local_upto + reach - p.first; },
         nullptr},
        {"presses beyond the window",
         [&](NetPacket& p, const Rollback& r) { p.count = r.local_upto + reach + 1 - p.first; },
         "presses for frames beyond the window"},
        {"presses far beyond it", [](NetPacket& p, const Rollback&) { p.first = 1 << 20; },
         "presses for frames beyond the window"},
        {"an acknowledgement of presses never made", [](NetPacket& p, const Rollback& r) { p.ack = r.local_upto + 1; },
         "an acknowledgement of presses this machine never made"},
        {"a hash of a frame not yet played", [](NetPacket& p, const Rollback& r) { p.confirmed = r.local_upto; },
         "a hash of a frame not yet played"},
        {"a lead beyond the frames kept", [](NetPacket& p, const Rollback&) { p.lead = -(ROLLBACK_INPUTS + 1); },
         "a lead beyond the frames kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();
        frames(40);
        NetPacket p = presses(np->rb.frame + 1);
        c.change(p, np->rb);
        const int32_t remote_upto = np->rb.remote_upto, peer_ack = np->peer_ack;
        take_presses(np.get(), *w, p, SDL_GetTicks());
        if (!c.refused) {
            EXPECT_EQ(np->peer_fault, std::string());
            EXPECT_GT(np->rb.remote_upto, remote_upto);
        } else {
            EXPECT_EQ(np->peer_fault, std::string(c.refused));
            EXPECT_EQ(np->rb.remote_upto, remote_upto) << "presses of a refused packet were taken";
            EXPECT_EQ(np->peer_ack, peer_ack);
            expect_ended_with(std::string("the opponent sent ") + c.refused + OVER);
        }
    }
}

TEST_F(PeerValues, APeerThatSendsButNeverMovesOnIsSilent)
{
    frames(40);
    // The peer last moved on 2.5 s ago; since then it sends what this machine already holds.
    np->heard_ms = SDL_GetTicks() - 2500;
    NetPacket again = presses(np->rb.remote_upto);
    again.first = np->rb.remote_upto - 5;
    again.count = 5;
    again.ack = np->peer_ack;
    for (int i = 0; i < 50; ++i)
        take_presses(np.get(), *w, again, SDL_GetTicks());
    expect_ended_with("the opponent has not been heard for 2 seconds" + OVER);

    // One new frame of presses, or an acknowledgement of more of this machine's, is life.
    for (int moved = 0; moved < 2; ++moved) {
        SCOPED_TRACE(moved ? "an acknowledgement" : "a new frame");
        restart();
        frames(40);
        np->heard_ms = SDL_GetTicks() - 2500;
        NetPacket p = presses(np->rb.remote_upto + 1 - moved);
        p.ack = moved ? np->rb.local_upto : np->peer_ack;
        ASSERT_LT(np->peer_ack, np->rb.local_upto);
        take_presses(np.get(), *w, p, SDL_GetTicks());
        EXPECT_EQ(netplay_top(np.get(), *w, 0), NET_TOP_PLAYS);
        EXPECT_EQ(np->phase, NETPLAY_PLAYING);
    }
}

TEST_F(PeerValues, TheTimeThisMachineWasAwayIsNoneOfThePeersSilence)
{
    // This machine stops for 2.1 s (a loaded machine), holding all the peer could send: the peer
    // waited for it, and is not silent for that.
    frames(40);
    SDL_Delay(2100);
    EXPECT_EQ(netplay_top(np.get(), *w, 0), NET_TOP_PLAYS);
    EXPECT_EQ(np->phase, NETPLAY_PLAYING);
    // A peer that then does not move on for 2 s is.
    testing::internal::CaptureStderr();
    const uint32_t from = SDL_GetTicks();
    while (np->phase == NETPLAY_PLAYING && SDL_GetTicks() - from < 4000) {
        netplay_top(np.get(), *w, 0);
        SDL_Delay(10);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(np->phase, NETPLAY_OFF);
    EXPECT_NE(said.find("klavix: the opponent has not been heard for 2 seconds" + OVER), std::string::npos) << said;
    EXPECT_GE(SDL_GetTicks() - from, 1900u) << "the silence was counted from before this machine came back";
}

TEST_F(PeerValues, AMachineThatWaitsSendsNoMoreThanInPlay)
{
    const uint16_t port = static_cast<uint16_t>(30000 + (getpid() + 7) % 20000);
    char why[120];
    Net host;
    ASSERT_TRUE(net_host(&host, port, wire_beacon(), why, sizeof why)) << why;
    ASSERT_TRUE(net_join(&np->net, "127.0.0.1", port, why, sizeof why)) << why;
    NetPacket p;
    for (int i = 0; i < 300 && !(host.peer && np->net.peer); ++i) {
        while (wire_poll(&host, &p) != NET_NOTHING) {
        }
        while (wire_poll(&np->net, &p) != NET_NOTHING) {
        }
        SDL_Delay(5);
    }
    ASSERT_TRUE(host.peer && np->net.peer) << "never connected";
    // The host's presses stop: the joiner runs to the window's end and waits there.
    frames(20);
    int waited = 0;
    for (int i = 0; i < 20; ++i)
        waited += frame(false) ? 0 : 1;
    ASSERT_GT(waited, 0);
    while (wire_poll(&host, &p) != NET_NOTHING) {
    }
    int sent = 0;
    const uint32_t from = SDL_GetTicks();
    while (SDL_GetTicks() - from < 500) {
        np->heard_ms = SDL_GetTicks();  // the peer's silence is not what this counts
        EXPECT_FALSE(frame(false)) << "a frame ran without the peer's presses";
        NetEvent e;
        while ((e = wire_poll(&host, &p)) != NET_NOTHING)
            sent += e == NET_PACKET && p.kind == NET_PRESSES;
    }
    SDL_Delay(50);
    while (wire_poll(&host, &p) != NET_NOTHING)
        sent += p.kind == NET_PRESSES;
    EXPECT_GE(sent, 5) << "a waiting machine stopped sending";
    EXPECT_LE(sent, 500 / 25 + 3) << "more presses than one every 25 ms";
    wire_close(&host);
}

// Two machines a given time apart, each one's presses a trip away and its own input delay: each
// measures twice the frames it runs ahead from the two leads, whatever the trip and the delays,
// and over a decision's frames, whose presses come early and late in the frame, the one ahead
// by a frame or more waits as many frames as it is ahead, and neither waits when they are half
// a frame apart or less.
TEST(TimeSync, TheMachineAheadWaitsAndTheOneBehindDoesNot)
{
    struct Case {
        double ahead;    // frames machine a runs ahead of machine b
        double trip;     // frames one way
        int32_t delay_a, delay_b;
        int32_t a_waits;  // frames
    };
    const Case cases[] = {
        {0, 2, 1, 1, 0},     {0, 8.4, 4, 4, 0},  {0.5, 8.4, 4, 4, 0}, {0.5, 3, 4, 1, 0},  {-0.5, 5.2, 2, 3, 0},
        {1, 8.4, 4, 4, 1},   {1, 2.6, 1, 2, 1},  {1.25, 6, 3, 3, 1},  {2, 8, 4, 3, 2},    {4, 5, 3, 3, 4},
        {10, 10.5, 4, 4, 8}, {-1, 8.4, 4, 4, 0}, {-3, 1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("a ahead by " + std::to_string(c.ahead) + ", trip " + std::to_string(c.trip) + ", delays " +
                     std::to_string(c.delay_a) + " and " + std::to_string(c.delay_b));
        int32_t a_sum = 0, b_sum = 0;
        for (int i = 0; i < TIME_SYNC_SAMPLES; ++i) {
            // The newest presses held came in at some point of the frame: the lead is whole frames.
            const double early = static_cast<double>(i) / TIME_SYNC_SAMPLES;
            const double late = static_cast<double>((i * 7) % TIME_SYNC_SAMPLES) / TIME_SYNC_SAMPLES;
            const int32_t lead_a = static_cast<int32_t>(std::floor(c.ahead + c.trip + early)) - c.delay_b;
            const int32_t lead_b = static_cast<int32_t>(std::floor(-c.ahead + c.trip + late)) - c.delay_a;
            a_sum += time_sync_twice_ahead(lead_a, c.delay_a, lead_b, c.delay_b);
            b_sum += time_sync_twice_ahead(lead_b, c.delay_b, lead_a, c.delay_a);
            if (c.ahead == std::floor(c.ahead) && c.trip == std::floor(c.trip)) {
                EXPECT_EQ(time_sync_twice_ahead(lead_a, c.delay_a, lead_b, c.delay_b), static_cast<int32_t>(2 * c.ahead));
            }
        }
        EXPECT_EQ(time_sync_wait(a_sum), c.a_waits);
        const int32_t b_waits = c.ahead <= -1 ? static_cast<int32_t>(-c.ahead) : 0;
        EXPECT_EQ(time_sync_wait(b_sum), b_waits) << "machine b, behind by as much as a is ahead";
    }
}

}  // namespace
