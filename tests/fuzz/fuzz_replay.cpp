// Fuzz target over the replay reader: any bytes as a replay file. What the checker accepts must
// play exactly the frames it counted, record again into a replay that checks the same and plays
// the same, and play through the game's frame steps from the start it names; anything else must
// be refused with a reason. A broken promise prints one line and aborts.
#include "game/frame.h"
#include "game/replay/replay.h"
#include "gfx/font.h"
#include "platform/display.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t MAX_PLAYED = 3000;  // frames through the game's steps, per input

Display display;
World world;
Recorder again;
std::vector<uint32_t> played;

[[noreturn]] void broken(const char* what)
{
    std::printf("replay reader: %s\n", what);
    std::fflush(stdout);
    std::abort();
}

void play_all(const Replay& r, std::vector<uint32_t>& out)
{
    out.clear();
    Playback p;
    playback_begin(&p, &r);
    uint32_t s;
    while (playback_next(&p, &s))
        out.push_back(s);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    glyphs_init();
    if (!world_open(world, display) || !recorder_make(&again))
        std::abort();
    display_start(&display);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Replay r;
    char why[160];
    why[0] = '\0';
    const ReplayCheck c = replay_check(data, size, &r, why, sizeof why);
    if (c == REPLAY_BAD) {
        if (!why[0] || !std::memchr(why, '\0', sizeof why))
            broken("a refusal without a reason");
        return 0;
    }
    if (r.playable > r.header.frames || r.header.frames > REPLAY_MAX_FRAMES)
        broken("more frames to play than the header claims");
    if ((c == REPLAY_GOOD) != (r.playable == r.header.frames))
        broken("a replay called whole that is not, or truncated that is whole");
    play_all(r, played);
    if (played.size() != r.playable)
        broken("the playback handed out another number of frames than were counted");

    // The frames recorded again from the same start: a whole replay of the same frames.
    recorder_begin(&again, r.header);
    for (uint32_t s : played)
        recorder_add(&again, s);
    recorder_close(&again);
    Replay back;
    if (replay_check(again.bytes, again.used, &back, why, sizeof why) != REPLAY_GOOD)
        broken("a recording of accepted frames is refused");
    std::vector<uint32_t> replayed;
    play_all(back, replayed);
    if (replayed != played || std::memcmp(&back.header.start.drift, &r.header.start.drift, sizeof(Drift)) != 0)
        broken("a recording of accepted frames plays other frames or starts elsewhere");

    // The start it names is one the game can run from.
    world.game = GameState();
    world_start(world);
    world_restore(world, r.header.start);
    for (size_t i = 0; i < played.size() && i < MAX_PLAYED; ++i) {
        frame_begin(world);
        world_input(world, played[i]);
        frame_end(world);
    }
    return 0;
}
