// The rollback's cost: two computers play the game's whole frames on the headless display
// through network play's rollback, and before every frame the last eight frames are undone and
// run again, as when the presses predicted eight frames ago prove wrong at every frame: the
// worst a network frame asks within the window. Under callgrind a dump is written at the start
// of every frame; on ARM under QEMU the instruction-count plugin counts from one call of
// rollback_frame_boundary to the next.
//   klavix_rollback_cost <frames>
// Prints one line per frame, "<frame> <state>", state lobby, countdown, match or rally (a match
// frame in which a crash started the next rally); benchmark/rollback_cost.sh joins these with
// the counts. Run natively, it only plays.
#include "benchmark/headless.h"
#include "game/computer/computer.h"
#include "game/net/rollback.h"

// The ARM build's root has no valgrind: there the dumps are nothing.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_DUMP_STATS
#endif

#include <cstdio>
#include <cstdlib>
#include <vector>

// Where one frame ends and the next begins, for the ARM count: a call the compiler keeps.
extern "C" __attribute__((noinline)) void rollback_frame_boundary()
{
    __asm__ __volatile__("" ::: "memory");
}

// The presses of a match of two computers, played straight: the remote seat's presses, which
// reach a machine from the network at no cost of its own. The whole frames until the run ends or
// `frames` are played.
static std::vector<uint32_t> straight_run(World& world, long frames)
{
    std::vector<uint32_t> words;
    static Computer computers[2];
    computer_start(&computers[PIM], PIM, LEVEL_STRONG, 41);
    computer_start(&computers[DRAXEL], DRAXEL, LEVEL_BEGINNER, 42);
    for (long f = 0; f < frames; ++f) {
        frame_begin(world);
        const uint32_t word = computer_buttons(&computers[PIM], world.game, world.out.playfield) |
                              computer_buttons(&computers[DRAXEL], world.game, world.out.playfield);
        world_input(world, word);
        frame_end(world);
        words.push_back(word);
    }
    return words;
}

int main(int argc, char** argv)
{
    const long frames = argc == 2 ? std::atol(argv[1]) : 0;
    if (frames <= 0) {
        std::puts("usage: klavix_rollback_cost <frames>");
        return 2;
    }
    static Display display;
    static World world;
    if (!headless_world_open(world, display))
        return 1;
    const std::vector<uint32_t> words = straight_run(world, frames);

    // This machine plays pim with its computer; draxel's presses come from the run above.
    world_start(world);
    world.frame_counter = 2;
    static Rollback rb;
    rollback_begin(&rb, world, PIM, 0);
    static Computer local;
    computer_start(&local, PIM, LEVEL_STRONG, 41);
    for (long f = 1; f <= frames; ++f) {
        rollback_frame_boundary();
        CALLGRIND_DUMP_STATS;
        const char* state = world.game.match_running ? "match" : world.game.countdown == COUNTDOWN_IDLE ? "lobby" : "countdown";
        const int32_t lives = world.game.lives[PIM] + world.game.lives[DRAXEL];
        if (rb.frame > 0)
            rb.wrong_from = rb.frame > ROLLBACK_WINDOW ? rb.frame - ROLLBACK_WINDOW : 0;
        // As network play does: after a rollback the computer retraces the trails it changed.
        if (rollback_mend(&rb, world) > 0)
            rollback_retrace(&rb, &local);
        rollback_save(&rb, world);
        frame_begin(world);
        rollback_local(&rb, computer_buttons(&local, world.game, world.out.playfield));
        rollback_remote(&rb, rb.frame, words[static_cast<size_t>(f - 1)]);
        world_input(world, rollback_snapshot(&rb));
        frame_end(world);
        rollback_ran(&rb, world);
        uint32_t confirmed = 0;
        while (rollback_confirmed_next(&rb, &confirmed)) {
        }
        if (world.game.match_running && world.game.lives[PIM] + world.game.lives[DRAXEL] != lives)
            state = "rally";
        std::printf("%ld %s\n", f, state);
    }
    rollback_frame_boundary();
    CALLGRIND_DUMP_STATS;
    return 0;
}
