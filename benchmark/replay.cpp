// Replays a button file through the game's own frame steps on the headless display and prints
// what each frame was, so that measurements of the real executable, taken per present, can be
// told apart by state: klavix_replay <button file>
//
// Output, one line per frame:  F <frame> <state> <presents>
//   state: lobby, countdown or match as the frame began; rally when a rally start ran in it
//   presents: how many times the frame presented (0 for the frame that quits)
// and one line per finished match:  M <frame> <result>
// The game is deterministic for a given button file, so these are the frames the real
// executable runs on the same file, in the same order.
#include "benchmark/headless.h"

#include <cstdio>
#include <cstring>

namespace {

const char* state_of(const GameState& g)
{
    if (g.match_running)
        return "match";
    return g.countdown == COUNTDOWN_IDLE ? "lobby" : "countdown";
}

const char* result_of(const GameState& g)
{
    if (g.lost[PIM] && g.lost[DRAXEL])
        return "draw";
    return g.lost[DRAXEL] ? "pim wins" : "draxel wins";
}

// As the button device reads it: 0, then up to 4 bytes; after the end of the file every word is 0.
uint32_t next_word(FILE* f, bool* ended)
{
    unsigned char b[4] = {0, 0, 0, 0};
    if (std::fread(b, 1, sizeof b, f) == 0)
        *ended = true;
    return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::puts("usage: klavix_replay <button file>");
        return 2;
    }
    FILE* in = std::fopen(argv[1], "rb");
    if (!in) {
        std::printf("cannot read %s\n", argv[1]);
        return 1;
    }
    static Display display;
    static World world;
    if (!headless_world_open(world, display))
        return 1;

    bool ended = false;
    for (long frame = 1; !ended; ++frame) {
        const long before = display.presents;
        const bool was_running = world.game.match_running;
        const char* state = state_of(world.game);
        frame_begin(world);
        const uint32_t word = next_word(in, &ended);
        if (world_input(world, word)) {
            std::printf("F %ld %s 0\n", frame, state);
            return 0;
        }
        frame_end(world);
        const long presents = display.presents - before;
        std::printf("F %ld %s %ld\n", frame, presents > 1 ? "rally" : state, presents);
        if (was_running && !world.game.match_running)
            std::printf("M %ld %s\n", frame, result_of(world.game));
    }
    std::puts("the button file ended without the quit chord");
    return 1;
}
