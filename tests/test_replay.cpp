// The replay format: what a recorder writes is what a playback hands back, frame for frame;
// the checker's verdict on every cut of a good replay and on damaged headers; a full buffer;
// replays of format 1, which players keep, read as before; the state's ranges, in any frame and at
// a replay's start.
#include "game/options.h"
#include "game/replay/replay.h"
#include "game/replay/viewer.h"
#include "game/rules/ranges.h"
#include "tests/replay_format_one.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

ReplayHeader plain_header()
{
    ReplayHeader h;
    std::memset(h.version, 0, sizeof h.version);
    h.profile = PROFILE_HANDHELD;
    h.level[0] = SEAT_PERSON;
    h.level[1] = 1;
    h.variant[0] = 0;
    h.variant[1] = 77;
    h.frames = 0;
    h.start.game = GameState();
    h.start.drift = Drift();
    h.start.frame_counter = 2;
    return h;
}

struct Recorded {
    std::vector<unsigned char> bytes;
    ReplayHeader header;
};

Recorded record(const std::vector<uint32_t>& snapshots, const ReplayHeader& h = plain_header())
{
    static Recorder r;
    if (!r.bytes)
        recorder_make(&r);
    recorder_begin(&r, h);
    for (uint32_t s : snapshots)
        recorder_add(&r, s);
    recorder_close(&r);
    return {std::vector<unsigned char>(r.bytes, r.bytes + r.used), r.header};
}

std::vector<unsigned char> format_one(const std::vector<uint32_t>& snapshots)
{
    return replay_format_one(record({}).bytes.data(), snapshots);
}

// The snapshots as the game recorded them in the given format: 1 and 2 as players keep them.
std::vector<unsigned char> in_format(uint32_t format, const std::vector<uint32_t>& snapshots)
{
    if (format == 1)
        return format_one(snapshots);
    const std::vector<unsigned char> present = record(snapshots).bytes;
    return format == 2 ? replay_format_two(present) : present;
}

std::vector<uint32_t> play(const Replay& r)
{
    Playback p;
    playback_begin(&p, &r);
    std::vector<uint32_t> out;
    uint32_t s;
    while (playback_next(&p, &s))
        out.push_back(s);
    return out;
}

std::vector<uint32_t> random_presses(size_t frames, unsigned start)
{
    std::mt19937 gen(start);
    std::vector<uint32_t> v;
    uint32_t word = 0;
    while (v.size() < frames) {
        word ^= 1u << (gen() % 32);
        v.insert(v.end(), std::min<size_t>(1 + gen() % 90, frames - v.size()), word);
    }
    return v;
}

}  // namespace

TEST(ReplayFormat, PlaybackHandsBackEveryRecordedSnapshotInOrder)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> snapshots;
    };
    const Case cases[] = {
        {"no frames", {}},
        {"one frame", {0x8000}},
        {"all bits, then none, then all", {0xFFFFFFFFu, 0, 0xFFFFFFFFu}},
        {"every frame another word", {1, 2, 3, 4, 0x80000000u, 0x40000, 0}},
        {"a long run of one word", std::vector<uint32_t>(300000, 0x1 | 0x8000)},
        {"pressing and letting go at random", random_presses(20000, 1)},
        {"another such session", random_presses(5000, 2)},
    };
    for (const Case& c : cases) {
      for (uint32_t format : {1u, 2u, 3u}) {
        SCOPED_TRACE(std::string(c.name) + ", format " + std::to_string(format));
        const std::vector<unsigned char> bytes = in_format(format, c.snapshots);
        Replay r;
        char why[160] = "";
        ASSERT_EQ(replay_check(bytes.data(), bytes.size(), &r, why, sizeof why), REPLAY_GOOD) << why;
        EXPECT_EQ(r.format, format);
        EXPECT_EQ(r.header.frames, c.snapshots.size());
        EXPECT_EQ(r.playable, c.snapshots.size());
        EXPECT_EQ(play(r), c.snapshots);
        EXPECT_EQ(r.header.level[1], 1);
        EXPECT_EQ(r.header.variant[1], 77u);
        EXPECT_EQ(r.header.profile, PROFILE_HANDHELD);
        EXPECT_NE(r.header.version[0], '\0') << "the game's version is recorded";
      }
    }
}

