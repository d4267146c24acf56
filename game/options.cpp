// The command line. The usage asked for goes to standard output; a usage error and the usage
// after it go to standard error, so that they reach the player even when the output does not.
#include "game/options.h"

#include "game/computer/computer.h"
#include "gfx/layout.h"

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
    "  -h, --help          this text",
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
const char* const DESKTOP_USAGE[] = {
    "       klavix [--no-music] [--no-sounds] [--colours=classic|contrast]",
    "  --no-music          no music this time (M switches it on and off at any time)",
    "  --no-sounds         no sound effects this time (crash, countdown, match over)",
    "  --colours=contrast  trail colours told apart with any colour vision",
    "  --colours=classic   green and yellow trails (the default)",
    "       klavix [--host[=PORT] | --join[=ADDRESS[:PORT] | =CODE]] [--computer]",
    "  --host              waits for an opponent over the network (port 27650); this seat is pim,",
    "                      and it prints the join code to give the opponent",
    "  --join=ADDRESS      plays the host at ADDRESS; this seat is draxel",
    "  --join=CODE         plays the host whose join code is CODE (a host's name that looks like",
    "                      a code is given with a dot at its end: --join=NAME.)",
    "  --join              looks for a host on the local network",
    "  --meet=ADDRESS[:PORT] with --host or --join=CODE: meet through that meeting point",
    "                      (klavix-meet, port 27651), for play across the internet",
    "                      (--computer then plays this machine's seat)",
    "The game's own keys: Esc pauses (and leaves a replay), F5 watches the last match,",
    "  F11 switches fullscreen, M switches the music; in a replay Space pauses, Right steps,",
    "  + and - change the speed.",
    "Files: the settings in $XDG_CONFIG_HOME/klavix/klavix.conf (~/.config/klavix/klavix.conf),",
    "  read at start and rewritten when a switch changes; each match kept in",
    "  $XDG_DATA_HOME/klavix/replays (~/.local/share/klavix/replays), the newest 50.",
};

void print_lines(FILE* to, const char* const* lines, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        fputs(lines[i], to);
        fputc('\n', to);
    }
}

void usage(FILE* to, bool desktop)
{
    print_lines(to, USAGE, sizeof USAGE / sizeof USAGE[0]);
    if (desktop)
        print_lines(to, DESKTOP_USAGE, sizeof DESKTOP_USAGE / sizeof DESKTOP_USAGE[0]);
}

// Every argument the game takes without a file, and what it sets.
struct Argument {
    const char* text;
    int32_t seat;     // or KEEP: leaves the seat as it is
    int32_t level;    // or KEEP
    int32_t colours;  // or KEEP
    bool no_music;
    bool no_sounds;
    bool desktop_only;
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
    {"--computer", DRAXEL, KEEP, KEEP, false, false, false},
    {"--computer=draxel", DRAXEL, KEEP, KEEP, false, false, false},
    {"--computer=pim", PIM, KEEP, KEEP, false, false, false},
    {"--level=beginner", KEEP, LEVEL_BEGINNER, KEEP, false, false, false},
    {"--level=strong", KEEP, LEVEL_STRONG, KEEP, false, false, false},
    {"--no-music", KEEP, KEEP, KEEP, true, false, true},
    {"--no-sounds", KEEP, KEEP, KEEP, false, true, true},
    {"--colours=classic", KEEP, KEEP, COLOURS_CLASSIC, false, false, true},
    {"--colours=contrast", KEEP, KEEP, COLOURS_CONTRAST, false, false, true},
};

// Arguments that take a file: the part after the '=' is the file's name.
const char RECORD[] = "--record=";
const char KEYS[] = "--keys=";
const char REPLAY[] = "--replay=";

// Reads a port number: 1 to 65535, digits alone.
bool read_port(const char* text, int32_t* port)
{
    if (*text < '0' || *text > '9' || strlen(text) > 5)
        return false;
    char* end;
    const long p = strtol(text, &end, 10);
    if (*end != '\0' || p < 1 || p > 65535)
        return false;
    *port = static_cast<int32_t>(p);
    return true;
}

