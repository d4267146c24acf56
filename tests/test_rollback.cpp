// Rollback over whole matches of two computers on the headless display: two machines whose
// presses reach each other late agree on every confirmed frame with a straight run, and a run
// rolled back and replayed in every frame ends each frame with the straight run's state and
// playfield.
#include "game/computer/computer.h"
#include "game/desktop/stand_view.h"
#include "game/frame.h"
#include "game/rules/input.h"
#include "game/net/resync.h"
#include "gfx/font.h"
#include "platform/display.h"
#include "headless.h"
#include "simulated_wire.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <deque>
#include <memory>
#include <vector>

namespace {

constexpr long FRAME_LIMIT = 200000;

// One machine: its world and its rollback.
struct Machine {
    std::unique_ptr<World> world = std::make_unique<World>();
    std::unique_ptr<Rollback> rb = std::make_unique<Rollback>();
    std::unique_ptr<StandView> view = std::make_unique<StandView>();  // what the screen shows of a stand
    std::vector<uint32_t> confirmed;  // confirmed snapshots, in order
    std::vector<uint32_t> hashes;     // their states' hashes
};

class RollbackPlay : public Headless {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(Headless::SetUp());
        glyphs_init();
    }

    void open(Machine& m, int seat, int delay)
    {
        ASSERT_NO_FATAL_FAILURE(give_screen(*m.world));
        world_start(*m.world);
        m.world->frame_counter = 2;
        rollback_begin(m.rb.get(), *m.world, seat, delay);
        m.rb->screen = frame_rollback_screen(m.view.get());
    }

    // One frame in the frame loop's order; `local` gives the local presses from the state
    // after the lobby step. The machine's computer, when given, hears of frames run again as
    // network play tells it: the trails retraced, or with `whole` a look at the whole field.
    // Returns false when the frame waited for the peer.
    template <typename Local>
    bool frame(Machine& m, Local local, Computer* c = nullptr, bool whole = false)
    {
        if (rollback_mend(m.rb.get(), *m.world) > 0 && c) {
            if (whole)
                c->synced = 0;
            else
                rollback_retrace(m.rb.get(), c);
        }
        if (!rollback_ready(m.rb.get()))
            return false;
        rollback_save(m.rb.get(), *m.world);
        if (m.world->stand.left > 0) {
            // A stand's frame, as network play runs it: no rules, the presses still counted.
            EXPECT_TRUE(rollback_stand(m.rb.get(), *m.world, local()));
            confirm(m);
            return true;
        }
        rollback_confirming(m.rb.get(), *m.world);
        frame_begin(*m.world);
        rollback_local(m.rb.get(), local());
        const uint32_t snapshot = rollback_snapshot(m.rb.get());
        world_input(*m.world, snapshot);
        frame_end(*m.world, nullptr, m.view.get());
        rollback_ran(m.rb.get(), *m.world);
        confirm(m);
        return true;
    }

    static void confirm(Machine& m)
    {
        uint32_t s = 0;
        while (rollback_confirmed_next(m.rb.get(), &s)) {
            m.confirmed.push_back(s);
            m.hashes.push_back(m.rb->hashes[(m.confirmed.size() - 1) % ROLLBACK_INPUTS]);
        }
    }

    static std::vector<Uint8> pixels(const World& w)
    {
        const SDL_Surface* f = w.out.playfield;
        const Uint8* p = static_cast<const Uint8*>(f->pixels);
        return std::vector<Uint8>(p, p + static_cast<size_t>(f->pitch) * f->h);
    }
};

