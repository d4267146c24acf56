// The command line: whether the computer plays, for which seat and how strongly; replays and
// the demo; which ready-made key set a desktop's keyboard uses and whether it starts fullscreen;
// on a desktop also the music, the sound effects and the trail colours for this run.
#pragma once

#include "game/net/join_code.h"

#include <stdint.h>

enum { NOT_GIVEN = -1 };

enum { OPTIONS_ECHO_SIZE = 64 };  // an argument echoed in a line: 60 characters, "..." and the end

struct Options {
    int32_t computer_seat;   // PIM, DRAXEL, or NO_SEAT for two people
    int32_t computer_level;  // ComputerLevel
    bool level_given;        // --level was given, so it overrides a remembered level
    const char* record;      // --record=FILE: the whole run into FILE; null: not asked
    const char* replay;      // --replay=FILE: plays FILE back; null: not asked
    bool demo;               // the computer plays both seats until someone takes over
    const char* keys;        // --keys=PRESET: the set's name; null: not asked
    const char* fullscreen;  // the --fullscreen argument as given (a desktop's); null: not asked
    int32_t screen_w, screen_h;  // the screen's size given with --fullscreen=WxH; 0: SDL's own
    bool no_music;           // --no-music: silent for this run, whatever is remembered
    bool no_sounds;          // --no-sounds: no sound effects this run, whatever is remembered
    int32_t colours;         // ColourScheme, or NOT_GIVEN
    // Network play (a desktop's): --host[=PORT] waits for an opponent, --join=ADDRESS[:PORT]
    // or --join=CODE joins one, --join alone looks for a host on the local network.
    bool host;
    bool join;
    int32_t net_port;         // the port given, or NOT_GIVEN
    char join_address[256];  // the address given with --join; empty: look for a host or join by code
    bool by_code;            // --join=CODE: join_code says whom to join
    JoinCode join_code;
    char meet_address[256];  // --meet=ADDRESS[:PORT]: the meeting point both machines use; empty: none
    int32_t meet_port;       // its port, or NOT_GIVEN
};

// Reads the arguments into *o; the desktop takes the options that only it has (music, sound
// effects and colours), the handheld knows them not. Returns -1 when the game should start; otherwise the
// exit status the program should end with at once: 0 after --help printed the usage on standard
// output (1 when it could not be written), 2 after a line naming the argument it cannot take and
// the usage on standard error (a mistyped join code among them). Called by the main routine before anything is opened.
int options_read(int argc, char** argv, Options* o, bool desktop);

// An argument as a line echoes it: whole when short, else its first 60 characters and "...".
// Called by options_read, options_refuse and the main routine's key set line.
void options_echo(const char* argument, char out[OPTIONS_ECHO_SIZE]);

// A usage error: "klavix: " and the line on standard error, the argument after it cut as
// options_echo cuts it, then the usage there; returns 2, the status to end with. Called by options_read, and by the main routine for a key set it does not
// know.
int options_refuse(const char* line, const char* argument, bool desktop);

// Reads a meeting point's ADDRESS[:PORT] (a name or an IPv4 address) into o; false for anything
// else. Called for --meet and for the settings file's meeting_point.
bool options_meet(const char* text, Options* o);