TEST(ReplayFormat, TheStartStateComesBackAsRecorded)
{
    ReplayHeader h = plain_header();
    h.start.game.scheme[PIM] = SCHEME_ROTATE;
    h.start.game.scheme[DRAXEL] = SCHEME_NORMAL;
    h.start.game.lives[PIM] = 0;
    h.start.game.lives[DRAXEL] = 3;
    h.start.game.lost[PIM] = 1;
    h.start.game.x[DRAXEL] = 252;
    h.start.game.y[PIM] = 223;
    h.start.game.countdown = 57;
    h.start.drift.x = 123.5f;
    h.start.drift.step_y = -0.5f;
    h.start.wins[PIM] = 4;
    h.start.wins[DRAXEL] = 11;
    h.start.colours = COLOURS_CONTRAST;
    const Recorded rec = record({1, 1, 2}, h);
    Replay r;
    char why[160] = "";
    ASSERT_EQ(replay_check(rec.bytes.data(), rec.bytes.size(), &r, why, sizeof why), REPLAY_GOOD) << why;
    const ReplayStart& s = r.header.start;
    EXPECT_EQ(s.game.scheme[PIM], SCHEME_ROTATE);
    EXPECT_EQ(s.game.scheme[DRAXEL], SCHEME_NORMAL);
    EXPECT_EQ(s.game.lives[PIM], 0);
    EXPECT_EQ(s.game.lives[DRAXEL], 3);
    EXPECT_EQ(s.game.lost[PIM], 1);
    EXPECT_EQ(s.game.x[DRAXEL], 252);
    EXPECT_EQ(s.game.y[PIM], 223);
    EXPECT_EQ(s.game.countdown, 57);
    EXPECT_EQ(s.drift.x, 123.5f);
    EXPECT_EQ(s.drift.step_y, -0.5f);
    EXPECT_EQ(s.frame_counter, 2);
    EXPECT_EQ(s.wins[PIM], 4);
    EXPECT_EQ(s.wins[DRAXEL], 11);
    EXPECT_EQ(s.colours, COLOURS_CONTRAST);
    // Before the score and colours were kept, a replay was recorded from nothing, in classic colours.
    const std::vector<unsigned char> two = replay_format_two(rec.bytes);
    ASSERT_EQ(replay_check(two.data(), two.size(), &r, why, sizeof why), REPLAY_GOOD) << why;
    EXPECT_EQ(r.header.start.game.countdown, 57);
    EXPECT_EQ(r.header.start.wins[PIM], 0);
    EXPECT_EQ(r.header.start.wins[DRAXEL], 0);
    EXPECT_EQ(r.header.start.colours, COLOURS_CLASSIC);
}

// A replay cut anywhere: inside the header it is refused, inside the frames it plays the
// frames before the cut, exactly those.
TEST(ReplayFormat, EveryCutIsRefusedInTheHeaderAndPlaysWholeFramesAfterIt)
{
    const std::vector<uint32_t> snapshots = random_presses(3000, 3);
    for (uint32_t format : {1u, 2u, 3u}) {
      const std::vector<unsigned char> bytes = in_format(format, snapshots);
      size_t longest_played = 0;
      for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE("format " + std::to_string(format) + ", cut after " + std::to_string(cut) + " bytes");
        Replay r;
        char why[160] = "";
        const ReplayCheck c = replay_check(bytes.data(), cut, &r, why, sizeof why);
        if (cut < (format < 3 ? REPLAY_OLD_HEADER_BYTES : REPLAY_HEADER_BYTES)) {
            ASSERT_EQ(c, REPLAY_BAD);
            EXPECT_NE(std::string(why).find(cut == 0 ? "empty" : "truncated inside its header"), std::string::npos) << why;
            continue;
        }
        ASSERT_EQ(c, REPLAY_TRUNCATED) << why;
        EXPECT_NE(std::string(why).find("truncated after"), std::string::npos) << why;
        const std::vector<uint32_t> played = play(r);
        ASSERT_EQ(played.size(), r.playable);
        ASSERT_LT(played.size(), snapshots.size());
        EXPECT_TRUE(std::equal(played.begin(), played.end(), snapshots.begin()));
        EXPECT_GE(played.size(), longest_played) << "more bytes, fewer frames";
        longest_played = played.size();
      }
      EXPECT_GT(longest_played, snapshots.size() * 9 / 10) << "a cut near the end keeps nearly every frame";
    }
}