// Whether --join's ADDRESS[:PORT] is an IPv6 literal, bracketed or bare: more than one colon,
// which a name or an IPv4 address with its port never has.
bool ipv6_literal(const char* text)
{
    const char* colon = strchr(text, ':');
    return *text == '[' || (colon && strchr(colon + 1, ':'));
}

// Reads ADDRESS[:PORT], a name or an IPv4 address and a port after the last colon, into an
// address of capacity bytes and a port. For --join and a meeting point.
bool read_address(const char* text, char* address, size_t capacity, int32_t* port)
{
    const char* colon = strrchr(text, ':');
    const size_t length = colon ? static_cast<size_t>(colon - text) : strlen(text);
    if (length == 0 || length >= capacity || (colon && !read_port(colon + 1, port)))
        return false;
    memcpy(address, text, length);
    address[length] = '\0';
    return true;
}

bool read_join(const char* text, Options* o)
{
    return read_address(text, o->join_address, sizeof o->join_address, &o->net_port);
}

// The file named by an argument that starts with prefix, or null when it does not.
const char* file_after(const char* arg, const char* prefix, size_t prefix_size)
{
    return strncmp(arg, prefix, prefix_size - 1) == 0 ? arg + prefix_size - 1 : 0;
}

// Refuses an argument with why after it, the argument cut to a line.
int refuse_after(const char* argument, const char* why, bool desktop)
{
    char shown[OPTIONS_ECHO_SIZE];
    options_echo(argument, shown);
    fprintf(stderr, "klavix: %s%s\n", shown, why);
    usage(stderr, desktop);
    return 2;
}

}  // namespace

void options_echo(const char* argument, char out[OPTIONS_ECHO_SIZE])
{
    const size_t most = OPTIONS_ECHO_SIZE - 4;  // room for "..." and the end
    const size_t n = strlen(argument);
    if (n <= most) {
        memcpy(out, argument, n + 1);
        return;
    }
    memcpy(out, argument, most);
    memcpy(out + most, "...", 4);
}

int options_refuse(const char* what, const char* argument, bool desktop)
{
    char shown[OPTIONS_ECHO_SIZE];
    options_echo(argument, shown);
    fprintf(stderr, "klavix: %s%s\n", what, shown);
    usage(stderr, desktop);
    return 2;
}

bool options_meet(const char* text, Options* o)
{
    return !ipv6_literal(text) && read_address(text, o->meet_address, sizeof o->meet_address, &o->meet_port);
}

