// The sound output: required on the handheld, a bonus on a desktop.
#pragma once

// Starts SDL's video, and on the handheld its audio with it. The desktop starts the audio apart,
// in sound_open, so that a machine without a sound device still gets its window, and asks SDL 2
// (behind sdl12-compat) to show the window as it is. Called by start-up before anything else of
// SDL's.
void sdl_start();

#include <SDL_mixer.h>
#include <stdint.h>

// Opens the sound output. Returns true when music can play. Without a sound device the handheld
// prints "open audio failed!" and ends with status 1; a desktop prints one line and plays on
// silently. Called by start-up after sdl_start.
bool sound_open();

// Opens the sound output and loads the music from path, playing it in an endless loop when
// play is set; prints "failed to load klavix.mus - ignoring" when it cannot be loaded. Loads the
// sound effects too when effects is set (a desktop whose player wants them). Null without music
// (no sound device on a desktop, or no file). Called once by start-up.
Mix_Music* music_open(const char* path, bool play, bool effects);

// Plays the music in an endless loop, on from where it was paused, or pauses it. Nothing
// without music. Called by start-up and by the desktop's music key.
void music_set(Mix_Music* music, bool on);

// The sound effects, each on a mixer channel of its own over the music's stream.
enum Effect { EFFECT_CRASH, EFFECT_COUNTDOWN, EFFECT_MATCH_OVER, EFFECT_COUNT };

// Plays each effect whose bit (1 << Effect) is set, from its start; one still playing starts
// again. Nothing without effects loaded: on the handheld, with sounds off, without a sound
// device or without the files. Called by the frame loop after each frame the rules ran, and by
// network play for each confirmed frame.
void sound_effects(uint32_t effects);
