// The command line. The game's lines all go to standard output, usage and errors alike.
#include "game/options.h"

#include "game/computer.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

const char* const USAGE[] = {
    "usage: klavix [--computer[=pim|draxel]] [--level=beginner|strong]",
    "  --computer          the computer plays draxel, at the right edge",
    "  --computer=pim      the computer plays pim, at the left edge",
    "  --computer=draxel   the same as --computer",
    "  --level=beginner    a computer that a child can beat",
    "  --level=strong      the computer at its strongest (the default)",
    "  --keys=PRESET       a ready-made key set on a desktop: default, laptop or azerty",
    "  --help              this text",
    "Without --computer two people play.",
    "       klavix [--record=FILE] [--replay=FILE | --demo]",
    "  --record=FILE       records the whole run into FILE",
    "  --replay=FILE       plays the replay FILE back: Space pauses, Right steps, + and - change",
    "                      the speed, Esc leaves",
    "  --demo              the computer plays both seats, match after match, until a key",
    "                      (--level chooses how well)",
    "       klavix [--fullscreen[=WxH]]",
    "  --fullscreen        a desktop starts fullscreen, at the desktop's size",
    "  --fullscreen=WxH    a desktop starts fullscreen on a screen of W by H pixels",
};

}  // namespace

void options_usage()
{
    for (size_t i = 0; i < sizeof USAGE / sizeof USAGE[0]; ++i)
        puts(USAGE[i]);
}

namespace {

// Every argument the game takes, and what it sets.
struct Argument {
    const char* text;
    int32_t seat;   // or -2: leaves the seat as it is
    int32_t level;  // or -2: leaves the level as it is
};

const int32_t KEEP = -2;

// The largest screen side taken: far beyond any display, small enough that no size overflows.
const long LARGEST_SIDE = 16384;

// Reads "WxH" into w and h; false unless both are whole numbers from 1 to LARGEST_SIDE.
bool read_size(const char* text, int32_t* w, int32_t* h)
{
    char* end;
    if (*text < '0' || *text > '9')
        return false;
    const long a = strtol(text, &end, 10);
    if (*end != 'x' || end[1] < '0' || end[1] > '9')
        return false;
    const long b = strtol(end + 1, &end, 10);
    if (*end != '\0' || a < 1 || b < 1 || a > LARGEST_SIDE || b > LARGEST_SIDE)
        return false;
    *w = static_cast<int32_t>(a);
    *h = static_cast<int32_t>(b);
    return true;
}

const char* const FULLSCREEN = "--fullscreen";

const Argument ARGUMENTS[] = {
    {"--computer", DRAXEL, KEEP},
    {"--computer=draxel", DRAXEL, KEEP},
    {"--computer=pim", PIM, KEEP},
    {"--level=beginner", KEEP, LEVEL_BEGINNER},
    {"--level=strong", KEEP, LEVEL_STRONG},
};

// Arguments that take a file: the part after the '=' is the file's name.
const char RECORD[] = "--record=";
const char KEYS[] = "--keys=";
const char REPLAY[] = "--replay=";

// The file named by an argument that starts with prefix, or null when it does not.
const char* file_after(const char* arg, const char* prefix, size_t prefix_size)
{
    return strncmp(arg, prefix, prefix_size - 1) == 0 ? arg + prefix_size - 1 : 0;
}

int refuse(const char* line)
{
    puts(line);
    options_usage();
    return 2;
}

}  // namespace

int options_read(int argc, char** argv, Options* o)
{
    o->computer_seat = NO_SEAT;
    o->computer_level = LEVEL_STRONG;
    o->record = 0;
    o->replay = 0;
    o->demo = false;
    o->keys = 0;
    o->fullscreen = 0;
    o->screen_w = 0;
    o->screen_h = 0;
    bool level_given = false;
    const size_t fullscreen_length = strlen(FULLSCREEN);
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0) {
            options_usage();
            return 0;
        }
        const char* record = file_after(argv[i], RECORD, sizeof RECORD);
        const char* replay = file_after(argv[i], REPLAY, sizeof REPLAY);
        if ((record || replay) && !*(record ? record : replay)) {
            printf("klavix: %s needs a file name\n", argv[i]);
            options_usage();
            return 2;
        }
        if (record) {
            o->record = record;
            continue;
        }
        if (replay) {
            o->replay = replay;
            continue;
        }
        if (strcmp(argv[i], "--demo") == 0) {
            o->demo = true;
            continue;
        }
        // The set's name is checked against the keyboard's own table, which only a desktop has.
        const char* keys = file_after(argv[i], KEYS, sizeof KEYS);
        if (keys) {
            o->keys = keys;
            continue;
        }
        if (strcmp(argv[i], FULLSCREEN) == 0) {
            o->fullscreen = argv[i];
            o->screen_w = 0;
            o->screen_h = 0;
            continue;
        }
        if (strncmp(argv[i], FULLSCREEN, fullscreen_length) == 0 && argv[i][fullscreen_length] == '=') {
            if (!read_size(argv[i] + fullscreen_length + 1, &o->screen_w, &o->screen_h)) {
                printf("klavix: %s: the screen's size is W x H pixels, such as --fullscreen=640x480\n", argv[i]);
                options_usage();
                return 2;
            }
            o->fullscreen = argv[i];
            continue;
        }
        const Argument* known = 0;
        for (size_t k = 0; k < sizeof ARGUMENTS / sizeof ARGUMENTS[0]; ++k)
            if (strcmp(argv[i], ARGUMENTS[k].text) == 0)
                known = &ARGUMENTS[k];
        if (!known) {
            printf("klavix: unknown option %s\n", argv[i]);
            options_usage();
            return 2;
        }
        if (known->seat != KEEP)
            o->computer_seat = known->seat;
        if (known->level != KEEP) {
            o->computer_level = known->level;
            level_given = true;
        }
    }
    if (o->demo && o->replay)
        return refuse("klavix: --demo and --replay each decide who plays; give one of them");
    if (o->demo && o->computer_seat != NO_SEAT)
        return refuse("klavix: --demo plays both seats itself; leave out --computer");
    if (o->demo && !level_given)
        o->computer_level = LEVEL_BEGINNER;  // quick, lively matches unless asked otherwise
    if (level_given && o->computer_seat == NO_SEAT && !o->demo)
        return refuse("klavix: --level chooses the computer's strength and needs --computer");
    return -1;
}