int options_read(int argc, char** argv, Options* o, bool desktop)
{
    o->computer_seat = NO_SEAT;
    o->computer_level = LEVEL_STRONG;
    o->level_given = false;
    o->record = 0;
    o->replay = 0;
    o->demo = false;
    o->keys = 0;
    o->fullscreen = 0;
    o->screen_w = 0;
    o->screen_h = 0;
    const size_t fullscreen_length = strlen(FULLSCREEN);
    o->no_music = false;
    o->no_sounds = false;
    o->colours = NOT_GIVEN;
    o->host = false;
    o->join = false;
    o->net_port = NOT_GIVEN;
    o->join_address[0] = '\0';
    o->by_code = false;
    memset(&o->join_code, 0, sizeof o->join_code);
    o->meet_address[0] = '\0';
    o->meet_port = NOT_GIVEN;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) {
            usage(stdout, desktop);
            // A usage that did not reach its reader is a failure, as for any program's output.
            return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
        }
        const char* record = file_after(argv[i], RECORD, sizeof RECORD);
        const char* replay = file_after(argv[i], REPLAY, sizeof REPLAY);
        if ((record || replay) && !*(record ? record : replay))
            return refuse_after(argv[i], " needs a file name", desktop);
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
            if (!read_size(argv[i] + fullscreen_length + 1, &o->screen_w, &o->screen_h))
                return refuse_after(argv[i], ": the screen's size is W x H pixels, such as --fullscreen=640x480",
                                      desktop);
            o->fullscreen = argv[i];
            continue;
        }
        if (desktop && (strcmp(argv[i], "--host") == 0 || strncmp(argv[i], "--host=", 7) == 0)) {
            if (argv[i][6] == '=' && !read_port(argv[i] + 7, &o->net_port))
                return refuse_after(argv[i], ": a port is a number from 1 to 65535", desktop);
            o->host = true;
            continue;
        }
        if (desktop && (strcmp(argv[i], "--join") == 0 || strncmp(argv[i], "--join=", 7) == 0)) {
            const JoinRead code = argv[i][6] == '=' ? join_code_read(argv[i] + 7, &o->join_code) : JOIN_READ_NOT_A_CODE;
            if (code == JOIN_READ_MISTYPED)  // before any packet: only the code needs looking at again
                return refuse_after(argv[i], ": not a join code (mistyped?)", desktop);
            if (argv[i][6] == '=')
                o->by_code = code == JOIN_READ_OK;
            if (o->by_code) {
                o->join = true;
                continue;
            }
            if (argv[i][6] == '=' && ipv6_literal(argv[i] + 7))
                return refuse_after(argv[i], ": IPv6 is not supported; give an IPv4 address or a name", desktop);
            if (argv[i][6] == '=' && !read_join(argv[i] + 7, o))
                return refuse_after(argv[i], ": give an address, and a port from 1 to 65535 after a colon", desktop);
            o->join = true;
            continue;
        }
        if (desktop && strncmp(argv[i], "--meet=", 7) == 0) {
            if (ipv6_literal(argv[i] + 7))
                return refuse_after(argv[i], ": IPv6 is not supported; give an IPv4 address or a name", desktop);
            if (!options_meet(argv[i] + 7, o))
                return refuse_after(argv[i], ": give an address, and a port from 1 to 65535 after a colon", desktop);
            continue;
        }
        const Argument* known = 0;
        for (size_t k = 0; k < sizeof ARGUMENTS / sizeof ARGUMENTS[0]; ++k)
            if (strcmp(argv[i], ARGUMENTS[k].text) == 0 && (desktop || !ARGUMENTS[k].desktop_only))
                known = &ARGUMENTS[k];
        if (!known)
            return options_refuse("unknown option ", argv[i], desktop);
        if (known->seat != KEEP)
            o->computer_seat = known->seat;
        if (known->level != KEEP) {
            o->computer_level = known->level;
            o->level_given = true;
        }
        if (known->colours != KEEP)
            o->colours = known->colours;
        if (known->no_music)
            o->no_music = true;
        if (known->no_sounds)
            o->no_sounds = true;
    }
    if (o->demo && o->replay)
        return options_refuse("--demo and --replay each decide who plays; give one of them", "", desktop);
    if (o->demo && o->computer_seat != NO_SEAT)
        return options_refuse("--demo plays both seats itself; leave out --computer", "", desktop);
    if (o->host && o->join)
        return options_refuse("--host and --join each choose a side; give one of them", "", desktop);
    if (o->meet_address[0] && !o->host && !(o->join && o->by_code))
        return options_refuse("--meet is for --host, or for --join with a join code", "", desktop);
    if ((o->host || o->join) && (o->demo || o->replay))
        return options_refuse("a network match is played, not shown: leave out --demo and --replay", "", desktop);
    if ((o->host || o->join) && o->computer_seat != NO_SEAT)
        o->computer_seat = o->host ? PIM : DRAXEL;  // the computer plays this machine's seat
    if (o->demo && !o->level_given)
        o->computer_level = LEVEL_BEGINNER;  // quick, lively matches unless asked otherwise
    if (o->level_given && o->computer_seat == NO_SEAT && !o->demo)
        return options_refuse("--level chooses the computer's strength and needs --computer", "", desktop);
    if (!desktop && o->keys)  // the handheld's keys are its own
        return options_refuse("unknown option --keys=", o->keys, desktop);
    if (!desktop && o->fullscreen)  // the handheld's screen is the video mode itself
        return options_refuse("unknown option ", o->fullscreen, desktop);
    return -1;
}