TEST(ReplayFormat, DamagedHeadersAndFramesAreRefusedWithTheirFault)
{
    const std::vector<uint32_t> snapshots = {0x1, 0x1, 0x1, 0x40};
    const Recorded good = record(snapshots);
    auto put32 = [](std::vector<unsigned char>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    };
    struct Case {
        const char* name;
        std::function<void(std::vector<unsigned char>&)> damage;
        const char* fault;
    };
    const Case cases[] = {
        {"wrong magic", [](auto& b) { b[0] = 'X'; }, "not a klavix replay"},
        {"a newer format", [&](auto& b) { put32(b, 8, 4); }, "format version 4, newer than this game reads (3)"},
        {"format 0", [&](auto& b) { put32(b, 8, 0); }, "format version 0"},
        {"billions of frames", [&](auto& b) { put32(b, 48, 3000000000u); }, "claiming 3000000000 frames"},
        {"a version without its end", [](auto& b) { std::memset(b.data() + 12, 'v', 16); }, "game version"},
        {"an unknown profile", [&](auto& b) { put32(b, 28, 7); }, "unknown profile 7"},
        {"an unknown level", [&](auto& b) { put32(b, 32, 5); }, "unknown computer level 5"},
        {"a match running at the start", [&](auto& b) { put32(b, 56 + 4 * 14, 1); }, "not a lobby frame"},
        {"a point off the field", [&](auto& b) { put32(b, 56, 0x80000000u); }, "off the field"},
        {"a heading of 9", [&](auto& b) { put32(b, 56 + 4 * 4, 9); }, "bad heading"},
        {"lives of 8", [&](auto& b) { put32(b, 56 + 4 * 9, 8); }, "bad lives"},
        {"a drift that is not a number", [&](auto& b) { put32(b, 120, 0x7FC00000u); }, "drift"},
        {"a frame counter of 3", [&](auto& b) { put32(b, 52, 3); }, "frame counter"},
        {"fewer frames claimed than coded", [&](auto& b) { put32(b, 48, 2); }, "a bad end of its frames"},
        {"bytes after the last frame", [](auto& b) { b.push_back(1); b.push_back(0); }, "bytes after its last frame"},
        {"frames that do not start with 0", [](auto& b) { b[REPLAY_HEADER_BYTES] = 1; }, "a bad start of its frames at byte 148"},
        {"a score below nothing", [&](auto& b) { put32(b, 136 + 4, 0xFFFFFFFFu); }, "a bad score"},
        {"an unknown colour scheme", [&](auto& b) { put32(b, 144, 2); }, "unknown colour scheme"},
        {"frames of no frames", [&](auto& b) { put32(b, 48, 0); }, "bytes after its last frame"},
    };
    const Case format_one_cases[] = {
        {"more frames than claimed", [&](auto& b) { put32(b, 48, 2); }, "more frames than its header claims"},
        {"bytes after the last frame", [](auto& b) { b.push_back(1); b.push_back(0); }, "bytes after its last frame"},
        {"a run of no frames", [](auto& b) { b[REPLAY_OLD_HEADER_BYTES] = 0; }, "a bad run of frames at byte 136"},
        {"a number of six bytes", [](auto& b) {
             b.resize(REPLAY_OLD_HEADER_BYTES);
             b.insert(b.end(), {0x81, 0x80, 0x80, 0x80, 0x80, 0x00, 0x00});
         }, "a bad run of frames"},
        {"a newer format", [&](auto& b) { put32(b, 8, 4); }, "format version 4, newer than this game reads (3)"},
    };
    const Case format_two_cases[] = {
        {"frames that do not start with 0", [](auto& b) { b[REPLAY_OLD_HEADER_BYTES] = 1; }, "a bad start of its frames at byte 136"},
        {"bytes after the last frame", [](auto& b) { b.push_back(1); b.push_back(0); }, "bytes after its last frame"},
    };
    std::vector<std::pair<const Case*, std::vector<unsigned char>>> all;
    for (const Case& c : cases)
        all.push_back({&c, good.bytes});
    for (const Case& c : format_one_cases)
        all.push_back({&c, format_one(snapshots)});
    for (const Case& c : format_two_cases)
        all.push_back({&c, replay_format_two(good.bytes)});
    for (auto& [case_, bytes] : all) {
        const Case& c = *case_;
        SCOPED_TRACE(std::string(c.name) + ", format " + std::to_string(bytes[8]));
        std::vector<unsigned char> b = bytes;
        c.damage(b);
        Replay r;
        char why[160] = "";
        EXPECT_EQ(replay_check(b.data(), b.size(), &r, why, sizeof why), REPLAY_BAD);
        EXPECT_NE(std::string(why).find(c.fault), std::string::npos) << why;
    }
}

