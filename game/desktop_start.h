// The desktop's own parts around the game: the settings file's switches (fullscreen, the
// computer's level, music, colours), the key set, the lobby's names for what each player
// presses, and the keys that switch the music or the screen. The handheld has none of them.
#pragma once

#include "game/desktop/session.h"
#include "game/options.h"
#include "game/rules/world.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/pads.h"
#include "platform/settings.h"

#include <SDL_mixer.h>

struct Desktop {
    Settings settings;  // the player's settings file, read once at start-up
    Mix_Music* music;
    bool music_on;
    bool sounds_on;  // the sound effects: a desktop's unless the file or the command line says off
    // What the lobby names for each player's two choices: the player's keys, or the buttons of
    // the pad that plays that seat. Only what start-up found decides it, so that a replay played
    // back on the same machine draws the lobby as the recorded run did.
    char key_names[2][2][16];
    ChoiceNames choice_names;
    char quit_names[2][16];  // the quit chord's keys, for the pause screen
    char steer_names[2][STEER_KEYS][16];  // each player's steering keys, for the lobby's labels

    Desktop() : music(NULL), music_on(true), sounds_on(false) {}
};

// Takes the command line's key set and keeps a person's keys and pads off the computer's seat.
// Returns -1 to go on, or the status to end with after one line. Called by the main routine
// before anything is opened.
int desktop_options(const Options& o, KeyMap* keys, uint32_t* people_bits);

// Reads the settings file and puts its switches under the command line's: fullscreen, the
// computer's level (remembered when --level gives it), music, sound effects and colours. Called
// by start-up before SDL starts.
void desktop_settings(Desktop* d, Options* o, Display* display, World* w);

// Once SDL's video is up: the settings file's keys, the lobby's names, the pause's and the
// labels' names, and one line for each name in the file that nothing took. Called by start-up
// after the pads are open.
void desktop_names(Desktop* d, const Options& o, Keyboard* keyboard, const Pads& pads, World* w, Session* s);

// The desktop's own keys of a frame: M switches the music at any time; a switch between the
// window and fullscreen, and the music's, are remembered. Called by the frame loop at the top of
// every frame, with the last frame's read of the machine.
void desktop_keys(Desktop* d, const HostFrame& in, const Display& display);