Uint32 pixel_at(SDL_Surface* s, int x, int y)
{
    const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
    if (s->format->BytesPerPixel == 2) {
        Uint16 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    Uint32 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The screen beside the window, where the side panels show the lives bars.
std::vector<Uint32> panels(SDL_Surface* s)
{
    std::vector<Uint32> v;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            if (x < WINDOW_X || x >= WINDOW_X + WINDOW_W)
                v.push_back(pixel_at(s, x, y));
    return v;
}

TEST_F(RollbackPlay, TwoMachinesWithLatePressesConfirmTheSameFramesAsAStraightRun)
{
    Machine m[2];
    open(m[PIM], PIM, 2);
    open(m[DRAXEL], DRAXEL, 2);
    auto c = std::make_unique<Computer[]>(2);
    computer_start(&c[PIM], PIM, LEVEL_STRONG, 31);
    computer_start(&c[DRAXEL], DRAXEL, LEVEL_STRONG, 32);
    SimulatedWire wire(2);
    uint32_t jitter = 12345;
    long stalls = 0;
    bool ended = false;
    for (long t = 0; t < FRAME_LIMIT && !ended; ++t) {
        for (int s = PIM; s <= DRAXEL; ++s) {
            ASSERT_TRUE(wire.deliver(m[s].rb.get(), s, t));
            World& w = *m[s].world;
            int32_t sent_frame = -1;
            uint32_t sent = 0;
            const bool ran = frame(m[s], [&] {
                sent = computer_buttons(&c[s], w.game, w.out.playfield);
                sent_frame = m[s].rb->local_upto;
                return sent;
            }, &c[s]);
            stalls += !ran;
            if (sent_frame >= 0) {
                jitter = jitter * 1103515245u + 12345u;
                // 1 to 7 frames late, never overtaking what went before.
                wire.send(s, sent_frame, sent, t + 1 + static_cast<long>(jitter >> 16) % 7);
            }
        }
        // The match is over on both machines and both have confirmed every frame they ran.
        ended = m[PIM].confirmed.size() > 300 && !m[PIM].world->game.match_running &&
                m[PIM].world->wins[PIM] + m[PIM].world->wins[DRAXEL] == 1 &&
                m[PIM].rb->confirmed == m[PIM].rb->frame && m[DRAXEL].rb->confirmed == m[DRAXEL].rb->frame &&
                m[PIM].rb->frame == m[DRAXEL].rb->frame;
    }
    ASSERT_TRUE(ended) << "the match never ended on both machines";
    EXPECT_GT(m[PIM].rb->deepest, 1) << "late presses never made a machine run frames again";
    EXPECT_LE(m[PIM].rb->deepest, ROLLBACK_WINDOW);
    EXPECT_EQ(m[PIM].confirmed, m[DRAXEL].confirmed) << "the machines confirmed different presses";
    EXPECT_EQ(m[PIM].hashes, m[DRAXEL].hashes) << "the machines confirmed different states";
    EXPECT_EQ(std::memcmp(&m[PIM].world->game, &m[DRAXEL].world->game, sizeof(GameState)), 0);
    EXPECT_EQ(pixels(*m[PIM].world), pixels(*m[DRAXEL].world)) << "the playfields differ";

    // The same presses in a straight run, each frame's remote presses known before it runs.
    Machine straight;
    open(straight, PIM, 0);
    const std::vector<uint32_t>& run = m[PIM].confirmed;
    for (size_t f = 0; f < run.size(); ++f) {
        ASSERT_TRUE(rollback_remote(straight.rb.get(), static_cast<int32_t>(f), run[f]));
        ASSERT_TRUE(frame(straight, [&] { return run[f]; }));
        ASSERT_EQ(straight.rb->deepest, 0);
    }
    EXPECT_EQ(straight.hashes, m[PIM].hashes) << "the confirmed states are not the straight run's";
    EXPECT_EQ(std::memcmp(&straight.world->game, &m[PIM].world->game, sizeof(GameState)), 0);
    EXPECT_EQ(straight.world->wins[PIM], m[PIM].world->wins[PIM]);
    EXPECT_EQ(pixels(*straight.world), pixels(*m[PIM].world));
}

// The computers of two pairs of machines play the same match with the same late presses, one
// pair's computers retracing the trails each rollback changed, the other's looking at the whole
// field after every rollback. A crash stands in the match's frames, as in network play, so
// rollbacks also go back into a stand and across a rally's start, where the rally's whole log is
// retraced. Every press each computer makes, and the picture of the field it makes it from, must
// be the same in both pairs.
TEST_F(RollbackPlay, AComputerRetracingTheRolledBackTrailsPlaysAsOneThatLooksAgainWhole)
{
    struct Pair {
        Machine m[2];
        std::unique_ptr<Computer[]> c = std::make_unique<Computer[]>(2);
        SimulatedWire wire{1};
        bool whole;
    };
    Pair pairs[2];
    for (int k = 0; k < 2; ++k) {
        Pair& p = pairs[k];
        p.whole = k == 1;
        for (int s = PIM; s <= DRAXEL; ++s) {
            open(p.m[s], s, 1);
            p.m[s].world->stand.on = true;
            p.m[s].world->confirm_first = true;
        }
        computer_start(&p.c[PIM], PIM, LEVEL_STRONG, 61);
        computer_start(&p.c[DRAXEL], DRAXEL, LEVEL_BEGINNER, 62);
    }
    uint32_t jitter = 777;
    long retraced = 0, rebuilt = 0;  // rollbacks retraced pixel by pixel, or from the rally's whole log
    bool ended = false;
    for (long t = 0; t < FRAME_LIMIT && !ended; ++t) {
        jitter = jitter * 1103515245u + 12345u;
        const long late = 1 + static_cast<long>(jitter >> 16) % 8;
        for (int s = PIM; s <= DRAXEL; ++s) {
            uint32_t sent[2] = {0, 0};
            int32_t sent_frame[2] = {-1, -1};
            bool asked = false;
            for (int k = 0; k < 2; ++k) {
                Pair& p = pairs[k];
                Machine& m = p.m[s];
                ASSERT_TRUE(p.wire.deliver(m.rb.get(), s, t));
                const bool rolls = m.rb->wrong_from >= 0;
                World& w = *m.world;
                frame(m, [&] {
                    // As in network play, the computer sits a stand out; a frame of the rules
                    // asks it after the lobby step.
                    asked = w.stand.left <= 0;
                    sent[k] = asked ? computer_buttons(&p.c[s], w.game, w.out.playfield) : 0;
                    sent_frame[k] = m.rb->local_upto;
                    return sent[k];
                }, &p.c[s], p.whole);
                if (rolls && !p.whole && p.c[s].synced)
                    (m.rb->retrace >= 0 ? retraced : rebuilt) += 1;
                if (sent_frame[k] >= 0)
                    p.wire.send(s, sent_frame[k], sent[k], t + late);
            }
            ASSERT_EQ(sent_frame[0], sent_frame[1]) << "tick " << t << ", seat " << s;
            ASSERT_EQ(sent[0], sent[1]) << "tick " << t << ", seat " << s << ": the computers pressed differently";
            // A frame that waited for the peer, or stood, asked no computer: the one looking whole
            // has yet to look. In the lobby a computer's grid waits for the match, unread.
            if (asked && pairs[1].c[s].synced) {
                ASSERT_EQ(std::memcmp(&pairs[0].c[s].grid, &pairs[1].c[s].grid, sizeof(Grid)), 0)
                    << "tick " << t << ", seat " << s << ": the computers see different fields";
            }
        }
        // Two matches, for more rallies' starts.
        const Machine& a = pairs[0].m[PIM];
        ended = !a.world->game.match_running && a.world->wins[PIM] + a.world->wins[DRAXEL] == 2;
    }
    ASSERT_TRUE(ended) << "the matches never ended";
    EXPECT_GT(pairs[0].m[PIM].rb->deepest, 4) << "the presses were never late enough to run many frames again";
    EXPECT_GT(retraced, 50) << "the trails were seldom retraced";
    EXPECT_GT(rebuilt, 0) << "no rollback went back across a rally's start or into a stand";
    for (int s = PIM; s <= DRAXEL; ++s) {
        EXPECT_EQ(pairs[0].m[s].confirmed, pairs[1].m[s].confirmed);
        EXPECT_EQ(pairs[0].m[s].hashes, pairs[1].m[s].hashes);
    }
}

TEST_F(RollbackPlay, AStateGoneAstrayIsFoundByItsHashAndMendedFromThePeers)
{
    Machine m[2];
    open(m[PIM], PIM, 1);
    open(m[DRAXEL], DRAXEL, 1);
    auto c = std::make_unique<Computer[]>(2);
    computer_start(&c[PIM], PIM, LEVEL_STRONG, 51);
    computer_start(&c[DRAXEL], DRAXEL, LEVEL_BEGINNER, 52);
    SimulatedWire wire(1);
    std::vector<unsigned char> trails(3 * ROLLBACK_TRAILS_MAX);
    bool corrupted = false;
    size_t found = 0;    // the first confirmed frame whose hashes differed
    size_t mended = 0;   // from here on draxel's machine confirms frames run from pim's state
    bool ended = false;
    bool started_after = false;
    int32_t over = 0;
    for (long t = 0; t < FRAME_LIMIT && !ended; ++t) {
        for (int s = PIM; s <= DRAXEL; ++s) {
            ASSERT_TRUE(wire.deliver(m[s].rb.get(), s, t));
            World& w = *m[s].world;
            int32_t sent_frame = -1;
            uint32_t sent = 0;
            frame(m[s], [&] {
                sent = computer_buttons(&c[s], w.game, w.out.playfield);
                sent_frame = m[s].rb->local_upto;
                return sent;
            });
            if (sent_frame >= 0)
                wire.send(s, sent_frame, sent, t + 3);
        }
        Rollback* b = m[DRAXEL].rb.get();
        World& bw = *m[DRAXEL].world;
        if (!corrupted && bw.game.match_running && b->confirmed > 400) {
            // A fault in draxel's machine: a life gone that the rules never took.
            bw.game.lives[PIM] -= 1;
            for (RollbackSave& saved : b->saved)
                saved.game.lives[PIM] -= 1;
            corrupted = true;
        }
        const size_t both = std::min(m[PIM].hashes.size(), m[DRAXEL].hashes.size());
        if (corrupted && !mended && both > 0 && m[PIM].hashes[both - 1] != m[DRAXEL].hashes[both - 1]) {
            found = found ? found : both - 1;
            int32_t at = 0;
            GameState g;
            int32_t wins[2];
            int32_t stand_left = 0;
            const int32_t n = rollback_state(m[PIM].rb.get(), *m[PIM].world, &at, &g, wins, &stand_left, trails.data(),
                                             ROLLBACK_TRAILS_MAX);
            ASSERT_GE(n, 0);
            if (rollback_adopt(b, bw, at, g, wins, stand_left, trails.data(), n)) {
                c[DRAXEL].synced = 0;
                mended = static_cast<size_t>(b->confirmed);
            }
        }
        // The match over on pim's machine, and fifty frames after it confirmed on both.
        if (mended && !over && started_after && !m[PIM].world->game.match_running)
            over = m[PIM].rb->frame;
        started_after = started_after || (mended && m[PIM].world->game.match_running);
        ended = over && m[PIM].rb->confirmed > over + 50 && b->confirmed > over + 50;
    }
    ASSERT_TRUE(corrupted);
    ASSERT_GT(found, 0u) << "the fault was never seen in the hashes";
    ASSERT_GT(mended, 0u) << "the fault was never mended";
    ASSERT_TRUE(ended) << "the match never ended on both machines";
    const size_t both = std::min(m[PIM].hashes.size(), m[DRAXEL].hashes.size());
    ASSERT_GT(both, mended + 50);
    for (size_t f = 0; f < both; ++f)
        ASSERT_EQ(m[PIM].confirmed[f], m[DRAXEL].confirmed[f]) << "frame " << f << ": different presses confirmed";
    size_t differing_after = 0;
    for (size_t f = mended; f < both; ++f)
        differing_after += m[PIM].hashes[f] != m[DRAXEL].hashes[f];
    EXPECT_EQ(differing_after, 0u) << "the states still differ after the mend, through the match's end";
    EXPECT_LE(found, mended);
}

TEST_F(RollbackPlay, EveryFrameRolledBackAndReplayedEndsAsTheStraightRun)
{
    // The presses of a whole match of two computers, played straight once.
    Machine straight;
    open(straight, PIM, 0);
    auto c = std::make_unique<Computer[]>(2);
    computer_start(&c[PIM], PIM, LEVEL_STRONG, 41);
    computer_start(&c[DRAXEL], DRAXEL, LEVEL_BEGINNER, 42);
    std::vector<uint32_t> run;
    std::vector<std::vector<Uint8>> fields_after;
    bool started = false;
    for (long f = 0; f < FRAME_LIMIT; ++f) {
        World& w = *straight.world;
        uint32_t word = 0;
        // The other seat's presses are known before the frame's snapshot is made.
        ASSERT_TRUE(frame(straight, [&] {
            word = computer_buttons(&c[PIM], w.game, w.out.playfield) |
                   computer_buttons(&c[DRAXEL], w.game, w.out.playfield);
            // The draxel half goes in as the remote seat's, for this very frame.
            EXPECT_TRUE(rollback_remote(straight.rb.get(), straight.rb->frame, word));
            return word;
        }));
        run.push_back(word);
        fields_after.push_back(pixels(w));
        started = started || w.game.match_running;
        if (started && !w.game.match_running)
            break;
    }
    ASSERT_TRUE(started && !straight.world->game.match_running);
    ASSERT_EQ(straight.rb->deepest, 0);
    ASSERT_EQ(straight.hashes.size(), run.size());

    // Again, with every frame's last eight frames undone and run again before it.
    Machine again;
    open(again, PIM, 0);
    for (size_t f = 0; f < run.size(); ++f) {
        Rollback* r = again.rb.get();
        if (r->frame > 0)
            r->wrong_from = r->frame > ROLLBACK_WINDOW ? r->frame - ROLLBACK_WINDOW : 0;
        ASSERT_TRUE(rollback_remote(r, static_cast<int32_t>(f), run[f]));
        ASSERT_TRUE(frame(again, [&] { return run[f]; }));
        ASSERT_EQ(r->hashes[f % ROLLBACK_INPUTS], straight.hashes[f]) << "frame " << f;
        ASSERT_EQ(pixels(*again.world), fields_after[f]) << "the playfield after frame " << f;
    }
    EXPECT_EQ(again.rb->deepest, ROLLBACK_WINDOW);
    EXPECT_EQ(again.hashes, straight.hashes);
    EXPECT_EQ(std::memcmp(&again.world->game, &straight.world->game, sizeof(GameState)), 0);
}

// A crash run on a prediction, with draxel's presses reaching pim's machine six frames late.
// Pim turns down early; draxel, heading left along the start row, would run into pim's trail.
// When draxel really turned away in time, the crash pim's machine ran on its prediction is
// undone: no mark is ever drawn, no stand is left, and both players keep every life. When draxel
// really did nothing, the crash stands its whole length in the match's frames, and its marks
// appear in the frame draxel's presses for it arrive, not before.
TEST_F(RollbackPlay, ACrashIsShownOnlyOnceItsFrameIsConfirmed)
{
    constexpr uint32_t PIM_NORMAL = 0x40000, PIM_DOWN = 0x10, DRAXEL_NORMAL = 0x100, DRAXEL_UP = 0x8000;
    constexpr int32_t LATE = 6;
    auto pim = [](const World& w, int32_t f) -> uint32_t {
        if (f == 0)
            return PIM_NORMAL;
        return w.game.match_running && w.game.heading[PIM] == RIGHT && w.game.x[PIM] >= START_X[PIM] + 20 ? PIM_DOWN : 0;
    };
    auto stand_on = [](Machine& m) {
        m.world->stand.on = true;
        m.world->confirm_first = true;
    };

    // Where and when draxel runs into pim's trail when draxel never steers: a straight run.
    Machine straight;
    open(straight, PIM, 0);
    stand_on(straight);
    int32_t crash = -1;
    for (int32_t f = 0; f < 400 && crash < 0; ++f) {
        ASSERT_TRUE(rollback_remote(straight.rb.get(), f, f == 0 ? DRAXEL_NORMAL : 0));
        const int32_t lives = straight.world->game.lives[DRAXEL];
        ASSERT_TRUE(frame(straight, [&] { return pim(*straight.world, f); }));
        if (straight.world->game.match_running && straight.world->game.lives[DRAXEL] < lives)
            crash = f;
    }
    ASSERT_GT(crash, 0) << "draxel never ran into pim's trail";
    ASSERT_FALSE(straight.world->stand.crashed[PIM]) << "pim crashed too";
    // A pixel of draxel's ring: straight above the crash point, off every trail.
    const int ring_x = WINDOW_X + straight.world->stand.x[DRAXEL];
    const int ring_y = WINDOW_Y + straight.world->stand.y[DRAXEL] - 9;

    struct Case {
        const char* name;
        bool turns;
    };
    for (const Case& c : {Case{"draxel turned away in time", true}, Case{"draxel did nothing", false}}) {
        SCOPED_TRACE(c.name);
        Machine m;
        open(m, PIM, 0);
        stand_on(m);
        World& w = *m.world;
        auto draxel = [&](int32_t f) -> uint32_t {
            return f == 0 ? DRAXEL_NORMAL : c.turns && f >= crash - 3 ? DRAXEL_UP : 0;
        };
        bool stood_on_prediction = false;
        int32_t marked_at = -1, ring_at = -1, stand_frames = 0, bars_at = -1;
        std::vector<Uint32> bars;  // the lives bars once the match's start is confirmed
        const int32_t end = crash + STAND_FRAMES + 12;
        for (int32_t t = 0; t < end; ++t) {
            if (t >= LATE) {
                ASSERT_TRUE(rollback_remote(m.rb.get(), t - LATE, draxel(t - LATE)));
            }
            const bool stand_frame = w.stand.left > 0;
            ASSERT_TRUE(frame(m, [&] { return pim(w, t); })) << "frame " << t << " waited";
            ASSERT_EQ(m.rb->frame, t + 1);
            stood_on_prediction = stood_on_prediction || (w.stand.left > 0 && !m.view->confirmed);
            if (m.view->marked && marked_at < 0)
                marked_at = t;
            Uint8 red, green, blue;
            SDL_GetRGB(pixel_at(display.screen, ring_x, ring_y), display.screen->format, &red, &green, &blue);
            if (red > 200 && green > 200 && blue < 60 && ring_at < 0)
                ring_at = t;
            if (t == crash - 10)
                bars = panels(display.screen);
            else if (t > crash - 10 && bars_at < 0 && panels(display.screen) != bars)
                bars_at = t;
            stand_frames += stand_frame;
        }
        EXPECT_TRUE(stood_on_prediction) << "the machine never ran the crash on its prediction";
        if (c.turns) {
            EXPECT_EQ(marked_at, -1) << "a crash the real presses undid was marked";
            EXPECT_EQ(ring_at, -1) << "a ring of a crash the real presses undid was on the screen";
            EXPECT_EQ(w.stand.left, 0) << "a stand of an undone crash is left";
            EXPECT_EQ(bars_at, -1) << "the lives bars showed a life lost in a crash the real presses undid";
            EXPECT_EQ(w.game.lives[PIM], LIVES_PER_MATCH);
            EXPECT_EQ(w.game.lives[DRAXEL], LIVES_PER_MATCH);
        } else {
            EXPECT_EQ(marked_at, crash + LATE) << "the marks appear when draxel's presses for the crash arrive";
            EXPECT_EQ(ring_at, crash + LATE) << "draxel's ring on the screen";
            EXPECT_EQ(bars_at, crash + LATE) << "the lives bars count the crash once it is confirmed";
            EXPECT_EQ(stand_frames, STAND_FRAMES) << "the stand's frames in the match";
            EXPECT_EQ(w.game.lives[DRAXEL], LIVES_PER_MATCH - 1);
            EXPECT_EQ(w.stand.left, 0);
            EXPECT_NE(w.game.x[DRAXEL], START_X[DRAXEL]) << "the next rally runs after the stand";
        }
    }
}

}  // namespace