namespace {

// The words a state is refused with, in any frame and at a replay's start.
constexpr const char* OFF_FIELD = "a point off the field";
constexpr const char* STEERING = "a bad heading, turn or control scheme";
constexpr const char* LIVES = "bad lives";
constexpr const char* MATCH = "a bad match flag or countdown";
constexpr const char* NOT_LOBBY = "a start that is not a lobby frame";

// A state in the middle of a match, as a peer may send one.
GameState mid_match()
{
    GameState g;
    for (int p = PIM; p <= DRAXEL; ++p) {
        g.x[p] = 86 + 80 * p;
        g.y[p] = 111;
        g.lives[p] = 4;
        g.scheme[p] = SCHEME_NORMAL;
    }
    g.match_running = 1;
    return g;
}

// What the rules' check for any frame and the replay reader say of a state: null or the words of
// state_fault, and the reader's verdict with its words, for a replay whose header starts in it.
struct Verdicts {
    const char* any_frame;
    ReplayCheck start;
    std::string start_why;
};

Verdicts verdicts(const GameState& any_frame, const GameState& start)
{
    ReplayHeader h = plain_header();
    h.start.game = start;
    const std::vector<unsigned char> bytes = record({0x1, 0x1, 0x40}, h).bytes;
    Replay r;
    char why[160] = "";
    const ReplayCheck c = replay_check(bytes.data(), bytes.size(), &r, why, sizeof why);
    return {state_fault(any_frame), c, why};
}

void expect_verdicts(const Verdicts& v, const char* any_frame, const char* start)
{
    if (any_frame)
        EXPECT_STREQ(v.any_frame, any_frame);
    else
        EXPECT_EQ(v.any_frame, nullptr) << v.any_frame;
    if (start) {
        EXPECT_EQ(v.start, REPLAY_BAD);
        EXPECT_NE(v.start_why.find(start), std::string::npos) << v.start_why;
    } else {
        EXPECT_EQ(v.start, REPLAY_GOOD) << v.start_why;
    }
}

}  // namespace

