// The command line. The game's lines all go to standard output, usage and errors alike.
#include "game/options.h"

#include "game/computer.h"

#include <stdio.h>
#include <string.h>

namespace {

const char* const USAGE[] = {
    "usage: klavix [--computer[=pim|draxel]] [--level=beginner|strong]",
    "  --computer          the computer plays draxel, at the right edge",
    "  --computer=pim      the computer plays pim, at the left edge",
    "  --computer=draxel   the same as --computer",
    "  --level=beginner    a computer that a child can beat",
    "  --level=strong      the computer at its strongest (the default)",
    "  --help              this text",
    "Without --computer two people play.",
};

void usage()
{
    for (size_t i = 0; i < sizeof USAGE / sizeof USAGE[0]; ++i)
        puts(USAGE[i]);
}

// Every argument the game takes, and what it sets.
struct Argument {
    const char* text;
    int32_t seat;   // or -2: leaves the seat as it is
    int32_t level;  // or -2: leaves the level as it is
};

const int32_t KEEP = -2;

const Argument ARGUMENTS[] = {
    {"--computer", DRAXEL, KEEP},
    {"--computer=draxel", DRAXEL, KEEP},
    {"--computer=pim", PIM, KEEP},
    {"--level=beginner", KEEP, LEVEL_BEGINNER},
    {"--level=strong", KEEP, LEVEL_STRONG},
};

}  // namespace

int options_read(int argc, char** argv, Options* o)
{
    o->computer_seat = NO_SEAT;
    o->computer_level = LEVEL_STRONG;
    bool level_given = false;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0) {
            usage();
            return 0;
        }
        const Argument* known = 0;
        for (size_t k = 0; k < sizeof ARGUMENTS / sizeof ARGUMENTS[0]; ++k)
            if (strcmp(argv[i], ARGUMENTS[k].text) == 0)
                known = &ARGUMENTS[k];
        if (!known) {
            printf("klavix: unknown option %s\n", argv[i]);
            usage();
            return 2;
        }
        if (known->seat != KEEP)
            o->computer_seat = known->seat;
        if (known->level != KEEP) {
            o->computer_level = known->level;
            level_given = true;
        }
    }
    if (level_given && o->computer_seat == NO_SEAT) {
        puts("klavix: --level chooses the computer's strength and needs --computer");
        usage();
        return 2;
    }
    return -1;
}
