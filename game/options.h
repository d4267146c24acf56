// The command line: whether the computer plays, for which seat and how strongly; replays and
// the demo; which ready-made key set a desktop's keyboard uses and whether it starts fullscreen.
#pragma once

#include <stdint.h>

struct Options {
    int32_t computer_seat;   // PIM, DRAXEL, or NO_SEAT for two people
    int32_t computer_level;  // ComputerLevel
    const char* record;      // --record=FILE: the whole run into FILE; null: not asked
    const char* replay;      // --replay=FILE: plays FILE back; null: not asked
    bool demo;               // the computer plays both seats until someone takes over
    const char* keys;        // --keys=PRESET: the set's name; null: not asked
    const char* fullscreen;  // the --fullscreen argument as given (a desktop's); null: not asked
    int32_t screen_w, screen_h;  // the screen's size given with --fullscreen=WxH; 0: SDL's own
};

// Reads the arguments into *o. Returns -1 when the game should start; otherwise the exit status
// the program should end with at once, after the usage (0, for --help) or a line naming the
// argument it does not know and the usage (2) have been printed. Called by the main routine
// before anything is opened.
int options_read(int argc, char** argv, Options* o);

// Prints the usage. Called by options_read, and by the main routine for a key set it does not
// know.
void options_usage();