// Each field of the state at the ends of its range and one past them, in a match's middle (the
// rules' check, as for a peer's state) and at a replay's start (a lobby frame, the reader's check).
TEST(StateRanges, EachFieldIsTakenToTheEndsOfItsRangeAndRefusedOnePast)
{
    struct Case {
        const char* field;
        int32_t& (*at)(GameState&);
        int32_t value;
        const char* any_frame;  // the words it is refused with in a match's middle, or null
        const char* start;      // the words it is refused with at a replay's start, or null
    };
    using At = int32_t& (*)(GameState&);
    const At pim_x = [](GameState& g) -> int32_t& { return g.x[PIM]; };
    const At draxel_x = [](GameState& g) -> int32_t& { return g.x[DRAXEL]; };
    const At pim_y = [](GameState& g) -> int32_t& { return g.y[PIM]; };
    const At draxel_heading = [](GameState& g) -> int32_t& { return g.heading[DRAXEL]; };
    const At pim_turn = [](GameState& g) -> int32_t& { return g.turn_memory[PIM]; };
    const At pim_lives = [](GameState& g) -> int32_t& { return g.lives[PIM]; };
    const At draxel_lives = [](GameState& g) -> int32_t& { return g.lives[DRAXEL]; };
    const At draxel_lost = [](GameState& g) -> int32_t& { return g.lost[DRAXEL]; };
    const At pim_scheme = [](GameState& g) -> int32_t& { return g.scheme[PIM]; };
    const At running = [](GameState& g) -> int32_t& { return g.match_running; };
    const At countdown = [](GameState& g) -> int32_t& { return g.countdown; };
    const Case cases[] = {
        {"pim's x", pim_x, -1, OFF_FIELD, OFF_FIELD},
        {"pim's x", pim_x, 0, nullptr, nullptr},
        {"pim's x", pim_x, 252, nullptr, nullptr},
        {"pim's x", pim_x, 253, OFF_FIELD, OFF_FIELD},
        {"draxel's x", draxel_x, 253, OFF_FIELD, OFF_FIELD},
        {"draxel's x", draxel_x, INT32_MIN, OFF_FIELD, OFF_FIELD},
        {"pim's y", pim_y, -1, OFF_FIELD, OFF_FIELD},
        {"pim's y", pim_y, 223, nullptr, nullptr},
        {"pim's y", pim_y, 224, OFF_FIELD, OFF_FIELD},
        {"draxel's heading", draxel_heading, 0, STEERING, STEERING},
        {"draxel's heading", draxel_heading, UP, nullptr, nullptr},
        {"draxel's heading", draxel_heading, LEFT, nullptr, nullptr},
        {"draxel's heading", draxel_heading, 5, STEERING, STEERING},
        {"pim's turn", pim_turn, -1, STEERING, STEERING},
        {"pim's turn", pim_turn, TURN_RIGHT, nullptr, nullptr},
        {"pim's turn", pim_turn, 3, STEERING, STEERING},
        {"pim's control scheme", pim_scheme, -1, STEERING, STEERING},
        {"pim's control scheme", pim_scheme, SCHEME_NONE, nullptr, nullptr},
        {"pim's control scheme", pim_scheme, 3, STEERING, STEERING},
        // Both heads on one painted pixel take a last life to -1: a match ends there, and its
        // lobby keeps it, but a replay never started from it.
        {"pim's lives", pim_lives, -2, LIVES, LIVES},
        // A lobby after a match that ended with both heads on one pixel keeps -1, and the next
        // match's replay starts there.
        {"pim's lives", pim_lives, -1, nullptr, nullptr},
        {"draxel's lives", draxel_lives, -1, nullptr, nullptr},
        {"pim's lives", pim_lives, 0, nullptr, nullptr},
        {"pim's lives", pim_lives, 7, nullptr, nullptr},
        {"pim's lives", pim_lives, 8, LIVES, LIVES},
        {"draxel's lives", draxel_lives, INT32_MAX, LIVES, LIVES},
        {"draxel's lost flag", draxel_lost, -1, LIVES, LIVES},
        {"draxel's lost flag", draxel_lost, 1, nullptr, nullptr},
        {"draxel's lost flag", draxel_lost, 2, LIVES, LIVES},
        {"the match flag", running, -1, MATCH, NOT_LOBBY},
        {"the match flag", running, 0, nullptr, nullptr},
        {"the match flag", running, 1, nullptr, NOT_LOBBY},
        {"the match flag", running, 2, MATCH, NOT_LOBBY},
        // The countdown goes from 1 to idle in one step: 0 is never seen.
        {"the countdown", countdown, -2, MATCH, NOT_LOBBY},
        {"the countdown", countdown, COUNTDOWN_IDLE, nullptr, nullptr},
        {"the countdown", countdown, 0, MATCH, NOT_LOBBY},
        {"the countdown", countdown, 1, nullptr, nullptr},
        {"the countdown", countdown, 119, nullptr, nullptr},
        {"the countdown", countdown, 120, MATCH, NOT_LOBBY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + std::to_string(c.value));
        GameState any_frame = mid_match();
        c.at(any_frame) = c.value;
        GameState start;
        c.at(start) = c.value;
        expect_verdicts(verdicts(any_frame, start), c.any_frame, c.start);
        EXPECT_STREQ(lobby_state_fault(start), c.start);
    }
}

