// Plays the computer through the game's whole frames on the headless display, under callgrind,
// and has callgrind write a dump at the start of every frame, so that each dump holds one
// frame's instructions: klavix_computer_cost <opponent> <seat> <frames>
//   opponent: straight, strong or beginner (the computer itself plays strong)
//   seat:     pim or draxel, the computer's
// Prints one line per frame, "<frame> <state>", state lobby, countdown, match or rally (a match
// frame in which a crash started the next rally); benchmark/computer_cost.sh joins these with
// the dumps. Run natively, it only plays.
#include "benchmark/baselines.h"
#include "benchmark/headless.h"
#include "game/computer/computer.h"

#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// The measured computer's call, apart from the opponent's, so that callgrind can count it alone.
__attribute__((noinline)) uint32_t measured_computer(Computer* c, const World& w)
{
    return computer_buttons(c, w.game, w.out.playfield);
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::puts("usage: klavix_computer_cost straight|strong|beginner pim|draxel <frames>");
        return 2;
    }
    const std::string opponent = argv[1];
    const int seat = std::strcmp(argv[2], "pim") == 0 ? PIM : DRAXEL;
    const long frames = std::atol(argv[3]);

    static Display display;
    static World world;
    if (!headless_world_open(world, display))
        return 1;

    static Computer computer, other;
    computer_start(&computer, seat, LEVEL_STRONG, COMPUTER_SEED);
    BaselineBot bot{Baseline::straight_on, seat ^ 1, 1};
    const bool computer_opponent = opponent != "straight";
    if (computer_opponent)
        computer_start(&other, seat ^ 1, opponent == "beginner" ? LEVEL_BEGINNER : LEVEL_STRONG, 2);

    for (long f = 1; f <= frames; ++f) {
        CALLGRIND_DUMP_STATS;
        const char* state = world.game.match_running ? "match" : world.game.countdown == COUNTDOWN_IDLE ? "lobby" : "countdown";
        const int32_t lives = world.game.lives[PIM] + world.game.lives[DRAXEL];
        frame_begin(world);
        uint32_t word = measured_computer(&computer, world);
        word |= computer_opponent ? computer_buttons(&other, world.game, world.out.playfield)
                                  : baseline_buttons(bot, world.game, world.out.playfield);
        world_input(world, word);
        frame_end(world);
        if (world.game.match_running && world.game.lives[PIM] + world.game.lives[DRAXEL] != lives)
            state = "rally";
        std::printf("%ld %s\n", f, state);
    }
    CALLGRIND_DUMP_STATS;
    return 0;
}