// A state with several faults is told by the first: the match's own values, then pim's, then
// draxel's, and for one player a point, then the steering, then the lives, as the reader always told.
TEST(StateRanges, OfSeveralFaultsTheFirstIsTold)
{
    struct Case {
        const char* name;
        void (*damage)(GameState&);
        const char* any_frame;
        const char* start;
    };
    const Case cases[] = {
        {"pim's lives -2 and draxel off the field",
         [](GameState& g) { g.lives[PIM] = -2; g.y[DRAXEL] = 300; }, LIVES, LIVES},
        {"pim's scheme 3 and lives 8", [](GameState& g) { g.scheme[PIM] = 3; g.lives[PIM] = 8; }, STEERING, STEERING},
        {"draxel's lives 9 and pim's x 999",
         [](GameState& g) { g.lives[DRAXEL] = 9; g.x[PIM] = 999; }, OFF_FIELD, OFF_FIELD},
        {"the match flag 2 and pim off the field",
         [](GameState& g) { g.match_running = 2; g.x[PIM] = -5; }, MATCH, NOT_LOBBY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameState any_frame = mid_match();
        c.damage(any_frame);
        GameState start;
        c.damage(start);
        expect_verdicts(verdicts(any_frame, start), c.any_frame, c.start);
    }
    EXPECT_EQ(state_fault(mid_match()), nullptr);
    EXPECT_EQ(state_fault(GameState()), nullptr);
}

// A buffer that runs out keeps every frame it took, playable, and takes no more.
TEST(ReplayFormat, AFullBufferStopsTheRecordingWithEveryFrameBeforeIt)
{
    Recorder r;
    ASSERT_TRUE(recorder_make(&r));
    recorder_begin(&r, plain_header());
    // Every frame another word: a run per frame, the costliest a recording can be.
    uint32_t frames = 0;
    for (uint32_t i = 0; !r.full; ++i, ++frames)
        recorder_add(&r, i * 2654435761u);
    --frames;  // the frame that found the buffer full was not taken
    recorder_close(&r);
    EXPECT_LE(r.used, REPLAY_MAX_BYTES);
    Replay replay;
    char why[160] = "";
    ASSERT_EQ(replay_check(r.bytes, r.used, &replay, why, sizeof why), REPLAY_GOOD) << why;
    EXPECT_EQ(replay.playable, frames);
    const std::vector<uint32_t> played = play(replay);
    ASSERT_EQ(played.size(), frames);
    for (uint32_t i = 0; i < frames; ++i)
        ASSERT_EQ(played[i], i * 2654435761u) << "frame " << i;
    free(r.bytes);
}

// The playback's keys act in the frame they go down in (the machine's side tells which did).
TEST(Viewer, KeysActAsTheyGoDown)
{
    struct Frame {
        std::vector<HostKey> pressed;
        uint32_t live;
        bool paused, step, leave;
        int32_t quarters;
    };
    const uint32_t QUIT = 0x400 | 0x800;
    const std::vector<Frame> frames = {
        {{}, 0, false, false, false, 4},
        {{HOST_KEY_SPACE}, 0, true, false, false, 4},
        {{}, 0, true, false, false, 4},
        {{HOST_KEY_STEP}, 0, true, true, false, 4},
        {{}, 0, true, false, false, 4},             // the loop used the step
        {{HOST_KEY_SPACE}, 0, false, false, false, 4},
        {{HOST_KEY_STEP}, 0, false, false, false, 4},  // no steps while playing
        {{HOST_KEY_FASTER}, 0, false, false, false, 8},
        {{HOST_KEY_FASTER, HOST_KEY_MUSIC}, 0, false, false, false, 16},
        {{HOST_KEY_FASTER}, 0, false, false, false, 32},
        {{HOST_KEY_FASTER}, 0, false, false, false, 32},  // 8x is the fastest
        {{HOST_KEY_WATCH}, 0x400, false, false, false, 32},  // half the quit chord
    };
    Viewer v;
    for (size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        HostFrame in{};
        for (HostKey k : frames[i].pressed)
            in.own_pressed |= 1u << k;
        viewer_input(&v, in, frames[i].live);
        EXPECT_EQ(v.paused, frames[i].paused);
        EXPECT_EQ(v.step, frames[i].step);
        EXPECT_EQ(v.leave, frames[i].leave);
        EXPECT_EQ(viewer_quarters(&v), frames[i].quarters);
        v.step = false;
    }
    HostFrame slower{};
    slower.own_pressed = 1u << HOST_KEY_SLOWER;
    for (int i = 0; i < 10; ++i)
        viewer_input(&v, slower, 0);
    EXPECT_EQ(viewer_quarters(&v), 1) << "a quarter of the pace is the slowest";
    viewer_input(&v, HostFrame{}, QUIT);
    EXPECT_TRUE(v.leave) << "the quit chord";
    Viewer w;
    HostFrame esc{};
    esc.own_pressed = 1u << HOST_KEY_ESC;
    viewer_input(&w, esc, 0);
    EXPECT_TRUE(w.leave) << "Esc";
}

// A recording stops at a day of frames, which is the most a replay may claim.
TEST(ReplayFormat, ARecordingStopsAtTheLongestReplayThatPlays)
{
    Recorder r;
    ASSERT_TRUE(recorder_make(&r));
    recorder_begin(&r, plain_header());
    for (uint32_t i = 0; i < REPLAY_MAX_FRAMES + 10; ++i)
        recorder_add(&r, (i / 1000) & 1);
    EXPECT_TRUE(r.full);
    recorder_close(&r);
    Replay replay;
    char why[160] = "";
    ASSERT_EQ(replay_check(r.bytes, r.used, &replay, why, sizeof why), REPLAY_GOOD) << why;
    EXPECT_EQ(replay.playable, REPLAY_MAX_FRAMES);
    free(r.bytes);
}

// A recording closed mid-way is a whole replay of the frames so far, and goes on from there: the
// run's file is written at each match's end while the run records on.
TEST(ReplayFormat, AClosedRecordingIsWholeAndGoesOn)
{
    const std::vector<uint32_t> snapshots = random_presses(6000, 4);
    Recorder r;
    ASSERT_TRUE(recorder_make(&r));
    recorder_begin(&r, plain_header());
    for (size_t i = 0; i < snapshots.size(); ++i) {
        recorder_add(&r, snapshots[i]);
        if (i % 1000 != 999)
            continue;
        recorder_close(&r);
        SCOPED_TRACE("closed after " + std::to_string(i + 1) + " frames");
        Replay replay;
        char why[160] = "";
        ASSERT_EQ(replay_check(r.bytes, r.used, &replay, why, sizeof why), REPLAY_GOOD) << why;
        const std::vector<uint32_t> played = play(replay);
        ASSERT_EQ(played.size(), i + 1);
        EXPECT_TRUE(std::equal(played.begin(), played.end(), snapshots.begin()));
    }
    free(r.bytes);
}

// Frames added to a recorder not begun yet are not taken; it records from its beginning.
TEST(ReplayFormat, ARecorderNotBegunTakesNoFrames)
{
    Recorder r;
    ASSERT_TRUE(recorder_make(&r));
    for (uint32_t i = 0; i < 100000; ++i)
        recorder_add(&r, i);
    EXPECT_EQ(r.written, 0u);
    EXPECT_FALSE(r.full);
    recorder_begin(&r, plain_header());
    recorder_add(&r, 7);
    recorder_close(&r);
    Replay replay;
    char why[160] = "";
    ASSERT_EQ(replay_check(r.bytes, r.used, &replay, why, sizeof why), REPLAY_GOOD) << why;
    EXPECT_EQ(play(replay), std::vector<uint32_t>{7});
    free(r.bytes);
}
